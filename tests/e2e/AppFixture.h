#pragma once

// A test fixture around one run of the standalone application: a virtual X
// server of its own, a private home with a tone in its documents, a pinned
// (empty) plug-in folder, the program started there, and the user's
// helpers: where the layout files put a window, grabs, waits that end as
// soon as the screen shows what they wait for, and a picture of every step.
//
// Every step's screen is kept under the build tree (e2e-runs/<run>/) when
// the test fails; TAVRO_E2E_KEEP=1 keeps it when it passes too.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/ChildProcess.h"
#include "tests/e2e/LayoutPlaces.h"
#include "tests/e2e/XUser.h"

namespace xvfb_test {
class XvfbServer;
}

namespace e2e {

class AppFixture : public ::testing::Test {
 protected:
  // Bounds of the waits. The sanitizer build on a loaded machine is slow;
  // none of these is a pause: every wait ends as soon as its condition holds.
  static constexpr std::chrono::seconds kFirstPaint{90};
  static constexpr std::chrono::seconds kWindowAppears{30};
  static constexpr std::chrono::seconds kScreenChanges{30};
  static constexpr std::chrono::seconds kExitEnds{30};

  static constexpr const char* kAppLayout = "Layout_App_MainWindow";
  static constexpr const char* kSuiteLayout = "Layout_TavroMainWindow";

  AppFixture();
  ~AppFixture() override;

  // The run's folder is e2e-runs/`run`; the tone of `toneSeconds` lies in
  // its home's documents.
  void prepare(const std::string& run, int toneSeconds);
  void TearDown() override;

  void startApp(const std::vector<std::string>& arguments);
  // Waits for the painted main window and notes its place, its menu bar
  // and the frame below the menu bar.
  void waitForMainWindow();
  // Quits by the keyboard, discarding changes when the program asks; with
  // questionExpected a missing save question fails the step. The question
  // is answered where the window's scale draws its button.
  void quitDiscarding(bool questionExpected = false);

  // Saves the whole screen as the step's picture.
  void shot(const std::string& step);

  ScreenRect placeOf(const std::string& layout, const std::string& path, const ScreenRect& origin);
  // Where a layout puts `path` in a window drawn from it, at the scale
  // the window shows it.
  ScreenRect placeIn(const ScreenRect& window, const std::string& layout, const std::string& path);
  // The suite panel inside the application's window, and a window of the
  // suite's layout.
  ScreenRect suiteOrigin();
  ScreenRect suitePlace(const std::string& path);

  // Waits until more than `least` pixels of `r` differ from `before`.
  bool waitForChange(const ScreenRect& r, const golden::Pixels& before, size_t least = 50,
                     std::chrono::milliseconds limit = kScreenChanges);
  // Waits until `r` shows `expected` again (at most `most` pixels differ).
  bool waitForPicture(const ScreenRect& r, const golden::Pixels& expected, size_t most = 0,
                      std::chrono::milliseconds limit = kScreenChanges);
  // Waits until `r` looks the same in two grabs a little apart, but for at
  // most `most` pixels; fails the test when it never settles.
  void waitForStill(const ScreenRect& r, const std::string& what, size_t most = 0);
  // Waits until `r` has not changed for `quiet`, at most kFirstPaint.
  bool waitForQuiet(const ScreenRect& r, std::chrono::milliseconds quiet);
  // After File > New Project: the save question the project may ask first
  // (its window has borne more than one title), or an empty window where the
  // New Project dialog came without one.
  FoundWindow waitForSaveQuestionBeforeNewProject();
  // A grab of `r` once it has settled (but for `most` pixels).
  golden::Pixels stillGrab(const ScreenRect& r, const std::string& what, size_t most = 0);

