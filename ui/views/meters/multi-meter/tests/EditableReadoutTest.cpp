/*
 * Checks how a readout turns typed text into a parameter value and how its label follows that
 * parameter. Text reaches it by three routes: straight through commitText, through a replaced
 * inline editor after a double click, and through scripted key and mouse events fed to the
 * in-canvas editor. The parameter counts sets and gesture brackets, and the first fixture collects
 * the undo descriptions, so the tests can tell a refused text from a silent set. A readout is
 * deleted before the parameter it was given leaves scope.
 */
#include <string>
#include <vector>

#include "ui/views/meters/multi-meter/EditableReadout.h"
#include "ui/views/meters/multi-meter/tests/CrossoverTestSupport.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using crossover_test::FrequencyParam;

class EditableReadouts : public widget_test::WidgetFixture {
 protected:
  EditableReadouts() { useTestFonts(); }
  // The editor is set by a free function, not per readout, and a test's lambda refers to that
  // test's locals, so an empty one takes its place when the test ends.
  ~EditableReadouts() override { UI::setInlineEditor(UI::InlineEditor()); }
  UI::EditableReadout* make(Controller::FloatParam* param, const char* units = "Hz") {
    auto* r = new UI::EditableReadout(frame, root, "Low Editable Readout", param);
    r->setBounds(40, 70, 50, 16);
    r->setUnits(String(units));
    r->updateText();
    r->undoDescription.connect([this](const String& text) { undo.push_back(text.StdString()); });
    return r;
  }
  std::vector<std::string> undo;
};

TEST_F(EditableReadouts, TypedFrequenciesTakeAKiloSuffixAndAHzSuffixWithoutBlanks) {
  const struct {
    const char* typed;
    float value;  // 120 when the text changes nothing
  } cases[] = {
      {"1.5k", 1500.0f},  {"1.5K", 1500.0f},     {"1.5khz", 1500.0f},  {"1.5KHZ", 1500.0f}, {"250hz", 250.0f},
      {"  250Hz ", 250.0f}, {"250", 250.0f},     {"1e9", 20000.0f},    {"-5", 20.0f},       {"1.5 kHz", 120.0f},
      {"250 Hz", 120.0f}, {"nan", 120.0f},       {"nank", 120.0f},     {"", 120.0f},        {"k", 120.0f},
      {"hz", 120.0f},     {"abc", 120.0f},       {"120", 120.0f},      {"0.12k", 120.0f},   {"1.5kk", 120.0f},
  };
  // 120 is both the starting value and the mark for no change. "1e9" is limited to 20000 and "-5"
  // to 20, the ends of the parameter's range, while "0.12k" parses to 120 and so counts as no
  // change.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    FrequencyParam param(120.0f);
    UI::EditableReadout* r = make(&param);
    r->setProperty<String>("UndoPrefix", String("Low Crossover: "));
    undo.clear();
    const bool changed = c.value != 120.0f;
    EXPECT_EQ(r->commitText(String(c.typed)), changed);
    EXPECT_EQ(param.get(), c.value);
    if (changed) {
      EXPECT_EQ(undo, std::vector<std::string>{"Low Crossover: " + String("%1").Arg(c.value, 1).StdString() + "Hz"});
      // setsInGesture goes up only while the parameter is grabbed, so one begin, one end and one
      // such set together show that the value was set between the brackets.
      EXPECT_EQ(param.begins, 1);
      EXPECT_EQ(param.ends, 1);
      EXPECT_EQ(param.setsInGesture, 1) << "set as one gesture";
    } else {
      EXPECT_TRUE(undo.empty());
      // Counting sets catches a write of the same value, which get() could not show.
      EXPECT_EQ(param.sets, 0);
      EXPECT_EQ(param.begins, 0);
    }
    delete r;
  }
}

// The value with one decimal directly followed by the units, following the
// parameter; inside a gesture already held only the value is set.
TEST_F(EditableReadouts, TheTextShowsOneDecimalAndTheUnitsAndFollowsTheParameter) {
  FrequencyParam param(120.0f);
  UI::EditableReadout* r = make(&param);
  EXPECT_EQ(r->getLabel()->getText(), String("120.0Hz"));
  EXPECT_EQ(r->getLabel()->getName(), String("Low Editable Readout Text"));
  EXPECT_EQ(r->getLabel()->getProperty<unsigned>("Color").value_or(0u), 0xFFFFFFFFu);
  param.set(2345.67f);
  EXPECT_EQ(r->getLabel()->getText(), String("2345.7Hz"));
  param.grabbed = true;
  EXPECT_TRUE(r->commitText(String("1k")));
  EXPECT_EQ(param.begins, 0) << "a held gesture is not bracketed again";
  EXPECT_EQ(r->getLabel()->getText(), String("1000.0Hz"));
  delete r;
  FrequencyParam plain(120.0f);
  r = make(&plain, "");
  EXPECT_EQ(r->getLabel()->getText(), String("120.0"));
  EXPECT_TRUE(r->commitText(String("2k")));
  EXPECT_EQ(undo.back(), "2000.0") << "no prefix, no units";
  delete r;
}

