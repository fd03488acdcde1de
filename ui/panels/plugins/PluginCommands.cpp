#include "ui/panels/plugins/PluginCommands.h"

#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/PresetMetadata.h"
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
  const auto* command = dynamic_cast<const InstantiatePluginCommand*>(&invocation);
  if (!command) return false;
  const Vodove::PluginID plugin = command->plugin;
  std::shared_ptr<DSP::CompositeElement> element = instantiator.CreatePluginElement(plugin.ToString(), String(), nullptr);
  if (element && set) {
    if (auto* metadata = dynamic_cast<Preset::PresetMetadata*>(set->GetPresetMetadata())) {
      const String name = element->GetName();
      metadata->addStateOnlyElement(name);
      metadata->setElementCategoryName(name, String("Plugin"));
    }
  }
  return true;
}

void registerInstantiatePluginCommand(CommandManager& commands, TavroPluginInstantiator& instantiator,
                                      DSP::AutoDSPSet* set) {
  TavroPluginInstantiator* target = &instantiator;
  CommandManager::connectCommandImpl(
      commands.registerCommand(String(InstantiatePluginCommand::kId), CommandManager::CommandDescription()), set,
      std::function<bool(const CommandInvocation&)>(
          [target, set](const CommandInvocation& invocation) { return instantiatePlugin(invocation, *target, set); }));
}

}  // namespace Command
