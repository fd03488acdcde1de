/*
 * Reports how far the pointer moves while a corner image is dragged, and leaves the resizing to
 * whoever listens. A press stores the pointer's frame position, an accepted move signals the
 * difference from that position and then replaces it, and the release clears it and signals the
 * end. The base class's answer gates all three steps.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/ResizeButton.h"

#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"

namespace UI {

ResizeButton::ResizeButton(Frame* frame, Window* parent, String name)
    : Button(frame, parent, std::move(name), MODE_DEFAULT),
      m_normal(loadEmbeddedImage(String("UI/png/resize_handle.png"))),
      m_hover(loadEmbeddedImage(String("UI/png/resize_handle_hover.png"))) {
  // Rect takes left, right, top and bottom with inclusive edges, so 0, -1, 0, -1 is 0 wide and 0
  // high: without the image the button has no area.
  const Rect image = m_normal ? m_normal->getRect() : Rect(0, -1, 0, -1);
  setBounds(m_rect.left, m_rect.top, image.width(), image.height());
}

ResizeButton::~ResizeButton() = default;

void ResizeButton::draw(DrawContext& dc) {
  if (!m_normal || !m_hover) return;
  DIBits* image = m_bHighlighted ? m_hover.get() : m_normal.get();
  dc.drawDIBits(image, image->getRect(), Point(0, 0), getEffectiveAlpha());
}

bool ResizeButton::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  if (!Button::onMouseLeftPress(pt, modifiers)) return false;
  m_last = checked_value<Point>(localToFrame(pt));
  return true;
}

bool ResizeButton::onMouseMove(const Point& pt, unsigned modifiers) {
  // The base takes the move only while it holds the capture (not after an
  // Option-click, which takes none).
  if (!Button::onMouseMove(pt, modifiers)) return false;
  const Point now = localToFrame(pt);
  // Without a stored position the movement counts as zero.
  const Point from = m_last.value_or(now);
  m_last = checked_value<Point>(now);
  dragged(Point(now.x - from.x, now.y - from.y));
  return true;
}

bool ResizeButton::onMouseLeftRelease(const Point& pt, unsigned modifiers) {
  if (!Button::onMouseLeftRelease(pt, modifiers)) return false;
  m_last = checked_value<Point>();
  dragEnded();
  return true;
}

void ResizeButton::setHighlighted(bool highlighted) {
  if (highlighted == m_bHighlighted) return;
  m_bHighlighted = highlighted;
  ++m_uHighlightRepaints;
  invalidate();
}

}  // namespace UI
