#include "Varnel/plugin/src/VarnelPlugin/UI/SoundField/SurroundMeter.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/CorrelationMeter.h"
#include "controller/Param.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/TestElementHost.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronLabel.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Ormelin::DSP::Meter::Level::Level;
using Ormelin::DSP::Meter::Level::SurroundResult;
using Ormelin::DSP::Meter::Phase::CorrelationResult;
using Ormelin::DSP::Meter::Phase::Phase;
using UI::Varnel::SurroundMeter;

constexpr float kPi = 3.14159265358979f;
constexpr unsigned kBackground = 0xFF202020u;

std::string str(const String& s) { return s.StdString(); }
float linear(float dB) { return std::pow(10.0f, dB / 20.0f); }
int red(uint32_t argb) { return int(argb >> 16 & 0xFF); }

// A level element whose reported configuration and channel count the test
// changes, as a host's new layout would.
class SwitchableLevel : public Level {
 public:
  SwitchableLevel(::DSP::ElementHost* host, ::DSP::ChannelConfig config)
      : Level(host, config, String("Input/Output Level"), 2, false, 48000.0f, -24.0f, 6, false,
              checked_value<bool>(true), checked_value<bool>(true), checked_value<bool>(true),
              checked_value<bool>(true)),
        config(config),
        channels(::DSP::GetChannelCount(config)) {}
  ::DSP::ChannelConfig GetChannelConfig() const noexcept override { return config; }
  unsigned GetNumChannels() const noexcept override { return channels; }
  ::DSP::ChannelConfig config;
  unsigned channels;
};

class SurroundMeterTest : public widget_test::WidgetFixture {
 protected:
  SurroundMeterTest() {
    useTestFonts();
    canvas->createFont(2, widget_test::testFont("DejaVuSans.ttf", 8.0f));
    canvas->setPaletteColor(String("LabelTextColor"), 0xFFC8C8B4u);
  }
  ~SurroundMeterTest() override {
    delete meter;
    meter = nullptr;
  }

  SurroundMeter* open(::DSP::ChannelConfig config, int side = 200) {
    level = std::make_unique<SwitchableLevel>(&host, config);
    phase = std::make_unique<Phase>(&host, config, String("Phase"), 48000.0f);
    meter = new SurroundMeter(frame, root, String("Surround Meter"), level.get(), phase.get(), &state);
    meter->setBounds(0, 0, side, side);
    return meter;
  }
  // One batch of records with the values given (element order), as the
  // element's UI pump delivers it.
  void surround(const std::vector<std::vector<float>>& records) {
    std::vector<SurroundResult> made(records.size());
    std::vector<SurroundResult*> batch;
    for (size_t i = 0; i < records.size(); ++i) {
      std::copy(records[i].begin(), records[i].end(), made[i].values.begin());
      batch.push_back(&made[i]);
    }
    level->GetSurroundDelegate().resultSignal(level.get(), batch);
  }
  void correlate(const std::vector<CorrelationResult>& values) {
    std::vector<CorrelationResult> made = values;
    std::vector<CorrelationResult*> batch;
    for (auto& r : made) batch.push_back(&r);
    phase->GetCorrelationDelegate().resultSignal(phase.get(), batch);
  }
  static CorrelationResult pair(unsigned a, unsigned b, float value) {
    CorrelationResult r;
    r.channelA = a;
    r.channelB = b;
    r.value = value;
    return r;
  }
  Controller::ControllerSet& ui() { return *state.GetControllerSet(); }
  // Distance of jellyfish point d from the centre.
  float jellyRadius(unsigned d) const {
    const float cx = 0.5f * float(meter->getWidth()), cy = 0.5f * float(meter->getHeight());
    return std::hypot(meter->getJellyfishX()[d] - cx, meter->getJellyfishY()[d] - cy);
  }
  // The pixel at a distance from the centre in the direction of an angle.
  static uint32_t pixelAt(const golden::Pixels& p, float degrees, float distance) {
    const float t = degrees * kPi / 180.0f;
    return p.at(int(std::lround(100.0f + distance * std::sin(t))), int(std::lround(100.0f - distance * std::cos(t))));
  }

  TestSupport::TestElementHost host{String("Surround meter test"), 1024};
  DSP::HudState::HudState state{&host, DSP::kChannelConfigStereo, 48000.0f};
  std::unique_ptr<SwitchableLevel> level;
  std::unique_ptr<Phase> phase;
  SurroundMeter* meter = nullptr;
};

