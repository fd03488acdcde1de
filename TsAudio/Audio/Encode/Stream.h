#pragma once

#include <cstdint>
#include <vector>

#include "TsAudio/Audio/Decode/Stream.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Audio {

// A cue point, or a region when `end` is set and not before `start`.
struct Marker {
  uint32_t start = 0;
  checked_value<unsigned> end;
  String name;
  String comment;

  bool IsRegion() const { return end.valid() && *end >= start; }
};

namespace Encode {

namespace Exception {

// The error of an encoder operation other than a file failure.
class EncodeError : public ::Exception::Base {
 public:
  EncodeError(const String& message, const String& source, int line, int32_t code = -1)
      : ::Exception::Base(message, source, line), code_(code) {}
  ~EncodeError() override = default;

  // Base description, then "\nEncodeError: <code>\n".
  String getDescription() const override;
  int32_t GetCode() const { return code_; }

 private:
  int32_t code_;
};

}  // namespace Exception

// An audio file writer: Open, sample writes, then marker and chunk writes, then Close.
class Stream {
 public:
  enum FormatType : int32_t { WAV = 0, AIFF = 1 };

  virtual int32_t GetFormatType() const = 0;
  virtual Util::FilePath GetPath() const = 0;
  virtual StreamFormat GetFormat() const = 0;
  virtual void Open() = 0;
  virtual void WriteFloat(uint32_t frames, const float* const* channels) = 0;
  virtual void WriteFloatInterleaved(uint32_t frames, const float* samples) = 0;
  virtual void WriteRawInterleaved(uint32_t frames, const void* bytes) = 0;
  virtual void WriteMarkers(const std::vector<Marker>& markers);
  virtual void WriteChunk(uint32_t id, const std::vector<uint8_t>& data);
  virtual void WriteChunk(uint32_t id, const void* data, uint32_t size);
  virtual void WriteApplicationChunk(uint32_t signature, const void* data, uint32_t size);
  virtual void WriteApplicationChunk(uint32_t signature, const std::vector<uint8_t>& data);
  virtual void Close() = 0;
  virtual ~Stream() = default;
};

// Largest file the 32-bit size fields can describe, keeping room for a pad byte.
constexpr uint64_t kMaxFileBytes = 0xFFFFFFFFull;

// Big- and little-endian appends to a byte buffer.
inline void PutBE16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
inline void PutBE32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
inline void PutLE16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void PutLE32(std::vector<uint8_t>& b, uint32_t v) {
  for (int s = 0; s <= 24; s += 8) b.push_back(uint8_t(v >> s));
}
inline void PutText(std::vector<uint8_t>& b, const char* four) {
  b.insert(b.end(), four, four + 4);
}

}  // namespace Encode
}  // namespace Audio
