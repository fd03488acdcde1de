/*
 * Checks how a partition divides its area between two panels by a ratio parameter, and what drags,
 * hidden children, nested partitions and object lifetimes do to that division. The fixture builds
 * a partition under the root window, and the tests then drive it through mouse events, direct
 * splitter calls or the ratio parameter and read back rectangles. Rectangles have inclusive ends,
 * and the splitter takes seven pixels centred on the split position. A split at 400 of 800
 * therefore gives the first child 0 to 396, the splitter 397 to 403 and the second child 404 to
 * 799.
 */
#include <memory>

#include <gtest/gtest.h>

#include "Varnel/plugin/src/VarnelPlugin/UI/Panel.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/SpacePartition.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/VarnelPalette.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/tests/FrameTestSupport.h"
#include "ui/core/Cursor.h"

namespace {

using varnel_test::CountingRatio;
using varnel_test::FrameFixture;

// A panel with optional minimum sizes.
class MinPanel : public UI::PartitionPanel {
 public:
  // An unset minimum means the panel states none, which the partition treats differently from a
  // minimum of zero.
  MinPanel(UI::Frame* frame, checked_value<int> minWidth, checked_value<int> minHeight)
      : PartitionPanel(frame, nullptr, "Panel"), m_minWidth(minWidth), m_minHeight(minHeight) {}
  checked_value<int> getMinimumWidth() override { return m_minWidth; }
  checked_value<int> getMinimumHeight() override { return m_minHeight; }

 private:
  checked_value<int> m_minWidth, m_minHeight;
};

// Counts the left double clicks that reach it.
class DoubleClickWindow : public UI::Window {
 public:
  using Window::Window;
  // Returns true to mark the event as handled, so the count shows whether the windows above let
  // the event through.
  bool onMouseLeftDoubleClick(const UI::Point&, unsigned) override {
    ++doubleClicks;
    return true;
  }
  int doubleClicks = 0;
};

class SpacePartitions : public FrameFixture {
 protected:
  // Called without arguments it makes a panel with both minimums unset. The shared pointer lets a
  // test keep the child and inspect it after the partition has taken its own share.
  std::shared_ptr<UI::PartitionPanel> panel(checked_value<int> minWidth = checked_value<int>(),
                                            checked_value<int> minHeight = checked_value<int>()) {
    return std::make_shared<MinPanel>(frame, minWidth, minHeight);
  }
  // Returns a raw pointer to a window placed under the given parent, or under the root when none
  // is given. The children are moved in, so a test that wants to look at them later has to keep
  // its own shared pointers.
  UI::SpacePartition* partition(int orientation, std::shared_ptr<UI::PartitionPanel> first,
                                std::shared_ptr<UI::PartitionPanel> second, Controller::FloatParam* r, int w,
                                int h, UI::Window* parent = nullptr) {
    auto* p = new UI::SpacePartition(frame, parent ? parent : root, "Partition", orientation, std::move(first),
                                     std::move(second), r);
    // Sizing the partition is what gives the split its first position: the default ratio of 0.5
    // over a width of 800 yields 400.
    p->setBounds(0, 0, w, h);
    return p;
  }
  // A drag of the splitter's centre line to x (side by side) through the frame.
  void dragSplitterTo(UI::SpacePartition* p, int x) {
    // The press lands on the splitter's centre line, three pixels in from its left edge. The
    // release point is relative to the present split, so a clamp left by an earlier drag does no
    // harm: with the split at 203 and x at 700 the mouse travels 497 pixels. The extra 20 pixels
    // in y must have no effect on a side by side partition.
    const UI::Point at =
        p->getSplitter()->getAbsolutePosition() + UI::Point(UI::SpacePartition::kSplitterHalfThickness, 5);
    drag(at, UI::Point(at.x + x - p->getSplitPosition(), at.y + 20));
  }

