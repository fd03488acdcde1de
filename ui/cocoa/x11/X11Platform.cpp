#include "ui/cocoa/x11/X11Platform.h"

#include <poll.h>
#include <unistd.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <exception>
#include <mutex>

#include "ui/cocoa/Drag.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/PlatformHostWindow.h"
#include "ui/cocoa/x11/X11Clipboard.h"
#include "ui/cocoa/x11/X11Dnd.h"
#include "ui/cocoa/x11/X11Property.h"
#include "ui/core/Cursor.h"
#include "ui/core/DrawingScope.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DIBits.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/shape.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

namespace UI {
namespace Native {

// ---- Errors ---------------------------------------------------------------------
//
// Xlib's default handler ends the process; this one counts the errors of
// each connection (a failed shared-memory attach, a focus request on a
// window that went away) so that the code can fall back and tests can check.

namespace {

struct ErrorCounts {
  std::mutex mutex;
  std::map<Display*, std::pair<int, int>> counts;  // errors, last code
};

// Never destroyed: windows that the platform deletes at exit may still
// report errors after the static objects are gone.
ErrorCounts& errorCounts() {
  static ErrorCounts* counts = new ErrorCounts;
  return *counts;
}

int onXError(Display* pDisplay, XErrorEvent* e) {
  ErrorCounts& c = errorCounts();
  std::lock_guard<std::mutex> lock(c.mutex);
  auto& entry = c.counts[pDisplay];
  ++entry.first;
  entry.second = e->error_code;
  return 0;
}

Rect rectOf(int x, int y, int w, int h) { return Rect(x, x + w - 1, y, y + h - 1); }

// ---- The lost connection ----------------------------------------------------------
//
// Xlib calls its I/O error handler when a connection breaks and then calls
// exit(1): its exit handlers would join threads that wait to be told to
// stop, and close windows over the broken connection. This handler never
// returns: once the program's own handler has run, the process ends.

struct LostHandler {
  std::mutex mutex;
  std::function<void(const std::string&)> handler;
};

// Never destroyed, as the error counts.
LostHandler& lostHandler() {
  static LostHandler* handler = new LostHandler;
  return *handler;
}

std::atomic<bool> g_connectionLost{false};
thread_local bool t_endingForLoss = false;

int onXIOError(Display* pDisplay) {
  // The handler's own work met the broken connection again: end now.
  if (t_endingForLoss) ::_exit(1);
  // Another thread is ending the process for it.
  if (g_connectionLost.exchange(true))
    for (;;) ::pause();
  t_endingForLoss = true;
  const char* name = pDisplay ? DisplayString(pDisplay) : nullptr;
  const std::string why =
      std::string("the connection to the X server ") + (name && *name ? name : "(unnamed)") + " was lost";
  std::function<void(const std::string&)> handler;
  {
    LostHandler& h = lostHandler();
    std::lock_guard<std::mutex> lock(h.mutex);
    handler = h.handler;
  }
  if (handler) {
    try {
      handler(why);
    } catch (...) {
      std::fprintf(stderr, "%s; what was to be done at the loss failed\n", why.c_str());
    }
  } else {
    std::fprintf(stderr, "%s\n", why.c_str());
  }
  ::_exit(1);
}

}  // namespace

void setDisplayLostHandler(std::function<void(const std::string& why)> handler) {
  LostHandler& h = lostHandler();
  std::lock_guard<std::mutex> lock(h.mutex);
  h.handler = std::move(handler);
  XSetIOErrorHandler(onXIOError);
}

int X11PlatformSupport::getErrorCount() const {
  ErrorCounts& c = errorCounts();
  std::lock_guard<std::mutex> lock(c.mutex);
  auto it = c.counts.find(m_pDisplay);
  return it == c.counts.end() ? 0 : it->second.first;
}

int X11PlatformSupport::getLastErrorCode() const {
  ErrorCounts& c = errorCounts();
  std::lock_guard<std::mutex> lock(c.mutex);
  auto it = c.counts.find(m_pDisplay);
  return it == c.counts.end() ? 0 : it->second.second;
}

// ---- Conversions ---------------------------------------------------------------------

unsigned modifiersForState(unsigned state) {
  unsigned m = 0;
  if (state & ShiftMask) m |= NativeShift;
  if (state & ControlMask) m |= NativeCommand;
  if (state & Mod4Mask) m |= NativeControl;
  if (state & Mod1Mask) m |= NativeOption;
  if (state & LockMask) m |= NativeCapsLock;
  return m;
}

unsigned short characterForKeysym(unsigned long keysym) {
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<unsigned short>(0xF704 + (keysym - XK_F1));
  switch (keysym) {
    case XK_Return: return 13;
    case XK_KP_Enter: return 3;
    case XK_Tab: return 9;
    case XK_ISO_Left_Tab: return 25;
    case XK_Escape: return 27;
    case XK_BackSpace: return 127;
    case XK_Delete:
    case XK_KP_Delete: return 0xF728;
    case XK_Up:
    case XK_KP_Up: return 0xF700;
    case XK_Down:
    case XK_KP_Down: return 0xF701;
    case XK_Left:
    case XK_KP_Left: return 0xF702;
    case XK_Right:
    case XK_KP_Right: return 0xF703;
    case XK_Home:
    case XK_KP_Home: return 0xF729;
    case XK_End:
    case XK_KP_End: return 0xF72B;
    case XK_Prior:
    case XK_KP_Prior: return 0xF72C;
    case XK_Next:
    case XK_KP_Next: return 0xF72D;
    case XK_Insert:
    case XK_KP_Insert: return 0xF746;
    case XK_KP_Space: return 32;
    default: break;
  }
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<unsigned short>('0' + (keysym - XK_KP_0));
  if (keysym >= 0x20 && keysym <= 0x7E) return static_cast<unsigned short>(keysym);
  if (keysym >= 0xA0 && keysym <= 0xFF) return static_cast<unsigned short>(keysym);
  if ((keysym & 0xFF000000ul) == 0x01000000ul && (keysym & 0x00FFFFFFul) <= 0xFFFF)
    return static_cast<unsigned short>(keysym & 0xFFFF);
  return 0;
}

double scaleForResources(const char* resources) {
  if (!resources) return 1.0;
  const char* p = std::strstr(resources, "Xft.dpi:");
  if (!p) return 1.0;
  const double dpi = std::atof(p + 8);
  if (!(dpi > 0)) return 1.0;
  // The exact ratio: 120 dpi is 1.25, not a whole scale.
  const double scale = dpi / 96.0;
  return scale < 1.0 ? 1.0 : scale;
}

double limitedScale(double resourceScale, double limit) {
  const double scale = limit > 0.0 && limit < resourceScale ? limit : resourceScale;
  return scale < kMinimumScale ? kMinimumScale : scale;
}

// ---- Displays from XRandR -----------------------------------------------------------------

class X11DisplaySource : public DisplaySource {
 public:
  // The displays in interface units: their pixels divided by the scale.
  X11DisplaySource(Display* pDisplay, const double* pScale) : m_pDisplay(pDisplay), m_pScale(pScale) {}

  bool getDisplaysWithRect(double x, double y, double width, double height,
                           std::vector<DisplayInfo>& out) const override {
    out.clear();
    for (const DisplayInfo& d : list()) {
      if (x < d.x + d.width && d.x < x + width && y < d.y + d.height && d.y < y + height) out.push_back(d);
    }
    return true;
  }
  bool getMainDisplay(DisplayInfo& out) const override {
    const std::vector<DisplayInfo> all = list();
    if (all.empty()) return false;
    out = all.front();
    return true;
  }

 private:
  std::vector<DisplayInfo> list() const {
    std::vector<DisplayInfo> result;
    const Window root = DefaultRootWindow(m_pDisplay);
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(m_pDisplay, &eventBase, &errorBase)) {
      XRRScreenResources* res = XRRGetScreenResourcesCurrent(m_pDisplay, root);
      if (res) {
        const RROutput primary = XRRGetOutputPrimary(m_pDisplay, root);
        for (int i = 0; i < res->ncrtc; ++i) {
          XRRCrtcInfo* crtc = XRRGetCrtcInfo(m_pDisplay, res, res->crtcs[i]);
          if (!crtc) continue;
          if (crtc->width > 0 && crtc->height > 0 && crtc->mode != 0) {
            DisplayInfo d;
            d.id = static_cast<unsigned>(res->crtcs[i]);
            d.x = crtc->x;
            d.y = crtc->y;
            d.width = crtc->width;
            d.height = crtc->height;
            bool isPrimary = false;
            for (int o = 0; o < crtc->noutput; ++o) isPrimary = isPrimary || crtc->outputs[o] == primary;
            if (isPrimary)
              result.insert(result.begin(), d);
            else
              result.push_back(d);
          }
          XRRFreeCrtcInfo(crtc);
        }
        XRRFreeScreenResources(res);
      }
    }
    if (result.empty()) {
      DisplayInfo d;
      d.width = DisplayWidth(m_pDisplay, DefaultScreen(m_pDisplay));
      d.height = DisplayHeight(m_pDisplay, DefaultScreen(m_pDisplay));
      result.push_back(d);
    }
    const double scale = m_pScale && *m_pScale > 0.0 ? *m_pScale : 1.0;
    for (DisplayInfo& d : result) {
      d.x /= scale;
      d.y /= scale;
      d.width /= scale;
      d.height /= scale;
    }
    return result;
  }

