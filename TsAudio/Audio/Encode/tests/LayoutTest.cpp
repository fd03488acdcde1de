// Byte layout of the files that the WAV and AIFF encoders write.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "TsAudio/Audio/Encode/AIFF/Encoder.h"
#include "TsAudio/Audio/Encode/WAV/Encoder.h"
#include "TsAudio/Audio/Encode/tests/EncodeTestSupport.h"

using namespace EncodeTest;
using Audio::Encode::Exception::EncodeError;

namespace {

// Gives the encoder to body between Open and Close and returns the whole file as bytes. A body
// that does nothing gives the smallest file the format allows, which several tests use to look at
// the header alone.
template <typename E>
std::vector<uint8_t> Write(const std::string& path, const Audio::StreamFormat& f,
                           const std::function<void(E&)>& body) {
  {
    // The inner block ends the encoder's life before the file is read, so whatever Close or the
    // destructor still writes is on disk by then.
    E e(ToPath(path), f);
    e.Open();
    body(e);
    e.Close();
  }
  return ReadBytes(path);
}

}  // namespace

TEST(WavLayout, EmptyFileIsTheMinimalHeaderWithDataChunk) {
  Scratch s;
  auto b = Write<Audio::Encode::WAV::Encoder>(s.Path("a.wav"), Format(2, 2, 44100, false),
                                              [](Audio::Encode::WAV::Encoder&) {});
  // 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data chunk header make 44. This is an
  // ASSERT because the reads below index into the vector.
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(Text4(b, 0), "RIFF");
  // The RIFF size leaves out its own name and size field: 44 - 8 = 36.
  EXPECT_EQ(LE32(b, 4), 36u);
  EXPECT_EQ(Text4(b, 8), "WAVE");
  EXPECT_EQ(Text4(b, 12), "fmt ");
  EXPECT_EQ(LE32(b, 16), 16u);
  EXPECT_EQ(Text4(b, 36), "data");
  EXPECT_EQ(LE32(b, 40), 0u);
}

// One format with the header values it must produce. dataAt is the offset of the data chunk's
// name, so it follows from fmtSize: 12 + 8 + 16 = 36 for the short form and 12 + 8 + 40 = 60 for
// the extensible one.
struct WavHeaderCase {
  Audio::StreamFormat format;
  uint32_t fmtSize, tag, blockAlign, dataAt;
};

TEST(WavLayout, FormatChunkFollowsChannelsAndSampleType) {
  // The first two cases take the short form with tag 1 for integers and 3 for floats. Three
  // channels with a mask, and 3-byte floats even in plain stereo, take the 40-byte extensible form
  // with tag 0xFFFE.
  const WavHeaderCase cases[] = {
      {Format(2, 3, 48000, false), 16, 1, 6, 36},
      {Format(1, 4, 44100, true), 16, 3, 4, 36},
      {Format(3, 2, 44100, false, 0x7), 40, 0xFFFE, 6, 60},
      {Format(2, 3, 44100, true), 40, 0xFFFE, 6, 60},
  };
  Scratch s;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format.numChannels << "ch " << c.format.bytesPerSample << "B float "
                                    << c.format.isFloat);
    auto b = Write<Audio::Encode::WAV::Encoder>(s.Path("h.wav"), c.format, [](Audio::Encode::WAV::Encoder&) {});
    EXPECT_EQ(LE32(b, 16), c.fmtSize);
    EXPECT_EQ(LE16(b, 20), c.tag);
    EXPECT_EQ(LE16(b, 22), uint32_t(c.format.numChannels));
    EXPECT_EQ(LE32(b, 24), c.format.sampleRate);
    // Bytes per second, from whole frames: the first case gives 6 * 48000 = 288000.
    EXPECT_EQ(LE32(b, 28), c.blockAlign * c.format.sampleRate);
    EXPECT_EQ(LE16(b, 32), c.blockAlign);
    EXPECT_EQ(LE16(b, 34), uint32_t(c.format.bytesPerSample * 8));
    EXPECT_EQ(Text4(b, c.dataAt), "data");
    if (c.fmtSize == 40) {
      // The extension's own length: 40 bytes are the 16 common ones, this 2-byte field and the 22
      // it counts.
      EXPECT_EQ(LE16(b, 36), 22u);
      // Valid bits per sample, equal to the container's bits here because the samples fill their
      // bytes.
      EXPECT_EQ(LE16(b, 38), uint32_t(c.format.bytesPerSample * 8));
      EXPECT_EQ(LE32(b, 40), c.format.channelMask);
      const uint8_t guidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
      // With 0xFFFE in the tag field, the real sample type moves to the first four bytes of the
      // sub-format: 3 for float, 1 for integer. The twelve bytes after it are the same for both.
      EXPECT_EQ(LE32(b, 44), c.format.isFloat ? 3u : 1u);
      EXPECT_EQ(0, std::memcmp(&b[48], guidTail, 12));
    }
  }
}

