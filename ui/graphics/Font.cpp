/*
 * Measures, draws and shortens text through one of two renderers chosen when a Font is built, and
 * holds the alignment rule both use to place text. A FreeType font is tried first; if it is not
 * valid the system renderer is set up instead, and later calls branch on whether m_pFreeTypeFont
 * is set. measureText and drawText pass text through the context's translator, and drawing
 * converts logical pixels to device pixels by the target's scale factor. Widths are remembered in
 * the context's width cache unless a translator is active.
 */
#include "ui/graphics/Font.h"

#include <cmath>
#include <cstring>

#include "TsBase/Util/Base64.h"
#include "TsBase/Util/ConfigFile.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/FontContext.h"
#include "ui/graphics/FreeTypeFont.h"
#include "ui/graphics/FreeTypeFontAGG.h"
#include "ui/graphics/NativeFont.h"
#include "ui/graphics/StringWidthCache.h"

namespace UI {

// The system renderer's text attributes.
struct NativeTextAttributes {
  bool underline = false;
  uint32_t color = 0;
  float opacity = 1.0f;
};

namespace {

// The value goes in low byte first, so the CRC does not depend on the machine's byte order; 11 is
// fed as 0B 00 00 00.
void crcInt(uint16_t& crc, int32_t v) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                            static_cast<uint8_t>(v >> 24)};
  Util::Crc16Update(crc, bytes, 4);
}

void crcBool(uint16_t& crc, bool b) { Util::Crc16Update(crc, static_cast<uint8_t>(b ? 1 : 0)); }

int roundHalfAway(float v) { return static_cast<int>(std::lround(v)); }

bool forceSystemRenderer() {
  Util::ConfigFile preferences(String("com.tessaly"));
  return preferences.GetBool(String("ForceSystemFontRenderer"), false);
}

}  // namespace

// A missing face index counts as -1, which keeps it apart from face 0. Different descriptions can
// collide in 16 bits, so equal ids do not prove equal fonts.
uint32_t FontDescription::computeId() const {
  uint16_t crc = 0;
  if (!fontFile.IsEmpty()) {
    const String path = fontFile.GetPathString();
    Util::Crc16Update(crc, path.CStr(), static_cast<int>(path.Length()));
  }
  crcInt(crc, faceIndex.IsValid() ? faceIndex.get() : -1);
  if (!faceName.IsEmpty()) Util::Crc16Update(crc, faceName.CStr(), static_cast<int>(faceName.Length()));
  uint32_t sizeBits;
  // The size is hashed by its bit pattern, so 11.0 and 11.5 differ where a conversion to int would
  // merge them.
  std::memcpy(&sizeBits, &size, 4);
  crcInt(crc, static_cast<int32_t>(sizeBits));
  crcInt(crc, useSystemRenderer);
  crcInt(crc, antialias);
  crcInt(crc, renderKind);
  crcBool(crc, forceAutohint);
  crcBool(crc, bold);
  crcBool(crc, italic);
  crcBool(crc, underline);
  return static_cast<uint32_t>(crc) << 16;
}

// Rectangles are inclusive, so a zero width gives an empty one. Right-aligning 20 pixels at x =
// 100 makes u 40 and dx -20, and the text covers 80 to 99.
Rect alignTextRect(const Point& at, int w, int h, int hAlign, int vAlign, const Rect& box) {
  const bool hasBox = box.right >= box.left && box.bottom >= box.top;
  const int u = hAlign == 0 ? 0 : hAlign == 1 ? w : 2 * w;
  const int v = vAlign == 0 ? 0 : vAlign == 1 ? h : 2 * h;
  // Centring 20 pixels in a box from 0 to 99 gives (0 + 99 - 20 + 1) / 2 = 40, so 40 pixels stay
  // free on either side. With 21 pixels the start is 39 and the spare pixel falls on the right.
  const int dx = (hAlign == 1 && hasBox) ? (box.left + box.right - u + 1) / 2 : -((u + 1) / 2);
  // Vertically the spare pixel falls above: height 11 in a box from 0 to 19 starts at (19 - 11 +
  // 2) / 2 = 5, leaving five rows above and four below.
  const int dy = (vAlign == 1 && hasBox) ? (box.top + box.bottom - v + 2) / 2 : -(v / 2);
  // Centring in a box places the text in the box whatever the point.
  const int x = (hAlign == 1 && hasBox) ? 0 : at.x;
  const int y = (vAlign == 1 && hasBox) ? 0 : at.y;
  return Rect(x + dx, x + dx + w - 1, y + dy, y + dy + h - 1);
}

