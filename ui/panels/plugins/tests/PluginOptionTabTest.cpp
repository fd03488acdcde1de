/*
 * Drives the plug-in option tab with simulated clicks and compares three places that have to
 * agree: the tab's own controls, in-memory preferences and a PluginManager. A fixture builds the
 * tab on demand and makes a temporary folder tree for the folder chooser to walk through. The
 * chooser's answer is queued before the click that opens it. Tests of Cancel take a snapshot
 * first, make changes, and then expect the restore to undo them in all three places.
 */
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/widgets/Text.h"

#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/ResourceManager.h"
#include "Vodove/Hosting/PluginManager.h"
#include "app-frame/CommandManager.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/core/WindowFactory.h"
#include "ui/panels/equalizer/tests/MemoryPreferences.h"
#include "ui/panels/plugins/PluginOptionTab.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroListBox.h"
#include "ui/widgets/product/TavroPalette.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/product/TavroRegistry.h"
#include "ui/widgets/product/tests/ProductLook.h"
#include "ui/widgets/saffron/SaffronRegistry.h"
#include "ui/widgets/tests/WidgetTestSupport.h"

namespace {

using UI::Dialog::OptionTab::PluginTab;
using UI::Native::FilePanelControl;

// Kind numbers for the manager's enable bits. They are separate from PluginTab::kVSTBox and
// kAUBox, which index the tab's checkBoxes.
constexpr int32_t kAU = 1, kVST = 2;

// Owns at most one tab at a time through a raw pointer. A test that builds several has to delete
// the earlier one itself, because make() just overwrites the pointer.
class PluginTabTest : public widget_test::WidgetFixture {
 protected:
  PluginTabTest() : manager(nullptr, nullptr) {
    Util::ResourceManager::GetInstance().LoadArchive(Util::Path::GetModuleFolder());
    useTestFonts();
    widget_test::useProductLook(*canvas);
    frame->setRect(UI::Rect(0, 599, 0, 399));
    root->setBounds(0, 0, 600, 400);
    // mkdtemp replaces the X's in place, so this has to be a writable array. The result is copied
    // into folder because the array ends with the constructor.
    char pattern[] = "/tmp/tavro-plugin-tab-XXXXXX";
    folder = mkdtemp(pattern);
    for (const char* sub : {"B", "A", "C"}) std::filesystem::create_directory(folder + "/" + sub);
    // The platform object is reached through a global accessor and is not part of the fixture, so
    // the destructor has to switch this off again or later tests would inherit it.
    platform().setWindowServer(true);
  }
  // The tab is deleted in the body, while the manager and prefs it was given pointers to still
  // exist; members are destroyed only after the body ends. A test that has already deleted its tab
  // leaves null here, which delete accepts.
  ~PluginTabTest() override {
    platform().setWindowServer(false);
    delete tab;
    std::filesystem::remove_all(folder);
  }
  static UI::Native::HeadlessPlatformSupport& platform() { return UI::Native::getHeadlessPlatform(); }

  // The manager may be null, which gives a tab with its layout alone. The preferences are the
  // fixture's in each case, so values meant to be seen at construction must be stored before this
  // call.
  PluginTab* make(Vodove::PluginManager* m) {
    tab = new PluginTab(frame, root, m, &prefs);
    return tab;
  }
  PluginTab* make() { return make(&manager); }

  // A press and release at the window's centre, through the frame.
  void click(UI::Window* w) {
    const UI::Rect r = w->getFrameRect();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    mouse(0, x, y, UI::EventFlagButton);
    mouse(1, x, y, 0);
  }

