#include "TsAudio/Audio/Decode/Vodove/Decoders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TsAudio/Audio/Decode/IntegerSamples.h"

namespace Vodove {
namespace Decode {

namespace {
uint16_t BE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t BE32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t LE32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint32_t Id(const char* s) { return BE32(reinterpret_cast<const uint8_t*>(s)); }

OpenResult Result(int32_t code, const String& message) {
  OpenResult r;
  r.code = code;
  r.message = message;
  return r;
}
OpenResult Bad(const String& message) { return Result(OpenResult::BadFormat, message); }
OpenResult Failed(const String& message) { return Result(OpenResult::ReadFailed, message); }
}  // namespace

FileDecoder::FileDecoder(const String& path, const std::vector<uint32_t>& extraIds)
    : lock_(String("Vodove Decoder %1").Arg(path)), path_(path), extraIds_(extraIds) {}

bool FileDecoder::IsExtra(uint32_t id) const {
  return std::find(extraIds_.begin(), extraIds_.end(), id) != extraIds_.end();
}

OpenResult FileDecoder::OpenAndParse() {
  bool opened = false;
  if (file_) {
    opened = file_->Open(File::OpenRead, nullptr);
  } else {
    file_ = std::make_unique<File>(path_, opened, File::OpenRead, nullptr);
  }
  if (!opened) return OpenResult{OpenResult::ReadFailed, String("")};
  return Parse();
}

void FileDecoder::Close() {
  if (file_) file_->Close();
}

OpenResult FileDecoder::Reopen(const String& path) {
  if (!path.IsEmpty()) {
    path_ = path;
    file_.reset();
  }
  return OpenAndParse();
}

template <typename T>
bool FileDecoder::ReadFrames(uint64_t frame, uint32_t count, T* out, int* error) {
  if (count == 0) return true;
  Atomic::ScopedLock hold(&lock_);
  if (!file_ || !file_->IsOpen() || channels_ == 0 || bytesPerSample_ < 1 || bytesPerSample_ > 4) return false;
  if (!Gather(frame, count, error)) return false;
  const size_t n = size_t(count) * channels_;
  const uint8_t* p = buffer_.data();
  switch (bytesPerSample_) {
    case 1:
      for (size_t i = 0; i < n; ++i) out[i] = T(unsigned8_ ? int(p[i]) - 128 : int(int8_t(p[i]))) * T(1.0 / 128.0);
      break;
    case 2:
      for (size_t i = 0; i < n; ++i) out[i] = T(int16_t(bigEndian_ ? BE16(p + 2 * i) : LE16(p + 2 * i))) * T(1.0 / 32768.0);
      break;
    case 3:
      for (size_t i = 0; i < n; ++i) {
        const uint8_t* q = p + 3 * i;
        const uint32_t u = bigEndian_ ? (uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8)
                                      : (uint32_t(q[2]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[0]) << 8);
        out[i] = T(int32_t(u) >> 8) * T(1.0 / 8388608.0);
      }
      break;
    default:
      for (size_t i = 0; i < n; ++i) {
        const uint32_t u = bigEndian_ ? BE32(p + 4 * i) : LE32(p + 4 * i);
        if (isFloat_) {
          float f;
          std::memcpy(&f, &u, 4);
          out[i] = T(f);
        } else {
          out[i] = T(int32_t(u)) * T(1.0 / 2147483648.0);
        }
      }
      break;
  }
  return true;
}

bool FileDecoder::Read(uint64_t frame, uint32_t count, float* out, int* error) { return ReadFrames(frame, count, out, error); }
bool FileDecoder::Read(uint64_t frame, uint32_t count, double* out, int* error) { return ReadFrames(frame, count, out, error); }

// ---- AIFF

namespace AIFF {

Decoder::Decoder(const String& path, OpenResult& result, const std::vector<uint32_t>& extraIds) : FileDecoder(path, extraIds) {
  bigEndian_ = true;
  result = OpenAndParse();
}

OpenResult Decoder::Parse() {
  truncated_ = false;
  length_ = 0;
  dataStart_ = dataSize_ = 0;
  File& f = *file_;
  auto at = [&f] { return String::Number(static_cast<unsigned long long>(f.GetPosition())); };
  auto remaining = [&f] { return f.GetSize() > f.GetPosition() ? f.GetSize() - f.GetPosition() : 0; };
  uint8_t h[12];
  if (remaining() < 12 || !f.Read(12, h, checked_value<uint64_t>(0), nullptr))
    return Failed(String("Can't read AIFF header at %1").Arg(at()));
  const bool aifc = std::memcmp(h + 8, "AIFC", 4) == 0;
  if (std::memcmp(h, "FORM", 4) != 0 || !(aifc || std::memcmp(h + 8, "AIFF", 4) == 0)) return Bad("Invalid AIFF header");
  bool haveCommon = false, haveData = false;
  uint64_t frames = 0;
  int bits = 0;
  for (;;) {
    uint8_t b[4];
    if (remaining() < 4 || !f.Read(4, b, checked_value<uint64_t>(), nullptr)) break;
    const uint32_t id = BE32(b);
    if (remaining() < 4 || !f.Read(4, b, checked_value<uint64_t>(), nullptr)) break;
    uint32_t size = BE32(b);
    const uint64_t left = remaining();
    if ((size & 1u) && size < left) ++size;
    const bool sound = id == Id("SSND") || IsExtra(id);
    if (size > left) {
      if (!sound) break;
      size = uint32_t(left);
      truncated_ = true;
    }
    const uint64_t body = f.GetPosition();
    if (id == Id("COMM")) {
      if (haveCommon) return Bad("Found duplicate 'common' chunk");
      haveCommon = true;
      if (size < 18) return Bad(String("Common chunk is %1 bytes, expected at least %2 bytes").Arg(size).Arg(18));
      uint8_t c[18];
      if (!f.Read(18, c, checked_value<uint64_t>(), nullptr)) return Failed(String("Can't grab channel count at %1").Arg(at()));
      const int16_t channels = int16_t(BE16(c));
      frames = BE32(c + 2);
      bits = int16_t(BE16(c + 6));
      const uint16_t e16 = BE16(c + 8);
      const int e = e16 & 0x7FFF;
      double rate = std::ldexp(double(BE32(c + 10)), e - 16414) + std::ldexp(double(BE32(c + 14)), e - 16446);
      if (e16 & 0x8000) rate = -rate;
      isFloat_ = false;
      bigEndian_ = true;
      if (aifc) {
        uint8_t t[4];
        if (size < 22 || !f.Read(4, t, checked_value<uint64_t>(), nullptr))
          return Failed(String("Can't grab compression type at %1").Arg(at()));
        const uint32_t type = BE32(t);
        if (type == Id("NONE")) {
        } else if (type == Id("sowt")) {
          bigEndian_ = false;
        } else if (type == Id("fl32") || type == Id("FL32")) {
          isFloat_ = true;
          bits = 32;
        } else {
          return Bad(String("Bad compression type: %1").Arg(type));
        }
      }
      if (channels < 1 || channels > 6) return Bad(String("Bad number of channels: %1").Arg(int(channels)));
      channels_ = uint32_t(channels);
      bytesPerSample_ = bits > 0 ? (bits + 7) / 8 : 0;
      if (!(rate >= 1000.0 && rate <= 1000000.0)) return Bad(String("Bad sampling rate: %1").Arg(rate, 0, 'f'));
      rate_ = float(rate);
    } else if (sound) {
      if (haveData) return Bad("Found duplicate sound data chunk");
      haveData = true;
      uint8_t o[8];
      if (size < 8 || !f.Read(8, o, checked_value<uint64_t>(), nullptr)) return Failed(String("Can't grab offset at %1").Arg(at()));
      const uint32_t offset = BE32(o);
      if (uint64_t(size) < uint64_t(offset) + 8)
        return Bad(String("Invalid offset %1, data chunk only contains %2 bytes").Arg(offset).Arg(size));
      dataStart_ = uint32_t(body + 8 + offset);
      dataSize_ = size - offset - 8;
    }
    if (!f.Seek(body + size)) break;
  }
  if (!haveCommon) return Bad("Didn't find 'common' chunk");
  if (!haveData) return Bad("Didn't find sound data chunk");
  if (bytesPerSample_ < 1 || bytesPerSample_ > 4 || (isFloat_ && bytesPerSample_ != 4))
    return Bad(String("Unsupported bit depth: %1%2").Arg(bytesPerSample_ * 8).Arg(isFloat_ ? " float" : ""));
  // The length never reaches past the sound data, truncated or not.
  length_ = std::min<uint64_t>(frames, dataSize_ / (uint64_t(bytesPerSample_) * channels_));
  return OpenResult();
}

bool Decoder::Gather(uint64_t frame, uint32_t count, int* error) {
  const uint64_t frameBytes = uint64_t(channels_) * bytesPerSample_;
  const uint64_t bytes = frameBytes * count;
  if (frame > length_ || frame * frameBytes + bytes > dataSize_ || bytes > 0xFFFFFFFFu) {
    if (error) *error = ErrorBeyondData;
    return false;
  }
  buffer_.resize(size_t(bytes) + 1);
  return file_->Read(uint32_t(bytes), buffer_.data(), checked_value<uint64_t>(dataStart_ + frame * frameBytes), error);
}

}  // namespace AIFF

// ---- WAV

namespace WAV {

Decoder::Decoder(const String& path, OpenResult& result, const std::vector<uint32_t>& extraIds) : FileDecoder(path, extraIds) {
  result = OpenAndParse();
}

bool Decoder::FindChunk(uint32_t wanted, uint32_t& found) {
  File& f = *file_;
  auto remaining = [&f] { return f.GetSize() > f.GetPosition() ? f.GetSize() - f.GetPosition() : 0; };
  uint8_t b[4];
  while (remaining() > 3) {
    if (!f.Read(4, b, checked_value<uint64_t>(), nullptr)) return false;
    const uint32_t id = BE32(b);
    if (id == wanted || IsExtra(id)) {
      found = id;
      return true;
    }
    if (remaining() <= 3 || !f.Read(4, b, checked_value<uint64_t>(), nullptr)) return false;
    const uint32_t size = LE32(b);
    if (size > remaining()) return false;
    uint64_t skip = size;
    if ((size & 1u) && remaining() > size + 1) ++skip;
    if (!f.Seek(f.GetPosition() + skip)) return false;
  }
  return false;
}

OpenResult Decoder::Parse() {
  chunks_.clear();
  truncated_ = false;
  length_ = 0;
  File& f = *file_;
  auto at = [&f] { return String::Number(static_cast<unsigned long long>(f.GetPosition())); };
  auto remaining = [&f] { return f.GetSize() > f.GetPosition() ? f.GetSize() - f.GetPosition() : 0; };
  if (!f.Seek(0) || remaining() < 12)
    return Bad(String("File size too small to contain a valid RIFF header: %1 bytes").Arg(static_cast<unsigned long long>(remaining())));
  uint8_t h[12];
  if (!f.Read(12, h, checked_value<uint64_t>(), nullptr)) return Failed("Can't read RIFF header");
  if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0) return Bad("Invalid RIFF header");
  uint32_t id = 0;
  if (!FindChunk(Id("fmt "), id) || id != Id("fmt ")) return Bad("Cannot find format chunk");
  uint8_t b[40];
  if (!f.Read(4, b, checked_value<uint64_t>(), nullptr)) return Bad(String("Can't read format chunk size at %1").Arg(at()));
  const uint32_t fmtSize = LE32(b);
  if (fmtSize < 16) return Bad(String("Format chunk is %1 bytes, expected at least %2 bytes").Arg(fmtSize).Arg(16));
  const uint64_t fmtBody = f.GetPosition();
  if (!f.Read(16, b, checked_value<uint64_t>(), nullptr)) return Failed(String("Can't read format chunk at %1").Arg(at()));
  const uint16_t tag = LE16(b);
  const uint16_t channels = LE16(b + 2);
  const uint32_t rate = LE32(b + 4);
  const uint16_t bits = LE16(b + 14);
  if (tag == 1 || tag == 3) {
    isFloat_ = tag == 3;
  } else if (tag == 0xFFFE) {
    if (!f.Read(2, b, checked_value<uint64_t>(), nullptr))
      return Failed(String("Reading extensible extra bytes failed at %1").Arg(at()));
    const uint16_t extra = LE16(b);
    if (extra < 22) return Bad(String("Expected wave format extensible chunk, but only %1 extra bytes found").Arg(unsigned(extra)));
    if (!f.Read(22, b, checked_value<uint64_t>(), nullptr))
      return Failed(String("Reading wave format extensible chunk failed at %1").Arg(at()));
    const uint32_t d1 = LE32(b + 6);
    const uint16_t d2 = LE16(b + 10), d3 = LE16(b + 12);
    static const uint8_t kTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    const bool base = d2 == 0 && d3 == 0x10 && std::memcmp(b + 14, kTail, 8) == 0;
    if (base && (d1 == 1 || d1 == 3)) {
      isFloat_ = d1 == 3;
    } else {
      String g = String("%1/%2/%3/%4%4%4%4%4%4%4%4").Arg(d1, 16).Arg(unsigned(d2), 16).Arg(unsigned(d3), 16);
      for (int i = 0; i < 8; ++i) g = g.Arg(unsigned(b[14 + i]), 16);
      return Bad(String("Invalid wave format extensible subtype GUID %1").Arg(g));
    }
  } else {
    return Bad(String("Bad wave format tag: %1").Arg(unsigned(tag)));
  }
  if (channels == 0) return Bad(String("Invalid channel count: %1").Arg(unsigned(channels)));
  if (rate == 0) return Bad(String("Invalid sampling rate: %1").Arg(rate));
  if (bits == 0) return Bad(String("Invalid bits per sample: %1").Arg(unsigned(bits)));
  bits_ = bits;
  bytesPerSample_ = (bits + 7) / 8;
  if (bytesPerSample_ > 4 || (isFloat_ && bytesPerSample_ != 4)) return Bad("Unsupported bit depth");
  unsigned8_ = bytesPerSample_ == 1;
  bigEndian_ = false;
  channels_ = channels;
  rate_ = float(rate);
  if (!f.Seek(fmtBody + fmtSize)) return Bad(String("Can't read after the end of format chunk at %1").Arg(at()));
  const uint64_t frameSize = uint64_t(channels_) * bytesPerSample_;
  while (FindChunk(Id("data"), id)) {
    if (remaining() < 5) continue;
    if (!f.Read(4, b, checked_value<uint64_t>(), nullptr)) return Failed(String("Can't read data chunk size at %1").Arg(at()));
    uint64_t size = LE32(b);
    if (size > remaining()) {
      size = remaining();
      truncated_ = true;
    }
    const uint64_t frames = size / frameSize;
    chunks_.push_back({f.GetPosition(), frames * frameSize});
    length_ += frames;
    const uint64_t next = f.GetPosition() + size + (size & 1u);
    if (f.GetSize() <= next + 8) break;
    if (!f.Seek(next)) return Failed("");
  }
  if (!chunks_.empty() && !f.Seek(chunks_.front().offset)) return Failed("");
  return OpenResult();
}

bool Decoder::Gather(uint64_t frame, uint32_t count, int* error) {
  if (frame >= length_) {
    if (error) *error = ErrorPositionPastEnd;
    return false;
  }
  const uint64_t frameSize = uint64_t(channels_) * bytesPerSample_;
  uint64_t offset = frame * frameSize;
  size_t index = 0;
  while (index < chunks_.size() && offset >= chunks_[index].length) offset -= chunks_[index++].length;
  if (index == chunks_.size()) {
    if (error) *error = ErrorPositionNotInData;
    return false;
  }
  const uint64_t wanted = frameSize * count;
  if (wanted > 0xFFFFFFFFu) {
    if (error) *error = ErrorIncompleteRead;
    return false;
  }
  buffer_.resize(size_t(wanted) + 1);
  uint64_t done = 0;
  while (done < wanted) {
    if (index == chunks_.size()) {
      if (error) *error = ErrorIncompleteRead;
      return false;
    }
    const uint64_t piece = std::min(wanted - done, chunks_[index].length - offset);
    if (!file_->Read(uint32_t(piece), buffer_.data() + done, checked_value<uint64_t>(chunks_[index].offset + offset), error))
      return false;
    done += piece;
    offset = 0;
    ++index;
  }
  return true;
}

}  // namespace WAV

// ---- NoFile

namespace NoFile {

Decoder::Decoder(uint32_t channels, uint64_t length, OpenResult& result, float sampleRate)
    : channels_(channels), rate_(sampleRate), length_(length) {
  result = OpenResult();
}

bool Decoder::Read(uint64_t frame, uint32_t count, float* out, int* error) {
  if (count == 0) return true;
  if (frame > length_ || count > length_ - frame) {
    if (error) *error = ErrorIncompleteRead;
    return false;
  }
  std::fill(out, out + size_t(count) * channels_, 0.0f);
  return true;
}

bool Decoder::Read(uint64_t frame, uint32_t count, double* out, int* error) {
  if (count == 0) return true;
  if (frame > length_ || count > length_ - frame) {
    if (error) *error = ErrorIncompleteRead;
    return false;
  }
  std::fill(out, out + size_t(count) * channels_, 0.0);
  return true;
}

}  // namespace NoFile
}  // namespace Decode

