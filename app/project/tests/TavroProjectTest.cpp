// The project's model, track operations, export and wiring, over the real
// engine front, DSP holder and task master.
#include <gtest/gtest.h>

#include <json/reader.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TsBase/Util/FileFaults.h"
#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/Utf8.h"
#include "app/engine/ResampleAndOpenTask.h"
#include "app/project/TrackAudio.h"
#include "app/tasks/files/ExportAudioTask.h"
#include "app/tasks/files/TagFileTask.h"
#include "controller/Param.h"
#include "dsp/element/Element.h"
#include "app/project/tests/ProjectTestSupport.h"
#include "app/project/tests/StateFileTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/UnreadableAifc.h"

namespace {

using namespace project_test;
using TavroApp::TavroProject;
using TrackPtr = TavroProject::TrackPtr;
using ProjectTest = Fixture;

// ---- Importing ----

TEST_F(ProjectTest, ImportStopsAtSixteenTracks) {
  // A failed ASSERT inside a helper returns from that helper alone. This macro ends the test as
  // well, so the lines below never run without an open project.
  ASSERT_NO_FATAL_FAILURE(makeProject());
  std::vector<std::string> rejected;
  listen(project->importFileRejected,
         [&](const Util::FilePath& p) { rejected.push_back(p.GetFileName().StdString()); });
  std::vector<std::string> names;
  for (int i = 0; i < 17; ++i) names.push_back("take" + std::to_string(i) + ".wav");
  // Seventeen files are asked for but sixteen awaited, since take16.wav never becomes a track and
  // waiting for it would only time out.
  ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed(names), 16));
  pump();
  EXPECT_EQ(project->getTrackCount(), 16u);
  // Track numbers count from 0 and follow the order of the files, so sixteen tracks carry 0 to 15.
  std::vector<unsigned> expected;
  for (unsigned i = 0; i < 16; ++i) expected.push_back(i);
  EXPECT_EQ(trackNumbers(), expected);
  for (unsigned i = 0; i < 16; ++i)
    EXPECT_EQ(trackFiles()[i], "take" + std::to_string(i) + ".wav");
  // The 17th is reported and never copied into the project.
  EXPECT_EQ(rejected, std::vector<std::string>{"take16.wav"});
  EXPECT_FALSE(exists(root + "/Mix/Imported Audio Files/take16.wav"));

  // A full project refuses a later import the same way.
  project->importAudio({source("late.wav")}, {});
  pump();
  EXPECT_EQ(rejected, (std::vector<std::string>{"take16.wav", "late.wav"}));
  EXPECT_FALSE(exists(root + "/Mix/Imported Audio Files/late.wav"));
  EXPECT_EQ(project->getTrackCount(), 16u);
}

// A stereo 16-bit file whose header claims the given rate.
Util::FilePath fileClaimingRate(const std::string& path, uint32_t rate) {
  // A real, playable file is written first, so the patched header fields are the one thing about
  // it that is untrue.
  writeWav(path, 2, 44100, 4410);
  FILE* f = std::fopen(path.c_str(), "r+b");
  EXPECT_NE(f, nullptr);
  // EXPECT_NE records a failure but goes on, and gtest's ASSERT macros cannot be used in a
  // function that returns a value. The null stream is therefore caught here, and the caller gets
  // an empty path.
  if (!f) return Util::FilePath();
  // The 12-byte RIFF header, the 8-byte chunk header and the 16-byte format body of a plain PCM
  // file make 36 bytes.
  unsigned char head[36];
  EXPECT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
  // The offsets patched below hold only if the format chunk comes straight after the RIFF header,
  // so its tag is checked before anything is overwritten.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 12, 4), "fmt ");
  // The byte rate has to agree with the claimed rate: two channels of two bytes make 4 bytes a
  // frame, so a rate of 1000 gives 4000.
  const uint32_t bytes = rate * 4;
  // WAV stores numbers with the low byte first. A rate of 1000000 is 0x0F4240 and goes out as 40
  // 42 0F 00, followed by the byte rate in the same order.
  const unsigned char patch[8] = {
      static_cast<unsigned char>(rate),       static_cast<unsigned char>(rate >> 8),
      static_cast<unsigned char>(rate >> 16), static_cast<unsigned char>(rate >> 24),
      static_cast<unsigned char>(bytes),      static_cast<unsigned char>(bytes >> 8),
      static_cast<unsigned char>(bytes >> 16), static_cast<unsigned char>(bytes >> 24)};
  // The sample rate lies at 12 + 8 + 4 = 24, after the format tag and the channel count, with the
  // byte rate right behind it. The seek is also required by C between reading and writing on one
  // update stream.
  std::fseek(f, 24, SEEK_SET);
  EXPECT_EQ(std::fwrite(patch, 1, sizeof patch, f), sizeof patch);
  std::fclose(f);
  return Util::FilePath(String(path.c_str()));
}

// An import into a project whose import folder was deleted makes it again.
TEST_F(ProjectTest, AnImportMakesAMissingImportFolderAgain) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  project_test::removeTree(root + "/Mix/Imported Audio Files");
  // The project's own file must still be there. This separates a lost import folder, which is made
  // again, from a lost project folder, which the next test shows is not.
  ASSERT_TRUE(exists(root + "/Mix/Mix.tvn"));
  unsigned failed = 0;
  listen(project->importCopyFailed, [&](const Util::FilePath&) { ++failed; });
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  EXPECT_EQ(failed, 0u);
  EXPECT_TRUE(exists(root + "/Mix/Imported Audio Files/a.wav"));
  // The folder is restored with its inner folder, not just as a place for the copied file.
  EXPECT_TRUE(exists(root + "/Mix/Imported Audio Files/Support Files"));
}

// A saved project whose folder went (its disk unplugged): no save, export
// or import makes it again; each says the folder is gone, the edits stay,
// and a save once the folder is back writes them there.
TEST_F(ProjectTest, AProjectWhoseFolderWentIsNeverMadeAgain) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  ASSERT_TRUE(project->saveProject());
  const std::string folder = root + "/Mix";
  // Renaming hides the folder from the project as an unplugged disk would, yet keeps its contents
  // whole, so the same folder can be put back further down.
  ASSERT_EQ(0, ::rename(folder.c_str(), (folder + ".unplugged").c_str()));
  const std::string gone = "The project's folder \"" + folder + "/\" is gone";
  unsigned saveFailures = 0, missing = 0;
  std::vector<std::string> refused;
  listen(project->saveFailed, [&] { ++saveFailures; });
  listen(project->projectFolderMissing, [&](const Util::FolderPath&) { ++missing; });
  listen(project->exportRefused, [&](const String& why) { refused.push_back(why.StdString()); });

  EXPECT_FALSE(project->saveProject());
  EXPECT_EQ(1u, saveFailures);
  // A position of 0 means the message begins with these words. The text after them is left open
  // here, apart from the advice checked on the next line.
  EXPECT_EQ(0u, project->getSaveFailure().StdString().find(gone)) << project->getSaveFailure().StdString();
  EXPECT_NE(std::string::npos, project->getSaveFailure().StdString().find("Save Project As"));

  AudioEngine::TavroExportState exportState;
  // Exporting all tracks keeps the selection out of it, so the refusal can come from the missing
  // folder and not from a track that is not selected.
  exportState.exportAllTracks = true;
  exportState.savePath = Util::FolderPath(String((folder + "/Exported Audio Files/").c_str()));
  exportState.sampleRate = 44100.0f;
  EXPECT_FALSE(project->ExportAudio(exportState, false, AudioEngine::TavroFileTagState()));
  // This must be an ASSERT, because the next line reads refused[0] and an empty vector would be
  // read out of bounds.
  ASSERT_EQ(1u, refused.size());
  EXPECT_EQ(0u, refused[0].find(gone)) << refused[0];

  // An import reports the lost folder through projectFolderMissing, not through the export or save
  // signals. The track count stays at 1 because a.wav is still open and b.wav was turned away.
  project->importAudio({source("b.wav")}, {});
  pump();
  EXPECT_EQ(1u, missing);
  EXPECT_EQ(1u, project->getTrackCount());

  EXPECT_FALSE(exists(folder)) << "the vanished folder was made again";
  // A second save is tried after the refused export and import, to show that neither of them left
  // something behind that would let a save make the folder.
  EXPECT_FALSE(project->saveProject());
  EXPECT_FALSE(exists(folder));
  // The state has to stay SavedModified after failed saves. Were it Saved, the user would not
  // learn that the edits never reached the disk.
  EXPECT_EQ(TavroProject::State::SavedModified, project->getState()) << "the edits were given up";

  ASSERT_EQ(0, ::rename((folder + ".unplugged").c_str(), folder.c_str()));
  // The same open project saves again without being reopened, and the state turns to Saved only
  // now that the write has succeeded.
  EXPECT_TRUE(project->saveProject()) << project->getSaveFailure().StdString();
  EXPECT_EQ(TavroProject::State::Saved, project->getState());

  // Nor does Locate File make it again for the copy of a located file.
  const Util::FilePath path = project->getStateFilePath();
  project->closeProject(false);
  pump();
  // With the project's copy deleted while the project is closed, the next open finds the track's
  // file missing, which gives locateMissingTrack an entry to work on.
  ASSERT_EQ(0, std::remove((folder + "/Imported Audio Files/a.wav").c_str()));
  project->openProject(path);
  pump();
  ASSERT_EQ(1u, project->getMissingTrackFiles().size());
  // The folder goes a second time, now after the project was opened, so the missing entry is known
  // but there is no place to copy the located file to.
  ASSERT_EQ(0, ::rename(folder.c_str(), (folder + ".unplugged").c_str()));
  // The reason comes back as the return value and not through a signal. The whole text is
  // compared, and it begins in lower case, unlike the message of a failed save.
  const std::string why = project->locateMissingTrack(0, source("b.wav")).StdString();
  EXPECT_EQ("the project's folder \"" + folder +
                "/\" is gone: its disk may have been removed, or the folder moved or deleted; reconnect its disk or "
                "put the folder back first",
            why);
  pump();
  EXPECT_FALSE(exists(folder)) << "the vanished folder was made again";
  // The refused attempt leaves the entry in the list, so the user can locate the file again once
  // the folder is back.
  EXPECT_EQ(1u, project->getMissingTrackFiles().size());
}

