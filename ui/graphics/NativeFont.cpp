/*
 * Resolves font names to files through fontconfig, opens them with FreeType, and measures or
 * paints text with the resulting face. A lookup runs from createNativeFont to findNativeFont,
 * which searches a copy of the list kept by FontList, and ends in openNativeFont, which fills in
 * names and metrics. Measuring and drawing share layoutGlyphs, so both move the pen by the same
 * rules. The list's mutex guards the entries and the fontconfig configuration, while the FreeType
 * lock guards work on a face. A font file has to be registered before a lookup can find it.
 */
#include "ui/graphics/NativeFont.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#include FT_GLYPH_H

#include "ui/graphics/Font.h"

namespace UI {

namespace {

// The defaults stand in for properties a font does not report, so such a face scores as upright,
// regular and of normal width in findNativeFont.
struct FontEntry {
  std::string postscript;
  std::vector<std::string> families;
  std::string file;
  int index = 0;
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
  int width = FC_WIDTH_NORMAL;
};

// Only ASCII letters are changed, so the bytes of multi-byte UTF-8 characters pass through.
// "DejaVu Sans" becomes "dejavusans".
std::string lowerNoBlanks(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ') continue;
    out += static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  }
  return out;
}

std::string lower(const std::string& s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The fonts fontconfig knows, listed once and again after a registration.
class FontList {
 public:
  static FontList& instance() {
    static FontList s_list;
    return s_list;
  }

  // Returns a copy made under the mutex, so a caller can walk it while another thread registers a
  // file and causes a reload.
  std::vector<FontEntry> entries() {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (!m_bValid) reload();
    return m_entries;
  }

  // A file already registered succeeds without asking fontconfig again; a failure is not
  // remembered and can be retried. Success only marks the list stale, and the next entries() call
  // rebuilds it.
  bool addFile(const std::string& file) {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_registered.count(file)) return true;
    if (!FcConfigAppFontAddFile(config(), reinterpret_cast<const FcChar8*>(file.c_str()))) return false;
    m_registered.insert(file);
    m_bValid = false;
    return true;
  }

  ~FontList() {
    if (m_pConfig) FcConfigDestroy(m_pConfig);
  }

  // On failure file and index keep the caller's values. The path belongs to the matched pattern,
  // so it is copied out before that pattern is destroyed.
  bool matchSystemFont(std::string& file, int& index) {
    std::lock_guard<std::mutex> hold(m_mutex);
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!pattern) return false;
    // Both substitutions have to run before FcFontMatch: the first applies the configured aliases
    // for "sans-serif", the second fills in what is still unset.
    FcConfigSubstitute(config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config(), pattern, &result);
    FcPatternDestroy(pattern);
    bool ok = false;
    if (match) {
      FcChar8* path = nullptr;
      int i = 0;
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &i) != FcResultMatch) i = 0;
        // The low 16 bits are the face number; a named instance of a variable font sits above
        // them. 0x20001 therefore opens face 1.
        index = i & 0xFFFF;
        ok = true;
      }
      FcPatternDestroy(match);
    }
    return ok;
  }

 private:
  // Loads the configuration on first use. Callers hold m_mutex, so two threads cannot load it
  // twice; a failed load leaves null and is tried again on the next call.
  FcConfig* config() {
    if (!m_pConfig) m_pConfig = FcInitLoadConfigAndFonts();
    return m_pConfig;
  }

  void reload() {
    m_entries.clear();
    // Set ahead of the configuration check, so a failed load counts as a valid empty list until a
    // registration clears the flag.
    m_bValid = true;
    FcConfig* pConfig = config();
    if (!pConfig) return;
    // An empty pattern matches every font; the object set limits which properties come back.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT,
                                            FC_WIDTH, static_cast<char*>(nullptr));
    FcFontSet* set = FcFontList(pConfig, pattern, objects);
    if (set) {
      for (int i = 0; i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        FontEntry e;
        FcChar8* s = nullptr;
        if (FcPatternGetString(p, FC_FILE, 0, &s) != FcResultMatch || !s) continue;
        e.file = reinterpret_cast<const char*>(s);
        if (FcPatternGetString(p, FC_POSTSCRIPT_NAME, 0, &s) == FcResultMatch && s)
          e.postscript = reinterpret_cast<const char*>(s);
        // A font may carry several family names, for example in different languages; all are kept
        // so that a lookup by any of them succeeds.
        for (int f = 0; FcPatternGetString(p, FC_FAMILY, f, &s) == FcResultMatch && s; ++f)
          e.families.push_back(reinterpret_cast<const char*>(s));
        int v = 0;
        if (FcPatternGetInteger(p, FC_INDEX, 0, &v) == FcResultMatch) e.index = v;
        if (FcPatternGetInteger(p, FC_WEIGHT, 0, &v) == FcResultMatch) e.weight = v;
        if (FcPatternGetInteger(p, FC_SLANT, 0, &v) == FcResultMatch) e.slant = v;
        if (FcPatternGetInteger(p, FC_WIDTH, 0, &v) == FcResultMatch) e.width = v;
        // Named instances of variable fonts carry the instance above bit 16.
        if (e.index >> 16) continue;
        m_entries.push_back(e);
      }
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // A stable order, so that equal candidates resolve the same way each run.
    std::sort(m_entries.begin(), m_entries.end(), [](const FontEntry& a, const FontEntry& b) {
      if (a.file != b.file) return a.file < b.file;
      return a.index < b.index;
    });
  }

  // Held by each public method for its whole run; config() and reload() rely on that and do not
  // lock themselves.
  std::mutex m_mutex;
  FcConfig* m_pConfig = nullptr;
  bool m_bValid = false;
  std::vector<FontEntry> m_entries;
  std::set<std::string> m_registered;
};

