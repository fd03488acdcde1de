#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsAudio/Audio/Encode/AAC/EncoderMP4AAC.h"
#include "TsAudio/Audio/Encode/AAC/MP4Writer.h"
#include "TsAudio/Audio/Encode/CompressedStream.h"

namespace Audio {
namespace Encode {
namespace AAC {

// Writes AAC audio in an MP4 file. The encoder and the file start with the
// first write; markers, chunks and raw writes are ignored. A file that cannot
// be created (at the first write) or completed (at Close) raises
// Util::Exception::FileIO, and no incomplete file is left.
class Encoder : public CompressedStream {
 public:
  static constexpr int32_t kFormatType = 5;

  Encoder(const Util::FilePath& path, const StreamFormat& format);
  ~Encoder() override;

  void SetBitrate(int32_t bitsPerSecond);

  int32_t GetFormatType() const override { return kFormatType; }
  Util::FilePath GetPath() const override { return path_; }
  void Open() override {}
  void WriteFloatInterleaved(uint32_t frames, const float* samples) override;
  void WriteRawInterleaved(uint32_t, const void*) override {}
  void Close() override;

  bool IsStarted() const { return started_; }
  const AACEncoder::EncoderMP4AAC& GetEncoder() const { return *encoder_; }

 private:
  void Start();

  Util::FilePath path_;
  std::shared_ptr<AACEncoder::EncoderMP4AAC> encoder_;
  std::unique_ptr<AACEncoder::MP4Writer> writer_;
  bool started_ = false;
  checked_value<int32_t> samplesPerCall_;
};

}  // namespace AAC
}  // namespace Encode
}  // namespace Audio
