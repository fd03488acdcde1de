// FLAC, Ogg Vorbis, sound-file and media decoders, and the decoder factory.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>

#include "DecodeTestSupport.h"
#include "TsAudio/Audio/Decode/AIFF/Decoder.h"
#include "TsAudio/Audio/Decode/Factory.h"
#include "TsAudio/Audio/Decode/FLAC/Decoder.h"
#include "TsAudio/Audio/Decode/Media/Decoder.h"
#include "TsAudio/Audio/Decode/OGG/Decoder.h"
#include "TsAudio/Audio/Decode/SoundFile/Decoder.h"
#include "TsAudio/Audio/Decode/WAV/Decoder.h"

namespace {

using namespace Audio::Decode;
using BadFormat = Audio::Decode::Exception::BadFormat;
using DecodeTest::Bytes;

class Compressed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_ = new DecodeTest::Scratch;
    ok_ = DecodeTest::Run("sox -n -r 44100 -c 2 -b 16 " + P("tone.wav") + " synth 0.5 sine 440 sine 660 vol 0.5") &&
          DecodeTest::Run("sox " + P("tone.wav") + " " + P("tone.flac")) && DecodeTest::Run("sox " + P("tone.wav") + " " + P("tone.ogg")) &&
          DecodeTest::Run("sox " + P("tone.wav") + " -b 24 " + P("tone24.flac")) &&
          DecodeTest::Run("ffmpeg -v error -y -i " + P("tone.wav") + " -c:a aac " + P("tone.m4a")) &&
          DecodeTest::Run("sox -n -r 44100 -c 6 " + P("six.wav") + " synth 0.2 sine 300") &&
          DecodeTest::Run("ffmpeg -v error -y -i " + P("six.wav") + " -c:a aac " + P("six.m4a")) &&
          DecodeTest::Run("sox " + P("tone.wav") + " -t aifc " + P("tone.aifc")) && DecodeTest::Run("sox " + P("tone.wav") + " " + P("tone.au"));
  }
  static void TearDownTestSuite() { delete s_; }
  static std::string P(const std::string& n) { return s_->Path(n); }
  static Util::FilePath F(const std::string& n) { return Util::FilePath(P(n).c_str()); }
  void SetUp() override { ASSERT_TRUE(ok_) << "sox or ffmpeg could not make the test files"; }

  static DecodeTest::Scratch* s_;
  static bool ok_;
};
DecodeTest::Scratch* Compressed::s_ = nullptr;
bool Compressed::ok_ = false;

TEST_F(Compressed, FlacEightBitSamplesKeepTheirSign) {
  // Unsigned bytes 0x00 (-128), 0x01 (-127), 0x80 (0), 0xFF (127), as 8-bit FLAC.
  Bytes fmt;
  fmt.LE16(1).LE16(1).LE32(8000).LE32(8000).LE16(1).LE16(8);
  std::vector<uint8_t> pcm;
  for (int i = 0; i < 1000; ++i) pcm.insert(pcm.end(), {0x00, 0x01, 0x80, 0xFF});
  Bytes wav;
  wav.Tag("RIFF").LE32(0).Tag("WAVE").Tag("fmt ").LE32(16).Raw(fmt.b).Tag("data").LE32(uint32_t(pcm.size())).Raw(pcm);
  DecodeTest::WriteBytes(P("eight.wav"), wav.b);
  ASSERT_TRUE(DecodeTest::Run("sox " + P("eight.wav") + " -b 8 " + P("eight.flac")));
  FLAC::Decoder d(F("eight.flac"));
  EXPECT_EQ(d.Sync().bytesPerSample, 2);
  int16_t s[4];
  uint32_t n = 0;
  d.ReadInt16Interleaved(4, s, &n);
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(s[0], -32768);  // not wrapped to a positive value
  EXPECT_EQ(s[1], -32767);
  EXPECT_EQ(s[2], 0);
  EXPECT_EQ(s[3], 32767);
  float f[4];
  d.ReadFloatInterleaved(4, f, &n);
  EXPECT_EQ(f[0], -1.0f);
  EXPECT_LT(f[1], -0.99f);
  EXPECT_GT(f[3], 0.99f);
  double dd[4];
  EXPECT_THROW(d.ReadDoubleInterleaved(4, dd, &n), BadFormat);
}

