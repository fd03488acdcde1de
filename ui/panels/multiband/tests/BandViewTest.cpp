/*
 * Checks where a band view puts its bypass and solo buttons, when it paints masks behind them and
 * how their colours and lit state come about. The tests build the view over two bool parameters
 * held by the fixture, change the view or those parameters, and read back button rectangles,
 * colours or the blits collected by a recording draw context.
 */
#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "controller/ParamMemory.h"
#include "ui/graphics/DIBits.h"
#include "ui/panels/multiband/BandView.h"
#include "ui/widgets/product/TavroOnOffButton.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::BandView;

class BandViewTest : public widget_test::WidgetFixture {
 protected:
  BandViewTest() {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    canvas->setPalette(new UI::TavroPalette());
  }

  // The view gets the addresses of the fixture's own parameters, so a test can set `bypass` or
  // `solo` later and see the buttons react.
  BandView* make() {
    auto* v = new BandView(frame, root, "Band View 1", &bypass, &solo);
    v->setBounds(0, 16, 400, 100);
    return v;
  }

  Controller::BoolParamMemory bypass{false};
  Controller::BoolParamMemory solo{false};
};

TEST_F(BandViewTest, ButtonsStandFourPixelsApartOnTheBandsMiddle) {
  BandView* v = make();
  ASSERT_TRUE(v->getMaskImage());
  UI::TavroOnOffButton* b = v->getBypassButton();
  UI::TavroOnOffButton* s = v->getSoloButton();
  EXPECT_EQ(b->getName(), String("Bypass Button"));
  EXPECT_EQ(s->getName(), String("Solo Button"));
  // A band from 100 to 201 has its middle at 150.
  v->setBandExtent(100, 201);
  // The right edge of a rectangle is its last column, hence left = right + 1 - width. Columns 148
  // to 151 between 147 and 152 are the four free pixels.
  EXPECT_EQ(b->getRect().right, 147);
  EXPECT_EQ(b->getRect().left, 148 - b->getWidth());
  EXPECT_EQ(s->getRect().left, 152);
  EXPECT_EQ(b->getRect().top, 4);
  EXPECT_EQ(s->getRect().top, 4);
  EXPECT_EQ(v->getBandLeft(), 100);
  EXPECT_EQ(v->getBandRight(), 201);
}

TEST_F(BandViewTest, MasksAreDrawnOnlyWhileBothButtonsShow) {
  BandView* v = make();
  v->setBandExtent(0, 200);
  struct Case {
    bool visible, soloHidden;
    bool bypassShown, soloShown;
    size_t masks;
  };
  // The second row is the one to watch: with solo hidden the bypass button still shows, yet
  // neither button gets a mask.
  const Case cases[] = {{true, false, true, true, 2}, {true, true, true, false, 0}, {false, false, false, false, 0},
                        {false, true, false, false, 0}};
  for (const Case& c : cases) {
    v->setButtonsVisible(c.visible, c.soloHidden);
    EXPECT_EQ(v->getBypassButton()->isVisible(), c.bypassShown);
    EXPECT_EQ(v->getSoloButton()->isVisible(), c.soloShown);
    widget_test::RecordingDrawContext dc;
    v->draw(dc);
    size_t masks = 0;
    const UI::Rect maskRect = v->getMaskImage()->getRect();
    // Only fully opaque blits that take the whole mask image count, so other blits made by the
    // view do not disturb the number.
    for (const auto& blit : dc.blits)
      if (blit.source == maskRect && blit.alpha == 255) ++masks;
    EXPECT_EQ(masks, c.masks) << c.visible << c.soloHidden;
    // The bypass mask is the first blit of the draw, and it starts one pixel left of and above its
    // button.
    if (c.masks == 2) {
      const UI::Rect& br = v->getBypassButton()->getRect();
      EXPECT_EQ(dc.blits[0].at, UI::Point(br.left - 1, br.top - 1));
    }
  }
}

TEST_F(BandViewTest, ColoursFollowTheParameters) {
  BandView* v = make();
  const unsigned band = 0xFFA779B2u, inactive = 0x0052585Du;
  v->setBandColor(band);
  UI::TavroOnOffButton* b = v->getBypassButton();
  UI::TavroOnOffButton* s = v->getSoloButton();
  EXPECT_EQ(b->getOnColor(), band);
  EXPECT_EQ(b->getOffColor(), inactive);
  EXPECT_EQ(s->getOnColor(), band);
  // The band plays: bypass lit in the band colour, solo unlit.
  EXPECT_TRUE(b->isLit());
  EXPECT_FALSE(s->isLit());
  // The bypass button shows its parameter inverted, lit while it is false, and the solo button
  // shows its parameter directly. Setting both to true therefore swaps the two lights.
  bypass.set(true);
  solo.set(true);
  EXPECT_FALSE(b->isLit());
  EXPECT_TRUE(s->isLit());
  // A new band colour changes only the on colours.
  v->setBandColor(0xFF112233u);
  EXPECT_EQ(b->getOnColor(), 0xFF112233u);
  EXPECT_EQ(s->getOffColor(), inactive);
}

}  // namespace
