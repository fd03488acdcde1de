/*
 * Pins down the decisions behind the equalizer curve, mostly as tables of cases run through the
 * functions of EQCurveRules: which band a double click takes and how it is written, where readouts
 * and handles go, how band curves are coloured and what the undo texts say. Choosing a band runs
 * on StubCurve, whose bands hold little more than a frequency and two flags. Writing a band runs
 * on LoggedCurve, whose parameters append their calls to the vector behind g_log, so that pointer
 * has to be set before a parameter is touched. The last tests open a real menu in a widget fixture
 * and click its items.
 */
#include "ui/views/curves/EQCurveRules.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ParamMemory.h"
#include "dsp/modules/CurveControllers.h"
#include "ui/graphics/DIBits.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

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
  // Gain, Q and shape are null here, so choosing a band has to manage with the frequency and the
  // flags alone.
  Controller::FloatParam* getGainParam() override { return nullptr; }
  Controller::FloatParam* getQParam() override { return nullptr; }
  Controller::BoolParam* getEnableParam() override { return &enable; }
  Controller::EnumParam* getShapeParam() override { return nullptr; }
  bool hasNode() override { return enable.get(); }
  String getQText(float) override { return String(); }
  Controller::FilterCurveDescription getFilterDescription() override { return {}; }

  Controller::FloatParamMemory frequency;
  Controller::BoolParamMemory enable;
  // Read by StubCurve::isBandNeutral. It is independent of enable, so a case can have a band that
  // is enabled but in use, or free but disabled.
  bool free = true;
};

// Owns its bands through unique_ptr, so a band pointer or the reference from add stays valid while
// the vector grows. Indices are not checked; callers stay below getBandCount.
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

// Parameters that log their gestures and sets as "<name>:<event>".
std::vector<std::string>* g_log = nullptr;
// Wraps a parameter class so that the order of calls can be compared as text. The gesture
// overrides only log and do not forward to Base; a test that wants a gesture to count as open sets
// grabbed itself.
template <typename Base, typename T>
class Logged : public Base {
 public:
  template <typename... A>
  explicit Logged(const char* name, A&&... args) : Base(std::forward<A>(args)...), name_(name) {}
  void beginGrab() override { g_log->push_back(name_ + ":begin"); }
  void endGrab() override { g_log->push_back(name_ + ":end"); }
  void set(const T& v) override {
    // Logs the value as passed in, before Base::set can change it. to_string gives six decimals
    // and substr keeps six characters, so 250 reads "250.00", 20000 reads "20000." and a true flag
    // reads "1.0000".
    g_log->push_back(name_ + ":set " + std::to_string(static_cast<double>(v)).substr(0, 6));
    Base::set(v);
  }

 private:
  std::string name_;
};
using LoggedFloat = Logged<Controller::FloatParamMemory, float>;
using LoggedBool = Logged<Controller::BoolParamMemory, bool>;
using LoggedEnum = Logged<Controller::EnumParamMemory, unsigned>;

// Offers all five parameters, each logging under a one-letter name. It starts disabled, so a band
// found enabled afterwards was enabled by the call under test.
class LoggedBand : public Controller::FilterCurveBandController {
 public:
  LoggedBand()
      : frequency("f", String("Hz"), 1000.0f, value_range<float>(20.0f, 20000.0f)),
        gain("g", String("dB"), 0.0f, value_range<float>(-24.0f, 24.0f)),
        q("q", String(""), 1.0f, value_range<float>(0.1f, 10.0f)),
        shape("s", 4u, value_range<unsigned int>(0, 16)),
        enable("e", false) {}
  Controller::FloatParam* getFrequencyParam() override { return &frequency; }
  Controller::FloatParam* getGainParam() override { return &gain; }
  Controller::FloatParam* getQParam() override { return &q; }
  Controller::BoolParam* getEnableParam() override { return &enable; }
  Controller::EnumParam* getShapeParam() override { return &shape; }
  bool hasNode() override { return true; }
  String getQText(float) override { return String(); }
  Controller::FilterCurveDescription getFilterDescription() override { return {}; }
  LoggedFloat frequency, gain, q;
  LoggedEnum shape;
  LoggedBool enable;
};

