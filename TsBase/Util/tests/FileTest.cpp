/*
 * Exercises the file layer against real files: open modes, reads and writes, error reports, rename
 * and copy, the trash, and the sweep of partial copies. The fixture gives its tests a scratch
 * folder under /tmp and points HOME inside it, so the home trash lands there too. Tests prepare
 * and inspect files mostly through plain POSIX and iostream calls, so File is not checked by
 * itself. Conditions that are hard to have for real are injected: a foreign device through a
 * DeviceOf callback, a refusing disk or a kill through Util::FileFaults.
 */
#include "TsBase/Util/File.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TsBase/Util/Dir.h"
#include "TsBase/Util/FileFaults.h"
#include "TsBase/Util/SafeFileWrite.h"

using Util::File;
using Util::FilePath;
using Util::FolderPath;
using FileIO = Util::Exception::FileIO;
using Flags = Util::File::OpenFlags;

namespace {

// Works depth first, because rmdir takes only empty folders. A path that isn't there is skipped
// silently, so callers may pass one that was never made. lstat makes a symlink count as a plain
// entry: the link is unlinked and its target stays untouched.
void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // Gives the owner full access first, so that a folder whose mode was restricted can still be
    // listed and emptied.
    chmod(path.c_str(), 0755);
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") RemoveTree(path + "/" + n);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// Owns the scratch folder root_ and the two environment variables that decide where the home trash
// is. Both are process-wide, so they are saved in SetUp and put back in TearDown; tests may change
// them freely in between.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/FileTestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    const char* home = std::getenv("HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    // The flags keep "not set" apart from "set but empty", which the saved strings alone could not
    // tell. The values are copied before setenv runs, since that call may invalidate what getenv
    // returned.
    hadHome_ = home;
    hadData_ = data;
    if (home) oldHome_ = home;
    if (data) oldData_ = data;
    setenv("HOME", (root_ + "/home").c_str(), 1);
    // With this unset, the home trash is expected at $HOME/.local/share/Trash inside the scratch
    // folder.
    unsetenv("XDG_DATA_HOME");
    mkdir((root_ + "/home").c_str(), 0755);
  }
  void TearDown() override {
    if (hadHome_) setenv("HOME", oldHome_.c_str(), 1); else unsetenv("HOME");
    if (hadData_) setenv("XDG_DATA_HOME", oldData_.c_str(), 1); else unsetenv("XDG_DATA_HOME");
    RemoveTree(root_);
  }
  FilePath PathOf(const std::string& name) const { return FilePath(String(root_ + "/" + name)); }
  std::string Put(const std::string& name, const std::string& content) {
    std::string p = root_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the content is in the file
    // before the path is returned. A file already there is emptied first.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  // A missing file reads as an empty string. A test that expects empty content must therefore ask
  // Exists as well.
  static std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static bool Exists(const std::string& p) {
    // lstat does not follow links, so even a dangling symlink counts as existing.
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
  }

  std::string root_;
  std::string oldHome_, oldData_;
  bool hadHome_ = false, hadData_ = false;
};

std::string RealPath(const std::string& path) {
  // With a null buffer realpath allocates the result, which has to be freed here. On failure it
  // returns null, the text becomes empty, and free accepts the null.
  char* real = realpath(path.c_str(), nullptr);
  std::string text = real ? real : "";
  free(real);
  return text;
}

}  // namespace

