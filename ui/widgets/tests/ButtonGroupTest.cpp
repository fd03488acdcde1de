/*
 * Checks how a button group numbers its members, keeps one of them selected and reports clicks,
 * and how the view built on it ties the members to a boolean or enum parameter. A user's click
 * travels from the button to the group's selected signal and, in a parameter view, on to the
 * parameter; a parameter changed elsewhere travels back and moves the selection. Counting
 * parameters and recorded signals show that a change is one gesture and that following a parameter
 * opens none. The later tests destroy members, groups and parameters in turn and check that the
 * survivors go on working.
 */
#include "ui/widgets/ButtonGroup.h"

#include <memory>
#include <string>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/widgets/controls/MouseOverPixmapButton.h"
#include "ui/widgets/controls/PixmapButton.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Button;
using UI::ButtonGroup;
using UI::Point;
using UI::PushButton;

class Groups : public widget_test::WidgetFixture {
 protected:
  // The name doubles as the caption. A size of 40 by 20 makes Point(5, 5), used for mouse events
  // below, lie inside the button.
  PushButton* button(const char* name) {
    PushButton* b = new PushButton(frame, root, name, checked_value<String>(String(name)), checked_value<String>());
    b->setBounds(0, 0, 40, 20);
    return b;
  }
  static void clickOn(Button* b) { b->click(); }
  std::vector<unsigned> selections;
  // The lambda writes into the fixture, which outlives the groups, as those are locals of the test
  // bodies. Without this call selections stays empty, whatever is clicked.
  void record(ButtonGroup& g) {
    g.selected.connect(&g, [this](unsigned id) { selections.push_back(id); });
  }
};

// Makes push buttons for the parameter's values and keeps them.
class PushButtonGroup : public UI::ButtonGroupParamView {
 public:
  using ButtonGroupParamView::ButtonGroupParamView;
  // The view calls this from createButtons() once for each value of its parameter and adds the
  // result to itself. The test keeps the pointer as well, to click the button directly.
  Button* createButton(UI::Frame* frame, UI::Window* parent, const String& name, const String& caption) override {
    PushButton* b = new PushButton(frame, parent, name, checked_value<String>(caption), checked_value<String>());
    made.push_back(b);
    return b;
  }
  // Buttons are appended and not taken out again. After a second createButtons() on a boolean, the
  // new pair is at 2 and 3, and a deleted button leaves a pointer here that must not be followed.
  std::vector<PushButton*> made;
};

TEST_F(Groups, IdsAreGivenInOrderAndATakenIdIsRefused) {
  ButtonGroup g(root, "Group", true);
  PushButton* a = button("A");
  PushButton* b = button("B");
  PushButton* c = button("C");
  g.addButton(a);
  g.addButton(b);
  g.addButton(c);
  EXPECT_EQ(g.getId(a).get(), 0u);
  EXPECT_EQ(g.getId(c).get(), 2u);
  PushButton* d = button("D");
  PushButton* e = button("E");
  g.addButton(d, checked_value<unsigned int>(7u));
  g.addButton(e);
  // Numbering goes on after the id given by hand, so E gets 8 and not the free 3.
  EXPECT_EQ(g.getId(e).get(), 8u);
  EXPECT_EQ(g.getButton(7), d);

  PushButton* dup = button("Duplicate");
  // Id 2 already belongs to C. The refused button gets no id, and C keeps its place.
  g.addButton(dup, checked_value<unsigned int>(2u));
  EXPECT_EQ(g.getButton(2), c);
  EXPECT_FALSE(g.getId(dup).valid());
  EXPECT_EQ(dup->getMode(), Button::MODE_DEFAULT);  // left alone and unconnected
  record(g);
  clickOn(dup);
  EXPECT_TRUE(selections.empty());
}

