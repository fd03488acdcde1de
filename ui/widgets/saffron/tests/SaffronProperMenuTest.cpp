/*
 * Checks the menu's colours and its two submenu arrows, which are embedded mask images tinted with
 * the text colours. Menus read the palette when they are built and again on notifyPaletteChanged,
 * so tests edit the palette first and then construct or notify. A pixel-by-pixel helper compares
 * each arrow with its untinted mask. The same masks are used to show that tinting stays private to
 * each menu.
 */
#include "ui/widgets/saffron/SaffronProperMenu.h"

#include <memory>

#include "ui/core/Palette.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/saffron/tests/SaffronTestSupport.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::DIBits;
using UI::SaffronProperMenu;

const char* const kSelectedArrow = "UI/png/SaffronProperMenu_RightArrowSelected.png";
const char* const kUnselectedArrow = "UI/png/SaffronProperMenu_RightArrowUnselected.png";

// Every pixel's colour (without alpha) is the colour, and the alphas are the mask's.
::testing::AssertionResult tintedMask(const DIBits* image, unsigned rgb, const DIBits* mask) {
  // A missing image fails the assertion instead of crashing the loop below.
  if (!image || !mask) return ::testing::AssertionFailure() << "no image";
  // Equal sizes are required first, because the loop uses the image's coordinates to read the mask
  // as well.
  if (image->getSize() != mask->getSize()) return ::testing::AssertionFailure() << "size differs";
  for (int y = 0; y < image->getHeight(); ++y)
    for (int x = 0; x < image->getWidth(); ++x) {
      const uint32_t p = image->getPixel(x, y), m = mask->getPixel(x, y);
      if ((p >> 24) != (m >> 24)) return ::testing::AssertionFailure() << "alpha changed at " << x << "," << y;
      // Fully transparent pixels are exempt from the colour check, since their colour bits are
      // never visible.
      if ((p >> 24) != 0 && (p & 0xFFFFFFu) != rgb)
        return ::testing::AssertionFailure() << std::hex << (p & 0xFFFFFFu) << " at " << std::dec << x << "," << y;
    }
  return ::testing::AssertionSuccess();
}

class SaffronMenus : public widget_test::WidgetFixture {
 protected:
  SaffronMenus() {
    useTestFonts();
    // The arrows are looked up by name in these resources, so they must be loaded before a menu is
    // built or a mask is fetched.
    saffron_test::loadResources();
  }
};

TEST_F(SaffronMenus, TheStyledPaletteColoursTheFramedMenu) {
  canvas->setPalette(new UI::SaffronPalette());
  // Must follow setPalette, which swaps the whole palette and would drop this entry.
  canvas->setPaletteColor("TouchscreenPrimaryColor", 0xFF0A0B0Cu);
  // The menu has no parent and lives on the stack, so it is destroyed at the end of the test and
  // nothing else may delete it.
  SaffronProperMenu menu(frame, nullptr, "Menu");
  EXPECT_EQ(menu.getStyle(), UI::MenuStyle::Framed);
  EXPECT_EQ(menu.getItemHeight(), 22);
  EXPECT_EQ(menu.getFrameColor(), 0xD97FD4FFu);
  EXPECT_EQ(menu.getSelectedColor(), 0x59BFEAFFu);
  EXPECT_EQ(menu.getUnselectedColor(), 0xD9000000u);
  EXPECT_EQ(menu.getSelectedTextColor(), 0xFFBFEAFFu);
  EXPECT_EQ(menu.getUnselectedTextColor(), 0xD9BFEAFFu);
  EXPECT_EQ(menu.getColor(), 0xFF0A0B0Cu);
  const std::shared_ptr<DIBits> mask = UI::loadEmbeddedImage(kSelectedArrow);
  EXPECT_TRUE(tintedMask(menu.getSelectedArrow().get(), 0xBFEAFFu, mask.get()));
  // Both arrows get the same 0xBFEAFF although the text alphas are 0xFF and 0xD9, because only the
  // low 24 bits reach the tint.
  EXPECT_TRUE(tintedMask(menu.getUnselectedArrow().get(), 0xBFEAFFu, UI::loadEmbeddedImage(kUnselectedArrow).get()));
}

TEST_F(SaffronMenus, MissingNamesGiveZeroAndTheArrowsFollowEveryRefresh) {
  canvas->setPaletteColor("MenuTextSelectedColor", 0xFF112233u);
  canvas->setPaletteColor("MenuTextUnselectedColor", 0xFF445566u);
  SaffronProperMenu menu(frame, nullptr, "Menu");
  EXPECT_EQ(menu.getFrameColor(), 0u) << "no built-in fallback";
  EXPECT_EQ(menu.getSelectedColor(), 0u);
  EXPECT_EQ(menu.getUnselectedColor(), 0u);
  EXPECT_EQ(menu.getColor(), 0u);
  const std::shared_ptr<DIBits> selectedMask = UI::loadEmbeddedImage(kSelectedArrow);
  const std::shared_ptr<DIBits> unselectedMask = UI::loadEmbeddedImage(kUnselectedArrow);
  EXPECT_TRUE(tintedMask(menu.getSelectedArrow().get(), 0x112233u, selectedMask.get()));
  EXPECT_TRUE(tintedMask(menu.getUnselectedArrow().get(), 0x445566u, unselectedMask.get()));
  // With alpha 0x80 in the text colour, an opaque mask pixel must become 0xFFABCDEF and not
  // 0x80ABCDEF. The tint also has to start again from the mask, not from the arrow already
  // coloured 0x112233.
  canvas->setPaletteColor("MenuTextSelectedColor", 0x80ABCDEFu);
  menu.notifyPaletteChanged(false);
  EXPECT_TRUE(tintedMask(menu.getSelectedArrow().get(), 0xABCDEFu, selectedMask.get()))
      << "the colour's alpha is not applied";
  EXPECT_TRUE(tintedMask(menu.getUnselectedArrow().get(), 0x445566u, unselectedMask.get()));
}

TEST_F(SaffronMenus, EachMenuTintsItsOwnCopyOfTheArrows) {
  canvas->setPaletteColor("MenuTextSelectedColor", 0xFF0000FFu);
  SaffronProperMenu blue(frame, nullptr, "Blue");
  // The blue menu gets no notification, so its arrow must stay blue. If both menus tinted one
  // shared image, building the second would turn the first one red.
  canvas->setPaletteColor("MenuTextSelectedColor", 0xFFFF0000u);
  SaffronProperMenu red(frame, nullptr, "Red");
  const std::shared_ptr<DIBits> mask = UI::loadEmbeddedImage(kSelectedArrow);
  EXPECT_TRUE(tintedMask(blue.getSelectedArrow().get(), 0x0000FFu, mask.get()));
  EXPECT_TRUE(tintedMask(red.getSelectedArrow().get(), 0xFF0000u, mask.get()));
  // Comparing the mask with itself makes the alpha part trivially true; what counts here is that
  // its visible pixels are still white.
  EXPECT_TRUE(tintedMask(mask.get(), 0xFFFFFFu, mask.get())) << "the cached mask stays white";
}

}  // namespace
