#pragma once

#include <cstdint>
#include <vector>

#include "TsAudio/Audio/Encode/PcmFileEncoder.h"

namespace Audio {
namespace Encode {
namespace WAV {

// Writes RIFF/WAVE files: 16/24/32-bit PCM, 32-bit float, the extensible form
// for more than two channels, then cue points, labels and further chunks.
class Encoder : public PcmFileEncoder<Encoder, ByteOrder::kLittleEndian> {
 public:
  Encoder(const Util::FilePath& path, const StreamFormat& format);
  ~Encoder() override;

  int32_t GetFormatType() const override { return WAV; }
  void Open() override;
  void WriteRawInterleaved(uint32_t frames, const void* bytes) override;
  void WriteMarkers(const std::vector<Marker>& markers) override;
  using Stream::WriteApplicationChunk;
  using Stream::WriteChunk;
  void WriteChunk(uint32_t id, const void* data, uint32_t size) override;
  void WriteApplicationChunk(uint32_t id, const void* data, uint32_t size) override;
  virtual void WriteDouble(uint32_t frames, const double* const* channels);
  virtual void WriteDoubleInterleaved(uint32_t frames, const double* samples);

 private:
  friend class PcmFileEncoder<Encoder, ByteOrder::kLittleEndian>;
  void beginWritingData();
  // Bytes of frames × channels × bytes per sample, refused when past the size limit.
  uint64_t sampleBytes(uint32_t frames) const;
  void patchSizes();

  checked_value<unsigned> riffSizePosition_;
  checked_value<unsigned> dataSizePosition_;
};

}  // namespace WAV
}  // namespace Encode
}  // namespace Audio
