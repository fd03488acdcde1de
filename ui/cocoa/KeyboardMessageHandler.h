#pragma once

namespace UI {

// Takes key messages before (stage 0) or after (stage 1) the frame. A
// handler that sets bSwallow stops the later stages without claiming the key.
class KeyboardMessageHandler {
 public:
  virtual ~KeyboardMessageHandler() = default;
  virtual bool handleKeyMessage(int nStage, unsigned uKind, unsigned uKeyCode, signed char cCharacter,
                                unsigned uModifiers, bool bRepeat, bool& bSwallow) = 0;
};

}  // namespace UI
