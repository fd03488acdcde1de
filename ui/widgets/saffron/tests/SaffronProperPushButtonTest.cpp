/*
 * Checks a flat push button of 62 by 16 pixels, mainly through what it draws. Most checks put the
 * button in a state, call draw with a recording context and compare the recorded fills, aligned
 * texts and bitmap blits; the last one renders real pixels. The fixture installs its palette
 * before a button exists, because a button takes its colours when it is made and again when it is
 * told that the palette changed. Group alpha scales the opacities, so the expected numbers are
 * worked out from it.
 */
#include "ui/widgets/saffron/SaffronProperPushButton.h"

#include <memory>

#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/tests/ButtonTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::SaffronProperPushButton;

// The six button colours differ in value and in top byte, so a swapped name or state shows in both
// the recorded colour and the recorded opacity.
class SaffronPushButtons : public button_test::ButtonFixture {
 protected:
  SaffronPushButtons() {
    usePalette({{"ButtonOnTextColor", 0xF0100000u},
                {"ButtonOffTextColor", 0x80200000u},
                {"ButtonOnOutlineColor", 0xE0300000u},
                {"ButtonOffOutlineColor", 0x40400000u},
                {"ButtonOnFillColor", 0xC0500000u},
                {"ButtonOffFillColor", 0x20600000u},
                {"LabelTextColor", 0xFF0000AAu}});
  }
  // The window name stays Go whatever the caption is. No size is passed, so the tests rely on the
  // size the button gives itself.
  SaffronProperPushButton* make(const char* caption = "Go") {
    auto* b = new SaffronProperPushButton(frame, root, "Go", String(caption));
    return b;
  }
};

TEST_F(SaffronPushButtons, OutlineFillAndCaptionFollowTheMouseAndTheKeyboardPress) {
  SaffronProperPushButton* b = make("Go");
  ASSERT_EQ(b->getSize(), UI::Size(62, 16));
  // Mouse and keyboard are separate states: either one switches outline and fill to the on
  // colours, while the caption follows the mouse alone. An example at group alpha 100: the off
  // fill has top byte 0x20 = 32, and 32 x 100 / 255 = 12.55 rounds to 13.
  struct Case {
    const char* what;
    bool mouse, key;
    unsigned char group;
    unsigned outline, outlineAlpha, fill, fillAlpha, text, textAlpha;
  };
  // Alphas are the colour's top byte times group / 255, rounded: 0x80 x 100 / 255 = 50.2.
  const Case cases[] = {
      {"released", false, false, 255, 0x40400000u, 0x40, 0x20600000u, 0x20, 0x80200000u, 0x80},
      {"held by the mouse", true, false, 255, 0xE0300000u, 0xE0, 0xC0500000u, 0xC0, 0xF0100000u, 0xF0},
      {"held by the keyboard: on frame, off caption", false, true, 255, 0xE0300000u, 0xE0, 0xC0500000u, 0xC0,
       0x80200000u, 0x80},
      {"released at group alpha 100", false, false, 100, 0x40400000u, 25, 0x20600000u, 13, 0x80200000u, 50},
      {"held at group alpha 100", true, false, 100, 0xE0300000u, 88, 0xC0500000u, 75, 0xF0100000u, 94},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One button serves the whole table, so all three states are set again for each row; otherwise
    // the key held in the third row would carry over into the fourth.
    b->setPressed(c.mouse);
    b->setKeyHeld(c.key);
    b->setGroupAlpha(c.group);
    button_test::TextRecordingContext dc;
    b->draw(dc);
    ASSERT_EQ(dc.fills.size(), 2u);
    // Rect takes left, right, top, bottom and includes the last column and row, so 62 by 16 pixels
    // are 0 to 61 and 0 to 15. The outline, style 0, comes first; the fill, style 1, starts one
    // pixel further in and leaves the outline uncovered.
    EXPECT_EQ(dc.fills[0].rect, Rect(0, 61, 0, 15));
    EXPECT_EQ(dc.fills[0].style, 0);
    // The recorded colour keeps its top byte unscaled; the opacity that results from the group
    // alpha is recorded apart from it.
    EXPECT_EQ(dc.fills[0].color, c.outline);
    EXPECT_EQ(dc.fills[0].alpha, c.outlineAlpha);
    EXPECT_EQ(dc.fills[1].rect, Rect(1, 60, 1, 14));
    EXPECT_EQ(dc.fills[1].style, 1);
    EXPECT_EQ(dc.fills[1].color, c.fill);
    EXPECT_EQ(dc.fills[1].alpha, c.fillAlpha);
    ASSERT_EQ(dc.aligned.size(), 1u);
    EXPECT_EQ(dc.aligned[0].text, "Go");
    EXPECT_EQ(dc.aligned[0].landed, centred("Go", 62, 16));
    EXPECT_EQ(dc.aligned[0].color, c.text);
    EXPECT_EQ(dc.aligned[0].alpha, c.textAlpha);
    EXPECT_TRUE(dc.texts.empty());
  }
}

