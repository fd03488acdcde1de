/*
 * Finds and opens a font file with FreeType, then measures text and blends it into 32-bit pixels.
 * Characters are first mapped to glyph references, which may point into fallback fonts; the same
 * references then drive measuring and drawing, so both see the same glyphs. Drawing mixes a grey
 * and a monochrome rendering of each glyph, with a gamma taken from the contrast with the
 * background. Faces are shared between fonts, so each font has its own FT_Size, which must be
 * activated under the FreeType lock before a face is used. setScale must come before drawText,
 * while getTextWidth sets the scale itself.
 */
#include "ui/graphics/FreeTypeFont.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>

#include "TsBase/Util/SystemInfo.h"
#include "ui/graphics/Blitters.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/FontContext.h"
#include "ui/graphics/NativeFont.h"
#include "ui/graphics/TextBitmapCache.h"

namespace UI {

namespace {

// FreeType takes sizes in 1/64 point: 10.5 becomes 672.
long roundHalfAway64(float size) { return std::lround(static_cast<double>(size) * 64.0); }

// Directories and other special files do not count, and an empty path answers false.
bool fileExists(const String& path) {
  struct stat st;
  return !path.IsEmpty() && stat(path.CStr(), &st) == 0 && S_ISREG(st.st_mode);
}

// Clamps after rounding. In the default rounding mode ties go to the even number, so 2.5 gives 2.
uint8_t roundToByte(double v) {
  double r = std::nearbyint(v);
  return static_cast<uint8_t>(std::min(255.0, std::max(0.0, r)));
}

const char* const kPreloadCharacters = "1234567890-+:k";

}  // namespace

// The last shared pointer may be dropped where no lock is held, so the destructor takes the lock
// itself.
FreeTypeFont::freetype_glyph::~freetype_glyph() {
  if (glyph) {
    Atomic::ScopedLock hold(getFreeTypeLock());
    FT_Done_Glyph(glyph);
  }
}

// Each early return leaves the font without m_bValid being set, and Font then turns to the system
// renderer. The id is computed from the description as passed in, before a font file is filled in.
FreeTypeFont::FreeTypeFont(FontContext* pContext, FontDescription& d)
    : m_description(d), m_pContext(pContext), m_uFontId(d.computeId()) {
  // preloadGlyphs fills only a scale that already has a map, so the entry for scale 1 is made
  // here.
  m_glyphCache[1.0f];
  m_spNativeFont = createNativeFont(d);
  if (!m_spNativeFont) return;
  String platformName;
  if (d.fontFile.IsEmpty()) {
    // The platform font's own file is preferred, then a file named after the face, then one named
    // after the fallback face. The result goes into d as well, so the caller sees it.
    d.fontFile = findFontFileOfPlatformFont(m_spNativeFont, platformName);
    if (d.fontFile.IsEmpty()) d.fontFile = findFontFile(d.faceName, d.bold, d.italic);
    if (d.fontFile.IsEmpty() && !d.fallbackFaceName.IsEmpty())
      d.fontFile = findFontFile(d.fallbackFaceName, d.bold, d.italic);
    if (d.fontFile.IsEmpty()) return;
    m_description.fontFile = d.fontFile;
  }
  FreeTypeFontFaceCache* pCache = m_pContext ? m_pContext->getFaceCache() : nullptr;
  if (!pCache) return;
  const int index = d.faceIndex.IsValid() ? d.faceIndex.get() : 0;
  m_spFace = pCache->getFace(d.fontFile, index);
  // A file was found but its face could not be opened, so the fallback face gets a second chance.
  if (!m_spFace && !d.fallbackFaceName.IsEmpty()) {
    d.fontFile = findFontFile(d.fallbackFaceName, d.bold, d.italic);
    m_description.fontFile = d.fontFile;
    if (!d.fontFile.IsEmpty()) m_spFace = pCache->getFace(d.fontFile, index);
  }
  if (!m_spFace) return;

  FT_Long faceCount = m_spFace->With([](FT_Face& f) { return f->num_faces; });
  // A collection file holds several faces. With no index given, the one whose PostScript name
  // matches the platform font's name is chosen, ignoring case and surplus white space.
  if (faceCount >= 2 && !d.faceIndex.IsValid() && !platformName.IsEmpty()) {
    // No index was given, so this is face 0 and the loop can reuse it instead of asking the cache
    // again.
    const FreeTypeFacePtr first = m_spFace;
    m_spFace.reset();
    // Opening every face of a very large collection is avoided; the font stays invalid instead.
    if (faceCount > 100) return;
    const String wanted = platformName.Simplified().ToLower();
    for (FT_Long i = 0; i < faceCount && !m_spFace; ++i) {
      FreeTypeFacePtr candidate = i == 0 ? first : pCache->getFace(d.fontFile, static_cast<int>(i));
      if (!candidate) continue;
      String name = candidate->With([](FT_Face& f) {
        const char* ps = FT_Get_Postscript_Name(f);
        return ps ? String(ps) : String("");
      });
      if (name.Simplified().ToLower() == wanted) m_spFace = candidate;
    }
    if (!m_spFace) return;
  }

  // These flags are used for the grey rendering too, so both renderings of a glyph start from an
  // outline hinted the same way.
  m_uLoadFlags = d.renderKind == 0 ? (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) : FT_LOAD_DEFAULT;
  if (d.forceAutohint) m_uLoadFlags |= FT_LOAD_FORCE_AUTOHINT;
  m_bUseKerning = d.kerning && m_spFace->With([](FT_Face& f) { return FT_HAS_KERNING(f) != 0; });

  // The lock must be re-entrant: preloadGlyphs, called further down, takes it again, and so does
  // mapCharacters inside that.
  Atomic::ScopedLock hold(getFreeTypeLock());
  FT_Face face = getFaceHandle();
  if (FT_New_Size(face, &m_size) != 0) {
    m_size = nullptr;
    return;
  }
  // For this kind the size, the metrics and the preloaded glyphs below are left unset.
  if (d.renderKind == 2) {
    m_bValid = true;
    return;
  }
  if (FT_Activate_Size(m_size) != 0) return;
  // At 72 dpi a point is a pixel, so size 11 gives 11 pixels per em.
  if (FT_Set_Char_Size(face, 0, roundHalfAway64(d.size), 72, 72) != 0) return;
  m_fCurrentSize = d.size;
  const FT_Size_Metrics& m = face->size->metrics;
  // Adding 63 before dividing means that a later cut to int rounds up. An ascender of 700 units
  // gives 763 / 64 = 11.92, which Font cuts to 11, the ceiling of 10.94.
  m_fAscent = static_cast<float>((m.ascender + 63) / 64.0);
  m_fDescent = static_cast<float>((63 - m.descender) / 64.0);
  m_fLineHeight = m_fAscent + m_fDescent;
  preloadGlyphs();
  m_bValid = true;
}

// Sizes belong to their face and are destroyed with it, so they must be released while the faces
// are still held. ForeignSize keeps a reference to the other font's face for this reason.
FreeTypeFont::~FreeTypeFont() {
  m_glyphCache.clear();
  m_rendered.clear();
  Atomic::ScopedLock hold(getFreeTypeLock());
  for (auto& entry : m_foreignSizes) FT_Done_Size(entry.second.size);
  m_foreignSizes.clear();
  if (m_size) FT_Done_Size(m_size);
  m_size = nullptr;
  m_spNativeFont.reset();
  m_spFace.reset();
}

FT_Face FreeTypeFont::getFaceHandle() const {
  if (!m_spFace) return nullptr;
  return m_spFace->Get();
}

// The scale goes in through the resolution, as whole dpi: scale 2 gives 144, so size 11 becomes 22
// pixels, and scale 1.1 gives 79. A horizontal resolution of 0 means the same as the vertical one.
void FreeTypeFont::applyScale() {
  if (!m_size) return;
  Atomic::ScopedLock hold(getFreeTypeLock());
  if (FT_Activate_Size(m_size) == 0)
    FT_Set_Char_Size(getFaceHandle(), 0, roundHalfAway64(m_description.size), 0,
                     static_cast<FT_UInt>(m_fScale * 72.0f));
}

// The style index adds 1 for bold and 2 for italic, so bold italic Arial looks for "Arial Bold
// Italic.ttf". The first folder that has the file wins, and a missing style does not fall back to
// the regular file.
Util::FilePath FreeTypeFont::findFontFile(const String& face, bool bold, bool italic) {
  static const char* const kStyles[4] = {"", " Bold", " Italic", " Bold Italic"};
  if (face.IsEmpty()) return Util::FilePath();
  const String fileName = face + String(kStyles[(bold ? 1 : 0) + (italic ? 2 : 0)]) + String(".ttf");
  for (const Util::FolderPath& folder : Util::GetFontFolders()) {
    Util::FilePath path = folder.GetFilePath(fileName);
    if (fileExists(path.GetPathString())) return path;
  }
  return Util::FilePath();
}

// Makes the size for the owner's face current and returns it, or null on failure. A fallback face
// gets a separate FT_Size here, so that using this font's size does not disturb the one its owner
// set up. The lock must be held, since the active size is state of the shared face.
FT_Size FreeTypeFont::sizeFor(FreeTypeFont* owner) {
  if (owner == this || !owner) {
    if (m_size && FT_Activate_Size(m_size) != 0) return nullptr;
    return m_size;
  }
  FT_Face face = owner->getFaceHandle();
  if (!face) return nullptr;
  const float pixelSize = m_description.size * m_fScale;
  auto it = m_foreignSizes.find(face);
  if (it == m_foreignSizes.end()) {
    FT_Size size = nullptr;
    if (FT_New_Size(face, &size) != 0) return nullptr;
    // The pixel size of -1 matches no real size, so the first use sets the character size below.
    it = m_foreignSizes.emplace(face, ForeignSize{owner->getFace(), size, -1.0f}).first;
  }
  if (FT_Activate_Size(it->second.size) != 0) return nullptr;
  if (it->second.pixelSize != pixelSize) {
    FT_Set_Char_Size(face, 0, roundHalfAway64(m_description.size), 0, static_cast<FT_UInt>(m_fScale * 72.0f));
    it->second.pixelSize = pixelSize;
  }
  return it->second.size;
}

// The glyph lands in the face's single slot and lasts until the next load on that face, so callers
// copy what they need while holding the lock.
bool FreeTypeFont::loadGlyph(FreeTypeFont* owner, unsigned index) {
  FT_Face face = owner ? owner->getFaceHandle() : nullptr;
  if (!face) return false;
  FT_Size size = sizeFor(owner);
  if (!size) return false;
  return FT_Load_Glyph(face, index, m_uLoadFlags) == 0;
}

// Pushes exactly one reference per UTF-16 unit, so refs[i] belongs to text[i], which drawGlyphs
// relies on. The own face is tried first, then up to three fallback fonts in order; index 0 marks
// a character none of them has. References hold plain pointers and must not outlive the fonts.
void FreeTypeFont::mapCharacters(const uint16_t* text, GlyphRefs& refs) {
  refs.clear();
  if (!text) return;
  Atomic::ScopedLock hold(getFreeTypeLock());
  FT_Face own = getFaceHandle();
  for (const uint16_t* c = text; *c; ++c) {
    FT_UInt index = own ? FT_Get_Char_Index(own, *c) : 0;
    if (index) {
      refs.push_back(GlyphRef{index, this});
      continue;
    }
    bool found = false;
    // Making a fallback font maps characters too; it must not ask for
    // fallback fonts while they are being made.
    static thread_local int s_fallbackDepth = 0;
    if (s_fallbackDepth > 0) {
      refs.push_back(GlyphRef{0, this});
      continue;
    }
    // The guard lowers the count at the end of this pass of the loop, even when an exception
    // leaves it.
    struct Depth {
      Depth() { ++s_fallbackDepth; }
      ~Depth() { --s_fallbackDepth; }
    } depth;
    for (unsigned j = 0; j < 3 && !found && m_pContext; ++j) {
      Font* f = m_pContext->getFallbackFont(checked_value<unsigned int>(j));
      FreeTypeFont* ft = f ? f->getFreeTypeFont() : nullptr;
      FT_Face face = ft ? ft->getFaceHandle() : nullptr;
      if (!face) continue;
      FT_UInt i = FT_Get_Char_Index(face, *c);
      if (i) {
        refs.push_back(GlyphRef{i, ft});
        found = true;
      }
    }
    if (!found) refs.push_back(GlyphRef{0, this});
  }
}

// Looks in the glyph map of the current scale. A glyph that is not there is loaded and handed out
// without being stored; null means that loading failed.
FreeTypeFont::GlyphPtr FreeTypeFont::getGlyph(FreeTypeFont* owner, unsigned index) {
  Atomic::ScopedLock hold(getFreeTypeLock());
  auto map = m_glyphCache.find(m_fScale);
  if (map == m_glyphCache.end()) {
    m_glyphCache[m_fScale];
    preloadGlyphs();
    map = m_glyphCache.find(m_fScale);
  }
  if (owner == this) {
    auto g = map->second.find(index);
    if (g != map->second.end()) return g->second;
  }
  if (!loadGlyph(owner, index)) return GlyphPtr();
  FT_Face face = owner->getFaceHandle();
  FT_Glyph glyph = nullptr;
  if (FT_Get_Glyph(face->glyph, &glyph) != 0 || !glyph) return GlyphPtr();
  // FT_Get_Glyph makes a copy that freetype_glyph then owns. The advance is taken from the slot,
  // where it is in 1/64 pixel; the copy's own advance uses 16.16 units.
  return std::make_shared<freetype_glyph>(glyph, face->glyph->advance);
}

void FreeTypeFont::preloadGlyphs() {
  Atomic::ScopedLock hold(getFreeTypeLock());
  auto map = m_glyphCache.find(m_fScale);
  if (map == m_glyphCache.end()) return;
  boost::shared_array<uint16_t> units = String(kPreloadCharacters).Unicode();
  GlyphRefs refs;
  mapCharacters(units.get(), refs);
  for (const GlyphRef& r : refs) {
    // Only glyphs of the own face are served from the cache, so only those
    // are kept: a fallback face's index means another glyph here.
    if (r.font != this || !r.index || map->second.count(r.index)) continue;
    if (!loadGlyph(this, r.index)) continue;
    FT_Face face = getFaceHandle();
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) != 0 || !glyph) continue;
    map->second[r.index] = std::make_shared<freetype_glyph>(glyph, face->glyph->advance);
  }
}

