#pragma once

// The application's one project: its ordered tracks, its folder with the
// state file, its lifecycle state and the signals that tell the windows about
// every change. Everything runs on the main thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/Trackable.h"
#include "app-frame/Task.h"
#include "app/clips/TavroClipController.h"
#include "app/project/TavroStateFile.h"
#include "app/project/TrackAudio.h"
#include "app/tasks/files/TavroExportState.h"
#include "dsp/meters/Snapshot.h"

class TavroPluginInstantiator;

namespace Analytics {
class AnalyticsManager;
}
namespace Tasks {
class TaskMaster;
class TavroTask;
class ExportAudioTask;
}  // namespace Tasks
namespace Tavro {
class UIState;
}
namespace Preset {
class TavroAppPresetHub;
class ModulePresetHub;
}  // namespace Preset
namespace AudioEngine {
class AudioEngine;
class ResampleAndOpenTask;
}  // namespace AudioEngine

namespace TavroApp {

class TavroDSP;
class LegacyProjectHandler;
class WrittenFolders;

// The unsaved edits of a saved project kept at a termination signal: a copy
// of its state file beside it (never over it), else in the program's own
// state folder, and the note that names both for the next start. savedSince:
// the project's file was saved again after the edits were kept, so they are
// older than it.
struct KeptEdits {
  Util::FilePath project;
  Util::FilePath copy;
  String note;
  bool savedSince = false;
};

class TavroProject : public Trackable, public TavroStateFileDataSource {
 public:
  enum class State : uint32_t { None = 0, Untitled = 1, UntitledModified = 2, Saved = 3, SavedModified = 4 };
  // A track index whose selection waits until that track's clip is ready.
  using PendingSelection = checked_value<unsigned>;
  using TrackPtr = std::shared_ptr<Controller::TavroClipController>;
  using ClipInfo = Controller::TavroClipController::TavroClipInfo;
  using SnapshotRecord = DSP::Meter::Snapshot::SnapshotCurve;

  // One file the running export writes from a track.
  struct ExportJob {
    TrackPtr track;
    Util::FilePath target;
  };

  TavroProject(AudioEngine::AudioEngine& engine, TavroDSP& dsp, Tasks::TaskMaster& taskMaster,
               TavroPluginInstantiator& pluginInstantiator, std::shared_ptr<Analytics::AnalyticsManager> analytics,
               std::unique_ptr<LegacyProjectHandler> legacyHandler);
  ~TavroProject() override;
  TavroProject(const TavroProject&) = delete;
  TavroProject& operator=(const TavroProject&) = delete;

  // The state file's data source.
  checked_value<float> getSamplingRate() override;
  std::vector<OpenClipRecord> getOpenClips() override;
  checked_value<unsigned> getSelectedTrack() override;
  std::vector<uint8_t> getDSPState() override;
  std::vector<uint8_t> getElementOrder() override;

  // Applies the modified step, then opens the files as an import.
  virtual void importAudio(const std::vector<Util::FilePath>& files, const std::vector<ClipInfo>& clipInfos);
  // Renders the tracks to files, then tags them when tag is set. False when
  // the export was refused: a file name over 255 bytes, no track to export,
  // or an export already running.
  virtual bool ExportAudio(AudioEngine::TavroExportState exportState, bool tag,
                           AudioEngine::TavroFileTagState tagState);
  // Copies the files into "Imported Audio Files" and opens each copy as a
  // new track; clip infos, one per file (possibly fewer), replace the new
  // tracks' records.
  virtual void openAudio(const std::vector<Util::FilePath>& files, const std::vector<ClipInfo>& clipInfos,
                         bool loading);

  // The most tracks a project opens.
  static constexpr size_t maxTracks = 16;

  // Whether the program imports a file of that name: its extension, in any
  // letter case, is one of ".wav", ".mp3", ".aiff", ".aif" and ".flac".
  static bool isImportType(const Util::FilePath& file);
  // Those extensions for the user: ".wav, .mp3, .aiff, .aif and .flac".
  static String importTypesText();
  // Files the user named that are passed over for their type: each is
  // logged, and importTypesRefused tells them all at once. Nothing for an
  // empty list.
  void refuseImportTypes(const std::vector<Util::FilePath>& files);

