#include "TsAudio/Audio/Decode/AIFF/Decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Audio {
namespace Decode {

namespace {
const char* const kSource = "Decoder_aiff";
using Flags = Util::File::OpenFlags;

uint16_t BE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint32_t BE32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]); }
}  // namespace

bool IsAIFFHeader(const std::vector<uint8_t>& b, bool acceptAIFC) {
  if (b.size() < 12 || std::memcmp(b.data(), "FORM", 4) != 0) return false;
  return std::memcmp(b.data() + 8, "AIFF", 4) == 0 || (acceptAIFC && std::memcmp(b.data() + 8, "AIFC", 4) == 0);
}

namespace AIFF {

bool ReadsCompression(uint32_t type) {
  return type == ChunkId("NONE") || type == ChunkId("sowt") || type == ChunkId("fl32") || type == ChunkId("FL32");
}

checked_value<Compression> ReadCompression(const Util::FilePath& path) {
  try {
    Util::File file(path);
    file.Open(Flags::Read | Flags::Binary);
    const uint64_t size = file.GetSize().value_or(0);
    uint8_t b[12];
    if (size < 12) return checked_value<Compression>();
    file.Read(b, 12);
    if (std::memcmp(b, "FORM", 4) != 0 || std::memcmp(b + 8, "AIFC", 4) != 0) return checked_value<Compression>();
    uint64_t at = 12;
    // The common chunk comes early; a file of countless tiny chunks is not walked to its end.
    constexpr int kMostChunks = 4096;
    for (int chunk = 0; chunk < kMostChunks && at + 8 <= size; ++chunk) {
      file.Seek(at);
      file.Read(b, 8);
      const uint32_t bodySize = BE32(b + 4);
      const uint64_t body = at + 8;
      if (BE32(b) == ChunkId("COMM")) {
        // channels, frames, bits, rate (18 bytes), then the type and its counted name
        if (bodySize < 22 || body + 22 > size) return checked_value<Compression>();
        uint8_t c[5];
        file.Seek(body + 18);
        const bool counted = bodySize >= 23 && body + 23 <= size;
        file.Read(c, counted ? 5 : 4);
        Compression out;
        out.type = BE32(c);
        const uint32_t count = counted ? c[4] : 0;
        if (count > 0 && uint64_t(bodySize) >= 23 + uint64_t(count) && body + 23 + count <= size) {
          char name[256];
          file.Read(name, count);
          std::string text;
          // Only printable characters go into messages.
          for (uint32_t i = 0; i < count && name[i] != 0; ++i)
            text.push_back(uint8_t(name[i]) >= 0x20 && uint8_t(name[i]) < 0x7F ? name[i] : '?');
          out.name = String(text.c_str());
        }
        return checked_value<Compression>(out);
      }
      at = body + uint64_t(bodySize) + (bodySize & 1u);
    }
  } catch (const Util::Exception::FileIO&) {
  }
  return checked_value<Compression>();
}

namespace {

// The AIFC compression types known by name, for a file that names none.
const char* KnownCompressionName(uint32_t type) {
  static const struct {
    char code[5];
    const char* name;
  } kKnown[] = {
      {"NONE", "uncompressed PCM"},
      {"twos", "big-endian PCM"},
      {"sowt", "little-endian PCM"},
      {"raw ", "8-bit offset-binary PCM"},
      {"in24", "24-bit integer PCM"},
      {"in32", "32-bit integer PCM"},
      {"fl32", "32-bit float"},
      {"FL32", "32-bit float"},
      {"fl64", "64-bit float"},
      {"FL64", "64-bit float"},
      {"alaw", "A-law 2:1"},
      {"ALAW", "A-law 2:1"},
      {"ulaw", "mu-law 2:1"},
      {"ULAW", "mu-law 2:1"},
      {"ima4", "IMA 4:1 ADPCM"},
      {"MAC3", "MACE 3:1"},
      {"MAC6", "MACE 6:1"},
      {"ACE2", "ACE 2:1"},
      {"ACE8", "ACE 8:3"},
      {"GSM ", "GSM 6.10"},
      {"agsm", "GSM 6.10"},
      {"DWVW", "delta with variable word width"},
      {"G722", "G.722 ADPCM"},
      {"G726", "G.726 ADPCM"},
      {"G728", "G.728 speech"},
      {"Qclp", "QCELP speech"},
      {"QDMC", "QDesign Music"},
      {"QDM2", "QDesign Music 2"},
      {"alac", "ALAC lossless"},
      {"aac ", "AAC"},
      {".mp3", "MPEG layer 3"},
  };
  for (const auto& known : kKnown)
    if (ChunkId(known.code) == type) return known.name;
  return nullptr;
}

}  // namespace

String DescribeCompression(const Compression& compression) {
  std::string code;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char ch = char((compression.type >> shift) & 0xFF);
    code.push_back(ch >= 0x20 && ch < 0x7F ? ch : '?');
  }
  if (!compression.name.IsEmpty()) return String("\"%1\" (%2)").Arg(compression.name).Arg(String(code.c_str()));
  if (const char* known = KnownCompressionName(compression.type)) {
    // The code as a name: without the spaces that pad it to four characters.
    const std::string shown = code.substr(0, code.find_last_not_of(' ') + 1);
    return String("%1 (%2)").Arg(String(known)).Arg(String(shown.c_str()));
  }
  return String("\"%1\"").Arg(String(code.c_str()));
}

