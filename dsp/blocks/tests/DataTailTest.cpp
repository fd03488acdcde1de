/*
 * Checks the sample buffers that keep history between audio blocks, in float and double, planar,
 * single-channel and circular forms. In the linear form a block goes in behind the frames already
 * held, the caller reads from the start of the channel pointers, and Advance or Consume moves what
 * remains to the front; fill counts the held frames and preroll is the history that Advance keeps.
 * In the circular form fill is the next write position. Further tests cover resizing, copying,
 * channel alignment and the saved-state record. Many expected values come from Planar, whose
 * samples encode their own channel and frame.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/kernels/DataTail.h"

// gcc names AddressSanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define TAVRO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in a nested #if because a preprocessor without __has_feature could not
// parse the call, even behind a defined() check on the same line.
#define TAVRO_ASAN 1
#endif
#endif
#ifdef TAVRO_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Planar test signal: channel c, frame i = c * 1000 + i + 1 + base.
struct Planar {
  // Channel 1, frame 2 holds 1003, so a misplaced frame or swapped channel shows in the value. The
  // pointers are taken once data has its final size; resizing data, or copying a Planar, would
  // leave ptrs aimed at the old storage.
  Planar(int channels, int frames, int base = 0) : data(channels, std::vector<float>(frames)) {
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < frames; ++i) data[c][i] = static_cast<float>(c * 1000 + i + 1 + base);
    for (auto& d : data) ptrs.push_back(d.data());
  }
  float** get() { return ptrs.data(); }
  std::vector<std::vector<float>> data;
  std::vector<float*> ptrs;
};

// Reads the storage directly with no check against fill, so tests can look at frames past the fill
// level; first + count must stay within GetTotal().
std::vector<float> Frames(const DSP::DataTail& t, int channel, int first, int count) {
  return std::vector<float>(t.channelPointers[channel] + first, t.channelPointers[channel] + first + count);
}

TEST(DataTail, InitAndInitFilled) {
  DSP::DataTail t;
  t.Init(2, 48000, 8, 3, true);
  // The total is capacity plus preroll, 8 + 3 = 11, and a cleared buffer starts with the preroll
  // counted as filled.
  EXPECT_EQ(3, t.fill);
  EXPECT_EQ(11, t.GetTotal());
  EXPECT_EQ(std::vector<float>(11, 0.0f), Frames(t, 1, 0, 11));
  t.channelPointers[0][5] = 7;
  t.Init(2, 48000, 8, 3, false);  // keeps samples and fill
  EXPECT_EQ(7.0f, t.channelPointers[0][5]);
  t.InitFilled(2, 48000, 8, 3, true);
  EXPECT_EQ(11, t.fill);
  EXPECT_EQ(0.0f, t.channelPointers[0][5]);

  // With zero frames there is no storage, but the pointer table still has its entry.
  DSP::DataTail none(1, 0);
  EXPECT_EQ(nullptr, none.channelPointers[0]);
}

TEST(DataTail, WriteThenAdvanceDelaysByPrerollAcrossBlockSizes) {
  const int preroll = 5;
  DSP::DataTail t(2, 16, preroll);
  t.Reset(0);
  Planar in(2, 200);
  std::vector<float> out0, out1;
  const unsigned sizes[] = {1, 16, 3, 7, 16, 2, 5, 11, 16, 9};
  unsigned pos = 0;
  // One pass over the sizes is 86 frames; the loop stops at 163, inside the 200 frames of input.
  for (int round = 0; pos < 150; ++round) {
    unsigned n = sizes[round % 10];
    t.Write(in.get(), n, static_cast<int>(pos));
    ASSERT_EQ(preroll + static_cast<int>(n), t.fill);
    // The first n frames are the input delayed by preroll: after the 1-frame block the buffer
    // holds 0 0 0 0 1, so the 16-frame block reads 0 0 0 0 1 2 and so on.
    for (unsigned i = 0; i < n; ++i) {
      out0.push_back(t.channelPointers[0][i]);
      out1.push_back(t.channelPointers[1][i]);
    }
    t.Advance(static_cast<int>(n));
    ASSERT_EQ(preroll, t.fill);
    pos += n;
  }
  for (size_t k = 0; k < out0.size(); ++k) {
    float e0 = k < preroll ? 0.0f : in.data[0][k - preroll];
    float e1 = k < preroll ? 0.0f : in.data[1][k - preroll];
    ASSERT_EQ(e0, out0[k]) << k;
    ASSERT_EQ(e1, out1[k]) << k;
  }
}

TEST(DataTail, AdvanceConsumeAndRead) {
  Planar in(1, 20);
  DSP::DataTail t(1, 20, 2);
  t.Reset(0);
  t.Write(in.get(), 10, 0);  // fill 12 > n + preroll
  // Of 0 0 1 2 .. 10 the first 4 frames go, the next 2 (3 and 4) stay as history and the other 6
  // are dropped.
  t.Advance(4);
  EXPECT_EQ(2, t.fill);  // frames beyond n + preroll dropped
  EXPECT_EQ((std::vector<float>{3, 4}), Frames(t, 0, 0, 2));
  t.Advance(1);  // fill < n + preroll keeps fill - n
  EXPECT_EQ(1, t.fill);
  EXPECT_EQ(4.0f, t.channelPointers[0][0]);

  t.Write(in.get(), 5, 10);
  // The buffer holds 4 11 12 13 14 15 before this; Consume keeps everything left, where Advance
  // would keep 2 frames.
  t.Consume(2);
  EXPECT_EQ(4, t.fill);
  EXPECT_EQ((std::vector<float>{12, 13, 14, 15}), Frames(t, 0, 0, 4));
  std::vector<float> out(6, -1);
  float* o[1] = {out.data()};
  // Copies 3 frames to offset 1 of the output and consumes them.
  t.Read(o, 3, 1);
  EXPECT_EQ((std::vector<float>{-1, 12, 13, 14, -1, -1}), out);
  EXPECT_EQ(1, t.fill);
  t.Consume(100);
  EXPECT_EQ(0, t.fill);
  t.Consume(3);
  EXPECT_EQ(0, t.fill);

  // Fills the entire storage of 22 frames, not just the preroll; ClearPreroll then zeroes the
  // first 2 frames and leaves the third.
  t.Reset(0.5f);
  EXPECT_EQ(2, t.fill);
  EXPECT_EQ(0.5f, t.channelPointers[0][21]);
  t.ClearPreroll();
  EXPECT_EQ((std::vector<float>{0, 0, 0.5f}), Frames(t, 0, 0, 3));
  float** p = t.GetChannelPointers(3);
  EXPECT_EQ(t.channelPointers[0] + 3, p[0]);
}

TEST(DataTail, CircularWriteAndRead) {
  DSP::DataTailCirc t(2, 8);
  Planar in(2, 20);
  t.WriteCirc(in.get(), 20, 0);  // longer than the ring: the last 8 frames
  EXPECT_EQ(8, t.fill);
  EXPECT_EQ((std::vector<float>{13, 14, 15, 16, 17, 18, 19, 20}), Frames(t, 0, 0, 8));
  t.WriteCirc(in.get(), 3, 0);  // full ring: the block goes to the start
  EXPECT_EQ(3, t.fill);
  EXPECT_EQ((std::vector<float>{1, 2, 3, 16}), Frames(t, 0, 0, 4));
  t.WriteCirc(in.get(), 7, 10);  // wraps: 5 at the end, 2 at the start
  EXPECT_EQ(2, t.fill);
  EXPECT_EQ((std::vector<float>{16, 17, 3, 11, 12, 13, 14, 15}), Frames(t, 0, 0, 8));

  // The 6 frames written last, in order, crossing the end of the storage.
  std::vector<float> a(8, 0), b(8, 0);
  float* out[2] = {a.data(), b.data()};
  // fill is 2, so an offset of -6 starts at 2 - 6 + 8 = 4 and reads positions 4 to 7, then 0 and
  // 1. The samples land at output offset 1, and channel -1 means both channels.
  t.ReadCirc(out, 6, -6, 1, -1);
  EXPECT_EQ((std::vector<float>{0, 12, 13, 14, 15, 16, 17, 0}), a);
  EXPECT_EQ(1012.0f, b[1]);
  std::vector<float> c(8, 0), d(8, 0);
  float* only[2] = {c.data(), d.data()};
  // Selecting channel 1 writes to that channel's own output pointer and leaves the other alone.
  t.ReadCirc(only, 2, -2, 0, 1);
  EXPECT_EQ(std::vector<float>(8, 0), c);
  EXPECT_EQ(1016.0f, d[0]);
  EXPECT_EQ(1017.0f, d[1]);
  // 2 + 14 = 16, which is position 0 in a ring of 8.
  t.ReadCirc(only, 2, 14, 0, 1);  // positions reduce modulo the total
  EXPECT_EQ(1016.0f, d[0]);
}

TEST(DataTail, SetCapacityAndSetPreroll) {
  DSP::DataTail t(1, 4);
  // A request for 0 frames is raised to 1.
  t.SetCapacity(0);
  EXPECT_EQ(1, t.capacity);
  EXPECT_EQ(1, t.GetTotal());

  Planar in(1, 10);
  DSP::DataTail h(1, 6, 3);
  h.Reset(0);
  h.Write(in.get(), 3, 0);
  h.Advance(3);  // history now 1, 2, 3
  // Growing carries the 3 held frames across; the frame behind them reads 0 afterwards.
  h.SetCapacity(10);
  EXPECT_EQ(13, h.GetTotal());
  EXPECT_EQ(3, h.fill);
  EXPECT_EQ((std::vector<float>{1, 2, 3, 0}), Frames(h, 0, 0, 4));

  h.Write(in.get(), 2, 5);  // 1 2 3 6 7
  h.SetPreroll(5);          // two zeros in front
  EXPECT_EQ(7, h.fill);
  EXPECT_EQ((std::vector<float>{0, 0, 1, 2, 3, 6, 7}), Frames(h, 0, 0, 7));
  h.SetPreroll(2);  // three frames dropped from the front
  EXPECT_EQ(4, h.fill);
  EXPECT_EQ((std::vector<float>{2, 3, 6, 7}), Frames(h, 0, 0, 4));
  h.SetPreroll(0);
  EXPECT_EQ(2, h.fill);
  // Drains the buffer, so that the last SetPreroll has to drop 1 frame from a fill of 0 and must
  // not take it negative.
  h.Consume(2);
  h.SetPreroll(1);
  h.Consume(1);
  h.SetPreroll(0);  // held fewer frames than dropped
  EXPECT_EQ(0, h.fill);
}

TEST(DataTail, CopiesHoldFilledFramesOrTheWholeRing) {
  Planar in(2, 6);
  DSP::DataTail t(2, 6);
  t.Write(in.get(), 3, 0);
  t.channelPointers[0][5] = 99;  // beyond the fill level
  DSP::DataTail copy(t);
  EXPECT_EQ(3, copy.fill);
  EXPECT_EQ((std::vector<float>{1, 2, 3}), Frames(copy, 0, 0, 3));
  // Only the 3 filled frames are copied, so the 99 is not carried over.
  EXPECT_EQ(0.0f, copy.channelPointers[0][5]);
  EXPECT_NE(t.channelPointers[0], copy.channelPointers[0]);

  DSP::DataTailCirc ring(2, 6);
  ring.Write(in.get(), 3, 0);
  // In a ring the frames past fill can be older samples still due to be read, so a copy needs the
  // whole storage.
  ring.channelPointers[1][5] = 99;
  DSP::DataTailCirc ringCopy;
  ringCopy = ring;
  EXPECT_EQ(3, ringCopy.fill);
  EXPECT_EQ(99.0f, ringCopy.channelPointers[1][5]);
  ringCopy = ringCopy;
  EXPECT_EQ(99.0f, ringCopy.channelPointers[1][5]);
}

TEST(DataTail, StorageIsKeptForFewerChannelsExceptInTheTemplates) {
  DSP::DataTail t(4, 100);
  // Storage for four channels stays allocated, while channelPointers shows only the active one.
  t.Init(1, 0, 10, 0, true);
  EXPECT_EQ(4u, t.channelStorage.size());
  EXPECT_EQ(1u, t.channelPointers.size());
  EXPECT_GE(t.GetAllocatedFrames(), 100u);

  DSP::DataTailT<float> f(4, 100);
  f.Init(1, 0, 10, 0, true);
  EXPECT_EQ(1u, f.channelStorage.size());

  DSP::DataTail r;
  r.SetNumChannels(3, 512);
  EXPECT_EQ(3u, r.channelStorage.size());
  EXPECT_NE(nullptr, r.channelPointers[2]);
  EXPECT_EQ(0, r.numChannels);
  const float* before = r.channelStorage[2].data();
  // 500 frames plus a preroll of 12 is exactly the 512 reserved.
  r.Init(3, 44100, 500, 12, true);
  EXPECT_EQ(before, r.channelPointers[2]);  // reserved: no reallocation
}

// Every channel starts on a cache line (64 bytes), whatever the sizes, in
// both precisions and after growing: kernels lay out their taps by where the
// input lies within a vector.
TEST(DataTail, ChannelsStartOnACacheLine) {
  std::vector<std::vector<char>> spacers;
  for (int frames : {1, 3, 7, 13, 100, 509, 1031}) {
    SCOPED_TRACE(frames);
    // Kept alive to the end of the test, these odd-sized blocks shift later heap addresses, so
    // alignment is less likely to come out right by chance.
    spacers.emplace_back(size_t(frames % 48 + 1));
    DSP::DataTailT<float> f;
    f.Init(3, 48000, frames, frames % 5, true);
    DSP::DataTailT<double> d;
    d.Init(2, 48000, frames, frames % 7, true);
    for (float* p : f.channelPointers) EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 64);
    for (double* p : d.channelPointers) EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 64);
    d.SetCapacity(3 * frames + 17);
    for (double* p : d.channelPointers) EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 64);
  }
}

#ifdef TAVRO_ASAN
// A channel's block ends at its last frame: the address sanitizer flags the
// first element written past it, whatever the frame count and precision.
TEST(DataTail, ChannelsEndAtTheirLastFrameUnderTheSanitizer) {
  for (int frames : {1, 3, 15, 16, 17, 100, 1031}) {
    SCOPED_TRACE(frames);
    DSP::DataTailT<float> f;
    f.Init(3, 48000, frames, 2, true);
    for (float* p : f.channelPointers) {
      // With a preroll of 2 the last frame is at index frames + 1.
      EXPECT_FALSE(__asan_address_is_poisoned(p + frames + 1));
      EXPECT_TRUE(__asan_address_is_poisoned(p + frames + 2));
    }
    DSP::DataTailT<double> d;
    d.Init(2, 48000, frames, 0, true);
    for (double* p : d.channelPointers) {
      EXPECT_FALSE(__asan_address_is_poisoned(p + frames - 1));
      EXPECT_TRUE(__asan_address_is_poisoned(p + frames));
    }
    // The table of channel pointers must end just as tightly.
    EXPECT_TRUE(__asan_address_is_poisoned(d.channelPointers.data() + d.channelPointers.size()));
  }
}
#endif

TEST(DataTail, DoubleTemplateDelays) {
  DSP::DataTailT<double> t(1, 4, 2);
  t.Reset(0);
  const double in[] = {1, 2, 3, 4};
  const double* p[1] = {in};
  t.Write(p, 4, 0);
  EXPECT_EQ(6, t.fill);
  EXPECT_EQ(0.0, t.channelPointers[0][1]);
  EXPECT_EQ(1.0, t.channelPointers[0][2]);
  // The buffer is 0 0 1 2 3 4; Advance keeps the last two, 3 and 4.
  t.Advance(4);
  EXPECT_EQ(2, t.fill);
  EXPECT_EQ(3.0, t.channelPointers[0][0]);
  DSP::DataTailT<double> copy(t);
  EXPECT_EQ(4.0, copy.channelPointers[0][1]);
  copy.SetCapacity(8);
  EXPECT_EQ(10, copy.GetTotal());
  EXPECT_EQ(3.0, copy.channelPointers[0][0]);
}

TEST(DataTail1D, OneChannelOperations) {
  DSP::DataTail1D t(4);
  EXPECT_EQ(0, t.fill);
  EXPECT_EQ(4u, t.data.size());
  t.Init(3, 2, true);
  EXPECT_EQ(5u, t.data.size());
  EXPECT_EQ(2, t.fill);
  const float in[] = {1, 2, 3};
  t.Write(in, 3, 0);
  t.Advance(3);
  EXPECT_EQ(2, t.fill);
  EXPECT_EQ(2.0f, t.data[0]);
  EXPECT_EQ(3.0f, t.data[1]);
  t.data[4] = 9;
  DSP::DataTail1D copy(t);
  EXPECT_EQ(9.0f, copy.data[4]);  // every frame is copied
  t.Consume(1);
  EXPECT_EQ(1, t.fill);
  // The total becomes 6 + 2 = 8, and fill, which is 1 after Consume, comes back as 2, the preroll.
  t.SetCapacity(6);
  EXPECT_EQ(8u, t.data.size());
  EXPECT_EQ(3.0f, t.data[0]);
  EXPECT_EQ(2, t.fill);
  DSP::DataTail1D r;
  r.Reserve(64);
  EXPECT_GE(r.data.capacity(), 64u);
  EXPECT_EQ(1u, r.data.size());
}

// Builds a state record by hand: four 32-bit integers in native byte order, then extraBytes of
// zero samples. No field is checked, so malformed headers can be made.
std::vector<uint8_t> Header(int32_t channels, int32_t rate, int32_t total, int32_t fill, size_t extraBytes) {
  std::vector<uint8_t> b(16 + extraBytes, 0);
  std::memcpy(&b[0], &channels, 4);
  std::memcpy(&b[4], &rate, 4);
  std::memcpy(&b[8], &total, 4);
  std::memcpy(&b[12], &fill, 4);
  return b;
}

TEST(DataTailState, SaveAndLoadRoundTrip) {
  Planar in(2, 5);
  DSP::DataTail t(2, 3, 2);
  t.sampleRate = 96000;
  t.Write(in.get(), 2, 0);
  ASSERT_EQ(4, t.fill);
  std::vector<uint8_t> buf(t.GetStateSize());
  // 16 header bytes plus 2 channels of 3 + 2 frames at 4 bytes each make 56.
  ASSERT_EQ(16u + 2 * 5 * 4, buf.size());
  ASSERT_EQ(buf.size(), t.SaveState(buf.data(), static_cast<unsigned>(buf.size())));

  DSP::DataTail loaded;
  EXPECT_EQ(buf.size(), loaded.LoadState(buf.data(), static_cast<unsigned>(buf.size())));
  EXPECT_EQ(2, loaded.numChannels);
  EXPECT_EQ(96000, loaded.sampleRate);
  // The total comes back but not its split, so 3 + 2 loads as a capacity of 5 with no preroll.
  EXPECT_EQ(0, loaded.preroll);
  EXPECT_EQ(5, loaded.capacity);
  EXPECT_EQ(4, loaded.fill);
  EXPECT_EQ(Frames(t, 1, 0, 5), Frames(loaded, 1, 0, 5));

  uint8_t small[15];
  EXPECT_EQ(0u, t.SaveState(small, sizeof small));
  // A buffer too small for every sample takes as many per channel as fit.
  std::vector<uint8_t> part(16 + 2 * 4 * 2 + 3);
  // 35 bytes leave 19 for samples, room for two floats in each of the two channels, so 16 are used
  // and 3 stay unwritten.
  EXPECT_EQ(16u + 16u, t.SaveState(part.data(), static_cast<unsigned>(part.size())));
}

TEST(DataTailState, LoadRefusesMalformedRecords) {
  // The record with 65537 channels carries its full sample data, so only a channel limit can
  // refuse it. The last one names 65536 * 1000000000 samples, a count far beyond 32 bits, and has
  // to be refused before storage is sized from it.
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
  } cases[] = {
      {"shorter than the header", std::vector<uint8_t>(15, 0)},
      {"no channels", Header(0, 48000, 4, 0, 64)},
      {"negative channels", Header(-1, 48000, 4, 0, 64)},
      {"too many channels", Header(65537, 48000, 1, 0, 65537 * 4)},
      {"no frames", Header(1, 48000, 0, 0, 64)},
      {"too many frames", Header(1, 48000, 1000000001, 0, 64)},
      {"fill beyond the frames", Header(1, 48000, 4, 5, 16)},
      {"negative fill", Header(1, 48000, 4, -1, 16)},
      {"samples missing", Header(2, 48000, 4, 0, 2 * 4 * 4 - 1)},
      {"huge header, few bytes", Header(65536, 48000, 1000000000, 0, 64)},
  };
  for (const Case& c : cases) {
    // A failed load must leave the existing tail untouched, marker sample included.
    DSP::DataTail t(1, 2, 1);
    t.channelPointers[0][1] = 5;
    EXPECT_EQ(0u, t.LoadState(c.record.data(), static_cast<unsigned>(c.record.size()))) << c.what;
    EXPECT_EQ(1, t.numChannels) << c.what;
    EXPECT_EQ(1, t.preroll) << c.what;
    EXPECT_EQ(5.0f, t.channelPointers[0][1]) << c.what;
  }
  // A fill equal to the total is the largest valid value.
  std::vector<uint8_t> ok = Header(1, 48000, 4, 4, 16);
  DSP::DataTail t;
  EXPECT_EQ(32u, t.LoadState(ok.data(), static_cast<unsigned>(ok.size())));
  EXPECT_EQ(4, t.fill);
}

}  // namespace
