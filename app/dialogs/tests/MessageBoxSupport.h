#pragma once

// Answers a headless message box the way a user does: a left click in the
// middle of one of its buttons.
#include <cstddef>

#include "ui/cocoa/MessageBox.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"

namespace dialog_test {

inline void clickMessageBoxButton(const UI::Native::ShowingMessageBox& shown, size_t button) {
  const UI::Rect r = shown.buttonRects[button];
  UI::Native::ScriptedEvent e;
  e.target = shown.host;
  e.mouse.x = (r.left + r.right) / 2;
  e.mouse.y = (r.top + r.bottom) / 2;
  for (auto kind : {UI::Native::ScriptedEvent::LeftDown, UI::Native::ScriptedEvent::LeftUp}) {
    e.kind = kind;
    UI::Native::getHeadlessPlatform().deliver(e);
  }
}

}  // namespace dialog_test
