/*
 * Exercises the preset tree against real files in a scratch folder: a test writes presets to disk,
 * builds a view over them with make(), then checks its rows, selection, signals and stored
 * preferences. A subclass of the view plays the user, so renames, questions and failure messages
 * need no dialog. The view lists files when it loads, so a test writes what it wants shown before
 * make(), or makes the view look again by changing the root or refreshing the model.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetExplorerView.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PluginCore/tests/PluginTestSupport.h"
#include "TsBase/Util/ConfigFile.h"
#include "Varnel/plugin/src/VarnelPlugin/Entry/tests/MeteringTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetFile.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using Preset::VarnelPlugin::PresetFile;
using UI::PresetExplorerView;
namespace fs = std::filesystem;

// Records what the explorer would ask and report; a rename answers renameTo.
class Explorer : public UI::PresetExplorerView {
 public:
  using UI::PresetExplorerView::PresetExplorerView;
  std::vector<String> failures;
  unsigned renamesAsked = 0;
  // Empty declines the rename, and the preset keeps the name it was written under.
  String renameTo;

 protected:
  bool editRowName(unsigned, String& text) override {
    // Counted before the answer is looked at, so declined prompts count as well.
    ++renamesAsked;
    if (renameTo.IsEmpty()) return false;
    text = renameTo;
    return true;
  }
  bool ask(Question, const String&) override { return true; }
  void reportFailure(const String& text) override { failures.push_back(text); }
};

// googletest builds a fresh fixture for each test, so each one gets its own plug-in instance and
// its own empty folder.
class PresetExplorer : public widget_test::WidgetFixture {
 protected:
  PresetExplorer() {
    PluginTest::UsePrivatePreferences();
    instance.reset(new MeteringTest::Instance());
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/varnel-explorer-XXXXXX";
    folder = ::mkdtemp(pattern);
    // A view stores its open folders when it is destroyed; dropping the key keeps an earlier list
    // out of the test.
    prefs().RemoveKey(String(UI::PresetExplorerView::kExpandedFoldersKey));
    working = std::make_shared<PresetFile>(plugin());
    working->setData(Preset::capturePresetData(*working->getDSPInterface()));
  }
  // The view goes first, while the folder it shows and the preferences it writes to still exist.
  ~PresetExplorer() override {
    explorer.reset();
    fs::remove_all(folder);
  }
  Plugin* plugin() { return &instance->plugin(); }
  Util::ConfigFile& prefs() { return plugin()->GetPreferences(); }
  std::string file(const std::string& relative) const { return folder + "/" + relative; }
  Explorer& make(const std::string& root = std::string()) {
    // Destroys the old view before the new one is constructed. With the second reset alone, the
    // old view would write its open folders to the preferences after the new one had started.
    explorer.reset();
    explorer.reset(new Explorer(plugin(), frame, this->root, String("Preset FileExplorer"),
                                String((root.empty() ? folder : root).c_str()), nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr));
    explorer->setBounds(0, 0, 300, 380);
    explorer->loadTree();
    return *explorer;
  }
  // A metering preset with the given attributes.
  void savePreset(const std::string& relative, const std::vector<std::pair<const char*, const char*>>& attrs = {}) {
    // Lets a relative path such as "sub/Two.xml" create its folder on the way.
    fs::create_directories(fs::path(file(relative)).parent_path());
    PresetFile p(plugin());
    // The times have to reach the file as given: the sort test relies on values such as 100 and
    // 200 surviving the save.
    for (const auto& a : attrs) p.setAttribute(String(a.first), String(a.second));
    p.saveAs(Util::FilePath(String(file(relative).c_str())), working->getData(), false);
  }
  // Names in display order, without extension or pinned entries. Files inside a closed folder have
  // no row, so the result also tells which folders are open.
  std::vector<std::string> fileRows() {
    std::vector<std::string> names;
    for (const auto& row : explorer->getRows())
      if (!row.pinned && !row.isFolder) names.push_back(row.name.StdString());
    return names;
  }
  // One category off and one on, so that a preset ignoring the map fails whichever way it
  // defaults.
  UI::PresetExplorerView::CategoryMap categories() { return {{String("Global"), false}, {String("Meters"), true}}; }

  // Members are destroyed in reverse order, so the view, declared last, never outlives the plug-in
  // instance.
  std::unique_ptr<MeteringTest::Instance> instance;
  std::string folder;
  std::shared_ptr<PresetFile> working;
  std::unique_ptr<Explorer> explorer;
};

TEST_F(PresetExplorer, ShowsTheFixedEntriesThenTheFoldersAndLowerCaseXmlFiles) {
  savePreset("One.xml");
  savePreset("sub/Two.xml");
  std::ofstream(file("Caps.XML")) << "<Ormelin/>";
  std::ofstream(file("notes.txt")) << "x";
  Explorer& e = make();
  ASSERT_GE(e.getRows().size(), 4u);
  EXPECT_EQ(e.getRows()[0].name, String("<Working Settings>"));
  EXPECT_EQ(e.getRows()[1].name, String("<Default>"));
  EXPECT_TRUE(e.getRows()[0].pinned && e.getRows()[1].pinned);
  // "Two" is missing because sub has no sub-folder and so starts closed, "Caps" because the
  // extension match is case-sensitive.
  EXPECT_EQ(fileRows(), std::vector<std::string>{"One"});
  // A missing preset folder is made with its parents.
  const std::string deep = file("a/b/c");
  make(deep);
  EXPECT_TRUE(fs::is_directory(deep));
}

TEST_F(PresetExplorer, LoadsTheTreeOnceUntilTheRootChangesWhichClearsTheSelection) {
  savePreset("One.xml");
  Explorer& e = make();
  unsigned loads = 0;
  // Connected after make(), so the first load is not counted.
  e.treeLoaded.connect([&loads]() { ++loads; });
  savePreset("Two.xml");
  e.loadTree();
  EXPECT_EQ(loads, 0u);
  EXPECT_EQ(fileRows(), std::vector<std::string>{"One"});
  e.selectFile(String(file("One.xml").c_str()));
  e.selectFolder(String(folder.c_str()));
  savePreset("other/Three.xml");
  // Changing the root loads the tree by itself, and the trailing slash is dropped from the stored
  // path.
  e.setRootFolder(Util::FolderPath(String((folder + "/other/").c_str())));
  EXPECT_EQ(loads, 1u);
  EXPECT_EQ(e.getRootFolder(), String(file("other").c_str()));
  EXPECT_EQ(fileRows(), std::vector<std::string>{"Three"});
  EXPECT_TRUE(e.getSelectedFiles().empty());
  EXPECT_TRUE(e.getSelectedFolders().empty());
}

// Where Add puts the new preset and under which name; the rename's answer
// is the one announced, the first name the one returned.
TEST_F(PresetExplorer, AddWritesANewPresetUnderTheFirstFreeNameInTheTargetFolder) {
  savePreset("sub/Other.xml");
  const struct {
    const char* select;  // file to select: "" none, "<Default>", or a relative path
    bool selectFolder;
    const char* renameTo;
    const char* made;
    const char* announced;
  } rows[] = {
      {"", false, "", "New Preset.xml", "New Preset.xml"},
      {"", false, "", "New Preset 2.xml", "New Preset 2.xml"},
      {"<Default>", false, "", "New Preset 3.xml", "New Preset 3.xml"},
      {"sub", true, "", "sub/New Preset.xml", "sub/New Preset.xml"},
      {"sub/Other.xml", false, "Mine", "sub/New Preset 2.xml", "sub/Mine.xml"},
  };
  Explorer& e = make();
  std::vector<String> announced;
  e.fileSelected.connect([&](const String& p, bool fixed) {
    EXPECT_FALSE(fixed);
    announced.push_back(p);
  });
  // The rows share one view and one folder, so their order matters. Numbering is per folder: row
  // four starts again at "New Preset.xml" in sub, which makes row five write "New Preset 2.xml"
  // there before it is renamed to "Mine.xml".
  for (const auto& r : rows) {
    SCOPED_TRACE(r.made);
    // Add selects the preset it made; left in place, that selection would decide the target folder
    // of the next row.
    e.clearFileSelection();
    e.clearFolderSelection();
    const std::string select = r.select;
    if (select == "<Default>")
      e.selectFile(String("<Default>"));
    else if (r.selectFolder)
      e.selectFolder(String(file(select).c_str()));
    else if (!select.empty())
      e.selectFile(String(file(select).c_str()));
    e.renameTo = String(r.renameTo);
    const checked_value<Util::FilePath> made = e.addNewPreset(plugin(), working, categories());
    ASSERT_TRUE(made.valid());
    EXPECT_EQ(made.get().GetPathString().StdString(), file(r.made));
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back().StdString(), file(r.announced));
    EXPECT_EQ(e.getSelectedFiles(), std::vector<String>{announced.back()});
    EXPECT_TRUE(fs::exists(file(r.announced)));
    // A preset of this plug-in with the categories given.
    PresetFile read(plugin());
    // Read back from disk, so the checks cover what was written and not what the view holds in
    // memory.
    read.readFile(Util::FilePath(String(file(r.announced).c_str())));
    EXPECT_TRUE(read.isOwnFile());
    EXPECT_FALSE(read.isCategoryEnabled(String("Global")));
    EXPECT_TRUE(read.isCategoryEnabled(String("Meters")));
    EXPECT_FALSE(read.getAttribute(String("LastModified")).IsEmpty());
  }
  // One prompt for each add, the four declined ones included.
  EXPECT_EQ(e.renamesAsked, 5u);
  EXPECT_TRUE(e.failures.empty());
}

TEST_F(PresetExplorer, AddWithoutWorkingSettingsDoesNothing) {
  Explorer& e = make();
  unsigned announced = 0;
  e.fileSelected.connect([&](const String&, bool) { ++announced; });
  EXPECT_FALSE(e.addNewPreset(plugin(), nullptr, categories()).valid());
  EXPECT_EQ(announced, 0u);
  EXPECT_TRUE(fs::is_empty(folder));
}

// With every name from "New Preset" to "New Preset 999" taken, and when the
// write fails, Add makes nothing, selects nothing, announces nothing, says
// why and returns unset.
TEST_F(PresetExplorer, AddThatCannotWriteRefusesAndSaysSo) {
  Explorer& e = make();
  unsigned announced = 0;
  e.fileSelected.connect([&](const String&, bool) { ++announced; });
  e.selectFile(String("<Working Settings>"));

  {
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the size limit; ignored, it lets the
    // write fail with an error instead.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
    // again. A preset does not fit in 64 bytes, so the file can be created but not completed.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const checked_value<Util::FilePath> made = e.addNewPreset(plugin(), working, categories());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(made.valid());
  }
  // The partly written file must be gone too.
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(e.getSelectedFiles(), std::vector<String>{String("<Working Settings>")});
  // The rename prompt comes only after a successful write.
  EXPECT_EQ(e.renamesAsked, 0u);
  EXPECT_EQ(e.failures.size(), 1u);

  std::ofstream(file("New Preset.xml")) << "x";
  // The first name carries no number and the next is 2, so 999 names are taken in all.
  for (int n = 2; n <= 999; ++n) std::ofstream(file("New Preset " + std::to_string(n) + ".xml")) << "x";
  e.getModel().refreshFiles();
  EXPECT_FALSE(e.addNewPreset(plugin(), working, categories()).valid());
  EXPECT_FALSE(fs::exists(file("New Preset")));
  EXPECT_FALSE(fs::exists(file("New Preset 1000.xml")));
  // One message for each of the two refusals.
  EXPECT_EQ(e.failures.size(), 2u);
  EXPECT_EQ(announced, 0u);
}

TEST_F(PresetExplorer, SortsByNameOrNewestFirstReadingTheFilesEachTime) {
  savePreset("c.xml", {{"LastModified", "100"}, {"LastUsed", "300"}});
  savePreset("B.xml", {{"LastModified", "100"}, {"LastUsed", "100"}});
  savePreset("a.xml", {{"LastModified", "200"}});
  savePreset("x10.xml", {{"LastModified", "abc"}});
  savePreset("x9.xml");
  std::ofstream(file("broken.xml")) << "not xml";
  Explorer& e = make();
  // By last use, c leads with 300 and B follows with 100; the others count as 0 and fall back to
  // name order: a, broken, x10, x9.
  const struct {
    int mode;
    std::vector<std::string> order;
  } rows[] = {
      // Case-blind byte order: "x10" before "x9".
      {PresetExplorerView::kSortByName, {"a", "B", "broken", "c", "x10", "x9"}},
      // Newest first; equal times by name; missing, not a number or unreadable: 0.
      {PresetExplorerView::kSortByLastModified, {"a", "B", "c", "broken", "x10", "x9"}},
      {PresetExplorerView::kSortByLastUsed, {"c", "B", "a", "broken", "x10", "x9"}},
  };
  for (const auto& r : rows) {
    e.setSortMode(r.mode);
    EXPECT_EQ(fileRows(), r.order) << r.mode;
  }
  // Read afresh: a changed date moves the file at the next sort.
  savePreset("x9.xml", {{"LastUsed", "999"}});
  // The loop ended in this same mode, so setting it again must still sort. With 999, x9 moves from
  // last place to first.
  e.setSortMode(PresetExplorerView::kSortByLastUsed);
  EXPECT_EQ(fileRows().front(), "x9");
  // Three sorts above go by date, and broken.xml cannot be read in any of them.
  EXPECT_GE(e.getUnreadableSortCount(), 3u);
}

TEST_F(PresetExplorer, ExpandAndCollapseAllReachEveryFolderAndTheStoredList) {
  savePreset("a/one.xml");
  savePreset("a/b/two.xml");
  savePreset("c/three.xml");
  Explorer& e = make();
  e.onMenuItemChosen(PresetExplorerView::kExpandAll);
  std::vector<std::string> open;
  for (const String& f : e.getOpenFolders()) open.push_back(f.StdString());
  // The empty suffix is the root folder itself.
  for (const char* f : {"", "/a", "/a/b", "/c"})
    EXPECT_NE(std::find(open.begin(), open.end(), folder + f), open.end()) << f;
  // A folder's sub-folders come before its own files, so "two" from a/b precedes "one" from a.
  EXPECT_EQ(fileRows(), (std::vector<std::string>{"two", "one", "three"}));

  // An id that is neither command leaves the tree unchanged.
  e.onMenuItemChosen(7);
  EXPECT_EQ(fileRows().size(), 3u);

  e.onMenuItemChosen(PresetExplorerView::kCollapseAll);
  EXPECT_TRUE(fileRows().empty());
  for (const String& f : e.getOpenFolders()) EXPECT_EQ(f.StdString(), folder) << "only the root may stay";

  // The list goes to the preferences with the view, joined by '|'.
  e.onMenuItemChosen(PresetExplorerView::kExpandAll);
  // Copied before the view is destroyed, which is what writes the list.
  std::vector<String> kept = e.getOpenFolders();
  explorer.reset();
  EXPECT_EQ(prefs().GetString(String(PresetExplorerView::kExpandedFoldersKey), String()),
            String::Join(String("|"), kept));
  // A new view does not read it back: only the root and the folders with
  // sub-folders are open.
  make();
  // Folder a is open because it contains b; a/b and c have no sub-folders, so "two" and "three"
  // stay hidden.
  EXPECT_EQ(fileRows(), std::vector<std::string>{"one"});
}

TEST_F(PresetExplorer, TheContextMenuNeedsTheFramesMenuAndLetsGoAfterItCloses) {
  savePreset("a/one.xml");
  savePreset("c/three.xml");
  Explorer& e = make();
  // Without an active menu in the frame the press is not handled and nothing is connected.
  EXPECT_FALSE(e.onMouseRightPress(UI::Point(10, 10), 0));
  EXPECT_FALSE(e.hasMenuConnections());

  auto* menu = new UI::Menu(frame, root, String("Shared Menu"), UI::MenuStyle::Plain);
  frame->setActiveMenu(menu);
  // Near the bottom right corner: moved to stay inside the frame.
  ASSERT_TRUE(e.onMouseRightPress(UI::Point(295, 375), 0));
  ASSERT_EQ(menu->getItemCount(), 2u);
  EXPECT_EQ(menu->getItemText(0)->getText(), String("Expand All Folders"));
  EXPECT_EQ(menu->getItemText(1)->getText(), String("Collapse All Folders"));
  EXPECT_TRUE(menu->isVisible());
  EXPECT_LE(menu->getRect().right, 399);
  EXPECT_LE(menu->getRect().bottom, 299);
  // The offset records how far the menu was shifted, so adding it to the left edge gives back the
  // press position: a menu moved to 200 would have an offset of 95.
  EXPECT_EQ(menu->getRect().left + menu->getPopupOffset().value_or(UI::Point()).x, 295);
  EXPECT_TRUE(e.hasMenuConnections());

  // Choosing "Expand All Folders" opens c too; the menu closes and empties,
  // and the view lets go of it at the next timer, not inside its signal.
  const UI::Rect item = menu->getItemRect(0);
  const UI::Point at((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  menu->onMouseLeftPress(at, 0);
  EXPECT_EQ(fileRows(), (std::vector<std::string>{"one", "three"}));
  EXPECT_FALSE(menu->isVisible());
  EXPECT_EQ(menu->getItemCount(), 0u);
  EXPECT_TRUE(e.hasMenuConnections());
  // Runs the pending timer by hand, which is when the view drops its connections.
  frame->onIdle();
  EXPECT_FALSE(e.hasMenuConnections());
}

}  // namespace
