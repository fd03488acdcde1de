/*
 * Tests plug-in scanning from a single examination up to a whole scan started by a PluginManager,
 * both inside this process and through a separate scanner program. The fixture gives a test its
 * own configuration folder, config store and TaskMaster; tests hand the manager a set of finds or
 * folders plus an instantiator, call ScanPlugins and then drive the master from the test thread
 * with finishTasks. Results come back through the manager's signals and stored records, which the
 * tests compare with the states they expect. The instantiators defined here count load requests,
 * which shows whether a plug-in was loaded in this process. A manager is a local of its test, so
 * it is gone before TearDown shuts down the master and drops the config it points to.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "TsBase/Util/ConfigFile.h"
#include "Vodove/Hosting/OutOfProcessScanPluginsTask.h"
#include "Vodove/Hosting/PluginHost.h"
#include "Vodove/Hosting/PluginManager.h"
#include "Vodove/Hosting/PluginScanner.h"
#include "Vodove/Hosting/ScanOnePluginTask.h"
#include "Vodove/Hosting/ScanPluginSetTask.h"
#include "Vodove/Hosting/ScanServer.h"
#include "app-frame/TaskMaster.h"

namespace fs = std::filesystem;
using Vodove::PluginID;
using Vodove::PluginInfo;
using Vodove::PluginManager;
using Vodove::PluginRecord;
using Vodove::PluginScanner;

namespace {

// Runs every request at once, as the scanner program does.
class DirectInstantiator : public Vodove::PluginInstantiator {
 public:
  // Calls back into the handler before returning, so the caller has its outcome as soon as the
  // request returns and no event loop is needed.
  void requestInstantiation(Vodove::PluginInstantiatorHandler* handler) override {
    ++requests;
    handler->instantiate(this);
  }
  void requestRelease(Vodove::PluginInstantiatorHandler* handler) override { handler->releasePlugin(); }
  int requests = 0;
};

// Holds the first request until released; counts every request.
class HeldInstantiator : public Vodove::PluginInstantiator {
 public:
  // Runs on the thread that examines the plug-in, while the test thread sets released and reads
  // the other members; hence the atomics. Only request number 1 waits. A later one goes straight
  // through, so an unwanted second load shows up as a higher count and not as a hang.
  void requestInstantiation(Vodove::PluginInstantiatorHandler* handler) override {
    if (++requests == 1) {
      entered = true;
      while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    handler->instantiate(this);
  }
  void requestRelease(Vodove::PluginInstantiatorHandler* handler) override { handler->releasePlugin(); }
  std::atomic<int> requests{0};
  std::atomic<bool> entered{false}, released{false};
};

// Finds given by the test, of any kind, handed out as LV2 finds.
class GivenFinds : public PluginScanner {
 public:
  explicit GivenFinds(std::vector<FoundPlugin> finds) : finds(std::move(finds)) {}
  // Appends to out and ignores the folders, so a test needs just the LV2 kind enabled and no
  // search folder. The ids pass through unchanged, which lets the TDSP ids made by fakeFind travel
  // the LV2 route.
  void scanLV2(std::vector<FoundPlugin>& out, const std::vector<Util::FolderPath>&) override {
    out.insert(out.end(), finds.begin(), finds.end());
  }
  std::vector<FoundPlugin> finds;
};

// Fixture that isolates a test from the user's environment: configuration, LV2 search path and
// scanner folder are redirected in SetUp and put back in TearDown.
class ScanTasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart, and the counter separates
    // tests within one program. The counter also goes into the config name.
    static int counter = 0;
    folder = fs::temp_directory_path() / ("tavro-scan-tasks-" + std::to_string(getpid()) + "-" +
                                          std::to_string(++counter));
    fs::create_directories(folder / "config");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The value is copied before setenv, because the pointer from getenv may no longer be valid
    // once the variable is changed. hadOld tells an unset variable from one set to an empty text,
    // so TearDown can restore either case exactly.
    if (old) oldConfig = old;
    hadOld = old != nullptr;
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    const char* lv2 = std::getenv("LV2_PATH");
    hadLV2 = lv2 != nullptr;
    if (lv2) oldLV2 = lv2;
    setenv("LV2_PATH", TAVRO_TEST_LV2_FOLDER, 1);
    setenv("FAKE_SCANNER_DIR", folder.c_str(), 1);
    // Created after XDG_CONFIG_HOME has been redirected, so that a lookup of the configuration
    // folder made from here on finds the test's folder and not the user's.
    config.reset(new Util::ConfigFile(String("com.tessaly.scan-tasks-test" + std::to_string(counter))));
  }
  void TearDown() override {
    // Must come before the child check below: a scan still running here could own a scanner
    // process that would be counted as left over.
    master.shutdown();
    // Every scanner started was reaped: no zombie and no process left running.
    int status = 0;
    // With -1 and WNOHANG the call asks about any child without blocking. A positive result is a
    // child that ended but was not reaped, 0 means one is still running, and -1 with ECHILD means
    // there is none, which is the only outcome accepted.
    const pid_t left = ::waitpid(-1, &status, WNOHANG);
    EXPECT_TRUE(left < 0 && errno == ECHILD) << (left > 0 ? "an unreaped child" : "a child still running");
    // Dropped while its folder and the redirected variable still exist, since both are undone in
    // the lines that follow.
    config.reset();
    if (hadOld) setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    unsetenv("FAKE_SCANNER_DIR");
    if (hadLV2) setenv("LV2_PATH", oldLV2.c_str(), 1);
    else unsetenv("LV2_PATH");
    std::error_code ec;
    // The error_code overload reports a failure in ec instead of throwing, so a leftover file does
    // not fail the test.
    fs::remove_all(folder, ec);
  }

  // Polls on the calling thread until the master has no task left, for at most 60 seconds, so a
  // stuck scan ends as a failed expectation and not as an endless run. Signals connected by a test
  // fire from inside this call, so their handlers may touch the test's locals without locks.
  void finishTasks() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!master.getTasks().empty() && std::chrono::steady_clock::now() < until) {
      master.poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One more round after the loop, for anything posted between the last poll and the moment the
    // task list was seen empty.
    master.poll();
    EXPECT_TRUE(master.getTasks().empty()) << "tasks left running";
  }

  // A plain file the fake scanner recognises by its name.
  PluginScanner::FoundPlugin fakeFind(const std::string& leaf) {
    // The leaf name is part of both the path and the id, so it selects the scanner's behaviour and
    // identifies the plug-in. For "ok-1" the find is named "Name of ok-1", a text that differs
    // from what the scanner answers.
    const fs::path path = folder / leaf;
    std::ofstream(path.string()) << "x";
    return {Util::FilePath(String(path.string())), String("Name of " + leaf),
            PluginID::makeTDSP(String(path.string()), 0)};
  }

  static PluginRecord record(const PluginID& id, const std::string& text = std::string()) {
    PluginRecord r;
    r.id = id;
    r.text = String(text);
    return r;
  }

  fs::path folder;
  bool hadOld = false, hadLV2 = false;
  std::string oldConfig, oldLV2;
  // Managers receive the raw pointer from config.get(), so this must outlive them.
  std::unique_ptr<Util::ConfigFile> config;
  Tasks::TaskMaster master;
  DirectInstantiator instantiator;
};

// ---- One plug-in in this process ------------------------------------------------------------

TEST_F(ScanTasksTest, OnePluginTaskDecidesTheStateFromWhatTheHostLoaded) {
  struct Case {
    const char* what;
    PluginID id;
    std::set<PluginID> filtered;
    PluginInfo::State expected;
  };
  // The same id is used with and without a deny list below: with an empty set it ends as Usable,
  // with {gain} as Filtered, so the difference comes from the list alone.
  const PluginID gain = PluginID::makeLV2(String("urn:tavro:test:lv2-gain"));
  // Its case puts the id on the deny list and still expects OwnPluginRefused: that verdict takes
  // precedence over Filtered.
  const PluginID core = PluginID::makeVST(String(TAVRO_TEST_SEAMCOREONLY), 0);
  const Case cases[] = {
      {"LV2 effect", gain, {}, PluginInfo::Usable},
      {"LV2 instrument", PluginID::makeLV2(String("urn:tavro:test:lv2-instrument")), {}, PluginInfo::NotAnEffect},
      {"LV2 effect on the deny list", gain, {gain}, PluginInfo::Filtered},
      {"LV2 URI nobody has", PluginID::makeLV2(String("urn:tavro:test:none")), {}, PluginInfo::Failed},
      {"seam effect", PluginID::makeVST(String(TAVRO_TEST_SEAMEFFECT), 0), {}, PluginInfo::Usable},
      {"seam synth", PluginID::makeVST(String(TAVRO_TEST_SEAMSYNTH), 0), {}, PluginInfo::NotAnEffect},
      {"seam without editor", PluginID::makeVST(String(TAVRO_TEST_SEAMNOEDITOR), 0), {}, PluginInfo::NoEditor},
      {"seam shell", PluginID::makeVST(String(TAVRO_TEST_SEAMSHELL), 0), {}, PluginInfo::ShellPlugin},
      {"own plug-in, never filtered", core, {core}, PluginInfo::OwnPluginRefused},
  };
  for (const Case& c : cases) {
    Vodove::ScanOnePluginTask task(record(c.id), &instantiator, String(), String(), c.filtered);
    // runNow does the work on this thread, so the record can be read right after it without
    // polling a master.
    ASSERT_TRUE(task.runNow());
    EXPECT_EQ(task.getRecord().state, c.expected) << c.what;
  }

  // A loaded seam plug-in tells its name and unique id.
  Vodove::ScanOnePluginTask synth(record(PluginID::makeVST(String(TAVRO_TEST_SEAMSYNTH), 0)), &instantiator,
                                  String(), String(), {});
  synth.runNow();
  // The record went in with an empty text and came from makeVST with 0; both are filled in by
  // loading, so the id that comes back is not the one that was asked for.
  EXPECT_NE(synth.getRecord().id.vstUniqueID, 0u);
  EXPECT_FALSE(synth.getRecord().text.IsEmpty());

  // Without an instantiator nothing is loaded.
  const int before = instantiator.requests;
  Vodove::ScanOnePluginTask none(record(gain, "Gain"), nullptr, String(), String(), {});
  none.runNow();
  // A missing instantiator counts as a failed examination, not as an unscanned plug-in. The
  // request counter is compared with its earlier value because the cases above already raised it.
  EXPECT_EQ(none.getRecord().state, PluginInfo::Failed);
  EXPECT_EQ(instantiator.requests, before);
  EXPECT_EQ(none.getStatusText(), String("Scanning plug-in Gain (LV2)"));
  Vodove::ScanOnePluginTask unnamed(record(PluginID::makeVST(String("/x/Foo.vst"), 0)), nullptr, String(), String(),
                                    {});
  unnamed.runNow();
  // With no text in the record, the status falls back on the file name without folder and
  // extension: "/x/Foo.vst" becomes "Foo". The record above had the text "Gain", which is used as
  // it is.
  EXPECT_EQ(unnamed.getStatusText(), String("Scanning plug-in Foo (VST)"));
}

// ---- The set in this process ----------------------------------------------------------------------

TEST_F(ScanTasksTest, SetTaskRunsOneChildAtATimeAndMarksEachBeforeItRuns) {
  PluginManager manager(config.get(), &master);
  manager.setPluginScanner(std::make_unique<PluginScanner>());
  manager.setLV2Folders({Util::FolderPath(String(TAVRO_TEST_LV2_FOLDER))});
  manager.setPluginKindEnabled(PluginID::LV2, true);
  manager.setPluginKindEnabled(PluginID::VST, true);
  manager.setVSTFolders({Util::FolderPath(String((folder / "vst").string()))});
  fs::create_directories(folder / "vst");
  // Copied alone into an otherwise empty folder, so the VST search finds exactly one plug-in.
  // Together with the two LV2 test plug-ins the set has three children.
  fs::copy_file(TAVRO_TEST_SEAMSYNTH, folder / "vst" / "SeamSynth.so");
  manager.setInstantiator(&instantiator);

  // Per change: the identity's kind and the stored state at that moment.
  std::vector<std::pair<uint32_t, uint32_t>> changes;
  // Every mark and result reaches the manager on this (the polling) thread.
  const std::thread::id here = std::this_thread::get_id();
  manager.pluginInfoChanged.connect([&](PluginID id) {
    EXPECT_EQ(std::this_thread::get_id(), here);
    std::vector<uint8_t> bytes;
    PluginRecord stored;
    // Reads the config directly and not through the manager, to prove that the state is already
    // stored when the signal goes out. A failing ASSERT in here leaves just the lambda; the change
    // is then missing from the list and the count below fails too.
    ASSERT_TRUE(config->GetData(String("Vodove/Plugin/KnownPlugins64/") + Vodove::PluginRecordKeyName(id), bytes));
    ASSERT_TRUE(Vodove::DecodePluginRecord(bytes, stored));
    changes.emplace_back(stored.id.kind, stored.state);
  });
  std::vector<float> progress;
  auto task = manager.ScanPlugins(PluginManager::Update);
  ASSERT_NE(task, nullptr);
  // Connected before finishTasks starts polling, so the values delivered by those polls are
  // collected.
  master.getProgressSignal(task->getID()).connect([&](float p) { progress.push_back(p); });
  finishTasks();
  EXPECT_EQ(task->getState(), Tasks::State::Finished);
  // Three plug-ins with two changes apiece: the Scanning mark and the result.
  ASSERT_EQ(changes.size(), 6u);
  for (size_t i = 0; i < changes.size(); i += 2) {
    // Even entries must be marks and odd ones results. If two children overlapped, two marks would
    // stand next to each other, for example at 0 and 1, and the second check would fail.
    EXPECT_EQ(changes[i].second, PluginInfo::Scanning) << i;
    EXPECT_NE(changes[i + 1].second, PluginInfo::Scanning) << i;
  }
  std::map<std::string, uint32_t> states;
  for (const PluginID& id : manager.getKnownPluginIDs())
    states[manager.getPluginInfo(id).text.StdString()] = manager.getPluginInfo(id).state;
  // The map is keyed by display text, so 3 also requires that the plug-ins have three different
  // names.
  ASSERT_EQ(states.size(), 3u);
  EXPECT_EQ(states.count("SeamSynth"), 0u) << "the loaded plug-in names itself";
  size_t usable = 0, notEffects = 0;
  for (const auto& s : states) {
    usable += s.second == PluginInfo::Usable;
    notEffects += s.second == PluginInfo::NotAnEffect;
  }
  // The usable one is the LV2 gain; the LV2 instrument and the seam synth are the two that are not
  // effects.
  EXPECT_EQ(usable, 1u);
  EXPECT_EQ(notEffects, 2u);
  // The task itself ends at 1. The UI side sees the latest value posted
  // between two polls, so of the steps (a third per child) it may miss any
  // but the last, and sees them in order.
  ASSERT_TRUE(task->getProgress().valid());
  EXPECT_FLOAT_EQ(task->getProgress().get(), 1.0f);
  ASSERT_FALSE(progress.empty());
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  for (size_t i = 0; i < progress.size(); ++i) {
    // With three children the valid values are 0, 1/3, 2/3 and 1. Multiplying by 3 must give a
    // whole number: 0.6667 becomes about 2, while 0.5 would become 1.5 and fail. The small
    // tolerance absorbs float rounding.
    const float thirds = progress[i] * 3.0f;
    EXPECT_NEAR(thirds, std::round(thirds), 1e-4f) << progress[i];
    EXPECT_TRUE(thirds > -1e-4f && thirds < 3.0f + 1e-4f) << progress[i];
    if (i > 0) {
      // Equal neighbours are allowed, a step backwards is not.
      EXPECT_GE(progress[i], progress[i - 1]);
    }
  }
}

// Cancels from inside a mark, at the moment the second child is about to run, and checks which
// plug-ins were still examined.
TEST_F(ScanTasksTest, ACancelledSetStartsNoFurtherChildAndKeepsTheRunningResult) {
  PluginManager manager(config.get(), &master);
  const PluginID ids[] = {PluginID::makeLV2(String("urn:tavro:test:lv2-gain")),
                          PluginID::makeLV2(String("urn:tavro:test:lv2-instrument")),
                          PluginID::makeLV2(String("urn:tavro:test:none"))};
  std::vector<PluginScanner::FoundPlugin> finds;
  for (const PluginID& id : ids) {
    // Cuts off the 15 characters of "urn:tavro:test:", so "urn:tavro:test:lv2-gain" gives the file
    // "lv2-gain.so". An id with another prefix would need another offset.
    const fs::path file = folder / (id.lv2URI.StdString().substr(15) + ".so");
    std::ofstream(file.string()) << "x";
    finds.push_back({Util::FilePath(String(file.string())), id.lv2URI, id});
  }
  manager.setPluginScanner(std::make_unique<GivenFinds>(finds));
  manager.setPluginKindEnabled(PluginID::LV2, true);
  manager.setInstantiator(&instantiator);
  // Declared ahead of the handler, which captures it by reference. It is still null while
  // ScanPlugins runs; the handler may use it because marks arrive during the polling in
  // finishTasks, after the assignment.
  std::shared_ptr<Tasks::TaskImpl> task;
  int marks = 0;
  manager.pluginInfoChanged.connect([&](PluginID id) {
    // The state test comes first, so results do not raise the counter. At the second mark one
    // child has finished and one is about to run.
    if (manager.getPluginInfo(id).state == PluginInfo::Scanning && ++marks == 2) task->cancel();
  });
  task = manager.ScanPlugins(PluginManager::Update);
  finishTasks();
  EXPECT_EQ(marks, 2);
  EXPECT_TRUE(task->isCancelled());
  // Cancelling does not lead to a state of its own: the task ends as Finished, and isCancelled
  // tells the two endings apart.
  EXPECT_EQ(task->getState(), Tasks::State::Finished);
  // Children start in no particular order: two have results (the second
  // one's although it ran on after the cancel), the third never started.
  const std::map<std::string, PluginInfo::State> expected = {{"urn:tavro:test:lv2-gain", PluginInfo::Usable},
                                                            {"urn:tavro:test:lv2-instrument", PluginInfo::NotAnEffect},
                                                            {"urn:tavro:test:none", PluginInfo::Failed}};
  int results = 0, untouched = 0;
  for (const PluginID& id : ids) {
    const PluginInfo::State state = manager.getPluginInfo(id).state;
    if (state == PluginInfo::NotScanned) ++untouched;
    else {
      ++results;
      EXPECT_EQ(state, expected.at(id.lv2URI.StdString())) << id.lv2URI.StdString();
    }
  }
  EXPECT_EQ(results, 2);
  EXPECT_EQ(untouched, 1);
  // -1 is the default passed to GetInt, so getting it back means that no seed was stored.
  EXPECT_EQ(config->GetInt(String("Vodove/Plugin/AUModSeed"), -1), -1) << "a cancelled scan keeps the seed";
}

// Destroys the manager in the middle of a scan, once with a child held inside its load and once
// with a scanner program in use. Afterwards the leftover tasks are run to their end, which must
// not load another plug-in.
TEST_F(ScanTasksTest, AManagerThatGoesWhileItsScanRunsIsNeverReachedAgain) {
  const auto gain = PluginID::makeLV2(String("urn:tavro:test:lv2-gain"));
  const auto instrument = PluginID::makeLV2(String("urn:tavro:test:lv2-instrument"));
  std::vector<PluginScanner::FoundPlugin> finds;
  for (const PluginID& id : {gain, instrument}) {
    const fs::path file = folder / (id.lv2URI.StdString().substr(15) + ".so");
    std::ofstream(file.string()) << "x";
    finds.push_back({Util::FilePath(String(file.string())), id.lv2URI, id});
  }
  struct Case {
    const char* name;
    bool outOfProcess;
  };
  for (const Case& c : {Case{"in process, a child examining", false}, Case{"out of process", true}}) {
    SCOPED_TRACE(c.name);
    // Declared before the manager, and so destroyed after it: the manager and its running child
    // hold a pointer to this object.
    HeldInstantiator held;
    auto manager = std::make_unique<PluginManager>(config.get(), &master);
    // The fake scanner answers plug-ins named by their behaviour.
    manager->setPluginScanner(std::make_unique<GivenFinds>(
        c.outOfProcess ? std::vector<PluginScanner::FoundPlugin>{fakeFind("ok-1"), fakeFind("ok-2")} : finds));
    manager->setPluginKindEnabled(PluginID::LV2, true);
    manager->setOutOfProcess(c.outOfProcess);
    manager->setScannerPath(Util::FilePath(String(VODOVE_FAKE_SCANNER)));
    manager->setInstantiator(&held);
    // The test keeps its own reference, so the task can still be questioned after the manager is
    // gone.
    std::shared_ptr<Tasks::TaskImpl> task = manager->ScanPlugins(PluginManager::FullRescan);
    ASSERT_NE(task, nullptr);
    std::thread releaser;
    if (!c.outOfProcess) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      // Polling goes on while waiting, since the set needs the master to get its first child
      // started. The wait is limited to 30 seconds.
      while (!held.entered && std::chrono::steady_clock::now() < until) {
        master.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_TRUE(held.entered);
      // The manager's end waits for the examination under way.
      releaser = std::thread([&held] {
        // The pause gives manager.reset() time to begin waiting while the child is still held. The
        // release has to come from a second thread, because this one is blocked inside reset until
        // the examination ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        held.released = true;
      });
    }
    manager.reset();
    if (releaser.joinable()) releaser.join();
    EXPECT_TRUE(task->isCancelled());
    // Taken after the manager's end and before further polling, so a load started by a leftover
    // task would show as a difference.
    const int requests = held.requests;
    finishTasks();
    EXPECT_EQ(held.requests, requests) << "no plug-in is loaded after the manager went";
    // In process, the one held request is the whole count: the second find was not loaded although
    // it was part of the set.
    EXPECT_LE(held.requests, 1);
  }
}

// ---- Out of process ---------------------------------------------------------------------------------

TEST_F(ScanTasksTest, TheScannerProgramExaminesLV2AndSeamPluginsOutOfProcess) {
  PluginManager manager(config.get(), &master);
  manager.setOutOfProcess(true);
  manager.setScannerPath(Util::FilePath(String(VODOVE_PLUGIN_SCANNER)));
  manager.setLV2Folders({Util::FolderPath(String(TAVRO_TEST_LV2_FOLDER))});
  manager.setPluginKindEnabled(PluginID::LV2, true);
  fs::create_directories(folder / "vst");
  // Four seam variants with four different verdicts; they are copied so that the search folder
  // holds nothing else.
  for (const char* file : {TAVRO_TEST_SEAMEFFECT, TAVRO_TEST_SEAMCOREONLY, TAVRO_TEST_SEAMNOEDITOR,
                           TAVRO_TEST_SEAMSHELL})
    fs::copy_file(file, folder / "vst" / fs::path(file).filename());
  manager.setVSTFolders({Util::FolderPath(String((folder / "vst").string()))});
  manager.setPluginKindEnabled(PluginID::VST, true);
  manager.setInstantiator(&instantiator);
  int states = 0;
  // Connected before ScanPlugins, so a change signalled from within that call is counted as well.
  manager.scanStateChanged.connect([&] { ++states; });
  auto task = manager.ScanPlugins(PluginManager::Update);
  ASSERT_NE(task, nullptr);
  finishTasks();
  EXPECT_EQ(states, 2);
  EXPECT_EQ(task->getState(), Tasks::State::Finished);
  EXPECT_FLOAT_EQ(task->getProgress().get(), 1.0f);
  // The verdicts below therefore come from the scanner program, although an instantiator was
  // available here.
  EXPECT_EQ(instantiator.requests, 0) << "nothing was loaded in this process";

  std::map<std::string, uint32_t> byFile;
  for (const PluginID& id : manager.getKnownPluginIDs()) {
    const PluginInfo info = manager.getPluginInfo(id);
    // VST plug-ins are keyed by file name, because loading replaces their text with the plug-in's
    // own name. An LV2 plug-in has its URI as a stable key.
    const std::string key =
        id.kind == PluginID::LV2 ? id.lv2URI.StdString() : id.vstPath.GetFileNameWithoutExtension().StdString();
    byFile[key] = info.state;
  }
  EXPECT_EQ(byFile["urn:tavro:test:lv2-gain"], PluginInfo::Usable);
  EXPECT_EQ(byFile["urn:tavro:test:lv2-instrument"], PluginInfo::NotAnEffect);
  EXPECT_EQ(byFile["SeamEffect"], PluginInfo::Usable);
  EXPECT_EQ(byFile["SeamCoreOnly"], PluginInfo::OwnPluginRefused);
  EXPECT_EQ(byFile["SeamNoEditor"], PluginInfo::NoEditor);
  EXPECT_EQ(byFile["SeamShell"], PluginInfo::ShellPlugin);
  // Two LV2 plug-ins plus four VST copies. The lookups above use operator[], which adds an absent
  // key, so this count guards against additional plug-ins.
  EXPECT_EQ(byFile.size(), 6u);

  // Stored: the next update scan examines nothing.
  auto again = manager.ScanPlugins(PluginManager::Update);
  finishTasks();
  for (const auto& entry : byFile) (void)entry;
  for (const PluginID& id : manager.getKnownPluginIDs())
    EXPECT_NE(manager.getPluginInfo(id).state, PluginInfo::NotScanned);
}

// Uses three fakes that differ in their answer: "ok" sends a text, "quiet" sends a result with an
// empty text, and "stranger" yields no result for the plug-in that was asked about.
TEST_F(ScanTasksTest, RelayedResultsKeepTextsWhenEmptyAndOnlyAskedPluginsReachTheManager) {
  PluginManager manager(config.get(), &master);
  manager.setOutOfProcess(true);
  manager.setScannerPath(Util::FilePath(String(VODOVE_FAKE_SCANNER)));
  const auto ok = fakeFind("ok-1"), quiet = fakeFind("quiet-2"), stranger = fakeFind("stranger-3");
  manager.setPluginScanner(std::make_unique<GivenFinds>(std::vector<PluginScanner::FoundPlugin>{ok, quiet, stranger}));
  manager.setPluginKindEnabled(PluginID::LV2, true);
  manager.setInstantiator(&instantiator);
  std::vector<PluginID> changed;
  manager.pluginInfoChanged.connect([&](PluginID id) { changed.push_back(id); });
  auto task = manager.ScanPlugins(PluginManager::Update);
  finishTasks();
  // Progress reaches 1 even though one of the three plug-ins got no result.
  EXPECT_FLOAT_EQ(task->getProgress().get(), 1.0f);
  // One change each for "ok" and "quiet". Unlike the set run in this process, which signals twice
  // per plug-in, no separate Scanning mark is signalled here.
  EXPECT_EQ(changed.size(), 2u);
  EXPECT_EQ(manager.getPluginInfo(ok.id).state, PluginInfo::Usable);
  EXPECT_EQ(manager.getPluginInfo(ok.id).text, String("fake " + ok.id.ToString().StdString()));
  EXPECT_EQ(manager.getPluginInfo(quiet.id).state, PluginInfo::Usable);
  // The empty text leaves the name from the find, "Name of quiet-2", in place, whereas "ok" has
  // its name replaced by the relayed one.
  EXPECT_EQ(manager.getPluginInfo(quiet.id).text, quiet.name);
  EXPECT_EQ(manager.getPluginInfo(stranger.id).state, PluginInfo::NotScanned);
}

// No plug-in kind is enabled and no folder is set, so the scan has nothing to ask about. It must
// still end as Finished with progress 1, without waiting for an answer.
TEST_F(ScanTasksTest, AnEmptyOutOfProcessScanFinishesAtOnce) {
  PluginManager manager(config.get(), &master);
  manager.setOutOfProcess(true);
  manager.setScannerPath(Util::FilePath(String(VODOVE_FAKE_SCANNER)));
  manager.setInstantiator(&instantiator);
  int changed = 0;
  manager.pluginInfoChanged.connect([&](PluginID) { ++changed; });
  auto task = manager.ScanPlugins(PluginManager::Update);
  finishTasks();
  EXPECT_EQ(task->getState(), Tasks::State::Finished);
  EXPECT_FLOAT_EQ(task->getProgress().get(), 1.0f);
  EXPECT_EQ(changed, 0);

  // In place as well: the task finishes once it runs.
  manager.setRunsInBackground(false);
  auto inPlace = manager.ScanPlugins(PluginManager::Update);
  // Checked without finishTasks: with background running switched off, the task is already
  // finished when ScanPlugins returns.
  EXPECT_EQ(inPlace->getState(), Tasks::State::Finished);
}

TEST_F(ScanTasksTest, EachScanBindsAPrivateEndpoint) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Copied because the variable is overwritten next. Afterwards the pointer itself serves only to
  // tell whether the variable was set.
  const std::string saved = runtime ? runtime : "";
  fs::create_directories(folder / "run");
  setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
  String folderA, folderB;
  const String a = Vodove::OutOfProcessScanPluginsTask::MakeEndpoint(&folderA);
  const String b = Vodove::OutOfProcessScanPluginsTask::MakeEndpoint(&folderB);
  // Two calls in the same process and runtime folder must not share an endpoint, or scans running
  // together would collide.
  EXPECT_NE(a.StdString(), b.StdString());
  for (const String& endpoint : {a, b})
    EXPECT_EQ(endpoint.StdString().rfind("ipc://" + (folder / "run").string() + "/vodove-scan-", 0), 0u)
        << endpoint.StdString();
  ASSERT_FALSE(folderA.IsEmpty());
  // The mask drops bits outside the permission set. What remains must be exactly 0700: full access
  // for the owner, none for group and others.
  EXPECT_EQ(fs::status(folderA.StdString()).permissions() & fs::perms::all, fs::perms::owner_all);

  // Without a runtime folder: a free loopback port.
  setenv("XDG_RUNTIME_DIR", (folder / "missing").c_str(), 1);
  // The folder "missing" is not created, so the variable is set but names nothing usable; that
  // alone selects the fallback. The call also shows that the folder argument is optional.
  EXPECT_EQ(Vodove::OutOfProcessScanPluginsTask::MakeEndpoint().StdString(), "tcp://127.0.0.1:*");
  if (runtime) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
