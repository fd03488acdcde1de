#include <string>
#include <vector>

#include "TsBase/Util/ResourceManager.h"
#include "TsBase/Util/SystemInfo.h"
#include "controller/ParamMemory.h"
#include "ui/core/KeyCodes.h"
#include "ui/widgets/Bitmap.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/FrequencySelectionGroup.h"
#include "ui/widgets/product/RadiobuttonGroup.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::FrequencySelectionGroup;
using UI::RadiobuttonGroup;
using UI::SaffronProperRadioButton;

constexpr unsigned kOption = 0x40;

// Counts gestures; names its values "v<value>".
class CountingEnum : public Controller::EnumParamMemory {
 public:
  CountingEnum(unsigned initial, unsigned lowest, unsigned highest, unsigned defaultValue)
      : EnumParamMemory(initial, value_range<unsigned>(lowest, highest)), m_default(defaultValue) {}
  void beginGrab() override { ++grabs; }
  unsigned getDefault() const override { return m_default; }
  String getItemName(unsigned value) const override { return String("v%1").Arg(value); }
  void set(const unsigned& value) override {
    ++sets;
    EnumParamMemory::set(value);
  }
  int grabs = 0;
  int sets = 0;

 private:
  unsigned m_default;
};

class ParamButtonGroups : public widget_test::WidgetFixture {
 protected:
  ParamButtonGroups() {
    useTestFonts();
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
  }
  // The group's buttons 20 x 20 side by side from (0, 0) of the group, the group at (x, y).
  static void place(RadiobuttonGroup* group, int x, int y, unsigned lowest, unsigned count) {
    group->setBounds(x, y, 30 * static_cast<int>(count), 20);
    for (unsigned i = 0; i < count; ++i) group->getRadioButton(lowest + i)->setBounds(30 * static_cast<int>(i), 0, 20, 20);
  }
  // A press and release at a frame point with the platform's modifier keys and the event's flags.
  void click(int x, int y, unsigned heldKeys, unsigned flags) {
    setModifierKeys(heldKeys);
    mouse(UI::MouseLeftDown, x, y, flags);
    mouse(UI::MouseLeftUp, x, y, flags);
    setModifierKeys(0);
  }
};

// ---- Radio button group ---------------------------------------------------------------------------

TEST_F(ParamButtonGroups, ARadioGroupFilesNumbersAndSelectsItsButtonsByValue) {
  struct Case {
    unsigned lowest, highest, value;
  };
  for (const Case& c : {Case{0, 3, 2}, Case{2, 5, 3}}) {
    SCOPED_TRACE(c.lowest);
    CountingEnum param(c.value, c.lowest, c.highest, c.lowest);
    auto* group = new RadiobuttonGroup(frame, root, String("Mode"), &param);
    EXPECT_EQ(UI::Window::LayoutFactoryMade, group->getDynamicLayout());
    const unsigned count = c.highest - c.lowest + 1;
    ASSERT_EQ(count, group->getButtonCount());
    for (unsigned i = 0; i < count; ++i) {
      const unsigned value = c.lowest + i;
      SaffronProperRadioButton* b = group->getRadioButton(value);
      ASSERT_NE(nullptr, b);
      EXPECT_EQ(String("Mode %1 Button").Arg(i), b->getName());
      EXPECT_EQ(static_cast<UI::Window*>(group), b->getParent());
      EXPECT_EQ(value, b->getButtonNumber());
      EXPECT_EQ(String(""), b->getText());
      EXPECT_EQ(value == c.value, b->isSelected());
      EXPECT_EQ(255u, b->getLabelWindow()->getOwnAlpha());
      EXPECT_TRUE(b->getProperty<bool>("Ignore Shift Click").value_or(false));
      EXPECT_FALSE(b->takeFocusOnClick);
      EXPECT_EQ(UI::Window::LayoutFactoryMade, b->getDynamicLayout());
    }
    // A click sets the button's own value as one gesture, and the others follow.
    group->getRadioButton(c.highest)->click();
    EXPECT_EQ(c.highest, param.get());
    EXPECT_EQ(1, param.grabs);
    EXPECT_TRUE(group->getRadioButton(c.highest)->isSelected());
    EXPECT_FALSE(group->getRadioButton(c.value)->isSelected());
    param.set(c.lowest);
    EXPECT_TRUE(group->getRadioButton(c.lowest)->isSelected());
    EXPECT_EQ(c.lowest, group->getSelectedId().value_or(99));
    delete group;
  }
}

