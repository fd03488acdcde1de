/*
 * Drives the preset explorer against real files in the fixture's folder and checks sorting,
 * creation of presets, clicks, folders and context menus. A test saves its files, builds an
 * explorer whose populate fills the rows, acts on it, and reads back rows, signals and counters
 * such as renamesAsked and failures. The product's explorer adds the "<Default>" menu items and
 * saves a preset of the post equalizer alone as an equalizer preset; that conversion is also
 * tested on bare settings. The last test checks that the default images can be loaded.
 */
#include <gtest/gtest.h>

#include "ui/graphics/DIBits.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/presets/tests/PresetRig.h"

using namespace preset_test;

namespace {

class PresetExplorerTest : public PresetRig {
 protected:
  // Call this after the files to be listed have been saved, because populate fills the rows here.
  // The bounds matter to the tests that turn a row into a click position.
  std::unique_ptr<Explorer> makeExplorer(bool clickToLoad = false) {
    UI::PresetExplorerViewBase::Options o;
    o.clickToLoad = clickToLoad;
    auto e = std::make_unique<Explorer>(frame, root, S("Preset FileExplorer"), &prefs, S(folder.path), &factory, o);
    e->setBounds(0, 0, 300, 380);
    e->populate();
    return e;
  }
  // Pinned rows and folders are left out, so the expected lists hold plain preset names. Files
  // inside a closed folder have no row and are missing from the result too.
  std::vector<std::string> fileRowNames(UI::PresetExplorerViewBase& e) {
    std::vector<std::string> names;
    for (const auto& row : e.getRows())
      if (!row.pinned && !row.isFolder) names.push_back(row.name.StdString());
    return names;
  }
};

// Ties fall back to the name, compared without regard to case: "abcd" comes before "ABD". By last
// use, newest leads with 200, the three files with 100 follow by name, and the damaged file is
// last.
TEST_F(PresetExplorerTest, SortsByNameLastModifiedAndLastUseWithUnreadableFilesLast) {
  savePreset("ABD.xml", {{"LastUsed", "100"}, {"LastModified", "300"}});
  savePreset("abc.xml", {{"LastUsed", "100"}, {"LastModified", "100"}});
  savePreset("newest.xml", {{"LastUsed", "200"}, {"LastModified", "200"}});
  savePreset("abcd.xml", {{"LastUsed", "100"}});
  // The EQ element is never closed, so the file cannot be parsed. Sorting by name still places it
  // normally and counts nothing as unreadable; both other modes count it once.
  writeText(folder.file("Broken.xml"), "<?xml version=\"1.0\" ?><Tavro7App PresetVer=\"1\"><EQ></Tavro7App>");
  auto e = makeExplorer();

  struct Case {
    unsigned mode;
    std::vector<std::string> order;
    unsigned unreadable;
  };
  const Case cases[] = {
      {UI::PresetExplorerViewBase::kSortByName, {"abc", "abcd", "ABD", "Broken", "newest"}, 0},
      {UI::PresetExplorerViewBase::kSortByLastUsed, {"newest", "abc", "abcd", "ABD", "Broken"}, 1},
      // abcd has no "LastModified": key 0, before the unreadable file by name.
      {UI::PresetExplorerViewBase::kSortByLastModified, {"ABD", "newest", "abc", "abcd", "Broken"}, 1},
  };
  for (const Case& c : cases) {
    // The counter runs on over the explorer's life, so each case compares the difference and not
    // the total.
    const unsigned before = e->getUnreadableSortCount();
    e->setSortMode(c.mode);
    EXPECT_EQ(c.order, fileRowNames(*e)) << "mode " << c.mode;
    EXPECT_EQ(c.unreadable, e->getUnreadableSortCount() - before) << "mode " << c.mode;
  }
}

// The first name carries no number and the next one is 2. With "New Preset", 2 and 3 taken, the
// new file becomes "New Preset 4".
TEST_F(PresetExplorerTest, NewPresetTakesTheFirstFreeNumberAndStartsItsRename) {
  for (const char* n : {"New Preset.xml", "New Preset 2.xml", "New Preset 3.xml", "sub/Other.xml"})
    savePreset(n);
  auto e = makeExplorer();
  auto working = factory.createPresetFile();
  working->setData(Preset::capturePresetData(*dsp));
  std::vector<String> chosen;
  e->fileSelected.connect([&](const String& p, bool) { chosen.push_back(p); });

  // "<Default>" selected: the new file goes to the preset folder itself.
  e->selectFile(S("<Default>"));
  const checked_value<Util::FilePath> made = e->createNewPreset(working, hub.getCategoryFlags());
  ASSERT_TRUE(made.valid());
  EXPECT_EQ(folder.file("New Preset 4.xml"), made.get().GetPathString().StdString());
  EXPECT_TRUE(std::filesystem::exists(folder.file("New Preset 4.xml")));
  // The rename was asked for but renameTo is still unset, so the file keeps its generated name,
  // and that path is the one reported and selected.
  EXPECT_EQ(1u, e->renamesAsked);
  EXPECT_EQ(std::vector<String>{S(folder.file("New Preset 4.xml"))}, chosen);
  EXPECT_EQ(std::vector<String>{S(folder.file("New Preset 4.xml"))}, e->getSelectedFiles());

  // A file of the subfolder selected: the new one goes beside it, and the
  // rename's new name is the one chosen.
  e->clearFileSelection();
  e->selectFile(S(folder.file("sub/Other.xml")));
  e->renameTo = S("Mine");
  const checked_value<Util::FilePath> second = e->createNewPreset(working, hub.getCategoryFlags());
  ASSERT_TRUE(second.valid());
  // Numbering is per folder: "sub" has no "New Preset" yet, so no number is added. The returned
  // path is the one the file was created under, while the file on disk and the path sent by
  // fileSelected already carry the new name "Mine".
  EXPECT_EQ(folder.file("sub/New Preset.xml"), second.get().GetPathString().StdString());
  EXPECT_TRUE(std::filesystem::exists(folder.file("sub/Mine.xml")));
  EXPECT_EQ(S(folder.file("sub/Mine.xml")), chosen.back());
  EXPECT_TRUE(e->failures.empty());

  // Without working settings nothing happens.
  EXPECT_FALSE(e->createNewPreset(nullptr, hub.getCategoryFlags()).valid());
}

// A refused write has to stop the sequence early: no path is returned, no rename starts, no
// selection is signalled, and exactly one message names the file.
TEST_F(PresetExplorerTest, AFailedNewPresetSaveIsReportedAndStartsNoRename) {
  auto e = makeExplorer();
  auto working = factory.createPresetFile();
  working->setData(Preset::capturePresetData(*dsp));
  refuseWrites(folder.path, {"New Preset.xml"});
  unsigned chosen = 0;
  e->fileSelected.connect([&](const String&, bool) { ++chosen; });

  EXPECT_FALSE(e->createNewPreset(working, hub.getCategoryFlags()).valid());
  EXPECT_EQ(0u, e->renamesAsked);
  EXPECT_EQ(0u, chosen);
  ASSERT_EQ(1u, e->failures.size());
  EXPECT_NE(std::string::npos, e->failures[0].StdString().find(folder.file("New Preset.xml")));
  EXPECT_NE(std::string::npos, e->failures[0].StdString().find("Unable to save")) << e->failures[0].CStr();
}

// The limit itself is excluded: with the first press at 10000, a second one at 11999 starts a
// rename and one at 12000 does not.
TEST_F(PresetExplorerTest, ClickToLoadTakesTwoPressesWithinTwoSecondsAsADoubleClick) {
  savePreset("One.xml");
  struct Case {
    unsigned gapMs;
    unsigned renames;
  };
  for (const Case c : {Case{1500, 1}, Case{1999, 1}, Case{2000, 0}, Case{2500, 0}}) {
    // A new explorer for each case keeps the last press of one case from pairing with the first
    // press of the next.
    auto e = makeExplorer(true);
    unsigned now = 10000;
    // The explorer reads this variable instead of the real time, so the test moves time forward by
    // adding to it and does not wait.
    e->clock = [&] { return now; };
    const auto row = e->findRow(S(folder.file("One.xml")));
    ASSERT_TRUE(row.valid());
    // Turns the row's index into a point five pixels below the row's top edge. This holds while
    // the list is not scrolled.
    const UI::Point at(40, static_cast<int>(row.get()) * UI::FileExplorerView::kRowHeight + 5);
    e->onMouseLeftPress(at, 0);
    e->onMouseLeftRelease(at, 0);
    now += c.gapMs;
    e->onMouseLeftPress(at, 0);
    e->onMouseLeftRelease(at, 0);
    EXPECT_EQ(c.renames, e->renamesAsked) << c.gapMs << " ms";
  }
  // A real double-click on a file activates it instead.
  auto e = makeExplorer(true);
  unsigned activated = 0;
  e->fileActivated.connect([&] { ++activated; });
  const auto row = e->findRow(S(folder.file("One.xml")));
  // The activation comes from the double-click event itself, without any press before it, and it
  // must not start a rename as two slow presses do.
  e->onMouseLeftDoubleClick(UI::Point(40, static_cast<int>(row.get()) * UI::FileExplorerView::kRowHeight + 5), 0);
  EXPECT_EQ(1u, activated);
  EXPECT_EQ(0u, e->renamesAsked);
}

// The folder inside a folder is the point here: "a/b/two" gets a row only when both "a" and "a/b"
// are open. Every file lies in a folder, so after collapsing no file row is left.
TEST_F(PresetExplorerTest, ExpandAndCollapseAllReachEveryFolderAndTheOpenList) {
  savePreset("a/one.xml");
  savePreset("a/b/two.xml");
  savePreset("c/three.xml");
  auto e = makeExplorer();
  // The argument 1 opens the folders and 0 closes them.
  e->expandOrCollapseAll(1);
  EXPECT_EQ(3u, fileRowNames(*e).size());
  EXPECT_TRUE(e->isInOpenFolders(S(folder.file("a/b"))));
  e->expandOrCollapseAll(0);
  EXPECT_TRUE(fileRowNames(*e).empty());
  EXPECT_FALSE(e->isInOpenFolders(S(folder.file("a"))));
}

// A menu that would cross the right or bottom edge is shifted back inside, each direction on its
// own: the click at (395, 30) moves it left but not up. The limits 399 and 299 are the last pixels
// of a 400 by 300 area.
TEST_F(PresetExplorerTest, TheRightClickMenuStaysInsideTheFrame) {
  auto e = makeExplorer();
  e->setBounds(0, 0, 400, 300);
  // Without an active menu on the frame there is nothing to show, and the press is reported as not
  // handled.
  EXPECT_FALSE(e->onMouseRightPress(UI::Point(10, 10), 0));  // no menu on the frame

  auto* menu = new UI::Menu(frame, root, S("Context Menu"), UI::MenuStyle::Plain);
  frame->setActiveMenu(menu);
  struct Case {
    UI::Point click;
    bool movedLeft, movedUp;
  };
  for (const Case c : {Case{{20, 30}, false, false}, Case{{395, 295}, true, true}, Case{{395, 30}, true, false}}) {
    ASSERT_TRUE(e->onMouseRightPress(c.click, 0));
    const UI::Rect r = menu->getFrameRect();
    EXPECT_EQ(2u, menu->getItemCount());
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, 399) << c.click.x;
    EXPECT_LE(r.bottom, 299) << c.click.y;
    EXPECT_EQ(c.movedLeft, r.left < c.click.x) << c.click.x;
    EXPECT_EQ(c.movedUp, r.top < c.click.y) << c.click.y;
    // The offset is the click's position relative to the menu's corner, so it grows as the menu is
    // shifted. For a click at 395 and a menu moved to left 300 it is 95 across.
    EXPECT_EQ(UI::Point(c.click.x - r.left, c.click.y - r.top), menu->getPopupOffset().get());
    menu->close();
  }
  // The frame is made to let go of the menu before it is deleted; otherwise its active menu would
  // point to freed memory.
  frame->setActiveMenu(nullptr);
  delete menu;
}

