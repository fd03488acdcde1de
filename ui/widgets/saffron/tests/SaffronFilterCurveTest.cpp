/*
 * Checks which colours a filter curve takes from the palette, when it takes them, and what the
 * curve's own properties override. Each test builds a curve over two stub bands and a pair of axes
 * owned by the fixture, then calls notifyPaletteChanged, since the palette's colours are not
 * applied before the first refresh. That refresh also recolours the readouts and the shading box
 * and rebuilds the curve's points.
 */
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/core/Palette.h"
#include "ui/views/curves/tests/FilterCurveStubs.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronFilterCurve.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Saffron::SaffronFilterCurve;

class SaffronFilterCurveTest : public widget_test::WidgetFixture {
 protected:
  // The axes get their scales and ranges before a curve is built on them. The visible range of 20
  // to 30000 lies inside the limits of 10 to 40000.
  SaffronFilterCurveTest()
      : freq("Freq", false), mag("Mag"), bands({curve_test::BandSettings(), curve_test::BandSettings()}) {
    canvas->setPalette(new UI::SaffronPalette());
    freq.laneCount = 1;
    freq.setScaleType(UI::FreqScaleType::Log);
    freq.setLimits(value_range<float>(10.0f, 40000.0f));
    freq.setRange(value_range<float>(20.0f, 30000.0f), true);
    mag.setScaleType(UI::MagScaleType::Decibel);
    mag.setRange(value_range<float>(-30.0f, 30.0f), true, false);
  }
  // A fatal assertion here leaves this helper but not the calling test, which goes on with its
  // next check.
  static void expectReadouts(const SaffronFilterCurve& curve, unsigned colour) {
    ASSERT_EQ(curve.getReadouts().size(), 4u);
    for (UI::Text* readout : curve.getReadouts())
      EXPECT_EQ(readout->getColor(), colour) << readout->getName().StdString();
  }
  // The curve's axes.
  UI::FreqScale freq;
  UI::MagScale mag;
  // Two bands, which is why the curve is expected to have two points. The curves are locals of the
  // tests, so they are gone before the bands and axes they point to.
  curve_test::StubController bands;
};

TEST_F(SaffronFilterCurveTest, ThePaletteRefreshTakesTheLooksColoursAndRebuildsThePoints) {
  SaffronFilterCurve curve(frame, root, "Curve", &bands, &freq, &mag);
  EXPECT_NE(curve.readoutColor, 0xFFFFFFFFu) << "the palette's readout colour only after the first refresh";
  EXPECT_EQ(curve.getReadouts()[0]->getName(), String("X-Axis Readout"));
  // Before the first refresh this property colours the composite curve; after it, the band curves
  // take this colour and the composite takes the palette's.
  curve.setProperty<unsigned>("Control Curve Color", 0xFF00C0FFu);
  EXPECT_EQ(curve.compositeCurveColor, 0xFF00C0FFu) << "before the first refresh the base's colours hold";
  ASSERT_EQ(curve.getPointCount(), 2u);
  const UI::ControlCurve::PointPtr before = curve.getPoint(0);

  curve.notifyPaletteChanged(false);
  // Each line alpha is the top byte of its colour: 0x80 is 128 and 0x9B is 155.
  EXPECT_EQ(curve.targetLineColor, 0x807FD4FFu);
  EXPECT_EQ(curve.targetLineAlpha, 128u);
  EXPECT_EQ(curve.connectionLineColor, 0x9BFFFF00u);
  EXPECT_EQ(curve.connectionLineAlpha, 155u);
  EXPECT_EQ(curve.readoutColor, 0xFFFFFFFFu);
  EXPECT_EQ(curve.numberOverlayAlphaSelected, 255u);
  EXPECT_EQ(curve.numberOverlayAlphaUnselected, 128u);
  EXPECT_EQ(curve.bandCurveAlternateColor, 0x80FFFF00u);
  EXPECT_EQ(curve.compositeCurveColor, 0xD9FFFF00u);
  EXPECT_EQ(curve.shadingBoxColor, 0xFF3F3F3Fu);
  EXPECT_EQ(curve.shadingBoxAlpha, 255u);
  expectReadouts(curve, 0xFFFFFFFFu);
  EXPECT_EQ(curve.shadingBox->getColor(), 0xFF3F3F3Fu);
  EXPECT_EQ(curve.shadingBox->getOwnAlpha(), 255u);
  EXPECT_EQ(curve.bandCurveColor, 0xFF00C0FFu) << "the bands take the control curve colour";
  ASSERT_EQ(curve.getPointCount(), 2u);
  EXPECT_NE(curve.getPoint(0), before) << "the points are rebuilt";

  // A later rebuild from a band change keeps the palette's composite colour.
  bands.band(1).gain->setInOneGesture(3.0f);
  EXPECT_EQ(curve.compositeCurveColor, 0xD9FFFF00u);
  EXPECT_EQ(curve.bandCurveColor, 0xFF00C0FFu);
}

TEST_F(SaffronFilterCurveTest, TheCurvesOwnReadoutColourWinsUntilCleared) {
  SaffronFilterCurve curve(frame, root, "Curve", &bands, &freq, &mag);
  // A set value wins over the palette at the refresh, and the empty one further down hands the
  // choice back.
  curve.setProperty<checked_value<unsigned>>("Readout Color", checked_value<unsigned>(0xFF102030u));
  curve.notifyPaletteChanged(false);
  EXPECT_EQ(curve.readoutColor, 0xFF102030u);
  expectReadouts(curve, 0xFF102030u);
  curve.setProperty<checked_value<unsigned>>("Readout Color", checked_value<unsigned>());
  // A new palette colour, so the last check can tell a fresh read from the white that the styled
  // palette gave.
  canvas->setPaletteColor("ControlCurveReadoutColor", 0xFF405060u);
  curve.notifyPaletteChanged(false);
  expectReadouts(curve, 0xFF405060u);
}

TEST_F(SaffronFilterCurveTest, MissingEntriesGiveTransparentColoursAndAnInvisibleShading) {
  // Replaces the fixture's palette before the curve exists, so no styled colour can be left over
  // from an earlier refresh.
  canvas->setPalette(new UI::Palette());
  SaffronFilterCurve curve(frame, root, "Curve", &bands, &freq, &mag);
  curve.notifyPaletteChanged(false);
  EXPECT_EQ(curve.shadingBoxColor, 0u);
  EXPECT_EQ(curve.shadingBox->getColor(), 0u);
  EXPECT_EQ(curve.shadingBox->getOwnAlpha(), 0u);
  EXPECT_EQ(curve.targetLineAlpha, 0u);
  EXPECT_EQ(curve.numberOverlayAlphaSelected, 0u);
  expectReadouts(curve, 0u);
}

}  // namespace
