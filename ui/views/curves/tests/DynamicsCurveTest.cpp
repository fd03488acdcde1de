/*
 * Drives a dynamics curve widget with recording parameters and checks its geometry, what its
 * gestures write and what it shows. Most tests build a curve through the fixture, preset the
 * band's settings, which the curve follows through its parameter connections, and then compare
 * joints, samples or written values with numbers worked out in dB. Gestures run either straight
 * through the widget's methods, in curve coordinates, or as mouse events through the frame, where
 * the curve's origin of (10, 10) has to be added. Two tests replace the recording parameters'
 * mode, or the whole set, with a real dynamics element.
 */
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DynamicsCurveTestSupport.h"
#include "controller/OrderingConstraint.h"
#include "dsp/modules/Dynamics.h"
#include "dsp/modules/TransferCurve.h"
#include "tests/support/DrawnTexts.h"
#include "tests/support/RecordingDrawContext.h"
#include "tests/support/TestElementHost.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/views/curves/DynamicsCurve.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace {

using Binding = std::pair<const char*, const char*>;

// Each pair is the curve's property name and the key under "Dyn." that it is bound to, so {"Gain
// Controller", "gain"} becomes the key path "Dyn.gain". Tests leave pairs out to get a curve with
// missing parameters.
const std::vector<Binding> kAllBindings = {
    {"Mode Controller", "mode"},           {"Gain Controller", "gain"},
    {"Comp Ratio Controller", "compRatio"}, {"Comp Threshold Controller", "compThreshold"},
    {"Comp Knee Controller", "compKnee"},  {"Lim Ratio Controller", "limRatio"},
    {"Lim Threshold Controller", "limThreshold"}, {"Lim Knee Controller", "limKnee"}};

// The band's settings in one line: Tc, Rc, Kc, Tl, Rl, Kl, G.
struct Settings {
  // Filled by position from brace lists, so the field order is part of every table below.
  // Thresholds, knees and gain are in dB. A ratio of 1 or more flattens the curve above its
  // threshold to a slope of 1 / ratio. A compressor ratio below 1 acts below the threshold
  // instead, with the ratio itself as the slope there and unity up to the limiter node.
  float tc, rc, kc, tl, rl, kl, g;
};

// The base fixture supplies the frame, the root, the recording parameters in band and the spare
// parameter other. The helpers here reach into the curve's state, so a test can check a drag
// without going through hit testing.
class DynamicsCurveTest : public dynamics_test::CurveFixture {
 protected:
  // A 201 x 201 curve at (10, 10) of the root, at level 2 (-64 .. 0 dB):
  // x = (dB + 64) * 3.125, y = 200 - (dB + 64) * 3.125.
  UI::DynamicsCurve* make(const std::vector<Binding>& bindings = kAllBindings, unsigned level = 2) {
    // The bindings are set before OnLayoutLoaded, as a layout would set them, and the zoom level
    // comes last, because the pixel positions in the tests are worked out for that level.
    auto* c = new UI::DynamicsCurve(frame, root, String("Band 1 Dynamics Curve"));
    // 201 pixels give 200 steps over the 64 dB of level 2, hence 3.125 pixels per dB. With another
    // size or origin the pixel tables and the added 10s in the mouse tests no longer fit.
    c->setBounds(10, 10, 201, 201);
    for (const Binding& b : bindings) c->setProperty<String>(String(b.first), String("Dyn.") + String(b.second));
    c->OnLayoutLoaded();
    c->selectZoomLevel(level);
    return c;
  }
  // Presets each parameter without leaving an entry in its list of given values, so a write seen
  // afterwards came from the curve. The curve is connected to the parameters and has recomputed by
  // the time this returns; the tests read joints and samples directly after it.
  void set(const Settings& s) {
    band.compThreshold.preset(s.tc);
    band.compRatio.preset(s.rc);
    band.compKnee.preset(s.kc);
    band.limThreshold.preset(s.tl);
    band.limRatio.preset(s.rl);
    band.limKnee.preset(s.kl);
    band.gain.preset(s.g);
  }
  // The given lists grow from case to case on the shared parameters. Without clearing them, a drag
  // that writes nothing would be judged by an earlier case's value.
  void clearWrites() {
    for (dynamics_test::RecordingParam* p : band.all()) p->given.clear();
  }
  // Turns a joint's pixel position back into input and output dB with the curve's own conversions
  // for its current level, so the expected values in the tables can stay in dB whatever the zoom.
  static std::pair<float, float> jointDb(UI::DynamicsCurve* c, unsigned j) {
    const unsigned l = c->zoomLevel.value_or(0);
    return {c->pixelToInput(l, c->getWidth(), c->jointX[j]), c->pixelToOutput(l, c->getHeight(), c->jointY[j])};
  }
  // The centre of joint j's window in frame coordinates.
  static UI::Point jointCentre(UI::DynamicsCurve* c, unsigned j) {
    // The window's rectangle is relative to the curve, so 10 is added on both axes for the curve's
    // origin in the frame. Methods called directly on the curve need that 10 taken off again.
    UI::Window* w = c->jointWindows[j];
    return UI::Point(10 + w->getRect().left + w->getWidth() / 2, 10 + w->getRect().top + w->getHeight() / 2);
  }
  void drag(UI::DynamicsCurve* c, unsigned joint, int x, int y) {
    // With no grab offset the joint goes exactly to the given point, which is in curve coordinates
    // and may lie outside the plot. No press or release takes place, so no end-of-drag text is
    // sent.
    c->grabOffset = UI::Point(0, 0);
    c->dragJoint(joint, UI::Point(x, y));
  }
  std::vector<std::string> undoTexts(UI::DynamicsCurve* c) {
    std::vector<std::string> out;
    // The texts arrive in the member list, in the order the gestures end. A test that connects
    // several curves clears the list for each one. The lambda holds the fixture's this, which
    // outlives the test body.
    c->getUndoStepSignal().connect([this](String s) { texts.push_back(s.StdString()); });
    return out;
  }
  // Filled by the undo step signal once undoTexts has connected a curve.
  std::vector<std::string> texts;
};

TEST_F(DynamicsCurveTest, JointsSitAtTheCharacteristicsCorners) {
  UI::DynamicsCurve* c = make();
  struct Case {
    const char* what;
    Settings s;
    float j0in, j0out, j1in, j1out, j2in, j2out, j3in, j3out;
  };
  // Worked example, second row: Rc = 2 turns the 20 dB from Tc to Tl into 10, so joint 2 is at -30
  // + 10 + 3 = -17, and Rl = 10 adds 1 dB over the last 10, giving -16. In the fourth row the node
  // is at -60 out; the bottom is 4 dB lower, and at slope 0.5 that takes 8 dB of input, from -40
  // to -48.
  const Case cases[] = {
      // Rc >= 1: joint 0 on the line output = input + G.
      {"negative gain: bottom edge", {-30, 1, 0, -10, 10, 0, -2.5f}, -61.5f, -64, -30, -32.5f, -10, -12.5f, 0, -11.5f},
      {"positive gain: left edge", {-30, 2, 0, -10, 10, 0, 3}, -64, -61, -30, -27, -10, -17, 0, -16},
      // Rc < 1: slope Rc below the compressor node, unity between the nodes.
      {"upward slope meets the left edge", {-20, 0.5f, 0, -10, 10, 0, 0}, -64, -42, -20, -20, -10, -10, 0, -9},
      {"upward slope meets the bottom", {-40, 0.5f, 0, -10, 10, 0, -20}, -48, -64, -40, -60, -10, -30, 0, -29},
      // Limiter slope 2 reaches the top first.
      {"steep limiter ends on the top edge", {-30, 1, 0, -10, 0.5f, 0, 0}, -64, -64, -30, -30, -10, -10, -5, 0},
      // The high end leaves on the top, far left, and is then lifted to +5 dB.
      {"limiter node above 0 dB", {-30, 1, 0, -5, 10, 0, 12}, -64, -52, -30, -18, -5, 7, -75, 5},
      {"compressor above the limiter: node at Tl", {-5, 1, 0, -20, 10, 0, 0}, -64, -64, -20, -20, -20, -20, 0, -18},
  };
  // One curve serves all the rows, so this also checks that new settings move the joints without a
  // relayout or a zoom change.
  for (const Case& k : cases) {
    set(k.s);
    const float expected[4][2] = {{k.j0in, k.j0out}, {k.j1in, k.j1out}, {k.j2in, k.j2out}, {k.j3in, k.j3out}};
    for (unsigned j = 0; j < 4; ++j) {
      // The comparison is in dB, where a tolerance of 1e-3 is about 0.003 pixels at this level.
      const auto db = jointDb(c, j);
      EXPECT_NEAR(db.first, expected[j][0], 1e-3) << k.what << ", joint " << j << " input";
      EXPECT_NEAR(db.second, expected[j][1], 1e-3) << k.what << ", joint " << j << " output";
    }
  }
}

