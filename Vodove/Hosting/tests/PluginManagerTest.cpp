#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "Vodove/Hosting/PluginManager.h"
#include "app-frame/Task.h"
#include "app-frame/TaskMaster.h"
#include "dsp/chain/TavroPluginInstantiator.h"

namespace fs = std::filesystem;
using Vodove::PluginID;
using Vodove::PluginInfo;
using Vodove::PluginManager;

namespace {

// A preferences store of its own in a folder of its own, and an instantiator
// stand-in that the manager only needs to be present.
class PluginManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    folder_ = fs::temp_directory_path() /
              ("tavro-plugin-manager-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(folder_);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    config_.reset(new Util::ConfigFile(String("com.tessaly.plugin-manager-test" + std::to_string(counter))));
  }
  void TearDown() override {
    config_.reset();
    if (hadOld_)
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // What reached the store's file on disk.
  std::string savedText() const {
    std::ifstream in(Util::ConfigFile::FileFor(config_->GetDomain()).StdString());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::unique_ptr<PluginManager> scanningManager(Tasks::TaskMaster* master = nullptr, bool background = false) {
    std::unique_ptr<PluginManager> m(new PluginManager(config_.get(), master, background));
    m->instantiator = &instantiator_;
    return m;
  }

  // Counts what the manager emits.
  struct Recorder {
    int changed = 0;
    int known = 0;
    std::vector<PluginID> infos;
    explicit Recorder(PluginManager& m) {
      m.changed.connect([this] { ++changed; });
      m.knownPluginsChanged.connect([this] { ++known; });
      m.pluginInfoChanged.connect([this](PluginID id) { infos.push_back(id); });
    }
  };

  struct NullInstantiator : DSP::PluginInstantiator {
    bool instantiate(DSP::PluginInstantiatorHandler&) override { return false; }
    void release(DSP::PluginInstantiatorHandler&) override {}
    DSP::PluginHostingLayer* GetHostingLayer() override { return nullptr; }
  };

  fs::path folder_;
  bool hadOld_ = false;
  std::string old_;
  std::unique_ptr<Util::ConfigFile> config_;
  NullInstantiator instantiator_;
};

const PluginInfo kComp(2, PluginID::vst("/vst/Comp.so", 11), "Acme Comp");
const PluginInfo kEQ(0, PluginID::vst("/vst/EQ.so", 12), "Acme EQ");
const PluginInfo kGate(2, PluginID::au(1, 2, 3), "Acme: Gate");

PluginManager::ScanHook reporting(std::vector<PluginInfo> found, int* runs = nullptr) {
  return [found, runs](Vodove::ScanContext& context) {
    if (runs) ++*runs;
    for (const PluginInfo& info : found) context.report(info);
  };
}

TEST_F(PluginManagerTest, KindEnableBitsAreStoredAndSignalledOnlyOnAChange) {
  auto m = scanningManager();
  Recorder r(*m);
  for (int kind = 0; kind <= 5; ++kind) EXPECT_FALSE(m->isPluginKindEnabled(kind)) << kind;

  m->setPluginKindEnabled(PluginID::VST, true);
  EXPECT_TRUE(m->isPluginKindEnabled(PluginID::VST));
  EXPECT_TRUE(config_->GetBool("Vodove/Plugin/Enable.VST", false));
  EXPECT_EQ(r.changed, 1);
  m->setPluginKindEnabled(PluginID::VST, true);
  EXPECT_EQ(r.changed, 1);
  // Kind 0 and kinds out of range are ignored.
  m->setPluginKindEnabled(0, true);
  m->setPluginKindEnabled(5, true);
  m->setPluginKindEnabled(-1, true);
  EXPECT_EQ(r.changed, 1);
  EXPECT_FALSE(m->isPluginKindEnabled(0));
  EXPECT_FALSE(m->isPluginKindEnabled(5));
  m->setPluginKindEnabled(PluginID::AU, true);
  m->setPluginKindEnabled(PluginID::AU, false);
  EXPECT_EQ(r.changed, 3);
  EXPECT_FALSE(config_->GetBool("Vodove/Plugin/Enable.AU", true));

  // Every kind's bit is stored under its own key and read by the next manager.
  config_->SetBool("Vodove/Plugin/Enable.TDSP", true);
  PluginManager next(config_.get(), nullptr);
  EXPECT_TRUE(next.isPluginKindEnabled(PluginID::VST));
  EXPECT_FALSE(next.isPluginKindEnabled(PluginID::AU));
  EXPECT_FALSE(next.isPluginKindEnabled(PluginID::DX));
  EXPECT_TRUE(next.isPluginKindEnabled(PluginID::TDSP));
}

// The keys a later full manager reads: one enable key per kind, numbered
// folder keys beside other settings, all synchronised to disk at once.
TEST_F(PluginManagerTest, SettingsLiveUnderTheirStoredKeysAndReachTheDisk) {
  auto m = scanningManager();
  m->setPluginKindEnabled(PluginID::VST, true);
  const struct {
    const char* key;
    bool value;
  } enables[] = {{"Vodove/Plugin/Enable.AU", false},
                 {"Vodove/Plugin/Enable.VST", true},
                 {"Vodove/Plugin/Enable.DX", false},
                 {"Vodove/Plugin/Enable.TDSP", false}};
  for (const auto& e : enables) {
    EXPECT_EQ(config_->GetBool(e.key, !e.value), e.value) << e.key;
    EXPECT_NE(savedText().find(std::string("\"") + e.key + "\""), std::string::npos) << e.key;
  }
  std::vector<String> keys;
  config_->GetChildKeys(keys, "Vodove/Plugin");
  EXPECT_EQ(std::count(keys.begin(), keys.end(), String("Enable")), 0);

  config_->SetBool("Vodove/Plugin/VSTPlugin64Folders/ImportedDefaultFolder", true);
  config_->SetString("Vodove/Plugin/VSTPlugin64Folders/VSTPluginFolder3", "/old/");
  m->setVSTFolders({Util::FolderPath("/usr/lib/vst"), Util::FolderPath("/opt/vst")});
  EXPECT_EQ(config_->GetString("Vodove/Plugin/VSTPlugin64Folders/VSTPluginFolder1", String()), String("/opt/vst/"));
  EXPECT_EQ(config_->GetString("Vodove/Plugin/VSTPlugin64Folders/VSTPluginFolder2", String()),
            String("/usr/lib/vst/"));
  config_->GetChildKeys(keys, "Vodove/Plugin/VSTPlugin64Folders");
  EXPECT_EQ(keys, (std::vector<String>{"ImportedDefaultFolder", "VSTPluginFolder1", "VSTPluginFolder2"}));
  EXPECT_NE(savedText().find("VSTPluginFolder2"), std::string::npos);
  EXPECT_EQ(savedText().find("VSTPluginFolder3"), std::string::npos);

  // Read back by their names, whatever their numbers; other keys are no folders.
  config_->RemoveKey("Vodove/Plugin/VSTPlugin64Folders/VSTPluginFolder1");
  config_->SetString("Vodove/Plugin/VSTPlugin64Folders/VSTPluginFolder7", "/a/vst");
  config_->SetString("Vodove/Plugin/VSTPlugin64Folders/Other", "/not/a/folder/");
  EXPECT_EQ(PluginManager(config_.get(), nullptr).getVSTFolders(),
            (std::vector<Util::FolderPath>{Util::FolderPath("/a/vst/"), Util::FolderPath("/usr/lib/vst/")}));
}

TEST_F(PluginManagerTest, VSTFoldersAreSortedWithoutDuplicatesAndStored) {
  auto m = scanningManager();
  Recorder r(*m);
  EXPECT_TRUE(m->getVSTFolders().empty());
  m->setVSTFolders({Util::FolderPath("/usr/lib/vst"), Util::FolderPath("/opt/vst/"), Util::FolderPath("/usr/lib/vst/"),
                    Util::FolderPath("/home/u/.vst")});
  const std::vector<Util::FolderPath> expected = {Util::FolderPath("/home/u/.vst"), Util::FolderPath("/opt/vst"),
                                                  Util::FolderPath("/usr/lib/vst")};
  EXPECT_EQ(m->getVSTFolders(), expected);
  EXPECT_EQ(r.changed, 1);
  m->setVSTFolders({Util::FolderPath("/usr/lib/vst"), Util::FolderPath("/opt/vst"), Util::FolderPath("/home/u/.vst")});
  EXPECT_EQ(r.changed, 1);
  EXPECT_EQ(PluginManager(config_.get(), nullptr).getVSTFolders(), expected);

  // A shorter list leaves no stale folders behind.
  m->setVSTFolders({Util::FolderPath("/opt/vst")});
  EXPECT_EQ(PluginManager(config_.get(), nullptr).getVSTFolders(),
            std::vector<Util::FolderPath>{Util::FolderPath("/opt/vst")});
  m->setVSTFolders({});
  EXPECT_TRUE(PluginManager(config_.get(), nullptr).getVSTFolders().empty());
}

TEST_F(PluginManagerTest, WithoutAnInstantiatorOrWithScanningOffNothingIsScanned) {
  int runs = 0;
  PluginManager bare(config_.get(), nullptr, false);
  bare.setScanHook(reporting({kComp}, &runs));
  Recorder r(bare);
  EXPECT_EQ(bare.ScanPlugins(PluginManager::Update), nullptr);

  auto m = scanningManager();
  m->setScanHook(reporting({kComp}, &runs));
  m->setScanEnabled(false);
  EXPECT_EQ(m->ScanPlugins(PluginManager::FullRescan), nullptr);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(r.known, 0);
  EXPECT_TRUE(m->getKnownPluginIDs().empty());
}

TEST_F(PluginManagerTest, AScanInPlaceRecordsWhatItReportsBeforeItReturns) {
  auto m = scanningManager();
  Recorder r(*m);
  m->setVSTFolders({Util::FolderPath("/vst")});
  m->setPluginKindEnabled(PluginID::VST, true);
  Vodove::ScanContext seen;
  m->setScanHook([&seen](Vodove::ScanContext& context) {
    seen = context;
    context.report(kComp);
    context.report(kGate);
    context.report(kEQ);
    // A report that repeats a record changes nothing.
    context.report(kComp);
    EXPECT_FALSE(context.cancelled());
  });
  std::shared_ptr<Tasks::Task> task = m->ScanPlugins(PluginManager::Update);
  ASSERT_TRUE(task);
  EXPECT_EQ(task->getState(), Tasks::State::Finished);
  EXPECT_EQ(seen.vstFolders, m->getVSTFolders());
  EXPECT_TRUE(seen.vstEnabled);
  EXPECT_FALSE(seen.auEnabled);

  EXPECT_EQ(r.infos, (std::vector<PluginID>{kComp.id, kGate.id, kEQ.id}));
  EXPECT_EQ(r.known, 1);
  // In identity order: kind, then key.
  EXPECT_EQ(m->getKnownPluginIDs(), (std::set<PluginID>{kGate.id, kComp.id, kEQ.id}));
  EXPECT_EQ(*m->getKnownPluginIDs().begin(), kGate.id);
  EXPECT_EQ(m->getPluginInfo(kEQ.id), kEQ);
  const PluginInfo unknown = m->getPluginInfo(PluginID::vst("/vst/Other.so", 1));
  EXPECT_EQ(unknown.state, PluginInfo::NotScanned);
  EXPECT_EQ(unknown.id, PluginID());
  EXPECT_TRUE(unknown.name.IsEmpty());

  // The records outlive the manager.
  PluginManager next(config_.get(), nullptr);
  EXPECT_EQ(next.getKnownPluginIDs(), m->getKnownPluginIDs());
  EXPECT_EQ(next.getPluginInfo(kGate.id), kGate);
  EXPECT_EQ(next.getPluginInfo(kEQ.id), kEQ);
}

TEST_F(PluginManagerTest, ScanTypesForgetOrKeepTheKnownPlugins) {
  auto m = scanningManager();
  m->setScanHook(reporting({kComp, kEQ}));
  m->ScanPlugins(PluginManager::Update);

  // A later scan that reports only one record: keeping leaves the other,
  // forgetting removes it, from the store too.
  PluginInfo compFailed = kComp;
  compFailed.state = PluginInfo::Failed;
  m->setScanHook(reporting({compFailed}));
  Recorder r(*m);
  m->ScanPlugins(PluginManager::Update);
  EXPECT_EQ(m->getKnownPluginIDs(), (std::set<PluginID>{kComp.id, kEQ.id}));
  EXPECT_EQ(m->getPluginInfo(kComp.id).state, PluginInfo::Failed);
  EXPECT_EQ(r.infos, std::vector<PluginID>{kComp.id});

  m->ScanPlugins(PluginManager::FullRescan);
  EXPECT_EQ(m->getKnownPluginIDs(), std::set<PluginID>{kComp.id});
  EXPECT_EQ(r.known, 2);
  EXPECT_EQ(PluginManager(config_.get(), nullptr).getKnownPluginIDs(), std::set<PluginID>{kComp.id});
  std::vector<String> stored;
  config_->GetChildKeys(stored, "Vodove/Plugin/KnownPlugins64");
  EXPECT_EQ(stored.size(), 1u);

  // A scan that finds nothing after forgetting leaves nothing known.
  m->setScanHook(nullptr);
  ASSERT_TRUE(m->ScanPlugins(PluginManager::FullRescan));
  EXPECT_TRUE(m->getKnownPluginIDs().empty());
  EXPECT_TRUE(PluginManager(config_.get(), nullptr).getKnownPluginIDs().empty());
}

// A stored record block, built byte by byte (little-endian, strings with a
// 32-bit length).
struct Block {
  std::vector<uint8_t> bytes;
  Block& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  Block& u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Block& str(const std::string& t) {
    u32(static_cast<uint32_t>(t.size()));
    bytes.insert(bytes.end(), t.begin(), t.end());
    return *this;
  }
};

Block record(uint32_t version, uint32_t state, const std::string& id, const std::string& name, uint32_t end = 0x00429942,
             uint32_t magic = 0x00EE9942) {
  Block b;
  b.u32(magic).u32(version).u32(state);
  if (version == 1) b.u8(1);
  return std::move(b.str(id).str("").u8(0).u32(0).str(name).u32(end));
}

TEST_F(PluginManagerTest, RecordsAreStoredAsBlocksUnderTheirIdentityText) {
  auto m = scanningManager();
  m->setScanHook(reporting({kComp, kGate}));
  m->ScanPlugins(PluginManager::Update);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(config_->GetData("Vodove/Plugin/KnownPlugins64/VST: _vst_Comp.so,11", bytes));
  EXPECT_EQ(bytes, Block()
                       .u32(0x00EE9942)
                       .u32(2)
                       .u32(2)
                       .str("VST: /vst/Comp.so,11")
                       .str("/vst/Comp.so")
                       .u8(0)
                       .u32(0)
                       .str("Acme Comp")
                       .u32(0x00429942)
                       .bytes);
  ASSERT_TRUE(config_->GetData("Vodove/Plugin/KnownPlugins64/AU: 1,2,3", bytes));
  EXPECT_EQ(bytes, record(2, 2, "AU: 1,2,3", "Acme: Gate").bytes);

  // Blocks of other versions, kinds or damaged ones are passed over and kept.
  const struct {
    const char* key;
    Block block;
    bool read;
  } cases[] = {
      {"v1", record(1, 4, "VST: /vst/Old.so,5", "Old One"), true},
      {"v3", record(3, 2, "VST: /vst/New.so,6", "New One"), false},
      {"end", record(2, 2, "VST: /vst/End.so,7", "End One", 0x00429943), false},
      {"magic", record(2, 2, "VST: /vst/Magic.so,8", "Magic One", 0x00429942, 0x00EE9943), false},
      {"none", record(2, 2, "None", "Nobody"), false},
      {"garbage", record(2, 2, "VST: nonumber", "Garbage"), false},
      {"cut", Block{std::vector<uint8_t>(bytes.begin(), bytes.end() - 5)}, false},
  };
  for (const auto& c : cases)
    config_->SetData(String("Vodove/Plugin/KnownPlugins64/%1").Arg(c.key), c.block.bytes);
  PluginManager next(config_.get(), nullptr);
  EXPECT_EQ(next.getKnownPluginIDs(), (std::set<PluginID>{kGate.id, PluginID::vst("/vst/Old.so", 5), kComp.id}));
  EXPECT_EQ(next.getPluginInfo(PluginID::vst("/vst/Old.so", 5)), PluginInfo(4, PluginID::vst("/vst/Old.so", 5), "Old One"));
  EXPECT_EQ(next.getPluginInfo(kComp.id), kComp);
  for (const auto& c : cases)
    EXPECT_TRUE(config_->GetData(String("Vodove/Plugin/KnownPlugins64/%1").Arg(c.key), bytes)) << c.key;
}

TEST_F(PluginManagerTest, AFullRescanRemovesEveryKeyBelowTheKnownRecords) {
  auto m = scanningManager();
  m->setScanHook(reporting({kComp}));
  m->ScanPlugins(PluginManager::Update);
  const char* below[] = {"Vodove/Plugin/KnownPlugins64/Loose", "Vodove/Plugin/KnownPlugins64/VST: _vst_EQ.so,12",
                         "Vodove/Plugin/KnownPlugins64/g/ID", "Vodove/Plugin/KnownPlugins64/a/b/c/Deep"};
  const char* beside[] = {"Vodove/Plugin/KnownPlugins64", "Vodove/Plugin/KnownPlugins640/X",
                          "Vodove/Plugin/Enable.VST", "Vodove/Plugin/Other/KnownPlugins64/Y"};
  for (const char* key : below) config_->SetString(key, "x");
  for (const char* key : beside) config_->SetString(key, "x");
  config_->Synchronize();
  ASSERT_NE(savedText().find(below[3]), std::string::npos);

  m->setScanHook(nullptr);
  m->ScanPlugins(PluginManager::FullRescan);
  std::vector<String> names;
  config_->GetChildGroups(names, "Vodove/Plugin/KnownPlugins64");
  EXPECT_TRUE(names.empty());
  config_->GetChildKeys(names, "Vodove/Plugin/KnownPlugins64");
  EXPECT_TRUE(names.empty());
  for (const char* key : below) {
    EXPECT_TRUE(config_->GetString(key, "gone") == String("gone")) << key;
    EXPECT_EQ(savedText().find(key), std::string::npos) << key;
  }
  for (const char* key : beside) EXPECT_TRUE(config_->GetString(key, "gone") == String("x")) << key;
}

TEST_F(PluginManagerTest, ABackgroundScanRunsOffTheUIThreadAndReportsThroughThePoll) {
  Tasks::TaskMaster master;
  auto m = scanningManager(&master, true);
  EXPECT_TRUE(m->scansInBackground());
  EXPECT_FALSE(PluginManager(config_.get(), nullptr, true).scansInBackground());
  EXPECT_FALSE(PluginManager(config_.get(), &master, false).scansInBackground());
  Recorder r(*m);
  std::atomic<bool> offThread{false};
  const std::thread::id ui = std::this_thread::get_id();
  m->setScanHook([&offThread, ui](Vodove::ScanContext& context) {
    offThread = std::this_thread::get_id() != ui;
    context.report(kComp);
    context.report(kEQ);
  });
  std::shared_ptr<Tasks::Task> task = m->ScanPlugins(PluginManager::Update);
  ASSERT_TRUE(task);
  EXPECT_EQ(r.known, 1);
  EXPECT_TRUE(r.infos.empty());
  EXPECT_TRUE(m->getKnownPluginIDs().empty());

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!master.getTasks().empty() && std::chrono::steady_clock::now() < until) {
    master.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(task->getState(), Tasks::State::Finished);
  EXPECT_TRUE(offThread);
  EXPECT_EQ(r.infos, (std::vector<PluginID>{kComp.id, kEQ.id}));
  EXPECT_EQ(r.known, 2);
  EXPECT_EQ(m->getPluginInfo(kComp.id), kComp);
}

TEST_F(PluginManagerTest, ACancelledScanStopsAndKeepsWhatItReported) {
  Tasks::TaskMaster master;
  auto m = scanningManager(&master, true);
  std::atomic<bool> reported{false};
  m->setScanHook([&reported](Vodove::ScanContext& context) {
    context.report(kComp);
    reported = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!context.cancelled() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(context.cancelled());
  });
  std::shared_ptr<Tasks::Task> task = m->ScanPlugins(PluginManager::Update);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!reported && std::chrono::steady_clock::now() < until) {
    master.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  master.shutdown();
  EXPECT_TRUE(task->isCancelled());
  EXPECT_EQ(m->getPluginInfo(kComp.id), kComp);
}

TEST_F(PluginManagerTest, AManagerThatGoesBeforeItsScanEndsIsLeftAlone) {
  Tasks::TaskMaster master;
  master.setRunSynchronously();
  auto m = scanningManager(&master, true);
  m->setScanHook(reporting({kComp}));
  std::shared_ptr<Tasks::Task> task = m->ScanPlugins(PluginManager::Update);
  m.reset();
  master.poll();
  master.poll();
  EXPECT_EQ(task->getState(), Tasks::State::Finished);
  EXPECT_FALSE(PluginManager(config_.get(), nullptr).getKnownPluginIDs().count(kComp.id));
}

TEST_F(PluginManagerTest, IsTheHostingLayerThatTheInstantiatorReaches) {
  auto* manager = new PluginManager(config_.get(), nullptr, false);
  manager->setScanHook(reporting({kComp, kGate}));
  TavroPluginInstantiator instantiator(nullptr, nullptr, std::unique_ptr<DSP::PluginHostingLayer>(manager));
  EXPECT_EQ(PluginManager::of(&instantiator), manager);
  EXPECT_EQ(PluginManager::of(nullptr), nullptr);
  EXPECT_EQ(manager->instantiator, nullptr);
  EXPECT_EQ(PluginManager::attach(&instantiator), manager);
  EXPECT_EQ(manager->instantiator, &instantiator);
  TavroPluginInstantiator other(nullptr, nullptr, std::unique_ptr<DSP::PluginHostingLayer>());
  EXPECT_EQ(PluginManager::of(&other), nullptr);
  EXPECT_EQ(PluginManager::attach(&other), nullptr);

  // Attached, it can scan; the chain sees the records by their text forms.
  ASSERT_TRUE(manager->ScanPlugins(PluginManager::Update));
  DSP::PluginHostingLayer* layer = instantiator.GetHostingLayer();
  EXPECT_EQ(layer->GetKnownPluginIdentities(), (std::vector<String>{kGate.id.ToString(), kComp.id.ToString()}));
  EXPECT_EQ(layer->GetPluginName(kComp.id.ToString()), String("Acme Comp"));
  EXPECT_TRUE(layer->GetPluginName("VST: /vst/Other.so,1").IsEmpty());
  EXPECT_TRUE(layer->GetPluginName("garbage").IsEmpty());
  EXPECT_TRUE(layer->IsValidIdentity(kComp.id.ToString()));
  EXPECT_FALSE(layer->IsValidIdentity("None"));
  EXPECT_FALSE(layer->IsValidIdentity("VST: ,1"));
  EXPECT_FALSE(layer->IsValidIdentity("garbage"));
}

TEST_F(PluginManagerTest, LoadsOnlyPluginsOfEnabledKindsThroughItsLoader) {
  PluginManager m(config_.get(), nullptr, false);
  const String comp = kComp.id.ToString();
  EXPECT_FALSE(m.Load(comp, 48000.0f, DSP::ChannelConfig()));
  std::vector<PluginID> asked;
  m.setLoader([&asked](const PluginID& id, float, DSP::ChannelConfig) {
    asked.push_back(id);
    return std::unique_ptr<DSP::HostedPluginInstance>();
  });
  m.Load(comp, 48000.0f, DSP::ChannelConfig());
  EXPECT_TRUE(asked.empty());
  m.setPluginKindEnabled(PluginID::VST, true);
  m.Load(comp, 48000.0f, DSP::ChannelConfig());
  m.Load("garbage", 48000.0f, DSP::ChannelConfig());
  m.Load(kGate.id.ToString(), 48000.0f, DSP::ChannelConfig());
  EXPECT_EQ(asked, std::vector<PluginID>{kComp.id});
}

}  // namespace