TEST_F(Groups, AnExclusiveGroupKeepsOneStickyMemberPressed) {
  ButtonGroup g(root, "Group", true);
  record(g);
  std::vector<PushButton*> members = {button("A"), button("B"), button("C")};
  for (PushButton* m : members) g.addButton(m);
  for (PushButton* m : members) EXPECT_EQ(m->getMode(), Button::MODE_STICKY);
  clickOn(members[0]);
  clickOn(members[2]);
  EXPECT_FALSE(members[0]->isPressed());
  EXPECT_FALSE(members[1]->isPressed());
  EXPECT_TRUE(members[2]->isPressed());
  EXPECT_EQ(selections, std::vector<unsigned>({0u, 2u}));
  EXPECT_EQ(g.getSelectedId().get(), 2u);
  EXPECT_EQ(g.getSelectedButton(), members[2]);
  // A sticky button ignores presses while pressed.
  clickOn(members[2]);
  EXPECT_EQ(selections.size(), 2u);

  // An id without a member clears an exclusive group instead of being ignored, so a caller can use
  // it to select nothing.
  g.select(5);  // no such member: every member off
  for (PushButton* m : members) EXPECT_FALSE(m->isPressed());
  EXPECT_FALSE(g.getSelectedId().valid());
  g.select(1);
  EXPECT_TRUE(members[1]->isPressed());
  EXPECT_EQ(selections.size(), 2u) << "programmatic selection emits nothing";
}

TEST_F(Groups, ANonExclusiveGroupReportsEveryClickAndTouchesNoOtherMember) {
  ButtonGroup g(root, "Group", false);
  record(g);
  PushButton* a = button("A");
  PushButton* b = button("B");
  g.addButton(a);
  g.addButton(b);
  clickOn(a);
  clickOn(b);
  EXPECT_TRUE(a->isPressed());
  EXPECT_TRUE(b->isPressed());
  EXPECT_EQ(selections, std::vector<unsigned>({0u, 1u}));
  // Selecting no button in a group that is not exclusive leaves the pressed members as they are.
  g.selectButton(nullptr);
  EXPECT_TRUE(a->isPressed());
}

TEST_F(Groups, AlternateClicksAreForwardedWithTheId) {
  ButtonGroup g(root, "Group", true);
  PushButton* a = button("A");
  PushButton* b = button("B");
  g.addButton(a);
  g.addButton(b, checked_value<unsigned int>(4u));
  std::vector<unsigned> alternates;
  g.alternateClicked.connect(&g, [&alternates](unsigned id) { alternates.push_back(id); });
  // The right button is driven as a press and a release at the same point, since the group
  // forwards the finished click. The id it passes on is the given 4, not the position 1.
  b->rightClickEnabled = true;
  b->onMouseRightPress(Point(5, 5), 0);
  b->onMouseRightRelease(Point(5, 5), 0);
  EXPECT_EQ(alternates, std::vector<unsigned>({4u}));
}

TEST_F(Groups, RadioButtonsAreSelectedByTheirOwnClickAndDeselectedByTheGroup) {
  ButtonGroup g(root, "Group", true);
  record(g);
  UI::RadioButton* a = new UI::RadioButton(frame, root, "A", String("a"));
  UI::RadioButton* b = new UI::RadioButton(frame, root, "B", String("b"));
  // Unbound and numbered 1 and 2, both start unselected (their own value is 0).
  a->setProperty<unsigned>("ButtonNumber", 1u);
  b->setProperty<unsigned>("ButtonNumber", 2u);
  ASSERT_FALSE(a->isSelected());
  g.addButton(a);
  g.addButton(b);
  // Radio buttons keep their mode, unlike push buttons, which an exclusive group turns sticky.
  // They select themselves on a click, and the group's part is to deselect the others.
  EXPECT_EQ(a->getMode(), Button::MODE_DEFAULT);
  clickOn(a);
  clickOn(b);
  EXPECT_FALSE(a->isSelected());
  EXPECT_TRUE(b->isSelected());
  // The group reports its own ids, 0 and 1, and not the button numbers 1 and 2 set above.
  EXPECT_EQ(selections, std::vector<unsigned>({0u, 1u}));
  EXPECT_TRUE(g.isButtonOn(b));
}

