/*
 * Checks a new project dialog from its defaults to the values it leaves behind, mostly by showing
 * it in a modal shell and acting as the user would. A test calls make() and passes show() a script
 * that runs inside the modal loop, where it types, clicks and finally ends the showing. show()
 * returns true for an accepted showing and false for a cancelled or closed one. The results are
 * then read from the dialog's public values and from the in-memory preferences, which receive the
 * folder only on accept.
 */
#include "app/dialogs/NewProjectDialog.h"

#include <string>
#include <vector>

#include "app/dialogs/tests/ProjectDialogTestSupport.h"
#include "controller/ParamMemory.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace {

using projdlg_test::S;
using projdlg_test::expectButtons;
using projdlg_test::expectTexts;
using projdlg_test::str;
using UI::Dialog::NewProject;

// Adds the dialog under test to the shared fixture, which supplies the shell, the canvas, the
// preferences and the scripted input.
class NewProjectDialogTest : public projdlg_test::Fixture {
 protected:
  // The dialog takes its folder from the preferences while it is built, so a test that wants a
  // stored folder must set it before this call. A test that calls it again resets the shell first.
  NewProject* make() {
    UI::Frame* frame = newFrame();
    dialog = new NewProject(frame, nullptr, &prefs);
    putInShell(frame, dialog, "New Project");
    return dialog;
  }
  std::string stored() const {
    auto it = prefs.strings.find("LastProjectSaveFolder");
    return it == prefs.strings.end() ? std::string("<none>") : str(it->second);
  }
  std::string shownPath() const { return str(dialog->getPathText()->getText()); }
  // The folder as the path text shows it, whole in its tool tip.
  std::string showing(const std::string& folder) const {
    // The tool tip is checked here, so each caller also proves that the whole folder is kept while
    // the returned text may be a shortened one.
    EXPECT_EQ(str(dialog->getPathText()->getProperty<String>("ToolTip").value_or(String())), folder);
    return fitted(dialog->getPathText(), folder, 330);
  }

  NewProject* dialog = nullptr;
};

TEST_F(NewProjectDialogTest, StartsWithTheDefaultsAndItsWidgets) {
  make();
  EXPECT_EQ(dialog->samplingRate, 44100.0f);
  // No folder is stored in the preferences yet, so the documents folder is the default.
  EXPECT_EQ(str(dialog->saveFolder.GetPathString()), documents);
  EXPECT_EQ(str(dialog->projectName), "Untitled Project");
  EXPECT_EQ(str(dialog->getName()), "New Project Dialog");
  EXPECT_EQ(dialog->getSize(), UI::Size(470, 205));
  EXPECT_EQ(dialog->getDarkBackgroundSize(), UI::Size(460, 150));
  EXPECT_EQ(str(dialog->getLayoutName()), "Layout_NewProjectWindow");

  expectButtons(dialog, {{dialog->getSaveButton(), "Save Button", "Save", UI::ButtonOptionCheck},
                 {dialog->getCancelButton(), "Cancel Button", "Cancel", UI::ButtonOptionCross},
                 {dialog->getSetPathButton(), "Update Project Path Button", "Set path...", UI::ButtonOptionNone}});
  const unsigned textColor = canvas->getPaletteColor(String("DialogTextColor")).get();
  // The expected path goes through the label's own shortening, because the length of the documents
  // path depends on the home folder of the test run.
  expectTexts(textColor, {{dialog->getNameLabel(), "Project Name Label", "Project Name:"},
               {dialog->getPathLabel(), "Project Path Label", "Project Path:"},
               {dialog->getPathText(), "Project Path Text", fitted(dialog->getPathText(), documents, 330)}});
  EXPECT_EQ(dialog->getPathText()->getWidth(), 330);
  EXPECT_EQ(str(dialog->getPathText()->getProperty<String>("ToolTip").value_or(String())), documents);

  UI::SaffronEditBox* edit = dialog->getNameEditBox();
  EXPECT_EQ(str(edit->getName()), "Project Name Edit Box");
  EXPECT_EQ(str(edit->getText()), "Untitled Project");
  EXPECT_EQ(edit->getStyle(), UI::SaffronEditBox::Normal);
  EXPECT_EQ(edit->getProperty<unsigned int>("Background Color").get(),
            canvas->getPaletteColor(String("DialogFieldArea")).get());

  UI::TavroComboBox* box = dialog->getRateBox();
  EXPECT_EQ(str(box->getName()), "Sampling Rate Combobox");
  EXPECT_EQ(str(box->getLabelText()), "Sampling Rate:");
  std::vector<std::string> items;
  for (const String& item : box->getItems()) items.push_back(str(item));
  EXPECT_EQ(items, (std::vector<std::string>{"11025", "22050", "44100", "48000", "88200", "96000", "176400",
                                             "192000"}));
  // Item 2 is "44100", which matches the default sampling rate.
  EXPECT_EQ(box->getSelection().get(), 2u);
  EXPECT_TRUE(box->isEditable());
  // The range reaches beyond the list, whose ends are 11025 and 192000, since the box also takes
  // typed rates.
  EXPECT_EQ(box->valueRange.min, 1000.0f);
  EXPECT_EQ(box->valueRange.max, 1000000.0f);
  EXPECT_EQ(box->decimals, 0);
  // The box's parameter lives with the dialog.
  ASSERT_NE(box->getParam(), nullptr);
  // The parameter holds the index of the item and not the rate.
  EXPECT_EQ(box->getParam()->get(), 2u);
}

