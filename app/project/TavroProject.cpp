/*
 * Keeps a project's tracks in step with the audio engine, the DSP chain and the window state. The
 * live chain serves one track at a time: its settings are captured into the track being left
 * before those of the next are applied. A track that is not ready is remembered in
 * pendingSelection until selectPendingTrack tries it again. A change of sample rate is handled in
 * two halves, capture before and restore after, which share the carried state and order. Engine
 * signals drive renumbering, import messages and the rate change.
 */
#include "app/project/TavroProject.h"

#include <json/writer.h>

#include <algorithm>

#include "TsBase/Util/Dictionary.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "app-frame/AppLog.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/ResampleAndOpenTask.h"
#include "app/engine/TavroDSP.h"
#include "app/project/TrackAudio.h"
#include "app/project/WrittenFolders.h"
#include "app/project/legacy/LegacyProjectHandler.h"
#include "controller/Param.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/element/Element.h"
#include "ui/panels/dialogs/WindowState.h"
#include "Vodove/Clip.h"

namespace TavroApp {

namespace {

const char* const kImportedAudioFolder = "Imported Audio Files";
// Lies inside the imported audio folder, not beside it; onSampleRateChanged builds the path that
// way for snapshots.
const char* const kSupportFilesFolder = "Support Files";
const char* const kExportedAudioFolder = "Exported Audio Files";
const char* const kGlobalElement = "Global";
const char* const kVisiblePanelParam = "Currently Visible Panel";
// The extensions of the files the program imports, lower-case.
const char* const kImportTypes[] = {"wav", "mp3", "aiff", "aif", "flac"};

// The track's UI state as one line of JSON.
String compactJSON(const Json::Value& value) {
  // A null value becomes an empty string; the writer would otherwise give the word "null". The
  // empty indentation is what keeps the output on one line.
  if (value.isNull()) return String();
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return String(Json::writeString(builder, value));
}

// Both set with the same value, or both unset.
bool sameClipId(const checked_value<int32_t>& a, const checked_value<int32_t>& b) {
  if (a.valid() != b.valid()) return false;
  return !a.valid() || a.get() == b.get();
}

}  // namespace

TavroProject::TavroProject(AudioEngine::AudioEngine& engine, TavroDSP& dsp, Tasks::TaskMaster& taskMaster,
                           TavroPluginInstantiator& pluginInstantiator,
                           std::shared_ptr<Analytics::AnalyticsManager> analytics,
                           std::unique_ptr<LegacyProjectHandler> legacyHandler)
    : legacyHandler(std::move(legacyHandler)),
      engine(engine),
      dsp(dsp),
      taskMaster(taskMaster),
      pluginInstantiator(pluginInstantiator),
      analytics(std::move(analytics)),
      stateFile(new TavroStateFile()),
      uiState(new Tavro::UIState()) {
  stateFile->getRecordReadSignal().forwardTo(stateFileRecordRead);
  engine.resampleStarted.connect(this, [this](const std::shared_ptr<AudioEngine::ResampleAndOpenTask>& task) {
    updateResampledTrackClipController(task);
  });
  // The class also raises this signal itself, in closeAllTracks and selectPendingTrack, so both
  // end in a renumbering.
  engine.tracksChanged.connect(this, [this]() { renumberTracks(); });
  engine.fileNotOpened.connect(this, [this](const Util::FilePath& copy, const String& decoderWhy) {
    // Looked up before the entry is erased on the next line; afterwards userFileOf would return
    // the engine's copy and the messages would name a file the user never chose.
    const Util::FilePath file = userFileOf(copy);
    userFiles.erase(copy.GetPathString().StdString());
    // A file that went while it opened (its disk removed, its folder moved)
    // is said to be gone: the decoder's words would call it damaged.
    String why = decoderWhy;
    if (!Util::File(copy).Exists()) {
      // Two ways of being gone are told apart: with the folder still there only the file went,
      // otherwise the message speaks of the folder.
      const Util::FolderPath folder = copy.GetFolder();
      why = Util::Dir(folder).Exists()
                ? String("it is no longer there: it was moved or deleted while it was being opened")
                : describeGone(String("its folder"), folder);
    }
    AppLog::writef("import", "%s not opened: %s", file.GetPathString().CStr(), why.CStr());
    importOpenFailed(file, why);
  });
  engine.fileCutShort.connect(this, [this](const Util::FilePath& copy, double held, double declared) {
    // The entry in userFiles stays, unlike after a failed open, so later messages about this copy
    // can still name the user's file.
    const Util::FilePath file = userFileOf(copy);
    AppLog::writef("import", "%s is shorter than its header says: it holds %.1f s of %.1f s",
                   file.GetPathString().CStr(), held, declared);
    importFileTruncated(file, held, declared);
  });
  engine.playRefusedForChangedFiles.connect(
      this, [this](const TrackPtr& track, const std::vector<Util::FilePath>&) {
        tellChangedTrackFiles({track}, TrackFileUse::Play);
      });
  engine.sampleRateAboutToChange.connect(this, [this]() { onSampleRateAboutToChange(); });
  engine.sampleRateChanged.connect(this, [this](float rate) { onSampleRateChanged(rate); });
}

// Maps the path the engine opened back to the file the user picked. A path without an entry is
// returned unchanged, so callers need not know whether a copy was made.
Util::FilePath TavroProject::userFileOf(const Util::FilePath& file) const {
  const auto found = userFiles.find(file.GetPathString().StdString());
  return found == userFiles.end() ? file : found->second;
}

String TavroProject::getImportedAudioFolderName() { return String(kImportedAudioFolder); }
String TavroProject::getSupportFilesFolderName() { return String(kSupportFilesFolder); }
String TavroProject::getExportedAudioFolderName() { return String(kExportedAudioFolder); }

String TavroProject::getProjectName() const { return stateFilePath.GetFileNameWithoutExtension(); }

Util::FolderPath TavroProject::getProjectFolder() const {
  // A project without a state file has no folder, so callers get an empty path to test for.
  if (stateFilePath.IsEmpty()) return Util::FolderPath();
  return stateFilePath.GetFolder();
}

Preset::TavroAppPresetHub* TavroProject::getGlobalPresetHub() const { return dsp.getAppPresetHub(); }

Preset::ModulePresetHub* TavroProject::getModulePresetHub(unsigned index) const {
  return dsp.getModulePresetHub(index);
}

checked_value<float> TavroProject::getSamplingRate() { return engine.getSampleRate(); }

// Gives one record per entry of tracks, in the same order. An empty entry yields a default record
// instead of being left out, so record i always belongs to track i.
std::vector<OpenClipRecord> TavroProject::getOpenClips() {
  std::vector<OpenClipRecord> records;
  records.reserve(tracks.size());
  for (const TrackPtr& track : tracks) {
    OpenClipRecord r;
    if (!track) {
      records.push_back(r);
      continue;
    }
    const ClipInfo& info = track->clipInfo;
    // Values that are not set leave the record's default in place; the same holds for the selected
    // module and the play head below.
    if (info.clipTrackNumber.valid()) r.trackNumber = static_cast<int>(info.clipTrackNumber.get());
    r.clipPath = track->getFirstSourceFile().GetFileName();
    const Util::FilePath original = track->getOriginalFilePath();
    if (!original.IsEmpty()) r.originalFilename = original.GetFileName();
    r.dspState = info.dspState;
    r.elementOrder = info.elementOrder;
    if (info.selectedModule.valid()) r.selectedModule = static_cast<int>(info.selectedModule.get());
    r.selectionStart = info.selection.start;
    r.selectionEnd = info.selection.end;
    if (info.playHeadPos.valid()) r.playHeadPos = static_cast<unsigned long long>(info.playHeadPos.get());
    r.cropStart = info.croppedSamples.start;
    r.cropEnd = info.croppedSamples.end;
    r.segments = info.segments;
    r.amplitudeRangeStart = info.amplitudeRange.start;
    r.amplitudeRangeEnd = info.amplitudeRange.end;
    r.timeRangeStart = info.timeRange.start;
    r.timeRangeEnd = info.timeRange.end;
    // What the track's audio holds goes with it, so that a file located for
    // it should its audio go missing can be told apart.
    const Vodove::Clip* clip = track->isReady() ? track->getClip() : nullptr;
    const checked_value<float> rate = track->getSampleRate();
    const checked_value<uint64_t> frames = track->getLengthInSamples();
    // The audio's channels, length and rate are added only when all are known. A track that is
    // still opening is recorded with its UI state as it stands.
    if (clip && rate.valid() && frames.valid())
      r.uiState = compactJSON(
          withTrackAudio(info.uiState, TrackAudio{clip->getNumChannels(), frames.get(), double(rate.get())}));
    else
      r.uiState = compactJSON(info.uiState);
    records.push_back(std::move(r));
  }
  return records;
}

// The match is made by clip id, not by track pointer, and entries without a clip are passed over.
// The result is unset when the engine has no current track, when that track has no clip, or when
// no project track matches.
checked_value<unsigned> TavroProject::getSelectedTrack() {
  Controller::TavroClipController* current = engine.getCurrentTrack();
  if (!current || !current->getClip()) return checked_value<unsigned>();
  const checked_value<int32_t> currentId = current->getClip()->getId();
  for (size_t i = 0; i < tracks.size(); ++i) {
    const TrackPtr& track = tracks[i];
    if (!track || !track->getClip()) continue;
    if (sameClipId(track->getClip()->getId(), currentId)) return checked_value<unsigned>(static_cast<unsigned>(i));
  }
  return checked_value<unsigned>();
}

std::vector<uint8_t> TavroProject::getDSPState() {
  // While rebuiltSetAwaitsState holds, the waiting copy is given out instead of the chain's own
  // state. getElementOrder makes the same choice, so a state and an order asked for together
  // belong together.
  return rebuiltSetAwaitsState() ? waitingState : dsp.getDSPState();
}

std::vector<uint8_t> TavroProject::getElementOrder() {
  return rebuiltSetAwaitsState() ? waitingOrder : dsp.getElementOrder();
}

void TavroProject::setState(State newState) {
  // Stored before the signal goes out, so a listener that asks for the state gets the new one.
  state = newState;
  stateChanged(static_cast<unsigned>(newState));
}

// Only the two unmodified states change, so repeated edits signal once: Saved becomes
// SavedModified, and the next call does nothing. With no project open the state stays None.
void TavroProject::markModified() {
  if (state == State::Saved)
    setState(State::SavedModified);
  else if (state == State::Untitled)
    setState(State::UntitledModified);
}

bool TavroProject::isImportType(const Util::FilePath& file) {
  // Lower-cased first because the list is lower-case: "Take.WAV" is compared as "wav" and
  // accepted.
  const String extension = file.GetExtension().ToLower();
  for (const char* type : kImportTypes)
    if (extension == type) return true;
  return false;
}

String TavroProject::importTypesText() {
  String text;
  const size_t count = sizeof(kImportTypes) / sizeof(kImportTypes[0]);
  for (size_t i = 0; i < count; ++i) {
    // The last type is joined by "and", the ones before it by commas: ".wav, .mp3, .aiff, .aif and
    // .flac".
    if (i > 0) text += i + 1 == count ? " and " : ", ";
    text += ".";
    text += kImportTypes[i];
  }
  return text;
}

void TavroProject::refuseImportTypes(const std::vector<Util::FilePath>& files) {
  if (files.empty()) return;
  for (const Util::FilePath& file : files)
    AppLog::writef("import", "%s not imported: only files of the types %s are imported", file.GetPathString().CStr(),
                   importTypesText().CStr());
  importTypesRefused(files);
}

void TavroProject::importAudio(const std::vector<Util::FilePath>& files, const std::vector<ClipInfo>& clipInfos) {
  // The project counts as modified from the request on, whether or not the files then open.
  markModified();
  openAudio(files, clipInfos, false);
}

// Copies what is live (chain, loop, play head, windows) into the engine's current track, and has
// to run while that track is still current. Without a current track only captureShownMissingTrack
// gets its turn.
void TavroProject::captureTrackState() {
  Controller::TavroClipController* current = engine.getCurrentTrack();
  // A track removed from the project keeps nothing more (nor is a snapshot
  // file written for it).
  if (!current) captureShownMissingTrack();
  if (!current || std::none_of(tracks.begin(), tracks.end(), [current](const TrackPtr& t) { return t.get() == current; }))
    return;
  current->setDSPState(dsp.getDSPState());
  current->setElementOrder(dsp.getElementOrder());
  current->unsavedSettings = dsp.getUnsavedRenderSettings();
  // The set, the element or the parameter may be absent; the track then keeps the module it had
  // selected before.
  if (std::shared_ptr<DSP::AutoDSPSet> set = dsp.getDSPSet()) {
    if (DSP::Element* global = set->GetElementPointer(String(kGlobalElement))) {
      if (Controller::EnumParam* panel = global->GetEnumController(String(kVisiblePanelParam)))
        current->clipInfo.selectedModule = panel->get();
    }
  }
  const AudioEngine::AudioEngine::SampleRange loop = engine.getLoopRange();
  current->clipInfo.selection.start = loop.first;
  current->clipInfo.selection.end = loop.second;
  current->clipInfo.playHeadPos = static_cast<uint64_t>(engine.getPlayPosition());
  // Sent before storeUIState, so whatever listeners put into uiState in answer is stored with the
  // track.
  trackStateCaptureRequested();
  // Kept by the project, not by the track: selectTrack hands it to the chain again, so one stored
  // snapshot stays in view across tracks.
  spectrumSnapshot = dsp.getStoredSnapshot();
  storeUIState();
}

void TavroProject::storeUIState() {
  Controller::TavroClipController* current = engine.getCurrentTrack();
  if (!current) return;
  Util::JSONDictionaryWriter writer;
  uiState->write(writer);
  current->setUIState(writer.GetValue());
}

// Leaves the current track and takes up the one at index, or notes the index for later if there is
// no ready track there. applyDSPState false switches the track but leaves the chain's settings as
// they are.
void TavroProject::selectTrack(unsigned index, bool applyDSPState) {
  const checked_value<unsigned> selected = getSelectedTrack();
  // Choosing the selected track again must not stop playback or reload its stored settings over
  // the live ones, so only a capture is asked for.
  if (selected.valid() && selected.get() == index) {
    trackStateCaptureRequested();
    return;
  }
  // Read before the stop, after which the engine could no longer tell whether to resume.
  const bool wasPlaying = engine.isPlaying();
  engine.stop();
  // Must come before uiState is cleared and the current track changes: it reads both, and would
  // otherwise store empty windows or write into the wrong track.
  captureTrackState();
  trackSelecting(index);

  if (index < tracks.size() && tracks[index]) {
    const TrackPtr track = tracks[index];
    uiState->clear();
    const Json::Value stored = track->getUIState();
    // Damaged view settings (told when the project opened) leave the
    // windows where they stand.
    if (!stored.isNull()) {
      Util::DictionaryReaderJSON reader(stored);
      if (!uiState->readWhole(reader))
        AppLog::writef("project", "the view settings of track %u do not read; the windows keep their places",
                       index + 1);
    }
    if (!track->isReady()) {
      // The engine is left without a current track while this one opens, so the settings of the
      // previous track cannot be captured into it. Its stored values are still signalled below.
      engine.setCurrentTrack(TrackPtr());
      pendingSelection = index;
    } else {
      pendingSelection.reset();
      engine.setCurrentTrack(track);
      // The chain is this track's from here on.
      for (MissingTrack& missing : missingTracks) missing.shown = false;
      if (applyDSPState) {
        dsp.setDSPState(track->clipInfo.dspState, track->clipInfo.elementOrder);
        // A module the other track's chain left out was reset with it.
        dsp.restoreUnsavedRenderSettings(track->unsavedSettings);
      }
      if (spectrumSnapshot.valid()) dsp.setStoredSnapshot(spectrumSnapshot.get());
    }
    const ClipInfo& info = track->clipInfo;
    selectedModuleChanged(info.selectedModule.get());
    playHeadChanged(info.playHeadPos.get());
    selectionChanged(info.selection.start, info.selection.end);
  } else {
    // An index past the end is allowed: 3 with two tracks open waits until selectPendingTrack
    // finds at least four.
    pendingSelection = index;
    engine.setCurrentTrack(TrackPtr());
  }

  // Playback resumes only on a track that could be taken up at once; with a selection pending it
  // stays stopped.
  if (wasPlaying && !pendingSelection.valid()) engine.play();
}

// Makes each track's number its position in the list. Empty entries keep their place, so with an
// empty second entry the tracks are numbered 0 and 2. A track that is not ready gets its number
// now, but no clip is moved for it.
void TavroProject::renumberTracks() {
  for (size_t i = 0; i < tracks.size(); ++i) {
    const TrackPtr& track = tracks[i];
    if (!track) continue;
    track->clipInfo.clipTrackNumber = static_cast<unsigned>(i);
    if (track->isReady() && track->getClip())
      engine.moveTrackClip(track, checked_value<unsigned int>(static_cast<unsigned int>(i)));
  }
  // Sent once after the loop, so listeners never see a list that is numbered only in part.
  tracksRenumbered();
}

void TavroProject::closeAllTracks() {
  // Cleared first, so no track is closed while the engine still has it as the current one.
  engine.setCurrentTrack(TrackPtr());
  for (const TrackPtr& track : engine.getOpenTracks()) {
    if (!track) continue;
    try {
      // The try stands inside the loop so that one track's file error does not keep the others
      // from being closed.
      track->requestClose();
    } catch (const Util::Exception::FileIO&) {
      // A track whose files cannot be removed still leaves the project.
    }
  }
  // Emptied before the signal, so the renumbering and other listeners find no tracks left.
  tracks.clear();
  engine.tracksChanged();
}

void TavroProject::setTrackHistories(const std::vector<std::shared_ptr<HistoryStateRecord>>& histories) {
  stateFile->setTrackHistories(histories);
}

void TavroProject::cancelExport() { exportCancelRequested(); }

void TavroProject::answerExportQuestion(bool answer) { exportQuestionAnswered(answer); }

void TavroProject::onSampleRateAboutToChange() {
  captureTrackState();
  // Carrying is for a chain that no track owns. With a current track the capture above has already
  // stored the settings there, and onSampleRateChanged takes them back from it.
  carryingSettings = keepSettingsAcrossRate && !engine.getCurrentTrack();
  if (!carryingSettings) return;
  // Asked through the project's own getters, not the chain's, so settings still waiting for a
  // rebuilt set are carried as well.
  carriedState = getDSPState();
  carriedOrder = getElementOrder();
}

void TavroProject::onSampleRateChanged(float) {
  // Without a project there is no support folder to read snapshots from.
  if (state != State::None) {
    const Util::FolderPath support =
        getProjectFolder().GetSubFolder(getImportedAudioFolderName()).GetSubFolder(getSupportFilesFolderName());
    dsp.setSnapshotFolder(support.GetPathString());
    dsp.reloadSnapshots();
  }
  // A track that became current while the set was rebuilt took the live
  // settings and holds none of its own: an empty state would reset them.
  Controller::TavroClipController* current = engine.getCurrentTrack();
  // The track's own state goes first; the carried one is used only without it, and only while
  // stateAfterRateChange is not connected.
  if (current && !current->getDSPState().empty()) {
    dsp.setDSPState(current->getDSPState(), current->getElementOrder());
    dsp.restoreUnsavedRenderSettings(current->unsavedSettings);
  } else if (carryingSettings && !stateAfterRateChange.connected())
    dsp.setDSPState(carriedState, carriedOrder);
  // Dropped on every path, used or not, so that a later rate change cannot bring back old
  // settings.
  carryingSettings = false;
  carriedState.clear();
  carriedOrder.clear();
}

void TavroProject::selectPendingTrack(bool applyDSPState) {
  // An index still out of range stays pending for a later call. If the track is there but not
  // ready, selectTrack notes the index again, so calling this repeatedly does no harm.
  if (pendingSelection.valid() && pendingSelection.get() < tracks.size())
    selectTrack(pendingSelection.get(), applyDSPState);
  // Raised whether or not anything was selected, which also renumbers the tracks.
  engine.tracksChanged();
}

}  // namespace TavroApp