// A track's file that the engine could not open is told by the decoder's
// words while it is there, and as gone once it or its folder went (a disk
// unplugged while a project opened): never as a damaged file.
TEST_F(ProjectTest, AFileThatWentWhileItOpenedIsToldAsGone) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  std::vector<std::string> told;
  listen(project->importOpenFailed, [&](const Util::FilePath&, const String& why) { told.push_back(why.StdString()); });
  const std::string there = source("b.wav").GetPathString().StdString();
  // The cases step outwards: the file exists, so the decoder's words stand; the file is gone but
  // its folder is there; the folder itself is gone. The last one must be told as a missing folder
  // and not as a missing file.
  const struct {
    std::string file;
    std::string expected;
  } cases[] = {
      {there, "Invalid file"},
      {root + "/Mix/Imported Audio Files/went.wav",
       "it is no longer there: it was moved or deleted while it was being opened"},
      {root + "/Unplugged/Imported Audio Files/a.wav",
       "its folder \"" + root +
           "/Unplugged/Imported Audio Files/\" is gone: its disk may have been removed, or the folder moved or "
           "deleted"},
  };
  for (const auto& c : cases) {
    told.clear();
    // The engine's report is raised by hand with the same decoder words for each path, so any
    // difference in the text told comes from what is on the disk at that moment.
    engine->fileNotOpened(Util::FilePath(String(c.file.c_str())), String("Invalid file"));
    ASSERT_EQ(1u, told.size()) << c.file;
    EXPECT_EQ(c.expected, told[0]) << c.file;
  }
}

// A file name the project file's XML text cannot hold (not UTF-8, as
// Latin-1 "caf\xE9.wav"; a control byte; U+FFFE) is refused at import with
// its file named, so no track makes the project unsavable or unopenable,
// and the project saves; a UTF-8 name keeps its bytes through import, save
// and reopen.
TEST_F(ProjectTest, ANameTheProjectFileCannotHoldIsRefusedAndAnyOtherKeptAsItIs) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  std::vector<std::pair<std::string, std::string>> notOpened;
  listen(project->importOpenFailed, [&](const Util::FilePath& f, const String& why) {
    notOpened.emplace_back(f.GetPathString().StdString(), why.StdString());
  });
  // The second name is written as two literals because a hex escape takes in every hex digit that
  // follows: "\x01b" would be one character, 0x1B. The bytes EF BF BE in the third are U+FFFE in
  // UTF-8.
  const std::vector<std::string> refusedNames = {"caf\xE9.wav", "a\x01" "b.wav", "u\xEF\xBF\xBE.wav"};
  std::vector<Util::FilePath> refused;
  for (const std::string& name : refusedNames) refused.push_back(source(name));
  const Util::FilePath utf8 = source("caf\xC3\xA9 \xE2\x99\xAA.wav");
  std::vector<Util::FilePath> files = refused;
  // The good name goes last, so it opens only if the three refusals before it do not end the
  // import.
  files.push_back(utf8);
  project->importAudio(files, {});
  // Of the four files one becomes a track. Waiting for allReady as well means it has finished
  // opening before the refusals are counted.
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  ASSERT_EQ(refused.size(), notOpened.size());
  for (size_t i = 0; i < refused.size(); ++i) {
    // The raw names hold bytes that are not readable text, so failure messages use a shown form,
    // while the comparisons keep the bytes as they are.
    const std::string shown = Util::ShownAsUtf8(refusedNames[i]);
    EXPECT_EQ(refused[i].GetPathString().StdString(), notOpened[i].first) << shown;
    EXPECT_NE(std::string::npos, notOpened[i].second.find("characters the project file cannot hold"))
        << shown << ": " << notOpened[i].second;
    EXPECT_FALSE(exists(root + "/Mix/Imported Audio Files/" + refusedNames[i])) << shown;
  }

  ASSERT_TRUE(project->saveProject()) << project->getSaveFailure().StdString();
  const Util::FilePath path = project->getStateFilePath();
  project->closeProject(false);
  pump();
  project->openProject(path);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 1 && allReady(); }));
  // The comparison is by bytes after a save and a reopen, so a name that was converted or
  // normalised anywhere on the way would fail here.
  EXPECT_EQ(std::vector<std::string>{"caf\xC3\xA9 \xE2\x99\xAA.wav"}, trackFiles());

  // Nor does Locate File point a missing track at such a file.
  project->closeProject(false);
  pump();
  ASSERT_EQ(0, std::remove((root + "/Mix/Imported Audio Files/caf\xC3\xA9 \xE2\x99\xAA.wav").c_str()));
  project->openProject(path);
  pump();
  ASSERT_EQ(1u, project->getMissingTrackFiles().size());
  for (size_t i = 0; i < refused.size(); ++i) {
    const std::string shown = Util::ShownAsUtf8(refusedNames[i]);
    // The file offered does exist, made by source() above, so the refusal is due to its name and
    // not to a missing file.
    const std::string why = project->locateMissingTrack(0, refused[i]).StdString();
    EXPECT_NE(std::string::npos, why.find("characters the project file cannot hold")) << shown << ": " << why;
    pump();
    EXPECT_EQ(1u, project->getMissingTrackFiles().size()) << shown;
    EXPECT_FALSE(exists(root + "/Mix/Imported Audio Files/" + refusedNames[i])) << shown;
  }
}

// A folder the user names to save a project into, make one in or export
// into that is not there (its disk unplugged, or the folder above it gone)
// is told, and neither it nor the path above it is made again; the open
// project stays as it was. Only the user's documents folder, on a disk that
// is there, is made when it is missing.
TEST_F(ProjectTest, AFolderToSaveOrExportIntoThatIsGoneIsToldAndNeverMade) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  ASSERT_TRUE(project->saveProject());
  // The path is asked for anew at each call, so comparing it with the copy in mix shows whether
  // another project has taken the open one's place.
  const auto stateFile = [this] { return project->getStateFilePath().GetPathString().StdString(); };
  const std::string mix = stateFile();
  std::vector<std::string> told;
  listen(project->saveFailed, [&] { told.push_back(project->getSaveFailure().StdString()); });
  listen(project->exportRefused, [&](const String& why) { told.push_back(why.StdString()); });
  // Save as and new project report through saveFailed, the export through exportRefused. Both
  // signals feed the one list, so the same checks serve all three operations.
  const struct {
    const char* operation;
    std::function<void(const Util::FolderPath&)> run;
  } operations[] = {
      {"save as", [&](const Util::FolderPath& at) { project->saveProjectAs(at, String("Copy")); }},
      {"new project",
       [&](const Util::FolderPath& at) { project->newProject(checked_value<float>(48000.0f), at, String("New"), false); }},
      {"export",
       [&](const Util::FolderPath& at) {
         AudioEngine::TavroExportState state;
         state.exportAllTracks = true;
         state.savePath = at;
         state.sampleRate = 44100.0f;
         EXPECT_FALSE(project->ExportAudio(state, false, AudioEngine::TavroFileTagState()));
       }},
  };
  // Below a mount point that went, and a folder that went on a disk that is there.
  for (const char* gone : {"/media/Unplugged/Music/", "/Music/"}) {
    const std::string folder = root + gone;
    for (const auto& o : operations) {
      SCOPED_TRACE(std::string(o.operation) + " into " + folder);
      told.clear();
      o.run(Util::FolderPath(String(folder.c_str())));
      // Exactly one message is wanted: none would leave the user uninformed, and two would tell
      // the same failure twice.
      ASSERT_EQ(1u, told.size());
      EXPECT_EQ(TavroProject::describeGoneLocation(Util::FolderPath(String(folder.c_str()))).StdString(), told[0]);
      // The line above compares with the function that makes the text, so this one pins how that
      // text begins. Without it, a change to the function would go unnoticed.
      EXPECT_EQ(0u, told[0].find("The folder \"" + folder + "\" is not there")) << told[0];
      // Checking the topmost part of the path is enough: if media is not there, nothing below it
      // can have been made either.
      EXPECT_FALSE(exists(root + "/media")) << "the path of the folder that went was made";
      EXPECT_FALSE(exists(root + "/Music")) << "the folder that went was made";
      EXPECT_EQ(mix, stateFile());
      EXPECT_EQ(1u, project->getTrackCount()) << "the open project gave way";
    }
  }
  // The documents folder of a home that is there, missing, is made.
  const std::string home = root + "/home";
  ASSERT_EQ(0, ::mkdir(home.c_str(), 0700));
  // HOME and the configuration folder both point into the test's own folder, so looking up the
  // documents folder does not lead to the home of whoever runs the test. Both are put back when
  // the objects go out of scope.
  const TestSupport::ScopedEnv homeEnv("HOME", home);
  const TestSupport::ScopedEnv configEnv("XDG_CONFIG_HOME", home + "/.config");
  told.clear();
  project->saveProjectAs(Util::GetDocumentsFolder(), String("Copy"));
  EXPECT_EQ(std::vector<std::string>{}, told);
  // Save as puts the project in a folder of its own name inside the chosen one, and the open
  // project now refers to the new file.
  EXPECT_EQ(home + "/Documents/Copy/Copy.tvn", stateFile());
}

