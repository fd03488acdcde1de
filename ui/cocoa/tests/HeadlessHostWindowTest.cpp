/*
 * Drives host windows on the headless platform: scripted events, direct calls and loop turns go
 * in, and the results are read back from the frame, the window's peer, the preferences or a log of
 * strings. Tests on the fixture start with an open host whose frame is 200 by 100 at (1000,500).
 * The geometry tests open windows of their own, and where these store their geometry, the scratch
 * store is declared first so that it outlives them. In the custom event tests a worker's send
 * blocks until the main thread turns the loop, closes the window or stops, so the order of
 * waiting, closing and joining matters.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <thread>

#include <gtest/gtest.h>

#include "TsBase/Util/ConfigFile.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/core/CanvasUICodeToken.h"
#include "ui/core/RunLoop.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/SimpleTimer.h"
#include "ui/core/tests/FrameFixture.h"
#include "ui/graphics/DIBSection.h"

using namespace frame_test;
using UI::Point;
using UI::Rect;
using UI::Size;
using UI::Native::HostWindowStyle;

namespace {

class HeadlessHostWindowTest : public FrameFixture {};

// Counts acquisitions so that a test can tell that a callback took the token. The count never goes
// down, so a test that has already caused some compares with a value noted earlier.
class CountingToken : public UI::CanvasUICodeToken {
 public:
  void acquire() override { ++acquired; }
  int acquired = 0;
};

// A preferences store in a folder of its own.
class ScratchPreferences {
 public:
  // mkdtemp writes the final name into its argument, so the pattern has to be a writable array and
  // not a string literal. On failure it returns null and the folder name stays empty, which the
  // destructor checks.
  ScratchPreferences() {
    char pattern[] = "/tmp/tavro-geometry-XXXXXX";
    m_folder = mkdtemp(pattern) ? pattern : "";
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // A variable can be set and still be empty, so whether it existed is kept apart from its
    // value. The value itself is copied before setenv, which may invalidate the pointer that
    // getenv returned.
    m_hadPrevious = previous != nullptr;
    if (previous) m_previous = previous;
    setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
    // Made only after the variable points at the scratch folder, so that a store which looks the
    // variable up finds this folder and not the user's own.
    prefs = std::make_shared<Util::ConfigFile>("com.tessaly.test");
  }
  ~ScratchPreferences() {
    // This reference goes before the folder is removed. A window that shares the store must be
    // gone by then too; the tests see to it by declaring the window after the scratch store, since
    // locals are destroyed in reverse order.
    prefs.reset();
    if (m_hadPrevious)
      setenv("XDG_CONFIG_HOME", m_previous.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    // Without a folder there is nothing to remove, and the recursive removal is not called at all.
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
  }
  std::shared_ptr<Util::ConfigFile> prefs;

 private:
  std::string m_folder, m_previous;
  bool m_hadPrevious = false;
};

// A host window with a preferences store of its own.
class PrefsHost : public UI::Native::PlatformHostWindow {
 public:
  PrefsHost(UI::Canvas* canvas, const char* name, std::shared_ptr<Util::ConfigFile> prefs)
      : PlatformHostWindow(canvas, name, nullptr, std::move(prefs)) {
    // Set in the constructor, so it is in place before a test can open the window; drawing then
    // goes to a context that shows nothing.
    setDrawContextFactory([](const String&) { return std::make_unique<NullDrawContext>(); });
  }
  // Null when the window has no peer, as after a close, because a dynamic_cast of a null pointer
  // gives null.
  UI::Native::HeadlessWindowPeer* peer() const { return dynamic_cast<UI::Native::HeadlessWindowPeer*>(getPeer()); }
};

// Turns an origin and a size into the inclusive edges that Rect takes in the order left, right,
// top, bottom: rect(10, 20, 200, 100) is Rect(10, 209, 20, 119).
Rect rect(int x, int y, int w, int h) { return Rect(x, x + w - 1, y, y + h - 1); }

// Waits up to two seconds for a flag that another thread sets.
bool waitFor(const std::atomic<bool>& flag) {
  for (int i = 0; i < 2000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Read once more after the loop, so a flag set during the last sleep still counts.
  return flag;
}

}  // namespace

TEST_F(HeadlessHostWindowTest, OpeningAttachesAndClosingDetachesTheFrame) {
  EXPECT_EQ(frame->getHostWindow(), host.get());
  EXPECT_EQ(frame->getNativeView(), host->getNativeView());
  EXPECT_EQ(frame->getDrawContext(), context);
  // The frame's own rectangle starts at zero wherever the window is; the place on the screen is
  // found only in the screen origin.
  EXPECT_EQ(frame->getRect(), Rect(0, 199, 0, 99));
  EXPECT_EQ(frame->getScreenOrigin(), Point(1000, 500));
  EXPECT_TRUE(host->hasOwnWindow());
  EXPECT_TRUE(host->peer()->isShown());
  int destroyings = 0;
  host->destroying.connect([&destroyings](UI::Native::HostWindow*) { ++destroyings; });
  host->close();
  EXPECT_EQ(destroyings, 1);
  EXPECT_EQ(frame->getNativeView(), nullptr);
  EXPECT_EQ(frame->getDrawContext(), nullptr);
  // Once detached, the frame has its whole area marked again, although no test code invalidated
  // it.
  EXPECT_EQ(frame->getDirtyRects(), (std::vector<Rect>{Rect(0, 199, 0, 99)}));
  EXPECT_FALSE(host->isVisible());
  EXPECT_EQ(host->getPeer(), nullptr);
  host->close();
  EXPECT_EQ(destroyings, 1) << "a second close finds no native window";
}

// The limits are applied to a size set by the program. Width 30 is raised to 50, so x runs from 10
// to 59; height 300 is cut to 60, so y runs from 20 to 79. The origin does not move, and the peer
// reports a minimum that was never set as 0.
TEST_F(HeadlessHostWindowTest, ResizingTheWindowResizesTheFrameWithinTheLimits) {
  host->setMinWidth(checked_value<int>(50));
  host->setMaxHeight(checked_value<int>(60));
  host->setFrameRect(10, 20, 30, 300);
  EXPECT_EQ(host->getFrameRect(), Rect(10, 59, 20, 79));
  EXPECT_EQ(frame->getRect(), Rect(0, 49, 0, 59));
  EXPECT_EQ(host->peer()->getGeometry(), Rect(10, 59, 20, 79));
  EXPECT_EQ(host->peer()->getMinimumSize(), Size(50, 0));
}

// centreAt puts the outer rectangle's centre on the point (halves rounded
// toward zero); a size below 1 or an unchanged rectangle does nothing.
TEST_F(HeadlessHostWindowTest, CentreAtCentresTheSizeOnThePointAndIgnoresEmptySizes) {
  host->setFrameRect(0, 0, 100, 80);
  // The cases share one window, so the two with an empty size expect the rectangle that the first
  // one left. Width 201 halves to 100, which puts the left edge at 500 - 100 = 400; height 11
  // halves to 5, which puts the top at 5 - 5 = 0.
  const struct {
    int x, y, width, height;
    Rect expected;
  } cases[] = {
      {500, 400, 201, 100, Rect(400, 600, 350, 449)},
      {500, 400, 0, 100, Rect(400, 600, 350, 449)},
      {500, 400, 100, -1, Rect(400, 600, 350, 449)},
      {-10, 5, 20, 11, Rect(-20, -1, 0, 10)},
  };
  for (const auto& c : cases) {
    host->centreAt(c.x, c.y, c.width, c.height);
    EXPECT_EQ(host->getFrameRect(), c.expected) << c.x << "," << c.y << " " << c.width << "x" << c.height;
  }
  EXPECT_EQ(host->peer()->getGeometry(), Rect(-20, -1, 0, 10));
}

TEST_F(HeadlessHostWindowTest, UserResizeHonoursTheLimitsAndTheResizableFlag) {
  // In the first case the minimum of 300 contradicts the maximum of 200, and the maximum wins: a
  // proposed 250 becomes 200. In the third the window is not resizable and keeps its 200 by 100
  // whatever is proposed.
  struct Case {
    checked_value<int> minWidth, maxWidth, minHeight;
    bool resizable;
    Size proposed, expected;
  } cases[] = {
      {checked_value<int>(300), checked_value<int>(200), checked_value<int>(), true, Size(250, 80), Size(200, 80)},
      {checked_value<int>(), checked_value<int>(), checked_value<int>(90), true, Size(120, 40), Size(120, 90)},
      {checked_value<int>(), checked_value<int>(), checked_value<int>(), false, Size(300, 300), Size(200, 100)},
      {checked_value<int>(), checked_value<int>(), checked_value<int>(), true, Size(300, 300), Size(300, 300)},
  };
  for (const Case& c : cases) {
    // Back to 200 by 100 while no limits are set, because setFrameRect applies the limits too and
    // would otherwise start the case from a different size.
    host->setFrameRect(1000, 500, 200, 100);
    host->setMinWidth(c.minWidth);
    host->setMaxWidth(c.maxWidth);
    host->setMinHeight(c.minHeight);
    host->setResizable(c.resizable, true);
    UI::Native::ScriptedEvent e;
    e.kind = UI::Native::ScriptedEvent::UserResize;
    e.target = host.get();
    e.size = c.proposed;
    platform().deliver(e);
    EXPECT_EQ(frame->getSize(), c.expected) << c.proposed.width << "x" << c.proposed.height;
    // The limits and the flag live on the host, not in the case, so they are taken off again for
    // the next round.
    host->setMinWidth(checked_value<int>());
    host->setMaxWidth(checked_value<int>());
    host->setMinHeight(checked_value<int>());
    host->setResizable(true, true);
  }
}

// The screen position minus the window's origin gives the frame position: (1010,520) less
// (1000,500) is (10,20). A hidden window is not found under the point although its native view
// still exists.
TEST_F(HeadlessHostWindowTest, MouseInFrameCoordinatesAndViewUnderThePoint) {
  platform().setMouseScreenPosition(Point(1010, 520));
  EXPECT_EQ(frame->getMousePosition(), Point(10, 20));
  EXPECT_EQ(platform().getViewAtScreenPoint(Point(1010, 520)), host->getNativeView());
  host->hide();
  EXPECT_EQ(platform().getViewAtScreenPoint(Point(1010, 520)), nullptr);
  host->show(false);
  EXPECT_EQ(platform().getViewAtScreenPoint(Point(1010, 520)), host->getNativeView());
}

TEST_F(HeadlessHostWindowTest, DisplayPaintsOnlyWhenDrawingIsOnAndSomethingIsMarked) {
  // A window that was just opened already wants a paint, before anything is invalidated.
  EXPECT_TRUE(host->needsDisplay());
  frame->invalidateRect(Rect(0, 199, 0, 99), true);
  // The result tells that a paint ran, not that the frame drew: it is true here while the context
  // received nothing.
  EXPECT_TRUE(host->displayIfNeeded());  // drawing is off: the background only
  EXPECT_TRUE(context->presented.empty());
  frame->setDrawEnabled(true);
  frame->invalidateRect(Rect(0, 199, 0, 99), true);
  EXPECT_TRUE(host->displayIfNeeded());
  // The paint before used up the marks, so this call finds nothing to do and presents nothing.
  EXPECT_FALSE(host->displayIfNeeded());
  ASSERT_EQ(context->presented.size(), 1u);
  frame->invalidateRect(Rect(1, 2, 3, 4), true);
  EXPECT_TRUE(host->displayIfNeeded());
  // A partial mark is presented as just that rectangle and is not widened to the window.
  EXPECT_EQ(context->presented.back(), (std::vector<Rect>{Rect(1, 2, 3, 4)}));
}

TEST_F(HeadlessHostWindowTest, IdleTimerRunsTheCanvasTickInsideTheToken) {
  auto token = std::make_shared<CountingToken>();
  canvas->setUICodeToken(token);
  host->setCodeToken(token);
  ProbeWindow* w = make(nullptr, "W", 0, 0, 10, 10);
  frame->addTimer(w, 0);
  const size_t before = UI::RunLoop::current()->getTimerCount();
  host->startIdleTimer(1);
  EXPECT_EQ(UI::RunLoop::current()->getTimerCount(), before + 1);
  // A second start changes the interval to 50 but keeps the existing timer, so the loop's timer
  // count stays at one more than before.
  host->startIdleTimer(50);
  EXPECT_EQ(host->getIdleInterval(), checked_value<unsigned int>(50u));
  EXPECT_EQ(UI::RunLoop::current()->getTimerCount(), before + 1) << "start makes the timer only once";
  host->restartIdleTimer(1);
  // The clock is an argument, so a time 5 ms ahead makes the timer due without sleeping. That is
  // why the interval was put back to 1 first: one of 50 ms would not be due yet.
  UI::RunLoop::current()->runDueTimers(UI::RunLoop::Clock::now() + std::chrono::milliseconds(5));
  EXPECT_EQ(log, (std::vector<std::string>{"W:timer1"}));
  EXPECT_GE(token->acquired, 1);
  host->close();
  EXPECT_EQ(host->getIdleTimer(), nullptr) << "the teardown deletes the timer";
}

TEST_F(HeadlessHostWindowTest, RunEndsOnStopAndRunsWorkPostedFromOtherThreads) {
  // A plain int is enough, because the posted work changes it on the thread that runs the loop and
  // not on the poster's thread.
  int ran = 0;
  std::thread poster([&] {
    UI::Native::postToMainThread([&] { ++ran; });
    // Posted after the increment, so the increment is ahead of the stop in the queue and has run
    // when the loop ends.
    UI::Native::postToMainThread([&] { UI::Native::stopEventLoop(); });
  });
  UI::Native::runEventLoop();
  // The thread refers to locals of this test and has to be finished before they go.
  poster.join();
  EXPECT_EQ(ran, 1);
  UI::Native::stopEventLoop();
  UI::Native::runEventLoop();  // a stop that came first ends the loop at once
}

TEST_F(HeadlessHostWindowTest, ButtonEventsBecomeFrameEventsInsideTheToken) {
  auto token = std::make_shared<CountingToken>();
  canvas->setUICodeToken(token);
  // The window is closed and opened again so that the host already has the token when its new
  // native window is made.
  host->close();
  host->setCodeToken(token);
  host->open(nullptr, nullptr, "Test", Rect(1000, 1199, 500, 599), false, true, HostWindowStyle(), false);
  make(nullptr, "W", 0, 0, 50, 50);
  using K = UI::Native::ScriptedEvent::Kind;
  // A left press with Control held arrives as a right press, and a third click as an ordinary
  // press. The position (1.6,1.2) loses its fractions and arrives as (1,1).
  struct Case {
    K kind;
    int clicks;
    unsigned modifiers;
    const char* expected;
  } cases[] = {
      {K::LeftDown, 1, 0, "W:press(1,1)"},
      {K::LeftDown, 3, 0, "W:press(1,1)"},
      {K::LeftDown, 2, 0, "W:press(1,1)"},  // double click: the default repeats the press
      {K::LeftUp, 1, 0, "W:release(1,1)"},
      {K::LeftDown, 1, UI::Native::NativeControl, "W:rpress(1,1)"},
      {K::RightDown, 1, 0, "W:rpress(1,1)"},
  };
  // Opening the window may have taken the token already, so only the increase from here on is
  // compared with the six events.
  const int before = token->acquired;
  for (const Case& c : cases) {
    log.clear();
    UI::Native::ScriptedEvent e;
    e.kind = c.kind;
    e.target = host.get();
    e.mouse.x = 1.6;
    e.mouse.y = 1.2;
    e.mouse.clickCount = c.clicks;
    e.mouse.modifiers = c.modifiers;
    EXPECT_TRUE(platform().deliver(e));
    EXPECT_EQ(log, (std::vector<std::string>{c.expected})) << c.clicks << " " << c.modifiers;
  }
  EXPECT_GE(token->acquired - before, 6);
  EXPECT_EQ(token->getNesting(), 0);
}

// ---- Geometry in the preferences -------------------------------------------------

TEST(HeadlessHostWindowGeometry, SavedGeometryIsReadOnlyInItsTextForm) {
  // The geometry tests do not use the fixture, so they ask for the headless platform themselves
  // before the first window is opened.
  UI::Native::getHeadlessPlatform();
  ScratchPreferences scratch;
  UI::Canvas canvas("GeometryTest", 0, 0, "", "UI/Layout");
  const Rect given = rect(10, 20, 200, 100);
  // The text names inclusive corners and then the size, and the two must agree: 100 to 499 is 400
  // wide, so a text that says 401 is refused as a whole. A width of 0 agrees with its corners but
  // is refused as empty. With positionOnly the saved origin (100,80) is joined to the given size
  // of 200 by 100.
  struct Case {
    const char* saved;
    bool positionOnly;
    Rect expected;
  } cases[] = {
      {"[(100,80)-(499,379) 400x300]", false, rect(100, 80, 400, 300)},
      {"[(100,80)-(499,379) 400x300]", true, rect(100, 80, 200, 100)},
      {"[(100,80)-(499,379) 401x300]", false, given},
      {"100,80,400,300", false, given},
      {"[(100,80)-(99,379) 0x300]", false, given},
      {"", false, given},
  };
  for (const Case& c : cases) {
    // The key is built from the window's name. It is written anew in each round because the window
    // of the round before may have stored its own geometry when it was destroyed.
    scratch.prefs->SetString("HostWindowGeometry/Editor.Geometry", c.saved);
    PrefsHost w(&canvas, "Editor", scratch.prefs);
    w.openWithSavedGeometry(nullptr, nullptr, "Editor", given, false, false, HostWindowStyle(), c.positionOnly,
                            false);
    EXPECT_EQ(w.getFrameRect(), c.expected) << c.saved << (c.positionOnly ? " position only" : "");
  }
}

// A stored geometry is outside data: it is fitted to the display also when
// the caller keeps its own rectangle as given (the colour picker does), and
// numbers at the ends of int are held to the geometry bound first.
TEST(HeadlessHostWindowGeometry, StoredGeometryIsFittedToTheDisplayWhateverTheCallerAsked) {
  UI::Native::getHeadlessPlatform();
  ScratchPreferences scratch;
  UI::HeadlessDisplaySource display({UI::DisplayInfo{1, 0, 0, 1920, 1000}});
  // The display source is a local of this test, so the previous one has to be put back before the
  // test returns; otherwise the global pointer would refer to a dead object.
  UI::DisplaySource* previous = UI::setDisplaySource(&display);
  UI::Canvas canvas("GeometryTest", 0, 0, "", "UI/Layout");
  const Rect given = rect(10, 30, 200, 100);
  // The usable area begins below the menu bar, so a window held to the top edge gets y =
  // kMenuBarHeight and not 0.
  const Rect screen(0, 1919, UI::kMenuBarHeight, 999);
  // A rectangle that fits is left alone, one too large is cut to the usable area, and one outside
  // is moved in with its size kept. For the saved x of 5000 with the given width of 200, the left
  // edge becomes 1920 - 200 = 1720. In the last case 647 by 647 ends at the lower right corner:
  // 1920 - 647 = 1273 and 1000 - 647 = 353.
  struct Case {
    const char* saved;
    bool positionOnly;
    Rect expected;
  } cases[] = {
      {"[(0,0)-(59999,39999) 60000x40000]", false, screen},
      {"[(100,80)-(499,379) 400x300]", false, rect(100, 80, 400, 300)},
      {"[(-5000,-5000)-(-4601,-4701) 400x300]", false, rect(0, UI::kMenuBarHeight, 400, 300)},
      {"[(5000,80)-(5399,379) 400x300]", true, rect(1720, 80, 200, 100)},
      {"[(2147483000,2147483000)-(2147483646,2147483646) 647x647]", false, rect(1273, 353, 647, 647)},
  };
  for (const Case& c : cases) {
    scratch.prefs->SetString("HostWindowGeometry/Editor.Geometry", c.saved);
    PrefsHost w(&canvas, "Editor", scratch.prefs);
    w.openWithSavedGeometry(nullptr, nullptr, "Editor", given, false, false, HostWindowStyle(), c.positionOnly,
                            false);
    EXPECT_EQ(w.getFrameRect(), c.expected) << c.saved;
    // The frame inside is checked as well, since a window that was cut down could still hold
    // content of the stored size.
    EXPECT_LE(w.getFrame()->getRect().width(), 1920) << c.saved;
    EXPECT_LE(w.getFrame()->getRect().height(), 1000) << c.saved;
  }
  // Without any stored geometry the caller's rectangle stays as given.
  scratch.prefs->SetString("HostWindowGeometry/Editor.Geometry", "");
  PrefsHost w(&canvas, "Editor", scratch.prefs);
  w.openWithSavedGeometry(nullptr, nullptr, "Editor", rect(-50, 30, 200, 100), false, false, HostWindowStyle(), false,
                          false);
  EXPECT_EQ(w.getFrameRect(), rect(-50, 30, 200, 100));
  UI::setDisplaySource(previous);
}

TEST(HeadlessHostWindowGeometry, TeardownStoresTheGeometryAndOpeningRestoresIt) {
  UI::Native::getHeadlessPlatform();
  ScratchPreferences scratch;
  UI::Canvas canvas("GeometryTest", 0, 0, "", "UI/Layout");
  {
    // The inner block ends the window's life, and its destructor writes the geometry; no close is
    // called here.
    PrefsHost w(&canvas, "Editor", scratch.prefs);
    w.openWithSavedGeometry(nullptr, nullptr, "Editor", rect(100, 100, 410, 400), false, false, HostWindowStyle(),
                            false, false);
    w.setFrameRect(30, 40, 200, 150);
    w.setZoomed(true);
    EXPECT_EQ(scratch.prefs->GetString("HostWindowGeometry/Editor.Geometry", ""), String(""))
        << "moves and resizes store nothing";
  }
  // The stored corners are inclusive: 30 + 200 - 1 = 229 and 40 + 150 - 1 = 189. Being zoomed goes
  // into a flag of its own, and the rectangle is the one that was set before zooming.
  EXPECT_EQ(scratch.prefs->GetString("HostWindowGeometry/Editor.Geometry", ""), String("[(30,40)-(229,189) 200x150]"));
  EXPECT_TRUE(scratch.prefs->GetBool("HostWindowGeometry/Editor.Maximized", false));
  PrefsHost again(&canvas, "Editor", scratch.prefs);
  again.openWithSavedGeometry(nullptr, nullptr, "Editor", rect(100, 100, 410, 400), false, false, HostWindowStyle(),
                              false, false);
  // The stored rectangle wins over the 410 by 400 that the caller passes, and the frame takes its
  // size from it.
  EXPECT_EQ(again.getFrameRect(), rect(30, 40, 200, 150));
  EXPECT_EQ(again.getFrame()->getRect(), Rect(0, 199, 0, 149));
}

TEST(HeadlessHostWindowGeometry, MinimumWidthRaisesTheContentAndTheFrameGrowsAlike) {
  UI::Native::getHeadlessPlatform();
  ScratchPreferences scratch;
  UI::Canvas canvas("GeometryTest", 0, 0, "", "UI/Layout");
  PrefsHost w(&canvas, "Limited", scratch.prefs);
  // Set before opening, so the limit already applies to the rectangle that the window opens with:
  // width 250 becomes 300, while the origin and the height stay.
  w.setMinWidth(checked_value<int>(300));
  w.openWithSavedGeometry(nullptr, nullptr, "Limited", rect(10, 10, 250, 100), false, false, HostWindowStyle(), false,
                          false);
  EXPECT_EQ(w.getFrameRect(), rect(10, 10, 300, 100));
  EXPECT_EQ(w.getFrame()->getSize(), Size(300, 100));
}

TEST(HeadlessHostWindowGeometry, OnlyAMaximumLeavesApplyMinimumSizeAlone) {
  UI::Native::getHeadlessPlatform();
  UI::Canvas canvas("GeometryTest", 0, 0, "", "UI/Layout");
  PrefsHost w(&canvas, "Max", nullptr);
  w.open(nullptr, nullptr, "Max", rect(0, 0, 400, 100), false, false, HostWindowStyle(), false);
  // The maximum comes after the window is open at 400, so the window is wider than allowed when
  // applyMinimumSize is called. With no minimum set the call changes nothing and does not enforce
  // the maximum either.
  w.setMaxWidth(checked_value<int>(300));
  w.applyMinimumSize();
  EXPECT_EQ(w.getFrameRect(), rect(0, 0, 400, 100));
}

TEST(HeadlessHostWindowGeometry, FullScreenCloseStoresOnlyTheFullScreenFlag) {
  UI::Native::getHeadlessPlatform();
  ScratchPreferences scratch;
  UI::Canvas canvas("GeometryTest", 0, 0, "", "UI/Layout");
  PrefsHost w(&canvas, "Full", scratch.prefs);
  w.openWithSavedGeometry(nullptr, nullptr, "Full", rect(10, 10, 300, 200), false, true, HostWindowStyle(), false,
                          false);
  w.toggleFullScreen();
  // An assertion, because what a close stores in full screen can be checked only if the window
  // really got there.
  ASSERT_TRUE(w.isFullScreen());
  w.close();
  EXPECT_TRUE(scratch.prefs->GetBool("HostWindowGeometry/Full.FullScreen", false));
  // The default "unset" comes back only if the key does not exist. The maximized flag is read as a
  // string for the same reason: a bool read with a default of false could not tell a missing key
  // from a stored false.
  EXPECT_EQ(scratch.prefs->GetString("HostWindowGeometry/Full.Geometry", "unset"), String("unset"));
  EXPECT_EQ(scratch.prefs->GetString("HostWindowGeometry/Full.Maximized", "unset"), String("unset"));
  // Shown again, the window goes back into full screen.
  PrefsHost again(&canvas, "Full", scratch.prefs);
  again.openWithSavedGeometry(nullptr, nullptr, "Full", rect(10, 10, 300, 200), false, true, HostWindowStyle(), false,
                              false);
  EXPECT_TRUE(again.isFullScreen());
}

TEST(HeadlessHostWindowGeometry, WithoutPreferencesItOpensAtTheGivenRectangle) {
  UI::Native::getHeadlessPlatform();
  UI::Canvas canvas("GeometryTest", 0, 0, "", "UI/Layout");
  // The window has a name but no store. It must open at the given rectangle, and it must report
  // that it saves no geometry.
  PrefsHost w(&canvas, "NoPrefs", nullptr);
  w.openWithSavedGeometry(nullptr, nullptr, "NoPrefs", rect(5, 6, 120, 80), false, true, HostWindowStyle(), false,
                          false);
  ASSERT_NE(w.getNativeView(), nullptr);
  EXPECT_EQ(w.getFrameRect(), rect(5, 6, 120, 80));
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.savesGeometry());
}

// ---- Close protocol -----------------------------------------------------------------

TEST_F(HeadlessHostWindowTest, AVetoedCloseKeepsTheWindowAndEmitsNoClosing) {
  int closings = 0;
  host->closing.connect([&closings](UI::Native::HostWindow*) { ++closings; });
  // The veto is given from inside the signal: the handler calls cancelClose while the close
  // request is still being dealt with. The connection is kept so that it can be cut later.
  auto veto = host->closeRequested.connect([this] { host->cancelClose(); });
  UI::Native::ScriptedEvent e;
  e.kind = UI::Native::ScriptedEvent::CloseButton;
  e.target = host.get();
  platform().deliver(e);
  EXPECT_NE(host->getNativeView(), nullptr);
  EXPECT_EQ(closings, 0);
  // The veto also clears the pending state, so the next press of the close button starts a fresh
  // request.
  EXPECT_FALSE(host->isClosePending());
  // The same event is delivered twice more; with the veto still connected both would be refused.
  veto.disconnect();
  // While the shell handles closing, the window says that it is closing but keeps its native view.
  // With the flag off again the same event also takes the window down, so the count goes from 1 to
  // 2.
  host->setCloseHandledByShell(true);
  platform().deliver(e);
  EXPECT_EQ(closings, 1);
  EXPECT_NE(host->getNativeView(), nullptr) << "the shell closes the window itself";
  host->setCloseHandledByShell(false);
  platform().deliver(e);
  EXPECT_EQ(closings, 2);
  EXPECT_EQ(host->getNativeView(), nullptr);
}

TEST_F(HeadlessHostWindowTest, CloseLaterClosesOnceFromTheLoop) {
  int destroyings = 0;
  host->destroying.connect([&destroyings](UI::Native::HostWindow*) { ++destroyings; });
  host->closeLater();
  // The second request adds nothing: one close runs and destroying is emitted once. Until the loop
  // turns the window is still there and can be used.
  host->closeLater();
  EXPECT_NE(host->getNativeView(), nullptr);
  UI::Native::processPendingEvents();
  EXPECT_EQ(host->getNativeView(), nullptr);
  EXPECT_EQ(destroyings, 1);
}

TEST_F(HeadlessHostWindowTest, SetFrameKeepsTheSameFrameAndDeletesAReplacedOne) {
  // Reports its own deletion through a flag outside it, which must therefore outlive the window.
  struct Watch : UI::Window {
    Watch(UI::Frame* f, bool* gone) : Window(f, nullptr, "Watch"), m_gone(gone) {}
    ~Watch() override { *m_gone = true; }
    bool* m_gone;
  };
  bool gone = false;
  auto* watch = new Watch(frame, &gone);
  // Ties the window's life to the frame's, so that deleting the old frame deletes the watch as
  // well.
  watch->setDeleteWithParent(true);
  // Setting the frame that is already there must not delete it, although replacing a frame deletes
  // the old one.
  host->setFrame(frame);
  EXPECT_FALSE(gone);
  EXPECT_EQ(host->getFrame(), frame);
  // Created with a tiny rectangle on purpose: after setFrame it has the host's size of 200 by 100,
  // which shows that the host resizes a frame it takes over.
  auto* replacement = new UI::Frame(canvas.get(), Point(0, 0), Rect(0, 0, 0, 0));
  host->setFrame(replacement);
  EXPECT_TRUE(gone) << "the old frame and its windows were deleted";
  EXPECT_EQ(replacement->getHostWindow(), host.get());
  EXPECT_EQ(replacement->getNativeView(), host->getNativeView());
  EXPECT_EQ(replacement->getRect(), Rect(0, 199, 0, 99));
  // The fixture's pointer still refers to the deleted frame and has to follow the replacement
  // before anything uses it again.
  frame = replacement;
}

// ---- The pixel buffer, opacity and the wheel ---------------------------------------------

TEST(PixelBuffer, RowsArePaddedToSixteenPixelsAndZeroFilled) {
  // The width is rounded up to the next multiple of 16: 17 becomes 32, 16 stays 16, and an empty
  // width needs no padding and stays 0.
  const struct {
    int width;
    unsigned rowPixels;
  } cases[] = {{1, 16}, {16, 16}, {17, 32}, {0, 0}};
  for (const auto& c : cases) {
    UI::Native::DIBSection d(Size(c.width, 3), 1.0f);
    EXPECT_EQ(d.getStride(), c.rowPixels) << c.width;
  }
  UI::Native::DIBSection d(Size(100, 50), 2.0f);
  // The scale factor does not enlarge the buffer: width 100 at scale 2 gives a stride of 112, not
  // 224. This is an assertion because the loop below reads 112 pixels of each row, the 12 of
  // padding included.
  ASSERT_EQ(d.getStride(), 112u);
  EXPECT_EQ(d.getScaleFactor(), 2.0f);
  for (int y = 0; y < 50; ++y)
    for (unsigned x = 0; x < 112; ++x) ASSERT_EQ(d.row(y)[x], 0u);
  // A negative size gives a buffer without pixels, so whoever uses one has to expect a null
  // pointer and a stride of 0.
  UI::Native::DIBSection none(Size(-1, 5), 1.0f);
  EXPECT_EQ(none.getPixels(), nullptr);
  EXPECT_EQ(none.getStride(), 0u);
}

TEST_F(HeadlessHostWindowTest, WindowAlphaNeverGoesBelowTwentyPerCent) {
  // The opacity is alpha / 255 with a floor of 0.2. Alpha 51 meets the floor exactly, 50 would
  // give about 0.196 and is raised, and 102 gives 0.4.
  const struct {
    unsigned alpha;
    float opacity;
  } cases[] = {{0, 0.2f}, {51, 0.2f}, {50, 0.2f}, {102, 0.4f}, {255, 1.0f}};
  for (const auto& c : cases) {
    UI::Native::setWindowAlpha(host->getNativeView(), c.alpha);
    EXPECT_FLOAT_EQ(host->peer()->getOpacity(), c.opacity) << c.alpha;
  }
}

TEST_F(HeadlessHostWindowTest, WheelAmountsRoundHalfAwayAndSkipMomentum) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 50, 50);
  (void)w;
  // Precise amounts are passed on rounded, while line amounts become one step of 120 by their
  // sign, so -3 lines give -120. A horizontal amount is used when there is no vertical one.
  // Momentum is dropped only if it carries a delta; with a zero delta the event still arrives. A
  // null expectation stands for no event.
  const struct {
    double dx, dy;
    bool precise;
    int momentum;
    const char* expected;
  } cases[] = {
      {0, 3.6, true, 0, "W:wheel(5,5)4"},       {0, -2.5, true, 0, "W:wheel(5,5)-3"},
      {0, 1, false, 0, "W:wheel(5,5)120"},      {0, -3, false, 0, "W:wheel(5,5)-120"},
      {-1, 0, false, 0, "W:wheel(5,5)-120"},    {0, 2, true, 1, nullptr},
      {0, 0, true, 1, "W:wheel(5,5)0"},
  };
  for (const auto& c : cases) {
    log.clear();
    UI::Native::ScriptedEvent e;
    e.kind = UI::Native::ScriptedEvent::Wheel;
    e.target = host.get();
    e.wheel.x = 5;
    e.wheel.y = 5;
    e.wheel.deltaX = c.dx;
    e.wheel.deltaY = c.dy;
    e.wheel.precise = c.precise;
    e.wheel.momentumPhase = c.momentum;
    platform().deliver(e);
    if (c.expected)
      EXPECT_EQ(log, (std::vector<std::string>{c.expected})) << c.dx << "," << c.dy;
    else
      EXPECT_TRUE(log.empty()) << "momentum with a delta is not delivered";
  }
}

// ---- Custom events -------------------------------------------------------------------------

TEST_F(HeadlessHostWindowTest, AMainThreadPostRunsAfterItReturnsAndASendAtOnce) {
  std::vector<std::string> order;
  // The list names only 7, yet the send of 8 further down reaches the handler too, so the list
  // does not filter what is sent.
  host->setCustomEventHandler(
      [&order](unsigned long id, unsigned long data) -> unsigned long {
        order.push_back("handler" + std::to_string(id));
        return data + 1;
      },
      {7});
  UI::Native::postCustomEvent(host->getNativeView(), nullptr, 0, 7, nullptr);
  order.push_back("posted");
  // The number travels in the pointer argument and is never dereferenced: the handler gets 41 and
  // its answer 42 comes straight back to the sender. The 7 that was posted earlier is still
  // waiting at that point.
  EXPECT_EQ(UI::Native::sendCustomEvent(host->getNativeView(), 0, 8, reinterpret_cast<void*>(41)), 42u);
  order.push_back("sent");
  UI::Native::processPendingEvents();
  EXPECT_EQ(order, (std::vector<std::string>{"posted", "handler8", "sent", "handler7"}));
}

// Two works cut in slices (each slice posting the next) take turns, one
// slice a turn whatever else the turn runs, and the input queued before each
// turn is delivered in it; a cancelled target's slices never run.
TEST_F(HeadlessHostWindowTest, SlicedWorksShareNoTurnAndInputComesBetweenSlices) {
  UI::Native::MainLoop& loop = UI::Native::getPlatformSupport().getMainLoop();
  UI::Native::HeadlessPlatformSupport& headless = UI::Native::getHeadlessPlatform();
  // Input left in the script would be delivered in the first turn and show up in the record.
  headless.clearScript();
  // Only the addresses of these three matter: they are the targets by which slices are kept apart
  // and cancelled.
  int first = 0, second = 0, cancelled = 0;
  // Starts with one empty entry, because the closures append to the last entry and the first turn
  // needs one.
  std::vector<std::string> turns(1);
  std::function<void(const void*, std::string, int)> slice = [&](const void* target, std::string name, int left) {
    turns.back() += name;
    // The target, the name and the count are copied, since the parameters are gone when the next
    // slice runs. The function itself is taken by reference and has to live until the queue is
    // empty, which the eight turns ensure.
    if (left > 1) loop.postSliceFor(target, [&slice, target, name, left] { slice(target, name, left - 1); });
  };
  loop.postSliceFor(&first, [&] { slice(&first, "A", 3); });
  loop.post([&] { turns.back() += "p"; });
  loop.postSliceFor(&second, [&] { slice(&second, "B", 3); });
  loop.postSliceFor(&cancelled, [&] { slice(&cancelled, "C", 2); });
  loop.cancel(&cancelled);
  for (int t = 0; t < 8; ++t) {
    headless.queueRun([&] { turns.back() += "i"; });
    loop.turn(false);
    turns.emplace_back();
  }
  // An entry is added after every turn for the next one, so the last is left over.
  turns.pop_back();
  // In the first turn the plain post runs, then the input, then one slice. A and B then alternate,
  // three slices each, which fills six turns; the last two have only input, and C never appears.
  EXPECT_EQ(turns, (std::vector<std::string>{"piA", "iB", "iA", "iB", "iA", "iB", "i", "i"}));
}

TEST_F(HeadlessHostWindowTest, AWorkersSendReturnsTheHandlersResult) {
  host->setCustomEventHandler([](unsigned long id, unsigned long data) -> unsigned long { return id * 100 + data; },
                              {3});
  // Zero means that there is no answer yet, which works because the handler's answer is 3 * 100 +
  // 5 = 305 and never zero here.
  std::atomic<unsigned long> result{0};
  UI::Native::NativeView* view = host->getNativeView();
  std::thread worker([&] {
    result = UI::Native::sendCustomEvent(view, 0, 3, reinterpret_cast<void*>(5));
    // The main thread may be asleep in a waiting turn when the result is stored. The empty post
    // ends that turn so that the loop condition is looked at again.
    UI::Native::postToMainThread([] {});  // wakes the loop to see the result
  });
  while (result == 0) UI::Native::getPlatformSupport().getMainLoop().turn(true);
  worker.join();
  EXPECT_EQ(result, 305u);
}

TEST_F(HeadlessHostWindowTest, ASendToAWindowThatDiesMeanwhileAnswersZero) {
  int ran = 0;
  host->setCustomEventHandler([&ran](unsigned long, unsigned long) -> unsigned long { return ++ran; }, {1});
  UI::Native::MainLoop& loop = UI::Native::getPlatformSupport().getMainLoop();
  std::atomic<bool> done{false};
  // Starts at a value that no answer gives, so the 0 at the end must come from the send. It is
  // written before the worker ends and read after the join, so it need not be atomic.
  unsigned long result = 99;
  UI::Native::NativeView* view = host->getNativeView();
  // The send blocks this thread. The main thread waits until the send is counted as waiting and
  // only then closes, so the close surely falls between the send and its delivery.
  std::thread worker([&] {
    result = UI::Native::sendCustomEvent(view, 0, 1, nullptr);
    done = true;
  });
  while (loop.getWaitingSendCount() == 0) std::this_thread::yield();
  host->close();  // before the loop delivered the event
  // The worker is answered by the close itself, without another turn.
  EXPECT_TRUE(waitFor(done));
  UI::Native::processPendingEvents();
  worker.join();
  EXPECT_EQ(result, 0u);
  // The handler would have counted up and answered 1; both values together show that the waiting
  // event was dropped and not run late.
  EXPECT_EQ(ran, 0);
  // A post to the dead view is dropped.
  UI::Native::postCustomEvent(view, nullptr, 0, 1, nullptr);
  UI::Native::processPendingEvents();
  EXPECT_EQ(ran, 0);
}

TEST_F(HeadlessHostWindowTest, ASendAnswersZeroWhenTheLoopStops) {
  host->setCustomEventHandler([](unsigned long, unsigned long) -> unsigned long { return 5; }, {1});
  UI::Native::MainLoop& loop = UI::Native::getPlatformSupport().getMainLoop();
  unsigned long result = 99;
  std::atomic<bool> done{false};
  UI::Native::NativeView* view = host->getNativeView();
  // Declared outside the posted closure, which starts it, because the thread outlives that closure
  // and is joined at the end of the test.
  std::thread worker;
  // The loop stops in the turn in which the send arrives: the send is
  // answered, not run.
  loop.post([&] {
    worker = std::thread([&] {
      result = UI::Native::sendCustomEvent(view, 0, 1, nullptr);
      done = true;
    });
    while (loop.getWaitingSendCount() == 0) std::this_thread::yield();
    // Called only once the send is waiting, and still inside the turn, so the loop has no chance
    // to deliver the send before it stops. The handler would answer 5, so a 0 shows that it did
    // not run.
    loop.stop();
  });
  loop.run();
  EXPECT_TRUE(waitFor(done));
  UI::Native::processPendingEvents();
  worker.join();
  EXPECT_EQ(result, 0u);
}

// After run() has returned no turn may come (the program quits): a worker's
// send is answered at once; once the loop turns again sends are served.
TEST_F(HeadlessHostWindowTest, ASendAfterRunReturnedIsAnsweredAtOnceUntilTheLoopTurnsAgain) {
  int ran = 0;
  host->setCustomEventHandler([&ran](unsigned long, unsigned long) -> unsigned long { return ++ran + 10; }, {1});
  UI::Native::MainLoop& loop = UI::Native::getPlatformSupport().getMainLoop();
  UI::Native::NativeView* view = host->getNativeView();
  loop.post([&loop] { loop.stop(); });
  loop.run();
  std::atomic<bool> done{false};
  std::atomic<unsigned long> result{99};
  std::thread worker([&] {
    result = UI::Native::sendCustomEvent(view, 0, 1, nullptr);
    done = true;
  });
  EXPECT_TRUE(waitFor(done)) << "the worker still waits for a turn that never comes";
  // If the worker is still blocked, this turn serves its send so that the join below can return;
  // the failed expectation has been recorded by then.
  if (!done) loop.turn(false);
  worker.join();
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(ran, 0);

  // This turn puts the loop back into service before the second worker starts. Otherwise its send
  // could be answered with 0 at once, and the wait for a nonzero answer would not end.
  loop.turn(false);
  std::atomic<unsigned long> served{0};
  std::thread second([&] {
    served = UI::Native::sendCustomEvent(view, 0, 1, nullptr);
    UI::Native::postToMainThread([] {});  // wakes the loop to see the result
  });
  while (served == 0) loop.turn(true);
  second.join();
  // The first run of the handler gives 1 + 10 = 11, which also shows that the earlier send never
  // reached it.
  EXPECT_EQ(served, 11u);
}

TEST_F(HeadlessHostWindowTest, ACustomEventWithoutHandlerAnswersZeroAndTheCallbackServesWhenSet) {
  EXPECT_EQ(UI::Native::sendCustomEvent(host->getNativeView(), 0, 1, nullptr), 0u);
  // The callback is a plain function pointer, so the lambda can capture nothing: the counter has
  // to be static, and the 10 comes in through the user pointer. Together with id 2 this makes 12.
  static int calls = 0;
  host->setCustomEventCallback(
      [](void* user, unsigned long id, unsigned long) -> unsigned long {
        ++calls;
        return reinterpret_cast<unsigned long>(user) + id;
      },
      reinterpret_cast<void*>(10), {2});
  EXPECT_EQ(UI::Native::sendCustomEvent(host->getNativeView(), 0, 2, nullptr), 12u);
  EXPECT_EQ(calls, 1);
}

namespace {

// Records the kind, the point and the flags of every mouse event.
class FlagWindow : public UI::Window {
 public:
  FlagWindow(UI::Frame* f, std::vector<std::string>* log) : Window(f, nullptr, "F"), m_log(log) {
    setBounds(0, 0, 300, 300);
  }
  // Returns true so that the event counts as handled and no default treatment adds a second entry,
  // such as a press repeated for a double click.
  bool note(const char* kind, const Point& p, unsigned flags) {
    m_log->push_back(std::string(kind) + "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")" +
                     std::to_string(flags));
    return true;
  }
  bool onMouseLeftPress(const Point& p, unsigned f) override { return note("LeftPress", p, f); }
  bool onMouseLeftRelease(const Point& p, unsigned f) override { return note("LeftRelease", p, f); }
  bool onMouseLeftDoubleClick(const Point& p, unsigned f) override { return note("LeftDoubleClick", p, f); }
  bool onMouseRightPress(const Point& p, unsigned f) override { return note("RightPress", p, f); }
  bool onMouseRightRelease(const Point& p, unsigned f) override { return note("RightRelease", p, f); }
  bool onMouseRightDoubleClick(const Point& p, unsigned f) override { return note("RightDoubleClick", p, f); }

 private:
  std::vector<std::string>* m_log;
};

}  // namespace

TEST_F(HeadlessHostWindowTest, ControlClicksAreRightClicksAndTripleClicksEndWithAPress) {
  host->close();
  host->open(nullptr, nullptr, "Test", Rect(1000, 1299, 500, 799), false, true, HostWindowStyle(), false);
  // Fetched from the host again after the reopening, so that the new window is put into the frame
  // that is now shown.
  frame = host->getFrame();
  auto* w = new FlagWindow(frame, &log);
  (void)w;
  using K = UI::Native::ScriptedEvent::Kind;
  const unsigned ctrl = UI::Native::NativeControl, shift = UI::Native::NativeShift, cmd = UI::Native::NativeCommand,
                 option = UI::Native::NativeOption;
  struct Step {
    K kind;
    int clicks;
    unsigned modifiers;
  };
  // The expected flags are sums: 4 for the right button, 8 for Control, 16 for Shift, 32 for
  // Command and 64 for Option. A right press with Control and Option is thus 4 + 8 + 64 = 76. In
  // the first case Control is let go before the button, and the release still arrives as a right
  // release, now without the 8: the conversion is remembered from the press.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> expected;
  } cases[] = {
      {"control released before the button",
       {{K::LeftDown, 1, ctrl}, {K::LeftUp, 1, 0}},
       {"RightPress(3,4)12", "RightRelease(3,4)4"}},
      {"control double click", {{K::LeftDown, 2, ctrl}, {K::LeftUp, 2, ctrl}}, {"RightDoubleClick(3,4)12", "RightRelease(3,4)12"}},
      {"triple click",
       {{K::LeftDown, 1, 0}, {K::LeftUp, 1, 0}, {K::LeftDown, 2, 0}, {K::LeftUp, 2, 0}, {K::LeftDown, 3, 0}},
       {"LeftPress(3,4)0", "LeftRelease(3,4)0", "LeftDoubleClick(3,4)0", "LeftRelease(3,4)0", "LeftPress(3,4)0"}},
      {"shift and command", {{K::LeftDown, 1, shift | cmd}}, {"LeftPress(3,4)48"}},
      // Option travels in the event's own flags (0x40), also through a
      // control click's conversion.
      {"option double click", {{K::LeftDown, 2, option | cmd}, {K::LeftUp, 2, 0}},
       {"LeftDoubleClick(3,4)96", "LeftRelease(3,4)0"}},
      {"control option click", {{K::LeftDown, 1, ctrl | option}, {K::LeftUp, 1, ctrl | option}},
       {"RightPress(3,4)76", "RightRelease(3,4)76"}},
      {"right button", {{K::RightDown, 1, 0}, {K::RightUp, 1, 0}}, {"RightPress(3,4)4", "RightRelease(3,4)4"}},
  };
  for (const Case& c : cases) {
    log.clear();
    for (const Step& s : c.steps) {
      UI::Native::ScriptedEvent e;
      e.kind = s.kind;
      e.target = host.get();
      e.mouse.x = 3.9;
      e.mouse.y = 4.2;
      e.mouse.clickCount = s.clicks;
      e.mouse.modifiers = s.modifiers;
      // Kept in step with the kind of event: 1 for the right button and 0 for the left.
      e.mouse.buttonNumber = (s.kind == K::RightDown || s.kind == K::RightUp) ? 1 : 0;
      platform().deliver(e);
    }
    EXPECT_EQ(log, c.expected) << c.name;
  }
}

TEST_F(HeadlessHostWindowTest, TheFirstEnterIsNotPassedOnTheFirstExitIs) {
  ProbeWindow* w = make(nullptr, "W", 0, 0, 50, 50);
  w->setTracksMouseEnterLeave(true);
  frame->handleMouseEvent(UI::MouseMove, Point(5, 5), 0, 0);
  // Drops whatever the move logged, so later entries can only come from the calls on the view.
  log.clear();
  UI::Native::FrameView* view = host->getFrameView();
  EXPECT_TRUE(view->isMouseInside()) << "unset counts as inside";
  // The view already counts as inside, so this enter is no change and nothing is logged. The exit
  // that follows is a change and reaches the frame.
  view->mouseEntered();
  EXPECT_TRUE(frame->isMouseInside());
  EXPECT_TRUE(log.empty());
  view->mouseExited();
  EXPECT_FALSE(view->isMouseInside());
  EXPECT_FALSE(frame->isMouseInside());
  view->mouseExited();  // already outside: nothing more
  view->mouseEntered();
  EXPECT_TRUE(view->isMouseInside());
  EXPECT_TRUE(frame->isMouseInside());
}

TEST_F(HeadlessHostWindowTest, KeysPassThePreFrameTheFrameAndThePostFrameHandlers) {
  struct Handler : UI::KeyboardMessageHandler {
    Handler(std::vector<std::string>* log, const char* name, bool takes, bool swallows)
        : m_log(log), m_name(name), m_takes(takes), m_swallows(swallows) {}
    // Logs the stage, kind, key and modifiers, then gives two separate answers: the return value
    // says whether the key was taken, and swallow whether it stops here all the same.
    bool handleKeyMessage(int stage, unsigned kind, unsigned key, signed char, unsigned modifiers, bool,
                          bool& swallow) override {
      m_log->push_back(m_name + std::to_string(stage) + ":" + std::to_string(kind) + ":" + std::to_string(key) + ":" +
                       std::to_string(modifiers));
      swallow = m_swallows;
      return m_takes;
    }
    std::vector<std::string>* m_log;
    std::string m_name;
    bool m_takes, m_swallows;
  };
  ProbeWindow* w = make(nullptr, "W", 0, 0, 50, 50);
  frame->setFocus(w);
  // The handler before the frame is asked first, at stage 0, and ends the chain if it takes the
  // key or only swallows it, as the last two cases show. The handler after it, at stage 1, is
  // reached only if the frame leaves the key alone. The character 'a' arrives as key 65, and
  // Command as 32.
  struct Case {
    bool beforeTakes, beforeSwallows, frameTakes;
    std::vector<std::string> expected;
  } cases[] = {
      {false, false, false, {"before0:0:65:32", "W:keydown65", "after1:0:65:32"}},
      {false, false, true, {"before0:0:65:32", "W:keydown65"}},
      {true, false, true, {"before0:0:65:32"}},
      {false, true, true, {"before0:0:65:32"}},
  };
  for (const Case& c : cases) {
    // Both handlers live for one round only; the next round registers new ones before it sends a
    // key.
    Handler before(&log, "before", c.beforeTakes, c.beforeSwallows), after(&log, "after", false, false);
    host->setKeyHandlers(&before, &after);
    w->takesKeys = c.frameTakes;
    log.clear();
    UI::Native::NativeKeyEvent e;
    e.hasCharacter = true;
    e.character = 'a';
    e.modifiers = UI::Native::NativeCommand;
    host->getFrameView()->keyDown(e);
    // The frame's focus indicator notes handled keys too.
    log.erase(std::remove(log.begin(), log.end(), "W:indicator"), log.end());
    EXPECT_EQ(log, c.expected);
  }
  // The handlers of the last round are gone, so the host must not keep their addresses.
  host->setKeyHandlers(nullptr, nullptr);
}

TEST_F(HeadlessHostWindowTest, ADragKeepsItsSourceUntilItEnds) {
  // Starts at a value that no drag ends with, so the check below shows that the signal was really
  // emitted.
  unsigned endedWith = 99;
  std::vector<String> types;
  {
    auto source = std::make_shared<UI::Native::DragSource>();
    source->setOperations(UI::Native::DragCopy | UI::Native::DragMove);
    source->setStringProvider("String", [] { return String("text"); });
    source->setDataProvider("Swatch", [](std::vector<unsigned char>& out) { out = {1, 2}; });
    source->ended().connect([&endedWith](const Point&, unsigned op) { endedWith = op; });
    // Returns while the drag is still going on. The test's own reference ends with this block, so
    // from here on the source lives only because the drag holds it.
    host->startDrag(source);
  }  // the widget lets go of its source while the drag goes on
  // The names given by the widget are translated for other programs: String becomes the system's
  // text type, and Swatch gets a prefix. The providers are still asked by the short names.
  EXPECT_EQ(host->peer()->getDragTypes(),
            (std::vector<String>{"UTF8_STRING", "com.tessaly.datatype.Swatch"}));
  ASSERT_NE(host->peer()->getDragSource(), nullptr);
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(host->peer()->getDragSource()->provide("String", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "text");
  host->peer()->endDrag(Point(1, 2), UI::Native::NativeDragMove);
  EXPECT_EQ(endedWith, unsigned(UI::Native::DragMove));
  // Native bits are translated one by one and unknown ones dropped: 17 is 1 + 16 and becomes 1 + 2
  // = 3, and 0x101 becomes 1. The operation that ended a drag must be one known value and nothing
  // else, so both of these give 0 there.
  const struct {
    unsigned native, toolkit, ended;
  } cases[] = {{1, 1, 1}, {16, 2, 2}, {2, 4, 4}, {17, 3, 0}, {0x20, 0, 0}, {0x101, 1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(UI::Native::operationsFromDragOperation(c.native), c.toolkit) << c.native;
    EXPECT_EQ(UI::Native::endedOperationFromDragOperation(c.native), c.ended) << c.native;
  }
  EXPECT_EQ(UI::Native::typeNameForPasteboardType("com.tessaly.datatype.Swatch"), String("Swatch"));
  EXPECT_EQ(UI::Native::typeNameForPasteboardType("UTF8_STRING"), String("String"));
  EXPECT_EQ(UI::Native::typeNameForPasteboardType("text/uri-list"), String("text/uri-list"));
}

TEST(DragInfo, DataIntoABufferNeedsRoomForAllOfIt) {
  UI::Native::DragInfo info;
  info.setData("Swatch", {1, 2, 3});
  unsigned char buffer[3] = {0, 0, 0};
  EXPECT_TRUE(info.getDataInto("Swatch", buffer, 3));
  EXPECT_EQ(buffer[2], 3);
  // One byte too few is refused outright; the data is not cut to fit.
  EXPECT_FALSE(info.getDataInto("Swatch", buffer, 2));
  EXPECT_FALSE(info.getDataInto("Other", buffer, 3));
  EXPECT_EQ(info.getDataSize("Swatch"), 3u);
  EXPECT_EQ(info.getDataSize("Other"), 0u);
  // Comment lines and addresses that are not files are skipped, %20 is decoded to a space, and a
  // host name before the path is dropped. Lines may end with CR LF or with LF alone.
  EXPECT_EQ(UI::Native::filePathsFromUriList("# a comment\r\nfile:///tmp/a%20b.wav\r\nhttp://x/y\r\nfile://host/c.aif\n"),
            (std::vector<String>{"/tmp/a b.wav", "/c.aif"}));
}
