#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "TsAudio/Audio/Decode/AAC/DecoderMP4AAC.h"
#include "TsAudio/Audio/Encode/AAC/Encoder.h"
#include "TsAudio/Audio/Encode/AAC/EncoderMP4AAC.h"
#include "TsAudio/Audio/Encode/AAC/MP4Writer.h"
#include "TsAudio/Audio/Encode/tests/CodecTestSupport.h"
#include "TsBase/Util/File.h"

using AACDecoder::DecoderMP4AAC;
using AACEncoder::EncoderMP4AAC;
using AACEncoder::MP4Writer;

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

struct RoundTripResult {
  std::vector<float> out;
  int delay = -1;
  int wanted = 0;
};

// Encodes in calls of the size the encoder asks for, decodes every unit.
RoundTripResult RoundTrip(const std::vector<float>& in, int channels, float rate, int bitRate) {
  RoundTripResult result;
  EncoderMP4AAC enc;
  enc.SetChannelMode(channels);
  enc.SetBitRate(bitRate);
  enc.SetSampleRate(rate);
  checked_value<int> perCall = enc.ConfigureAndOpen();
  EXPECT_TRUE(perCall);
  if (!perCall) return result;
  result.wanted = *perCall;
  result.delay = enc.GetEncoderDelay().value_or(-1);
  DecoderMP4AAC dec;
  EXPECT_TRUE(dec.BeginDecodingFrom(enc.GetHandle()));
  std::vector<uint8_t> bytes(size_t(*enc.GetMaxOutputBytes()));
  std::vector<float> pcm(4096 * size_t(channels));
  auto decodeUnits = [&](unsigned produced) {
    const AACEncoder::AccessUnitInfo* info = enc.GetAccessUnitInfo();
    ASSERT_NE(nullptr, info);
    unsigned total = 0;
    for (unsigned k = 0; k < info->unitCount; ++k) {
      total += info->units[k].size;
      checked_value<unsigned> n = dec.Decode(
          array_ref<const uint8_t>(bytes.data() + info->units[k].offset, info->units[k].size),
          array_ref<float>(pcm.data(), pcm.size()));
      ASSERT_TRUE(n);
      result.out.insert(result.out.end(), pcm.begin(), pcm.begin() + size_t(*n) * channels);
    }
    EXPECT_EQ(produced, total);
  };
  size_t at = 0;
  int want = *perCall;
  while (at < in.size()) {
    const size_t n = std::min(in.size() - at, size_t(want));
    EncoderMP4AAC::EncodeResult r = enc.Encode(unsigned(n), in.data() + at, unsigned(bytes.size()), bytes.data());
    EXPECT_TRUE(r.samplesWanted && r.bytesWritten);
    if (!r.samplesWanted) break;
    want = *r.samplesWanted;
    at += n;
    decodeUnits(unsigned(*r.bytesWritten));
  }
  for (int guard = 0; guard < 64; ++guard) {
    checked_value<int> n = enc.Flush(unsigned(bytes.size()), bytes.data());
    if (!n || *n == 0) break;
    decodeUnits(unsigned(*n));
  }
  return result;
}

}  // namespace

TEST(AACRoundTrip, DecodedSignalMatchesInputAfterTheEncoderDelay) {
  struct Case {
    int channels;
    float rate;
    int bitRate;
  };
  for (const Case c : {Case{2, 44100, 192000}, Case{1, 48000, 96000}, Case{2, 96000, 320000}}) {
    const uint32_t frames = 24000;
    const std::vector<float> in = CodecTest::Music(frames, c.channels, c.rate);
    RoundTripResult r = RoundTrip(in, c.channels, c.rate, c.bitRate);
    EXPECT_EQ(1024 * c.channels, r.wanted);
    ASSERT_GE(r.delay, 0);
    // Every input frame comes out, behind the delay, in whole units.
    const size_t outFrames = r.out.size() / c.channels;
    EXPECT_GE(outFrames, size_t(frames) + size_t(r.delay)) << c.rate;
    EXPECT_EQ(0u, outFrames % 1024);
    double best = 0;
    const long lag = CodecTest::BestLag(in, r.out, c.channels, 4000, 2000, 8000, &best);
    EXPECT_EQ(r.delay, lag) << c.rate;
    EXPECT_GT(best, 0.98) << c.rate;
    // Full scale: the level is kept, not rescaled.
    double inEnergy = 0, outEnergy = 0;
    for (size_t i = 4000; i < 12000; ++i) {
      inEnergy += double(in[i * c.channels]) * in[i * c.channels];
      outEnergy += double(r.out[(i + lag) * c.channels]) * r.out[(i + lag) * c.channels];
    }
    EXPECT_NEAR(1.0, std::sqrt(outEnergy / inEnergy), 0.05) << c.rate;
  }
}

