/*
 * Checks how file and folder paths are stored, resolved, split and compared. A path keeps a stored
 * text, read with GetRawString, in which ".." and inner backslashes may remain; GetPathString
 * gives the resolved form. Construction depends on HOME and, for relative texts, on the current
 * directory, so tests of those run in a fixture that sets and restores both. Most of the checks
 * are tables of an input and its expected results, with the input printed on failure.
 */
#include "TsBase/Util/Path.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using Util::FilePath;
using Util::FolderPath;

namespace {

// Sets HOME and the current directory for one test and puts them back after.
class PathEnvironment : public ::testing::Test {
 protected:
  // Everything to be restored is saved before anything is changed. The folders made are root_/w/x,
  // and HOME becomes a fixed text that is only expanded, so it need not exist.
  void SetUp() override {
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    oldCwd_ = buffer;
    const char* home = std::getenv("HOME");
    // Remembered apart from the text, so that a HOME that was unset is unset again and not left as
    // an empty variable.
    hadHome_ = home != nullptr;
    if (home) oldHome_ = home;
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char tmpl[] = "/tmp/PathTestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    ASSERT_EQ(mkdir((root_ + "/w").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ + "/w/x").c_str(), 0755), 0);
    setenv("HOME", "/Users/u", 1);
  }
  void TearDown() override {
    // The process leaves the temporary folder before it is removed. rmdir takes only empty
    // folders, so the innermost goes first.
    ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
    if (hadHome_)
      setenv("HOME", oldHome_.c_str(), 1);
    else
      unsetenv("HOME");
    rmdir((root_ + "/w/x").c_str());
    rmdir((root_ + "/w").c_str());
    rmdir(root_.c_str());
  }
  // Changes into root_/sub and returns that folder's text.
  std::string Enter(const std::string& sub) {
    std::string dir = root_ + sub;
    EXPECT_EQ(chdir(dir.c_str()), 0);
    char buffer[4096];
    EXPECT_NE(getcwd(buffer, sizeof buffer), nullptr);
    // The system's own text for the folder is returned, since it can differ from dir when a part
    // of the path is a symbolic link.
    return buffer;
  }

  std::string root_;
  std::string oldCwd_;
  std::string oldHome_;
  bool hadHome_ = false;
};

}  // namespace

TEST(PathNormalForm, TableOfTexts) {
  struct Case {
    const char* text;
    const char* normal;
  } cases[] = {
      {"", "/"},
      {"/", "/"},
      {"///", "/"},
      {"/a/b/", "/a/b/"},
      {"\\a\\b", "/a/b/"},
      {"a//b", "a/b/"},
      {"////a", "///a/"},
      {"//srv/s", "//srv/s/"},
      {"/a/b/../c", "/a/c/"},
      {"/a/./b", "/a/./b/"},
      {"/a/b/c/../../d", "/a/d/"},
      // ".." never climbs above the root.
      {"/../x", "/x/"},
      {"/..", "/"},
      {"/a/../../../b", "/b/"},
      {"//../x", "//x/"},
      // A relative text keeps ".." that has nothing left to remove.
      {"../../a", "../../a/"},
      {"a/../../b", "../b/"},
  };
  // The normal form uses forward slashes, ends in one, and lets ".." remove the part before it: in
  // "/a/b/c/../../d" the two remove c and then b, which leaves "/a/d/". A single "." stays, and so
  // does a double slash at the start.
  for (const Case& c : cases) EXPECT_EQ(Util::PathText::Normalize(String(c.text)), String(c.normal)) << c.text;
}

