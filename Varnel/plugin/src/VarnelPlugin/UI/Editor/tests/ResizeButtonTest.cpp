#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/ResizeButton.h"

#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using widget_test::RecordingDrawContext;

class ResizeHandle : public widget_test::WidgetFixture {
 protected:
  ResizeHandle() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    handle = new UI::ResizeButton(frame, root, String("Main Window Resize Button"));
    handle->setPosition(300, 200);
    handle->dragged.connect([this](const UI::Point& p) { offsets.push_back(p); });
    handle->dragEnded.connect([this]() { ++ends; });
  }
  UI::ResizeButton* handle = nullptr;
  std::vector<UI::Point> offsets;
  unsigned ends = 0;
};

TEST_F(ResizeHandle, ReportsThePointersMovementAndTheEndOfTheDrag) {
  EXPECT_EQ(handle->getSize(), UI::Size(16, 16));
  // No press: a move reports nothing.
  EXPECT_FALSE(handle->onMouseMove(UI::Point(5, 5), 0));
  ASSERT_TRUE(handle->onMouseLeftPress(UI::Point(8, 8), 0));
  EXPECT_TRUE(handle->onMouseMove(UI::Point(18, 11), 0));
  // The owner moves the handle with the corner: the next move counts from
  // where the pointer was, not from the handle's new place.
  handle->setPosition(310, 203);
  EXPECT_TRUE(handle->onMouseMove(UI::Point(10, 9), 0));
  EXPECT_TRUE(handle->onMouseLeftRelease(UI::Point(10, 9), 0));
  EXPECT_EQ(offsets, (std::vector<UI::Point>{UI::Point(10, 3), UI::Point(2, 1)}));
  EXPECT_EQ(ends, 1u);

  // A press and release in place: no movement, one end.
  offsets.clear();
  handle->onMouseLeftPress(UI::Point(4, 4), 0);
  handle->onMouseLeftRelease(UI::Point(4, 4), 0);
  EXPECT_TRUE(offsets.empty());
  EXPECT_EQ(ends, 2u);

  // An Option-click takes no capture: neither a movement nor an end follows.
  setModifierKeys(0x40);
  handle->onMouseLeftPress(UI::Point(4, 4), 0);
  setModifierKeys(0);
  EXPECT_FALSE(handle->onMouseMove(UI::Point(9, 9), 0));
  EXPECT_FALSE(handle->onMouseLeftRelease(UI::Point(9, 9), 0));
  EXPECT_TRUE(offsets.empty());
  EXPECT_EQ(ends, 2u);
}

TEST_F(ResizeHandle, DrawsTheImageOfItsHighlightAndRepaintsOnlyOnAChange) {
  const auto drawn = [this]() {
    RecordingDrawContext dc;
    handle->draw(dc);
    return dc.blits;
  };
  const auto normal = drawn();
  ASSERT_EQ(normal.size(), 1u);
  EXPECT_EQ(normal[0].alpha, 255u);
  handle->setHighlighted(true);
  handle->setHighlighted(true);
  EXPECT_EQ(handle->getHighlightRepaintCount(), 1u);
  EXPECT_EQ(drawn().size(), 1u);
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(handle), "resize-handle-hover"));
  handle->setHighlighted(false);
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(handle), "resize-handle"));
  EXPECT_EQ(handle->getHighlightRepaintCount(), 2u);
}

}  // namespace