// At 200 x 200 the margin is 6 and 0 dB lies on R0 = 82.
TEST_F(SurroundMeterTest, LevelsMapToRadiiOnAQuadraticLawFromMinus60ToZeroDecibels) {
  open(1);
  EXPECT_FLOAT_EQ(meter->getMargin(), 6.0f);
  const struct {
    float dB, radius;
  } rows[] = {
      {-400.0f, 0.0f}, {-60.0f, 0.0f}, {-59.9f, 82.0f * (0.1f / 60.0f) * (0.1f / 60.0f)},
      {-30.0f, 82.0f / 4.0f}, {-20.0f, 82.0f * 4.0f / 9.0f}, {-10.0f, 82.0f * 25.0f / 36.0f},
      {0.0f, 82.0f}, {12.0f, 82.0f},
  };
  for (const auto& r : rows) EXPECT_NEAR(meter->radiusForLevel(r.dB), r.radius, 1e-4f) << r.dB;
  EXPECT_EQ(SurroundMeter::levelToDB(0.0f), -400.0f);
  EXPECT_EQ(SurroundMeter::levelToDB(9e-21f), -400.0f);
  EXPECT_NEAR(SurroundMeter::levelToDB(0.1f), -20.0f, 1e-4f);
  EXPECT_NEAR(SurroundMeter::levelToDB(1.0f), 0.0f, 1e-6f);
}

TEST_F(SurroundMeterTest, EachLayoutHasItsChannelsAnglesLabelsAndMatrix) {
  using L = SurroundMeter::Layout;
  const struct {
    ::DSP::ChannelConfig config;
    L layout;
    unsigned n, side;
    std::vector<float> angles;
    std::vector<std::string> labels;
  } rows[] = {
      {0, L::kMono, 2, 2, {-90, 90}, {"L", "R"}},
      {1, L::kStereo, 2, 2, {-90, 90}, {"L", "R"}},
      {3, L::kLRC, 3, 3, {-72, 0, 72}, {"L", "C", "R"}},
      {4, L::kQuad, 4, 4, {-72, 72, 144, 216}, {"L", "R", "Rs", "Ls"}},
      {5, L::kFive, 5, 5, {-72, 0, 72, 144, 216}, {"L", "C", "R", "Rs", "Ls"}},
      {6, L::kFiveOne, 5, 6, {-72, 0, 72, 144, 216}, {"L", "C", "R", "Rs", "Ls"}},
      // No layout of its own: the element's channels, no angles, no names.
      {2, L::kOther, 2, 2, {0, 0}, {"", ""}},
      {7, L::kOther, 7, 7, std::vector<float>(7, 0.0f), std::vector<std::string>(7, "")},
      {36, L::kOther, 5, 6, std::vector<float>(5, 0.0f), std::vector<std::string>(5, "")},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.config);
    open(r.config);
    EXPECT_EQ(meter->getLayout(), r.layout);
    EXPECT_EQ(meter->isMono(), r.config == 0);
    EXPECT_EQ(meter->displayedChannelCount(), r.n);
    EXPECT_EQ(meter->getMatrixSide(), r.side);
    EXPECT_EQ(meter->getAngles(), r.angles);
    ASSERT_EQ(meter->getChannelLabelCount(), r.n);
    EXPECT_EQ(meter->getChannelPositions().size(), r.n);
    for (unsigned i = 0; i < r.n; ++i) {
      UI::SaffronLabel* label = meter->getChannelLabel(i);
      EXPECT_EQ(str(label->getName()), "Channel " + std::to_string(i + 1) + " Label");
      EXPECT_EQ(str(label->getText()), r.labels[i]);
      EXPECT_EQ(label->getWidth(), 15);
      EXPECT_TRUE(label->isPreRendered());
      EXPECT_EQ(label->getParent(), meter);
    }
    // Bands only where the layout has them.
    EXPECT_EQ(SurroundMeter::bandsFor(r.layout).empty(), r.layout == L::kOther);
    delete meter;
    meter = nullptr;
  }
}

TEST_F(SurroundMeterTest, RecordsAreRewrittenIntoDisplayOrder) {
  const struct {
    ::DSP::ChannelConfig config;
    std::vector<float> in, out;
  } rows[] = {
      {1, {1, 2}, {1, 2}},
      {3, {1, 2, 3}, {1, 3, 2}},
      {4, {1, 2, 3, 4}, {1, 2, 4, 3}},
      {5, {1, 2, 3, 4, 5}, {1, 3, 2, 5, 4}},
      // The LFE moves behind the five displayed channels.
      {6, {1, 2, 3, 4, 5, 6}, {1, 3, 2, 6, 5, 4}},
      {7, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.config);
    open(r.config);
    std::vector<float> v = r.in;
    meter->toDisplayOrder(v);
    EXPECT_EQ(v, r.out);
    // Delivered records end in display order, kept that way as the newest.
    surround({r.in});
    for (size_t i = 0; i < r.out.size(); ++i) EXPECT_EQ(meter->getLevels()[i], r.out[i]) << i;
    ASSERT_EQ(meter->SurroundSubscription::getStored().size(), 1u);
    EXPECT_EQ(meter->SurroundSubscription::getStored()[0].values[0], r.out[0]);
    EXPECT_EQ(meter->SurroundSubscription::getStored()[0].values[1], r.out[1]);
    delete meter;
    meter = nullptr;
  }
}

