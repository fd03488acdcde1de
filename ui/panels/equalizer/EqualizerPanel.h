#pragma once

// The module panel of one equalizer element ("Equalizer" or "Post
// Equalizer"): two channels (main and aux), each with its processing
// container, EQ curve, readout, band enable view, band info view and
// all-bands view, over one spectrum with snapshot matching, on five scales
// with their rulers. The constructor builds the windows that only code can
// build; the layout places them by name and OnLayoutLoaded binds them. A
// missing element, parameter, meter or matching controller skips only the
// steps that need it. UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "dsp/meters/SpectrumMeter.h"
#include "ui/panels/modules/base/PanelBase.h"

namespace Util {
class ConfigFile;
}

namespace DSP {
class AutoDSPSet;
class Element;
class ElementDispatcher;
}  // namespace DSP

namespace Controller {
class AltSoloElementController;
class BoolParam;
class BoolParamMemory;
class EnumParam;
class EnumParamMemory;
class EqualizerFilterCurveController;
class FloatParam;
class FloatParamMemory;
class MatchingEQController;
class TavroEqualizerBandShapeGroupController;
namespace EQCanopy {
class ControllerSet;
}
}  // namespace Controller

namespace UI {

class AudioCanvas;
class BandEnableView;
class DelayScale;
class DynamicMidSideLabel;
class EQCurve;
class FilterCurveReadout;
class Frame;
class FreqScale;
class HistoryWindow;
class MagScale;
class MagScaleInt;
class PhaseScale;
class ProcessingModeView;
class PulseOverlayTimer;
class SaffronDelayRuler;
class SaffronFreqRuler;
class SaffronMagRuler;
class SaffronPhaseRuler;
class SaffronProperRadioButton;
class SnapshotSpectrum;
class TavroEQBandShapeView;
class Window;

namespace Panel {

class EqualizerController;
class EqualizerShapeMenuDelegate;

class Equalizer : public Base {
 public:
  static constexpr unsigned kChannels = 2;

  // The controllers, the DSP set, the history window, the timer and the
  // preferences store are not owned and must outlive the panel; the
  // matching controller may be null, and the panel forgets it when it
  // announces its destruction.
  Equalizer(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, EqualizerController* eqController,
            HistoryWindow* historyWindow, PulseOverlayTimer* pulseTimer, Util::ConfigFile* configFile,
            unsigned int panelIndex, Controller::MatchingEQController* matchingController);
  // Ends a running capture, then deletes the windows the panel made before
  // the members they borrow go.
  ~Equalizer() override;

  // ---- Panel operation ------------------------------------------------------
  void onInit() override;

  // ---- Scales and rulers ------------------------------------------------------
  void createMagScales();
  void createFreqScale();
  void createPhaseScale();
  void createDelayScale();
  void createRulers();
  // Re-fits both curves beside the phase and delay rulers; activeCurve 0 is
  // the main curve, 1 the aux curve.
  void fitCurvesToExtraRulers(unsigned int activeCurve);
  // Both curves re-synchronise their points with their bands.
  void onRulerScaleChanged();
  // "%1.FreqScaleType" with the panel's name, slashes replaced by hyphens.
  String freqScaleTypeKey() const;

  // ---- Band shape views and panel handlers ----------------------------------------
  void createBandShapeViews();
  void updateMetersVisibility();
  void updateSpectrumChannel();
  void updateGlobalDirtyFlag();
  void onCurveBackgroundPressed();

  // ---- Discrete Q and UI phase ------------------------------------------------------
  // channel 1 is aux, any other value main.
  void createDiscreteQControllers(unsigned int channel);
  void createUIPhaseControllers(unsigned int channel);

  // ---- Lookups the panel's parts share ------------------------------------------------
  // The edited element (the controller's), null without one.
  DSP::ElementDispatcher* element() const;
  // The DSP set's element of that name, or null.
  DSP::Element* dspElement(const String& name) const;
  // "Aux: " for channel 1, else empty.
  static String channelPrefix(unsigned int channel);
  static unsigned int channelIndex(unsigned int channel) { return channel == 1 ? 1u : 0u; }
  // The linked key path of the channel's band (from 0) parameter `what`:
  // "controller.<element>-Linked.<channel prefix>Band <band + 1> <what>".
  String bandKeyPath(unsigned int channel, unsigned int band, const char* what) const;
  Window* processingContainer(unsigned int channel) const;
  // The channel's filter curve controller's band count; without that
  // controller (its band key paths do not resolve) the main equalizer's.
  unsigned int bandCount(unsigned int channel) const;
  // "Band Controls Container" of the channel's "Main View Container"; null
  // (logged) when either is missing.
  Window* bandControlsContainer(unsigned int channel) const;
  // The spectrum meter and the snapshot meter of the "Spectrum" group.
  DSP::Meter::SpectrumMeter::Spectrum* spectrumMeter() const;
  DSP::Element* snapshotMeter() const;

