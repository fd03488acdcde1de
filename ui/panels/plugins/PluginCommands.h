#pragma once
// The two commands that the add-module panel raises through its window:
// creating a hosted plug-in as a chain element, and opening the options
// dialog at one of its tabs.
#include "Vodove/Hosting/PluginManager.h"
#include "app-frame/CommandManager.h"

class TavroPluginInstantiator;
namespace DSP {
class AutoDSPSet;
}
namespace UI {
class Window;
}

namespace Command {

// "Instantiate Plugin": the plug-in to create, copied whole; no source window.
class InstantiatePluginCommand : public CommandInvocation {
 public:
  static constexpr const char* kId = "Instantiate Plugin";
  explicit InstantiatePluginCommand(const Vodove::PluginID& plugin);
  ~InstantiatePluginCommand() override;

  UI::Window* sourceWindow = nullptr;
  Vodove::PluginID plugin;
};

// "Launch Options Dialog": the window that asked (also the data pointer) and
// the options tab to show.
class LaunchOptionsCommand : public CommandInvocation {
 public:
  static constexpr const char* kId = "Launch Options Dialog";
  LaunchOptionsCommand(UI::Window* source, unsigned int tabIndex);
  ~LaunchOptionsCommand() override;

  UI::Window* sourceWindow;
  unsigned int tabIndex;
};

// The application's answer to "Instantiate Plugin": the instantiator makes a
// hosted element for the carried plug-in in `set` (its own set when null),
// named after the plug-in; the set files the element's state under the
// preset category "Plugin". Any other invocation is left alone (false).
bool instantiatePlugin(const CommandInvocation& invocation, TavroPluginInstantiator& instantiator,
                       DSP::AutoDSPSet* set);

// Registers "Instantiate Plugin" with that handler; the connection ends with
// the set.
void registerInstantiatePluginCommand(CommandManager& commands, TavroPluginInstantiator& instantiator,
                                      DSP::AutoDSPSet* set);

}  // namespace Command