class TavroExplorerTest : public PresetExplorerTest {
 protected:
  // defaultMenu chooses whether the items about "<Default>" are offered; the bounds are the same
  // as in makeExplorer.
  std::unique_ptr<TavroExplorer> makeTavro(bool defaultMenu) {
    auto e = std::make_unique<TavroExplorer>(frame, root, S("Preset FileExplorer"), &prefs, S(folder.path), &factory,
                                             UI::PresetExplorerViewBase::Options(), defaultMenu);
    e->setBounds(0, 0, 300, 380);
    e->populate();
    return e;
  }
  // Returns the texts of the menu for a click on the given row, with "label:" before entries that
  // are labels. An empty path keeps y at 1000, below the view's 380 pixels, and so stands for a
  // click on no row. A path without a row does the same, so a misspelt path reads as an empty
  // click.
  std::vector<std::string> menuFor(UI::PresetExplorerViewBase& e, const String& path) {
    UI::Menu menu(frame, root, S("Menu"), UI::MenuStyle::Plain);
    int y = 1000;
    if (!path.IsEmpty()) {
      const auto row = e.findRow(path);
      if (row.valid()) y = static_cast<int>(row.get()) * UI::FileExplorerView::kRowHeight + 5;
    }
    e.fillContextMenu(&menu, UI::Point(40, y));
    std::vector<std::string> items;
    for (unsigned i = 0; i < menu.getItemCount(); ++i)
      items.push_back((menu.isLabelItem(i) ? "label:" : "") + menu.getItemText(i)->getText().StdString());
    return items;
  }
};

