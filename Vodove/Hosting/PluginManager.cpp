#include "Vodove/Hosting/PluginManager.h"

#include "TsBase/Util/ConfigFile.h"
#include "app-frame/TaskMaster.h"
#include "dsp/chain/TavroPluginInstantiator.h"

namespace Vodove {

struct PluginManager::Inbox {};

PluginManager::PluginManager(Util::ConfigFile* config, Tasks::TaskMaster* taskMaster, bool background)
    : config_(config), taskMaster_(taskMaster), background_(background && taskMaster) {}

PluginManager::~PluginManager() = default;

PluginManager* PluginManager::of(const TavroPluginInstantiator* instantiator) {
  return instantiator ? dynamic_cast<PluginManager*>(instantiator->GetPluginManager()) : nullptr;
}

bool PluginManager::isPluginKindEnabled(int32_t kind) const { return kind > 0 && kind <= 4 && enabled_[kind]; }
void PluginManager::setPluginKindEnabled(int32_t, bool) {}
void PluginManager::setVSTFolders(const std::vector<Util::FolderPath>&) {}
std::set<PluginID> PluginManager::getKnownPluginIDs() const { return {}; }
PluginInfo PluginManager::getPluginInfo(const PluginID&) const { return PluginInfo(); }
std::shared_ptr<Tasks::Task> PluginManager::ScanPlugins(ScanType) { return nullptr; }
std::vector<PluginManager::Group> PluginManager::groupByManufacturer(const std::vector<PluginInfo>&) { return {}; }
bool PluginManager::IsValidIdentity(const String&) const { return false; }
String PluginManager::GetPluginName(const String&) const { return String(); }
std::vector<String> PluginManager::GetKnownPluginIdentities() const { return {}; }
std::unique_ptr<DSP::HostedPluginInstance> PluginManager::Load(const String&, float, DSP::ChannelConfig) {
  return nullptr;
}

}  // namespace Vodove
