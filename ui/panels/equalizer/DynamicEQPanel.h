#pragma once

// The dynamic equalizer's module panel: a six-band EQ curve over a live
// spectrum with its magnitude, spectrum magnitude and frequency rulers and a
// mid/side label, and from the layout the controls of the current band
// (shape, Q, gain, frequency, static gain, threshold with its meter, attack
// and release, expansion), its transfer curve, the processing mode view and
// the band enable view. The panel follows the current band and the shown
// channel: which meter streams the band's meters show, the band colours,
// the undo names of the band controls and their enabled state.
//
// The panel is built whole: a missing element, parameter, meter, key path or
// window leaves only what needs it undone, and each such gap is logged
// through the panel binding log. Nothing here throws out of a handler. UI
// thread only.
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "dsp/meters/SpectrumMeter.h"
#include "ui/panels/modules/base/PanelBase.h"

namespace Controller {
class BoolParam;
class EnumParam;
template <typename T>
class SingleParam;
}  // namespace Controller

namespace DSP {
class AutoDSPSet;
class Element;
}  // namespace DSP

namespace UI {

class AudioCanvas;
class DelayScale;
class DynamicMidSideLabel;
class EQCurve;
class FreqScale;
class MagScale;
class MagScaleInt;
class PhaseScale;
class SaffronFreqRuler;
class SaffronMagRuler;
class SpectrumUI;

namespace Panel {

class DynamicEQShapeMenuDelegate;

// The band control windows that follow one band's enable switch; any of
// them may be null when the layout lacks it.
struct DynamicEQBandControls {
  Window* panel = nullptr;
  Window* filterShape = nullptr;
  Window* qScrubText = nullptr;
  Window* qDisabledText = nullptr;
  Window* gainScrubText = nullptr;
  Window* frequencyScrubText = nullptr;
  Window* staticGainScrubText = nullptr;
  Window* expansionModeButton = nullptr;
  Window* attackScrubText = nullptr;
  Window* releaseScrubText = nullptr;
  Window* attackLabel = nullptr;
  Window* releaseLabel = nullptr;
  Window* autoAttackReleaseButton = nullptr;
  Window* autoAttackReleaseDisabled = nullptr;
  Window* thresholdLeftSlider = nullptr;
  Window* thresholdMeter = nullptr;
  Window* transferCurve = nullptr;
};

class DynamicEQ : public Base {
 public:
  using BandIndexParam = Controller::SingleParam<checked_value<unsigned int>>;

  static constexpr unsigned int kBandCount = 6;
  static constexpr unsigned int kPanelIndex = 10;

  DynamicEQ(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, HistoryWindow* history,
            PulseOverlayTimer* pulseTimer, Util::ConfigFile* preferences, unsigned int panelIndex = kPanelIndex);
  ~DynamicEQ() override;

  // ---- Window operations -----------------------------------------------------
  void OnLayoutLoaded() override;
  // The children only, without the base's background and divider lines.
  void draw(DrawContext& dc) override;

  // ---- Panel operations ------------------------------------------------------
  void resetToDefaults() override;
  void setBypass(bool on) override;
  void setSoloMute(bool on) override;
  bool isBypassed() override { return false; }
  bool isSoloMuted() override { return false; }
  void appendFocusChain(std::vector<Window*>& chain) override;
  void appendHeaderButtons(std::vector<Window*>& buttons) override;
  void onSampleRateChanged(float rate) override;
  void resetMeters() override;
  void onInit() override;

  // ---- Scales, rulers and their menus ------------------------------------------
  void createFreqScale();
  void createMagScale();
  void createPhaseScale();
  void createDelayScale();
  void createRulers();
  void showMagnitudeZoomMenu();
  void showSpectrumScaleMenu();
  void showFrequencyScaleMenu();

  // ---- Geometry and the band controls ----------------------------------------------
  void layoutRulers();
  void setupMidSideLabel();
  void placeMidSideLabel();
  void RebindMeters();
  void updateFilterShapeButtons();
  void applyBandControlsEnabled(const DynamicEQBandControls& controls, bool enabled);

  // ---- State for the main window and tests -----------------------------------------
  DSP::AutoDSPSet* getDSPSet() const { return dspSet; }
  AudioCanvas* getAudioCanvas() const { return audioCanvas.get(); }
  FreqScale* getFreqScale() const { return freqScale.get(); }
  MagScaleInt* getCurveMagScale() const { return curveMagScale.get(); }
  MagScale* getSpectrumMagScale() const { return spectrumMagScale.get(); }
  PhaseScale* getPhaseScale() const { return phaseScale.get(); }
  DelayScale* getDelayScale() const { return delayScale.get(); }
  SaffronFreqRuler* getFreqRuler() const { return freqRuler; }
  SaffronMagRuler* getMagnitudeRuler() const { return magnitudeRuler; }
  SaffronMagRuler* getSpectrumMagnitudeRuler() const { return spectrumMagnitudeRuler; }
  SpectrumUI* getSpectrum() const { return spectrum; }
  EQCurve* getCurve() const { return curve; }
  DynamicMidSideLabel* getMidSideLabel() const { return midSideLabel; }
  unsigned int getCurrentBand() const { return currentBand; }
  // The panel's own "UndoPrefix"; empty when missing or not a String.
  String getPanelUndoPrefix() const;

 private:
  DSP::Element* findElement(const char* name) const;
  Controller::EnumParam* findEnum(const char* element, const char* name) const;
  unsigned int enumValue(const char* element, const char* name) const;
  bool isAuxShown() const;
  void onCurveSelection(checked_value<unsigned int> point);
  void onCurrentBandChanged(const checked_value<unsigned int>& band);
  void onShownChannelChanged(unsigned int shown);
  DynamicEQBandControls findBandControls();
  void releaseCodeMadeWindows();
  template <typename W>
  void forgetWhenGone(W*& window);

  DSP::AutoDSPSet* dspSet;
  std::unique_ptr<AudioCanvas> audioCanvas;
  std::unique_ptr<FreqScale> freqScale;
  std::unique_ptr<MagScaleInt> curveMagScale;
  std::unique_ptr<MagScale> spectrumMagScale;
  std::unique_ptr<PhaseScale> phaseScale;
  std::unique_ptr<DelayScale> delayScale;
  SaffronFreqRuler* freqRuler = nullptr;
  SaffronMagRuler* magnitudeRuler = nullptr;
  SaffronMagRuler* spectrumMagnitudeRuler = nullptr;
  SpectrumUI* spectrum = nullptr;
  DSP::Meter::SpectrumMeter::SpectrumSubscriptionToken spectrumSubscription;
  EQCurve* curve = nullptr;
  ScopedConnection curveSelectionConnection;
  ScopedConnection bandShapeConnection;
  ScopedConnection bandEnableConnection;
  unsigned int currentBand = 0;
  std::unique_ptr<DynamicEQShapeMenuDelegate> shapeMenuDelegate;
  DynamicMidSideLabel* midSideLabel = nullptr;
  std::vector<ScopedConnection> codeWindowGone;
  // To the current band, the shown channel and the spectrum switch.
  std::vector<ScopedConnection> modelConnections;
  // To the rulers' relabelling and the processing mode view.
  std::vector<ScopedConnection> layoutConnections;
};

}  // namespace Panel
}  // namespace UI
