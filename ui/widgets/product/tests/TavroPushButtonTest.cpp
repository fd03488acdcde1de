/*
 * Checks a push button that shows the image of its option or, with option 0, paints a rounded
 * field, mostly by drawing it into a recording context and comparing what was recorded. The shared
 * fixture sets the palette and makes the buttons; the tests then change state through setters or
 * named properties and draw again. Stored images, colours and sizes are compared too, since some
 * properties act at once and others only at the next paint or the next enabling. Rectangles read
 * left, right, top, bottom with both ends included, so a 100 by 20 button spans 0 to 99 and 0 to
 * 19.
 */
#include "ui/widgets/product/TavroPushButton.h"

#include <memory>
#include <string>
#include <vector>

#include "ui/core/tests/ScratchResources.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/saffron/tests/ButtonTestSupport.h"

namespace {

using UI::ButtonOption;
using UI::Point;
using UI::Rect;
using UI::TavroPushButton;

class TavroPushButtons : public button_test::ButtonFixture {
 protected:
  // The colours have to be in place before any button exists, because a button takes them from the
  // palette while it is made.
  TavroPushButtons() {
    usePalette({{"DialogGreyButtons", 0xC0404448u}, {"BaseColor", 0xFF407FD4u},
                {"PushButtonInactiveColor", 0x80A0A0A0u}});
  }
  // The option comes in as a plain number so that a test can pass values the enumeration does not
  // have, such as 9.
  TavroPushButton* make(const char* caption, unsigned option) {
    return new TavroPushButton(frame, root, "Button", String(caption), static_cast<ButtonOption>(option));
  }
  static std::shared_ptr<UI::DIBits> image(const char* path) { return UI::loadEmbeddedImage(String(path)); }
  // A test image entered into the image cache under a name.
  static std::shared_ptr<UI::DIBits> cached(const char* path, int w, int h) {
    std::shared_ptr<UI::DIBits> bits = UI::DIBits::create(UI::Size(w, h), checked_value<unsigned>(0xFF102030u));
    UI::cacheEmbeddedImage(String(path), bits, 0.0f);
    // Returns what a lookup by name gives, so that a test compares a button's image with the same
    // pointer the button gets from the cache.
    return image(path);
  }
};

TEST_F(TavroPushButtons, IconOptionsShowTheirImageInBothStatesAtItsSizeWithTheCaptionBelow) {
  struct Case {
    unsigned option;
    const char* path;
  };
  const Case cases[] = {{1, "UI/png/checkbutton.png"},
                        {2, "UI/png/xbutton.png"},
                        {3, "UI/png/Dialog/reset_button.png"},
                        {4, "UI/png/Dialog/help_button.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::shared_ptr<UI::DIBits> icon = image(c.path);
    ASSERT_TRUE(icon) << "the icon is in the resources";
    TavroPushButton* b = make("Apply", c.option);
    EXPECT_EQ(b->getButtonOption(), c.option);
    // Shared pointers compare by address, so this holds only if the button uses the very object
    // the lookup returned, not an equal copy.
    EXPECT_EQ(b->getNormalImage(), icon);
    EXPECT_EQ(b->getPressedImage(), icon);
    EXPECT_EQ(b->getSize(), UI::Size(icon->getWidth(), icon->getHeight()));
    b->setBounds(0, 0, 80, 40);
    EXPECT_EQ(b->getSize(), UI::Size(icon->getWidth(), icon->getHeight())) << "the size is fixed";
    EXPECT_TRUE(b->returnKeyActivates);
    // One image serves both states, so both passes expect the same record: a single blit of the
    // whole image at the origin, at full alpha and with no rounded field behind it.
    for (bool pressed : {false, true}) {
      b->setPressed(pressed);
      button_test::TextRecordingContext dc;
      b->draw(dc);
      EXPECT_TRUE(dc.roundRects.empty());
      ASSERT_EQ(dc.blits.size(), 1u);
      EXPECT_EQ(dc.blits[0].at, Point(0, 0));
      EXPECT_EQ(dc.blits[0].source, icon->getRect());
      EXPECT_EQ(dc.blits[0].alpha, 255u);
      ASSERT_EQ(dc.aligned.size(), 1u);
      EXPECT_EQ(dc.aligned[0].landed.top, 27) << "top-aligned 27 pixels down, not centred";
      EXPECT_EQ(dc.aligned[0].vAlign, 0);
      // Only the vertical placement differs from a plain button. Across, the caption is still
      // centred on the icon's width, so just the left edge of the centred rectangle is compared.
      const Rect centredRow = centred("Apply", icon->getWidth(), icon->getHeight());
      EXPECT_EQ(dc.aligned[0].landed.left, centredRow.left);
    }
    delete b;
  }
}

TEST_F(TavroPushButtons, ThePlainButtonIsARoundedGreyFieldWhoseCaptionColourFollowsTheMouse) {
  TavroPushButton* b = make("Cancel", 0);
  EXPECT_EQ(b->getSize(), UI::Size(100, 20));
  EXPECT_FALSE(b->getNormalImage());
  // The group alpha scales each colour's own alpha. The released caption has 0x80, and 128 x 128 /
  // 255 = 64.3 gives 64; the held caption has 0xFF and gives 128.
  b->setGroupAlpha(128);
  struct Case {
    const char* what;
    bool mouse, key;
    unsigned caption, captionAlpha;
  };
  const Case cases[] = {{"released", false, false, 0x80A0A0A0u, 64},
                        {"held by the mouse", true, false, 0xFF407FD4u, 128},
                        {"held by the keyboard keeps the released caption", false, true, 0x80A0A0A0u, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One button runs through all the cases, so both flags are set in every pass. Otherwise the
    // mouse press of the second case would still colour the caption in the third.
    b->setPressed(c.mouse);
    b->setKeyHeld(c.key);
    button_test::TextRecordingContext dc;
    b->draw(dc);
    EXPECT_TRUE(dc.blits.empty());
    ASSERT_EQ(dc.roundRects.size(), 1u);
    EXPECT_EQ(dc.roundRects[0].rect, Rect(0, 99, 0, 19));
    EXPECT_EQ(dc.roundRects[0].style, 1);
    EXPECT_EQ(dc.roundRects[0].color, 0xC0404448u);
    EXPECT_EQ(dc.roundRects[0].alpha, 96u);  // 0xC0 x 128 / 255 = 96.4
    ASSERT_EQ(dc.aligned.size(), 1u);
    EXPECT_EQ(dc.aligned[0].landed, centred("Cancel", 100, 20));
    EXPECT_EQ(dc.aligned[0].color, c.caption);
    EXPECT_EQ(dc.aligned[0].alpha, c.captionAlpha);
  }
  // The caption offset moves the plain caption.
  b->setProperty<Point>("Caption Offset", Point(4, -3));
  button_test::TextRecordingContext moved;
  b->draw(moved);
  ASSERT_EQ(moved.aligned.size(), 1u);
  EXPECT_EQ(moved.aligned[0].landed, centred("Cancel", 100, 20).offset(4, -3));

  // The palette is read once, when the button is made.
  canvas->setPaletteColor("DialogGreyButtons", 0xFF00FF00u);
  b->notifyPaletteChanged(false);
  // Even an explicit palette notice leaves the fill alone, although its palette entry was changed
  // just before.
  EXPECT_EQ(b->getNormalFill(), 0xC0404448u);
}

TEST_F(TavroPushButtons, TheRadiusIsReadAtEachPaintAndTheFillColourSetsBothStates) {
  TavroPushButton* b = make("", 0);
  b->setProperty<unsigned>("Fill Color", 0x80FF0000u);
  EXPECT_EQ(b->getNormalFill(), 0x80FF0000u);
  EXPECT_EQ(b->getPressedFill(), 0x80FF0000u);
  for (bool pressed : {false, true}) {
    b->setPressed(pressed);
    // The sampled pixel lies in the middle of the field, clear of the rounded corners. 255 x 128 /
    // 255 = 128, which is the 0x80 of red expected over opaque black.
    const golden::Pixels pixels = render(b, 0xFF000000u);
    EXPECT_EQ(pixels.at(50, 10), 0xFF800000u) << "pure red at alpha 128 over black";
  }
  // The radius changes after the button has already painted; the next paint must still record
  // exactly one rounded field.
  b->setProperty<unsigned>("Button Edge Radius", 7u);
  widget_test::RecordingDrawContext dc;
  b->draw(dc);
  ASSERT_EQ(dc.roundRects.size(), 1u);
  EXPECT_TRUE(dc.texts.empty());
}

TEST_F(TavroPushButtons, AnyEdgeRadiusDrawsWithinTheButton) {
  TavroPushButton* b = make("", 0);
  b->setProperty<unsigned>("Fill Color", 0xFFFF0000u);
  // 10 is half the button's height and the largest radius that fits, and 100 exceeds the whole
  // height. 0x7FFFFFFF leaves the int range once 300 is added to it, 0x80000000 is the first value
  // an int cannot hold, and 0xFFFFFFFF becomes -1 when converted to int.
  for (unsigned radius : {0u, 4u, 10u, 100u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(radius);
    b->setProperty<unsigned>("Button Edge Radius", radius);
    // Drawn where a frame puts it, so that its coordinates plus the radius could overflow.
    const unsigned centre = drawnAt(b, 300, 200, 50, 10);
    // For larger radii the pixel is not compared; those passes only require that drawing
    // completes.
    if (radius <= 10) { EXPECT_EQ(centre, 0xFFFF0000u); }
  }
}

TEST_F(TavroPushButtons, ExtremeCaptionOffsetsDrawWithoutOverflow) {
  TavroPushButton* b = make("Two\nLines", 0);
  // Two lines are needed here: each is shifted by half a font height on top of the offset, one up
  // and one down, so at either extreme one of them would pass the int range. The smallest int is
  // written as a difference because 2147483648 does not fit an int literal. The drawn pixel is not
  // checked.
  for (const Point& offset : {Point(2147483647, 2147483647), Point(-2147483647 - 1, -2147483647 - 1)}) {
    b->setProperty<Point>("Caption Offset", offset);
    drawnAt(b, 300, 200, 50, 10);
  }
}

// An unknown option is handled differently by time: at construction it is stored as none, while
// the later setter ignores it and keeps the option already there.
TEST_F(TavroPushButtons, AnOptionAbove4IsThePlainButton) {
  TavroPushButton* b = make("Odd", 9);
  EXPECT_EQ(b->getButtonOption(), UI::ButtonOptionNone);
  EXPECT_FALSE(b->getNormalImage());
  EXPECT_EQ(b->getSize(), UI::Size(100, 20));
  button_test::TextRecordingContext dc;
  b->draw(dc);
  EXPECT_EQ(dc.roundRects.size(), 1u);
  ASSERT_EQ(dc.aligned.size(), 1u);
  EXPECT_EQ(dc.aligned[0].landed, centred("Odd", 100, 20)) << "centred, not placed below an icon";
  // A missing image name restores the stored option's images: none.
  b->setProperty<String>("Bits Pressed", String("UI/png/NoSuchImage.png"));
  EXPECT_FALSE(b->getPressedImage());

  // Later, an option above 4 changes nothing.
  TavroPushButton* check = make("", 1);
  // 5 is the first value past the highest option, 4, so this tests the limit itself.
  check->setButtonOption(static_cast<ButtonOption>(5));
  EXPECT_EQ(check->getButtonOption(), UI::ButtonOptionCheck);
  EXPECT_EQ(check->getNormalImage(), image("UI/png/checkbutton.png"));
}

TEST_F(TavroPushButtons, BitsPropertiesReplaceImagesAndAMissingNameRestoresTheOption) {
  // The three images differ in width and height, so the button's size alone tells which one it
  // follows.
  std::shared_ptr<UI::DIBits> normal = cached("UI/png/Test/TavroNormal.png", 30, 12);
  std::shared_ptr<UI::DIBits> pressed = cached("UI/png/Test/TavroPressed.png", 31, 13);
  std::shared_ptr<UI::DIBits> disabled = cached("UI/png/Test/TavroDisabled.png", 32, 14);
  std::shared_ptr<UI::DIBits> check = image("UI/png/checkbutton.png");

  TavroPushButton* b = make("", 1);
  b->setProperty<String>("Bits Pressed", String("UI/png/Test/TavroPressed.png"));
  EXPECT_EQ(b->getPressedImage(), pressed);
  EXPECT_EQ(b->getNormalImage(), check);
  // The size follows the image set last, here the pressed one, although the normal image is still
  // the check icon.
  EXPECT_EQ(b->getSize(), UI::Size(31, 13));
  b->setProperty<String>("Bits Pressed", String("UI/png/NoSuchImage.png"));
  EXPECT_EQ(b->getPressedImage(), check) << "the option's images come back";
  EXPECT_EQ(b->getSize(), UI::Size(check->getWidth(), check->getHeight()));

  TavroPushButton* plain = make("", 0);
  plain->setProperty<String>("Bits Normal", String("UI/png/Test/TavroNormal.png"));
  plain->setProperty<String>("Bits Pressed", String(""));
  EXPECT_EQ(plain->getNormalImage(), normal) << "option 0 leaves the images";

  // "Bits Disabled" shows at once; disabling shows it unfaded, enabling the normal bits.
  plain->setProperty<String>("Bits Disabled", String("UI/png/Test/TavroDisabled.png"));
  EXPECT_EQ(plain->getNormalImage(), disabled);
  // Nothing has disabled the button yet, so the setter has to choose the image again even when the
  // enabled state stays the same. Returning early for an unchanged state would leave the disabled
  // image showing.
  plain->setEnabled(true);
  EXPECT_EQ(plain->getNormalImage(), normal);
  plain->setEnabled(false);
  EXPECT_FALSE(plain->isEnabled());
  EXPECT_EQ(plain->getNormalImage(), disabled);
  // The separate image already marks the disabled state, so the alpha stays at 255 instead of
  // dropping to the disabled alpha.
  EXPECT_EQ(plain->getGroupAlpha(), 255);
  EXPECT_EQ(plain->getSize(), UI::Size(32, 14));
  widget_test::RecordingDrawContext dc;
  plain->draw(dc);
  ASSERT_EQ(dc.blits.size(), 1u);
  EXPECT_EQ(dc.blits[0].alpha, 255u);
  plain->setEnabled(true);
  EXPECT_EQ(plain->getNormalImage(), normal);

  // Without "Bits Disabled" a disabled button fades to its disabled alpha.
  TavroPushButton* faded = make("", 0);
  faded->setEnabled(false);
  EXPECT_EQ(faded->getGroupAlpha(), 135);
}

TEST_F(TavroPushButtons, DisabledAlphaTakesTheLowByte) {
  TavroPushButton* b = make("", 0);
  EXPECT_EQ(b->getDisabledAlpha(), 135);
  b->setProperty<unsigned>("Disabled Alpha", 300u);
  // 300 is 0x12C, and its low byte 0x2C is 44. The value wraps and is not clamped to 255.
  EXPECT_EQ(b->getDisabledAlpha(), 44);
  b->setEnabled(false);
  EXPECT_EQ(b->getGroupAlpha(), 44);
}

TEST_F(TavroPushButtons, StyleSheetDefaultsShowAsValuesButReachOnlyWhatIsReadAtEachPaint) {
  UITest::ScratchResources resources;
  resources.write("UI/StyleSheet.json", R"({"Classes": [{"ClassName": "TavroPushButton", "Properties": [
      {"PropertyName": "Disabled Alpha", "PropertyType": "UInt", "Value": "40"},
      {"PropertyName": "Bits Normal", "PropertyType": "Image", "Value": "UI/png/xbutton.png"},
      {"PropertyName": "Button Edge Radius", "PropertyType": "UInt", "Value": "9"}]}]})");
  // The sheet is loaded before the button is made, so that the button starts out with the styled
  // values as its property values.
  ASSERT_TRUE(canvas->loadStyleSheet());
  TavroPushButton* b = make("", 0);
  EXPECT_EQ(b->getProperty<unsigned>("Disabled Alpha").get(), 40u);
  EXPECT_EQ(b->getDisabledAlpha(), 135) << "the handler sees only later changes";
  EXPECT_EQ(b->getProperty<String>("Bits Normal").get(), String("UI/png/xbutton.png"));
  // The property already reads as the styled path, yet no image is there: a default is not a
  // change, so nothing has triggered the loading.
  EXPECT_FALSE(b->getNormalImage());
  widget_test::RecordingDrawContext dc;
  b->draw(dc);
  ASSERT_EQ(dc.roundRects.size(), 1u);
  b->setProperty<unsigned>("Disabled Alpha", 300u);
  EXPECT_EQ(b->getDisabledAlpha(), 44);
  // Enabling reads "Bits Normal", the styled value included.
  b->setEnabled(true);
  EXPECT_EQ(b->getNormalImage(), image("UI/png/xbutton.png"));
}