TEST_F(DynamicsCurveTest, CurveSamplesAreTheModulesTransferFunction) {
  UI::DynamicsCurve* c = make();
  // Both knees are non-zero here, so the comparison covers the rounded parts of the curve as well
  // as the straight ones.
  const Settings s{-30, 4, 6, -6, 10, 2, 3};
  set(s);
  const unsigned l = 2;
  // The sample list starts two columns left of the plot: sample k belongs to column k - 2, and
  // column x is found at index x + 2. The other tests that index curveY rely on the same shift.
  std::vector<float> in(c->curveY.size()), out(in.size());
  for (size_t k = 0; k < in.size(); ++k) in[k] = c->pixelToInput(l, 201, static_cast<float>(k) - 2.0f);
  // The expected output comes from the module's own function with the same settings, so the drawn
  // curve is held to what the processing computes and not to a second formula.
  DSP::Dynamics::computeTransferCurve(in, out, s.g, -130.0f, 1.0f, 0.0f, s.tc, s.rc, s.kc, s.tl, s.rl, s.kl, -96.0f);
  for (size_t k = 0; k < in.size(); ++k)
    ASSERT_NEAR(c->curveY[k], c->outputToPixel(l, 201, out[k]), 1e-4) << "sample " << k;

  // Hard knees: unity below Tc, 1:4 up to Tl, then the limiter, all shifted by G.
  set({-30, 4, 0, -6, 10, 0, 3});
  struct Point {
    float column, db;
  };
  // Column 50 is 50 / 3.125 - 64 = -48 dB in, column 100 is -32 dB and column 150 is -16 dB. The
  // last one lies 14 dB above Tc, of which a ratio of 4 leaves 3.5, so the output is -30 + 3.5 + 3
  // = -23.5 dB.
  for (const Point p : {Point{50, -48 + 3}, Point{100, -32 + 3}, Point{150, -30 + 0.25f * 14 + 3}}) {
    const float y = c->curveY[static_cast<size_t>(p.column) + 2];
    EXPECT_NEAR(c->pixelToOutput(l, 201, y), p.db, 1e-3) << "column " << p.column;
  }
}

TEST_F(DynamicsCurveTest, NodesLeftOfTheZoomedPlotLeaveNoLineToGrab) {
  // Level 5 (-8 .. 0 dB): both nodes lie far left, the drawn curve below the
  // plot; the line through the nodes would cross the plot at (-4, -4) dB.
  UI::DynamicsCurve* c = make(kAllBindings, 5);
  set({-40, 2, 0, -20, 10, 0, 18});
  // Sample 102 is column 100, or -4 dB in at 25 pixels per dB. The limiter node sits at -40 + 10 +
  // 10 + 18 = -12 dB measured from its slope, no higher: -40 + 20 / 2 + 18 gives -12, and 16 dB
  // more input at a ratio of 10 reaches just -10.4, under the plot's floor of -8.
  EXPECT_GT(c->curveY[102], 200.0f) << "the curve runs below the plot";
  // The nodes are (-40, -22) and (-20, -12) dB. Their line has slope 0.5 and, carried on to -4 dB
  // in, gives -4 out, which is pixel (100, 100). A hit test on that line instead of the drawn
  // curve would succeed here.
  EXPECT_FALSE(c->hitTestCurveLine(UI::Point(100, 100)));
  // The same spot through the frame, with 10 added for the curve's origin.
  mouse(UI::MouseLeftDown, 110, 110);
  EXPECT_FALSE(c->curveDragActive);
  mouse(UI::MouseLeftUp, 110, 110);
}

TEST_F(DynamicsCurveTest, UnboundControllersLeaveTheZeroFillAndHideTheirJoints) {
  struct Case {
    const char* missing;
    bool joint1, joint2;
  };
  // The flags say whether joints 1 and 2 stay active. A missing gain takes both away, a missing
  // compressor or limiter setting takes its own node, and a missing mode leaves both active
  // although the samples keep their zero fill.
  const Case cases[] = {{"Gain Controller", false, false},       {"Comp Ratio Controller", false, true},
                        {"Comp Threshold Controller", false, true}, {"Lim Ratio Controller", true, false},
                        {"Lim Threshold Controller", true, false}, {"Mode Controller", true, true}};
  set({-30, 2, 0, -10, 10, 0, 0});
  for (const Case& k : cases) {
    std::vector<Binding> bindings;
    for (const Binding& b : kAllBindings)
      if (std::string(b.first) != k.missing) bindings.push_back(b);
    UI::DynamicsCurve* c = make(bindings);
    // Pixel row 0 is the top of the plot, so a fill of zeros reads as a flat line at 0 dB out.
    for (float y : c->curveY) ASSERT_EQ(y, 0.0f) << k.missing << ": the curve lies on the 0 dB row";
    EXPECT_TRUE(c->jointWindows[0]->isVisible()) << k.missing;
    // Column 200 is the right edge, so with row 0 the joint rests in the top right corner. The
    // test of unbound steps grabs it there with the mouse.
    EXPECT_EQ(c->jointX[0], 200.0f) << k.missing << ": joint 0 at 0 dB in";
    EXPECT_EQ(c->jointY[0], 0.0f) << k.missing;
    EXPECT_EQ(c->isJointActive(1), k.joint1) << k.missing;
    EXPECT_EQ(c->isJointActive(2), k.joint2) << k.missing;
    if (!k.joint1) { EXPECT_FALSE(c->jointWindows[1]->isVisible()) << k.missing; }
    if (!k.joint2) { EXPECT_FALSE(c->jointWindows[2]->isVisible()) << k.missing; }
    // The parameters are shared by the cases, so the old curve goes before the next one is bound
    // to them.
    delete c;
  }
}

TEST_F(DynamicsCurveTest, JointDragsWriteTheirSettings) {
  UI::DynamicsCurve* c = make();
  struct Case {
    const char* what;
    Settings s;
    unsigned joint;
    int x, y;
    dynamics_test::RecordingParam* param;
    float written;
  };
  // The written value is what the curve handed over, before the parameter limits it, which is why
  // a negative ratio can be expected. Limiter node example: (175, 75) is -8 dB in and -24 dB out,
  // so from the compressor node at (-30, -30) the segment runs 22 dB in for 6 dB out, a ratio of
  // 22 / 6. That drag sets two parameters and so has two rows.
  const Case cases[] = {
      {"compressor node moves the threshold", {-30, 1, 0, -10, 10, 0, 0}, 1, 156, 20, &band.compThreshold, -14.08f},
      {"compressor node stops at the axis", {-30, 1, 0, -10, 10, 0, 0}, 1, -20, 20, &band.compThreshold, -64.0f},
      {"limiter node moves the threshold", {-30, 1, 0, -10, 10, 0, 0}, 2, 175, 75, &band.limThreshold, -8.0f},
      {"limiter node sets the segment's ratio", {-30, 1, 0, -10, 10, 0, 0}, 2, 175, 75, &band.compRatio, 22.0f / 6},
      {"below the compressor node: 30", {-30, 1, 0, -10, 10, 0, 0}, 2, 175, 200, &band.compRatio, 30.0f},
      {"left of the compressor node keeps Rc, at least 1", {-30, 0.5f, 0, -10, 10, 0, 0}, 2, 50, 75, &band.compRatio,
       1.0f},
      {"high end along the top edge", {-30, 1, 0, -10, 10, 0, 0}, 3, 190, -10, &band.limRatio, 0.68f},
      {"high end past the top clamps to 0.4", {-30, 1, 0, -10, 10, 0, 0}, 3, 175, -10, &band.limRatio, 0.4f},
      {"high end along the right edge", {-30, 1, 0, -10, 10, 0, 0}, 3, 250, 10, &band.limRatio, 10.0f / 6.8f},
      {"high end below the node: upper bound", {-30, 1, 0, -10, 10, 0, 0}, 3, 250, 100, &band.limRatio, 30.0f},
      {"high end beyond the corner", {-30, 1, 0, -10, 10, 0, 0}, 3, 250, -10, &band.limRatio, 1.0f},
      {"inside, the line meets the right edge first", {-30, 1, 0, -10, 10, 0, 0}, 3, 190, 10, &band.limRatio,
       10.0f / 6.8f},
      {"low end along the left edge", {-30, 0.5f, 0, -10, 10, 0, 0}, 0, -5, 175, &band.compRatio, 26.0f / 34},
      {"low end above the node: negative, clamped by the parameter", {-30, 0.5f, 0, -10, 10, 0, 0}, 0, -5, 50,
       &band.compRatio, -14.0f / 34},
      {"low end along the bottom", {-20, 1, 0, -10, 10, 0, -20}, 0, 25, 190, &band.compRatio, 24.0f / 36},
      {"low end beyond the corner", {-20, 1, 0, -10, 10, 0, -20}, 0, -5, 230, &band.compRatio, 24.0f / 44},
      {"a slope of 1 or more is 1", {-30, 1, 0, -10, 10, 0, 0}, 0, 25, 230, &band.compRatio, 1.0f},
      {"Tc on the axis minimum divides by zero: 1", {-64, 0.5f, 0, -10, 10, 0, 0}, 0, -5, 100, &band.compRatio,
       1.0f},
  };
  // The settings are preset afresh for each row, since the drag before has changed them, and the
  // lists are cleared after that.
  for (const Case& k : cases) {
    set(k.s);
    clearWrites();
    drag(c, k.joint, k.x, k.y);
    // Stops before back() would be called on an empty list.
    ASSERT_FALSE(k.param->given.empty()) << k.what;
    EXPECT_NEAR(k.param->given.back(), k.written, 1e-4) << k.what;
  }
  EXPECT_EQ(band.nonFinite(), 0);

  // The curve line moves the gain with the pointer, within +-30 dB.
  set({-30, 1, 0, -10, 10, 0, 2});
  // The press state is set by hand because dragCurve measures from it: 25 pixels up is 8 dB at
  // 3.125 pixels per dB, so the gain goes from 2 to 10. The next move counts from the same press
  // and start value, not from the 10 just written, and would be far above the limit of 30.
  c->pressPosition = UI::Point(100, 100);
  c->dragStartValue = 2.0f;
  c->dragCurve(UI::Point(100, 75));
  EXPECT_FLOAT_EQ(band.gain.get(), 10.0f);
  c->dragCurve(UI::Point(100, -1000));
  EXPECT_FLOAT_EQ(band.gain.given.back(), 30.0f);
}

