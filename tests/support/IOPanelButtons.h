#pragma once

// Where the input/output panel's windows, texts and buttons (zoom, lock,
// mid/side) lie in an editor; the buttons belong to the panel's parent, so
// only the editor's layout places them.
#include <functional>
#include <string>
#include <vector>

#include "tests/support/DrawnTexts.h"
#include "ui/views/meters/IOPanel.h"
#include "ui/widgets/controls/PixmapButton.h"

namespace TestSupport {

// What is wrong with the buttons' places, one line per fault: a button not
// shown, cut by a window above it, outside the editor, on the page stack, on
// another button or on a text the panel draws.
inline std::vector<std::string> ioButtonFaults(UI::IOPanel* io, const UI::Rect& editor, const UI::Rect& stack) {
  std::vector<std::string> faults;
  const struct {
    const char* what;
    UI::Window* button;
  } buttons[] = {{"zoom in", io->getZoomInButton()},
                 {"zoom out", io->getZoomOutButton()},
                 {"input lock", io->getLockButton(false)},
                 {"output lock", io->getLockButton(true)},
                 {"mid/side", io->getMidSideButton()}};
  UI::Window* top = io->getParent();
  const std::vector<DrawnText> texts = drawnTexts(io);
  for (size_t i = 0; i < sizeof buttons / sizeof buttons[0]; ++i) {
    UI::Window* b = buttons[i].button;
    if (!b) {
      faults.push_back(std::string(buttons[i].what) + " button missing");
      continue;
    }
    const UI::Rect r = b->getFrameRect();
    const std::string what = describe(std::string(buttons[i].what) + " button", r);
    if (!shownUpTo(b, top) || r.isEmpty()) {
      faults.push_back(what + " is not shown");
      continue;
    }
    for (UI::Window* w = b->getParent(); w && w != top; w = w->getParent())
      if (UI::Rect::intersect(r, w->getFrameRect()) != r)
        faults.push_back(what + " is cut by " + describe(w->getName().StdString(), w->getFrameRect()));
    if (UI::Rect::intersect(r, editor) != r) faults.push_back(what + " is cut by the editor");
    if (!UI::Rect::intersect(r, stack).isEmpty()) faults.push_back(what + " lies on the stack");
    for (size_t j = i + 1; j < sizeof buttons / sizeof buttons[0]; ++j)
      if (buttons[j].button && !UI::Rect::intersect(r, buttons[j].button->getFrameRect()).isEmpty())
        faults.push_back(what + " lies on the " + buttons[j].what + " button");
    for (const DrawnText& t : texts)
      if (!UI::Rect::intersect(r, t.box).isEmpty())
        faults.push_back(what + " lies on " + describe(t.window->getName().StdString() + " \"" + t.text + "\"", t.box));
  }
  return faults;
}

struct IOPanelFaults {
  size_t windows = 0;  // visible windows under the panel
  size_t texts = 0;    // texts the panel draws
  std::vector<std::string> faults;
};

// What is wrong with the panel beside an editor's page stack, one line per
// fault: a visible window outside the panel, cut by the editor or on the
// stack; a text cut by the editor or a window above it, or drawn over
// another; and the buttons' faults above.
inline IOPanelFaults ioPanelFaults(UI::IOPanel* io, const UI::Rect& editor, const UI::Rect& stack) {
  IOPanelFaults out;
  const UI::Rect column = io->getFrameRect();
  std::function<void(UI::Window*)> walk = [&](UI::Window* w) {
    for (UI::Window* child : w->getChildren()) {
      if (!child->isVisible()) continue;
      ++out.windows;
      const UI::Rect r = child->getFrameRect();
      if (!r.isEmpty()) {
        const std::string what = describe(child->getName().StdString(), r);
        if (UI::Rect::intersect(r, column) != r)
          out.faults.push_back(what + " is cut by the panel " + UI::Rect::toString(column).StdString());
        if (UI::Rect::intersect(r, editor) != r) out.faults.push_back(what + " is cut by the editor");
        if (!UI::Rect::intersect(r, stack).isEmpty()) out.faults.push_back(what + " lies on the stack");
      }
      walk(child);
    }
  };
  walk(io);
  for (std::string& fault : ioButtonFaults(io, editor, stack)) out.faults.push_back(std::move(fault));
  const std::vector<DrawnText> texts = drawnTexts(io);
  out.texts = texts.size();
  const auto name = [](const DrawnText& t) {
    return describe(t.window->getName().StdString() + " \"" + t.text + "\"", t.box);
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    const DrawnText& t = texts[i];
    if (UI::Rect::intersect(t.box, editor) != t.box) out.faults.push_back(name(t) + " is cut by the editor");
    if (!wholeInside(t, io->getParent())) out.faults.push_back(name(t) + " is cut");
    for (size_t j = i + 1; j < texts.size(); ++j)
      if (!UI::Rect::intersect(t.box, texts[j].box).isEmpty())
        out.faults.push_back(name(t) + " overprints " + name(texts[j]));
  }
  return out;
}

}  // namespace TestSupport
