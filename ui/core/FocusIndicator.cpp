#include "ui/core/FocusIndicator.h"

#include "ui/core/Frame.h"
#include "ui/core/WindowAnimator.h"

namespace UI {

FocusIndicator::FocusIndicator(Frame* pFrame, Window* pParent) : Window(pFrame, pParent, "FocusIndicator") {}

FocusIndicator::~FocusIndicator() = default;

void FocusIndicator::adjustRect(Rect&) {}

void FocusIndicator::refresh() { invalidate(); }

void FocusIndicator::jumpTo(const Rect& rect) {
  setBounds(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
}

void FocusIndicator::moveTo(const Rect& rect, int nInset, bool bImmediate) {
  WindowAnimator* animator = getFrame() ? getFrame()->getAnimator() : nullptr;
  if (animator && m_uMoveAnimation != 0 && animator->hasAnimation(m_uMoveAnimation))
    animator->cancel(m_uMoveAnimation, false);
  m_uMoveAnimation = 0;
  if (nInset != m_nInset) {
    m_nInset = nInset;
    refresh();
    jumpTo(rect);
    return;
  }
  if (bImmediate || !animator || !animator->isFocusRingMotionEnabled()) {
    jumpTo(rect);
    return;
  }
  const Rect& r = getRect();
  const Point& pos = getAbsolutePosition();
  const Rect from(pos.x, pos.x + (r.right - r.left), pos.y, pos.y + (r.bottom - r.top));
  m_uMoveAnimation = animator->animateBounds(WindowAnimator::Tag(), this, 125, from, rect, WindowAnimator::After(),
                                             WindowAnimator::Completion(), true);
}

}  // namespace UI
