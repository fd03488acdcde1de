// Hand-made WAV and AIFF files: conversions, chunk walks, markers and errors.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "DecodeTestSupport.h"
#include "TsAudio/Audio/Decode/AIFF/Decoder.h"
#include "TsAudio/Audio/Decode/WAV/Decoder.h"

namespace {

using namespace Audio::Decode;
using BadFormat = Audio::Decode::Exception::BadFormat;
using DecodeTest::Bytes;

Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  Bytes b;
  b.LE16(tag).LE16(channels).LE32(rate).LE32(rate * channels * bits / 8).LE16(channels * bits / 8).LE16(bits);
  return b;
}

Bytes Chunk(const char* id, const std::vector<uint8_t>& body, bool pad = true) {
  Bytes b;
  b.Tag(id).LE32(uint32_t(body.size())).Raw(body);
  if (pad && (body.size() & 1)) b.U8(0);
  return b;
}

std::vector<uint8_t> Riff(const std::vector<Bytes>& chunks) {
  Bytes b;
  b.Tag("RIFF").LE32(0).Tag("WAVE");
  for (const Bytes& c : chunks) b.Raw(c.b);
  return b.b;
}

class WavAiff : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string p = scratch_.Path(name);
    DecodeTest::WriteBytes(p, bytes);
    return p;
  }
  String SyncError(Stream& d) {
    try {
      d.Sync();
    } catch (const BadFormat& e) {
      code_ = e.GetCode();
      return e.Message();
    }
    return String("no error");
  }
  DecodeTest::Scratch scratch_;
  int32_t code_ = -1;
};

TEST_F(WavAiff, WavSampleConversions) {
  // 8-bit: unsigned bytes around 128.
  WAV::Decoder d8(Util::FilePath(Write("8.wav", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 8).b), Chunk("data", {0x00, 0x80, 0xFF})})).c_str()));
  d8.Sync();
  float f[3];
  uint32_t n = 0;
  d8.ReadFloatInterleaved(3, f, &n);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(f[0], -1.0f);
  EXPECT_EQ(f[1], 0.0f);
  EXPECT_EQ(f[2], 0.9921875f);
  int16_t s[3];
  d8.Seek(0);
  EXPECT_THROW(d8.ReadInt16Interleaved(3, s, &n), BadFormat);
  double dd[3];
  EXPECT_THROW(d8.ReadDoubleInterleaved(3, dd, &n), BadFormat);

  // 24-bit extremes, as float and as 16-bit.
  WAV::Decoder d24(Util::FilePath(
      Write("24.wav", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 24).b), Chunk("data", {0, 0, 0x80, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF})}))
          .c_str()));
  d24.Sync();
  d24.ReadFloatInterleaved(3, f, &n);
  EXPECT_EQ(f[0], -1.0f);
  EXPECT_FLOAT_EQ(f[1], 0.99999988f);
  d24.Seek(0);
  d24.ReadInt16Interleaved(3, s, &n);
  EXPECT_EQ(s[0], -32768);
  EXPECT_EQ(s[1], 32767);
  EXPECT_EQ(s[2], 0);

  // Float full scale through the 16-bit read.
  Bytes fl;
  fl.LE32(0x3F800000).LE32(0xBF800000);
  WAV::Decoder df(Util::FilePath(Write("f.wav", Riff({Chunk("fmt ", Fmt(3, 2, 8000, 32).b), Chunk("data", fl.b)})).c_str()));
  df.Sync();
  df.ReadInt16Interleaved(1, s, &n);
  EXPECT_EQ(s[0], 32767);
  EXPECT_EQ(s[1], -32768);

  // 32-bit PCM has no 16-bit read.
  WAV::Decoder d32(Util::FilePath(Write("32.wav", Riff({Chunk("fmt ", Fmt(1, 1, 8000, 32).b), Chunk("data", fl.b)})).c_str()));
  d32.Sync();
  EXPECT_THROW(d32.ReadInt16Interleaved(1, s, &n), BadFormat);
}

