#include "TsBase/Util/SafeFileWrite.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TsBase/Util/Exception.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/FileFaults.h"
#include "TsBase/Util/tests/ScratchFolder.h"

using ScratchTest::ScratchFolder;
namespace SafeFileWrite = Util::SafeFileWrite;

namespace {

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0u;
}

bool Fill(int fd, const std::string& text) { return SafeFileWrite::WriteAll(fd, text.data(), text.size()); }

}  // namespace

TEST(SafeFileWrite, AFillThatGivesUpOrThrowsLeavesTheOldFileWholeAndNoTemporary) {
  const struct {
    const char* what;
    std::function<bool(int)> fill;
  } cases[] = {
      {"gives up after writing", [](int fd) { return Fill(fd, "partial") && false; }},
      {"throws a standard exception", [](int fd) -> bool {
         Fill(fd, "partial");
         throw std::runtime_error("disk gone");
       }},
      {"throws something else", [](int) -> bool { throw 7; }},
      {"is empty", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder s;
    const std::string path = s.Put("settings.json", "old contents");
    EXPECT_FALSE(SafeFileWrite::WriteThrough(path, c.fill));
    EXPECT_EQ("old contents", ScratchFolder::Slurp(path));
    EXPECT_EQ(std::vector<std::string>{"settings.json"}, ScratchFolder::Entries(s.Root()));
  }
}

// A write the disk refuses is told by its own error number, for a new file
// as for a replaced one (looking up the old file's mode must not put ENOENT
// in its place).
TEST(SafeFileWrite, AFailedWriteTellsItsOwnErrorNumber) {
  for (bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "replacing" : "new");
    ScratchFolder s;
    const std::string path = exists ? s.Put("settings.json", "old") : s.Root() + "/settings.json";
    Util::FileFaults::Scoped full(s.Root(), ENOSPC);
    errno = 0;
    EXPECT_FALSE(SafeFileWrite::WriteThrough(path, [](int fd) { return Fill(fd, "new"); }));
    EXPECT_EQ(errno, ENOSPC) << std::strerror(errno);
  }
}

TEST(SafeFileWrite, TheReplacedFileKeepsItsModeAndANewOneTakesTheGivenMode) {
  ScratchFolder s;
  auto write = [](const std::string& path, const std::string& text, mode_t mode) {
    return SafeFileWrite::WriteThrough(path, [&](int fd) { return Fill(fd, text); }, mode);
  };
  const std::string kept = s.Put("kept.txt", "old");
  ASSERT_EQ(0, chmod(kept.c_str(), 0640));
  ASSERT_TRUE(write(kept, "new", 0600));
  EXPECT_EQ("new", ScratchFolder::Slurp(kept));
  EXPECT_EQ(0640u, ModeOf(kept));

  for (const mode_t mode : {mode_t(0600), mode_t(0644)}) {
    const std::string fresh = s("fresh-" + std::to_string(mode) + ".json");
    ASSERT_TRUE(write(fresh, "{}", mode));
    EXPECT_EQ("{}", ScratchFolder::Slurp(fresh));
    EXPECT_EQ(unsigned(mode), ModeOf(fresh));
  }
  EXPECT_EQ(3u, ScratchFolder::Entries(s.Root()).size()) << "no temporary file is left behind";
}

TEST(SafeFileWrite, BytesAndTextReplaceTheFileWhole) {
  ScratchFolder s;
  const std::string path = s.Put("data.bin", "a longer older content");
  ASSERT_TRUE(SafeFileWrite::WriteBytes(Util::FilePath(String(path)), {1, 0, 3}));
  EXPECT_EQ(std::string("\x01\x00\x03", 3), ScratchFolder::Slurp(path));
  ASSERT_TRUE(SafeFileWrite::WriteText(Util::FilePath(String(path)), "text"));
  EXPECT_EQ("text", ScratchFolder::Slurp(path));
  EXPECT_EQ(std::vector<std::string>{"data.bin"}, ScratchFolder::Entries(s.Root()));
}

