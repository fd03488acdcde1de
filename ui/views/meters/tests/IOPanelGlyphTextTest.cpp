/*
 * Checks where the panel's small scale texts get their glyphs. Glyph sets 0 and 1 cut 18
 * characters out of a sheet image by column rectangles, while the other set numbers tried here
 * draw with the font passed in. The static lookups for rectangles and sheet are held against what
 * a built text reports, so a change to one side alone fails. The last test renders both sheets
 * into one window and compares it with a golden picture.
 */
#include "ui/views/meters/IOPanelGlyphText.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/DIBits.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::IOPanelGlyphText;
using UI::Rect;

class IOPanelGlyphTexts : public widget_test::WidgetFixture {
 protected:
  // Runs ahead of each test body, so fonts and the resource archive are in place before make()
  // builds a text.
  IOPanelGlyphTexts() {
    useTestFonts();
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
  }
  IOPanelGlyphText* make(int glyphSet, UI::Font* font, std::vector<unsigned> colors = {0xFFE0E0E0u}) {
    auto* t = new IOPanelGlyphText(frame, root, "Scale Mark 0", std::move(colors), 0, glyphSet, font);
    // The height is read back from the text itself, so the later check of getHeight() against the
    // sheet's rows tests the text's own choice.
    t->setBounds(0, 0, 24, t->getHeight());
    return t;
  }
};

TEST_F(IOPanelGlyphTexts, TheTwoSheetSetsUseTheirImageAndColumns) {
  struct Case {
    int set;
    int rows;
    Rect zero, six, seven, plus;
  };
  const Case cases[] = {
      {0, 8, Rect(0, 4, 0, 7), Rect(45, 49, 0, 7), Rect(49, 53, 0, 7), Rect(111, 114, 0, 7)},
      {1, 6, Rect(0, 3, 0, 5), Rect(25, 28, 0, 5), Rect(29, 32, 0, 5), Rect(65, 68, 0, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    IOPanelGlyphText* t = make(c.set, canvas->getFont());
    const std::vector<Rect>& rects = t->getGlyphRects();
    // Stops here on a wrong count, since the checks below index up to rects[17].
    ASSERT_EQ(18u, rects.size());
    EXPECT_EQ(c.zero, rects[0]);
    EXPECT_EQ(c.six, rects[6]);
    EXPECT_EQ(c.seven, rects[7]);
    EXPECT_EQ(c.plus, rects[17]);
    EXPECT_EQ(rects, IOPanelGlyphText::glyphRects(c.set));
    ASSERT_EQ(1u, t->getStrips().size());
    const std::shared_ptr<UI::DIBits> sheet = IOPanelGlyphText::loadGlyphImage(c.set);
    ASSERT_TRUE(sheet) << IOPanelGlyphText::glyphImageName(c.set).StdString();
    EXPECT_EQ(c.rows, sheet->getHeight());
    // Rect edges are inclusive, so the last glyph must end in the sheet's last column: set 0 ends
    // at 114 in a sheet 115 wide, set 1 at 68 in one 69 wide.
    EXPECT_EQ(rects.back().right + 1, sheet->getWidth());
    EXPECT_EQ(sheet->getSize(), t->getStrips()[0]->getSize()) << "a tinted copy of the sheet, not font glyphs";
    EXPECT_EQ(c.rows, t->getHeight());
  }
}

TEST_F(IOPanelGlyphTexts, AColumnTwoGlyphsShareIsClear) {
  // Small sheet: "6" (45-49) and "7" (49-53) share column 49; drawing a "6"
  // must not show the top of the "7".
  for (int set : {0, 1}) {
    SCOPED_TRACE(set);
    const std::shared_ptr<UI::DIBits> sheet = IOPanelGlyphText::loadGlyphImage(set);
    ASSERT_TRUE(sheet);
    const std::vector<Rect> rects = IOPanelGlyphText::glyphRects(set);
    unsigned shared = 0;
    // Each pair is met once. The column loop runs from the larger left to the smaller right edge,
    // so glyphs that don't touch give no pass: in set 1, "6" and "7" give 29 to 28.
    for (size_t a = 0; a < rects.size(); ++a)
      for (size_t b = a + 1; b < rects.size(); ++b)
        for (int x = std::max(rects[a].left, rects[b].left); x <= std::min(rects[a].right, rects[b].right); ++x) {
          ++shared;
          for (int y = 0; y < sheet->getHeight(); ++y)
            EXPECT_EQ(0u, sheet->getPixel(x, y) >> 24) << "glyphs " << a << " and " << b << " at " << x << ", " << y;
        }
    // Pins the number of columns visited; with none visited the pixel checks above would pass
    // without testing anything.
    EXPECT_EQ(set == 0 ? 1u : 0u, shared);
  }
}

TEST_F(IOPanelGlyphTexts, OtherSetsDrawWithTheFontAndANullFontDrawsNothing) {
  UI::Font* font = canvas->getFont();
  for (int set : {2, 3, -1}) {
    SCOPED_TRACE(set);
    IOPanelGlyphText* t = make(set, font);
    EXPECT_TRUE(IOPanelGlyphText::glyphRects(set).empty());
    EXPECT_FALSE(IOPanelGlyphText::loadGlyphImage(set));
    ASSERT_EQ(1u, t->getStrips().size());
    EXPECT_EQ(font->getLineHeight(), t->getStrips()[0]->getHeight());
    // A set without a sheet must not fall back to the columns of sheet 0.
    EXPECT_NE(IOPanelGlyphText::glyphRects(0), t->getGlyphRects());
  }
  // Set 2 depends on its font, so even a non-empty text must leave no strips and draw without a
  // blit.
  IOPanelGlyphText* none = make(2, nullptr);
  none->setText("-12");
  EXPECT_TRUE(none->getStrips().empty());
  widget_test::RecordingDrawContext dc;
  none->draw(dc);
  EXPECT_TRUE(dc.blits.empty());
}

TEST_F(IOPanelGlyphTexts, MarksDrawnFromBothSheets) {
  // One mark from each sheet, in the scale-mark grey, side by side.
  IOPanelGlyphText* small = make(0, nullptr, {0xFFC8C8C8u});
  IOPanelGlyphText* smallest = make(1, nullptr, {0xFF50C0FFu, 0xFFFF6040u});
  small->setAlignment(0);
  smallest->setAlignment(0);
  small->setText("-Inf+0.5(9)");
  smallest->setText("-12.34678", checked_value<unsigned int>(1u));
  UI::Window* row = new UI::Window(frame, root, "Marks");
  small->setParent(row);
  smallest->setParent(row);
  row->setBounds(0, 0, 60, 16);
  // The heights equal the sheets' 8 and 6 rows; the texts cover rows 1-8 and 10-15, which leaves
  // row 9 free between them.
  small->setBounds(1, 1, 58, 8);
  smallest->setBounds(1, 10, 58, 6);
  EXPECT_TRUE(matchesGolden(render(row), "IOPanelGlyphText_sheets"));
}

}  // namespace
