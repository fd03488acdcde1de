/*
 * Drives a property editor by mouse clicks and scripted text, and checks what reaches the
 * properties of windows in another frame. Three frames share one canvas: the live frame with the
 * windows under test, the editor's frame and the design aid's frame. A selection goes through the
 * aid, the editor fills its rows from it, and a click on a row's field calls an inline editor that
 * answers with queued text, so the text has to be queued before the click. A property changed
 * directly on a selected window is followed by rebuildRows(). The later tests apply the same
 * scheme to layout keys and files.
 */
#include "ui/design/PropertyEditor.h"

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TsBase/Util/PropertyTypes.h"
#include "TsBase/Util/ResourceManager.h"
#include "controller/KeyValueCoding.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/Menu.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/ScrollView.h"
#include "ui/core/tests/ScratchResources.h"
#include "ui/design/DesignAid.h"
#include "ui/widgets/ColorPicker.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/simple/SimpleEdit.h"
#include "ui/widgets/simple/SimplePushButton.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

// GoogleTest finds this overload by argument type when an assertion fails. The quotes keep an
// empty string visible in the failure message.
inline void PrintTo(const String& s, std::ostream* os) { *os << '"' << s.StdString() << '"'; }

namespace {

using UI::PropertyEditor;
using UI::Window;

// Windows of a live design frame (the fixture's frame) and the editor in a
// frame of its own; the design selection is handed to the aid as design
// mode does. Row fields are edited by clicks through the editor frame's
// input dispatch, with a scripted inline editor.
class PropertyEditorTest : public widget_test::WidgetFixture {
 protected:
  // Rect takes left, right, top and bottom with inclusive edges, so (0, 499, 0, 599) is the 500 by
  // 600 area that the editor's bounds fill below.
  PropertyEditorTest()
      : editorFrame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 499, 0, 599))),
        aidFrame(new UI::Frame(canvas.get(), UI::Point(0, 0), UI::Rect(0, 299, 0, 399))) {
    useTestFonts();
    editorFrame->attachNativeView(&editorView, nullptr);
    aid.reset(new UI::DesignAid(aidFrame));
    aid->setLiveFrame(frame);
    editor = new PropertyEditor(editorFrame, *aid);
    editor->setBounds(0, 0, 500, 600);
    // The scripted editor runs duringEdit first, so a test can change the selection while an edit
    // is open and before its text is delivered. Returning false with nothing queued means no text
    // was entered; otherwise the oldest text is taken off the queue, one for each edit.
    previousEditor = UI::setInlineEditor([this](UI::InlineEdit& edit) {
      if (duringEdit) duringEdit();
      if (typed.empty()) return false;
      edit.text = String(typed.front().c_str());
      typed.erase(typed.begin());
      return true;
    });
  }
  // The order matters. The inline editor captures this fixture, so it is replaced first. The
  // editor holds a reference to the aid and goes before it, and both go before the frames they
  // were built on. The live frame belongs to the base fixture, whose destructor runs after this
  // one.
  ~PropertyEditorTest() override {
    UI::setInlineEditor(previousEditor);
    delete editor;
    aid.reset();
    delete aidFrame;
    editorFrame->attachNativeView(nullptr, nullptr);
    delete editorFrame;
  }

  // The windows made here overlap at the same bounds. That is harmless, since the tests click in
  // the editor's frame and reach these windows through the selection.
  Window* makeWindow(const char* name, Window* parent = nullptr) {
    Window* w = new Window(frame, parent ? parent : root, name);
    w->setBounds(10, 10, 40, 20);
    return w;
  }
  // Tests read the rows straight after this call, so the editor has to refresh within the
  // selection change itself.
  void select(std::vector<Window*> windows) { aid->setSelection(windows); }

  // Clicks the editor-frame window at its centre, through the frame.
  void click(Window* w) {
    // The position is absolute in the frame, so nesting and scrolling inside the editor need no
    // extra care. A 40 by 20 window at (100, 50) is pressed and released at (120, 60).
    const UI::Point p = w->getAbsolutePosition() + UI::Point(w->getWidth() / 2, w->getHeight() / 2);
    editorFrame->handleMouseEvent(UI::MouseLeftDown, p, 0, 0);
    editorFrame->handleMouseEvent(UI::MouseLeftUp, p, 0, 0);
  }
  // The index found here is the one the editor's other row getters take. A missing name gives -1,
  // which becomes a huge number once cast to unsigned, so callers check it before using it as a
  // row.
  int rowOf(const char* name) const {
    const std::vector<String>& names = editor->getRowNames();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    return -1;
  }
  // Types the text into the value field of the named row.
  void typeInto(const char* property, const std::string& text) {
    // The assertions return from this helper alone; after a failure the calling test carries on
    // with its next line.
    const int row = rowOf(property);
    ASSERT_GE(row, 0) << property;
    UI::SimpleEdit* field = editor->getRowValueField(static_cast<unsigned>(row));
    ASSERT_TRUE(field->isShowing()) << property;
    // The click opens the inline editor and collects the text before it returns, so the text has
    // to be waiting already.
    typed.push_back(text);
    click(field);
    // An empty queue shows that the field opened an edit, not that the value was accepted. Refused
    // text is consumed as well.
    EXPECT_TRUE(typed.empty()) << "the field took no edit";
  }
  // The marker for a missing row makes a comparison fail with a readable message instead of
  // indexing with -1.
  String fieldText(const char* property) const {
    const int row = rowOf(property);
    return row < 0 ? String("<no row>") : editor->getRowValueField(static_cast<unsigned>(row))->getText();
  }

  // Both frames are raw pointers that the destructor deletes, after the editor and the aid that
  // use them.
  UI::Frame* editorFrame;
  UI::Frame* aidFrame;
  UI::Native::NativeView editorView{nullptr};
  std::unique_ptr<UI::DesignAid> aid;
  PropertyEditor* editor = nullptr;
  // A queue, oldest first. An empty string in it is a real answer that clears a field, unlike an
  // empty queue, which ends the edit without text.
  std::vector<std::string> typed;
  std::function<void()> duringEdit;
  // What setInlineEditor() returned, kept so that the destructor can put it back.
  UI::InlineEditor previousEditor;
};

