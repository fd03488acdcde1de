#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/tests/ScratchFolder.h"
#include "app-frame/TaskMaster.h"
#include "app/tasks/files/CopyFileTask.h"
#include "app/tasks/files/ExportAudioTask.h"
#include "app/tasks/files/TagFileTask.h"

namespace {

using ScratchTest::ScratchFolder;
using TavroApp::CopyFileTask;

Util::FilePath fileAt(const std::string& path) { return Util::FilePath(String(path)); }

// A scratch folder with a source folder and the import folder.
struct CopyFileTaskTest : ::testing::Test {
  ScratchFolder scratch;
  Util::FolderPath imports;
  CopyFileTaskTest() {
    scratch.MakeFolder("src");
    imports = Util::FolderPath(String(scratch.MakeFolder("Imported Audio Files")));
  }
  Util::FilePath source(const std::string& name, const std::string& content) {
    return fileAt(scratch.Put("src/" + name, content));
  }
  std::string imported(const std::string& name) const { return scratch("Imported Audio Files/" + name); }
};

TEST_F(CopyFileTaskTest, EachFileIsCopiedUnderItsOwnNameWithTheProgressCountingItBeforeItsCopy) {
  const std::vector<Util::FilePath> files = {source("a.wav", "AAAA"), source("b.wav", "BB"), source("c.wav", "C")};
  auto task = std::make_shared<CopyFileTask>(files, imports);
  EXPECT_EQ(task->getName(), String("Import Audio Files"));
  EXPECT_EQ(task->getStatusText(), String("Importing a.wav"));
  EXPECT_EQ(task->getProgressText().value_or(String()), String("(0 of 3) 0.0%"));
  EXPECT_FLOAT_EQ(task->getProgress().value_or(-1.0f), 0.0f);

  std::vector<float> progress;
  std::vector<String> texts;  // the line before each step's own
  task->getProgressSignal().connect([&](float p) {
    progress.push_back(p);
    texts.push_back(task->getProgressText().value_or(String()));
  });
  ASSERT_TRUE(task->runNow());
  EXPECT_EQ(progress.size(), 3u);
  for (size_t i = 0; i < progress.size() && i < 3; ++i) EXPECT_NEAR(progress[i], (i + 1) / 3.0f, 1e-6f) << i;
  EXPECT_EQ(texts, (std::vector<String>{"(0 of 3) 0.0%", "(1 of 3) 33.3%", "(2 of 3) 66.7%"}));
  EXPECT_EQ(task->getProgressText().value_or(String()), String("(3 of 3) 100.0%"));
  EXPECT_EQ(task->getStatusText(), String("Importing c.wav"));
  EXPECT_EQ(task->getCopiedFiles(), files);
  EXPECT_EQ(ScratchFolder::Slurp(imported("a.wav")), "AAAA");
  EXPECT_EQ(ScratchFolder::Slurp(imported("b.wav")), "BB");
  EXPECT_EQ(ScratchFolder::Slurp(imported("c.wav")), "C");
  EXPECT_FALSE(task->getErrorMessage().valid()) << "the copy task reports no error of its own";
}

TEST_F(CopyFileTaskTest, AFileAlreadyInTheFolderIsLeftAsItIsAndNotCounted) {
  const std::vector<Util::FilePath> files = {source("a.wav", "new A"), source("b.wav", "B")};
  scratch.Put("Imported Audio Files/a.wav", "old A");
  auto task = std::make_shared<CopyFileTask>(files, imports);
  std::vector<float> progress;
  task->getProgressSignal().connect([&](float p) { progress.push_back(p); });
  ASSERT_TRUE(task->runNow());
  EXPECT_EQ(progress, std::vector<float>{1.0f});
  EXPECT_EQ(task->getProgressText().value_or(String()), String("(2 of 2) 100.0%"));
  EXPECT_EQ(task->getCopiedFiles(), std::vector<Util::FilePath>{files[1]});
  EXPECT_EQ(ScratchFolder::Slurp(imported("a.wav")), "old A") << "never replaced";
}

// What already sits under the copy's name decides: the source itself (a
// project that is loaded opens the files of its own folder) is in place and
// quiet; another file of that name is kept and the copy announced as failed,
// so the import never passes someone else's audio off as this file's.
TEST_F(CopyFileTaskTest, AFileOfTheSameNameIsKeptAndOnlyTheSourceItselfCountsAsInPlace) {
  struct Case {
    const char* what;
    bool sourceIsTheFolderFile;  // else a different file sits there
    bool linkToTheSource;        // the folder's entry is a link to the source
    bool announced;
  } cases[] = {
      {"the folder's own file", true, false, false},
      {"a link to the source", false, true, false},
      {"another file of that name", false, false, true},
  };
  for (const Case& c : cases) {
    ScratchTest::RemoveTree(imported("a.wav"));
    Util::FilePath file;
    if (c.sourceIsTheFolderFile) {
      file = fileAt(scratch.Put("Imported Audio Files/a.wav", "in place"));
    } else {
      file = source("a.wav", "new A");
      if (c.linkToTheSource)
        ASSERT_EQ(::symlink(file.GetPathString().CStr(), imported("a.wav").c_str()), 0);
      else
        scratch.Put("Imported Audio Files/a.wav", "old A");
    }
    const std::string before = ScratchFolder::Slurp(imported("a.wav"));
    auto task = std::make_shared<CopyFileTask>(std::vector<Util::FilePath>{file}, imports);
    std::vector<Util::FilePath> failed;
    task->copyFailed().connect([&](const Util::FilePath& f) { failed.push_back(f); });
    ASSERT_TRUE(task->runNow()) << c.what;
    EXPECT_EQ(failed, c.announced ? std::vector<Util::FilePath>{file} : std::vector<Util::FilePath>()) << c.what;
    EXPECT_TRUE(task->getCopiedFiles().empty()) << c.what;
    EXPECT_EQ(ScratchFolder::Slurp(imported("a.wav")), before) << c.what << ": never replaced";
  }
}

TEST_F(CopyFileTaskTest, AFailedCopyIsAnnouncedWithItsSourceAndTheOthersAreStillCopied) {
  const Util::FilePath missing = fileAt(scratch("src/missing.wav"));
  const std::string folder = scratch.MakeFolder("src/folder.wav");
  const std::vector<Util::FilePath> files = {source("a.wav", "A"), missing, fileAt(folder), source("c.wav", "C")};
  auto task = std::make_shared<CopyFileTask>(files, imports);
  std::vector<Util::FilePath> failed;
  task->copyFailed().connect([&](const Util::FilePath& f) { failed.push_back(f); });
  ASSERT_TRUE(task->runNow());
  EXPECT_EQ(failed, (std::vector<Util::FilePath>{missing, fileAt(folder)}));
  EXPECT_EQ(task->getCopiedFiles(), (std::vector<Util::FilePath>{files[0], files[3]}));
  EXPECT_EQ(ScratchFolder::Slurp(imported("c.wav")), "C");
  EXPECT_FALSE(ScratchFolder::Exists(imported("missing.wav"))) << "no partial copy is left";
  EXPECT_FALSE(task->getErrorMessage().valid());
}

// Under the task master the work runs on a worker; the failures reach the
// project on the UI thread, before the finished handlers it connects.
TEST_F(CopyFileTaskTest, FailuresArriveOnThePollingThreadBeforeTheFinishedHandlers) {
  const Util::FilePath missing = fileAt(scratch("src/missing.wav"));
  auto task = std::make_shared<CopyFileTask>(std::vector<Util::FilePath>{missing, source("b.wav", "B")}, imports);
  Tasks::TaskMaster master;
  std::vector<std::string> events;
  std::vector<std::thread::id> threads;
  task->copyFailed().connect([&](const Util::FilePath&) {
    events.push_back("failed");
    threads.push_back(std::this_thread::get_id());
  });
  master.addTask(task);
  master.getFinishedSignal(task->getID()).connect([&] { events.push_back("finished"); });
  while (task->getState() != Tasks::State::Finished || events.empty() || events.back() != "finished") {
    master.poll();
    std::this_thread::yield();
  }
  EXPECT_EQ(events, (std::vector<std::string>{"failed", "finished"}));
  EXPECT_EQ(threads, std::vector<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(task->getCopiedFiles().size(), 1u);
  master.shutdown();
}

TEST_F(CopyFileTaskTest, ACancelledTaskCopiesNothingAndAnEmptyListIsHarmless) {
  auto cancelled = std::make_shared<CopyFileTask>(std::vector<Util::FilePath>{source("a.wav", "A")}, imports);
  cancelled->cancel();
  cancelled->runNow();
  EXPECT_TRUE(cancelled->getCopiedFiles().empty());
  EXPECT_FALSE(ScratchFolder::Exists(imported("a.wav")));

  auto empty = std::make_shared<CopyFileTask>(std::vector<Util::FilePath>(), imports);
  EXPECT_EQ(empty->getProgressText().value_or(String()), String("(0 of 0) 0.0%"));
  EXPECT_TRUE(empty->runNow());
  EXPECT_TRUE(empty->getCopiedFiles().empty());
}

TEST(ExportAudioTask, TakesItsSettingsAndAnswersAndClampsAnUnknownAnswerToANumberedName) {
  Tasks::ExportAudioTask::Config config;
  config.sampleRate = 48000.0f;
  config.format = 2u;
  Tasks::ExportAudioTask::TrackList tracks(3);
  for (size_t i = 0; i < tracks.size(); ++i) tracks[i].second = fileAt("/out/" + std::to_string(i) + ".wav");
  auto task = std::make_shared<Tasks::ExportAudioTask>(tracks, config);
  EXPECT_EQ(task->getName(), String("Exporting Audio"));
  EXPECT_EQ(task->getProgressText().value_or(String()), String("(0 of 3) 0%"));
  EXPECT_EQ(task->getTrackCount(), 3u);
  EXPECT_FLOAT_EQ(task->getConfig().sampleRate.value_or(0.0f), 48000.0f);
  EXPECT_TRUE(task->getDitherEnabled());
  task->setDitherEnabled(false);
  EXPECT_FALSE(task->getDitherEnabled());
  EXPECT_FALSE(task->isWaitingForAnswer());
  EXPECT_FALSE(task->getOverwriteChoice().valid());

  struct Case {
    int given;
    int stored;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {99, 1}, {-1, 1}};
  for (const Case& c : cases) {
    task->setOverwriteChoice(c.given);
    EXPECT_EQ(task->getOverwriteChoice().value_or(-100), c.stored) << c.given;
  }
}

// Until the rendering exists the work must end as a failure the user hears
// of, never as a finished export.
TEST(ExportAudioTask, ItsWorkEndsWithAnErrorAndNoExportedFile) {
  Tasks::ExportAudioTask::TrackList tracks(1);
  tracks[0].second = fileAt("/out/Song.wav");
  for (bool withTrack : {true, false}) {
    auto task = std::make_shared<Tasks::ExportAudioTask>(withTrack ? tracks : Tasks::ExportAudioTask::TrackList(),
                                                         Tasks::ExportAudioTask::Config());
    task->setInsertElementFunction([](DSP::Element*, unsigned) -> Vodove::ElementPlugin* { return nullptr; });
    task->setRemoveElementFunction([](Vodove::ElementPlugin*, unsigned) {});
    task->runNow();
    EXPECT_EQ(task->getState(), Tasks::State::Finished);
    EXPECT_NE(task->getOutcome(), Tasks::Outcome::Succeeded) << withTrack;
    ASSERT_TRUE(task->getErrorMessage().valid()) << withTrack;
    EXPECT_FALSE(task->getErrorMessage().get().IsEmpty());
    EXPECT_EQ(task->getErrorTitle().value_or(String()), String("Error"));
    if (withTrack) {
      EXPECT_NE(task->getErrorMessage().get().StdString().find("/out/Song.wav"), std::string::npos);
    }
    EXPECT_TRUE(task->getExportedFiles().empty());
  }
}

TEST(TagFileTask, KeepsItsValuesAndItsWorkEndsWithAnErrorWhenThereAreFiles) {
  AudioEngine::TavroFileTagState tags;
  tags.title = "Song";
  tags.year = 2016u;
  const std::vector<Util::FilePath> files = {fileAt("/out/a.wav"), fileAt("/out/b.wav")};
  auto task = std::make_shared<Tasks::TagFileTask>(files, tags);
  EXPECT_EQ(task->getName(), String("Tagging Audio File(s)"));
  EXPECT_EQ(task->getProgressText().value_or(String()), String("Tagging..."));
  EXPECT_EQ(task->getFiles(), files);
  EXPECT_EQ(task->getTags().title, String("Song"));
  EXPECT_EQ(task->getTags().year.value_or(0), 2016u);
  EXPECT_FALSE(task->getTags().trackNumber.valid());
  task->runNow();
  EXPECT_NE(task->getOutcome(), Tasks::Outcome::Succeeded);
  EXPECT_EQ(task->getErrorTitle().value_or(String()), String("Error"));
  EXPECT_FALSE(task->getErrorMessage().value_or(String()).IsEmpty());

  auto none = std::make_shared<Tasks::TagFileTask>(std::vector<Util::FilePath>(), tags);
  none->runNow();
  EXPECT_EQ(none->getOutcome(), Tasks::Outcome::Succeeded) << "nothing to tag is no failure";
  EXPECT_FALSE(none->getErrorMessage().valid());
}

TEST(TavroExportState, DefaultsAreTheDialogsStartingValues) {
  const AudioEngine::TavroExportState state;
  EXPECT_FALSE(state.exportAllTracks);
  EXPECT_FALSE(state.appendTextBeforeName);
  EXPECT_TRUE(state.ditherEnabled);
  EXPECT_FALSE(state.writeTrackNumbers);
  EXPECT_EQ(state.extension, String("wav"));
  EXPECT_EQ(state.bitDepth, 16u);
  EXPECT_EQ(state.bitRate, 192u);
  EXPECT_EQ(state.format, 0u);
  EXPECT_FLOAT_EQ(state.sampleRate, 0.0f);
}

}  // namespace
