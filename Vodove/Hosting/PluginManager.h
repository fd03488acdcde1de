#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "Vodove/Hosting/PluginID.h"
#include "Vodove/Hosting/PluginScanner.h"

namespace Util {
class ConfigFile;
}
namespace Tasks {
class Task;
class TaskImpl;
class TaskMaster;
}  // namespace Tasks

namespace Vodove {

class PluginInstantiator;

// The manager's record of a known plug-in: what others see, and where the
// plug-in lives on disk.
struct PluginRecord : PluginInfo {
  PluginRecord() = default;
  explicit PluginRecord(const PluginInfo& info) : PluginInfo(info) {}

  // The plug-in's file or bundle folder; empty for Audio Units.
  Util::FilePath path;
  // The normalised text of `path`, ASCII lower-cased.
  String pathKey;
  // The modification time of `path` in whole seconds (low 32 bits), when read.
  checked_value<uint32_t> modificationTime;

  // By identifier.
  bool operator<(const PluginRecord& o) const { return id < o.id; }
};

// The stored block of a record (little-endian, version 2).
std::vector<uint8_t> EncodePluginRecord(const PluginRecord& record);
// False for a block of another magic or version, a bad identifier or end
// marker, or a short block; `record` is then unchanged.
bool DecodePluginRecord(const std::vector<uint8_t>& bytes, PluginRecord& record);
// The key name of an identifier's stored record: its text form with every
// '/' and backslash made '_'.
String PluginRecordKeyName(const PluginID& id);
// The normalised text of a path, ASCII lower-cased.
String PluginPathKey(const Util::FilePath& path);

// The plug-ins on this machine, whether each can be used, the enabled kinds,
// the VST folders and the stored scan results. Runs on the UI thread.
class PluginManager : public Object {
 public:
  enum ScanType : int32_t { FullRescan = 0, Update = 1 };

  PluginManager(Util::ConfigFile* config = nullptr, Tasks::TaskMaster* taskMaster = nullptr);
  ~PluginManager() override;

  // outOfProcess: an out-of-process scan task; otherwise the in-process set task.
  virtual std::shared_ptr<Tasks::TaskImpl> createScanTask(std::set<PluginRecord> toScan);

  // Kinds 1 to LV2; on a change writes every kind's switch and emits settingsChanged.
  void setPluginKindEnabled(unsigned kind, bool enabled);
  bool isPluginKindEnabled(unsigned kind) const;

  // Sorted, duplicates (ignoring case) removed, stored.
  void setVSTFolders(std::vector<Util::FolderPath> folders);
  const std::vector<Util::FolderPath>& getVSTFolders() const { return vstFolders; }

  bool getFilterPlugins() const;
  void setFilterPlugins(bool filter);
  void setFilteredPluginIDs(std::set<PluginID> ids) { filteredIDs = std::move(ids); }
  void setFilteredPluginNames(std::set<String> names) { filteredNames = std::move(names); }
  const std::set<PluginID>& getFilteredPluginIDs() const { return filteredIDs; }

  // Compares what is on disk with the stored results and starts a task for
  // the plug-ins to examine; null without an instantiator. With a task
  // master and in the background, the disk is listed on a worker: the known
  // plug-ins change (and scanStateChanged is emitted for the start) once the
  // master's poll has brought the listing back, and the task returned shows
  // the progress of the scan it then starts and finishes with it.
  std::shared_ptr<Tasks::TaskImpl> ScanPlugins(ScanType type);
  std::shared_ptr<Tasks::TaskImpl> rescanPlugin(const PluginID& id);
  void forgetPlugin(const PluginID& id);

  // Replaces the known record of the same identifier, stores it and emits
  // pluginInfoChanged; nothing for an unknown identifier.
  void updateKnownPlugin(const PluginRecord& record);

  // Whether `task` is one of this manager's scans (or the scan server of
  // one): work that runs behind the program rather than before it.
  bool isScanTask(const Tasks::Task* task) const;

