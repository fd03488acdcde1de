#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "TsAudio/Audio/Decode/Factory.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/FreedPages.h"
#include "TsBase/Util/SafeFileWrite.h"
#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/Utf8.h"
#include "app-frame/AppLog.h"
#include "app-frame/Analytics.h"
#include "app-frame/TaskMaster.h"
#include "app/clips/SessionFolder.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/ResampleAndOpenTask.h"
#include "app/engine/TavroDSP.h"
#include "app/project/TavroProject.h"
#include "app/project/WrittenFolders.h"
#include "app/project/legacy/LegacyProjectHandler.h"
#include "app/tasks/files/CopyFileTask.h"
#include "app/tasks/files/ExportAudioTask.h"
#include "app/tasks/files/TagFileTask.h"
#include "ui/panels/dialogs/WindowState.h"

namespace TavroApp {

namespace {

const unsigned kMaxExportNameBytes = 255;
// The engine front opens no more tracks than this.
const size_t kMaxTracks = TavroApp::TavroProject::maxTracks;
// The sampling rates an imported file may bring, in Hz.
constexpr float kLowestRate = 1000.0f;
constexpr float kHighestRate = 768000.0f;

bool isAudioRate(const checked_value<float>& rate) {
  return rate.valid() && rate.get() >= kLowestRate && rate.get() <= kHighestRate;
}

bool isUntitled(TavroProject::State state) {
  return state == TavroProject::State::Untitled || state == TavroProject::State::UntitledModified;
}

bool isModified(TavroProject::State state) {
  return state == TavroProject::State::UntitledModified || state == TavroProject::State::SavedModified;
}

// Whole seconds, half away from zero.
int32_t roundedSeconds(double seconds) {
  return static_cast<int32_t>(seconds >= 0.0 ? seconds + 0.5 : seconds - 0.5);
}

}  // namespace

namespace {

// The process id in a clip temporary's name, "TsVodove[.<clip>].<thread>.<pid>.tmp"; 0 for another name.
long clipTemporaryOwner(const std::string& name) {
  const std::string prefix = "TsVodove.", suffix = ".tmp";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  const std::string middle = name.substr(0, name.size() - suffix.size());
  const size_t dot = middle.find_last_of('.');
  const std::string digits = middle.substr(dot + 1);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::strtol(digits.c_str(), nullptr, 10);
}

// Removes the clip temporaries in folder whose program has ended; the count.
unsigned removeAbandonedClipTemporaries(const Util::FolderPath& folder) {
  std::string base = folder.GetPathString().StdString();
  if (base.empty()) return 0;
  if (base.back() != '/') base += '/';
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(base.c_str())) {
    while (const struct dirent* entry = ::readdir(dir))
      if (clipTemporaryOwner(entry->d_name) > 0) names.push_back(entry->d_name);
    ::closedir(dir);
  }
  unsigned removed = 0;
  for (const std::string& name : names) {
    const long pid = clipTemporaryOwner(name);
    // A program still running (or one that took its number) keeps it.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    const std::string path = base + name;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::unlink(path.c_str()) == 0)
      ++removed;
  }
  return removed;
}

}  // namespace

unsigned TavroProject::removeAbandonedTemporaries() {
  const Util::FolderPath temp = Util::Path::GetTempFolder();
  const String folder = temp.GetPathString();
  const char* where = folder.CStr();
  const unsigned exports = Tasks::ExportAudioTask::removeAbandonedTemporaries(temp);
  if (exports > 0) AppLog::writef("start", "removed %u temporary export files left in %s", exports, where);
  const unsigned sessions = Model::SessionFolder::removeAbandoned(temp);
  if (sessions > 0) AppLog::writef("start", "removed %u session folders left in %s", sessions, where);
  const unsigned clips = removeAbandonedClipTemporaries(temp);
  if (clips > 0) AppLog::writef("start", "removed %u clip temporaries left in %s", clips, where);
  const unsigned states = removeStaleStateFileTemporaries(temp);
  if (states > 0) AppLog::writef("start", "removed %u project file temporaries left in %s", states, where);
  return exports + sessions + clips + states + removeUnfinishedSaves() + removeWrittenFolderTemporaries();
}

bool TavroProject::isPlayableRate(const checked_value<float>& rate) { return isAudioRate(rate); }

String TavroProject::getImportFailure(const Util::FilePath& source) const {
  for (const auto& entry : importFailures)
    if (entry.first == source) return entry.second;
  return String();
}

bool TavroProject::keepUntitledForRecovery() {
  keptForRecovery = isUntitled(state) && !tracks.empty() && !getProjectFolder().IsEmpty();
  // The settings go with the audio; a file that cannot be written leaves the
  // audio to be offered alone.
  if (keptForRecovery && !writeStateFile(stateFilePath))
    AppLog::writef("project", "the settings of the untitled project could not be written to %s: %s",
                   stateFilePath.GetPathString().CStr(), std::strerror(errno != 0 ? errno : EIO));
  return keptForRecovery;
}

TavroProject::~TavroProject() {
  closeAllTracks();
  const Util::FolderPath folder = getProjectFolder();
  if (isUntitled(state) && !folder.IsEmpty() && !keptForRecovery) deleteProjectFolder(folder);
  if (untitledLock >= 0) ::close(untitledLock);
  if (projectLock >= 0) ::close(projectLock);
}

