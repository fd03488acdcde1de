// The vintage compressor's side-chain curve: a wheel that does nothing, the
// gain readout only for the bell and the shelf, and the readouts' places.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "ui/panels/modules/VintageCompressorSidechainFilterCurve.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/curves/tests/FilterCurveStubs.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::View::VintageCompressorSidechainFilterCurve;

// A parent that records the wheel events passed on to it.
class WheelRecorder : public UI::Window {
 public:
  using Window::Window;
  bool onMouseWheel(const UI::Point&, int, unsigned) override {
    ++wheels;
    return true;
  }
  int wheels = 0;
};

curve_test::BandSettings band(float frequency, bool gain) {
  curve_test::BandSettings s;
  s.frequency = frequency;
  s.hasGain = gain;
  s.hasQ = gain;
  return s;
}

// High-pass, bell and shelf on a 200 x 100 curve.
class VintageSidechainCurve : public widget_test::WidgetFixture {
 protected:
  VintageSidechainCurve()
      : freq("Freq", false), mag("Mag"), bands({band(100.0f, false), band(1000.0f, true), band(8000.0f, true)}) {
    canvas->setPalette(new UI::SaffronPalette());
    freq.laneCount = 1;
    freq.setScaleType(UI::FreqScaleType::Log);
    freq.setLimits(value_range<float>(10.0f, 40000.0f));
    freq.setRange(value_range<float>(20.0f, 20000.0f), true);
    mag.setScaleType(UI::MagScaleType::Decibel);
    mag.setRange(value_range<float>(-24.0f, 24.0f), true, false);
    parent = new WheelRecorder(frame, root, "Meter View");
    parent->setBounds(0, 0, 300, 200);
    curve = new VintageCompressorSidechainFilterCurve(frame, parent, "VintageCompressor Meter View FilterCurve",
                                                      &bands, &freq, &mag);
    curve->setBounds(0, 0, 200, 100);
    curve->syncPointsWithBands();
  }
  UI::Text* gainReadout() const { return curve->getReadouts()[UI::ControlCurve::YAxisReadout]; }

  UI::FreqScale freq;
  UI::MagScale mag;
  curve_test::StubController bands;
  WheelRecorder* parent = nullptr;
  VintageCompressorSidechainFilterCurve* curve = nullptr;
};

TEST_F(VintageSidechainCurve, TheFactoryMakesTheCurveWithTheGainReadoutEnabled) {
  UI::FilterCurve* made = VintageCompressorSidechainFilterCurve::create(frame, root, "Made", &bands, &freq, &mag);
  auto* typed = dynamic_cast<VintageCompressorSidechainFilterCurve*>(made);
  ASSERT_NE(typed, nullptr);
  EXPECT_TRUE(typed->isGainReadoutEnabled());
  EXPECT_EQ(typed->getPointCount(), 3u);
}

TEST_F(VintageSidechainCurve, TheWheelChangesNothingAndIsNotPassedOn) {
  ASSERT_EQ(curve->getPointCount(), 3u);
  curve->setSelectedPoint(checked_value<unsigned>(1u), false);
  const UI::Point at = curve->getPoint(1)->position;
  auto* gain = static_cast<curve_test::RecordingFloat*>(bands.band(1).getGainParam());
  auto* frequency = static_cast<curve_test::RecordingFloat*>(bands.band(1).getFrequencyParam());
  auto* q = static_cast<curve_test::RecordingFloat*>(bands.band(1).getQParam());
  const float g = gain->get(), f = frequency->get(), width = q->get();
  for (int delta : {120, -120, 360}) frame->handleMouseEvent(UI::MouseWheel, at, 0, delta);
  EXPECT_TRUE(curve->onMouseWheel(at, 120, 0));
  EXPECT_EQ(gain->get(), g);
  EXPECT_EQ(frequency->get(), f);
  EXPECT_EQ(q->get(), width);
  EXPECT_EQ(gain->log.sets() + frequency->log.sets() + q->log.sets(), 0);
  EXPECT_EQ(parent->wheels, 0);
}

