/*
 * Keeps the set of known plug-ins in step with the disk: it lists what is installed, takes over
 * stored results that still hold, and hands the remainder to a scan task. ScanPlugins does this on
 * the caller's thread or, through startListingScan, lists on a worker and merges on the thread
 * that polls the task master. Both ways meet in mergeFinds, createScanTask and onScanFinished.
 * updateKnownPlugin replaces a known record and stores it, and the next merge reads it back. A
 * worker sees only a Listing, a copy of the settings, so knownPlugins needs no lock.
 */
#include "Vodove/Hosting/PluginManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <mutex>

#include "TsBase/Util/ByteStream.h"
#include "TsBase/Util/ConfigFile.h"
#include "Vodove/Hosting/OutOfProcessScanPluginsTask.h"
#include "Vodove/Hosting/PluginScanner.h"
#include "Vodove/Hosting/ScanPluginSetTask.h"
#include "Vodove/Hosting/ScanServer.h"
#include "app-frame/Task.h"
#include "app-frame/TaskMaster.h"

namespace Vodove {

namespace {

const char kEnableKey[] = "Vodove/Plugin/Enable";
const char kFoldersKey[] = "Vodove/Plugin/VSTPlugin64Folders/";
const char kFolderPrefix[] = "VSTPluginFolder";
// Ends in a slash, so a record's key name is appended to it directly.
const char kKnownKey[] = "Vodove/Plugin/KnownPlugins64/";
const char kFilterKey[] = "Vodove/Plugin/FilterPlugins";
const char kSeedKey[] = "Vodove/Plugin/AUModSeed";

const uint32_t kRecordMagic = 0x00EE9942;
// Read last by DecodePluginRecord: a block that was cut short or laid out otherwise does not end
// on it and is refused.
const uint32_t kRecordEnd = 0x00429942;

// For kind 2 this gives "Vodove/Plugin/Enable.VST".
String enableKey(unsigned kind) { return String("%1.%2").Arg(kEnableKey).Arg(PluginID::kindName(kind)); }

// A search backwards from position 0 can match only at the start, so the rest of the text is not
// searched.
bool startsWith(const String& text, const char* prefix) { return text.StdString().rfind(prefix, 0) == 0; }

// Only A to Z change, whatever the locale. The bytes of multi-byte UTF-8 characters pass through
// untouched, so accented letters keep their case.
std::string lowerASCII(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The modification time of a file, or of a bundle folder too, in whole
// seconds (low 32 bits); unset when it is not there.
checked_value<uint32_t> modificationTimeOf(const Util::FilePath& path, bool folderAllowed) {
  struct stat info {};
  // stat follows symbolic links, so a linked plug-in gets the time of its target.
  if (::stat(path.GetPathString().CStr(), &info) != 0) return checked_value<uint32_t>();
  if (S_ISDIR(info.st_mode) ? !folderAllowed : !S_ISREG(info.st_mode)) return checked_value<uint32_t>();
  // The cast wraps modulo 2^32 for late or negative times (-1 becomes 0xFFFFFFFF). That does no
  // harm to mergeFinds, which compares times for equality and never for order.
  return checked_value<uint32_t>(static_cast<uint32_t>(static_cast<uint64_t>(info.st_mtime)));
}

// A decoded record with the configuration key it was read from. mergeFinds sets `used` when a find
// takes the record over and removes the keys of the others.
struct StoredRecord {
  PluginRecord record;
  String keyName;
  bool used = false;
};

}  // namespace

// What a scan lists on disk, copied so that a worker can list while the
// manager goes on (or goes away).
struct PluginManager::Listing {
  // Shared ownership keeps this scanner alive during a listing even when setPluginScanner replaces
  // it or the manager is destroyed.
  std::shared_ptr<PluginScanner> scanner;
  bool au = false, vst = false, dx = false, lv2 = false;
  std::vector<Util::FolderPath> vstFolders;
  std::vector<Util::FolderPath> lv2Folders;

