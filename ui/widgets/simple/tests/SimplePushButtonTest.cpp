/*
 * Checks the plain push button through recorded draw calls, rendered pixels, golden images and
 * simulated mouse events. The pressed look decides the fill's opacity and the border style, and
 * both are settled during painting, so the tests set the state, draw, and only then read the
 * borders. Whether the button looks pressed comes from its pressed state, the mouse capture and
 * its mode together. Rectangles are written left, right, top, bottom with both ends included.
 */
#include <string>
#include <typeinfo>
#include <vector>

#include "ui/core/CreationHooks.h"
#include "ui/core/Frame.h"
#include "ui/core/WindowFactory.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/simple/SimplePushButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Borders;
using UI::Point;
using UI::Rect;
using UI::SimplePushButton;

class SimplePushButtons : public widget_test::WidgetFixture {
 protected:
  SimplePushButtons() { useTestFonts(); }
  // No bounds are given, so the button keeps its default size of 100 by 20, on which the expected
  // rectangles depend.
  SimplePushButton* make(const char* caption = "") {
    auto* b = new SimplePushButton(frame, root, "Button", checked_value<String>(String(caption)),
                                   checked_value<String>());
    return b;
  }
  // Blends a colour at an alpha over the render background, as the fill does.
  static unsigned channelOver(unsigned color, unsigned alpha, int shift) {
    const unsigned c = (color >> shift) & 0xFF, b = (0xFF202020u >> shift) & 0xFF;
    // Adding 127 rounds to the nearest value instead of down. For 0x88 at alpha 191 over 0x20 this
    // is (136 * 191 + 32 * 64 + 127) / 255 = 110.
    return (c * alpha + b * (255 - alpha) + 127) / 255;
  }
};

