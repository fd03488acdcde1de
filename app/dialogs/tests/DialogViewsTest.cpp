#include "app/dialogs/DialogViews.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/FileFaults.h"
#include "app-frame/AppLog.h"
#include "app-frame/application/Application.h"
#include "app/controllers/DialogController.h"
#include "app/controllers/ExportDialogController.h"
#include "app/controllers/FileTagDialogController.h"
#include "app/dialogs/UserMessage.h"
#include "app/engine/AudioDevicesController.h"
#include "app/mainwindow/Commands.h"
#include "app/dialogs/tests/MessageBoxSupport.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "ui/cocoa/DialogShell.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/panels/dialogs/WindowState.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/cocoa/headless/HeadlessPlatform.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace {

using State = TavroApp::TavroProject::State;

// The project as the tests see it: the exports it was asked for.
class ExportRecordingProject : public TavroApp::TavroProject {
 public:
  using TavroApp::TavroProject::TavroProject;
  struct Export {
    AudioEngine::TavroExportState state;
    bool tag = false;
    AudioEngine::TavroFileTagState tags;
  };
  bool ExportAudio(AudioEngine::TavroExportState state, bool tag, AudioEngine::TavroFileTagState tags) override {
    exports.push_back(Export{state, tag, tags});
    return true;
  }
  std::vector<Export> exports;
};

// Close: the dialog's window closed by the window manager, no button pressed.
enum class Answer { Accept, Cancel, Discard, Help, Close };

struct Receiver : Trackable {};

// One scripted answer: the dialog expected up, what to do first, the answer.
struct Step {
  unsigned index;
  Answer answer;
  std::function<void()> before;
};

class DialogViewsTest : public project_test::Fixture {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavro-dialogs-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    temporary = pattern;
    keepEnv("TMPDIR", temporary);
    keepEnv("XDG_CONFIG_HOME", temporary);
    project_test::Fixture::SetUp();
    project.reset(new ExportRecordingProject(*engine, *dsp, taskMaster, *instantiator, analytics,
                                             std::unique_ptr<TavroApp::LegacyProjectHandler>(
                                                 new TavroApp::LegacyProjectHandler(
                                                     dsp.get(), instantiator->GetPluginManager()))));
    app = std::make_unique<Application>(String("Tessaly"), String("Presenter Test"),
                                        String("com.tessaly.presenter-test"));
    canvas = std::make_unique<UI::Canvas>(String("Tavro7App"), 7000, 5, String(""), String("UI/Layout"));
    host.reset(UI::Native::createHostWindow(canvas.get(), String("Main")));
    controller = std::make_unique<UIControllers::DialogController>(engine.get(), project.get(), &taskMaster);
    exportController = std::make_unique<UIControllers::ExportDialogController>(project.get(), dsp->getDSPSet().get());
    tagController = std::make_unique<UIControllers::FileTagDialogController>();
    views = std::make_unique<UI::DialogViews>(host.get(), controller.get(), exportController.get(),
                                              tagController.get(), nullptr);
    Command::CommandManager* commands = canvas->getCommandManager();
    Command::CommandManager::connectCommandImpl(
        commands->registerCommand(String("User Message Command"), {}), &receiver,
        std::function<bool(const Command::CommandInvocation&)>([this](const Command::CommandInvocation& i) {
          if (const auto* m = dynamic_cast<const UI::UserMessageCommand*>(&i)) messages.push_back(m->message);
          return messageAnswer;
        }));
    Command::CommandManager::connectCommandImpl(commands->registerCommand(String("File.Help"), {}), &receiver,
                                                std::function<bool()>([this] {
                                                  ++helps;
                                                  return true;
                                                }));
  }
  void TearDown() override {
    platform().setWindowServer(false);
    platform().clearScript();
    views.reset();
    tagController.reset();
    exportController.reset();
    controller.reset();
    host.reset();
    canvas.reset();
    UI::Native::processPendingEvents();
    app.reset();
    project_test::Fixture::TearDown();
    for (auto it = savedEnv.rbegin(); it != savedEnv.rend(); ++it) {
      if (it->had)
        setenv(it->name.c_str(), it->value.c_str(), 1);
      else
        unsetenv(it->name.c_str());
    }
    project_test::removeTree(temporary);
  }

  void keepEnv(const char* name, const std::string& value) {
    const char* previous = std::getenv(name);
    savedEnv.push_back({name, previous != nullptr, previous ? previous : ""});
    setenv(name, value.c_str(), 1);
  }

  static UI::Native::HeadlessPlatformSupport& platform() { return UI::Native::getHeadlessPlatform(); }
  ExportRecordingProject& recording() { return static_cast<ExportRecordingProject&>(*project); }

  bool launch(int index) {
    UI::DialogCommand command(index);
    return canvas->getCommandManager()->dispatchInvocation(command);
  }
  bool requestOpen(const std::string& path) {
    UI::RequestOpenProjectCommand command(String(path.c_str()));
    return canvas->getCommandManager()->dispatchInvocation(command);
  }
  std::string stateFile() const { return project->getStateFilePath().GetPathString().StdString(); }

  // The dialog whose shell is up; -1 when none is.
  int running() const {
    for (unsigned i = 0; i < UI::DialogViews::kDialogCount; ++i)
      if (views->getShell(i)->isRunning()) return static_cast<int>(i);
    return -1;
  }
  void cancelRunning() {
    const int i = running();
    if (i >= 0) views->getShell(static_cast<unsigned>(i))->getHostWindow()->requestClose();
  }

  // Plays the steps against the dialogs as they come up, with a window
  // server; records each dialog found up in `seen`. A dialog that comes up
  // beyond the steps is recorded and closed, so no showing waits forever.
  void script(const std::vector<Step>& steps) {
    seen.clear();
    platform().setWindowServer(true);
    for (const Step& step : steps) platform().queueRun([this, step] { play(step); });
    queueGuard(10);
  }
  void play(const Step& step) {
    const int up = running();
    seen.push_back(up);
    if (up != static_cast<int>(step.index)) {
      cancelRunning();
      return;
    }
    if (step.before) step.before();
    UI::Dialog::TavroDialog* dialog = views->getDialog(step.index);
    switch (step.answer) {
      case Answer::Accept: dialog->acceptRequested(); break;
      case Answer::Cancel: dialog->cancelRequested(); break;
      case Answer::Discard: dialog->alternateRequested(); break;
      case Answer::Help:
        dialog->helpRequested();
        dialog->cancelRequested();
        break;
      case Answer::Close: {
        UI::Native::ScriptedEvent e;
        e.kind = UI::Native::ScriptedEvent::CloseButton;
        e.target = views->getShell(step.index)->getHostWindow();
        platform().deliver(e);
        break;
      }
    }
  }
  void queueGuard(int left) {
    platform().queueRun([this, left] {
      seen.push_back(100 + running());
      cancelRunning();
      if (left > 0) queueGuard(left - 1);
    });
  }
  // Ends a script: what was not played is dropped.
  void endScript() {
    platform().clearScript();
    platform().setWindowServer(false);
  }

  // A second saved project to open, "Other", and the saved "Mix" current.
  std::string makeOther() {
    project->newProject(checked_value<float>(44100.0f), Util::FolderPath(String(root.c_str())), String("Other"),
                        false);
    const std::string other = stateFile();
    makeProject();
    return other;
  }
  // The saved project's folder is replaced by a file: its next save fails.
  void breakProjectFolder() {
    const std::string folder = project->getStateFilePath().GetFolder().GetPathString().StdString();
    const std::string trimmed = folder.substr(0, folder.size() - 1);
    brokenFolder = trimmed;
    ASSERT_EQ(::rename(trimmed.c_str(), (trimmed + ".moved").c_str()), 0);
    FILE* f = std::fopen(trimmed.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }

  struct SavedEnv {
    std::string name;
    bool had;
    std::string value;
  };
  std::vector<SavedEnv> savedEnv;
  std::string temporary;
  std::string brokenFolder;
  std::unique_ptr<Application> app;
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::HostWindow> host;
  std::unique_ptr<UIControllers::DialogController> controller;
  std::unique_ptr<UIControllers::ExportDialogController> exportController;
  std::unique_ptr<UIControllers::FileTagDialogController> tagController;
  std::unique_ptr<UI::DialogViews> views;
  Receiver receiver;
  std::vector<UI::UserMessage> messages;
  // What a question's answer reads as: Yes (or OK) when true.
  bool messageAnswer = true;
  int helps = 0;
  std::vector<int> seen;
};

// ---- Building -------------------------------------------------------------------------------

// Every dialog is the root of a frame of its own in a shell of its own,
// titled as its use, a titled utility panel without title-bar buttons.
TEST_F(DialogViewsTest, BuildsEachDialogInAFrameAndShellOfItsOwn) {
  const struct {
    const char* frame;
    const char* title;
  } table[] = {
      {"Dialog Devices Window Frame", "Audio Devices"},
      {"Project Settings Window Frame", "Project Settings"},
      {"New Project Window Frame", "New Project"},
      {"Save Project Copy Window Frame", "Save Project As..."},
      {"Save Project As Window Frame", "Save Session (.TVN) As..."},
      {"Overwrite Project Window Frame", "Overwrite Project"},
      {"Save Before Closing Window Frame", "Save Project"},
      {"Remove Audio Window Frame", "Remove Audio"},
      {"Export Audio Window Frame", "Export Audio"},
      {"Opening Project Window Frame", "Open Project"},
      {"File Tag Window Frame", "Track Info"},
  };
  std::vector<const UI::Frame*> frames;
  for (unsigned i = 0; i < UI::DialogViews::kDialogCount; ++i) {
    SCOPED_TRACE(table[i].title);
    UI::Native::Dialog::Shell* shell = views->getShell(i);
    ASSERT_NE(shell, nullptr);
    UI::Dialog::TavroDialog* dialog = views->getDialog(i);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(shell->getName(), String(table[i].title));
    EXPECT_EQ(shell->getDialogWindow(), static_cast<UI::DialogWindow*>(dialog));
    const UI::Frame* frame = shell->getHostWindow()->getFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getName(), String(table[i].frame));
    EXPECT_EQ(frame->getRootWindow(), dialog);
    EXPECT_TRUE(frame->isDrawEnabled());
    EXPECT_EQ(shell->getHostWindow()->getName(), String(table[i].title) + String(" HostWindow"));
    const UI::Native::HostWindowStyle& style = shell->getStyle();
    EXPECT_TRUE(style.utility && style.hideButtonsWhenNoneEnabled);
    EXPECT_FALSE(style.borderless || style.resizable || style.minimizable || style.maximizable || style.closable ||
                 style.fullScreenPrimary || style.hud);
    frames.push_back(frame);
  }
  EXPECT_NE(views->getSaveBeforeClosingDialog(), views->getSaveBeforeOpeningDialog());
  EXPECT_EQ(views->getDialog(6), views->getSaveBeforeClosingDialog());
  EXPECT_EQ(views->getDialog(9), views->getSaveBeforeOpeningDialog());
  EXPECT_EQ(views->getShell(11), nullptr);
  EXPECT_EQ(views->getDialog(11), nullptr);
}