// A folder that is there but takes no project folder (a read-only disk, one
// without write permission, a home without its documents folder that cannot
// be written, a disk that fills up below the new folder) is told in words,
// with the folder that could not be made. Nothing of the new folder stays,
// and the open project stays open as it was: its tracks, its file, its rate.
TEST_F(ProjectTest, AFolderThatTakesNoProjectIsToldAndTheOpenProjectStays) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  ASSERT_TRUE(project->saveProject());
  const std::string mix = project->getStateFilePath().GetPathString().StdString();
  const std::string disk = root + "/Disk";
  const std::string home = root + "/home";
  ASSERT_EQ(0, ::mkdir(disk.c_str(), 0755));
  ASSERT_EQ(0, ::mkdir(home.c_str(), 0755));
  const TestSupport::ScopedEnv homeEnv("HOME", home);
  const TestSupport::ScopedEnv configEnv("XDG_CONFIG_HOME", home + "/.config");
  std::vector<std::string> told;
  listen(project->saveFailed, [&] { told.push_back(project->getSaveFailure().StdString()); });
  using Guards = std::vector<std::shared_ptr<void>>;
  // Each row gives a way to fail, the folder that the message must name, and the reason in words.
  // Of the two means, faults on the disk's calls and a folder whose permission is taken away, a
  // row uses one and leaves the other empty.
  const struct {
    const char* fault;
    std::string location;
    std::string readOnly;      // a folder made read-only for the call, or none
    std::function<Guards(const std::string& name)> arm;  // the disk's faults, or none
    std::string folderTold;  // below the location; "NAME" stands for the new project's name
    const char* words;
  } faults[] = {
      {"a read-only disk", disk + "/",
       "",
       [&](const std::string&) {
         // A shared_ptr<void> remembers how to destroy the object it was made from, so guards of
         // different types fit in one vector and are lifted together when it goes.
         return Guards{std::make_shared<Util::FileFaults::Scoped>(disk + "/", EROFS),
                       std::make_shared<Util::FileFaults::ScopedFolders>(disk + "/", EROFS)};
       },
       "NAME/", "the folder is on a read-only disk"},
      {"a folder without write permission", disk + "/", disk, nullptr, "NAME/", "permission to create it is denied"},
      {"the documents folder of a home that cannot be written", home + "/Documents/", home, nullptr, "",
       "permission to create it is denied"},
      {"a disk that fills up below the new folder", disk + "/", "",
       [&](const std::string& name) {
         // The fault starts below the import folder, so the project folder itself can still be
         // made. The failure then comes half way, and there is something to clean up.
         return Guards{
             std::make_shared<Util::FileFaults::ScopedFolders>(disk + "/" + name + "/Imported Audio Files/", ENOSPC)};
       },
       "NAME/Imported Audio Files/Support Files/", "the disk is full"},
  };
  const struct {
    const char* operation;
    const char* name;
    std::function<void(const Util::FolderPath&)> run;
  } operations[] = {
      {"save as", "Copy", [&](const Util::FolderPath& at) { project->saveProjectAs(at, String("Copy")); }},
      {"new project", "New",
       [&](const Util::FolderPath& at) { project->newProject(checked_value<float>(48000.0f), at, String("New"), false); }},
  };
  // Four faults times two operations run against the same open project, so a run that changed it
  // would also show in the runs after it.
  for (const auto& f : faults) {
    for (const auto& o : operations) {
      SCOPED_TRACE(std::string(o.operation) + " into " + f.fault);
      told.clear();
      {
        // The guards live in an inner block, so the disk works again before the checks look at it
        // and before the next row arms its own faults.
        const Guards guards = f.arm ? f.arm(o.name) : Guards();
        std::unique_ptr<::ProjectTest::ReadOnlyFolder> readOnly;
        if (!f.readOnly.empty()) {
          readOnly.reset(new ::ProjectTest::ReadOnlyFolder(f.readOnly, {root}));
          // If the folder could still be written, the operation would succeed and the row would
          // test nothing, so the test stops here first.
          ASSERT_TRUE(readOnly->isReadOnly());
        }
        // The failure has to arrive through saveFailed. An exception from the file system that got
        // out to the caller would count as an error.
        EXPECT_NO_THROW(o.run(Util::FolderPath(String(f.location.c_str()))));
      }
      std::string folder = f.location + f.folderTold;
      // NAME becomes the operation's project name: on the full disk, save as gives
      // Disk/Copy/Imported Audio Files/Support Files/. The documents row has no NAME, because
      // there the folder above the project is the one that cannot be made.
      if (const size_t at = folder.find("NAME"); at != std::string::npos) folder.replace(at, 4, o.name);
      EXPECT_EQ(std::vector<std::string>{"The folder \"" + folder + "\" could not be created: " + f.words + "."},
                told);
      EXPECT_FALSE(exists(f.location + o.name)) << "a half made project folder stays";
      // This is checked after every row, but it matters for the one whose location lies inside the
      // documents folder.
      EXPECT_FALSE(exists(home + "/Documents")) << "the documents folder was made";
      EXPECT_EQ(mix, project->getStateFilePath().GetPathString().StdString());
      EXPECT_EQ(TavroProject::State::Saved, project->getState());
      EXPECT_EQ(1u, project->getTrackCount()) << "the open project gave way";
      // The new project asks for 48000, so a rate of 44100 shows that the request did not reach
      // the engine before the folder was known to be usable.
      EXPECT_EQ(checked_value<float>(44100.0f), project->getSamplingRate());
      EXPECT_TRUE(exists(root + "/Mix/Imported Audio Files/a.wav"));
    }
  }
  // The open project saves as before.
  EXPECT_TRUE(project->saveProject()) << project->getSaveFailure().StdString();
}

// A Save As whose state file cannot be written removes the new folder, with
// the empty file that held the project's name, before the failure is told.
// A new project's failed first save removes that empty file the same way.
TEST_F(ProjectTest, AFailedSaveAsLeavesNoEmptyProjectFileWhileItIsTold) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  const std::string target = root + "/Copy/Copy.tvn";
  std::vector<bool> stoodWhileTold;
  // The file is looked for inside the handler, so the list records what was on disk at the moment
  // the user was told, not what a later clean-up left.
  listen(project->saveFailed, [&] { stoodWhileTold.push_back(exists(target)); });
  {
    // The fault picks out one path by its text, the hidden file beside Copy.tvn that the save
    // writes to, and 0 means no fault for any other. The folders are thus made normally and the
    // failure falls on the state file.
    Util::FileFaults::Scoped full([](const std::string& path) {
      return path.find("/Copy/.Copy.tvn.") != std::string::npos ? ENOSPC : 0;
    });
    project->saveProjectAs(Util::FolderPath(String(root.c_str())), String("Copy"));
  }
  // One entry shows that the failure was told once, and false shows that the file had already been
  // removed by then.
  ASSERT_EQ(std::vector<bool>{false}, stoodWhileTold);
  EXPECT_NE(std::string::npos, project->getSaveFailure().StdString().find(std::strerror(ENOSPC)));
  EXPECT_FALSE(exists(root + "/Copy"));
  // After a failed Save As the project goes back to its old file, so the next plain save writes to
  // Mix and not to the folder that was removed.
  EXPECT_EQ(root + "/Mix/Mix.tvn", project->getStateFilePath().GetPathString().StdString());

  // A new project whose first save fails keeps no empty file under its name
  // either; its next save writes the file whole.
  stoodWhileTold.clear();
  const std::string fresh = root + "/Fresh/Fresh.tvn";
  // The first listener is still connected, so from here on a failure adds two entries: one for
  // Copy.tvn and one for Fresh.tvn.
  listen(project->saveFailed, [&] { stoodWhileTold.push_back(exists(fresh)); });
  {
    Util::FileFaults::Scoped full([](const std::string& path) {
      return path.find("/Fresh/.Fresh.tvn.") != std::string::npos ? ENOSPC : 0;
    });
    project->newProject(checked_value<float>(44100.0f), Util::FolderPath(String(root.c_str())), String("Fresh"), false);
  }
  ASSERT_EQ((std::vector<bool>{false, false}), stoodWhileTold) << "both listeners hear the one failure";
  EXPECT_FALSE(exists(fresh));
  // This differs from Save As: the new project stays open under its new path although the first
  // write failed, which is why the save below can complete it.
  EXPECT_EQ(fresh, project->getStateFilePath().GetPathString().StdString());
  EXPECT_TRUE(project->saveProject()) << project->getSaveFailure().StdString();
  EXPECT_TRUE(exists(fresh));
}

// The order matters here. With adoptNextFileRate set, a file's rate becomes the engine's, so a
// rate outside the range has to be turned away before the engine is given the file.
TEST_F(ProjectTest, AFileWhoseRateIsNoAudioRateIsRefusedBeforeTheEngineTakesIt) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  std::vector<std::string> rejected;
  listen(project->importFileRejected,
         [&](const Util::FilePath& p) { rejected.push_back(p.GetFileName().StdString()); });
  struct Case {
    const char* name;
    uint32_t rate;
  };
  // 999 lies one below the lowest rate that is accepted, so it catches a comparison that is off by
  // one. The 1000 accepted further down is the other side of it.
  const Case refused[] = {{"slow.wav", 200}, {"low.wav", 999}, {"fast.wav", 1000000}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    // The next file's rate would become the engine's.
    engine->adoptNextFileRate = true;
    rejected.clear();
    project->importAudio({fileClaimingRate(sources + "/" + c.name, c.rate)}, {});
    pump();
    EXPECT_EQ(rejected, std::vector<std::string>{c.name});
    // The engine keeps the project's 44100 although the flag invited it to take the file's rate.
    EXPECT_EQ(engine->getSampleRate().get(), 44100.0f);
    EXPECT_EQ(project->getTrackCount(), 0u);
    EXPECT_FALSE(exists(root + "/Mix/Imported Audio Files/" + c.name));
  }
  // The bounds themselves are audio rates.
  rejected.clear();
  // The flag set for the last refused file has not been used up, so this file's rate still becomes
  // the engine's without the flag being set again.
  ASSERT_NO_FATAL_FAILURE(importAndWait({fileClaimingRate(sources + "/edge.wav", 1000)}, 1));
  EXPECT_TRUE(rejected.empty());
  EXPECT_EQ(engine->getSampleRate().get(), 1000.0f);
}

