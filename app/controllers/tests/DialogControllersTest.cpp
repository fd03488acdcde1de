#include <gtest/gtest.h>

#include "app/controllers/DialogController.h"
#include "app/controllers/ExportDialogController.h"
#include "app/controllers/FileTagDialogController.h"

namespace {

// The dialog controllers keep what they were given, in order, and the last
// value is what they answer with.
TEST(DialogControllers, RecordWhatTheyAreGiven) {
  UIControllers::DialogController dialogs(nullptr, nullptr, nullptr);
  EXPECT_FALSE(dialogs.isClosing());
  dialogs.setClosing(true);
  dialogs.setClosing(false);
  EXPECT_FALSE(dialogs.isClosing());
  EXPECT_EQ((std::vector<bool>{true, false}), dialogs.getClosingCalls());

  UIControllers::ExportDialogController exports(nullptr, nullptr);
  exports.setSupportFolder(Util::FolderPath(String("/p/Support")));
  exports.setSampleRate(44100.0f);
  ASSERT_EQ(1u, exports.getSupportFolderCalls().size());
  EXPECT_EQ("/p/Support/", exports.getSupportFolderCalls()[0].GetPathString().StdString());
  EXPECT_EQ(std::vector<float>{44100.0f}, exports.getSampleRateCalls());

  UIControllers::FileTagDialogController tags;
  EXPECT_FALSE(tags.isAllTracks());
  EXPECT_FALSE(tags.getTrackNumber().valid());
  tags.setAllTracks(true);
  tags.setTitle(String("Song"));
  tags.setTrackNumber(checked_value<unsigned>(3u));
  tags.setTrackNumber(checked_value<unsigned>());
  EXPECT_TRUE(tags.isAllTracks());
  EXPECT_EQ(String("Song"), tags.getTitle());
  EXPECT_FALSE(tags.getTrackNumber().valid());
  ASSERT_EQ(2u, tags.getTrackNumberCalls().size());
  EXPECT_EQ(3u, tags.getTrackNumberCalls()[0].get());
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
