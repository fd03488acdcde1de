/*
 * Carries a plug-in choice from a raised command to the chain: the registered handler receives a
 * general invocation, recognises its own kind by type and has the instantiator create the element
 * in the given set. The commands hold their data as members, so a handler casts to the concrete
 * class to read it.
 */
#include "ui/panels/plugins/PluginCommands.h"

#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/TavroPluginInstantiator.h"

namespace Command {

InstantiatePluginCommand::InstantiatePluginCommand(const Vodove::PluginID& plugin)
    : CommandInvocation(String(kId)), plugin(plugin) {}

InstantiatePluginCommand::~InstantiatePluginCommand() = default;

LaunchOptionsCommand::LaunchOptionsCommand(UI::Window* source, unsigned int tabIndex)
    : CommandInvocation(String(kId), source), sourceWindow(source), tabIndex(tabIndex) {}

LaunchOptionsCommand::~LaunchOptionsCommand() = default;

bool instantiatePlugin(const CommandInvocation& invocation, TavroPluginInstantiator& instantiator,
                       DSP::AutoDSPSet* set) {
  // The cast gives null for an invocation of another class, which then creates nothing.
  const auto* command = dynamic_cast<const InstantiatePluginCommand*>(&invocation);
  if (!command) return false;
  const Vodove::PluginID plugin = command->plugin;
  // The set files the new element's state under "Plugin" as it enters the chain.
  instantiator.CreatePluginElement(plugin.ToString(), String(), set);
  return true;
}

void registerInstantiatePluginCommand(CommandManager& commands, TavroPluginInstantiator& instantiator,
                                      DSP::AutoDSPSet* set) {
  // The lambda keeps plain pointers, so the instantiator must outlive the connection.
  TavroPluginInstantiator* target = &instantiator;
  CommandManager::connectCommandImpl(
      commands.registerCommand(String(InstantiatePluginCommand::kId), CommandManager::CommandDescription()), set,
      std::function<bool(const CommandInvocation&)>(
          [target, set](const CommandInvocation& invocation) { return instantiatePlugin(invocation, *target, set); }));
}

}  // namespace Command