// Five files go in with one call, and four are refused for three different reasons, each through
// its own signal. The good one must still be copied, by a single task.
TEST_F(ProjectTest, ImportFilterReportsEachRefusedFileAndCopiesTheRest) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  const Util::FilePath good = source("good.wav");
  const Util::FilePath missing(String((sources + "/missing.wav").c_str()));
  const Util::FilePath wide = source("wide.wav", 3);
  const Util::FilePath eight = source("eight.wav", 8);
  // The name ends in .wav but the content is text, so the refusal must come from reading the file
  // and not from its extension.
  const std::string text = sources + "/notes.wav";
  std::FILE* f = std::fopen(text.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not audio\n", f);
  std::fclose(f);
  const Util::FilePath notAudio(String(text.c_str()));
  std::vector<std::string> notFound, rejected, tooWide;
  unsigned copyTasks = 0;
  listen(engine->fileNotFound, [&](const Util::FilePath& p) { notFound.push_back(p.GetFileName().StdString()); });
  listen(project->importFileRejected,
         [&](const Util::FilePath& p) { rejected.push_back(p.GetFileName().StdString()); });
  // A file of more channels than the engine plays is told apart, with its
  // count and the engine's.
  listen(project->importChannelCountRejected, [&](const Util::FilePath& p, unsigned channels, unsigned most) {
    // Name, the file's channels and the engine's are joined into one string, so three channels on
    // a stereo engine read as "wide.wav 3/2".
    tooWide.push_back(p.GetFileName().StdString() + " " + std::to_string(channels) + "/" + std::to_string(most));
  });
  listen(project->importStarted, [&](const std::shared_ptr<Tasks::TavroTask>&) { ++copyTasks; });

  // The expected "3/2" and "8/2" depend on a stereo engine, so this is made sure of before the
  // import.
  ASSERT_EQ(engine->getChannelCount(), 2u);
  ASSERT_NO_FATAL_FAILURE(importAndWait({good, missing, wide, eight, notAudio}, 1));
  EXPECT_EQ(notFound, std::vector<std::string>{"missing.wav"});
  EXPECT_EQ(rejected, std::vector<std::string>{"notes.wav"});
  EXPECT_EQ(tooWide, (std::vector<std::string>{"wide.wav 3/2", "eight.wav 8/2"}));
  EXPECT_EQ(copyTasks, 1u);
  EXPECT_EQ(trackFiles(), std::vector<std::string>{"good.wav"});
  EXPECT_TRUE(exists(root + "/Mix/Imported Audio Files/good.wav"));
  for (const char* refused : {"wide.wav", "eight.wav", "notes.wav"})
    EXPECT_FALSE(exists(root + "/Mix/Imported Audio Files/" + std::string(refused))) << refused;
}

// An AIFF-C file of a compression no decoder reads is refused with what it
// holds in words, and is not copied.
TEST_F(ProjectTest, AnAifcFileNoDecoderReadsIsRefusedSayingItsCompression) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  const std::string path = sources + "/made-up.aif";
  {
    // The inner block closes the stream, which writes out what it still buffers, before the import
    // reads the file.
    std::ofstream out(path, std::ios::binary);
    out << test_files::UnreadableAifc();
  }
  std::vector<std::string> rejected, failed;
  listen(project->importFileRejected,
         [&](const Util::FilePath& p) { rejected.push_back(p.GetFileName().StdString()); });
  listen(project->importOpenFailed, [&](const Util::FilePath& p, const String& why) {
    failed.push_back(p.GetFileName().StdString() + ": " + why.StdString());
  });
  project->importAudio({Util::FilePath(String(path.c_str()))}, {});
  pump();
  // The file is reported through importOpenFailed alone, the signal that carries a reason. A
  // rejection besides would tell the user twice.
  EXPECT_TRUE(rejected.empty());
  EXPECT_EQ(failed, std::vector<std::string>{std::string("made-up.aif: ") + test_files::UnreadableAifcWords()});
  EXPECT_FALSE(exists(root + "/Mix/Imported Audio Files/made-up.aif"));
  EXPECT_EQ(project->getTrackCount(), 0u);
}

// There are two ways to have nothing to do: a file but no project, then a project but no files.
// The first call is judged by the end of the test, where there must be neither a track nor a task.
TEST_F(ProjectTest, OpenAudioDoesNothingWithoutFilesOrProject) {
  unsigned signals = 0;
  listen(project->importStarted, [&](const std::shared_ptr<Tasks::TavroTask>&) { ++signals; });
  listen(project->importFileRejected, [&](const Util::FilePath&) { ++signals; });
  listen(project->stateChanged, [&](unsigned) { ++signals; });
  // No project yet: state None.
  project->openAudio({source("a.wav")}, {}, false);
  ASSERT_NO_FATAL_FAILURE(makeProject());
  // Making the project raises signals of its own, so the count starts again here and covers the
  // empty list alone.
  signals = 0;
  project->openAudio({}, {}, false);
  pump();
  EXPECT_EQ(signals, 0u);
  EXPECT_EQ(project->getTrackCount(), 0u);
  EXPECT_TRUE(taskMaster.getTasks().empty());
}

// The first import is what turns the saved project into a modified one, the second finds it
// modified already. Both tracks must be recorded as added, whichever state they met.
TEST_F(ProjectTest, ImportMarksTheProjectModifiedAndRecordsAddedTracks) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  EXPECT_EQ(project->getState(), TavroProject::State::SavedModified);
  // Added while modified: a track that arrives after the first one is listed.
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("b.wav")}, 2));
  EXPECT_EQ(project->getState(), TavroProject::State::SavedModified);
  // Two entries mean that the first track was recorded too, although its own arrival is what
  // changed the state.
  ASSERT_EQ(project->getAddedSinceSave().size(), 2u);
}

// Copies run side by side: a long file asked for first still comes before a
// short one asked for after it, and a cancelled import holds nothing back.
TEST_F(ProjectTest, ImportsJoinInTheOrderTheyWereAskedFor) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  const std::string longPath = sources + "/long.wav";
  // A minute of stereo at 44100 is 2646000 frames, against the 4410 of the short file, so the
  // short copy is very likely to end first and would then join first if order were not kept.
  writeWav(longPath, 2, 44100, 44100 * 60);
  std::vector<std::shared_ptr<Tasks::TavroTask>> started;
  listen(project->importStarted, [&](std::shared_ptr<Tasks::TavroTask> t) { started.push_back(t); });
  project->importAudio({Util::FilePath(String(longPath.c_str()))}, {});
  project->importAudio({source("short.wav")}, {});
  // Both tracks have to be there before positions are compared, since after the first has joined
  // there is no second element to read.
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
  EXPECT_EQ(project->getTracks()[0]->getOriginalFilePath().GetFileName(), String("long.wav"));
  EXPECT_EQ(project->getTracks()[1]->getOriginalFilePath().GetFileName(), String("short.wav"));
  EXPECT_EQ(trackNumbers(), (std::vector<unsigned>{0, 1}));

  // The first of two is cancelled before it runs: the second still joins.
  taskMaster.setMaxRunningTasks(checked_value<unsigned>(0u));
  project->importAudio({source("c.wav")}, {});
  project->importAudio({source("d.wav")}, {});
  ASSERT_EQ(started.size(), 4u);
  // Indexes 0 and 1 are the long and the short file, so 2 is c.wav. The limit of zero running
  // tasks keeps it waiting, so the cancel surely comes before the copy starts.
  started[2]->cancel();
  // A checked_value without a value takes the limit away, and the waiting copies may run.
  taskMaster.setMaxRunningTasks(checked_value<unsigned>());
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 3 && allReady(); }));
  EXPECT_EQ(project->getTracks()[2]->getOriginalFilePath().GetFileName(), String("d.wav"));
}

// Two records are given for three files. They go to the files by position, the third track gets
// default values, and the number 7 in the first record must give way to the track's real place.
TEST_F(ProjectTest, ClipInfosGoToTheFirstTracksAndTheRestKeepTheirPosition) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  std::vector<TavroProject::ClipInfo> infos(2);
  infos[0].selectedModule = 3u;
  infos[0].clipTrackNumber = 7u;
  infos[1].selectedModule = 5u;
  project->importAudio(sourcesNamed({"a.wav", "b.wav", "c.wav"}), infos);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 3 && allReady(); }));
  const std::vector<TrackPtr>& tracks = project->getTracks();
  EXPECT_EQ(tracks[0]->clipInfo.selectedModule.get(), 3u);
  EXPECT_EQ(tracks[1]->clipInfo.selectedModule.get(), 5u);
  // No record was given for c.wav, so it shows the default module 0 and not a repeat of the last
  // record's 5.
  EXPECT_EQ(tracks[2]->clipInfo.selectedModule.get(), 0u);
  // Renumbering after the tracks were announced gives every track its place.
  EXPECT_EQ(trackNumbers(), (std::vector<unsigned>{0, 1, 2}));
}

// Files and records are paired by position. When the middle file is missing its record must go
// with it; moving the records up by one would give c.wav the 2 meant for the missing file.
TEST_F(ProjectTest, ARefusedFileDoesNotPassItsRecordToTheNextOne) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  const Util::FilePath a = source("a.wav");
  const Util::FilePath missing(String((sources + "/missing.wav").c_str()));
  const Util::FilePath c = source("c.wav");
  std::vector<TavroProject::ClipInfo> infos(3);
  infos[0].selectedModule = 1u;
  infos[1].selectedModule = 2u;
  infos[2].selectedModule = 3u;
  // Three files and three records go in, but two tracks come out, so a record's index no longer
  // equals the index of its track.
  project->openAudio({a, missing, c}, infos, true);
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
  const std::vector<TrackPtr>& tracks = project->getTracks();
  EXPECT_EQ(tracks[0]->clipInfo.selectedModule.get(), 1u);
  EXPECT_EQ(tracks[1]->clipInfo.selectedModule.get(), 3u) << "c.wav took the missing file's record";
}

// Another a.wav already sits in the project under that name: it is kept, and
// the new a.wav opens from a numbered copy, never from the file already there.
TEST_F(ProjectTest, AnotherFileOfTheSameNameIsKeptAndTheSourceOpensFromANumberedCopy) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  // The whole file is read in binary, so the comparisons below cover headers and samples byte for
  // byte.
  const auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string there = root + "/Mix/Imported Audio Files/a.wav";
  // The file already there is mono, at another rate and shorter than the one source() makes, so
  // the two can neither be equal nor be taken for each other.
  writeWav(there, 1, 22050, 100);
  const std::string before = slurp(there);
  std::vector<std::string> failed;
  listen(project->importCopyFailed, [&](const Util::FilePath& p) { failed.push_back(p.GetPathString().StdString()); });
  const Util::FilePath a = source("a.wav");
  project->importAudio({a, source("b.wav")}, {});
  ASSERT_TRUE(pumpUntil([&] { return project->getTrackCount() == 2 && allReady(); }));
  pump();
  // The copy takes a number before its extension and the track opens from that copy. b.wav, whose
  // name is free, keeps it.
  EXPECT_EQ(trackFiles(), (std::vector<std::string>{"a_1.wav", "b.wav"}));
  EXPECT_TRUE(failed.empty());
  // Two things are compared: the file that was there is unchanged, and the numbered copy holds the
  // bytes of the source.
  EXPECT_EQ(slurp(there), before);
  EXPECT_EQ(slurp(root + "/Mix/Imported Audio Files/a_1.wav"), slurp(a.GetPathString().StdString()));
}

