/*
 * Checks radio buttons in two looks, a drawn circle and a tinted image, and the view that sets
 * such buttons in a row. An EnumParamMemory stands behind the buttons, and a button counts as
 * selected while the parameter holds the button's own number. Some tests render onto black and
 * probe single pixels; others record the draw calls or read the label and the images directly. The
 * order of calls matters in many of them, because some settings act at once while others wait for
 * a draw, a refresh or a layout pass. The view tests build on the same fixture and follow the
 * layoutChanged signal from a button to the row.
 */
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "controller/ParamMemory.h"
#include "ui/core/Canvas.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronRadioButtonView.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::SaffronProperRadioButton;
using UI::SaffronRadioButtonView;

// The colours are pure channels so that one channel of a rendered pixel tells one part of the
// circle from another, for instance a red dot from a green ring on black.
constexpr unsigned kBlack = 0xFF000000u;
constexpr unsigned kRed = 0xFFFF0000u;
constexpr unsigned kGreen = 0xFF00FF00u;
constexpr unsigned kBlue = 0xFF0000FFu;

unsigned red(unsigned argb) { return (argb >> 16) & 0xFFu; }
unsigned green(unsigned argb) { return (argb >> 8) & 0xFFu; }
unsigned blue(unsigned argb) { return argb & 0xFFu; }

const char* const kOnPath = "UI/png/SaffronProperRadioButton_On.png";

// The palette is set before any button is made, because a button without a colour of its own takes
// its tint from RadioButtonColor and its label colour from TextColor.
class SaffronRadioButtons : public widget_test::WidgetFixture {
 protected:
  SaffronRadioButtons() {
    useTestFonts();
    // The images come from the archive linked into this program.
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    canvas->setPaletteColor(String("TextColor"), 0xFFEEEEEEu);
    canvas->setPaletteColor(String("RadioButtonColor"), 0xFF3366CCu);
  }
  // A default-constructed colour is the unset state, which leaves the tint to the palette. With no
  // parent given the button goes under root; the view tests pass their view, since a button lays
  // itself out in a row through its parent. The param may be null.
  SaffronProperRadioButton* make(Controller::EnumParam* param, unsigned number, const String& label = String(""),
                                 checked_value<unsigned> colour = checked_value<unsigned>(),
                                 UI::Window* parent = nullptr) {
    return new SaffronProperRadioButton(frame, parent ? parent : root, String("Choice %1").Arg(number), label, param,
                                        number, colour);
  }
  // Set through the property, as a layout would set it. Besides changing the look, this style
  // releases the fixed width and height that the image style holds.
  static void setCircle(SaffronProperRadioButton* b) {
    b->setProperty<SaffronProperRadioButton::ButtonStyle>("Button Style", SaffronProperRadioButton::ProgrammaticCircle);
  }
  static unsigned labelColor(SaffronProperRadioButton* b) { return b->getLabelWindow()->getColor(); }
  static unsigned labelAlpha(SaffronProperRadioButton* b) { return b->getLabelWindow()->getOwnAlpha(); }
};

// ---- Programmatic circle ----------------------------------------------------------------

struct CircleCase {
  int width, height;
  unsigned thickness;
  int cx, cy, ring;  // ring 0: none drawn
};

TEST_F(SaffronRadioButtons, TheSelectedCircleHasItsDotAndARingOfTheRoundedUpHalfWidth) {
  // The ring's radius is half the width rounded up, less the halo and one more: 20 wide with halo
  // 1 gives 10 - 2 = 8, 21 wide gives 11 - 2 = 9, and 30 wide with halo 2 gives 15 - 3 = 12. The
  // centre rounds down instead, so 21 wide still has its centre at 10.
  const CircleCase cases[] = {
      {20, 20, 1, 10, 10, 8},
      {21, 20, 1, 10, 10, 9},
      {30, 24, 2, 15, 12, 12},
  };
  for (const CircleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " halo " << c.thickness);
    // The value 0 matches button number 0, so the button is selected and draws both dot and ring.
    Controller::EnumParamMemory param(0, value_range<unsigned>(0, 1));
    SaffronProperRadioButton* b = make(&param, 0);
    setCircle(b);
    b->setBounds(0, 0, c.width, c.height);
    b->setProperty<checked_value<unsigned>>("Color On", checked_value<unsigned>(kRed));
    b->setProperty<checked_value<unsigned>>("Accent Color", checked_value<unsigned>(kGreen));
    b->setProperty<unsigned>("Circle Halo Thickness", c.thickness);
    const golden::Pixels p = render(b, kBlack);
    // The dot: radius 4 about (cx, cy).
    EXPECT_GT(red(p.at(c.cx + 3, c.cy)), 200u);
    // The centre lies on the border between two pixels, so a radius of 4 covers four columns on
    // each side: with cx at 10 these are columns 6 to 13, and 5 and 14 stay dark. That is why the
    // offsets differ by one between left and right.
    EXPECT_LT(red(p.at(c.cx + 4, c.cy)), 40u);
    EXPECT_GT(red(p.at(c.cx - 4, c.cy)), 200u);
    EXPECT_LT(red(p.at(c.cx - 5, c.cy)), 40u);
    EXPECT_GT(red(p.at(c.cx, c.cy - 4)), 200u);
    EXPECT_LT(red(p.at(c.cx, c.cy - 5)), 40u);
    // The ring straddles radius `ring` on both sides of the centre and nowhere beyond.
    const int t = static_cast<int>(c.thickness);
    // For the first case, radius 8 about column 10, these are columns 17, 18, 1 and 2. A ring one
    // pixel thick puts about half its coverage on each side of the radius, so the threshold lies
    // well below full green.
    for (int x : {c.cx + c.ring - 1, c.cx + c.ring, c.cx - c.ring - 1, c.cx - c.ring})
      EXPECT_GT(green(p.at(x, c.cy)), 60u) << "column " << x;
    for (int x : {c.cx + c.ring + t, c.cx - c.ring - 1 - t}) EXPECT_EQ(0u, green(p.at(x, c.cy))) << "column " << x;
    delete b;
  }
}

