#pragma once

// Window properties and selections, which other X clients write. A property
// read from the server holds `count` items of char (format 8), short (16) or
// long (32) in Xlib's buffer, whatever its type claims: the readers here go by
// the format the server reports and refuse a format they do not expect.
#include <cstddef>
#include <string>
#include <vector>

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace UI {
namespace Native {

class X11PlatformSupport;

struct XProperty {
  unsigned long type = 0;  // 0 (None): no such property
  int format = 0;
  std::vector<unsigned char> bytes;   // the items of format 8
  std::vector<unsigned long> values;  // the items of format 16 or 32
  bool truncated = false;             // more was left on the server
};

// The size of Xlib's buffer for count items of a format; 0 for a format that
// is not 8, 16 or 32.
size_t propertyBufferSize(int format, unsigned long count);
// The items of a reply as Xlib hands them back (a buffer of
// propertyBufferSize bytes); an unknown format gives no items.
XProperty propertyFromReply(unsigned long type, int format, unsigned long count, const unsigned char* data,
                            bool bTruncated);

// An atom list (XdndTypeList, _NET_WM_STATE, TARGETS): type ATOM and format
// 32, else empty.
std::vector<unsigned long> atomsOf(const XProperty& property);
// Text or data: format 8 only.
bool bytesOf(const XProperty& property, std::string& out);
// The version of an XdndAware window: 0 when the property holds no format-32
// atom or names a version below 3, else the version, at most 5.
int xdndVersionOf(const XProperty& property);

// Reads a property of a window, at most maxLongs 32-bit units of it, and
// with bDelete removes it. reqType 0 takes any type.
XProperty readProperty(Display* pDisplay, unsigned long window, unsigned long property, unsigned long reqType,
                       long maxLongs, bool bDelete);

// Asks the owner of a selection for a target into a property of window and
// waits (handling events meanwhile) for its answer: false when it refused,
// did not answer within timeoutMs, or answered with a property of a format
// other than 8.
bool fetchSelection(X11PlatformSupport& platform, unsigned long window, unsigned long selection,
                    unsigned long target, unsigned long property, unsigned long time, int timeoutMs,
                    std::string& out);

// The property an answer to a SelectionRequest goes to (an old client that
// names none gets it in the target's).
unsigned long answerPropertyOf(const XEvent& request);
// Sends the SelectionNotify that answers a request; property 0 refuses it.
void sendSelectionNotify(Display* pDisplay, const XEvent& request, unsigned long property);

}  // namespace Native
}  // namespace UI