// The import folder is gone: no copy can be made. Each file is reported, on
// the polling thread, and none opens; a later import into the restored folder
// works.
TEST_F(ProjectTest, ACopyThatFailsIsReportedAndOpensNothing) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  // A file in the import folder's place: no copy can go there.
  const std::string imports = root + "/Mix/Imported Audio Files";
  // remove_all returns how many entries it removed, so more than zero proves that the folder was
  // at this path and that the path is the right one.
  ASSERT_GT(std::filesystem::remove_all(imports), 0u);
  // The unnamed stream closes at the end of this statement, so the blocking file is complete
  // before the import starts.
  std::ofstream(imports) << "not a folder";
  std::vector<std::string> failed;
  std::vector<std::thread::id> threads;
  listen(project->importCopyFailed, [&](const Util::FilePath& p) {
    failed.push_back(p.GetFileName().StdString());
    // The thread is noted inside the handler, because a copy may run on another thread while
    // listeners are promised the polling one.
    threads.push_back(std::this_thread::get_id());
  });
  std::shared_ptr<Tasks::TavroTask> copy;
  listen(project->importStarted, [&](const std::shared_ptr<Tasks::TavroTask>& task) { copy = task; });
  project->importAudio({source("a.wav"), source("b.wav")}, {});
  ASSERT_TRUE(copy);
  // Both conditions are needed, since a finished task does not by itself mean that its two
  // failures have been delivered.
  ASSERT_TRUE(pumpUntil([&] { return copy->getState() == Tasks::State::Finished && failed.size() == 2; }));
  pump();
  EXPECT_EQ(failed, (std::vector<std::string>{"a.wav", "b.wav"}));
  // The expected vector holds this thread's id twice, once for each failed file.
  EXPECT_EQ(threads, std::vector<std::thread::id>(2, std::this_thread::get_id()));
  EXPECT_EQ(project->getTrackCount(), 0u);
  EXPECT_FALSE(std::filesystem::is_directory(imports));

  // With the blocking file gone the path is empty, and the next import makes the folder itself, as
  // it does for a folder that was deleted.
  ASSERT_EQ(::unlink(imports.c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("c.wav")}, 1));
  EXPECT_EQ(trackFiles(), std::vector<std::string>{"c.wav"});
  // The count is still 2 from before, so the import that worked added no failure.
  EXPECT_EQ(failed.size(), 2u);
}

// A disk that refuses the copies: each failure keeps the system's reason,
// which the user is told in place of a guess at permissions.
TEST_F(ProjectTest, AFailedCopyKeepsTheSystemsReason) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  int failed = 0;
  listen(project->importCopyFailed, [&](const Util::FilePath&) { ++failed; });
  std::shared_ptr<Tasks::TavroTask> copy;
  listen(project->importStarted, [&](const std::shared_ptr<Tasks::TavroTask>& task) { copy = task; });
  const Util::FilePath a = source("a.wav");
  {
    // The fault covers paths inside the import folder alone, so the source can still be read and
    // the failure belongs to writing the copy. It stays in force until the failure was reported.
    Util::FileFaults::Scoped full(root + "/Mix/Imported Audio Files/", ENOSPC);
    project->importAudio({a}, {});
    ASSERT_TRUE(copy);
    ASSERT_TRUE(pumpUntil([&] { return copy->getState() == Tasks::State::Finished && failed == 1; }));
  }
  pump();
  EXPECT_EQ(project->getTrackCount(), 0u);
  // The reason is looked up by the path of the source file. It must name both the system's error
  // and that file, while a file that was never imported gives an empty string.
  const std::string why = project->getImportFailure(a).StdString();
  EXPECT_NE(why.find(std::strerror(ENOSPC)), std::string::npos) << why;
  EXPECT_NE(why.find(a.GetPathString().StdString()), std::string::npos) << why;
  EXPECT_TRUE(project->getImportFailure(source("b.wav")).IsEmpty());
}

// The length goes out as a whole number. 2.5 seconds is chosen because it tells rounding from
// cutting off: the event must say 3, not 2.
TEST_F(ProjectTest, EveryReadyTrackPostsItsLengthInWholeSeconds) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  const std::string path = sources + "/long.wav";
  // 44100 * 5 / 2 is 110250 frames. Multiplying first keeps the integer division exact.
  writeWav(path, 2, 44100, 44100 * 5 / 2);  // 2.5 s
  ASSERT_NO_FATAL_FAILURE(importAndWait({Util::FilePath(String(path.c_str()))}, 1));
  ASSERT_FALSE(dispatcher->events.empty());
  // Other events may be in the list, so it is searched by category. The pointer goes into the
  // dispatcher's vector and stays good because nothing adds events before it is read.
  const Analytics::Event* open = nullptr;
  for (const Analytics::Event& e : dispatcher->events)
    if (e.category == String("File Open")) open = &e;
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->action, String("Seconds"));
  // The detail is a variant. Its index is asserted first, because std::get throws when another
  // alternative is held.
  ASSERT_EQ(open->detail.index(), 1u);
  EXPECT_EQ(std::get<int32_t>(open->detail), 3);
}

// ---- Track list edits ----

TEST_F(ProjectTest, RemovingTheMiddleTrackRenumbersTheRest) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed({"a.wav", "b.wav", "c.wav"}), 3));
  unsigned removing = 0;
  listen(project->trackRemoving, [&] { ++removing; });
  // Index 1 is b.wav. c.wav moves up into its place, and its number must drop from 2 to 1 with it.
  project->removeTrack(1);
  pump();
  EXPECT_EQ(removing, 1u);
  EXPECT_EQ(trackFiles(), (std::vector<std::string>{"a.wav", "c.wav"}));
  EXPECT_EQ(trackNumbers(), (std::vector<unsigned>{0, 1}));
}

// With two tracks the valid indexes are 0 and 1. So 2 is the first one past the end, where an
// off-by-one check would fail, and 1000 is far beyond it.
TEST_F(ProjectTest, RemovingAnIndexBeyondTheTracksChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed({"a.wav", "b.wav"}), 2));
  const TavroProject::State before = project->getState();
  unsigned removing = 0;
  listen(project->trackRemoving, [&] { ++removing; });
  project->removeTrack(2);
  project->removeTrack(1000);
  EXPECT_EQ(removing, 0u);
  EXPECT_EQ(project->getTrackCount(), 2u);
  // A removal that did nothing must not mark the project as changed or announce that a track is
  // going.
  EXPECT_EQ(project->getState(), before);
}

// While adoptNextFileRate is set, the next file's rate becomes the engine's. A saved project has
// its rate already, so emptying it must leave the flag unset, and a later file has to follow the
// project's rate.
TEST_F(ProjectTest, RemovingTheLastTrackOfASavedProjectKeepsTheRateFlag) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  ASSERT_FALSE(engine->adoptNextFileRate);
  project->removeTrack(0);
  pump();
  EXPECT_EQ(project->getTrackCount(), 0u);
  EXPECT_FALSE(engine->adoptNextFileRate);
  EXPECT_EQ(project->getState(), TavroProject::State::SavedModified);
}

// Three moves have no effect and must raise no signal: a track onto its own place, a target one
// past the end, and a source one past the end. The real move after them shows that the signal
// works.
TEST_F(ProjectTest, MoveTrackReordersAndIgnoresIdleMoves) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed({"a.wav", "b.wav", "c.wav"}), 3));
  std::vector<std::pair<unsigned, unsigned>> moves;
  listen(project->trackMoved, [&](unsigned from, unsigned to) { moves.emplace_back(from, to); });
  project->moveTrack(2, 2);
  project->moveTrack(0, 3);
  project->moveTrack(3, 0);
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(trackFiles(), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));

  // The track is taken out and put in at its new index: a, b, c becomes b, c, a. The numbers are
  // then given out again by position, so they read 0, 1, 2 as before.
  project->moveTrack(0, 2);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], std::make_pair(0u, 2u));
  EXPECT_EQ(trackFiles(), (std::vector<std::string>{"b.wav", "c.wav", "a.wav"}));
  EXPECT_EQ(trackNumbers(), (std::vector<unsigned>{0, 1, 2}));
}

// Closing everything is announced as one renumbering and not one for each track, and the engine
// must not be left with a closed track as its current one.
TEST_F(ProjectTest, CloseAllTracksEmptiesTheListAndRenumbersOnce) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed({"a.wav", "b.wav"}), 2));
  unsigned renumbered = 0;
  listen(project->tracksRenumbered, [&] { ++renumbered; });
  project->closeAllTracks();
  EXPECT_EQ(project->getTrackCount(), 0u);
  EXPECT_EQ(renumbered, 1u);
  EXPECT_EQ(engine->getCurrentTrack(), nullptr);
}

// The save deletes the files of tracks removed since the last one. A file that is already gone, or
// a track without an original path, must neither stop the other deletions nor make the save fail.
TEST_F(ProjectTest, ASaveRemovesEachRemovedTracksFileOnItsOwn) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed({"a.wav", "b.wav", "c.wav"}), 3));
  const std::string imported = root + "/Mix/Imported Audio Files/";
  // The vector is copied, not referenced: the project's own list is emptied below, and these
  // pointers keep the removed tracks alive.
  const std::vector<TrackPtr> tracks = project->getTracks();
  // b's file went already; c never had an original file.
  ASSERT_EQ(::unlink((imported + "b.wav").c_str()), 0);
  tracks[2]->clipInfo.originalFilePath.reset();
  // Index 0 is removed three times because the remaining tracks move up after each removal.
  project->removeTrack(0);
  project->removeTrack(0);
  project->removeTrack(0);
  // b and c, the two with nothing to delete, are marked ahead of a, so a.wav goes only if the
  // earlier two do not end the work.
  for (size_t i : {1, 2, 0}) project->markTrackRemoved(tracks[i]);
  pump();

  EXPECT_TRUE(project->save(project->getStateFilePath()));
  EXPECT_EQ(project->getState(), TavroProject::State::Saved);
  EXPECT_FALSE(exists(imported + "a.wav"));
  // c.wav stays on disk because its track's original path was reset, while a.wav, whose path was
  // kept, is deleted.
  EXPECT_TRUE(exists(imported + "c.wav"));
  EXPECT_TRUE(project->getRemovedSinceSave().empty());
}

