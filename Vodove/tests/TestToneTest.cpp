#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "Vodove/TestTone.h"
#include "tests/support/HeapCounter.h"

namespace {

using Vodove::TestToneGenerator;

struct Block {
  Block(unsigned channels, unsigned frames, float fill = 7.0f)
      : data(channels, std::vector<float>(frames, fill)), pointers(channels) {
    for (unsigned c = 0; c < channels; ++c) pointers[c] = data[c].data();
  }
  std::vector<std::vector<float>> data;
  std::vector<float*> pointers;
  float* const* get() { return pointers.data(); }
};

double MaxAbs(const std::vector<float>& v, size_t from = 0, size_t to = SIZE_MAX) {
  double m = 0;
  for (size_t i = from; i < std::min(to, v.size()); ++i) m = std::max(m, std::fabs(double(v[i])));
  return m;
}

TEST(TestToneGenerator, GainFromLevel) {
  EXPECT_EQ(0.0f, TestToneGenerator::GainFromLevel(-400.5f));
  EXPECT_NEAR(0.2512, TestToneGenerator::GainFromLevel(-12.0f), 0.00005);
  EXPECT_NEAR(1.0, TestToneGenerator::GainFromLevel(0.0f), 1e-6);
  EXPECT_NEAR(std::pow(10.0, 6.0 / 20.0), TestToneGenerator::GainFromLevel(6.0f), 1e-5);
  TestToneGenerator g;
  EXPECT_NEAR(0.2512, g.GetGain(), 0.00005);  // made at -12 dB
}

TEST(TestToneGenerator, FrequencyOfEachType) {
  const struct {
    int type;
    float frequency;
  } cases[] = {{0, 0}, {1, 261.625f}, {2, 440}, {3, 1000}, {4, 2000}, {5, 123.5f}, {6, 0}, {7, 0}, {8, 0}, {9, 0}};
  TestToneGenerator g;
  for (auto c : cases) {
    g.SetTone(c.type, -12, 123.5f);
    EXPECT_EQ(c.frequency, g.GetFrequency()) << c.type;
  }
}

// The sine against the closed form, across block boundaries, in every output.
TEST(TestToneGenerator, SineIsContinuousAcrossBlocks) {
  TestToneGenerator g;
  g.SetTone(3, 0.0f, 0);
  const double rate = 48000;
  for (unsigned b = 0; b < 3; ++b) {
    Block out(2, 300);
    g.Render(2, 300, out.get(), false, false, rate);
    for (unsigned i = 0; i < 300; ++i) {
      const double expected = std::sin(2 * M_PI * 1000.0 * (b * 300 + i) / rate);
      ASSERT_NEAR(expected, out.data[0][i], 2e-5) << b << " " << i;
      ASSERT_EQ(out.data[0][i], out.data[1][i]);
    }
  }
}

TEST(TestToneGenerator, SineAtOrAboveNyquistIsSilent) {
  for (float f : {22050.0f, 30000.0f}) {
    TestToneGenerator g;
    g.SetTone(5, 0.0f, f);
    Block out(2, 256);
    g.Render(2, 256, out.get(), false, false, 44100);
    EXPECT_EQ(0.0, MaxAbs(out.data[0])) << f;
    EXPECT_EQ(0.0, MaxAbs(out.data[1])) << f;
  }
  TestToneGenerator g;
  g.SetTone(5, 0.0f, 22000.0f);
  Block out(1, 256);
  g.Render(1, 256, out.get(), false, false, 44100);
  EXPECT_GT(MaxAbs(out.data[0]), 0.5);
}

// A level change ramps linearly over the next block; after Reset the first
// block holds the new gain throughout.
TEST(TestToneGenerator, LevelChangeRampsOverOneBlock) {
  const double rate = 44100;
  const unsigned n = 128;
  TestToneGenerator g;
  g.SetTone(2, -6.0f, 0);
  Block first(1, n);
  g.Render(1, n, first.get(), false, false, rate);
  g.SetTone(2, 0.0f, 0);
  Block second(1, n);
  g.Render(1, n, second.get(), false, false, rate);
  const double g0 = TestToneGenerator::GainFromLevel(-6.0f), g1 = 1.0;
  for (unsigned i = 0; i < n; ++i) {
    const double s = std::sin(2 * M_PI * 440.0 * (n + i) / rate);
    const double m = g0 + (g1 - g0) * (i + 0.5) / n;
    ASSERT_NEAR(m * s, second.data[0][i], 2e-5) << i;
  }

  g.Reset();
  g.SetTone(2, -20.0f, 0);
  Block third(1, n);
  g.Render(1, n, third.get(), false, false, rate);
  const double m = TestToneGenerator::GainFromLevel(-20.0f);
  for (unsigned i = 0; i < n; ++i) ASSERT_NEAR(m * std::sin(2 * M_PI * 440.0 * i / rate), third.data[0][i], 2e-5);
}

TEST(TestToneGenerator, FadesOverFiveMilliseconds) {
  struct Case {
    unsigned frames;
    unsigned F;
  } cases[] = {{512, 221}, {100, 100}};
  for (auto c : cases) {
    TestToneGenerator g;
    g.SetTone(3, 0.0f, 0);
    Block plain(1, c.frames), out(1, c.frames);
    g.Render(1, c.frames, plain.get(), false, false, 44100);
    g.Reset();
    g.Render(1, c.frames, out.get(), false, true, 44100);
    for (unsigned i = 0; i < c.frames; ++i) {
      const double w = 0.5 + 0.5 * std::cos(std::min(M_PI, M_PI * (i + 0.5) / c.F));
      ASSERT_NEAR(plain.data[0][i] * w, out.data[0][i], 1e-6) << c.frames << " " << i;
      if (i >= c.F) { ASSERT_EQ(0.0f, out.data[0][i]) << i; }
    }
    g.Reset();
    Block in(1, c.frames);
    g.Render(1, c.frames, in.get(), true, false, 44100);
    for (unsigned i = 0; i < c.frames; ++i) {
      const double w = i < c.F ? 0.5 - 0.5 * std::cos(M_PI * (i + 0.5) / c.F) : 1.0;
      ASSERT_NEAR(plain.data[0][i] * w, in.data[0][i], 1e-6) << c.frames << " " << i;
    }
  }
}

TEST(TestToneGenerator, SampleTypesWithoutSampleAndUnknownTypesAreSilent) {
  for (int type : {0, 8, 9, -1}) {
    TestToneGenerator g;
    g.SetTone(type, 0.0f, 0);
    Block out(3, 64);
    g.Render(3, 64, out.get(), false, false, 44100);
    for (auto& ch : out.data) EXPECT_EQ(0.0, MaxAbs(ch)) << type;
  }
}

TEST(TestToneGenerator, NoiseStaysInRangeAndDiffersPerOutputForWhite) {
  TestToneGenerator g;
  g.SetTone(7, 0.0f, 0);
  Block white(2, 4096);
  g.Render(2, 4096, white.get(), false, false, 44100);
  EXPECT_LE(MaxAbs(white.data[0]), 1.0);
  EXPECT_GT(MaxAbs(white.data[0]), 0.5);
  EXPECT_NE(white.data[0], white.data[1]);

  g.SetTone(6, 0.0f, 0);
  g.Reset();
  Block pink(2, 4096);
  g.Render(2, 4096, pink.get(), false, false, 44100);
  EXPECT_EQ(pink.data[0], pink.data[1]);
  EXPECT_GT(MaxAbs(pink.data[0]), 0.01);
  EXPECT_LT(MaxAbs(pink.data[0]), 1.0);
}

// A loaded sample is prepared once per rate, on the UI side: two-channel, the
// left on output 0 then the right on output 1 (type 0), or channel k on
// output k (type 8). Until it is prepared for the rendered rate it is silent
// and rendering touches no heap.
TEST(TestToneGenerator, LoadedSample) {
  std::vector<int16_t> left(2000), right(1500);
  for (size_t i = 0; i < left.size(); ++i) left[i] = int16_t(16384 * std::sin(2 * M_PI * 300 * i / 44100.0));
  for (size_t i = 0; i < right.size(); ++i) right[i] = int16_t(8192 * std::sin(2 * M_PI * 500 * i / 44100.0));
  TestToneGenerator g;
  g.SetSample(unsigned(left.size()), left.data(), unsigned(right.size()), right.data());
  g.SetTone(0, 0.0f, 0);

  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  Block silent(2, 4002);
  TestSupport::HeapCounter::Begin();
  g.Render(2, 4002, silent.get(), false, false, 48000);
  EXPECT_EQ(0u, TestSupport::HeapCounter::End()) << "a new rate is prepared off the rendering side";
  EXPECT_EQ(0, g.GetPreparedRate());
  EXPECT_EQ(0.0, MaxAbs(silent.data[0]));
  EXPECT_EQ(0.0, MaxAbs(silent.data[1]));
  g.Service();
  g.Reset();  // count from the sample's start again
  Block out(2, 4002);
  g.Render(2, 4002, out.get(), false, false, 48000);
  EXPECT_EQ(48000, g.GetPreparedRate());
  const unsigned L = unsigned(std::lround(2000 * 48000.0 / 44100)) + 1;
  ASSERT_EQ(L, g.GetPreparedLength());
  // Output 0 carries the left channel for L frames, output 1 is untouched
  // meanwhile, then the roles swap.
  EXPECT_GT(MaxAbs(out.data[0], 0, L), 0.3);
  EXPECT_EQ(7.0, MaxAbs(out.data[1], 0, L));
  EXPECT_EQ(7.0, MaxAbs(out.data[0], L, 2 * L));
  EXPECT_GT(MaxAbs(out.data[1], L, 2 * L), 0.15);
  EXPECT_LT(MaxAbs(out.data[1], L, 2 * L), 0.3);

  // Same rate again: no new preparation, so no heap use.
  g.SetTone(8, 0.0f, 0);
  Block two(2, 512);
  TestSupport::HeapCounter::Begin();
  g.Render(2, 512, two.get(), false, false, 48000);
  EXPECT_EQ(0u, TestSupport::HeapCounter::End());
  EXPECT_GT(MaxAbs(two.data[0]), 0.3);
  EXPECT_GT(MaxAbs(two.data[1]), 0.1);

  // A new rate prepares it again; 16-bit samples become value * 2^-15.
  Block three(2, 512);
  TestSupport::HeapCounter::Begin();
  g.Render(2, 512, three.get(), false, false, 44100);
  EXPECT_EQ(0u, TestSupport::HeapCounter::End());
  EXPECT_EQ(0.0, MaxAbs(three.data[0])) << "silent while prepared for another rate";
  g.Service();
  g.Service();  // once per rate
  g.Render(2, 512, three.get(), false, false, 44100);
  EXPECT_EQ(44100, g.GetPreparedRate());
  EXPECT_EQ(2001u, g.GetPreparedLength());
}

// A new sample at the rate already prepared is prepared again: the old
// sample's audio is not played on.
TEST(TestToneGenerator, ANewSampleReplacesThePreparedOne) {
  std::vector<int16_t> loud(1000, 16384), quiet(1000, 1024);
  TestToneGenerator g;
  g.SetTone(8, 0.0f, 0);
  g.SetSample(1000, loud.data(), 1000, loud.data());
  Block first(2, 512);
  g.Render(2, 512, first.get(), false, false, 44100);
  g.Service();
  g.Render(2, 512, first.get(), false, false, 44100);
  g.SetSample(1000, quiet.data(), 1000, quiet.data());
  Block second(2, 512);
  g.Render(2, 512, second.get(), false, false, 44100);
  EXPECT_NEAR(0.5, MaxAbs(first.data[0], 100, 400), 0.05);
  EXPECT_NEAR(1024.0 / 32768, MaxAbs(second.data[0], 100, 400), 0.01);
}

TEST(TestToneGenerator, RenderDoesNotUseTheHeap) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  TestToneGenerator g;
  Block out(2, 512);
  for (int type : {1, 5, 6, 7, 9}) {
    g.SetTone(type, -3.0f, 700);
    TestSupport::HeapCounter::Begin();
    g.Render(2, 512, out.get(), true, true, 96000);
    EXPECT_EQ(0u, TestSupport::HeapCounter::End()) << type;
  }
}

