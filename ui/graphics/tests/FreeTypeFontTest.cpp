/*
 * Follows the FreeType renderer from opening a face, through measuring and kerning, to blending
 * glyphs onto a bitmap, and covers fallback fonts, the global lock, the text bitmap cache and font
 * collections. Fonts are built directly on the fixture's canvas, and the drawing tests read pixels
 * back from small bitmaps. Measuring fills a GlyphRefs list, which the tests clear before using it
 * for another call. Where a number depends on the font file, it is obtained from FreeType itself
 * or stated as a relation between two measurements.
 */
#include "ui/graphics/FreeTypeFont.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <chrono>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "ui/core/Frame.h"
#include "ui/core/Window.h"
#include "ui/graphics/DIBSection.h"
#include "ui/graphics/NativeFont.h"
#include "ui/graphics/TextBitmapCache.h"
#include "ui/graphics/tests/FontTestSupport.h"

using namespace font_test;

namespace {

// Records the contrast that drawing asks a gamma for.
class ContrastProbe : public UI::FreeTypeFont {
 public:
  ContrastProbe(UI::Canvas* canvas, UI::FontDescription& d) : FreeTypeFont(canvas, d) {}
  // Drawing reaches this through the virtual call; the base result is passed on, so recording does
  // not alter the picture.
  float gammaForContrast(int contrast) override {
    contrasts.push_back(contrast);
    return FreeTypeFont::gammaForContrast(contrast);
  }
  std::vector<int> contrasts;
};

// Pixel width of a character drawn by FreeType directly at a pixel size.
long directAdvance(const std::string& file, unsigned code, float size) {
  // A library and face of its own, so that setting the size here cannot disturb the shared face
  // the font under test is using.
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  // In 26.6 fixed point, 64 units to the pixel. It stays -1 when the file cannot be opened or the
  // glyph cannot be loaded.
  long advance = -1;
  if (FT_New_Face(library, file.c_str(), 0, &face) == 0) {
    // At 72 dpi one point is one pixel, so 40 pixels are passed as 2560. A width of 0 means the
    // same as the height.
    FT_Set_Char_Size(face, 0, std::lround(size * 64), 72, 72);
    // The flags match those the renderer uses for renderKind 0, because hinting for a monochrome
    // target can change the advance.
    if (FT_Load_Char(face, code, FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) advance = face->glyph->advance.x;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return advance;
}

bool hasChar(UI::FreeTypeFont* f, unsigned code) {
  // FreeType answers index 0 for a character the face does not have.
  return f && f->getFaceHandle() && FT_Get_Char_Index(f->getFaceHandle(), code) != 0;
}

}  // namespace

class FreeTypeFontTest : public FontFixture {};

TEST_F(FreeTypeFontTest, OpensTheGivenFileAndSharesItsFace) {
  UI::FontDescription d = testFont();
  UI::FreeTypeFont a(&canvas(), d);
  UI::FontDescription d2 = testFont("DejaVuSans.ttf", 20.0f);
  UI::FreeTypeFont b(&canvas(), d2);
  ASSERT_TRUE(a.isValid());
  ASSERT_TRUE(b.isValid());
  // The sizes differ, 12 and 20, and still the face is shared. The size is therefore no part of a
  // face's identity, and a font cannot count on the face still being set to its own size.
  EXPECT_EQ(a.getFace(), b.getFace());
  EXPECT_GT(a.getAscent(), 8.0f);
  EXPECT_GT(a.getDescent(), 1.0f);
  EXPECT_FLOAT_EQ(a.getLineHeight(), a.getAscent() + a.getDescent());
  EXPECT_GT(b.getLineHeight(), a.getLineHeight());
  EXPECT_EQ(a.getDescription().fontFile.GetPathString(), String(fontPath("DejaVuSans.ttf")));
}

TEST_F(FreeTypeFontTest, UnopenableFileLeavesTheFontInvalid) {
  UI::FontDescription d = testFont();
  // The face name is still a valid one, but a file that was given and cannot be opened is not
  // replaced by a search for the name.
  d.fontFile = Util::FilePath(String("/nonexistent/NoSuchFont.ttf"));
  UI::FreeTypeFont f(&canvas(), d);
  EXPECT_FALSE(f.isValid());
}

TEST_F(FreeTypeFontTest, LoadFlagsFollowRenderKindAndAutohint) {
  // 0x21000 is FT_LOAD_TARGET_MONO (0x20000) together with FT_LOAD_MONOCHROME (0x1000), and 0x20
  // is FT_LOAD_FORCE_AUTOHINT. Kind 0 loads glyphs with monochrome hinting, kinds 1 and 3 use
  // FreeType's defaults, and autohinting is added on top of either.
  struct Case {
    int renderKind;
    bool autohint;
    uint32_t flags;
  } cases[] = {{0, false, 0x21000}, {1, false, 0}, {3, false, 0}, {0, true, 0x21020}, {1, true, 0x20}};
  for (const Case& c : cases) {
    UI::FontDescription d = testFont();
    d.renderKind = c.renderKind;
    d.forceAutohint = c.autohint;
    UI::FreeTypeFont f(&canvas(), d);
    EXPECT_EQ(f.getLoadFlags(), c.flags) << "renderKind " << c.renderKind << " autohint " << c.autohint;
  }
}

TEST_F(FreeTypeFontTest, MeasuresInkWidthWithKerning) {
  UI::FontDescription d = testFont("DejaVuSans.ttf", 24.0f);
  UI::FreeTypeFont f(&canvas(), d);
  UI::FreeTypeFont::GlyphRefs refs;
  EXPECT_EQ(f.getTextWidth("", refs, 1.0f), 0);
  refs.clear();
  // The bytes 0xFF and 0xFE never occur in UTF-8, so the conversion fails and the width is 1, as
  // opposed to 0 for empty text.
  EXPECT_EQ(f.getTextWidth("\xFF\xFE", refs, 1.0f), 1);  // not UTF-8
  refs.clear();
  const int one = f.getTextWidth("l", refs, 1.0f);
  refs.clear();
  const int two = f.getTextWidth("ll", refs, 1.0f);
  EXPECT_GT(one, 0);
  EXPECT_GT(two, one);
  refs.clear();
  EXPECT_GT(f.getTextWidth("ll", refs, 2.0f), two);  // scale 2 measures in target pixels

  // Kerning may be unavailable for the face even when the description asks for it, so the
  // comparison is made only when the font reports using it.
  if (f.getUseKerning()) {
    UI::FontDescription plain = d;
    plain.kerning = false;
    UI::FreeTypeFont g(&canvas(), plain);
    refs.clear();
    // A and V slope into each other, so a kerned font sets these pairs closer together.
    const int kerned = f.getTextWidth("AVAV", refs, 1.0f);
    refs.clear();
    EXPECT_LT(kerned, g.getTextWidth("AVAV", refs, 1.0f));
  }
}

TEST_F(FreeTypeFontTest, KeepsTheReadoutGlyphsPerScale) {
  UI::FontDescription d = testFont();
  UI::FreeTypeFont f(&canvas(), d);
  EXPECT_EQ(f.getCachedGlyphCount(1.0f), 14u);
  // The set is made at construction for scale 1; another scale has none until it is first used.
  EXPECT_EQ(f.getCachedGlyphCount(2.0f), 0u);
  UI::FreeTypeFont::GlyphRefs refs;
  f.getTextWidth("12", refs, 2.0f);
  // Measuring two digits brings in the whole set of 14, not just the glyphs in the text.
  EXPECT_EQ(f.getCachedGlyphCount(2.0f), 14u);
  // Other glyphs are not kept.
  refs.clear();
  f.getTextWidth("xyz", refs, 2.0f);
  EXPECT_EQ(f.getCachedGlyphCount(2.0f), 14u);
}

TEST_F(FreeTypeFontTest, MixFactorFollowsPixelSize) {
  // The factor depends on size times scale: 10.5 gives 0.6, 11.5 gives 0.65, and 15.9, four whole
  // pixels further on, gives 0.85. Size 11 at scale 2 counts as 22 pixels and gives 0.9. Without
  // antialiasing it is 0, and kinds 1 and 3 use 1 even at the small size of 11.
  struct Case {
    float size;
    float scale;
    int antialias;
    int renderKind;
    float mix;
  } cases[] = {{10.5f, 1, 1, 0, 0.6f}, {11.5f, 1, 1, 0, 0.65f}, {15.9f, 1, 1, 0, 0.85f}, {11, 2, 1, 0, 0.9f},
               {11, 1, 0, 0, 0.0f},    {11, 1, 1, 1, 1.0f},     {11, 1, 1, 3, 1.0f}};
  for (const Case& c : cases) {
    UI::FontDescription d = testFont("DejaVuSans.ttf", c.size);
    d.antialias = c.antialias;
    d.renderKind = c.renderKind;
    UI::FreeTypeFont f(&canvas(), d);
    f.setScale(c.scale);
    EXPECT_FLOAT_EQ(f.getMixFactor(), c.mix) << c.size << " x" << c.scale;
  }
}

TEST_F(FreeTypeFontTest, GammaFollowsContrastWithTheBackground) {
  // The contrast is text brightness minus background brightness. White on black gives 255 - 64 =
  // 191, since a black background is raised to 64; black text is not raised, so black on white
  // gives the full -255.
  struct Case {
    uint32_t background;
    uint32_t color;
    int contrast;
  } cases[] = {{0xFF000000, 0xFFFFFFFF, 255 - 64},  // black counts as 64
               {0xFFFFFFFF, 0xFF000000, -255},
               {0xFF808080, 0xFF808080, 0}};
  for (const Case& c : cases) {
    UI::FontDescription d = testFont();
    ContrastProbe f(&canvas(), d);
    UI::Native::DIBSection target(UI::Size(60, 30), 1.0f);
    fill(target, c.background);
    f.drawText(UI::Point(2, 2), "Hg", c.color, 255, UI::Rect(0, 59, 0, 29), target, 0, 0, UI::Rect(0, -1, 0, -1));
    // The gamma is chosen once per call and not once per glyph: the text has two characters but
    // asks once.
    ASSERT_EQ(f.contrasts.size(), 1u);
    EXPECT_EQ(f.contrasts[0], c.contrast);
  }
  UI::FontDescription d = testFont();
  UI::FreeTypeFont f(&canvas(), d);
  // The size is 12 here and the value is still the full 1.3. Unlike the AGG font, this one does
  // not weaken the gamma with growing size.
  EXPECT_FLOAT_EQ(f.gammaForContrast(-255), 1.3f);
}

TEST_F(FreeTypeFontTest, MonochromeTextIsPureColour) {
  UI::FontDescription d = testFont("DejaVuSans.ttf", 14.0f);
  d.antialias = 0;
  UI::FreeTypeFont f(&canvas(), d);
  UI::Native::DIBSection target(UI::Size(80, 30), 1.0f);
  fill(target, 0xFFFFFFFF);
  const UI::Rect r = f.drawText(UI::Point(3, 4), "Wave", 0xFF102030, 255, UI::Rect(0, 79, 0, 29), target, 0, 0,
                                UI::Rect(0, -1, 0, -1));
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.top, 4);
  int inked = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      const uint32_t p = target.row(y)[x];
      // Without antialiasing a pixel is either untouched or exactly the text colour; a blended
      // value fails the next check.
      if (p == 0xFFFFFFFF) continue;
      EXPECT_EQ(p, 0xFF102030u) << x << "," << y;
      // The returned rectangle has to enclose the ink, since callers may rely on it for what was
      // drawn.
      EXPECT_TRUE(r.contains(UI::Point(x, y)));
      ++inked;
    }
  // Keeps the test from passing when nothing was drawn at all.
  EXPECT_GT(inked, 20);
}

