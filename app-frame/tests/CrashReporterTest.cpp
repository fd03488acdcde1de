#include "app-frame/CrashReporter.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AppFrameTestSupport.h"
#include "TsBase/Util/ConfigFile.h"

namespace {

using AppFrameTest::fileExists;
using AppFrameTest::makeFolder;
using AppFrameTest::readFile;
using AppFrameTest::writeFile;

// Points an environment variable elsewhere for one scope.
class EnvOverride {
 public:
  EnvOverride(const char* name, const std::string& value) : name_(name) {
    const char* old = ::getenv(name);
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvOverride() {
    if (hadOld_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  bool hadOld_ = false;
  std::string old_;
};

std::string privateFolder(const std::string& name) {
  const std::string path = makeFolder(name);
  ::chmod(path.c_str(), 0700);
  return path;
}

TEST(CrashReporterParameters, VersionAndReportParameters) {
  const struct {
    const char* build;
    bool keepRunning;
    const char* version;
    const char* sendAndExit;
  } cases[] = {{"1299", false, "7000b1299", "YES"}, {"?", true, "7000b?", "NO"}};
  for (const auto& c : cases) {
    CrashReporter reporter("Tavro7App", "7000", c.build, c.keepRunning);
    reporter.setDisplayName("Tessaly Tavro 7");
    reporter.setReferenceId("10000");
    reporter.setParameter("Host", "Standalone");
    reporter.setParameter("EmptyValue", "");
    reporter.setParameter("Broken", "\xC3\x28");
    const CrashReporter::ReportParameters p = reporter.buildParameters();
    EXPECT_EQ(reporter.getVersion(), c.version);
    EXPECT_EQ(p.values.at("BreakpadVersion"), c.version);
    EXPECT_EQ(p.values.at("BreakpadProduct"), "Tavro7App");
    EXPECT_EQ(p.values.at("BreakpadProductDisplay"), "Tessaly Tavro 7");
    EXPECT_EQ(p.values.at("BreakpadVendor"), "Tessaly, Inc.");
    EXPECT_EQ(p.values.at("BreakpadSendAndExit"), c.sendAndExit);
    EXPECT_TRUE(p.values.at("BreakpadURL").EndsWith("/submitcrash/submitcrash.py"));
    EXPECT_EQ(p.values.at("BreakpadMinidumpLocation"), CrashReporter::reportFolder());
    EXPECT_EQ(p.serverParameters.at("REFCON_ID"), "10000");
    EXPECT_EQ(p.serverParameters.at("Host"), "Standalone");
    EXPECT_EQ(p.serverParameters.count("EmptyValue"), 0u);
    EXPECT_EQ(p.serverParameters.at("Broken"), "");
    EXPECT_EQ(p.serverParameters.at("GitHead").Length(), 40u);
  }
  CrashReporter plain("Tavro7App", "7000", "1", false);
  EXPECT_EQ(plain.buildParameters().serverParameters.count("REFCON_ID"), 0u);
}

TEST(CrashReporterFolders, RecoveryFileStaysInPrivateFolders) {
  const std::string runtime = privateFolder("runtime-private");
  {
    EnvOverride env("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(CrashReporter::recoveryFilePath(), String(runtime + "/TessalyCrashRecoveryKeys"));
  }
  const std::string open = makeFolder("runtime-open");
  ::chmod(open.c_str(), 0777);
  const std::string cache = makeFolder("cache-fallback");
  {
    EnvOverride runtimeEnv("XDG_RUNTIME_DIR", open);
    EnvOverride cacheEnv("XDG_CACHE_HOME", cache);
    const String path = CrashReporter::recoveryFilePath();
    EXPECT_EQ(path, String(cache + "/tessaly/TessalyCrashRecoveryKeys"));
    struct stat st;
    ASSERT_EQ(::stat((cache + "/tessaly").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  const std::string shared = makeFolder("cache-shared");
  std::filesystem::create_directories(shared + "/tessaly");
  ::chmod((shared + "/tessaly").c_str(), 0777);
  {
    EnvOverride runtimeEnv("XDG_RUNTIME_DIR", open);
    EnvOverride cacheEnv("XDG_CACHE_HOME", shared);
    EXPECT_TRUE(CrashReporter::recoveryFilePath().IsEmpty());
  }
}

class CrashRecoveryTest : public ::testing::Test {
 protected:
  std::string runtime;
  std::unique_ptr<EnvOverride> env;
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    runtime = privateFolder(std::string("recovery-") + info->name());
    env = std::make_unique<EnvOverride>("XDG_RUNTIME_DIR", runtime);
  }
  std::string recoveryFile() const { return runtime + "/TessalyCrashRecoveryKeys"; }
};

TEST_F(CrashRecoveryTest, KeysOfThePreviousCrashAreSetAndTheFileRemoved) {
  writeFile(recoveryFile(),
            "\ncom.tessaly.recoverytest\tSafeMode\n"
            "com.tessaly.recoverytest\tThree\tFields\n"
            "no tab here\n"
            "com.tessaly.recoverytest\tSecond\n");
  CrashReporter reporter("Tavro7App", "7000", "1299", false);
  EXPECT_FALSE(fileExists(recoveryFile()));
  Util::ConfigFile preferences("com.tessaly.recoverytest");
  EXPECT_TRUE(preferences.GetBool("SafeMode", false));
  EXPECT_TRUE(preferences.GetBool("Second", false));
  EXPECT_FALSE(preferences.GetBool("Three", false));
}

TEST_F(CrashRecoveryTest, LinkedOrOversizedFilesApplyNothing) {
  const std::string target = runtime + "/elsewhere";
  writeFile(target, "com.tessaly.recoverylink\tLinked\n");
  ASSERT_EQ(::symlink(target.c_str(), recoveryFile().c_str()), 0);
  { CrashReporter reporter("Tavro7App", "7000", "1299", false); }
  EXPECT_FALSE(fileExists(recoveryFile()));
  EXPECT_EQ(readFile(target), "com.tessaly.recoverylink\tLinked\n");

  std::string big = "com.tessaly.recoverylink\tOversized\n";
  big.resize(CrashReporter::kMaxRecoveryFileSize + 1, '\n');
  writeFile(recoveryFile(), big);
  { CrashReporter reporter("Tavro7App", "7000", "1299", false); }
  EXPECT_FALSE(fileExists(recoveryFile()));
  Util::ConfigFile preferences("com.tessaly.recoverylink");
  EXPECT_FALSE(preferences.GetBool("Linked", false));
  EXPECT_FALSE(preferences.GetBool("Oversized", false));
}

TEST_F(CrashRecoveryTest, RegistrationKeepsOneDomainAndThirtyTwoKeys) {
  CrashReporter reporter("Tavro7App", "7000", "1299", false);
  reporter.enableRecoveryLock();
  for (int i = 0; i < CrashReporter::kRecoveryKeySlots; ++i) {
    const auto slot = reporter.registerRecoveryKey("com.tessaly.keys", String("Key%1").Arg(i));
    EXPECT_TRUE(slot.second);
    EXPECT_EQ(slot.first, i);
  }
  EXPECT_EQ(reporter.registerRecoveryKey("com.tessaly.keys", "Key7"), std::make_pair(7, true));
  EXPECT_FALSE(reporter.registerRecoveryKey("com.tessaly.keys", "Key32").second);
  EXPECT_FALSE(reporter.registerRecoveryKey("com.tessaly.other", "Key0").second);

  CrashReporter longKeys("Tavro7App", "7000", "1299", false);
  const std::string stem(31, 'k');
  EXPECT_FALSE(longKeys.registerRecoveryKey(String(std::string(1024, 'd')), "Key").second);
  const auto first = longKeys.registerRecoveryKey("com.tessaly.keys", String(stem + "A"));
  EXPECT_EQ(longKeys.registerRecoveryKey("com.tessaly.keys", String(stem + "B")), first);
}

TEST_F(CrashRecoveryTest, FilterReportsScopedCrashesOnceUnlessCatchAll) {
  CrashReporter reporter("Tavro7App", "7000", "1299", false);
  ASSERT_TRUE(reporter.isEnabled());
  const int armed = reporter.registerRecoveryKey("com.tessaly.filter", "Armed").first;
  const int disarmed = reporter.registerRecoveryKey("com.tessaly.filter", "Disarmed").first;
  reporter.armRecoveryKey(armed);
  reporter.armRecoveryKey(disarmed);
  reporter.disarmRecoveryKey(disarmed);
  reporter.armRecoveryKey(40);

  const uint32_t self = CrashReporter::currentThreadPort();
  uint32_t other = 0;
  std::thread([&other] { other = CrashReporter::currentThreadPort(); }).join();

  EXPECT_FALSE(CrashReporter::filterCrash(SIGSEGV, 0, self, nullptr));
  EXPECT_FALSE(CrashReporter::filterCrash(SIGSEGV, 0, self, &reporter));
  reporter.beginScope();
  EXPECT_EQ(reporter.getInstallCount(), 1);
  EXPECT_TRUE(reporter.hasHandler());
  EXPECT_FALSE(CrashReporter::filterCrash(SIGSEGV, 0, other, &reporter));
  EXPECT_FALSE(fileExists(recoveryFile()));
  EXPECT_TRUE(CrashReporter::filterCrash(SIGSEGV, 0, self, &reporter));
  EXPECT_TRUE(reporter.isCrashHandled());
  EXPECT_FALSE(CrashReporter::filterCrash(SIGSEGV, 0, self, &reporter));
  reporter.setCatchAll(true);
  EXPECT_TRUE(CrashReporter::filterCrash(SIGBUS, 0, other, &reporter));
  EXPECT_EQ(readFile(recoveryFile()), "\ncom.tessaly.filter\tArmed\n");
  reporter.endScope();
}

TEST_F(CrashRecoveryTest, ScopesNestPerThreadAndStrayEndsCountAsOverflow) {
  CrashReporter reporter("Tavro7App", "7000", "1299", false);
  const uint32_t self = CrashReporter::currentThreadPort();
  reporter.beginScope();
  reporter.beginScope();
  reporter.endScope();
  EXPECT_EQ(reporter.getScopeCount(), 1);
  std::thread([&reporter] { reporter.endScope(); }).join();
  EXPECT_EQ(reporter.getOverflowCount(), -1);
  EXPECT_EQ(reporter.getScopeCount(), 0);
  reporter.endScope();
  EXPECT_EQ(reporter.getInstallCount(), 1);

  // The thread's slot is free again; only the stray end makes crashes reportable.
  CrashReporter fresh("Tavro7App", "7000", "1299", false);
  fresh.beginScope();
  fresh.endScope();
  EXPECT_FALSE(CrashReporter::filterCrash(SIGSEGV, 0, self, &fresh));
  std::thread([&fresh] { fresh.endScope(); }).join();
  EXPECT_TRUE(CrashReporter::filterCrash(SIGSEGV, 0, self, &fresh));
}

TEST_F(CrashRecoveryTest, DisabledReporterNeverInstalls) {
  {
    Util::ConfigFile maker("com.tessaly");
    maker.SetBool("CrashReporterEnabled", false);
  }
  CrashReporter reporter("Tavro7App", "7000", "1299", false);
  {
    Util::ConfigFile maker("com.tessaly");
    maker.RemoveKey("CrashReporterEnabled");
  }
  EXPECT_FALSE(reporter.isEnabled());
  reporter.beginScope();
  EXPECT_EQ(reporter.getInstallCount(), 0);
  EXPECT_EQ(reporter.getScopeCount(), 0);
  EXPECT_FALSE(reporter.hasHandler());
}

// Runs the crash in a child process; the parent sees the files it leaves.
class CrashChildTest : public ::testing::Test {
 protected:
  struct Outcome {
    int status = 0;
    std::vector<std::string> reports;
    std::string recovery;
  };

  std::string runtime;

  Outcome crashChild(const std::string& name, bool openScopeOnCrashingThread) {
    static int run = 0;
    const std::string suffix = name + "-" + std::to_string(++run);
    runtime = privateFolder("child-runtime-" + suffix);
    const std::string state = makeFolder("child-state-" + suffix);
    const pid_t child = ::fork();
    if (child == 0) {
      // The sanitizer's own report of the fault would only clutter the output.
      const int quiet = ::open("/dev/null", O_WRONLY);
      if (quiet >= 0) ::dup2(quiet, 2);
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      ::setenv("XDG_STATE_HOME", state.c_str(), 1);
      CrashReporter reporter("CrashTest", "7000", "1299", false);
      reporter.setDisplayName("Crash Test");
      const int slot = reporter.registerRecoveryKey("com.tessaly.crashchild", "DidCrash").first;
      reporter.armRecoveryKey(slot);
      if (openScopeOnCrashingThread) reporter.beginScope();
      else std::thread([&reporter] { reporter.beginScope(); }).join();
      // A real fault: a write to a page without access.
      void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile int*>(page) = 1;
      ::_exit(0);
    }
    Outcome outcome;
    ::waitpid(child, &outcome.status, 0);
    const std::string folder = state + "/Tessaly/CrashReports";
    if (std::filesystem::exists(folder))
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        outcome.reports.push_back(entry.path().string());
    const std::string recovery = runtime + "/TessalyCrashRecoveryKeys";
    if (fileExists(recovery)) outcome.recovery = readFile(recovery);
    return outcome;
  }
};

TEST_F(CrashChildTest, ScopedCrashWritesReportAndRecoveryKeys) {
  const Outcome outcome = crashChild("scoped", true);
  EXPECT_FALSE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0);
  ASSERT_EQ(outcome.reports.size(), 1u);
  EXPECT_EQ(std::filesystem::path(outcome.reports[0]).filename().string().rfind("CrashTest-", 0), 0u);
  const std::string report = readFile(outcome.reports[0]);
  EXPECT_NE(report.find("Signal=11\n"), std::string::npos) << report;
  EXPECT_NE(report.find("BreakpadVersion=7000b1299\n"), std::string::npos);
  EXPECT_NE(report.find("BreakpadProductDisplay=Crash Test\n"), std::string::npos);
  EXPECT_NE(report.find("BreakpadServerParameters.GitHead="), std::string::npos);
  const size_t trace = report.find("Backtrace:\n");
  ASSERT_NE(trace, std::string::npos);
  EXPECT_GT(report.size(), trace + 12);
  struct stat st;
  ASSERT_EQ(::stat(outcome.reports[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(outcome.recovery, "\ncom.tessaly.crashchild\tDidCrash\n");

  // The next start applies the key and removes the file.
  Util::ConfigFile("com.tessaly.crashchild").RemoveKey("DidCrash");
  EnvOverride env("XDG_RUNTIME_DIR", runtime);
  CrashReporter next("CrashTest", "7000", "1299", false);
  EXPECT_TRUE(Util::ConfigFile("com.tessaly.crashchild").GetBool("DidCrash", false));
  EXPECT_FALSE(fileExists(runtime + "/TessalyCrashRecoveryKeys"));
}

TEST_F(CrashChildTest, CrashOutsideEveryScopeIsNotReportedButStillEndsTheProcess) {
  const Outcome outcome = crashChild("unscoped", false);
  EXPECT_FALSE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0);
  EXPECT_TRUE(outcome.reports.empty());
  EXPECT_TRUE(outcome.recovery.empty());
}

}  // namespace