// The list can outlive the files it names, so a lookup checks here before it settles on an entry.
// Directories are refused, and links are followed.
bool fileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::shared_ptr<NativeFont> openNativeFont(const std::string& file, int index, float size) {
  FT_Face face = nullptr;
  {
    // The inner block releases the library before the FreeType lock is taken further down.
    auto library = getFreeTypeLibrary().Lock();
    if (FT_New_Face(library->get(), file.c_str(), index, &face) || !face) return std::shared_ptr<NativeFont>();
  }
  auto font = std::make_shared<NativeFont>();
  // From here the shared pointer owns the face, and face_deleter releases it with the last
  // reference.
  font->face = FreeTypeFacePtr(new FreeTypeFace(&getFreeTypeLock(), face), &FreeTypeFontFaceCache::face_deleter);
  font->file = Util::FilePath(String(file));
  font->faceIndex = index;
  font->pointSize = size;
  Atomic::ScopedLock hold(getFreeTypeLock());
  if (const char* ps = FT_Get_Postscript_Name(face)) font->name = String(ps);
  if (face->family_name) font->family = String(face->family_name);
  // FreeType takes sizes in 26.6 fixed point, 64 units to the point: 12.5 becomes 800. At 72 dpi a
  // point is a pixel. If setting the size fails, the font is still returned, with zero metrics.
  long s64 = std::lround(static_cast<double>(size) * 64.0);
  if (FT_Set_Char_Size(face, 0, std::max(1L, s64), 72, 72) == 0 && face->size) {
    const FT_Size_Metrics& m = face->size->metrics;
    font->ascender = m.ascender / 64.0;
    font->descender = m.descender / 64.0;
    // The descender is negative, so subtracting it adds the depth. A height of 15 with ascender 11
    // and descender -3 leaves a leading of 15 - 14 = 1.
    font->leading = std::max(0.0, m.height / 64.0 - (font->ascender - font->descender));
  }
  return font;
}

