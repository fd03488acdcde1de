/*
 * Runs a dialog against its controller and checks both directions between them: text the user
 * commits must reach the controller, and a value set on the controller must show in its box
 * without being committed back. The fixture builds the controller, puts the dialog over it as the
 * frame's root window and counts the commits of the six edit boxes in one counter. A test scripts
 * an inline edit, a key or a combo box choice, then compares the controller's getters with what
 * the widgets show. Further tests cover the all-tracks state, the keyboard focus and a golden
 * picture.
 */
#include "app/dialogs/FileTagDialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controllers/FileTagDialogController.h"
#include "app/dialogs/tests/DialogHostSupport.h"
#include "controller/ParamMemory.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace {

using UI::Dialog::FileTagDialog;
using UIControllers::FileTagDialogController;

// The first two are key codes; kShift is a modifier and goes in the second argument of press() and
// keyUp().
constexpr unsigned kTab = 9, kReturn = 13, kShift = 0x10;

class FileTagDialogTest : public ::testing::Test, protected dialog_test::DialogHost {
 protected:
  // The order matters: the dialog takes a raw pointer to the controller, and the boxes to watch
  // exist only once the dialog is built.
  FileTagDialogTest() : DialogHost(FileTagDialog::kWidth, FileTagDialog::kHeight) {
    controller = std::make_unique<FileTagDialogController>();
    dialog = new FileTagDialog(frame, nullptr, controller.get());
    frame->setRootWindow(dialog);
    // One counter serves all six boxes, so a count tells how many commits there were but not which
    // box made them.
    for (UI::SaffronEditBox* box : boxes()) commits.watch(box->editCommitted);
  }
  // Undoes the set-up while everything is still alive: the counter lets go before the boxes
  // vanish, the frame gives up its root window before that is deleted, and the controller goes
  // last because the dialog holds a raw pointer to it.
  ~FileTagDialogTest() override {
    commits.held.clear();
    frame->setRootWindow(nullptr);
    delete dialog;
    controller.reset();
  }

  // The genre is left out because it is a combo box without an editCommitted signal to watch here.
  std::vector<UI::SaffronEditBox*> boxes() const {
    return {dialog->getTitleBox(),   dialog->getArtistBox(),      dialog->getAlbumBox(),
            dialog->getCommentBox(), dialog->getTrackNumberBox(), dialog->getYearBox()};
  }

  // The text has to be scripted before the edit begins. The edit is over when beginInlineEdit()
  // returns, so callers can check the controller on the next line.
  void commit(UI::SaffronEditBox* box, const String& text) {
    scriptEdits({text});
    box->beginInlineEdit();
  }

  // Gives "none" when nothing has the focus, so that a comparison fails with readable names
  // instead of following a null pointer.
  std::string focusName() const {
    return frame->getFocusWindow() ? frame->getFocusWindow()->getName().StdString() : std::string("none");
  }

  std::unique_ptr<FileTagDialogController> controller;
  FileTagDialog* dialog = nullptr;
  dialog_test::Counter commits;
};

