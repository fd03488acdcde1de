/*
 * Keeps the table behind the developer console, a map from command name to a pair of help text and
 * handler, and answers the questions asked of it. Lines and everything else that concerns the
 * window reach it through the delegate, held by pointer and not owned.
 */
#include "devtools/ConsoleCommand.h"

#include <utility>

#include "ui/cocoa/HostWindow.h"
#include "ui/core/SimpleTimer.h"

namespace ConsoleCommand {

const char* const Manager::kDefaultBugEndpoint = "https://bugs.tessaly.com/create?";

Manager::Manager(Delegate& delegate)
    : Object(String("Console Command Manager")), delegate_(&delegate), bugEndpoint_(kDefaultBugEndpoint) {}

Manager::~Manager() = default;

void Manager::executeCommand(const String& line) { delegate_->handleConsoleCommand(line); }

bool Manager::addCommand(const String& name, const String& help, Handler handler) {
  // Both tests come before the insertion, so a refused call leaves the table as it was: a second
  // "bug" keeps the first one's help and handler.
  if (name.StdString().find(' ') != std::string::npos || commands_.count(name)) return false;
  commands_.emplace(name, std::make_pair(help, std::move(handler)));
  return true;
}

bool Manager::hasCommand(const String& name) const { return commands_.count(name) != 0; }

String Manager::getHelp(const String& name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? String() : it->second.first;
}

std::vector<String> Manager::getCommandNames() const {
  std::vector<String> names;
  for (const auto& entry : commands_) names.push_back(entry.first);
  return names;
}

UI::Native::NativeView* Manager::getOwnerView() const { return nullptr; }
void Manager::showMessageLater(const String&, const String&) {}
void Manager::showPendingMessage() {}
String Manager::makeBugURL(const String&) const { return String(); }

}  // namespace ConsoleCommand
