#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "Vodove/Hosting/PluginID.h"
#include "dsp/chain/PluginHosting.h"

class TavroPluginInstantiator;

namespace Util {
class ConfigFile;
}
namespace Tasks {
class Task;
class TaskMaster;
}  // namespace Tasks

namespace Vodove {

using PluginInstantiator = DSP::PluginInstantiator;

// What one scan is given, and how it reports what it finds. Runs on the
// scanning thread; `report` may be called from there.
struct ScanContext {
  std::vector<Util::FolderPath> vstFolders;
  bool auEnabled = false;
  bool vstEnabled = false;
  // One call per plug-in record found or changed.
  std::function<void(const PluginInfo&)> report;
  // True once the scan should stop early.
  std::function<bool()> cancelled;
};

// The known plug-ins, the enabled kinds, the VST folders and scanning.
// It is the chain's plug-in hosting layer: a `TavroPluginInstantiator` made
// with a manager reaches it through `PluginManager::of`.
// Everything except a scan's hook runs on the UI thread.
class PluginManager : public DSP::PluginHostingLayer, public Trackable {
 public:
  // FullRescan forgets every known plug-in first; Update keeps them.
  enum ScanType : int32_t { FullRescan = 0, Update = 1 };

  // One manufacturer's records; an empty name for the group without one.
  struct Group {
    String name;
    std::vector<PluginInfo> records;
  };

  // The scan itself; no hook finds nothing.
  using ScanHook = std::function<void(ScanContext&)>;
  // Loads a known plug-in; no loader loads nothing.
  using Loader =
      std::function<std::unique_ptr<DSP::HostedPluginInstance>(const PluginID&, float, DSP::ChannelConfig)>;

  // Reads the enabled kinds, the VST folders and the known records from
  // `config` (may be null: nothing is read or stored). Every change is
  // synchronised to disk. With a task master and
  // `background` set, scans run as background tasks.
  PluginManager(Util::ConfigFile* config, Tasks::TaskMaster* taskMaster, bool background = true);
  ~PluginManager() override;

  // The manager behind an instantiator's hosting layer; null when there is none.
  static PluginManager* of(const TavroPluginInstantiator* instantiator);
  // The same, and makes that instantiator the manager's `instantiator`.
  static PluginManager* attach(TavroPluginInstantiator* instantiator);

  bool isPluginKindEnabled(int32_t kind) const;
  // Kinds 1 to 4; others are ignored. On a change stores the four bits and emits `changed`.
  void setPluginKindEnabled(int32_t kind, bool enabled);

  const std::vector<Util::FolderPath>& getVSTFolders() const { return vstFolders_; }
  // Sorted, duplicates removed, stored; emits `changed` when the list differs.
  void setVSTFolders(const std::vector<Util::FolderPath>& folders);

  std::set<PluginID> getKnownPluginIDs() const;
  // An empty record (state 0, kind None, no name) for an unknown identity.
  PluginInfo getPluginInfo(const PluginID& id) const;

  // Starts a scan: null (nothing scanned) without an instantiator or with
  // scanning disabled. Type 0 forgets every known plug-in first. In the
  // background the records reach the manager when the task master delivers
  // the task's end; otherwise the scan has run when this returns.
  std::shared_ptr<Tasks::Task> ScanPlugins(ScanType type);
  bool scansInBackground() const { return background_; }
  // Where background scans run; null without one.
  Tasks::TaskMaster* getTaskMaster() const { return taskMaster_; }
  bool isScanEnabled() const { return scanEnabled_; }
  void setScanEnabled(bool enabled) { scanEnabled_ = enabled; }
  void setScanHook(ScanHook hook) { scanHook_ = std::move(hook); }
  void setLoader(Loader loader) { loader_ = std::move(loader); }

  // Set by the owner; none at first.
  PluginInstantiator* instantiator = nullptr;
  // Handed to hosted elements at construction.
  std::shared_ptr<void> sharedHostA;
  std::shared_ptr<void> sharedHostB;

  // The settings (kinds, folders) changed.
  Signal<> changed;
  // The set of known plug-ins or their records changed.
  Signal<> knownPluginsChanged;
  // One record changed, as a scan reported it.
  Signal<PluginID> pluginInfoChanged;

  // Records sorted by name -> groups of one manufacturer each, named groups
  // by name (ASCII case-insensitive), the unnamed group last.
  static std::vector<Group> groupByManufacturer(const std::vector<PluginInfo>& sortedByName);

  // DSP::PluginHostingLayer
  bool IsValidIdentity(const String& identity) const override;
  String GetPluginName(const String& identity) const override;
  std::vector<String> GetKnownPluginIdentities() const override;
  std::unique_ptr<DSP::HostedPluginInstance> Load(const String& identity, float sampleRate,
                                                 DSP::ChannelConfig config) override;

 private:
  class ScanTask;
  struct Inbox;

  void readSettings();
  void saveEnabled();
  void saveFolders();
  void readKnown();
  void forgetKnown();
  // Takes in the records a scan reported, emitting pluginInfoChanged for each
  // that changed; true when any did.
  bool apply(const std::vector<PluginInfo>& reported);
  void storeRecord(const PluginInfo& info);

  Util::ConfigFile* config_;
  Tasks::TaskMaster* taskMaster_;
  bool background_;
  bool scanEnabled_ = true;
  bool enabled_[5] = {false, false, false, false, false};
  std::vector<Util::FolderPath> vstFolders_;
  std::map<PluginID, PluginInfo> known_;
  ScanHook scanHook_;
  Loader loader_;
  std::shared_ptr<Inbox> inbox_;
};

}  // namespace Vodove