  Display* m_pDisplay;
  const double* m_pScale;
};

// ---- Platform ---------------------------------------------------------------------------

PlatformSupportFactoryImpl* createX11PlatformSupport() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return nullptr;
  return X11PlatformSupport::open(nullptr);
}

X11PlatformSupport* X11PlatformSupport::open(const char* displayName) {
  static std::once_flag threads;
  std::call_once(threads, [] { XInitThreads(); });
  Display* pDisplay = XOpenDisplay(displayName);
  if (!pDisplay) return nullptr;
  return new X11PlatformSupport(pDisplay);
}

X11PlatformSupport::X11PlatformSupport(Display* pDisplay) : m_pDisplay(pDisplay) {
  XSetErrorHandler(onXError);
  m_nScreen = DefaultScreen(m_pDisplay);
  m_root = RootWindow(m_pDisplay, m_nScreen);
  XVisualInfo wanted;
  wanted.screen = m_nScreen;
  wanted.c_class = TrueColor;
  wanted.depth = 24;
  int count = 0;
  XVisualInfo* infos = XGetVisualInfo(m_pDisplay, VisualScreenMask | VisualClassMask | VisualDepthMask, &wanted, &count);
  m_pVisual = DefaultVisual(m_pDisplay, m_nScreen);
  m_nDepth = DefaultDepth(m_pDisplay, m_nScreen);
  for (int i = 0; i < count; ++i) {
    if (infos[i].red_mask == 0xFF0000 && infos[i].green_mask == 0xFF00 && infos[i].blue_mask == 0xFF) {
      m_pVisual = infos[i].visual;
      m_nDepth = infos[i].depth;
      break;
    }
  }
  if (infos) XFree(infos);
  m_colormap = XCreateColormap(m_pDisplay, m_root, static_cast<Visual*>(m_pVisual), AllocNone);
  int major = 0, minor = 0;
  Bool pixmaps = False;
  m_bShmAvailable = XShmQueryVersion(m_pDisplay, &major, &minor, &pixmaps) == True;
  if (m_bShmAvailable) m_nShmCompletion = XShmGetEventBase(m_pDisplay) + ShmCompletion;
  const char* noShm = std::getenv("TAVRO_X11_NO_SHM");
  if (noShm && *noShm && std::strcmp(noShm, "0") != 0) m_bShmAllowed = false;
  readScale();
  // Changes of the resources (Xft.dpi) come as property changes of the root.
  XWindowAttributes rootAttributes;
  if (XGetWindowAttributes(m_pDisplay, m_root, &rootAttributes))
    XSelectInput(m_pDisplay, m_root, rootAttributes.your_event_mask | PropertyChangeMask);
  installDisplays();
  openXInput2();
  m_pDragSource = std::make_unique<XdndState>(this, nullptr);
  m_pClipboard = std::make_shared<X11Clipboard>(this);
  Util::SetPasteboardBackend(m_pClipboard);
}

X11PlatformSupport::~X11PlatformSupport() {
  // Views and windows queued for deletion go while the connection is open.
  getMainLoop().clear();
  m_pDragSource.reset();
  Util::SetPasteboardBackend(nullptr);
  m_pClipboard.reset();
  if (m_pDisplays) setDisplaySource(nullptr);
  m_pDisplays.reset();
  if (m_currentCursor) XFreeCursor(m_pDisplay, m_currentCursor);
  if (m_colormap) XFreeColormap(m_pDisplay, m_colormap);
  XCloseDisplay(m_pDisplay);
  ErrorCounts& c = errorCounts();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.counts.erase(m_pDisplay);
}

void X11PlatformSupport::readScale() {
  m_fResourceScale = scaleForResources(XResourceManagerString(m_pDisplay));
  m_fScale = limitedScale(m_fChosenScale > 0.0 ? m_fChosenScale : m_fResourceScale, m_fScaleLimit);
}

void X11PlatformSupport::limitInterfaceScale(double limit) {
  m_fScaleLimit = std::isfinite(limit) && limit > 0.0 ? limit : 0.0;
  const double scale = limitedScale(m_fChosenScale > 0.0 ? m_fChosenScale : m_fResourceScale, m_fScaleLimit);
  if (scale == m_fScale) return;
  m_fScale = scale;
  for (auto& entry : m_peers) entry.second->scaleChanged();
}

void X11PlatformSupport::chooseInterfaceScale(double scale) {
  m_fChosenScale = std::isfinite(scale) && scale > 0.0 ? std::min(kMaximumScale, std::max(kMinimumScale, scale)) : 0.0;
  m_fScaleLimit = 0.0;
  const double now = limitedScale(m_fChosenScale > 0.0 ? m_fChosenScale : m_fResourceScale, m_fScaleLimit);
  if (now == m_fScale) return;
  m_fScale = now;
  for (auto& entry : m_peers) entry.second->scaleChanged();
}

void X11PlatformSupport::resourcesChanged() {
  // The resource string that the connection read at its start is stale:
  // the root window's property holds the new one.
  std::string text;
  bytesOf(readProperty(m_pDisplay, m_root, atom("RESOURCE_MANAGER"), XA_STRING, 1 << 20, false), text);
  m_fResourceScale = scaleForResources(text.c_str());
  const double scale = limitedScale(m_fChosenScale > 0.0 ? m_fChosenScale : m_fResourceScale, m_fScaleLimit);
  if (scale == m_fScale) return;
  m_fScale = scale;
  // The windows keep their size in points: their pixels change, and so does
  // the whole picture.
  for (auto& entry : m_peers) entry.second->scaleChanged();
}

void X11PlatformSupport::openXInput2() {
  const char* noXi = std::getenv("TAVRO_X11_NO_XI2");
  if (noXi && *noXi && std::strcmp(noXi, "0") != 0) m_bXiAllowed = false;
  int opcode = 0, eventBase = 0, errorBase = 0;
  if (!XQueryExtension(m_pDisplay, "XInputExtension", &opcode, &eventBase, &errorBase)) return;
  // Scroll axes came with version 2.1.
  int major = 2, minor = 1;
  if (XIQueryVersion(m_pDisplay, &major, &minor) != Success || (major == 2 && minor < 1)) return;
  m_nXiOpcode = opcode;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {0};
  XISetMask(bits, XI_HierarchyChanged);
  XISetMask(bits, XI_DeviceChanged);
  XIEventMask mask;
  mask.deviceid = XIAllDevices;
  mask.mask_len = sizeof(bits);
  mask.mask = bits;
  XISelectEvents(m_pDisplay, m_root, &mask, 1);
  refreshScrollDevices();
}

void X11PlatformSupport::refreshScrollDevices() {
  if (!hasXInput2()) return;
  m_scroll.clear();
  readScrollDevices();
}

void X11PlatformSupport::retakeScrollBaselines() {
  // The server's present values, so that the first notch after the return
  // counts; an axis it does not report starts from its next value.
  m_scroll.forgetBaselines();
  if (hasXInput2()) readScrollDevices();
}

void X11PlatformSupport::readScrollDevices() {
  int count = 0;
  XIDeviceInfo* devices = XIQueryDevice(m_pDisplay, XIAllDevices, &count);
  if (!devices) return;
  for (int i = 0; i < count; ++i) {
    std::vector<ScrollValuators::Axis> axes;
    std::map<int, double> values;
    for (int c = 0; c < devices[i].num_classes; ++c) {
      const XIAnyClassInfo* any = devices[i].classes[c];
      if (any->type == XIScrollClass) {
        const auto* scroll = reinterpret_cast<const XIScrollClassInfo*>(any);
        ScrollValuators::Axis a;
        a.number = scroll->number;
        a.horizontal = scroll->scroll_type == XIScrollTypeHorizontal;
        a.increment = scroll->increment;
        axes.push_back(a);
      } else if (any->type == XIValuatorClass) {
        const auto* valuator = reinterpret_cast<const XIValuatorClassInfo*>(any);
        values[valuator->number] = valuator->value;
      }
    }
    if (!axes.empty()) m_scroll.setDevice(devices[i].deviceid, axes, values);
  }
  XIFreeDeviceInfo(devices);
}

