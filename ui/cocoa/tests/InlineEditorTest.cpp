/*
 * Drives the blocking inline text editor with scripted input. Each test queues keys, mouse events
 * or callbacks first and then calls editTextInline, which works through that script while it runs,
 * returns true for a commit and false for a cancel, and leaves the resulting text in the request.
 * Callbacks queued between the keys run in the middle of the edit, so they can look at the open
 * field or disturb its window. Order in the queue therefore matters: whatever is queued after the
 * key that ends the edit is left for later event processing.
 */
#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "TsBase/Util/Pasteboard.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/core/RunLoop.h"
#include "ui/core/tests/FrameFixture.h"

using namespace frame_test;
using UI::Point;
using UI::Rect;
using UI::Native::ScriptedEvent;

namespace {

class InlineEditorTest : public FrameFixture {
 protected:
  InlineEditorTest() : FrameFixture(true) { frame->setDrawEnabled(true); }

  // The centre matters to several tests: with the default width of 100 the field starts at x = 50,
  // so a press at (10,10) falls outside it.
  UI::Native::InlineEditRequest request(const char* text) {
    UI::Native::InlineEditRequest r;
    r.frame = frame;
    r.centre = Point(100, 50);
    r.text = text;
    return r;
  }
  // Types a key into the host window (down and up).
  void type(unsigned short character, unsigned modifiers = 0, const char* text = nullptr) {
    for (ScriptedEvent::Kind kind : {ScriptedEvent::KeyDown, ScriptedEvent::KeyUp}) {
      ScriptedEvent e;
      e.kind = kind;
      e.target = host.get();
      e.key.hasCharacter = true;
      e.key.character = character;
      e.key.modifiers = modifiers;
      // Explicit text wins. Otherwise only printable ASCII without Command carries text: 'a'
      // brings "a", while 13, 127, 0xF702 or Command-z bring just their character code.
      if (text)
        e.key.text = text;
      else if (character >= 32 && character < 127 && !(modifiers & UI::Native::NativeCommand)) {
        const char t[2] = {static_cast<char>(character), 0};
        e.key.text = t;
      }
      // The event is moved into the queue, which is why each pass of the loop builds a new one.
      platform().queue(std::move(e));
    }
  }
  void typeText(const char* s) {
    for (const char* p = s; *p; ++p) type(static_cast<unsigned short>(*p));
  }
  // The marker makes a closed editor distinguishable from an open field with empty text.
  String fieldText() {
    Rect r;
    String t;
    return UI::Native::getInlineEditorState(r, t) ? t : String("<none>");
  }
};

}  // namespace

TEST_F(InlineEditorTest, EscapeCancelsAndKeepsTheTextReturnCommitsTheTypedText) {
  // The initial text is selected, so typing "Hi" replaces "Hello" instead of adding to it. A
  // cancel must leave "Hello" in the request.
  const struct {
    unsigned short end;
    bool committed;
    const char* result;
  } cases[] = {{27, false, "Hello"}, {13, true, "Hi"}, {3, true, "Hi"}, {9, true, "Hi"}};
  for (const auto& c : cases) {
    UI::Native::InlineEditRequest r = request("Hello");
    typeText("Hi");
    type(c.end);
    EXPECT_EQ(UI::Native::editTextInline(r), c.committed) << c.end;
    EXPECT_EQ(r.text, String(c.result)) << c.end;
    // Drops what the finished edit left unread, such as the key-up of the ending key, so the next
    // round starts with its own keys.
    platform().clearScript();
  }
}

TEST_F(InlineEditorTest, CommandKeysOtherThanTheClipboardOnesDoNothing) {
  // A different string is put on the pasteboard beforehand: if the copy did nothing, the paste
  // would give "Hellopasted".
  Util::SetPasteboardData(nullptr, checked_value<unsigned int>(), {}, String("pasted"));
  UI::Native::InlineEditRequest r = request("Hello");
  type('z', UI::Native::NativeCommand);
  platform().queueRun([this] { EXPECT_EQ(fieldText(), String("Hello")); });
  type('c', UI::Native::NativeCommand);  // the whole text is selected
  // Removes the selection, so the paste appends to "Hello". Pasting over the selection would give
  // "Hello" again and prove nothing.
  type(0xF72B);                          // end
  type('v', UI::Native::NativeCommand);
  type(13);
  EXPECT_TRUE(UI::Native::editTextInline(r));
  EXPECT_EQ(r.text, String("HelloHello"));
  EXPECT_EQ(Util::GetPasteboardString(nullptr, 100), String("Hello"));
}

