// The all-bands view: every band's frequency, gain and Q readouts, the texts
// that stand in for a gain or Q the shape lacks, and the slope buttons of the
// flat pass shapes, kept in step with each band's enable flag and shape.
#include <array>

#include "controller/Param.h"
#include "dsp/modules/CurveControllers.h"
#include "dsp/modules/EqualizerElement.h"
#include "ui/panels/equalizer/BandColorNames.h"
#include "ui/panels/equalizer/EqualizerController.h"
#include "ui/panels/equalizer/EqualizerPanel.h"
#include "ui/panels/equalizer/EqualizerPanelBandRules.h"
#include "ui/panels/equalizer/EqualizerPanelParts.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/sliders/ScrubText.h"

namespace UI {
namespace Panel {

using band_rules::AllBandsEnableContext;
using band_rules::AllBandsShapeContext;
using band_rules::applyAllBandsEnabledState;
using band_rules::applyAllBandsShapeState;

namespace {

void setTextColor(Text* text, const checked_value<unsigned int>& color) {
  if (text && color.valid()) text->setProperty<unsigned int>("Color", color.get());
}

// Band n's window of that name pattern in the container; null, and nothing
// more logged, without a container.
template <class W>
W* bandWindow(Window* container, const char* pattern, unsigned n) {
  return container ? findChildAs<W>(container, String(pattern).Arg(n)) : nullptr;
}

}  // namespace

void Equalizer::connectAllBandsViewControls(unsigned int band, unsigned int channel) {
  const unsigned c = channelIndex(channel);
  // Without the channel's band controllers (logged when the panel was made)
  // only the Q controls stay unbound.
  Controller::EqualizerFilterCurveController* curve = curveControllers[c].get();
  if (band >= bandCount(c)) {
    logBindingFailure(String("All-bands view: channel %1 has no band index %2").Arg(c).Arg(band));
    return;
  }
  const unsigned n = band + 1;
  auto keyPath = [&](const char* what) { return bandKeyPath(c, band, what); };
  Window* container = allBandsViewContainers[c];
  ScrubText* freqText = bandWindow<ScrubText>(container, "Band %1 Freq Scrub Text", n);
  ScrubText* gainText = bandWindow<ScrubText>(container, "Band %1 Gain Scrub Text", n);
  ScrubText* qText = bandWindow<ScrubText>(container, "Band %1 Q Scrub Text", n);
  Text* qDisabledText = bandWindow<Text>(container, "Band %1 Q Disabled Text", n);
  Text* gainDisabledText = bandWindow<Text>(container, "Band %1 Gain Disabled Text", n);
  const std::array<Window*, 3> slopeButtons = {bandWindow<Window>(container, "Band %1 Discrete Q 12 Button", n),
                                               bandWindow<Window>(container, "Band %1 Discrete Q 24 Button", n),
                                               bandWindow<Window>(container, "Band %1 Discrete Q 48 Button", n)};

  const checked_value<unsigned int> bandColor = getPaletteColor(equalizerBandColorName(band));
  setTextColor(qDisabledText, bandColor);
  setTextColor(gainDisabledText, bandColor);

  // A key path that does not resolve leaves its readout on a stand-alone value.
  if (freqText) freqText->setParam(resolveKeyPath<Controller::FloatParam>(this, keyPath("Frequency")));
  if (gainText) gainText->setParam(resolveKeyPath<Controller::FloatParam>(this, keyPath("Gain")));
  if (qText) qText->setParam(curve ? curve->getBandController(band)->getQParam() : nullptr);

  Controller::BoolParam* enable = resolveKeyPath<Controller::BoolParam>(this, keyPath("Enable"));
  Controller::EnumParam* shape = resolveKeyPath<Controller::EnumParam>(this, keyPath("Shape"));

  // A second call for the same band replaces its links instead of adding to them.
  if (allBandsConnections[c].size() <= band) allBandsConnections[c].resize(band + 1);
  AllBandsLinks& links = allBandsConnections[c][band];
  links.enable.disconnect();
  links.shape.disconnect();

  if (enable) {
    AllBandsEnableContext context;
    context.panel = this;
    context.freqScrubText = freqText;
    context.gainScrubText = gainText;
    context.qScrubText = qText;
    context.qDisabledText = qDisabledText;
    context.gainDisabledText = gainDisabledText;
    context.shapeParam = shape;
    context.slopeButtons = slopeButtons;
    context.band = band;
    links.enable = enable->valueChanged.connect(
        this, [context](const bool& enabled) { applyAllBandsEnabledState(context, enabled); });
    applyAllBandsEnabledState(context, enable->get());
  }
  if (shape) {
    AllBandsShapeContext context;
    context.freqScrubText = freqText;
    context.gainScrubText = gainText;
    context.qScrubText = qText;
    context.qDisabledText = qDisabledText;
    context.gainDisabledText = gainDisabledText;
    context.slopeButtons = slopeButtons;
    context.enableParam = enable;
    links.shape = shape->valueChanged.connect(
        this, [context](const unsigned int& value) { applyAllBandsShapeState(context, value); });
    applyAllBandsShapeState(context, shape->get());
  }
}

namespace band_rules {

void applyAllBandsEnabledState(const AllBandsEnableContext& context, bool enabled) {
  const unsigned shape = eq_parts::valueOr<unsigned>(context.shapeParam, 0u);
  setEnabled(context.freqScrubText, enabled);
  setEnabled(context.gainScrubText, enabled && shapeHasGain(shape));
  const bool qOn = enabled && shapeHasQ(shape);
  setEnabled(context.qScrubText, qOn);
  setEnabled(context.qDisabledText, qOn);

  if (context.panel) {
    const checked_value<unsigned int> color = context.panel->getPaletteColor(
        enabled ? equalizerBandColorName(context.band) : String("DisabledButtonColor"));
    setTextColor(context.qDisabledText, color);
    setTextColor(context.gainDisabledText, color);
  }
  for (Text* text : {context.qDisabledText, context.gainDisabledText})
    if (text) text->setAlpha(enabled ? 255 : kDisabledAlpha);
  for (Window* button : context.slopeButtons) setEnabled(button, enabled);
}

void applyAllBandsShapeState(const AllBandsShapeContext& context, unsigned int shape) {
  // Without an enable flag the band counts as enabled.
  const bool enabled = eq_parts::valueOr(context.enableParam, true);
  setEnabled(context.freqScrubText, enabled);
  setEnabled(context.gainScrubText, enabled);
  const bool hasGain = shapeHasGain(shape);
  setShown(context.gainScrubText, hasGain);
  setShown(context.gainDisabledText, !hasGain);

  setEnabled(context.qScrubText, enabled);
  const bool flat = DSP::EqualizerCanopy::isFlatPassShape(shape);
  const bool hasQ = shapeHasQ(shape);
  setShown(context.qScrubText, !flat && hasQ);
  setShown(context.qDisabledText, !flat && !hasQ);
  for (Window* button : context.slopeButtons) setShown(button, flat);
}

}  // namespace band_rules
}  // namespace Panel
}  // namespace UI