// Walks the glyphs of a text with hinted (device) advances; calls
// f(slot, penX26_6) for every glyph after rendering it. Runs under the
// FreeType lock, which the caller holds.
template <typename F>
long layoutGlyphs(FT_Face face, float pointSize, const uint16_t* units, bool antialias, bool render, F&& f) {
  long s64 = std::max(1L, std::lround(static_cast<double>(pointSize) * 64.0));
  FT_Set_Char_Size(face, 0, s64, 72, 72);
  // Hinting depends on these flags and changes the advances, so measure and draw agree on a width
  // only when given the same antialias value.
  const FT_Int32 flags = antialias ? FT_LOAD_DEFAULT : (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
  // Counted in 26.6 units and returned as the total advance. A previous index of 0 means there is
  // no left neighbour to kern against.
  long pen = 0;
  FT_UInt previous = 0;
  for (const uint16_t* u = units; *u; ++u) {
    FT_UInt index = FT_Get_Char_Index(face, *u);
    if (previous && index && FT_HAS_KERNING(face)) {
      FT_Vector k;
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
    }
    // A glyph that fails to load or render adds no advance, and the next one kerns against the
    // last that worked.
    if (FT_Load_Glyph(face, index, flags) != 0) continue;
    if (render && FT_Render_Glyph(face->glyph, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
      continue;
    // Called before the pen moves on, so f receives the origin of this glyph, kerning included.
    f(face->glyph, pen);
    pen += face->glyph->advance.x;
    previous = index;
  }
  return pen;
}

}  // namespace

int NativeFont::measure(const String& text, bool antialias) const {
  if (text.IsEmpty() || !face) return 0;
  boost::shared_array<uint16_t> units = text.Unicode();
  if (!units || !units[0]) return 0;
  Atomic::ScopedLock hold(getFreeTypeLock());
  FT_Face f = face->Lock().Get();
  double right = 0.0;
  bool inked = false;
  long pen = layoutGlyphs(f, pointSize, units.get(), antialias, false, [&](FT_GlyphSlot slot, long penX) {
    if (slot->metrics.width > 0 && slot->metrics.height > 0) {
      // A pen of 640, a bearing of 32 and a width of 400 give 1072 / 64 = 16.75, which measures as
      // 17. Blank glyphs are left out, so a trailing space adds nothing once something is inked.
      right = std::max(right, (penX + slot->metrics.horiBearingX + slot->metrics.width) / 64.0);
      inked = true;
    }
  });
  double w = inked ? right : pen / 64.0;
  // The small subtraction keeps floating-point noise from pushing a whole width up to the next
  // pixel.
  return std::max(0, static_cast<int>(std::ceil(w - 1e-9)));
}

void NativeFont::draw(const String& text, bool antialias, bool underline, int x, int baseline, uint32_t color,
                      float opacity, const Rect& clip, uint32_t* pixels, int width, int height, int stride) const {
  if (text.IsEmpty() || !face || !pixels) return;
  boost::shared_array<uint16_t> units = text.Unicode();
  if (!units || !units[0]) return;
  // The limits are inclusive, hence the - 1. Since blend tests each pixel against this rectangle,
  // a clip larger than the target cannot cause writes beyond it.
  Rect visible = Rect::intersect(clip, Rect(0, width - 1, 0, height - 1));
  if (visible.isEmpty()) return;
  const unsigned cr = (color >> 16) & 0xFF, cg = (color >> 8) & 0xFF, cb = color & 0xFF;
  // Clamping keeps a at 255 or below in blend; otherwise the unsigned 255 - a would wrap.
  const float op = std::min(1.0f, std::max(0.0f, opacity));
  auto blend = [&](int px, int py, unsigned coverage) {
    if (!visible.contains(Point(px, py)) || coverage == 0) return;
    unsigned a = static_cast<unsigned>(std::lround(coverage * op));
    if (a == 0) return;
    // The stride counts pixels, not bytes, because it indexes 32-bit values.
    uint32_t& p = pixels[static_cast<size_t>(py) * stride + px];
    unsigned pr = (p >> 16) & 0xFF, pg = (p >> 8) & 0xFF, pb = p & 0xFF;
    // Adding 127 rounds to nearest. With 100 in the target, 200 in the colour and a = 128: (12700
    // + 25600 + 127) / 255 = 150.
    pr = (pr * (255 - a) + cr * a + 127) / 255;
    pg = (pg * (255 - a) + cg * a + 127) / 255;
    pb = (pb * (255 - a) + cb * a + 127) / 255;
    p = (p & 0xFF000000u) | (pr << 16) | (pg << 8) | pb;
  };
  Atomic::ScopedLock hold(getFreeTypeLock());
  FT_Face f = face->Lock().Get();
  long pen = layoutGlyphs(f, pointSize, units.get(), antialias, true, [&](FT_GlyphSlot slot, long penX) {
    const FT_Bitmap& bm = slot->bitmap;
    // Adding 32 before the shift rounds the pen to the nearest pixel: 100 units, or 1.56 pixels,
    // become 132 >> 6 = 2.
    const int left = x + static_cast<int>((penX + 32) >> 6) + slot->bitmap_left;
    // FreeType measures bitmap_top upwards from the baseline, while target rows grow downwards.
    const int top = baseline - slot->bitmap_top;
    for (unsigned r = 0; r < bm.rows; ++r) {
      const unsigned char* row = bm.buffer + static_cast<long>(r) * bm.pitch;
      for (unsigned c = 0; c < bm.width; ++c) {
        unsigned coverage;
        // Monochrome rows pack eight pixels to a byte, the leftmost in the top bit: column 10 is
        // bit 0x20 of byte 1.
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
          coverage = (row[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
        else
          coverage = row[c];
        blend(left + static_cast<int>(c), top + static_cast<int>(r), coverage);
      }
    }
  });
  if (underline) {
    // Underline metrics come in font units. With 1000 units per em at size 20, a position of -100
    // scales to -2, which puts the line two rows below the baseline.
    const double unitsToPixels = f->units_per_EM ? pointSize / static_cast<double>(f->units_per_EM) : 0.0;
    int thickness = std::max(1, static_cast<int>(std::lround(f->underline_thickness * unitsToPixels)));
    int row = baseline - static_cast<int>(std::lround(f->underline_position * unitsToPixels));
    // The line spans the full advance, so trailing blanks are underlined although measure ignores
    // them.
    int end = x + static_cast<int>((pen + 32) >> 6);
    for (int t = 0; t < thickness; ++t)
      for (int px = x; px < end; ++px) blend(px, row + t, 255);
  }
}

std::shared_ptr<NativeFont> findNativeFont(const String& name, float size) {
  if (name.IsEmpty()) return std::shared_ptr<NativeFont>();
  const std::string wanted = lower(name.StdString());
  const std::string wantedNoBlanks = lowerNoBlanks(name.StdString());
  // best points into this copy, so it has to live until the font is opened.
  std::vector<FontEntry> entries = FontList::instance().entries();
  for (const FontEntry& e : entries)
    if (!e.postscript.empty() && lower(e.postscript) == wanted && fileExists(e.file))
      return openNativeFont(e.file, e.index, size);
  const FontEntry* best = nullptr;
  int bestScore = 0;
  for (const FontEntry& e : entries) {
    bool match = false;
    for (const std::string& family : e.families) match = match || lowerNoBlanks(family) == wantedNoBlanks;
    if (!match || !fileExists(e.file)) continue;
    // Slant outweighs the rest: an upright bold face scores 200 - 80 = 120, an italic regular one
    // 1000, so bold wins. On a tie the earlier entry in file order stays.
    int score = (e.slant != FC_SLANT_ROMAN ? 1000 : 0) + std::abs(e.weight - FC_WEIGHT_REGULAR) +
                std::abs(e.width - FC_WIDTH_NORMAL);
    if (!best || score < bestScore) {
      best = &e;
      bestScore = score;
    }
  }
  if (best) return openNativeFont(best->file, best->index, size);
  return std::shared_ptr<NativeFont>();
}

std::shared_ptr<NativeFont> systemNativeFont(float size) {
  std::string file;
  int index = 0;
  if (!FontList::instance().matchSystemFont(file, index)) return std::shared_ptr<NativeFont>();
  return openNativeFont(file, index, size);
}

bool registerFontFile(const Util::FilePath& file) {
  if (file.IsEmpty()) return false;
  return FontList::instance().addFile(file.GetPathString().StdString());
}

namespace {

// Called only with bold or italic set, so a style always follows the hyphen. Bold italic gives
// "Arial-BoldItalicMT" for Arial and "Helvetica-BoldOblique" for Helvetica.
String styledName(const String& face, const FontDescription& d) {
  const std::string f = face.StdString();
  std::string name = f + "-";
  if (d.condensed) name += "Condensed";
  if (d.bold) name += "Bold";
  if (d.italic) name += (f == "Courier" || f == "Helvetica") ? "Oblique" : "Italic";
  if (f == "Arial") name += "MT";
  return String(name);
}

String withoutBlanks(const String& text) {
  // Text that is not valid UTF-8 becomes the empty name.
  if (!text.IsEmpty() && !text.Unicode()) return String("");
  return text.Replace(String(" "), String(""));
}

}  // namespace

std::shared_ptr<NativeFont> createNativeFont(const FontDescription& d) {
  const String face = withoutBlanks(d.faceName);
  const String fallback = withoutBlanks(d.fallbackFaceName);
  // Has to precede the lookups, which could not see the file's fonts otherwise. A failed
  // registration does not stop the search.
  if (!d.fontFile.IsEmpty()) registerFontFile(d.fontFile);
  std::shared_ptr<NativeFont> font;
  // Condensed counts only together with bold or italic; alone it goes straight to the plain face
  // name.
  if (d.bold || d.italic) {
    if (!face.IsEmpty() && (font = findNativeFont(styledName(face, d), d.size))) return font;
    if (!fallback.IsEmpty() && (font = findNativeFont(styledName(fallback, d), d.size))) return font;
  }
  if ((font = findNativeFont(face, d.size))) return font;
  if (!fallback.IsEmpty() && (font = findNativeFont(fallback, d.size))) return font;
  return systemNativeFont(d.size);
}

Util::FilePath findFontFileOfPlatformFont(const std::shared_ptr<NativeFont>& font, String& name) {
  if (!font) return Util::FilePath();
  // The name is filled in even when the file turns out to be gone; for a null font it is left
  // alone.
  name = font->name.IsNull() ? String("") : font->name;
  const String path = font->file.GetPathString();
  if (!fileExists(path.StdString())) return Util::FilePath();
  return font->file;
}

}  // namespace UI
