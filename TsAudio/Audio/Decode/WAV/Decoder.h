#pragma once

#include <vector>

#include "TsAudio/Audio/Decode/ChunkedFileDecoder.h"

namespace Audio {
namespace Decode {

// True for "RIFF" .... "WAVE"; false for fewer than 12 bytes.
bool IsWAVHeader(const std::vector<uint8_t>& bytes);

namespace WAV {

// RIFF/WAVE and broadcast WAVE files with cue points, labels and regions.
class Decoder : public ChunkedFileDecoder {
 public:
  explicit Decoder(const Util::FilePath& path);

  int32_t GetFileType() const override { return FileType::WAV; }
  void ReadDoubleInterleaved(uint32_t frames, double* out, uint32_t* framesRead) override;
  void ReadFloatInterleaved(uint32_t frames, float* out, uint32_t* framesRead) override;
  void ReadInt16Interleaved(uint32_t frames, int16_t* out, uint32_t* framesRead) override;
  void ReadRawInterleaved(uint32_t frames, void* out, uint32_t* framesRead) override;
  // False while not synced.
  bool FindChunk(uint32_t id) const override;
  bool FindAppChunk(uint32_t signature) const override { return FindChunk(signature); }
  void ReadAppChunk(uint32_t signature, std::vector<uint8_t>& data) override { ReadChunk(signature, data); }

  virtual void GetOriginatorReference(String& out) const;

 private:
  void SyncFile() override;
  void ParseFormat(uint32_t size);
  void ParseMarkers() override;
  bool ReadChunkHeader(uint32_t& id, uint32_t& size);

  std::vector<uint8_t> bext_;
};

}  // namespace WAV
}  // namespace Decode
}  // namespace Audio