// The pinned entries offer the current state, a readable file offers itself by name, and a damaged
// file gets a label in place of the item. Folders and empty space offer just the two folder items.
TEST_F(TavroExplorerTest, TheDefaultItemsFollowTheRowUnderTheClick) {
  savePreset("Warm.xml");
  savePreset("sub/x.xml");
  writeText(folder.file("Damaged.xml"), "<?xml version=\"1.0\" ?><Tavro7App PresetVer=\"1\"><EQ></Tavro7App>");
  auto e = makeTavro(true);
  bool canReset = false;
  // The lambda captures the flag by reference, so setting canReset to true further down changes
  // the answer for this same explorer.
  e->canResetDefault = [&] { return canReset; };
  const std::string expand = "Expand All Folders", collapse = "Collapse All Folders";
  const std::string reset = "Reset <Default> to factory default";

  EXPECT_EQ((std::vector<std::string>{"Set current state as <Default>", expand, collapse}),
            menuFor(*e, S("<Working Settings>")));
  EXPECT_EQ((std::vector<std::string>{"Set \"Warm\" as <Default>", expand, collapse}),
            menuFor(*e, S(folder.file("Warm.xml"))));
  EXPECT_EQ((std::vector<std::string>{"label:Cannot set Damaged - *Invalid Preset*", expand, collapse}),
            menuFor(*e, S(folder.file("Damaged.xml"))));
  EXPECT_EQ((std::vector<std::string>{expand, collapse}), menuFor(*e, S(folder.file("sub"))));
  EXPECT_EQ((std::vector<std::string>{expand, collapse}), menuFor(*e, String()));
  canReset = true;
  EXPECT_EQ((std::vector<std::string>{"Set current state as <Default>", reset, expand, collapse}),
            menuFor(*e, S("<Default>")));

  // canResetDefault says yes here, yet the reset item stays away, so the constructor's choice
  // outweighs the callback.
  auto plain = makeTavro(false);
  plain->canResetDefault = [] { return true; };
  EXPECT_EQ((std::vector<std::string>{expand, collapse}), menuFor(*plain, S("<Default>")));
}