// Every dialog that confirms or cancels puts its cancel button left of its
// confirming one, in the same row.
TEST_F(DialogViewsTest, CancelStandsLeftOfConfirmInEveryDialog) {
  const struct {
    unsigned index;
    const char* cancel;
    const char* confirm;
  } table[] = {{2, "Cancel Button", "Save Button"},         {3, "Cancel Button", "Save Button"},
               {4, "Cancel Button", "Save Button"},         {5, "Cancel Action Button", "Save Project Button"},
               {6, "Cancel Button", "Save Project Button"}, {8, "Cancel Button", "Save Button"},
               {10, "Cancel Button", "Accept Button"}};
  for (const auto& row : table) {
    UI::Dialog::TavroDialog* dialog = views->getDialog(row.index);
    ASSERT_NE(dialog, nullptr);
    SCOPED_TRACE(dialog->getName().StdString());
    UI::Window* cancel = dialog->findChild(String(row.cancel));
    UI::Window* confirm = dialog->findChild(String(row.confirm));
    ASSERT_TRUE(cancel && confirm);
    EXPECT_LT(cancel->getRect().right, confirm->getRect().left);
    EXPECT_EQ(cancel->getRect().top, confirm->getRect().top);
  }
}

// A dialog comes up centred over the main window, opened after the
// presenter was built.
TEST_F(DialogViewsTest, ADialogIsCentredOverTheMainWindow) {
  UI::HeadlessDisplaySource displays({{1, 0, 0, 2560, 1600}});
  UI::DisplaySource* previous = UI::setDisplaySource(&displays);
  host->open(nullptr, nullptr, String("Main"), UI::Rect(300, 1299, 200, 999), false, true,
             UI::Native::HostWindowStyle(), false);
  const UI::Rect main = host->getFrameRect();
  UI::Rect shown;
  script({{1, Answer::Cancel, [&] { shown = views->getShell(1)->getFrameRect(); }}});
  EXPECT_TRUE(launch(1));
  endScript();
  UI::setDisplaySource(previous);
  EXPECT_EQ(seen, (std::vector<int>{1}));
  ASSERT_GT(shown.width(), 0);
  EXPECT_NEAR(shown.left + shown.width() / 2, main.left + main.width() / 2, 1);
  EXPECT_NEAR(shown.top + shown.height() / 2, main.top + main.height() / 2, 1);
}

// ---- Without a window server -----------------------------------------------------------------

// Each index asks its dialog once; without a window server it reads as
// cancelled and does nothing to the project. An index beyond the table or
// another invocation is not taken; Remove Audio is not asked without a
// current track.
TEST_F(DialogViewsTest, LaunchAsksTheDialogOfTheIndex) {
  makeProject();
  EXPECT_TRUE(launch(7));
  ASSERT_EQ(views->getLaunches().size(), 1u);
  EXPECT_FALSE(views->getLaunches()[0].shown);
  views = std::make_unique<UI::DialogViews>(host.get(), controller.get(), exportController.get(), tagController.get(),
                                            nullptr);
  importAndWait({source("a.wav")}, 1);
  ASSERT_NE(engine->getCurrentTrack(), nullptr);
  project->setState(State::SavedModified);
  for (unsigned i = 0; i < UI::DialogViews::kDialogCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(launch(static_cast<int>(i)));
    ASSERT_EQ(views->getLaunches().size(), i + 1);
    EXPECT_EQ(views->getLaunches()[i].index, i);
    EXPECT_TRUE(views->getLaunches()[i].shown);
    EXPECT_FALSE(views->getLaunches()[i].displayed);
    EXPECT_EQ(project->getState(), State::SavedModified);
  }
  for (int bad : {-1, 11, 12, 100}) EXPECT_FALSE(launch(bad)) << bad;
  Command::CommandInvocation plain{String(UI::kLaunchDialogCommandId)};
  EXPECT_FALSE(canvas->getCommandManager()->dispatchInvocation(plain));
  Command::CommandInvocation plainOpen{String(UI::kOpenProjectDialogCommandId)};
  EXPECT_FALSE(canvas->getCommandManager()->dispatchInvocation(plainOpen));
  EXPECT_EQ(views->getLaunches().size(), UI::DialogViews::kDialogCount);
  EXPECT_TRUE(recording().exports.empty());
}

// The save-before-closing question: skipped for a project without unsaved
// changes, which closes at once (replaced by an untitled one unless the
// application is closing); a question read as cancelled abandons the close.
TEST_F(DialogViewsTest, SaveBeforeClosingAsksOnlyOverUnsavedChanges) {
  const struct {
    State state;
    bool closing;
    bool asks;
    State after;
  } cases[] = {
      {State::Saved, false, false, State::Untitled},
      {State::Untitled, false, false, State::Untitled},
      {State::Saved, true, false, State::Saved},  // closed, no untitled project made
      {State::SavedModified, false, true, State::SavedModified},
      {State::UntitledModified, true, true, State::UntitledModified},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << static_cast<unsigned>(c.state) << " closing " << c.closing);
    if (c.state == State::Untitled || c.state == State::UntitledModified)
      project->newUntitledProject();
    else
      makeProject();
    project->setState(c.state);
    controller->setClosing(c.closing);
    int closed = 0;
    ScopedConnection counting(project->projectClosing.connect([&] { ++closed; }));
    const size_t before = views->getLaunches().size();
    EXPECT_TRUE(launch(6));
    ASSERT_EQ(views->getLaunches().size(), before + 1);
    EXPECT_EQ(views->getLaunches().back().shown, c.asks);
    EXPECT_EQ(closed, c.asks ? 0 : 1);
    EXPECT_EQ(project->getState(), c.after);
    EXPECT_EQ(controller->isClosing(), c.asks ? false : c.closing);
    EXPECT_FALSE(views->isClosePending());
  }
}

// An open request opens at once over an unchanged project; over unsaved
// changes it asks first, and the question read as cancelled opens nothing.
TEST_F(DialogViewsTest, OpenRequestAsksOverUnsavedChanges) {
  makeProject();
  const std::string mix = stateFile();
  project->newUntitledProject();
  ASSERT_NE(stateFile(), mix);
  size_t opens = 0;
  listen(project->projectOpening, [&]() { ++opens; });

  EXPECT_TRUE(requestOpen(mix));
  EXPECT_EQ(stateFile(), mix);
  EXPECT_EQ(project->getState(), State::Saved);
  ASSERT_EQ(views->getLaunches().size(), 1u);
  EXPECT_FALSE(views->getLaunches()[0].shown);
  EXPECT_EQ(opens, 1u);

  project->newUntitledProject();
  project->setState(State::UntitledModified);
  const std::string untitled = stateFile();
  EXPECT_TRUE(requestOpen(mix));
  ASSERT_EQ(views->getLaunches().size(), 2u);
  EXPECT_EQ(views->getLaunches()[1].index, 9u);
  EXPECT_TRUE(views->getLaunches()[1].shown);
  EXPECT_EQ(stateFile(), untitled);
  EXPECT_EQ(project->getState(), State::UntitledModified);
  EXPECT_EQ(opens, 1u);
  EXPECT_FALSE(views->isOpenPending());
  EXPECT_FALSE(views->isClosePending());
}

// A window close that asks to save: the cancelled question keeps the
// window open; without unsaved changes the close goes on.
TEST_F(DialogViewsTest, ACancelledSaveQuestionVetoesTheWindowsClose) {
  int closings = 0;
  listen(host->closeRequested, [&] {
    controller->setClosing(true);
    launch(6);
  });
  listen(host->closing, [&](UI::Native::HostWindow*) { ++closings; });
  makeProject();
  project->setState(State::SavedModified);
  host->requestClose();
  EXPECT_EQ(closings, 0);
  EXPECT_FALSE(controller->isClosing());
  project->setState(State::Saved);
  host->requestClose();
  EXPECT_EQ(closings, 1);
}

TEST_F(DialogViewsTest, ItsCommandsEndWithIt) {
  views.reset();
  EXPECT_FALSE(launch(0));
  EXPECT_FALSE(requestOpen("/nowhere/Mix.tvn"));
}

// ---- Scripted answers -------------------------------------------------------------------------

