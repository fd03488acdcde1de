#pragma once

#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/Stream.h"

namespace Audio {
namespace Decode {

// True when the bytes begin with "fLaC".
bool IsFLACHeader(const std::vector<uint8_t>& bytes);

namespace FLAC {

class LibFLACStreamDecoder;

// Interleaved 32-bit frames waiting to be handed out.
struct FrameQueue {
  explicit FrameQueue(uint32_t channelCount) : channels(channelCount) { samples.reserve(size_t(4096) * channelCount); }
  uint32_t Frames() const { return uint32_t((samples.size() - head) / channels); }
  void Clear() {
    samples.clear();
    head = 0;
  }
  uint32_t channels;
  std::vector<int32_t> samples;
  size_t head = 0;
};

// FLAC files through libFLAC++; seeks are sample-exact.
class Decoder : public Stream {
 public:
  explicit Decoder(const Util::FilePath& path);
  ~Decoder() override;

  int32_t GetFileType() const override { return FileType::FLAC; }
  StreamFormat Sync() override;
  StreamFormat GetStreamFormat() const override { return format_; }
  uint32_t GetLength() const override { return length_; }
  bool IsTruncated() const override { return truncated_; }
  uint32_t GetDeclaredLength() const override { return declared_; }
  uint32_t GetPosition() const override { return position_; }
  int32_t GetRemaining() const override { return synced_ ? int32_t(length_ - position_) : 0; }
  void Seek(uint32_t frame) override;
  void ReadDoubleInterleaved(uint32_t frames, double* out, uint32_t* framesRead) override;
  void ReadFloatDeinterleaved(uint32_t frames, float** channels, uint32_t* framesRead) override;
  void ReadFloatInterleaved(uint32_t frames, float* out, uint32_t* framesRead) override;
  void ReadInt16Deinterleaved(uint32_t frames, int16_t** channels, uint32_t* framesRead) override;
  void ReadInt16Interleaved(uint32_t frames, int16_t* out, uint32_t* framesRead) override;
  // Interleaved 32-bit signed words, right-aligned.
  void ReadRawInterleaved(uint32_t frames, void* out, uint32_t* framesRead) override;
  void Close() override;

 private:
  [[noreturn]] void Raise(const String& message, int line, int32_t code = 0) const;
  void CheckSynced(const char* what, uint32_t frames) const;
  uint32_t ReadWords(uint32_t frames, uint32_t* framesRead);

  std::shared_ptr<Util::File> file_;
  String path_;
  int nativeBytes_ = 0;
  StreamFormat format_;
  uint32_t length_ = 0;
  uint32_t declared_ = 0;
  bool truncated_ = false;
  uint32_t position_ = 0;
  std::vector<int32_t> words_;
  std::vector<int16_t> int16Work_;
  std::vector<float> floatWork_;
  bool synced_ = false;
  std::shared_ptr<FrameQueue> queue_;
  std::unique_ptr<LibFLACStreamDecoder> stream_;
};

}  // namespace FLAC
}  // namespace Decode
}  // namespace Audio
