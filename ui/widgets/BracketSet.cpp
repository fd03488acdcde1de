/*
 * Draws a pair of square brackets around a region, with a caption on the top edge. The brackets'
 * rectangle and opacity live in a helper child window, which the animator changes; that window's
 * callbacks invalidate the BracketSet, whose draw reads the values back and paints. The caption is
 * a sibling window, so showing, hiding, colouring and placing it are all forwarded by hand.
 */
#include "ui/widgets/BracketSet.h"

#include "ui/core/Frame.h"
#include "ui/core/WindowAnimator.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"

namespace UI {

BracketSetWindow::BracketSetWindow(Frame* frame, BracketSet* owner)
    : Window(frame, owner, "Bracket Window"), m_pBracketSet(owner) {}

// The brackets are painted by the owner from this window's rectangle, so a new layout here has to
// repaint the owner.
void BracketSetWindow::layoutChildren() {
  if (m_pBracketSet) m_pBracketSet->invalidate();
}

void BracketSetWindow::onAlphaChanged(unsigned char) {
  if (m_pBracketSet) m_pBracketSet->invalidate();
}

BracketSet::BracketSet(Frame* frame, Window* parent, String name, const String& caption)
    : Window(frame, parent, std::move(name)) {
  addStyleClass("BracketSet");
  setDynamicLayout(LayoutFactoryMade);
  m_pBracketWindow = new BracketSetWindow(frame, this);
  m_pBracketWindow->hide();
  // The caption is created in the parent, not in this window. Its name is built with getName()
  // because the name argument has already been moved into the base.
  m_pCaption = new Text(frame, parent, String("BracketSet %1 Caption Text").Arg(getName()), caption,
                        checked_value<unsigned int>(1u), LayoutCodeMadeNoGeometry, checked_value<Point>(),
                        checked_value<unsigned int>(), checked_value<String>(), true);
  // The caption can be destroyed before this window, so the pointer is cleared then, and its users
  // test it for null.
  m_pCaption->getDestroyingSignal().connect(this, [this]() { m_pCaption = nullptr; });
  setProperty<unsigned int>("Color", 0xFF808080u);
  setBounds(m_rect.left, m_rect.top, 100, 100);
}

BracketSet::~BracketSet() { m_pBracketWindow = nullptr; }

String BracketSet::getCaption() const { return m_pCaption ? m_pCaption->getText() : String(""); }

void BracketSet::setCaption(const String& caption) {
  if (m_pCaption) m_pCaption->setText(caption);
  // A new text may change the caption's width, so it is centred again.
  layoutChildren();
}

void BracketSet::setCaptionFont(unsigned int font) {
  if (m_pCaption) m_pCaption->setFont(checked_value<unsigned int>(font));
}

void BracketSet::animateOpen(checked_value<unsigned int> group, unsigned int duration,
                             checked_value<unsigned int> after) {
  WindowAnimator* animator = m_pFrame ? m_pFrame->getAnimator() : nullptr;
  if (!animator || !m_pBracketWindow) return;
  const int w = getWidth(), h = getHeight();
  // Rectangles are given as left, right, top, bottom with inclusive edges. For a width of 100 the
  // brackets grow from the single column 50 to columns 0 to 99, at full height throughout, while
  // fading in.
  animator->animateAlphaAndBounds(group, m_pBracketWindow, duration, 0, 255, Rect(w / 2, w / 2, 0, h - 1),
                                  Rect(0, w - 1, 0, h - 1), after);
}

void BracketSet::animateClose(checked_value<unsigned int> group, unsigned int duration,
                              checked_value<unsigned int> after) {
  WindowAnimator* animator = m_pFrame ? m_pFrame->getAnimator() : nullptr;
  if (!animator || !m_pBracketWindow) return;
  const int w = getWidth(), h = getHeight();
  // The exact reverse of animateOpen: from the full width down to the centre column, with alpha
  // going from 255 to 0.
  animator->animateAlphaAndBounds(group, m_pBracketWindow, duration, 255, 0, Rect(0, w - 1, 0, h - 1),
                                  Rect(w / 2, w / 2, 0, h - 1), after);
}

void BracketSet::fadeInCaption(checked_value<unsigned int> group, unsigned int duration,
                               checked_value<unsigned int> after) {
  WindowAnimator* animator = m_pFrame ? m_pFrame->getAnimator() : nullptr;
  if (animator && m_pCaption) animator->animateAlpha(group, m_pCaption, duration, 0, 255, after);
}

void BracketSet::fadeOutCaption(checked_value<unsigned int> group, unsigned int duration,
                                checked_value<unsigned int> after) {
  WindowAnimator* animator = m_pFrame ? m_pFrame->getAnimator() : nullptr;
  if (animator && m_pCaption) animator->animateAlpha(group, m_pCaption, duration, 255, 0, after);
}

void BracketSet::draw(DrawContext& dc) {
  if (m_pBracketWindow) {
    const Rect& b = m_pBracketWindow->getRect();
    const int L = b.left, T = b.top, R = b.right, B = b.bottom;
    const unsigned int color = getColor();
    const unsigned char alpha = m_pBracketWindow->getEffectiveAlpha();
    // Each bracket is an upright 6 pixels wide plus two arms one pixel high and 14 long, 20
    // columns in all. The arms start beside the upright (L + 6 after L + 5), so no pixel is
    // painted twice and a translucent colour stays even at the corners.
    dc.fillRect(Rect(L, L + 5, T, B), 1, color, alpha);
    dc.fillRect(Rect(R - 5, R, T, B), 1, color, alpha);
    dc.fillRect(Rect(L + 6, L + 19, T, T), 1, color, alpha);
    dc.fillRect(Rect(L + 6, L + 19, B, B), 1, color, alpha);
    dc.fillRect(Rect(R - 19, R - 6, T, T), 1, color, alpha);
    dc.fillRect(Rect(R - 19, R - 6, B, B), 1, color, alpha);
  }
  Window::draw(dc);
}

void BracketSet::onShow() {
  // As a sibling, the caption does not follow this window's visibility by itself.
  if (m_pCaption) m_pCaption->show();
}

void BracketSet::onHide() {
  if (m_pCaption) m_pCaption->hide();
}

void BracketSet::layoutChildren() {
  const int w = getWidth(), h = getHeight();
  // Sets the brackets back to the full region, replacing whatever rectangle an animation had left.
  if (m_pBracketWindow) m_pBracketWindow->setBounds(0, 0, w, h);
  if (m_pCaption) {
    const int cw = m_pCaption->getWidth(), ch = m_pCaption->getHeight();
    // The caption's position is in the parent's coordinates, hence m_rect.left and m_rect.top.
    // With left 20, top 50, width 200 and a 60 x 12 caption, it lands at x = 20 + 100 - 30 = 90
    // and y = 50 - 6 = 44, straddling the top edge.
    m_pCaption->setBounds(m_rect.left + w / 2 - cw / 2, m_rect.top - ch / 2, cw, ch);
  }
}

void BracketSet::onColorChanged() {
  if (m_pCaption) m_pCaption->setProperty<unsigned int>("Color", getColor());
}

void BracketSet::onAlphaChanged(unsigned char ownAlpha) {
  // draw uses the bracket window's effective alpha, so this window's own alpha is passed down as
  // that window's group alpha. This leaves the alpha the animator fades separate from it.
  if (m_pBracketWindow) m_pBracketWindow->setGroupAlpha(ownAlpha);
}

}  // namespace UI