TEST_F(FreeTypeFontTest, NothingIsWrittenOutsideTheClip) {
  UI::FontDescription d = testFont("DejaVuSans.ttf", 16.0f);
  UI::FreeTypeFont f(&canvas(), d);
  UI::Native::DIBSection target(UI::Size(80, 30), 1.0f);
  fill(target, 0xFFFFFFFF);
  // The text starts at x = 2 and four wide letters of 16 pixels run well past 20, so glyphs cross
  // both edges of the clip.
  const UI::Rect clip(10, 20, 0, 29);
  f.drawText(UI::Point(2, 2), "MMMM", 0xFF000000, 255, clip, target, 0, 0, UI::Rect(0, -1, 0, -1));
  const UI::Rect ink = inkBounds(target, 0xFFFFFFFF);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 20);
}

TEST_F(FreeTypeFontTest, UnderlineDrawsOneRowBelowTheBaseline) {
  UI::FontDescription d = testFont("DejaVuSans.ttf", 14.0f);
  // Antialiasing is off so that the two bitmaps can be compared pixel by pixel.
  d.antialias = 0;
  UI::FreeTypeFont plain(&canvas(), d);
  d.underline = true;
  UI::FreeTypeFont underlined(&canvas(), d);
  UI::Native::DIBSection a(UI::Size(80, 30), 1.0f), b(UI::Size(80, 30), 1.0f);
  fill(a, 0xFFFFFFFF);
  fill(b, 0xFFFFFFFF);
  const UI::Rect none(0, -1, 0, -1);
  const UI::Rect r = plain.drawText(UI::Point(0, 0), "oo", 0xFF000000, 255, UI::Rect(0, 79, 0, 29), a, 0, 0, none);
  underlined.drawText(UI::Point(0, 0), "oo", 0xFF000000, 255, UI::Rect(0, 79, 0, 29), b, 0, 0, none);
  // The text is drawn at y = 0, so the whole part of the ascent is the row of the baseline.
  const int baseline = static_cast<int>(std::floor(plain.getAscent()));
  // Three areas: on the row below the baseline, pixels inside the text width must be black; the
  // last pixel of that width is left unchecked; everywhere else the underlined bitmap must equal
  // the plain one.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      // The line starts where the first glyph's ink starts, so it may end a
      // pixel short of the text's width.
      if (y == baseline + 1 && x < r.width() - 1)
        EXPECT_EQ(b.row(y)[x], 0xFF000000u) << x;
      else if (y != baseline + 1 || x >= r.width()) {
        EXPECT_EQ(b.row(y)[x], a.row(y)[x]) << x << "," << y;
      }
    }
}