  // With Audio Units off the seed stays 0, and that 0 is then what onScanFinished stores.
  void run(std::vector<PluginScanner::FoundPlugin>& finds, uint32_t& seed) const {
    seed = 0;
    if (au) scanner->scanAU(finds, seed);
    if (vst) scanner->scanVST(finds, vstFolders);
    if (dx) scanner->scanDX(finds);
    if (lv2) scanner->scanLV2(finds, lv2Folders);
  }
};

// A background scan: a job on the task master's workers lists the disk
// (reading the plug-ins' descriptions takes seconds with hundreds
// installed); once listed, the manager merges the finds on the UI thread and
// starts the scan proper, and this task finishes with it. The master runs
// asynchronous tasks in place, so this task itself does no work.
class PluginManager::ListingScanTask : public Tasks::TaskImpl {
 public:
  explicit ListingScanTask(Listing listing)
      : Tasks::TaskImpl(String("Vodove Plugin Listing Task"), 1.0f), listing_(std::move(listing)) {}

  // execute does nothing, so the end has to be announced with finish(): cancel, list and the
  // handlers in startListingScan each call it where the scan can go no further.
  bool completesAsynchronously() const override { return true; }

  bool cancel() override {
    // The task is marked cancelled before listed_ is read, while list sets listed_ before it asks
    // isCancelled. Whichever side comes second sees the other's mark, so a cancel that arrives
    // during the listing still leads to finish().
    const bool cancelled = Tasks::TaskImpl::cancel();
    std::shared_ptr<Tasks::TaskImpl> inner, job;
    bool listed = false;
    {
      // Only copies are taken under the lock. Cancelling and finishing can run other code that
      // comes back to this object, and a std::mutex must not be locked twice by one thread.
      std::lock_guard<std::mutex> hold(lock_);
      inner = inner_;
      job = job_.lock();
      listed = listed_;
    }
    if (job) job->cancel();
    if (inner) inner->cancel();
    // A cancelled scan ends here (its manager may be going), unless the
    // listing is under way: that ends it.
    if (listed || !job || job->getState() == Tasks::State::Finished) finish();
    return cancelled;
  }

  // On the listing job's worker: lists the disk unless cancelled.
  void list() {
    // The disk is read into locals without the lock, which is held just for handing over the
    // result. Otherwise a cancel on the UI thread would wait for the whole listing.
    std::vector<PluginScanner::FoundPlugin> finds;
    uint32_t seed = 0;
    if (!isCancelled()) listing_.run(finds, seed);
    {
      std::lock_guard<std::mutex> hold(lock_);
      finds_ = std::move(finds);
      seed_ = seed;
      listed_ = true;
    }
    if (isCancelled()) finish();
  }

  // UI thread, once the listing job has ended: the finds, taken once; false
  // when the job never listed.
  bool takeFinds(std::vector<PluginScanner::FoundPlugin>& finds, uint32_t& seed) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!listed_ || taken_) return false;
    taken_ = true;
    finds = std::move(finds_);
    seed = seed_;
    return true;
  }
  void setJob(const std::shared_ptr<Tasks::TaskImpl>& job) {
    std::lock_guard<std::mutex> hold(lock_);
    job_ = job;
  }
  void setInner(const std::shared_ptr<Tasks::TaskImpl>& inner) {
    std::lock_guard<std::mutex> hold(lock_);
    inner_ = inner;
  }

 protected:
  void execute() override {}

 private:
  Listing listing_;
  // Guards the members below it. listing_ needs no guard, as it is only read after construction.
  std::mutex lock_;
  std::vector<PluginScanner::FoundPlugin> finds_;
  uint32_t seed_ = 0;
  bool listed_ = false;
  bool taken_ = false;
  // Weak, so this task does not keep the job alive. Once the job has gone, cancel finds no pointer
  // and finishes the task itself.
  std::weak_ptr<Tasks::TaskImpl> job_;
  std::shared_ptr<Tasks::TaskImpl> inner_;
};

