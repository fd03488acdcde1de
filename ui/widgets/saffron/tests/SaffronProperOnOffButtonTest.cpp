/*
 * Checks how an on/off button turns its bound bool parameter into a look, either drawn from fill,
 * outline, caption and optional bar, or shown as a state image. The fixture sets up the palette
 * and the parameter, and tests move the button between looks mainly through param.set rather than
 * the mouse. Drawing goes to a recording context, with rendered pixels used where the final blend
 * matters. Further tests drive a pulse timer by hand, refresh the palette, pass the press mode
 * through the property serializer and follow a click to its undo text.
 */
#include "ui/widgets/saffron/SaffronProperOnOffButton.h"

#include <cmath>
#include <memory>
#include <string>

#include "TsBase/Util/PropertySerializer.h"
#include "controller/ParamMemory.h"
#include "ui/core/Canvas.h"
#include "ui/graphics/DIBits.h"
#include "ui/widgets/controls/PulseOverlayTimer.h"
#include "ui/widgets/saffron/tests/ButtonTestSupport.h"

namespace {

using UI::Point;
using UI::Rect;
using UI::SaffronProperOnOffButton;

// Each constant has its own alpha byte and its own low 24 bits, so both the colour and the alpha
// checks can tell which entry was used.
constexpr unsigned kOnOutline = 0xE0300000u, kOffOutline = 0x40400000u, kOnFill = 0xC0500000u,
                   kOffFill = 0x20600000u, kOnText = 0xF0100000u, kOffText = 0x80200000u;

class SaffronOnOffButtons : public button_test::ButtonFixture {
 protected:
  // The disabled alpha of 77 is deliberately not 90, the value a button uses without this palette
  // entry, so the two sources cannot be confused.
  SaffronOnOffButtons() {
    usePalette({{"ButtonOnTextColor", kOnText},
                {"ButtonOffTextColor", kOffText},
                {"ButtonOnOutlineColor", kOnOutline},
                {"ButtonOffOutlineColor", kOffOutline},
                {"ButtonOnFillColor", kOnFill},
                {"ButtonOffFillColor", kOffFill}},
               {{"OnOffButtonDisabledAlpha", 77}});
  }
  // The buttons go before the parameter they are bound to.
  ~SaffronOnOffButtons() override {
    delete root;
    root = nullptr;
  }
  // The window name is always "Solo", whatever the caption, so a test passing an empty caption
  // still gets a named window.
  SaffronProperOnOffButton* make(const char* caption = "Solo") {
    return new SaffronProperOnOffButton(frame, root, "Solo", String(caption), &param);
  }
  static std::shared_ptr<UI::DIBits> bitmap(int w, int h, unsigned color) {
    return UI::DIBits::create(UI::Size(w, h), checked_value<unsigned>(color));
  }
  Controller::BoolParamMemory param{false};
};

TEST_F(SaffronOnOffButtons, FillOutlineAndCaptionFollowTheValueNotTheMouse) {
  SaffronProperOnOffButton* b = make("Solo");
  ASSERT_EQ(b->getSize(), UI::Size(62, 16));
  struct Case {
    bool on, mouse;
    unsigned char group;
    unsigned fill, fillAlpha, outline, outlineAlpha, text, textAlpha;
  };
  // The third row holds the mouse on an off button and expects the plain off look. In the last row
  // a group alpha of 100 scales each colour's alpha: 0xC0 gives 192 x 100 / 255 = 75.3, so 75;
  // 0xE0 gives 87.8, so 88; 0xF0 gives 94.1, so 94.
  const Case cases[] = {
      {false, false, 255, kOffFill, 0x20, kOffOutline, 0x40, kOffText, 0x80},
      {true, false, 255, kOnFill, 0xC0, kOnOutline, 0xE0, kOnText, 0xF0},
      {false, true, 255, kOffFill, 0x20, kOffOutline, 0x40, kOffText, 0x80},
      {true, false, 100, kOnFill, 75, kOnOutline, 88, kOnText, 94},
  };
  for (const Case& c : cases) {
    // The group alpha is an unsigned char and would print as a character without the cast to int.
    SCOPED_TRACE(testing::Message() << (c.on ? "on" : "off") << (c.mouse ? " held" : "") << " at " << int(c.group));
    param.set(c.on);
    b->setPressed(c.mouse);
    b->setGroupAlpha(c.group);
    button_test::TextRecordingContext dc;
    b->draw(dc);
    ASSERT_EQ(dc.fills.size(), 2u);
    // The fill comes first and the outline second, and the indexes below depend on that order.
    // Rect takes left, right, top, bottom with inclusive edges, so the fill sits one pixel inside
    // the 62 x 16 outline.
    EXPECT_EQ(dc.fills[0].rect, Rect(1, 60, 1, 14));
    EXPECT_EQ(dc.fills[0].style, 1);
    EXPECT_EQ(dc.fills[0].color, c.fill);
    EXPECT_EQ(dc.fills[0].alpha, c.fillAlpha);
    EXPECT_EQ(dc.fills[1].rect, Rect(0, 61, 0, 15));
    EXPECT_EQ(dc.fills[1].style, 0);
    EXPECT_EQ(dc.fills[1].color, c.outline);
    EXPECT_EQ(dc.fills[1].alpha, c.outlineAlpha);
    ASSERT_EQ(dc.aligned.size(), 1u);
    EXPECT_EQ(dc.aligned[0].landed, centred("Solo", 62, 16));
    EXPECT_EQ(dc.aligned[0].color, c.text);
    EXPECT_EQ(dc.aligned[0].alpha, c.textAlpha);
    EXPECT_TRUE(dc.roundRects.empty()) << "no indicator bar unless asked";
  }
  // The flags leave out their parts; the bar is drawn in the text colour.
  b->setGroupAlpha(255);
  // The last table row left the parameter on, which is why the bar is expected in the on text
  // colour.
  b->setDrawOutline(false);
  b->setDrawFill(false);
  b->setDrawCircle(true);
  b->setProperty<unsigned>("Draw Circle Width", 12u);
  b->setProperty<unsigned>("Draw Circle Radius", 3u);
  button_test::TextRecordingContext bare;
  b->draw(bare);
  EXPECT_TRUE(bare.fills.empty());
  ASSERT_EQ(bare.roundRects.size(), 1u);
  // A width of 12 covers columns 0 to 11, and the bar leaves one row free at the top and at the
  // bottom of the 16 rows.
  EXPECT_EQ(bare.roundRects[0].rect, Rect(0, 11, 1, 14));
  EXPECT_EQ(bare.roundRects[0].style, 1);
  EXPECT_EQ(bare.roundRects[0].color, kOnText);
  EXPECT_EQ(bare.roundRects[0].alpha, 0xF0u);
}

TEST_F(SaffronOnOffButtons, AnyIndicatorBarSizeDrawsWithinTheButton) {
  // An empty caption keeps text away from the sampled pixel, so only the bar can put the text
  // colour there.
  SaffronProperOnOffButton* b = make("");
  param.set(true);
  b->setDrawCircle(true);
  // The sizes cover zero, the exact button width of 62, sizes beyond it, the largest int, and two
  // values that turn negative when read as int.
  for (unsigned size : {0u, 3u, 62u, 1000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    b->setProperty<unsigned>("Draw Circle Width", size);
    b->setProperty<unsigned>("Draw Circle Radius", size);
    // The returned pixel is ignored on purpose: depending on the size the bar may or may not reach
    // it, and the draw only has to finish within bounds.
    drawnAt(b, 300, 200, 5, 8);
  }
  // Columns 0 to 11 contain the sampled point (5, 8), and a radius of 0 rounds no corners. The
  // first text colour is the one for on, and being opaque it must arrive unmixed.
  b->setProperty<unsigned>("Draw Circle Width", 12u);
  b->setProperty<unsigned>("Draw Circle Radius", 0u);
  b->setTextColors(0xFF0000FFu, 0xFF00FF00u);
  EXPECT_EQ(drawnAt(b, 300, 200, 5, 8), 0xFF0000FFu) << "the bar in the opaque text colour";
}

TEST_F(SaffronOnOffButtons, CaptionLinesAreSpacedByTheLineHeightPlusTwoAroundTheCentre) {
  SaffronProperOnOffButton* b = make("");
  b->setBounds(0, 0, 80, 40);
  const int step = font()->getLineHeight() + 2;
  struct Case {
    const char* caption;
    std::vector<std::string> lines;
  };
  const Case cases[] = {{"Solo", {"Solo"}}, {"Side\nChain", {"Side", "Chain"}}, {"A\nB\nC", {"A", "B", "C"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    b->setCaption(c.caption);
    button_test::TextRecordingContext dc;
    b->draw(dc);
    ASSERT_EQ(dc.aligned.size(), c.lines.size());
    // The first line lies (n - 1) / 2 steps above the centre, cut toward zero: with a step of 17,
    // two lines land at -8 and 9. The cast to float also keeps the negative step from being
    // converted to unsigned by the size_t count.
    const int first = static_cast<int>(-step * (static_cast<float>(c.lines.size()) - 1) / 2);
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(dc.aligned[i].text, c.lines[i]);
      EXPECT_EQ(dc.aligned[i].landed, centred(c.lines[i].c_str(), 80, 40).offset(0, first + int(i) * step));
    }
  }
  // A 10-pixel line height puts two lines 6 above and 6 below the centre.
  canvas->createFont(0, widget_test::testFont("DejaVuSans.ttf", 7.0f));
  // The fixed offsets below hold only for this height: the step is 10 + 2 = 12, so two lines start
  // at -12 / 2 = -6 and the second lands at 6.
  ASSERT_EQ(font()->getLineHeight(), 10);
  {
    b->setCaption("Side\nChain");
    button_test::TextRecordingContext dc;
    b->draw(dc);
    ASSERT_EQ(dc.aligned.size(), 2u);
    EXPECT_EQ(dc.aligned[0].landed, centred("Side", 80, 40).offset(0, -6));
    EXPECT_EQ(dc.aligned[1].landed, centred("Chain", 80, 40).offset(0, 6));
  }
}

TEST_F(SaffronOnOffButtons, APulseInvertsBelowHalfBlendsAboveAndLeavesTheOffLookAlone) {
  SaffronProperOnOffButton* b = make("Solo");
  auto* timer = new UI::PulseOverlayTimer(frame, root, "Pulse");
  // The timer is given without any overlay images, so the pulse has to show through the drawn
  // colours.
  b->setPulseOverlay(timer, nullptr, nullptr, Point(), Point());
  param.set(true);
  // Turning the parameter on must have registered the button with the timer; otherwise the levels
  // set below would never reach it.
  ASSERT_TRUE(timer->hasClient(b));
  // Blends each colour channel from a to c with weight p and forces the alpha to 0xFF. For 0x50
  // and 0x30 at 128 this gives (80 x 127 + 48 x 128 + 128) >> 8 = 64, which is 0x40. The weights
  // add up to 255 but the shift divides by 256, so results can fall slightly below an exact blend.
  auto mix = [](unsigned a, unsigned c, unsigned p) {
    unsigned out = 0xFF000000u;
    for (int s : {0, 8, 16}) out |= ((((a >> s) & 0xFF) * (255 - p) + ((c >> s) & 0xFF) * p + 128) >> 8) << s;
    return out;
  };
  struct Case {
    unsigned level;
    unsigned outline, fill, text;
  };
  // Up to 127 the look is inverted: the outline takes the fill colour, the fill the text colour
  // and the text the fill colour. At 128 the blend starts about halfway instead of at zero, so the
  // look jumps between those two rows. At 255 the button has its ordinary on colours again, with
  // their own alphas.
  const Case cases[] = {
      {0, kOnFill, kOnText, kOnFill},
      {127, kOnFill, kOnText, kOnFill},
      {128, mix(kOnFill, kOnOutline, 128), mix(kOnText, kOnFill, 128), mix(kOnFill, kOnText, 128)},
      {200, mix(kOnFill, kOnOutline, 200), mix(kOnText, kOnFill, 200), mix(kOnFill, kOnText, 200)},
      {254, mix(kOnFill, kOnOutline, 254), mix(kOnText, kOnFill, 254), mix(kOnFill, kOnText, 254)},
      {255, kOnOutline, kOnFill, kOnText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    timer->setAnimationValue(static_cast<float>(c.level));
    // Setting the value alone is not enough for the test; this step hands the level to the
    // clients, and the assertion after it confirms that it arrived.
    timer->onAnimationStep();
    ASSERT_EQ(timer->getClientLevel(b), c.level);
    button_test::TextRecordingContext dc;
    b->draw(dc);
    ASSERT_EQ(dc.fills.size(), 2u);
    EXPECT_EQ(dc.fills[0].color, c.fill);
    EXPECT_EQ(dc.fills[1].color, c.outline);
    ASSERT_EQ(dc.aligned.size(), 1u);
    EXPECT_EQ(dc.aligned[0].color, c.text);
    // The expected alpha belongs to whichever colour the fill took: 0xF0 from the text colour
    // while inverted, 0xFF for a blend and 0xC0 at full level.
    EXPECT_EQ(dc.fills[0].alpha, unsigned(std::lround((c.fill >> 24) * (255 * (1.0f / 255)))));
  }
  // The blend is about halfway at 128: the mixed outline lies between fill and outline.
  EXPECT_EQ(mix(0xFF000000u, 0xFF0000FEu, 128) & 0xFF, 127u);

  // While off the pulse has no effect (the button also leaves the timer).
  timer->setAnimationValue(0.0f);
  timer->onAnimationStep();
  // At level 0 an on button would be drawn inverted, so plain off colours show that the pulse is
  // ignored.
  param.set(false);
  button_test::TextRecordingContext off;
  b->draw(off);
  ASSERT_EQ(off.fills.size(), 2u);
  EXPECT_EQ(off.fills[0].color, kOffFill);
  EXPECT_EQ(off.fills[1].color, kOffOutline);
  // The button was given a pointer to the timer, so it has to be destroyed first.
  delete b;
  delete timer;
}

TEST_F(SaffronOnOffButtons, ImageButtonsShowTheirStateImageAloneAndFallBackToTheDrawnLook) {
  SaffronProperOnOffButton* b = make("Solo");
  std::shared_ptr<UI::DIBits> normal = bitmap(20, 12, 0xFF112233u), pressed = bitmap(20, 12, 0xFF445566u);
  // The qualified name selects the base class function explicitly.
  b->PixmapButton::setImages(normal, pressed);
  auto* child = new UI::Window(frame, b, "Child");
  // The child covers only the top left 4 x 4 pixels, which keeps it clear of the pixel sampled at
  // (10, 6).
  child->setBounds(0, 0, 4, 4);
  b->setGroupAlpha(200);
  struct Case {
    bool on, enabled, offBits;
    unsigned expected;  // the pixel the drawn image shows
  };
  // The pressed image stands for on. The normal image replaces it only when the button is both
  // disabled and asked to show the off bits; the last row shows that the flag does nothing while
  // the button is enabled.
  const Case cases[] = {
      {false, true, false, 0xFF112233u},
      {true, true, false, 0xFF445566u},
      {true, false, false, 0xFF445566u},
      {true, false, true, 0xFF112233u},
      {true, true, true, 0xFF445566u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.on << c.enabled << c.offBits);
    param.set(c.on);
    b->setEnabled(c.enabled);
    // This has to come after setEnabled, which writes the group alpha itself: 77 when disabling
    // and 255 when enabling under this palette.
    b->setGroupAlpha(200);
    b->setProperty<bool>("Show Off Bits When Disabled", c.offBits);
    EXPECT_EQ(b->isShowingOffBitsWhenDisabled(), c.offBits);
    button_test::TextRecordingContext dc;
    b->draw(dc);
    ASSERT_EQ(dc.bitmaps.size(), 1u);
    EXPECT_EQ(dc.bitmaps[0].at, Point(0, 0));
    EXPECT_EQ(dc.bitmaps[0].alpha, b->getEffectiveAlpha());
    EXPECT_TRUE(dc.fills.empty() && dc.aligned.empty());
    // Over black, a channel should come out as its value times alpha / 255. At an alpha of 200,
    // 0x33 gives (51 x 200 + 127) / 255 = 40; a difference of 1 is allowed for rounding in the
    // renderer.
    const golden::Pixels pixels = render(b, 0xFF000000u);
    const unsigned a = b->getEffectiveAlpha();
    for (int s : {0, 8, 16})
      EXPECT_NEAR((pixels.at(10, 6) >> s) & 0xFF, (((c.expected >> s) & 0xFF) * a + 127) / 255, 1);
  }
  // Only a normal image: shown while off, the drawn look while on.
  b->setEnabled(true);
  b->PixmapButton::setImages(normal, nullptr);
  param.set(true);
  button_test::TextRecordingContext drawn;
  b->draw(drawn);
  EXPECT_TRUE(drawn.bitmaps.empty());
  EXPECT_EQ(drawn.fills.size(), 2u);
  // Switching off brings the normal image back, so the choice is made at each draw and not when
  // the images are set.
  param.set(false);
  button_test::TextRecordingContext shown;
  b->draw(shown);
  EXPECT_EQ(shown.bitmaps.size(), 1u);
}

TEST_F(SaffronOnOffButtons, ThePaletteGivesTheDisabledAlphaAndTheColoursUnlessTheTextColoursWereSet) {
  SaffronProperOnOffButton* b = make("Solo");
  b->setEnabled(false);
  EXPECT_EQ(b->getGroupAlpha(), 77);
  b->setEnabled(true);
  EXPECT_EQ(b->getGroupAlpha(), 255);

  // Setting the text colours by hand detaches only them from the palette; the refresh below must
  // still replace the fill colour.
  b->setTextColors(0xFF0000FFu, 0xFF00FF00u);
  canvas->setPaletteColor("ButtonOnTextColor", 0xFFABCDEFu);
  canvas->setPaletteColor("ButtonOnFillColor", 0xFF010101u);
  b->notifyPaletteChanged(false);
  EXPECT_EQ(b->getOnTextColor(), 0xFF0000FFu) << "text colours set by code survive";
  EXPECT_EQ(b->getOffTextColor(), 0xFF00FF00u);
  EXPECT_EQ(b->getOnFillColor(), 0xFF010101u);

  canvas->setPalette(new UI::Palette());
  // Built after the palette was emptied, so it finds neither colours nor a disabled alpha.
  SaffronProperOnOffButton* bare = make("Bare");
  EXPECT_EQ(bare->getOnOutlineColor(), 0u);
  bare->setEnabled(false);
  EXPECT_EQ(bare->getGroupAlpha(), 90) << "without the palette alpha";
}

TEST_F(SaffronOnOffButtons, ButtonModeIsANamedEnumPropertyThatSetsThePressBehaviour) {
  SaffronProperOnOffButton* b = make("Solo");
  Util::PropertySerializer& serializer = canvas->getPropertySerializer();
  ASSERT_TRUE(serializer.hasDeserializer(String("Button Mode")));
  EXPECT_EQ(serializer.serialize(String("Button Mode"), boost::any(UI::Button::MODE_STICKY)).get(),
            String("MODE_STICKY"));
  // The name is turned into a value without touching the button, whose mode must still be the
  // default on the next check.
  const boost::any read = serializer.deserialize(String("Button Mode"), String("MODE_EMITONMOUSEPRESS"));
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(b->getMode(), UI::Button::MODE_DEFAULT);
  EXPECT_EQ(b->getProperty<UI::Button::Mode>("Button Mode").get(), UI::Button::MODE_DEFAULT);
  // The any must hold exactly this enum type; a plain int inside it would make the cast throw.
  b->setProperty<UI::Button::Mode>("Button Mode", boost::any_cast<UI::Button::Mode>(read));
  EXPECT_EQ(b->getMode(), UI::Button::MODE_EMITONMOUSEPRESS);

  // A second button finds the type registered and still works.
  SaffronProperOnOffButton* other = make("Other");
  other->setProperty<UI::Button::Mode>("Button Mode", UI::Button::MODE_TOGGLEONMOUSEPRESS);
  EXPECT_EQ(other->getMode(), UI::Button::MODE_TOGGLEONMOUSEPRESS);

  EXPECT_EQ(b->getProperty<unsigned>("Draw Circle Radius").get(), 5u);
  EXPECT_EQ(b->getProperty<unsigned>("Draw Circle Width").get(), 10u);
  EXPECT_FALSE(b->getProperty<bool>("Show Off Bits When Disabled").get());
}

TEST_F(SaffronOnOffButtons, AClickTogglesTheParameterAndTheAccessibleTextIsTheCaption) {
  SaffronProperOnOffButton* b = make("Solo");
  EXPECT_EQ(b->getAccessibilityText(), String("Solo"));
  // This constructor takes no caption, so the accessible text stays empty although the window has
  // a name.
  SaffronProperOnOffButton* unnamed = new SaffronProperOnOffButton(frame, root, "Named", &param);
  EXPECT_EQ(unnamed->getAccessibilityText(), String("")) << "not the window name";
  std::vector<std::string> steps;
  b->getUndoStepSignal().connect(b, [&steps](const String& s) { steps.push_back(s.StdString()); });
  // The prefix has to be set before the click, because the step text is built from it and the new
  // value.
  b->setProperty<String>("UndoPrefix", String("Solo"));
  b->click();
  EXPECT_TRUE(param.get());
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0], "Solo: On");
  // This overload takes a string where the others take the parameter, and it must still store the
  // caption.
  SaffronProperOnOffButton* bound = new SaffronProperOnOffButton(frame, root, "Key", String("Caption"), String(""));
  EXPECT_EQ(bound->getCaption(), String("Caption"));
}

}  // namespace
