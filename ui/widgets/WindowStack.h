#pragma once

#include <map>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

// Child windows ("pages") stacked under unsigned indexes, each filling the
// whole stack; one is shown at a time. A window made with the stack as its
// parent becomes a page by itself. The pages are children of the stack and
// go with it.
class WindowStack : public Window {
 public:
  WindowStack(Frame* frame, Window* parent, String name);
  ~WindowStack() override;

  // Without an index: the largest registered index + 1 (0 for the first
  // page). A taken index leaves the window an unregistered child.
  void addWindow(Window* window, checked_value<unsigned int> index = checked_value<unsigned int>());
  Window* findWindow(unsigned int index) const;
  checked_value<unsigned int> indexOfWindow(const Window* window) const;
  void setCurrentIndex(unsigned int index);
  // Shows that page and hides the others; a window that is no page hides all.
  void setCurrentWindow(Window* window);
  // The first visible page in index order.
  checked_value<unsigned int> getCurrentIndex() const;
  Window* getCurrentWindow() const;
  size_t getPageCount() const { return m_windowsByIndex.size(); }

  void onChildAdded(Window* child) override;
  void onChildRemoved(Window* child) override;
  void layoutChildren() override;

  Signal<unsigned int> currentIndexChanged;
  Signal<Window*> currentWindowChanged;

 private:
  std::map<unsigned int, Window*> m_windowsByIndex;
  bool m_bAdding = false;
};

}  // namespace UI
