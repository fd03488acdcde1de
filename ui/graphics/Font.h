#pragma once

#include <cstdint>
#include <memory>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "TsBase/Util/UIGeometry.h"

namespace UI {

class FontContext;
class FreeTypeFont;
struct NativeFont;
struct NativeTextAttributes;
namespace Native {
class DIBSection;
}

// Indices of the fonts that installDefaultFonts puts on a canvas.
enum DefaultFont {
  DEFAULTFONT_NORMAL = 0,
  DEFAULTFONT_SMALL = 1,
  DEFAULTFONT_SMALLER = 2,
  DEFAULTFONT_TINY = 3,
  DEFAULTFONT_LARGE = 4,
  DEFAULTFONT_LARGER = 5,
  DEFAULTFONT_EVEN_LARGER = 6,
  DEFAULTFONT_HUGE = 7,
  DEFAULTFONT_SUPER_HUGE = 8,
  DEFAULTFONT_NORMAL_ITALIC = 9,
  DEFAULTFONT_NORMAL_BOLD = 10,
  DEFAULTFONT_LARGER_BOLD = 11,
  DEFAULTFONT_NORMAL_UNDERLINE = 12,
  DEFAULTFONT_NARROW = 13,
  DEFAULTFONT_UNICODE = 14,
  DEFAULTFONT_UNICODE_ITALIC = 15,
  DEFAULTFONT_MONOSPACE = 16,
  DEFAULTFONT_COUNT = 17
};

// What a font looks like; a plain value.
struct FontDescription {
  Util::FilePath fontFile;        // empty: found from the face name
  checked_value<int> faceIndex;   // face inside a collection file
  String faceName;
  String fallbackFaceName;
  float size = 12.0f;  // points; one point is one pixel at scale 1
  float weight = 0.0f;         // faux bold (anti-aliased renderer)
  float slant = 0.0f;          // faux italic (anti-aliased renderer)
  float letterSpacing = 0.0f;  // extra pixels between glyphs (anti-aliased renderer)
  float stretch = 0.0f;        // horizontal stretch (anti-aliased renderer)
  int useSystemRenderer = 0;
  int antialias = 0;
  int renderKind = 0;  // 0 mono-hinted blend, 1/3 grey coverage, 2 anti-aliased outlines
  bool forceAutohint = false;
  bool kerning = true;
  bool condensed = false;
  bool bold = false;
  bool italic = false;
  bool underline = false;

  // A 16-bit CRC of the fields that change the rendering, in the upper half.
  uint32_t computeId() const;
};

// The rectangle of a w x h text placed at `at` by the alignment codes (0 left
// or top edge at the point, 1 centred in the box or on the point, 2 right or
// bottom edge at the point). The box counts when it is not empty.
Rect alignTextRect(const Point& at, int w, int h, int hAlign, int vAlign, const Rect& box);

enum TruncateMode { TRUNCATE_END = 0, TRUNCATE_MIDDLE = 1 };

// The object that widgets measure and draw text with. Its renderer is fixed
// at construction: a FreeType font, or the system renderer when one is asked
// for, forced by the preference "ForceSystemFontRenderer", or FreeType fails.
class Font : public Trackable {
 public:
  Font(FontContext* pContext, const FontDescription& description);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Logical pixels at scale 1, through the canvas's width cache.
  int getTextWidth(const String& text) { return measureText(text, 1.0f); }
  int measureText(const String& text, float scale);
  int computeTextWidth(const String& text, float scale);

  // at, clip and box in logical pixels of the target; answers the drawn
  // rectangle in logical pixels, or (0, -1, 0, -1).
  Rect drawText(const Point& at, const String& text, unsigned int color, unsigned char alpha, const Rect& clip,
                Native::DIBSection& target, int hAlign, int vAlign, const Rect& box);

  // Shortens the text with the ellipsis ("..." when unset; set for the
  // caller) until it is narrower than maxWidth.
  String truncateText(const String& text, int maxWidth, int mode = TRUNCATE_END, String* pEllipsis = nullptr);

  // The FreeType font's platform font, else the font's own (null when none).
  std::shared_ptr<NativeFont> getNativeFont() const;
  bool hasNativeFont() const { return static_cast<bool>(m_spNativeFont); }

  const FontDescription& getDescription() const { return m_description; }
  FontContext* getFontContext() const { return m_pContext; }
  FreeTypeFont* getFreeTypeFont() const { return m_pFreeTypeFont.get(); }
  int getAscent() const { return ascent; }
  int getDescent() const { return descent; }
  int getLineHeight() const { return lineHeight; }

  // System renderer.
  void initNativeRenderer();
  int measureNativeText(const String& text);
  void drawNativeText(const Point& at, const String& text, unsigned int color, unsigned char alpha,
                      const Rect& clip, Native::DIBSection& target, int hAlign, int vAlign, const Rect& box);
  void releaseNativeRenderer();

 private:
  bool isNativeAntialiased(const String& text) const;

  FontContext* m_pContext;
  FontDescription m_description;

 public:
  int ascent = 1;
  int descent = 1;
  int lineHeight = 1;

 private:
  std::unique_ptr<FreeTypeFont> m_pFreeTypeFont;
  std::shared_ptr<NativeFont> m_spNativeFont;
  std::unique_ptr<NativeTextAttributes> m_pTextAttributes;
  String m_strPlainCharacters;
};

// Installs the 17 default fonts; baseFace picks "Tahoma", "Arial",
// "Arial Narrow" or "Verdana".
void installDefaultFonts(FontContext* pContext, int baseFace, bool kerning);

}  // namespace UI