TEST(FilePath, EmptyPaths) {
  // Text made only of spaces and a null pointer count as empty, just like no text at all.
  for (const FilePath& p : {FilePath(), FilePath(String("")), FilePath(String("   ")),
                            FilePath(static_cast<const char*>(nullptr))}) {
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_EQ(p.GetPathString(), String(""));
    EXPECT_TRUE(p.GetFolder().IsEmpty());
    EXPECT_FALSE(p.IsRelative());
  }
  FolderPath empty;
  // Unlike an empty file path, an empty folder reads as the root and gives "/".
  EXPECT_TRUE(empty.IsRoot());
  EXPECT_EQ(empty.GetPathString(), String("/"));
  EXPECT_TRUE(empty.GetDisplayName().IsNull());
  EXPECT_TRUE(empty.GetParentFolder().IsEmpty());
}

TEST_F(PathEnvironment, HomeExpansion) {
  struct Case {
    const char* text;
    const char* stored;
    const char* pathString;
  } cases[] = {
      {"~", "/Users/u/", "/Users/u"},
      {"~/", "/Users/u/", "/Users/u"},
      {"~/x", "/Users/u/x", "/Users/u/x"},
      {"~\\x\\y", "/Users/u/x\\y", "/Users/u/x/y"},
  };
  // The stored text has only "~" and the separator after it replaced, so a later backslash
  // survives there. The path string turns it into a slash and drops the final one.
  for (const Case& c : cases) {
    FilePath p(String(c.text));
    EXPECT_EQ(p.GetRawString(), String(c.stored)) << c.text;
    EXPECT_EQ(p.GetPathString(), String(c.pathString)) << c.text;
  }
  unsetenv("HOME");
  // With HOME unset, "~" expands to nothing and the rest of the text stands as an absolute path.
  EXPECT_EQ(FilePath(String("~/x")).GetRawString(), String("/x"));
}

TEST_F(PathEnvironment, RelativeTextsTakeTheCurrentDirectory) {
  std::string w = Enter("/w");
  EXPECT_EQ(FilePath(String("a")).GetRawString(), String(w + "/a"));
  // The leading space makes this text relative, and neither space is trimmed.
  EXPECT_EQ(FilePath(String(" /a ")).GetRawString(), String(w + "/ /a "));
  // A "~" followed directly by a name is not expanded; it is an ordinary first part of a relative
  // path.
  EXPECT_EQ(FilePath(String("~user/x")).GetRawString(), String(w + "/~user/x"));
  // The text is first appended to the current directory; one ".." then removes a and the other
  // removes w.
  EXPECT_EQ(FilePath(String("a/../../b")).GetPathString(), String(root_ + "/b"));
  EXPECT_EQ(FolderPath(String("sub")).GetRawString(), String(w + "/sub/"));

  // ".." stops at the root however many there are.
  std::string many;
  for (int i = 0; i < 20; ++i) many += "../";
  EXPECT_EQ(FilePath(String(many + "a")).GetPathString(), String("/a"));

  // The root's folder is the current directory followed by "/./".
  EXPECT_EQ(FilePath(String("/")).GetPathString(), String(""));
  EXPECT_EQ(FilePath(String("/")).GetFolder().GetRawString(), String(w + "/./"));
}

TEST(FilePath, ComponentsAndFolders) {
  struct Case {
    const char* text;
    const char* name;
    const char* stem;
    const char* extension;
    const char* folder;
  } cases[] = {
      {"/a//b///", "b", "b", "", "/a/"},
      {"/x/.hidden", ".hidden", "", "hidden", "/x/"},
      {"/d/archive.tar.gz", "archive.tar.gz", "archive.tar", "gz", "/d/"},
      {"/d/name.", "name.", "name", "", "/d/"},
      {"/a/b/../c", "c", "c", "", "/a/b/../"},
      {"/top", "top", "top", "", "/"},
      {"/a\\b.wav", "b.wav", "b", "wav", "/a/"},
  };
  // The last dot splits the name, so "archive.tar.gz" has the extension "gz" and ".hidden" has an
  // empty stem. Trailing slashes are ignored and a backslash separates parts too. The folder keeps
  // ".." unresolved, as "/a/b/../" shows.
  for (const Case& c : cases) {
    FilePath p(String(c.text));
    EXPECT_EQ(p.GetFileName(), String(c.name)) << c.text;
    EXPECT_EQ(p.GetFileNameWithoutExtension(), String(c.stem)) << c.text;
    EXPECT_EQ(p.GetExtension(), String(c.extension)) << c.text;
    EXPECT_EQ(p.GetFolder().GetRawString(), String(c.folder)) << c.text;
  }
  EXPECT_TRUE(FilePath(String("/d/none")).GetExtension().IsEmpty());
  EXPECT_EQ(FilePath(String("/a/b/../c")).GetPathString(), String("/a/c"));
  EXPECT_EQ(FilePath(String("/a/./b")).GetPathString(), String("/a/./b"));
}

