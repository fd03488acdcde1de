/*
 * Owns the open clips and connects three parties: the UI, the engine and the disk thread. Each
 * clip has a table entry with its stream and its engine slot, guarded by one lock. Adding opens
 * the clip, enters it and hands its ring to the engine; the UI's answer to a successful add waits
 * until the engine has confirmed. Removing runs in two steps, since the entry must outlive the
 * engine's use of it. The disk thread polls the engine pipe and refills the streams through
 * service.
 */
#include "Vodove/DiskReader.h"

#include "TsAudio/Audio/Decode/Factory.h"
#include "TsBase/Util/SystemInfo.h"
#include "Vodove/DiskThread.h"

namespace Vodove {

namespace {
constexpr unsigned kPipeCapacity = 1024;
constexpr unsigned kWatchdogMs = 2000;
}  // namespace

DiskReader::DiskReader(uint32_t maxChannels, Atomic::CommandPipeLow* enginePipe,
                       const std::atomic<unsigned long long>* playPosition,
                       const std::atomic<unsigned long long>* loopRange, const std::atomic<uint8_t>* bothDirections,
                       bool& ok, Atomic::CommandPipeLow*& uiPipe)
    : Object(String("Vodove DiskReader")),
      maxChannels_(maxChannels),
      lock_(String("Disk Reader/UI Command Pipe")),
      enginePipe_(enginePipe),
      tempFolder_(Util::Path::GetTempFolder()),
      playPosition_(playPosition),
      loopRange_(loopRange),
      bothDirections_(bothDirections) {
  ok = false;
  uiPipe_.reset(new Atomic::CommandPipe(String("Vodove::DiskReader-UI"), this, kPipeCapacity,
                                        checked_value<unsigned>(kWatchdogMs), &lock_));
  // The caller gets a plain pointer; the pipe stays owned by this object and ends with it.
  uiPipe = uiPipe_.get();
  ok = true;
}

DiskReader::~DiskReader() {
  // Parked answers were never posted to the pipe, so they are deleted here.
  for (auto& parked : pendingAnswers_) delete parked.second;
  pendingAnswers_.clear();
  uiPipe_.reset();
  clips_.clear();
}

// The slot is marked as used only together with the table entry, so a failure on the way leaves
// both unchanged. With a source file, channels and length are filled in from the opened clip;
// without one the caller must supply them and the sample rate.
bool DiskReader::addClip(ErrorTrail& errors, int32_t clipId, unsigned track, const Util::FilePath& source,
                         const Util::FilePath& data, EngineClipSlots* engine,
                         const checked_value<Util::FolderPath>& tempFolder, checked_value<unsigned>& channels,
                         checked_value<float> sampleRate, checked_value<unsigned long long>& length) {
  unsigned slot = 0;
  unsigned clipChannels = 0;
  uint64_t clipLength = 0;
  ClipRingHolder* ring = nullptr;
  ClipRealtimeBuffers* realtime = nullptr;
  {
    Atomic::ScopedLock hold(lock_);
    while (slot < kMaxClips && slots_.test(slot)) ++slot;
    if (slot == kMaxClips) {
      errors.fail(String("MaxClip"), MaxClip, 0);
      return false;
    }

    ClipOpenInfo info;
    ErrorTrail clipErrors{String()};
    info.errors = &clipErrors;
    info.clipId = clipId;
    info.hasClipId = 1;
    info.tempFolder = tempFolder.valid() ? tempFolder.get() : tempFolder_;
    info.position = uint64_t(0);
    info.dataPath = data;
    if (!source.IsEmpty()) {
      bool compressed = false;
      int32_t kind = 0;
      if (!Audio::Decode::ProbeFile(source, &compressed, &kind, true, false)) {
        errors.fail(String("Invalid file"), InvalidFile, 0);
        return false;
      }
      if (compressed) {
        errors.fail(String("Compressed file (decompress before sending to DiskReader)"), InvalidFile, 0);
        return false;
      }
      info.sourcePath = source;
      info.fileKind = kind;
      info.fileKindValid = 1;
    } else {
      if (!channels.valid() || !sampleRate.valid() || !length.valid()) return false;
      info.channels = channels.get();
      info.sampleRate = sampleRate.get();
      info.length = uint64_t(length.get());
    }

    std::shared_ptr<Clip> clip = std::make_shared<Clip>(info);
    if (!source.IsEmpty()) {
      channels = clip->getNumChannels();
      length = (unsigned long long)clip->getNumSamples();
    }
    if (clipErrors.failed()) {
      // A failure of kind 0 keeps its own description and is reported as InvalidFile; any other
      // kind, or none, is reported as an invalid temp file.
      if (clipErrors.kind().valid() && clipErrors.kind().get() == 0)
        errors.fail(clipErrors.describe(), InvalidFile, 0);
      else
        errors.fail(String("Invalid temp file"), InvalidTempFile, 0);
      return false;
    }
    clipChannels = clip->getNumChannels();
    // Tested only after opening, because the channel count of a source file is not known earlier.
    if (clipChannels < 1 || clipChannels > maxChannels_) {
      errors.fail(String("Invalid channel count"), InvalidChannelCount, 0);
      return false;
    }
    std::shared_ptr<DiskClipReader> stream =
        std::make_shared<DiskClipReader>(clip, playPosition_, loopRange_, bothDirections_);
    // An id stays taken while its removal is under way, so adding it again fails until the engine
    // has confirmed the removal.
    if (clips_.count(clipId)) {
      errors.fail(String("Clip alloc"), ClipAlloc, 0);
      return false;
    }
    clipLength = clip->getVersionLength(0);
    ring = stream->getRing();
    realtime = clip->getRealtimeBuffers();
    clips_[clipId] = Entry{clip, stream, slot};
    slots_.set(slot);
  }
  // Runs after the lock is released, on values copied under it. The ring and the realtime buffers
  // are plain pointers; the table entry keeps their owners alive until engineRemoveClipCompleted.
  if (engine)
    engine->AddClipToSlot(unsigned(clipId), slot, track, clipChannels, clipLength, 0, ring, realtime);
  else if (enginePipe_)
    enginePipe_->Post(
        new EngineAddClipCommand(this, unsigned(clipId), slot, track, clipChannels, clipLength, 0, ring, realtime));
  return true;
}

// The shared pointer keeps the clip alive for the caller even if the entry is erased once the lock
// is released.
std::shared_ptr<Clip> DiskReader::findClip(int32_t clipId) const {
  Atomic::ScopedLock hold(lock_);
  auto it = clips_.find(clipId);
  return it == clips_.end() ? nullptr : it->second.clip;
}

// An unknown id gives an invalid value, which the caller can tell from version 0.
checked_value<unsigned> DiskReader::getClipVersion(int32_t clipId) const {
  Atomic::ScopedLock hold(lock_);
  auto it = clips_.find(clipId);
  return it == clips_.end() ? checked_value<unsigned>() : checked_value<unsigned>(it->second.stream->getVersion());
}

checked_value<unsigned> DiskReader::getClipSlot(int32_t clipId) const {
  Atomic::ScopedLock hold(lock_);
  auto it = clips_.find(clipId);
  return it == clips_.end() ? checked_value<unsigned>() : checked_value<unsigned>(it->second.slot);
}

std::shared_ptr<DiskClipReader> DiskReader::findStream(int32_t clipId) const {
  Atomic::ScopedLock hold(lock_);
  auto it = clips_.find(clipId);
  return it == clips_.end() ? nullptr : it->second.stream;
}

size_t DiskReader::getClipCount() const {
  Atomic::ScopedLock hold(lock_);
  return clips_.size();
}

// True from removeClip until the engine's confirmation for every such clip has come in.
bool DiskReader::hasPendingRemovals() const {
  Atomic::ScopedLock hold(lock_);
  return !pendingRemovals_.empty();
}

void DiskReader::moveClip(int32_t clipId, unsigned track, uint64_t position) {
  Atomic::ScopedLock hold(lock_);
  auto it = clips_.find(clipId);
  if (it == clips_.end()) return;
  // Set under the lock that service holds while refilling, so a refill pass never sees the clip
  // move halfway.
  it->second.clip->setPosition(position);
  if (enginePipe_) enginePipe_->Post(new EngineMoveClipCommand(unsigned(clipId), it->second.slot, track, position));
}

void DiskReader::removeClip(int32_t clipId) {
  Atomic::ScopedLock hold(lock_);
  auto it = clips_.find(clipId);
  // A second remove of a clip whose removal is under way would end the wait early.
  if (it == clips_.end() || pendingRemovals_.count(clipId)) return;
  // The entry and its slot stay in place for now: the engine may still be reading the ring, and a
  // freed slot could be given to another clip too early.
  pendingRemovals_.insert(clipId);
  if (enginePipe_) enginePipe_->Post(new EngineRemoveClipCommand(this, unsigned(clipId), it->second.slot));
}

void DiskReader::updateClip(int32_t clipId, unsigned version, bool notify) {
  Atomic::ScopedLock hold(lock_);
  auto it = clips_.find(clipId);
  if (it == clips_.end()) return;
  DiskClipReader& stream = *it->second.stream;
  stream.setVersion(checked_value<unsigned>(version));
  if (notify && enginePipe_) {
    const Clip& clip = *it->second.clip;
    // The length is looked up after setVersion, through the version the stream reports, so the
    // engine gets the length that belongs to the new version.
    enginePipe_->Post(new EngineUpdateClipCommand(unsigned(clipId), it->second.slot, clip.getNumChannels(), 0,
                                                  clip.getVersionLength(stream.getVersion())));
  }
}

void DiskReader::recordedData(int32_t clipId, unsigned version, bool lengthChanged, uint64_t first, uint64_t last) {
  // The stream is switched before the UI hears of the new range. The engine is told only when the
  // length changed; its old blocks are dropped in either case.
  updateClip(clipId, version, lengthChanged);
  uiPipe_->PostDirect(new ClipDataRecordedCommand(this, uint32_t(clipId), first, last));
}

void DiskReader::recordFailed(int32_t clipId, DiskWriterError error) {
  uiPipe_->PostDirect(new ClipRecordFailedCommand(this, uint32_t(clipId), error));
}

void DiskReader::engineAddClipCompleted(unsigned clipId) {
  Atomic::ScopedLock hold(lock_);
  auto answer = pendingAnswers_.find(int32_t(clipId));
  auto entry = clips_.find(int32_t(clipId));
  if (answer == pendingAnswers_.end() || entry == clips_.end()) return;
  AddClipAnswerCommand* a = answer->second;
  // Taken off the parked list before posting, so that neither the destructor nor a later add
  // deletes an answer the pipe already has.
  pendingAnswers_.erase(answer);
  a->clip = entry->second.clip;
  uiPipe_->PostDirect(a);
}

void DiskReader::engineRemoveClipCompleted(unsigned clipId) {
  Atomic::ScopedLock hold(lock_);
  pendingRemovals_.erase(int32_t(clipId));
  auto entry = clips_.find(int32_t(clipId));
  if (entry == clips_.end()) return;
  // The slot number must be read before the entry is erased. From here on addClip can give the
  // slot away again, as it takes the lowest free one.
  slots_.reset(entry->second.slot);
  clips_.erase(entry);
  uiPipe_->PostDirect(new EngineRemoveClipCompletedCommand(this, clipId));
}

// Takes over the answer. A failed add is answered at once, while a successful one is parked for
// engineAddClipCompleted. That method looks for the answer just once, so it must be parked before
// the engine's confirmation is handled.
void DiskReader::answerAdd(AddClipAnswerCommand* answer, int32_t clipId, bool added, const ErrorTrail& errors) {
  if (!answer) return;
  Atomic::ScopedLock hold(lock_);
  answer->clipId = clipId;
  if (!added) {
    if (errors.kind().valid()) answer->errorCode = errors.kind().get();
    answer->errorText = errors.failureText();
    uiPipe_->PostDirect(answer);
    return;
  }
  // An answer parked for the same id is replaced: only one add of an id can be alive.
  auto parked = pendingAnswers_.find(clipId);
  if (parked != pendingAnswers_.end()) delete parked->second;
  pendingAnswers_[clipId] = answer;
}

// The caller holds the lock. The stop request is tested before each clip, so a stopping thread
// finishes at most the refill it is in.
void DiskReader::refillAll() {
  for (auto& e : clips_) {
    if (thread_ && thread_->isStopping()) break;
    if (e.second.clip->isSourceOpen()) e.second.stream->refill();
  }
}

void DiskReader::start(DiskThread* thread) {
  // Ignores a thread other than the one this reader is attached to.
  if (!thread || thread != thread_) return;
  Atomic::ScopedLock hold(lock_);
  uiPipe_->ConsumerAlive();
  if (enginePipe_) enginePipe_->Poll();
  for (auto& e : clips_)
    if (e.second.clip->isSourceOpen()) e.second.stream->refill();
}

void DiskReader::service() {
  if (!thread_) return;
  Atomic::ScopedLock hold(lock_);
  uiPipe_->ConsumerAlive();
  // Polled before the loop over the clips, not within it: a removal completed during the loop
  // would erase an entry and invalidate the iterator.
  if (enginePipe_) enginePipe_->Poll();
  refillAll();
}

// Stands in for the disk thread while none is attached, and does nothing otherwise. The lock is
// not taken here; the pipe was given it at construction.
void DiskReader::drainWithoutThread() {
  if (thread_) return;
  uiPipe_->DrainLocked();
}

void DiskReader::pumpEnginePipe() {
  if (thread_) return;
  Atomic::ScopedLock hold(lock_);
  if (enginePipe_) enginePipe_->Poll();
}

}  // namespace Vodove