TEST_F(SurroundMeterTest, ArcRowsRunFromTheFirstChannelAndRowTwoSpansTheFrontOfFiveChannels) {
  open(6);
  for (unsigned k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const SurroundMeter::ArcRow& row = meter->getArcRow(k);
    EXPECT_EQ(row.first, 0u);
    EXPECT_EQ(row.end, k < 2 ? 720u : 288u);  // row 2 ends before R at 72 degrees
    // Point 144 lies at the front (0 degrees), (3 - k) margins in from the edge.
    EXPECT_NEAR(row.x[144], 100.0f, 1e-3f);
    EXPECT_NEAR(row.y[144], float(3 - k) * 6.0f, 1e-3f);
    // Point 0 at the first channel, -72 degrees.
    const float r = 100.0f - float(3 - k) * 6.0f;
    EXPECT_NEAR(row.x[0], 100.0f + r * std::sin(-72.0f * kPi / 180.0f), 1e-3f);
    EXPECT_NEAR(row.y[0], 100.0f - r * std::cos(-72.0f * kPi / 180.0f), 1e-3f);
  }
  // The full rows close on point 0.
  EXPECT_EQ(meter->getArcRow(0).x[719], meter->getArcRow(0).x[0]);
  EXPECT_EQ(meter->getArcRow(1).y[719], meter->getArcRow(1).y[0]);
  delete meter;
  open(1);
  EXPECT_EQ(meter->getArcRow(2).end, 720u);
  EXPECT_NEAR(meter->getArcRow(0).x[0], 18.0f, 1e-3f);  // -90 degrees on R0
}

TEST_F(SurroundMeterTest, SpokesChannelLabelsAndRingLabelsArePlacedByTheirAngles) {
  open(5);
  // L and R reach row 2 (one margin in), the others row 1.
  const std::vector<UI::Point> expected = {{10, 70}, {100, 12}, {189, 70}, {151, 171}, {48, 171}};
  ASSERT_EQ(meter->getChannelPositions().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(meter->getChannelPositions()[i].x, expected[i].x) << i;
    EXPECT_EQ(meter->getChannelPositions()[i].y, expected[i].y) << i;
  }
  // C's label is centred 15 px in from the top edge: left = 100 - 7.
  UI::SaffronLabel* c = meter->getChannelLabel(1);
  EXPECT_EQ(c->getRect().left, 100 - 7);
  EXPECT_EQ(c->getRect().top, 15 - c->getHeight() / 2);

  const char* const texts[] = {"-10.0", "-20.0", "-30.0"};
  const int tops[] = {158, 138, 122};  // 2 px below each ring's lowest point
  for (unsigned j = 0; j < 3; ++j) {
    UI::Text* label = meter->getRingLabel(j);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(str(label->getName()), "Surround Meter Ring Label " + std::to_string(j));
    EXPECT_EQ(str(label->getText()), texts[j]);
    EXPECT_EQ(label->getRect().top, tops[j]);
    EXPECT_EQ(label->getRect().left, 100 - label->getWidth() / 2);
  }
  delete meter;
  open(1);
  EXPECT_EQ(meter->getChannelPositions()[0].x, 12);  // stereo: both at two margins
  EXPECT_EQ(meter->getChannelPositions()[1].x, 188);
}

TEST_F(SurroundMeterTest, RingLabelsShowOnlyWhileTheStereoPanelIsMaximised) {
  open(6);
  auto shown = [&] {
    const bool s = meter->getRingLabel(0)->isVisible();
    for (unsigned j = 1; j < 3; ++j) EXPECT_EQ(meter->getRingLabel(j)->isVisible(), s);
    return s;
  };
  Controller::EnumParam* panel = ui().getEnumController(String("Maximized Panel"));
  Controller::BoolParam* maximized = ui().getBoolController(String("Is Panel Maximized"));
  EXPECT_FALSE(shown());
  maximized->set(true);  // panel 0 is maximised
  EXPECT_FALSE(shown());
  panel->set(1);
  EXPECT_TRUE(shown());
  panel->set(3);
  EXPECT_FALSE(shown());
  panel->set(1);
  maximized->set(false);
  EXPECT_FALSE(shown());
  // A meter made while the panel is maximised shows them at once.
  maximized->set(true);
  delete meter;
  open(6);
  EXPECT_TRUE(shown());
}