  // Starts at 0.5. As a member of the derived fixture it is destroyed before the members of
  // FrameFixture, so a partition that a test leaves undeleted can lose its parameter first.
  CountingRatio ratio;
};

// The position on screen and the value stored differ on purpose: the split obeys the children's
// minimums, while the parameter records where the mouse went. With minimums of 200 and 250 in 800
// pixels the split may run from 203 to 546.
TEST_F(SpacePartitions, DragsAreClampedToTheMinimumsAndStoreTheDraggedShare) {
  auto first = panel(200), second = panel(250);
  UI::SpacePartition* p = partition(UI::PartitionSideBySide, first, second, &ratio, 800, 300);
  ASSERT_EQ(p->getSplitPosition(), 400);
  int moves = 0;
  p->splitMoved.connect([&]() { ++moves; });

  // The first child's 200 pixels plus the splitter's half of 3 give the lowest split, 203. The
  // parameter still receives 100 / 800 = 0.125.
  dragSplitterTo(p, 100);
  EXPECT_EQ(p->getSplitPosition(), 203);
  EXPECT_FLOAT_EQ(ratio.get(), 0.125f);
  EXPECT_EQ(first->getRect(), UI::Rect(0, 199, 0, 299));

  // The first clamp stops at 800 - 3 - 250 = 547, the second at 546, so the
  // second child keeps its 250 pixels; the share written is the dragged one.
  dragSplitterTo(p, 700);
  EXPECT_EQ(p->getSplitPosition(), 546);
  EXPECT_EQ(ratio.get(), 0.875f);
  EXPECT_EQ(first->getRect(), UI::Rect(0, 542, 0, 299));
  // From 550 to 799 inclusive is exactly 250 pixels. A split at 547 would start this child at 551
  // and leave it only 249.
  EXPECT_EQ(second->getRect(), UI::Rect(550, 799, 0, 299));
  EXPECT_EQ(p->getSplitterRect(), UI::Rect(543, 549, 0, 299));
  EXPECT_EQ(moves, 2);
  // One grab bracket per drag move.
  EXPECT_EQ(ratio.begins, 2);
  // Equal counts of begins and ends show that no gesture is left open, and the null capture window
  // below shows that the mouse was released too.
  EXPECT_EQ(ratio.ends, 2);
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
}

// The snap changes only the split position, and the stored ratio keeps the dragged share. Dragging
// to 307 puts the split on the partner's 300 but writes 307 / 800.
TEST_F(SpacePartitions, SnapToThePartnersSplitWithinSevenPixels) {
  CountingRatio partnerRatio(0.375f);
  UI::SpacePartition* other = partition(UI::PartitionSideBySide, panel(), panel(), &partnerRatio, 800, 100);
  UI::SpacePartition* p = partition(UI::PartitionSideBySide, panel(200), panel(250), &ratio, 800, 100);
  ASSERT_EQ(other->getSplitPosition(), 300);
  p->partner = other;
  // The partner stands at 300, so 293 and 307 are the last positions that snap, and 292 and 308
  // the first that do not. The last row lies far from the partner and meets the first child's
  // minimum instead.
  const struct {
    int dragTo, split;
  } cases[] = {{307, 300}, {308, 308}, {293, 300}, {292, 292}, {100, 203}};
  for (const auto& c : cases) {
    // Takes the wanted split position directly, without mouse events, so a case does not depend on
    // where the one before it left the splitter.
    p->getSplitter()->dragged(p->getSplitter(), c.dragTo);
    EXPECT_EQ(p->getSplitPosition(), c.split) << c.dragTo;
    EXPECT_EQ(ratio.get(), c.dragTo / 800.0f) << c.dragTo;
  }
  // A snap past the second child's minimum is clamped again.
  partnerRatio.set(0.6875f);
  ASSERT_EQ(other->getSplitPosition(), 550);
  // 545 is five pixels from the partner's 550 and snaps there, but 550 would leave the second
  // child fewer than its 250 pixels, so the split goes back to 546.
  p->getSplitter()->dragged(p->getSplitter(), 545);
  EXPECT_EQ(p->getSplitPosition(), 546);
}

// Setting the parameter directly moves the split without a grab bracket, while setRatio and
// resetRatio add one of their own unless a gesture is already open.
TEST_F(SpacePartitions, FollowTheirRatioParameter) {
  auto first = panel(), second = panel();
  UI::SpacePartition* p = partition(UI::PartitionSideBySide, first, second, &ratio, 800, 300);
  // A restored state re-lays the partition.
  ratio.set(0.25f);
  EXPECT_EQ(p->getSplitPosition(), 200);
  EXPECT_EQ(first->getRect(), UI::Rect(0, 196, 0, 299));
  EXPECT_EQ(second->getRect(), UI::Rect(204, 799, 0, 299));

  // Ratios outside 0 to 1 are clamped before they are written. The split then stays half a
  // splitter away from either edge, so a ratio of 1 gives 800 - 3 = 797 and a ratio of 0 gives 3.
  const struct {
    float given, written;
    int split;
  } cases[] = {{1.3f, 1.0f, 797}, {-0.2f, 0.0f, 3}, {0.75f, 0.75f, 600}};
  int brackets = 0;
  for (const auto& c : cases) {
    p->setRatio(c.given);
    EXPECT_EQ(ratio.get(), c.written) << c.given;
    EXPECT_EQ(p->getSplitPosition(), c.split) << c.given;
    // The first pass expects a count of one, which also shows that the plain set above opened no
    // bracket.
    EXPECT_EQ(ratio.begins, ++brackets);
    EXPECT_EQ(ratio.ends, brackets);
  }
  // Inside a gesture that is already under way, only the value is set.
  ratio.grabbed = true;
  p->setRatio(0.6f);
  EXPECT_EQ(ratio.begins, brackets);
  EXPECT_EQ(p->getSplitPosition(), 480);
  ratio.grabbed = false;
  // The reset goes back to 0.5 and, with the grab flag cleared again, opens and closes its own
  // bracket.
  p->resetRatio();
  EXPECT_EQ(ratio.get(), 0.5f);
  EXPECT_EQ(p->getSplitPosition(), 400);
  EXPECT_EQ(ratio.begins, brackets + 1);
}

// The same arithmetic runs along y here: half of 300 is 150, the splitter covers rows 147 to 153,
// and both children keep the full width.
TEST_F(SpacePartitions, StackTheirChildrenAboveAndBelowTheSplitter) {
  auto first = panel(), second = panel();
  UI::SpacePartition* p = partition(UI::PartitionStacked, first, second, &ratio, 400, 300);
  EXPECT_EQ(p->getSplitPosition(), 150);
  EXPECT_EQ(first->getRect(), UI::Rect(0, 399, 0, 146));
  EXPECT_EQ(p->getSplitterRect(), UI::Rect(0, 399, 147, 153));
  EXPECT_EQ(second->getRect(), UI::Rect(0, 399, 154, 299));
  EXPECT_EQ(p->getSplitter()->getCursor().getKind(), UI::Cursor::ResizeUpDown);
  // A drag follows the mouse along y only.
  int moves = 0;
  p->getSplitter()->moved.connect([&]() { ++moves; });
  // The press at y 150 meets the splitter's middle row. The 60 pixels of sideways travel are
  // ignored, and the split ends at 90.
  drag(UI::Point(200, 150), UI::Point(260, 90));
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(p->getSplitPosition(), 90);
  EXPECT_EQ(ratio.get(), 90 / 300.0f);
  EXPECT_EQ(second->getRect(), UI::Rect(0, 399, 94, 299));
  // Without a press a move is not the splitter's.
  mouse(UI::MouseMove, 200, 90);
  mouse(UI::MouseMove, 200, 200);
  EXPECT_EQ(moves, 1);
  UI::SpacePartition* beside = partition(UI::PartitionSideBySide, panel(), panel(), &ratio, 400, 300);
  EXPECT_EQ(beside->getSplitter()->getCursor().getKind(), UI::Cursor::ResizeLeftRight);
}

// Visibility travels upward: a partition with one shown child gives it the whole area and hides
// its splitter, and a partition with none stops being shown itself, to which its parent reacts in
// turn. Showing a leaf again reverses this.
TEST_F(SpacePartitions, HidingChildrenCollapsesTheTreeUpward) {
  auto a = panel(), b = panel(), c = panel();
  CountingRatio outerRatio;
  auto* inner = new UI::SpacePartition(frame, nullptr, "Inner", UI::PartitionStacked, a, b, &ratio);
  // Takes ownership of the raw pointer, which is kept beside it only to call partition methods. No
  // second shared pointer may be made from that raw pointer.
  std::shared_ptr<UI::PartitionPanel> innerPtr(inner);
  UI::SpacePartition* outer = partition(UI::PartitionSideBySide, innerPtr, c, &outerRatio, 800, 300);

  a->setShown(false);
  EXPECT_FALSE(a->isVisible());
  // The width of 397 is still the outer partition's left share, split at 400. Only the inner
  // division has gone, so the remaining child fills the inner partition.
  EXPECT_EQ(b->getRect(), UI::Rect(0, 396, 0, 299));
  EXPECT_FALSE(inner->getSplitter()->isVisible());
  EXPECT_TRUE(inner->isShown());
  EXPECT_TRUE(outer->getSplitter()->isVisible());

  b->setShown(false);
  EXPECT_FALSE(inner->isShown());
  EXPECT_FALSE(inner->isVisible());
  EXPECT_FALSE(outer->getSplitter()->isVisible());
  EXPECT_EQ(c->getRect(), UI::Rect(0, 799, 0, 299));
  EXPECT_TRUE(outer->isShown());

  c->setShown(false);
  EXPECT_FALSE(outer->isShown());

  // Showing the leaf brings back both partitions above it. The third panel stays hidden, so the
  // inner partition gets the whole 800 pixels.
  a->setShown(true);
  EXPECT_TRUE(outer->isShown());
  EXPECT_TRUE(inner->isVisible());
  EXPECT_FALSE(c->isVisible());
  EXPECT_EQ(inner->getRect(), UI::Rect(0, 799, 0, 299));
  EXPECT_EQ(a->getRect(), UI::Rect(0, 799, 0, 299));
}

// Along the axis the minimums add up with the splitter, 200 + 250 + 7 = 457, and across it the
// larger one counts, 250. With only one minimum along the axis the result is that minimum alone,
// without the splitter's seven pixels.
TEST_F(SpacePartitions, ReportTheirChildrensMinimumsAlongAndAcrossTheAxis) {
  const struct {
    int orientation;
    checked_value<int> w1, w2;
    checked_value<int> width;
  } cases[] = {
      {UI::PartitionSideBySide, 200, 250, 457},
      {UI::PartitionStacked, 200, 250, 250},
      {UI::PartitionSideBySide, 200, checked_value<int>(), 200},
      {UI::PartitionStacked, checked_value<int>(), 250, 250},
      {UI::PartitionStacked, checked_value<int>(), checked_value<int>(), checked_value<int>()},
      // Never below zero, even without a minimum.
      {UI::PartitionSideBySide, checked_value<int>(), checked_value<int>(), 0},
  };
  for (const auto& c : cases) {
    // The heights are the widths', so the other axis is checked too.
    UI::SpacePartition* p = partition(c.orientation, panel(c.w1, c.w1), panel(c.w2, c.w2), &ratio, 800, 600);
    // Turns one orientation into the other, which works only while the two constants are 0 and 1.
    const int other = 1 - c.orientation;
    UI::SpacePartition* turned = partition(other, panel(c.w1, c.w1), panel(c.w2, c.w2), &ratio, 800, 600);
    EXPECT_EQ(p->getMinimumWidth().valid(), c.width.valid()) << c.orientation;
    EXPECT_EQ(turned->getMinimumHeight().valid(), c.width.valid());
    // The stacked row without minimums expects an unset result, so its value must not be read.
    if (c.width.valid()) {
      EXPECT_EQ(p->getMinimumWidth().get(), c.width.get());
      EXPECT_EQ(turned->getMinimumHeight().get(), c.width.get());
    }
    delete p;
    delete turned;
  }
}

// The inner partition reports a minimum width of 0, and the outer split therefore stops at 3,
// where the inner one is exactly 0 pixels wide.
TEST_F(SpacePartitions, ANestedPartitionWithoutMinimumsIsNeverGivenANegativeWidth) {
  auto inner = std::make_shared<UI::SpacePartition>(frame, nullptr, "Inner", UI::PartitionSideBySide, panel(), panel(),
                                                    &ratio);
  CountingRatio outerRatio;
  UI::SpacePartition* outer = partition(UI::PartitionSideBySide, inner, panel(250), &outerRatio, 800, 300);
  outer->getSplitter()->dragged(outer->getSplitter(), 0);
  EXPECT_EQ(outer->getSplitPosition(), 3);
  EXPECT_EQ(inner->getWidth(), 0);
}

TEST_F(SpacePartitions, LeaveDoubleClicksToTheirOwner) {
  auto* owner = new DoubleClickWindow(frame, root, "Owner");
  owner->setBounds(0, 0, 800, 300);
  UI::SpacePartition* p = partition(UI::PartitionSideBySide, panel(), panel(), &ratio, 800, 300, owner);
  // The first double click lands on the splitter, columns 397 to 403, and the second on the left
  // panel. Both must travel up to the owner without starting a drag or moving the split.
  mouse(UI::MouseLeftDoubleClick, 400, 100);
  mouse(UI::MouseLeftDoubleClick, 100, 100);
  EXPECT_EQ(owner->doubleClicks, 2);
  EXPECT_EQ(frame->getCaptureWindow(), nullptr);
  EXPECT_EQ(p->getSplitPosition(), 400);
}

// Building a second partition on the same children moves them to it at once. Deleting the first
// one afterwards must not clear their new parent.
TEST_F(SpacePartitions, AReplacementAdoptsTheChildrenAndOutlivesTheOld) {
  auto a = panel(), b = panel();
  UI::SpacePartition* old = partition(UI::PartitionSideBySide, a, b, &ratio, 800, 300);
  CountingRatio newRatio(0.25f);
  UI::SpacePartition* replacement = partition(UI::PartitionStacked, a, b, &newRatio, 800, 300);
  EXPECT_EQ(a->getParent(), replacement);
  delete old;
  ASSERT_EQ(a->getParent(), replacement);
  EXPECT_EQ(b->getParent(), replacement);
  // Only the deleted partition was tied to this parameter, so changing it must leave the layout
  // alone. The new ratio puts the split at 0.25 * 300 = 75, and the first child ends at row 71.
  ratio.set(0.8f);
  EXPECT_EQ(a->getRect(), UI::Rect(0, 799, 0, 71));
  a->setShown(false);
  EXPECT_EQ(b->getRect(), UI::Rect(0, 799, 0, 299));
}

TEST_F(SpacePartitions, DrawABlackGroundBetweenTheirPanels) {
  canvas->setPalette(new UI::VarnelPalette());
  auto left = std::make_shared<UI::Panel>(frame, nullptr, "Left", "", nullptr, nullptr, 20, checked_value<int>(),
                                          checked_value<int>(), checked_value<int>());
  auto right = std::make_shared<UI::Panel>(frame, nullptr, "Right", "", nullptr, nullptr, 20, checked_value<int>(),
                                           checked_value<int>(), checked_value<int>());
  UI::SpacePartition* p = partition(UI::PartitionSideBySide, left, right, &ratio, 64, 40);
  // Set after the partition was laid out, so the drawing also depends on the parameter moving the
  // split.
  ratio.set(0.6f);
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(p, 0xFF808080u), "varnel-partition-64x40"));
}

// Tests above with a ratio local to their body end this way too, since that ratio goes while its
// partition still exists.
TEST_F(SpacePartitions, ForgetARatioParameterThatIsDestroyedFirst) {
  auto first = panel(), second = panel();
  auto shortLived = std::make_unique<CountingRatio>(0.25f);
  UI::SpacePartition* p = partition(UI::PartitionSideBySide, first, second, shortLived.get(), 800, 300);
  ASSERT_EQ(p->getSplitPosition(), 200);
  shortLived.reset();
  EXPECT_EQ(p->getRatioParam(), nullptr);
  // With no parameter left, resizing, dragging, setting and resetting must all work without
  // touching the old one. The split ends at half the new width, 350 of 700, which leaves the first
  // child 350 - 3 = 347 pixels.
  p->setBounds(0, 0, 700, 300);
  p->getSplitter()->dragged(p->getSplitter(), 300);
  p->setRatio(0.5f);
  p->resetRatio();
  EXPECT_EQ(p->getSplitPosition(), 350);
  EXPECT_EQ(first->getWidth(), 347);
  EXPECT_EQ(second->getRect(), UI::Rect(354, 699, 0, 299));
}

}  // namespace