  // ==== Members (construction order) ================================================
  DSP::AutoDSPSet* dspSet = nullptr;
  Util::ConfigFile* configFile = nullptr;
  EqualizerController* eqController = nullptr;
  // "Main Processing Container" and "Aux Processing Container".
  Window* mainProcessingContainer = nullptr;
  Window* auxProcessingContainer = nullptr;
  Controller::BoolParam* showMatchingPanelParam = nullptr;
  uint32_t lastActiveView = 0;
  bool activeViewApplied = false;
  BandEnableView* bandEnableViews[kChannels] = {nullptr, nullptr};
  int32_t curveShrinkAmount = 0;
  bool curveShrunk = false;
  std::unique_ptr<AudioCanvas> audioCanvas;
  std::unique_ptr<FreqScale> freqScale;
  std::unique_ptr<MagScaleInt> curveMagScale;
  std::unique_ptr<MagScale> spectrumMagScale;
  std::unique_ptr<PhaseScale> phaseScale;
  std::unique_ptr<DelayScale> delayScale;
  SaffronFreqRuler* freqRuler = nullptr;
  SaffronMagRuler* magnitudeRuler = nullptr;
  SaffronMagRuler* spectrumMagnitudeRuler = nullptr;
  SaffronDelayRuler* delayRuler = nullptr;
  SaffronPhaseRuler* phaseRuler = nullptr;
  SnapshotSpectrum* spectrum = nullptr;
  DSP::Meter::SpectrumMeter::SpectrumSubscriptionToken spectrumSubscription;
  // Null for a channel whose band key paths do not resolve.
  std::unique_ptr<Controller::EqualizerFilterCurveController> curveControllers[kChannels];
  std::unique_ptr<Controller::AltSoloElementController> altSoloController;
  Controller::MatchingEQController* matchingController = nullptr;
  std::unique_ptr<EqualizerShapeMenuDelegate> shapeMenuDelegate;
  EQCurve* curves[kChannels] = {nullptr, nullptr};
  FilterCurveReadout* curveReadouts[kChannels] = {nullptr, nullptr};
  std::shared_ptr<Controller::EQCanopy::ControllerSet> mainControllerSet;
  ProcessingModeView* processingModeView = nullptr;
  std::vector<TavroEQBandShapeView*> bandShapeViews[kChannels];
  std::vector<std::unique_ptr<Controller::TavroEqualizerBandShapeGroupController>>
      bandShapeGroupControllers[kChannels];
  SignalConnection enableConnection[kChannels];
  SignalConnection shapeConnection[kChannels];
  SignalConnection discreteQConnection[kChannels];
  SignalConnection surgicalConnection[kChannels];
  std::vector<SignalConnection> slopeButtonConnections[kChannels];
  Window* allBandsViewContainers[kChannels] = {nullptr, nullptr};
  Window* mainViewContainers[kChannels] = {nullptr, nullptr};
  // "Discrete Q 12 Button", "Discrete Q 24 Button", "Discrete Q 48 Button".
  std::vector<SaffronProperRadioButton*> bandInfoSlopeButtons[kChannels];
  bool extraCurvesVisible = false;
  bool resetting = false;
  std::vector<std::unique_ptr<Controller::EnumParamMemory>> discreteQParams[kChannels];
  std::vector<std::unique_ptr<Controller::FloatParamMemory>> uiPhaseParams[kChannels];
  std::vector<float> zeroLineRows;
  bool zeroLinesAligned = false;  // once the panel's first alignment ran
  DynamicMidSideLabel* midSideLabel = nullptr;
  checked_value<unsigned int> fadeAnimation;
  checked_value<unsigned int> resizeAnimation;

  // ==== Band info view and all-bands view (EqualizerPanelBandInfo.cpp,
  // EqualizerPanelRules.cpp, EqualizerPanelAllBands.cpp) =================
  // Points the channel's band info view (channel 1 aux, else main) at band
  // `band`, counted from 0: its parameters, colour, undo texts and shape
  // view, and the links that keep the controls in step with the band. The
  // channel's links to the band bound before end first.
  void rebindBandInfoViewControls(unsigned int band, unsigned int channel);
  // Binds band `band`'s windows of the channel's all-bands view; a second
  // call for the band replaces its links.
  void connectAllBandsViewControls(unsigned int band, unsigned int channel);

  // The all-bands view's links of one band.
  struct AllBandsLinks {
    SignalConnection enable;
    SignalConnection shape;
  };
  // Per channel, by band index.
  std::vector<AllBandsLinks> allBandsConnections[kChannels];
  // ==== end of band info view and all-bands view ========================