// A committed edit goes to the controller once; the controller's answer
// sets the box from code, which commits nothing back.
TEST_F(FileTagDialogTest, EachBoxHandsItsCommittedTextToTheControllerAndFollowsIt) {
  // Each row names a box by its getter and pairs it with the controller's getter and setter. The
  // two number rows turn the stored number into text with formatNumber, so 4 can be compared with
  // the typed "4"; a year without a value must show as an empty box.
  const struct {
    UI::SaffronEditBox* (FileTagDialog::*box)() const;
    const char* typed;
    std::function<String()> stored;
    std::function<void()> fromController;
    const char* shownAfter;
  } cases[] = {
      {&FileTagDialog::getTitleBox, "Night Drive", [&] { return controller->getTitle(); },
       [&] { controller->setTitle(String("Dawn")); }, "Dawn"},
      {&FileTagDialog::getArtistBox, "The Hum", [&] { return controller->getArtist(); },
       [&] { controller->setArtist(String("Nobody")); }, "Nobody"},
      {&FileTagDialog::getAlbumBox, "Lines", [&] { return controller->getAlbum(); },
       [&] { controller->setAlbum(String("")); }, ""},
      {&FileTagDialog::getCommentBox, "mastered", [&] { return controller->getComment(); },
       [&] { controller->setComment(String("again")); }, "again"},
      {&FileTagDialog::getTrackNumberBox, "4", [&] { return FileTagDialog::formatNumber(controller->getTrackNumber()); },
       [&] { controller->setTrackNumber(checked_value<unsigned int>(11u)); }, "11"},
      {&FileTagDialog::getYearBox, "1999", [&] { return FileTagDialog::formatNumber(controller->getYear()); },
       [&] { controller->setYear(checked_value<unsigned int>()); }, ""},
  };
  for (const auto& c : cases) {
    UI::SaffronEditBox* box = (dialog->*c.box)();
    const std::string name = box->getName().StdString();
    // Starts again for each row, so the 1 expected at the end of the row stands for this box's
    // commit alone.
    commits.count = 0;
    commit(box, String(c.typed));
    EXPECT_EQ(c.stored(), String(c.typed)) << name;
    EXPECT_EQ(box->getText(), String(c.typed)) << name;
    // The count is 1 by now. A box that committed the controller's text back would raise it to 2.
    c.fromController();
    EXPECT_EQ(box->getText(), String(c.shownAfter)) << name;
    EXPECT_EQ(commits.count, 1) << name << ": a text set by the controller was committed back";
  }
}

// Track number and year take decimal digits only, with white space and one
// '+' around them; the controller's answer shows the plain number or nothing.
TEST_F(FileTagDialogTest, NumberBoxesKeepPlainDecimalNumbersAndEmptyAnythingElse) {
  // A stored value without a number means the text was refused. 4294967295 is the largest 32-bit
  // unsigned number and must be kept; 4294967296 is one more and must be refused, not wrapped
  // round to 0.
  const struct {
    String typed;
    checked_value<unsigned int> stored;
    const char* shown;
  } cases[] = {
      {String("12"), checked_value<unsigned int>(12u), "12"},
      {String(" 12 "), checked_value<unsigned int>(12u), "12"},
      {String("+7"), checked_value<unsigned int>(7u), "7"},
      {String("007"), checked_value<unsigned int>(7u), "7"},
      {String("\t2024\n"), checked_value<unsigned int>(2024u), "2024"},
      {String("4294967295"), checked_value<unsigned int>(4294967295u), "4294967295"},
      {String("12a"), checked_value<unsigned int>(), ""},
      {String("-3"), checked_value<unsigned int>(), ""},
      {String(""), checked_value<unsigned int>(), ""},
      {String("   "), checked_value<unsigned int>(), ""},
      {String("+"), checked_value<unsigned int>(), ""},
      {String("++1"), checked_value<unsigned int>(), ""},
      {String("1 2"), checked_value<unsigned int>(), ""},
      {String("0x10"), checked_value<unsigned int>(), ""},
      {String("4294967296"), checked_value<unsigned int>(), ""},
  };
  for (UI::SaffronEditBox* box : {dialog->getTrackNumberBox(), dialog->getYearBox()}) {
    // Both boxes go through the same table; this only picks the getter to read back.
    const bool track = box == dialog->getTrackNumberBox();
    for (const auto& c : cases) {
      commit(box, String("5"));  // a valid value first, so that a refusal shows
      commit(box, c.typed);
      const checked_value<unsigned int> stored = track ? controller->getTrackNumber() : controller->getYear();
      EXPECT_EQ(stored.valid(), c.stored.valid()) << box->getName().StdString() << " '" << c.typed.StdString() << "'";
      // The numbers are compared only when both sides have one; a difference in validity is
      // already reported by the check before.
      if (stored.valid() && c.stored.valid()) { EXPECT_EQ(stored.get(), c.stored.get()) << c.typed.StdString(); }
      // "007" must come back as "7", and after "12a" the box must be empty instead of showing the
      // earlier 5.
      EXPECT_EQ(box->getText(), String(c.shown)) << box->getName().StdString() << " '" << c.typed.StdString() << "'";
    }
  }
}

