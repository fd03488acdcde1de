/*
 * Draws and measures text by filling glyph outlines with AGG rather than using FreeType's bitmaps.
 * FreeTypeFontAGG passes size, style and colour to an AGGFontRenderer, which loads each glyph once
 * per face and height, keeps its outline, and scales, slants and emboldens it while drawing. Faces
 * are sized 64 times wider than high, so horizontal outline and pen values count 1/64 pixel while
 * vertical ones count whole pixels. One face is attached at a time: attach, applySize and
 * selectCache run in that order, and a fallback search ends by attaching the main face again. The
 * FreeType lock is taken again by nested calls, so it has to be recursive.
 */
#include "ui/graphics/FreeTypeFontAGG.h"

#include <agg_basics.h>
#include <agg_conv_contour.h>
#include <agg_conv_curve.h>
#include <agg_conv_transform.h>
#include <agg_gamma_functions.h>
#include "ui/graphics/AGGRasterizer.h"
#include <agg_scanline_u.h>
#include <agg_trans_affine.h>

#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/graphics/CompositingOps.h"
#include "ui/graphics/FontContext.h"

namespace UI {

namespace {

// A glyph's stored outline as a vertex source.
class GlyphSource {
 public:
  // Keeps a reference, so the glyph must outlive the source and the converters stacked on it.
  explicit GlyphSource(const AGGFontRenderer::Glyph& g) : m_glyph(g) {}
  void rewind(unsigned) { m_i = 0; }
  unsigned vertex(double* x, double* y) {
    if (m_i >= m_glyph.commands.size()) return agg::path_cmd_stop;
    *x = m_glyph.coords[2 * m_i];
    *y = m_glyph.coords[2 * m_i + 1];
    return m_glyph.commands[m_i++];
  }

 private:
  const AGGFontRenderer::Glyph& m_glyph;
  size_t m_i = 0;
};

// Collects FreeType's outline callbacks as AGG commands. Each command gets one coordinate pair,
// even the closing one, because GlyphSource finds the point of command i at 2 * i.
struct Decomposer {
  AGGFontRenderer::Glyph* g;
  bool open = false;
  void add(unsigned cmd, double x, double y) {
    g->commands.push_back(cmd);
    g->coords.push_back(x);
    g->coords.push_back(y);
  }
  // FreeType does not report the end of a contour, so the next moveTo closes the one before it and
  // lookup closes the last. With nothing open this adds no command.
  void close() {
    if (open) add(agg::path_cmd_end_poly | agg::path_flags_close, 0, 0);
    open = false;
  }
};

// Converts 26.6 fixed point to units of the sized face: 96 gives 1.5. Horizontally that unit is
// 1/64 target pixel at 64-fold width.
double px(FT_Pos v) { return v / 64.0; }

// The callbacks negate y because FreeType's axis points up and the target's rows run down. They
// return 0, as any other value would stop the decomposition.
int moveTo(const FT_Vector* to, void* user) {
  Decomposer* d = static_cast<Decomposer*>(user);
  d->close();
  d->add(agg::path_cmd_move_to, px(to->x), -px(to->y));
  d->open = true;
  return 0;
}
int lineTo(const FT_Vector* to, void* user) {
  static_cast<Decomposer*>(user)->add(agg::path_cmd_line_to, px(to->x), -px(to->y));
  return 0;
}
// AGG expects the control point and then the end point under the same curve command; conv_curve
// flattens them when the glyph is drawn.
int conicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
  Decomposer* d = static_cast<Decomposer*>(user);
  d->add(agg::path_cmd_curve3, px(c->x), -px(c->y));
  d->add(agg::path_cmd_curve3, px(to->x), -px(to->y));
  return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  Decomposer* d = static_cast<Decomposer*>(user);
  d->add(agg::path_cmd_curve4, px(c1->x), -px(c1->y));
  d->add(agg::path_cmd_curve4, px(c2->x), -px(c2->y));
  d->add(agg::path_cmd_curve4, px(to->x), -px(to->y));
  return 0;
}

uint8_t roundEven(double v) { return static_cast<uint8_t>(std::min(255.0, std::max(0.0, std::nearbyint(v)))); }

}  // namespace

AGGFontRenderer::AGGFontRenderer(bool forceAutohint, const FreeTypeFacePtr& mainFace, FontContext* pContext,
                                 bool oversamplingOff)
    : m_bForceAutohint(forceAutohint),
      m_spMainFace(mainFace),
      m_pContext(pContext),
      m_dOversampling(oversamplingOff ? 1.0 : 64.0) {
  attach(m_spMainFace);
}