TEST_F(WavAiff, WavChunkWalk) {
  std::vector<uint8_t> bext(602, 0);
  std::memcpy(&bext[288], "ORIGREF-123", 11);
  const std::vector<uint8_t> bytes = Riff({Chunk("data", {1, 0, 2, 0, 3, 0, 9}), Chunk("odd!", {7, 7, 7}), Chunk("fmt ", Fmt(1, 1, 8000, 16).b),
                                           Chunk("fmt ", Fmt(1, 2, 8000, 8).b), Chunk("bext", bext), Chunk("data", {5, 5})});
  WAV::Decoder d(Util::FilePath(Write("walk.wav", bytes).c_str()));
  EXPECT_FALSE(d.FindChunk(ChunkId("odd!")));
  const Audio::StreamFormat f = d.Sync();
  EXPECT_EQ(f.numChannels, 1);
  EXPECT_EQ(d.GetLength(), 3u);  // the trailing partial frame is not counted
  ASSERT_EQ(d.GetChunkCount(), 2u);
  uint32_t id = 0;
  bool after = false;
  d.GetChunkInfo(0, &id, &after);
  EXPECT_EQ(id, ChunkId("odd!"));
  EXPECT_TRUE(after);
  std::vector<uint8_t> body;
  d.ReadChunk(ChunkId("odd!"), body);
  EXPECT_EQ(body, (std::vector<uint8_t>{7, 7, 7}));
  std::vector<uint8_t> untouched{42};
  d.ReadChunk(ChunkId("none"), untouched);
  EXPECT_EQ(untouched, std::vector<uint8_t>{42});
  String ref;
  d.GetOriginatorReference(ref);
  EXPECT_EQ(ref, "ORIGREF-123");
  int16_t s[3];
  uint32_t n = 0;
  d.ReadInt16Interleaved(10, s, &n);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(s[2], 3);
  EXPECT_EQ(d.GetRemaining(), 0);
}

TEST_F(WavAiff, WavHeaderErrors) {
  std::vector<uint8_t> shortBext(601, 0);
  Bytes ext = Fmt(0xFFFE, 2, 8000, 16);
  ext.LE16(22).LE16(16).LE32(3).LE32(2).LE16(0).LE16(0x10).U8(0x80).U8(0).U8(0).U8(0xAA).U8(0).U8(0x38).U8(0x9B).U8(0x71);
  Bytes shortExt = Fmt(0xFFFE, 2, 8000, 16);
  shortExt.LE16(10).Zeros(10);
  struct Row {
    std::vector<uint8_t> bytes;
    const char* message;
    int32_t code;
  };
  const Row rows[] = {
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}, "File size too small to contain a valid RIFF header: 11 bytes", 0},
      {{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "Invalid RIFF header", 0},
      {Riff({Chunk("fmt ", std::vector<uint8_t>(14, 1)), Chunk("data", {0, 0})}), "Format chunk is 14 bytes, expected at least 16 bytes", 0},
      {Riff({Chunk("fmt ", Fmt(1, 0, 8000, 16).b), Chunk("data", {0, 0})}), "Bad number of channels: 0", 0},
      {Riff({Chunk("fmt ", Fmt(1, 1, 0, 16).b), Chunk("data", {0, 0})}), "Bad sampling rate: 0", 0},
      {Riff({Chunk("fmt ", Fmt(3, 1, 8000, 64).b), Chunk("data", {0, 0})}), "Unsupported bit depth / wave format combination: 64/3", 0},
      {Riff({Chunk("fmt ", Fmt(0x55, 1, 8000, 16).b), Chunk("data", {0, 0})}), "Bad wave format tag: 85", 0},
      {Riff({Chunk("fmt ", shortExt.b), Chunk("data", {0, 0})}), "Expected wave format extensible chunk, only 10 extra bytes", 0},
      {Riff({Chunk("fmt ", ext.b), Chunk("data", {0, 0})}), "Invalid wave format extensible subtype GUID 2/0/10/8000AA0389B71", 0},
      {Riff({Chunk("fmt ", Fmt(1, 1, 8000, 16).b), Chunk("bext", shortBext)}), "Invalid size for BWF bext chunk", 0},
      {Riff({Chunk("data", {0, 0})}), "Didn't find 'format' chunk", 2},
      {Riff({Chunk("fmt ", Fmt(1, 1, 8000, 16).b)}), "Didn't find 'data' chunk", 1},
  };
  int i = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.message);
    WAV::Decoder d(Util::FilePath(Write("e" + std::to_string(i++) + ".wav", r.bytes).c_str()));
    EXPECT_EQ(SyncError(d).StdString(), r.message);
    EXPECT_EQ(code_, r.code);
  }
}

