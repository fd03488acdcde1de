#include <vector>

#include "controller/OrderingConstraint.h"
#include "controller/ParamMemory.h"
#include "tests/support/FakeMeterDelegates.h"
#include "ui/views/curves/ThresholdGroup.h"
#include "ui/views/meters/ThresholdMeter.h"
#include "ui/views/curves/ThresholdSlider.h"
#include "ui/views/curves/ThresholdSliderGroup.h"
#include "ui/widgets/saffron/SaffronPalette.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::ThresholdGroup;
using UI::ThresholdGroupConfig;

class ThresholdGroups : public widget_test::WidgetFixture {
 protected:
  ThresholdGroups() { canvas->setPalette(new UI::SaffronPalette()); }
  // The compressor's threshold on the left, the limiter's on the right.
  Controller::FloatParamMemory left{String("dB"), -30.0f, {-60.0f, 0.0f}};
  Controller::FloatParamMemory right{String("dB"), -10.0f, {-60.0f, 0.0f}};
  Controller::FloatParamMemory secondLeft{String("dB"), -50.0f, {-60.0f, 0.0f}};
};

TEST_F(ThresholdGroups, LayoutPutsTheMeterBetweenTheSliderGroups) {
  struct Case {
    bool compact, createSliders;
    int width;
    UI::Rect meter, leftGroup, rightGroup;
  } cases[] = {
      // The meter keeps the width its bars give it (34, narrow 22): it is
      // centred, or flush with the right edge, at that width, and each slider
      // group reaches across it to its far side.
      {false, true, 100, UI::Rect(33, 66, 0, 59), UI::Rect(0, 66, 0, 54), UI::Rect(33, 99, 0, 54)},
      {false, true, 121, UI::Rect(43, 76, 0, 59), UI::Rect(0, 77, 0, 54), UI::Rect(43, 120, 0, 54)},
      {true, true, 100, UI::Rect(78, 99, 0, 59), UI::Rect(0, 60, 0, 54), UI::Rect(0, 60, 0, 54)},
      {false, false, 100, UI::Rect(66, 99, 0, 59), UI::Rect(), UI::Rect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.compact << c.createSliders << c.width);
    ThresholdGroupConfig config;
    config.leftParam = &left;
    config.rightParam = &right;
    config.compact = c.compact;
    config.createSliders = c.createSliders;
    ThresholdGroup group(frame, root, "Band 1", config);
    group.setBounds(0, 0, c.width, 60);
    ASSERT_NE(group.getMeter(), nullptr);
    EXPECT_EQ(group.getMeter()->getName(), String("Band 1 Meter"));
    EXPECT_EQ(group.getMeter()->getRect(), c.meter);
    EXPECT_EQ(group.getMeter()->getIndexInParent(), 0u) << "the meter is drawn first";
    std::vector<UI::Window*> groups;
    group.appendSliderGroups(groups);
    if (!c.createSliders) {
      EXPECT_TRUE(groups.empty());
      group.constrainSliders();
      EXPECT_EQ(group.getConstraint(), nullptr);
      continue;
    }
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], group.getLeftGroup());
    EXPECT_EQ(groups[1], group.getRightGroup());
    EXPECT_EQ(groups[2], group.getSecondLeftGroup());
    EXPECT_EQ(groups[0]->getName(), String("Band 1 Left Slider"));
    EXPECT_EQ(groups[1]->getName(), String("Band 1 Right Slider"));
    EXPECT_EQ(groups[2]->getName(), String("Band 1 Second Left Slider"));
    EXPECT_EQ(group.getLeftGroup()->getRect(), c.leftGroup);
    EXPECT_EQ(group.getSecondLeftGroup()->getRect(), c.leftGroup);
    EXPECT_EQ(group.getRightGroup()->getRect(), c.rightGroup);
    EXPECT_TRUE(group.getLeftGroup()->getThresholdSlider()->isHandleOnLeft());
    EXPECT_EQ(group.getRightGroup()->getThresholdSlider()->isHandleOnLeft(), c.compact);
  }
}

