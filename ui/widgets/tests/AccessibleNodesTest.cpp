/*
 * Checks what the accessibility nodes of the widgets report and what their actions do. Each test
 * builds a widget in a hosted frame, gets its node through nodeForWindow and reads attributes such
 * as role, value and title, or performs an action and looks at the widget or its parameter.
 * Actions are expected to act as the user would, with the same signals, gestures and undo steps.
 * Changes that must be announced are measured by the notification count of the frame's
 * accessibility root, always as a difference from a count taken just before.
 */
#include "ui/widgets/AccessibleNodes.h"

#include <string>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/controls/Knob.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/controls/RadioButton.h"
#include "ui/widgets/sliders/RGBASlider.h"
#include "ui/widgets/Tab.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/WindowStack.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

namespace Ax = UI::Native::Ax;
namespace AxWidget = UI::Native::AxWidget;
using UI::Native::AccessibleNode;
using UI::Native::AccessibleNodePtr;
using UI::Native::AccessibleValue;
using UI::Point;

class PlainButton : public UI::Button {
 public:
  // Draws nothing, so the tests depend on the mode and the pressed state alone.
  PlainButton(UI::Frame* f, UI::Window* p, Mode m) : Button(f, p, "Mute Button", m) { setBounds(0, 0, 20, 20); }
  void draw(UI::DrawContext&) override {}
};

class AccessibleWidgets : public widget_test::HostedFixture {
 protected:
  AccessibleWidgets() { useTestFonts(); }
  AccessibleNodePtr node(UI::Window* w) { return AccessibleNode::nodeForWindow(w, nullptr, frame->getNativeView()); }
  // This and number() read one field of the value without looking at its kind. A test to which the
  // kind matters has to check it as well.
  static String text(const AccessibleNodePtr& n, const char* attribute) { return n->attributeValue(attribute).text; }
  static double number(const AccessibleNodePtr& n, const char* attribute) {
    return n->attributeValue(attribute).number;
  }
};

TEST_F(AccessibleWidgets, ButtonsAreButtonsUnlessTheyToggleOnPress) {
  struct Case {
    UI::Button::Mode mode;
    const char* role;
    const char* kind;
  };
  // Only the mode that toggles on press becomes a check box. Toggling on release still counts as a
  // plain button.
  for (const Case& c : {Case{UI::Button::MODE_DEFAULT, AxWidget::ButtonRole, "AccessibleButton"},
                        Case{UI::Button::MODE_TOGGLEONMOUSERELEASE, AxWidget::ButtonRole, "AccessibleButton"},
                        Case{UI::Button::MODE_TOGGLEONMOUSEPRESS, AxWidget::CheckBoxRole, "AccessibleToggleButton"}}) {
    SCOPED_TRACE(c.mode);
    PlainButton* b = new PlainButton(frame, root, c.mode);
    AccessibleNodePtr n = node(b);
    EXPECT_STREQ(n->className(), c.kind);
    EXPECT_EQ(text(n, Ax::Role), String(c.role));
    n->performAction(AxWidget::Press);
    const bool pressed = b->isPressed();
    const AccessibleValue v = n->attributeValue(Ax::Value);
    // A toggle answers with a number, 1 or 0, and a button with a flag. Only the toggle has to be
    // pressed after the action; for the others the flag just has to agree with the button.
    if (c.mode == UI::Button::MODE_TOGGLEONMOUSEPRESS) {
      EXPECT_EQ(v.kind, AccessibleValue::Number);
      EXPECT_EQ(v.number, pressed ? 1.0 : 0.0);
      EXPECT_TRUE(pressed);
    } else {
      EXPECT_EQ(v.kind, AccessibleValue::Flag);
      EXPECT_EQ(v.flag, pressed);
    }
    // The node is still held here, so it outlives its button in each round.
    delete b;
  }
}

TEST_F(AccessibleWidgets, CheckBoxesAreButtonsWithAFloatValue) {
  Controller::BoolParamMemory param(false);
  UI::CheckBox* c = new UI::CheckBox(frame, root, "Link", "Link", &param);
  c->setBounds(10, 10, 20, 20);
  AccessibleNodePtr n = node(c);
  EXPECT_STREQ(n->className(), "AccessibleCheckBox");
  // Its role is that of a button, but its value is a number like that of a toggle.
  EXPECT_EQ(text(n, Ax::Role), String(AxWidget::ButtonRole));
  EXPECT_EQ(number(n, Ax::Value), 0.0);
  n->performAction(AxWidget::Press);
  // The press goes through to the parameter, not just to the picture of the check box.
  EXPECT_TRUE(param.get());
  EXPECT_EQ(number(n, Ax::Value), 1.0);
}