TEST_F(DynamicsCurveTest, HighEndAtTheAxisMaximumLeavesTheLimiterRatio) {
  UI::DynamicsCurve* c = make();
  // Tl = 0 dB and the node at 0 dB out: both edges give 0 / 0.
  struct Case {
    const char* what;
    int x, y;
  };
  // With Tl = 0 dB and the node at 0 dB out, the distances from the node to the right edge and to
  // the top edge are both zero, so no ratio can be formed from them. The expected behaviour is no
  // write at all, leaving 10 in place.
  for (const Case k : {Case{"right edge below the node", 250, 100}, Case{"top edge above the node", 200, -10},
                       Case{"inside at the node", 200, 0}}) {
    set({-10, 1, 0, 0, 10, 0, 0});
    clearWrites();
    drag(c, 3, k.x, k.y);
    // The message is built when the check fails, which means the list has an entry, so back() is
    // valid there.
    EXPECT_TRUE(band.limRatio.given.empty()) << k.what << ": wrote " << band.limRatio.given.back();
    EXPECT_EQ(band.limRatio.get(), 10.0f) << k.what;
  }
  // The same drag with the node below 0 dB still writes.
  set({-10, 1, 0, -6, 10, 0, 0});
  // At Tl = -6 dB the node is clear of the corner. Row 100 is -32 dB out, below the node, so the
  // drag gives the upper bound of 30, and one write is counted since the preset leaves none.
  drag(c, 3, 250, 100);
  ASSERT_EQ(band.limRatio.given.size(), 1u);
  EXPECT_EQ(band.limRatio.given[0], 30.0f);
}

TEST_F(DynamicsCurveTest, FuzzedDragsNeverWriteANonFiniteValue) {
  UI::DynamicsCurve* c = make();
  // Every corner of the settings (thresholds on the axis ends, ratios at
  // their limits, no gain) against pointers on and beyond every edge.
  const float lo = -64.0f;
  // Two of the positions lie outside the 0 to 200 plot, one on each side, two lie on its edges and
  // one is in the middle.
  const int spots[] = {-50, 0, 100, 200, 260};
  // One bit per choice: Tc, Rc, Tl and Rl take one bit each and the gain takes two. With bit 16
  // set the gain is 0 whatever bit 32 says, so there are three gains. Together with 4 joints and
  // 25 pointer positions this makes 6400 drags.
  for (unsigned bits = 0; bits < 64; ++bits) {
    const float tc = bits & 1 ? lo : 0.0f, rc = bits & 2 ? 0.5f : 1.0f, tl = bits & 4 ? lo : 0.0f;
    const float rl = bits & 8 ? 0.4f : 30.0f, g = bits & 16 ? 0.0f : (bits & 32 ? 30.0f : -30.0f);
    for (unsigned j = 0; j < 4; ++j)
      for (int x : spots)
        for (int y : spots) {
          set({tc, rc, 0, tl, rl, 0, g});
          // The settings are preset inside the innermost loop because the previous drag may have
          // moved them off the corner under test.
          drag(c, j, x, y);
          ASSERT_EQ(band.nonFinite(), 0) << "joint " << j << " to " << x << ", " << y << ", settings " << bits;
        }
  }
  // Then random settings and pointers at every level, the curve line included.
  std::mt19937 rng(26);
  // Takes one of the listed edge values about half the time and a uniform value otherwise. A plain
  // uniform draw would hardly ever land exactly on a threshold at the axis end or a ratio of 1,
  // where a division by zero can arise.
  auto pick = [&](std::vector<float> edges, float a, float b) {
    if (std::uniform_int_distribution<int>(0, 1)(rng) == 0)
      return edges[std::uniform_int_distribution<size_t>(0, edges.size() - 1)(rng)];
    return std::uniform_real_distribution<float>(a, b)(rng);
  };
  std::uniform_int_distribution<int> coordinate(-400, 600), joint(0, 3), level(0, 5);
  for (int n = 0; n < 1500; ++n) {
    // The level changes every 50 drags, so the pixel to dB scale varies as well as the settings.
    if (n % 50 == 0) c->selectZoomLevel(static_cast<unsigned>(level(rng)));
    // The axis minimum depends on the level, so it is read again for each drag to keep the edge
    // values on the current axis.
    const float min = c->getInputMin(c->zoomLevel.value_or(0));
    set({pick({min, 0.0f, -10.0f}, -128, 0), pick({0.5f, 1.0f, 30.0f}, 0.5f, 30), pick({0.0f}, 0, 30),
         pick({min, 0.0f, -10.0f}, -128, 0), pick({0.4f, 1.0f, 30.0f}, 0.4f, 30), pick({0.0f}, 0, 30),
         pick({0.0f, -30.0f, 30.0f, min}, -30, 30)});
    const UI::Point p(coordinate(rng), coordinate(rng));
    if (n % 7 == 0) {
      // Every seventh drag moves the curve line. Its press position is random too, so the distance
      // moved can exceed the gain range by far.
      c->pressPosition = UI::Point(coordinate(rng), coordinate(rng));
      c->dragStartValue = band.gain.get();
      c->dragCurve(p);
    } else {
      drag(c, static_cast<unsigned>(joint(rng)), p.x, p.y);
    }
    ASSERT_EQ(band.nonFinite(), 0) << "drag " << n;
  }
  // Guards against passing for the wrong reason: if the drags stopped writing, the count of
  // non-finite values would be zero as well.
  EXPECT_GT(band.writes(), 6000u);
}