TEST(SafeFileWrite, APathWithoutAUsableFolderOrNameFails) {
  ScratchFolder s;
  for (const std::string& path : {s("missing/file.txt"), s.Root() + "/", std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(SafeFileWrite::WriteThrough(path, [](int fd) { return Fill(fd, "x"); }));
  }
  EXPECT_TRUE(ScratchFolder::Entries(s.Root()).empty());
}

// The temporary is held locked from its making until it has its name (after
// the descriptor the fill wrote through is closed, too): a sweep that takes
// only unlocked temporaries never takes the one of a write under way.
TEST(SafeFileWrite, TheTemporaryIsHeldLockedUntilItHasItsName) {
  ScratchFolder s;
  const std::string path = s.Put("Mix.tvn", "old");
  auto lockedByAnother = [](const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
  };
  std::string temporary;
  bool lockedWhileFilled = false;
  ASSERT_TRUE(SafeFileWrite::WriteThrough(path, [&](int fd) {
    for (const std::string& name : ScratchFolder::Entries(s.Root()))
      if (name != "Mix.tvn") temporary = s(name);
    lockedWhileFilled = !temporary.empty() && lockedByAnother(temporary);
    return Fill(fd, "new");
  }));
  EXPECT_EQ(0u, temporary.find(s(".Mix.tvn.")));
  EXPECT_EQ("Mix.tvn", SafeFileWrite::TemporaryTarget(temporary.substr(s.Root().size() + 1)))
      << "a sweep by TemporaryTarget would not know the temporary";
  EXPECT_TRUE(lockedWhileFilled) << "a sweep could take the temporary of a write under way";
  EXPECT_EQ("new", ScratchFolder::Slurp(path));
  EXPECT_EQ(std::vector<std::string>{"Mix.tvn"}, ScratchFolder::Entries(s.Root()));
}

// A path that is a link is written through it: the file it names (in
// another folder, by a relative or absolute name, through a chain, or yet to
// be made) takes the new bytes beside itself, the links stay links, and no
// temporary is left in either folder. Links that go round are refused.
TEST(SafeFileWrite, APathThatIsALinkIsWrittenThroughIt) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it names
    std::string target;                                     // "" for a refused write
    bool targetThere;
  };
  const Case cases[] = {
      {"relative", {{"a/Mix.tvn", "../b/store.tvn"}}, "b/store.tvn", true},
      {"absolute", {{"a/Mix.tvn", "@b/store.tvn"}}, "b/store.tvn", true},
      {"a chain", {{"a/Mix.tvn", "Next.tvn"}, {"a/Next.tvn", "../b/store.tvn"}}, "b/store.tvn", true},
      {"dangling", {{"a/Mix.tvn", "../b/new.tvn"}}, "b/new.tvn", false},
      {"round", {{"a/Mix.tvn", "Other.tvn"}, {"a/Other.tvn", "Mix.tvn"}}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder s;
    ASSERT_EQ(0, ::mkdir(s("a").c_str(), 0755));
    ASSERT_EQ(0, ::mkdir(s("b").c_str(), 0755));
    if (c.targetThere) {
      s.Put(c.target, "old");
      ASSERT_EQ(0, ::chmod(s(c.target).c_str(), 0600));
    }
    for (const auto& link : c.links) {
      const std::string to = link.second[0] == '@' ? s(link.second.substr(1)) : link.second;
      ASSERT_EQ(0, ::symlink(to.c_str(), s(link.first).c_str()));
    }
    const bool written = SafeFileWrite::WriteThrough(s("a/Mix.tvn"), [](int fd) { return Fill(fd, "new"); });
    if (c.target.empty()) {
      EXPECT_FALSE(written);
      EXPECT_EQ(ELOOP, errno);
    } else {
      ASSERT_TRUE(written) << std::strerror(errno);
      EXPECT_EQ("new", ScratchFolder::Slurp(s(c.target)));
      EXPECT_EQ(c.targetThere ? 0600u : 0644u, ModeOf(s(c.target)));
    }
    for (const auto& link : c.links) {
      struct stat st {};
      ASSERT_EQ(0, ::lstat(s(link.first).c_str(), &st));
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << link.first << " was replaced";
    }
    EXPECT_EQ(c.links.size(), ScratchFolder::Entries(s("a")).size());
    EXPECT_EQ(c.target.empty() ? 0u : 1u, ScratchFolder::Entries(s("b")).size());
  }
}