TEST_F(FreeTypeFontTest, FallbackGlyphsComeAtTheFontsOwnSize) {
  UI::FontDescription d = testFont("DejaVuSansMono.ttf", 40.0f);
  d.faceName = "DejaVu Sans Mono";
  UI::FreeTypeFont f(&canvas(), d);
  ASSERT_TRUE(f.isValid());
  UI::FreeTypeFont* fallback = nullptr;
  unsigned code = 0;
  // Looks through up to three fallback fonts for a character that the main face lacks. Which one
  // turns up depends on the installed fonts, so the test is skipped when there is none.
  for (unsigned j = 0; j < 3 && !code; ++j) {
    UI::Font* font = canvas().getFallbackFont(j);
    UI::FreeTypeFont* ft = font ? font->getFreeTypeFont() : nullptr;
    for (unsigned c = 0x100; c < 0xFFFF && ft && !code; ++c)
      if (!hasChar(&f, c) && hasChar(ft, c) && c != 0xFEFF) {
        // FT_LOAD_NO_SCALE answers in font units, independent of the size currently set on the
        // shared face.
        FT_Load_Glyph(ft->getFaceHandle(), FT_Get_Char_Index(ft->getFaceHandle(), c), FT_LOAD_NO_SCALE);
        // A glyph without an advance, such as a combining mark, would make the width difference
        // below zero and prove nothing.
        if (ft->getFaceHandle()->glyph->metrics.horiAdvance > 0) {
          code = c;
          fallback = ft;
        }
      }
  }
  if (!code) GTEST_SKIP() << "no character that only a fallback font has";
  const std::string file = fallback->getDescription().fontFile.GetPathString().StdString();
  const uint16_t text[2] = {static_cast<uint16_t>(code), 0};
  String s(text, 1);
  UI::FreeTypeFont::GlyphRefs refs;
  f.getTextWidth(s + s, refs, 1.0f);
  ASSERT_EQ(refs.size(), 2u);
  // A glyph reference records the font it came from, which may differ from the font doing the
  // measuring.
  EXPECT_EQ(refs[0].font, fallback);
  // Two glyphs: the first one's advance is part of the width.
  refs.clear();
  const int w2 = f.getTextWidth(s + s, refs, 1.0f);
  refs.clear();
  const int w1 = f.getTextWidth(s, refs, 1.0f);
  // Adding 32, half a pixel, before the shift rounds to the nearest pixel: 1570 units are 24.5
  // pixels and give 25.
  const long expected = (directAdvance(file, code, 40.0f) + 32) >> 6;
  // Both texts end with the same glyph, so the difference is exactly one advance.
  EXPECT_EQ(w2 - w1, expected);
  // Shows that the size makes a visible difference here, so the match above could not come from a
  // glyph at a small interface size.
  EXPECT_GT(expected, (directAdvance(file, code, 11.0f) + 32) >> 6);
}

