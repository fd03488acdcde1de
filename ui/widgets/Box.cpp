/*
 * Three simple windows: a filled or outlined rectangle, an undrawn area that signals presses, and
 * a corner-to-corner line. Box and Line paint with the "Color" property, which onPaletteChanged
 * refreshes from a named palette entry, both at construction and when called later.
 */
#include "ui/widgets/Box.h"

#include "ui/core/Cursor.h"
#include "ui/graphics/DrawContext.h"

namespace UI {

Box::Box(Frame* frame, Window* parent, String name, bool outlineOnly, DynamicLayout layout,
         const checked_value<unsigned int>& color, const checked_value<Rect>& bounds,
         const checked_value<String>& paletteColorName)
    : Window(frame, parent, std::move(name)), m_bFilled(!outlineOnly), m_paletteColorName(paletteColorName) {
  addStyleClass("Box");
  setDynamicLayout(layout);
  if (color.valid()) setProperty<unsigned int>("Color", color.get());
  // Runs after the explicit colour is set, so a palette entry that is found wins over it. Called
  // from a constructor, it is this class's version that runs, even for a derived object.
  onPaletteChanged();
  setEnabled(true);
  if (bounds.valid())
    setBounds(bounds.get());
  else
    setBounds(m_rect.left, m_rect.top, 100, 100);
}

Box::~Box() = default;

void Box::draw(DrawContext& dc) {
  dc.fillRect(getLocalRect(), m_bFilled ? 1 : 0, getColor(), getEffectiveAlpha());
  Window::draw(dc);
}

void Box::onPaletteChanged() {
  if (!m_paletteColorName.valid()) return;
  const checked_value<unsigned int> color = getPaletteColor(m_paletteColorName.get());
  // An unknown palette name leaves the present colour and alpha as they are, unlike in Line.
  if (!color.valid()) return;
  setProperty<unsigned int>("Color", color.get());
  // The top byte of the colour is its alpha: 0x80FF0000 gives 128.
  setAlpha(static_cast<unsigned char>(color.get() >> 24));
}

ClickRegion::ClickRegion(Frame* frame, Window* parent, String name, const checked_value<Rect>& bounds,
                         bool handCursor)
    : Window(frame, parent, std::move(name)) {
  // Without bounds the region keeps the rectangle the base window gave it.
  if (bounds.valid()) setBounds(bounds.get());
  if (handCursor) setCursor(Cursor(Cursor::PointingHand));
}

ClickRegion::~ClickRegion() = default;

bool ClickRegion::onMouseLeftPress(const Point&, unsigned) {
  clicked();
  return true;
}

Line::Line(Frame* frame, Window* parent, String name, DynamicLayout layout, const checked_value<Rect>& rect,
           const checked_value<unsigned int>& color, const checked_value<String>& paletteColorName)
    : Window(frame, parent, std::move(name)), m_paletteColorName(paletteColorName) {
  addStyleClass("Line");
  setEnabled(false);
  setDynamicLayout(layout);
  if (color.valid()) setProperty<unsigned int>("Color", color.get());
  onPaletteChanged();
  if (rect.valid())
    setBounds(rect.get());
  else
    setBounds(0, 0, 100, 100);
}

Line::~Line() = default;

void Line::draw(DrawContext& dc) {
  // The end point is the last pixel inside the window: 100 x 1 runs from (0, 0) to (99, 0), a flat
  // rule.
  dc.drawLine(Point(0, 0), Point(getWidth() - 1, getHeight() - 1), getColor(), false, getEffectiveAlpha());
}

bool Line::usesArrowKeys() { return true; }
bool Line::isRule() { return true; }

void Line::onPaletteChanged() {
  if (!m_paletteColorName.valid()) return;
  // An unknown palette name gives 0, so both the colour and the alpha become 0 and the line turns
  // fully transparent.
  const unsigned int color = getPaletteColor(m_paletteColorName.get()).value_or(0u);
  setProperty<unsigned int>("Color", color);
  setAlpha(static_cast<unsigned char>(color >> 24));
}

}  // namespace UI
