#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/FreeTypeLibrary.h"

namespace UI {

class FontContext;
struct NativeFont;
namespace Native {
class DIBSection;
}

// FreeType renderer of a Font: resolves the font file, shares the face
// through the canvas's face cache, maps characters with the canvas's three
// fallback fonts, measures with kerning and ink bounds and draws with a
// grey and a monochrome pass. Works in target pixels at its scale factor.
// UI thread; every FreeType call runs under the FreeType lock.
class FreeTypeFont : private noncopyable {
 public:
  struct freetype_glyph : private noncopyable {
    freetype_glyph(FT_Glyph g, FT_Vector a) : glyph(g), advance(a) {}
    virtual ~freetype_glyph();
    FT_Glyph glyph;
    FT_Vector advance;  // 1/64 pixel
  };
  using GlyphPtr = std::shared_ptr<freetype_glyph>;

  // One UTF-16 code unit's glyph (index 0: none) and the font whose face has it.
  struct GlyphRef {
    uint32_t index;
    FreeTypeFont* font;
  };
  using GlyphRefs = std::vector<GlyphRef>;

  // May fill the description's fontFile with the file it resolved.
  FreeTypeFont(FontContext* pContext, FontDescription& description);
  virtual ~FreeTypeFont();

  virtual void applyScale();
  float getScale() const { return m_fScale; }
  void setScale(float scale) { m_fScale = scale; }
  float getAscent() const { return m_fAscent; }
  float getDescent() const { return m_fDescent; }
  float getLineHeight() const { return m_fLineHeight; }
  float getCurrentSize() const { return m_fCurrentSize; }
  const FontDescription& getDescription() const { return m_description; }
  bool isValid() const { return m_bValid; }
  const FreeTypeFacePtr& getFace() const { return m_spFace; }
  FT_Face getFaceHandle() const;
  FontContext* getFontContext() const { return m_pContext; }
  uint32_t getFontId() const { return m_uFontId; }
  uint32_t getLoadFlags() const { return m_uLoadFlags; }
  bool getUseKerning() const { return m_bUseKerning; }
  const std::shared_ptr<NativeFont>& getNativeFont() const { return m_spNativeFont; }

  // "<face><style>.ttf" in the first font folder that has it; style is
  // "", " Bold", " Italic" or " Bold Italic".
  static Util::FilePath findFontFile(const String& face, bool bold, bool italic);

  void mapCharacters(const uint16_t* text, GlyphRefs& refs);
  // Cached for this font's own face and the digits and "-+:k"; loaded anew
  // otherwise. Empty on failure.
  GlyphPtr getGlyph(FreeTypeFont* owner, unsigned index);
  void preloadGlyphs();
  size_t getCachedGlyphCount(float scale) const;

  int getTextWidth(const String& text, GlyphRefs& refs, float scale);
  int getRunWidth(const String& text, GlyphRefs& refs);
  virtual int measureGlyphs(const uint16_t* text, const GlyphRefs& refs);

  Rect drawText(const Point& at, const String& text, uint32_t color, uint8_t alpha, const Rect& clip,
                Native::DIBSection& target, int hAlign, int vAlign, const Rect& box);
  virtual Rect renderText(const Point& at, const String& text, uint32_t color, uint8_t alpha, const Rect& clip,
                          const Size& targetSize, int stride, uint32_t* pixels, int hAlign, int vAlign,
                          const Rect& box, GlyphRefs& refs);
  virtual bool drawGlyphs(int textWidth, const uint16_t* text, const GlyphRefs& refs, int& startX, int baseline,
                          float gamma, float alphaFactor, const Rect& visible, const Rect& clip,
                          const Size& targetSize, uint32_t* pixels, int stride, uint32_t color);
  virtual float gammaForContrast(int contrast);

