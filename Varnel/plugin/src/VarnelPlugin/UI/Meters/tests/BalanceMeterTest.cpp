// The balance bar: its size, labels and layout, the newest and smoothed
// lines, nothing drawn while the host is idle, the stream of a real phase
// element, and one reference image.

#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/BalanceMeter.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Meters/tests/ViewFixture.h"

namespace {

using namespace meter_views_test;
using UI::Varnel::BalanceMeter;
using Fills = std::vector<draw_test::RecordingDrawContext::Fill>;

// Runs the meter on the fixture's phase element. Records can be emitted by hand through send, for
// exact values, or produced by feeding the element audio. A drawing context that records its fills
// lets the tests check positions and colours without pixels.
class VarnelBalanceMeter : public ViewFixture {
 protected:
  // The click handler captures the fixture, so the meter must not signal after the fixture is
  // gone.
  BalanceMeter* make() {
    auto* m = new BalanceMeter(frame, root, "Balance Meter", plugin(), nullptr, &rig.element);
    m->rightClickSignal.connect([this]() { ++rightClicks; });
    return m;
  }
  // All values travel as one batch, which matters because the meter looks only at the last record.
  void send(std::vector<float> values) {
    std::vector<BalanceResult> records(values.size());
    for (size_t i = 0; i < values.size(); ++i) records[i].value = values[i];
    emit(rig.element.GetBalanceDelegate(), records);
  }
  // The three one-pixel lines of a drawn frame: centre, smoothed, newest.
  static std::vector<int> lineXs(BalanceMeter* m) {
    // Each call draws a whole frame and so also advances the smoothing by one step; the tests
    // below use it for that purpose too.
    draw_test::RecordingDrawContext dc;
    m->draw(dc);
    std::vector<int> xs;
    // Style 1 picks out the lines, as the two border outlines are filled with style 0.
    for (const auto& f : dc.fills)
      if (f.style == 1) xs.push_back(f.rect.left);
    return xs;
  }
  int rightClicks = 0;
};

TEST_F(VarnelBalanceMeter, SizeLabelsAndLayout) {
  BalanceMeter* m = make();
  EXPECT_EQ(m->getName(), String("Balance Meter"));
  EXPECT_EQ(m->getSize(), UI::Size(302, 14));
  // Constructing the view is enough to start the stream, through the subscription in MeterUI.
  EXPECT_TRUE(rig.element.GetBalanceDelegate().isRunning());
  EXPECT_EQ(m->getInner(), UI::Rect(2, 299, 2, 11));

  const struct {
    UI::Text* label;
    const char* name;
    const char* text;
  } labels[] = {{m->getLeftLabel(), "Left Label", "L"}, {m->getRightLabel(), "Right Label", "R"}};
  for (const auto& l : labels) {
    SCOPED_TRACE(l.name);
    ASSERT_NE(l.label, nullptr);
    EXPECT_EQ(l.label->getParent(), m);
    EXPECT_EQ(l.label->getName(), String(l.name));
    EXPECT_EQ(l.label->getText(), String(l.text));
    EXPECT_EQ(l.label->getFont().get(), 2u);
    EXPECT_TRUE(l.label->isAutoSize());
    EXPECT_TRUE(l.label->isPreRendered());
    EXPECT_EQ(l.label->getDynamicLayout(), UI::Window::LayoutCodeMadeNoGeometry);
    EXPECT_EQ(l.label->getColor(), kLabelColor);
    // The loop below relies on this: at height 6 only 4 pixels are left for a label, so the labels
    // are certain to be hidden there.
    EXPECT_GT(l.label->getHeight(), 4);
  }
  UI::Text* left = m->getLeftLabel();
  UI::Text* right = m->getRightLabel();
  EXPECT_EQ(left->getRect().left, 4);
  EXPECT_EQ(right->getRect().left, 299 - right->getWidth() - 1);
  EXPECT_EQ(left->getRect().top, 7 - left->getHeight() / 2);

  // Both labels hide once the height leaves less than two pixels over them.
  const int lh = left->getHeight();
  // The first two heights show the labels, lh + 2 being the exact fit; lh + 1 and 6 hide them.
  for (int h : {lh + 4, lh + 2, lh + 1, 6}) {
    SCOPED_TRACE(h);
    m->setBounds(0, 0, 120, h);
    EXPECT_EQ(m->getInner(), UI::Rect(2, 117, 2, h - 3));
    EXPECT_EQ(left->isVisible(), h - 2 >= lh);
    EXPECT_EQ(right->isVisible(), h - 2 >= lh);
    EXPECT_EQ(right->getRect().left, 117 - right->getWidth() - 1);
    EXPECT_EQ(left->getRect().top, h / 2 - lh / 2);
  }
}

TEST_F(VarnelBalanceMeter, TheNewestLineJumpsAndTheSmoothedOneCoversATenthPerDrawnFrame) {
  BalanceMeter* m = make();
  m->setBounds(0, 0, 302, 14);
  // m = 151, half range 149; rounding half away from zero.
  const struct {
    float value;
    int x;
  } cases[] = {{-1.0f, 2}, {-0.5f, 76}, {0.0f, 151}, {0.5f, 226}, {1.0f, 300}};
  // For -0.5 the offset is -74.5, which rounds away from zero to -75 and gives x = 76, the mirror
  // of 226 for 0.5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The two leading values differ from every case, so a meter that read the first record or an
    // average would fail.
    send({0.3f, -0.7f, c.value});
    EXPECT_EQ(m->getTargetBalance(), c.value) << "only the batch's last value counts";
    EXPECT_EQ(lineXs(m).at(2), c.x);
  }

