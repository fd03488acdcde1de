/*
 * Copies palette entries into the inherited colour and opacity fields, pushes the results into the
 * readouts and the shading box, and then has the points rebuilt. Each rebuild lets the base set
 * the composite colour first, so the palette's value is kept in a field of its own and written
 * back afterwards.
 */
#include "ui/widgets/saffron/SaffronFilterCurve.h"

#include "ui/widgets/Box.h"
#include "ui/widgets/Text.h"

namespace UI {
namespace Saffron {

SaffronFilterCurve::SaffronFilterCurve(Frame* frame, Window* parent, const String& name,
                                       Controller::FilterCurveController* controller, FreqScale* freqScale,
                                       MagScale* magScale)
    : FilterCurve(frame, parent, name, controller, freqScale, magScale) {}

SaffronFilterCurve::~SaffronFilterCurve() = default;

void SaffronFilterCurve::onPaletteChanged() {
  // An entry the palette lacks yields 0, whose top byte makes it fully transparent.
  const auto color = [this](const char* name) { return getPaletteColor(String(name)).value_or(0u); };
  const auto alpha = [this](const char* name) { return getPaletteAlpha(String(name)).value_or(0); };
  targetLineColor = color("ControlCurveTargetLineColor");
  connectionLineColor = color("ControlCurveConnectionLineColor");
  const checked_value<unsigned int> own =
      getProperty<checked_value<unsigned int>>("Readout Color").value_or(checked_value<unsigned int>());
  // The curve's own property wins over the palette, even when it holds 0; the test is whether it
  // is set.
  readoutColor = own.valid() ? own.get() : color("ControlCurveReadoutColor");
  // The top byte of a colour is its opacity: 0x80FF0000 gives 0x80, or 128.
  targetLineAlpha = static_cast<unsigned char>(targetLineColor >> 24);
  connectionLineAlpha = static_cast<unsigned char>(connectionLineColor >> 24);
  numberOverlayAlphaSelected = alpha("ControlCurveSelectedNumberOverlayAlpha");
  numberOverlayAlphaUnselected = alpha("ControlCurveUnselectedNumberOverlayAlpha");
  for (Text* readout : getReadouts()) readout->setProperty<unsigned int>("Color", readoutColor);
  bandCurveColor = getProperty<unsigned int>("Control Curve Color").value_or(0u);
  bandCurveAlternateColor = color("FilterCurveActiveAuxColor");
  paletteCompositeColor = color("FilterCurveCompositeColor");
  compositeCurveColor = paletteCompositeColor.get();
  shadingBoxColor = color("FilterCurveShadingColor");
  shadingBoxAlpha = static_cast<unsigned char>(shadingBoxColor >> 24);
  shadingBox->setProperty<unsigned int>("Color", shadingBoxColor);
  shadingBox->setAlpha(shadingBoxAlpha);
  // Comes last because the override reads paletteCompositeColor, which has to hold the new
  // palette's value by then.
  syncPointsWithBands();
}

void SaffronFilterCurve::syncPointsWithBands() {
  FilterCurve::syncPointsWithBands();
  // The base gives the composite the control curve colour on every rebuild;
  // the styled curve keeps the palette's once it has one.
  if (paletteCompositeColor.valid()) compositeCurveColor = paletteCompositeColor.get();
}

}  // namespace Saffron
}  // namespace UI