TEST_F(ParamButtonGroups, OptionClickResetsShiftClickPassesAndEveryClickIsReported) {
  CountingEnum param(1, 0, 3, 2);
  auto* group = new RadiobuttonGroup(frame, root, String("Mode"), &param);
  place(group, 10, 10, 0, 4);
  int clicks = 0;
  group->buttonClicked.connect(root, [&clicks]() { ++clicks; });

  click(15, 15, kOption, 0);
  EXPECT_EQ(2u, param.get());
  EXPECT_EQ(1, param.grabs);
  EXPECT_FALSE(param.grabbed);

  const int sets = param.sets;
  click(45, 15, 0, UI::EventFlagShift);
  EXPECT_EQ(2u, param.get());
  EXPECT_EQ(sets, param.sets);
  EXPECT_EQ(0, clicks);

  click(45, 15, 0, 0);
  EXPECT_EQ(1u, param.get());
  EXPECT_EQ(1, clicks);
  // Also on the selected one.
  click(45, 15, 0, 0);
  EXPECT_EQ(2, clicks);

  // With a gesture already open the reset only sets.
  param.grabbed = true;
  const int grabs = param.grabs;
  click(105, 15, kOption, 0);
  EXPECT_EQ(2u, param.get());
  EXPECT_EQ(grabs, param.grabs);
  param.grabbed = false;
}

TEST_F(ParamButtonGroups, TheUndoPrefixReachesEveryButton) {
  CountingEnum param(0, 0, 2, 0);
  auto* group = new RadiobuttonGroup(frame, root, String("Mode"), &param);
  group->setProperty<String>("UndoPrefix", String("Shape"));
  for (unsigned v = 0; v < 3; ++v)
    EXPECT_EQ(String("Shape"), group->getRadioButton(v)->getProperty<String>("UndoPrefix").value_or(String("?")));
  std::vector<std::string> steps;
  group->getRadioButton(2)->getUndoStepSignal().connect(
      root, [&steps](const String& s) { steps.push_back(s.StdString()); });
  group->getRadioButton(2)->click();
  EXPECT_EQ(std::vector<std::string>{"Shape: v2"}, steps);

  // The property holds only texts; clearing it clears the buttons' prefixes.
  EXPECT_FALSE(group->setProperty<int>("UndoPrefix", 7));
  group->setProperty<String>("UndoPrefix", String(""));
  for (unsigned v = 0; v < 3; ++v)
    EXPECT_EQ(String(""), group->getRadioButton(v)->getProperty<String>("UndoPrefix").value_or(String("?")));
}

TEST_F(ParamButtonGroups, BindingLaterRebindsTheButtonsAndMakesNone) {
  auto* empty = new RadiobuttonGroup(frame, root, String("Empty"), nullptr);
  EXPECT_EQ(0u, empty->getButtonCount());
  EXPECT_EQ(0u, empty->getChildCount());
  CountingEnum first(0, 0, 2, 0), second(2, 0, 2, 0);
  empty->setParam(&second);
  EXPECT_EQ(0u, empty->getButtonCount());
  EXPECT_EQ(&second, empty->getEnumParam());

  auto* group = new RadiobuttonGroup(frame, root, String("Mode"), &first);
  group->setParam(&second);
  EXPECT_EQ(3u, group->getButtonCount());
  EXPECT_EQ(&second, group->getEnumParam());
  EXPECT_TRUE(group->getRadioButton(2)->isSelected());
  second.set(1);
  EXPECT_TRUE(group->getRadioButton(1)->isSelected());
  first.set(2);
  EXPECT_TRUE(group->getRadioButton(1)->isSelected());
  group->getRadioButton(0)->click();
  EXPECT_EQ(0u, second.get());
  EXPECT_EQ(2u, first.get());
}

// ---- Frequency selection group ----------------------------------------------------------------------

class FrequencyGroups : public ParamButtonGroups {
 protected:
  FrequencySelectionGroup* make(CountingEnum& param) {
    auto* g = new FrequencySelectionGroup(frame, root, String("EQP Low Frequency Selection Group"), &param);
    const unsigned lowest = param.getRange().min, count = param.getRange().max - lowest + 1;
    g->setBounds(0, 0, 300, 100);
    place(g->getCircleButtons(), 0, 0, lowest, count);
    place(g->getTextButtons(), 0, 40, lowest, count);
    return g;
  }
  std::vector<std::string> steps;
  void recordSteps(FrequencySelectionGroup* g) {
    g->getUndoStepSignal().connect(g, [this](const String& s) { steps.push_back(s.StdString()); });
  }
};