// Samples handed over on one thread while another renders: the rendering side
// takes each new source without the heap, never reads a source half replaced
// (output 1 is exactly twice output 0 for every source) nor samples the caller
// has freed, and ends on the last source handed over.
TEST(TestToneGenerator, SamplesReplacedWhileRendering) {
  ASSERT_TRUE(TestSupport::HeapCounter::Active());
  constexpr unsigned kFrames = 512;
  constexpr int kSwaps = 300;
  TestToneGenerator g;
  g.SetTone(8, 0.0f, 0);
  std::atomic<bool> swapping{true};
  std::atomic<int> lastValue{0};
  unsigned heapCalls = 0, blocks = 0, mismatches = 0;
  std::thread render([&] {
    Block out(2, kFrames);
    g.Render(2, kFrames, out.get(), false, false, 48000);  // the rate the UI side prepares for
    TestSupport::HeapCounter::Begin();
    while (swapping.load() || blocks < 4) {
      g.Render(2, kFrames, out.get(), false, false, 48000);
      for (unsigned i = 0; i < kFrames; ++i)
        if (out.data[1][i] != 2.0f * out.data[0][i]) ++mismatches;
      ++blocks;
    }
    heapCalls = TestSupport::HeapCounter::End();
  });
  for (int k = 0; k < kSwaps; ++k) {
    const int v = 1000 + 37 * k;
    auto left = std::make_unique<std::vector<int16_t>>(4800, int16_t(v));
    auto right = std::make_unique<std::vector<int16_t>>(4800, int16_t(2 * v));
    g.SetSample(4800, left->data(), 4800, right->data());
    lastValue = v;
    // The caller's samples go at once.
    left.reset();
    right.reset();
    if (k % 8 == 0) std::this_thread::yield();
  }
  // The rendering side has taken the last source once its block count moved.
  swapping = false;
  render.join();

  EXPECT_EQ(0u, heapCalls);
  EXPECT_EQ(0u, mismatches);
  Block last(2, kFrames);
  g.Render(2, kFrames, last.get(), false, false, 48000);
  std::vector<float> sorted = last.data[0];
  std::nth_element(sorted.begin(), sorted.begin() + kFrames / 2, sorted.end());
  EXPECT_NEAR(lastValue / 32768.0, sorted[kFrames / 2], 0.02 * lastValue / 32768.0);
  g.CollectReplaced();
}

}  // namespace
