#include "TsAudio/Audio/Encode/AIFF/Encoder.h"

#include <cstring>

namespace Audio {
namespace Encode {
namespace AIFF {

namespace {

const char* const kSource = "TsAudio/Audio/Encode/AIFF/Encoder_aiff";

#define AIFF_THROW(message) throw Exception::EncodeError((message), String(kSource), __LINE__, -1)

// A name or comment cut to the longest length its count field holds.
String cut(const String& text, unsigned limit) {
  String s = text;
  if (s.Length() > limit) s.Truncate(limit);
  return s;
}

}  // namespace

void Encoder::EncodeSampleRate(uint32_t rate, uint8_t out[10]) {
  std::memset(out, 0, 10);
  if (rate == 0) return;
  int top = 31;
  while (!(rate & (1u << top))) --top;
  const uint32_t exponent = 16383u + uint32_t(top);
  const uint64_t mantissa = uint64_t(rate) << (63 - top);
  out[0] = uint8_t(exponent >> 8);
  out[1] = uint8_t(exponent);
  for (int i = 0; i < 8; ++i) out[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
}

Encoder::Encoder(const Util::FilePath& path, const StreamFormat& format) : PcmFileEncoder(path, format, kSource) {}

Encoder::~Encoder() { closeQuietly(); }

void Encoder::Open() {
  soundSizePosition_.reset();
  const bool compressed = format_.isFloat;
  std::vector<uint8_t> h;
  PutText(h, "FORM");
  PutBE32(h, 0);
  PutText(h, compressed ? "AIFC" : "AIFF");
  PutText(h, "COMM");
  PutBE32(h, compressed ? 24 : 18);
  PutBE16(h, numChannels() & 0xFFFF);
  PutBE32(h, 0);
  PutBE16(h, (bytesPerSample() * 8) & 0xFFFF);
  uint8_t rate[10];
  EncodeSampleRate(format_.sampleRate, rate);
  h.insert(h.end(), rate, rate + 10);
  if (compressed) {
    PutText(h, "fl32");
    PutBE16(h, 0);
  }
  openWithHeader(h);
  formSizePosition_ = 4u;
  frameCountPosition_ = 22u;
}

void Encoder::beginWritingData() {
  std::vector<uint8_t> h;
  PutText(h, "SSND");
  PutBE32(h, 0);
  PutBE32(h, 0);
  PutBE32(h, 0);
  soundSizePosition_ = beginDataChunk(h);
}

uint64_t Encoder::sampleBytes(uint32_t frames) const {
  const uint64_t bytes = uint64_t(frames) * numChannels() * bytesPerSample();
  // The sound-data size field also counts its offset and block-size words.
  file_.CheckRoom(bytes + 8);
  return bytes;
}

void Encoder::WriteRawInterleaved(uint32_t frames, const void* bytes) {
  if (!writingData_) beginWritingData();
  if (frames == 0) return;
  const uint64_t count = sampleBytes(frames);
  const uint32_t bps = bytesPerSample();
  convertBuffer_.resize(size_t(count));
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  uint8_t* out = convertBuffer_.data();
  for (uint64_t s = 0; s + bps <= count; s += bps)
    for (uint32_t k = 0; k < bps; ++k) out[s + k] = in[s + bps - 1 - k];
  file_.Append(convertBuffer_.data(), count);
  framesWritten_ = *framesWritten_ + frames;
}

void Encoder::WriteMarkers(const std::vector<Marker>& markers) {
  endWritingData();
  if (markers.empty()) return;

  struct Entry {
    uint32_t position;
    String name;
    String comment;
  };
  std::vector<Entry> list;
  std::vector<uint32_t> regionStarts;  // index into list of each region's start marker
  for (const Marker& m : markers) {
    const String name = cut(m.name, 255);
    if (m.IsRegion()) regionStarts.push_back(static_cast<uint32_t>(list.size()));
    list.push_back({m.start, name, cut(m.comment, 65535)});
    if (m.IsRegion()) list.push_back({*m.end, name, String()});
  }
  // Marker ids and counts are 16-bit fields.
  if (list.size() > 0xFFFF)
    AIFF_THROW(String("WriteMarkers called with %1 markers, more than the file can hold").Arg(unsigned(list.size())));

  std::vector<uint8_t> mark;
  PutBE16(mark, static_cast<uint32_t>(list.size()));
  std::vector<uint8_t> comt;
  uint32_t comments = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const Entry& e = list[i];
    const uint32_t id = static_cast<uint32_t>(i + 1);
    const uint32_t l = e.name.Length();
    PutBE16(mark, id);
    PutBE32(mark, e.position);
    mark.push_back(uint8_t(l));
    mark.insert(mark.end(), e.name.CStr(), e.name.CStr() + l);
    if (l % 2 == 0) mark.push_back(0);
    if (!e.comment.IsEmpty()) {
      const uint32_t c = e.comment.Length();
      ++comments;
      PutBE32(comt, 0);
      PutBE16(comt, id);
      PutBE16(comt, c);
      comt.insert(comt.end(), e.comment.CStr(), e.comment.CStr() + c);
      if (c % 2 == 1) comt.push_back(0);
    }
  }
  std::vector<uint8_t> appl;
  if (!regionStarts.empty()) {
    PutText(appl, "auFM");
    PutBE16(appl, static_cast<uint32_t>(regionStarts.size()));
    for (size_t r = 0; r < regionStarts.size(); ++r) {
      const Entry& e = list[regionStarts[r]];
      const uint32_t l = e.name.Length();
      PutBE16(appl, static_cast<uint32_t>(r + 1));
      appl.push_back(uint8_t(l));
      appl.insert(appl.end(), e.name.CStr(), e.name.CStr() + l);
      PutBE16(appl, regionStarts[r] + 1);
      PutBE16(appl, regionStarts[r] + 2);
      for (int k = 0; k < 8; ++k) appl.push_back(0);
    }
  }

  std::vector<uint8_t> b;
  PutText(b, "MARK");
  PutBE32(b, static_cast<uint32_t>(mark.size()));
  b.insert(b.end(), mark.begin(), mark.end());
  if (comments > 0) {
    PutText(b, "COMT");
    PutBE32(b, static_cast<uint32_t>(2 + comt.size()));
    PutBE16(b, comments);
    b.insert(b.end(), comt.begin(), comt.end());
  }
  if (!appl.empty()) {
    PutText(b, "APPL");
    PutBE32(b, static_cast<uint32_t>(appl.size()));
    b.insert(b.end(), appl.begin(), appl.end());
    if (appl.size() % 2 == 1) b.push_back(0);
  }
  file_.Append(b.data(), b.size());
}

void Encoder::WriteChunk(uint32_t id, const void* data, uint32_t size) {
  std::vector<uint8_t> h;
  PutBE32(h, id);
  PutBE32(h, size);
  appendChunk(h, data, size);
}

void Encoder::WriteApplicationChunk(uint32_t signature, const void* data, uint32_t size) {
  std::vector<uint8_t> h;
  PutText(h, "APPL");
  PutBE32(h, size + 4);
  // The signature's first character is its most significant byte, as with chunk ids.
  PutBE32(h, signature);
  appendChunk(h, data, size);
}

void Encoder::patchSizes() {
  if (formSizePosition_.valid()) {
    const checked_value<uint64_t> size = file_.GetSize();
    const uint32_t l = size.valid() ? static_cast<uint32_t>(*size) : 0u;
    if (l >= 8) patchWord(*formSizePosition_, l - 8);
  }
  if (!framesWritten_.valid()) return;
  if (frameCountPosition_.valid()) patchWord(*frameCountPosition_, *framesWritten_);
  if (soundSizePosition_.valid()) patchWord(*soundSizePosition_, *framesWritten_ * numChannels() * bytesPerSample() + 8);
}

}  // namespace AIFF
}  // namespace Encode
}  // namespace Audio