TEST_F(SaffronRadioButtons, ANarrowButtonGetsNoRingAndAnUnselectedOneOnlyItsOffCircle) {
  Controller::EnumParamMemory param(0, value_range<unsigned>(0, 1));
  // Half width rounded up less (halo + 1): 0 and -1.
  for (const CircleCase& c : {CircleCase{8, 8, 3, 4, 4, 0}, CircleCase{6, 6, 3, 3, 3, 0}}) {
    SCOPED_TRACE(c.width);
    SaffronProperRadioButton* b = make(&param, 0);
    setCircle(b);
    b->setBounds(0, 0, c.width, c.height);
    // A radius of 0 removes the dot, so any pixel that is not black would have to come from a
    // ring.
    b->setProperty<unsigned>("Circle Radius", 0u);
    b->setProperty<unsigned>("Circle Halo Thickness", c.thickness);
    b->setProperty<checked_value<unsigned>>("Accent Color", checked_value<unsigned>(kGreen));
    const golden::Pixels p = render(b, kBlack);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(kBlack, p.at(x, y)) << x << ", " << y;
    delete b;
  }

  // Unselected: one circle in the off colour, no ring, no backdrop.
  SaffronProperRadioButton* off = make(&param, 1);
  setCircle(off);
  off->setBounds(0, 0, 20, 20);
  off->setProperty<checked_value<unsigned>>("Color Off", checked_value<unsigned>(kBlue));
  off->setProperty<checked_value<unsigned>>("Accent Color", checked_value<unsigned>(kGreen));
  off->setProperty<checked_value<unsigned>>("Backdrop Circle Color", checked_value<unsigned>(kRed));
  off->setProperty<unsigned>("Backdrop Circle Radius", 9u);
  const golden::Pixels p = render(off, kBlack);
  EXPECT_EQ(kBlue, p.at(10, 10));
  // The row through the centre is enough: a ring or a backdrop around the centre would have to
  // cross it.
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(0u, green(p.at(x, 10))) << x;
    EXPECT_EQ(0u, red(p.at(x, 10))) << x;
  }
}

// A halo and radii as a layout or style sheet gives them, at the ends of
// their type: read held to the geometry bound, the halo is wider than the
// button and no ring is drawn; the dot fills the button.
TEST_F(SaffronRadioButtons, HaloAndRadiiFromALayoutAtTheEndsOfTheirTypeDrawNoRing) {
  // The values are 2^31, 2^32 - 1 and 2^31 - 1. The first two do not fit a signed 32-bit integer,
  // so an unchecked conversion could turn a huge halo into a negative one.
  for (const char* value : {"2147483648", "4294967295", "2147483647"}) {
    SCOPED_TRACE(value);
    Controller::EnumParamMemory param(0, value_range<unsigned>(0, 1));
    SaffronProperRadioButton* b = make(&param, 0);
    setCircle(b);
    b->setBounds(0, 0, 20, 20);
    b->setProperty<checked_value<unsigned>>("Color On", checked_value<unsigned>(kRed));
    b->setProperty<checked_value<unsigned>>("Accent Color", checked_value<unsigned>(kGreen));
    // The values go in as text through the serializer, the way a layout's values arrive, and not
    // through setProperty as in the other tests. fire() then has to be called on the result.
    for (const char* name : {"Circle Halo Thickness", "Circle Radius"})
      canvas->getPropertySerializer().deserializeProperty(*b, String(name), String("UInt"), String(value)).fire();
    const golden::Pixels p = render(b, kBlack);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        ASSERT_EQ(0u, green(p.at(x, y))) << x << ", " << y;
        // The corners are checked too. They lie about 14 pixels from the centre of a 20 by 20
        // button, so a dot limited to half the width would leave them dark.
        ASSERT_GT(red(p.at(x, y)), 200u) << x << ", " << y;
      }
    delete b;
  }
}