TEST_F(TavroPushButtons, ALineFeedGivesTwoLinesHalfAFontHeightAboveAndBelow) {
  // Integer division drops the odd pixel: a line height of 15 would give 7, moving the first line
  // up by 7 and the second down by 7.
  const int half = font()->getLineHeight() / 2;
  struct Case {
    const char* caption;
    std::vector<std::string> lines;  // drawn, top first; "" draws nothing visible
  };
  // Text after a second line feed is not drawn. A line feed at either end still makes two lines,
  // so the empty one is recorded too and the visible one keeps its shift instead of returning to
  // the centre.
  const Case cases[] = {
      {"Save\nAll", {"Save", "All"}},
      {"One\nTwo\nThree", {"One", "Two"}},
      {"Alone\n", {"Alone", ""}},
      {"\nBelow", {"", "Below"}},
  };
  TavroPushButton* b = make("", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    b->setCaptionText(c.caption);
    button_test::TextRecordingContext dc;
    b->draw(dc);
    ASSERT_EQ(dc.aligned.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(dc.aligned[i].text, c.lines[i]);
      // Each line is centred by its own width, so the expected rectangle comes from the line and
      // not from the whole caption.
      const Rect centredLine = centred(c.lines[i].c_str(), 100, 20);
      EXPECT_EQ(dc.aligned[i].landed, centredLine.offset(0, i == 0 ? -half : half));
    }
  }
  // Under an icon the lines keep the 27-pixel offset as their centre.
  TavroPushButton* icon = make("Save\nAll", 2);
  button_test::TextRecordingContext dc;
  icon->draw(dc);
  ASSERT_EQ(dc.aligned.size(), 2u);
  // With a half height of 7 the two lines would start at 20 and 34.
  EXPECT_EQ(dc.aligned[0].landed.top, 27 - half);
  EXPECT_EQ(dc.aligned[1].landed.top, 27 + half);
}

TEST_F(TavroPushButtons, AClickNamesTheUndoStepWithTheUndoValue) {
  TavroPushButton* b = TavroPushButton::create(frame, root, String("Made"));
  EXPECT_EQ(b->getName(), String("Made"));
  EXPECT_EQ(b->getCaptionText(), String(""));
  EXPECT_EQ(b->getButtonOption(), UI::ButtonOptionNone);
  b->setBounds(10, 10, 100, 20);
  std::vector<std::string> steps;
  b->getUndoStepSignal().connect(b, [&steps](const String& s) { steps.push_back(s.StdString()); });
  b->setProperty<String>("UndoPrefix", String("Dither"));
  b->setProperty<String>("UndoUnits", String(" dB"));
  // The step name is the prefix, a colon and space, the undo value and the units. No space is
  // added before the units, so " dB" brings its own.
  b->setProperty<String>("Undo Value", String("Reset"));
  // Press and release fall on the same point inside the button, which spans 10 to 109 and 10 to
  // 29. Together they must name one step, not one each.
  ASSERT_TRUE(mouse(UI::MouseLeftDown, 20, 15));
  mouse(UI::MouseLeftUp, 20, 15);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0], "Dither: Reset dB");
}

}  // namespace
