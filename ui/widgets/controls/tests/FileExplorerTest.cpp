#include "ui/widgets/controls/FileExplorer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/widgets/controls/tests/FileExplorerTestSupport.h"

namespace {

using UI::FileExplorer;
using file_explorer_test::ScratchFolder;

std::vector<std::string> names(const std::vector<FileExplorer::Row>& rows) {
  std::vector<std::string> out;
  for (const FileExplorer::Row& r : rows) out.push_back(r.name.StdString());
  return out;
}

TEST(NaturalOrder, DigitRunsByValueThenFewerZerosAndUpperCaseFirst) {
  const std::vector<std::vector<std::string>> sorted = {
      {"Take 2", "Take 02", "Take 10", "take 3"},
      {"808", "Bass", "Beat", "bass"},
      {"", "1", "a", "a1", "a01", "a2", "ab"},
      {"x9", "x10", "x100", "x0100"},
  };
  for (size_t s = 0; s < sorted.size(); ++s) {
    const std::vector<std::string>& list = sorted[s];
    for (size_t i = 0; i < list.size(); ++i)
      for (size_t j = 0; j < list.size(); ++j)
        EXPECT_EQ(UI::naturalLess(String(list[i]), String(list[j])), i < j) << list[i] << " vs " << list[j];
  }
  // Latin-1 superscripts and fractions form digit runs; other high bytes sort
  // before ASCII text.
  EXPECT_TRUE(UI::naturalLess(String("a\xB2"), String("ab")));
  EXPECT_TRUE(UI::naturalLess(String("\xE9t\xE9"), String("A")));
  EXPECT_FALSE(UI::naturalLess(String("same"), String("same")));
  EXPECT_FALSE(UI::naturalLess(String("a"), String("")));
}

class FileExplorers : public ::testing::Test {
 protected:
  std::vector<FileExplorer::Row> rows() {
    std::vector<FileExplorer::Row> r;
    model.buildRows(r);
    return r;
  }
  ScratchFolder disk;
  FileExplorer model;
};

TEST_F(FileExplorers, FoldersSortNaturallyFilesIgnoreCaseAndOnlyExactExtensionsShow) {
  for (const char* f : {"Take 10", "Take 2", "take 3", "Take 02"}) disk.folder(f);
  for (const char* f : {"b.xml", "A.xml", "a10.xml", "a9.xml", "Preset.XML", "notes.txt", "noext"}) disk.file(f);
  model.setRootPath(disk.path());
  std::vector<FileExplorer::Row> r = rows();
  EXPECT_EQ(names(r), (std::vector<std::string>{"Take 2", "Take 02", "Take 10", "take 3", "a9", "a10", "A", "b"}));
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(r[i].isFolder);
    EXPECT_FALSE(r[i].isOpen) << "sub-folders are made closed";
    EXPECT_FALSE(r[i].hasSubfolders);
    EXPECT_EQ(r[i].depth, 1);
  }
  EXPECT_EQ(r[4].path, disk.path("a9.xml"));
  EXPECT_EQ(model.countFiles(), 4u);

  // No extension filter: every file shows with its whole name.
  model.setExtensions({});
  model.rescan(true);
  EXPECT_EQ(model.countFiles(), 7u);
}

