#include <dlfcn.h>
#include <link.h>

#include <chrono>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <cmath>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "XvfbServer.h"
#include "tests/support/KeepGlDriversLoaded.h"
#include "ui/cocoa/DialogShell.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/Menu.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "TsBase/Util/Pasteboard.h"
#include "ui/cocoa/x11/X11Clipboard.h"
#include "ui/cocoa/x11/X11Dnd.h"
#include "ui/cocoa/x11/X11Platform.h"
#include "ui/cocoa/GLSurface.h"
#include "ui/core/OpenGLWindow.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/Screenshots.h"
#include "ui/core/tests/FrameFixture.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/MemoryDrawContext.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using frame_test::ProbeWindow;
using UI::Point;
using UI::Rect;
using UI::Native::HostWindowStyle;
using UI::Native::PlatformHostWindow;
using UI::Native::X11PlatformSupport;
using UI::Native::X11WindowPeer;

namespace {

// Records the kind, the point and the flags of every mouse event.
class MouseLog : public UI::Window {
 public:
  MouseLog(UI::Frame* f, std::vector<std::string>* log) : Window(f, nullptr, "Log"), m_log(log) {
    setBounds(0, 0, 200, 100);
  }
  bool note(const std::string& what, const Point& p, unsigned flags) {
    m_log->push_back(what + "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")" + std::to_string(flags));
    return true;
  }
  bool onMouseLeftPress(const Point& p, unsigned f) override { return note("LeftPress", p, f); }
  bool onMouseLeftRelease(const Point& p, unsigned f) override { return note("LeftRelease", p, f); }
  bool onMouseLeftDoubleClick(const Point& p, unsigned f) override { return note("LeftDoubleClick", p, f); }
  bool onMouseRightPress(const Point& p, unsigned f) override { return note("RightPress", p, f); }
  bool onMouseRightRelease(const Point& p, unsigned f) override { return note("RightRelease", p, f); }
  bool onMouseWheel(const Point& p, int d, unsigned f) override { return note("Wheel" + std::to_string(d), p, f); }
  bool onKeyDown(unsigned key, unsigned flags, bool) override {
    m_log->push_back("Key" + std::to_string(key) + "/" + std::to_string(flags));
    return true;
  }
  void draw(UI::DrawContext& dc) override {
    ++draws;
    if (onDraw) onDraw();
    dc.fillRect(Rect(0, 99, 0, 99), 1, squareColor, 255);
    dc.fillRect(Rect(100, 199, 0, 49), 1, 0xFFEE8811, 255);
    dc.fillRect(Rect(120, 139, 60, 79), 1, 0xFF10A020, 128);
    Window::draw(dc);  // the children
  }
  unsigned int squareColor = 0xFF3366CC;
  int draws = 0;
  std::function<void()> onDraw;

 private:
  std::vector<std::string>* m_log;
};

namespace {

using TestSupport::keepGlDriversLoaded;

}  // namespace

class X11Backend : public ::testing::Test {
 protected:
  virtual std::vector<std::string> serverArguments() const { return {}; }
  // The server's resource string when the platform connects (empty: none).
  virtual std::string serverResources() const { return std::string(); }

  void SetUp() override {
    ASSERT_FALSE(xvfb_test::XvfbServer::program().empty()) << "Xvfb is not installed (scripts/install-deps)";
    server = std::make_unique<xvfb_test::XvfbServer>(serverArguments());
    ASSERT_TRUE(server->isRunning()) << "Xvfb did not start";
    if (!serverResources().empty()) {
      Display* setter = XOpenDisplay(server->display().c_str());
      ASSERT_NE(setter, nullptr);
      const std::string text = serverResources();
      XChangeProperty(setter, DefaultRootWindow(setter), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text.c_str()), static_cast<int>(text.size()));
      XSync(setter, False);
      XCloseDisplay(setter);
    }
    platform = X11PlatformSupport::open(server->display().c_str());
    ASSERT_NE(platform, nullptr);
    UI::Native::setPlatformSupport(platform);
    user = XOpenDisplay(server->display().c_str());
    ASSERT_NE(user, nullptr);
    canvas = std::make_unique<UI::Canvas>("X11Test", 0, 0, "", "UI/Layout");
    host = std::make_unique<PlatformHostWindow>(canvas.get(), "X11 Test", nullptr, nullptr);
    host->open(nullptr, nullptr, "X11 Test", Rect(100, 299, 100, 199), false, true, HostWindowStyle(), false);
    frame = host->getFrame();
    frame->setDrawEnabled(true);
    window = new MouseLog(frame, &log);
    ASSERT_TRUE(platform->pumpUntil([this] { return peer()->isShown() && platform->getKeyWindow() == peer()->getHandle(); }, 3000))
        << "the window was not mapped and focused";
  }

  void TearDown() override {
    keepGlDriversLoaded();
    host.reset();
    canvas.reset();
    if (user) XCloseDisplay(user);
    user = nullptr;
    if (platform) {
      EXPECT_EQ(platform->getErrorCount(), expectedErrors) << "X error " << platform->getLastErrorCode();
      // The X connection closes before the server ends.
      UI::Native::setPlatformSupport(new UI::Native::HeadlessPlatformSupport());
    }
    platform = nullptr;
    server.reset();
  }

  X11WindowPeer* peer() const { return dynamic_cast<X11WindowPeer*>(host->getPeer()); }
  bool pumpFor(size_t n) {
    return platform->pumpUntil([&] { return log.size() >= n; }, 3000);
  }
  void moveTo(int x, int y) {
    XTestFakeMotionEvent(user, DefaultScreen(user), x, y, 0);
    XFlush(user);
  }
  void button(unsigned b, bool down) {
    XTestFakeButtonEvent(user, b, down ? True : False, 0);
    XFlush(user);
  }
  void click(unsigned b) {
    button(b, true);
    button(b, false);
  }
  void key(KeySym sym, bool down) {
    XTestFakeKeyEvent(user, XKeysymToKeycode(user, sym), down ? True : False, 0);
    XFlush(user);
  }
  // Draws what is marked and waits until the server has shown it.
  // A window shown over the frame's middle; null where it did not show.
  std::unique_ptr<PlatformHostWindow> openWindowOver() {
    auto over = std::make_unique<PlatformHostWindow>(canvas.get(), "Over", nullptr, nullptr);
    over->open(nullptr, nullptr, "Over", Rect(120, 219, 110, 169), false, true, HostWindowStyle(), false);
    over->getFrame()->setDrawEnabled(true);
    X11WindowPeer* overPeer = dynamic_cast<X11WindowPeer*>(over->getPeer());
    if (!overPeer || !platform->pumpUntil([&] { return overPeer->isShown(); }, 3000)) return nullptr;
    return over;
  }

  void showPixels() {
    ASSERT_TRUE(platform->pumpUntil([this] { return host->getFrameView()->getDrawCount() > 0; }, 3000));
    platform->flushDisplay();
    peer()->waitForPresents();
    XSync(platform->getDisplay(), False);
  }
  // Paints the whole frame again and waits until it was drawn.
  void repaint() {
    const int before = host->getFrameView()->getDrawCount();
    frame->invalidateRect(Rect(0, frame->getSize().width - 1, 0, frame->getSize().height - 1), true);
    ASSERT_TRUE(platform->pumpUntil([&] { return host->getFrameView()->getDrawCount() > before; }, 3000));
  }
  std::shared_ptr<UI::Native::DIBSection> pixels() const {
    return static_cast<UI::MemoryDrawContext*>(host->getDrawContext())->getDIBSection();
  }
  // A hand-built XInput2 pointer event of a source device over the window,
  // with at most one valuator (number and value) and no buttons held.
  void sendDeviceEvent(int type, int source, double x, double y, int valuator = -1, double value = 0,
                       int detail = 0, int flags = 0) {
    unsigned char valuatorMask[1] = {static_cast<unsigned char>(valuator >= 0 ? 1u << valuator : 0u)};
    unsigned char buttonMask[1] = {0};
    XIDeviceEvent e;
    std::memset(&e, 0, sizeof(e));
    e.evtype = type;
    e.display = platform->getDisplay();
    e.deviceid = 2;
    e.sourceid = source;
    e.detail = detail;
    e.flags = flags;
    e.event = peer()->getHandle();
    e.event_x = x;
    e.event_y = y;
    e.valuators.mask_len = 1;
    e.valuators.mask = valuatorMask;
    e.valuators.values = &value;
    e.buttons.mask_len = 1;
    e.buttons.mask = buttonMask;
    platform->handleDeviceEvent(type, &e);
  }
  // Pixels of the buffer that differ from the server's picture of a window.
  int differingPixels(unsigned long xwindow, int width, int height, int top = 0) {
    XImage* image = XGetImage(user, xwindow, 0, top, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return -1;
    const std::shared_ptr<UI::Native::DIBSection> buffer = pixels();
    int differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if ((XGetPixel(image, x, y) & 0xFFFFFF) != (buffer->row(y)[x] & 0xFFFFFF)) ++differing;
    XDestroyImage(image);
    return differing;
  }

  std::unique_ptr<xvfb_test::XvfbServer> server;
  X11PlatformSupport* platform = nullptr;
  Display* user = nullptr;
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<PlatformHostWindow> host;
  UI::Frame* frame = nullptr;
  MouseLog* window = nullptr;
  std::vector<std::string> log;
  // X errors a test caused on purpose.
  int expectedErrors = 0;
};

class X11BackendWithoutGlx : public X11Backend {
 protected:
  std::vector<std::string> serverArguments() const override { return {"-extension", "GLX"}; }
};

class X11BackendWithoutSharedMemory : public X11Backend {
 protected:
  std::vector<std::string> serverArguments() const override { return {"-extension", "MIT-SHM"}; }
};

}  // namespace

TEST_F(X11Backend, ClicksControlClicksAndWheelButtonsUnderXTest) {
  moveTo(110, 120);
  for (int i = 0; i < 3; ++i) click(1);
  ASSERT_TRUE(pumpFor(6));
  EXPECT_EQ(log, (std::vector<std::string>{"LeftPress(10,20)0", "LeftRelease(10,20)0", "LeftDoubleClick(10,20)0",
                                           "LeftRelease(10,20)0", "LeftPress(10,20)0", "LeftRelease(10,20)0"}));
  log.clear();
  moveTo(150, 130);
  key(XK_Control_L, true);
  click(1);
  key(XK_Control_L, false);
  click(4);
  click(5);
  click(3);
  ASSERT_TRUE(pumpFor(6));
  EXPECT_EQ(log, (std::vector<std::string>{"LeftPress(50,30)32", "LeftRelease(50,30)32", "Wheel120(50,30)0",
                                           "Wheel-120(50,30)0", "RightPress(50,30)4", "RightRelease(50,30)4"}));
}