// Runs each flag set on its own file and compares the content after writing three bytes. Without
// Truncate or Append, a readable and writable file is overwritten from the start: "new" over
// "oldtail" leaves "newtail". Append writes behind the seven old bytes and gives "oldtailnew".
TEST_F(FileTest, OpenModesKeepOrEmptyTheContent) {
  struct Case {
    Flags flags;
    bool existing;      // start from a file holding "oldtail"
    bool opens;
    const char* after;  // content after writing "new" at the opening position
  } cases[] = {
      {Flags::Write, true, true, "new"},
      {Flags::Write | Flags::Truncate, true, true, "new"},
      {Flags::Append, true, true, "oldtailnew"},
      {Flags::Read | Flags::Write, true, true, "newtail"},
      {Flags::Read | Flags::Write, false, false, ""},
      {Flags::Read | Flags::Write | Flags::Truncate, true, true, "new"},
      {Flags::Read | Flags::Append, true, true, "oldtailnew"},
      // Read and write alone neither empties an existing file nor needs one.
      {Flags::ReadWrite, true, true, "newtail"},
      {Flags::ReadWrite, false, true, "new"},
      {Flags::ReadWrite | Flags::Truncate, true, true, "new"},
      {Flags::ReadWrite | Flags::Append, true, true, "oldtailnew"},
  };
  int i = 0;
  for (const Case& c : cases) {
    // A fresh name for each case keeps the content left by one case out of the next.
    std::string name = "mode" + std::to_string(i++);
    if (c.existing) Put(name, "oldtail");
    File f(PathOf(name));
    // Read | Write needs an existing file, whereas ReadWrite makes one. The refused open must also
    // not leave an empty file behind.
    if (!c.opens) {
      EXPECT_THROW(f.Open(c.flags), FileIO) << name;
      EXPECT_FALSE(Exists(root_ + "/" + name)) << name;
      continue;
    }
    ASSERT_NO_THROW(f.Open(c.flags)) << name;
    f.Write("new", 3);
    // Closing comes before the comparison, so that buffered bytes have reached the file Slurp
    // reads.
    f.Close();
    EXPECT_EQ(Slurp(root_ + "/" + name), c.after) << name;
  }
}

TEST_F(FileTest, ReadWriteSeekAndSizes) {
  File f(PathOf("data"));
  f.Open(Flags::Write | Flags::Truncate);
  f.Write("0123456789", 10);
  // The flush comes before the size query, so the ten bytes just written are counted while the
  // file is still open.
  EXPECT_TRUE(f.Flush());
  EXPECT_EQ(f.GetSize(), checked_value<uint64_t>(10));
  f.Close();
  // The size is still known after closing, unlike Tell and GetRemaining, which give invalid values
  // at the end of this test.
  EXPECT_EQ(f.GetSize(), checked_value<uint64_t>(10));

  f.Open(Flags::Binary | Flags::Read);
  char buf[4] = {};
  f.Read(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_EQ(f.Tell(), checked_value<int64_t>(4));
  EXPECT_EQ(f.GetRemaining(), checked_value<uint64_t>(6));
  // ReadAll starts at the current position, not at the beginning: after four of ten bytes it
  // returns the last six.
  std::vector<uint8_t> rest = f.ReadAll();
  EXPECT_EQ(std::string(rest.begin(), rest.end()), "456789");

  // Seeking past the end is allowed. The remaining count must stop at 0, because 10 - 100 would
  // wrap to a huge unsigned number, and ReadAll then returns nothing instead of throwing.
  f.Seek(100);
  EXPECT_EQ(f.GetRemaining(), checked_value<uint64_t>(0));
  EXPECT_TRUE(f.ReadAll().empty());

  // From offset 8 of 10 only two bytes are left, so a request for four is a short read. It throws
  // and reports both counts.
  f.Seek(8);
  try {
    f.Read(buf, 4);
    FAIL() << "short read not reported";
  } catch (const FileIO& e) {
    EXPECT_EQ(e.Message(), String("Attempt to read 4 bytes, only read 2 bytes"));
    EXPECT_EQ(e.GetKind(), FileIO::ReadError);
    EXPECT_EQ(e.File(), String("TsBase/Util/File"));
    // Running into the end of the file is not a system failure, so the error number stays 0.
    EXPECT_EQ(e.LastError(), 0);
  }
  EXPECT_TRUE(f.IsEOF());
  f.Close();
  EXPECT_FALSE(f.Tell().valid());
  EXPECT_FALSE(f.GetRemaining().valid());
  // A File without a path has no size to report; the result is invalid, not 0.
  EXPECT_FALSE(File().GetSize().valid());
}

// Checks what a File answers when it was never opened and its path does not exist on disk.
// Harmless calls do nothing or return false; the others throw with a fixed message, a kind and the
// file's path.
TEST_F(FileTest, ClosedFileErrors) {
  File f(PathOf("closed"));
  // Zero counts and null buffers do nothing, even when closed.
  EXPECT_NO_THROW(f.Read(nullptr, 5));
  char b[2];
  EXPECT_NO_THROW(f.Read(b, 0));
  EXPECT_NO_THROW(f.Write(nullptr, 5));
  EXPECT_NO_THROW(f.Close());
  EXPECT_FALSE(f.Flush());
  EXPECT_FALSE(f.IsEOF());

  // The calls are stored as lambdas and run in the loop below, all on the same f. None of them
  // manages to open it, so each case meets the same closed state.
  struct Case {
    std::function<void()> call;
    const char* message;
    FileIO::Kind kind;
  } cases[] = {
      {[&] { f.Read(b, 2); }, "Attempt to read 2 bytes when not open", FileIO::ReadError},
      {[&] { f.Write("ab", 2); }, "Attempt to write 2 bytes when not open", FileIO::WriteError},
      {[&] { f.Seek(7); }, "Attempt to seek to 7 when not open", FileIO::UnexpectedError},
      {[&] { f.ReadAll(); }, "Could not get the number of bytes remaining", FileIO::ReadError},
      {[&] { f.Open(Flags::None); }, "Error opening file", FileIO::OpenError},
      {[&] { f.SetTimes(Util::FileTimes()); }, "Error setting file time", FileIO::UnexpectedError},
      {[&] { Util::FileTimes t; f.GetTimes(t); }, "Error getting file time", FileIO::UnexpectedError},
      {[&] { f.SetPermissions(0644); }, "Error modifying file permissions", FileIO::UnexpectedError},
      {[&] { f.Remove(true); }, "Remove failed", FileIO::RemoveError},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached only when the call returned normally. ADD_FAILURE records that and lets the
      // remaining cases run.
      ADD_FAILURE() << c.message << ": nothing thrown";
    } catch (const FileIO& e) {
      EXPECT_EQ(e.Message(), String(c.message));
      EXPECT_EQ(e.GetKind(), c.kind) << c.message;
      EXPECT_EQ(e.GetFile(), f.GetPath());
    }
  }
  // The argument decides whether a failed removal throws: the same missing file gave RemoveError
  // with true in the table above.
  EXPECT_NO_THROW(f.Remove(false));
}