AGGFontRenderer::~AGGFontRenderer() {
  m_fontCaches.clear();
  // A size belongs to its face and is freed along with it, so the sizes are released before the
  // entries go.
  Atomic::ScopedLock hold(getFreeTypeLock());
  for (auto& s : m_sizes) FT_Done_Size(s.second.size);
  m_sizes.clear();
}

// Style is applied while drawing and measuring, not stored in glyphs, so a change leaves the
// caches valid.
void AGGFontRenderer::setStyle(float weight, float slant, float letterSpacing, float stretch) {
  m_fWeight = weight;
  m_fSlant = slant;
  m_fLetterSpacing = letterSpacing;
  m_fStretch = stretch;
}

void AGGFontRenderer::attach(const FreeTypeFacePtr& face) {
  m_spAttached = face;
  m_attached = face ? face->Get() : nullptr;
}

// Gives the attached face a size object of this renderer's own, since other fonts may share the
// face and activate theirs. FT_Set_Pixel_Sizes changes the active size, hence the activation
// first. Height 12.7 becomes 12 high and 812 wide; below 1 the size object keeps its former
// setting.
void AGGFontRenderer::applySize() {
  if (!m_attached) return;
  Atomic::ScopedLock hold(getFreeTypeLock());
  auto it = m_sizes.find(m_attached);
  if (it == m_sizes.end()) {
    FT_Size size = nullptr;
    if (FT_New_Size(m_attached, &size) != 0) return;
    it = m_sizes.emplace(m_attached, FaceSize{m_spAttached, size}).first;
  }
  if (FT_Activate_Size(it->second.size) != 0) return;
  const FT_UInt height = static_cast<FT_UInt>(std::floor(m_dHeight));
  const FT_UInt width = static_cast<FT_UInt>(std::floor(m_dHeight * m_dOversampling));
  if (height > 0 && width > 0) FT_Set_Pixel_Sizes(m_attached, width, height);
}

// The cache key: a glyph's stored outline depends on face, charmap, autohinting and both pixel
// sizes, so a change in one of them selects another cache. The sizes are written in 1/64, so
// height 12 appears as 768.
std::string AGGFontRenderer::signature() const {
  if (!m_attached) return std::string();
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%s,%u,%d,%d,%d:%dx%d,%d,%d,%d,%08X",
                m_attached->family_name ? m_attached->family_name : "",
                m_attached->charmap ? static_cast<unsigned>(m_attached->charmap->encoding) : 0u,
                static_cast<int>(m_attached->face_index), 4, 0, static_cast<int>(m_dHeight * 64.0),
                static_cast<int>(m_dHeight * m_dOversampling * 64.0), 1, m_bForceAutohint ? 1 : 0, 1, 0u);
  // Faces of one family in different files must not share a cache.
  return std::string(buffer) + "@" + std::to_string(reinterpret_cast<uintptr_t>(m_attached));
}

AGGFontRenderer::FontCache& AGGFontRenderer::selectCache() {
  const std::string key = signature();
  auto it = m_fontCaches.find(key);
  if (it == m_fontCaches.end()) {
    // Evicts the cache created first, however recently it was used. Glyphs are shared pointers, so
    // one a caller still holds survives the eviction.
    if (m_fontCaches.size() >= kMaxFontCaches && !m_cacheOrder.empty()) {
      m_fontCaches.erase(m_cacheOrder.front());
      m_cacheOrder.pop_front();
    }
    it = m_fontCaches.emplace(key, FontCache()).first;
    m_cacheOrder.push_back(key);
  }
  m_pCurrentCache = &it->second;
  return it->second;
}

// Reads the cache selected last, so the caller must have selected the one for the attached face. A
// character the face lacks is stored too, with index 0; a failed load is not stored and is tried
// again next time.
std::shared_ptr<const AGGFontRenderer::Glyph> AGGFontRenderer::lookup(uint16_t code) {
  if (!m_attached) return std::shared_ptr<const Glyph>();
  FontCache& cache = m_pCurrentCache ? *m_pCurrentCache : selectCache();
  auto it = cache.glyphs.find(code);
  if (it != cache.glyphs.end()) return it->second;
  Atomic::ScopedLock hold(getFreeTypeLock());
  // Activated again before loading, because another user of the shared face may have made a
  // different size current.
  applySize();
  const FT_UInt index = FT_Get_Char_Index(m_attached, code);
  const FT_Int32 flags = (m_bForceAutohint ? FT_LOAD_FORCE_AUTOHINT : FT_LOAD_DEFAULT) | FT_LOAD_NO_BITMAP;
  if (FT_Load_Glyph(m_attached, index, flags) != 0) return std::shared_ptr<const Glyph>();
  auto g = std::make_shared<Glyph>();
  g->index = index;
  g->face = m_attached;
  FT_GlyphSlot slot = m_attached->glyph;
  g->advanceX = px(slot->advance.x);
  g->advanceY = px(slot->advance.y);
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    g->outline = true;
    Decomposer d{g.get()};
    FT_Outline_Funcs funcs = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
    FT_Outline_Decompose(&slot->outline, &funcs, &d);
    d.close();
    // The control box encloses the curves' control points, so left and right can lie slightly
    // outside the ink.
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    g->left = px(box.xMin);
    g->right = px(box.xMax);
  }
  cache.glyphs[code] = g;
  return g;
}

