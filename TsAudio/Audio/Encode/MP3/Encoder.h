#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsAudio/Audio/Encode/CompressedStream.h"
#include "TsAudio/Audio/Encode/MP3/EncoderLAME.h"
#include "TsBase/Util/File.h"

namespace Audio {
namespace Encode {
namespace MP3 {

// Writes an MP3 file: Open, float writes, Close. Markers and chunks are
// ignored; raw writes are refused.
class Encoder : public CompressedStream {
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
  void Open() override;
  // Refused (EncodeError) before Open.
  void WriteFloat(uint32_t frames, const float* const* channels) override;
  void WriteFloatInterleaved(uint32_t frames, const float* samples) override;
  void WriteRawInterleaved(uint32_t frames, const void* bytes) override;
  void Close() override;

 private:
  void CreateEncoder();

  std::shared_ptr<Util::File> file_;
  std::unique_ptr<EncoderLAME> lame_;
};

}  // namespace MP3
}  // namespace Encode
}  // namespace Audio
