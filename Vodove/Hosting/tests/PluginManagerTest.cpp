/*
 * Checks how a PluginManager picks what to scan, what it remembers and what it writes to its
 * configuration, without loading a plug-in. A fake scanner hands the manager prepared finds, and a
 * recording subclass keeps the set passed to createScanTask; the tests then feed results back
 * through updateKnownPlugin, as a scan task would. Bundles and libraries do exist on disk, because
 * the manager's choice depends on their presence and modification time. In most scan tests the
 * order is fixed: fill the find lists, call manager(), then alternate ScanPlugins and report().
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include "TsBase/Util/ByteStream.h"
#include "TsBase/Util/ConfigFile.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/PluginManager.h"
#include "Vodove/Hosting/PluginScanner.h"
#include "app-frame/Task.h"

namespace fs = std::filesystem;
using Vodove::PluginID;
using Vodove::PluginInfo;
using Vodove::PluginManager;
using Vodove::PluginRecord;
using Vodove::PluginScanner;

namespace {

// Finds handed out as the test sets them.
class FakeScanner : public PluginScanner {
 public:
  // The finds are appended whatever folders are passed, and the disk is not looked at. A bundle
  // deleted during a test is therefore still handed out, and it is up to the manager to notice
  // that it has gone.
  void scanVST(std::vector<FoundPlugin>& out, const std::vector<Util::FolderPath>& folders) override {
    ++vstScans;
    lastFolders = folders;
    out.insert(out.end(), vst.begin(), vst.end());
  }
  void scanAU(std::vector<FoundPlugin>& out, uint32_t& s) override {
    ++auScans;
    out.insert(out.end(), au.begin(), au.end());
    s = seed;
  }
  void scanLV2(std::vector<FoundPlugin>& out, const std::vector<Util::FolderPath>&) override {
    out.insert(out.end(), lv2.begin(), lv2.end());
  }
  std::vector<FoundPlugin> vst, au, lv2;
  uint32_t seed = 0;
  int vstScans = 0, auScans = 0;
  std::vector<Util::FolderPath> lastFolders;
};

// Needed because ScanPlugins returns null and starts nothing while no instantiator is set. It
// accepts requests and drops them, so no plug-in is created here.
class NullInstantiator : public Vodove::PluginInstantiator {
 public:
  void requestInstantiation(Vodove::PluginInstantiatorHandler*) override {}
  void requestRelease(Vodove::PluginInstantiatorHandler*) override {}
};

// Keeps the set it is asked to scan; its task does nothing, or cancels itself.
class RecordingManager : public PluginManager {
 public:
  using PluginManager::PluginManager;
  // One entry is added per scan that gets as far as making a task, even when there is nothing to
  // examine, so scanned[1] is the second such scan and may be an empty set. cancelTasks is read at
  // this moment and must be set before ScanPlugins is called.
  std::shared_ptr<Tasks::TaskImpl> createScanTask(std::set<PluginRecord> toScan) override {
    scanned.push_back(toScan);
    if (cancelTasks) return std::make_shared<CancellingTask>();
    return std::make_shared<Tasks::TaskImpl>(String("scan"), 0.0f);
  }
  struct CancellingTask : Tasks::TaskImpl {
    CancellingTask() : Tasks::TaskImpl(String("scan"), 0.0f) {}
    // Cancels from inside execute(), so the manager sees a task that did start and was cancelled
    // while running.
    void execute() override { cancel(); }
  };
  std::vector<std::set<PluginRecord>> scanned;
  bool cancelTasks = false;
};

// Reduces records to their display names for easy comparison. Two records with the same name would
// merge into one, so tests that count the result need distinct names.
std::set<std::string> names(const std::set<PluginRecord>& records) {
  std::set<std::string> out;
  for (const PluginRecord& r : records) out.insert(r.text.StdString());
  return out;
}

class PluginManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and this counter together name the folder, so tests in one run, or in two
    // runs at the same time, don't write into each other's files.
    static int counter = 0;
    folder = fs::temp_directory_path() /
             ("tavro-plugin-manager-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(folder / "config");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadOld = old != nullptr;
    // Copied at once, since the setenv below may invalidate the text getenv points to. hadOld is
    // kept apart from the text so that TearDown can tell an unset variable from one set to an
    // empty string.
    if (old) oldConfig = old;
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    config.reset(new Util::ConfigFile(String("com.tessaly.plugin-manager-test" + std::to_string(counter))));
  }
  void TearDown() override {
    // The config goes while its folder and environment variable are still in place. Managers hold
    // a raw pointer to it, but they are locals of the test bodies and have been destroyed by now.
    config.reset();
    if (hadOld) setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    // With an error code, remove_all reports a failure here instead of throwing out of the
    // teardown.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // A manager with VST (in one folder) and LV2 enabled, the fake finder and an instantiator.
  std::unique_ptr<RecordingManager> manager() {
    auto m = std::make_unique<RecordingManager>(config.get(), nullptr);
    auto finder = std::make_unique<FakeScanner>();
    // Taken before the finder is moved into the manager, which owns it from then on. The pointer
    // must not be used once that manager is gone.
    scanner = finder.get();
    // The lists and the seed are copied into the scanner here. Changing vstFinds, auFinds,
    // lv2Finds or seed after this call has no effect on the manager already made.
    scanner->vst = vstFinds;
    scanner->au = auFinds;
    scanner->lv2 = lv2Finds;
    scanner->seed = seed;
    m->setPluginScanner(std::move(finder));
    m->setVSTFolders({Util::FolderPath(String((folder / "vst").string()))});
    m->setPluginKindEnabled(PluginID::VST, true);
    m->setPluginKindEnabled(PluginID::LV2, true);
    m->setInstantiator(&instantiator);
    return m;
  }

  // A bundle folder (or a plain library) on disk with a given modification time.
  PluginScanner::FoundPlugin bundle(const std::string& name, time_t mtime = 1000000) {
    const fs::path path = folder / "vst" / (name + ".vst");
    fs::create_directories(path / "Contents");
    // Must follow the creation of Contents, since adding an entry to a folder sets that folder's
    // modification time to now.
    touch(path, mtime);
    // The unique id is 0 because a find knows just the path; report() can later supply the id a
    // scan would have learned.
    return {Util::FilePath(String(path.string())), String(name), PluginID::makeVST(String(path.string()), 0)};
  }
  PluginScanner::FoundPlugin lv2(const std::string& name, time_t mtime = 1000000) {
    const fs::path path = folder / "lv2" / (name + ".so");
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the write is finished
    // before touch() sets the time.
    std::ofstream(path.string()) << "x";
    touch(path, mtime);
    return {Util::FilePath(String(path.string())), String(name), PluginID::makeLV2(String("urn:test:" + name))};
  }
  static void touch(const fs::path& path, time_t mtime) {
    struct utimbuf times {mtime, mtime};
    // A failed assertion returns from touch() alone; the test is marked as failed but its caller
    // carries on.
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
  }

  std::vector<std::string> storedKeys() const {
    std::vector<String> keys;
    config->GetChildKeys(keys, String("Vodove/Plugin/KnownPlugins64/"));
    std::vector<std::string> out;
    for (const String& k : keys) out.push_back(k.StdString());
    std::sort(out.begin(), out.end());
    return out;
  }

  // A scan's result as a scan task reports it: the record it was given
  // (from the last set to scan), with the state and maybe a unique id.
  static void report(RecordingManager& m, const PluginScanner::FoundPlugin& find, PluginInfo::State state,
                     uint32_t uniqueID = 0) {
    // A fallback for finds that were not in the last set to scan. Such a record has no
    // modification time, whereas one copied from the set keeps whatever the manager put in it.
    PluginRecord r;
    r.id = find.id;
    r.text = find.name;
    r.path = find.path;
    if (!m.scanned.empty())
      for (const PluginRecord& given : m.scanned.back())
        if (given.id == find.id) r = given;
    // Zero means that no unique id was learned, and leaves the record's own in place.
    if (uniqueID) r.id.vstUniqueID = uniqueID;
    r.state = state;
    m.updateKnownPlugin(r);
  }

  fs::path folder;
  bool hadOld = false;
  std::string oldConfig;
  std::unique_ptr<Util::ConfigFile> config;
  NullInstantiator instantiator;
  FakeScanner* scanner = nullptr;
  std::vector<PluginScanner::FoundPlugin> vstFinds, auFinds, lv2Finds;
  uint32_t seed = 0;
};

TEST_F(PluginManagerTest, KindSwitchesAreStoredTogetherAndSignalledOnlyOnAChange) {
  RecordingManager m(config.get(), nullptr);
  int changed = 0;
  m.settingsChanged.connect([&] { ++changed; });
  // Runs past both ends of the real kinds: 0, 6 and 7 are asked for too and must read as off.
  for (unsigned kind = 0; kind < 8; ++kind) EXPECT_FALSE(m.isPluginKindEnabled(kind)) << kind;
  m.setPluginKindEnabled(0, true);
  m.setPluginKindEnabled(6, true);
  m.setPluginKindEnabled(7, true);
  EXPECT_EQ(changed, 0);
  // The default passed is true and the switch is off, so reading true shows that the key does not
  // exist yet.
  EXPECT_TRUE(config->GetBool(String("Vodove/Plugin/Enable.AU"), true)) << "nothing written for ignored kinds";
  // AU is off already, so setting it off again is no change and sends no signal.
  m.setPluginKindEnabled(PluginID::AU, false);
  EXPECT_EQ(changed, 0);
  m.setPluginKindEnabled(PluginID::TDSP, true);
  m.setPluginKindEnabled(PluginID::LV2, true);
  EXPECT_EQ(changed, 2);
  // These three were never switched on, yet must be stored as false, because one change writes the
  // whole group. The default of true makes a missing key fail the check.
  for (const char* kind : {"AU", "VST", "DX"})
    EXPECT_FALSE(config->GetBool(String("Vodove/Plugin/Enable.%1").Arg(kind), true)) << kind;
  EXPECT_TRUE(config->GetBool(String("Vodove/Plugin/Enable.TDSP"), false));
  EXPECT_TRUE(config->GetBool(String("Vodove/Plugin/Enable.LV2"), false));

  // Read by the next manager; VST stays off in memory while no folder is listed.
  config->SetBool(String("Vodove/Plugin/Enable.VST"), true);
  RecordingManager next(config.get(), nullptr);
  EXPECT_TRUE(next.isPluginKindEnabled(PluginID::TDSP));
  EXPECT_TRUE(next.isPluginKindEnabled(PluginID::LV2));
  EXPECT_FALSE(next.isPluginKindEnabled(PluginID::VST));
  // The missing folder turns VST off in memory without overwriting the stored switch.
  EXPECT_TRUE(config->GetBool(String("Vodove/Plugin/Enable.VST"), false));
}

TEST_F(PluginManagerTest, VSTFoldersAreSortedWithoutCaseDuplicatesAndRenumbered) {
  RecordingManager m(config.get(), nullptr);
  EXPECT_TRUE(m.getVSTFolders().empty()) << "no default folder here";
  // Written after m was constructed, so m's own list stays empty. With two folders left to store,
  // entries 3 and 4 must disappear, while Other, which is not a numbered entry, has to survive.
  for (int n = 1; n <= 4; ++n)
    config->SetString(String("Vodove/Plugin/VSTPlugin64Folders/VSTPluginFolder%1").Arg(n), String("/old/"));
  config->SetString(String("Vodove/Plugin/VSTPlugin64Folders/Other"), String("/kept/"));
  m.setVSTFolders({Util::FolderPath(String("/A/")), Util::FolderPath(String("/a/")), Util::FolderPath(String("/B"))});
  ASSERT_EQ(m.getVSTFolders().size(), 2u);
  std::vector<String> keys;
  config->GetChildKeys(keys, String("Vodove/Plugin/VSTPlugin64Folders/"));
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<String>{String("Other"), String("VSTPluginFolder1"), String("VSTPluginFolder2")}));
  // The folder was given as /B and is stored with a closing slash.
  EXPECT_EQ(config->GetString(String("Vodove/Plugin/VSTPlugin64Folders/VSTPluginFolder2"), String()), String("/B/"));
  const String first = config->GetString(String("Vodove/Plugin/VSTPlugin64Folders/VSTPluginFolder1"), String());
  // Either spelling may be the one kept; the rule is just that one of the two remains and sorts
  // before /B/.
  EXPECT_TRUE(first == String("/A/") || first == String("/a/")) << first.StdString();

  RecordingManager next(config.get(), nullptr);
  EXPECT_EQ(next.getVSTFolders(), m.getVSTFolders());
}

// Builds the expected bytes of a stored record by hand, independently of the encoder: start
// marker, version, state, identifier, path, time flag, time, text and end marker. The version and
// end marker can be varied to make blocks the decoder must refuse.
std::vector<uint8_t> block(uint32_t version, uint32_t state, const std::string& id, const std::string& path,
                           uint8_t timeValid, uint32_t time, const std::string& text, uint32_t end = 0x00429942) {
  std::vector<uint8_t> out;
  // Lowest byte first: 0x00EE9942 becomes 42 99 EE 00.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // A four-byte length, then the characters without a terminator: "/p" becomes 02 00 00 00 2F 70.
  auto str = [&](const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  };
  u32(0x00EE9942);
  u32(version);
  u32(state);
  // Version 1 has one extra byte after the state, which the decoder has to step over to find the
  // identifier.
  if (version == 1) out.push_back(1);
  str(id);
  str(path);
  out.push_back(timeValid);
  u32(time);
  str(text);
  u32(end);
  return out;
}

TEST_F(PluginManagerTest, StoredRecordsAreLittleEndianBlocksOfVersion2) {
  PluginRecord r;
  r.state = PluginInfo::NoEditor;
  r.id = PluginID::makeVST(String("/vst/Comp.vst"), 0x44434241);
  r.text = String("Acme Comp");
  r.path = Util::FilePath(String("/vst/Comp.vst"));
  r.modificationTime = 1234567u;
  const std::string idText = r.id.ToString().StdString();
  EXPECT_EQ(Vodove::EncodePluginRecord(r), block(2, 5, idText, "/vst/Comp.vst", 1, 1234567, "Acme Comp"));
  // The name becomes one part of a config key, where a slash would open a further level.
  EXPECT_EQ(Vodove::PluginRecordKeyName(r.id).StdString().find('/'), std::string::npos);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool accepted;
  };
  std::vector<uint8_t> cut = block(2, 5, idText, "/p", 0, 0, "t");
  // Leaves one byte of the four-byte end marker, with all the fields before it whole.
  cut.resize(cut.size() - 3);
  std::vector<uint8_t> badMagic = block(2, 5, idText, "/p", 0, 0, "t");
  badMagic[0] ^= 1;
  const Case cases[] = {
      {"version 2", block(2, 5, idText, "/vst/Comp.vst", 1, 1234567, "Acme Comp"), true},
      {"version 1 skips its extra byte", block(1, 5, idText, "/vst/Comp.vst", 1, 1234567, "Acme Comp"), true},
      {"version 3", block(3, 5, idText, "/p", 0, 0, "t"), false},
      {"wrong end marker", block(2, 5, idText, "/p", 0, 0, "t", 0x00429943), false},
      {"identifier that does not parse", block(2, 5, "Nothing: x", "/p", 0, 0, "t"), false},
      {"cut short", cut, false},
      {"wrong magic", badMagic, false},
  };
  for (const Case& c : cases) {
    PluginRecord out;
    // A marker that shows whether a refused block has changed the caller's record; its text must
    // still be there after each failure.
    out.text = String("untouched");
    EXPECT_EQ(Vodove::DecodePluginRecord(c.bytes, out), c.accepted) << c.what;
    if (!c.accepted) {
      EXPECT_EQ(out.text, String("untouched")) << c.what;
      continue;
    }
    EXPECT_EQ(out.state, PluginInfo::NoEditor) << c.what;
    EXPECT_EQ(out.id, r.id) << c.what;
    EXPECT_EQ(out.id.vstUniqueID, r.id.vstUniqueID) << c.what;
    EXPECT_EQ(out.text, r.text) << c.what;
    // The key is the path in lower case, made on decoding, as the block holds just the path as
    // written.
    EXPECT_EQ(out.pathKey, String("/vst/comp.vst")) << c.what;
    ASSERT_TRUE(out.modificationTime.valid()) << c.what;
    EXPECT_EQ(out.modificationTime.get(), 1234567u) << c.what;
  }
}

TEST_F(PluginManagerTest, WithoutAnInstantiatorNoScanStarts) {
  RecordingManager m(config.get(), nullptr);
  int states = 0;
  m.scanStateChanged.connect([&] { ++states; });
  EXPECT_EQ(m.ScanPlugins(PluginManager::Update), nullptr);
  EXPECT_TRUE(m.scanned.empty());
  EXPECT_EQ(states, 0);
  // An unknown identifier gives an info of kind None, not an error.
  EXPECT_EQ(m.getPluginInfo(PluginID::makeLV2(String("urn:x"))).id.kind, PluginID::None);
}

TEST_F(PluginManagerTest, UpdateScansExamineOnlyWhatIsNewChangedOrNeverStarted) {
  const auto comp = bundle("Comp"), eq = bundle("EQ"), verb = bundle("Verb"), gate = bundle("Gate"),
             crash = bundle("Crash");
  const auto amp = lv2("Amp");
  vstFinds = {comp, eq, verb, gate, crash};
  lv2Finds = {amp};
  auto m = manager();
  int states = 0;
  std::vector<PluginID> changed;
  m->scanStateChanged.connect([&] { ++states; });
  m->pluginInfoChanged.connect([&](PluginID id) { changed.push_back(id); });

  ASSERT_NE(m->ScanPlugins(PluginManager::Update), nullptr);
  // Both signals have arrived by the time ScanPlugins returns, which is why these tests read the
  // results at once without waiting.
  EXPECT_EQ(states, 2) << "started and finished";
  ASSERT_EQ(m->scanned.size(), 1u);
  EXPECT_EQ(names(m->scanned[0]), (std::set<std::string>{"Amp", "Comp", "Crash", "EQ", "Gate", "Verb"}));
  // The plug-ins are known as soon as the scan has listed them, before any result is reported.
  EXPECT_EQ(m->getKnownPluginIDs().size(), 6u);

  // The scan's results; the VST record learns its unique id.
  report(*m, comp, PluginInfo::Usable, 0x41424344);
  report(*m, eq, PluginInfo::Failed);
  report(*m, verb, PluginInfo::Usable);
  report(*m, gate, PluginInfo::ScanNotStarted);
  report(*m, crash, PluginInfo::Scanning);
  report(*m, amp, PluginInfo::Usable);
  report(*m, bundle("Unknown"), PluginInfo::Usable);  // not known: ignored
  EXPECT_EQ(changed.size(), 6u);
  // The lookup uses the identifier with unique id 0 and still finds the record, which now holds
  // the learned id.
  EXPECT_EQ(m->getPluginInfo(comp.id).id.vstUniqueID, 0x41424344u);
  EXPECT_EQ(storedKeys().size(), 6u);

  // Touch a usable and a failed bundle and the usable library.
  touch(folder / "vst" / "Verb.vst", 2000000);
  touch(folder / "vst" / "EQ.vst", 2000000);
  touch(folder / "lv2" / "Amp.so", 2000000);
  m->ScanPlugins(PluginManager::Update);
  ASSERT_EQ(m->scanned.size(), 2u);
  // Verb and Amp were usable and have changed, and Gate never started. Comp is usable but
  // unchanged. EQ stays out although it changed, because it failed, and so does Crash, whose state
  // still says it was being scanned.
  EXPECT_EQ(names(m->scanned[1]), (std::set<std::string>{"Amp", "Gate", "Verb"}));
  EXPECT_EQ(m->getPluginInfo(eq.id).state, PluginInfo::Failed);
  EXPECT_EQ(m->getPluginInfo(crash.id).state, PluginInfo::Scanning);
  // A stored record keeps what the scan learned.
  const PluginInfo kept = m->getPluginInfo(comp.id);
  EXPECT_EQ(kept.state, PluginInfo::Usable);
  EXPECT_EQ(kept.id.vstUniqueID, 0x41424344u);

  // A full rescan forgets everything.
  m->ScanPlugins(PluginManager::FullRescan);
  // All six return, including the failed one and the one left in the middle of its scan. The
  // stored records are gone as well, and none come back until results are reported.
  EXPECT_EQ(names(m->scanned[2]).size(), 6u);
  EXPECT_TRUE(storedKeys().empty());
}

TEST_F(PluginManagerTest, VanishedPluginsAreDroppedAndTheirRecordsRemoved) {
  const auto comp = bundle("Comp"), gone = bundle("Gone");
  vstFinds = {comp, gone};
  auto m = manager();
  m->ScanPlugins(PluginManager::Update);
  report(*m, comp, PluginInfo::Usable);
  report(*m, gone, PluginInfo::Usable);
  ASSERT_EQ(storedKeys().size(), 2u);
  // The fake scanner goes on handing out Gone, so it is the missing bundle on disk that makes the
  // manager drop it.
  fs::remove_all(folder / "vst" / "Gone.vst");
  m->ScanPlugins(PluginManager::Update);
  EXPECT_TRUE(names(m->scanned[1]).empty());
  EXPECT_EQ(m->getKnownPluginIDs(), std::set<PluginID>{comp.id});
  EXPECT_EQ(storedKeys(), std::vector<std::string>{Vodove::PluginRecordKeyName(comp.id).StdString()});
  EXPECT_EQ(m->getPluginInfo(gone.id).state, PluginInfo::NotScanned);
  EXPECT_EQ(m->getPluginInfo(gone.id).id.kind, PluginID::None);
}

TEST_F(PluginManagerTest, DeniedNamesAndIdentifiersAreFilteredUnlessFilteringIsOff) {
  const auto comp = bundle("Comp"), bad = bundle("BadOne");
  const auto amp = lv2("Amp"), ok = lv2("Ok");
  vstFinds = {comp, bad};
  lv2Finds = {amp, ok};
  auto m = manager();
  // The name is matched without regard to case: "badone" stops BadOne. Filtered plug-ins are kept
  // out of the set to scan but remain known, with the state Filtered.
  m->setFilteredPluginNames({String("badone")});
  m->setFilteredPluginIDs({amp.id});
  m->ScanPlugins(PluginManager::Update);
  EXPECT_EQ(names(m->scanned[0]), (std::set<std::string>{"Comp", "Ok"}));
  EXPECT_EQ(m->getPluginInfo(bad.id).state, PluginInfo::Filtered);
  EXPECT_EQ(m->getPluginInfo(amp.id).state, PluginInfo::Filtered);

  m->setFilterPlugins(false);
  EXPECT_FALSE(m->getFilterPlugins());
  m->ScanPlugins(PluginManager::FullRescan);
  EXPECT_EQ(names(m->scanned[1]).size(), 4u);
}

TEST_F(PluginManagerTest, TheChangeSeedIsKeptOnlyByScansThatWereNotCancelled) {
  // This find has an empty path, so there is no file whose time could show a change. The seed has
  // to do that job.
  auFinds = {{Util::FilePath(), String("Acme: Gate"), PluginID::makeAU(1, 2, 3)}};
  seed = 7;
  auto m = manager();
  m->setPluginKindEnabled(PluginID::AU, true);
  m->cancelTasks = true;
  m->ScanPlugins(PluginManager::Update);
  // The default of -1 comes back, so the cancelled scan stored no seed.
  EXPECT_EQ(config->GetInt(String("Vodove/Plugin/AUModSeed"), -1), -1);
  report(*m, auFinds[0], PluginInfo::Usable);

  // The seed differs from the stored one (none): the usable unit is examined again.
  m->cancelTasks = false;
  m->ScanPlugins(PluginManager::Update);
  EXPECT_EQ(names(m->scanned[1]), std::set<std::string>{"Acme: Gate"});
  EXPECT_EQ(config->GetInt(String("Vodove/Plugin/AUModSeed"), -1), 7);
  report(*m, auFinds[0], PluginInfo::Usable);
  m->ScanPlugins(PluginManager::Update);
  // The seed is 7 both in the config and from the scanner, and the unit is usable, so nothing is
  // left to examine.
  EXPECT_TRUE(m->scanned[2].empty());
}

TEST_F(PluginManagerTest, ForgettingAPluginRemovesItsRecordSoItIsScannedAgain) {
  const auto comp = bundle("Comp"), eq = bundle("EQ");
  vstFinds = {comp, eq};
  auto m = manager();
  m->ScanPlugins(PluginManager::Update);
  // Both are reported as failed, a state that an Update scan leaves alone. Comp can therefore be
  // in the next set only because its record was forgotten, and EQ shows that the others are not
  // touched.
  report(*m, comp, PluginInfo::Failed);
  report(*m, eq, PluginInfo::Failed);
  ASSERT_EQ(storedKeys().size(), 2u);
  EXPECT_NE(m->rescanPlugin(comp.id), nullptr);
  EXPECT_EQ(names(m->scanned[1]), std::set<std::string>{"Comp"});
}

}  // namespace