TEST_F(Groups, BulkOperationsReachEveryMember) {
  ButtonGroup g(root, "Group", true);
  PushButton* a = button("A");
  PushButton* b = button("B");
  g.addButton(a);
  g.addButton(b);
  g.setAlpha(99);
  EXPECT_EQ(b->getOwnAlpha(), 99);
  g.setEnabled(false);
  EXPECT_FALSE(g.isAnyEnabled());
  g.setVisible(false);
  EXPECT_FALSE(a->isVisible());
  g.setToolTips({String("first")});  // wrong count: ignored
  EXPECT_EQ(a->getToolTipText(), String(""));
  g.setToolTips({String("first"), String("second")});
  EXPECT_EQ(b->getToolTipText(), String("second"));
  std::vector<UI::Window*> byIndex;
  g.getButtonsByIndex(byIndex);
  EXPECT_EQ(byIndex, std::vector<UI::Window*>({a, b}));
}

TEST_F(Groups, ARemovedButtonNoLongerReachesTheGroup) {
  ButtonGroup g(root, "Group", true);
  record(g);
  PushButton* a = button("A");
  PushButton* b = button("B");
  g.addButton(a);
  g.addButton(b);
  clickOn(a);
  g.removeButton(b);
  EXPECT_FALSE(g.getId(b).valid());
  // B still works as a button but is no longer connected. If it were, this click would report id 1
  // and switch A off.
  clickOn(b);
  EXPECT_TRUE(a->isPressed()) << "a dropped button still switched the members off";
  EXPECT_EQ(selections, std::vector<unsigned>({0u}));
}

TEST_F(Groups, ABooleanParameterViewMakesFalseAndTrueButtons) {
  Controller::BoolParamMemory param(false);
  // The caption for true is passed before the one for false, while the buttons are made in the
  // order false, true. So made[0] shows "Bypassed" and has id 0.
  PushButtonGroup g(frame, root, "Bypass", &param, "Active", "Bypassed");
  g.createButtons();
  ASSERT_EQ(g.made.size(), 2u);
  EXPECT_EQ(g.made[0]->getName(), String("Bypass False Button"));
  EXPECT_EQ(g.made[0]->getCaptionText(), String("Bypassed"));
  EXPECT_EQ(g.made[1]->getName(), String("Bypass True Button"));
  EXPECT_EQ(g.getId(g.made[1]).get(), 1u);
  EXPECT_TRUE(g.made[0]->isPressed());

  std::vector<std::string> undo;
  g.undoDescription.connect(&g, [&undo](const String& s) { undo.push_back(s.StdString()); });
  clickOn(g.made[1]);
  EXPECT_TRUE(param.get());
  EXPECT_TRUE(undo.empty()) << "no prefix, no description";
  g.setUndoPrefix("Bypass");
  clickOn(g.made[0]);
  EXPECT_FALSE(param.get());
  // The text is the prefix joined to the value's own name, "Off", and not to the button's caption
  // "Bypassed".
  EXPECT_EQ(undo, std::vector<std::string>({"Bypass: Off"}));
  // The parameter changed elsewhere selects without a description.
  param.set(true);
  EXPECT_TRUE(g.made[1]->isPressed());
  EXPECT_FALSE(g.made[0]->isPressed());
  EXPECT_EQ(undo.size(), 1u);
  // Selecting the current value keeps the parameter and names nothing.
  g.selected(1u);
  EXPECT_EQ(undo.size(), 1u);
  g.resetToDefault();
  EXPECT_FALSE(param.get());
  EXPECT_TRUE(g.made[0]->isPressed());
  EXPECT_EQ(undo.size(), 1u);
}