  // Answers the next folder chooser: checks that it starts at "/", walks to
  // the sub-folder of the test folder and confirms it; an empty name cancels.
  void answerChooser(const std::string& sub) {
    // The queued function runs after this method has returned, so it captures copies of both
    // strings and no reference to the argument.
    const std::string target = folder;
    platform().queueRun([target, sub] {
      FilePanelControl* p = UI::Native::getShowingFilePanel();
      // A failed ASSERT leaves only this lambda, not the test. That is enough to keep the lines
      // below from using a null panel.
      ASSERT_NE(p, nullptr) << "no folder chooser is showing";
      EXPECT_EQ(p->getFolder().GetPathString(), String("/"));
      if (sub.empty()) {
        p->cancel();
        return;
      }
      // relative_path() drops the leading "/", where the chooser already stands. For
      // /tmp/tavro-plugin-tab-abc the loop opens "tmp/" and then "tavro-plugin-tab-abc/".
      for (const auto& part : std::filesystem::path(target).relative_path())
        p->open(String((part.string() + "/").c_str()));
      p->select(String((sub + "/").c_str()), false);
      p->confirm();
    });
  }
  // Ends in a slash because the folder paths read back from the manager do, and the tests compare
  // the texts exactly.
  std::string path(const char* sub) const { return folder + "/" + sub + "/"; }
  void addFolder(const char* sub) {
    // Must come before the click: the callers check the result as soon as the click returns, so
    // the answer has to be waiting by then.
    answerChooser(sub);
    click(tab->button(PluginTab::kAddButton));
  }
  std::vector<std::string> managerFolders() const {
    std::vector<std::string> out;
    for (const auto& f : manager.getVSTFolders()) out.push_back(f.GetPathString().StdString());
    return out;
  }
  // Reads the texts of the list itself, so comparing it with managerFolders() catches a list that
  // was not refreshed after the manager changed.
  std::vector<std::string> shownFolders() const {
    std::vector<std::string> out;
    for (const String& t : tab->getFolderList()->getItemTexts()) out.push_back(t.StdString());
    return out;
  }

  // The boxes, the preferences (read with their defaults) and the manager's
  // enable bits agree, and are (vst, au).
  void expectOneState(bool vst, bool au, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(tab->vstBox()->isChecked(), vst);
    EXPECT_EQ(tab->auBox()->isChecked(), au);
    // A key that nobody has stored counts as its default here, true for VST and false for AU, so
    // this check alone does not prove that a key was written.
    EXPECT_EQ(prefs.GetBool("Enable VST Plugins", true), vst);
    EXPECT_EQ(prefs.GetBool("Enable AU Plugins", false), au);
    EXPECT_EQ(manager.isPluginKindEnabled(kVST), vst);
    EXPECT_EQ(manager.isPluginKindEnabled(kAU), au);
  }