TEST_F(X11Backend, AWheelNotchIsOneScrollWithOrWithoutXInput2) {
  // The server's XTest pointer has no scroll axes: its wheel buttons are the
  // movement, through XInput2 or as core events, and each counts once.
  ASSERT_TRUE(platform->hasXInput2());
  for (const bool xinput2 : {true, false}) {
    SCOPED_TRACE(xinput2 ? "XInput2" : "core events");
    platform->setXInput2Allowed(xinput2);
    host->close();
    host->open(nullptr, nullptr, "X11 Test", Rect(100, 299, 100, 199), false, true, HostWindowStyle(), false);
    frame = host->getFrame();
    window = new MouseLog(frame, &log);
    ASSERT_TRUE(platform->pumpUntil([this] { return peer()->isShown(); }, 3000));
    const unsigned long deviceEvents = platform->getDeviceEventCount(), buttons = platform->getWheelButtonCount();
    log.clear();
    moveTo(150, 130);
    for (unsigned b : {4u, 5u, 6u, 7u}) click(b);
    click(1);
    ASSERT_TRUE(pumpFor(6));
    platform->pumpUntil([] { return false; }, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"Wheel120(50,30)0", "Wheel-120(50,30)0", "Wheel120(50,30)0",
                                             "Wheel-120(50,30)0", "LeftPress(50,30)0", "LeftRelease(50,30)0"}));
    EXPECT_EQ(platform->getWheelButtonCount() - buttons, 4u);
    if (xinput2)
      EXPECT_GE(platform->getDeviceEventCount() - deviceEvents, 10u) << "the presses and releases came through XInput2";
    else
      EXPECT_EQ(platform->getDeviceEventCount(), deviceEvents);
  }
}

TEST_F(X11Backend, AScrollMadeWhileThePointerWasAwayDoesNotCountOnItsReturn) {
  constexpr int pad = 901;
  auto motion = [this](double value) {
    log.clear();
    sendDeviceEvent(XI_Motion, pad, 40, 20, 2, value);
    return log;
  };
  const struct {
    int detail;
    double valueOnReturn;
    std::vector<std::string> firstScroll;
  } cases[] = {
      // Four notches down over another window: only a baseline.
      {NotifyNonlinear, 160.0, {}},
      {NotifyAncestor, 160.0, {}},
      // Back from a child of the window: the baseline still holds.
      {NotifyInferior, 85.0, {"Wheel120(40,20)0"}},
  };
  for (const auto& c : cases) {
    platform->getScrollValuators().setDevice(pad, {{2, false, 15.0}}, {{2, 100.0}});
    XEvent enter;
    std::memset(&enter, 0, sizeof(enter));
    enter.xcrossing.type = EnterNotify;
    enter.xcrossing.display = platform->getDisplay();
    enter.xcrossing.window = peer()->getHandle();
    enter.xcrossing.x = 40;
    enter.xcrossing.y = 20;
    enter.xcrossing.mode = NotifyNormal;
    enter.xcrossing.detail = c.detail;
    enter.xcrossing.same_screen = True;
    peer()->handleEvent(enter);
    EXPECT_EQ(motion(c.valueOnReturn), c.firstScroll) << "detail " << c.detail;
    EXPECT_EQ(motion(c.valueOnReturn - 15.0), std::vector<std::string>{"Wheel120(40,20)0"}) << "detail " << c.detail;
  }
}

TEST_F(X11Backend, FractionalScrollValuatorsGiveRoundedPreciseAmounts) {
  // A touchpad of 15 units per notch, as this process learnt it from the
  // server.
  const int pad = 900;
  platform->getScrollValuators().setDevice(pad, {{2, false, 15.0}, {3, true, 15.0}}, {{2, 100.0}, {3, 0.0}});
  double vertical = 100.0, horizontal = 0.0;
  const struct {
    int axis;
    double move;
    const char* expected;
  } cases[] = {
      {2, -0.45, "Wheel4(40,20)0"},    // 3.6 up
      {2, 0.3125, "Wheel-3(40,20)0"},  // 2.5 down
      {2, -15.0, "Wheel120(40,20)0"},  // a whole notch up
      {3, 0.3125, "Wheel-3(40,20)0"},  // 2.5 to the right
  };
  for (const auto& c : cases) {
    log.clear();
    double& value = c.axis == 2 ? vertical : horizontal;
    value += c.move;
    sendDeviceEvent(XI_Motion, pad, 40.5, 20.25, c.axis, value);
    EXPECT_EQ(log, std::vector<std::string>{c.expected}) << c.move;
  }
  EXPECT_EQ(platform->getPreciseScrollCount(), 4u);
  // The wheel buttons that the server makes of such a scroll are dropped;
  // those of a wheel without scroll axes are notches.
  const struct {
    int flags;
    std::vector<std::string> expected;
  } buttons[] = {{XIPointerEmulated, {}}, {0, {"Wheel120(40,20)0"}}};
  for (const auto& b : buttons) {
    log.clear();
    for (int type : {XI_ButtonPress, XI_ButtonRelease}) sendDeviceEvent(type, pad, 40.5, 20.25, -1, 0, 4, b.flags);
    EXPECT_EQ(log, b.expected) << "flags " << b.flags;
  }
  EXPECT_EQ(platform->getEmulatedWheelButtonCount(), 1u);
}

namespace {

// Runs a context menu at (150, 150) while another thread drives the server:
// first it waits for ready, then acts. A menu that is still open 2 s after
// that is ended by Escape (counted), and one that ignores Escape too by a
// stop of the loop, so that a fault fails the test instead of hanging it.
struct MenuRun {
  checked_value<unsigned int> chosen;
  bool escapeNeeded = false;
};

}  // namespace

class X11BackendMenus : public X11Backend {
 protected:
  MenuRun runMenu(const std::function<bool()>& ready, const std::function<void()>& act,
                  std::shared_ptr<UI::Native::PopupMenu> submenu = nullptr) {
    std::unique_ptr<UI::Native::PopupMenu> menu(UI::Native::getPlatformSupport().createPopupMenu());
    menu->addItem(false, "A");
    menu->addItem(false, "B", false, 0, 0, submenu);
    MenuRun run;
    std::atomic<bool> done{false}, escape{false};
    std::thread driver([&] {
      auto waitFor = [&](const std::function<bool()>& pred, int ms) {
        for (int i = 0; i < ms / 5 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return pred();
      };
      waitFor(ready, 3000);
      act();
      if (waitFor([&] { return done.load(); }, 2000)) return;
      escape = true;
      key(XK_Escape, true);
      key(XK_Escape, false);
      if (!waitFor([&] { return done.load(); }, 2000)) UI::Native::postToMainThread([] { UI::Native::stopEventLoop(); });
    });
    run.chosen = menu->popUp(host->getNativeView(), Point(150, 150));
    done = true;
    driver.join();
    run.escapeNeeded = escape;
    return run;
  }
  // Whether another client can grab the pointer now.
  bool pointerIsFree() {
    if (XGrabPointer(user, DefaultRootWindow(user), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                     CurrentTime) != GrabSuccess)
      return false;
    XUngrabPointer(user, CurrentTime);
    XSync(user, False);
    return true;
  }
};

TEST_F(X11BackendMenus, APressOutsideAllWindowsEndsAMenuThroughItsPointerGrab) {
  // Far from the host window (100..299, 100..199) and from the menu.
  MenuRun run = runMenu([this] { return platform->isPointerGrabbed(); }, [this] {
    moveTo(1000, 900);
    click(1);
  });
  EXPECT_FALSE(run.chosen.valid());
  EXPECT_FALSE(run.escapeNeeded) << "the press outside did not end the menu";
  EXPECT_FALSE(platform->isPointerGrabbed());
  EXPECT_TRUE(pointerIsFree()) << "the grab outlived the menu";
  // Entries are still chosen by presses in the grabbing list; a press on the
  // host window ends the menu as before.
  run = runMenu([this] { return platform->isPointerGrabbed(); }, [this] {
    moveTo(170, 150 + 2 + 20 + 10);
    click(1);
  });
  EXPECT_TRUE(run.chosen.valid() && run.chosen.get() == 1u);
  EXPECT_FALSE(run.escapeNeeded);
  run = runMenu([this] { return platform->isPointerGrabbed(); }, [this] {
    moveTo(280, 120);
    click(1);
  });
  EXPECT_FALSE(run.chosen.valid());
  EXPECT_FALSE(run.escapeNeeded) << "a press on the host window did not end the menu";
  EXPECT_EQ(platform->getPointerGrabFailures(), 0);
  EXPECT_TRUE(pointerIsFree());
}

TEST_F(X11BackendMenus, TheGrabMovesToAnOpenSubmenuAndBack) {
  std::shared_ptr<UI::Native::PopupMenu> sub(UI::Native::getPlatformSupport().createPopupMenu());
  sub->addItem(false, "X");
  unsigned long rootList = 0, subList = 0, afterClose = 0;
  auto waitFor = [](const std::function<bool()>& pred) {
    for (int i = 0; i < 600 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  MenuRun run = runMenu([this] { return platform->isPointerGrabbed(); }, [&] {
    rootList = platform->getGrabWindow();
    // A press on B opens its submenu, which takes the grab.
    moveTo(170, 150 + 2 + 20 + 10);
    click(1);
    waitFor([&] { return platform->isPointerGrabbed() && platform->getGrabWindow() != rootList; });
    subList = platform->getGrabWindow();
    // Escape closes the submenu only: the grab goes back to the first list.
    key(XK_Escape, true);
    key(XK_Escape, false);
    waitFor([&] { return platform->isPointerGrabbed() && platform->getGrabWindow() == rootList; });
    afterClose = platform->getGrabWindow();
    moveTo(1000, 900);
    click(1);
  }, sub);
  EXPECT_NE(rootList, 0u);
  EXPECT_NE(subList, 0u);
  EXPECT_NE(subList, rootList);
  EXPECT_EQ(afterClose, rootList);
  EXPECT_FALSE(run.chosen.valid());
  EXPECT_FALSE(run.escapeNeeded) << "the press outside did not end the menu";
  EXPECT_TRUE(pointerIsFree());
}

TEST_F(X11BackendMenus, AMenuWhoseGrabIsRefusedStillWorks) {
  // Another client holds the pointer.
  ASSERT_EQ(XGrabPointer(user, DefaultRootWindow(user), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                         None, CurrentTime),
            GrabSuccess);
  XSync(user, False);
  MenuRun run = runMenu([this] { return platform->getPointerGrabFailures() > 0; }, [this] {
    key(XK_Down, true);
    key(XK_Down, false);
    key(XK_Return, true);
    key(XK_Return, false);
  });
  EXPECT_EQ(platform->getPointerGrabFailures(), 1);
  EXPECT_FALSE(platform->isPointerGrabbed());
  EXPECT_FALSE(run.escapeNeeded);
  EXPECT_TRUE(run.chosen.valid() && run.chosen.get() == 0u) << "the keys chose the first entry";
  XUngrabPointer(user, CurrentTime);
  XSync(user, False);
}

namespace {

// Clears its view to magenta and notes right presses.
class MagentaGL : public UI::NativeOpenGLWindow {
 public:
  MagentaGL(UI::Frame* f, UI::Window* parent, std::vector<std::string>* log)
      : NativeOpenGLWindow(f, parent, "GL"), m_log(log) {}
  void renderGL(const Rect&) override {
    using ClearColorFn = void (*)(float, float, float, float);
    using ClearFn = void (*)(unsigned int);
    auto clearColor = reinterpret_cast<ClearColorFn>(UI::Native::getOpenGLFunction("glClearColor"));
    auto clear = reinterpret_cast<ClearFn>(UI::Native::getOpenGLFunction("glClear"));
    ASSERT_TRUE(clearColor && clear);
    clearColor(1.0f, 0.0f, 1.0f, 1.0f);
    clear(0x00004000);  // the colour buffer
    flushBuffer();
    ++renders;
  }
  void onReshape() override {}
  void onPrepareOpenGL() override {}
  void onClearGLContext() override {}
  bool onMouseRightPress(const Point& p, unsigned) override {
    m_log->push_back("GL RightPress(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")");
    return true;
  }
  int renders = 0;

 private:
  std::vector<std::string>* m_log;
};

}  // namespace

TEST_F(X11Backend, AnOpenGLViewIsAGlxChildWindowOverItsRectangle) {
  auto* gl = new MagentaGL(frame, window, &log);
  gl->setBounds(20, 10, 64, 32);
  repaint();
  UI::Native::OpenGLView* view = gl->getView();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->getSurface(), nullptr) << "Xvfb offers GLX visuals: the view should not be off screen";
  const Window child = view->getSurface()->getHandle();
  auto geometry = [this, child] {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(user, child, &root, &parent, &children, &count);
    if (children) XFree(children);
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    XGetGeometry(user, child, &root, &x, &y, &w, &h, &border, &depth);
    EXPECT_EQ(parent, peer()->getHandle()) << "a child of the frame's window";
    return Rect(x, x + static_cast<int>(w) - 1, y, y + static_cast<int>(h) - 1);
  };
  EXPECT_EQ(geometry(), Rect(20, 83, 10, 41));
  // The loop's display pass draws the new view, and again when the server
  // lost its picture.
  ASSERT_TRUE(platform->pumpUntil([gl] { return gl->renders >= 1; }, 3000));
  XClearArea(user, child, 0, 0, 0, 0, True);
  XSync(user, False);
  ASSERT_TRUE(platform->pumpUntil([gl] { return gl->renders >= 2; }, 3000)) << "an expose draws the view again";
  platform->pumpUntil([] { return false; }, 50);
  EXPECT_EQ(gl->renders, 2);
  XSync(platform->getDisplay(), False);
  XImage* image = XGetImage(user, child, 0, 0, 64, 32, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFF, 0xFF00FFu);
  EXPECT_EQ(XGetPixel(image, 63, 31) & 0xFFFFFF, 0xFF00FFu);
  XDestroyImage(image);
  // A right click over the view reaches the frame, and so the window.
  moveTo(100 + 25, 100 + 15);
  click(3);
  ASSERT_TRUE(pumpFor(1));
  EXPECT_EQ(log.front(), "GL RightPress(5,5)");
  // The child follows the window.
  gl->setBounds(30, 40, 64, 32);
  XSync(platform->getDisplay(), False);
  EXPECT_EQ(geometry(), Rect(30, 93, 40, 71));
  // Below the menu bar of a window with a menu.
  host->getMenu();
  gl->setBounds(30, 30, 64, 32);
  XSync(platform->getDisplay(), False);
  EXPECT_EQ(geometry(), Rect(30, 93, 50, 81));
  // A multisampled view is made anew, with a visual of 4 samples.
  gl->setMultisample(true);
  ASSERT_NE(gl->getView(), nullptr);
  ASSERT_NE(gl->getView()->getSurface(), nullptr);
  EXPECT_TRUE(gl->getView()->getSurface()->isMultisampled());
  // Closing the host window takes the view (and its child window) first.
  const Window multisampled = gl->getView()->getSurface()->getHandle();
  host->close();
  XSync(platform->getDisplay(), False);
  XWindowAttributes attributes;
  EXPECT_EQ(XGetWindowAttributes(user, multisampled, &attributes), 0) << "the child window is gone";
  EXPECT_EQ(gl->getView(), nullptr);
}

TEST_F(X11BackendWithoutGlx, WithoutGlxAnOpenGLViewRendersOffScreen) {
  if (!UI::Native::isOpenGLAvailable()) GTEST_SKIP() << "no off-screen OpenGL implementation";
  auto* gl = new MagentaGL(frame, window, &log);
  gl->setBounds(20, 10, 8, 4);
  repaint();
  UI::Native::OpenGLView* view = gl->getView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->getSurface(), nullptr);
  view->display();
  ASSERT_EQ(gl->renders, 1);
  ASSERT_EQ(view->getFrontBuffer().size(), 32u);
  EXPECT_EQ(view->getFrontBuffer()[0], 0xFFFF00FFu);
}

namespace {

// The rectangle of a window in its parent, and the parent.
Rect childGeometry(Display* d, Window w, Window* parentOut) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  XQueryTree(d, w, &root, &parent, &children, &count);
  if (children) XFree(children);
  if (parentOut) *parentOut = parent;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  XGetGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth);
  return Rect(x, x + static_cast<int>(width) - 1, y, y + static_cast<int>(height) - 1);
}

}  // namespace