TEST_F(SurroundMeterTest, TheJellyfishFollowsTheLevelsInterpolatedBetweenNeighbours) {
  const float r20 = 82.0f * 4.0f / 9.0f;
  const struct {
    const char* what;
    ::DSP::ChannelConfig config;
    std::vector<float> values;
    // (degree index d, radius)
    std::vector<std::pair<unsigned, float>> points;
  } rows[] = {
      {"stereo, equal levels: a circle", 1, {0.1f, 0.1f}, {{0, r20}, {90, r20}, {180, r20}, {270, r20}, {359, r20}}},
      {"mono: both sides take the one channel", 0, {0.1f}, {{0, r20}, {45, r20}, {180, r20}, {300, r20}}},
      // 5.0: centre alone at 0 dB, at d = 72 (0 degrees); halfway to L the
      // level is 0.5 (-6.02 dB), and nothing reaches past L and R.
      {"5.0, centre only", 5, {0, 0, 1, 0, 0},
       {{72, 82.0f}, {36, 82.0f * std::pow((-6.0206f + 60.0f) / 60.0f, 2.0f)}, {0, 0.0f}, {144, 0.0f}, {216, 0.0f}}},
      // Quad: between Ls (216) and L (288 = -72) the closing span.
      {"quad, Ls only", 4, {0, 0, 1, 0}, {{288, 82.0f}, {324, 82.0f * std::pow((-6.0206f + 60.0f) / 60.0f, 2.0f)}, {0, 0.0f}}},
      // 5.1: the LFE is received but never drawn.
      {"5.1, LFE only", 6, {0, 0, 0, 1, 0, 0}, {{0, 0.0f}, {72, 0.0f}, {200, 0.0f}}},
      {"silence", 6, {0, 0, 0, 0, 0, 0}, {{0, 0.0f}, {100, 0.0f}}},
      // No angles: the levels meet across the whole turn.
      {"seven channels", 7, {1, 0, 0, 0, 0, 0, 0}, {{0, 82.0f}, {180, 82.0f * std::pow((-6.0206f + 60.0f) / 60.0f, 2.0f)}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    open(r.config);
    // Before any record every point lies at the widget's origin.
    EXPECT_EQ(meter->getJellyfishX()[100], 0.0f);
    EXPECT_EQ(meter->getJellyfishY()[100], 0.0f);
    surround({r.values});
    for (const auto& p : r.points) EXPECT_NEAR(jellyRadius(p.first), p.second, 0.02f) << p.first;
    for (unsigned d = 0; d < 361; ++d) {
      ASSERT_TRUE(std::isfinite(meter->getJellyfishX()[d])) << d;
      ASSERT_TRUE(std::isfinite(meter->getJellyfishY()[d])) << d;
    }
    EXPECT_EQ(meter->getJellyfishX()[360], meter->getJellyfishX()[0]);
    EXPECT_EQ(meter->getJellyfishY()[360], meter->getJellyfishY()[0]);
    delete meter;
    meter = nullptr;
  }
}

TEST_F(SurroundMeterTest, ThePingPongPointIsTheLevelWeightedMeanDirectionOnTheZeroDecibelRadius) {
  const struct {
    const char* what;
    ::DSP::ChannelConfig config;
    std::vector<std::vector<float>> batch;
    float x, y;
  } rows[] = {
      {"equal stereo", 1, {{0.3f, 0.3f}}, 100.0f, 100.0f},
      {"mono", 0, {{0.3f}}, 100.0f, 100.0f},
      {"silence sits at the centre", 6, {{0, 0, 0, 0, 0, 0}}, 100.0f, 100.0f},
      {"left only (5.0)", 5, {{1, 0, 0, 0, 0}}, 22.0133667f, 74.6606064f},
      {"left and right: the front on R0 cos 72", 5, {{1, 1, 0, 0, 0}}, 100.0f, 100.0f - 82.0f * 0.309017f},
      // Only the newest record of a batch places the point.
      {"newest of a batch", 1, {{1, 0}, {0, 1}}, 182.0f, 100.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    open(r.config);
    EXPECT_FALSE(meter->hasPingPong());
    surround(r.batch);
    EXPECT_TRUE(meter->hasPingPong());
    EXPECT_NEAR(meter->getPingPongX(), r.x, 1e-3f);
    EXPECT_NEAR(meter->getPingPongY(), r.y, 1e-3f);
    delete meter;
    meter = nullptr;
  }
}

TEST_F(SurroundMeterTest, CorrelationsFillTheSymmetricMatrixAndIndicesOutsideItAreIgnored) {
  open(6);
  ASSERT_EQ(meter->getMatrixSide(), 6u);
  correlate({pair(0, 2, -0.5f), pair(4, 5, 0.25f), pair(1, 6, -1.0f), pair(7, 7, 1.0f), pair(5, 5, 1.0f)});
  EXPECT_EQ(meter->correlation(0, 2), -0.5f);
  EXPECT_EQ(meter->correlation(2, 0), -0.5f);
  EXPECT_EQ(meter->correlation(5, 4), 0.25f);
  EXPECT_EQ(meter->correlation(5, 5), 1.0f);
  EXPECT_EQ(meter->correlation(1, 6), 0.0f);
  // A later value replaces the entry.
  correlate({pair(2, 0, 0.75f)});
  EXPECT_EQ(meter->correlation(0, 2), 0.75f);
}

TEST_F(SurroundMeterTest, BandColoursAndTheLevelGate) {
  const struct {
    float c;
    uint32_t color;
  } colours[] = {
      {-1.0f, 0xFFFF0000u}, {-0.5f, 0xFF7F0000u}, {-0.001f, 0xFF000000u}, {0.0f, 0x19FF0000u},
      {0.9f, 0x19FF0000u},  {NAN, 0x19FF0000u},   {-1.5f, 0xFFFF0000u},
  };
  for (const auto& c : colours) EXPECT_EQ(SurroundMeter::bandColor(c.c), c.color) << c.c;

  open(5);
  // Before any surround record no gate applies.
  EXPECT_EQ(meter->gatedCorrelation(0, 1, -1.0f), -1.0f);
  // Element order L R C Ls Rs; displayed L C R Rs Ls.
  const float atGate = linear(-50.0f) * 1.0001f;
  surround({{atGate, linear(-20.0f), linear(-50.2f), 0.0f, 1.0f}});
  EXPECT_EQ(meter->gatedCorrelation(0, 3, -1.0f), -1.0f);  // L at -50 dB passes, Rs at 0 dB
  EXPECT_EQ(meter->gatedCorrelation(2, 3, -0.5f), -0.5f);  // R at -20 dB
  EXPECT_EQ(meter->gatedCorrelation(0, 1, -1.0f), 0.0f);   // C at -50.2 dB
  EXPECT_EQ(meter->gatedCorrelation(2, 4, -1.0f), 0.0f);   // Ls silent
  surround({{0, 0, 0, 0, 0}});
  for (unsigned a = 0; a < 5; ++a) EXPECT_EQ(meter->gatedCorrelation(a, (a + 1) % 5, -1.0f), 0.0f);
}

// A band lies between the rows of its pair and takes that pair's
// correlation: -1 on exactly one pair paints only its band opaque red.
TEST_F(SurroundMeterTest, EachBandTakesTheCorrelationOfItsOwnPair) {
  const float inner = 85.0f, outer = 91.0f;  // between rows 0 and 1, and rows 1 and 2
  struct Band {
    float angle, distance;
  };
  const struct {
    const char* what;
    ::DSP::ChannelConfig config;
    unsigned a, b;  // element channels
    // Every band of the layout; the first `painted` take the pair's value.
    std::vector<Band> bands;
    size_t painted;
  } rows[] = {
      // Both stereo bands (front and back) take the one pair.
      {"stereo L-R", 1, 0, 1, {{0, inner}, {180, inner}}, 2},
      {"LRC L-C", 3, 0, 2, {{-36, inner}, {36, inner}, {180, inner}}, 1},
      {"LRC R-L closing", 3, 1, 0, {{180, inner}, {-36, inner}, {36, inner}}, 1},
      {"quad R-Rs", 4, 1, 3, {{108, inner}, {0, inner}, {180, inner}, {252, inner}}, 1},
      {"quad Ls-L", 4, 2, 0, {{252, inner}, {0, inner}, {108, inner}, {180, inner}}, 1},
      {"5.0 L-R outer", 5, 0, 1, {{30, outer}, {-36, inner}, {36, inner}, {108, inner}, {180, inner}, {252, inner}}, 1},
      {"5.0 Rs-Ls", 5, 4, 3, {{180, inner}, {-36, inner}, {36, inner}, {30, outer}, {108, inner}, {252, inner}}, 1},
      {"5.1 R-Rs", 6, 1, 5, {{108, inner}, {-36, inner}, {36, inner}, {30, outer}, {180, inner}, {252, inner}}, 1},
      {"5.1 Rs-Ls", 6, 5, 4, {{180, inner}, {-36, inner}, {36, inner}, {30, outer}, {108, inner}, {252, inner}}, 1},
      {"5.1 Ls-L", 6, 4, 0, {{252, inner}, {-36, inner}, {36, inner}, {30, outer}, {108, inner}, {180, inner}}, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    open(r.config);
    correlate({pair(r.a, r.b, -1.0f)});
    const golden::Pixels p = render(meter, kBackground);
    for (size_t i = 0; i < r.bands.size(); ++i) {
      const int value = red(pixelAt(p, r.bands[i].angle, r.bands[i].distance));
      if (i < r.painted)
        EXPECT_GT(value, 240) << "band at " << r.bands[i].angle;
      else
        EXPECT_LT(value, 80) << "band at " << r.bands[i].angle;
    }
    delete meter;
    meter = nullptr;
  }
}

TEST_F(SurroundMeterTest, WithoutRecordsTheRingsArcsAndSpokesAreDrawnButNoPoint) {
  open(6);
  auto whiteNearCentre = [](const golden::Pixels& p) {
    int count = 0;
    for (int y = 97; y <= 103; ++y)
      for (int x = 97; x <= 103; ++x)
        if ((p.at(x, y) & 0xFFFFFFu) == 0xFFFFFFu) ++count;
    return count;
  };
  const golden::Pixels p = render(meter, kBackground);
  // Row 0 at the front, the -20 dB ring below it, a spoke on its way to C.
  EXPECT_NE(pixelAt(p, 0, 82.0f), kBackground);
  EXPECT_NE(pixelAt(p, 0, 82.0f * 4.0f / 9.0f), kBackground);
  EXPECT_NE(p.at(100, 50), kBackground);
  EXPECT_EQ(whiteNearCentre(p), 0);
  surround({{0, 0, 0, 0, 0, 0}});
  EXPECT_GE(whiteNearCentre(render(meter, kBackground)), 5);  // the point at C
}

// A 5.1 batch: the levels fall from the front round to the back, the LFE is
// loud but not drawn, and the pairs carry a spread of correlations.
TEST_F(SurroundMeterTest, AFiveOneBatchLooksAsDrawn) {
  ui().getBoolController(String("Is Panel Maximized"))->set(true);
  ui().getEnumController(String("Maximized Panel"))->set(1);
  open(6);
  correlate({pair(0, 1, 0.8f), pair(0, 2, -0.3f), pair(1, 2, -0.6f), pair(1, 5, 0.2f), pair(4, 5, -1.0f),
             pair(0, 4, 0.0f)});
  surround({{linear(-12.0f), linear(-10.0f), linear(-6.0f), 1.0f, linear(-30.0f), linear(-20.0f)},
            {linear(-8.0f), linear(-14.0f), linear(-3.0f), 1.0f, linear(-25.0f), linear(-18.0f)}});
  EXPECT_TRUE(matchesGolden(render(meter, kBackground), "surround-meter-5.1"));
}

// Audio through the elements: only Rs (element channel 5) carries a
// half-scale sine; its level (sqrt(2) x RMS) reaches displayed slot 3 and
// pulls the shape and the dot towards 144 degrees.
TEST_F(SurroundMeterTest, MeasuredFiveOneAudioReachesTheMeterInDisplayOrder) {
  host.forceProcessing = true;
  open(6);
  const unsigned block = 480;
  std::vector<std::vector<float>> audio(6, std::vector<float>(block, 0.0f));
  std::vector<float*> ptrs;
  for (auto& c : audio) ptrs.push_back(c.data());
  for (unsigned done = 0; done < 48000; done += block) {
    for (unsigned i = 0; i < block; ++i)
      audio[5][i] = 0.5f * std::sin(2.0f * kPi * 997.0f * float(done + i) / 48000.0f);
    host.ProcessBlock(*level, block, ptrs.data());
    host.ProcessBlock(*phase, block, ptrs.data());
    level->UpdateUI();
    phase->UpdateUI();
  }
  for (int i = 0; i < 2; ++i) {
    host.ProcessBlock(*level, 0, ptrs.data());
    host.ProcessBlock(*phase, 0, ptrs.data());
    level->UpdateUI();
    phase->UpdateUI();
  }
  ASSERT_TRUE(meter->hasPingPong());
  EXPECT_NEAR(meter->getLevels()[3], 0.5f, 0.01f);
  for (unsigned slot : {0u, 1u, 2u, 4u, 5u}) EXPECT_LT(meter->getLevels()[slot], 1e-4f) << slot;
  EXPECT_NEAR(jellyRadius(216), meter->radiusForLevel(SurroundMeter::levelToDB(0.5f)), 0.5f);
  EXPECT_LT(jellyRadius(36), 0.5f);
  EXPECT_NEAR(meter->getPingPongX(), 100.0f + 82.0f * std::sin(144.0f * kPi / 180.0f), 0.01f);
  EXPECT_NEAR(meter->getPingPongY(), 100.0f - 82.0f * std::cos(144.0f * kPi / 180.0f), 0.01f);
  EXPECT_NEAR(meter->correlation(5, 5), 1.0f, 1e-3f);
}

// The correlation meter and the surround meter share the phase element's
// correlation stream: the surround meter going first leaves the
// correlation meter measuring.
TEST_F(SurroundMeterTest, TheCorrelationMeterKeepsMeasuringAfterTheSurroundMeterGoes) {
  host.forceProcessing = true;
  open(2);
  UI::Varnel::CorrelationMeter strip(frame, root, String("Correlation Meter"), &host, nullptr, phase.get());
  std::vector<float> left(480), right(480);
  float* ptrs[2] = {left.data(), right.data()};
  auto feed = [&](float sign) {
    for (unsigned done = 0; done < 48000; done += 480) {
      for (unsigned i = 0; i < 480; ++i) {
        left[i] = 0.5f * std::sin(2.0f * kPi * 997.0f * float(done + i) / 48000.0f);
        right[i] = sign * left[i];
      }
      host.ProcessBlock(*phase, 480, ptrs);
      phase->UpdateUI();
    }
  };
  feed(1.0f);
  EXPECT_NEAR(strip.getLastCorrelation(), 1.0f, 1e-3f);
  EXPECT_NEAR(meter->correlation(0, 1), 1.0f, 1e-3f);

  delete meter;
  meter = nullptr;
  feed(-1.0f);
  EXPECT_NEAR(strip.getLastCorrelation(), -1.0f, 1e-3f) << "the stream stopped with the surround meter";
}

// ---- Decisions: the channel set ------------------------------------------------

TEST_F(SurroundMeterTest, AtMost24ChannelsAreDisplayed) {
  open(32);  // 24 discrete channels
  EXPECT_EQ(meter->displayedChannelCount(), 24u);
  level->channels = 30;
  surround({std::vector<float>(24, 0.5f)});
  EXPECT_EQ(meter->displayedChannelCount(), 24u);
  EXPECT_EQ(meter->getAngles().size(), 24u);
  EXPECT_EQ(meter->getChannelLabelCount(), 24u);
  EXPECT_EQ(meter->getMatrixSide(), 24u);
  EXPECT_EQ(meter->getShortRecords(), 0u);
  EXPECT_NEAR(jellyRadius(10), meter->radiusForLevel(SurroundMeter::levelToDB(0.5f)), 0.02f);
  correlate({pair(23, 29, -1.0f), pair(22, 23, 0.5f)});
  EXPECT_EQ(meter->correlation(22, 23), 0.5f);
  render(meter);
}

TEST_F(SurroundMeterTest, TheChannelSetIsMadeAgainWhenTheElementsConfigurationChanges) {
  open(1);
  surround({{0.5f, 0.5f}});
  EXPECT_EQ(meter->getChannelSetBuilds(), 1u);
  ASSERT_EQ(meter->displayedChannelCount(), 2u);

  // The element now delivers 5.1.
  level->config = 6;
  level->channels = 6;
  // What the old set measured is not drawn with the new one.
  meter->setBounds(0, 0, 201, 201);
  EXPECT_EQ(meter->getChannelSetBuilds(), 2u);
  EXPECT_EQ(meter->getLayout(), SurroundMeter::Layout::kFiveOne);
  EXPECT_FALSE(meter->hasPingPong());
  EXPECT_EQ(meter->getJellyfishX()[0], 0.0f);
  render(meter);

  surround({{0, 0, 1, 0, 0, 0}});
  EXPECT_EQ(meter->displayedChannelCount(), 5u);
  EXPECT_EQ(meter->getMatrixSide(), 6u);
  ASSERT_EQ(meter->getChannelLabelCount(), 5u);
  EXPECT_EQ(str(meter->getChannelLabel(4)->getText()), "Ls");
  EXPECT_EQ(meter->getChannelPositions().size(), 5u);
  EXPECT_EQ(meter->getArcRow(2).end, 288u);
  EXPECT_NEAR(jellyRadius(72), meter->radiusForLevel(0.0f), 0.02f);
  correlate({pair(4, 5, -1.0f)});
  EXPECT_EQ(meter->correlation(5, 4), -1.0f);
  // The old labels are gone from the window.
  EXPECT_EQ(meter->findChild(String("Channel 5 Label")), meter->getChannelLabel(4));
  unsigned channelLabels = 0;
  for (UI::Window* w : meter->getChildren())
    if (dynamic_cast<UI::SaffronLabel*>(w)) ++channelLabels;
  EXPECT_EQ(channelLabels, 5u);
  render(meter);

  // Back to mono: two displayed channels again.
  level->config = 0;
  level->channels = 1;
  correlate({pair(0, 0, 1.0f)});
  EXPECT_EQ(meter->displayedChannelCount(), 2u);
  EXPECT_TRUE(meter->isMono());
  EXPECT_EQ(meter->getChannelSetBuilds(), 3u);
  surround({{0.1f}});
  EXPECT_NEAR(jellyRadius(180), 82.0f * 4.0f / 9.0f * 201.0f / 200.0f, 0.05f);
}

TEST_F(SurroundMeterTest, RecordsShorterThanTheDisplayedSetAreCountedAndIgnored) {
  open(0);
  std::vector<SurroundResult> made(1);
  made[0].values.assign(1, 0.5f);
  std::vector<SurroundResult*> batch{&made[0]};
  level->GetSurroundDelegate().resultSignal(level.get(), batch);
  EXPECT_EQ(meter->getShortRecords(), 1u);
  EXPECT_FALSE(meter->hasPingPong());
  EXPECT_EQ(meter->getLevels()[0], 0.0f);
  render(meter);
  delete meter;

  open(6);
  made[0].values.assign(5, 0.5f);
  level->GetSurroundDelegate().resultSignal(level.get(), batch);
  EXPECT_EQ(meter->getShortRecords(), 1u);
  EXPECT_FALSE(meter->hasPingPong());
  // The stored short record is not drawn at the next layout either.
  meter->setBounds(0, 0, 180, 180);
  EXPECT_EQ(meter->getJellyfishX()[0], 0.0f);
}

TEST_F(SurroundMeterTest, NonFiniteValuesCountAsSilenceAndAreCounted) {
  open(1);
  surround({{NAN, INFINITY}});
  EXPECT_EQ(meter->getNonFiniteValues(), 2u);
  EXPECT_NEAR(meter->getPingPongX(), 100.0f, 1e-4f);
  for (unsigned d = 0; d < 361; ++d) ASSERT_TRUE(std::isfinite(meter->getJellyfishX()[d]));
}

// A non-finite correlation would colour its band as correlated; it leaves
// the pair's last value and is counted.
TEST_F(SurroundMeterTest, NonFiniteCorrelationsKeepThePairsLastValueAndAreCounted) {
  open(6);
  correlate({pair(0, 2, -0.5f), pair(4, 5, -1.0f)});
  correlate({pair(0, 2, NAN), pair(5, 4, INFINITY), pair(1, 3, -INFINITY), pair(0, 1, -0.25f)});
  EXPECT_EQ(meter->correlation(0, 2), -0.5f);
  EXPECT_EQ(meter->correlation(4, 5), -1.0f);
  EXPECT_EQ(meter->correlation(1, 3), 0.0f);
  EXPECT_EQ(meter->correlation(1, 0), -0.25f) << "finite values of the same batch are taken";
  EXPECT_EQ(meter->getNonFiniteCorrelations(), 3u);
  EXPECT_EQ(SurroundMeter::bandColor(meter->correlation(0, 2)), 0xFF7F0000u);
}

// The intake of a 5.1 batch and its correlations makes no heap call. (The
// drawing goes through the anti-aliased renderer, whose stroke and path
// storage is its own.)
TEST_F(SurroundMeterTest, TheResultHooksAllocateNothing) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  open(6);
  std::vector<SurroundResult> made(8);
  std::vector<SurroundResult*> batch;
  for (size_t i = 0; i < made.size(); ++i) {
    for (unsigned c = 0; c < 6; ++c) made[i].values[c] = 0.05f * float(c + i + 1);
    batch.push_back(&made[i]);
  }
  std::vector<CorrelationResult> pairs = {pair(0, 1, 0.5f), pair(1, 5, -0.5f), pair(4, 5, -1.0f)};
  std::vector<CorrelationResult*> correlations;
  for (auto& r : pairs) correlations.push_back(&r);
  TestSupport::HeapCounter::Begin();
  meter->onSurroundResults(batch);
  meter->onCorrelationResults(correlations);
  EXPECT_EQ(TestSupport::HeapCounter::End(), 0u);
  EXPECT_TRUE(meter->hasPingPong());
}

}  // namespace
