/*
 * Acts on an X display through one Xlib connection, opened in the constructor and closed in the
 * destructor. Window lookups and waits rest on a fresh walk of the server's window tree, so their
 * results are snapshots that can be out of date at once. Gestures are built from XTest events that
 * Xlib buffers: where a flush stands decides which events reach the server together, and pace()
 * spaces the rest. Most lookups return something empty without a connection, while the gestures
 * need connected() to hold. The free functions at the end compare and count pixels of grabs.
 */
#include "tests/e2e/XUser.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

// Windows come and go while the tree is read: their errors are expected.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

// The pause between two input events of one gesture, as a hand makes it.
void XUser::pace() const { std::this_thread::sleep_for(pace_); }

// The condition is tested before the clock, so it runs at least once even with a limit of zero.
// The wait can overrun the limit by one sleep and the time the condition itself takes.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

XUser::XUser(const std::string& display) {
  // The handler is global to the process. Xlib's default one ends the process on an error such as
  // BadWindow, which a window closing during a walk can raise.
  XSetErrorHandler(&ignoreErrors);
  display_ = XOpenDisplay(display.c_str());
  if (!display_) return;
  int event = 0, error = 0, major = 0, minor = 0;
  xtest_ = XTestQueryExtension(display_, &event, &error, &major, &minor) == True;
}

XUser::~XUser() {
  if (display_) XCloseDisplay(display_);
}

int XUser::screenWidth() const { return DisplayWidth(display_, DefaultScreen(display_)); }
int XUser::screenHeight() const { return DisplayHeight(display_, DefaultScreen(display_)); }

void XUser::collect(XWindowId w, int depth, std::vector<FoundWindow>& out) {
  if (depth > 32) return;
  XWindowAttributes attributes;
  // A window destroyed since its parent was queried fails here and is left out together with its
  // subtree.
  if (!XGetWindowAttributes(display_, w, &attributes)) return;
  FoundWindow found;
  found.id = w;
  char* name = nullptr;
  if (XFetchName(display_, w, &name) && name) {
    found.name = name;
    XFree(name);
  }
  int x = 0, y = 0;
  Window child = 0;
  // The attributes give a position relative to the parent, so the window's own origin is
  // translated to root coordinates: a borderless child at 10,20 in a window at 100,50 is found at
  // 110,70.
  XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  found.rect = ScreenRect{x, y, attributes.width, attributes.height};
  // IsViewable also requires every ancestor to be mapped; a mapped child of a hidden window does
  // not count.
  found.viewable = attributes.map_state == IsViewable;
  found.topLevel = depth == 1;
  out.push_back(found);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, w, &root, &parent, &children, &count)) return;
  // Copied so that Xlib's list is freed before the recursion.
  std::vector<Window> list(children, children + count);
  if (children) XFree(children);
  for (Window c : list) collect(c, depth + 1, out);
}

std::vector<FoundWindow> XUser::windows() {
  std::vector<FoundWindow> out;
  if (!display_) return out;
  XSync(display_, False);
  collect(DefaultRootWindow(display_), 0, out);
  return out;
}

std::vector<FoundWindow> XUser::windowsNamed(const std::string& name) {
  std::vector<FoundWindow> out;
  for (const FoundWindow& w : windows())
    if (w.viewable && w.name == name) out.push_back(w);
  return out;
}

FoundWindow XUser::waitForWindow(const std::string& name, std::chrono::milliseconds limit,
                                 const std::function<bool(const FoundWindow&)>& accept) {
  // Keeps its id of 0 unless the poll below stores a match.
  FoundWindow result;
  waitUntil(
      [&] {
        for (const FoundWindow& w : windowsNamed(name))
          if (!w.rect.empty() && (!accept || accept(w))) {
            result = w;
            return true;
          }
        return false;
      },
      limit);
  return result;
}

bool XUser::waitForWindowGone(const std::string& name, std::chrono::milliseconds limit) {
  // Unmapping is enough to count as gone, and a window that never appeared passes at the first
  // poll.
  return waitUntil([&] { return windowsNamed(name).empty(); }, limit);
}

XWindowId XUser::focus() {
  if (!display_) return 0;
  Window w = 0;
  int revert = 0;
  XGetInputFocus(display_, &w, &revert);
  // PointerRoot is a marker and no window id; None is 0 already.
  return w == PointerRoot ? 0 : w;
}

