// The product look's colour picker: HSL conversions, colours from code and
// from the user, Accept and Cancel, and the compact set-up.

#include <cmath>
#include <vector>

#include "ui/core/Frame.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/saffron/SaffronColorPicker.h"
#include "ui/widgets/simple/SimplePushButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

TEST(SaffronColorConversions, RgbToHslAndBack) {
  struct Case {
    unsigned rgb;
    double h, s, l;
  };
  const Case cases[] = {
      {0xFF0000, 0, 1, 0.5},          {0x00FF00, 120, 1, 0.5},        {0x0000FF, 240, 1, 0.5},
      {0xFF00FF, 300, 1, 0.5},        {0xFFFFFF, 0, 0, 1},            {0x000000, 0, 0, 0},
      {0x808080, 0, 0, 128 / 255.0},  {0x40BF3F, 119.53, 0.5, 0.5},   {0xFF8000, 30.12, 1, 0.5},
      {0x336699, 210, 0.5, 0.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.rgb);
    double h, s, l;
    UI::rgbToHsl(c.rgb >> 16 & 0xFF, c.rgb >> 8 & 0xFF, c.rgb & 0xFF, h, s, l);
    EXPECT_NEAR(h, c.h, 0.01);
    EXPECT_NEAR(s, c.s, 0.005);
    EXPECT_NEAR(l, c.l, 0.005);
    EXPECT_EQ(UI::hslToRgb(h, s, l), 0xFF000000u | c.rgb) << "round trip";
  }
  // Out of range: the hue wraps, saturation and lightness are clamped, and
  // nothing that is not a number gives a channel outside 0 to 255.
  EXPECT_EQ(UI::hslToRgb(360.0, 1, 0.5), 0xFFFF0000u);
  EXPECT_EQ(UI::hslToRgb(-120.0, 1, 0.5), 0xFF0000FFu);
  EXPECT_EQ(UI::hslToRgb(0, 2.0, 0.5), 0xFFFF0000u);
  EXPECT_EQ(UI::hslToRgb(0, 1, 1.5), 0xFFFFFFFFu);
  EXPECT_EQ(UI::hslToRgb(0, 1, -1), 0xFF000000u);
  EXPECT_EQ(UI::hslToRgb(NAN, NAN, NAN), 0xFF000000u);
}

class SaffronColorPickerTest : public widget_test::WidgetFixture {
 protected:
  UI::SaffronColorPicker* make() {
    auto* p = new UI::SaffronColorPicker(frame, root, String("Color Picker"));
    p->setBounds(0, 0, 400, 300);
    p->colorChanged.connect([this](const unsigned& c) { changes.push_back(c); });
    p->accepted.connect([this] { events.push_back("accepted"); });
    p->rejected.connect([this] { events.push_back("rejected"); });
    return p;
  }
  std::vector<unsigned> changes;
  std::vector<std::string> events;
};

TEST_F(SaffronColorPickerTest, HasItsNamedChildren) {
  UI::SaffronColorPicker* p = make();
  for (const char* name : {"ColorPicker Gradient 1D", "ColorPicker Gradient 2D", "ColorPicker Box", "Color Edit",
                           "Accept Button", "Reject Button"})
    EXPECT_NE(p->findChild(String(name)), nullptr) << name;
  EXPECT_EQ(p->getModeGroup()->getName(), String("HSB ButtonGroup"));
  EXPECT_EQ(p->getAcceptButton()->getCaptionText(), String("Accept"));
  EXPECT_EQ(p->getRejectButton()->getCaptionText(), String("Cancel"));
}

