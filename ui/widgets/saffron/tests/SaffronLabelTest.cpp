/*
 * Checks how a label turns its properties into the colour, opacity and font in effect, and how it
 * shares mouse presses with the window beneath it. Separate text colours and alphas are held for
 * the enabled and disabled states, and the tests read the result back through the "Color"
 * property, getOwnAlpha() and getFont(), or from rendered pixels. Palette, style sheet and
 * property serializer belong to the fixture's canvas, so several tests prepare the canvas before
 * creating a label, to see what the label picks up when it is made.
 */
#include <boost/any.hpp>

#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/StyleSheet.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/saffron/SaffronLabel.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

class SaffronLabelTest : public widget_test::WidgetFixture {
 protected:
  // The checked_value arguments are left unset, so the tests see the label's own defaults. The
  // label is a child of root, and the tests do not delete it.
  UI::SaffronLabel* makeLabel(const char* name = "Label", const char* text = "") {
    return new UI::SaffronLabel(frame, root, name, text, checked_value<unsigned int>(), UI::Window::LayoutCodeMade,
                                checked_value<UI::Point>(), checked_value<unsigned int>(), checked_value<String>());
  }
  static unsigned int color(UI::Window* w) { return w->getProperty<unsigned int>("Color").get(); }
  // 999 marks an unset font, which keeps it apart from the real font numbers the tests expect.
  static unsigned int font(UI::SaffronLabel* l) { return l->getFont().value_or(999u); }
  // The brightest pixel of the label drawn over black, as 0xRRGGBB.
  static unsigned int brightest(UI::Window* w) {
    const golden::Pixels px = render(w, 0xFF000000u);
    // Brightness is the plain sum of the three channels. The comparison is strict, so the first of
    // equal pixels wins and an entirely black picture gives 0.
    unsigned int best = 0, bestSum = 0;
    for (unsigned int p : px.argb) {
      const unsigned int sum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
      if (sum > bestSum) bestSum = sum, best = p & 0xFFFFFFu;
    }
    return best;
  }
};

TEST_F(SaffronLabelTest, StateColourAndOpacityFollowTheEnabledState) {
  canvas->setPalette(new UI::SaffronPalette);
  UI::SaffronLabel* label = makeLabel();
  // Shown enabled from the start: layouts, dialogs and groups do not enable their labels.
  EXPECT_TRUE(label->isEnabled());
  EXPECT_EQ(color(label), 0xFFFFFFFFu);
  EXPECT_EQ(label->getOwnAlpha(), 255);

  label->setEnabled(false);
  EXPECT_EQ(color(label), 0xFF646B72u) << "the palette's disabled text colour";
  EXPECT_EQ(label->getOwnAlpha(), 120);
  label->setEnabled(true);

  // Changes made in one state show when the label enters the other.
  label->setProperty<unsigned int>("Text Alpha Disabled", 0x150u);  // low 8 bits: 0x50
  label->setProperty<unsigned int>("Text Color Disabled", 0xFF102030u);
  EXPECT_EQ(color(label), 0xFFFFFFFFu);
  label->setEnabled(false);
  EXPECT_EQ(color(label), 0xFF102030u);
  EXPECT_EQ(label->getOwnAlpha(), 0x50);
  // Writing the enabled values while disabled must leave the shown colour alone until the state
  // changes.
  label->setProperty<unsigned int>("Text Color", 0xFFABCDEFu);
  label->setProperty<unsigned int>("Text Alpha Enabled", 200u);
  EXPECT_EQ(color(label), 0xFF102030u);
  label->setEnabled(true);
  EXPECT_EQ(color(label), 0xFFABCDEFu);
  EXPECT_EQ(label->getOwnAlpha(), 200);
}

TEST_F(SaffronLabelTest, WithoutAPaletteTheDisabledColourIsZero) {
  UI::SaffronLabel* label = makeLabel();
  EXPECT_EQ(label->getProperty<unsigned int>("Text Color Disabled").get(), 0u);
  label->setEnabled(false);
  EXPECT_EQ(color(label), 0u);
}

