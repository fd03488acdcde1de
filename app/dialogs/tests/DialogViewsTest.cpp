#include "app/dialogs/DialogViews.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controllers/DialogController.h"
#include "app/mainwindow/Commands.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"

namespace {

using State = TavroApp::TavroProject::State;

class DialogViewsTest : public project_test::Fixture {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavro-dialogs-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    temporary = pattern;
    const char* previous = std::getenv("TMPDIR");
    if (previous) previousTemporary = previous;
    setenv("TMPDIR", temporary.c_str(), 1);
    project_test::Fixture::SetUp();
    canvas = std::make_unique<UI::Canvas>(String("Tavro7App"), 7000, 5, String(""), String("UI/Layout"));
    host.reset(UI::Native::createHostWindow(canvas.get(), String("Main")));
    controller = std::make_unique<UIControllers::DialogController>(engine.get(), project.get(), &taskMaster);
    views = std::make_unique<UI::DialogViews>(host.get(), controller.get(), nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    views.reset();
    controller.reset();
    host.reset();
    canvas.reset();
    UI::Native::processPendingEvents();
    project_test::Fixture::TearDown();
    if (previousTemporary.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", previousTemporary.c_str(), 1);
    project_test::removeTree(temporary);
  }

  bool launch(int index) {
    UI::DialogCommand command(index);
    return canvas->getCommandManager()->dispatchInvocation(command);
  }
  bool requestOpen(const std::string& path) {
    UI::RequestOpenProjectCommand command(String(path.c_str()));
    return canvas->getCommandManager()->dispatchInvocation(command);
  }
  size_t showings(unsigned index) const { return views->getDialog(index)->getShowings().size(); }
  std::string stateFile() const { return project->getStateFilePath().GetPathString().StdString(); }

  std::string temporary;
  std::string previousTemporary;
  std::unique_ptr<UI::Canvas> canvas;
  std::unique_ptr<UI::Native::HostWindow> host;
  std::unique_ptr<UIControllers::DialogController> controller;
  std::unique_ptr<UI::DialogViews> views;
};

// Each index shows its dialog once, which answers cancelled and does
// nothing to the project; an index beyond the table or another invocation
// is not taken.
TEST_F(DialogViewsTest, LaunchShowsTheDialogOfTheIndex) {
  makeProject();
  project->setState(State::SavedModified);
  const char* titles[] = {"Audio Devices", "Project Settings", "New Project", "Save Project As...",
                          "Save Session (.TVN) As...", "Overwrite Project", "Save Project", "Remove Audio",
                          "Export Audio", "Open Project", "Track Info"};
  for (unsigned i = 0; i < UI::DialogViews::kDialogCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(views->getDialog(i)->getTitle(), String(titles[i]));
    EXPECT_TRUE(launch(static_cast<int>(i)));
    EXPECT_EQ(showings(i), 1u);
    EXPECT_EQ(project->getState(), State::SavedModified);
  }
  EXPECT_EQ(views->getDialog(3)->getShowings()[0].projectState, 4u);
  for (int bad : {-1, 11, 100}) EXPECT_FALSE(launch(bad)) << bad;
  Command::CommandInvocation plain(String(UI::kLaunchDialogCommandId));
  EXPECT_FALSE(canvas->getCommandManager()->dispatchInvocation(plain));
  Command::CommandInvocation plainOpen(String(UI::kOpenProjectDialogCommandId));
  EXPECT_FALSE(canvas->getCommandManager()->dispatchInvocation(plainOpen));
  EXPECT_EQ(views->getLaunches().size(), UI::DialogViews::kDialogCount);
  EXPECT_EQ(views->getDialog(11), nullptr);
}

// The save-before-closing question: skipped for a project without unsaved
// changes, which closes at once (replaced by an untitled one unless the
// application is closing); a cancelled question abandons the close.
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
    const size_t shown = showings(6);
    EXPECT_TRUE(launch(6));
    EXPECT_EQ(showings(6) - shown, c.asks ? 1u : 0u);
    EXPECT_EQ(project->getState(), c.after);
    EXPECT_EQ(controller->isClosing(), c.asks ? false : c.closing);
    EXPECT_FALSE(views->isClosePending());
  }
}

// An open request opens at once over an unchanged project; over unsaved
// changes it asks first, and the cancelled question opens nothing.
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
  EXPECT_EQ(showings(9), 0u);
  EXPECT_EQ(opens, 1u);

  project->newUntitledProject();
  project->setState(State::UntitledModified);
  const std::string untitled = stateFile();
  EXPECT_TRUE(requestOpen(mix));
  ASSERT_EQ(showings(9), 1u);
  EXPECT_EQ(views->getDialog(9)->getShowings()[0].path.GetPathString().StdString(), mix);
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

}  // namespace
