#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "TsAudio/Audio/Encode/EncoderFile.h"
#include "TsAudio/Audio/Encode/SampleBytes.h"
#include "TsAudio/Audio/Encode/Stream.h"

namespace Audio {
namespace Encode {

// What the WAV and AIFF encoders share: the stream format, the file, the
// state of the sample data chunk, the scratch buffers and the float sample
// writes. `Format` (the encoder, which befriends this class) supplies
// beginWritingData(), which starts its data chunk; sampleBytes(frames), the
// byte count of that many frames once the file has room for it; and
// convertFloats(samples, count, out), the conversion into its file's words.
template <class Format>
class PcmFileEncoder : public Stream {
 public:
  Util::FilePath GetPath() const override { return file_.GetPath(); }
  StreamFormat GetFormat() const override { return format_; }
  // Before Open: the file must not exist yet (Open then fails).
  void SetExclusiveCreate(bool exclusive) { file_.SetExclusiveCreate(exclusive); }

  void WriteFloat(uint32_t frames, const float* const* channels) override {
    if (!writingData_) self().beginWritingData();
    if (frames == 0) return;
    self().sampleBytes(frames);
    WriteFloatInterleaved(frames, InterleaveInto(interleaveBuffer_, frames, numChannels(), channels));
  }

  void WriteFloatInterleaved(uint32_t frames, const float* samples) override {
    if (!writingData_) self().beginWritingData();
    if (frames == 0) return;
    if (!CanConvertFloatSamples(bytesPerSample(), format_.isFloat)) unsupported(frames);
    const uint64_t bytes = self().sampleBytes(frames);
    convertBuffer_.resize(size_t(bytes));
    self().convertFloats(samples, size_t(frames) * numChannels(), convertBuffer_.data());
    file_.Append(convertBuffer_.data(), bytes);
    framesWritten_ = *framesWritten_ + frames;
  }

 protected:
  PcmFileEncoder(const Util::FilePath& path, const StreamFormat& format, const char* source)
      : format_(format), file_(path, source), source_(source) {}

  uint32_t numChannels() const { return static_cast<uint32_t>(format_.numChannels); }
  uint32_t bytesPerSample() const { return static_cast<uint32_t>(format_.bytesPerSample); }

  // Pads a data chunk of odd size and closes it to further samples.
  void endWritingData() {
    if (!writingData_) return;
    const uint64_t bytes = uint64_t(*framesWritten_) * numChannels() * bytesPerSample();
    if (bytes % 2 == 1) {
      const uint8_t zero = 0;
      file_.Append(&zero, 1);
    }
    writingData_ = false;
    dataFinished_ = true;
  }

  [[noreturn]] void unsupported(uint32_t frames) const {
    throw Exception::EncodeError(
        String("WriteFloatInterleaved %1 called with unsupported bytes per sample / floating-point: %2/%3")
            .Arg(frames)
            .Arg(bytesPerSample())
            .Arg(format_.isFloat ? "1" : "0"),
        String(source_), __LINE__, -1);
  }

  StreamFormat format_;
  EncoderFile file_;
  bool writingData_ = false;
  bool dataFinished_ = false;
  checked_value<unsigned> framesWritten_;
  std::vector<uint8_t> interleaveBuffer_;
  std::vector<uint8_t> convertBuffer_;

 private:
  Format& self() { return static_cast<Format&>(*this); }

  const char* source_;
};

}  // namespace Encode
}  // namespace Audio