TEST_F(X11Backend, AnOpenGLViewFollowsTheMenuBarStripWithoutBeingPlacedAgain) {
  auto* gl = new MagentaGL(frame, window, &log);
  gl->setBounds(20, 10, 64, 32);
  repaint();
  ASSERT_NE(gl->getView(), nullptr);
  ASSERT_NE(gl->getView()->getSurface(), nullptr);
  const Window child = gl->getView()->getSurface()->getHandle();
  auto settled = [this] {
    platform->pumpUntil([] { return false; }, 50);
    XSync(platform->getDisplay(), False);
  };
  settled();
  Window parent = 0;
  EXPECT_EQ(childGeometry(user, child, &parent), Rect(20, 83, 10, 41));
  EXPECT_EQ(parent, peer()->getHandle());
  host->getMenu();
  settled();
  EXPECT_EQ(childGeometry(user, child, nullptr), Rect(20, 83, 30, 61)) << "below the bar's 20-px strip";
  peer()->setTopInset(0);
  settled();
  EXPECT_EQ(childGeometry(user, child, nullptr), Rect(20, 83, 10, 41)) << "back at the top without the strip";
  const std::string text = "Xft.dpi:\t144\n";
  XChangeProperty(user, DefaultRootWindow(user), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.c_str()), static_cast<int>(text.size()));
  XSync(user, False);
  ASSERT_TRUE(platform->pumpUntil([this] { return platform->getScale() == 1.5; }, 3000));
  settled();
  EXPECT_EQ(childGeometry(user, child, nullptr), Rect(30, 125, 15, 62)) << "at the new scale";
}

