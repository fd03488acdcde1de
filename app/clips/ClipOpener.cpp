/*
 * Turns open requests into engine clips and hands them to tracks. A request first makes its
 * session folder in prepare(), then createTask() either adds an empty clip at once or returns a
 * task that decodes and reads a file. When that task finishes, onTaskFinished() copies its results
 * into the request, and handOverClip() passes them to the track's controller. A failed task takes
 * its clip back out of the engine and deletes its temporary file. The order matters: the data
 * folder given to the engine comes from prepare(), and the clip exists only after createTask() or
 * its task is done.
 */
#include "app/clips/ClipOpener.h"

#include <new>

#include "TsAudio/Audio/Decode/Factory.h"
#include "TsBase/Util/Clock.h"
#include "TsBase/Util/ErrorTrail.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/File.h"
#include "Vodove/Clip.h"
#include "Vodove/ClipDecoder/ClipDecoder.h"
#include "Vodove/DiskReader.h"
#include "Vodove/Engine.h"
#include "app-frame/TaskHost.h"
#include "app/clips/ClipController.h"
#include "app/clips/ClipSet.h"
#include "app/clips/SessionFolder.h"

namespace Tasks {

namespace ClipOpener {

AudioFileOpenerTask::AudioFileOpenerTask(Controller::ClipSet* owner,
                                         const std::shared_ptr<Controller::ClipController>& track,
                                         const Util::FilePath& path, int clipNumber, int clipGroup, float weight)
    : TaskImpl(String("AudioFileOpenerTask"), weight),
      filePath(path),
      owner(owner),
      engine(owner ? owner->getEngine() : nullptr),
      controller(track),
      clipNumber(clipNumber),
      clipGroup(clipGroup) {
  setStatusText(String("Opening..."));
  // The result keeps its initial NothingToDo code here, unlike the refusals below, which record
  // why.
  if (track && track->getClip()) {
    cancel();
    return;
  }
  if (!Util::File(path).Exists()) {
    result.code = OpenResult::FileMissing;
    cancel();
    return;
  }
  bool compressed = false;
  int32_t format = 0;
  const checked_value<uint64_t> size = Util::File(path).GetSize();
  if (!Audio::Decode::ProbeFormat(path, &compressed, &format, true) || !size.valid()) {
    result.code = OpenResult::NotRecognised;
    cancel();
    return;
  }
  needsDecoding = compressed;
  // Twice the file's size stands in for the decoded size: a 10 MB file that needs decoding is put
  // at 20 MB, one the engine reads directly at 0.
  const uint64_t estimate = size.get() * 2;
  if (needsDecoding) {
    writeEstimate = estimate;
  } else {
    Util::FilePath left = path, partner;
    if (owner && owner->findSplitStereoPair(left, partner)) {
      // A split pair goes through decodeClip even when its files are uncompressed, since that call
      // takes both halves and writes one file.
      needsDecoding = true;
      writeEstimate = estimate;
    } else {
      writeEstimate = uint64_t(0);
    }
  }
  // Fetched during construction, so execute() need not go back to the session folder.
  if (track && track->getSessionFolder()) dataFolder = track->getSessionFolder()->getDataFolder();
}

AudioFileOpenerTask::~AudioFileOpenerTask() = default;

void AudioFileOpenerTask::execute() {
  // The task holds the track weakly, so a closed track is not kept alive by it. A track that
  // gained a clip in the meantime ends the task as NothingToDo.
  const std::shared_ptr<Controller::ClipController> track = controller.lock();
  if (track && track->getClip()) {
    result = OpenResult();
    return;
  }
  try {
    result = openAndRead();
  } catch (const std::bad_alloc&) {
    // Told as a file that could not be read; what the opening made goes below.
    result = OpenResult();
    result.code = OpenResult::ReadFailed;
    result.message = String("there is not enough memory to open it");
  }
  if (result.code == OpenResult::CancelledWhileDecoding || result.code == OpenResult::CancelledAfterAdding) cancel();
  // A clip the engine took for an opening that failed afterwards (a cancel
  // during the marker step, too many channels, unreadable header) would keep
  // its engine slot for good: take it out again.
  if (result.code != OpenResult::Opened && clip) {
    Controller::PostClipRemoval(engine, checked_value<int32_t>(clipNumber));
    clip.reset();
  }
  if (result.code != OpenResult::Opened && !tempFile.IsEmpty()) {
    try {
      Util::File file(tempFile);
      // A file that cannot be deleted must not replace the result already decided, so the
      // exception stops here.
      if (file.Exists()) file.Remove(false);
    } catch (const Util::Exception::FileIO&) {
    }
  }
}

OpenResult AudioFileOpenerTask::openAndRead() {
  OpenResult out;
  Util::FilePath path = filePath, partner;
  const bool pair = owner && owner->findSplitStereoPair(path, partner);
  ErrorTrail errors(String("AudioFileOpenerTask"));
  TaskHost host(this);

  checked_value<uint64_t> declared;
  if (needsDecoding) {
    int32_t fileKind = 0;
    uint32_t flags = 0;
    try {
      Vodove::decodeClip(errors, path, partner, tempFile, fileKind, flags, &host);
      if (flags & 2u) {
        // The declared length comes from the source file, as the decoded file only has the frames
        // that were found.
        std::shared_ptr<Audio::Decode::Stream> stream = Audio::Decode::OpenDecoder(path);
        if (stream && stream->Sync().numChannels > 0) declared = uint64_t(stream->GetDeclaredLength());
      }
    } catch (const ::Exception::Base& e) {
      errors.fail(e.getDescription(), OpenResult::ReadFailed, 0);
    }
    readerValue = fileKind;
    // Checked before the engine is given anything, so a cancel at this point leaves only the
    // temporary file to delete.
    if (isCancelled()) {
      out.code = OpenResult::CancelledWhileDecoding;
      return out;
    }
  }
  // The engine reads the decoded file if there is one, while the source list and the markers below
  // keep using the original path.
  const Util::FilePath toRead = tempFile.IsEmpty() ? path : tempFile;

  if (!errors.failed()) {
    Vodove::ClipParams params;
    params.errors = &errors;
    params.clipNumber = clipNumber;
    params.clipGroup = unsigned(clipGroup);
    // The engine writes the clip straight into the member, which is how execute() can find and
    // remove it if a later step fails.
    params.clip = &clip;
    params.readerValue = &readerValue;
    params.file = toRead;
    params.dataFolder = dataFolder;
    if (engine) {
      engine->addFileClip(params);
    } else {
      errors.fail(String("No engine"), 1, 0);
    }
    // Without a clip the source list is emptied too, so nobody takes these files for an opened
    // track's.
    if (!clip) {
      out.code = OpenResult::NotRecognised;
      out.message = errors.failureText();
      sourceFiles = Controller::SourceFiles();
      return out;
    }
  }

  sourceFiles = Controller::SourceFiles();
  sourceFiles.files.push_back(path);
  sourceFiles.kind = 1;
  if (pair) {
    sourceFiles.files.push_back(partner);
    sourceFiles.kind = 2;
  }

  if (errors.failed()) {
    const int kind = errors.kind().value_or(0);
    if (kind == 2) {
      out.code = OpenResult::BadChannelCount;
    } else if (kind == 5) {
      out.code = OpenResult::DecodeTooLarge;
    } else {
      out.code = OpenResult::ReadFailed;
      out.message = errors.failureText();
    }
    return out;
  }
  // The clip is set here, since the returns above cover its absence. Two channels pass and three
  // are refused; execute() then removes the clip that was already added.
  if (clip->getNumChannels() >= 3) {
    out.code = OpenResult::BadChannelCount;
    return out;
  }

  setStatusText(String("Reading metadata from file..."));
  std::shared_ptr<Audio::Decode::Stream> stream = Audio::Decode::OpenDecoder(path);
  if (!stream) {
    markers.clear();
    out.code = OpenResult::NotRecognised;
    return out;
  }
  // A bad header fails the whole opening, whereas bad markers further down only cost the markers.
  try {
    stream->Sync();
  } catch (const Audio::Decode::Exception::BadFormat& e) {
    markers.clear();
    out.code = OpenResult::ReadFailed;
    out.message = e.getDescription();
    return out;
  }
  try {
    stream->GetMarkers(markers);
  } catch (const Audio::Decode::Exception::BadFormat&) {
    // Drops whatever was read before the failure, so the list is never partly filled.
    markers.clear();
  }
  // A cancel noticed this late comes after the clip was added, so it needs its own code: execute()
  // cancels the task and posts the clip's removal.
  out.code = isCancelled() ? OpenResult::CancelledAfterAdding : OpenResult::Opened;
  out.declaredFrames = declared;
  return out;
}

}  // namespace ClipOpener

// The base class and the accessor object share the same task, so the results read through the
// wrapper are the task's own fields.
ClipOpenerTask::ClipOpenerTask(const std::shared_ptr<ClipOpener::AudioFileOpenerTask>& task)
    : TaskDecorator(task), impl(new Impl<ClipOpener::AudioFileOpenerTask>(task)) {}

ClipOpenerTask::~ClipOpenerTask() = default;

}  // namespace Tasks