TEST_F(InlineEditorTest, ARejectedLetterBlocksThePlainKeyButNotItsCapital) {
  UI::Native::InlineEditRequest r = request("");
  // Traced: 'b' is accepted, 'a' and '-' are dropped, 'A' gives "bA", left puts the caret between
  // the two, and backspace removes the 'b'.
  r.rejected = {'a', '-'};
  typeText("ba-");
  type('A', UI::Native::NativeShift);
  type(0xF702);  // left
  type(127);     // backspace
  type(13);
  EXPECT_TRUE(UI::Native::editTextInline(r));
  EXPECT_EQ(r.text, String("A"));
}

TEST_F(InlineEditorTest, APressElsewhereCommitsAndThenReachesItsWindow) {
  ProbeWindow* other = make(nullptr, "Other", 0, 0, 40, 40);
  (void)other;
  UI::Native::InlineEditRequest r = request("Start");
  typeText("X");
  platform().queueMouse(ScriptedEvent::LeftDown, host.get(), Point(10, 10));
  platform().queueMouse(ScriptedEvent::LeftUp, host.get(), Point(10, 10));
  const bool committed = UI::Native::editTextInline(r);
  // Logged before any further events are processed, so the expected order shows that the edit
  // returns before the press reaches the other window.
  log.push_back(committed ? "committed " + std::string(r.text.CStr()) : "cancelled");
  for (int i = 0; i < 4; ++i) UI::Native::processPendingEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"committed X", "Other:press(10,10)", "Other:release(10,10)"}));
}

// A tool window hands its keys on to its owner's window; an edit running
// in the tool window keeps them.
TEST_F(InlineEditorTest, KeysReachAnEditInAWindowThatForwardsItsKeys) {
  std::unique_ptr<RecordingHostWindow> owner = openHost("Owner", Rect(0, 199, 0, 99));
  host->setKeyForwardTarget(owner->getNativeView());
  std::vector<std::string> ownerKeys;
  ProbeWindow* listener = new ProbeWindow(owner->getFrame(), nullptr, "Listener", &ownerKeys);
  owner->getFrame()->setFocus(listener);
  UI::Native::InlineEditRequest r = request("Hello");
  typeText("Hi");
  type(13);
  // Ends an edit that never saw its Return.
  platform().queueMouse(ScriptedEvent::LeftDown, owner.get(), Point(5, 5));
  platform().queueMouse(ScriptedEvent::LeftUp, owner.get(), Point(5, 5));
  EXPECT_TRUE(UI::Native::editTextInline(r));
  // Tells the two endings apart: the press would commit as well, but with "Hello" if the keys had
  // gone to the owner.
  EXPECT_EQ(r.text, String("Hi"));
  // Once the edit is over the keys go to the owner again.
  type('x');
  for (int i = 0; i < 4; ++i) UI::Native::processPendingEvents();
  // Counts key entries only, since the press and release still queued after the Return may be
  // recorded too.
  EXPECT_TRUE(std::count_if(ownerKeys.begin(), ownerKeys.end(),
                            [](const std::string& e) { return e.find("key") != std::string::npos; }) > 0)
      << "the owner's window got no key after the edit";
  // The listener records into ownerKeys, which is destroyed before owner, so it has to go first.
  delete listener;
}

TEST_F(InlineEditorTest, APressInsideTheFieldMovesTheCaretAndKeepsEditing) {
  UI::Native::InlineEditRequest r = request("abc");
  // The field's position can be asked for only while the edit is running.
  platform().queueRun([this] {
    Rect field;
    String t;
    ASSERT_TRUE(UI::Native::getInlineEditorState(field, t));
    ScriptedEvent e;
    e.target = host.get();
    e.kind = ScriptedEvent::LeftDown;
    e.mouse.x = field.left + 1;  // before the first letter
    e.mouse.y = (field.top + field.bottom) / 2;
    // Even with a click count of 2 the press just places the caret; selecting the word would end
    // in "X" rather than "Xabc".
    e.mouse.clickCount = 2;
    // Delivered directly, because a queued press would come after the X and the Return already
    // waiting.
    platform().deliver(e);
  });
  typeText("X");
  type(13);
  EXPECT_TRUE(UI::Native::editTextInline(r));
  EXPECT_EQ(r.text, String("Xabc"));
}