  int getScaledLineHeight() const { return static_cast<int>(m_fLineHeight * m_fScale); }
  float getMixFactor() const;
  uint32_t getTextCacheKey() const { return m_uFontId ^ static_cast<uint32_t>(static_cast<int>(2.0f * m_fScale)); }

  // The glyphs this font has measured and rendered, kept for later draws:
  // ink box, advance and the grey and monochrome coverage, keyed by face,
  // glyph and the face's size at the time. Bounded by the capacity (full,
  // it starts afresh; 0 keeps nothing); a font made anew starts empty.
  struct GlyphCacheStats {
    size_t hits = 0;
    size_t misses = 0;
    size_t entries = 0;
    size_t flushes = 0;
  };
  static const size_t kDefaultGlyphCacheCapacity = 1024;
  void setGlyphCacheCapacity(size_t capacity);
  void clearGlyphCache();
  GlyphCacheStats getGlyphCacheStats() const;

  // Straight-alpha over-operator of colour c with coverage a (1..254) on p.
  static uint32_t blendOver(uint32_t p, uint32_t c, unsigned a);

 protected:
  // Loads a glyph of an owner's face at this font's current pixel size; the
  // caller holds the FreeType lock.
  bool loadGlyph(FreeTypeFont* owner, unsigned index);
  // The size object on an owner's face that carries this font's size.
  FT_Size sizeFor(FreeTypeFont* owner);

  FT_Size m_size = nullptr;
  float m_fCurrentSize = 1.0f;
  float m_fAscent = 1.0f;
  float m_fDescent = 1.0f;
  float m_fLineHeight = 1.0f;
  FontDescription m_description;
  FreeTypeFacePtr m_spFace;
  FontContext* m_pContext;
  uint32_t m_uFontId;
  bool m_bValid = false;
  std::shared_ptr<NativeFont> m_spNativeFont;
  uint32_t m_uLoadFlags = 0;
  bool m_bUseKerning = false;
  std::map<float, std::map<unsigned, GlyphPtr>> m_glyphCache;
  float m_fScale = 1.0f;

 private:
  struct Coverage {
    bool ok = false;
    int left = 0, top = 0;
    unsigned width = 0, rows = 0;
    int pitch = 0;
    std::vector<uint8_t> buffer;  // rows of |pitch| bytes, top row first
    FT_Vector advance{0, 0};
  };
  struct RenderedGlyph {
    bool loaded = false;    // FT_Load_Glyph succeeded
    bool measured = false;  // box and advance are valid
    FT_BBox box{0, 0, 0, 0};
    FT_Vector advance{0, 0};
    Coverage grey, mono;
  };
  struct RenderedKey {
    FT_Face face;
    unsigned index;
    FT_Fixed xScale, yScale;
    FT_UShort xPpem, yPpem;
    bool operator==(const RenderedKey& o) const {
      return face == o.face && index == o.index && xScale == o.xScale && yScale == o.yScale && xPpem == o.xPpem &&
             yPpem == o.yPpem;
    }
  };
  struct RenderedKeyHash {
    size_t operator()(const RenderedKey& k) const;
  };
  // An owner's glyph at this font's current size, from the cache or
  // loaded and rendered; null when the owner's face has no size. The
  // caller holds the FreeType lock; the pointer lives until the next call.
  const RenderedGlyph* findRendered(FreeTypeFont* owner, unsigned index);
  bool renderCoverage(FT_Face face, unsigned index, FT_Render_Mode mode, Coverage& out);

  std::unordered_map<RenderedKey, RenderedGlyph, RenderedKeyHash> m_rendered;
  RenderedGlyph m_uncached;
  size_t m_glyphCapacity = kDefaultGlyphCacheCapacity;
  GlyphCacheStats m_glyphStats;

  struct ForeignSize {
    FreeTypeFacePtr face;
    FT_Size size;
    float pixelSize;
  };
  std::map<FT_Face, ForeignSize> m_foreignSizes;
};

}  // namespace UI