namespace {

// The core state of an XInput2 event: modifiers and the buttons 1 to 5.
unsigned coreState(const XIDeviceEvent& e) {
  unsigned state = static_cast<unsigned>(e.mods.effective) & 0xFFu;
  for (int b = 1; b <= 5; ++b)
    if (b < e.buttons.mask_len * 8 && XIMaskIsSet(e.buttons.mask, b)) state |= Button1Mask << (b - 1);
  return state;
}

}  // namespace

void X11PlatformSupport::handleDeviceEvent(int evtype, const void* deviceEvent) {
  const XIDeviceEvent& d = *static_cast<const XIDeviceEvent*>(deviceEvent);
  ++m_nDeviceEvents;
  XEvent c;
  std::memset(&c, 0, sizeof(c));
  // The fields that the core button and motion events share.
  c.xbutton.serial = d.serial;
  c.xbutton.send_event = d.send_event;
  c.xbutton.display = d.display;
  c.xbutton.window = d.event;
  c.xbutton.root = d.root;
  c.xbutton.subwindow = d.child;
  c.xbutton.time = d.time;
  c.xbutton.x = static_cast<int>(std::floor(d.event_x));
  c.xbutton.y = static_cast<int>(std::floor(d.event_y));
  c.xbutton.x_root = static_cast<int>(std::floor(d.root_x));
  c.xbutton.y_root = static_cast<int>(std::floor(d.root_y));
  c.xbutton.state = coreState(d);
  c.xbutton.same_screen = True;
  if (evtype == XI_ButtonPress || evtype == XI_ButtonRelease) {
    if (d.detail >= 4 && d.detail <= 7 && (d.flags & XIPointerEmulated)) {
      // The server made these buttons from a scroll that its valuators
      // reported already.
      if (evtype == XI_ButtonPress) ++m_nEmulatedWheelButtons;
      return;
    }
    c.xbutton.type = evtype == XI_ButtonPress ? ButtonPress : ButtonRelease;
    c.xbutton.button = static_cast<unsigned>(d.detail);
    handleEvent(c);
    return;
  }
  if (evtype != XI_Motion) return;
  std::vector<std::pair<int, double>> valuators;
  bool onlyScroll = true;
  const double* value = d.valuators.values;
  for (int i = 0; i < d.valuators.mask_len * 8; ++i) {
    if (!XIMaskIsSet(d.valuators.mask, i)) continue;
    valuators.emplace_back(i, *value++);
    if (!m_scroll.isScrollAxis(d.sourceid, i)) onlyScroll = false;
  }
  double dx = 0, dy = 0;
  if (m_scroll.take(d.sourceid, valuators, dx, dy)) {
    m_lastTime = d.time;
    setEventState(c.xbutton.state);
    if (X11WindowPeer* p = findPeer(d.event)) {
      ++m_nPreciseScrolls;
      p->deliverWheel(d.event_x, d.event_y, c.xbutton.state, dx, dy, true);
    }
  }
  if (onlyScroll && !valuators.empty()) return;
  c.xmotion.type = MotionNotify;
  c.xmotion.is_hint = NotifyNormal;
  handleEvent(c);
}

void X11PlatformSupport::installDisplays() {
  m_pDisplays = std::make_unique<X11DisplaySource>(m_pDisplay, &m_fScale);
  setDisplaySource(m_pDisplays.get());
}

unsigned long X11PlatformSupport::atom(const char* name) {
  auto it = m_atoms.find(name);
  if (it != m_atoms.end()) return it->second;
  const Atom a = XInternAtom(m_pDisplay, name, False);
  m_atoms[name] = a;
  return a;
}

int X11PlatformSupport::getConnectionFd() { return ConnectionNumber(m_pDisplay); }

bool X11PlatformSupport::hasQueuedEvents() { return XPending(m_pDisplay) > 0; }

bool X11PlatformSupport::dispatchConnection() {
  bool any = false;
  while (XPending(m_pDisplay) > 0) {
    // A modal loop that has ended (by this batch's last event, or by work
    // the turn ran before) hands the rest to the loop that called it.
    if (m_nPumpDepth == 0 && getMainLoop().isInnermostDone()) break;
    XEvent e;
    XNextEvent(m_pDisplay, &e);
    any = true;
    handleEvent(e);
    if (takeDispatchBreak()) break;
  }
  XFlush(m_pDisplay);
  return any;
}

void X11PlatformSupport::repaintExposed() noexcept {
  // Not from inside a draw: the exposures wait for the turn's display pass.
  if (DrawingScope::active()) return;
  const DrawingScope drawing;
  try {
    XSync(m_pDisplay, False);
    std::vector<FrameView*> views;
    XEvent e;
    while (XCheckTypedEvent(m_pDisplay, Expose, &e)) {
      handleEvent(e);
      X11WindowPeer* p = findPeer(e.xexpose.window);
      FrameView* view = p ? p->getView() : nullptr;
      if (view && std::find(views.begin(), views.end(), view) == views.end()) views.push_back(view);
    }
    // A view may go while another draws: each is looked up again.
    for (FrameView* view : views) {
      for (const auto& entry : m_peers)
        if (entry.second->getView() == view) {
          view->displayIfNeeded();
          break;
        }
    }
  } catch (const std::exception& e) {
    ++m_nRepaintFailures;
    std::fprintf(stderr, "Tavro UI: drawing what a hidden window uncovered failed: %s\n", e.what());
  } catch (...) {
    ++m_nRepaintFailures;
    std::fprintf(stderr, "Tavro UI: drawing what a hidden window uncovered failed\n");
  }
  XFlush(m_pDisplay);
}

bool X11PlatformSupport::pumpUntil(const std::function<bool()>& pred, int timeoutMs) {
  // A wait of its own: it dispatches whatever a modal loop around it left.
  struct Pumping {
    int& depth;
    explicit Pumping(int& d) : depth(d) { ++depth; }
    ~Pumping() { --depth; }
  } pumping(m_nPumpDepth);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  XSync(m_pDisplay, False);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    if (!dispatchConnection()) {
      XFlush(m_pDisplay);
      getMainLoop().turn(false);
      struct timespec ts = {0, 1000000};
      nanosleep(&ts, nullptr);
    }
  }
  return true;
}

bool X11PlatformSupport::takeCompletionsUntil(const std::function<bool()>& pred, int timeoutMs, int errorsBefore) {
  if (pred()) return true;
  if (m_nShmCompletion < 0) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool synced = false;
  XFlush(m_pDisplay);
  XEvent e;
  while (!pred()) {
    // Reads what the connection holds into the queue and takes the first
    // completion; everything else keeps its place.
    if (XCheckTypedEvent(m_pDisplay, m_nShmCompletion, &e)) {
      if (X11WindowPeer* p = findPeer(reinterpret_cast<XShmCompletionEvent&>(e).drawable)) ++p->m_nCompletions;
      continue;
    }
    // Once the server has handled every request, a put it reported an
    // error for gets no completion.
    if (!synced) {
      XSync(m_pDisplay, False);
      synced = true;
      continue;
    }
    if (getErrorCount() != errorsBefore) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ++m_nCompletionTimeouts;
      return false;
    }
    pollfd fd{ConnectionNumber(m_pDisplay), POLLIN, 0};
    ::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 10)));
  }
  return true;
}

bool X11PlatformSupport::takeSelectionNotify(unsigned long window, XEvent& out) {
  for (auto it = m_selectionNotifies.begin(); it != m_selectionNotifies.end(); ++it) {
    if (it->first != window) continue;
    std::memcpy(&out, it->second.data(), sizeof(XEvent));
    m_selectionNotifies.erase(it);
    return true;
  }
  return XCheckTypedWindowEvent(m_pDisplay, window, SelectionNotify, &out) == True;
}

X11WindowPeer* X11PlatformSupport::findPeer(unsigned long window) const {
  auto it = m_peers.find(window);
  return it == m_peers.end() ? nullptr : it->second;
}

void X11PlatformSupport::peerCreated(X11WindowPeer* p) { m_peers[p->getHandle()] = p; }

void X11PlatformSupport::peerDestroyed(X11WindowPeer* p) {
  // The server ends a grab whose window goes away.
  if (m_grabWindow == p->getHandle()) {
    m_grabWindow = 0;
    m_pGrabView = nullptr;
    m_bGrabPending = false;
    m_bGrabbed = false;
  }
  m_peers.erase(p->getHandle());
  if (m_keyWindow == p->getHandle()) m_keyWindow = 0;
}

bool X11PlatformSupport::grabPointer(NativeView* pView) {
  const unsigned long window = pView ? pView->getNativeHandle() : 0;
  X11WindowPeer* peer = findPeer(window);
  if (!peer) return false;
  m_pGrabView = pView;
  m_grabWindow = window;
  m_bGrabbed = false;
  // Only a window that is mapped can hold a grab: a new pop-up takes it when
  // its map arrives.
  m_bGrabPending = !peer->m_bMapped;
  if (!m_bGrabPending) takeGrab(window);
  return m_grabWindow != 0;
}