Font::Font(FontContext* pContext, const FontDescription& description)
    : m_pContext(pContext), m_description(description) {
  if (!forceSystemRenderer() && description.useSystemRenderer == 0) {
    // FreeTypeFont writes the font file it finds back into its argument, so it gets a copy and
    // m_description keeps what was asked for.
    FontDescription d = description;
    std::unique_ptr<FreeTypeFont> font;
    if (d.renderKind == 2)
      font.reset(new FreeTypeFontAGG(pContext, d));
    else
      font.reset(new FreeTypeFont(pContext, d));
    if (font->isValid()) {
      ascent = static_cast<int>(font->getAscent());
      descent = static_cast<int>(font->getDescent());
      lineHeight = static_cast<int>(font->getLineHeight());
      m_pFreeTypeFont = std::move(font);
    }
  }
  // If no platform font can be made either, the metrics keep their default of 1.
  if (!m_pFreeTypeFont) initNativeRenderer();
}

Font::~Font() {
  m_pFreeTypeFont.reset();
  releaseNativeRenderer();
}

std::shared_ptr<NativeFont> Font::getNativeFont() const {
  if (m_pFreeTypeFont) return m_pFreeTypeFont->getNativeFont();
  return m_spNativeFont;
}

int Font::measureText(const String& text, float scale) {
  StringWidthCache* pCache = m_pContext ? m_pContext->getStringWidthCache().get() : nullptr;
  // The cache is keyed by the untranslated text, so a stored width could be wrong after a change
  // of translation.
  if (!pCache || m_pContext->hasTranslator()) return computeTextWidth(text, scale);
  const FontDescription& d = m_pFreeTypeFont ? m_pFreeTypeFont->getDescription() : m_description;
  checked_value<unsigned> cached = pCache->getWidth(text, d, scale);
  if (cached.IsValid()) return static_cast<int>(cached.get());
  const int w = computeTextWidth(text, scale);
  pCache->addWidth(text, d, static_cast<unsigned>(std::max(0, w)), scale);
  return w;
}

int Font::computeTextWidth(const String& text, float scale) {
  const String t = (m_pContext && m_pContext->hasTranslator()) ? m_pContext->translate(text) : text;
  if (m_pFreeTypeFont) {
    FreeTypeFont::GlyphRefs refs;
    const int p = m_pFreeTypeFont->getTextWidth(t, refs, scale);
    // The FreeType width is in device pixels; rounding up after the division keeps the whole text
    // covered. At scale 2, 15 device pixels become 8. The scale must not be 0.
    return static_cast<int>(std::ceil(p / scale));
  }
  return measureNativeText(t);
}

Rect Font::drawText(const Point& at, const String& text, unsigned int color, unsigned char alpha, const Rect& clip,
                    Native::DIBSection& target, int hAlign, int vAlign, const Rect& box) {
  const String t = (m_pContext && m_pContext->hasTranslator()) ? m_pContext->translate(text) : text;
  const float s = target.getScaleFactor();
  const Point atScaled(roundHalfAway(at.x * s), roundHalfAway(at.y * s));
  const Rect clipScaled = Rect::scaled(clip, s);
  const Rect boxScaled = Rect::scaled(box, s);
  if (m_pFreeTypeFont) {
    // Measuring leaves the FreeType font at the scale it last measured with, so the target's scale
    // must be set before drawing.
    m_pFreeTypeFont->setScale(s);
    const Rect r = m_pFreeTypeFont->drawText(atScaled, t, color, alpha, clipScaled, target, hAlign, vAlign,
                                             boxScaled);
    // Text drawn from the bitmap cache also answers an empty rectangle, as does the system
    // renderer below, so an empty answer does not mean that nothing was drawn.
    if (r.isEmpty()) return r;
    return Rect::scaled(r, 1.0f / s);
  }
  drawNativeText(atScaled, t, color, alpha, clipScaled, target, hAlign, vAlign, boxScaled);
  return Rect(0, -1, 0, -1);
}

