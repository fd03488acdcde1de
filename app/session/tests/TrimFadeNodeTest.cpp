/*
 * Sends mouse events through the frame, or straight to a handle's own methods, and compares the
 * signals, size and drawing that result. The fixture turns a handle's signals into one list of
 * strings, so a single comparison covers their order, points and number. The tests cover the line
 * between click and drag, the grab offset, the image that sets the size, and when a repaint is
 * asked for. Handles are children of root, and the tests that finish normally delete their own.
 */
#include "app/session/TrimFadeNode.h"

#include <memory>
#include <string>
#include <vector>

#include "app/session/tests/TrimFadeTestSupport.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;

class Handles : public widget_test::WidgetFixture {
 protected:
  Handles() {
    small = trim_test::TestImage("TrimTest/small.png", 9, 9, 0xFF102030u);
    large = trim_test::TestImage("TrimTest/large.png", 10, 12, 0xFF405060u);
  }
  // Deleting root also takes a handle left behind when a fatal assertion ends a test early. It
  // happens here, before the member list that the handles' slots write to is destroyed.
  ~Handles() override {
    delete root;
    root = nullptr;
  }
  // A handle at (50, 40) in the frame, with the image's size.
  UI::TrimFadeNode* make(const char* image = "TrimTest/small.png") {
    auto* h = new UI::TrimFadeNode(frame, root, String("Handle"));
    // The 1 x 1 size is replaced as soon as the image is set. With the small image the handle
    // covers columns 50 to 58 and rows 40 to 48, with its centre at (54, 44).
    h->setBounds(50, 40, 1, 1);
    h->setProperty<String>(String("Image"), String(image));
    record(h);
    return h;
  }
  void record(UI::TrimFadeNode* h) {
    // Builds a slot that logs the name, the mouse point in the frame and the grab offset, as in
    // "began 56,44 0,0".
    auto drag = [this](const char* what) {
      return [this, what](Point p, Point g) {
        events.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y) + " " +
                         std::to_string(g.x) + "," + std::to_string(g.y));
      };
    };
    h->getDragBeganSignal().connect(drag("began"));
    h->getDragMovedSignal().connect(drag("moved"));
    h->getDragEndedSignal().connect(drag("ended"));
    h->getClickedSignal().connect([this]() { events.push_back("clicked"); });
    h->getDoubleClickedSignal().connect([this]() { events.push_back("double"); });
  }

  std::shared_ptr<UI::DIBits> small, large;
  std::vector<std::string> events;
};

// Frame events in order: a kind and a frame point.
struct Step {
  unsigned kind;
  int x, y;
};

