#pragma once

// Another X client, on its own connection and thread: an XDND drag source
// that drops data of given types on a window, and the writer of odd
// properties and selections. Everything it is told to do runs on its
// thread while the process's own connection is pumped.
#include <atomic>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace xvfb_test {

class ForeignClient {
 public:
  explicit ForeignClient(const std::string& display) {
    m_pDisplay = XOpenDisplay(display.c_str());
    if (!m_pDisplay) return;
    XSetWindowAttributes a;
    std::memset(&a, 0, sizeof a);
    a.override_redirect = True;
    a.event_mask = PropertyChangeMask;
    m_window = XCreateWindow(m_pDisplay, DefaultRootWindow(m_pDisplay), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
    XSync(m_pDisplay, False);
  }
  ~ForeignClient() {
    join();
    if (m_pDisplay) XCloseDisplay(m_pDisplay);
  }
  ForeignClient(const ForeignClient&) = delete;
  ForeignClient& operator=(const ForeignClient&) = delete;

  bool isOpen() const { return m_pDisplay != nullptr; }
  Display* display() const { return m_pDisplay; }
  Window window() const { return m_window; }
  Atom atom(const char* name) { return XInternAtom(m_pDisplay, name, False); }

  // Runs fn on the client's thread; done() tells when it returned.
  void start(std::function<void(ForeignClient&)> fn) {
    join();
    m_bDone = false;
    m_thread = std::thread([this, fn] {
      fn(*this);
      XSync(m_pDisplay, False);
      m_bDone = true;
    });
  }
  bool done() const { return m_bDone.load(); }
  void join() {
    if (m_thread.joinable()) m_thread.join();
  }

  // ---- On the client's thread ----------------------------------------------------------

  void send(Window to, const char* type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = to;
    e.xclient.message_type = atom(type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(m_pDisplay, to, False, NoEventMask, &e);
    XFlush(m_pDisplay);
  }

  // Waits for an event that pred takes (ms); false after the time ran out.
  // Selection requests that arrive meanwhile are answered by onRequest.
  bool waitFor(const std::function<bool(XEvent&)>& pred, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      while (XPending(m_pDisplay) > 0) {
        XEvent e;
        XNextEvent(m_pDisplay, &e);
        if (e.type == SelectionRequest && onRequest) {
          onRequest(*this, e);
          continue;
        }
        if (pred(e)) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  bool waitForMessage(const char* type, XEvent& out, int timeoutMs) {
    const Atom wanted = atom(type);
    return waitFor(
        [&](XEvent& e) {
          if (e.type != ClientMessage || e.xclient.message_type != wanted) return false;
          out = e;
          return true;
        },
        timeoutMs);
  }

  // Answers a request with bytes of a format (8, 16 or 32 items of them).
  void answer(const XEvent& request, const std::string& bytes, int format = 8, Atom type = 0) {
    const XSelectionRequestEvent& r = request.xselectionrequest;
    const Atom property = r.property ? r.property : r.target;
    const int unit = format / 8;
    // Xlib takes 32-bit items as longs.
    std::vector<long> longs;
    for (size_t i = 0; format == 32 && i + 4 <= bytes.size(); i += 4) {
      int32_t v;
      std::memcpy(&v, bytes.data() + i, 4);
      longs.push_back(v);
    }
    const unsigned char* items =
        format == 32 ? reinterpret_cast<const unsigned char*>(longs.data()) : reinterpret_cast<const unsigned char*>(bytes.data());
    XChangeProperty(m_pDisplay, r.requestor, property, type ? type : r.target, format, PropModeReplace, items,
                    static_cast<int>(bytes.size()) / unit);
    XEvent reply;
    std::memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = r.requestor;
    reply.xselection.selection = r.selection;
    reply.xselection.target = r.target;
    reply.xselection.time = r.time;
    reply.xselection.property = property;
    XSendEvent(m_pDisplay, r.requestor, False, NoEventMask, &reply);
    XFlush(m_pDisplay);
  }

  // An XDND drag of this client's window over `to` at a root point: enter
  // (with the types in the message, or in XdndTypeList when more than three
  // or when asked), one position, and the drop once the target accepted
  // (a leave when it did not).
  struct Drag {
    std::vector<std::string> types;
    bool typeListProperty = false;
    // The type list written with another format than 32 (8 or 16).
    int typeListFormat = 32;
    const char* action = "XdndActionCopy";
    int rootX = 0, rootY = 0;
  };
  struct Outcome {
    bool status = false;    // an XdndStatus came
    bool accepted = false;  // ... accepting the drop
    bool finished = false;  // an XdndFinished came
    bool dropAccepted = false;
    std::string finishedAction;
  };
  Outcome drag(Window to, const Drag& d, int timeoutMs = 3000) {
    Outcome out;
    std::vector<Atom> types;
    for (const std::string& t : d.types) types.push_back(atom(t.c_str()));
    const bool list = d.typeListProperty || types.size() > 3;
    if (list) {
      if (d.typeListFormat == 32) {
        XChangeProperty(m_pDisplay, m_window, atom("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(types.data()), static_cast<int>(types.size()));
      } else {
        // As many items of the smaller format as there are types, from the
        // atoms' low bytes: a property that only claims to be an atom list.
        std::vector<unsigned char> bytes(types.size() * static_cast<size_t>(d.typeListFormat / 8));
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(types[i % types.size()]);
        XChangeProperty(m_pDisplay, m_window, atom("XdndTypeList"), XA_ATOM, d.typeListFormat, PropModeReplace,
                        bytes.data(), static_cast<int>(types.size()));
      }
    }
    XSetSelectionOwner(m_pDisplay, atom("XdndSelection"), m_window, CurrentTime);
    const long w = static_cast<long>(m_window);
    long inline3[3] = {0, 0, 0};
    for (size_t i = 0; i < types.size() && i < 3 && !list; ++i) inline3[i] = static_cast<long>(types[i]);
    send(to, "XdndEnter", w, (5L << 24) | (list ? 1 : 0), inline3[0], inline3[1], inline3[2]);
    send(to, "XdndPosition", w, 0, (static_cast<long>(d.rootX) << 16) | d.rootY, CurrentTime,
         static_cast<long>(atom(d.action)));
    XEvent e;
    if (waitForMessage("XdndStatus", e, timeoutMs)) {
      out.status = true;
      out.accepted = (e.xclient.data.l[1] & 1) != 0;
    }
    if (!out.accepted) {
      send(to, "XdndLeave", w, 0, 0, 0, 0);
      return out;
    }
    send(to, "XdndDrop", w, 0, CurrentTime, 0, 0);
    if (waitForMessage("XdndFinished", e, timeoutMs)) {
      out.finished = true;
      out.dropAccepted = (e.xclient.data.l[1] & 1) != 0;
      if (e.xclient.data.l[2]) {
        char* name = XGetAtomName(m_pDisplay, static_cast<Atom>(e.xclient.data.l[2]));
        if (name) {
          out.finishedAction = name;
          XFree(name);
        }
      }
    }
    return out;
  }

  // Serves the selection requests that come while waiting.
  std::function<void(ForeignClient&, const XEvent&)> onRequest;

 private:
  Display* m_pDisplay = nullptr;
  Window m_window = 0;
  std::thread m_thread;
  std::atomic<bool> m_bDone{false};
};

}  // namespace xvfb_test