Decoder::Decoder(const Util::FilePath& path) : ChunkedFileDecoder(path, kSource) {}

void Decoder::SyncFile() {
  ClearFileState();
  bitsPerSample_ = 0;
  bigEndian_ = false;
  appChunks_.Clear();
  file_.Open(Flags::Read | Flags::Binary);
  if (Remaining() < 12) {
    auto size = file_.GetSize();
    Raise(String("File size too small to contain a valid AIFF header: %1 bytes").Arg(static_cast<unsigned long long>(size.value_or(0))),
          __LINE__);
  }
  uint8_t header[12];
  file_.Read(header, 12);
  const bool aiff = std::memcmp(header + 8, "AIFF", 4) == 0;
  const bool aifc = std::memcmp(header + 8, "AIFC", 4) == 0;
  if (std::memcmp(header, "FORM", 4) != 0 || !(aiff || aifc)) Raise("Invalid AIFF header", __LINE__);
  bool haveCommon = false, haveBasc = false, haveTrns = false;
  uint32_t frames = 0;
  uint8_t b[8];
  for (;;) {
    if (Remaining() < 4) break;
    file_.Read(b, 4);
    if (Remaining() < 4) break;
    file_.Read(b + 4, 4);
    const uint32_t id = BE32(b);
    uint32_t size = BE32(b + 4);
    uint32_t remaining = Remaining();
    if ((size & 1u) && size < remaining) ++size;
    if (size > remaining) {
      if (id != ChunkId("SSND")) break;
      size = remaining;
      truncated_ = true;
    }
    const uint32_t body = uint32_t(file_.Tell().value_or(0));
    const uint64_t next = uint64_t(body) + size;
    if (id == ChunkId("APPL")) {
      chunks_.Add({id, body, size, dataOffset_.valid()});
      // An application chunk too short for its signature is listed but has no data.
      if (size >= 4) {
        uint8_t sig[4];
        file_.Read(sig, 4);
        appChunks_.Add({BE32(sig), body + 4, size - 4, false});
      }
    } else if (id == ChunkId("COMM")) {
      if (!haveCommon) {
        ParseCommon(size, aifc);
        frames = length_;
        haveCommon = true;
      }
    } else if (id == ChunkId("SSND")) {
      if (!dataOffset_.valid()) {
        if (size < 8) Raise(String("Invalid offset %1, data chunk only contains %2 bytes").Arg(0).Arg(size), __LINE__);
        file_.Read(b, 8);
        const uint32_t offset = BE32(b);
        if (uint64_t(size) < uint64_t(offset) + 8)
          Raise(String("Invalid offset %1, data chunk only contains %2 bytes").Arg(offset).Arg(size), __LINE__);
        dataOffset_ = body + 8 + offset;
        dataSize_ = size - offset - 8;
      }
    } else if (id == ChunkId("basc") || id == ChunkId("trns")) {
      // Loop metadata: consumed, not offered to callers.
      (id == ChunkId("basc") ? haveBasc : haveTrns) = true;
    } else {
      chunks_.Add({id, body, size, dataOffset_.valid()});
    }
    file_.Seek(next);
  }
  (void)haveBasc;
  (void)haveTrns;
  if (!haveCommon) Raise("Didn't find common chunk", __LINE__);
  if (!dataOffset_.valid()) Raise("Didn't find sound data chunk", __LINE__);
  file_.Seek(dataOffset_.get());
  // The length never reaches past the sound data, truncated or not.
  const uint32_t frameBytes = uint32_t(format_.bytesPerSample) * uint32_t(format_.numChannels);
  length_ = std::min<uint32_t>(frames, dataSize_.get() / frameBytes);
  declaredLength_ = frames;
  synced_ = true;
}

