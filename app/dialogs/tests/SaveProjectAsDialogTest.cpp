/*
 * Checks which folder and name the SaveProjectAs dialog starts with, what it carries from one
 * showing to the next, and when the folder reaches the preferences. A test sets up the preferences
 * and the project state first, then calls make(), then runs showings through show(), whose
 * callback plays the user while the dialog is up. The result of show() tells an accepted showing
 * from a cancelled or closed one. One dialog object serves several showings, so values it holds
 * between them can be compared with what was stored.
 */
#include "app/dialogs/SaveProjectAsDialog.h"

#include <string>
#include <vector>

#include "app/dialogs/tests/ProjectDialogTestSupport.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace {

using projdlg_test::S;
using projdlg_test::expectButtons;
using projdlg_test::expectTexts;
using projdlg_test::str;
using State = TavroApp::TavroProject::State;
using UI::Dialog::SaveProjectAs;

class SaveProjectAsDialogTest : public projdlg_test::Fixture {
 protected:
  // Call this after filling prefs and preparing the project: the dialog's folder is expected to be
  // right as soon as it is built. A further call replaces the dialog pointer, which this class
  // does not delete.
  SaveProjectAs* make() {
    UI::Frame* frame = newFrame();
    dialog = new SaveProjectAs(frame, nullptr, project.get(), &prefs);
    putInShell(frame, dialog, "Save Project As...");
    return dialog;
  }
  std::string stored() const {
    auto it = prefs.strings.find("LastProjectSaveFolder");
    return it == prefs.strings.end() ? std::string("<none>") : str(it->second);
  }
  std::string shownPath() const { return str(dialog->getPathText()->getText()); }

  SaveProjectAs* dialog = nullptr;
};

TEST_F(SaveProjectAsDialogTest, StartsWithTheStoredFolderAndItsWidgets) {
  prefs.strings["LastProjectSaveFolder"] = S("/srv/a/");
  make();
  EXPECT_EQ(dialog->getProject(), project.get());
  EXPECT_EQ(str(dialog->saveFolder.GetPathString()), "/srv/a/");
  EXPECT_EQ(shownPath(), "/srv/a/");
  EXPECT_EQ(str(dialog->projectName), "Untitled Project");
  EXPECT_EQ(str(dialog->getName()), "Save Project Copy Window");
  EXPECT_EQ(dialog->getSize(), UI::Size(450, 155));
  EXPECT_EQ(dialog->getDarkBackgroundSize(), UI::Size(440, 100));
  EXPECT_EQ(str(dialog->getLayoutName()), "Layout_SaveProjectCopyWindow");
  expectButtons(dialog, {{dialog->getSaveButton(), "Save Button", "Save", UI::ButtonOptionCheck},
                 {dialog->getCancelButton(), "Cancel Button", "Cancel", UI::ButtonOptionCross},
                 {dialog->getHelpButton(), "Help Button", "Help", UI::ButtonOptionHelp},
                 {dialog->getSetPathButton(), "Update Project Path Button", "Set path...", UI::ButtonOptionNone}});
  const unsigned textColor = canvas->getPaletteColor(String("DialogTextColor")).get();
  expectTexts(textColor, {{dialog->getNameLabel(), "Project Name Label", "Project Name:"},
               {dialog->getPathLabel(), "Project Path Label", "Project Path:"},
               {dialog->getMessage(), "Message", "Save a project folder containing all your audio files and settings?"}});
  EXPECT_EQ(str(dialog->getNameEditBox()->getName()), "Project Name Edit Box");

  const std::vector<UI::Window*> placed = {
      dialog->getSaveButton(), dialog->getCancelButton(), dialog->getSetPathButton(), dialog->getHelpButton(),
      dialog->getNameEditBox(), dialog->getPathLabel(),   dialog->getNameLabel(),     dialog->getPathText(),
      dialog->getMessage()};
  // Takes the full list of child windows, so a widget added to the dialog has to be added here to
  // have its placement checked.
  projdlg_test::expectPlacedApart(dialog, placed);
  EXPECT_EQ(dialog->getPathText()->getWidth(), 200);
}

TEST_F(SaveProjectAsDialogTest, WithoutAStoredFolderTheDocumentsFolderIsShortenedToFit) {
  make();
  EXPECT_EQ(str(dialog->saveFolder.GetPathString()), documents);
  const UI::Text* path = dialog->getPathText();
  EXPECT_LE(path->measureTextWidth(path->getText()), 200);
  // The documents path depends on where the test runs, so it may or may not fit in 200 pixels. A
  // longer one must contain the UTF-8 ellipsis (U+2026); a shorter one must be shown unchanged.
  if (path->measureTextWidth(S(documents)) > 200)
    EXPECT_NE(shownPath().find("\xE2\x80\xA6"), std::string::npos) << shownPath();
  else
    EXPECT_EQ(shownPath(), documents);
  // "Documents/" has 10 characters. Shortening must keep the end of the path, so the last folder
  // stays readable.
  EXPECT_EQ(shownPath().substr(shownPath().size() - 10), "Documents/");
}

