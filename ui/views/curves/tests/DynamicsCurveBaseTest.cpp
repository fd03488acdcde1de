/*
 * Drives a minimal curve view through level results, mouse input, zooming and drawing, and
 * compares its geometry with columns and rows worked out by hand. StubCurve supplies the scale,
 * joints and curve that the base class asks for and records the calls it gets back. The fixture
 * builds it as a 201 x 201 plot, so columns and rows run from 0 to 200 and, at level 0, 1 dB is
 * 3.125 pixels. Tests that write the stub's joint levels directly call recomputeCurve()
 * afterwards, since the fields notify nobody.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "DynamicsCurveTestSupport.h"
#include "tests/support/RecordingDrawContext.h"
#include "ui/core/Frame.h"
#include "ui/views/curves/DynamicsCurveBase.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"

namespace {

using DSP::Meter::SingleValueResult;

// A base with a plain table (level L spans -64 / 2^L .. 0 dB on both axes),
// joints at given levels as 9 x 9 windows, and a curve of slope one.
class StubCurve : public UI::DynamicsCurveBase {
 public:
  StubCurve(UI::Frame* frame, UI::Window* parent, unsigned ticks = 5)
      : DynamicsCurveBase(frame, parent, String("Stub Curve"), nullptr), ticks_(ticks) {}

  unsigned getJointCount() override { return static_cast<unsigned>(in.size()); }
  void finishInit() override { createChildren(); }
  // Joints without an entry count as active, so an empty list means that all of them are.
  bool isJointActive(unsigned joint) override { return joint >= active.size() || active[joint]; }
  UI::Window* createJointWindow(const String& name) override {
    auto* w = new UI::Window(m_pFrame, this, name);
    w->setBounds(0, 0, 9, 9);
    return w;
  }
  unsigned getZoomLevelCount() override { return 3; }
  unsigned getScaleTickCount() override { return ticks_; }
  String getHorizontalScaleText(unsigned level, unsigned tick) override {
    return String("h%1.%2").Arg(level).Arg(tick);
  }
  String getVerticalScaleText(unsigned level, unsigned tick) override { return String("v%1.%2").Arg(level).Arg(tick); }
  float getScaleTickPosition(unsigned tick) override {
    // One tick goes to the middle, which also avoids a division by zero; five ticks lie at 0,
    // 0.25, 0.5, 0.75 and 1.
    return ticks_ < 2 ? 0.5f : static_cast<float>(tick) / static_cast<float>(ticks_ - 1);
  }
  checked_value<unsigned> getScaleTextFont() override { return 1u; }
  // Each level halves the range: -64, -32 and -16 dB for levels 0, 1 and 2. The shift needs a
  // level below the width of unsigned.
  float getInputMin(unsigned level) override { return -64.0f / static_cast<float>(1u << level); }
  float getInputMax(unsigned) override { return 0.0f; }
  float getOutputMin(unsigned level) override { return getInputMin(level); }
  float getOutputMax(unsigned) override { return 0.0f; }
  float getBandValue(unsigned) override { return 0.0f; }
  void getJointLevels(std::vector<float>& i, std::vector<float>& o) override {
    // Bounded by both lengths, so surplus slots keep what the caller put there. The output list
    // must be at least as long as the part copied from the input list.
    for (size_t k = 0; k < i.size() && k < in.size(); ++k) i[k] = in[k], o[k] = out[k];
  }
  void computeCurve(const std::vector<float>& i, std::vector<float>& o) override {
    // Counted so that a test can tell whether a call caused a recomputation.
    ++curveComputations;
    for (size_t k = 0; k < i.size(); ++k) o[k] = i[k];
  }
  bool computeSecondaryCurve(const std::vector<float>& i, std::vector<float>& o) override {
    // Returning false reports that there is no second curve; the output is left untouched.
    if (!secondary) return false;
    // Halves the decibels: an input of -32 dB, at column 100 of level 0, gives -16 dB, which is
    // row 50.
    for (size_t k = 0; k < i.size(); ++k) o[k] = i[k] / 2.0f;  // half way up the plot
    return true;
  }
  // Only records the call. The joint stays where it is, so a test can compare the reported point
  // with the unchanged joint position.
  void dragJoint(unsigned joint, const UI::Point& p) override { drags.push_back({joint, p}); }
  unsigned getJointCursor(unsigned) override { return 0; }
  void endDrag() override { ++ends; }

  // Joint levels in dB, index for index: in gives the column, out the row.
  std::vector<float> in, out;
  std::vector<bool> active;
  bool secondary = false;
  int curveComputations = 0, ends = 0;
  struct Drag {
    unsigned joint;
    UI::Point at;
  };
  std::vector<Drag> drags;

 private:
  unsigned ticks_;
};

// Mouse positions are given in the frame's coordinates, while the curve's own start at its corner.
// With the curve at (10, 10), tests add 10 to a curve position before passing it to mouse().
class DynamicsCurveBaseTest : public dynamics_test::CurveFixture {
 protected:
  // A 201 x 201 plot at (10, 10) of the root, at level 0 (-64 .. 0 dB).
  StubCurve* make(std::vector<float> in, std::vector<float> out, unsigned ticks = 5) {
    auto* c = new StubCurve(frame, root, ticks);
    // The levels are set before finishInit(), so getJointCount() already gives the final number
    // when the children are created.
    c->in = std::move(in);
    c->out = std::move(out);
    c->finishInit();
    c->setBounds(10, 10, 201, 201);
    // A new curve has no level selected until the first selection, so the tests start from a
    // defined scale.
    c->selectZoomLevel(0u);
    return c;
  }
  static void deliver(StubCurve* c, std::vector<float> values) {
    // Sized in full before addresses are taken, because growing the vector would invalidate the
    // pointers in the batch. The results live only until this function returns.
    std::vector<SingleValueResult> results(values.size());
    std::vector<SingleValueResult*> batch;
    for (size_t k = 0; k < values.size(); ++k) {
      results[k].value = values[k];
      results[k].count = 50;
      batch.push_back(&results[k]);
    }
    c->onResults(batch);
  }
};

// The marker column is the level's share of the current range times 200. For a mean of 0.5, 20 *
// log10(0.5) is -6.02 dB, and (64 - 6.02) / 64 * 200 = 181.2 gives column 181. Averaging decibels
// instead would put 0.25 and 0.75 at -7.27 dB, column 177, so that case tells the two ways apart.
// One value that is not a number spoils the whole batch, while infinity clamps to the right end.
TEST_F(DynamicsCurveBaseTest, LevelMarkerFollowsTheMeanLevelAndKeepsItsDecibelsAcrossZoom) {
  StubCurve* c = make({}, {});
  struct Case {
    std::vector<float> values;
    unsigned level;
    int column;
  };
  const Case cases[] = {
      {{1.0f}, 0, 200},        // 0 dB: the right end at every level
      {{1.0f}, 2, 200},
      {{0.0f}, 0, 0},          // -400 dB, clamped to the minimum: no marker
      {{0.5f, 0.5f}, 0, 181},  // -6.02 dB of -64 .. 0
      {{0.25f, 0.75f}, 0, 181},  // the mean of the linear values
      {{2.0f}, 1, 200},        // above 0 dB clamps to the maximum
      {{std::nanf("")}, 0, 0},  // a faulty level is no level
      {{1.0f, std::nanf("")}, 1, 0},
      {{std::numeric_limits<float>::infinity()}, 0, 200},
  };
  for (const Case& k : cases) {
    c->selectZoomLevel(k.level);
    // Without this, a column left from the case before could pass for the result of this delivery.
    c->clearLevelMarker();
    deliver(c, k.values);
    EXPECT_EQ(c->levelMarkerX, k.column) << k.values[0] << " at level " << k.level;
  }
  // The last case left the marker at 200, so a batch that cleared or recomputed it would show.
  deliver(c, {});
  EXPECT_EQ(c->levelMarkerX, 200) << "an empty batch changes nothing";

  // -16 dB: column 150 of -64 .. 0, column 100 of -32 .. 0.
  c->selectZoomLevel(0u);
  deliver(c, {0.158489f});
  ASSERT_EQ(c->levelMarkerX, 150);
  // No new result is delivered: the zoom change itself moves the marker. -16 dB is 48 / 64 of the
  // way along level 0 and 16 / 32 of the way along level 1.
  c->selectZoomLevel(1u);
  EXPECT_EQ(c->levelMarkerX, 100);
  c->selectZoomLevel(0u);
  EXPECT_EQ(c->levelMarkerX, 150);
  // Written directly to reach the edge case. Column 1 of level 0 is -63.68 dB, below the -32 dB at
  // which level 1 begins.
  c->levelMarkerX = 1;
  c->selectZoomLevel(1u);
  EXPECT_EQ(c->levelMarkerX, 0) << "a marker at column 1 is dropped";

  c->setEnabled(false);
  deliver(c, {1.0f});
  EXPECT_EQ(c->levelMarkerX, 0) << "a disabled curve ignores results";
  c->setEnabled(true);
  deliver(c, {1.0f});
  EXPECT_EQ(c->levelMarkerX, 200);
  // The marker stands at 200 at this point, so the 0 below comes from disabling and not from an
  // earlier state.
  c->setEnabled(false);
  EXPECT_EQ(c->levelMarkerX, 0) << "disabling clears the marker";
}

TEST_F(DynamicsCurveBaseTest, LevelMarkerFillsUnderTheCurveUpToTheLevel) {
  StubCurve* c = make({}, {});
  c->curveColor = 0xFFFFFFFFu;
  c->fillColor = 0xFF00FF00u;
  const golden::Pixels none = render(c, 0xFF000000u);
  deliver(c, {0.0f});
  const golden::Pixels zero = render(c, 0xFF000000u);
  EXPECT_EQ(zero.argb, none.argb) << "a mean of 0 draws no marker";
  deliver(c, {0.158489f});  // -16 dB: column 150
  ASSERT_EQ(c->levelMarkerX, 150);
  const golden::Pixels marked = render(c, 0xFF000000u);
  // Green above 0x20 with blue below it picks out the fill and leaves out the white curve line,
  // whose blue is high as well.
  auto green = [&](int x, int y) { return (marked.at(x, y) >> 8 & 0xFFu) > 0x20u && (marked.at(x, y) & 0xFFu) < 0x20u; };
  // The slope-one curve runs from (0, 200) to (200, 0): below it is filled.
  EXPECT_TRUE(green(50, 190));
  EXPECT_TRUE(green(140, 190));
  EXPECT_FALSE(green(170, 190)) << "nothing right of the level";
  EXPECT_FALSE(green(50, 100)) << "nothing above the curve";
  // Both pixels lie under the curve, which passes row 100 at column 100 and row 52 at column 148.
  // The difference therefore comes from the distance to the marker at 150.
  const unsigned translucent = marked.at(100, 190) >> 8 & 0xFFu, end = marked.at(148, 190) >> 8 & 0xFFu;
  EXPECT_LT(translucent, end) << "the last column is opaque";
}

TEST_F(DynamicsCurveBaseTest, JointIsGrabbedFourPixelsOutsideItsWindowButNotFive) {
  StubCurve* c = make({-32.0f}, {-32.0f});
  const UI::Rect r = c->jointWindows[0]->getRect();
  // -32 dB is the middle of the range, column 100, and a 9 pixel window centred there covers 96 to
  // 104. The right and bottom of a Rect are inclusive, so four pixels outside means 92 to 108.
  ASSERT_EQ(r.left, 96);  // centre 100
  struct Case {
    int x, y;
    bool hit;
  };
  const Case cases[] = {{r.right + 4, 100, true},  {r.right + 5, 100, false}, {r.left - 4, r.top - 4, true},
                        {r.left - 5, 100, false},   {100, r.bottom + 4, true}, {100, r.top - 5, false}};
  for (const Case& k : cases) {
    const std::optional<unsigned> hit = c->hitTestJoint(UI::Point(k.x, k.y));
    EXPECT_EQ(hit.has_value(), k.hit) << k.x << ", " << k.y;
  }
  c->active = {false};
  EXPECT_FALSE(c->hitTestJoint(UI::Point(100, 100))) << "an inactive joint is never hit";
  // Through the frame: a press 4 pixels out starts a joint drag.
  c->active = {true};
  mouse(UI::MouseLeftDown, 10 + r.right + 4, 110);
  ASSERT_TRUE(c->draggedJoint.has_value());
  // The offset is taken from the joint, not from the window's edge: the press is at 104 + 4 = 108
  // and the joint at 100.
  EXPECT_EQ(c->grabOffset->x, 8);
  mouse(UI::MouseMove, 10 + 150, 110);
  ASSERT_EQ(c->drags.size(), 1u);
  // dragJoint() gets the pointer position as it is, 150 and not 142. A subclass has to subtract
  // grabOffset itself to find the joint's new place.
  EXPECT_EQ(c->drags[0].at.x, 150);
  mouse(UI::MouseLeftUp, 10 + 150, 110);
  EXPECT_EQ(c->ends, 1);
  EXPECT_FALSE(c->draggedJoint.has_value());
  // The release must also give the mouse capture back, or later mouse events would still go to the
  // curve.
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
}

TEST_F(DynamicsCurveBaseTest, CurveLineIsHitWithinFivePixels) {
  StubCurve* c = make({}, {});
  typedef UI::DynamicsCurveBase::Segment S;
  struct Case {
    S segment;
    int x, y;
    bool hit;
  };
  // The distance runs from the point to its foot on the segment, with the foot's coordinates cut
  // to integers. For (1, 194) against (0, 200) - (200, 150), the share along the segment is (1 *
  // 200 + 6 * 50) / 42500 = 0.0118, so the foot is (2.35, 199.41) and is cut to (2, 199). The
  // distance is then sqrt(1 + 25) = 5.099, a miss. A foot beyond either end is a miss however near
  // the point is.
  const Case cases[] = {
      {{0, 100, 200, 100}, 100, 95, true},   // 5.0 above a level segment
      {{0, 100, 200, 100}, 100, 94, false},  // 6.0
      {{0, 100, 200, 100}, 100, 105, true},
      {{0, 100, 200, 100}, 205, 100, false},  // beyond the end: the foot lies outside
      {{0, 100, 200, 100}, -3, 100, false},
      {{0, 200, 80, 140}, 43, 174, true},    // foot (40, 170): 5.0 along (3, 4)
      {{0, 200, 80, 140}, 44, 175, false},   // foot truncated to (40, 169)
      {{0, 200, 200, 150}, 1, 194, false},   // foot truncated to (2, 199): 5.099
      {{}, 0, 0, false},                     // an empty segment is never hit
  };
  for (const Case& k : cases) {
    // Replaces the segments computed from the curve, so only the distance test is exercised.
    c->hitSegments = {k.segment};
    EXPECT_EQ(c->hitTestCurveLine(UI::Point(k.x, k.y)), k.hit)
        << k.x << ", " << k.y << " against (" << k.segment.x0 << ", " << k.segment.y0 << ") - (" << k.segment.x1
        << ", " << k.segment.y1 << ")";
  }
  c->hitSegments = {{0, 100, 200, 100}};
  // The same segment and a point right on it, so only the switch can turn the hit off.
  c->curveDragEnabled = false;
  EXPECT_FALSE(c->hitTestCurveLine(UI::Point(100, 100)));
}

TEST_F(DynamicsCurveBaseTest, HitSegmentsRunThroughTheJointsAndAreClippedToThePlot) {
  struct Case {
    const char* what;
    std::vector<float> in, out;
    std::vector<UI::DynamicsCurveBase::Segment> expected;
  };
  // N joints give N + 1 segments, and one that runs left, runs down or misses the plot stays as an
  // empty entry, so indices still match the joints. In the bottom edge case the joint lies at
  // (100, 250). The line from there to (201, 0) reaches row 200 at 100 + 50 * 101 / 250 = 120.2
  // and column 200 at row 250 / 101 = 2.5, which gives (120, 200) - (200, 2).
  const Case cases[] = {
      // The polyline starts at (0, 201) and ends at (201, 0), just outside:
      // the first segment enters at the bottom, the last leaves at the right.
      {"slope one through one joint", {-32.0f}, {-32.0f}, {{1, 200, 100, 100}, {100, 100, 200, 1}}},
      {"vertical start is clamped", {-64.0f}, {-48.0f}, {{0, 200, 0, 150}, {0, 150, 200, 1}}},
      {"leftwards segment is empty", {-16.0f, -48.0f}, {-32.0f, -16.0f},
       {{1, 200, 150, 100}, {}, {50, 50, 200, 0}}},
      {"downwards segment is empty", {-48.0f, -16.0f}, {-16.0f, -32.0f},
       {{0, 200, 50, 50}, {}, {150, 100, 200, 2}}},
      {"horizontal run", {-48.0f, -16.0f}, {-32.0f, -32.0f},
       {{0, 200, 50, 100}, {50, 100, 150, 100}, {150, 100, 200, 2}}},
      // Joint 0 below the plot: the next segment enters through the bottom edge.
      {"entry at the bottom edge", {-32.0f}, {-80.0f}, {{}, {120, 200, 200, 2}}},
      // Segments wholly left or right of the plot whose lines cross it: the
      // line's part inside is no part of the segment.
      {"segment right of the plot", {8.0f, 16.0f}, {-32.0f, -30.4f}, {{2, 200, 200, 111}, {}, {}}},
      {"segment left of the plot", {-120.0f, -100.0f}, {-40.0f, -38.0f}, {{}, {}, {0, 76, 200, 0}}},
  };
  for (const Case& k : cases) {
    StubCurve* c = make(k.in, k.out);
    ASSERT_EQ(c->hitSegments.size(), k.expected.size()) << k.what;
    for (size_t s = 0; s < k.expected.size(); ++s) {
      const auto& a = c->hitSegments[s];
      const auto& e = k.expected[s];
      EXPECT_TRUE(a.x0 == e.x0 && a.y0 == e.y0 && a.x1 == e.x1 && a.y1 == e.y1)
          << k.what << ", segment " << s << ": (" << a.x0 << ", " << a.y0 << ") - (" << a.x1 << ", " << a.y1 << ")";
    }
    // Each case makes a curve of its own under the same parent, so the old one is removed first.
    delete c;
  }
}

TEST_F(DynamicsCurveBaseTest, JointLevelsFarOffThePlotStayRepresentable) {
  const float inf = std::numeric_limits<float>::infinity();
  // Joint 1 lies far to the right and below, joint 2 infinitely far left and above, and joint 3
  // has no usable column. Converting such floats to int without bounding them first is undefined
  // in C++.
  StubCurve* c = make({-32.0f, 1e30f, -inf, std::nanf("")}, {-32.0f, -1e30f, inf, 0.0f});
  // Their windows are kept whole inside the view, at the edges past which
  // the joints lie.
  const UI::Window* j1 = c->jointWindows[1];
  const UI::Rect r1 = j1->getRect(), r2 = c->jointWindows[2]->getRect();
  // With a width of 201 and a window of 9, the left edge is 192, so the last column used is 200.
  EXPECT_EQ(r1.left, c->getWidth() - j1->getWidth());
  EXPECT_EQ(r1.top, c->getHeight() - j1->getHeight());
  EXPECT_EQ(r2.left, 0);
  EXPECT_EQ(r2.top, 0);
  EXPECT_EQ(c->jointWindows[3]->getRect().left, 0) << "not a number: column 0, kept inside";
  EXPECT_TRUE(c->hitTestJoint(UI::Point(100, 100)).has_value());
  // The result is not compared: the call just has to cope with the segments that these levels
  // produce.
  c->hitTestCurveLine(UI::Point(100, 100));
}

// A joint at an edge of the plot, or at a corner, shows its whole window
// inside the view; pressing it and moving one pixel moves its level by one
// pixel's worth, not by the distance the window was moved in.
TEST_F(DynamicsCurveBaseTest, AJointAtThePlotsEdgeStaysWholeInsideAndDragsFromItsOwnPlace) {
  // Bottom left corner as an example: the joint is at (0, 200), but its window is moved in to 0..8
  // by 192..200. A press on the window's middle, (4, 196), gives a grab offset of (4, -4). Moving
  // to (5, 195) and subtracting the offset gives (1, 199), one pixel from the joint. An offset
  // taken from the window's middle would be (0, 0) and make the joint jump five columns.
  const struct {
    const char* what;
    float in, out;
  } cases[] = {{"bottom left corner", -64.0f, -64.0f}, {"top right corner", 0.0f, 0.0f}, {"top edge", -32.0f, 0.0f}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    StubCurve* c = make({k.in}, {k.out});
    const UI::Window* j = c->jointWindows[0];
    const UI::Rect r = j->getRect();
    EXPECT_TRUE(j->isVisible());
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LT(r.right, c->getWidth());
    EXPECT_LT(r.bottom, c->getHeight());
    // Pressed on the window's middle (in the frame: the curve is at 10, 10),
    // then one pixel towards the plot's middle.
    const UI::Point press(r.left + j->getWidth() / 2, r.top + j->getHeight() / 2);
    // Moves towards the middle, so that the joint's new place stays within the plot.
    const int dx = press.x < 100 ? 1 : -1, dy = press.y < 100 ? 1 : -1;
    mouse(UI::MouseLeftDown, 10 + press.x, 10 + press.y);
    ASSERT_TRUE(c->grabOffset.has_value());
    mouse(UI::MouseMove, 10 + press.x + dx, 10 + press.y + dy);
    ASSERT_EQ(c->drags.size(), 1u);
    EXPECT_EQ(c->drags[0].at.x - c->grabOffset->x, static_cast<int>(std::lround(c->jointX[0])) + dx);
    EXPECT_EQ(c->drags[0].at.y - c->grabOffset->y, static_cast<int>(std::lround(c->jointY[0])) + dy);
    mouse(UI::MouseLeftUp, 10 + press.x + dx, 10 + press.y + dy);
    delete c;
  }
}

TEST_F(DynamicsCurveBaseTest, CrossedJointsHideTheLeftOne) {
  StubCurve* c = make({-48.0f, -16.0f}, {-48.0f, -16.0f});
  EXPECT_TRUE(c->jointWindows[0]->isVisible());
  // Joint 0 now lies at column 150 and joint 1 at column 50. The joint that is hidden is the one
  // with the lower index, although it is drawn further right.
  c->in = {-16.0f, -48.0f};
  c->recomputeCurve();
  EXPECT_FALSE(c->jointWindows[0]->isVisible());
  EXPECT_TRUE(c->jointWindows[1]->isVisible());
}

TEST_F(DynamicsCurveBaseTest, ZoomStepsStopAtTheEndsAndModifierClicksWrap) {
  // Built by hand because make() already selects a level, and this test needs the state before the
  // first selection.
  auto* c = new StubCurve(frame, root);
  c->finishInit();
  c->setBounds(10, 10, 201, 201);
  std::vector<unsigned> emitted;
  c->zoomLevelChanged.connect([&](unsigned l) { emitted.push_back(l); });
  c->stepZoom(true);
  EXPECT_EQ(c->zoomLevel, 0u) << "the first step selects level 0";
  c->stepZoom(false);
  EXPECT_EQ(c->zoomLevel, 0u);
  c->stepZoom(true);
  c->stepZoom(true);
  c->stepZoom(true);
  EXPECT_EQ(c->zoomLevel, 2u);
  // The two steps that ran against an end emitted nothing: the signal reports changes, not
  // attempts.
  EXPECT_EQ(emitted, (std::vector<unsigned>{0, 1, 2}));

  const int before = c->curveComputations;
  c->selectZoomLevel(2u);
  EXPECT_EQ(c->curveComputations, before) << "the current level again recomputes nothing";
  // There are three levels, 0 to 2, so 3 is the first invalid one.
  c->setZoomLevel(3);
  EXPECT_EQ(c->zoomLevel, 2u) << "out of range is ignored";

  // Command-click forwards with wrap, command-right-click backwards.
  mouse(UI::MouseLeftDown, 20, 20, UI::EventFlagCommand);
  mouse(UI::MouseLeftUp, 20, 20, UI::EventFlagCommand);
  EXPECT_EQ(c->zoomLevel, 0u);
  mouse(UI::MouseRightDown, 20, 20, UI::EventFlagCommand);
  EXPECT_EQ(c->zoomLevel, 2u);
  mouse(UI::MouseRightDown, 20, 20, UI::EventFlagCommand);
  EXPECT_EQ(c->zoomLevel, 1u);
}

TEST_F(DynamicsCurveBaseTest, ScaleTextsOfTheCurrentLevelAreShownAndPlaced) {
  StubCurve* c = make({}, {});
  // Indexed by level, then tick. Level 0 is current, so this also shows that labels of a level not
  // on display are placed.
  UI::Text* h = c->horizontalScaleTexts[1][1];
  UI::Text* v = c->verticalScaleTexts[1][1];
  ASSERT_NE(h, nullptr);
  // The labels are siblings of the curve, not its children. They can stand outside its bounds, and
  // their positions below are in the parent's coordinates.
  EXPECT_EQ(h->getParent(), root);
  EXPECT_EQ(h->getText().StdString(), "h1.1");
  EXPECT_EQ(v->getText().StdString(), "v1.1");
  EXPECT_EQ(h->getColor(), 0xFF878787u);
  const int hw = h->getWidth(), vw = v->getWidth(), vh = v->getHeight();
  // Outside: tick 1 at round(201 * 0.25) = 50; the vertical label of tick 1
  // stands at tick 3's row, round(201 * 0.75) = 151.
  EXPECT_EQ(h->getRect().left, 10 + 50 - hw / 2);
  EXPECT_EQ(h->getRect().top, 210 + 7);
  EXPECT_EQ(v->getRect().left, 10 - 2 - vw);
  EXPECT_EQ(v->getRect().top, 10 + 151 - vh / 2);
  c->scaleTextsInside = true;
  // Setting the flag is not enough to move the labels; a change of bounds lays them out. The
  // height goes to 202 and back so that the final size equals the one used above.
  c->setBounds(10, 10, 201, 202);
  c->setBounds(10, 10, 201, 201);
  // Inside, 11 rows above the bottom unless the label is taller than that
  // room: every label stays in the plot, also the top tick's at 0.97.
  EXPECT_EQ(h->getRect().left, 10 + 50 - 6);
  EXPECT_EQ(h->getRect().top, std::min(210 - 11, 210 + 1 - h->getHeight()));
  EXPECT_EQ(v->getRect().left, 10);
  for (unsigned t = 0; t < 5; ++t)
    for (UI::Text* label : {c->horizontalScaleTexts[1][t], c->verticalScaleTexts[1][t]}) {
      SCOPED_TRACE(label->getText().StdString());
      EXPECT_GE(label->getRect().top, 10);
      EXPECT_LE(label->getRect().bottom, 210);
    }

  c->setScaleTextsShown(true);
  EXPECT_TRUE(c->horizontalScaleTexts[0][2]->isVisible());
  EXPECT_FALSE(c->horizontalScaleTexts[1][2]->isVisible());
  // The switch that shows the labels stays on across a zoom change, while the visible set moves to
  // the new level.
  c->selectZoomLevel(1u);
  EXPECT_FALSE(c->verticalScaleTexts[0][2]->isVisible());
  EXPECT_TRUE(c->verticalScaleTexts[1][2]->isVisible());
  c->setScaleTextsShown(false);
  EXPECT_FALSE(c->verticalScaleTexts[1][2]->isVisible());
  EXPECT_TRUE(c->isVisible()) << "the curve itself stays";
}

TEST_F(DynamicsCurveBaseTest, ScaleTextsGoWithTheCurve) {
  const unsigned before = root->getChildCount();
  StubCurve* c = make({-32.0f}, {-32.0f});
  // Two axes with three levels of five ticks make 30 labels, plus the curve. The joint's window is
  // a child of the curve and does not count here.
  EXPECT_EQ(root->getChildCount(), before + 1 + 2 * 3 * 5) << "the curve and its labels";
  c->setScaleTextsShown(true);
  delete c;
  EXPECT_EQ(root->getChildCount(), before) << "no label is left behind in the parent";
  // With the parent going first, its labels are gone before the curve.
  auto* host = new UI::Window(frame, root, String("Host"));
  auto* inner = new StubCurve(frame, host);
  inner->finishInit();
  // Nothing is compared afterwards: the curve's destructor must not touch or delete labels that
  // the parent has already destroyed.
  delete host;
}

TEST_F(DynamicsCurveBaseTest, GridDrawsTheInteriorTicksOnly) {
  struct Case {
    unsigned ticks;
    size_t lines;
  };
  // Each axis draws its ticks without the first and last, so n ticks give 2 * (n - 2) lines: 6, 2
  // and 0.
  for (const Case k : {Case{5, 6}, Case{3, 2}, Case{2, 0}}) {
    StubCurve* c = make({}, {}, k.ticks);
    draw_test::RecordingDrawContext dc;
    c->draw(dc);
    size_t grid = 0;
    for (const auto& l : dc.lines)
      if (l.color == 0xFFFFFFFFu) {
        ++grid;
        EXPECT_EQ(l.alpha, 45u);
      }
    EXPECT_EQ(grid, k.lines) << k.ticks << " ticks";
    c->showGrid = false;
    draw_test::RecordingDrawContext none;
    c->draw(none);
    // With the grid off nothing is recorded in lines, so the curve itself does not go through that
    // list.
    EXPECT_TRUE(none.lines.empty());
    delete c;
  }
}

TEST_F(DynamicsCurveBaseTest, RightPressOffersMeterOptions) {
  StubCurve* c = make({}, {});
  EXPECT_FALSE(mouse(UI::MouseRightDown, 50, 50)) << "without a pop-up menu the press is not handled";
  auto* menu = new UI::Menu(frame, nullptr, String("Popup"), UI::MenuStyle::Plain);
  // The curve has no menu of its own and fills the one that the frame has active.
  frame->setActiveMenu(menu);
  int shown = 0, chosen = 0;
  c->meterOptionsMenuShown.connect([&]() { ++shown; });
  c->meterOptionsSelected.connect([&]() { ++chosen; });
  EXPECT_TRUE(mouse(UI::MouseRightDown, 50, 50));
  EXPECT_EQ(frame->getCaptureWindow(), menu) << "popped up";
  // Closed so that the next press reaches the curve and not the menu holding the capture.
  menu->close();
  EXPECT_TRUE(mouse(UI::MouseRightDown, 50, 50));
  ASSERT_EQ(menu->getItemCount(), 1u) << "the menu is cleared first";
  EXPECT_EQ(menu->getItemText(0)->getText().StdString(), "Meter Options");
  EXPECT_EQ(shown, 2);
  const UI::Rect item = menu->getItemRect(0);
  menu->onMouseLeftPress(UI::Point((item.left + item.right) / 2, (item.top + item.bottom) / 2), 0);
  EXPECT_EQ(chosen, 1);
  menu->close();
  c->meterOptionsEnabled = false;
  // The press still counts as handled with the options disabled, but the signal for the options
  // entry is not sent.
  EXPECT_TRUE(mouse(UI::MouseRightDown, 50, 50));
  EXPECT_EQ(shown, 2);
  // Detached before it is deleted, so the frame keeps no pointer to a destroyed menu.
  frame->setActiveMenu(nullptr);
  delete menu;
}

TEST_F(DynamicsCurveBaseTest, CurveThicknessFollowsItsProperty) {
  StubCurve* c = make({}, {});
  EXPECT_FLOAT_EQ(c->curveThickness, 2.5f);
  c->setProperty<float>(String("Curve Thickness"), 4.0f);
  EXPECT_FLOAT_EQ(c->curveThickness, 4.0f);
}

TEST_F(DynamicsCurveBaseTest, CurveSamplesCoverTwoColumnsBeyondEachEdge) {
  StubCurve* c = make({}, {});
  // 201 columns plus two on each side. The outer samples are not clamped to the plot: sample 0 is
  // column -2 at row 202 and sample 204 is column 202 at row -2.
  ASSERT_EQ(c->curveY.size(), 205u);
  // Sample k stands for column k - 2: the slope-one curve puts it on row 202 - k.
  for (size_t k : {size_t(0), size_t(2), size_t(102), size_t(204)})
    EXPECT_NEAR(c->curveY[k], 202.0f - static_cast<float>(k), 1e-3f) << k;
}

TEST_F(DynamicsCurveBaseTest, SecondaryCurveIsDrawnAtHalfIntensity) {
  StubCurve* c = make({}, {});
  c->curveColor = 0xFFF0A040u;
  EXPECT_TRUE(c->secondaryCurveY.empty());
  c->secondary = true;
  c->recomputeCurve();
  ASSERT_EQ(c->secondaryCurveY.size(), c->curveY.size());
  // Sample 102 is column 100, because of the two extra columns on the left.
  EXPECT_NEAR(c->secondaryCurveY[102], 50.0f, 1e-3) << "-16 dB at column 100";
  // Column 60 (-44.8 dB): the main curve at row 140, the second one at row 70.
  c->showGrid = false;
  const golden::Pixels p = render(c, 0xFF000000u);
  // Column 60 is 60 / 200 * 64 - 64 = -44.8 dB, and half of that, -22.4 dB, is row 70. On black,
  // half intensity shows as half of each colour channel, with some room for smoothing.
  const uint32_t second = p.at(60, 70), first = p.at(60, 140);
  EXPECT_NEAR(static_cast<int>(second >> 16 & 0xFFu), 0xF0 / 2, 12) << std::hex << second;
  EXPECT_NEAR(static_cast<int>(second >> 8 & 0xFFu), 0xA0 / 2, 12);
  EXPECT_NEAR(static_cast<int>(first >> 16 & 0xFFu), 0xF0, 12) << std::hex << first;
  c->setShowSecondaryCurve(false);
  const golden::Pixels hidden = render(c, 0xFF000000u);
  // Row 70 lies well above the main curve at this column, so the pixel is plain background once
  // the second curve is hidden.
  EXPECT_EQ(hidden.at(60, 70) & 0xFFFFFFu, 0u);
  c->secondary = false;
  c->recomputeCurve();
  // When the subclass reports no second curve, the samples of the earlier one are dropped and not
  // kept.
  EXPECT_TRUE(c->secondaryCurveY.empty());
}

}  // namespace
