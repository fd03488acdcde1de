#include "ui/views/curves/EQCurveRules.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ParamMemory.h"
#include "dsp/modules/CurveControllers.h"
#include "ui/graphics/DIBits.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::Size;
namespace Rules = UI::EQCurveRules;

// A band of the stub: frequency, enable and the free flag, nothing else.
class StubBand : public Controller::FilterCurveBandController {
 public:
  StubBand(float hz, bool enabled) : frequency(String("Hz"), hz, {10.0f, 30000.0f}), enable(enabled) {}
  Controller::FloatParam* getFrequencyParam() override { return &frequency; }
  Controller::FloatParam* getGainParam() override { return nullptr; }
  Controller::FloatParam* getQParam() override { return nullptr; }
  Controller::BoolParam* getEnableParam() override { return &enable; }
  Controller::EnumParam* getShapeParam() override { return nullptr; }
  bool hasNode() override { return enable.get(); }
  String getQText(float) override { return String(); }
  Controller::FilterCurveDescription getFilterDescription() override { return {}; }

  Controller::FloatParamMemory frequency;
  Controller::BoolParamMemory enable;
  bool free = true;
};

class StubCurve : public Controller::EQCurveController {
 public:
  unsigned getBandCount() override { return static_cast<unsigned>(bands.size()); }
  Controller::FilterCurveBandController* getBandController(unsigned i) override { return bands[i].get(); }
  Controller::BoolParam* getMusicalUnitsParam() override { return nullptr; }
  Controller::BoolParam* getBypassParam() override { return nullptr; }
  String getQTextForShape(unsigned, float) override { return String(); }
  float convertQForShape(unsigned, float q) override { return q; }
  String getShapeAbbreviation(unsigned) override { return String(); }
  bool isBandNeutral(unsigned band) override { return bands[band]->free; }
  unsigned getNewBandShape() override { return 0; }
  float getQStepFactor(unsigned) override { return 1.0f; }
  bool shapeHasNoQ(unsigned) override { return false; }
  bool shapeHasNoGain(unsigned) override { return false; }

  StubBand& add(float hz, bool enabled, bool free) {
    bands.push_back(std::make_unique<StubBand>(hz, enabled));
    bands.back()->free = free;
    return *bands.back();
  }
  std::vector<std::unique_ptr<StubBand>> bands;
};

double logPosition(double hz) { return std::log(hz + 100.0); }

TEST(EQCurveRules, ADoubleClickMovesTheNearestFreeEnabledBand) {
  struct BandSpec {
    float hz;
    bool enabled, free;
  };
  struct Case {
    const char* what;
    std::vector<BandSpec> bands;
    double click;
    int chosen;  // -1: none
  };
  const Case cases[] = {
      {"nearest candidate", {{100, true, true}, {1000, true, true}, {5000, true, true}}, 1200, 1},
      {"a disabled band is no candidate", {{100, true, true}, {1000, false, true}, {5000, true, true}}, 1200, 2},
      {"a band in use is no candidate", {{100, true, true}, {1000, true, false}, {5000, true, true}}, 600, 0},
      {"ties keep the lower index", {{500, true, false}, {1000, true, true}, {1000, true, true}}, 1000, 1},
      {"without candidates the nearest of all", {{100, false, true}, {900, true, false}, {5000, false, true}}, 1000, 1},
      {"ties of all keep the lower index too", {{1000, false, false}, {1000, false, false}}, 20, 0},
      {"no bands", {}, 1000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StubCurve curve;
    for (const BandSpec& b : c.bands) curve.add(b.hz, b.enabled, b.free);
    const checked_value<unsigned> chosen = Rules::chooseBandForClick(curve, c.click, logPosition);
    EXPECT_EQ(chosen.valid() ? static_cast<int>(chosen.get()) : -1, c.chosen);
  }
}

TEST(EQCurveRules, TheDistanceIsMeasuredOnTheAxisNotInHertz) {
  // 290 Hz is nearer to 200 than to 400 in hertz, nearer to 400 on a log axis.
  StubCurve curve;
  curve.add(200, true, true);
  curve.add(400, true, true);
  EXPECT_EQ(Rules::chooseBandForClick(curve, 290, [](double hz) { return std::log(hz); }).get(), 1u);
  EXPECT_EQ(Rules::chooseBandForClick(curve, 290, [](double hz) { return hz; }).get(), 0u);
}

TEST(EQCurveRules, ANewBandTakesTheAltSoloQOnlyRightAfterAnAltSolo) {
  Controller::FloatParamMemory q(String(""), 2.0f, {0.1f, 10.0f});
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    checked_value<int32_t> stamp;
    int32_t now;
    float altSoloQ, expected;
  };
  const Case cases[] = {
      {checked_value<int32_t>(), 5000, 4.0f, 1.0f},  // never
      {checked_value<int32_t>(4901), 5000, 4.0f, 4.0f},
      {checked_value<int32_t>(4900), 5000, 4.0f, 1.0f},  // 100 ms is no longer recent
      {checked_value<int32_t>(4990), 5000, 40.0f, 10.0f},
      {checked_value<int32_t>(4990), 5000, 0.01f, 0.1f},
      {checked_value<int32_t>(4990), 5000, nan, 1.0f},
      {checked_value<int32_t>(4990), 5000, inf, 1.0f},
  };
  q.set(7.0f);  // the default counts, not the value held
  for (const Case& c : cases) {
    const bool recent = Rules::isRecentAltSolo(c.stamp, c.now);
    const float expected = c.expected == 1.0f ? q.getDefault() : c.expected;
    EXPECT_FLOAT_EQ(Rules::newBandQ(q, recent, c.altSoloQ), expected) << c.altSoloQ << " " << c.now;
  }
}

