/*
 * Checks text drawn through the platform's own font renderer, both when UI::NativeFont is called
 * directly and when it is reached through UI::Font. The drawing tests paint the same text into two
 * white bitmaps, one through Font::drawText and one through NativeFont::draw with the arguments
 * that Font is expected to work out, and then compare pixels. Font descriptions come from
 * systemFont(), which switches the system renderer on. The lookup test first registers its font
 * files, because it finds them by face name.
 */
#include "ui/graphics/NativeFont.h"

#include <cmath>

#include <gtest/gtest.h>

#include "ui/graphics/DIBSection.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/tests/FontTestSupport.h"

using namespace font_test;

namespace {

// DejaVu Sans is registered in regular and bold only and DejaVu Serif in bold italic only, so the
// lookup cases meet both a styled file that exists and one that doesn't.
void registerTestFonts() {
  for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif-BoldItalic.ttf", "DejaVuSansMono.ttf"})
    UI::registerFontFile(Util::FilePath(String(fontPath(f))));
}

// The antialias value matters to the callers: 1 is used where smoothing depends on the text, 0
// where the text is to be drawn plain and the extra pixels for w apply.
UI::FontDescription systemFont(int antialias, float size = 16.0f) {
  UI::FontDescription d = testFont("DejaVuSans.ttf", size);
  d.useSystemRenderer = 1;
  d.antialias = antialias;
  return d;
}

}  // namespace

TEST(NativeFontTest, StyledNamesFaceAndFallbackAreTriedInTurn) {
  registerTestFonts();
  struct Case {
    const char* face;
    const char* fallback;
    bool bold, italic;
    const char* name;
  } cases[] = {
      {"DejaVu Sans", "", true, false, "DejaVuSans-Bold"},
      {"DejaVu Sans", "", false, true, "DejaVuSans"},  // no styled name: the plain face
      {"DejaVu Serif", "", true, true, "DejaVuSerif-BoldItalic"},
      {"No Such Face", "DejaVu Sans Mono", false, false, "DejaVuSansMono"},
      {"No Such Face", "DejaVu Sans", true, false, "DejaVuSans-Bold"},
  };
  // A missing face moves on to the fallback, and the style is applied there again: "No Such Face"
  // in bold with the fallback "DejaVu Sans" ends at DejaVuSans-Bold.
  for (const Case& c : cases) {
    UI::FontDescription d;
    d.faceName = c.face;
    d.fallbackFaceName = c.fallback;
    d.bold = c.bold;
    d.italic = c.italic;
    d.size = 13.0f;
    std::shared_ptr<UI::NativeFont> f = UI::createNativeFont(d);
    ASSERT_TRUE(f) << c.face;
    EXPECT_EQ(f->name, String(c.name)) << c.face;
    EXPECT_EQ(f->pointSize, 13.0f);
    String name;
    // The platform font must also lead back to a file, and the name returned through the second
    // argument has to agree with the font's own.
    const Util::FilePath file = UI::findFontFileOfPlatformFont(f, name);
    EXPECT_EQ(name, String(c.name));
    EXPECT_FALSE(file.IsEmpty());
  }
  // With neither a known face nor a fallback name set, the result has to match the system font.
  UI::FontDescription unknown;
  unknown.faceName = "No Such Face";
  std::shared_ptr<UI::NativeFont> system = UI::systemNativeFont(12.0f);
  std::shared_ptr<UI::NativeFont> f = UI::createNativeFont(unknown);
  // Both pointers may be null on a machine without a system font, so their presence is compared
  // before a name is read.
  ASSERT_EQ(static_cast<bool>(f), static_cast<bool>(system));
  if (f) { EXPECT_EQ(f->name, system->name); }
}

class SystemRendererTest : public FontFixture {};

TEST_F(SystemRendererTest, LoneSignCharactersAreDrawnWithoutAntiAliasing) {
  UI::Font f(&canvas(), systemFont(1));
  ASSERT_TRUE(f.hasNativeFont());
  std::shared_ptr<UI::NativeFont> native = f.getNativeFont();
  for (const char* text : {"-", "--", "_", "+x"}) {
    // Length decides, not the character: "-" and "_" are expected without smoothing, "--" and "+x"
    // with it.
    const bool aa = std::string(text).size() != 1;
    UI::Native::DIBSection viaFont(UI::Size(60, 30), 1.0f), direct(UI::Size(60, 30), 1.0f);
    fill(viaFont, 0xFFFFFFFF);
    fill(direct, 0xFFFFFFFF);
    // Rectangles are left, right, top, bottom with inclusive ends, so 0 to 59 spans the whole 60
    // pixel width and (0, -1, 0, -1) holds no pixel.
    f.drawText(UI::Point(2, 2), text, 0xFF000000, 255, UI::Rect(0, 59, 0, 29), viaFont, 0, 0, UI::Rect(0, -1, 0, -1));
    // drawText takes the top of the text while NativeFont::draw takes the baseline, so the rounded
    // ascender is added to the same y of 2.
    const int baseline = 2 + static_cast<int>(std::lround(native->ascender));
    native->draw(text, aa, false, 2, baseline, 0x000000, 1.0f, UI::Rect(0, 59, 0, 29), direct.getPixels(), 60, 30,
                 static_cast<int>(direct.getStride()));
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 60; ++x) ASSERT_EQ(viaFont.row(y)[x], direct.row(y)[x]) << text << " " << x << "," << y;
    EXPECT_EQ(f.measureNativeText(text), native->measure(text, aa)) << text;
  }
}