TEST_F(X11BackendMenus, AWindowWithAMenuShowsItsMenuBarAboveTheFrame) {
  std::vector<std::string> invoked;
  std::shared_ptr<UI::Native::PopupMenu> file(UI::Native::getPlatformSupport().createPopupMenu());
  file->addItem(false, "Open")->connect([&invoked] { invoked.push_back("Open"); });
  host->getMenu()->addMenu("&File", file, true);
  // The window keeps its rectangle; the frame lies below the bar.
  EXPECT_EQ(host->getFrameRect(), Rect(100, 299, 100, 199));
  EXPECT_EQ(host->getContentRect(), Rect(100, 299, 120, 199));
  EXPECT_EQ(frame->getSize(), UI::Size(200, 80));
  platform->pumpUntil([] { return false; }, 50);
  Window parent = 0;
  EXPECT_EQ(childGeometry(user, peer()->getHandle(), nullptr), Rect(100, 299, 100, 199)) << "the window is unchanged";
  EXPECT_EQ(frame->getScreenOrigin(), Point(100, 120));
  PlatformHostWindow* bar = host->getMenuBarHost();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(childGeometry(user, bar->getPeer()->getHandle(), &parent), Rect(0, 199, 0, 19));
  EXPECT_EQ(parent, peer()->getHandle());
  // The frame's pixels start below the bar, whose bottom line is drawn.
  repaint();
  platform->flushDisplay();
  peer()->waitForPresents();
  ASSERT_TRUE(platform->pumpUntil([bar] { return bar->getFrameView()->getDrawCount() > 0; }, 3000));
  platform->flushDisplay();
  dynamic_cast<X11WindowPeer*>(bar->getPeer())->waitForPresents();
  XSync(platform->getDisplay(), False);
  EXPECT_EQ(differingPixels(peer()->getHandle(), 200, 80, 20), 0);
  XImage* image = XGetImage(user, peer()->getHandle(), 0, 0, 200, 100, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(XGetPixel(image, 150, 19) & 0xFFFFFF, 0xC8C8C8u) << "the bar's bottom line";
  EXPECT_EQ(XGetPixel(image, 10, 20) & 0xFFFFFF, 0x3366CCu) << "the frame's first row";
  XDestroyImage(image);
  // Presses reach the frame in its own coordinates.
  moveTo(110, 125);
  click(1);
  ASSERT_TRUE(pumpFor(2));
  EXPECT_EQ(log.front(), "LeftPress(10,5)0");
  // A press on the title opens the menu below the bar; its entry runs.
  std::thread driver([this] {
    for (int i = 0; i < 600 && !platform->isPointerGrabbed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    moveTo(120, 100 + 20 + 2 + 10);
    click(1);
  });
  moveTo(112, 110);
  click(1);
  const bool ran = platform->pumpUntil([&invoked] { return !invoked.empty(); }, 4000);
  driver.join();
  if (!ran) {
    key(XK_Escape, true);
    key(XK_Escape, false);
    platform->pumpUntil([] { return false; }, 200);
  }
  EXPECT_EQ(invoked, std::vector<std::string>{"Open"});
  // A new content size grows the window by the bar; the bar follows.
  host->setContentSize(UI::Size(300, 150));
  platform->pumpUntil([] { return false; }, 50);
  EXPECT_EQ(childGeometry(user, peer()->getHandle(), nullptr), Rect(100, 399, 100, 269));
  EXPECT_EQ(childGeometry(user, bar->getPeer()->getHandle(), nullptr), Rect(0, 299, 0, 19));
  EXPECT_EQ(frame->getSize(), UI::Size(300, 150));
  EXPECT_EQ(host->getFrameRect(), Rect(100, 399, 100, 269));
}

TEST_F(X11Backend, OnlyAWindowOfItsOwnWithTitleBarGetsAMenuBar) {
  // A borderless pop-up with a menu, and an editor embedded in a window of
  // another program: the frame is the whole window in both.
  PlatformHostWindow popup(canvas.get(), "Popup", nullptr, nullptr);
  HostWindowStyle borderless;
  borderless.borderless = true;
  popup.getMenu();
  popup.open(nullptr, nullptr, "Popup", Rect(400, 499, 400, 449), false, true, borderless, false);
  EXPECT_EQ(popup.getMenuBarHost(), nullptr);
  EXPECT_EQ(popup.getFrame()->getSize(), UI::Size(100, 50));
  const Window foreign = XCreateSimpleWindow(user, DefaultRootWindow(user), 600, 300, 300, 200, 0, 0, 0);
  XSync(user, False);
  UI::Native::ForeignView parentView(foreign);
  PlatformHostWindow editor(canvas.get(), "Editor", nullptr, nullptr);
  editor.open(nullptr, &parentView, "Editor", Rect(0, 199, 0, 99), false, true, HostWindowStyle(), false);
  editor.getMenu();
  EXPECT_EQ(editor.getMenuBarHost(), nullptr);
  EXPECT_EQ(editor.getFrame()->getSize(), UI::Size(200, 100));
  // A window opened with a menu made before: its window covers the bar and
  // the content at once.
  PlatformHostWindow main(canvas.get(), "Main", nullptr, nullptr);
  main.getMenu();
  main.open(nullptr, nullptr, "Main", Rect(50, 249, 500, 649), false, true, HostWindowStyle(), false);
  ASSERT_NE(main.getMenuBarHost(), nullptr);
  EXPECT_EQ(main.getFrame()->getSize(), UI::Size(200, 130));
  XSync(platform->getDisplay(), False);
  EXPECT_EQ(childGeometry(user, main.getPeer()->getHandle(), nullptr), Rect(50, 249, 500, 649));
  editor.close();
  // The editor's window goes in a later turn, before the foreign one.
  platform->pumpUntil([] { return false; }, 50);
  XDestroyWindow(user, foreign);
  XSync(user, False);
}

TEST_F(X11Backend, SuperClickIsARightClick) {
  moveTo(105, 105);
  key(XK_Super_L, true);
  click(1);
  key(XK_Super_L, false);
  ASSERT_TRUE(pumpFor(2));
  EXPECT_EQ(log, (std::vector<std::string>{"RightPress(5,5)12", "RightRelease(5,5)12"}));
}

TEST_F(X11Backend, KeysymsBecomeTheToolkitsKeyCodes) {
  frame->setFocus(window);
  const struct {
    KeySym sym;
    bool shift;
    const char* expected;
  } cases[] = {
      {XK_a, false, "Key65/0"},      {XK_a, true, "Key65/16"},  {XK_1, true, "Key49/16"},
      {XK_Return, false, "Key13/0"}, {XK_F2, false, "Key113/0"}, {XK_Escape, false, "Key27/0"},
      {XK_Left, false, "Key37/0"},   {XK_KP_Enter, false, "Key4096/0"},
  };
  for (const auto& c : cases) {
    log.clear();
    if (c.shift) key(XK_Shift_L, true);
    key(c.sym, true);
    key(c.sym, false);
    if (c.shift) key(XK_Shift_L, false);
    ASSERT_TRUE(pumpFor(1)) << XKeysymToString(c.sym);
    EXPECT_EQ(log.front(), c.expected) << XKeysymToString(c.sym);
  }
}

TEST_F(X11Backend, TheServersPictureEqualsTheBufferWithSharedMemory) {
  ASSERT_TRUE(platform->hasSharedMemory());
  showPixels();
  EXPECT_TRUE(peer()->usesSharedMemory());
  EXPECT_GT(peer()->getPutCount(), 0u);
  EXPECT_EQ(differingPixels(peer()->getHandle(), 200, 100), 0);
  EXPECT_EQ(pixels()->row(10)[10] & 0xFFFFFF, 0x3366CCu);
}

// A window over the frame's goes (as a dialog closes before the work its
// answer starts): the area it uncovered shows the frame's picture again at
// once, before any turn of the loop, not the server's background.
TEST_F(X11Backend, TheAreaAHiddenWindowUncoveredIsDrawnAgainAtOnce) {
  showPixels();
  auto over = openWindowOver();
  ASSERT_TRUE(over);
  showPixels();
  const int drawsBefore = host->getFrameView()->getDrawCount();
  over->hide();
  XSync(user, False);
  EXPECT_GT(host->getFrameView()->getDrawCount(), drawsBefore) << "the uncovered area waits for the next turn";
  peer()->waitForPresents();
  XSync(platform->getDisplay(), False);
  EXPECT_EQ(differingPixels(peer()->getHandle(), 200, 100), 0) << "the uncovered area does not show the frame";
  over.reset();
}

// The immediate repaint is for a window hidden or closed while the program
// runs; where a window goes with its owner (a destructor, the others being
// taken apart) the display pass answers the exposure.
TEST_F(X11Backend, AWindowDestroyedOverTheFrameLeavesTheRepaintToTheDisplayPass) {
  showPixels();
  auto over = openWindowOver();
  ASSERT_TRUE(over);
  showPixels();
  const int drawsBefore = host->getFrameView()->getDrawCount();
  over.reset();
  XSync(platform->getDisplay(), False);
  EXPECT_EQ(host->getFrameView()->getDrawCount(), drawsBefore) << "a destructor drew the window below";
  EXPECT_TRUE(platform->pumpUntil([&] { return host->getFrameView()->getDrawCount() > drawsBefore; }, 3000))
      << "the uncovered area was not drawn by the display pass";
}

// A draw that throws in the repaint after a hide or a close does not leave
// them: it is reported and counted, and the display pass draws again.
TEST_F(X11Backend, ADrawThatThrowsInTheRepaintAfterAHideOrACloseIsCaught) {
  for (const bool closing : {false, true}) {
    SCOPED_TRACE(closing ? "close" : "hide");
    showPixels();
    auto over = openWindowOver();
    ASSERT_TRUE(over);
    showPixels();
    const int failures = platform->getRepaintFailureCount(), draws = window->draws;
    window->onDraw = [] { throw std::runtime_error("draw failed"); };
    frame->invalidateRect(Rect(0, frame->getSize().width - 1, 0, frame->getSize().height - 1), false);
    EXPECT_NO_THROW(closing ? over->close() : over->hide());
    window->onDraw = nullptr;
    EXPECT_GT(window->draws, draws) << "the uncovered area was not drawn at once";
    EXPECT_EQ(platform->getRepaintFailureCount(), failures + 1);
    repaint();
    over.reset();
  }
}

// A window hidden from inside a draw, here one made at once: the frame
// being drawn is not drawn again within its own draw.
TEST_F(X11Backend, AHideInsideADrawDoesNotDrawAgain) {
  showPixels();
  auto over = openWindowOver();
  ASSERT_TRUE(over);
  showPixels();
  const int viewDraws = host->getFrameView()->getDrawCount(), draws = window->draws;
  window->onDraw = [&] {
    window->onDraw = nullptr;
    over->hide();
  };
  frame->invalidateRect(Rect(0, frame->getSize().width - 1, 0, frame->getSize().height - 1), false);
  frame->paintNow(true);
  EXPECT_FALSE(dynamic_cast<X11WindowPeer*>(over->getPeer())->isShown());
  EXPECT_EQ(window->draws, draws + 1) << "the frame was drawn within its own draw";
  EXPECT_EQ(host->getFrameView()->getDrawCount(), viewDraws) << "the view was drawn within its frame's draw";
  EXPECT_TRUE(platform->pumpUntil([&] { return host->getFrameView()->getDrawCount() > viewDraws; }, 3000));
  over.reset();
}

TEST_F(X11Backend, ScreenPixelsAreReadFromTheWholeScreen) {
  showPixels();
  // Another program's window, away from ours.
  XSetWindowAttributes attributes;
  attributes.override_redirect = True;
  attributes.background_pixel = 0x1A2B3C;
  const ::Window other = XCreateWindow(user, DefaultRootWindow(user), 600, 500, 40, 30, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapWindow(user, other);
  XSync(user, False);
  ASSERT_TRUE(platform->pumpUntil([this] { return platform->readScreenPixel(Point(610, 510)).valid() &&
                                                 platform->readScreenPixel(Point(610, 510)).get() == 0xFF1A2B3Cu; },
                                  3000));
  EXPECT_EQ(UI::getScreenPixelColor(Point(639, 529)), 0xFF1A2B3Cu);
  EXPECT_EQ(UI::getScreenPixelColor(Point(640, 529)), 0xFF000000u);  // the empty root
  const Rect view = UI::Native::getViewScreenRect(host->getNativeView());
  EXPECT_EQ(UI::getScreenPixelColor(Point(view.left + 10, view.top + 10)), 0xFF3366CCu);
  EXPECT_EQ(UI::getScreenPixelColor(Point(view.left + 150, view.top + 10)), 0xFFEE8811u);
  // Off the screen nothing is read.
  EXPECT_FALSE(platform->readScreenPixel(Point(-1, 5)).valid());
  EXPECT_FALSE(platform->readScreenPixel(Point(1280, 5)).valid());
  EXPECT_EQ(UI::getScreenPixelColor(Point(5000, 5000)), 0xFF000000u);
  XDestroyWindow(user, other);
  XSync(user, False);
}

TEST_F(X11Backend, WithSharedMemoryTurnedOffTheBufferIsPutDirectly) {
  platform->setSharedMemoryAllowed(false);
  host->close();
  host->open(nullptr, nullptr, "X11 Test", Rect(100, 299, 100, 199), false, true, HostWindowStyle(), false);
  frame = host->getFrame();
  frame->setDrawEnabled(true);
  window = new MouseLog(frame, &log);
  ASSERT_TRUE(platform->pumpUntil([this] { return peer()->isShown(); }, 3000));
  showPixels();
  EXPECT_FALSE(peer()->usesSharedMemory());
  EXPECT_EQ(differingPixels(peer()->getHandle(), 200, 100), 0);
}

TEST_F(X11BackendWithoutSharedMemory, AServerWithoutSharedMemoryGetsXPutImage) {
  EXPECT_FALSE(platform->hasSharedMemory());
  showPixels();
  EXPECT_FALSE(peer()->usesSharedMemory());
  EXPECT_EQ(peer()->getPutCount(), 0u);
  EXPECT_EQ(differingPixels(peer()->getHandle(), 200, 100), 0);
}

TEST_F(X11Backend, TheSharedImageIsFreedOnlyAfterTheServerShowedIt) {
  showPixels();
  for (int i = 0; i < 5; ++i) {
    frame->invalidateRect(Rect(0, 199, 0, 99), true);
    platform->flushDisplay();
    // A new size makes a new image: the old one goes first.
    host->setFrameRect(100, 100, 200 + i, 100);
    platform->flushDisplay();
  }
  const unsigned long puts = peer()->getPutCount();
  ASSERT_GT(puts, 5u);
  peer()->releaseImage();
  EXPECT_EQ(peer()->getCompletionCount(), puts) << "freed while the server may still read it";
}

// A present whose shared image the server may still be reading waits for
// its completion and takes nothing else from the connection: a click that
// came first is not handled inside the present (a handler there could
// resize or close the window whose buffer is being put, as a dialog's
// does), and the loop handles it afterwards.
TEST_F(X11Backend, APresentWaitingForTheServerHandlesNoOtherEvent) {
  showPixels();
  ASSERT_TRUE(peer()->usesSharedMemory());
  moveTo(105, 105);
  click(1);
  XSync(user, False);
  // The view draws as the loop's display pass would. The first put is not
  // confirmed until something reads the connection.
  auto draw = [&] {
    frame->invalidateRect(Rect(0, 199, 0, 99), true);
    return host->getFrameView()->displayIfNeeded();
  };
  ASSERT_TRUE(draw());
  const unsigned long waits = peer()->getImageWaitCount();
  const unsigned long puts = peer()->getPutCount();
  ASSERT_TRUE(draw());
  ASSERT_GT(peer()->getPutCount(), puts) << "the second draw put nothing";
  ASSERT_GT(peer()->getImageWaitCount(), waits) << "the second present did not wait for the first";
  EXPECT_TRUE(log.empty()) << "handled inside a present: " << log.front();
  ASSERT_TRUE(pumpFor(2)) << "the click was lost";
  EXPECT_EQ(log, (std::vector<std::string>{"LeftPress(5,5)0", "LeftRelease(5,5)0"}));
}

// An editor whose foreign parent window goes while it still draws (a host
// that destroys its window before it closes the editor): each put into the
// window that is gone fails with an error and gets no completion. The
// presents after it, and the editor's close, wait for none of those: no
// wait runs out its time.
TEST_F(X11Backend, PutsIntoAWindowThatIsGoneAreNotWaitedFor) {
  const Window foreign = XCreateSimpleWindow(user, DefaultRootWindow(user), 400, 300, 300, 200, 0, 0, 0);
  XMapWindow(user, foreign);
  XSync(user, False);
  UI::Native::ForeignView parentView(foreign);
  PlatformHostWindow editor(canvas.get(), "Editor", nullptr, nullptr);
  editor.open(nullptr, &parentView, "Editor", Rect(20, 219, 10, 109), false, true, HostWindowStyle(), false);
  auto* editorPeer = dynamic_cast<X11WindowPeer*>(editor.getPeer());
  ASSERT_NE(editorPeer, nullptr);
  editor.getFrame()->setDrawEnabled(true);
  ASSERT_TRUE(platform->pumpUntil([&] { return editor.getFrameView()->getDrawCount() > 0; }, 3000));
  editorPeer->waitForPresents();
  ASSERT_TRUE(editorPeer->usesSharedMemory());
  ASSERT_EQ(editorPeer->getCompletionCount(), editorPeer->getPutCount());
  const int errorsBefore = platform->getErrorCount();
  XDestroyWindow(user, foreign);
  XSync(user, False);
  const unsigned long puts = editorPeer->getPutCount();
  for (int i = 0; i < 3; ++i) {
    editor.getFrame()->invalidateRect(Rect(0, 199, 0, 99), true);
    ASSERT_TRUE(editor.getFrameView()->displayIfNeeded());
  }
  EXPECT_EQ(editorPeer->getPutCount(), puts + 3);
  EXPECT_EQ(editorPeer->getUnconfirmedPutCount(), 2u) << "a failed put was waited for again, or not given up";
  EXPECT_EQ(platform->getCompletionTimeoutCount(), 0u) << "a wait ran out its time for a put that failed";
  editor.close();
  platform->pumpUntil([] { return false; }, 50);
  XSync(platform->getDisplay(), False);
  EXPECT_EQ(platform->getCompletionTimeoutCount(), 0u) << "the close waited out its time";
  EXPECT_GT(platform->getErrorCount(), errorsBefore);
  expectedErrors = platform->getErrorCount();
}

TEST_F(X11Backend, AnEditorEmbeddedInAForeignWindowWorks) {
  // The plug-in host's window, made by another client.
  const Window foreign = XCreateSimpleWindow(user, DefaultRootWindow(user), 400, 300, 300, 200, 0, 0, 0);
  XMapWindow(user, foreign);
  XSync(user, False);
  UI::Native::ForeignView parentView(foreign);
  PlatformHostWindow editor(canvas.get(), "Editor", nullptr, nullptr);
  editor.open(nullptr, &parentView, "Editor", Rect(20, 219, 10, 109), false, true, HostWindowStyle(), false);
  auto* editorPeer = dynamic_cast<X11WindowPeer*>(editor.getPeer());
  ASSERT_NE(editorPeer, nullptr);
  EXPECT_FALSE(editor.hasOwnWindow());
  EXPECT_TRUE(editor.getStyle().borderless);
  // The other client asks only after the server made the window.
  XSync(platform->getDisplay(), False);
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  XQueryTree(user, editorPeer->getHandle(), &root, &parent, &children, &count);
  if (children) XFree(children);
  EXPECT_EQ(parent, foreign);
  EXPECT_EQ(editor.getFrame()->getSize(), UI::Size(200, 100));
  EXPECT_EQ(editor.getFrame()->getScreenOrigin(), Point(420, 310));
  std::vector<std::string> editorLog;
  auto* w = new MouseLog(editor.getFrame(), &editorLog);
  (void)w;
  editor.getFrame()->setDrawEnabled(true);
  moveTo(425, 315);
  click(1);
  ASSERT_TRUE(platform->pumpUntil([&] { return editorLog.size() >= 2; }, 3000));
  EXPECT_EQ(editorLog.front(), "LeftPress(5,5)0");
  ASSERT_TRUE(platform->pumpUntil([&] { return editor.getFrameView()->getDrawCount() > 0; }, 3000));
  editorPeer->waitForPresents();
  XSync(platform->getDisplay(), False);
  // The foreign window's picture shows the editor's pixels.
  XImage* image = XGetImage(user, foreign, 20, 10, 200, 100, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(XGetPixel(image, 5, 5) & 0xFFFFFF, 0x3366CCu);
  EXPECT_EQ(XGetPixel(image, 150, 20) & 0xFFFFFF, 0xEE8811u);
  XDestroyImage(image);
  editor.close();
  // The editor's window goes in a later turn, before the foreign one.
  platform->pumpUntil([] { return false; }, 50);
  XSync(platform->getDisplay(), False);
  XDestroyWindow(user, foreign);
  XSync(user, False);
}

TEST_F(X11Backend, AKeyAnEmbeddedEditorPassesOnGoesToTheHostsWindow) {
  const Window foreign = XCreateSimpleWindow(user, DefaultRootWindow(user), 400, 300, 300, 200, 0, 0, 0);
  XSelectInput(user, foreign, KeyPressMask | KeyReleaseMask);
  XMapWindow(user, foreign);
  XSync(user, False);
  UI::Native::ForeignView parentView(foreign);
  PlatformHostWindow editor(canvas.get(), "Editor", nullptr, nullptr);
  editor.open(nullptr, &parentView, "Editor", Rect(20, 219, 10, 109), false, true, HostWindowStyle(), false);
  auto* editorPeer = dynamic_cast<X11WindowPeer*>(editor.getPeer());
  ASSERT_NE(editorPeer, nullptr);
  std::vector<std::string> editorLog;
  auto* w = new MouseLog(editor.getFrame(), &editorLog);
  XSync(platform->getDisplay(), False);
  XSetInputFocus(user, editorPeer->getHandle(), RevertToParent, CurrentTime);
  XSync(user, False);
  // What the host's window receives, as (press, keysym).
  auto received = [&](std::vector<std::pair<bool, KeySym>>& out) {
    XSync(user, False);
    while (XPending(user)) {
      XEvent e;
      XNextEvent(user, &e);
      if ((e.type == KeyPress || e.type == KeyRelease) && e.xkey.window == foreign && e.xkey.send_event)
        out.emplace_back(e.type == KeyPress, XLookupKeysym(&e.xkey, 0));
    }
  };
  struct Case {
    const char* name;
    bool editorTakesKeys;
    std::vector<std::pair<bool, KeySym>> expected;
  } cases[] = {
      {"a key nobody in the editor takes", false, {{true, XK_b}, {false, XK_b}}},
      {"a key the focused window takes", true, {}},
  };
  for (const Case& c : cases) {
    editor.getFrame()->setFocus(c.editorTakesKeys ? w : nullptr);
    editorLog.clear();
    key(XK_b, true);
    key(XK_b, false);
    if (c.editorTakesKeys) { ASSERT_TRUE(platform->pumpUntil([&] { return !editorLog.empty(); }, 3000)) << c.name; }
    platform->pumpUntil([] { return false; }, 200);
    std::vector<std::pair<bool, KeySym>> got;
    received(got);
    EXPECT_EQ(got, c.expected) << c.name;
  }
  editor.close();
  // The editor's window goes in a later turn, before the foreign one.
  platform->pumpUntil([] { return false; }, 50);
  XSync(platform->getDisplay(), False);
  XDestroyWindow(user, foreign);
  XSync(user, False);
}

TEST_F(X11Backend, TheViewUnderThePointAndTheFrameOrigin) {
  EXPECT_EQ(frame->getScreenOrigin(), Point(100, 100));
  EXPECT_EQ(platform->getViewAtScreenPoint(Point(150, 150)), host->getNativeView());
  EXPECT_EQ(platform->getViewAtScreenPoint(Point(50, 50)), nullptr);
  moveTo(130, 140);
  XSync(user, False);
  EXPECT_EQ(frame->getMousePosition(), Point(30, 40));
  host->hide();
  platform->pumpUntil([this] { return !peer()->isShown(); }, 1000);
  XSync(platform->getDisplay(), False);
  EXPECT_EQ(platform->getViewAtScreenPoint(Point(150, 150)), nullptr);
}

// The canvas's tool tip lies over the windows right of and below the
// pointer: a click on it, and the search for the view under the pointer,
// reach the window below it.
TEST_F(X11Backend, AToolTipTakesNoClickAndHidesNoView) {
  UI::Native::HostWindow* tip = canvas->getToolTipFrame()->getHostWindow();
  ASSERT_NE(tip, nullptr);
  tip->setFrameRect(120, 110, 120, 30);
  tip->show(false);
  X11WindowPeer* tipPeer = dynamic_cast<X11WindowPeer*>(dynamic_cast<PlatformHostWindow*>(tip)->getPeer());
  ASSERT_NE(tipPeer, nullptr);
  ASSERT_TRUE(platform->pumpUntil([&] { return tipPeer->isShown(); }, 3000));
  XSync(platform->getDisplay(), False);
  EXPECT_EQ(platform->getViewAtScreenPoint(Point(150, 120)), host->getNativeView());
  moveTo(150, 120);
  click(1);
  ASSERT_TRUE(pumpFor(2)) << "the click went to the tool tip";
  EXPECT_EQ(log, (std::vector<std::string>{"LeftPress(50,20)0", "LeftRelease(50,20)0"}));
  tip->hide();
}

TEST_F(X11Backend, TheCloseButtonRunsTheCloseProtocol) {
  int closings = 0;
  host->closing.connect([&closings](UI::Native::HostWindow*) { ++closings; });
  auto veto = host->closeRequested.connect([this] { host->cancelClose(); });
  XEvent e;
  std::memset(&e, 0, sizeof(e));
  e.xclient.type = ClientMessage;
  e.xclient.window = peer()->getHandle();
  e.xclient.message_type = XInternAtom(user, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(user, "WM_DELETE_WINDOW", False));
  XSendEvent(user, peer()->getHandle(), False, NoEventMask, &e);
  XFlush(user);
  platform->pumpUntil([] { return false; }, 200);
  EXPECT_NE(host->getNativeView(), nullptr);
  EXPECT_EQ(closings, 0);
  veto.disconnect();
  XSendEvent(user, peer()->getHandle(), False, NoEventMask, &e);
  XFlush(user);
  ASSERT_TRUE(platform->pumpUntil([this] { return host->getNativeView() == nullptr; }, 3000));
  EXPECT_EQ(closings, 1);
}

namespace {

// Whether `colormap` exists on the server: a query of one that does not
// gives BadColor.
bool ColormapExists(Display* display, Colormap colormap) {
  static int badColors = 0;
  badColors = 0;
  XSync(display, False);
  const auto before = XSetErrorHandler([](Display*, XErrorEvent* e) {
    if (e->error_code == BadColor) ++badColors;
    return 0;
  });
  XColor color;
  std::memset(&color, 0, sizeof color);
  XQueryColor(display, colormap, &color);
  XSync(display, False);
  XSetErrorHandler(before);
  return badColors == 0;
}

}  // namespace

// Windows come and go all session (menus, tool tips, dialogs): one that
// goes leaves no colormap behind on the server.
TEST_F(X11Backend, AClosedWindowLeavesNoColormapOnTheServer) {
  XWindowAttributes attributes;
  ASSERT_NE(XGetWindowAttributes(user, peer()->getHandle(), &attributes), 0);
  const Colormap stays = attributes.colormap;
  ASSERT_TRUE(ColormapExists(user, stays));
  const Colormap freed = XCreateColormap(user, DefaultRootWindow(user), DefaultVisual(user, DefaultScreen(user)), AllocNone);
  XFreeColormap(user, freed);
  ASSERT_FALSE(ColormapExists(user, freed)) << "a freed colormap is not told from one that stays";
  std::vector<Colormap> closed;
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<PlatformHostWindow> over = openWindowOver();
    ASSERT_NE(over, nullptr);
    ASSERT_NE(XGetWindowAttributes(user, dynamic_cast<X11WindowPeer*>(over->getPeer())->getHandle(), &attributes), 0);
    closed.push_back(attributes.colormap);
    over.reset();
  }
  platform->pumpUntil([] { return false; }, 100);
  XSync(platform->getDisplay(), False);
  for (const Colormap colormap : closed)
    EXPECT_TRUE(colormap == stays || !ColormapExists(user, colormap))
        << "the colormap " << colormap << " of a closed window stays on the server";
}

TEST_F(X11Backend, WindowStatesAreEwmhProperties) {
  PlatformHostWindow other(canvas.get(), "States", nullptr, nullptr);
  other.open(nullptr, nullptr, "States", Rect(10, 109, 10, 59), false, false, HostWindowStyle(), false);
  other.setZoomed(true);
  other.toggleFullScreen();
  UI::Native::setWindowAlpha(other.getNativeView(), 51);
  XSync(platform->getDisplay(), False);
  const Window w = other.getNativeView()->getNativeHandle();
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(user, w, XInternAtom(user, "_NET_WM_STATE", False), 0, 16, False, XA_ATOM, &type,
                               &format, &count, &after, &data),
            Success);
  std::set<std::string> states;
  for (unsigned long i = 0; i < count; ++i) {
    char* name = XGetAtomName(user, reinterpret_cast<Atom*>(data)[i]);
    states.insert(name);
    XFree(name);
  }
  if (data) XFree(data);
  EXPECT_EQ(states, (std::set<std::string>{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                                           "_NET_WM_STATE_FULLSCREEN"}));
  ASSERT_EQ(XGetWindowProperty(user, w, XInternAtom(user, "_NET_WM_WINDOW_OPACITY", False), 0, 1, False, XA_CARDINAL,
                               &type, &format, &count, &after, &data),
            Success);
  ASSERT_EQ(count, 1u);
  EXPECT_NEAR(*reinterpret_cast<unsigned long*>(data) / 4294967295.0, 0.2, 1e-6) << "0.2 of full opacity";
  XFree(data);
  char* name = nullptr;
  XFetchName(user, w, &name);
  EXPECT_STREQ(name, "States");
  if (name) XFree(name);
}

TEST_F(X11Backend, AWorkersSendIsAnsweredWhileTheLoopWaitsOnTheServer) {
  host->setCustomEventHandler([](unsigned long id, unsigned long data) -> unsigned long { return id + data; }, {4});
  std::atomic<unsigned long> result{0};
  UI::Native::NativeView* view = host->getNativeView();
  std::thread worker([&] {
    result = UI::Native::sendCustomEvent(view, 0, 4, reinterpret_cast<void*>(38));
    UI::Native::postToMainThread([] { UI::Native::stopEventLoop(); });
  });
  UI::Native::runEventLoop();
  worker.join();
  EXPECT_EQ(result, 42u);
}

TEST(X11Platform, WithoutADisplayThePlatformIsHeadless) {
  EXPECT_EQ(X11PlatformSupport::open(":65000"), nullptr);
  const char* saved = std::getenv("DISPLAY");
  const std::string previous = saved ? saved : "";
  const char* choice = std::getenv("TAVRO_PLATFORM");
  const std::string previousChoice = choice ? choice : "";
  unsetenv("TAVRO_PLATFORM");
  unsetenv("DISPLAY");
  std::unique_ptr<UI::Native::PlatformSupportFactoryImpl> made(UI::Native::createDefaultPlatformSupport());
  EXPECT_STREQ(made->getBackendName(), "headless");
  setenv("DISPLAY", ":65000", 1);
  made.reset(UI::Native::createDefaultPlatformSupport());
  EXPECT_STREQ(made->getBackendName(), "headless") << "a display that cannot be opened";
  if (saved)
    setenv("DISPLAY", previous.c_str(), 1);
  else
    unsetenv("DISPLAY");
  if (choice) setenv("TAVRO_PLATFORM", previousChoice.c_str(), 1);
}

TEST(X11Platform, ScaleComesFromXftDpi) {
  const struct {
    const char* resources;
    double scale;
  } cases[] = {{nullptr, 1.0},
               {"Xft.antialias:\t1\nXft.dpi:\t96\n", 1.0},
               {"Xft.dpi:\t192\n", 2.0},
               {"Xft.dpi:\t144\n", 1.5},
               {"Xft.dpi:\t120\n", 1.25},
               {"Xft.dpi:\t72\n", 1.0},
               {"Xft.dpi:\t0\n", 1.0}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(UI::Native::scaleForResources(c.resources), c.scale) << (c.resources ? c.resources : "none");
}

namespace {

// A server whose Xft.dpi gives a fractional scale.
class X11BackendScaled : public X11Backend, public ::testing::WithParamInterface<int> {
 protected:
  std::string serverResources() const override { return "Xft.dpi:\t" + std::to_string(GetParam()) + "\n"; }
  double scale() const { return GetParam() / 96.0; }
  int device(int v) const { return static_cast<int>(std::lround(v * scale())); }
};

}  // namespace

TEST_P(X11BackendScaled, PixelsAndInputFollowTheExactScale) {
  ASSERT_DOUBLE_EQ(platform->getScale(), scale());
  EXPECT_DOUBLE_EQ(frame->getBackingScaleFactor(), static_cast<float>(scale()));
  // The frame keeps its 200 x 100 points; the window and the buffer have the
  // scaled size.
  EXPECT_EQ(frame->getSize(), UI::Size(200, 100));
  Window root, child;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  XGetGeometry(user, peer()->getHandle(), &root, &x, &y, &width, &height, &border, &depth);
  XTranslateCoordinates(user, peer()->getHandle(), root, 0, 0, &x, &y, &child);
  EXPECT_EQ(static_cast<int>(width), device(200));
  EXPECT_EQ(static_cast<int>(height), device(100));
  EXPECT_EQ(x, device(100));
  EXPECT_EQ(y, device(100));
  EXPECT_EQ(frame->getScreenOrigin(), Point(100, 100));
  showPixels();
  ASSERT_EQ(pixels()->getWidth(), device(200));
  ASSERT_EQ(pixels()->getHeight(), device(100));
  EXPECT_EQ(differingPixels(peer()->getHandle(), device(200), device(100)), 0);
  // The blue square ends where 100 points end in device pixels.
  EXPECT_EQ(pixels()->row(10)[device(100) - 1] & 0xFFFFFF, 0x3366CCu);
  EXPECT_EQ(pixels()->row(10)[device(100)] & 0xFFFFFF, 0xEE8811u);
  // Device pixel (60, 30) of the window is the frame point of its scaled-down
  // location, cut to whole points.
  moveTo(device(100) + 60, device(100) + 30);
  click(1);
  ASSERT_TRUE(pumpFor(2));
  const std::string at = "(" + std::to_string(static_cast<int>(60 / scale())) + "," +
                         std::to_string(static_cast<int>(30 / scale())) + ")0";
  EXPECT_EQ(log, (std::vector<std::string>{"LeftPress" + at, "LeftRelease" + at}));
  EXPECT_EQ(frame->getMousePosition(), Point(static_cast<int>(60 / scale()), static_cast<int>(30 / scale())));
  // Neighbouring one-point rectangles repaint every device pixel between them.
  window->squareColor = 0xFF204060;
  const int drawsBefore = host->getFrameView()->getDrawCount();
  for (int px = 1; px <= 4; ++px) frame->invalidateRect(Rect(px, px, 5, 5), true);
  ASSERT_TRUE(platform->pumpUntil([&] { return host->getFrameView()->getDrawCount() > drawsBefore; }, 3000));
  platform->flushDisplay();
  peer()->waitForPresents();
  XSync(platform->getDisplay(), False);
  for (int dx = device(1); dx < device(5); ++dx)
    EXPECT_EQ(pixels()->row(device(5))[dx] & 0xFFFFFF, 0x204060u) << "device x " << dx;
  EXPECT_EQ(differingPixels(peer()->getHandle(), device(200), device(100)), 0);
}

INSTANTIATE_TEST_SUITE_P(FractionalDpi, X11BackendScaled, ::testing::Values(120, 144));

TEST_F(X11Backend, ANewXftDpiRescalesTheOpenWindows) {
  ASSERT_DOUBLE_EQ(platform->getScale(), 1.0);
  showPixels();
  const std::string text = "Xft.dpi:\t144\n";
  XChangeProperty(user, DefaultRootWindow(user), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.c_str()), static_cast<int>(text.size()));
  XSync(user, False);
  ASSERT_TRUE(platform->pumpUntil([this] { return platform->getScale() == 1.5; }, 3000));
  const int before = host->getFrameView()->getDrawCount();
  ASSERT_TRUE(platform->pumpUntil([&] { return host->getFrameView()->getDrawCount() > before; }, 3000))
      << "the frame repaints at the new scale";
  platform->flushDisplay();
  peer()->waitForPresents();
  XSync(platform->getDisplay(), False);
  Window root, child;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  XGetGeometry(user, peer()->getHandle(), &root, &x, &y, &width, &height, &border, &depth);
  XTranslateCoordinates(user, peer()->getHandle(), root, 0, 0, &x, &y, &child);
  EXPECT_EQ(Rect(x, x + static_cast<int>(width) - 1, y, y + static_cast<int>(height) - 1), Rect(150, 449, 150, 299));
  EXPECT_EQ(frame->getSize(), UI::Size(200, 100)) << "the frame keeps its points";
  ASSERT_EQ(pixels()->getWidth(), 300);
  ASSERT_EQ(pixels()->getHeight(), 150);
  EXPECT_EQ(differingPixels(peer()->getHandle(), 300, 150), 0);
}

// The limit a window too large for its display sets: the interface shrinks
// to it (never below half, never above the resources' scale), the windows
// take their new pixel size at once, and the displays, measured in
// interface units, grow by as much.
TEST_F(X11Backend, AScaleLimitShrinksTheWindowsAndTheDisplaysGrowInUnits) {
  ASSERT_DOUBLE_EQ(platform->getScale(), 1.0);
  showPixels();
  const Rect unitScreen = UI::getBestScreenRect(Rect(0, 99, 0, 99));
  ASSERT_GT(unitScreen.width(), 0);
  platform->limitInterfaceScale(0.8);
  EXPECT_DOUBLE_EQ(platform->getScale(), 0.8);
  EXPECT_DOUBLE_EQ(platform->getInterfaceScale(), 0.8);
  EXPECT_FLOAT_EQ(frame->getBackingScaleFactor(), 0.8f);
  const int before = host->getFrameView()->getDrawCount();
  ASSERT_TRUE(platform->pumpUntil([&] { return host->getFrameView()->getDrawCount() > before; }, 3000))
      << "the frame repaints at the new scale";
  platform->flushDisplay();
  peer()->waitForPresents();
  XSync(platform->getDisplay(), False);
  Window root, child;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  XGetGeometry(user, peer()->getHandle(), &root, &x, &y, &width, &height, &border, &depth);
  XTranslateCoordinates(user, peer()->getHandle(), root, 0, 0, &x, &y, &child);
  EXPECT_EQ(Rect(x, x + static_cast<int>(width) - 1, y, y + static_cast<int>(height) - 1), Rect(80, 239, 80, 159));
  EXPECT_EQ(frame->getSize(), UI::Size(200, 100)) << "the frame keeps its points";
  ASSERT_EQ(pixels()->getWidth(), 160);
  ASSERT_EQ(pixels()->getHeight(), 80);
  EXPECT_EQ(differingPixels(peer()->getHandle(), 160, 80), 0);
  EXPECT_NEAR(UI::getBestScreenRect(Rect(0, 99, 0, 99)).width(), unitScreen.width() / 0.8, 1.0);

  const struct {
    double limit, scale;
  } cases[] = {{2.0, 1.0}, {0.0, 1.0}, {0.1, 0.5}, {std::nan(""), 1.0}, {-1.0, 1.0},
               {std::numeric_limits<double>::infinity(), 1.0}, {0.75, 0.75}, {1e30, 1.0}};
  for (const auto& c : cases) {
    platform->limitInterfaceScale(c.limit);
    EXPECT_DOUBLE_EQ(platform->getScale(), c.scale) << "limit " << c.limit;
  }
  platform->limitInterfaceScale(0.0);
  EXPECT_DOUBLE_EQ(platform->getScale(), 1.0);
}

TEST(X11Platform, ScrollAxesCountNotchesOf120FromABaseline) {
  UI::Native::ScrollValuators axes;
  axes.setDevice(7, {{2, false, 1.0}, {3, true, 1.0}}, {{2, 10.0}});
  const struct {
    std::vector<std::pair<int, double>> valuators;
    bool moved;
    double dx, dy;
  } cases[] = {
      {{{2, 11.0}}, true, 0, -120},              // down a notch
      {{{2, 9.0}}, true, 0, 240},                // up two
      {{{3, 5.0}}, false, 0, 0},                 // no baseline yet: becomes one
      {{{3, 4.0}, {2, 9.0}}, true, 120, 0},      // left a notch; the vertical axis stays
      {{{0, 300.0}, {1, 200.0}}, false, 0, 0},   // pointer motion only
  };
  for (const auto& c : cases) {
    double dx = -1, dy = -1;
    EXPECT_EQ(axes.take(7, c.valuators, dx, dy), c.moved);
    EXPECT_DOUBLE_EQ(dx, c.dx);
    EXPECT_DOUBLE_EQ(dy, c.dy);
  }
  EXPECT_TRUE(axes.isScrollAxis(7, 3));
  EXPECT_FALSE(axes.isScrollAxis(7, 0));
  EXPECT_FALSE(axes.isScrollAxis(8, 2));
  axes.forgetBaselines();
  double dx, dy;
  EXPECT_FALSE(axes.take(7, {{2, 50.0}}, dx, dy)) << "a value from before the baselines were forgotten";
  EXPECT_TRUE(axes.take(7, {{2, 50.5}}, dx, dy));
  EXPECT_DOUBLE_EQ(dy, -60.0);
}

TEST(X11Platform, ModifierStatesMapControlToCommandAndSuperToControl) {
  using namespace UI::Native;
  EXPECT_EQ(modifiersForState(ControlMask), unsigned(NativeCommand));
  EXPECT_EQ(modifiersForState(Mod4Mask), unsigned(NativeControl));
  EXPECT_EQ(modifiersForState(Mod1Mask), unsigned(NativeOption));
  EXPECT_EQ(modifiersForState(ShiftMask | LockMask), unsigned(NativeShift | NativeCapsLock));
  EXPECT_EQ(mouseFlagsForEvent(modifiersForState(ControlMask), 0), 0x20u);
  EXPECT_EQ(mouseFlagsForEvent(modifiersForState(Mod4Mask | ShiftMask), 1), 0x1Cu);
}

TEST_F(X11Backend, ThePasteboardIsTheClipboardSelection) {
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), {}, String("copied text"));
  ASSERT_NE(platform->getClipboard(), nullptr);
  EXPECT_TRUE(platform->getClipboard()->isOwner());
  // Another client reads the selection while this process answers it.
  const Window reader = XCreateSimpleWindow(user, DefaultRootWindow(user), 0, 0, 1, 1, 0, 0, 0);
  const Atom property = XInternAtom(user, "READ_HERE", False);
  XConvertSelection(user, XInternAtom(user, "CLIPBOARD", False), XInternAtom(user, "UTF8_STRING", False), property,
                    reader, CurrentTime);
  XFlush(user);
  XEvent e;
  bool answered = false;
  platform->pumpUntil(
      [&] {
        answered = XCheckTypedWindowEvent(user, reader, SelectionNotify, &e);
        return answered;
      },
      3000);
  ASSERT_TRUE(answered);
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(user, reader, property, 0, 1024, True, AnyPropertyType, &type, &format, &count, &after,
                               &data),
            Success);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), "copied text");
  if (data) XFree(data);
  EXPECT_EQ(Util::GetPasteboardString(nullptr, 100), String("copied text"));
  XDestroyWindow(user, reader);
}