TEST_F(SaffronPushButtons, TheCaptionStaysCentredAndShortensOnlyWithTheEllipsisOption) {
  SaffronProperPushButton* b = make("A caption far wider than the button");
  b->setProperty<Point>("Caption Offset", Point(7, 5));
  button_test::TextRecordingContext plain;
  b->draw(plain);
  ASSERT_EQ(plain.aligned.size(), 1u);
  EXPECT_EQ(plain.aligned[0].text, "A caption far wider than the button");
  EXPECT_EQ(plain.aligned[0].landed, centred("A caption far wider than the button", 62, 16))
      << "the offset has no effect";
  // Centring a text wider than the button puts its left edge before column 0, so it runs out on
  // both sides.
  EXPECT_LT(plain.aligned[0].landed.left, 0);

  b->setEllipsisEnabled(true);
  button_test::TextRecordingContext shortened;
  b->draw(shortened);
  ASSERT_EQ(shortened.aligned.size(), 1u);
  const std::string& t = shortened.aligned[0].text;
  // Guards the substr below: with fewer than three characters, size() - 3 would wrap round to a
  // huge offset and substr would throw.
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t.substr(t.size() - 3), "...");
  EXPECT_LE(font()->getTextWidth(String(t.c_str())), 62);
  EXPECT_GE(shortened.aligned[0].landed.left, 0);

  b->setCaptionText("Go");
  button_test::TextRecordingContext fits;
  b->draw(fits);
  ASSERT_EQ(fits.aligned.size(), 1u);
  EXPECT_EQ(fits.aligned[0].text, "Go") << "a caption that fits is left whole";

  b->setCaptionText("");
  button_test::TextRecordingContext empty;
  b->draw(empty);
  // An empty caption makes no text call at all, while outline and fill are still drawn.
  EXPECT_TRUE(empty.aligned.empty());
  EXPECT_EQ(empty.fills.size(), 2u);
}

TEST_F(SaffronPushButtons, APrerenderedCaptionIsCentredAtTheWindowAlphaAndIgnoresThePress) {
  SaffronProperPushButton* b = make("Go");
  b->setProperty<bool>("Enable Pre-rendered Caption Text", true);
  b->setProperty<unsigned>("Caption Color", 0xFF00FF00u);
  b->setGroupAlpha(200);
  for (bool pressed : {false, true}) {
    b->setPressed(pressed);
    button_test::TextRecordingContext dc;
    b->draw(dc);
    EXPECT_TRUE(dc.aligned.empty());
    ASSERT_EQ(dc.blits.size(), 1u);
    const std::shared_ptr<UI::DIBits>& bitmap = b->getPrerenderedCaption();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(dc.blits[0].at, Point((62 - bitmap->getWidth()) / 2, (16 - bitmap->getHeight()) / 2));
    // The group alpha is used as it is. Scaled by the off text colour's top byte too, 0x80 x 200 /
    // 255, it would be about 100.
    EXPECT_EQ(dc.blits[0].alpha, 200u);
    // The mask drops the top byte, so the check depends on the colour and not on how opaque the
    // middle pixel is.
    EXPECT_EQ(bitmap->getPixel(bitmap->getWidth() / 2, bitmap->getHeight() / 2) & 0x00FFFFFFu,
              0x0000FF00u) << "coloured with the push button's caption colour";
  }
}

TEST_F(SaffronPushButtons, DisabledItFadesToGroupAlpha68) {
  SaffronProperPushButton* b = make();
  EXPECT_EQ(b->getDisabledAlpha(), 68);
  b->setEnabled(false);
  EXPECT_EQ(b->getGroupAlpha(), 68);
  EXPECT_EQ(b->getEffectiveAlpha(), 68);
  b->setEnabled(true);
  EXPECT_EQ(b->getGroupAlpha(), 255);
}

