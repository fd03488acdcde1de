#include "ui/panels/main-window/TavroKeyboardHandler.h"

#include "app-frame/CommandManager.h"
#include "controller/Param.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Canvas.h"
#include "ui/design/mode/Design.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"

namespace Command {

namespace {

constexpr unsigned kTab = 9, kLeft = 37, kDown = 40, kKeypadEnter = 4096;

bool keepsMinimalSupport(unsigned key) { return key == kTab || (key >= kLeft && key <= kDown) || key == kKeypadEnter; }

}  // namespace

TavroKeyboardHandler::TavroKeyboardHandler(UI::Native::HostWindow* host, Controller::EnumParam* keyboardSupport)
    : Object(String("TavroKeyboardHandler")), host(host), keyboardSupport(keyboardSupport) {
  const struct {
    unsigned code;
    const char* command;
  } rows[] = {
      {72, "File.History"},
      {79, "FIle.Options"},
      {80, "File.Preset Browser"},
      {112, "File.Help"},
      {190, "Presets.Next Preset"},
      {188, "Presets.Previous Preset"},
      {68, "Audio.Bypass Dither"},
      {66, "Audio.Bypass"},
      {71, "Audio.Auto Match Effective Gain"},
      {77, "Audio.Sum to Mono"},
      {70, "Audio.Left/Right Swap"},
      {82, "Audio.Bypass Codec Preview"},
      {kCommand | 82, "Audio.Show Codec Preview"},
  };
  for (const auto& row : rows) keyTable.emplace(row.code, String(row.command));
}

TavroKeyboardHandler::~TavroKeyboardHandler() = default;

unsigned TavroKeyboardHandler::getKeyboardSupportLevel() {
  return keyboardSupport ? keyboardSupport->get() : static_cast<unsigned>(kSupportFull);
}

unsigned TavroKeyboardHandler::bindingCode(unsigned keyCode, unsigned modifierFlags, bool option) {
  unsigned code = keyCode & 0xFFFFu;
  if (modifierFlags & UI::EventFlagCommand) code |= kCommand;
  if (option) code |= kOption;
  if (modifierFlags & UI::EventFlagShift) code |= kShift;
  if (modifierFlags & UI::EventFlagControl) code |= kControl;
  return code;
}

bool TavroKeyboardHandler::handleKeyMessage(int, unsigned uKind, unsigned uKeyCode, signed char, unsigned uModifiers,
                                            bool, bool& bPassOn) {
  // Only a press runs a command; key-ups and character messages never do.
  if (uKind != UI::KeyDown) return false;
  UI::Frame* frame = host ? host->getFrame() : nullptr;
  if (frame && frame->getDesign() && frame->getDesign()->isActive()) return false;

  switch (getKeyboardSupportLevel()) {
    case kSupportNone:
      bPassOn = true;
      keysIgnored();
      return false;
    case kSupportMinimal:
      if (!keepsMinimalSupport(uKeyCode)) {
        bPassOn = true;
        return false;
      }
      break;
    default:
      break;
  }

  // Option is not among the message's flags: the platform answers it from
  // the event being handled.
  const auto it = keyTable.find(bindingCode(uKeyCode, uModifiers, UI::isAltKeyDown()));
  if (it == keyTable.end()) return false;
  UI::Canvas* canvas = host ? host->getCanvas() : nullptr;
  CommandManager* commands = canvas ? canvas->getCommandManager() : nullptr;
  // A command that runs uses the key up, whatever it reports: its answer
  // says whether it did its work (a quit request answers false), and a key
  // passed on would run the same command again through the menu's key
  // equivalent. A disabled or missing command leaves the key to the others.
  if (!commands || !commands->canRunCommand(it->second)) return false;
  commands->invokeCommand(it->second, nullptr);
  return true;
}

}  // namespace Command