// CreateNew on its own makes an empty file and opens it for reading only. On a name that is taken
// it must fail with EEXIST, even when combined with Write, and leave the object closed.
TEST_F(FileTest, CreateNew) {
  File f(PathOf("new"));
  f.Open(Flags::CreateNew);
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(f.GetSize(), checked_value<uint64_t>(0));
  EXPECT_THROW(f.Write("x", 1), FileIO);  // opened read-only
  f.Close();
  File again(PathOf("new"));
  try {
    again.Open(Flags::Write | Flags::CreateNew);
    FAIL();
  } catch (const FileIO& e) {
    EXPECT_EQ(e.GetKind(), FileIO::OpenError);
    EXPECT_EQ(e.GetErrorNumber(), EEXIST);
  }
  EXPECT_FALSE(again.IsOpen());
}

TEST_F(FileTest, TextModeMeasuresBytesConsumed) {
  Put("t.txt", "line\nmore");
  File f(PathOf("t.txt"));
  f.Open(Flags::Read | Flags::Text);
  char buf[16];
  // The content is nine bytes, five of them up to and including the newline. That leaves four, so
  // the following request for ten must throw.
  f.Read(buf, 5);
  EXPECT_EQ(std::string(buf, 5), "line\n");
  EXPECT_THROW(f.Read(buf, 10), FileIO);
}