  // Accessors.
  unsigned getTrackCount() const { return static_cast<unsigned>(tracks.size()); }
  const std::vector<TrackPtr>& getTracks() const { return tracks; }
  AudioEngine::AudioEngine& getEngine() const { return engine; }
  String getProjectName() const;
  Util::FolderPath getProjectFolder() const;
  const Util::FilePath& getStateFilePath() const { return stateFilePath; }
  State getState() const { return state; }
  // Why the last failed save failed: the file and the system's reason.
  // Empty until a save fails; a save that succeeds empties it.
  const String& getSaveFailure() const { return saveFailure; }
  // Why the last open failed when it was not damage (a file of a newer
  // version), for the user; empty for a file that does not read.
  const String& getOpenFailure() const { return openFailure; }
  // The project's folder is held by another running program: it is open
  // here to look at, and saves into it are refused.
  bool isHeldElsewhere() const { return heldElsewhere; }
  // Why the last import's copy of that source failed, for the user (the
  // system's reason: a full disk, a name too long); empty when it did not.
  String getImportFailure(const Util::FilePath& source) const;
  const PendingSelection& getPendingSelection() const { return pendingSelection; }
  // Tracks of an import, or of the project being opened, are still on their
  // way: their copies have not been handed over yet.
  bool isOpeningTracks() const { return !importTurns.empty(); }
  // The files this program put in the project's audio since the last save
  // (imported, located and resampled copies): a close without saving removes
  // those no saved project file names.
  const std::vector<Util::FilePath>& getAddedSinceSave() const { return addedSinceSave; }
  // The files of the tracks removed with their audio since the last save:
  // the next save removes those nothing needs.
  const std::vector<Util::FilePath>& getRemovedSinceSave() const { return removedSinceSave; }
  // The jobs of the running export; empty once it has ended.
  const std::vector<ExportJob>& getExportList() const { return exportList; }
  const checked_value<SnapshotRecord>& getSpectrumSnapshot() const { return spectrumSnapshot; }
  TavroStateFile& getStateFile() { return *stateFile; }
  LegacyProjectHandler& getLegacyHandler() { return *legacyHandler; }
  static String getImportedAudioFolderName();
  static String getSupportFilesFolderName();
  static String getExportedAudioFolderName();
  Tavro::UIState& getUIState() { return *uiState; }
  // Null before the DSP holder made its hubs; null for an index beyond them.
  Preset::TavroAppPresetHub* getGlobalPresetHub() const;
  Preset::ModulePresetHub* getModulePresetHub(unsigned index) const;

  // Model operations.
  void setState(State newState);
  void selectTrack(unsigned index, bool applyDSPState);
  void captureTrackState();
  void storeUIState();
  void renumberTracks();
  void closeAllTracks();
  void setTrackHistories(const std::vector<std::shared_ptr<HistoryStateRecord>>& histories);
  void cancelExport();
  void answerExportQuestion(bool answer);

