/*
 * Builds the exciter panel and keeps its windows in step with the module's parameters. The
 * constructor looks up the DSP elements first, then adds the crossover and post-filter pages, and
 * restores the stored page once they exist. The processing mode and the mid/side selection
 * together decide the visible container, filter page, spectrum channel and label. Windows are held
 * as plain pointers that their destroying signals set to null, so methods test them before use.
 * The destructor takes things down from the readers to what they read.
 */
#include "ui/panels/modules/ExciterPanel.h"

#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "controller/ParamAdapters.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/element/Element.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/modules/CrossoverLearning.h"
#include "dsp/modules/ExciterElement.h"
#include "dsp/modules/MultibandCrossoverElement.h"
#include "dsp/modules/SideChainCurveControllers.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/MultibandPanelParts.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/multiband/CrossoverView.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"

namespace UI {
namespace Panel {

namespace {

const char* const kModuleElement = "Exciter";
const char* const kLearningElement = "Crossover Learn";
const char* const kSpectrumElement = "Spectrum";
const char* const kMeterViewName = "Exciter Multi Meter View";
const char* const kConstraintPath = "controller.Exciter Crossover Constraint.Param %1";
const char* const kCrossActive = "UI/png/Icons/MiniSpectrumMeters/dyn_spec_cross_active.png";
const char* const kCrossInactive = "UI/png/Icons/MiniSpectrumMeters/dyn_spec_cross_inactive.png";
const char* const kFilterActive = "UI/png/Icons/MiniSpectrumMeters/exc_lowpass_filt_active.png";
const char* const kFilterInactive = "UI/png/Icons/MiniSpectrumMeters/exc_lowpass_filt_inactive.png";

using PostFilterCurveController = Controller::ExciterFilterCurveController<DSP::Shared::Exciter::Exciter>;

using multiband_panel::namedChild;

DSP::Meter::SpectrumMeter::Spectrum* spectrumChild(DSP::Element* element, const char* name) {
  return dynamic_cast<DSP::Meter::SpectrumMeter::Spectrum*>(namedChild(element, name));
}

}  // namespace

Exciter::Exciter(Frame* frame, Window* parent, DSP::AutoDSPSet* set, HistoryWindow* history,
                 PulseOverlayTimer* pulseTimer, Util::ConfigFile* preferences, unsigned int bandCapacity,
                 unsigned int index)
    : Base(frame, parent, String("Exciter"), index, history, pulseTimer, preferences),
      maxBands(bandCapacity),
      dspSet(set) {
  setLayoutName(String("Exciter Panel"));
  // Each table has two entries per band, all null at first: 4 bands give 8 entries.
  floatControls.assign(2 * maxBands, nullptr);
  auxBandSliders.assign(2 * maxBands, nullptr);

  // The solo button starts hidden and without a parameter; the cast gives the null pointer its
  // type.
  auto* solo = new SaffronProperOnOffButton(getFrame(), this, String("Solo OnOffButton"),
                                            static_cast<Controller::BoolParam*>(nullptr));
  soloButton = solo;
  solo->hide();

  // Has to come before the windows, since the steps below choose what to build by which elements
  // were found.
  lookUpElements();
  multiMeterView = new MultiMeterView(getFrame(), this, String(kMeterViewName));
  windowGone.emplace_back(multiMeterView->getDestroyingSignal().connect(this, [this]() { multiMeterView = nullptr; }));

  Controller::BoolParam* bypass = moduleElement ? moduleElement->GetBoolController(String("Bypass")) : nullptr;
  if (moduleElement && !bypass) logBindingFailure(String("Parameter \"Bypass\" of \"Exciter\" is missing"));
  inactiveOverlay =
      new PanelInactiveOverlay(getFrame(), this, String("%1 Inactive Overlay").Arg(panelName), dspSet, bypass);

  // Without the spectrum meter the view stays without pages and there is no band controller
  // either. The order matters, because the crossover view is built on the band controller and page
  // numbers follow the order of adding.
  if (spectrumMeter) {
    createBandController();
    createCrossoverView();
    createFilterPages();
  }
  if (bandController) bandController->SelectBand(0);
  createMidSideLabel();
  createProcessingModeView();
  // Comes after the pages have been added, as a stored page number is accepted only if such a page
  // exists.
  restoreCurrentMeter();
  connectSpectrumChannel();
  onPaletteChanged();
  setDynamicLayout(LayoutFactoryMade);
}

Exciter::~Exciter() {
  // The bindings and layout connections go first, so that none of them fires into a panel that is
  // half taken down.
  unbindOversampleButtons();
  layoutConnections.clear();
  // The meter view's curves read the post-filter controllers: they go first.
  if (multiMeterView) {
    delete multiMeterView;
    multiMeterView = nullptr;
  }
  // The panel owns these controllers; the vector holds plain pointers and would not free them.
  for (Controller::FilterCurveController* c : postFilterCurveControllers) delete c;
  postFilterCurveControllers.clear();
  // The crossover view holds the band controller too.
  if (crossoverView) {
    // If the view already went down with the meter view, its destroying signal has cleared the
    // pointer, so it is not deleted twice.
    delete crossoverView;
    crossoverView = nullptr;
  }
  bandController.reset();
  // Kept until after the deletes above, which rely on these handlers to clear pointers. Dropped
  // now, so that child windows destroyed later do not write into members that no longer exist.
  windowGone.clear();
}

// ---- Look-ups ----------------------------------------------------------------------

void Exciter::lookUpElements() {
  // A miss is logged and the search goes on, so one missing element costs only the parts that need
  // it. Members whose look-up fails are left or set null.
  moduleElement = dspSet ? dspSet->GetElementPointer(String(kModuleElement)) : nullptr;
  if (!moduleElement) {
    logBindingFailure(String("Element \"Exciter\" is missing"));
  } else {
    // The wrapper carries the same name as the element that contains it, so this finds "Exciter"
    // inside "Exciter".
    crossoverWrapper = dynamic_cast<DSP::CrossoverElementWrapper*>(namedChild(moduleElement, kModuleElement));
    if (!crossoverWrapper) logBindingFailure(String("The crossover wrapper \"Exciter\" of \"Exciter\" is missing"));
    preSpectrum = spectrumChild(moduleElement, "PreExciterSpectrum");
    postSpectrum = spectrumChild(moduleElement, "PostExciterSpectrum");
    if (!preSpectrum || !postSpectrum) logBindingFailure(String("The pre- or post-exciter spectrum is missing"));
  }
  // Only a plain pointer is kept here, so the multiband element stays owned on the wrapper's side.
  if (crossoverWrapper) multibandElement = crossoverWrapper->GetMultibandWrapper().get();
  // The learner is the module's child, or the set's own element of that name.
  learningElement = namedChild(moduleElement, kLearningElement);
  // The first look-up gives null for a missing module too, so the set is still asked in that case.
  if (!learningElement && dspSet) learningElement = dspSet->GetElementPointer(String(kLearningElement));
  if (!learningElement) logBindingFailure(String("The crossover learning element is missing"));
  spectrumMeter = spectrumChild(dspSet ? dspSet->GetElementPointer(String(kSpectrumElement)) : nullptr,
                                kSpectrumElement);
  if (!spectrumMeter) logBindingFailure(String("The spectrum meter \"Spectrum\" is missing"));
}

// A missing module or parameter reads as 0, which callers cannot tell from a real 0. They then
// behave as for processing mode 0, the main path and page 0.
unsigned int Exciter::moduleEnum(const char* name) const {
  Controller::EnumParam* param = moduleElement ? moduleElement->GetEnumController(String(name)) : nullptr;
  return param ? param->get() : 0u;
}

// True only when mode and selection are both 1. It tells copy and paste which path's band is
// meant.
bool Exciter::auxBandEdited() const {
  return moduleEnum("Processing Mode") == 1 && moduleEnum("Mid/Side Selection") == 1;
}

String Exciter::getPanelUndoPrefix() const { return getProperty<String>("UndoPrefix").value_or(String("")); }

// ---- Construction ------------------------------------------------------------------

void Exciter::createBandController() {
  // Only the spectrum meter is known to exist at this point; the module, wrapper and learner
  // passed here may each be null.
  bandController = multiband_panel::makeBandController(this, moduleElement, crossoverWrapper, learningElement,
                                                       bandLayoutChanged, String(kConstraintPath), 0u);
}

void Exciter::onShow() {
  Base::onShow();
  // The learner can be an element of the whole set and not the module's own, so it is aimed at
  // this panel's crossover each time the panel is shown.
  if (bandController) multiband_panel::targetLearner(learningElement, crossoverWrapper);
}

void Exciter::createCrossoverView() {
  // Without a band controller there is no crossover page, and the filter pages then start at page
  // 0 and not at 1.
  if (!bandController) return;
  crossoverView = new CrossoverView(getFrame(), this, String("Exciter Crossover View"), bandController);
  windowGone.emplace_back(crossoverView->getDestroyingSignal().connect(this, [this]() { crossoverView = nullptr; }));
  crossoverView->optionsRequested.connect(this, [this](unsigned int tab) { optionsRequested(tab); });
  // This signal carries no tab number, so the options tab is filled in here.
  crossoverView->crossoverOptionsRequested.connect(this, [this]() { optionsRequested(kOptionsTab); });
  crossoverView->bandCopyRequested.connect(this, [this](unsigned int band) { copyBand(band); });
  crossoverView->bandPasteRequested.connect(
      this, [this](unsigned int source, unsigned int target) { pasteBand(source, target); });
  multiMeterView->addSpectrumWithWindow(spectrumMeter, crossoverView, {}, String(kCrossActive),
                                        String(kCrossInactive), String("Crossover View"));

  addStyledProperty<String>("Crossover Undo Prefix", Util::PropertyTypeName::StringType(), String("EXC "));
  // The handler reads the property again on each change, so a new prefix from the styling reaches
  // the crossover view as well.
  getPropertyChangedSignal("Crossover Undo Prefix").connect(this, [this]() {
    if (crossoverView) crossoverView->setUndoPrefix(getProperty<String>("Crossover Undo Prefix").value_or(String("")));
  });
  // Raised once by hand, because the handler was connected after the property got its value;
  // without this the view would not receive the initial "EXC ".
  getPropertyChangedSignal("Crossover Undo Prefix")();
}

void Exciter::createFilterPages() {
  // All four are needed. If one is missing, both page numbers stay without a value, which
  // switchFilterPage checks for.
  if (!preSpectrum || !postSpectrum || !moduleElement || !multibandElement) return;
  for (unsigned int v = 0; v < 2; ++v) {
    auto* controller = new PostFilterCurveController(moduleElement, multibandElement, v);
    // Stored so that the destructor can free it after the meter view, whose curve uses it.
    postFilterCurveControllers.push_back(controller);
    multiMeterView->addDifferenceSpectrumWithCurve(spectrumMeter, preSpectrum, postSpectrum, controller,
                                                   String(kFilterActive), String(kFilterInactive),
                                                   String(v == 0 ? "Post Filter" : "Aux Post Filter"), false,
                                                   String(v == 0 ? "" : "Aux"));
    // Taken after the page was added, hence the minus one: with the crossover page first, the main
    // filter is page 1 and the aux filter page 2.
    const auto page = checked_value<unsigned int>(static_cast<unsigned int>(multiMeterView->getMeterSelections().size() - 1));
    (v == 0 ? mainFilterPage : auxFilterPage) = page;
  }
}

void Exciter::createMidSideLabel() {
  // The label starts from the current mode and selection, so it is right before either of them
  // changes.
  midSideLabel = multiband_panel::makeMidSideLabel(getFrame(), this, String("Exciter Spectrum Mid Side Label"),
                                                   moduleEnum("Processing Mode"), moduleEnum("Mid/Side Selection"));
  windowGone.emplace_back(midSideLabel->getDestroyingSignal().connect(this, [this]() { midSideLabel = nullptr; }));
}

void Exciter::createProcessingModeView() {
  processingModeView = new ProcessingModeView(getFrame(), this, String("Exciter Processing Mode View"));
  processingModeView->setModuleUndoPrefix(getModuleShortName(panelIndex));
  windowGone.emplace_back(
      processingModeView->getDestroyingSignal().connect(this, [this]() { processingModeView = nullptr; }));
  // The view's main and aux buttons switch the panel directly, through the same methods that
  // showSelectedControls uses.
  processingModeView->mainControlSelected.connect(this, [this]() { showMain(); });
  processingModeView->auxControlSelected.connect(this, [this]() { showAux(); });
  // The label may already be gone when the mode changes, hence the test. It is placed again after
  // each change of mode.
  processingModeView->modeChanged.connect(this, [this](unsigned int mode) {
    if (!midSideLabel) return;
    midSideLabel->setProcessingMode(mode);
    placeMidSideLabel();
  });
}

void Exciter::restoreCurrentMeter() {
  if (!multiMeterView) return;
  const unsigned int page = moduleEnum("Currently Visible Meter");
  if (page < multiMeterView->getMeterSelections().size()) multiMeterView->selectMeter(page);
  // Connected after the restore, so that opening the panel does not count as a change of page by
  // the user.
  multiMeterView->selectionChanged.connect(this, [this]() { onCurrentMeterChanged(); });
}

void Exciter::connectSpectrumChannel() {
  // The spectra open on the processor being edited, and follow the mode too:
  // Mid/Side with the side selected is the only road to channel 1.
  chooseSpectrumChannel(moduleEnum("Mid/Side Selection"));
  Controller::EnumParam* selection =
      moduleElement ? moduleElement->GetEnumController(String("Mid/Side Selection")) : nullptr;
  // Without the selection parameter the method ends here, so changes of the processing mode are
  // not followed either.
  if (!selection) {
    if (moduleElement) logBindingFailure(String("Parameter \"Mid/Side Selection\" of \"Exciter\" is missing"));
    return;
  }
  // The handler uses the value delivered by the signal for the channel, then lets
  // showSelectedControls settle the container, filter page and label.
  selection->valueChanged.connect(this, [this](const unsigned int& s) {
    chooseSpectrumChannel(s);
    showSelectedControls();
  });
  if (Controller::EnumParam* mode = moduleElement->GetEnumController(String("Processing Mode")))
    mode->valueChanged.connect(this, [this](const unsigned int&) {
      // The signal carries the mode, not the selection, so the selection is read from the module.
      chooseSpectrumChannel(moduleEnum("Mid/Side Selection"));
      showSelectedControls();
    });
}

// Writes the page to the parameter that restoreCurrentMeter reads, so the panel can open on it
// next time.
void Exciter::onCurrentMeterChanged() {
  Controller::EnumParam* visible =
      moduleElement ? moduleElement->GetEnumController(String("Currently Visible Meter")) : nullptr;
  if (visible && multiMeterView) visible->setInOneGesture(multiMeterView->getSelectedMeter());
}

// ---- Reactions -------------------------------------------------------------------------

void Exciter::copyBand(unsigned int band) {
  // The path is taken at the moment of the call. A band copied on the main path and pasted after
  // switching to the side therefore goes to the aux path.
  if (bandController) bandController->CopyBandSettings(band, auxBandEdited());
}

void Exciter::pasteBand(unsigned int source, unsigned int target) {
  if (bandController) bandController->PasteBandSettings(source, target, auxBandEdited());
}

// Swaps which filter button is offered. With main on page 1 and aux on page 2, switching to aux
// hides button 1 and shows button 2; the selection moves to 2 only if it was on 1, so a user on
// the crossover page stays there.
void Exciter::switchFilterPage(bool main) {
  if (!multiMeterView) return;
  const checked_value<unsigned int> mine = main ? mainFilterPage : auxFilterPage;
  const checked_value<unsigned int> other = main ? auxFilterPage : mainFilterPage;
  // Read before the buttons change, as the last test needs the page that was open on entry.
  const unsigned int current = multiMeterView->getSelectedMeter();
  if (other.valid()) multiMeterView->hideMeterButton(other.get());
  if (mine.valid()) multiMeterView->showMeterButton(mine.get());
  if (other.valid() && mine.valid() && current == other.get()) multiMeterView->selectMeter(mine.get());
}

void Exciter::showMain() {
  // Calls that come before the layout has loaded, for instance from an early parameter change, are
  // ignored.
  if (!layoutLoaded) return;
  if (Window* w = findChild(String("Main Processing Container"))) w->show();
  if (Window* w = findChild(String("Aux Processing Container"))) w->hide();
  switchFilterPage(true);
  if (midSideLabel) {
    midSideLabel->showFirstChannel();
    placeMidSideLabel();
  }
}

// The mirror of showMain: the containers trade places, the aux filter page is offered and the
// label turns to the second channel.
void Exciter::showAux() {
  if (!layoutLoaded) return;
  if (Window* w = findChild(String("Aux Processing Container"))) w->show();
  if (Window* w = findChild(String("Main Processing Container"))) w->hide();
  switchFilterPage(false);
  if (midSideLabel) {
    midSideLabel->showSecondChannel();
    placeMidSideLabel();
  }
}

// Either value at 0 leads to the main path: mode 0 with selection 1 still shows main, and mode 1
// with selection 1 shows aux.
void Exciter::showSelectedControls() {
  if (moduleEnum("Processing Mode") == 0 || moduleEnum("Mid/Side Selection") == 0)
    showMain();
  else
    showAux();
}

// Callers here have already tested the label, while the meter view may be null when this runs.
void Exciter::placeMidSideLabel() { multiband_panel::placeMidSideLabel(midSideLabel, multiMeterView); }

void Exciter::chooseSpectrumChannel(unsigned int selection) {
  // The mode is read afresh on each call, so callers pass only the selection.
  multiband_panel::applySpectrumChannel(multiMeterView, moduleEnum("Processing Mode"), selection);
}

}  // namespace Panel
}  // namespace UI
