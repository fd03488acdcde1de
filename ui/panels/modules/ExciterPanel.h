#pragma once

// The multiband exciter module's panel: up to four bands, each with an amount
// and a mix on a main and an aux processor, a shaping mode and a post filter
// per processor. The constructor makes the meter view (the output spectrum
// under the crossover view, and per processor the difference of the pre- and
// post-exciter spectra under the post filter's curve), the processing-mode
// view, the mid/side label, the inactive overlay and the band controller.
// OnLayoutLoaded binds the layout's band sliders: the band selection that
// follows a touch, and enabling by band bypass and band count.
//
// A missing element, window or key path skips only what needs it and is
// logged through the panel binding log; nothing throws out of the
// constructor, OnLayoutLoaded or a reaction. UI thread only.
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/CheckedValue.h"
#include "ui/panels/modules/base/PanelBase.h"

namespace Controller {
class BoolToEnum;
class FilterCurveController;
}

namespace DSP {
class AutoDSPSet;
class CrossoverElementWrapper;
class Element;
namespace Meter {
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
class DynamicMidSideLabel;
class ProcessingModeView;
class RadioButton;
class SliderGroup;

namespace Panel {

class Exciter : public Base {
 public:
  static constexpr unsigned int kPanelIndex = 3;
  static constexpr unsigned int kBandCapacity = 4;
  // Options dialog tab of the crossover's options.
  static constexpr unsigned int kOptionsTab = 6;

  Exciter(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, HistoryWindow* historyWindow,
          PulseOverlayTimer* pulseTimer, Util::ConfigFile* configFile, unsigned int bandCapacity,
          unsigned int panelIndex);
  ~Exciter() override;

  // ---- Window operations -----------------------------------------------------
  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  // The crossover learner is shared by the multiband pages: the shown one
  // learns its own crossover.
  void onShow() override;

  // ---- Panel operations ------------------------------------------------------
  void updateMeters() override;
  void resetToDefaults() override;
  void resetAllToDefaults() override;
  void setBypass(bool on) override;
  void setSoloMute(bool on) override;
  bool isBypassed() override { return false; }
  bool isSoloMuted() override { return false; }
  void appendFocusChain(std::vector<Window*>& chain) override;
  void getControlLabel(unsigned int index, String& label, String& unit) override;
  void onSampleRateChanged(float rate) override;
  void resetMeters() override;
  void onInit() override {}

  // ---- Reactions (public for the main window and tests) -------------------------
  void showMain();
  void showAux();
  // The main or the aux controls, as the processing mode and the mid/side
  // selection say, whatever set them.
  void showSelectedControls();
  void copyBand(unsigned int band);
  void pasteBand(unsigned int source, unsigned int target);
  void chooseSpectrumChannel(unsigned int selection);
  void placeMidSideLabel();
  void enableBand(unsigned int band);
  void enableAllBands();

  // ---- State for the main window and tests -----------------------------------------
  DSP::Element* getModuleElement() const { return moduleElement; }
  const std::shared_ptr<UIControllers::MultibandElementViewController>& getBandController() const {
    return bandController;
  }
  CrossoverView* getCrossoverView() const { return crossoverView; }
  ProcessingModeView* getProcessingModeView() const { return processingModeView; }
  DynamicMidSideLabel* getMidSideLabel() const { return midSideLabel; }
  const std::vector<SliderGroup*>& getAuxBandSliders() const { return auxBandSliders; }
  const std::vector<Controller::FilterCurveController*>& getPostFilterCurveControllers() const {
    return postFilterCurveControllers;
  }
  checked_value<unsigned int> getMainFilterPage() const { return mainFilterPage; }
  checked_value<unsigned int> getAuxFilterPage() const { return auxFilterPage; }
  bool isLayoutLoaded() const { return layoutLoaded; }
  // The panel's "UndoPrefix"; empty when missing or not a String.
  String getPanelUndoPrefix() const;
  // The main (path 0) or aux (1) slider of the band: amount (mix false) or mix.
  SliderGroup* bandSlider(unsigned int path, unsigned int band, bool mix) const;

  // ---- Data (declaration order of the panel) ------------------------------------------
  unsigned int maxBands;
  DSP::AutoDSPSet* dspSet;
  std::vector<SliderGroup*> auxBandSliders;
  // Shared with the crossover view, which holds it too.
  std::shared_ptr<UIControllers::MultibandElementViewController> bandController;
  std::vector<Controller::FilterCurveController*> postFilterCurveControllers;
  CrossoverView* crossoverView = nullptr;
  ProcessingModeView* processingModeView = nullptr;
  DynamicMidSideLabel* midSideLabel = nullptr;
  bool layoutLoaded = false;

 private:
  void lookUpElements();
  void createBandController();
  void createCrossoverView();
  void createFilterPages();
  void createMidSideLabel();
  void createProcessingModeView();
  void restoreCurrentMeter();
  void connectSpectrumChannel();
  void onCurrentMeterChanged();
  unsigned int moduleEnum(const char* name) const;
  bool bandBypassed(unsigned int band) const;
  unsigned int bandsInUse() const;
  void setBandEnabled(unsigned int band, bool enabled);
  void switchFilterPage(bool main);
  void bindOversampleButtons(Window* container, const String& prefix);
  void unbindOversampleButtons();
  bool auxBandEdited() const;

  DSP::Element* moduleElement = nullptr;
  DSP::CrossoverElementWrapper* crossoverWrapper = nullptr;
  DSP::Element* multibandElement = nullptr;
  DSP::Element* learningElement = nullptr;
  DSP::Meter::SpectrumMeter::Spectrum* spectrumMeter = nullptr;
  DSP::Meter::SpectrumMeter::Spectrum* preSpectrum = nullptr;
  DSP::Meter::SpectrumMeter::Spectrum* postSpectrum = nullptr;
  checked_value<unsigned int> mainFilterPage;
  checked_value<unsigned int> auxFilterPage;
  // Windows made in code that the panel reads later: cleared when they go.
  std::vector<ScopedConnection> windowGone;
  // Made again by each layout load.
  std::vector<ScopedConnection> layoutConnections;
  // The oversample buttons show the bool "Oversample" as off (0) and on (1).
  std::vector<std::unique_ptr<Controller::BoolToEnum>> oversampleAdapters;
  std::vector<RadioButton*> oversampleButtons;
  // Handed to the band controller as the band layout's change signal: the
  // wrapper has none; the controller follows the band count parameter.
  Signal<> bandLayoutChanged;
};

}  // namespace Panel
}  // namespace UI