XWindowId XUser::root() const { return display_ ? DefaultRootWindow(display_) : 0; }

ScreenRect XUser::placeOf(XWindowId id) {
  for (const FoundWindow& w : windows())
    if (w.id == id && w.viewable) return w.rect;
  return ScreenRect();
}

golden::Pixels XUser::grab(const ScreenRect& wanted) {
  golden::Pixels p;
  if (!display_) return p;
  // XGetImage fails for an area reaching off the screen, so the rectangle is clipped first. With x
  // = -5 and width 20 the result is 15 wide, and its column 0 is screen column 0, not -5.
  const int x0 = std::max(0, wanted.x), y0 = std::max(0, wanted.y);
  const int x1 = std::min(screenWidth(), wanted.x + wanted.width);
  const int y1 = std::min(screenHeight(), wanted.y + wanted.height);
  if (x1 <= x0 || y1 <= y0) return p;
  XSync(display_, False);
  // Reading from the root gives what the screen shows, including other windows that cover the
  // wanted one.
  XImage* image = XGetImage(display_, DefaultRootWindow(display_), x0, y0, unsigned(x1 - x0), unsigned(y1 - y0),
                            AllPlanes, ZPixmap);
  if (!image) return p;
  p.width = x1 - x0;
  p.height = y1 - y0;
  p.argb.resize(size_t(p.width) * size_t(p.height));
  // Taking the low 24 bits as red, green and blue relies on a visual with that layout. The top
  // byte is overwritten so that alpha is 255 whatever the server left there.
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.argb[size_t(y) * size_t(p.width) + size_t(x)] = 0xFF000000u | (uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu);
  XDestroyImage(image);
  return p;
}

golden::Pixels XUser::grabScreen() { return grab(ScreenRect{0, 0, screenWidth(), screenHeight()}); }

void XUser::moveTo(int x, int y) {
  // The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so the
  // server acts without one.
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  XFlush(display_);
}

void XUser::click(int x, int y, unsigned button) {
  moveTo(x, y);
  pace();
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  XFlush(display_);
  pace();
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
  XFlush(display_);
  pace();
}

void XUser::doubleClick(int x, int y) {
  moveTo(x, y);
  pace();
  // Both clicks reach the server in one flush: the server stamps the
  // presses, and a test process descheduled between two flushes would part
  // them by more than the double-click interval.
  for (int k = 0; k < 2; ++k) {
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  }
  XFlush(display_);
  pace();
}

void XUser::doubleClickWith(const std::string& modifiers, int x, int y) {
  static const std::map<std::string, KeySym> names = {
      {"ctrl", XK_Control_L}, {"shift", XK_Shift_L}, {"alt", XK_Alt_L}};
  std::vector<unsigned> held;
  std::stringstream in(modifiers);
  for (std::string part; std::getline(in, part, '+');) {
    auto m = names.find(part);
    // An unknown modifier name is skipped and the double click still happens.
    if (m == names.end()) continue;
    held.push_back(XKeysymToKeycode(display_, m->second));
    keyCode(held.back(), true);
  }
  pace();
  // The modifier presses are still queued here; the flush in moveTo sends them ahead of the
  // clicks.
  doubleClick(x, y);
  for (auto it = held.rbegin(); it != held.rend(); ++it) keyCode(*it, false);
  XFlush(display_);
  pace();
}

void XUser::closeWindow(XWindowId window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the message goes to the client that created the window, whatever
  // events it selected. Nothing here waits for the window to close, as the client may ask a
  // question first.
  XSendEvent(display_, window, False, NoEventMask, &e);
  XFlush(display_);
  pace();
}

void XUser::raise(XWindowId window) {
  XRaiseWindow(display_, window);
  XSync(display_, False);
  pace();
}

void XUser::resize(XWindowId window, int width, int height) {
  // X rejects a size of zero, and a negative one would turn into a huge unsigned value.
  XResizeWindow(display_, window, static_cast<unsigned>(std::max(1, width)), static_cast<unsigned>(std::max(1, height)));
  XSync(display_, False);
  pace();
}

