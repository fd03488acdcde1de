#pragma once

#include <map>
#include <vector>

#include "TsAudio/Audio/Decode/ChunkTable.h"
#include "TsAudio/Audio/Decode/Stream.h"

namespace Audio {
namespace Decode {

// True for "RIFF" .... "WAVE"; false for fewer than 12 bytes.
bool IsWAVHeader(const std::vector<uint8_t>& bytes);

namespace WAV {

// RIFF/WAVE and broadcast WAVE files with cue points, labels and regions.
class Decoder : public Stream {
 public:
  explicit Decoder(const Util::FilePath& path);
  ~Decoder() override;

  int32_t GetFileType() const override { return FileType::WAV; }
  StreamFormat Sync() override;
  StreamFormat GetStreamFormat() const override { return format_; }
  uint32_t GetLength() const override { return length_; }
  bool IsTruncated() const override { return truncated_; }
  uint32_t GetPosition() const override { return position_; }
  int32_t GetRemaining() const override { return synced_ ? int32_t(length_ - position_) : 0; }
  void Seek(uint32_t frame) override;
  void ReadDoubleInterleaved(uint32_t frames, double* out, uint32_t* framesRead) override;
  void ReadFloatDeinterleaved(uint32_t frames, float** channels, uint32_t* framesRead) override;
  void ReadFloatInterleaved(uint32_t frames, float* out, uint32_t* framesRead) override;
  void ReadInt16Deinterleaved(uint32_t frames, int16_t** channels, uint32_t* framesRead) override;
  void ReadInt16Interleaved(uint32_t frames, int16_t* out, uint32_t* framesRead) override;
  void ReadRawInterleaved(uint32_t frames, void* out, uint32_t* framesRead) override;
  uint32_t GetChunkCount() const override { return chunks_.Count(); }
  void GetChunkInfo(uint32_t index, uint32_t* id, bool* afterData) const override;
  void ReadChunkAt(uint32_t index, std::vector<uint8_t>& data) override;
  bool FindChunk(uint32_t id) const override;
  void ReadChunk(uint32_t id, std::vector<uint8_t>& data) override;
  bool FindAppChunk(uint32_t signature) const override { return FindChunk(signature); }
  void ReadAppChunk(uint32_t signature, std::vector<uint8_t>& data) override { ReadChunk(signature, data); }
  void GetMarkers(std::vector<Marker>& markers) override;
  void Close() override;

  virtual void GetOriginatorReference(String& out) const;
  virtual void ReadChunkData(uint32_t offset, uint32_t size, std::vector<uint8_t>& out);

 private:
  using Chunk = ChunkTable::Chunk;

  [[noreturn]] void Raise(const String& message, int line, int32_t code = 0) const;
  void SyncFile();
  void ParseFormat(uint32_t size);
  void ParseMarkers();
  bool ReadChunkHeader(uint32_t& id, uint32_t& size);
  uint32_t Remaining() const;
  // Cuts the request, reads the stored bytes into the raw buffer; returns the frame count.
  uint32_t ReadStored(uint32_t frames, uint32_t* framesRead, void* into);
  void CheckSynced(const char* what, uint32_t frames) const;

  Util::File file_;
  String path_;
  bool synced_ = false;
  bool truncated_ = false;
  StreamFormat format_;
  uint32_t position_ = 0;
  uint32_t length_ = 0;
  checked_value<uint32_t> dataOffset_;
  checked_value<uint32_t> dataSize_;
  std::vector<uint8_t> bext_;
  ChunkTable chunks_;
  std::map<uint32_t, Marker> markers_;
  std::vector<uint8_t> raw_;
  std::vector<float> floatWork_;
  std::vector<int16_t> int16Work_;
};

}  // namespace WAV
}  // namespace Decode
}  // namespace Audio