  // Booleans are kept in ints as 0 or 1, which lets a test tell a key stored as false from one
  // that is absent.
  eq_panel_test::MemoryPreferences prefs;
  Vodove::PluginManager manager;
  PluginTab* tab = nullptr;
  std::string folder;
};

// ---- Construction ---------------------------------------------------------------------

TEST_F(PluginTabTest, BoxesFollowThePreferencesAndTellTheManager) {
  struct Case {
    const char* stored;  // "" none, else the two stored values
    bool vst, au;
  };
  for (const Case& c : {Case{"", true, false}, Case{"VST off, AU on", false, true}, Case{"both on", true, true}}) {
    SCOPED_TRACE(c.stored);
    // Each pass starts with no stored keys, otherwise the values of the case before would still be
    // read.
    prefs.ints.clear();
    if (*c.stored) {
      prefs.SetBool("Enable VST Plugins", c.vst);
      prefs.SetBool("Enable AU Plugins", c.au);
    }
    // The manager starts from the opposite state, so each bit must be told.
    Vodove::PluginManager fresh(nullptr, nullptr);
    fresh.setPluginKindEnabled(kVST, !c.vst);
    fresh.setPluginKindEnabled(kAU, !c.au);
    delete tab;
    make(&fresh);
    EXPECT_EQ(tab->vstBox()->isChecked(), c.vst);
    EXPECT_EQ(tab->auBox()->isChecked(), c.au);
    EXPECT_EQ(fresh.isPluginKindEnabled(kVST), c.vst);
    EXPECT_EQ(fresh.isPluginKindEnabled(kAU), c.au);
    // Both bits of the manager have just been flipped by the constructor, yet that does not count
    // as a change by the user.
    EXPECT_FALSE(tab->isRescanNeeded());
    // The tab was given the address of fresh, which ends with this pass, so it goes first. The
    // pointer is cleared to keep the destructor from deleting it twice.
    delete tab;
    tab = nullptr;
  }
}

TEST_F(PluginTabTest, TheLayoutPlacesTheWindowsAndHidesTheAudioUnitBox) {
  make();
  EXPECT_EQ(tab->getName(), String("Option Tab Plug-in"));
  EXPECT_EQ(tab->getTabName(), String("Plug-in"));
  EXPECT_EQ(tab->getWidth(), 480);
  EXPECT_EQ(tab->getHeight(), 320);
  struct Slot {
    const char* name;
    UI::Window* window;
  };
  // Pairs each name in the layout with the pointer the tab keeps, so a control that is created but
  // not bound to its layout entry fails the lookup.
  for (const Slot& s : {Slot{"Enable VST Checkbox", tab->checkBoxes[PluginTab::kVSTBox]},
                        Slot{"Enable AU Checkbox", tab->checkBoxes[PluginTab::kAUBox]},
                        Slot{"Rescan Plugin Button", tab->buttons[PluginTab::kRescanButton]},
                        Slot{"Remove VST Button", tab->buttons[PluginTab::kRemoveButton]},
                        Slot{"Add VST Folder Button", tab->buttons[PluginTab::kAddButton]},
                        Slot{"VST Folder List", tab->getFolderList()}}) {
    SCOPED_TRACE(s.name);
    ASSERT_NE(s.window, nullptr);
    EXPECT_EQ(tab->findChild(String(s.name)), s.window);
    EXPECT_GT(s.window->getWidth(), 0) << "placed by the layout";
  }
  // What the user reads names what the tab does, and no other product's
  // format.
  EXPECT_EQ(tab->vstBox()->getLabel(), String("Also host plug-in libraries (.so) of this suite's own entry"));
  auto* foldersLabel = dynamic_cast<UI::Text*>(tab->findChild(String("VST Folders Label")));
  ASSERT_NE(foldersLabel, nullptr);
  EXPECT_EQ(foldersLabel->getText(), String("Plug-in library folders: none added yet"));
  // The folders are set behind the tab's back, so the label changes only once refreshFolderList()
  // has run. The list is emptied again below, and the later check of the Remove button sees no
  // folders.
  manager.setVSTFolders({Util::FolderPath(String("/opt/libraries"))});
  tab->refreshFolderList();
  EXPECT_EQ(foldersLabel->getText(), String("Plug-in library folders"));
  manager.setVSTFolders({});
  tab->refreshFolderList();
  for (UI::Window* w : {static_cast<UI::Window*>(tab->button(PluginTab::kAddButton)),
                        static_cast<UI::Window*>(tab->button(PluginTab::kRemoveButton)),
                        static_cast<UI::Window*>(tab->button(PluginTab::kRescanButton))})
    EXPECT_FALSE(w->getProperty<String>("ToolTip").value_or(String()).Find("VST").valid()) << w->getName().StdString();
  EXPECT_TRUE(tab->vstBox()->isVisible());
  EXPECT_TRUE(tab->vstBox()->getLabelWindow()->isVisible());
  EXPECT_FALSE(tab->auBox()->isVisible());
  EXPECT_FALSE(tab->auBox()->getLabelWindow()->isVisible()) << "the hidden box's label stays out of sight";
  EXPECT_FALSE(tab->button(PluginTab::kRemoveButton)->isEnabled());

  std::vector<UI::Window*> chain;
  tab->appendFocusChain(chain);
  // The tab adds neither keyboard stops nor parameters, although it holds boxes, buttons and a
  // list.
  EXPECT_TRUE(chain.empty());
  EXPECT_TRUE(tab->getParams().empty());
}

// The head names the format hosted here and the folders its scan looks in:
// the manager's, or the usual ones when none are set.
TEST_F(PluginTabTest, TheHeadNamesLV2AndTheFoldersItIsLookedForIn) {
  for (bool set : {true, false}) {
    SCOPED_TRACE(set ? "folders set" : "the usual folders");
    Vodove::PluginManager m(nullptr, nullptr);
    if (set) m.setLV2Folders({Util::FolderPath(String("/opt/lv2")), Util::FolderPath(String("/srv/bundles"))});
    delete tab;
    make(&m);
    auto* head = dynamic_cast<UI::Text*>(tab->findChild(String("LV2 Label")));
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->getText().Find("LV2").valid()) << head->getText().StdString();
    UI::MultiText* folders = tab->getLV2FolderText();
    ASSERT_NE(folders, nullptr);
    EXPECT_GT(folders->getWidth(), 300) << "placed by the layout";
    EXPECT_EQ(folders->getFont(), head->getFont());
    std::string shown = folders->getText().StdString();
    // In the second pass the test does not know the usual folders, so it takes them from the
    // manager and looks for each one in the shown text.
    for (const Util::FolderPath& f : m.getLV2Folders()) {
      const std::string path = f.GetPathString().StdString();
      EXPECT_NE(shown.find(path), std::string::npos) << path << " is not in " << shown;
    }
    // The paths were given without a final slash and are shown with one, joined by three spaces.
    if (set) EXPECT_EQ(shown, "/opt/lv2/   /srv/bundles/");
    else EXPECT_FALSE(shown.empty());
  }
}

