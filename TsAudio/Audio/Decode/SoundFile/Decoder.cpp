#include "TsAudio/Audio/Decode/SoundFile/Decoder.h"

#include <dlfcn.h>
#include <mpg123.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace Audio {
namespace Decode {
namespace SoundFile {

namespace {
const char* const kSource = "Decoder_soundfile";

std::atomic<MessageHandler> g_handler{nullptr};

void Tell(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Tell(const char* format, ...) {
  const MessageHandler handler = g_handler.load();
  if (!handler) return;
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  const int n = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (n >= 0) handler(text);
}

SNDFILE* OpenFile(const Util::FilePath& path, SF_INFO& info) {
  info = SF_INFO();
  return sf_open(path.GetNativePathString().CStr(), SFM_READ, &info);
}
}  // namespace

void SetMessageHandler(MessageHandler handler) { g_handler.store(handler); }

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
  position_ = 0;
  seekable_ = info.seekable != 0;
  libraryFormat_ = info.format;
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
  return uint32_t(uint64_t(std::min<int64_t>(position_, int64_t(UINT32_MAX))));
}

int32_t Decoder::GetRemaining() const {
  if (!file_ || position_ >= frames_) return 0;
  return int32_t(std::min<int64_t>(frames_ - position_, INT32_MAX));
}

bool Decoder::SkipTo(int64_t frame) {
  const uint32_t channels = uint32_t(format_.numChannels);
  constexpr sf_count_t kStep = 4096;
  work_.resize(size_t(kStep) * channels);
  while (position_ < frame) {
    const sf_count_t n =
        sf_readf_float(static_cast<SNDFILE*>(file_), work_.data(), std::min<sf_count_t>(kStep, frame - position_));
    if (n <= 0) return false;
    position_ += n;
  }
  return true;
}

void Decoder::Seek(uint32_t frame) {
  if (!file_) Raise("seek() on bad file.", __LINE__);
  // Some codecs that count as seekable seek only to the start (DWVW): a
  // refused seek reads its way there from a fresh start.
  const bool tried = seekable_;
  if (seekable_) {
    const sf_count_t at = sf_seek(static_cast<SNDFILE*>(file_), sf_count_t(frame), SEEK_SET);
    if (at >= 0) {
      position_ = at;
      return;
    }
  }
  if (int64_t(frame) > frames_) Raise("seek() error.", __LINE__);
  if (tried || int64_t(frame) < position_) {
    SF_INFO info;
    SNDFILE* f = OpenFile(path_, info);
    if (!f) Raise("seek() error.", __LINE__);
    // Another file in its place (other channels would overrun every buffer
    // sized by the format told) is refused; the open one reads on.
    if (info.channels != format_.numChannels || info.samplerate != int(format_.sampleRate) ||
        info.frames != frames_ || info.format != libraryFormat_) {
      sf_close(f);
      Raise("seek() error: the file changed since it was opened.", __LINE__);
    }
    sf_close(static_cast<SNDFILE*>(file_));
    file_ = f;
    sf_command(f, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    position_ = 0;
  }
  if (!SkipTo(int64_t(frame))) Raise("seek() error.", __LINE__);
}

void Decoder::ReadFloatInterleaved(uint32_t frames, float* out, uint32_t* framesRead) {
  *framesRead = 0;
  if (!file_) return;
  const uint32_t channels = uint32_t(format_.numChannels);
  while (*framesRead < frames) {
    const sf_count_t n = sf_readf_float(static_cast<SNDFILE*>(file_), out + size_t(*framesRead) * channels,
                                        sf_count_t(frames - *framesRead));
    if (n <= 0) {
      if (position_ < frames_ && !shortTold_) {
        shortTold_ = true;
        Tell("%s: decoding ended at frame %lld of %lld", path_.GetPathString().CStr(),
             static_cast<long long>(position_), static_cast<long long>(frames_));
      }
      break;
    }
    position_ += n;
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

// The sound-file library makes its MP3 decoder's handles and reads through
// them itself. The program's own definitions of these two entries come first
// in the lookup (the link exports them): with a handler set, each new handle
// is made quiet and what a read reports goes to the handler.
extern "C" {

__attribute__((visibility("default"))) mpg123_handle* mpg123_new(const char* decoder, int* error) {
  typedef mpg123_handle* (*New)(const char*, int*);
  static const New real = reinterpret_cast<New>(::dlsym(RTLD_NEXT, "mpg123_new"));
  if (!real) {
    if (error) *error = MPG123_ERR;
    return nullptr;
  }
  mpg123_handle* handle = real(decoder, error);
  if (handle && Audio::Decode::SoundFile::g_handler.load())
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  return handle;
}

__attribute__((visibility("default"))) int mpg123_read(mpg123_handle* handle, void* out, size_t size, size_t* done) {
  typedef int (*Read)(mpg123_handle*, void*, size_t, size_t*);
  static const Read real = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "mpg123_read"));
  if (!real) return MPG123_ERR;
  const int result = real(handle, out, size, done);
  if (result == MPG123_ERR) Audio::Decode::SoundFile::Tell("MP3 decoding failed: %s", mpg123_strerror(handle));
  return result;
}

}  // extern "C"