String Font::truncateText(const String& text, int maxWidth, int mode, String* pEllipsis) {
  // A text exactly as wide as maxWidth does not pass this test and goes on to the shortening.
  if (getTextWidth(text) < maxWidth) return text;
  String localEllipsis;
  String& ellipsis = pEllipsis ? *pEllipsis : localEllipsis;
  if (ellipsis.IsNull()) ellipsis = String("...");
  if (getTextWidth(ellipsis) > maxWidth) return String("");
  const bool middle = mode == TRUNCATE_MIDDLE;
  const std::string bytes = text.StdString();
  std::string head, tail;
  std::vector<size_t> tailLengths;  // byte lengths of tail's characters, first added first
  size_t tailStart = bytes.size();  // bytes from here on are in tail
  unsigned started = 0;
  auto measure = [&]() { return getTextWidth(String(head) + ellipsis + String(tail)); };
  auto removeLastOfHead = [&]() {
    // Bytes 0x80 to 0xBF continue a UTF-8 character, so popping goes on until a lead byte or an
    // ASCII byte is gone. For 61 C3 A9 it removes A9 and C3 and leaves 61.
    while (!head.empty()) {
      const unsigned char c = static_cast<unsigned char>(head.back());
      head.pop_back();
      if (c < 0x80 || c >= 0xC0) break;
    }
  };
  bool overflow = false;
  for (size_t i = 0; i < bytes.size() && i < tailStart; ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80 || b >= 0xC0) {
      ++started;
      if (measure() > maxWidth) {
        overflow = true;
        break;
      }
    }
    head += bytes[i];
    // The tail gains at most one piece for each character started in the head, so both grow
    // together: "abcdef" goes a/f, ab/ef, abc/def.
    if (middle && tailLengths.size() < started && tailStart > i + 1) {
      size_t j = tailStart;
      while (j > i + 1) {
        --j;
        const unsigned char c = static_cast<unsigned char>(bytes[j]);
        if (c < 0x80 || c >= 0xC0) break;
      }
      tail = bytes.substr(j, tailStart - j) + tail;
      tailLengths.push_back(tailStart - j);
      tailStart = j;
    }
  }
  if (overflow) {
    bool done = false;
    if (middle && !tail.empty()) {
      // The tail piece added last sits at the front of tail and has the last recorded length. It
      // is dropped first; the head gives up a character only if that was not enough.
      tail.erase(0, tailLengths.back());
      tailLengths.pop_back();
      done = measure() <= maxWidth;
    }
    if (!done) removeLastOfHead();
  }
  return String(head) + ellipsis + String(tail);
}

// Measuring and drawing must both decide through this method, because plain text reserves extra
// pixels for a W at either end.
bool Font::isNativeAntialiased(const String& text) const {
  if (m_description.antialias != 1) return false;
  if (text.Length() == 1 && std::strchr(m_strPlainCharacters.CStr(), text.CStr()[0]) != nullptr) return false;
  return true;
}

void Font::initNativeRenderer() {
  m_spNativeFont = createNativeFont(m_description);
  if (!m_spNativeFont) return;
  m_pTextAttributes.reset(new NativeTextAttributes);
  m_pTextAttributes->underline = m_description.underline;
  ascent = static_cast<int>(std::ceil(m_spNativeFont->ascender));
  // The descender is negative below the baseline, so it is negated before rounding up: -2.3
  // becomes 3.
  descent = static_cast<int>(std::ceil(-m_spNativeFont->descender));
  lineHeight = static_cast<int>(
      std::ceil(m_spNativeFont->ascender - m_spNativeFont->descender + m_spNativeFont->leading));
  m_strPlainCharacters = String("+-_");
}

int Font::measureNativeText(const String& text) {
  if (text.IsEmpty() || !m_spNativeFont) return 0;
  const bool aa = isNativeAntialiased(text);
  int w = m_spNativeFont->measure(text, aa);
  if (!aa) {
    const char first = text.CStr()[0];
    const char last = text.CStr()[text.Length() - 1];
    // "Wow" gets two extra pixels, and so does a single "W", which is both first and last.
    if (first == 'W' || first == 'w') ++w;
    if (last == 'W' || last == 'w') ++w;
  }
  return w;
}