TEST_F(SaffronRadioButtons, TheBackdropShowsOnlyWithItsColourAndTheCirclesIgnoreTheWindowAlpha) {
  Controller::EnumParamMemory param(0, value_range<unsigned>(0, 1));
  SaffronProperRadioButton* b = make(&param, 0);
  setCircle(b);
  b->setBounds(0, 0, 20, 20);
  b->setProperty<checked_value<unsigned>>("Color On", checked_value<unsigned>(kRed));
  b->setProperty<checked_value<unsigned>>("Accent Color", checked_value<unsigned>(kGreen));
  b->setProperty<unsigned>("Backdrop Circle Radius", 6u);
  // Without its colour the radius draws nothing: column 15 (radius 5.5) stays dark.
  EXPECT_EQ(kBlack, render(b, kBlack).at(15, 10));
  b->setProperty<checked_value<unsigned>>("Backdrop Circle Color", checked_value<unsigned>(kBlue));
  // If the circles used this alpha, full blue would come out near 60 on black, far below the 230
  // asked for.
  b->setAlpha(60);
  const golden::Pixels p = render(b, kBlack);
  // The middle of column 15 is 5.5 from the centre: outside the dot's radius of 4 and inside the
  // backdrop's 6. The pure red at the centre shows that the dot is painted over the backdrop.
  EXPECT_GT(blue(p.at(15, 10)), 230u);
  EXPECT_EQ(kRed, p.at(10, 10));
}

TEST_F(SaffronRadioButtons, HoverTakesTheOffHoverColourForCircleAndLabelAndIsReported) {
  Controller::EnumParamMemory param(0, value_range<unsigned>(0, 1));
  // Number 1 against a parameter value of 0 keeps the button unselected, which the off and
  // off-hover colours need.
  SaffronProperRadioButton* b = make(&param, 1, String("Wide"));
  setCircle(b);
  b->setBounds(40, 40, 20, 20);
  b->setProperty<checked_value<unsigned>>("Color On", checked_value<unsigned>(kRed));
  b->setProperty<checked_value<unsigned>>("Color Off", checked_value<unsigned>(kBlue));
  std::vector<bool> reports;
  b->hoverChanged.connect(b, [&reports](bool h) { reports.push_back(h); });

  // Without a hover colour hovering changes nothing.
  ASSERT_TRUE(b->tracksMouseEnterLeave());
  b->onMouseEnter();
  ASSERT_TRUE(b->isHovered());
  golden::Pixels p = render(b, kBlack);
  EXPECT_EQ(kBlue, p.at(b->getWidth() / 2, b->getHeight() / 2));
  // The label gets its colour while the button draws, so it is read after a render. Checked before
  // one, it would still show the colour of the previous state.
  EXPECT_EQ(kBlue, labelColor(b));

  // Set while the pointer is already over the button: the next render picks it up without a new
  // enter event.
  b->setProperty<checked_value<unsigned>>("Off State Hover Color", checked_value<unsigned>(kGreen));
  p = render(b, kBlack);
  EXPECT_EQ(kGreen, p.at(b->getWidth() / 2, b->getHeight() / 2));
  EXPECT_EQ(kGreen, labelColor(b));

  b->onMouseLeave();
  EXPECT_FALSE(b->isHovered());
  EXPECT_EQ(kBlue, render(b, kBlack).at(b->getWidth() / 2, b->getHeight() / 2));
  EXPECT_EQ(kBlue, labelColor(b));
  // Another widget may ask for the hover look.
  b->setExternalHover(true);
  EXPECT_EQ(kGreen, render(b, kBlack).at(b->getWidth() / 2, b->getHeight() / 2));
  // External hover changes the look but is not reported, so the list holds just the real enter and
  // leave.
  EXPECT_EQ((std::vector<bool>{true, false}), reports);
}

// ---- Images and tints ---------------------------------------------------------------------

TEST_F(SaffronRadioButtons, EachButtonTintsItsOwnCopyOfASharedImage) {
  const std::shared_ptr<UI::DIBits> shared = UI::loadEmbeddedImage(String(kOnPath));
  ASSERT_TRUE(shared && !shared->isEmpty());
  // Taken before the buttons are made, so that a tint written into the cached picture would show
  // up as a difference.
  const unsigned before = shared->getPixel(6, 6);
  Controller::EnumParamMemory param(0, value_range<unsigned>(0, 1));
  SaffronProperRadioButton* redOne = make(&param, 0, String(""), checked_value<unsigned>(kRed));
  SaffronProperRadioButton* blueOne = make(&param, 1, String(""), checked_value<unsigned>(kBlue));
  ASSERT_TRUE(redOne->getOnImage() && blueOne->getOnImage());
  // The mask leaves the alpha out of the comparison, because the tint replaces red, green and blue
  // only.
  EXPECT_EQ(0x00FF0000u, redOne->getOnImage()->getPixel(6, 6) & 0x00FFFFFFu);
  EXPECT_EQ(0x000000FFu, blueOne->getOnImage()->getPixel(6, 6) & 0x00FFFFFFu);
  EXPECT_EQ(0x000000FFu, blueOne->getOffImage()->getPixel(6, 0) & 0x00FFFFFFu);
  EXPECT_EQ(before, shared->getPixel(6, 6));
  // The alpha of the mask is kept.
  EXPECT_EQ(before >> 24, redOne->getOnImage()->getPixel(6, 6) >> 24);

  // Drawn at its own size at the window's alpha.
  redOne->setBounds(0, 0, 13, 13);
  const golden::Pixels full = render(redOne, kBlack);
  EXPECT_EQ(kRed, full.at(6, 6));
  redOne->setAlpha(128);
  // Full red at alpha 128 over black gives 255 * 128 / 255 = 128; the tolerance of 2 allows for
  // rounding in the blend.
  EXPECT_NEAR(128.0, red(render(redOne, kBlack).at(6, 6)), 2.0);
}