TEST_F(X11Backend, TypedEntriesAreOfferedUnderTheirMediaType) {
  const unsigned int code = Util::RegisterPasteboardType(String("image/png"), 0x706E6720u);
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(code), png, String());
  const Window reader = XCreateSimpleWindow(user, DefaultRootWindow(user), 0, 0, 1, 1, 0, 0, 0);
  const Atom property = XInternAtom(user, "READ_HERE", False);
  // Asks for a target and answers the property's bytes (empty when refused).
  auto read = [&](const char* target) {
    XConvertSelection(user, XInternAtom(user, "CLIPBOARD", False), XInternAtom(user, target, False), property,
                      reader, CurrentTime);
    XFlush(user);
    XEvent e;
    bool answered = false;
    platform->pumpUntil(
        [&] {
          answered = XCheckTypedWindowEvent(user, reader, SelectionNotify, &e);
          return answered;
        },
        3000);
    std::vector<unsigned char> out;
    EXPECT_TRUE(answered) << target;
    if (!answered || e.xselection.property == None) return out;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(user, reader, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
      const size_t bytes = format == 32 ? count * sizeof(long) : count * size_t(format / 8);
      out.assign(data, data + bytes);
      XFree(data);
    }
    return out;
  };
  const std::vector<unsigned char> targets = read("TARGETS");
  std::vector<std::string> names;
  for (size_t k = 0; k + sizeof(long) <= targets.size(); k += sizeof(long)) {
    long atom;
    std::memcpy(&atom, targets.data() + k, sizeof atom);
    char* name = XGetAtomName(user, Atom(atom));
    names.push_back(name ? name : "");
    if (name) XFree(name);
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "image/png"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "com.tessaly.datatype.1886283552"), names.end());
  EXPECT_EQ(read("image/png"), std::vector<unsigned char>(png.begin(), png.end()));
  // A name that is no media type is not offered under itself.
  const unsigned int knob = Util::RegisterPasteboardType(String("Tessaly_Audio_KnobValue"), 0x4B6E6F62u);
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(knob), {1, 2, 3}, String());
  EXPECT_TRUE(read("Tessaly_Audio_KnobValue").empty());
  XDestroyWindow(user, reader);
}