TEST_F(SystemRendererTest, PlainTextStartingOrEndingWithWGetsAPixelEach) {
  UI::Font f(&canvas(), systemFont(0));
  std::shared_ptr<UI::NativeFont> native = f.getNativeFont();
  ASSERT_TRUE(native);
  struct Case {
    const char* text;
    int extra;
  } cases[] = {{"Wow", 2}, {"wax", 1}, {"saw", 1}, {"sax", 0}};
  // One pixel is added for a w at either end, in upper or lower case: "Wow" gets two, "wax" and
  // "saw" one, and "sax" none.
  for (const Case& c : cases) EXPECT_EQ(f.measureNativeText(c.text), native->measure(c.text, false) + c.extra);

  UI::Native::DIBSection viaFont(UI::Size(80, 30), 1.0f), direct(UI::Size(80, 30), 1.0f);
  fill(viaFont, 0xFFFFFFFF);
  fill(direct, 0xFFFFFFFF);
  f.drawText(UI::Point(5, 2), "Wow", 0xFF000000, 255, UI::Rect(0, 79, 0, 29), viaFont, 0, 0, UI::Rect(0, -1, 0, -1));
  // The pixel for the leading W goes in front of the text, so x 5 given to the font becomes x 6
  // here.
  native->draw("Wow", false, false, 6, 2 + static_cast<int>(std::lround(native->ascender)), 0, 1.0f,
               UI::Rect(0, 79, 0, 29), direct.getPixels(), 80, 30, static_cast<int>(direct.getStride()));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) ASSERT_EQ(viaFont.row(y)[x], direct.row(y)[x]) << x << "," << y;
}

TEST_F(SystemRendererTest, PlacesByAlignmentAndKeepsThePointSizeAtAnyScale) {
  UI::Font f(&canvas(), systemFont(1));
  UI::Native::DIBSection one(UI::Size(100, 40), 1.0f), two(UI::Size(200, 80), 2.0f);
  fill(one, 0xFFFFFFFF);
  fill(two, 0xFFFFFFFF);
  // Here x 90 is the right end of the text, so the ink must stop at 89 or a few pixels before it,
  // as the last glyph may have a blank margin.
  const UI::Rect r = f.drawText(UI::Point(90, 5), "Right", 0xFF000000, 255, UI::Rect(0, 99, 0, 39), one, 2, 0,
                                UI::Rect(0, -1, 0, -1));
  EXPECT_TRUE(r.isEmpty());  // the system renderer answers no rectangle
  const UI::Rect ink = inkBounds(one, 0xFFFFFFFF);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_LE(ink.right, 89);
  EXPECT_GE(ink.right, 85);
  // At scale 2 the point (45, 5) falls on pixel (90, 10). The ink must have the same size in
  // pixels as at scale 1, so the scale moves the text but does not enlarge it.
  f.drawText(UI::Point(45, 5), "Right", 0xFF000000, 255, UI::Rect(0, 99, 0, 39), two, 2, 0, UI::Rect(0, -1, 0, -1));
  const UI::Rect ink2 = inkBounds(two, 0xFFFFFFFF);
  EXPECT_EQ(ink2.width(), ink.width());
  EXPECT_EQ(ink2.height(), ink.height());
  EXPECT_EQ(f.measureNativeText(String("\xFF")), 0);  // not UTF-8
}

TEST_F(SystemRendererTest, MetricsComeFromThePlatformFont) {
  UI::FontDescription d = systemFont(1);
  d.underline = true;
  UI::Font f(&canvas(), d);
  std::shared_ptr<UI::NativeFont> native = f.getNativeFont();
  ASSERT_TRUE(native);
  // The descender is negative below the baseline, hence the sign change. Each metric is rounded up
  // on its own: an ascender of 14.2, a descender of -3.4 and no leading give 15, 4 and a line
  // height of 18, not 19.
  EXPECT_EQ(f.ascent, static_cast<int>(std::ceil(native->ascender)));
  EXPECT_EQ(f.descent, static_cast<int>(std::ceil(-native->descender)));
  EXPECT_EQ(f.lineHeight, static_cast<int>(std::ceil(native->ascender - native->descender + native->leading)));
  UI::Native::DIBSection plain(UI::Size(100, 40), 1.0f), lined(UI::Size(100, 40), 1.0f);
  fill(plain, 0xFFFFFFFF);
  fill(lined, 0xFFFFFFFF);
  UI::Font noLine(&canvas(), systemFont(1));
  // The letters "oo" have no descenders, so ink further down in the other bitmap can only come
  // from the underline.
  noLine.drawText(UI::Point(2, 2), "oo", 0xFF000000, 255, UI::Rect(0, 99, 0, 39), plain, 0, 0, UI::Rect(0, -1, 0, -1));
  f.drawText(UI::Point(2, 2), "oo", 0xFF000000, 255, UI::Rect(0, 99, 0, 39), lined, 0, 0, UI::Rect(0, -1, 0, -1));
  EXPECT_GT(inkBounds(lined, 0xFFFFFFFF).bottom, inkBounds(plain, 0xFFFFFFFF).bottom);
}
