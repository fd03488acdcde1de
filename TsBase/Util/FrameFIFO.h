#pragma once

#include <cstdint>
#include <vector>

namespace Util {

// A growable first-in first-out buffer of interleaved sample frames. Space
// freed by Read is reused by compaction at the next Write that does not fit;
// the buffer grows by doubling and never shrinks. One thread at a time.
class FrameFIFO {
 public:
  FrameFIFO(unsigned channels, unsigned bytesPerSample, unsigned frames);

  // Appends count frames; throws std::length_error beyond 32-bit sizes.
  void Write(const void* frames, unsigned count);
  unsigned GetAvailableFrames() const;
  // Moves the oldest min(available, maxCount) frames to out; returns how many.
  unsigned Read(void* out, unsigned maxCount);
  void Clear();

  unsigned GetCapacityBytes() const { return unsigned(buffer_.size()); }
  unsigned GetFrameBytes() const { return channels_ * bytesPerSample_; }
  unsigned GetReadPosition() const { return readPos_; }
  unsigned GetWritePosition() const { return writePos_; }

 private:
  unsigned channels_;
  unsigned bytesPerSample_;
  unsigned readPos_ = 0;
  unsigned writePos_ = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace Util