// Buttons made one after another share one decoded picture: a button keeps
// the bitmap its copy came from, so that the next one finds it in the cache.
TEST_F(SaffronRadioButtons, ButtonsShareTheDecodedPictureTheirCopiesComeFrom) {
  Controller::EnumParamMemory param(0, value_range<unsigned>(0, 1));
  SaffronProperRadioButton* first = make(&param, 0);
  // A weak pointer does not keep the picture alive, and the pointer returned by the load is gone
  // at the end of this statement. From here on the picture lives only if the button holds it.
  const std::weak_ptr<UI::DIBits> decoded = UI::loadEmbeddedImage(String(kOnPath));
  EXPECT_FALSE(decoded.expired()) << "the button keeps the picture";
  SaffronProperRadioButton* second = make(&param, 1);
  EXPECT_EQ(UI::loadEmbeddedImage(String(kOnPath)), decoded.lock());
  ASSERT_TRUE(second->getOnImage());
  EXPECT_NE(second->getOnImage(), decoded.lock()) << "each button tints a copy";
  // An empty path drops the button's image instead of loading one.
  second->setProperty<String>("On Image", String(""));
  EXPECT_FALSE(second->getOnImage());
  delete second;
  delete first;
  // This also shows that the image cache does not own the picture: with both buttons deleted it is
  // freed, and a later load has to decode it again.
  EXPECT_TRUE(decoded.expired()) << "nothing keeps the picture once its buttons are gone";
}

TEST_F(SaffronRadioButtons, AnImageSetByItsPropertyTakesTheButtonsPresentTint) {
  const std::shared_ptr<UI::DIBits> shared = UI::loadEmbeddedImage(String(kOnPath));
  ASSERT_TRUE(shared && !shared->isEmpty());
  const unsigned mask = shared->getPixel(6, 6) & 0x00FFFFFFu;
  struct Case {
    bool disabled, overlayPixmap;
    unsigned rgb;
  };
  // The three cases are the button's own red, the disabled overlay, which wins over that red, and
  // Overlay Pixmap, which leaves the picture's own colour in place.
  for (const Case& c : {Case{false, false, 0xFF0000u}, Case{true, false, 0x777777u}, Case{false, true, mask}}) {
    SCOPED_TRACE(testing::Message() << "disabled " << c.disabled << " overlay pixmap " << c.overlayPixmap);
    Controller::EnumParamMemory param(0, value_range<unsigned>(0, 1));
    SaffronProperRadioButton* b = make(&param, 0, String(""), checked_value<unsigned>(kRed));
    b->setDisabledColorOverlay(checked_value<unsigned>(0xFF777777u));
    if (c.disabled) b->setEnabled(false);
    if (c.overlayPixmap) b->setProperty<bool>("Overlay Pixmap", true);
    // The images are set after the state, so the tint must be applied on loading and not only when
    // the state changes. Both properties get the same picture, so one probe at (6, 6) with one
    // known mask colour serves both.
    for (const char* property : {"On Image", "Off Image"}) b->setProperty<String>(property, String(kOnPath));
    EXPECT_EQ(c.rgb, b->getOnImage()->getPixel(6, 6) & 0x00FFFFFFu);
    EXPECT_EQ(c.rgb, b->getOffImage()->getPixel(6, 6) & 0x00FFFFFFu);
    EXPECT_EQ(mask, shared->getPixel(6, 6) & 0x00FFFFFFu);
    delete b;
  }
}

