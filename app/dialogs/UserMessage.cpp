/*
 * Shows user messages that arrive as commands and gives the answer back as a bool. UserMessageView
 * registers a handler for the command id with the canvas's command manager; onMessage unpacks the
 * command, records its message and calls show, which picks the native box by button kind.
 */
#include "app/dialogs/UserMessage.h"

#include <functional>

#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/core/Canvas.h"

namespace UI {

namespace {

// Whether a button kind offers an answer; kinds above 4 accept anything.
bool acceptsAnswer(unsigned buttons, unsigned answer) {
  // One row per button kind, one bit per answer. Bit 0 is in every row, which makes 0 a fallback
  // that fits any kind. Kind 2 holds bits 0, 3 and 4, so answer 3 passes and answer 1 does not.
  static const unsigned kAccepted[5] = {
      1u << 0 | 1u << 1,              // OK
      1u << 0 | 1u << 1 | 1u << 2,    // OK, Cancel
      1u << 0 | 1u << 3 | 1u << 4,    // Yes, No
      1u << 0 | 1u << 2 | 1u << 3 | 1u << 4,  // Yes, No, Cancel
      1u << 0 | 1u << 2 | 1u << 5,    // Retry, Cancel
  };
  if (buttons > 4) return true;
  // The bound is tested first because shifting a 32-bit value by 32 or more is undefined.
  return answer < 32 && (kAccepted[buttons] & (1u << answer)) != 0;
}

}  // namespace

UserMessage::UserMessage(unsigned buttons, unsigned defaultAnswer, int style)
    : buttons(buttons), defaultAnswer(defaultAnswer), style(style) {
  // The parameter of the same name hides the member, so this-> is needed to change the stored
  // answer.
  if (!acceptsAnswer(buttons, defaultAnswer)) this->defaultAnswer = 0;
}

UserMessage::~UserMessage() = default;

UserMessageCommand::UserMessageCommand(void* data, const UserMessage& message)
    : CommandInvocation(String(kCommandId), data), message(message) {}

UserMessageCommand::~UserMessageCommand() = default;

UserMessageView::UserMessageView(Native::HostWindow* hostWindow) : m_pHostWindow(hostWindow) {
  Command::CommandManager* commands = m_pHostWindow->getCanvas()->getCommandManager();
  Command::CommandManager::connectCommandImpl(
      commands->registerCommand(String(UserMessageCommand::kCommandId), {}), this,
      std::function<bool(const Command::CommandInvocation&)>(
          [this](const Command::CommandInvocation& invocation) { return onMessage(invocation); }));
}

UserMessageView::~UserMessageView() = default;

bool UserMessageView::onMessage(const Command::CommandInvocation& invocation) {
  const auto* command = dynamic_cast<const UserMessageCommand*>(&invocation);
  if (!command) return false;
  // Recorded before show, so the message is already in the list while its box is open.
  m_messages.push_back(command->message);
  return show(command->message);
}

bool UserMessageView::show(const UserMessage& message) {
  // Modal over the main window's content view, or the canvas's main frame.
  Canvas* canvas = m_pHostWindow->getCanvas();
  Native::NativeView* parent = canvas ? canvas->getParentNativeView() : m_pHostWindow->getNativeView();
  const unsigned style = static_cast<unsigned>(message.style);
  switch (message.buttons) {
    case 0: Native::showMessage(parent, message.title, message.text, 0, style); return true;
    case 1: return Native::askOkCancel(parent, message.title, message.text, message.defaultAnswer != 1, 0, style);
    case 2: return Native::askYesNo(parent, message.title, message.text, message.defaultAnswer != 3, 0, style);
    case 3: {
      bool cancelled = false;
      const bool yes =
          Native::askYesNoCancel(cancelled, parent, message.title, message.text, message.defaultAnswer == 4, 0, style);
      // No and Cancel both come back as false, so the caller cannot tell them apart.
      return yes && !cancelled;
    }
    case 4: return Native::askRetryCancel(parent, message.title, message.text, message.defaultAnswer != 5, 0, style);
    default: return false;
  }
}

}  // namespace UI