TEST_F(SaffronLabelTest, DrawsWhiteEnabledAndThePaletteGreyAtOpacity120Disabled) {
  useTestFonts();
  canvas->setPalette(new UI::SaffronPalette);
  // The straight strokes of H should leave some pixels fully covered, so the brightest one carries
  // the text colour without edge blending.
  UI::SaffronLabel* label = makeLabel("Label", "HHH");
  ASSERT_GT(label->getWidth(), 10) << "fitted to its text";
  EXPECT_EQ(brightest(label), 0xFFFFFFu) << "a new label";
  label->setEnabled(false);
  // Expected channels are 100 * 120 / 255 = 47, 107 * 120 / 255 = 50 and 114 * 120 / 255 = 53. The
  // tolerance of 2 leaves room for rounding in the blend.
  const unsigned int p = brightest(label);
  // 0x64 0x6B 0x72 at 120/255 over black.
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 0x64 * 120 / 255, 2);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 0x6B * 120 / 255, 2);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 0x72 * 120 / 255, 2);
}

// A window under a label that counts the mouse presses reaching it.
class PressCounter : public UI::Window {
 public:
  using UI::Window::Window;
  // The comma operator counts the press and then returns true, which reports it as handled.
  bool onMouseLeftPress(const UI::Point&, unsigned) override { return ++presses, true; }
  bool onMouseRightPress(const UI::Point&, unsigned) override { return ++rightPresses, true; }
  int presses = 0, rightPresses = 0;
};

TEST_F(SaffronLabelTest, ClicksPassThroughToTheWindowUnderItUnlessTheLabelIsListenedTo) {
  useTestFonts();
  auto* under = new PressCounter(frame, root, "Under");
  under->setBounds(0, 0, 200, 100);
  UI::SaffronLabel* label = makeLabel("Label", "HHHH");
  // Both windows are children of root, and the label is created second so that it lies on top. The
  // point (12, 12) is 2 pixels inside the label's corner and also inside the window below.
  label->setBounds(10, 10, label->getWidth(), label->getHeight());
  ASSERT_TRUE(label->isEnabled());
  const int x = 12, y = 12;

  struct Case {
    unsigned type;
    int presses, rightPresses;
  };
  // A double click reaches a plain window as a press.
  const Case kThrough[] = {{UI::MouseLeftDown, 1, 0}, {UI::MouseLeftDoubleClick, 1, 0}, {UI::MouseRightDown, 0, 1}};
  for (const Case& c : kThrough) {
    SCOPED_TRACE(c.type);
    under->presses = under->rightPresses = 0;
    EXPECT_TRUE(mouse(c.type, x, y));
    // The matching button is released, so the next case does not start with one still held.
    mouse(c.type == UI::MouseRightDown ? UI::MouseRightUp : UI::MouseLeftUp, x, y);
    EXPECT_EQ(under->presses, c.presses);
    EXPECT_EQ(under->rightPresses, c.rightPresses);
  }

  // Listened to, the label takes its presses.
  int pressed = 0, rightPressed = 0;
  {
    // Both connections are tied to this object's lifetime, so the end of the block disconnects
    // them. The counters are declared outside the block because they are read after it.
    struct Listener : Trackable {
    } listener;
    label->pressed.connect(&listener, [&]() { ++pressed; });
    label->rightPressed.connect(&listener, [&](UI::Point, unsigned) { ++rightPressed; });
    under->presses = under->rightPresses = 0;
    EXPECT_TRUE(mouse(UI::MouseLeftDown, x, y));
    mouse(UI::MouseLeftUp, x, y);
    EXPECT_TRUE(mouse(UI::MouseLeftDoubleClick, x, y));
    mouse(UI::MouseLeftUp, x, y);
    EXPECT_TRUE(mouse(UI::MouseRightDown, x, y));
    mouse(UI::MouseRightUp, x, y);
    // Three presses were sent, but the double click does not emit pressed. The label still takes
    // it, since the window below counts nothing.
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(rightPressed, 1);
    EXPECT_EQ(under->presses, 0);
    EXPECT_EQ(under->rightPresses, 0);
  }
  // The listener is gone: the presses go under the label again.
  mouse(UI::MouseLeftDown, x, y);
  mouse(UI::MouseLeftUp, x, y);
  EXPECT_EQ(under->presses, 1);
  EXPECT_EQ(pressed, 1);
}

TEST_F(SaffronLabelTest, BoldSwitchesToTheBoldFontAndOffRestoresTheChosenFont) {
  UI::SaffronLabel* label = makeLabel();
  EXPECT_EQ(font(label), 999u) << "no font given: unset";
  label->setProperty<UI::DefaultFont>("Text Font", UI::DEFAULTFONT_LARGE);
  EXPECT_EQ(font(label), 4u);
  label->setProperty<bool>("Bold Font", true);
  EXPECT_EQ(font(label), 10u);
  label->setProperty<bool>("Bold Font", false);
  EXPECT_EQ(font(label), 4u) << "off gives back the chosen font";
  label->setProperty<bool>("Bold Font", true);
  // Choosing a font while bold is on replaces 10 with 16 and also the font that bold would
  // restore, so switching bold off afterwards gives 16 and not the earlier 4.
  label->setProperty<UI::DefaultFont>("Text Font", UI::DEFAULTFONT_MONOSPACE);
  EXPECT_EQ(font(label), 16u) << "a later font choice replaces bold";
  label->setProperty<bool>("Bold Font", false);
  EXPECT_EQ(font(label), 16u);
}

