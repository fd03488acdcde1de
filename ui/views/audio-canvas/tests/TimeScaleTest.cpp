/*
 * Checks how a time scale maps an inclusive range of samples onto a row of pixels, and how it
 * limits, zooms and centres that range. Most tests run a table of cases, each on a new scale that
 * Track first gives a length, a pixel count and a view. The view tests attach a SignalLog after
 * this setup, so that it records only what the tested calls emit. An empty view has its last
 * sample below its first, as in (1, 0).
 */
#include "ui/views/audio-canvas/TimeScale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using UI::TimeScale;
using View = TimeScale::SampleRange;

// Writes emissions as one string, so a comparison checks their number and order together. The
// handlers capture this, so the log must stay in place while the scale can emit.
struct SignalLog {
  explicit SignalLog(TimeScale& s) {
    s.cleared.connect([this] { order += 'x'; });
    s.viewChanged.connect([this] { order += 'v'; });
  }
  std::string order;
};

TimeScale& Track(TimeScale& s, uint64_t length, int pixels, View view) {
  // The length goes first because a view is cut to the data, and a new scale has none.
  s.setLength(length);
  s.setPixelLength(pixels);
  s.setViewRange(view, true);
  return s;
}

TEST(TimeScale, ANewScaleIsEmpty) {
  TimeScale s(String("AudioCalculator TimeScale"), -1, -1, false);
  EXPECT_EQ(s.view, View(1, 0));
  EXPECT_EQ(s.length, 0u);
  EXPECT_EQ(s.pixelLength, 1);
  EXPECT_EQ(s.getSampleAtPixel(0, false, true), 0);
  EXPECT_FALSE(s.getPixelForSample(uint64_t(0), true).valid());
  s.setPixelLength(0);
  EXPECT_EQ(s.pixelLength, 1);
}