namespace {

// The listing itself, run by the task master on a worker.
class ListingJob : public Tasks::TaskImpl {
 public:
  explicit ListingJob(std::function<void()> work)
      : Tasks::TaskImpl(String("Vodove Plugin Listing Job"), 1.0f), work_(std::move(work)) {}

 protected:
  void execute() override { work_(); }

 private:
  std::function<void()> work_;
};

}  // namespace

// Lets mergeFinds match a path whose ASCII letter case differs from the stored one:
// "/Plugins/Foo.vst" and "/plugins/foo.VST" have the same key. An empty path gives a default
// String.
String PluginPathKey(const Util::FilePath& path) {
  if (path.GetPathString().IsEmpty()) return String();
  return String(lowerASCII(path.GetPathString().StdString()));
}

// Slashes separate the levels of a configuration key, so an identifier holding a path or URI would
// otherwise spread over several levels. The replacement cannot be undone, which is why the
// identity is decoded from the block and not from the key name.
String PluginRecordKeyName(const PluginID& id) {
  return id.ToString().Replace('/', '_').Replace('\\', '_');
}

// The order and widths of the writes must match the reads in DecodePluginRecord; a change of
// layout needs a new version number there too. The group is left out, since mergeFinds takes it
// from the current listing.
std::vector<uint8_t> EncodePluginRecord(const PluginRecord& record) {
  Util::ByteStream out;
  try {
    out.Write(kRecordMagic);
    out.Write(uint32_t(2));
    out.Write(static_cast<uint32_t>(record.state));
    out.Write(record.id.ToString());
    out.Write(record.path.GetPathString());
    out.Write(uint8_t(record.modificationTime.valid() ? 1 : 0));
    // Written even when there is no time, as 0, so the layout does not depend on the flag before
    // it.
    out.Write(record.modificationTime.valid() ? record.modificationTime.get() : uint32_t(0));
    out.Write(record.text);
    out.Write(kRecordEnd);
  } catch (...) {
    // The partial block is still written.
  }
  // A block cut short by an exception does not decode, so the next merge skips it and treats the
  // plug-in as new.
  return out.GetBuffer();
}

bool DecodePluginRecord(const std::vector<uint8_t>& bytes, PluginRecord& record) {
  try {
    Util::ByteStream in{std::vector<uint8_t>(bytes)};
    in.SetByteOrder(Util::DataStream::LittleEndian);
    uint32_t magic = 0, version = 0, state = 0, time = 0, end = 0;
    uint8_t flag = 0, timeValid = 0;
    String idText, path, text;
    in.Read(magic);
    if (magic != kRecordMagic) return false;
    in.Read(version);
    if (version != 1 && version != 2) return false;
    in.Read(state);
    // Version 1 has one more byte here. Its value is dropped, but it must be read to keep the
    // later fields in step.
    if (version == 1) in.Read(flag);
    in.Read(idText);
    in.Read(path);
    in.Read(timeValid);
    in.Read(time);
    in.Read(text);
    in.Read(end);
    PluginID id;
    if (end != kRecordEnd || !PluginID::FromString(id, idText)) return false;
    PluginRecord decoded;
    decoded.state = static_cast<PluginInfo::State>(state);
    decoded.id = id;
    decoded.text = text;
    if (!path.IsEmpty()) decoded.path = Util::FilePath(path);
    // Derived from the path instead of being stored, so older blocks follow the current rule for
    // path keys.
    decoded.pathKey = PluginPathKey(decoded.path);
    if (timeValid) decoded.modificationTime = time;
    // Assigned only after every read and check has passed, which leaves the caller's record
    // untouched on failure.
    record = decoded;
    return true;
  } catch (...) {
    return false;
  }
}