TEST_F(SaffronLabelTest, PaletteIdRecoloursOnlyForAColourThePaletteHas) {
  canvas->setPalette(new UI::SaffronPalette);
  UI::SaffronLabel* label = makeLabel();
  label->setEnabled(true);
  // The id is looked up when it is set, and a colour that is found is written into "Text Color". A
  // failed lookup leaves the last colour in place, as the next two ids show.
  label->setProperty<String>("Color Palette ID", String("HeadingColor"));
  EXPECT_EQ(label->getProperty<unsigned int>("Text Color").get(), 0x407FD4FFu);
  EXPECT_EQ(color(label), 0x407FD4FFu);
  label->setProperty<String>("Color Palette ID", String("NoSuchColor"));
  EXPECT_EQ(color(label), 0x407FD4FFu);
  label->setProperty<String>("Color Palette ID", String("LabelTextEnabledAlpha"));  // an alpha, not a colour
  EXPECT_EQ(color(label), 0x407FD4FFu);
  // A later palette edit is not looked up again.
  canvas->setPaletteColor("HeadingColor", 0xFF00FF00u);
  label->notifyPaletteChanged(true);
  EXPECT_EQ(color(label), 0x407FD4FFu);
}

TEST_F(SaffronLabelTest, FontNamesAreRegisteredOnceOnTheCanvas) {
  Util::PropertySerializer& serializer = canvas->getPropertySerializer();
  // The first label on a canvas registers the type, so it must be absent before one is made. The
  // second label has to cope with finding it there.
  ASSERT_FALSE(serializer.hasDeserializer("Text Font"));
  UI::SaffronLabel* first = makeLabel("First");
  ASSERT_TRUE(serializer.hasDeserializer("Text Font"));
  makeLabel("Second");
  // Layouts read and write the value by name.
  const boost::any large = serializer.deserialize("Text Font", "DEFAULTFONT_LARGER_BOLD");
  ASSERT_TRUE(Util::anyHoldsType<UI::DefaultFont>(large));
  first->setProperty<UI::DefaultFont>("Text Font", Util::anyValue<UI::DefaultFont>(large));
  EXPECT_EQ(font(first), 11u);
  EXPECT_EQ(serializer.serialize("Text Font", boost::any(UI::DEFAULTFONT_NORMAL)).get(), String("DEFAULTFONT_NORMAL"));
}

TEST_F(SaffronLabelTest, AnEarlierTextFontTypeIsKept) {
  static const char* const kNames[] = {"A", "B"};
  Util::PropertySerializer& serializer = canvas->getPropertySerializer();
  // Registered before any label exists. Getting "B" back shows that the label left these names in
  // place and did not put the DEFAULTFONT names over them.
  ASSERT_TRUE(serializer.RegisterNamedEnumType<UI::DefaultFont>("Text Font", kNames));
  makeLabel();
  EXPECT_EQ(serializer.serialize("Text Font", boost::any(UI::DEFAULTFONT_SMALL)).get(), String("B"));
}

TEST_F(SaffronLabelTest, StyleSheetColoursApplyAtOnceAndFontChoicesOnTheirNextChange) {
  Util::StyleSheet& sheet = *canvas->getStyleSheet();
  // The sheet is filled before the label is made, so these values are there for it to read from
  // the start.
  sheet.setProperty("SaffronLabel", "Text Color", "Color", boost::any(0xFF334455u));
  sheet.setProperty("SaffronLabel", "Text Alpha Enabled", "UInt", boost::any(90u));
  sheet.setProperty("SaffronLabel", "Bold Font", "Bool", boost::any(true));
  UI::SaffronLabel* label = makeLabel();
  label->setEnabled(true);
  EXPECT_EQ(color(label), 0xFF334455u);
  EXPECT_EQ(label->getOwnAlpha(), 90);
  EXPECT_EQ(font(label), 999u) << "bold from the sheet waits for a change";
  // The sheet already made this value true, yet setting true again is what switches the font to
  // 10.
  label->setProperty<bool>("Bold Font", true);
  EXPECT_EQ(font(label), 10u);
}

}  // namespace
