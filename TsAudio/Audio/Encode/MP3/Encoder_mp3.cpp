#include <exception>

#include "TsAudio/Audio/Encode/MP3/Encoder.h"

namespace Audio {
namespace Encode {
namespace MP3 {

namespace {
const char* const kNotOpenWrite =
    "Our file isn't open or we have no LAME encoder. Call Open() before writing audio";
const char* const kNotOpenClose =
    "Our file isn't open or we have no LAME encoder. Call Open() before calling Close().";
}  // namespace

Encoder::Encoder(const Util::FilePath& path, const StreamFormat& format)
    : CompressedStream(format), file_(std::make_shared<Util::File>(path)) {
  CreateEncoder();
}

void Encoder::CreateEncoder() {
  lame_.reset();
  try {
    lame_.reset(new EncoderLAME(format_.numChannels, int(format_.sampleRate), Util::FolderPath()));
  } catch (const Exception::EncodeError&) {
  }
}

Encoder::~Encoder() {
  if (!file_->IsOpen()) return;
  try {
    Close();
  } catch (const Util::Exception::FileIO&) {
  } catch (const Exception::EncodeError&) {
  } catch (...) {
    std::terminate();
  }
}

void Encoder::SetVBRMode(int mode) {
  if (lame_) lame_->SetVBRMode(mode);
}

void Encoder::SetBitrate(unsigned kbps) {
  if (lame_) lame_->SetBitrate(kbps);
}

void Encoder::Open() {
  if (!lame_) TS_THROW(Exception::EncodeError, "Failed to create LAME encoder.");
  file_->Open(Util::File::OpenFlags::Write);
  lame_->SetWriteInfoFrame(true);
  // The file holds the level it is given.
  if (!lame_->InitParamsAtInputLevel()) {
    file_->Close();
    TS_THROW(Exception::EncodeError, "Failed to set up the LAME encoder.");
  }
}

void Encoder::WriteFloat(uint32_t frames, const float* const* channels) {
  if (!lame_ || !file_->IsOpen()) TS_THROW(Exception::EncodeError, kNotOpenWrite);
  CompressedStream::WriteFloat(frames, channels);
}

void Encoder::WriteFloatInterleaved(uint32_t frames, const float* samples) {
  const uint32_t c = Channels();
  if (lame_ && (!lame_->GetInputCapacity() || *lame_->GetInputCapacity() < frames)) {
    lame_->SetInputCapacity(frames * c);
    bytes_.resize(*lame_->GetOutputBufferSize());
  }
  if (!lame_ || !file_->IsOpen()) TS_THROW(Exception::EncodeError, kNotOpenWrite);
  const int32_t n = lame_->Encode(array_ref<const float>(samples, size_t(frames) * c),
                                  array_ref<uint8_t>(bytes_.data(), bytes_.size()));
  if (n > 0) file_->Write(bytes_.data(), uint32_t(n));
}

void Encoder::WriteRawInterleaved(uint32_t, const void*) {
  TS_THROW(Exception::EncodeError, "WriteRawInterleaved() isn't supported for MP3");
}

void Encoder::Close() {
  if (!lame_ || !file_->IsOpen()) TS_THROW(Exception::EncodeError, kNotOpenClose);
  // Nothing written leaves the buffer empty: the flush is refused and no bytes follow.
  const int32_t n = lame_->Flush(array_ref<uint8_t>(bytes_.data(), bytes_.size()));
  if (n > 0) file_->Write(bytes_.data(), uint32_t(n));
  // The stream's first frame, written empty, becomes the information frame
  // that tells decoders the encoder delay and padding to drop.
  const std::vector<uint8_t> info = lame_->InfoFrame();
  if (!info.empty()) {
    file_->Seek(0);
    file_->Write(info.data(), uint32_t(info.size()));
  }
  lame_->Release();
  CreateEncoder();
  file_->Close();
}

}  // namespace MP3
}  // namespace Encode
}  // namespace Audio