void Decoder::ParseCommon(uint32_t size, bool aifc) {
  if (size < 18) Raise(String("Common chunk is %1 bytes, expected at least %2 bytes").Arg(size).Arg(18), __LINE__);
  uint8_t b[18];
  file_.Read(b, 18);
  const int16_t channels = int16_t(BE16(b));
  const uint32_t frames = BE32(b + 2);
  int32_t bits = int16_t(BE16(b + 6));
  const uint16_t expWord = BE16(b + 8);
  const uint32_t hi = BE32(b + 10), lo = BE32(b + 14);
  const int e = expWord & 0x7FFF;
  double rate = std::ldexp(double(hi), e - 16414) + std::ldexp(double(lo), e - 16446);
  if (expWord & 0x8000) rate = -rate;
  const double rounded = std::round(rate);
  StreamFormat f;
  bigEndian_ = true;
  if (aifc) {
    if (size < 22) Raise(String("Common chunk is %1 bytes, expected at least %2 bytes").Arg(size).Arg(22), __LINE__);
    uint8_t c[4];
    file_.Read(c, 4);
    const uint32_t type = BE32(c);
    if (type == ChunkId("NONE")) {
    } else if (type == ChunkId("sowt")) {
      bigEndian_ = false;
    } else if (type == ChunkId("fl32") || type == ChunkId("FL32")) {
      f.isFloat = true;
      bits = 32;
    } else {
      Raise(String("Bad compression type: %1").Arg(int(int32_t(type))), __LINE__);
    }
  }
  if (channels != 1 && channels != 2) Raise(String("Bad number of channels: %1").Arg(int(channels)), __LINE__);
  // Sample sizes below one byte, or above four, have no frame size to read by.
  if (bits < 8 || bits > 32)
    Raise(String("GetNextBlock %1 called, unsupported conversion").Arg(0), __LINE__);
  f.numChannels = channels;
  f.bytesPerSample = (bits + 7) / 8;
  if (!(rounded >= 1000.0 && rounded <= 1000000.0)) Raise(String("Bad sampling rate: %1").Arg(rounded, 0, 'f'), __LINE__);
  f.sampleRate = uint32_t(rounded);
  bitsPerSample_ = bits;
  length_ = frames;
  format_ = f;
}

int32_t Decoder::SampleAt(const uint8_t* p) const {
  const int n = format_.bytesPerSample;
  uint32_t u = 0;
  if (bigEndian_) {
    for (int i = 0; i < n; ++i) u = (u << 8) | p[i];
  } else {
    for (int i = n - 1; i >= 0; --i) u = (u << 8) | p[i];
  }
  const int shift = 32 - 8 * n;
  return int32_t(u << shift) >> shift;
}

void Decoder::ReadRawInterleaved(uint32_t frames, void* out, uint32_t* framesRead) {
  *framesRead = 0;
  CheckSynced("ReadRawInterleaved", frames);
  if (frames == 0) return;
  const uint32_t n = ReadStored(frames, framesRead, nullptr);
  if (n == 0) return;
  const int w = format_.bytesPerSample;
  if (bigEndian_ && w > 1) {
    for (size_t i = 0; i + w <= raw_.size() && i < size_t(n) * format_.numChannels * w; i += w)
      std::reverse(raw_.begin() + i, raw_.begin() + i + w);
  }
  std::memcpy(out, raw_.data(), size_t(n) * format_.numChannels * w);
}

void Decoder::ReadFloatInterleaved(uint32_t frames, float* out, uint32_t* framesRead) {
  *framesRead = 0;
  CheckSynced("ReadFloatInterleaved", frames);
  if (frames == 0) return;
  const uint32_t cut = std::min<uint32_t>(frames, uint32_t(GetRemaining()));
  const int w = format_.bytesPerSample;
  const bool supported = format_.isFloat ? w == 4 : (w >= 1 && w <= 4);
  if (!supported) Raise(String("GetNextBlock %1 called, unsupported conversion").Arg(cut), __LINE__);
  const uint32_t n = ReadStored(frames, framesRead, nullptr);
  const size_t count = size_t(n) * format_.numChannels;
  const uint8_t* p = raw_.data();
  for (size_t i = 0; i < count; ++i) {
    const int32_t s = SampleAt(p + i * w);
    if (format_.isFloat) {
      float f;
      const uint32_t u = uint32_t(s);
      std::memcpy(&f, &u, 4);
      out[i] = f;
    } else if (w == 1) {
      // AIFF stores 8-bit samples signed.
      out[i] = float(s) * (1.0f / 128.0f);
    } else if (w == 2) {
      out[i] = float(s) * (1.0f / 32768.0f);
    } else if (w == 3) {
      out[i] = float(s) * (1.0f / 8388608.0f);
    } else {
      out[i] = float(s) * (1.0f / 2147483648.0f);
    }
  }
}

