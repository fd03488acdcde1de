#include "ui/widgets/controls/GlyphText.h"

#include <algorithm>

#include "ui/graphics/BitmapAlpha.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/MemoryDrawContext.h"

namespace UI {

namespace {

// What each glyph is rendered from when there is no sheet.
const char* const kGlyphTexts[GlyphText::kGlyphCount] = {"0", "1", "2", "3", "4", "5", "6", "7",  "8",
                                                         "9", "I", "n", "f", ".", "\xE2\x88\x92", "(", ")", "+"};
const unsigned kMinusGlyph = 14;
const unsigned kPlusGlyph = 17;

}  // namespace

GlyphText::GlyphText(Frame* frame, Window* parent, String name, const std::shared_ptr<DIBits>& sheet,
                     const std::vector<Rect>& glyphRects, std::vector<unsigned> colors, unsigned colorIndex,
                     Font* font)
    : Window(frame, parent, std::move(name)), m_colors(std::move(colors)), m_uColorIndex(colorIndex), m_pFont(font) {
  addStyleClass("GlyphText");
  if (m_colors.empty()) m_colors.push_back(0u);
  if (m_uColorIndex >= m_colors.size()) m_uColorIndex = 0;
  if (sheet && !sheet->isEmpty()) {
    for (unsigned color : m_colors) m_strips.push_back(sheet->tinted(color, true));
    m_glyphRects = glyphRects;
  } else {
    renderStrips(font);
  }
  m_glyphRects.resize(kGlyphCount, Rect(0, -1, 0, -1));
  if (!m_strips.empty()) setFixedHeight(m_strips[0]->getHeight());
}

GlyphText::~GlyphText() = default;

void GlyphText::renderStrips(Font* font) {
  if (!font) return;
  const int h = font->getLineHeight();
  int widths[kGlyphCount];
  int widest = 1, total = 0;
  for (unsigned g = 0; g < kGlyphCount; ++g) {
    widths[g] = std::max(0, font->getTextWidth(String(kGlyphTexts[g])));
    widest = std::max(widest, widths[g]);
    total += widths[g] + 1;
  }
  // Scratch and strips sized to the glyphs, however wide the font draws them.
  MemoryDrawContext scratch("Temp");
  scratch.setSize(Size(widest, h), 1.0f);
  scratch.setOrigin(Point(0, 0));
  scratch.setClip(Rect(0, widest - 1, 0, h - 1));
  for (size_t j = 0; j < m_colors.size(); ++j) {
    m_strips.push_back(DIBits::create(Size(total, h), 0u));
    setBitmapAlpha(*m_strips.back(), true);
  }
  m_glyphRects.clear();
  int x = 0;
  for (unsigned g = 0; g < kGlyphCount; ++g) {
    scratch.clear();
    scratch.drawTextAligned(font, Rect(0, widest - 1, 0, h - 1), Point(0, 0), String(kGlyphTexts[g]), 0xffffffffu, 255,
                            0, 0);
    const std::shared_ptr<Native::DIBSection> pixels = scratch.getDIBSection();
    const int w = widths[g];
    const int rows = std::min(h, pixels ? pixels->getHeight() : 0);
    const int columns = std::min(w, pixels ? pixels->getWidth() : 0);
    for (size_t j = 0; j < m_colors.size(); ++j) {
      const unsigned rgb = m_colors[j] & 0x00ffffffu;
      DIBits& strip = *m_strips[j];
      for (int y = 0; y < rows; ++y) {
        const uint32_t* source = pixels->row(y);
        for (int k = 0; k < columns; ++k) {
          const uint32_t s = source[k];
          strip.setPixel(x + k, y, (s >> 24) == 0 ? 0u : ((s & 0xff000000u) | rgb));
        }
      }
    }
    m_glyphRects.push_back(Rect(x, x + w, 0, h - 1));
    x += w + 1;
  }
}

checked_value<unsigned int> GlyphText::glyphFor(char c) {
  if (c >= '0' && c <= '9') return checked_value<unsigned int>(static_cast<unsigned>(c - '0'));
  switch (c) {
    case 'I': return checked_value<unsigned int>(10u);
    case 'n': return checked_value<unsigned int>(11u);
    case 'f': return checked_value<unsigned int>(12u);
    case '.':
    case ',': return checked_value<unsigned int>(13u);
    case '-': return checked_value<unsigned int>(kMinusGlyph);
    case '(': return checked_value<unsigned int>(15u);
    case ')': return checked_value<unsigned int>(16u);
    case '+': return checked_value<unsigned int>(kPlusGlyph);
    default: return checked_value<unsigned int>();
  }
}

int GlyphText::glyphWidth(unsigned glyph) const {
  const Rect& r = m_glyphRects[glyph];
  return r.right - r.left + 1;
}

void GlyphText::setText(const String& text, const checked_value<unsigned int>& colorIndex) {
  m_text = text;
  if (colorIndex.valid()) m_uColorIndex = colorIndex.get();
  if (m_uColorIndex >= m_strips.size()) m_uColorIndex = 0;
  invalidate();
}

int GlyphText::startX() const {
  int sum = 0;
  for (unsigned i = 0; i < m_text.Length(); ++i) {
    const checked_value<unsigned int> g = glyphFor(m_text[i]);
    if (g.valid()) sum += glyphWidth(g.get());
  }
  const int W = getWidth();
  if (m_nAlignment == 0) return 0;
  if (m_nAlignment == 2) return W + 1 - sum;
  int x = (W + 1 - sum) / 2;
  if (m_text.Length() > 1 && m_text[0] == '-') x -= glyphWidth(kMinusGlyph) / 4;
  if (m_text.Length() > 1 && m_text[0] == '+') x -= glyphWidth(kPlusGlyph) / 4;
  return x;
}

void GlyphText::draw(DrawContext& dc) {
  if (m_strips.empty()) return;
  DIBits* strip = m_strips[m_uColorIndex < m_strips.size() ? m_uColorIndex : 0].get();
  int x = startX();
  for (unsigned i = 0; i < m_text.Length(); ++i) {
    const checked_value<unsigned int> g = glyphFor(m_text[i]);
    if (!g.valid()) continue;
    const Rect& r = m_glyphRects[g.get()];
    dc.drawDIBits(strip, r, Point(x, 0), 255);
    x += glyphWidth(g.get());
  }
}

bool GlyphText::onMouseLeftPress(const Point&, unsigned) {
  if (!clickable) return false;
  clicked();
  return true;
}

bool GlyphText::onMouseLeftDoubleClick(const Point&, unsigned) {
  if (!clickable) return false;
  doubleClicked();
  return true;
}

}  // namespace UI