// The post equalizer is the source in these tests, so it gets the entries whose copying can be
// seen: a gain marked as changed, a "Band 1 On" the equalizer lacks, and the bytes 1, 2, 3 against
// 9. The last two arguments set the flags "EQ" and "EQ2".
Preset::PresetData equalizerSettings(float postGain, float eqGain, bool eq, bool eq2) {
  Preset::PresetData d;
  Preset::FloatParamRecord post;
  post.value = postGain;
  post.changed = true;
  post.category = S("EQ2");
  Preset::FloatParamRecord own;
  own.value = eqGain;
  own.category = S("EQ");
  d.params[Preset::ParamKey(S("Post Equalizer"), S("Gain"))] = post;
  d.params[Preset::ParamKey(S("Equalizer"), S("Gain"))] = own;
  Preset::BoolParamRecord on;
  on.value = true;
  on.category = S("EQ2");
  d.params[Preset::ParamKey(S("Post Equalizer"), S("Band 1 On"))] = on;
  d.extraBytes[S("Post Equalizer")] = Preset::ExtraBytesRecord{{1, 2, 3}, S("EQ2")};
  d.extraBytes[S("Equalizer")] = Preset::ExtraBytesRecord{{9}, S("EQ")};
  d.categories[S("EQ")] = eq;
  d.categories[S("EQ2")] = eq2;
  return d;
}