namespace {

// The seconds of sound a file whose header promises more than it holds
// holds, and the seconds it promises; unset for a whole file or one that
// cannot be read.
struct HeldSeconds {
  double held = 0.0;
  double declared = 0.0;
};
checked_value<HeldSeconds> truncatedLength(const Util::FilePath& file) {
  try {
    std::shared_ptr<Audio::Decode::Stream> decoder = Audio::Decode::OpenDecoder(file);
    if (!decoder) return checked_value<HeldSeconds>();
    const Audio::StreamFormat format = decoder->Sync();
    if (!decoder->IsTruncated() || format.sampleRate == 0) return checked_value<HeldSeconds>();
    const double rate = double(format.sampleRate);
    return checked_value<HeldSeconds>(HeldSeconds{double(decoder->GetLength()) / rate,
                                                  double(decoder->GetDeclaredLength()) / rate});
  } catch (...) {
    return checked_value<HeldSeconds>();
  }
}

}  // namespace

void TavroProject::openAudio(const std::vector<Util::FilePath>& files, const std::vector<ClipInfo>& clipInfos,
                             bool loading) {
  if (files.empty() || state == State::None) return;
  // The folder of a project another instance holds is that instance's: no
  // file is added to it here (its own unsaved imports live there).
  if (heldElsewhere && !loading) {
    const String why = String("the project \"%1\" is open in another instance of the program, so no file is added "
                              "to it here; Save Project As makes a copy that can take files")
                           .Arg(getProjectFolder().GetPathString());
    for (const Util::FilePath& file : files) {
      AppLog::writef("import", "%s not imported: %s", file.GetPathString().CStr(), why.CStr());
      importOpenFailed(file, why);
    }
    return;
  }

  const Util::FolderPath projectFolder = getProjectFolder();
  if (!Util::Dir(projectFolder).Exists()) {
    projectFolderMissing(projectFolder);
    // A saved project's folder that went (an unplugged disk) is never made
    // again: on the disk below it would hide the real one. Only the
    // program's own untitled folder is.
    if (!isUntitled(state)) {
      AppLog::writef("import", "%u files not imported: the project folder %s is gone",
                     static_cast<unsigned>(files.size()), projectFolder.GetPathString().CStr());
      return;
    }
    createProjectFolder(projectFolder.GetParentFolder(), getProjectName());
  }
  // A project folder whose import folder went would fail every copy.
  const Util::FolderPath support =
      projectFolder.GetSubFolder(getImportedAudioFolderName()).GetSubFolder(getSupportFilesFolderName());
  try {
    if (!Util::Dir(support).Exists()) Util::Dir(support).Create(true);
  } catch (const Util::Exception::FileIO&) {
    // The copies then fail and are reported one by one.
  }

  // A file beyond the tracks the front opens is refused here, before it is
  // copied; so is one whose rate is no audio rate, which would size the
  // engine's buffers or the resampled copy by it.
  const size_t open = std::max(tracks.size(), engine.getOpenTracks().size());
  const size_t room = open < kMaxTracks ? kMaxTracks - open : 0;
  // Each accepted file keeps the record given with it, so a refused file
  // does not hand its record to the next one.
  std::vector<Util::FilePath> accepted;
  std::vector<checked_value<size_t>> acceptedInfo;
  for (size_t k = 0; k < files.size(); ++k) {
    const Util::FilePath& file = files[k];
    const String name = file.GetFileName();
    // What the user is told names the file they chose (a located track's
    // file arrives here as its copy in the project's audio).
    const Util::FilePath shown = userFileOf(file);
    if (!Util::File(file).Exists()) {
      engine.fileNotFound(shown);
    } else if (!Util::FitsXmlText(name.CStr(), name.Length())) {
      // The project file holds names as XML text: such a track would save
      // a project that cannot be opened.
      const String why("its name is not UTF-8 text or holds characters the project file cannot hold; rename the "
                       "file and import it again");
      AppLog::writef("import", "%s not imported: %s", shown.GetPathString().CStr(), why.CStr());
      importOpenFailed(shown, why);
    } else if (accepted.size() >= room) {
      importFileRejected(shown);
    } else if (!engine.canOpenFile(file)) {
      // A file whose format is known but that no decoder reads says what it holds.
      const String why = Audio::Decode::DescribeUnreadableFormat(file);
      if (why.IsEmpty()) {
        importFileRejected(shown);
      } else {
        AppLog::writef("import", "%s not imported: %s", shown.GetPathString().CStr(), why.CStr());
        importOpenFailed(shown, why);
      }
    } else {
      const checked_value<unsigned> channels = engine.getFileChannelCount(file);
      if (channels.valid() && channels.get() > engine.getChannelCount()) {
        importChannelCountRejected(shown, channels.get(), engine.getChannelCount());
      } else if (!channels.valid() || !isAudioRate(engine.getFileSampleRate(file))) {
        importFileRejected(shown);
      } else {
        accepted.push_back(file);
        acceptedInfo.push_back(k < clipInfos.size() ? checked_value<size_t>(k) : checked_value<size_t>());
        // It opens with what it holds; the user hears that it is cut short.
        const checked_value<HeldSeconds> held = truncatedLength(file);
        if (held.valid()) {
          if (held.get().declared > held.get().held)
            AppLog::writef("import", "%s is shorter than its header says: it holds %.1f s of %.1f s",
                           shown.GetPathString().CStr(), held.get().held, held.get().declared);
          else
            AppLog::writef("import", "%s is cut short: it ends after %.1f s without the mark that closes it",
                           shown.GetPathString().CStr(), held.get().held);
          importFileTruncated(shown, held.get().held, held.get().declared);
        }
      }
    }
    if (accepted.empty() || !(accepted.back() == file)) userFiles.erase(file.GetPathString().StdString());
  }
  if (accepted.empty()) return;

  // The rate the project had before this import took its first file's: an
  // import that opens nothing gives it back.
  checked_value<float> rateBefore;
  if (engine.adoptNextFileRate) {
    rateBefore = engine.getSampleRate();
    const std::vector<uint8_t> dspState = getDSPState();
    const std::vector<uint8_t> elementOrder = getElementOrder();
    engine.setSampleRate(engine.getFileSampleRate(accepted.front()));
    engine.adoptNextFileRate = false;
    giveStateToRebuiltSet(dspState, elementOrder);
  }

  if (!getSelectedTrack().valid()) selectTrack(0, true);

  const Util::FolderPath importFolder = projectFolder.GetSubFolder(getImportedAudioFolderName());
  std::shared_ptr<CopyFileTask> task = std::make_shared<CopyFileTask>(accepted, importFolder);
  // A source whose copy failed must not open whatever file already has its
  // name in the folder; the task announces these before it finishes.
  const std::shared_ptr<std::vector<Util::FilePath>> failed = std::make_shared<std::vector<Util::FilePath>>();
  const std::weak_ptr<CopyFileTask> failingTask = task;
  task->copyFailed().connect(this, [this, failed, failingTask](const Util::FilePath& source) {
    failed->push_back(source);
    const std::shared_ptr<CopyFileTask> copying = failingTask.lock();
    const checked_value<String> why = copying ? copying->getFailureMessage(source) : checked_value<String>();
    const String message = why.valid() ? why.get() : String();
    importFailures.erase(std::remove_if(importFailures.begin(), importFailures.end(),
                                        [&source](const auto& entry) { return entry.first == source; }),
                         importFailures.end());
    importFailures.emplace_back(source, message);
    AppLog::writef("import", "%s not imported: %s", source.GetPathString().CStr(),
                   message.IsEmpty() ? "the copy failed" : message.CStr());
    importCopyFailed(source);
    pendingPlaces.erase(source.GetPathString().StdString());
    userFiles.erase(source.GetPathString().StdString());
    locatedFileOpened(source, false);
  });
  taskMaster.addTask(task);
  // The slot lives as long as the task's signals: it holds the task weakly,
  // or the two would keep each other once the project is gone.
  const std::weak_ptr<CopyFileTask> weakTask = task;
  const std::shared_ptr<ImportTurn> turn = std::make_shared<ImportTurn>();
  turn->task = task;
  importTurns.push_back(turn);
  const std::weak_ptr<ImportTurn> weakTurn = turn;
  taskMaster.getFinishedSignal(task->getID())
      .connect(this, [this, weakTask, weakTurn, clipInfos, acceptedInfo, accepted, loading, failed, rateBefore]() {
        // Where each copy is: the task may have reused a file or taken a
        // numbered name. A source it did not place (failed, or not reached
        // before a cancel) opens nothing.
        const std::shared_ptr<CopyFileTask> copyTask = weakTask.lock();
        std::vector<Util::FilePath> copied;
        std::vector<ClipInfo> infos;
        std::vector<bool> hasInfo;
        for (size_t i = 0; i < accepted.size(); ++i) {
          if (std::find(failed->begin(), failed->end(), accepted[i]) != failed->end()) continue;
          const checked_value<Util::FilePath> copy =
              copyTask ? copyTask->getDestinationOf(accepted[i]) : checked_value<Util::FilePath>();
          if (!copy.valid()) continue;
          const Util::FilePath chosen = userFileOf(accepted[i]);
          if (!(chosen == copy.get())) userFiles[copy.get().GetPathString().StdString()] = chosen;
          copied.push_back(copy.get());
          hasInfo.push_back(acceptedInfo[i].valid());
          infos.push_back(acceptedInfo[i].valid() ? clipInfos[acceptedInfo[i].get()] : ClipInfo());
        }
        std::function<void()> handOver = [this, weakTask, infos, hasInfo, copied, loading, rateBefore]() {
          const size_t before = tracks.size();
          onImportFinished(weakTask.lock(), infos, hasInfo, copied, loading);
          if (rateBefore.valid() && tracks.size() == before) giveBackAdoptedRate(rateBefore);
        };
        const std::shared_ptr<ImportTurn> mine = weakTurn.lock();
        if (!mine || mine->passedOver) {
          handOver();
          return;
        }
        mine->handOver = std::move(handOver);
        handOverFinishedImports();
      });
  importStarted(std::static_pointer_cast<Tasks::TavroTask>(task));
}

