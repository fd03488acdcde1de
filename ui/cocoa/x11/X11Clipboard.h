#pragma once

#include <string>

#include "TsBase/Util/Pasteboard.h"

typedef union _XEvent XEvent;

namespace UI {
namespace Native {

class X11PlatformSupport;

// The pasteboard on the X server's CLIPBOARD selection: what this process
// writes it owns and hands out as UTF8_STRING (and its typed entries as
// "com.tessaly.datatype.<code>", and under the media type registered for the
// code, such as "image/png"); what another client owns is read as text.
class X11Clipboard : public Util::PasteboardBackend {
 public:
  explicit X11Clipboard(X11PlatformSupport* pPlatform);
  ~X11Clipboard() override;

  void Write(const Util::PasteboardContents& contents) override;
  Util::PasteboardContents Read() const override;
  // Selection requests and clears for the clipboard's window.
  bool handleEvent(XEvent& e);
  unsigned long getWindow() const { return m_window; }
  bool isOwner() const { return m_bOwner; }

 private:
  static std::string typeName(const std::string& code);
  // The media type registered for a typed entry's code, or empty.
  static std::string mediaType(const std::string& code);

  X11PlatformSupport* m_pPlatform;
  unsigned long m_window = 0;
  Util::PasteboardContents m_contents;
  bool m_bOwner = false;
};

}  // namespace Native
}  // namespace UI