// Sweeps know the temporaries by TemporaryTarget: it names the file one is
// for, and nothing for the files themselves or other names beside them.
TEST(SafeFileWrite, TemporaryTargetKnowsOnlyTheTemporariesNames) {
  const std::pair<std::string, std::string> cases[] = {
      {".Mix.tvn.a1B2c3", "Mix.tvn"},
      {"..SnapshotFile.x9Y8z7", ".SnapshotFile"},
      {".a.XXXXXX", "a"},
      {"Mix.tvn", ""},
      {"Mix.tvn.a1B2c3", ""},
      {".Mix.tvn", ""},
      {".Mix.tvn.tmp", ""},
      {".Mix.tvn.a1B2c3d", ""},
      {"a1.SnapshotFile.tmp", ""},
      {"..XXXXXX", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, SafeFileWrite::TemporaryTarget(c.first)) << c.first;
}

// A program started while a write is under way (another thread starting a
// helper) does not inherit the temporary or its lock: once the writer is
// killed, the temporary is found unheld and swept, while that program runs.
TEST(SafeFileWrite, AProgramStartedDuringAWriteDoesNotHoldItsTemporary) {
  ScratchFolder s;
  const std::string path = s.Put("Mix.tvn", "old");
  int report[2];
  ASSERT_EQ(0, ::pipe2(report, O_CLOEXEC));
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    SafeFileWrite::WriteThrough(path, [&](int fd) {
      Fill(fd, "partial");
      pid_t started = -1;
      char name[] = "sleep", length[] = "600";
      char* argv[] = {name, length, nullptr};
      if (::posix_spawnp(&started, "sleep", nullptr, nullptr, argv, environ) != 0) started = -1;
      (void)!::write(report[1], &started, sizeof started);
      ::_exit(0);  // killed before the rename
      return false;
    });
    ::_exit(1);
  }
  ::close(report[1]);
  pid_t started = -1;
  ASSERT_EQ(ssize_t(sizeof started), ::read(report[0], &started, sizeof started));
  ::close(report[0]);
  struct Ended {
    pid_t pid;
    ~Ended() {
      if (pid > 0) ::kill(pid, SIGKILL);
    }
  } ended{started};
  int status = 0;
  ASSERT_EQ(writer, ::waitpid(writer, &status, 0));
  ASSERT_GT(started, 0) << "no program could be started";
  const std::vector<std::string> before = ScratchFolder::Entries(s.Root());
  EXPECT_EQ(2u, before.size()) << "the killed write left no temporary";
  EXPECT_EQ(1u, SafeFileWrite::RemoveAbandoned(path)) << "the program started meanwhile holds the temporary";
  EXPECT_EQ(std::vector<std::string>{"Mix.tvn"}, ScratchFolder::Entries(s.Root()));
  EXPECT_EQ("old", ScratchFolder::Slurp(path));
}

// A sweep of the folder (another program starting) that takes a new file
// between its making and its lock does not spoil the write: the file is made
// again. One that takes every file made fails the write after a few, leaving
// the old file whole and nothing else. The same for WriteThrough's
// temporaries and a copy's partial file.
TEST(SafeFileWrite, AFileSweptBeforeItIsLockedIsMadeAgain) {
  struct Writer {
    const char* name;
    std::function<bool(const std::string& path)> write;
    std::function<unsigned(const std::string& path)> sweep;
  };
  const Writer writers[] = {
      {"WriteThrough", [](const std::string& path) { return SafeFileWrite::WriteThrough(path, [](int fd) { return Fill(fd, "new"); }); },
       [](const std::string& path) { return SafeFileWrite::RemoveAbandoned(path); }},
      {"File::Copy",
       [](const std::string& path) {
         const std::string from = path.substr(0, path.rfind('/')) + "/../from";
         try {
           Util::File::Copy(Util::FilePath(String(from)), Util::FilePath(String(path)), Util::File::CopyMode::Overwrite);
           return true;
         } catch (const Util::Exception::FileIO&) {
           return false;
         }
       },
       [](const std::string& path) {
         return Util::File::RemoveAbandonedPartialCopies(Util::FolderPath(String(path.substr(0, path.rfind('/') + 1))));
       }},
  };
  for (const Writer& w : writers) {
    for (const bool everyTime : {false, true}) {
      SCOPED_TRACE(std::string(w.name) + (everyTime ? ", every file taken" : ", one file taken"));
      ScratchFolder s;
      s.Put("from", "new");
      ASSERT_EQ(0, ::mkdir(s("out").c_str(), 0755));
      const std::string path = s.Put("out/Mix.tvn", "old");
      unsigned made = 0, swept = 0;
      bool written = false;
      {
        Util::FileFaults::ScopedMade during([&](const std::string&) {
          if (made++ == 0 || everyTime) swept += w.sweep(path);
        });
        written = w.write(path);
      }
      EXPECT_EQ(!everyTime, written);
      EXPECT_EQ(everyTime ? "old" : "new", ScratchFolder::Slurp(path));
      EXPECT_EQ(std::vector<std::string>{"Mix.tvn"}, ScratchFolder::Entries(s("out")));
      EXPECT_EQ(everyTime ? made : 1u, swept) << "no sweep came between the making and the lock";
      if (!everyTime) {
        EXPECT_EQ(2u, made) << "the file was not made again";
      }
    }
  }
}