TEST_F(WavAiff, WavTruncatedDataAndSeekRules) {
  Bytes b;
  b.Tag("RIFF").LE32(0).Tag("WAVE").Raw(Chunk("fmt ", Fmt(1, 2, 8000, 16).b).b).Tag("data").LE32(0xFFFFFFFF).Zeros(4 * 5 + 3);
  WAV::Decoder d(Util::FilePath(Write("cut.wav", b.b).c_str()));
  d.Seek(0);  // the current position: nothing happens, even unsynced
  EXPECT_THROW(d.Seek(1), BadFormat);
  float f[2];
  uint32_t n = 7;
  EXPECT_THROW(d.ReadFloatInterleaved(1, f, &n), BadFormat);
  EXPECT_EQ(n, 0u);
  d.Sync();
  EXPECT_TRUE(d.IsTruncated());
  EXPECT_EQ(d.GetLength(), 5u);
  d.Seek(5);
  EXPECT_EQ(d.GetRemaining(), 0);
  try {
    d.Seek(6);
    ADD_FAILURE();
  } catch (const BadFormat& e) {
    EXPECT_EQ(e.Message(), "Seek to 6, total sample frames 5");
  }
}

TEST_F(WavAiff, WavMarkersLabelsAndRegions) {
  Bytes cue;
  cue.LE32(2);
  cue.LE32(7).LE32(0).Tag("data").LE32(0).LE32(0).LE32(100);
  cue.LE32(3).LE32(0).Tag("data").LE32(0).LE32(0).LE32(500);
  Bytes info;
  info.Tag("INFO").Raw(Chunk("INAM", {'x', 0}).b);
  Bytes adtl;
  adtl.Tag("adtl");
  adtl.Raw(Chunk("labl", {7, 0, 0, 0, 'S', 'e', 'v', 'e', 'n', 0}).b);
  adtl.Raw(Chunk("note", {3, 0, 0, 0, 'n', 'b', 0}).b);
  adtl.Raw(Chunk("labl", {9, 0, 0, 0, 'Z', 0}).b);
  Bytes lt;
  lt.LE32(3).LE32(50).Zeros(12);
  adtl.Raw(Chunk("ltxt", lt.b).b);
  Bytes lt0;
  lt0.LE32(7).LE32(0).Zeros(12);
  adtl.Raw(Chunk("ltxt", lt0.b).b);
  const auto bytes = Riff({Chunk("fmt ", Fmt(1, 1, 8000, 16).b), Chunk("data", {0, 0}), Chunk("cue ", cue.b),
                           Chunk("LIST", info.b), Chunk("LIST", adtl.b)});
  WAV::Decoder d(Util::FilePath(Write("m.wav", bytes).c_str()));
  d.Sync();
  std::vector<Marker> m;
  d.GetMarkers(m);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].start, 500u);  // id 3 first
  EXPECT_TRUE(m[0].isRegion);
  EXPECT_EQ(m[0].end, 549u);
  EXPECT_EQ(m[0].note, "nb");
  EXPECT_EQ(m[1].start, 100u);
  EXPECT_EQ(m[1].label, "Seven");
  EXPECT_FALSE(m[1].isRegion);

  // A point count whose size wraps around 32 bits is refused, not read past the chunk.
  Bytes wrap;
  wrap.LE32(0x0AAAAAAB).Zeros(0);
  const auto bad = Riff({Chunk("fmt ", Fmt(1, 1, 8000, 16).b), Chunk("data", {0, 0}), Chunk("cue ", wrap.b)});
  WAV::Decoder w(Util::FilePath(Write("w.wav", bad).c_str()));
  w.Sync();
  try {
    w.GetMarkers(m);
    ADD_FAILURE();
  } catch (const BadFormat& e) {
    EXPECT_EQ(e.Message(), "Invalid size for cue points");
  }
}

