#include "TsBase/Util/Dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "TsBase/Util/FileFaults.h"
#include "TsBase/Util/tests/ScratchFolder.h"

using Util::Dir;
using Util::FilePath;
using Util::FolderPath;
using FileIO = Util::Exception::FileIO;
using ScratchTest::ScratchFolder;

namespace {

Dir DirOf(const std::string& text) { return Dir(FolderPath(String(text))); }

std::string Joined(const std::vector<String>& names) {
  std::string s;
  for (const String& n : names) s += (s.empty() ? "" : ",") + n.StdString();
  return s;
}

}  // namespace

TEST(Dir, Exists) {
  ScratchFolder s;
  s.MakeFolder("real");
  s.Put("file", "x");
  ASSERT_EQ(symlink(s("real").c_str(), s("link").c_str()), 0);
  ASSERT_EQ(symlink(s("gone").c_str(), s("dangling").c_str()), 0);
  struct Case {
    std::string path;
    bool exists;
  } cases[] = {
      {"/", true}, {s("real"), true}, {s("link"), true}, {s("file"), false},
      {s("missing"), false}, {s("dangling"), false}, {s("file/below"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(DirOf(c.path).Exists(), c.exists) << c.path;
  EXPECT_FALSE(Dir().Exists());
}

TEST(Dir, CreateAndRemove) {
  ScratchFolder s;
  Dir plain = DirOf(s("one"));
  EXPECT_TRUE(plain.Create(false));
  EXPECT_FALSE(plain.Create(false));  // already there

  try {
    DirOf(s("no/parent")).Create(false);
    FAIL();
  } catch (const FileIO& e) {
    EXPECT_EQ(e.Message(), String("a folder above it is missing"));
    EXPECT_EQ(e.GetKind(), FileIO::WriteError);
    EXPECT_EQ(e.GetErrorNumber(), ENOENT);
    EXPECT_EQ(e.File(), String("TsBase/Util/Dir_posix"));
    EXPECT_FALSE(e.GetFolder().IsEmpty());
  }

  Dir deep = DirOf(s("a/b/c"));
  EXPECT_TRUE(deep.Create(true));
  EXPECT_TRUE(ScratchFolder::IsFolder(s("a/b/c")));
  EXPECT_TRUE(deep.Create(true));
  EXPECT_TRUE(Dir().Create(true));

  s.Put("a/b/f", "");
  EXPECT_FALSE(DirOf(s("a/b/f")).Create(true));  // a file holds the last name
  EXPECT_THROW(DirOf(s("a/b/f/g")).Create(true), FileIO);

  s.Put("a/b/c/x", "");
  try {
    DirOf(s("a/b/c")).Remove();
    FAIL();
  } catch (const FileIO& e) {
    EXPECT_EQ(e.Message(), String("rmdir() failed"));
    EXPECT_EQ(e.GetErrorNumber(), ENOTEMPTY);
  }
  EXPECT_NO_THROW(DirOf(s("missing")).Remove());
  plain.Remove();
  EXPECT_FALSE(plain.Exists());
}

// A folder that cannot be made says why in words and carries the system's
// error number and the folder that failed, in both forms of Create and in
// the reason of CreateUnique: a read-only disk is never told as a missing
// folder.
TEST(Dir, AFailedCreateSaysItsRealCauseInWords) {
  const struct {
    int error;
    const char* words;
  } cases[] = {
      {EROFS, "the folder is on a read-only disk"},
      {ENOSPC, "the disk is full"},
      {EACCES, "permission to create it is denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    ScratchFolder s;
    s.MakeFolder("disk");
    s.MakeFolder("disk/there");
    Util::FileFaults::ScopedFolders disk(s("disk/"), c.error);
    for (const bool recursive : {false, true}) {
      try {
        DirOf(recursive ? s("disk/there/new/deeper") : s("disk/there/new")).Create(recursive);
        ADD_FAILURE() << "no failure";
      } catch (const FileIO& e) {
        EXPECT_EQ(e.Message(), String(c.words));
        EXPECT_EQ(e.GetErrorNumber(), c.error);
        EXPECT_EQ(e.GetKind(), FileIO::WriteError);
        // The folder that failed is the first that was missing.
        EXPECT_EQ(e.GetFolder().GetPathString().StdString(), s("disk/there/new") + "/");
      }
    }
    EXPECT_FALSE(ScratchFolder::IsFolder(s("disk/there/new")));
    // Folders already there are not made again, so nothing fails.
    EXPECT_TRUE(DirOf(s("disk/there")).Create(true));
    String reason;
    EXPECT_TRUE(Dir::CreateUnique(FolderPath(String(s("disk/there/Mix"))), 5, false, &reason).IsEmpty());
    EXPECT_EQ(reason, String(c.words));
  }
}

TEST(Dir, RenameTimesAndSpace) {
  ScratchFolder s;
  Dir d = DirOf(s.MakeFolder("from"));
  d.Rename(FolderPath(String(s("to"))));
  EXPECT_TRUE(ScratchFolder::IsFolder(s("to")));
  EXPECT_EQ(d.GetFolder(), FolderPath(String(s("to"))));
  try {
    DirOf(s("missing")).Rename(FolderPath(String(s("x"))));
    FAIL();
  } catch (const FileIO& e) {
    EXPECT_EQ(e.Message(), String("rename() failed"));
    EXPECT_EQ(e.GetErrorNumber(), ENOENT);
  }

  Util::FileTimes t{1200000, 1300000};
  d.SetTimes(t);
  Util::FileTimes got;
  d.GetTimes(got);
  EXPECT_EQ(got.accessTime, 1200000);
  EXPECT_EQ(got.modificationTime, 1300000);
  EXPECT_THROW(DirOf(s("missing")).GetTimes(got), FileIO);
  EXPECT_THROW(DirOf(s("missing")).SetTimes(t), FileIO);

  uint64_t bytes = 12345;
  EXPECT_TRUE(d.GetFreeSpace(bytes));
  uint64_t untouched = 7;
  EXPECT_FALSE(DirOf(s("missing")).GetFreeSpace(untouched));
  EXPECT_EQ(untouched, 7u);
}

TEST(Dir, Listings) {
  ScratchFolder s;
  for (const char* name : {"a.wav", "B.Wav", "take1.aif", "Take2.txt", "aba", "x.*", ".hidden.wav"}) s.Put(name, "");
  s.MakeFolder("sub.wav");
  ASSERT_EQ(symlink(s("sub.wav").c_str(), s("linked").c_str()), 0);
  ASSERT_EQ(symlink(s("gone").c_str(), s("dangling.wav").c_str()), 0);
  Dir d = DirOf(s.Root());

  struct Case {
    const char* pattern;
    const char* files;
  } cases[] = {
      {"*.WAV", ".hidden.wav,B.Wav,a.wav"},
      {"take", "Take2.txt,take1.aif"},
      {"*.*", "x.*"},
      {"ab*ba", "aba"},
      {"", ".hidden.wav,B.Wav,Take2.txt,a.wav,aba,take1.aif,x.*"},
      {"*", ".hidden.wav,B.Wav,Take2.txt,a.wav,aba,take1.aif,x.*"},
  };
  std::vector<String> names;
  for (const Case& c : cases) {
    d.GetFileNames(names, String(c.pattern), false);
    EXPECT_EQ(Joined(names), c.files) << c.pattern;
    Dir::GetFileNames(String(s.Root()), names, String(c.pattern), false);
    EXPECT_EQ(Joined(names), c.files) << "static " << c.pattern;
  }
  d.GetFolderNames(names, String(), false);
  EXPECT_EQ(Joined(names), "linked,sub.wav");
  d.GetFileNames(names, String("*.wav"), false, true);
  EXPECT_EQ(Joined(names), ".hidden.wav,B.Wav,a.wav,sub.wav");

  names = {String("zz"), String("Aa")};
  d.GetFileNames(names, String("*.aif"), true);
  EXPECT_EQ(Joined(names), "Aa,take1.aif,zz");

  Dir missing = DirOf(s("missing"));
  missing.GetFileNames(names, String(), true);
  EXPECT_EQ(Joined(names), "Aa,take1.aif,zz");
  missing.GetFolderNames(names, String(), false);
  EXPECT_TRUE(names.empty());
}

TEST(Dir, Searches) {
  ScratchFolder s;
  s.MakeFolder("a");
  s.MakeFolder("a/deep");
  s.MakeFolder("b");
  s.Put("top.txt", "");
  s.Put("a/deep/target.wav", "");
  s.Put("a/other.wav", "");
  s.Put("b/Makefile", "");
  // A link back up the tree must not make the search run forever.
  ASSERT_EQ(symlink(s.Root().c_str(), s("a/loop").c_str()), 0);

  uint32_t counter = 0;
  EXPECT_EQ(Dir::FindFile(String("target.wav"), String(s.Root()), true, counter).GetPathString(),
            String(s("a/deep/target.wav")));
  counter = 0;
  EXPECT_TRUE(Dir::FindFile(String("target.wav"), String(s.Root()), false, counter).IsEmpty());
  counter = 0;
  EXPECT_TRUE(Dir::FindFile(String("TARGET.wav"), String(s.Root()), true, counter).IsEmpty());
  counter = 0;
  EXPECT_EQ(Dir::FindFile(String("Makefile"), String(s.Root()), true, counter).GetPathString(),
            String(s("b/Makefile")));
  counter = 0;
  EXPECT_TRUE(Dir::FindFile(String("target.wav"), String(s.Root()), true, counter, 0u).IsEmpty());
  EXPECT_EQ(counter, 1u);  // stopped at the first other ".wav" file

  EXPECT_EQ(Dir::FindFileWithExtension(String("WAV"), FolderPath(String(s.Root())), true).GetPathString(),
            String(s("a/other.wav")));
  EXPECT_EQ(Dir::FindFileWithExtension(String(".txt"), FolderPath(String(s.Root())), false).GetPathString(),
            String(s("top.txt")));
  EXPECT_TRUE(Dir::FindFileWithExtension(String("aif"), FolderPath(String(s.Root())), true).IsEmpty());
  // The limit counts folders without a match: b holds none, so the search stops there.
  EXPECT_TRUE(Dir::FindFileWithExtension(String("wav"), FolderPath(String(s("b"))), true, 0u).IsEmpty());
}

TEST(Dir, CreateUnique) {
  ScratchFolder s;
  FolderPath wanted(String(s("Mix.abc")));
  EXPECT_EQ(Dir::CreateUnique(wanted, 10000, false), wanted);
  // A file already holding the next name is skipped, never removed.
  s.Put("Mix 2.abc", "keep");
  EXPECT_EQ(Dir::CreateUnique(wanted, 1000000000, false), FolderPath(String(s("Mix 3.abc"))));
  EXPECT_EQ(ScratchFolder::Slurp(s("Mix 2.abc")), "keep");

  for (int32_t tries : {0, 1}) EXPECT_TRUE(Dir::CreateUnique(wanted, tries, false).IsEmpty()) << tries;

  FolderPath random = Dir::CreateUnique(wanted, 50, true);
  ASSERT_FALSE(random.IsEmpty());
  std::string name = random.GetDisplayName().StdString();
  EXPECT_EQ(name.substr(0, 3), "Mix");
  EXPECT_EQ(name.substr(name.size() - 4), ".abc");
  for (char c : name.substr(3, name.size() - 7)) EXPECT_TRUE(isdigit(c) || (c >= 'A' && c <= 'F')) << name;

  // A parent that can't hold folders ends the search at once with a reason.
  s.Put("plainfile", "");
  const struct {
    std::string bad;
    const char* reason;
  } parents[] = {{s("missing/Mix"), "a folder above it is missing"},
                 {s("plainfile/Mix"), "a file stands where a folder above it should be"}};
  for (const auto& p : parents) {
    String reason;
    EXPECT_TRUE(Dir::CreateUnique(FolderPath(String(p.bad)), 1000000000, false, &reason).IsEmpty()) << p.bad;
    EXPECT_EQ(reason, String(p.reason));
  }
  String reason;
  EXPECT_TRUE(Dir::CreateUnique(wanted, 1, false, &reason).IsEmpty());
  EXPECT_FALSE(reason.IsEmpty());
}

// A private folder in a shared place: made with the mode asked for, and a
// link under the wanted name is passed over, never followed.
TEST(Dir, CreateUniqueWithAModeNeverReusesALink) {
  ScratchFolder s;
  const std::string victim = s.MakeFolder("victim");
  ASSERT_EQ(::symlink(victim.c_str(), s("Untitled").c_str()), 0);
  const FolderPath made = Dir::CreateUnique(FolderPath(String(s("Untitled"))), 10, false, nullptr, 0700);
  EXPECT_EQ(made, FolderPath(String(s("Untitled 2"))));
  struct stat st;
  ASSERT_EQ(::lstat(s("Untitled 2").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(::lstat(s("Untitled").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link is left as it was";
}

TEST(Dir, Icons) {
  ScratchFolder s;
  Dir d = DirOf(s.MakeFolder("f"));
  std::string image = s.Put("icon.png", "png");
  s.Put("f/.directory", "[Desktop Entry]\nIcon=old\nName=keep\n[Other]\nIcon=stays\n");
  d.SetIcon(FilePath(String(image)));
  EXPECT_EQ(ScratchFolder::Slurp(s("f/.directory")),
            "[Desktop Entry]\nIcon=" + image + "\nName=keep\n[Other]\nIcon=stays\n");
  Dir g = DirOf(s.MakeFolder("g"));
  g.SetGenericIcon();
  EXPECT_EQ(ScratchFolder::Slurp(s("g/.directory")), "[Desktop Entry]\nIcon=folder\n");
  g.SetIcon(FilePath(String(s("missing.png"))));
  EXPECT_EQ(ScratchFolder::Slurp(s("g/.directory")), "[Desktop Entry]\nIcon=folder\n");
}
