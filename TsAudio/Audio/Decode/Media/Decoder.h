#pragma once

#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/Stream.h"

namespace Audio {
namespace Decode {
namespace Media {

// True when the media library finds a decodable audio stream in the file.
bool CanOpen(const Util::FilePath& path);

struct Reader;

// Mono and stereo audio of every container and codec the media library reads
// (AAC and MP4 among them), delivered as interleaved 32-bit float. Seeks are
// sample-exact: they decode and discard, from the start when moving back.
class Decoder : public Stream {
 public:
  explicit Decoder(const Util::FilePath& path);
  ~Decoder() override;

  int32_t GetFileType() const override { return FileType::Media; }
  StreamFormat Sync() override;
  StreamFormat GetStreamFormat() const override { return format_; }
  uint32_t GetLength() const override { return lengthKnown_ ? uint32_t(length_) : 0; }
  uint32_t GetPosition() const override { return uint32_t(position_); }
  int32_t GetRemaining() const override;
  void Seek(uint32_t frame) override;
  void ReadFloatInterleaved(uint32_t frames, float* out, uint32_t* framesRead) override;
  void ReadFloatDeinterleaved(uint32_t frames, float** channels, uint32_t* framesRead) override;
  // Raise "unimplemented read data type".
  void ReadDoubleInterleaved(uint32_t frames, double* out, uint32_t* framesRead) override;
  void ReadInt16Deinterleaved(uint32_t frames, int16_t** channels, uint32_t* framesRead) override;
  void ReadInt16Interleaved(uint32_t frames, int16_t* out, uint32_t* framesRead) override;
  void ReadRawInterleaved(uint32_t frames, void* out, uint32_t* framesRead) override;
  void ReadChunkAt(uint32_t, std::vector<uint8_t>& data) override { data.clear(); }
  void Close() override;

 private:
  [[noreturn]] void Raise(const char* message) const;
  // Decodes the next block into the queue; false at the end of the stream.
  bool DecodeMore();

  Util::FilePath path_;
  StreamFormat format_;
  uint64_t position_ = 0;
  uint64_t length_ = 0;
  // The last frame's end that the container states exactly; 0 when it
  // states none and the stream's end decides.
  uint64_t statedEnd_ = 0;
  bool lengthKnown_ = false;
  std::unique_ptr<Reader> reader_;
  std::vector<float> queue_;
  size_t head_ = 0;
  std::vector<float> scratch_;
};

}  // namespace Media
}  // namespace Decode
}  // namespace Audio