TEST_F(Groups, AnEnumParameterViewNamesButtonsFromZeroWithTheValuesAsIds) {
  // The range starts at 2, so names count 0, 1, 2 while ids are the values 2, 3, 4. The start
  // value 3 has id 3 and is therefore made[1], captioned "Mid".
  Controller::EnumParamMemory param(3u, value_range<unsigned int>(2u, 4u),
                                    std::vector<String>{String("Low"), String("Mid"), String("High")});
  PushButtonGroup g(frame, root, "Band", &param);
  g.setUndoPrefix("Band");
  std::vector<std::string> undo;
  g.undoDescription.connect(&g, [&undo](const String& s) { undo.push_back(s.StdString()); });
  g.createButtons();
  ASSERT_EQ(g.made.size(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(g.made[i]->getName(), String("Band %1 Button").Arg(i));
    EXPECT_EQ(g.getId(g.made[i]).get(), 2u + i);
  }
  EXPECT_EQ(g.made[2]->getCaptionText(), String("High"));
  EXPECT_TRUE(g.made[1]->isPressed());
  clickOn(g.made[2]);
  EXPECT_EQ(param.get(), 4u);
  EXPECT_EQ(undo, std::vector<std::string>({"Band: High"}));
  // The grab opened for the click has to be released again by the time the click is done.
  EXPECT_FALSE(param.grabbed);
}

TEST_F(Groups, RebindingEndsTheOldParametersConnectionAndRecreatingDropsTheOldButtons) {
  Controller::BoolParamMemory first(false), second(false);
  PushButtonGroup g(frame, root, "Mode", &first, "On", "Off");
  g.createButtons();
  g.setBoolParam(&second);
  g.createButtons();
  // The first pair stays in the list at 0 and 1, and the pair for the second parameter follows at
  // 2 and 3.
  ASSERT_EQ(g.made.size(), 4u);
  first.set(true);
  EXPECT_TRUE(g.made[2]->isPressed()) << "the group followed the parameter bound before";
  second.set(true);
  EXPECT_TRUE(g.made[3]->isPressed());
  // The old buttons are no members and do not reach the group.
  g.made[0]->setMode(Button::MODE_DEFAULT);
  clickOn(g.made[0]);
  EXPECT_TRUE(second.get());
  EXPECT_TRUE(g.made[3]->isPressed());
}

}  // namespace

