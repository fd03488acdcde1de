/*
 * Builds the limiter page from whatever the DSP set offers and keeps it working when the set's
 * elements are replaced. The constructor makes the meter area first, then applies the layout, then
 * follows the meters switch, so the layout finds the meter windows already present. The limiter is
 * looked up by name in the set at each use and never stored, while the trace and the meter area
 * are held as plain pointers that must be cleared before their windows go. Page changes run from
 * the meter area to the limiter's parameter and on to the grid's visibility.
 */
#include "ui/panels/modules/VintageLimiterView.h"

#include <cmath>
#include <map>

#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/meters/AudioStreamer.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/modules/TavroTubeLimiter.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/CharacterLaw.h"
#include "ui/panels/modules/ElementChildren.h"
#include "ui/panels/modules/base/PanelBase.h"
#include "ui/panels/modules/base/PanelInactiveOverlay.h"
#include "ui/panels/multiband/FrequencyGrid.h"
#include "ui/views/analysis/MultiTrace.h"
#include "ui/views/analysis/SpectrumUI.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/views/meters/multi-meter/MultiMeterView.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {
namespace View {

namespace {

// The view's page in the main window's stack.
const unsigned kPanelIndex = 6;

const char* const kElement = "Vintage Limiter";
// Used both to create the grid and to find it again as a child, so the two uses must stay the same
// string.
const char* const kGridName = "VintageLimiterSpectrumGrid";
const char* const kTraceActive = "UI/png/Vintage generic/vint-dyn_spec_curve_active.png";
const char* const kTraceInactive = "UI/png/Vintage generic/vint-dyn_spec_curve_inactive.png";
const char* const kSpectrumActive = "UI/png/Vintage generic/vint-max_spectrum_button_active.png";
const char* const kSpectrumInactive = "UI/png/Vintage generic/vint-max_spectrum_button_inactive.png";
// Follows from the order of calls in makeMeterArea: the trace is added first and is page 0, the
// spectrum second and is page 1. Swapping those calls would put the grid behind the wrong page.
const unsigned kSpectrumPage = 1;

}  // namespace

// Each lookup that fails ends construction there: the view stays a plain
// base view with what the earlier steps made.
VintageLimiterView::VintageLimiterView(Frame* frame, Window* parent, const String& name, DSP::DSPSetBase* set)
    : BaseView(frame, parent, name), dspSet(set) {
  resetUndoPrefix = Panel::getModuleShortName(kPanelIndex);
  if (!makeMeterArea()) return;
  setDynamicLayout(LayoutFactoryMade);
  connectMetersSwitch();
}

void VintageLimiterView::connectMetersSwitch() {
  // Dropped before the lookup, so that no connection to an earlier "Global" element remains when
  // the new lookup finds nothing.
  metersConnection.disconnect();
  auto* autoSet = dynamic_cast<DSP::AutoDSPSet*>(dspSet);
  DSP::Element* global = autoSet ? autoSet->GetElementPointer(String("Global")) : nullptr;
  if (Controller::BoolParam* meters = global ? global->GetBoolController(String("Global Enable Meters")) : nullptr)
    metersConnection = meters->valueChanged.connect(this, [this](const bool&) { updateMetersEnabled(); });
  // The signal reports later changes only, so the present state is read once here. It also covers
  // a missing switch, which leaves the meters off.
  updateMetersEnabled();
}

bool VintageLimiterView::makeMeterArea() {
  auto* autoSet = dynamic_cast<DSP::AutoDSPSet*>(dspSet);
  if (!autoSet) return false;
  DSP::Meter::SpectrumMeter::Spectrum* spectrumMeter = Panel::spectrumMeterOf(autoSet);
  if (!spectrumMeter) return false;
  DSP::TavroTubeLimiter* limiter = findLimiter();
  DSP::Meter::MinMax* minMax = limiter ? limiter->GetMinMaxMeter() : nullptr;
  // Everything taken from the limiter is checked before the first window is made, so a failure up
  // to here leaves no half-built meter area behind.
  if (!minMax || !minMax->GetDelegate() || !limiter->GetGainReductionTraceStream()) return false;

  Frame* frame = getFrame();
  gainReductionTrace = new MultiTrace(frame, this, String("VintageLimiter MultiTrace"), limiter,
                                      limiter->GetGainReductionTraceStream(), minMax->GetDelegate(), false);
  gainReductionTrace->setRulerVisible(true);
  meterView = new MultiMeterView(frame, this, String("VintageLimiter Meter View"));
  meterView->addMeter({gainReductionTrace}, String("Gain Reduction Trace"), String(kTraceActive),
                      String(kTraceInactive));
  meterView->addSpectrum(spectrumMeter, {}, String(kSpectrumActive), String(kSpectrumInactive), String("Spectrum"));
  if (meterView->getSpectra().empty()) return false;
  SpectrumUI* spectrum = meterView->getSpectra().front().get();

  auto* grid = new FrequencyGrid(frame, this, String(kGridName));
  // The grid shares the spectrum's own scale, so its lines fall on the same pixels as the
  // spectrum's frequencies.
  grid->SetFrequencyScale(spectrum->freqScale);
  grid->lower(meterView);
  grid->setFrequencies({100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f});

  // Connected before the stored page is selected. The handler may then write the same page number
  // back to the parameter, which changes nothing.
  meterPageConnection = meterView->selectionChanged.connect(this, [this]() { onMeterPageChanged(); });
  if (Controller::EnumParam* visible = limiter->GetEnumController(String("Currently Visible Meter")))
    meterView->selectMeter(visible->get());
  // Called directly, because the grid must be right even when there is no stored page or the
  // stored page was already the selected one.
  showGridForPage(meterView->getSelectedMeter());

  new PanelInactiveOverlay(frame, this, String("%1 Inactive Overlay").Arg(getName()), autoSet,
                           limiter->GetBoolController(String("Bypass")));
  return true;
}

VintageLimiterView::~VintageLimiterView() = default;

// Resolved on every call because a new audio configuration replaces the element and a kept pointer
// would dangle. The result is null for a set of another type, a missing element or an element of
// another class, so callers test it.
DSP::TavroTubeLimiter* VintageLimiterView::findLimiter() const {
  auto* autoSet = dynamic_cast<DSP::AutoDSPSet*>(dspSet);
  return autoSet ? dynamic_cast<DSP::TavroTubeLimiter*>(autoSet->GetElementPointer(String(kElement))) : nullptr;
}

// Page 1 shows the grid and page 0 hides it. Before the grid exists, or after a failed build, the
// call does nothing.
void VintageLimiterView::showGridForPage(unsigned page) {
  if (Window* grid = findChild(String(kGridName))) grid->setVisible(page == kSpectrumPage);
}

// Stores the chosen page in the limiter's parameter, from which makeMeterArea selects it again
// after a rebuild. The grid is updated even when the limiter or the parameter is missing.
void VintageLimiterView::onMeterPageChanged() {
  if (!meterView) return;
  const unsigned page = meterView->getSelectedMeter();
  if (DSP::TavroTubeLimiter* limiter = findLimiter())
    if (Controller::EnumParam* visible = limiter->GetEnumController(String("Currently Visible Meter")))
      visible->setInOneGesture(page);
  showGridForPage(page);
}

// A missing set, element or switch counts as off. The trace and the meter area are told
// separately, and each may be null when makeMeterArea stopped early.
void VintageLimiterView::updateMetersEnabled() {
  auto* autoSet = dynamic_cast<DSP::AutoDSPSet*>(dspSet);
  DSP::Element* global = autoSet ? autoSet->GetElementPointer(String("Global")) : nullptr;
  Controller::BoolParam* meters = global ? global->GetBoolController(String("Global Enable Meters")) : nullptr;
  const bool on = meters ? meters->get() : false;
  if (gainReductionTrace) gainReductionTrace->setMeterEnabled(on);
  if (meterView) meterView->setMetersEnabled(on);
}

bool VintageLimiterView::attachThresholdMeter(DSP::TavroTubeLimiter* limiter) {
  if (!limiter) return false;
  auto* thresholdGroup = Panel::findChildAs<ThresholdGroup>(this, String("Threshold Group"));
  if (!thresholdGroup) return false;
  if (ThresholdMeter* meter = thresholdGroup->getMeter()) {
    // The meter belongs to the threshold group and outlives a limiter, so its sources are set
    // again whenever the limiter is replaced.
    meter->setLatencySource(limiter);
    meter->setResultDelegates(limiter->GetLevelPeakHoldValueStream(), limiter->GetGainReductionValueStream(),
                              limiter->GetGainReductionPeakHoldValueStream());
    // The meter takes the range of the threshold parameter, so a level and a threshold of the same
    // value stand at the same height.
    if (Controller::FloatParam* threshold = limiter->GetFloatController(String("Threshold")))
      meter->levelRange = threshold->getRange();
  }
  return true;
}

// Each piece of the layout is set up on its own: a missing one leaves only
// its own step undone.
void VintageLimiterView::OnLayoutLoaded() {
  DSP::TavroTubeLimiter* limiter = findLimiter();
  if (!limiter) return;
  attachThresholdMeter(limiter);
  // The background goes down first and the grid is placed under the meter area afterwards; in the
  // other order the background would be moved after the grid had found its place.
  if (Window* background = findChild(String("Vintage Background Image"))) background->lower();
  // The two functions must be inverses of each other: one turns a slider position into a value,
  // the other puts the slider back at the position for a value.
  if (auto* character = Panel::findChildAs<SliderGroup>(this, String("Character Slider")))
    character->setMappingFunctions(&Panel::characterPositionToValue, &Panel::characterValueToPosition);
  if (Window* grid = findChild(String(kGridName))) {
    if (meterView) grid->lower(meterView);
    showGridForPage(meterView ? meterView->getSelectedMeter() : 0u);
  }
}

// Swaps the meter windows for new ones on the new elements. The rate itself is not needed, since
// the new limiter and spectrum meter come from the set.
void VintageLimiterView::onSampleRateChanged(float) {
  std::map<String, Rect> bounds;
  std::vector<Window*> old;
  for (const String& name : {String("VintageLimiter Meter View"), String(kGridName),
                             String("%1 Inactive Overlay").Arg(getName())})
    if (Window* w = findChild(name)) {
      // Read while the old window still exists and filed under its name, which its successor will
      // bear too.
      saveBounds(w, name, bounds);
      old.push_back(w);
    }
  // The connection and both pointers are cleared before anything is deleted, so a page change
  // raised during the teardown cannot reach a dying meter area or store a page nobody chose.
  meterPageConnection.disconnect();
  gainReductionTrace = nullptr;
  meterView = nullptr;
  // Must come before makeMeterArea: old and new windows have the same names, and findChild could
  // otherwise return an old one.
  for (Window* w : old) delete w;

  if (makeMeterArea()) {
    for (const String& name : {String("VintageLimiter Meter View"), String(kGridName),
                               String("%1 Inactive Overlay").Arg(getName())})
      if (Window* w = findChild(name)) restoreBounds(w, name, bounds);
    if (Window* grid = findChild(String(kGridName))) grid->lower(meterView);
    // The "Global" element may be new as well, and the new trace and meter area have not yet been
    // told whether meters are on.
    connectMetersSwitch();
  }
  // Outside the condition on purpose: the threshold group comes from the layout and was not
  // deleted, so it needs the new streams even when the meter area could not be made.
  attachThresholdMeter(findLimiter());
}

// The order of the calls is the order of the focus: meter area, reset and mode buttons, threshold
// sliders, then the rest.
void VintageLimiterView::appendFocusChain(std::vector<Window*>& chain) {
  if (meterView) meterView->appendFocusChain(chain);
  std::vector<String> first{String("Reset PushButton"), String("Analog Button"), String("Tube Button"),
                            String("Modern Button")};
  appendChildrenByName(first, chain, this);
  std::vector<String> sliders{String("Threshold Group Left Slider"), String("Threshold Group Right Slider")};
  // The two sliders are children of the group, not of the view, so they are searched for there.
  appendChildrenByName(sliders, chain, findChild(String("Threshold Group")));
  std::vector<String> last{String("True Peak Detection"), String("Character Slider")};
  appendChildrenByName(last, chain, this);
}

void VintageLimiterView::resetToDefaults() {
  if (DSP::TavroTubeLimiter* limiter = findLimiter()) DSP::ResetElementToDefaults(limiter);
}

}  // namespace View
}  // namespace UI
