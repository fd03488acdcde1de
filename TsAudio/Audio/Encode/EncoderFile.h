#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/File.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Audio {
namespace Encode {

// The target file of an encoder: counts the bytes appended and refuses any
// append that would take the file past what 32-bit size fields describe.
class EncoderFile {
 public:
  EncoderFile(const Util::FilePath& path, const char* source) : file_(path), source_(source) {}

  const Util::FilePath& GetPath() const { return file_.GetPath(); }
  bool IsOpen() const { return file_.IsOpen(); }
  uint64_t BytesWritten() const { return written_; }

  // Creates or truncates the file for binary writing; with exclusive
  // creation set, fails when anything exists at the path.
  void Open();
  void SetExclusiveCreate(bool exclusive) { exclusive_ = exclusive; }
  // Throws EncodeError when `count` more bytes (and a pad byte) would not fit.
  void CheckRoom(uint64_t count) const;
  void Append(const void* data, uint64_t count);
  // Writes a 32-bit value's four prepared bytes at an earlier position.
  void Patch(uint64_t position, const uint8_t bytes[4]);
  // Pushes buffered bytes to the file; a failure throws FileIO "Failed to write to file".
  void Flush();
  checked_value<uint64_t> GetSize() const { return file_.GetSize(); }
  // Closes the file; a failure throws FileIO.
  void Close() { file_.Close(); }
  // Closes the file, ignoring any failure.
  void CloseQuietly();

 private:
  Util::File file_;
  const char* source_;
  uint64_t written_ = 0;
  bool exclusive_ = false;
};

// Interleaves `channels` planar arrays of `frames` samples into `buffer`
// (resized to fit) and returns the interleaved samples.
template <typename T>
T* InterleaveInto(std::vector<uint8_t>& buffer, uint32_t frames, uint32_t channels, const T* const* planar) {
  buffer.resize(size_t(frames) * channels * sizeof(T));
  T* out = reinterpret_cast<T*>(buffer.data());
  for (uint32_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < channels; ++c) out[size_t(f) * channels + c] = planar[c][f];
  return out;
}

}  // namespace Encode
}  // namespace Audio
