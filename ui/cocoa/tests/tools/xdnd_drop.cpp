// Drops files on the window under a screen point with XDND, as a file
// manager does: moves the pointer there, offers a URI list among other
// types and serves it when the target asks.
//   tavro_xdnd_drop [--display NAME] --at X Y FILE...
// Ends with 0 when the target took the drop, 1 when it refused it or did not
// answer, 2 on a usage error.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ForeignXdnd.h"

#include <X11/extensions/XTest.h>

namespace {

std::string uriOf(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The XDND-aware window at a root point, searched from the top-level one down.
Window awareWindowAt(Display* d, int x, int y) {
  const Window root = DefaultRootWindow(d);
  const Atom aware = XInternAtom(d, "XdndAware", False);
  Window from = root, found = 0;
  for (int depth = 0; depth < 32; ++depth) {
    Window child = 0;
    int cx, cy;
    if (!XTranslateCoordinates(d, root, from, x, y, &cx, &cy, &child) || child == 0) break;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, child, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) == Success) {
      if (type == XA_ATOM && format == 32 && count > 0) found = child;
      if (data) XFree(data);
    }
    from = child;
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  const char* env = std::getenv("DISPLAY");
  std::string display = env ? env : "";
  int x = -1, y = -1;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--display") && i + 1 < argc) {
      display = argv[++i];
    } else if (!std::strcmp(argv[i], "--at") && i + 2 < argc) {
      x = std::atoi(argv[++i]);
      y = std::atoi(argv[++i]);
    } else {
      files.push_back(argv[i]);
    }
  }
  if (x < 0 || y < 0 || files.empty()) {
    std::fprintf(stderr, "usage: %s [--display NAME] --at X Y FILE...\n", argv[0]);
    return 2;
  }
  xvfb_test::ForeignClient client(display);
  if (!client.isOpen()) {
    std::fprintf(stderr, "cannot open display %s\n", display.c_str());
    return 2;
  }
  Display* d = client.display();
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, 0);
  XSync(d, False);
  const Window target = awareWindowAt(d, x, y);
  if (!target) {
    std::fprintf(stderr, "no XDND-aware window at %d,%d\n", x, y);
    return 1;
  }
  std::string list;
  for (const std::string& f : files) list += uriOf(f) + "\r\n";
  client.onRequest = [&list](xvfb_test::ForeignClient& c, const XEvent& request) {
    const Atom target = request.xselectionrequest.target;
    if (target == c.atom("text/uri-list"))
      c.answer(request, list);
    else if (target == c.atom("text/plain") || target == c.atom("UTF8_STRING"))
      c.answer(request, list);
    else
      c.answer(request, "");
  };
  xvfb_test::ForeignClient::Drag drag;
  drag.types = {"x-special/gnome-icon-list", "text/uri-list", "UTF8_STRING", "text/plain"};
  drag.rootX = x;
  drag.rootY = y;
  const xvfb_test::ForeignClient::Outcome outcome = client.drag(target, drag, 10000);
  std::printf("window 0x%lx: status %d accepted %d finished %d drop accepted %d action %s\n",
              static_cast<unsigned long>(target), outcome.status, outcome.accepted, outcome.finished,
              outcome.dropAccepted, outcome.finishedAction.c_str());
  return outcome.dropAccepted ? 0 : 1;
}