TEST_F(PluginTabTest, WithoutAManagerTheTabHasOnlyItsLayout) {
  make(nullptr);
  // With no manager none of the controls are created, so every method called below has to cope
  // with null pointers in these arrays.
  for (UI::Window* w : tab->checkBoxes) EXPECT_EQ(w, nullptr);
  for (UI::Window* w : tab->buttons) EXPECT_EQ(w, nullptr);
  EXPECT_EQ(tab->getFolderList(), nullptr);
  EXPECT_EQ(tab->findChild("Enable VST Checkbox"), nullptr);
  // Every dialog step and operation is harmless, and no chooser is run.
  tab->saveSnapshot();
  tab->resetToDefaults();
  tab->restoreSnapshot();
  tab->refreshFolderList();
  tab->removeSelectedVSTFolder();
  // No answer is queued for this call, so a chooser opened by it would still be showing at the
  // next check.
  tab->addVSTFolder();
  EXPECT_EQ(UI::Native::getShowingFilePanel(), nullptr);
  EXPECT_TRUE(prefs.ints.empty()) << "nothing is written";
}

// ---- The user's changes ---------------------------------------------------------------

TEST_F(PluginTabTest, AToggledBoxWritesItsPreferenceAndTheManagerAtOnce) {
  make();
  tab->saveSnapshot();
  // Nothing is stored, so the box starts checked by default and one click turns it off.
  click(tab->vstBox());
  EXPECT_FALSE(tab->vstBox()->isChecked());
  // at() throws on a missing key, so this proves the value was really written. GetBool could hide
  // a missing key behind its default.
  EXPECT_EQ(prefs.ints.at("Enable VST Plugins"), 0);
  EXPECT_FALSE(manager.isPluginKindEnabled(kVST));
  EXPECT_TRUE(tab->isRescanNeeded());
  EXPECT_EQ(prefs.ints.count("Enable AU Plugins"), 0u) << "the other box's key is left alone";

  // The hidden box takes no clicks, but its handler keeps the key.
  tab->auBox()->toggle();
  EXPECT_EQ(prefs.ints.at("Enable AU Plugins"), 1);
  EXPECT_TRUE(manager.isPluginKindEnabled(kAU));
}

TEST_F(PluginTabTest, FoldersAreAddedOnceInTheManagersOrder) {
  make();
  addFolder("B");
  addFolder("A");
  addFolder("B");
  // Three additions leave two folders: the second B is dropped, and A comes before B although it
  // was added later.
  const std::vector<std::string> sorted = {path("A"), path("B")};
  EXPECT_EQ(managerFolders(), sorted);
  EXPECT_EQ(shownFolders(), sorted);
  EXPECT_TRUE(tab->isRescanNeeded());

  addFolder("");  // cancelled
  EXPECT_EQ(managerFolders(), sorted);
  EXPECT_EQ(shownFolders(), sorted);
  EXPECT_EQ(UI::Native::getShowingFilePanel(), nullptr);
}

TEST_F(PluginTabTest, RemoveNeedsASelectionAndRemovesThatFolder) {
  make();
  for (const char* sub : {"C", "A", "B"}) addFolder(sub);
  UI::TavroPushButton* remove = tab->button(PluginTab::kRemoveButton);
  EXPECT_FALSE(remove->isEnabled()) << "a refresh leaves no selection";
  // The button is disabled, so the click must leave all three folders in place.
  click(remove);
  EXPECT_EQ(managerFolders().size(), 3u);

  // Added as C, A, B but listed as A, B, C, so item 1 is B and its removal leaves A and C.
  tab->getFolderList()->clickItem(1);
  EXPECT_TRUE(remove->isEnabled());
  click(remove);
  EXPECT_EQ(managerFolders(), (std::vector<std::string>{path("A"), path("C")}));
  EXPECT_EQ(shownFolders(), managerFolders());
  EXPECT_FALSE(remove->isEnabled());
  // Calls the method directly, past the disabled button, to show that it checks for a selection
  // itself.
  tab->removeSelectedVSTFolder();
  EXPECT_EQ(managerFolders().size(), 2u);
}

