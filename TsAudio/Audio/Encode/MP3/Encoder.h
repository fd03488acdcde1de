#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsAudio/Audio/Encode/MP3/EncoderLAME.h"
#include "TsAudio/Audio/Encode/Stream.h"
#include "TsBase/Util/File.h"

namespace Audio {
namespace Encode {
namespace MP3 {

// Writes an MP3 file: Open, float writes, Close. Markers and chunks are
// ignored; raw writes are refused.
class Encoder : public Stream {
 public:
  static constexpr int32_t kFormatType = 3;

  Encoder(const Util::FilePath& path, const StreamFormat& format);
  ~Encoder() override;

  void SetVBRMode(int mode);
  void SetBitrate(unsigned kbps);
  // The LAME encoder in use; null when none could be created.
  EncoderLAME* GetEncoder() const { return lame_.get(); }

  int32_t GetFormatType() const override { return kFormatType; }
  Util::FilePath GetPath() const override { return file_->GetPath(); }
  StreamFormat GetFormat() const override { return format_; }
  void Open() override;
  void WriteFloat(uint32_t frames, const float* const* channels) override;
  void WriteFloatInterleaved(uint32_t frames, const float* samples) override;
  void WriteRawInterleaved(uint32_t frames, const void* bytes) override;
  void WriteMarkers(const std::vector<Marker>&) override {}
  using Stream::WriteApplicationChunk;
  using Stream::WriteChunk;
  void WriteChunk(uint32_t, const void*, uint32_t) override {}
  void WriteApplicationChunk(uint32_t, const void*, uint32_t) override {}
  void Close() override;

 private:
  void CreateEncoder();

  StreamFormat format_;
  std::shared_ptr<Util::File> file_;
  std::unique_ptr<EncoderLAME> lame_;
  std::vector<uint8_t> bytes_;
  std::vector<float> interleaved_;
};

}  // namespace MP3
}  // namespace Encode
}  // namespace Audio