size_t FreeTypeFont::RenderedKeyHash::operator()(const RenderedKey& k) const {
  size_t h = std::hash<const void*>()(k.face);
  auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  mix(k.index);
  mix(static_cast<size_t>(k.xScale));
  mix(static_cast<size_t>(k.yScale));
  // Both values are 16 bits wide, so they share one word without overlapping: 11 and 11 give
  // 0xB000B.
  mix((static_cast<size_t>(k.xPpem) << 16) | k.yPpem);
  return h;
}

// Capacity 0 turns the cache off. Shrinking below the present count drops all entries rather than
// choosing some.
void FreeTypeFont::setGlyphCacheCapacity(size_t capacity) {
  Atomic::ScopedLock hold(getFreeTypeLock());
  m_glyphCapacity = capacity;
  if (m_rendered.size() > capacity) m_rendered.clear();
}

void FreeTypeFont::clearGlyphCache() {
  Atomic::ScopedLock hold(getFreeTypeLock());
  m_rendered.clear();
}

FreeTypeFont::GlyphCacheStats FreeTypeFont::getGlyphCacheStats() const {
  Atomic::ScopedLock hold(getFreeTypeLock());
  GlyphCacheStats stats = m_glyphStats;
  stats.entries = m_rendered.size();
  return stats;
}

