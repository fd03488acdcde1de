/*
 * Checks the plain slider group: the slider and texts it builds, where it places them, and how it
 * converts between parameter values, slider positions and readout text. The slider is a child of
 * the group, but the labels are children of root, so their expected rectangles include the group's
 * position. Changes enter through the parameter, the properties, typed text or a label press, and
 * the tests read the result back from the slider, the labels and the parameter.
 */
#include <string>
#include <typeinfo>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/Frame.h"
#include "ui/core/WindowFactory.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/simple/SimpleSliderGroup.h"
#include "ui/widgets/sliders/Slider.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::SimpleSliderGroup;
using UI::Text;

// A level whose minimum stands for minus infinity.
class LevelParam : public Controller::FloatParamMemory {
 public:
  LevelParam(float initial, bool minusInfinity)
      : FloatParamMemory(String("dB"), initial, {-60.0f, 0.0f}), m_bMinusInfinity(minusInfinity) {}
  // Only changes how the minimum is shown and typed; the stored value remains -60.
  bool isMinimumMinusInfinity() const override { return m_bMinusInfinity; }

 private:
  bool m_bMinusInfinity;
};

class SimpleSliderGroups : public widget_test::WidgetFixture {
 protected:
  SimpleSliderGroups() { useTestFonts(); }
  SimpleSliderGroup* make(Controller::FloatParam* param, const char* label = "Gain",
                          UI::Orientation o = UI::OrientationHorizontal, bool withoutSlider = false) {
    auto* g = new SimpleSliderGroup(frame, root, "Gain", label, o, param, withoutSlider);
    // Every group starts at 100, 80, the origin of the label coordinates expected below. The
    // labels are not children of the group, so the group has to move them itself.
    g->setPosition(100, 80);
    return g;
  }
};

TEST_F(SimpleSliderGroups, ConstructionMakesTheTextsAndSliderAndPlacesTheLabelAbove) {
  LevelParam param(-12.0f, false);
  SimpleSliderGroup* g = make(&param);
  EXPECT_EQ(g->getTypeName(), String("SliderGroup"));
  EXPECT_EQ(g->getDynamicLayout(), UI::Window::LayoutFactoryMade);
  ASSERT_NE(g->getSlider(), nullptr);
  EXPECT_EQ(g->getSlider()->getName(), String("Gain Slider"));
  EXPECT_EQ(g->getSlider()->getParent(), g);
  EXPECT_EQ(g->getSize(), UI::Size(100, 21));
  EXPECT_EQ(g->getSlider()->getRect(), UI::Rect(0, 99, 0, 20)) << "the slider fills the group";
  EXPECT_TRUE(g->getSlider()->getReadout()->isEnabled());

  Text* label = g->getLabel();
  Text* unit = g->getUnitLabel();
  ASSERT_TRUE(label && unit);
  EXPECT_EQ(g->getSecondLabel(), nullptr);
  EXPECT_EQ(label->getName(), String("Gain Label"));
  EXPECT_EQ(unit->getName(), String("Gain Unit Label"));
  for (Text* t : {label, unit}) {
    EXPECT_EQ(t->getParent(), root);
    // Root does not delete these texts along with itself, although it is their parent.
    EXPECT_FALSE(t->isDeleteWithParent());
    EXPECT_EQ(t->getDynamicLayout(), UI::Window::LayoutCodeMadeNoGeometry);
    EXPECT_EQ(t->getColor(), 0xFF000000u);
  }
  EXPECT_EQ(label->getText(), String("Gain"));
  EXPECT_EQ(g->getAccessibilityText(), String("Gain"));
  EXPECT_TRUE(label->isEnabled());
  EXPECT_FALSE(unit->isEnabled());
  // Just above the slider, at the group's left edge.
  const int lh = label->getHeight();
  EXPECT_EQ(g->getProperty<int>("Label Y Offset").get(), -(lh + 2));
  EXPECT_EQ(label->getRect().left, 100);
  // The offset shifts the label's centre from the group's middle row. A label 12 high gets the
  // offset -14 and its top at 80 + 10 - 14 - 6 = 70.
  EXPECT_EQ(label->getRect().top, 80 + 21 / 2 - (lh + 2) - lh / 2);
  // The unit starts directly to the right of the group, which covers 100 to 199, and is centred on
  // its height.
  EXPECT_EQ(unit->getRect().left, 100 + 100);
  EXPECT_EQ(unit->getRect().top, 80 + 21 / 2 - unit->getHeight() / 2);

  auto* vertical = new SimpleSliderGroup(frame, root, "Depth", "Depth", UI::OrientationVertical, &param, false);
  EXPECT_EQ(vertical->getSize(), UI::Size(41, 100));
  EXPECT_EQ(vertical->getProperty<int>("Label Y Offset").get(), 0);
}