// ---- Selection and captured state ----

TEST_F(ProjectTest, ImportSelectsTheFirstTrackOnceItIsReady) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed({"a.wav", "b.wav"}), 2));
  // The selection is a checked value that may be empty, so valid() is asserted before get() is
  // used.
  ASSERT_TRUE(project->getSelectedTrack().valid());
  EXPECT_EQ(project->getSelectedTrack().get(), 0u);
  // A served selection must not stay pending, or it could be applied again later over a choice the
  // user has made since.
  EXPECT_FALSE(project->getPendingSelection().valid());
}

// Selecting the current track again asks for its state to be captured and goes no further.
// Selecting another one brings that track's stored selection and play head back through signals.
TEST_F(ProjectTest, SelectingTheCurrentTrackOnlyAsksForItsState) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed({"a.wav", "b.wav"}), 2));
  unsigned captures = 0, selecting = 0;
  listen(project->trackStateCaptureRequested, [&] { ++captures; });
  listen(project->trackSelecting, [&](unsigned) { ++selecting; });
  // Track 0 is already current, since the import selected it, so this call is the repeated
  // selection.
  project->selectTrack(0, true);
  EXPECT_EQ(captures, 1u);
  EXPECT_EQ(selecting, 0u);

  std::vector<std::pair<uint64_t, uint64_t>> selections;
  listen(project->selectionChanged, [&](uint64_t a, uint64_t b) { selections.emplace_back(a, b); });
  std::vector<uint64_t> playHeads;
  listen(project->playHeadChanged, [&](uint64_t position) { playHeads.push_back(position); });
  // These values are put straight into the track's record, so the signals raised on selecting it
  // can only have got them from there.
  project->getTracks()[1]->clipInfo.selection.start = 10;
  project->getTracks()[1]->clipInfo.selection.end = 20;
  // Past the 32 bits that six hours at 192 kHz fill.
  project->getTracks()[1]->clipInfo.playHeadPos = uint64_t(5000000007);
  project->selectTrack(1, true);
  EXPECT_EQ(selecting, 1u);
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections[0], std::make_pair(uint64_t(10), uint64_t(20)));
  // A position cut down to 32 bits anywhere on the way would arrive as 705032711 instead.
  EXPECT_EQ(playHeads, std::vector<uint64_t>{5000000007u});
  EXPECT_EQ(project->getSelectedTrack().get(), 1u);
}

// An index beyond the tracks is neither dropped nor fitted to the list. It is remembered as
// pending, and meanwhile no track is current or selected.
TEST_F(ProjectTest, SelectingBeyondTheTracksKeepsTheIndexPending) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  project->selectTrack(4, true);
  EXPECT_EQ(engine->getCurrentTrack(), nullptr);
  ASSERT_TRUE(project->getPendingSelection().valid());
  EXPECT_EQ(project->getPendingSelection().get(), 4u);
  EXPECT_FALSE(project->getSelectedTrack().valid());

  unsigned announced = 0;
  listen(engine->tracksChanged, [&] { ++announced; });
  // There is still no fifth track, so the pending index cannot be served: the track change is
  // announced once and the engine stays without a current track.
  project->selectPendingTrack(true);
  EXPECT_EQ(announced, 1u);
  EXPECT_EQ(engine->getCurrentTrack(), nullptr);
}

// Fields set on a track must come out in its record unchanged, and the record of the other track
// must not mix with them. The window state travels as text and is read back here to compare it.
TEST_F(ProjectTest, OpenClipRecordsCarryEachTracksFields) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed({"a.wav", "b.wav"}), 2));
  const TrackPtr second = project->getTracks()[1];
  // The end lies before the start. The record has to carry both numbers as they are, without
  // swapping or correcting them.
  second->clipInfo.selection.start = 5;
  second->clipInfo.selection.end = 2;  // unset
  second->clipInfo.playHeadPos = uint64_t(77);
  second->clipInfo.dspState = {1, 2, 3};
  Json::Value ui(Json::objectValue);
  ui["Window State"]["Meter"]["Visible"] = true;
  second->setUIState(ui);

  const std::vector<TavroApp::OpenClipRecord> records = project->getOpenClips();
  ASSERT_EQ(records.size(), 2u);
  // The path in the record is just the file's name, without the project's folder, so it does not
  // tie the record to where the project lies.
  EXPECT_EQ(records[0].clipPath, String("a.wav"));
  EXPECT_EQ(records[0].originalFilename, String("a.wav"));
  EXPECT_EQ(records[1].trackNumber.get(), 1);
  EXPECT_EQ(records[1].selectionStart, 5u);
  EXPECT_EQ(records[1].selectionEnd, 2u);
  EXPECT_EQ(records[1].playHeadPos.get(), 77u);
  EXPECT_EQ(records[1].dspState, (std::vector<uint8_t>{1, 2, 3}));
  // The window state is written as JSON on one line, so a line break anywhere in it is an error.
  EXPECT_EQ(records[1].uiState.StdString().find('\n'), std::string::npos);
  Json::Value back;
  Json::Reader().parse(records[1].uiState.StdString(), back);
  // The track's window states, with what its audio holds beside them.
  const checked_value<TavroApp::TrackAudio> audio = TavroApp::trackAudioOf(back);
  ASSERT_TRUE(audio.valid());
  EXPECT_EQ(2u, audio.get().channels);
  EXPECT_EQ(4410u, audio.get().frames);
  EXPECT_EQ(44100.0, audio.get().rate);
  // The audio description shares the object with the window states. Once it is removed, the rest
  // must equal what was set, so no other key may have been added.
  back.removeMember("Track Audio");
  EXPECT_EQ(back, ui);
}

// With an empty list each request has to come back empty-handed. Above all, a capture must not be
// asked for when there is no track to receive the state.
TEST_F(ProjectTest, AProjectWithoutTracksHasNoRecordsNoSelectionAndCapturesNothing) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  unsigned captures = 0;
  listen(project->trackStateCaptureRequested, [&] { ++captures; });
  project->captureTrackState();
  EXPECT_TRUE(project->getOpenClips().empty());
  EXPECT_FALSE(project->getSelectedTrack().valid());
  EXPECT_EQ(captures, 0u);
}

// ---- Export ----

class ProjectExportTest : public ProjectTest {
 protected:
  // Gives a one-track export into the project's own export folder. The other fields keep their
  // defaults, and a test changes the ones it is about.
  AudioEngine::TavroExportState exportState(const std::string& fileName) {
    AudioEngine::TavroExportState s;
    s.filename = String(fileName.c_str());
    s.savePath = Util::FolderPath(String((root + "/Mix/Exported Audio Files").c_str()));
    return s;
  }
  // Stays null until an export starts, which is how a test sees that a refusal started nothing.
  // Holding the pointer also lets a task be examined after the task master has let it go.
  std::shared_ptr<Tasks::TavroTask> lastTask;
  // Must be called before the export that is to be watched. A later task replaces the earlier one,
  // so a test that needs several keeps a list of its own.
  void watchExports() {
    listen(project->exportTaskStarted, [this](const std::shared_ptr<Tasks::TavroTask>& t) { lastTask = t; });
  }
};

TEST_F(ProjectExportTest, RefusedExportsStartNothing) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  watchExports();
  unsigned tooLong = 0;
  listen(project->exportNameTooLong, [&] { ++tooLong; });
  // Every refusal but the name's (which has a notice of its own) gives the
  // user its reason.
  std::vector<std::string> refusals;
  listen(project->exportRefused, [&](const String& why) { refusals.push_back(why.StdString()); });
  // No track to export.
  EXPECT_FALSE(project->ExportAudio(exportState("out.wav"), false, AudioEngine::TavroFileTagState()));
  AudioEngine::TavroExportState all = exportState("out.wav");
  all.exportAllTracks = true;
  EXPECT_FALSE(project->ExportAudio(all, false, AudioEngine::TavroFileTagState()));
  EXPECT_EQ(lastTask, nullptr);
  // Exporting one track and exporting all are refused with the same words, once for each call.
  EXPECT_EQ(refusals, std::vector<std::string>(2, "The project has no track to export."));
  refusals.clear();

  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  // A name over 255 bytes, whatever allTracks says.
  for (bool allTracks : {false, true}) {
    // 256 bytes is one more than a file name may have. The next test uses exactly 255, which is
    // accepted.
    AudioEngine::TavroExportState s = exportState(std::string(256, 'n'));
    s.exportAllTracks = allTracks;
    EXPECT_FALSE(project->ExportAudio(s, false, AudioEngine::TavroFileTagState()));
  }
  EXPECT_EQ(tooLong, 2u);
  EXPECT_EQ(lastTask, nullptr);
  // A refused export must leave no job behind, or a later reader of the list would take it for one
  // in progress.
  EXPECT_TRUE(project->getExportList().empty());

  // No track of the project is the current one: none holds the settings
  // the user hears, and the first track's stored ones are not exported.
  EXPECT_TRUE(refusals.empty());
  // The track is still in the project, but the engine has no current one, so it is the missing
  // selection that refuses the export and not an empty project.
  engine->setCurrentTrack(TrackPtr());
  EXPECT_FALSE(project->ExportAudio(exportState("out.wav"), false, AudioEngine::TavroFileTagState()));
  EXPECT_EQ(lastTask, nullptr);
  EXPECT_EQ(refusals, std::vector<std::string>{"No track is selected. Select the track to export, or export all "
                                               "tracks."});
}

