/*
 * Stands between the engine and its disk side: builds and connects the reader, writer and thread,
 * adds clips, opens readers for a bounce and gives access to the block rings. Functions that act
 * on an existing reader, writer, thread or ring pointer test it for null first, so callers need
 * not. The reader's pipe is served either by the disk thread or by the pump and drain calls here,
 * so a thread must be stopped before draining. Flush requests cross between threads through atomic
 * flags, set with release and read with acquire.
 */
#include "Vodove/EngineLinks.h"

#include <algorithm>

#include "TsBase/Util/ErrorTrail.h"
#include "Vodove/Clip.h"
#include "Vodove/DiskClipReader.h"
#include "Vodove/DiskReader.h"
#include "Vodove/DiskThread.h"
#include "Vodove/DiskWriter.h"
#include "Vodove/EditList.h"

namespace Vodove {
namespace links {

std::unique_ptr<DiskReader> MakeDiskReader(unsigned maxChannels, Atomic::CommandPipeLow* enginePipe,
                                           const std::atomic<unsigned long long>* position,
                                           const std::atomic<unsigned long long>* loop,
                                           const std::atomic<uint8_t>* bidirectional, bool& ok,
                                           Atomic::CommandPipeLow*& uiPipe) {
  // A reader object is returned even if its constructor reports failure, so the caller has to test
  // ok and not the pointer.
  ok = false;
  auto reader = std::make_unique<DiskReader>(maxChannels, enginePipe, position, loop, bidirectional, ok, uiPipe);
  return reader;
}

void ConnectDiskReaderSignals(DiskReader& reader, Engine& engine) {
  // These handlers hold the engine by reference, so the connections must not outlive it.
  reader.clipDataRecorded.connect(&engine, [&engine](uint32_t id, uint64_t first, uint64_t last) {
    engine.recordedRange(unsigned(id), value_range<unsigned long long>(first, last));
  });
  reader.clipRecordFailed.connect(&engine,
                                  [&engine](uint32_t id, DiskWriterError error) { engine.recordFailed(unsigned(id), error); });
  reader.clipRemoved.connect(&engine, [&engine](uint32_t id) { engine.clipRemoved(unsigned(id)); });
}

std::unique_ptr<DiskWriter> MakeDiskWriter(unsigned maxChannels, DiskReader* reader) {
  return std::make_unique<DiskWriter>(maxChannels, reader);
}

// Either pointer may be null, as Engine::Start() calls this when just one of the two exists.
// Neither is owned by the thread, so both must outlive it.
std::unique_ptr<DiskThread> StartDiskThread(DiskReader* reader, DiskWriter* writer) {
  auto thread = std::make_unique<DiskThread>(reader, writer);
  thread->start();
  return thread;
}

void StopDiskThread(DiskThread* thread) {
  if (thread) thread->stop();
}

void PumpDiskReader(DiskReader* reader, bool threadRunning) {
  // A running thread serves the pipe itself; pumping here as well would give it two consumers.
  if (reader && !threadRunning) reader->pumpEnginePipe();
}

void DrainDiskReader(DiskReader* reader) {
  if (reader) reader->drainWithoutThread();
}

void AddClip(Engine& engine, DiskReader* reader, const AddClipRequest& request, bool withOptionalValues) {
  if (!reader) return;
  ErrorTrail errors("Vodove::Engine AddClip");
  checked_value<uint32_t> channels;
  checked_value<float> rate;
  checked_value<unsigned long long> length;
  // Without the flag these stay unset, so the reader is told no format or length for the clip.
  if (withOptionalValues) {
    channels = request.channels;
    rate = request.sampleRate;
    length = request.length;
  }
  const bool added = reader->addClip(errors, int32_t(request.clipId), request.track, request.clip, request.dataPath,
                                     static_cast<EngineClipSlots*>(&engine), checked_value<Util::FolderPath>(),
                                     channels, rate, length);
  // Status is 0 on success, otherwise the error's kind, or -1 if no kind was recorded.
  if (request.statusOut) *request.statusOut = added ? 0 : errors.kind().value_or(-1);
  if (request.result) *request.result = added ? reader->findClip(int32_t(request.clipId)) : nullptr;
}

void AddClip(Engine& engine, DiskReader* reader, ClipParams& params, bool fromFile) {
  // Cleared first, so no failing return leaves the caller with a clip from before.
  if (params.clip) *params.clip = nullptr;
  if (!reader) {
    params.errors->fail(String("No disk reader"), 1, 0);
    return;
  }
  checked_value<unsigned> channels;
  checked_value<unsigned long long> length;
  checked_value<float> rate;
  Util::FilePath file;
  if (fromFile) {
    file = params.file;
    if (file.IsEmpty()) {
      params.errors->fail(String("Invalid file"), DiskReader::InvalidFile, 0);
      return;
    }
  } else {
    channels = params.channels;
    rate = params.sampleRate;
    length = params.length;
  }
  // An empty folder is passed on as no value, not as an empty path.
  const checked_value<Util::FolderPath> dataFolder = params.dataFolder.IsEmpty()
                                                         ? checked_value<Util::FolderPath>()
                                                         : checked_value<Util::FolderPath>(params.dataFolder);
  const bool added =
      reader->addClip(*params.errors, int32_t(params.clipNumber), params.clipGroup.value_or(0), file, params.secondFile,
                      static_cast<EngineClipSlots*>(&engine), dataFolder, channels, rate, length);
  if (!added) {
    // Makes sure that a failed add leaves an error behind even when the reader recorded none.
    if (!params.errors->failed()) params.errors->fail(String("Clip not added"), 1, 0);
    return;
  }
  std::shared_ptr<Clip> clip = reader->findClip(int32_t(params.clipNumber));
  // AIFF gives 3 and any other kind gives 2. Clips that were not added from a file leave the value
  // untouched.
  if (fromFile && clip && params.readerValue) {
    // The clip's source kind: 0 AIFF, 1 WAV.
    *params.readerValue = clip->getSourceKind() == 0 ? 3 : 2;
  }
  if (params.clip) *params.clip = clip;
}

Util::FolderPath GetTempFolder(DiskReader* reader) {
  if (reader && !reader->getTempFolder().IsEmpty()) return reader->getTempFolder();
  return Util::FolderPath("/tmp/");
}

void SetTempFolder(DiskReader* reader, const Util::FolderPath& folder) {
  if (reader) reader->setTempFolder(folder);
}

// On failure clip may already be set, so callers must go by the result. A clip without a recorded
// version is read at version 0.
bool MakeBounceReader(DiskReader* reader, unsigned clipId, std::shared_ptr<Clip>& clip,
                      std::shared_ptr<EditListReader>& editReader) {
  if (!reader) return false;
  clip = reader->findClip(int32_t(clipId));
  if (!clip) return false;
  const checked_value<unsigned> version = reader->getClipVersion(int32_t(clipId));
  editReader.reset(clip->createReader(version.value_or(0)));
  return editReader != nullptr;
}

bool ReadBounce(Clip& clip, EditListReader& reader, unsigned long long offset, unsigned frames, float* out) {
  // Seeks on each call, so blocks may be read from any offset and in any order.
  reader.seek(offset);
  uint64_t got = 0;
  if (!clip.ReadInterleaved(&reader, frames, out, got, nullptr)) return false;
  // A short read counts as failure: 300 frames out of 512 return false, and RenderBounce() leaves
  // the clip out of that block.
  return got == frames;
}

void AcceptDiscard(ClipRingHolder* ring) {
  if (ring && ring->ring) ring->acceptDiscard();
}

bool RingPeek(ClipRingHolder* ring, unsigned k, unsigned long long& first, unsigned long long& last,
              const float*& samples) {
  if (!ring || !ring->ring) return false;
  BufferRing<ReadAheadBlock>& r = *ring->ring;
  if (k >= r.getFilled()) return false;
  // k counts from the oldest unread block and wraps around: with read index 6 in a ring of 8, k =
  // 3 gives (6 + 3) % 8 = 1. Nothing is copied or consumed, so the samples pointer is good only
  // until the block is released and reused.
  const ReadAheadBlock& b = r.at((r.getReadIndex() + k) % r.getCount());
  first = b.start;
  last = b.end;
  samples = b.samples.data();
  return true;
}

void RingRelease(ClipRingHolder* ring) {
  if (ring && ring->ring) ring->ring->release();
}

unsigned RingCount(ClipRingHolder* ring) { return ring && ring->ring ? ring->ring->getFilled() : 0; }

// A missing ring counts as full, so a caller that fills until full stops at once.
bool RingFull(ClipRingHolder* ring) { return !ring || !ring->ring || ring->ring->isFull(); }

void RequestReadFlush(ClipRingHolder* ring) {
  // The release store pairs with the acquire load in ReadFlushRequested(), so what was written
  // before the request is visible to whoever sees it.
  if (ring) ring->flush.store(1, std::memory_order_release);
}

bool ReadFlushRequested(ClipRingHolder* ring) { return ring && ring->flush.load(std::memory_order_acquire) != 0; }

void RequestRealtimeFlush(ClipRealtimeBuffers* ring) {
  if (ring) ring->flush.store(1, std::memory_order_release);
}

bool RealtimeReady(ClipRealtimeBuffers* ring) {
  // A missing ring is ready, so it holds nobody up. A full ring with a flush still pending is not,
  // since its blocks date from before the request.
  return !ring || !ring->ring || (ring->ring->isFull() && ring->flush.load(std::memory_order_acquire) == 0);
}

// Publishes the block being filled before it is full, so the end of a recording is not left
// behind. An empty block is not published.
void CommitPartialRecordBlock(DiskWriter* writer) {
  if (!writer) return;
  BufferRing<RecordBlock>* ring = writer->getRecordRing();
  if (ring->isFull()) return;
  RecordBlock* b = ring->writeEntry();
  if (b && !b->samples.empty()) {
    ring->publish();
    if (RecordBlock* next = ring->writeEntry()) {
      // The next entry may still hold samples from an earlier lap of the ring, so it is emptied
      // before anything is added.
      next->samples.clear();
      next->inUse = 0;
    }
  }
}

}  // namespace links
}  // namespace Vodove
