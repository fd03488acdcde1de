#pragma once

// Message boxes of the console, answered while they show: each box that opens
// is recorded and closed with the next answer (its first button by default).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/Pasteboard.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"

namespace console_test {

struct Box {
  std::string title;
  std::string text;
  int alertStyle = -1;
};

class BoxAnswers {
 public:
  BoxAnswers() { platform().setWindowServer(true); }
  ~BoxAnswers() {
    platform().clearScript();
    platform().setWindowServer(false);
  }
  static UI::Native::HeadlessPlatformSupport& platform() { return UI::Native::getHeadlessPlatform(); }

  // Answers the next `count` boxes with the button of that text, or the
  // first button of a box without one.
  void answer(int count = 8, const std::string& button = std::string()) {
    for (int i = 0; i < count; ++i)
      platform().queueRun([this, button] {
        UI::Native::ShowingMessageBox box;
        if (!UI::Native::getShowingMessageBox(box)) return;
        boxes.push_back(Box{box.title.StdString(), box.text.StdString(), box.alertStyle});
        size_t chosen = 0;
        for (size_t b = 0; b < box.buttons.size(); ++b)
          if (box.buttons[b].StdString() == button) chosen = b;
        if (chosen < box.buttons.size()) {
          const UI::Rect r = box.buttonRects[chosen];
          UI::Native::ScriptedEvent e;
          e.target = box.host;
          e.mouse.x = (r.left + r.right) / 2;
          e.mouse.y = (r.top + r.bottom) / 2;
          for (auto k : {UI::Native::ScriptedEvent::LeftDown, UI::Native::ScriptedEvent::LeftUp}) {
            e.kind = k;
            platform().deliver(e);
          }
        }
      });
  }
  // Drops the answers no box used and forgets the boxes seen.
  std::vector<Box> take() {
    platform().clearScript();
    std::vector<Box> seen;
    seen.swap(boxes);
    return seen;
  }
  std::vector<Box> boxes;
};

inline std::string pasteboardText() { return Util::GetPasteboardString(nullptr, 1u << 24).StdString(); }
inline void clearPasteboard() {
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), std::vector<uint8_t>(), String("-"));
}

}  // namespace console_test