TEST(TimeScale, ViewsAreHeldToTheSpansAndTheData) {
  struct Case {
    const char* what;
    // -1 sets no limit. A span is last minus first, not a count: a maximum of 100 turns 200-500
    // into 200-300, which holds 101 samples.
    int64_t maxSpan, minSpan;
    View request;
    View result;
    const char* emitted;
  };
  const Case cases[] = {
      {"cut to the data", -1, -1, {200, 5000}, {200, 999}, "v"},
      {"beyond the data: empty", -1, -1, {1000, 2000}, {1, 0}, "xv"},
      {"narrowed to the maximum span", 100, -1, {200, 500}, {200, 300}, "v"},
      {"widened to the minimum span", -1, 50, {200, 210}, {200, 250}, "v"},
      {"inverted: stored empty", -1, -1, {20, 10}, {20, 10}, "xv"},
      {"unchanged: ignored", -1, -1, {0, 99}, {0, 99}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TimeScale s(String("t"), c.maxSpan, c.minSpan, false);
    Track(s, 1000, 100, View(0, 99));
    SignalLog log(s);
    // Unforced, so a request equal to the current view emits nothing. An inverted request is
    // stored as given, while one beyond the data becomes (1, 0).
    s.setViewRange(c.request, false);
    EXPECT_EQ(s.view, c.result);
    EXPECT_EQ(log.order, c.emitted);
  }
  TimeScale s(String("t"), -1, -1, false);
  Track(s, 1000, 100, View(0, 99));
  SignalLog log(s);
  s.setViewRange(View(0, 99), true);
  EXPECT_EQ(log.order, "v") << "forced";
  log.order.clear();
  s.setViewRange(View(100, 800), false);
  // 500 samples end at 499, inside the view 100-800. The view is emptied here, not cut to 100-499
  // as a view request would be.
  s.setLength(500);
  EXPECT_EQ(s.view, View(1, 0));
  EXPECT_EQ(log.order, "vx") << "a shorter length empties the view with cleared only";
  log.order.clear();
  s.setLength(400);
  EXPECT_EQ(log.order, "") << "an empty view stays";
}

TEST(TimeScale, PixelEdgesMapToSampleEdges) {
  struct Case {
    const char* what;
    bool reversed;
    View view;
    int pixel;
    // The view's outer edges lie half a sample outside its first and last samples. With 10 samples
    // a pixel, the centre of pixel 37 is 37.5 * 10 - 0.5 = 374.5.
    double exact;
    int64_t rounded;
    uint64_t floored;
  };
  const Case cases[] = {
      {"1 sample a pixel: first", false, {0, 99}, 0, 0.0, 0, 0},
      {"1 sample a pixel: last", false, {0, 99}, 99, 99.0, 99, 99},
      {"10 samples a pixel", false, {0, 999}, 0, 4.5, 5, 4},
      {"10 samples a pixel, further on", false, {0, 999}, 37, 374.5, 375, 374},
      {"reversed: the end at pixel 0", true, {0, 99}, 0, 99.0, 99, 99},
      {"reversed: the start at the last pixel", true, {0, 99}, 99, 0.0, 0, 0},
      {"an offset view", false, {1000, 1199}, 50, 1100.5, 1101, 1100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TimeScale s(String("t"), -1, -1, c.reversed);
    Track(s, 10000, 100, c.view);
    EXPECT_NEAR(s.getExactSampleAtPixel(false, false, c.pixel), c.exact, 1e-9);
    // Halves round up, so 4.5 gives 5 here and 4 from the floor variant.
    EXPECT_EQ(s.getSampleAtPixel(c.pixel, false, true), c.rounded);
    EXPECT_EQ(s.getSampleFloorAtPixel(c.pixel, false, true), c.floored);
    EXPECT_NEAR(s.getExactPixelForSample(false, c.exact).get(), c.pixel, 1e-9);
  }
}

TEST(TimeScale, PixelsOfSamplesAreCheckedAgainstTheAxis) {
  TimeScale s(String("t"), -1, -1, false);
  Track(s, 1000, 100, View(0, 99));
  // The cast picks the integer overload; the fractional positions below use the one for doubles.
  EXPECT_EQ(s.getPixelForSample(uint64_t(99), true), checked_value<int64_t>(99));
  EXPECT_FALSE(s.getPixelForSample(uint64_t(100), true).valid());
  EXPECT_EQ(s.getPixelForSample(uint64_t(100), false), checked_value<int64_t>(100));
  // The check follows rounding: -0.4 becomes pixel 0, but -0.6 becomes -1 and is refused.
  EXPECT_EQ(s.getPixelForSample(-0.4, true), checked_value<int64_t>(0));
  EXPECT_FALSE(s.getPixelForSample(-0.6, true).valid());
  EXPECT_TRUE(s.getExactPixelForSample(true, 99.6).valid()) << "pixel 99.6, below the pixel length";
  EXPECT_FALSE(s.getExactPixelForSample(true, 100.6).valid());
  EXPECT_FALSE(s.getExactPixelForSample(true, -0.4).valid()) << "unrounded: below 0";
  // Edges moved inwards by one double: the outermost sample positions still
  // round to the end pixels.
  EXPECT_EQ(s.getPixelForSample(-0.5, true), checked_value<int64_t>(0));
  EXPECT_EQ(s.getPixelForSample(99.5, true), checked_value<int64_t>(99));
  EXPECT_GT(s.getExactSampleAtPixel(false, false, -0.5), -0.5);
  EXPECT_EQ(s.getSampleAtPixel(0, false, false), 0);
  // Clamped to the sample span; the extend flag counts one more sample.
  EXPECT_LT(s.getExactSampleAtPixel(false, true, 500.0), 99.5);
  // The clamp stops just short of the edge at 99.5, which would otherwise round up to 100, one
  // past the view.
  EXPECT_GT(s.getExactSampleAtPixel(false, true, 500.0), 99.4999);
  EXPECT_EQ(s.getSampleAtPixel(500, false, true), 99);
  EXPECT_EQ(s.getSampleAtPixel(500, true, true), 100);
  EXPECT_NEAR(s.getExactSampleAtPixel(true, false, 0.0), 0.005, 1e-9) << "101 samples over 100 pixels";
}

TEST(TimeScale, ZoomAroundKeepsTheAnchorsPlace) {
  struct Case {
    const char* what;
    View start;
    uint64_t width;
    double anchor;
    View result;
  };
  const Case cases[] = {
      {"in at the first sample", {100, 299}, 100, 100.0, {100, 199}},
      {"in at the last sample", {100, 299}, 100, 299.0, {200, 299}},
      {"in at the middle", {100, 299}, 100, 199.5, {150, 249}},
      {"out at the start of the data", {0, 99}, 400, 0.0, {0, 399}},
      {"out past the end slides back", {800, 999}, 400, 990.0, {600, 999}},
      {"wider than the data", {100, 199}, 5000, 150.0, {0, 999}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TimeScale s(String("t"), -1, -1, false);
    Track(s, 1000, 100, c.start);
    // The anchor keeps its fraction of the view. 199.5 is halfway through 100-299, so 100 samples
    // around it start at 150. Around 990 the new view would run past 999, so it moves back whole
    // to 600-999.
    s.zoomAround(c.width, false, c.anchor);
    EXPECT_EQ(s.view, c.result);
  }
  TimeScale empty(String("t"), -1, -1, false);
  empty.zoomAround(100, false, 5.0);
  EXPECT_EQ(empty.view, View(1, 0));
}

TEST(TimeScale, CenterOnSlidesBackInsideTheData) {
  struct Case {
    int64_t width;
    double centre;
    View result;
  };
  const Case cases[] = {
      {100, 500.0, {450, 549}}, {100, 20.0, {0, 99}}, {100, 990.0, {900, 999}}, {2000, 500.0, {0, 999}},
      {101, 500.4, {450, 550}},
  };
  for (const Case& c : cases) {
    TimeScale s(String("t"), -1, -1, false);
    Track(s, 1000, 100, View(0, 99));
    // A view that would cross an end of the data is moved, not shortened: 100 samples around 20
    // become 0-99. Only a width above the length is reduced.
    s.centerOn(c.width, false, c.centre);
    EXPECT_EQ(s.view, c.result) << c.width << " around " << c.centre;
  }
}

}  // namespace
