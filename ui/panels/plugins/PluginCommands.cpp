#include "ui/panels/plugins/PluginCommands.h"

namespace Command {

InstantiatePluginCommand::InstantiatePluginCommand(const Vodove::PluginID& plugin)
    : CommandInvocation(String(kId)), plugin(plugin) {}

InstantiatePluginCommand::~InstantiatePluginCommand() = default;

LaunchOptionsCommand::LaunchOptionsCommand(UI::Window* source, unsigned int tabIndex)
    : CommandInvocation(String(kId)), sourceWindow(source), tabIndex(tabIndex) {}

LaunchOptionsCommand::~LaunchOptionsCommand() = default;

}  // namespace Command
