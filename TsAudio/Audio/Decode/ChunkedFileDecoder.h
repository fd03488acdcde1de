#pragma once

#include <map>
#include <vector>

#include "TsAudio/Audio/Decode/ChunkTable.h"
#include "TsAudio/Audio/Decode/Stream.h"

namespace Audio {
namespace Decode {

// What the WAV and AIFF decoders share: the file and its sound data, the
// position in it, the table of the other chunks and the markers, and the
// reads that do not depend on the format. A subclass parses its header
// (SyncFile), its markers and its sample encodings. Errors are
// Exception::BadFormat carrying the subclass's source name.
class ChunkedFileDecoder : public Stream {
 public:
  ~ChunkedFileDecoder() override;

  StreamFormat Sync() override;
  StreamFormat GetStreamFormat() const override { return format_; }
  uint32_t GetLength() const override { return length_; }
  bool IsTruncated() const override { return truncated_; }
  uint32_t GetDeclaredLength() const override { return truncated_ ? declaredLength_ : length_; }
  uint32_t GetPosition() const override { return position_; }
  int32_t GetRemaining() const override { return synced_ ? int32_t(length_ - position_) : 0; }
  void Seek(uint32_t frame) override;
  void ReadFloatDeinterleaved(uint32_t frames, float** channels, uint32_t* framesRead) override;
  void ReadInt16Deinterleaved(uint32_t frames, int16_t** channels, uint32_t* framesRead) override;
  uint32_t GetChunkCount() const override { return chunks_.Count(); }
  void GetChunkInfo(uint32_t index, uint32_t* id, bool* afterData) const override;
  void ReadChunkAt(uint32_t index, std::vector<uint8_t>& data) override;
  void ReadChunk(uint32_t id, std::vector<uint8_t>& data) override;
  void GetMarkers(std::vector<Marker>& markers) override;
  void Close() override;

  virtual void ReadChunkData(uint32_t offset, uint32_t size, std::vector<uint8_t>& out);

 protected:
  using Chunk = ChunkTable::Chunk;

  ChunkedFileDecoder(const Util::FilePath& path, const char* source);

  [[noreturn]] void Raise(const String& message, int line, int32_t code = 0) const;
  // Rethrows a file error of the calling operation as a format error.
  [[noreturn]] void RaiseFileError(const Util::Exception::FileIO& e, int line) const;
  // Opens the file, reads its header and chunks, and leaves the file at the
  // sound data with the format, the length and the chunk table set.
  virtual void SyncFile() = 0;
  virtual void ParseMarkers() = 0;
  // The state that SyncFile starts from: nothing read.
  void ClearFileState();
  // Bytes from the file position to the end (at most 2^32 - 1).
  uint32_t Remaining() const;
  void CheckSynced(const char* what, uint32_t frames) const;
  // Cuts the request to what remains, reads the stored bytes into `into` (the
  // raw buffer when null) and advances; the frame count read.
  uint32_t ReadStored(uint32_t frames, uint32_t* framesRead, void* into);
  // The body of a chunk of a table (nothing for null); file errors become
  // format errors.
  void ReadChunkBody(const Chunk* chunk, std::vector<uint8_t>& data);
  // The text of a fixed field: up to the first zero byte.
  static String TextOf(const uint8_t* p, size_t n);

  Util::File file_;
  String path_;
  bool synced_ = false;
  bool truncated_ = false;
  StreamFormat format_;
  uint32_t position_ = 0;
  uint32_t length_ = 0;
  // The frames the header declares; set by SyncFile when truncated.
  uint32_t declaredLength_ = 0;
  checked_value<uint32_t> dataOffset_;
  checked_value<uint32_t> dataSize_;
  ChunkTable chunks_;
  std::map<uint32_t, Marker> markers_;
  std::vector<uint8_t> raw_;

 private:
  const char* source_;
  std::vector<float> floatWork_;
  std::vector<int16_t> int16Work_;
};

}  // namespace Decode
}  // namespace Audio
