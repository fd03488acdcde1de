#include "Vodove/Hosting/PluginManager.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "TsBase/Util/ByteStream.h"
#include "TsBase/Util/ConfigFile.h"
#include "app-frame/Task.h"
#include "app-frame/TaskMaster.h"
#include "dsp/chain/TavroPluginInstantiator.h"

namespace Vodove {

namespace {

const char kEnableKey[] = "Vodove/Plugin/Enable";
const char kFoldersKey[] = "Vodove/Plugin/VSTPlugin64Folders/";
const char kFolderPrefix[] = "VSTPluginFolder";
const char kKnownKey[] = "Vodove/Plugin/KnownPlugins64";

String enableKey(int32_t kind) { return String("%1.%2").Arg(kEnableKey).Arg(PluginID::kindName(kind)); }

// A stored record's key: the identity's text form with every '/' and
// backslash made '_', so that it is one key below the records.
String recordKey(const PluginID& id) {
  return String(kKnownKey) + "/" + id.ToString().Replace('/', '_').Replace('\\', '_');
}

const uint32_t kRecordMagic = 0x00EE9942;
const uint32_t kRecordEnd = 0x00429942;

// A stored record: magic, version 2, state, identity text, path, path time
// (valid flag and value; none is kept), name, end marker; little-endian.
std::vector<uint8_t> encodeRecord(const PluginInfo& info) {
  Util::ByteStream out;
  try {
    out.SetByteOrder(Util::DataStream::LittleEndian);
    out.Write(kRecordMagic);
    out.Write(uint32_t(2));
    out.Write(static_cast<uint32_t>(info.state));
    out.Write(info.id.ToString());
    out.Write(info.id.kind == PluginID::VST || info.id.kind == PluginID::TDSP ? info.id.path : String());
    out.Write(uint8_t(0));
    out.Write(uint32_t(0));
    out.Write(info.name);
    out.Write(kRecordEnd);
  } catch (...) {
  }
  return out.GetBuffer();
}

// False for a block of another kind or version, or a damaged one.
bool decodeRecord(const std::vector<uint8_t>& bytes, PluginInfo& info) {
  try {
    Util::ByteStream in{std::vector<uint8_t>(bytes)};
    in.SetByteOrder(Util::DataStream::LittleEndian);
    uint32_t magic = 0, version = 0, state = 0, time = 0, end = 0;
    uint8_t flag = 0;
    String idText, path, name;
    in.Read(magic);
    in.Read(version);
    if (magic != kRecordMagic || (version != 1 && version != 2)) return false;
    in.Read(state);
    if (version == 1) in.Read(flag);
    in.Read(idText);
    in.Read(path);
    in.Read(flag);
    in.Read(time);
    in.Read(name);
    in.Read(end);
    PluginID id;
    if (end != kRecordEnd || !id.FromString(idText) || id.kind == PluginID::None) return false;
    info = PluginInfo(static_cast<int32_t>(state), id, name);
    return true;
  } catch (...) {
    return false;
  }
}

bool isFolderKey(const String& leaf) { return leaf.StdString().rfind(kFolderPrefix, 0) == 0; }

// Removes every key below `path`, at any depth.
void removeTree(Util::ConfigFile& config, const String& path) {
  std::vector<String> names;
  config.GetChildKeys(names, path);
  for (const String& key : names) config.RemoveKey(path + "/" + key);
  config.GetChildGroups(names, path);
  for (const String& group : names) removeTree(config, path + "/" + group);
}

std::vector<String> words(const String& text) {
  std::vector<String> out;
  for (const String& w : text.Split(' '))
    if (!w.IsEmpty()) out.push_back(w);
  return out;
}

// ASCII case-insensitive, byte-wise otherwise.
bool lessNoCase(const String& a, const String& b) {
  const std::string x = a.StdString(), y = b.StdString();
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return static_cast<unsigned char>(lower(p)) < static_cast<unsigned char>(lower(q));
  });
}

bool isAUWithColon(const PluginInfo& r) { return r.id.kind == PluginID::AU && r.name.Find(':').valid(); }

// The words a group's name is made of: the part before the colon for an
// Audio Unit, else the whole name.
std::vector<String> nameWords(const PluginInfo& r) {
  if (isAUWithColon(r)) return words(r.name.Left(r.name.Find(':').get()));
  return words(r.name);
}

// The grouping key; empty for none.
std::vector<String> groupKey(const PluginInfo& r) {
  if (isAUWithColon(r)) return words(r.name.Left(r.name.Find(':').get()));
  std::vector<String> w = words(r.name);
  if (w.size() >= 2) return {w[0]};
  return {};
}

bool agree(const std::vector<String>& a, const std::vector<String>& b) {
  const size_t n = std::min(a.size(), b.size());
  return std::equal(a.begin(), a.begin() + n, b.begin());
}

