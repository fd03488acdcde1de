/*
 * Covers the questions asked before a project is replaced or closed and before a track is removed.
 * The dialogs take their message from the project or the current track when they are about to
 * show, so tests set that state first, then call aboutToShow() or prepareToRun(), and then answer.
 * An answer either emits a request, which a Requests object counts, or acts on the project itself.
 * For track removal the tests also follow the file on disk: a deletion marks it, and a later save
 * carries that out.
 */
#include "app/dialogs/ConfirmationDialogs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/dialogs/tests/DialogTestSupport.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/saffron/SaffronLabel.h"

namespace {

using UI::Dialog::OverwriteProject;
using UI::Dialog::ProjectQuestion;
using UI::Dialog::RemoveAudio;
using UI::Dialog::SaveBeforeClosing;

// The base supplies the frame, engine and project. Dialogs pass through keep(), which records them
// in the windows list so that they can be deleted later.
class ConfirmationDialogs : public dialog_test::Fixture {
 protected:
  RemoveAudio* removeAudio() { return keep(new RemoveAudio(frame, nullptr, engine.get(), project.get())); }
};

// One expected button. The three counts stand in the order in which counts() returns them; its
// fourth number has no field here because no button in these tables raises it.
struct ButtonRow {
  const char* name;
  const char* caption;
  UI::ButtonOption option;
  int accept, cancel, discard;  // what one click emits
};

// Both project questions: widgets, sizes, the message for the project's
// present name, the tab order with Save focused, and what each button and
// Return emit.
TEST_F(ConfirmationDialogs, TheProjectQuestionsAskAboutTheProjectByItsPresentName) {
  makeProject();
  // The dialogs are made by functions, so each is built inside its own case. The tables also hold
  // where the two differ: the Cancel button's name, the message and the tab order.
  struct Case {
    const char* dialogName;
    std::function<ProjectQuestion*()> make;
    const char* cancelName;
    const char* message;
    std::vector<const char*> tabOrder;
  } cases[] = {
      {"Overwrite Project Dialog",
       [&] { return keep<ProjectQuestion>(new OverwriteProject(frame, nullptr, project.get())); },
       "Cancel Action Button", "Save changes to Mix before opening a new project? \n",
       {"Save Project Button", "Discard Project Button", "Cancel Action Button"}},
      {"Save Before Closing Dialog",
       [&] { return keep<ProjectQuestion>(new SaveBeforeClosing(frame, nullptr, project.get())); }, "Cancel Button",
       "Save changes to Mix before closing? \n", {"Discard Project Button", "Cancel Button", "Save Project Button"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialogName);
    ProjectQuestion* dialog = c.make();
    EXPECT_EQ(dialog->getName(), String(c.dialogName));
    EXPECT_EQ(dialog->getWidth(), 400);
    EXPECT_EQ(dialog->getHeight(), 105);
    EXPECT_EQ(dialog->getProperty<UI::Size>("Dark Background Size").value_or(UI::Size()), UI::Size(390, 50));
    const ButtonRow rows[] = {{"Save Project Button", "Save", UI::ButtonOptionCheck, 1, 0, 0},
                              {"Discard Project Button", "Don't Save", UI::ButtonOptionNone, 0, 0, 1},
                              {c.cancelName, "Cancel", UI::ButtonOptionCross, 0, 1, 0}};
    for (const ButtonRow& row : rows) {
      auto* button = child<UI::TavroPushButton>(dialog, row.name);
      ASSERT_NE(button, nullptr) << row.name;
      EXPECT_EQ(button->getCaptionText(), String(row.caption)) << row.name;
      EXPECT_EQ(button->getButtonOption(), row.option) << row.name;
      // A fresh counter for each button, so the numbers describe this one click and not the clicks
      // of earlier rows.
      dialog_test::Requests requests(*dialog);
      button->click();
      EXPECT_EQ(requests.counts(), (std::vector<int>{row.accept, row.cancel, row.discard, 0})) << row.name;
    }
    auto* label = child<UI::MultiText>(dialog, "Overwrite Message Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label, dialog->getMessageLabel());
    // Placed by its layout inside the dark background.
    EXPECT_GT(label->getRect().left, 5);
    EXPECT_GT(label->getRect().top, 5);

    // The calls that run a dialog are made through the base class, the way a shell that knows only
    // DialogWindow would make them.
    UI::DialogWindow& shellSide = *dialog;
    // This step fills in the message and sets the tab order and focus, so the checks on them have
    // to come after it.
    shellSide.prepareToRun();
    EXPECT_EQ(dialog->getMessage(), String(c.message));
    EXPECT_EQ(label->getText(), String(c.message));
    std::vector<UI::Window*> order;
    for (const char* name : c.tabOrder) order.push_back(dialog->findChild(String(name)));
    EXPECT_EQ(frame->getTabOrder(), order);
    // Save has the focus in both dialogs, although it comes last in the tab order of the closing
    // question.
    EXPECT_EQ(frame->getFocusWindow(), dialog->getSaveButton());

    // Return accepts whichever button holds the focus.
    frame->setFocus(dialog->getCancelButton());
    // The focus is on Cancel and the expected request is still accept: the dialog handles Return
    // itself and does not pass it to the focused button.
    dialog_test::Requests requests(*dialog);
    EXPECT_TRUE(dialog->onKeyDown(13, 0, false));
    EXPECT_EQ(requests.counts(), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_TRUE(shellSide.canEndModal());
  }

  // Shown again after the project took another name: the new name.
  project->saveProjectAs(Util::FolderPath(String(root.c_str())), String("Master"));
  ASSERT_EQ(project->getProjectName(), String("Master"));
  auto* closing = keep(new SaveBeforeClosing(frame, nullptr, project.get()));
  closing->aboutToShow();
  EXPECT_EQ(closing->getMessage(), String("Save changes to Master before closing? \n"));
}

// The question as drawn, against its reference picture.
TEST_F(ConfirmationDialogs, TheSaveBeforeClosingQuestionMatchesItsReference) {
  makeProject();
  auto* dialog = keep(new SaveBeforeClosing(frame, nullptr, project.get()));
  // The message is made when the dialog is about to show, so without this call the picture would
  // lack the question.
  dialog->aboutToShow();
  const golden::Pixels pixels = widget_test::renderAlone(dialog);
  EXPECT_TRUE(golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/save-before-closing.png",
                                    TAVRO_GOLDEN_OUTPUT_DIR, pixels, 2));
}

// The whole question shows for the untitled project's long name: every
// line of the message fits the label's width and every line its height;
// the discard button's caption stands on one line within the button.
TEST_F(ConfirmationDialogs, TheQuestionShowsWholeForTheUntitledProject) {
  project->newUntitledProject();
  ASSERT_EQ(project->getProjectName(), String("Untitled Tavro Project"));
  // The order counts: the check of the wording below and the reference picture at the end both
  // take entry 0 as the overwrite question.
  ProjectQuestion* questions[] = {keep<ProjectQuestion>(new OverwriteProject(frame, nullptr, project.get())),
                                  keep<ProjectQuestion>(new SaveBeforeClosing(frame, nullptr, project.get()))};
  for (ProjectQuestion* dialog : questions) {
    SCOPED_TRACE(dialog->getName().StdString());
    dialog->aboutToShow();
    UI::MultiText* label = dialog->getMessageLabel();
    ASSERT_NE(label, nullptr);
    std::string shown;
    int bottom = 0;
    // Collects the lines that are really drawn. Hidden and empty ones are skipped, since they
    // neither need room nor add to the question.
    for (unsigned i = 0; i < label->getLineCount(); ++i) {
      UI::Text* line = label->getLine(i);
      if (!line->isVisible() || line->getText().IsEmpty()) continue;
      EXPECT_LE(line->measureTextWidth(line->getText()), label->getWidth()) << line->getText().StdString();
      // Lower edge of the lowest line, measured from the label's top. With the label at 20, a line
      // at 36 and a line height of 15, it is 36 - 20 + 15 = 31, which must not exceed the label's
      // height.
      bottom = std::max(bottom, line->getRect().top - label->getRect().top + label->getFontLineHeight());
      // Lines are joined with a blank, so that the project's name is found even where the text
      // wraps between two of its words.
      shown += (shown.empty() ? "" : " ") + line->getText().StdString();
    }
    EXPECT_LE(bottom, label->getHeight());
    EXPECT_NE(shown.find("Untitled Tavro Project"), std::string::npos) << shown;
    EXPECT_NE(shown.find(dialog == questions[0] ? "a new project?" : "closing?"), std::string::npos) << shown;
    UI::TavroPushButton* discard = dialog->getDiscardButton();
    // Character 10 is the line feed, so an invalid position means that the caption was not broken
    // into lines.
    EXPECT_FALSE(discard->getCaptionText().Find(char(10)).valid());
    // The measured caption plus 8 must fit the button, so a caption that just touches both edges
    // does not pass.
    EXPECT_LE(UI::Text::measureText(frame, discard->getCaptionText(), checked_value<unsigned int>()).width + 8,
              discard->getWidth());
  }
  EXPECT_TRUE(golden::matchesGolden(std::string(TAVRO_TEST_DATA_DIR) + "/golden/overwrite-project-untitled.png",
                                    TAVRO_GOLDEN_OUTPUT_DIR, widget_test::renderAlone(questions[0]), 2));
}

TEST_F(ConfirmationDialogs, AProjectWithoutANameLeavesTwoBlanksWhereTheNameWouldStand) {
  auto* dialog = keep(new OverwriteProject(frame, nullptr, project.get()));
  // No project was made here, so the name is empty. The blanks before and after it remain, which
  // gives the two in a row in the message.
  ASSERT_TRUE(project->getProjectName().IsEmpty());
  dialog->aboutToShow();
  EXPECT_EQ(dialog->getMessage(), String("Save changes to  before opening a new project? \n"));
}

TEST_F(ConfirmationDialogs, RemoveAudioAsksAboutTheCurrentTracksFileAndFocusesDelete) {
  projectWithTracks({"Song.wav", "Other.wav"});
  project->selectTrack(1, true);
  RemoveAudio* dialog = removeAudio();
  EXPECT_EQ(dialog->getName(), String("Remove Audio Dialog"));
  EXPECT_EQ(dialog->getWidth(), 400);
  EXPECT_EQ(dialog->getHeight(), 105);
  EXPECT_EQ(dialog->getProperty<UI::Size>("Dark Background Size").value_or(UI::Size()), UI::Size(390, 50));
  // The zeros for Keep are not an expectation: the loop skips a row whose accept and cancel are
  // both zero, because a click on Keep removes the track.
  const ButtonRow rows[] = {{"Keep Button", "Keep", UI::ButtonOptionCheck, 0, 0, 0},
                            {"Delete Button", "Delete", UI::ButtonOptionNone, 1, 0, 0},
                            {"Cancel Button", "Cancel", UI::ButtonOptionCross, 0, 1, 0}};
  for (const ButtonRow& row : rows) {
    auto* button = child<UI::TavroPushButton>(dialog, row.name);
    ASSERT_NE(button, nullptr) << row.name;
    EXPECT_EQ(button->getCaptionText(), String(row.caption)) << row.name;
    EXPECT_EQ(button->getButtonOption(), row.option) << row.name;
    if (row.accept + row.cancel == 0) continue;  // Keep acts; see the answers' test
    dialog_test::Requests requests(*dialog);
    button->click();
    EXPECT_EQ(requests.counts(), (std::vector<int>{row.accept, row.cancel, row.discard, 0})) << row.name;
  }
  // A click on Delete only raises the accept request. The removal happens later in onAccept(), so
  // both tracks are still there.
  EXPECT_EQ(project->getTrackCount(), 2u) << "Delete and Cancel only ask; the shell's accept removes";
  auto* label = child<UI::SaffronLabel>(dialog, "Overwrite Message Label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getWidth(), RemoveAudio::kLabelWidth);

  UI::DialogWindow& shellSide = *dialog;
  shellSide.prepareToRun();
  EXPECT_TRUE(dialog->canAsk());
  EXPECT_EQ(dialog->getMessage(), String("Keep the project's copy of Other.wav on disk?"));
  EXPECT_EQ(label->getText(), dialog->getMessage());
  // The tool tip holds the whole message, which matters when the label has to show a shortened
  // name.
  EXPECT_EQ(label->getProperty<String>("ToolTip").value_or(String()), dialog->getMessage());
  EXPECT_EQ(frame->getTabOrder(),
            (std::vector<UI::Window*>{dialog->getDeleteButton(), dialog->getCancelButton(), dialog->getKeepButton()}));
  EXPECT_EQ(frame->getFocusWindow(), dialog->getDeleteButton());

  // Another current track at the next showing.
  project->selectTrack(0, true);
  // The same dialog is prepared a second time, which shows that it reads the current track at each
  // showing and not once when it is built.
  shellSide.prepareToRun();
  EXPECT_EQ(dialog->getMessage(), String("Keep the project's copy of Song.wav on disk?"));
}

TEST_F(ConfirmationDialogs, ATooLongFileNameIsShortenedAndTheQuestionStaysWhole) {
  const std::string name = "A very long file name of a mastered track that cannot fit the label at all.wav";
  projectWithTracks({name});
  RemoveAudio* dialog = removeAudio();
  dialog->aboutToShow();
  const String full = String("Keep the project's copy of %1 on disk?").Arg(String(name.c_str()));
  EXPECT_EQ(dialog->getMessage(), full);
  UI::SaffronLabel* label = dialog->getMessageLabel();
  const std::string shown = label->getText().StdString();
  EXPECT_EQ(label->getProperty<String>("ToolTip").value_or(String()), full);
  const std::string head = "Keep the project's copy of ";
  const std::string tail = " on disk?";
  // Guards the lengths below: they are unsigned, so subtracting head and tail from a shorter text
  // would wrap to a huge number.
  ASSERT_GT(shown.size(), head.size() + tail.size());
  EXPECT_EQ(shown.substr(0, head.size()), head);
  EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail);
  // Cuts out what stands between the fixed parts, which is the shortened file name with its
  // ellipsis.
  const std::string shortened = shown.substr(head.size(), shown.size() - head.size() - tail.size());
  // One character on screen but three bytes in UTF-8, so the cuts below use its size and not 1.
  const std::string ellipsis = "\xE2\x80\xA6";
  ASSERT_GT(shortened.size(), ellipsis.size());
  EXPECT_EQ(shortened.substr(shortened.size() - ellipsis.size()), ellipsis) << shortened;
  const std::string kept = shortened.substr(0, shortened.size() - ellipsis.size());
  // The kept part must be the exact start of the name, so the shortening takes characters from the
  // end and not from the middle.
  EXPECT_EQ(name.substr(0, kept.size()), kept) << "the name keeps its beginning";
  EXPECT_GT(kept.size(), 3u);
  EXPECT_LE(label->measureTextWidth(label->getText()), RemoveAudio::kLabelWidth);
  EXPECT_EQ(label->getWidth(), RemoveAudio::kLabelWidth);
  EXPECT_TRUE(label->isFixedWidth());
}

// Keep and Delete remove the current track and make the neighbour current:
// the track that moved into its place, else the new last one.
TEST_F(ConfirmationDialogs, KeepAndDeleteRemoveTheCurrentTrackAndSelectTheNextOne) {
  // Removing number 1 of A, B, C moves C to number 1 and makes it current. Removing number 2
  // leaves no track there, so B, the new last one, follows. After the only track nothing is
  // current.
  struct Case {
    std::vector<std::string> tracks;
    unsigned current;
    bool keepAnswer;
    std::vector<std::string> left;
    std::string nowCurrent;
  } cases[] = {
      {{"A.wav", "B.wav", "C.wav"}, 1, true, {"A.wav", "C.wav"}, "C.wav"},
      {{"A.wav", "B.wav", "C.wav"}, 1, false, {"A.wav", "C.wav"}, "C.wav"},
      {{"A.wav", "B.wav", "C.wav"}, 2, true, {"A.wav", "B.wav"}, "B.wav"},
      {{"A.wav", "B.wav", "C.wav"}, 2, false, {"A.wav", "B.wav"}, "B.wav"},
      {{"A.wav", "B.wav", "C.wav"}, 0, false, {"B.wav", "C.wav"}, "B.wav"},
      {{"A.wav"}, 0, true, {}, "(none)"},
      {{"A.wav"}, 0, false, {}, "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.tracks.size() << " tracks, current " << c.current << ", "
                                      << (c.keepAnswer ? "Keep" : "Delete"));
    projectWithTracks(c.tracks);
    project->selectTrack(c.current, true);
    RemoveAudio* dialog = removeAudio();
    dialog->aboutToShow();
    dialog_test::Requests requests(*dialog);
    // Keep does its work in the click: it removes the track, marks no file and then asks to be
    // dismissed, which is counted as discard.
    if (c.keepAnswer) {
      dialog->getKeepButton()->click();
      EXPECT_EQ(requests.counts(), (std::vector<int>{0, 0, 1, 0}));
      EXPECT_TRUE(project->getRemovedSinceSave().empty()) << "Keep marks nothing";
    } else {
      // Delete is answered the way the shell does it after an accept request. canEndModal()
      // performs the removal and marks the file, and since no button was clicked, no request is
      // counted.
      UI::DialogWindow& shellSide = *dialog;
      EXPECT_TRUE(shellSide.canEndModal());
      EXPECT_EQ(requests.counts(), (std::vector<int>{0, 0, 0, 0}));
      EXPECT_EQ(project->getRemovedSinceSave().size(), 1u);
    }
    EXPECT_EQ(trackNames(), c.left);
    EXPECT_EQ(currentName(), c.nowCurrent);
    EXPECT_EQ(project->getState(), TavroApp::TavroProject::State::SavedModified);

    // A second answer finds its track gone and removes nothing more.
    dialog->onKeep();
    EXPECT_EQ(trackNames(), c.left);

    // The dialogs refer to the project's tracks, so they go before the project is closed. Clearing
    // the list keeps the deleted pointers from being used again.
    for (UI::Window* w : windows) delete w;
    windows.clear();
    // Closes the project although it is modified, so that the next case starts with its own
    // tracks.
    project->closeProject(true);
  }
}

// The file of a deleted track goes at the next save, but only when it lies
// inside the project folder.
TEST_F(ConfirmationDialogs, DeleteMarksOnlyFilesInsideTheProjectFolder) {
  // Without a project folder nothing is inside.
  ASSERT_TRUE(project->getProjectFolder().IsEmpty());
  EXPECT_FALSE(RemoveAudio::isInsideProjectFolder(*project, Util::FilePath(String((root + "/Song.wav").c_str()))));
  makeProject();
  const std::string folder = project->getProjectFolder().GetPathString().StdString();  // ends in '/'
  ASSERT_EQ(folder.back(), '/');
  // The folder's path without its last slash, so that a suffix gives a neighbour: "/x/Mix/"
  // becomes "/x/Mix" and then "/x/Mix Other".
  const std::string parent = folder.substr(0, folder.size() - 1);
  // The directory may already be part of the new project, so finding it there is accepted as well
  // as creating it.
  ASSERT_EQ(::mkdir((folder + "Imported Audio Files").c_str(), 0700) == 0 || errno == EEXIST, true);
  ASSERT_EQ(::mkdir((parent + " Other").c_str(), 0700), 0);
  // A link inside the folder that points to the source directory. A path through it begins like an
  // inside path but ends at a file elsewhere.
  ASSERT_EQ(::symlink(sources.c_str(), (folder + "Linked").c_str()), 0);
  // Paths are judged by where they lead, not by their text: ".." and links are followed, and a
  // directory that does not exist still counts by its place. The folder itself, a relative path
  // and an empty one are not inside.
  struct Case {
    std::string path;
    bool inside;
  } cases[] = {
      {folder + "Imported Audio Files/Song.wav", true},
      {folder + "Song.wav", true},
      {folder + "Imported Audio Files/../Song.wav", true},
      {folder + "Imported Audio Files/Missing/Song.wav", true},
      {parent + " Other/Song.wav", false},  // a sibling whose name begins alike
      {folder + "../Song.wav", false},
      {sources + "/Song.wav", false},
      {folder + "Linked/Song.wav", false},  // a link that leads out of the folder
      {folder, false},
      {"Song.wav", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RemoveAudio::isInsideProjectFolder(*project, Util::FilePath(String(c.path.c_str()))), c.inside)
        << c.path;
}

TEST_F(ConfirmationDialogs, DeleteRemovesAnOutsideFileNeverAndAnInsideOneOnlyWhenSaved) {
  projectWithTracks({"Inside.wav", "Outside.wav"});
  const std::string outside = sources + "/Outside.wav";
  ASSERT_TRUE(project_test::exists(outside));
  // Points the second track at its file in the source directory, so the project has one track with
  // its file inside the folder and one outside.
  project->getTracks()[1]->setOriginalFilePath(Util::FilePath(String(outside.c_str())));
  const std::string inside = project->getTracks()[0]->getOriginalFilePath().GetPathString().StdString();
  ASSERT_TRUE(RemoveAudio::isInsideProjectFolder(*project, project->getTracks()[0]->getOriginalFilePath()));
  ASSERT_TRUE(project_test::exists(inside));

  RemoveAudio* dialog = removeAudio();
  UI::DialogWindow& shellSide = *dialog;
  // The outside track is made current before the dialog is prepared, because preparing is when the
  // dialog takes its track.
  project->selectTrack(1, true);
  shellSide.prepareToRun();
  EXPECT_TRUE(shellSide.canEndModal());
  EXPECT_TRUE(project->getRemovedSinceSave().empty()) << "a file outside the project folder is not marked";
  EXPECT_EQ(trackNames(), (std::vector<std::string>{"Inside.wav"}));

  // After the first removal the inside track is the only one left and has become current, so the
  // second round asks about that one.
  shellSide.prepareToRun();
  EXPECT_TRUE(shellSide.canEndModal());
  ASSERT_EQ(project->getRemovedSinceSave().size(), 1u);
  EXPECT_TRUE(project_test::exists(inside)) << "nothing goes before the save";
  // The save carries out the deletion of the marked file. The outside file was never marked, so it
  // must still exist afterwards.
  ASSERT_TRUE(project->saveProject());
  EXPECT_FALSE(project_test::exists(inside));
  EXPECT_TRUE(project_test::exists(outside));
}

TEST_F(ConfirmationDialogs, DeleteThenCloseWithoutSavingLeavesTheFile) {
  projectWithTracks({"Song.wav"});
  ASSERT_TRUE(project->saveProject());  // a file added since the last save goes with an unsaved close anyway
  const std::string file = project->getTracks()[0]->getOriginalFilePath().GetPathString().StdString();
  RemoveAudio* dialog = removeAudio();
  dialog->aboutToShow();
  EXPECT_TRUE(dialog->onAccept());
  // The mark exists at this point, so the file's survival below shows that closing drops the mark
  // without acting on it.
  EXPECT_EQ(project->getRemovedSinceSave().size(), 1u);
  project->closeProject(true);
  EXPECT_TRUE(project_test::exists(file));
}

// Without a current track the question is not to be asked, and an answer
// given anyway removes nothing; nor does an answer whose track went away.
TEST_F(ConfirmationDialogs, WithoutItsTrackRemoveAudioRemovesNothing) {
  projectWithTracks({"A.wav", "B.wav"});
  RemoveAudio* dialog = removeAudio();

  // Clears the current track in the engine while the project still has both, so an answer that
  // fell back to a track number would remove one of them.
  engine->setCurrentTrack(project_test::TrackPtr());
  EXPECT_FALSE(dialog->canAsk());
  dialog->aboutToShow();
  EXPECT_EQ(dialog->getTrack(), nullptr);
  // With no track the file name is empty, which leaves two blanks in the message.
  EXPECT_EQ(dialog->getMessage(), String("Keep the project's copy of  on disk?"));
  dialog_test::Requests requests(*dialog);
  dialog->onKeep();
  EXPECT_EQ(requests.discard, 1) << "Keep still asks to be dismissed";
  EXPECT_TRUE(dialog->onAccept());
  EXPECT_EQ(trackNames(), (std::vector<std::string>{"A.wav", "B.wav"}));
  EXPECT_TRUE(project->getRemovedSinceSave().empty());

  // The current track is removed elsewhere while the question is up; its
  // old number now names B, which must stay.
  project->selectTrack(0, true);
  dialog->aboutToShow();
  // Makes sure that the dialog did take a track at this showing; otherwise the answers below would
  // remove nothing for the reason already tested above.
  ASSERT_NE(dialog->getTrack(), nullptr);
  // A was number 0 and B now is. The dialog must look for the track it asked about and not for the
  // number, so both answers leave B in place.
  project->removeTrack(0);
  dialog->onKeep();
  EXPECT_TRUE(dialog->onAccept());
  EXPECT_EQ(trackNames(), (std::vector<std::string>{"B.wav"}));
  EXPECT_TRUE(project->getRemovedSinceSave().empty());

  // A track of no project, current in the engine, is not asked about.
  project->selectTrack(0, true);
  // The contrast for the next check: the same current track can be asked about when the dialog has
  // its project, but not when the project is null.
  EXPECT_TRUE(dialog->canAsk());
  auto* none = keep(new RemoveAudio(frame, nullptr, engine.get(), nullptr));
  EXPECT_FALSE(none->canAsk());
}

}  // namespace
