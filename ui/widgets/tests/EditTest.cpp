/*
 * Runs Edit against a scripted inline editor: the fixture installs a callback that records each
 * request and answers with a prepared text or a cancel. type() prepares the answer and opens the
 * editor, and the field has applied its number and character rules by the time the call returns.
 * The field's three signals write to one list, so tests can check their order as well as their
 * number. The installed editor is shared by the whole UI, so the fixture puts the previous one
 * back when it is destroyed.
 */
#include "ui/widgets/Edit.h"

#include <string>
#include <vector>

#include "tests/support/AutomationClient.h"
#include "ui/core/Cursor.h"
#include "ui/core/KeyCodes.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Edit;
using UI::Point;

class Edits : public widget_test::WidgetFixture {
 protected:
  Edits() {
    useTestFonts();
    previous = UI::setInlineEditor([this](UI::InlineEdit& edit) {
      // The request is copied before the answer is written into it, so the record keeps the text
      // the field offered, not the typed one.
      requests.push_back(edit);
      if (cancel) return false;
      edit.text = String(typed.c_str());
      return true;
    });
  }
  // The callback captures this fixture, so it must not stay installed after the fixture is gone.
  ~Edits() override { UI::setInlineEditor(previous); }
  Edit* make(const char* text = "") {
    Edit* e = new Edit(frame, root, "Field", String(text));
    e->setBounds(40, 30, 120, 20);
    e->editCommitted.connect(e, [this]() { events.push_back("committed"); });
    e->editStarted.connect(e, [this]() { events.push_back("started"); });
    e->textChanged.connect(e, [this]() { events.push_back("changed"); });
    return e;
  }
  // This clears cancel, so a test of cancelling sets the flag and calls beginInlineEdit() itself.
  void type(Edit* e, const char* text) {
    typed = text;
    cancel = false;
    e->beginInlineEdit();
  }
  UI::InlineEditor previous;
  std::vector<UI::InlineEdit> requests;
  std::vector<std::string> events;
  std::string typed;
  bool cancel = false;
};

// One commit and its outcome; value is compared only when hasValue is set. A minimum above the
// maximum, as in 1 and 0, means that no numeric range applies.
struct RuleCase {
  float minimum, maximum;
  bool hex;
  const char* typed;
  const char* text;
  bool hasValue;
  float value;
};

TEST_F(Edits, CommittedTextFollowsTheNumericRules) {
  // A number out of range is clamped, then written in the field's format: 150 becomes 100.0, and
  // 0x1FF, which is 511, becomes 0xFF. Text that is no number empties the field, but with hex
  // allowed "loud" stays as text without a value, while "0xZZ" is still emptied.
  const RuleCase cases[] = {
      {1, 0, false, "any text", "any text", false, 0},  // a new field is a plain text field
      {0, 100, false, "150", "100.0", true, 100},
      {0, 100, false, "-3", "0.0", true, 0},
      {0, 100, false, "loud", "", false, 0},
      {0, 100, true, "loud", "loud", false, 0},
      {0, 100, true, "0x1F", "0x1F", true, 31},
      {0, 255, true, "0x1FF", "0xFF", true, 255},
      {0, 255, true, "$FF", "0xFF", true, 255},
      {0, 255, true, "0xZZ", "", false, 0},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.typed);
    // A new field for each case keeps one case's text and limits out of the next.
    Edit* e = make();
    e->minValue = c.minimum;
    e->maxValue = c.maximum;
    e->allowHex = c.hex;
    type(e, c.typed);
    EXPECT_EQ(e->getText().StdString(), c.text);
    EXPECT_EQ(e->getValue().valid(), c.hasValue);
    if (c.hasValue) {
      EXPECT_FLOAT_EQ(e->getValue().get(), c.value);
    }
    delete e;
  }
}

TEST_F(Edits, AdaptiveDecimalsGrowForSmallValues) {
  Edit* e = make();
  e->minValue = 0;
  e->maxValue = 100;
  e->decimals = 1;
  e->adaptiveDecimals = true;
  e->setMaxDecimals(4);
  // The decimals grow as the value shrinks, keeping four digits in all: 100.0, 50.00, 5.000. From
  // 0.5 down the cap of 4 holds, so 0.05 shows 0.0500, and a value that rounds to nothing there
  // shows a bare 0.
  const std::pair<float, const char*> cases[] = {{100.0f, "100.0"}, {50.0f, "50.00"},   {5.0f, "5.000"},
                                                 {0.5f, "0.5000"},  {0.05f, "0.0500"}, {0.000001f, "0"}};
  for (const auto& c : cases) {
    e->setValue(c.first);
    EXPECT_EQ(e->getText(), String(c.second)) << c.first;
  }
}

