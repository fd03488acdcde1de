/*
 * Checks how the check box lays out, colours, draws and toggles. A fixture sets a palette, then
 * builds boxes under a common root, bound to one bool parameter. Tests change the parameter, a
 * property or the palette on a finished box and read back its state or the calls it makes on a
 * recording draw context. The last one renders pixels and compares them with a computed blend. The
 * palette must be set before a box is built, because the box tints its images then.
 */
#include "ui/widgets/saffron/SaffronProperCheckBox.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/saffron/tests/ButtonTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::SaffronProperCheckBox;

// The top bytes serve as the unchecked alphas, 0x60 for the outline and 0x30 for the fill.
// kPrimary is opaque, so an unchecked outline in that colour has alpha 0xFF.
constexpr unsigned kOutline = 0x60F0F0F0u, kFill = 0x303C78B4u, kPrimary = 0xFF20A0E0u;

class SaffronCheckBoxes : public button_test::ButtonFixture {
 protected:
  // The two integers are the alphas of the checked look and stand in for the colours' own alpha
  // bytes.
  SaffronCheckBoxes() {
    usePalette({{"CheckBoxOutlineColor", kOutline},
                {"CheckBoxFillColor", kFill},
                {"TouchscreenPrimaryColor", kPrimary},
                {"ButtonOutlineColor", 0xFF00FF00u},
                {"ButtonFillColor", 0x11223344u},
                {"LabelTextColor", 0xFFDDDDDDu}},
               {{"CheckBoxCheckedOutlineAlpha", 200}, {"CheckBoxCheckedFillAlpha", 217}});
  }
  // This body runs before param is destroyed, so root is deleted while the parameter its boxes
  // were given still exists. The null leaves the base class no pointer to the deleted root.
  ~SaffronCheckBoxes() override {
    delete root;
    root = nullptr;
  }
  // Boxes made in the same test share param. The position (20, 30) is the origin for the label
  // positions and the click point expected below.
  SaffronProperCheckBox* make(const char* label, SaffronProperCheckBox::Traits traits = {}) {
    auto* box = new SaffronProperCheckBox(frame, root, "Link", String(label), &param, traits);
    box->setPosition(20, 30);
    return box;
  }
  Controller::BoolParamMemory param{false};
};

TEST_F(SaffronCheckBoxes, TheSquareIsOutlinedAndFilledInsetByOneOrTwoByTheLook) {
  struct Case {
    const char* what;
    bool inverted, value;
    unsigned char group;
    // Edges are inclusive, so inset 1 gives a fill of 1 to 14, 14 pixels wide, and inset 2 one of
    // 2 to 13, 12 wide.
    int inset;
    unsigned outlineAlpha, fillAlpha;
  };
  const Case cases[] = {
      {"unchecked", false, false, 255, 1, 0x60, 0x30},
      {"checked", false, true, 255, 2, 200, 217},
      {"inverted, false shows checked", true, false, 255, 2, 200, 217},
      {"inverted, true shows unchecked", true, true, 255, 1, 0x60, 0x30},
      {"checked at group alpha 128", false, true, 128, 2, 100, 109},  // 200 x 128 / 255 = 100.4, 217: 108.9
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaffronProperCheckBox::Traits traits;
    traits.inverted = c.inverted;
    SaffronProperCheckBox* box = make("", traits);
    EXPECT_FALSE(box->getLinkOverlayImage());
    EXPECT_FALSE(box->getFillImage());
    param.set(c.value);
    box->setGroupAlpha(c.group);
    widget_test::RecordingDrawContext dc;
    box->draw(dc);
    ASSERT_EQ(dc.fills.size(), 2u);
    EXPECT_EQ(dc.fills[0].rect, Rect(0, 15, 0, 15));
    EXPECT_EQ(dc.fills[0].style, 0);
    EXPECT_EQ(dc.fills[0].color, kOutline);
    EXPECT_EQ(dc.fills[0].alpha, c.outlineAlpha);
    EXPECT_EQ(dc.fills[1].rect, Rect(c.inset, 15 - c.inset, c.inset, 15 - c.inset));
    EXPECT_EQ(dc.fills[1].style, 1);
    EXPECT_EQ(dc.fills[1].color, kFill);
    EXPECT_EQ(dc.fills[1].alpha, c.fillAlpha);
    EXPECT_TRUE(dc.blits.empty());
    // Each case ends with its box, so a single box is bound to param while the next case sets it.
    delete box;
  }
}

