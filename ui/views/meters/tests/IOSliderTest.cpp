/*
 * Exercises the IO slider without the panel around it: geometry taken from a thumb image, the
 * mapping between pointer and position, drawing, wheel steps, drags and modifier clicks. The
 * fixture loads the image archive, and its helper builds a slider with its bounds set before its
 * image, so the widening can be seen. Tests call the mouse handlers directly with slider
 * coordinates or go through the frame with frame coordinates. A signal log records what the slider
 * sends as one ordered list, so a missing, extra or misplaced signal fails a comparison. Most
 * expected numbers follow from a slider 284 high and a thumb 20 high, which leave 264 steps.
 */
#include "ui/views/meters/IOSlider.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::IOSlider;
using UI::Point;
using UI::Rect;

const char* const kThumb = "UI/png/Hardware_IOSlider.png";  // 14 x 20
// Passed as the modifiers argument of the mouse handlers.
const unsigned kShift = 0x10, kCommand = 0x20;
// Set as keyboard state through setModifierKeys; the press that goes with it gets 0 as its
// modifiers.
const unsigned kOptionKey = 0x40;

// The signals of an IO slider, in the order they came.
struct SignalLog {
  // The connected lambdas keep this pointer, so a log has to stay at one address for as long as
  // its slider sends signals. Connect it after the starting position is set, or that first move
  // may be logged as well.
  explicit SignalLog(IOSlider* s) {
    // Makes a handler for the signals without arguments; it stores the text given here, whatever
    // the slider's state.
    auto note = [this](const char* what) { return [this, what]() { events.push_back(what); }; };
    s->positionChanged.connect([this](unsigned p) { events.push_back("moved " + std::to_string(p)); });
    // No test expects this entry: it is connected so that a fine step would spoil the compared
    // list.
    s->fineStep.connect([this](unsigned, int) { events.push_back("fine"); });
    s->released.connect(note("released"));
    s->gestureBegin.connect(note("begin"));
    s->gestureEnd.connect(note("end"));
    s->resetClicked.connect(note("option reset"));
    s->doubleClicked.connect(note("double"));
    s->resetRequested.connect(note("reset"));
    s->toggleRequested.connect(note("toggle"));
  }
  std::vector<std::string> events;
};

// The archive has to be loaded before a slider asks for the shipped thumb by name, so it is done
// in the constructor, ahead of the test bodies.
class IOSliders : public widget_test::WidgetFixture {
 protected:
  IOSliders() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    // An odd-height thumb, 6 x 21, kept for the whole run (the cache holds it weakly).
    static const std::shared_ptr<UI::DIBits> odd = [] {
      auto bits = UI::DIBits::create(UI::Size(6, 21), 0xFF808080u);
      // Caching the picture under a name lets setThumbImage find it the way it finds a shipped
      // one.
      UI::cacheEmbeddedImage("Test/OddThumb.png", bits, 0.0f);
      return bits;
    }();
  }
  // The IO panel's form: a vertical slider 1 wide and 284 high, widened by its thumb.
  IOSlider* vertical(int height = 284, const char* thumb = kThumb) {
    auto* s = new IOSlider(frame, root, "Input Left Gain Slider", UI::OrientationVertical);
    // One pixel wide on purpose: a later width of 14 can then come from nothing but the image.
    s->setBounds(10, 5, 1, height);
    EXPECT_TRUE(s->setThumbImage(thumb));
    return s;
  }
};

