/*
 * Checks the headless host window and platform together with the frame they carry, from opening
 * and closing to resizing, mouse position, painting, timers, posted work, button events and saved
 * geometry. Most tests start from the host, frame and canvas that the fixture has already opened,
 * while the geometry test builds its own canvas and windows around a temporary settings folder.
 * Input, screen positions and timer deadlines are passed in by the tests, so no display is needed.
 */
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "TsBase/Util/ConfigFile.h"
#include "ui/core/CanvasUICodeToken.h"
#include "ui/core/RunLoop.h"

using namespace frame_test;
using UI::Point;
using UI::Rect;

namespace {

class HeadlessHostWindowTest : public FrameFixture {};

// Put on the canvas to count how often UI code is entered. Its acquire takes no lock, so it cannot
// block a test.
class CountingToken : public UI::CanvasUICodeToken {
 public:
  void acquire() override { ++acquired; }
  int acquired = 0;
};

}  // namespace

TEST_F(HeadlessHostWindowTest, OpeningAttachesAndClosingDetachesTheFrame) {
  EXPECT_EQ(frame->getHostWindow(), host.get());
  EXPECT_EQ(frame->getNativeView(), host->getNativeView());
  EXPECT_EQ(frame->getDrawContext(), context);
  EXPECT_EQ(frame->getRect(), Rect(0, 199, 0, 99));
  EXPECT_EQ(frame->getScreenOrigin(), Point(1000, 500));
  int closings = 0;
  host->m_sigClosing.connect([&closings](UI::Native::HostWindow*) { ++closings; });
  host->close();
  EXPECT_EQ(closings, 1);
  EXPECT_EQ(frame->getNativeView(), nullptr);
  EXPECT_EQ(frame->getDrawContext(), nullptr);
  // Detaching marks the whole frame again, whatever had been painted before.
  EXPECT_EQ(frame->getDirtyRects(), (std::vector<Rect>{Rect(0, 199, 0, 99)}));
  EXPECT_FALSE(host->isShown());
}

TEST_F(HeadlessHostWindowTest, ResizingTheViewResizesTheFrameWithinTheLimits) {
  host->setMinWidth(checked_value<int>(50));
  host->setMaxHeight(checked_value<int>(60));
  // The requested 30 by 300 is held to the limits, giving 50 by 60 with the origin kept: 10 + 50 -
  // 1 = 59 and 20 + 60 - 1 = 79. The frame takes the same size, starting at 0, 0.
  host->setScreenRect(10, 20, 30, 300);
  EXPECT_EQ(host->getScreenRect(), Rect(10, 59, 20, 79));
  EXPECT_EQ(frame->getRect(), Rect(0, 49, 0, 59));
}

TEST_F(HeadlessHostWindowTest, MouseInFrameCoordinatesAndViewUnderThePoint) {
  // The frame's origin is at (1000, 500) on the screen, so this point is (10, 20) inside it.
  platform().setMouseScreenPosition(Point(1010, 520));
  EXPECT_EQ(frame->getMousePosition(), Point(10, 20));
  EXPECT_TRUE(host->isMouseInside());
  EXPECT_EQ(platform().getViewAtScreenPoint(Point(1010, 520)), host->getNativeView());
  host->hide();
  EXPECT_EQ(platform().getViewAtScreenPoint(Point(1010, 520)), nullptr);
  // Detaching and attaching again makes the frame work out afresh whether the mouse is inside; no
  // mouse event is sent.
  frame->attachNativeView(nullptr, nullptr);
  frame->attachNativeView(host->getNativeView(), context);
  EXPECT_TRUE(frame->isMouseInside());
}

TEST_F(HeadlessHostWindowTest, DisplayPaintsOnlyWhenDrawingIsOnAndSomethingIsMarked) {
  EXPECT_TRUE(host->needsDisplay());
  EXPECT_FALSE(host->displayIfNeeded());  // drawing is off
  frame->setDrawEnabled(true);
  EXPECT_TRUE(host->displayIfNeeded());
  // The first paint used up the marks, so a second call has nothing to do and presents nothing.
  EXPECT_FALSE(host->displayIfNeeded());
  ASSERT_EQ(context->presented.size(), 1u);
  frame->invalidateRect(Rect(1, 2, 3, 4), true);
  EXPECT_TRUE(host->displayIfNeeded());
  EXPECT_EQ(context->presented.back(), (std::vector<Rect>{Rect(1, 2, 3, 4)}));
}