// The layout places every widget by its name, inside the dialog and apart
// from the others.
TEST_F(NewProjectDialogTest, TheLayoutPlacesEveryWidget) {
  make();
  // The order has no meaning here, as each widget is compared with all those before it.
  const std::vector<UI::Window*> placed = {dialog->getRateBox(),     dialog->getSaveButton(), dialog->getCancelButton(),
                                           dialog->getSetPathButton(), dialog->getNameEditBox(), dialog->getPathLabel(),
                                           dialog->getNameLabel(),   dialog->getPathText()};
  projdlg_test::expectPlacedApart(dialog, placed);
  // The width must stay at the 330 pixels for which the tests work out the shortened path.
  EXPECT_EQ(dialog->getPathText()->getWidth(), 330);
}

// A stored folder is taken as it is, also one that is gone; a long one is
// shown shortened in the middle with the whole text as its tool tip.
TEST_F(NewProjectDialogTest, TheStoredFolderIsShownUncheckedAndShortenedToFit) {
  const std::string gone = "/nonexistent/Old Albums/";
  // At 97 characters this is meant to be too wide for the 330 pixels, while the other folder fits
  // whole.
  const std::string longer = "/nonexistent/" + std::string(60, 'a') + "/Projects/Final Masters/";
  for (const std::string& folder : {gone, longer}) {
    SCOPED_TRACE(folder);
    prefs.strings["LastProjectSaveFolder"] = S(folder);
    make();
    EXPECT_EQ(str(dialog->saveFolder.GetPathString()), folder);
    const UI::Text* text = dialog->getPathText();
    EXPECT_EQ(str(text->getProperty<String>("ToolTip").value_or(String())), folder);
    EXPECT_LE(text->measureTextWidth(text->getText()), 330);
    if (folder == gone) {
      EXPECT_EQ(shownPath(), folder);
    } else {
      // The three bytes are the UTF-8 form of the single ellipsis character. With the start and
      // the end of the path checked as well, the cut must lie in the middle.
      EXPECT_NE(shownPath().find("\xE2\x80\xA6"), std::string::npos) << shownPath();
      EXPECT_EQ(shownPath().substr(0, 5), "/none");
      EXPECT_EQ(shownPath().substr(shownPath().size() - 8), "Masters/");
    }
    // Ends this dialog's shell before the next folder gets a dialog and a frame of its own.
    shell.reset();
  }
}

// Save or Return: the values the user left are read after the showing, the
// folder is stored with its trailing '/'. Each showing starts with the
// untitled name again, keeping the folder and the rate.
TEST_F(NewProjectDialogTest, AcceptKeepsTheUsersValuesAndStoresTheFolder) {
  makeFolder(documents + "Albums");
  make();
  EXPECT_TRUE(show([&] {
    // Save has the focus from the start, which is why a plain Return can accept the dialog.
    EXPECT_EQ(dialogFrame()->getFocusWindow(), dialog->getSaveButton());
    typeInto(dialog->getNameEditBox(), "Album One");
    // The answer must be queued before the click, because the chooser opens during the click and
    // waits for it.
    answerChooser(documents, "Albums");
    click(dialog->getSetPathButton());
    // Item 5 is "96000".
    dialog->getRateBox()->selectByUser(5);
    click(dialog->getSaveButton());
  }));
  EXPECT_EQ(str(dialog->projectName), "Album One");
  EXPECT_EQ(str(dialog->saveFolder.GetPathString()), documents + "Albums/");
  // showing() also checks the tool tip, so the label and its whole text are both known to follow
  // the chosen folder.
  EXPECT_EQ(shownPath(), showing(documents + "Albums/"));
  EXPECT_EQ(dialog->samplingRate, 96000.0f);
  EXPECT_EQ(stored(), documents + "Albums/");

  EXPECT_TRUE(show([&] {
    // The same dialog is shown again. The name is back at its default before the user does
    // anything, while folder and rate are checked after the showing.
    EXPECT_EQ(str(dialog->getNameEditBox()->getText()), "Untitled Project");
    EXPECT_EQ(str(dialog->projectName), "Untitled Project");
    pressReturn();
  }));
  EXPECT_EQ(str(dialog->projectName), "Untitled Project");
  EXPECT_EQ(str(dialog->saveFolder.GetPathString()), documents + "Albums/");
  EXPECT_EQ(dialog->samplingRate, 96000.0f);
  // One request came from the Save click and one from Return, as both take the same way to the
  // shell.
  EXPECT_EQ(acceptRequests, 2);
}