void Decoder::ReadDoubleInterleaved(uint32_t, double*, uint32_t* framesRead) { *framesRead = 0; }

void Decoder::ReadInt16Interleaved(uint32_t frames, int16_t* out, uint32_t* framesRead) {
  *framesRead = 0;
  CheckSynced("ReadInt16Interleaved", frames);
  if (frames == 0) return;
  const uint32_t cut = std::min<uint32_t>(frames, uint32_t(GetRemaining()));
  const int w = format_.bytesPerSample;
  if (format_.isFloat || (w != 2 && w != 3))
    Raise(String("GetNextBlock %1 called, unsupported conversion").Arg(cut), __LINE__);
  const uint32_t n = ReadStored(frames, framesRead, nullptr);
  const size_t count = size_t(n) * format_.numChannels;
  for (size_t i = 0; i < count; ++i) {
    const int32_t s = SampleAt(raw_.data() + i * w);
    out[i] = w == 2 ? int16_t(s) : FloatToInt16(float(s) * (1.0f / 8388608.0f));
  }
}

bool Decoder::FindChunk(uint32_t id) const { return chunks_.Find(id) != nullptr; }

bool Decoder::FindAppChunk(uint32_t signature) const { return appChunks_.Find(signature) != nullptr; }

void Decoder::ReadAppChunk(uint32_t signature, std::vector<uint8_t>& data) {
  ReadChunkBody(appChunks_.Find(signature), data);
}

void Decoder::ParseMarkers() {
  // Every body is read whole and walked in memory; records reaching past it end the walk.
  std::vector<uint8_t> body;
  auto find = [this](uint32_t id) { return chunks_.Find(id); };
  const Chunk* mark = find(ChunkId("MARK"));
  if (!mark) return;
  ReadChunkData(mark->offset, mark->size, body);
  if (body.size() >= 2) {
    const uint16_t count = BE16(body.data());
    size_t at = 2;
    for (uint16_t i = 0; i < count && at + 7 <= body.size(); ++i) {
      const uint16_t id = BE16(&body[at]);
      const uint32_t pos = BE32(&body[at + 2]);
      const size_t len = body[at + 6];
      if (at + 7 + len > body.size()) break;
      Marker& m = markers_[id];
      m.start = pos;
      m.label = TextOf(&body[at + 7], len);
      at += 7 + len + ((len % 2 == 0) ? 1 : 0);
    }
  }
  if (const Chunk* comt = find(ChunkId("COMT"))) {
    ReadChunkData(comt->offset, comt->size, body);
    if (body.size() >= 2) {
      const uint16_t count = BE16(body.data());
      size_t at = 2;
      for (uint16_t i = 0; i < count && at + 8 <= body.size(); ++i) {
        const uint16_t id = BE16(&body[at + 4]);
        const size_t len = BE16(&body[at + 6]);
        if (at + 8 + len > body.size()) break;
        auto it = markers_.find(id);
        if (it != markers_.end()) it->second.note = TextOf(&body[at + 8], len);
        at += 8 + len + (len & 1u);
      }
    }
  }
  for (const Chunk& app : appChunks_) {
    if (app.id != ChunkId("auFM")) continue;
    ReadChunkData(app.offset, app.size, body);
    if (body.size() >= 2) {
      const uint16_t count = BE16(body.data());
      size_t at = 2;
      for (uint16_t i = 0; i < count && at + 3 <= body.size(); ++i) {
        const size_t len = body[at + 2];
        if (at + 3 + len + 12 > body.size()) break;
        const String name = TextOf(&body[at + 3], len);
        const uint16_t startId = BE16(&body[at + 3 + len]);
        const uint16_t endId = BE16(&body[at + 5 + len]);
        auto s = markers_.find(startId), e = markers_.find(endId);
        if (s != markers_.end() && e != markers_.end() && s != e && s->second.start < e->second.start) {
          s->second.end = e->second.start;
          s->second.isRegion = true;
          s->second.label = name;
          markers_.erase(e);
        }
        at += 3 + len + 12;
      }
    }
    break;
  }
}

}  // namespace AIFF
}  // namespace Decode
}  // namespace Audio