std::vector<FreeTypeFacePtr> AGGFontRenderer::fallbackFaces() const {
  std::vector<FreeTypeFacePtr> faces;
  if (!m_pContext) return faces;
  for (unsigned i = 0; i < 3; ++i) {
    Font* f = m_pContext->getFont(checked_value<unsigned int>(i), true);
    FreeTypeFont* ft = f ? f->getFreeTypeFont() : nullptr;
    if (ft && ft->getFace()) faces.push_back(ft->getFace());
  }
  return faces;
}

void AGGFontRenderer::setHeight(double height) {
  const double old = m_dHeight;
  m_dHeight = height;
  // Compared as floats, so a difference that vanishes in that precision does not prepare the
  // fallback faces again.
  if (static_cast<float>(height) != static_cast<float>(old)) {
    for (const FreeTypeFacePtr& face : fallbackFaces()) {
      attach(face);
      applySize();
      selectCache();
    }
  }
  // The main face goes last: findGlyph starts from the attached face, and applyScale reads its
  // metrics.
  attach(m_spMainFace);
  applySize();
  selectCache();
}

// Tries the main face, then the fallbacks in order, and takes the first with a nonzero index. If
// none has the character, the main face's own result is returned: its index 0 glyph, or null when
// loading failed.
std::shared_ptr<const AGGFontRenderer::Glyph> AGGFontRenderer::findGlyph(uint16_t code) {
  std::shared_ptr<const Glyph> first = lookup(code);
  if (first && first->index) return first;
  std::shared_ptr<const Glyph> found;
  bool searched = false;
  for (const FreeTypeFacePtr& face : fallbackFaces()) {
    if (face == m_spMainFace) continue;
    searched = true;
    attach(face);
    applySize();
    selectCache();
    std::shared_ptr<const Glyph> g = lookup(code);
    if (g && g->index) {
      found = g;
      break;
    }
  }
  // Without this the next character would be looked up in a fallback face first.
  if (searched) {
    attach(m_spMainFace);
    applySize();
    selectCache();
  }
  return found ? found : first;
}

// The caller holds the FreeType lock. The result is in 1/64 of a wide pixel, so callers divide by
// 64 to get pen units. Index 0, a face without kerning or one not yet sized gives 0.
long AGGFontRenderer::kerning(FT_Face face, unsigned left, unsigned right) {
  if (!face || !FT_HAS_KERNING(face) || !left || !right) return 0;
  auto it = m_sizes.find(face);
  if (it == m_sizes.end() || FT_Activate_Size(it->second.size) != 0) return 0;
  FT_Vector k;
  if (FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &k) != 0) return 0;
  return k.x;
}

