/*
 * Draws page tabs into a recording context and compares the exact blits, fills and lines with
 * numbers worked out by hand, so that no screen is needed. The fixture loads the image archive and
 * fills the palette before a tab is made, since tabs tint their images with those colours. Each
 * test then makes a tab of one style, changes its selection, enabled state or bounds, and draws it
 * or reads its caption. The last test goes through the accessibility node instead of drawing.
 */
#include "ui/widgets/saffron/SaffronProperTab.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/AccessibleNodes.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/AccessibleSaffronProperTab.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::SaffronProperTab;
using Line = widget_test::RecordingDrawContext::Line;

// Each test colour has its own opacity in the top byte, so a blit's alpha alone shows which colour
// was used: 0xC0 is the active line, 0x70 the inactive fill.
constexpr unsigned kLineActive = 0xC0102030u;
constexpr unsigned kLineInactive = 0x90405060u;
constexpr unsigned kFillActive = 0xE0708090u;
constexpr unsigned kFillInactive = 0x70A0B0C0u;

class SaffronTabs : public widget_test::WidgetFixture {
 protected:
  SaffronTabs() {
    useTestFonts();
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    canvas->setPaletteColor(String("TabLineActiveColor"), kLineActive);
    canvas->setPaletteColor(String("TabLineInactiveColor"), kLineInactive);
    canvas->setPaletteColor(String("TabFillActiveColor"), kFillActive);
    canvas->setPaletteColor(String("TabFillInactiveColor"), kFillInactive);
    canvas->setPaletteColor(String("TabLargeActiveColor"), 0xFF00AA00u);
    canvas->setPaletteColor(String("TabLargeInactiveColor"), 0x8800AA00u);
    canvas->setPaletteColor(String("TabTextActiveColor"), 0xFFFFFFF0u);
    canvas->setPaletteColor(String("TabTextInactiveColor"), 0xA0808080u);
    canvas->setPaletteColor(String("LabelTextColor"), 0xF0E0E0E0u);
    canvas->setPaletteAlpha(String("LabelTextDisabledAlpha"), 77);
  }
  // The tab becomes a child of root at (20, 30). Checks of getRect therefore include that offset,
  // while drawing is recorded from the tab's own corner.
  SaffronProperTab* make(int style, bool flipped = false, int captionX = 0) {
    auto* tab = new SaffronProperTab(frame, root, String("Page Tab"), String("Page"), style, captionX, flipped,
                                     checked_value<unsigned>(0u));
    tab->setPosition(20, 30);
    return tab;
  }
  static unsigned captionColor(SaffronProperTab* tab) { return tab->getCaptionText()->getColor(); }
  static unsigned captionAlpha(SaffronProperTab* tab) { return tab->getCaptionText()->getOwnAlpha(); }
};

