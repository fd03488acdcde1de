#include "ui/widgets/RadioButton.h"

#include "ui/core/Canvas.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"

namespace UI {

namespace {
const int kRing = 10;
const int kGap = 4;
}  // namespace

RadioButton::RadioButton(Frame* frame, Window* parent, String name, const String& caption)
    : Button(frame, parent, std::move(name), MODE_DEFAULT) {
  addStyleClass("RadioButton");
  setBounds(m_rect.left, m_rect.top, kRing, 14);
  setCaption(caption);
  clicked.connect(this, [this]() {
    setSelected(true);
    userSelected();
  });
}

RadioButton::~RadioButton() = default;

void RadioButton::setCaption(const String& caption) {
  m_caption = caption;
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont() : nullptr;
  const int textWidth = font && !caption.IsEmpty() ? font->getTextWidth(caption) : 0;
  setBounds(m_rect.left, m_rect.top, textWidth > 0 ? kRing + kGap + textWidth : kRing, getHeight());
  invalidate();
}

void RadioButton::setSelected(bool selected) {
  if (selected == m_bSelected) return;
  m_bSelected = selected;
  invalidate();
}

void RadioButton::draw(DrawContext& dc) {
  const unsigned char alpha = getEffectiveAlpha();
  const unsigned int color = getColor() | 0xFF000000u;
  const int top = (getHeight() - kRing) / 2;
  const Rect ring(0, kRing - 1, top, top + kRing - 1);
  dc.drawRoundFrame(ring, kRing / 2, 1, color, alpha);
  if (m_bSelected) dc.drawRoundRect(Rect(3, kRing - 4, top + 3, top + kRing - 4), 2, 1, color, alpha);
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont() : nullptr;
  if (font && !m_caption.IsEmpty())
    dc.drawText(font, Point(kRing + kGap, (getHeight() - font->getLineHeight()) / 2), m_caption, color, alpha);
  Window::draw(dc);
}

String RadioButton::getTypeName() { return String("RadioButton"); }

}  // namespace UI
