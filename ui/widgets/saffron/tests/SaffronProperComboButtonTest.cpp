/*
 * Exercises the combo button by drawing it into a recording context and comparing the recorded
 * fills, texts and arrow blits with a test palette. The fixture installs the palette before a test
 * builds a button, and the buttons from its factory share one three-value parameter. A test then
 * changes button state, offsets or palette entries, triggers a draw, layout or palette
 * notification, and checks the outcome against worked numbers. Teardown order matters, because the
 * buttons are bound to a parameter that the fixture itself owns.
 */
#include "ui/widgets/saffron/SaffronProperComboButton.h"

#include <memory>
#include <string>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/tests/ButtonTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::SaffronProperComboButton;

// The low 24 bits differ between all seven colours, so a part painted with another part's colour
// fails its check. Normal and pressed alphas differ too (0x80 and 0xFF for the outline), so a
// mixed-up state shows in the alpha as well.
constexpr unsigned kOutlineNormal = 0x80112233u, kOutlinePressed = 0xFF223344u, kFillNormal = 0x40334455u,
                   kFillPressed = 0xC0445566u, kCaptionNormal = 0xFFE0E0E0u, kCaptionPressed = 0x80FF8000u,
                   kLabel = 0xFF90A0B0u;

std::vector<String> modes() { return {String("Stereo"), String("Mid"), String("Side")}; }

class SaffronComboButtons : public button_test::ButtonFixture {
 protected:
  SaffronComboButtons() {
    usePalette({{"ComboButtonOutlineNormalColor", kOutlineNormal},
                {"ComboButtonOutlinePressedColor", kOutlinePressed},
                {"ComboButtonFillNormalColor", kFillNormal},
                {"ComboButtonFillPressedColor", kFillPressed},
                {"ComboButtonCaptionNormalColor", kCaptionNormal},
                {"ComboButtonCaptionPressedColor", kCaptionPressed},
                {"ComboButtonLabelColor", kLabel}});
  }
  // The param member is destroyed right after this body and before the base class destructor runs.
  // Deleting root here takes the bound buttons down while param still exists, and nulling it
  // leaves the base no dangling pointer.
  ~SaffronComboButtons() override {
    delete root;
    root = nullptr;
  }
  SaffronProperComboButton* make() {
    auto* b = new SaffronProperComboButton(frame, root, "Mode", &param);
    b->setPosition(100, 40);
    return b;
  }
  // The range 0 to 2 must match the three names from modes(). Starting at 0 makes "Stereo" the
  // first caption.
  Controller::EnumParamMemory param{0, value_range<unsigned int>(0, 2), modes()};
};

TEST_F(SaffronComboButtons, OutlineFillAndCaptionSwitchTogetherWithTheMousePressOnly) {
  SaffronProperComboButton* b = make();
  ASSERT_EQ(b->getSize(), UI::Size(62, 16));
  EXPECT_EQ(b->getCaptionText(), String("Stereo"));
  struct Case {
    const char* what;
    bool mouse, key, enabled;
    unsigned outline, outlineAlpha, fill, fillAlpha, caption, captionAlpha;
  };
  const Case cases[] = {
      {"normal", false, false, true, kOutlineNormal, 0x80, kFillNormal, 0x40, kCaptionNormal, 0xFF},
      {"pressed", true, false, true, kOutlinePressed, 0xFF, kFillPressed, 0xC0, kCaptionPressed, 0x80},
      {"held by the keyboard", false, true, true, kOutlineNormal, 0x80, kFillNormal, 0x40, kCaptionNormal, 0xFF},
      // Disabled: group alpha 135 scales every alpha; 0x80 x 135 / 255 = 67.8, 0x40: 33.9.
      {"disabled", false, false, false, kOutlineNormal, 68, kFillNormal, 34, kCaptionNormal, 135},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One button serves all rows, so each pass sets all three states again; otherwise the pressed
    // row would leak into the keyboard row after it.
    b->setEnabled(c.enabled);
    b->setPressed(c.mouse);
    b->setKeyHeld(c.key);
    button_test::TextRecordingContext dc;
    b->draw(dc);
    ASSERT_EQ(dc.fills.size(), 2u);
    // Rect takes left, right, top, bottom with inclusive edges, so a 62 x 16 button spans columns
    // 0 to 61 and rows 0 to 15. The fill below is inset by one pixel on each side.
    EXPECT_EQ(dc.fills[0].rect, Rect(0, 61, 0, 15));
    EXPECT_EQ(dc.fills[0].style, 0);
    EXPECT_EQ(dc.fills[0].color, c.outline);
    EXPECT_EQ(dc.fills[0].alpha, c.outlineAlpha);
    EXPECT_EQ(dc.fills[1].rect, Rect(1, 60, 1, 14));
    EXPECT_EQ(dc.fills[1].style, 1);
    EXPECT_EQ(dc.fills[1].color, c.fill);
    EXPECT_EQ(dc.fills[1].alpha, c.fillAlpha);
    ASSERT_EQ(dc.texts.size(), 1u);
    EXPECT_EQ(dc.texts[0].text, "Stereo");
    EXPECT_EQ(dc.texts[0].color, c.caption);
    EXPECT_EQ(dc.texts[0].alpha, c.captionAlpha);
    ASSERT_EQ(dc.blits.size(), 2u) << "the two cycle arrows";
    // Disabled arrows end up fainter than the caption: 68 against its 135.
    EXPECT_EQ(dc.blits[0].alpha, c.enabled ? 255u : 68u);
  }
}