TEST_F(SimpleSliderGroups, ALineBreakInTheLabelMakesASecondLabelCentredUnderTheFirst) {
  LevelParam param(-12.0f, false);
  SimpleSliderGroup* g = make(&param, "Low\nShelf");
  Text* label = g->getLabel();
  Text* second = g->getSecondLabel();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(label->getText(), String("Low"));
  EXPECT_EQ(second->getText(), String("Shelf"));
  EXPECT_EQ(second->getName(), String("Gain Second Label"));
  EXPECT_FALSE(second->isEnabled()) << "clicks pass through";
  EXPECT_FALSE(second->isDeleteWithParent());
  const int ly = g->getProperty<int>("Label Y Offset").get();
  const int lh = label->getHeight();
  // The pair is spread around the offset middle row. With labels 12 high the first starts at 80 +
  // ly and the second at 90 + ly, so the two lines overlap by two rows.
  EXPECT_EQ(label->getRect().top, 80 + 21 / 2 - (lh / 2 - 2) + ly - lh / 2);
  EXPECT_EQ(second->getRect().left, label->getRect().left + label->getWidth() / 2 - second->getWidth() / 2);
  EXPECT_EQ(second->getRect().top, 80 + 21 / 2 + ly);

  bool deleted = false;
  // Shows that the second label is really destroyed and not just hidden once the text has no
  // break; the pointer taken above must not be used after setLabel.
  second->getDestroyingSignal().connect([&deleted]() { deleted = true; });
  g->setLabel("Shelf");
  EXPECT_TRUE(deleted);
  EXPECT_EQ(g->getSecondLabel(), nullptr);
  EXPECT_EQ(label->getText(), String("Shelf"));
  // The property takes the same path as setLabel and builds a new second label, which has to be
  // fetched again.
  g->setProperty<String>("Label", String("A\nB\nC"));
  ASSERT_NE(g->getSecondLabel(), nullptr);
  EXPECT_EQ(g->getSecondLabel()->getText(), String("B\nC")) << "split at the first break";
}

// The two labels are parts of the group and show its tool tip; the unit
// label keeps its own.
TEST_F(SimpleSliderGroups, TheLabelsShowTheGroupsToolTip) {
  LevelParam param(-12.0f, false);
  SimpleSliderGroup* g = make(&param, "Low\nShelf");
  g->setProperty<String>("ToolTip", String("Shelf gain"));
  g->getUnitLabel()->setProperty<String>("ToolTip", String("Unit"));
  ASSERT_NE(g->getSecondLabel(), nullptr);
  EXPECT_EQ(g->getLabel()->getToolTipOwner(), g);
  EXPECT_EQ(g->getLabel()->getToolTipText(), String("Shelf gain"));
  EXPECT_EQ(g->getSecondLabel()->getToolTipText(), String("Shelf gain"));
  EXPECT_TRUE(g->getSecondLabel()->hasToolTip());
  // The unit has no tool tip owner, so it answers with the text set on itself.
  EXPECT_EQ(g->getUnitLabel()->getToolTipOwner(), nullptr);
  EXPECT_EQ(g->getUnitLabel()->getToolTipText(), String("Unit"));
}

TEST_F(SimpleSliderGroups, AMinusInfinityMinimumReadsInfAtTheLowEndOnly) {
  LevelParam param(-60.0f, true);
  SimpleSliderGroup* g = make(&param);
  UI::Slider* slider = g->getSlider();
  EXPECT_EQ(slider->getPosition(), 0u);
  EXPECT_EQ(slider->getReadoutText(), String("-Inf"));
  EXPECT_EQ(g->positionToValue(0), -60.0f);
  EXPECT_EQ(g->valueToPosition(-60.0f), 0u);
  // One position above the low end is already an ordinary value with a numeric readout, so the
  // special text belongs to the minimum alone.
  const float above = g->positionToValue(1);
  EXPECT_GT(above, -60.0f);
  param.set(above);
  EXPECT_NE(slider->getReadoutText(), String("-Inf"));
  EXPECT_FALSE(slider->getReadoutText().IsEmpty());
  // Reading is the reverse of showing: the typed text leads back to the parameter's minimum of
  // -60.
  slider->textEntered(String("-Inf"));
  EXPECT_EQ(param.get(), -60.0f);

  // The same value without the minus infinity flag, to show that the flag and not the number -60
  // brings the text.
  LevelParam plain(-60.0f, false);
  SimpleSliderGroup* other = make(&plain);
  EXPECT_NE(other->getSlider()->getReadoutText(), String("-Inf"));
}