namespace {

// Starts a drag of a swatch when pressed.
class DragFrom : public UI::Window {
 public:
  DragFrom(UI::Frame* f, std::vector<std::string>* log) : Window(f, nullptr, "From"), m_log(log) {
    setBounds(0, 0, 200, 100);
  }
  bool onMouseLeftPress(const Point&, unsigned) override {
    source = std::make_shared<UI::Native::DragSource>();
    source->setOperations(UI::Native::DragCopy);
    source->setDataProvider("Swatch", [](std::vector<unsigned char>& out) { out = {'r', 'e', 'd'}; });
    source->ended().connect([this](const Point&, unsigned op) { m_log->push_back("ended" + std::to_string(op)); });
    getFrame()->getHostWindow()->startDrag(source);
    source.reset();  // the host window keeps the drag's source
    return true;
  }
  std::shared_ptr<UI::Native::DragSource> source;

 private:
  std::vector<std::string>* m_log;
};

// Takes swatches.
class DropOn : public UI::Window {
 public:
  DropOn(UI::Frame* f, std::vector<std::string>* log) : Window(f, nullptr, "On"), m_log(log) {
    setBounds(0, 0, 200, 100);
    setAcceptedDragTypes({"Swatch"});
  }
  bool onDragEnter(const Point&, UI::Native::DragInfo&) override {
    m_log->push_back("enter");
    return true;
  }
  bool onDrop(const Point& p, UI::Native::DragInfo& drag) override {
    std::vector<uint8_t> bytes;
    drag.getData("Swatch", bytes);
    m_log->push_back("drop " + std::string(bytes.begin(), bytes.end()) + " at " + std::to_string(p.x) + "," +
                     std::to_string(p.y));
    return true;
  }