TEST_F(FileExplorers, OpenFoldersShowTheirContentOneLevelDeeper) {
  disk.file("Drums/Kicks/Deep.xml");
  disk.file("Drums/Snare.xml");
  disk.file(".xml");
  model.setRootPath(disk.path() + String("/"));
  EXPECT_EQ(model.getRootPath(), disk.path() + String("/"));
  EXPECT_TRUE(model.toggleOpen(disk.path("Drums")));
  EXPECT_TRUE(model.setOpen(disk.path("Drums/Kicks"), true));
  EXPECT_FALSE(model.toggleOpen(disk.path("Nothing")));
  std::vector<FileExplorer::Row> r = rows();
  ASSERT_EQ(names(r), (std::vector<std::string>{"Drums", "Kicks", "Deep", "Snare", ""}))
      << "a file named only .xml shows with an empty name";
  EXPECT_EQ(r[0].depth, 1);
  EXPECT_TRUE(r[0].hasSubfolders);
  EXPECT_EQ(r[1].depth, 2);
  EXPECT_EQ(r[2].depth, 3);
  EXPECT_EQ(r[3].depth, 2);

  std::vector<String> open;
  model.getOpenFolderPaths(open);
  EXPECT_EQ(open, (std::vector<String>{disk.path(), disk.path("Drums"), disk.path("Drums/Kicks")}));
  model.rescan(false);
  EXPECT_EQ(rows().size(), 2u) << "a rescan makes the folders anew, closed";
  model.applyOpenFolders(open);
  EXPECT_EQ(rows().size(), 5u);

  std::vector<String> collected;
  model.setOpenRecursive(disk.path("DRUMS"), false, collected);
  EXPECT_EQ(collected, (std::vector<String>{disk.path("Drums"), disk.path("Drums/Kicks")}));
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(FileExplorers, NamesWithPercentSignsKeepTheirPaths) {
  disk.file("100%1 %2 Mix/%3.xml");
  model.setRootPath(disk.path());
  model.setOpen(disk.path("100%1 %2 Mix"), true);
  const std::vector<FileExplorer::Row> r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].path, disk.path("100%1 %2 Mix"));
  EXPECT_EQ(r[1].path, disk.path("100%1 %2 Mix/%3.xml"));
  EXPECT_EQ(r[1].name, "%3");
}

TEST_F(FileExplorers, TheSameRootInOtherCaseOrWithASlashRescansNothing) {
  disk.folder("Lib/One");
  model.setRootPath(disk.path("Lib"));
  disk.folder("Lib/Two");
  model.setRootPath(disk.path("Lib") + String("/"));
  model.setRootPath(disk.path("lib"));
  EXPECT_EQ(names(rows()), std::vector<std::string>{"One"});
  model.rescan(false);
  EXPECT_EQ(names(rows()), (std::vector<std::string>{"One", "Two"}));
}

TEST_F(FileExplorers, NewFoldersTakeTheFirstFreeNumber) {
  struct Case {
    std::vector<std::string> present;
    std::string made;
  } cases[] = {
      {{"New Folder", "New Folder 2"}, "New Folder 3"},
      {{"New Folder 2"}, "New Folder"},
      {{}, "New Folder"},
  };
  for (const Case& c : cases) {
    ScratchFolder d;
    for (const std::string& f : c.present) d.folder(f);
    const std::optional<String> made = model.createNewFolder(d.path() + String("/"));
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(*made, d.path(c.made));
    EXPECT_TRUE(d.exists(c.made));
  }
  EXPECT_FALSE(model.createNewFolder(disk.path("missing/parent") + String("/")).has_value());
}

TEST_F(FileExplorers, AUniqueFilePathNeverNamesSomethingThatExists) {
  disk.file("Lead.xml");
  disk.folder("Lead 2.xml");  // a folder with a file's name is taken as well
  const Util::FolderPath folder(disk.path());
  EXPECT_EQ(model.makeUniqueFilePath(folder, "Lead").GetPathString(), disk.path("Lead 3.xml"));
  EXPECT_EQ(model.makeUniqueFilePath(folder, "Pad").GetPathString(), disk.path("Pad.xml"));

  // Every numbered name up to 999 taken: the numbering goes on.
  disk.file("Bass.xml");
  for (int n = 2; n <= 999; ++n) disk.file("Bass " + std::to_string(n) + ".xml");
  const Util::FilePath next = model.makeUniqueFilePath(folder, "Bass");
  EXPECT_EQ(next.GetPathString(), disk.path("Bass 1000.xml"));
  EXPECT_FALSE(disk.exists("Bass 1000.xml"));

  for (int n = 2; n <= 999; ++n) disk.folder("Kit " + std::to_string(n));
  disk.folder("Kit");
  EXPECT_EQ(model.makeUniqueFolderPath(folder, "Kit").GetPathString(), disk.path("Kit 1000") + String("/"));
}

