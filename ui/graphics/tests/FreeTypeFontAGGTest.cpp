/*
 * Exercises the AGG text renderer through its metrics and through the pixels it leaves on small
 * bitmaps. Fonts are constructed directly rather than through UI::Font, from descriptions that
 * aggFont marks with renderKind 2. Text is drawn either through draw(), onto a fresh filled
 * bitmap, or straight onto an untouched one where alpha matters. Many checks compare two
 * renderings, such as plain against bold, because exact pixels depend on the font's outlines.
 */
#include "ui/graphics/FreeTypeFontAGG.h"

#include <cmath>

#include <gtest/gtest.h>

#include "ui/graphics/DIBSection.h"
#include "ui/graphics/tests/FontTestSupport.h"

using namespace font_test;

namespace {

UI::FontDescription aggFont(float size = 16.0f, const char* file = "DejaVuSans.ttf") {
  UI::FontDescription d = testFont(file, size);
  d.renderKind = 2;
  return d;
}

std::vector<uint16_t> utf16(const char* text) {
  // The text must be valid UTF-8, since the converted array is indexed without a check.
  boost::shared_array<uint16_t> u = String(text).Unicode();
  std::vector<uint16_t> out;
  for (size_t i = 0; u[i]; ++i) out.push_back(u[i]);
  // The loop stops at the terminator without copying it, and measureGlyphs reads up to a zero, so
  // it is added back.
  out.push_back(0);
  return out;
}

// Draws text on a white target and answers the target.
std::unique_ptr<UI::Native::DIBSection> draw(UI::FreeTypeFontAGG& f, const char* text, uint32_t color = 0xFF000000,
                                             uint32_t background = 0xFFFFFFFF) {
  std::unique_ptr<UI::Native::DIBSection> s(new UI::Native::DIBSection(UI::Size(120, 60), 1.0f));
  fill(*s, background);
  // The text origin (4, 4) is what the ink checks below count on. The clip covers the whole bitmap
  // and the empty last rectangle means no alignment box.
  f.drawText(UI::Point(4, 4), text, color, 255, UI::Rect(0, 119, 0, 59), *s, 0, 0, UI::Rect(0, -1, 0, -1));
  return s;
}

// Compares alpha as well as colour. The loop follows the size of the first bitmap, so the second
// must be at least as large.
bool samePixels(const UI::Native::DIBSection& a, const UI::Native::DIBSection& b) {
  for (int y = 0; y < a.getHeight(); ++y)
    for (int x = 0; x < a.getWidth(); ++x)
      if (a.row(y)[x] != b.row(y)[x]) return false;
  return true;
}

}  // namespace

class FreeTypeFontAGGTest : public FontFixture {};

TEST_F(FreeTypeFontAGGTest, DrawsAntiAliasedTextWithItsMetrics) {
  UI::FontDescription d = aggFont();
  UI::FreeTypeFontAGG f(&canvas(), d);
  ASSERT_TRUE(f.isValid());
  EXPECT_GT(f.getAscent(), 10.0f);
  EXPECT_FLOAT_EQ(f.getLineHeight(), f.getAscent() + f.getDescent());
  auto s = draw(f, "Agg");
  const UI::Rect ink = inkBounds(*s, 0xFFFFFFFF);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left, 4);
  EXPECT_GE(ink.top, 4);
  // Counts pixels strictly between black and white, the mark of antialiasing. One byte is enough,
  // as black on white gives equal channels.
  int partial = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      const uint32_t g = s->row(y)[x] & 0xFF;
      if (g > 0 && g < 255) ++partial;
    }
  EXPECT_GT(partial, 10);
  // The measured width covers the ink.
  std::vector<uint16_t> u = utf16("Agg");
  const int w = f.measureGlyphs(u.data(), UI::FreeTypeFont::GlyphRefs());
  EXPECT_NEAR(ink.width(), w, 2);
  // Twice the scale, about twice the width.
  f.setScale(2.0f);
  f.applyScale();
  EXPECT_NEAR(f.measureGlyphs(u.data(), UI::FreeTypeFont::GlyphRefs()), 2 * w, 2);
}