 private:
  std::vector<std::string>* m_log;
};

}  // namespace

TEST_F(X11Backend, ADragCarriesItsDataToAnotherWindowWithXdnd) {
  host->getFrame()->setRootWindow(nullptr);
  delete window;
  window = nullptr;
  auto* from = new DragFrom(frame, &log);
  (void)from;
  PlatformHostWindow target(canvas.get(), "Target", nullptr, nullptr);
  target.open(nullptr, nullptr, "Target", Rect(500, 699, 100, 199), false, true, HostWindowStyle(), false);
  target.getFrame()->setDrawEnabled(true);
  auto* on = new DropOn(target.getFrame(), &log);
  (void)on;
  ASSERT_TRUE(platform->pumpUntil([&] { return target.getPeer()->isShown(); }, 3000));
  moveTo(150, 150);
  button(1, true);
  ASSERT_TRUE(platform->pumpUntil([this] { return platform->getDragSourceState()->isDragging(); }, 3000));
  for (int x = 160; x <= 560; x += 40) {
    moveTo(x, 150);
    platform->pumpUntil([] { return false; }, 20);
  }
  moveTo(560, 160);
  platform->pumpUntil([] { return false; }, 50);
  button(1, false);
  ASSERT_TRUE(platform->pumpUntil([this] { return !log.empty() && log.back().rfind("ended", 0) == 0; }, 3000));
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "drop red at 60,60", "ended1"}));
}

TEST_F(X11Backend, FilesThatNoWindowTakesReachTheHostWindowsSignal) {
  host->getFrame()->setRootWindow(nullptr);
  delete window;
  window = nullptr;
  PlatformHostWindow target(canvas.get(), "Target", nullptr, nullptr);
  target.open(nullptr, nullptr, "Target", Rect(500, 699, 100, 199), false, true, HostWindowStyle(), false);
  target.registerFileDrops();
  std::vector<String> dropped;
  target.filesDropped.connect([&dropped](const std::vector<String>& p) { dropped = p; });
  ASSERT_TRUE(platform->pumpUntil([&] { return target.getPeer()->isShown(); }, 3000));
  struct FileDrag : UI::Window {
    using Window::Window;
    bool onMouseLeftPress(const Point&, unsigned) override {
      getFrame()->getHostWindow()->dragFile("/tmp/a b.wav", Point(0, 0), nullptr, Point(0, 0));
      return true;
    }
  };
  auto* from = new FileDrag(frame, nullptr, "Files");
  from->setBounds(0, 0, 200, 100);
  moveTo(150, 150);
  button(1, true);
  ASSERT_TRUE(platform->pumpUntil([this] { return platform->getDragSourceState()->isDragging(); }, 3000));
  for (int x = 200; x <= 600; x += 50) {
    moveTo(x, 150);
    platform->pumpUntil([] { return false; }, 20);
  }
  button(1, false);
  ASSERT_TRUE(platform->pumpUntil([&] { return !dropped.empty(); }, 3000));
  EXPECT_EQ(dropped, (std::vector<String>{"/tmp/a b.wav"}));
}