void X11PlatformSupport::takeGrab(unsigned long window) {
  // Owner events: presses on this process's windows reach them as usual;
  // the others come to the grab window, outside its rectangle.
  const int result = XGrabPointer(m_pDisplay, window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                  GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  m_bGrabPending = false;
  if (result == GrabSuccess) {
    m_bGrabbed = true;
  } else {
    ++m_nGrabFailures;
    m_grabWindow = 0;
    m_pGrabView = nullptr;
  }
  XFlush(m_pDisplay);
}

void X11PlatformSupport::windowMapped(unsigned long window) {
  if (m_bGrabPending && window == m_grabWindow) takeGrab(window);
}

void X11PlatformSupport::releasePointerGrab(NativeView* pView) {
  if (!pView || pView != m_pGrabView) return;
  if (m_bGrabbed) XUngrabPointer(m_pDisplay, CurrentTime);
  m_pGrabView = nullptr;
  m_grabWindow = 0;
  m_bGrabPending = false;
  m_bGrabbed = false;
  XFlush(m_pDisplay);
}

void X11PlatformSupport::setKeyWindow(unsigned long w) {
  if (w == m_keyWindow) return;
  X11WindowPeer* old = findPeer(m_keyWindow);
  m_keyWindow = w;
  if (old && old->getHostWindow()) old->getHostWindow()->windowDidResignKey();
  X11WindowPeer* now = findPeer(w);
  if (now && now->getHostWindow()) now->getHostWindow()->windowDidBecomeKey();
}

void X11PlatformSupport::handleEvent(XEvent& e) {
  if (e.type == KeyPress || e.type == KeyRelease || e.type == ButtonPress || e.type == ButtonRelease ||
      e.type == MotionNotify) {
    m_lastTime = e.xkey.time;
    setEventState(e.xkey.state);
  }
  if (m_nShmCompletion >= 0 && e.type == m_nShmCompletion) {
    if (X11WindowPeer* p = findPeer(reinterpret_cast<XShmCompletionEvent&>(e).drawable)) ++p->m_nCompletions;
    return;
  }
  if (e.type == PropertyNotify && e.xproperty.window == m_root &&
      e.xproperty.atom == atom("RESOURCE_MANAGER")) {
    resourcesChanged();
    return;
  }
  if (e.type == GenericEvent && m_nXiOpcode >= 0 && e.xcookie.extension == m_nXiOpcode) {
    if (XGetEventData(m_pDisplay, &e.xcookie)) {
      const int evtype = e.xcookie.evtype;
      if (evtype == XI_HierarchyChanged || evtype == XI_DeviceChanged)
        refreshScrollDevices();
      else if (evtype == XI_ButtonPress || evtype == XI_ButtonRelease || evtype == XI_Motion)
        handleDeviceEvent(evtype, e.xcookie.data);
      XFreeEventData(m_pDisplay, &e.xcookie);
    }
    return;
  }
  if (e.type == SelectionNotify) {
    // Kept for the code that asked for the selection (it waits in a pump).
    const long* raw = reinterpret_cast<const long*>(&e);
    m_selectionNotifies.emplace_back(e.xselection.requestor,
                                     std::vector<long>(raw, raw + sizeof(XEvent) / sizeof(long)));
    return;
  }
  if (m_pDragSource && m_pDragSource->handleSourceEvent(e)) return;
  if (m_pClipboard && m_pClipboard->handleEvent(e)) return;
  if (e.type == SelectionRequest) {
    // A selection this process no longer serves: refused at once, so that
    // the asker need not wait for its time-out.
    sendSelectionNotify(m_pDisplay, e, 0);
    return;
  }
  if (e.type == Expose) {
    // An OpenGL surface lost its picture.
    auto surface = m_glSurfaces.find(e.xexpose.window);
    if (surface != m_glSurfaces.end()) {
      surface->second->setNeedsDisplay(true);
      return;
    }
  }
  if (X11WindowPeer* p = findPeer(e.xany.window)) p->handleEvent(e);
}

unsigned X11PlatformSupport::queryPointerMask() {
  Window rootReturn, childReturn;
  int rx, ry, wx, wy;
  unsigned mask = 0;
  XQueryPointer(m_pDisplay, m_root, &rootReturn, &childReturn, &rx, &ry, &wx, &wy, &mask);
  return mask;
}

bool X11PlatformSupport::isControlKeyDown() {
  return m_bHaveEventState && (modifiersForState(m_eventState) & NativeControl) != 0;
}
bool X11PlatformSupport::isShiftKeyDown() {
  if (!m_bHaveEventState) return isShiftKeyDownAsync();
  return (m_eventState & ShiftMask) != 0;
}
bool X11PlatformSupport::isShiftKeyDownAsync() { return (queryPointerMask() & ShiftMask) != 0; }
bool X11PlatformSupport::isAltKeyDown() {
  return m_bHaveEventState && (modifiersForState(m_eventState) & NativeOption) != 0;
}
bool X11PlatformSupport::isCommandKeyDown() {
  return m_bHaveEventState && (modifiersForState(m_eventState) & NativeCommand) != 0;
}
bool X11PlatformSupport::isCapsLockOn() {
  const unsigned state = m_bHaveEventState ? m_eventState : queryPointerMask();
  return (state & LockMask) != 0;
}

Point X11PlatformSupport::getMouseScreenPosition() {
  Window rootReturn, childReturn;
  int rx = 0, ry = 0, wx, wy;
  unsigned mask;
  XQueryPointer(m_pDisplay, m_root, &rootReturn, &childReturn, &rx, &ry, &wx, &wy, &mask);
  return Point(static_cast<int>(rx / m_fScale), static_cast<int>(ry / m_fScale));
}

bool X11PlatformSupport::isKeyWindow(const NativeView* pView) {
  return pView && pView->getNativeHandle() != 0 && pView->getNativeHandle() == m_keyWindow;
}

void X11PlatformSupport::makeKeyAndOrderFront(NativeView* pView) {
  auto* view = dynamic_cast<FrameView*>(pView);
  if (!view || !view->getPeer()) return;
  view->getPeer()->orderFront(true);
}

namespace {

// One channel of a true-colour pixel as eight bits.
unsigned channelOf(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1u) == 0) ++shift;
  const unsigned long bits = mask >> shift;
  const unsigned long v = (pixel & mask) >> shift;
  return static_cast<unsigned>((v * 0xFF + bits / 2) / bits);
}

}  // namespace

checked_value<unsigned int> X11PlatformSupport::readScreenPixel(const Point& p) {
  const int x = static_cast<int>(p.x * m_fScale), y = static_cast<int>(p.y * m_fScale);
  if (x < 0 || y < 0 || x >= DisplayWidth(m_pDisplay, m_nScreen) || y >= DisplayHeight(m_pDisplay, m_nScreen))
    return checked_value<unsigned int>();
  XImage* image = XGetImage(m_pDisplay, m_root, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return checked_value<unsigned int>();
  const unsigned long pixel = XGetPixel(image, 0, 0);
  const Visual* visual = DefaultVisual(m_pDisplay, m_nScreen);
  const unsigned long redMask = image->red_mask ? image->red_mask : visual->red_mask;
  const unsigned long greenMask = image->green_mask ? image->green_mask : visual->green_mask;
  const unsigned long blueMask = image->blue_mask ? image->blue_mask : visual->blue_mask;
  XDestroyImage(image);
  return checked_value<unsigned int>(0xFF000000u | (channelOf(pixel, redMask) << 16) |
                                     (channelOf(pixel, greenMask) << 8) | channelOf(pixel, blueMask));
}

void X11PlatformSupport::raiseTransientsOf(unsigned long window) {
  if (!window) return;
  for (auto& entry : m_peers)
    if (entry.second && entry.second->getTransientFor() == window && entry.second->isShown())
      XRaiseWindow(m_pDisplay, entry.first);
}

checked_value<Size> X11PlatformSupport::getMappedChildSize(unsigned long parent, unsigned long child) {
  if (!parent || !child) return checked_value<Size>();
  // Asked of the parent first: a window that is not (or no longer) its child
  // is never named to the server, which would answer with an error.
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(m_pDisplay, parent, &root, &up, &children, &count)) return checked_value<Size>();
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) found = children[i] == child;
  if (children) XFree(children);
  XWindowAttributes attributes;
  if (!found || !XGetWindowAttributes(m_pDisplay, child, &attributes) || attributes.map_state == IsUnmapped ||
      attributes.width < 1 || attributes.height < 1)
    return checked_value<Size>();
  return checked_value<Size>(Size(attributes.width, attributes.height));
}