// A file cut short holds the whole frames before the cut: they read like
// the whole file's start, to the end without an error, while the header's
// length stays declared.
TEST_F(Compressed, FlacCutShortHoldsTheFramesBeforeTheCut) {
  const std::vector<uint8_t> whole = DecodeTest::ReadBytes(P("tone.flac"));
  FLAC::Decoder full(F("tone.flac"));
  full.Sync();
  EXPECT_FALSE(full.IsTruncated());
  const std::vector<float> reference = DecodeTest::DecodeAll(full, 1000, 100000);
  ASSERT_EQ(reference.size(), size_t(2 * 22050));
  for (size_t cut : {whole.size() / 2, whole.size() - 1, whole.size() * 3 / 4}) {
    SCOPED_TRACE(cut);
    DecodeTest::WriteBytes(P("cut.flac"), std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(cut)));
    FLAC::Decoder d(F("cut.flac"));
    d.Sync();
    EXPECT_TRUE(d.IsTruncated());
    EXPECT_EQ(d.GetDeclaredLength(), 22050u);
    EXPECT_LT(d.GetLength(), 22050u);
    EXPECT_GT(d.GetLength(), 0u);
    const std::vector<float> got = DecodeTest::DecodeAll(d, 999, 100000);
    ASSERT_EQ(got.size(), size_t(d.GetLength()) * 2);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.begin()));
    // Seeks inside what it holds land where the whole file's do.
    d.Seek(d.GetLength() / 2);
    float f[2];
    uint32_t n = 0;
    d.ReadFloatInterleaved(1, f, &n);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(f[0], reference[size_t(d.GetLength() / 2) * 2]);
  }
}

TEST_F(Compressed, FlacFormatsRawWordsAndSeekBounds) {
  FLAC::Decoder d(F("tone24.flac"));
  d.Seek(0);  // the current position before Sync: no error
  EXPECT_EQ(d.GetStreamFormat(), Audio::StreamFormat());
  const Audio::StreamFormat f = d.Sync();
  uint32_t n = 0;
  int32_t skip[2 * 100];
  d.ReadRawInterleaved(100, skip, &n);
  EXPECT_EQ(d.Sync(), f);  // a second Sync leaves the running stream alone
  EXPECT_EQ(d.GetPosition(), 100u);
  d.Seek(0);
  EXPECT_EQ(f.bytesPerSample, 3);
  EXPECT_FALSE(f.isFloat);
  int32_t raw[4];
  float fl[4];
  d.ReadRawInterleaved(2, raw, &n);
  EXPECT_EQ(raw[0], skip[0]);
  d.Seek(0);
  d.ReadFloatInterleaved(2, fl, &n);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fl[i], float(raw[i]) / 8388608.0f);
  d.Seek(d.GetLength());
  EXPECT_EQ(d.GetRemaining(), 0);
  d.ReadFloatInterleaved(2, fl, &n);
  EXPECT_EQ(n, 0u);
  EXPECT_THROW(d.Seek(d.GetLength() + 1), BadFormat);
  d.Close();
  EXPECT_EQ(d.GetStreamFormat(), f);
  EXPECT_THROW(d.ReadFloatInterleaved(2, fl, &n), BadFormat);
}