TEST_F(SaffronCheckBoxes, TheFillImageReplacesTheFillWhenCheckedAndTheOutlineTakesThePrimaryColour) {
  SaffronProperCheckBox::Traits traits;
  traits.filledImage = true;
  traits.linkOverlay = true;
  SaffronProperCheckBox* box = make("", traits);
  ASSERT_TRUE(box->getFillImage());
  ASSERT_TRUE(box->getLinkOverlayImage());
  EXPECT_EQ(box->getImageOffset(), Point(2, 2));
  for (bool checked : {false, true}) {
    SCOPED_TRACE(checked ? "checked" : "unchecked");
    param.set(checked);
    widget_test::RecordingDrawContext dc;
    box->draw(dc);
    // With a fill image the style 1 fill is left out even when unchecked, so the outline is the
    // only fill call.
    ASSERT_EQ(dc.fills.size(), 1u) << "no drawn fill";
    EXPECT_EQ(dc.fills[0].color, kPrimary);
    EXPECT_EQ(dc.fills[0].alpha, checked ? 200u : 0xFFu);
    // The link overlay in both looks, the fill image only checked, each at the fill alpha.
    ASSERT_EQ(dc.blits.size(), checked ? 2u : 1u);
    for (const auto& blit : dc.blits) {
      EXPECT_EQ(blit.at, Point(2, 2));
      EXPECT_EQ(blit.alpha, checked ? 217u : 0x30u);
    }
    // The overlay is drawn first and the fill image over it, so the order of the blits is part of
    // the look.
    EXPECT_EQ(dc.blits[0].source, box->getLinkOverlayImage()->getRect());
    if (checked) { EXPECT_EQ(dc.blits[1].source, box->getFillImage()->getRect()); }
  }
}

TEST_F(SaffronCheckBoxes, EachBoxTintsItsOwnCopyOfTheCachedImages) {
  std::shared_ptr<UI::DIBits> cachedFill = UI::loadEmbeddedImage(String("UI/png/CheckBox_Fill.png"));
  std::shared_ptr<UI::DIBits> cachedLink = UI::loadEmbeddedImage(String("UI/png/CheckboxLinkOverlay.png"));
  ASSERT_TRUE(cachedFill && cachedLink) << "the masks are in the resources";
  const unsigned fillBefore = cachedFill->getPixel(5, 5);
  SaffronProperCheckBox::Traits traits;
  traits.filledImage = true;
  traits.linkOverlay = true;
  SaffronProperCheckBox* first = make("", traits);
  canvas->setPaletteColor("TouchscreenPrimaryColor", 0xFFFF0000u);
  SaffronProperCheckBox* second = make("", traits);
  // Tinting replaces the colour bytes and keeps the mask's alpha byte. The first box was built
  // before the palette turned red, so it has 20A0E0 and the second FF0000.
  EXPECT_EQ(first->getFillImage()->getPixel(5, 5), (fillBefore & 0xFF000000u) | (kPrimary & 0x00FFFFFFu));
  EXPECT_EQ(second->getFillImage()->getPixel(5, 5), (fillBefore & 0xFF000000u) | 0x00FF0000u);
  EXPECT_EQ(cachedFill->getPixel(5, 5), fillBefore) << "the cached mask keeps its colour";
  EXPECT_NE(first->getFillImage(), cachedFill);
  // Pixels with alpha 0 are skipped, as their colour cannot be seen. The expected 0x00FF00 is the
  // palette's ButtonOutlineColor.
  for (int y = 0; y < cachedLink->getHeight(); ++y)
    for (int x = 0; x < cachedLink->getWidth(); ++x)
      if (cachedLink->getPixel(x, y) >> 24) {
        EXPECT_EQ(first->getLinkOverlayImage()->getPixel(x, y) & 0xFFFFFFu, 0x00FF00u);
      }
  // A palette refresh does not tint again.
  first->notifyPaletteChanged(false);
  // The palette holds red by now, so a second tint would show as 0xFF0000 here.
  EXPECT_EQ(first->getFillImage()->getPixel(5, 5) & 0xFFFFFFu, kPrimary & 0xFFFFFFu);
}