TEST_F(SimpleSliderGroups, AVerticalGroupCentresItsLabelsOverAndItsUnitUnderTheSlider) {
  LevelParam param(-12.0f, false);
  SimpleSliderGroup* g = make(&param, "Low\nShelf", UI::OrientationVertical);
  g->setUnitText("dB");  // placed by the next layout
  g->setLabelOffset(3, -30);
  g->setUnitLabelOffset(-2, 4);
  Text* label = g->getLabel();
  Text* second = g->getSecondLabel();
  Text* unit = g->getUnitLabel();
  ASSERT_TRUE(label && second && unit);
  // The position given by make and the default size of a vertical group, written out so that the
  // expectations do not depend on the group's own answers.
  const int gx = 100, gy = 80, gw = 41, gh = 100;
  // Horizontal offsets count from the slider's middle column: the label is centred on 100 + 20 + 3
  // = 123.
  EXPECT_EQ(label->getRect().left, gx + gw / 2 + 3 - label->getWidth() / 2);
  // Vertically the label counts from the group's top, 80 - 30 = 50, and the unit further down from
  // the group's lower end, 80 + 100 + 4 = 184.
  EXPECT_EQ(label->getRect().top, gy - 30);
  EXPECT_EQ(second->getRect().left, gx + gw / 2 + 3 - second->getWidth() / 2);
  // The second line starts two rows above the first label's bottom, which draws the lines close
  // together.
  EXPECT_EQ(second->getRect().top, label->getRect().bottom - 2);
  EXPECT_EQ(unit->getRect().left, gx + gw / 2 - 2 - unit->getWidth() / 2);
  EXPECT_EQ(unit->getRect().top, gy + gh + 4);
}

TEST_F(SimpleSliderGroups, EndValuesTakeTheEndPositionsAlsoWhenInverted) {
  LevelParam param(-12.0f, false);
  SimpleSliderGroup* g = make(&param);
  const unsigned int n = g->getSlider()->getTrackLength();
  // Positions run from 0 to n inclusive, so there must be room for a position strictly between the
  // ends.
  ASSERT_GT(n, 2u);
  g->setLowEnd(-60.0f, "Off");
  g->setHighEnd(0.0f, "Max");
  struct Case {
    bool inverted;
    unsigned int lowPosition, highPosition;
  };
  for (const Case& c : {Case{false, 0, n}, Case{true, n, 0}}) {
    SCOPED_TRACE(c.inverted);
    g->setInverted(c.inverted);
    EXPECT_EQ(g->valueToPosition(-60.0f), c.lowPosition);
    EXPECT_EQ(g->valueToPosition(0.0f), c.highPosition);
    EXPECT_EQ(g->positionToValue(c.lowPosition), -60.0f);
    EXPECT_EQ(g->positionToValue(c.highPosition), 0.0f);
    // Takes the neighbour of the low end on either side, position 1 or n - 1 when inverted. It
    // must not snap to an end value.
    const float inner = g->positionToValue(c.inverted ? n - 1 : 1);
    EXPECT_GT(inner, -60.0f);
    EXPECT_LT(inner, 0.0f);
  }
}

TEST_F(SimpleSliderGroups, OwnRangeAndReadoutOverride) {
  LevelParam param(-12.0f, false);
  SimpleSliderGroup* g = make(&param);
  EXPECT_EQ(g->getValueRange(), (value_range<float>{-60.0f, 0.0f}));
  g->setValueRange({-24.0f, 0.0f});
  EXPECT_EQ(g->getValueRange(), (value_range<float>{-24.0f, 0.0f}));
  // A lower limit above the upper one makes the range empty, which removes the own range and
  // returns to the parameter's.
  g->setValueRange({1.0f, 0.0f});
  EXPECT_EQ(g->getValueRange(), (value_range<float>{-60.0f, 0.0f})) << "an empty own range falls back";
  const String shown = g->getSlider()->getReadoutText();
  g->setReadoutOverride("Auto");
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("Auto"));
  // The value moves from -12 to -6 behind the override. When the override is cleared, the readout
  // must therefore differ from the text saved before, proving that it is built afresh.
  param.set(-6.0f);
  EXPECT_EQ(g->getSlider()->getReadoutText(), String("Auto"));
  g->setReadoutOverride("");
  EXPECT_NE(g->getSlider()->getReadoutText(), String("Auto"));
  EXPECT_NE(g->getSlider()->getReadoutText(), shown) << "the value's text again";
}