TEST_F(FreeTypeFontTest, MeasuringWaitsForTheFreeTypeLock) {
  UI::FontDescription d = testFont();
  UI::FreeTypeFont f(&canvas(), d);
  std::atomic<bool> done(false);
  // The font is complete before the lock is taken, so what the worker waits for is the measuring.
  UI::getFreeTypeLock().Lock();
  std::thread worker([&]() {
    UI::FreeTypeFont::GlyphRefs refs;
    f.getRunWidth("Quartz", refs);
    done = true;
  });
  // Gives the worker time to start and reach the lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(done.load());
  // Must come before the join; the worker cannot finish while this thread holds the lock.
  UI::getFreeTypeLock().Unlock();
  worker.join();
  EXPECT_TRUE(done.load());
}

TEST_F(FreeTypeFontTest, RegisteredWindowsRasteriseEachTextOnce) {
  UI::Frame frame(&canvas(), UI::Point(), UI::Rect(0, 199, 0, 99));
  UI::Window owner(&frame, nullptr, "Owner");
  UI::Window child(&frame, &owner, "Child");
  // Caching is switched on for the owner while the drawing happens in its child. The bitmaps are
  // then filed under the owner, which is why the lookups below ask for it.
  canvas().setTextBitmapCaching(&owner, true);
  canvas().pushDrawingWindow(&child);
  UI::FontDescription d = testFont();
  UI::FreeTypeFont f(&canvas(), d);
  UI::Native::DIBSection target(UI::Size(100, 40), 1.0f);
  fill(target, 0xFFFFFFFF);
  const UI::Rect clip(0, 99, 0, 39), none(0, -1, 0, -1);
  UI::TextBitmapCache* cache = canvas().getTextBitmapCache();
  f.drawText(UI::Point(1, 1), "Cached", 0xFF000000, 255, clip, target, 0, 0, none);
  EXPECT_EQ(cache->getBitmapCount(&owner), 1u);
  auto first = cache->find(&owner, f.getTextCacheKey(), "Cached", 0xFF000000);
  ASSERT_TRUE(first);
  EXPECT_GT(inkedPixels(target, 0xFFFFFFFF), 10);
  // Neither position nor alpha is part of the key: the stored bitmap is reused and the alpha is
  // applied when it is blended.
  f.drawText(UI::Point(1, 20), "Cached", 0xFF000000, 128, clip, target, 0, 0, none);  // new alpha
  EXPECT_EQ(cache->getBitmapCount(&owner), 1u);
  // The same pointer proves that the bitmap was kept and not rebuilt under the same key.
  EXPECT_EQ(cache->find(&owner, f.getTextCacheKey(), "Cached", 0xFF000000), first);
  // The colour is part of the key, so a second bitmap appears.
  f.drawText(UI::Point(1, 1), "Cached", 0xFFFF0000, 255, clip, target, 0, 0, none);  // new colour
  EXPECT_EQ(cache->getBitmapCount(&owner), 2u);
  // The windows are locals and are gone before TearDown drops the canvas, so the canvas must let
  // go of both here.
  canvas().popDrawingWindow(&child);
  canvas().setTextBitmapCaching(&owner, false);
}

