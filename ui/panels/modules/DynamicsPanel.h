#pragma once

// The multiband dynamics module's panel: per band a compressor, a limiter
// and a gate on a main and an aux path, side-chain filters and a crossover.
// The constructor makes what the layout cannot: the meter view with its
// crossover, side-chain and gain-reduction pages, the crossover view, the
// processing-mode view, the band navigation buttons, the mid/side label,
// the inactive overlay and the band controller. OnLayoutLoaded binds the
// layout's band controls: meters, transfer curves, enabling by bypass and
// band count, the band selection that follows a touch, and the PDR buttons.
//
// A missing element, window or key path skips only what needs it, and is
// logged through the panel binding log; nothing throws out of the
// constructor, OnLayoutLoaded or a reaction. UI thread only.
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/panels/modules/base/PanelBase.h"

namespace Controller {
class BoolParam;
class EnumParam;
class EnumToBool;
class FilterCurveController;
}  // namespace Controller

namespace DSP {
class AutoDSPSet;
class CompositeElement;
class CrossoverElementWrapper;
class Element;
namespace Dynamics {
class Dynamics;
}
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
class DynamicsCurve;
class MultiTrace;
class ProcessingModeView;
class ThresholdGroup;

namespace Panel {

class Dynamics : public Base {
 public:
  static constexpr unsigned int kPanelIndex = 2;
  // Main and aux.
  static constexpr unsigned int kPaths = 2;
  // Meter view pages before the first gain-reduction trace page.
  static constexpr unsigned int kFirstTracePage = 3;

  Dynamics(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, HistoryWindow* historyWindow,
           PulseOverlayTimer* pulseTimer, Util::ConfigFile* configFile, unsigned int panelIndex = kPanelIndex);
  ~Dynamics() override;

  // ---- Window operations -----------------------------------------------------
  void OnLayoutLoaded() override;
  void draw(DrawContext& dc) override;
  // The crossover learner is shared by the multiband pages: the shown one
  // learns its own crossover.
  void onShow() override;

  // ---- Panel operations ------------------------------------------------------
  void updateMeters() override;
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

  // ---- Reactions ---------------------------------------------------------------
  void onShowAllBandsChanged(bool showAll);
  void markDirty();
  void updateBandNavigation();

  // ---- State for the main window and tests -----------------------------------------
  DSP::Element* getModuleElement() const { return moduleElement; }
  DSP::Dynamics::Dynamics* getProcessor(unsigned int path) const { return path < kPaths ? processors[path] : nullptr; }
  const std::shared_ptr<UIControllers::MultibandElementViewController>& getBandController() const {
    return bandController;
  }
  CrossoverView* getCrossoverView() const { return crossoverView; }
  ProcessingModeView* getProcessingModeView() const { return processingModeView; }
  DynamicMidSideLabel* getMidSideLabel() const { return midSideLabel; }
  const std::vector<MultiTrace*>& getGainReductionTraces() const { return gainReductionTraces; }
  const std::vector<std::vector<std::shared_ptr<DynamicsCurve>>>& getBandDynamicsCurves() const {
    return bandDynamicsCurves;
  }
  const std::vector<std::vector<ThresholdGroup*>>& getSingleBandThresholdGroups() const {
    return singleBandThresholdGroups;
  }
  const std::vector<std::vector<ThresholdGroup*>>& getAllBandsThresholdGroups() const {
    return allBandsThresholdGroups;
  }
  Controller::EnumToBool* getPdrButtonAdapter(unsigned int path) const {
    return path == 0 ? mainPdrButtonAdapter : path == 1 ? auxPdrButtonAdapter : nullptr;
  }
  unsigned int getActiveBand() const { return activeBand; }
  bool isShowingAllBands() const { return showAllBands; }
  bool isLayoutLoaded() const { return layoutLoaded; }
  // The page index of each side-chain page (main, aux) and of each band's
  // gain-reduction trace page.
  unsigned int getSidechainPage(unsigned int path) const { return path < kPaths ? sidechainPages[path] : 0u; }
  const std::vector<unsigned int>& getTracePages() const { return tracePages; }
  // The panel's "UndoPrefix"; empty when missing or not a String.
  String getPanelUndoPrefix() const;
  // Divider lines the last draw drew (for tests).
  unsigned int getDrawnDividerLines() const { return drawnDividerLines; }

  // One band's windows that follow its bypass and the band count; any may
  // be null when the layout lacks it.
  struct BandRecord {
    unsigned int band = 0;
    unsigned int path = 0;
    std::vector<Window*> controls;  // enabled by the band's bypass and the band count
    Window* detectionView = nullptr;
    Window* detectionViewDisabled = nullptr;
  };

