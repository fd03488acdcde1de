// The lane's drag on the chain A, B, C (Equalizer, Dynamics, Maximizer):
// drops through synthesised mouse events, what reaches the controller and
// the processing side, slides, and the drag's end when the chain changes
// under it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ProcessingThread.h"
#include "ui/panels/chain/tests/LaneRig.h"

namespace {

using lane_test::LaneRig;
using Names = std::vector<std::string>;

class LaneDrag : public LaneRig {
 protected:
  void SetUp() override {
    useChain({"Equalizer", "Dynamics", "Maximizer"});
    makeLane();
  }
};

TEST_F(LaneDrag, TilesStandPackedInChainOrderWithTheAddTileLast) {
  EXPECT_EQ((Names{"Equalizer", "Dynamics", "Maximizer", "Add Module"}), shown());
  EXPECT_EQ((std::vector<int>{3, 86, 169, 252}), lefts());
  for (const auto& e : lane->getShownTiles()) {
    EXPECT_EQ(10, e.tile->getRect().top) << e.name.StdString();
    EXPECT_EQ(80, e.tile->getWidth()) << e.name.StdString();
    EXPECT_EQ(kLaneHeight - 8 - 10 - 5, e.tile->getHeight()) << e.name.StdString();
  }
  EXPECT_TRUE(lane->getRunningSlides().empty());
}

// Drops one after the other: the order the controller then holds (which
// names the neighbours the lane sent: a wrong pair is refused and changes
// nothing), one report from the controller, one undo step, and the
// processing side running the new order after its next block, without
// touching the heap there.
TEST_F(LaneDrag, EachDropReachesTheControllerAndTheProcessingSide) {
  struct Drop {
    const char* what;
    int from;                // the dragged tile's left
    std::vector<int> lefts;  // where its left goes, step by step
    Names chain;
    const char* undo;
  } drops[] = {
      {"A between B and C", 3, {100}, {"Dynamics", "Equalizer", "Maximizer"}, "EQ Module: Moved"},
      {"the last first", 169, {100, 20}, {"Maximizer", "Dynamics", "Equalizer"}, "MAX Module: Moved"},
      {"the first in front of Add Module", 3, {200}, {"Dynamics", "Equalizer", "Maximizer"}, "MAX Module: Moved"},
  };
  TestSupport::ProcessingThread audio;
  std::vector<float> left(256), right(256);
  DSP::Element* elementChain = product->element("ElementChain");
  ASSERT_TRUE(elementChain);
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  auto block = [&]() {
    fillTone(left, right);
    const unsigned calls = audio.Run([&]() { processBlock(*elementChain, left, right); });
    product->set().Idle();
    return calls;
  };
  for (int i = 0; i < 4; ++i) block();  // the modules' first blocks

  for (const Drop& d : drops) {
    SCOPED_TRACE(d.what);
    const int reports = controllerOrderReports;
    undoSteps.clear();
    dragTile(d.from, d.lefts);
    EXPECT_EQ(d.chain, chain());
    EXPECT_EQ(reports + 1, controllerOrderReports);
    EXPECT_EQ(Names{d.undo}, undoSteps);
    const Names tiles = shown();
    EXPECT_EQ(chain(), Names(tiles.begin(), tiles.end() - 1));
    EXPECT_EQ((std::vector<int>{3, 86, 169, 252}), lefts());

    EXPECT_NE(chain(), processingChain()) << "nothing processed yet";
    unsigned heapCalls = 0;
    for (int i = 0; i < 3; ++i) heapCalls += block();
    EXPECT_EQ(chain(), processingChain());
    EXPECT_EQ(0u, heapCalls);
  }
}

TEST_F(LaneDrag, TheThreeDropsOfTheChainABC) {
  // Each from a fresh A, B, C.
  struct Case {
    const char* what;
    int from;
    std::vector<int> lefts;
    Names chain;
  } cases[] = {
      {"A dropped between B and C", 3, {100}, {"Dynamics", "Equalizer", "Maximizer"}},
      {"C dropped first", 169, {100, 20}, {"Maximizer", "Equalizer", "Dynamics"}},
      {"A in front of Add Module", 3, {100, 197}, {"Dynamics", "Maximizer", "Equalizer"}},
      {"B past the lane's left edge", 86, {-50}, {"Dynamics", "Equalizer", "Maximizer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    useChain({"Equalizer", "Dynamics", "Maximizer"});
    settle();
    const int reports = controllerOrderReports;
    clicked.clear();
    dragTile(c.from, c.lefts);
    EXPECT_EQ(c.chain, chain());
    EXPECT_EQ(reports + 1, controllerOrderReports);
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(0u, lane->getRefusedMoves());
  }
}

TEST_F(LaneDrag, ADragBackToItsOwnSlotOnlyClicks) {
  for (const std::vector<int>& path : {std::vector<int>{}, std::vector<int>{20, 86}, std::vector<int>{170, 86}}) {
    clicked.clear();
    undoSteps.clear();
    const int reports = controllerOrderReports;
    dragTile(86, path);
    EXPECT_EQ(Names{"Dynamics"}, clicked) << path.size();
    EXPECT_EQ((Names{"Equalizer", "Dynamics", "Maximizer"}), chain());
    EXPECT_EQ(reports, controllerOrderReports);
    EXPECT_TRUE(undoSteps.empty());
    EXPECT_EQ((std::vector<int>{3, 86, 169, 252}), lefts());
  }
}

TEST_F(LaneDrag, TheDraggedTileFollowsThePointerAndTheOthersMakeWay) {
  press(86 + 20, 40);
  ASSERT_TRUE(lane->getDraggedPosition().valid());
  EXPECT_EQ(1u, lane->getDraggedPosition().get());
  // 18 pixels left: the tile's left is 68, B becomes the first tile.
  moveTo(68 + 20, 40);
  EXPECT_EQ((Names{"Dynamics", "Equalizer", "Maximizer", "Add Module"}), shown());
  EXPECT_EQ(0u, lane->getDraggedPosition().get());
  EXPECT_EQ(68, tile("Dynamics")->getRect().left);
  EXPECT_EQ(10, tile("Dynamics")->getRect().top);
  // A slides to B's old place over the animation interval.
  clock->step(75);
  EXPECT_GT(tile("Equalizer")->getRect().left, 3);
  EXPECT_LT(tile("Equalizer")->getRect().left, 86);
  settle();
  EXPECT_EQ(86, tile("Equalizer")->getRect().left);
  // The chain changes only at the release.
  EXPECT_EQ((Names{"Equalizer", "Dynamics", "Maximizer"}), chain());
  release(68 + 20, 40);
  settle();
  EXPECT_EQ((Names{"Dynamics", "Equalizer", "Maximizer"}), chain());
}

TEST_F(LaneDrag, TheThresholdsOfTheDefaultRow) {
  struct Case {
    int left;
    Names order;
  } cases[] = {
      {69, {"Equalizer", "Dynamics", "Maximizer", "Add Module"}},  // one short of the first slot
      {68, {"Dynamics", "Equalizer", "Maximizer", "Add Module"}},
      {153, {"Equalizer", "Dynamics", "Maximizer", "Add Module"}},  // one short of the third
      {154, {"Equalizer", "Maximizer", "Dynamics", "Add Module"}},
      {197, {"Equalizer", "Maximizer", "Dynamics", "Add Module"}},  // snaps in front of Add Module
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    press(86 + 20, 40);
    moveTo(c.left + 20, 40);
    EXPECT_EQ(c.order, shown());
    if (c.left == 197) {
      EXPECT_EQ(170, tile("Dynamics")->getRect().left);
    } else {
      EXPECT_EQ(c.left, tile("Dynamics")->getRect().left);
    }
    // Back to its slot: nothing is sent.
    moveTo(86 + 20, 40);
    settle();
    release(86 + 20, 40);
    settle();
    EXPECT_EQ((Names{"Equalizer", "Dynamics", "Maximizer"}), chain());
  }
}

// A drop whose neighbours no longer fit the chain (it changed without the
// lane hearing of it) is refused by the controller; the lane then shows the
// controller's order, not the one the user left.
TEST_F(LaneDrag, ARefusedDropRebuildsTheLaneFromTheController) {
  {
    DSP::SerialChainController::NotificationBlocker quiet(*controller);
    controller->moveElement(DSP::kUIThread, String("Maximizer"), checked_value<String>(),
                            checked_value<String>(String("Equalizer")));
  }
  ASSERT_EQ((Names{"Maximizer", "Equalizer", "Dynamics"}), chain());
  ASSERT_EQ((Names{"Equalizer", "Dynamics", "Maximizer", "Add Module"}), shown());

  dragTile(3, {100});  // A between B and C: B and C are not neighbours any more
  EXPECT_EQ((Names{"Maximizer", "Equalizer", "Dynamics"}), chain());
  EXPECT_EQ(Names{}, undoSteps) << "a refused move names no undo step";
  EXPECT_EQ((Names{"Maximizer", "Equalizer", "Dynamics", "Add Module"}), shown());
  EXPECT_EQ(1u, lane->getRefusedMoves());
  std::vector<int> order;
  for (const auto& r : controller->getOrderedLayout(DSP::kUIThread)) order.push_back(r.id);
  EXPECT_EQ(order, lane->getShownOrder());
  EXPECT_EQ((std::vector<int>{3, 86, 169, 252}), lefts());
}

// The chain changing elsewhere during a drag: the rebuild ends the drag and
// the hover, so no index points past the shown tiles, and the release sends
// nothing.
TEST_F(LaneDrag, AChainChangeDuringADragEndsTheDrag) {
  press(169 + 20, 40);
  moveTo(100 + 20, 40);
  ASSERT_TRUE(lane->getDraggedPosition().valid());
  controller->removeElement(DSP::kUIThread, String("Equalizer"));
  controller->removeElement(DSP::kUIThread, String("Dynamics"));
  EXPECT_FALSE(lane->getDraggedPosition().valid());
  EXPECT_FALSE(lane->getHoveredPosition().valid());
  EXPECT_EQ(1u, lane->getInterruptedDrags());
  EXPECT_NE(static_cast<UI::Window*>(lane.get()), frame->getCaptureWindow());
  EXPECT_EQ((Names{"Maximizer", "Add Module"}), shown());

  const int reports = controllerOrderReports;
  moveTo(10, 40);
  release(10, 40);
  settle();
  EXPECT_EQ(Names{"Maximizer"}, chain());
  EXPECT_EQ(reports, controllerOrderReports);
  EXPECT_TRUE(clicked.empty());
  EXPECT_EQ((std::vector<int>{3, 86}), lefts());
}

TEST_F(LaneDrag, AHoverPastTheShownTilesIsClearedByTheRebuild) {
  useChain({"Equalizer", "Dynamics", "Maximizer", "Exciter", "Stereo Imager", "Vintage Tape"});
  settle();
  ASSERT_EQ(6u, lane->getShownTiles().size());  // six modules: no "Add Module"
  hoverAt(418 + 30, 40);
  ASSERT_TRUE(lane->getHoveredPosition().valid());
  EXPECT_EQ(5u, lane->getHoveredPosition().get());
  EXPECT_TRUE(tile("Vintage Tape")->hovered);
  controller->removeElement(DSP::kUIThread, String("Equalizer"));
  controller->removeElement(DSP::kUIThread, String("Dynamics"));
  EXPECT_FALSE(lane->getHoveredPosition().valid());
  for (const auto& e : lane->getTileTable()) EXPECT_FALSE(e.second.tile->hovered) << e.first.StdString();
}

// Without "Add Module" nothing snaps: the tile stops at the lane's right
// edge (the lane's width less its own) and lands last, with no "after".
TEST_F(LaneDrag, SixModulesDropAtTheEndWithoutAfter) {
  useChain({"Equalizer", "Dynamics", "Maximizer", "Exciter", "Stereo Imager", "Vintage Tape"});
  settle();
  ASSERT_EQ(6u, lane->getShownTiles().size());
  press(3 + 20, 40);
  moveTo(2000, 290);
  EXPECT_EQ(kLaneWidth - 80, tile("Equalizer")->getRect().left);
  EXPECT_EQ(10, tile("Equalizer")->getRect().top);
  release(2000, 290);
  settle();
  EXPECT_EQ((Names{"Dynamics", "Maximizer", "Exciter", "Stereo Imager", "Vintage Tape", "Equalizer"}), chain());
}

TEST_F(LaneDrag, ASpacingChangeSlidesEveryTileToItsNewPlace) {
  lane->setProperty<unsigned>("Gap between Items", 10u);
  EXPECT_EQ(4u, lane->getRunningSlides().size());
  clock->step(75);
  const int midway = tile("Maximizer")->getRect().left;
  EXPECT_GT(midway, 169);
  EXPECT_LT(midway, 190);
  clock->step(75);
  EXPECT_EQ((std::vector<int>{10, 100, 190, 280}), lefts());
  EXPECT_TRUE(lane->getRunningSlides().empty());
}

// Every running slide keeps its record until its own animation ends, also
// when later slides end at once (interval 0): otherwise a drag would not see
// a tile that is still sliding.
TEST_F(LaneDrag, SlideRecordsFollowTheirOwnAnimations) {
  UI::WindowAnimator& animator = *frame->getAnimator();
  lane->setProperty<unsigned>("Gap between Items", 10u);
  ASSERT_EQ(4u, animator.size());
  clock->step(30);
  lane->setProperty<unsigned>("Animation Interval", 0u);
  lane->setProperty<unsigned>("Top Spacing", 10u);  // arranges again, each slide at once
  EXPECT_EQ(animator.size(), lane->getRunningSlides().size());
  settle();
  EXPECT_TRUE(lane->getRunningSlides().empty());
}

}  // namespace

namespace {

// "Orientation" 0: tiles stand in a column at the left spacing and slide
// and drag along y.
class ColumnLane : public LaneRig {};

TEST_F(ColumnLane, TilesStackAndADropMovesTheModule) {
  useChain({"Equalizer", "Dynamics", "Maximizer"});
  makeLane();
  lane->setBounds(kLaneX, kLaneY, 200, 270);
  lane->setProperty<unsigned>("Orientation", 0u);
  lane->setProperty<unsigned>("Box Height", 40u);
  settle();
  std::vector<int> tops;
  for (const auto& e : lane->getShownTiles()) {
    tops.push_back(e.tile->getRect().top);
    EXPECT_EQ(7, e.tile->getRect().left) << e.name.StdString();
    EXPECT_EQ(200 - 14, e.tile->getWidth()) << e.name.StdString();
    EXPECT_EQ(40, e.tile->getHeight()) << e.name.StdString();
  }
  EXPECT_EQ((std::vector<int>{0, 43, 86, 129}), tops);

  // The first tile, dragged down past the second's centre, and far past
  // the end: it stays in front of "Add Module".
  press(50, 20);
  moveTo(50, 20 + 50);
  EXPECT_EQ((Names{"Dynamics", "Equalizer", "Maximizer", "Add Module"}), shown());
  settle();
  moveTo(50, 2000);
  EXPECT_EQ((Names{"Dynamics", "Maximizer", "Equalizer", "Add Module"}), shown());
  release(50, 2000);
  settle();
  EXPECT_EQ((Names{"Dynamics", "Maximizer", "Equalizer"}), chain());
  tops.clear();
  for (const auto& e : lane->getShownTiles()) tops.push_back(e.tile->getRect().top);
  EXPECT_EQ((std::vector<int>{0, 43, 86, 129}), tops);
}

}  // namespace
