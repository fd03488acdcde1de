// The test user's input as a window of the server sees it, from a slow
// hand: a loaded machine may keep the test process waiting between two
// events of one gesture for longer than the server's autorepeat delay or
// the program's double-click interval.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/XUser.h"
#include "ui/cocoa/tests/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;

// A window of its own connection that holds the keyboard and counts what
// reaches it.
class Receiver {
 public:
  explicit Receiver(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 200, 0, 0, 0);
    XSelectInput(display_, window_, KeyPressMask | ButtonPressMask | StructureNotifyMask);
    XMapWindow(display_, window_);
    for (XEvent e; XWindowEvent(display_, window_, StructureNotifyMask, &e), e.type != MapNotify;) {
    }
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
  }
  ~Receiver() {
    if (display_) XCloseDisplay(display_);
  }
  bool ready() const { return display_ != nullptr; }

  // The key presses (by keysym) and button presses (with their server
  // times) that came so far.
  void collect(std::vector<KeySym>& keys, std::vector<Time>& presses) {
    XSync(display_, False);
    while (XPending(display_)) {
      XEvent e;
      XNextEvent(display_, &e);
      if (e.type == KeyPress) keys.push_back(XLookupKeysym(&e.xkey, 0));
      if (e.type == ButtonPress) presses.push_back(e.xbutton.time);
    }
  }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

TEST(EndToEndUser, KeysAndDoubleClicksArriveWholeFromASlowHand) {
  ASSERT_FALSE(xvfb_test::XvfbServer::program().empty()) << "Xvfb is not installed (scripts/install-deps)";
  xvfb_test::XvfbServer server;
  ASSERT_TRUE(server.isRunning());
  Receiver window(server.display());
  ASSERT_TRUE(window.ready());
  e2e::XUser user(server.display());
  ASSERT_TRUE(user.connected() && user.hasXTest());
  // Longer than the server's autorepeat delay (660 ms) and the program's
  // double-click interval (500 ms).
  user.setPace(1000ms);

  std::vector<KeySym> keys;
  std::vector<Time> presses;
  user.key("space");
  user.key("ctrl+q");
  user.doubleClick(100, 100);
  // The events are the server's once it has answered.
  user.sync();
  window.collect(keys, presses);
  EXPECT_EQ(keys, (std::vector<KeySym>{XK_space, XK_Control_L, XK_q})) << keys.size() << " key presses";
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_LT(presses[1] - presses[0], 100u) << "the double click's presses are apart by " << presses[1] - presses[0]
                                           << " ms";
}

}  // namespace
