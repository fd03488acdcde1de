/*
 * Exercises UI::FileChangeChecker against real files whose modification times are set by hand.
 * Scratch makes the files, and Watch ties a checker to a list that collects the path carried by
 * each fileChanged signal. Most tests change a file and then call check() themselves; the run loop
 * test hands the loop a future time instead, so nothing here sleeps.
 */
#include "ui/panels/history/FileChangeChecker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/File.h"
#include "ui/core/RunLoop.h"

namespace {

using Util::FilePath;

class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/tavro-watch-XXXXXX";
    if (mkdtemp(pattern)) root_ = pattern;
  }
  // The files go first because rmdir only removes an empty folder. A name written twice is listed
  // twice, and its second removal fails harmlessly.
  ~Scratch() {
    for (const std::string& f : made_) std::remove(f.c_str());
    ::rmdir(root_.c_str());
  }
  std::string path(const std::string& name) { return root_ + "/" + name; }
  // Writes the file with the given modification time (seconds).
  void write(const std::string& name, int32_t mtime) {
    const std::string p = path(name);
    // The temporary stream closes at the end of this statement, before setTime runs; a later flush
    // would replace the chosen time with the current one.
    std::ofstream(p) << name;
    made_.push_back(p);
    setTime(name, mtime);
  }
  void setTime(const std::string& name, int32_t mtime, long nanos = 0) {
    const struct timespec times[2] = {{mtime, nanos}, {mtime, nanos}};
    ::utimensat(AT_FDCWD, path(name).c_str(), times, 0);
  }
  void remove(const std::string& name) { std::remove(path(name).c_str()); }
  FilePath file(const std::string& name) { return FilePath(String(path(name).c_str())); }

 private:
  std::string root_;
  std::vector<std::string> made_;
};

struct Watch {
  // The handler captures this, so a Watch has to stay where it was built; a copy would still
  // report into the first one's list.
  explicit Watch(std::vector<FilePath> files) : checker(1000, std::move(files)) {
    checker.fileChanged.connect([this](const FilePath& p) { reports.push_back(p.GetPathString().StdString()); });
  }
  UI::FileChangeChecker checker;
  std::vector<std::string> reports;
};

TEST(FileChangeCheckerTest, ReportsEachChangedStampOnce) {
  // Each step acts on "a" (watched from the start) and is followed by one check.
  enum Action { Touch, Delete, Recreate, Nothing };
  struct Step {
    const char* what;
    Action action;
    int32_t time;
    long nanos;
    bool reported;
  } steps[] = {
      {"no change", Nothing, 0, 0, false},
      {"a new second", Touch, 2000, 0, true},
      {"the same time again is no change", Touch, 2000, 0, false},
      {"a second edit within that second", Touch, 2000, 300000000, true},
      {"a third one", Touch, 2000, 700000000, true},
      {"deleted", Delete, 0, 0, true},
      {"still gone", Nothing, 0, 0, false},
      {"recreated", Recreate, 3000, 0, true},
      {"an older time is a change too", Touch, 1500, 0, true},
  };
  Scratch dir;
  dir.write("a", 1000);
  dir.write("b", 1000);
  Watch watch({dir.file("a"), dir.file("b")});
  ASSERT_EQ(2u, watch.checker.getFiles().size());
  const int64_t second = 1000000000;
  // Stamps are nanoseconds: 1000 s is 1,000,000,000,000, which needs 64 bits. That resolution is
  // what tells 2000 s from 2000.3 s in the steps above.
  EXPECT_EQ((std::vector<int64_t>{1000 * second, 1000 * second}), watch.checker.getStamps());

  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    watch.reports.clear();
    switch (s.action) {
      case Touch:
        dir.setTime("a", s.time, s.nanos);
        break;
      case Delete:
        dir.remove("a");
        break;
      case Recreate:
        dir.write("a", s.time);
        break;
      case Nothing:
        break;
    }
    watch.checker.check();
    // Comparing the whole list also proves that "a" is reported no more than once per check and
    // that the untouched "b" never is.
    EXPECT_EQ(s.reported ? std::vector<std::string>{dir.path("a")} : std::vector<std::string>{}, watch.reports);
  }
  EXPECT_EQ(1500 * second, watch.checker.getStamps()[0]);
  EXPECT_EQ(1000 * second, watch.checker.getStamps()[1]);
}

TEST(FileChangeCheckerTest, AFileMissingAtConstructionIsNeverWatched) {
  Scratch dir;
  dir.write("here", 1000);
  Watch watch({dir.file("gone"), dir.file("here"), dir.file("later")});
  ASSERT_EQ(1u, watch.checker.getFiles().size());
  EXPECT_EQ(dir.path("here"), watch.checker.getFiles()[0].GetPathString().StdString());

  dir.write("gone", 5000);
  dir.write("later", 5000);
  // Rewriting the same time leaves "here" unchanged, so a report could only come from the two
  // files created after construction.
  dir.setTime("here", 1000);
  watch.checker.check();
  EXPECT_TRUE(watch.reports.empty());
}

TEST(FileChangeCheckerTest, TheRunLoopOfItsThreadDrivesTheChecks) {
  Scratch dir;
  dir.write("a", 1000);
  Watch watch({dir.file("a")});
  dir.setTime("a", 4000);
  const auto now = UI::RunLoop::Clock::now();
  // The time is passed in, so the timer falls due at once. The checker must have been built on
  // this thread, whose loop is the one run here.
  UI::RunLoop::current()->runDueTimers(now + std::chrono::seconds(5));
  EXPECT_EQ(std::vector<std::string>{dir.path("a")}, watch.reports);
  dir.setTime("a", 4001);
  UI::RunLoop::current()->runDueTimers(now + std::chrono::seconds(10));
  // The list is not cleared in between, so the second change brings it to 1 + 1 = 2.
  EXPECT_EQ(2u, watch.reports.size());
}

TEST(FileChangeCheckerTest, AHandlerMayDestroyTheChecker) {
  Scratch dir;
  dir.write("a", 1000);
  dir.write("b", 1000);
  auto* checker = new UI::FileChangeChecker(100, {dir.file("a"), dir.file("b")});
  int reports = 0;
  checker->fileChanged.connect([&](const FilePath&) {
    ++reports;
    delete checker;
    checker = nullptr;
  });
  dir.setTime("a", 2000);
  // With "b" changed too, a second report is pending when the handler deletes the checker; the
  // count of 1 shows that check() stops there.
  dir.setTime("b", 2000);
  checker->check();
  EXPECT_EQ(1, reports);
  EXPECT_EQ(nullptr, checker);
}

}  // namespace