// A saved project proposes "<name> Copy" at every showing, whatever was typed
// before; an untitled one keeps the last name the dialog held.
TEST_F(SaveProjectAsDialogTest, EachShowingProposesTheNameFromTheProjectState) {
  const struct {
    State state;
    const char* first;
    const char* second;  // after "Typed" was confirmed and the showing cancelled
  } cases[] = {
      {State::Saved, "Mix Copy", "Mix Copy"},
      {State::SavedModified, "Mix Copy", "Mix Copy"},
      {State::Untitled, "Untitled Project", "Typed"},
      {State::UntitledModified, "Untitled Project", "Typed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.state));
    const bool saved = c.state == State::Saved || c.state == State::SavedModified;
    // Read before the project is touched: a project already in a saved state is kept, and
    // makeProject() runs just when the row needs one and the current project is not saved.
    const State now = project->getState();
    if (!saved)
      project->newUntitledProject();
    else if (now != State::Saved && now != State::SavedModified)
      makeProject();
    // Sets the row's exact state, including the modified variants, after the project itself has
    // been prepared.
    project->setState(c.state);
    make();
    EXPECT_FALSE(show([&] {
      EXPECT_EQ(str(dialog->projectName), c.first);
      EXPECT_EQ(str(dialog->getNameEditBox()->getText()), c.first);
      typeInto(dialog->getNameEditBox(), "Typed");
      click(dialog->getCancelButton());
    }));
    // The same dialog is shown again. For a saved project "Typed" must give way to "Mix Copy"; for
    // an untitled one it must come back. This showing ends by closing the shell instead of by
    // Cancel, and counts as not accepted too.
    EXPECT_FALSE(show([&] {
      EXPECT_EQ(str(dialog->projectName), c.second);
      EXPECT_EQ(str(dialog->getNameEditBox()->getText()), c.second);
      closeShell();
    }));
    // Ends this row's shell before make() builds the next dialog. The UntitledModified row thus
    // begins with "Untitled Project" although the row before typed another name.
    shell.reset();
  }
}

// The chosen folder stays for later showings, also after a cancel; only an
// accepted showing stores it. The chooser starts at the dialog's folder.
TEST_F(SaveProjectAsDialogTest, TheChosenFolderStaysButOnlyAnAcceptStoresIt) {
  makeFolder(documents + "Copies");
  makeFolder(documents + "Copies/Older");
  makeProject();
  make();
  EXPECT_FALSE(show([&] {
    // The answer must be in place before the click that opens the chooser. The first argument is
    // the folder the chooser should start in, the second the one picked below it.
    answerChooser(documents, "Copies");
    click(dialog->getSetPathButton());
    EXPECT_EQ(shownPath(), fitted(dialog->getPathText(), documents + "Copies/", 200));
    click(dialog->getCancelButton());
  }));
  // The cancelled showing changed saveFolder but must leave the preference unwritten.
  EXPECT_EQ(stored(), "<none>");
  EXPECT_TRUE(show([&] {
    EXPECT_EQ(str(dialog->saveFolder.GetPathString()), documents + "Copies/");
    answerChooser(documents + "Copies/", "Older");
    click(dialog->getSetPathButton());
    answerChooser(documents + "Copies/Older/", "");
    click(dialog->getSetPathButton());
    // Return accepts the showing, which is what makes show() give true and the folder get stored.
    pressReturn();
  }));
  EXPECT_EQ(str(dialog->saveFolder.GetPathString()), documents + "Copies/Older/");
  EXPECT_EQ(str(dialog->projectName), "Mix Copy");
  EXPECT_EQ(stored(), documents + "Copies/Older/");
}

TEST_F(SaveProjectAsDialogTest, TabOrderStartsAtTheFolderWithTheFocusOnSave) {
  make();
  EXPECT_TRUE(show([&] {
    const std::vector<UI::Window*> order = {dialog->getSetPathButton(), dialog->getNameEditBox(),
                                            dialog->getSaveButton(), dialog->getCancelButton(),
                                            dialog->getHelpButton()};
    EXPECT_EQ(dialogFrame()->getTabOrder(), order);
    EXPECT_EQ(dialogFrame()->getFocusWindow(), dialog->getSaveButton());
    // Help must leave the dialog running: the Save click after it is what ends the showing as
    // accepted.
    click(dialog->getHelpButton());
    EXPECT_EQ(helpRequests, 1);
    click(dialog->getSaveButton());
  }));
}

}  // namespace
