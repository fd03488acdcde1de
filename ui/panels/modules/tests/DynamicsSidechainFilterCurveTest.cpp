// The dynamics side-chain curve's strip: shown while the pointer is over the
// curve or the ramp control is dragged, driven through the frame's pointer
// dispatch.
#include <gtest/gtest.h>

#include <memory>

#include "controller/ParamMemory.h"
#include "ui/panels/equalizer/PanelBinding.h"
#include "ui/panels/modules/DynamicsSidechainFilterCurve.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/curves/tests/FilterCurveStubs.h"
#include "ui/widgets/sliders/ScrubText.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Panel::DynamicsSidechainFilterCurve;

// A curve at (0, 0)-(199, 99) of the 400 x 300 root, its strip at
// (10, 10)-(109, 29) and the ramp control at (60, 10)-(99, 29) of the curve.
class DynamicsSidechainCurve : public widget_test::WidgetFixture {
 protected:
  DynamicsSidechainCurve()
      : freq("Freq", false), mag("Mag"), bands({curve_test::BandSettings()}),
        rampParam(String("%"), 50.0f, value_range<float>(0.0f, 100.0f)) {}

  void build(bool withStrip = true) {
    curve.reset(new DynamicsSidechainFilterCurve(frame, root, "Dynamics panel meter view FilterCurve", &bands, &freq,
                                                 &mag));
    curve->setBounds(0, 0, 200, 100);
    frame->mouseEntered();
    if (!withStrip) return;
    strip = new UI::Window(frame, curve.get(), "Sidechain Filter Buttons Background");
    strip->setBounds(10, 10, 100, 20);
    strip->hide();
    ramp = new UI::ScrubText(frame, strip, "Ramp Amount", &rampParam);
    ramp->setBounds(50, 0, 40, 20);
  }
  void moveTo(int x, int y, bool button = false) { mouse(UI::MouseMove, x, y, button ? unsigned(UI::EventFlagButton) : 0u); }
  bool stripShown() const { return strip->isVisible(); }

  UI::FreqScale freq;
  UI::MagScale mag;
  curve_test::StubController bands;
  Controller::FloatParamMemory rampParam;
  std::unique_ptr<DynamicsSidechainFilterCurve> curve;
  UI::Window* strip = nullptr;
  UI::ScrubText* ramp = nullptr;
};

TEST_F(DynamicsSidechainCurve, TheFactoryMakesTheCurveWithBothFlagsClear) {
  UI::FilterCurve* made = DynamicsSidechainFilterCurve::create(frame, root, "Made", &bands, &freq, &mag);
  auto* typed = dynamic_cast<DynamicsSidechainFilterCurve*>(made);
  ASSERT_NE(typed, nullptr);
  EXPECT_FALSE(typed->isHovered());
  EXPECT_FALSE(typed->isRampDragActive());
  EXPECT_EQ(typed->getParent(), root);
  EXPECT_EQ(typed->getName(), String("Made"));
}

TEST_F(DynamicsSidechainCurve, TheStripFollowsThePointer) {
  build();
  moveTo(150, 80);
  EXPECT_TRUE(curve->isHovered());
  EXPECT_TRUE(stripShown());
  moveTo(20, 15);  // over the strip, still inside the curve
  EXPECT_TRUE(stripShown());
  moveTo(300, 200);
  EXPECT_FALSE(curve->isHovered());
  EXPECT_FALSE(stripShown());
}

// A drag of the ramp control that leaves the curve keeps the strip until the
// release; where the release happens decides what follows.
TEST_F(DynamicsSidechainCurve, ARampDragKeepsTheStripUntilItEnds) {
  struct Case {
    const char* name;
    int releaseX, releaseY;
    bool shownAfter;
  };
  for (const Case& c : {Case{"released outside", 300, 200, false}, Case{"released back over the curve", 150, 80, true}}) {
    SCOPED_TRACE(c.name);
    build();
    moveTo(70, 20);
    ASSERT_TRUE(stripShown());
    mouse(UI::MouseLeftDown, 70, 20, UI::EventFlagButton);
    EXPECT_TRUE(curve->isRampDragActive());
    moveTo(300, 250, true);
    EXPECT_FALSE(curve->isHovered());
    EXPECT_TRUE(stripShown()) << "leaving during the drag keeps the strip";
    moveTo(c.releaseX, c.releaseY, true);
    mouse(UI::MouseLeftUp, c.releaseX, c.releaseY);
    moveTo(c.releaseX, c.releaseY);
    EXPECT_FALSE(curve->isRampDragActive());
    EXPECT_EQ(stripShown(), c.shownAfter);
    curve.reset();
  }
}

// The reactions are connected once however often the pointer comes back.
TEST_F(DynamicsSidechainCurve, ManyEntriesConnectTheRampControlOnce) {
  build();
  for (int i = 0; i < 20; ++i) {
    moveTo(150, 80);
    moveTo(300, 200);
  }
  EXPECT_EQ(ramp->dragStarted.getSignal().num_slots(), 1u);
  EXPECT_EQ(ramp->released.getSignal().num_slots(), 1u);
  int hides = 0;
  strip->getVisibilityChangedSignal().connect(curve.get(), [&hides](bool visible) { hides += !visible; });
  curve->onMouseEnter();
  mouse(UI::MouseLeftDown, 70, 20, UI::EventFlagButton);
  curve->onMouseLeave();
  EXPECT_TRUE(stripShown());
  mouse(UI::MouseLeftUp, 300, 200);
  EXPECT_FALSE(stripShown());
  EXPECT_EQ(hides, 1);
}

// A ramp control that the layout replaces is connected anew on the next entry.
TEST_F(DynamicsSidechainCurve, AReplacedRampControlIsConnectedAgain) {
  build();
  curve->onMouseEnter();
  curve->onMouseLeave();
  delete ramp;
  ramp = new UI::ScrubText(frame, strip, "Ramp Amount", &rampParam);
  ramp->setBounds(50, 0, 40, 20);
  curve->onMouseEnter();
  ramp->dragStarted();
  EXPECT_TRUE(curve->isRampDragActive());
  curve->onMouseLeave();
  ramp->released();
  EXPECT_FALSE(stripShown());
}

TEST_F(DynamicsSidechainCurve, WithoutAStripOrRampControlOnlyTheHoverFlagMoves) {
  build(false);
  curve->onMouseEnter();
  EXPECT_TRUE(curve->isHovered());
  EXPECT_EQ(curve->getStrip(), nullptr);
  curve->onMouseLeave();
  EXPECT_FALSE(curve->isHovered());

  // A strip without its ramp control: logged, shown and hidden by the pointer.
  curve.reset();
  build();
  delete ramp;
  ramp = nullptr;
  const size_t failures = UI::Panel::bindingFailureCount();
  curve->onMouseEnter();
  EXPECT_TRUE(stripShown());
  EXPECT_EQ(UI::Panel::bindingFailureCount(), failures + 1);
  curve->onMouseLeave();
  EXPECT_FALSE(stripShown());
}

}  // namespace