// What each answer leads to, as the dialogs come up one after another. A
// close, open or new project that waits on a save goes on only once the
// project is saved; otherwise it is dropped and a pending quit vetoed.
TEST_F(DialogViewsTest, AnswersLeadToTheirFollowUps) {
  enum Start { Unchanged, ChangedSaved, ChangedUntitled, BrokenSaved };
  enum Request { Close, Overwrite, Open };
  enum Outcome {
    Kept,          // the project as it was, unsaved
    ClosedSaved,   // saved, then closed: an untitled project in its place
    Closed,        // closed without saving
    CopyClosed,    // the copy saved, then closed
    OpenedSaved,   // saved, then the other project opened
    OpenedCopy,    // the copy saved, then the other project opened
    Opened,        // the other project opened without saving
    SavedNew,      // saved, then the new project dialog (cancelled) came
    CopyNew,       // the copy saved, then the new project dialog (cancelled) came
    New,           // the new project made from the dialog's values
  };
  const char* const kCopyFolder = "copies";
  const struct {
    const char* name;
    Start start;
    Request request;
    std::vector<Step> steps;
    std::vector<int> seen;
    Outcome outcome;
    bool vetoed;
  } cases[] = {
      {"close unchanged", Unchanged, Close, {}, {}, Closed, false},
      {"close: save", ChangedSaved, Close, {{6, Answer::Accept, {}}}, {6}, ClosedSaved, false},
      {"close: save fails", BrokenSaved, Close, {{6, Answer::Accept, {}}}, {6}, Kept, true},
      {"close never saved: save, copy", ChangedUntitled, Close, {{6, Answer::Accept, {}}, {3, Answer::Accept, {}}},
       {6, 3}, CopyClosed, false},
      {"close never saved: copy fails", ChangedUntitled, Close,
       {{6, Answer::Accept, {}}, {3, Answer::Accept, {}}}, {6, 3}, Kept, true},
      {"close never saved: copy cancelled", ChangedUntitled, Close,
       {{6, Answer::Accept, {}}, {3, Answer::Cancel, {}}}, {6, 3}, Kept, true},
      {"close: don't save", ChangedSaved, Close, {{6, Answer::Discard, {}}}, {6}, Closed, false},
      {"close: cancel", ChangedSaved, Close, {{6, Answer::Cancel, {}}}, {6}, Kept, true},
      {"new: save", ChangedSaved, Overwrite, {{5, Answer::Accept, {}}, {2, Answer::Cancel, {}}}, {5, 2}, SavedNew,
       false},
      {"new: save fails", BrokenSaved, Overwrite, {{5, Answer::Accept, {}}}, {5}, Kept, true},
      {"new never saved: copy", ChangedUntitled, Overwrite,
       {{5, Answer::Accept, {}}, {3, Answer::Accept, {}}, {2, Answer::Cancel, {}}}, {5, 3, 2}, CopyNew, false},
      {"new never saved: copy cancelled", ChangedUntitled, Overwrite,
       {{5, Answer::Accept, {}}, {3, Answer::Cancel, {}}}, {5, 3}, Kept, true},
      {"new never saved: copy fails", ChangedUntitled, Overwrite, {{5, Answer::Accept, {}}, {3, Answer::Accept, {}}},
       {5, 3}, Kept, true},
      {"new: don't save", ChangedSaved, Overwrite, {{5, Answer::Discard, {}}, {2, Answer::Accept, {}}}, {5, 2}, New,
       false},
      {"new: cancel", ChangedSaved, Overwrite, {{5, Answer::Cancel, {}}}, {5}, Kept, false},
      {"new unchanged", Unchanged, Overwrite, {{2, Answer::Accept, {}}}, {2}, New, false},
      {"open unchanged", Unchanged, Open, {}, {}, Opened, false},
      {"open: save", ChangedSaved, Open, {{9, Answer::Accept, {}}}, {9}, OpenedSaved, false},
      {"open: save fails", BrokenSaved, Open, {{9, Answer::Accept, {}}}, {9}, Kept, true},
      {"open never saved: copy", ChangedUntitled, Open, {{9, Answer::Accept, {}}, {3, Answer::Accept, {}}}, {9, 3},
       OpenedCopy, false},
      {"open never saved: copy cancelled", ChangedUntitled, Open,
       {{9, Answer::Accept, {}}, {3, Answer::Cancel, {}}}, {9, 3}, Kept, true},
      {"open never saved: copy fails", ChangedUntitled, Open, {{9, Answer::Accept, {}}, {3, Answer::Accept, {}}},
       {9, 3}, Kept, true},
      {"open: don't save", ChangedSaved, Open, {{9, Answer::Discard, {}}}, {9}, Opened, false},
      {"open: cancel", ChangedSaved, Open, {{9, Answer::Cancel, {}}}, {9}, Kept, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string other = makeOther();
    const std::string copies = root + "/" + kCopyFolder;
    project_test::removeTree(copies);
    ASSERT_EQ(::mkdir(copies.c_str(), 0700), 0);
    const bool copyFails = std::string(c.name).find("copy fails") != std::string::npos;
    std::string blocked = root + "/blocked";
    if (copyFails) {
      FILE* f = std::fopen(blocked.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
    }
    // What the user enters once the dialog is up.
    std::vector<Step> steps = c.steps;
    const std::string copyFolder = copyFails ? blocked + "/inside" : copies;
    for (Step& step : steps) {
      if (step.index == 3)
        step.before = [this, copyFolder] {
          views->getSaveProjectCopyDialog()->saveFolder = Util::FolderPath(String(copyFolder.c_str()));
          views->getSaveProjectCopyDialog()->projectName = String("Song");
        };
      if (step.index == 2)
        step.before = [this, copies] {
          views->getNewProjectDialog()->saveFolder = Util::FolderPath(String(copies.c_str()));
          views->getNewProjectDialog()->projectName = String("Fresh");
          views->getNewProjectDialog()->samplingRate = 48000.0f;
        };
    }
    switch (c.start) {
      case Unchanged: break;
      case ChangedSaved: project->setState(State::SavedModified); break;
      case BrokenSaved:
        project->setState(State::SavedModified);
        breakProjectFolder();
        break;
      case ChangedUntitled:
        project->newUntitledProject();
        project->setState(State::UntitledModified);
        break;
    }
    const std::string before = stateFile();
    const State stateBefore = project->getState();
    // The project's states up to its first close (0 marks the close).
    std::vector<unsigned> states;
    ScopedConnection stateSpy(project->stateChanged.connect([&](unsigned s) { states.push_back(s); }));
    ScopedConnection closeSpy(project->projectClosing.connect([&] { states.push_back(0); }));
    app->quitCancelled = false;
    controller->setClosing(false);
    messages.clear();

    script(steps);
    if (c.request == Open)
      EXPECT_TRUE(requestOpen(other));
    else
      EXPECT_TRUE(launch(c.request == Close ? 6 : 5));
    endScript();

    EXPECT_EQ(seen, c.seen);
    EXPECT_FALSE(views->isClosePending());
    EXPECT_FALSE(views->isOpenPending());
    EXPECT_EQ(app->quitCancelled, c.vetoed);
    const std::string copyFile = copies + "/Song/Song.tvn";
    const auto closed = std::find(states.begin(), states.end(), 0u);
    const bool saved = std::find(states.begin(), closed, 3u) != closed;
    switch (c.outcome) {
      case Kept:
        EXPECT_EQ(stateFile(), before);
        EXPECT_EQ(project->getState(), stateBefore);
        break;
      case ClosedSaved:
        EXPECT_TRUE(saved);
        EXPECT_EQ(project->getState(), State::Untitled);
        break;
      case Closed:
        EXPECT_FALSE(saved);
        EXPECT_EQ(project->getState(), State::Untitled);
        EXPECT_NE(stateFile(), before);
        break;
      case CopyClosed:
        EXPECT_TRUE(project_test::exists(copyFile));
        EXPECT_EQ(project->getState(), State::Untitled);
        EXPECT_NE(stateFile(), copyFile);
        break;
      case OpenedSaved:
        EXPECT_TRUE(saved);
        EXPECT_EQ(stateFile(), other);
        break;
      case OpenedCopy:
        EXPECT_TRUE(project_test::exists(copyFile));
        EXPECT_EQ(stateFile(), other);
        break;
      case Opened:
        EXPECT_FALSE(saved);
        EXPECT_EQ(stateFile(), other);
        break;
      case SavedNew:
        EXPECT_TRUE(saved);
        EXPECT_EQ(stateFile(), before);
        break;
      case CopyNew:
        EXPECT_TRUE(project_test::exists(copyFile));
        EXPECT_EQ(stateFile(), copyFile);
        break;
      case New:
        EXPECT_EQ(stateFile(), copies + "/Fresh/Fresh.tvn");
        EXPECT_EQ(project->getState(), State::Saved);
        break;
    }
    const bool failedSave = c.start == BrokenSaved || copyFails;
    ASSERT_EQ(messages.size(), failedSave ? 1u : 0u);
    if (failedSave) { EXPECT_EQ(messages[0].title, String("Save Failed")); }
    if (c.start == BrokenSaved) {
      ::unlink(brokenFolder.c_str());
      ASSERT_EQ(::rename((brokenFolder + ".moved").c_str(), brokenFolder.c_str()), 0);
    }
    if (copyFails) ::unlink(blocked.c_str());
  }
}

// A Save As from a window close whose support file does not arrive (a full
// disk, a path the system refuses, or a failure of any other kind in the
// file layer): the Save button's click ends, the failure is told in words
// with its cause, the close is vetoed, the working project stays with its
// files, and no part of the new folder is left.
TEST_F(DialogViewsTest, ASaveAsWhoseSupportFileFailsIsToldAndKeepsTheProject) {
  const struct {
    const char* name;
    int error;  // 0: the file layer throws something that is no file error
    const char* title;
    const char* told;
  } cases[] = {
      {"disk full", ENOSPC, "Save Failed", "No space left on device"},
      {"path too long", ENAMETOOLONG, "Save Failed", "File name too long"},
      {"other failure", 0, "Not Completed", "an injected failure"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    project->newUntitledProject();
    project->setState(State::UntitledModified);
    const std::string untitled = stateFile();
    const std::string support =
        project->getProjectFolder().GetPathString().StdString() + "Imported Audio Files/Support Files/";
    {
      std::ofstream(support + "A1.SnapshotFile") << "snapshot bytes";
    }
    const std::string copies = root + "/copies";
    project_test::removeTree(copies);
    ASSERT_EQ(::mkdir(copies.c_str(), 0700), 0);
    const std::string target = copies + "/Song/Imported Audio Files/Support Files/";
    const int error = c.error;
    Util::FileFaults::Scoped refused([target, error](const std::string& path) -> int {
      if (path.rfind(target, 0) != 0) return 0;
      if (error == 0) throw std::runtime_error("an injected failure");
      return error;
    });
    app->quitCancelled = false;
    controller->setClosing(false);
    messages.clear();
    script({{6, Answer::Accept, {}},
            {3, Answer::Accept, [this, copies] {
               views->getSaveProjectCopyDialog()->saveFolder = Util::FolderPath(String((copies + "/").c_str()));
               views->getSaveProjectCopyDialog()->projectName = String("Song");
             }}});
    EXPECT_NO_THROW(launch(6));
    endScript();
    EXPECT_EQ(seen, (std::vector<int>{6, 3}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, String(c.title));
    const std::string text = messages[0].text.StdString();
    EXPECT_NE(text.find(c.told), std::string::npos) << text;
    EXPECT_TRUE(app->quitCancelled) << "the close went on after the failed save";
    EXPECT_FALSE(views->isClosePending());
    EXPECT_EQ(stateFile(), untitled);
    EXPECT_EQ(project->getState(), State::UntitledModified);
    std::ifstream kept(support + "A1.SnapshotFile");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "snapshot bytes");
    EXPECT_FALSE(project_test::exists(copies + "/Song")) << "a half made project folder stays";
  }
}

// A dialog whose window is closed by the window manager was answered with
// nothing: that reads as its Cancel. A pending quit is vetoed and the
// project kept, no file opens, the export dialog comes back after the track
// info and its own close restores the committed settings.
TEST_F(DialogViewsTest, AWindowClosedWithoutAnAnswerReadsAsCancel) {
  enum Request { Quit, Open, Export };
  const struct {
    const char* name;
    bool untitled;
    Request request;
    std::vector<Step> steps;
    std::vector<int> seen;
  } cases[] = {
      {"quit: save question closed", false, Quit, {{6, Answer::Close, {}}}, {6}},
      {"quit never saved: copy closed", true, Quit, {{6, Answer::Accept, {}}, {3, Answer::Close, {}}}, {6, 3}},
      {"open: question closed", false, Open, {{9, Answer::Close, {}}}, {9}},
      {"open never saved: copy closed", true, Open, {{9, Answer::Accept, {}}, {3, Answer::Close, {}}}, {9, 3}},
      {"export: track info closed, then export closed", false, Export,
       {{8, Answer::Accept, {}}, {10, Answer::Close, {}}, {8, Answer::Close, {}}}, {8, 10, 8}},
  };
  listen(app->quitRequested, [&] {
    controller->setClosing(true);
    launch(6);
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string other = makeOther();
    if (c.untitled) project->newUntitledProject();
    project->setState(c.untitled ? State::UntitledModified : State::SavedModified);
    const std::string before = stateFile();
    exportController->setFormat(2);
    exportController->setFilename(String("Committed"));
    exportController->exportAudio();
    recording().exports.clear();
    std::vector<Step> steps = c.steps;
    for (Step& step : steps)
      if (step.index == 8 && step.answer == Answer::Accept)
        step.before = [this] { exportController->setFilename(String("Typed")); };
    controller->setClosing(false);

    script(steps);
    switch (c.request) {
      case Quit: EXPECT_FALSE(app->requestQuit()); break;
      case Open: EXPECT_TRUE(requestOpen(other)); break;
      case Export: EXPECT_TRUE(launch(8)); break;
    }
    endScript();

    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(stateFile(), before);
    EXPECT_EQ(project->getState(), c.untitled ? State::UntitledModified : State::SavedModified);
    EXPECT_FALSE(controller->isClosing());
    EXPECT_FALSE(views->isClosePending());
    EXPECT_FALSE(views->isOpenPending());
    EXPECT_FALSE(views->isReshowExport());
    EXPECT_TRUE(recording().exports.empty());
    EXPECT_EQ(exportController->getFilename(), String("Committed.mp3"));
  }
}

// The quit asks to save (as the main window does); a save that fails keeps
// the project and vetoes the quit, a later successful one lets it go.
TEST_F(DialogViewsTest, AFailingSaveVetoesTheQuit) {
  listen(app->quitRequested, [&] {
    controller->setClosing(true);
    launch(6);
  });
  project->newUntitledProject();
  project->setState(State::UntitledModified);
  const std::string untitled = stateFile();
  const std::string blocked = root + "/blocked";
  FILE* f = std::fopen(blocked.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::string folder = blocked + "/inside";
  const auto enter = [this, &folder] {
    views->getSaveProjectCopyDialog()->saveFolder = Util::FolderPath(String(folder.c_str()));
    views->getSaveProjectCopyDialog()->projectName = String("Song");
  };

  script({{6, Answer::Accept, {}}, {3, Answer::Accept, enter}});
  EXPECT_FALSE(app->requestQuit());
  endScript();
  EXPECT_EQ(seen, (std::vector<int>{6, 3}));
  EXPECT_EQ(stateFile(), untitled);
  EXPECT_EQ(project->getState(), State::UntitledModified);
  EXPECT_FALSE(controller->isClosing());

  folder = root;
  script({{6, Answer::Accept, {}}, {3, Answer::Accept, enter}});
  EXPECT_TRUE(app->requestQuit());
  endScript();
  EXPECT_EQ(seen, (std::vector<int>{6, 3}));
  EXPECT_TRUE(project_test::exists(root + "/Song/Song.tvn"));
  // Quitting: closed, and no untitled project in its place.
  EXPECT_TRUE(controller->isClosing());
  EXPECT_EQ(project->getState(), State::Saved);
}

// Export: WAV and AIFF export at once; MP3 and AAC ask for the track info
// first, whose Cancel shows the export dialog again with its settings as
// they were left; cancelling the export dialog exports nothing.
TEST_F(DialogViewsTest, ExportAsksForTrackInfoForCompressedFormats) {
  makeProject();
  const struct {
    const char* name;
    unsigned format;
    std::vector<Step> steps;
    std::vector<int> seen;
    int exports;  // -1 none, 0 plain, 1 with tags
  } cases[] = {
      {"wav", 0, {{8, Answer::Accept, {}}}, {8}, 0},
      {"aiff", 1, {{8, Answer::Accept, {}}}, {8}, 0},
      {"mp3", 2, {{8, Answer::Accept, {}}, {10, Answer::Accept, {}}}, {8, 10}, 1},
      {"aac", 3, {{8, Answer::Accept, {}}, {10, Answer::Accept, {}}}, {8, 10}, 1},
      {"mp3, track info cancelled", 2,
       {{8, Answer::Accept, {}}, {10, Answer::Cancel, {}}, {8, Answer::Accept, {}}, {10, Answer::Accept, {}}},
       {8, 10, 8, 10}, 1},
      {"mp3, then export cancelled", 2, {{8, Answer::Accept, {}}, {10, Answer::Cancel, {}}, {8, Answer::Cancel, {}}},
       {8, 10, 8}, -1},
      {"cancelled", 0, {{8, Answer::Cancel, {}}}, {8}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recording().exports.clear();
    exportController->setFormat(c.format);
    tagController->setTitle(String("Song Title"));
    // What the export dialog shows each time it is up; at the first showing
    // the user picks a name, a bit rate and a folder of their own.
    std::vector<std::string> shown;
    std::vector<Step> steps = c.steps;
    const std::string folder = root + "/" + c.name + "/";
    for (Step& s : steps)
      if (s.index == 8)
        s.before = [&, folder] {
          UI::Dialog::ExportDialog* d = views->getExportDialog();
          if (shown.empty()) {
            exportController->setFilename(String(c.name));
            d->getBitRateBox()->selectByUser(7);
            exportController->setSavePath(Util::FolderPath(String(folder.c_str())));
          }
          shown.push_back(std::to_string(exportController->getFormat()) + "|" +
                          d->getFormatBox()->getSelectedText().StdString() + "|" +
                          d->getFilenameBox()->getText().StdString() + "|" +
                          d->getBitRateBox()->getSelectedText().StdString() + "|" +
                          d->getSampleRateBox()->getSelectedText().StdString() + "|" +
                          d->getBitDepthBox()->getSelectedText().StdString() + "|" +
                          d->getSavePathText()->getProperty<String>("ToolTip").value_or(String("")).StdString());
        };
    script(steps);
    EXPECT_TRUE(launch(8));
    endScript();
    EXPECT_EQ(seen, c.seen);
    EXPECT_FALSE(views->isReshowExport());
    // The export dialog comes back as it was left.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().substr(0, 2), std::to_string(c.format) + "|");
    for (const std::string& again : shown) EXPECT_EQ(again, shown.front());
    if (c.exports < 0) {
      EXPECT_TRUE(recording().exports.empty());
      continue;
    }
    ASSERT_EQ(recording().exports.size(), 1u);
    EXPECT_EQ(recording().exports[0].tag, c.exports == 1);
    EXPECT_EQ(recording().exports[0].state.format, c.format);
    EXPECT_EQ(recording().exports[0].state.savePath.GetPathString(), String(folder.c_str()));
    if (c.format >= 2) { EXPECT_EQ(recording().exports[0].state.bitRate, 320u); }
    if (c.exports == 1) { EXPECT_EQ(recording().exports[0].tags.title, String("Song Title")); }
  }
}

// A question or the track info launched on its own leaves nothing pending:
// a later copy closes nothing, a later export dialog shows once.
TEST_F(DialogViewsTest, DirectLaunchesLeaveNothingPending) {
  makeProject();
  project->setState(State::SavedModified);
  const std::string mix = stateFile();
  script({{9, Answer::Discard, {}}, {10, Answer::Cancel, {}}});
  EXPECT_TRUE(launch(9));
  EXPECT_TRUE(launch(10));
  endScript();
  EXPECT_EQ(seen, (std::vector<int>{9, 10}));
  EXPECT_FALSE(views->isClosePending());
  EXPECT_FALSE(views->isReshowExport());

  const auto enter = [this] {
    views->getSaveProjectCopyDialog()->saveFolder = Util::FolderPath(String(root.c_str()));
    views->getSaveProjectCopyDialog()->projectName = String("Song");
  };
  script({{3, Answer::Accept, enter}, {8, Answer::Cancel, {}}});
  EXPECT_TRUE(launch(3));
  EXPECT_TRUE(launch(8));
  endScript();
  EXPECT_EQ(seen, (std::vector<int>{3, 8}));
  // The copy is saved and open, not closed.
  EXPECT_EQ(stateFile(), root + "/Song/Song.tvn");
  EXPECT_EQ(project->getState(), State::Saved);
}

// Help in any dialog that offers it runs "File.Help"; the audio devices
// dialog cancelled brings its boxes back to the applied settings, accepted
// applies them.
TEST_F(DialogViewsTest, HelpAndTheAudioDevicesAnswers) {
  makeProject();
  for (unsigned index : {0u, 1u, 3u, 4u, 8u, 10u}) {
    SCOPED_TRACE(index);
    const int before = helps;
    script({{index, Answer::Help, {}}});
    EXPECT_TRUE(launch(static_cast<int>(index)));
    endScript();
    EXPECT_EQ(helps, before + 1);
  }
  AudioEngine::AudioDevicesController* devices = engine->getDevicesController();
  ASSERT_NE(devices, nullptr);
  std::vector<std::string> order;
  ScopedConnection a(devices->deviceChanged.connect([&] { order.push_back("device"); }));
  ScopedConnection b(devices->bufferSizeChanged.connect([&] { order.push_back("buffer"); }));
  script({{0, Answer::Cancel, {}}});
  EXPECT_TRUE(launch(0));
  endScript();
  EXPECT_EQ(order, (std::vector<std::string>{"device", "buffer"}));

  // Accepted: the device, then the buffer size are applied.
  order.clear();
  script({{0, Answer::Accept, {}}});
  EXPECT_TRUE(launch(0));
  endScript();
  EXPECT_EQ(order, (std::vector<std::string>{"device", "buffer"}));
}

// The export dialog's dither help opens the dithering guide's address with
// the desktop's opener; its Help runs "File.Help".
TEST_F(DialogViewsTest, DitherHelpOpensTheGuide) {
  const std::string bin = temporary + "/bin";
  ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
  const std::string opened = temporary + "/opened";
  const std::string opener = bin + "/xdg-open";
  FILE* f = std::fopen(opener.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "#!/bin/sh\nprintf '%%s|' \"$@\" > \"%s.part\"\nmv \"%s.part\" \"%s\"\n", opened.c_str(),
               opened.c_str(), opened.c_str());
  std::fclose(f);
  ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
  keepEnv("PATH", bin + ":/usr/bin:/bin");
  const auto openedArguments = [&opened] {
    for (int i = 0; i < 2000 && !project_test::exists(opened); ++i) ::usleep(5000);
    std::string text;
    if (FILE* in = std::fopen(opened.c_str(), "r")) {
      char buffer[512];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
      std::fclose(in);
    }
    ::unlink(opened.c_str());
    return text;
  };

  makeProject();
  const int helpsBefore = helps;
  script({{8, Answer::Help, [this] { views->getExportDialog()->getDitherHelpButton()->click(); }}});
  EXPECT_TRUE(launch(8));
  endScript();
  EXPECT_EQ(seen, (std::vector<int>{8}));
  EXPECT_EQ(helps, helpsBefore + 1);
  EXPECT_EQ(openedArguments(), std::string(UI::DialogViews::kDitherGuideAddress) + "|");
}

// ---- Messages -------------------------------------------------------------------------------

// A save the disk refuses: the Save Failed message names the file and the
// system's reason, and guesses at permissions only when it knows no reason.
TEST_F(DialogViewsTest, ASaveTheDiskRefusesSaysWhichFileAndWhy) {
  makeProject();
  char real[PATH_MAX];
  ASSERT_NE(nullptr, ::realpath(root.c_str(), real));
  for (int error : {ENOSPC, EROFS}) {
    SCOPED_TRACE(error);
    messages.clear();
    {
      Util::FileFaults::Scoped disk(std::string(real) + "/Mix/", error);
      EXPECT_FALSE(project->saveProject());
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, String("Save Failed"));
    EXPECT_EQ(messages[0].text.StdString(), "The project was unable to save. \nThe file \"" +
                                                root + "/Mix/Mix.tvn\" could not be written: " + std::strerror(error) +
                                                ".\n");
  }
}

// A save whose snapshot files the disk refuses (each write of one fails as
// it is put in place) fails as any failed save does, with the cause and the
// file: Save leaves the project file and the snapshot files it names as the
// previous save wrote them, and Save As leaves no folder. Once the disk takes
// them, the save goes through.
TEST_F(DialogViewsTest, ASaveWhoseSnapshotFilesTheDiskRefusesFailsAndKeepsThePreviousSave) {
  makeProject();
  const std::string saved = stateFile();
  const std::string support = root + "/Mix/Imported Audio Files/Support Files/";
  const auto written = [&] {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& path :
         {saved, support + ".SnapshotFile", support + dsp->getSnapshotIdentifier().StdString() + ".SnapshotFile"}) {
      std::ifstream in(path, std::ios::binary);
      files.emplace_back(path, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    return files;
  };
  const auto before = written();
  for (const auto& file : before) ASSERT_FALSE(file.second.empty()) << file.first;
  const std::string copies = root + "/copies";
  ASSERT_EQ(::mkdir(copies.c_str(), 0700), 0);
  {
    // The temporaries that SafeFileWrite renames over the snapshot files.
    Util::FileFaults::Scoped refused([](const std::string& path) {
      const std::string name = path.substr(path.rfind('/') + 1);
      return name[0] == '.' && name.find(".SnapshotFile.") != std::string::npos ? ENOSPC : 0;
    });
    for (const bool saveAs : {false, true}) {
      SCOPED_TRACE(saveAs ? "Save As" : "Save");
      messages.clear();
      if (saveAs)
        project->saveProjectAs(Util::FolderPath(String((copies + "/").c_str())), String("Song"));
      else
        EXPECT_FALSE(project->saveProject());
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].title, String("Save Failed"));
      const std::string text = messages[0].text.StdString();
      EXPECT_NE(text.find(std::string("could not be written: ") + std::strerror(ENOSPC)), std::string::npos) << text;
      EXPECT_NE(text.find(".SnapshotFile\""), std::string::npos) << text;
      EXPECT_EQ(written(), before) << "the previous save was changed";
      EXPECT_EQ(stateFile(), saved);
      EXPECT_EQ(project->getState(), State::Saved);
      EXPECT_FALSE(project_test::exists(copies + "/Song")) << "a half made project folder stays";
    }
  }
  messages.clear();
  EXPECT_TRUE(project->saveProject());
  EXPECT_TRUE(messages.empty());
}

// A track's file that changed while its project is open is told under the
// title the open tells it with: unreadable when it no longer reads, else
// changed; with the file, what it is now and what the change stopped.
TEST_F(DialogViewsTest, ATrackFileChangedWhileOpenIsToldAsTheOpenTellsIt) {
  const Util::FilePath song(String("/music/Song.wav")), other(String("/music/Other.wav"));
  const struct {
    const char* name;
    std::vector<TavroApp::ChangedTrackFile> files;
    TavroApp::TrackFileUse use;
    const char* title;
    std::vector<std::string> told;
  } cases[] = {
      {"cut, before an export",
       {{song, String(), {String("it lasts 13.9 s, where the track lasts 30.0 s")}}},
       TavroApp::TrackFileUse::Export,
       "Changed Audio",
       {"one track changed", "\"/music/Song.wav\"\n- it lasts 13.9 s, where the track lasts 30.0 s\n",
        "Nothing is exported"}},
      {"written over with audio of its shape, before play",
       {{song, String(), {}}},
       TavroApp::TrackFileUse::Play,
       "Changed Audio",
       {"\"/music/Song.wav\"\n- it holds other bytes than it did\n", "Nothing is played"}},
      {"two, one of them other bytes, at a save",
       {{song, String(), {}}, {other, String("it is not a supported audio file"), {}}},
       TavroApp::TrackFileUse::Save,
       "Unreadable Audio",
       {"2 tracks changed", "\"/music/Other.wav\": it is not a supported audio file.\n", "The project is saved"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    project->trackFilesChanged(c.files, c.use);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, String(c.title));
    const std::string text = messages[0].text.StdString();
    for (const std::string& part : c.told) EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }
}

// Save As onto a name that is taken never saves under another one without
// a word: it asks, naming both; No goes back to the dialog and saves
// nothing, Yes saves beside it under the free name. A free name asks
// nothing. The session file's Save As asks the same.
TEST_F(DialogViewsTest, SaveAsOntoATakenNameAsksBeforeTakingAnother) {
  makeProject();
  const std::string mix = stateFile();
  std::string name = "Mix";
  const auto enter = [this, &name] {
    views->getSaveProjectCopyDialog()->saveFolder = Util::FolderPath(String(root.c_str()));
    views->getSaveProjectCopyDialog()->projectName = String(name.c_str());
  };
  const struct {
    const char* name;
    bool yes;
    std::vector<int> seen;
    const char* saved;  // the state file afterwards, in the test's folder
  } cases[] = {
      {"Mix", false, {3, 3}, "Mix/Mix.tvn"},
      {"Mix", true, {3}, "Mix-1/Mix-1.tvn"},
      {"Fresh", true, {3}, "Fresh/Fresh.tvn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.yes ? " yes" : " no"));
    name = c.name;
    messages.clear();
    messageAnswer = c.yes;
    script({{3, Answer::Accept, enter}, {3, Answer::Cancel, {}}});
    launch(3);
    endScript();
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + std::min(seen.size(), c.seen.size())), c.seen);
    EXPECT_EQ(root + "/" + c.saved, stateFile());
    if (name == "Fresh") {
      EXPECT_TRUE(messages.empty());
      continue;
    }
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(String("Name Already Taken"), messages[0].title);
    EXPECT_EQ("A project named \"Mix\" is already in \"" + root + "/\".\n\nSave this one beside it as \"Mix-1\"? No "
              "goes back to the name.",
              messages[0].text.StdString());
    EXPECT_EQ(2u, messages[0].buttons);
    EXPECT_FALSE(project_test::exists(root + "/Mix-2")) << "saved twice";
    if (!c.yes) {
      EXPECT_FALSE(project_test::exists(root + "/Mix-1")) << "saved under another name after No";
    }
  }
  EXPECT_EQ(mix, root + "/Mix/Mix.tvn");

  // The session file: Fresh.tvn is the project's own, so "Fresh" is taken.
  messages.clear();
  messageAnswer = false;
  script({{4, Answer::Accept, [this] { views->getSaveSessionAsDialog()->sessionName = String("Fresh"); }},
          {4, Answer::Cancel, {}}});
  launch(4);
  endScript();
  ASSERT_EQ(1u, messages.size());
  EXPECT_NE(std::string::npos, messages[0].text.StdString().find("as \"Fresh-1.tvn\"")) << messages[0].text.StdString();
  EXPECT_FALSE(project_test::exists(root + "/Fresh/Fresh-1.tvn"));
  messages.clear();
  messageAnswer = true;
  script({{4, Answer::Accept, [this] { views->getSaveSessionAsDialog()->sessionName = String("Fresh"); }}});
  launch(4);
  endScript();
  EXPECT_EQ(1u, messages.size());
  EXPECT_EQ(root + "/Fresh/Fresh-1.tvn", stateFile());
}

// New Project and Save As check the folder they make the project's folder
// in the same way: onto a taken name they ask (No goes back, Yes takes the
// free name beside it); into a folder that is gone (an unplugged disk's)
// they say so and make nothing. Either way back, the dialog shows the name
// the user gave, and the open project has not closed. A folder that is there
// but on a read-only disk is told with the folder and why, and the open
// project stays open.
TEST_F(DialogViewsTest, NewProjectAndSaveAsAskOnATakenNameAndTellOfAGoneFolder) {
  makeProject();
  importAndWait({source("a.wav")}, 1);
  ASSERT_TRUE(project->saveProject());
  const std::string gone = root + "/Unplugged/Music/";
  const std::string readOnly = root + "/ReadOnly/";
  ASSERT_EQ(0, ::mkdir(readOnly.c_str(), 0755));
  enum Folder { Free, Gone, ReadOnly };
  unsigned closings = 0;
  listen(project->projectClosing, [&] { ++closings; });
  const struct {
    unsigned index;
    Folder folder;
    const char* name;
    bool yes;
    const char* title;
    std::vector<int> seen;
    const char* saved;  // the state file afterwards, in the test's folder
    unsigned closings;
  } cases[] = {
      {2, Gone, "Song", true, "Folder Not Found", {2, 2}, "Mix/Mix.tvn", 0},
      {3, Gone, "Song", true, "Folder Not Found", {3, 3}, "Mix/Mix.tvn", 0},
      {2, ReadOnly, "Song", true, "Save Failed", {2}, "Mix/Mix.tvn", 0},
      {3, ReadOnly, "Song", true, "Save Failed", {3}, "Mix/Mix.tvn", 0},
      {2, Free, "Mix", false, "Name Already Taken", {2, 2}, "Mix/Mix.tvn", 0},
      {2, Free, "Mix", true, "Name Already Taken", {2}, "Mix-1/Mix-1.tvn", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.index == 2 ? "new project " : "save as ") + c.name +
                 (c.folder == Gone ? " gone" : c.folder == ReadOnly ? " read-only" : ""));
    UI::Dialog::ProjectFolderDialog* dialog = c.index == 2
                                                  ? static_cast<UI::Dialog::ProjectFolderDialog*>(views->getNewProjectDialog())
                                                  : views->getSaveProjectCopyDialog();
    const std::string folder = c.folder == Gone ? gone : c.folder == ReadOnly ? readOnly : root + "/";
    messages.clear();
    closings = 0;
    messageAnswer = c.yes;
    std::string shownAgain;
    script({{c.index, Answer::Accept,
             [&] {
               dialog->saveFolder = Util::FolderPath(String(folder.c_str()));
               dialog->projectName = String(c.name);
             }},
            {c.index, Answer::Cancel, [&] { shownAgain = dialog->getNameEditBox()->getText().StdString(); }}});
    {
      std::unique_ptr<Util::FileFaults::Scoped> files;
      std::unique_ptr<Util::FileFaults::ScopedFolders> folders;
      if (c.folder == ReadOnly) {
        files.reset(new Util::FileFaults::Scoped(readOnly, EROFS));
        folders.reset(new Util::FileFaults::ScopedFolders(readOnly, EROFS));
      }
      launch(static_cast<int>(c.index));
    }
    endScript();
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + std::min(seen.size(), c.seen.size())), c.seen);
    EXPECT_EQ(root + "/" + c.saved, stateFile());
    EXPECT_EQ(c.closings, closings);
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(String(c.title), messages[0].title);
    if (c.seen.size() > 1) {
      EXPECT_EQ(c.name, shownAgain) << "the name given was not shown again";
    }
    if (c.folder == Gone) {
      EXPECT_EQ(TavroApp::TavroProject::describeGoneLocation(Util::FolderPath(String(gone.c_str()))) + "\n",
                messages[0].text);
      EXPECT_FALSE(project_test::exists(root + "/Unplugged")) << "the folder that went was made";
      continue;
    }
    if (c.folder == ReadOnly) {
      EXPECT_EQ("The project was unable to save. \nThe folder \"" + readOnly + c.name +
                    "/\" could not be created: the folder is on a read-only disk.\n",
                messages[0].text.StdString());
      EXPECT_FALSE(project_test::exists(readOnly + c.name)) << "a half made project folder stays";
      EXPECT_EQ(State::Saved, project->getState());
      EXPECT_EQ(1u, project->getTrackCount()) << "the open project gave way";
      continue;
    }
    EXPECT_EQ("A project named \"Mix\" is already in \"" + root + "/\".\n\nSave this one beside it as \"Mix-1\"? No "
              "goes back to the name.",
              messages[0].text.StdString());
    EXPECT_EQ(c.yes, project_test::exists(root + "/Mix-1")) << "made under another name after No";
  }
}

// A project opened with a track whose audio is missing asks whether to
// remove it, naming the file: only Yes removes it; No, and a box closed
// without an answer (both false), keep it. One held by another program says
// so.
TEST_F(DialogViewsTest, AMissingTracksFileAndAProjectOpenElsewhereAreTold) {
  makeProject();
  importAndWait({source("a.wav"), source("b.wav")}, 2);
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath path = project->getStateFilePath();
  const std::string gone = root + "/Mix/Imported Audio Files/b.wav";
  ASSERT_EQ(0, std::remove(gone.c_str()));
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    project->closeProject(false);
    pump();
    messages.clear();
    messageAnswer = !keep;
    project->openProject(path);
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, String("Missing Audio"));
    EXPECT_EQ(0u, messages[0].text.Find(String("The audio file of one track could not be found:\n\"") +
                                       String(gone.c_str()) + "\"\n")
                      .value_or(1))
        << messages[0].text.StdString();
    EXPECT_EQ(messages[0].buttons, 2u);
    EXPECT_EQ(messages[0].defaultAnswer, 4u) << "the default answer removes the track";
    EXPECT_TRUE(messages[0].text.Find(String("\"") + String(gone.c_str()) + "\"").valid())
        << messages[0].text.StdString();
    EXPECT_TRUE(messages[0].text.Find(String("Locate File...")).valid()) << messages[0].text.StdString();
    EXPECT_EQ(project->getMissingTrackFiles().size(), keep ? 1u : 0u);
    EXPECT_EQ(project->getState(), keep ? TavroApp::TavroProject::State::Saved
                                        : TavroApp::TavroProject::State::SavedModified);
  }
  messageAnswer = true;
  project->closeProject(false);
  pump();
  const int other = ::open((root + "/Mix/.in-use").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(0, ::flock(other, LOCK_EX | LOCK_NB));
  messages.clear();
  project->openProject(path);
  ::close(other);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0].title, String("Project Open Elsewhere"));
  EXPECT_TRUE(messages[0].text.Find(String(path.GetPathString())).valid()) << messages[0].text.StdString();
}