NativeView* X11PlatformSupport::getViewAtScreenPoint(const Point& p) {
  const int x = static_cast<int>(p.x * m_fScale), y = static_cast<int>(p.y * m_fScale);
  Window from = m_root;
  NativeView* found = nullptr;
  for (int depth = 0; depth < 32; ++depth) {
    Window child = 0;
    int cx, cy;
    if (!XTranslateCoordinates(m_pDisplay, m_root, from, x, y, &cx, &cy, &child) || child == 0) break;
    if (X11WindowPeer* peer = findPeer(child)) {
      if (peer->getHostWindow() && peer->isShown()) found = peer->getHostWindow()->getNativeView();
    }
    from = child;
  }
  return found;
}

std::vector<const char*> x11CursorNames(NativeCursor::Shape shape) {
  switch (shape) {
    case NativeCursor::ShapeArrow: return {"left_ptr"};
    case NativeCursor::ShapePointingHand: return {"hand2"};
    case NativeCursor::ShapeOpenHand: return {"grab", "hand2"};
    case NativeCursor::ShapeClosedHand: return {"grabbing", "fleur"};
    case NativeCursor::ShapeResizeUpDown: return {"sb_v_double_arrow"};
    case NativeCursor::ShapeResizeLeftRight: return {"sb_h_double_arrow"};
    case NativeCursor::ShapeIBeam: return {"xterm"};
    case NativeCursor::ShapeIBeamVertical: return {"xterm"};
    case NativeCursor::ShapeCrosshair: return {"crosshair"};
    case NativeCursor::ShapeImage: break;
  }
  // An image cursor without its image.
  return {"left_ptr"};
}

void X11PlatformSupport::setCursor(const std::shared_ptr<NativeCursor>& cursor) {
  if (!cursor) return;
  ::Cursor made = 0;
  std::string loaded;
  if (cursor->getShape() == NativeCursor::ShapeImage && cursor->getImage()) {
    const std::shared_ptr<DIBits>& image = cursor->getImage();
    XcursorImage* xi = XcursorImageCreate(image->getWidth(), image->getHeight());
    if (xi) {
      xi->xhot = static_cast<XcursorDim>(std::max(0, cursor->getHotSpot().x));
      xi->yhot = static_cast<XcursorDim>(std::max(0, cursor->getHotSpot().y));
      for (int yy = 0; yy < image->getHeight(); ++yy)
        for (int xx = 0; xx < image->getWidth(); ++xx) {
          const uint32_t px = image->getPixel(xx, yy);
          // Xcursor takes premultiplied ARGB.
          const uint32_t a = px >> 24;
          const uint32_t r = ((px >> 16) & 0xFF) * a / 255, g = ((px >> 8) & 0xFF) * a / 255, b = (px & 0xFF) * a / 255;
          xi->pixels[yy * image->getWidth() + xx] = (a << 24) | (r << 16) | (g << 8) | b;
        }
      made = XcursorImageLoadCursor(m_pDisplay, xi);
      XcursorImageDestroy(xi);
    }
  } else {
    for (const char* name : x11CursorNames(cursor->getShape())) {
      made = XcursorLibraryLoadCursor(m_pDisplay, name);
      if (made) {
        loaded = name;
        break;
      }
    }
  }
  if (!made) return;
  m_cursorName = loaded;
  for (auto& entry : m_peers) XDefineCursor(m_pDisplay, entry.first, made);
  if (m_currentCursor) XFreeCursor(m_pDisplay, m_currentCursor);
  m_currentCursor = made;
  XFlush(m_pDisplay);
}

std::unique_ptr<WindowPeer> X11PlatformSupport::createWindowPeer(const WindowPeerRequest& request) {
  auto peer = std::make_unique<X11WindowPeer>(this, request);
  if (m_currentCursor) XDefineCursor(m_pDisplay, peer->getHandle(), m_currentCursor);
  return peer;
}

// ---- Window peer ------------------------------------------------------------------------------

struct X11WindowPeer::ShmSegment {
  XShmSegmentInfo info;
};

X11WindowPeer::X11WindowPeer(X11PlatformSupport* pPlatform, const WindowPeerRequest& request)
    : m_pPlatform(pPlatform),
      m_pDisplay(pPlatform->getDisplay()),
      m_pHost(request.host),
      m_pView(request.view),
      m_parent(request.hostView ? request.hostView->getNativeHandle() : 0),
      m_style(request.style),
      m_geometry(request.frameRect),
      m_title(request.hostView ? String() : request.title) {
  m_bShmWanted = pPlatform->isSharedMemoryAllowed();
  XSetWindowAttributes attributes;
  std::memset(&attributes, 0, sizeof(attributes));
  attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                          ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                          PropertyChangeMask;
  attributes.background_pixel = 0;
  attributes.border_pixel = 0;
  const bool bOverride = !m_parent && m_style.borderless;
  attributes.override_redirect = bOverride ? True : False;
  Visual* visual = static_cast<Visual*>(pPlatform->getVisual());
  attributes.colormap = pPlatform->getColormap();
  const Window parent = m_parent ? static_cast<Window>(m_parent) : static_cast<Window>(pPlatform->getRoot());
  const int w = std::max(1, scaled(std::max(1, m_geometry.width())));
  const int h = std::max(1, scaled(std::max(1, m_geometry.height())));
  m_window = XCreateWindow(m_pDisplay, parent, scaled(m_geometry.left), scaled(m_geometry.top),
                           static_cast<unsigned>(w), static_cast<unsigned>(h), 0, pPlatform->getDepth(), InputOutput,
                           visual, CWEventMask | CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWColormap,
                           &attributes);
  m_gc = XCreateGC(m_pDisplay, m_window, 0, nullptr);
  if (pPlatform->isXInput2Active()) {
    // The pointer's buttons and motion through XInput2, which then sends no
    // core events of these kinds to this window.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {0};
    XISetMask(bits, XI_ButtonPress);
    XISetMask(bits, XI_ButtonRelease);
    XISetMask(bits, XI_Motion);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    m_bXInput2 = XISelectEvents(m_pDisplay, m_window, &mask, 1) == Success;
  }
  pPlatform->peerCreated(this);
  if (!m_parent) {
    Atom protocols[] = {pPlatform->atom("WM_DELETE_WINDOW")};
    XSetWMProtocols(m_pDisplay, m_window, protocols, 1);
    XClassHint* hint = XAllocClassHint();
    if (hint) {
      hint->res_name = const_cast<char*>("tavro");
      hint->res_class = const_cast<char*>("Tavro");
      XSetClassHint(m_pDisplay, m_window, hint);
      XFree(hint);
    }
    const char* type = m_style.utility ? "_NET_WM_WINDOW_TYPE_UTILITY"
                                       : (bOverride ? "_NET_WM_WINDOW_TYPE_POPUP_MENU" : "_NET_WM_WINDOW_TYPE_NORMAL");
    const Atom typeAtom = pPlatform->atom(type);
    XChangeProperty(m_pDisplay, m_window, pPlatform->atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&typeAtom), 1);
    if (m_style.borderless) {
      // Motif hints: no decorations.
      const long motif[5] = {2, 0, 0, 0, 0};
      XChangeProperty(m_pDisplay, m_window, pPlatform->atom("_MOTIF_WM_HINTS"), pPlatform->atom("_MOTIF_WM_HINTS"),
                      32, PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);
    }
    setTitle(m_title);
    applyHints();
  } else {
    XMapWindow(m_pDisplay, m_window);
    m_bShown = true;
  }
  m_pDrop = std::make_unique<XdndState>(pPlatform, this);
  XFlush(m_pDisplay);
}

X11WindowPeer::~X11WindowPeer() {
  releaseImage();
  m_pDrop.reset();
  m_pPlatform->peerDestroyed(this);
  if (m_gc) XFreeGC(m_pDisplay, static_cast<GC>(m_gc));
  if (m_window) XDestroyWindow(m_pDisplay, m_window);
  XFlush(m_pDisplay);
}

void X11WindowPeer::detach() {
  hide();
  if (m_pPlatform->getKeyWindow() == m_window) m_pPlatform->setKeyWindow(0);
  m_pHost = nullptr;
  m_pView = nullptr;
}

FrameView* X11WindowPeer::getView() const { return dynamic_cast<FrameView*>(m_pView); }

int X11WindowPeer::scaled(int v) const { return static_cast<int>(std::lround(v * m_pPlatform->getScale())); }
double X11WindowPeer::unscaled(int v) const { return v / m_pPlatform->getScale(); }

double X11WindowPeer::getBackingScale() const { return m_pPlatform->getScale(); }

