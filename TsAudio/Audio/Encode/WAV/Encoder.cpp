#include "TsAudio/Audio/Encode/WAV/Encoder.h"

namespace Audio {
namespace Encode {
namespace WAV {

namespace {

const char* const kSource = "TsAudio/Audio/Encode/WAV/Encoder_wav";

uint32_t channelsOf(const StreamFormat& f) { return static_cast<uint32_t>(f.numChannels); }
uint32_t bytesOf(const StreamFormat& f) { return static_cast<uint32_t>(f.bytesPerSample); }

bool isExtensible(const StreamFormat& f) {
  return channelsOf(f) > 2 || bytesOf(f) > 4 || (bytesOf(f) == 3 && f.isFloat);
}

}  // namespace

Encoder::Encoder(const Util::FilePath& path, const StreamFormat& format) : PcmFileEncoder(path, format, kSource) {}

Encoder::~Encoder() { closeQuietly(); }

void Encoder::Open() {
  dataSizePosition_.reset();
  const bool extensible = isExtensible(format_);
  const uint32_t blockAlign = (numChannels() * bytesPerSample()) & 0xFFFF;
  std::vector<uint8_t> h;
  PutText(h, "RIFF");
  PutLE32(h, 0);
  PutText(h, "WAVE");
  PutText(h, "fmt ");
  PutLE32(h, extensible ? 40 : 16);
  PutLE16(h, extensible ? 0xFFFE : (format_.isFloat ? 3 : 1));
  PutLE16(h, numChannels() & 0xFFFF);
  PutLE32(h, format_.sampleRate);
  PutLE32(h, blockAlign * format_.sampleRate);
  PutLE16(h, blockAlign);
  PutLE16(h, (bytesPerSample() * 8) & 0xFFFF);
  if (extensible) {
    PutLE16(h, 22);
    PutLE16(h, (bytesPerSample() * 8) & 0xFFFF);
    PutLE32(h, format_.channelMask);
    PutLE32(h, format_.isFloat ? 3 : 1);
    PutLE16(h, 0x0000);
    PutLE16(h, 0x0010);
    static const uint8_t tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    h.insert(h.end(), tail, tail + 8);
  }
  openWithHeader(h);
  riffSizePosition_ = 4u;
}

void Encoder::beginWritingData() {
  std::vector<uint8_t> h;
  PutText(h, "data");
  PutLE32(h, 0);
  dataSizePosition_ = beginDataChunk(h);
}

uint64_t Encoder::sampleBytes(uint32_t frames) const {
  const uint64_t bytes = uint64_t(frames) * numChannels() * bytesPerSample();
  file_.CheckRoom(bytes);
  return bytes;
}

void Encoder::WriteRawInterleaved(uint32_t frames, const void* bytes) {
  if (!writingData_) beginWritingData();
  if (frames == 0) return;
  const uint64_t count = sampleBytes(frames);
  file_.Append(bytes, count);
  framesWritten_ = *framesWritten_ + frames;
}

void Encoder::WriteDouble(uint32_t frames, const double* const* channels) {
  if (!writingData_) beginWritingData();
  if (frames == 0) return;
  sampleBytes(frames);
  WriteDoubleInterleaved(frames, InterleaveInto(interleaveBuffer_, frames, numChannels(), channels));
}

void Encoder::WriteDoubleInterleaved(uint32_t frames, const double* samples) { writeSamples(frames, samples); }

void Encoder::WriteMarkers(const std::vector<Marker>& markers) {
  endWritingData();
  if (markers.empty()) return;
  const uint32_t n = static_cast<uint32_t>(markers.size());
  std::vector<uint8_t> b;
  PutText(b, "cue ");
  PutLE32(b, 24 * n + 4);
  PutLE32(b, n);
  for (uint32_t i = 0; i < n; ++i) {
    PutLE32(b, i + 1);
    PutLE32(b, markers[i].start);
    PutText(b, "data");
    PutLE32(b, 0);
    PutLE32(b, 0);
    PutLE32(b, markers[i].start);
  }
  std::vector<uint8_t> adtl;
  auto putText = [&adtl](const char* id, uint32_t cue, const String& text) {
    const uint32_t length = text.Length();
    const uint32_t size = (4 + length + 1 + 1) & ~1u;
    PutText(adtl, id);
    PutLE32(adtl, size);
    PutLE32(adtl, cue);
    adtl.insert(adtl.end(), text.CStr(), text.CStr() + length);
    adtl.push_back(0);
    if (length % 2 == 0) adtl.push_back(0);
  };
  for (uint32_t i = 0; i < n; ++i) {
    const Marker& m = markers[i];
    if (m.IsRegion()) {
      PutText(adtl, "ltxt");
      PutLE32(adtl, 20);
      PutLE32(adtl, i + 1);
      PutLE32(adtl, *m.end - m.start + 1);
      PutText(adtl, "rgn ");
      for (int k = 0; k < 4; ++k) PutLE16(adtl, 0);
    }
    if (!m.name.IsEmpty()) putText("labl", i + 1, m.name);
    if (!m.comment.IsEmpty()) putText("note", i + 1, m.comment);
  }
  file_.CheckRoom(uint64_t(b.size()) + 12 + adtl.size());
  PutText(b, "LIST");
  PutLE32(b, static_cast<uint32_t>(4 + adtl.size()));
  PutText(b, "adtl");
  b.insert(b.end(), adtl.begin(), adtl.end());
  file_.Append(b.data(), b.size());
}

void Encoder::WriteChunk(uint32_t id, const void* data, uint32_t size) { WriteApplicationChunk(id, data, size); }

void Encoder::WriteApplicationChunk(uint32_t id, const void* data, uint32_t size) {
  std::vector<uint8_t> h;
  PutBE32(h, id);
  PutLE32(h, size);
  appendChunk(h, data, size);
}

void Encoder::patchSizes() {
  if (riffSizePosition_.valid()) {
    const checked_value<uint64_t> size = file_.GetSize();
    const uint32_t l = size.valid() ? static_cast<uint32_t>(*size) : 0u;
    if (l >= 8) patchWord(*riffSizePosition_, l - 8 + (l % 2));
  }
  if (dataSizePosition_.valid() && framesWritten_.valid())
    patchWord(*dataSizePosition_, *framesWritten_ * numChannels() * bytesPerSample());
}

}  // namespace WAV
}  // namespace Encode
}  // namespace Audio