void TavroProject::giveBackAdoptedRate(const checked_value<float>& rate) {
  // Only while the project is as this import found it: empty, and no later
  // import took a rate of its own.
  if (!tracks.empty() || engine.adoptNextFileRate || !engine.getOpenTracks().empty()) return;
  AppLog::writef("import", "no file of the import opened: the project keeps its rate of %.0f Hz", double(rate.get()));
  const std::vector<uint8_t> dspState = getDSPState();
  const std::vector<uint8_t> elementOrder = getElementOrder();
  engine.setSampleRate(rate);
  engine.adoptNextFileRate = true;
  giveStateToRebuiltSet(dspState, elementOrder);
}

void TavroProject::onImportFinished(const std::shared_ptr<Tasks::TavroTask>&, const std::vector<ClipInfo>& clipInfos,
                                    const std::vector<bool>& hasClipInfo,
                                    const std::vector<Util::FilePath>& copies, bool loading) {
  for (size_t i = 0; i < copies.size(); ++i) {
    const Util::FilePath& path = copies[i];
    TrackPtr track = Util::File(path).Exists() ? engine.OpenFile(path) : TrackPtr();
    const std::string key = path.GetPathString().StdString();
    if (!track) {
      pendingPlaces.erase(key);
      userFiles.erase(key);
      locatedFileOpened(path, false);
      continue;
    }
    track->closeRequestedSignal.connect(this, [this, key]() { userFiles.erase(key); });
    track->clipInfo.clipTrackNumber = static_cast<unsigned>(tracks.size());
    if (i < clipInfos.size() && hasClipInfo[i]) track->clipInfo = clipInfos[i];
    tracks.push_back(track);
    locatedFileOpened(path, true);
    if (isModified(state)) addedSinceSave.push_back(track->getOriginalFilePath());
    const std::weak_ptr<Controller::TavroClipController> weak = track;
    track->readySignal.connect(this, [this, loading, weak]() { onImportTrackReady(loading, weak.lock()); });
    // A located track goes back to its place once it plays.
    const auto placed = pendingPlaces.find(key);
    if (placed != pendingPlaces.end()) {
      const size_t to = placed->second;
      pendingPlaces.erase(placed);
      track->readySignal.connect(this, [this, weak, to]() {
        const TrackPtr ready = weak.lock();
        const auto at = std::find(tracks.begin(), tracks.end(), ready);
        if (!ready || at == tracks.end() || to >= tracks.size()) return;
        const unsigned from = static_cast<unsigned>(at - tracks.begin());
        if (from == to) return;
        // Not an edit of its own: the state stays as the locate left it.
        const State before = state;
        moveTrack(from, static_cast<unsigned>(to));
        if (before != state) setState(before);
      });
    }
  }
}

