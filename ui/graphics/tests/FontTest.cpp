/*
 * Checks the layer callers draw text through: how a font description is reduced to an id, how text
 * is aligned to a point or a box, and how UI::Font picks a renderer, measures, draws, truncates
 * and is installed as a default. The first three tests need no canvas. The others run on
 * FontFixture, whose canvas is built on first use, so a replacement canvas or a changed preference
 * has to be in place before the font under test is constructed. Expected widths are mostly
 * relations between two measurements, because the exact pixels depend on the font file and the
 * rasteriser.
 */
#include "ui/graphics/Font.h"

#include <cmath>

#include <gtest/gtest.h>

#include "ui/graphics/FreeTypeFont.h"
#include "ui/graphics/FreeTypeFontAGG.h"
#include "ui/graphics/NativeFont.h"
#include "ui/graphics/StringWidthCache.h"
#include "ui/graphics/tests/FontTestSupport.h"

using namespace font_test;

TEST(FontDescriptionTest, IdCoversTheRenderingFieldsOnly) {
  const UI::FontDescription base = testFont();
  const uint32_t id = base.computeId();
  // The id is a 16-bit CRC in the upper half; the lower 16 bits stay zero.
  EXPECT_EQ(id & 0xFFFF, 0u);
  UI::FontDescription same = base;
  // These five fields stay out of the hash, so descriptions that differ only here share one id.
  // Code that needs to tell them apart cannot go by the id alone.
  same.kerning = false;
  same.fallbackFaceName = "Other";
  same.condensed = true;
  same.weight = 1.0f;
  same.stretch = 0.5f;
  EXPECT_EQ(same.computeId(), id);

  // One copy per hashed field, each changed in a single place, so the index printed on failure
  // names the field that dropped out of the hash.
  std::vector<UI::FontDescription> changed(8, base);
  changed[0].size = 12.5f;
  changed[1].bold = true;
  changed[2].italic = true;
  changed[3].underline = true;
  changed[4].renderKind = 2;
  // Zero is a change here, because an unset face index is -1.
  changed[5].faceIndex = 0;
  changed[6].faceName = "DejaVu Serif";
  changed[7].fontFile = Util::FilePath(String(fontPath("DejaVuSerif.ttf")));
  for (size_t i = 0; i < changed.size(); ++i) EXPECT_NE(changed[i].computeId(), id) << i;
}