TEST_F(FreeTypeFontAGGTest, MeasuresTheLongestLineAndEdgeCases) {
  UI::FontDescription d = aggFont();
  UI::FreeTypeFontAGG f(&canvas(), d);
  const UI::FreeTypeFont::GlyphRefs none;
  // A null text measures 1 and an empty one 0. FreeTypeFontTest expects the same pair for a string
  // that is not UTF-8 and an empty string.
  EXPECT_EQ(f.measureGlyphs(nullptr, none), 1);
  const uint16_t empty[1] = {0};
  EXPECT_EQ(f.measureGlyphs(empty, none), 0);
  // The width is that of the widest line, and the line break adds nothing to it.
  std::vector<uint16_t> longLine = utf16("longer line"), both = utf16("short\nlonger line");
  EXPECT_EQ(f.measureGlyphs(both.data(), none), f.measureGlyphs(longLine.data(), none));
  // A second line is drawn below the first.
  auto one = draw(f, "x");
  auto two = draw(f, "x\nx");
  // The first test finds an ascent above 10 for this same description, so a full line step moves
  // the ink by more than that.
  EXPECT_GT(inkBounds(*two, 0xFFFFFFFF).bottom, inkBounds(*one, 0xFFFFFFFF).bottom + 10);
}

TEST_F(FreeTypeFontAGGTest, FauxBoldWidensHorizontallyOnly) {
  UI::FontDescription d = aggFont(20.0f);
  UI::FreeTypeFontAGG plain(&canvas(), d);
  // Too slight a weight to show: the result must match the plain font pixel for pixel. The
  // description is reused after a font was built from it, so the fonts must hold their own copies.
  d.weight = 0.005f;
  UI::FreeTypeFontAGG tiny(&canvas(), d);
  d.weight = 0.6f;
  UI::FreeTypeFontAGG bold(&canvas(), d);
  auto a = draw(plain, "IIII");
  auto b = draw(tiny, "IIII");
  auto c = draw(bold, "IIII");
  EXPECT_TRUE(samePixels(*a, *b));
  EXPECT_GT(inkedPixels(*c, 0xFFFFFFFF), inkedPixels(*a, 0xFFFFFFFF));
  // Rows whose darkest pixel is clearly inked: the same rows for both.
  auto rows = [](const UI::Native::DIBSection& s) {
    std::vector<int> out;
    for (int y = 0; y < s.getHeight(); ++y) {
      unsigned darkest = 255;
      for (int x = 0; x < s.getWidth(); ++x) darkest = std::min(darkest, s.row(y)[x] & 0xFFu);
      // Leaves out rows with no more than a faint antialiased fringe. Boldening spreads the ink
      // sideways, so the set of clearly inked rows must not change.
      if (darkest < 240) out.push_back(y);
    }
    return out;
  };
  EXPECT_EQ(rows(*c), rows(*a));
  EXPECT_GT(inkBounds(*c, 0xFFFFFFFF).width(), inkBounds(*a, 0xFFFFFFFF).width());
}

TEST_F(FreeTypeFontAGGTest, SlantShearsAndLetterSpacingSpreads) {
  UI::FontDescription d = aggFont(20.0f);
  UI::FreeTypeFontAGG plain(&canvas(), d);
  UI::FontDescription spaced = d;
  spaced.letterSpacing = 3.0f;
  UI::FreeTypeFontAGG wide(&canvas(), spaced);
  std::vector<uint16_t> u = utf16("abcd");
  // Spacing goes between letters and not after the last one: four letters have three gaps, 3 x 3 =
  // 9.
  EXPECT_NEAR(wide.measureGlyphs(u.data(), {}), plain.measureGlyphs(u.data(), {}) + 9, 1);
  UI::FontDescription slanted = d;
  slanted.slant = 0.6f;
  UI::FreeTypeFontAGG italic(&canvas(), slanted);
  // The letter is a single upright stem, so shearing it shows directly in the width of its ink.
  auto a = draw(plain, "l");
  auto b = draw(italic, "l");
  EXPECT_NE(inkBounds(*a, 0xFFFFFFFF).width(), inkBounds(*b, 0xFFFFFFFF).width());
}