TEST_F(ThresholdGroups, TheMeterShowsTheFirstBoundRange) {
  Controller::FloatParamMemory wide(String("dB"), -10.0f, {-80.0f, 6.0f});
  struct Case {
    Controller::FloatParam *l, *r;
    value_range<float> range;
  } cases[] = {{&wide, &right, {-80.0f, 6.0f}}, {nullptr, &wide, {-80.0f, 6.0f}}, {nullptr, nullptr, {-130.0f, 0.0f}}};
  for (const Case& c : cases) {
    TestSupport::FakeMeterDelegate<DSP::Meter::SingleValueResult> level("Level Stream");
    ThresholdGroupConfig config;
    config.leftParam = c.l;
    config.rightParam = c.r;
    config.levelDelegate = level.get();
    ThresholdGroup group(frame, root, "G", config);
    group.setBounds(0, 0, 100, 160);
    UI::ThresholdMeter* meter = group.getMeter();
    EXPECT_EQ(meter->levelRange, c.range);
    std::vector<DSP::Meter::SingleValueResult> full(1);
    full[0].value = 1.0f;
    full[0].source = level->GetHolder();
    level.deliver(full);
    ASSERT_LT(meter->getLevel(0), meter->getBarLength()) << "the level lights the bar";
    group.resetMeter();
    EXPECT_EQ(meter->getLevel(0), meter->getBarLength()) << "the reset clears it";
  }
}

// Whatever the slider groups are asked, the left (compressor) threshold
// stays at or below the right (limiter) one and the second left at or below
// the left.
TEST_F(ThresholdGroups, ConstrainedThresholdsNeverCross) {
  ThresholdGroupConfig config;
  config.leftParam = &left;
  config.rightParam = &right;
  config.secondLeftParam = &secondLeft;
  ThresholdGroup group(frame, root, "G", config);
  group.setBounds(0, 0, 100, 160);
  group.constrainSliders();
  ASSERT_NE(group.getConstraint(), nullptr);
  EXPECT_EQ(group.getSecondLeftGroup()->getParam(), group.getConstraint()->getController(0));
  EXPECT_EQ(group.getLeftGroup()->getParam(), group.getConstraint()->getController(1));
  EXPECT_EQ(group.getRightGroup()->getParam(), group.getConstraint()->getController(2));
  const float asks[] = {-55.0f, 0.0f, -60.0f, -20.0f, -5.0f, -40.0f};
  UI::ThresholdSliderGroup* groups[] = {group.getLeftGroup(), group.getRightGroup(), group.getSecondLeftGroup()};
  for (UI::ThresholdSliderGroup* g : groups)
    for (float v : asks) {
      g->setValue(v);
      EXPECT_LE(secondLeft.get(), left.get());
      EXPECT_LE(left.get(), right.get());
    }
  groups[1]->setValue(-25.0f);
  EXPECT_FLOAT_EQ(right.get(), -25.0f) << "the constraint writes the bound parameters";
}

