#include "TsAudio/Audio/Decode/WAV/Decoder.h"

#include <algorithm>
#include <cstring>

namespace Audio {
namespace Decode {

namespace {
const char* const kSource = "Decoder_wav";
using Flags = Util::File::OpenFlags;

uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t LE32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint32_t BE32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]); }
}  // namespace

bool IsWAVHeader(const std::vector<uint8_t>& b) {
  return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}

namespace WAV {

Decoder::Decoder(const Util::FilePath& path) : ChunkedFileDecoder(path, kSource) {}

bool Decoder::ReadChunkHeader(uint32_t& id, uint32_t& size) {
  uint8_t b[4];
  if (Remaining() < 4) return false;
  file_.Read(b, 4);
  id = BE32(b);
  if (Remaining() < 4) return false;
  file_.Read(b, 4);
  size = LE32(b);
  return true;
}

void Decoder::SyncFile() {
  ClearFileState();
  file_.Open(Flags::Read | Flags::Binary);
  if (Remaining() < 12) {
    auto size = file_.GetSize();
    Raise(String("File size too small to contain a valid RIFF header: %1 bytes").Arg(static_cast<unsigned long long>(size.value_or(0))),
          __LINE__);
  }
  uint8_t header[12];
  file_.Read(header, 12);
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
    Raise("Invalid RIFF header", __LINE__);
  bool haveFormat = false;
  uint32_t id = 0, size = 0, declaredSize = 0;
  while (ReadChunkHeader(id, size)) {
    const uint32_t remaining = Remaining();
    if (size > remaining) {
      if (id != ChunkId("data")) break;
      if (!dataOffset_.valid()) declaredSize = size;
      size = remaining;
      truncated_ = true;
    }
    const uint32_t body = uint32_t(file_.Tell().value_or(0));
    const uint64_t next = uint64_t(body) + size + (size & 1u);
    if (id == ChunkId("bext")) {
      chunks_.Add({id, body, size, dataOffset_.valid()});
      if (size < 602) Raise("Invalid size for BWF bext chunk", __LINE__);
      bext_.assign(size, 0);
      file_.Read(bext_.data(), size);
    } else if (id == ChunkId("data")) {
      if (!dataOffset_.valid()) {
        dataOffset_ = body;
        dataSize_ = size;
      }
    } else if (id == ChunkId("fmt ")) {
      if (!haveFormat) {
        ParseFormat(size);
        haveFormat = true;
      }
    } else {
      chunks_.Add({id, body, size, dataOffset_.valid()});
    }
    file_.Seek(next);
  }
  if (!haveFormat) Raise("Didn't find 'format' chunk", __LINE__, 2);
  if (!dataOffset_.valid()) Raise("Didn't find 'data' chunk", __LINE__, 1);
  file_.Seek(dataOffset_.get());
  synced_ = true;
  length_ = dataSize_.get() / uint32_t(format_.numChannels * format_.bytesPerSample);
  declaredLength_ = declaredSize / uint32_t(format_.numChannels * format_.bytesPerSample);
}

void Decoder::ParseFormat(uint32_t size) {
  if (size < 16) Raise(String("Format chunk is %1 bytes, expected at least %2 bytes").Arg(size).Arg(16), __LINE__);
  uint8_t b[16];
  file_.Read(b, 16);
  const uint16_t tag = LE16(b);
  const uint16_t channels = LE16(b + 2);
  const uint32_t rate = LE32(b + 4);
  const uint16_t bits = LE16(b + 14);
  if (channels == 0) Raise(String("Bad number of channels: %1").Arg(unsigned(channels)), __LINE__);
  if (rate == 0) Raise(String("Bad sampling rate: %1").Arg(rate), __LINE__);
  StreamFormat f;
  f.numChannels = channels;
  f.sampleRate = rate;
  if (tag == 1 || tag == 3) {
    f.isFloat = tag != 1;
    const bool ok = (tag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) || bits == 32;
    if (!ok)
      Raise(String("Unsupported bit depth / wave format combination: %1/%2").Arg(unsigned(bits)).Arg(int(int16_t(tag))),
            __LINE__);
    f.bytesPerSample = (bits + 7) / 8;
  } else if (tag == 0xFFFE) {
    if (size < 18) Raise(String("Expected wave format extensible chunk, only %1 extra bytes").Arg(0), __LINE__);
    uint8_t e[2];
    file_.Read(e, 2);
    const uint16_t extra = LE16(e);
    if (extra < 22 || size < 40)
      Raise(String("Expected wave format extensible chunk, only %1 extra bytes").Arg(unsigned(extra)), __LINE__);
    uint8_t x[22];
    file_.Read(x, 22);
    const uint32_t mask = LE32(x + 2);
    const uint32_t d1 = LE32(x + 6);
    const uint16_t d2 = LE16(x + 10), d3 = LE16(x + 12);
    static const uint8_t kTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    const bool base = d2 == 0 && d3 == 0x0010 && std::memcmp(x + 14, kTail, 8) == 0;
    if (base && d1 == 1) {
      f.isFloat = false;
    } else if (base && d1 == 3) {
      f.isFloat = true;
    } else {
      String g = String("%1/%2/%3/%4%4%4%4%4%4%4%4").Arg(d1, 16).Arg(unsigned(d2), 16).Arg(unsigned(d3), 16);
      for (int i = 0; i < 8; ++i) g = g.Arg(unsigned(x[14 + i]), 16);
      Raise(String("Invalid wave format extensible subtype GUID %1").Arg(g.ToUpper()), __LINE__);
    }
    // A zero sample width gives no frame size; such a header cannot be read.
    if (bits == 0)
      Raise(String("Unsupported bit depth / wave format combination: %1/%2").Arg(unsigned(bits)).Arg(int(int16_t(tag))),
            __LINE__);
    f.bytesPerSample = (bits + 7) / 8;
    f.channelMask = mask;
  } else {
    Raise(String("Bad wave format tag: %1").Arg(int(int16_t(tag))), __LINE__);
  }
  format_ = f;
}

void Decoder::ReadRawInterleaved(uint32_t frames, void* out, uint32_t* framesRead) {
  *framesRead = 0;
  CheckSynced("ReadRawInterleaved", frames);
  if (frames == 0) return;
  ReadStored(frames, framesRead, out);
}

void Decoder::ReadFloatInterleaved(uint32_t frames, float* out, uint32_t* framesRead) {
  *framesRead = 0;
  CheckSynced("ReadFloatInterleaved", frames);
  if (frames == 0) return;
  const uint32_t cut = std::min<uint32_t>(frames, uint32_t(GetRemaining()));
  const int bps = format_.bytesPerSample;
  const bool supported = format_.isFloat ? bps == 4 : (bps >= 1 && bps <= 4);
  if (!supported) Raise(String("ReadFloatInterleaved %1 called, unsupported conversion").Arg(cut), __LINE__);
  if (format_.isFloat) {
    ReadStored(frames, framesRead, out);
    return;
  }
  const uint32_t n = ReadStored(frames, framesRead, nullptr);
  const size_t count = size_t(n) * format_.numChannels;
  const uint8_t* p = raw_.data();
  switch (bps) {
    case 1:
      for (size_t i = 0; i < count; ++i) out[i] = (float(p[i]) - 128.0f) * (1.0f / 128.0f);
      break;
    case 2:
      for (size_t i = 0; i < count; ++i) out[i] = float(int16_t(LE16(p + 2 * i))) * (1.0f / 32768.0f);
      break;
    case 3:
      for (size_t i = 0; i < count; ++i) {
        const int32_t s = int32_t(uint32_t(p[3 * i]) << 8 | uint32_t(p[3 * i + 1]) << 16 | uint32_t(p[3 * i + 2]) << 24) >> 8;
        out[i] = float(s) * (1.0f / 8388608.0f);
      }
      break;
    default:
      for (size_t i = 0; i < count; ++i) out[i] = float(int32_t(LE32(p + 4 * i))) * (1.0f / 2147483648.0f);
      break;
  }
}

void Decoder::ReadDoubleInterleaved(uint32_t frames, double* out, uint32_t* framesRead) {
  *framesRead = 0;
  CheckSynced("ReadFloatInterleaved", frames);
  if (frames == 0) return;
  const uint32_t cut = std::min<uint32_t>(frames, uint32_t(GetRemaining()));
  const int bps = format_.bytesPerSample;
  const bool supported = format_.isFloat ? bps == 4 : (bps >= 2 && bps <= 4);
  if (!supported) Raise(String("ReadFloatInterleaved %1 called, unsupported conversion").Arg(cut), __LINE__);
  const uint32_t n = ReadStored(frames, framesRead, nullptr);
  const size_t count = size_t(n) * format_.numChannels;
  const uint8_t* p = raw_.data();
  for (size_t i = 0; i < count; ++i) {
    if (format_.isFloat) {
      float f;
      std::memcpy(&f, p + 4 * i, 4);
      out[i] = f;
    } else if (bps == 2) {
      out[i] = double(int16_t(LE16(p + 2 * i))) / 32768.0;
    } else if (bps == 3) {
      const int32_t s = int32_t(uint32_t(p[3 * i]) << 8 | uint32_t(p[3 * i + 1]) << 16 | uint32_t(p[3 * i + 2]) << 24) >> 8;
      out[i] = double(s) / 8388608.0;
    } else {
      out[i] = double(int32_t(LE32(p + 4 * i))) / 2147483648.0;
    }
  }
}

void Decoder::ReadInt16Interleaved(uint32_t frames, int16_t* out, uint32_t* framesRead) {
  *framesRead = 0;
  CheckSynced("ReadInt16Interleaved", frames);
  if (frames == 0) return;
  const uint32_t cut = std::min<uint32_t>(frames, uint32_t(GetRemaining()));
  const int bps = format_.bytesPerSample;
  const bool supported = format_.isFloat ? bps == 4 : (bps == 2 || bps == 3);
  if (!supported) Raise(String("ReadInt16Interleaved %1 called, unsupported conversion").Arg(cut), __LINE__);
  if (!format_.isFloat && bps == 2) {
    ReadStored(frames, framesRead, out);
    return;
  }
  const uint32_t n = ReadStored(frames, framesRead, nullptr);
  const size_t count = size_t(n) * format_.numChannels;
  const uint8_t* p = raw_.data();
  for (size_t i = 0; i < count; ++i) {
    float x;
    if (format_.isFloat) {
      std::memcpy(&x, p + 4 * i, 4);
    } else {
      const int32_t s = int32_t(uint32_t(p[3 * i]) << 8 | uint32_t(p[3 * i + 1]) << 16 | uint32_t(p[3 * i + 2]) << 24) >> 8;
      x = float(s) * (1.0f / 8388608.0f);
    }
    out[i] = FloatToInt16(x);
  }
}

bool Decoder::FindChunk(uint32_t id) const { return synced_ && chunks_.Find(id) != nullptr; }

void Decoder::GetOriginatorReference(String& out) const {
  if (!synced_) Raise("GetOriginatorReference %1 when not sync'd", __LINE__);
  out = bext_.size() >= 320 ? TextOf(bext_.data() + 288, 32) : String("");
}

void Decoder::ParseMarkers() {
  const Chunk* cue = chunks_.Find(ChunkId("cue "));
  if (!cue) return;
  std::vector<uint8_t> body;
  ReadChunkData(cue->offset, cue->size, body);
  if (body.size() < 4) Raise("Invalid size for cue points", __LINE__);
  const uint32_t count = LE32(body.data());
  if (uint64_t(cue->size) != 4 + 24 * uint64_t(count)) Raise("Invalid size for cue points", __LINE__);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = body.data() + 4 + 24 * size_t(i);
    markers_[LE32(p)].start = LE32(p + 20);
  }
  for (const Chunk& c : chunks_) {
    if (c.id != ChunkId("LIST") && c.id != ChunkId("list")) continue;
    std::vector<uint8_t> list;
    ReadChunkData(c.offset, c.size, list);
    if (list.size() < 4 || std::memcmp(list.data(), "adtl", 4) != 0) continue;
    // Sub-chunks reaching past the list end the walk; nothing outside the list is read.
    size_t at = 4;
    while (at + 8 <= list.size()) {
      const uint32_t id = BE32(&list[at]);
      const uint32_t size = LE32(&list[at + 4]);
      const size_t body = at + 8;
      if (size > list.size() - body) break;
      const uint8_t* p = list.data() + body;
      if (id == ChunkId("labl") || id == ChunkId("note")) {
        if (size < 4) Raise("Invalid size for label", __LINE__);
        auto it = markers_.find(LE32(p));
        if (it != markers_.end()) (id == ChunkId("labl") ? it->second.label : it->second.note) = TextOf(p + 4, size - 4);
      } else if (id == ChunkId("ltxt")) {
        if (size < 20) Raise("Invalid size for labeled text", __LINE__);
        auto it = markers_.find(LE32(p));
        const uint32_t len = LE32(p + 4);
        if (it != markers_.end() && len != 0) {
          it->second.end = it->second.start + len - 1;
          it->second.isRegion = true;
        }
      }
      at = body + size + (size & 1u);
    }
    break;
  }
}

}  // namespace WAV
}  // namespace Decode
}  // namespace Audio