TEST_F(SaffronPushButtons, ThePaletteRefreshRereadsColoursAndRecoloursTheLabel) {
  SaffronProperPushButton* b = make();
  EXPECT_EQ(b->getOnTextColor(), 0xF0100000u);
  EXPECT_EQ(b->getOffFillColor(), 0x20600000u);
  // The caption Go does not serve as the accessibility text; that comes from the label, which
  // exists once "Label Text" is set.
  EXPECT_EQ(b->getAccessibilityText(), String("")) << "no label window";
  b->setProperty<String>("Label Text", String("Mode"));
  ASSERT_NE(b->getLabelWindow(), nullptr);
  EXPECT_EQ(b->getAccessibilityText(), String("Mode"));
  EXPECT_EQ(b->getLabelWindow()->getProperty<unsigned int>("Color").get(), 0xFF0000AAu);

  // The canvas palette changes at once, but the button keeps the colours it has read until
  // notifyPaletteChanged.
  canvas->setPaletteColor("ButtonOffFillColor", 0xFF123456u);
  canvas->setPaletteColor("LabelTextColor", 0xFF00AA00u);
  EXPECT_EQ(b->getOffFillColor(), 0x20600000u) << "read only in the refresh";
  b->notifyPaletteChanged(false);
  EXPECT_EQ(b->getOffFillColor(), 0xFF123456u);
  EXPECT_EQ(b->getLabelWindow()->getProperty<unsigned int>("Color").get(), 0xFF00AA00u);
  canvas->setPalette(new UI::Palette());
  b->notifyPaletteChanged(false);
  EXPECT_EQ(b->getOnOutlineColor(), 0u) << "a missing name reads 0";
}

TEST_F(SaffronPushButtons, EachButtonTintsItsOwnCopyOfACachedIcon) {
  const String path("UI/png/Test/SaffronPushIcon.png");
  std::shared_ptr<UI::DIBits> cached = UI::DIBits::create(UI::Size(6, 4), checked_value<unsigned>(0x7F808080u));
  UI::cacheEmbeddedImage(path, cached, 0.0f);
  // The loader hands out the cached object itself, so a button that tinted it in place would
  // change it for both buttons.
  ASSERT_EQ(UI::loadEmbeddedImage(path), cached);

  SaffronProperPushButton* red = make();
  SaffronProperPushButton* blue = make();
  std::shared_ptr<UI::DIBits> pressed = UI::DIBits::create(UI::Size(6, 4), checked_value<unsigned>(0xFF010203u));
  red->setImages(UI::loadEmbeddedImage(path), pressed, Point(0, 0), Point(0, 0));
  blue->setImages(UI::loadEmbeddedImage(path), pressed, Point(0, 0), Point(0, 0));
  red->setProperty<unsigned>("Caption Color", 0xFFFF0000u);
  blue->setProperty<unsigned>("Caption Color", 0xFF0000FFu);
  // The icons were set before the caption colour, so the tint is checked after the colour is set
  // and the refresh has run.
  red->notifyPaletteChanged(false);
  blue->notifyPaletteChanged(false);

  ASSERT_TRUE(red->getImage() && blue->getImage());
  EXPECT_EQ(red->getImage()->getPixel(2, 2), 0x7FFF0000u) << "colour replaced, alpha kept";
  EXPECT_EQ(blue->getImage()->getPixel(2, 2), 0x7F0000FFu);
  EXPECT_EQ(cached->getPixel(2, 2), 0x7F808080u) << "the cached image is left as it is";
  EXPECT_EQ(pressed->getPixel(2, 2), 0xFF010203u) << "the pressed icon is not tinted";
  EXPECT_EQ(red->getPressedImage(), pressed);

  // The icon follows the caption, at the text colour's alpha byte scaled by the window.
  red->setGroupAlpha(128);
  button_test::TextRecordingContext dc;
  red->draw(dc);
  ASSERT_EQ(dc.blits.size(), 1u);
  // The 6 by 4 icon is centred: (62 - 6) / 2 = 28 and (16 - 4) / 2 = 6.
  EXPECT_EQ(dc.blits[0].at, Point(28, 6));
  EXPECT_EQ(dc.blits[0].alpha, 64u);  // 0x80 x 128 / 255 = 64.25
  red->setPressed(true);
  EXPECT_EQ(red->getImageAlpha(), 120);  // 0xF0 x 128 / 255 = 120.5 in single precision
}

TEST_F(SaffronPushButtons, RenderedItIsAFlatFramedBox) {
  // Replaces the fixture's palette before the button is made. The colours are opaque, so the
  // pixels can be compared with them exactly, and the empty caption leaves the middle pixel to the
  // fill.
  usePalette({{"ButtonOffOutlineColor", 0xFFFFFFFFu}, {"ButtonOffFillColor", 0xFF3C78B4u},
              {"ButtonOffTextColor", 0xFFFFFFFFu}});
  SaffronProperPushButton* b = make("");
  const golden::Pixels pixels = render(b);
  EXPECT_EQ(pixels.at(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(pixels.at(61, 15), 0xFFFFFFFFu);
  EXPECT_EQ(pixels.at(1, 1), 0xFF3C78B4u);
  EXPECT_EQ(pixels.at(60, 14), 0xFF3C78B4u);
  EXPECT_EQ(pixels.at(30, 8), 0xFF3C78B4u);
}

}  // namespace