TEST_F(Edits, TheEditorOpensOverTheFieldAndACommitIsReported) {
  Edit* e = make("Gain");
  e->alignment = 2;
  e->rejectedCharacters = {'/'};
  test_support::AutomationSession automation;
  ASSERT_TRUE(automation.started());
  // The scripted editor hands the slash back in spite of the rejected list, so it is the field
  // that has to strip it.
  type(e, "Out/put");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].text, String("Gain"));
  // The centre is given in the coordinates of setBounds, not the field's own: 40 + 60 - 2 is 98
  // and 30 + 10 - 1 is 39.
  EXPECT_EQ(requests[0].centre, Point(40 + 60 - 2, 30 + 10 - 1));
  EXPECT_EQ(requests[0].width.get(), 120);
  EXPECT_EQ(requests[0].alignment, 2);
  EXPECT_EQ(requests[0].rejected, std::vector<char>({'/'}));
  EXPECT_EQ(e->getText(), String("Output")) << "rejected characters are removed";
  // A commit that alters the text reports "committed" and not "changed"; "changed" belongs to
  // setText, as the steps below show.
  EXPECT_EQ(events, std::vector<std::string>({"started", "committed"}));
  EXPECT_EQ(automation.takeEvents(), std::vector<std::string>({"EditText/InLineEdit/0"}));
  EXPECT_FALSE(e->isEditing());
  // An unchanged commit is still reported; setText with the same text is not.
  events.clear();
  type(e, "Output");
  EXPECT_EQ(events, std::vector<std::string>({"started", "committed"}));
  events.clear();
  e->setText("Output");
  EXPECT_TRUE(events.empty());
  e->setText("Input");
  EXPECT_EQ(events, std::vector<std::string>({"changed"}));
  // A cancel keeps text and value.
  cancel = true;
  events.clear();
  e->beginInlineEdit();
  EXPECT_EQ(e->getText(), String("Input"));
  EXPECT_EQ(events, std::vector<std::string>({"started"}));
  EXPECT_FALSE(e->isEditing());
}

TEST_F(Edits, KeysAndPressesOpenTheEditor) {
  Edit* e = make("x");
  EXPECT_TRUE(e->onKeyDown(113, 0, false));  // F2
  EXPECT_TRUE(e->onKeyDown(UI::KEY_NUMPAD_ENTER, 0, false));
  // Return is refused, so the request count stays at the two opened by the keys before it.
  EXPECT_FALSE(e->onKeyDown(UI::KEY_RETURN, 0, false));
  EXPECT_EQ(requests.size(), 2u);
  // Option without a default opens the editor like a plain press.
  setModifierKeys(0x40);
  EXPECT_TRUE(e->onMouseLeftPress(Point(5, 5), 0));
  EXPECT_EQ(requests.size(), 3u);
  e->minValue = 0;
  e->maxValue = 10;
  e->defaultValue = 2.5f;
  events.clear();
  // With a default set, the same press writes it instead of opening the editor. It is reported as
  // a commit with no "started" before it.
  EXPECT_TRUE(e->onMouseLeftPress(Point(5, 5), 0));
  EXPECT_EQ(requests.size(), 3u);
  EXPECT_EQ(e->getText(), String("2.5"));
  EXPECT_EQ(events, std::vector<std::string>({"committed"}));
  setModifierKeys(0);
  e->editable = false;
  e->onMouseLeftPress(Point(5, 5), 0);
  EXPECT_EQ(requests.size(), 3u);
}

TEST_F(Edits, AnEllipsizedTextShowsInFullAsTheToolTip) {
  Edit* e = make();
  e->setProperty<String>("ToolTip", String("Name of the preset"));
  e->ellipsize = true;
  e->setText("A very long preset name that cannot fit in the field");
  // Only the text window holds the shortened text. The tool tip takes over the full text while it
  // is cut, and returns to the ToolTip property once the text fits.
  const String shown = e->getTextWindow()->getText();
  EXPECT_TRUE(shown.EndsWith(String("\xE2\x80\xA6"))) << shown.StdString();
  EXPECT_EQ(e->getToolTipText(), String("A very long preset name that cannot fit in the field"));
  e->setText("Short");
  EXPECT_EQ(e->getTextWindow()->getText(), String("Short"));
  EXPECT_EQ(e->getToolTipText(), String("Name of the preset"));
}

TEST_F(Edits, TheFieldDimsAndPlacesItsText) {
  Edit* e = make("Left");
  EXPECT_EQ(e->getCursor().getKind(), static_cast<unsigned>(UI::Cursor::IBeam));
  EXPECT_TRUE(e->isTextEntry());
  e->layoutChildren();
  EXPECT_EQ(e->getTextWindow()->getRect().left, 3);
  e->alignment = 2;
  e->layoutChildren();
  // Right edges are inclusive, so the last column of a width of 120 is 119, and the margin of 3
  // puts the text's edge at 116.
  EXPECT_EQ(e->getTextWindow()->getRect().right, 120 - 3 - 1);
  e->setEnabled(false);
  EXPECT_EQ(e->getGroupAlpha(), 120);
  e->setEnabled(true);
  EXPECT_EQ(e->getGroupAlpha(), 255);
  e->setProperty<unsigned int>("Text Color", 0xFF102030u);
  EXPECT_EQ(e->getTextWindow()->getColor(), 0xFF102030u);
  EXPECT_TRUE(e->getDrawBorder());
  e->setProperty<bool>("Draw Fill", true);
  EXPECT_TRUE(e->getDrawFill());
}

}  // namespace
