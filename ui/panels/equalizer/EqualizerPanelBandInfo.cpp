// The band info view of a channel: its controls pointed at the parameters of
// the selected band, with the band's colour, undo texts and shape view, and
// the links that keep their states in step with the band.
#include "controller/Param.h"
#include "controller/ParamMemory.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/CurveControllers.h"
#include "ui/panels/equalizer/BandColorNames.h"
#include "ui/panels/equalizer/BandShapeGroupController.h"
#include "ui/panels/equalizer/EQBandShapeView.h"
#include "ui/panels/equalizer/EqualizerController.h"
#include "ui/panels/equalizer/EqualizerPanel.h"
#include "ui/panels/equalizer/EqualizerPanelBandRules.h"
#include "ui/panels/equalizer/EqualizerPanelParts.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/base/PanelBase.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/saffron/SaffronScrubText.h"
#include "ui/widgets/sliders/SliderGroup.h"

namespace UI {
namespace Panel {

using band_rules::applyBandEnabledState;
using band_rules::applyBandShapeState;
using band_rules::BandEnableContext;
using band_rules::BandShapeContext;
using band_rules::setQFromDiscreteSlope;
using band_rules::SlopeButtonColorContext;
using band_rules::updateSlopeButtonColors;

namespace {

// The child of that name and type in the container; null, and nothing more
// logged, when the container itself is missing.
template <class W>
W* bandControl(Window* container, const char* name) {
  return container ? findChildAs<W>(container, String(name)) : nullptr;
}

}  // namespace

void Equalizer::rebindBandInfoViewControls(unsigned int band, unsigned int channel) {
  const unsigned c = channelIndex(channel);
  // Without the channel's band controllers (logged when the panel was made)
  // only the Q controls stay unbound.
  Controller::EqualizerFilterCurveController* curve = curveControllers[c].get();
  if (band >= bandCount(c)) {
    logBindingFailure(String("Band info view: channel %1 has no band index %2").Arg(c).Arg(band));
    return;
  }
  const String prefix = channelPrefix(c);
  const String undoSuffix = c == 1 ? String(" S/R") : String("");
  const String shortName = eqController ? eqController->shortName : String("");
  DSP::ElementDispatcher* eq = element();
  const unsigned number = band + 1;
  const String colorName = equalizerBandColorName(band);
  auto undoPrefix = [&](const char* format) { return String(format).Arg(shortName).Arg(undoSuffix).Arg(number); };
  auto keyPath = [&](const char* what) { return bandKeyPath(c, band, what); };

  // The old band's links end first; the list keeps its entries, disconnected.
  enableConnection[c].disconnect();
  shapeConnection[c].disconnect();
  discreteQConnection[c].disconnect();
  surgicalConnection[c].disconnect();
  for (SignalConnection& connection : slopeButtonConnections[c]) connection.disconnect();

  const std::vector<TavroEQBandShapeView*>& shapeViews = bandShapeViews[c];
  for (size_t i = 0; i < shapeViews.size(); ++i) {
    if (!shapeViews[i]) continue;
    // Each view names its step after its own band, "<prefix><shape>", the
    // other band controls "<prefix>: <value>".
    setUndoPrefixAndUnits(
        shapeViews[i],
        String("%1%2 Band %3 Shape: ").Arg(shortName).Arg(undoSuffix).Arg(static_cast<unsigned>(i + 1)), String(""));
    if (i == band)
      shapeViews[i]->show();
    else
      shapeViews[i]->hide();
  }

  Window* controls = bandControlsContainer(c);

  SliderGroup* qSlider = bandControl<SliderGroup>(controls, "Q Slider");
  if (qSlider) {
    qSlider->setParam(curve ? curve->getBandController(band)->getQParam() : nullptr);
    qSlider->setProperty<String>("Slider Fill Color", colorName);
    setUndoPrefixAndUnits(qSlider, undoPrefix("%1%2 Band %3 Q"), String(""));
  }

  Controller::FloatParamMemory* uiPhase = band < uiPhaseParams[c].size() ? uiPhaseParams[c][band].get() : nullptr;
  SliderGroup* phaseSlider = bandControl<SliderGroup>(controls, "Phase Slider");
  if (phaseSlider) {
    phaseSlider->setParam(uiPhase);
    phaseSlider->setProperty<String>("Slider Fill Color", colorName);
    setUndoPrefixAndUnits(phaseSlider, undoPrefix("%1%2 Band %3 Phase"), String(""));
  }

  // A key path that does not resolve leaves its scrub text on a stand-alone
  // value rather than on the previous band's parameter.
  SaffronScrubText* freqText = bandControl<SaffronScrubText>(controls, "Freq Scrub Text");
  if (freqText) {
    freqText->setParam(resolveKeyPath<Controller::FloatParam>(this, keyPath("Frequency")));
    freqText->setLogDrag(true, value_range<float>(1.0f, 0.0f));
    setUndoPrefixAndUnits(freqText, undoPrefix("%1%2 Band %3 Frequency"), String("Hz"));
  }
  SaffronScrubText* gainText = bandControl<SaffronScrubText>(controls, "Gain Scrub Text");
  if (gainText) {
    gainText->setParam(resolveKeyPath<Controller::FloatParam>(this, keyPath("Gain")));
    setUndoPrefixAndUnits(gainText, undoPrefix("%1%2 Band %3 Gain"), String("dB"));
  }

  Controller::FloatParam* elementQ = eq_parts::floatParam(eq, String("%1Band %2 Q").Arg(prefix).Arg(number));
  Controller::EnumParamMemory* discreteQ =
      band < discreteQParams[c].size() ? discreteQParams[c][band].get() : nullptr;
  const std::vector<SaffronProperRadioButton*>& slopeButtons = bandInfoSlopeButtons[c];
  if (slopeButtonConnections[c].size() < slopeButtons.size()) slopeButtonConnections[c].resize(slopeButtons.size());
  for (size_t i = 0; i < slopeButtons.size(); ++i) {
    SaffronProperRadioButton* button = slopeButtons[i];
    if (!button) continue;
    button->setParam(discreteQ);
    setUndoPrefixAndUnits(button, undoPrefix("%1%2 Band %3 Slope"), String("dB"));
    slopeButtonConnections[c][i] =
        button->userSelected.connect(this, [elementQ, discreteQ]() { setQFromDiscreteSlope(elementQ, discreteQ); });
  }

  // Made after the buttons were bound, so the buttons have taken a new value
  // by the time this link reads their selection; the first run colours them.
  const SlopeButtonColorContext colorContext{slopeButtons, band, this};
  if (discreteQ)
    discreteQConnection[c] =
        discreteQ->valueChanged.connect(this, [colorContext](const unsigned int&) {
          updateSlopeButtonColors(colorContext);
        });
  updateSlopeButtonColors(colorContext);

  Controller::BoolParam* enable = resolveKeyPath<Controller::BoolParam>(this, keyPath("Enable"));
  TavroEQBandShapeView* shapeView = band < shapeViews.size() ? shapeViews[band] : nullptr;
  Controller::EnumParam* shapeParam =
      band < bandShapeGroupControllers[c].size() && bandShapeGroupControllers[c][band]
          ? bandShapeGroupControllers[c][band]->getShapeParam()
          : nullptr;
  // Both rules read the enable flag; without it the view keeps its states.
  if (!enable) return;

  BandEnableContext enableContext;
  enableContext.panel = this;
  enableContext.qSlider = qSlider;
  enableContext.freqScrubText = freqText;
  enableContext.gainScrubText = gainText;
  enableContext.phaseSlider = phaseSlider;
  enableContext.bandShapeView = shapeView;
  enableContext.shapeParam = shapeParam;
  enableContext.eqMode = eq_parts::enumParam(eq, String("EQ Mode"));
  enableContext.surgicalModeButton = bandControl<Window>(controls, "Surgical Mode Button");
  enableContext.slopeButtons = slopeButtons;
  enableContext.discreteQBackground = bandControl<Window>(controls, "Discrete Q Background");
  enableContext.discreteQBackgroundLabel = bandControl<Window>(controls, "Discrete Q Background Label");
  applyBandEnabledState(enableContext, enable->get());
  enableConnection[c] = enable->valueChanged.connect(
      this, [enableContext](const bool& enabled) { applyBandEnabledState(enableContext, enabled); });

  if (!shapeParam) return;
  BandShapeContext shapeContext;
  shapeContext.panel = this;
  shapeContext.slopeButtons = slopeButtons;
  shapeContext.qSlider = qSlider;
  shapeContext.gainScrubText = gainText;
  shapeContext.enableParam = enable;
  shapeContext.elementQ = elementQ;
  shapeContext.discreteQ = discreteQ;
  shapeContext.bandControlsContainer = controls;
  shapeContext.surgicalEnable = eq_parts::boolParam(eq, String("%1Surgical Enable").Arg(prefix));
  applyBandShapeState(shapeContext, shapeParam->get());
  shapeConnection[c] = shapeParam->valueChanged.connect(
      this, [shapeContext](const unsigned int& shape) { applyBandShapeState(shapeContext, shape); });
  if (shapeContext.surgicalEnable)
    surgicalConnection[c] =
        shapeContext.surgicalEnable->valueChanged.connect(this, [shapeContext, shapeView, shapeParam](const bool&) {
          if (shapeView) shapeView->refreshButtonColors();
          applyBandShapeState(shapeContext, shapeParam->get());
        });
}

}  // namespace Panel
}  // namespace UI