  // Project folder, save and open.
  // A named project takes the open one's place, which closes (as
  // closeProject(false)) once the new folder is made; a location that takes
  // none leaves it open and as it was, and saveFailed tells why.
  void newProject(checked_value<float> rate, const Util::FolderPath& location, const String& name, bool temporary);
  void newUntitledProject();
  bool save(const Util::FilePath& path);
  bool saveProject();
  void saveSessionAs(const String& name);
  void saveProjectAs(const Util::FolderPath& location, const String& name);
  void openProject(const Util::FilePath& path);
  bool loadStateFile(const Util::FilePath& path);
  // The rate the user sets: with no track open the settings are kept.
  void setSamplingRate(float rate);
  void closeProject(bool makeUntitled);
  static checked_value<String> createProjectFolder(const Util::FolderPath& location, const String& name);
  static void makeUniqueFolderPath(Util::FolderPath& folder);
  static Util::FilePath makeStateFilePath(const Util::FolderPath& location, const String& name);
  static void makeUniqueFilePath(Util::FilePath& path);
  static bool deleteProjectFolder(const Util::FolderPath& folder);
  static void copySupportFiles(const Util::FolderPath& from, const Util::FolderPath& to);
  // The words for a folder that is gone, after whose ("The project's
  // folder", "its folder"): '"path" is gone: its disk may have been removed,
  // or the folder moved or deleted', without a full stop. A folder the user
  // chose to write into "is not there" instead.
  static String describeGone(const String& whose, const Util::FolderPath& folder, bool chosen = false);
  // What the user is told of a project folder that is gone (an unplugged
  // disk): no save, import or export makes it again.
  static String describeGoneFolder(const Util::FolderPath& folder);
  // Whether a folder the user named to save or export into is gone: not
  // there, and not the user's documents folder on a disk that is there (the
  // one such folder the program makes). A gone folder, and the path above
  // it, is never made again: it may be an unplugged disk's.
  static bool isGoneLocation(const Util::FolderPath& location);
  // What the user is told of such a folder.
  static String describeGoneLocation(const Util::FolderPath& location);
  // Where untitled projects live: the user's own state folder,
  // $XDG_STATE_HOME/Tessaly/Untitled Projects/ (else ~/.local/state/...);
  // the temporary folder only when neither is an absolute path.
  static Util::FolderPath getUntitledLocation();
  // What the user is to be told when the untitled folder could not be made
  // where untitled projects live (and where it went instead); empty once
  // taken.
  String takeUntitledLocationNotice() { return std::exchange(untitledLocationNotice, String()); }
  // The untitled project folders no running program holds: left by a program
  // that ended without closing its project (killed, crashed).
  static std::vector<Util::FolderPath> findInterruptedUntitledProjects();
  // The audio files in a project folder's "Imported Audio Files", by name.
  static std::vector<Util::FilePath> getImportedAudioFiles(const Util::FolderPath& folder);
  // Makes an interrupted untitled project the current one: its folder is
  // taken over and its audio opens as tracks. False when it holds none.
  // False also when another program holds the folder.
  bool recoverUntitledProject(const Util::FolderPath& folder);
  // Removes an interrupted untitled project's folder unless another program
  // holds it now; whether it went.
  static bool discardInterruptedUntitledProject(const Util::FolderPath& folder);
  // The tracks whose audio file was missing when the project was loaded, by
  // that file: they are silent and not among the tracks, and every save
  // writes their records back as they were read, in their places.
  std::vector<Util::FilePath> getMissingTrackFiles() const;
  // Why each of those tracks cannot play, in the same order: empty for a
  // file that is not there, else why the file that is there cannot be read.
  std::vector<String> getMissingTrackProblems() const;
  // Drops the missing tracks from the project (the modified step).
  void removeMissingTracks();
  // Drops the missing track of that index (among getMissingTrackFiles()).
  void removeMissingTrack(size_t index);
  // Points the missing track of that index at file: a file other than its
  // own is copied into the project's audio under a free name, and it opens
  // as the track, in its place, with the settings kept. Empty, or why the
  // file cannot stand for it (the track then stays missing).
  String locateMissingTrack(size_t index, const Util::FilePath& file);
  // How file differs from the audio the missing track of that index held
  // when it was saved (channels, length, rate), one phrase each: the user is
  // asked before such a file stands for the track. Empty when nothing
  // differs, when the project does not know what the track held (saved by an
  // earlier version), or when the file is refused anyway.
  std::vector<String> describeLocateDifferences(size_t index, const Util::FilePath& file);
  // Removes the hidden state-file temporaries ("." + name + ".tvn." + 6
  // characters) in folder that a save of a killed program left: those of this
  // user that no running save holds locked. The count.
  static unsigned removeStaleStateFileTemporaries(const Util::FolderPath& folder);
  // Removes the temporaries of support file writes in folder that a killed
  // program left (".<name>.SnapshotFile." + 6 characters, and
  // "<name>.SnapshotFile.tmp" of earlier versions): this user's that no
  // running write holds locked. The count.
  static unsigned removeAbandonedSnapshotTemporaries(const Util::FolderPath& folder);
  // Removes the project folders that a Save As of a killed program left
  // unfinished (only the folder it was making, and only while it holds
  // nothing else); the count.
  static unsigned removeUnfinishedSaves();
  // Removes what exports of a killed program left in the temporary folder
  // (files no running export holds), with its session folders and clip
  // temporaries and its unfinished Save As folders, and logs it; the count.
  static unsigned removeAbandonedTemporaries();
  // On the way out without questions (a termination signal): an untitled
  // project with tracks keeps its folder, its audio and its state file with
  // the settings as they are, so that the next start offers it as
  // interrupted. Whether it is kept.
  bool keepUntitledForRecovery();
  // Whether an interrupted untitled project's folder holds its settings: a
  // state file that reads (a killed program leaves it empty).
  static bool hasKeptSettings(const Util::FolderPath& folder);
  // On the way out without questions: a saved project's unsaved edits are
  // written to a copy beside its file (in the program's state folder when
  // that cannot be written or another program holds the project) and noted
  // for the next start. Where they were kept; empty when there were none or
  // they could not be kept.
  Util::FilePath keepEditsForRecovery();
  // The unsaved edits that a termination signal could not keep anywhere,
  // as the next start tells them: the project's file, and each place tried
  // with why it failed ("place: reason").
  struct LostEdits {
    String project;
    std::vector<String> tries;
  };
  // The records of edits that could not be kept, read and removed (a record
  // that cannot be removed is read again at the next start). They are looked
  // for in the kept edits' folder, the log folder and the temporary folder.
  static std::vector<LostEdits> takeLostEdits();
  // What the user is told of them.
  static String describeLostEdits(const LostEdits& lost);
  // The kept edits whose copy is still there, to be offered. A note whose
  // copy's or project's folder is not there now (an unplugged disk) stays
  // for a later start and is not among them.
  static std::vector<KeptEdits> findKeptEdits();
  // Opens the project with its kept edits in place: modified, its own file
  // as it was. The copy and the note stay until the project is saved or
  // closed, so a crash meanwhile offers them again. False when the copy does
  // not read (the project is then not opened).
  bool recoverKeptEdits(const KeptEdits& kept);
  // Removes the note of kept edits, and the copy unless keepCopy is set;
  // with the copy go the audio files only it names, unless a running
  // program has the project open.
  static void discardKeptEdits(const KeptEdits& kept, bool keepCopy = false);
  void postSaveAnalytics();