// The integer words of float samples written in one block by either
// encoder, read back in the file's byte order.
std::vector<int32_t> WrittenWords(bool aiff, int bytes, const std::vector<float>& samples) {
  Scratch s;
  const auto f = Format(1, bytes, 44100, false);
  const uint32_t n = uint32_t(samples.size());
  std::vector<uint8_t> b;
  // Offset of the first sample: the size of an empty file's header in each format, 54 for AIFF and
  // 44 for WAV.
  size_t at;
  if (aiff) {
    b = Write<Audio::Encode::AIFF::Encoder>(
        s.Path("c.aif"), f, [&](Audio::Encode::AIFF::Encoder& e) { e.WriteFloatInterleaved(n, samples.data()); });
    at = 54;
  } else {
    b = Write<Audio::Encode::WAV::Encoder>(
        s.Path("c.wav"), f, [&](Audio::Encode::WAV::Encoder& e) { e.WriteFloatInterleaved(n, samples.data()); });
    at = 44;
  }
  std::vector<int32_t> words;
  // A short file gives an empty result instead of a read past the end, and the callers' size
  // checks then fail. A longer file is fine, since an odd number of sample bytes is followed by a
  // pad byte.
  if (b.size() < at + samples.size() * size_t(bytes)) return words;
  for (size_t k = 0; k < samples.size(); ++k) {
    uint32_t raw = 0;
    for (int i = 0; i < bytes; ++i) {
      // Takes the most significant byte first in both formats. A 3-byte AIFF word is read at
      // offsets 0, 1, 2 and a WAV word at 2, 1, 0.
      const uint32_t byte = b[at + k * size_t(bytes) + size_t(aiff ? i : bytes - 1 - i)];
      raw = (raw << 8) | byte;
    }
    // Moves the word's sign bit up to bit 31 and back down, which extends the sign. For 3 bytes
    // the shift is 8, so 0xFFFFFF becomes 0xFFFFFF00 and then -1; for 4 bytes it is 0.
    const int shift = 32 - 8 * bytes;
    words.push_back(int32_t(raw << shift) >> shift);
  }
  return words;
}

// A single float sample, the word size in bytes, and the signed word expected in the file.
struct ConversionCase {
  int bytes;
  float in;
  int32_t out;
};

// Both formats round every integer size to the nearest step of a 2^(bits-1)
// scale and hold full scale at the word's limits.
TEST(EncoderConversion, FloatSamplesRoundToTheNearestStepAndClipAtFullScale) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Each step is a power of two, so 0.6f * step changes only the exponent and stays the same
  // fraction of a step at every word size.
  const float step16 = 1.0f / 32768, step24 = 1.0f / 8388608, step32 = 1.0f / 2147483648.0f;
  // The small values tell rounding from truncation, which would turn 0.6 of a step into 0.
  // 0.99999f is 32767.67 steps at 16 bits, so it rounds to 32768 and must then be clipped to
  // 32767. -1.0 fits exactly as -32768, infinities clip like any large value, and NaN becomes 0.
  const ConversionCase cases[] = {
      {2, 0.6f * step16, 1},       {2, -0.6f * step16, -1},     {2, 0.4f * step16, 0},
      {2, -0.4f * step16, 0},      {2, 100.7f * step16, 101},   {2, -100.7f * step16, -101},
      {2, 0.99999f, 32767},        {2, 1.0f, 32767},            {2, -1.0f, -32768},
      {2, 2.0f, 32767},            {2, -2.0f, -32768},          {2, 1e30f, 32767},
      {2, inf, 32767},             {2, -inf, -32768},           {2, nan, 0},
      {3, 0.5f, 4194304},          {3, 0.75f, 6291456},         {3, -0.75f, -6291456},
      {3, 0.6f * step24, 1},       {3, -0.6f * step24, -1},     {3, 1.0f, 8388607},
      {3, -1.0f, -8388608},        {3, 2.0f, 8388607},          {3, -inf, -8388608},
      {3, nan, 0},                 {4, 0.25f, 536870912},       {4, -0.75f, -1610612736},
      {4, 0.6f * step32, 1},       {4, -0.6f * step32, -1},     {4, 1.0f, 2147483647},
      {4, -1.0f, INT32_MIN},       {4, 1e30f, 2147483647},      {4, nan, 0},
  };
  for (bool aiff : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << (aiff ? "AIFF " : "WAV ") << c.bytes << "B in " << c.in);
      const std::vector<int32_t> words = WrittenWords(aiff, c.bytes, {c.in});
      // Stops before words[0] is read if the file was too short.
      ASSERT_EQ(words.size(), 1u);
      EXPECT_EQ(words[0], c.out);
    }
  }
}

