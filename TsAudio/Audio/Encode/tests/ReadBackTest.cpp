// Files written by the encoders, read back by sox and ffprobe.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "TsAudio/Audio/Decode/AIFF/Decoder.h"
#include "TsAudio/Audio/Decode/WAV/Decoder.h"
#include "TsAudio/Audio/Encode/AAC/Encoder.h"
#include "TsAudio/Audio/Encode/AIFF/Encoder.h"
#include "TsAudio/Audio/Encode/MP3/Encoder.h"
#include "TsAudio/Audio/Encode/WAV/Encoder.h"
#include "TsAudio/Audio/Encode/tests/CodecTestSupport.h"
#include "TsAudio/Audio/Encode/tests/EncodeTestSupport.h"

using namespace EncodeTest;

namespace {

// One row of the exact read-back table. The format is what the encoder is asked for and codec is
// the name ffprobe must report, which also pins the byte order: WAV rows end in "le" and AIFF rows
// in "be".
struct ReadBackCase {
  const char* name;
  bool aiff;
  Audio::StreamFormat format;
  bool raw;       // integer samples through WriteRawInterleaved instead of floats
  bool bext;      // a broadcast-wave description chunk after the audio
  const char* codec;
};

constexpr uint32_t kFrames = 1000;

// Integer sample k of frame i, channel c, for `bits`-bit audio; exactly
// representable as k / 2^(bits-1) in single precision.
int64_t SampleValue(uint32_t i, uint32_t c, int bits) {
  // The largest magnitude: 32768 for 16 bits. Frame 0 holds the negative extreme and frame 1 the
  // positive one. The positive one is left out at 32 bits, because 2^31 - 1 needs 31 significant
  // bits and would round to 2^31 as a float.
  const int64_t full = int64_t(1) << (bits - 1);
  if (i == 0) return -full;
  if (i == 1 && bits <= 24) return full - 1;
  // A repeating pattern from -127 to 127, shifted by 11 per channel so that swapped channels show
  // up. At 24 bits, frame 2 of channel 1 gives 85 - 127 = -42, then -42 * 65536 + 2 * 3 =
  // -2752506.
  const int64_t k = int64_t((i * 37 + c * 11) % 255) - 127;
  // Low bits too, within the 24 significant bits that single precision holds.
  const int64_t low = bits <= 16 ? 0 : (bits == 24 ? 3 : 256);
  return k * (full >> 7) + int64_t(c + 1) * low;
}

// Returns the value of the first "key=value" line in ffprobe's output, or an empty string when the
// key is absent. The "=" is part of the match, so a longer key that merely begins with this one is
// not taken.
std::string Field(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
  return std::string();
}

// Has sox widen samples of whatever size to 32 bits, so one comparison serves each integer width.
// The bytes are copied straight into the vector, which relies on a little-endian host to match -L.
std::vector<int32_t> SoxSigned32(const std::string& path) {
  const std::string out = Capture("sox '" + path + "' -t raw -e signed-integer -b 32 -L -");
  std::vector<int32_t> v(out.size() / 4);
  std::memcpy(v.data(), out.data(), v.size() * 4);
  return v;
}

// As above, but the values come back as floats, with integer full scale mapped to 1.0.
std::vector<float> SoxFloat(const std::string& path) {
  const std::string out = Capture("sox '" + path + "' -t raw -e floating-point -b 32 -L -");
  std::vector<float> v(out.size() / 4);
  std::memcpy(v.data(), out.data(), v.size() * 4);
  return v;
}

}  // namespace