TEST_F(FrequencyGroups, TheChildrenAreMadeInOrderAndFiledByValue) {
  CountingEnum param(3, 2, 5, 2);
  FrequencySelectionGroup* g = make(param);
  std::vector<std::string> names;
  for (UI::Window* child : g->getChildren()) names.push_back(child->getName().StdString());
  EXPECT_EQ((std::vector<std::string>{"Image", "Label", "CircleButtons", "TextButtons"}), names);
  EXPECT_NE(nullptr, dynamic_cast<UI::Bitmap*>(g->getChild(0)));
  EXPECT_EQ(UI::Window::LayoutFactoryMade, g->getChild(0)->getDynamicLayout());
  EXPECT_EQ(UI::Window::LayoutFactoryMade, g->getLabel()->getDynamicLayout());
  EXPECT_EQ(UI::Window::LayoutFactoryMade, g->getDynamicLayout());
  EXPECT_TRUE(g->getCircleButtons()->getRadioButton(3)->isSelected());
  EXPECT_TRUE(g->getTextButtons()->getRadioButton(3)->isSelected());
}

TEST_F(FrequencyGroups, ArrowKeysStepWithWrapAround) {
  struct Case {
    unsigned lowest, highest, start, key, expected;
  };
  const Case cases[] = {
      {0, 3, 3, UI::KEY_RIGHT, 0}, {0, 3, 0, UI::KEY_LEFT, 3}, {0, 3, 1, UI::KEY_UP, 2},
      {0, 3, 1, UI::KEY_DOWN, 0},  {2, 5, 5, UI::KEY_UP, 2},   {2, 5, 2, UI::KEY_DOWN, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lowest << ".." << c.highest << " from " << c.start << " key " << c.key);
    CountingEnum param(c.start, c.lowest, c.highest, c.lowest);
    FrequencySelectionGroup* g = make(param);
    EXPECT_TRUE(g->onKeyDown(c.key, 0, false));
    EXPECT_EQ(c.expected, param.get());
    EXPECT_EQ(1, param.grabs);
    EXPECT_TRUE(g->getCircleButtons()->getRadioButton(c.expected)->isSelected());
    EXPECT_FALSE(g->onKeyDown(UI::KEY_RETURN, 0, false));
    delete g;
  }
  // One value: the step lands where it started and sets nothing.
  CountingEnum single(4, 4, 4, 4);
  FrequencySelectionGroup* g = make(single);
  EXPECT_TRUE(g->onKeyDown(UI::KEY_RIGHT, 0, false));
  EXPECT_EQ(0, single.sets);
}

TEST_F(FrequencyGroups, TheWheelStepsOneNotchWithoutWrapping) {
  struct Case {
    unsigned start;
    int delta;
    bool handled;
    unsigned expected;
  };
  const Case cases[] = {
      {3, 120, true, 3}, {0, -120, true, 0}, {1, 120, true, 2}, {1, -120, true, 0},
      {1, 240, false, 1}, {1, 60, false, 1}, {1, -240, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " delta " << c.delta);
    CountingEnum param(c.start, 0, 3, 0);
    FrequencySelectionGroup* g = make(param);
    EXPECT_EQ(c.handled, g->onMouseWheel(UI::Point(5, 5), c.delta, 0));
    EXPECT_EQ(c.expected, param.get());
    EXPECT_EQ(c.expected != c.start ? 1 : 0, param.sets);
    EXPECT_EQ(c.handled, g->isFocused());
    delete g;
  }
}

TEST_F(FrequencyGroups, ShiftClicksAlternateTheLastTwoValuesAndOptionClickResets) {
  CountingEnum param(1, 0, 3, 0);
  FrequencySelectionGroup* g = make(param);
  g->setProperty<String>("UndoPrefix", String("Low"));
  g->setProperty<String>("UndoUnits", String(" Hz"));
  recordSteps(g);
  param.set(2);
  param.set(3);
  // On a circle button: the button lets the Shift-click through to the group.
  click(5, 5, 0, UI::EventFlagShift);
  EXPECT_EQ(2u, param.get());
  EXPECT_TRUE(g->isFocused());
  click(65, 45, 0, UI::EventFlagShift);
  EXPECT_EQ(3u, param.get());
  click(5, 5, 0, UI::EventFlagShift);
  EXPECT_EQ(2u, param.get());
  EXPECT_EQ((std::vector<std::string>{"Low: v2 Hz", "Low: v3 Hz", "Low: v2 Hz"}), steps);

  // Option on the background: the default.
  steps.clear();
  click(250, 80, kOption, 0);
  EXPECT_EQ(0u, param.get());
  EXPECT_EQ(std::vector<std::string>{"Low: v0 Hz"}, steps);
  // A plain press on the background changes nothing and names nothing.
  steps.clear();
  const int sets = param.sets;
  EXPECT_TRUE(g->onMouseLeftPress(UI::Point(250, 80), 0));
  EXPECT_EQ(sets, param.sets);
  EXPECT_TRUE(steps.empty());
}

