/*
 * Checks the design panel's style, property rows and window tree view on real widgets of a
 * headless canvas. The inspected windows live in the fixture's frame under root, while rows and
 * tree view sit in a separate tool frame. Row tests store a property through the serializer, build
 * a row with makeRow and edit it with commit. Tree tests set a target window and read the buttons
 * built around it, or press one and run the tool frame's idle tick, which makes the selection that
 * then retargets the view. Some tests delete watched windows midway.
 */
#include <memory>
#include <vector>

#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/KeyCodes.h"
#include "ui/design/DesignPanelStyle.h"
#include "ui/design/PropertyRowView.h"
#include "ui/design/WindowTreeView.h"
#include "ui/design/mode/Design.h"
#include "ui/design/tests/DesignToolTestSupport.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PushButton.h"

namespace {

using UI::Window;
using UI::DesignPanel::PropertyController;
using UI::DesignPanel::PropertyRowView;
using UI::DesignPanel::Style;

class DesignPanelWidgetsTest : public design_test::ToolFixture {
 protected:
  Util::PropertySerializer& serializer() { return canvas->getPropertySerializer(); }
  // The window must have a property of this name, since the result of find is dereferenced at
  // once.
  const UI::DesignPanel::PropertyEntry& entry(Window* w, const char* name) {
    return *w->getProperties().find(String(name));
  }
  // A row in the tool frame for one property of a live window; the row owns
  // its controller.
  PropertyRowView* makeRow(Window* w, const char* property, int width = 300) {
    // Frame and style are made on first use and shared by later rows, so a test that loops over
    // cases adds the style's two fonts to the canvas only once.
    if (!toolFrame) makeToolFrame(400, 300);
    if (!style) style = std::make_unique<Style>(canvas.get());
    PropertyController* c = UI::DesignPanel::createPropertyController(w, &serializer(), entry(w, property));
    auto* row = new PropertyRowView(toolFrame, nullptr, "Property View 0", style.get(), c);
    row->adopt(c);
    row->setBounds(0, 0, width, PropertyRowView::getRowHeight());
    rows.emplace_back(row);
    return row;
  }
  // What a layout file's "Caption Text" does to a button.
  void readCaption(Window* button, const char* text) {
    ASSERT_TRUE(UI::DesignPanel::applyPropertyText(serializer(), *button, "Caption Text", "String", text));
  }
  // The user types into the row's value field and commits it.
  static void commit(PropertyRowView* row, const char* text) {
    // Calling editCommitted directly stands in for the end of an edit, so neither focus nor a key
    // event is needed.
    row->getValueEdit()->setText(text);
    row->getValueEdit()->editCommitted();
  }

  // This body runs before the base destructor deletes toolFrame, so the rows leave the frame while
  // it still exists. The style goes after them because each row was given a raw pointer to it.
  ~DesignPanelWidgetsTest() override {
    rows.clear();
    style.reset();
  }

