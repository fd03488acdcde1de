/*
 * Checks how the export dialog's controller keeps two sets of settings: the working ones that its
 * setters change and the committed ones that restoreSettings returns to. The first tests run with
 * no project and no DSP set and compare the exact order of emitted signals through SignalLog. They
 * cover file names, formats, bit rates and cancelling. The later tests use a real project with
 * tracks to check the save folder, the name taken from the selected track, the dither module and
 * the export itself, which commits the working settings before the project starts its tasks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TsBase/Util/SystemInfo.h"
#include "app/controllers/ExportDialogController.h"
#include "app/controllers/tests/ControllerTestSupport.h"
#include "app/tasks/TavroTask.h"
#include "controller/ParamMemory.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/element/Element.h"

namespace {

using UIControllers::ExportDialogController;

// Every signal of the controller, as "name:value" in the order emitted.
class SignalLog {
 public:
  // The handlers capture this object, so a log has to stay where it was built for as long as it is
  // connected.
  explicit SignalLog(ExportDialogController& c) {
    held_.emplace_back(c.exportAllTracksChanged.connect([this](bool v) { add("all", v ? "1" : "0"); }));
    held_.emplace_back(c.appendTextPositionChanged.connect([this](bool v) { add("before", v ? "1" : "0"); }));
    held_.emplace_back(c.ditherEnabledChanged.connect([this](bool v) { add("dither", v ? "1" : "0"); }));
    held_.emplace_back(c.writeTrackNumbersChanged.connect([this](bool v) { add("numbers", v ? "1" : "0"); }));
    held_.emplace_back(c.filenameChanged.connect([this](String v) { add("filename", v.StdString()); }));
    held_.emplace_back(c.appendTextChanged.connect([this](String v) { add("text", v.StdString()); }));
    held_.emplace_back(
        c.savePathChanged.connect([this](Util::FolderPath v) { add("folder", v.GetRawString().StdString()); }));
    // Printed as a whole number, which loses nothing for the rates used here: 44100 Hz becomes
    // "rate:44100".
    held_.emplace_back(c.sampleRateChanged.connect([this](float v) { add("rate", std::to_string(int(v))); }));
    held_.emplace_back(c.bitDepthChanged.connect([this](float v) { add("depth", std::to_string(v)); }));
    held_.emplace_back(c.formatChanged.connect([this](unsigned v) { add("format", std::to_string(v)); }));
  }
  // Swapping empties the log as it is read, so each comparison covers only the signals since the
  // previous one.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(events_);
    return out;
  }

 private:
  void add(const char* name, const std::string& value) { events_.push_back(std::string(name) + ":" + value); }
  std::vector<std::string> events_;
  // Declared after the events and therefore destroyed before them, so the connections are cut
  // while the list the handlers write to still exists.
  std::vector<ScopedConnection> held_;
};

// The depth signal carries a float, which std::to_string prints with six decimals: 16 bits give
// "depth:16.000000". Building the expected text the same way keeps the two alike.
std::string depth(float bits) { return "depth:" + std::to_string(bits); }

TEST(ExportDialogController, StartsWithTheDefaults) {
  ExportDialogController c(nullptr, nullptr);
  EXPECT_FALSE(c.getExportAllTracks());
  EXPECT_FALSE(c.getAppendTextBeforeName());
  EXPECT_TRUE(c.getDitherEnabled());
  EXPECT_FALSE(c.getWriteTrackNumbers());
  EXPECT_EQ(c.getFilename(), String());
  EXPECT_EQ(c.getExportState().extension, String("wav"));
  // Zero stands for a rate that is not known yet; the first one set also enters the committed
  // settings, as the restore test shows.
  EXPECT_EQ(c.getSampleRate(), 0.0f);
  EXPECT_EQ(c.getBitDepth(), 16u);
  EXPECT_EQ(c.getBitRate(), 192u);
  EXPECT_EQ(c.getFormat(), 0u);
  EXPECT_TRUE(c.getExportState().savePath.IsEmpty());
  EXPECT_EQ(c.getSavePathText(), String()) << "no folder is not the root folder";
  ASSERT_NE(c.getBitRateParam(), nullptr);
  // The parameter holds an index into the bit-rate list, and index 4 is 192 kbps.
  EXPECT_EQ(c.getBitRateParam()->get(), 4u);
  EXPECT_EQ(c.getCurrentTrackName(), String());
  EXPECT_FALSE(c.isDitherModuleActive()) << "no set, no dither";
}

TEST(ExportDialogController, FormatTable) {
  // Formats 4 and 99 are unknown: they have no extension and count as neither lossy nor lossless,
  // so one predicate is not simply the opposite of the other.
  const struct {
    unsigned format;
    const char* extension;
    bool lossy, lossless;
  } cases[] = {{0, "wav", false, true}, {1, "aiff", false, true}, {2, "mp3", true, false},
               {3, "m4a", true, false}, {4, "", false, false},    {99, "", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(ExportDialogController::getFormatExtension(c.format), String(c.extension));
    EXPECT_EQ(ExportDialogController::isLossyFormat(c.format), c.lossy);
    EXPECT_EQ(ExportDialogController::isLosslessFormat(c.format), c.lossless);
  }
  const unsigned rates[] = {96, 112, 128, 160, 192, 224, 256, 320};
  for (unsigned i = 0; i < 8; ++i) {
    EXPECT_EQ(ExportDialogController::getBitRateOfIndex(i), rates[i]);
    EXPECT_EQ(ExportDialogController::getBitRateItemText(i), String("%1 kbps").Arg(rates[i]));
  }
  // The last valid index is 7; past it the rate is 0.
  EXPECT_EQ(ExportDialogController::getBitRateOfIndex(8), 0u);
}

// The extension is added unless the name already ends in it, byte for byte;
// a name that is no usable file name is refused, and the stored name is
// announced again so that the dialog shows it.
TEST(ExportDialogController, FileNamesTakeTheExtensionAndBadNamesAreRefused) {
  ExportDialogController c(nullptr, nullptr);
  SignalLog log(c);
  // The rows share one controller and depend on their order. "Live.2024" is the last name accepted
  // before the bad ones, so each refused row expects "Live.2024.wav" to remain. "Song.WAV" gains a
  // second extension because the case differs, and "..." is usable and becomes "....wav".
  const struct {
    String given;
    const char* stored;
  } cases[] = {
      {String("Song"), "Song.wav"},
      {String("Song.wav"), "Song.wav"},
      {String("Song.WAV"), "Song.WAV.wav"},
      {String("Live.2024"), "Live.2024.wav"},
      {String(""), "Live.2024.wav"},
      {String(), "Live.2024.wav"},
      {String("."), "Live.2024.wav"},
      {String(".."), "Live.2024.wav"},
      {String("a/b"), "Live.2024.wav"},
      {String("/"), "Live.2024.wav"},
      {String(std::string("a\0b", 3)), "Live.2024.wav"},
      {String("..."), "....wav"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.given.StdString());
    c.setFilename(k.given);
    EXPECT_EQ(c.getFilename(), String(k.stored));
    // Exactly one announcement is expected for accepted and refused names alike.
    EXPECT_EQ(log.take(), std::vector<std::string>{std::string("filename:") + k.stored});
  }
}

// WAV to MP3 swaps the extension and forces 16 bits at 44100 Hz, announced
// as file name, depth, rate, format; AAC then gives .m4a and 32 bits.
TEST(ExportDialogController, LossyFormatsForceRateAndDepthInThatSignalOrder) {
  ExportDialogController c(nullptr, nullptr);
  // Set before the log is connected, and chosen to differ from what MP3 forces: 48000 Hz must
  // become 44100 and 24 bits must become 16.
  c.setSampleRate(48000.0f);
  c.setBitDepth(24);
  c.setFilename(String("Song"));
  SignalLog log(c);

  c.setFormat(2);
  EXPECT_EQ(log.take(), (std::vector<std::string>{"filename:Song.mp3", depth(16), "rate:44100", "format:2"}));
  EXPECT_EQ(c.getFilename(), String("Song.mp3"));
  EXPECT_EQ(c.getBitDepth(), 16u);
  EXPECT_EQ(c.getSampleRate(), 44100.0f);

  c.setFormat(3);
  // The rate is announced again although it was 44100 already, so the signal does not mean that
  // the value changed.
  EXPECT_EQ(log.take(), (std::vector<std::string>{"filename:Song.m4a", depth(32), "rate:44100", "format:3"}));
  EXPECT_EQ(c.getExportState().extension, String("m4a"));
  EXPECT_EQ(c.getBitDepth(), 32u);

  // The lossy formats hold their rate and depth against the setters.
  c.setBitDepth(24);
  // A refused depth still emits a signal, with the value that holds, so a control showing 24 goes
  // back to 32.
  EXPECT_EQ(log.take(), std::vector<std::string>{depth(32)});
  c.setSampleRate(96000.0f);
  EXPECT_EQ(log.take(), std::vector<std::string>{"rate:44100"});
  // Repeated for MP3, whose fixed depth is 16 and not 32.
  c.setFormat(2);
  c.setBitDepth(24);
  EXPECT_EQ(c.getBitDepth(), 16u);
  c.setSampleRate(96000.0f);
  EXPECT_EQ(c.getSampleRate(), 44100.0f);
  // Drops the signals of the MP3 checks so that the next comparison starts with the format change.
  log.take();

  // Back to a lossless format nothing is forced; the last values stay.
  c.setFormat(1);
  EXPECT_EQ(log.take(), (std::vector<std::string>{"filename:Song.aiff", "format:1"}));
  c.setBitDepth(24);
  c.setSampleRate(96000.0f);
  EXPECT_EQ(log.take(), (std::vector<std::string>{depth(24), "rate:96000"}));

  // An unknown format has no extension; the name keeps its stem.
  c.setFormat(7);
  // Only the letters after the dot are replaced, so "Song.aiff" becomes "Song." with the dot left
  // in place.
  EXPECT_EQ(log.take(), (std::vector<std::string>{"filename:Song.", "format:7"}));
  EXPECT_EQ(c.getExportState().extension, String());
  EXPECT_EQ(c.getBitDepth(), 24u);
}

// Only an extension that matches the current format's, case and all, is
// swapped; an empty name stays empty.
TEST(ExportDialogController, FormatChangesKeepTheStem) {
  // setFilename adds .wav before the format changes. "Song.WAV" is therefore stored as
  // "Song.WAV.wav" and only its last part is swapped, and "a.wav.wav" likewise loses just the
  // final extension.
  const struct {
    const char* name;
    const char* asMP3;
  } cases[] = {{"Song", "Song.mp3"}, {"Song.WAV", "Song.WAV.mp3"}, {"a.wav.wav", "a.wav.mp3"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A new controller for each row starts at WAV again.
    ExportDialogController c(nullptr, nullptr);
    c.setFilename(String(k.name));
    c.setFormat(2);
    EXPECT_EQ(c.getFilename(), String(k.asMP3));
  }
  ExportDialogController empty(nullptr, nullptr);
  SignalLog log(empty);
  empty.setFormat(3);
  EXPECT_EQ(empty.getFilename(), String());
  // Only the first entry is compared, because a change to a lossy format also announces depth,
  // rate and format.
  EXPECT_EQ(log.take().front(), "filename:");
}

// The bit-rate choice sets the bit rate silently.
TEST(ExportDialogController, BitRateFollowsTheChoice) {
  ExportDialogController c(nullptr, nullptr);
  SignalLog log(c);
  // Index 7 is the last entry, 320 kbps, and index 0 the first, 96 kbps.
  c.getBitRateParam()->set(7);
  EXPECT_EQ(c.getBitRate(), 320u);
  c.getBitRateParam()->set(0);
  EXPECT_EQ(c.getBitRate(), 96u);
  EXPECT_TRUE(log.take().empty());
  // Creating the choice again puts it back on index 4 and the bit rate with it, from 96 to 192
  // kbps.
  c.createBitRateController();
  EXPECT_EQ(c.getBitRateParam()->get(), 4u);
  EXPECT_EQ(c.getBitRate(), 192u);
}

TEST(ExportDialogController, SimpleSettersStoreAndAnnounce) {
  ExportDialogController c(nullptr, nullptr);
  SignalLog log(c);
  c.setExportAllTracks(true);
  c.setAppendTextBeforeName(true);
  c.setDitherEnabled(false);
  // Flips the value just set to false, which accounts for "dither:0" followed by "dither:1".
  c.toggleDither();
  c.setWriteTrackNumbers(true);
  c.setAppendText(String(" (master)"));
  c.setSavePath(Util::FolderPath(String("/music/out")));
  // The support folder has no entry in the expected list, as storing it emits no signal.
  c.setSupportFilesFolder(Util::FolderPath(String("/music/support")));
  EXPECT_EQ(log.take(), (std::vector<std::string>{"all:1", "before:1", "dither:0", "dither:1", "numbers:1",
                                                  "text: (master)", "folder:/music/out/"}));
  EXPECT_TRUE(c.getExportAllTracks());
  EXPECT_TRUE(c.getAppendTextBeforeName());
  EXPECT_TRUE(c.getDitherEnabled());
  EXPECT_TRUE(c.getWriteTrackNumbers());
  EXPECT_EQ(c.getAppendText(), String(" (master)"));
  EXPECT_EQ(c.getSavePathText(), String("/music/out/"));
  EXPECT_EQ(c.getExportState().supportFilesFolder.GetPathString(), String("/music/support/"));
}

// A cancelled dialog returns to the settings of construction until an
// export commits new ones; every restored value is announced again, except
// an empty file name and the support folder.
TEST(ExportDialogController, RestoreReturnsToTheCommittedSettings) {
  ExportDialogController c(nullptr, nullptr);
  // As the first rate the controller learns, 48000 also becomes the committed one, so the restore
  // gives 48000 and not the initial 0.
  c.setSampleRate(48000.0f);
  c.setExportAllTracks(true);
  c.setAppendTextBeforeName(true);
  c.setDitherEnabled(false);
  c.setWriteTrackNumbers(true);
  c.setAppendText(String("x"));
  c.setSavePath(Util::FolderPath(String("/elsewhere")));
  c.setSupportFilesFolder(Util::FolderPath(String("/support")));
  c.setBitDepth(24);
  c.setFormat(1);
  c.getBitRateParam()->set(7);
  // Connected after the changes, so the log holds only what the restore emits.
  SignalLog log(c);

  c.restoreSettings();
  // The order is part of the check. The "filename:" entry right before "format:0" is the pair a
  // format change emits, even when the name is empty. The bit rate returns from 320 to 192 without
  // an entry.
  EXPECT_EQ(log.take(), (std::vector<std::string>{"all:0", "before:0", "dither:1", "text:", "folder:", "rate:48000",
                                                  depth(16), "numbers:0", "filename:", "format:0"}));
  EXPECT_FALSE(c.getExportAllTracks());
  EXPECT_TRUE(c.getDitherEnabled());
  EXPECT_EQ(c.getFormat(), 0u);
  EXPECT_EQ(c.getExportState().extension, String("wav"));
  EXPECT_EQ(c.getBitDepth(), 16u);
  EXPECT_EQ(c.getSampleRate(), 48000.0f) << "the first known rate was seeded into the committed settings";
  EXPECT_EQ(c.getBitRate(), 192u);
  EXPECT_EQ(c.getBitRateParam()->get(), 4u);
  EXPECT_TRUE(c.getExportState().supportFilesFolder.IsEmpty());
}

// A committed lossy export comes back with its extension and forced values;
// the bit-rate choice is set inside one gesture.
TEST(ExportDialogController, RestoreBringsBackALossyExport) {
  ExportDialogController c(nullptr, nullptr);
  // The name is stored as "Song.wav" and turns into "Song.m4a" with format 3, which also forces 32
  // bits and 44100 Hz. Index 6 stands for 256 kbps.
  c.setFilename(String("Song"));
  c.setFormat(3);
  c.getBitRateParam()->set(6);
  c.exportAudio();  // no project: commits only
  EXPECT_EQ(c.getCommittedState().format, 3u);
  EXPECT_EQ(c.getCommittedState().bitRate, 256u);

  // Moves the working settings away from the committed ones, so a value that the restore missed
  // would show up below. The format goes first, since AAC would not let the depth change to 24.
  c.setFormat(0);
  c.setFilename(String("Other"));
  c.setBitDepth(24);
  c.getBitRateParam()->set(1);
  std::vector<bool> grabbedWhenSet;
  Controller::EnumParamMemory* choice = c.getBitRateParam();
  // Reads the grabbed flag from inside the change notice, the only moment that shows whether the
  // value was set within a gesture.
  ScopedConnection watch = choice->valueChanged.connect([&](const unsigned&) { grabbedWhenSet.push_back(choice->grabbed); });

  c.restoreSettings();
  EXPECT_EQ(c.getFilename(), String("Song.m4a"));
  EXPECT_EQ(c.getFormat(), 3u);
  EXPECT_EQ(c.getBitDepth(), 32u);
  EXPECT_EQ(c.getSampleRate(), 44100.0f);
  EXPECT_EQ(c.getBitRate(), 256u);
  EXPECT_EQ(choice->get(), 6u);
  // One entry that is true means a single change, made while the parameter was grabbed; the next
  // check shows that it was released.
  EXPECT_EQ(grabbedWhenSet, std::vector<bool>{true});
  EXPECT_FALSE(choice->grabbed);
}

// ---- Over a real project ----

class ExportControllerProject : public controller_test::TrackFixture {
 protected:
  // Asks the project on each call, so the result follows whichever project is open.
  Util::FolderPath exportedFolder() const {
    return project->getProjectFolder().GetSubFolder(TavroApp::TavroProject::getExportedAudioFolderName());
  }
  DSP::AutoDSPSet* set() { return dsp->getDSPSet().get(); }
};

// The save folder: the project's "Exported Audio Files" while a saved
// project is open, the documents folder for an untitled one.
TEST_F(ExportControllerProject, TheSaveFolderFollowsTheProject) {
  // Built before there is a project, to show that an existing controller picks up the folder once
  // one is made.
  ExportDialogController before(project.get(), set());
  EXPECT_TRUE(before.getExportState().savePath.IsEmpty()) << "no project yet";
  makeProject();
  EXPECT_EQ(before.getExportState().savePath, exportedFolder());

  ExportDialogController during(project.get(), set());
  EXPECT_EQ(during.getExportState().savePath, exportedFolder());
  // A controller built while a project is open has the folder in its committed settings too, so
  // cancelling does not empty it.
  EXPECT_EQ(during.getCommittedState().savePath, exportedFolder());

  project->newUntitledProject();
  EXPECT_EQ(during.getExportState().savePath, Util::GetDocumentsFolder());
  // An untitled project with changes must give the same folder as an untouched one.
  project->setState(TavroApp::TavroProject::State::UntitledModified);
  EXPECT_EQ(during.getExportState().savePath, Util::GetDocumentsFolder());
}

// A newly selected track names the single export after its file.
TEST_F(ExportControllerProject, TheSelectedTrackNamesTheFile) {
  ExportDialogController c(project.get(), set());
  EXPECT_EQ(c.getCurrentTrackName(), String());
  // This also selects the first track, so "Intro" is the current name without a further call.
  makeTracks({"Intro.wav", "Second Song.wav"}, 0.1);
  EXPECT_EQ(c.getCurrentTrackName(), String("Intro"));
  // Chosen before the second track is selected, so the name formed from "Second Song.wav" has to
  // take the current format's extension and not keep the file's own.
  c.setFormat(2);
  project->selectTrack(1, true);
  ASSERT_TRUE(pumpUntil([&] { return project->getSelectedTrack().valid() && project->getSelectedTrack().get() == 1; }));
  EXPECT_EQ(c.getFilename(), String("Second Song.mp3"));
  EXPECT_EQ(c.getCurrentTrackName(), String("Second Song"));
  // Emitted directly, because the project has two tracks and index 5 belongs to none of them.
  project->trackSelecting(5);
  EXPECT_EQ(c.getFilename(), String("Second Song.mp3")) << "an index past the tracks changes nothing";
}

// This asks about the module in the DSP chain and not about the dialog's own dither switch. The
// answer is the opposite of the module's bypass and is read anew at each call, so toggling the
// parameter is enough to change it.
TEST_F(ExportControllerProject, DitherIsActiveWhenTheDitherModuleIsNotBypassed) {
  ExportDialogController c(project.get(), set());
  DSP::Element* dither = set()->GetElementPointer(String("Dither"));
  ASSERT_NE(dither, nullptr);
  Controller::BoolParam* bypass = dither->GetBoolController(String("Bypass"));
  ASSERT_NE(bypass, nullptr);
  bypass->set(false);
  EXPECT_TRUE(c.isDitherModuleActive());
  bypass->set(true);
  EXPECT_FALSE(c.isDitherModuleActive());
}

// Export commits the working settings and hands them to the project, which
// forms the target from the save folder and the file name; a later cancel
// returns to them.
TEST_F(ExportControllerProject, ExportCommitsAndReachesTheProject) {
  // The first track is left selected, which makes a.wav the one that a single export writes.
  makeTracks({"a.wav", "b.wav"}, 0.1);
  ExportDialogController c(project.get(), set());
  std::vector<std::shared_ptr<Tasks::TavroTask>> started;
  listen(project->exportTaskStarted, [&](std::shared_ptr<Tasks::TavroTask> t) { started.push_back(t); });

  c.setSampleRate(44100.0f);
  // Replaces the name taken from the selected track, so the target shows that the typed name is
  // used.
  c.setFilename(String("Final"));
  c.setBitDepth(24);
  c.setDitherEnabled(false);
  c.exportAudio();
  ASSERT_FALSE(started.empty()) << "the project started its export";
  ASSERT_EQ(project->getExportList().size(), 1u);
  EXPECT_EQ(project->getExportList()[0].target, exportedFolder().GetFilePath(String("Final.wav")));
  EXPECT_EQ(project->getExportList()[0].track, project->getTracks()[0]);
  EXPECT_EQ(c.getCommittedState().filename, String("Final.wav"));
  EXPECT_EQ(c.getCommittedState().bitDepth, 24u);
  EXPECT_FALSE(c.getCommittedState().ditherEnabled);
  // The first export has to be over before the second one below starts.
  ASSERT_TRUE(pumpUntil([&] { return started.back()->getState() == Tasks::State::Finished; }));
  pump();

  // These changes are never exported, so the restore has to drop every one of them.
  c.setFilename(String("Changed"));
  c.setBitDepth(32);
  c.setDitherEnabled(true);
  c.setExportAllTracks(true);
  c.restoreSettings();
  EXPECT_EQ(c.getFilename(), String("Final.wav"));
  EXPECT_EQ(c.getBitDepth(), 24u);
  EXPECT_FALSE(c.getDitherEnabled());
  EXPECT_FALSE(c.getExportAllTracks());

  // An all-tracks export with tags: every track, and the tags go along.
  started.clear();
  c.setExportAllTracks(true);
  // The text goes behind the track's name because placing it before is off by default: "b" with "
  // M" gives "b M.wav". The typed name "Final.wav" plays no part in the second target.
  c.setAppendText(String(" M"));
  AudioEngine::TavroFileTagState tags;
  tags.artist = String("Band");
  c.exportAudioWithTags(tags);
  ASSERT_FALSE(started.empty());
  ASSERT_EQ(project->getExportList().size(), 2u);
  EXPECT_EQ(project->getExportList()[1].target, exportedFolder().GetFilePath(String("b M.wav")));
  EXPECT_TRUE(c.getCommittedState().exportAllTracks);
  // The last task may at first be the export itself, already finished while the tag task is yet to
  // start. The size condition keeps the wait going until there are two.
  ASSERT_TRUE(pumpUntil([&] { return started.back()->getState() == Tasks::State::Finished && started.size() >= 2; }))
      << "the tag task follows the export";
}

}  // namespace