// ---- Cursors --------------------------------------------------------------------------------

TEST(X11Platform, TheHandsAreTheThemesGrabCursorsFallingBackToTheCoreFont) {
  using UI::NativeCursor;
  using Names = std::vector<std::string>;
  auto names = [](NativeCursor::Shape shape) {
    Names out;
    for (const char* n : UI::Native::x11CursorNames(shape)) out.push_back(n);
    return out;
  };
  EXPECT_EQ(Names({"grab", "hand2"}), names(NativeCursor::ShapeOpenHand));
  EXPECT_EQ(Names({"grabbing", "fleur"}), names(NativeCursor::ShapeClosedHand));
  EXPECT_EQ(Names({"hand2"}), names(NativeCursor::ShapePointingHand));
  EXPECT_EQ(Names({"left_ptr"}), names(NativeCursor::ShapeArrow));
  EXPECT_EQ(Names({"left_ptr"}), names(NativeCursor::ShapeImage)) << "an image cursor without its image";
}

namespace {

// Xcursor reads its search path once per process: from the start, this
// process looks for cursor themes only in a folder of its own, so the
// themes installed on the machine play no part and the core font answers
// what no test theme holds.
class CursorThemeRoot {
 public:
  CursorThemeRoot() {
    char pattern[] = "/tmp/tavro-cursor-themes-XXXXXX";
    if (mkdtemp(pattern)) path = pattern;
    setenv("XCURSOR_PATH", path.empty() ? "/nonexistent" : path.c_str(), 1);
    unsetenv("XCURSOR_THEME");
  }
  ~CursorThemeRoot() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  std::string path;
};

const CursorThemeRoot g_cursorThemes;

// A theme of that folder holding the given cursors (a 4 x 4 square each).
bool writeCursorTheme(const char* theme, const std::vector<const char*>& cursors) {
  if (g_cursorThemes.path.empty()) return false;
  const std::string dir = g_cursorThemes.path + "/" + theme + "/cursors";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return false;
  for (const char* cursor : cursors) {
    XcursorImages* images = XcursorImagesCreate(1);
    XcursorImage* image = XcursorImageCreate(4, 4);
    image->xhot = image->yhot = 1;
    for (int i = 0; i < 16; ++i) image->pixels[i] = 0xFF102030u;
    images->images[0] = image;
    images->nimage = 1;
    const bool saved = XcursorFilenameSaveImages((dir + "/" + cursor).c_str(), images) == XcursorTrue;
    XcursorImagesDestroy(images);
    if (!saved) return false;
  }
  return true;
}

}  // namespace

TEST_F(X11Backend, AWindowsHandCursorsComeFromTheThemeOrTheCoreFont) {
  // The pointer over a window with the open hand, then the closed hand.
  window->setCursor(UI::Cursor(UI::Cursor::OpenHand));
  moveTo(150, 150);
  ASSERT_TRUE(platform->pumpUntil([this] { return platform->getCursorName() == "hand2"; }, 3000))
      << "no theme: the core font's hand, not " << platform->getCursorName();
  window->setCursor(UI::Cursor(UI::Cursor::ClosedHand));
  moveTo(151, 151);
  ASSERT_TRUE(platform->pumpUntil([this] { return platform->getCursorName() == "fleur"; }, 3000))
      << platform->getCursorName();

  // With a theme that has them, the theme's "grab" and "grabbing".
  ASSERT_TRUE(writeCursorTheme("tavro-hands", {"grab", "grabbing"}));
  XcursorSetTheme(platform->getDisplay(), "tavro-hands");
  platform->setCursor(std::make_shared<UI::NativeCursor>(UI::NativeCursor::ShapeOpenHand));
  EXPECT_EQ("grab", platform->getCursorName());
  platform->setCursor(std::make_shared<UI::NativeCursor>(UI::NativeCursor::ShapeClosedHand));
  EXPECT_EQ("grabbing", platform->getCursorName());
  // A theme without the closed hand falls back for that one only.
  ASSERT_TRUE(writeCursorTheme("tavro-open-hand", {"grab"}));
  XcursorSetTheme(platform->getDisplay(), "tavro-open-hand");
  platform->setCursor(std::make_shared<UI::NativeCursor>(UI::NativeCursor::ShapeClosedHand));
  EXPECT_EQ("fleur", platform->getCursorName());
  platform->setCursor(std::make_shared<UI::NativeCursor>(UI::NativeCursor::ShapeOpenHand));
  EXPECT_EQ("grab", platform->getCursorName());
}

namespace {

// Opens the inline editor over itself from inside the handling of a press,
// as an edit field does.
class EditsOnPress : public UI::Window {
 public:
  EditsOnPress(UI::Frame* f, UI::Window* parent, std::vector<std::string>* log)
      : Window(f, parent, "Edits"), m_log(log) {
    setBounds(0, 60, 100, 20);
  }
  bool onMouseLeftPress(const Point&, unsigned) override {
    UI::Native::InlineEditRequest r;
    r.frame = getFrame();
    r.centre = Point(50, 70);
    r.text = "Old";
    const bool committed = UI::Native::editTextInline(r);
    m_log->push_back(committed ? std::string("committed ") + r.text.CStr() : std::string("cancelled"));
    return true;
  }

 private:
  std::vector<std::string>* m_log;
};

}  // namespace

// A click elsewhere that ends an edit reaches its window as a press and then
// its release, although both were queued before the edit ended.
TEST_F(X11Backend, AClickThatEndsAnEditIsAPressAndThenItsRelease) {
  new EditsOnPress(frame, window, &log);
  moveTo(150, 170);
  click(1);
  key(XK_x, true);
  key(XK_x, false);
  moveTo(250, 120);
  click(1);
  XSync(user, False);
  ASSERT_TRUE(pumpFor(4)) << ::testing::PrintToString(log);
  platform->pumpUntil([] { return false; }, 100);
  // The field's own release comes first; the release of the click that
  // ended the edit was queued, and handled while the edit closed, before
  // its press had been handed on.
  EXPECT_EQ(log, (std::vector<std::string>{"LeftRelease(50,70)0", "committed x", "LeftPress(150,20)0",
                                           "LeftRelease(150,20)0"}));
}

namespace {

// A dialog whose press does its work after ending the dialog, as a Save
// button that saves once its dialog has gone.
class EndsOnPress : public UI::Window, public UI::DialogWindow {
 public:
  EndsOnPress(UI::Frame* f, std::function<void()> press) : Window(f, nullptr, "Ends"), m_press(std::move(press)) {
    setBounds(0, 0, 100, 60);
  }
  bool onMouseLeftPress(const Point&, unsigned) override {
    m_press();
    return true;
  }

 private:
  std::function<void()> m_press;
};

}  // namespace

// The user clicks the window behind a dialog while the dialog's last press
// is still being handled: the click was queued behind that press, and it
// reaches the window once the dialog's modal run has let it take input.
class X11BackendDialog : public X11Backend {
 protected:
  // From the modal run: once the dialog has the keyboard, the user clicks it.
  void clickOnceItHasTheKeyboard(UI::Native::Dialog::Shell& shell) {
    auto* dialogHost = dynamic_cast<PlatformHostWindow*>(shell.getHostWindow());
    const unsigned long handle = dialogHost && dialogHost->getPeer() ? dialogHost->getPeer()->getHandle() : 0;
    if (!handle || platform->getKeyWindow() != handle) {
      platform->getMainLoop().post([this, &shell] { clickOnceItHasTheKeyboard(shell); });
      return;
    }
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(user, handle, DefaultRootWindow(user), 50, 30, &x, &y, &child);
    moveTo(x, y);
    click(1);
  }
};

// The dialog ends from the press's own handling, or from work it posted (as
// a press that ended an edit reaches its button).
class X11BackendDialogEnds : public X11BackendDialog, public ::testing::WithParamInterface<bool> {};

TEST_P(X11BackendDialogEnds, AClickQueuedWhileADialogEndsReachesTheWindowBehindIt) {
  auto* dialogFrame = new UI::Frame(canvas.get(), Point(0, 0), Rect(0, 0, 0, 0));
  std::shared_ptr<UI::Native::Dialog::Shell> shell;
  const std::function<void()> endAndWork = [&] {
    shell->requestEnd();
    moveTo(150, 120);
    click(1);
    XSync(user, False);
    // The click is in the program's queue before the press's work ends.
    XSync(platform->getDisplay(), False);
  };
  auto* dialog = new EndsOnPress(dialogFrame, [&] {
    if (GetParam())
      platform->getMainLoop().post(endAndWork);
    else
      endAndWork();
  });
  dialogFrame->setRootWindow(dialog);
  shell = std::make_shared<UI::Native::Dialog::Shell>(dialogFrame, host->getNativeView(), "Ends", "Ends",
                                                      HostWindowStyle(), Rect(400, 499, 300, 359), false);
  clickOnceItHasTheKeyboard(*shell);
  EXPECT_TRUE(shell->runModal(host->getNativeView()));
  EXPECT_EQ(frame->getInputBlockDepth(), 0);
  EXPECT_TRUE(pumpFor(2)) << ::testing::PrintToString(log);
  EXPECT_EQ(log, (std::vector<std::string>{"LeftPress(50,20)0", "LeftRelease(50,20)0"}));
}

// Work that waits on the server inside the press that ended a dialog (a
// draw waiting for its picture, a read of another program's data) is still
// answered: only the dialog's own turn hands the rest of its batch on.
TEST_F(X11BackendDialog, AWaitInsideThePressThatEndedADialogStillGetsItsEvents) {
  auto* dialogFrame = new UI::Frame(canvas.get(), Point(0, 0), Rect(0, 0, 0, 0));
  std::shared_ptr<UI::Native::Dialog::Shell> shell;
  bool moved = false;
  auto* dialog = new EndsOnPress(dialogFrame, [&] {
    shell->requestEnd();
    XMoveWindow(user, peer()->getHandle(), 160, 140);
    XSync(user, False);
    moved = platform->pumpUntil([&] { return peer()->getGeometry().left == 160; }, 3000);
  });
  dialogFrame->setRootWindow(dialog);
  shell = std::make_shared<UI::Native::Dialog::Shell>(dialogFrame, host->getNativeView(), "Ends", "Ends",
                                                      HostWindowStyle(), Rect(400, 499, 300, 359), false);
  clickOnceItHasTheKeyboard(*shell);
  EXPECT_TRUE(shell->runModal(host->getNativeView()));
  EXPECT_TRUE(moved) << "the wait inside the press never saw the window move";
}

INSTANTIATE_TEST_SUITE_P(X11Backend, X11BackendDialogEnds, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "FromPostedWork" : "FromThePress");
                         });