void Font::drawNativeText(const Point& at, const String& text, unsigned int color, unsigned char alpha,
                          const Rect& clip, Native::DIBSection& target, int hAlign, int vAlign, const Rect& box) {
  if (text.IsEmpty() || !m_spNativeFont || !m_pTextAttributes) return;
  const Rect placed = alignTextRect(at, measureNativeText(text), lineHeight, hAlign, vAlign, box);
  // The colour's top byte is dropped; opacity comes from alpha alone, so 51 gives 0.2.
  m_pTextAttributes->color = color & 0xFFFFFFu;
  m_pTextAttributes->opacity = alpha / 255.0f;
  const bool aa = isNativeAntialiased(text);
  int x = placed.left;
  const char first = text.CStr()[0];
  // Steps over the pixel that measureNativeText reserved on the left.
  if (!aa && (first == 'W' || first == 'w')) ++x;
  const int baseline = placed.top + static_cast<int>(std::lround(m_spNativeFont->ascender));
  m_spNativeFont->draw(text, aa, m_pTextAttributes->underline, x, baseline, m_pTextAttributes->color,
                       m_pTextAttributes->opacity, clip, target.getPixels(), target.getWidth(), target.getHeight(),
                       static_cast<int>(target.getStride()));
}

// The metrics keep their values. Afterwards measureNativeText answers 0 and drawNativeText does
// nothing until initNativeRenderer succeeds again.
void Font::releaseNativeRenderer() {
  m_spNativeFont.reset();
  m_pTextAttributes.reset();
  m_strPlainCharacters = String();
}

void installDefaultFonts(FontContext* pContext, int baseFace, bool kerning) {
  static const char* const kBaseFaces[4] = {"Tahoma", "Arial", "Arial Narrow", "Verdana"};
  if (!pContext) return;
  const String base(kBaseFaces[(baseFace >= 0 && baseFace < 4) ? baseFace : 0]);
  struct Entry {
    const char* face;  // null: the base face
    const char* fallback;  // null: none; "" : the base face
    float size;
    int antialias;
    bool autohint, italic, bold, underline;
  };
  // Rows match DefaultFont by position, so their order must follow the enum. An enum value added
  // without a row would be zero-filled and install the base face at size 0.
  static const Entry kFonts[DEFAULTFONT_COUNT] = {
      {nullptr, nullptr, 11, 1, false, false, false, false},
      {nullptr, nullptr, 10, 1, false, false, false, false},
      {nullptr, nullptr, 9, 1, false, false, false, false},
      {nullptr, nullptr, 8, 1, true, false, false, false},
      {nullptr, nullptr, 12, 1, false, false, false, false},
      {nullptr, nullptr, 14, 1, false, false, false, false},
      {nullptr, nullptr, 17, 1, false, false, false, false},
      {nullptr, nullptr, 21, 1, false, false, false, false},
      {nullptr, nullptr, 35, 1, false, false, false, false},
      {"Arial", nullptr, 11, 1, false, true, false, false},
      {"Arial", nullptr, 11, 1, false, false, true, false},
      {"Arial", nullptr, 14, 1, false, false, true, false},
      {nullptr, nullptr, 11, 0, false, false, false, true},
      {"Arial Narrow", nullptr, 12, 1, false, false, false, false},
      {"Arial Unicode MS", "", 11, 1, false, false, false, false},
      {"Arial Unicode MS", "Arial", 11, 1, false, true, false, false},
      {"Menlo", nullptr, 14, 1, false, false, false, false},
  };
  for (unsigned i = 0; i < DEFAULTFONT_COUNT; ++i) {
    const Entry& e = kFonts[i];
    FontDescription d;
    d.faceName = e.face ? String(e.face) : base;
    if (e.fallback) d.fallbackFaceName = *e.fallback ? String(e.fallback) : base;
    d.size = e.size;
    d.antialias = e.antialias;
    d.forceAutohint = e.autohint;
    d.italic = e.italic;
    d.bold = e.bold;
    d.underline = e.underline;
    d.kerning = kerning;
    pContext->setFont(i, d);
  }
}

}  // namespace UI
