#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/Vodove/File.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CriticalSection.h"
#include "Vodove/BufferRing.h"

namespace Vodove {

class Clip;
class DiskReader;
class DiskThread;

// Why a recording write failed, from the errno of the failed append.
enum class DiskWriterError : int32_t {
  Other = 1,
  BadFile = 2,        // EBADF
  InvalidOffset = 3,  // EINVAL, ESPIPE, EOVERFLOW
  NoAccess = 4,       // EACCES, EPIPE
  FileTooBig = 5,     // EFBIG
  Interrupted = 6,    // EINTR
  NoMemory = 7,       // ENOMEM
  NoSpace = 8,        // ENOENT, ENOSPC
  DeviceError = 9,    // EIO, ENXIO, EAGAIN
};

DiskWriterError DiskWriterErrorFromErrno(int error);

// One recorded block, filled by the audio thread.
struct RecordBlock {
  static constexpr unsigned kFrames = 8192;
  std::vector<float> samples;  // interleaved; capacity reserved, size = sample count
  uint64_t start = 0;          // timeline position of the first frame
  uint64_t origin = 0;         // timeline position of the clip's start
  uint32_t clipId = 0;
  uint8_t inUse = 0;
  uint32_t channels = 0;
  uint32_t version = 0;
};

// Appends the blocks the audio thread records to the clips' temporary files
// and enters them into the clips' edit lists (disk thread).
class DiskWriter : private noncopyable {
 public:
  static constexpr unsigned kRingEntries = 32;

  DiskWriter(uint32_t maxChannels, DiskReader* reader);
  // Writes the blocks still in the ring.
  virtual ~DiskWriter();

  void service();
  void start() {}
  void stop() {}
  BufferRing<RecordBlock>* getRecordRing() { return &ring_; }
  void setDiskThread(DiskThread* thread) { thread_ = thread; }
  DiskThread* getDiskThread() const { return thread_; }

  // The append every block goes through; tests replace it to inject errors.
  using AppendFunction = bool (*)(File& file, uint32_t bytes, const void* data, uint64_t& offset, int* error);
  void setAppendFunction(AppendFunction append) { append_ = append; }

 private:
  void drain();
  void writeBlock(const RecordBlock& block);
  bool isFailed(uint32_t clipId, uint32_t version) const;
  struct Prepended;
  Prepended& prependedFor(const std::shared_ptr<Clip>& clip, uint32_t clipId, uint32_t version, uint64_t origin,
                          uint64_t length);

  // Silence put in front of a (clip, version) for takes that began before the
  // clip's start at origin: the version's frame 0 then lies that much earlier.
  // It holds only while the version is as the writer left it (length).
  struct Prepended {
    std::weak_ptr<Clip> clip;
    uint32_t clipId;
    uint32_t version;
    uint64_t origin;
    uint64_t frames;
    uint64_t length;
  };

  Atomic::CriticalSection lock_;
  BufferRing<RecordBlock> ring_;
  DiskThread* thread_ = nullptr;
  DiskReader* reader_;
  std::vector<int32_t> failedClips_;
  std::vector<int32_t> failedVersions_;
  std::vector<float> scratch_;
  std::vector<Prepended> prepended_;
  AppendFunction append_;
};

}  // namespace Vodove