TEST_F(SaffronRadioButtons, ColoursFollowPaletteOverlayAndEnabledState) {
  Controller::EnumParamMemory param(0, value_range<unsigned>(0, 1));
  SaffronProperRadioButton* b = make(&param, 0);
  // Without a constructor colour the palette's radio button colour tints.
  EXPECT_EQ(0x003366CCu, b->getOnImage()->getPixel(6, 6) & 0x00FFFFFFu);
  EXPECT_EQ(0xFF3366CCu, b->getProperty<unsigned>("Color Overlay").value_or(0));
  EXPECT_EQ(0xFFEEEEEEu, labelColor(b));
  canvas->setPaletteColor(String("RadioButtonColor"), 0xFF112233u);
  // The images are tinted copies, so a new palette colour reaches them only when they are tinted
  // again, here by the refresh.
  b->refreshColors();
  EXPECT_EQ(0x00112233u, b->getOnImage()->getPixel(6, 6) & 0x00FFFFFFu);

  // Acts on the label at once and is remembered: the disabled overlay hides it further down, and
  // enabling the button brings 0xFFABCDEF back.
  b->setLabelColor(0xFFABCDEFu);
  EXPECT_EQ(0xFFABCDEFu, labelColor(b));
  b->setDisabledColorOverlay(checked_value<unsigned>(0xFF777777u));
  b->setEnabled(false);
  EXPECT_EQ(0xFF777777u, labelColor(b));
  EXPECT_EQ(0x00777777u, b->getOnImage()->getPixel(6, 6) & 0x00FFFFFFu);
  EXPECT_EQ(0x00777777u, b->getOffImage()->getPixel(6, 0) & 0x00FFFFFFu);
  // Applied at once while disabled.
  b->setDisabledColorOverlay(checked_value<unsigned>(0xFF555555u));
  EXPECT_EQ(0xFF555555u, labelColor(b));
  b->setEnabled(true);
  EXPECT_EQ(0xFFABCDEFu, labelColor(b));
  b->setColorOverlay(checked_value<unsigned>(kGreen));
  EXPECT_EQ(0x0000FF00u, b->getOnImage()->getPixel(6, 6) & 0x00FFFFFFu);
}

TEST_F(SaffronRadioButtons, OverlayPixmapShowsTheLabelAndFreezesTheImages) {
  Controller::EnumParamMemory param(0, value_range<unsigned>(0, 1));
  SaffronProperRadioButton* b = make(&param, 0, String("Tone"), checked_value<unsigned>(kRed));
  int layouts = 0;
  b->layoutChanged.connect(b, [&layouts]() { ++layouts; });
  // Turning this on shows the label, clears the colour overlay and reports one layout change.
  // Turning it off hides the label again but reports none, so the count stays at 1.
  b->setProperty<bool>("Overlay Pixmap", true);
  EXPECT_TRUE(b->getLabelWindow()->isVisible());
  EXPECT_EQ(1, layouts);
  EXPECT_FALSE(b->getColorOverlay().valid());
  // The images keep the red they were given at construction, because a new overlay does not reach
  // them in this mode.
  b->setColorOverlay(checked_value<unsigned>(kBlue));
  EXPECT_EQ(0x00FF0000u, b->getOnImage()->getPixel(6, 6) & 0x00FFFFFFu);
  b->setProperty<bool>("Overlay Pixmap", false);
  EXPECT_FALSE(b->getLabelWindow()->isVisible());
  EXPECT_EQ(1, layouts);
}

TEST_F(SaffronRadioButtons, WithoutAStateImageOrWithAnUnknownStyleNothingIsDrawn) {
  Controller::EnumParamMemory param(0, value_range<unsigned>(0, 1));
  SaffronProperRadioButton* b = make(&param, 0, String("Mid"));
  b->setBounds(0, 0, 13, 13);
  b->setProperty<checked_value<unsigned>>("Color On", checked_value<unsigned>(kRed));
  int layouts = 0;
  b->layoutChanged.connect(b, [&layouts]() { ++layouts; });

  widget_test::RecordingDrawContext dc;
  b->draw(dc);
  EXPECT_EQ(1u, dc.blits.size());
  EXPECT_EQ(kRed, labelColor(b));

  // A marker colour on the label. Drawing normally overwrites it with Color On, so finding it
  // unchanged afterwards shows that draw gave up before colouring the label.
  b->getLabelWindow()->setProperty<unsigned>("Color", 0xFF101010u);
  b->setProperty<String>("On Image", String(""));
  // Emptying the image asks for no new layout; loading one below does, which is why the count goes
  // from 0 to 1 there.
  EXPECT_EQ(0, layouts);
  EXPECT_EQ(nullptr, b->getOnImage());
  widget_test::RecordingDrawContext none;
  b->draw(none);
  EXPECT_TRUE(none.blits.empty());
  EXPECT_EQ(0xFF101010u, labelColor(b));

  b->setProperty<String>("On Image", String(kOnPath));
  EXPECT_EQ(1, layouts);
  ASSERT_NE(nullptr, b->getOnImage());
  // The value 5 names no style. The on image is present again, so it is the unknown style alone
  // that stops the drawing and the label's recolouring.
  b->setProperty<SaffronProperRadioButton::ButtonStyle>("Button Style",
                                                        static_cast<SaffronProperRadioButton::ButtonStyle>(5));
  widget_test::RecordingDrawContext unknown;
  b->draw(unknown);
  EXPECT_TRUE(unknown.blits.empty());
  EXPECT_EQ(0xFF101010u, labelColor(b));
}

