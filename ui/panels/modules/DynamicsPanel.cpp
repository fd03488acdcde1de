/*
 * Builds the multiband dynamics page around one band controller, which the crossover view, the
 * navigation buttons and the "Active Band" parameter all work through. The constructor first looks
 * up the DSP elements, then makes the controller, and only then the views and reactions that
 * depend on them. Band selection runs both ways: the controller's bandSelected writes the
 * parameter, and the parameter's valueChanged selects the band and refreshes what depends on it.
 * Parameters and the controller count bands from 0, while the member activeBand counts from 1.
 * Path 0 is the main path and path 1 the auxiliary one, each with its own container in the layout.
 */
#include "ui/panels/modules/DynamicsPanel.h"

#include <exception>
#include <utility>

#include "TsBase/Util/PropertyTypes.h"
#include "app-frame/CommandManager.h"
#include "controller/Param.h"
#include "controller/ParamAdapters.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/element/Element.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/modules/CrossoverLearning.h"
#include "dsp/modules/Dynamics.h"
#include "dsp/modules/MultibandCrossoverElement.h"
#include "dsp/modules/SideChainCurveControllers.h"
#include "ui/core/Canvas.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/MultibandPanelParts.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/multiband/CrossoverView.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/curves/DynamicsCurve.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"

namespace UI {
namespace Panel {

namespace {

// Names both the module's element in the set and the crossover wrapper that is its child.
const char* const kModuleElement = "Dynamics";
const char* const kLearningElement = "Crossover Learn";
const char* const kSpectrumElement = "Spectrum";
// The placeholder %1 is left in the text on purpose; the string is passed on unfilled to
// makeBandController.
const char* const kConstraintPath = "controller.Dynamics Crossover Constraint.Param %1";
const char* const kDirtyCommand = "Session.Update Global Dirty Flag";
// Layout names of the two containers that switchPath exchanges. Path 0 maps to the main one and
// path 1 to the auxiliary one.
const char* const kMainContainer = "Main Processing Container";
const char* const kAuxContainer = "Aux Processing Container";

using multiband_panel::namedChild;

}  // namespace

Dynamics::Dynamics(Frame* frame, Window* parent, DSP::AutoDSPSet* set, HistoryWindow* history,
                   PulseOverlayTimer* pulseTimer, Util::ConfigFile* preferences, unsigned int index)
    : Base(frame, parent, String("Dynamics"), index, history, pulseTimer, preferences), dspSet(set) {
  setLayoutName(String("Dynamics Panel"));
  globalElement = dspSet ? dspSet->GetElementPointer(String("Global")) : nullptr;
  // Has to come before the steps below, as moduleEnum, the band controller and the reactions all
  // depend on the elements found here.
  lookUpElements();
  // Turns the parameter's index from 0 into a band number from 1. A missing parameter reads as 0
  // and so gives band 1.
  activeBand = moduleEnum("Active Band") + 1;
  createNavigationButtons();
  createBandController();
  connectCrossoverView();
  connectSpectrumChannel();
  createMeterView();
  // The header's solo button stays without a parameter, hidden.
  auto* solo = new SaffronProperOnOffButton(getFrame(), this, String("Solo OnOffButton"),
                                            static_cast<Controller::BoolParam*>(nullptr));
  soloButton = solo;
  solo->hide();
  createSidechainPages();
  createGainReductionTraces();
  connectSidechainParameters();
  connectReactions();
  // Runs before bandSelected is connected to onBandSelected at the end of the constructor, so
  // taking over the stored band does not write the parameter back through that reaction.
  if (bandController) bandController->SelectBand(moduleEnum("Active Band"));
  Controller::BoolParam* bypass = moduleElement ? moduleElement->GetBoolController(String("Bypass")) : nullptr;
  // Logged only if the element exists, because lookUpElements has already reported a missing one.
  if (moduleElement && !bypass) logBindingFailure(String("Parameter \"Bypass\" of \"Dynamics\" is missing"));
  inactiveOverlay =
      new PanelInactiveOverlay(getFrame(), this, String("%1 Inactive Overlay").Arg(panelName), dspSet, bypass);
  createMidSideLabel();
  createProcessingModeView();
  restoreCurrentMeter();
  // Connected late on purpose: onBandSelected uses the processing mode view and the containers,
  // and the selections made during construction must not pass through it.
  if (bandController)
    bandController->bandSelected.connect(this, [this](unsigned int band) { onBandSelected(band); });
  setDynamicLayout(LayoutFactoryMade);
}

Dynamics::~Dynamics() {
  // Layout reactions end first, so none of them can run while the objects they use are being
  // deleted below.
  layoutConnections.clear();
  // The panel owns both adapters through plain pointers, so they have to be deleted by hand.
  delete auxPdrButtonAdapter;
  auxPdrButtonAdapter = nullptr;
  delete mainPdrButtonAdapter;
  mainPdrButtonAdapter = nullptr;
  // The meter view's curves use the side-chain controllers: the curves go
  // with the meter view first.
  if (multiMeterView) {
    delete multiMeterView;
    multiMeterView = nullptr;
  }
  // The panel owns these controllers as well. They may go only now, after the meter view whose
  // curves use them.
  for (Controller::FilterCurveController* c : sidechainCurveControllers) delete c;
  sidechainCurveControllers.clear();
  bandRecords.clear();
  // The transfer curves go before the layout's containers.
  bandDynamicsCurves.clear();
  singleBandThresholdGroups.clear();
  allBandsThresholdGroups.clear();
  // The crossover view holds the controller as well; it goes with the
  // window tree after this.
  if (crossoverView) {
    delete crossoverView;
    crossoverView = nullptr;
  }
  // Gives up the panel's hold on the controller after the crossover view has given up its own.
  bandController.reset();
  gainReductionTraces.clear();
  // Cleared last, so the deletions above can still set their members to null. After this, windows
  // destroyed later with the tree no longer write into this object.
  windowGone.clear();
}

void Dynamics::onInit() {}

// ---- Look-ups ----------------------------------------------------------------------

void Dynamics::lookUpElements() {
  // Everything further down builds on this element: without it there is no wrapper, and without
  // the wrapper neither the multiband element nor the processors are looked up.
  moduleElement = dspSet ? dspSet->GetElementPointer(String(kModuleElement)) : nullptr;
  if (!moduleElement) {
    logBindingFailure(String("Element \"Dynamics\" is missing"));
  } else {
    // The child must also have the right type. One of another type casts to null and is reported
    // as missing.
    crossoverWrapper = dynamic_cast<DSP::CrossoverElementWrapper*>(namedChild(moduleElement, kModuleElement));
    if (!crossoverWrapper) logBindingFailure(String("The crossover wrapper \"Dynamics\" of \"Dynamics\" is missing"));
  }
  if (crossoverWrapper) {
    multibandElement = crossoverWrapper->GetMultibandWrapper().get();
    for (unsigned int p = 0; p < kPaths; ++p) {
      // Each path has its own processor and is reported separately, so one missing path does not
      // stop the other from being found.
      processors[p] = Controller::processorOfPath<DSP::Dynamics::Dynamics>(multibandElement, p);
      if (!processors[p]) logBindingFailure(String("The dynamics processor of path %1 is missing").Arg(p));
    }
  }
  // The learning element is the module's child, or the set's own element
  // of that name.
  learningElement = namedChild(moduleElement, kLearningElement);
  if (!learningElement && dspSet) learningElement = dspSet->GetElementPointer(String(kLearningElement));
  if (!learningElement) logBindingFailure(String("The crossover learning element is missing"));
  spectrumSource = dynamic_cast<DSP::Meter::SpectrumMeter::Spectrum*>(
      namedChild(dspSet ? dspSet->GetElementPointer(String(kSpectrumElement)) : nullptr, kSpectrumElement));
  if (!spectrumSource) logBindingFailure(String("The spectrum meter \"Spectrum\" is missing"));
}

unsigned int Dynamics::moduleEnum(const char* name) const {
  Controller::EnumParam* param = moduleElement ? moduleElement->GetEnumController(String(name)) : nullptr;
  // A missing element or parameter reads as 0 without a log entry, so callers cannot tell it from
  // a real 0, such as the first band.
  return param ? param->get() : 0u;
}

bool Dynamics::moduleBool(const char* name) const {
  Controller::BoolParam* param = moduleElement ? moduleElement->GetBoolController(String(name)) : nullptr;
  // A missing parameter reads as false, which callers cannot tell from one that is switched off.
  return param ? param->get() : false;
}

void Dynamics::writeModuleBool(const char* name, bool value) {
  // The controller is looked up only to make sure the parameter exists; the write itself goes
  // through the element, marked as coming from the UI thread. An unknown name is ignored.
  if (!moduleElement || !moduleElement->GetBoolController(String(name))) return;
  moduleElement->SetParamValue(DSP::kUIThread, String(name), DSP::ParamValue(value));
}

void Dynamics::writeModuleEnum(const char* name, unsigned int value) {
  // Same check as in writeModuleBool. The value is passed on as it is, with no range check here,
  // so callers must supply a valid index.
  if (!moduleElement || !moduleElement->GetEnumController(String(name))) return;
  moduleElement->SetParamValue(DSP::kUIThread, String(name), DSP::ParamValue(value));
}

bool Dynamics::auxPathEdited() const {
  // The selection counts only in processing mode 1. With mode 0 and selection 1 the result is
  // still false, and band copy and paste work on the main path.
  return moduleEnum("Processing Mode") == 1 && moduleEnum("Mid/Side Selection") == 1;
}

// Without a controller the page counts as having one band, which keeps the right arrow from moving
// on, while maxBands reports 0.
unsigned int Dynamics::numBands() const { return bandController ? bandController->GetNumBands() : 1u; }

unsigned int Dynamics::maxBands() const { return bandController ? bandController->GetMaxBands() : 0u; }

void Dynamics::selectBand(unsigned int band) {
  if (bandController) bandController->SelectBand(band);
}

String Dynamics::getPanelUndoPrefix() const { return getProperty<String>("UndoPrefix").value_or(String("")); }

Window* Dynamics::processingContainer(unsigned int path) const {
  // Any path other than 0 gives the auxiliary container. The result is null as long as no child of
  // that name exists, so callers have to check it.
  return findChild(String(path == 0 ? kMainContainer : kAuxContainer));
}

void Dynamics::raiseDirtyFlag() {
  Canvas* canvas = getCanvas();
  // Without a canvas or a command manager the request is dropped silently.
  Command::CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr;
  if (commands) commands->invokeCommand(String(kDirtyCommand), nullptr);
}

void Dynamics::markDirty() { raiseDirtyFlag(); }

// ---- Construction ------------------------------------------------------------------

void Dynamics::createNavigationButtons() {
  showAllBandsButton = TavroPushButton::create(getFrame(), this, String("Show All Bands Button"));
  showSingleBandButton = TavroPushButton::create(getFrame(), this, String("Show Single Band Button"));
  singleBandLeftArrow = TavroPushButton::create(getFrame(), this, String("Single Band Left Nav Arrow"));
  singleBandRightArrow = TavroPushButton::create(getFrame(), this, String("Single Band Right Nav Arrow"));
  // Each handler keeps the address of a member, so the pointer becomes null when its button is
  // destroyed and later null checks hold. The loop variable slot is copied into the handler, which
  // therefore does not depend on the loop.
  for (TavroPushButton** slot : {&showAllBandsButton, &showSingleBandButton, &singleBandLeftArrow,
                                 &singleBandRightArrow})
    windowGone.emplace_back((*slot)->getDestroyingSignal().connect(this, [slot]() { *slot = nullptr; }));
  showAllBandsButton->clicked.connect(this, [this]() {
    // When all bands are already shown the parameter is not written again, but the dirty flag is
    // raised by the click either way.
    if (!showAllBands) writeModuleBool("Show All Bands", true);
    raiseDirtyFlag();
  });
  showSingleBandButton->clicked.connect(this, [this]() {
    if (showAllBands) writeModuleBool("Show All Bands", false);
    raiseDirtyFlag();
  });
  singleBandLeftArrow->clicked.connect(this, [this]() {
    // activeBand counts from 1 and selectBand from 0, so the previous band is activeBand - 2: from
    // band 3 the call selects index 1, which is band 2. At band 1 the check prevents the unsigned
    // subtraction from wrapping to a huge index.
    if (activeBand >= 2) selectBand(activeBand - 2);
  });
  singleBandRightArrow->clicked.connect(this, [this]() {
    // For the same reason activeBand itself is the index of the next band. With four bands, band 3
    // leads to index 3, the fourth band, and at band 4 nothing happens.
    if (activeBand < numBands()) selectBand(activeBand);
  });
}

void Dynamics::createBandController() {
  bandController = multiband_panel::makeBandController(this, moduleElement, crossoverWrapper, learningElement,
                                                       bandLayoutChanged, String(kConstraintPath), 1u);
}

void Dynamics::onShow() {
  Base::onShow();
  // The learner is aimed at this module's wrapper again on each show, because it can be the set's
  // own element, found by the fallback in lookUpElements, and not a child of this module.
  if (bandController) multiband_panel::targetLearner(learningElement, crossoverWrapper);
}

void Dynamics::connectCrossoverView() {
  // Without a controller no crossover view is made, so later uses of crossoverView have to check
  // for null.
  if (!bandController) return;
  crossoverView = new CrossoverView(getFrame(), this, String("Dynamics Crossover View"), bandController);
  windowGone.emplace_back(crossoverView->getDestroyingSignal().connect(this, [this]() { crossoverView = nullptr; }));
  crossoverView->optionsRequested.connect(this, [this](unsigned int tab) { optionsRequested(tab); });
  // Crossover options share the general options signal and ask for tab 3.
  crossoverView->crossoverOptionsRequested.connect(this, [this]() { optionsRequested(3u); });

  // The prefix is a styled property with "DYN " as its default. It ends in a space, as does any
  // prefix that is to stand apart from the text after it.
  addStyledProperty<String>("Crossover Undo Prefix", Util::PropertyTypeName::StringType(), String("DYN "));
  getPropertyChangedSignal("Crossover Undo Prefix").connect(this, [this]() {
    if (crossoverView) crossoverView->setUndoPrefix(getProperty<String>("Crossover Undo Prefix").value_or(String("")));
  });
  // Emits the change signal by hand, so the view receives the current prefix at once and not only
  // after the first later change.
  getPropertyChangedSignal("Crossover Undo Prefix")();

  crossoverView->bandCopyRequested.connect(this, [this](unsigned int band) {
    // The path is determined when the request arrives, so a copy follows the mode and selection in
    // force at that moment.
    if (bandController) bandController->CopyBandSettings(band, auxPathEdited());
  });
  crossoverView->bandPasteRequested.connect(this, [this](unsigned int source, unsigned int target) {
    if (bandController) bandController->PasteBandSettings(source, target, auxPathEdited());
  });
}

void Dynamics::connectReactions() {
  if (moduleElement) {
    if (Controller::EnumParam* active = moduleElement->GetEnumController(String("Active Band")))
      active->valueChanged.connect(this, [this](const unsigned int& v) { onActiveBandChanged(v); });
    else
      logBindingFailure(String("Parameter \"Active Band\" of \"Dynamics\" is missing"));
    if (Controller::BoolParam* all = moduleElement->GetBoolController(String("Show All Bands")))
      all->valueChanged.connect(this, [this](const bool& b) { onShowAllBandsChanged(b); });
    else
      logBindingFailure(String("Parameter \"Show All Bands\" of \"Dynamics\" is missing"));
    // This parameter is optional: unlike the two above, its absence is not logged.
    if (Controller::BoolParam* link = moduleElement->GetBoolController(String("Link All Bands")))
      link->valueChanged.connect(this, [this](const bool&) { markDirty(); });
  }
  if (crossoverView)
    crossoverView->bandDoubleClicked.connect(this, [this](unsigned int band) {
      // The band is written before the view is switched, so the single-band view is asked for with
      // the chosen band already set.
      writeModuleEnum("Active Band", band);
      writeModuleBool("Show All Bands", false);
    });
  if (bandController) bandController->bandCountChanged.connect(this, [this]() { onBandCountChanged(); });
}

void Dynamics::createMidSideLabel() {
  // The label starts from the current mode and selection; later changes reach it through
  // modeChanged and switchPath.
  midSideLabel = multiband_panel::makeMidSideLabel(getFrame(), this, String("Dynamics Spectrum Mid Side Label"),
                                                   moduleEnum("Processing Mode"), moduleEnum("Mid/Side Selection"));
  windowGone.emplace_back(midSideLabel->getDestroyingSignal().connect(this, [this]() { midSideLabel = nullptr; }));
}

void Dynamics::createProcessingModeView() {
  processingModeView = new ProcessingModeView(getFrame(), this, String("Dynamics Processing Mode View"));
  processingModeView->setModuleUndoPrefix(getModuleShortName(panelIndex));
  windowGone.emplace_back(
      processingModeView->getDestroyingSignal().connect(this, [this]() { processingModeView = nullptr; }));
  processingModeView->mainControlSelected.connect(this, [this]() { switchPath(0); });
  processingModeView->auxControlSelected.connect(this, [this]() { switchPath(1); });
  processingModeView->modeChanged.connect(this, [this](unsigned int mode) {
    // The label can be destroyed before this view, in which case its member is null and the change
    // needs no action here.
    if (!midSideLabel) return;
    midSideLabel->setProcessingMode(mode);
    placeMidSideLabel();
  });
}

// ---- Reactions -------------------------------------------------------------------------

void Dynamics::onActiveBandChanged(unsigned int band) {
  // The meter's parameter counts bands from 1, so index 2 is sent as 3. Only the main path's
  // processor receives it.
  if (processors[0]) processors[0]->SetParamValue(DSP::kUIThread, String("Meter Process Band"), DSP::ParamValue(band + 1));
  selectBand(band);
  applyTraceRule(band);
  activeBand = band + 1;
  // Must follow the assignment above, so that the navigation is refreshed for the new band and not
  // the previous one.
  updateBandNavigation();
}

void Dynamics::onBandCountChanged() {
  updateBandNavigation();
  // The active band stays below the new count, however many bands went.
  const unsigned int count = numBands();
  // If five bands shrink to three while band 5 is active, index 2 is selected, which is the last
  // remaining band. A count of 0 leaves the selection alone, as count - 1 would wrap.
  if (count > 0 && activeBand > count) selectBand(count - 1);
}

void Dynamics::onShowAllBandsChanged(bool showAll) {
  // The click handlers of the two view buttons compare against this copy, so it has to be updated
  // on each change of the parameter, wherever the change came from.
  showAllBands = showAll;
  updateBandNavigation();
  // The button is disabled while its view is already showing.
  if (showAllBandsButton) showAllBandsButton->setEnabled(!showAll);
}

void Dynamics::onBandSelected(unsigned int band) {
  writeModuleEnum("Active Band", band);
  // Before the processing mode view exists, or after it is gone, the main path is assumed.
  const bool main = !processingModeView || processingModeView->isMainControlSelected();
  applyDetectionMethodRule(processingContainer(main ? 0 : 1));
}

void Dynamics::switchPath(unsigned int path) {
  // The containers come from the layout, so there is nothing to switch before it has loaded.
  if (!layoutLoaded) return;
  Window* shown = processingContainer(path);
  // path must be 0 or 1; any larger value would wrap in this unsigned subtraction.
  Window* hidden = processingContainer(1 - path);
  if (shown) shown->show();
  if (hidden) hidden->hide();
  switchSidechainPage(path);
  if (midSideLabel) {
    if (path == 0)
      midSideLabel->showFirstChannel();
    else
      midSideLabel->showSecondChannel();
    placeMidSideLabel();
  }
  // The newly shown container may still reflect an earlier band or bypass state, so the rule is
  // applied to it after the switch.
  applyDetectionMethodRule(shown);
}

void Dynamics::applyDetectionMethodRule(Window* container) {
  Window* single = container ? container->findChild(String("Single Band View")) : nullptr;
  // activeBand counts from 1, so 0 means no band, and the subtraction below would wrap.
  if (!single || !bandController || activeBand == 0) return;
  Controller::BoolParam* bypass = bandController->GetBandBypassController(activeBand - 1);
  // A band without a bypass parameter counts as not bypassed and keeps its working controls.
  const bool bypassed = bypass && bypass->get();
  if (Window* view = single->findChild(String("Detection Method View"))) {
    view->setEnabled(!bypassed);
    view->setVisible(!bypassed);
  }
  // Exactly one of the two views is visible: the working one for an active band, this one for a
  // bypassed band. This one is never enabled, so it shows the setting but takes no input.
  if (Window* disabled = single->findChild(String("Detection Method View Disabled"))) {
    disabled->setEnabled(false);
    disabled->setVisible(bypassed);
  }
}

void Dynamics::placeMidSideLabel() { multiband_panel::placeMidSideLabel(midSideLabel, multiMeterView); }

}  // namespace Panel
}  // namespace UI