// Loads and renders one glyph and copies the bitmap out of the slot, since the next load
// overwrites it. A blank glyph such as a space succeeds with no rows but a valid advance.
bool FreeTypeFont::renderCoverage(FT_Face face, unsigned index, FT_Render_Mode mode, Coverage& out) {
  out = Coverage();
  if (FT_Load_Glyph(face, index, m_uLoadFlags) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (FT_Render_Glyph(slot, mode) != 0) return false;
  const FT_Bitmap& bm = slot->bitmap;
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.width = bm.width;
  out.rows = bm.rows;
  out.pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
  out.advance = slot->advance;
  // Rows are copied by pitch, not width: a monochrome row packs eight pixels into a byte, and rows
  // may be padded.
  out.buffer.resize(static_cast<size_t>(out.pitch) * bm.rows);
  for (unsigned row = 0; row < bm.rows && out.pitch > 0; ++row)
    std::memcpy(out.buffer.data() + static_cast<size_t>(row) * out.pitch,
                bm.buffer + static_cast<long>(row) * bm.pitch, static_cast<size_t>(out.pitch));
  out.ok = true;
  return true;
}

// Returns both renderings of a glyph at the owner's active size. The pointer holds only until the
// next call, which may flush the map or overwrite m_uncached, so callers finish with one glyph
// before asking for another.
const FreeTypeFont::RenderedGlyph* FreeTypeFont::findRendered(FreeTypeFont* owner, unsigned index) {
  FT_Face face = owner ? owner->getFaceHandle() : nullptr;
  if (!face) return nullptr;
  if (!sizeFor(owner) || !face->size) return nullptr;
  const FT_Size_Metrics& m = face->size->metrics;
  // The active size is part of the key, so a change of scale needs no flush and returning to an
  // earlier scale can still hit.
  const RenderedKey key{face, index, m.x_scale, m.y_scale, m.x_ppem, m.y_ppem};
  if (m_glyphCapacity > 0) {
    auto it = m_rendered.find(key);
    if (it != m_rendered.end()) {
      ++m_glyphStats.hits;
      return &it->second;
    }
  }
  ++m_glyphStats.misses;
  RenderedGlyph made;
  if (FT_Load_Glyph(face, index, m_uLoadFlags) == 0) {
    made.loaded = true;
    made.advance = face->glyph->advance;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(face->glyph, &glyph) == 0 && glyph) {
      FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &made.box);
      FT_Done_Glyph(glyph);
      made.measured = true;
    }
    // Each pass loads the glyph afresh: rendering replaces the outline.
    renderCoverage(face, index, FT_RENDER_MODE_NORMAL, made.grey);
    renderCoverage(face, index, FT_RENDER_MODE_MONO, made.mono);
  }
  if (m_glyphCapacity == 0) {
    m_uncached = std::move(made);
    return &m_uncached;
  }
  // A full cache is emptied as a whole: at capacity 100 the 101st glyph clears the map and is then
  // its only entry.
  if (m_rendered.size() >= m_glyphCapacity) {
    m_rendered.clear();
    ++m_glyphStats.flushes;
  }
  // Glyphs that failed to load are stored as well, so they are not tried again until a flush.
  return &m_rendered.emplace(key, std::move(made)).first->second;
}