// A sweep across fractions of a step on both sides of zero and near full
// scale: every word is within half a step of its sample, and the errors
// average out to nothing.
TEST(EncoderConversion, EveryWordIsWithinHalfAStepAndTheErrorHasNoOffset) {
  for (bool aiff : {false, true}) {
    for (int bytes : {2, 3}) {
      SCOPED_TRACE(testing::Message() << (aiff ? "AIFF " : "WAV ") << bytes << "B");
      // Steps per unit: 32768 for 2 bytes and 8388608 for 3.
      const double scale = std::ldexp(1.0, 8 * bytes - 1);
      std::vector<float> samples;
      // Seven centres with 199 fractions each. The 0.003 moves k = 50 to 0.503, off the tie
      // between two words. The outermost centres lie 3 and 2 steps inside full scale, so no sample
      // reaches the clip limits, where the error could exceed half a step.
      for (int whole : {-3, 0, 2, int(scale) / 2, -int(scale) / 2, int(scale) - 3, 2 - int(scale)})
        for (int k = -99; k <= 99; ++k) samples.push_back(float((whole + k / 100.0 + 0.003) / scale));
      const std::vector<int32_t> words = WrittenWords(aiff, bytes, samples);
      ASSERT_EQ(words.size(), samples.size());
      double sum = 0.0, worst = 0.0;
      for (size_t i = 0; i < samples.size(); ++i) {
        // Measured against the float that was really passed in, not the double it was made from,
        // so the loss in that cast does not count as encoder error.
        const double error = double(words[i]) - double(samples[i]) * scale;
        sum += error;
        worst = std::max(worst, std::fabs(error));
      }
      EXPECT_LE(worst, 0.5);
      // At 16 bits the errors for k and -k cancel and leave the -0.003 of the offset. Only k = 50
      // and -50 both round upward, which adds 1/199, about 0.005, and stays inside the tolerance.
      // A converter that always rounded down would average near -0.5.
      EXPECT_NEAR(sum / double(samples.size()), -0.003, 0.01);
    }
  }
}

TEST(WavLayout, DoubleWritesRoundSaturateAndPlanarWritesInterleave) {
  Scratch s;
  // The third frame is 0.7 step below zero at 32 bits, and 0.7 step above at 16.
  const double left[3] = {0.5, 2.0, -0.7 / 2147483648.0};
  const double right[3] = {-0.25, -2.0, 0.7 / 32768.0};
  // One pointer per channel. The file must hold left and right alternately, so each frame's pair
  // is found side by side below.
  const double* planar[2] = {left, right};
  auto b = Write<Audio::Encode::WAV::Encoder>(s.Path("d.wav"), Format(2, 4, 44100, false),
                                              [&](Audio::Encode::WAV::Encoder& e) { e.WriteDouble(3, planar); });
  // Three frames of two 4-byte words: 24 bytes after the header.
  ASSERT_EQ(b.size(), 44u + 24);
  EXPECT_EQ(int32_t(LE32(b, 44)), 1073741824);
  EXPECT_EQ(int32_t(LE32(b, 48)), -536870912);
  // 2.0 and -2.0 lie beyond full scale and stop at the limits instead of wrapping around.
  EXPECT_EQ(int32_t(LE32(b, 52)), INT32_MAX);
  EXPECT_EQ(int32_t(LE32(b, 56)), INT32_MIN);
  EXPECT_EQ(int32_t(LE32(b, 60)), -1);
  // 0.7 of a 16-bit step is 0.7 * 65536 = 45875.2 steps at 32 bits, which rounds to 45875.
  EXPECT_EQ(int32_t(LE32(b, 64)), 45875);

  // 16-bit words by the same rule.
  b = Write<Audio::Encode::WAV::Encoder>(s.Path("e.wav"), Format(2, 2, 44100, false),
                                         [&](Audio::Encode::WAV::Encoder& e) { e.WriteDouble(3, planar); });
  ASSERT_EQ(b.size(), 44u + 12);
  EXPECT_EQ(int16_t(LE16(b, 44)), 16384);
  EXPECT_EQ(int16_t(LE16(b, 46)), -8192);
  EXPECT_EQ(int16_t(LE16(b, 48)), 32767);
  EXPECT_EQ(int16_t(LE16(b, 50)), -32768);
  // The left value, 0.7 of a 32-bit step, is far below half a 16-bit step and becomes 0, while the
  // right one rounds up to 1.
  EXPECT_EQ(int16_t(LE16(b, 52)), 0);
  EXPECT_EQ(int16_t(LE16(b, 54)), 1);
}