TEST_F(InlineEditorTest, TheFieldIsAHundredPointsWideAroundTheCentre) {
  UI::Native::InlineEditRequest r = request("x");
  Rect field;
  platform().queueRun([&field] {
    String t;
    UI::Native::getInlineEditorState(field, t);
  });
  type(27);
  UI::Native::editTextInline(r);
  EXPECT_EQ(field.width(), 100);
  EXPECT_EQ(field.left, 50);
  // The added 1 accepts either rounding of the centre: 40 to 59 and 40 to 60 both give 50.
  EXPECT_EQ((field.top + field.bottom + 1) / 2, 50);
  r.width = checked_value<int>(61);
  platform().queueRun([&field] {
    String t;
    UI::Native::getInlineEditorState(field, t);
  });
  type(27);
  UI::Native::editTextInline(r);
  EXPECT_EQ(field.width(), 61);
  // Half of 61 rounds down to 30, so the left edge is at 70.
  EXPECT_EQ(field.left, 100 - 30);
}

TEST_F(InlineEditorTest, AnEditWhoseWindowIsTornDownEndsAsACancel) {
  UI::Native::InlineEditRequest r = request("Keep");
  typeText("New");
  // Runs after "New" has been typed, so getting "Keep" back shows that the typed text was
  // discarded.
  platform().queueRun([this] { host->close(); });
  // Should the edit not notice, the loop is stopped after a while and the
  // edit's answer shows it.
  bool fired = false;
  auto watchdog = std::make_shared<UI::RunLoopTimer>(UI::RunLoop::Clock::now() + std::chrono::seconds(2), 0.0,
                                                     [&fired](UI::RunLoopTimer&) {
                                                       fired = true;
                                                       UI::Native::stopEventLoop();
                                                     });
  UI::RunLoop::current()->addTimer(watchdog);
  EXPECT_FALSE(UI::Native::editTextInline(r));
  EXPECT_EQ(r.text, String("Keep"));
  EXPECT_FALSE(fired) << "the edit went on after its window was gone";
  // The timer's callback refers to a local variable and must not outlive this test.
  UI::RunLoop::current()->removeTimer(watchdog);
  UI::Native::MainLoop& loop = UI::Native::getPlatformSupport().getMainLoop();
  if (loop.isStopRequested()) loop.run();  // takes back the watchdog's stop
}

TEST_F(InlineEditorTest, LosingKeyStatusCommits) {
  std::unique_ptr<RecordingHostWindow> other = openHost("Other", Rect(0, 99, 0, 99));
  host->bringToFront(false, true);
  // Without key status to begin with, there would be nothing for the edit to lose.
  ASSERT_TRUE(UI::Native::isKeyWindow(host->getNativeView()));
  UI::Native::InlineEditRequest r = request("one");
  typeText("two");
  platform().queueRun([&other] { other->bringToFront(false, true); });
  EXPECT_TRUE(UI::Native::editTextInline(r));
  EXPECT_EQ(r.text, String("two"));
}

TEST_F(InlineEditorTest, AWorkersSendIsAnsweredWhileTheEditorRuns) {
  host->setCustomEventHandler([](unsigned long, unsigned long data) -> unsigned long { return data * 3; }, {5});
  // Zero stands for "no answer yet", which works because the expected answer is 14 * 3 = 42.
  std::atomic<unsigned long> result{0};
  std::thread worker;
  UI::Native::NativeView* view = host->getNativeView();
  platform().queueRun([&] {
    // Started from inside the edit, so the request arrives while the editor's own loop is running.
    // The pointer argument merely carries the number 14.
    worker = std::thread([&] { result = UI::Native::sendCustomEvent(view, 0, 5, reinterpret_cast<void*>(14)); });
  });
  std::function<void()> waitThenReturn;
  waitThenReturn = [&] {
    if (result == 0) {
      // Queues itself again until the answer is there; only then is Return typed, so the edit
      // cannot end before the worker has been served.
      platform().queueRun(waitThenReturn);
      return;
    }
    type(13);
  };
  platform().queueRun(waitThenReturn);
  UI::Native::InlineEditRequest r = request("v");
  EXPECT_TRUE(UI::Native::editTextInline(r));
  // A std::thread that is still joinable when destroyed terminates the program.
  worker.join();
  EXPECT_EQ(result, 42u);
}