// A missing gain or one of another kind throws instead of returning a default, so callers need a
// float entry to be there.
float gainOf(const Preset::PresetData& d, const char* element) {
  return boost::get<Preset::FloatParamRecord>(d.params.at(Preset::ParamKey(S(element), S("Gain")))).value;
}

// The conversion needs "EQ2" on and "EQ" not on. A missing "EQ" flag counts as off and is created
// as true, while a missing "EQ2" flag means no conversion. Both state blocks must exist and the
// kinds must match, or the settings stay as they were.
TEST(PostEqualizerConversion, OnlyAPostEqualizerPresetBecomesAnEqualizerPresetAndBrokenOnesStayAlone) {
  struct Case {
    const char* what;
    std::function<void(Preset::PresetData&)> change;
    bool converted;
  };
  const Case cases[] = {
      {"only EQ2", [](Preset::PresetData&) {}, true},
      {"EQ and EQ2", [](Preset::PresetData& d) { d.categories[S("EQ")] = true; }, false},
      {"no EQ2 flag", [](Preset::PresetData& d) { d.categories.erase(S("EQ2")); }, false},
      {"no EQ flag", [](Preset::PresetData& d) { d.categories.erase(S("EQ")); }, true},
      {"no post equalizer state", [](Preset::PresetData& d) { d.extraBytes.erase(S("Post Equalizer")); }, false},
      {"no equalizer state", [](Preset::PresetData& d) { d.extraBytes.erase(S("Equalizer")); }, false},
      {"equalizer gain of another kind",
       [](Preset::PresetData& d) { d.params[Preset::ParamKey(S("Equalizer"), S("Gain"))] = Preset::BoolParamRecord(); },
       false},
  };
  for (const Case& c : cases) {
    Preset::PresetData d = equalizerSettings(3.5f, -1.0f, false, true);
    c.change(d);
    const Preset::PresetData before = d;
    EXPECT_EQ(c.converted, UI::TavroPresetExplorerView::convertPostEqualizer(d)) << c.what;
    if (!c.converted) {
      EXPECT_EQ(before.categories, d.categories) << c.what;
      EXPECT_EQ(before.params.size(), d.params.size()) << c.what;
      // One case puts a bool in place of the gain, and gainOf would throw on it. The kind is
      // checked first, so the value is compared just where it is still a float.
      if (before.params.count(Preset::ParamKey(S("Equalizer"), S("Gain"))) &&
          before.params.at(Preset::ParamKey(S("Equalizer"), S("Gain"))).which() == 0) {
        EXPECT_EQ(-1.0f, gainOf(d, "Equalizer")) << c.what;
      }
      continue;
    }
    EXPECT_EQ(3.5f, gainOf(d, "Equalizer")) << c.what;
    // The changed mark travels with the value: it was set on the post equalizer's gain and not on
    // the equalizer's own.
    EXPECT_TRUE(boost::get<Preset::FloatParamRecord>(d.params.at(Preset::ParamKey(S("Equalizer"), S("Gain")))).changed);
    EXPECT_TRUE(boost::get<Preset::BoolParamRecord>(d.params.at(Preset::ParamKey(S("Equalizer"), S("Band 1 On")))).value)
        << c.what;
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), d.extraBytes.at(S("Equalizer")).bytes) << c.what;
    // Comparing the whole map also shows that no other flag was added, including in the case that
    // began without "EQ".
    EXPECT_EQ((std::map<String, bool>{{S("EQ"), true}, {S("EQ2"), false}}), d.categories) << c.what;
  }
}