TEST(AACEncoderGlue, ConfigurationAndRefusals) {
  EncoderMP4AAC enc;
  uint8_t out[4096];
  float pcm[2048] = {};
  // Nothing set, or only part of it: no encoder.
  EXPECT_FALSE(enc.ConfigureAndOpen());
  enc.SetBitRate(128000);
  EXPECT_FALSE(enc.ConfigureAndOpen());
  EXPECT_FALSE(enc.GetHandle());
  EXPECT_FALSE(enc.GetMaxOutputBytes());
  EXPECT_FALSE(enc.Encode(2048, pcm, sizeof out, out).bytesWritten);
  EXPECT_FALSE(enc.Flush(sizeof out, out));
  enc.SetChannelMode(6);
  EXPECT_EQ(2, enc.GetChannelMode());
  enc.SetSampleRate(44100);
  checked_value<int> perCall = enc.ConfigureAndOpen();
  ASSERT_TRUE(perCall);
  EXPECT_EQ(2048, *perCall);
  ASSERT_TRUE(enc.GetMaxOutputBytes());
  EXPECT_GE(*enc.GetMaxOutputBytes(), 2 * 768);
  enc.Close();
  EXPECT_FALSE(enc.GetHandle());
  // Closed, then configured again.
  EXPECT_TRUE(enc.ConfigureAndOpen());

  // A rate the codec does not serve.
  EncoderMP4AAC odd;
  odd.SetBitRate(128000);
  odd.SetSampleRate(50000);
  EXPECT_FALSE(odd.ConfigureAndOpen());

  const EncoderMP4AAC::SampleRateRange none = EncoderMP4AAC::GetSampleRateRange(0, 2);
  EXPECT_FALSE(none.valid);
  EXPECT_EQ(1.0f, none.lowest);
  EXPECT_EQ(0.0f, none.highest);
  EXPECT_FALSE(none.Contains(1.0f));
  const EncoderMP4AAC::SampleRateRange stereo = EncoderMP4AAC::GetSampleRateRange(192000, 2);
  EXPECT_TRUE(stereo.Contains(44100) && stereo.Contains(48000));
  EXPECT_FALSE(stereo.Contains(192000));
}