void sortRecords(std::vector<PluginInfo>& records) {
  std::stable_sort(records.begin(), records.end(), [](const PluginInfo& a, const PluginInfo& b) {
    if (a.state != b.state) return a.state < b.state;
    if (a.id.kind != b.id.kind) return a.id.kind < b.id.kind;
    return lessNoCase(a.name, b.name);
  });
}

}  // namespace

// The link from running scans back to their manager, cut when it goes.
struct PluginManager::Inbox {
  PluginManager* manager = nullptr;
};

// Runs the scan hook (on a worker in the background) and hands what it
// reported to the manager when the task's end reaches the UI thread.
class PluginManager::ScanTask : public Tasks::TaskImpl {
 public:
  ScanTask(ScanHook hook, ScanContext context, std::weak_ptr<Inbox> inbox, bool background)
      : Tasks::TaskImpl("Plug-in Scan", 0.0f),
        hook_(std::move(hook)),
        context_(std::move(context)),
        inbox_(std::move(inbox)),
        background_(background) {}

 protected:
  void execute() override {
    if (!hook_) return;
    ScanContext context = context_;
    context.report = [this](const PluginInfo& info) {
      std::lock_guard<std::mutex> lock(mutex_);
      found_.push_back(info);
    };
    context.cancelled = [this] { return isCancelled(); };
    hook_(context);
  }

  void onFinished() override {
    std::vector<PluginInfo> found;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      found.swap(found_);
    }
    std::shared_ptr<Inbox> inbox = inbox_.lock();
    if (!inbox || !inbox->manager) return;
    PluginManager* manager = inbox->manager;
    if (manager->apply(found) && background_) manager->knownPluginsChanged();
  }

 private:
  ScanHook hook_;
  ScanContext context_;
  std::weak_ptr<Inbox> inbox_;
  bool background_;
  std::mutex mutex_;
  std::vector<PluginInfo> found_;
};

PluginManager::PluginManager(Util::ConfigFile* config, Tasks::TaskMaster* taskMaster, bool background)
    : config_(config),
      taskMaster_(taskMaster),
      background_(background && taskMaster),
      inbox_(std::make_shared<Inbox>()) {
  inbox_->manager = this;
  readSettings();
  readKnown();
}

PluginManager::~PluginManager() { inbox_->manager = nullptr; }

PluginManager* PluginManager::of(const TavroPluginInstantiator* instantiator) {
  return instantiator ? dynamic_cast<PluginManager*>(instantiator->GetPluginManager()) : nullptr;
}

PluginManager* PluginManager::attach(TavroPluginInstantiator* instantiator) {
  PluginManager* manager = of(instantiator);
  if (manager) manager->instantiator = instantiator;
  return manager;
}

void PluginManager::readSettings() {
  if (!config_) return;
  for (int32_t kind = PluginID::AU; kind <= PluginID::TDSP; ++kind)
    enabled_[kind] = config_->GetBool(enableKey(kind), false);
  std::vector<String> keys;
  config_->GetChildKeys(keys, kFoldersKey);
  for (const String& key : keys) {
    if (!isFolderKey(key)) continue;
    const String text = config_->GetString(String(kFoldersKey) + "/" + key, String());
    if (!text.IsEmpty()) vstFolders_.push_back(Util::FolderPath(Util::FolderPath(text).GetPathString()));
  }
  std::sort(vstFolders_.begin(), vstFolders_.end());
  vstFolders_.erase(std::unique(vstFolders_.begin(), vstFolders_.end()), vstFolders_.end());
}

void PluginManager::saveEnabled() {
  if (!config_) return;
  for (int32_t kind = PluginID::AU; kind <= PluginID::TDSP; ++kind) config_->SetBool(enableKey(kind), enabled_[kind]);
  config_->Synchronize();
}

void PluginManager::saveFolders() {
  if (!config_) return;
  std::vector<String> keys;
  config_->GetChildKeys(keys, kFoldersKey);
  for (const String& key : keys)
    if (isFolderKey(key)) config_->RemoveKey(String(kFoldersKey) + "/" + key);
  for (unsigned n = 0; n < vstFolders_.size(); ++n)
    config_->SetString(String("%1/%2%3").Arg(kFoldersKey).Arg(kFolderPrefix).Arg(n + 1),
                       vstFolders_[n].GetPathString());
  config_->Synchronize();
}

void PluginManager::readKnown() {
  if (!config_) return;
  std::vector<String> keys;
  config_->GetChildKeys(keys, kKnownKey);
  for (const String& key : keys) {
    std::vector<uint8_t> bytes;
    PluginInfo info;
    if (config_->GetData(String(kKnownKey) + "/" + key, bytes) && decodeRecord(bytes, info)) known_[info.id] = info;
  }
}

void PluginManager::storeRecord(const PluginInfo& info) {
  if (config_) config_->SetData(recordKey(info.id), encodeRecord(info));
}

void PluginManager::forgetKnown() {
  known_.clear();
  if (!config_) return;
  removeTree(*config_, kKnownKey);
  config_->Synchronize();
}

