#pragma once

// The controls a page of an editor shows, and those of them that lie beyond
// the panel stack holding the page (a press there reaches no window of it);
// a page's windows by name and its sliders set to either end.
#include <string>
#include <vector>

#include "tests/support/DrawnTexts.h"
#include "ui/panels/modules/BaseView.h"
#include "ui/panels/modules/base/PanelBase.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/sliders/SliderGroup.h"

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

// The first window named name under root, root included; null for none.
inline UI::Window* findWindow(UI::Window* root, const char* name) {
  if (!root) return nullptr;
  if (root->getName() == String(name)) return root;
  for (UI::Window* c : root->getChildren())
    if (UI::Window* found = findWindow(c, name)) return found;
  return nullptr;
}

// Every parameter behind a slider group under root set to one end of its
// range: a readout's width follows its text.
inline void setEverySlider(UI::Window* root, bool toMaximum) {
  if (!root) return;
  for (UI::Window* c : root->getChildren()) {
    if (auto* group = dynamic_cast<UI::SliderGroupBase*>(c))
      if (Controller::FloatParam* p = group->getParam()) {
        const value_range<float> range = p->getRange();
        p->setInOneGesture(toMaximum ? range.max : range.min);
      }
    setEverySlider(c, toMaximum);
  }
}

}  // namespace TestSupport