void TavroProject::handOverFinishedImports() {
  while (!importTurns.empty()) {
    const std::shared_ptr<ImportTurn> front = importTurns.front();
    if (front->handOver) {
      importTurns.pop_front();
      const std::function<void()> handOver = std::move(front->handOver);
      handOver();
      continue;
    }
    // A copy still under way keeps the turns behind it waiting; a cancelled
    // one (which, cancelled while queued, never finishes) or a gone one does
    // not, and its own finish, should it come, hands over at once.
    const std::shared_ptr<Tasks::Task> task = front->task.lock();
    if (task && !task->isCancelled()) return;
    front->passedOver = true;
    importTurns.pop_front();
  }
}

void TavroProject::onImportTrackReady(bool loading, const TrackPtr& track) {
  selectPendingTrack(loading);
  if (!analytics || !track) return;
  const checked_value<uint64_t> length = track->getLengthInSamples();
  const checked_value<float> rate = track->getSampleRate();
  if (!length.valid() || !rate.valid() || rate.get() <= 0.0f) return;
  const int32_t seconds = roundedSeconds(static_cast<double>(length.get()) / static_cast<double>(rate.get()));
  analytics->SendEvent(Analytics::Event(String("File Open"), String("Seconds"), Analytics::Event::Detail(seconds)),
                       true);
}

std::vector<TavroProject::TrackPtr>::iterator TavroProject::findTrackByOriginalName(const String& name) {
  return std::find_if(tracks.begin(), tracks.end(), [&name](const TrackPtr& track) {
    return track && track->getOriginalFilePath().GetFileName() == name;
  });
}

void TavroProject::updateResampledTrackClipController(std::shared_ptr<AudioEngine::ResampleAndOpenTask> task) {
  if (!task) return;
  trackStateCaptureRequested();
  String originalName;
  if (std::shared_ptr<Controller::TavroClipController> source =
          std::dynamic_pointer_cast<Controller::TavroClipController>(task->getSource()))
    originalName = source->getOriginalFilePath().GetFileName();
  const checked_value<unsigned> selectedAtStart = getSelectedTrack();
  const std::weak_ptr<AudioEngine::ResampleAndOpenTask> weakTask = task;
  taskMaster.getFinishedSignal(task->getID()).connect(this, [this, weakTask, originalName, selectedAtStart]() {
    if (std::shared_ptr<AudioEngine::ResampleAndOpenTask> finished = weakTask.lock())
      onResampleFinished(finished, originalName, selectedAtStart);
  });
}

void TavroProject::onResampleFinished(const std::shared_ptr<AudioEngine::ResampleAndOpenTask>& task,
                                      const String& originalName, checked_value<unsigned> selectedAtStart) {
  const TrackPtr result = task->getResult();
  if (task->succeeded() && result)
    replaceResampledTrack(originalName, result, selectedAtStart);
  else
    giveUpResampledTrack(originalName, result);
}