TEST_F(Compressed, OggMatchesTheSoundFileLibraryWithinOneMillionth) {
  Ogg::Decoder o(F("tone.ogg"));
  SoundFile::Decoder s(F("tone.ogg"));
  const Audio::StreamFormat fo = o.Sync();
  EXPECT_EQ(o.Sync(), fo);
  EXPECT_EQ(fo.bytesPerSample, 4);
  EXPECT_TRUE(fo.isFloat);
  ASSERT_EQ(s.Sync().numChannels, 2);
  EXPECT_EQ(o.GetLength(), 22050u);
  const std::vector<float> a = DecodeTest::DecodeAll(o, 1234);
  const std::vector<float> b = DecodeTest::DecodeAll(s, 1000);
  ASSERT_EQ(a.size(), b.size());
  float worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  EXPECT_LE(worst, 1e-6f);
}

TEST_F(Compressed, OggSixteenBitReadsAndErrors) {
  Ogg::Decoder o(F("tone.ogg"));
  o.Sync();
  float f[200];
  int16_t s[200];
  uint32_t n = 0;
  o.ReadFloatInterleaved(100, f, &n);
  o.Seek(0);
  o.ReadInt16Interleaved(100, s, &n);
  ASSERT_EQ(n, 100u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(s[i], FloatToInt16(f[i]));
  EXPECT_EQ(FloatToInt16(1.0f), 32767);
  EXPECT_EQ(FloatToInt16(-1.0f), -32768);
  EXPECT_THROW(o.Seek(o.GetLength() + 1), BadFormat);
  Ogg::Decoder notOgg(F("tone.wav"));
  try {
    notOgg.Sync();
    ADD_FAILURE();
  } catch (const BadFormat& e) {
    EXPECT_TRUE(e.Message().StartsWith("ov_open_callbacks() failed with status OV_")) << e.Message().CStr();
    EXPECT_LT(e.GetCode(), 0);
  }
}

TEST_F(Compressed, MediaDecoderLimitsAndSeeks) {
  Media::Decoder six(F("six.m4a"));
  try {
    six.Sync();
    ADD_FAILURE();
  } catch (const BadFormat& e) {
    EXPECT_EQ(e.Message(), "Only mono and stereo files supported");
  }
  Media::Decoder d(F("tone.m4a"));
  float f[2 * 300];
  uint32_t n = 0;
  EXPECT_THROW(d.ReadFloatInterleaved(10, f, &n), BadFormat);
  EXPECT_THROW(d.Seek(5), BadFormat);
  d.Sync();
  EXPECT_THROW(d.Seek(d.GetLength()), BadFormat);
  int16_t s[2];
  EXPECT_THROW(d.ReadInt16Interleaved(1, s, &n), BadFormat);
  // Forward, then back: the same frames.
  d.Seek(5000);
  d.ReadFloatInterleaved(300, f, &n);
  std::vector<float> first(f, f + 600);
  d.Seek(4000);
  d.Seek(5000);
  d.ReadFloatInterleaved(300, f, &n);
  EXPECT_EQ(std::vector<float>(f, f + 600), first);
  d.Close();
  EXPECT_EQ(d.GetStreamFormat(), Audio::StreamFormat());
}

TEST_F(Compressed, SoundFileDecoderOnAnUnreadableFile) {
  DecodeTest::WriteBytes(P("junk.bin"), std::vector<uint8_t>(100, 0x11));
  SoundFile::Decoder d(F("junk.bin"));
  EXPECT_EQ(d.Sync(), Audio::StreamFormat());
  EXPECT_EQ(d.GetLength(), 0u);
  float f[4];
  uint32_t n = 5;
  d.ReadFloatInterleaved(2, f, &n);
  EXPECT_EQ(n, 0u);
  EXPECT_THROW(d.Seek(0), BadFormat);
}

TEST_F(Compressed, FactoryChoosesByContentThenLibrariesThenExtension) {
  const std::vector<uint8_t> wav = DecodeTest::ReadBytes(P("tone.wav"));
  const std::vector<uint8_t> aifc = DecodeTest::ReadBytes(P("tone.aifc"));
  DecodeTest::WriteBytes(P("wav.aif"), wav);
  DecodeTest::Run("sox " + P("tone.wav") + " -t aiff " + P("aiff.wav"));
  DecodeTest::WriteBytes(P("eleven.wav"), std::vector<uint8_t>(wav.begin(), wav.begin() + 11));
  DecodeTest::WriteBytes(P("junk.WAV"), std::vector<uint8_t>(100, 0x11));
  DecodeTest::WriteBytes(P("junk.Aiff"), std::vector<uint8_t>(100, 0x11));
  DecodeTest::WriteBytes(P("junk.txt"), std::vector<uint8_t>(100, 0x11));
  struct Row {
    const char* file;
    bool acceptAIFC;
    bool found;
    int32_t type;
    bool compressed;
  };
  const Row rows[] = {
      {"wav.aif", false, true, FileType::WAV, false},     {"aiff.wav", false, true, FileType::AIFF, false},
      {"eleven.wav", false, false, FileType::None, false}, {"tone.aifc", true, true, FileType::AIFF, false},
      {"tone.aifc", false, true, FileType::SoundFile, true}, {"tone.flac", false, true, FileType::FLAC, true},
      {"tone.ogg", false, true, FileType::Ogg, true},     {"tone.au", false, true, FileType::SoundFile, true},
      {"tone.m4a", false, true, FileType::Media, true},   {"junk.WAV", false, true, FileType::WAV, false},
      {"junk.Aiff", false, true, FileType::AIFF, false},  {"junk.txt", false, false, FileType::None, false},
      {"missing.wav", false, false, FileType::None, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.file) + (r.acceptAIFC ? " accepting AIFC" : ""));
    bool compressed = true;
    int32_t type = -1;
    EXPECT_EQ(ProbeFile(F(r.file), &compressed, &type, true, r.acceptAIFC), r.found);
    EXPECT_EQ(type, r.type);
    EXPECT_EQ(compressed, r.compressed);
  }
  bool compressed = false;
  int32_t type = 0;
  EXPECT_FALSE(ProbeFile(F("junk.WAV"), &compressed, &type, false, true));
  EXPECT_FALSE(OpenDecoder(F("missing.wav")));
  EXPECT_FALSE(OpenDecoder(F("junk.txt")));
  std::shared_ptr<Stream> d = OpenDecoder(F("junk.WAV"));
  ASSERT_TRUE(d);
  EXPECT_THROW(d->Sync(), BadFormat);  // the extension chose WAV; the header is not one
  std::shared_ptr<Stream> a = OpenDecoder(F("tone.aifc"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetFileType(), FileType::AIFF);
}

// An AIFC file libsndfile writes with the given subtype: a second of two
// tones (mono for the codecs that hold only one channel).
bool WriteAifc(const std::string& path, int subtype, int channels, int rate) {
  SF_INFO info = SF_INFO();
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_AIFF | subtype;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<float> pcm(size_t(rate) * channels);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = float(0.6 * std::sin(double(i / channels) * (i % channels ? 0.09 : 0.05)));
  const sf_count_t n = sf_writef_float(f, pcm.data(), rate);
  return sf_close(f) == 0 && n == rate;
}

// What libsndfile itself decodes from a file, as float at full scale.
std::vector<float> SoundFileLibraryDecode(const std::string& path, int* channels) {
  SF_INFO info = SF_INFO();
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<float> out(size_t(info.frames) * info.channels);
  out.resize(size_t(sf_readf_float(f, out.data(), info.frames)) * info.channels);
  sf_close(f);
  *channels = info.channels;
  return out;
}

// AIFC files whose samples the AIFF decoder has no reading for (A-law,
// u-law, 64-bit float, ADPCM, GSM, DWVW, unsigned bytes) open through the
// factory with or without AIFC accepted, compressed, and decode sample by
// sample as libsndfile decodes them. The AIFC compressions the AIFF decoder
// reads stay with it.
TEST_F(Compressed, AifcCompressionsOpenAsTheSoundFileLibraryDecodesThem) {
  struct Row {
    const char* file;
    int subtype;  // written by libsndfile; 0: by ffmpeg with `codec`
    const char* codec;
    int channels;
    int rate;
  };
  const Row rows[] = {
      {"alaw.aifc", SF_FORMAT_ALAW, nullptr, 2, 44100},       {"ulaw.aifc", SF_FORMAT_ULAW, nullptr, 2, 44100},
      {"double.aifc", SF_FORMAT_DOUBLE, nullptr, 2, 48000},   {"ima.aifc", SF_FORMAT_IMA_ADPCM, nullptr, 2, 44100},
      {"gsm.aifc", SF_FORMAT_GSM610, nullptr, 1, 8000},       {"dwvw16.aifc", SF_FORMAT_DWVW_16, nullptr, 1, 44100},
      {"dwvw24.aifc", SF_FORMAT_DWVW_24, nullptr, 1, 22050},  {"unsigned.aifc", SF_FORMAT_PCM_U8, nullptr, 2, 44100},
      {"ff-alaw.aif", 0, "pcm_alaw", 2, 44100},               {"ff-mulaw.aif", 0, "pcm_mulaw", 2, 44100},
      {"ff-double.aif", 0, "pcm_f64be", 2, 44100},            {"ff-ima.aifc", 0, "adpcm_ima_qt", 2, 44100},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    if (r.subtype)
      ASSERT_TRUE(WriteAifc(P(r.file), r.subtype, r.channels, r.rate));
    else
      ASSERT_TRUE(DecodeTest::Run("ffmpeg -v error -y -i " + P("tone.wav") + " -c:a " + r.codec + " -f aiff " + P(r.file)));
    int channels = 0;
    const std::vector<float> reference = SoundFileLibraryDecode(P(r.file), &channels);
    ASSERT_GT(reference.size(), size_t(4000));
    for (bool acceptAIFC : {false, true}) {
      bool compressed = false;
      int32_t type = 0;
      EXPECT_TRUE(ProbeFile(F(r.file), &compressed, &type, true, acceptAIFC));
      EXPECT_EQ(type, FileType::SoundFile) << acceptAIFC;
      EXPECT_TRUE(compressed);
    }
    std::shared_ptr<Stream> d = OpenDecoder(F(r.file));
    ASSERT_TRUE(d);
    const Audio::StreamFormat f = d->Sync();
    EXPECT_EQ(f.numChannels, channels);
    EXPECT_EQ(d->GetLength() * uint32_t(channels), reference.size());
    const std::vector<float> got = DecodeTest::DecodeAll(*d, 777);
    ASSERT_EQ(got.size(), reference.size());
    size_t differing = 0;
    for (size_t i = 0; i < got.size(); ++i) differing += got[i] != reference[i];
    EXPECT_EQ(differing, 0u);

    // The position and what remains follow the reads, and a seek lands on
    // its frame, also where the library seeks in no file of the codec (the
    // engine copies a file while frames remain).
    std::shared_ptr<Stream> s = OpenDecoder(F(r.file));
    ASSERT_TRUE(s);
    s->Sync();
    const uint32_t length = s->GetLength();
    EXPECT_EQ(s->GetPosition(), 0u);
    EXPECT_EQ(s->GetRemaining(), int32_t(length));
    std::vector<float> part(size_t(500) * uint32_t(channels));
    uint32_t read = 0;
    s->ReadFloatInterleaved(500, part.data(), &read);
    EXPECT_EQ(read, 500u);
    EXPECT_EQ(s->GetPosition(), 500u);
    EXPECT_EQ(s->GetRemaining(), int32_t(length - 500));
    for (uint32_t at : {length / 2, 333u, 0u, length - 10}) {
      SCOPED_TRACE("seek to " + std::to_string(at));
      s->Seek(at);
      EXPECT_EQ(s->GetPosition(), at);
      EXPECT_EQ(s->GetRemaining(), int32_t(length - at));
      s->ReadFloatInterleaved(10, part.data(), &read);
      ASSERT_EQ(read, 10u);
      for (size_t k = 0; k < size_t(10) * uint32_t(channels); ++k)
        ASSERT_EQ(part[k], reference[size_t(at) * uint32_t(channels) + k]) << k;
    }
    EXPECT_EQ(s->GetRemaining(), 0);
    EXPECT_THROW(s->Seek(length + 1), BadFormat);
  }
  // The AIFC compressions of the AIFF decoder's own.
  ASSERT_TRUE(WriteAifc(P("float.aifc"), SF_FORMAT_FLOAT, 2, 44100));
  for (const char* file : {"tone.aifc", "float.aifc"}) {
    SCOPED_TRACE(file);
    std::shared_ptr<Stream> d = OpenDecoder(F(file));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetFileType(), FileType::AIFF);
  }
}

