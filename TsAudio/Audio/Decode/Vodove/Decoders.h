#pragma once

#include <memory>
#include <vector>

#include "TsAudio/Audio/Decode/Vodove/File.h"

namespace Vodove {
namespace Decode {

enum class DecoderType : int32_t { AIFF = 0, WAV = 1, NoFile = 2 };

const int ErrorBeyondData = 0x08FF7000;
const int ErrorPositionPastEnd = 0x08FF7001;
const int ErrorPositionNotInData = 0x08FF7002;
const int ErrorIncompleteRead = 0x08FF7003;

struct OpenResult {
  enum Code : int32_t { Ok = 0, ReadFailed = 1, BadFormat = 2 };
  int32_t code = Ok;
  String message;
};

// The engine's readers: interleaved float or double frames at any position.
// Nothing throws; reads return false and store an error number.
class Decoder : private noncopyable {
 public:
  virtual ~Decoder() = default;
  virtual DecoderType GetType() const = 0;
  virtual uint32_t GetNumChannels() const = 0;
  virtual float GetSampleRate() const = 0;
  virtual void GetSampleFormat(int& bits, bool& isFloat) const = 0;
  virtual uint64_t GetFileSize() const = 0;
  virtual uint64_t GetLength() const = 0;
  virtual bool IsTruncated() const = 0;
  virtual bool Read(uint64_t frame, uint32_t count, float* out, int* error) = 0;
  virtual bool Read(uint64_t frame, uint32_t count, double* out, int* error) = 0;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
  virtual OpenResult Reopen(const String& path) = 0;
};

// Shared body of the two file decoders.
class FileDecoder : public Decoder {
 public:
  uint32_t GetNumChannels() const override { return channels_; }
  float GetSampleRate() const override { return rate_; }
  uint64_t GetFileSize() const override { return file_ ? file_->GetSize() : 0; }
  uint64_t GetLength() const override { return length_; }
  bool IsTruncated() const override { return truncated_; }
  bool Read(uint64_t frame, uint32_t count, float* out, int* error) override;
  bool Read(uint64_t frame, uint32_t count, double* out, int* error) override;
  bool IsOpen() const override { return file_ && file_->IsOpen(); }
  void Close() override;
  OpenResult Reopen(const String& path) override;

 protected:
  FileDecoder(const String& path, const std::vector<uint32_t>& extraIds);
  OpenResult OpenAndParse();
  virtual OpenResult Parse() = 0;
  // Reads the stored bytes of [frame, frame + count) into buffer_.
  virtual bool Gather(uint64_t frame, uint32_t count, int* error) = 0;
  bool ReadAt(uint64_t offset, uint32_t count, void* out) {
    return file_->Read(count, out, checked_value<uint64_t>(offset), nullptr);
  }
  bool IsExtra(uint32_t id) const;
  template <typename T>
  bool ReadFrames(uint64_t frame, uint32_t count, T* out, int* error);

  Atomic::CriticalSection lock_;
  String path_;
  std::unique_ptr<File> file_;
  std::vector<uint32_t> extraIds_;
  uint32_t channels_ = 0;
  float rate_ = 0;
  bool truncated_ = false;
  uint64_t length_ = 0;
  int bytesPerSample_ = 0;
  bool isFloat_ = false;
  bool bigEndian_ = false;
  bool unsigned8_ = false;
  std::vector<uint8_t> buffer_;
};

namespace AIFF {
class Decoder : public FileDecoder {
 public:
  Decoder(const String& path, OpenResult& result, const std::vector<uint32_t>& extraIds);
  DecoderType GetType() const override { return DecoderType::AIFF; }
  void GetSampleFormat(int& bits, bool& isFloat) const override {
    bits = bytesPerSample_ * 8;
    isFloat = isFloat_;
  }

 private:
  OpenResult Parse() override;
  bool Gather(uint64_t frame, uint32_t count, int* error) override;
  uint32_t dataStart_ = 0;
  uint32_t dataSize_ = 0;
};
}  // namespace AIFF

namespace WAV {
class Decoder : public FileDecoder {
 public:
  Decoder(const String& path, OpenResult& result, const std::vector<uint32_t>& extraIds);
  DecoderType GetType() const override { return DecoderType::WAV; }
  void GetSampleFormat(int& bits, bool& isFloat) const override {
    bits = bits_;
    isFloat = isFloat_;
  }

 private:
  struct DataChunk {
    uint64_t offset;
    uint64_t length;
  };
  OpenResult Parse() override;
  bool Gather(uint64_t frame, uint32_t count, int* error) override;
  bool FindChunk(uint32_t wanted, uint32_t& found);
  int bits_ = 0;
  std::vector<DataChunk> chunks_;
};
}  // namespace WAV

namespace NoFile {
// Silence of a given length for a clip without a file.
class Decoder : public Vodove::Decode::Decoder {
 public:
  Decoder(uint32_t channels, uint64_t length, OpenResult& result, float sampleRate);
  DecoderType GetType() const override { return DecoderType::NoFile; }
  uint32_t GetNumChannels() const override { return channels_; }
  float GetSampleRate() const override { return rate_; }
  void GetSampleFormat(int& bits, bool& isFloat) const override {
    bits = 32;
    isFloat = true;
  }
  uint64_t GetFileSize() const override { return 0; }
  uint64_t GetLength() const override { return length_; }
  bool IsTruncated() const override { return false; }
  bool Read(uint64_t frame, uint32_t count, float* out, int* error) override;
  bool Read(uint64_t frame, uint32_t count, double* out, int* error) override;
  bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }
  OpenResult Reopen(const String&) override {
    open_ = true;
    return OpenResult();
  }

 private:
  uint32_t channels_;
  float rate_;
  uint64_t length_;
  bool open_ = true;
};
}  // namespace NoFile

}  // namespace Decode

namespace Encode {
namespace WAV {

// Writes a 44-byte-header WAV file of 16-bit integer or 32-bit float frames.
// The size fields are kept valid after every write, so a recording that is
// cut off stays readable; data that would pass the 4 GiB limit is refused.
class Encoder : private noncopyable {
 public:
  struct Settings {
    uint32_t channels = 0;
    uint32_t bytesPerSample = 0;
    uint32_t sampleRate = 0;
    bool isFloat = false;
    // 16-bit output converts through a work buffer. When set, the buffer
    // is sized here for this many frames and Write converts longer runs in
    // pieces of it, so Write never allocates (the engine's output log
    // writes on the audio thread). 0 sizes it at each Write.
    uint32_t maxBlockFrames = 0;
  };

  Encoder(const Settings& settings, const String& path, bool& ok);
  virtual ~Encoder();

  bool Write(uint32_t frames, const float* interleaved);
  bool WriteCues(const std::vector<uint32_t>& positions);
  bool Finish();
  uint64_t GetFramesWritten() const { return frames_; }

 private:
  bool WriteU32(uint32_t v);
  bool PatchSizes();

  std::unique_ptr<File> file_;
  bool ok_ = false;
  uint64_t riffSizeAt_ = 4;
  uint64_t dataSizeAt_ = 40;
  Settings settings_;
  uint64_t frames_ = 0;
  uint64_t extraBytes_ = 0;
  std::vector<int16_t> work_;
};

}  // namespace WAV
}  // namespace Encode
}  // namespace Vodove