TEST_F(AccessibleWidgets, AComboBoxIsAPopUpButtonDisabledWithoutItems) {
  UI::ComboBox* box = new UI::ComboBox(frame, root, "Rate ComboBox", String("Rate"), nullptr);
  box->setBounds(100, 50, 100, 20);
  AccessibleNodePtr n = node(box);
  EXPECT_EQ(text(n, Ax::Role), String(AxWidget::PopUpButtonRole));
  // An empty list offers nothing to choose, so the box reports itself as disabled until setItems
  // fills it.
  EXPECT_FALSE(n->attributeValue(Ax::Enabled).flag);
  EXPECT_EQ(text(n, AxWidget::Title), String("Rate"));
  box->setItems({String("44100"), String("48000")});
  EXPECT_TRUE(n->attributeValue(Ax::Enabled).flag);
  // Filling the list selects nothing, and the node says so in words instead of giving an empty
  // value.
  EXPECT_EQ(text(n, Ax::Value), String("No selection"));
  EXPECT_TRUE(n->attributeValue(Ax::Children).nodes.empty());
  // A user choice is reported as a value change.
  const int before = frame->getAccessibilityRoot()->getNotificationCount();
  // The index counts from 0, so 1 chooses "48000". The choice must be announced exactly once.
  box->selectByUser(1);
  EXPECT_EQ(text(n, Ax::Value), String("48000"));
  EXPECT_EQ(frame->getAccessibilityRoot()->getNotificationCount(), before + 1);
  // The action opens the box's own popup, the same window that getPopup returns.
  n->performAction(AxWidget::ShowMenu);
  EXPECT_TRUE(box->getPopup()->isShown());
}

TEST_F(AccessibleWidgets, TheOpenListHasOneItemNodePerItem) {
  UI::ComboBox* box = new UI::ComboBox(frame, root, "Rate ComboBox", String(""), nullptr);
  box->setBounds(100, 50, 100, 20);
  box->setItems({String("A"), String("B"), String("C")});
  UI::ComboBoxPopup* list = box->getPopup();
  AccessibleNodePtr popup = AccessibleNode::nodeForWindow(list, nullptr, nullptr);
  // children() is reached through the concrete class. The raw pointer is valid as long as popup
  // holds the node.
  auto* listNode = dynamic_cast<UI::Native::AccessibleComboBoxPopup*>(popup.get());
  ASSERT_NE(listNode, nullptr);
  EXPECT_TRUE(listNode->children().empty()) << "no items while the list is closed";
  box->showPopup(Point(0, 0), false);
  // The same node is asked again after the opening, so its children follow the state of the list
  // and are not fixed when the node is made.
  ASSERT_EQ(listNode->children().size(), 3u);
  // The list itself is passed over even while it is open; its items are what is reported.
  EXPECT_TRUE(popup->isIgnored());
  // Holding the item on its own keeps it usable after the list has closed and after the items have
  // changed, which the end of the test relies on.
  const AccessibleNodePtr second = listNode->children()[1];
  EXPECT_EQ(text(second, AxWidget::Title), String("B"));
  EXPECT_EQ(text(second, Ax::RoleDescription), String("menu item"));
  // Hit testing: the item under the point, the list between items.
  const UI::Rect r = second->screenRect();
  // Points are in screen coordinates. hitTest returns a plain pointer, hence the comparison with
  // get().
  EXPECT_EQ(popup->hitTest(Point(r.left + 2, r.top + 2)), second.get());
  const UI::Rect whole = popup->screenRect();
  EXPECT_EQ(popup->hitTest(Point(whole.left + 2, whole.top)), popup.get()) << "the first row starts one pixel down";
  // Pressing an item does what a click does: it selects index 1 and closes the list.
  second->performAction(AxWidget::Press);
  EXPECT_EQ(box->getSelection().get(), 1u);
  EXPECT_FALSE(list->isShown());
  // The item still answers for index 1 while the list is closed, because the box still has that
  // item.
  EXPECT_TRUE(second->attributeValue(AxWidget::Selected).flag);
  // Items that went away answer nothing.
  box->setItems({String("A")});
  // With one item left, index 1 no longer exists. The node gives no title and counts as not
  // selected instead of reading past the end.
  EXPECT_TRUE(second->attributeValue(AxWidget::Title).isNone());
  EXPECT_FALSE(second->attributeValue(AxWidget::Selected).flag);
}