bool PluginManager::isPluginKindEnabled(int32_t kind) const {
  return kind >= PluginID::AU && kind <= PluginID::TDSP && enabled_[kind];
}

void PluginManager::setPluginKindEnabled(int32_t kind, bool enabled) {
  if (kind < PluginID::AU || kind > PluginID::TDSP || enabled_[kind] == enabled) return;
  enabled_[kind] = enabled;
  saveEnabled();
  changed();
}

void PluginManager::setVSTFolders(const std::vector<Util::FolderPath>& folders) {
  std::vector<Util::FolderPath> sorted = folders;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted == vstFolders_) return;
  vstFolders_ = std::move(sorted);
  saveFolders();
  changed();
}

std::set<PluginID> PluginManager::getKnownPluginIDs() const {
  std::set<PluginID> ids;
  for (const auto& entry : known_) ids.insert(entry.first);
  return ids;
}

PluginInfo PluginManager::getPluginInfo(const PluginID& id) const {
  auto it = known_.find(id);
  return it == known_.end() ? PluginInfo() : it->second;
}

bool PluginManager::apply(const std::vector<PluginInfo>& reported) {
  bool any = false;
  for (const PluginInfo& info : reported) {
    if (info.id.kind == PluginID::None) continue;
    auto it = known_.find(info.id);
    if (it != known_.end() && it->second == info) continue;
    known_[info.id] = info;
    storeRecord(info);
    any = true;
    pluginInfoChanged(info.id);
  }
  if (any && config_) config_->Synchronize();
  return any;
}

std::shared_ptr<Tasks::Task> PluginManager::ScanPlugins(ScanType type) {
  if (!instantiator || !scanEnabled_) return nullptr;
  if (type == FullRescan) forgetKnown();
  ScanContext context;
  context.vstFolders = vstFolders_;
  context.auEnabled = enabled_[PluginID::AU];
  context.vstEnabled = enabled_[PluginID::VST];
  auto task = std::make_shared<ScanTask>(scanHook_, std::move(context), inbox_, background_);
  if (background_) {
    taskMaster_->addTask(task);
    knownPluginsChanged();
    return task;
  }
  task->enqueue(false);
  task->run();
  knownPluginsChanged();
  return task;
}

std::vector<PluginManager::Group> PluginManager::groupByManufacturer(const std::vector<PluginInfo>& sortedByName) {
  struct Keyed {
    std::vector<String> key;
    std::vector<PluginInfo> records;
  };
  std::vector<Keyed> keyed;
  std::vector<PluginInfo> unnamed;
  for (const PluginInfo& r : sortedByName) {
    std::vector<String> key = groupKey(r);
    if (key.empty()) {
      unnamed.push_back(r);
      continue;
    }
    auto it = std::find_if(keyed.begin(), keyed.end(), [&](const Keyed& g) { return agree(g.key, key); });
    if (it == keyed.end()) {
      keyed.push_back(Keyed{key, {}});
      it = keyed.end() - 1;
    }
    it->records.push_back(r);
  }

  // Keyed groups in the byte-wise order of their keys.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return String::Join(" ", a.key) < String::Join(" ", b.key); });
  std::vector<Group> groups;
  for (Keyed& g : keyed) {
    if (g.records.size() < 2) {
      unnamed.insert(unnamed.end(), g.records.begin(), g.records.end());
      continue;
    }
    std::vector<String> shared = nameWords(g.records.front());
    for (const PluginInfo& r : g.records) {
      const std::vector<String> w = nameWords(r);
      size_t n = 0;
      while (n < shared.size() && n < w.size() && shared[n] == w[n]) ++n;
      shared.resize(n);
    }
    Group group{String::Join(" ", shared), std::move(g.records)};
    sortRecords(group.records);
    groups.push_back(std::move(group));
  }
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    if (a.name.IsEmpty() != b.name.IsEmpty()) return b.name.IsEmpty();
    return lessNoCase(a.name, b.name);
  });
  if (!unnamed.empty()) {
    sortRecords(unnamed);
    groups.push_back(Group{String(), std::move(unnamed)});
  }
  return groups;
}

bool PluginManager::IsValidIdentity(const String& identity) const {
  PluginID id;
  return id.FromString(identity) && id.isValid();
}

String PluginManager::GetPluginName(const String& identity) const {
  PluginID id;
  if (!id.FromString(identity)) return String();
  return getPluginInfo(id).name;
}

std::vector<String> PluginManager::GetKnownPluginIdentities() const {
  std::vector<String> ids;
  for (const auto& entry : known_) ids.push_back(entry.first.ToString());
  return ids;
}

std::unique_ptr<DSP::HostedPluginInstance> PluginManager::Load(const String& identity, float sampleRate,
                                                               DSP::ChannelConfig config) {
  PluginID id;
  if (!loader_ || !id.FromString(identity) || !isPluginKindEnabled(id.kind)) return nullptr;
  return loader_(id, sampleRate, config);
}

}  // namespace Vodove
