#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/graphics/FreeTypeFont.h"

namespace UI {

class FontContext;

// Glyph outlines of faces owned elsewhere, rasterised anti-aliased with
// 1/64-pixel horizontal placement (the face is set 64 times wider than
// high), faux bold, faux italic, stretch and letter spacing, and fallback
// to the canvas's fonts 0 to 2 for characters the main face lacks.
class AGGFontRenderer : private noncopyable {
 public:
  struct Glyph {
    unsigned index = 0;
    bool outline = false;
    // Vertices in pixels of the wide face, y downwards: (command, x, y).
    std::vector<unsigned> commands;
    std::vector<double> coords;
    double advanceX = 0.0;
    double advanceY = 0.0;
    double left = 0.0, right = 0.0;  // bounds in pixels of the wide face
    FT_Face face = nullptr;
  };

  AGGFontRenderer(bool forceAutohint, const FreeTypeFacePtr& mainFace, FontContext* pContext, bool oversamplingOff);
  virtual ~AGGFontRenderer();

  void setStyle(float weight, float slant, float letterSpacing, float stretch);
  // text: UTF-16, 0-terminated. clip in block pixels, inclusive.
  void drawText(const uint16_t* text, uint32_t color, uint32_t* pixels, const Size& size, int stride, double x,
                double y, float gamma, const checked_value<Rect>& clip = checked_value<Rect>());
  int measureText(const uint16_t* text);
  void setHeight(double height);
  double getHeight() const { return m_dHeight; }
  std::shared_ptr<const Glyph> findGlyph(uint16_t code);
  FT_Face getAttachedFace() const { return m_attached; }
  size_t getFontCacheCount() const { return m_fontCaches.size(); }

  static const size_t kMaxFontCaches = 32;

 private:
  struct FontCache {
    std::map<uint16_t, std::shared_ptr<Glyph>> glyphs;
  };
  struct FaceSize {
    FreeTypeFacePtr holder;
    FT_Size size;
  };
  void attach(const FreeTypeFacePtr& face);
  void applySize();
  std::string signature() const;
  FontCache& selectCache();
  std::shared_ptr<const Glyph> lookup(uint16_t code);
  long kerning(FT_Face face, unsigned left, unsigned right);
  std::vector<FreeTypeFacePtr> fallbackFaces() const;

  bool m_bForceAutohint;
  FreeTypeFacePtr m_spMainFace;
  FontContext* m_pContext;
  float m_fWeight = 0.0f, m_fSlant = 0.0f, m_fLetterSpacing = 0.0f, m_fStretch = 0.0f;
  double m_dOversampling;
  double m_dHeight = 0.0;
  FT_Face m_attached = nullptr;
  FreeTypeFacePtr m_spAttached;
  std::map<FT_Face, FaceSize> m_sizes;
  std::map<std::string, FontCache> m_fontCaches;
  std::deque<std::string> m_cacheOrder;
  FontCache* m_pCurrentCache = nullptr;
};

// A FreeType font drawn through anti-aliased outlines.
class FreeTypeFontAGG : public FreeTypeFont {
 public:
  FreeTypeFontAGG(FontContext* pContext, FontDescription& description);
  ~FreeTypeFontAGG() override;

  void applyScale() override;
  bool drawGlyphs(int textWidth, const uint16_t* text, const GlyphRefs& refs, int& startX, int baseline,
                  float gamma, float alphaFactor, const Rect& visible, const Rect& clip, const Size& targetSize,
                  uint32_t* pixels, int stride, uint32_t color) override;
  int measureGlyphs(const uint16_t* text, const GlyphRefs& refs) override;
  float gammaForContrast(int contrast) override;
  AGGFontRenderer* getRenderer() const { return m_pRenderer.get(); }

 private:
  std::unique_ptr<AGGFontRenderer> m_pRenderer;
};

}  // namespace UI
