#pragma once

#include <vector>

#include "TsAudio/Audio/Decode/Stream.h"

namespace Audio {
namespace Decode {
namespace SoundFile {

// True when the sound-file library opens the file.
bool CanOpen(const Util::FilePath& path);

// Where the MP3 library inside the sound-file library reports, instead of
// printing into the terminal: its decoding errors, and a file whose decoding
// ended before its length. Null (the start) leaves the library printing.
// Any thread; the handler is called on the decoding thread.
typedef void (*MessageHandler)(const char* text);
void SetMessageHandler(MessageHandler handler);

// Every format the sound-file library reads, as 32-bit float. A file the
// library cannot open syncs to an all-zero format and reads no frames. In a
// file the library does not seek in (GSM 6.10, DWVW), a seek reads up to its
// frame, from the start again when it lies behind.
class Decoder : public Stream {
 public:
  explicit Decoder(const Util::FilePath& path);
  ~Decoder() override;

  int32_t GetFileType() const override { return FileType::SoundFile; }
  StreamFormat Sync() override;
  StreamFormat GetStreamFormat() const override { return format_; }
  uint32_t GetLength() const override;
  uint32_t GetPosition() const override;
  int32_t GetRemaining() const override;
  void Seek(uint32_t frame) override;
  // Not offered by this decoder: they deliver 0 frames.
  void ReadDoubleInterleaved(uint32_t frames, double* out, uint32_t* framesRead) override;
  void ReadInt16Deinterleaved(uint32_t frames, int16_t** channels, uint32_t* framesRead) override;
  void ReadInt16Interleaved(uint32_t frames, int16_t* out, uint32_t* framesRead) override;
  void ReadRawInterleaved(uint32_t frames, void* out, uint32_t* framesRead) override;
  void ReadFloatDeinterleaved(uint32_t frames, float** channels, uint32_t* framesRead) override;
  void ReadFloatInterleaved(uint32_t frames, float* out, uint32_t* framesRead) override;
  void Close() override;

 private:
  [[noreturn]] void Raise(const String& message, int line) const;
  // Reads and drops frames up to `frame`; false when the file ends first.
  bool SkipTo(int64_t frame);

  void* file_ = nullptr;  // the library's handle
  Util::FilePath path_;
  StreamFormat format_;
  int64_t frames_ = 0;
  // The next frame a read delivers, counted here: the library cannot tell
  // it for a file it does not seek in (GSM 6.10 in AIFF-C).
  int64_t position_ = 0;
  bool seekable_ = true;
  int libraryFormat_ = 0;  // the library's format of the file opened
  bool shortTold_ = false;
  std::vector<float> work_;
};

}  // namespace SoundFile
}  // namespace Decode
}  // namespace Audio