TEST_F(IOSliders, TheThumbImageSizesTheSliderAndItsRange) {
  IOSlider* s = vertical();
  // Rect takes left, right, top, bottom, with both ends included: columns 10 to 23 are 14 wide,
  // rows 5 to 288 are 284 high.
  EXPECT_EQ(Rect(10, 23, 5, 288), s->getRect()) << "widened to the image, height and place kept";
  EXPECT_EQ(Rect(0, 13, 0, 19), s->getImageRect());
  // The range is the height less the thumb's: 284 - 20 = 264, so one position is one pixel.
  EXPECT_EQ(264u, s->getTrackLength());
  EXPECT_EQ(kThumb, s->getThumbImageName().StdString());
  EXPECT_EQ(UI::Window::LayoutFactoryMade, s->getDynamicLayout());
  EXPECT_EQ(Rect(0, 13, 0, 283), s->getTrackHitRect());
  // Half the thumb's length at either end, 20 / 2; the horizontal slider below has 14 / 2 = 7.
  EXPECT_EQ(std::make_pair(10, 10), s->getThumbMargins());
  for (unsigned p : {0u, 100u, 264u}) {
    s->setPosition(p);
    s->layoutChildren();
    // Position grows upwards. At 0 the thumb covers rows 263 to 282, leaving row 283 free; at 264
    // it covers -1 to 18, so its first row lies above the slider.
    EXPECT_EQ(Rect(0, 13, 263 - static_cast<int>(p), 282 - static_cast<int>(p)), s->getThumbRect()) << p;
  }

  auto* wide = new IOSlider(frame, root, "Wide", UI::OrientationVertical);
  wide->setBounds(0, 0, 30, 100);
  ASSERT_TRUE(wide->setThumbImage(kThumb));
  EXPECT_EQ(30, wide->getWidth()) << "a wider slider keeps its width";
  EXPECT_EQ(80u, wide->getTrackLength());

  auto* across = new IOSlider(frame, root, "Across", UI::OrientationHorizontal);
  across->setBounds(0, 0, 100, 3);
  ASSERT_TRUE(across->setThumbImage(kThumb));
  // Lying across, it is the height that grows to the image's, from 3 to 20, and the range is 100 -
  // 14 = 86.
  EXPECT_EQ(Rect(0, 99, 0, 19), across->getRect());
  EXPECT_EQ(86u, across->getTrackLength());
  across->setPosition(30);
  across->layoutChildren();
  EXPECT_EQ(Rect(30, 43, 0, 19), across->getThumbRect());
  EXPECT_EQ(std::make_pair(7, 7), across->getThumbMargins());
}

TEST_F(IOSliders, AMissingThumbImageIsRefused) {
  auto* s = new IOSlider(frame, root, "Slider", UI::OrientationVertical);
  s->setBounds(0, 0, 1, 100);
  EXPECT_FALSE(s->setThumbImage("UI/png/NoSuchThumb.png"));
  EXPECT_FALSE(s->getThumbImage());
  // Without an image the rectangles are empty, written as a last edge one before the first.
  EXPECT_EQ(Rect(0, -1, 0, -1), s->getThumbRect());
  EXPECT_EQ(Rect(0, -1, 0, -1), s->getImageRect());
  EXPECT_EQ(1, s->getWidth());
  s->setBounds(0, 0, 1, 90);
  // With no thumb to subtract, the whole height counts as the range.
  EXPECT_EQ(90u, s->getTrackLength());
  widget_test::RecordingDrawContext dc;
  s->draw(dc);
  EXPECT_TRUE(dc.blits.empty());
  // The wheel is still consumed with no thumb to move.
  EXPECT_TRUE(s->onMouseWheel(Point(0, 50), 120, 0));

  ASSERT_TRUE(s->setThumbImage(kThumb));
  EXPECT_FALSE(s->setThumbImage("UI/png/NoSuchThumb.png"));
  EXPECT_EQ(kThumb, s->getThumbImageName().StdString()) << "a refused name keeps the thumb";
  EXPECT_TRUE(s->getThumbImage());
}