TEST(FolderPath, ConstructionAndQueries) {
  FolderPath f(String("/a/b"));
  EXPECT_EQ(f.GetRawString(), String("/a/b/"));
  // A final backslash already counts as a separator, so no slash is added.
  EXPECT_EQ(FolderPath(String("/a/b\\")).GetRawString(), String("/a/b\\"));
  EXPECT_EQ(f.GetFilePath(String("c.txt")).GetPathString(), String("/a/b/c.txt"));
  EXPECT_EQ(f.GetSubFolder(String("c")).GetPathString(), String("/a/b/c/"));
  EXPECT_EQ(f.GetDisplayName(), String("b"));

  FolderPath up(String("/a/b/../"));
  // The parent is found by cutting the last part off the stored text, here "..", without resolving
  // it first.
  EXPECT_EQ(up.GetParentFolder().GetRawString(), String("/a/b/"));
  EXPECT_EQ(up.GetDisplayName(), String(".."));
  // The root test does resolve the text: ".." above the root leaves "/".
  EXPECT_TRUE(FolderPath(String("/..")).IsRoot());
  EXPECT_TRUE(FolderPath(String("/")).IsRoot());
  EXPECT_TRUE(FolderPath(String("/")).GetParentFolder().IsEmpty());
  EXPECT_FALSE(FolderPath(String("/")).GetDisplayName().IsEmpty());
  EXPECT_EQ(FolderPath(String("/x/Plug.bundle/")).GetNameWithoutExtension(), String("Plug"));
  EXPECT_FALSE(f.IsRelative());
}

TEST(PathComparison, CaseAndFormInsensitive) {
  EXPECT_TRUE(FilePath(String("/A/B.WAV")) == FilePath(String("/a//b.wav")));
  EXPECT_TRUE(FolderPath(String("/a/b")) == FolderPath(String("/A//B/")));
  // Both sides are compared in normal form, so the kind of separator and a final slash make no
  // difference.
  EXPECT_TRUE(FilePath(String("/a\\b")) == FilePath(String("/a/b/")));
  EXPECT_TRUE(FilePath(String("/a/x/../b")) == FilePath(String("/a/b")));
  EXPECT_FALSE(FilePath(String("/a/b")) == FilePath(String("/a/c")));
  EXPECT_TRUE(FilePath(String("/a/B")) < FilePath(String("/a/c")));
  EXPECT_FALSE(FilePath(String("/a/c")) < FilePath(String("/a/B")));
  EXPECT_TRUE(FilePath(String("/a/b")) <= FilePath(String("/A/B")));
  // A folder sorts before the folders inside it, because its text is the beginning of theirs.
  EXPECT_TRUE(FolderPath(String("/a/")) < FolderPath(String("/a/b/")));
}

TEST(FilePath, URLEncodesTheStoredText) {
  // The slashes stay as they are, while a space becomes %20 and "#" becomes %23; a bare "#" would
  // begin the URL's fragment.
  EXPECT_EQ(FilePath(String("/My Files/a#b.wav")).GetURLString(), String("file:///My%20Files/a%23b.wav"));
  EXPECT_TRUE(FilePath().GetURLString().IsEmpty());
}