TEST_F(FileTest, TimesAndPermissions) {
  Put("t", "x");
  File f(PathOf("t"));
  Util::FileTimes set;
  // Two different values, so that swapping access and modification time would show. The File is
  // never opened here: times and permissions are set through its path.
  set.accessTime = 1000000;
  set.modificationTime = 2000000;
  f.SetTimes(set);
  Util::FileTimes got;
  f.GetTimes(got);
  EXPECT_EQ(got.accessTime, 1000000);
  EXPECT_EQ(got.modificationTime, 2000000);
  f.SetPermissions(0600);
  struct stat st;
  ASSERT_EQ(stat((root_ + "/t").c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode carries next to the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(f.IsReadable());
  EXPECT_EQ(f.GetCreatorCode(), 0u);
}

// Follows the open handle through removal, move construction, move assignment and a change of
// path. At most one object holds it at a time, and a moved-from File ends closed and without a
// path.
TEST_F(FileTest, RemoveClosesFirstAndMoveKeepsTheObjectSound) {
  Put("r", "abc");
  File f(PathOf("r"));
  f.Open(Flags::Read);
  f.Remove(true);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(Exists(root_ + "/r"));

  Put("m", "abc");
  File a(PathOf("m"));
  a.Open(Flags::Read);
  File b(std::move(a));
  EXPECT_FALSE(a.IsOpen());
  EXPECT_TRUE(a.GetPath().IsEmpty());
  EXPECT_TRUE(b.IsOpen());
  File c;
  c = std::move(b);
  EXPECT_TRUE(c.IsOpen());
  EXPECT_EQ(c.GetPath(), PathOf("m"));
  // Giving an open File another path closes it, so the handle can't go on referring to the former
  // file.
  c.SetPath(PathOf("other"));
  EXPECT_FALSE(c.IsOpen());
}

TEST_F(FileTest, RenameAndCopy) {
  Put("src", "source");
  Put("dst", "target");
  // The target exists already and is replaced; the next rename covers a target that doesn't exist.
  File::Rename(PathOf("src"), PathOf("dst"));
  EXPECT_EQ(Slurp(root_ + "/dst"), "source");
  EXPECT_FALSE(Exists(root_ + "/src"));
  File::Rename(PathOf("dst"), PathOf("plain"));
  EXPECT_EQ(Slurp(root_ + "/plain"), "source");
  try {
    File::Rename(PathOf("missing"), PathOf("x"));
    FAIL();
  } catch (const FileIO& e) {
    EXPECT_EQ(e.Message(), String("Rename failed"));
    EXPECT_EQ(e.GetKind(), FileIO::RenameError);
    EXPECT_EQ(e.GetErrorNumber(), ENOENT);
    // The error names the source of the rename, not its target.
    EXPECT_EQ(e.GetFile(), PathOf("missing"));
  }

  // Mode and times are set to values a newly made file would hardly get by itself, so finding them
  // on the copy shows that they were carried over.
  chmod((root_ + "/plain").c_str(), 0640);
  Util::FileTimes t{1500000, 1600000};
  File(PathOf("plain")).SetTimes(t);
  File::Copy(PathOf("plain"), PathOf("copy"), File::CopyMode::Overwrite);
  EXPECT_EQ(Slurp(root_ + "/copy"), "source");
  struct stat st;
  ASSERT_EQ(stat((root_ + "/copy").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_mtime, 1600000);

  // The old content has 18 characters and the new one 6. If the target kept its length, "source"
  // would be followed by the last 12 old characters.
  Put("longer", "a much longer text");
  File::Copy(PathOf("plain"), PathOf("longer"), File::CopyMode::Overwrite);
  EXPECT_EQ(Slurp(root_ + "/longer"), "source");
}

// Each refused copy reports the system's error number under the kind RenameError, and must leave
// both existing files as they were and make no target.
TEST_F(FileTest, FailedCopiesAreReported) {
  Put("a", "aaa");
  Put("b", "bbb");
  struct Case {
    const char* from;
    const char* to;
    File::CopyMode mode;
    int error;
  } cases[] = {
      {"a", "b", File::CopyMode::FailIfExists, EEXIST},
      {"missing", "c", File::CopyMode::Overwrite, ENOENT},
      {"a", "nofolder/c", File::CopyMode::Overwrite, ENOENT},
      {"a", "a", File::CopyMode::Overwrite, EINVAL},
      {"", "c", File::CopyMode::Overwrite, EISDIR},
  };
  mkdir((root_ + "/sub").c_str(), 0755);
  for (const Case& c : cases) {
    // The empty name in the table stands for the folder "sub", since a folder as the source must
    // fail with EISDIR.
    FilePath from = std::string(c.from).empty() ? FilePath(String(root_ + "/sub")) : PathOf(c.from);
    try {
      File::Copy(from, PathOf(c.to), c.mode);
      ADD_FAILURE() << c.from << " -> " << c.to << ": nothing thrown";
    } catch (const FileIO& e) {
      EXPECT_EQ(e.Message(), String("CopyFile failed"));
      EXPECT_EQ(e.GetKind(), FileIO::RenameError);
      EXPECT_EQ(e.GetErrorNumber(), c.error) << c.from << " -> " << c.to;
    }
  }
  // The copy of "a" onto itself is the risky case here: emptying the target first would destroy
  // the source.
  EXPECT_EQ(Slurp(root_ + "/a"), "aaa");
  EXPECT_EQ(Slurp(root_ + "/b"), "bbb");
  EXPECT_FALSE(Exists(root_ + "/c"));
  // Unknown modes copy nothing.
  File::Copy(PathOf("a"), PathOf("d"), static_cast<File::CopyMode>(2));
  EXPECT_FALSE(Exists(root_ + "/d"));
}

TEST_F(FileTest, MoveToTrashFollowsTheTrashLayout) {
  std::string p1 = Put("take one.wav", "first");
  ASSERT_TRUE(File::MoveToTrash(FilePath(String(p1))));
  EXPECT_FALSE(Exists(p1));
  std::string trash = root_ + "/home/.local/share/Trash";
  EXPECT_EQ(Slurp(trash + "/files/take one.wav"), "first");
  std::string info = Slurp(trash + "/info/take one.wav.trashinfo");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
  // The home trash records the absolute path, with the space percent-encoded as %20.
  EXPECT_NE(info.find("Path=" + root_ + "/take%20one.wav\n"), std::string::npos) << info;
  EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos) << info;

  // A second file of the same name takes a new name; the first stays.
  Put("take one.wav", "second");
  // The name is taken now, so ".2" is added to the item and to its record alike.
  ASSERT_TRUE(File::MoveToTrash(PathOf("take one.wav")));
  EXPECT_EQ(Slurp(trash + "/files/take one.wav"), "first");
  EXPECT_EQ(Slurp(trash + "/files/take one.wav.2"), "second");
  EXPECT_TRUE(Exists(trash + "/info/take one.wav.2.trashinfo"));

  // XDG_DATA_HOME moves the trash.
  setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
  Put("x", "x");
  ASSERT_TRUE(File::MoveToTrash(PathOf("x")));
  EXPECT_TRUE(Exists(root_ + "/data/Trash/files/x"));
}

TEST_F(FileTest, FailedMovesToTrashAreReported) {
  EXPECT_FALSE(File::MoveToTrash(PathOf("missing")));
  EXPECT_FALSE(File::MoveToTrash(FilePath()));
  // A trash that can't be created.
  Put("blocker", "");
  // XDG_DATA_HOME now names a plain file, so no Trash folder can be made below it. The move must
  // fail and leave the item where it was.
  setenv("XDG_DATA_HOME", (root_ + "/blocker").c_str(), 1);
  std::string p = Put("keep", "k");
  EXPECT_FALSE(File::MoveToTrash(FilePath(String(p))));
  EXPECT_EQ(Slurp(p), "k");
}

// Folders named dev<k> under the scratch root stand for the tops of other
// devices: everything inside dev<k> answers device 1000 + k.
TEST_F(FileTest, MoveToTrashOnAnotherDeviceUsesTheTrashOfThatDevice) {
  // Links are resolved first, because deviceOf compares path prefixes and would miss a resolved
  // path if /tmp were itself a link.
  const std::string real = RealPath(root_);
  const File::DeviceOf deviceOf = [real](const std::string& path, dev_t& device) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    device = st.st_dev;
    const std::string prefix = real + "/dev";
    // Only one character after "/dev" is read, so k must stay a single digit: dev3/Presets gives
    // 1003. The size check makes sure that character exists. Other paths keep their true device.
    if (path.compare(0, prefix.size(), prefix) == 0 && path.size() > prefix.size())
      device = 1000 + static_cast<dev_t>(path[prefix.size()] - '0');
    return true;
  };
  const std::string uid = std::to_string(getuid());
  // What the device's top holds before the move. Only a real .Trash folder with the sticky bit is
  // expected to be used; without the bit, or as a symlink, it is passed over for .Trash-$uid. In
  // the last state a plain file occupies that second name too, so nothing is left to use.
  enum Shared { None, Sticky, NotSticky, LinkToSticky, OwnTrashBlocked };
  struct Case {
    Shared shared;
    bool folder;
    const char* trash;  // relative to the device's top; empty: refused
  } cases[] = {
      {None, false, ".Trash-$uid"},
      {None, true, ".Trash-$uid"},
      {Sticky, false, ".Trash/$uid"},
      {Sticky, true, ".Trash/$uid"},
      {NotSticky, false, ".Trash-$uid"},
      {LinkToSticky, false, ".Trash-$uid"},
      {OwnTrashBlocked, false, ""},
  };
  int k = 0;
  for (const Case& c : cases) {
    const std::string top = root_ + "/dev" + std::to_string(k++);
    const std::string where = top + " shared " + std::to_string(c.shared) + (c.folder ? " folder" : " file");
    ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((top + "/Presets").c_str(), 0755), 0);
    if (c.shared == Sticky || c.shared == NotSticky) {
      ASSERT_EQ(mkdir((top + "/.Trash").c_str(), 0777), 0);
      // mkdir's mode is reduced by the umask, so chmod sets the exact bits, including the sticky
      // bit that separates the two cases.
      ASSERT_EQ(chmod((top + "/.Trash").c_str(), c.shared == Sticky ? 01777 : 0777), 0);
    }
    if (c.shared == LinkToSticky) {
      ASSERT_EQ(mkdir((top + "/Elsewhere").c_str(), 0777), 0);
      ASSERT_EQ(chmod((top + "/Elsewhere").c_str(), 01777), 0);
      ASSERT_EQ(symlink("Elsewhere", (top + "/.Trash").c_str()), 0);
    }
    if (c.shared == OwnTrashBlocked) std::ofstream(top + "/.Trash-" + uid) << "";
    const std::string item = top + "/Presets/take one";
    if (c.folder) {
      ASSERT_EQ(mkdir(item.c_str(), 0755), 0);
      std::ofstream(item + "/inner.xml") << "inner";
    } else {
      std::ofstream(item) << "data";
    }

    const bool moved = File::MoveToTrash(FilePath(String(item)), deviceOf);
    // An item from another device must not end up in the home trash, not even when its own device
    // offers no usable trash.
    EXPECT_FALSE(Exists(root_ + "/home/.local/share/Trash/files/take one")) << where << ": not into the home trash";
    if (!*c.trash) {
      EXPECT_FALSE(moved) << where;
      EXPECT_EQ(Slurp(item), "data") << where << ": kept in place";
      continue;
    }
    ASSERT_TRUE(moved) << where;
    EXPECT_FALSE(Exists(item)) << where;
    std::string trash = top + "/" + c.trash;
    // Each non-empty table entry contains "$uid", so the find succeeds; its four characters give
    // way to the real user id.
    trash.replace(trash.find("$uid"), 4, uid);
    EXPECT_EQ(Slurp(trash + (c.folder ? "/files/take one/inner.xml" : "/files/take one")), c.folder ? "inner" : "data")
        << where;
    const std::string info = Slurp(trash + "/info/take one.trashinfo");
    // On a device's own trash the recorded path is relative to the top of that device, where the
    // home trash has an absolute one.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=Presets/take%20one\nDeletionDate=20", 0), 0u) << where << "\n" << info;
    struct stat st;
    // The mask 07777 includes the sticky and set-id bits, so an inherited extra bit would fail the
    // check as well.
    EXPECT_TRUE(lstat(trash.c_str(), &st) == 0 && (st.st_mode & 07777) == 0700) << where << ": made with mode 0700";
  }
}