// The box shows "Unknown" while no genre is stored; choosing what is shown
// changes nothing, another genre and then "Unknown" stores "Unknown".
TEST_F(FileTagDialogTest, TheGenreIsStoredOnlyWhenTheChoiceChanges) {
  dialog_test::Counter genres;
  genres.watch(controller->genreChanged);
  UI::TavroComboBox* box = dialog->getGenreBox();
  EXPECT_EQ(box->getItemCount(), 25u);
  EXPECT_EQ(box->getSelectedText(), String("Unknown"));
  // Item 24 is the last of the 25 and the one already shown, so the stored genre must stay empty.
  box->selectByUser(24);
  EXPECT_TRUE(controller->getGenre().IsEmpty());
  EXPECT_EQ(genres.count, 0);
  box->selectByUser(20);
  EXPECT_EQ(controller->getGenre(), String("Rock"));
  box->selectByUser(24);
  EXPECT_EQ(controller->getGenre(), String("Unknown"));
  EXPECT_EQ(controller->getFileTagState().genre, String("Unknown"));
  // The two changes are to "Rock" and then to "Unknown". The first choice of "Unknown" sent none,
  // although the stored genre was empty and not "Unknown".
  EXPECT_EQ(genres.count, 2);
}

TEST_F(FileTagDialogTest, AllTracksDisablesAndEmptiesTitleAndTrackNumberButTheControllerKeepsTheTitle) {
  // Gives both boxes a text first, so that emptying them can be seen and the controller has a
  // title to keep.
  commit(dialog->getTitleBox(), String("Single"));
  commit(dialog->getTrackNumberBox(), String("3"));
  controller->setAllTracks(true);
  for (UI::SaffronEditBox* box : {dialog->getTitleBox(), dialog->getTrackNumberBox()}) {
    EXPECT_FALSE(box->isEnabled()) << box->getName().StdString();
    EXPECT_TRUE(box->getText().IsEmpty()) << box->getName().StdString();
  }
  EXPECT_TRUE(dialog->getArtistBox()->isEnabled());
  EXPECT_EQ(controller->getTitle(), String("Single"));

  // Tab and Shift-Tab pass over the two disabled boxes.
  frame->setFocus(dialog->getCommentBox());
  frame->showFocusIndicator();
  std::vector<std::string> visited;
  for (int i = 0; i < 3; ++i) {
    press(kTab);
    visited.push_back(focusName());
  }
  frame->setFocus(dialog->getArtistBox());
  press(kTab, kShift);
  visited.push_back(focusName());
  // The three Tabs from the comment box go from genre straight to year, past the track number.
  // Shift-Tab from the artist box finds the title disabled and wraps round to the last stop, the
  // accept button.
  EXPECT_EQ(visited, (std::vector<std::string>{"Genre Combobox", "Year Edit Box", "Cancel Button", "Accept Button"}));

  controller->setAllTracks(false);
  EXPECT_TRUE(dialog->getTitleBox()->isEnabled());
  EXPECT_TRUE(dialog->getTrackNumberBox()->isEnabled());
  EXPECT_TRUE(dialog->getTitleBox()->getText().IsEmpty()) << "until the controller sends a title";
  // These are the two commits made at the start; emptying, disabling and enabling the boxes added
  // none.
  EXPECT_EQ(commits.count, 2);
}