TEST_F(SaffronRadioButtons, DrawingRecoloursTheLabelOnlyWhenColorOnIsSet) {
  Controller::EnumParamMemory param(0, value_range<unsigned>(0, 1));
  SaffronProperRadioButton* on = make(&param, 0, String("A"));
  SaffronProperRadioButton* off = make(&param, 1, String("B"));
  widget_test::RecordingDrawContext dc;
  for (SaffronProperRadioButton* b : {on, off}) {
    // The button's own colour is not enough to touch the label: without Color On it keeps the
    // palette's text colour in both states.
    b->setProperty<unsigned>("Color", 0xFF446688u);
    b->draw(dc);
    EXPECT_EQ(0xFFEEEEEEu, labelColor(b));
  }
  // Color On works as the switch for both states. The unselected button never shows this red, but
  // having it set makes draw colour its label as well.
  for (SaffronProperRadioButton* b : {on, off})
    b->setProperty<checked_value<unsigned>>("Color On", checked_value<unsigned>(kRed));
  on->draw(dc);
  off->draw(dc);
  EXPECT_EQ(kRed, labelColor(on));
  // "Color Off" unset: the button's own colour.
  EXPECT_EQ(0xFF446688u, labelColor(off));
  // Draw label only still colours the label.
  off->setDrawLabelOnly(true);
  off->setProperty<checked_value<unsigned>>("Color Off", checked_value<unsigned>(kBlue));
  widget_test::RecordingDrawContext labelOnly;
  off->draw(labelOnly);
  EXPECT_TRUE(labelOnly.blits.empty());
  EXPECT_EQ(kBlue, labelColor(off));
}

// ---- Label ---------------------------------------------------------------------------------------

TEST_F(SaffronRadioButtons, TheLabelOfEveryButtonButTheSelectedOneIsDimmed) {
  Controller::EnumParamMemory param(0, value_range<unsigned>(0, 2));
  std::vector<SaffronProperRadioButton*> set;
  // Button i stands for value i, so with the parameter at 0 only the first label has the full 255
  // and the others have the default of 120.
  for (unsigned i = 0; i < 3; ++i) set.push_back(make(&param, i, String("V%1").Arg(i)));
  EXPECT_EQ((std::vector<unsigned>{255, 120, 120}),
            (std::vector<unsigned>{labelAlpha(set[0]), labelAlpha(set[1]), labelAlpha(set[2])}));
  // The buttons follow the parameter by themselves; there is no draw or refresh between this
  // change and the check.
  param.set(2);
  EXPECT_EQ((std::vector<unsigned>{120, 120, 255}),
            (std::vector<unsigned>{labelAlpha(set[0]), labelAlpha(set[1]), labelAlpha(set[2])}));
  // The value acts at once on an unselected button. On the selected one it is stored, and it shows
  // when the selection moves away: set[2] stays at 255 until the parameter returns to 0, then
  // drops to 10.
  set[0]->setUnselectedLabelAlpha(200);
  set[2]->setUnselectedLabelAlpha(10);
  EXPECT_EQ(200u, labelAlpha(set[0]));
  EXPECT_EQ(255u, labelAlpha(set[2]));
  param.set(0);
  EXPECT_EQ(255u, labelAlpha(set[0]));
  EXPECT_EQ(10u, labelAlpha(set[2]));

  // Built without a parameter and bound later: the alpha follows at the next colour application only.
  SaffronProperRadioButton* late = make(nullptr, 1, String("Late"));
  EXPECT_EQ(120u, labelAlpha(late));
  late->setParam(&param);
  // The parameter now holds this button's number, but the label stays at 120 until the refresh
  // works out its alpha again.
  param.set(1);
  EXPECT_EQ(120u, labelAlpha(late));
  late->refreshColors();
  EXPECT_EQ(255u, labelAlpha(late));
}

TEST_F(SaffronRadioButtons, DrawLabelOnlyMakesTheButtonCoverItsLabel) {
  Controller::EnumParamMemory param(0, value_range<unsigned>(0, 1));
  // With an empty label there is no text to cover, so the button keeps its 20 by 20 size.
  SaffronProperRadioButton* empty = make(&param, 0);
  empty->setBounds(30, 40, 20, 20);
  empty->setDrawLabelOnly(true);
  EXPECT_EQ(UI::Rect(30, 49, 40, 59), empty->getRect());

  SaffronProperRadioButton* b = make(&param, 1, String("Shelf"));
  b->setBounds(30, 80, 20, 20);
  UI::Text* label = b->getLabelWindow();
  // The button takes the label's width and height and keeps its own top left corner at (30, 80).
  b->setProperty<bool>("Draw Label Only", true);
  EXPECT_EQ(label->getWidth(), b->getWidth());
  EXPECT_EQ(label->getHeight(), b->getHeight());
  EXPECT_EQ(30, b->getRect().left);
  EXPECT_EQ(80, b->getRect().top);

  // With the layout's offsets the label sits on the button's corner and the offsets stay.
  b->setProperty<bool>("Override Label Offsets with Layout", true);
  EXPECT_EQ(UI::Window::LayoutFactoryMade, label->getDynamicLayout());
  EXPECT_EQ(30, label->getRect().left);
  EXPECT_EQ(80, label->getRect().top);
  // While the layout owns the offsets, writes to them are ignored: the spacing stays at 4 and the
  // vertical offset at -1. Once the override is off, the same write of 9 is accepted.
  b->setProperty<int>("Label X Offset", 9);
  b->setProperty<int>("Label Y Offset", 7);
  EXPECT_EQ(4, b->getLabelSpacing());
  EXPECT_EQ(-1, b->getLabelYOffset());
  b->setProperty<bool>("Override Label Offsets with Layout", false);
  EXPECT_EQ(UI::Window::LayoutCodeMadeNoGeometry, label->getDynamicLayout());
  b->setProperty<int>("Label X Offset", 9);
  EXPECT_EQ(9, b->getLabelSpacing());
}

