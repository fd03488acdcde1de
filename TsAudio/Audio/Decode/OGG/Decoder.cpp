#include "TsAudio/Audio/Decode/OGG/Decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Audio {
namespace Decode {

bool IsOggHeader(const std::vector<uint8_t>& b) { return b.size() >= 4 && std::memcmp(b.data(), "OggS", 4) == 0; }

namespace Ogg {

namespace {

// Whether the file's last page is whole and marks the end of its stream. A
// page is found by its capture pattern from the end; trailing bytes that no
// page accounts for leave the answer at yes (not known to be cut).
bool EndsItsStream(const String& path) {
  std::FILE* f = std::fopen(path.CStr(), "rb");
  if (!f) return true;
  std::vector<unsigned char> tail;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  // The largest page: a 27-byte header, 255 lacing values, 255 x 255 bytes.
  const long room = 27 + 255 + 255 * 255;
  const long from = size > room ? size - room : 0;
  if (size > 0 && std::fseek(f, from, SEEK_SET) == 0) {
    tail.resize(size_t(size - from));
    if (std::fread(tail.data(), 1, tail.size(), f) != tail.size()) tail.clear();
  }
  std::fclose(f);
  for (size_t at = tail.size() >= 4 ? tail.size() - 4 : 0; tail.size() >= 4; --at) {
    if (std::memcmp(tail.data() + at, "OggS", 4) == 0) {
      const size_t left = tail.size() - at;
      // A header cut off, or its segments: the page is cut.
      if (left < 27 || left < 27 + size_t(tail[at + 26])) return false;
      if (tail[at + 4] != 0) return true;
      size_t end = 27 + size_t(tail[at + 26]);
      for (size_t k = 0; k < tail[at + 26]; ++k) end += tail[at + 27 + k];
      if (end > left) return false;
      if (end == left) return (tail[at + 5] & 0x04) != 0;
      return true;
    }
    if (at == 0) break;
  }
  return true;
}

}  // namespace

namespace {
const char* const kSource = "Decoder_ogg";
}

struct VorbisState {
  OggVorbis_File vf;
  Util::File* file = nullptr;
  bool open = false;
  bool fileError = false;  // set by a callback whose file operation failed
};

namespace {

size_t ReadCb(void* buffer, size_t size, size_t count, void* source) {
  auto* s = static_cast<VorbisState*>(source);
  if (!s || !s->file || !s->file->IsOpen()) return 0;
  auto remaining = s->file->GetRemaining();
  const size_t n = std::min<uint64_t>(uint64_t(size) * count, remaining.value_or(0));
  try {
    s->file->Read(buffer, uint32_t(n));
  } catch (const Util::Exception::FileIO&) {
    s->fileError = true;
    errno = EIO;
    return 0;
  }
  return n;
}

int SeekCb(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<VorbisState*>(source);
  if (!s || !s->file || !s->file->IsOpen()) return -1;
  int64_t target;
  switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = offset + s->file->Tell().value_or(0); break;
    case SEEK_END: target = offset + int64_t(s->file->GetSize().value_or(0)); break;
    default: return -1;
  }
  if (target < 0) return -1;
  try {
    s->file->Seek(uint64_t(target));
  } catch (const Util::Exception::FileIO&) {
    s->fileError = true;
    return -1;
  }
  return 0;
}

long TellCb(void* source) {
  auto* s = static_cast<VorbisState*>(source);
  if (!s || !s->file || !s->file->IsOpen()) return 0;
  return long(s->file->Tell().value_or(0));
}

const ov_callbacks kCallbacks = {ReadCb, SeekCb, nullptr, TellCb};

const char* StatusName(int status) {
  switch (status) {
    case OV_FALSE: return "OV_FALSE";
    case OV_EOF: return "OV_EOF";
    case OV_HOLE: return "OV_HOLE";
    case OV_EREAD: return "OV_EREAD";
    case OV_EFAULT: return "OV_EFAULT";
    case OV_EIMPL: return "OV_EIMPL";
    case OV_EINVAL: return "OV_EINVAL";
    case OV_ENOTVORBIS: return "OV_ENOTVORBIS";
    case OV_EBADHEADER: return "OV_EBADHEADER";
    case OV_EVERSION: return "OV_EVERSION";
    case OV_ENOTAUDIO: return "OV_ENOTAUDIO";
    case OV_EBADPACKET: return "OV_EBADPACKET";
    case OV_EBADLINK: return "OV_EBADLINK";
    case OV_ENOSEEK: return "OV_ENOSEEK";
    default: return "";
  }
}

}  // namespace

Decoder::Decoder(const Util::FilePath& path) : file_(path), path_(path.GetPathString()), state_(new VorbisState) {
  std::memset(&state_->vf, 0, sizeof(state_->vf));
  state_->file = &file_;
}

Decoder::~Decoder() {
  if (synced_) {
    try {
      Close();
    } catch (const Exception::BadFormat&) {
    }
  }
  if (state_->open) ov_clear(&state_->vf);
}

void Decoder::Raise(const String& message, int line, int32_t code) const {
  throw Exception::BadFormat(message, kSource, line, path_, code);
}

StreamFormat Decoder::Sync() {
  if (synced_) return format_;
  position_ = length_ = 0;
  try {
    file_.Open(Util::File::OpenFlags::Read | Util::File::OpenFlags::Binary);
  } catch (const Util::Exception::FileIO& e) {
    throw Exception::BadFormat::FromFileIO(e, kSource, __LINE__, path_);
  }
  if (state_->open) {
    ov_clear(&state_->vf);
    state_->open = false;
  }
  state_->fileError = false;
  const int status = ov_open_callbacks(state_.get(), &state_->vf, nullptr, 0, kCallbacks);
  if (status < 0) {
    file_.Close();
    Raise(String("ov_open_callbacks() failed with status %1").Arg(StatusName(status)), __LINE__, status);
  }
  state_->open = true;
  const vorbis_info* info = ov_info(&state_->vf, 0);
  if (!info || info->channels <= 0 || info->rate <= 0) {
    Close();
    Raise(String("ov_open_callbacks() failed with status %1").Arg(StatusName(OV_EBADHEADER)), __LINE__, OV_EBADHEADER);
  }
  format_.numChannels = info->channels;
  format_.bytesPerSample = 4;
  format_.sampleRate = uint32_t(info->rate);
  format_.isFloat = true;
  format_.channelMask = 0;
  channelWork_.assign(size_t(info->channels), {});
  channelPointers_.assign(size_t(info->channels), nullptr);
  synced_ = true;
  const ogg_int64_t total = ov_pcm_total(&state_->vf, 0);
  length_ = total > 0 ? uint32_t(uint64_t(total)) : 0;
  unterminated_ = !EndsItsStream(path_);
  return format_;
}

int32_t Decoder::GetRemaining() const {
  if (!synced_) return 0;
  const ogg_int64_t at = ov_pcm_tell(&state_->vf);
  if (at < 0 || uint64_t(at) >= length_) return 0;
  return int32_t(length_ - uint32_t(at));
}

void Decoder::ReadFloatDeinterleaved(uint32_t frames, float** channels, uint32_t* framesRead) {
  *framesRead = 0;
  if (!synced_) Raise(String("ReadFloatDeinterleaved %1 when not sync'd").Arg(frames), __LINE__);
  frames = std::min<uint32_t>(frames, uint32_t(GetRemaining()));
  const int count = format_.numChannels;
  while (*framesRead < frames) {
    float** pcm = nullptr;
    int section = 0;
    const long n = ov_read_float(&state_->vf, &pcm, int(std::min<uint32_t>(frames - *framesRead, 1u << 20)), &section);
    if (state_->fileError) {
      position_ += *framesRead;
      Raise("ov_read() threw a file I/O exception", __LINE__);
    }
    if (n < 0) {
      position_ += *framesRead;
      Raise(String("ov_read() failed with %1").Arg(int(n)), __LINE__);
    }
    if (n == 0) break;
    // A chained stream may change its channel count; only the first stream's channels are delivered.
    const vorbis_info* info = ov_info(&state_->vf, -1);
    const int have = info ? std::min(info->channels, count) : count;
    const uint32_t take = std::min<uint32_t>(uint32_t(n), frames - *framesRead);
    for (int c = 0; c < count; ++c) {
      if (c < have)
        std::memcpy(channels[c] + *framesRead, pcm[c], take * sizeof(float));
      else
        std::fill(channels[c] + *framesRead, channels[c] + *framesRead + take, 0.0f);
    }
    *framesRead += take;
  }
  position_ += *framesRead;
}

void Decoder::ReadFloatInterleaved(uint32_t frames, float* out, uint32_t* framesRead) {
  *framesRead = 0;
  if (!synced_) Raise(String("ReadFloatInterleaved %1 when not sync'd").Arg(frames), __LINE__);
  frames = std::min<uint32_t>(frames, uint32_t(GetRemaining()));
  if (frames == 0) return;
  const int count = format_.numChannels;
  for (int c = 0; c < count; ++c) {
    channelWork_[size_t(c)].resize(frames);
    channelPointers_[size_t(c)] = channelWork_[size_t(c)].data();
  }
  ReadFloatDeinterleaved(frames, channelPointers_.data(), framesRead);
  for (uint32_t f = 0; f < *framesRead; ++f)
    for (int c = 0; c < count; ++c) out[size_t(f) * count + c] = channelWork_[size_t(c)][f];
}

void Decoder::ReadRawInterleaved(uint32_t frames, void* out, uint32_t* framesRead) {
  *framesRead = 0;
  if (!synced_) Raise(String("ReadRawInterleaved %1 when not sync'd").Arg(frames), __LINE__);
  ReadFloatInterleaved(frames, static_cast<float*>(out), framesRead);
}

void Decoder::ReadInt16Interleaved(uint32_t frames, int16_t* out, uint32_t* framesRead) {
  *framesRead = 0;
  if (!synced_) Raise(String("ReadInt16Interleaved %1 when not sync'd").Arg(frames), __LINE__);
  interleaved_.resize(size_t(frames) * format_.numChannels);
  ReadFloatInterleaved(frames, interleaved_.data(), framesRead);
  const size_t n = size_t(*framesRead) * format_.numChannels;
  for (size_t i = 0; i < n; ++i) out[i] = FloatToInt16(interleaved_[i]);
}

void Decoder::ReadInt16Deinterleaved(uint32_t frames, int16_t** channels, uint32_t* framesRead) {
  *framesRead = 0;
  if (!synced_) Raise(String("ReadInt16Deinterleaved %1 when not sync'd").Arg(frames), __LINE__);
  frames = std::min<uint32_t>(frames, uint32_t(GetRemaining()));
  const int count = format_.numChannels;
  for (int c = 0; c < count; ++c) {
    channelWork_[size_t(c)].resize(frames);
    channelPointers_[size_t(c)] = channelWork_[size_t(c)].data();
  }
  ReadFloatDeinterleaved(frames, channelPointers_.data(), framesRead);
  for (int c = 0; c < count; ++c)
    for (uint32_t f = 0; f < *framesRead; ++f) channels[c][f] = FloatToInt16(channelWork_[size_t(c)][f]);
}

void Decoder::ReadDoubleInterleaved(uint32_t, double*, uint32_t* framesRead) { *framesRead = 0; }

void Decoder::Seek(uint32_t frame) {
  if (frame == position_) return;
  if (!synced_) Raise(String("Seek to %1 when not sync'd").Arg(frame), __LINE__);
  if (frame > length_) Raise(String("Seek to %1, total sample frames %2").Arg(frame).Arg(length_), __LINE__);
  state_->fileError = false;
  const int result = ov_pcm_seek(&state_->vf, frame);
  if (state_->fileError) Raise("ov_pcm_seek() threw a file I/O exception", __LINE__);
  if (result != 0) Raise(String("ov_pcm_seek failed with error %1 ").Arg(result), __LINE__);
  position_ = frame;
}

void Decoder::Close() {
  try {
    file_.Close();
  } catch (const Util::Exception::FileIO&) {
  }
  if (state_->open) {
    ov_clear(&state_->vf);
    state_->open = false;
  }
  synced_ = false;
}

}  // namespace Ogg
}  // namespace Decode
}  // namespace Audio