// A project whose tracks' files were replaced while it was closed tells
// each: a file gone and one that cannot be read in one question that keeps
// both unless Yes, each named with why; other audio under a track's name in
// a notice of how it differs, the track open with its settings.
TEST_F(DialogViewsTest, ReplacedTrackFilesAreToldAndTheirTracksKept) {
  makeProject();
  importAndWait({source("a.wav"), source("b.wav"), source("c.wav")}, 3);
  ASSERT_TRUE(project->saveProject());
  const Util::FilePath path = project->getStateFilePath();
  project->closeProject(false);
  pump();
  const std::string imported = root + "/Mix/Imported Audio Files/";
  ASSERT_NO_FATAL_FAILURE(project_test::writeWav(imported + "a.wav", 2, 44100, 8820));
  ASSERT_EQ(0, std::remove((imported + "b.wav").c_str()));
  std::ofstream(imported + "c.wav", std::ios::trunc);
  messages.clear();
  messageAnswer = false;
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].title, String("Unreadable Audio"));
  EXPECT_EQ("The audio files of 2 tracks could not be found or cannot be read:\n\"" + imported +
                "b.wav\": it could not be found.\n\"" + imported +
                "c.wav\": it is empty.\nThe tracks stay in the project, silent, with their settings, and are saved "
                "with it. Their tabs, marked missing or unreadable, offer Locate File... to point them at the files "
                "again.\n\nRemove them from the project? No keeps them.",
            messages[0].text.StdString());
  EXPECT_EQ(messages[0].buttons, 2u);
  EXPECT_EQ(2u, project->getMissingTrackFiles().size()) << "No removed the tracks";
  EXPECT_EQ(messages[1].title, String("Changed Audio"));
  EXPECT_EQ("The audio file of one track holds other audio than the track held when the project was saved:\n\"" +
                imported + "a.wav\"\n- it lasts 0.2 s, where the track lasts 0.1 s\nThe track plays this audio with "
                           "the settings it had.\n",
            messages[1].text.StdString());
}

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The text between the n-th <element> and its end (n from 0); npos when absent.
size_t elementText(const std::string& xml, const std::string& element, int n, size_t& length) {
  size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = xml.find("<" + element + ">", at);
    if (at == std::string::npos) return at;
    at += element.size() + 2;
  }
  length = xml.find("</" + element + ">", at) - at;
  return at;
}

}  // namespace