void X11WindowPeer::setGeometry(const Rect& content) {
  m_geometry = content;
  if (content.isEmpty()) return;
  XMoveResizeWindow(m_pDisplay, m_window, scaled(content.left), scaled(content.top) - insetPixels(),
                    static_cast<unsigned>(std::max(1, scaled(content.width()))),
                    static_cast<unsigned>(std::max(1, scaled(content.height())) + insetPixels()));
  applyHints();
  XFlush(m_pDisplay);
}

void X11WindowPeer::scaleChanged() {
  releaseImage();
  setGeometry(m_geometry);
  if (FrameView* view = getView()) view->backingPropertiesChanged();
}

void X11WindowPeer::setTopInset(int points) {
  if (points == m_nTopInset || m_parent) return;
  m_nTopInset = std::max(0, points);
  setGeometry(m_geometry);
  m_pPlatform->placeGLSurfaces(m_window);
}

Rect X11WindowPeer::getScreenRect() const {
  if (!m_parent) return m_geometry;
  Window child;
  int x = 0, y = 0;
  XTranslateCoordinates(m_pDisplay, m_window, m_pPlatform->getRoot(), 0, 0, &x, &y, &child);
  return rectOf(static_cast<int>(unscaled(x)), static_cast<int>(unscaled(y)), m_geometry.width(), m_geometry.height());
}

void X11WindowPeer::applyHints() {
  if (m_parent) return;
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  hints->flags = PPosition | USPosition | PSize;
  hints->x = scaled(m_geometry.left);
  hints->y = scaled(m_geometry.top) - insetPixels();
  hints->width = scaled(std::max(1, m_geometry.width()));
  hints->height = scaled(std::max(1, m_geometry.height())) + insetPixels();
  if (m_minimum.width > 0 || m_minimum.height > 0) {
    hints->flags |= PMinSize;
    hints->min_width = scaled(m_minimum.width);
    hints->min_height = scaled(m_minimum.height) + insetPixels();
  }
  if (m_maximum.width > 0 || m_maximum.height > 0) {
    hints->flags |= PMaxSize;
    hints->max_width = m_maximum.width > 0 ? scaled(m_maximum.width) : INT_MAX / 4;
    hints->max_height = m_maximum.height > 0 ? scaled(m_maximum.height) + insetPixels() : INT_MAX / 4;
  }
  XSetWMNormalHints(m_pDisplay, m_window, hints);
  XFree(hints);
}

void X11WindowPeer::setSizeLimits(const Size& minimum, const Size& maximum, bool bResizable) {
  m_minimum = minimum;
  m_maximum = maximum;
  m_bResizable = bResizable;
  applyHints();
}