// A press becomes a drag once the mouse is two columns from it; rows do not count. From then on it
// stays a drag, even back at the start, and ends with "ended" instead of "clicked".
TEST_F(Handles, AGestureIsAClickUntilItMovesTwoPixelsSideways) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
  };
  const unsigned down = UI::MouseLeftDown, up = UI::MouseLeftUp, move = UI::MouseMove, dbl = UI::MouseLeftDoubleClick;
  // In the second case the columns 55 and 53 are both one away from 54, so 14 rows of movement
  // still make a click. In the corner case the offset is the press minus the centre: (50, 40) -
  // (54, 44) = (-4, -4). The release after a double click adds no second "clicked".
  const Case cases[] = {
      {"still", {{down, 54, 44}, {up, 54, 44}}, {"clicked"}},
      {"one pixel aside, far down", {{down, 54, 44}, {move, 55, 48}, {move, 53, 30}, {up, 53, 30}}, {"clicked"}},
      {"two pixels right",
       {{down, 54, 44}, {move, 56, 44}, {move, 54, 44}, {up, 70, 60}},
       {"began 56,44 0,0", "moved 56,44 0,0", "moved 54,44 0,0", "ended 70,60 0,0"}},
      {"two pixels left from the corner",
       {{down, 50, 40}, {move, 48, 41}, {up, 48, 41}},
       {"began 48,41 -4,-4", "moved 48,41 -4,-4", "ended 48,41 -4,-4"}},
      // The mouse leaves the handle: the capture keeps the events coming.
      {"far outside", {{down, 58, 48}, {move, 300, 200}, {up, 310, 5}},
       {"began 300,200 4,4", "moved 300,200 4,4", "ended 310,5 4,4"}},
      {"double click", {{down, 54, 44}, {up, 54, 44}, {dbl, 54, 44}, {up, 54, 44}}, {"clicked", "double"}},
      {"moves and a release without a press", {{move, 54, 44}, {move, 60, 44}, {up, 60, 44}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UI::TrimFadeNode* h = make();
    h->setTracksMouseEnterLeave(true);
    events.clear();
    // A move carries the button flag only while the handle is pressed, so the last case sends
    // plain moves, as a mouse with no button down does.
    for (const Step& s : c.steps)
      mouse(s.kind, s.x, s.y, s.kind == UI::MouseMove && h->isPressed() ? unsigned(UI::EventFlagButton) : 0u);
    EXPECT_EQ(c.expected, events);
    EXPECT_FALSE(h->isPressed());
    // A capture left behind would draw the next case's events to a deleted handle.
    EXPECT_EQ(nullptr, frame->getCaptureWindow());
    delete h;
  }
}

TEST_F(Handles, TheGrabOffsetIsMeasuredFromTheCentre) {
  struct Case {
    const char* image;
    Point press;
    Point offset;
  };
  // The points are relative to the handle. The large image is 10 x 12 with its centre at (5, 6),
  // so a press at (0, 11) gives (-5, 5).
  const Case cases[] = {
      {"TrimTest/small.png", {4, 4}, {0, 0}},
      {"TrimTest/small.png", {0, 0}, {-4, -4}},
      {"TrimTest/small.png", {8, 2}, {4, -2}},
      {"TrimTest/large.png", {5, 6}, {0, 0}},
      {"TrimTest/large.png", {0, 11}, {-5, 5}},
  };
  for (const Case& c : cases) {
    UI::TrimFadeNode* h = make(c.image);
    // A starting value that no case expects, so a signal that does not fire fails the comparison.
    Point got(99, 99);
    h->getDragMovedSignal().connect([&got](Point, Point g) { got = g; });
    h->onMouseLeftPress(c.press, 0);
    // Three columns are enough to pass the two-pixel threshold, so the move signal fires.
    h->onMouseMove(Point(c.press.x + 3, c.press.y), 0);
    h->onMouseLeftRelease(Point(c.press.x + 3, c.press.y), 0);
    EXPECT_EQ(c.offset, got) << c.image << " at " << c.press.x << "," << c.press.y;
    delete h;
  }
}

TEST_F(Handles, TheShownImageSetsTheSizeAndWithoutOneTheColourFills) {
  UI::TrimFadeNode* h = make();
  EXPECT_EQ(UI::Size(9, 9), h->getSize());
  // Active without an active image: same size, the normal image drawn.
  h->setActive(true);
  EXPECT_EQ(UI::Size(9, 9), h->getSize());
  widget_test::RecordingDrawContext dc;
  h->draw(dc);
  EXPECT_TRUE(dc.fills.empty());
  ASSERT_EQ(1u, dc.blits.size());
  // A Rect is given as left, right, top, bottom with both ends included, so 0 to 8 is nine pixels.
  EXPECT_EQ(UI::Rect(0, 8, 0, 8), dc.blits[0].source);
  EXPECT_EQ(Point(0, 0), dc.blits[0].at);
  EXPECT_EQ(255u, dc.blits[0].alpha);
  h->setProperty<String>(String("Active Image"), String("TrimTest/large.png"));
  // The handle is already active, so setting the active image resizes it at once, without another
  // setActive().
  EXPECT_EQ(UI::Size(10, 12), h->getSize());
  h->setActive(false);
  EXPECT_EQ(UI::Size(9, 9), h->getSize());
  // A missing image leaves the size and draws the "Color" fill, opaque.
  h->setProperty<String>(String("Image"), String("TrimTest/missing.png"));
  EXPECT_EQ(nullptr, h->getImage());
  // Losing the image keeps the last size, so the handle can still be seen and grabbed.
  EXPECT_EQ(UI::Size(9, 9), h->getSize());
  h->setProperty<unsigned int>(String("Color"), 0xFF336699u);
  widget_test::RecordingDrawContext fill;
  h->draw(fill);
  ASSERT_EQ(1u, fill.fills.size());
  EXPECT_EQ(UI::Rect(0, 8, 0, 8), fill.fills[0].rect);
  EXPECT_EQ(0xFF336699u, fill.fills[0].color);
  EXPECT_EQ(255u, fill.fills[0].alpha);
  EXPECT_EQ(1, fill.fills[0].style);
  delete h;

  // The style sheet's path is only the initial value: nothing is loaded until it is set.
  canvas->getStyleSheet()->setProperty(String("TrimFadeNode"), String("Image"), String("Image"),
                                       boost::any(String("TrimTest/large.png")));
  auto* styled = new UI::TrimFadeNode(frame, root, String("Styled"));
  EXPECT_EQ(String("TrimTest/large.png"), styled->getProperty<String>(String("Image")).get());
  EXPECT_EQ(nullptr, styled->getImage());
  delete styled;
}

TEST_F(Handles, SettingTheSameActiveStateRepaintsNothing) {
  UI::TrimFadeNode* h = make();
  widget_test::RecordingDrawContext dc;
  // The frame is detached and attached again so that it paints into the recording context.
  frame->attachNativeView(nullptr, nullptr);
  frame->attachNativeView(&view, &dc);
  frame->setDrawEnabled(true);
  // Painting empties the dirty list, so whatever appears there later comes from setActive(). The
  // handle starts inactive, which makes setActive(false) the call that changes nothing.
  frame->paint(true);
  ASSERT_TRUE(frame->getDirtyRects().empty());
  h->setActive(false);
  EXPECT_TRUE(frame->getDirtyRects().empty());
  h->setActive(true);
  EXPECT_FALSE(frame->getDirtyRects().empty());
  // The recording context is a local, so the frame is detached before it goes out of scope.
  frame->attachNativeView(nullptr, nullptr);
  delete h;
}

}  // namespace