namespace {

// On/off and mouse-over image buttons are on by their parameter, and the
// group switches them through it.
TEST_F(Groups, OnOffAndMouseOverButtonsAreSwitchedThroughTheirParameters) {
  ButtonGroup g(root, "Group", true);
  record(g);
  Controller::BoolParamMemory pa(false), pb(false), pc(false);
  auto* a = new UI::OnOffButton(frame, root, "A", &pa);
  auto* b = new UI::OnOffButton(frame, root, "B", &pb);
  auto* c = new UI::MouseOverPixmapButton(frame, root, "C");
  c->setParam(&pc);
  for (UI::Button* m : std::vector<UI::Button*>{a, b, c}) m->setBounds(0, 0, 20, 20);
  // The sticky mode is set on purpose before joining, to show that the group puts an on/off button
  // back to the default mode.
  a->setMode(Button::MODE_STICKY);
  g.addButton(a);
  g.addButton(b);
  g.addButton(c);
  EXPECT_EQ(Button::MODE_DEFAULT, a->getMode());
  EXPECT_EQ(Button::MODE_TOGGLEONMOUSEPRESS, c->getMode());
  EXPECT_FALSE(g.getSelectedId().valid());

  clickOn(b);
  EXPECT_EQ((std::vector<bool>{false, true, false}), (std::vector<bool>{pa.get(), pb.get(), pc.get()}));
  EXPECT_EQ(checked_value<unsigned int>(1u), g.getSelectedId());
  // The click reports id 1 a second time, although nothing changes, which is why the list below
  // reads 1, 1, 2.
  clickOn(b);  // the selected member stays on
  EXPECT_TRUE(pb.get());
  // This button toggles on the mouse press, so it is driven by press and release events instead of
  // click().
  c->onMouseLeftPress(Point(5, 5), 0);
  c->onMouseLeftRelease(Point(5, 5), 0);
  EXPECT_EQ((std::vector<bool>{false, false, true}), (std::vector<bool>{pa.get(), pb.get(), pc.get()}));
  EXPECT_TRUE(c->isPressed());
  EXPECT_EQ((std::vector<unsigned>{1u, 1u, 2u}), selections);

  g.selectButton(a);
  // Selecting by program writes all three parameters, true for A and false for the others, yet
  // emits nothing.
  EXPECT_EQ((std::vector<bool>{true, false, false}), (std::vector<bool>{pa.get(), pb.get(), pc.get()}));
  EXPECT_FALSE(c->isPressed());
  EXPECT_EQ(3u, selections.size()) << "a programmatic selection notifies nobody";
}


// Counts gestures, toggles, undo texts and written values of one on/off member.
struct WatchedToggle {
  class CountingBool : public Controller::BoolParamMemory {
   public:
    using BoolParamMemory::BoolParamMemory;
    // Counts the call and does not pass it on to the base class, so the parameter is not marked as
    // grabbed.
    void beginGrab() override { ++begins; }
    int begins = 0;
  };
  // The lambdas capture this object, so it must stay where it was built, and the button must be
  // deleted before it goes out of scope.
  explicit WatchedToggle(UI::Frame* frame, UI::Window* root, const char* name) : param(false) {
    button = new UI::OnOffButton(frame, root, name, &param);
    button->setBounds(0, 0, 20, 20);
    button->setProperty<String>("UndoPrefix", String("Solo"));
    button->getUndoStepSignal().connect(button, [this](const String& s) { undo.push_back(s.StdString()); });
    button->toggled.connect(button, [this]() { ++toggles; });
    param.valueChanged.connect(button, [this](const bool& v) { written.push_back(v); });
  }
  // Clears what the setup recorded, such as the setOn(true) of a case that starts on. The
  // parameter's value and the button's state stay, so the counts afterwards belong to the one
  // click under test.
  void forget() {
    param.begins = 0;
    toggles = 0;
    undo.clear();
    written.clear();
  }
  CountingBool param;
  UI::OnOffButton* button = nullptr;
  int toggles = 0;
  std::vector<std::string> undo;
  std::vector<bool> written;
};

TEST_F(Groups, AClickOnTheOnOffMemberIsOneGestureOrNothingWhenTheGroupKeepsItOn) {
  enum Setting { Exclusive, NotExclusive, RemovedFromExclusive, ExclusiveGroupGone };
  struct Case {
    const char* what;
    Setting setting;
    bool startsOn;
    bool endsOn;
    std::vector<std::string> undo;
  };
  const Case cases[] = {
      {"off member of an exclusive group", Exclusive, false, true, {"Solo: On"}},
      {"selected member of an exclusive group", Exclusive, true, true, {}},
      {"on member of a plain group", NotExclusive, true, false, {"Solo: Off"}},
      {"on member removed from an exclusive group", RemovedFromExclusive, true, false, {"Solo: Off"}},
      {"on member of an exclusive group that is gone", ExclusiveGroupGone, true, false, {"Solo: Off"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The group lives on the heap so that one case can destroy it before the click.
    auto g = std::make_unique<ButtonGroup>(root, "Group", c.setting != NotExclusive);
    WatchedToggle other(frame, root, "Other"), t(frame, root, "Toggle");
    g->addButton(other.button);
    g->addButton(t.button);
    // The member is switched on while it belongs to the group and is taken out afterwards.
    // Removal, or the end of the group, must therefore lift the rule that holds a selected member
    // on.
    if (c.startsOn) t.button->setOn(true);
    if (c.setting == RemovedFromExclusive) g->removeButton(t.button);
    if (c.setting == ExclusiveGroupGone) g.reset();
    t.forget();
    t.button->click();
    EXPECT_EQ(c.endsOn, t.param.get());
    // In the second case the member starts and ends on, so there is no change: 0 gestures, 0
    // toggles, nothing written and no undo text. In the others the click is 1 gesture and writes
    // one value.
    const bool changes = c.startsOn != c.endsOn;
    EXPECT_EQ(changes ? 1 : 0, t.param.begins) << "gestures";
    EXPECT_EQ(changes ? 1 : 0, t.toggles);
    EXPECT_EQ(changes ? std::vector<bool>{c.endsOn} : std::vector<bool>{}, t.written);
    EXPECT_EQ(c.undo, t.undo);
    EXPECT_FALSE(other.param.get());
    // Both buttons are bound to parameters and counters in t and other, which end with this pass
    // of the loop, so they are deleted first.
    delete t.button;
    delete other.button;
  }
}

TEST_F(Groups, ADestroyedMemberLeavesTheGroup) {
  ButtonGroup g(root, "Group", true);
  Controller::BoolParamMemory pa(false), pb(false);
  auto* a = new UI::OnOffButton(frame, root, "A", &pa);
  auto* b = new UI::OnOffButton(frame, root, "B", &pb);
  PushButton* c = button("C");
  g.addButton(a);
  g.addButton(b);
  g.addButton(c);
  g.select(1);
  delete b;
  EXPECT_EQ(nullptr, g.getButton(1));
  // The ids of the others do not move up: C keeps 2, and id 1 stays empty.
  EXPECT_EQ(2u, g.getButtonCount());
  EXPECT_FALSE(g.getId(b).valid());
  EXPECT_FALSE(g.getSelectedId().valid());
  g.select(0);  // walks every member
  EXPECT_TRUE(pa.get());
  g.setVisible(false);
  g.setEnabled(false);
  std::vector<UI::Window*> members;
  g.appendButtons(members);
  EXPECT_EQ((std::vector<UI::Window*>{a, c}), members);
  delete c;
  EXPECT_EQ(1u, g.getButtonCount());
  // C had id 2 and is gone, so this names no member, and A is switched off like the members in any
  // selection of an unknown id.
  g.select(2);
  EXPECT_FALSE(pa.get());
  delete a;
  EXPECT_EQ(0u, g.getButtonCount());
}

TEST_F(Groups, ADestroyedMemberLeavesAParamViewGroup) {
  // The list of value names is empty, yet the range 0..2 alone yields three buttons.
  Controller::EnumParamMemory param(0u, value_range<unsigned int>(0u, 2u), std::vector<String>{});
  PushButtonGroup g(frame, root, "Choice", &param);
  g.createButtons();
  ASSERT_EQ(3u, g.getButtonCount());
  delete g.made[1];
  EXPECT_EQ(2u, g.getButtonCount());
  // Value 1 has no button any more, so this step must pass without one. The next step shows that
  // the group still follows its parameter.
  param.set(1u);  // selects a member that is gone
  param.set(2u);
  EXPECT_TRUE(g.made[2]->isPressed());
  EXPECT_FALSE(g.made[0]->isPressed());
}

}  // namespace

namespace {

// Makes bound radio buttons numbered by value; counts the parameter's gestures and sets.
class CountingEnum : public Controller::EnumParamMemory {
 public:
  using EnumParamMemory::EnumParamMemory;
  void beginGrab() override { ++grabs; }
  // Counts the write and then carries it out, so a radio button that wrote its value back while
  // following the parameter would show up as a second set.
  void set(const unsigned& v) override {
    ++sets;
    EnumParamMemory::set(v);
  }
  int grabs = 0;
  int sets = 0;
};

class RadioButtonGroup : public UI::ButtonGroupParamView {
 public:
  RadioButtonGroup(UI::Frame* frame, UI::Window* parent, CountingEnum* param)
      : ButtonGroupParamView(frame, parent, "Choice", param), m_pParam(param) {}
  Button* createButton(UI::Frame* frame, UI::Window* parent, const String& name, const String&) override {
    // The number is the lowest value plus the members added so far: 2 + 0, 2 + 1, 2 + 2 for a
    // range of 2..4. This relies on each button joining the group before the next one is made.
    return new UI::RadioButton(frame, parent, name, m_pParam, m_pParam->getRange().min + static_cast<unsigned>(getButtonCount()));
  }
  // A separate pointer beside the one the base class holds; binding the base to another parameter
  // does not change it.
  CountingEnum* m_pParam;
};

TEST_F(Groups, AParamViewGroupFollowingItsParameterOpensNoGesture) {
  CountingEnum param(3u, value_range<unsigned int>(2u, 4u));
  RadioButtonGroup g(frame, root, &param);
  g.createButtons();
  ASSERT_EQ(3u, g.getButtonCount());
  EXPECT_EQ(0, param.sets);
  param.set(4u);
  EXPECT_EQ(1, param.sets);
  EXPECT_EQ(0, param.grabs);
  EXPECT_EQ(4u, g.getSelectedId().value_or(0u));
  // A user's click is one gesture, however many members follow it.
  g.getButton(2u)->click();
  EXPECT_EQ(2u, param.get());
  EXPECT_EQ(1, param.grabs);
  // Selecting by program still sets the parameter.
  g.select(3u);
  EXPECT_EQ(3u, param.get());
  // The program's selection reaches the parameter through the bound radio button, which opens a
  // gesture of its own: 1 from the click plus 1.
  EXPECT_EQ(2, param.grabs);
}

}  // namespace

namespace {

// Count the gestures opened on them; the default is the lowest value.
class GestureBool : public Controller::BoolParamMemory {
 public:
  using BoolParamMemory::BoolParamMemory;
  void beginGrab() override { ++grabs; }
  // A fixed default gives resetToDefault() a known target, the same 0 as in the enum below, so one
  // table serves both groups.
  bool getDefault() const override { return false; }
  int grabs = 0;
};
class GestureEnum : public Controller::EnumParamMemory {
 public:
  GestureEnum() : EnumParamMemory(0u, value_range<unsigned int>(0u, 2u)) {}
  void beginGrab() override { ++grabs; }
  unsigned int getDefault() const override { return 0u; }
  int grabs = 0;
};

TEST_F(Groups, AParamViewGroupOpensAGestureOnlyForAValueItsParameterDoesNotHold) {
  struct Step {
    const char* what;
    bool reset;         // else a user selection of the id
    unsigned id;
    // The count is a running total and not the gestures of this step alone: it rises to 1 at the
    // first real change and to 2 at the first reset away from the default.
    int grabsAfter;
  };
  const Step steps[] = {
      {"the selected member again", false, 0u, 0}, {"reset at the default", true, 0u, 0},
      {"another member", false, 1u, 1},           {"that member again", false, 1u, 1},
      {"reset", true, 0u, 2},                     {"reset once more", true, 0u, 2},
  };
  GestureBool flag(false);
  GestureEnum mode;
  PushButtonGroup onBool(frame, root, "Bool", &flag, "On", "Off");
  PushButtonGroup onEnum(frame, root, "Enum", &mode);
  onBool.createButtons();
  onEnum.createButtons();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    for (PushButtonGroup* g : {&onBool, &onEnum}) {
      if (s.reset)
        g->resetToDefault();
      else
        g->selected(s.id);
    }
    EXPECT_EQ(s.grabsAfter, flag.grabs) << "bool";
    EXPECT_EQ(s.grabsAfter, mode.grabs) << "enum";
    // The boolean is turned into 0 or 1 to compare it with the id; after a reset both parameters
    // must hold 0.
    EXPECT_EQ(s.reset ? 0u : s.id, flag.get() ? 1u : 0u);
    EXPECT_EQ(s.reset ? 0u : s.id, mode.get());
  }
}

TEST_F(Groups, AParamViewGroupForgetsAParameterThatDiesAndKeepsItsMembers) {
  // Allocated on the heap so that the parameters can die while the groups bound to them live on.
  auto* flagOfAModule = new Controller::BoolParamMemory(false);
  auto* modeOfAModule = new Controller::EnumParamMemory(0u, value_range<unsigned int>(0u, 2u));
  PushButtonGroup onBool(frame, root, "Bool", flagOfAModule, "On", "Off");
  PushButtonGroup onEnum(frame, root, "Enum", modeOfAModule);
  onBool.createButtons();
  onEnum.createButtons();
  delete flagOfAModule;
  delete modeOfAModule;
  EXPECT_EQ(nullptr, onBool.getBoolParam());
  EXPECT_EQ(nullptr, onEnum.getEnumParam());
  // A user's pick and a reset reach no parameter; the members stay where they are.
  clickOn(onBool.made[1]);
  clickOn(onEnum.made[2]);
  onBool.resetToDefault();
  onEnum.resetToDefault();
  // Without a parameter there are no values to make buttons for. The call keeps the three members
  // and makes no new ones, as the unchanged size of made shows.
  onEnum.createButtons();
  EXPECT_EQ(2u, onBool.getButtonCount());
  EXPECT_EQ(3u, onEnum.getButtonCount());
  EXPECT_EQ(3u, onEnum.made.size());
  // A new parameter binds as before.
  Controller::EnumParamMemory next(1u, value_range<unsigned int>(0u, 2u));
  onEnum.setEnumParam(&next);
  next.set(2u);
  // The fallback 9 is not an id of this group, so a missing selection cannot pass for the expected
  // 2. Locals end in reverse order, so next also dies before the group bound to it.
  EXPECT_EQ(2u, onEnum.getSelectedId().value_or(9u));
}

}  // namespace