TEST_F(DynamicsCurveTest, UnboundStepsAreLeftOut) {
  // Joint 0 is always active and the line can always be hit: every drag,
  // reset and text runs with parameters missing.
  struct Case {
    std::vector<Binding> bindings;
    size_t texts;  // the end-of-drag texts whose parameters are bound
  };
  // A text needs its parameters bound. The gain alone gives the curve line's text; the compressor
  // threshold and limiter ratio give those of joints 1 and 3. The limiter threshold alone gives
  // none, because the text of joint 2 also names the compressor ratio.
  const Case cases[] = {
      {{}, 0},
      {{{"Gain Controller", "gain"}}, 1},
      {{{"Comp Threshold Controller", "compThreshold"}, {"Lim Ratio Controller", "limRatio"}}, 2},
      {{{"Lim Threshold Controller", "limThreshold"}}, 0},
  };
  for (const Case& k : cases) {
    UI::DynamicsCurve* c = make(k.bindings);
    undoTexts(c);
    texts.clear();
    // Index 4 is one past the last of the four joints, so the calls also run with a joint that
    // does not exist.
    for (unsigned j = 0; j < 5; ++j) {
      drag(c, j, 20, 180);
      c->resetJoint(j);
      // The dragged joint is set by hand so that endDrag reports for it without a preceding press.
      c->draggedJoint = j;
      c->endDrag();
    }
    // With no joint dragged and the curve drag flag set, endDrag takes the curve line's path,
    // which is where the gain text comes from.
    c->draggedJoint.reset();
    c->curveDragActive = true;
    c->endDrag();
    c->curveDragActive = false;
    c->resetCurve();
    c->placeKneeHandles(1u);
    c->pressPosition = UI::Point(0, 0);
    c->dragCurve(UI::Point(5, 5));
    // Through the frame: joint 0 sits at the top right corner.
    const UI::Point j0 = jointCentre(c, 0);
    // Joint 0 changes the compressor ratio, which no case binds. The press, move, release and
    // double-click therefore run to the end without adding a text to the count below.
    mouse(UI::MouseLeftDown, j0.x, j0.y);
    mouse(UI::MouseMove, j0.x - 30, j0.y + 40);
    mouse(UI::MouseLeftUp, j0.x - 30, j0.y + 40);
    mouse(UI::MouseLeftDoubleClick, j0.x, j0.y);
    mouse(UI::MouseLeftUp, j0.x, j0.y);
    c->onMouseWheel(UI::Point(0, 0), 120, 0);
    EXPECT_EQ(band.nonFinite(), 0);
    EXPECT_EQ(texts.size(), k.texts) << k.bindings.size() << " bound";
    delete c;
  }
}

TEST_F(DynamicsCurveTest, ConstrainingTwiceBuildsOverTheBoundThresholds) {
  UI::DynamicsCurve* c = make();
  set({-30, 1, 0, -10, 10, 0, 0});
  c->constrainThresholds();
  Controller::FloatParam* first = c->compThresholdParam;
  // After the call the curve's threshold pointer leads to a controller of the constraint and no
  // longer to the recording parameter itself.
  EXPECT_NE(first, static_cast<Controller::FloatParam*>(&band.compThreshold)) << "read through the constraint";
  // The second call must build on the parameters bound by key path and not on the first
  // constraint's controllers, which go with it.
  c->constrainThresholds();
  ASSERT_NE(c->thresholdConstraint, nullptr);
  EXPECT_EQ(c->compThresholdParam, c->thresholdConstraint->getController(0));
  EXPECT_EQ(c->limThresholdParam, c->thresholdConstraint->getController(1));
  // The compressor node dragged past the limiter node pushes it along.
  clearWrites();
  // Column 190 is 190 / 3.125 - 64 = -3.2 dB, past the limiter threshold at -10, so the constraint
  // has to raise the limiter with it.
  drag(c, 1, 190, 50);
  EXPECT_NEAR(band.compThreshold.get(), -3.2f, 1e-4);
  EXPECT_GE(band.limThreshold.get(), band.compThreshold.get()) << "the thresholds never cross";
  EXPECT_FALSE(band.compThreshold.given.empty()) << "the write reached the bound parameter";
  // The opposite direction: column 20 is -57.6 dB, well below the compressor threshold, and the
  // order of the two must hold again.
  drag(c, 2, 20, 100);
  EXPECT_LE(band.compThreshold.get(), band.limThreshold.get());
  EXPECT_EQ(band.nonFinite(), 0);
  // A later key path binds the raw parameter again until the next call.
  c->setProperty<String>(String("Comp Threshold Controller"), String("Dyn.other"));
  EXPECT_EQ(c->compThresholdParam, static_cast<Controller::FloatParam*>(&other));
  // Constraining again picks up the newly bound parameter, which the drag below shows by writing
  // to other.
  c->constrainThresholds();
  drag(c, 1, 100, 50);
  EXPECT_FALSE(other.given.empty());
  delete c;  // frees the constraint over live parameters
}

TEST_F(DynamicsCurveTest, RebindingReplacesTheOldConnection) {
  // Other parts of the fixture may already be connected, so the counts are compared with this
  // starting number.
  const size_t before = band.gain.connections();
  UI::DynamicsCurve* c = make();
  EXPECT_EQ(band.gain.connections(), before + 1);
  // The path leads to an enum parameter, which cannot serve as the gain. Going there and back,
  // then binding the same path twice, must still end with a single connection to the gain.
  c->setProperty<String>(String("Gain Controller"), String("Dyn.mode"));
  c->setProperty<String>(String("Gain Controller"), String("Dyn.gain"));
  c->setProperty<String>(String("Gain Controller"), String("Dyn.gain"));
  EXPECT_EQ(band.gain.connections(), before + 1) << "one connection however often it is bound";
  c->setProperty<String>(String("Gain Controller"), String("Dyn.other"));
  EXPECT_EQ(band.gain.connections(), before);
  EXPECT_EQ(c->gainParam, static_cast<Controller::FloatParam*>(&other));
  // A key path to another type leaves the float reference null, the enum one as it was.
  c->setProperty<String>(String("Gain Controller"), String("Dyn.notAParam"));
  EXPECT_EQ(c->gainParam, nullptr);
  c->setProperty<String>(String("Mode Controller"), String("Dyn.gain"));
  EXPECT_EQ(c->modeParam, static_cast<Controller::EnumParam*>(&band.mode));
  c->setProperty<String>(String("Gain Controller"), String(""));
  EXPECT_EQ(c->gainParam, nullptr) << "an empty path changes nothing";
  delete c;
  // The gain was last named by the mode's path above, which did not bind, so no connection may be
  // left behind by that attempt either.
  EXPECT_EQ(band.gain.connections(), before);
}

TEST_F(DynamicsCurveTest, EndOfDragTextsUseTheLocalesNumbers) {
  struct Case {
    char separator;
    const char* texts[5];
  };
  // The same five gestures run with each separator, and the texts are listed in the order the
  // gestures are made: joints 0 to 3, then the curve line. The values are rounded for display, for
  // instance -14.08 to -14.1 and 22 / 6 to 3.67.
  const Case cases[] = {
      {'.',
       {"Band 1 Comp Ratio: 0.75 : 1", "Band 1 Comp Threshold: -14.1", "Band 1 Lim Threshold: -8.0 Comp Ratio: 3.67 : 1",
        "Band 1 Lim Ratio: 0.68 : 1", "Band 1 Gain 6.4 dB"}},
      {',',
       {"Band 1 Comp Ratio: 0,75 : 1", "Band 1 Comp Threshold: -14,1", "Band 1 Lim Threshold: -8,0 Comp Ratio: 3,67 : 1",
        "Band 1 Lim Ratio: 0,68 : 1", "Band 1 Gain 6,4 dB"}},
  };
  for (const Case& k : cases) {
    // The separator is static state of the string class, so it stays in force for later tests
    // until it is put back at the end.
    String::SetDecimalSeparatorForTesting(k.separator);
    UI::DynamicsCurve* c = make();
    c->setProperty<String>(String("UndoPrefix"), String("Band 1"));
    undoTexts(c);
    texts.clear();
    const Settings s{-30, 0.5f, 0, -10, 10, 0, 0};
    set(s);
    // Replaces the 0.5 of the settings, since the first gesture does not move and its text must
    // show the value as it stands.
    band.compRatio.preset(0.75f);
    // A full press, move and release through the frame. The joint's centre is looked up at the
    // time of the call, so it fits the settings preset just before.
    auto gesture = [&](unsigned j, int dx, int dy) {
      const UI::Point p = jointCentre(c, j);
      mouse(UI::MouseLeftDown, p.x, p.y);
      mouse(UI::MouseMove, p.x + dx, p.y + dy);
      mouse(UI::MouseLeftUp, p.x + dx, p.y + dy);
    };
    gesture(0, 0, 0);
    set({-30, 1, 0, -10, 10, 0, 0});
    // 156 / 3.125 - 64 = -14.08 dB, which the text shows with one decimal.
    gesture(1, 50, 0);  // from column 106 to 156
    set({-30, 1, 0, -10, 10, 0, 0});
    {
      const UI::Point p = jointCentre(c, 2);  // (169, 31) in the curve
      mouse(UI::MouseLeftDown, p.x, p.y);
      // Aims at (175, 75) in the curve, the point that gives -8 dB and 22 / 6. The terms in
      // brackets are zero when the window's centre is exactly at (169, 31).
      mouse(UI::MouseMove, p.x + 175 - 169 + (p.x - 10 - 169), p.y + 75 - 31 + (p.y - 10 - 31));
      // The release is back at the press point, yet the text keeps the values of the last move: a
      // release ends the drag without moving the joint.
      mouse(UI::MouseLeftUp, p.x, p.y);
    }
    set({-30, 1, 0, -10, 10, 0, 0});
    band.limRatio.preset(0.68f);
    gesture(3, 0, 0);
    // The curve line between joints 1 and 2, dragged 20 pixels up.
    set({-30, 1, 0, -10, 10, 0, 0});
    const UI::Point a = jointCentre(c, 1), b = jointCentre(c, 2);
    const UI::Point m((a.x + b.x) / 2, (a.y + b.y) / 2);
    // The hit test takes curve coordinates, hence the 10 taken off, while the mouse events below
    // take frame coordinates.
    ASSERT_TRUE(c->hitTestCurveLine(UI::Point(m.x - 10, m.y - 10)));
    mouse(UI::MouseLeftDown, m.x, m.y);
    // 20 pixels at 3.125 pixels per dB is 6.4 dB, the gain in the last text.
    mouse(UI::MouseMove, m.x, m.y - 20);
    mouse(UI::MouseLeftUp, m.x, m.y - 20);
    ASSERT_EQ(texts.size(), 5u) << k.separator;
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(texts[i], k.texts[i]) << k.separator;
    delete c;
  }
  String::SetDecimalSeparatorForTesting('.');
}