TEST_F(PluginTabTest, RescanInvokesTheCommandWhenSomeoneHandlesIt) {
  make();
  click(tab->button(PluginTab::kRescanButton));  // no handler: nothing happens
  int scans = 0;
  canvas->getCommandManager()->connectCommand("Rescan Plugins", "Rescan Plugins", nullptr, [&scans]() {
    ++scans;
    return true;
  });
  click(tab->button(PluginTab::kRescanButton));
  EXPECT_EQ(scans, 1);
  // The snapshot is what rescanIfChanged() measures against. With no change since then the count
  // stays at 1; the toggle below makes it 2.
  tab->saveSnapshot();
  tab->rescanIfChanged();
  EXPECT_EQ(scans, 1) << "nothing changed since the snapshot";
  click(tab->vstBox());
  tab->rescanIfChanged();
  EXPECT_EQ(scans, 2);
}

// ---- Cancel and reset -----------------------------------------------------------------

TEST_F(PluginTabTest, CancelBringsBoxesPreferencesAndManagerBackToTheSnapshot) {
  // Stored before the tab is built, so both boxes start checked and each has something to lose in
  // the changes below.
  prefs.SetBool("Enable AU Plugins", true);
  make();
  addFolder("A");
  // Taken after folder A is added, so A belongs to the state that Cancel restores, and the rescan
  // that adding it called for is no longer pending.
  tab->saveSnapshot();
  expectOneState(true, true, "snapshot");
  EXPECT_FALSE(tab->isRescanNeeded());

  click(tab->vstBox());
  tab->auBox()->toggle();
  addFolder("B");
  // The list holds A and B, so item 0 is A. Removing it leaves only B, and the restore then has to
  // drop a new folder as well as bring back an old one.
  tab->getFolderList()->clickItem(0);
  click(tab->button(PluginTab::kRemoveButton));
  expectOneState(false, false, "the user's changes");
  EXPECT_EQ(managerFolders(), (std::vector<std::string>{path("B")}));

  tab->restoreSnapshot();
  expectOneState(true, true, "after Cancel");
  EXPECT_EQ(managerFolders(), (std::vector<std::string>{path("A")}));
  EXPECT_EQ(shownFolders(), managerFolders()) << "the list shows what the manager holds";
  EXPECT_FALSE(tab->isRescanNeeded());
}

TEST_F(PluginTabTest, ResetSetsBoxesPreferencesAndManagerToTheDefaults) {
  // Both values are the opposite of the defaults, so the reset has to change each of them: (false,
  // true) becomes (true, false).
  prefs.SetBool("Enable VST Plugins", false);
  prefs.SetBool("Enable AU Plugins", true);
  make();
  addFolder("A");
  tab->saveSnapshot();
  expectOneState(false, true, "snapshot");

  tab->resetToDefaults();
  expectOneState(true, false, "after Reset");
  EXPECT_EQ(managerFolders(), (std::vector<std::string>{path("A")})) << "the folders stay";
  EXPECT_EQ(shownFolders(), managerFolders());
  // The folders are unchanged, so the enable bits alone are enough to ask for a rescan.
  EXPECT_TRUE(tab->isRescanNeeded());

  // Cancel after a reset goes back to the snapshot in all three places.
  tab->restoreSnapshot();
  expectOneState(false, true, "Cancel after Reset");
}

}  // namespace

namespace {

TEST_F(PluginTabTest, TheTabLooksAsItsLayoutPlacesIt) {
  manager.setVSTFolders({Util::FolderPath(String("/usr/lib/vst/")), Util::FolderPath(String("/opt/plug-ins/vst/"))});
  // Set explicitly so that the picture does not depend on the usual folders. Both lists are filled
  // before make(), since the tab reads them while it is built.
  manager.setLV2Folders({Util::FolderPath(String("/home/user/.lv2")), Util::FolderPath(String("/usr/lib/lv2"))});
  make();
  // A selected row also enables the Remove button, so the picture covers both states.
  tab->getFolderList()->clickItem(1);
  EXPECT_TRUE(matchesGolden(render(tab), "plugin-option-tab"));
}

}  // namespace