// One export at a time is allowed. The place is given up when the project has handled the finish,
// not at the moment the task ends.
TEST_F(ProjectExportTest, ASecondExportWhileOneRunsIsRefused) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  watchExports();
  // With no task allowed to run, the first export stays waiting, so the second request is sure to
  // overlap it however fast the machine is.
  taskMaster.setMaxRunningTasks(checked_value<unsigned>(0u));
  // 251 characters and the four of ".wav" make 255, the longest name that passes.
  ASSERT_TRUE(project->ExportAudio(exportState(std::string(251, 'n') + ".wav"), false,
                                   AudioEngine::TavroFileTagState()));
  const std::shared_ptr<Tasks::TavroTask> first = lastTask;
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(project->ExportAudio(exportState("other.wav"), false, AudioEngine::TavroFileTagState()));
  EXPECT_EQ(lastTask, first);
  // The refused request must not replace or extend the job list, because the waiting export still
  // belongs to it.
  ASSERT_EQ(project->getExportList().size(), 1u);
  EXPECT_EQ(project->getExportList()[0].target.GetFileName().Length(), 255u);

  // Once it has finished another one may start.
  taskMaster.setMaxRunningTasks(checked_value<unsigned>());
  ASSERT_TRUE(pumpUntil([&] { return first->getState() == Tasks::State::Finished; }));
  // ... once that finish has reached the project.
  pump();
  EXPECT_TRUE(project->ExportAudio(exportState("other.wav"), false, AudioEngine::TavroFileTagState()));
  EXPECT_NE(lastTask, first);
}

// A task that has finished is not yet an export that is over. Its finish has to reach the project,
// and for a tagged export the tag task that follows has to finish too. Until then another request
// is refused.
TEST_F(ProjectExportTest, AnExportRunsUntilItsFinishAndItsTaggingReachedTheProject) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  std::vector<std::shared_ptr<Tasks::TavroTask>> started;
  listen(project->exportTaskStarted, [&](const std::shared_ptr<Tasks::TavroTask>& t) { started.push_back(t); });
  for (bool tag : {false, true}) {
    SCOPED_TRACE(tag ? "tagged" : "plain");
    started.clear();
    ASSERT_TRUE(project->ExportAudio(exportState("out.wav"), tag, AudioEngine::TavroFileTagState()));
    ASSERT_EQ(started.size(), 1u);
    // One poll runs the task; its finish reaches the project at the next.
    taskMaster.poll();
    ASSERT_EQ(started[0]->getState(), Tasks::State::Finished);
    // The task is already in the state Finished, yet the request is refused, because the project
    // has not heard of it.
    EXPECT_FALSE(project->ExportAudio(exportState("second.wav"), false, AudioEngine::TavroFileTagState()));
    if (tag) {
      // The tagging that follows holds the export until it has finished.
      taskMaster.setMaxRunningTasks(checked_value<unsigned>(0u));
      taskMaster.poll();
      // This poll delivered the export's finish, and the project started the tagging in response.
      // The limit of zero keeps that second task from running, so the state between the two can be
      // checked.
      ASSERT_EQ(started.size(), 2u);
      EXPECT_FALSE(project->ExportAudio(exportState("second.wav"), false, AudioEngine::TavroFileTagState()));
      taskMaster.setMaxRunningTasks(checked_value<unsigned>());
    }
    // A plain export must not start a tag task, so just the one start is seen there.
    ASSERT_EQ(started.size(), tag ? 2u : 1u);
    pump();
    EXPECT_EQ(started.back()->getState(), Tasks::State::Finished);
  }
  // With everything delivered the next export starts, and its answers reach it.
  started.clear();
  // The third export is held back, so it is still waiting for an answer when one is given below.
  taskMaster.setMaxRunningTasks(checked_value<unsigned>(0u));
  ASSERT_TRUE(project->ExportAudio(exportState("third.wav"), false, AudioEngine::TavroFileTagState()));
  ASSERT_EQ(started.size(), 1u);
  const auto third = std::dynamic_pointer_cast<Tasks::ExportAudioTask>(started[0]);
  ASSERT_NE(third, nullptr);
  project->answerExportQuestion(false);
  // The answer has to land on the third task. It would not if the project still held one of the
  // earlier exports as its running one.
  ASSERT_TRUE(third->getOverwriteChoice().valid());
  EXPECT_EQ(third->getOverwriteChoice().get(), 1);
}

// The three answers are kept in the task as numbers: 0 for yes, 1 for no and 2 for cancel. The
// dialog's calls on the project must reach the export that is under way.
TEST_F(ProjectExportTest, AnswersReachTheRunningExport) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  watchExports();
  // Holding the task back means that the choice read below comes from the calls in the table and
  // not from the export's own progress.
  taskMaster.setMaxRunningTasks(checked_value<unsigned>(0u));
  ASSERT_TRUE(project->ExportAudio(exportState("out.wav"), false, AudioEngine::TavroFileTagState()));
  std::shared_ptr<Tasks::ExportAudioTask> task = std::dynamic_pointer_cast<Tasks::ExportAudioTask>(lastTask);
  ASSERT_NE(task, nullptr);
  struct Case {
    std::function<void()> act;
    int choice;
  };
  const Case cases[] = {
      {[&] { project->answerExportQuestion(true); }, 0},
      {[&] { project->answerExportQuestion(false); }, 1},
      {[&] { project->cancelExport(); }, 2},
  };
  // The same task gets the three answers in turn, so each later one must replace the one before.
  for (const Case& c : cases) {
    c.act();
    ASSERT_TRUE(task->getOverwriteChoice().valid());
    EXPECT_EQ(task->getOverwriteChoice().get(), c.choice);
  }
}

// Exporting all tracks builds a name for each from the optional number, the track's base name, the
// text before or after it, and the extension. The names are read from the job list.
TEST_F(ProjectExportTest, AllTracksAreNamedByNumberTextAndBaseName) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  std::vector<std::string> names;
  // Twelve tracks bring the numbers to two digits, so the first shows the leading zero in "01" and
  // the tenth shows "10" without one.
  for (int i = 1; i <= 12; ++i) names.push_back("song" + std::to_string(i) + ".wav");
  ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed(names), 12));
  taskMaster.setMaxRunningTasks(checked_value<unsigned>(0u));
  struct Case {
    bool textBefore;
    bool numbers;
    std::string first, tenth;
  };
  // The number comes first with a space after it, whichever side the text is on. Without numbers
  // the space goes too, so the name starts with the text or the base name.
  const Case cases[] = {
      {false, true, "01 song1-mst.flac", "10 song10-mst.flac"},
      {true, true, "01 -mstsong1.flac", "10 -mstsong10.flac"},
      {false, false, "song1-mst.flac", "song10-mst.flac"},
  };
  for (const Case& c : cases) {
    // The file name is left empty because the names come from the tracks when all of them are
    // exported.
    AudioEngine::TavroExportState s = exportState("");
    s.exportAllTracks = true;
    s.appendTextBeforeName = c.textBefore;
    s.writeTrackNumbers = c.numbers;
    s.appendText = String("-mst");
    // The extension is given without its dot, which the built name adds.
    s.extension = String("flac");
    // Each case waits for the one before to be let go.
    taskMaster.setMaxRunningTasks(checked_value<unsigned>());
    // The jobs of the case before are run to their end here, since an export that is still pending
    // would have the next one refused.
    pump();
    taskMaster.setMaxRunningTasks(checked_value<unsigned>(0u));
    ASSERT_TRUE(project->ExportAudio(s, false, AudioEngine::TavroFileTagState()));
    const std::vector<TavroProject::ExportJob>& jobs = project->getExportList();
    ASSERT_EQ(jobs.size(), 12u);
    EXPECT_EQ(jobs[0].target.GetFileName().StdString(), c.first);
    EXPECT_EQ(jobs[9].target.GetFileName().StdString(), c.tenth);
    EXPECT_EQ(jobs[0].target.GetFolder(), s.savePath);
    // The jobs keep the order of the tracks, so the last job belongs to the last track.
    EXPECT_EQ(jobs[11].track, project->getTracks()[11]);
  }
}

// The tag task gets the files the export reports as written, not the names that were asked for.
// The two can differ when a file is not written.
TEST_F(ProjectExportTest, ATaggedExportHandsItsWrittenFilesToATagTask) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  std::vector<std::shared_ptr<Tasks::TavroTask>> started;
  listen(project->exportTaskStarted, [&](const std::shared_ptr<Tasks::TavroTask>& t) { started.push_back(t); });
  AudioEngine::TavroFileTagState tags;
  tags.title = String("Night");
  ASSERT_TRUE(project->ExportAudio(exportState("out.wav"), true, tags));
  // The second start is the tag task, which the project makes after the export has ended. Waiting
  // for its finish covers both.
  ASSERT_TRUE(pumpUntil([&] { return started.size() == 2 && started[1]->getState() == Tasks::State::Finished; }));
  const auto exported = std::dynamic_pointer_cast<Tasks::ExportAudioTask>(started[0]);
  const auto tagging = std::dynamic_pointer_cast<Tasks::TagFileTask>(started[1]);
  ASSERT_NE(exported, nullptr);
  ASSERT_NE(tagging, nullptr);
  EXPECT_EQ(tagging->getFiles(), exported->getExportedFiles());
  EXPECT_EQ(tagging->getTags().title, String("Night"));
}

// ---- Resampled tracks ----

// A resample task that never ran: no success, no result track.
std::shared_ptr<AudioEngine::ResampleAndOpenTask> idleResample(AudioEngine::AudioEngine& engine,
                                                                const TrackPtr& track) {
  // The task is only built here and is not given to the task master. Tests announce it and fire
  // its finish by hand, and the project then meets a resample that ended without a result.
  return std::make_shared<AudioEngine::ResampleAndOpenTask>(
      engine.getClipSet(), track, String("/nonexistent/out.wav"), 48000.0f);
}