TEST_F(DynamicsCurveTest, RightPressIsSwallowedUnlessItZoomsOut) {
  UI::DynamicsCurve* c = make();
  auto* menu = new UI::Menu(frame, nullptr, String("Popup"), UI::MenuStyle::Plain);
  // An empty active menu makes a stray popup visible: items added by a right press would show in
  // its count.
  frame->setActiveMenu(menu);
  EXPECT_TRUE(mouse(UI::MouseRightDown, 60, 60));
  EXPECT_EQ(menu->getItemCount(), 0u) << "no Meter Options menu";
  EXPECT_EQ(c->zoomLevel, 2u);
  EXPECT_TRUE(mouse(UI::MouseRightDown, 60, 60, UI::EventFlagCommand));
  EXPECT_EQ(c->zoomLevel, 1u);
  mouse(UI::MouseRightDoubleClick, 60, 60);
  EXPECT_EQ(menu->getItemCount(), 0u);
  // The frame has to let go of the menu before it is deleted, or it would keep a pointer to freed
  // memory.
  frame->setActiveMenu(nullptr);
  delete menu;
}

TEST_F(DynamicsCurveTest, ModeComesFromTheDynamicsElement) {
  TestSupport::TestElementHost host(String("Host"), 512);
  DSP::Dynamics::Dynamics element(&host, DSP::kChannelConfigStereo, 48000.0f);
  // Every binding but the mode and the knees is given, so the mode is what keeps the curve at its
  // zero fill.
  UI::DynamicsCurve* c = make({{"Gain Controller", "gain"},
                               {"Comp Ratio Controller", "compRatio"},
                               {"Comp Threshold Controller", "compThreshold"},
                               {"Lim Ratio Controller", "limRatio"},
                               {"Lim Threshold Controller", "limThreshold"}});
  set({-30, 2, 0, -10, 10, 0, 0});
  EXPECT_EQ(c->curveY[2], 0.0f) << "no mode yet: the zero fill";
  // A made-up marker position. Its return to 0 shows that a new element was taken up, and its
  // survival further down shows that the same element was ignored.
  c->levelMarkerX = 50;
  c->setDynamicsElement(&element);
  EXPECT_EQ(c->modeParam, element.GetEnumController(String("Mode")));
  EXPECT_EQ(c->levelMarkerX, 0);
  c->levelMarkerX = 50;
  c->setDynamicsElement(&element);
  EXPECT_EQ(c->levelMarkerX, 50) << "the same element again changes nothing";
  // A mode change recomputes: the curve now follows the settings.
  c->modeParam->set(c->modeParam->get() == 0 ? 1u : 0u);
  // Index 2 is column 0, or -64 dB in. Below Tc with no gain the output equals the input, so the
  // curve starts in the bottom left corner.
  EXPECT_NEAR(c->pixelToOutput(2, 201, c->curveY[2]), -64.0f, 1e-3);
  // The band value is the peak hold of the element's metering delegate 1, or 0 if the element has
  // none.
  EXPECT_EQ(c->getBandValue(0), element.getMeteringDelegate(1) ? element.getMeteringDelegate(1)->GetLevelPeakHold()
                                                                : 0.0f);
  // The element is a local and dies at the end of the body, while the fixture's frame lives
  // longer. Deleting the curve here releases its connections while the element's parameters still
  // exist.
  delete c;
}

TEST_F(DynamicsCurveTest, BoundToTheModulesOwnParameters) {
  TestSupport::TestElementHost host(String("Host"), 512);
  DSP::Dynamics::Dynamics element(&host, DSP::kChannelConfigStereo, 48000.0f);
  // The layout's key paths reach band 1's parameters; the mode comes with the element.
  const std::vector<std::pair<Binding, const char*>> keys = {
      {{"Gain Controller", "gain"}, "Band 1 Gain"},
      {{"Comp Ratio Controller", "compRatio"}, "Band 1 Comp Ratio"},
      {{"Comp Threshold Controller", "compThreshold"}, "Band 1 Comp Threshold"},
      {{"Comp Knee Controller", "compKnee"}, "Band 1 Comp Soft Knee"},
      {{"Lim Ratio Controller", "limRatio"}, "Band 1 Lim Ratio"},
      {{"Lim Threshold Controller", "limThreshold"}, "Band 1 Lim Threshold"},
      {{"Lim Knee Controller", "limKnee"}, "Band 1 Lim Soft Knee"}};
  Controller::KeyValueCodingMap module;
  // Builds the map that the key paths go through: a path such as "Module.gain" leads to the
  // element's "Band 1 Gain" parameter.
  for (const auto& k : keys) {
    Controller::FloatParam* p = element.GetFloatController(String(k.second));
    ASSERT_NE(p, nullptr) << k.second;
    module[String(k.first.second)] = p;
  }
  canvas->registerKeyValueObject("Module", static_cast<Controller::KeyValueCoding*>(&module));
  auto* c = new UI::DynamicsCurve(frame, root, String("Band 1 Dynamics Curve"));
  c->setBounds(10, 10, 201, 201);
  for (const auto& k : keys)
    c->setProperty<String>(String(k.first.first), String("Module.") + String(k.first.second));
  c->OnLayoutLoaded();
  c->selectZoomLevel(2u);
  ASSERT_EQ(c->gainParam, element.GetFloatController(String("Band 1 Gain")));
  const Settings s{-30, 4, 6, -6, 10, 2, 3};
  // Same order as the key table above: gain, then ratio, threshold and knee of the compressor,
  // then of the limiter. It differs from the order of the Settings fields, so a change to the
  // table must be made here too.
  const float values[] = {s.g, s.rc, s.tc, s.kc, s.rl, s.tl, s.kl};
  for (size_t k = 0; k < keys.size(); ++k) element.GetFloatController(String(keys[k].second))->set(values[k]);

  // Setting the element shows the curve at once, without waiting for a change.
  c->setDynamicsElement(&element);
  // The expected curve is computed as in the transfer function test, with index k standing for
  // column k - 2.
  std::vector<float> in(c->curveY.size()), out(in.size());
  for (size_t k = 0; k < in.size(); ++k) in[k] = c->pixelToInput(2, 201, static_cast<float>(k) - 2.0f);
  DSP::Dynamics::computeTransferCurve(in, out, s.g, -130.0f, 1.0f, 0.0f, s.tc, s.rc, s.kc, s.tl, s.rl, s.kl, -96.0f);
  for (size_t k = 0; k < in.size(); ++k)
    ASSERT_NEAR(c->curveY[k], c->outputToPixel(2, 201, out[k]), 1e-4) << "sample " << k;
  EXPECT_NEAR(jointDb(c, 1).first, -30.0f, 1e-3);

  // A drag of the compressor node writes the module's threshold in one gesture.
  c->constrainThresholds();
  undoTexts(c);
  const UI::Point p = jointCentre(c, 1);
  mouse(UI::MouseLeftDown, p.x, p.y);
  mouse(UI::MouseMove, p.x + 25, p.y);
  mouse(UI::MouseLeftUp, p.x + 25, p.y);
  Controller::FloatParam* threshold = element.GetFloatController(String("Band 1 Comp Threshold"));
  // 131 / 3.125 - 64 = -22.08 dB.
  EXPECT_NEAR(threshold->get(), -22.08f, 1e-3);  // column 106 to 131
  // The release must end the gesture, or the parameter would stay held.
  EXPECT_FALSE(threshold->grabbed);
  ASSERT_EQ(texts.size(), 1u);
  // No prefix has been set on this curve, so the text begins with the space that would follow it.
  EXPECT_EQ(texts[0], " Comp Threshold: -22.1");
  EXPECT_NEAR(jointDb(c, 1).first, -22.08f, 1e-3) << "the module's change recomputed the curve";
  delete c;
}