// A state file whose stored module settings of one track do not read back
// (one character of it changed on disk) opens with that track at its
// defaults and says so, naming the track and the part; the file as it was
// is kept beside it, and the open writes nothing over the project file.
TEST_F(DialogViewsTest, AProjectWhoseTrackSettingsAreDamagedSaysWhichAndKeepsTheFile) {
  makeProject();
  // A '%' in a name is text of the message, never one of its placeholders.
  importAndWait({source("a.wav"), source("take%1.wav")}, 2);
  // Both tracks have settings of their own once each has been selected.
  project->selectTrack(1, true);
  pump();
  project->selectTrack(0, true);
  pump();
  ASSERT_TRUE(project->saveProject());
  const std::string tvn = project->getStateFilePath().GetPathString().StdString();
  std::string xml = readAll(tvn);
  size_t length = 0;
  const size_t at = elementText(xml, "DSPState", 1, length);
  ASSERT_NE(at, std::string::npos) << xml;
  ASSERT_GT(length, 40u);
  // One bit of a Base64 character in the middle of the second track's state.
  char& c = xml[at + length / 2];
  c = c == 'A' ? 'B' : 'A';
  writeAll(tvn, xml);
  const auto reopen = [&] {
    project->closeProject(false);
    pump();
    messages.clear();
    project->openProject(Util::FilePath(String(tvn.c_str())));
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
    pump();
    ASSERT_EQ(messages.size(), 1u);
  };
  ASSERT_NO_FATAL_FAILURE(reopen());
  EXPECT_EQ(messages[0].title, String("Project Partly Damaged"));
  const std::string text = messages[0].text.StdString();
  EXPECT_NE(text.find(tvn), std::string::npos) << text;
  EXPECT_NE(text.find("track 2 (take%1.wav): its module settings"), std::string::npos) << text;
  EXPECT_EQ(text.find("track 1"), std::string::npos) << text;
  const std::string folder = root + "/Mix";
  const auto keptCopies = [&folder] {
    std::vector<std::string> found;
    std::vector<String> names;
    Util::Dir(Util::FolderPath(String((folder + "/").c_str()))).GetFileNames(names, String(), false);
    for (const String& name : names)
      if (name.StartsWith("Mix.damaged-") && name.EndsWith(".tvn")) found.push_back(folder + "/" + name.StdString());
    std::sort(found.begin(), found.end());
    return found;
  };
  const std::vector<std::string> kept = keptCopies();
  ASSERT_EQ(kept.size(), 1u) << "no copy of the damaged file is kept beside it";
  EXPECT_EQ(readAll(kept[0]), xml);
  EXPECT_NE(text.find(kept[0]), std::string::npos) << text;
  EXPECT_EQ(readAll(tvn), xml) << "the open wrote over the project file";
  EXPECT_EQ(project->getState(), TavroApp::TavroProject::State::Saved);

  // Opened again and again, the same damage is kept once, and told as that
  // copy; other damage gets a copy of its own.
  for (int again = 0; again < 3; ++again) {
    ASSERT_NO_FATAL_FAILURE(reopen());
    EXPECT_NE(messages[0].text.StdString().find(kept[0]), std::string::npos) << messages[0].text.StdString();
  }
  EXPECT_EQ(keptCopies(), kept) << "the same damage is kept again";
  char& other = xml[at + length / 2 + 4];
  other = other == 'A' ? 'B' : 'A';
  writeAll(tvn, xml);
  ASSERT_NO_FATAL_FAILURE(reopen());
  const std::vector<std::string> both = keptCopies();
  ASSERT_EQ(both.size(), 2u) << "other damage is not kept";
  EXPECT_EQ(readAll(both[0] == kept[0] ? both[1] : both[0]), xml);
}

