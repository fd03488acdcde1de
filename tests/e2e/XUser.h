#pragma once

// A user at an X server: finds the windows another process shows by their
// names, reads their pixels, and clicks and types through XTest. Nothing
// here reaches into the program under test.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/GoldenImage.h"

// Xlib's macros would clash with the test framework's names: its types
// stay out of this header.
struct _XDisplay;

namespace e2e {

using XWindowId = unsigned long;

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  int centreX() const { return x + width / 2; }
  int centreY() const { return y + height / 2; }
  bool empty() const { return width <= 0 || height <= 0; }
};

struct FoundWindow {
  XWindowId id = 0;
  std::string name;
  ScreenRect rect;  // on the screen
  bool viewable = false;
  bool topLevel = false;  // a child of the root window
};

// Polls `done` every few milliseconds until it holds or the time is up.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

class XUser {
 public:
  explicit XUser(const std::string& display);
  ~XUser();
  XUser(const XUser&) = delete;
  XUser& operator=(const XUser&) = delete;

  bool connected() const { return display_ != nullptr; }
  bool hasXTest() const { return xtest_; }
  int screenWidth() const;
  int screenHeight() const;

  // Every window of the tree (depth first), with its name and place.
  std::vector<FoundWindow> windows();
  // The viewable windows whose name is `name`, outermost first.
  std::vector<FoundWindow> windowsNamed(const std::string& name);
  // The first viewable window named `name` that `accept` takes, within the
  // time limit; an id of 0 when none came.
  FoundWindow waitForWindow(const std::string& name, std::chrono::milliseconds limit,
                            const std::function<bool(const FoundWindow&)>& accept = {});
  // True when no viewable window named `name` is left within the limit.
  bool waitForWindowGone(const std::string& name, std::chrono::milliseconds limit);
  // The window that has the keyboard focus (0 when it follows the pointer).
  XWindowId focus();
  XWindowId root() const;
  // A window's place now; empty when it is gone.
  ScreenRect placeOf(XWindowId id);

  // The screen's pixels in a rectangle (0xAARRGGBB, alpha 255).
  golden::Pixels grab(const ScreenRect& r);
  golden::Pixels grabScreen();

  void moveTo(int x, int y);
  void click(int x, int y, unsigned button = 1);
  void doubleClick(int x, int y);
  // The same with modifier keys held ("ctrl+shift+alt").
  void doubleClickWith(const std::string& modifiers, int x, int y);
  // A press at one point, moves in steps, the release at another.
  void drag(int fromX, int fromY, int toX, int toY);
  // The window manager's close request (WM_DELETE_WINDOW) to a top-level
  // window, as its close box sends it.
  void closeWindow(XWindowId window);
  // Raises a top-level window above its siblings, as a window manager does
  // for a click on it.
  void raise(XWindowId window);
  // Gives a top-level window a new size, as a window manager does when
  // the user drags its border.
  void resize(XWindowId window, int width, int height);
  // The top-level windows from the bottom of the stack to its top.
  std::vector<XWindowId> stackingOrder();
  // One key by its keysym name ("Return", "F2", "a"), with modifiers named
  // "ctrl", "shift" or "alt" before it ("ctrl+i").
  void key(const std::string& chord);
  // Types printable ASCII text, with Shift where the keymap needs it.
  void type(const std::string& text);
  // Waits until the server has handled everything sent so far.
  void sync();
  // The pause between two input events of one gesture; a long one stands
  // for a test process the loaded machine keeps waiting.
  void setPace(std::chrono::milliseconds pace) { pace_ = pace; }

 private:
  void keyCode(unsigned code, bool down);
  void collect(XWindowId w, int depth, std::vector<FoundWindow>& out);

  void pace() const;

  _XDisplay* display_ = nullptr;
  bool xtest_ = false;
  std::chrono::milliseconds pace_{15};
};

// Differing pixels between two grabs of the same size (channel difference
// above `tolerance`); every pixel counts when the sizes differ.
size_t differingPixels(const golden::Pixels& a, const golden::Pixels& b, int tolerance = 8);
// Pixels whose colour is within `tolerance` of `argb`.
size_t pixelsOfColour(const golden::Pixels& p, uint32_t argb, int tolerance = 8);
// Pixels that are not within `tolerance` of the most common colour.
size_t pixelsOffBackground(const golden::Pixels& p, int tolerance = 8);

}  // namespace e2e
