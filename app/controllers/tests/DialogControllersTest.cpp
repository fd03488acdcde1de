#include <gtest/gtest.h>

#include "app/controllers/DialogController.h"
#include "app/controllers/ExportDialogController.h"
#include "app/controllers/FileTagDialogController.h"

namespace {

// The closing flag and the tag values answer with the last value given.
TEST(DialogControllers, AnswerWithTheLastValueGiven) {
  UIControllers::DialogController dialogs(nullptr, nullptr, nullptr);
  EXPECT_FALSE(dialogs.isClosing());
  dialogs.setClosing(true);
  EXPECT_TRUE(dialogs.isClosing());
  dialogs.setClosing(false);
  EXPECT_FALSE(dialogs.isClosing());

  UIControllers::FileTagDialogController tags;
  EXPECT_FALSE(tags.isAllTracks());
  EXPECT_FALSE(tags.getTrackNumber().valid());
  tags.setAllTracks(true);
  tags.setTitle(String("Song"));
  tags.setTrackNumber(checked_value<unsigned>(3u));
  EXPECT_EQ(3u, tags.getTrackNumber().get());
  tags.setTrackNumber(checked_value<unsigned>());
  EXPECT_TRUE(tags.isAllTracks());
  EXPECT_EQ(String("Song"), tags.getTitle());
  EXPECT_FALSE(tags.getTrackNumber().valid());
}

}  // namespace

#include "TsBase/Util/ConfigFile.h"
#include "app/project/tests/ProjectTestSupport.h"

namespace {

class DialogControllerProject : public project_test::Fixture {};

TEST_F(DialogControllerProject, OpensProjectsThroughTheProjectAndRelaysItsTasks) {
  static unsigned runs = 0;
  Util::ConfigFile prefs(String("com.tavro.test.DialogControllerProject.%1").Arg(++runs));
  UIControllers::DialogController dialogs(engine.get(), project.get(), &taskMaster, &prefs);
  std::vector<std::shared_ptr<Tasks::TavroTask>> started;
  listen(dialogs.taskStarted, [&](std::shared_ptr<Tasks::TavroTask> t) { started.push_back(t); });

  makeProject();
  const Util::FilePath file = project->getStateFilePath();
  importAndWait(sourcesNamed({"a.wav"}), 1);
  EXPECT_FALSE(started.empty()) << "the import's task";
  ASSERT_TRUE(project->saveProject());

  dialogs.openProject(Util::FilePath());
  EXPECT_EQ(1u, project->getTrackCount()) << "an empty path leaves the project open";
  EXPECT_EQ(String(), prefs.GetString(String("LastTvnFilesFolder"), String()));

  dialogs.openProject(file);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  EXPECT_EQ(file, project->getStateFilePath());
  EXPECT_EQ(TavroApp::TavroProject::State::Saved, project->getState());
  EXPECT_EQ(file.GetFolder().GetPathString(), prefs.GetString(String("LastTvnFilesFolder"), String()));
  EXPECT_EQ(std::vector<Util::FilePath>{file}, dialogs.getOpenProjectCalls());
}

}  // namespace
