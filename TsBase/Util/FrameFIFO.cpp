/*
 * Unread frames lie in one contiguous run of buffer_ from readPos_ up to writePos_, both byte
 * offsets. Read only advances readPos_; Write moves the run to the front, and grows the buffer if
 * needed, once the new bytes would reach the end.
 */
#include "TsBase/Util/FrameFIFO.h"

#include <cstring>
#include <stdexcept>

namespace Util {

FrameFIFO::FrameFIFO(unsigned channels, unsigned bytesPerSample, unsigned frames)
    : channels_(channels), bytesPerSample_(bytesPerSample) {
  // Widened to 64 bits before multiplying, so an oversized request is caught and not wrapped.
  const uint64_t bytes = uint64_t(channels) * bytesPerSample * frames;
  if (bytes > 0xFFFFFFFFu) throw std::length_error("FrameFIFO capacity beyond 32 bits");
  buffer_.assign(size_t(bytes), 0);
}

unsigned FrameFIFO::GetAvailableFrames() const {
  const unsigned f = GetFrameBytes();
  return f ? (writePos_ - readPos_) / f : 0;
}

void FrameFIFO::Write(const void* frames, unsigned count) {
  const uint64_t f = GetFrameBytes();
  if (f == 0 || count == 0) return;
  const uint64_t length = uint64_t(count) * f;
  // With 16 bytes, readPos_ 8 and writePos_ 12, adding 8 moves the 4 unread bytes to the front and
  // needs 12, so nothing grows.
  if (uint64_t(writePos_) + length >= buffer_.size()) {
    const uint64_t unread = writePos_ - readPos_;
    // The two ranges may overlap, which memcpy does not allow.
    if (unread > 0 && readPos_ > 0) std::memmove(buffer_.data(), buffer_.data() + readPos_, size_t(unread));
    writePos_ = unsigned(unread);
    readPos_ = 0;
    const uint64_t needed = unread + length;
    if (needed > buffer_.size()) {
      // Doubling goes strictly past the need: from 16, a need of 20 gives 32.
      uint64_t size = buffer_.empty() ? f : buffer_.size();
      while (size <= needed) size *= 2;
      if (size > 0xFFFFFFFFu) {
        if (needed > 0xFFFFFFFFu) throw std::length_error("FrameFIFO beyond 32 bits");
        size = needed;
      }
      buffer_.resize(size_t(size), 0);
    }
  }
  std::memcpy(buffer_.data() + writePos_, frames, size_t(length));
  writePos_ += unsigned(length);
}

unsigned FrameFIFO::Read(void* out, unsigned maxCount) {
  const unsigned available = GetAvailableFrames();
  const unsigned n = available < maxCount ? available : maxCount;
  if (n == 0) return 0;
  const unsigned bytes = n * GetFrameBytes();
  std::memcpy(out, buffer_.data() + readPos_, bytes);
  readPos_ += bytes;
  return n;
}

void FrameFIFO::Clear() {
  readPos_ = 0;
  writePos_ = 0;
}

}  // namespace Util
