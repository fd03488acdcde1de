#include "ui/widgets/MultiText.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"

namespace UI {

MultiText::MultiText(Frame* frame, Window* parent, String name, const String& text,
                     const checked_value<unsigned int>& font, bool autoSize, Justification justification,
                     DynamicLayout layout, const checked_value<unsigned int>& color, bool)
    : Window(frame, parent, std::move(name)), m_font(font), m_bAutoSize(autoSize), m_eJustification(justification) {
  addStyleClass("MultiText");
  setDynamicLayout(layout);
  setEnabled(false);
  setProperty<unsigned int>("Color", color.valid() ? color.get() : (frame ? frame->getDefaultTextColor() : 0xFFFFFFFFu));
  addStyledProperty<String>("Text", Util::PropertyTypeName::StringType(), text);
  getPropertyChangedSignal("Text").connect(this, [this]() {
    if (m_bAutoSize) {
      fitWidth();
      fitHeight();
    }
    invalidate();
  });
  setBounds(m_rect.left, m_rect.top, 100, 30);
}

MultiText::~MultiText() = default;

String MultiText::getText() const { return getProperty<String>("Text").value_or(String("")); }

void MultiText::setText(const String& text) { setProperty<String>("Text", text); }

std::vector<String> MultiText::getLines() const { return getText().Split('\n'); }

void MultiText::setLineSpacing(int pixels) {
  m_nLineSpacing = pixels;
  invalidate();
}

void MultiText::setJustification(Justification justification) {
  m_eJustification = justification;
  invalidate();
}

int MultiText::getLineHeight() const {
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont(m_font) : nullptr;
  return font ? font->getLineHeight() : 0;
}

int MultiText::measureWidth(const checked_value<unsigned int>& line) const {
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont(m_font) : nullptr;
  if (!font) return 0;
  const std::vector<String> lines = getLines();
  const float scale = m_pFrame ? m_pFrame->getBackingScaleFactor() : 1.0f;
  int widest = 0;
  for (unsigned i = 0; i < lines.size(); ++i) {
    if (line.valid() && line.get() != i) continue;
    if (!lines[i].IsEmpty()) widest = std::max(widest, font->measureText(lines[i], scale));
  }
  return widest;
}

int MultiText::measureHeight(const checked_value<unsigned int>& lines) const {
  const int n = lines.valid() ? static_cast<int>(lines.get()) : static_cast<int>(getLines().size());
  if (n <= 0) return 0;
  return n * getLineHeight() + (n - 1) * m_nLineSpacing;
}

void MultiText::fitWidth(const checked_value<unsigned int>& line) {
  setBounds(m_rect.left, m_rect.top, measureWidth(line), getHeight());
}

void MultiText::fitHeight(const checked_value<unsigned int>& lines) {
  setBounds(m_rect.left, m_rect.top, getWidth(), measureHeight(lines));
}

void MultiText::draw(DrawContext& dc) {
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont(m_font) : nullptr;
  if (font) {
    const std::vector<String> lines = getLines();
    const int pitch = font->getLineHeight() + m_nLineSpacing;
    const float scale = m_pFrame ? m_pFrame->getBackingScaleFactor() : 1.0f;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].IsEmpty()) continue;
      const int w = font->measureText(lines[i], scale);
      int x = 0;
      if (m_eJustification == JustificationCenter)
        x = (getWidth() - w) / 2;
      else if (m_eJustification == JustificationRight)
        x = getWidth() - w;
      dc.drawText(font, Point(x, static_cast<int>(i) * pitch), lines[i], getColor(), getEffectiveAlpha());
    }
  }
  Window::draw(dc);
}

bool MultiText::onMouseLeftPress(const Point&, unsigned) {
  pressed();
  return true;
}

bool MultiText::onMouseLeftDoubleClick(const Point&, unsigned) {
  doubleClicked();
  return true;
}

}  // namespace UI
