// The dynamics panel's meter view: the crossover page, the main and aux
// side-chain filter pages and one gain-reduction trace page per band, and
// how they follow the path, the active band and the side-chain parameters.
#include "controller/Param.h"
#include "dsp/element/Element.h"
#include "dsp/modules/Dynamics.h"
#include "dsp/modules/SideChainCurveControllers.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/DynamicsPanel.h"
#include "ui/panels/modules/DynamicsSidechainFilterCurve.h"
#include "ui/panels/multiband/CrossoverView.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/curves/FilterCurve.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"

namespace UI {
namespace Panel {

namespace {

// The page icons come in active and inactive pairs, and kStrip must match the window name that the
// layout gives the side-chain strip, since applySlopeOrRampRule finds the strip by it.
const char* const kMeterViewName = "Dynamics panel meter view";
const char* const kCrossActive = "UI/png/Icons/MiniSpectrumMeters/dyn_spec_cross_active.png";
const char* const kCrossInactive = "UI/png/Icons/MiniSpectrumMeters/dyn_spec_cross_inactive.png";
const char* const kFilterActive = "UI/png/Icons/MiniSpectrumMeters/dyn_spec_filt_active.png";
const char* const kFilterInactive = "UI/png/Icons/MiniSpectrumMeters/dyn_spec_filt_inactive.png";
const char* const kTraceActive = "UI/png/Icons/MiniSpectrumMeters/dyn_spec_curve_active.png";
const char* const kTraceInactive = "UI/png/Icons/MiniSpectrumMeters/dyn_spec_curve_inactive.png";
const char* const kStrip = "Sidechain Filter Buttons Background";

using DynamicsCurveController = Controller::DynamicsFilterCurveController<DSP::Dynamics::Dynamics>;

}  // namespace

// Runs before the other steps, which return early while multiMeterView is null. The crossover page
// goes in first, and a page's number is its position in getMeterSelections(), so the order of
// these creation steps fixes the page numbers.
void Dynamics::createMeterView() {
  multiMeterView = new MultiMeterView(getFrame(), this, String(kMeterViewName));
  // The handler clears the member through its address once the view announces its own destruction,
  // so the null tests in this file stay truthful when the window goes before the panel.
  MultiMeterView** slot = &multiMeterView;
  windowGone.emplace_back(multiMeterView->getDestroyingSignal().connect(this, [slot]() { *slot = nullptr; }));
  multiMeterView->addSpectrumWithWindow(spectrumSource, crossoverView, {}, String(kCrossActive),
                                        String(kCrossInactive), String("Crossover View"));
}

// Adds one filter page per path and notes its number for switchSidechainPage. The count before the
// page is added is the new page's index: with only the crossover page present, path 0 gets page 1
// and path 1 gets page 2.
void Dynamics::createSidechainPages() {
  if (!multiMeterView) return;
  for (unsigned int path = 0; path < kPaths; ++path) {
    sidechainPages[path] = static_cast<unsigned int>(multiMeterView->getMeterSelections().size());
    if (!moduleElement || !multibandElement) {
      // Without the module the page holds its spectrum alone.
      multiMeterView->addSpectrum(spectrumSource, {}, String(kFilterActive), String(kFilterInactive),
                                  String(path == 0 ? "Detection Filter" : "Aux Detection Filter"));
      // The test above gives the same answer for both paths, so either both get a curve or neither
      // does. That keeps the position of a curve in getCurves() equal to its path.
      continue;
    }
    auto* controller = new DynamicsCurveController(moduleElement, multibandElement, path);
    sidechainCurveControllers.push_back(controller);
    MultiMeterView::SpectrumCurveConfig info;
    info.meter = spectrumSource;
    info.controller = controller;
    info.activeImage = String(kFilterActive);
    info.inactiveImage = String(kFilterInactive);
    info.toolTip = String(path == 0 ? "Detection Filter" : "Aux Detection Filter");
    info.hideHandles = false;
    info.namePrefix = path == 0 ? String("") : String("Aux");
    // The factory makes the page's curve a DynamicsSidechainFilterCurve, which shows its strip of
    // controls on hover.
    info.curveFactory = &DynamicsSidechainFilterCurve::create;
    multiMeterView->addSpectrumWithCurve(info);
  }
}

// Adds a trace page for each band in band order, so that entry i of tracePages and of
// gainReductionTraces both belong to band i. applyTraceRule depends on that match.
void Dynamics::createGainReductionTraces() {
  if (!multiMeterView) return;
  const unsigned int bands = maxBands();
  for (unsigned int b = 0; b < bands; ++b) {
    // The processor counts bands from 1 while the panel counts from 0, so b = 0 asks for band 1.
    // The streams come from the main path's processor alone.
    DSP::Dynamics::DynamicsMeteringDelegate* delegate =
        processors[0] ? processors[0]->getMeteringDelegate(b + 1) : nullptr;
    auto* minMax = delegate ? delegate->GetMinMaxAudioStream() : nullptr;
    auto* trace = delegate ? delegate->GetGainReductionTrace() : nullptr;
    if (!minMax || !trace) {
      logBindingFailure(String("The gain-reduction streams of band %1 are missing").Arg(b + 1));
      // Stopping here, not skipping, keeps index and band equal. If the second band were skipped,
      // the third band's trace would land at index 1 and be shown for the second.
      break;
    }
    auto* view = new MultiTrace(getFrame(), this, String("Dynamics Gain Reduction MultiTrace (Band %1)").Arg(b),
                                processors[0], trace, minMax, true);
    gainReductionTraces.push_back(view);
    // A destroyed trace leaves a null entry in its slot and is not erased, since erasing would
    // shift the traces of later bands. Readers of the vector therefore test each entry.
    const size_t slot = gainReductionTraces.size() - 1;
    windowGone.emplace_back(view->getDestroyingSignal().connect(this, [this, slot]() {
      if (slot < gainReductionTraces.size()) gainReductionTraces[slot] = nullptr;
    }));
    tracePages.push_back(static_cast<unsigned int>(multiMeterView->getMeterSelections().size()));
    multiMeterView->addMeter({view}, String("Gain Reduction Trace"), String(kTraceActive), String(kTraceInactive));
  }
  // The traces share one visible button: the first band's button starts shown and the others wait
  // until applyTraceRule picks their band.
  for (size_t b = 0; b < tracePages.size(); ++b) {
    if (b == 0)
      multiMeterView->showMeterButton(tracePages[b]);
    else
      multiMeterView->hideMeterButton(tracePages[b]);
  }
}

// Hooks each path's side-chain parameters to the curves. A parameter that is not found is passed
// over without a log entry, and the others are still connected.
void Dynamics::connectSidechainParameters() {
  if (!moduleElement) return;
  for (unsigned int path = 0; path < kPaths; ++path) {
    // The module keeps both paths' thrust and slope, told apart by the prefix: path 1 listens to
    // "Aux: Sidechain Thrust". The filter mode needs no prefix because it is asked of the path's
    // own processor.
    const String prefix = path == 0 ? String("") : String("Aux: ");
    if (Controller::FloatParam* thrust = moduleElement->GetFloatController(prefix + String("Sidechain Thrust")))
      thrust->valueChanged.connect(this, [this](const float&) { refreshFilterCurves(); });
    Controller::EnumParam* mode =
        processors[path] ? processors[path]->GetEnumController(String("Sidechain Filter Mode")) : nullptr;
    if (mode)
      mode->valueChanged.connect(this, [this, path](const unsigned int& m) { applySlopeOrRampRule(path, m); });
    if (Controller::EnumParam* slope = moduleElement->GetEnumController(prefix + String("Sidechain Slope")))
      slope->valueChanged.connect(this, [this](const unsigned int&) { refreshFilterCurves(); });
  }
}

void Dynamics::connectSpectrumChannel() {
  Controller::EnumParam* selection =
      moduleElement ? moduleElement->GetEnumController(String("Mid/Side Selection")) : nullptr;
  if (!selection) {
    // Logged only when the module exists, so that a missing module does not also count as a
    // missing parameter.
    if (moduleElement) logBindingFailure(String("Parameter \"Mid/Side Selection\" of \"Dynamics\" is missing"));
    return;
  }
  selection->valueChanged.connect(this, [this](const unsigned int& s) { applySpectrumChannel(s); });
  // A change of mode moves the spectra as well: Left/Right shows channel 0
  // whatever the selection.
  if (Controller::EnumParam* mode = moduleElement->GetEnumController(String("Processing Mode")))
    mode->valueChanged.connect(this, [this](const unsigned int&) { applySpectrumChannel(moduleEnum("Mid/Side Selection")); });
}

// Call it after the pages have been added, because the stored page number is checked against their
// count. A stored 5 with four pages leaves the selection as it is.
void Dynamics::restoreCurrentMeter() {
  if (!multiMeterView) return;
  const unsigned int page = moduleEnum("Currently Visible Meter");
  if (page < multiMeterView->getMeterSelections().size()) multiMeterView->selectMeter(page);
  // The spectra open on the channel being edited.
  applySpectrumChannel(moduleEnum("Mid/Side Selection"));
  // Connected after selectMeter, so that restoring the page is not written back to the parameter
  // as if the user had changed it.
  multiMeterView->selectionChanged.connect(this, [this]() { onCurrentMeterChanged(); });
}

// ---- Rules ----------------------------------------------------------------------------

void Dynamics::applySpectrumChannel(unsigned int selection) {
  if (!multiMeterView) return;
  // Channel 1 needs both processing mode 1 and a nonzero selection: mode 1 with selection 1 gives
  // 1, while mode 0 with selection 1 gives 0.
  const unsigned int channel = moduleEnum("Processing Mode") == 1 && selection != 0 ? 1u : 0u;
  for (const std::shared_ptr<SpectrumUI>& spectrum : multiMeterView->getSpectra()) spectrum->setChannel(channel);
}

// The slope and ramp controls take turns on the strip: mode 6 shows the ramp pair and hides the
// slope pair, and every other mode does the reverse.
void Dynamics::applySlopeOrRampRule(unsigned int path, unsigned int mode) {
  if (!multiMeterView) return;
  const std::vector<FilterCurve*>& curves = multiMeterView->getCurves();
  // The filter pages are created in path order, so the path indexes the curves directly. The bound
  // covers a view whose filter pages have no curves.
  Window* strip = path < curves.size() ? curves[path]->findChild(String(kStrip)) : nullptr;
  if (strip) {
    const bool tilt = mode == 6;
    for (const char* name : {"Sidechain Slope", "Sidechain Slope Label"})
      if (Window* w = strip->findChild(String(name))) w->setVisible(!tilt);
    for (const char* name : {"Ramp Amount", "Ramp Amount Label"})
      if (Window* w = strip->findChild(String(name))) w->setVisible(tilt);
  }
  // Outside the strip test, because the curve has to follow the new mode even when the layout gave
  // it no strip.
  refreshFilterCurves();
}

// The band counts from 0. A band beyond the last trace page matches nothing, which hides every
// trace and every trace button.
void Dynamics::applyTraceRule(unsigned int band) {
  if (!multiMeterView) return;
  const unsigned int current = multiMeterView->getSelectedMeter();
  // A trace window may show only while one of the trace pages is selected. With traces on pages 3
  // to 6 and page 1 selected this stays false, so all traces are hidden, yet the band's button is
  // still offered.
  bool traceCurrent = false;
  for (unsigned int page : tracePages) traceCurrent = traceCurrent || page == current;
  for (size_t i = 0; i < tracePages.size(); ++i) {
    const bool mine = i == band;
    if (i < gainReductionTraces.size() && gainReductionTraces[i]) gainReductionTraces[i]->setVisible(mine && traceCurrent);
    if (mine)
      multiMeterView->showMeterButton(tracePages[i]);
    else
      multiMeterView->hideMeterButton(tracePages[i]);
  }
}

// The path must be 0 or 1, as 1 - path picks the other entry of a two-entry table.
void Dynamics::switchSidechainPage(unsigned int path) {
  if (!multiMeterView) return;
  // Read before the buttons change, so that the test at the end sees the page the user had open.
  const unsigned int current = multiMeterView->getSelectedMeter();
  const unsigned int mine = sidechainPages[path], other = sidechainPages[1 - path];
  multiMeterView->hideMeterButton(other);
  multiMeterView->showMeterButton(mine);
  // The view moves only if it was on the other path's filter. A user looking at the crossover or a
  // trace stays there.
  if (current == other) multiMeterView->selectMeter(mine);
}

// Stores the selected page in the parameter that restoreCurrentMeter reads, as a single gesture.
void Dynamics::onCurrentMeterChanged() {
  Controller::EnumParam* visible =
      moduleElement ? moduleElement->GetEnumController(String("Currently Visible Meter")) : nullptr;
  if (visible && multiMeterView) visible->setInOneGesture(multiMeterView->getSelectedMeter());
}

void Dynamics::refreshFilterCurves() {
  if (!multiMeterView) return;
  // The curves take over the band values before they are invalidated, so that the repaint shows
  // the new ones.
  multiMeterView->syncCurvesWithBands();
  for (FilterCurve* curve : multiMeterView->getCurves()) curve->invalidate();
}

}  // namespace Panel
}  // namespace UI