TEST_F(HeadlessHostWindowTest, PeriodicTimerRunsIdleCallbackThenTheTickInsideTheToken) {
  auto token = std::make_shared<CountingToken>();
  canvas->setUICodeToken(token);
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  frame->addTimer(w, 0);
  host->setIdleCallback([&] { log.push_back("idle"); });
  host->setTimerInterval(1);
  EXPECT_EQ(UI::RunLoop::current()->getTimerCount(), 1u);
  // A time 5 ms ahead is passed in, so the 1 ms timer is due without sleeping.
  UI::RunLoop::current()->runDueTimers(UI::RunLoop::Clock::now() + std::chrono::milliseconds(5));
  // The callback comes before the frame's own tick, so what it changes is in place when the
  // frame's timers run.
  EXPECT_EQ(log, (std::vector<std::string>{"idle", "W:timer1"}));
  EXPECT_GE(token->acquired, 1);
  host->setTimerInterval(0);
  EXPECT_EQ(UI::RunLoop::current()->getTimerCount(), 0u);
}

TEST_F(HeadlessHostWindowTest, RunEndsOnStopAndRunsWorkPostedFromOtherThreads) {
  int ran = 0;
  // The stop is posted after the increment, so the loop cannot end before the count has changed.
  // It does not matter whether the thread posts before or after run starts.
  std::thread poster([&] {
    platform().post([&] { ++ran; });
    platform().post([&] { platform().stop(); });
  });
  platform().run();
  poster.join();
  EXPECT_EQ(ran, 1);
  platform().stop();
  platform().run();  // a stop that came first ends the loop at once
}

TEST(HeadlessHostWindowGeometryTest, SavedGeometryIsRestoredWhenOpened) {
  char pattern[] = "/tmp/tavro-geometry-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const char* previous = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv. The old setting, or
  // its absence, is put back at the end so that other tests are not affected.
  const std::string saved = previous ? previous : "";
  setenv("XDG_CONFIG_HOME", pattern, 1);
  {
    UI::Canvas canvas("GeometryTest", 0, 0, "", "UI/Layout");
    auto prefs = std::make_shared<Util::ConfigFile>("com.tessaly.test");
    auto noContext = [](const String&) { return std::make_unique<NullDrawContext>(); };
    {
      UI::Native::HeadlessHostWindow w(&canvas, "Editor", nullptr, prefs, nullptr, noContext);
      w.openWithSavedGeometry(nullptr, nullptr, "Editor", Rect(100, 509, 100, 499), 0, false,
                              UI::Native::WindowStyle(), false);
      // Nothing has been saved yet, so the window opens at the default rectangle.
      EXPECT_EQ(w.getScreenRect(), Rect(100, 509, 100, 499));
      w.setScreenRect(30, 40, 200, 150);
      // Maximizing must not replace the stored rectangle: the text keeps x, y, width and height
      // from before it, and the maximized state is restored separately.
      w.setMaximized(true);
    }
    EXPECT_EQ(prefs->GetString("HostWindowGeometry/Editor.Geometry", ""), String("30,40,200,150"));
    UI::Native::HeadlessHostWindow again(&canvas, "Editor", nullptr, prefs, nullptr, noContext);
    again.openWithSavedGeometry(nullptr, nullptr, "Editor", Rect(100, 509, 100, 499), 0, false,
                                UI::Native::WindowStyle(), false);
    // The stored 30,40,200,150 becomes inclusive edges: 30 + 200 - 1 = 229 and 40 + 150 - 1 = 189.
    EXPECT_EQ(again.getScreenRect(), Rect(30, 229, 40, 189));
    EXPECT_TRUE(again.isMaximized());
    EXPECT_EQ(again.getFrame()->getRect(), Rect(0, 199, 0, 149));
  }
  if (previous)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(pattern);
}

TEST_F(HeadlessHostWindowTest, ButtonEventsBecomeFrameEventsInsideTheToken) {
  auto token = std::make_shared<CountingToken>();
  canvas->setUICodeToken(token);
  make(nullptr, "W", 0, 0, 50, 50);
  // A left press with Control held counts as a right press, and a third click is a plain press
  // again.
  struct Case {
    bool right;
    bool down;
    int clicks;
    unsigned flags;
    const char* expected;
  } cases[] = {
      {false, true, 1, 0, "W:press(1,1)"},
      {false, true, 3, 0, "W:press(1,1)"},
      {false, true, 2, 0, "W:press(1,1)"},  // double click: the default repeats the press
      {false, true, 1, UI::EventFlagControl, "W:rpress(1,1)"},
      {true, true, 1, 0, "W:rpress(1,1)"},
      {false, false, 1, 0, "W:release(1,1)"},
  };
  for (const Case& c : cases) {
    log.clear();
    EXPECT_TRUE(host->injectButton(c.right, c.down, c.clicks, Point(1, 1), c.flags));
    EXPECT_EQ(log, (std::vector<std::string>{c.expected})) << c.clicks << " " << c.flags;
  }
  // Six events, one acquisition for each, and none still held at the end.
  EXPECT_EQ(token->acquired, 6);
  EXPECT_EQ(token->getNesting(), 0);
}