TEST_F(PropertyEditorTest, TheEditorOpensItsPanelAndOwnsItsFrame) {
  // The host is declared before the editor, so an assertion that leaves early still destroys the
  // editor ahead of the frame it sits in. The fixture's own editor stays alive beside this one, on
  // the same aid.
  std::unique_ptr<UI::Native::HostWindow> host(
      UI::Native::createHostWindow(canvas.get(), "Property Editor Host Window"));
  ASSERT_TRUE(host);
  std::unique_ptr<PropertyEditor> own(new PropertyEditor(host->getFrame(), *aid, host.get()));
  UI::Frame* panelFrame = host->getFrame();
  EXPECT_EQ(panelFrame->getRootWindow(), own.get());
  EXPECT_TRUE(panelFrame->isDesignSuppressed());
  EXPECT_EQ(panelFrame->getBackgroundColor().value_or(0), PropertyEditor::kBackgroundColor);
  EXPECT_TRUE(host->isVisible());
  // The host was created under another title, so this text must have been set by the editor.
  EXPECT_EQ(host->getTitle(), String("Property Editor"));
  EXPECT_EQ(host->getMinWidth().value_or(0), 200);
  EXPECT_EQ(host->getMinHeight().value_or(0), 200);
  EXPECT_EQ(host->getContentRect().width(), 200);
  EXPECT_EQ(own->getWidth(), 200);
  // Every row window lives in the scroll view: 64 rows of six.
  EXPECT_EQ(own->getRowScrollView()->getEntries().size(), 6u * PropertyEditor::kRowCount);
  EXPECT_EQ(own->getSaveToolTip(), String("No Window selected"));
  own.reset();
}

TEST_F(PropertyEditorTest, RowsShowOnlyPropertiesCommonToTheChosenWindowsWithOneType) {
  Window* a = makeWindow("A");
  Window* b = makeWindow("B");
  // Equal values and equal types in both windows are what give a row a plain value instead of the
  // mixed text.
  a->addProperty<unsigned>("Tint", "Color", 0xFF112233u);
  b->addProperty<unsigned>("Tint", "Color", 0xFF112233u);
  a->addProperty<int>("Depth", "Int", 1);
  b->addProperty<unsigned>("Depth", "UInt", 1u);  // another type: no row
  b->addProperty<int>("Only In B", "Int", 3);     // not in the first window: no row
  select({a, b});

  const int tint = rowOf("Tint");
  ASSERT_GE(tint, 0);
  EXPECT_LT(rowOf("Depth"), 0);
  EXPECT_LT(rowOf("Only In B"), 0);
  // The label joins the property name and the declared type name, the second argument of
  // addProperty().
  EXPECT_EQ(editor->getRowLabel(unsigned(tint))->getText(), String("Tint (Color)"));
  // The field leaves out the top byte, so 0xFF112233 reads 112233, while the swatch keeps the full
  // value.
  EXPECT_EQ(fieldText("Tint"), String("112233"));
  UI::PushButton* swatch = editor->getRowSwatch(unsigned(tint));
  EXPECT_TRUE(swatch->isShowing());
  EXPECT_EQ(swatch->getProperty<unsigned>("Fill Color").value_or(0), 0xFF112233u);
  EXPECT_TRUE(editor->hasExtraColumn());
  // Rows past the last are hidden and empty.
  const unsigned past = editor->getRowCount();
  EXPECT_FALSE(editor->getRowLabel(past)->isShowing());
  EXPECT_EQ(editor->getRowValueField(past)->getText(), String());
}

TEST_F(PropertyEditorTest, TheMixedValueTextIsNeverApplied) {
  Window* a = makeWindow("A");
  Window* b = makeWindow("B");
  a->addProperty<unsigned>("Tint", "Color", 0xFF112233u);
  b->addProperty<unsigned>("Tint", "Color", 0xFF445566u);
  int changes = 0;
  // The signals catch a write even when it stores the value already there, which comparing the
  // values alone would miss.
  a->getPropertyChangedSignal("Tint").connect(a, [&changes]() { ++changes; });
  b->getPropertyChangedSignal("Tint").connect(b, [&changes]() { ++changes; });
  select({a, b});
  ASSERT_EQ(fieldText("Tint"), PropertyEditor::mixedValueText());

  // Both ways in are tried: the text typed into the field and the direct call to applyRowValue().
  // Either one would otherwise overwrite two different colours with one reading of the
  // placeholder.
  typeInto("Tint", PropertyEditor::mixedValueText().StdString());
  editor->applyRowValue(unsigned(rowOf("Tint")), PropertyEditor::mixedValueText());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(a->getProperty<unsigned>("Tint").get(), 0xFF112233u);
  EXPECT_EQ(b->getProperty<unsigned>("Tint").get(), 0xFF445566u);

  typeInto("Tint", "#00FF00");
  // One change for each window. A total of 2 also shows that the refused attempts above added
  // nothing.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(a->getProperty<unsigned>("Tint").get(), 0xFF00FF00u);
  EXPECT_EQ(b->getProperty<unsigned>("Tint").get(), 0xFF00FF00u);
  // The leading # is accepted on input but not shown again.
  EXPECT_EQ(fieldText("Tint"), String("00FF00"));
}