// A project file that cannot be opened says why: one written by a newer
// version says so and that it is left unchanged; one that does not read is
// corrupted. Neither is written.
TEST_F(DialogViewsTest, AProjectThatCannotBeOpenedSaysWhy) {
  makeProject();
  const std::string tvn = root + "/Mix/Mix.tvn";
  const struct {
    const char* what;
    std::string text;
    std::string said;
  } cases[] = {
      {"newer", "<State><ProductVersion>9.0</ProductVersion><BuildNumber>99999</BuildNumber></State>",
       "The project file \"" + tvn +
           "\" cannot be opened: it was written by a newer version of the program (9.0, build 99999), so it is "
           "not opened here; the file is left unchanged.\n"},
      {"newer with settings",
       "<State><ProductVersion>7.1</ProductVersion><BuildNumber>1300</BuildNumber><DSPState>AQID</DSPState>"
       "</State>",
       "The project file \"" + tvn +
           "\" cannot be opened: it was written by a newer version of the program (7.1, build 1300), so it is not "
           "opened here; the file is left unchanged.\n"},
      {"unknown version", "<State><ProductVersion>5.x</ProductVersion><DSPState>AQID</DSPState></State>",
       "The project file \"" + tvn + "\" is corrupted and cannot be opened.\n"},
      {"not XML", "<State><ProductVer", "The project file \"" + tvn + "\" is corrupted and cannot be opened.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeAll(tvn, c.text);
    messages.clear();
    project->openProject(Util::FilePath(String(tvn.c_str())));
    pump();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, String("Cannot Open Project"));
    EXPECT_EQ(messages[0].text.StdString(), c.said);
    EXPECT_EQ(readAll(tvn), c.text);
    project->closeProject(false);
    pump();
  }
}

