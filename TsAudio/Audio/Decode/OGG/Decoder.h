#pragma once

#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/Stream.h"

namespace Audio {
namespace Decode {

// True when the bytes begin with "OggS".
bool IsOggHeader(const std::vector<uint8_t>& bytes);

namespace Ogg {

struct VorbisState;

// Ogg Vorbis files through vorbisfile; 32-bit float samples, sample-exact seeks.
class Decoder : public Stream {
 public:
  explicit Decoder(const Util::FilePath& path);
  ~Decoder() override;

  int32_t GetFileType() const override { return FileType::Ogg; }
  StreamFormat Sync() override;
  StreamFormat GetStreamFormat() const override { return format_; }
  uint32_t GetLength() const override { return length_; }
  // A stream whose last page is cut off, or is not the one that ends it: a
  // file cut short. Ogg declares no length, so only what it holds is known.
  bool IsTruncated() const override { return unterminated_; }
  uint32_t GetPosition() const override { return position_; }
  int32_t GetRemaining() const override;
  void Seek(uint32_t frame) override;
  // No double conversion: delivers 0 frames.
  void ReadDoubleInterleaved(uint32_t frames, double* out, uint32_t* framesRead) override;
  void ReadFloatDeinterleaved(uint32_t frames, float** channels, uint32_t* framesRead) override;
  void ReadFloatInterleaved(uint32_t frames, float* out, uint32_t* framesRead) override;
  void ReadInt16Deinterleaved(uint32_t frames, int16_t** channels, uint32_t* framesRead) override;
  void ReadInt16Interleaved(uint32_t frames, int16_t* out, uint32_t* framesRead) override;
  // Raw words are 32-bit floats.
  void ReadRawInterleaved(uint32_t frames, void* out, uint32_t* framesRead) override;
  void Close() override;

 private:
  [[noreturn]] void Raise(const String& message, int line, int32_t code = 0) const;

  Util::File file_;
  String path_;
  StreamFormat format_;
  uint32_t length_ = 0;
  uint32_t position_ = 0;
  std::vector<float> interleaved_;
  std::vector<std::vector<float>> channelWork_;
  std::vector<float*> channelPointers_;
  std::unique_ptr<VorbisState> state_;
  bool synced_ = false;
  bool unterminated_ = false;
};

}  // namespace Ogg
}  // namespace Decode
}  // namespace Audio