// Counts the gestures opened and closed on it.
class GestureCountingParam : public Controller::FloatParamMemory {
 public:
  // The range of 0 to 100 sets the limits for the group's steps at the end of the slider test.
  GestureCountingParam(float initial) : FloatParamMemory(String(""), initial, value_range<float>(0.0f, 100.0f)) {}
  // Counts first and then calls the base, so the parameter behaves as it would without the
  // counting. endGrab does the same.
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

// A step is a user's change: the slider tells its owner as a mouse change
// does, also at the ends of the track, where the position stays.
TEST_F(AccessibleWidgets, SlidersStepWithinTheirRangeAsTheUserMovesThem) {
  // 25 pixels less the 15-pixel thumb: positions 0 to 10.
  UI::Slider* s = new UI::Slider(frame, root, "Pan Slider", UI::OrientationHorizontal);
  s->setBounds(0, 0, 25, 10);
  std::vector<unsigned> userPositions;
  int moves = 0, gestures = 0, releases = 0;
  // positionChanged comes only with a real move, positionJumped with each user step. At the ends
  // of the track the first stays at 0 calls while the second still reports the position.
  s->positionChanged.connect(s, [&moves](unsigned) { ++moves; });
  s->positionJumped.connect(s, [&userPositions](unsigned p) { userPositions.push_back(p); });
  // A running balance: begin adds one and end takes one away, so anything but 0 after a step means
  // that a gesture was left open.
  s->gestureBegin.connect(s, [&gestures]() { ++gestures; });
  s->gestureEnd.connect(s, [&gestures]() { --gestures; });
  s->released.connect(s, [&releases]() { ++releases; });
  AccessibleNodePtr n = node(s);
  struct Step {
    unsigned start;
    const char* action;
    unsigned position;
    int moves;
  } steps[] = {{0, AxWidget::Decrement, 0, 0}, {0, AxWidget::Increment, 1, 1},
               {10, AxWidget::Increment, 10, 0}, {10, AxWidget::Decrement, 9, 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.start << " " << step.action);
    s->setPosition(step.start);
    // setPosition itself sends positionChanged, so the counters are cleared after it and before
    // the action.
    moves = releases = 0;
    userPositions.clear();
    n->performAction(step.action);
    EXPECT_EQ(s->getPosition(), step.position);
    EXPECT_EQ(moves, step.moves);
    EXPECT_EQ(userPositions, std::vector<unsigned>{step.position}) << "the user's position, also when it stays";
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(gestures, 0) << "the gesture ends with the step";
  }
  EXPECT_EQ(number(n, AxWidget::MaxValue), 10.0);
  EXPECT_EQ(text(n, AxWidget::Orientation), String(AxWidget::HorizontalOrientation));

  // The slider of a group: its parameter changes in one gesture with one
  // undo step, as a click on the track makes it.
  GestureCountingParam param(50.0f);
  // The group ties its slider to the parameter, so a step on the inner slider has to pass through
  // the group to reach it.
  UI::SliderGroup* g = new UI::RGBASliderGroup(frame, root, "Gain SliderGroup", 0, &param);
  g->setBounds(0, 40, 120, 20);
  g->setProperty<String>("UndoPrefix", String("Gain"));
  std::vector<String> undoSteps;
  g->getUndoStepSignal().connect(g, [&undoSteps](const String& t) { undoSteps.push_back(t); });
  ASSERT_NE(g->getSlider(), nullptr);
  AccessibleNodePtr inner = node(g->getSlider());
  const unsigned before = g->getSlider()->getPosition();
  inner->performAction(AxWidget::Increment);
  // The inner slider steps by one position of its track. How much that is in the parameter depends
  // on the track length, so the tests below check only the direction of the change.
  EXPECT_EQ(g->getSlider()->getPosition(), before + 1);
  EXPECT_GT(param.get(), 50.0f) << "the bound parameter follows the thumb";
  EXPECT_EQ(param.begins, 1);
  EXPECT_EQ(param.ends, 1);
  // One action leaves one undo step, and the action in the other direction adds its own.
  EXPECT_EQ(undoSteps.size(), 1u);
  const float raised = param.get();
  inner->performAction(AxWidget::Decrement);
  EXPECT_LT(param.get(), raised);
  EXPECT_EQ(undoSteps.size(), 2u);
  EXPECT_EQ(param.begins, param.ends);

  // The group's node works on the parameter itself and not on track positions: 50 goes to exactly
  // 51.
  AccessibleNodePtr group = node(g);
  EXPECT_STREQ(group->className(), "AccessibleSliderGroup");
  param.set(50.0f);
  group->performAction(AxWidget::Increment);
  EXPECT_FLOAT_EQ(param.get(), 51.0f);
  // A full step would give 100.5, so the value stops at the maximum of 100.
  param.set(99.5f);
  group->performAction(AxWidget::Increment);
  EXPECT_FLOAT_EQ(param.get(), 100.0f);
  // The maximum is that of the parameter. The node of a lone slider gives its last track position
  // instead, 10 in the first part.
  EXPECT_EQ(number(group, AxWidget::MaxValue), 100.0);
}

TEST_F(AccessibleWidgets, KnobsStepAHundredthOfTheirRangeAndAtLeastOne) {
  struct Case {
    int minimum, maximum, start;
    bool increment;
    int expected;
  };
  // In 0 to 1000 a hundredth is 10, so 500 goes to 510. In 0 to 99 it is less than one, and the
  // step is raised to 1. At a limit the knob stays where it is: 0 downwards, and 50 in -50 to 50
  // upwards.
  for (const Case& c : {Case{0, 99, 0, true, 1}, Case{0, 99, 50, false, 49}, Case{0, 1000, 500, true, 510},
                        Case{0, 1000, 0, false, 0}, Case{-50, 50, 50, true, 50}}) {
    UI::Knob* k = new UI::Knob(frame, root, "Drive Knob", String("Drive"), 2);
    k->setPositionRange(value_range<int>(c.minimum, c.maximum));
    k->setPositionFrom(c.start, 0.0f);
    // Makes sure that the start was taken as given, since the expected value is counted from it.
    ASSERT_EQ(k->getPosition(), c.start);
    AccessibleNodePtr n = node(k);
    n->performAction(c.increment ? AxWidget::Increment : AxWidget::Decrement);
    EXPECT_EQ(k->getPosition(), c.expected) << c.minimum << ".." << c.maximum << " from " << c.start;
    EXPECT_EQ(text(n, Ax::RoleDescription), String("knob"));
    delete k;
  }
}

TEST_F(AccessibleWidgets, TabsAreRadioButtonsWithTheirCaption) {
  UI::Tab* t = new UI::Tab(frame, root, "Options Tab", "Options", checked_value<unsigned int>());
  t->setBounds(0, 0, 80, 20);
  int clicks = 0;
  t->clicked.connect(t, [&clicks]() { ++clicks; });
  AccessibleNodePtr n = node(t);
  EXPECT_EQ(text(n, Ax::Role), String(AxWidget::RadioButtonRole));
  EXPECT_EQ(text(n, AxWidget::Title), String("Options"));
  // The value tells whether the tab is selected, as with a radio button. It follows setSelected
  // without a new node.
  EXPECT_FALSE(n->attributeValue(Ax::Value).flag);
  t->setSelected(true);
  EXPECT_TRUE(n->attributeValue(Ax::Value).flag);
  // Pressing sends the tab's clicked signal, once.
  n->performAction(AxWidget::Press);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(n->isIgnored());
  // A hidden tab is passed over, while the node that already exists stays valid and answers so.
  t->hide();
  EXPECT_TRUE(n->isIgnored());
}

TEST_F(AccessibleWidgets, EditFieldsStartTheEditorAndReportTextChanges) {
  // Setting an editor returns the one before it, which is put back below once the edit has been
  // tested.
  UI::InlineEditor previous = UI::setInlineEditor([](UI::InlineEdit& e) {
    e.text = String("Typed");
    return true;
  });
  UI::Edit* e = new UI::Edit(frame, root, "Name Edit", String("Old"));
  AccessibleNodePtr n = node(e);
  EXPECT_EQ(text(n, Ax::Value), String("Old"));
  // The press runs the whole edit: the lambda replaces "Old" by "Typed" and accepts, and the field
  // takes the new text.
  n->performAction(AxWidget::Press);
  EXPECT_EQ(e->getText(), String("Typed"));
  // Counted only now, after the edit has changed the text, so that the difference belongs to
  // setText alone.
  const int before = frame->getAccessibilityRoot()->getNotificationCount();
  e->setText("Changed");
  EXPECT_EQ(frame->getAccessibilityRoot()->getNotificationCount(), before + 1);
  UI::setInlineEditor(previous);
  // After this the field lives on without its node, and a change of its text must not reach the
  // accessibility root.
  n->detach();
  e->setText("After");  // a detached node reports nothing
  EXPECT_EQ(frame->getAccessibilityRoot()->getNotificationCount(), before + 1);
}

TEST_F(AccessibleWidgets, WindowStackPagesDoNotAppearAsGroups) {
  UI::WindowStack* stack = new UI::WindowStack(frame, root, "Pages");
  stack->setBounds(0, 0, 200, 100);
  // The check boxes sit two levels down, in a page within the stack. Stack and page are both
  // passed over, so the boxes have to appear directly under the node of the stack.
  UI::Window* page = new UI::Window(frame, stack, "Page");
  Controller::BoolParamMemory a(false), b(false);
  new UI::CheckBox(frame, page, "One", "", &a);
  new UI::CheckBox(frame, page, "Two", "", &b);
  AccessibleNodePtr n = node(stack);
  EXPECT_TRUE(n->isIgnored());
  const std::vector<AccessibleNodePtr> children = n->attributeValue(Ax::Children).nodes;
  ASSERT_EQ(children.size(), 2u) << "the page's controls, not the page";
  EXPECT_STREQ(children[0]->className(), "AccessibleCheckBox");
}

TEST_F(AccessibleWidgets, LabelsAreStaticText) {
  UI::Text* label = UI::createText(frame, root, "Title Label");
  label->setText("Limiter");
  AccessibleNodePtr n = node(label);
  EXPECT_EQ(text(n, Ax::Role), String(AxWidget::StaticTextRole));
  EXPECT_EQ(text(n, Ax::Value), String("Limiter"));
  // The value is the text on the screen. The description comes from the window's name, "Title
  // Label", less the word for its kind.
  EXPECT_EQ(text(n, Ax::Description), String("Title"));
}

TEST_F(AccessibleWidgets, DescriptionsDropTheWordOfTheirKind) {
  Controller::FloatParamMemory param(String(""), 0.0f, value_range<float>(0.0f, 1.0f));
  // The caption goes before the name here: the description is "H: 120" and nothing of "Hue
  // Button".
  UI::RadioButton* radio = new UI::RadioButton(frame, root, "Hue Button", String("H: 120"));
  // Made without a valid caption, so the name is used. Both "Button" and "PushButton" are dropped
  // from it, which leaves "Stop".
  UI::PushButton* push = new UI::PushButton(frame, root, "Stop Button PushButton", checked_value<String>(),
                                            checked_value<String>());
  UI::RGBASliderGroup* red = new UI::RGBASliderGroup(frame, root, "Red SliderGroup", 0, &param);
  // Only the last word is dropped for a group, so "Slider" stays in the description. An edit field
  // is different: "Name Text Edit" below loses both words.
  UI::SliderGroup* plain = new UI::RGBASliderGroup(frame, root, "Gain Slider SliderGroup", 1, &param);
  UI::Edit* edit = new UI::Edit(frame, root, "Name Text Edit", String(""));
  UI::Knob* knob = new UI::Knob(frame, root, "Drive Knob", String("Drive"), 2);
  const std::pair<UI::Window*, const char*> cases[] = {{radio, "H: 120"}, {push, "Stop"},  {red, "Red"},
                                                       {plain, "Gain Slider"}, {edit, "Name"}, {knob, "Drive"}};
  for (const auto& c : cases) EXPECT_EQ(text(node(c.first), Ax::Description), String(c.second)) << c.second;
}

}  // namespace
