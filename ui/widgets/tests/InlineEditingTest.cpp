/*
 * Edits fields through the platform's inline editor with keys queued in advance. The editor has
 * finished by the time beginInlineEdit() returns, so a test queues its whole input first, ending
 * with the Return or Escape that closes it.
 */
#include <string>

#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Native::ScriptedEvent;

// Fields edited through the platform's own inline editor, typed into with
// the headless window server's script.
class InlineEditing : public widget_test::HostedFixture {
 protected:
  InlineEditing() { useTestFonts(); }
  // Each character needs a key down and a key up. Printable ones, 32 to 126, also carry text;
  // Return (13) and Escape (27) carry only the character.
  void type(unsigned short character) {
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
  }
  void typeText(const char* s) {
    for (const char* p = s; *p; ++p) type(static_cast<unsigned short>(*p));
  }
};

TEST_F(InlineEditing, ATypedNumberIsClampedWhenTheEditorCommits) {
  UI::Edit* e = new UI::Edit(frame, root, "Gain Edit", String("12.0"));
  e->setBounds(40, 30, 120, 20);
  e->minValue = 0;
  e->maxValue = 100;
  typeText("150");
  type(13);  // Return
  e->beginInlineEdit();
  // The typed 150 is clamped to the maximum and written with one decimal.
  EXPECT_EQ(e->getText(), String("100.0"));
  ASSERT_TRUE(e->getValue().valid());
  EXPECT_FLOAT_EQ(e->getValue().get(), 100.0f);
}

TEST_F(InlineEditing, EscapeKeepsTheField) {
  UI::Edit* e = new UI::Edit(frame, root, "Name Edit", String("Mastered"));
  e->setBounds(40, 30, 120, 20);
  typeText("xyz");
  type(27);
  e->beginInlineEdit();
  EXPECT_EQ(e->getText(), String("Mastered"));
}

}  // namespace
