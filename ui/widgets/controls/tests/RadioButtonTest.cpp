/*
 * Checks how radio buttons choose a value, size themselves around a label and draw. In the bound
 * tests the buttons share one enum parameter, each standing for its own value: a click writes the
 * parameter, and the parameter's change then brings the buttons' selection up to date. Unbound
 * buttons keep a value of their own instead. The fixture logs the signals of its three buttons
 * into one list, so a test can check their order as well as their number.
 */
#include "ui/widgets/controls/RadioButton.h"

#include <string>
#include <vector>

#include "controller/ParamMemory.h"
#include "ui/core/WindowFactory.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::RadioButton;
using UI::Rect;

// Counts beginGrab calls, which lets a test check that one click grabs the parameter exactly once
// and that a click without effect does not grab at all.
class CountingEnum : public Controller::EnumParamMemory {
 public:
  using EnumParamMemory::EnumParamMemory;
  void beginGrab() override { ++grabs; }
  int grabs = 0;
};

class RadioButtons : public widget_test::WidgetFixture {
 protected:
  RadioButtons() { useTestFonts(); }
  // Three buttons for "Low", "Mid", "High", 12 pixels high, side by side.
  void makeSet(Controller::EnumParam* param) {
    // The loop index is the button's value as well as its place in set, so set[2] stands for
    // "High" and the selection lists read in value order.
    for (unsigned i = 0; i < 3; ++i) {
      auto* b = new RadioButton(frame, root, String("Band %1").Arg(i), param, i);
      b->setBounds(10 + 40 * static_cast<int>(i), 10, 12, 12);
      b->setProperty<String>("UndoPrefix", String("Band"));
      b->getUndoStepSignal().connect(b, [this](const String& s) { events.push_back("undo " + s.StdString()); });
      b->userSelected.connect(b, [this, i]() { events.push_back("user " + std::to_string(i)); });
      b->paramChanged.connect(b, [this, i]() { events.push_back("param " + std::to_string(i)); });
      set.push_back(b);
    }
  }
  std::vector<bool> selection() const {
    std::vector<bool> out;
    for (RadioButton* b : set) out.push_back(b->isSelected());
    return out;
  }
  std::vector<RadioButton*> set;
  std::vector<std::string> events;
};

TEST_F(RadioButtons, AClickSetsTheParameterAndTheOthersFollowIt) {
  CountingEnum param(0, {String("Low"), String("Mid"), String("High")});
  makeSet(&param);
  EXPECT_EQ((std::vector<bool>{true, false, false}), selection());
  EXPECT_TRUE(set[1]->isBound());
  events.clear();
  set[2]->click();
  EXPECT_EQ(2u, param.get());
  EXPECT_EQ(1, param.grabs);
  EXPECT_FALSE(param.grabbed);
  EXPECT_EQ((std::vector<bool>{false, false, true}), selection());
  // The write to the parameter reaches all three buttons first, in the order they were made. The
  // clicked one then reports the undo step, made of prefix, colon and value name, and last the
  // user's choice, so a userSelected handler finds the parameter already changed.
  EXPECT_EQ((std::vector<std::string>{"param 0", "param 1", "param 2", "undo Band: High", "user 2"}), events);

  // The selected one again: nothing at all.
  events.clear();
  set[2]->click();
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(1, param.grabs);

  // Other code (a preset, an undo) selects without an undo description.
  param.set(1);
  EXPECT_EQ((std::vector<bool>{false, true, false}), selection());
  EXPECT_EQ((std::vector<std::string>{"param 0", "param 1", "param 2"}), events);

  // A bound button cannot be switched off by itself: the parameter still holds 1, and the
  // selection follows the parameter. Switching another one on does work, because that writes its
  // value, here 0, to the parameter.
  set[1]->setSelected(false);
  EXPECT_TRUE(set[1]->isSelected());
  set[0]->setSelected(true);
  EXPECT_EQ(0u, param.get());
  EXPECT_EQ((std::vector<bool>{true, false, false}), selection());

  set[2]->setProperty<String>("UndoPrefix", String(""));
  events.clear();
  set[2]->click();
  EXPECT_EQ((std::vector<std::string>{"param 0", "param 1", "param 2", "user 2"}), events);
}