// A real second file system when the machine has one: /dev/shm (a tmpfs).
TEST_F(FileTest, MoveToTrashOnASecondFileSystem) {
  struct stat shm, scratch, shared;
  // Skips unless /dev/shm exists, can be written to and is a different device from the scratch
  // folder; on the same device the home trash would be the right place.
  if (stat("/dev/shm", &shm) != 0 || stat(root_.c_str(), &scratch) != 0 || shm.st_dev == scratch.st_dev ||
      access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system to write to";
  // A shared .Trash there could change which folder is chosen, and the checks below expect
  // .Trash-$uid.
  if (lstat("/dev/shm/.Trash", &shared) == 0) GTEST_SKIP() << "/dev/shm has a shared trash";
  char tmpl[] = "/dev/shm/FileTestXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string other = tmpl;
  // The six random characters from mkdtemp go into the item names. This trash may be the user's
  // real one, so the names must not collide with items already in it, and the clean-up must hit
  // only this test's own.
  const std::string tag = other.substr(other.size() - 6);
  const std::string trash = "/dev/shm/.Trash-" + std::to_string(getuid());
  const bool trashExisted = Exists(trash);

  const std::string file = other + "/take-" + tag + ".wav";
  const std::string folder = other + "/Pads-" + tag;
  std::ofstream(file) << "data";
  mkdir(folder.c_str(), 0755);
  std::ofstream(folder + "/warm.xml") << "warm";
  EXPECT_TRUE(File::MoveToTrash(FilePath(String(file))));
  EXPECT_TRUE(File::MoveToTrash(FilePath(String(folder))));
  EXPECT_FALSE(Exists(file));
  EXPECT_FALSE(Exists(folder));
  EXPECT_EQ(Slurp(trash + "/files/take-" + tag + ".wav"), "data");
  EXPECT_EQ(Slurp(trash + "/files/Pads-" + tag + "/warm.xml"), "warm");
  // substr(9) drops "/dev/shm/", which leaves the path relative to the top of that file system.
  EXPECT_NE(Slurp(trash + "/info/Pads-" + tag + ".trashinfo").find("\nPath=" + other.substr(9) + "/Pads-" + tag + "\n"),
            std::string::npos);
  EXPECT_FALSE(Exists(root_ + "/home/.local/share/Trash/files/take-" + tag + ".wav"));

  for (const std::string& name : {"take-" + tag + ".wav", "Pads-" + tag}) {
    RemoveTree(trash + "/files/" + name);
    unlink((trash + "/info/" + name + ".trashinfo").c_str());
  }
  // Folders that were there before stay. rmdir also refuses a folder that isn't empty, so items
  // another program put there meanwhile survive.
  if (!trashExisted) {
    rmdir((trash + "/files").c_str());
    rmdir((trash + "/info").c_str());
    rmdir(trash.c_str());
  }
  RemoveTree(other);
}

// Fixes the exact text of a description. Paths appear as given, so "/a/../b" is not shortened,
// while a folder gets a closing slash. An error without a path starts with the colon, and a kind
// outside the enum still gets a text.
TEST(FileIODescription, NamesThePathAndKind) {
  struct Case {
    FileIO error;
    const char* tail;
  } cases[] = {
      {FileIO(String("m"), FilePath(String("/a/../b")), FileIO::ReadError, 5), "/a/../b: Read error"},
      {FileIO(String("m"), FolderPath(String("/f")), FileIO::WriteError, 0), "/f/: Write error"},
      {FileIO(String("m"), 3), ": Unexpected error"},
      {FileIO(String("m"), FilePath(String("/x")), static_cast<FileIO::Kind>(42), 0), "/x:  Unknown error"},
  };
  for (const Case& c : cases) {
    std::string d = c.error.getDescription().StdString();
    // The numbers 5 and 3 passed to the constructors don't appear in the text.
    EXPECT_EQ(d, std::string("Base:\n\tm\n\t (-1): Thrown, GetLastError(): 0\n\nFileIO:\n") + c.tail);
    EXPECT_EQ(c.error.LastError(), -1);
  }
}

// A disk that refuses writes (armed through the file layer's fault seam):
// every writer fails with the disk's own error, leaves no partial file and
// keeps the file it was to replace whole.
TEST_F(FileTest, WritesTheDiskRefusesFailWithItsErrorAndLeaveNothingHalfWritten) {
  // Two different errors show that the disk's own number is passed on and not replaced by a fixed
  // one.
  for (int error : {ENOSPC, EROFS}) {
    SCOPED_TRACE(error);
    const std::string from = Put("from.wav", std::string(100000, 'a'));
    const std::string old = Put("old.txt", "old");
    // Scoped to one round of the loop, so the next round arms its own error. It covers only paths
    // under out; the source and old.txt lie outside.
    Util::FileFaults::Scoped disk(root_ + "/out", error);
    mkdir((root_ + "/out").c_str(), 0755);
    try {
      File::Copy(PathOf("from.wav"), PathOf("out/copy.wav"), File::CopyMode::FailIfExists);
      ADD_FAILURE() << "the copy went through";
    } catch (const FileIO& e) {
      EXPECT_EQ(e.GetErrorNumber(), error);
    }
    EXPECT_FALSE(Exists(root_ + "/out/copy.wav"));

    File written(PathOf("out/written.bin"));
    // Opening still succeeds on the refusing disk; the error comes with the write.
    written.Open(Flags::Write | Flags::Binary);
    try {
      written.Write("abcd", 4);
      ADD_FAILURE() << "the write went through";
    } catch (const FileIO& e) {
      EXPECT_EQ(e.GetErrorNumber(), error);
    }
    written.Close();

    // Put writes through a plain stream, which the fault seam doesn't see, so the file can be
    // prepared inside the refusing folder.
    const std::string kept = Put("out/kept.txt", "kept");
    // Cleared so that the value checked below must come from WriteThrough.
    errno = 0;
    EXPECT_FALSE(Util::SafeFileWrite::WriteThrough(kept, [](int fd) { return Util::SafeFileWrite::WriteAll(fd, "new", 3); }));
    EXPECT_EQ(errno, error);
    EXPECT_EQ(Slurp(kept), "kept");
    EXPECT_EQ(Util::File::CanCreateIn(FolderPath(String(root_ + "/out/")), 0), error);
    // Outside the refusing folder everything goes through.
    EXPECT_TRUE(Util::SafeFileWrite::WriteThrough(old, [](int fd) { return Util::SafeFileWrite::WriteAll(fd, "new", 3); }));
    EXPECT_EQ(Slurp(old), "new");
    RemoveTree(root_ + "/out");
  }
}

// A program killed while it copies leaves no file under the target's name,
// only a hidden partial copy, which the next sweep of the folder removes;
// one that a running copy holds stays.
TEST_F(FileTest, ACopyCutShortByAKillLeavesNothingUnderItsNameAndItsRestIsSwept) {
  for (const File::CopyMode mode : {File::CopyMode::FailIfExists, File::CopyMode::Overwrite}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // One MiB is meant to need at least three writes, so that the kill on the third falls in the
    // middle of the copy.
    Put("from.wav", std::string(1 << 20, 'a'));
    mkdir((root_ + "/out").c_str(), 0755);
    if (mode == File::CopyMode::Overwrite) Put("out/copy.wav", "the old copy");
    // The copy runs in a child process, so the kill ends only the child, and the fault armed there
    // never affects this process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int writes = 0;
      // Returning 0 lets a write go ahead. The first two pass and the third raises SIGKILL, which
      // can't be caught, so no clean-up code gets to run.
      Util::FileFaults::Arm([&writes](const std::string&) {
        if (++writes == 3) ::raise(SIGKILL);
        return 0;
      });
      // Should the copy finish after all, _exit ends the child without running the test's
      // TearDown, which would delete the folder the parent still uses. The parent then sees a
      // normal exit and fails.
      File::Copy(PathOf("from.wav"), PathOf("out/copy.wav"), mode);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status)) << "the copy was not cut short";
    if (mode == File::CopyMode::Overwrite)
      EXPECT_EQ(Slurp(root_ + "/out/copy.wav"), "the old copy");
    else
      EXPECT_FALSE(Exists(root_ + "/out/copy.wav")) << "a part of the copy has the file's name";
    std::vector<String> left;
    // The pattern matches names that begin with a dot. Exactly one may be left: the partial copy
    // of the killed child.
    Util::Dir(FolderPath(String(root_ + "/out/"))).GetFileNames(left, String(".*"), false, true);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].StdString().rfind(File::kPartialCopyPrefix, 0), 0u) << left[0].StdString();

    // One held by a running copy stays.
    const std::string held = Put(std::string("out/") + File::kPartialCopyPrefix + "HELD01", "under way");
    const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The lock marks the file as in use, as a running copy would. LOCK_NB makes a conflict fail at
    // once instead of hanging the test.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // Two partial copies lie in the folder, but only one is removed: the kernel dropped the killed
    // child's lock with its process, while the lock on fd is still held.
    EXPECT_EQ(File::RemoveAbandonedPartialCopies(FolderPath(String(root_ + "/out/"))), 1u);
    EXPECT_TRUE(Exists(held));
    ::close(fd);
    // Closing the only descriptor released the lock, so the same file now counts as abandoned.
    EXPECT_EQ(File::RemoveAbandonedPartialCopies(FolderPath(String(root_ + "/out/"))), 1u);
    EXPECT_FALSE(Exists(held));
    RemoveTree(root_ + "/out");
  }
}