TEST_F(FreeTypeFontAGGTest, TextOnTransparentPixelsKeepsItsColour) {
  UI::FontDescription d = aggFont(20.0f);
  UI::FreeTypeFontAGG f(&canvas(), d);
  // Left unfilled: the test takes the pixels of a new bitmap to be zero, that is, fully
  // transparent.
  UI::Native::DIBSection s(UI::Size(80, 40), 1.0f);
  f.drawText(UI::Point(2, 2), "Ow", 0xFF3060C0, 255, UI::Rect(0, 79, 0, 39), s, 0, 0, UI::Rect(0, -1, 0, -1));
  int seen = 0;
  unsigned maxAlpha = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      const uint32_t p = s.row(y)[x];
      if (!p) continue;
      // Coverage goes into alpha alone and the colour is not multiplied by it. A premultiplied
      // edge pixel at half coverage would read 0x183060 instead.
      EXPECT_EQ(p & 0xFFFFFF, 0x3060C0u);
      maxAlpha = std::max(maxAlpha, p >> 24);
      ++seen;
    }
  EXPECT_GT(seen, 20);
  EXPECT_EQ(maxAlpha, 255u);
  // Half the alpha: a fully covered pixel gets 128 (127.5 to the even neighbour).
  UI::Native::DIBSection h(UI::Size(80, 40), 1.0f);
  f.drawText(UI::Point(2, 2), "Ow", 0xFF3060C0, 128, UI::Rect(0, 79, 0, 39), h, 0, 0, UI::Rect(0, -1, 0, -1));
  maxAlpha = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) maxAlpha = std::max(maxAlpha, h.row(y)[x] >> 24);
  EXPECT_EQ(maxAlpha, 128u);
}

TEST_F(FreeTypeFontAGGTest, GammaFollowsContrastAndSize) {
  UI::FontDescription d = aggFont(10.0f);
  UI::FreeTypeFontAGG f(&canvas(), d);
  EXPECT_FLOAT_EQ(f.gammaForContrast(0), 1.0f);
  // The expected values fit 1 - 0.3 * (contrast / 255) / (s * s), where s is 1 for 10 pixels.
  // Light text on dark gets a gamma below 1, dark on light one above.
  EXPECT_NEAR(f.gammaForContrast(255), 0.7f, 1e-6);   // s = 1
  EXPECT_NEAR(f.gammaForContrast(-255), 1.3f, 1e-6);
  f.setScale(2.0f);  // s = 2: the effect shrinks by s * s
  // 1 - 0.3 / 4 = 0.925.
  EXPECT_NEAR(f.gammaForContrast(255), 1.0f - 0.3f / 4.0f, 1e-6);
}

TEST_F(FreeTypeFontAGGTest, MissingCharactersComeFromTheCanvasFonts) {
  UI::FontDescription d = aggFont(20.0f, "DejaVuSansMono.ttf");
  d.faceName = "DejaVu Sans Mono";
  UI::FontDescription other = testFont("DejaVuSans.ttf", 11.0f);
  // Both slots hold the same file and faces are shared, so the handle compared below is the same
  // whichever slot supplies the glyph.
  canvas().setFont(0u, other);
  canvas().setFont(1u, other);
  UI::FreeTypeFontAGG f(&canvas(), d);
  UI::FreeTypeFont* donor = canvas().getFont(1u, true)->getFreeTypeFont();
  ASSERT_NE(donor, nullptr);
  unsigned code = 0;
  // The character is searched for at run time, since it depends on what the two font files
  // contain. The byte order mark 0xFEFF is left out.
  for (unsigned c = 0x100; c < 0xFFFF && !code; ++c)
    if (!FT_Get_Char_Index(f.getFaceHandle(), c) && FT_Get_Char_Index(donor->getFaceHandle(), c) && c != 0xFEFF)
      code = c;
  if (!code) GTEST_SKIP() << "no character only the donor has";
  UI::AGGFontRenderer* r = f.getRenderer();
  auto g = r->findGlyph(static_cast<uint16_t>(code));
  ASSERT_TRUE(g);
  EXPECT_NE(g->index, 0u);
  EXPECT_EQ(g->face, donor->getFaceHandle());
  // After borrowing a glyph the renderer must attach its own face again, or the following
  // characters would be taken from the donor.
  EXPECT_EQ(r->getAttachedFace(), f.getFaceHandle());
  // The next character comes from the main face again.
  auto a = r->findGlyph('a');
  ASSERT_TRUE(a);
  EXPECT_EQ(a->face, f.getFaceHandle());
  // A character missing everywhere still advances the pen.
  const uint16_t missing[3] = {'a', 0xE000, 0};
  const uint16_t plain[2] = {'a', 0};
  EXPECT_GT(f.measureGlyphs(missing, {}), f.measureGlyphs(plain, {}));
}