// Pins the pixel geometry of style 0, which is 100 by 17. A Rect here is left, right, top, bottom
// with inclusive edges, so the body's fill ends at column 83 and the slanted end begins at 84.
// Flipping moves the free row from the top (rows 1 to 16 filled) to the bottom (rows 0 to 15
// filled).
TEST_F(SaffronTabs, AStandardTabHasItsBodyThenA45DegreeEndOnColumns84To98) {
  struct Case {
    bool flipped, selected;
  };
  for (const Case& c : {Case{false, true}, Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "flipped " << c.flipped << " selected " << c.selected);
    SaffronProperTab* tab = make(0, c.flipped);
    tab->setSelected(c.selected);
    ASSERT_EQ(100, tab->getWidth());
    ASSERT_EQ(17, tab->getHeight());
    const unsigned fill = c.selected ? kFillActive : kFillInactive;
    const unsigned line = c.selected ? kLineActive : kLineInactive;
    widget_test::RecordingDrawContext dc;
    tab->draw(dc);

    // Fill image, then edge image, both at the corner with their colour's opacity.
    ASSERT_EQ(2u, dc.blits.size());
    EXPECT_EQ(Point(0, 0), dc.blits[0].at);
    EXPECT_EQ(fill >> 24, dc.blits[0].alpha);
    EXPECT_EQ(line >> 24, dc.blits[1].alpha);
    const int fillWidth = tab->getImage(2)->getWidth();
    ASSERT_EQ(1u, dc.fills.size());
    EXPECT_EQ(c.flipped ? Rect(fillWidth, 83, 0, 15) : Rect(fillWidth, 83, 1, 16), dc.fills[0].rect);
    EXPECT_EQ(fill, dc.fills[0].color);

    // Fifteen columns, each one row shorter, then the top line and the slant.
    ASSERT_EQ(17u, dc.lines.size());
    // Upright, column 84 runs from row 16 up to row 2 and column 98 ends at row 16. Flipped,
    // column 84 runs from row 0 to row 15 and column 98 to row 1. The end rows are not exact
    // mirrors of each other, which is why the two cases have their own formulas.
    for (int x = 84; x <= 98; ++x) {
      const Line& l = dc.lines[static_cast<size_t>(x - 84)];
      if (c.flipped) {
        EXPECT_EQ(Point(x, 0), l.from);
        EXPECT_EQ(Point(x, 99 - x), l.to);
      } else {
        EXPECT_EQ(Point(x, 16), l.from);
        EXPECT_EQ(Point(x, x - 82), l.to);
      }
      EXPECT_EQ(fill >> 24, l.alpha);
    }
    // Lines are recorded in drawing order, so the border follows the fifteen fill columns at
    // indexes 15 and 16. Drawn earlier, it could be covered by the fill.
    const Line& top = dc.lines[15];
    const Line& slant = dc.lines[16];
    EXPECT_EQ(Point(3, c.flipped ? 16 : 0), top.from);
    EXPECT_EQ(Point(83, c.flipped ? 16 : 0), top.to);
    EXPECT_EQ(Point(99, c.flipped ? 0 : 16), slant.from);
    EXPECT_EQ(Point(84, c.flipped ? 15 : 1), slant.to);
    EXPECT_EQ(line, slant.color);
    EXPECT_EQ(line >> 24, slant.alpha);
    delete tab;
  }
}

TEST_F(SaffronTabs, UnknownStylesAreStandardAndTheImagesArePrivateFlippedCopies) {
  // Values outside the known styles, negative ones included, fall back to style 0 with its fixed
  // 100 by 17 size.
  for (int style : {5, 3, -1}) {
    SaffronProperTab* tab = make(style);
    EXPECT_EQ(0, tab->getStyle()) << style;
    EXPECT_TRUE(tab->isFixedHeight());
    EXPECT_EQ(Rect(20, 119, 30, 46), tab->getRect());
    delete tab;
  }
  const std::shared_ptr<UI::DIBits> shared = UI::loadEmbeddedImage(String("UI/png/SaffronProperTab_Left_Edge_Active.png"));
  ASSERT_TRUE(shared && !shared->isEmpty());
  // A copy of the pixels taken before any tab exists. Tinting the cached picture in place would
  // change it for its other users, and the comparison at the end would show that.
  const std::vector<uint32_t> before(shared->getPixels(), shared->getPixels() + shared->getWidth() * shared->getHeight());
  SaffronProperTab* upright = make(0);
  SaffronProperTab* flipped = make(0, true);
  const std::shared_ptr<UI::DIBits>& a = upright->getImage(0);
  const std::shared_ptr<UI::DIBits>& b = flipped->getImage(0);
  ASSERT_TRUE(a && b);
  const int h = a->getHeight();
  // Flipping reverses the rows only: row 0 of one image equals row h - 1 of the other, with the
  // columns unchanged.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < a->getWidth(); ++x) ASSERT_EQ(a->getPixel(x, y), b->getPixel(x, h - 1 - y)) << x << ", " << y;
  // Tinted with the line colour's red, green and blue, the mask's alpha kept; the cache untouched.
  EXPECT_EQ(kLineActive & 0x00FFFFFFu, a->getPixel(0, 8) & 0x00FFFFFFu);
  EXPECT_EQ(shared->getPixel(0, 8) >> 24, a->getPixel(0, 8) >> 24);
  EXPECT_EQ(kFillInactive & 0x00FFFFFFu, upright->getImage(3)->getPixel(4, 8) & 0x00FFFFFFu);
  EXPECT_EQ(before, std::vector<uint32_t>(shared->getPixels(), shared->getPixels() + shared->getWidth() * shared->getHeight()));
  // Index 4 belongs to the large style, so a standard tab leaves it null.
  EXPECT_EQ(nullptr, upright->getImage(4));
}

