#pragma once

#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "ui/core/Window.h"

namespace UI {

class Design;
class PushButton;

// One step of a window tree around a target window, as buttons joined by
// lines: the target's parent on top, the parent's children (the target among
// them) around the centred target in the middle, the target's children below.
// A click makes that window design mode's only selection, once the click has
// returned (the selection rebuilds the view and so destroys the clicked
// button). Windows that are destroyed while shown are forgotten at once.
class WindowTreeView : public Window {
 public:
  struct WindowButton {
    Window* window = nullptr;
    std::shared_ptr<PushButton> button;
  };

  static constexpr int kGap = 3;

  WindowTreeView(Frame* frame, Window* parent, const String& name, Design* design);
  ~WindowTreeView() override;

  void setTargetWindow(Window* window);
  void releaseButtons();
  // Selects the window at the next timer tick of the view's frame.
  void selectWindow(Window* window);
  void rebuild();

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onTimer(unsigned timerId) override;

  Window* getTargetWindow() const { return m_pTarget; }
  Window* getParentWindow() const { return m_pParent; }
  PushButton* getTargetButton() const { return m_pTargetButton.get(); }
  PushButton* getParentButton() const { return m_pParentButton.get(); }
  const std::vector<WindowButton>& getSiblings() const { return m_siblings; }
  const std::vector<WindowButton>& getChildren() const { return m_children; }
  Window* getPendingSelection() const { return m_pPendingSelection; }

 private:
  std::shared_ptr<PushButton> makeButton(Window* window, bool target);
  void fillRow(std::vector<WindowButton>& row, Window* of);
  void layoutButtons();
  void layoutRow(const std::vector<WindowButton>& row, int y, PushButton* anchor);
  void drawConnection(DrawContext& dc, const Window* from, const Window* to);
  void watch(Window* window);
  void forget(Window* window);

  Window* m_pTarget = nullptr;
  std::shared_ptr<PushButton> m_pTargetButton;
  Window* m_pParent = nullptr;
  std::shared_ptr<PushButton> m_pParentButton;
  std::vector<WindowButton> m_siblings;
  std::vector<WindowButton> m_children;
  Design* m_pDesign;
  // Destruction watches on the shown windows, renewed at every rebuild.
  std::vector<ScopedConnection> m_watches;
  Window* m_pPendingSelection = nullptr;
  unsigned m_uSelectTimer = 0;
};

}  // namespace UI