// Uses find rather than the index operator, which would create an empty map and so stop the later
// preloading for that scale.
size_t FreeTypeFont::getCachedGlyphCount(float scale) const {
  auto map = m_glyphCache.find(scale);
  return map == m_glyphCache.end() ? 0 : map->second.size();
}

int FreeTypeFont::getTextWidth(const String& text, GlyphRefs& refs, float scale) {
  m_fScale = scale;
  applyScale();
  return getRunWidth(text, refs);
}

int FreeTypeFont::getRunWidth(const String& text, GlyphRefs& refs) {
  boost::shared_array<uint16_t> units = text.Unicode();
  // References that are already filled are taken as they are, so they must come from the same
  // text.
  if (units && refs.empty()) mapCharacters(units.get(), refs);
  return measureGlyphs(units.get(), refs);
}

// Measures ink rather than advances: the first glyph's left bearing is taken off and the last one
// counts to its right edge. Two glyphs with boxes from 1 to 7 and advances of 512 units give -1 +
// 8 + 7 = 14. A null text answers 1 and an empty one 0.
int FreeTypeFont::measureGlyphs(const uint16_t* text, const GlyphRefs& refs) {
  if (!text) return 1;
  if (!text[0]) return 0;
  Atomic::ScopedLock hold(getFreeTypeLock());
  // A new scale gets its readout glyphs on the first measurement.
  if (m_glyphCache.find(m_fScale) == m_glyphCache.end()) {
    m_glyphCache[m_fScale];
    preloadGlyphs();
  }
  const size_t n = std::min(refs.size(), static_cast<size_t>(String::UnicodeLength(text)));
  long width = 0;
  unsigned previous = 0;
  bool havePrevAdvance = false;
  long prevAdvance = 0;
  for (size_t i = 0; i < n; ++i) {
    const GlyphRef& r = refs[i];
    if (r.index == 0) continue;
    // Glyph indices mean something only within one face, so pairs from different fonts are not
    // kerned. sizeFor makes the right size active, because the kerning is scaled by it.
    if (m_bUseKerning && i > 0 && refs[i - 1].font == r.font && previous && sizeFor(r.font)) {
      FT_Vector k;
      if (FT_Get_Kerning(r.font->getFaceHandle(), previous, r.index, FT_KERNING_DEFAULT, &k) == 0)
        width += (k.x + 32) >> 6;
    }
    const RenderedGlyph* g = findRendered(r.font, r.index);
    if (g && g->measured) {
      if (i == 0) width -= g->box.xMin;
      // Adding 32 before the shift rounds 1/64 units to the nearest pixel: 500 gives 8. The
      // advance is added one glyph late so that the last one never counts.
      if (i > 0 && havePrevAdvance) width += (prevAdvance + 32) >> 6;
      if (i + 1 == n) width += g->box.xMax;
      prevAdvance = g->advance.x;
      havePrevAdvance = true;
    }
    previous = r.index;
  }
  return static_cast<int>(width);
}