TEST_F(SaffronColorPickerTest, ColoursFromCodeEmitNothingAndUserPicksEmitOpaqueColours) {
  UI::SaffronColorPicker* p = make();
  p->setColor(0x80336699u);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(p->getColor(), 0xFF336699u);
  EXPECT_EQ(p->getColorEdit()->getText(), String("336699"));

  // Hue mode: the field is saturation across and lightness up; its top
  // right corner is white, the middle of its right edge the pure hue.
  const UI::Window* field = p->getGradient2D();
  const UI::Rect r = field->getRect();
  EXPECT_EQ(p->fieldColor(r.width() - 1, 0), 0xFFFFFFFFu);
  UI::Window* f = p->getGradient2D();
  f->onMouseLeftPress(UI::Point(r.width() - 1, r.height() / 2), 0);
  f->onMouseLeftRelease(UI::Point(r.width() - 1, r.height() / 2), 0);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0] >> 24, 0xFFu);
  EXPECT_NEAR(p->getHsl()[0], 210.0, 0.01) << "the hue stays";
  EXPECT_NEAR(p->getHsl()[1], 1.0, 1e-9);
  EXPECT_EQ(changes[0], p->getColor());

  // A typed colour is the user's too; a text that is no colour changes nothing.
  p->getColorEdit()->setText(String("FF8000"));
  p->getColorEdit()->editCommitted();
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1], 0xFFFF8000u);
  p->getColorEdit()->setText(String("no colour"));
  p->getColorEdit()->editCommitted();
  EXPECT_EQ(changes.size(), 2u);
  EXPECT_EQ(p->getColorEdit()->getText(), String("FF8000"));
}

TEST_F(SaffronColorPickerTest, AcceptClearsAndCancelSetsTheRejectFlag) {
  UI::SaffronColorPicker* p = make();
  EXPECT_FALSE(p->isRejected());
  p->getRejectButton()->clicked();
  EXPECT_TRUE(p->isRejected());
  p->getAcceptButton()->clicked();
  EXPECT_FALSE(p->isRejected());
  EXPECT_EQ(events, (std::vector<std::string>{"rejected", "accepted"}));
}

TEST_F(SaffronColorPickerTest, TheCompactSetUpPicksHueAndSaturationAtHalfLightness) {
  UI::SaffronColorPicker* p = make();
  p->setColor(0xFF204060u);
  p->setCompact();
  EXPECT_EQ(p->getMode(), UI::SaffronColorPicker::LightnessMode);
  EXPECT_EQ(p->getModeGroup()->getSelectedId(), checked_value<unsigned int>(2u));
  EXPECT_DOUBLE_EQ(p->getHsl()[2], 0.5);
  EXPECT_FALSE(p->getGradient1D()->isVisible());
  EXPECT_FALSE(p->getColorEdit()->isVisible());
  for (int m = 0; m < 3; ++m) EXPECT_FALSE(p->getModeButton(m)->isVisible()) << m;
  EXPECT_TRUE(p->getGradient2D()->isVisible());
  EXPECT_TRUE(changes.empty());

  // The field: hue across, saturation up, at lightness one half.
  const UI::Rect r = p->getGradient2D()->getRect();
  EXPECT_EQ(p->fieldColor(0, 0), 0xFFFF0000u);
  EXPECT_EQ(p->fieldColor(0, r.height() - 1), 0xFF808080u);
  UI::Window* f = p->getGradient2D();
  const int third = (r.width() - 1) / 3;  // 120 degrees
  f->onMouseLeftPress(UI::Point(third, 0), 0);
  f->onMouseMove(UI::Point(third, 0), 0);
  f->onMouseLeftRelease(UI::Point(third, 0), 0);
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), UI::hslToRgb(360.0 * third / (r.width() - 1), 1.0, 0.5));
  EXPECT_EQ(changes.back() & 0xFF00FF00u, 0xFF00FF00u) << "nearly pure green";
}

// The compact picker as drawn: the hue and saturation field with its
// cross-hair at the colour, the swatch, Accept and Cancel.
TEST_F(SaffronColorPickerTest, TheCompactPickerMatchesItsGolden) {
  useTestFonts();
  UI::SaffronColorPicker* p = make();
  p->setBounds(0, 0, 200, 120);
  p->setColor(0xFF40BF3Fu);
  p->setCompact();
  EXPECT_TRUE(matchesGolden(render(p), "saffron-color-picker-compact"));
}

}  // namespace
