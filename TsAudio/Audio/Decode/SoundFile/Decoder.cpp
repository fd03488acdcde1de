#include "TsAudio/Audio/Decode/SoundFile/Decoder.h"

#include <sndfile.h>

#include <algorithm>

namespace Audio {
namespace Decode {
namespace SoundFile {

namespace {
const char* const kSource = "Decoder_soundfile";

SNDFILE* OpenFile(const Util::FilePath& path, SF_INFO& info) {
  info = SF_INFO();
  return sf_open(path.GetNativePathString().CStr(), SFM_READ, &info);
}
}  // namespace

bool CanOpen(const Util::FilePath& path) {
  SF_INFO info;
  SNDFILE* f = OpenFile(path, info);
  if (!f) return false;
  sf_close(f);
  return info.channels > 0 && info.samplerate > 0;
}

Decoder::Decoder(const Util::FilePath& path) : path_(path) {}

Decoder::~Decoder() {
  if (file_) sf_close(static_cast<SNDFILE*>(file_));
}

void Decoder::Raise(const String& message, int line) const {
  throw Exception::BadFormat(message, kSource, line, path_.GetPathString(), 0);
}

StreamFormat Decoder::Sync() {
  if (file_) return format_;
  SF_INFO info;
  SNDFILE* f = OpenFile(path_, info);
  if (!f) return format_;
  file_ = f;
  if (info.channels <= 0 || info.samplerate <= 0) Raise("Failed to get file format property.", __LINE__);
  // Integer files are scaled to full scale ±1.0 without clipping float files.
  sf_command(f, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  format_.numChannels = info.channels;
  format_.bytesPerSample = 4;
  format_.sampleRate = uint32_t(info.samplerate);
  format_.isFloat = true;
  format_.channelMask = 0;
  frames_ = info.frames;
  return format_;
}

uint32_t Decoder::GetLength() const { return file_ && frames_ > 0 ? uint32_t(uint64_t(frames_)) : 0; }

uint32_t Decoder::GetPosition() const {
  if (!file_) return 0;
  const sf_count_t at = sf_seek(static_cast<SNDFILE*>(file_), 0, SEEK_CUR);
  return at < 0 ? 0 : uint32_t(uint64_t(at));
}

int32_t Decoder::GetRemaining() const {
  if (!file_) return 0;
  const sf_count_t at = sf_seek(static_cast<SNDFILE*>(file_), 0, SEEK_CUR);
  if (at < 0 || at >= frames_) return 0;
  return int32_t(frames_ - at);
}

void Decoder::Seek(uint32_t frame) {
  if (!file_) Raise("seek() on bad file.", __LINE__);
  if (sf_seek(static_cast<SNDFILE*>(file_), sf_count_t(frame), SEEK_SET) < 0) Raise("seek() error.", __LINE__);
}

void Decoder::ReadFloatInterleaved(uint32_t frames, float* out, uint32_t* framesRead) {
  *framesRead = 0;
  if (!file_) return;
  const uint32_t channels = uint32_t(format_.numChannels);
  while (*framesRead < frames) {
    const sf_count_t n = sf_readf_float(static_cast<SNDFILE*>(file_), out + size_t(*framesRead) * channels,
                                        sf_count_t(frames - *framesRead));
    if (n <= 0) break;
    *framesRead += uint32_t(n);
  }
}

void Decoder::ReadFloatDeinterleaved(uint32_t frames, float** channels, uint32_t* framesRead) {
  *framesRead = 0;
  if (!file_) return;
  work_.resize(size_t(frames) * format_.numChannels);
  ReadFloatInterleaved(frames, work_.data(), framesRead);
  Deinterleave(work_.data(), *framesRead, uint32_t(format_.numChannels), channels);
}

void Decoder::ReadDoubleInterleaved(uint32_t, double*, uint32_t* framesRead) { *framesRead = 0; }
void Decoder::ReadInt16Deinterleaved(uint32_t, int16_t**, uint32_t* framesRead) { *framesRead = 0; }
void Decoder::ReadInt16Interleaved(uint32_t, int16_t*, uint32_t* framesRead) { *framesRead = 0; }
void Decoder::ReadRawInterleaved(uint32_t, void*, uint32_t* framesRead) { *framesRead = 0; }

void Decoder::Close() {
  if (!file_) return;
  sf_close(static_cast<SNDFILE*>(file_));
  file_ = nullptr;
}

}  // namespace SoundFile
}  // namespace Decode
}  // namespace Audio