TEST_F(SaffronCheckBoxes, TheBoxFitsItsLabelAndTheLabelFollowsOffsetsMetricsAndThePalette) {
  SaffronProperCheckBox* bare = make("");
  EXPECT_EQ(bare->getSize(), UI::Size(16, 16));
  SaffronProperCheckBox* box = make("Link Bands");
  UI::MultiText* label = box->getLabelWindow();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(box->getSize(), UI::Size(16 + 4 + label->getWidth(), 16));
  EXPECT_EQ(box->getAccessibilityText(), String("Link Bands"));
  // The label is centred on the square's middle, 8 below the box's top at 30, then moved down by
  // one. A label 14 pixels high would start at 30 + 8 - 7 + 1 = 32.
  const int top = 30 + 8 - label->getHeight() / 2 + 1;
  EXPECT_EQ(label->getRect().left, 20 + 16 + 4);
  EXPECT_EQ(label->getRect().top, top);

  // The cases run in order on one box, each on the state the previous one left. dx and dy are the
  // total offsets after the step, not the change it makes.
  struct Case {
    const char* what;
    std::function<void()> act;
    int dx, dy;
  };
  const Case cases[] = {
      {"Label X Offset", [&] { box->setProperty<int>("Label X Offset", 5); }, 5, 0},
      {"metric 1 is the y offset", [&] { box->setMetric(1, -2, true); }, 5, -2},
      {"metric 0 is the x offset", [&] { box->setMetric(0, 7, true); }, 7, -2},
      {"metric 2 is ignored", [&] { box->setMetric(2, 40, true); }, 7, -2},
      {"the palette's x offset overrides the property at each refresh",
       [&] {
         // The x offset 7 gives way to the palette's 3, while y has no palette value here and
         // stays at -2.
         canvas->setPaletteInt("CheckBoxLabelXOffsetInt", checked_value<int>(3));
         box->notifyPaletteChanged(false);
       },
       3, -2},
      {"and again after a later property change",
       [&] {
         box->setProperty<int>("Label X Offset", 9);
         box->notifyPaletteChanged(false);
       },
       3, -2},
      {"a palette without the integers leaves the offsets",
       [&] {
         // An empty value takes the integer out of the palette. The refresh then has nothing to
         // write, so x keeps its last 3 and y takes the 1 set as a property.
         canvas->setPaletteInt("CheckBoxLabelXOffsetInt", checked_value<int>());
         box->setProperty<int>("Label Y Offset", 1);
         box->notifyPaletteChanged(false);
       },
       3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    EXPECT_EQ(label->getRect().left, 20 + 16 + 4 + c.dx);
    EXPECT_EQ(label->getRect().top, top + c.dy);
  }
  EXPECT_EQ(box->getProperty<int>("Label Y Offset").get(), 1);
}

TEST_F(SaffronCheckBoxes, ExtremeLabelOffsetsPlaceTheLabelWithoutOverflow) {
  SaffronProperCheckBox* box = make("Link");
  UI::MultiText* label = box->getLabelWindow();
  // The offset is limited to 32767 either way, so the label's left edge becomes 40 + 32767 = 32807
  // or 40 - 32767 = -32727. The lowest int is written as a subtraction because 2147483648 does not
  // fit an int.
  for (int offset : {2147483647, -2147483647 - 1}) {
    box->setProperty<int>("Label X Offset", offset);
    box->setMetric(1, offset, true);
    EXPECT_EQ(label->getRect().left, 20 + 16 + 4 + (offset > 0 ? 32767 : -32767));
  }
}

TEST_F(SaffronCheckBoxes, TheLabelTakesItsOwnColourAndTheBoxTheButtonFill) {
  SaffronProperCheckBox* box = make("Link");
  UI::MultiText* label = box->getLabelWindow();
  EXPECT_EQ(box->getProperty<unsigned>("Label Color").get(), 0xFFDDDDDDu);
  EXPECT_EQ(label->getProperty<unsigned>("Color").get(), 0xFFDDDDDDu);
  EXPECT_EQ(box->getProperty<unsigned>("Color").get(), 0x11223344u);
  box->setProperty<unsigned>("Label Color", 0xFF336699u);
  EXPECT_EQ(label->getProperty<unsigned>("Color").get(), 0xFF336699u) << "at once";
  param.set(true);
  box->setProperty<unsigned>("Color", 0xFFFFFFFFu);
  EXPECT_EQ(label->getProperty<unsigned>("Color").get(), 0xFF336699u) << "no automatic label colour";
  // The refresh puts the palette's button fill back into the box's own colour, but a label colour
  // that was set explicitly survives it.
  box->notifyPaletteChanged(false);
  EXPECT_EQ(label->getProperty<unsigned>("Color").get(), 0xFF336699u);
  EXPECT_EQ(box->getProperty<unsigned>("Color").get(), 0x11223344u);
}

TEST_F(SaffronCheckBoxes, DisablingDimsTheBoxAndItsLabelTo50) {
  SaffronProperCheckBox* box = make("Link");
  UI::MultiText* label = box->getLabelWindow();
  box->setEnabled(false);
  EXPECT_EQ(box->getGroupAlpha(), 50);
  EXPECT_EQ(label->getOwnAlpha(), 50);
  box->setEnabled(true);
  EXPECT_EQ(box->getGroupAlpha(), 255);
  EXPECT_EQ(label->getOwnAlpha(), 255);
  label->setGroupAlpha(180);
  box->updateLabelAlpha();
  EXPECT_EQ(label->getOwnAlpha(), 180) << "enabled, the label's own alpha is its group alpha";
}

TEST_F(SaffronCheckBoxes, AClickTogglesTheParameterAndNamesTheStep) {
  SaffronProperCheckBox* box = make("Link");
  std::vector<std::string> steps;
  box->getUndoStepSignal().connect(box, [&steps](const String& s) { steps.push_back(s.StdString()); });
  box->setProperty<String>("UndoPrefix", String("Link"));
  // The point lies at (5, 5) inside the box. Press and release together make one toggle and one
  // step, named by the prefix and the new state.
  ASSERT_TRUE(mouse(UI::MouseLeftDown, 25, 35));
  mouse(UI::MouseLeftUp, 25, 35);
  EXPECT_TRUE(param.get());
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0], "Link: On");
}