// AIFF files: COMM with an 80-bit rate, SSND with offset.
Bytes Rate80(double rate) {
  int e = 0;
  const double m = std::frexp(rate, &e);  // rate = m * 2^e, 0.5 <= m < 1
  const uint64_t mant = uint64_t(std::ldexp(m, 64));
  Bytes b;
  b.BE16(uint16_t(16383 + e - 1)).BE32(uint32_t(mant >> 32)).BE32(uint32_t(mant));
  return b;
}

std::vector<uint8_t> Form(const char* kind, int16_t channels, uint32_t frames, int16_t bits, double rate,
                          const std::vector<uint8_t>& samples, const char* compression = nullptr,
                          const std::vector<Bytes>& extra = {}) {
  Bytes comm;
  comm.BE16(uint16_t(channels)).BE32(frames).BE16(uint16_t(bits)).Raw(Rate80(rate).b);
  if (compression) comm.Tag(compression).U8(0).U8(0);
  Bytes ssnd;
  ssnd.BE32(0).BE32(0).Raw(samples);
  Bytes b;
  b.Tag("FORM").BE32(0).Tag(kind);
  b.Tag("COMM").BE32(uint32_t(comm.b.size())).Raw(comm.b);
  for (const Bytes& e : extra) b.Raw(e.b);
  b.Tag("SSND").BE32(uint32_t(ssnd.b.size())).Raw(ssnd.b);
  return b.b;
}

TEST_F(WavAiff, AiffNeverDecodesPastTheSoundData) {
  // COMM claims 1000 frames; SSND holds 4, followed by another chunk.
  Bytes tail;
  tail.Tag("junk").BE32(8).Zeros(8);
  std::vector<uint8_t> bytes = Form("AIFF", 1, 1000, 16, 44100, {0, 1, 0, 2, 0, 3, 0, 4});
  bytes.insert(bytes.end(), tail.b.begin(), tail.b.end());
  AIFF::Decoder d(Util::FilePath(Write("long.aiff", bytes).c_str()));
  d.Sync();
  EXPECT_FALSE(d.IsTruncated());
  EXPECT_EQ(d.GetLength(), 4u);
  int16_t s[1000];
  uint32_t n = 0;
  d.ReadInt16Interleaved(1000, s, &n);
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(s[3], 4);
  // An SSND longer than COMM does not lengthen it.
  AIFF::Decoder e(Util::FilePath(Write("short.aiff", Form("AIFF", 1, 2, 16, 44100, {0, 1, 0, 2, 0, 3})).c_str()));
  e.Sync();
  EXPECT_EQ(e.GetLength(), 2u);
}

TEST_F(WavAiff, AiffFrameSizeAndEmptySoundData) {
  // 9 to 15 bits are stored in two bytes: 20 bytes of 12-bit mono are 10 frames.
  Bytes words, tail;
  for (int i = 1; i <= 10; ++i) words.BE16(uint32_t(i << 4));
  tail.Tag("junk").BE32(8).Zeros(8);
  for (int16_t bits : {9, 12, 15}) {
    SCOPED_TRACE(bits);
    std::vector<uint8_t> bytes = Form("AIFF", 1, 1000, bits, 44100, words.b);
    bytes.insert(bytes.end(), tail.b.begin(), tail.b.end());
    AIFF::Decoder d(Util::FilePath(Write("b" + std::to_string(bits) + ".aiff", bytes).c_str()));
    d.Sync();
    EXPECT_EQ(d.GetLength(), 10u);
    int16_t s[32];
    uint32_t n = 0;
    d.ReadInt16Interleaved(32, s, &n);
    ASSERT_EQ(n, 10u);
    EXPECT_EQ(s[9], 10 << 4);
  }
  // An SSND whose offset leaves no sound data reads nothing, in every form.
  AIFF::Decoder e(Util::FilePath(Write("empty.aiff", Form("AIFF", 2, 4, 16, 44100, {})).c_str()));
  e.Sync();
  EXPECT_EQ(e.GetLength(), 0u);
  uint8_t raw[16];
  float f[8];
  int16_t s[8];
  uint32_t n = 1;
  e.ReadRawInterleaved(4, raw, &n);
  EXPECT_EQ(n, 0u);
  e.ReadFloatInterleaved(4, f, &n);
  EXPECT_EQ(n, 0u);
  e.ReadInt16Interleaved(4, s, &n);
  EXPECT_EQ(n, 0u);
}