  // Project operations.
  void updateResampledTrackClipController(std::shared_ptr<AudioEngine::ResampleAndOpenTask> task);
  bool tagAudioFiles(AudioEngine::TavroFileTagState tagState, std::vector<Util::FilePath> files);
  void removeTrack(unsigned index);
  void moveTrack(unsigned from, unsigned to);
  // Notes the track's files (its original and the copies it plays beside it)
  // for removal at the next save; the track itself is not kept.
  void markTrackRemoved(std::shared_ptr<Controller::TavroClipController> track);

  // Event wiring: completes a deferred selection once a track is ready.
  void selectPendingTrack(bool applyDSPState);

  // Signals, in declaration order.
  Signal<Util::FilePath> importCopyFailed;
  Signal<Util::FolderPath> projectFolderMissing;
  Signal<unsigned> stateChanged;
  Signal<> saveFailed;
  Signal<std::shared_ptr<Tasks::TavroTask>> importStarted;
  Signal<Util::FilePath> importFileRejected;
  // Files passed over for their type, in the order they were named.
  Signal<std::vector<Util::FilePath>> importTypesRefused;
  // A file copied in that did not open as a track, and why.
  Signal<Util::FilePath, String> importOpenFailed;
  // A file shorter than its header says: the file, the seconds it holds and
  // the seconds its header declares.
  Signal<Util::FilePath, double, double> importFileTruncated;
  // A file refused for its channel count: the file, its channels and the most
  // the engine plays.
  Signal<Util::FilePath, unsigned, unsigned> importChannelCountRejected;
  Signal<> tracksRenumbered;
  Signal<unsigned> selectedModuleChanged;
  Signal<uint64_t> playHeadChanged;
  Signal<uint64_t, uint64_t> selectionChanged;
  Signal<std::shared_ptr<Tasks::TavroTask>> exportTaskStarted;
  Signal<Util::FilePath> exportFileExists;
  Signal<> exportNameTooLong;
  // An export that does not start, with the reason the user is given.
  Signal<String> exportRefused;
  Signal<> exportCancelRequested;
  Signal<bool> exportQuestionAnswered;
  Signal<> projectReady;
  Signal<Util::FilePath> openFailed;
  // The opened project is held by another running program: its state file.
  Signal<Util::FilePath> projectHeldElsewhere;
  // A loaded project kept tracks whose audio files are missing: those files.
  Signal<std::vector<Util::FilePath>> missingTracksKept;
  // A missing track was removed or pointed at a file.
  Signal<> missingTracksChanged;
  // A loaded project's tracks whose files hold other audio than the tracks
  // held when saved (channels, length, rate): each file with how it differs.
  Signal<std::vector<ChangedTrackAudio>> trackAudioChanged;
  // Open tracks whose files changed on disk since they were opened, found
  // before a play or an export (which did not start) or a save (which kept
  // the tracks' settings and what they held): each file with what it is now.
  Signal<std::vector<ChangedTrackFile>, TrackFileUse> trackFilesChanged;
  // Parts of the loaded project that did not read back whole and start from
  // their defaults: the state file, what is damaged (one line a track) and
  // the copy of the file kept beside it (empty when none could be made).
  Signal<Util::FilePath, std::vector<String>, Util::FilePath> stateFileDamaged;
  Signal<unsigned> stateFileRecordRead;
  Signal<> projectClosing;
  Signal<unsigned, unsigned> trackMoved;
  Signal<> trackRemoving;
  // A track left the list at this index, before the count is announced.
  Signal<unsigned> trackRemovedAt;
  Signal<Util::FilePath> projectFileChanged;
  Signal<> trackStateCaptureRequested;
  Signal<unsigned> trackSelecting;
  Signal<> projectOpening;
  Signal<> projectOpened;