// The first marker has neither end nor texts, the second has all of them, so the test shows which
// chunks each part leads to. at walks over top-level chunks and l over the entries inside the LIST
// chunk.
TEST(WavLayout, MarkersBecomeCueAndAssociatedDataChunks) {
  Scratch s;
  const uint8_t sample[3] = {1, 2, 3};
  std::vector<Audio::Marker> markers = {
      MakeMarker(100, checked_value<unsigned>(), "", ""),
      MakeMarker(10, checked_value<unsigned>(10u), "abc", "xy"),
  };
  auto b = Write<Audio::Encode::WAV::Encoder>(s.Path("m.wav"), Format(1, 3, 44100, false),
                                              [&](Audio::Encode::WAV::Encoder& e) {
                                                // The samples must come before the markers: once
                                                // markers are written, the data chunk is finished
                                                // and further sample writes throw.
                                                e.WriteRawInterleaved(1, sample);
                                                e.WriteMarkers(markers);
                                              });
  // Odd sample bytes get one pad byte that the data size does not count.
  EXPECT_EQ(LE32(b, 40), 3u);
  // 44 header bytes and 3 sample bytes put the pad at 47 and the next chunk at 48.
  EXPECT_EQ(b[47], 0);
  size_t at = 48;
  EXPECT_EQ(Text4(b, at), "cue ");
  // A 4-byte count and 24 bytes per cue point, 52 in all.
  EXPECT_EQ(LE32(b, at + 4), 24u * 2 + 4);
  EXPECT_EQ(LE32(b, at + 8), 2u);
  // Ids count from 1 in the order of the list, not by position: the marker at 100 gets 1 and the
  // later one at 10 gets 2.
  EXPECT_EQ(LE32(b, at + 12), 1u);
  EXPECT_EQ(LE32(b, at + 16), 100u);
  EXPECT_EQ(Text4(b, at + 20), "data");
  EXPECT_EQ(LE32(b, at + 32), 100u);
  EXPECT_EQ(LE32(b, at + 36), 2u);
  at += 8 + 52;
  EXPECT_EQ(Text4(b, at), "LIST");
  // adtl + ltxt (28) + labl "abc" (8 + 8) + note "xy" (8 + 8)
  EXPECT_EQ(LE32(b, at + 4), 4u + 28 + 16 + 16);
  EXPECT_EQ(Text4(b, at + 8), "adtl");
  size_t l = at + 12;
  EXPECT_EQ(Text4(b, l), "ltxt");
  EXPECT_EQ(LE32(b, l + 4), 20u);
  // Only marker 2 has entries here; marker 1, with no end and no texts, adds none.
  EXPECT_EQ(LE32(b, l + 8), 2u);
  // The region begins and ends at 10 and has length 1, so the end position belongs to it: 10 - 10
  // + 1.
  EXPECT_EQ(LE32(b, l + 12), 1u);
  EXPECT_EQ(Text4(b, l + 16), "rgn ");
  l += 28;
  EXPECT_EQ(Text4(b, l), "labl");
  EXPECT_EQ(LE32(b, l + 4), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[l + 12]), 4), std::string("abc\0", 4));
  l += 16;
  EXPECT_EQ(Text4(b, l), "note");
  EXPECT_EQ(LE32(b, l + 4), 8u);
  // The name \"xy\" and its terminator take 3 bytes and are filled up to 4. Unlike the data
  // chunk's pad, this fill is counted: the entry size is 4 for the id plus 4, not 7.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[l + 12]), 4), std::string("xy\0\0", 4));
  EXPECT_EQ(b.size(), l + 16);
  EXPECT_EQ(LE32(b, 4), b.size() - 8);
}