void TavroProject::replaceResampledTrack(const String& originalName, const TrackPtr& result,
                                         checked_value<unsigned> selectedAtStart) {
  auto found = findTrackByOriginalName(originalName);
  if (found == tracks.end()) return;
  const TrackPtr original = *found;
  // The source may have become the current track after the render began
  // (the first file of a project, selected once it was ready): then the copy
  // takes its place there, with the settings the user has now.
  const bool sourceCurrent = engine.getCurrentTrack() == original.get();
  if (sourceCurrent) captureTrackState();
  const unsigned n = original->clipInfo.clipTrackNumber.get();
  const std::vector<uint8_t> dspState = original->getDSPState();
  const std::vector<uint8_t> elementOrder = original->getElementOrder();
  tracks.erase(found);
  const size_t at = std::min<size_t>(n, tracks.size());
  tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(at), result);
  result->clipInfo.clipTrackNumber = static_cast<unsigned>(at);
  // A copy made here: a close without saving takes it away unless a saved
  // project file names it.
  addedSinceSave.push_back(result->getFirstSourceFile());
  result->setDSPState(dspState);
  result->setElementOrder(elementOrder);
  result->unsavedSettings = original->unsavedSettings;
  if (sourceCurrent) {
    result->clipInfo.selectedModule = original->clipInfo.selectedModule;
    result->setUIState(original->getUIState());
  }
  result->readySignal.connect(this, [this]() { selectPendingTrack(false); });
  // The set holds the current track's settings already.
  if (sourceCurrent || (selectedAtStart.valid() && selectedAtStart.get() == at))
    selectTrack(static_cast<unsigned>(at), !sourceCurrent);
  engine.tracksChanged();
}

void TavroProject::giveUpResampledTrack(const String& originalName, const TrackPtr& result) {
  auto found = findTrackByOriginalName(originalName);
  const TrackPtr flagged = result ? result : (found != tracks.end() ? *found : TrackPtr());
  if (!flagged || !flagged->resamplePending) {
    engine.restorePreviousSampleRate();
    return;
  }
  if (found == tracks.end()) return;
  // The track found by its file is the one that closes, whatever its
  // (possibly stale) number says.
  const TrackPtr track = *found;
  tracks.erase(found);
  // The file it was to play from is no track's now.
  std::vector<Util::FilePath> files = track->getSourceFiles().files;
  files.push_back(track->getOriginalFilePath());
  track->requestClose();
  engine.tracksChanged();
  removeUnneededFiles(files);
}