// Real drags of either flag: the compressor's (left) and the limiter's
// (right) threshold push each other along and never cross, and a drag away
// from the other flag leaves it where it is.
TEST_F(ThresholdGroups, DraggingEitherFlagNeverMovesTheOtherPastIt) {
  struct Case {
    const char* name;
    bool dragLeft;
    int dy;
    bool otherMoves;
  } cases[] = {
      {"compressor lowered", true, 30, false},
      {"compressor raised past the limiter", true, -300, true},
      {"limiter lowered towards the compressor", false, 30, false},
      {"limiter lowered past the compressor", false, 300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    left.set(-30.0f);
    right.set(-10.0f);
    ThresholdGroupConfig config;
    config.leftParam = &left;
    config.rightParam = &right;
    ThresholdGroup group(frame, root, "G", config);
    // As on the dynamics page: no second left slider over the left one.
    delete group.getSecondLeftGroup();
    group.setBounds(0, 0, 100, 280);
    group.constrainSliders();
    Controller::FloatParamMemory& dragged = c.dragLeft ? left : right;
    Controller::FloatParamMemory& other = c.dragLeft ? right : left;
    const float draggedBefore = dragged.get(), otherBefore = other.get();
    UI::ThresholdSlider* s = (c.dragLeft ? group.getLeftGroup() : group.getRightGroup())->getThresholdSlider();
    const UI::Rect thumb = s->getThumbRect();
    // The handle's outer edge: its readout covers the middle.
    const int x = c.dragLeft ? thumb.left + 2 : thumb.right - 2;
    const UI::Point at = s->localToFrame(UI::Point(x, (thumb.top + thumb.bottom) / 2));
    int pressed = 0;
    s->pressed.connect(&group, [&pressed]() { ++pressed; });
    ASSERT_TRUE(mouse(UI::MouseLeftDown, at.x, at.y));
    ASSERT_EQ(pressed, 1) << "the press reached the flag's slider";
    mouse(UI::MouseMove, at.x, at.y + c.dy / 2);
    mouse(UI::MouseMove, at.x, at.y + c.dy);
    mouse(UI::MouseLeftUp, at.x, at.y + c.dy);
    EXPECT_NE(dragged.get(), draggedBefore) << "the drag moved its flag";
    EXPECT_EQ(dragged.get() > draggedBefore, c.dy < 0);
    EXPECT_LE(left.get(), right.get()) << "the compressor never lies above the limiter";
    const float otherExpected = c.otherMoves ? dragged.get() : otherBefore;
    EXPECT_FLOAT_EQ(other.get(), otherExpected) << (c.otherMoves ? "pushed along, not past" : "left where it was");
  }
}

// A second call orders the parameters the groups held before the first one
// (their proxies go with the first constraint); destroying the group then
// frees the constraint after the groups. ASan watches both.
TEST_F(ThresholdGroups, ConstrainingTwiceRebuildsOverTheFirstParameters) {
  for (bool rebindBetween : {false, true}) {
    SCOPED_TRACE(rebindBetween);
    Controller::FloatParamMemory other(String("dB"), -5.0f, {-60.0f, 0.0f});
    ThresholdGroupConfig config;
    config.leftParam = &left;
    config.rightParam = &right;
    auto* group = new ThresholdGroup(frame, root, "G", config);
    group->constrainSliders();
    const Controller::OrderingConstraint* first = group->getConstraint();
    if (rebindBetween) group->getLeftGroup()->setParam(&other);
    group->constrainSliders();
    ASSERT_NE(group->getConstraint(), nullptr);
    EXPECT_NE(group->getConstraint(), first);
    EXPECT_EQ(group->getLeftGroup()->getParam(), group->getConstraint()->getController(0));
    EXPECT_EQ(group->getRightGroup()->getParam(), group->getConstraint()->getController(1));
    Controller::FloatParamMemory& leftNow = rebindBetween ? other : left;
    group->getLeftGroup()->setValue(-45.0f);
    EXPECT_FLOAT_EQ(leftNow.get(), -45.0f);
    EXPECT_LE(leftNow.get(), right.get());
    group->getRightGroup()->setValue(-50.0f);
    EXPECT_FLOAT_EQ(right.get(), -50.0f);
    EXPECT_LE(leftNow.get(), right.get());
    delete group;
    left.set(-30.0f);
    right.set(-10.0f);
  }
}

// Counts the gestures opened and closed on it.
class GestureCountingParam : public Controller::FloatParamMemory {
 public:
  GestureCountingParam(float initial) : FloatParamMemory(String("dB"), initial, {-60.0f, 0.0f}) {}
  void beginGrab() override {
    ++begins;
    FloatParamMemory::beginGrab();
  }
  void endGrab() override {
    ++ends;
    FloatParamMemory::endGrab();
  }
  int begins = 0, ends = 0;
};

// A drag still held when the group goes ends on the bound parameters: the
// slider groups close their gestures through the constraint before it goes.
TEST_F(ThresholdGroups, ADragHeldWhenTheGroupGoesEndsOnTheParameter) {
  GestureCountingParam l(-40.0f), r(0.0f);
  ThresholdGroupConfig config;
  config.leftParam = &l;
  config.rightParam = &r;
  auto* group = new ThresholdGroup(frame, root, "G", config);
  group->setBounds(0, 0, 100, 160);
  group->constrainSliders();
  UI::ThresholdSlider* s = group->getLeftGroup()->getThresholdSlider();
  const UI::Rect thumb = s->getThumbRect();
  ASSERT_TRUE(s->onMouseLeftPress(UI::Point(thumb.left + 5, thumb.top + 7), 0));
  s->onMouseMove(UI::Point(thumb.left + 5, thumb.top + 27), 0);
  ASSERT_GE(l.begins, 1) << "the drag reaches the parameter";
  delete group;
  EXPECT_EQ(l.begins, l.ends);
  EXPECT_EQ(r.begins, r.ends);
}

// A group made from a layout holds no parameters yet: there is nothing to
// order, and the groups keep their own stand-alone values.
TEST_F(ThresholdGroups, UnboundGroupsAreLeftOutOfTheOrdering) {
  ThresholdGroup layoutMade(frame, root, "Layout", ThresholdGroupConfig());
  layoutMade.constrainSliders();
  EXPECT_EQ(layoutMade.getConstraint(), nullptr);
  for (UI::ThresholdSliderGroup* g : {layoutMade.getLeftGroup(), layoutMade.getRightGroup()}) {
    EXPECT_TRUE(g->hasDefaultController());
    g->setValue(0.25f);
    EXPECT_FLOAT_EQ(g->getParam()->get(), 0.25f);
  }
  // Bound later by a panel, the left and right groups are ordered; the
  // unbound second left group keeps its own value.
  layoutMade.getLeftGroup()->setParam(&left);
  layoutMade.getRightGroup()->setParam(&right);
  layoutMade.constrainSliders();
  ASSERT_NE(layoutMade.getConstraint(), nullptr);
  EXPECT_EQ(layoutMade.getLeftGroup()->getParam(), layoutMade.getConstraint()->getController(0));
  EXPECT_EQ(layoutMade.getRightGroup()->getParam(), layoutMade.getConstraint()->getController(1));
  EXPECT_TRUE(layoutMade.getSecondLeftGroup()->hasDefaultController());
  layoutMade.getRightGroup()->setValue(-42.0f);
  EXPECT_LE(left.get(), right.get());
}

// Presses above the slider groups go to their sliders; edges do not count.
TEST_F(ThresholdGroups, PressesAboveTheSliderGroupsReachTheirSliders) {
  left.set(0.0f);
  right.set(0.0f);
  ThresholdGroupConfig config;
  config.leftParam = &left;
  config.rightParam = &right;
  ThresholdGroup group(frame, root, "G", config);
  group.setBounds(0, 0, 100, 200);
  ASSERT_EQ(group.getMeter()->getRect().left, 33);
  group.getLeftGroup()->setBounds(0, 40, 67, 150);
  group.getRightGroup()->setBounds(33, 40, 67, 150);
  int leftPresses = 0, rightPresses = 0;
  group.getLeftGroup()->sliderPressed.connect(&group, [&]() { ++leftPresses; });
  group.getRightGroup()->sliderPressed.connect(&group, [&]() { ++rightPresses; });
  // The left slider's handle, in group coordinates given as they stand.
  UI::ThresholdSlider* ls = group.getLeftGroup()->getThresholdSlider();
  const int handleY = ls->getThumbRect().top + 7;
  ASSERT_LT(handleY, 40) << "the handle row must lie above the groups for this case";
  struct Case {
    int x;
    bool left, right;
  } cases[] = {{10, true, false}, {0, false, false}, {32, true, false}, {33, false, false}, {34, false, true}, {99, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    leftPresses = rightPresses = 0;
    group.onMouseLeftPress(UI::Point(c.x, handleY), 0);
    ls->onMouseLeftRelease(UI::Point(0, 0), 0);
    group.getRightGroup()->getSlider()->onMouseLeftRelease(UI::Point(0, 0), 0);
    EXPECT_EQ(leftPresses, c.left ? 1 : 0);
    EXPECT_EQ(rightPresses, c.right ? 1 : 0);
  }
}

// A panel may delete a child it does not use: the group forgets it, lays
// out, forwards presses, orders and ends without touching it again.
TEST_F(ThresholdGroups, ChildrenDeletedByOthersAreForgotten) {
  enum Which { Left, Right, SecondLeft, Meter };
  for (Which which : {Left, Right, SecondLeft, Meter}) {
    SCOPED_TRACE(which);
    ThresholdGroupConfig config;
    config.leftParam = &left;
    config.rightParam = &right;
    config.secondLeftParam = &secondLeft;
    auto* group = new ThresholdGroup(frame, root, "G", config);
    group->setBounds(0, 0, 100, 160);
    group->constrainSliders();
    UI::Window* victims[] = {group->getLeftGroup(), group->getRightGroup(), group->getSecondLeftGroup(),
                             group->getMeter()};
    delete victims[which];
    EXPECT_EQ(group->getLeftGroup() == nullptr, which == Left);
    EXPECT_EQ(group->getRightGroup() == nullptr, which == Right);
    EXPECT_EQ(group->getSecondLeftGroup() == nullptr, which == SecondLeft);
    EXPECT_EQ(group->getMeter() == nullptr, which == Meter);
    std::vector<UI::Window*> groups;
    group->appendSliderGroups(groups);
    EXPECT_EQ(groups.size(), which == Meter ? 3u : 2u);
    group->setBounds(0, 0, 120, 170);
    group->onMouseLeftPress(UI::Point(10, 5), 0);
    group->constrainSliders();
    group->resetMeter();
    for (UI::ThresholdSliderGroup* g : {group->getLeftGroup(), group->getRightGroup()})
      if (g) g->setValue(-20.0f);
    EXPECT_LE(left.get(), right.get());
    delete group;
    left.set(-30.0f);
    right.set(-10.0f);
    secondLeft.set(-50.0f);
  }
}

}  // namespace