TEST_F(WavAiff, AiffEncodingsAgree) {
  const std::vector<uint8_t> be{0x12, 0x34, 0x80, 0x00, 0x7F, 0xFF, 0x00, 0x01};
  const std::vector<uint8_t> le{0x34, 0x12, 0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00};
  AIFF::Decoder a(Util::FilePath(Write("be.aiff", Form("AIFF", 2, 2, 16, 44100, be)).c_str()));
  AIFF::Decoder b(Util::FilePath(Write("le.aifc", Form("AIFC", 2, 2, 16, 44100, le, "sowt")).c_str()));
  EXPECT_EQ(a.Sync().sampleRate, 44100u);
  b.Sync();
  float fa[4], fb[4];
  uint32_t n = 0;
  a.ReadFloatInterleaved(2, fa, &n);
  b.ReadFloatInterleaved(2, fb, &n);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fa[i], fb[i]);
  EXPECT_EQ(fa[1], -1.0f);
  uint8_t raw[8];
  a.Seek(0);
  a.ReadRawInterleaved(2, raw, &n);
  EXPECT_EQ(std::vector<uint8_t>(raw, raw + 8), le);  // little-endian words
  // fl32 claiming 16 bits is read as 32-bit float.
  Bytes fl;
  fl.BE32(0x3F000000).BE32(0xBF800000);
  AIFF::Decoder c(Util::FilePath(Write("f.aifc", Form("AIFC", 1, 2, 16, 48000, fl.b, "fl32")).c_str()));
  EXPECT_TRUE(c.Sync().isFloat);
  c.ReadFloatInterleaved(2, fa, &n);
  EXPECT_EQ(fa[0], 0.5f);
  EXPECT_EQ(fa[1], -1.0f);
  // 8-bit samples are signed: as floats like 8-bit WAV, and raw as stored.
  AIFF::Decoder e(Util::FilePath(Write("8.aiff", Form("AIFF", 2, 2, 8, 8000, {0x80, 0x7F, 0x00, 0xFF})).c_str()));
  e.Sync();
  e.ReadFloatInterleaved(2, fa, &n);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(std::vector<float>(fa, fa + 4), (std::vector<float>{-1.0f, 0.9921875f, 0.0f, -0.0078125f}));
  e.Seek(0);
  float left[2], right[2];
  float* planes[2] = {left, right};
  e.ReadFloatDeinterleaved(2, planes, &n);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(left[1], 0.0f);
  EXPECT_EQ(right[0], 0.9921875f);
  e.Seek(0);
  e.ReadRawInterleaved(2, raw, &n);
  EXPECT_EQ(raw[0], 0x80);
  int16_t words[4];
  e.Seek(0);
  EXPECT_THROW(e.ReadInt16Interleaved(2, words, &n), BadFormat);
}