TEST(AACDecoderGlue, RefusesBadSetUpAndInput) {
  DecoderMP4AAC dec;
  float out[4096];
  EXPECT_FALSE(dec.Decode(array_ref<const uint8_t>(), array_ref<float>(out, 4096)));
  EXPECT_FALSE(dec.Flush(array_ref<float>(out, 4096)));
  EXPECT_FALSE(dec.GetDecoderDelay());
  const uint8_t config[2] = {0x12, 0x10};  // AAC-LC, 44100 Hz, stereo
  const uint8_t* configs[1] = {config};
  const uint32_t sizes[2] = {16, 16};
  EXPECT_FALSE(dec.BeginDecoding(array_ref<const uint8_t* const>(configs, 1), array_ref<const uint32_t>(sizes, 2)));
  EXPECT_FALSE(dec.IsDecoding());
  EXPECT_FALSE(dec.BeginDecodingFrom(nullptr));
  ASSERT_TRUE(dec.BeginDecoding(array_ref<const uint8_t* const>(configs, 1), array_ref<const uint32_t>(sizes, 1)));
  EXPECT_FALSE(dec.BeginDecoding(array_ref<const uint8_t* const>(configs, 1), array_ref<const uint32_t>(sizes, 1)));
  EXPECT_TRUE(dec.GetDecoderDelay());
  // An empty unit asks for a frame without input: none yet.
  checked_value<unsigned> none = dec.Decode(array_ref<const uint8_t>(), array_ref<float>(out, 4096));
  ASSERT_TRUE(none);
  EXPECT_EQ(0u, *none);
  // Damaged and oversized units are refused, not read past their end.
  std::vector<uint8_t> junk(300, 0xFF);
  EXPECT_FALSE(dec.Decode(array_ref<const uint8_t>(junk.data(), junk.size()), array_ref<float>(out, 4096)));
  std::vector<uint8_t> huge(DecoderMP4AAC::kMaxAccessUnitBytes + 1, 0);
  EXPECT_FALSE(dec.Decode(array_ref<const uint8_t>(huge.data(), huge.size()), array_ref<float>(out, 4096)));
  dec.EndDecoding();
  EXPECT_FALSE(dec.IsDecoding());
  EXPECT_TRUE(dec.BeginDecoding(array_ref<const uint8_t* const>(configs, 1), array_ref<const uint32_t>(sizes, 1)));
}

TEST(AACDecoderGlue, ShortOutputReportsTheFramesItTook) {
  EncoderMP4AAC enc;
  enc.SetChannelMode(2);
  enc.SetBitRate(192000);
  enc.SetSampleRate(48000);
  ASSERT_TRUE(enc.ConfigureAndOpen());
  DecoderMP4AAC dec;
  ASSERT_TRUE(dec.BeginDecodingFrom(enc.GetHandle()));
  const std::vector<float> in = CodecTest::Music(4096, 2, 48000);
  std::vector<uint8_t> bytes(size_t(*enc.GetMaxOutputBytes()));
  // 1001 floats hold 500 whole stereo frames; the odd float stays untouched.
  std::vector<float> out(1002, -7.0f);
  bool decoded = false;
  for (size_t at = 0; at < in.size() && !decoded; at += 2048) {
    EncoderMP4AAC::EncodeResult r = enc.Encode(2048, in.data() + at, unsigned(bytes.size()), bytes.data());
    ASSERT_TRUE(r.bytesWritten);
    if (*r.bytesWritten == 0) continue;
    checked_value<unsigned> n =
        dec.Decode(array_ref<const uint8_t>(bytes.data(), size_t(*r.bytesWritten)), array_ref<float>(out.data(), 1001));
    ASSERT_TRUE(n);
    EXPECT_EQ(500u, *n);
    EXPECT_EQ(-7.0f, out[1000]);
    EXPECT_EQ(-7.0f, out[1001]);
    EXPECT_NE(-7.0f, out[999]);
    decoded = true;
  }
  EXPECT_TRUE(decoded);
}