TEST_F(PropertyEditorTest, TypedTextGoesThroughEachTypesTextForm) {
  Window* w = makeWindow("W");
  w->addProperty<UI::Rect>("Box", "Rect", UI::Rect(0, 0, 0, 0));
  w->addProperty<value_range<float>>("Range", "Float Range", value_range<float>(0.0f, 0.0f));
  w->addProperty<bool>("Flag", "Bool", false);
  w->addProperty<checked_value<unsigned>>("Limit", "Checked UInt", checked_value<unsigned>(7u));
  w->addProperty<unsigned>("Tint", "Color", 0xFF000000u);
  w->addProperty<int>("Count", "Int", 5);
  // Code set this value itself, so it no longer follows its default.
  w->setProperty<int>("Count", 6);
  select({w});

  // The text reads as left, top, width and height. With inclusive edges the right is 10 + 30 - 1 =
  // 39 and the bottom 20 + 40 - 1 = 59.
  typeInto("Box", "10, 20, 30, 40");
  const UI::Rect box = w->getProperty<UI::Rect>("Box").get();
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 20);
  EXPECT_EQ(box.right, 39);
  EXPECT_EQ(box.bottom, 59);

  // The two numbers are put in order, so "5, 1" gives a minimum of 1 and a maximum of 5.
  typeInto("Range", "5, 1");
  EXPECT_FLOAT_EQ(w->getProperty<value_range<float>>("Range").get().min, 1.0f);
  EXPECT_FLOAT_EQ(w->getProperty<value_range<float>>("Range").get().max, 5.0f);

  // Upper case is accepted, so the reading of a Bool does not depend on the case of the letters.
  typeInto("Flag", "TRUE");
  EXPECT_TRUE(w->getProperty<bool>("Flag").get());

  // For a checked value the word "invalid" is a legal entry that takes the value away. The
  // property started out valid, at 7.
  typeInto("Limit", "invalid");
  EXPECT_FALSE(w->getProperty<checked_value<unsigned>>("Limit").get().valid());

  typeInto("Tint", "#00FF00");
  EXPECT_EQ(w->getProperty<unsigned>("Tint").get(), 0xFF00FF00u);
  EXPECT_EQ(fieldText("Tint"), String("00FF00"));

  typeInto("Count", "42");
  EXPECT_EQ(w->getProperty<int>("Count").get(), 42);
  EXPECT_EQ(fieldText("Count"), String("42"));

  // Text that does not read leaves the value and shows it again.
  typeInto("Count", "forty");
  EXPECT_EQ(w->getProperty<int>("Count").get(), 42);
  EXPECT_EQ(fieldText("Count"), String("42"));

  // A type without a text form shows "--" and takes nothing.
  w->addProperty<std::vector<String>>("Files", "FilePaths", std::vector<String>{"a.wav"});
  // The property was added after the selection was made, so the rows have to be rebuilt before it
  // can be found.
  editor->rebuildRows();
  ASSERT_GE(rowOf("Files"), 0);
  EXPECT_EQ(editor->getRowLabel(unsigned(rowOf("Files")))->getText(), String("Files (FilePaths)"));
  EXPECT_EQ(fieldText("Files"), String("--"));
  // The field still opens and consumes the text, so typeInto() reports no failure; the property is
  // simply left as it was.
  typeInto("Files", "b.wav");
  EXPECT_EQ(w->getProperty<std::vector<String>>("Files").get(), std::vector<String>{"a.wav"});
  EXPECT_EQ(fieldText("Files"), String("--"));
}

// The order matters: the enumerators line up with the name tables in the tests, so combo box item
// 2 is "Flat" and stands for Shape::Flat.
enum class Shape { Round, Square, Flat };

TEST_F(PropertyEditorTest, NamedEnumRowsChooseFromTheValueNames) {
  static const char* const kNames[] = {"Round", "Square", "Flat"};
  // The type name registered here must match the one passed to addProperty(), since that is how
  // the row finds its list of names.
  canvas->getPropertySerializer().RegisterNamedEnumType<Shape>("Test Shape", kNames);
  Window* a = makeWindow("A");
  Window* b = makeWindow("B");
  a->addProperty<Shape>("Shape", "Test Shape", Shape::Square);
  b->addProperty<Shape>("Shape", "Test Shape", Shape::Square);
  select({a, b});
  const int row = rowOf("Shape");
  ASSERT_GE(row, 0);
  UI::ComboBox* box = editor->getRowValueBox(unsigned(row));
  EXPECT_TRUE(box->isShowing());
  // The box and the text field are alternatives within one row, so showing one goes with hiding
  // the other.
  EXPECT_FALSE(editor->getRowValueField(unsigned(row))->isShowing());
  EXPECT_EQ(box->getItems(), (std::vector<String>{"Round", "Square", "Flat"}));
  EXPECT_EQ(box->getSelectedText(), String("Square"));

  // A choice by the user is written to both windows at once, with no rebuild or other call in
  // between.
  box->selectByUser(2);
  EXPECT_EQ(a->getProperty<Shape>("Shape").get(), Shape::Flat);
  EXPECT_EQ(b->getProperty<Shape>("Shape").get(), Shape::Flat);

  // This write goes past the editor, so the rows are rebuilt before the box is read. Round and
  // Flat now differ, and the placeholder appears as free text because it is not one of the items.
  b->setProperty<Shape>("Shape", Shape::Round);
  editor->rebuildRows();
  EXPECT_EQ(editor->getRowValueBox(unsigned(rowOf("Shape")))->getFreeText(), PropertyEditor::mixedValueText());
}