  // Declared before rows, so plain member destruction would also take the rows first.
  std::unique_ptr<Style> style;
  std::vector<std::unique_ptr<PropertyRowView>> rows;
};

// ---- Style -------------------------------------------------------------------------

TEST_F(DesignPanelWidgetsTest, StylesAppendTheirTwoFontsToTheCanvasTable) {
  // The expected indexes are relative to n, so the test holds for whatever number of fonts the
  // fixture installs. With n = 2 the first style would get 2 and 3, the second 4 and 5.
  const unsigned n = UI::DesignPanel::nextFreeFontIndex(*canvas);
  ASSERT_GT(n, 0u);  // the fixture's test fonts
  Style first(canvas.get());
  Style second(canvas.get());
  EXPECT_EQ(first.normalFont, n);
  EXPECT_EQ(first.boldFont, n + 1);
  EXPECT_EQ(second.normalFont, n + 2);
  EXPECT_EQ(second.boldFont, n + 3);
  const UI::FontDescription& normal = canvas->getFont(first.normalFont, true)->getDescription();
  const UI::FontDescription& bold = canvas->getFont(first.boldFont, true)->getDescription();
  EXPECT_EQ(normal.faceName, String("Tahoma"));
  EXPECT_EQ(normal.size, 11.0f);
  EXPECT_FALSE(normal.bold);
  EXPECT_EQ(bold.size, 14.0f);
  EXPECT_TRUE(bold.bold);
  // A gap in the table is filled, never an index in use overwritten.
  canvas->setFont(n + 10, canvas->getFont(0u, true)->getDescription());
  // Indexes n to n + 3 belong to the two styles and n + 10 was set by hand. The search has to stop
  // at n + 4 instead of going on after the highest index, which would give n + 11.
  Style third(canvas.get());
  EXPECT_EQ(third.normalFont, n + 4);
}

TEST_F(DesignPanelWidgetsTest, StyleWidgetsUseItsFontsAndTextColour) {
  Style s(canvas.get());
  UI::Text* text = s.createText(frame, root, "Label");
  UI::Text* bold = s.createBoldText(frame, root, "Title");
  UI::Edit* edit = s.createEdit(frame, root, "Field");
  for (UI::Text* t : {text, bold}) {
    EXPECT_EQ(t->getDynamicLayout(), Window::LayoutCodeMadeNoGeometry);
    EXPECT_TRUE(t->isAutoSize());
    EXPECT_EQ(t->getColor(), 0xFF000000u);
    // The string given to the create calls is the window's name; it must not turn up as the text.
    EXPECT_EQ(t->getText(), String());
  }
  EXPECT_EQ(text->getFont().get(), s.normalFont);
  EXPECT_EQ(bold->getFont().get(), s.boldFont);
  EXPECT_EQ(edit->getColor(), 0xFF000000u);
  // An edit draws its text through an inner text window, so the font is checked there and not on
  // the edit itself.
  EXPECT_EQ(edit->getTextWindow()->getFont().get(), s.normalFont);
}

// ---- Property rows -----------------------------------------------------------------------

TEST_F(DesignPanelWidgetsTest, ControllerKindFollowsWhereTheValueCameFrom) {
  // Three buttons with the same property but different origins: never set, read from layout text,
  // and set by the setter. Only the value read from layout text can be edited through a row.
  auto* fromDefault = new UI::PushButton(frame, root, "Default", checked_value<String>(), checked_value<String>());
  auto* fromLayout = new UI::PushButton(frame, root, "Layout", checked_value<String>(), checked_value<String>());
  readCaption(fromLayout, "Loaded");
  auto* fromCode = new UI::PushButton(frame, root, "Code", checked_value<String>(), checked_value<String>());
  fromCode->setCaptionText("By code");

  // The name text is built as "name (type)". For the caption set by code both parts are blank,
  // which leaves just " ()", and the value field does not show "By code" either.
  struct Case {
    Window* button;
    const char* nameText;
    const char* value;
    bool editable;
  } cases[] = {
      {fromDefault, "Caption Text (String)", "", false},
      {fromLayout, "Caption Text (String)", "Loaded", true},
      {fromCode, " ()", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button->getName().StdString());
    PropertyRowView* row = makeRow(c.button, "Caption Text");
    EXPECT_EQ(row->getNameText()->getText(), String(c.nameText));
    EXPECT_EQ(row->getValueEdit()->getText(), String(c.value));
    // Taken from the button, not from the row, because the two differ for the caption set by code.
    // A commit on a row that is not editable must leave exactly this value in place.
    const String before = static_cast<UI::PushButton*>(c.button)->getCaptionText();
    commit(row, "Typed");
    EXPECT_EQ(static_cast<UI::PushButton*>(c.button)->getCaptionText(), c.editable ? String("Typed") : before);
    EXPECT_FALSE(row->getController()->grabbed);
  }
}

TEST_F(DesignPanelWidgetsTest, RowShowsCanonicalTextAndFollowsOutsideChanges) {
  auto* button = new UI::PushButton(frame, root, "B", checked_value<String>(), checked_value<String>());
  ASSERT_TRUE(UI::DesignPanel::applyPropertyText(serializer(), *button, "Color", "Color", "102030"));
  PropertyRowView* row = makeRow(button, "Color");
  EXPECT_EQ(row->getValueEdit()->getText(), String("102030"));

  // A typed value takes effect and shows in its canonical form.
  commit(row, "#A0B0C0");
  // Six digits give an opaque colour: A0B0C0 is stored as 0xFFA0B0C0. Written back, it has neither
  // the hash nor the full alpha.
  EXPECT_EQ(button->getColor(), 0xFFA0B0C0u);
  EXPECT_EQ(row->getValueEdit()->getText(), String("A0B0C0"));

  // Text that does not parse: the property keeps its value, the field the typed text.
  commit(row, "not a colour");
  EXPECT_EQ(button->getColor(), 0xFFA0B0C0u);
  EXPECT_EQ(row->getValueEdit()->getText(), String("not a colour"));

  // A change from elsewhere (a layout read) reaches the field.
  ASSERT_TRUE(UI::DesignPanel::applyPropertyText(serializer(), *button, "Color", "Color", "405060"));
  EXPECT_EQ(button->getColor(), 0xFF405060u);
  EXPECT_EQ(row->getValueEdit()->getText(), String("405060"));

  // An unchanged commit parses and stores again and emits the property's signal.
  int emitted = 0;
  // Connected only now, so that the earlier writes to the colour do not count.
  button->getPropertyChangedSignal("Color").connect([&]() { ++emitted; });
  const String canonical = row->getValueEdit()->getText();
  row->getValueEdit()->editCommitted();
  EXPECT_EQ(emitted, 1);
  EXPECT_EQ(row->getValueEdit()->getText(), canonical);
}

// At width 300 the two thirds are 200: the name runs from 10 to 189, the value starts at 190 and
// is 100 wide, a third of the row. At width 30 the two thirds are 20, so the name runs from 10 to
// 9, which is a width of 0, and the value gets 10 to 19. Right edges are inclusive, hence the + 1
// in the width check.
TEST_F(DesignPanelWidgetsTest, RowSplitsItsWidthTwoThirdsToTheName) {
  auto* w = window(root, "W");
  struct Case {
    int width;
    UI::Rect name;
    int valueLeft, valueWidth;
  } cases[] = {
      {300, UI::Rect(10, 189, 0, 0), 190, 100},
      {30, UI::Rect(10, 9, 0, 0), 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    PropertyRowView* row = makeRow(w, "Color", c.width);
    const UI::Rect& name = row->getNameText()->getRect();
    const int h = row->getNameText()->getHeight();
    EXPECT_EQ(name.left, c.name.left);
    EXPECT_EQ(name.right, c.name.right);
    EXPECT_EQ(row->getNameText()->getWidth(), c.name.right - c.name.left + 1);
    // The name is centred on the middle of the 20 high row, whatever height its font gives it.
    EXPECT_EQ(name.top, 10 - h / 2);
    EXPECT_EQ(row->getValueEdit()->getRect().left, c.valueLeft);
    EXPECT_EQ(row->getValueEdit()->getWidth(), c.valueWidth);
    EXPECT_EQ(row->getValueEdit()->getHeight(), 20);
    EXPECT_EQ(row->getHeight(), 20);
  }
}

// The rows of a window that is destroyed while they are shown must not touch
// its properties afterwards (ASan reports the use after free otherwise).
TEST_F(DesignPanelWidgetsTest, RowsForgetADestroyedWindow) {
  auto* button = new UI::PushButton(frame, root, "Gone", checked_value<String>(), checked_value<String>());
  readCaption(button, "Loaded");
  PropertyRowView* row = makeRow(button, "Caption Text");
  // The row owns the controller, so this pointer stays valid after the button is deleted; only the
  // controller's link to the button ends.
  PropertyController* controller = row->getController();
  ASSERT_TRUE(controller->isBound());
  delete button;
  EXPECT_FALSE(controller->isBound());
  EXPECT_EQ(controller->get(), String());
  // Neither call has a value to check: they pass if they run without reaching the deleted button.
  commit(row, "After");
  row->refreshValue();
  // The name has to survive the window, so the controller cannot read it from the window's
  // property table.
  EXPECT_EQ(controller->getPropertyName(), String("Caption Text"));
}

// ---- Window tree view ----------------------------------------------------------------------

class WindowTreeViewTest : public design_test::ToolFixture {
 protected:
  // Builds Root > Parent > First, Target, Third, with Child 1 and Child 2 below Target. The order
  // of creation matters, as the tests address siblings and children by index.
  WindowTreeViewTest() {
    parent = window(root, "Parent");
    first = window(parent, "First");
    target = window(parent, "Target");
    third = window(parent, "Third");
    child1 = window(target, "Child 1");
    child2 = window(target, "Child 2");
    makeToolFrame(400, 200);
    view = new UI::WindowTreeView(toolFrame, nullptr, "Design window tree", frame->getDesign());
    view->setBounds(0, 0, 400, 200);
    // As the left pane does.
    frame->getDesign()->getSelectionChangedSignal().connect(view, [this]() {
      const std::vector<Window*>& s = frame->getDesign()->getSelection();
      // An empty selection leaves the view on its last target.
      if (!s.empty()) view->setTargetWindow(s[0]);
    });
  }
  // The view goes before the base destructor deletes the tool frame it sits in.
  ~WindowTreeViewTest() override { delete view; }

  // The entry owns the button, so the pointer holds only until the view is rebuilt for another
  // target.
  UI::PushButton* siblingButton(unsigned i) { return view->getSiblings().at(i).button.get(); }

  Window *parent, *first, *target, *third, *child1, *child2;
  UI::WindowTreeView* view;
};

TEST_F(WindowTreeViewTest, PlacesParentSiblingsAndChildren) {
  view->setTargetWindow(target);
  ASSERT_NE(view->getParentButton(), nullptr);
  // The parent, the target and the first child share the column at 150, in rows at 50, 100 and
  // 150.
  EXPECT_EQ(view->getParentButton()->getRect().left, 150);
  EXPECT_EQ(view->getParentButton()->getRect().top, 50);
  EXPECT_EQ(view->getParentButton()->getName(), String("Parent selection button"));
  EXPECT_EQ(view->getTargetButton()->getName(), String("Target target button"));
  EXPECT_EQ(view->getTargetButton()->getCaptionText(), String("Target"));
  EXPECT_EQ(view->getTargetButton()->getRect().left, 150);
  EXPECT_EQ(view->getTargetButton()->getRect().top, 100);
  // There are as many entries as the parent has children, but only two places beside the target:
  // 47 on its left and 252 on its right. The third entry keeps a button that is hidden.
  ASSERT_EQ(view->getSiblings().size(), 3u);
  EXPECT_EQ(siblingButton(0)->getRect().left, 47);
  EXPECT_EQ(siblingButton(1)->getRect().left, 252);
  EXPECT_TRUE(siblingButton(1)->isVisible());
  EXPECT_FALSE(siblingButton(2)->isVisible());
  ASSERT_EQ(view->getChildren().size(), 2u);
  EXPECT_EQ(view->getChildren()[0].button->getRect().left, 150);
  EXPECT_EQ(view->getChildren()[0].button->getRect().top, 150);
  // Children fill the centre column first, then the place to its left.
  EXPECT_EQ(view->getChildren()[1].button->getRect().left, 47);

  // A top-level target without children: only its own button.
  view->setTargetWindow(root);
  EXPECT_EQ(view->getParentButton(), nullptr);
  EXPECT_TRUE(view->getSiblings().empty());
  EXPECT_EQ(view->getTargetButton()->getRect().top, 100);
  // child1 is a leaf, so no entry of an earlier target may linger in the list of children.
  view->setTargetWindow(child1);
  EXPECT_TRUE(view->getChildren().empty());
}

// A click selects the window once the click has returned: the selection
// rebuilds the view, and the clicked button still paints itself after its
// signal (ASan reports the use after free otherwise).
TEST_F(WindowTreeViewTest, ClickSelectsAfterTheClickReturns) {
  view->setTargetWindow(target);
  UI::PushButton* button = view->getParentButton();
  ASSERT_TRUE(button->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false));
  // The key press only records the wish; design selection and target are still the old ones.
  EXPECT_EQ(view->getPendingSelection(), parent);
  EXPECT_EQ(view->getTargetWindow(), target);
  // The tick selects the parent, the selection signal retargets the view, and the old buttons go.
  // The local button pointer is stale from here on, so the checks below fetch buttons from the
  // view again.
  toolFrame->onIdle();
  ASSERT_EQ(frame->getDesign()->getSelection().size(), 1u);
  EXPECT_EQ(frame->getDesign()->getSelection()[0], parent);
  EXPECT_EQ(view->getTargetWindow(), parent);
  EXPECT_EQ(view->getTargetButton()->getName(), String("Parent target button"));
  EXPECT_EQ(view->getParentButton()->getName(), String("Root selection button"));

  // A pending selection of a window destroyed before the tick is dropped.
  ASSERT_TRUE(view->getChildren().at(0).button->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false));
  // The view now targets Parent, whose child 0 is First, so this deletes the very window that is
  // pending.
  delete first;
  EXPECT_EQ(view->getPendingSelection(), nullptr);
  toolFrame->onIdle();
  EXPECT_EQ(frame->getDesign()->getSelection()[0], parent);
}

TEST_F(WindowTreeViewTest, ForgetsDestroyedWindows) {
  view->setTargetWindow(target);
  delete child2;
  // The entry stays with both pointers null, so the indexes of the other children do not shift.
  ASSERT_EQ(view->getChildren().size(), 2u);
  EXPECT_EQ(view->getChildren()[1].window, nullptr);
  EXPECT_EQ(view->getChildren()[1].button, nullptr);
  (void)widget_test::renderAlone(view);
  delete parent;  // and with it the target
  EXPECT_EQ(view->getTargetWindow(), nullptr);
  EXPECT_EQ(view->getTargetButton(), nullptr);
  // No target is left, so the view must hold no button windows at all.
  EXPECT_EQ(view->getChildCount(), 0u);
  // Resizing and rendering once more must work with no target and no buttons.
  view->setBounds(0, 0, 300, 200);
  (void)widget_test::renderAlone(view);
}

}  // namespace
