/*
 * Reads window properties into owned values and carries out both sides of a selection transfer.
 * readProperty fetches from the server, propertyFromReply copies Xlib's buffer into vectors, and
 * atomsOf, bytesOf and xdndVersionOf interpret that copy without needing a display. fetchSelection
 * requests a conversion, pumps events until the matching answer arrives and reads the property it
 * names. sendSelectionNotify is the opposite direction, answering a request from another client.
 */
#include "ui/cocoa/x11/X11Property.h"

#include <cstring>

#include "ui/cocoa/x11/X11Platform.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace UI {
namespace Native {

size_t propertyBufferSize(int format, unsigned long count) {
  switch (format) {
    case 8: return count;
    case 16: return count * sizeof(short);
    // Three items take 24 bytes where long is 8 bytes wide, not 12.
    case 32: return count * sizeof(long);
    default: return 0;
  }
}

XProperty propertyFromReply(unsigned long type, int format, unsigned long count, const unsigned char* data,
                            bool bTruncated) {
  XProperty p;
  p.type = type;
  p.format = format;
  p.truncated = bTruncated;
  // An empty property keeps its type and format, so bytesOf still succeeds on it and yields an
  // empty string.
  if (!data || count == 0) return p;
  if (format == 8) {
    p.bytes.assign(data, data + count);
  } else if (format == 16) {
    p.values.resize(count);
    for (unsigned long i = 0; i < count; ++i) {
      unsigned short v;
      std::memcpy(&v, data + i * sizeof(short), sizeof v);
      p.values[i] = v;
    }
  } else if (format == 32) {
    // Xlib widens each 32-bit item to a long.
    p.values.resize(count);
    for (unsigned long i = 0; i < count; ++i) {
      unsigned long v;
      std::memcpy(&v, data + i * sizeof(long), sizeof v);
      // Where long is 64 bits wide, an item with its top bit set can arrive sign-extended; the
      // mask turns 0xFFFFFFFF80000000 back into 0x80000000.
      p.values[i] = v & 0xFFFFFFFFul;
    }
  } else {
    // The type stays set, but format 0 makes both atomsOf and bytesOf refuse the result.
    p.format = 0;
  }
  return p;
}

std::vector<unsigned long> atomsOf(const XProperty& property) {
  if (property.type != XA_ATOM || property.format != 32) return {};
  return property.values;
}

bool bytesOf(const XProperty& property, std::string& out) {
  if (property.format != 8) return false;
  out.assign(property.bytes.begin(), property.bytes.end());
  return true;
}

int xdndVersionOf(const XProperty& property) {
  const std::vector<unsigned long> atoms = atomsOf(property);
  if (atoms.empty() || atoms[0] < 3) return 0;
  // Versions 3 to 5 pass unchanged, and 7 becomes 5.
  return atoms[0] > 5 ? 5 : static_cast<int>(atoms[0]);
}

XProperty readProperty(Display* pDisplay, unsigned long window, unsigned long property, unsigned long reqType,
                       long maxLongs, bool bDelete) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XProperty out;
  // The server honours the delete only when the read reaches the end of the property, so a
  // truncated read leaves it in place.
  if (XGetWindowProperty(pDisplay, window, property, 0, maxLongs, bDelete ? True : False,
                         reqType ? reqType : AnyPropertyType, &actual, &format, &count, &after, &data) != Success)
    return out;
  out = propertyFromReply(actual, format, count, data, after != 0);
  if (data) XFree(data);
  return out;
}

bool fetchSelection(X11PlatformSupport& platform, unsigned long window, unsigned long selection,
                    unsigned long target, unsigned long property, unsigned long time, int timeoutMs,
                    std::string& out) {
  Display* d = platform.getDisplay();
  XDeleteProperty(d, window, property);
  XConvertSelection(d, selection, target, property, window, time ? time : CurrentTime);
  XFlush(d);
  bool answered = false;
  Atom answer = 0;
  platform.pumpUntil(
      [&] {
        XEvent e;
        // Drains the queued notifications, dropping those that do not match; returning false keeps
        // the pump waiting.
        while (platform.takeSelectionNotify(window, e)) {
          // A late answer to an earlier request is not this one's.
          if (e.xselection.selection != selection || e.xselection.target != target) continue;
          answered = true;
          answer = e.xselection.property;
          return true;
        }
        return false;
      },
      timeoutMs);
  // An answer whose property is None is the owner's refusal.
  if (!answered || !answer) return false;
  // Reads the property named in the answer, up to 2^24 units of four bytes (64 MiB).
  const XProperty p = readProperty(d, window, answer, 0, 1L << 24, true);
  return bytesOf(p, out);
}

unsigned long answerPropertyOf(const XEvent& request) {
  const XSelectionRequestEvent& r = request.xselectionrequest;
  return r.property ? r.property : r.target;
}

void sendSelectionNotify(Display* pDisplay, const XEvent& request, unsigned long property) {
  const XSelectionRequestEvent& r = request.xselectionrequest;
  XEvent reply;
  std::memset(&reply, 0, sizeof(reply));
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.time = r.time;
  reply.xselection.property = property;
  // With NoEventMask the event goes to the client that created the requestor window.
  XSendEvent(pDisplay, r.requestor, False, NoEventMask, &reply);
  XFlush(pDisplay);
}

}  // namespace Native
}  // namespace UI
