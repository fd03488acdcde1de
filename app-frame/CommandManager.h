#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "controller/ParamMemory.h"

namespace Command {

// One raising of a command: its id and an optional pointer from the invoker.
// Subclasses carry typed arguments; handlers downcast with dynamic_cast.
class CommandInvocation : private noncopyable {
 public:
  CommandInvocation(String id, void* data = nullptr) : id(std::move(id)), data(data) {}
  virtual ~CommandInvocation();

  String id;
  void* data;
};

// The named commands of one canvas. Handlers connect to a command's signal
// and report through the handled flag; every handler runs, the last one's
// answer counts. UI thread only.
class CommandManager : private noncopyable {
 public:
  struct CommandDescription {
    String name;
    bool listed = false;
  };

  using HandlerSignal = Signal<const CommandInvocation&, bool&>;
  using EnabledSignal = Signal<const bool&>;

  struct command_struct {
    command_struct(String id, const CommandDescription& description);

    String id;
    int32_t hidden;
    Controller::BoolParamMemory enabled;
    CommandDescription description;
    HandlerSignal handlers;
  };

  CommandManager();
  ~CommandManager();

  // Creates the command on first registration; later registrations return
  // the same signal and keep the first description.
  HandlerSignal& registerCommand(const String& id, const CommandDescription& description);
  void unregisterCommand(const String& id);

  bool invokeCommand(const String& id, void* data);
  bool dispatchInvocation(const CommandInvocation& invocation);

  bool isCommandEnabled(const String& id) const;
  // Whether invoking the command runs a handler: it is registered, enabled
  // and has a connected handler.
  bool canRunCommand(const String& id) const;
  void setCommandEnabled(const String& id, bool enabled);
  // The fallback signal for an unknown id never fires.
  EnabledSignal& getCommandEnabledSignal(const String& id);
  CommandDescription getCommandDescription(const String& id) const;

  std::set<String> getListedCommands() const;
  std::set<String> getAllCommands() const;

  // The connection ends when the receiver is destroyed; a null receiver
  // keeps it for the life of the command.
  static void connectCommandImpl(HandlerSignal& signal, const Trackable* receiver,
                                 std::function<bool(const CommandInvocation&)> handler);
  static void connectCommandImpl(HandlerSignal& signal, const Trackable* receiver, std::function<bool()> handler);
  void connectCommand(const String& id, const String& displayName, const Trackable* receiver,
                      std::function<bool()> handler);

 private:
  command_struct* find(const String& id) const;

  std::map<String, std::shared_ptr<command_struct>> m_mapCommands;
  EnabledSignal m_sigFallbackEnabled;
};

}  // namespace Command