namespace Controller {

void PostClipRemoval(Vodove::Engine* engine, const checked_value<int32_t>& clipId) {
  if (!engine || !clipId.valid()) return;
  if (Atomic::CommandPipeLow* pipe = engine->GetDiskReaderPipe())
    pipe->Post(new Vodove::RemoveClipCommand(clipId.get()));
}

ClipOpenerImpl::ClipOpenerImpl(ClipSet* owner) : owner(owner), creationTime(Util::GetTimeSeconds()) {}

ClipOpenerImpl::~ClipOpenerImpl() = default;

Util::FolderPath ClipOpenerImpl::getSessionFolderPath(const checked_value<String>& name) {
  return owner ? owner->createSessionFolder(name) : Util::FolderPath();
}

Vodove::Engine* ClipOpenerImpl::getEngine() const { return owner ? owner->getEngine() : nullptr; }

bool ClipOpenerImpl::prepareFolder(const checked_value<String>& name) {
  const Util::FolderPath path = getSessionFolderPath(name);
  // An empty path means there is no owner or it gave no folder, so there is nothing to clean up.
  if (path.IsEmpty()) return false;
  auto folder = std::make_shared<Model::SessionFolder>(path);
  if (!folder->create()) {
    // The naming made the folder: it must not stay behind unused.
    folder->remove();
    return false;
  }
  // Kept only once created, so getSessionFolder() does not return a folder whose creation failed.
  sessionFolder = folder;
  return true;
}

NewClipOpener::NewClipOpener(ClipSet* owner, int channels, const checked_value<String>& name, float sampleRate)
    : ClipOpenerImpl(owner), sampleRate(sampleRate), channels(channels), name(name) {}

NewClipOpener::~NewClipOpener() = default;

bool NewClipOpener::prepare() { return prepareFolder(name); }

// Adds the clip before returning, so the null result means nothing to wait for, not failure. The
// error trail ends with this call; getClip() shows whether a clip was made.
std::shared_ptr<Tasks::Task> NewClipOpener::createTask(const std::shared_ptr<ClipController>&, unsigned clipNumber,
                                                       unsigned clipGroup) {
  ErrorTrail errors(String("NewClipOpener"));
  Vodove::ClipParams params;
  params.errors = &errors;
  params.clipNumber = int(clipNumber);
  params.clipGroup = clipGroup;
  // A negative count becomes 0; a plain cast would turn -1 into 4294967295.
  params.channels = unsigned(channels > 0 ? channels : 0);
  params.sampleRate = sampleRate;
  params.length = 0ull;
  params.clip = &clip;
  if (sessionFolder) params.dataFolder = sessionFolder->getDataFolder();
  if (Vodove::Engine* engine = getEngine()) engine->addNewClip(params);
  return nullptr;
}

// True says only that there was a controller. openEmptyClip() ignores a null clip, so check
// getClip() to know that one was made.
bool NewClipOpener::handOverClip(const std::shared_ptr<ClipController>& controller) {
  if (!controller) return false;
  controller->openEmptyClip(clip);
  return true;
}

AudioFileClipOpener::AudioFileClipOpener(ClipSet* owner, const Util::FilePath& path)
    : ClipOpenerImpl(owner), filePath(path) {}

AudioFileClipOpener::~AudioFileClipOpener() = default;

Util::FilePath AudioFileClipOpener::getFilePath() const { return filePath; }

// The folder is named after the file without its extension, so "Take 1.wav" asks for "Take 1".
bool AudioFileClipOpener::prepare() { return prepareFolder(filePath.GetFileNameWithoutExtension()); }

std::shared_ptr<Tasks::Task> AudioFileClipOpener::createTask(const std::shared_ptr<ClipController>& controller,
                                                             unsigned clipNumber, unsigned clipGroup) {
  if (filePath.IsEmpty()) return nullptr;
  const float w = weight.value_or(0.0f);
  auto task = std::make_shared<Tasks::ClipOpener::AudioFileOpenerTask>(owner, controller, filePath, int(clipNumber),
                                                                       int(clipGroup), w);
  auto wrapper = std::make_shared<Tasks::ClipOpenerTask>(task);
  // A file refused in the task's constructor never runs, so the finish handler is called here
  // directly to record the cancel.
  if (wrapper->isCancelled()) {
    onTaskFinished(wrapper.get());
    return nullptr;
  }
  // The slot captures a raw pointer because a shared one, stored in the wrapper's own signal,
  // would keep the wrapper alive for good.
  Tasks::ClipOpenerTask* raw = wrapper.get();
  wrapper->getFinishedSignal().connect(this, [this, raw] { onTaskFinished(raw); });
  return wrapper;
}

bool AudioFileClipOpener::handOverClip(const std::shared_ptr<ClipController>& controller) {
  if (!controller) return false;
  // The path given is the decoded file's and is empty when the engine reads the source directly.
  controller->open(clip, sourceFiles, tempFile);
  return true;
}

void AudioFileClipOpener::onTaskFinished(Tasks::ClipOpenerTask* task) {
  if (!task) return;
  // Nothing is copied after a failure, so getClip() stays empty. A missing or unrecognised file
  // also cancels its task, so wasCancelled() is true for those as well as for a user's cancel.
  if (task->getResult().code != Tasks::ClipOpener::OpenResult::Opened) {
    cancelled = task->isCancelled();
    return;
  }
  sourceFiles = task->getSourceFiles();
  tempFile = task->getTempFile();
  clip = task->getClip();
  markers = task->getMarkers();
}

}  // namespace Controller