// A seek back in a file the library does not seek in opens the file again:
// another file put in its place (here two channels for one) is refused, and
// the decoder reads on from the file it had.
TEST_F(Compressed, ASeekThatOpensAgainRefusesAnotherFileInItsPlace) {
  ASSERT_TRUE(WriteAifc(P("swapped.aifc"), SF_FORMAT_GSM610, 1, 8000));
  int channels = 0;
  const std::vector<float> reference = SoundFileLibraryDecode(P("swapped.aifc"), &channels);
  ASSERT_EQ(channels, 1);
  ASSERT_GT(reference.size(), size_t(2010));
  SoundFile::Decoder d(F("swapped.aifc"));
  ASSERT_EQ(d.Sync().numChannels, 1);
  std::vector<float> part(2000);
  uint32_t read = 0;
  d.ReadFloatInterleaved(2000, part.data(), &read);
  ASSERT_EQ(read, 2000u);
  DecodeTest::WriteBytes(P("other.wav"), DecodeTest::ReadBytes(P("tone.wav")));
  ASSERT_EQ(std::rename(P("other.wav").c_str(), P("swapped.aifc").c_str()), 0);
  EXPECT_THROW(d.Seek(1000), BadFormat);
  EXPECT_EQ(d.GetPosition(), 2000u);
  d.ReadFloatInterleaved(10, part.data(), &read);
  ASSERT_EQ(read, 10u);
  for (size_t k = 0; k < 10; ++k) EXPECT_EQ(part[k], reference[2000 + k]) << k;
}

