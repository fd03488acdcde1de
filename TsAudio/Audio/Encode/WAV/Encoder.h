#pragma once

#include <cstdint>
#include <vector>

#include "TsAudio/Audio/Encode/EncoderFile.h"
#include "TsAudio/Audio/Encode/Stream.h"

namespace Audio {
namespace Encode {
namespace WAV {

// Writes RIFF/WAVE files: 16/24/32-bit PCM, 32-bit float, the extensible form
// for more than two channels, then cue points, labels and further chunks.
class Encoder : public Stream {
 public:
  Encoder(const Util::FilePath& path, const StreamFormat& format);
  ~Encoder() override;

  int32_t GetFormatType() const override { return WAV; }
  Util::FilePath GetPath() const override { return file_.GetPath(); }
  StreamFormat GetFormat() const override { return format_; }
  void Open() override;
  void WriteFloat(uint32_t frames, const float* const* channels) override;
  void WriteFloatInterleaved(uint32_t frames, const float* samples) override;
  void WriteRawInterleaved(uint32_t frames, const void* bytes) override;
  void WriteMarkers(const std::vector<Marker>& markers) override;
  using Stream::WriteApplicationChunk;
  using Stream::WriteChunk;
  void WriteChunk(uint32_t id, const void* data, uint32_t size) override;
  void WriteApplicationChunk(uint32_t id, const void* data, uint32_t size) override;
  void Close() override;
  virtual void WriteDouble(uint32_t frames, const double* const* channels);
  virtual void WriteDoubleInterleaved(uint32_t frames, const double* samples);

 private:
  void beginWritingData();
  void endWritingData();
  // Bytes of frames × channels × bytes per sample, refused when past the size limit.
  uint64_t sampleBytes(uint32_t frames) const;
  [[noreturn]] void unsupported(uint32_t frames) const;

  StreamFormat format_;
  EncoderFile file_;
  bool writingData_ = false;
  bool dataFinished_ = false;
  checked_value<unsigned> framesWritten_;
  checked_value<unsigned> riffSizePosition_;
  checked_value<unsigned> dataSizePosition_;
  std::vector<uint8_t> interleaveBuffer_;
  std::vector<uint8_t> convertBuffer_;
};

}  // namespace WAV
}  // namespace Encode
}  // namespace Audio