 private:
  // Writes the project's state file to path as a save does, the current
  // track's settings taken first; changes no state. Whether it was written.
  bool writeStateFile(const Util::FilePath& path);
  // openProject, its state read from contents (the file itself, or kept
  // edits of it).
  void openProjectFrom(const Util::FilePath& path, const Util::FilePath& contents);
  // Keeps the reason, logs it and emits saveFailed.
  void failSave(const String& reason);
  // Keeps a copy of a state file whose parts did not read back, logs it and
  // emits stateFileDamaged.
  void keepDamagedStateFile(const Util::FilePath& path, const std::vector<String>& damage);
  // Keeps the reason and logs it.
  void keepSaveFailure(const String& reason);
  // save without its saveFailed: the reason is kept.
  bool writeProject(const Util::FilePath& path);
  // Removes the files of the tracks removed since the last save, file by
  // file, except those a track or a saved project file still needs.
  void deleteRemovedTrackFiles();
  // Removes those of the files that no track and no saved project file in
  // the folder needs.
  void removeUnneededFiles(const std::vector<Util::FilePath>& files);
  // Removes the files added since the last save that no saved project file
  // names.
  void deleteAddedTrackFiles();
  // Removes those of the files that no state file in the folder names.
  static void removeFilesNoStateFileNames(const Util::FolderPath& folder, const std::vector<Util::FilePath>& files);
  // Removes the copy and the note of kept edits, and with removeAudio the
  // audio files that only the copy names.
  static void discardEdits(const KeptEdits& kept, bool removeAudio);
  // Removes the snapshot state files in the project's support files that
  // nothing names any more: no track, present or missing, no saved project
  // file in the folder, and not the live settings while they are a track's.
  void removeUnusedSnapshotFiles();
  // The modified step: Saved -> SavedModified, Untitled -> UntitledModified.
  void markModified();
  void onSampleRateAboutToChange();
  void onSampleRateChanged(float rate);
  // Opens the copies of the files that were copied or reused; clipInfos and
  // hasClipInfo run parallel to them.
  void onImportFinished(const std::shared_ptr<Tasks::TavroTask>& copyTask, const std::vector<ClipInfo>& clipInfos,
                        const std::vector<bool>& hasClipInfo, const std::vector<Util::FilePath>& copies,
                        bool loading);
  void onImportTrackReady(bool loading, const TrackPtr& track);
  // An import that took its first file's rate for the empty project and
  // opened nothing: the project gets its own rate back, and the next file's
  // rate is taken again.
  void giveBackAdoptedRate(const checked_value<float>& rate);
  // Hands the finished imports over in the order they were asked for: the
  // copies run side by side and may finish in any order. A cancelled import
  // is passed over.
  void handOverFinishedImports();
  void onResampleFinished(const std::shared_ptr<AudioEngine::ResampleAndOpenTask>& task, const String& originalName,
                          checked_value<unsigned> selectedAtStart);
  void replaceResampledTrack(const String& originalName, const TrackPtr& result,
                             checked_value<unsigned> selectedAtStart);
  void giveUpResampledTrack(const String& originalName, const TrackPtr& result);
  void onExportStateChanged(const std::weak_ptr<Tasks::ExportAudioTask>& task, bool tag,
                            const std::shared_ptr<AudioEngine::TavroFileTagState>& tagState, Tasks::State newState);
  void onTagStateChanged(Tasks::State newState);
  // Solos the selected track again and lets the live chain play.
  void endExportBypass();
  // The first track whose original file has that name, or tracks.end().
  std::vector<TrackPtr>::iterator findTrackByOriginalName(const String& name);