TEST_F(PropertyEditorTest, ASelectionChangeWhileTypingDropsTheText) {
  Window* a = makeWindow("A");
  Window* b = makeWindow("B");
  a->addProperty<int>("Count", "Int", 1);
  b->addProperty<int>("Count", "Int", 2);
  select({a});
  // The selection moves from a to b after the click has opened the field but before "9" is
  // delivered. By then the same field shows b's row, so applying the text would change a window
  // the user was not editing.
  duringEdit = [this, b]() { select({b}); };
  typeInto("Count", "9");
  EXPECT_EQ(a->getProperty<int>("Count").get(), 1);
  EXPECT_EQ(b->getProperty<int>("Count").get(), 2);
  EXPECT_EQ(fieldText("Count"), String("2"));
}

TEST_F(PropertyEditorTest, AChosenWindowLeavingItsFrameWhileTypingDropsTheText) {
  Window* a = makeWindow("A");
  Window* b = makeWindow("B");
  a->addProperty<int>("Count", "Int", 1);
  b->addProperty<int>("Count", "Int", 2);
  select({a, b});
  // Here the first window of the pair is reported as removed in the middle of the edit, before the
  // selection shrinks to b. The notice is sent without deleting a. Although b was among the
  // windows being edited, it must not receive the 9 either.
  duringEdit = [this, a, b]() {
    aid->windowRemoved(a);
    select({b});
  };
  typeInto("Count", "9");
  EXPECT_EQ(b->getProperty<int>("Count").get(), 2);
  EXPECT_EQ(fieldText("Count"), String("2"));
}

TEST_F(PropertyEditorTest, HeaderAndWindowChoice) {
  // Nothing selected.
  select({});
  EXPECT_EQ(editor->getSelectedWindowText()->getText(), String("No windows selected"));
  EXPECT_EQ(editor->getRowCount(), 0u);
  // The text about missing properties is kept for other cases; with nothing selected, the header
  // alone explains the empty list.
  EXPECT_FALSE(editor->getNoPropertiesText()->isVisible());
  EXPECT_TRUE(editor->getRowScrollView()->isVisible());
  EXPECT_FALSE(editor->getLoadButton()->isEnabled());

  // One window: its name and class.
  UI::SimplePushButton* button = new UI::SimplePushButton(frame, root, "Go Button", checked_value<String>(String("Go")),
                                                          checked_value<String>());
  select({button});
  // The header shows the window's name, "Go Button", and not its caption "Go", followed by the
  // class name with its namespace.
  EXPECT_EQ(editor->getSelectedWindowText()->getText(), String("Go Button  (Type: UI::SimplePushButton)"));
  EXPECT_TRUE(editor->getSelectedWindowText()->isVisible());
  EXPECT_FALSE(editor->getWindowChoiceBox()->isVisible());

  // Several: item 0 acts on all, item k on the k-th alone.
  Window* a = makeWindow("A");
  Window* b = makeWindow("B");
  a->addProperty<int>("Count", "Int", 1);
  b->addProperty<int>("Count", "Int", 2);
  select({a, b});
  UI::ComboBox* box = editor->getWindowChoiceBox();
  EXPECT_TRUE(box->isVisible());
  EXPECT_FALSE(editor->getSelectedWindowText()->isVisible());
  // Two windows give three items, as item 0 stands for all of them. The size is asserted first
  // because the next lines index the list.
  ASSERT_EQ(box->getItems().size(), 3u);
  EXPECT_EQ(box->getItems()[0], String("All selected windows (2)"));
  EXPECT_EQ(box->getItems()[2], String("B"));
  EXPECT_EQ(editor->getChosenWindows(), (std::vector<Window*>{a, b}));
  // The row starts out mixed, with 1 and 2. That blocks only the placeholder text; a real value is
  // applied to both windows.
  typeInto("Count", "7");
  EXPECT_EQ(a->getProperty<int>("Count").get(), 7);
  EXPECT_EQ(b->getProperty<int>("Count").get(), 7);

  // Item 2 is the second window, B. The choice is set in code here, so the rows are rebuilt by an
  // explicit call.
  box->setSelection(checked_value<unsigned>(2u));
  editor->rebuildRows();
  EXPECT_EQ(editor->getChosenWindows(), (std::vector<Window*>{b}));
  typeInto("Count", "3");
  // A keeps the 7 from the earlier edit, which shows that the 3 went to B alone although both
  // windows are still selected.
  EXPECT_EQ(a->getProperty<int>("Count").get(), 7);
  EXPECT_EQ(b->getProperty<int>("Count").get(), 3);
}

TEST_F(PropertyEditorTest, ColumnWidthsFollowOnlyTheShownValues) {
  static const char* const kNames[] = {"Round", "Square", "Flat"};
  canvas->getPropertySerializer().RegisterNamedEnumType<Shape>("Test Shape", kNames);
  const String wide("a value text much wider than any shown in the next selection");
  // This window has one row more than the pair below, so a slot filled with the wide text falls
  // out of use when the selection changes. Text left behind in that slot must not widen the
  // column.
  Window* before = makeWindow("Before");
  before->addProperty<String>("Shape", "String", wide);
  before->addProperty<String>("zz last", "String", wide);
  Window* a = makeWindow("A");
  Window* b = makeWindow("B");
  a->addProperty<Shape>("Shape", "Test Shape", Shape::Flat);
  b->addProperty<Shape>("Shape", "Test Shape", Shape::Flat);
  a->addProperty<int>("zz only in a", "Int", 1);  // an entry that makes no row

  // The same rows, once after the wide texts and once after nothing.
  select({before});
  select({a, b});
  const unsigned row = unsigned(rowOf("Shape"));
  // This also catches a missing row: -1 cast to unsigned is far above the row count.
  ASSERT_LT(row, editor->getRowCount());
  const int afterWide = editor->getRowValueBox(row)->getWidth();
  const int contentAfterWide = editor->getRowScrollView()->getContentSize().width;
  select({});
  select({a, b});
  EXPECT_EQ(editor->getRowValueBox(row)->getWidth(), afterWide);
  EXPECT_EQ(editor->getRowScrollView()->getContentSize().width, contentAfterWide);
  // The content is exactly as tall as the rows in use, not as tall as the 64 slots.
  EXPECT_EQ(editor->getRowScrollView()->getContentSize().height,
            PropertyEditor::kRowPitch * int(editor->getRowCount()));
}

