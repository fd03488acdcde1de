#include "TsAudio/Audio/Decode/FLAC/Decoder.h"

#include <FLAC++/decoder.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace Audio {
namespace Decode {

bool IsFLACHeader(const std::vector<uint8_t>& b) { return b.size() >= 4 && std::memcmp(b.data(), "fLaC", 4) == 0; }

namespace FLAC {

namespace {
const char* const kSource = "Decoder_flac";
}

class LibFLACStreamDecoder : public ::FLAC::Decoder::Stream {
 public:
  explicit LibFLACStreamDecoder(std::shared_ptr<Util::File> file) : file_(std::move(file)) {}

  void Attach(std::shared_ptr<FrameQueue> queue) { queue_ = std::move(queue); }
  bool ReadFailed() const { return readFailed_; }
  // Samples delivered by the frames decoded since the last call.
  uint64_t TakeDelivered() { return std::exchange(delivered_, 0); }

 protected:
  ::FLAC__StreamDecoderReadStatus read_callback(FLAC__byte buffer[], size_t* bytes) override {
    auto remaining = file_->IsOpen() ? file_->GetRemaining() : checked_value<uint64_t>();
    if (!remaining.valid()) {
      readFailed_ = true;
      return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    const size_t n = size_t(std::min<uint64_t>(*bytes, remaining.get()));
    try {
      file_->Read(buffer, uint32_t(n));
    } catch (const Util::Exception::FileIO&) {
      readFailed_ = true;
      return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    *bytes = n;
    return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
  }

  ::FLAC__StreamDecoderSeekStatus seek_callback(FLAC__uint64 offset) override {
    auto size = file_->GetSize();
    if (!size.valid() || offset >= size.get()) return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    try {
      file_->Seek(offset);
    } catch (const Util::Exception::FileIO&) {
      return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
  }

  ::FLAC__StreamDecoderTellStatus tell_callback(FLAC__uint64* offset) override {
    if (!file_->GetRemaining().valid()) return FLAC__STREAM_DECODER_TELL_STATUS_UNSUPPORTED;
    auto at = file_->Tell();
    if (!at.valid() || at.get() < 0) return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
    *offset = FLAC__uint64(at.get());
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
  }

  ::FLAC__StreamDecoderLengthStatus length_callback(FLAC__uint64* length) override {
    auto size = file_->GetSize();
    if (!size.valid()) return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
    *length = size.get();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
  }

  bool eof_callback() override {
    auto remaining = file_->GetRemaining();
    return remaining.valid() && remaining.get() == 0;
  }

  ::FLAC__StreamDecoderWriteStatus write_callback(const ::FLAC__Frame* frame, const FLAC__int32* const buffer[]) override {
    delivered_ += frame->header.blocksize;
    if (!queue_) return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    const uint32_t channels = queue_->channels;
    // A frame whose channel count differs from the stream's cannot be queued.
    if (frame->header.channels < channels) return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    const uint32_t block = frame->header.blocksize;
    // Drop the consumed head before growing.
    if (queue_->head > 0) {
      queue_->samples.erase(queue_->samples.begin(), queue_->samples.begin() + ptrdiff_t(queue_->head));
      queue_->head = 0;
    }
    const size_t base = queue_->samples.size();
    queue_->samples.resize(base + size_t(block) * channels);
    int32_t* dst = queue_->samples.data() + base;
    for (uint32_t k = 0; k < block; ++k)
      for (uint32_t c = 0; c < channels; ++c) dst[size_t(k) * channels + c] = buffer[c][k];
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }

  void error_callback(::FLAC__StreamDecoderErrorStatus) override {}

 private:
  std::shared_ptr<Util::File> file_;
  std::shared_ptr<FrameQueue> queue_;
  bool readFailed_ = false;
  uint64_t delivered_ = 0;
};

namespace {

// Whether the library can seek to frame (and so decode the block holding
// it); a failed seek leaves it ready for the next.
bool SeeksTo(LibFLACStreamDecoder& stream, uint32_t frame) {
  if (stream.seek_absolute(frame)) return true;
  if (stream.get_state() == FLAC__STREAM_DECODER_SEEK_ERROR) stream.flush();
  return false;
}

// The samples a stream whose last sample does not decode holds: the frames
// it reaches whole, found by seeking, then decoded to the end. Zero when
// not even the first one decodes.
uint32_t DecodableLength(LibFLACStreamDecoder& stream, uint32_t declared) {
  // Within one largest block, then frame by frame.
  constexpr uint32_t kLargestBlock = 65535;
  uint32_t reached = 0, fails = declared - 1;
  if (!SeeksTo(stream, 0)) return 0;
  while (fails - reached > kLargestBlock) {
    const uint32_t mid = reached + (fails - reached) / 2;
    (SeeksTo(stream, mid) ? reached : fails) = mid;
  }
  stream.TakeDelivered();
  if (!SeeksTo(stream, reached)) return 0;
  uint64_t held = uint64_t(reached) + stream.TakeDelivered();
  while (stream.get_state() != FLAC__STREAM_DECODER_END_OF_STREAM && stream.process_single()) {
    const uint64_t more = stream.TakeDelivered();
    if (more == 0 && stream.get_state() != FLAC__STREAM_DECODER_END_OF_STREAM) break;
    held += more;
  }
  return uint32_t(std::min<uint64_t>(held, declared));
}

}  // namespace

Decoder::Decoder(const Util::FilePath& path)
    : file_(std::make_shared<Util::File>(path)),
      path_(path.GetPathString()),
      stream_(std::make_unique<LibFLACStreamDecoder>(file_)) {}

Decoder::~Decoder() {
  if (synced_) {
    try {
      Close();
    } catch (const Exception::BadFormat&) {
    }
  }
}

void Decoder::Raise(const String& message, int line, int32_t code) const {
  throw Exception::BadFormat(message, kSource, line, path_, code);
}

StreamFormat Decoder::Sync() {
  // A second Sync would reopen the file under the running library decoder.
  if (synced_) return format_;
  try {
    file_->Open(Util::File::OpenFlags::Read | Util::File::OpenFlags::Binary);
  } catch (const Util::Exception::FileIO& e) {
    throw Exception::BadFormat::FromFileIO(e, kSource, __LINE__, path_);
  }
  if (stream_->init() != FLAC__STREAM_DECODER_INIT_STATUS_OK) Raise("FLAC decoder failed to initialize", __LINE__);
  if (!stream_->process_until_end_of_metadata()) Raise("FLAC decoder failed to process metadata", __LINE__);
  uint32_t length = uint32_t(stream_->get_total_samples());
  if (length == 0)
    Raise("This FLAC file has no audio, or is missing a STREAMINFO block. Empty FLAC files are not supported.", __LINE__);
  if (!stream_->process_single()) Raise("FLAC decoder failed to process the first frame", __LINE__);
  const unsigned bits = stream_->get_bits_per_sample();
  const unsigned channels = stream_->get_channels();
  const unsigned rate = stream_->get_sample_rate();
  if (bits == 0 || bits > 32 || channels == 0 || rate == 0) Raise("FLAC decoder failed to process the first frame", __LINE__);
  // A file cut short still declares its whole length: it holds the frames
  // that decode up to the cut.
  declared_ = length;
  truncated_ = !SeeksTo(*stream_, length - 1);
  if (truncated_) {
    length = DecodableLength(*stream_, length);
    if (length == 0) Raise("This FLAC file ends before its first complete frame", __LINE__);
  }
  queue_ = std::make_shared<FrameQueue>(channels);
  stream_->Attach(queue_);
  try {
    file_->Seek(0);
  } catch (const Util::Exception::FileIO& e) {
    throw Exception::BadFormat::FromFileIO(e, kSource, __LINE__, path_);
  }
  if (!stream_->reset()) Raise("FLAC decoder failed to process the audio stream", __LINE__);
  length_ = length;
  nativeBytes_ = int((bits + 7) / 8);
  format_.numChannels = int32_t(channels);
  format_.bytesPerSample = std::max(nativeBytes_, 2);
  format_.sampleRate = rate;
  format_.isFloat = false;
  format_.channelMask = 0;
  position_ = 0;
  synced_ = true;
  return format_;
}

void Decoder::CheckSynced(const char* what, uint32_t frames) const {
  if (!synced_) Raise(String("%1 %2 when not sync'd").Arg(what).Arg(frames), __LINE__);
}

uint32_t Decoder::ReadWords(uint32_t frames, uint32_t* framesRead) {
  frames = std::min<uint32_t>(frames, uint32_t(GetRemaining()));
  if (frames == 0) return 0;
  const uint32_t channels = uint32_t(format_.numChannels);
  while (queue_->Frames() < frames) {
    const uint32_t before = queue_->Frames();
    const bool ok = stream_->process_single();
    // A stream that ends before its declared length delivers nothing more: an error, not a loop.
    const bool stalled = queue_->Frames() == before &&
                         stream_->get_state() == FLAC__STREAM_DECODER_END_OF_STREAM;
    if (!ok || stalled || stream_->ReadFailed())
      Raise(String("process_single() failed at index %1").Arg(static_cast<unsigned long long>(position_)), __LINE__);
  }
  words_.resize(size_t(frames) * channels);
  std::memcpy(words_.data(), queue_->samples.data() + queue_->head, words_.size() * sizeof(int32_t));
  queue_->head += words_.size();
  position_ += frames;
  *framesRead = frames;
  return frames;
}

void Decoder::ReadRawInterleaved(uint32_t frames, void* out, uint32_t* framesRead) {
  *framesRead = 0;
  CheckSynced("ReadRawInterleaved", frames);
  const uint32_t n = ReadWords(frames, framesRead);
  if (n) std::memcpy(out, words_.data(), size_t(n) * format_.numChannels * sizeof(int32_t));
}

namespace {
// 8-bit words scaled to 16 bits, limited so that the sign survives (-128 stays negative).
int16_t Widen8(int32_t w) {
  const int32_t s = int32_t(float(w) * 258.00787f);
  return int16_t(std::max(-32768, std::min(32767, s)));
}
}  // namespace

void Decoder::ReadFloatInterleaved(uint32_t frames, float* out, uint32_t* framesRead) {
  *framesRead = 0;
  CheckSynced("ReadFloatInterleaved", frames);
  const uint32_t cut = std::min<uint32_t>(frames, uint32_t(GetRemaining()));
  if (nativeBytes_ < 1 || nativeBytes_ > 4)
    Raise(String("ReadFloatInterleaved %1 called, unsupported conversion").Arg(cut), __LINE__);
  const uint32_t n = ReadWords(frames, framesRead);
  const size_t count = size_t(n) * format_.numChannels;
  const int32_t* w = words_.data();
  switch (nativeBytes_) {
    case 1:
      for (size_t i = 0; i < count; ++i) out[i] = float(Widen8(w[i])) / 32768.0f;
      break;
    case 2:
      for (size_t i = 0; i < count; ++i) out[i] = float(int16_t(w[i])) / 32768.0f;
      break;
    case 3:
      for (size_t i = 0; i < count; ++i) out[i] = float(int32_t(uint32_t(w[i]) << 8) >> 8) * (1.0f / 8388608.0f);
      break;
    default:
      for (size_t i = 0; i < count; ++i) out[i] = float(w[i]) * (1.0f / 2147483648.0f);
      break;
  }
}

void Decoder::ReadDoubleInterleaved(uint32_t frames, double* out, uint32_t* framesRead) {
  *framesRead = 0;
  CheckSynced("ReadFloatInterleaved", frames);
  const uint32_t cut = std::min<uint32_t>(frames, uint32_t(GetRemaining()));
  if (nativeBytes_ < 2 || nativeBytes_ > 4)
    Raise(String("ReadFloatInterleaved %1 called, unsupported conversion").Arg(cut), __LINE__);
  const uint32_t n = ReadWords(frames, framesRead);
  const size_t count = size_t(n) * format_.numChannels;
  for (size_t i = 0; i < count; ++i) {
    const int32_t w = words_[i];
    switch (nativeBytes_) {
      case 2: out[i] = double(int16_t(w)) / 32768.0; break;
      case 3: out[i] = double(float(int32_t(uint32_t(w) << 8) >> 8) * (1.0f / 8388608.0f)); break;
      default: out[i] = double(w) / 2147483648.0; break;
    }
  }
}

void Decoder::ReadInt16Interleaved(uint32_t frames, int16_t* out, uint32_t* framesRead) {
  *framesRead = 0;
  CheckSynced("ReadInt16Interleaved", frames);
  const uint32_t cut = std::min<uint32_t>(frames, uint32_t(GetRemaining()));
  if (nativeBytes_ < 1 || nativeBytes_ > 4)
    Raise(String("ReadInt16Interleaved %1 called, unsupported conversion").Arg(cut), __LINE__);
  const uint32_t n = ReadWords(frames, framesRead);
  const size_t count = size_t(n) * format_.numChannels;
  const float f3 = 32767.0f / 8388607.0f, f4 = float(32767.0 / 2147483648.0);
  for (size_t i = 0; i < count; ++i) {
    const int32_t w = words_[i];
    switch (nativeBytes_) {
      case 1: out[i] = Widen8(w); break;
      case 2: out[i] = int16_t(w); break;
      case 3: out[i] = int16_t(int32_t(float(w) * f3)); break;
      default: out[i] = int16_t(int32_t(float(w) * f4)); break;
    }
  }
}

void Decoder::ReadFloatDeinterleaved(uint32_t frames, float** channels, uint32_t* framesRead) {
  *framesRead = 0;
  CheckSynced("ReadFloatDeinterleaved", frames);
  ReadThroughInterleaved(floatWork_, frames, uint32_t(format_.numChannels), channels, framesRead,
                         [this](uint32_t n, float* out, uint32_t* got) { ReadFloatInterleaved(n, out, got); });
}

void Decoder::ReadInt16Deinterleaved(uint32_t frames, int16_t** channels, uint32_t* framesRead) {
  *framesRead = 0;
  CheckSynced("ReadInt16Deinterleaved", frames);
  ReadThroughInterleaved(int16Work_, frames, uint32_t(format_.numChannels), channels, framesRead,
                         [this](uint32_t n, int16_t* out, uint32_t* got) { ReadInt16Interleaved(n, out, got); });
}

void Decoder::Seek(uint32_t frame) {
  if (frame == position_) return;
  if (!synced_) Raise(String("Seek to %1 when not sync'd").Arg(frame), __LINE__);
  if (frame > length_) Raise(String("Seek to %1, total sample frames %2").Arg(frame).Arg(length_), __LINE__);
  queue_->Clear();
  if (frame == length_) {
    // The library refuses a target at the very end; nothing is left to deliver there.
    position_ = frame;
    return;
  }
  if (!stream_->seek_absolute(frame)) {
    if (stream_->get_state() == FLAC__STREAM_DECODER_SEEK_ERROR) stream_->flush();
    queue_->Clear();
    Raise(String("seek_absolute to sample %1 failed").Arg(frame), __LINE__);
  }
  position_ = frame;
}

void Decoder::Close() {
  if (!stream_->reset()) Raise("FLAC decoder failed to reset", __LINE__);
  try {
    file_->Close();
  } catch (const Util::Exception::FileIO&) {
  }
  synced_ = false;
}

}  // namespace FLAC
}  // namespace Decode
}  // namespace Audio
