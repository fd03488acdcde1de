/*
 * Checks the LAME encoder and decoder wrappers in memory, then the encoder that writes MP3 files.
 * RoundTrip gets an encoder from Ready, feeds it blocks and passes each output straight to a
 * decoder. The file tests open, write and close an Encoder on a scratch path and read the result
 * back with CodecTest or ffmpeg. Mode and bit rate are set before InitParams or Open, and audio is
 * accepted only after that. Since the coding is lossy, signals are compared by best lag and match
 * score or by level, not sample by sample.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TsAudio/Audio/Decode/MP3/DecoderLAME.h"
#include "TsAudio/Audio/Encode/MP3/Encoder.h"
#include "TsAudio/Audio/Encode/MP3/EncoderLAME.h"
#include "TsAudio/Audio/Encode/tests/CodecTestSupport.h"

using Audio::Decode::MP3::DecoderLAME;
using Audio::Encode::Exception::EncodeError;
using Audio::Encode::MP3::Encoder;
using Audio::Encode::MP3::EncoderLAME;

namespace {

// Returns an encoder that can take Encode calls. A failed InitParams is recorded as a test
// failure, but the encoder is returned all the same.
std::unique_ptr<EncoderLAME> Ready(int channels, int rate, unsigned kbps, unsigned capacityFrames) {
  std::unique_ptr<EncoderLAME> e(new EncoderLAME(channels, rate, Util::FolderPath()));
  e->SetInputCapacity(capacityFrames * channels);
  // The mode comes before the bit rate because SetBitrate has no effect in variable mode.
  e->SetVBRMode(0);
  e->SetBitrate(kbps);
  EXPECT_TRUE(e->InitParams());
  return e;
}

// Encodes and decodes the whole signal in memory, block by block.
std::vector<float> RoundTrip(const std::vector<float>& in, int channels, int rate, unsigned kbps) {
  const unsigned block = 1152;
  std::unique_ptr<EncoderLAME> e = Ready(channels, rate, kbps, block);
  DecoderLAME d{Util::FolderPath()};
  EXPECT_TRUE(d.BeginDecoding());
  // The output size depends on the input capacity, so it can be asked for only after Ready has set
  // one.
  std::vector<uint8_t> bytes(*e->GetOutputBufferSize());
  std::vector<float> left(1152), right(1152), out;
  // One piece of encoder output can hold more than one frame, while a Decode call returns at most
  // a buffer of 1152. The bytes are therefore handed over once, and then empty input is passed
  // until nothing more comes out. An error ends the loop too and shows up as missing output.
  auto drain = [&](const uint8_t* p, size_t n) {
    for (bool first = true;; first = false) {
      checked_value<int> got = d.Decode(array_ref<const uint8_t>(first ? p : nullptr, first ? n : 0),
                                        array_ref<float>(left.data(), left.size()),
                                        channels == 2 ? array_ref<float>(right.data(), right.size())
                                                      : array_ref<float>());
      if (!got || *got == 0) break;
      for (int i = 0; i < *got; ++i) {
        out.push_back(left[i]);
        if (channels == 2) out.push_back(right[i]);
      }
    }
  };
  // Counts samples, not frames. 20000 stereo frames are 40000 samples: 17 blocks of 2304 and a
  // last one of 832.
  for (size_t at = 0; at < in.size(); at += size_t(block) * channels) {
    const size_t n = std::min(in.size() - at, size_t(block) * channels);
    const int32_t r = e->Encode(array_ref<const float>(in.data() + at, n), array_ref<uint8_t>(bytes.data(), bytes.size()));
    // Zero is a valid result: the encoder may hold samples back until a frame is full.
    EXPECT_GE(r, 0);
    if (r > 0) drain(bytes.data(), size_t(r));
  }
  // Fetches what the encoder still holds; without it the end of the signal would be lost.
  const int32_t r = e->Flush(array_ref<uint8_t>(bytes.data(), bytes.size()));
  if (r > 0) drain(bytes.data(), size_t(r));
  return out;
}

}  // namespace

// The allowed bit rates depend on the output rate: up to 320 at 44100 and 48000, 160 at 22050 and
// 64 at 11025. Requests outside the range go to its ends, so 8 becomes 32 at 44100 but stays 8 at
// 22050, and 150 goes to the allowed 160.
TEST(MP3EncoderLAME, ChoosesOutputRateAndAllowedBitRate) {
  struct Case {
    int inputRate;
    unsigned request;
    unsigned chosen;
  };
  const Case cases[] = {{44100, 192, 192}, {44100, 150, 160}, {44100, 500, 320}, {44100, 8, 32},
                        {22050, 192, 160}, {22050, 8, 8},     {11025, 100, 64},  {48000, 320, 320}};
  for (const Case& c : cases) {
    EncoderLAME e(2, c.inputRate, Util::FolderPath());
    e.SetVBRMode(0);
    e.SetBitrate(c.request);
    EXPECT_EQ(c.chosen, e.GetBitrate()) << c.inputRate << " Hz, " << c.request << " kbps";
  }
  // Input rate and expected output rate. A rate between two allowed ones goes up to the next, as
  // 8001 does to 11025, and anything above 48000 comes down to it.
  const int rates[][2] = {{8000, 8000},   {8001, 11025},  {11026, 12000}, {24000, 24000}, {24001, 32000},
                          {44100, 44100}, {44101, 48000}, {96000, 48000}};
  for (const auto& r : rates) EXPECT_EQ(r[1], EncoderLAME::OutputRateFor(r[0])) << r[0];
}

TEST(MP3EncoderLAME, VariableModeIgnoresBitRateAndAverageModeTakesIt) {
  EncoderLAME e(2, 44100, Util::FolderPath());
  e.SetVBRMode(2);
  // The getter returns LAME's own numbers, not the argument: 2 becomes 4, its newer variable mode,
  // and 1 becomes 3, average bit rate.
  EXPECT_EQ(4, e.GetVBRMode());
  e.SetBitrate(192);
  // 0 means that no bit rate is set. The 192 is dropped here, while average mode below takes 150
  // and moves it to 160 as constant mode does.
  EXPECT_EQ(0u, e.GetBitrate());
  e.SetVBRMode(1);
  EXPECT_EQ(3, e.GetVBRMode());
  e.SetBitrate(150);
  EXPECT_EQ(160u, e.GetBitrate());
}

TEST(MP3EncoderLAME, RefusesUnsafeEncodeAndFlushCalls) {
  EncoderLAME e(2, 44100, Util::FolderPath());
  // Room for one frame more than the capacity set below, so the oversized call still points at
  // real memory.
  std::vector<float> pcm(2 * 1153, 0.0f);
  std::vector<uint8_t> out(20000);
  // No capacity yet.
  EXPECT_EQ(-1, e.Encode(array_ref<const float>(pcm.data(), 2), array_ref<uint8_t>(out.data(), out.size())));
  e.SetInputCapacity(1152);
  // 1152 * 1.25 + 7200 = 8640 bytes, the worst case LAME states for one call. Encode refuses a
  // smaller buffer, even by one byte, before anything is written.
  EXPECT_EQ(unsigned(1152 * 1.25f + 7200), *e.GetOutputBufferSize());
  ASSERT_TRUE(e.InitParams());
  // One sample more than channels x capacity.
  EXPECT_EQ(-1, e.Encode(array_ref<const float>(pcm.data(), 2 * 1152 + 1), array_ref<uint8_t>(out.data(), out.size())));
  // Output below the required size.
  EXPECT_EQ(-1, e.Encode(array_ref<const float>(pcm.data(), 2 * 1152),
                         array_ref<uint8_t>(out.data(), *e.GetOutputBufferSize() - 1)));
  EXPECT_GE(e.Encode(array_ref<const float>(pcm.data(), 2 * 1152), array_ref<uint8_t>(out.data(), out.size())), 0);
  // Flush has its own fixed minimum of 7200 bytes, whatever the input capacity.
  EXPECT_EQ(-1, e.Flush(array_ref<uint8_t>(out.data(), 7199)));
  EXPECT_GE(e.Flush(array_ref<uint8_t>(out.data(), 7200)), 0);
  // After Release the delay has no value, and Encode and Flush return -1 as they did before
  // set-up.
  e.Release();
  EXPECT_FALSE(e.GetEncoderDelay());
  EXPECT_EQ(-1, e.Encode(array_ref<const float>(pcm.data(), 2), array_ref<uint8_t>(out.data(), out.size())));
  EXPECT_EQ(-1, e.Flush(array_ref<uint8_t>(out.data(), out.size())));
}

TEST(MP3DecoderLAME, RefusesShortBuffersAndMissingDecoder) {
  DecoderLAME d{Util::FolderPath()};
  std::vector<float> l(1152), r(1152), shortBuffer(1151);
  // Without BeginDecoding the result has no value, which is different from a valid 0.
  EXPECT_FALSE(d.Decode(array_ref<const uint8_t>(), array_ref<float>(l.data(), l.size()), array_ref<float>()));
  ASSERT_TRUE(d.BeginDecoding());
  // A second start is refused while a decoder exists; EndDecoding at the end of the test makes a
  // new one possible.
  EXPECT_FALSE(d.BeginDecoding());
  // Each channel buffer must hold a whole frame of 1152, and 1151 is refused for the left as for
  // the right. An empty right buffer is allowed and asks for one channel.
  EXPECT_FALSE(d.Decode(array_ref<const uint8_t>(), array_ref<float>(shortBuffer.data(), shortBuffer.size()),
                        array_ref<float>()));
  EXPECT_FALSE(d.Decode(array_ref<const uint8_t>(), array_ref<float>(l.data(), l.size()),
                        array_ref<float>(shortBuffer.data(), shortBuffer.size())));
  float* three[3] = {l.data(), r.data(), r.data()};
  // The form with channel pointers accepts no third channel.
  EXPECT_FALSE(d.Decode(array_ref<const uint8_t>(), 3, 1152, three));
  // No input yet: valid, nothing decoded.
  checked_value<int> none = d.Decode(array_ref<const uint8_t>(), array_ref<float>(l.data(), l.size()), array_ref<float>());
  ASSERT_TRUE(none);
  EXPECT_EQ(0, *none);
  // Damaged bytes decode to nothing rather than to noise.
  std::vector<uint8_t> junk(4000);
  // A fixed pattern, so each run sees the same bytes. Where it gives 0xFF the next byte is 0x24,
  // so the eleven set bits that start an MP3 frame never occur.
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = uint8_t(i * 37 + 11);
  checked_value<int> damaged = d.Decode(array_ref<const uint8_t>(junk.data(), junk.size()),
                                        array_ref<float>(l.data(), l.size()), array_ref<float>(r.data(), r.size()));
  EXPECT_TRUE(!damaged || *damaged == 0);
  d.EndDecoding();
  EXPECT_TRUE(d.BeginDecoding());
}

TEST(MP3RoundTrip, DecodedSignalMatchesInputAfterTheCodecDelay) {
  struct Case {
    int channels;
    int rate;
    unsigned kbps;
  };
  for (const Case c : {Case{2, 44100, 192}, Case{1, 48000, 128}}) {
    const uint32_t frames = 20000;
    const std::vector<float> in = CodecTest::Music(frames, c.channels, float(c.rate));
    const std::vector<float> out = RoundTrip(in, c.channels, c.rate, c.kbps);
    // Whole frames come out; the frame decoder keeps the last frames of the
    // stream until further bytes would arrive.
    const size_t outFrames = out.size() / c.channels;
    // Up to three frames may stay in the decoder. For 20000 frames the bound is 22257 - 3456 =
    // 18801, so with whole frames at least 17 * 1152 = 19584 must come out.
    EXPECT_GE(outFrames + 3 * 1152, size_t(frames) + 2257) << c.rate;
    EXPECT_EQ(0u, outFrames % 1152) << c.rate;
    // The delay is the encoder's delay, one frame (the stream's leading
    // header frame decodes as silence) and the decoder's delay.
    EncoderLAME probe(c.channels, c.rate, Util::FolderPath());
    // A second encoder, used only to ask for the delay and frame size, which have values once
    // InitParams has run.
    ASSERT_TRUE(probe.InitParams());
    ASSERT_TRUE(probe.GetEncoderDelay() && probe.GetFrameSize());
    double best = 0;
    const long lag = CodecTest::BestLag(in, out, c.channels, 3000, 2000, 8000, &best);
    // RoundTrip trims nothing, so the lag must be exactly the sum of the three delays, with no
    // tolerance.
    EXPECT_EQ(*probe.GetEncoderDelay() + *probe.GetFrameSize() + int(DecoderLAME::GetDecoderDelay()), lag) << c.rate;
    EXPECT_GT(best, 0.98) << c.rate;
  }
}

// The decoder works through 16-bit samples: every sample is a step of
// 1/32767, and a square wave at full scale, whose codec overshoot exceeds it,
// comes back clipped to [-32768, 32767] / 32767.
TEST(MP3RoundTrip, DecodesThroughClippedSixteenBitSamples) {
  const int rate = 44100, frames = 20000;
  std::vector<float> in(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    // The sign changes every 50 frames, a 441 Hz wave. The left channel is at full scale and the
    // right at half, so both clipped and ordinary samples are checked.
    const float square = (i / 50) % 2 ? 1.0f : -1.0f;
    in[2 * size_t(i)] = square;
    in[2 * size_t(i) + 1] = 0.5f * square;
  }
  const std::vector<float> out = RoundTrip(in, 2, rate, 128);
  // Keeps the loop below from passing on little or no output.
  ASSERT_GT(out.size(), in.size() / 2);
  int atTop = 0;
  for (float x : out) {
    const float steps = x * 32767.0f;
    // Scaled by 32767, each sample must be a whole number; the tolerance covers only float
    // rounding. The lowest value, -32768 / 32767, lies slightly below -1.
    ASSERT_NEAR(steps, std::round(steps), 1e-2f);
    ASSERT_LE(steps, 32767.0f + 1e-2f);
    ASSERT_GE(steps, -32768.0f - 1e-2f);
    if (std::fabs(steps) >= 32767.0f - 1e-2f) ++atTop;
  }
  // The left channel overshoots; its peaks sit at the clip level.
  EXPECT_GT(atTop, 100);
}

TEST(MP3FileEncoder, WritesAFileThatDecodesToTheInput) {
  EncodeTest::Scratch scratch;
  const std::string path = scratch.Path("out.mp3");
  const uint32_t frames = 30000;
  const std::vector<float> in = CodecTest::Music(frames, 2, 44100);
  {
    Encoder enc(EncodeTest::ToPath(path), EncodeTest::Format(2, 4, 44100, true));
    EXPECT_EQ(3, enc.GetFormatType());
    // Mode and bit rate are set before Open, in the same order as in Ready.
    enc.SetVBRMode(0);
    enc.SetBitrate(192);
    enc.Open();
    // Blocks of changing size, planar and interleaved.
    std::vector<float> l(5000), r(5000);
    // 700 frames go in planar and 4100 interleaved, in turn. Neither is a multiple of 1152, so
    // frames are put together across calls and across both kinds of write. The last block is cut
    // to the 500 frames that remain.
    uint32_t at = 0, step = 700;
    bool planar = true;
    while (at < frames) {
      const uint32_t n = std::min(step, frames - at);
      if (planar) {
        for (uint32_t i = 0; i < n; ++i) {
          l[i] = in[2 * (at + i)];
          r[i] = in[2 * (at + i) + 1];
        }
        const float* ch[2] = {l.data(), r.data()};
        enc.WriteFloat(n, ch);
      } else {
        enc.WriteFloatInterleaved(n, in.data() + 2 * at);
      }
      at += n;
      planar = !planar;
      step = step == 700 ? 4100 : 700;
    }
    // Markers and extra chunks must be accepted without harm to the audio, which is decoded and
    // compared below.
    enc.WriteMarkers({});
    enc.WriteChunk(0x4C495354, std::vector<uint8_t>(4, 1));
    enc.Close();
  }
  Audio::StreamFormat f;
  const std::vector<float> out = CodecTest::ReadAll(path, &f);
  ASSERT_EQ(2, f.numChannels);
  EXPECT_EQ(44100u, f.sampleRate);
  // The file holds at least every input frame.
  EXPECT_GE(out.size() / 2, size_t(frames));
  double best = 0;
  const long lag = CodecTest::BestLag(in, out, 2, 3000, 2000, 10000, &best);
  EXPECT_GT(best, 0.98);
  // The whole codec delay, 2257 frames, is the upper limit; a reader that removes part of it also
  // passes.
  EXPECT_LE(lag, 576 + 1152 + 529);

  // Decoded elsewhere, the information frame takes the encoder delay and
  // padding away: the input itself, from its first frame to its last.
  if (!CodecTest::HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  const std::vector<float> decoded = CodecTest::FfmpegFloat(path);
  // One frame of tolerance: the added delay and padding must be gone from the length as well.
  EXPECT_NEAR(double(decoded.size() / 2), double(frames), 1.0);
  double ahead = 0, behind = 0;
  // Zero in both orders shows that neither signal trails the other.
  EXPECT_EQ(0, CodecTest::BestLag(in, decoded, 2, 3000, 3000, 10000, &ahead));
  EXPECT_EQ(0, CodecTest::BestLag(decoded, in, 2, 3000, 3000, 10000, &behind));
  EXPECT_GT(ahead, 0.98);
}

TEST(MP3FileEncoder, ErrorsAndEmptyFile) {
  EncodeTest::Scratch scratch;
  const std::string path = scratch.Path("empty.mp3");
  Encoder enc(EncodeTest::ToPath(path), EncodeTest::Format(2, 4, 44100, true));
  std::vector<float> pcm(64, 0.0f);
  try {
    // A write before Open must throw; FAIL leaves the test if it does not.
    enc.WriteFloatInterleaved(32, pcm.data());
    FAIL() << "no error before Open";
  } catch (const EncodeError& e) {
    EXPECT_EQ(-1, e.GetCode());
    EXPECT_NE(std::string::npos, std::string(e.getDescription().CStr()).find("EncodeError: -1"));
    EXPECT_NE(std::string::npos, std::string(e.getDescription().CStr()).find("Call Open() before writing audio"));
  }
  EXPECT_THROW(enc.Close(), EncodeError);
  // Raw samples are refused both before and after Open, and the refusal leaves the encoder able to
  // take the float write that follows.
  EXPECT_THROW(enc.WriteRawInterleaved(1, pcm.data()), EncodeError);
  enc.Open();
  EXPECT_THROW(enc.WriteRawInterleaved(1, pcm.data()), EncodeError);
  // 32 frames are far less than one MP3 frame, yet Close must still produce a file with data in
  // it.
  enc.WriteFloatInterleaved(32, pcm.data());
  enc.Close();
  EXPECT_GT(EncodeTest::ReadBytes(path).size(), 0u);
  // Ready for another file with a fresh encoder at default settings.
  ASSERT_NE(nullptr, enc.GetEncoder());
  EXPECT_EQ(0u, enc.GetEncoder()->GetBitrate());

  // Nothing written: the file is closed empty.
  Encoder silent(EncodeTest::ToPath(path), EncodeTest::Format(1, 4, 48000, true));
  silent.Open();
  silent.Close();
  EXPECT_EQ(0u, EncodeTest::ReadBytes(path).size());

  // The constructor accepts a path in a missing folder. The failure comes from Open, as a file
  // error and not an EncodeError.
  Encoder bad(EncodeTest::ToPath(scratch.Path("missing/folder/x.mp3")), EncodeTest::Format(2, 4, 44100, true));
  EXPECT_THROW(bad.Open(), Util::Exception::FileIO);
}

// An exported file holds the level it was given at every bit rate, read
// back by ffmpeg: the library's own scaling of the lower bit rates
// (0.95 to 0.98) is undone.
TEST(MP3FileEncoder, KeepsTheInputLevelAtEveryBitRate) {
  if (!CodecTest::HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
  const int rate = 44100;
  const uint32_t frames = 3 * 44100;
  std::vector<float> in(size_t(frames) * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    // -10 dBFS peak at 1 kHz left and 440 Hz right.
    in[2 * size_t(i)] = 0.316f * float(std::sin(2.0 * M_PI * 1000.0 * i / rate));
    in[2 * size_t(i) + 1] = 0.316f * float(std::sin(2.0 * M_PI * 440.0 * i / rate));
  }
  auto rmsDb = [](const std::vector<float>& x, int c) {
    // The middle third of channel c.
    const size_t n = x.size() / 2, from = n / 3, to = 2 * n / 3;
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(x[2 * i + size_t(c)]) * x[2 * i + size_t(c)];
    return 10.0 * std::log10(sum / double(to - from));
  };
  EncodeTest::Scratch scratch;
  for (unsigned kbps : {96u, 128u, 160u, 192u, 224u, 256u, 320u}) {
    SCOPED_TRACE(kbps);
    const std::string path = scratch.Path("level" + std::to_string(kbps) + ".mp3");
    {
      // The format names 16-bit integers, yet the samples are handed over as floats.
      Encoder enc(EncodeTest::ToPath(path), EncodeTest::Format(2, 2, rate, false));
      enc.SetVBRMode(0);
      enc.SetBitrate(kbps);
      enc.Open();
      ASSERT_NE(nullptr, enc.GetEncoder());
      // The encoder's scale must already be 1 after Open, whatever factor the library would choose
      // for this bit rate.
      EXPECT_NEAR(1.0, enc.GetEncoder()->GetScale(), 1e-5);
      enc.WriteFloatInterleaved(frames, in.data());
      enc.Close();
    }
    const std::vector<float> out = CodecTest::FfmpegFloat(path);
    // Four samples are two frames. The lengths must agree this closely for the middle thirds to
    // cover the same part of the signal.
    ASSERT_NEAR(double(out.size()), double(in.size()), 4.0);
    // A scale of 0.98 would lower the level by about 0.18 dB and 0.95 by about 0.45 dB, both well
    // outside 0.02.
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(rmsDb(out, c), rmsDb(in, c), 0.02) << "channel " << c;
  }
}