  // ==== Layout binding, view modes and panel operations
  // (EqualizerPanelLayout.cpp, EqualizerPanelOperations.cpp) ==============
  // Window and panel operations (abstract in the base, so declared here):
  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  void onShow() override;
  void onPaletteChanged() override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  void updateMeters() override;
  void resetToDefaults() override;
  void setBypass(bool on) override;
  void setSoloMute(bool on) override;
  bool isBypassed() override;
  bool isSoloMuted() override;
  void appendFocusChain(std::vector<Window*>& chain) override;
  void onSampleRateChanged(float rate) override;
  void resetMeters() override;
  void stopMatchingCapture();
  // The handlers that the constructor connects:
  void setExtraCurvesVisible(bool visible);
  void onActiveViewChanged(unsigned int view);
  void onShowMatchingPanelChanged(bool on);
  void onBandEnableViewDoubleClicked();
  void showMainChannel();
  void showAuxChannel();
  void onProcessingModeChosen(unsigned int mode);
  // Called by the scales, the rulers and the snapshot state:
  void layoutCurveRulers(unsigned int channel);
  void alignScaleZeroLines();
  void setMatchingPanelVisible(bool visible);
  void showMagnitudeZoomMenu();
  void showSpectrumScaleMenu();
  void showFrequencyScaleMenu();

  static constexpr unsigned int kBandCount = 8;
  // Places the band enable view of the channel for the view and, at once or
  // in three animated steps, the curves, spectrum, rulers and containers.
  void applyActiveView(unsigned int view, BandEnableView* bandEnableView, bool animate, unsigned int channel);
  void animateActiveView(const Rect& from, const Rect& to, unsigned int view, unsigned int channel);
  void placeActiveViewImmediately(int top, unsigned int channel);
  void placeBottomDivider();
  void bindMatchingSliders(unsigned int channel);
  // The surgical mode button and phase slider of the channel; surgical mode
  // itself is switched off only outside the Digital mode.
  void setPhaseControlsEnabled(bool enabled, unsigned int channel);
  void placeMidSideLabel();
  void onEqModeChanged(unsigned int mode);
  void onBandShapeChanged();
  // Rows of 0 dB, 0 degrees and 0 ms on the curve magnitude, phase and
  // delay scales.
  struct ZeroRows {
    float magnitude = 0.0f;
    float phase = 0.0f;
    float delay = 0.0f;
  };
  ZeroRows currentZeroRows() const;
  // Ids of the view animations that still run, in start order.
  std::vector<unsigned int> runningViewAnimations;
  bool rulersConnected = false;

 private:
  unsigned int readEnumParam(const String& name) const;
  bool readBoolParam(const String& name) const;
  Window* viewContainer(unsigned int channel, const String& name) const;
  Window* snapshotView() const;
  Window* bandControlsContainerOf(unsigned int channel) const;
  // Main when the main processing container is shown, else aux.
  unsigned int visibleChannel() const;
  // 1-based, from the channel's band enable view, within 1..kBandCount.
  unsigned int selectedBand(unsigned int channel) const;
  TavroEQBandShapeView* selectedBandShapeView(unsigned int channel) const;
  void refreshVisibleBandShapeView();
  void bindAllBandsReadouts();
  void bindMatchingButtons();
  // Names the undo steps of the controls the band info row does not rebind.
  void nameUndoSteps();
  void chooseChannelOfProcessingMode();
  void showChannel(unsigned int channel);
  void applyPhaseControlRules(unsigned int eqMode);
  unsigned int startViewAnimation(const std::function<unsigned int(std::function<void()>)>& start);
  void finishViewAnimations();

  // The element links that OnLayoutLoaded makes; a second load replaces them.
  std::vector<ScopedConnection> layoutModelConnections;
  // Its links from the all-bands readouts and the mode buttons, likewise.
  std::vector<ScopedConnection> layoutControlConnections;

 public:
  // ==== end of layout binding, view modes and panel operations ===========

 private:
  // Constructor steps.
  void connectMatchingController();
  // "SnapshotView", hidden; made also without a matching controller.
  void createSnapshotView(DSP::Meter::SpectrumMeter::Spectrum* meter);
  void updateSnapshotViewButtons();
  void createCurves();
  void createSpectrum();
  void connectSpectrum();
  void createBandEnableViews();
  void createViewContainers();
  void createLabelAndModeView();
  void computeZeroLineRows();

  // Handlers of the constructor's connections.
  void onSnapshotStateChanged();
  void onSnapshotUpdated(unsigned int index);
  void onSnapshotCleared(unsigned int index);
  void onGuideChanged(unsigned int index, bool on);
  void onBandClicked(unsigned int band, unsigned int channel);
  void onCurvePointSelected(unsigned int channel);
  // When the channel's selected band is off and another band is on, selects
  // the lowest band that is on, as a click on it in the band enable view does.
  void selectABandThatIsOn(unsigned int channel);
  void syncBothCurves();
  void repaintSpectrum();

  // Two capture flags that stay false, for a panel without a matching
  // controller.
  std::vector<std::shared_ptr<Controller::BoolParamMemory>> idleCaptureFlags;
};

}  // namespace Panel
}  // namespace UI