TEST_F(RadioButtons, FactoryButtonsKeepTheirOwnValue) {
  UI::WindowFactory factory;
  UI::registerSimpleWindowTypes(factory);
  auto* zero = dynamic_cast<RadioButton*>(factory.create("RadioButton", frame, root, "Zero"));
  ASSERT_NE(nullptr, zero);
  EXPECT_EQ(UI::Window::LayoutFactoryMade, zero->getDynamicLayout());
  EXPECT_FALSE(zero->isBound());
  EXPECT_TRUE(zero->isSelected());
  EXPECT_TRUE(zero->getProperty<String>("Controller Key Path").valid());
  auto* three = new RadioButton(frame, root, "Three", String(""));
  three->setProperty<unsigned>("ButtonNumber", 3u);
  // Without a parameter a button compares its number with a value it keeps itself. Setting the
  // number to 3 does not move that value, so the button is not selected until the click.
  EXPECT_FALSE(three->isSelected());
  three->setProperty<String>("UndoPrefix", String("Mode"));
  std::vector<std::string> undo;
  three->getUndoStepSignal().connect(three, [&undo](const String& s) { undo.push_back(s.StdString()); });
  three->click();
  EXPECT_TRUE(three->isSelected());
  // With no parameter there is no value name to show, so the undo text falls back on the number.
  EXPECT_EQ(std::vector<std::string>{"Mode: 3"}, undo);
  // Unbound: a group may deselect it.
  three->setSelected(false);
  EXPECT_FALSE(three->isSelected());
}

TEST_F(RadioButtons, TheTextSizesTheButtonAndSitsBesideTheSquare) {
  auto* b = new RadioButton(frame, root, "Hue", String(""));
  b->setBounds(20, 30, 12, 12);
  UI::Text* label = b->getLabelWindow();
  ASSERT_NE(nullptr, label);
  EXPECT_EQ(String("RadioButton Hue Label Text"), label->getName());
  // The label is a sibling of the button, not its child. It inherits nothing from the button,
  // which has to pass on its position, alpha and visibility itself.
  EXPECT_EQ(root, label->getParent());
  EXPECT_EQ(UI::Window::LayoutCodeMadeNoGeometry, label->getDynamicLayout());
  b->setProperty<String>("ButtonText", String(""));
  EXPECT_EQ(12, b->getWidth());
  b->setProperty<String>("ButtonText", String("H: 120"));
  const int w = canvas->getFont()->getTextWidth(String("H: 120")), h = label->getHeight();
  // The square takes the label's height; the label lies beside it and ends
  // where the button ends.
  EXPECT_EQ(h + 4 + w, b->getWidth());
  EXPECT_EQ(h, b->getHeight());
  EXPECT_EQ(20 + h + 4, label->getRect().left);
  // Right edges are inclusive: the button ends at 20 + h + 4 + w - 1, and a label w wide that
  // starts at 20 + h + 4 ends there too.
  EXPECT_EQ(b->getRect().right, label->getRect().right);
  EXPECT_EQ(30, label->getRect().top);
  EXPECT_EQ(String("H: 120"), b->getText());
  b->setText("S: 50");
  EXPECT_EQ(String("S: 50"), b->getText());
  EXPECT_EQ(String("H: 120"), b->getProperty<String>("ButtonText").get());

  b->setEnabled(false);
  EXPECT_EQ(135, label->getGroupAlpha());
  b->setAlpha(80);
  EXPECT_EQ(80, label->getOwnAlpha());
  b->hide();
  EXPECT_FALSE(label->isVisible());
  delete b;
  // The label hangs on root, so a count of 0 shows that the button took its label with it.
  EXPECT_EQ(0u, root->getChildCount());
}