TEST_F(IOSliders, ResizingRescalesThePosition) {
  IOSlider* s = vertical();
  s->setPosition(132);
  s->setBounds(10, 5, 14, 142);
  // 142 - 20 = 122, and the position keeps its share of the range: 132 x 122 / 264 = 61.
  EXPECT_EQ(122u, s->getTrackLength());
  EXPECT_EQ(61u, s->getPosition());
  // Set after the resize, position 1 is the top of this range, so the next step starts from a
  // known value, not from a rounded one.
  s->setBounds(10, 5, 14, 21);  // range 1
  s->setPosition(1);
  s->setBounds(10, 5, 14, 25);  // range 5: 1 x 5 / 1
  EXPECT_EQ(5u, s->getPosition());
  s->setBounds(10, 5, 14, 22);  // range 2: 5 x 2 / 5
  EXPECT_EQ(2u, s->getPosition());
  s->setBounds(10, 5, 14, 23);  // range 3: 2 x 3 / 2 = 3
  EXPECT_EQ(3u, s->getPosition());
  s->setBounds(10, 5, 14, 22);  // range 2: 3 x 2 / 3 = 2
  s->setPosition(1);
  s->setBounds(10, 5, 14, 23);  // range 3: 1.5 rounds away from zero
  EXPECT_EQ(2u, s->getPosition());
}

// Positions come from the thumb's centre row, which lies 10 rows below its top: position = 273 -
// y. Unclamped values may leave the range: y = 283 gives -10 and y = 0 gives 273, which clamp to 0
// and 264.
TEST_F(IOSliders, ThePointerPicksThePositionAtTheThumbsCentre) {
  IOSlider* s = vertical();
  struct Case {
    int y, clamped, unclamped;
  };
  const Case cases[] = {{273, 0, 0}, {283, 0, -10}, {9, 264, 264}, {0, 264, 273}, {173, 100, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.clamped, s->positionFromPoint(Point(5, c.y), true)) << c.y;
    EXPECT_EQ(c.unclamped, s->positionFromPoint(Point(5, c.y), false)) << c.y;
  }
  auto* across = new IOSlider(frame, root, "Across", UI::OrientationHorizontal);
  across->setBounds(0, 0, 100, 20);
  ASSERT_TRUE(across->setThumbImage(kThumb));
  // The centre is 7 columns in, so position = x - 7 and x = 99 gives 92, clamped to 86.
  EXPECT_EQ(0, across->positionFromPoint(Point(7, 3), true));
  EXPECT_EQ(-7, across->positionFromPoint(Point(0, 3), false));
  EXPECT_EQ(86, across->positionFromPoint(Point(99, 3), true));
}

TEST_F(IOSliders, TheThumbIsDrawnAtItsPosition) {
  // The row is the thumb's top in slider coordinates, and it must agree between the blit and
  // getThumbRect.
  struct Case {
    const char* thumb;
    unsigned position;
    int y;
  };
  // Even image: y = 263 - p; odd (21 rows): y = 283 + 1 - p - 21.
  const Case cases[] = {{kThumb, 0, 263}, {kThumb, 264, -1}, {kThumb, 100, 163},
                        {"Test/OddThumb.png", 0, 263}, {"Test/OddThumb.png", 263, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.thumb << " at " << c.position);
    // The odd thumb leaves 284 - 21 = 263 steps, so its highest position ends at row 0 where the
    // even one ends at -1.
    IOSlider* s = vertical(284, c.thumb);
    s->setAlpha(200);
    s->setPosition(c.position);
    widget_test::RecordingDrawContext dc;
    s->draw(dc);
    ASSERT_EQ(1u, dc.blits.size());
    EXPECT_EQ(Point(0, c.y), dc.blits[0].at);
    EXPECT_EQ(s->getImageRect(), dc.blits[0].source);
    EXPECT_EQ(200u, dc.blits[0].alpha);
    EXPECT_EQ(c.y, s->getThumbRect().top);
    EXPECT_TRUE(dc.fills.empty()) << "no track is drawn";
    // Deleted here so that the next case starts without this slider beside its own.
    delete s;
  }
}

TEST_F(IOSliders, TheThumbPicture) {
  IOSlider* s = vertical(48);
  s->setPosition(10);
  EXPECT_TRUE(matchesGolden(render(s), "IOSlider_thumb"));
}

