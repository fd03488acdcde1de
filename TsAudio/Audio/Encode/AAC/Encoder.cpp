#include "TsAudio/Audio/Encode/AAC/Encoder.h"

#include <algorithm>

#include "TsBase/Util/File.h"

namespace Audio {
namespace Encode {
namespace AAC {

Encoder::Encoder(const Util::FilePath& path, const StreamFormat& format)
    : CompressedStream(format),
      path_(path),
      encoder_(std::make_shared<AACEncoder::EncoderMP4AAC>()),
      writer_(new AACEncoder::MP4Writer(path, encoder_)) {
  encoder_->SetSampleRate(float(format_.sampleRate));
  encoder_->SetChannelMode(format_.numChannels);
}

Encoder::~Encoder() {
  // An unclosed file is not finished: the writer leaves nothing behind.
  writer_.reset();
}

void Encoder::SetBitrate(int32_t bitsPerSecond) { encoder_->SetBitRate(bitsPerSecond); }

void Encoder::Start() {
  samplesPerCall_ = encoder_->ConfigureAndOpen();
  if (!samplesPerCall_) return;
  bytes_.assign(size_t(encoder_->GetMaxOutputBytes().value_or(0)), 0);
  if (!writer_->Begin()) {
    encoder_->Close();
    throw Util::Exception::FileIO(String("Failed to create the file"), path_, Util::Exception::FileIO::OpenError,
                                  -writer_->GetLastError())
        .At(String(__FILE__), __LINE__);
  }
  started_ = true;
}

void Encoder::WriteFloatInterleaved(uint32_t frames, const float* samples) {
  if (!started_) Start();
  if (!started_) return;
  // The encoder takes one or two channels.
  const int64_t channels = encoder_->GetChannelMode();
  if (format_.numChannels != channels) return;
  int64_t remaining = int64_t(frames) * channels;
  const float* position = samples;
  while (remaining > 0) {
    if (!samplesPerCall_ || *samplesPerCall_ <= 0) break;
    const int64_t n = std::min<int64_t>(*samplesPerCall_, remaining);
    AACEncoder::EncoderMP4AAC::EncodeResult r =
        encoder_->Encode(unsigned(n), position, unsigned(bytes_.size()), bytes_.data());
    if (r.bytesWritten && *r.bytesWritten > 0) writer_->WriteAccessUnits(bytes_.data(), unsigned(*r.bytesWritten));
    samplesPerCall_ = r.samplesWanted;
    remaining -= n;
    position += n;
  }
}

void Encoder::Close() {
  if (started_) {
    if (samplesPerCall_.value_or(0) != 0) {
      for (;;) {
        checked_value<int> n = encoder_->Flush(unsigned(bytes_.size()), bytes_.data());
        if (!n || *n <= 0) break;
        writer_->WriteAccessUnits(bytes_.data(), unsigned(*n));
      }
    }
    encoder_->Close();
    started_ = false;
  }
  if (!writer_->Finish())
    throw Util::Exception::FileIO(String("Failed to write to file"), path_, Util::Exception::FileIO::WriteError,
                                  -writer_->GetLastError())
        .At(String(__FILE__), __LINE__);
}

}  // namespace AAC
}  // namespace Encode
}  // namespace Audio