// Return opens the focused edit box instead of exporting; on a button it is
// that button's click. A Tab whose press ended an inline edit (the dialog
// sees only its release) moves on and opens the next box, if it is one.
TEST_F(FileTagDialogTest, ReturnAndTabReleaseDriveTheInlineEdits) {
  dialog_test::Counter accepted, cancelled, help;
  accepted.watch(dialog->acceptRequested);
  cancelled.watch(dialog->cancelRequested);
  help.watch(dialog->helpRequested);
  controller->setTitle(String("title"));
  controller->setArtist(String("artist"));
  controller->setYear(checked_value<unsigned int>(1990u));

  frame->setFocus(dialog->getArtistBox());
  scriptEdits({String("artist 2")});
  // The press alone opens the box and runs the scripted edit to its end; the release after it must
  // not export either.
  EXPECT_TRUE(keyDown(kReturn));
  keyUp(kReturn);
  // `opened` holds the text an edit started with, hence the old "artist" and not the typed "artist
  // 2".
  EXPECT_EQ(opened, std::vector<String>{String("artist")});
  EXPECT_EQ(controller->getArtist(), String("artist 2"));
  EXPECT_EQ(accepted.count, 0);

  // Shift-Tab released after the edit: the title box opens.
  opened.clear();
  scriptEdits({String("title 2")});
  // Only the release is sent, as after an inline edit that took the press. The focus steps back
  // from artist to title, whose scripted edit then runs.
  EXPECT_TRUE(keyUp(kTab, kShift));
  EXPECT_EQ(focusName(), "Title Edit Box");
  EXPECT_EQ(opened, std::vector<String>{String("title")});
  EXPECT_EQ(controller->getTitle(), String("title 2"));

  // From the year box the focus goes to Cancel and no edit starts.
  opened.clear();
  frame->setFocus(dialog->getYearBox());
  EXPECT_TRUE(keyUp(kTab));
  EXPECT_EQ(focusName(), "Cancel Button");
  EXPECT_TRUE(opened.empty());

  // A whole Tab is the frame's: one step, no edit.
  frame->setFocus(dialog->getAlbumBox());
  // The press already moves the focus from album to comment. If the release moved it too, it would
  // end on the genre box.
  press(kTab);
  EXPECT_EQ(focusName(), "Comment Edit Box");
  EXPECT_TRUE(opened.empty());
  // A release with the focus off the boxes is not the dialog's.
  frame->setFocus(dialog->getCancelButton());
  // Asks the dialog directly, so that the answer is its own and not the frame's.
  EXPECT_FALSE(dialog->onKeyUp(kTab, 0));

  frame->setFocus(dialog->getCancelButton());
  press(kReturn);
  EXPECT_EQ(cancelled.count, 1);
  EXPECT_EQ(accepted.count, 0);
  frame->setFocus(dialog->getAcceptButton());
  press(kReturn);
  EXPECT_EQ(accepted.count, 1);
  // Clicked directly because the help button is not a stop in the tab order.
  dialog->getHelpButton()->click();
  EXPECT_EQ(help.count, 1);
  EXPECT_EQ(cancelled.count, 1);
}

TEST_F(FileTagDialogTest, TabOrderRunsDownTheBoxesToTheButtons) {
  std::vector<std::string> names;
  for (UI::Window* w : frame->getTabOrder()) names.push_back(w->getName().StdString());
  EXPECT_EQ(names, (std::vector<std::string>{"Title Edit Box", "Artist Edit Box", "Album Edit Box",
                                             "Comment Edit Box", "Genre Combobox", "Track Number Edit Box",
                                             "Year Edit Box", "Cancel Button", "Accept Button"}));
  // Nothing has the focus at first, so the first Tab goes to the start of the order and not to its
  // second stop.
  EXPECT_EQ(focusName(), "none");
  press(kTab);
  EXPECT_EQ(focusName(), "Title Edit Box");
}

// Comment and genre are left alone, so the picture also covers an empty box and the "Unknown"
// genre.
TEST_F(FileTagDialogTest, LooksAsDesigned) {
  controller->setTitle(String("Night Drive"));
  controller->setArtist(String("The Hum"));
  controller->setAlbum(String("Lines"));
  controller->setYear(checked_value<unsigned int>(2024u));
  controller->setTrackNumber(checked_value<unsigned int>(4u));
  EXPECT_TRUE(matchesGolden(widget_test::renderAlone(dialog), "file_tag_dialog"));
}

}  // namespace
