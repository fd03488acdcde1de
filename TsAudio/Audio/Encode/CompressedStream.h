#pragma once

#include <cstdint>
#include <vector>

#include "TsAudio/Audio/Encode/Stream.h"

namespace Audio {
namespace Encode {

// What the compressed file writers share: the format, planar writes
// interleaved into one buffer and passed to WriteFloatInterleaved, and
// markers and chunks ignored (the formats carry none).
class CompressedStream : public Stream {
 public:
  explicit CompressedStream(const StreamFormat& format) : format_(format) {}

  StreamFormat GetFormat() const override { return format_; }
  void WriteFloat(uint32_t frames, const float* const* channels) override;
  void WriteMarkers(const std::vector<Marker>&) override {}
  using Stream::WriteApplicationChunk;
  using Stream::WriteChunk;
  void WriteChunk(uint32_t, const void*, uint32_t) override {}
  void WriteApplicationChunk(uint32_t, const void*, uint32_t) override {}

 protected:
  uint32_t Channels() const { return uint32_t(format_.numChannels > 0 ? format_.numChannels : 0); }

  StreamFormat format_;
  // The codec's output of one call.
  std::vector<uint8_t> bytes_;

 private:
  std::vector<float> interleaved_;
};

}  // namespace Encode
}  // namespace Audio
