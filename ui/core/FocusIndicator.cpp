/*
 * Places the focus ring over a target rectangle, at once or by a glide that the frame's animator
 * runs. moveTo first stops a running glide, then jumps or starts a new one. The glide's id and
 * flag are cleared together in onAnimationFinished, whether it ended, was cancelled or never
 * started.
 */
#include "ui/core/FocusIndicator.h"

#include "ui/core/Frame.h"
#include "ui/core/WindowAnimator.h"

namespace UI {

FocusIndicator::FocusIndicator(Frame* pFrame, Window* pParent) : Window(pFrame, pParent, "FocusIndicator") {
  setDynamicLayout(LayoutCodeMadeNoGeometry);
}

FocusIndicator::~FocusIndicator() = default;

void FocusIndicator::draw(DrawContext&) {}

void FocusIndicator::adjustFocusRect(Rect&) {}

void FocusIndicator::jumpTo(const Rect& rect) {
  setBounds(rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1);
}

void FocusIndicator::cancelAnimation() {
  WindowAnimator* animator = getFrame() ? getFrame()->getAnimator() : nullptr;
  if (m_bAnimating && animator) animator->cancel(m_uAnimationId, false);
  // Without an animator nothing can finish the glide.
  onAnimationFinished();
}

void FocusIndicator::onAnimationFinished() {
  m_uAnimationId = 0;
  m_bAnimating = false;
}

void FocusIndicator::moveTo(const Rect& rect, int nStyle, bool bImmediate) {
  cancelAnimation();
  if (nStyle != m_nStyle) {
    m_nStyle = nStyle;
    invalidate();
    jumpTo(rect);
    return;
  }
  WindowAnimator* animator = getFrame() ? getFrame()->getAnimator() : nullptr;
  if (bImmediate || !animator || !animator->isFocusRingMotionEnabled()) {
    jumpTo(rect);
    return;
  }
  // Read after the cancel, so a new glide starts where the old one stopped.
  const Rect from = getFrameRect();
  m_bAnimating = true;
  const unsigned id = animator->animateBounds(WindowAnimator::Tag(), this, 125, from, rect, WindowAnimator::After(),
                                              [this]() { onAnimationFinished(); }, true);
  m_uAnimationId = id;
  // An id of 0 is the idle value: no glide is left to wait for.
  if (id == 0) onAnimationFinished();
}

}  // namespace UI
