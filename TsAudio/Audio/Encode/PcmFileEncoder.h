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
// state of the sample data chunk, the scratch buffers, the sample writes in
// the file's byte order `kOrder`, chunks with their pad byte and the closing
// of the file. `Format` (the encoder, which befriends this class) supplies
// beginWritingData(), which starts its data chunk (through beginDataChunk);
// sampleBytes(frames), the byte count of that many frames once the file has
// room for it; and patchSizes(), which writes its size fields on Close.
template <class Format, ByteOrder kOrder>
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

  void WriteFloatInterleaved(uint32_t frames, const float* samples) override { writeSamples(frames, samples); }

  // Completes the data chunk and the size fields, then closes the file; on a
  // failure the file is closed all the same and the error is thrown on.
  void Close() override {
    if (!file_.IsOpen()) return;
    try {
      if (!framesWritten_.valid()) self().beginWritingData();
      endWritingData();
      file_.Flush();
      self().patchSizes();
      file_.Flush();
    } catch (...) {
      file_.CloseQuietly();
      throw;
    }
    file_.Close();
  }

 protected:
  PcmFileEncoder(const Util::FilePath& path, const StreamFormat& format, const char* source)
      : format_(format), file_(path, source), source_(source) {}

  uint32_t numChannels() const { return static_cast<uint32_t>(format_.numChannels); }
  uint32_t bytesPerSample() const { return static_cast<uint32_t>(format_.bytesPerSample); }

  // For the encoder's destructor: closes an open file and swallows its errors.
  void closeQuietly() noexcept {
    if (!file_.IsOpen()) return;
    try {
      Close();
    } catch (const Util::Exception::FileIO&) {
    } catch (const Exception::EncodeError&) {
    }
  }

  // Creates the file and writes its header; the header reaches the disk at
  // once, as buffered bytes would hide a failed write until much later.
  void openWithHeader(const std::vector<uint8_t>& header) {
    writingData_ = false;
    dataFinished_ = false;
    file_.Open();
    file_.Append(header.data(), header.size());
    file_.Flush();
  }

  // Appends the header of the data chunk, whose size field follows its
  // four-byte id, and returns that field's position.
  unsigned beginDataChunk(const std::vector<uint8_t>& header) {
    if (dataFinished_) fail("Write called after we finished writing our data chunk");
    if (writingData_) fail("beginWritingData() called when we're already writing data");
    const uint64_t at = file_.BytesWritten() + 4;
    file_.Append(header.data(), header.size());
    writingData_ = true;
    if (!framesWritten_.valid()) framesWritten_ = 0u;
    return static_cast<unsigned>(at);
  }

  // Ends the data chunk, then appends a chunk: its header, its data and a pad
  // byte after data of odd size.
  void appendChunk(const std::vector<uint8_t>& header, const void* data, uint32_t size) {
    endWritingData();
    file_.CheckRoom(uint64_t(header.size()) + size + (size % 2));
    file_.Append(header.data(), header.size());
    file_.Append(data, size);
    if (size % 2 == 1) {
      const uint8_t zero = 0;
      file_.Append(&zero, 1);
    }
  }

  // Writes a 32-bit size field in the file's byte order.
  void patchWord(unsigned position, uint32_t value) {
    uint8_t word[4];
    StoreWord<kOrder>(word, value, 4);
    file_.Patch(position, word);
  }

  // Interleaved float or double samples, converted to the file's words.
  template <typename Sample>
  void writeSamples(uint32_t frames, const Sample* samples) {
    if (!writingData_) self().beginWritingData();
    if (frames == 0) return;
    if (!CanConvertFloatSamples(bytesPerSample(), format_.isFloat)) unsupported(frames);
    const uint64_t bytes = self().sampleBytes(frames);
    convertBuffer_.resize(size_t(bytes));
    ConvertSamples<kOrder>(samples, size_t(frames) * numChannels(), bytesPerSample(), format_.isFloat,
                           convertBuffer_.data());
    file_.Append(convertBuffer_.data(), bytes);
    framesWritten_ = *framesWritten_ + frames;
  }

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

  [[noreturn]] void fail(const char* message) const {
    throw Exception::EncodeError(String(message), String(source_), __LINE__, -1);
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