// The new-band shape is 2; its Q conversion doubles the Q.
class LoggedCurve : public StubCurve {
 public:
  // The band lives apart from the inherited vector, which stays empty. Inherited methods that
  // index that vector, such as isBandNeutral, must therefore not be called on this curve.
  LoggedCurve() { band = std::make_unique<LoggedBand>(); }
  unsigned getBandCount() override { return 1; }
  Controller::FilterCurveBandController* getBandController(unsigned) override { return band.get(); }
  unsigned getNewBandShape() override { return 2; }
  float convertQForShape(unsigned shape, float q) override { return shape == 2 ? 2.0f * q : q; }
  std::unique_ptr<LoggedBand> band;
};

TEST(EQCurveRules, AMovedBandIsWrittenParameterByParameterThenEnabled) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float hz, gain, q;
    bool setShape, gestureOpen;
    std::vector<std::string> log;
  };
  // The Q is converted for the new-band shape even when the shape is not written: in the second
  // case 8 doubles to 16 and is held at 10, and in the last 1 becomes 2. The limits already show
  // in the logged values, so the clamping happens before set. A value that is not finite skips its
  // whole gesture, while the others and the enable still go through.
  const Case cases[] = {
      {"each its own gesture, enable last", 250.0f, -3.0f, 1.5f, true, false,
       {"f:begin", "f:set 250.00", "f:end", "g:begin", "g:set -3.000", "g:end", "q:begin", "q:set 3.0000", "q:end",
        "s:begin", "s:set 2.0000", "s:end", "e:begin", "e:set 1.0000", "e:end"}},
      {"the shape kept, values held in range", 30000.0f, -40.0f, 8.0f, false, false,
       {"f:begin", "f:set 20000.", "f:end", "g:begin", "g:set -24.00", "g:end", "q:begin", "q:set 10.000", "q:end",
        "e:begin", "e:set 1.0000", "e:end"}},
      {"nothing not finite", nan, 2.0f, nan, false, false,
       {"g:begin", "g:set 2.0000", "g:end", "e:begin", "e:set 1.0000", "e:end"}},
      {"inside open gestures only sets", 100.0f, 1.0f, 1.0f, false, true,
       {"f:set 100.00", "g:set 1.0000", "q:set 2.0000", "e:set 1.0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> log;
    // Points at this pass's own vector, and is cleared at the end of the pass before that vector
    // goes.
    g_log = &log;
    LoggedCurve curve;
    LoggedBand& b = *curve.band;
    // An open gesture is pretended by setting grabbed directly, which adds nothing to the log. The
    // casts give the three parameters one common pointer type for the list.
    for (Controller::Param<float>* p : {static_cast<Controller::Param<float>*>(&b.frequency),
                                        static_cast<Controller::Param<float>*>(&b.gain),
                                        static_cast<Controller::Param<float>*>(&b.q)})
      p->grabbed = c.gestureOpen;
    // The shape is left alone because the one case with open gestures does not write it.
    b.enable.grabbed = c.gestureOpen;
    Rules::moveBandToClick(curve, 0, c.hz, c.gain, c.q, c.setShape);
    EXPECT_EQ(log, c.log);
    EXPECT_TRUE(b.enable.get());
    g_log = nullptr;
  }
  std::vector<std::string> log;
  g_log = &log;
  LoggedCurve curve;
  // The curve reports one band, so index 1 is just past the end and must be ignored, not clamped
  // to band 0.
  Rules::moveBandToClick(curve, 1, 100.0f, 0.0f, 1.0f, true);
  EXPECT_TRUE(log.empty()) << "no such band";
  g_log = nullptr;
}

// The axis handed to chooseBandForClick: it rises with frequency, and the offset keeps it finite
// down to 0 Hz.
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
  // Candidates are bands both enabled and free; only when there are none does every band count. In
  // the second case the click at 1200 lies at ln 1300 = 7.17, band 0 at 5.30 and band 2 at 8.54,
  // so band 2 wins with 1.37 against 1.87, although band 0 is nearer in hertz.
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
    // The result holds no value when the curve has no bands; the table writes that as -1.
    const checked_value<unsigned> chosen = Rules::chooseBandForClick(curve, c.click, logPosition);
    EXPECT_EQ(chosen.valid() ? static_cast<int>(chosen.get()) : -1, c.chosen);
  }
}

