/*
 * Checks a tab that takes its width from its caption, by building it on the fixture's canvas and
 * reading back the caption, the two state images and the drawn result. The tests share the
 * fixture's frame, root and canvas, and set the palette colour before they build the tab. The
 * stretching test compares corner pixels with the embedded source pictures, then compares the
 * whole drawing with a golden image for either state.
 */
#include "ui/panels/dialogs/TavroOptionsTab.h"

#include <gtest/gtest.h>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"

#include "ui/core/Canvas.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/StretchableBits.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::TavroOptionsTab;

class TavroOptionsTabTest : public widget_test::WidgetFixture {
 protected:
  // Runs before the body of each test, so the archive and the fonts are in place when a tab
  // measures its caption.
  TavroOptionsTabTest() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
  }
};

TEST_F(TavroOptionsTabTest, SizesItselfToTheCaptionAndPlacesIt) {
  canvas->setPaletteColor(String("OptionsTabTextColor"), 0xFFE0F0FFu);
  TavroOptionsTab tab(frame, root, String("Spectrum Tab"), String("Spectrum"));
  // Measured rather than written down, so the checks hold for whatever font is in use. A caption
  // 40 wide must give images and a tab 60 wide: it starts at 10 and leaves 10 after it.
  const int text = tab.getCaptionText()->measureTextWidth(String("Spectrum"));
  ASSERT_GT(text, 0);
  EXPECT_EQ(tab.getCaptionText()->getRect().left, 10);
  EXPECT_EQ(tab.getCaptionText()->getRect().top, 7);
  EXPECT_EQ(tab.getSelectedImage()->getWidth(), text + 20);
  EXPECT_EQ(tab.getUnselectedImage()->getWidth(), text + 20);
  EXPECT_EQ(tab.getSelectedImage()->getHeight(), tab.getSelectedImage()->getSourceSize().height);
  EXPECT_EQ(tab.getWidth(), text + 20);
}

// Selected or not, the caption has the palette colour, and its alpha is the
// caption's own opacity.
TEST_F(TavroOptionsTabTest, CaptionTakesThePaletteColourInBothStates) {
  // The second colour has alpha 0x80, so color >> 24 is 128 there and 255 for the first. An opaque
  // colour alone could not tell a copied alpha from a default one.
  for (unsigned color : {0xFFE0F0FFu, 0x80102030u}) {
    SCOPED_TRACE(color);
    canvas->setPaletteColor(String("OptionsTabTextColor"), color);
    TavroOptionsTab tab(frame, root, String("General Tab"), String("General"));
    // Unselected comes twice, so the way back from selected is checked as well as the starting
    // state.
    for (bool selected : {false, true, false}) {
      tab.setSelected(selected);
      // A missing property reads as 0, which equals neither colour and so fails.
      EXPECT_EQ(tab.getCaptionText()->getProperty<unsigned int>("Color").value_or(0u), color) << selected;
      EXPECT_EQ(tab.getCaptionText()->getOwnAlpha(), color >> 24) << selected;
    }
  }
}

// Resized to 25 high and wider, both images stretch with their 5-pixel
// sides and 3-pixel top and bottom unscaled; the drawing follows the state.
TEST_F(TavroOptionsTabTest, StretchesBothImagesKeepingTheBordersAndDrawsTheStatesImage) {
  canvas->setPaletteColor(String("OptionsTabTextColor"), 0xFFE0F0FFu);
  TavroOptionsTab tab(frame, root, String("I/O Tab"), String("I/O"));
  tab.setFixedSize(70, 25);
  tab.setBounds(0, 0, 70, 25);
  for (const auto& image : {tab.getSelectedImage(), tab.getUnselectedImage()}) {
    ASSERT_NE(image->getBits(), nullptr);
    EXPECT_EQ(image->getWidth(), 70);
    EXPECT_EQ(image->getHeight(), 25);
  }
  const char* const names[] = {"UI/png/Dialog/options_menu_tab_selected.png",
                               "UI/png/Dialog/options_menu_tab_unselected.png"};
  const std::shared_ptr<UI::StretchableBits> images[] = {tab.getSelectedImage(), tab.getUnselectedImage()};
  // names and images run in parallel: index 0 is the selected state, index 1 the unselected one.
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(names[k]);
    const std::shared_ptr<UI::DIBits> source = UI::loadEmbeddedImage(String(names[k]));
    ASSERT_TRUE(source && !source->isEmpty());
    const UI::DIBits* out = images[k]->getBits();
    const int sw = source->getWidth(), sh = source->getHeight();
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(out->getPixel(x, y), source->getPixel(x, y)) << x << "," << y;
        // The output is 70 wide and 25 high, so 69 - x and 24 - y count inwards from the far
        // edges: x = 0 compares output column 69 with the source's last column.
        EXPECT_EQ(out->getPixel(69 - x, y), source->getPixel(sw - 1 - x, y)) << x << "," << y;
        EXPECT_EQ(out->getPixel(x, 24 - y), source->getPixel(x, sh - 1 - y)) << x << "," << y;
      }
  }
  // A size below the borders is ignored.
  tab.setFixedSize(6, 25);
  // 6 is less than the two 5-pixel sides together, so the image must keep its width of 70.
  tab.setBounds(0, 0, 6, 25);
  EXPECT_EQ(tab.getSelectedImage()->getWidth(), 70);

  // Back to a usable size, so that the golden images are drawn at 70 by 25.
  tab.setFixedSize(70, 25);
  tab.setBounds(0, 0, 70, 25);
  tab.setSelected(true);
  EXPECT_TRUE(matchesGolden(render(&tab), "options-tab-selected"));
  tab.setSelected(false);
  EXPECT_TRUE(matchesGolden(render(&tab), "options-tab-unselected"));
}

}  // namespace