 private:
  // ---- Construction (DynamicsPanel.cpp) ----------------------------------------
  void lookUpElements();
  void createNavigationButtons();
  void createBandController();
  void connectCrossoverView();
  void connectReactions();
  void createMidSideLabel();
  void createProcessingModeView();
  void writeModuleBool(const char* name, bool value);
  void writeModuleEnum(const char* name, unsigned int value);
  unsigned int moduleEnum(const char* name) const;
  bool moduleBool(const char* name) const;
  bool auxPathEdited() const;
  void selectBand(unsigned int band);
  unsigned int numBands() const;
  unsigned int maxBands() const;
  void onActiveBandChanged(unsigned int band);
  void onBandCountChanged();
  void onBandSelected(unsigned int band);
  void switchPath(unsigned int path);
  void applyDetectionMethodRule(Window* container);
  void placeMidSideLabel();
  void raiseDirtyFlag();
  Window* processingContainer(unsigned int path) const;
  // The text that band i's (number n's) slider of the label shows for the
  // value; unset when the page has no such slider.
  checked_value<String> bandSliderText(unsigned int path, unsigned int i, unsigned int n, const String& label,
                                       float value) const;

  // ---- Meter view (DynamicsPanelMeterView.cpp) ----------------------------------
  void createMeterView();
  void createSidechainPages();
  void createGainReductionTraces();
  void connectSidechainParameters();
  void connectSpectrumChannel();
  void restoreCurrentMeter();
  void applySpectrumChannel(unsigned int selection);
  void applySlopeOrRampRule(unsigned int path, unsigned int mode);
  void applyTraceRule(unsigned int band);
  void switchSidechainPage(unsigned int path);
  void onCurrentMeterChanged();
  void refreshFilterCurves();

  // ---- Layout binding (DynamicsPanelLayout.cpp) ---------------------------------
  void bindBand(unsigned int path, unsigned int band, Window* container);
  void onBandBypassChanged(const BandRecord& record);
  void onBandCountChangedInLayout();
  void bindPdrButtons();
  // Names the undo steps of the controls outside the bands.
  void nameUndoSteps();
  // "DYN" and, on the side or right channel, "DYN S/R".
  String channelUndoPrefix(unsigned int path) const;
  std::shared_ptr<DynamicsCurve> adoptCurve(DynamicsCurve* curve);

 public:
  // ---- Data (declaration order of the panel) ------------------------------------------
  DSP::AutoDSPSet* dspSet = nullptr;
  DSP::Element* globalElement = nullptr;
  std::vector<MultiTrace*> gainReductionTraces;
  std::vector<std::vector<std::shared_ptr<DynamicsCurve>>> bandDynamicsCurves;
  std::vector<std::vector<ThresholdGroup*>> singleBandThresholdGroups;
  std::vector<std::vector<ThresholdGroup*>> allBandsThresholdGroups;
  std::shared_ptr<UIControllers::MultibandElementViewController> bandController;
  std::vector<Controller::FilterCurveController*> sidechainCurveControllers;
  TavroPushButton* showAllBandsButton = nullptr;
  TavroPushButton* showSingleBandButton = nullptr;
  TavroPushButton* singleBandLeftArrow = nullptr;
  TavroPushButton* singleBandRightArrow = nullptr;
  ProcessingModeView* processingModeView = nullptr;
  CrossoverView* crossoverView = nullptr;
  bool showAllBands = false;
  unsigned int activeBand = 1;
  DynamicMidSideLabel* midSideLabel = nullptr;
  bool layoutLoaded = false;
  Controller::EnumToBool* mainPdrButtonAdapter = nullptr;
  Controller::EnumToBool* auxPdrButtonAdapter = nullptr;

 private:
  DSP::Element* moduleElement = nullptr;
  DSP::CrossoverElementWrapper* crossoverWrapper = nullptr;
  DSP::Element* multibandElement = nullptr;
  DSP::Element* learningElement = nullptr;
  DSP::Dynamics::Dynamics* processors[kPaths] = {nullptr, nullptr};
  DSP::Meter::SpectrumMeter::Spectrum* spectrumSource = nullptr;
  unsigned int sidechainPages[kPaths] = {1u, 2u};
  std::vector<unsigned int> tracePages;
  std::vector<std::shared_ptr<BandRecord>> bandRecords;
  // Windows made in code that the panel reads later: cleared when they go.
  std::vector<ScopedConnection> windowGone;
  // Made again by each layout load.
  std::vector<ScopedConnection> layoutConnections;
  unsigned int drawnDividerLines = 0;
  // Handed to the band controller as the band layout's change signal: the
  // wrapper has none; the controller follows the band count parameter.
  Signal<> bandLayoutChanged;
};

}  // namespace Panel
}  // namespace UI