// Cancel stores nothing; what the showing changed stays for the next one,
// except the name.
TEST_F(NewProjectDialogTest, CancelStoresNothingAndTheNextShowingKeepsFolderAndRate) {
  makeFolder(documents + "Albums");
  make();
  EXPECT_FALSE(show([&] {
    typeInto(dialog->getNameEditBox(), "Song");
    // The value follows the edit at once and does not wait for Save.
    EXPECT_EQ(str(dialog->projectName), "Song");
    answerChooser(documents, "Albums");
    click(dialog->getSetPathButton());
    dialog->getRateBox()->selectByUser(3);
    click(dialog->getCancelButton());
  }));
  EXPECT_EQ(stored(), "<none>");
  EXPECT_FALSE(show([&] {
    EXPECT_EQ(str(dialog->getNameEditBox()->getText()), "Untitled Project");
    EXPECT_EQ(shownPath(), showing(documents + "Albums/"));
    EXPECT_EQ(dialog->getRateBox()->getSelection().get(), 3u);
    // The window's close button must count as a cancel, just like the Cancel button of the first
    // showing.
    closeShell();
  }));
  EXPECT_EQ(str(dialog->saveFolder.GetPathString()), documents + "Albums/");
  // Item 3, chosen in the cancelled first showing, is still in force after the second.
  EXPECT_EQ(dialog->samplingRate, 48000.0f);
  EXPECT_EQ(stored(), "<none>");
}

// A cancelled chooser changes nothing; without a window server there is no
// chooser, and nothing changes either.
TEST_F(NewProjectDialogTest, ACancelledOrMissingChooserLeavesTheFolder) {
  make();
  EXPECT_TRUE(show([&] {
    // An empty sub-folder makes the scripted answer cancel the chooser.
    answerChooser(documents, "");
    click(dialog->getSetPathButton());
    EXPECT_EQ(str(dialog->saveFolder.GetPathString()), documents);
    // answerChooser() has switched the window server on, so it must go off again for the second
    // click. No answer is queued for that click, since no chooser may open.
    platform().setWindowServer(false);
    click(dialog->getSetPathButton());
    EXPECT_EQ(str(dialog->saveFolder.GetPathString()), documents);
    EXPECT_EQ(shownPath(), showing(documents));
    pressReturn();
  }));
  // Accepting stores the folder even when the user never changed the default.
  EXPECT_EQ(stored(), documents);
}

// Typed rates are clamped to 1000 to 1000000 and shown without decimals; a
// typed list rate selects its item; other numbers stay free; a text that is
// not a number changes nothing.
TEST_F(NewProjectDialogTest, TypedRatesAreClampedMatchedOrKept) {
  // The rows share one showing and build on each other: "fast" expects 50000 because the row
  // before it left that rate. Moving a row can change what the next one has to expect.
  const struct {
    const char* typed;
    float rate;
    int selection;  // -1: none
    const char* shown;
  } cases[] = {
      {"500", 1000.0f, -1, "1000"},          {"2000000", 1000000.0f, -1, "1000000"},
      {"48000", 48000.0f, 3, "48000"},       {"50000", 50000.0f, -1, "50000"},
      {"fast", 50000.0f, -1, "50000"},       {"192000", 192000.0f, 7, "192000"},
  };
  make();
  UI::TavroComboBox* box = dialog->getRateBox();
  EXPECT_TRUE(show([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      // The keys are queued first because the click opens the inline editor that reads them, up to
      // the Return that commits.
      queueTyping(c.typed);
      click(box, 10);
      EXPECT_EQ(dialog->samplingRate, c.rate);
      // The index is read only when there is a selection; -1 stands for a free rate such as 50000,
      // while 48000 must select item 3.
      EXPECT_EQ(box->getSelection().valid() ? static_cast<int>(box->getSelection().get()) : -1, c.selection);
      EXPECT_EQ(str(box->getSelectedText()), c.shown);
    }
    pressReturn();
  }));
  // The last row's rate is what the accepted showing leaves behind.
  EXPECT_EQ(dialog->samplingRate, 192000.0f);
}

// The first focus does not follow the tab order: it starts on Save, the fourth of the five stops.
TEST_F(NewProjectDialogTest, TabOrderRunsFromTheNameToCancelWithTheFocusOnSave) {
  make();
  EXPECT_TRUE(show([&] {
    const std::vector<UI::Window*> order = {dialog->getNameEditBox(), dialog->getSetPathButton(),
                                            dialog->getRateBox(), dialog->getSaveButton(),
                                            dialog->getCancelButton()};
    EXPECT_EQ(dialogFrame()->getTabOrder(), order);
    EXPECT_EQ(dialogFrame()->getFocusWindow(), dialog->getSaveButton());
    pressReturn();
  }));
}

TEST_F(NewProjectDialogTest, LooksAsDesigned) {
  // A fixed folder keeps the picture independent of the home folder the tests run in.
  prefs.strings["LastProjectSaveFolder"] = S("/home/user/Music/Album Projects/");
  make();
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(dialog), "new-project-dialog"));
}

}  // namespace
