// The dynamics panel's layout binding: side-chain strips, band meters and
// transfer curves, enabling by bypass and band count, the band selection
// that follows a touch, the shown processing container, the PDR buttons and
// the band navigation.
#include "controller/Param.h"
#include "controller/ParamAdapters.h"
#include "dsp/chain/wrappers/CrossoverElementWrapper.h"
#include "dsp/element/Element.h"
#include "dsp/modules/Dynamics.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/DynamicsPanel.h"
#include "ui/panels/multiband/MultibandElementViewController.h"
#include "ui/panels/multiband/ProcessingModeView.h"
#include "ui/views/curves/DynamicsCurve.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/views/curves/ThresholdSliderGroup.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/sliders/ScrubText.h"
#include "ui/widgets/sliders/Slider.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {
namespace Panel {

namespace {

// The placeholder takes an empty string for the main path and "Aux: " for the aux path, so the aux
// key ends in "Aux: Mode". The trailing space in that prefix is part of the key.
const char* const kPdrPath = "controller.Dynamics-Linked.%1Mode";
// Each entry serves three times: as the tail of the "Single Band n ..." window name, as the tail
// of the "All Bands n ..." window name, and as the wording of the undo step. Changing one here
// therefore changes both lookups and the undo text.
const char* const kPairs[] = {"Lim Ratio", "Comp Ratio", "Lim Attack", "Comp Attack", "Lim Release", "Comp Release"};

// Takes the one-based number: bandName("Band%1Color", 3) gives "Band3Color".
String bandName(const char* form, unsigned int number) { return String(form).Arg(number); }

// A direct child of the parent, or null (logged); a null parent gives null quietly.
Window* child(const Window* parent, const String& name) { return parent ? findChildWindow(parent, name) : nullptr; }

template <class W>
W* childAs(const Window* parent, const String& name) {
  return parent ? findChildAs<W>(parent, name) : nullptr;
}

// A null window is skipped, so callers can pass a lookup result unchecked. A palette entry that
// does not exist writes 0 rather than leaving the old colour.
void setColor(Window* window, const char* property, const Window& palette, const String& entry) {
  if (window) window->setProperty<unsigned int>(property, palette.getPaletteColor(entry).value_or(0u));
}

}  // namespace

// Binds in dependency order: the per-band tables get their size before bindBand indexes them, the
// records exist before the band count reaction walks them, and the show-all state is read before
// the navigation buttons are set from it. It can run more than once, since each step replaces the
// result of the previous load.
void Dynamics::OnLayoutLoaded() {
  layoutLoaded = true;
  // A layout loaded again replaces what the previous one left running.
  layoutConnections.clear();
  // The records hold raw pointers to the previous layout's windows, so they go before anything new
  // is bound. The bypass reactions hold them weakly and do not keep them alive.
  bandRecords.clear();

  for (unsigned int path = 0; path < kPaths; ++path)
    applySlopeOrRampRule(path, moduleEnum(path == 0 ? "Sidechain Filter Mode" : "Aux: Sidechain Filter Mode"));

  // The maximum is bound, not the current count, so that a later change of the count needs no new
  // binding, just another pass over the enabled states.
  const unsigned int bands = maxBands();
  // These tables hold plain pointers, so every entry goes back to null first. A band whose group
  // is missing from the new layout then reads as null instead of as an old window.
  for (auto* table : {&singleBandThresholdGroups, &allBandsThresholdGroups}) {
    table->resize(kPaths);
    for (auto& row : *table) row.assign(bands, nullptr);
  }
  // Entries stay until their band is bound again: a reloaded layout may
  // keep the same curve window.
  bandDynamicsCurves.resize(kPaths);
  // Unlike assign above, resize keeps the entries already there, and with them the ownership of
  // the curves.
  for (auto& row : bandDynamicsCurves) row.resize(bands);
  // A missing container does not stop the loop. Each lookup below it gives null, so the band still
  // gets its record and its null table entries, and the tables keep their full size.
  for (unsigned int path = 0; path < kPaths; ++path) {
    Window* container = processingContainer(path);
    if (!container)
      logBindingFailure(String("Window \"%1\" is missing").Arg(String(path == 0 ? "Main Processing Container"
                                                                                 : "Aux Processing Container")));
    for (unsigned int band = 0; band < bands; ++band) bindBand(path, band, container);
  }
  // Kept in layoutConnections so that the next load drops it; otherwise each load would add one
  // more pass over the records per change.
  if (bandController)
    layoutConnections.emplace_back(
        bandController->bandCountChanged.connect(this, [this]() { onBandCountChangedInLayout(); }));

  // The module's own value is the fallback; the crossover wrapper's parameter wins when there is
  // one.
  unsigned int mode = moduleEnum("Processing Mode");
  if (crossoverWrapper)
    if (Controller::EnumParam* wrapperMode = crossoverWrapper->GetEnumController(String("Processing Mode")))
      mode = wrapperMode->get();
  if (processingModeView) processingModeView->setMode(mode);
  // The aux container shows only when both values are nonzero. With mode 0 and a selection of 1
  // the main container is shown, so a stored selection has no effect in that mode.
  const bool aux = mode != 0 && moduleEnum("Mid/Side Selection") != 0;
  Window* main = processingContainer(0);
  Window* auxContainer = processingContainer(1);
  if (main) main->setVisible(!aux);
  if (auxContainer) auxContainer->setVisible(aux);
  // With a mode view the choice goes through its selection call; without one the panel switches
  // the path itself.
  if (processingModeView) {
    if (aux)
      processingModeView->auxControlSelected();
    else
      processingModeView->mainControlSelected();
  } else {
    switchPath(aux ? 1 : 0);
  }

  // Has to precede updateBandNavigation, which derives the arrows' visibility and the single-band
  // button's state from it. The two view buttons are complementary: the one for the view already
  // shown is disabled.
  showAllBands = moduleBool("Show All Bands");
  updateBandNavigation();
  if (showAllBandsButton) showAllBandsButton->setEnabled(!showAllBands);
  // Fired by hand although the count itself has not changed, so that the listeners, the reaction
  // connected above among them, run once against the newly bound windows.
  if (bandController) bandController->bandCountChanged();
  bindPdrButtons();
  nameUndoSteps();
}

String Dynamics::channelUndoPrefix(unsigned int path) const {
  return getModuleShortName(panelIndex) + String(path == 0 ? "" : " S/R");
}

// Walks from the meter view and from each path's processing container down to the named controls.
// A missing parent skips its whole branch. The controls inside the bands get their names in
// bindBand.
void Dynamics::nameUndoSteps() {
  const String module = getModuleShortName(panelIndex);
  // Looks the control up below the parent and gives it the prefix with empty units; a null parent
  // does nothing.
  const auto name = [](Window* parent, const char* child, const String& prefix) {
    if (parent) setUndoPrefixAndUnits(parent->findChild(String(child)), prefix, String());
  };
  name(this, "Link Bands Button", module + String(" Link Bands"));
  Window* meters = findChild(String("Dynamics panel meter view"));
  for (unsigned int path = 0; path < kPaths; ++path) {
    const String channel = channelUndoPrefix(path);
    Window* curve = meters ? meters->findChild(String(path == 0 ? "Dynamics panel meter view FilterCurve"
                                                                : "AuxDynamics panel meter view FilterCurve"))
                           : nullptr;
    // The side-chain curve's point names its steps after the channel's filter.
    setUndoPrefixAndUnits(curve, channel + String(" Sidechain"), String());
    // The filter buttons, slope, ramp and solo controls all sit below the curve window, so without
    // the curve none of them is named.
    Window* sidechain = curve ? curve->findChild(String("Sidechain Filter Buttons Background")) : nullptr;
    for (unsigned int mode = 0; mode < 7; ++mode)
      if (sidechain)
        setUndoPrefixAndUnits(sidechain->findChild(String("Sidechain Filter Mode %1 Button").Arg(mode)),
                              channel + String(" Sidechain Filter"), String());
    name(sidechain, "Sidechain Slope", channel + String(" Sidechain Slope"));
    name(sidechain, "Ramp Amount", channel + String(" Sidechain Ramp"));
    name(sidechain, "Sidechain Solo Button", channel + String(" Sidechain Solo"));
    Window* container = processingContainer(path);
    name(container, "PDR Button", channel + String(" PDR"));
    name(container, "Auto Gain Compensation", channel + String(" Auto Gain"));
    name(container ? container->findChild(String("All Bands Container")) : nullptr, "Global Gain",
         channel + String(" Output Gain"));
    Window* single = container ? container->findChild(String("Single Band View")) : nullptr;
    Window* detection = single ? single->findChild(String("Detection Method View")) : nullptr;
    for (const char* method : {"Peak Button", "Envelope Button", "RMS Button"})
      name(detection, method, channel + String(" Detection"));
  }
}

// Both numbers are needed because the layout counts containers from zero and controls from one:
// for i = 1 and n = 2, "Band 1 Container" holds "Single Band 2 Gain".
checked_value<String> Dynamics::bandSliderText(unsigned int path, unsigned int i, unsigned int n,
                                               const String& label, float value) const {
  // Looked up at each step: the layout may have made the windows anew.
  Window* container = processingContainer(path);
  Window* single = container ? container->findChild(String("Single Band View")) : nullptr;
  Window* band = single ? single->findChild(String("Band %1 Container").Arg(i)) : nullptr;
  if (!band) return checked_value<String>();
  Window* control = nullptr;
  // The threshold sliders sit one level deeper, inside the threshold group, and are named by side:
  // Left is the compressor's, Right the limiter's, the same pairing bindBand uses for their undo
  // names.
  if (label == String("Comp Threshold") || label == String("Lim Threshold")) {
    Window* group = band->findChild(bandName("Single Band %1 Threshold Group", n));
    const char* side = label == String("Comp Threshold") ? "Left" : "Right";
    if (group) control = group->findChild(String("Single Band %1 Threshold Group %2 Slider").Arg(n).Arg(String(side)));
  } else {
    // The curve's knee labels are the sliders' without "Soft".
    String name = label;
    if (label == String("Comp Knee")) name = String("Comp Soft Knee");
    if (label == String("Lim Knee")) name = String("Lim Soft Knee");
    control = band->findChild(String("Single Band %1 %2").Arg(n).Arg(name));
  }
  // Covers both a control that was not found and one that is not a SliderGroup: either way the
  // cast gives null and the text stays unset.
  auto* slider = dynamic_cast<SliderGroup*>(control);
  return slider ? slider->formatValue(value) : checked_value<String>();
}

// Call it once per curve window. A second shared pointer made from the same raw pointer would
// count separately and delete the curve twice, which is why bindBand compares before adopting.
std::shared_ptr<DynamicsCurve> Dynamics::adoptCurve(DynamicsCurve* curve) {
  if (!curve) return std::shared_ptr<DynamicsCurve>();
  // The table owns the curve: its container lets go of it instead.
  curve->setDeleteWithParent(false);
  return std::shared_ptr<DynamicsCurve>(curve);
}

// Needs the tables already sized to kPaths rows of maxBands entries, as it writes to [path][i]
// unchecked. It finds the band's windows in both views, connects them to the band's metering
// streams, colours, undo names and selection, then files them in a record that later enabling
// works from.
void Dynamics::bindBand(unsigned int path, unsigned int i, Window* container) {
  const unsigned int n = i + 1;
  DSP::Dynamics::Dynamics* processor = processors[path];
  DSP::Dynamics::DynamicsMeteringDelegate* streams = processor ? processor->getMeteringDelegate(n) : nullptr;
  Window* singleView = child(container, String("Single Band View"));
  Window* allBands = child(container, String("All Bands Container"));
  Window* bandContainer = child(singleView, String("Band %1 Container").Arg(i));
  const String bandColor = bandName("Band%1Color", n);
  // The lambda shares ownership of the controller, so a touch can select the band without going
  // through the panel's member. SelectBand gets the zero-based index, while activeBand counts from
  // one.
  const std::shared_ptr<UIControllers::MultibandElementViewController> controller = bandController;
  const auto selectThisBand = [controller, i]() {
    if (controller) controller->SelectBand(i);
  };

  // Shared by both views' meters. Without metering streams the colours are still set and the meter
  // just gets no level source.
  auto setUpMeter = [&](ThresholdMeter* meter) {
    if (!meter) return;
    if (streams)
      meter->setResultDelegates(streams->GetLevelPeakHoldValue(), streams->GetGainReductionValue(),
                                streams->GetGainReductionPeakHoldValue());
    setColor(meter, "Level Color", *this, bandColor);
    setColor(meter, "Meter Background Color", *this, String("ThresholdMeterBackgroundColor"));
    setColor(meter, "Reduction Color", *this, String("ClippingColor"));
  };

  auto* single = childAs<ThresholdGroup>(bandContainer, bandName("Single Band %1 Threshold Group", n));
  auto* all = childAs<ThresholdGroup>(allBands, bandName("All Bands %1 Threshold Group", n));
  singleBandThresholdGroups[path][i] = single;
  allBandsThresholdGroups[path][i] = all;
  if (single) {
    setUpMeter(single->getMeter());
    single->constrainSliders();
  }
  ThresholdMeter* allMeter = all ? childAs<ThresholdMeter>(all, bandName("All Bands %1 Threshold Group Meter", n)) : nullptr;
  if (all) {
    setUpMeter(all->getMeter());
    for (ThresholdSliderGroup* g : {all->getLeftGroup(), all->getRightGroup()})
      if (g && g->getSlider()) setColor(g->getSlider(), "Readout Color", *this, bandColor);
    if (all->getMeter()) all->getMeter()->setProperty<unsigned int>("Readout Number of Decimals", 1u);
    all->constrainSliders();
  }

  auto* singleLeft = childAs<SliderGroup>(single, bandName("Single Band %1 Threshold Group Left Slider", n));
  auto* allLeft = childAs<SliderGroup>(all, bandName("All Bands %1 Threshold Group Left Slider", n));
  // A touch in the all-bands view makes its band the active one; the single-band sliders have no
  // such connection. The same holds for the right slider and the scrub texts below.
  if (allLeft) allLeft->interactionStarted.connect(this, selectThisBand);
  // The meters' scales run over the left threshold's range.
  for (std::pair<ThresholdGroup*, SliderGroup*> g : {std::make_pair(single, singleLeft), std::make_pair(all, allLeft)})
    if (g.first && g.first->getMeter() && g.second && g.second->getParam())
      g.first->getMeter()->levelRange = g.second->getParam()->getRange();
  auto* singleRight = childAs<SliderGroup>(single, bandName("Single Band %1 Threshold Group Right Slider", n));
  auto* allRight = childAs<SliderGroup>(all, bandName("All Bands %1 Threshold Group Right Slider", n));
  if (allRight) allRight->interactionStarted.connect(this, selectThisBand);

  auto singleControl = [&](const char* what) {
    return child(bandContainer, String("Single Band %1 %2").Arg(n).Arg(String(what)));
  };
  // Not a plain lookup: each call also connects the scrub text to the band selection, so call it
  // once per control. A second call for the same control would run the selection twice per change.
  auto allControl = [&](const char* what) {
    Window* w = child(allBands, String("All Bands %1 %2").Arg(n).Arg(String(what)));
    if (auto* scrub = dynamic_cast<ScrubText*>(w)) scrub->valueChangedByUser.connect(this, selectThisBand);
    return w;
  };
  BandRecord record;
  record.band = i;
  record.path = path;
  std::vector<Window*> pairs;
  // Collects both views' windows for each name, nulls included, to be added to the record's
  // controls further down.
  for (const char* what : kPairs) {
    Window* s = singleControl(what);
    Window* a = allControl(what);
    pairs.insert(pairs.end(), {s, a});
  }
  Window* limKnee = singleControl("Lim Soft Knee");
  Window* compKnee = singleControl("Comp Soft Knee");
  Window* singleGain = singleControl("Gain");
  Window* allGain = allControl("Gain");
  Window* singleMix = singleControl("Mix");
  Window* allMix = allControl("Mix");
  // Both views' controls name their steps after the band ("DYN Band 2 Comp
  // Attack"); their readouts give the value and its units.
  const String undoBand = String("%1 Band %2 ").Arg(channelUndoPrefix(path)).Arg(n);
  // The all-bands window is fetched with child here, not with allControl, because that would
  // connect the selection a second time. Repeating singleControl is harmless, as it does nothing
  // but look up.
  for (const char* what : kPairs)
    for (Window* w : {singleControl(what), child(allBands, String("All Bands %1 %2").Arg(n).Arg(String(what)))})
      setUndoPrefixAndUnits(w, undoBand + String(what), String());
  // Both views' versions of a control share one name, so an undo step reads the same wherever the
  // change was made.
  const std::pair<Window*, const char*> named[] = {
      {limKnee, "Lim Soft Knee"},      {compKnee, "Comp Soft Knee"},   {singleGain, "Gain"},
      {allGain, "Gain"},               {singleMix, "Mix"},             {allMix, "Mix"},
      {singleLeft, "Comp Threshold"},  {allLeft, "Comp Threshold"},    {singleRight, "Lim Threshold"},
      {allRight, "Lim Threshold"}};
  for (const auto& w : named) setUndoPrefixAndUnits(w.first, undoBand + String(w.second), String());

  auto* curve = childAs<DynamicsCurve>(bandContainer, bandName("Band %1 Dynamics Curve", n));
  if (curve) {
    curve->setDynamicsElement(processor);
    setColor(curve, "Curve Fill Color", *this, bandColor);
    setColor(curve, "Curve Line Color", *this, String("BaseColor"));
    curve->constrainThresholds();
    if (streams) curve->setResultDelegate(streams->GetLevelPeakHoldValue());
    // The curve's steps read as the band's sliders' do ("DYN Band 2 Comp
    // Ratio: 2"): the band's name, each value as its slider shows it.
    setUndoPrefixAndUnits(curve, String("%1 Band %2").Arg(channelUndoPrefix(path)).Arg(n), String());
    // Captures the path and the two numbers rather than slider pointers, which a later layout load
    // could leave dangling.
    curve->setValueTextFunction([this, path, i, n](const String& label, float value) {
      return bandSliderText(path, i, n, label, value);
    });
  }
  // When the layout kept the same curve window the entry already owns it and must be left alone.
  // Otherwise the assignment drops the table's share in the old curve and takes over the new one,
  // or empties the entry if there is none.
  std::shared_ptr<DynamicsCurve>& entry = bandDynamicsCurves[path][i];
  if (entry.get() != curve) entry = adoptCurve(curve);

  // The two detection views sit in the single-band view beside the band containers, not inside
  // them. All records of one path therefore point to the same pair.
  record.detectionView = child(singleView, String("Detection Method View"));
  record.detectionViewDisabled = child(singleView, String("Detection Method View Disabled"));
  // Windows that were not found stay in the list as null; onBandBypassChanged skips them.
  record.controls = {single, single ? single->getMeter() : nullptr, singleLeft, singleRight, limKnee, compKnee,
                     singleGain, allGain, singleMix, allMix, curve, allMeter, allLeft, allRight};
  record.controls.insert(record.controls.end(), pairs.begin(), pairs.end());

  // bandRecords owns the record, and the bypass reaction holds it weakly, so a reaction cannot
  // touch the windows of a record that has been cleared.
  auto shared = std::make_shared<BandRecord>(record);
  bandRecords.push_back(shared);
  Controller::BoolParam* bypass = bandController ? bandController->GetBandBypassController(i) : nullptr;
  if (bypass) {
    std::weak_ptr<BandRecord> weak = shared;
    layoutConnections.emplace_back(bypass->valueChanged.connect(this, [this, weak](const bool&) {
      if (std::shared_ptr<BandRecord> r = weak.lock()) onBandBypassChanged(*r);
    }));
  }
  // Sets the initial state, since the reaction above runs only on a later change.
  onBandBypassChanged(*shared);
}

// Works out the full state from the bypass parameter and the band count each time, so binding, a
// bypass change and a count change can all call it in any order. A missing bypass parameter counts
// as not bypassed.
void Dynamics::onBandBypassChanged(const BandRecord& record) {
  Controller::BoolParam* bypass = bandController ? bandController->GetBandBypassController(record.band) : nullptr;
  // A band beyond the band count stays disabled whatever its bypass says.
  const bool enabled = !(bypass && bypass->get()) && record.band < numBands();
  for (Window* w : record.controls)
    if (w) w->setEnabled(enabled);
  // The detection views are shared by the bands of a path, so they follow the active band's bypass
  // and not this record's. If band 2 is active, a change to band 1's bypass leaves them as they
  // were. The test for zero keeps the unsigned subtraction from wrapping.
  Controller::BoolParam* active =
      bandController && activeBand > 0 ? bandController->GetBandBypassController(activeBand - 1) : nullptr;
  const bool activeBypassed = active && active->get();
  if (record.detectionView) {
    record.detectionView->setEnabled(!activeBypassed);
    record.detectionView->setVisible(!activeBypassed);
  }
  // Shown exactly when the other view is hidden, and disabled even while visible, so it takes no
  // input.
  if (record.detectionViewDisabled) {
    record.detectionViewDisabled->setEnabled(false);
    record.detectionViewDisabled->setVisible(activeBypassed);
  }
}

void Dynamics::onBandCountChangedInLayout() {
  // Every control of a band beyond the count goes off, the band's threshold
  // group and transfer curve included; the others follow their bypass.
  for (const std::shared_ptr<BandRecord>& record : bandRecords) onBandBypassChanged(*record);
}

// Builds a new adapter per path on each load, because the button is a new window while the adapter
// belongs to the panel.
void Dynamics::bindPdrButtons() {
  for (unsigned int path = 0; path < kPaths; ++path) {
    // A reference to the member itself, so the delete and the assignments below act on the panel's
    // pointer and not on a copy.
    Controller::EnumToBool*& adapter = path == 0 ? mainPdrButtonAdapter : auxPdrButtonAdapter;
    auto* button = childAs<OnOffButton>(processingContainer(path), String("PDR Button"));
    // The button lets go of the old adapter before it is deleted.
    if (button) button->setParam(nullptr);
    delete adapter;
    adapter = nullptr;
    auto* mode = resolveKeyPath<Controller::EnumParam>(this, String(kPdrPath).Arg(path == 0 ? String("") : String("Aux: ")));
    // Without the mode parameter the button stays unbound and the adapter null, which
    // getPdrButtonAdapter then returns; the other path is still handled.
    if (!mode) continue;
    adapter = new Controller::EnumToBool(mode, 2u, checked_value<unsigned int>(1u));
    if (button) button->setParam(adapter);
  }
}

// ---- Band navigation --------------------------------------------------------------------

void Dynamics::updateBandNavigation() {
  // Reads activeBand, showAllBands and the band count afresh, so it has to run after any of them
  // changes.
  const unsigned int count = numBands();
  if (showSingleBandButton) {
    // The disabled picture is the active one because the button is disabled exactly while the
    // single-band view is shown; it then looks lit rather than greyed. With band 2 active the
    // pictures are dyn_band_2_button_inactive.png and dyn_band_2_button_active.png.
    const String inactive = String("UI/png/Panel/Dynamics/dyn_band_%1_button_inactive.png").Arg(activeBand);
    const String active = String("UI/png/Panel/Dynamics/dyn_band_%1_button_active.png").Arg(activeBand);
    for (std::pair<const char*, String> p : {std::make_pair("Bits Normal", inactive),
                                             std::make_pair("Bits Pressed", inactive),
                                             std::make_pair("Bits Disabled", active)})
      showSingleBandButton->setProperty<String>(p.first, p.second);
  }
  // The arrows stop at the ends without wrapping: with four bands, band 1 has just the right arrow
  // enabled, band 4 just the left, and bands 2 and 3 have both.
  if (singleBandLeftArrow) singleBandLeftArrow->setEnabled(activeBand > 1);
  if (singleBandRightArrow) singleBandRightArrow->setEnabled(activeBand < count);
  // With fewer than two bands, or with all of them in view, there is nothing to step through, so
  // both arrows are hidden whatever their enabled state.
  const bool arrows = !(count < 2 || showAllBands);
  for (TavroPushButton* arrow : {singleBandLeftArrow, singleBandRightArrow})
    if (arrow) arrow->setVisible(arrows);
  if (showSingleBandButton) showSingleBandButton->setEnabled(showAllBands);
  invalidate();
}

}  // namespace Panel
}  // namespace UI
