#include "Vodove/Hosting/PluginManager.h"

#include "app-frame/Task.h"

namespace Vodove {

// Stand-in until the disk finder lands.
class PluginScanner {
 public:
  virtual ~PluginScanner() = default;
};

std::vector<uint8_t> EncodePluginRecord(const PluginRecord&) { return {}; }
bool DecodePluginRecord(const std::vector<uint8_t>&, PluginRecord&) { return false; }
String PluginRecordKeyName(const PluginID&) { return String(); }
String PluginPathKey(const Util::FilePath& path) { return path.GetPathString(); }

PluginManager::PluginManager(Util::ConfigFile* config, Tasks::TaskMaster* taskMaster)
    : Object(String("Vodove Plugin Manager")), config(config), taskMaster(taskMaster) {}
PluginManager::~PluginManager() = default;

std::shared_ptr<Tasks::TaskImpl> PluginManager::createScanTask(std::set<PluginRecord>) { return nullptr; }
void PluginManager::setPluginKindEnabled(unsigned, bool) {}
bool PluginManager::isPluginKindEnabled(unsigned kind) const { return kind < 5 && kindEnabled[kind]; }
void PluginManager::setVSTFolders(std::vector<Util::FolderPath> folders) { vstFolders = std::move(folders); }
bool PluginManager::getFilterPlugins() const { return true; }
void PluginManager::setFilterPlugins(bool) {}
std::shared_ptr<Tasks::TaskImpl> PluginManager::ScanPlugins(ScanType) { return nullptr; }
std::shared_ptr<Tasks::TaskImpl> PluginManager::rescanPlugin(const PluginID&) { return nullptr; }
void PluginManager::forgetPlugin(const PluginID&) {}
void PluginManager::updateKnownPlugin(const PluginRecord&) {}
std::set<PluginID> PluginManager::getKnownPluginIDs() const { return {}; }
PluginInfo PluginManager::getPluginInfo(const PluginID&) const { return PluginInfo(); }
void PluginManager::setPluginScanner(std::unique_ptr<PluginScanner>) {}

}  // namespace Vodove
