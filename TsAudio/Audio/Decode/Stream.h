#pragma once

#include <cstdint>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Audio {

// The format record of an audio stream; all zero means "no format".
struct StreamFormat {
  int32_t numChannels = 0;
  int32_t bytesPerSample = 0;
  uint32_t sampleRate = 0;
  bool isFloat = false;
  uint32_t channelMask = 0;

  bool operator==(const StreamFormat& o) const {
    return numChannels == o.numChannels && bytesPerSample == o.bytesPerSample && sampleRate == o.sampleRate &&
           isFloat == o.isFloat && channelMask == o.channelMask;
  }
  bool operator!=(const StreamFormat& o) const { return !(*this == o); }
};

namespace Decode {

// Decoder kind codes; 0 means that no decoder applies.
struct FileType {
  enum Code : int32_t {
    None = 0,
    WAV = 2,
    AIFF = 3,
    FLAC = 4,
    Ogg = 6,
    SoundFile = 9,
    Media = 10,
  };
};

// A cue point or region of a WAV or AIFF file.
struct Marker {
  uint32_t start = 0;
  uint32_t end = 0;
  bool isRegion = false;
  String label;
  String note;
};

// Four characters in file order as one number ("LIST" is 0x4C495354).
constexpr uint32_t ChunkId(const char (&id)[5]) {
  return (uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) | (uint32_t(uint8_t(id[2])) << 8) |
         uint32_t(uint8_t(id[3]));
}

namespace Exception {

// The one exception that leaves a decoder operation.
class BadFormat : public ::Exception::Base {
 public:
  BadFormat(const String& message, const String& source, int line, const String& path, int32_t code = 0)
      : ::Exception::Base(message, source, line), path_(path), code_(code) {}
  ~BadFormat() override = default;

  // Base description, then "\nBadFormat: '<path>'\n".
  String getDescription() const override;
  // "Bad format: '<path>'\n<message>", for the user.
  virtual String getUserMessage() const;

  const String& GetPath() const { return path_; }
  int32_t GetCode() const { return code_; }

  // The file error as a BadFormat "FileIO Error: %1" carrying its OS error number.
  static BadFormat FromFileIO(const Util::Exception::FileIO& e, const String& source, int line, const String& path);

 private:
  String path_;
  int32_t code_;
};

}  // namespace Exception

// The interface through which every decoder hands out the samples of a file.
class Stream : private noncopyable {
 public:
  virtual ~Stream() = default;

  virtual int32_t GetFileType() const = 0;
  virtual StreamFormat Sync() = 0;
  virtual StreamFormat Open() { return Sync(); }
  virtual StreamFormat GetStreamFormat() const = 0;
  virtual uint32_t GetLength() const = 0;
  // A file shorter than its header says holds GetLength() frames of the
  // GetDeclaredLength() it declares.
  virtual bool IsTruncated() const { return false; }
  virtual uint32_t GetDeclaredLength() const { return GetLength(); }
  virtual uint32_t GetPosition() const = 0;
  virtual int32_t GetRemaining() const = 0;
  virtual void Seek(uint32_t frame) = 0;
  virtual void ReadDoubleInterleaved(uint32_t frames, double* out, uint32_t* framesRead) = 0;
  virtual void ReadFloatDeinterleaved(uint32_t frames, float** channels, uint32_t* framesRead) = 0;
  virtual void ReadFloatInterleaved(uint32_t frames, float* out, uint32_t* framesRead) = 0;
  virtual void ReadInt16Deinterleaved(uint32_t frames, int16_t** channels, uint32_t* framesRead) = 0;
  virtual void ReadInt16Interleaved(uint32_t frames, int16_t* out, uint32_t* framesRead) = 0;
  virtual void ReadRawInterleaved(uint32_t frames, void* out, uint32_t* framesRead) = 0;
  // Chunk and marker operations; decoders without chunks keep these bodies.
  virtual uint32_t GetChunkCount() const { return 0; }
  virtual void GetChunkInfo(uint32_t, uint32_t*, bool*) const {}
  virtual void ReadChunkAt(uint32_t, std::vector<uint8_t>&) {}
  virtual bool FindChunk(uint32_t) const { return false; }
  virtual void ReadChunk(uint32_t, std::vector<uint8_t>& data) { data.clear(); }
  virtual bool FindAppChunk(uint32_t) const { return false; }
  virtual void ReadAppChunk(uint32_t, std::vector<uint8_t>& data) { data.clear(); }
  virtual void GetMarkers(std::vector<Marker>& markers) { markers.clear(); }
  virtual void Close() = 0;

  // Names some callers use for the same operations.
  StreamFormat SyncStream() { return Sync(); }
  StreamFormat GetFormat() const { return GetStreamFormat(); }
  uint32_t GetNumSampleFrames() const { return GetLength(); }
};

// Float to 16 bits: truncated toward zero, limited to the 16-bit range.
inline int16_t FloatToInt16(float x) {
  float v = x * 32768.0f;
  if (!(v > -32768.0f)) return v != v ? 0 : -32768;
  if (v >= 32767.0f) return 32767;
  return static_cast<int16_t>(v);
}

// Splits interleaved frames into one buffer per channel.
template <typename T>
void Deinterleave(const T* in, uint32_t frames, uint32_t channels, T** out) {
  for (uint32_t c = 0; c < channels; ++c) {
    T* dst = out[c];
    const T* src = in + c;
    for (uint32_t f = 0; f < frames; ++f) dst[f] = src[size_t(f) * channels];
  }
}

// Reads frames through a decoder's interleaved read into work, then splits
// them into one buffer per channel.
template <typename T, typename ReadInterleaved>
void ReadThroughInterleaved(std::vector<T>& work, uint32_t frames, uint32_t channels, T** out,
                            uint32_t* framesRead, ReadInterleaved readInterleaved) {
  work.resize(size_t(channels) * frames);
  readInterleaved(frames, work.data(), framesRead);
  Deinterleave(work.data(), *framesRead, channels, out);
}

}  // namespace Decode
}  // namespace Audio