TEST_F(TavroExplorerTest, ANewPresetOfThePostEqualizerAloneIsSavedAsAnEqualizerPreset) {
  auto e = makeTavro(true);
  auto working = factory.createPresetFile();
  Preset::PresetData live = Preset::capturePresetData(*dsp);
  // The suite's set stores no equalizer in presets here: add both records.
  const Preset::PresetData eq = equalizerSettings(3.5f, -1.0f, false, true);
  // insert keeps entries that already exist, so these records are added beside the live ones and
  // overwrite none.
  live.params.insert(eq.params.begin(), eq.params.end());
  live.extraBytes.insert(eq.extraBytes.begin(), eq.extraBytes.end());
  working->setData(live);
  Preset::CategoryFlags modules = hub.getCategoryFlags();
  // Just "EQ" is switched off. The test relies on the hub's flags having "EQ2" on, since without
  // it the preset would be saved unconverted.
  modules[S("EQ")] = false;
  ASSERT_TRUE(e->createNewPreset(working, modules).valid());
  // Reads the file back from disk, so the flags checked below are those that were written and not
  // the ones in memory.
  auto saved = e->readPresetFile(Util::FilePath(S(folder.file("New Preset.xml"))));
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->isCategoryEnabled(S("EQ")));
  EXPECT_FALSE(saved->isCategoryEnabled(S("EQ2")));
  // The saved settings are the working settings' now (the reader keeps only
  // the set's own elements).
  EXPECT_EQ(3.5f, gainOf(working->getData(), "Equalizer"));
}

}  // namespace

namespace {

// The names fill the %1 in the path, giving for example "UI/png/FileExplorer_Folder_Selected.png".
// A misnamed or absent picture fails under its own name.
TEST(PresetExplorerImages, TheWindowsDefaultExplorerImagesAreShipped) {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
  for (const char* name : {"ArrowRight_Unselected", "ArrowRight_Selected", "ArrowDown_Unselected",
                           "ArrowDown_Selected", "Folder_Unselected", "Folder_Selected"}) {
    const auto image = UI::loadEmbeddedImage(String("UI/png/FileExplorer_%1.png").Arg(name));
    // An assertion that ends the test is needed here, because the next line uses the image and
    // would dereference null.
    ASSERT_TRUE(image) << name;
    EXPECT_GT(image->getWidth(), 0) << name;
  }
}

}  // namespace