PluginManager::PluginManager(Util::ConfigFile* config, Tasks::TaskMaster* taskMaster)
    : Object(String("Vodove Plugin Manager")),
      scanner(std::make_shared<PluginScanner>()),
      config(config),
      taskMaster(taskMaster) {
  // The switches must be read before the folder check below, as reading them would overwrite its
  // result. VST is turned off here in memory only; the stored switch changes with the next
  // setPluginKindEnabled call that changes a kind, since that writes them all.
  readEnableSwitches();
  readVSTFolders();
  if (vstFolders.empty()) kindEnabled[PluginID::VST] = false;
}

PluginManager::~PluginManager() {
  // A task still queued or running must not reach this manager or its
  // instantiator afterwards.
  for (const std::weak_ptr<Tasks::TaskImpl>& weak : scanTasks) {
    // The lock keeps the task alive while it is told; an expired pointer gives null and matches
    // none of the casts. A ListingJob matches none either and needs no notice, because it reaches
    // its ListingScanTask through a weak pointer and works on the copied Listing.
    std::shared_ptr<Tasks::TaskImpl> task = weak.lock();
    if (auto* set = dynamic_cast<ScanPluginSetTask*>(task.get())) set->detachManager();
    else if (auto* outside = dynamic_cast<OutOfProcessScanPluginsTask*>(task.get())) outside->detachManager();
    else if (auto* listing = dynamic_cast<ListingScanTask*>(task.get())) listing->cancel();
  }
}

void PluginManager::setPluginScanner(std::unique_ptr<PluginScanner> replacement) {
  if (replacement) scanner = std::shared_ptr<PluginScanner>(std::move(replacement));
}

void PluginManager::readEnableSwitches() {
  if (!config) return;
  // A kind without a stored switch is off, and without a configuration all kinds start off.
  for (unsigned kind = 1; kind < kKinds; ++kind) kindEnabled[kind] = config->GetBool(enableKey(kind), false);
}

void PluginManager::readVSTFolders() {
  vstFolders.clear();
  if (!config) return;
  // There is no default VST folder here, so there is nothing to import.
  std::vector<String> names;
  config->GetChildKeys(names, String(kFoldersKey));
  for (const String& name : names) {
    if (!startsWith(name, kFolderPrefix)) continue;
    const String text = config->GetString(String(kFoldersKey) + "/" + name, String());
    if (text.IsEmpty()) continue;
    vstFolders.push_back(Util::FolderPath(Util::FolderPath(text).GetPathString()));
  }
  // Sorting comes first because std::unique removes only equal neighbours.
  std::sort(vstFolders.begin(), vstFolders.end());
  vstFolders.erase(std::unique(vstFolders.begin(), vstFolders.end()), vstFolders.end());
}

void PluginManager::writeVSTFolders() {
  if (!config) return;
  std::vector<String> names;
  config->GetChildKeys(names, String(kFoldersKey));
  // Old entries go first because the new ones are numbered from 1. When three folders become two,
  // VSTPluginFolder3 would otherwise remain and return with the next readVSTFolders.
  for (const String& name : names)
    if (startsWith(name, kFolderPrefix)) config->RemoveKey(String(kFoldersKey) + "/" + name);
  for (size_t i = 0; i < vstFolders.size(); ++i)
    config->SetString(String("%1/%2%3").Arg(kFoldersKey).Arg(kFolderPrefix).Arg(static_cast<unsigned>(i + 1)),
                      vstFolders[i].GetPathString());
  config->Synchronize();
}

void PluginManager::setPluginKindEnabled(unsigned kind, bool enabled) {
  if (kind == 0 || kind >= kKinds || kindEnabled[kind] == enabled) return;
  kindEnabled[kind] = enabled;
  if (config) {
    for (unsigned k = 1; k < kKinds; ++k) config->SetBool(enableKey(k), kindEnabled[k]);
    config->Synchronize();
  }
  settingsChanged();
}

std::vector<Util::FolderPath> PluginManager::getLV2Folders() const {
  return lv2Folders.empty() ? PluginScanner::DefaultLV2Folders() : lv2Folders;
}

// The range check comes before the array access, so kinds beyond LV2 count as off.
bool PluginManager::isPluginKindEnabled(unsigned kind) const { return kind < kKinds && kindEnabled[kind]; }

