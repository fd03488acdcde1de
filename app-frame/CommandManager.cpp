/*
 * Keeps a map from id to a shared record and routes each raising of a command through that record:
 * lookup, enabled test, then the handler signal, whose slots write their answer into one flag
 * passed by reference. Registration hands out the signal to connect to, and the connect helpers
 * wrap plain bool functions into slots of that shape. Queries on an unknown id give a neutral
 * answer and add no entry; only registration does.
 */
#include "app-frame/CommandManager.h"

namespace Command {

CommandInvocation::~CommandInvocation() = default;

// The listed flag is stored inverted: listed = true gives hidden 0, the value getListedCommands
// looks for. A new command starts enabled.
CommandManager::command_struct::command_struct(String idIn, const CommandDescription& descriptionIn)
    : id(std::move(idIn)), hidden(descriptionIn.listed ? 0 : 1), enabled(true), description(descriptionIn) {}

CommandManager::CommandManager() = default;
CommandManager::~CommandManager() = default;

CommandManager::command_struct* CommandManager::find(const String& id) const {
  auto it = m_mapCommands.find(id);
  return it == m_mapCommands.end() ? nullptr : it->second.get();
}

CommandManager::HandlerSignal& CommandManager::registerCommand(const String& id,
                                                              const CommandDescription& description) {
  auto it = m_mapCommands.find(id);
  if (it == m_mapCommands.end())
    it = m_mapCommands.emplace(id, std::make_shared<command_struct>(id, description)).first;
  // The signal lives inside the record, so the reference survives changes to other commands but
  // not the end of this record after unregisterCommand.
  return it->second->handlers;
}

void CommandManager::unregisterCommand(const String& id) { m_mapCommands.erase(id); }

bool CommandManager::invokeCommand(const String& id, void* data) {
  if (!find(id)) return false;
  CommandInvocation invocation(id, data);
  return dispatchInvocation(invocation);
}

bool CommandManager::dispatchInvocation(const CommandInvocation& invocation) {
  auto it = m_mapCommands.find(invocation.id);
  if (it == m_mapCommands.end()) return false;
  // A disabled command does not run, however it is raised.
  if (!it->second->enabled.get()) return false;
  // A handler may unregister the command while it runs.
  std::shared_ptr<command_struct> record = it->second;
  // Stays false when no handler is connected, so an enabled command without handlers counts as not
  // handled.
  bool handled = false;
  record->handlers(invocation, handled);
  return handled;
}

bool CommandManager::isCommandEnabled(const String& id) const {
  const command_struct* record = find(id);
  return record ? record->enabled.get() : false;
}

bool CommandManager::canRunCommand(const String& id) const {
  const command_struct* record = find(id);
  return record && record->enabled.get() && !record->handlers.empty();
}

void CommandManager::setCommandEnabled(const String& id, bool enabled) {
  command_struct* record = find(id);
  if (record) record->enabled.setInOneGesture(enabled);
}

CommandManager::EnabledSignal& CommandManager::getCommandEnabledSignal(const String& id) {
  command_struct* record = find(id);
  // Unknown ids share one signal, so callers can connect without a test. A slot connected there
  // does not move over when the command is registered later.
  return record ? record->enabled.valueChanged : m_sigFallbackEnabled;
}

CommandManager::CommandDescription CommandManager::getCommandDescription(const String& id) const {
  const command_struct* record = find(id);
  return record ? record->description : CommandDescription();
}

std::set<String> CommandManager::getListedCommands() const {
  std::set<String> ids;
  for (const auto& entry : m_mapCommands)
    if (entry.second->hidden == 0) ids.insert(entry.first);
  return ids;
}

std::set<String> CommandManager::getAllCommands() const {
  std::set<String> ids;
  for (const auto& entry : m_mapCommands) ids.insert(entry.first);
  return ids;
}

void CommandManager::connectCommandImpl(HandlerSignal& signal, const Trackable* receiver,
                                        std::function<bool(const CommandInvocation&)> handler) {
  // The slot assigns the flag and does not combine it with the earlier value: answers of true and
  // then false leave false.
  auto slot = [handler = std::move(handler)](const CommandInvocation& invocation, bool& handled) {
    handled = handler(invocation);
  };
  if (receiver)
    signal.connect(receiver, std::move(slot));
  else
    signal.connect(std::move(slot));
}

void CommandManager::connectCommandImpl(HandlerSignal& signal, const Trackable* receiver,
                                        std::function<bool()> handler) {
  auto slot = [handler = std::move(handler)](const CommandInvocation&, bool& handled) { handled = handler(); };
  if (receiver)
    signal.connect(receiver, std::move(slot));
  else
    signal.connect(std::move(slot));
}

// A command first registered here is listed. For an id that exists already, displayName is dropped
// and the handler joins those connected before.
void CommandManager::connectCommand(const String& id, const String& displayName, const Trackable* receiver,
                                    std::function<bool()> handler) {
  HandlerSignal& signal = registerCommand(id, CommandDescription{displayName, true});
  connectCommandImpl(signal, receiver, std::move(handler));
}

}  // namespace Command
