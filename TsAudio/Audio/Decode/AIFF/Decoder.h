#pragma once

#include <vector>

#include "TsAudio/Audio/Decode/ChunkedFileDecoder.h"
#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Audio {
namespace Decode {

// True for "FORM" .... "AIFF", or "AIFC" when acceptAIFC is set.
bool IsAIFFHeader(const std::vector<uint8_t>& bytes, bool acceptAIFC);

namespace AIFF {

// The compression an AIFC file's common chunk names: its four-character
// type and the name it gives in words (empty when it gives none).
struct Compression {
  uint32_t type = 0;
  String name;
};

// The compression of the first common chunk of an AIFC file; unset for a
// plain AIFF file, for a file without a readable common chunk and for one
// that cannot be read. Never raises.
checked_value<Compression> ReadCompression(const Util::FilePath& path);

// Whether Decoder reads samples stored with an AIFC compression type.
bool ReadsCompression(uint32_t type);

// The compression in words for a message: the name the file gives, or else
// the one a known type has, and the type as four characters.
String DescribeCompression(const Compression& compression);

// AIFF and AIFC files (big-endian PCM, "sowt" PCM, 32-bit float) with markers,
// comments and regions.
class Decoder : public ChunkedFileDecoder {
 public:
  explicit Decoder(const Util::FilePath& path);

  int32_t GetFileType() const override { return FileType::AIFF; }
  // No double conversion: delivers 0 frames.
  void ReadDoubleInterleaved(uint32_t frames, double* out, uint32_t* framesRead) override;
  void ReadFloatInterleaved(uint32_t frames, float* out, uint32_t* framesRead) override;
  void ReadInt16Interleaved(uint32_t frames, int16_t* out, uint32_t* framesRead) override;
  void ReadRawInterleaved(uint32_t frames, void* out, uint32_t* framesRead) override;
  bool FindChunk(uint32_t id) const override;
  bool FindAppChunk(uint32_t signature) const override;
  void ReadAppChunk(uint32_t signature, std::vector<uint8_t>& data) override;

 private:
  void SyncFile() override;
  void ParseCommon(uint32_t size, bool aifc);
  void ParseMarkers() override;
  int32_t SampleAt(const uint8_t* p) const;

  int32_t bitsPerSample_ = 0;
  bool bigEndian_ = false;
  ChunkTable appChunks_;  // id holds the signature
};

}  // namespace AIFF
}  // namespace Decode
}  // namespace Audio