// Emits no signal and starts no scan: the new folders count from the next ScanPlugins.
void PluginManager::setVSTFolders(std::vector<Util::FolderPath> folders) {
  vstFolders = std::move(folders);
  std::sort(vstFolders.begin(), vstFolders.end());
  vstFolders.erase(std::unique(vstFolders.begin(), vstFolders.end()), vstFolders.end());
  writeVSTFolders();
}

bool PluginManager::getFilterPlugins() const { return config ? config->GetBool(String(kFilterKey), true) : true; }

void PluginManager::setFilterPlugins(bool filter) {
  if (!config) return;
  config->SetBool(String(kFilterKey), filter);
  config->Synchronize();
}

void PluginManager::storeRecord(const PluginRecord& record, bool synchronise) {
  if (!config) return;
  config->SetData(String(kKnownKey) + PluginRecordKeyName(record.id), EncodePluginRecord(record));
  if (synchronise) config->Synchronize();
}

// Drops the stored record only. The entry in knownPlugins stays until the next merge rebuilds the
// map.
void PluginManager::forgetPlugin(const PluginID& id) {
  if (!config) return;
  config->RemoveKey(String(kKnownKey) + PluginRecordKeyName(id));
  config->Synchronize();
}

// With its stored record gone, the plug-in cannot be taken over by the merge and is examined again
// unless the filter catches it. The Update scan also examines whatever else is new or changed.
// Without an instantiator the record is still forgotten, but null is returned.
std::shared_ptr<Tasks::TaskImpl> PluginManager::rescanPlugin(const PluginID& id) {
  forgetPlugin(id);
  return ScanPlugins(Update);
}

// `record` must not refer to the entry inside knownPlugins, because that entry is erased before
// `record` is copied.
void PluginManager::updateKnownPlugin(const PluginRecord& record) {
  auto it = FindEqualPluginID(knownPlugins, record.id);
  if (it == knownPlugins.end()) return;
  // A unique id learned by the scan replaces an entry keyed without one.
  knownPlugins.erase(it);
  knownPlugins.emplace(record.id, record);
  storeRecord(record, true);
  // Emitted last, so listeners already find the new record in the map and in the configuration.
  pluginInfoChanged(record.id);
}

bool PluginManager::isScanTask(const Tasks::Task* task) const {
  if (!task) return false;
  for (const std::weak_ptr<Tasks::TaskImpl>& weak : scanTasks) {
    const std::shared_ptr<Tasks::TaskImpl> scan = weak.lock();
    if (!scan) continue;
    if (scan.get() == task) return true;
    // The server is a task of its own that is not in scanTasks, so it is found through its scan.
    if (auto* outside = dynamic_cast<OutOfProcessScanPluginsTask*>(scan.get()))
      if (outside->getServer().get() == task) return true;
  }
  return false;
}

std::set<PluginID> PluginManager::getKnownPluginIDs() const {
  std::set<PluginID> ids;
  for (const auto& entry : knownPlugins) ids.insert(entry.second.id);
  return ids;
}

PluginInfo PluginManager::getPluginInfo(const PluginID& id) const {
  auto it = FindEqualPluginID(knownPlugins, id);
  if (it == knownPlugins.end()) return PluginInfo();
  // Copies only the PluginInfo part; the path and modification time stay with the manager. The
  // copy outlives a rescan that clears the map.
  return static_cast<const PluginInfo&>(it->second);
}

// A factory takes precedence over the outOfProcess setting and may return null, which both callers
// handle. An empty set still gets a task, so the signals for start and finish come even when
// nothing needs examining.
std::shared_ptr<Tasks::TaskImpl> PluginManager::createScanTask(std::set<PluginRecord> toScan) {
  if (scanTaskFactory) return scanTaskFactory(std::move(toScan));
  if (outOfProcess)
    return std::make_shared<OutOfProcessScanPluginsTask>(std::move(toScan), this, hostVendor, hostProduct);
  return std::make_shared<ScanPluginSetTask>(std::move(toScan), this, hostVendor, hostProduct);
}

