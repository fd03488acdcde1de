#include <gtest/gtest.h>

#include <cmath>

#include "TsBase/Util/Timecode.h"

using namespace Util;

namespace {
struct Label {
  unsigned h, m, s;
  int frame;
};
void ExpectLabel(const Timecode& t, const Label& l) {
  EXPECT_EQ(t.hours, l.h);
  EXPECT_EQ(t.minutes, l.m);
  EXPECT_EQ(t.seconds, l.s);
  EXPECT_EQ(static_cast<int>(std::floor(t.frames)), l.frame);
}
Timecode Tc(unsigned h, unsigned m, unsigned s, float f) {
  Timecode t;
  t.hours = h;
  t.minutes = m;
  t.seconds = s;
  t.frames = f;
  return t;
}
}  // namespace

TEST(Timecode, DropFrameLabelsAroundSkippedFrames) {
  struct Case {
    double frame;
    Label label;
  };
  const Case cases[] = {
      {1799, {0, 0, 59, 29}}, {1800, {0, 1, 0, 2}}, {1801, {0, 1, 0, 3}},   {1828, {0, 1, 1, 0}},
      {17981, {0, 9, 59, 29}}, {17982, {0, 10, 0, 0}}, {6 * 17982, {1, 0, 0, 0}}, {6 * 17982 + 1800, {1, 1, 0, 2}},
  };
  for (const Case& c : cases) {
    const double position = std::floor(c.frame * 48000 / 29.97) + 1;
    const Timecode t = SamplesToTimecode(true, position, 48000, 29.97);
    SCOPED_TRACE(c.frame);
    ExpectLabel(t, c.label);
    EXPECT_LT(t.frames - std::floor(t.frames), 0.01f);
    // Back to the start of the frame it names.
    EXPECT_NEAR(TimecodeToSamples(Tc(t.hours, t.minutes, t.seconds, std::floor(t.frames)), true, 48000, 29.97),
                c.frame * 48000 / 29.97, 1e-6);
  }
  EXPECT_NEAR(TimecodeToSamples(Tc(0, 10, 0, 0), true, 48000, 29.97), 600.0 * 48000, 1e-6);
}

TEST(Timecode, NonDropFramesKeepTheirFraction) {
  ExpectLabel(SamplesToTimecode(false, 90061.0 * 1920, 48000, 25), {1, 0, 2, 11});
  EXPECT_FLOAT_EQ(SamplesToTimecode(false, 960, 48000, 25).frames, 0.5f);
  EXPECT_DOUBLE_EQ(TimecodeToSamples(Tc(1, 0, 2, 11.5f), false, 48000, 25), 90061.5 * 1920);
  ExpectLabel(SamplesToTimecode(false, 48000.0 * 3600 * 30, 48000, 24), {30, 0, 0, 0});
}

TEST(Timecode, SecondsAndFramesPerSecond) {
  const Timecode a = SecondsToTimecode(3661, false);
  ExpectLabel(a, {1, 1, 1, 0});
  EXPECT_EQ(SecondsToTimecode(60, true).frames, 2.0f);
  EXPECT_EQ(SecondsToTimecode(600, true).frames, 0.0f);
  EXPECT_EQ(SecondsToTimecode(61, true).frames, 0.0f);
  EXPECT_EQ(FramesInSecond(60, true, 29.97), 28u);
  EXPECT_EQ(FramesInSecond(600, true, 29.97), 30u);
  EXPECT_EQ(FramesInSecond(61, true, 29.97), 30u);
  EXPECT_EQ(FramesInSecond(60, false, 29.97), 30u);
  EXPECT_EQ(FramesInSecond(5, false, 23.976), 24u);
  EXPECT_EQ(TimecodeLabelOffset(Tc(0, 1, 0, 2), true), 2u);
  EXPECT_EQ(TimecodeLabelOffset(Tc(0, 10, 0, 2), true), 0u);
  EXPECT_EQ(TimecodeLabelOffset(Tc(0, 1, 0, 2), false), 0u);
}

