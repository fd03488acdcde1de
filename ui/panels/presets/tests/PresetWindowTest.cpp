/*
 * Plays a user's clicks and edits against a preset window and then checks the hub's current preset
 * name, the live parameter values, the explorer's selection and the files on disk. A typical test
 * writes preset files, makes the window, picks a row with choose(), changes a live parameter with
 * edit() and presses a button through click(). The environment variable for the trash and the
 * use-time failure count belong to the whole process, so the fixture sets both up before a test
 * and puts the variable back afterwards. Failures are read from two lists: the window's reported
 * saves and the explorer's failed deletes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/PresetState.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/panels/presets/tests/PresetRig.h"

using namespace preset_test;

namespace {

// The base class owns the temporary folder, so it already exists when this constructor points
// XDG_DATA_HOME into it. The variable is process-wide: left changed, it would leak into the tests
// that run next.
class PresetWindowTest : public PresetRig {
 protected:
  PresetWindowTest() {
    // Deleted presets go to a trash of this test's own.
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied into a string because the setenv below may invalidate the pointer that getenv
    // returned.
    if (old) oldDataHome = old;
    // Kept apart from the text, since a variable set to an empty string and one not set at all
    // have to be restored differently.
    hadDataHome = old != nullptr;
    ::setenv("XDG_DATA_HOME", folder.file(".data").c_str(), 1);
    // Each test is a run of the program of its own.
    UI::PresetWindowBase::forgetUseTimeFailureNotice();
  }
  // Runs after a failed ASSERT as well, because that only returns from the test body. It also
  // undoes a second setenv made inside a test, such as the one that blocks the trash.
  ~PresetWindowTest() override {
    if (hadDataHome)
      ::setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }

  // A press on the explorer's row of path, as the user's click.
  void choose(TestPresetWindow& w, const std::string& path) {
    // The row must be in the tree already, so tests expand the folders before they choose a nested
    // file. A failed ASSERT leaves only this helper; the calling test goes on.
    const auto row = w.explorer->findRow(S(path));
    ASSERT_TRUE(row.valid()) << path;
    // Must come before y is worked out, because y counts from the first visible row, and scrolling
    // changes that row.
    w.explorer->scrollToRow(row.get());
    // Row 7 with row 4 at the top gives 3 * kRowHeight + 5, a point just below the row's upper
    // edge. Both indices are cast to int before the subtraction so that it is done in signed
    // numbers.
    const int y = (static_cast<int>(row.get()) - static_cast<int>(w.explorer->getFirstVisibleRow())) *
                      UI::FileExplorerView::kRowHeight + 5;
    w.explorer->onMouseLeftPress(UI::Point(60, y), 0);
    w.explorer->onMouseLeftRelease(UI::Point(60, y), 0);
  }
  // Calls the button's own click and sends no mouse event, so these tests do not depend on where a
  // button lies or on what covers it.
  static void click(UI::Window* button) { ASSERT_NE(nullptr, dynamic_cast<UI::Button*>(button)); dynamic_cast<UI::Button*>(button)->click(); }
  static std::string text(UI::Window* edit) { return dynamic_cast<UI::Edit*>(edit)->getText().StdString(); }

  std::string oldDataHome;
  // Chooses between setenv and unsetenv in the destructor.
  bool hadDataHome = false;
};

TEST_F(PresetWindowTest, CompareTwiceReturnsToTheEditsAndTheStoredPresetInBetween) {
  const std::string warm = savePreset("Warm.xml");
  const Preset::ParamKey key = editableParam();
  ASSERT_FALSE(key.first.IsEmpty());
  // Read before the edit, so it is the value that the first Compare has to bring back.
  const std::string stored = liveValue(key);
  auto w = makeWindow();
  choose(*w, warm);
  EXPECT_EQ(S(warm), hub.getGlobalPresetName());
  EXPECT_FALSE(w->isModified());

  ASSERT_TRUE(edit(key));
  const std::string edited = liveValue(key);
  ASSERT_TRUE(w->isModified());
  // The explorer holds the path of the modified preset as an optional; it has to name the chosen
  // file here, not just be set.
  EXPECT_EQ(std::optional<String>(S(warm)), w->explorer->modifiedPath);
  EXPECT_TRUE(w->getUpdateButton()->isEnabled());

  // Compare is a toggle: this press puts the stored preset in the live settings and sets the edits
  // aside, and the next one swaps them back.
  click(w->getCompareButton());
  EXPECT_FALSE(w->isModified());
  EXPECT_EQ(stored, liveValue(key));
  click(w->getCompareButton());
  EXPECT_TRUE(w->isModified());
  EXPECT_EQ(edited, liveValue(key));
  // A second round, so the values go edited, stored, edited, stored, edited. An edit lost while
  // being set aside again would show only here.
  click(w->getCompareButton());
  click(w->getCompareButton());
  EXPECT_EQ(edited, liveValue(key));
}

// Showing the undocked window again must not overwrite the edits that
// Compare set aside under "<Working Settings>" with the stored preset.
TEST_F(PresetWindowTest, ShowingTheUndockedWindowAgainKeepsTheEditsCompareSetAside) {
  const std::string warm = savePreset("Warm.xml");
  const Preset::ParamKey key = editableParam();
  ASSERT_FALSE(key.first.IsEmpty());
  const std::string stored = liveValue(key);
  auto w = makeWindow(false);
  choose(*w, warm);
  ASSERT_TRUE(edit(key));
  const std::string edited = liveValue(key);
  click(w->getCompareButton());
  ASSERT_EQ(stored, liveValue(key));

  // Hiding and showing happens while the stored preset is live. If showing captured the live
  // settings as working settings, the next Compare would return the stored value instead of the
  // edit.
  w->setVisible(false);
  w->showPresetWindow();
  EXPECT_FALSE(w->isModified());
  click(w->getCompareButton());
  EXPECT_TRUE(w->isModified());
  EXPECT_EQ(edited, liveValue(key));
}

TEST_F(PresetWindowTest, ChoosingAnotherPresetKeepsTheEditsAsWorkingSettings) {
  const std::string a = savePreset("A.xml");
  const std::string b = savePreset("Bank/B.xml");
  const Preset::ParamKey key = editableParam();
  auto w = makeWindow();
  // Bank/B.xml has a row to click only once its folder is open.
  w->explorer->expandOrCollapseAll(1);
  std::vector<std::string> loaded;
  // Both signals append to one list, so the check at the end covers their order relative to each
  // other as well as their arguments.
  w->presetLoaded.connect([&](const String& n) { loaded.push_back(n.StdString()); });
  w->presetLoadedFromFolder.connect(
      [&](const String& f, const String& n) { loaded.push_back(f.StdString() + "/" + n.StdString()); });
  choose(*w, a);
  ASSERT_TRUE(edit(key));
  // Taken as a record rather than as text, so that it can be compared with the working settings by
  // the presets' own equality.
  const Preset::ParamRecord edited = Preset::capturePresetData(*dsp).params.at(key);
  choose(*w, b);
  EXPECT_FALSE(w->isModified());
  EXPECT_EQ(std::nullopt, w->explorer->modifiedPath);
  Preset::PresetData kept;
  // Each side is cut down to the one edited parameter, so differences elsewhere in the settings
  // cannot decide the comparison.
  kept.params.emplace(key, w->getWorkingSettings()->getData().params.at(key));
  Preset::PresetData expected;
  expected.params.emplace(key, edited);
  EXPECT_TRUE(Preset::ArePresetDataEqual(expected, kept, false));
  EXPECT_EQ(S(b), hub.getGlobalPresetName());
  // A preset directly in the preset folder is announced with that folder's own name. Its name
  // differs from run to run, so it is taken from the path.
  const std::string top = std::filesystem::path(folder.path).filename().string();
  // Each choice gives the bare name first and then the folder with the name, both without the
  // extension.
  EXPECT_EQ((std::vector<std::string>{"A", top + "/A", "B", "Bank/B"}), loaded);
}

TEST_F(PresetWindowTest, AddMakesNewPreset4AndMakesItCurrent) {
  // The unnumbered name, 2 and 3 are taken, so the next free one is 4.
  for (const char* n : {"New Preset.xml", "New Preset 2.xml", "New Preset 3.xml"}) savePreset(n);
  auto w = makeWindow();
  // Starts from an edited preset, to show that Add leaves the new file current and unmodified
  // although the one before it had unsaved edits.
  choose(*w, folder.file("New Preset 2.xml"));
  ASSERT_TRUE(edit(editableParam()));
  ASSERT_TRUE(w->isModified());
  click(w->getAddButton());
  EXPECT_TRUE(std::filesystem::exists(folder.file("New Preset 4.xml")));
  EXPECT_EQ(S(folder.file("New Preset 4.xml")), hub.getGlobalPresetName());
  EXPECT_FALSE(w->isModified());
  EXPECT_TRUE(w->reported.empty());

  // Named in the rename that follows: the renamed file is current and saved.
  std::vector<String> renamed;
  w->presetFileRenamed.connect([&](const String& p) { renamed.push_back(p); });
  // Answers the rename that Add starts. The file would have been called New Preset 5, so that name
  // must be gone once it has become Mine.
  w->explorer->renameTo = S("Mine");
  click(w->getAddButton());
  EXPECT_FALSE(std::filesystem::exists(folder.file("New Preset 5.xml")));
  EXPECT_TRUE(std::filesystem::exists(folder.file("Mine.xml")));
  EXPECT_EQ(std::vector<String>{S(folder.file("Mine.xml"))}, renamed);
  EXPECT_EQ(S(folder.file("Mine.xml")), hub.getGlobalPresetName());
  EXPECT_NE(std::string::npos, readText(folder.file("Mine.xml")).find("LastModified"));
}

TEST_F(PresetWindowTest, NewFolderIsEnabledBelowTwentyTopLevelEntries) {
  // Ten files and nine folders make 19 top-level entries, one below the limit. Files and folders
  // count alike.
  for (int i = 0; i < 10; ++i) savePreset("p" + std::to_string(i) + ".xml");
  for (int i = 0; i < 9; ++i) std::filesystem::create_directories(folder.file("f" + std::to_string(i)));
  auto w = makeWindow();
  EXPECT_TRUE(w->getNewFolderButton()->isEnabled());  // 19
  click(w->getNewFolderButton());                     // the 20th
  EXPECT_TRUE(std::filesystem::exists(folder.file("New Folder")));
  EXPECT_FALSE(w->getNewFolderButton()->isEnabled());
}

TEST_F(PresetWindowTest, ASaveIntoAReadOnlyFolderIsReportedAndUpdateStaysEnabled) {
  const std::string locked = savePreset("locked/Warm.xml");
  auto w = makeWindow();
  w->explorer->expandOrCollapseAll(1);
  choose(*w, locked);
  ASSERT_TRUE(edit(editableParam()));
  ASSERT_TRUE(w->getUpdateButton()->isEnabled());
  // Read after the choice, because choosing a preset stamps its use time into the file and so
  // changes the text.
  const std::string before = readText(locked);
  // Locked only now: with the folder locked before the choice, the failed use-time stamp would be
  // reported too and the count below would be 2 instead of 1.
  refuseWrites(folder.file("locked"), {"Warm.xml"});

  click(w->getUpdateButton());
  ASSERT_EQ(1u, w->reported.size());
  EXPECT_EQ(S(locked), w->reported[0].first);
  EXPECT_NE(std::string::npos, w->reported[0].second.StdString().find("Unable to save")) << w->reported[0].second.CStr();
  // A failed save must leave the preset modified, or the user would lose both the warning and the
  // button needed to try again.
  EXPECT_TRUE(w->isModified());
  EXPECT_TRUE(w->getUpdateButton()->isEnabled());
  EXPECT_EQ(std::optional<String>(S(locked)), w->explorer->modifiedPath);
  EXPECT_EQ(before, readText(locked));

  // A comment that cannot be written is reported the same way.
  dynamic_cast<UI::Edit*>(w->getCommentEdit())->setText(S("bright"));
  // One report from Update and one from the comment: a failed save of the user's own is reported
  // each time.
  EXPECT_EQ(2u, w->reported.size());
}

TEST_F(PresetWindowTest, AReadOnlyPresetLoadsButIsNeverRewritten) {
  // Read-only is an attribute inside the preset here; the file itself stays writable, so only the
  // window's own checks keep it unchanged.
  const std::string fixed = savePreset("Fixed.xml", {{"ReadOnly", "1"}, {"Comments", "shipped"}});
  // Read before the choice, so the comparison at the end also proves that loading did not stamp a
  // use time.
  const std::string before = readText(fixed);
  const Preset::ParamKey key = editableParam();
  auto w = makeWindow();
  choose(*w, fixed);
  EXPECT_EQ(S(fixed), hub.getGlobalPresetName());
  EXPECT_EQ("shipped", text(w->getCommentEdit()));
  EXPECT_FALSE(w->getDeleteButton()->isEnabled());
  EXPECT_FALSE(w->getCommentEdit()->isEnabled());

  ASSERT_TRUE(edit(key));
  EXPECT_TRUE(w->isModified());
  EXPECT_FALSE(w->getUpdateButton()->isEnabled());
  // The edit counts as modified, yet the explorer marks no file, in step with the disabled Update
  // button.
  EXPECT_EQ(std::nullopt, w->explorer->modifiedPath);
  // Called directly, past the disabled button, so the method itself has to refuse. The comment
  // field is set the same way in spite of being disabled.
  w->updatePreset();
  dynamic_cast<UI::Edit*>(w->getCommentEdit())->setText(S("mine"));
  EXPECT_EQ(before, readText(fixed));
  // Refusing is not a failed save, so nothing is reported.
  EXPECT_TRUE(w->reported.empty());
}

TEST_F(PresetWindowTest, RetypingTheSameCommentDoesNotSaveAgain) {
  const std::string warm = savePreset("Warm.xml");
  auto w = makeWindow();
  choose(*w, warm);
  // A prompt shown for a preset without a comment.
  EXPECT_EQ("[Click here to enter a comment]", text(w->getCommentEdit()));
  auto* edit = dynamic_cast<UI::Edit*>(w->getCommentEdit());
  edit->setText(S("airy"));
  EXPECT_NE(std::string::npos, readText(warm).find("airy"));
  // The appended XML comment is a marker: saving writes the file anew and drops it, so its
  // presence tells whether a save took place.
  writeText(warm, readText(warm) + "<!-- untouched -->");
  edit->setText(S("x"));
  edit->setText(S("airy"));  // a change: saved
  const std::string saved = readText(warm);
  EXPECT_EQ(std::string::npos, saved.find("untouched"));
  writeText(warm, saved + "<!-- untouched -->");
  // The field still holds the text last saved, so the handler must return without writing and the
  // second marker survives.
  w->onCommentEdited();  // the same text again
  EXPECT_NE(std::string::npos, readText(warm).find("untouched"));
}

TEST_F(PresetWindowTest, DeletingTheCurrentPresetFallsBackToWorkingSettings) {
  const std::string warm = savePreset("Warm.xml");
  auto w = makeWindow();
  choose(*w, warm);
  click(w->getDeleteButton());
  EXPECT_FALSE(std::filesystem::exists(warm));
  // The current name must not go on naming a deleted file, so hub and explorer both move to the
  // working settings.
  EXPECT_EQ(S("<Working Settings>"), hub.getGlobalPresetName());
  EXPECT_EQ(std::vector<String>{S("<Working Settings>")}, w->explorer->getSelectedFiles());
  EXPECT_FALSE(w->explorer->findRow(S(warm)).valid());
}

TEST_F(PresetWindowTest, ADeleteThatLeavesTheFileSaysSoAndKeepsTheSelection) {
  const std::string warm = savePreset("Warm.xml");
  auto w = makeWindow();
  choose(*w, warm);
  // No trash can be made under a data folder that is a file.
  writeText(folder.file("blocker"), "x");
  ::setenv("XDG_DATA_HOME", folder.file("blocker").c_str(), 1);
  click(w->getDeleteButton());
  // When the move to the trash fails, the file stays where it is; it is not erased for good
  // instead.
  EXPECT_TRUE(std::filesystem::exists(warm));
  ASSERT_EQ(1u, w->explorer->failures.size());
  EXPECT_NE(std::string::npos, w->explorer->failures[0].StdString().find(warm));
  EXPECT_EQ(S(warm), hub.getGlobalPresetName());
  EXPECT_EQ(std::vector<String>{S(warm)}, w->explorer->getSelectedFiles());

  // Declined: nothing said, nothing changed.
  w->explorer->answer = false;
  click(w->getDeleteButton());
  EXPECT_EQ(1u, w->explorer->failures.size());
  EXPECT_EQ(S(warm), hub.getGlobalPresetName());
}

TEST_F(PresetWindowTest, ControlsSitWhereTheAttachedAndUndockedLayoutsPutThem) {
  // The explorer point is its top left corner, column is the left edge of the button column, help
  // is the help button's left edge, and bottom is the top edge shared by the lowest row of
  // buttons.
  struct Case {
    bool attached;
    int width, height;
    UI::Point explorer;
    int explorerWidth, column, help, bottom;
  };
  for (const Case c : {Case{true, 471, 318, {7, 57}, 380, 397, 372, 291},
                       Case{false, 722, 328, {10, 25}, 627, 647, 622, 300}}) {
    auto w = makeWindow(c.attached);
    w->setBounds(0, 0, c.width, c.height);
    w->layoutWidgets();
    const UI::Rect e = w->explorer->getRect();
    EXPECT_EQ(c.explorer.x, e.left) << c.attached;
    EXPECT_EQ(c.explorer.y, e.top) << c.attached;
    EXPECT_EQ(c.explorerWidth, e.width()) << c.attached;
    // The height is a whole number of rows, so the last row shown is not cut off.
    EXPECT_EQ(0, e.height() % UI::FileExplorerView::kRowHeight) << c.attached;
    EXPECT_EQ(c.column, w->getAddButton()->getRect().left) << c.attached;
    EXPECT_EQ(e.top, w->getAddButton()->getRect().top) << c.attached;
    // Buttons follow each other 25 pixels apart and New Folder takes the fifth place: 57 + 100 =
    // 157 attached, 25 + 100 = 125 undocked.
    EXPECT_EQ(e.top + 4 * 25, w->getNewFolderButton()->getRect().top) << c.attached;
    EXPECT_EQ(c.column, w->getCloseButton()->getRect().left) << c.attached;
    EXPECT_EQ(c.help, w->getHelpButton()->getRect().left) << c.attached;
    for (UI::Window* b : {w->getCloseButton(), w->getHelpButton(), w->getChangeFolderButton(), w->getAttachmentButton()})
      EXPECT_EQ(c.bottom, b->getRect().top) << c.attached << " " << b->getName().StdString();
    EXPECT_EQ(e.top + e.height() + 5, w->getCommentEdit()->getRect().top) << c.attached;
    EXPECT_EQ(48, w->getCommentEdit()->getHeight());
  }
}

TEST_F(PresetWindowTest, ANewWindowSortsByNameWhateverTheLastOneChose) {
  {
    auto w = makeWindow();
    // The group's choice and the explorer's mode are both moved off 0, so that either one carried
    // over to the next window would show. The block destroys this window first.
    w->getSortGroup()->select(2);
    w->onSortModeChanged(2);
    EXPECT_EQ(2u, w->explorer->getSortMode());
  }
  auto w = makeWindow();
  EXPECT_EQ(0u, w->getSortGroup()->getSelectedId().get());
  EXPECT_EQ(0u, w->explorer->getSortMode());
  std::vector<UI::Window*> radios;
  w->getSortGroup()->getButtonsByIndex(radios);
  ASSERT_EQ(3u, radios.size());
  EXPECT_EQ("Alpha Sort Radio Button", radios[0]->getName().StdString());
}

TEST_F(PresetWindowTest, DockUndockAsksForTheOtherPlaceAndTheCaptionFollows) {
  auto w = makeWindow(true);
  std::vector<bool> asked;
  w->attachRequested.connect([&](bool a) { asked.push_back(a); });
  auto* button = dynamic_cast<UI::PushButton*>(w->getAttachmentButton());
  EXPECT_EQ("Undock", button->getCaptionText().StdString());
  click(button);
  // The button only asks, passing the place wanted: false for undocked. The window itself changes
  // when its owner answers with setAttached.
  EXPECT_EQ(std::vector<bool>{false}, asked);
  w->setAttached(false);
  EXPECT_EQ("Dock", button->getCaptionText().StdString());
  EXPECT_FALSE(w->isAttached());
  // The default passed is true, so false can only come from a stored preference.
  EXPECT_FALSE(prefs.GetBool(S("PresetAttached"), true));
}

TEST_F(PresetWindowTest, TheWindowsOwnCommentTextsAreNeverSavedAsAComment) {
  // The current preset's path stops naming a readable file while another
  // preset is still selected: the comment field then shows an error text,
  // which must not end up in the selected preset.
  struct Case {
    const char* what;
    std::function<void(TestPresetWindow&, const std::string& warm)> act;
  };
  const Case cases[] = {
      {"renamed in the tree, then Close",
       [&](TestPresetWindow& w, const std::string& warm) {
         // The explorer takes this as the new name. After the rename the file Warm.xml is gone,
         // and Close runs while the comment field may still hold unsaved text.
         w.explorer->renameTo = S("Cool");
         w.explorer->renamePath(S(warm), true);
         click(w.getCloseButton());
       }},
      {"restored state names a preset that is gone",
       [&](TestPresetWindow& w, const std::string&) {
         hub.setGlobalPreset(S(folder.file("Gone.xml")), w.getWorkingSettings());
       }},
  };
  for (const Case& c : cases) {
    // The cases share one folder, and a Cool.xml left by the first would stand in the way of later
    // checks.
    for (const char* n : {"Warm.xml", "Cool.xml"}) std::filesystem::remove(folder.file(n));
    const std::string warm = savePreset("Warm.xml", {{"Comments", "airy"}});
    auto w = makeWindow();
    choose(*w, warm);
    ASSERT_EQ("airy", text(w->getCommentEdit())) << c.what;
    c.act(*w, warm);
    for (const char* n : {"Warm.xml", "Cool.xml"}) {
      const std::string saved = readText(folder.file(n));
      // Only one of the two names exists after a case; the absent one reads as empty and is
      // skipped.
      if (saved.empty()) continue;
      EXPECT_NE(std::string::npos, saved.find("Comments=\"airy\"")) << c.what << ": " << n;
      EXPECT_EQ(std::string::npos, saved.find("invalid preset")) << c.what << ": " << n;
    }
    EXPECT_TRUE(w->reported.empty()) << c.what;
  }
}

TEST_F(PresetWindowTest, ARestoredPresetStateMovesTheSelectionToItsPreset) {
  // Undo or a host recall replaces the names in the set's preset state.
  auto* composite = dynamic_cast<DSP::CompositeElement*>(set.set().GetElementPointer(S("Preset State")));
  ASSERT_NE(nullptr, composite);
  // The state sits one level down: the composite and its child carry the same name.
  const auto child = composite->GetChildren().find(S("Preset State"));
  ASSERT_NE(composite->GetChildren().end(), child);
  auto* state = dynamic_cast<DSP::PresetState::PresetState*>(child->second.element.get());
  ASSERT_NE(nullptr, state);
  hub.setPresetState(state);

  const std::string warm = savePreset("Warm.xml", {{"Comments", "airy"}});
  const std::string cool = savePreset("Cool.xml", {{"Comments", "dark"}});
  auto w = makeWindow();
  choose(*w, warm);
  // The name is switched only to obtain bytes that hold Cool. It is then set back to Warm, so that
  // SetExtraBytes makes a real change, as a recall would.
  state->globalPresetName = S(cool);
  std::vector<uint8_t> bytes(state->GetExtraBytesSize());
  state->GetExtraBytes(bytes.data());
  state->globalPresetName = S(warm);
  state->SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));

  EXPECT_EQ(S(cool), hub.getGlobalPresetName());
  EXPECT_EQ(std::vector<String>{S(cool)}, w->explorer->getSelectedFiles());
  EXPECT_EQ("dark", text(w->getCommentEdit()));
}

TEST_F(PresetWindowTest, RenamingTheCurrentPresetOrItsFolderKeepsItCurrent) {
  struct Case {
    const char* what;
    const char* renamed;  // relative to the preset folder
    bool folder;
  };
  for (const Case c : {Case{"file", "Bank/Cool.xml", false}, Case{"folder", "Shelf/Warm.xml", true}}) {
    // Clears what the previous case left, so that Bank can be renamed to Shelf without meeting an
    // existing folder.
    std::filesystem::remove_all(folder.file("Bank"));
    std::filesystem::remove_all(folder.file("Shelf"));
    const std::string warm = savePreset("Bank/Warm.xml", {{"Comments", "airy"}});
    auto w = makeWindow();
    w->explorer->expandOrCollapseAll(1);
    choose(*w, warm);
    // The new name is given without extension: Bank/Warm.xml becomes Bank/Cool.xml in the file
    // case, and Shelf/Warm.xml through its folder in the other.
    w->explorer->renameTo = S(c.folder ? "Shelf" : "Cool");
    w->explorer->renamePath(S(c.folder ? folder.file("Bank") : warm), true);
    // The checks come after Close, so they also catch anything closing might do under the old
    // path.
    click(w->getCloseButton());
    const std::string now = folder.file(c.renamed);
    ASSERT_TRUE(std::filesystem::exists(now)) << c.what;
    EXPECT_EQ(S(now), hub.getGlobalPresetName()) << c.what;
    EXPECT_EQ(std::vector<String>{S(now)}, w->explorer->getSelectedFiles()) << c.what;
    EXPECT_EQ("airy", text(w->getCommentEdit())) << c.what;
    EXPECT_TRUE(w->getDeleteButton()->isEnabled()) << c.what;
  }
}

TEST_F(PresetWindowTest, AFailedUseTimeOrRenameSaveIsReportedWithItsPath) {
  // A folder in place of the temporary file stops the save of that file only.
  struct Case {
    const char* what;
    const char* blocked;  // the file whose save fails
    bool rename;
  };
  for (const Case c : {Case{"LastUsed", "Warm.xml", false}, Case{"rename", "Cool.xml", true}}) {
    // The blocking folders are removed too, otherwise the first case would still stop the saves of
    // Warm.xml in the second.
    for (const char* n : {"Warm.xml", "Cool.xml", "Warm.xml.tmp~", "Cool.xml.tmp~"})
      std::filesystem::remove_all(folder.file(n));
    const std::string warm = savePreset("Warm.xml");
    auto w = makeWindow();
    // For the rename the choice must succeed first; for the use time the choice is itself the save
    // that has to fail, so it waits until the file is blocked.
    if (c.rename) choose(*w, warm);
    std::filesystem::create_directories(folder.file(std::string(c.blocked) + ".tmp~"));
    if (c.rename) {
      w->explorer->renameTo = S("Cool");
      w->explorer->renamePath(S(warm), true);
    } else {
      choose(*w, warm);
    }
    ASSERT_EQ(1u, w->reported.size()) << c.what;
    // In the rename case this is the new path: the file has already moved to Cool.xml when its
    // save fails.
    EXPECT_EQ(S(folder.file(c.blocked)), w->reported[0].first) << c.what;
    EXPECT_NE(std::string::npos, w->reported[0].second.StdString().find("Unable to save")) << c.what;
  }
}

// In a folder the user cannot write, every click on a preset fails to stamp
// its use time: the first failure is shown, the later ones in this run of
// the program, in any preset window, are only counted. A save the user asks
// for is still shown each time.
TEST_F(PresetWindowTest, AUseTimeThatCannotBeWrittenIsShownOncePerRun) {
  const std::string warm = savePreset("locked/Warm.xml"), cool = savePreset("locked/Cool.xml");
  refuseWrites(folder.file("locked"), {"Warm.xml", "Cool.xml"});
  auto w = makeWindow();
  w->explorer->expandOrCollapseAll(1);
  // Three failed stamps: the first is reported and the other two only raise the count, even for
  // cool, whose own first failure it is.
  for (const std::string& path : {warm, cool, warm}) choose(*w, path);
  ASSERT_EQ(1u, w->reported.size());
  EXPECT_EQ(S(warm), w->reported[0].first);
  EXPECT_NE(std::string::npos, w->reported[0].second.StdString().find("not shown again"));
  EXPECT_EQ(2u, UI::PresetWindowBase::getUseTimeFailuresNotShown());
  EXPECT_EQ(2u, w->getSaveFailures().size()) << "the quiet ones are kept";
  // The first window is gone before the next is made, so whatever still silences the notice is
  // kept outside the windows.
  w.reset();

  auto again = makeWindow();
  again->explorer->expandOrCollapseAll(1);
  choose(*again, cool);
  EXPECT_TRUE(again->reported.empty()) << "a new preset window is the same run";
  // The count goes on from 2, since it belongs to the class and not to one window.
  EXPECT_EQ(3u, UI::PresetWindowBase::getUseTimeFailuresNotShown());
  // Update needs a modified preset. Its failure is reported although use-time failures are silent
  // by now.
  ASSERT_TRUE(edit(editableParam()));
  click(again->getUpdateButton());
  ASSERT_EQ(1u, again->reported.size()) << "an update the user asked for";
  EXPECT_EQ(S(cool), again->reported[0].first);
  ::chmod(folder.file("locked").c_str(), 0755);
}

}  // namespace