// A track whose record names no audio file is kept as a missing track, said
// so, and saved back as it was; the import folder is never opened as its
// file.
TEST_F(DialogViewsTest, ATrackThatNamesNoAudioFileIsKeptMissingAndSaidSo) {
  makeProject();
  importAndWait({source("a.wav"), source("b.wav")}, 2);
  ASSERT_TRUE(project->saveProject());
  const std::string tvn = project->getStateFilePath().GetPathString().StdString();
  std::string xml = readAll(tvn);
  size_t length = 0;
  const size_t at = elementText(xml, "ClipPath", 1, length);
  ASSERT_NE(at, std::string::npos) << xml;
  xml.erase(at, length);
  writeAll(tvn, xml);
  project->closeProject(false);
  pump();
  messages.clear();
  messageAnswer = false;
  project->openProject(Util::FilePath(String(tvn.c_str())));
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  pump();
  ASSERT_EQ(messages.size(), 1u) << messages.back().text.StdString();
  EXPECT_EQ(messages[0].title, String("Missing Audio"));
  EXPECT_NE(messages[0].text.StdString().find("names no audio file"), std::string::npos)
      << messages[0].text.StdString();
  ASSERT_EQ(project->getMissingTrackFiles().size(), 1u);
  project->setState(TavroApp::TavroProject::State::SavedModified);
  ASSERT_TRUE(project->saveProject());
  TavroApp::TavroStateFile check;
  ASSERT_TRUE(check.read(project->getStateFilePath()));
  ASSERT_EQ(check.getOpenClips().size(), 2u);
  EXPECT_TRUE(check.getOpenClips()[1].clipPath.IsEmpty());
  EXPECT_EQ(check.getOpenClips()[1].originalFilename, String("b.wav"));
}

// The dialog controller's notices become these messages, word for word:
// one OK button, no default answer, the error style.
TEST_F(DialogViewsTest, NoticesBecomeTheirMessages) {
  ASSERT_TRUE(AppLog::openAt(root + "/app.log", false));
  Util::FilePath file(String("/Users/a/Song/Take 1.wav"));
  Util::FolderPath folder(String("/Users/a/Song/"));
  const Util::FilePath constFile(String("/Users/a/Song/Mix.tvn"));
  controller->fileNotFound(file);
  controller->fileNotImported(file);
  controller->projectFolderNotFound(folder);
  controller->saveFailed();
  controller->fileNotSupported(constFile);
  controller->projectFileCorrupted(constFile);
  controller->channelCountNotSupported(constFile, 8, 2);
  controller->fileTruncated(file, 10.4, 60.0);
  controller->fileTruncated(file, 7.5, 7.5);
  controller->fileNotOpened(file, String("its working folder in \"/tmp/\" could not be made"));
  project->exportRefused(String("No track is selected."));
  project->importTypesRefused({Util::FilePath(String("/Users/a/Song/Take 1.ogg"))});
  project->importTypesRefused({Util::FilePath(String("/Users/a/Song/100% take.m4a")),
                               Util::FilePath(String("/Users/a/Song/Take 2.opus"))});
  const struct {
    const char* title;
    const char* text;
  } expected[] = {
      {"File Not Found", "The file \"/Users/a/Song/Take 1.wav\" could not be opened, because it could not be found.\n"},
      {"File Not Imported", "The file \"/Users/a/Song/Take 1.wav\" could not be added to project folder. Please check "
                            "permissions and that the file exists.\n"},
      {"Project Folder Not Found", "The project folder \"/Users/a/Song/\" has been moved or deleted.  This folder will "
                                   "be recreated before audio files are imported.\n"},
      {"Save Failed", "The project was unable to save. Please check permissions. \n"},
      {"File Not Supported",
       "The file \"/Users/a/Song/Mix.tvn\" could not be opened, because it is not a supported audio file.\n"},
      {"Cannot Open Project", "The project file \"/Users/a/Song/Mix.tvn\" is corrupted and cannot be opened.\n"},
      {"File Not Supported", "The file \"/Users/a/Song/Mix.tvn\" could not be opened, because it has 8 channels; "
                             "files of up to 2 channels can be opened.\n"},
      {"File Shorter Than Its Header", "The file \"/Users/a/Song/Take 1.wav\" is shorter than its header says: it "
                                       "holds only 10.4 s of its 60.0 s of audio, and only that much is imported.\n"},
      {"File Cut Short", "The file \"/Users/a/Song/Take 1.wav\" is cut short: its audio ends after 7.5 s without the "
                         "mark that closes it, and only that much is imported.\n"},
      {"File Not Opened", "The file \"/Users/a/Song/Take 1.wav\" could not be opened: its working folder in "
                          "\"/tmp/\" could not be made.\n"},
      {"Export Not Started", "No track is selected.\n"},
      {"File Not Supported", "The file \"/Users/a/Song/Take 1.ogg\" could not be opened, because it is not a "
                             "supported audio file. Audio files of the types .wav, .mp3, .aiff, .aif and .flac can be "
                             "imported.\n"},
      {"Files Not Supported", "These files were not imported, because they are not supported audio files:\n"
                              "\"/Users/a/Song/100% take.m4a\"\n\"/Users/a/Song/Take 2.opus\"\nAudio files of the "
                              "types .wav, .mp3, .aiff, .aif and .flac can be imported.\n"},
  };
  ASSERT_EQ(messages.size(), std::size(expected));
  for (size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(messages[i].title, String(expected[i].title));
    EXPECT_EQ(messages[i].text, String(expected[i].text));
    EXPECT_EQ(messages[i].buttons, 0u);
    EXPECT_EQ(messages[i].defaultAnswer, 0u);
    EXPECT_EQ(messages[i].style, 1);
  }
  // Each goes into the log too, on one line.
  std::ifstream log(root + "/app.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  for (const auto& e : expected) {
    std::string line = e.text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::replace(line.begin(), line.end(), '\n', ' ');
    EXPECT_NE(logged.find(std::string("[message] ") + e.title + ": " + line + "\n"), std::string::npos)
        << e.title << "\n" << logged;
  }
  // A saved project's folder is not made again: the message says it is gone.
  makeProject();
  messages.clear();
  controller->projectFolderNotFound(folder);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].title, String("Project Folder Not Found"));
  EXPECT_EQ(messages[0].text, TavroApp::TavroProject::describeGoneFolder(folder) + "\nThe files were not imported.\n");
}

