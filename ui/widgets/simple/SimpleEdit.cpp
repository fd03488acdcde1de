/*
 * Keeps the field's look in properties and carries it over to a Borders object and the inner text
 * window. The change handlers copy colour or type into the borders, recompute the text inset from
 * both and ask for a redraw. Drawing then goes from the background to the clipped content to the
 * frame.
 */
#include "ui/widgets/simple/SimpleEdit.h"

#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {
const char* const kBorderColor = "Border Color";
const char* const kBackgroundColor = "Background Color";
const char* const kBorderType = "Border Type";
const char* const kColor = "Color";
}  // namespace

SimpleEdit::SimpleEdit(Frame* frame, Window* parent, const String& name, const String& text)
    : Edit(frame, parent, name, text, false) {
  // Made before the properties are set, because the border handlers return at once while there are
  // no borders and the change would be lost on them.
  m_borders = std::make_unique<Borders>(this, Borders::Outline, getBorderColor(),
                                        checked_value<Rect>(getLocalRect()));
  setProperty<unsigned int>(kBorderColor, 0xFF000000u);
  setProperty<unsigned int>(kBackgroundColor, 0xFFFFFFFFu);
  getPropertyChangedSignal(kColor).connect(this, [this]() { invalidate(); });
  setProperty<unsigned int>(kBorderColor, 0xFF000000u);
  setProperty<unsigned int>(kBackgroundColor, 0xFFFFFFFFu);
  setProperty<int>(kBorderType, static_cast<int>(Borders::Outline));
  setProperty<unsigned int>(kColor, 0xFF000000u);
}

SimpleEdit::~SimpleEdit() { m_borders.reset(); }

void SimpleEdit::setBorderColor(const checked_value<unsigned int>& color) {
  if (color.valid()) {
    setProperty<unsigned int>(kBorderColor, color.get());
    return;
  }
  // Without a colour there is no property value to set, so the handler is called directly to bring
  // borders and inset up to date.
  clearBorderColor();
  onBorderColorChanged();
}

void SimpleEdit::setTextColor(unsigned int color) {
  if (Text* text = getTextWindow()) text->setProperty<unsigned int>(kColor, color);
}

// Goes straight to the text window and leaves "Background Color" as it is, so the next change of
// that property replaces this colour.
void SimpleEdit::setTextBackgroundColor(unsigned int color) {
  if (Text* text = getTextWindow()) text->setBackground(checked_value<unsigned int>(color), 0);
}

void SimpleEdit::setBorderType(Borders::BorderStyle style) { setProperty<int>(kBorderType, static_cast<int>(style)); }

void SimpleEdit::updateTextInset() {
  // Depends on colour and style together, so both handlers call this after passing on their
  // change. Clearing the colour of a ShadowFromTop frame, for example, takes the inset from 2 back
  // to 0.
  m_nTextInset = m_borders && getBorderColor().valid() && m_borders->getStyle() == Borders::ShadowFromTop ? 2 : 0;
}

void SimpleEdit::onBorderColorChanged() {
  if (!m_borders) return;
  m_borders->setColor(getBorderColor());
  updateTextInset();
  invalidate();
}

void SimpleEdit::onBorderTypeChanged() {
  if (!m_borders) return;
  const checked_value<int> type = getProperty<int>(kBorderType);
  m_borders->setStyle(static_cast<Borders::BorderStyle>(type.value_or(0)));
  updateTextInset();
  invalidate();
}

void SimpleEdit::onBackgroundColorChanged() {
  if (Text* text = getTextWindow()) text->setBackground(getProperty<unsigned int>(kBackgroundColor), 0);
}

void SimpleEdit::draw(DrawContext& dc) {
  const Rect savedClip = dc.getClip();
  // The native editor covers the field while it is open.
  if (isEditing()) return;
  const checked_value<unsigned int>& background = getBackgroundColorValue();
  // The opacity is the colour's own top byte: 0xFFFFFFFF gives 255, and an unset colour paints
  // nothing.
  if (background.valid())
    dc.fillRect(getLocalRect(), 1, background.get(), static_cast<unsigned char>(background.get() >> 24));
  const bool framed = getBorderColor().valid() && m_borders->getStyle() != Borders::None;
  if (framed) {
    const Rect own = getContextRect();
    const Rect inner(own.left + m_nTextInset, own.right - m_nTextInset, own.top + m_nTextInset,
                     own.bottom - m_nTextInset);
    // Intersected with the caller's clip, so the inset can only narrow the area already allowed.
    dc.setClip(Rect::intersect(savedClip, inner));
  }
  Window::draw(dc);
  m_borders->setRect(getLocalRect());
  if (framed) {
    // The clip is put back before the frame is drawn, or an inset of 2 would cut the frame off at
    // the edges.
    dc.setClip(savedClip);
    m_borders->draw(dc);
  }
}

}  // namespace UI