  // Waits until no progress window of a task has stood for a second.
  void waitForTasksToEnd(const std::string& what);
  // Opens the menu whose title is the `title`th (from 0) of the menu bar
  // and picks an item by its group (between separators) and its index in
  // the group.
  void chooseFromMenu(int title, int group, int index, const std::string& what);
  // The items the tests choose: the menu's place on the menu bar, the group
  // and the index in it.
  struct MenuItem {
    int menu;
    int group;
    int index;
  };
  static constexpr MenuItem kNewProjectItem{0, 0, 0}, kSaveProjectAsItem{0, 1, 1}, kImportItem{0, 3, 0},
      kExportItem{0, 3, 1}, kUndoItem{1, 0, 0}, kRedoItem{1, 0, 1};
  void chooseFromMenu(const MenuItem& item, const std::string& what) {
    chooseFromMenu(item.menu, item.group, item.index, what);
  }
  // Opens the first menu and closes it: once it has shown, the program has
  // handled what came before the click.
  void openAndCloseMenu(const std::string& what);
  // File > Save Project As..., the name typed into the dialog's name box
  // and Save. With returnFirst, Return ends the typing first (it may save
  // already), and the step waits until the dialog has gone.
  void saveProjectAs(const std::string& name, bool returnFirst = false);

  // The scale the main window draws its layout at (1 before it is found);
  // its menus and dialogs are drawn at the same scale.
  double windowScale();

  // Gives the keyboard to the main window: the pointer rests on the
  // frame's bottom right corner, where nothing answers it.
  // Waits until the keyboard is the main window's again (or no window's);
  // false when another window of the program still holds it.
  bool keyboardBackToMain(std::chrono::milliseconds limit = std::chrono::seconds(10));
  void focusMainWindow();

  // A click in the "Go to" box of the file dialog of that title, the path
  // typed there and one Return: the dialog closes (unless `closes` is false).
  void typeIntoGoToBox(const std::string& title, const std::filesystem::path& path, const std::string& step,
                       bool closes = true);

  // Answers the message box of that title with Return, or with a click on
  // its second button from the right.
  void answer(const char* title, const std::string& step, bool secondButton = false);

  // The messages of that title the running program has told so far: it
  // logs each before its box shows, in a log each start begins anew.
  size_t messagesTold(const std::string& title) const;
  // Every log of the run whose file name holds nameHas (every one when it is
  // empty), one after the other.
  std::string logs(const std::string& nameHas = std::string()) const;
  // Answers the message of that title when the program has told one since
  // it had told `before`; whether it had.
  bool answerIfTold(const char* title, size_t before, const std::string& step);
  // Once the program has handled what came before (a menu opens and
  // closes), no message of that title stands and none was told since the
  // program had told `before`.
  void expectNotTold(const char* title, size_t before, const std::string& what);

  // The notice that playback goes to the null device.
  static constexpr const char* kSilentOutputNotice = "Audio Output";
  // Starts playing by `start` and waits until the program has taken it:
  // the null device's notice is told (the program plays once it is
  // answered; then it is answered) or `watched` changes. Whether the notice
  // came; a failure when neither happened.
  bool startPlaying(const std::function<void()>& start, const ScreenRect& watched, const std::string& step);

  // Waits for the dialog window of that title to stand still, keeps its
  // picture as the step, clicks the button its layout places and waits
  // until the dialog has gone.
  void pressDialogButton(const char* title, const char* layout, const char* button, const std::string& step);

  // A plug-in editor's place once its window has taken its UI's size: the
  // generic editor's width, or the plug-in's own UI in a window of the
  // editor's size at its corner; its place then even when neither shows.
  static constexpr int kGenericEditorWidth = 420;
  ScreenRect editorPlace(const FoundWindow& editor, bool ownUI);

  // Whether the program has `file` open: a track's audio is held open once
  // the track has loaded.
  bool programHolds(const std::filesystem::path& file) const;

  // The last lines the program printed.
  std::string outputTail(size_t lines = 30);
  double secondsSinceStart() const;

  std::filesystem::path run_;
  std::filesystem::path tone_;
  std::unique_ptr<xvfb_test::XvfbServer> server_;
  std::unique_ptr<XUser> user_;
  std::unique_ptr<ChildProcess> app_;
  LayoutPlaces layouts_;
  // The virtual screen's size, set before prepare.
  std::string screenSize_ = "1600x1200";
  FoundWindow main_;
  ScreenRect menuBar_, frame_;
  int shots_ = 0;
  // What startApp runs: the program under test, or another build of it
  // behind a wrapper; with ownCache_ the program's cache is the run's own.
  std::vector<std::string> program_;
  bool ownCache_ = false;

 private:
  bool findMainWindow();
  std::chrono::steady_clock::time_point started_;
};

}  // namespace e2e