PluginManager::Listing PluginManager::makeListing() const {
  Listing listing;
  listing.scanner = scanner;
  listing.au = kindEnabled[PluginID::AU];
  listing.vst = kindEnabled[PluginID::VST];
  listing.dx = kindEnabled[PluginID::DX];
  listing.lv2 = kindEnabled[PluginID::LV2];
  listing.vstFolders = vstFolders;
  listing.lv2Folders = lv2Folders;
  return listing;
}

std::shared_ptr<Tasks::TaskImpl> PluginManager::ScanPlugins(ScanType type) {
  // Checked before anything is removed, so a full rescan that cannot run leaves the stored records
  // alone.
  if (!instantiator) return nullptr;
  const String knownKey(kKnownKey);
  // A full rescan is an update with nothing stored: once the records are gone, mergeFinds has none
  // to take over.
  if (type == FullRescan && config) {
    std::vector<String> names;
    config->GetChildKeys(names, knownKey);
    for (const String& name : names) config->RemoveKey(knownKey + name);
    config->Synchronize();
  }
  // Without a task master, or with background work off, the listing and merge below run on the
  // caller and the scan is started directly.
  if (taskMaster && inBackground) return startListingScan();

  std::vector<PluginScanner::FoundPlugin> finds;
  uint32_t newSeed = 0;
  makeListing().run(finds, newSeed);
  std::set<PluginRecord> toScan = mergeFinds(finds, newSeed);
  std::shared_ptr<Tasks::TaskImpl> task = createScanTask(std::move(toScan));
  if (!task) return nullptr;
  rememberScanTask(task);
  // The handler belongs to the task's own signal, so a shared pointer in it would make the task
  // keep itself alive.
  std::weak_ptr<Tasks::TaskImpl> weakTask = task;
  // Connected before runNow, since a task that does its work in that call may finish before it
  // returns.
  task->getFinishedSignal().connect(this, [this, weakTask, newSeed]() { onScanFinished(weakTask, newSeed); });
  scanStateChanged();
  task->runNow();
  return task;
}

void PluginManager::rememberScanTask(const std::shared_ptr<Tasks::TaskImpl>& task) {
  // Expired pointers are swept at each addition, which keeps the list from growing with every
  // scan.
  scanTasks.erase(std::remove_if(scanTasks.begin(), scanTasks.end(),
                                 [](const std::weak_ptr<Tasks::TaskImpl>& t) { return t.expired(); }),
                  scanTasks.end());
  scanTasks.push_back(task);
}

void PluginManager::onScanFinished(const std::weak_ptr<Tasks::TaskImpl>& weakTask, uint32_t newSeed) {
  std::shared_ptr<Tasks::TaskImpl> finished = weakTask.lock();
  // The seed is stored only after a scan that was not cancelled. After a cancelled one the old
  // seed stays, so the next merge again sees a difference and examines usable Audio Units once
  // more.
  if (finished && !finished->isCancelled() && config) config->SetInt(String(kSeedKey), static_cast<int>(newSeed));
  scanStateChanged();
}