  std::unique_ptr<LegacyProjectHandler> legacyHandler;
  State state = State::None;
  AudioEngine::AudioEngine& engine;
  TavroDSP& dsp;
  Util::FilePath stateFilePath;
  String saveFailure;
  String openFailure;
  std::vector<std::pair<Util::FilePath, String>> importFailures;
  // The lock that marks the untitled folder as held by this program; -1.
  int untitledLock = -1;
  void holdUntitledFolder();
  // The lock of a named project's folder while this program has it open; -1.
  // A folder another program holds is opened to look at: heldElsewhere is
  // set and no save writes into it.
  int projectLock = -1;
  bool heldElsewhere = false;
  void holdProjectFolder();
  void releaseProjectFolder();
  // Takes the folder's lock again for a project opened to look at: the
  // other program may have closed it since. Whether it is held here now.
  bool retakeProjectFolder();
  // The state file as it was read or written here: a save refuses a file
  // that changed since. A remount, a copy put back or a file system without
  // stable inodes changes the stamp but not the bytes, which the digest
  // tells (hasDigest false when the file could not be read whole).
  struct FileStamp {
    bool valid = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t seconds = 0, nanoseconds = 0;
    bool hasDigest = false;
    uint64_t digest = 0;
    bool operator==(const FileStamp& other) const;
    bool sameBytes(const FileStamp& other) const;
    // Whether the two are of the same state of a file: the same bytes where
    // both have a digest, else the same size and time, and the same device
    // and inode where both know them. Both a save (against what it read)
    // and a start (against the stamp noted with kept edits) judge by it.
    bool sameState(const FileStamp& other) const;
    // As a line of a note, and back: "size seconds.nanoseconds", then
    // "device:inode" and "fnv1a:" + 16 hex digits where known. A line of two
    // fields (an earlier note) gives a stamp of size and time alone; one
    // that does not read gives an invalid stamp.
    std::string text() const;
    static FileStamp fromText(const std::string& text);
  };
  FileStamp stateFileStamp;
  static FileStamp stampOf(const Util::FilePath& path);
  // Set by keepUntitledForRecovery: closing leaves the untitled folder.
  bool keptForRecovery = false;
  // Notes a folder this run writes temporaries in, for the next start's
  // sweep should the run be killed.
  void noteWrittenFolder(const Util::FolderPath& folder);
  // Removes the temporaries no running program holds in the folders that
  // runs no longer running noted; the count.
  static unsigned removeWrittenFolderTemporaries();
  std::unique_ptr<WrittenFolders> writtenFolders;
  // The kept edits this project was opened with: offered again after a
  // crash until the project is saved (they are its own then) or closed.
  KeptEdits openedEdits;
  void dropOpenedEdits();
  // Records, for the next start, that the edits of the project could not
  // be kept: tries holds each place tried and why it failed, a line each.
  void noteLostEdits(const std::vector<std::string>& tries);
  String untitledLocationNotice;
  Tasks::TaskMaster& taskMaster;
  TavroPluginInstantiator& pluginInstantiator;
  std::shared_ptr<Analytics::AnalyticsManager> analytics;
  std::unique_ptr<TavroStateFile> stateFile;
  PendingSelection pendingSelection;
  std::vector<TrackPtr> tracks;
  // A track whose file was missing at the load: its record as read (brought
  // to the current version), its place among the records and its file.
  struct MissingTrack {
    OpenClipRecord record;
    size_t place = 0;
    Util::FilePath file;
    // The file it was pointed at, while that opens; the record stays until
    // the file is open as the track. copied: the file is a copy made for it.
    Util::FilePath locatedAs;
    bool copied = false;
    // Why the file that is there cannot be read; empty when it is not there.
    String unreadable;
    // No track is open and the chain shows this track's settings: edits made
    // meanwhile are its own. What the chain held when it took them, and the
    // record's settings as read, which a chain left as it was keeps whole.
    bool shown = false;
    std::vector<uint8_t> shownState, shownOrder, readState, readOrder;
  };
  // Why a file that is there cannot play as a track; empty when it can.
  String whyFileCannotPlay(const Util::FilePath& file);
  // The source files of the tracks that changed since each track was opened,
  // with what each is now (read against what its track holds).
  std::vector<ChangedTrackFile> describeChangedTrackFiles(const std::vector<TrackPtr>& tracks);
  // Tells those of the tracks, logged; whether there were any.
  bool tellChangedTrackFiles(const std::vector<TrackPtr>& tracks, TrackFileUse use);
  // Takes the chain's settings into the shown missing track while no track
  // is open.
  void captureShownMissingTrack();
  // A located file's open ended: as the track (the record goes) or not (the
  // record stays as it was, its copy removed).
  void locatedFileOpened(const Util::FilePath& file, bool opened);
  // Why file cannot stand for the missing track of that index; empty when it
  // can.
  String whyNotLocate(size_t index, const Util::FilePath& file);
  std::vector<MissingTrack> missingTracks;
  static ClipInfo clipInfoOf(const OpenClipRecord& record, const Util::FolderPath& imported);
  static bool isPlayableRate(const checked_value<float>& rate);
  // A located track's file and the place it moves to once it is open.
  std::map<std::string, size_t> pendingPlaces;
  // The file the user chose, by the path of its copy in the project's audio,
  // while that copy opens as a track and as long as the track is open: what
  // the user is told about the copy names the file they chose.
  std::map<std::string, Util::FilePath> userFiles;
  Util::FilePath userFileOf(const Util::FilePath& file) const;
  // The records a save writes: the tracks' with the missing ones in their
  // places, and the selected track's place among them.
  std::vector<OpenClipRecord> getSavedClips(checked_value<unsigned>& selected);
  struct ImportTurn {
    std::weak_ptr<Tasks::Task> task;
    std::function<void()> handOver;  // set once the copy finished
    bool passedOver = false;         // left the queue before it finished
  };
  std::deque<std::shared_ptr<ImportTurn>> importTurns;
  std::vector<Util::FilePath> addedSinceSave;
  std::vector<Util::FilePath> removedSinceSave;
  SignalConnection exportCancelConnection;
  SignalConnection exportAnswerConnection;
  std::unique_ptr<Tavro::UIState> uiState;
  checked_value<SnapshotRecord> spectrumSnapshot;
  std::vector<ExportJob> exportList;
  // Set from an export's start until its bypass ends (after the tagging
  // that follows it); runningExport is its export or tag task, so that an
  // export whose tasks are gone never blocks the next one.
  bool exportRunning = false;
  std::weak_ptr<Tasks::TavroTask> runningExport;
  // A new or opened project brings settings of its own: with no track open,
  // nothing of the set's is kept across its rate.
  void changeSamplingRate(float rate, bool keepSettings);
  // The state kept across a change of rate goes to the rebuilt set: at once,
  // or at the end of a change that goes on over later turns. One pending
  // action at a time; the last one given wins, unless the rebuilt set stands
  // already (what is read from it then is the defaults).
  void giveStateToRebuiltSet(const std::vector<uint8_t>& dspState, const std::vector<uint8_t>& elementOrder);
  void afterRateChange(std::function<void()> apply);
  // The rebuilt set stands and waits for the change's end to take the state
  // kept for it: until then that state is the project's.
  bool rebuiltSetAwaitsState() const;
  ScopedConnection stateAfterRateChange;
  ScopedConnection rebuiltSetInstalled;
  bool rebuiltSetStands = false;
  std::vector<uint8_t> waitingState, waitingOrder;
  // With no current track, whatever changes the rate, the set's settings
  // are kept when the change begins and given to the rebuilt set at its end,
  // unless the project gives it a state of its own or is replaced meanwhile.
  bool keepSettingsAcrossRate = true;
  bool carryingSettings = false;
  std::vector<uint8_t> carriedState, carriedOrder;
};

}  // namespace TavroApp