TEST_F(PropertyEditorTest, SeventyCommonPropertiesGiveTheFirstSixtyFourInByteOrder) {
  Window* w = makeWindow("W");
  // Counted before the loop, so it holds just the properties a new window already has. With 5 of
  // those, for example, 75 names would compete for 64 rows and the last 11 in order would get
  // none.
  const size_t before = w->getProperties().size();
  for (int i = 0; i < 70; ++i) w->addProperty<int>(String("P%1").Arg(i, 10, 2u), "Int", i);
  select({w});
  ASSERT_EQ(editor->getRowCount(), PropertyEditor::kRowCount);
  std::vector<String> names;
  for (const auto& p : w->getProperties()) names.push_back(p.first);
  // The expected list is built independently of the editor: all names are sorted, then cut to the
  // number of rows. Cutting before sorting would keep the wrong names.
  std::sort(names.begin(), names.end());
  names.resize(PropertyEditor::kRowCount);
  // The window's own properties take part too; the rows are the first 64.
  const std::vector<String>& rows = editor->getRowNames();
  EXPECT_EQ(rows, names);
  EXPECT_GT(before + 70, size_t(PropertyEditor::kRowCount));
}

TEST_F(PropertyEditorTest, CancellingThePickerRestoresTheStartColourOnAllWindows) {
  Window* a = makeWindow("A");
  Window* b = makeWindow("B");
  a->addProperty<unsigned>("Tint", "Color", 0xFF112233u);
  b->addProperty<unsigned>("Tint", "Color", 0xFF112233u);
  select({a, b});
  const unsigned row = unsigned(rowOf("Tint"));
  UI::ColorPicker* picker = editor->getColorPicker();
  ASSERT_NE(picker, nullptr);
  // Clicking the swatch starts the picking, and the picker opens on the colour the windows share.
  click(editor->getRowSwatch(row));
  ASSERT_TRUE(editor->isPicking());
  EXPECT_EQ(picker->getColor(), 0xFF112233u);

  // The colour reaches both windows while the picker is still open. Cancelling therefore has to
  // write the start colour back, which the checks after onReject() confirm.
  picker->setColor(0xFF00FF00u, true);
  EXPECT_EQ(a->getProperty<unsigned>("Tint").get(), 0xFF00FF00u);
  EXPECT_EQ(b->getProperty<unsigned>("Tint").get(), 0xFF00FF00u);
  picker->onReject();
  EXPECT_FALSE(editor->isPicking());
  EXPECT_EQ(a->getProperty<unsigned>("Tint").get(), 0xFF112233u);
  EXPECT_EQ(b->getProperty<unsigned>("Tint").get(), 0xFF112233u);
  EXPECT_EQ(fieldText("Tint"), String("112233"));
}

TEST_F(PropertyEditorTest, ThePickerLeavesWindowsItWasNotOpenedFor) {
  Window* a = makeWindow("A");
  Window* b = makeWindow("B");
  a->addProperty<unsigned>("Tint", "Color", 0xFF112233u);
  b->addProperty<String>("Tint", "String", String("label"));  // same row, another type
  select({a});
  UI::ColorPicker* picker = editor->getColorPicker();
  click(editor->getRowSwatch(unsigned(rowOf("Tint"))));
  ASSERT_TRUE(editor->isPicking());
  picker->setColor(0xFF00FF00u, true);
  EXPECT_EQ(a->getProperty<unsigned>("Tint").get(), 0xFF00FF00u);

  // From here on the picker must touch neither window. Its row name also exists in b, but as a
  // String, so a write by name alone would hit the wrong property. For a, the change of selection
  // ends the picking with the last colour kept: the later reject does not bring 0xFF112233 back.
  select({b});
  picker->setColor(0xFF0000FFu, true);
  picker->onReject();
  EXPECT_FALSE(editor->isPicking());
  EXPECT_EQ(b->getProperty<String>("Tint").get(), String("label"));
  EXPECT_EQ(a->getProperty<unsigned>("Tint").get(), 0xFF00FF00u);
}

