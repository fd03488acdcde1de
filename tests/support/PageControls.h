#pragma once

// The controls a page of an editor shows, and those of them that lie beyond
// the panel stack holding the page (a press there reaches no window of it).
#include <string>
#include <vector>

#include "tests/support/DrawnTexts.h"
#include "ui/panels/modules/BaseView.h"
#include "ui/panels/modules/base/PanelBase.h"
#include "ui/widgets/Button.h"

namespace TestSupport {

inline void collectButtons(UI::Window* window, std::vector<UI::Window*>& out) {
  for (UI::Window* child : window->getChildren()) {
    if (dynamic_cast<UI::Button*>(child)) out.push_back(child);
    collectButtons(child, out);
  }
}

// A page's focus chain (a module page's or a view's) and every button under
// it.
inline std::vector<UI::Window*> pageControls(UI::Window* page) {
  std::vector<UI::Window*> controls;
  if (auto* panel = dynamic_cast<UI::Panel::StudioPanelBase*>(page))
    panel->appendFocusChain(controls);
  else if (auto* view = dynamic_cast<UI::View::BaseView*>(page))
    view->appendFocusChain(controls);
  collectButtons(page, controls);
  return controls;
}

// One line for each control shown on the page (with a size) that does not lie
// wholly inside the area; `checked` counts the controls shown.
inline std::vector<std::string> controlsOutside(const std::vector<UI::Window*>& controls, UI::Window* page,
                                                const UI::Rect& area, unsigned* checked = nullptr) {
  std::vector<std::string> faults;
  for (UI::Window* control : controls) {
    if (!shownUpTo(control, page) || control->getWidth() <= 0 || control->getHeight() <= 0) continue;
    if (checked) ++*checked;
    const UI::Rect r = control->getFrameRect();
    if (UI::Rect::intersect(r, area) != r)
      faults.push_back(page->getName().StdString() + ": " + describe(control->getName().StdString(), r) +
                       " outside the stack " + UI::Rect::toString(area).StdString());
  }
  return faults;
}

}  // namespace TestSupport
