/*
 * Checks the tool that creates windows of registered types, from its list of examples to the
 * finished window. The types come from the canvas's window factory and are registered before the
 * maker is built, since it lists them from the start. The example rows and the combo box share one
 * chosen type, the name field enables Create, and the design selection supplies the parent. Create
 * hands the placement to design mode through the aid, and the end of the placement resets the
 * maker's controls.
 */
#include "ui/design/WindowMaker.h"

#include <string>
#include <vector>

#include "ui/core/ScrollView.h"
#include "ui/core/WindowFactory.h"
#include "ui/design/mode/Design.h"
#include "ui/design/tests/DesignToolTestSupport.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/simple/SimpleEdit.h"
#include "ui/widgets/simple/SimplePushButton.h"

namespace {

using UI::Window;

// A window type of a fixed natural size.
template <int W, int H>
class Sized : public Window {
 public:
  // The size is part of the type, so each pair of numbers gives a separate class that can be
  // registered under its own name.
  Sized(UI::Frame* frame, Window* parent, const String& name) : Window(frame, parent, name) { setBounds(0, 0, W, H); }
};

class WindowMakerTest : public design_test::ToolFixture {
 protected:
  void registerTypes() {
    UI::WindowFactory& factory = *canvas->getWindowFactory();
    // Registered in an order that is deliberately unlike the sorted one, so a list in registration
    // order would fail the tests.
    factory.registerType<Sized<300, 40>>("Slider");
    factory.registerType<Sized<10, 5>>("Knob");
    factory.registerType<Sized<60, 20>>("Button");
    factory.registerType<Sized<30, 30>>("aardvark");
  }
  UI::WindowMaker& make() {
    maker.reset(new UI::WindowMaker(makeToolFrame(300, 150), *aid));
    return *maker;
  }
  // Gives a null pointer for a type without a row. The items are the maker's, so a result is of no
  // use once the maker is gone.
  UI::ExampleWindowItem* item(const char* type) {
    for (UI::ExampleWindowItem* i : maker->getExampleItems())
      if (i->getTypeName() == String(type)) return i;
    return nullptr;
  }
  // Returns all highlighted types, so comparing with a list of one also proves that no second row
  // is highlighted.
  std::vector<std::string> highlighted() {
    std::vector<std::string> out;
    for (UI::ExampleWindowItem* i : maker->getExampleItems())
      if (i->isSelected()) out.push_back(i->getTypeName().StdString());
    return out;
  }
  std::string parentText() { return maker->getParentText()->getText().StdString(); }
  // The maker refers to the aid and a frame from the base fixture, so it is destroyed while they
  // still exist.
  ~WindowMakerTest() override { maker.reset(); }