// A double click runs the in-canvas editor centred over the text, 15 pixels
// wider than the readout; a committed text is applied, a cancelled one not.
TEST_F(EditableReadouts, ADoubleClickEditsInPlace) {
  FrequencyParam param(120.0f);
  UI::EditableReadout* r = make(&param);
  std::vector<UI::InlineEdit> seen;
  bool commit = true;
  // The replacement keeps a copy of the request as it arrived, then answers with its own text; the
  // returned flag says whether the edit is committed.
  UI::setInlineEditor([&](UI::InlineEdit& e) {
    seen.push_back(e);
    e.text = String("2.5k");
    return commit;
  });
  const int tw = UI::Text::measureText(frame, String("120.0Hz"), checked_value<unsigned int>(0u)).width;
  ASSERT_GT(tw, 20);
  EXPECT_TRUE(mouse(UI::MouseLeftDoubleClick, 45, 75));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].frame, frame);
  // Half the text's width from the left edge, and one pixel above the middle of the height: 70 + 8
  // - 1 = 77.
  EXPECT_EQ(seen[0].centre, UI::Point(40 + tw / 2, 70 + 16 / 2 - 1));
  EXPECT_EQ(seen[0].text, String("120.0Hz"));
  EXPECT_EQ(seen[0].width.get(), 65);
  EXPECT_EQ(seen[0].alignment, 1);
  EXPECT_TRUE(seen[0].rejected.empty());
  EXPECT_EQ(param.get(), 2500.0f);
  commit = false;
  EXPECT_TRUE(r->onMouseLeftDoubleClick(UI::Point(3, 3), 0));
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(param.get(), 2500.0f) << "a cancelled edit changes nothing";
  EXPECT_EQ(undo.size(), 1u);
  delete r;
}

// Without a parameter the readout shows nothing and edits nothing.
TEST_F(EditableReadouts, ANullParameterIsRefused) {
  int edits = 0;
  // This editor would commit at once, so a count of 0 shows that it was never opened, although the
  // double click still returns true.
  UI::setInlineEditor([&edits](UI::InlineEdit&) { return ++edits, true; });
  UI::EditableReadout* r = make(nullptr);
  EXPECT_EQ(r->getLabel()->getText(), String());
  EXPECT_TRUE(r->onMouseLeftDoubleClick(UI::Point(3, 3), 0));
  EXPECT_FALSE(r->commitText(String("1k")));
  EXPECT_EQ(edits, 0);
  EXPECT_TRUE(undo.empty());
  delete r;
}

// The real in-canvas editor: Return, keypad Enter and a press outside the
// field commit the typed text, Escape cancels it.
class EditableReadoutsHosted : public widget_test::HostedFixture {};

TEST_F(EditableReadoutsHosted, ReturnEnterOrAPressOutsideCommitsAndEscapeCancels) {
  useTestFonts();
  using UI::Native::ScriptedEvent;
  const struct {
    const char* what;
    unsigned short end;  // 0: a press outside the field
    float value;
  } cases[] = {{"Return", 13, 1500.0f}, {"Enter", 3, 1500.0f}, {"a press outside", 0, 1500.0f}, {"Escape", 27, 120.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FrequencyParam param(120.0f);
    auto* r = new UI::EditableReadout(frame, root, "Readout", &param);
    r->setBounds(40, 70, 50, 16);
    // Queues a key press and release. Only characters 32 to 126 carry text as well; 13, 3 and 27
    // go as bare characters.
    auto type = [this](unsigned short character) {
      for (ScriptedEvent::Kind kind : {ScriptedEvent::KeyDown, ScriptedEvent::KeyUp}) {
        ScriptedEvent e;
        e.kind = kind;
        e.target = host.get();
        e.key.hasCharacter = true;
        e.key.character = character;
        if (character >= 32 && character < 127) {
          const char t[2] = {static_cast<char>(character), 0};
          e.key.text = t;
        }
        platform().queue(std::move(e));
      }
    };
    // The whole script is queued before beginEdit. 1500 comes out only if the typed text replaces
    // the shown "120.0Hz" rather than being added to it.
    for (const char* p = "1.5k"; *p; ++p) type(static_cast<unsigned short>(*p));
    if (c.end) {
      type(c.end);
    } else {
      platform().queueMouse(ScriptedEvent::LeftDown, host.get(), UI::Point(300, 250));
      platform().queueMouse(ScriptedEvent::LeftUp, host.get(), UI::Point(300, 250));
    }
    r->beginEdit();
    EXPECT_EQ(param.get(), c.value);
    // Leftover script entries are dropped and pending events worked off before the readout goes,
    // so that one case does not feed input to the next.
    platform().clearScript();
    for (int i = 0; i < 4; ++i) UI::Native::processPendingEvents();
    delete r;
  }
}

}  // namespace