std::vector<XWindowId> XUser::stackingOrder() {
  std::vector<XWindowId> out;
  if (!display_) return out;
  XSync(display_, False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // XQueryTree lists children from bottom to top. Unmapped windows are among them, unlike in
  // windowsNamed.
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return out;
  out.assign(children, children + count);
  if (children) XFree(children);
  return out;
}

void XUser::drag(int fromX, int fromY, int toX, int toY) {
  moveTo(fromX, fromY);
  pace();
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XFlush(display_);
  const int steps = 10;
  for (int k = 1; k <= steps; ++k) {
    pace();
    // Multiplying before dividing makes the last step land exactly on the target: from 100 to 125
    // the steps go 102, 105, 107 and so on to 125, where dividing first would stop at 120.
    moveTo(fromX + (toX - fromX) * k / steps, fromY + (toY - fromY) * k / steps);
  }
  pace();
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XFlush(display_);
  pace();
}

// Queued only: a key's press and release go out in one flush, as a test
// process descheduled between them would leave the key held past the
// server's autorepeat delay, and the program would take it more than once.
void XUser::keyCode(unsigned code, bool down) { XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime); }

// The last part is the key and those before it are modifiers, released in reverse order. Shift is
// not added for the key itself, so "A" presses the same key as "a"; type() does add it.
void XUser::key(const std::string& chord) {
  std::vector<std::string> parts;
  std::stringstream in(chord);
  for (std::string part; std::getline(in, part, '+');) parts.push_back(part);
  if (parts.empty()) return;
  static const std::map<std::string, KeySym> modifiers = {
      {"ctrl", XK_Control_L}, {"shift", XK_Shift_L}, {"alt", XK_Alt_L}};
  std::vector<unsigned> held;
  for (size_t k = 0; k + 1 < parts.size(); ++k) {
    auto m = modifiers.find(parts[k]);
    if (m == modifiers.end()) continue;
    held.push_back(XKeysymToKeycode(display_, m->second));
    keyCode(held.back(), true);
  }
  const KeySym sym = XStringToKeysym(parts.back().c_str());
  // A code of 0 stands for an unknown name or a keysym the keymap lacks. No key is pressed then,
  // but the modifiers are still released below.
  const unsigned code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
  if (code) {
    keyCode(code, true);
    keyCode(code, false);
  }
  for (auto it = held.rbegin(); it != held.rend(); ++it) keyCode(*it, false);
  XFlush(display_);
  pace();
}

void XUser::type(const std::string& text) {
  const unsigned shift = XKeysymToKeycode(display_, XK_Shift_L);
  for (char c : text) {
    // Printable ASCII characters are their own keysyms.
    const KeySym sym = static_cast<KeySym>(static_cast<unsigned char>(c));
    const unsigned code = XKeysymToKeycode(display_, sym);
    if (!code) continue;
    // Compares with the keysym the key gives unmodified. On a US keymap "!" shares its key with
    // "1", so the lookup gives "1" and Shift is held; for "1" itself it is not.
    const bool shifted = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(code), 0, 0) != sym;
    if (shifted) keyCode(shift, true);
    keyCode(code, true);
    keyCode(code, false);
    if (shifted) keyCode(shift, false);
    XFlush(display_);
    pace();
  }
}

void XUser::sync() {
  if (display_) XSync(display_, False);
}

size_t differingPixels(const golden::Pixels& a, const golden::Pixels& b, int tolerance) {
  // The larger count is returned, so an empty grab against a full one differs in every pixel,
  // while two empty grabs differ in none.
  if (a.width != b.width || a.height != b.height) return std::max(a.argb.size(), b.argb.size());
  size_t n = 0;
  for (size_t i = 0; i < a.argb.size(); ++i)
    if (golden::channelDifference(a.argb[i], b.argb[i]) > tolerance) ++n;
  return n;
}

size_t pixelsOfColour(const golden::Pixels& p, uint32_t argb, int tolerance) {
  size_t n = 0;
  for (uint32_t v : p.argb)
    if (golden::channelDifference(v, argb) <= tolerance) ++n;
  return n;
}

size_t pixelsOffBackground(const golden::Pixels& p, int tolerance) {
  // Without pixels there is no most common colour to dereference below.
  if (p.argb.empty()) return 0;
  std::map<uint32_t, size_t> counts;
  for (uint32_t v : p.argb) ++counts[v];
  const auto most =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  // The background is the most frequent exact value, the lowest one on a tie, and the tolerance
  // widens it afterwards. Of 100 pixels with 90 of one value, 4 close to it and 6 far from it, 6
  // are counted.
  return p.argb.size() - pixelsOfColour(p, most->first, tolerance);
}

}  // namespace e2e
