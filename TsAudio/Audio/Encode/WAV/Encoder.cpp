#include "TsAudio/Audio/Encode/WAV/Encoder.h"

#include <cmath>
#include <limits>

namespace Audio {
namespace Encode {
namespace WAV {

namespace {

constexpr ByteOrder kOrder = ByteOrder::kLittleEndian;

const char* const kSource = "TsAudio/Audio/Encode/WAV/Encoder_wav";

#define WAV_THROW(message) throw Exception::EncodeError((message), String(kSource), __LINE__, -1)

uint32_t channelsOf(const StreamFormat& f) { return static_cast<uint32_t>(f.numChannels); }
uint32_t bytesOf(const StreamFormat& f) { return static_cast<uint32_t>(f.bytesPerSample); }

bool isExtensible(const StreamFormat& f) {
  return channelsOf(f) > 2 || bytesOf(f) > 4 || (bytesOf(f) == 3 && f.isFloat);
}

// This format's rounding of float samples to integers.
struct Rounding {
  static int32_t ToInt32(float x) {
    if (std::isnan(x)) return 0;
    if (x <= -1.0f) return std::numeric_limits<int32_t>::min();
    if (x >= 1.0f) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(x * 2147483648.0f);
  }

  static int32_t ToInt24(float x) {
    if (std::isnan(x)) return 0;
    const float c = x < -1.1f ? -1.1f : (x > 1.1f ? 1.1f : x);
    double d = static_cast<double>(c) * 8388608.0;
    d += c >= 0.0f ? 0.5 : -0.5;
    int32_t v = static_cast<int32_t>(d);
    return v < -8388608 ? -8388608 : (v > 8388607 ? 8388607 : v);
  }

  static int32_t ToInt16(float x) {
    const float p = x * 32768.0f;
    if (std::isnan(p)) return 0;
    if (p >= 32767.0f) return 32767;
    if (p <= -32768.0f) return -32768;
    return static_cast<int32_t>(p);
  }
};

}  // namespace

Encoder::Encoder(const Util::FilePath& path, const StreamFormat& format) : PcmFileEncoder(path, format, kSource) {}

Encoder::~Encoder() {
  if (file_.IsOpen()) {
    try {
      Close();
    } catch (const Util::Exception::FileIO&) {
    } catch (const Exception::EncodeError&) {
    }
  }
}

void Encoder::Open() {
  writingData_ = false;
  dataFinished_ = false;
  dataSizePosition_.reset();
  file_.Open();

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
  file_.Append(h.data(), h.size());
  // Buffered bytes would otherwise hide a failed header until much later.
  file_.Flush();
  riffSizePosition_ = 4u;
}

void Encoder::beginWritingData() {
  if (dataFinished_) WAV_THROW(String("Write called after we finished writing our data chunk"));
  if (writingData_) WAV_THROW(String("beginWritingData() called when we're already writing data"));
  std::vector<uint8_t> h;
  PutText(h, "data");
  PutLE32(h, 0);
  const uint64_t at = file_.BytesWritten() + 4;
  file_.Append(h.data(), h.size());
  writingData_ = true;
  if (!framesWritten_.valid()) framesWritten_ = 0u;
  dataSizePosition_ = static_cast<unsigned>(at);
}

uint64_t Encoder::sampleBytes(uint32_t frames) const {
  const uint64_t bytes = uint64_t(frames) * numChannels() * bytesPerSample();
  file_.CheckRoom(bytes);
  return bytes;
}

void Encoder::convertFloats(const float* samples, size_t count, uint8_t* out) const {
  ConvertFloatSamples<kOrder, Rounding>(samples, count, bytesPerSample(), format_.isFloat, out);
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

void Encoder::WriteDoubleInterleaved(uint32_t frames, const double* samples) {
  if (!writingData_) beginWritingData();
  if (frames == 0) return;
  const uint32_t bps = bytesPerSample();
  if (bps > 4) unsupported(frames);
  const uint64_t bytes = sampleBytes(frames);
  const size_t count = size_t(frames) * numChannels();
  if (bps == 4 && !format_.isFloat) {
    convertBuffer_.resize(size_t(bytes));
    uint8_t* out = convertBuffer_.data();
    for (size_t i = 0; i < count; ++i, out += 4) {
      const double p = samples[i] * 2147483648.0;
      int32_t v = 0;
      if (p >= 2147483647.0)
        v = std::numeric_limits<int32_t>::max();
      else if (p <= -2147483648.0)
        v = std::numeric_limits<int32_t>::min();
      else if (!std::isnan(p))
        v = static_cast<int32_t>(p);
      StoreWord<kOrder>(out, static_cast<uint32_t>(v), 4);
    }
    file_.Append(convertBuffer_.data(), bytes);
    framesWritten_ = *framesWritten_ + frames;
    return;
  }
  // Narrow to floats in the interleave buffer, then convert as floats.
  std::vector<uint8_t>& narrow = interleaveBuffer_;
  if (reinterpret_cast<const uint8_t*>(samples) == narrow.data()) {
    // WriteDouble's samples already live there; narrowing front to back never overtakes the reads.
    float* out = reinterpret_cast<float*>(narrow.data());
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(samples[i]);
    WriteFloatInterleaved(frames, out);
    return;
  }
  narrow.resize(count * sizeof(float));
  float* out = reinterpret_cast<float*>(narrow.data());
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(samples[i]);
  WriteFloatInterleaved(frames, out);
}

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
  endWritingData();
  file_.CheckRoom(uint64_t(size) + 8 + (size % 2));
  std::vector<uint8_t> h;
  PutBE32(h, id);
  PutLE32(h, size);
  file_.Append(h.data(), h.size());
  file_.Append(data, size);
  if (size % 2 == 1) {
    const uint8_t zero = 0;
    file_.Append(&zero, 1);
  }
}

void Encoder::Close() {
  if (!file_.IsOpen()) return;
  try {
    if (!framesWritten_.valid()) beginWritingData();
    endWritingData();
    file_.Flush();
    uint8_t word[4];
    if (riffSizePosition_.valid()) {
      const checked_value<uint64_t> size = file_.GetSize();
      const uint32_t l = size.valid() ? static_cast<uint32_t>(*size) : 0u;
      if (l >= 8) {
        StoreWord<kOrder>(word, l - 8 + (l % 2), 4);
        file_.Patch(*riffSizePosition_, word);
      }
    }
    if (dataSizePosition_.valid() && framesWritten_.valid()) {
      StoreWord<kOrder>(word, *framesWritten_ * numChannels() * bytesPerSample(), 4);
      file_.Patch(*dataSizePosition_, word);
    }
    file_.Flush();
  } catch (...) {
    file_.CloseQuietly();
    throw;
  }
  file_.Close();
}

}  // namespace WAV
}  // namespace Encode
}  // namespace Audio