  // From 1 drawn at rest: each frame covers a tenth of the remaining way.
  while (std::fabs(m->getDisplayedBalance() - 1.0f) > 1e-6f) lineXs(m);
  send({-1.0f});
  float expected = 1.0f;
  for (int frameIndex = 0; frameIndex < 5; ++frameIndex) {
    // Repeats the meter's own step: 0.8 after the first frame, 0.62 after the second, which puts
    // the smoothed line at 270 and then 243.
    expected += (-1.0f - expected) * 0.1f;
    const std::vector<int> xs = lineXs(m);
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_EQ(xs[0], 151);
    // lround also rounds halves away from zero, matching the helper used by draw.
    EXPECT_EQ(xs[1], 151 + int(std::lround(expected * 149.0f)));
    EXPECT_EQ(xs[2], 2);
    EXPECT_NEAR(m->getDisplayedBalance(), expected, 1e-6f);
  }

  // A value that is not a number leaves both lines where they were.
  send({std::numeric_limits<float>::quiet_NaN()});
  // The batch is not empty, so it is the finiteness test in onResults that keeps the old target.
  EXPECT_EQ(m->getTargetBalance(), -1.0f);
  EXPECT_EQ(lineXs(m).at(2), 2);
}

TEST_F(VarnelBalanceMeter, DrawsBorderLinesAndLabelsOnlyWhileTheHostProcesses) {
  BalanceMeter* m = make();
  m->setBounds(0, 0, 302, 14);
  send({0.5f});
  // At alpha 215 the outer outline gets 215 - 205 = 10, while the inner one would be negative and
  // is held at 0.
  m->setAlpha(215);
  draw_test::RecordingDrawContext dc;
  m->draw(dc);
  // This is the first drawn frame, so the smoothed value is a tenth of 0.5: 0.05 * 149 = 7.45
  // rounds to 7 and gives x = 158.
  const Fills expected = {
      {UI::Rect(0, 301, 0, 13), 0, kFrameColor, 10, {}},
      {UI::Rect(1, 300, 1, 12), 0, kFrameColor, 0, {}},
      {UI::Rect(151, 151, 2, 11), 1, BalanceMeter::kCentreColor, 215, {}},
      {UI::Rect(158, 158, 2, 11), 1, BalanceMeter::kSmoothedColor, 215, {}},
      {UI::Rect(226, 226, 2, 11), 1, BalanceMeter::kNewestColor, 215, {}},
  };
  ASSERT_EQ(dc.fills.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dc.fills[i].rect, expected[i].rect);
    EXPECT_EQ(dc.fills[i].style, expected[i].style);
    EXPECT_EQ(dc.fills[i].color, expected[i].color);
    EXPECT_EQ(dc.fills[i].alpha, expected[i].alpha);
  }
  // A label may arrive as a cached picture or as text, so the two kinds are counted together.
  EXPECT_EQ(dc.blits.size() + dc.texts.size(), 2u) << "the two labels";

  // Idle: nothing at all, no smoothing step, no refresh; the values stay.
  setProcessing(false);
  const float displayed = m->getDisplayedBalance();
  draw_test::RecordingDrawContext idle;
  m->draw(idle);
  EXPECT_TRUE(idle.fills.empty());
  EXPECT_TRUE(idle.blits.empty() && idle.texts.empty());
  EXPECT_EQ(m->getDisplayedBalance(), displayed);
  // Painting clears what earlier calls marked dirty, so a rectangle found afterwards can only come
  // from refresh.
  frame->paint(true);
  m->refresh();
  EXPECT_TRUE(frame->getDirtyRects().empty());
  m->layoutChildren();
  EXPECT_EQ(frame->getDirtyRects(), std::vector<UI::Rect>{m->getFrameRect()}) << "a layout redraws even while idle";
  frame->paint(true);
  setProcessing(true);
  m->refresh();
  EXPECT_EQ(frame->getDirtyRects(), std::vector<UI::Rect>{m->getFrameRect()});
  EXPECT_EQ(m->getTargetBalance(), 0.5f);
}

