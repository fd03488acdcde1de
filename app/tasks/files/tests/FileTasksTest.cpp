/*
 * Tests the tasks that copy, export and tag files, and the defaults of the export settings. The
 * copy tests run against real files in a scratch folder: they prepare sources and the import
 * folder, connect handlers that record what the task signals, run it and compare both the records
 * and the files on disk. Most call runNow on the test's own thread; the pipe tests use a second
 * thread so that a blocked read can be noticed and released, and one test goes through the task
 * master. The export and tag tests check stored settings and how runs end that cannot do their
 * work.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TsBase/Util/File.h"
#include "TsBase/Util/tests/ScratchFolder.h"
#include "app-frame/TaskMaster.h"
#include "app/tasks/files/CopyFileTask.h"
#include "app/tasks/files/ExportAudioTask.h"
#include "app/tasks/files/TagFileTask.h"

namespace Util {
// Googletest finds this overload by argument-dependent lookup, so it has to stand in FilePath's
// own namespace; failed comparisons then show the path as text.
inline void PrintTo(const FilePath& path, std::ostream* out) { *out << path.GetPathString().CStr(); }
// Lookup reaches this one through the template argument: the namespace of FilePath counts for
// checked_value<FilePath> too. An unset value prints as a word, so get() is not called on it.
inline void PrintTo(const checked_value<FilePath>& path, std::ostream* out) {
  if (path.valid())
    PrintTo(path.get(), out);
  else
    *out << "(unset)";
}
}  // namespace Util

namespace {

using ScratchTest::ScratchFolder;
using TavroApp::CopyFileTask;

Util::FilePath fileAt(const std::string& path) { return Util::FilePath(String(path)); }

// A scratch folder with a source folder and the import folder.
struct CopyFileTaskTest : ::testing::Test {
  ScratchFolder scratch;
  Util::FolderPath imports;
  // Googletest builds a new fixture for each TEST_F, so every test body starts with both folders
  // present and holding nothing from another test.
  CopyFileTaskTest() {
    scratch.MakeFolder("src");
    imports = Util::FolderPath(String(scratch.MakeFolder("Imported Audio Files")));
  }
  Util::FilePath source(const std::string& name, const std::string& content) {
    return fileAt(scratch.Put("src/" + name, content));
  }
  std::string imported(const std::string& name) const { return scratch("Imported Audio Files/" + name); }
  // The folder's n-th numbered name for a file name.
  Util::FilePath numbered(const std::string& name, size_t n) const {
    // The last dot splits the name, so "Song.final.wav" with n = 1 gives "Song.final_1.wav", while
    // "notes" has no dot and gives "notes_1". This has to match the task's own numbering, since
    // the table test places its occupying files by it.
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    return fileAt(imported(stem + "_" + std::to_string(n) + ext));
  }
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
  // The handler runs before the task renews its text, so each entry lags one step behind the value
  // beside it: progress 1/3 is stored with "(0 of 3) 0.0%". The last text, "(3 of 3) 100.0%", can
  // therefore only be checked after the run.
  task->getProgressSignal().connect([&](float p) {
    progress.push_back(p);
    texts.push_back(task->getProgressText().value_or(String()));
  });
  ASSERT_TRUE(task->runNow());
  EXPECT_EQ(progress.size(), 3u);
  // A wrong count fails the check above without ending the test, so the loop is bounded by both
  // the recorded size and 3. The expected values are 1/3, 2/3 and 1.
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
  const std::vector<Util::FilePath> files = {source("a.wav", "same A"), source("b.wav", "B")};
  scratch.Put("Imported Audio Files/a.wav", "same A");
  auto task = std::make_shared<CopyFileTask>(files, imports);
  std::vector<float> progress;
  task->getProgressSignal().connect([&](float p) { progress.push_back(p); });
  unsigned reported = 0;
  task->copyFailed().connect([&](const Util::FilePath&) { ++reported; });
  task->copiedAs().connect([&](const Util::FilePath&, const Util::FilePath&) { ++reported; });
  ASSERT_TRUE(task->runNow());
  // Two files but one signal: the reused a.wav raises none, yet it counts in the text, so b.wav
  // takes the progress straight to 2 of 2.
  EXPECT_EQ(progress, std::vector<float>{1.0f});
  EXPECT_EQ(task->getProgressText().value_or(String()), String("(2 of 2) 100.0%"));
  EXPECT_EQ(task->getCopiedFiles(), std::vector<Util::FilePath>{files[1]});
  // A reused file has a destination although it is missing from getCopiedFiles; callers that want
  // to know where the audio lies must ask here.
  EXPECT_EQ(task->getDestinationOf(files[0]), fileAt(imported("a.wav")));
  // Both signals raise the same counter, so zero rules out a failure as well as a renamed copy.
  EXPECT_EQ(reported, 0u);
  // a.wav and b.wav only: a numbered a_1.wav would make it three.
  EXPECT_EQ(ScratchFolder::Entries(scratch("Imported Audio Files")).size(), 2u);
}

// What already sits under the copy's name decides. The source itself (a
// project that is loaded opens the files of its own folder) or a file with
// the same bytes is reused, quietly. Anything else is kept, and the source is
// copied to the first numbered name that is free or holds the same bytes,
// and reported: the import never passes someone else's audio off as this
// file's, nor drops the file.
TEST_F(CopyFileTaskTest, AFileOfTheSameNameIsReusedOnlyWhenItHoldsTheSourcesAudio) {
  // What the test puts under one name before the run. The position in a case's list picks the
  // name: {Other, SameBytes} for a.wav puts other audio at a.wav and the source's bytes at
  // a_1.wav.
  enum Entry { Source, LinkToSource, SameBytes, Other, OtherOfTheSameSize, Folder, DeadLink };
  struct Case {
    const char* what;
    const char* name;          // of the source
    std::vector<Entry> taken;  // what sits under name, name_1, name_2...
    const char* destination;   // where the source's audio ends up
    bool copied;               // a new copy was made
  } cases[] = {
      {"the folder's own file", "a.wav", {Source}, "a.wav", false},
      {"a link to the source", "a.wav", {LinkToSource}, "a.wav", false},
      {"a file with the same bytes", "a.wav", {SameBytes}, "a.wav", false},
      {"another file of that name", "a.wav", {Other}, "a_1.wav", true},
      {"another file of the same size", "a.wav", {OtherOfTheSameSize}, "a_1.wav", true},
      {"a folder of that name", "a.wav", {Folder}, "a_1.wav", true},
      {"a link to nowhere", "a.wav", {DeadLink}, "a_1.wav", true},
      {"the first numbered name taken too", "a.wav", {Other, Other}, "a_2.wav", true},
      {"an earlier numbered copy", "a.wav", {Other, SameBytes}, "a_1.wav", false},
      {"a name without extension", "notes", {Other}, "notes_1", true},
      {"a name with two dots", "Song.final.wav", {Other}, "Song.final_1.wav", true},
      {"a name holding a placeholder", "take %1.wav", {Other}, "take %1_1.wav", true},
  };
  // Five bytes, like the "old A" used for OtherOfTheSameSize, so a task that compared sizes alone
  // would wrongly reuse that file. The three bytes of "old" already differ in length.
  const std::string audio = "new A";
  for (const Case& c : cases) {
    // Rebuilt for each case, since a numbered copy left by the case before would occupy a name and
    // shift the expected destination.
    ScratchTest::RemoveTree(scratch("Imported Audio Files"));
    scratch.MakeFolder("Imported Audio Files");
    Util::FilePath file = source(c.name, audio);
    std::map<std::string, std::string> before;  // what sat in the folder
    for (size_t n = 0; n < c.taken.size(); ++n) {
      const Util::FilePath named = n == 0 ? fileAt(imported(c.name)) : numbered(c.name, n);
      const std::string at = named.GetPathString().StdString();
      switch (c.taken[n]) {
        case Source:
          // The source itself is moved into the import folder, so source and destination are the
          // same path and the task has nothing to copy.
          file = fileAt(scratch.Put("Imported Audio Files/" + std::string(c.name), audio));
          break;
        case LinkToSource:
          ASSERT_EQ(::symlink(file.GetPathString().CStr(), at.c_str()), 0);
          break;
        case SameBytes:
          std::ofstream(at, std::ios::binary) << audio;
          break;
        case Other:
          // The stream is a temporary that closes at the end of the statement, so the bytes are on
          // file when Slurp reads them below.
          std::ofstream(at, std::ios::binary) << "old";
          break;
        case OtherOfTheSameSize:
          std::ofstream(at, std::ios::binary) << "old A";
          break;
        case Folder:
          ::mkdir(at.c_str(), 0755);
          break;
        case DeadLink:
          // The target is never created. The name is still taken, although a check that follows
          // links would report that nothing is there.
          ASSERT_EQ(::symlink(scratch("nowhere").c_str(), at.c_str()), 0);
          break;
      }
      // A folder and a dead link have no bytes to compare later. A link to the source is followed,
      // so its entry holds the source's audio.
      if (c.taken[n] != Folder && c.taken[n] != DeadLink) before[at] = ScratchFolder::Slurp(at);
    }
    auto task = std::make_shared<CopyFileTask>(std::vector<Util::FilePath>{file}, imports);
    std::vector<Util::FilePath> failed;
    std::vector<std::pair<Util::FilePath, Util::FilePath>> renamed;
    task->copyFailed().connect([&](const Util::FilePath& f) { failed.push_back(f); });
    task->copiedAs().connect([&](const Util::FilePath& f, const Util::FilePath& to) { renamed.emplace_back(f, to); });
    ASSERT_TRUE(task->runNow()) << c.what;
    const Util::FilePath destination = fileAt(imported(c.destination));
    EXPECT_TRUE(failed.empty()) << c.what;
    EXPECT_EQ(task->getDestinationOf(file), destination) << c.what;
    EXPECT_EQ(ScratchFolder::Slurp(destination.GetPathString().StdString()), audio) << c.what;
    // The list names the source, not the new file, and stays empty when existing bytes were
    // reused.
    EXPECT_EQ(task->getCopiedFiles(), c.copied ? std::vector<Util::FilePath>{file} : std::vector<Util::FilePath>())
        << c.what;
    // This local hides the fixture's function of the same name for the rest of the loop body.
    const bool numbered = std::string(c.destination) != c.name;
    // A renamed copy is announced only if both hold. The earlier numbered copy ends at a_1.wav
    // without a new copy, so no signal is expected for it.
    EXPECT_EQ(renamed.size(), numbered && c.copied ? 1u : 0u) << c.what;
    if (!renamed.empty()) {
      EXPECT_EQ(renamed[0].first, file) << c.what;
      EXPECT_EQ(renamed[0].second, destination) << c.what;
    }
    // Whatever the outcome, each file that was there before must still hold its old bytes,
    // including those the task reused.
    for (const auto& entry : before)
      EXPECT_EQ(ScratchFolder::Slurp(entry.first), entry.second) << c.what << ": " << entry.first << " was replaced";
  }
}

// A copy keeps its source's mode, whatever the umask: never the 0600 of a
// file made for the task alone.
TEST_F(CopyFileTaskTest, ACopyKeepsTheModeOfItsSource) {
  // With this mask a newly created file loses all group and other bits: 0664 would come out as
  // 0600. A copy can only match its source if the task sets the mode explicitly.
  const mode_t old = ::umask(077);
  for (const mode_t mode : {mode_t(0644), mode_t(0664), mode_t(0640), mode_t(0600)}) {
    // The trace prints the mode in decimal, so a failure for 0644 is reported under 420.
    SCOPED_TRACE(mode);
    ScratchTest::RemoveTree(scratch("Imported Audio Files"));
    scratch.MakeFolder("Imported Audio Files");
    const Util::FilePath file = source("a.wav", "A");
    // chmod ignores the umask, whereas the mode the file got when it was created does not; without
    // this call the sources could not have the wider modes.
    ASSERT_EQ(::chmod(file.GetPathString().CStr(), mode), 0);
    auto task = std::make_shared<CopyFileTask>(std::vector<Util::FilePath>{file}, imports);
    task->runNow();
    struct stat st {};
    ASSERT_EQ(::stat(imported("a.wav").c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions together with the
    // set-ID and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, unsigned(mode));
  }
  ::umask(old);
}

TEST_F(CopyFileTaskTest, AFailedCopyIsAnnouncedWithItsSourceAndTheOthersAreStillCopied) {
  const Util::FilePath missing = fileAt(scratch("src/missing.wav"));
  // A folder with an audio file's name: it exists, unlike missing.wav, so the two failures have
  // different causes. Both stand between good files to show that the run goes on after them.
  const std::string folder = scratch.MakeFolder("src/folder.wav");
  const std::vector<Util::FilePath> files = {source("a.wav", "A"), missing, fileAt(folder), source("c.wav", "C")};
  auto task = std::make_shared<CopyFileTask>(files, imports);
  std::vector<Util::FilePath> failed;
  task->copyFailed().connect([&](const Util::FilePath& f) { failed.push_back(f); });
  ASSERT_TRUE(task->runNow());
  // Here the failures arrive in the order of the list, and runNow returned true in spite of them.
  EXPECT_EQ(failed, (std::vector<Util::FilePath>{missing, fileAt(folder)}));
  EXPECT_EQ(task->getCopiedFiles(), (std::vector<Util::FilePath>{files[0], files[3]}));
  EXPECT_EQ(ScratchFolder::Slurp(imported("c.wav")), "C");
  EXPECT_FALSE(ScratchFolder::Exists(imported("missing.wav"))) << "no partial copy is left";
  EXPECT_FALSE(task->getErrorMessage().valid());
}

// Runs the task on a thread until it finishes. A pipe the task opened to read
// waits for a writer: one is found then, opened without waiting, and the
// reader let go, so that a faulty task still ends.
bool finishesWithoutReadingPipes(const std::shared_ptr<CopyFileTask>& task, const std::vector<std::string>& pipes) {
  // Set by the worker as its last act and read by the polling loop, hence atomic. waitedOn needs
  // no such care, as only the calling thread touches it.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    task->runNow();
    done = true;
  });
  bool waitedOn = false;
  while (!done.load()) {
    for (const std::string& pipe : pipes) {
      // Opening a pipe for writing with O_NONBLOCK fails at once while nobody has it open for
      // reading. A valid descriptor therefore proves that the task opened the pipe to read.
      const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer < 0) continue;
      // The open itself releases a reader blocked in its own open, and closing the writer gives
      // that reader end of file, so the worker can finish and be joined.
      waitedOn = true;
      ::close(writer);
    }
    std::this_thread::yield();
  }
  // The worker holds references to locals of this function, so it has to end before they go.
  worker.join();
  return !waitedOn;
}

// A named pipe as a source, or under the source's name in the folder: no
// read waits on it, the source fails with its reason, the others are copied.
TEST_F(CopyFileTaskTest, ANamedPipeFailsWithItsReasonAndIsNeverReadFrom) {
  const std::string pipe = scratch("src/stream.wav");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // This pipe sits under the name the copy of b.wav would take. It counts as a foreign entry, so
  // the copy goes to b_1.wav.
  const std::string taken = imported("b.wav");
  ASSERT_EQ(::mkfifo(taken.c_str(), 0600), 0);
  const std::vector<Util::FilePath> files = {fileAt(pipe), source("b.wav", "B"), fileAt(scratch.MakeFolder("src/d"))};
  auto task = std::make_shared<CopyFileTask>(files, imports);
  std::vector<Util::FilePath> failed;
  task->copyFailed().connect([&](const Util::FilePath& f) { failed.push_back(f); });
  EXPECT_TRUE(finishesWithoutReadingPipes(task, {pipe, taken}));
  EXPECT_EQ(failed, (std::vector<Util::FilePath>{files[0], files[2]}));
  EXPECT_EQ(task->getFailureMessage(files[0]).value_or(String()),
            String((pipe + " is a named pipe, not an audio file.").c_str()));
  EXPECT_EQ(task->getFailureMessage(files[2]).value_or(String()),
            String((scratch("src/d") + " is a folder, not an audio file.").c_str()));
  // A file that was copied has no failure message, even though its first choice of name was taken.
  EXPECT_FALSE(task->getFailureMessage(files[1]).valid());
  EXPECT_EQ(task->getCopiedFiles(), std::vector<Util::FilePath>{files[1]});
  EXPECT_EQ(ScratchFolder::Slurp(imported("b_1.wav")), "B");
  EXPECT_FALSE(ScratchFolder::Exists(imported("stream.wav")));
  // Failures of single files do not change the task's outcome: two of three fail here and it still
  // succeeds.
  EXPECT_EQ(task->getOutcome(), Tasks::Outcome::Succeeded);
}

// The file copy itself never waits on a pipe either.
TEST_F(CopyFileTaskTest, CopyingFromANamedPipeThrowsWithoutWaiting) {
  const std::string pipe = scratch("src/stream.wav");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::atomic<bool> done{false};
  bool threw = false;
  std::thread copier([&] {
    // Caught inside the thread, because an exception that leaves a thread's function ends the
    // whole program.
    try {
      Util::File::Copy(fileAt(pipe), fileAt(imported("stream.wav")), Util::File::CopyMode::FailIfExists);
    } catch (const Util::Exception::FileIO&) {
      threw = true;
    }
    done = true;
  });
  bool waitedOn = false;
  while (!done.load()) {
    // The same probe as in finishesWithoutReadingPipes, repeated here because that helper runs a
    // CopyFileTask rather than a bare function.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) {
      waitedOn = true;
      ::close(writer);
    }
    std::this_thread::yield();
  }
  // The join also orders memory: threw is a plain bool written by the other thread and may be read
  // only from here on.
  copier.join();
  EXPECT_FALSE(waitedOn);
  EXPECT_TRUE(threw);
  EXPECT_FALSE(ScratchFolder::Exists(imported("stream.wav")));
}

// Under the task master the work runs on a worker; the failures and the
// numbered copies reach the project on the UI thread, before the finished
// handlers it connects.
TEST_F(CopyFileTaskTest, FailuresArriveOnThePollingThreadBeforeTheFinishedHandlers) {
  const Util::FilePath missing = fileAt(scratch("src/missing.wav"));
  // Other audio under c.wav forces a numbered copy, so the run produces a renamed event as well as
  // a failed one.
  scratch.Put("Imported Audio Files/c.wav", "another C");
  auto task = std::make_shared<CopyFileTask>(
      std::vector<Util::FilePath>{missing, source("b.wav", "B"), source("c.wav", "C")}, imports);
  Tasks::TaskMaster master;
  std::vector<std::string> events;
  std::vector<std::thread::id> threads;
  task->copyFailed().connect([&](const Util::FilePath&) {
    events.push_back("failed");
    threads.push_back(std::this_thread::get_id());
  });
  task->copiedAs().connect([&](const Util::FilePath&, const Util::FilePath&) {
    events.push_back("renamed");
    threads.push_back(std::this_thread::get_id());
  });
  master.addTask(task);
  master.getFinishedSignal(task->getID()).connect([&] { events.push_back("finished"); });
  // The finished state alone is not enough to stop, as the handlers run from poll and may still be
  // due. The loop keeps polling until the finished handler has left its entry as the last event.
  while (task->getState() != Tasks::State::Finished || events.empty() || events.back() != "finished") {
    master.poll();
    std::this_thread::yield();
  }
  // The missing file is first in the list, yet its failure comes after the rename: the order
  // between the two signals does not follow the order of the files.
  EXPECT_EQ(events, (std::vector<std::string>{"renamed", "failed", "finished"}));
  // Two entries, one for each copy signal; the finished handler records no thread. Both must equal
  // the polling thread.
  EXPECT_EQ(threads, (std::vector<std::thread::id>{std::this_thread::get_id(), std::this_thread::get_id()}));
  EXPECT_EQ(task->getCopiedFiles().size(), 2u);
  master.shutdown();
}

TEST_F(CopyFileTaskTest, ACancelledTaskCopiesNothingAndAnEmptyListIsHarmless) {
  auto cancelled = std::make_shared<CopyFileTask>(std::vector<Util::FilePath>{source("a.wav", "A")}, imports);
  // Cancelled before it ever runs, so the runNow that follows must not touch the import folder.
  cancelled->cancel();
  cancelled->runNow();
  EXPECT_TRUE(cancelled->getCopiedFiles().empty());
  EXPECT_FALSE(ScratchFolder::Exists(imported("a.wav")));

  auto empty = std::make_shared<CopyFileTask>(std::vector<Util::FilePath>(), imports);
  // The percentage of an empty list reads 0.0 instead of the result of a division by zero files.
  EXPECT_EQ(empty->getProgressText().value_or(String()), String("(0 of 0) 0.0%"));
  EXPECT_TRUE(empty->runNow());
  EXPECT_TRUE(empty->getCopiedFiles().empty());
}

// Cancelled while the first file is copied: that copy is finished, the rest
// is not reached, and a file already in the folder under a later source's
// name (someone else's audio) is never given out as that source's copy. Nor
// is the folder's file of a source whose copy failed.
TEST_F(CopyFileTaskTest, OnlyTheFilesTheTaskPlacedHaveADestination) {
  scratch.Put("Imported Audio Files/b.wav", "another B");
  scratch.Put("Imported Audio Files/missing.wav", "another missing");
  const Util::FilePath missing = fileAt(scratch("src/missing.wav"));
  const std::vector<Util::FilePath> files = {source("a.wav", "A"), source("b.wav", "B")};
  auto task = std::make_shared<CopyFileTask>(files, imports);
  // The first progress signal comes before a.wav is copied, so the cancel arrives with that copy
  // still ahead. It is completed all the same, and the task stops before b.wav.
  task->getProgressSignal().connect([&](float) { task->cancel(); });
  task->runNow();
  EXPECT_EQ(task->getOutcome(), Tasks::Outcome::Cancelled);
  EXPECT_EQ(task->getCopiedFiles(), std::vector<Util::FilePath>{files[0]});
  EXPECT_EQ(task->getDestinationOf(files[0]), checked_value<Util::FilePath>(fileAt(imported("a.wav"))));
  // The import folder does hold a b.wav, but the task never got to that source, so an unset value
  // is expected, not the path of the other file.
  EXPECT_EQ(task->getDestinationOf(files[1]), checked_value<Util::FilePath>());
  EXPECT_EQ(ScratchFolder::Slurp(imported("b.wav")), "another B");

  auto failing = std::make_shared<CopyFileTask>(std::vector<Util::FilePath>{missing}, imports);
  failing->runNow();
  EXPECT_EQ(failing->getDestinationOf(missing), checked_value<Util::FilePath>());
}

TEST(ExportAudioTask, TakesItsSettingsAndAnswersAndClampsAnUnknownAnswerToANumberedName) {
  Tasks::ExportAudioTask::Config config;
  config.sampleRate = 48000.0f;
  config.format = 2u;
  // The controllers stay null and only the output paths are filled in, so construction has to cope
  // with a track that has no controller. The task is never run here, so nothing is written to
  // these paths.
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
  // One task takes all the answers in turn, each replacing the last, and accepts them although no
  // question is pending.
  for (const Case& c : cases) {
    task->setOverwriteChoice(c.given);
    // The fallback lies outside the stored range of 0 to 2, so an unset choice cannot pass for an
    // answer.
    EXPECT_EQ(task->getOverwriteChoice().value_or(-100), c.stored) << c.given;
  }
}

// Without an engine nothing can be rendered: the work ends as a failure the
// user hears of, never as a finished export.
TEST(ExportAudioTask, ItsWorkEndsWithAnErrorAndNoExportedFile) {
  Tasks::ExportAudioTask::TrackList tracks(1);
  tracks[0].second = fileAt("/out/Song.wav");
  // The second round has an empty track list: exporting nothing is an error too, unlike tagging
  // nothing.
  for (bool withTrack : {true, false}) {
    auto task = std::make_shared<Tasks::ExportAudioTask>(withTrack ? tracks : Tasks::ExportAudioTask::TrackList(),
                                                         Tasks::ExportAudioTask::Config());
    task->setInsertElementFunction([](DSP::Element*, unsigned) -> Vodove::ElementPlugin* { return nullptr; });
    task->setRemoveElementFunction([](Vodove::ElementPlugin*, unsigned) {});
    task->runNow();
    EXPECT_EQ(task->getState(), Tasks::State::Finished);
    EXPECT_NE(task->getOutcome(), Tasks::Outcome::Succeeded) << withTrack;
    // Ends the test when no message is set, because the next line calls get() on it.
    ASSERT_TRUE(task->getErrorMessage().valid()) << withTrack;
    EXPECT_FALSE(task->getErrorMessage().get().IsEmpty());
    EXPECT_EQ(task->getErrorTitle().value_or(String()), String("Error"));
    // The message can name the output only if there is one, so the path is looked for in the first
    // round alone.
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
  // The run is expected to fail on these paths: tagFile throws, and execute turns that into the
  // error text and the cancel checked below.
  task->runNow();
  EXPECT_NE(task->getOutcome(), Tasks::Outcome::Succeeded);
  EXPECT_EQ(task->getErrorTitle().value_or(String()), String("Error"));
  EXPECT_FALSE(task->getErrorMessage().value_or(String()).IsEmpty());

  // With no files the loop in execute has no pass, so neither setError nor cancel is reached and
  // the task succeeds.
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
  // The extension and the format number are separate fields that have to agree: "wav" goes with
  // format 0, checked below. Changing one default means changing the other.
  EXPECT_EQ(state.extension, String("wav"));
  EXPECT_EQ(state.bitDepth, 16u);
  EXPECT_EQ(state.bitRate, 192u);
  EXPECT_EQ(state.format, 0u);
  EXPECT_FLOAT_EQ(state.sampleRate, 0.0f);
}

}  // namespace