// A 22050 file joins a 44100 project. It is resampled into a new file, and the new track must take
// the exact place of the old one between its neighbours.
TEST_F(ProjectTest, ATrackAtAnotherRateIsReplacedByItsResampledCopyInItsPlace) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  // Were the flag set, the engine would take the first file's rate, and the rate the later files
  // are measured against would not be the project's.
  ASSERT_FALSE(engine->adoptNextFileRate);
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  std::vector<std::shared_ptr<AudioEngine::ResampleAndOpenTask>> resamples;
  listen(engine->resampleStarted,
         [&](const std::shared_ptr<AudioEngine::ResampleAndOpenTask>& t) { resamples.push_back(t); });
  const TrackPtr first = project->getTracks()[0];
  // c.wav follows in the same import, so a copy that was simply added at the end would show up as
  // a wrong order.
  project->importAudio({source("slow.wav", 2, 22050), source("c.wav")}, {});
  // The finished task alone is not enough: the middle track must also no longer be the original
  // file, which shows that the exchange itself has been made.
  ASSERT_TRUE(pumpUntil([&] {
    return resamples.size() == 1 && resamples[0]->getState() == Tasks::State::Finished && project->getTrackCount() == 3 &&
           allReady() && project->getTracks()[1]->getFirstSourceFile().GetFileName() != String("slow.wav");
  })) << trackFiles().size();
  pump();
  const std::vector<TrackPtr>& tracks = project->getTracks();
  // The pointer is compared, so the first track must be the same object and not one that was
  // closed and opened again.
  EXPECT_EQ(tracks[0], first);
  // The new file's name is the old base name with the rate it was converted to.
  EXPECT_EQ(tracks[1]->getFirstSourceFile().GetFileName(), String("slow_44100.wav"));
  EXPECT_EQ(tracks[2]->getFirstSourceFile().GetFileName(), String("c.wav"));
  EXPECT_EQ(trackNumbers(), (std::vector<unsigned>{0, 1, 2}));
  EXPECT_EQ(tracks[1]->getSampleRate().get(), 44100.0f);
}

// The project has to find the track through the task, which holds it, and not through the track's
// number, which may be out of date by the time the resample ends.
TEST_F(ProjectTest, AFailedResampleClosesTheTrackItWasFor) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed({"a.wav", "b.wav", "c.wav"}), 3));
  const TrackPtr a = project->getTracks()[0];
  const TrackPtr b = project->getTracks()[1];
  // This marks the track as waiting for its resampled copy. Without the mark a failed resample
  // leaves the track open, as the next test shows.
  b->resamplePending = true;
  std::shared_ptr<AudioEngine::ResampleAndOpenTask> task = idleResample(*engine, b);
  // Announcing the task is what makes the project listen for its finish, so this has to come
  // before the finished signal is fired.
  engine->resampleStarted(task);
  // The track's number is stale: it points at another track.
  b->clipInfo.clipTrackNumber = 0u;
  // The finish is fired without the task having run. It has no success and no result track, which
  // the project treats as a failure.
  taskMaster.getFinishedSignal(task->getID())();
  pump();
  EXPECT_EQ(trackFiles(), (std::vector<std::string>{"a.wav", "c.wav"}));
  EXPECT_NE(a->getClip(), nullptr) << "the track at the stale number was closed";
  // The track leaves the list, its clip is released, and the engine no longer counts it as open.
  EXPECT_EQ(b->getClip(), nullptr);
  EXPECT_EQ(engine->getOpenTracks().count(b), 0u);
}

// The counterpart of the test above: the track is not waiting for a resampled copy, so the failed
// task must not take it away and its clip stays open.
TEST_F(ProjectTest, AFailedResampleOfATrackNotWaitingForItRestoresTheRate) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait(sourcesNamed({"a.wav", "b.wav"}), 2));
  const TrackPtr b = project->getTracks()[1];
  b->resamplePending = false;
  std::shared_ptr<AudioEngine::ResampleAndOpenTask> task = idleResample(*engine, b);
  engine->resampleStarted(task);
  taskMaster.getFinishedSignal(task->getID())();
  pump();
  EXPECT_EQ(project->getTrackCount(), 2u);
  EXPECT_NE(b->getClip(), nullptr);
}

// ---- Wiring ----

TEST_F(ProjectTest, ADestroyedProjectHearsNothingMore) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  const TrackPtr a = project->getTracks()[0];
  // This task is announced only after the project is gone. The other one is announced before, so
  // both an old and a new resample signal are covered.
  std::shared_ptr<AudioEngine::ResampleAndOpenTask> task = idleResample(*engine, a);
  // Work the project handed out and still waits for: an import, an export
  // and a resample.
  std::shared_ptr<AudioEngine::ResampleAndOpenTask> started = idleResample(*engine, a);
  engine->resampleStarted(started);
  // The limit keeps the import and the export waiting, so the project is destroyed while both are
  // still owed to it.
  taskMaster.setMaxRunningTasks(checked_value<unsigned>(0u));
  project->importAudio({source("b.wav")}, {});
  AudioEngine::TavroExportState exportState;
  exportState.filename = String("out.wav");
  exportState.savePath = Util::FolderPath(String(root.c_str()));
  ASSERT_TRUE(project->ExportAudio(exportState, true, AudioEngine::TavroFileTagState()));
  project.reset();
  pump();
  // Each would reach freed memory if a connection had outlived the project.
  engine->tracksChanged();
  engine->sampleRateAboutToChange();
  engine->sampleRateChanged(48000.0f);
  engine->resampleStarted(task);
  a->readySignal();
  taskMaster.getFinishedSignal(started->getID())();
  // The waiting import and export now run to their end with no project to report to. Their
  // finishes must be delivered without touching it.
  taskMaster.setMaxRunningTasks(checked_value<unsigned>());
  ASSERT_TRUE(pumpUntil([&] { return taskMaster.getTasks().empty(); }));
}

// On quitting, tasks may still be waiting that will never be polled again. A callback that held
// its own task would keep it alive for good, so weak pointers are used to see that both are freed.
TEST_F(ProjectTest, WorkLeftWhenTheProjectGoesIsFreed) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  // A weak pointer lets the test watch the task without keeping it alive. A shared one would make
  // the check at the end fail by itself.
  std::weak_ptr<Tasks::TavroTask> import;
  listen(project->importStarted, [&](const std::shared_ptr<Tasks::TavroTask>& t) { import = t; });
  std::weak_ptr<AudioEngine::ResampleAndOpenTask> resample;
  {
    // The test's own strong pointer ends with this block. From then on just the task master and
    // the project's connections can hold the task.
    const std::shared_ptr<AudioEngine::ResampleAndOpenTask> task = idleResample(*engine, project->getTracks()[0]);
    taskMaster.addTask(task);
    engine->resampleStarted(task);
    resample = task;
  }
  // Quitting during an import: nothing polls again.
  taskMaster.setMaxRunningTasks(checked_value<unsigned>(0u));
  project->importAudio({source("b.wav")}, {});
  ASSERT_FALSE(import.expired());
  held.clear();
  project.reset();
  // The task master holds the waiting tasks too, so they can go only after it has let go of them.
  taskMaster.shutdown();
  EXPECT_TRUE(import.expired()) << "the copy task outlived the project";
  EXPECT_TRUE(resample.expired()) << "the resample task outlived the project";
}

// An untitled project exists for the session alone and takes its folder with it. A project the
// user gave a place must keep its folder when the object is destroyed.
TEST_F(ProjectTest, DestroyingRemovesAnUntitledProjectsFolderOnly) {
  struct Case {
    bool untitled;
    bool folderStays;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    {
      // Untitled projects go in the user's state folder: the test's own folder.
      const TestSupport::ScopedEnv stateHome("XDG_STATE_HOME", root);
      if (c.untitled)
        project->newUntitledProject();
      else
        ASSERT_NO_FATAL_FAILURE(makeProject());
    }
    // The path is copied out now, because the project that knows it is destroyed before the check.
    const std::string folder = project->getProjectFolder().GetPathString().StdString();
    // Before anything is destroyed, this makes sure that the folder lies inside the test's own
    // one. Otherwise the removal under test could reach the user's real files.
    ASSERT_EQ(folder.compare(0, root.size(), root), 0) << folder;
    ASSERT_TRUE(exists(folder));
    // With an imported file the folder is not empty, so its removal has to take the contents as
    // well.
    ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
    // The new project is built before the old one is destroyed, as reset() gets its argument ready
    // first. The fixture thus has a fresh project for the next round.
    project.reset(new TavroApp::TavroProject(*engine, *dsp, taskMaster, *instantiator, analytics,
                                             std::unique_ptr<TavroApp::LegacyProjectHandler>(
                                                 new TavroApp::LegacyProjectHandler(dsp.get(), nullptr))));
    pump();
    EXPECT_EQ(exists(folder), c.folderStays) << folder;
  }
}

// A rate change may reset the DSP, so the project puts the current track's captured state back
// afterwards. The visible panel serves as the value that can be followed through this.
TEST_F(ProjectTest, ARateChangeGivesTheCurrentTrackItsOwnStateBack) {
  ASSERT_NO_FATAL_FAILURE(makeProject());
  ASSERT_NO_FATAL_FAILURE(importAndWait({source("a.wav")}, 1));
  ASSERT_NE(engine->getCurrentTrack(), nullptr);
  DSP::Element* global = dsp->getDSPSet()->GetElementPointer(String("Global"));
  ASSERT_NE(global, nullptr);
  Controller::EnumParam* panel = global->GetEnumController(String("Currently Visible Panel"));
  ASSERT_NE(panel, nullptr);
  const unsigned shown = panel->get();
  // The capture stores the present panel in the track. What is set after it is not captured, so
  // the rate change has to undo it.
  project->captureTrackState();
  EXPECT_EQ(engine->getCurrentTrack()->clipInfo.selectedModule.get(), shown);
  // Any value other than the captured one will do: 2 when 1 is shown, otherwise 1.
  panel->set(shown == 1 ? 2u : 1u);
  ASSERT_NE(panel->get(), shown);
  // The rate announced is the one already in use. It is the signal that brings the state back,
  // whether or not the number differs.
  engine->sampleRateChanged(44100.0f);
  EXPECT_EQ(panel->get(), shown);
}

// No project is made here, so there is no track whose state could be put back. The whole DSP state
// must be byte for byte what it was before the signal.
TEST_F(ProjectTest, ARateChangeWithoutProjectOrTrackLeavesTheDSPStateAlone) {
  const std::vector<uint8_t> before = dsp->getDSPState();
  engine->sampleRateChanged(48000.0f);
  EXPECT_EQ(dsp->getDSPState(), before);
  EXPECT_EQ(project->getState(), TavroProject::State::None);
}

}  // namespace