bool TavroProject::ExportAudio(AudioEngine::TavroExportState exportState, bool tag,
                               AudioEngine::TavroFileTagState tagState) {
  if (exportState.filename.Length() > kMaxExportNameBytes) {
    exportNameTooLong();
    return false;
  }
  if (tracks.empty()) {
    exportRefused(String("The project has no track to export."));
    return false;
  }
  // Nothing is exported into a project folder that went: the export would
  // make it again on the disk below.
  const Util::FolderPath projectFolder = getProjectFolder();
  const bool intoProject = !projectFolder.IsEmpty() &&
                           exportState.savePath.GetPathString().StartsWith(projectFolder.GetPathString());
  if (intoProject && !Util::Dir(projectFolder).Exists()) {
    AppLog::writef("export", "refused: the project folder %s is gone", projectFolder.GetPathString().CStr());
    exportRefused(describeGoneFolder(projectFolder));
    return false;
  }
  // Nor into a folder of the user's that went, or the path above it.
  if (!intoProject && isGoneLocation(exportState.savePath)) {
    AppLog::writef("export", "refused: the folder %s is gone", exportState.savePath.GetPathString().CStr());
    exportRefused(describeGoneLocation(exportState.savePath));
    return false;
  }
  // The task's own state turns Finished on its worker, before the project
  // hears it: the export runs until its finish (and tagging) reached here.
  if (exportRunning && !runningExport.expired()) return false;

  // A track still opening or being converted to the project's rate holds no
  // audio the export can read: it would be written short, silent or not at
  // all while the export reports it done.
  const auto refuseUnready = [this](const TrackPtr& track) {
    Util::FilePath file = track->getOriginalFilePath();
    if (file.IsEmpty()) file = track->getFirstSourceFile();
    const String name = file.IsEmpty() ? String("A track") : String("\"%1\"").Arg(file.GetFileName());
    AppLog::writef("export", "refused: %s is not ready", name.CStr());
    exportRefused(String("%1 is still being prepared at the project's sample rate. Export again once it is ready.")
                      .Arg(name));
    return false;
  };
  if (exportState.exportAllTracks) {
    for (const TrackPtr& track : tracks)
      if (track && !track->isReady()) return refuseUnready(track);
  } else if (!getSelectedTrack().valid() && pendingSelection.valid() && pendingSelection.get() < tracks.size() &&
             tracks[pendingSelection.get()] && !tracks[pendingSelection.get()]->isReady()) {
    return refuseUnready(tracks[pendingSelection.get()]);
  }

  captureTrackState();

  std::vector<ExportJob> jobs;
  const String folder = exportState.savePath.GetPathString();
  if (exportState.exportAllTracks) {
    for (size_t i = 0; i < tracks.size(); ++i) {
      const unsigned k = static_cast<unsigned>(i + 1);
      String prefix;
      if (exportState.writeTrackNumbers) prefix = String(k <= 9 ? "0%1 " : "%1 ").Arg(k);
      const String base = tracks[i]->getFirstSourceFile().GetFileNameWithoutExtension();
      const String name = exportState.appendTextBeforeName ? prefix + exportState.appendText + base
                                                     : prefix + base + exportState.appendText;
      jobs.push_back(ExportJob{tracks[i], Util::FilePath(folder + name + "." + exportState.extension)});
    }
  } else {
    // Without a current track of the project no track holds the settings
    // the user hears: another track's stored ones are not exported instead.
    const checked_value<unsigned> selected = getSelectedTrack();
    if (!selected.valid() || selected.get() >= tracks.size()) {
      AppLog::write("export", "refused: no track of the project is the current one");
      exportRefused(String("No track is selected. Select the track to export, or export all tracks."));
      return false;
    }
    jobs.push_back(ExportJob{tracks[selected.get()], Util::FilePath(folder + exportState.filename)});
  }
  // Never from a file that is not the one its track was opened with: the
  // render reads the file as it is now (cut, it is silent past the cut).
  std::vector<TrackPtr> exported;
  for (const ExportJob& job : jobs) exported.push_back(job.track);
  if (tellChangedTrackFiles(exported, TrackFileUse::Export)) return false;
  exportList = jobs;

  // The device stays closed until the export has ended: its worker runs the
  // export's elements, which the audio thread would run at the same time.
  engine.beginExport();
  engine.setElementsBypassed(true);
  // The export's own chain needs the room of the engine's list.
  engine.withdrawLiveElements();

  Tasks::ExportAudioTask::Config settings;
  settings.engine = engine.getEngine();
  settings.pluginInstantiator = &pluginInstantiator;
  settings.sampleRate = exportState.sampleRate;
  settings.bitDepth = exportState.bitDepth;
  settings.bitRate = exportState.bitRate;
  settings.format = exportState.format;
  settings.supportFilesFolder = exportState.supportFilesFolder;

  Tasks::ExportAudioTask::TrackList taskJobs;
  for (const ExportJob& job : exportList) taskJobs.emplace_back(job.track, job.target);
  std::shared_ptr<Tasks::ExportAudioTask> task = std::make_shared<Tasks::ExportAudioTask>(taskJobs, settings);
  AudioEngine::AudioEngine* front = &engine;
  task->setInsertElementFunction(
      [front](DSP::Element* element, unsigned index) { return front->insertExportElement(element, index); });
  task->setRemoveElementFunction(
      [front](Vodove::ElementPlugin* wrapper, unsigned index) { front->removeExportElement(wrapper, index); });
  task->setDitherEnabled(exportState.ditherEnabled);
  // No export replaces the audio of any of the project's tracks.
  for (const TrackPtr& track : tracks) {
    if (!track) continue;
    task->addKeptFile(track->getFirstSourceFile());
    task->addKeptFile(track->getOriginalFilePath());
  }

  const std::weak_ptr<Tasks::ExportAudioTask> weak = task;
  exportCancelConnection = exportCancelRequested.connect(this, [weak]() {
    if (std::shared_ptr<Tasks::ExportAudioTask> t = weak.lock()) t->setOverwriteChoice(Tasks::ExportAudioTask::kSkip);
  });
  exportAnswerConnection = exportQuestionAnswered.connect(this, [weak](bool yes) {
    if (std::shared_ptr<Tasks::ExportAudioTask> t = weak.lock()) t->setOverwriteChoice(yes ? Tasks::ExportAudioTask::kReplace : Tasks::ExportAudioTask::kNumberedName);
  });

  for (const ExportJob& job : exportList) noteWrittenFolder(job.target.GetFolder());
  exportRunning = true;
  runningExport = task;
  taskMaster.addTask(task);
  exportTaskStarted(std::static_pointer_cast<Tasks::TavroTask>(task));
  const std::shared_ptr<AudioEngine::TavroFileTagState> tags =
      std::make_shared<AudioEngine::TavroFileTagState>(tagState);
  taskMaster.getStateChangedSignal(task->getID())
      .connect(this, [this, weak, tag, tags](Tasks::State, Tasks::State newState) {
        onExportStateChanged(weak, tag, tags, newState);
      });
  return true;
}

void TavroProject::onExportStateChanged(const std::weak_ptr<Tasks::ExportAudioTask>& weak, bool tag,
                                        const std::shared_ptr<AudioEngine::TavroFileTagState>& tagState,
                                        Tasks::State newState) {
  const std::shared_ptr<Tasks::ExportAudioTask> task = weak.lock();
  if (newState == Tasks::State::Finished) {
    exportCancelConnection.disconnect();
    exportAnswerConnection.disconnect();
    if (task && tag)
      tagAudioFiles(*tagState, task->getExportedFiles());
    else
      endExportBypass();
  } else if (newState == Tasks::State::Paused) {
    if (task && task->isWaitingForAnswer()) exportFileExists(task->getCurrentOutput().get());
  }
}