// ---- The styled base's chrome, on the dynamics curve -----------------------------------------------

TEST_F(DynamicsCurveTest, KneeHandlesSitBesideTheSelectedJoint) {
  UI::DynamicsCurve* c = make();
  set({-30, 2, 10, -10, 10, 0, 0});
  const UI::Point p = jointCentre(c, 1);
  mouse(UI::MouseLeftDown, p.x, p.y);
  mouse(UI::MouseLeftUp, p.x, p.y);
  ASSERT_EQ(c->selectedJoint, 1u);
  const UI::Rect j = c->getJointWindow(1)->getRect();
  ASSERT_TRUE(c->leftKneeHandle->isVisible());
  // The gap grows with the knee: 1 pixel plus the whole part of 1.7 times the knee, here 1 + 17 =
  // 18 for a knee of 10. Both handles keep the same distance from their side of the joint.
  EXPECT_EQ(c->rightKneeHandle->getRect().left, j.right + 18);
  EXPECT_EQ(c->leftKneeHandle->getRect().right, j.left - 18);
  const int cy = j.top + c->getJointWindow(1)->getHeight() / 2;
  EXPECT_EQ(c->leftKneeHandle->getRect().top, cy - c->leftKneeHandle->getHeight() / 2);

  // The wheel: one notch is 1, with Command 0.1; the range's end refuses.
  undoTexts(c);
  EXPECT_TRUE(c->onMouseWheel(UI::Point(0, 0), 120, 0));
  EXPECT_FLOAT_EQ(band.compKnee.get(), 11.0f);
  // At a knee of 11 the product is 18.7, which is cut to 18, so the handle has moved out by one
  // pixel.
  EXPECT_EQ(c->rightKneeHandle->getRect().left, j.right + 1 + static_cast<int>(1.7f * 11.0f));
  EXPECT_TRUE(c->onMouseWheel(UI::Point(0, 0), -120, UI::EventFlagCommand));
  EXPECT_NEAR(band.compKnee.get(), 10.9f, 1e-5);
  // 59 is less than half a notch of 120 and changes nothing, yet the event counts as handled. At
  // the end of the range, below, the event is refused.
  EXPECT_TRUE(c->onMouseWheel(UI::Point(0, 0), 59, 0)) << "no step: handled";
  band.compKnee.preset(30.0f);
  EXPECT_FALSE(c->onMouseWheel(UI::Point(0, 0), 120, 0));
  EXPECT_TRUE(c->onMouseWheel(UI::Point(0, 0), -120, 0));
  // Three wheel events changed the value: up by 1, down by 0.1 and down by 1 from the limit. The
  // small turn and the refused one send no text.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], " Comp Knee: 11.0");
  // Each wheel step must close the gesture it opens on the parameter.
  EXPECT_EQ(band.compKnee.begins, band.compKnee.ends);

  // Dragging the right handle outwards widens the knee a step per move.
  band.compKnee.preset(10.0f);
  c->placeKneeHandles(1u);
  // A copy of the rectangle from before the drag, since the handle moves as the knee changes. The
  // pointer positions below are measured from this starting place.
  const UI::Rect h = c->rightKneeHandle->getRect();
  mouse(UI::MouseLeftDown, 10 + h.left + 1, 10 + h.top + 1);
  ASSERT_EQ(c->kneeDragJoint, 1u);
  mouse(UI::MouseMove, 10 + h.right + 5, 10 + h.top);
  mouse(UI::MouseMove, 10 + h.right + 30, 10 + h.top);
  // Two moves give two steps of 1, from 10 to 12, though one goes 5 pixels past the handle's old
  // edge and the other 30: the distance does not set the step size.
  EXPECT_FLOAT_EQ(band.compKnee.get(), 12.0f);
  mouse(UI::MouseMove, 10 + j.right + 2, 10 + h.top);
  EXPECT_FLOAT_EQ(band.compKnee.get(), 11.0f) << "and narrows it inwards";
  mouse(UI::MouseLeftUp, 10 + j.right + 2, 10 + h.top);
  EXPECT_EQ(texts.back(), " Comp Knee: 11.0");
  EXPECT_FALSE(c->kneeDragJoint);
  EXPECT_EQ(c->selectedJoint, 1u) << "the handle press keeps the selection";

  // A press elsewhere clears the selection and hides the handles.
  mouse(UI::MouseLeftDown, 15, 15);
  mouse(UI::MouseLeftUp, 15, 15);
  EXPECT_FALSE(c->selectedJoint);
  EXPECT_FALSE(c->rightKneeHandle->isVisible());
  // With no joint selected there is no knee for the wheel to change, so the event is not taken.
  EXPECT_FALSE(c->onMouseWheel(UI::Point(0, 0), 120, 0));
}

TEST_F(DynamicsCurveTest, AltPressesAndDoubleClicksReset) {
  UI::DynamicsCurve* c = make();
  // The node stays where the reset puts it, so the drag finds it again.
  set({-10, 2, 10, -5, 4, 5, 6});
  // The modifier state stays set through the presses below, until it is cleared before the
  // double-click checks.
  setModifierKeys(0x40);
  const UI::Point p1 = jointCentre(c, 1);
  mouse(UI::MouseLeftDown, p1.x, p1.y);
  EXPECT_FLOAT_EQ(band.compKnee.get(), 0.0f);
  EXPECT_FLOAT_EQ(band.compRatio.get(), 1.0f);
  EXPECT_FLOAT_EQ(band.compThreshold.get(), -10.0f);
  EXPECT_TRUE(c->draggedJoint.has_value()) << "then a joint drag starts";
  mouse(UI::MouseLeftUp, p1.x, p1.y);
  EXPECT_FLOAT_EQ(band.gain.get(), 6.0f) << "a joint press is no curve-line press";

  // The reset moves the node away from the press (threshold -40 to -10 dB,
  // the press now on the reset curve's line): the drag is still the node's,
  // and moving the pointer changes no gain.
  set({-40, 2, 10, -5, 4, 5, 0});
  // The centre is taken before the press, so the later events stay at the old node position of -40
  // dB although the reset moves the node to -10.
  const UI::Point moved = jointCentre(c, 1);
  mouse(UI::MouseLeftDown, moved.x, moved.y);
  EXPECT_FLOAT_EQ(band.compThreshold.get(), -10.0f);
  EXPECT_EQ(c->draggedJoint, 1u) << "the reset node is dragged";
  EXPECT_FALSE(c->curveDragActive);
  // Cleared after the press, so the list shows just what the move and the release write.
  band.gain.given.clear();
  mouse(UI::MouseMove, moved.x, moved.y - 30);
  mouse(UI::MouseLeftUp, moved.x, moved.y - 30);
  EXPECT_TRUE(band.gain.given.empty()) << "wrote gain " << band.gain.get();
  EXPECT_FLOAT_EQ(band.gain.get(), 0.0f);

  // Alt on a joint without a knee only selects it.
  set({-30, 0.5f, 0, -10, 10, 0, 0});
  const UI::Point p0 = jointCentre(c, 0);
  mouse(UI::MouseLeftDown, p0.x, p0.y);
  mouse(UI::MouseLeftUp, p0.x, p0.y);
  EXPECT_EQ(c->selectedJoint, 0u);
  EXPECT_FLOAT_EQ(band.compRatio.get(), 0.5f);
  EXPECT_FALSE(c->rightKneeHandle->isVisible());

  // Alt on the curve line resets the gain and starts no drag.
  set({-30, 1, 0, -10, 10, 0, 6});
  // Halfway between joints 1 and 2, on the unity segment and away from both joint windows, so the
  // press belongs to the curve line.
  const UI::Point a = jointCentre(c, 1), b = jointCentre(c, 2);
  mouse(UI::MouseLeftDown, (a.x + b.x) / 2, (a.y + b.y) / 2);
  EXPECT_FLOAT_EQ(band.gain.get(), 0.0f);
  EXPECT_FALSE(c->curveDragActive);
  mouse(UI::MouseLeftUp, (a.x + b.x) / 2, (a.y + b.y) / 2);
  // Back to no modifiers, otherwise the double-clicks and later presses would run with the
  // modifier held.
  setModifierKeys(0);

  // A double-click on joint 2 resets the limiter; joint 3 has no reset.
  set({-30, 1, 0, -20, 4, 5, 0});
  // The handler is called directly and takes curve coordinates, so the curve's origin is
  // subtracted from the frame position.
  EXPECT_FALSE(c->onMouseLeftDoubleClick(UI::Point(jointCentre(c, 3).x - 10, jointCentre(c, 3).y - 10), 0));
  const UI::Point p2 = jointCentre(c, 2);
  EXPECT_TRUE(c->onMouseLeftDoubleClick(UI::Point(p2.x - 10, p2.y - 10), 0));
  EXPECT_FLOAT_EQ(band.limKnee.get(), 0.0f);
  EXPECT_FLOAT_EQ(band.limRatio.get(), 10.0f);
  EXPECT_FLOAT_EQ(band.limThreshold.get(), 0.0f);
  // At column 5 the curve runs close to the bottom of the plot, far below row 120, and no joint is
  // near.
  EXPECT_FALSE(c->onMouseLeftDoubleClick(UI::Point(5, 120), 0)) << "off the joints and the line";
}

