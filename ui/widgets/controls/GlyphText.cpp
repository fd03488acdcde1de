/*
 * Shows a short numeric string by copying glyph rectangles out of bitmap strips that are built
 * once, in the constructor, with one strip per colour and one set of rectangles shared by them
 * all. Setting the text just stores it with a colour index and asks for a repaint; characters
 * become glyphs at measuring and drawing time through glyphFor. At scale 1 and above draw copies
 * glyph by glyph from startX. Below 1 it draws a run laid out in device pixels and keeps that run
 * until the scale, text, colour, size or alignment changes.
 */
#include "ui/widgets/controls/GlyphText.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ui/graphics/BitmapAlpha.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/graphics/RectMath.h"

namespace UI {

namespace {

// What each glyph is rendered from when there is no sheet.
const char* const kGlyphTexts[GlyphText::kGlyphCount] = {"0", "1", "2", "3", "4", "5", "6", "7",  "8",
                                                         "9", "I", "n", "f", ".", "\xE2\x88\x92", "(", ")", "+"};
// These indices must match the places of the minus and plus signs in kGlyphTexts and the numbers
// returned by glyphFor.
const unsigned kMinusGlyph = 14;
const unsigned kPlusGlyph = 17;

}  // namespace

GlyphText::GlyphText(Frame* frame, Window* parent, String name, const std::shared_ptr<DIBits>& sheet,
                     const std::vector<Rect>& glyphRects, std::vector<unsigned> colors, unsigned colorIndex,
                     Font* font)
    : Window(frame, parent, std::move(name)), m_colors(std::move(colors)), m_uColorIndex(colorIndex), m_pFont(font) {
  addStyleClass("GlyphText");
  // With at least one colour, index 0 is valid for the fallback on the next line and a strip gets
  // built for it.
  if (m_colors.empty()) m_colors.push_back(0u);
  if (m_uColorIndex >= m_colors.size()) m_uColorIndex = 0;
  if (sheet && !sheet->isEmpty()) {
    for (unsigned color : m_colors) m_strips.push_back(sheet->tinted(color, true));
    m_glyphRects = glyphRects;
  } else {
    renderStrips(font);
  }
  // Glyphs without a rectangle get an empty one, whose inclusive width is -1 - 0 + 1 = 0, and
  // surplus rectangles are dropped. Every index from glyphFor can then be used without a bounds
  // check.
  m_glyphRects.resize(kGlyphCount, Rect(0, -1, 0, -1));
  if (!m_strips.empty()) setFixedHeight(m_strips[0]->getHeight());
}

GlyphText::~GlyphText() = default;

// Draws each glyph once in white on a scratch surface, then copies its alpha into every strip
// under that strip's colour, so the font is not asked again for each colour.
void GlyphText::renderStrips(Font* font) {
  if (!font) return;
  const int h = font->getLineHeight();
  int widths[kGlyphCount];
  // Starting at 1 keeps the scratch surface from having no columns when all the measured widths
  // are 0.
  int widest = 1, total = 0;
  for (unsigned g = 0; g < kGlyphCount; ++g) {
    widths[g] = std::max(0, font->getTextWidth(String(kGlyphTexts[g])));
    widest = std::max(widest, widths[g]);
    // The extra unit is a clear column after each glyph, which also becomes part of its rectangle
    // below.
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
    // The copy stays within both the measured glyph and the real surface. Without a surface both
    // counts are 0, so pixels is not dereferenced.
    const int rows = std::min(h, pixels ? pixels->getHeight() : 0);
    const int columns = std::min(w, pixels ? pixels->getWidth() : 0);
    for (size_t j = 0; j < m_colors.size(); ++j) {
      const unsigned rgb = m_colors[j] & 0x00ffffffu;
      DIBits& strip = *m_strips[j];
      for (int y = 0; y < rows; ++y) {
        const uint32_t* source = pixels->row(y);
        for (int k = 0; k < columns; ++k) {
          const uint32_t s = source[k];
          // Alpha comes from the rendered pixel and colour from the strip: 0x80FFFFFF under
          // 0x00FF0000 becomes 0x80FF0000. The alpha byte of the configured colour is ignored.
          strip.setPixel(x + k, y, (s >> 24) == 0 ? 0u : ((s & 0xff000000u) | rgb));
        }
      }
    }
    // Rectangles are inclusive, so this one is w + 1 wide and takes in the clear column. Widths 7
    // and 4 give columns 0 to 7 and 8 to 12.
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
    // A decimal comma shares the glyph of the point, so it is shown as a point.
    case '.':
    case ',': return checked_value<unsigned int>(13u);
    case '-': return checked_value<unsigned int>(kMinusGlyph);
    case '(': return checked_value<unsigned int>(15u);
    case ')': return checked_value<unsigned int>(16u);
    case '+': return checked_value<unsigned int>(kPlusGlyph);
    default: return checked_value<unsigned int>();
  }
}

// The glyph must be below kGlyphCount. Both edges count, so a rectangle from 0 to 7 is 8 wide.
int GlyphText::glyphWidth(unsigned glyph) const {
  const Rect& r = m_glyphRects[glyph];
  return r.right - r.left + 1;
}

void GlyphText::setText(const String& text, const checked_value<unsigned int>& colorIndex) {
  m_text = text;
  if (colorIndex.valid()) m_uColorIndex = colorIndex.get();
  // The check is against the strips because these are what draw indexes; without any strip the
  // index falls to 0. The kept run needs no reset here, since draw compares the text and colour it
  // was made for.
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
  // The added 1 lets the last column of the last glyph, clear in font-made strips, hang over the
  // right edge. With W = 50 and sum = 24 the text starts at 27 and covers 27 to 50.
  if (m_nAlignment == 2) return W + 1 - sum;
  int x = (W + 1 - sum) / 2;
  // A leading sign pulls centred text left by a quarter of its width, which leaves the digits
  // nearer the middle: a sign 8 wide moves the start by 2. A sign standing alone is centred as it
  // is.
  if (m_text.Length() > 1 && m_text[0] == '-') x -= glyphWidth(kMinusGlyph) / 4;
  if (m_text.Length() > 1 && m_text[0] == '+') x -= glyphWidth(kPlusGlyph) / 4;
  return x;
}

namespace {

// The share of each source index in [from, from + count) that the output
// cell `cell` of `cells` covers, when `count` indices are averaged down to
// `cells` (cells <= count).
std::vector<float> coverage(int count, int cells, int cell) {
  std::vector<float> w(static_cast<size_t>(count), 0.0f);
  // The cell spans [a, b) in source indices. For 3 indices in 2 cells, cell 0 spans 0 to 1.5 and
  // gets 1, 0.5, 0, while cell 1 gets 0, 0.5, 1.
  const float a = static_cast<float>(cell) * count / cells, b = static_cast<float>(cell + 1) * count / cells;
  for (int i = static_cast<int>(a); i < count && static_cast<float>(i) < b; ++i)
    w[static_cast<size_t>(i)] = std::min(b, static_cast<float>(i + 1)) - std::max(a, static_cast<float>(i));
  return w;
}

// The inked columns of a glyph's rectangle in its strip, relative to the
// rectangle; first > last when none is inked.
std::pair<int, int> inkedColumns(const DIBits& strip, const Rect& r) {
  // These start values give first > last if no pixel has alpha, even for an empty rectangle.
  int first = r.width(), last = -1;
  for (int y = std::max(r.top, 0); y <= std::min(r.bottom, strip.getHeight() - 1); ++y)
    for (int x = std::max(r.left, 0); x <= std::min(r.right, strip.getWidth() - 1); ++x)
      if (strip.getPixel(x, y) >> 24) {
        first = std::min(first, x - r.left);
        last = std::max(last, x - r.left);
      }
  return {first, last};
}

}  // namespace

std::shared_ptr<DIBits> GlyphText::layOutForScale(float s) const {
  // Works in two passes: the first gives every inked glyph its device columns, the second averages
  // the strip's pixels into them. The position of a glyph depends on all those before it, and the
  // final start on the whole width.
  const Rect device = Gfx::scaled(getLocalRect(), s);
  const int W = device.width(), H = device.height();
  if (W <= 0 || H <= 0 || m_strips.empty()) return nullptr;
  const DIBits& strip = *m_strips[m_uColorIndex < m_strips.size() ? m_uColorIndex : 0];
  std::shared_ptr<DIBits> run = DIBits::create(Size(W, H), 0u);
  setBitmapAlpha(*run, true);
  // draw compares this factor with that of its context to decide whether the run can be reused.
  run->setScaleFactor(s);
  // The gaps between the glyphs' inks keep at least a device column each,
  // so that narrow glyphs neither touch nor lose their clear columns; the
  // inks themselves are averaged down to the scale.
  auto gap = [s](int units) { return units <= 0 ? 0 : std::max(1, static_cast<int>(std::lround(units * s))); };
  struct Placed {
    Rect source;  // the inked part of the glyph's rectangle
    int x;        // its first device column, from the run's start
    int columns;
  };
  std::vector<Placed> placed;
  // pendingUnits collects the clear columns since the last ink, across blank glyphs too, so that
  // neighbouring clear columns are rounded as one gap. unitWidth is the text's width before
  // scaling.
  int x = 0, pendingUnits = 0, unitWidth = 0;
  for (unsigned i = 0; i < m_text.Length(); ++i) {
    const checked_value<unsigned int> g = glyphFor(m_text[i]);
    if (!g.valid()) continue;
    const Rect& r = m_glyphRects[g.get()];
    unitWidth += r.width();
    const std::pair<int, int> ink = inkedColumns(strip, r);
    if (ink.first > ink.second) {
      pendingUnits += r.width();
      continue;
    }
    // At scale 0.4, one clear column rounds to 0 and is raised to 1, while touching inks with 0
    // units between them stay touching.
    x += gap(pendingUnits + ink.first);
    pendingUnits = r.width() - 1 - ink.second;
    const int inkWidth = ink.second - ink.first + 1;
    // At scale 0.5 an ink 5 wide gets 3 columns, and at 0.25 an ink 1 wide still gets 1. Not
    // exceeding the ink's width meets the cells <= count condition of coverage.
    const int columns = std::min(inkWidth, std::max(1, static_cast<int>(std::lround(inkWidth * s))));
    placed.push_back(Placed{Rect(r.left + ink.first, r.left + ink.second, r.top, r.bottom), x, columns});
    x += columns;
  }
  x += gap(pendingUnits);
  // The device layout may be a little wider than the scaled one: centred
  // and right-aligned texts move left by that much to stay inside.
  const int excess = std::max(0, x - static_cast<int>(std::lround(unitWidth * s)));
  // If the layout takes 15 columns where the scaled text would take 12, right-aligned text moves
  // left by 3, centred text by 1 and left-aligned text not at all.
  const int start = static_cast<int>(std::lround(startX() * s)) -
                    (m_nAlignment == 2 ? excess : m_nAlignment == 1 ? excess / 2 : 0);
  for (const Placed& glyph : placed) {
    const Rect& r = glyph.source;
    const int inkWidth = r.width(), rows = r.height();
    const int deviceRows = std::min({rows, H, std::max(1, static_cast<int>(std::lround(rows * s)))});
    for (int dy = 0; dy < deviceRows; ++dy) {
      const std::vector<float> wy = coverage(rows, deviceRows, dy);
      for (int dx = 0; dx < glyph.columns; ++dx) {
        const int column = start + glyph.x + dx;
        if (column < 0 || column >= W) continue;
        const std::vector<float> wx = coverage(inkWidth, glyph.columns, dx);
        float alpha = 0.0f, area = 0.0f;
        uint32_t rgb = 0, strongest = 0;
        for (int sy = 0; sy < rows; ++sy) {
          // Rows outside the strip add neither alpha nor area, so they do not thin the average.
          if (wy[static_cast<size_t>(sy)] <= 0.0f || r.top + sy < 0 || r.top + sy >= strip.getHeight()) continue;
          for (int sx = 0; sx < inkWidth; ++sx) {
            const float w = wx[static_cast<size_t>(sx)] * wy[static_cast<size_t>(sy)];
            if (w <= 0.0f || r.left + sx < 0 || r.left + sx >= strip.getWidth()) continue;
            const uint32_t p = strip.getPixel(r.left + sx, r.top + sy);
            alpha += w * static_cast<float>(p >> 24);
            area += w;
            // The colour is taken from the most opaque pixel instead of being averaged, as clear
            // pixels are stored as 0 and would darken the edges.
            if ((p >> 24) > strongest) {
              strongest = p >> 24;
              rgb = p & 0x00FFFFFFu;
            }
          }
        }
        // Weights 1 and 0.5 on alphas 255 and 0 give 255 / 1.5 = 170.
        const unsigned a = area > 0.0f ? static_cast<unsigned>(std::lround(alpha / area)) : 0u;
        if (a) run->setPixel(column, dy, (std::min(a, 255u) << 24) | rgb);
      }
    }
  }
  return run;
}

void GlyphText::draw(DrawContext& dc) {
  if (m_strips.empty()) return;
  const float s = dc.getScaleFactor();
  if (s > 0.0f && s < 1.0f) {
    // Below scale 1 the glyphs are laid out in device pixels: each stretched
    // on its own, the narrow clear columns between them (and thin glyphs
    // such as the minus) would merge or vanish.
    if (!m_scaledRun || m_scaledRun->getScaleFactor() != s || m_scaledText != m_text ||
        m_scaledColorIndex != m_uColorIndex || m_scaledSize != getSize()) {
      // A null run, as from an empty window, is not kept as a result: the layout is tried again at
      // the next draw.
      m_scaledRun = layOutForScale(s);
      m_scaledText = m_text;
      m_scaledColorIndex = m_uColorIndex;
      m_scaledSize = getSize();
    }
    if (m_scaledRun) dc.drawDIBits(m_scaledRun.get(), getLocalRect(), Point(0, 0), 255);
    return;
  }
  DIBits* strip = m_strips[m_uColorIndex < m_strips.size() ? m_uColorIndex : 0].get();
  int x = startX();
  for (unsigned i = 0; i < m_text.Length(); ++i) {
    const checked_value<unsigned int> g = glyphFor(m_text[i]);
    // Skipped characters take no room, just as in startX, so the measured and the drawn width
    // agree.
    if (!g.valid()) continue;
    const Rect& r = m_glyphRects[g.get()];
    dc.drawDIBits(strip, r, Point(x, 0), 255);
    x += glyphWidth(g.get());
  }
}

// Unless clickable is set, the press is reported as not handled and no signal is sent.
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