// The gain readout's shown bit and window follow the selected point at each
// drag begin and end and at a double click.
TEST_F(VintageSidechainCurve, TheGainReadoutShowsOnlyForTheBellAndTheShelf) {
  struct Case {
    checked_value<unsigned> point;
    bool shown;
  };
  for (const Case& c : {Case{checked_value<unsigned>(2u), true}, Case{checked_value<unsigned>(0u), false},
                        Case{checked_value<unsigned>(1u), true}, Case{checked_value<unsigned>(), false}}) {
    SCOPED_TRACE(c.point.valid() ? int(c.point.get()) : -1);
    curve->setSelectedPoint(c.point, false);
    curve->onDragBegin(UI::ControlCurve::DragNode);
    EXPECT_EQ(curve->isGainReadoutActive(), c.shown);
    EXPECT_EQ(gainReadout()->isVisible(), c.shown);
    curve->onDragEnd(UI::ControlCurve::DragNode);
    EXPECT_EQ(curve->isGainReadoutActive(), c.shown);
    curve->onNodeDoubleClicked();
    EXPECT_EQ(curve->isGainReadoutActive(), c.shown);
  }
}

// The frequency readout: left of a gain point (ending 3 px right of it),
// centred on the high-pass, kept 5 px inside the curve; both readouts 11 px
// above the bottom row.
TEST_F(VintageSidechainCurve, TheReadoutsSitBesideThePointAboveTheBottom) {
  UI::Text* frequencyReadout = curve->getReadouts()[UI::ControlCurve::XAxisReadout];
  struct Case {
    unsigned point;
    int x;
    int expected;
  };
  for (const Case& c : {Case{2, 190, 153}, Case{2, 199, 155}, Case{0, 10, 5}, Case{0, 100, 80}, Case{0, 190, 155},
                        Case{1, 20, 5}, Case{1, 100, 63}}) {
    SCOPED_TRACE(testing::Message() << "point " << c.point << " at " << c.x);
    curve->setSelectedPoint(checked_value<unsigned>(c.point), false);
    frequencyReadout->setFixedWidth(40);
    const UI::Point p = curve->getXAxisReadoutPosition(UI::Point(c.x, 40), UI::ControlCurve::XAxisReadout);
    EXPECT_EQ(p.x, c.expected);
    EXPECT_EQ(p.y, 100 - 1 - 11);
    const UI::Point g = curve->getYAxisReadoutPosition(UI::Point(c.x, 40), UI::ControlCurve::YAxisReadout);
    EXPECT_EQ(g.x, c.x + 5);
    EXPECT_EQ(g.y, 88);
  }
  // An odd width rounds its half away from zero: 41 / 2 = 20.5 -> 21.
  curve->setSelectedPoint(checked_value<unsigned>(0u), false);
  frequencyReadout->setFixedWidth(41);
  EXPECT_EQ(curve->getXAxisReadoutPosition(UI::Point(100, 40), UI::ControlCurve::XAxisReadout).x, 79);
}

}  // namespace

namespace {

// A high-pass at 200 Hz falls below the curve's -24 dB floor towards 20 Hz:
// the curve stays inside its window, the graph, its cut running along the
// last rows out to the left edge (it left the graph through its bottom and
// the columns left of that stayed empty), and every column shows the curve.
TEST_F(VintageSidechainCurve, AHighPassBelowTheRangeRunsAlongTheBottomToTheLeftEdge) {
  const double rate = 48000.0, w0 = 2.0 * 3.14159265358979 * 200.0 / rate, alpha = std::sin(w0) / (2.0 * 0.7071);
  Controller::FilterCurveDescription highPass;
  highPass.iir = DSP::IIRCoefficients({(1.0 + std::cos(w0)) / 2.0, -(1.0 + std::cos(w0)), (1.0 + std::cos(w0)) / 2.0,
                                       1.0 + alpha, -2.0 * std::cos(w0), 1.0 - alpha});
  bands.ownComposite = true;
  bands.composite = highPass;
  for (auto& b : bands.bands) b->description = highPass;
  curve->setSampleRate(float(rate));
  for (unsigned i = 0; i < 3; ++i) bands.band(i).node = false;
  curve->syncPointsWithBands();
  const golden::Pixels p = widget_test::renderAlone(curve, 0xFF000000u);
  // The curve's bright colour, not the dark frequency lines.
  auto isCurve = [](unsigned c) { return std::max({c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu}) >= 0x80u; };
  for (int x = 0; x < 200; ++x) {
    int lowest = -1;
    for (int y = 0; y < 100; ++y)
      if (isCurve(p.at(x, y))) lowest = y;
    ASSERT_GE(lowest, 0) << "no curve in column " << x;
    if (x < 4) { EXPECT_GE(lowest, 98) << "column " << x << " off the bottom rows"; }
  }
}

}  // namespace