// A marker with only a position still gets its cue point, and the LIST chunk is written with
// nothing but its 4-byte type.
TEST(WavLayout, MarkerWithoutTextsGivesEmptyAssociatedDataList) {
  Scratch s;
  auto b = Write<Audio::Encode::WAV::Encoder>(
      s.Path("n.wav"), Format(2, 2, 44100, false), [&](Audio::Encode::WAV::Encoder& e) {
        e.WriteMarkers({MakeMarker(100, checked_value<unsigned>(), "", "")});
      });
  // Markers before any sample write: the data chunk is begun by Close, after them.
  EXPECT_EQ(Text4(b, 36), "cue ");
  EXPECT_EQ(LE32(b, 40), 28u);
  EXPECT_EQ(Text4(b, 72), "LIST");
  EXPECT_EQ(LE32(b, 76), 4u);
  EXPECT_EQ(Text4(b, 84), "data");
  // 36 bytes up to the cue chunk, 8 + 28 for it, 8 + 4 for the list and 8 for the empty data chunk
  // make 92.
  EXPECT_EQ(b.size(), 92u);
}

// Both calls write a chunk under the given id. In WAV an application chunk gets no wrapper, unlike
// the APPL chunk that AIFF puts around it.
TEST(WavLayout, ExtraChunksArePaddedAndNamedFirstCharacterFirst) {
  Scratch s;
  const uint8_t payload[5] = {1, 2, 3, 4, 5};
  auto b = Write<Audio::Encode::WAV::Encoder>(s.Path("x.wav"), Format(1, 2, 44100, false),
                                              [&](Audio::Encode::WAV::Encoder& e) {
                                                e.WriteChunk(Audio::Decode::ChunkId("bext"), payload, 5);
                                                e.WriteApplicationChunk(Audio::Decode::ChunkId("abcd"),
                                                                        std::vector<uint8_t>{9, 9});
                                              });
  EXPECT_EQ(Text4(b, 36), "bext");
  EXPECT_EQ(LE32(b, 40), 5u);
  // The payload fills 44 to 48, so the pad lies at 49 and the next chunk starts on the even offset
  // 50. The size field still says 5.
  EXPECT_EQ(b[49], 0);
  EXPECT_EQ(Text4(b, 50), "abcd");
  EXPECT_EQ(LE32(b, 54), 2u);
  EXPECT_EQ(Text4(b, 60), "data");
}

TEST(EncoderErrors, UnsupportedFormatsAndLateSampleWritesAreRefused) {
  Scratch s;
  const float x[2] = {0.1f, 0.2f};
  {
    Audio::Encode::WAV::Encoder e(ToPath(s.Path("f3.wav")), Format(1, 3, 44100, true));
    e.Open();
    // The second round shows that a refused write leaves the encoder open and refusing in the same
    // way. The format is turned down by the write, not by the constructor or Open, and Close still
    // works afterwards.
    for (int round = 0; round < 2; ++round) {
      try {
        e.WriteFloatInterleaved(2, x);
        ADD_FAILURE() << "3-byte float was accepted";
      } catch (const EncodeError& err) {
        EXPECT_STREQ(err.Message().CStr(),
                     "WriteFloatInterleaved 2 called with unsupported bytes per sample / floating-point: 3/1");
        EXPECT_EQ(err.GetCode(), -1);
      }
    }
    e.Close();
  }
  {
    Audio::Encode::AIFF::Encoder e(ToPath(s.Path("f2.aif")), Format(1, 2, 44100, true));
    e.Open();
    EXPECT_THROW(e.WriteFloatInterleaved(2, x), EncodeError);
    e.Close();
  }
  for (int aiff = 0; aiff < 2; ++aiff) {
    // Held through the base class so that one body checks both encoders for the same rule and
    // message.
    std::unique_ptr<Audio::Encode::Stream> e;
    if (aiff)
      e.reset(new Audio::Encode::AIFF::Encoder(ToPath(s.Path("late.aif")), Format(1, 2, 44100, false)));
    else
      e.reset(new Audio::Encode::WAV::Encoder(ToPath(s.Path("late.wav")), Format(1, 2, 44100, false)));
    e->Open();
    e->WriteFloatInterleaved(2, x);
    // Even an empty marker list ends the data chunk, so the next sample write must throw.
    e->WriteMarkers({});
    try {
      e->WriteFloatInterleaved(2, x);
      ADD_FAILURE() << "sample write after the data chunk was accepted";
    } catch (const EncodeError& err) {
      EXPECT_STREQ(err.Message().CStr(), "Write called after we finished writing our data chunk");
    }
    e->Close();
  }
}

