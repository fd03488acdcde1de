#include "Vodove/ClipDecoder/ClipDecoder.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "TsAudio/Audio/Decode/Vodove/Decoders.h"
#include "TsAudio/Audio/Decode/tests/DecodeTestSupport.h"
#include "TsAudio/Audio/Encode/Stream.h"

namespace {


struct Cancel : Util::TaskHost {
  int checks = 0;
  int cancelAt;
  std::vector<float> progress;
  explicit Cancel(int at) : cancelAt(at) {}
  bool checkpoint() override { return ++checks >= cancelAt; }
  bool* getCancelFlag() override { return nullptr; }
  void setProgress(float p) override { progress.push_back(p); }
  void setProgressDetail(float) override {}
  void setStatusText(const char*) override {}
};

// Temporary files land in the scratch folder ($TMPDIR).
struct DecoderFixture : ::testing::Test {
  DecodeTest::Scratch scratch;
  std::string oldTmp;
  bool hadTmp = false;
  ErrorTrail errors{String()};
  Util::FilePath temp;
  int32_t kind = -1;
  uint32_t flags = 0;

  void SetUp() override {
    if (const char* t = getenv("TMPDIR")) {
      hadTmp = true;
      oldTmp = t;
    }
    setenv("TMPDIR", scratch.Root().c_str(), 1);
  }
  void TearDown() override {
    if (hadTmp) setenv("TMPDIR", oldTmp.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  Util::FilePath P(const std::string& name) const { return Util::FilePath(String(scratch.Path(name).c_str())); }
  bool Wav(const std::string& name, uint32_t channels, uint64_t frames, uint32_t rate = 44100,
           std::function<float(uint64_t, uint32_t)> value = nullptr, uint32_t bytes = 4) {
    if (!value) value = [](uint64_t f, uint32_t) { return float(f % 1000) / 1000.0f; };
    return DecodeTest::WriteWav(scratch.Path(name), channels, frames, value, bytes, rate);
  }
  void Decode(const std::string& source, const std::string& partner = std::string(), Util::TaskHost* host = nullptr) {
    vodoveDecode(P(source), partner.empty() ? Util::FilePath() : P(partner), host);
  }
  void vodoveDecode(const Util::FilePath& source, const Util::FilePath& partner, Util::TaskHost* host) {
    Vodove::decodeClip(errors, source, partner, temp, kind, flags, host);
  }
  std::vector<float> ReadWav(const Util::FilePath& path, uint32_t& channels) {
    Vodove::Decode::OpenResult r;
    Vodove::Decode::WAV::Decoder d(path.GetPathString(), r, {});
    EXPECT_EQ(r.code, 0) << r.message.CStr();
    channels = d.GetNumChannels();
    std::vector<float> out(size_t(d.GetLength() * channels));
    EXPECT_TRUE(d.Read(0, uint32_t(d.GetLength()), out.data(), nullptr));
    return out;
  }
  size_t WavFilesBesides(size_t sources) const {
    size_t n = 0;
    if (DIR* d = opendir(scratch.Root().c_str())) {
      while (dirent* e = readdir(d)) n += std::string(e->d_name).find(".wav") != std::string::npos;
      closedir(d);
    }
    return n - sources;
  }
};

TEST_F(DecoderFixture, UncompressedFileIsLeftAlone) {
  ASSERT_TRUE(Wav("a.wav", 2, 100));
  Decode("a.wav");
  EXPECT_FALSE(errors.failed());
  EXPECT_EQ(kind, 2);
  EXPECT_TRUE(temp.IsEmpty());
  EXPECT_EQ(WavFilesBesides(1), 0u);
}

TEST_F(DecoderFixture, FlacBecomesATemporaryWavWithTheSameSamples) {
  ASSERT_TRUE(Wav("tone.wav", 2, 30000, 48000, nullptr, 2));
  ASSERT_TRUE(DecodeTest::Run("sox " + scratch.Path("tone.wav") + " " + scratch.Path("tone.flac")));
  Cancel host(1000000);
  Decode("tone.flac", std::string(), &host);
  ASSERT_FALSE(errors.failed()) << errors.describe().CStr();
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(flags, 0u);
  ASSERT_FALSE(temp.IsEmpty());
  EXPECT_EQ(std::string(temp.GetFileName().CStr()).rfind("tone", 0), 0u);
  EXPECT_EQ(temp.GetExtension(), String("wav"));
  uint32_t channels = 0, original = 0;
  const std::vector<float> decoded = ReadWav(temp, channels);
  const std::vector<float> source = ReadWav(P("tone.wav"), original);
  EXPECT_EQ(channels, 2u);
  ASSERT_EQ(decoded.size(), source.size());
  EXPECT_EQ(decoded, source);
  ASSERT_FALSE(host.progress.empty());
  EXPECT_EQ(host.progress.back(), 1.0f);
  // An outside reader agrees on the format.
  EXPECT_TRUE(DecodeTest::Run("sox --i -r " + std::string(temp.GetPathString().CStr()) + " | grep -qx 48000"));
}

TEST_F(DecoderFixture, CancellingLeavesAPartialFileAndNoError) {
  ASSERT_TRUE(Wav("tone.wav", 1, 100000, 44100, nullptr, 2));
  ASSERT_TRUE(DecodeTest::Run("sox " + scratch.Path("tone.wav") + " " + scratch.Path("tone.flac")));
  Cancel host(3);  // the first check is before the copy, then one per chunk
  Decode("tone.flac", std::string(), &host);
  EXPECT_FALSE(errors.failed());
  EXPECT_EQ(kind, 4);
  ASSERT_FALSE(temp.IsEmpty());
  uint32_t channels = 0;
  EXPECT_EQ(ReadWav(temp, channels).size(), 2u * 8192u);
}

// A FLAC file cut short decodes into the whole frames before the cut,
// flagged as cut short, never as a complete file.
TEST_F(DecoderFixture, ACutFlacHoldsTheFramesBeforeTheCutAndIsFlagged) {
  ASSERT_TRUE(Wav("tone.wav", 2, 44100, 44100, nullptr, 2));
  ASSERT_TRUE(DecodeTest::Run("sox " + scratch.Path("tone.wav") + " " + scratch.Path("tone.flac")));
  const std::vector<uint8_t> whole = DecodeTest::ReadBytes(scratch.Path("tone.flac"));
  DecodeTest::WriteBytes(scratch.Path("cut.flac"),
                         std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(whole.size() / 2)));
  Decode("cut.flac");
  ASSERT_FALSE(errors.failed()) << errors.describe().CStr();
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(flags, 1u);
  uint32_t channels = 0, original = 0;
  const std::vector<float> held = ReadWav(temp, channels);
  const std::vector<float> source = ReadWav(P("tone.wav"), original);
  ASSERT_EQ(channels, 2u);
  EXPECT_GT(held.size(), 0u);
  ASSERT_LT(held.size(), source.size());
  for (size_t i = 0; i < held.size(); i += 97) ASSERT_NEAR(held[i], source[i], 1e-4f) << i;
}

// A file the sound-file library decodes but seeks nowhere in (GSM 6.10 in
// AIFF-C) becomes a working copy of what that library decodes from it; a
// file that holds bytes but decodes to no frame (one of no samples) fails
// in words and is no track.
TEST_F(DecoderFixture, AFileIsDecodedAsTheSoundFileLibraryDecodesItOrRefusedWhenItGivesNothing) {
  auto writeGsm = [this](const std::string& name, size_t frames) {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_AIFF | SF_FORMAT_GSM610;
    SNDFILE* file = sf_open(scratch.Path(name).c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<float> tone(frames);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * float(std::sin(double(i) * 0.07));
    const sf_count_t written = frames ? sf_writef_float(file, tone.data(), sf_count_t(frames)) : 0;
    return sf_close(file) == 0 && written == sf_count_t(frames);
  };
  ASSERT_TRUE(writeGsm("voice.aifc", 20000));
  ASSERT_TRUE(writeGsm("silent.aifc", 0));
  ASSERT_GT(DecodeTest::ReadBytes(scratch.Path("silent.aifc")).size(), 0u);

  std::vector<float> reference;
  {
    SF_INFO info{};
    SNDFILE* file = sf_open(scratch.Path("voice.aifc").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(info.seekable, 0) << "the library seeks in this file: it shows nothing here";
    reference.resize(size_t(info.frames));
    reference.resize(size_t(sf_readf_float(file, reference.data(), info.frames)));
    sf_close(file);
  }
  ASSERT_EQ(reference.size(), 20000u);

  Decode("voice.aifc");
  ASSERT_FALSE(errors.failed()) << errors.describe().CStr();
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(flags, 0u);
  uint32_t channels = 0;
  const std::vector<float> copy = ReadWav(temp, channels);
  EXPECT_EQ(channels, 1u);
  ASSERT_EQ(copy.size(), reference.size());
  size_t differing = 0;
  for (size_t i = 0; i < copy.size(); ++i) differing += copy[i] != reference[i];
  EXPECT_EQ(differing, 0u);

  errors = ErrorTrail(String());
  temp = Util::FilePath();
  kind = -1;
  Decode("silent.aifc");
  EXPECT_TRUE(errors.failed()) << "a file of no frames became a working copy";
  EXPECT_EQ(errors.kind().value_or(0), 3);
  EXPECT_EQ(errors.failureText().StdString(), "no audio could be decoded from it");
  EXPECT_NE(kind, 2);
}

TEST_F(DecoderFixture, SplitStereoPairIsJoined) {
  ASSERT_TRUE(Wav("l.wav", 1, 20000, 44100, [](uint64_t f, uint32_t) { return float(f); }));
  ASSERT_TRUE(Wav("r.wav", 1, 20000, 44100, [](uint64_t f, uint32_t) { return -float(f); }));
  Decode("l.wav", "r.wav");
  ASSERT_FALSE(errors.failed()) << errors.describe().CStr();
  EXPECT_EQ(kind, 2);
  uint32_t channels = 0;
  const std::vector<float> joined = ReadWav(temp, channels);
  EXPECT_EQ(channels, 2u);
  ASSERT_EQ(joined.size(), 40000u);
  EXPECT_EQ(joined[2 * 12345], 12345.0f);
  EXPECT_EQ(joined[2 * 12345 + 1], -12345.0f);
}

TEST_F(DecoderFixture, SplitPairAndFormatChecksComeBeforeAnyFile) {
  ASSERT_TRUE(Wav("mono.wav", 1, 1000));
  ASSERT_TRUE(Wav("stereo.wav", 2, 1000));
  ASSERT_TRUE(Wav("rate.wav", 1, 1000, 48000));
  ASSERT_TRUE(Wav("short.wav", 1, 999));
  ASSERT_TRUE(Wav("wide.wav", 25, 10));
  DecodeTest::WriteBytes(scratch.Path("junk.bin"), std::vector<uint8_t>(64, 3));
  struct Case {
    const char* left;
    const char* right;
    const char* text;
    int code;
  };
  const std::vector<Case> cases = {
      {"mono.wav", "stereo.wav", "Split stereo pair not mono", 3},
      {"stereo.wav", "mono.wav", "Split stereo pair not mono", 3},
      {"mono.wav", "rate.wav", "Split stereo pair sampling rate mismatch", 3},
      {"mono.wav", "short.wav", "Split stereo pair total sample count mismatch", 3},
      {"mono.wav", "missing.wav", "Invalid file", 3},
      {"wide.wav", "mono.wav", "Invalid channel count", 2},
      {"junk.bin", "", "Invalid file", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " + " + c.right);
    errors = ErrorTrail(String());
    temp = Util::FilePath();
    Decode(c.left, c.right);
    EXPECT_STREQ(errors.failureText().CStr(), c.text);
    EXPECT_EQ(errors.kind().get(), c.code);
    EXPECT_TRUE(temp.IsEmpty());
  }
  EXPECT_EQ(WavFilesBesides(5), 0u);
}

TEST(SplitStereoPair, SizeLimitFor16BitFiles) {
  EXPECT_TRUE(Vodove::SplitStereoPairFits(1073739323ull, 2));
  EXPECT_FALSE(Vodove::SplitStereoPairFits(1073739324ull, 2));
}

TEST(ExclusiveTempFile, NeverTakesAnExistingName) {
  DecodeTest::Scratch scratch;
  const Util::FilePath wanted(String(scratch.Path("x.wav").c_str()));
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    int error = 0;
    const Util::FilePath p = Vodove::CreateExclusiveTempFile(wanted, 256, &error);
    ASSERT_FALSE(p.IsEmpty()) << error;
    EXPECT_TRUE(names.insert(p.GetPathString().CStr()).second);
  }
  int error = 0;
  EXPECT_TRUE(Vodove::CreateExclusiveTempFile(Util::FilePath(String(scratch.Path("none/x.wav").c_str())), 256, &error)
                  .IsEmpty());
  EXPECT_EQ(error, ENOENT);
}

}  // namespace

namespace {

// A FLAC file whose header declares more frames than a WAV file can hold:
// the one failure that is thrown, after the temporary file is named.
// A file whose length is too large for a WAV file is refused before
// anything is written: an MP3 file whose header claims about 10^9 frames.
TEST_F(DecoderFixture, TooLargeForAWavFileThrows) {
  const std::string path = scratch.Path("huge.mp3");
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  std::vector<float> silence(2 * 4410, 0.0f);
  EXPECT_EQ(sf_writef_float(file, silence.data(), 4410), 4410);
  sf_close(file);
  std::vector<uint8_t> bytes = DecodeTest::ReadBytes(path);
  // The frame count of its "Xing" header: 868352 frames of 1152 samples.
  size_t at = 0;
  while (at + 12 <= bytes.size() && std::memcmp(bytes.data() + at, "Xing", 4) != 0) ++at;
  ASSERT_LE(at + 12, bytes.size());
  ASSERT_TRUE(bytes[at + 7] & 1) << "no frame count";
  const uint32_t frames = 868352;
  for (int k = 0; k < 4; ++k) bytes[at + 8 + size_t(k)] = uint8_t(frames >> (24 - 8 * k));
  DecodeTest::WriteBytes(path, bytes);
  try {
    Decode("huge.mp3");
    ADD_FAILURE() << "no exception; " << errors.describe().CStr();
  } catch (const Audio::Encode::Exception::EncodeError& e) {
    EXPECT_STREQ(e.Message().CStr(), "This file is too large to load");
    EXPECT_EQ(e.GetCode(), -1);
  }
  EXPECT_FALSE(temp.IsEmpty());
  EXPECT_FALSE(errors.failed());
}

}  // namespace