TEST_F(SaffronComboButtons, TheLabelStandsLeftOfTheButtonCentredOnIt) {
  SaffronProperComboButton* plain = make();
  ASSERT_EQ(plain->getLabelWindow(), nullptr);
  plain->layoutChildren();  // nothing to place

  SaffronProperComboButton* b = make();
  b->setProperty<String>("Label Text", String("Mode"));
  UI::MultiText* label = b->getLabelWindow();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getProperty<unsigned>("Color").get(), kLabel);
  // A fixed width makes the left edge predictable: the last column is 100 - 6 = 94, so 40 columns
  // start at 94 - 39 = 55.
  label->setBounds(0, 0, 40, label->getHeight());
  struct Case {
    Point offset;
    int x, y;
  };
  const int hl = label->getHeight();
  // The button's top of 40 plus half its height of 16 puts the centre at 48, and half the label
  // height is taken off that. An offset of (-3, 2) moves the left edge to 52 and the top down by
  // 2.
  for (const Case& c : {Case{Point(0, 0), 55, 40 + 8 - hl / 2}, Case{Point(-3, 2), 52, 40 + 8 + 2 - hl / 2}}) {
    b->setProperty<Point>("Label Offset", c.offset);
    b->layoutChildren();
    EXPECT_EQ(label->getRect().left, c.x);
    EXPECT_EQ(label->getRect().right, 100 - 6 + c.offset.x) << "its last column 6 left of the button";
    EXPECT_EQ(label->getRect().top, c.y);
    EXPECT_EQ(label->getWidth(), 40) << "the label keeps its size";
  }
}

TEST_F(SaffronComboButtons, ExtremeLabelOffsetsPlaceTheLabelWithoutOverflow) {
  SaffronProperComboButton* b = make();
  b->setProperty<String>("Label Text", String("Mode"));
  UI::MultiText* label = b->getLabelWindow();
  ASSERT_NE(label, nullptr);
  // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
  // The expected right edges are 94 + 32767 = 32861 and 94 - 32767 = -32673, so an offset counts
  // for at most 32767 either way.
  for (const Point& offset : {Point(2147483647, 2147483647), Point(-2147483647 - 1, -2147483647 - 1)}) {
    b->setProperty<Point>("Label Offset", offset);
    b->layoutChildren();
    EXPECT_EQ(label->getRect().right, 100 - 6 + (offset.x > 0 ? 32767 : -32767));
  }
}

TEST_F(SaffronComboButtons, EachButtonTintsItsOwnCopyOfTheCycleArrows) {
  std::shared_ptr<UI::DIBits> cached = UI::loadEmbeddedImage(String("UI/png/SaffronProperComboButtonCycleLeft.png"));
  ASSERT_TRUE(cached) << "the arrows are in the resources";
  // Read before any button exists, so the comparison at the end can reveal a tint written into the
  // shared image.
  const unsigned before = cached->getPixel(0, 3);
  ASSERT_NE(before >> 24, 0u);
  SaffronProperComboButton* first = make();
  SaffronProperComboButton* second = make();
  canvas->setPaletteColor("ComboButtonCaptionNormalColor", 0xFF00FF00u);
  // Only the second button is notified, so the first must keep the tint it was built with although
  // both use the same canvas palette.
  second->notifyPaletteChanged(false);
  EXPECT_EQ(first->getLeftCycleOverlay()->getPixel(0, 3), (before & 0xFF000000u) | (kCaptionNormal & 0xFFFFFFu));
  EXPECT_EQ(second->getLeftCycleOverlay()->getPixel(0, 3), (before & 0xFF000000u) | 0x00FF00u);
  EXPECT_EQ(second->getRightCycleOverlay()->getPixel(3, 3) & 0xFFFFFFu, 0x00FF00u);
  EXPECT_EQ(cached->getPixel(0, 3), before) << "the cached mask is untouched";
  EXPECT_EQ(second->getPressedImage(), nullptr);
}

TEST_F(SaffronComboButtons, AClickStepsThroughTheValuesWithTheCaptionFollowing) {
  SaffronProperComboButton* b = make();
  b->click();
  EXPECT_EQ(param.get(), 1u);
  EXPECT_EQ(b->getCaptionText(), String("Mid"));
  // The parameter stands at 1 here; two more clicks take it to 2 and then wrap it to 0.
  b->click();
  b->click();
  EXPECT_EQ(param.get(), 0u);
  EXPECT_EQ(b->getCaptionColor(), kCaptionNormal);
  b->setPressed(true);
  EXPECT_EQ(b->getCaptionColor(), kCaptionPressed);
}

}  // namespace