// The button takes the clicks on its label, so the label lies within it
// whatever height the layout gave, the label's nudge and the texts.
TEST_F(RadioButtons, TheLabelLiesWithinTheButtonThatTakesItsClicks) {
  const struct {
    int height;
    int yOffset;
    const char* text;
  } cases[] = {{12, 0, "Modules"}, {14, 0, "Plug-ins"}, {15, 0, "Low"}, {24, 0, "Medium Plus"},
               {14, -2, "Modules"}, {14, 3, "Modules"}, {8, 1, "A much longer caption"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.height) + " offset " + std::to_string(c.yOffset));
    auto* b = new RadioButton(frame, root, "Tab", String(""));
    b->setBounds(60, 14, c.height, c.height);
    b->setLabelYOffset(c.yOffset);
    b->setProperty<String>("ButtonText", String(c.text));
    // Read after the text is set, since the text may resize the button; the square's side is the
    // final height, not the one the layout gave.
    const Rect button = b->getRect(), label = b->getLabelWindow()->getRect();
    EXPECT_FALSE(label.isEmpty());
    EXPECT_TRUE(label.left > button.left && label.right <= button.right && label.top >= button.top &&
                label.bottom <= button.bottom)
        << "label " << label.left << ".." << label.right << " x " << label.top << ".." << label.bottom << " in "
        << button.left << ".." << button.right << " x " << button.top << ".." << button.bottom;
    EXPECT_EQ(button.left + button.height() + 4, label.left) << "beside the square";
    delete b;
  }
}

TEST_F(RadioButtons, DrawsASquareWithTheSelectedInsetAndTakesShiftOnlyWhenAsked) {
  CountingEnum param(1, {String("A"), String("B")});
  auto* b = new RadioButton(frame, root, "B", &param, 1u);
  b->setBounds(10, 10, 12, 12);
  canvas->setPaletteColor("RadioButtonSelectedColor", 0xFF3366FFu);
  widget_test::RecordingDrawContext dc;
  b->draw(dc);
  ASSERT_EQ(3u, dc.fills.size());
  EXPECT_EQ(Rect(0, 11, 0, 11), dc.fills[0].rect);
  EXPECT_EQ(0xFF000000u, dc.fills[0].color);
  EXPECT_EQ(0, dc.fills[1].style);
  EXPECT_EQ(0xFFEEEEEEu, dc.fills[1].color);
  // Rect takes left, right, top, bottom, all inclusive: 0..11 is the full 12 pixels, and 2..9 an
  // inset of 8, two pixels in from each side.
  EXPECT_EQ(Rect(2, 9, 2, 9), dc.fills[2].rect);
  EXPECT_EQ(0xFF3366FFu, dc.fills[2].color);

  auto* a = new RadioButton(frame, root, "A", &param, 0u);
  a->setBounds(40, 10, 12, 12);
  a->setProperty<bool>("Ignore Shift Click", true);
  EXPECT_FALSE(a->onMouseLeftPress(UI::Point(3, 3), UI::EventFlagShift));
  EXPECT_EQ(1u, param.get());
  a->setProperty<bool>("Ignore Shift Click", false);
  EXPECT_TRUE(a->onMouseLeftPress(UI::Point(3, 3), UI::EventFlagShift));
  a->onMouseLeftRelease(UI::Point(3, 3), UI::EventFlagShift);
  EXPECT_EQ(0u, param.get());
}

TEST_F(RadioButtons, AParameterWithAnEmptyRangeLeavesTheButtonUnbound) {
  CountingEnum good(0, {String("A")});
  auto* b = new RadioButton(frame, root, "B", &good, 0u);
  EXPECT_TRUE(b->isBound());
  // A minimum of 3 above a maximum of 1 leaves no value to choose. setParam then drops the earlier
  // binding instead of keeping it, and a usable parameter binds again.
  CountingEnum empty(0, value_range<unsigned int>(3, 1));
  b->setParam(&empty);
  EXPECT_FALSE(b->isBound());
  b->setParam(&good);
  EXPECT_TRUE(b->isBound());
}

}  // namespace