// At rest the graph names its input (along the bottom) and output (up the
// left) levels: the current level's labels but for the lowest tick's, in the
// corner the curve starts from; inside the plot, apart from each other and
// from the joints, and clear of the curve for usual settings at the widest
// level (the layout's) and at -64 dB. A zoom at rest labels the new level.
TEST_F(DynamicsCurveTest, AtRestTheGraphLabelsItsInputAndOutputLevels) {
  const struct {
    const char* name;
    Settings settings;
  } cases[] = {{"unity", {-10, 1, 0, 0, 10, 0, 0}},
               {"compressing", {-30, 4, 6, -6, 10, 0, 0}},
               {"gain up", {-20, 2, 0, -3, 10, 0, 6}},
               {"gain down", {-20, 2, 0, -3, 10, 0, -6}}};
  for (const unsigned level : {0u, 2u})
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(k.name) + " at level " + std::to_string(level));
      UI::DynamicsCurve* c = make();
      set(k.settings);
      // Entering and leaving first puts the labels through a hover, so the zoom that follows
      // happens in the resting state.
      c->onMouseEnter();
      c->onMouseLeave();
      c->selectZoomLevel(level);
      c->recomputeCurve();
      // Indexed by zoom level. Level 1 is not visited and its entry is empty, there to keep level
      // 2 at its index.
      const std::vector<std::string> expected[] = {{"-128", "-96", "-64", "-32", "0"}, {},
                                                   {"-64", "-48", "-32", "-16", "0"}};
      std::vector<UI::Rect> boxes;
      for (unsigned l = 0; l < c->horizontalScaleTexts.size(); ++l)
        for (unsigned t = 0; t < c->horizontalScaleTexts[l].size(); ++t)
          for (UI::Text* label : {c->horizontalScaleTexts[l][t], c->verticalScaleTexts[l][t]}) {
            ASSERT_NE(label, nullptr);
            // The labels of all levels exist at once, and this tells which may show: those of the
            // current level except tick 0.
            const bool wanted = l == level && t != 0;
            EXPECT_EQ(label->isVisible(), wanted) << "level " << l << " tick " << t;
            if (!wanted) continue;
            EXPECT_EQ(label->getText().StdString(), expected[level][t]);
            // In the curve's coordinates.
            const UI::Rect r = label->getRect().offset(UI::Point(-10, -10));
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 200 && r.bottom <= 200)
                << TestSupport::describe(expected[level][t], r) << " leaves the plot";
            // Walks the label's columns, kept within the plot, and reads the sample for column x
            // at x + 2. The 1.5 pixels on either side stand for the thickness of the drawn line.
            for (int x = std::max(r.left, 0); x <= std::min(r.right, 200); ++x) {
              const float y = c->curveY[static_cast<size_t>(x + 2)];
              if (y + 1.5f >= r.top && y - 1.5f <= r.bottom) {
                ADD_FAILURE() << "the curve runs through " << TestSupport::describe(expected[level][t], r)
                              << " at column " << x;
                // One failure per label is enough; without this each column under the curve would
                // add its own.
                break;
              }
            }
            // Each label is compared with those accepted before it and then added to the list, so
            // every pair is tested once.
            for (const UI::Rect& other : boxes)
              EXPECT_TRUE(UI::Rect::intersect(r, other).isEmpty()) << TestSupport::describe(expected[level][t], r);
            for (UI::Window* joint : c->jointWindows)
              if (joint->isVisible()) {
                EXPECT_TRUE(UI::Rect::intersect(r, joint->getRect()).isEmpty())
                    << TestSupport::describe(expected[level][t], r) << " under "
                    << TestSupport::describe(joint->getName().StdString(), joint->getRect());
              }
            boxes.push_back(r);
          }
    }
}

TEST_F(DynamicsCurveTest, HoverShowsTheChromeAndLeavingKeepsTheSelection) {
  UI::DynamicsCurve* c = make();
  // The layout gives the node images.
  for (const char* name : {"Compressor Node Selected Image", "Compressor Node Available Image",
                           "Limiter Node Selected Image", "Limiter Node Available Image"})
    c->setProperty<String>(String(name), c->getProperty<String>(String(name)).value_or(String()));
  set({-30, 2, 10, -10, 10, 0, 0});
  // Selected directly, without a press, so the first enter has handles and a larger node image to
  // show.
  c->selectedJoint = 1u;
  c->onMouseEnter();
  EXPECT_TRUE(c->hovering);
  EXPECT_TRUE(c->zoomInButton->isVisible());
  EXPECT_TRUE(c->zoomBackground->isVisible());
  EXPECT_TRUE(c->rightKneeHandle->isVisible());
  // Tick 0 is the label hidden at rest, so seeing it proves that the hover set of labels is on.
  EXPECT_TRUE(c->horizontalScaleTexts[2][0]->isVisible());
  EXPECT_FALSE(c->horizontalScaleTexts[1][0]->isVisible());
  const auto* joint = static_cast<UI::Bitmap*>(c->getJointWindow(1));
  EXPECT_GT(joint->getWidth(), 7) << "the compressor node's big image";
  c->onMouseLeave();
  EXPECT_FALSE(c->hovering);
  EXPECT_FALSE(c->zoomInButton->isVisible());
  EXPECT_FALSE(c->rightKneeHandle->isVisible());
  EXPECT_FALSE(c->horizontalScaleTexts[2][0]->isVisible());
  EXPECT_EQ(joint->getWidth(), 7) << "the small joint image again";
  // Leaving hides the handles but must not drop the selection, or entering again would have
  // nothing to show.
  EXPECT_EQ(c->selectedJoint, 1u);
  c->onMouseEnter();
  EXPECT_TRUE(c->rightKneeHandle->isVisible()) << "re-entering shows the selection's handles again";
  EXPECT_GT(joint->getWidth(), 7);
  c->onMouseLeave();

  // The zoom buttons step the level and stop at the ends.
  c->selectZoomLevel(5u);
  c->zoomInButton->clicked();
  EXPECT_EQ(c->zoomLevel, 5u);
  c->zoomOutButton->clicked();
  EXPECT_EQ(c->zoomLevel, 4u);
  c->selectZoomLevel(0u);
  c->zoomOutButton->clicked();
  EXPECT_EQ(c->zoomLevel, 0u);

  c->levelMarkerX = 40;
  c->setEnabled(false);
  EXPECT_EQ(c->levelMarkerX, 0) << "disabling clears the marker";
}

TEST_F(DynamicsCurveTest, ZoomButtonsSitSideBySideOnTheirPlate) {
  UI::DynamicsCurve* c = make();
  // The zoom buttons are shown while hovering, so the pointer has to be inside before they can be
  // clicked.
  c->onMouseEnter();
  const UI::Rect plate = c->zoomBackground->getRect();
  const UI::Rect out = c->zoomOutButton->getRect(), in = c->zoomInButton->getRect();
  EXPECT_TRUE(out.right < in.left) << "the buttons do not cover each other";
  for (const UI::Rect& r : {out, in})
    EXPECT_TRUE(r.left >= plate.left && r.right <= plate.right && r.top >= plate.top && r.bottom <= plate.bottom)
        << r.left << ", " << r.top;
  // Clicks through the frame reach each button.
  auto click = [&](const UI::Rect& r) {
    const int x = 10 + (r.left + r.right) / 2, y = 10 + (r.top + r.bottom) / 2;
    mouse(UI::MouseLeftDown, x, y);
    mouse(UI::MouseLeftUp, x, y);
  };
  click(in);
  // The curve starts at level 2, so one click in gives 3 and two clicks out give 1.
  EXPECT_EQ(c->zoomLevel, 3u);
  click(out);
  click(out);
  EXPECT_EQ(c->zoomLevel, 1u);
}