namespace {

// A font collection made of whole font files, each table moved by where its
// font starts.
bool writeCollection(const std::string& path, const std::vector<std::string>& files) {
  std::vector<std::vector<uint8_t>> fonts;
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    fonts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A font file starts with a 12-byte header, which is read below.
    if (fonts.back().size() < 12) return false;
  }
  // Numbers in a font file are big-endian.
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = v >> 24;
    b[at + 1] = v >> 16;
    b[at + 2] = v >> 8;
    b[at + 3] = v;
  };
  auto get32 = [](const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
  };
  // The collection header takes 12 bytes, followed by a 4-byte offset for each font.
  std::vector<uint8_t> out(12 + 4 * fonts.size(), 0);
  out[0] = 't', out[1] = 't', out[2] = 'c', out[3] = 'f';
  put32(out, 4, 0x00010000);
  put32(out, 8, static_cast<uint32_t>(fonts.size()));
  for (size_t k = 0; k < fonts.size(); ++k) {
    while (out.size() % 4) out.push_back(0);
    // Where this font begins, after padding to a multiple of four. With two fonts the header is 20
    // bytes long, so the first one starts at 20.
    const uint32_t base = static_cast<uint32_t>(out.size());
    put32(out, 12 + 4 * k, base);
    std::vector<uint8_t> font = fonts[k];
    const unsigned tables = (font[4] << 8) | font[5];
    // Table records of 16 bytes follow the font's header, with the table's offset at byte 8. In a
    // collection offsets count from the start of the whole file, so a table at 300 in the first
    // font moves to 320.
    for (unsigned t = 0; t < tables; ++t) put32(font, 12 + 16 * t + 8, get32(font, 12 + 16 * t + 8) + base);
    out.insert(out.end(), font.begin(), font.end());
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), out.size());
  return true;
}

}  // namespace

