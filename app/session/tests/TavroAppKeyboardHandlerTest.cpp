/*
 * Checks which key runs which command, first in the handler's key table, then by pressing keys
 * through a host window, and last from the side of the menu. The fixture connects a recorder to
 * the ids of the application's table and the suite's table, so a key press shows up as an id in a
 * list and no real command is needed. The expected application bindings are written out once as
 * codes and serve both the table test and the recorders.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app-frame/CommandManager.h"
#include "app/session/TavroAppKeyboardHandler.h"
#include "controller/ParamMemory.h"
#include "ui/cocoa/FrameView.h"
#include "ui/core/Frame.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Command::TavroAppKeyboardHandler;

// The names follow the key labels in the cases below and not the platform's: kCtrl is its Command
// modifier and kSuper its Control. Swapping them would make Super+S save and leave Ctrl+S unbound.
constexpr unsigned kShift = UI::Native::NativeShift, kCtrl = UI::Native::NativeCommand,
                   kSuper = UI::Native::NativeControl, kAlt = UI::Native::NativeOption;

// The application's bindings as the menus and the documentation name them.
const std::map<unsigned, std::string> kAppBindings = {
    {0x1000004Eu, "File.NewProject"},     {0x1000004Fu, "File.OpenProject"},
    {0x10000053u, "File.SaveProject"},    {0x50000053u, "File.SaveProjectAs"},
    {0x70000053u, "File.SaveSessionAs"},  {0x10000049u, "File.ImportAudio"},
    {0x10000057u, "File.CloseProject"},   {0x100000BCu, "Edit.Preferences"},
    {0x10000045u, "File.ExportAudio"},    {0x1000005Au, "Edit.Undo"},
    {0x5000005Au, "Edit.Redo"},           {0x10000051u, "File.ExitApplication"},
    {0x00000020u, "Transport.PlayPause"}, {0x0000000Du, "Transport.Stop"},
    {0x0000004Eu, "Transport.TogglePlayheadFollow"}, {0x000000DBu, "Transport.SkipBack"},
    {0x000000DDu, "Transport.SkipForward"}, {0x0000004Cu, "Transport.ToggleTrackLoop"},
    {0x10000044u, "Audio.Show Dither"},
};

class AppKeyboardHandlerTest : public widget_test::HostedFixture {
 protected:
  // The handler keeps being asked about the support level through the pointer it gets here, so the
  // parameter must be built first, as the member order ensures. It starts at choice 0, "None".
  AppKeyboardHandlerTest() : support(0, {"None", "Minimal", "Full"}), handler(host.get(), &support) {
    // Built without a host or a parameter, just to read the suite's own key table.
    Command::TavroKeyboardHandler suite(nullptr, nullptr);
    std::vector<std::string> ids;
    for (const auto& row : kAppBindings) ids.push_back(row.second);
    for (const auto& row : suite.getKeyTable()) ids.push_back(row.second.StdString());
    for (const std::string& id : ids)
      canvas->getCommandManager()->connectCommand(String(id.c_str()), String(id.c_str()), nullptr, [this, id]() {
        // Returning true reports the command as handled.
        ran.push_back(id);
        return true;
      });
    host->setKeyHandlers(&handler, nullptr);
  }
  // The handler is a member and dies before the base class's host, so the host has to let go of it
  // here or it would keep a dangling pointer.
  ~AppKeyboardHandlerTest() override { host->setKeyHandlers(nullptr, nullptr); }

  // Must stay above the handler, which holds its address: members are built in this order and
  // destroyed in reverse.
  Controller::EnumParamMemory support;
  TavroAppKeyboardHandler handler;
  std::vector<std::string> ran;
};

TEST_F(AppKeyboardHandlerTest, TheApplicationBindingsJoinTheSuitesWithoutReplacingAny) {
  const Command::TavroKeyboardHandler suite(nullptr, nullptr);
  const auto& table = handler.getKeyTable();
  // The low byte of a code is the key and the high bits are the modifiers. S is 0x53; Ctrl adds
  // 0x10000000, Shift 0x40000000 and Alt 0x20000000, so Shift+Ctrl+S is 0x50000053 and with Alt it
  // is 0x70000053.
  for (const auto& [code, command] : kAppBindings) {
    const auto it = table.find(code);
    // Stops the test before the end iterator would be dereferenced below.
    ASSERT_NE(it, table.end()) << std::hex << code;
    EXPECT_EQ(it->second.StdString(), command) << std::hex << code;
  }
  for (const auto& [code, command] : suite.getKeyTable()) {
    const auto it = table.find(code);
    ASSERT_NE(it, table.end()) << std::hex << code;
    EXPECT_EQ(it->second, command) << std::hex << code;
  }
  // The sizes add up only if no code is in both tables. A shared code would take one entry instead
  // of two, and an extra binding would make the table larger than the sum.
  EXPECT_EQ(table.size(), kAppBindings.size() + suite.getKeyTable().size());
}

// Key presses through the platform at every keyboard support level: the
// application answers as at Full whatever the setting says.
TEST_F(AppKeyboardHandlerTest, KeysRunTheirCommandsAtEverySupportLevel) {
  struct Case {
    const char* what;
    // The character as the platform delivers it, so the cases with Shift use the capital letter as
    // well as the modifier.
    uint16_t character;
    unsigned modifiers;
    const char* command;  // empty: no command runs
  };
  const Case cases[] = {
      {"Ctrl+S", 's', kCtrl, "File.SaveProject"},
      {"Shift+Ctrl+S", 'S', kShift | kCtrl, "File.SaveProjectAs"},
      {"Shift+Alt+Ctrl+S", 'S', kShift | kAlt | kCtrl, "File.SaveSessionAs"},
      {"Alt+Ctrl+S (unbound)", 's', kAlt | kCtrl, ""},
      {"Super+S (Control, unbound)", 's', kSuper, ""},
      {"Ctrl+N", 'n', kCtrl, "File.NewProject"},
      {"N", 'n', 0, "Transport.TogglePlayheadFollow"},
      {"Ctrl+O", 'o', kCtrl, "File.OpenProject"},
      {"Ctrl+I", 'i', kCtrl, "File.ImportAudio"},
      {"Ctrl+W", 'w', kCtrl, "File.CloseProject"},
      {"Ctrl+comma", ',', kCtrl, "Edit.Preferences"},
      {"Ctrl+E", 'e', kCtrl, "File.ExportAudio"},
      {"Ctrl+Z", 'z', kCtrl, "Edit.Undo"},
      {"Shift+Ctrl+Z", 'Z', kShift | kCtrl, "Edit.Redo"},
      {"Ctrl+Q", 'q', kCtrl, "File.ExitApplication"},
      {"Space", ' ', 0, "Transport.PlayPause"},
      {"Return", 13, 0, "Transport.Stop"},
      {"[", '[', 0, "Transport.SkipBack"},
      {"]", ']', 0, "Transport.SkipForward"},
      {"L", 'l', 0, "Transport.ToggleTrackLoop"},
      {"Ctrl+D", 'd', kCtrl, "Audio.Show Dither"},
      {"D (the suite's)", 'd', 0, "Audio.Bypass Dither"},
      {"H (the suite's)", 'h', 0, "File.History"},
      {"comma (the suite's)", ',', 0, "Presets.Previous Preset"},
      {"X (unbound)", 'x', 0, ""},
  };
  for (unsigned level : {0u, 1u, 2u}) {
    support.set(level);
    // The stored choice changes from 0 to 2, but the handler reports 2 each time.
    EXPECT_EQ(handler.getKeyboardSupportLevel(), 2u);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at level " + std::to_string(level));
      ran.clear();
      pressKey(c.character, c.modifiers);
      // The whole list is compared, so a key that runs a second command fails, and so does an
      // unbound key that runs one.
      EXPECT_EQ(ran, *c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{});
    }
  }
}

TEST(AppKeyboardBindings, MenuCommandsFindTheirKeys) {
  // Looking up a binding needs neither a host nor a support setting.
  const TavroAppKeyboardHandler handler(nullptr, nullptr);
  const struct {
    unsigned index;
    const char* command;
    unsigned key;
  } cases[] = {
      {0, "File.NewProject", 0x1000004Eu},     {1, "File.OpenProject", 0x1000004Fu},
      {2, "File.ClearRecentProjects", 0},      {3, "File.SaveProject", 0x10000053u},
      {4, "File.SaveProjectAs", 0x50000053u},  {5, "File.SaveSessionAs", 0x70000053u},
      {6, "File.ImportAudio", 0x10000049u},    {7, "File.ExportAudio", 0x10000045u},
      {8, "File.CloseProject", 0x10000057u},   {9, "File.ExitApplication", 0x10000051u},
      {10, "Edit.Preferences", 0x100000BCu},   {11, "Edit.Undo", 0x1000005Au},
      {12, "Edit.Redo", 0x5000005Au},          {13, "", 0},
      {0xFFFFFFFFu, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // The index is checked in two steps, to the command id and to the key code. Key 0 means no
    // binding: index 2 has a command without a key, while 13 and 0xFFFFFFFF lie outside the menu's
    // 0 to 12 and have neither.
    EXPECT_EQ(Command::menuCommandId(c.index).StdString(), c.command);
    EXPECT_EQ(handler.keyBindingForMenuCommand(c.index), c.key) << std::hex << c.key;
  }
}

}  // namespace