  std::set<PluginID> getKnownPluginIDs() const;
  // State 0, kind None and an empty text for an unknown identifier.
  PluginInfo getPluginInfo(const PluginID& id) const;

  PluginInstantiator* getInstantiator() const { return instantiator; }
  void setInstantiator(PluginInstantiator* i) { instantiator = i; }
  Tasks::TaskMaster* getTaskMaster() const { return taskMaster; }
  bool isOutOfProcess() const { return outOfProcess; }
  void setOutOfProcess(bool on) { outOfProcess = on; }
  // Scan tasks go to the task master; off, they run at once on the caller.
  bool runsInBackground() const { return inBackground; }
  void setRunsInBackground(bool on) { inBackground = on; }
  const String& getHostVendor() const { return hostVendor; }
  const String& getHostProduct() const { return hostProduct; }
  void setHostTexts(const String& vendor, const String& product) {
    hostVendor = vendor;
    hostProduct = product;
  }
  // The scanner program to start instead of the one beside the program.
  const checked_value<Util::FilePath>& getScannerPath() const { return scannerPath; }
  void setScannerPath(const Util::FilePath& path) { scannerPath = path; }
  // Where LV2 bundles are looked for; empty (the default) for the usual folders.
  void setLV2Folders(std::vector<Util::FolderPath> folders) { lv2Folders = std::move(folders); }
  // The folders a scan looks for LV2 bundles in: those set, or the usual ones.
  std::vector<Util::FolderPath> getLV2Folders() const;
  // Makes the scan tasks instead of createScanTask's own choice (tests).
  using ScanTaskFactory = std::function<std::shared_ptr<Tasks::TaskImpl>(std::set<PluginRecord>)>;
  void setScanTaskFactory(ScanTaskFactory factory) { scanTaskFactory = std::move(factory); }
  // The default finder of plug-ins on disk, for tests to replace.
  void setPluginScanner(std::unique_ptr<PluginScanner> replacement);

  Signal<> settingsChanged;
  // When a scan starts (a background scan once its listing of the disk has
  // been merged into the known plug-ins) and when it has finished.
  Signal<> scanStateChanged;
  Signal<PluginID> pluginInfoChanged;

 private:
  struct Listing;
  class ListingScanTask;

  Listing makeListing() const;
  // Takes the finds into knownPlugins against the stored records; the
  // records to examine.
  std::set<PluginRecord> mergeFinds(const std::vector<PluginScanner::FoundPlugin>& finds, uint32_t newSeed);
  std::shared_ptr<Tasks::TaskImpl> startListingScan();
  void rememberScanTask(const std::shared_ptr<Tasks::TaskImpl>& task);
  void onScanFinished(const std::weak_ptr<Tasks::TaskImpl>& task, uint32_t newSeed);
  void readEnableSwitches();
  void readVSTFolders();
  void writeVSTFolders();
  void storeRecord(const PluginRecord& record, bool synchronise);

  // Shared with the listings running on workers.
  std::shared_ptr<PluginScanner> scanner;
  bool outOfProcess = false;
  Util::ConfigFile* config;
  PluginInstantiator* instantiator = nullptr;
  Tasks::TaskMaster* taskMaster;
  // Indexed by kind, 0 (never set) to LV2.
  static constexpr unsigned kKinds = PluginID::kLastKind + 1;
  bool kindEnabled[kKinds] = {};
  std::vector<Util::FolderPath> vstFolders;
  // Empty: the default LV2 folders.
  std::vector<Util::FolderPath> lv2Folders;
  std::map<PluginID, PluginRecord> knownPlugins;
  std::set<PluginID> filteredIDs;
  std::set<String> filteredNames;
  String hostVendor;
  String hostProduct;
  bool inBackground = true;
  checked_value<Util::FilePath> scannerPath;
  ScanTaskFactory scanTaskFactory;
  // The scan tasks made here, told when the manager goes.
  std::vector<std::weak_ptr<Tasks::TaskImpl>> scanTasks;
};

}  // namespace Vodove
