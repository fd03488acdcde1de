#pragma once

#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Window.h"

namespace UI {

// The frame-wide focus ring: a top-level window that the frame places over
// the focused window's focus rectangle. Skins derive from it to draw it.
class FocusIndicator : public Window {
 public:
  FocusIndicator(Frame* pFrame, Window* pParent);
  ~FocusIndicator() override;

  // Lets a skin change the rectangle it is placed on; changes nothing here.
  virtual void adjustRect(Rect& rect);
  // Cancels a running move; a changed inset, the immediate flag or switched
  // off focus-ring motion make it jump, otherwise it glides over 125 ms.
  virtual void moveTo(const Rect& rect, int nInset, bool bImmediate);
  // Applies the stored inset value to the look.
  virtual void refresh();

  int getInset() const { return m_nInset; }
  void setInset(int nInset) { m_nInset = nInset; }

 private:
  void jumpTo(const Rect& rect);

  int m_nInset = 0;
  unsigned m_uMoveAnimation = 0;
};

}  // namespace UI
