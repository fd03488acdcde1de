/*
 * Keeps the set of open tracks and takes each one from open request to removal. openClip lets the
 * opener prepare a session folder, adds a track for it and starts a task whose end comes back
 * through finishOpen. That either marks the track ready or goes to openFailed, which undoes
 * folder, clip and track. Closing a track that has a clip takes two steps: closeClipController
 * drops it from the set and posts the clip's removal, and onClipRemoved deletes the folder once
 * the engine reports back. pendingOpeners and pendingRemovals bridge these gaps, so an entry must
 * go in before the work that will look for it.
 */
#include "app/clips/ClipSet.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "TsAudio/Audio/Decode/Factory.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/SystemInfo.h"
#include "Vodove/Clip.h"
#include "Vodove/DiskReader.h"
#include "Vodove/Engine.h"
#include "app-frame/Task.h"
#include "app-frame/TaskMaster.h"
#include "app/clips/ClipController.h"
#include "app/clips/ClipOpener.h"
#include "app/clips/SessionFolder.h"
#include "app/clips/TavroClipController.h"

namespace Controller {

namespace {

std::atomic<unsigned> g_nextClipId{0};

constexpr int32_t kSessionFolderAttempts = 10000;

// The mono format of an audio file, or false when it has none readable.
bool readMonoFormat(const Util::FilePath& path, uint32_t& rate, uint32_t& frames) {
  bool compressed = false;
  int32_t type = 0;
  if (!Audio::Decode::ProbeFormat(path, &compressed, &type, true)) return false;
  std::shared_ptr<Audio::Decode::Stream> stream = Audio::Decode::OpenDecoder(path);
  if (!stream) return false;
  try {
    // Sync and GetLength may throw on a damaged file, hence the try. The outputs count only on a
    // true return: rate may already be set when GetLength throws.
    const Audio::StreamFormat format = stream->Sync();
    if (format.numChannels != 1) return false;
    rate = format.sampleRate;
    frames = stream->GetLength();
  } catch (const ::Exception::Base&) {
    // A bad format, or a file error while reading the header.
    return false;
  }
  return true;
}

}  // namespace

ClipSet::ClipSet(Vodove::Engine* engine, Tasks::TaskMaster* taskMaster) : engine(engine), taskMaster(taskMaster) {
  // Removal is reported through this signal, so a track's session folder outlives
  // closeClipController until the engine has let go of the clip.
  if (engine) engine->clipRemoved.connect(this, [this](unsigned id) { onClipRemoved(id); });
}

ClipSet::~ClipSet() {
  for (const StartedTask& started : startedTasks) {
    const std::shared_ptr<Tasks::Task> task = started.task.lock();
    if (!task) continue;
    // A queued task ends here; a running or paused one stops at its next
    // checkpoint.
    task->cancelAndWake();
    while (task->getState() != Tasks::State::Finished) std::this_thread::yield();
    // A task that ended on a worker has its end still on the way to this
    // thread, where it would find nobody: its clip goes back to the engine.
    const std::shared_ptr<ClipOpener> opener = started.opener.lock();
    auto* results = dynamic_cast<Tasks::ClipOpenerTaskConcept*>(task.get());
    // An opener no longer in pendingOpeners has been through finishOpen or openFailed, so its clip
    // is already dealt with. For the others, a clip that the task holds but the opener does not is
    // posted here; openFailed below posts the one the opener does hold.
    if (!opener || !pendingOpeners.count(opener) || !results) continue;
    const std::shared_ptr<Vodove::Clip> clip = results->getClip();
    if (clip && clip != opener->getClip()) PostClipRemoval(engine, clip->getId());
  }
  // Openings still pending fail: their folders are removed (or marked).
  const std::set<std::shared_ptr<ClipOpener>> openers = pendingOpeners;
  // Iterates over a copy, because openFailed erases from pendingOpeners. The loop after it ends
  // because onClipRemoved erases the entry it is given.
  for (const std::shared_ptr<ClipOpener>& opener : openers) ClipSet::openFailed(opener, nullptr);
  while (!pendingRemovals.empty()) onClipRemoved(pendingRemovals.begin()->first);
}

std::set<ClipSet::Track> ClipSet::getClipControllers() const { return clipControllers; }

ClipSet::Track ClipSet::openNewClip(int channels, float sampleRate) {
  return openClip(std::make_shared<NewClipOpener>(this, channels, checked_value<String>(), sampleRate));
}

ClipSet::Track ClipSet::open(const std::shared_ptr<ClipOpener>& opener) { return openClip(opener); }

ClipSet::Track ClipSet::openAudioFile(const Util::FilePath& path) {
  return openClip(std::make_shared<AudioFileClipOpener>(this, path));
}

Vodove::Engine* ClipSet::getEngine() const { return engine; }

void ClipSet::closeAll() {
  // Works on a copy, since a close request can come straight back through closeRequestedSignal to
  // closeClipController, which erases from clipControllers. With no track open, allClosedSignal is
  // sent at once; otherwise it follows from closing the last track.
  const std::set<Track> tracks = clipControllers;
  if (tracks.empty()) {
    allClosedSignal();
    return;
  }
  for (const Track& track : tracks) track->requestClose();
}

void ClipSet::closeAllExcept(const Track& kept) {
  if (!kept) return;
  const std::set<Track> tracks = clipControllers;
  for (const Track& track : tracks)
    if (track != kept) track->requestClose();
}

void ClipSet::emitRequest() { requestSignal(); }

bool ClipSet::findSplitStereoPair(Util::FilePath& path, Util::FilePath& partner) const {
  const String name = path.GetFileName();
  const Util::FolderPath folder = path.GetFolder();
  // Finds the last dot, so only the final extension is split off. "Take.L.wav" gives stem
  // "Take.L", extension "wav" and stemCut "Take", and its partner becomes "Take.R.wav".
  const checked_value<unsigned> dot = [&name] {
    checked_value<unsigned> last;
    for (checked_value<unsigned> at = name.Find('.'); at.valid(); at = name.Find('.', at.get() + 1)) last = at;
    return last;
  }();
  const String stem = dot.valid() ? name.Left(dot.get()) : name;
  const String extension = dot.valid() ? name.Mid(dot.get() + 1) : String();
  const String stemCut = stem.Length() >= 2 ? stem.Left(stem.Length() - 2) : String();
  auto inFolder = [&folder](const String& file) { return folder.GetFilePath(file); };

  Util::FilePath left, right;
  if (dot.valid() && stem.EndsWith(".L", false)) {
    left = path;
    right = inFolder(stemCut + ".R." + extension);
  } else if (dot.valid() && stem.EndsWith(".R", false)) {
    left = inFolder(stemCut + ".L." + extension);
    right = path;
  } else if (name.EndsWith(".L", false)) {
    left = path;
    right = inFolder(stem + ".R");
  } else if (name.EndsWith(".R", false)) {
    left = inFolder(stem + ".L");
    right = path;
  } else if (dot.valid() && stem.EndsWith(".1", false)) {
    left = path;
    right = inFolder(stemCut + ".2." + extension);
  } else if (dot.valid() && stem.EndsWith(".2", false)) {
    left = inFolder(stemCut + ".1." + extension);
    right = path;
  } else {
    return false;
  }

  // The cheap existence test comes before any decoding. path and partner are assigned only after
  // all checks have passed, so a false return leaves the caller's values alone.
  if (!Util::File(left).Exists() || !Util::File(right).Exists()) return false;
  uint32_t leftRate = 0, leftFrames = 0, rightRate = 0, rightFrames = 0;
  if (!readMonoFormat(left, leftRate, leftFrames) || !readMonoFormat(right, rightRate, rightFrames)) return false;
  if (leftRate != rightRate || leftFrames != rightFrames) return false;
  path = left;
  partner = right;
  return true;
}

unsigned ClipSet::getPendingRemovalCount() const { return unsigned(pendingRemovals.size()); }

ClipSet::Track ClipSet::openClip(std::shared_ptr<ClipOpener> opener) {
  if (!opener) return nullptr;
  // createSessionFolder fills this in when it fails. It is cleared first so that the message below
  // cannot quote the reason of an earlier opening.
  sessionFolderFailure = String();
  if (!opener->prepare()) {
    if (!opener->getFilePath().IsEmpty())
      openFailedSignal(opener->getFilePath(),
                       String("its working folder in \"") + Util::Path::GetTempFolder().GetPathString() +
                           "\" could not be made" +
                           (sessionFolderFailure.IsEmpty() ? String() : String(": ") + sessionFolderFailure));
    openFailed(opener, nullptr);
    return nullptr;
  }
  const std::shared_ptr<Model::SessionFolder> folder = opener->getSessionFolder();
  if (!folder || !folder->exists()) return nullptr;
  Track track = createClipController(folder);
  if (!track) {
    openFailed(opener, nullptr);
    return nullptr;
  }
  const unsigned clipNumber = nextClipId();
  const Util::FilePath file = opener->getFilePath();
  if (!file.IsEmpty()) {
    SourceFiles files;
    files.files.push_back(file);
    files.kind = 1;
    track->setSourceFiles(files, Util::FilePath());
  }
  // The track joins the set before its clip exists, so listeners of addedSignal can see a track
  // that is still opening. finishOpen accepts only tracks found in the set, so this must come
  // before the task or the direct finish below.
  addClipController(track);

  std::shared_ptr<Tasks::Task> task = opener->createTask(track, clipNumber, track->clipGroup.value_or(0));
  const std::weak_ptr<ClipOpener> weakOpener = opener;
  const std::weak_ptr<ClipController> weakTrack = track;
  if (!task) {
    if (opener->wasCancelled()) {
      openFailed(opener, track);
      return nullptr;
    }
    // Without a task and without a cancel there is nothing to wait for: the opening is finished
    // right here, and the null task tells finishOpen to skip the result code.
    return finishOpen(weakOpener, weakTrack, nullptr) ? track : nullptr;
  }
  // The callback takes a raw pointer and weak references, so that the task's own signal does not
  // keep the task, opener or track alive.
  Tasks::Task* raw = task.get();
  task->getFinishedSignal().connect(this,
                                    [this, weakOpener, weakTrack, raw] { finishOpen(weakOpener, weakTrack, raw); });
  // Holds the opener until finishOpen or openFailed erases it, so weakOpener can still be locked
  // when the task ends. It also lets closeClipController recognise a track that is still opening.
  pendingOpeners.insert(opener);
  startTask(task, opener, track);
  return track;
}

Util::FolderPath ClipSet::createSessionFolder(const checked_value<String>& name) {
  // An absent name falls back to the first free untitled one. On failure the reason lands in
  // sessionFolderFailure, from where openClip puts it into its message.
  const String base = name.valid() ? name.get() : getUntitledName();
  return Model::SessionFolder::createUniqueFolder(base, kSessionFolderAttempts, &sessionFolderFailure);
}

String ClipSet::getUntitledName() const {
  const std::set<Track> tracks = clipControllers;
  const size_t n = tracks.size();
  for (size_t k = 1;; ++k) {
    // With n tracks at most n names are taken, so one of the first n + 1 candidates is free and
    // the search ends. For tracks named "Untitled" and "Untitled 3", k = 1 is taken and k = 2
    // yields "Untitled 2".
    if (k > n + 1) return String("Untitled");
    const String candidate = k == 1 ? String("Untitled") : String("Untitled %1").Arg(unsigned(k));
    bool taken = false;
    for (const Track& track : tracks)
      if (track->getDisplayName() == candidate) {
        taken = true;
        break;
      }
    if (!taken) return candidate;
  }
}

void ClipSet::addClipController(const Track& track) {
  if (!track) return;
  clipControllers.insert(track);
  const std::weak_ptr<ClipController> weak = track;
  // The weak reference keeps the track from owning itself through its own signal.
  track->closeRequestedSignal.connect(this, [this, weak] { closeClipController(weak); });
  addedSignal(track);
  changedSignal();
}

void ClipSet::removeClipController(const Track& track) {
  // A track that is not in the set is ignored without signals, so openFailed may pass one that the
  // user has closed meanwhile. Listeners are called after the erase and so see the set without it.
  auto it = clipControllers.find(track);
  if (it == clipControllers.end()) return;
  clipControllers.erase(it);
  removedSignal(track);
  changedSignal();
}

bool ClipSet::finishOpen(const std::weak_ptr<ClipOpener>& weakOpener, const std::weak_ptr<ClipController>& weakTrack,
                         Tasks::Task* task) {
  const std::shared_ptr<ClipOpener> opener = weakOpener.lock();
  const Track track = weakTrack.lock();
  // A track closed while it opened has left the set: it takes no clip.
  bool ok = track && opener && clipControllers.count(track) && opener->getClip();
  if (task && track && opener && clipControllers.count(track) && !opener->getFilePath().IsEmpty()) {
    // A file that could not be read is told; a cancel is not.
    using Result = Tasks::ClipOpener::OpenResult;
    auto* results = dynamic_cast<Tasks::ClipOpenerTaskConcept*>(task);
    const Result result = results ? results->getResult() : Result();
    const bool failed = result.code != Result::Opened && result.code != Result::NothingToDo &&
                        result.code != Result::CancelledWhileDecoding && result.code != Result::CancelledAfterAdding;
    if (failed)
      openFailedSignal(opener->getFilePath(), result.message.IsEmpty() ? String("it could not be read")
                                                                       : result.message.Trimmed());
  }
  // A task may leave a clip behind and still not have succeeded, so with a task only the Opened
  // code lets the opening go on.
  if (ok && task) {
    auto* results = dynamic_cast<Tasks::ClipOpenerTaskConcept*>(task);
    ok = results && results->getResult().code == Tasks::ClipOpener::OpenResult::Opened;
  }
  // The order matters: handOverClip runs only when every earlier check holds, and the track must
  // then really have the clip. Any false here leads to openFailed below.
  ok = ok && opener->providesClip() && opener->handOverClip(track) && track->getClip();
  if (ok) {
    pendingOpeners.erase(opener);
    auto* results = task ? dynamic_cast<Tasks::ClipOpenerTaskConcept*>(task) : nullptr;
    const checked_value<uint64_t> declared = results ? results->getResult().declaredFrames : checked_value<uint64_t>();
    const checked_value<float> rate = track->getSampleRate();
    const checked_value<uint64_t> held = track->getLengthInSamples();
    const Util::FilePath file = opener->getFilePath();
    markClipReady(track, opener);
    // Both lengths are in samples and are divided by the rate for the signal. With 441000
    // declared, 220500 held and a rate of 44100, listeners get 5.0 and 10.0 seconds.
    if (declared.valid() && rate.valid() && rate.get() > 0.0f && held.valid() && held.get() < declared.get())
      openedShortSignal(file, double(held.get()) / double(rate.get()), double(declared.get()) / double(rate.get()));
    return true;
  }
  openFailed(opener, track);
  return false;
}

void ClipSet::openFailed(const std::shared_ptr<ClipOpener>& opener, const Track& track) {
  if (opener) {
    // A clip the engine made for this opening that no track took over (the
    // track went away meanwhile) would hold its engine slot for good.
    const std::shared_ptr<Vodove::Clip> clip = opener->getClip();
    if (clip && (!track || track->getSharedClip() != clip)) PostClipRemoval(engine, clip->getId());
    if (const std::shared_ptr<Model::SessionFolder> folder = opener->getSessionFolder()) {
      // A folder under recovery holds earlier work, so it is renamed and kept, while an ordinary
      // one is deleted.
      if (folder->isRecovering())
        markRecoveryFailed(folder);
      else
        folder->remove();
    }
    pendingOpeners.erase(opener);
  }
  if (track) removeClipController(track);
}

void ClipSet::startTask(const std::shared_ptr<Tasks::Task>& task, const std::shared_ptr<ClipOpener>& opener,
                        const Track&) {
  // Drops entries whose task is gone, so the list does not grow with every opening. The weak
  // references leave the lifetime of tasks to others.
  startedTasks.erase(std::remove_if(startedTasks.begin(), startedTasks.end(),
                                    [](const StartedTask& t) { return t.task.expired(); }),
                     startedTasks.end());
  startedTasks.push_back(StartedTask{task, opener});
  if (taskMaster) taskMaster->addTask(task);
}

void ClipSet::closeClipController(const std::weak_ptr<ClipController>& weak) {
  const Track track = weak.lock();
  if (!track) return;
  // A track already closed, or whose opening failed, is no longer ours: its
  // folder is pending, kept, or may now be another track's of that name.
  if (!clipControllers.count(track)) return;
  removeClipController(track);
  const std::shared_ptr<Vodove::Clip> clip = track->getSharedClip();
  const Util::FilePath file = track->getFilePath();
  if (clip) {
    const checked_value<int32_t> id = clip->getId();
    const unsigned key = unsigned(id.value_or(0));
    // Registered before PostClipRemoval, so that onClipRemoved finds the entry however soon the
    // report comes. The entry also keeps the track alive until then, and records whether the
    // folder is to be deleted.
    pendingRemovals.emplace(key, PendingRemoval{track, !track->keepsSessionFolder()});
    clip->closeSource();
    track->close();
    PostClipRemoval(engine, id);
    if (!file.IsEmpty()) {
      try {
        Util::File(file).Remove(true);
      } catch (const Util::Exception::FileIO&) {
      }
    }
  } else {
    // A track still opening keeps its folder until its opening has failed
    // (it now must): deleted here, the name could go to another track first.
    const std::shared_ptr<Model::SessionFolder> folder = track->getSessionFolder();
    // Matches by folder object; a track without a folder matches nothing. When the pending task
    // ends, finishOpen no longer finds the track in the set and openFailed deals with the folder.
    const bool opening = std::any_of(pendingOpeners.begin(), pendingOpeners.end(),
                                     [&folder](const std::shared_ptr<ClipOpener>& opener) {
                                       return folder && opener->getSessionFolder() == folder;
                                     });
    if (!opening) track->removeSessionFolder();
  }
  // Sent only on this path: an opening that fails leaves through removeClipController, which does
  // not announce an empty set.
  if (clipControllers.empty()) allClosedSignal();
}

void ClipSet::markRecoveryFailed(const std::shared_ptr<Model::SessionFolder>& folder) {
  if (!folder) return;
  const Util::FolderPath path = folder->getPath();
  if (path.IsEmpty()) return;
  try {
    // The new name no longer ends in the session extension, so SessionFolder::removeAbandoned
    // passes it over. If the rename fails, the folder stays under its old name.
    Util::Dir(path).Rename(path.GetParentFolder().GetSubFolder(path.GetDisplayName() + "-recoveryfailed"));
  } catch (const Util::Exception::FileIO&) {
  }
}

void ClipSet::onClipRemoved(unsigned clipId) {
  auto it = pendingRemovals.find(clipId);
  if (it == pendingRemovals.end()) return;
  // Copied out before the erase, so the track lives until its folder is gone. Ids without an entry
  // belong to clips that were not closed through closeClipController and are ignored.
  const PendingRemoval entry = it->second;
  pendingRemovals.erase(it);
  if (entry.removeSessionFolder && entry.track) entry.track->removeSessionFolder();
}

void ClipSet::markClipReady(const Track& track, const std::shared_ptr<ClipOpener>&) {
  if (track) track->markReady();
}

ClipSet::Track ClipSet::createClipController(const std::shared_ptr<Model::SessionFolder>& folder) {
  Track track = std::make_shared<ClipController>();
  track->setSessionFolder(folder);
  track->clipGroup = 0u;
  return track;
}

unsigned ClipSet::nextClipId() { return g_nextClipId.fetch_add(1); }

TavroClipSet::TavroClipSet(Vodove::Engine* engine, Tasks::TaskMaster* taskMaster) : ClipSet(engine, taskMaster) {}

TavroClipSet::~TavroClipSet() = default;

// openClip reaches this through the virtual call. An override must set the session folder and
// clipGroup itself, as the base version is not called.
ClipSet::Track TavroClipSet::createClipController(const std::shared_ptr<Model::SessionFolder>& folder) {
  Track track = std::make_shared<TavroClipController>(TavroClipController::TavroClipInfo());
  track->setSessionFolder(folder);
  track->clipGroup = 0u;
  return track;
}

}  // namespace Controller