TEST_F(PropertyEditorTest, TheKeyPathMenuOffersTheCanvasObjectsFilteredByTheDeclaredType) {
  Controller::KeyValueCodingMap empty, gains;
  int gain = 0;
  float trim = 0;
  // The maps store pointers to the local variables, and the pointer type is what the menu filter
  // compares. The canvas is in turn given pointers to the maps, which is why both objects are
  // unregistered at the end.
  gains[String("Gain")] = &gain;
  gains[String("Trim")] = &trim;
  canvas->registerKeyValueObject("Amp", static_cast<Controller::KeyValueCoding*>(&gains));
  canvas->registerKeyValueObject("Empty", static_cast<Controller::KeyValueCoding*>(&empty));
  Window* w = makeWindow("W");
  w->addProperty<String>("Target", "KeyPath", String());
  // The filter is the type name of a pointer, int*, matching how Gain was stored. Trim was stored
  // as float* and does not pass.
  w->setPropertyBindingType("Target", typeid(int*).name());
  select({w});
  const int row = rowOf("Target");
  ASSERT_GE(row, 0);
  EXPECT_TRUE(editor->getRowKeyPathButton(unsigned(row))->isShowing());

  std::shared_ptr<UI::Native::PopupMenu> menu = editor->buildKeyPathMenu(canvas.get(), unsigned(row), String());
  ASSERT_TRUE(menu);
  std::vector<String> top;
  for (const auto& item : menu->getItems()) top.push_back(item.text);
  EXPECT_NE(std::find(top.begin(), top.end(), String("Amp")), top.end());
  // An object that offers no keys gets no entry in the menu.
  EXPECT_EQ(std::find(top.begin(), top.end(), String("Empty")), top.end());
  const auto amp = std::find_if(menu->getItems().begin(), menu->getItems().end(),
                                [](const UI::Native::PopupMenu::ItemInfo& i) { return i.text == "Amp"; });
  ASSERT_NE(amp, menu->getItems().end());
  ASSERT_TRUE(amp->submenu);
  ASSERT_EQ(amp->submenu->getItems().size(), 1u);  // Trim is a float
  EXPECT_EQ(amp->submenu->getItems()[0].text, String("Gain"));
  (*amp->submenu->getItems()[0].signal)();
  // Running the item's signal wrote the path to the property: the registered object name, a dot
  // and the key.
  EXPECT_EQ(w->getProperty<String>("Target").get(), String("Amp.Gain"));
  canvas->unregisterKeyValueObject("Amp");
  canvas->unregisterKeyValueObject("Empty");
}

TEST_F(PropertyEditorTest, TheKeyPathFilterComesFromTheChosenWindow) {
  Controller::KeyValueCodingMap gains;
  int gain = 0;
  float trim = 0;
  gains[String("Gain")] = &gain;
  gains[String("Trim")] = &trim;
  canvas->registerKeyValueObject("Amp", static_cast<Controller::KeyValueCoding*>(&gains));
  Window* a = makeWindow("A");
  Window* b = makeWindow("B");
  a->addProperty<String>("Target", "KeyPath", String());
  b->addProperty<String>("Target", "KeyPath", String());
  // The two windows declare different types for the same property name, so the menu reveals whose
  // declaration was used: Gain would come from a, Trim from b.
  a->setPropertyBindingType("Target", typeid(int*).name());
  b->setPropertyBindingType("Target", typeid(float*).name());
  select({a, b});
  editor->getWindowChoiceBox()->setSelection(checked_value<unsigned>(2u));  // B alone
  editor->rebuildRows();
  ASSERT_EQ(editor->getChosenWindows(), (std::vector<Window*>{b}));
  std::shared_ptr<UI::Native::PopupMenu> menu =
      editor->buildKeyPathMenu(canvas.get(), unsigned(rowOf("Target")), String());
  ASSERT_TRUE(menu);
  // Collects the entries below Amp alone, so other items in the menu cannot disturb the
  // comparison.
  std::vector<String> offered;
  for (const auto& item : menu->getItems())
    if (item.text == "Amp" && item.submenu)
      for (const auto& sub : item.submenu->getItems()) offered.push_back(sub.text);
  EXPECT_EQ(offered, std::vector<String>{"Trim"});
  canvas->unregisterKeyValueObject("Amp");
}

