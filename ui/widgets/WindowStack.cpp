/*
 * Keeps child windows as numbered pages that fill the stack and shows one of them. Pages enter
 * through addWindow, called directly or from onChildAdded, and sit in a map ordered by index. No
 * current page is stored: it is read back from which page is visible, so showing or hiding a page
 * elsewhere changes the answer.
 */
#include "ui/widgets/WindowStack.h"

namespace UI {

WindowStack::WindowStack(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name)) {
  addStyleClass("WindowStack");
}

WindowStack::~WindowStack() { m_bAdding = true; }

void WindowStack::addWindow(Window* window, checked_value<unsigned int> index) {
  if (!window) return;
  // Raised for the whole call, because giving the window this parent may report it back through
  // onChildAdded, which would register it a second time. The guard lowers the flag on every return
  // path.
  struct Adding {
    bool& flag;
    explicit Adding(bool& f) : flag(f) { flag = true; }
    ~Adding() { flag = false; }
  } adding(m_bAdding);
  if (!hasChild(window)) window->setParent(this);
  // A page added again first leaves its old index, so no window stands under two. With pages 0 and
  // 5, adding the second again without an index moves it to 1.
  const checked_value<unsigned int> old = indexOfWindow(window);
  if (old.valid()) m_windowsByIndex.erase(old.get());
  unsigned int i = 0;
  if (index.valid())
    i = index.get();
  else if (!m_windowsByIndex.empty())
    i = m_windowsByIndex.rbegin()->first + 1;
  if (m_windowsByIndex.count(i)) return;
  if (!m_windowsByIndex.empty())
    window->hide();
  else
    window->show();
  m_windowsByIndex.emplace(i, window);
}

Window* WindowStack::findWindow(unsigned int index) const {
  auto it = m_windowsByIndex.find(index);
  return it == m_windowsByIndex.end() ? nullptr : it->second;
}

checked_value<unsigned int> WindowStack::indexOfWindow(const Window* window) const {
  for (const auto& entry : m_windowsByIndex)
    if (entry.second == window) return checked_value<unsigned int>(entry.first);
  return checked_value<unsigned int>();
}

void WindowStack::setCurrentIndex(unsigned int index) { setCurrentWindow(findWindow(index)); }

void WindowStack::setCurrentWindow(Window* window) {
  for (const auto& entry : m_windowsByIndex)
    if (entry.second != window) entry.second->hide();
  // A null or foreign window has no index, so only currentWindowChanged fires for it.
  const checked_value<unsigned int> index = indexOfWindow(window);
  if (index.valid()) {
    window->show();
    currentIndexChanged(index.get());
  }
  currentWindowChanged(window);
}

checked_value<unsigned int> WindowStack::getCurrentIndex() const {
  for (const auto& entry : m_windowsByIndex)
    if (entry.second->isVisible()) return checked_value<unsigned int>(entry.first);
  return checked_value<unsigned int>();
}

Window* WindowStack::getCurrentWindow() const {
  const checked_value<unsigned int> index = getCurrentIndex();
  return index.valid() ? findWindow(index.get()) : nullptr;
}

void WindowStack::onChildAdded(Window* child) {
  if (m_bAdding) return;
  child->setBounds(0, 0, getWidth(), getHeight());
  addWindow(child);
}

void WindowStack::onChildRemoved(Window* child) {
  if (m_bAdding) return;
  const checked_value<unsigned int> index = indexOfWindow(child);
  if (index.valid()) m_windowsByIndex.erase(index.get());
}

void WindowStack::layoutChildren() {
  for (const auto& entry : m_windowsByIndex) entry.second->setBounds(0, 0, getWidth(), getHeight());
}

}  // namespace UI