TEST(EncoderReadBack, LossyFilesHaveTheirFormatAndBitRateAndDecodeToTheSineElsewhere) {
  // Here kbps is in thousands of bits per second; the AAC setter below is given bits per second,
  // hence its factor of 1000.
  struct LossyCase {
    const char* name;
    bool aac;
    int channels;
    uint32_t rate;
    unsigned kbps;
    const char* codec;
  };
  const LossyCase cases[] = {
      {"stereo.mp3", false, 2, 44100, 192, "mp3"},
      {"mono.mp3", false, 1, 48000, 128, "mp3"},
      {"stereo.m4a", true, 2, 44100, 192, "aac"},
      {"mono.m4a", true, 1, 48000, 128, "aac"},
  };
  Scratch s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = s.Path(c.name);
    // Half a second of a 1 kHz sine at half scale, the channels in phase.
    const uint32_t frames = c.rate / 2;
    std::vector<float> in(size_t(frames) * c.channels);
    for (uint32_t i = 0; i < frames; ++i)
      for (int ch = 0; ch < c.channels; ++ch)
        in[size_t(i) * c.channels + ch] = float(0.5 * std::sin(2 * M_PI * 1000.0 * i / c.rate));
    {
      // The inner scope destroys the encoder before other programs open the file. Each encoder is
      // first held by its concrete type, because the bit rate is set there before the pointer
      // moves to the common stream type.
      std::unique_ptr<Audio::Encode::Stream> e;
      if (c.aac) {
        auto aac = std::make_unique<Audio::Encode::AAC::Encoder>(ToPath(path), Format(c.channels, 4, c.rate, true));
        aac->SetBitrate(int32_t(c.kbps * 1000));
        e = std::move(aac);
      } else {
        auto mp3 = std::make_unique<Audio::Encode::MP3::Encoder>(ToPath(path), Format(c.channels, 4, c.rate, true));
        // The check further down wants the exact nominal rate from an MP3, so the mode has to be
        // set along with the bit rate.
        mp3->SetVBRMode(0);
        mp3->SetBitrate(c.kbps);
        e = std::move(mp3);
      }
      e->Open();
      e->WriteFloatInterleaved(frames, in.data());
      e->Close();
    }
    const std::string probe =
        Capture("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels,bit_rate "
                "-of default=nw=1 '" + path + "'");
    EXPECT_EQ(Field(probe, "codec_name"), c.codec) << probe;
    EXPECT_EQ(Field(probe, "sample_rate"), std::to_string(c.rate)) << probe;
    EXPECT_EQ(Field(probe, "channels"), std::to_string(c.channels)) << probe;
    // A missing bit_rate gives an empty field, which atol turns into 0, so the checks below fail
    // instead of passing unnoticed.
    const long bitRate = std::atol(Field(probe, "bit_rate").c_str());
    if (c.aac) {
      // The encoder's rate control lands near the rate asked for.
      EXPECT_NEAR(double(bitRate), c.kbps * 1000.0, c.kbps * 1000.0 * 0.1) << probe;
    } else {
      EXPECT_EQ(bitRate, long(c.kbps) * 1000) << probe;
    }

    const std::vector<float> out = CodecTest::FfmpegFloat(path);
    // Stops the test here if too little audio was decoded for the comparison below to mean
    // anything: at 44100 Hz, 22050 frames went in and at least 11025 must come out.
    ASSERT_GE(out.size() / c.channels, size_t(frames) / 2);
    // The MP3 information frame gives the encoder delay and padding: the
    // decoded stream is as long as the input.
    if (!c.aac) {
      EXPECT_NEAR(double(out.size() / c.channels), double(frames), 1.0);
    }
    for (int ch = 0; ch < c.channels; ++ch) {
      long bestLag = 0;
      double best = -2;
      // The codec's delay is not known here, so each shift up to 3000 frames is tried and the best
      // match kept. A 1 kHz sine repeats every 44.1 frames at 44100 Hz, so several lags match
      // about equally well; the lag in the message is a hint, not a measured delay.
      for (long lag = 0; lag <= 3000; ++lag) {
        const double v = CodecTest::Correlation(in, out, c.channels, ch, lag, frames / 4, frames / 4);
        if (v > best) best = v, bestLag = lag;
      }
      EXPECT_GE(best, 0.99) << "channel " << ch << " at lag " << bestLag;
    }
  }
}