// A delta of 120 is one notch. With Shift, -2400 is 20 notches of 10 pixels, which from 109 stops
// at 0. A step that changes nothing sends nothing, and a wheel step sends no begin or end.
TEST_F(IOSliders, WheelStepsArePixelsTenWithShiftATenthWithCommand) {
  IOSlider* s = vertical();
  s->setPosition(100);
  SignalLog log(s);
  struct Step {
    int delta;
    unsigned modifiers;
    unsigned position;
    std::vector<std::string> events;
  };
  const Step steps[] = {
      {120, 0, 101, {"moved 101", "released"}},
      {-240, 0, 99, {"moved 99", "released"}},
      {120, kShift, 109, {"moved 109", "released"}},
      {-60, 0, 109, {}},  // half a notch truncates to nothing
      {-2400, kShift, 0, {"moved 0", "released"}},
      {-120, 0, 0, {}},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(testing::Message() << st.delta << " / " << st.modifiers);
    // Position carries on from step to step, so the order of the table matters; the log starts
    // afresh.
    log.events.clear();
    EXPECT_TRUE(s->onMouseWheel(Point(5, 5), st.delta, st.modifiers));
    EXPECT_EQ(st.position, s->getPosition());
    EXPECT_EQ(st.events, log.events);
  }
  s->setPosition(264);
  log.events.clear();
  EXPECT_TRUE(s->onMouseWheel(Point(5, 5), 120, 0)) << "a notch past the top is consumed";
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(264u, s->getPosition());
}

TEST_F(IOSliders, CommandWheelStepsAccumulateUntilAPlainStep) {
  IOSlider* s = vertical();
  s->setPosition(100);
  SignalLog log(s);
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(s->onMouseWheel(Point(5, 5), 120, kCommand));
  EXPECT_TRUE(log.events.empty());
  // Nine tenths are held back without a signal; the tenth notch completes one pixel. The
  // comparison is loose because 0.1 has no exact float form.
  EXPECT_NEAR(0.9f, s->getWheelRemainder(), 1e-5f);
  s->onMouseWheel(Point(5, 5), 120, kCommand);
  EXPECT_EQ(101u, s->getPosition());
  EXPECT_EQ(std::vector<std::string>({"moved 101", "released"}), log.events);

  // Five fine notches, a plain one, five more: the fraction was dropped.
  for (int i = 0; i < 5; ++i) s->onMouseWheel(Point(5, 5), 120, kCommand);
  s->onMouseWheel(Point(5, 5), 120, 0);
  // The plain notch moved 101 to 102 and dropped the 0.5 before it. Had that half stayed, the five
  // notches below would complete another pixel and give 103.
  EXPECT_EQ(0.0f, s->getWheelRemainder());
  for (int i = 0; i < 5; ++i) s->onMouseWheel(Point(5, 5), 120, kCommand);
  EXPECT_EQ(102u, s->getPosition());
  // Down as well as up, and a press drops the fraction too.
  for (int i = 0; i < 15; ++i) s->onMouseWheel(Point(5, 5), -120, kCommand);
  EXPECT_EQ(101u, s->getPosition());
  // A Shift press is used because it leaves the position alone, so the 102 expected at the end
  // still counts from 101.
  s->onMouseLeftPress(Point(5, 5), kShift);
  EXPECT_EQ(0.0f, s->getWheelRemainder());

  // Through the frame: Ctrl arrives as the Command flag on Linux.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(frame->handleMouseEvent(UI::MouseWheel, Point(15, 50), kCommand, 120));
  EXPECT_EQ(102u, s->getPosition());
}

