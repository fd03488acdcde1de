#pragma once

#include "TsBase/Util/UIGeometry.h"
#include "ui/core/Window.h"

namespace UI {

// The frame-wide focus ring: a top-level window that the frame places over
// the focused window's focus rectangle, gliding there over 125 ms when it is
// already shown. It draws nothing; skins derive from it to draw the marks.
class FocusIndicator : public Window {
 public:
  FocusIndicator(Frame* pFrame, Window* pParent);
  ~FocusIndicator() override;

  void draw(DrawContext& dc) override;
  // Lets a skin grow the rectangle it is placed on; changes nothing here.
  virtual void adjustFocusRect(Rect& rect);

  // Stops a running glide where it stands; a changed style, the immediate
  // flag or switched-off focus motion jump, otherwise it glides.
  void moveTo(const Rect& rect, int nStyle, bool bImmediate);
  // Stops a running glide without jumping to its end.
  void cancelAnimation();
  void onAnimationFinished();

  int getStyle() const { return m_nStyle; }
  void setStyle(int nStyle) { m_nStyle = nStyle; }
  unsigned getAnimationId() const { return m_uAnimationId; }
  bool isAnimating() const { return m_bAnimating; }

 private:
  void jumpTo(const Rect& rect);

  int m_nStyle = 0;
  unsigned m_uAnimationId = 0;
  bool m_bAnimating = false;
};

}  // namespace UI