TEST_F(VarnelBalanceMeter, MissingPaletteEntriesDrawAsColourZero) {
  BalanceMeter* m = make();
  // A fresh canvas has neither entry.
  UI::Canvas bare("Bare", 1, 1, "", "UI/Layout");
  UI::Frame bareFrame(&bare, UI::Point(0, 0), UI::Rect(0, 399, 0, 299));
  // Built without a parent in its own frame, so the test deletes it itself.
  auto* b = new BalanceMeter(&bareFrame, nullptr, "Balance Meter", plugin(), nullptr, &rig.element);
  EXPECT_EQ(b->getLeftLabel()->getColor(), 0u);
  draw_test::RecordingDrawContext dc;
  b->draw(dc);
  ASSERT_GE(dc.fills.size(), 2u);
  EXPECT_EQ(dc.fills[0].color, 0u);
  delete b;
  // The first meter, on the fixture's canvas, keeps its colour, so the lookup depends on the
  // view's own canvas.
  EXPECT_EQ(m->getLeftLabel()->getColor(), kLabelColor);
}

TEST_F(VarnelBalanceMeter, FollowsTheElementsStreamAndAMonoElementMovesNothing) {
  BalanceMeter* m = make();
  m->setBounds(0, 0, 302, 14);
  rig.Feed(Sine(0.5, 0.25), 48000 / 4, 1000);
  // The channel levels 0.5 and 0.25 fit (0.25 - 0.5) / (0.25 + 0.5) = -1/3; negative means towards
  // the left end.
  EXPECT_NEAR(m->getTargetBalance(), -1.0f / 3.0f, 1e-3f);
  EXPECT_TRUE(m->onMouseRightPress(UI::Point(3, 3), 0));
  EXPECT_TRUE(m->onMouseRightDoubleClick(UI::Point(3, 3), 0));
  // The second count comes from the double click, which must signal as a press does.
  EXPECT_EQ(rightClicks, 2);
  delete m;
  // The meter was the only subscriber, so deleting it stops the stream.
  EXPECT_FALSE(rig.element.GetBalanceDelegate().isRunning());

  PhaseRig mono(1);
  auto* single = new BalanceMeter(frame, root, "Balance Meter", &mono.host, nullptr, &mono.element);
  single->setBounds(0, 0, 302, 14);
  // Clears the dirty area left by creation and sizing, so the final check sees only redraws caused
  // by the feed.
  frame->paint(true);
  mono.Feed(Sine(0.5, 0.0), 48000 / 4, 1000);
  EXPECT_EQ(single->getTargetBalance(), 0.0f);
  EXPECT_TRUE(frame->getDirtyRects().empty()) << "no balance results, no redraw";
  delete single;
}

TEST_F(VarnelBalanceMeter, ReferenceImage) {
  BalanceMeter* m = make();
  m->setBounds(0, 0, 302, 14);
  send({0.6f});
  // Six frames bring the smoothed value to 0.6 * (1 - 0.9^6), about 0.28. Sending -0.4 afterwards
  // sets the newest line on the other side, so all three lines are apart in the image.
  for (int i = 0; i < 6; ++i) lineXs(m);
  send({-0.4f});
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(m), "balance-meter"));
}

}  // namespace