TEST(FontDescriptionTest, IdIsTheCrcOfTheFieldBytes) {
  // Empty names, no face index: only the fixed-size fields enter.
  UI::FontDescription d;
  // A bitwise CRC-16 with the reflected polynomial 0xA001 and a start value of 0: the byte is
  // XORed into the low end and shifted out low bit first. It is written out here so that the
  // production code is checked against an independent calculation.
  uint16_t crc = 0;
  auto feed = [&](const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
      crc ^= b;
      for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
  };
  feed({0xFF, 0xFF, 0xFF, 0xFF});  // face index -1
  // Bytes are fed in little-endian memory order: 12.0f is 0x41400000, hence 00 00 40 41. The order
  // of the feeds matters as much as their content.
  feed({0x00, 0x00, 0x40, 0x41});  // 12.0f
  // The remaining fixed-size fields are zero by default, yet their bytes must still be fed: a zero
  // byte changes a CRC that is already nonzero.
  feed({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  feed({0, 0, 0, 0});
  EXPECT_EQ(d.computeId(), static_cast<uint32_t>(crc) << 16);
}

TEST(FontDescriptionTest, AlignmentPlacesTheTextRectangle) {
  // Rect takes left, right, top, bottom with inclusive ends, so the box is 20 x 20 and a right end
  // of -1 beside a left of 0 makes a rectangle empty. An empty rectangle stands for "no box".
  const UI::Rect none(0, -1, 0, -1), box(10, 29, 100, 119);
  // The axes are settled separately. Without a box the point is the anchor: mode 2 ends the text
  // just before it (50 - 10 = 40 to 49), mode 1 centres on it (50 - 5 = 45). With a box, mode 1
  // centres in the box instead: 10 + (20 - 10) / 2 = 15 and 100 + (20 - 6) / 2 = 107. Horizontal
  // mode 2 still goes by the point even when a box is given.
  struct Case {
    int h, v;
    bool withBox;
    UI::Rect expected;  // for a 10 x 6 text at (50, 60)
  } cases[] = {
      {0, 0, false, UI::Rect(50, 59, 60, 65)},  {2, 2, false, UI::Rect(40, 49, 54, 59)},
      {1, 1, false, UI::Rect(45, 54, 57, 62)},  {1, 1, true, UI::Rect(15, 24, 107, 112)},
      {1, 0, true, UI::Rect(15, 24, 60, 65)},   {0, 1, true, UI::Rect(50, 59, 107, 112)},
      {2, 0, true, UI::Rect(40, 49, 60, 65)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UI::alignTextRect(UI::Point(50, 60), 10, 6, c.h, c.v, c.withBox ? box : none), c.expected)
        << c.h << "/" << c.v << (c.withBox ? " box" : "");
}

class FontTest : public FontFixture {};

TEST_F(FontTest, RendererFollowsDescriptionAndPreference) {
  UI::FontDescription d = testFont();
  {
    UI::Font f(&canvas(), d);
    ASSERT_NE(f.getFreeTypeFont(), nullptr);
    EXPECT_EQ(dynamic_cast<UI::FreeTypeFontAGG*>(f.getFreeTypeFont()), nullptr);
    EXPECT_FALSE(f.hasNativeFont());
    EXPECT_TRUE(f.getNativeFont());  // the FreeType font's
    // Metrics taken from a FreeType font are cut to whole pixels, whereas those taken from a
    // native font are rounded up, as the next test shows.
    EXPECT_EQ(f.ascent, static_cast<int>(f.getFreeTypeFont()->getAscent()));
    EXPECT_EQ(f.lineHeight, static_cast<int>(f.getFreeTypeFont()->getLineHeight()));
    // The font keeps the description as given.
    EXPECT_EQ(f.getDescription().fontFile.GetPathString(), d.fontFile.GetPathString());
  }
  d.renderKind = 2;
  {
    UI::Font f(&canvas(), d);
    EXPECT_NE(dynamic_cast<UI::FreeTypeFontAGG*>(f.getFreeTypeFont()), nullptr);
  }
  d.renderKind = 0;
  // The description asks for the system renderer, so no FreeType font is made even though the file
  // could be opened.
  d.useSystemRenderer = 1;
  {
    UI::Font f(&canvas(), d);
    EXPECT_EQ(f.getFreeTypeFont(), nullptr);
    EXPECT_TRUE(f.hasNativeFont());
  }
  // The description's own request is withdrawn so that the preference alone can turn FreeType off.
  // With renderKind 2 it also has to outrank an explicit choice of the AGG renderer.
  d.useSystemRenderer = 0;
  d.renderKind = 2;
  // The canvas already exists by now, so the preference has to be looked up after the canvas was
  // made, not remembered from its creation.
  setForceSystemRenderer(true);
  {
    UI::Font f(&canvas(), d);
    EXPECT_EQ(f.getFreeTypeFont(), nullptr);
    EXPECT_TRUE(f.hasNativeFont());
  }
}

TEST_F(FontTest, FontWithoutAnyFileUsesTheSystemFontsMetrics) {
  UI::FontDescription d = testFont();
  // Neither the path nor the face name can be resolved, which leaves the system font as the source
  // of glyphs and metrics.
  d.fontFile = Util::FilePath(String("/nonexistent/NoSuch.ttf"));
  d.faceName = "No Such Face Anywhere";
  UI::Font f(&canvas(), d);
  EXPECT_EQ(f.getFreeTypeFont(), nullptr);
  std::shared_ptr<UI::NativeFont> system = UI::systemNativeFont(d.size);
  // The skip comes after the FreeType check, so that part is still tested on a machine without a
  // system font.
  if (!system) GTEST_SKIP() << "no system font";
  ASSERT_TRUE(f.hasNativeFont());
  EXPECT_EQ(f.ascent, static_cast<int>(std::ceil(system->ascender)));
  // The native descender is negative below the baseline, so the sign is turned before rounding up:
  // -2.3 becomes a descent of 3.
  EXPECT_EQ(f.descent, static_cast<int>(std::ceil(-system->descender)));
  EXPECT_GT(f.getTextWidth("Wide text"), f.getTextWidth("Wide"));
}

TEST_F(FontTest, WidthsAreMeasuredOnceThroughTheCache) {
  ScratchFolder cacheFolder;
  // Puts a canvas in the fixture before canvas() is first called, so canvas() hands out this one.
  // The options name the folder for the width cache; path() has no trailing slash, so one is
  // added.
  m_canvas.reset(new UI::Canvas("Font Test", 1, 1, "", "", UI::Canvas::Options(String(cacheFolder.path() + "/"))));
  ASSERT_TRUE(canvas().getStringWidthCache());
  UI::StringWidthCache& cache = *canvas().getStringWidthCache();
  UI::Font f(&canvas(), testFont());
  const int w = f.getTextWidth("Cached width");
  EXPECT_EQ(f.getTextWidth("Cached width"), w);
  ASSERT_EQ(cache.getEntryCount(), 1u);
  // The first call measures and stores, the second finds the entry. A hit counts a lookup that
  // succeeded, so it is 1 and not 2.
  EXPECT_EQ(cache.getEntries().begin()->second.hits, 1u);
  EXPECT_EQ(cache.getEntries().begin()->second.width, static_cast<uint32_t>(w));
  // The scale is part of the key: the same text at scale 2 becomes a second entry.
  f.measureText("Cached width", 2.0f);
  EXPECT_EQ(cache.getEntryCount(), 2u);

  // With a filter set, "Other" is measured as "Other!!!" and the result is not stored, so the
  // count stays at 2.
  canvas().setTextFilter([](const String& t) { return t + String("!!!"); });
  const int translated = f.getTextWidth("Other");
  EXPECT_EQ(cache.getEntryCount(), 2u);
  EXPECT_GT(translated, f.computeTextWidth("Oth", 1.0f));
}

TEST_F(FontTest, DrawsAtTheTargetsScaleAndAnswersLogicalPixels) {
  UI::Font f(&canvas(), testFont("DejaVuSans.ttf", 11.0f));
  // Both bitmaps cover the same 100 x 40 logical area; the second has twice the pixels in each
  // direction. Point and clip are therefore passed unchanged to both.
  UI::Native::DIBSection one(UI::Size(100, 40), 1.0f), two(UI::Size(200, 80), 2.0f);
  fill(one, 0xFFFFFFFF);
  fill(two, 0xFFFFFFFF);
  const UI::Rect clip(0, 99, 0, 39), none(0, -1, 0, -1);
  const UI::Rect r1 = f.drawText(UI::Point(3, 4), "Hello", 0xFF000000, 255, clip, one, 0, 0, none);
  const UI::Rect r2 = f.drawText(UI::Point(3, 4), "Hello", 0xFF000000, 255, clip, two, 0, 0, none);
  EXPECT_EQ(r1.left, 3);
  EXPECT_EQ(r1.top, 4);
  EXPECT_EQ(r2.left, 3);
  EXPECT_EQ(r2.top, 4);
  // The returned rectangle is in logical pixels at either scale. Widths are rounded per scale,
  // hence the tolerance.
  EXPECT_NEAR(r2.width(), r1.width(), 2);
  const UI::Rect ink = inkBounds(two, 0xFFFFFFFF);
  // inkBounds reads raw pixels, so the logical origin (3, 4) shows up at (6, 8) in the target of
  // scale 2.
  EXPECT_GE(ink.left, 6);
  EXPECT_GE(ink.top, 8);
  EXPECT_NEAR(ink.width(), 2 * inkBounds(one, 0xFFFFFFFF).width(), 3);
}

TEST_F(FontTest, TruncationShortensUntilTheTextFits) {
  UI::Font f(&canvas(), testFont());
  const String text("Truncated label text");
  const int full = f.getTextWidth(text);
  // Narrower than the limit: unchanged, even when the ellipsis could not fit.
  EXPECT_EQ(f.truncateText(text, full + 1), text);
  String wide(std::string(80, '.'));
  EXPECT_EQ(f.truncateText(text, full + 1, UI::TRUNCATE_END, &wide), text);
  // Exactly as wide as the limit: shortened.
  String ellipsis;
  // The limit is exclusive: text is kept only while its width is below it. The last argument works
  // both ways: an empty string is filled with the dots that were used, while a string with content
  // is taken as the ellipsis.
  const String exact = f.truncateText(text, full, UI::TRUNCATE_END, &ellipsis);
  EXPECT_EQ(ellipsis, String("..."));
  EXPECT_NE(exact, text);
  // More than three bytes means that some of the text survived in front of the dots.
  EXPECT_TRUE(exact.StdString().size() > 3 && exact.StdString().substr(exact.Length() - 3) == "...");
  EXPECT_LT(f.getTextWidth(exact), full + 1);
  // An ellipsis wider than the limit gives nothing.
  ASSERT_GT(f.getTextWidth(wide), full);
  // The result is empty, rather than a lone ellipsis that would overrun the limit.
  EXPECT_EQ(f.truncateText(text, full / 2, UI::TRUNCATE_END, &wide), String(""));

  for (int limit : {30, 60, 90}) {
    const String end = f.truncateText(text, limit);
    EXPECT_LE(f.getTextWidth(end), limit) << limit;
    EXPECT_TRUE(text.StartsWith(end.Left(end.Length() - 3))) << end.CStr();
    const std::string middle = f.truncateText(text, limit, UI::TRUNCATE_MIDDLE).StdString();
    EXPECT_LE(f.getTextWidth(middle), limit);
    const size_t dots = middle.find("...");
    // Head and tail are split at the dots, so the checks below mean nothing without them.
    ASSERT_NE(dots, std::string::npos);
    const std::string head = middle.substr(0, dots), tail = middle.substr(dots + 3);
    EXPECT_EQ(text.StdString().compare(0, head.size(), head), 0);
    EXPECT_EQ(text.StdString().compare(text.Length() - tail.size(), tail.size(), tail), 0);
    // Characters are dropped evenly around the middle, and the head keeps the odd one: 7
    // characters left give a head of 4 and a tail of 3. Byte sizes serve as character counts
    // because the text is plain ASCII.
    EXPECT_TRUE(head.size() == tail.size() || head.size() == tail.size() + 1) << middle;
  }
}

TEST_F(FontTest, TruncationNeverCutsACharacter) {
  UI::Font f(&canvas(), testFont());
  // Two-byte and three-byte UTF-8 characters, so a cut at an arbitrary byte would often land
  // inside one.
  const String text("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC \xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC");
  for (int mode : {UI::TRUNCATE_END, UI::TRUNCATE_MIDDLE})
    for (int limit = 10; limit < f.getTextWidth(text); limit += 3) {
      const String out = f.truncateText(text, limit, mode);
      // The conversion to UTF-16 is the check: half a character left behind is not valid UTF-8 and
      // should give no result.
      EXPECT_TRUE(out.Unicode()) << "mode " << mode << " limit " << limit;
    }
}

TEST_F(FontTest, DefaultFontsAreInstalled) {
  UI::installDefaultFonts(&canvas(), 1, false);
  // An assertion rather than an expectation, because the checks below dereference the fonts.
  for (unsigned i = 0; i < UI::DEFAULTFONT_COUNT; ++i) ASSERT_NE(canvas().getFont(i, true), nullptr) << i;
  struct Case {
    unsigned index;
    const char* face;
    const char* fallback;
    float size;
    int antialias;
    bool autohint, italic, bold, underline;
  } cases[] = {
      {UI::DEFAULTFONT_NORMAL, "Arial", "", 11, 1, false, false, false, false},
      {UI::DEFAULTFONT_TINY, "Arial", "", 8, 1, true, false, false, false},
      {UI::DEFAULTFONT_SUPER_HUGE, "Arial", "", 35, 1, false, false, false, false},
      {UI::DEFAULTFONT_LARGER_BOLD, "Arial", "", 14, 1, false, false, true, false},
      {UI::DEFAULTFONT_NORMAL_UNDERLINE, "Arial", "", 11, 0, false, false, false, true},
      {UI::DEFAULTFONT_NARROW, "Arial Narrow", "", 12, 1, false, false, false, false},
      {UI::DEFAULTFONT_UNICODE, "Arial Unicode MS", "Arial", 11, 1, false, false, false, false},
      {UI::DEFAULTFONT_UNICODE_ITALIC, "Arial Unicode MS", "Arial", 11, 1, false, true, false, false},
      {UI::DEFAULTFONT_MONOSPACE, "Menlo", "", 14, 1, false, false, false, false},
  };
  for (const Case& c : cases) {
    const UI::FontDescription& d = canvas().getFont(c.index, true)->getDescription();
    EXPECT_EQ(d.faceName, String(c.face)) << c.index;
    EXPECT_EQ(d.fallbackFaceName.StdString(), std::string(c.fallback)) << c.index;
    // Exact comparison works because whole numbers of this size have an exact float form.
    EXPECT_EQ(d.size, c.size) << c.index;
    EXPECT_EQ(d.antialias, c.antialias) << c.index;
    EXPECT_EQ(d.forceAutohint, c.autohint) << c.index;
    EXPECT_EQ(d.italic, c.italic) << c.index;
    EXPECT_EQ(d.bold, c.bold) << c.index;
    EXPECT_EQ(d.underline, c.underline) << c.index;
    EXPECT_FALSE(d.kerning);
    EXPECT_EQ(d.renderKind, 0);
    // The description still carries no file, whatever file the font was opened from, since
    // UI::Font keeps what it was given.
    EXPECT_TRUE(d.fontFile.IsEmpty());
  }
  // Installing again replaces the fonts in their slots. Both arguments differ from the first call,
  // so the new face and the kerning are checked as a pair.
  UI::installDefaultFonts(&canvas(), 3, true);
  EXPECT_EQ(canvas().getFont(0u, true)->getDescription().faceName, String("Verdana"));
  EXPECT_TRUE(canvas().getFont(0u, true)->getDescription().kerning);
}