TEST_F(FileExplorers, SubFoldersAreScannedDownToDepthEight) {
  std::string deep;
  for (int i = 1; i <= 12; ++i) deep += "L" + std::to_string(i) + "/";
  disk.folder(deep);
  disk.file("L1/L2/L3/L4/L5/L6/L7/L8/L9/nine.xml");
  model.setRootPath(disk.path());
  const UI::FileExplorerNode* node = &model.getRoot();
  std::vector<String> open{disk.path()};
  unsigned depth = 0;
  std::string relative;
  while (!node->getChildren().empty()) {
    node = &node->getChildren().front();
    ++depth;
    relative += (relative.empty() ? "" : "/") + std::string("L") + std::to_string(depth);
    open.push_back(disk.path(relative));
  }
  EXPECT_EQ(depth, 9u) << "folder nodes exist down to depth 9";
  EXPECT_EQ(node->getFiles().size(), 1u) << "the deepest nodes still list their files";
  model.applyOpenFolders(open);
  std::vector<FileExplorer::Row> r = rows();
  ASSERT_EQ(r.size(), 10u);
  EXPECT_TRUE(r[8].hasSubfolders) << "taken from the disk, not from the tree";
  EXPECT_EQ(r[9].name, "nine");
}

TEST_F(FileExplorers, OneBuildLooksAtNoMoreThan9999Entries) {
  for (int i = 0; i < 10050; ++i) disk.file("many/" + std::to_string(100000 + i) + ".xml", "");
  model.setRootPath(disk.path());
  EXPECT_EQ(model.countFiles(), 9999u - 1u) << "the folder itself counts as one entry";
  EXPECT_EQ(model.getRoot().getChildren().front().getFiles().back().name, "109997.xml")
      << "the first entries in listing order stay";
}

TEST_F(FileExplorers, RowBuildingStopsAddingFoldersAfter3000Rows) {
  for (int i = 0; i < 3500; ++i) disk.file("A/" + std::to_string(i) + ".xml", "");
  disk.file("B/late.xml", "");
  model.setRootPath(disk.path());
  model.applyOpenFolders({disk.path("A"), disk.path("B")});
  std::vector<FileExplorer::Row> r = rows();
  EXPECT_EQ(r.size(), 1u + 3500u) << "the open folder's rows all come; the folder after it gets none";
  EXPECT_EQ(r.back().name, "3499");
}

TEST_F(FileExplorers, RevealingAFileOpensTheWayToItAndClosesLeafFolders) {
  disk.file("Kits/Rock/Crash.xml");
  disk.file("Kits/Jazz/Ride.xml");
  disk.file("Kits/Jazz/Brushes/Soft.xml");
  disk.file("Pads/Warm.xml");
  model.setRootPath(disk.path());
  model.setOpen(disk.path("Pads"), true);
  EXPECT_TRUE(model.revealFiles({disk.path("Kits/Rock/Crash.xml")}));
  std::vector<String> open;
  model.getOpenFolderPaths(open);
  EXPECT_EQ(open, (std::vector<String>{disk.path(), disk.path("Kits"), disk.path("Kits/Jazz"),
                                       disk.path("Kits/Rock")}));
}

TEST_F(FileExplorers, PinnedEntriesComeFirstAndAnswerTheirIcons) {
  disk.file("One.xml");
  model.addPinnedEntry(7, "Default", nullptr, nullptr);
  model.addPinnedEntry(0, "Recent", nullptr, nullptr);
  model.setRootPath(disk.path());
  const std::vector<FileExplorer::Row> r = rows();
  EXPECT_EQ(names(r), (std::vector<std::string>{"Default", "Recent", "One"}));
  EXPECT_TRUE(r[0].pinned);
  EXPECT_EQ(r[1].path, "Recent");
  EXPECT_TRUE(model.isPinnedEntry("Recent"));
  EXPECT_TRUE(model.isPinnedEntry(""));
  EXPECT_FALSE(model.isPinnedEntry(disk.path("One.xml")));
}

TEST_F(FileExplorers, FileRescansReachOneFolderOrAll) {
  disk.file("A/one.xml");
  disk.file("B/one.xml");
  model.setRootPath(disk.path());
  disk.file("A/two.xml");
  disk.file("B/two.xml");
  model.refreshFiles(disk.path("A") + String("/"));
  EXPECT_EQ(model.countFiles(), 3u);
  model.refreshFiles();
  EXPECT_EQ(model.countFiles(), 4u);
  std::vector<String> display;
  model.getFileDisplayNamesInFolder("B", display);
  EXPECT_EQ(display, (std::vector<String>{"one", "two"}));
  EXPECT_EQ(FileExplorer::stripTrailingSlash("/x/"), "/x");
  EXPECT_TRUE(FileExplorer::stripTrailingSlash("").IsNull());
}

}  // namespace