TEST_F(WavAiff, EightBitAiffDecodesAsSoxReadsIt) {
  // An 8-bit AIFF from sox, read back by sox and by the decoder.
  const std::string path = Write("sox8.aiff", {});
  ASSERT_EQ(0, std::system(("sox -n -r 8000 -c 2 -b 8 '" + path + "' synth 0.05 sine 440 sine 1000 2>/dev/null").c_str()));
  FILE* pipe = popen(("sox '" + path + "' -t raw -e floating-point -b 32 -L - 2>/dev/null").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<float> expected;
  float x;
  while (std::fread(&x, 4, 1, pipe) == 1) expected.push_back(x);
  pclose(pipe);
  ASSERT_EQ(expected.size(), 800u);
  AIFF::Decoder d(Util::FilePath(path.c_str()));
  const Audio::StreamFormat f = d.Sync();
  EXPECT_EQ(f.bytesPerSample, 1);
  std::vector<float> got(expected.size());
  uint32_t n = 0;
  d.ReadFloatInterleaved(400, got.data(), &n);
  ASSERT_EQ(n, 400u);
  EXPECT_EQ(got, expected);
}

TEST_F(WavAiff, AiffHeaderErrors) {
  struct Row {
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const Row rows[] = {
      {Form("AIFF", 1, 1, 16, 999.4, {0, 0}), "Bad sampling rate: 999"},
      {Form("AIFF", 3, 1, 16, 44100, {0, 0, 0, 0, 0, 0}), "Bad number of channels: 3"},
      {Form("AIFC", 1, 1, 16, 44100, {0, 0}, "ulaw"), "Bad compression type: 1970037111"},
      {Form("AIFX", 1, 1, 16, 44100, {0, 0}), "Invalid AIFF header"},
      {{'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I'}, "File size too small to contain a valid AIFF header: 10 bytes"},
  };
  int i = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.message);
    AIFF::Decoder d(Util::FilePath(Write("e" + std::to_string(i++) + ".aiff", r.bytes).c_str()));
    EXPECT_EQ(SyncError(d).StdString(), r.message);
  }
  for (double rate : {999.5, 1000000.0}) {
    AIFF::Decoder d(Util::FilePath(Write("ok" + std::to_string(i++) + ".aiff", Form("AIFF", 1, 1, 16, rate, {0, 0})).c_str()));
    EXPECT_EQ(d.Sync().sampleRate, uint32_t(std::lround(rate)));
  }
}

TEST_F(WavAiff, AiffMarkersCommentsAndRegions) {
  Bytes mark;
  mark.BE16(3);
  mark.BE16(1).BE32(10).U8(2).Text("In");
  mark.U8(0);  // even-length name: pad byte
  mark.BE16(2).BE32(90).U8(3).U8('O').U8('u').U8('t');
  mark.BE16(5).BE32(40).U8(1).U8('P');
  Bytes markChunk;
  markChunk.Tag("MARK").BE32(uint32_t(mark.b.size())).Raw(mark.b);
  if (mark.b.size() & 1) markChunk.U8(0);
  Bytes comt;
  comt.BE16(2).BE32(0).BE16(5).BE16(4).Tag("note").BE32(0).BE16(8).BE16(1).U8('x').U8(0);
  Bytes comtChunk;
  comtChunk.Tag("COMT").BE32(uint32_t(comt.b.size())).Raw(comt.b);
  Bytes appl;
  appl.Tag("auFM").BE16(2);
  appl.BE16(0).U8(5).Text("Verse");
  appl.BE16(1).BE16(2).Zeros(8);
  appl.BE16(0).U8(1).U8('R').BE16(2).BE16(5).Zeros(8);  // ends before it starts: ignored
  Bytes applChunk;
  applChunk.Tag("APPL").BE32(uint32_t(appl.b.size())).Raw(appl.b);
  if (appl.b.size() & 1) applChunk.U8(0);
  AIFF::Decoder d(Util::FilePath(
      Write("m.aiff", Form("AIFF", 1, 100, 16, 44100, std::vector<uint8_t>(200, 0), nullptr, {markChunk, comtChunk, applChunk})).c_str()));
  EXPECT_FALSE(d.FindChunk(ChunkId("COMT")));
  d.Sync();
  EXPECT_TRUE(d.FindChunk(ChunkId("COMT")));
  EXPECT_TRUE(d.FindAppChunk(ChunkId("auFM")));
  std::vector<Marker> m;
  d.GetMarkers(m);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].start, 10u);
  EXPECT_TRUE(m[0].isRegion);
  EXPECT_EQ(m[0].end, 90u);
  EXPECT_EQ(m[0].label, "Verse");
  EXPECT_EQ(m[1].start, 40u);
  EXPECT_EQ(m[1].note, "note");
  EXPECT_FALSE(m[1].isRegion);
}

}  // namespace