TEST_F(SaffronRadioButtons, EnumTypesAreRegisteredAndTheCircleStyleReleasesTheFixedSize) {
  Controller::EnumParamMemory param(0, value_range<unsigned>(0, 1));
  SaffronProperRadioButton* b = make(&param, 0, String("Fixed"));
  Util::PropertySerializer& serializer = canvas->getPropertySerializer();
  // Without these deserializers a layout could not set the two properties, since their types are
  // enums of the program's own.
  EXPECT_TRUE(serializer.hasDeserializer(String("Button Style")));
  EXPECT_TRUE(serializer.hasDeserializer(String("Readout Font")));
  // The font goes to the label, and the button is fitted to the new text size.
  b->setProperty<UI::DefaultFont>("Readout Font", UI::DEFAULTFONT_SMALL);
  // An unset font would read as 99 and fail, so this tells a missing font from the small one,
  // whose value here is 1.
  EXPECT_EQ(1u, b->getLabelWindow()->getFont().value_or(99u));
  EXPECT_EQ(b->getLabelWindow()->getHeight(), b->getHeight());
  EXPECT_TRUE(b->isFixedWidth());
  EXPECT_TRUE(b->isFixedHeight());
  setCircle(b);
  // As long as the size is fixed to an image or a text, a layout cannot choose the circle's
  // diameter, so switching the style has to clear both flags.
  EXPECT_FALSE(b->isFixedWidth());
  EXPECT_FALSE(b->isFixedHeight());
  b->setBounds(0, 0, 20, 20);
  EXPECT_EQ(20, b->getWidth());
}

// ---- Radio button view --------------------------------------------------------------------------

class RadioButtonViews : public SaffronRadioButtons {
 protected:
  // The view starts 10 wide and 20 high, narrower than the buttons the tests add, so a layout pass
  // shows in its width.
  RadioButtonViews() {
    canvas->setPaletteColor(String("PanelDividerColor"), 0xFF224466u);
    canvas->setPaletteAlpha(String("PanelDividerAlpha"), 90);
    view = new SaffronRadioButtonView(frame, root, "Row");
    view->setBounds(5, 5, 10, 20);
  }
  // The button's number is the count of those made before it, so numbers and positions agree. It
  // starts at (100, 100), away from the row, so a test can tell whether a layout pass has moved
  // it.
  SaffronProperRadioButton* add(int width, int height) {
    SaffronProperRadioButton* b = make(&param, static_cast<unsigned>(buttons.size()), String(""),
                                       checked_value<unsigned>(), view);
    setCircle(b);
    b->setBounds(100, 100, width, height);
    buttons.push_back(b);
    return b;
  }
  Controller::EnumParamMemory param{0, value_range<unsigned>(0, 3)};
  SaffronRadioButtonView* view = nullptr;
  std::vector<SaffronProperRadioButton*> buttons;
};

TEST_F(RadioButtonViews, ButtonsLineUpWithTheirMarginsAndDividersStandBetween) {
  // With a margin of 10 after each button the left edges come to 0, 30 + 10 = 40 and 40 + 40 + 10
  // = 90. The margin after the last one counts too, which makes the view 90 + 50 + 10 = 150 wide.
  for (int w : {30, 40, 50}) add(w, 20);
  view->setProperty<int>("Button X-Margin", 10);
  view->setProperty<bool>("Draw Button Dividers", true);
  // Off: registration places nothing and draws no divider.
  for (auto* b : buttons) b->OnLayoutLoaded();
  EXPECT_EQ(100, buttons[0]->getRect().left);
  EXPECT_EQ(10, view->getWidth());
  widget_test::RecordingDrawContext offDc;
  view->draw(offDc);
  EXPECT_TRUE(offDc.lines.empty());

  // Turning this on runs a layout pass at once; no draw is needed before the positions are read.
  view->setProperty<bool>("Use Auto Spacing", true);
  std::vector<UI::Rect> placed;
  for (auto* b : buttons) placed.push_back(b->getRect());
  EXPECT_EQ((std::vector<UI::Rect>{UI::Rect(0, 29, 0, 19), UI::Rect(40, 79, 0, 19), UI::Rect(90, 139, 0, 19)}),
            placed);
  EXPECT_EQ(150, view->getWidth());
  EXPECT_EQ(3u, view->getButtonCount());

  widget_test::RecordingDrawContext dc;
  dc.setOrigin(UI::Point(0, 0));
  view->draw(dc);
  ASSERT_EQ(2u, dc.lines.size());
  for (size_t i = 0; i < 2; ++i) {
    // The gaps cover columns 30 to 39 and 80 to 89, and each divider stands in the fifth column of
    // its gap. Three buttons have two gaps, so nothing is drawn after the last one.
    const int x = i == 0 ? 34 : 84;
    EXPECT_EQ(UI::Point(x, 3), dc.lines[i].from);
    EXPECT_EQ(UI::Point(x, 18), dc.lines[i].to);
    EXPECT_EQ(0xFF224466u, dc.lines[i].color);
    EXPECT_EQ(90u, dc.lines[i].alpha);
  }
}