TEST(EncoderReadBack, SoxAndFfprobeReadFormatLengthAndExactSamples) {
  const ReadBackCase cases[] = {
      {"wav16.wav", false, Format(2, 2, 44100, false), false, false, "pcm_s16le"},
      {"wav24.wav", false, Format(1, 3, 48000, false), false, false, "pcm_s24le"},
      {"wav24raw.wav", false, Format(2, 3, 96000, false), true, false, "pcm_s24le"},
      {"wav32.wav", false, Format(2, 4, 22050, false), false, false, "pcm_s32le"},
      {"wavf.wav", false, Format(2, 4, 44100, true), false, false, "pcm_f32le"},
      {"wav3ch.wav", false, Format(3, 2, 48000, false, 0x7), false, false, "pcm_s16le"},
      {"bwf.wav", false, Format(2, 3, 48000, false), false, true, "pcm_s24le"},
      {"aiff16.aif", true, Format(2, 2, 44100, false), false, false, "pcm_s16be"},
      {"aiff24.aif", true, Format(2, 3, 48000, false), true, false, "pcm_s24be"},
      {"aiff32.aif", true, Format(1, 4, 96000, false), false, false, "pcm_s32be"},
      {"aifc.aifc", true, Format(2, 4, 44100, true), false, false, "pcm_f32be"},
  };
  Scratch s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = s.Path(c.name);
    const uint32_t channels = uint32_t(c.format.numChannels);
    const int bits = c.format.bytesPerSample * 8;
    // Kept as 64-bit integers whatever the width, so that one list feeds the writer and both
    // comparisons. Float rows use the 32-bit values divided by 2^31.
    std::vector<int64_t> expected;
    for (uint32_t i = 0; i < kFrames; ++i)
      for (uint32_t ch = 0; ch < channels; ++ch) expected.push_back(SampleValue(i, ch, bits));
    {
      std::unique_ptr<Audio::Encode::Stream> e;
      if (c.aiff)
        e.reset(new Audio::Encode::AIFF::Encoder(ToPath(path), c.format));
      else
        e.reset(new Audio::Encode::WAV::Encoder(ToPath(path), c.format));
      e->Open();
      // Two blocks of unequal length.
      const uint32_t split = 333;
      if (c.raw) {
        // Raw input is laid out low byte first even for the AIFF row, whose file must still come
        // out as pcm_s24be. At 24 bits, -2 becomes FE FF FF.
        std::vector<uint8_t> bytes;
        for (int64_t v : expected)
          for (int k = 0; k < c.format.bytesPerSample; ++k) bytes.push_back(uint8_t(uint64_t(v) >> (8 * k)));
        // Byte offset of the second block: 333 frames * 2 channels * 3 bytes = 1998.
        const size_t cut = size_t(split) * channels * c.format.bytesPerSample;
        e->WriteRawInterleaved(split, bytes.data());
        e->WriteRawInterleaved(kFrames - split, bytes.data() + cut);
      } else {
        std::vector<float> x;
        // Divides by 2^(bits-1): at 16 bits, -32768 becomes -1.0 and 32767 about 0.99997. The
        // division is exact in single precision, so the encoder must give back the very same
        // integer.
        for (int64_t v : expected) x.push_back(float(std::ldexp(double(v), 1 - bits)));
        e->WriteFloatInterleaved(split, x.data());
        e->WriteFloatInterleaved(kFrames - split, x.data() + size_t(split) * channels);
      }
      // Written after the samples, so the length checks below also prove that readers do not count
      // it as audio.
      if (c.bext) e->WriteChunk(Audio::Decode::ChunkId("bext"), std::vector<uint8_t>(602, 0));
      e->Close();
    }

    const std::string probe = Capture("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,duration_ts "
                                      "-of default=nw=1 '" + path + "'");
    EXPECT_EQ(Field(probe, "codec_name"), c.codec) << probe;
    EXPECT_EQ(Field(probe, "sample_rate"), std::to_string(c.format.sampleRate));
    EXPECT_EQ(Field(probe, "channels"), std::to_string(channels));
    // For PCM the stream's time base is one sample period, so this duration is a count of frames.
    EXPECT_EQ(Field(probe, "duration_ts"), std::to_string(kFrames));

    EXPECT_EQ(Capture("sox --i -r '" + path + "'"), std::to_string(c.format.sampleRate) + "\n");
    EXPECT_EQ(Capture("sox --i -c '" + path + "'"), std::to_string(channels) + "\n");
    EXPECT_EQ(Capture("sox --i -s '" + path + "'"), std::to_string(kFrames) + "\n");
    EXPECT_EQ(Capture("sox --i -b '" + path + "'"), std::to_string(bits) + "\n");

    if (c.format.isFloat) {
      const std::vector<float> got = SoxFloat(path);
      // Must stop the test on a mismatch, since the loop runs over got but also indexes expected.
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], float(std::ldexp(double(expected[i]), 1 - bits))) << "sample " << i;
    } else {
      // Sox puts narrower samples in the top bits, so 16-bit 32767 is expected as 32767 * 65536 =
      // 2147418112. The product is taken in 64 bits, and multiplying avoids shifting a negative
      // value left.
      const std::vector<int32_t> got = SoxSigned32(path);
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(int64_t(got[i]), expected[i] * (int64_t(1) << (32 - bits))) << "sample " << i;
    }
  }
}

