#pragma once

// Opens a frame's context menu with a right press at the centre of one of its
// windows and picks the menu's item of a given text, as a user would.
#include <gtest/gtest.h>

#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"

namespace TestSupport {

// The menu must be the frame's active menu, shown, with exactly `items`
// entries, one of them `text`. Only the press is sent: its release would come
// at the menu's origin, where the headless platform's pointer is not.
inline ::testing::AssertionResult PickFromContextMenu(UI::Frame* frame, const UI::Window* target, const char* text,
                                                      unsigned items = 1) {
  if (!frame || !target) return ::testing::AssertionFailure() << "no frame or window";
  const UI::Rect r = target->getFrameRect();
  frame->handleMouseEvent(UI::MouseRightDown, UI::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0, 0);
  auto* menu = dynamic_cast<UI::Menu*>(frame->getActiveMenu());
  if (!menu) return ::testing::AssertionFailure() << "the frame has no context menu for its widgets";
  if (!menu->isVisible()) return ::testing::AssertionFailure() << "the context menu is not shown";
  if (menu->getItemCount() != items)
    return ::testing::AssertionFailure() << "the menu has " << menu->getItemCount() << " items, not " << items;
  for (unsigned i = 0; i < menu->getItemCount(); ++i) {
    if (menu->getItemText(i)->getText() != String(text)) continue;
    const UI::Rect item = menu->getItemRect(i);
    menu->onMouseLeftPress(UI::Point((item.left + item.right) / 2, (item.top + item.bottom) / 2), 0);
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no item \"" << text << "\"";
}

}  // namespace TestSupport
