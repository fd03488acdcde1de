/*
 * Checks that the SaveSessionAs dialog takes its name and path from the project at each showing
 * and hands the typed name back through sessionName. Tests prepare the project before make(), then
 * drive showings with show(), reading sessionName during a showing or after it has ended. The
 * dialog gets no preference store and just reports a choice: the project's state must be the same
 * after Save as before.
 */
#include "app/dialogs/SaveSessionAsDialog.h"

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
using UI::Dialog::SaveSessionAs;

class SaveSessionAsDialogTest : public projdlg_test::Fixture {
 protected:
  // The project is handed over here, but name and path are read again at each showing. nullptr is
  // passed as the second constructor argument.
  SaveSessionAs* make() {
    UI::Frame* frame = newFrame();
    dialog = new SaveSessionAs(frame, nullptr, project.get());
    putInShell(frame, dialog, "Save Session (.TVN) As...");
    return dialog;
  }
  // The folder expected for a project from makeProject(), with the trailing slash the dialog
  // shows.
  std::string projectFolder() const { return root + "/Mix/"; }
  std::string shownPath() const { return str(dialog->getPathText()->getText()); }

  SaveSessionAs* dialog = nullptr;
};

TEST_F(SaveSessionAsDialogTest, StartsUntitledWithItsWidgets) {
  make();
  EXPECT_EQ(dialog->getProject(), project.get());
  EXPECT_EQ(str(dialog->sessionName), "Untitled Project");
  EXPECT_EQ(str(dialog->getName()), "Save Project As");
  EXPECT_EQ(dialog->getSize(), UI::Size(450, 155));
  EXPECT_EQ(dialog->getDarkBackgroundSize(), UI::Size(440, 100));
  EXPECT_EQ(str(dialog->getLayoutName()), "Layout_SaveProjectAsDialog");
  expectButtons(dialog, {{dialog->getSaveButton(), "Save Button", "Save", UI::ButtonOptionCheck},
                 {dialog->getCancelButton(), "Cancel Button", "Cancel", UI::ButtonOptionCross},
                 {dialog->getHelpButton(), "Help Button", "Help", UI::ButtonOptionHelp}});
  const unsigned textColor = canvas->getPaletteColor(String("DialogTextColor")).get();
  expectTexts(textColor, {{dialog->getNameLabel(), "Project Name Label", "Project Name:"},
               {dialog->getPathLabel(), "Project Path Label", "Project Path:"},
               {dialog->getPathText(), "Project Path Text", ""},
               {dialog->getMessage(), "Message", "Save session settings as an .TVN file within your project folder?"}});
  EXPECT_EQ(str(dialog->getNameEditBox()->getName()), "Project Name Edit Box");
  EXPECT_EQ(str(dialog->getNameEditBox()->getText()), "Untitled Project");

  const std::vector<UI::Window*> placed = {dialog->getNameEditBox(), dialog->getSaveButton(),
                                           dialog->getCancelButton(), dialog->getHelpButton(),
                                           dialog->getNameLabel(),   dialog->getPathText(),
                                           dialog->getPathLabel(),   dialog->getMessage()};
  projdlg_test::expectPlacedApart(dialog, placed);
  EXPECT_EQ(dialog->getPathText()->getWidth(), 200);
}

// Every showing starts from the project's name and the folder of its state
// file (trailing '/', shortened to the text's 200 pixels); a name typed and
// cancelled does not survive, a name typed and saved is read afterwards.
TEST_F(SaveSessionAsDialogTest, ShowsTheProjectAndHandsOnTheTypedName) {
  makeProject();
  make();
  EXPECT_FALSE(show([&] {
    EXPECT_EQ(str(dialog->sessionName), "Mix");
    EXPECT_EQ(str(dialog->getNameEditBox()->getText()), "Mix");
    const UI::Text* path = dialog->getPathText();
    EXPECT_LE(path->measureTextWidth(path->getText()), 200);
    // The comparison uses the same shortening on the full folder, so it holds whether or not the
    // temporary root is short enough to fit.
    EXPECT_EQ(shownPath(), fitted(path, projectFolder(), 200));
    // "/Mix/" has 5 characters; the project's own folder must survive the shortening in full.
    EXPECT_EQ(shownPath().substr(shownPath().size() - 5), "/Mix/");
    typeInto(dialog->getNameEditBox(), "Draft");
    // A committed edit reaches sessionName at once, before Save. Cancel therefore does not undo
    // the field by itself; the next showing sets it again from the project.
    EXPECT_EQ(str(dialog->sessionName), "Draft");
    click(dialog->getCancelButton());
  }));
  EXPECT_TRUE(show([&] {
    EXPECT_EQ(str(dialog->getNameEditBox()->getText()), "Mix");
    // Fitting must start from the full folder each time. Shortening the text already shown would
    // cut it further at every showing.
    EXPECT_EQ(shownPath(), fitted(dialog->getPathText(), projectFolder(), 200)) << "the same at every showing";
    EXPECT_EQ(dialog->getPathText()->getWidth(), 200);
    // This entry is not taken: the box still reads "Mix" afterwards, and the next edit starts from
    // there.
    typeInto(dialog->getNameEditBox(), "");
    EXPECT_EQ(str(dialog->getNameEditBox()->getText()), "Mix");
    typeInto(dialog->getNameEditBox(), "Album Final");
    click(dialog->getSaveButton());
  }));
  // Read after the showing has ended, as a caller of the dialog would; accepting must leave the
  // typed name in place.
  EXPECT_EQ(str(dialog->sessionName), "Album Final");
  EXPECT_EQ(project->getState(), TavroApp::TavroProject::State::Saved) << "the dialog saves nothing";
}

TEST_F(SaveSessionAsDialogTest, HelpIsRequestedAndTabOrderEndsAtHelp) {
  makeProject();
  make();
  EXPECT_TRUE(show([&] {
    const std::vector<UI::Window*> order = {dialog->getNameEditBox(), dialog->getSaveButton(),
                                            dialog->getCancelButton(), dialog->getHelpButton()};
    EXPECT_EQ(dialogFrame()->getTabOrder(), order);
    EXPECT_EQ(dialogFrame()->getFocusWindow(), dialog->getSaveButton());
    click(dialog->getHelpButton());
    EXPECT_EQ(helpRequests, 1);
    // Help counts as a request and must not end the showing; Return then accepts it.
    EXPECT_TRUE(shell->isRunning());
    pressReturn();
  }));
  // Accepting without an edit hands back the project's own name.
  EXPECT_EQ(str(dialog->sessionName), "Mix");
}

}  // namespace