TEST(EncoderReadBack, MarkersDoNotDisturbReaders) {
  Scratch s;
  // One marker with an end, making it a region, and one without an end and with an empty note.
  const std::vector<Audio::Marker> markers = {MakeMarker(10, checked_value<unsigned>(500u), "intro", "first part"),
                                              MakeMarker(700, checked_value<unsigned>(), "hit", "")};
  for (int aiff = 0; aiff < 2; ++aiff) {
    const std::string path = s.Path(aiff ? "m.aif" : "m.wav");
    {
      std::unique_ptr<Audio::Encode::Stream> e;
      const auto f = Format(2, 2, 44100, false);
      if (aiff)
        e.reset(new Audio::Encode::AIFF::Encoder(ToPath(path), f));
      else
        e.reset(new Audio::Encode::WAV::Encoder(ToPath(path), f));
      e->Open();
      // Both levels are exact in 16 bits (8192 and -16384), so the samples read back can be
      // compared for equality.
      std::vector<float> left(kFrames, 0.25f), right(kFrames, -0.5f);
      const float* planar[2] = {left.data(), right.data()};
      e->WriteFloat(kFrames, planar);
      e->WriteMarkers(markers);
      e->Close();
    }
    SCOPED_TRACE(path);
    EXPECT_EQ(Capture("sox --i -s '" + path + "'"), std::to_string(kFrames) + "\n");
    const std::vector<float> got = SoxFloat(path);
    // Marker data taken for audio would make this count larger than two samples per frame.
    ASSERT_EQ(got.size(), 2 * kFrames);
    EXPECT_EQ(got[0], 0.25f);
    EXPECT_EQ(got[1], -0.5f);
    EXPECT_EQ(got[2 * kFrames - 1], -0.5f);
  }
}

// The project's own decoders find the samples, markers and chunks written here.
TEST(EncoderReadBack, ProjectDecodersReadSamplesMarkersAndChunks) {
  Scratch s;
  const std::vector<Audio::Marker> markers = {MakeMarker(10, checked_value<unsigned>(500u), "intro", "first part"),
                                              MakeMarker(700, checked_value<unsigned>(), "hit", "")};
  const std::vector<uint8_t> appData = {1, 2, 3, 4};
  const auto f = Format(2, 2, 44100, false);
  std::vector<int16_t> samples;
  // At 16 bits SampleValue stays within -32768 to 32767, so the cast loses nothing.
  for (uint32_t i = 0; i < kFrames; ++i)
    for (uint32_t c = 0; c < 2; ++c) samples.push_back(int16_t(SampleValue(i, c, 16)));
  for (int aiff = 0; aiff < 2; ++aiff) {
    const std::string path = s.Path(aiff ? "rt.aif" : "rt.wav");
    SCOPED_TRACE(path);
    {
      std::unique_ptr<Audio::Encode::Stream> e;
      if (aiff)
        e.reset(new Audio::Encode::AIFF::Encoder(ToPath(path), f));
      else
        e.reset(new Audio::Encode::WAV::Encoder(ToPath(path), f));
      e->Open();
      e->WriteRawInterleaved(kFrames, samples.data());
      e->WriteMarkers(markers);
      e->WriteApplicationChunk(Audio::Decode::ChunkId("abcd"), appData);
      e->Close();
    }
    std::unique_ptr<Audio::Decode::Stream> d;
    if (aiff)
      d.reset(new Audio::Decode::AIFF::Decoder(ToPath(path)));
    else
      d.reset(new Audio::Decode::WAV::Decoder(ToPath(path)));
    const Audio::StreamFormat got = d->Open();
    EXPECT_EQ(got.numChannels, 2);
    EXPECT_EQ(got.bytesPerSample, 2);
    EXPECT_EQ(got.sampleRate, 44100u);
    // The read below asks for kFrames frames, so a wrong length ends the test first.
    ASSERT_EQ(d->GetLength(), kFrames);
    std::vector<int16_t> back(2 * kFrames);
    uint32_t read = 0;
    d->ReadInt16Interleaved(kFrames, back.data(), &read);
    EXPECT_EQ(read, kFrames);
    EXPECT_EQ(back, samples);

    std::vector<Audio::Decode::Marker> found;
    d->GetMarkers(found);
    // Guards the indexing below, which also expects the markers in the order they were written.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].start, 10u);
    EXPECT_TRUE(found[0].isRegion);
    EXPECT_EQ(found[0].end, 500u);
    EXPECT_STREQ(found[0].label.CStr(), "intro");
    EXPECT_STREQ(found[0].note.CStr(), "first part");
    EXPECT_EQ(found[1].start, 700u);
    EXPECT_FALSE(found[1].isRegion);
    EXPECT_STREQ(found[1].label.CStr(), "hit");

    // Either lookup may find the chunk, as the two containers store application data differently.
    // The read that follows uses the call that belongs to the container.
    ASSERT_TRUE(d->FindAppChunk(Audio::Decode::ChunkId("abcd")) || d->FindChunk(Audio::Decode::ChunkId("abcd")));
    std::vector<uint8_t> data;
    if (aiff)
      d->ReadAppChunk(Audio::Decode::ChunkId("abcd"), data);
    else
      d->ReadChunk(Audio::Decode::ChunkId("abcd"), data);
    EXPECT_EQ(data, appData);
    d->Close();
  }
}