TEST_F(SimplePushButtons, ReleasedAndPressedFillsAndFrames) {
  SimplePushButton* b = make();
  ASSERT_EQ(b->getSize(), UI::Size(100, 20));
  EXPECT_EQ(b->getTypeName(), String("PushButton"));
  struct Case {
    const char* what;
    bool pressed;
    unsigned fillAlpha;
    Rect frame;
    Borders::BorderStyle style;
    size_t shadowLines;
  };
  // Released, the border covers the full 100 by 20, shadow included. Pressed, it gives up the two
  // columns and rows of the shadow and ends at 97 and 17.
  const Case cases[] = {
      {"released: the fill fades by 64, the frame has its shadow", false, 191, Rect(0, 99, 0, 19),
       Borders::RoundedRectShadowBottomRight, 5},
      {"pressed: the fill strengthens, the frame shrinks and loses its shadow", true, 255, Rect(0, 97, 0, 17),
       Borders::RoundedRect, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b->setPressed(c.pressed);
    widget_test::RecordingDrawContext dc;
    b->draw(dc);
    ASSERT_EQ(dc.roundRects.size(), 1u);
    // The fill is the same in both states and lies one pixel inside the round frame, which runs
    // from 0 to 97 and 0 to 17.
    EXPECT_EQ(dc.roundRects[0].rect, Rect(1, 96, 1, 16));
    EXPECT_EQ(dc.roundRects[0].style, 1);
    EXPECT_EQ(dc.roundRects[0].color, 0xFF888888u);
    EXPECT_EQ(dc.roundRects[0].alpha, c.fillAlpha);
    // Read after draw, because painting is what gives the borders their style for the current
    // state.
    EXPECT_EQ(b->getBorders().getRect(), c.frame);
    EXPECT_EQ(b->getBorders().getStyle(), c.style);
    EXPECT_EQ(b->getBorders().getColor().get(), 0xFF000000u);
    ASSERT_EQ(dc.roundFrames.size(), 1u);
    EXPECT_EQ(dc.roundFrames[0].rect, Rect(0, 97, 0, 17)) << "the round frame stops short of the shadow";
    EXPECT_EQ(dc.roundFrames[0].color, 0xFF000000u);
    EXPECT_EQ(dc.lines.size(), c.shadowLines);
    EXPECT_TRUE(dc.texts.empty());

    const golden::Pixels pixels = render(b);
    // The points lie well inside the fill and the button has no caption, so nothing but fill and
    // background mixes there. The shifts cover the three colour channels and leave out alpha; a
    // difference of 1 allows for rounding.
    for (const Point& p : {Point(3, 8), Point(50, 3), Point(94, 14)})
      for (int shift : {0, 8, 16})
        EXPECT_NEAR((pixels.at(p.x, p.y) >> shift) & 0xFF, channelOver(0xFF888888u, c.fillAlpha, shift), 1)
            << p.x << "," << p.y;
    EXPECT_TRUE(matchesGolden(pixels, c.pressed ? "simple-push-button-pressed" : "simple-push-button"));
  }
}

TEST_F(SimplePushButtons, OwnFillColoursTakeTheFullOpacityNotTheirAlphaByte) {
  SimplePushButton* b = make();
  root->setGroupAlpha(200);
  b->setColorFillOff(0x80102030u);
  b->setColorFillOn(0xFF405060u);
  widget_test::RecordingDrawContext released;
  b->draw(released);
  ASSERT_EQ(released.roundRects.size(), 1u);
  EXPECT_EQ(released.roundRects[0].color, 0x80102030u);
  // An own colour skips the step of 64 that the base fill takes: released, the base fill would be
  // at 200 - 64 = 136. Pressed, the own colour stays at 200 as well.
  EXPECT_EQ(released.roundRects[0].alpha, 200u);
  b->setPressed(true);
  widget_test::RecordingDrawContext pressed;
  b->draw(pressed);
  EXPECT_EQ(pressed.roundRects[0].color, 0xFF405060u);
  EXPECT_EQ(pressed.roundRects[0].alpha, 200u);

  root->setGroupAlpha(255);
  b->setPressed(false);
  const golden::Pixels pixels = render(b);
  // If the byte 0x80 counted, the background would show through at about half strength; the pixel
  // is the plain colour instead.
  EXPECT_EQ(pixels.at(50, 8), 0xFF102030u) << "the colour's own alpha byte has no effect";
}

TEST_F(SimplePushButtons, WithoutOwnFillsTheBaseFillFollowsOpacity) {
  SimplePushButton* b = make();
  b->setProperty<unsigned int>("Fill Color", 0xFF00FF00u);
  struct Case {
    unsigned char group;
    bool pressed;
    unsigned alpha;
  };
  // Released subtracts 64 from the group opacity and pressed adds 64, both held within 0 to 255:
  // 40 gives 0, 100 gives 36 or 164, and 220 pressed gives 255 rather than 284.
  const Case cases[] = {{40, false, 0}, {100, false, 36}, {100, true, 164}, {220, true, 255}};
  for (const Case& c : cases) {
    root->setGroupAlpha(c.group);
    b->setPressed(c.pressed);
    widget_test::RecordingDrawContext dc;
    b->draw(dc);
    ASSERT_EQ(dc.roundRects.size(), 1u);
    EXPECT_EQ(dc.roundRects[0].color, 0xFF00FF00u);
    EXPECT_EQ(dc.roundRects[0].alpha, c.alpha) << int(c.group) << (c.pressed ? " pressed" : " released");
  }
}

TEST_F(SimplePushButtons, TheCaptionIsCentredInTheFirstFontAndStaysWhenPressed) {
  UI::Font* font = canvas->getFont(checked_value<unsigned int>(0u));
  ASSERT_NE(font, nullptr);
  SimplePushButton* b = make("Load");
  b->setCaptionColor(0xFF0000FFu);
  widget_test::RecordingDrawContext released;
  b->draw(released);
  ASSERT_EQ(released.texts.size(), 1u);
  // 98 by 18 is the round frame without its shadow. Centring in that area instead of the full 100
  // by 20 keeps the caption in place when the shadow goes away.
  const Point at((98 - font->getTextWidth(String("Load"))) / 2, (18 - font->getLineHeight()) / 2);
  EXPECT_EQ(released.texts[0].at, at);
  EXPECT_EQ(released.texts[0].text, "Load");
  EXPECT_EQ(released.texts[0].color, 0xFF0000FFu);
  b->setPressed(true);
  widget_test::RecordingDrawContext pressed;
  b->draw(pressed);
  ASSERT_EQ(pressed.texts.size(), 1u);
  EXPECT_EQ(pressed.texts[0].at, at);

  b->setCaptionText("A caption far wider than the button it names");
  widget_test::RecordingDrawContext wide;
  b->draw(wide);
  ASSERT_EQ(wide.texts.size(), 1u);
  // The centring is not limited at the left edge: a text wider than 98 gets a negative start and
  // runs over both sides evenly.
  EXPECT_LT(wide.texts[0].at.x, 0);
}

TEST_F(SimplePushButtons, HeldDownItLooksPressedUnlessItTogglesOnPress) {
  SimplePushButton* b = make();
  // The button now covers 20 to 119 by 20 to 39, so 50, 30 hits it and 300, 200 misses.
  b->setBounds(20, 20, 100, 20);
  // Held and dragged off: no longer pressed, but the held mouse still shows it down.
  ASSERT_TRUE(mouse(UI::MouseLeftDown, 50, 30));
  mouse(UI::MouseMove, 300, 200);
  EXPECT_FALSE(b->isPressed());
  EXPECT_TRUE(b->looksPressed());
  mouse(UI::MouseLeftUp, 300, 200);
  EXPECT_FALSE(b->looksPressed());

  // In this mode the state changes on mouse down and survives the release, so the second press
  // below turns it off.
  b->setMode(UI::Button::MODE_TOGGLEONMOUSEPRESS);
  ASSERT_TRUE(mouse(UI::MouseLeftDown, 50, 30));
  EXPECT_TRUE(b->isPressed());
  EXPECT_TRUE(b->looksPressed());
  mouse(UI::MouseLeftUp, 50, 30);
  ASSERT_TRUE(mouse(UI::MouseLeftDown, 50, 30));
  EXPECT_FALSE(b->isPressed());
  EXPECT_FALSE(b->looksPressed()) << "toggled off while held";
  mouse(UI::MouseLeftUp, 50, 30);
  // Even while it holds the mouse, the toggling button shows its state alone.
  frame->setMouseCapture(b);
  EXPECT_FALSE(b->looksPressed());
  // Nothing but the mode changes here; with the capture still held, the default mode counts it as
  // pressed again.
  b->setMode(UI::Button::MODE_DEFAULT);
  EXPECT_TRUE(b->looksPressed());
  // The capture was taken by hand, without a mouse down, so no mouse up will end it.
  frame->clearMouseCapture();
}

TEST_F(SimplePushButtons, PropertiesStartFromTheirDefaultsAndTheFrameStaysBlack) {
  SimplePushButton* b = make();
  EXPECT_EQ(b->getFillColor(), 0xFF888888u);
  EXPECT_EQ(b->getCaptionColor(), 0xFF000000u);
  EXPECT_EQ(b->getBorderColor(), 0xFF000000u);
  EXPECT_EQ(b->getProperty<int>("Border Type").get(), 5);
  EXPECT_EQ(b->getProperty<unsigned int>("Color Fill Off").get(), 0xFF888888u);
  // The base class stores and returns the new colour, but the frame that is painted keeps its own
  // black.
  b->setBorderColor(0xFFFF0000u);
  EXPECT_EQ(b->getBorderColor(), 0xFFFF0000u);
  EXPECT_EQ(b->getBorders().getColor().get(), 0xFF000000u) << "the frame does not follow the base's border colour";
  // The property reaches the borders at once, but only until the next draw, which chooses the
  // style from the pressed state again.
  b->setProperty<int>("Border Type", 1);
  EXPECT_EQ(b->getBorders().getStyle(), Borders::Outline);
  widget_test::RecordingDrawContext dc;
  b->draw(dc);
  EXPECT_EQ(b->getBorders().getStyle(), Borders::RoundedRectShadowBottomRight) << "the paint sets it by the state";
}

TEST_F(SimplePushButtons, LayoutsAndTheHookMakeThePlainButton) {
  UI::WindowFactory factory;
  UI::registerSimpleWindowTypes(factory);
  UI::Window* made = factory.create("SimplePushButton", frame, root, "Made");
  // The pointer is tested first because typeid on a null pointer's target throws instead of
  // failing the check.
  ASSERT_TRUE(made && typeid(*made) == typeid(SimplePushButton));
  EXPECT_EQ(factory.getTypeName(made).get(), String("SimplePushButton"));
  EXPECT_EQ(static_cast<SimplePushButton*>(made)->getCaptionText(), String(""));

  // The last three arguments are the name, the caption on the button and the separate label, which
  // stays empty here.
  UI::PushButton* hooked = canvas->getCreationHooks()->createPushButton(frame, root, "Load Button", "Load Preset", "");
  ASSERT_TRUE(hooked && typeid(*hooked) == typeid(SimplePushButton));
  EXPECT_EQ(hooked->getName(), String("Load Button"));
  EXPECT_EQ(hooked->getCaptionText(), String("Load Preset"));
  EXPECT_EQ(hooked->getLabelText(), String(""));
}

}  // namespace