void AGGFontRenderer::drawText(const uint16_t* text, uint32_t color, uint32_t* pixels, const Size& size,
                               int stride, double x, double y, float gamma, const checked_value<Rect>& clip) {
  if (!text || !pixels || size.width <= 0 || size.height <= 0) return;
  Atomic::ScopedLock hold(getFreeTypeLock());
  agg::rasterizer_scanline_aa<> ras;
  agg::scanline_u8 sl;
  double cx1 = 0, cy1 = 0, cx2 = size.width, cy2 = size.height;
  // The clip's right and bottom pixels are included and its edges may come swapped, hence min, max
  // and the + 1: columns 2 to 5 become the range 2 to 6. An invalid clip means the whole target.
  if (clip.IsValid()) {
    const Rect c = clip.get();
    cx1 = std::max(cx1, static_cast<double>(std::min(c.left, c.right)));
    cx2 = std::min(cx2, static_cast<double>(std::max(c.left, c.right) + 1));
    cy1 = std::max(cy1, static_cast<double>(std::min(c.top, c.bottom)));
    cy2 = std::min(cy2, static_cast<double>(std::max(c.top, c.bottom) + 1));
  }
  if (cx2 <= cx1 || cy2 <= cy1) return;
  ras.clip_box(cx1, cy1, cx2, cy2);
  ras.gamma(agg::gamma_power(gamma));

  const unsigned r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF, a = color >> 24;
  const double s1 = 1.0 + m_fStretch;
  // Extra space per glyph in pixels, scaled by 64 when added to the pen. Height 20 and stretch 0.1
  // give 0.8 pixel, or 51.2 pen units. measureText uses the same formula and must stay in step.
  const double extra = m_fLetterSpacing + m_dHeight * m_fStretch * 0.4;
  const double x0 = x;
  double penX = 0.0;  // 1/64 pixel (pixels of the wide face)
  double penY = y;
  const double skew = std::tan(m_fSlant / 3.0);
  const bool bold = std::fabs(m_fWeight) >= 0.01;
  const int absStride = stride < 0 ? -stride : stride;

  auto render = [&]() {
    if (!ras.rewind_scanlines()) return;
    sl.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(sl)) {
      const int row = sl.y();
      if (row < 0 || row >= size.height) continue;
      // A negative stride means the bottom row is stored first: with height 10 and stride -100,
      // row 0 starts at element 900.
      uint32_t* line = stride < 0 ? pixels + static_cast<size_t>(size.height - 1 - row) * absStride
                                  : pixels + static_cast<size_t>(row) * absStride;
      unsigned n = sl.num_spans();
      auto span = sl.begin();
      for (; n; --n, ++span) {
        for (int i = 0; i < span->len; ++i) {
          const int col = span->x + i;
          if (col < 0 || col >= size.width) continue;
          compositePixel(CompOpStraightOver, reinterpret_cast<uint8_t*>(line + col), r, g, b, a, span->covers[i]);
        }
      }
    }
  };

  std::shared_ptr<const Glyph> previous;
  for (const uint16_t* u = text; *u; ++u) {
    if (*u == 10) {
      penX = 0.0;
      penY += 1.25 * m_dHeight;  // the next line is below
      previous.reset();
      continue;
    }
    std::shared_ptr<const Glyph> glyph = findGlyph(*u);
    if (!glyph) continue;
    // Glyph indices have meaning within one face, so a pair from two faces is not kerned.
    if (u != text && previous && previous->face == glyph->face)
      penX += kerning(glyph->face, previous->index, glyph->index) / 64.0;
    if (glyph->outline) {
      // The baseline snaps to a whole pixel row, 10.5 becoming 11, while the horizontal position
      // keeps its fraction.
      const double yb = std::floor(penY + 0.5);
      agg::trans_affine M;
      M *= agg::trans_affine_scaling(s1 / 64.0, 1.0);
      agg::trans_affine shear(1.0, 0.0, skew, 1.0, 0.0, 0.0);  // x' = x + skew * y
      M *= shear;
      M *= agg::trans_affine_translation(x0 + penX / 64.0, yb);
      GlyphSource source(*glyph);
      agg::conv_curve<GlyphSource> curves(source);
      agg::conv_transform<agg::conv_curve<GlyphSource>> placed(curves, M);
      ras.reset();
      if (!bold) {
        ras.add_path(placed);
      } else {
        // The contour is widened on a shape stretched 100 times vertically and then shrunk back,
        // so weight thickens strokes sideways and changes their height by about a hundredth as
        // much.
        agg::trans_affine up = agg::trans_affine_scaling(1.0, 100.0);
        agg::trans_affine down = agg::trans_affine_scaling(1.0, 0.01);
        using Up = agg::conv_transform<agg::conv_transform<agg::conv_curve<GlyphSource>>>;
        Up stretched(placed, up);
        agg::conv_contour<Up> contour(stretched);
        // With detection off, a contour is offset according to its own winding, so a hole, wound
        // against its outer contour, shrinks as that one grows.
        contour.auto_detect_orientation(false);
        contour.width(m_fWeight * m_dHeight / 15.0);
        agg::conv_transform<agg::conv_contour<Up>> back(contour, down);
        ras.add_path(back);
      }
      render();
    }
    penX += 64.0 * extra + glyph->advanceX;
    penY += glyph->advanceY;
    previous = glyph;
  }
}

