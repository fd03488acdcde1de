/*
 * Draws an edit's box from palette colours that onPaletteChanged stores, with the edit's own
 * overrides looked up at draw time and winning over them. The text colour works differently: it is
 * pushed into the text window, so it is renewed only when onPaletteChanged runs.
 */
#include "ui/widgets/saffron/SaffronEditBox.h"

#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"

namespace UI {

namespace {

const char* const kCornerRadius = "Corner Radius";

unsigned char drawingAlpha(unsigned int color, unsigned char windowAlpha) {
  // Scales the colour's top byte by the window's alpha: 128 with 0x80 in the colour gives 64.25,
  // rounded to 64.
  return static_cast<unsigned char>(std::lround(windowAlpha / 255.0f * static_cast<float>(color >> 24)));
}

}  // namespace

SaffronEditBox::SaffronEditBox(Frame* frame, Window* parent, const String& name, const String& text, Style style,
                               bool multiLine)
    : Edit(frame, parent, name, text, multiLine), m_style(style), m_bMultiLine(multiLine) {
  addStyleClass("SaffronEditBox");
  m_uCornerRadius = 0;
  onPaletteChanged();
  // A single line gets its text's height plus 6 pixels; multi-line boxes, or ones without a text
  // window, start at 20.
  const int height = multiLine || !getTextWindow() ? 20 : getTextWindow()->getHeight() + 6;
  setBounds(m_rect.left, m_rect.top, getWidth(), height);
  addStyledProperty<unsigned int>(kCornerRadius, Util::PropertyTypeName::UInt(), 0u);
  getPropertyChangedSignal(kCornerRadius).connect(this, [this]() {
    m_uCornerRadius = getProperty<unsigned int>(kCornerRadius).value_or(0u);
    invalidate();
  });
  setBounds(m_rect.left, m_rect.top, 150, getHeight());
}

SaffronEditBox::~SaffronEditBox() = default;

void SaffronEditBox::setBorderColor(unsigned int color) { setProperty<unsigned int>("Border Color", color); }

void SaffronEditBox::onPaletteChanged() {
  const bool normal = m_style == Normal;
  m_uBorderColor = getPaletteColor(normal ? "EditBoxBorderColor" : "EditBoxAlternateBorderColor").value_or(0u);
  m_uBackgroundColor =
      getPaletteColor(normal ? "EditBoxBackgroundColor" : "EditBoxAlternateBackgroundColor").value_or(0u);
  const checked_value<unsigned int>& override = getTextColor();
  const unsigned int text = override.valid()
                                ? override.get()
                                : getPaletteColor(normal ? "EditBoxTextColor" : "EditBoxAlternateTextColor").value_or(0u);
  if (m_bMultiLine) {
    // Which text window exists depends on the line mode, and either may be null.
    if (MultiText* multi = getMultiTextWindow()) multi->setProperty<unsigned int>("Color", text);
  } else if (Text* single = getTextWindow()) {
    single->setProperty<unsigned int>("Color", text);
  }
}

void SaffronEditBox::draw(DrawContext& dc) {
  const int X = getWidth() - 1, Y = getHeight() - 1;
  const unsigned char A = getEffectiveAlpha();
  const int radius = static_cast<int>(m_uCornerRadius);
  if (getDrawFill()) {
    const unsigned int fill = getBackgroundColorValue().value_or(m_uBackgroundColor);
    // Inset by one pixel on each side to lie inside the border. The fill comes before Window::draw
    // and the border after it, so content covers the fill but not the border.
    dc.drawRoundRect(Rect(1, X - 1, 1, Y - 1), radius, 1, fill, drawingAlpha(fill, A));
  }
  Window::draw(dc);
  if (getDrawBorder()) {
    const unsigned int border = getBorderColor().value_or(m_uBorderColor);
    dc.drawRoundRect(Rect(0, X, 0, Y), radius, 0, border, drawingAlpha(border, A));
  }
}

bool SaffronEditBox::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  // Emitted first, so listeners run before the edit reacts to the press.
  mousePressed();
  return Edit::onMouseLeftPress(pt, modifiers);
}

checked_value<unsigned int> SaffronEditBox::getCharacterIndexAt(const Point& pt) {
  Text* text = getTextWindow();
  if (m_bMultiLine || !text) return checked_value<unsigned int>();
  // Moves the point from this box's coordinates to the text's: with the box at (100, 50) and the
  // text at (103, 53), (10, 8) becomes (7, 5).
  return text->getCharacterIndexAt(pt + getAbsolutePosition() - text->getAbsolutePosition());
}

}  // namespace UI