// The path too long notice is an alert box, and "File Already Exists" a
// question whose answer goes to the project; without a window server it
// reads as Cancel (the track is skipped).
TEST_F(DialogViewsTest, AlertAndQuestionReachTheProject) {
  makeProject();
  std::vector<int> answers;  // -1 cancelled, 0 no, 1 yes
  listen(project->exportCancelRequested, [&] { answers.push_back(-1); });
  listen(project->exportQuestionAnswered, [&](bool yes) { answers.push_back(yes ? 1 : 0); });
  Util::FilePath file(String("/Users/a/Export/Song.wav"));

  controller->fileAlreadyExists(file);
  EXPECT_EQ(answers, (std::vector<int>{-1}));

  const auto click = [this](const char* button, UI::Native::ShowingMessageBox* seenBox) {
    platform().queueRun([this, button, seenBox] {
      UI::Native::ShowingMessageBox shown;
      if (!UI::Native::getShowingMessageBox(shown)) return;
      *seenBox = shown;
      for (size_t b = 0; b < shown.buttons.size(); ++b) {
        if (shown.buttons[b] != String(button)) continue;
        dialog_test::clickMessageBoxButton(shown, b);
      }
    });
  };
  platform().setWindowServer(true);
  UI::Native::ShowingMessageBox box;
  for (const char* button : {"Yes", "No", "Cancel"}) {
    click(button, &box);
    controller->fileAlreadyExists(file);
    EXPECT_EQ(box.title, String("File Already Exists"));
    EXPECT_EQ(box.text, String("\"/Users/a/Export/Song.wav\" already exists. Do you want to replace it?\n"));
    EXPECT_EQ(box.buttons, (std::vector<String>{String("Yes"), String("Cancel"), String("No")}));
    EXPECT_EQ(box.alertStyle, UI::Native::alertStyleForIndex(0));
  }
  EXPECT_EQ(answers, (std::vector<int>{-1, 1, 0, -1}));

  click("OK", &box);
  controller->filenameTooLong();
  platform().setWindowServer(false);
  EXPECT_EQ(box.title, String("File Path Too Long"));
  EXPECT_EQ(box.text, String("Cannot export the file because the file path is too long. Please shorten the filename, "
                             "or export to another location that has a shorter file path."));
  EXPECT_EQ(box.buttons, (std::vector<String>{String("OK")}));
  EXPECT_EQ(box.alertStyle, UI::Native::alertStyleForIndex(0));
  EXPECT_TRUE(messages.empty());
}

}  // namespace

// One number of a saved project made one that no field can hold: the
// project opens, that part at its default, and the user is told which part
// of which track was damaged, the file as it was kept beside it.
TEST_F(DialogViewsTest, AProjectWithOneBadNumberOpensAndSaysWhichPart) {
  makeProject();
  importAndWait({source("a.wav"), source("b.wav")}, 2);
  // The first track's trim, play head and amplitude view moved; the second
  // selected.
  {
    auto& info = project->getTracks()[0]->clipInfo;
    info.croppedSamples.start = 100;
    info.croppedSamples.end = 2000;
    info.playHeadPos = uint64_t(500);
    info.amplitudeRange.start = -0.5f;
    info.amplitudeRange.end = 0.5f;
  }
  project->selectTrack(1, true);
  pump();
  ASSERT_TRUE(project->saveProject());
  const std::string tvn = project->getStateFilePath().GetPathString().StdString();
  const std::string saved = readAll(tvn);
  ASSERT_NE(saved.find("<AmplitudeRangeStart>"), std::string::npos) << saved;
  // The text of element in the track's record (-1: anywhere) set to value;
  // an element the record lacks is added to it.
  const auto withValue = [](std::string xml, int track, const std::string& element, const std::string& value) {
    size_t from = 0;
    for (int i = 0; i <= track; ++i) from = xml.find("<OpenClip>", from) + 1;
    const size_t found = xml.find("<" + element + ">", track < 0 ? 0 : from);
    if (track >= 0 && (found == std::string::npos || found > xml.find("</OpenClip>", from))) {
      xml.insert(from + std::strlen("<OpenClip>") - 1, "<" + element + ">" + value + "</" + element + ">");
      return xml;
    }
    const size_t at = found + element.size() + 2;
    xml.replace(at, xml.find("</" + element + ">", at) - at, value);
    return xml;
  };
  struct Case {
    std::vector<std::pair<std::pair<int, const char*>, const char*>> values;
    const char* line;
  } cases[] = {
      {{{{-1, "SamplingRate"}, "-48000"}}, "the sampling rate"},
      {{{{-1, "SamplingRate"}, "1e308"}}, "the sampling rate"},
      {{{{-1, "SelectedTrack"}, "2147483648"}}, "the selected track"},
      {{{{0, "CroppedSamplesStart"}, "1e20"}, {{0, "CroppedSamplesEnd"}, "-5"}}, "track 1 (a.wav): its trim range"},
      {{{{0, "PlayHeadPos"}, "-9223372036854775808"}}, "track 1 (a.wav): its play-head position"},
      {{{{0, "AmplitudeRangeStart"}, "NaN"}}, "track 1 (a.wav): its amplitude range"},
      // Numbers that read, past the end of the track's audio.
      {{{{0, "PlayHeadPos"}, "1000000000000"}}, "track 1 (a.wav): its play-head position"},
      {{{{0, "CroppedSamplesEnd"}, "1000000000000"}}, "track 1 (a.wav): its trim range"},
      {{{{0, "TimeRangeStart"}, "5"}, {{0, "TimeRangeEnd"}, "1000000000000"}}, "track 1 (a.wav): its view range"},
      {{{{0, "SelectionStartSample"}, "5"}, {{0, "SelectionEndSample"}, "1000000000000"}},
       "track 1 (a.wav): its selection"},
      // A window's place that is no unsigned number, in the selected track's view settings.
      {{{{1, "UIState"},
         "{&quot;Window State&quot;:{&quot;Type&quot;:&quot;Dictionary&quot;,&quot;Value&quot;:{&quot;EQ&quot;:{&quot;Type&quot;:"
         "&quot;Dictionary&quot;,&quot;Value&quot;:{&quot;Window Name&quot;:{&quot;Type&quot;:&quot;String&quot;,&quot;"
         "Value&quot;:&quot;EQ&quot;},&quot;XPos&quot;:{&quot;Type&quot;:&quot;UInt&quot;,&quot;Value&quot;:-5}}}}}}"}},
       "track 2 (b.wav): its view settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string xml = saved;
    for (const auto& v : c.values) xml = withValue(xml, v.first.first, v.first.second, v.second);
    project->closeProject(false);
    pump();
    writeAll(tvn, xml);
    messages.clear();
    project->openProject(Util::FilePath(String(tvn.c_str())));
    ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
    pump();
    EXPECT_EQ(messages.size(), 1u);
    if (messages.size() != 1u) continue;
    EXPECT_EQ(messages[0].title, String("Project Partly Damaged"));
    const std::string text = messages[0].text.StdString();
    EXPECT_NE(text.find(std::string(":\n") + c.line + "\n"), std::string::npos) << text;
    const auto& first = project->getTracks()[0]->clipInfo;
    const uint64_t last = project->getTracks()[0]->getLengthInSamples().get() - 1;
    // What was not damaged reads as saved; the damaged part is its default.
    const bool trim = std::string(c.line).find("trim") != std::string::npos;
    EXPECT_EQ(trim ? 0u : 100u, first.croppedSamples.start);
    EXPECT_EQ(trim ? last : 2000u, first.croppedSamples.end);
    const bool amplitude = std::string(c.line).find("amplitude") != std::string::npos;
    EXPECT_EQ(!amplitude, first.amplitudeRange.isSet());
    const auto names = [&c](const char* part) { return std::string(c.line).find(part) != std::string::npos; };
    EXPECT_FALSE(names("play-head") && first.playHeadPos.valid());
    EXPECT_FALSE(names("view range") && first.timeRange.isSet());
    EXPECT_FALSE(names("selection") && first.selection.isSet());
    EXPECT_FALSE(names("view settings") && !project->getUIState().getWindowStates().empty());
    EXPECT_EQ(checked_value<unsigned>(std::string(c.line) == "the selected track" ? 0u : 1u),
              project->getSelectedTrack());
  }
}