TEST_F(SimpleSliderGroups, ALabelPressFocusesTheSliderAndIsReported) {
  LevelParam param(-12.0f, false);
  SimpleSliderGroup* g = make(&param);
  int clicks = 0;
  g->labelClicked.connect(g, [&clicks]() { ++clicks; });
  g->getLabel()->pressed();
  EXPECT_EQ(clicks, 1);
  // The label passes the focus on to the slider instead of taking it.
  EXPECT_EQ(frame->getFocusWindow(), g->getSlider());
}

TEST_F(SimpleSliderGroups, SettingTheValueTakesTheTypedPath) {
  LevelParam param(-12.0f, false);
  SimpleSliderGroup* g = make(&param);
  std::vector<std::string> undo;
  g->setProperty<String>("UndoPrefix", String("Gain"));
  g->getUndoStepSignal().connect([&undo](const String& text) { undo.push_back(text.StdString()); });
  g->setValueByText(-30.5f);
  EXPECT_EQ(param.get(), -30.5f);
  // A positive entry on a range that ends at 0 is taken as its negative, so 12 becomes -12 instead
  // of being limited to 0.
  g->setValueByText(12.0f);
  EXPECT_EQ(param.get(), -12.0f) << "read as a typed 12 on a range up to 0";
  g->setValueByText(-90.0f);
  EXPECT_EQ(param.get(), -60.0f) << "limited like a typed value";
  // Entries that were reinterpreted or limited still count: three calls give three undo steps.
  EXPECT_EQ(undo.size(), 3u) << "each names its step";
}

TEST_F(SimpleSliderGroups, TheGroupsColourReachesTheSlider) {
  LevelParam param(-12.0f, false);
  SimpleSliderGroup* g = make(&param);
  g->setProperty<unsigned int>("Color", 0xFF336699u);
  EXPECT_EQ(g->getSlider()->getColor(), 0xFF336699u);
}

TEST_F(SimpleSliderGroups, WithoutASliderTheLayoutDoesNothing) {
  LevelParam param(-12.0f, false);
  SimpleSliderGroup* g = make(&param, "Gain", UI::OrientationHorizontal, true);
  EXPECT_EQ(g->getSlider(), nullptr);
  // A copy of the rectangle, so that it still holds the old place after the group has moved.
  const UI::Rect before = g->getLabel()->getRect();
  g->setBounds(10, 10, 200, 30);
  // Positions are worked out around the slider, so without one even an explicit layout leaves the
  // label where it was.
  g->layoutChildren();
  EXPECT_EQ(g->getLabel()->getRect(), before);
}

TEST_F(SimpleSliderGroups, LayoutsAndTheHookMakeThePlainGroup) {
  UI::WindowFactory factory;
  UI::registerSimpleWindowTypes(factory);
  UI::Window* made = factory.create("SimpleSliderGroup Horizontal", frame, root, "Zoom");
  // The factory makes a class derived from SimpleSliderGroup, so a dynamic_cast accepts it where
  // an exact typeid comparison would not.
  auto* g = dynamic_cast<SimpleSliderGroup*>(made);
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(typeid(*g) == typeid(SimpleSliderGroup)) << "a type of its own";
  EXPECT_EQ(factory.getTypeName(g).get(), String("SimpleSliderGroup Horizontal"));
  EXPECT_EQ(g->getLabelText(), String("SimpleSliderGroup"));
  EXPECT_NE(g->getSlider(), nullptr);
  EXPECT_NE(g->getParam(), nullptr) << "a parameter of its own";
  EXPECT_EQ(g->getOrientation(), UI::OrientationHorizontal);

  LevelParam param(-6.0f, false);
  UI::SliderGroupBase* hooked =
      canvas->getCreationHooks()->createSliderGroup(frame, root, "Depth", "Depth", UI::OrientationVertical, &param);
  // Unlike the factory, the hook makes exactly SimpleSliderGroup and connects it to the caller's
  // parameter.
  ASSERT_TRUE(hooked && typeid(*hooked) == typeid(SimpleSliderGroup));
  EXPECT_EQ(hooked->getParam(), &param);
  EXPECT_EQ(hooked->getLabelText(), String("Depth"));
  EXPECT_NE(hooked->getSlider(), nullptr);
}

}  // namespace