std::shared_ptr<Tasks::TaskImpl> PluginManager::startListingScan() {
  auto task = std::make_shared<ListingScanTask>(makeListing());
  std::weak_ptr<ListingScanTask> weakTask = task;
  // The weak pointer keeps a queued job from holding a scan that nobody else wants; the job then
  // does nothing.
  auto job = std::make_shared<ListingJob>([weakTask]() {
    if (std::shared_ptr<ListingScanTask> listing = weakTask.lock()) listing->list();
  });
  task->setJob(job);
  rememberScanTask(task);
  rememberScanTask(job);
  // Shared by two handlers that outlive this call: the one for the job's end fills it, the one for
  // the task's end passes it to onScanFinished.
  auto seed = std::make_shared<uint32_t>(0);
  // Signals are connected once the master knows the tasks.
  taskMaster->addTask(task);
  taskMaster->addTask(job);
  // The master emits the job's end on the thread that polls it: the finds
  // are merged there.
  taskMaster->getFinishedSignal(job->getID()).connect(this, [this, weakTask, seed]() {
    std::shared_ptr<ListingScanTask> listing = weakTask.lock();
    if (!listing) return;
    std::vector<PluginScanner::FoundPlugin> finds;
    if (!listing->takeFinds(finds, *seed) || listing->isCancelled()) {
      listing->finish();
      return;
    }
    std::shared_ptr<Tasks::TaskImpl> inner = createScanTask(mergeFinds(finds, *seed));
    // The scan starts now: listeners show the known plug-ins before their
    // results.
    scanStateChanged();
    if (!inner) {
      listing->finish();
      return;
    }
    // Remembered as well, so that the destructor can detach this scan from the manager and
    // isScanTask recognises it.
    rememberScanTask(inner);
    // From here on a cancel of the outer task reaches the scan directly. One made earlier, for
    // instance by a listener of scanStateChanged, is caught by the check at the end of this
    // handler.
    listing->setInner(inner);
    taskMaster->addTask(inner);
    // This task shows the scan's progress and ends with it.
    taskMaster->getProgressSignal(inner->getID()).connect(this, [weakTask](float progress) {
      if (std::shared_ptr<ListingScanTask> outer = weakTask.lock()) outer->setProgress(checked_value<float>(progress));
    });
    std::weak_ptr<Tasks::TaskImpl> weakInner = inner;
    taskMaster->getFinishedSignal(inner->getID()).connect(this, [weakTask, weakInner]() {
      std::shared_ptr<ListingScanTask> outer = weakTask.lock();
      if (!outer) return;
      // The master passes on the latest progress of a turn only: the end's
      // is taken from the scan itself.
      if (std::shared_ptr<Tasks::TaskImpl> scan = weakInner.lock()) outer->setProgress(scan->getProgress());
      // Ending the outer task sets off the handler connected to it below, which stores the seed
      // and announces the end.
      outer->finish();
    });
    // A cancel that came in the meantime reaches the scan too.
    if (listing->isCancelled()) inner->cancel();
  });
  std::weak_ptr<Tasks::TaskImpl> weakBase = task;
  taskMaster->getFinishedSignal(task->getID()).connect(this, [this, weakBase, seed]() {
    onScanFinished(weakBase, *seed);
  });
  return task;
}

