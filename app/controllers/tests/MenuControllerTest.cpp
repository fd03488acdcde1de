/*
 * Checks the list of recently used projects and the menu controller that owns one. The
 * RecentProjects tests compare two views after each change: the list in memory and the ten
 * numbered slots in the preferences, which must agree. One test forks a second process that writes
 * to the same preferences domain. The MenuControllerTest cases run on a real project and check
 * that its signals are relayed, that its file enters the list, and that imports remember their
 * folder.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "TsBase/Util/ConfigFile.h"
#include "app/controllers/MenuController.h"
#include "app/controllers/tests/ControllerTestSupport.h"

namespace {

using UIControllers::RecentProjects;

// A preferences domain of its own for each call (also when tests repeat).
String testDomain() {
  // The counter is static and goes up at each call, so a repeated test in the same process gets a
  // fresh domain, for example one ending in ".RemovingAndClearing.7". current_test_info() is null
  // outside a running test, so call this from a test body or from SetUp.
  static unsigned made = 0;
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  return String((std::string("com.tavro.test.") + info->test_suite_name() + "." + info->name() + "." +
                 std::to_string(++made))
                    .c_str());
}

std::vector<std::string> texts(const std::vector<Util::FilePath>& paths) {
  std::vector<std::string> out;
  for (const Util::FilePath& p : paths) out.push_back(p.GetPathString().StdString());
  return out;
}

// Reads the ten slots directly, past the list class. A slot without a value reads as an empty
// string, so the result has ten entries however many are filled.
std::vector<std::string> stored(const Util::ConfigFile& prefs) {
  std::vector<std::string> out;
  for (unsigned i = 1; i <= 10; ++i) out.push_back(prefs.GetString(RecentProjects::keyFor(i), String()).StdString());
  return out;
}

// Fills up with empty strings to match what stored() returns. A longer vector would be cut to ten,
// which would hide surplus entries in an expectation.
std::vector<std::string> padded(std::vector<std::string> v) {
  v.resize(10);
  return v;
}

TEST(RecentProjects, LoadsPastGapsAndStoresCompacted) {
  Util::ConfigFile prefs(testDomain());
  // Slots 1 and 3 are filled, 2 is a gap and 10 holds an empty string. Loading must skip both
  // kinds of hole, and writing back must move B from slot 3 to slot 2.
  prefs.SetString(RecentProjects::keyFor(1), String("/p/A.tvn"));
  prefs.SetString(RecentProjects::keyFor(3), String("/p/B.tvn"));
  prefs.SetString(RecentProjects::keyFor(10), String(""));
  {
    // The list is gone before the slots are read, so the check does not depend on whether loading
    // or destruction does the storing.
    RecentProjects list(&prefs);
    EXPECT_EQ((std::vector<std::string>{"/p/A.tvn", "/p/B.tvn"}), texts(list.projects));
  }
  EXPECT_EQ(padded({"/p/A.tvn", "/p/B.tvn"}), stored(prefs));
}

TEST(RecentProjects, AddingPutsTheProjectFirstOnceAndStoresAtOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> added;
    std::vector<std::string> expected;
  };
  std::vector<std::string> eleven;
  for (int i = 1; i <= 11; ++i) eleven.push_back("/p/P" + std::to_string(i) + ".tvn");
  // Reading backwards gives P11 down to P2, so P1, the first one added, is the entry that falls
  // out.
  const std::vector<std::string> newestTen(eleven.rbegin(), eleven.rbegin() + 10);
  // Two paths are the same project when they differ just in letter case or doubled slashes:
  // "/x//Mix.tvn" replaces "/x/mix.tvn" and is listed as "/x/Mix.tvn". The folder counts, so two
  // files named Mix.tvn stay apart.
  const Case cases[] = {
      {"again moves to the front", {"/p/A.tvn", "/p/B.tvn", "/p/A.tvn"}, {"/p/A.tvn", "/p/B.tvn"}},
      {"one name in two folders", {"/x/Mix.tvn", "/y/Mix.tvn"}, {"/y/Mix.tvn", "/x/Mix.tvn"}},
      {"same file, new spelling kept", {"/x/mix.tvn", "/x/B.tvn", "/x//Mix.tvn"}, {"/x/Mix.tvn", "/x/B.tvn"}},
      {"an eleventh drops the oldest", eleven, newestTen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Util::ConfigFile prefs(testDomain());
    RecentProjects list(&prefs);
    int changes = 0;
    list.changed.connect([&] { ++changes; });
    for (const std::string& p : c.added) list.addProject(Util::FilePath(String(p.c_str())));
    EXPECT_EQ(c.expected, texts(list.projects));
    // Adding a project that is already listed also counts as a change.
    EXPECT_EQ(static_cast<int>(c.added.size()), changes);
    EXPECT_EQ(padded(c.expected), stored(prefs)) << "stored at each change";
  }
}

// Two running programs share one preferences file: each one's write keeps
// the entries the other wrote, behind its own, and an entry removed here is
// not brought back by the other's list.
TEST(RecentProjects, AnotherProgramsEntriesAreMergedAtEachWrite) {
  const String domain = testDomain();
  Util::ConfigFile prefs(domain);
  RecentProjects list(&prefs);
  list.addProject(Util::FilePath(String("/p/A.tvn")));
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  // The child opens the domain through objects of its own and leaves with _exit, or it would go on
  // running the rest of the tests as a second copy of the test program.
  if (other == 0) {
    Util::ConfigFile itsPrefs(domain);
    RecentProjects itsList(&itsPrefs);
    itsList.addProject(Util::FilePath(String("/q/B.tvn")));
    // _exit runs no destructors, so the write is pushed out explicitly before it.
    itsPrefs.Synchronize();
    ::_exit(0);
  }
  int status = 0;
  // Waiting for the child fixes the order: B is in the preferences before the parent writes again.
  // The exit status is checked so that a crashed child is not taken for a failed merge.
  ASSERT_EQ(other, ::waitpid(other, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The parent's list has not seen B yet. Its write puts C and A first and takes B in behind them.
  list.addProject(Util::FilePath(String("/p/C.tvn")));
  EXPECT_EQ((std::vector<std::string>{"/p/C.tvn", "/p/A.tvn", "/q/B.tvn"}), texts(list.projects));
  EXPECT_EQ(padded({"/p/C.tvn", "/p/A.tvn", "/q/B.tvn"}), stored(Util::ConfigFile(domain)));
  list.removeProject(Util::FilePath(String("/q/B.tvn")));
  list.addProject(Util::FilePath(String("/p/D.tvn")));
  EXPECT_EQ((std::vector<std::string>{"/p/D.tvn", "/p/C.tvn", "/p/A.tvn"}), texts(list.projects));
}

TEST(RecentProjects, RemovingAndClearing) {
  Util::ConfigFile prefs(testDomain());
  RecentProjects list(&prefs);
  // Added from C to A, because the newest goes first and the list then reads A, B, C.
  for (const char* p : {"/p/C.tvn", "/p/B.tvn", "/p/A.tvn"}) list.addProject(Util::FilePath(p));
  int changes = 0;
  list.changed.connect([&] { ++changes; });

  list.removeProject(Util::FilePath("/p/none.tvn"));
  EXPECT_EQ(0, changes) << "nothing to remove, nothing emitted";
  // An entry of the list itself names what to remove.
  list.removeProject(list.projects[0]);
  EXPECT_EQ((std::vector<std::string>{"/p/B.tvn", "/p/C.tvn"}), texts(list.projects));
  EXPECT_EQ(padded({"/p/B.tvn", "/p/C.tvn"}), stored(prefs));
  // Removal ignores letter case too, so this takes out "/p/C.tvn".
  list.removeProject(Util::FilePath("/P/c.TVN"));
  EXPECT_EQ((std::vector<std::string>{"/p/B.tvn"}), texts(list.projects));
  // A and C were removed; the path that was not listed added nothing to the count.
  EXPECT_EQ(2, changes);

  list.clear();
  EXPECT_TRUE(list.projects.empty());
  EXPECT_EQ(3, changes);
  EXPECT_EQ(padded({}), stored(prefs));
}

class MenuControllerTest : public controller_test::TrackFixture {
 protected:
  void SetUp() override {
    // The base class goes first because the menu is built on its project.
    TrackFixture::SetUp();
    prefs.reset(new Util::ConfigFile(testDomain()));
    menu.reset(new UIControllers::MenuController(project.get(), prefs.get()));
  }
  void TearDown() override {
    // The menu was given plain pointers to the project and the preferences, so it must go before
    // both.
    menu.reset();
    TrackFixture::TearDown();
    prefs.reset();
  }
  std::unique_ptr<Util::ConfigFile> prefs;
  std::unique_ptr<UIControllers::MenuController> menu;
};

TEST_F(MenuControllerTest, AMissingRecentProjectLeavesTheList) {
  const std::string present = root + "/Here.tvn";
  std::ofstream(present) << "x";
  const std::string missing = root + "/Gone.tvn";
  menu->getRecentProjectList().addProject(Util::FilePath(String(missing.c_str())));
  // Added last, so the existing file is entry 0 and the missing one entry 1.
  menu->getRecentProjectList().addProject(Util::FilePath(String(present.c_str())));
  int changes = 0;
  listen(menu->recentProjectsChanged, [&] { ++changes; });

  EXPECT_TRUE(menu->checkRecentProject(menu->getRecentProjects()[0]));
  EXPECT_EQ(0, changes);
  // Asked with the list's own entry, as the menu does.
  EXPECT_FALSE(menu->checkRecentProject(menu->getRecentProjects()[1]));
  EXPECT_EQ(1, changes);
  EXPECT_EQ(std::vector<std::string>{present}, texts(menu->getRecentProjects()));

  menu->clearRecentProjects();
  EXPECT_TRUE(menu->getRecentProjects().empty());
  EXPECT_EQ(2, changes);
}

TEST_F(MenuControllerTest, RelaysTheProjectAndRecordsItsFile) {
  std::vector<unsigned> states;
  int tracks = 0, preferences = 0;
  listen(menu->projectStateChanged, [&](unsigned s) { states.push_back(s); });
  listen(menu->tracksChanged, [&] { ++tracks; });
  listen(menu->preferencesRequested, [&] { ++preferences; });

  makeProject();
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(3u, states.back());
  ASSERT_EQ(1u, menu->getRecentProjects().size());
  // No call on the menu recorded this; making the project was enough.
  EXPECT_EQ(project->getStateFilePath(), menu->getRecentProjects()[0]);

  // An import of nothing must not overwrite the remembered folder or add a track.
  menu->importAudioFiles({});
  EXPECT_EQ(String(), prefs->GetString(String("LastAudioFilesFolder"), String()));
  EXPECT_EQ(0u, project->getTrackCount());

  menu->importAudioFiles(sourcesNamed({"a.wav", "b.wav"}));
  EXPECT_EQ(sources + "/", prefs->GetString(String("LastAudioFilesFolder"), String()).StdString());
  EXPECT_EQ(4u, states.back()) << "an import marks the project modified";
  // The modified state is there as soon as the call returns, but the tracks arrive while events
  // are pumped.
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
  EXPECT_GT(tracks, 0);

  menu->requestPreferences();
  EXPECT_EQ(1, preferences);
}

TEST_F(MenuControllerTest, AnUntitledProjectIsNoRecentProject) {
  // projectOpened is emitted by hand, so the menu does hear of a project and has to leave it out
  // because it is untitled.
  project->newUntitledProject();
  project->projectOpened();
  EXPECT_TRUE(menu->getRecentProjects().empty());
}

}  // namespace