TEST_F(PropertyEditorTest, ChosenPathsReduceToResourcePathsAndLayoutKeys) {
  struct Case {
    const char* path;
    const char* overrideFolder;
    const char* key;
  };
  // The cases follow the order of reduction. The first loses the override folder, then UI/Layout/,
  // then the extension, leaving "Main". Folders below UI/Layout stay in the key. With no matching
  // override folder, the part up to Resources is dropped instead, and neither folder names nor
  // extension depend on case. A path outside all of these loses just its extension.
  const Case cases[] = {
      {"/dev/over/UI/Layout/Main.layout", "/dev/over/", "Main"},
      {"/dev/over/UI/Layout/Panels/Main.layout", "/dev/over/", "Panels/Main"},
      // An override folder that holds the resource folder.
      {"/dev/over/Resources/UI/Layout/Main.layout", "/dev/over/", "Main"},
      {"/opt/app/Resources/UI/Layout/Main.LAYOUT", "", "Main"},
      {"/opt/app/Resources/ui/layout/Panels/Main.layout", "/dev/over/", "Panels/Main"},
      {"/elsewhere/Main.layout", "", "/elsewhere/Main"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PropertyEditor::layoutKeyFromFile(c.path, c.overrideFolder, "Resources", "UI/Layout"), String(c.key))
        << c.path;
  // A resource path keeps its extension, unlike a layout key.
  EXPECT_EQ(PropertyEditor::resourcePathFromFile("/dev/over/Resources/Images/Knob.png", "/dev/over/", "Resources"),
            String("Images/Knob.png"));
  EXPECT_EQ(PropertyEditor::resourcePathFromFile("/opt/app/Resources/Images/Knob.png", "", "Resources"),
            String("Images/Knob.png"));
}

// ---- Layout settings ------------------------------------------------------------------------

class LayoutSettingsTest : public PropertyEditorTest {
 protected:
  // Reads the tip from the button the user points at; some checks ask the editor through
  // getSaveToolTip() instead.
  String saveToolTip() const { return editor->getSaveButton()->getToolTipText(); }
};

TEST_F(LayoutSettingsTest, ControlsFollowTheChosenWindows) {
  UITest::ScratchResources scratch;
  // Called after each change of the override folder in this test, so that the aid and the editor's
  // controls catch up with it.
  aid->resourceFolderChanged();
  Window* panel = makeWindow("Panel");
  Window* main = makeWindow("Main", panel);
  main->setLayoutName("Main");
  select({main});
  EXPECT_TRUE(editor->getLoadButton()->isEnabled());
  EXPECT_TRUE(editor->getSaveButton()->isEnabled());
  EXPECT_EQ(saveToolTip(), String("Save Layout File"));
  EXPECT_EQ(editor->getLayoutKeyField()->getText(), String("Main"));
  EXPECT_EQ(editor->getParentButton()->getCaptionText(), String("Select Parent: Panel"));

  // No folder at all. The next step sets an empty one, and both have to disable saving with the
  // same explanation.
  Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>());
  aid->resourceFolderChanged();
  EXPECT_FALSE(editor->getSaveButton()->isEnabled());
  EXPECT_EQ(saveToolTip(), String("Set Resource Override Folder to specify where to save layout files"));
  // Set but empty, as a canvas sets it when its preferences hold none.
  Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>(Util::FolderPath("")));
  aid->resourceFolderChanged();
  EXPECT_FALSE(editor->isOverrideFolderSet());
  EXPECT_FALSE(editor->getSaveButton()->isEnabled());
  EXPECT_EQ(saveToolTip(), String("Set Resource Override Folder to specify where to save layout files"));

  // Top level: no parent to select.
  std::unique_ptr<Window> top(new Window(frame, nullptr, "Top"));
  select({top.get()});
  EXPECT_EQ(editor->getParentButton()->getCaptionText(), String("Select Parent: none"));
  EXPECT_FALSE(editor->getLoadButton()->isEnabled());
  // Connected after the selection was made, so the count starts at zero. It is read right after
  // the click; later selections no longer matter to it.
  int selections = 0;
  aid->selectionChanged.connect(top.get(), [&selections]() { ++selections; });
  click(editor->getParentButton());
  EXPECT_EQ(selections, 0);
  select({});

  // Two parents, two layout modes.
  main->setDynamicLayout(Window::LayoutFactoryMade);
  select({main, panel});
  EXPECT_EQ(editor->getParentButton()->getCaptionText(), String("Multiple parents"));
  EXPECT_FALSE(editor->getParentButton()->isEnabled());
  EXPECT_FALSE(editor->getLayoutKeyField()->isEnabled());
  EXPECT_EQ(editor->getLayoutKeyField()->getText(), String());
  EXPECT_EQ(editor->getSaveToolTip(), String("Cannot Save layout with multiple windows selected"));
  EXPECT_EQ(editor->getDynamicLayoutText()->getText(), String("Multiple dynamic layouts"));
  EXPECT_FALSE(editor->getReparentButton()->isEnabled());

  // Made by the factory.
  Window* made = makeWindow("Made", panel);
  made->setCreatedByFactory(true);
  made->setDynamicLayout(Window::LayoutFactoryMade);
  select({made});
  EXPECT_EQ(editor->getDynamicLayoutText()->getText(), String("Dynamic layout: Save : Created From Layout"));
  EXPECT_EQ(editor->getDynamicLayoutText()->getToolTipText(),
            String("This window serializes the geometry of all its children to a layout file."));
  EXPECT_TRUE(editor->getReparentButton()->isEnabled());
  EXPECT_EQ(editor->getReparentButton()->getToolTipText(), String("Reparent the chosen windows"));

  select({});
  EXPECT_EQ(editor->getSaveToolTip(), String("No Window selected"));
  // With nothing selected the button is hidden, whereas above it was merely disabled.
  EXPECT_FALSE(editor->getReparentButton()->isVisible());
}

TEST_F(LayoutSettingsTest, TheKeyFieldSetsTheKeyAndTheLayoutMode) {
  Window* w = makeWindow("W");
  select({w});
  typed.push_back("Panels/Main");
  click(editor->getLayoutKeyField());
  EXPECT_EQ(w->getLayoutName(), String("Panels/Main"));
  EXPECT_EQ(w->getDynamicLayout(), Window::LayoutOwnFile);
  EXPECT_TRUE(editor->getLoadButton()->isEnabled());

  // An empty string is a finished edit. It clears the key and moves the mode from LayoutOwnFile
  // back to LayoutFactoryMade, and without a key there is nothing to load.
  typed.push_back("");
  click(editor->getLayoutKeyField());
  EXPECT_EQ(w->getLayoutName(), String());
  EXPECT_EQ(w->getDynamicLayout(), Window::LayoutFactoryMade);
  EXPECT_FALSE(editor->getLoadButton()->isEnabled());
}

TEST_F(LayoutSettingsTest, SaveWritesTheNearestAncestorsFile) {
  UITest::ScratchResources scratch;
  scratch.write("UI/Layout/.keep", "");
  aid->resourceFolderChanged();
  Window* panel = makeWindow("Panel");
  panel->setLayoutName("Panel");
  Window* child = makeWindow("Child", panel);
  // Without a key the child has no file of its own, so saving climbs to panel and writes
  // Panel.layout.
  child->setLayoutName("");
  int layoutChanges = 0;
  aid->layoutChanged.connect(panel, [&layoutChanges]() { ++layoutChanges; });
  select({child});
  editor->saveLayout();
  struct stat st;
  // stat() returns 0 when the file exists; the details it fills in are not used.
  EXPECT_EQ(stat((scratch.root() + "/UI/Layout/Panel.layout").c_str(), &st), 0);
  EXPECT_NE(stat((scratch.root() + "/UI/Layout/Child.layout").c_str(), &st), 0);
  EXPECT_EQ(layoutChanges, 1);
  EXPECT_EQ(editor->getLastFailure(), String());
}