TEST_F(DynamicsCurveTest, CursorTellsWhatAPressWouldDrag) {
  UI::DynamicsCurve* c = make();
  set({-30, 1, 0, -10, 10, 0, 0});
  const UI::Point a = jointCentre(c, 1), b = jointCentre(c, 2);
  struct Case {
    UI::Point at;
    unsigned kind;
  };
  // The expected cursor follows the drag: the compressor node moves sideways, the limiter node
  // shows the up and down cursor, and the curve line between them the hand. Joint 0 and an empty
  // spot keep the arrow.
  const Case cases[] = {{a, UI::Cursor::ResizeLeftRight},
                        {b, UI::Cursor::ResizeUpDown},
                        {jointCentre(c, 0), UI::Cursor::Arrow},
                        {UI::Point((a.x + b.x) / 2, (a.y + b.y) / 2), UI::Cursor::PointingHand},
                        {UI::Point(30, 30), UI::Cursor::Arrow}};
  for (const Case& k : cases) {
    mouse(UI::MouseMove, k.at.x, k.at.y);
    EXPECT_EQ(c->getCursor().getKind(), k.kind) << k.at.x << ", " << k.at.y;
  }
  // While a drag runs the cursor stays.
  mouse(UI::MouseLeftDown, a.x, a.y);
  mouse(UI::MouseMove, 30, 30);
  EXPECT_EQ(c->getCursor().getKind(), UI::Cursor::ResizeLeftRight);
  mouse(UI::MouseLeftUp, 30, 30);
  c->jointsEditable = false;
  // The drag above has moved the compressor node, but with a ratio of 1 the limiter node is still
  // on the unity line at its old place, so b remains valid.
  mouse(UI::MouseLeftDown, b.x, b.y);
  EXPECT_FALSE(c->draggedJoint) << "joints that are not editable are not dragged";
  mouse(UI::MouseLeftUp, b.x, b.y);
}

TEST_F(DynamicsCurveTest, DisabledCurveShowsTheDisabledLook) {
  UI::DynamicsCurve* c = make();
  set({-30, 1, 0, -10, 10, 0, 0});
  c->setProperty<unsigned int>(String("Curve Line Color"), 0xFFFF0000u);
  c->setProperty<unsigned int>(String("Curve Line Disabled Color"), 0xFF0000FFu);
  EXPECT_EQ(c->curveColor, 0xFFFF0000u);
  ASSERT_TRUE(c->disabledCurveColor.has_value());
  // Counts clearly blue and clearly red pixels over a black background. The thresholds leave room
  // for blended edge pixels, so the counts do not depend on exact line colours.
  auto blueAndRed = [&]() {
    const golden::Pixels p = render(c, 0xFF000000u);
    unsigned blue = 0, red = 0;
    for (uint32_t v : p.argb) {
      if ((v & 0xFFu) > 0x80u && (v >> 16 & 0xFFu) < 0x40u) ++blue;
      if ((v >> 16 & 0xFFu) > 0x80u && (v & 0xFFu) < 0x40u) ++red;
    }
    return std::make_pair(blue, red);
  };
  const auto enabled = blueAndRed();
  EXPECT_GT(enabled.second, 100u);
  EXPECT_EQ(enabled.first, 0u);
  // Set so that disabling has a marker to clear.
  c->levelMarkerX = 60;
  c->setEnabled(false);
  EXPECT_EQ(c->levelMarkerX, 0);
  const auto disabled = blueAndRed();
  EXPECT_GT(disabled.first, 100u);
  EXPECT_EQ(disabled.second, 0u);
  const auto* joint = static_cast<UI::Bitmap*>(c->getJointWindow(0));
  // The look of the joints is told by the name of the image they use, and enabling must bring the
  // normal image back.
  EXPECT_EQ(joint->getImage()->getName().StdString(), c->jointDisabledImage.StdString());
  c->setEnabled(true);
  EXPECT_EQ(joint->getImage()->getName().StdString(), c->jointImage.StdString());
}

TEST_F(DynamicsCurveTest, StyledPropertiesFeedTheirFields) {
  UI::DynamicsCurve* c = make();
  EXPECT_EQ(c->jointImage.StdString(), "UI/png/Panel/Dynamics/DynamicsCurve/dyn_small_node_band_1.png");
  EXPECT_TRUE(c->limiterNodeSelectedImage.IsEmpty()) << "filled only when the layout sets it";
  ASSERT_NE(c->zoomInActiveImage, nullptr) << "the zoom images are loaded";
  EXPECT_EQ(c->zoomInButton->getNormalImage()->getWidth(), 13);
  EXPECT_EQ(c->zoomBackground->getRect().left, 155);
  EXPECT_EQ(c->zoomBackground->getRect().top, 167);
  c->setProperty<String>(String("Node Right Knee Handle"), String("UI/png/Panel/Dynamics/DynamicsCurve/dyn_knee_left_band_1.png"));
  EXPECT_EQ(c->rightKneeImage.StdString(), "UI/png/Panel/Dynamics/DynamicsCurve/dyn_knee_left_band_1.png");
  c->setProperty<unsigned int>(String("Initial Scale"), 4u);
  EXPECT_EQ(c->initialScale, 4u);
  // The initial scale applies when a curve is created; changing it later is stored but does not
  // zoom.
  EXPECT_EQ(c->zoomLevel, 2u) << "the current level stays";
  c->setProperty<unsigned int>(String("Curve Fill Color"), 0xFF336699u);
  EXPECT_EQ(c->fillColor, 0xFF336699u);
  // The number is kept as a property, while the curve still works with its four joints.
  c->setProperty<unsigned int>(String("Number Of Joints"), 7u);
  EXPECT_EQ(c->numberOfJoints, 7u);
  EXPECT_EQ(c->getJointCount(), 4u);
  // A new curve starts at its initial scale.
  auto* second = new UI::DynamicsCurve(frame, root, String("Second"));
  // The 4 set on the first curve is that curve's own, so a new one starts at level 0.
  EXPECT_EQ(second->zoomLevel, 0u);
}

TEST_F(DynamicsCurveTest, SelectedKneeJointDrawsGuidesAndConnectors) {
  UI::DynamicsCurve* c = make();
  set({-30, 2, 10, -10, 10, 0, 0});
  c->setProperty<unsigned int>(String("Curve Fill Color"), 0xFF336699u);
  c->onMouseEnter();
  const UI::Point p = jointCentre(c, 1);
  mouse(UI::MouseLeftDown, p.x, p.y);
  mouse(UI::MouseLeftUp, p.x, p.y);
  ASSERT_EQ(c->selectedJoint, 1u);
  // The recording context keeps each line with its colour, alpha and end points, so the drawing
  // can be checked by counting lines.
  draw_test::RecordingDrawContext dc;
  c->draw(dc);
  unsigned guides = 0, dark = 0, coloured = 0;
  const UI::Rect j = c->getJointWindow(1)->getRect();
  for (const auto& l : dc.lines) {
    // The mask drops the alpha part of the colour; alpha is compared on its own, since the guides
    // and the plate's outline share colour and alpha.
    if ((l.color & 0xFFFFFFu) == 0x52585Du && l.alpha == 90u) ++guides;
    if ((l.color & 0xFFFFFFu) == 0x1B1C1Eu) ++dark;
    if ((l.color & 0xFFFFFFu) == 0x336699u) {
      ++coloured;
      // From the joint's edge to 2 + 1.7 * 10 pixels beyond it.
      EXPECT_TRUE(l.to.x == j.left - 19 || l.to.x == j.right + 19) << l.to.x;
    }
  }
  EXPECT_EQ(guides, 8u) << "four guides through the joint and the zoom plate's outline";
  EXPECT_EQ(dark, 4u);
  EXPECT_EQ(coloured, 2u);
  c->onMouseLeave();
  // A fresh context, so the lines of the first drawing are not counted again.
  draw_test::RecordingDrawContext after;
  c->draw(after);
  unsigned outline = 0;
  for (const auto& l : after.lines) outline += (l.color & 0xFFFFFFu) == 0x52585Du;
  EXPECT_EQ(outline, 4u) << "the guides stay with the selection, the outline goes";
}

}  // namespace