TEST_F(FrequencyGroups, KeyStepsNameTheirUndoStepOnlyWithAPrefix) {
  CountingEnum param(1, 0, 3, 0);
  FrequencySelectionGroup* g = make(param);
  recordSteps(g);
  g->setProperty<String>("UndoUnits", String(" kHz"));
  g->onKeyDown(UI::KEY_UP, 0, false);
  EXPECT_TRUE(steps.empty());
  g->setProperty<String>("UndoPrefix", String("Freq"));
  g->onKeyDown(UI::KEY_UP, 0, false);
  g->onMouseWheel(UI::Point(0, 0), -120, 0);
  EXPECT_EQ((std::vector<std::string>{"Freq: v3 kHz", "Freq: v2 kHz"}), steps);
  // The prefix reaches both rows' buttons.
  EXPECT_EQ(String("Freq"), g->getTextButtons()->getRadioButton(1)->getProperty<String>("UndoPrefix").value_or(String("")));
  EXPECT_EQ(String("Freq"), g->getCircleButtons()->getRadioButton(3)->getProperty<String>("UndoPrefix").value_or(String("")));
}

TEST_F(FrequencyGroups, HoveringATextButtonLightsItsCirclePartnerOnly) {
  CountingEnum param(0, 2, 5, 2);
  FrequencySelectionGroup* g = make(param);
  for (unsigned v = 2; v <= 5; ++v) {
    SCOPED_TRACE(v);
    SaffronProperRadioButton* text = g->getTextButtons()->getRadioButton(v);
    SaffronProperRadioButton* circle = g->getCircleButtons()->getRadioButton(v);
    text->onMouseEnter();
    EXPECT_TRUE(circle->hasExternalHover());
    for (unsigned other = 2; other <= 5; ++other)
      EXPECT_EQ(other == v, g->getCircleButtons()->getRadioButton(other)->hasExternalHover());
    text->onMouseLeave();
    EXPECT_FALSE(circle->hasExternalHover());
    circle->onMouseEnter();
    EXPECT_FALSE(text->hasExternalHover());
    circle->onMouseLeave();
  }

  // A circle button destroyed before the group takes its link with it; the others stay linked.
  delete g->getCircleButtons()->getRadioButton(3);
  ASSERT_EQ(nullptr, g->getCircleButtons()->getRadioButton(3));
  g->getTextButtons()->getRadioButton(3)->onMouseEnter();
  g->getTextButtons()->getRadioButton(4)->onMouseEnter();
  EXPECT_TRUE(g->getCircleButtons()->getRadioButton(4)->hasExternalHover());
}

TEST_F(FrequencyGroups, AButtonClickFocusesTheGroupAndSetParamRestartsTheMemory) {
  CountingEnum param(0, 0, 3, 0), other(3, 0, 3, 0);
  FrequencySelectionGroup* g = make(param);
  click(35, 45, 0, 0);
  EXPECT_EQ(1u, param.get());
  EXPECT_TRUE(g->isFocused());

  g->setParam(nullptr);
  EXPECT_EQ(1u, g->getCurrentValue());
  g->setParam(&other);
  EXPECT_EQ(3u, g->getCurrentValue());
  EXPECT_EQ(3u, g->getPreviousValue());
  EXPECT_TRUE(g->getTextButtons()->getRadioButton(3)->isSelected());
  param.set(2);
  EXPECT_EQ(3u, g->getCurrentValue());
  g->onKeyDown(UI::KEY_LEFT, 0, false);
  EXPECT_EQ(2u, other.get());
  EXPECT_EQ(2u, param.get());
  other.set(0);
  click(250, 80, 0, UI::EventFlagShift);
  EXPECT_EQ(2u, other.get());
}

}  // namespace