TEST_F(SaffronTabs, ThePlainStyleDrawsItsImageOpaqueAndReadsNoColours) {
  // A fill colour of zero opacity would make the image vanish if this style used it. The blit is
  // still expected at 255.
  canvas->setPaletteColor(String("TabFillActiveColor"), 0x00FFFFFFu);
  SaffronProperTab* tab = make(1);
  tab->setSelected(true);
  const unsigned caption = captionColor(tab);
  widget_test::RecordingDrawContext dc;
  tab->draw(dc);
  ASSERT_EQ(1u, dc.blits.size());
  EXPECT_EQ(255u, dc.blits[0].alpha);
  EXPECT_TRUE(dc.fills.empty());
  EXPECT_TRUE(dc.lines.empty());
  EXPECT_EQ(0u, tab->getFillColor(true));
  // The image stays untinted: white mask.
  EXPECT_EQ(0x00FFFFFFu, tab->getImage(2)->getPixel(4, 8) & 0x00FFFFFFu);
  // The caption colour was read before this change and must survive the notification, so this
  // style does not follow the palette afterwards.
  canvas->setPaletteColor(String("LabelTextColor"), 0xFF123456u);
  tab->notifyPaletteChanged(true);
  EXPECT_EQ(caption, captionColor(tab));
}

TEST_F(SaffronTabs, ALargeTabFillsBetweenItsTwoImages) {
  SaffronProperTab* tab = make(2);
  const int imageHeight = tab->getImage(4)->getHeight();
  EXPECT_EQ(imageHeight, tab->getHeight());
  EXPECT_TRUE(tab->isFixedHeight());
  EXPECT_EQ(100, tab->getWidth());
  tab->setSelected(true);
  widget_test::RecordingDrawContext dc;
  tab->draw(dc);
  // The sizes are read from the images, so the expected middle follows the artwork: it starts
  // right after the left image and stops one column before the right image begins at 100 -
  // rightWidth.
  const int leftWidth = tab->getImage(4)->getWidth(), rightWidth = tab->getImage(6)->getWidth();
  ASSERT_EQ(2u, dc.blits.size());
  EXPECT_EQ(Point(0, 0), dc.blits[0].at);
  EXPECT_EQ(Point(100 - rightWidth, 0), dc.blits[1].at);
  EXPECT_EQ(0xFFu, dc.blits[1].alpha);
  ASSERT_EQ(1u, dc.fills.size());
  EXPECT_EQ(Rect(leftWidth, 99 - rightWidth, 0, imageHeight - 1), dc.fills[0].rect);
  EXPECT_EQ(0xFF00AA00u, dc.fills[0].color);
  EXPECT_EQ(0x0000AA00u, tab->getImage(6)->getPixel(0, 10) & 0x00FFFFFFu);

  // Narrower than the two images: no middle.
  tab->setBounds(20, 30, leftWidth + rightWidth, imageHeight);
  // At exactly the two widths together the middle would run from leftWidth to leftWidth - 1, which
  // is empty, so no fill may be issued.
  widget_test::RecordingDrawContext narrow;
  tab->draw(narrow);
  EXPECT_TRUE(narrow.fills.empty());
}