TEST_F(RadioButtonViews, ATallButtonGrowsTheViewAndDividersSetItsLeastHeight) {
  SaffronProperRadioButton* tall = add(20, 20);
  view->setBounds(5, 5, 10, 10);
  view->setProperty<bool>("Use Auto Spacing", true);
  // The button is centred in the height the view has when the pass begins: (10 - 20) / 2 = -5. The
  // view grows to 20 only afterwards, so it takes a second pass to bring the top to (20 - 20) / 2
  // = 0.
  EXPECT_EQ(-5, tall->getRect().top);
  EXPECT_EQ(20, view->getHeight());
  view->layoutButtons();
  EXPECT_EQ(0, tall->getRect().top);

  tall->setBounds(0, 0, 10, 10);
  view->setBounds(5, 5, 10, 10);
  view->setProperty<bool>("Draw Button Dividers", true);
  // Turning dividers on does not start a pass, so the height is still 10. The explicit pass then
  // raises it to 15, the least height of a row with dividers, although the button needs just 10.
  EXPECT_EQ(10, view->getHeight());
  view->layoutButtons();
  EXPECT_EQ(15, view->getHeight());
}

TEST_F(RadioButtonViews, OnlyChangedLayoutSettingsAndImageChangesStartAPass) {
  SaffronProperRadioButton* b = add(30, 20);
  SaffronProperRadioButton* other = add(30, 20);
  view->setProperty<bool>("Use Auto Spacing", true);
  b->OnLayoutLoaded();
  other->OnLayoutLoaded();
  EXPECT_EQ(30, other->getRect().left);

  // Moved by hand as a probe: any layout pass would put it back at 30, so finding it at 77 proves
  // that none ran.
  other->setBounds(77, 0, 30, 20);
  // Auto spacing is already on and the margin is already 0, so these two writes change nothing.
  // The divider settings that follow do change, but they concern drawing only and do not move
  // buttons either.
  view->setProperty<bool>("Use Auto Spacing", true);
  view->setProperty<int>("Button X-Margin", 0);
  for (const char* p : {"Divider X Offset", "Divider Y Offset", "Divider Height"}) view->setProperty<int>(p, 3);
  view->setProperty<bool>("Draw Button Dividers", true);
  EXPECT_EQ(77, other->getRect().left);

  // A registered button's new images re-lay the row.
  b->setImages(nullptr, nullptr);
  EXPECT_EQ(30, other->getRect().left);
  view->setProperty<int>("Button X-Margin", 4);
  // The margin really changes here, so a pass runs: the second button starts at 30 + 4 = 34 and
  // the view ends at 34 + 30 + 4 = 68.
  EXPECT_EQ(34, other->getRect().left);
  EXPECT_EQ(68, view->getWidth());
}

// Each load of a button's layout registers it again; the row follows it once.
TEST_F(RadioButtonViews, ARepeatedRegistrationFollowsTheButtonOnce) {
  SaffronProperRadioButton* b = add(30, 20);
  // The signal is asked for its slots only when it is live; otherwise the count starts from 0.
  // Comparing with this count keeps the check free of listeners the button may already have.
  const size_t before = b->layoutChanged.isLive() ? b->layoutChanged.getSignal().num_slots() : 0u;
  for (int load = 0; load < 3; ++load) b->OnLayoutLoaded();
  // Three loads add a single listener. With one more for each load, every layout change would run
  // the same pass several times.
  EXPECT_EQ(before + 1, b->layoutChanged.getSignal().num_slots());
  view->setProperty<bool>("Use Auto Spacing", true);
  b->setImages(nullptr, nullptr);
  EXPECT_EQ(1u, view->getButtonCount());
}

TEST_F(RadioButtonViews, ButtonsOutsideAViewAndOtherWindowsDoNotRegister) {
  // Made under root and not under the view, so its OnLayoutLoaded finds no row to join.
  SaffronProperRadioButton* loose = make(&param, 0);
  loose->setBounds(50, 50, 20, 20);
  loose->OnLayoutLoaded();
  view->setProperty<bool>("Use Auto Spacing", true);
  // Null and a window that is not a radio button are both ignored, and the count stays at 0.
  view->registerButton(nullptr);
  view->registerButton(root);
  EXPECT_EQ(0u, view->getButtonCount());
  EXPECT_EQ(50, loose->getRect().left);
  int passes = 0;
  loose->layoutChanged.connect(loose, [&passes]() { ++passes; });
  loose->setImages(nullptr, nullptr);
  // The signal is still sent, but no view listens to it, so the button stays where it was put.
  EXPECT_EQ(1, passes);
  EXPECT_EQ(50, loose->getRect().left);
}

}  // namespace