Rect FreeTypeFont::drawText(const Point& at, const String& text, uint32_t color, uint8_t alpha, const Rect& clip,
                            Native::DIBSection& target, int hAlign, int vAlign, const Rect& box) {
  applyScale();
  Window* pOwner = nullptr;
  Window* pDrawing = m_pContext ? m_pContext->getPaintingWindow() : nullptr;
  TextBitmapCache* pCache = nullptr;
  // Cached bitmaps are used only while a window is being painted and an owner for its text is
  // found.
  if (pDrawing && m_pContext->findTextCacheOwner(pDrawing, pOwner) && pOwner &&
      (pCache = m_pContext->getTextBitmapCache()) != nullptr) {
    const uint32_t key = getTextCacheKey();
    std::shared_ptr<DIBits> bitmap = pCache->find(pOwner, key, text, color);
    const int h = getScaledLineHeight();
    if (!bitmap) {
      GlyphRefs refs;
      const int w = getRunWidth(text, refs);
      if (w - 1 < 0 || h - 1 < 0) return Rect(0, -1, 0, -1);
      bitmap = DIBits::create(Size(w, h), checked_value<unsigned>(0u));
      if (!bitmap || bitmap->isEmpty()) return Rect(0, -1, 0, -1);
      // Rendered at full alpha, so one bitmap serves any alpha, which is applied at the blit. The
      // gamma is worked out from this bitmap's pixels and not from the target's.
      renderText(Point(0, 0), text, color, 255, Rect(0, w - 1, 0, h - 1), Size(w, h),
                 static_cast<int>(bitmap->getStride()), bitmap->getPixels(), 0, 0, Rect(0, -1, 0, -1), refs);
      pCache->insert(pOwner, key, text, color, bitmap);
    }
    const Rect placed = alignTextRect(at, bitmap->getWidth(), h, hAlign, vAlign, box);
    Rect source = bitmap->getRect();
    Rect destination(placed.left, placed.left, placed.top, placed.top);
    clipBlitRects(source, destination, bitmap->getWidth(), bitmap->getHeight(), target.getPixelSize(),
                  checked_value<Rect>(clip));
    if (!destination.isEmpty() && target.getPixels())
      blitPixels(true, bitmap->getPixels(), bitmap->getStride(), source, target.getPixels(), target.getStride(),
                 Point(destination.left, destination.top), alpha);
    // The cached path reports no rectangle, even when pixels were copied.
    return Rect(0, -1, 0, -1);
  }
  GlyphRefs refs;
  return renderText(at, text, color, alpha, clip, target.getPixelSize(), static_cast<int>(target.getStride()),
                    target.getPixels(), hAlign, vAlign, box, refs);
}

