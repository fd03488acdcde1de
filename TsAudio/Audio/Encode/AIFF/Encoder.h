#pragma once

#include <cstdint>
#include <vector>

#include "TsAudio/Audio/Encode/PcmFileEncoder.h"

namespace Audio {
namespace Encode {
namespace AIFF {

// Writes big-endian AIFF files (16/24/32-bit PCM) or AIFF-C files with 32-bit
// float samples, then markers, comments, regions and further chunks.
class Encoder : public PcmFileEncoder<Encoder, ByteOrder::kBigEndian> {
 public:
  Encoder(const Util::FilePath& path, const StreamFormat& format);
  ~Encoder() override;

  int32_t GetFormatType() const override { return AIFF; }
  void Open() override;
  // Takes samples in little-endian order and writes them big-endian.
  void WriteRawInterleaved(uint32_t frames, const void* bytes) override;
  void WriteMarkers(const std::vector<Marker>& markers) override;
  using Stream::WriteApplicationChunk;
  using Stream::WriteChunk;
  void WriteChunk(uint32_t id, const void* data, uint32_t size) override;
  void WriteApplicationChunk(uint32_t signature, const void* data, uint32_t size) override;

  // The ten bytes of a rate as an 80-bit extended-precision number.
  static void EncodeSampleRate(uint32_t rate, uint8_t out[10]);

 private:
  friend class PcmFileEncoder<Encoder, ByteOrder::kBigEndian>;
  void beginWritingData();
  uint64_t sampleBytes(uint32_t frames) const;
  void patchSizes();

  checked_value<unsigned> formSizePosition_;
  checked_value<unsigned> frameCountPosition_;
  checked_value<unsigned> soundSizePosition_;
};

}  // namespace AIFF
}  // namespace Encode
}  // namespace Audio