TEST_F(FreeTypeFontTest, CollectionsSelectTheFaceOfThePlatformFontsName) {
  ScratchFolder folder;
  const std::string collection = folder.path() + "/Pair.ttc";
  // The wanted font comes second, so opening the file at its first face would be noticed.
  ASSERT_TRUE(writeCollection(collection, {fontPath("DejaVuSerif.ttf"), fontPath("DejaVuSansMono-Bold.ttf")}));
  ASSERT_TRUE(UI::registerFontFile(Util::FilePath(String(collection))));
  // The platform font is the collection's second face: its file is found and
  // the face is picked by its name.
  UI::FontDescription d;
  d.faceName = "DejaVu Sans Mono";
  d.bold = true;
  d.size = 12.0f;
  std::shared_ptr<UI::NativeFont> platform = UI::createNativeFont(d);
  ASSERT_TRUE(platform);
  // Another installed copy of the font may win the name lookup, and then the collection is not
  // what gets tested.
  if (platform->file.GetPathString() != String(collection)) GTEST_SKIP() << "another file has the same face";
  // The constructor writes the file it found into the description it is given. Working on a copy
  // leaves the original without a file for the second half of the test.
  UI::FontDescription resolved = d;
  UI::FreeTypeFont f(&canvas(), resolved);
  ASSERT_TRUE(f.isValid());
  EXPECT_EQ(resolved.fontFile.GetPathString(), String(collection));
  EXPECT_EQ(f.getFaceHandle()->face_index, 1);
  EXPECT_STREQ(FT_Get_Postscript_Name(f.getFaceHandle()), "DejaVuSansMono-Bold");
  // A given face index is used as it is.
  UI::FontDescription indexed = d;
  // Index 0 is the serif face although the name asks for the monospaced one: an explicit index
  // outranks the name.
  indexed.faceIndex = 0;
  UI::FreeTypeFont g(&canvas(), indexed);
  ASSERT_TRUE(g.isValid());
  EXPECT_EQ(g.getFaceHandle()->face_index, 0);
}