TEST_F(SaffronTabs, CaptionColoursFollowTheLookAndTheCaptionSitsByTheFont) {
  SaffronProperTab* standard = make(0, false, 5);
  standard->setSelected(true);
  EXPECT_EQ(0xFFFFFFF0u, captionColor(standard));
  EXPECT_EQ(255u, captionAlpha(standard));
  // The tab is still selected here. Being disabled outweighs that, and the caption takes the
  // inactive colour together with its opacity, 0xA0.
  standard->setEnabled(false);
  EXPECT_EQ(0xA0808080u, captionColor(standard));
  EXPECT_EQ(0xA0u, captionAlpha(standard));

  SaffronProperTab* large = make(2);
  // An unselected large tab takes LabelTextColor with its top byte replaced by the palette alpha:
  // 77 is 0x4D, so 0xF0E0E0E0 becomes 0x4DE0E0E0. Selecting it brings back the colour's own 0xF0.
  EXPECT_EQ(0x4DE0E0E0u, captionColor(large));
  EXPECT_EQ(77u, captionAlpha(large));
  large->setSelected(true);
  EXPECT_EQ(0xF0E0E0E0u, captionColor(large));

  // Palette edits show at the next paint.
  canvas->setPaletteColor(String("TabTextInactiveColor"), 0xFF445566u);
  widget_test::RecordingDrawContext dc;
  standard->draw(dc);
  EXPECT_EQ(0xFF445566u, captionColor(standard));

  UI::Font* font = canvas->getFont(checked_value<unsigned>(0u), false);
  ASSERT_NE(nullptr, font);
  const Rect& r = standard->getCaptionText()->getRect();
  EXPECT_EQ(12, r.left);
  // The text is centred in 18 rows and moved one down, with whole-number division: an ascent of 10
  // and a descent of 3 would give (18 - 13) / 2 + 1 = 3.
  EXPECT_EQ((18 - font->getAscent() - font->getDescent()) / 2 + 1, r.top);
}

TEST_F(SaffronTabs, AccessibilityClientsSeeARadioButtonThatClicksTheTab) {
  SaffronProperTab* tab = make(0);
  int clicks = 0;
  tab->clicked.connect(tab, [&clicks]() { ++clicks; });
  UI::Native::AccessibleNodePtr node = UI::Native::AccessibleNode::nodeForWindow(tab, nullptr, nullptr);
  ASSERT_NE(nullptr, node);
  EXPECT_STREQ("AccessibleSaffronProperTab", node->className());
  namespace Ax = UI::Native::Ax;
  namespace AxW = UI::Native::AxWidget;
  EXPECT_EQ(String(AxW::RadioButtonRole), node->attributeValue(String(Ax::Role)).text);
  EXPECT_EQ(UI::Native::roleDescriptionOf(AxW::RadioButtonRole), node->attributeValue(String(Ax::RoleDescription)).text);
  EXPECT_EQ(String("Page"), node->attributeValue(String(AxW::Title)).text);
  const UI::Native::AccessibleValue off = node->attributeValue(String(Ax::Value));
  EXPECT_EQ(UI::Native::AccessibleValue::Flag, off.kind);
  EXPECT_FALSE(off.flag);
  tab->setSelected(true);
  EXPECT_TRUE(node->attributeValue(String(Ax::Value)).flag);
  const std::vector<String> names = node->attributeNames();
  for (const char* n : {Ax::Enabled, AxW::Title, Ax::Value})
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), String(n))) << n;
  EXPECT_EQ(std::vector<String>{String(AxW::Press)}, node->actionNames());
  // Press is the one action the node lists, yet performing another name clicks the tab too, hence
  // two clicks from these two calls.
  node->performAction(String("AXShowMenu"));
  node->performAction(String(AxW::Press));
  EXPECT_EQ(2, clicks);
  EXPECT_FALSE(node->isIgnored());
  // The node looks at the tab's present state: the same node that was exposed a moment ago is
  // ignored once the tab is hidden.
  tab->hide();
  EXPECT_TRUE(node->isIgnored());
}

}  // namespace
