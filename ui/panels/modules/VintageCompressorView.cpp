/*
 * Builds the compressor's meter area in code, then binds the layout's controls to the parameters
 * of the channel being edited. The element is looked up by name at each use, because a new audio
 * configuration replaces it and the meter area is then rebuilt around the new one.
 * updateProcessingMode is the centre: mode and channel selection decide the key path prefix, the
 * undo texts, the threshold meter's streams, the spectrum channel and which two of the four meter
 * pages are offered. The chosen page is kept in the "Currently Visible Meter" parameter, which is
 * read back whenever a page has to be picked.
 */
#include "ui/panels/modules/VintageCompressorView.h"

#include <exception>
#include <initializer_list>
#include <map>
#include <memory>

#include <boost/any.hpp>

#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/meters/AudioStreamer.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/modules/SideChainCurveControllers.h"
#include "dsp/modules/TavroVintageCompressor.h"
#include "ui/core/Canvas.h"
#include "ui/panels/equalizer/DynamicMidSideLabel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/ElementChildren.h"
#include "ui/panels/modules/VintageCompressorSidechainFilterCurve.h"
#include "ui/panels/modules/base/PanelBase.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/multiband/FrequencyGrid.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {
namespace View {

namespace {

typedef Controller::VintageCompressorFilterCurveController<DSP::TavroVintageCompressor> SidechainCurveController;

const char* const kElementName = "Vintage Compressor";
// The module's index among the panels (its short name "VCOMP").
const unsigned int kPanelIndex = 13;
// %1 is the channel prefix, empty or "Aux: ", and %2 the parameter name.
const char* const kKeyPathPattern = "controller.VintageCompressor-Linked.%1%2";
const char* const kFilterActiveImage = "UI/png/Vintage generic/vint_sidechain_filt_active.png";
const char* const kFilterInactiveImage = "UI/png/Vintage generic/vint_sidechain_filt_inactive.png";
const char* const kTraceActiveImage = "UI/png/Vintage generic/vint-dyn_spec_curve_active.png";
const char* const kTraceInactiveImage = "UI/png/Vintage generic/vint-dyn_spec_curve_inactive.png";
// The meter pages: 0 and 1 the side-chain filters, 2 and 3 the traces.
const unsigned int kMainTracePage = 2;
const unsigned int kAuxTracePage = 3;
// The label's distance from the first spectrum view's top right corner.
const int kLabelInset = 6;

bool isTracePage(unsigned int page) { return page == kMainTracePage || page == kAuxTracePage; }

// An empty prefix with "Ratio" gives "controller.VintageCompressor-Linked.Ratio"; the prefix "Aux:
// " gives "controller.VintageCompressor-Linked.Aux: Ratio".
String keyPath(const String& prefix, const char* name) {
  return String(kKeyPathPattern).Arg(prefix).Arg(String(name));
}

// The infix brings its own trailing space, so "%1 %2Gain" becomes "VCOMP Gain" with an empty infix
// and "VCOMP Side Gain" with "Side ".
String undoPrefix(const char* pattern, const String& infix) {
  return String(pattern).Arg(Panel::getModuleShortName(kPanelIndex)).Arg(infix);
}

// Binds the widget to the parameter the key path names and sets its undo
// texts; false, with the widget left as it was, when either is missing.
template <class Widget, class Param>
bool bindControl(Widget* widget, Window* owner, const String& path, const String& prefix) {
  if (!widget) return false;
  Param* param = Panel::resolveKeyPath<Param>(owner, path);
  if (!param) return false;
  widget->setParam(param);
  setUndoPrefixAndUnits(widget, prefix, String());
  return true;
}

}  // namespace

const char* const VintageCompressorView::kLayoutName = "Vintage Compressor View";

// An exception from build is logged and goes no further, so the view then exists with only the
// parts made up to that point; this is why the other methods test their window pointers.
VintageCompressorView::VintageCompressorView(Frame* frame, Window* parent, const String& name,
                                             DSP::DSPSetBase* set)
    : BaseView(frame, parent, name), dspSet(set) {
  resetUndoPrefix = Panel::getModuleShortName(kPanelIndex);
  setLayoutName(String(kLayoutName));
  try {
    build();
  } catch (const std::exception& e) {
    Panel::logBindingFailure(String("VintageCompressorView: construction stopped: %1").Arg(String(e.what())));
  } catch (...) {
    Panel::logBindingFailure(String("VintageCompressorView: construction stopped"));
  }
}

// Connections go first, so that no reaction runs on a half-destroyed view. The curve controllers
// are raw pointers owned by this view and are deleted here.
VintageCompressorView::~VintageCompressorView() {
  connections.clear();
  for (Controller::FilterCurveController* c : sidechainCurveControllers) delete c;
  sidechainCurveControllers.clear();
  filterPageIndices.clear();
}

// Null when the set is missing or of another type; callers treat both the same.
DSP::AutoDSPSet* VintageCompressorView::autoSet() const { return dynamic_cast<DSP::AutoDSPSet*>(dspSet); }

// Do not keep the result beyond the current call: after a new audio configuration the same name
// yields another object.
DSP::TavroVintageCompressor* VintageCompressorView::element() const {
  DSP::AutoDSPSet* set = autoSet();
  return set ? dynamic_cast<DSP::TavroVintageCompressor*>(set->GetElement(String(kElementName)).get()) : nullptr;
}

// Each step needs only what it names; a missing spectrum meter leaves the
// filter pages without data, a missing element every part that follows it.
void VintageCompressorView::build() {
  DSP::AutoDSPSet* set = autoSet();
  if (!set) {
    Panel::logBindingFailure(String("VintageCompressorView: the DSP set is not an automatic set"));
    return;
  }
  // The order matters: connectElement ends by switching the traces and the meter view on or off,
  // so they must exist by then, and the layout is requested after the windows made in code.
  DSP::TavroVintageCompressor* vcomp = element();
  if (!makeMeterArea(set, vcomp)) return;
  createProcessingModeView();
  connectElement(vcomp);
  setDynamicLayout(LayoutFactoryMade);
}

// Makes everything that depends on the element, for the constructor and again for
// onSampleRateChanged. False means that there is no element and nothing was made. A missing
// spectrum meter or missing min/max meters are only logged, and the rest is still built.
bool VintageCompressorView::makeMeterArea(DSP::AutoDSPSet* set, DSP::TavroVintageCompressor* vcomp) {
  auto* spectrum = Panel::spectrumMeterOf(set);
  if (!spectrum) Panel::logBindingFailure(String("VintageCompressorView: no spectrum meter"));
  if (!vcomp) {
    Panel::logBindingFailure(String("VintageCompressorView: no element \"%1\"").Arg(String(kElementName)));
    return false;
  }

  // Throughout the element's meter calls, false asks for the main channel and true for the aux
  // channel.
  DSP::Meter::MinMax* mainMinMax = vcomp->GetMinMaxMeter(false);
  DSP::Meter::MinMax* auxMinMax = vcomp->GetMinMaxMeter(true);
  // Both traces are made or neither is, so a single channel without its min/max delegate leaves
  // both pointers null.
  if (mainMinMax && mainMinMax->GetDelegate() && auxMinMax && auxMinMax->GetDelegate()) {
    mainTrace = new MultiTrace(getFrame(), this, String("VintageCompressor Aux MultiTrace"), vcomp,
                               vcomp->GetGainReductionTraceStream(false), mainMinMax->GetDelegate(), true);
    mainTrace->setRulerVisible(true);
    auxTrace = new MultiTrace(getFrame(), this, String("VintageCompressor Main MultiTrace"), vcomp,
                              vcomp->GetGainReductionTraceStream(true), auxMinMax->GetDelegate(), true);
    auxTrace->setRulerVisible(true);
  } else {
    Panel::logBindingFailure(String("VintageCompressorView: no min/max meters"));
  }

  meterView = new MultiMeterView(getFrame(), this, String("VintageCompressor Meter View"));
  // Indexed by detection path, 0 main and 1 aux; -1 marks a path that got no page.
  filterPageIndices.assign(2, -1);
  for (unsigned int path = 0; path < 2; ++path) {
    SidechainCurveController* controller = nullptr;
    try {
      // The constructor may throw when the element lacks this path's parameters; the path then
      // keeps its -1 and the other path is still tried.
      controller = new SidechainCurveController(vcomp, path, getCanvas());
    } catch (const std::exception&) {
      Panel::logBindingFailure(String("VintageCompressorView: side-chain parameters of path %1 missing").Arg(path));
      continue;
    }
    // Stored before the page is added, so that the controller is owned and later deleted even if
    // the page is refused.
    sidechainCurveControllers.push_back(controller);
    MultiMeterView::SpectrumCurveConfig page;
    page.meter = spectrum;
    page.controller = controller;
    page.activeImage = String(kFilterActiveImage);
    page.inactiveImage = String(kFilterInactiveImage);
    page.toolTip = String(path ? "Aux Detection Filter" : "Detection Filter");
    page.namePrefix = String(path ? "Aux" : "");
    page.curveFactory = &VintageCompressorSidechainFilterCurve::create;
    if (meterView->addSpectrumWithCurve(page))
      filterPageIndices[path] = static_cast<int>(meterView->getMeterSelections().size()) - 1;
  }
  // The trace pages keep their numbers (2 and 3) only behind both filter pages.
  if (filterPageIndices[0] == 0 && filterPageIndices[1] == 1) {
    // If path 0 had failed, the page of path 1 would be number 0 and the traces would land on 1
    // and 2, where kMainTracePage and kAuxTracePage no longer match; no trace page is added in
    // that case.
    meterView->addWindowMeter(mainTrace, String("Gain Reduction Trace"), String(kTraceActiveImage),
                              String(kTraceInactiveImage));
    meterView->addWindowMeter(auxTrace, String("Gain Reduction Trace"), String(kTraceActiveImage),
                              String(kTraceInactiveImage));
  }
  // Done before selectionChanged is connected below, so restoring the stored page does not write
  // the parameter back.
  if (Controller::EnumParam* visible = vcomp->GetEnumController(String("Currently Visible Meter")))
    meterView->selectMeter(visible->get());

  if (!meterView->getSpectra().empty()) {
    SpectrumUI* first = meterView->getSpectra().front().get();
    frequencyGrid = new FrequencyGrid(getFrame(), this, String("VintageCompressorSpectrumGrid"));
    // The spectrum's own scale is preferred, so that the grid lines agree with the first spectrum
    // drawn; the meter view's scale is the fallback.
    frequencyGrid->SetFrequencyScale(first->freqScale ? first->freqScale : meterView->getFreqScale());
    frequencyGrid->lower(meterView);
    frequencyGrid->setFrequencies({100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f});
    showGridForPage(meterView->getSelectedMeter());
  }
  connections.emplace_back(meterView->selectionChanged.connect(this, [this]() { onMeterPageChanged(); }));

  inactiveOverlay = new PanelInactiveOverlay(getFrame(), this, String("%1 Inactive Overlay").Arg(getName()), set,
                                             vcomp->GetBoolController(String("Bypass")));
  return true;
}

// The mode parameters of the element and the set's meters switch.
void VintageCompressorView::connectElement(DSP::TavroVintageCompressor* vcomp) {
  // Either parameter can change which channel is edited, so both lead to the same full update. A
  // missing one is skipped.
  for (const char* name : {"Mid/Side Selection", "Processing Mode"})
    if (Controller::EnumParam* mode = vcomp->GetEnumController(String(name)))
      connections.emplace_back(mode->valueChanged.connect(this, [this](const unsigned int&) { updateProcessingMode(); }));

  DSP::AutoDSPSet* set = autoSet();
  DSP::Element* global = set ? set->GetElementPointer(String("Global")) : nullptr;
  if (Controller::BoolParam* meters = global ? global->GetBoolController(String("Global Enable Meters")) : nullptr)
    connections.emplace_back(meters->valueChanged.connect(this, [this](const bool&) { updateMetersEnabled(); }));
  // The connection reports only later changes, so the present state is applied once here.
  updateMetersEnabled();
}

// A new audio configuration makes the set's elements anew: everything that
// holds the old element (traces, curves and their controllers, spectrum,
// grid, overlay, threshold meter, connections) is made again on the new one,
// in the places the layout gave the old windows; what the layout put on the
// curves moves to the new curves.
void VintageCompressorView::onSampleRateChanged(float) {
  // The rate itself is not used; the call only signals that the elements have been replaced.
  DSP::AutoDSPSet* set = autoSet();
  if (!set) return;
  try {
    // Bounds are kept by window name. This works because makeMeterArea gives the new windows the
    // same names as the old ones.
    std::map<String, Rect> bounds;
    std::vector<Window*> old;
    for (Window* w : std::initializer_list<Window*>{meterView, frequencyGrid, inactiveOverlay})
      if (w) {
        saveBounds(w, w->getName(), bounds);
        old.push_back(w);
      }
    // A trace that now has another parent is not listed, which leaves its deletion to that parent.
    for (MultiTrace* t : {mainTrace, auxTrace})
      if (t && t->getParent() == this) old.push_back(t);
    MultiMeterView* oldMeterView = meterView;
    Window* oldOverlay = inactiveOverlay;
    std::vector<Controller::FilterCurveController*> oldControllers;
    // The old controllers are set aside rather than deleted, because the old curves still refer to
    // them until those windows are gone. The member is left empty for makeMeterArea to fill.
    oldControllers.swap(sidechainCurveControllers);
    // Cut before anything is rebuilt, so that no reaction to the old element or the old meter view
    // reaches the members while they change.
    connections.clear();
    // The members are cleared so that, if there is no new element, none of them points to a window
    // deleted below.
    meterView = nullptr;
    mainTrace = auxTrace = nullptr;
    frequencyGrid = nullptr;
    inactiveOverlay = nullptr;
    filterPageIndices.clear();

    DSP::TavroVintageCompressor* vcomp = element();
    if (makeMeterArea(set, vcomp)) {
      if (oldMeterView) {
        // The old window serves as the reference for the stacking order, so it must still be alive
        // here.
        meterView->lower(oldMeterView);
        for (const char* curve :
             {"VintageCompressor Meter View FilterCurve", "AuxVintageCompressor Meter View FilterCurve"}) {
          Window* from = oldMeterView->findChild(String(curve));
          Window* to = meterView->findChild(String(curve));
          if (!from || !to) continue;
          // Collected first and moved afterwards, because setParent changes the child list being
          // walked. A child whose name the new curve already has was made by the curve itself and
          // stays behind; the others, such as the layout's solo button, move over. This has to
          // happen before the old meter view is deleted, or they would go with it.
          std::vector<Window*> moved;
          for (Window* child : from->getChildren())
            if (!to->findChild(child->getName())) moved.push_back(child);
          for (Window* child : moved) child->setParent(to);
        }
      }
      if (oldOverlay && inactiveOverlay) inactiveOverlay->lower(oldOverlay);
      for (Window* w : std::initializer_list<Window*>{meterView, frequencyGrid, inactiveOverlay})
        if (w) restoreBounds(w, w->getName(), bounds);
      connectElement(vcomp);
    }
    // Windows before controllers: the old curves hold pointers to the old controllers.
    for (Window* w : old) delete w;
    for (Controller::FilterCurveController* c : oldControllers) delete c;
    if (frequencyGrid) {
      frequencyGrid->lower(meterView);
      showGridForPage(meterView->getSelectedMeter());
    }
    if (inactiveOverlay) inactiveOverlay->updateVisibility();
    // The threshold group comes from the layout and survives the rebuild, so its meter has to be
    // pointed at the new element's streams. Without an element the call does nothing.
    attachThresholdMeter(vcomp);
    // Binds every control again, this time to the new element's parameters, and restores the
    // channel that was being edited.
    updateProcessingMode();
  } catch (const std::exception& e) {
    Panel::logBindingFailure(String("VintageCompressorView: new audio configuration: %1").Arg(String(e.what())));
  } catch (...) {
    Panel::logBindingFailure(String("VintageCompressorView: new audio configuration"));
  }
}

// The mode is read here so that the label starts out right; later changes reach it through
// updateProcessingMode.
void VintageCompressorView::createMidSideLabel() {
  midSideLabel = new DynamicMidSideLabel(getFrame(), this, String("VintageCompressor Spectrum Mid Side Label"));
  if (DSP::TavroVintageCompressor* vcomp = element())
    if (Controller::EnumParam* mode = vcomp->GetEnumController(String("Processing Mode")))
      midSideLabel->setProcessingMode(mode->get());
  midSideLabel->lower();
}

void VintageCompressorView::createProcessingModeView() {
  if (!autoSet()) return;
  createMidSideLabel();
  processingModeView = new ProcessingModeView(getFrame(), this, String("VComp Processing Mode View"));
  processingModeView->setModuleUndoPrefix(Panel::getModuleShortName(kPanelIndex));
}

// The frequency grid belongs to the filter pages and is hidden on pages 2 and 3.
void VintageCompressorView::showGridForPage(unsigned int page) {
  if (!frequencyGrid) return;
  if (isTracePage(page))
    frequencyGrid->hide();
  else
    frequencyGrid->show();
}

// Stores the page in the parameter from which makeMeterArea and updateProcessingMode choose a
// page, then adapts the grid. Without the element only the grid follows.
void VintageCompressorView::onMeterPageChanged() {
  if (!meterView) return;
  const unsigned int page = meterView->getSelectedMeter();
  if (DSP::TavroVintageCompressor* vcomp = element())
    if (Controller::EnumParam* visible = vcomp->GetEnumController(String("Currently Visible Meter")))
      visible->setInOneGesture(page);
  showGridForPage(page);
}

void VintageCompressorView::updateMetersEnabled() {
  DSP::AutoDSPSet* set = autoSet();
  DSP::Element* global = set ? set->GetElementPointer(String("Global")) : nullptr;
  Controller::BoolParam* meters = global ? global->GetBoolController(String("Global Enable Meters")) : nullptr;
  // Without the switch parameter the meters count as enabled.
  const bool on = meters ? meters->get() : true;
  if (mainTrace) mainTrace->setMeterEnabled(on);
  if (auxTrace) auxTrace->setMeterEnabled(on);
  if (meterView) meterView->setMetersEnabled(on);
}

// Each step that finds its window missing skips only itself: the controls are
// bound whatever else the layout lacks.
void VintageCompressorView::OnLayoutLoaded() {
  BaseView::OnLayoutLoaded();
  try {
    DSP::TavroVintageCompressor* vcomp = element();
    if (!vcomp) return;
    attachThresholdMeter(vcomp);
    // Each channel's side-chain curve, whose points' steps name the filter
    // ("VCOMP Sidechain HP 120"), and its side-chain solo.
    if (meterView)
      for (const char* curve : {"VintageCompressor Meter View FilterCurve", "AuxVintageCompressor Meter View FilterCurve"})
        if (Window* view = meterView->findChild(String(curve))) {
          // The first letter tells the curves apart: the name starting with "Aux" gets "Side ", so
          // its solo button's undo text reads "VCOMP Side Sidechain Solo" and the other one's
          // "VCOMP Sidechain Solo".
          const String infix(*curve == 'A' ? "Side " : "");
          setUndoPrefixAndUnits(view, undoPrefix("%1 %2Sidechain", infix), String());
          setUndoPrefixAndUnits(view->findChild(String("Sidechain Solo Button")),
                                undoPrefix("%1 %2Sidechain Solo", infix), String());
        }
    if (Window* background = Panel::findChildWindow(this, String("Vintage Background Image"))) background->lower();
    if (frequencyGrid) {
      frequencyGrid->lower(meterView);
      showGridForPage(meterView ? meterView->getSelectedMeter() : 0u);
    }
    // Comes last because it binds the controls, and these exist only once the layout is loaded.
    updateProcessingMode();
  } catch (const std::exception& e) {
    Panel::logBindingFailure(String("VintageCompressorView: layout binding stopped: %1").Arg(String(e.what())));
  } catch (...) {
    Panel::logBindingFailure(String("VintageCompressorView: layout binding stopped"));
  }
}

// Starts the meter on the main channel; both callers run updateProcessingMode afterwards, which
// moves it to the aux streams if that channel is selected. The meter's scale is taken from the
// main "Threshold" parameter, so that meter and slider cover the same range.
void VintageCompressorView::attachThresholdMeter(DSP::TavroVintageCompressor* vcomp) {
  if (!vcomp) return;
  if (auto* group = Panel::findChildAs<ThresholdGroup>(this, String("Threshold Group")))
    if (ThresholdMeter* meter = group->getMeter()) {
      meter->setLatencySource(vcomp);
      feedThresholdMeter(false);
      if (Controller::FloatParam* threshold = vcomp->GetFloatController(String("Threshold")))
        meter->levelRange = threshold->getRange();
    }
}

void VintageCompressorView::feedThresholdMeter(bool aux) {
  DSP::TavroVintageCompressor* vcomp = element();
  auto* group = dynamic_cast<ThresholdGroup*>(findChild(String("Threshold Group")));
  ThresholdMeter* meter = group ? group->getMeter() : nullptr;
  if (!vcomp || !meter) return;
  // All three streams are switched together, so the meter never mixes the levels of one channel
  // with the gain reduction of the other.
  meter->setResultDelegates(vcomp->GetLevelPeakHoldValueStream(aux), vcomp->GetGainReductionValueStream(aux),
                            vcomp->GetGainReductionPeakHoldValueStream(aux));
}

// Brings the whole view in line with the mode and the selected channel. It reads all its state
// anew, so it can be called at any time and run again without harm; missing windows are skipped. A
// missing mode parameter counts as mode 0.
void VintageCompressorView::updateProcessingMode() {
  DSP::TavroVintageCompressor* vcomp = element();
  if (!vcomp) return;
  Controller::EnumParam* modeParam = vcomp->GetEnumController(String("Processing Mode"));
  Controller::EnumParam* selectionParam = vcomp->GetEnumController(String("Mid/Side Selection"));
  const unsigned int mode = modeParam ? modeParam->get() : 0u;
  if (midSideLabel) midSideLabel->setProcessingMode(mode);
  // The mode buttons first: entering a split mode may give the selection its
  // remembered channel (a nested run of this function), which is read after.
  if (processingModeView) processingModeView->setMode(mode);

  // The aux channel is edited only in mid/side mode with a nonzero selection; a selection left
  // over in another mode has no effect. With selection 1 the ratio slider is bound to
  // "controller.VintageCompressor-Linked.Aux: Ratio" and its steps read "VCOMP Side Ratio". A mode
  // that is neither stereo nor mid/side binds the main controls and leaves the label's channel and
  // the threshold meter as they were.
  bool aux = false;
  String prefix, infix;
  if (mode == ProcessingModeView::MidSide && selectionParam && selectionParam->get() != 0) {
    aux = true;
    prefix = String("%1: ").Arg(String("Aux"));
    infix = String("Side ");
    if (midSideLabel) midSideLabel->showSecondChannel();
    feedThresholdMeter(true);
  } else if (mode == ProcessingModeView::Stereo || mode == ProcessingModeView::MidSide) {
    if (midSideLabel) midSideLabel->showFirstChannel();
    feedThresholdMeter(false);
  }

  bindGainControls(prefix, infix);
  bindDynamicsControls(prefix, infix);
  bindKneeControls(prefix, infix);
  // After the label has been told its mode and channel, since its current width enters the
  // position.
  placeMidSideLabel();
  // The spectra under the side-chain curves show the selected compressor's channel.
  if (meterView)
    for (const std::shared_ptr<SpectrumUI>& spectrum : meterView->getSpectra()) spectrum->setChannel(aux ? 1u : 0u);

  // Page switching needs both filter pages, because only then do the numbers of the trace pages
  // hold.
  if (!meterView || filterPageIndices.size() != 2 || filterPageIndices[0] < 0 || filterPageIndices[1] < 0) return;
  // With pages 0 and 1 for the filters, the aux channel owns pages 1 and 3 and the main channel 0
  // and 2.
  const unsigned int ownFilter = static_cast<unsigned int>(filterPageIndices[aux ? 1 : 0]);
  const unsigned int otherFilter = static_cast<unsigned int>(filterPageIndices[aux ? 0 : 1]);
  const unsigned int ownTrace = aux ? kAuxTracePage : kMainTracePage;
  const unsigned int otherTrace = aux ? kMainTracePage : kAuxTracePage;
  meterView->hideMeterButton(otherFilter);
  meterView->showMeterButton(ownFilter);
  meterView->hideMeterButton(otherTrace);
  meterView->showMeterButton(ownTrace);
  Controller::EnumParam* visible = vcomp->GetEnumController(String("Currently Visible Meter"));
  const unsigned int current = visible ? visible->get() : meterView->getSelectedMeter();
  // Changing the channel keeps the kind of page: trace page 2 becomes 3 when going to aux, and
  // filter page 0 becomes 1.
  meterView->selectMeter(isTracePage(current) ? ownTrace : ownFilter);
}

// Called on each mode or channel change: the same widgets are bound again, to the other channel's
// parameters. A control whose parameter is not found keeps its earlier binding and undo text. The
// bindings below work the same way.
void VintageCompressorView::bindGainControls(const String& keyPrefix, const String& undoInfix) {
  bindControl<OnOffButton, Controller::BoolParam>(Panel::findChildAs<OnOffButton>(this, String("Auto Gain Compensation")),
                                                  this, keyPath(keyPrefix, "Auto Gain Compensation"),
                                                  undoPrefix("%1 %2Auto Gain", undoInfix));
  // The widget's name and the parameter's differ: this slider drives "Makeup Gain", while its undo
  // text says just "Gain".
  bindControl<SliderGroupBase, Controller::FloatParam>(
      Panel::findChildAs<SliderGroupBase>(this, String("Gain Slider Group")), this, keyPath(keyPrefix, "Makeup Gain"),
      undoPrefix("%1 %2Gain", undoInfix));
}

void VintageCompressorView::bindDynamicsControls(const String& keyPrefix, const String& undoInfix) {
  bindControl<SliderGroupBase, Controller::FloatParam>(
      Panel::findChildAs<SliderGroupBase>(this, String("Ratio Slider Group")), this, keyPath(keyPrefix, "Ratio"),
      undoPrefix("%1 %2Ratio", undoInfix));
  // The slider is looked up inside the threshold group, so without the group this one binding is
  // skipped.
  if (auto* group = Panel::findChildAs<ThresholdGroup>(this, String("Threshold Group")))
    bindControl<SliderGroupBase, Controller::FloatParam>(
        Panel::findChildAs<SliderGroupBase>(group, String("Threshold Group Left Slider")), this,
        keyPath(keyPrefix, "Threshold"), undoPrefix("%1 %2Threshold", undoInfix));
  bindControl<SliderGroupBase, Controller::FloatParam>(
      Panel::findChildAs<SliderGroupBase>(this, String("Attack Slider Group")), this, keyPath(keyPrefix, "Attack"),
      undoPrefix("%1 %2Attack", undoInfix));
  // The release slider drives the parameter named "Master Release".
  bindControl<SliderGroupBase, Controller::FloatParam>(
      Panel::findChildAs<SliderGroupBase>(this, String("Release Slider Group")), this,
      keyPath(keyPrefix, "Master Release"), undoPrefix("%1 %2Release", undoInfix));
}

// The three buttons share one enum parameter, so choosing one of them changes the value the others
// show. Without the parameter none of them is touched. The undo text is "VCOMP Mode" or "VCOMP
// Side Mode".
void VintageCompressorView::bindKneeControls(const String& keyPrefix, const String& undoInfix) {
  auto* knee = Panel::resolveKeyPath<Controller::EnumParam>(this, keyPath(keyPrefix, "Knee Mode"));
  if (!knee) return;
  const String prefix = undoInfix.IsEmpty() ? undoPrefix("%1 Mode", undoInfix) : undoPrefix("%1 %2Mode", undoInfix);
  for (const char* name : {"Sharp Button", "Balanced Button", "Smooth Button"})
    if (auto* button = Panel::findChildAs<RadioButton>(this, String(name))) {
      button->setParam(knee);
      setUndoPrefixAndUnits(button, prefix, String());
    }
}

// Does nothing until there is a spectrum to align with.
void VintageCompressorView::placeMidSideLabel() {
  if (!midSideLabel || !meterView || meterView->getSpectra().empty()) return;
  const Rect& s = meterView->getSpectra().front()->getRect();
  const Rect& m = meterView->getRect();
  // In the view's coordinates: the label's last column lies 6 columns left
  // of the spectrum view's last one, its top 6 rows below the spectrum's.
  const int left = m.left + s.right + 1 - kLabelInset - midSideLabel->getWidth();
  const int top = m.top + s.top + kLabelInset;
  midSideLabel->setBounds(left, top, midSideLabel->getWidth(), midSideLabel->getHeight());
}

// Exceptions are logged rather than passed to the caller, and without the element nothing happens.
void VintageCompressorView::resetToDefaults() {
  DSP::TavroVintageCompressor* vcomp = element();
  if (!vcomp) return;
  try {
    DSP::ResetElementToDefaults(vcomp);
  } catch (const std::exception& e) {
    Panel::logBindingFailure(String("VintageCompressorView: reset failed: %1").Arg(String(e.what())));
  } catch (...) {
    Panel::logBindingFailure(String("VintageCompressorView: reset failed"));
  }
}

// The order of the calls is the focus order: meter view, mode buttons, reset, threshold sliders,
// the remaining controls and finally the solo buttons. Names are looked up under a given parent,
// which is why the list is handed over in pieces.
void VintageCompressorView::appendFocusChain(std::vector<Window*>& chain) {
  if (meterView) meterView->appendFocusChain(chain);
  std::vector<String> names;
  const Window* modeView = findChild(String("VComp Processing Mode View"));
  for (const char* name : {"Stereo Mode Selection", "Mid/Side Mode Selection", "Mid/Side Main Power Button",
                           "Mid/Side Main Solo Button", "Mid/Side Main Control Button", "Mid/Side Link Controls Button",
                           "Mid/Side Aux Control Button", "Mid/Side Aux Power Button", "Mid/Side Aux Solo Button"})
    names.push_back(String(name));
  appendChildrenByName(names, chain, modeView);
  names.push_back(String("Reset PushButton"));
  appendChildrenByName(names, chain, this);
  names = {String("Threshold Group Left Slider"), String("Threshold Group Right Slider")};
  appendChildrenByName(names, chain, findChild(String("Threshold Group")));
  for (const char* name : {"Ratio Slider Group", "Attack Slider Group", "Release Slider Group", "Sharp Button",
                           "Balanced Button", "Smooth Button", "Gain Slider Group", "Auto Gain Compensation"})
    names.push_back(String(name));
  appendChildrenByName(names, chain, this);
  if (!meterView) return;
  // Both curves have a button of this same name, so each is searched for under its own curve.
  for (const char* curve : {"VintageCompressor Meter View FilterCurve", "AuxVintageCompressor Meter View FilterCurve"}) {
    names.push_back(String("Sidechain Solo Button"));
    appendChildrenByName(names, chain, meterView->findChild(String(curve)));
  }
}

}  // namespace View
}  // namespace UI