// Whether a file can be made in a folder: the folder must be there, take a
// new file and have the room.
TEST_F(FileTest, CanCreateInTellsWhyAFileCannotBeMade) {
  EXPECT_EQ(File::CanCreateIn(FolderPath(String(root_ + "/")), 1000), 0);
  EXPECT_EQ(File::CanCreateIn(FolderPath(String(root_ + "/missing/")), 0), ENOENT);
  Put("plain", "x");
  EXPECT_EQ(File::CanCreateIn(FolderPath(String(root_ + "/plain/")), 0), ENOTDIR);
  // More than any disk holds.
  EXPECT_EQ(File::CanCreateIn(FolderPath(String(root_ + "/")), uint64_t(1) << 62), ENOSPC);
  // The largest value checks that adding anything to the wanted size does not wrap round to a
  // small number that would seem to fit.
  EXPECT_EQ(File::CanCreateIn(FolderPath(String(root_ + "/")), UINT64_MAX), ENOSPC);
  // The probe goes again.
  std::vector<std::string> left;
  // Lists the folder directly and collects names with the probe's prefix; none may remain, whether
  // the calls above succeeded or failed.
  if (DIR* d = opendir(root_.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind(".write-probe", 0) == 0) left.push_back(e->d_name);
    closedir(d);
  }
  EXPECT_TRUE(left.empty());
}