bool TavroProject::tagAudioFiles(AudioEngine::TavroFileTagState tagState, std::vector<Util::FilePath> files) {
  std::shared_ptr<Tasks::TagFileTask> task = std::make_shared<Tasks::TagFileTask>(files, tagState);
  if (exportRunning) runningExport = task;
  taskMaster.addTask(task);
  exportTaskStarted(std::static_pointer_cast<Tasks::TavroTask>(task));
  taskMaster.getStateChangedSignal(task->getID()).connect(this, [this](Tasks::State, Tasks::State newState) {
    onTagStateChanged(newState);
  });
  return true;
}

void TavroProject::onTagStateChanged(Tasks::State newState) {
  if (newState == Tasks::State::Finished) endExportBypass();
}

void TavroProject::endExportBypass() {
  exportRunning = false;
  // The list is the running export's: kept on, it would hold its tracks
  // after their removal.
  exportList.clear();
  engine.endExport();
  engine.setTrackMuteSolo(getSelectedTrack().get(), false, true, true);
  engine.setElementsBypassed(false);
  engine.restoreLiveElements();
}

void TavroProject::removeTrack(unsigned index) {
  if (index >= tracks.size()) return;
  trackRemoving();
  const TrackPtr track = tracks[index];
  tracks.erase(tracks.begin() + index);
  if (tracks.empty()) {
    // The project without tracks stands before the removal is told: no
    // current track and the modules at their defaults, so that what starts
    // from the state in place (the next track's history) holds nothing of
    // the removed track.
    if (engine.getCurrentTrackShared() == track) engine.setCurrentTrack(TrackPtr());
    if (isUntitled(state)) engine.adoptNextFileRate = true;
    dsp.resetToDefaults();
  }
  trackRemovedAt(index);
  if (track) track->requestClose();
  engine.tracksChanged();
  markModified();
  removeUnusedSnapshotFiles();
  Util::ReturnFreedPagesAfter(Util::FreedPages::TrackRemoved);
}

void TavroProject::moveTrack(unsigned from, unsigned to) {
  if (from == to || from >= tracks.size() || to >= tracks.size()) return;
  trackMoved(from, to);
  const TrackPtr track = tracks[from];
  tracks.erase(tracks.begin() + from);
  tracks.insert(tracks.begin() + to, track);
  const bool wasPlaying = engine.isPlaying();
  if (wasPlaying) engine.pause();
  engine.resetElements();
  renumberTracks();
  if (engine.getCurrentTrack()) engine.setTrackMuteSolo(to, false, true, true);
  if (wasPlaying) engine.play();
  markModified();
}

void TavroProject::markTrackRemoved(std::shared_ptr<Controller::TavroClipController> track) {
  if (!track || !track->clipInfo.originalFilePath.valid()) return;
  const Util::FilePath original = track->getOriginalFilePath();
  if (original.IsEmpty() || original.GetFileName().IsEmpty()) return;
  removedSinceSave.push_back(original);
  // A copy it plays beside its original (resampled) is its own too.
  for (const Util::FilePath& played : track->getSourceFiles().files)
    if (played != original && played.GetFolder() == original.GetFolder()) removedSinceSave.push_back(played);
}

namespace {

// Two tracks may play one file: an import reuses a file of the same name that
// holds the same bytes. A file is kept when it is the same file on disk as
// one of the kept paths.
bool isKeptFile(const Util::FilePath& file, const std::vector<Util::FilePath>& kept) {
  struct stat st {};
  if (::stat(file.GetPathString().CStr(), &st) != 0) return false;
  for (const Util::FilePath& other : kept) {
    struct stat ot {};
    if (!other.IsEmpty() && ::stat(other.GetPathString().CStr(), &ot) == 0 && ot.st_dev == st.st_dev &&
        ot.st_ino == st.st_ino)
      return true;
  }
  return false;
}

// The audio files that the state files in a project folder name, in its
// "Imported Audio Files". An untitled project's file, never written, names
// none; nor does a file that does not read.
std::vector<Util::FilePath> filesNamedByStateFiles(const Util::FolderPath& folder) {
  std::vector<Util::FilePath> files;
  if (folder.IsEmpty()) return files;
  std::vector<String> names;
  try {
    Util::Dir(folder).GetFileNames(names, String("*.tvn"), false);
  } catch (const Util::Exception::FileIO&) {
    return files;
  }
  const Util::FolderPath imported = folder.GetSubFolder(TavroProject::getImportedAudioFolderName());
  for (const String& name : names) {
    TavroStateFile saved;
    if (!saved.read(folder.GetFilePath(name))) continue;
    for (const OpenClipRecord& record : saved.getOpenClips())
      for (const String& file : {record.clipPath, record.originalFilename})
        if (!file.IsEmpty()) files.push_back(imported.GetFilePath(file));
  }
  return files;
}

// The snapshot identifiers that the state files in a project folder name,
// in their tracks' settings and their own.
void addSnapshotsNamedByStateFiles(const Util::FolderPath& folder, std::set<std::string>& names) {
  if (folder.IsEmpty()) return;
  std::vector<String> files;
  try {
    Util::Dir(folder).GetFileNames(files, String("*.tvn"), false);
  } catch (const Util::Exception::FileIO&) {
    return;
  }
  for (const String& name : files) {
    TavroStateFile saved;
    if (!saved.read(folder.GetFilePath(name))) continue;
    names.insert(snapshotIdentifierOf(saved.getDSPState()).StdString());
    for (const OpenClipRecord& record : saved.getOpenClips())
      names.insert(snapshotIdentifierOf(record.dspState).StdString());
  }
}

// Removes each file unless it is kept; an empty path is passed over, and a
// file that cannot be removed does not stop the others.
void removeFiles(const std::vector<Util::FilePath>& files, const std::vector<Util::FilePath>& kept) {
  for (const Util::FilePath& file : files) {
    if (file.IsEmpty() || file.GetFileName().IsEmpty()) continue;
    if (isKeptFile(file, kept)) continue;
    try {
      Util::File(file).Remove(true);
    } catch (const Util::Exception::FileIO&) {
      // Left on disk; the next file is still removed.
    }
  }
}

}  // namespace