TEST(Timecode, AddingFramesCarriesIntoNeighbouringSeconds) {
  struct Case {
    Timecode from;
    bool drop;
    double delta;
    Label to;
  };
  const Case cases[] = {
      {Tc(0, 1, 0, 2), true, -1, {0, 0, 59, 29}},
      {Tc(0, 0, 59, 29), true, 1, {0, 1, 0, 2}},
      {Tc(0, 0, 0, 0), true, -1, {0, 0, 0, 0}},
      {Tc(0, 0, 5, 3), false, 5, {0, 0, 5, 4}},    // limited to one frame
      {Tc(0, 0, 5, 0), false, -1, {0, 0, 4, 29}},
      {Tc(0, 0, 5, 1), false, -1, {0, 0, 5, 0}},   // frame 0 stays in its second
      {Tc(0, 0, 5, 0), false, 0, {0, 0, 5, 0}},
      {Tc(0, 59, 59, 29), false, 1, {1, 0, 0, 0}},
      {Tc(0, 9, 59, 29), true, 1, {0, 10, 0, 0}},
  };
  for (const Case& c : cases) {
    const Timecode t = AddTimecodeFrames(c.from, c.drop, c.delta, 29.97);
    SCOPED_TRACE(testing::Message() << c.from.minutes << ":" << c.from.seconds << ":" << c.from.frames << " + "
                                    << c.delta);
    ExpectLabel(t, c.to);
  }
}

TEST(Timecode, ClockTime) {
  int h, m, s, ms;
  double inMinute = 0;
  SplitClockTime(static_cast<uint64_t>(48000 * 3723.5), h, m, s, ms, &inMinute, 48000);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(s, 3);
  EXPECT_EQ(ms, 500);
  EXPECT_DOUBLE_EQ(inMinute, 3.5);
  SplitClockTime(1000, h, m, s, ms, nullptr, 0);  // no rate: zero time
  EXPECT_EQ(ms, 0);
}

TEST(Timecode, DisplayRoundsToTheNextFrame) {
  // 250000 samples per frame: 249999 of them is 0.999996 of the way.
  int h, m, s, f, hundredths;
  SamplesToTimecodeDisplay(5 * 250000 + 249999, false, h, m, s, f, 6250000, 25, hundredths);
  EXPECT_EQ(f, 6);
  EXPECT_EQ(hundredths, 0);
  SamplesToTimecodeDisplay(5 * 250000 + 125000, false, h, m, s, f, 6250000, 25, hundredths);
  EXPECT_EQ(f, 5);
  EXPECT_EQ(hundredths, 50);
}

TEST(Timecode, ParsesTexts) {
  struct Case {
    const char* text;
    bool ok;
    unsigned long long position;
  };
  const Case clock[] = {
      {"1:02:03.5", true, static_cast<unsigned long long>(3723.5 * 48000)},
      {"90", true, 90ull * 48000},
      {"2;30,25", true, static_cast<unsigned long long>(150.25 * 48000)},
      {"9:1:02:03", true, 3723ull * 48000},  // leading fields fall away
      {"1:2x", false, 0},
      {"-5", false, 0},
  };
  for (const Case& c : clock) {
    checked_value<unsigned long long> p;
    EXPECT_EQ(ParseClockTime(String(c.text), p, 48000), c.ok) << c.text;
    EXPECT_EQ(p.valid(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(p.get(), c.position) << c.text;
    }
  }
  checked_value<unsigned long long> p;
  EXPECT_TRUE(ParseTimecode(String("00:00:01:12.5"), p, false, 48000, 25));
  EXPECT_EQ(p.get(), 72000u);
  EXPECT_TRUE(ParseTimecode(String("00:01:00:00"), p, true, 48000, 29.97f));
  EXPECT_EQ(p.get(), static_cast<unsigned long long>(std::llround(1800 * 48000 / 29.97)));
  checked_value<unsigned long long> untouched;
  EXPECT_FALSE(ParseTimecode(String("1:2:3:x"), untouched, false, 48000, 25));
  EXPECT_FALSE(untouched.valid());
  // Absurdly long digit runs neither overflow nor fail.
  EXPECT_TRUE(ParseClockTime(String("99999999999999999999999999:99999999999999999999"), p, 48000));
}
