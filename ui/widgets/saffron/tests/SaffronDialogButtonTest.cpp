/*
 * Draws dialog buttons into a recording context and checks the two fills, the caption and their
 * alphas against the palette and the window opacity. The fixture installs a small palette before
 * any button exists, and its draw helper checks geometry and colours, then hands back the alphas
 * for each test to judge. The push button takes its body alpha from being pressed, the on/off
 * button from its bound parameter. Further tests cover which palette values are re-read on a
 * refresh, the form bound to an enum parameter, and real pixels under the styled palette.
 */
#include "ui/widgets/saffron/SaffronDialogButton.h"

#include <string>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/SaffronDialogOnOffButton.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/saffron/tests/ButtonTestSupport.h"

namespace {

using UI::Rect;
using UI::SaffronDialogButton;
using UI::SaffronDialogOnOffButton;

// The alpha bytes differ, 0x40 and 0xFF, yet both buttons are expected to draw with the same
// alphas: the colour's own alpha byte does not enter into them.
constexpr unsigned kDialog = 0x40123456u, kPrimary = 0xFF654321u;

class SaffronDialogButtons : public button_test::ButtonFixture {
 protected:
  SaffronDialogButtons() { usePalette({{"DialogButtonColor", kDialog}, {"TouchscreenPrimaryColor", kPrimary},
                                       {"LabelTextColor", 0xFFCCCCCCu}}); }
  // The root goes here, while toggle still exists: members are destroyed after this body but
  // before the base class, so widgets left to the base would outlive the parameter they are bound
  // to. The null keeps the base from seeing a deleted root.
  ~SaffronDialogButtons() override {
    delete root;
    root = nullptr;
  }
  // Alphas stay 0 for anything that was not drawn; the caption count tells a missing caption from
  // a transparent one.
  struct Drawn {
    unsigned frameAlpha, bodyAlpha, captionAlpha;
    size_t captions;
  };
  // The frame, the body over the whole button, and the caption centred in it.
  Drawn draw(UI::Window* b, unsigned color, const char* caption) {
    button_test::TextRecordingContext dc;
    b->draw(dc);
    EXPECT_EQ(dc.fills.size(), 2u);
    Drawn d{0, 0, 0, dc.aligned.size()};
    // Indexing the fills below would run past the end. A fatal assertion cannot be used here, as
    // it needs a function returning void.
    if (dc.fills.size() != 2) return d;
    // Arguments run left, right, top, bottom with inclusive edges, so a width of 100 ends at 99.
    const Rect whole(0, b->getWidth() - 1, 0, b->getHeight() - 1);
    EXPECT_EQ(dc.fills[0].rect, whole);
    EXPECT_EQ(dc.fills[0].style, 0);
    EXPECT_EQ(dc.fills[0].color, color);
    EXPECT_EQ(dc.fills[1].rect, whole);
    EXPECT_EQ(dc.fills[1].style, 1);
    EXPECT_EQ(dc.fills[1].color, color);
    d.frameAlpha = dc.fills[0].alpha;
    d.bodyAlpha = dc.fills[1].alpha;
    if (!dc.aligned.empty()) {
      EXPECT_EQ(dc.aligned[0].text, caption);
      EXPECT_EQ(dc.aligned[0].color, color);
      EXPECT_EQ(dc.aligned[0].landed, centred(caption, b->getWidth(), b->getHeight()));
      d.captionAlpha = dc.aligned[0].alpha;
    }
    return d;
  }
  Controller::BoolParamMemory toggle{false};
};

TEST_F(SaffronDialogButtons, FrameBodyAndCaptionAlphasScaleWithTheWindowOpacity) {
  SaffronDialogButton* b = new SaffronDialogButton(frame, root, "OK", String("OK"));
  SaffronDialogOnOffButton* t = new SaffronDialogOnOffButton(frame, root, "Dither", String("Dither"), &toggle);
  EXPECT_EQ(b->getCaptionText(), String("OK"));
  EXPECT_EQ(b->getButtonColor(), kDialog);
  EXPECT_EQ(t->getButtonColor(), kPrimary);
  struct Case {
    unsigned char opacity;
    bool down;  // pressed, or on
    unsigned frame, body, caption;
  };
  // Each alpha is the full one times opacity / 255, rounded. At 128 the caption gives 191 x 128 /
  // 255 = 95.9, so 96, and the pressed body 102 x 128 / 255 = 51.2, so 51.
  const Case cases[] = {
      {255, false, 128, 38, 191}, {255, true, 128, 102, 191}, {128, false, 64, 19, 96},
      {128, true, 64, 51, 96},    {0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "opacity " << int(c.opacity) << (c.down ? " down" : " up"));
    b->setGroupAlpha(c.opacity);
    t->setGroupAlpha(c.opacity);
    // One flag drives both buttons by different routes: the pressed state for the push button, the
    // parameter value for the toggle.
    b->setPressed(c.down);
    toggle.set(c.down);
    const Drawn db = draw(b, kDialog, "OK");
    EXPECT_EQ(db.frameAlpha, c.frame);
    EXPECT_EQ(db.bodyAlpha, c.body);
    EXPECT_EQ(db.captionAlpha, c.caption);
    const Drawn dt = draw(t, kPrimary, "Dither");
    EXPECT_EQ(dt.frameAlpha, c.frame);
    EXPECT_EQ(dt.bodyAlpha, c.body) << "the toggle's body follows its parameter";
    EXPECT_EQ(dt.captionAlpha, c.caption);
  }
  // Pressing the toggle with the mouse does not change its body.
  toggle.set(false);
  // The last case left the opacity at 0, which would hide any difference in the body.
  t->setGroupAlpha(255);
  t->setPressed(true);
  EXPECT_EQ(draw(t, kPrimary, "Dither").bodyAlpha, 38u);
}

TEST_F(SaffronDialogButtons, ThePalettesAlphasAreReadOnceAndTheColourAtEachRefresh) {
  // Set before the button is made, because it reads its alphas at construction.
  canvas->setPaletteAlpha("DialogBorderAlpha", 200);
  canvas->setPaletteAlpha("DialogButtonPressedAlpha", 150);
  canvas->setPaletteAlpha("DialogButtonUnpressedAlpha", 50);
  canvas->setPaletteAlpha("DialogTextAlpha", 250);
  SaffronDialogButton* b = new SaffronDialogButton(frame, root, "OK", String("OK"));
  EXPECT_EQ(b->getBorderAlpha(), 200);
  EXPECT_EQ(b->getPressedAlpha(), 150);
  EXPECT_EQ(b->getUnpressedAlpha(), 50);
  EXPECT_EQ(b->getTextAlpha(), 250);
  // An alpha and a colour change together, and after one refresh the colour alone has followed.
  canvas->setPaletteAlpha("DialogBorderAlpha", 10);
  canvas->setPaletteColor("DialogButtonColor", 0xFF00FF00u);
  b->notifyPaletteChanged(false);
  EXPECT_EQ(b->getBorderAlpha(), 200) << "not re-read";
  EXPECT_EQ(b->getButtonColor(), 0xFF00FF00u);
  const Drawn d = draw(b, 0xFF00FF00u, "OK");
  EXPECT_EQ(d.frameAlpha, 200u);
  EXPECT_EQ(d.bodyAlpha, 50u);
  EXPECT_EQ(d.captionAlpha, 250u);

  // A plain palette has none of these names, so the colour falls to 0 and the alphas to built-in
  // defaults, the same numbers the opacity test expects at 255.
  canvas->setPalette(new UI::Palette());
  SaffronDialogButton* bare = new SaffronDialogButton(frame, root, "Bare", String(""));
  EXPECT_EQ(bare->getButtonColor(), 0u);
  EXPECT_EQ(bare->getBorderAlpha(), 128);
  EXPECT_EQ(bare->getPressedAlpha(), 102);
  EXPECT_EQ(bare->getUnpressedAlpha(), 38);
  EXPECT_EQ(bare->getTextAlpha(), 191);
  EXPECT_EQ(bare->getCaptionText(), String(""));
  EXPECT_EQ(draw(bare, 0u, "").captions, 0u) << "an empty label draws only frame and body";
  bare->click();
  EXPECT_EQ(bare->getCaptionText(), String("")) << "a click leaves the caption";
}

TEST_F(SaffronDialogButtons, TheBoundFormShowsTheValueWithItsTextAsALabel) {
  Controller::EnumParamMemory mode(1, value_range<unsigned int>(0, 2),
                                   std::vector<String>{String("Off"), String("Low"), String("High")});
  SaffronDialogButton* b = new SaffronDialogButton(frame, root, "Quality", &mode, String("Quality"));
  EXPECT_EQ(b->getCaptionText(), String("Low"));
  ASSERT_NE(b->getLabelWindow(), nullptr);
  EXPECT_EQ(b->getLabelText(), String("Quality"));
  b->notifyPaletteChanged(false);
  EXPECT_EQ(b->getLabelWindow()->getProperty<unsigned>("Color").get(), 0xFFCCCCCCu);
  // The click steps the parameter from 1 to 2, and the caption follows to the text at index 2.
  b->click();
  EXPECT_EQ(mode.get(), 2u);
  EXPECT_EQ(b->getCaptionText(), String("High"));
  SaffronDialogButton* unlabelled = new SaffronDialogButton(frame, root, "Plain", &mode, String(""));
  EXPECT_EQ(unlabelled->getLabelWindow(), nullptr);
}

TEST_F(SaffronDialogButtons, WithTheSaffronPaletteItIsAFrameOverAFaintBody) {
  canvas->setPalette(new UI::SaffronPalette());
  // The empty label keeps a caption from covering the pixel sampled in the middle.
  SaffronDialogButton* b = new SaffronDialogButton(frame, root, "OK", String(""));
  EXPECT_EQ(b->getButtonColor(), 0x407FD4FFu);
  const golden::Pixels pixels = render(b, 0xFF000000u);
  // Frame: body at 38 under frame at 128; inside: body alone.
  auto over = [](unsigned c, unsigned a, unsigned under) { return (c * a + under * (255 - a) + 127) / 255; };
  // Shifts pick blue, green and red. For red, 0x7F is 127: the body over black gives (127 x 38 +
  // 127) / 255 = 19, and the frame over that (127 x 128 + 19 x 127 + 127) / 255 = 73. One step of
  // tolerance allows for other rounding.
  for (int s : {0, 8, 16}) {
    const unsigned c = (0x7FD4FFu >> s) & 0xFF;
    EXPECT_NEAR((pixels.at(30, 8) >> s) & 0xFF, over(c, 38, 0), 1);
    EXPECT_NEAR((pixels.at(0, 0) >> s) & 0xFF, over(c, 128, over(c, 38, 0)), 1);
  }
}

}  // namespace