// ---- WAV writer

namespace Encode {
namespace WAV {

namespace {
const uint64_t kMaxRiffSize = 0xFFFFFFFFull;
}

Encoder::Encoder(const Settings& settings, const String& path, bool& ok) : settings_(settings) {
  ok = false;
  bool opened = false;
  file_ = std::make_unique<File>(path, opened, File::OpenWrite, nullptr);
  if (!opened) return;
  bool good = file_->Write(4, "RIFF", nullptr) && WriteU32(0) && file_->Write(4, "WAVE", nullptr);
  const bool pcm16 = settings.bytesPerSample == 2 && !settings.isFloat;
  const bool float32 = settings.bytesPerSample == 4 && settings.isFloat;
  if (!good || !(pcm16 || float32) || settings.channels == 0 || settings.channels > 0xFFFF) return;
  const uint32_t bytes = settings.bytesPerSample;
  good = file_->Write(4, "fmt ", nullptr) && WriteU32(16);
  uint8_t fmt[16];
  const uint16_t tag = settings.isFloat ? 3 : 1;
  const uint32_t byteRate = settings.channels * settings.sampleRate * bytes;
  const uint16_t align = uint16_t(settings.channels * bytes), bits = uint16_t(bytes * 8);
  const uint16_t ch = uint16_t(settings.channels);
  std::memcpy(fmt, &tag, 2);
  std::memcpy(fmt + 2, &ch, 2);
  std::memcpy(fmt + 4, &settings.sampleRate, 4);
  std::memcpy(fmt + 8, &byteRate, 4);
  std::memcpy(fmt + 12, &align, 2);
  std::memcpy(fmt + 14, &bits, 2);
  good = good && file_->Write(16, fmt, nullptr) && file_->Write(4, "data", nullptr) && WriteU32(0);
  // The sizes are valid from the start: an empty file is a readable one.
  good = good && PatchSizes();
  if (good && pcm16 && settings.maxBlockFrames != 0)
    work_.assign(size_t(settings.maxBlockFrames) * settings.channels, 0);
  ok = ok_ = good;
}

Encoder::~Encoder() {
  if (file_) file_->Close();
}

bool Encoder::WriteU32(uint32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return file_->Write(4, b, nullptr);
}

bool Encoder::PatchSizes() {
  const uint64_t data = frames_ * settings_.channels * settings_.bytesPerSample;
  const uint32_t dataSize = uint32_t(data);
  const uint32_t riffSize = uint32_t(data + extraBytes_ + 36);
  uint8_t d[4] = {uint8_t(dataSize), uint8_t(dataSize >> 8), uint8_t(dataSize >> 16), uint8_t(dataSize >> 24)};
  uint8_t r[4] = {uint8_t(riffSize), uint8_t(riffSize >> 8), uint8_t(riffSize >> 16), uint8_t(riffSize >> 24)};
  // Flushed so that a reader of the file sees the sizes that match the data so far.
  return file_->WriteAt(d, 4, dataSizeAt_, nullptr) && file_->WriteAt(r, 4, riffSizeAt_, nullptr) && file_->Flush();
}

bool Encoder::Write(uint32_t frames, const float* interleaved) {
  if (frames == 0) return true;
  if (!ok_ || extraBytes_ != 0) return false;  // data must stay one run before the cue chunk
  const uint64_t bytes = uint64_t(frames) * settings_.channels * settings_.bytesPerSample;
  const uint64_t data = frames_ * settings_.channels * settings_.bytesPerSample;
  // The 32-bit size fields cannot describe more.
  if (data + bytes + 36 > kMaxRiffSize || bytes > 0xFFFFFFFFu) return false;
  uint64_t at = 0;
  if (settings_.isFloat) {
    if (!file_->Append(uint32_t(bytes), interleaved, at, nullptr)) return false;
    frames_ += frames;
    return PatchSizes();
  }
  const uint32_t channels = settings_.channels;
  if (settings_.maxBlockFrames == 0 && work_.size() < size_t(frames) * channels)
    work_.resize(size_t(frames) * channels);
  const uint32_t piece = uint32_t(work_.size() / channels);
  for (uint32_t done = 0; done < frames;) {
    const uint32_t m = std::min(piece, frames - done);
    const size_t n = size_t(m) * channels;
    const float* in = interleaved + size_t(done) * channels;
    for (size_t i = 0; i < n; ++i) {
      work_[i] = int16_t(Audio::ToIntegerSample(in[i], 2));
    }
    if (!file_->Append(uint32_t(n * 2), work_.data(), at, nullptr)) return false;
    frames_ += m;
    done += m;
  }
  return PatchSizes();
}

bool Encoder::WriteCues(const std::vector<uint32_t>& positions) {
  if (positions.empty()) return true;
  if (!ok_) return false;
  const uint64_t chunk = 24ull * positions.size() + 12;
  const uint64_t data = frames_ * settings_.channels * settings_.bytesPerSample;
  if (data + extraBytes_ + chunk + 36 > kMaxRiffSize) return false;
  std::vector<uint8_t> b;
  auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  b.insert(b.end(), {'c', 'u', 'e', ' '});
  u32(uint32_t(24 * positions.size() + 4));
  u32(uint32_t(positions.size()));
  for (size_t i = 0; i < positions.size(); ++i) {
    u32(uint32_t(i));
    u32(positions[i]);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    u32(0);
    u32(0);
    u32(positions[i]);
  }
  uint64_t at = 0;
  if (!file_->Append(uint32_t(b.size()), b.data(), at, nullptr)) return false;
  extraBytes_ += chunk;
  return PatchSizes();
}

bool Encoder::Finish() {
  if (!ok_) return false;
  const bool good = PatchSizes() && file_->Close();
  ok_ = false;
  return good;
}

}  // namespace WAV
}  // namespace Encode
}  // namespace Vodove