void TavroProject::deleteRemovedTrackFiles() {
  const std::vector<Util::FilePath> list = std::move(removedSinceSave);
  removedSinceSave.clear();
  removeUnneededFiles(list);
}

void TavroProject::removeUnneededFiles(const std::vector<Util::FilePath>& list) {
  if (heldElsewhere) return;
  // The tracks that stay, and every state file of the folder, still need
  // their files.
  std::vector<Util::FilePath> kept = filesNamedByStateFiles(getProjectFolder());
  for (const TrackPtr& track : tracks) {
    if (!track) continue;
    for (const Util::FilePath& played : track->getSourceFiles().files) kept.push_back(played);
    kept.push_back(track->getOriginalFilePath());
  }
  // Only the project's own audio: a file elsewhere is the user's.
  const std::string folder = getProjectFolder().GetPathString().StdString();
  std::vector<Util::FilePath> own;
  for (const Util::FilePath& file : list)
    if (!folder.empty() && file.GetPathString().StdString().compare(0, folder.size(), folder) == 0) own.push_back(file);
  removeFiles(own, kept);
}

void TavroProject::deleteAddedTrackFiles() {
  const std::vector<Util::FilePath> list = std::move(addedSinceSave);
  addedSinceSave.clear();
  // Files in a folder another instance holds may be its unsaved imports.
  if (heldElsewhere) return;
  removeFilesNoStateFileNames(getProjectFolder(), list);
}

void TavroProject::removeFilesNoStateFileNames(const Util::FolderPath& folder, const std::vector<Util::FilePath>& files) {
  removeFiles(files, filesNamedByStateFiles(folder));
}

unsigned TavroProject::removeAbandonedSnapshotTemporaries(const Util::FolderPath& folder) {
  // The temporaries of SafeFileWrite::WriteThrough for the files, and
  // "<file>.tmp" as earlier versions wrote them; a running writer holds
  // either locked until it has its name.
  const std::string suffix = DSP::Meter::Snapshot::Snapshot::kSuiteStateFileSuffix;
  const std::string earlier = suffix + ".tmp";
  auto endsWith = [](const std::string& name, const std::string& tail) {
    return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  return Util::SafeFileWrite::RemoveUnheldFiles(folder.GetPathString().StdString(), [&](const std::string& name) {
    return endsWith(name, earlier) || endsWith(Util::SafeFileWrite::TemporaryTarget(name), suffix);
  });
}

void TavroProject::removeUnusedSnapshotFiles() {
  const Util::FolderPath folder = getProjectFolder();
  if (folder.IsEmpty() || heldElsewhere) return;
  std::set<std::string> names;
  addSnapshotsNamedByStateFiles(folder, names);
  for (const TrackPtr& track : tracks)
    if (track) names.insert(snapshotIdentifierOf(track->clipInfo.dspState).StdString());
  for (const MissingTrack& missing : missingTracks) names.insert(snapshotIdentifierOf(missing.record.dspState).StdString());
  for (const std::vector<uint8_t>* kept : {&waitingState, &carriedState})
    names.insert(snapshotIdentifierOf(*kept).StdString());
  // The live settings are a track's while their track is still here.
  const Controller::TavroClipController* current = engine.getCurrentTrack();
  if (std::any_of(tracks.begin(), tracks.end(), [current](const TrackPtr& t) { return t.get() == current; }))
    names.insert(dsp.getSnapshotIdentifier().StdString());

  std::string support = folder.GetSubFolder(getImportedAudioFolderName())
                            .GetSubFolder(getSupportFilesFolderName())
                            .GetPathString()
                            .StdString();
  if (support.empty()) return;
  if (support.back() != '/') support += '/';
  const std::string suffix = DSP::Meter::Snapshot::Snapshot::kSuiteStateFileSuffix;
  std::vector<std::string> unused;
  if (DIR* dir = ::opendir(support.c_str())) {
    while (const struct dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      const std::string id = name.substr(0, name.size() - suffix.size());
      // The suite's shared file has no identifier, and files of other names
      // are not these.
      if (DSP::Meter::Snapshot::Snapshot::IsIdentifier(String(id.c_str())) && names.count(id) == 0)
        unused.push_back(name);
    }
    ::closedir(dir);
  }
  for (const std::string& name : unused) {
    struct stat st {};
    const std::string path = support + name;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
  }
}

}  // namespace TavroApp