TEST_F(IOSliders, ShiftClickAsksForAToggleAndNothingElse) {
  IOSlider* s = vertical();
  s->setPosition(100);
  SignalLog log(s);
  // The press reports itself unhandled although it sent the toggle, and it takes no capture, so no
  // drag can start from it.
  EXPECT_FALSE(s->onMouseLeftPress(Point(5, 20), kShift));
  EXPECT_EQ(std::vector<std::string>({"toggle"}), log.events);
  EXPECT_EQ(100u, s->getPosition());
  EXPECT_NE(s, frame->getCaptureWindow());
  EXPECT_EQ(UI::Slider::Idle, s->getDragState());
}

TEST_F(IOSliders, DoubleClicksAskForAResetOrAToggle) {
  IOSlider* s = vertical();
  s->setPosition(100);
  SignalLog log(s);
  // The frame sends the first click as a press and release, then the double click.
  const Point track(10 + 5, 5 + 40);
  mouse(UI::MouseLeftDown, track.x, track.y);
  mouse(UI::MouseLeftUp, track.x, track.y);
  mouse(UI::MouseLeftDoubleClick, track.x, track.y);
  mouse(UI::MouseLeftUp, track.x, track.y);
  // Frame row 45 is slider row 40, off the thumb, and 273 - 40 = 233. The reset request itself
  // does not move the slider: acting on it is left to whoever is connected.
  EXPECT_EQ(233u, s->getPosition()) << "the press moved the thumb to the pointer";
  EXPECT_EQ(std::vector<std::string>({"begin", "moved 233", "released", "end", "reset"}), log.events);

  log.events.clear();
  EXPECT_TRUE(s->onMouseLeftDoubleClick(Point(5, 40), kShift));
  EXPECT_EQ(std::vector<std::string>({"toggle"}), log.events);
}

TEST_F(IOSliders, DraggingFollowsThePointerWithoutAFineMode) {
  IOSlider* s = vertical();
  s->setPosition(100);
  SignalLog log(s);
  // The thumb's centre row is 173 for position 100; grab it 3 rows above.
  ASSERT_TRUE(s->onMouseLeftPress(Point(5, 170), 0));
  ASSERT_EQ(s, frame->getCaptureWindow());
  EXPECT_EQ(100u, s->getPosition()) << "a press on the thumb does not move it";
  // The 3 rows between pointer and centre are kept through the drag: pointer row 160 puts the
  // centre at 163, and 273 - 163 = 110. Holding Command does not slow it.
  EXPECT_TRUE(s->onMouseMove(Point(5, 160), kCommand));
  EXPECT_EQ(110u, s->getPosition());
  EXPECT_TRUE(s->onMouseMove(Point(5, -50), 0));
  EXPECT_EQ(264u, s->getPosition());
  // The release repeats the last point, already clamped to 264, so no third move is logged before
  // the gesture ends.
  s->onMouseLeftRelease(Point(5, -50), 0);
  EXPECT_EQ(std::vector<std::string>({"begin", "moved 110", "moved 264", "released", "end"}), log.events);
  EXPECT_FALSE(s->onMouseMove(Point(5, 100), 0)) << "without the capture a move is not handled";
}

TEST_F(IOSliders, AltClickIsTheOptionReset) {
  IOSlider* s = vertical();
  s->setPosition(100);
  SignalLog log(s);
  setModifierKeys(kOptionKey);
  // Row 40 is off the thumb and would move a plain press to 233; the held key makes it a reset
  // request with no move and no gesture.
  EXPECT_TRUE(s->onMouseLeftPress(Point(5, 40), 0));
  EXPECT_EQ(std::vector<std::string>({"option reset"}), log.events);
  EXPECT_EQ(100u, s->getPosition());
}

TEST_F(IOSliders, DisablingLeavesTheThumbOpaque) {
  IOSlider* s = vertical();
  s->setEnabled(false);
  // Checked on the slider's group alpha, which stays full while it is disabled.
  EXPECT_EQ(255u, s->getGroupAlpha());
  s->hide();
  s->show();
  EXPECT_TRUE(s->isVisible());
}

}  // namespace
