/*
 * Serves the CLIPBOARD selection from a small off-screen window and reads it as text when another
 * client owns it. Write just stores the contents and claims the selection; bytes go out later,
 * when a SelectionRequest reaches handleEvent, which puts the asked form in a property of the
 * requestor and then notifies it. While m_bOwner is set, Read returns the stored contents without
 * asking the server; a SelectionClear ends that.
 */
#include "ui/cocoa/x11/X11Clipboard.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "ui/cocoa/x11/X11Platform.h"
#include "ui/cocoa/x11/X11Property.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace UI {
namespace Native {

X11Clipboard::X11Clipboard(X11PlatformSupport* pPlatform) : m_pPlatform(pPlatform) {
  Display* d = pPlatform->getDisplay();
  XSetWindowAttributes attributes;
  std::memset(&attributes, 0, sizeof(attributes));
  attributes.event_mask = PropertyChangeMask;
  // InputOnly windows must have depth 0 and border width 0, or the server answers BadMatch. The
  // window is not mapped here; it serves as selection owner and as the place where fetched data
  // arrives.
  m_window = XCreateWindow(d, pPlatform->getRoot(), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask,
                           &attributes);
}

X11Clipboard::~X11Clipboard() {
  if (m_window) XDestroyWindow(m_pPlatform->getDisplay(), m_window);
}

std::string X11Clipboard::typeName(const std::string& code) { return "com.tessaly.datatype." + code; }

std::string X11Clipboard::mediaType(const std::string& code) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(code.c_str(), &end, 10);
  // The whole string must be a decimal number: "12x" stops strtoul at the x and gives an empty
  // result.
  if (code.empty() || !end || *end) return std::string();
  const std::string name = Util::PasteboardTypeName(static_cast<unsigned int>(value)).StdString();
  // Only a media type ("image/png"): other clients know those.
  const size_t slash = name.find('/');
  // Both halves must be present, so "/png" and "image/" are turned down.
  if (slash == std::string::npos || slash == 0 || slash + 1 == name.size()) return std::string();
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '+' || c == '-'))
      return std::string();
  return name;
}

void X11Clipboard::Write(const Util::PasteboardContents& contents) {
  m_contents = contents;
  Display* d = m_pPlatform->getDisplay();
  XSetSelectionOwner(d, m_pPlatform->atom("CLIPBOARD"), m_window, m_pPlatform->getLastTime());
  // XSetSelectionOwner reports no failure, and the server ignores a claim with an outdated
  // timestamp, so ownership is read back from the server.
  m_bOwner = XGetSelectionOwner(d, m_pPlatform->atom("CLIPBOARD")) == m_window;
  XFlush(d);
}

Util::PasteboardContents X11Clipboard::Read() const {
  // The stored copy also has the typed entries, which the fetch below would not bring back.
  if (m_bOwner) return m_contents;
  Util::PasteboardContents out;
  Display* d = m_pPlatform->getDisplay();
  const Atom clipboard = m_pPlatform->atom("CLIPBOARD");
  if (XGetSelectionOwner(d, clipboard) == 0) return out;
  std::string text;
  if (!fetchSelection(*m_pPlatform, m_window, clipboard, m_pPlatform->atom("UTF8_STRING"),
                      m_pPlatform->atom("TAVRO_CLIPBOARD"), CurrentTime, 1000, text))
    return out;
  out.hasText = true;
  out.text = std::move(text);
  return out;
}

bool X11Clipboard::handleEvent(XEvent& e) {
  Display* d = m_pPlatform->getDisplay();
  if (e.type == SelectionClear && e.xselectionclear.window == m_window) {
    // m_contents stays as it is; clearing the flag is what makes Read ask the new owner.
    m_bOwner = false;
    return true;
  }
  if (e.type != SelectionRequest || e.xselectionrequest.owner != m_window) return false;
  const XSelectionRequestEvent& r = e.xselectionrequest;
  const Atom property = answerPropertyOf(e);
  // None stays in place when nothing matches, which tells the requestor that the conversion was
  // refused.
  Atom answer = None;
  const Atom utf8 = m_pPlatform->atom("UTF8_STRING");
  if (r.target == m_pPlatform->atom("TARGETS")) {
    std::vector<Atom> targets = {m_pPlatform->atom("TARGETS")};
    if (m_contents.hasText) {
      targets.push_back(utf8);
      targets.push_back(XA_STRING);
    }
    // A typed entry is listed under its code name and, if it has one, its media type, matching the
    // two names accepted below.
    for (const auto& t : m_contents.typed) {
      targets.push_back(m_pPlatform->atom(typeName(t.first).c_str()));
      const std::string media = mediaType(t.first);
      if (!media.empty()) targets.push_back(m_pPlatform->atom(media.c_str()));
    }
    XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(targets.data()), static_cast<int>(targets.size()));
    answer = property;
  } else if ((r.target == utf8 || r.target == XA_STRING) && m_contents.hasText) {
    XChangeProperty(d, r.requestor, property, r.target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(m_contents.text.data()),
                    static_cast<int>(m_contents.text.size()));
    answer = property;
  } else {
    // The loop runs on after a match: when two entries share a media type, the later one replaces
    // the earlier in the property.
    for (const auto& t : m_contents.typed) {
      const std::string media = mediaType(t.first);
      if (r.target != m_pPlatform->atom(typeName(t.first).c_str()) &&
          (media.empty() || r.target != m_pPlatform->atom(media.c_str())))
        continue;
      XChangeProperty(d, r.requestor, property, r.target, 8, PropModeReplace, t.second.data(),
                      static_cast<int>(t.second.size()));
      answer = property;
    }
  }
  // The notification follows the property write, because the requestor reads the property as soon
  // as it arrives.
  sendSelectionNotify(d, e, answer);
  return true;
}

}  // namespace Native
}  // namespace UI