// Returns the width of the widest line in whole pixels, rounded up; null text gives 1 and empty
// text 0. The pen restarts at a line feed while the extremes carry on.
int AGGFontRenderer::measureText(const uint16_t* text) {
  if (!text) return 1;
  Atomic::ScopedLock hold(getFreeTypeLock());
  const double extra = m_fLetterSpacing + m_dHeight * m_fStretch * 0.4;
  double penX = 0.0, minX = 0.0, maxX = 0.0;
  std::shared_ptr<const Glyph> previous;
  for (const uint16_t* u = text; *u; ++u) {
    if (*u == 10) {
      penX = 0.0;
      previous.reset();
      continue;
    }
    std::shared_ptr<const Glyph> glyph = findGlyph(*u);
    if (!glyph) continue;
    if (u == text)
      minX = std::min(minX, glyph->left);
    else if (previous && previous->face == glyph->face)
      penX += kerning(glyph->face, previous->index, glyph->index) / 64.0;
    // The text's last glyph counts to its right edge, not its advance. With no kerning or extra
    // space, a first glyph with left -32 and advance 640, then one with right 600, span -32 to
    // 1240: 19.875, so 20 pixels.
    const double step = u[1] == 0 ? glyph->right : 64.0 * extra + glyph->advanceX;
    penX += step;
    minX = std::min(minX, penX);
    maxX = std::max(maxX, penX);
    previous = glyph;
  }
  return static_cast<int>(std::ceil((maxX - minX) / 64.0));
}

FreeTypeFontAGG::FreeTypeFontAGG(FontContext* pContext, FontDescription& description)
    : FreeTypeFont(pContext, description) {
  if (!isValid()) return;
  m_pRenderer.reset(new AGGFontRenderer(m_description.forceAutohint, m_spFace, pContext, false));
  m_pRenderer->setStyle(m_description.weight, m_description.slant, m_description.letterSpacing,
                        m_description.stretch);
  // Runs once the renderer exists, as applyScale does nothing without one.
  applyScale();
}

FreeTypeFontAGG::~FreeTypeFontAGG() { m_pRenderer.reset(); }

// Sizes the renderer at scale times font size, then divides the metrics by the scale, which
// getScaledLineHeight multiplies in again. The descender is negative below the baseline, so
// subtracting it gives a positive descent: -192 at scale 1 gives 255 / 64, about 3.98.
void FreeTypeFontAGG::applyScale() {
  if (!m_pRenderer) return;
  m_pRenderer->setHeight(static_cast<double>(m_fScale) * m_description.size);
  m_fCurrentSize = m_description.size;
  Atomic::ScopedLock hold(getFreeTypeLock());
  FT_Face face = m_pRenderer->getAttachedFace();
  if (face && face->size) {
    const FT_Size_Metrics& m = face->size->metrics;
    m_fAscent = static_cast<float>((m.ascender + 63) / 64.0 / m_fScale);
    m_fDescent = static_cast<float>((63 - m.descender) / 64.0 / m_fScale);
  } else {
    m_fAscent = m_fDescent = 0.0f;
  }
  m_fLineHeight = m_fAscent + m_fDescent;
}

// Ignores the passed width and glyph references, since the renderer maps characters itself, and
// leaves startX unchanged. The alpha factor scales the colour's own alpha.
bool FreeTypeFontAGG::drawGlyphs(int, const uint16_t* text, const GlyphRefs&, int& startX, int baseline,
                                 float gamma, float alphaFactor, const Rect& visible, const Rect& clip,
                                 const Size& targetSize, uint32_t* pixels, int stride, uint32_t color) {
  if (!m_pRenderer) return true;
  const double x = startX + visible.left;
  const double y = baseline + visible.top;
  const uint32_t a = roundEven(((color >> 24) & 0xFF) * static_cast<double>(alphaFactor));
  m_pRenderer->drawText(text, (color & 0xFFFFFFu) | (a << 24), pixels, targetSize, stride, x, y, gamma,
                        checked_value<Rect>(clip));
  return true;
}

int FreeTypeFontAGG::measureGlyphs(const uint16_t* text, const GlyphRefs&) {
  if (!text) return 1;
  return m_pRenderer ? m_pRenderer->measureText(text) : 0;
}

// Positive contrast gives a gamma below 1, which raises partial coverage; negative contrast gives
// one above 1. The effect fades with the square of size and weight: contrast 255 at size 20, scale
// 1 and weight 0 gives 1 - 0.3 / 4 = 0.925. The divisor stays at least 1, so at size 10 or less
// the same contrast gives 0.7.
float FreeTypeFontAGG::gammaForContrast(int contrast) {
  const double s = (std::fabs(m_description.weight) + 1.0) * m_fScale * m_description.size * 0.1;
  const double sign = contrast < 0 ? -1.0 : 1.0;
  return static_cast<float>(1.0 + sign * (-0.3 * std::sqrt(std::abs(contrast) / 255.0)) / std::max(s * s, 1.0));
}

}  // namespace UI
