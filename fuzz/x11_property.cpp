// Window properties of other X clients as the readers of drag types, drop
// file lists, XdndAware versions and clipboard text get them: the first
// byte picks the format, the second the type, the rest are the items, laid
// out as Xlib hands them back in a buffer of exactly their size.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TsBase/Util/String.h"
#include "ui/cocoa/FrameView.h"
#include "ui/cocoa/x11/X11Property.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {
volatile size_t g_sink = 0;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace UI::Native;
  if (size < 2) return 0;
  static const int kFormats[] = {8, 16, 32};
  const int format = (data[0] & 3) == 3 ? data[1] : kFormats[data[0] & 3];
  static const unsigned long kTypes[] = {XA_ATOM, XA_STRING, 300, 301};
  const unsigned long type = (data[0] >> 2) & 1 ? data[1] : kTypes[(data[0] >> 3) & 3];
  const bool truncated = (data[0] & 0x20) != 0;
  const uint8_t* items = data + 2;
  const size_t n = size - 2;

  unsigned long count = 0;
  std::vector<unsigned char> layout;
  if (format == 8) {
    count = n;
    layout.assign(items, items + n);
  } else if (format == 16) {
    count = n / 2;
    for (unsigned long i = 0; i < count; ++i) {
      short v;
      std::memcpy(&v, items + 2 * i, 2);
      const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
      layout.insert(layout.end(), p, p + sizeof v);
    }
  } else if (format == 32) {
    // Xlib widens each 32-bit item to a long, sign-extended.
    count = n / 4;
    for (unsigned long i = 0; i < count; ++i) {
      int32_t v;
      std::memcpy(&v, items + 4 * i, 4);
      const long wide = v;
      const unsigned char* p = reinterpret_cast<const unsigned char*>(&wide);
      layout.insert(layout.end(), p, p + sizeof wide);
    }
  } else {
    count = n;
    layout.assign(items, items + n);
  }
  // A buffer of exactly the items' size: a reader that trusts the type over
  // the format reads past it.
  unsigned char* buffer = static_cast<unsigned char*>(std::malloc(layout.size() ? layout.size() : 1));
  if (!layout.empty()) std::memcpy(buffer, layout.data(), layout.size());
  const XProperty property = propertyFromReply(type, format, count, layout.empty() ? nullptr : buffer, truncated);
  std::free(buffer);

  size_t sink = 0;
  for (unsigned long atom : atomsOf(property)) sink += atom & 1;
  const int version = xdndVersionOf(property);
  if (version != 0 && (version < 3 || version > 5)) std::abort();
  std::string bytes;
  if (bytesOf(property, bytes)) {
    // The drop's file list and the text of a drag or the clipboard.
    for (const String& path : filePathsFromUriList(bytes)) sink += path.Length();
    sink += String(bytes.c_str()).Length();
  }
  g_sink = sink;
  return 0;
}