TEST(EQCurveRules, InactiveMarginsAndNumberOverlaysAndColourNames) {
  struct Margin {
    Point pt;
    bool phaseWidget, inMargin;
  };
  const Margin margins[] = {
      {{25, 100}, false, true},  {{26, 100}, false, false}, {{974, 100}, false, false},
      {{975, 100}, false, true}, {{500, 24}, false, false}, {{500, 24}, true, true},
      {{500, 25}, true, false},
  };
  for (const Margin& m : margins)
    EXPECT_EQ(Rules::inInactiveMargin(m.pt, 1000, m.phaseWidget), m.inMargin) << m.pt.x << "," << m.pt.y;

  const std::vector<Point> offsets = Rules::numberOverlayOffsets(10);
  const int xs[] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(offsets.size(), 10u);
  for (size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(offsets[i], Point(xs[i], -12)) << i;

  const std::vector<String> six = {"A", "B", "C", "D", "E", "F"};
  EXPECT_EQ(Rules::bandColorName(six, 6).get(), String("A"));
  EXPECT_EQ(Rules::bandColorName(six, 5).get(), String("F"));
  EXPECT_FALSE(Rules::bandColorName({}, 0).valid());
}

TEST(EQCurveRules, HandleRectanglesAroundThePrimaryPoint) {
  const std::shared_ptr<UI::DIBits> image = UI::DIBits::create(Size(9, 11));
  EXPECT_EQ(Rules::xHandleSize(image.get()), Size(14, 12));
  EXPECT_EQ(Rules::xHandleSize(nullptr), Size(14, 14));
  const Point at(100, 50);
  const Size upper(14, 14), x(14, 12);
  struct Case {
    int handle;
    Rect rect;
  };
  const Case cases[] = {
      {0, Rect(91, 108, 50 - 14 - 20 - 2, 50 - 20 + 1)},
      {1, Rect(100 - 14 - 30 - 2, 100 - 30 + 1, 50 - 6 - 2, 50 - 6 + 12 + 1)},
      {2, Rect(91, 108, 50 + 20 - 1, 50 + 20 + 14 + 2)},
      {3, Rect(100 + 30 - 1, 100 + 30 + 14 + 2, 42, 57)},
      {4, Rect(0, -1, 0, -1)},
      {-1, Rect(0, -1, 0, -1)},
  };
  for (const Case& c : cases) EXPECT_EQ(Rules::handleRect(c.handle, at, 30, 20, upper, x), c.rect) << c.handle;
  // Odd sizes halve toward zero.
  EXPECT_EQ(Rules::handleRect(0, at, 0, 0, Size(15, 9), x), Rect(100 - 7 - 2, 100 - 7 + 15 + 1, 50 - 9 - 2, 51));
}

}  // namespace
