#pragma once

// The suite's keyboard shortcuts: a key press becomes a binding code (key
// code in the low 16 bits, modifiers above), the code names a command, and
// the canvas's command manager runs it. A binding whose command is not
// registered does nothing. With keyboard support None every key goes to the
// host; with Minimal only Tab, the arrows and the keypad Enter stay with the
// editor (the table binds none of them).
#include <map>

#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/cocoa/KeyboardMessageHandler.h"

namespace Controller {
class EnumParam;
}

namespace UI {
namespace Native {
class HostWindow;
}
}  // namespace UI

namespace Command {

class TavroKeyboardHandler : public Object, public UI::KeyboardMessageHandler {
 public:
  // Modifier bits of a binding code.
  enum : unsigned {
    kCommand = 0x10000000u,
    kOption = 0x20000000u,
    kShift = 0x40000000u,
    kControl = 0x80000000u,
  };
  // Values of "Global Keyboard Support".
  enum : unsigned { kSupportNone = 0, kSupportMinimal = 1, kSupportFull = 2 };

  // host gives the frame (its design mode) and the canvas (its commands);
  // keyboardSupport is the "Global" element's "Global Keyboard Support".
  TavroKeyboardHandler(UI::Native::HostWindow* host, Controller::EnumParam* keyboardSupport);
  ~TavroKeyboardHandler() override;

  // Runs the command bound to a key press; true when a command ran (whatever
  // it reported), false when the key is unbound or its command is disabled
  // or missing. bPassOn is set for a key that goes to the host without
  // reaching the frame.
  bool handleKeyMessage(int nStage, unsigned uKind, unsigned uKeyCode, signed char cCharacter, unsigned uModifiers,
                        bool bRepeat, bool& bPassOn) override;
  // The keyboard support controller's value; Full without a controller.
  virtual unsigned getKeyboardSupportLevel();

  // The binding code of a key with the key message's modifier flags (0x08
  // Control, 0x10 Shift, 0x20 Command) and the Option key's state.
  static unsigned bindingCode(unsigned keyCode, unsigned modifierFlags, bool option);

  const std::map<unsigned, String>& getKeyTable() const { return keyTable; }

  // Emitted for each key that arrives while keyboard support is None.
  Signal<> keysIgnored;

 protected:
  std::map<unsigned, String> keyTable;
  UI::Native::HostWindow* host;
  Controller::EnumParam* keyboardSupport;
};

}  // namespace Command