void X11WindowPeer::setTitle(const String& title) {
  m_title = title;
  if (m_parent) return;
  XStoreName(m_pDisplay, m_window, title.CStr());
  XChangeProperty(m_pDisplay, m_window, m_pPlatform->atom("_NET_WM_NAME"), m_pPlatform->atom("UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title.CStr()),
                  static_cast<int>(title.Length()));
  XFlush(m_pDisplay);
}

void X11WindowPeer::show(bool bMakeKey) {
  m_bShown = true;
  applyStateProperty();
  XMapRaised(m_pDisplay, m_window);
  if (bMakeKey) {
    if (m_bMapped)
      makeKey();
    else
      m_bFocusOnMap = true;
  }
  XFlush(m_pDisplay);
}

void X11WindowPeer::hide() {
  if (!m_bShown) return;
  m_bShown = false;
  m_bFocusOnMap = false;
  if (m_parent)
    XUnmapWindow(m_pDisplay, m_window);
  else
    XWithdrawWindow(m_pDisplay, m_window, m_pPlatform->getScreen());
  if (m_pPlatform->getKeyWindow() == m_window) m_pPlatform->setKeyWindow(0);
  XFlush(m_pDisplay);
}

void X11WindowPeer::orderFront(bool bMakeKey) {
  XRaiseWindow(m_pDisplay, m_window);
  m_pPlatform->raiseTransientsOf(m_window);
  if (bMakeKey) makeKey();
  XFlush(m_pDisplay);
}

void X11WindowPeer::orderBack() {
  XLowerWindow(m_pDisplay, m_window);
  XFlush(m_pDisplay);
}

void X11WindowPeer::makeKey() {
  if (!m_bMapped) {
    m_bFocusOnMap = m_bShown;
    return;
  }
  // Through the window manager when there is one, and directly.
  XEvent e;
  std::memset(&e, 0, sizeof(e));
  e.xclient.type = ClientMessage;
  e.xclient.window = m_window;
  e.xclient.message_type = m_pPlatform->atom("_NET_ACTIVE_WINDOW");
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;
  e.xclient.data.l[1] = static_cast<long>(m_pPlatform->getLastTime());
  XSendEvent(m_pDisplay, m_pPlatform->getRoot(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSetInputFocus(m_pDisplay, m_window, RevertToParent, CurrentTime);
  XFlush(m_pDisplay);
}

bool X11WindowPeer::isKey() const { return m_pPlatform->getKeyWindow() == m_window; }

void X11WindowPeer::sendState(const char* atomName, bool bOn) {
  if (m_parent) return;
  if (!m_bMapped) {
    applyStateProperty();
    return;
  }
  XEvent e;
  std::memset(&e, 0, sizeof(e));
  e.xclient.type = ClientMessage;
  e.xclient.window = m_window;
  e.xclient.message_type = m_pPlatform->atom("_NET_WM_STATE");
  e.xclient.format = 32;
  e.xclient.data.l[0] = bOn ? 1 : 0;
  e.xclient.data.l[1] = static_cast<long>(m_pPlatform->atom(atomName));
  if (std::strcmp(atomName, "_NET_WM_STATE_MAXIMIZED_VERT") == 0)
    e.xclient.data.l[2] = static_cast<long>(m_pPlatform->atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
  e.xclient.data.l[3] = 1;
  XSendEvent(m_pDisplay, m_pPlatform->getRoot(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(m_pDisplay);
}

void X11WindowPeer::applyStateProperty() {
  if (m_parent) return;
  std::vector<Atom> states;
  if (m_bZoomed) {
    states.push_back(m_pPlatform->atom("_NET_WM_STATE_MAXIMIZED_VERT"));
    states.push_back(m_pPlatform->atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
  }
  if (m_bFullScreen) states.push_back(m_pPlatform->atom("_NET_WM_STATE_FULLSCREEN"));
  if (m_bPopup) states.push_back(m_pPlatform->atom("_NET_WM_STATE_ABOVE"));
  XChangeProperty(m_pDisplay, m_window, m_pPlatform->atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
}

void X11WindowPeer::setZoomed(bool b) {
  if (b == m_bZoomed) return;
  m_bZoomed = b;
  sendState("_NET_WM_STATE_MAXIMIZED_VERT", b);
}

void X11WindowPeer::setFullScreen(bool b) {
  if (b == m_bFullScreen) return;
  m_bFullScreen = b;
  sendState("_NET_WM_STATE_FULLSCREEN", b);
  if (!m_pHost) return;
  if (b)
    m_pHost->windowDidEnterFullScreen();
  else
    m_pHost->windowDidExitFullScreen();
}

void X11WindowPeer::setMinimized(bool b) {
  if (m_parent) return;
  if (b)
    XIconifyWindow(m_pDisplay, m_window, m_pPlatform->getScreen());
  else if (m_bShown)
    XMapRaised(m_pDisplay, m_window);
  XFlush(m_pDisplay);
}

void X11WindowPeer::setOpacity(float f) {
  m_fOpacity = f;
  const unsigned long value = static_cast<unsigned long>(std::lround(static_cast<double>(f) * 0xFFFFFFFFu));
  XChangeProperty(m_pDisplay, m_window, m_pPlatform->atom("_NET_WM_WINDOW_OPACITY"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
  XFlush(m_pDisplay);
}

checked_value<float> X11WindowPeer::getRefreshRate() const {
  XRRScreenConfiguration* config = XRRGetScreenInfo(m_pDisplay, m_pPlatform->getRoot());
  if (!config) return checked_value<float>();
  const short rate = XRRConfigCurrentRate(config);
  XRRFreeScreenConfigInfo(config);
  return rate > 0 ? checked_value<float>(static_cast<float>(rate)) : checked_value<float>();
}

void X11WindowPeer::setPopup(bool b) {
  m_bPopup = b;
  if (m_parent) return;
  XSetWindowAttributes attributes;
  attributes.override_redirect = b ? True : False;
  XChangeWindowAttributes(m_pDisplay, m_window, CWOverrideRedirect, &attributes);
  applyStateProperty();
  XFlush(m_pDisplay);
}

void X11WindowPeer::setMouseTransparent(bool b) {
  int event = 0, error = 0, major = 0, minor = 0;
  // An input shape needs SHAPE 1.1; without it the window takes the pointer.
  if (!XShapeQueryExtension(m_pDisplay, &event, &error) || !XShapeQueryVersion(m_pDisplay, &major, &minor) ||
      (major == 1 && minor < 1))
    return;
  if (b)
    XShapeCombineRectangles(m_pDisplay, m_window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  else
    XShapeCombineMask(m_pDisplay, m_window, ShapeInput, 0, 0, None, ShapeSet);
  XFlush(m_pDisplay);
}

void X11WindowPeer::setTransientFor(unsigned long parent, bool) {
  if (m_parent || !parent) return;
  XSetTransientForHint(m_pDisplay, m_window, parent);
  m_transientFor = parent;
}

void X11WindowPeer::setCursor(const std::shared_ptr<NativeCursor>& cursor) { m_pPlatform->setCursor(cursor); }

// ---- Pixels ------------------------------------------------------------------------------------

void X11WindowPeer::waitForPresents() {
  if (!m_bShm || m_nCompletions + m_nUnconfirmed >= m_nPuts) return;
  ++m_nImageWaits;
  // Handling other events here would run their handlers inside a present
  // (or a release): one that resizes the window frees the buffer being put.
  if (!m_pPlatform->takeCompletionsUntil([this] { return m_nCompletions + m_nUnconfirmed >= m_nPuts; }, 2000,
                                         m_nErrorsBeforePuts))
    m_nUnconfirmed = m_nPuts - std::min(m_nPuts, m_nCompletions);
}

void X11WindowPeer::releaseImage() {
  if (!m_pImage) return;
  if (m_bShm) {
    waitForPresents();
    XShmDetach(m_pDisplay, &m_pSegment->info);
    XSync(m_pDisplay, False);
    XDestroyImage(m_pImage);
    shmdt(m_pSegment->info.shmaddr);
    m_pSegment.reset();
  } else {
    // The pixels belong to the buffer.
    m_pImage->data = nullptr;
    XDestroyImage(m_pImage);
  }
  m_pImage = nullptr;
  m_bShm = false;
}

bool X11WindowPeer::ensureImage(int width, int height) {
  if (m_pImage && m_pImage->width == width && m_pImage->height == height) return true;
  releaseImage();
  Visual* visual = static_cast<Visual*>(m_pPlatform->getVisual());
  if (m_bShmWanted && m_pPlatform->hasSharedMemory()) {
    auto segment = std::make_unique<ShmSegment>();
    std::memset(&segment->info, 0, sizeof(segment->info));
    XImage* image = XShmCreateImage(m_pDisplay, visual, static_cast<unsigned>(m_pPlatform->getDepth()), ZPixmap,
                                    nullptr, &segment->info, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height));
    if (image && image->bits_per_pixel == 32) {
      segment->info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height,
                                   IPC_CREAT | 0600);
      if (segment->info.shmid >= 0) {
        segment->info.shmaddr = image->data = static_cast<char*>(shmat(segment->info.shmid, nullptr, 0));
        segment->info.readOnly = False;
        const int errorsBefore = m_pPlatform->getErrorCount();
        if (segment->info.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(m_pDisplay, &segment->info)) {
          XSync(m_pDisplay, False);
          shmctl(segment->info.shmid, IPC_RMID, nullptr);
          if (m_pPlatform->getErrorCount() == errorsBefore) {
            m_pImage = image;
            m_pSegment = std::move(segment);
            m_bShm = true;
            return true;
          }
        } else {
          shmctl(segment->info.shmid, IPC_RMID, nullptr);
        }
        if (segment->info.shmaddr && segment->info.shmaddr != reinterpret_cast<char*>(-1))
          shmdt(segment->info.shmaddr);
      }
    }
    if (image) {
      image->data = nullptr;
      XDestroyImage(image);
    }
    // The server cannot share memory with this process (a remote display).
    m_bShmWanted = false;
  }
  m_pImage = XCreateImage(m_pDisplay, visual, static_cast<unsigned>(m_pPlatform->getDepth()), ZPixmap, 0, nullptr,
                          static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
  return m_pImage != nullptr;
}

void X11WindowPeer::present(const DIBSection& pixels, const std::vector<Rect>& deviceRects) {
  if (!pixels.getPixels() || pixels.getWidth() <= 0 || pixels.getHeight() <= 0) return;
  // The server may still read the image for an earlier put.
  waitForPresents();
  if (!ensureImage(pixels.getWidth(), pixels.getHeight())) return;
  const Rect bounds(0, pixels.getWidth() - 1, 0, pixels.getHeight() - 1);
  if (m_bShm) {
    // Only these puts can be awaited next: an error from now on may be one of theirs.
    m_nErrorsBeforePuts = m_pPlatform->getErrorCount();
    for (const Rect& r0 : deviceRects) {
      const Rect r = Rect::intersect(r0, bounds);
      if (r.isEmpty()) continue;
      const size_t bytes = static_cast<size_t>(r.width()) * 4;
      for (int y = r.top; y <= r.bottom; ++y)
        std::memcpy(m_pImage->data + static_cast<size_t>(y) * m_pImage->bytes_per_line + static_cast<size_t>(r.left) * 4,
                    pixels.row(y) + r.left, bytes);
      XShmPutImage(m_pDisplay, m_window, static_cast<GC>(m_gc), m_pImage, r.left, r.top, r.left, r.top + insetPixels(),
                   static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()), True);
      ++m_nPuts;
    }
  } else {
    // The image shows the buffer's own rows: XPutImage copies them into the
    // request, so nothing waits.
    m_pImage->data = reinterpret_cast<char*>(pixels.getPixels());
    m_pImage->bytes_per_line = static_cast<int>(pixels.getStride() * 4);
    for (const Rect& r0 : deviceRects) {
      const Rect r = Rect::intersect(r0, bounds);
      if (r.isEmpty()) continue;
      XPutImage(m_pDisplay, m_window, static_cast<GC>(m_gc), m_pImage, r.left, r.top, r.left, r.top + insetPixels(),
                static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()));
    }
    m_pImage->data = nullptr;
  }
  XFlush(m_pDisplay);
}

// ---- Drags --------------------------------------------------------------------------------------

void X11WindowPeer::registerDropTypes(const std::set<String>& nativeTypes) {
  if (m_pDrop) m_pDrop->setAcceptedTypes(nativeTypes);
}

void X11WindowPeer::startDrag(const std::shared_ptr<DragSource>& source, const std::vector<String>& nativeTypes) {
  if (XdndState* drag = m_pPlatform->getDragSourceState()) drag->startDrag(this, source, nativeTypes);
}

// ---- Events -------------------------------------------------------------------------------------

void X11WindowPeer::updateGeometryFromServer() {
  Window child;
  int x = 0, y = 0;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(m_pDisplay, m_window, &attributes)) return;
  if (m_parent) {
    x = attributes.x;
    y = attributes.y;
  } else {
    XTranslateCoordinates(m_pDisplay, m_window, m_pPlatform->getRoot(), 0, 0, &x, &y, &child);
  }
  // The content starts below the strip at the top.
  y += insetPixels();
  m_geometry = rectOf(static_cast<int>(std::lround(unscaled(x))), static_cast<int>(std::lround(unscaled(y))),
                      static_cast<int>(std::lround(unscaled(attributes.width))),
                      static_cast<int>(std::lround(unscaled(std::max(1, attributes.height - insetPixels())))));
}

void X11WindowPeer::deliverWheel(double x, double y, unsigned state, double deltaX, double deltaY, bool bPrecise) {
  FrameView* view = getView();
  if (!view) return;
  NativeWheelEvent w;
  w.x = x / m_pPlatform->getScale();
  w.y = (y - insetPixels()) / m_pPlatform->getScale();
  w.modifiers = modifiersForState(state);
  w.deltaX = deltaX;
  w.deltaY = deltaY;
  w.precise = bPrecise;
  view->scrollWheel(w);
}

void X11WindowPeer::handleEvent(XEvent& e) {
  FrameView* view = getView();
  if (m_pDrop && m_pDrop->handleTargetEvent(e)) return;
  switch (e.type) {
    case Expose:
      if (view) {
        const int x = static_cast<int>(unscaled(e.xexpose.x));
        const int y = static_cast<int>(unscaled(std::max(0, e.xexpose.y - insetPixels())));
        const int w = static_cast<int>(std::ceil(unscaled(e.xexpose.width))) + 1;
        const int h = static_cast<int>(std::ceil(unscaled(e.xexpose.height))) + 1;
        view->setNeedsDisplayInRect(rectOf(x, y, w, h));
      }
      return;
    case MapNotify:
      m_bMapped = true;
      m_pPlatform->windowMapped(m_window);
      if (m_bFocusOnMap) {
        m_bFocusOnMap = false;
        makeKey();
      }
      return;
    case UnmapNotify:
      m_bMapped = false;
      return;
    case ConfigureNotify: {
      const Rect before = m_geometry;
      updateGeometryFromServer();
      if (!m_pHost || m_geometry == before) return;
      if (m_geometry.width() != before.width() || m_geometry.height() != before.height()) m_pHost->windowDidResize();
      if (m_geometry.left != before.left || m_geometry.top != before.top) m_pHost->windowDidMove();
      return;
    }
    case FocusIn:
      if (e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed) m_pPlatform->setKeyWindow(m_window);
      return;
    case FocusOut:
      if ((e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed) &&
          m_pPlatform->getKeyWindow() == m_window && e.xfocus.detail != NotifyInferior)
        m_pPlatform->setKeyWindow(0);
      return;
    case ClientMessage:
      if (static_cast<unsigned long>(e.xclient.message_type) == m_pPlatform->atom("WM_PROTOCOLS") &&
          static_cast<unsigned long>(e.xclient.data.l[0]) == m_pPlatform->atom("WM_DELETE_WINDOW") && m_pHost) {
        PlatformHostWindow* host = m_pHost;
        if (host->windowShouldClose()) host->windowWillClose();
      }
      return;
    case PropertyNotify:
      if (e.xproperty.atom == m_pPlatform->atom("_NET_WM_STATE") && e.xproperty.state == PropertyNewValue) {
        bool zoomed = false, full = false;
        for (unsigned long a : atomsOf(readProperty(m_pDisplay, m_window, m_pPlatform->atom("_NET_WM_STATE"), XA_ATOM,
                                                    64, false))) {
          if (a == m_pPlatform->atom("_NET_WM_STATE_MAXIMIZED_VERT")) zoomed = true;
          if (a == m_pPlatform->atom("_NET_WM_STATE_FULLSCREEN")) full = true;
        }
        m_bZoomed = zoomed;
        if (full != m_bFullScreen) {
          m_bFullScreen = full;
          if (m_pHost) {
            if (full)
              m_pHost->windowDidEnterFullScreen();
            else
              m_pHost->windowDidExitFullScreen();
          }
        }
      }
      return;
    default: break;
  }
  if (!view) return;
  switch (e.type) {
    case ButtonPress: {
      const unsigned button = e.xbutton.button;
      if (button <= 3 && m_window == m_pPlatform->getGrabWindow() &&
          (e.xbutton.x < 0 || e.xbutton.y < insetPixels() || e.xbutton.x >= scaled(m_geometry.width()) ||
           e.xbutton.y >= scaled(m_geometry.height()) + insetPixels()) &&
          routePressOutsideWindows())
        return;
      NativeMouseEvent m;
      m.x = unscaled(e.xbutton.x);
      m.y = unscaled(e.xbutton.y - insetPixels());
      m.modifiers = modifiersForState(e.xbutton.state);
      if (button >= 4 && button <= 7) {
        // A notch of a wheel that XInput2 does not report as a scroll.
        m_pPlatform->countWheelButton();
        deliverWheel(e.xbutton.x, e.xbutton.y, e.xbutton.state, button == 6 ? 1 : (button == 7 ? -1 : 0),
                     button == 4 ? 1 : (button == 5 ? -1 : 0), false);
        return;
      }
      const bool sameSpot = std::abs(e.xbutton.x - m_lastPressX) <= 4 && std::abs(e.xbutton.y - m_lastPressY) <= 4;
      if (button == m_lastButton && e.xbutton.time - m_lastPressTime <= kDoubleClickIntervalMs && sameSpot)
        ++m_nClickCount;
      else
        m_nClickCount = 1;
      m_lastButton = button;
      m_lastPressTime = e.xbutton.time;
      m_lastPressX = e.xbutton.x;
      m_lastPressY = e.xbutton.y;
      m.clickCount = m_nClickCount;
      m_heldButtons |= 1u << button;
      if (button == 1) {
        m.buttonNumber = 0;
        view->mouseDown(m);
      } else if (button == 3) {
        m.buttonNumber = 1;
        view->rightMouseDown(m);
      }
      return;
    }
    case ButtonRelease: {
      const unsigned button = e.xbutton.button;
      if (button >= 4 && button <= 7) return;
      m_heldButtons &= ~(1u << button);
      NativeMouseEvent m;
      m.x = unscaled(e.xbutton.x);
      m.y = unscaled(e.xbutton.y - insetPixels());
      m.modifiers = modifiersForState(e.xbutton.state);
      m.clickCount = m_nClickCount;
      if (button == 1) {
        view->mouseUp(m);
      } else if (button == 3) {
        m.buttonNumber = 1;
        view->rightMouseUp(m);
      }
      return;
    }
    case MotionNotify: {
      NativeMouseEvent m;
      m.x = unscaled(e.xmotion.x);
      m.y = unscaled(e.xmotion.y - insetPixels());
      m.modifiers = modifiersForState(e.xmotion.state);
      if (e.xmotion.state & Button3Mask) {
        m.buttonNumber = 1;
        view->rightMouseDragged(m);
      } else if (e.xmotion.state & Button1Mask) {
        view->mouseDragged(m);
      } else {
        view->mouseMoved(m);
      }
      return;
    }
    case EnterNotify: {
      // Over another client's window the scroll axes moved unseen: the
      // baselines are taken again. From a child of this window the pointer
      // stayed with us.
      if (e.xcrossing.detail != NotifyInferior) m_pPlatform->retakeScrollBaselines();
      view->mouseEntered();
      NativeMouseEvent m;
      m.x = unscaled(e.xcrossing.x);
      m.y = unscaled(e.xcrossing.y - insetPixels());
      m.modifiers = modifiersForState(e.xcrossing.state);
      view->cursorUpdate(m);
      return;
    }
    case LeaveNotify:
      if (e.xcrossing.detail != NotifyInferior) view->mouseExited();
      return;
    case KeyPress:
    case KeyRelease: {
      // Modifier keys change the state of later events; they are no keys of
      // their own.
      const KeySym plain = XLookupKeysym(&e.xkey, 0);
      if ((plain >= XK_Shift_L && plain <= XK_Hyper_R) || plain == XK_ISO_Level3_Shift || plain == XK_Mode_switch ||
          plain == XK_Num_Lock)
        return;
      if (e.type == KeyRelease && XEventsQueued(m_pDisplay, QueuedAfterReading) > 0) {
        XEvent next;
        XPeekEvent(m_pDisplay, &next);
        // Auto-repeat: a release and a press of the same key at one time;
        // the press that follows is then a repeat.
        if (next.type == KeyPress && next.xkey.keycode == e.xkey.keycode && next.xkey.time == e.xkey.time) return;
      }
      const int index = (e.xkey.state & ShiftMask) ? 1 : 0;
      KeySym keysym = XLookupKeysym(&e.xkey, index);
      if (keysym == NoSymbol && index == 1) keysym = XLookupKeysym(&e.xkey, 0);
      bool repeat = false;
      if (e.type == KeyPress) {
        repeat = m_downKeys.count(e.xkey.keycode) != 0;
        m_downKeys.insert(e.xkey.keycode);
      } else {
        m_downKeys.erase(e.xkey.keycode);
      }
      NativeKeyEvent k;
      char typed[16] = {0};
      KeySym typedSym = 0;
      const int n = XLookupString(&e.xkey, typed, sizeof(typed) - 1, &typedSym, nullptr);
      std::string utf8;
      for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(typed[i]);
        if (c < 0x80) {
          utf8 += static_cast<char>(c);
        } else {
          utf8 += static_cast<char>(0xC0 | (c >> 6));
          utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
      k.text = String(utf8.c_str());
      k.character = characterForKeysym(keysym);
      k.hasCharacter = k.character != 0;
      k.modifiers = modifiersForState(e.xkey.state);
      k.repeat = repeat;
      const bool bDown = e.type == KeyPress;
      if (m_pHost && m_pHost->forwardKeyEvent(bDown, k)) return;
      const bool handled = bDown ? view->keyDown(k) : view->keyUp(k);
      if (m_parent) {
        // Inside a host's window, a key the editor passed on is the host's;
        // a release follows its press there.
        const bool pass = bDown ? !handled : m_passedKeys.erase(e.xkey.keycode) != 0;
        if (!pass) return;
        if (bDown) m_passedKeys.insert(e.xkey.keycode);
        XEvent passed = e;
        passed.xkey.window = static_cast<Window>(m_parent);
        XSendEvent(m_pDisplay, static_cast<Window>(m_parent), True, bDown ? KeyPressMask : KeyReleaseMask, &passed);
        XFlush(m_pDisplay);
        return;
      }
      if (!handled && bDown && m_pHost) m_pHost->performKeyEquivalent(k);
      return;
    }
    default: return;
  }
}

}  // namespace Native
}  // namespace UI