// The compression an AIFC file names, in words for a message.
TEST_F(Compressed, AifcCompressionIsReadFromTheCommonChunk) {
  ASSERT_TRUE(WriteAifc(P("named.aifc"), SF_FORMAT_ULAW, 1, 8000));
  std::vector<uint8_t> bytes = DecodeTest::ReadBytes(P("named.aifc"));
  const checked_value<AIFF::Compression> ulaw = AIFF::ReadCompression(F("named.aifc"));
  ASSERT_TRUE(ulaw.valid());
  EXPECT_EQ(ulaw.get().type, ChunkId("ulaw"));
  // A hand-made common chunk behind another chunk, with a name, and cut
  // versions of it.
  DecodeTest::Bytes comm;
  comm.BE16(1).BE32(0).BE16(16).BE16(0x400E).BE32(0xAC440000).BE32(0).Tag("QX12").U8(11).Text("Made-up 3:1");
  DecodeTest::Bytes file;
  file.Tag("FORM").BE32(0).Tag("AIFC").Tag("FVER").BE32(4).BE32(0xA2805140).Tag("COMM").BE32(uint32_t(comm.b.size()));
  file.Raw(comm.b);
  const std::vector<uint8_t> common = file.b;
  file.Tag("SSND").BE32(8 + 2000).BE32(0).BE32(0).Zeros(2000);
  DecodeTest::WriteBytes(P("made-up.aifc"), file.b);
  DecodeTest::WriteBytes(P("made-up.aif"), file.b);
  file.b = common;
  const checked_value<AIFF::Compression> madeUp = AIFF::ReadCompression(F("made-up.aifc"));
  ASSERT_TRUE(madeUp.valid());
  EXPECT_EQ(madeUp.get().type, ChunkId("QX12"));
  EXPECT_EQ(madeUp.get().name, "Made-up 3:1");
  EXPECT_EQ(AIFF::DescribeCompression(madeUp.get()), "\"Made-up 3:1\" (QX12)");
  EXPECT_FALSE(AIFF::ReadsCompression(madeUp.get().type));
  // No decoder reads it, whatever its extension: the message says what it holds.
  for (const char* name : {"made-up.aifc", "made-up.aif"}) {
    EXPECT_EQ(DescribeUnreadableFormat(F(name)),
              "it holds AIFF-C audio compressed as \"Made-up 3:1\" (QX12), which no decoder here reads")
        << name;
  }
  for (const char* name : {"named.aifc", "tone.aifc", "tone.wav", "missing.aifc"})
    EXPECT_TRUE(DescribeUnreadableFormat(F(name)).IsEmpty()) << name;
  // A file that names no compression: a known type is named in words too.
  auto writeUnnamed = [this](const char* code) {
    DecodeTest::Bytes bare;
    bare.BE16(1).BE32(1000).BE16(16).BE16(0x400E).BE32(0xAC440000).BE32(0).Tag(code).U8(0).U8(0);
    DecodeTest::Bytes unnamed;
    unnamed.Tag("FORM").BE32(0).Tag("AIFC").Tag("COMM").BE32(uint32_t(bare.b.size())).Raw(bare.b);
    unnamed.Tag("SSND").BE32(8 + 2000).BE32(0).BE32(0).Zeros(2000);
    DecodeTest::WriteBytes(P("unnamed.aifc"), unnamed.b);
  };
  struct Unnamed {
    const char* code;
    const char* described;
  };
  for (const Unnamed& u : {Unnamed{"QDM2", "QDesign Music 2 (QDM2)"}, Unnamed{"MAC6", "MACE 6:1 (MAC6)"},
                           Unnamed{"GSM ", "GSM 6.10 (GSM)"}, Unnamed{"QX12", "\"QX12\""}}) {
    SCOPED_TRACE(u.code);
    writeUnnamed(u.code);
    const checked_value<AIFF::Compression> c = AIFF::ReadCompression(F("unnamed.aifc"));
    ASSERT_TRUE(c.valid());
    EXPECT_TRUE(c.get().name.IsEmpty());
    EXPECT_EQ(AIFF::DescribeCompression(c.get()).StdString(), u.described);
  }
  writeUnnamed("MAC6");
  EXPECT_EQ(DescribeUnreadableFormat(F("unnamed.aifc")).StdString(),
            "it holds AIFF-C audio compressed as MACE 6:1 (MAC6), which no decoder here reads");
  for (size_t cut : {file.b.size() - 5, file.b.size() - 12}) {
    SCOPED_TRACE(cut);
    DecodeTest::WriteBytes(P("cut.aifc"), std::vector<uint8_t>(file.b.begin(), file.b.begin() + ptrdiff_t(cut)));
    const checked_value<AIFF::Compression> c = AIFF::ReadCompression(F("cut.aifc"));
    ASSERT_TRUE(c.valid());
    EXPECT_EQ(c.get().type, ChunkId("QX12"));
    EXPECT_TRUE(c.get().name.IsEmpty());
  }
  DecodeTest::WriteBytes(P("cut.aifc"), std::vector<uint8_t>(file.b.begin(), file.b.begin() + 50));
  EXPECT_FALSE(AIFF::ReadCompression(F("cut.aifc")).valid());
  EXPECT_FALSE(AIFF::ReadCompression(F("tone.wav")).valid());
  EXPECT_FALSE(AIFF::ReadCompression(F("missing.aifc")).valid());
  bytes[8 + 3] = 'F';  // plain AIFF: no compression
  DecodeTest::WriteBytes(P("plain.aiff"), bytes);
  EXPECT_FALSE(AIFF::ReadCompression(F("plain.aiff")).valid());
}

}  // namespace