TEST_F(LayoutSettingsTest, SavingIntoAFreshOverrideFolderWritesTheFileAndItsChildrensFiles) {
  UITest::ScratchResources scratch;  // empty: no layout folder yet
  aid->resourceFolderChanged();
  Window* panel = makeWindow("Panel");
  panel->setLayoutName("Panel");
  Window* sub = makeWindow("Sub", panel);
  // The key contains a folder, so saving has to create Panels below the layout folder as well, and
  // both files come from one click on panel's Save.
  sub->setLayoutName("Panels/Sub");
  makeWindow("Inner", sub);
  select({panel});
  ASSERT_TRUE(editor->getSaveButton()->isEnabled());
  click(editor->getSaveButton());
  struct stat st;
  EXPECT_EQ(stat((scratch.root() + "/UI/Layout/Panel.layout").c_str(), &st), 0);
  EXPECT_EQ(stat((scratch.root() + "/UI/Layout/Panels/Sub.layout").c_str(), &st), 0);
  EXPECT_EQ(editor->getLastFailure(), String());
}

TEST_F(LayoutSettingsTest, BrowsingToALayoutFileGivesItsKeyAndAnImageItsResourcePath) {
  UITest::ScratchResources scratch;
  scratch.write("UI/Layout/Panels/Main.layout", "<TsCanvasLayout-1/>");
  scratch.write("Images/Knob.png", "png");
  aid->resourceFolderChanged();
  UI::Native::HeadlessPlatformSupport& platform = UI::Native::getHeadlessPlatform();
  // Switched on for the file panels and off again at the end, because the platform object is not
  // part of the fixture.
  platform.setWindowServer(true);
  Window* w = makeWindow("W");
  w->addProperty<String>("Picture", "Image", String());
  select({w});

  // The override folder is an input to the scripted run; the types and the folder are filled in
  // while the panel is open and checked after it has closed.
  struct Seen {
    std::string override;
    std::vector<String> types;
    String folder;
  } layoutPanel{scratch.root(), {}, {}}, imagePanel{scratch.root(), {}, {}};
  // The run is queued now and executed later, when a panel is showing. It therefore copies the
  // path, but refers to the Seen object, which has to outlive the click.
  auto script = [&platform](Seen& seen, std::vector<const char*> path) {
    platform.queueRun([&seen, path] {
      UI::Native::FilePanelControl* p = UI::Native::getShowingFilePanel();
      ASSERT_NE(p, nullptr) << "no panel is showing";
      // The headless panel's own canvas, made at its first use, reads the
      // override folder from its preferences, which hold none here.
      Util::ResourceManager::GetInstance().SetOverrideFolder(
          checked_value<Util::FolderPath>(Util::FolderPath(seen.override.c_str())));
      seen.types = p->getAllowedTypes();
      seen.folder = p->getFolder().GetPathString();
      // All entries but the last are folders to open in turn; the last is the file to select. For
      // the layout that means opening UI/, Layout/ and Panels/, then selecting Main.layout.
      for (size_t i = 0; i + 1 < path.size(); ++i) p->open(path[i]);
      p->select(path.back(), false);
      p->confirm();
    });
  };
  script(layoutPanel, {"UI/", "Layout/", "Panels/", "Main.layout"});
  click(editor->getLayoutBrowseButton());
  EXPECT_EQ(w->getLayoutName(), String("Panels/Main"));
  EXPECT_EQ(w->getDynamicLayout(), Window::LayoutOwnFile);
  EXPECT_EQ(editor->getLayoutKeyField()->getText(), String("Panels/Main"));
  ASSERT_FALSE(layoutPanel.types.empty());
  EXPECT_EQ(layoutPanel.types.front(), String("layout"));
  // The folder was noted before the script opened anything, so this is where the panel started:
  // the override folder itself.
  EXPECT_EQ(layoutPanel.folder, String((scratch.root() + "/").c_str()));

  script(imagePanel, {"Images/", "Knob.png"});
  click(editor->getRowResourceButton(unsigned(rowOf("Picture"))));
  EXPECT_EQ(w->getProperty<String>("Picture").get(), String("Images/Knob.png"));
  ASSERT_FALSE(imagePanel.types.empty());
  EXPECT_EQ(imagePanel.types.front(), String("png"));
  platform.setWindowServer(false);
}

TEST_F(LayoutSettingsTest, FailedLoadsAndSavesAreReported) {
  UITest::ScratchResources scratch;
  aid->resourceFolderChanged();
  Window* w = makeWindow("W");
  w->setLayoutName("Missing");
  select({w});
  editor->loadLayout();
  EXPECT_NE(editor->getLastFailure(), String());
  // The same message is kept by the editor and shown in the aid's status line.
  EXPECT_EQ(aid->getStatusText()->getText(), editor->getLastFailure());

  // A file where the layout folder should be: the write fails.
  scratch.write("UI", "not a folder");
  editor->saveLayout();
  // Find() gives an unset value when the text does not occur, so being different from unset means
  // it was found.
  EXPECT_NE(editor->getLastFailure().Find("Could not save"), checked_value<unsigned>());
}

TEST_F(LayoutSettingsTest, AWindowLeavingItsFrameIsForgotten) {
  Window* a = makeWindow("A");
  a->addProperty<int>("Count", "Int", 1);
  a->addProperty<unsigned>("Tint", "Color", 0xFF112233u);
  select({a});
  click(editor->getRowSwatch(unsigned(rowOf("Tint"))));
  ASSERT_TRUE(editor->isPicking());
  // Notes the current selection as the windows being edited; applyLayoutKey() compares against it
  // further down.
  editor->rememberEditedWindows();
  aid->windowRemoved(a);
  EXPECT_FALSE(editor->isPicking());
  select({});
  // The window is deleted after the removal notice and the empty selection, when the editor should
  // hold no pointer to it. The new window may be given the same address, so a remembered pointer
  // could be mistaken for b.
  delete a;
  Window* b = makeWindow("B");
  b->addProperty<int>("Count", "Int", 1);
  select({b});
  editor->applyLayoutKey();  // edited windows differ: rebuild only
  EXPECT_EQ(b->getLayoutName(), String());
}

}  // namespace
