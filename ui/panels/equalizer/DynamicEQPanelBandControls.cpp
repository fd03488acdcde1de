// The Dynamic EQ panel's band controls: the meter streams, colours, undo
// names and enabled state that follow the current band and the shown
// channel.
#include "controller/Param.h"
#include "dsp/modules/CurveControllers.h"
#include "ui/panels/equalizer/BandColorNames.h"
#include "ui/panels/equalizer/DynamicEQPanel.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/views/curves/DynamicEQTransferCurve.h"
#include "ui/views/curves/EQCurve.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

namespace UI {
namespace Panel {

namespace {

const char* const kCurrentBandPath = "controller.dyneq.current_band.index";
// This path carries no band number, unlike the meter and enable paths, so the same text is
// resolved whichever band is current.
const char* const kCurrentShapePath = "controller.dyneq.current_band.shape";
const char* const kCurveControllerPath = "controller.dyneq.filter_curve_controller";
const char* const kShownChannelPath = "controller.DynamicEQ-AuxSelection.ui_selected_mode";

// A window's undo name, when the window is there.
void setUndoPrefix(Window* window, const String& prefix) {
  if (window) window->setProperty<String>("UndoPrefix", prefix);
}

// A null window is skipped here and in the helper below, so callers can pass fields of
// DynamicEQBandControls without testing them.
void enableWindow(Window* window, bool enabled) {
  if (window) window->setEnabled(enabled);
}

void showWindow(Window* window, bool shown) {
  if (window) window->setVisible(shown);
}

// " S/R" while the aux channel is shown.
String channelText(bool aux) { return aux ? String(" S/R") : String(""); }

}  // namespace

// Looks the windows up by name on each call and keeps nothing in the panel. RebindMeters uses the
// result for the undo names and hands a copy to the enable handler. A name that isn't found leaves
// its field null.
DynamicEQBandControls DynamicEQ::findBandControls() {
  DynamicEQBandControls c;
  c.panel = this;
  c.filterShape = findChildWindow(this, String("Filter Shape"));
  c.qScrubText = findChildWindow(this, String("Q Scrub Text"));
  c.qDisabledText = findChildWindow(this, String("Q Disabled Text"));
  c.gainScrubText = findChildWindow(this, String("Gain Scrub Text"));
  c.frequencyScrubText = findChildWindow(this, String("Frequency Scrub Text"));
  c.staticGainScrubText = findChildWindow(this, String("Static Gain Scrub Text"));
  c.expansionModeButton = findChildWindow(this, String("Expansion Mode Button"));
  // These six are searched for inside their own view, so without that view they all stay null. The
  // threshold slider's two parts work the same way.
  if (Window* times = findChildWindow(this, String("Attack/Release View"))) {
    c.attackScrubText = findChildWindow(times, String("Attack Scrub Text"));
    c.releaseScrubText = findChildWindow(times, String("Release Scrub Text"));
    c.attackLabel = findChildWindow(times, String("Attack Label"));
    c.releaseLabel = findChildWindow(times, String("Release Label"));
    c.autoAttackReleaseButton = findChildWindow(times, String("Auto Attack/Release Button"));
    c.autoAttackReleaseDisabled = findChildWindow(times, String("Auto Attack/Release Disabled"));
  }
  if (Window* threshold = findChildWindow(this, String("Threshold Slider"))) {
    c.thresholdLeftSlider = findChildWindow(threshold, String("Threshold Slider Left Slider"));
    c.thresholdMeter = findChildWindow(threshold, String("Threshold Slider Meter"));
  }
  c.transferCurve = findChildWindow(this, String("Transfer Curve"));
  return c;
}

// Points everything that depends on the current band or shown channel at the right target: meter
// streams, colours, undo names, then the shape and enable connections. It can be run repeatedly,
// because both connections are dropped before new ones are made. It has to run again after the
// band or channel changes, since the paths and names are built as fixed text.
void DynamicEQ::RebindMeters() {
  auto* shown = resolveKeyPath<Controller::EnumParam>(this, String(kShownChannelPath));
  if (auto* index = resolveKeyPath<BandIndexParam>(this, String(kCurrentBandPath))) {
    const checked_value<unsigned int> band = index->get();
    // currentBand is zero-based, so 0 to 5 are accepted. An index of 6 is logged and the previous
    // band stays; an invalid value also keeps the previous band, but without a log entry.
    if (band.valid() && band.get() < kBandCount)
      currentBand = band.get();
    else if (band.valid())
      logBindingFailure(
          String("Current band index %1 is out of range; band %2 stays").Arg(band.get()).Arg(currentBand + 1));
  }
  // Paths, colours and undo names count bands from 1, while currentBand counts from 0.
  const unsigned int n = currentBand + 1;
  bandShapeConnection.disconnect();

  // A shown-channel parameter that doesn't resolve counts as the main channel.
  const bool aux = shown && shown->get() != 0;
  // With currentBand 2 and the aux channel shown, this gives "controller.dyneq.meters.aux.band3",
  // and the level stream becomes that plus ".detected_level".
  const String prefix =
      String("controller.dyneq.meters.%1.%2").Arg(String(aux ? "aux" : "main")).Arg(String("band%1").Arg(n));

  auto* group = findChildAs<ThresholdGroup>(this, String("Threshold Slider"));
  if (auto* meter = group ? findChildAs<ThresholdMeter>(group, String("Threshold Slider Meter")) : nullptr) {
    meter->setProperty<String>("Gain Reduction Result Delegate", prefix + String(".applied_gain"));
    meter->setProperty<String>("Readout Result Delegate", prefix + String(".applied_gain_peak_hold"));
    meter->setProperty<String>("Level Result Delegate", prefix + String(".detected_level"));
  }
  // The level colour follows the band, and falls back to 0 when the palette has no valid entry for
  // it.
  if (ThresholdMeter* meter = group ? group->getMeter() : nullptr)
    meter->setProperty<unsigned int>("Level Color",
                                     getPaletteColor(String(kDynamicEQBandColorPattern).Arg(n)).value_or(0u));
  if (auto* transfer = findChildAs<DynamicEQTransferCurve>(this, String("Transfer Curve")))
    transfer->setProperty<String>("Level Result Delegate", prefix + String(".detected_level"));

  if (auto* shape = resolveKeyPath<Controller::EnumParam>(this, String(kCurrentShapePath)))
    bandShapeConnection =
        shape->valueChanged.connect(this, [this](const unsigned int&) { updateFilterShapeButtons(); });
  // Called directly as well as from the connection, so the buttons take on the new band's colour
  // and undo name even when the shape itself didn't change or its parameter didn't resolve.
  updateFilterShapeButtons();

  const DynamicEQBandControls controls = findBandControls();
  const String s = channelText(aux);
  if (curve) curve->setUndoPrefix(getPanelUndoPrefix() + s);
  const std::pair<Window*, const char*> named[] = {
      {controls.qScrubText, "Q"},
      {controls.gainScrubText, "Gain"},
      {controls.frequencyScrubText, "Frequency"},
      {controls.staticGainScrubText, "Offset"},
      {controls.expansionModeButton, "Inverse Mode"},
      {controls.attackScrubText, "Attack"},
      {controls.releaseScrubText, "Release"},
      {controls.autoAttackReleaseButton, "Auto Scale"},
      {controls.thresholdLeftSlider, "Threshold"},
  };
  // For the third band with aux shown, the gain control gets "DYN EQ S/R Band 3 Gain".
  for (const auto& w : named) setUndoPrefix(w.first, String("DYN EQ%1 Band %2 %3").Arg(s).Arg(n).Arg(String(w.second)));
  setUndoPrefix(controls.transferCurve, String("DYN EQ%1 Band %2").Arg(s).Arg(n));
  // The enable strip and the filter mode edit the shown channel too.
  if (Window* bands = findChildWindow(this, String("Band Enable View"))) {
    // Unlike the controls above, these buttons each belong to a fixed band, so the name uses the
    // loop's b and not the current band n. Only the channel part changes between calls.
    for (unsigned int b = 1; b <= kBandCount; ++b)
      if (Window* button = bands->findChild(String("Band %1 Enable Button").Arg(b)))
        setUndoPrefix(button, String("DYN EQ%1 Band %2 Enable").Arg(s).Arg(b));
    captionBandEnableButtons(bands, kBandCount);
  }
  // The filter mode's values are "IIR" and "FIR"; its steps name the mode
  // as its buttons do.
  if (Window* modes = findChildWindow(this, String("Filter Mode View")))
    for (const char* mode : {"Analog Mode Button", "Digital Mode Button"})
      if (Window* button = modes->findChild(String(mode))) {
        setUndoPrefix(button, String("DYN EQ%1 Filter Mode").Arg(s));
        if (auto* radio = dynamic_cast<RadioButton*>(button)) radio->setProperty<String>("Undo Value", radio->getText());
      }

  // Dropped before the lookup that may return early, so the previous band's switch can't go on
  // driving the controls when the new band's parameter is missing.
  bandEnableConnection.disconnect();
  auto* enable =
      resolveKeyPath<Controller::BoolParam>(this, String("controller.DynamicEQ-AuxSelection.Band %1 Enable").Arg(n));
  if (!enable) return;
  // The handler holds its own copy of the window pointers found in this call, so a switch change
  // needs no new search by name.
  bandEnableConnection =
      enable->valueChanged.connect(this, [this, controls](const bool& on) { applyBandControlsEnabled(controls, on); });
  // Applies the present state at once; the connection then handles later changes.
  applyBandControlsEnabled(controls, enable->get());
}

// Colours and names each shape button, then lets the selected one decide which of the two Q
// windows is visible. If no button is selected, the Q windows are left as they were.
void DynamicEQ::updateFilterShapeButtons() {
  Window* shapes = findChildWindow(this, String("Filter Shape"));
  if (!shapes) return;
  // The range test guards the array index; a band outside it yields an invalid colour instead of a
  // read past the array.
  const checked_value<unsigned int> bandColor =
      currentBand < kBandCount ? getPaletteColor(DynamicEQBandColorNames[currentBand]) : checked_value<unsigned int>();
  const checked_value<unsigned int> disabledColor = getPaletteColor(String("DisabledButtonColor"));
  const String buttonPrefix =
      String("%1%2 Band %3 Filter Shape").Arg(getPanelUndoPrefix()).Arg(channelText(isAuxShown())).Arg(currentBand + 1);
  for (Window* child : shapes->getChildren()) {
    auto* button = dynamic_cast<SaffronProperRadioButton*>(child);
    if (!button) continue;
    button->setColorOverlay(button->isSelected() ? bandColor : disabledColor);
    button->setProperty<String>("UndoPrefix", buttonPrefix);
    // Everything below concerns the selected shape alone, so the other buttons stop here.
    if (!button->isSelected()) continue;
    auto* curveController = resolveKeyPath<Controller::EQCurveController>(this, String(kCurveControllerPath));
    auto* shape = resolveKeyPath<Controller::EnumParam>(this, String(kCurrentShapePath));
    // If the curve controller or shape parameter is missing, the shape is taken to have a Q and
    // the editable field stays visible.
    const bool noQ = curveController && shape && curveController->shapeHasNoQ(shape->get());
    Window* q = findChildWindow(this, String("Q Scrub Text"));
    Window* qDisabled = findChildWindow(this, String("Q Disabled Text"));
    if (noQ) {
      enableWindow(q, false);
      showWindow(q, false);
      // Follows the panel's own enabled state, not the band's switch, which is applied separately
      // by applyBandControlsEnabled.
      enableWindow(qDisabled, isEnabled());
      showWindow(qDisabled, true);
    } else {
      enableWindow(q, isEnabled());
      showWindow(q, true);
      enableWindow(qDisabled, isEnabled());
      showWindow(qDisabled, false);
    }
  }
}

// Changes enabled state, and visibility only for the auto attack/release pair. Which Q window is
// visible stays with updateFilterShapeButtons.
void DynamicEQ::applyBandControlsEnabled(const DynamicEQBandControls& c, bool enabled) {
  for (Window* w : {c.qScrubText, c.qDisabledText, c.gainScrubText, c.frequencyScrubText, c.staticGainScrubText,
                    c.expansionModeButton, c.attackLabel, c.releaseLabel, c.attackScrubText, c.releaseScrubText,
                    c.thresholdLeftSlider, c.thresholdMeter, c.transferCurve, c.filterShape})
    enableWindow(w, enabled);
  if (c.filterShape)
    for (Window* child : c.filterShape->getChildren()) {
      // The shape buttons are also set one by one, because each needs its own alpha: 255 when on,
      // 200 when off, which is about 78 percent opacity.
      child->setEnabled(enabled);
      child->setAlpha(enabled ? 255 : 200);
    }
  enableWindow(c.autoAttackReleaseButton, enabled);
  showWindow(c.autoAttackReleaseButton, enabled);
  // The two auto attack/release windows swap places: exactly one is set visible, and the disabled
  // one never takes input, even while it shows.
  enableWindow(c.autoAttackReleaseDisabled, false);
  showWindow(c.autoAttackReleaseDisabled, !enabled);
}

}  // namespace Panel
}  // namespace UI
