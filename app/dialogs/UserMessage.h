#pragma once

// Messages to the user: a raiser wraps a UserMessage in a
// UserMessageCommand and dispatches it on the main window canvas's command
// manager; the one UserMessageView shows it as a modal alert box and reports
// the answer as the command's result. UI thread only.
#include <vector>

#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "app-frame/CommandManager.h"

namespace UI {
namespace Native {
class HostWindow;
}

class UserMessage {
 public:
  // Button kinds: 0 OK, 1 OK/Cancel, 2 Yes/No, 3 Yes/No/Cancel, 4 Retry/Cancel.
  // Answers: 0 none, 1 OK, 2 Cancel, 3 Yes, 4 No, 5 Retry. A default answer
  // that the kind does not offer becomes 0; a kind above 4 keeps it.
  UserMessage(unsigned buttons, unsigned defaultAnswer, int style);
  virtual ~UserMessage();
  UserMessage(const UserMessage&) = default;
  UserMessage& operator=(const UserMessage&) = default;

  String text;
  String title;
  unsigned buttons;
  unsigned defaultAnswer;
  int style;
};

class UserMessageCommand : public Command::CommandInvocation {
 public:
  static constexpr const char* kCommandId = "User Message Command";
  UserMessageCommand(void* data, const UserMessage& message);
  ~UserMessageCommand() override;

  UserMessage message;
};

class UserMessageView : public Trackable {
 public:
  explicit UserMessageView(Native::HostWindow* hostWindow);
  virtual ~UserMessageView();

  // Every message it was given, in order (shown or not).
  const std::vector<UserMessage>& getMessages() const { return m_messages; }

 private:
  bool onMessage(const Command::CommandInvocation& invocation);
  bool show(const UserMessage& message);

  Native::HostWindow* m_pHostWindow;
  std::vector<UserMessage> m_messages;
};

}  // namespace UI
