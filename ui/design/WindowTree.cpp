#include "ui/design/WindowTree.h"

#include "controller/ParamConfigFile.h"

namespace UI {

WindowTree::WindowTree(Frame* frame, DesignAid& designAid, Native::HostWindow* /*host*/)
    : Window(frame, nullptr, "WindowTree"), m_pDesignAid(&designAid) {}

WindowTree::~WindowTree() = default;

void WindowTree::selectNextWindow() {}
void WindowTree::selectPreviousWindow() {}
void WindowTree::showSelectedChildren(bool) {}
void WindowTree::rebuild() {}
void WindowTree::updateSelectionFromDesign() {}

Window* WindowTree::getWindowForRow(unsigned int rowId) const {
  auto it = m_windowsByRow.find(rowId);
  return it == m_windowsByRow.end() ? nullptr : it->second;
}

unsigned int WindowTree::getRowForWindow(const Window* window) const {
  auto it = m_rowsByWindow.find(const_cast<Window*>(window));
  return it == m_rowsByWindow.end() ? 0 : it->second;
}

void WindowTree::layoutChildren() {}

}  // namespace UI
