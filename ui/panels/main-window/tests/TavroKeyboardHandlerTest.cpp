/*
 * Tests the keyboard handler alone, with recording commands in place of a main window's. Scripted
 * key presses go through the host to the handler, then to the frame with its two probe windows,
 * and last to a probe after the frame; whoever is offered a key notes it. The tests read those
 * notes to tell whether a key ran a command, was taken by the frame, fell through or went to the
 * host. The notes pile up in the fixture, so a loop must clear them before each press.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app-frame/CommandManager.h"
#include "controller/ParamMemory.h"
#include "ui/cocoa/FrameView.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/panels/main-window/TavroKeyboardHandler.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Command::TavroKeyboardHandler;
using UI::Native::ScriptedEvent;

// kCtrl is the platform's Command modifier and kSuper its Control modifier. Command+R therefore
// runs the Ctrl+R binding, while Control+R does not.
constexpr unsigned kShift = UI::Native::NativeShift, kCtrl = UI::Native::NativeCommand,
                   kSuper = UI::Native::NativeControl, kAlt = UI::Native::NativeOption;
constexpr uint16_t kTab = 9, kReturn = 13, kKeypadEnter = 3, kLeft = 0xF702, kF1 = 0xF704;

// Takes no key; records the key downs it is offered.
class KeyProbe : public UI::Window {
 public:
  using UI::Window::Window;
  // Returning false lets the key travel on, so a key that falls through is seen by the focused
  // probe and by the handler after the frame.
  bool onKeyDown(unsigned key, unsigned, bool) override {
    keys.push_back(key);
    return false;
  }
  std::vector<unsigned> keys;
};

// The handler after the frame: it sees a key only when nobody took it and
// it was not passed on.
class AfterProbe : public UI::KeyboardMessageHandler {
 public:
  bool handleKeyMessage(int, unsigned uKind, unsigned uKeyCode, signed char, unsigned, bool, bool&) override {
    if (uKind == UI::KeyDown) keys.push_back(uKeyCode);
    return false;
  }
  std::vector<unsigned> keys;
};

// The ids must equal those in the handler's table letter for letter, "FIle.Options" included, or a
// bound key finds no command to run.
const char* const kCommands[] = {"File.History",
                                 "FIle.Options",
                                 "File.Preset Browser",
                                 "File.Help",
                                 "Presets.Next Preset",
                                 "Presets.Previous Preset",
                                 "Audio.Bypass Dither",
                                 "Audio.Bypass",
                                 "Audio.Auto Match Effective Gain",
                                 "Audio.Sum to Mono",
                                 "Audio.Left/Right Swap",
                                 "Audio.Bypass Codec Preview",
                                 "Audio.Show Codec Preview"};

class KeyboardHandlerTest : public widget_test::HostedFixture {
 protected:
  // The support parameter is declared before the handler, so it is built first and destroyed last;
  // the handler holds its address. Level 2, Full, is the starting level for tests that set none.
  KeyboardHandlerTest() : support(2, {"None", "Minimal", "Full"}), handler(host.get(), &support) {
    for (const char* id : kCommands)
      canvas->getCommandManager()->connectCommand(id, id, nullptr, [this, id]() {
        // Captures the id by value: the loop variable is gone when the command runs, but the
        // string literal it points to stays.
        ran.push_back(id);
        return true;
      });
    first = new KeyProbe(frame, root, "First");
    first->setBounds(0, 0, 20, 20);
    second = new KeyProbe(frame, root, "Second");
    second->setBounds(30, 0, 20, 20);
    frame->setTabOrder({first, second});
    host->setKeyHandlers(&handler, &after);
    handler.keysIgnored.connect(&handler, [this]() { ++ignored; });
  }
  // The host belongs to the base class and outlives the handler and the probe, so it has to let go
  // of both before these members are destroyed.
  ~KeyboardHandlerTest() override { host->setKeyHandlers(nullptr, nullptr); }

  // Joins both windows' keys, first's before second's and not in order of time. A key that reached
  // the wrong window therefore still shows up.
  std::vector<unsigned> frameKeys() const {
    std::vector<unsigned> all = first->keys;
    all.insert(all.end(), second->keys.begin(), second->keys.end());
    return all;
  }
  void clear() {
    ran.clear();
    first->keys.clear();
    second->keys.clear();
    after.keys.clear();
    ignored = 0;
  }

  Controller::EnumParamMemory support;
  TavroKeyboardHandler handler;
  AfterProbe after;
  KeyProbe* first = nullptr;
  KeyProbe* second = nullptr;
  std::vector<std::string> ran;
  int ignored = 0;
};

// The rows are compared in order, by rising code, so the modified R, 0x10000052, comes last. A
// binding added to the handler fails this test until it is listed here.
TEST_F(KeyboardHandlerTest, TheTableBindsItsThirteenCodes) {
  EXPECT_EQ(handler.getName(), String("TavroKeyboardHandler"));
  const std::vector<std::pair<unsigned, std::string>> expected = {
      {66, "Audio.Bypass"},         {68, "Audio.Bypass Dither"},        {70, "Audio.Left/Right Swap"},
      {71, "Audio.Auto Match Effective Gain"}, {72, "File.History"},   {77, "Audio.Sum to Mono"},
      {79, "FIle.Options"},         {80, "File.Preset Browser"},        {82, "Audio.Bypass Codec Preview"},
      {112, "File.Help"},           {188, "Presets.Previous Preset"},   {190, "Presets.Next Preset"},
      {0x10000052u, "Audio.Show Codec Preview"}};
  std::vector<std::pair<unsigned, std::string>> table;
  for (const auto& row : handler.getKeyTable()) table.emplace_back(row.first, row.second.StdString());
  EXPECT_EQ(table, expected);
}

// Each modifier sets one of the top four bits: flag 0x20 gives 0x10000000, the option argument
// 0x20000000, flag 0x10 gives 0x40000000 and flag 0x08 gives 0x80000000. In the last case all four
// are set and the key 0x11042 loses its bit 16, which leaves 0xF0001042.
TEST_F(KeyboardHandlerTest, BindingCodesCarryTheModifiersAboveTheKey) {
  struct Case {
    unsigned key, flags;
    bool option;
    unsigned code;
  };
  for (const Case& c : {Case{66, 0, false, 66}, Case{82, 0x20, false, 0x10000052u}, Case{66, 0x10, false, 0x40000042u},
                        Case{66, 0x08, false, 0x80000042u}, Case{66, 0, true, 0x20000042u},
                        Case{0x11042, 0x38, true, 0xF0001042u}}) {
    EXPECT_EQ(TavroKeyboardHandler::bindingCode(c.key, c.flags, c.option), c.code) << std::hex << c.code;
  }
}

// Each key press through the platform, at each support level: which command
// ran, whether the focused window and the handler after the frame were
// offered the key, whether the frame took it (Tab moves the focus), or
// whether it was passed on to the host (nobody else saw it).
TEST_F(KeyboardHandlerTest, KeysRunTheirCommandsAtEachSupportLevel) {
  enum Outcome { Runs, ToFrame, FrameTakes, PassedOn };
  struct Case {
    unsigned level;
    const char* what;
    uint16_t character;
    unsigned modifiers;
    Outcome outcome;
    const char* command;
  };
  // At Minimal the frame still gets Tab, the left arrow and the keypad's Enter, while Return and
  // the letters go to the host. At None even Tab goes to the host. Level 3 lies beyond the three
  // named levels and acts as Full.
  const Case cases[] = {
      {2, "B", 'b', 0, Runs, "Audio.Bypass"},
      {2, "Shift+B", 'B', kShift, ToFrame, ""},
      {2, "Ctrl+B", 'b', kCtrl, ToFrame, ""},
      {2, "Alt+B", 'b', kAlt, ToFrame, ""},
      {2, "R", 'r', 0, Runs, "Audio.Bypass Codec Preview"},
      {2, "Ctrl+R (Command)", 'r', kCtrl, Runs, "Audio.Show Codec Preview"},
      {2, "Super+R (Control)", 'r', kSuper, ToFrame, ""},
      {2, "Ctrl+Alt+R", 'r', kCtrl | kAlt, ToFrame, ""},
      {2, "H", 'h', 0, Runs, "File.History"},
      {2, "O", 'o', 0, Runs, "FIle.Options"},
      {2, "P", 'p', 0, Runs, "File.Preset Browser"},
      {2, "F1", kF1, 0, Runs, "File.Help"},
      {2, "full stop", '.', 0, Runs, "Presets.Next Preset"},
      {2, "comma", ',', 0, Runs, "Presets.Previous Preset"},
      {2, "D", 'd', 0, Runs, "Audio.Bypass Dither"},
      {2, "G", 'g', 0, Runs, "Audio.Auto Match Effective Gain"},
      {2, "M", 'm', 0, Runs, "Audio.Sum to Mono"},
      {2, "F", 'f', 0, Runs, "Audio.Left/Right Swap"},
      {2, "Tab", kTab, 0, FrameTakes, ""},
      {2, "X (unbound)", 'x', 0, ToFrame, ""},
      {1, "B at Minimal", 'b', 0, PassedOn, ""},
      {1, "Ctrl+R at Minimal", 'r', kCtrl, PassedOn, ""},
      {1, "Return at Minimal", kReturn, 0, PassedOn, ""},
      {1, "Tab at Minimal", kTab, 0, FrameTakes, ""},
      {1, "Shift+Tab at Minimal", kTab, kShift, FrameTakes, ""},
      {1, "Left at Minimal", kLeft, 0, ToFrame, ""},
      {1, "keypad Enter at Minimal", kKeypadEnter, 0, ToFrame, ""},
      {0, "B at None", 'b', 0, PassedOn, ""},
      {0, "Tab at None", kTab, 0, PassedOn, ""},
      {0, "Ctrl+R at None", 'r', kCtrl, PassedOn, ""},
      {3, "B at an unknown level (as Full)", 'b', 0, Runs, "Audio.Bypass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support.set(c.level);
    // Focus is put back for every case, because the Tab cases may have moved it. The notes are
    // cleared after that, just before the press.
    frame->setFocus(first);
    clear();
    pressKey(c.character, c.modifiers);
    EXPECT_EQ(ran, c.outcome == Runs ? std::vector<std::string>{c.command} : std::vector<std::string>{});
    const unsigned key = UI::characterToKeyCode(c.character);
    // Only ToFrame expects the key, once in each probe. For the other three outcomes both lists
    // must be empty, whether the key was used, taken or passed on.
    const std::vector<unsigned> offered = c.outcome == ToFrame ? std::vector<unsigned>{key} : std::vector<unsigned>{};
    EXPECT_EQ(after.keys, offered) << "the key reached the handler after the frame";
    EXPECT_EQ(frameKeys(), offered) << "the key reached the focused window";
    // The signal depends on the level alone: at None it fires for Tab as well as for B, and a key
    // passed on at Minimal does not raise it.
    EXPECT_EQ(ignored, c.level == 0 ? 1 : 0);
  }
}

TEST_F(KeyboardHandlerTest, TabAtMinimalMovesTheFocus) {
  support.set(1);
  frame->setFocus(first);
  pressKey(kTab);  // shows the focus indicator on the focused window
  pressKey(kTab);
  EXPECT_EQ(frame->getFocusWindow(), second);
  pressKey('b');
  EXPECT_TRUE(second->keys.empty()) << "B went to the host, not to the focused window";
  EXPECT_TRUE(ran.empty());
}

// Level 0 and 1 pass a B key-down on to the host, so these messages must be told apart by kind
// before the level is applied: pass-on stays false and keysIgnored stays silent. The last delivery
// repeats the check through the platform's path.
TEST_F(KeyboardHandlerTest, AKeyUpRunsNothingAndTouchesNothing) {
  for (unsigned level : {0u, 1u, 2u}) {
    support.set(level);
    clear();
    bool passOn = false;
    EXPECT_FALSE(handler.handleKeyMessage(0, UI::KeyUp, 66, 'B', 0, false, passOn));
    EXPECT_FALSE(handler.handleKeyMessage(1, UI::KeyCharacter, 66, 'b', 0, false, passOn));
    EXPECT_FALSE(passOn);
    EXPECT_EQ(ignored, 0);
    deliverKey(ScriptedEvent::KeyUp, 'b', 0);
    EXPECT_TRUE(ran.empty());
  }
}

// This system's own rule: a key whose command runs is used up, whatever the
// command answers (the quit command answers false): the frame and the
// handler after it never see it (a second handler or the menu's key
// equivalent would run the command again). A disabled command, or one
// nobody handles, leaves the key to the frame.
TEST_F(KeyboardHandlerTest, AKeyIsUsedUpOnceItsCommandRuns) {
  Command::CommandManager* commands = canvas->getCommandManager();
  // The fixture has already connected this id, so it is removed first; only the version that
  // answers false is left to run.
  commands->unregisterCommand("Audio.Sum to Mono");
  commands->connectCommand("Audio.Sum to Mono", "Audio.Sum to Mono", nullptr, [this]() {
    ran.push_back("answered false");
    return false;
  });
  commands->setCommandEnabled("Audio.Bypass", false);
  commands->unregisterCommand("Audio.Left/Right Swap");
  // Registered but with nothing connected: the command exists, yet nobody handles it.
  commands->registerCommand("Audio.Left/Right Swap", {});
  const struct {
    const char* what;
    uint16_t character;
    bool used;
    const char* ran;
  } cases[] = {
      {"a command that answers false", 'm', true, "answered false"},
      {"a command that answers true", 'g', true, "Audio.Auto Match Effective Gain"},
      {"a disabled command", 'b', false, nullptr},
      {"a command nobody handles", 'f', false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    frame->setFocus(first);
    clear();
    pressKey(c.character);
    const std::vector<std::string> once = c.ran ? std::vector<std::string>{c.ran} : std::vector<std::string>{};
    EXPECT_EQ(ran, once) << "the command ran as often as this";
    const unsigned key = UI::characterToKeyCode(c.character);
    const std::vector<unsigned> offered = c.used ? std::vector<unsigned>{} : std::vector<unsigned>{key};
    EXPECT_EQ(frameKeys(), offered) << "the key reached the focused window";
    EXPECT_EQ(after.keys, offered) << "the key reached the handler after the frame";
    bool passOn = false;
    // Asks the handler directly for its answer. This call runs a usable command a second time, so
    // it has to come after the check of how often the press ran it.
    EXPECT_EQ(handler.handleKeyMessage(0, UI::KeyDown, key, 0, 0, false, passOn), c.used);
    EXPECT_FALSE(passOn);
  }
}

TEST_F(KeyboardHandlerTest, ABindingWithoutItsCommandLeavesTheKeyToTheFrame) {
  canvas->getCommandManager()->unregisterCommand("Audio.Bypass");
  bool passOn = false;
  EXPECT_FALSE(handler.handleKeyMessage(0, UI::KeyDown, 66, 'B', 0, false, passOn));
  EXPECT_FALSE(passOn);
  // With neither host nor parameter the level reads as Full, but there is no way to a command, so
  // the bound key B is left alone and not passed on.
  TavroKeyboardHandler hostless(nullptr, nullptr);
  EXPECT_EQ(hostless.getKeyboardSupportLevel(), 2u) << "Full without a controller";
  EXPECT_FALSE(hostless.handleKeyMessage(0, UI::KeyDown, 66, 'B', 0, false, passOn));
  EXPECT_TRUE(ran.empty());
}

}  // namespace
