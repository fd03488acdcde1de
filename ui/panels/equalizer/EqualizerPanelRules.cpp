// Which band info view controls are enabled and shown, the slope buttons'
// colours, and the Q that a slope choice sets: from the band's enable flag,
// its shape, the element's EQ mode and the channel's surgical mode.
#include "controller/Param.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/CurveControllers.h"
#include "dsp/modules/EqualizerElement.h"
#include "ui/panels/equalizer/BandColorNames.h"
#include "ui/panels/equalizer/EQBandShapeView.h"
#include "ui/panels/equalizer/EqualizerPanel.h"
#include "ui/panels/equalizer/EqualizerPanelBandRules.h"
#include "ui/panels/equalizer/EqualizerPanelParts.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/saffron/SaffronScrubText.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {
namespace Panel {
namespace band_rules {

namespace {

const unsigned kDigitalMode = 1;
// A missing mode parameter counts as not digital. That leaves the phase and surgical controls
// disabled and keeps a flat pass band on its slope buttons.
bool isDigital(Controller::EnumParam* eqMode) { return eqMode && eqMode->get() == kDigitalMode; }

}  // namespace

bool shapeHasGain(unsigned int shape) { return !Controller::EqualizerFilterCurveController::shapeWithoutGain(shape); }

bool shapeHasQ(unsigned int shape) { return !Controller::EqualizerFilterCurveController::shapeWithoutQ(shape); }

// Reads each button's selected state at the moment of the call, so it has to run again after the
// selection or the band changes. The selected button takes the band's colour, the others the
// disabled colour.
void updateSlopeButtonColors(const SlopeButtonColorContext& context) {
  if (!context.panel) return;
  const String bandColor = equalizerBandColorName(context.band);
  for (SaffronProperRadioButton* button : context.slopeButtons) {
    if (!button) continue;
    button->setColorOverlay(
        context.panel->getPaletteColor(button->isSelected() ? bandColor : String("DisabledButtonColor")));
  }
}

// Turns the chosen slope into the continuous Q: index 1 gives 6, which slopeIndexForQ reads back
// as 1 because it lies between 4 and 8.
void setQFromDiscreteSlope(Controller::FloatParam* elementQ, Controller::EnumParam* discreteQ) {
  if (!elementQ || !discreteQ) return;
  elementQ->setInOneGesture(eq_parts::qForSlopeIndex(discreteQ->get()));
}

// Leaves the controls' own visibility alone and changes only readouts, enabled states and dimming.
// Without a shape parameter the band is treated as shape 0.
void applyBandEnabledState(const BandEnableContext& context, bool enabled) {
  const unsigned shape = eq_parts::valueOr<unsigned>(context.shapeParam, 0u);
  const bool hasQ = shapeHasQ(shape);
  // The enable flag is already part of this, so the phase slider and the surgical button need both
  // an enabled band and EQ mode 1.
  const bool digital = enabled && isDigital(context.eqMode);

  if (context.qSlider) {
    context.qSlider->setEnabled(enabled && hasQ);
    // The slider's own visibility, which the shape rule sets, says whether
    // the slope buttons stand in for it: a flat pass band in surgical mode
    // keeps the slider, and its readout with it.
    context.qSlider->setReadoutVisible(enabled && hasQ && context.qSlider->isVisible());
  }
  setEnabled(context.freqScrubText, enabled);
  setEnabled(context.gainScrubText, enabled && shapeHasGain(shape));
  if (context.phaseSlider) {
    context.phaseSlider->setEnabled(digital);
    context.phaseSlider->setReadoutVisible(digital);
    context.phaseSlider->setUnitText(digital ? String("%") : String(""));
  }
  setEnabled(context.bandShapeView, enabled);
  setEnabled(context.surgicalModeButton, digital);
  for (SaffronProperRadioButton* button : context.slopeButtons) setEnabled(button, enabled);
  // The two background windows are dimmed through their alpha instead of being disabled.
  for (Window* window : {context.discreteQBackground, context.discreteQBackgroundLabel})
    if (window) window->setAlpha(enabled ? 255 : kDisabledAlpha);
}

// Chooses between the Q slider and the slope buttons, then applies the Q and gain part of the
// enabled rule again, since a new shape can take either away from an enabled band. The shape comes
// in as an argument, but the enable flag is read from its parameter, and a missing one counts as
// disabled.
void applyBandShapeState(const BandShapeContext& context, unsigned int shape) {
  bool discreteShown = false;
  if (DSP::EqualizerCanopy::isFlatPassShape(shape)) {
    Controller::EnumParam* eqMode =
        context.panel ? eq_parts::enumParam(context.panel->element(), String("EQ Mode")) : nullptr;
    // Surgical mode counts only together with EQ mode 1. In another mode a flat pass band shows
    // the slope buttons even while its surgical flag is set.
    const bool surgicalQ = isDigital(eqMode) && eq_parts::valueOr(context.surgicalEnable, false);
    discreteShown = !surgicalQ;
  }
  // applyBandEnabledState later reads this visibility to decide on the readout, so the shape has
  // to be applied before the enabled state is.
  setShown(context.qSlider, !discreteShown);

  for (const char* name : {"Discrete Q Background", "Discrete Q Background Label"}) {
    Window* window =
        context.bandControlsContainer ? findChildWindow(context.bandControlsContainer, String(name)) : nullptr;
    if (!window) continue;
    window->lower();
    setShown(window, discreteShown);
  }
  for (SaffronProperRadioButton* button : context.slopeButtons) setShown(button, discreteShown);

  const bool enabled = eq_parts::valueOr(context.enableParam, false);
  if (context.qSlider) {
    const bool qOn = shapeHasQ(shape) && enabled;
    context.qSlider->setEnabled(qOn);
    context.qSlider->setReadoutVisible(qOn && !discreteShown);
  }
  setEnabled(context.gainScrubText, shapeHasGain(shape) && enabled);
  // While the buttons are shown, the slope index rules and the stored Q is overwritten: a Q of 5
  // with index 1 becomes 6. With the slider shown, the Q is left as it is.
  if (discreteShown) setQFromDiscreteSlope(context.elementQ, context.discreteQ);
}

}  // namespace band_rules
}  // namespace Panel
}  // namespace UI
