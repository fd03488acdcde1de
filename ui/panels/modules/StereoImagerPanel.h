#pragma once

// The stereo imager module's panel: a vectorscope with its three mode
// buttons, correlation and balance meters, a meter view with the crossover
// editor over the output spectrum, the stereo-width spectrum and a scrolling
// correlation trace, the stereoizer delay slider and the inactive overlay.
// The band width sliders come from the layout; the panel enables them by
// band count and bypass and selects a band when one is touched.
//
// A missing element, meter, window or key path skips only what needs it and
// is logged through the panel binding log; nothing throws out of the
// constructor, OnLayoutLoaded or a reaction. UI thread only.
#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/panels/modules/base/PanelBase.h"

namespace Controller {
class FloatParam;
}

namespace DSP {
class AutoDSPSet;
class CrossoverElementWrapper;
class Element;
namespace CrossoverAdaptation {
class CrossoverAdaptation;
}
namespace Meter {
namespace AudioStreamer {
class AudioStreamer;
}
namespace Phase {
class Phase;
}
namespace SpectrumMeter {
class Spectrum;
}
}  // namespace Meter
}  // namespace DSP

namespace UIControllers {
class MultibandElementViewController;
}

namespace UI {

class CrossoverView;
class MultiTrace;
class SaffronButtonGroup;
class SingleValueMeter;
class StereoWidthSpectrum;
class TavroSliderGroup;
class Vectorscope;

namespace Panel {

class StereoImager : public Base {
 public:
  static constexpr unsigned int kPanelIndex = 4;
  // The two meters' colour (top byte 0).
  static constexpr unsigned int kMeterColor = 0xD0F9DF;

  StereoImager(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, HistoryWindow* historyWindow,
               PulseOverlayTimer* pulseTimer, Util::ConfigFile* configFile, unsigned int panelIndex = kPanelIndex);
  ~StereoImager() override;

  // ---- Window operations -----------------------------------------------------
  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  // The shared crossover learner takes this module's crossover.
  void onShow() override;

  // ---- Panel operations ------------------------------------------------------
  void updateMeters() override;
  void resetToDefaults() override;
  void setBypass(bool on) override;
  void setSoloMute(bool on) override;
  bool isBypassed() override { return false; }
  bool isSoloMuted() override { return false; }
  void appendFocusChain(std::vector<Window*>& chain) override;
  void onSampleRateChanged(float rate) override;
  void resetMeters() override;
  void onInit() override;

  // The meter view's spectrum pages follow "Global Enable Meters".
  void updateMetersEnabled();
  // Each "Band %1 Widening" slider: enabled by band count and bypass, and
  // selecting its band when touched (its reactions made once per slider).
  void updateBandMeters();

  // ---- State for the main window and tests -----------------------------------------
  DSP::Element* getModuleElement() const { return moduleElement; }
  const std::shared_ptr<UIControllers::MultibandElementViewController>& getBandController() const {
    return bandController;
  }
  // The constraint parameters handed to the band controller.
  const std::vector<Controller::FloatParam*>& getConstraintParams() const { return constraintParams; }
  // Reactions connected for the band sliders so far (two per slider).
  unsigned int getBandReactionCount() const { return bandReactionCount; }
  // The panel's "UndoPrefix"; empty when missing or not a String.
  String getPanelUndoPrefix() const;

  // ---- Data (declaration order of the panel) ------------------------------------------
  DSP::Element* globalElement = nullptr;
  Vectorscope* vectorscope = nullptr;
  StereoWidthSpectrum* stereoWidthSpectrum = nullptr;
  MultiTrace* correlationTrace = nullptr;
  SingleValueMeter* correlationMeter = nullptr;
  SingleValueMeter* balanceMeter = nullptr;
  DSP::AutoDSPSet* dspSet = nullptr;
  SaffronButtonGroup* modeButtonGroup = nullptr;
  // Shared with the crossover view.
  std::shared_ptr<UIControllers::MultibandElementViewController> bandController;
  TavroSliderGroup* stereoizerDelaySlider = nullptr;
  CrossoverView* crossoverView = nullptr;

 private:
  void lookUpElements();
  void createMeterView();
  void createCorrelationTrace();
  void createBandController();
  void createCrossoverView();
  void createMeters();
  void connectStereoizer();
  void onStereoizerChanged(bool on);
  DSP::CrossoverAdaptation::CrossoverAdaptation* findLearner() const;
  void targetLearner();
  void onCurrentMeterChanged();
  bool moduleBool(const char* name) const;
  template <typename W>
  void forgetWhenGone(W*& window);

  DSP::Element* moduleElement = nullptr;
  DSP::Element* audioStreamElement = nullptr;
  DSP::Meter::SpectrumMeter::Spectrum* spectrumMeter = nullptr;
  DSP::Meter::AudioStreamer::AudioStreamer* audioStreamer = nullptr;
  DSP::Meter::Phase::Phase* phaseMeter = nullptr;
  DSP::CrossoverElementWrapper* crossoverWrapper = nullptr;
  DSP::Element* learningElement = nullptr;
  std::vector<Controller::FloatParam*> constraintParams;
  // Handed to the band controller as the band layout's change signal: the
  // wrapper has none; the controller follows the band count parameter.
  Signal<> bandLayoutChanged;
  // Per band number, the slider whose reactions are connected and their
  // connections; a slider made by a later layout load gets new ones.
  struct BandLinks {
    Window* slider = nullptr;
    std::vector<ScopedConnection> connections;
  };
  std::map<unsigned int, BandLinks> bandLinks;
  unsigned int bandReactionCount = 0;
  // "Disable Stereoizer" of the loaded layout and its click.
  OnOffButton* disableButton = nullptr;
  ScopedConnection disableClick;
  ScopedConnection disableGone;
  std::vector<ScopedConnection> connections_;
};

}  // namespace Panel
}  // namespace UI