TEST(EQCurveRules, TheDistanceIsMeasuredOnTheAxisNotInHertz) {
  // 290 Hz is nearer to 200 than to 400 in hertz, nearer to 400 on a log axis.
  StubCurve curve;
  curve.add(200, true, true);
  curve.add(400, true, true);
  // On the log axis the distances are ln(290/200) = 0.37 and ln(400/290) = 0.32, so band 1 wins.
  // On the plain axis they are 90 and 110, so band 0 does.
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
  // A stamp counts as recent below 100 ms: 5000 - 4901 = 99 does, 5000 - 4900 = 100 does not. A
  // recent Q is held in the parameter's range, so 40 gives 10 and 0.01 gives 0.1. Infinity is not
  // clamped to 10 but falls back to the default, as NaN does.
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
    // An expected 1.0 in the table only marks the cases that want the parameter's default; no case
    // expects a clamped Q of 1.0.
    const float expected = c.expected == 1.0f ? q.getDefault() : c.expected;
    EXPECT_FLOAT_EQ(Rules::newBandQ(q, recent, c.altSoloQ), expected) << c.altSoloQ << " " << c.now;
  }
}

TEST(EQCurveRules, InactiveMarginsAndNumberOverlaysAndColourNames) {
  struct Margin {
    Point pt;
    bool phaseWidget, inMargin;
  };
  // At a width of 1000 the side margins take x up to 25 and from 975 on. The top margin exists
  // only with the phase widget and covers y 0 to 24, the same rows as phaseWidgetRect.
  const Margin margins[] = {
      {{25, 100}, false, true},  {{26, 100}, false, false}, {{974, 100}, false, false},
      {{975, 100}, false, true}, {{500, 24}, false, false}, {{500, 24}, true, true},
      {{500, 25}, true, false},
  };
  for (const Margin& m : margins)
    EXPECT_EQ(Rules::inInactiveMargin(m.pt, 1000, m.phaseWidget), m.inMargin) << m.pt.x << "," << m.pt.y;

  const std::vector<Point> offsets = Rules::numberOverlayOffsets(10);
  // Only the first and third numbers are shifted right by one pixel.
  const int xs[] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(offsets.size(), 10u);
  for (size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(offsets[i], Point(xs[i], -12)) << i;

  const std::vector<String> six = {"A", "B", "C", "D", "E", "F"};
  // The index wraps round the list, so with six names band 6 takes the first again. An empty list
  // yields no value.
  EXPECT_EQ(Rules::bandColorName(six, 6).get(), String("A"));
  EXPECT_EQ(Rules::bandColorName(six, 5).get(), String("F"));
  EXPECT_FALSE(Rules::bandColorName({}, 0).valid());
}

TEST(EQCurveRules, HandleRectanglesAroundThePrimaryPoint) {
  const std::shared_ptr<UI::DIBits> image = UI::DIBits::create(Size(9, 11));
  EXPECT_EQ(Rules::xHandleSize(image.get()), Size(14, 12));
  // Without an image there is still a size to work with, 14 by 14.
  EXPECT_EQ(Rules::xHandleSize(nullptr), Size(14, 14));
  const Point at(100, 50);
  const Size upper(14, 14), x(14, 12);
  struct Case {
    int handle;
    Rect rect;
  };
  // Rect takes left, right, top, bottom with both ends included, so (0, -1, 0, -1) is empty and is
  // the answer for an unknown handle. Handles 0 to 3 lie above, left, below and right of the
  // point; 30 is the sideways distance and 20 the vertical one. Handle 0 is centred on x 100: its
  // left edge is 100 - 7 - 2 = 91 and its right edge 100 - 7 + 14 + 1 = 108.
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

// A pretended decimal comma for one test.
struct DecimalComma {
  // The separator is shared by all String formatting, so the old one is kept before the change and
  // put back by the destructor. Otherwise later tests would print commas too.
  DecimalComma() : kept(String::DecimalSeparator()) { String::SetDecimalSeparatorForTesting(','); }
  ~DecimalComma() { String::SetDecimalSeparatorForTesting(kept); }
  char kept;
};

TEST(EQCurveRules, UndoTextsCarryThePrefixBandAndNumbers) {
  struct Case {
    const char* prefix;
    unsigned band;
    float hz, gain;
    bool comma;
    const char* text;
  };
  // Bands count from 0 in code and from 1 in the text. The frequency is rounded to whole hertz
  // (12345.6 gives 12346) and the gain to one decimal (-3.26 gives -3.3). An empty prefix leaves
  // no leading space.
  const Case cases[] = {
      {"EQ", 2, 1000.4f, 6.04f, false, "EQ Band 3 Enable: [1000 / 6.0]"},
      {"EQ", 0, 12345.6f, -3.26f, true, "EQ Band 1 Enable: [12346 / -3,3]"},
      {"", 7, 20.0f, 0.0f, false, "Band 8 Enable: [20 / 0.0]"},
  };
  for (const Case& c : cases) {
    // Held only for this pass, so a case without a comma gets the ordinary separator back even
    // after one that had it.
    std::unique_ptr<DecimalComma> comma(c.comma ? new DecimalComma : nullptr);
    EXPECT_EQ(Rules::bandEnableUndoText(String(c.prefix), c.band, c.hz, c.gain).StdString(), c.text);
  }
  EXPECT_EQ(Rules::shapeUndoText(String("Main"), 4, String("Resonant")), String("Main Band 5 Filter Shape: Resonant"));
  EXPECT_EQ(Rules::shapeUndoText(String(""), 0, String("Bell")), String("Band 1 Filter Shape: Bell"));
}

TEST(EQCurveRules, ReadoutsGoWhereThereIsRoomAroundTheNode) {
  Rules::ReadoutLayout layout;
  layout.width = 1000;
  layout.height = 200;  // offsets: y 25, frequency x 8, gain x 10, Q top 8, bottom 15, x 4
  struct Case {
    const char* what;
    Point node;
    Point frequency, gain, q;
  };
  // Readout widths: frequency 60, gain 50.
  const Case cases[] = {
      {"upper half with room above", {500, 60}, {448, 35}, {510, 35}, {500, 85}},
      {"upper half without room above", {500, 20}, {448, 45}, {510, 45}, {496, 28}},
      {"lower half with room below", {500, 150}, {448, 175}, {510, 175}, {500, 125}},
      {"lower half without room below", {500, 180}, {448, 155}, {510, 155}, {496, 165}},
      {"nearer the left edge than the frequency readout is wide", {40, 60}, {5, 35}, {65, 35}, {40, 85}},
      {"at the right edge", {980, 60}, {1000 - 50 - 40, 35}, {1000 - 60 + 18, 35}, {980, 85}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each of the two calls takes its own readout's width first and the neighbour's second,
    // because near an edge both have to move together.
    EXPECT_EQ(Rules::frequencyReadoutPosition(c.node, 60, 50, layout), c.frequency);
    EXPECT_EQ(Rules::gainReadoutPosition(c.node, 50, 60, layout), c.gain);
    EXPECT_EQ(Rules::qReadoutPosition(c.node, layout), c.q);
  }
  // The Q readout pulled back inside by its bottom offset.
  layout.yOffset = 40;
  EXPECT_EQ(Rules::qReadoutPosition(Point(500, 170), layout), Point(496, 155));
}

TEST(EQCurveRules, BandCurvesMixUnselectedLinesTowardTheBackground) {
  struct Case {
    const char* what;
    unsigned color;
    bool selected;
    unsigned char windowAlpha;
    Rules::BandCurveStyle style;
    unsigned lineAlpha, fillAlpha, rgb;
    float width;
  };
  Rules::BandCurveStyle plain;  // fill 50, no alternate alpha, selected 1.0
  Rules::BandCurveStyle alternate;
  alternate.useAlternateAlpha = true;
  alternate.alternateAlpha = 120;
  alternate.selectedThickness = 2.0f;
  Rules::BandCurveStyle wraps;
  wraps.fillAlpha = 256;  // a weight of 256 is the byte 0
  // fill 50: weight (750 + 263) >> 4 = 63
  const unsigned mixed50 = (((63u * 0xF0u + 192u * 0x1fu + 128u) >> 8) << 16) |
                           (((63u * 0x80u + 192u * 0x21u + 128u) >> 8) << 8) | ((63u * 0x10u + 192u * 0x23u + 128u) >> 8);
  // For mixed50 the channels come to 82, 56 and 30, which is 0x52381E. The line alpha of a
  // selected curve is the colour's alpha scaled by the window's: 128 * 200 / 255 gives 100. The
  // alternate alpha replaces both line and fill alpha, but only while unselected, and the selected
  // thickness applies only while selected.
  const Case cases[] = {
      {"selected: its own colour", 0xFFF08010u, true, 255, plain, 255, 50, 0xF08010u, 1.0f},
      {"selected: alpha of colour and window", 0x80F08010u, true, 200, plain, 100, 50, 0xF08010u, 1.0f},
      {"unselected: mixed by the fill alpha", 0xFFF08010u, false, 255, plain, 255, 50, mixed50, 1.0f},
      {"unselected, alternate alpha", 0xFFF08010u, false, 255, alternate, 120, 120, 0, 1.0f},
      {"selected ignores the alternate alpha", 0xFFF08010u, true, 255, alternate, 255, 50, 0xF08010u, 2.0f},
      {"weight 256 is the background", 0xFFF08010u, false, 255, wraps, 255, 256, 0x1f2123u, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Rules::BandCurveLook look = Rules::bandCurveLook(c.color, c.selected, c.windowAlpha, c.style);
    EXPECT_EQ(look.lineAlpha, c.lineAlpha);
    EXPECT_EQ(look.fillAlpha, c.fillAlpha);
    // An rgb of 0 in the table marks the case whose colour is not compared.
    if (c.rgb) {
      EXPECT_EQ(look.rgb, c.rgb);
    }
    EXPECT_FLOAT_EQ(look.width, c.width);
    // Gamma rises with the width: 0.75 at 1.0, and 1 - 0.25 / 4 = 0.9375 at 2.0.
    EXPECT_FLOAT_EQ(look.gamma, c.width > 1.0f ? 1.0f - 0.25f / (c.width * c.width) : 0.75f);
  }
  // A weight of 255 (fill alpha 255) keeps the colour.
  Rules::BandCurveStyle opaque;
  opaque.fillAlpha = 255;
  EXPECT_EQ(Rules::bandCurveLook(0xFFF08010u, false, 255, opaque).rgb, 0xF08010u);
}

TEST(EQCurveRules, DynamicModesFollowTheBandsParameters) {
  Controller::BoolParamMemory off(false);
  Controller::EnumParamMemory mode(0, value_range<unsigned int>(0, 2));
  struct Case {
    bool hasOff, offOn, hasMode;
    unsigned modeValue;
    int current, expected;
  };
  // An off switch that is on wins with 0, whatever the mode says. Otherwise mode 1 gives 2 and
  // modes 0 and 2 give 1. With neither parameter the current value stays, as the last case shows
  // with 2.
  const Case cases[] = {
      {false, false, true, 0, 0, 1}, {false, false, true, 1, 0, 2}, {false, false, true, 2, 1, 1},
      {true, true, true, 1, 2, 0},   {true, false, true, 1, 0, 2},  {true, true, false, 0, 2, 0},
      {false, false, false, 0, 2, 2},
  };
  for (const Case& c : cases) {
    // Both parameters are shared by all cases, so both are set each time, even when the case
    // passes null for one.
    off.set(c.offOn);
    mode.set(c.modeValue);
    EXPECT_EQ(Rules::dynamicMode(c.current, c.hasOff ? &off : nullptr, c.hasMode ? &mode : nullptr), c.expected)
        << c.hasOff << c.offOn << c.hasMode << c.modeValue;
  }
}

TEST(EQCurveRules, PhaseWidgetSwitchesAndNoteLabels) {
  // A quarter of the width, rounded down, stays free on each side: 1003 / 4 = 250, so the strip
  // ends at 1003 - 250 - 1 = 752. An odd remainder widens the strip.
  EXPECT_EQ(Rules::phaseWidgetRect(1000), Rect(250, 749, 0, 24));
  EXPECT_EQ(Rules::phaseWidgetRect(1003), Rect(250, 752, 0, 24));
  const Rect strip = Rules::phaseWidgetRect(1000);
  // The buttons start 10 pixels inside the strip and follow each other every 166 pixels.
  EXPECT_EQ(Rules::extraCurveButtonX(strip, 0), 260);
  EXPECT_EQ(Rules::extraCurveButtonX(strip, 1), 260 + 166);
  EXPECT_EQ(Rules::extraCurveButtonX(strip, 2), 260 + 332);

  ASSERT_EQ(Rules::noteTable().size(), 8u);
  EXPECT_STREQ(Rules::noteTable()[0].text, "C1");
  EXPECT_FLOAT_EQ(Rules::noteTable()[3].hz, 261.63f);
  EXPECT_STREQ(Rules::noteTable()[7].text, "C8");

  struct Case {
    std::vector<Rules::PlacedLabel> kept;
    int x;
    bool keeps;
  };
  // A label is kept if it starts at or after the end of those already kept: {100, 20} ends at 120,
  // so 120 passes and 119 does not. At 150 the gap between two labels does not help, so labels
  // have to be offered from left to right.
  const Case cases[] = {
      {{}, -30, true},                   // the first label stays wherever it is
      {{{100, 20}}, 120, true},          // touching
      {{{100, 20}}, 119, false},         // overlapping
      {{{100, 20}, {200, 20}}, 150, false},  // ahead of a later one
      {{{100, 20}}, -1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Rules::keepsNoteLabel(c.kept, c.x), c.keeps) << c.x;
}

// A curve's stand-in: a window with the two signals the menu emits.
class MenuOwner : public UI::Window {
 public:
  MenuOwner(UI::Frame* frame, UI::Window* parent) : Window(frame, parent, "EQ Curve") { setBounds(50, 40, 300, 200); }
  Signal<> eqOptions, spectrumOptions;
};

class EQCurveOptionsMenu : public widget_test::WidgetFixture {
 protected:
  EQCurveOptionsMenu() {
    useTestFonts();
    // The menu has no parent, so the fixture deletes it itself. The item added next is there to
    // show that opening the options menu clears what an earlier use left behind.
    menu = new UI::Menu(frame, nullptr, "Active Menu", UI::MenuStyle::Framed);
    menu->addTextItem(String("Left over"), nullptr);
  }
  ~EQCurveOptionsMenu() override {
    // The frame lets go of the menu before it is deleted, so it is not left holding a dead pointer
    // while the base fixture is torn down.
    frame->setActiveMenu(nullptr);
    delete menu;
  }
  void clickItem(unsigned index) {
    // Item rectangles are relative to the menu while the mouse works in frame coordinates, hence
    // the menu's absolute position is added to the middle of the item. The index has to be that of
    // an existing item.
    const Rect r = menu->getItemRect(index);
    const Point p = menu->getAbsolutePosition() + Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    mouse(UI::MouseMove, p.x, p.y);
    mouse(UI::MouseLeftDown, p.x, p.y);
    mouse(UI::MouseLeftUp, p.x, p.y);
  }
  UI::Menu* menu;
};

TEST_F(EQCurveOptionsMenu, TheBackgroundMenuOffersBothDialogs) {
  auto* curve = new MenuOwner(frame, root);
  int eq = 0, spectrum = 0;
  curve->eqOptions.connect([&eq]() { ++eq; });
  curve->spectrumOptions.connect([&spectrum]() { ++spectrum; });
  // With no active menu set on the frame there is nothing to fill, and the call reports that by
  // returning false.
  EXPECT_FALSE(Rules::popupOptionsMenu(*curve, Point(10, 20), String("EQ Options"), curve->eqOptions,
                                       curve->spectrumOptions))
      << "no active menu";
  frame->setActiveMenu(menu);
  // Opened once per item, because a click closes the menu. The second pass also shows that items
  // are replaced and not appended: the count is still 2.
  for (unsigned item : {0u, 1u}) {
    ASSERT_TRUE(Rules::popupOptionsMenu(*curve, Point(10, 20), String("Dynamic EQ Options"), curve->eqOptions,
                                        curve->spectrumOptions));
    ASSERT_EQ(menu->getItemCount(), 2u);
    EXPECT_EQ(menu->getItemText(0)->getText().StdString(), "Dynamic EQ Options");
    EXPECT_EQ(menu->getItemText(1)->getText().StdString(), "Spectrum Options");
    EXPECT_TRUE(menu->isVisible());
    // The point is relative to the curve, which sits at (50, 40), so (10, 20) becomes (60, 60).
    EXPECT_EQ(menu->getAbsolutePosition(), Point(60, 60));
    clickItem(item);
    EXPECT_FALSE(menu->isVisible());
  }
  // One each, so every item reaches its own signal only, and the handlers from the first opening
  // do not fire again in the second.
  EXPECT_EQ(eq, 1);
  EXPECT_EQ(spectrum, 1);
}

// A click on the open menu after its curve has gone reaches nothing (under
// ASan a handler bound to the dead curve's signals would fault).
TEST_F(EQCurveOptionsMenu, ItsItemsDoNotOutliveTheCurve) {
  frame->setActiveMenu(menu);
  auto* curve = new MenuOwner(frame, root);
  ASSERT_TRUE(
      Rules::popupOptionsMenu(*curve, Point(10, 20), String("EQ Options"), curve->eqOptions, curve->spectrumOptions));
  // The curve goes while its menu is still open, which is the order the test is about. The click
  // that follows must still close the menu.
  delete curve;
  clickItem(0);
  EXPECT_FALSE(menu->isVisible());
}

}  // namespace