TEST_F(SaffronCheckBoxes, UnderTheSaffronPaletteCheckingShrinksTheInteriorAndMakesItAlmostOpaque) {
  // This replaces the fixture's palette and must come before make, so that the box is built with
  // these colours.
  canvas->setPalette(new UI::SaffronPalette());
  SaffronProperCheckBox* box = make("");
  // Blends one colour channel over the grey 0x20 background; the 127 rounds to nearest. White at
  // alpha 0xBF gives (255 x 191 + 32 x 64 + 127) / 255 = 199.
  auto over = [](unsigned color, unsigned alpha, int shift) {
    return (((color >> shift) & 0xFF) * alpha + ((0xFF202020u >> shift) & 0xFF) * (255 - alpha) + 127) / 255;
  };
  struct Case {
    bool checked;
    unsigned edgeAlpha, gapAlpha, innerAlpha;  // outline, pixel (1, 1), pixel (2, 2)
  };
  // Pixel (1, 1) tells the insets apart. Unchecked, the fill starts there and shows at 0x59;
  // checked, it starts at 2, so the pixel lies between outline and fill and shows the bare
  // background, hence alpha 0.
  for (const Case& c : {Case{false, 0xBF, 0x59, 0x59}, Case{true, 255, 0, 217}}) {
    SCOPED_TRACE(c.checked ? "checked" : "unchecked");
    param.set(c.checked);
    const golden::Pixels pixels = render(box);
    for (int s : {0, 8, 16}) {
      // Within the blender's rounding.
      EXPECT_NEAR((pixels.at(0, 0) >> s) & 0xFF, over(0xFFFFFFu, c.edgeAlpha, s), 3);
      EXPECT_NEAR((pixels.at(1, 1) >> s) & 0xFF, over(0xBFEAFFu, c.gapAlpha, s), 3);
      EXPECT_NEAR((pixels.at(8, 8) >> s) & 0xFF, over(0xBFEAFFu, c.innerAlpha, s), 3);
    }
  }
}

}  // namespace