Rect FreeTypeFont::renderText(const Point& at, const String& text, uint32_t color, uint8_t alpha, const Rect& clip,
                              const Size& targetSize, int stride, uint32_t* pixels, int hAlign, int vAlign,
                              const Rect& box, GlyphRefs& refs) {
  const Rect none(0, -1, 0, -1);
  if (text.IsEmpty() || !pixels) return none;
  boost::shared_array<uint16_t> units = text.Unicode();
  if (!units) return none;
  if (refs.empty()) mapCharacters(units.get(), refs);
  const int w = measureGlyphs(units.get(), refs);
  const int h = getScaledLineHeight();
  // T is the whole text and V the part inside both the clip and the target. T is what gets
  // returned, so the answer may reach beyond the clip.
  const Rect T = alignTextRect(at, w, h, hAlign, vAlign, box);
  Rect V = Rect::intersect(Rect::intersect(T, clip), Rect(0, targetSize.width - 1, 0, targetSize.height - 1));
  if (V.isEmpty() || T.isEmpty()) return none;

  // The background must be read before drawing changes it. Blue, red and green weigh 1, 2 and 3,
  // so pure green averages 255 * 3 / 6 = 127. An average of 0 is treated as 64.
  uint64_t sum = 0;
  for (int y = V.top; y <= V.bottom; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * stride;
    for (int x = V.left; x <= V.right; ++x) {
      const uint32_t p = row[x];
      sum += (p & 0xFF) + 2 * ((p >> 16) & 0xFF) + 3 * ((p >> 8) & 0xFF);
    }
  }
  const uint64_t count = static_cast<uint64_t>(V.width()) * V.height();
  unsigned L = static_cast<unsigned>(sum / (6 * count));
  if (L == 0) L = 64;
  const int c = static_cast<int>(std::max({(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF}));
  const float gamma = gammaForContrast(c - static_cast<int>(L));

  // Glyph coordinates count from the corner of V. With T.top 10, V.top 15 and a scaled ascent of
  // 11.92 the baseline is floor(6.92) = 6.
  const int baseline = static_cast<int>(std::floor(T.top - V.top + m_fAscent * m_fScale));
  int startX = T.left - V.left;
  // startX goes in by reference and comes back shifted by the first glyph's bearing; the underline
  // uses the shifted value.
  const bool ok = drawGlyphs(w, units.get(), refs, startX, baseline, gamma, alpha * (1.0f / 255.0f), V, clip,
                             targetSize, pixels, stride, color);
  if (ok && m_description.underline) {
    const int d = static_cast<int>(m_fDescent * m_fScale);
    // The line lies one row below the baseline, or on it when the descent is less than a pixel.
    const int row = baseline + std::min(d, 1);
    // Unlike the glyphs, the underline also takes in the colour's top byte: 0x80 there with alpha
    // 255 gives 128.
    const unsigned a = static_cast<unsigned>(std::nearbyint(((color >> 24) & 0xFF) * (alpha * (1.0f / 255.0f))));
    if (row >= 0 && row < V.height() && w > 0 && a > 0) {
      uint32_t* line = pixels + static_cast<size_t>(V.top + row) * stride + V.left;
      for (int x = std::max(startX, 0); x < startX + w && x < V.width(); ++x)
        line[x] = a >= 255 ? color : blendOver(line[x], color, a);
    }
  }
  return ok ? T : none;
}

// Black text on white has contrast -255 and gamma 1.3, which thins partial coverage: 0.5 falls to
// about 0.41. White on an average of 64 has contrast 191 and gamma about 0.78, which strengthens
// it.
float FreeTypeFont::gammaForContrast(int contrast) { return 1.0f - 0.3f * contrast / 255.0f; }

// The share of grey coverage in the mix: 0 is purely monochrome and 1 purely grey. Otherwise it
// grows with the scaled size: 11 is not below 11 but is below 12, so it gives 0.65, and 16 or more
// gives 0.9.
float FreeTypeFont::getMixFactor() const {
  if (m_description.antialias == 0) return 0.0f;
  if (m_description.renderKind == 1 || m_description.renderKind == 3) return 1.0f;
  const float E = m_description.size * m_fScale;
  static const float kLimits[6] = {11, 12, 13, 14, 15, 16};
  static const float kFactors[6] = {0.6f, 0.65f, 0.7f, 0.75f, 0.8f, 0.85f};
  for (int i = 0; i < 6; ++i)
    if (E < kLimits[i]) return kFactors[i];
  return 0.9f;
}

// Blends straight, not premultiplied, colour. The weights are stretched to add up to about 255, so
// over a fully transparent pixel the new colour counts almost alone. With a = 128 over opaque
// black, white gives (255 * 128 + 128) >> 8 = 128. Callers must not pass a = 0, which would divide
// by zero on a transparent pixel.
uint32_t FreeTypeFont::blendOver(uint32_t p, uint32_t c, unsigned a) {
  const unsigned pa = p >> 24;
  const uint8_t z = roundToByte((255.0 - a) * pa / 255.0);
  const float k = 255.0f / static_cast<float>(a + z);
  const uint32_t zs = roundToByte(z * k);
  const uint32_t as = roundToByte(a * k);
  // Red and blue are computed in one word; the 16-bit gap between them holds the products without
  // carrying over.
  const uint32_t rb = (((p & 0xFF00FFu) * zs + (c & 0xFF00FFu) * as + 0x800080u) >> 8) & 0xFF00FFu;
  const uint32_t g = (((p & 0xFF00u) * zs + (c & 0xFF00u) * as + 0x8000u) >> 8) & 0xFF00u;
  const uint32_t alpha = roundToByte(255.0 - (255.0 - pa) * (255.0 - a) / 255.0);
  return (alpha << 24) | rb | g;
}

// Answers true when there is nothing to draw and false when a glyph cannot be rendered. A failure
// in the grey pass leaves the target untouched, but one in the monochrome pass may come after
// earlier glyphs were painted.
bool FreeTypeFont::drawGlyphs(int textWidth, const uint16_t* text, const GlyphRefs& refs, int& startX,
                              int baseline, float gamma, float alphaFactor, const Rect& visible, const Rect&,
                              const Size&, uint32_t* pixels, int stride, uint32_t color) {
  if (!text || textWidth <= 0) return true;
  const int H = getScaledLineHeight();
  const int VW = visible.width(), VH = visible.height();
  if (H <= 0) return true;
  // The limits VW and VH protect the target, while textWidth and H protect the grey buffer.
  auto inside = [&](int x, int y) { return x >= 0 && x < VW && x < textWidth && y >= 0 && y < VH && y < H; };
  std::vector<uint8_t> grey(static_cast<size_t>(textWidth) * H, 0);
  const size_t n = std::min(refs.size(), static_cast<size_t>(String::UnicodeLength(text)));

  Atomic::ScopedLock hold(getFreeTypeLock());
  if (n > 0 && refs[0].index) {
    const RenderedGlyph* g = findRendered(refs[0].font, refs[0].index);
    // Shifts the pen so that the first glyph's ink starts at the left edge, matching the bearing
    // measureGlyphs took off.
    if (g && g->measured) startX -= g->box.xMin;
  }
  auto kerning = [&](size_t i, unsigned previous, unsigned index, FreeTypeFont* owner) -> long {
    if (!m_bUseKerning || i == 0 || refs[i - 1].font != owner || !previous || !sizeFor(owner)) return 0;
    FT_Vector k;
    if (FT_Get_Kerning(owner->getFaceHandle(), previous, index, FT_KERNING_DEFAULT, &k) != 0) return 0;
    return (k.x + 32) >> 6;
  };

  // Grey pass: coverage of the glyphs, keeping the maximum where they meet.
  long penX = startX, penY = baseline;
  unsigned previous = 0;
  for (size_t i = 0; i < n; ++i) {
    const GlyphRef& r = refs[i];
    if (!r.index) continue;
    penX += kerning(i, previous, r.index, r.font);
    const RenderedGlyph* glyph = findRendered(r.font, r.index);
    if (!glyph || !glyph->grey.ok) return false;
    const Coverage& bm = glyph->grey;
    for (unsigned row = 0; row < bm.rows; ++row) {
      const uint8_t* src = bm.buffer.data() + static_cast<size_t>(row) * bm.pitch;
      for (unsigned col = 0; col < bm.width; ++col) {
        const int x = static_cast<int>(penX) + bm.left + static_cast<int>(col);
        // The bitmap's top is counted upwards from the baseline: baseline 12 and top 9 put the
        // first row at y = 3.
        const int y = static_cast<int>(penY) - bm.top + static_cast<int>(row);
        if (!inside(x, y)) continue;
        uint8_t& g = grey[static_cast<size_t>(y) * textWidth + x];
        g = std::max(g, src[col]);
      }
    }
    penX += (bm.advance.x + 32) >> 6;
    penY += (bm.advance.y + 32) >> 6;
    previous = r.index;
  }

  // Monochrome pass, mixed with the grey coverage by the size's factor.
  // The result depends only on the grey value and the monochrome bit, so
  // each of those 512 pairs is worked out once per draw.
  const float D = getMixFactor();
  int32_t shade[512];
  std::fill(std::begin(shade), std::end(shade), -1);
  // Packs the opacity above the shade in one value; -1 marks a pair not yet worked out. With a
  // factor of 0.65, grey 128 and the bit set, v is (-127 * 0.65 + 255) / 255 = 0.68; with the bit
  // clear it is 0.33.
  auto shadeOf = [&](unsigned gv8, int m) -> int32_t {
    int32_t& s = shade[(m << 8) | gv8];
    if (s < 0) {
      const float M = 255.0f * m;
      const float gv = gv8;
      const float v = ((gv - M) * D + M) / 255.0f;
      const uint8_t Fp = roundToByte(255.0 * std::pow(std::max(0.0f, v), gamma));
      const unsigned a = roundToByte(Fp * alphaFactor);
      s = static_cast<int32_t>((a << 8) | Fp);
    }
    return s;
  };
  penX = startX;
  penY = baseline;
  previous = 0;
  for (size_t i = 0; i < n; ++i) {
    FreeTypeFont* owner = refs[i].font;
    FT_Face face = owner ? owner->getFaceHandle() : nullptr;
    // The index is looked up again in the owner's face. Characters no font has give 0 again and
    // are skipped, as in the grey pass.
    const unsigned index = face ? FT_Get_Char_Index(face, text[i]) : 0;
    if (!index) continue;
    penX += kerning(i, previous, index, owner);
    const RenderedGlyph* glyph = findRendered(owner, index);
    if (!glyph || !glyph->mono.ok) return false;
    const Coverage& bm = glyph->mono;
    for (unsigned row = 0; row < bm.rows; ++row) {
      const uint8_t* src = bm.buffer.data() + static_cast<size_t>(row) * bm.pitch;
      for (unsigned col = 0; col < bm.width; ++col) {
        const int x = static_cast<int>(penX) + bm.left + static_cast<int>(col);
        const int y = static_cast<int>(penY) - bm.top + static_cast<int>(row);
        if (!inside(x, y)) continue;
        // Monochrome rows hold the leftmost pixel in the top bit, so column 10 is bit 5 of byte 1.
        const int m = (src[col >> 3] >> (7 - (col & 7))) & 1;
        const int32_t s = shadeOf(grey[static_cast<size_t>(y) * textWidth + x], m);
        const unsigned a = static_cast<unsigned>(s) >> 8;
        // Besides saving work, this keeps a zero opacity away from blendOver.
        if (a == 0) continue;
        const uint32_t Fp = static_cast<uint32_t>(s) & 0xFFu;
        uint32_t& p = pixels[static_cast<size_t>(visible.top + y) * stride + visible.left + x];
        p = a == 255 ? ((Fp << 24) | (color & 0xFFFFFFu)) : blendOver(p, color, a);
      }
    }
    penX += (bm.advance.x + 32) >> 6;
    penY += (bm.advance.y + 32) >> 6;
    previous = index;
  }
  return true;
}

}  // namespace UI