TEST(AiffLayout, EmptyFileIsTheMinimalHeaderWithSoundChunk) {
  Scratch s;
  auto b = Write<Audio::Encode::AIFF::Encoder>(s.Path("a.aif"), Format(2, 2, 44100, false),
                                               [](Audio::Encode::AIFF::Encoder&) {});
  // FORM header 12, COMM 8 + 18 and SSND 8 + 8 make 54 bytes, and the FORM size is 54 - 8 = 46.
  // The SSND size is 8 with no samples because it counts the offset and block size fields at its
  // start.
  const uint8_t expected[54] = {'F', 'O', 'R', 'M', 0, 0, 0, 46, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M', 0, 0,
                                0,   18,  0,   2,   0, 0, 0, 0,  0,   16,  0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0,
                                0,   0,   'S', 'S', 'N', 'D', 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(b.size(), 54u);
  EXPECT_EQ(0, std::memcmp(b.data(), expected, 54));
}

TEST(AiffLayout, FloatFilesAreCompressedFormWithFl32) {
  Scratch s;
  const float x[2] = {0.5f, -1.0f};
  auto b = Write<Audio::Encode::AIFF::Encoder>(s.Path("f.aifc"), Format(2, 4, 48000, true),
                                               [&](Audio::Encode::AIFF::Encoder& e) { e.WriteFloatInterleaved(1, x); });
  EXPECT_EQ(Text4(b, 8), "AIFC");
  // The common chunk's 18 bytes, 4 for the compression type and 2 for an empty compression name.
  EXPECT_EQ(BE32(b, 16), 24u);
  EXPECT_EQ(BE32(b, 22), 1u);
  EXPECT_EQ(Text4(b, 38), "fl32");
  EXPECT_EQ(BE16(b, 42), 0u);
  EXPECT_EQ(Text4(b, 44), "SSND");
  // Two 4-byte samples after the 8 bytes of offset and block size, so the samples start at 44 + 16
  // = 60.
  EXPECT_EQ(BE32(b, 48), 16u);
  // The bits of 0.5f and then -1.0f, high byte first: float samples are stored unscaled.
  EXPECT_EQ(BE32(b, 60), 0x3F000000u);
  EXPECT_EQ(BE32(b, 64), 0xBF800000u);
  EXPECT_EQ(BE32(b, 4), b.size() - 8);
}

// The 80-bit form has a 15-bit exponent with bias 16383 and a mantissa whose leading one is
// stored. 44100 is 0xAC44 with its top bit at 15, so the exponent is 16383 + 15 = 0x400E. A rate
// of 1 gives 0x3FFF and mantissa 0x80. Zero has no leading one to shift into place and must give
// ten zero bytes.
TEST(AiffLayout, SampleRateIsExtendedPrecision) {
  struct {
    uint32_t rate;
    uint8_t bytes[10];
  } cases[] = {
      {44100, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
      {48000, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
      {32768, {0x40, 0x0E, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {1, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    uint8_t out[10];
    Audio::Encode::AIFF::Encoder::EncodeSampleRate(c.rate, out);
    EXPECT_EQ(0, std::memcmp(out, c.bytes, 10)) << c.rate;
  }
}

// The first marker is a region with an end, a name and a comment; the second has only a position
// and a name of 300 characters. AIFF markers have no length, so the region's end becomes a marker
// of its own.
TEST(AiffLayout, RegionsGiveMarkersCommentsAndRegionChunk) {
  Scratch s;
  const std::string longName(300, 'n');
  std::vector<Audio::Marker> markers = {MakeMarker(0, checked_value<unsigned>(99u), "abc", "hello"),
                                        MakeMarker(5, checked_value<unsigned>(), longName.c_str(), "")};
  auto b = Write<Audio::Encode::AIFF::Encoder>(s.Path("r.aif"), Format(1, 2, 44100, false),
                                               [&](Audio::Encode::AIFF::Encoder& e) { e.WriteMarkers(markers); });
  size_t at = 38;
  ASSERT_EQ(Text4(b, at), "MARK");
  // Two markers of 2 + 4 + 1 + 3 bytes, then one of 2 + 4 + 1 + 255.
  EXPECT_EQ(BE32(b, at + 4), 2u + 10 + 10 + 262);
  EXPECT_EQ(BE16(b, at + 8), 3u);
  EXPECT_EQ(BE16(b, at + 10), 1u);
  EXPECT_EQ(BE32(b, at + 12), 0u);
  EXPECT_EQ(b[at + 16], 3);
  // The end marker takes the next id, 2, and the region's last position, 99. That pushes the
  // second marker of the list to id 3.
  EXPECT_EQ(BE16(b, at + 20), 2u);
  EXPECT_EQ(BE32(b, at + 22), 99u);
  EXPECT_EQ(BE16(b, at + 30), 3u);
  EXPECT_EQ(BE32(b, at + 32), 5u);
  // The length of a name is one byte, so 300 characters are cut to 255.
  EXPECT_EQ(b[at + 36], 255);
  at += 8 + BE32(b, at + 4);
  ASSERT_EQ(Text4(b, at), "COMT");
  // Count 2, entry head 8, text 5 and one pad byte. The pad counts in the chunk size but not in
  // the text length of 5 checked below. The marker without a comment adds no entry.
  EXPECT_EQ(BE32(b, at + 4), 2u + 8 + 5 + 1);
  EXPECT_EQ(BE16(b, at + 8), 1u);
  EXPECT_EQ(BE16(b, at + 14), 1u);
  EXPECT_EQ(BE16(b, at + 16), 5u);
  at += 8 + BE32(b, at + 4);
  ASSERT_EQ(Text4(b, at), "APPL");
  EXPECT_EQ(BE32(b, at + 4), 24u);
  EXPECT_EQ(Text4(b, at + 8), "auFM");
  EXPECT_EQ(BE16(b, at + 12), 1u);
  EXPECT_EQ(BE16(b, at + 14), 1u);
  EXPECT_EQ(b[at + 16], 3);
  // The region refers to its start and end by marker id, 1 and 2, so these must agree with the ids
  // in the MARK chunk.
  EXPECT_EQ(BE16(b, at + 20), 1u);
  EXPECT_EQ(BE16(b, at + 22), 2u);
  at += 8 + 24;
  EXPECT_EQ(Text4(b, at), "SSND");
}

TEST(AiffLayout, RawSamplesAreByteSwappedAndChunksNamedInFileOrder) {
  Scratch s;
  const uint8_t raw[3] = {1, 2, 3};
  const uint8_t payload[3] = {7, 8, 9};
  auto b = Write<Audio::Encode::AIFF::Encoder>(s.Path("w.aif"), Format(1, 3, 44100, false),
                                               [&](Audio::Encode::AIFF::Encoder& e) {
                                                 // Raw input has its low byte first and the file its
                                                 // high byte first, so 1, 2, 3 is stored as 3, 2, 1.
                                                 e.WriteRawInterleaved(1, raw);
                                                 e.WriteApplicationChunk(Audio::Decode::ChunkId("abcd"), payload, 3);
                                                 e.WriteChunk(Audio::Decode::ChunkId("NAME"), payload, 3);
                                               });
  EXPECT_EQ(b[54], 3);
  EXPECT_EQ(b[55], 2);
  EXPECT_EQ(b[56], 1);
  EXPECT_EQ(b[57], 0);
  // The 3 sample bytes and the 8 bytes of offset and block size; the pad at 57 is left out.
  EXPECT_EQ(BE32(b, 42), 3u + 8);
  EXPECT_EQ(Text4(b, 58), "APPL");
  // The 4-byte signature counts as part of the APPL chunk: 4 + 3 = 7, which is odd, so a pad
  // follows at 73. WriteChunk adds no such wrapper and NAME stands as its own chunk.
  EXPECT_EQ(BE32(b, 62), 7u);
  // The signature reads as it is spelled.
  EXPECT_EQ(Text4(b, 66), "abcd");
  EXPECT_EQ(b[73], 0);
  EXPECT_EQ(Text4(b, 74), "NAME");
  EXPECT_EQ(BE32(b, 4), b.size() - 8);
}