  std::unique_ptr<UI::WindowMaker> maker;
};

TEST_F(WindowMakerTest, TypesAppearInByteOrderAndTheFirstIsChosen) {
  registerTypes();
  make();
  // Byte order puts capitals before small letters, which is why "aardvark" comes last.
  const std::vector<String> expected = {"Button", "Knob", "Slider", "aardvark"};
  EXPECT_EQ(maker->getTypeComboBox()->getItems(), expected);
  ASSERT_EQ(maker->getExampleItems().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(maker->getExampleItems()[i]->getTypeName(), expected[i]);
    EXPECT_EQ(maker->getExampleItems()[i]->getName(), String("Example Item ") + expected[i]);
  }
  EXPECT_EQ(maker->getSelectedType(), String("Button"));
  EXPECT_EQ(maker->getTypeComboBox()->getSelection().get(), 0u);
  EXPECT_EQ(highlighted(), std::vector<std::string>{"Button"});
  EXPECT_FALSE(maker->getCreateButton()->isEnabled());
  EXPECT_EQ(parentText(), "No parent (select a window to use it as a parent)");
  EXPECT_EQ(toolFrame->getRootWindow(), maker.get());
  EXPECT_TRUE(toolFrame->isDesignSuppressed());
  EXPECT_EQ(toolFrame->getTabOrder(), (std::vector<Window*>{maker->getTypeComboBox(), maker->getNameEdit(),
                                                            maker->getCreateButton()}));
}

TEST_F(WindowMakerTest, ExamplesAreCappedAndRightAligned) {
  registerTypes();
  make();
  const struct {
    const char* type;
    // Width and height are capped separately, at 100 and 25, so the 300 by 40 Slider becomes 100
    // by 25 without keeping its proportions. A row adds 5 above and 5 below its example, 25 + 10 =
    // 35, but is at least 20 high: the Knob would need just 5 + 10 = 15.
    int width, height, row;
  } cases[] = {{"Slider", 100, 25, 35}, {"Knob", 10, 5, 20}, {"Button", 60, 20, 30}, {"aardvark", 30, 25, 35}};
  for (const auto& c : cases) {
    UI::ExampleWindowItem* i = item(c.type);
    ASSERT_TRUE(i && i->getExample()) << c.type;
    EXPECT_EQ(i->getExample()->getSize(), UI::Size(c.width, c.height)) << c.type;
    EXPECT_EQ(i->getHeight(), c.row) << c.type;
    EXPECT_EQ(i->getWidth(), maker->getScrollView()->getViewportWidth(true)) << c.type;
    EXPECT_EQ(i->getExample()->getRect().left, i->getWidth() - c.width - 5) << c.type;
    EXPECT_EQ(i->getExample()->getRect().top, 5) << c.type;
    EXPECT_TRUE(i->getExample()->isCreatedByFactory()) << c.type;
  }
  // In left, right, top, bottom order with inclusive edges, this leaves 10 free at the sides and
  // the bottom of the 300 by 150 tool and a list 35 high.
  EXPECT_EQ(maker->getScrollView()->getRect(), UI::Rect(10, 289, 105, 139));
}

TEST_F(WindowMakerTest, ExampleClicksAndTheComboBoxChooseTheSameType) {
  registerTypes();
  make();
  // At the first size the list is 35 high and Button's row takes 30 of it, so the maker is made
  // taller to bring Knob's row within reach of a click.
  maker->setBounds(0, 0, 300, 400);
  ASSERT_TRUE(clickToolAt(item("Knob")));
  EXPECT_EQ(maker->getSelectedType(), String("Knob"));
  EXPECT_EQ(highlighted(), std::vector<std::string>{"Knob"});
  EXPECT_EQ(maker->getTypeComboBox()->getSelection().get(), 1u);
  const golden::Pixels knob = widget_test::renderAlone(item("Knob"));
  const golden::Pixels button = widget_test::renderAlone(item("Button"));
  // The point (1, 1) lies outside the example, which starts 5 from the top and sits at the right,
  // so it shows the row's background.
  EXPECT_EQ(knob.at(1, 1), 0xFFBBBBBBu) << "the chosen row is light grey";
  EXPECT_EQ(button.at(1, 1), 0xFFFFFFFFu);

  maker->getTypeComboBox()->selectByUser(2);
  EXPECT_EQ(maker->getSelectedType(), String("Slider"));
  EXPECT_EQ(highlighted(), std::vector<std::string>{"Slider"});
}

TEST_F(WindowMakerTest, TheNameEnablesCreate) {
  registerTypes();
  make();
  const struct {
    const char* name;
    // A single space counts as a name. The cases alternate, so each one has to switch the button
    // over.
    bool enabled;
  } cases[] = {{" ", true}, {"", false}, {"Big Button", true}, {"", false}};
  for (const auto& c : cases) {
    maker->getNameEdit()->setText(c.name);
    EXPECT_EQ(maker->getCreateButton()->isEnabled(), c.enabled) << "'" << c.name << "'";
  }
}

TEST_F(WindowMakerTest, TheParentFollowsTheDesignSelection) {
  registerTypes();
  make();
  Window* panel = window(root, "Panel");
  Window* other = window(root, "Other");
  aid->setSelection({panel});
  EXPECT_EQ(parentText(), "Parent: Panel");
  EXPECT_EQ(maker->getChosenParent(), panel);
  aid->setSelection({panel, other});
  // Two selected windows give no parent either, but the wording differs from that for an empty
  // selection.
  EXPECT_EQ(parentText(), "No parent (select one window to use it as a parent)");
  EXPECT_EQ(maker->getChosenParent(), nullptr);
  aid->setSelection({});
  EXPECT_EQ(parentText(), "No parent (select a window to use it as a parent)");
}

TEST_F(WindowMakerTest, CreateHandsThePlacementToDesignModeAndItsEndResetsTheMaker) {
  registerTypes();
  make();
  aid->setSelection({window(root, "One"), window(root, "Two")});
  maker->getNameEdit()->setText("New");
  ASSERT_TRUE(clickToolAt(maker->getCreateButton()));
  EXPECT_EQ(parentText(), "Click to place the new Button 'New'");
  EXPECT_FALSE(maker->getTypeComboBox()->isEnabled());
  EXPECT_FALSE(maker->getNameEdit()->isEnabled());
  EXPECT_FALSE(maker->getCreateButton()->isEnabled());

  // Sent by hand here, in place of design mode finishing the placement. It clears the name, which
  // leaves Create disabled although the other controls come back.
  aid->placementEnded();
  EXPECT_TRUE(maker->getTypeComboBox()->isEnabled());
  EXPECT_TRUE(maker->getNameEdit()->isEnabled());
  EXPECT_EQ(maker->getNameEdit()->getText(), String(""));
  EXPECT_FALSE(maker->getCreateButton()->isEnabled());
  EXPECT_EQ(parentText(), "Click to place the new Button 'New'") << "kept until the selection changes";
}

TEST_F(WindowMakerTest, ThePlacementMakesTheWindowAtTheNextClick) {
  registerTypes();
  switchDesignOn();
  make();
  Window* panel = window(root, "Panel");
  // The panel covers x from 100 to 299 and y from 100 to 199, so the click at (130, 140) lands
  // inside the chosen parent.
  panel->setBounds(100, 100, 200, 100);
  aid->setSelection({panel});
  maker->getNameEdit()->setText("New Knob");
  // Items count from 0 in sorted order, so 1 is Knob.
  maker->getTypeComboBox()->selectByUser(1);
  ASSERT_TRUE(clickToolAt(maker->getCreateButton()));
  clickLive(130, 140);
  ASSERT_EQ(panel->getChildCount(), 1u);
  Window* made = panel->getChild(0);
  EXPECT_EQ(made->getName(), String("New Knob"));
  EXPECT_TRUE(made->isCreatedByFactory());
  EXPECT_EQ(parentText(), "Parent: New Knob") << "design mode selects what it placed";
  EXPECT_TRUE(maker->getNameEdit()->isEnabled());
}

TEST_F(WindowMakerTest, ATypeTheFactoryCannotMakeIsRefused) {
  canvas->getWindowFactory()->registerType(
      "Broken", [](UI::Frame*, Window*, const String&) -> Window* { return nullptr; }, typeid(int));
  make();
  ASSERT_TRUE(item("Broken"));
  // The maker already asks the factory for an example when it builds the list. The failure leaves
  // a row of the minimum height without an example, and the type can still be chosen.
  EXPECT_EQ(item("Broken")->getExample(), nullptr);
  EXPECT_EQ(item("Broken")->getHeight(), 20);
  maker->getNameEdit()->setText("Nothing");
  ASSERT_TRUE(clickToolAt(maker->getCreateButton()));
  EXPECT_EQ(parentText(), "The window factory cannot make a window of type 'Broken'.");
  EXPECT_EQ(aid->getStatusText()->getText(), String("The window factory cannot make a window of type 'Broken'."));
  EXPECT_TRUE(maker->getNameEdit()->isEnabled()) << "no placement began";
  EXPECT_TRUE(maker->getCreateButton()->isEnabled());
}

TEST_F(WindowMakerTest, AnEmptyRegistryExplainsItself) {
  // Built without registerTypes(), so the factory has nothing to offer and the parent text is used
  // for the explanation.
  make();
  EXPECT_EQ(parentText(), "No window factory classes have been registered.");
  EXPECT_EQ(maker->getParentText()->getProperty<String>("ToolTip").get(),
            String("To create windows dynamically, you must register their classes with the window factory.\n"
                   "See Canvas/UI/WindowFactoryRegistration for an example of how to do this."));
  EXPECT_FALSE(maker->getNameEdit()->isEnabled());
  EXPECT_FALSE(maker->getCreateButton()->isEnabled());
  EXPECT_TRUE(maker->getExampleItems().empty());
  EXPECT_EQ(maker->getSelectedType(), String(""));
}

TEST_F(WindowMakerTest, ARemovedParentIsForgotten) {
  registerTypes();
  make();
  Window* panel = window(root, "Panel");
  aid->setSelection({panel});
  ASSERT_EQ(maker->getChosenParent(), panel);
  // The window is deleted while it is both selected and the chosen parent; the maker must drop the
  // pointer and treat the next creation as one without a parent.
  delete panel;
  EXPECT_EQ(maker->getChosenParent(), nullptr);
  maker->getNameEdit()->setText("After");
  clickToolAt(maker->getCreateButton());
  EXPECT_EQ(parentText(), "Click to place the new Button 'After'") << "placed at the top level of the live frame";
}

TEST_F(WindowMakerTest, TheAidOpensTheMakerInItsOwnPanel) {
  registerTypes();
  // The aid builds this maker itself, so the fixture's own pointer stays null and the helpers that
  // read it cannot be used here.
  aid->showWindowMaker();
  UI::WindowMaker* shown = aid->getWindowMaker();
  ASSERT_TRUE(shown);
  EXPECT_EQ(aid->getWindowMakerHost()->getFrame()->getRootWindow(), shown);
  EXPECT_EQ(shown->getExampleItems().size(), 4u);
  EXPECT_EQ(shown->getSize(), UI::Size(300, 150)) << "the panel's first content size";
}

}  // namespace