std::set<PluginRecord> PluginManager::mergeFinds(const std::vector<PluginScanner::FoundPlugin>& finds,
                                                 uint32_t newSeed) {
  const String knownKey(kKnownKey);
  // Rebuilt from the finds alone, so plug-ins that have left the disk or whose kind is disabled
  // disappear.
  knownPlugins.clear();
  std::vector<StoredRecord> stored;
  if (config) {
    std::vector<String> names;
    config->GetChildKeys(names, knownKey);
    for (const String& name : names) {
      std::vector<uint8_t> bytes;
      StoredRecord entry;
      // An unreadable record is passed over, so its plug-in counts as new.
      if (!config->GetData(knownKey + name, bytes) || !DecodePluginRecord(bytes, entry.record)) continue;
      entry.keyName = name;
      stored.push_back(std::move(entry));
    }
  }

  const uint32_t storedSeed = config ? static_cast<uint32_t>(config->GetInt(String(kSeedKey), 0)) : 0;
  const bool filterOn = getFilterPlugins();
  std::set<std::string> lowerFilteredNames;
  for (const String& name : filteredNames) lowerFilteredNames.insert(lowerASCII(name.StdString()));
  // Takes over a stored record that still holds, searching circularly from
  // position `start`; the first candidate that matches decides.
  auto takeOver = [&](size_t start, PluginRecord& record, auto matches, auto holds) -> bool {
    // Starting at the find's own position makes a match quick when both lists run in a similar
    // order: with 3 records and start 2 the order is 2, 0, 1. With no records the loop never runs,
    // so the modulo never divides by zero.
    const size_t n = stored.size();
    for (size_t k = 0; k < n; ++k) {
      StoredRecord& candidate = stored[(start + k) % n];
      if (!matches(candidate.record)) continue;
      // Update scans examine again what could not be started before.
      if (candidate.record.state == PluginInfo::ScanNotStarted || !holds(candidate.record)) return false;
      // A candidate refused above stays unmarked, so its key is removed at the end of the merge.
      candidate.used = true;
      // Replaces the whole record, identifier included. A VST bundle found without a unique id
      // thus gets back the one stored from an earlier scan.
      record = candidate.record;
      return true;
    }
    return false;
  };

  std::set<PluginRecord> toScan;
  for (size_t i = 0; i < finds.size(); ++i) {
    const PluginScanner::FoundPlugin& find = finds[i];
    PluginRecord record;
    record.state = PluginInfo::NotScanned;
    record.id = find.id;
    record.text = find.name;
    record.path = find.path;
    record.pathKey = PluginPathKey(find.path);
    bool taken = false;
    if (find.path.GetPathString().IsEmpty()) {
      // Audio Units are the one kind accepted without a path; any other such find is left out.
      if (find.id.kind != PluginID::AU) continue;
      // Audio Units have no file time here, so the seed stands in for it. If the stored seed is 5
      // and the new one 6, a Usable record is examined again while a Failed one is kept.
      taken = takeOver(
          i, record, [&](const PluginRecord& c) { return c.id == find.id; },
          [&](const PluginRecord& c) { return c.state != PluginInfo::Usable || storedSeed == newSeed; });
    } else {
      const bool isVST = find.id.kind == PluginID::VST;
      const checked_value<uint32_t> time = modificationTimeOf(find.path, isVST);
      // A path that has vanished since the listing, or is of the wrong type, does not become
      // known.
      if (!time.valid()) continue;
      record.modificationTime = time;
      taken = takeOver(
          i, record,
          [&](const PluginRecord& c) {
            // A VST bundle is matched by path alone, because its find may lack the unique id that
            // the stored record has. For other kinds the identifier must match too, as several
            // identifiers can share one path.
            return isVST ? c.pathKey == record.pathKey : (c.id == find.id && c.pathKey == record.pathKey);
          },
          [&](const PluginRecord& c) {
            // Only usable results depend on the time: stored 1000 against 1001 on disk means a new
            // examination for Usable, while Failed is taken over as it is.
            return c.state != PluginInfo::Usable ||
                   (c.modificationTime.valid() && c.modificationTime.get() == time.get());
          });
    }
    // Applies only to finds without a stored result; a record taken over keeps its state. Filtered
    // is not stored here, so a changed filter list is applied to such plug-ins at the next merge.
    if (!taken && filterOn) {
      if (find.id.kind == PluginID::VST) {
        // VST plug-ins are filtered by file name, since their unique id may not be known yet:
        // "Foo.vst" is caught by the name "foo".
        if (lowerFilteredNames.count(lowerASCII(find.path.GetFileNameWithoutExtension().StdString())))
          record.state = PluginInfo::Filtered;
      } else if (filteredIDs.count(find.id)) {
        record.state = PluginInfo::Filtered;
      }
    }
    // The group comes from the description read now, not from a stored record.
    record.group = find.group;
    // Keyed by the record's identifier, which takeOver may have replaced, and not by that of the
    // find.
    knownPlugins[record.id] = record;
    if (record.state == PluginInfo::NotScanned) toScan.insert(record);
  }

  // Drops the results of plug-ins that are gone, changed or of a disabled kind. A kind that is
  // enabled again is therefore examined afresh.
  if (config)
    for (const StoredRecord& entry : stored)
      if (!entry.used) config->RemoveKey(knownKey + entry.keyName);

  return toScan;
}

}  // namespace Vodove