TEST(AACFileEncoder, WritesAnMP4FileThatDecodesToTheInput) {
  EncodeTest::Scratch scratch;
  const std::string path = scratch.Path("out.m4a");
  const uint32_t frames = 30000;
  const std::vector<float> in = CodecTest::Music(frames, 2, 44100);
  int delay = -1;
  {
    Audio::Encode::AAC::Encoder enc(EncodeTest::ToPath(path), EncodeTest::Format(2, 4, 44100, true));
    EXPECT_EQ(5, enc.GetFormatType());
    enc.SetBitrate(192000);
    enc.Open();
    EXPECT_FALSE(enc.IsStarted());
    // Zero frames start the encoder and write nothing else.
    enc.WriteFloatInterleaved(0, in.data());
    EXPECT_TRUE(enc.IsStarted());
    delay = enc.GetEncoder().GetEncoderDelay().value_or(-1);
    enc.WriteRawInterleaved(10, in.data());
    // One block larger than an encode call, then planar blocks.
    enc.WriteFloatInterleaved(5000, in.data());
    std::vector<float> l(1000), r(1000);
    for (uint32_t at = 5000; at < frames; at += 1000) {
      for (uint32_t i = 0; i < 1000; ++i) {
        l[i] = in[2 * (at + i)];
        r[i] = in[2 * (at + i) + 1];
      }
      const float* ch[2] = {l.data(), r.data()};
      enc.WriteFloat(1000, ch);
    }
    enc.Close();
  }
  EXPECT_EQ(delay, 1024);
  // The file records the priming and the length: the system's decoder
  // reads the input from its first frame to its last.
  Audio::StreamFormat f;
  const std::vector<float> out = CodecTest::ReadAll(path, &f);
  ASSERT_EQ(2, f.numChannels);
  EXPECT_EQ(44100u, f.sampleRate);
  // Aligned with the input from its first frame, either way.
  auto expectAligned = [&](const std::vector<float>& decoded, const char* by) {
    double ahead = 0, behind = 0;
    EXPECT_EQ(0, CodecTest::BestLag(in, decoded, 2, 3000, 3000, 10000, &ahead)) << by;
    EXPECT_EQ(0, CodecTest::BestLag(decoded, in, 2, 3000, 3000, 10000, &behind)) << by;
    EXPECT_GT(ahead, 0.98) << by;
  };
  EXPECT_NEAR(double(out.size() / 2), double(frames), 1.0);
  expectAligned(out, "own decoder");
  if (!CodecTest::HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  // ffmpeg states the recorded length; its decoder (of this version) trims
  // the priming but plays the last unit's padding.
  EXPECT_EQ(EncodeTest::Capture("ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of csv=p=0 '" +
                                path + "'"),
            std::to_string(frames) + "\n");
  const std::vector<float> decoded = CodecTest::FfmpegFloat(path);
  EXPECT_GE(decoded.size() / 2, size_t(frames));
  EXPECT_LT(decoded.size() / 2, size_t(frames) + 1024);
  expectAligned(decoded, "ffmpeg");
}

TEST(AACFileEncoder, UnfinishedAndUnwritableFiles) {
  EncodeTest::Scratch scratch;
  const std::vector<float> in = CodecTest::Music(4096, 2, 48000);
  const std::string unfinished = scratch.Path("unfinished.m4a");
  {
    Audio::Encode::AAC::Encoder enc(EncodeTest::ToPath(unfinished), EncodeTest::Format(2, 4, 48000, true));
    enc.SetBitrate(128000);
    enc.WriteFloatInterleaved(4096, in.data());
  }
  EXPECT_FALSE(Exists(unfinished));

  // Never written: closing still completes an empty file without error.
  const std::string empty = scratch.Path("empty.m4a");
  {
    Audio::Encode::AAC::Encoder enc(EncodeTest::ToPath(empty), EncodeTest::Format(2, 4, 48000, true));
    enc.SetBitrate(128000);
    enc.Close();
  }
  EXPECT_FALSE(Exists(empty));

  // No bit rate: the start fails and nothing is written.
  const std::string noRate = scratch.Path("norate.m4a");
  {
    Audio::Encode::AAC::Encoder enc(EncodeTest::ToPath(noRate), EncodeTest::Format(2, 4, 48000, true));
    enc.WriteFloatInterleaved(4096, in.data());
    EXPECT_FALSE(enc.IsStarted());
    enc.Close();
  }
  EXPECT_FALSE(Exists(noRate));

  // A folder that does not exist: the writer cannot begin.
  auto encoder = std::make_shared<EncoderMP4AAC>();
  encoder->SetBitRate(128000);
  encoder->SetSampleRate(48000);
  ASSERT_TRUE(encoder->ConfigureAndOpen());
  MP4Writer bad(EncodeTest::ToPath(scratch.Path("missing/x.m4a")), encoder);
  EXPECT_FALSE(bad.Begin());
  EXPECT_FALSE(bad.IsBegun());
  EXPECT_LT(bad.GetLastError(), 0);
  EXPECT_TRUE(bad.Finish());
}

TEST(AACFileEncoder, WriteFailuresAreReported) {
  EncodeTest::Scratch scratch;
  const std::vector<float> in = CodecTest::Music(48000, 2, 48000);
  // The file cannot be made: the first write says so.
  {
    const std::string path = scratch.Path("missing/a.m4a");
    Audio::Encode::AAC::Encoder enc(EncodeTest::ToPath(path), EncodeTest::Format(2, 4, 48000, true));
    enc.SetBitrate(128000);
    try {
      enc.WriteFloatInterleaved(4096, in.data());
      ADD_FAILURE() << "a file in a missing folder was reported as written";
    } catch (const Util::Exception::FileIO& err) {
      EXPECT_EQ(err.GetKind(), Util::Exception::FileIO::OpenError);
    }
    EXPECT_FALSE(enc.IsStarted());
    EXPECT_NO_THROW(enc.Close());
  }
  // A device that takes no bytes: the header cannot be written, which the
  // first write reports; the device itself is left alone.
  {
    Audio::Encode::AAC::Encoder enc(EncodeTest::ToPath("/dev/full"), EncodeTest::Format(2, 4, 48000, true));
    enc.SetBitrate(128000);
    bool reported = false;
    try {
      enc.WriteFloatInterleaved(48000, in.data());
      enc.Close();
    } catch (const Util::Exception::FileIO&) {
      reported = true;
    }
    EXPECT_TRUE(reported) << "a file written to a full device was reported as written";
    struct stat st;
    ASSERT_EQ(0, stat("/dev/full", &st));
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
  // The disk fills after the header: the audio cannot be stored, Close says
  // so, and the incomplete file is removed.
  {
    const std::string path = scratch.Path("full.m4a");
    Audio::Encode::AAC::Encoder enc(EncodeTest::ToPath(path), EncodeTest::Format(2, 4, 48000, true));
    enc.SetBitrate(128000);
    enc.WriteFloatInterleaved(0, in.data());
    ASSERT_TRUE(enc.IsStarted());
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    bool reported = false;
    try {
      enc.WriteFloatInterleaved(48000, in.data());
      enc.Close();
    } catch (const Util::Exception::FileIO& err) {
      reported = true;
      EXPECT_EQ(err.GetKind(), Util::Exception::FileIO::WriteError);
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_TRUE(reported) << "a file that could not be stored was reported as written";
    EXPECT_FALSE(Exists(path));
  }
}

TEST(AACFileEncoder, WriterIgnoresUnitsOfAVanishedEncoder) {
  EncodeTest::Scratch scratch;
  const std::string path = scratch.Path("gone.m4a");
  auto encoder = std::make_shared<EncoderMP4AAC>();
  encoder->SetBitRate(128000);
  encoder->SetSampleRate(48000);
  ASSERT_TRUE(encoder->ConfigureAndOpen());
  MP4Writer writer(EncodeTest::ToPath(path), encoder);
  writer.Finish();  // not begun: nothing
  EXPECT_FALSE(Exists(path));
  writer.Begin();
  ASSERT_TRUE(writer.IsBegun());
  const std::vector<float> in = CodecTest::Music(8192, 2, 48000);
  std::vector<uint8_t> bytes(size_t(*encoder->GetMaxOutputBytes()));
  unsigned units = 0;
  for (size_t at = 0; at < in.size(); at += 2048) {
    EncoderMP4AAC::EncodeResult r = encoder->Encode(2048, in.data() + at, unsigned(bytes.size()), bytes.data());
    ASSERT_TRUE(r.bytesWritten);
    units += encoder->GetAccessUnitInfo()->unitCount;
    writer.WriteAccessUnits(bytes.data(), unsigned(*r.bytesWritten));
  }
  ASSERT_GT(units, 0u);
  encoder.reset();
  writer.WriteAccessUnits(bytes.data(), unsigned(bytes.size()));
  writer.Finish();
  Audio::StreamFormat f;
  const std::vector<float> out = CodecTest::ReadAll(path, &f);
  EXPECT_EQ(48000u, f.sampleRate);
  // Only the units written while the encoder lived, less the priming.
  EXPECT_EQ((units - 1) * 1024u, out.size() / 2);
}
