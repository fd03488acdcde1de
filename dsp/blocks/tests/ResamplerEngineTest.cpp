#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

#include "BlocksTestSupport.h"
#include "ConverterReferenceSignals.h"
#include "dsp/blocks/ConverterPrototype.h"
#include "dsp/blocks/ResamplerEngine.h"
#include "dsp/kernels/Windows.h"

namespace {

using TsResampler::FilterParams;
using TsResampler::ResamplerEngine;
using TsResampler::TsResamplerImpl;

FilterParams Defaults() { return TsResampler::GetDefaultFilterParams(); }

FilterParams WithZeroCrossings(unsigned zc) {
  FilterParams p = Defaults();
  p.zeroCrossings = zc;
  return p;
}

// Runs `input` (one channel) through the converter block by block, in double
// precision or in float blocks (input rounded to float), and returns
// everything it produced.
std::vector<double> Convert(TsResamplerImpl& r, const std::vector<double>& input, bool fixedInput,
                            bool floatBlocks = false) {
  const unsigned B = r.GetBlockSize();
  std::vector<double> out, block(r.GetMaxCount() + B), produced(r.GetMaxCount() + B);
  std::vector<float> fblock(block.size()), fproduced(produced.size());
  size_t pos = 0;
  for (;;) {
    const unsigned n = r.GetCount(0);
    const unsigned need = fixedInput ? B : n;
    if (pos + need > input.size()) break;
    const unsigned made = fixedInput ? n : B;
    if (floatBlocks) {
      for (unsigned i = 0; i < need; ++i) fblock[i] = float(input[pos + i]);
      const float* in = fblock.data();
      float* o = fproduced.data();
      r.ProcessFloat(&in, &o);
      out.insert(out.end(), fproduced.begin(), fproduced.begin() + made);
    } else {
      std::copy(input.begin() + pos, input.begin() + pos + need, block.begin());
      const double* in = block.data();
      double* o = produced.data();
      r.ProcessDouble(&in, &o);
      out.insert(out.end(), produced.begin(), produced.begin() + made);
    }
    pos += need;
  }
  return out;
}

// Amplitude of the component at `cycles` per sample in x[from, from + n),
// under a Kaiser window of high sidelobe rejection.
double Amplitude(const std::vector<double>& x, size_t from, size_t n, double cycles) {
  std::vector<double> w(n, 1.0);
  DSP::ApplyKaiserWindow(w.data(), int(n), 2, 24.0);
  double re = 0.0, im = 0.0, sum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    re += w[i] * x[from + i] * std::cos(2 * M_PI * cycles * double(i));
    im += w[i] * x[from + i] * std::sin(2 * M_PI * cycles * double(i));
    sum += w[i];
  }
  return 2.0 * std::hypot(re, im) / sum;
}

// While it lives, converters are made in the forms they had before the
// prefiltered one (for tests of those forms at its rates).
struct PrefilterAllowed {
  explicit PrefilterAllowed(bool allowed) { TsResamplerImpl::AllowPrefilter(allowed); }
  ~PrefilterAllowed() { TsResamplerImpl::AllowPrefilter(true); }
};

std::vector<double> Sine(size_t n, double cycles, double amplitude) {
  std::vector<double> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = amplitude * std::sin(2 * M_PI * cycles * double(i));
  return x;
}

TEST(ResamplerEngine, CreateRefusesOutOfRange) {
  ResamplerEngine* untouched = reinterpret_cast<ResamplerEngine*>(0x1);
  ResamplerEngine::Create(0, nullptr, 44100, 48000, 2, TsResampler::FixedOutput, 512, Defaults());
  EXPECT_EQ(reinterpret_cast<ResamplerEngine*>(0x1), untouched);

  struct Case {
    const char* what;
    unsigned inRate, outRate;
    FilterParams p;
    bool accepted;
  } cases[] = {
      {"defaults", 44100, 48000, Defaults(), true},
      {"in rate 0", 0, 48000, Defaults(), false},
      {"out rate 0", 44100, 0, Defaults(), false},
      {"attenuation 49.9", 44100, 48000, {60, 500000, 1.0f, 49.9f, 1.0f}, false},
      {"attenuation 200", 44100, 48000, {60, 500000, 1.0f, 200.0f, 1.0f}, true},
      {"cutoff 2.01", 44100, 48000, {60, 500000, 2.01f, 175.0f, 1.0f}, false},
      {"cutoff 0.49", 44100, 48000, {60, 500000, 0.49f, 175.0f, 1.0f}, false},
      {"max coefficients 9999", 44100, 48000, {60, 9999, 1.0f, 175.0f, 1.0f}, false},
      {"max coefficients 2000001", 44100, 48000, {60, 2000001, 1.0f, 175.0f, 1.0f}, false},
      {"zero crossings 4001", 44100, 48000, {4001, 500000, 1.0f, 175.0f, 1.0f}, false},
      {"preringing 1.01", 44100, 48000, {60, 500000, 1.0f, 175.0f, 1.01f}, false},
      {"preringing NaN", 44100, 48000, {60, 500000, 1.0f, 175.0f, NAN}, false},
  };
  for (const Case& c : cases) {
    ResamplerEngine* r = reinterpret_cast<ResamplerEngine*>(0x1);
    ResamplerEngine::Create(0, &r, c.inRate, c.outRate, 1, TsResampler::FixedOutput, 64, c.p);
    EXPECT_EQ(c.accepted, r != nullptr) << c.what;
    ResamplerEngine::Destroy(r);
  }
  ResamplerEngine::Destroy(nullptr);
}

TEST(ResamplerEngine, FilterParamPresets) {
  const FilterParams d = Defaults();
  EXPECT_EQ(60u, d.zeroCrossings);
  EXPECT_EQ(500000u, d.maxCoefficients);
  EXPECT_EQ(1.0f, d.cutoff);
  EXPECT_EQ(175.0f, d.attenuationDb);
  EXPECT_EQ(1.0f, d.preringing);
  struct Case {
    float quality;
    unsigned zeroCrossings;
    float attenuation;
  } cases[] = {{0.7f, 176, 170.0f}, {-1.0f, 0, 100.0f}, {2.0f, 300, 200.0f}, {1.0f, 300, 200.0f}};
  for (const Case& c : cases) {
    const FilterParams p = TsResampler::ComputeFilterParams(c.quality);
    EXPECT_EQ(c.zeroCrossings, p.zeroCrossings) << c.quality;
    EXPECT_FLOAT_EQ(c.attenuation, p.attenuationDb) << c.quality;
    EXPECT_EQ(500000u, p.maxCoefficients);
  }
}

TEST(ResamplerEngine, RatiosTablesAndLatency) {
  struct Case {
    unsigned inRate, outRate;
    bool fixedInput;
    unsigned block, zeroCrossings;
    unsigned L, M, T, latency, initialPhase;
    size_t tableSize;
    uint64_t tableSum;
    std::vector<unsigned> prefix;
  } cases[] = {
      {44100, 48000, false, 512, 60, 160, 147, 124, 67, 71, 160, 75264, {470, 471, 470, 471, 470, 470, 471, 470}},
      {96000, 48000, false, 512, 60, 1, 2, 244, 61, 0, 1, 1024, {1024}},
      {48000, 44100, false, 512, 60, 147, 160, 136, 63, 63, 147, 81920, {}},
      {44100, 48000, true, 512, 16, 160, 147, 36, 19, 87, 147, 81920, {557, 557, 558}},
  };
  for (const Case& c : cases) {
    TsResamplerImpl r(0, c.inRate, c.outRate, 1, c.fixedInput, c.block, WithZeroCrossings(c.zeroCrossings));
    SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate);
    EXPECT_FALSE(r.IsTwoStage());
    EXPECT_EQ(c.L, r.GetL());
    EXPECT_EQ(c.M, r.GetM());
    EXPECT_EQ(c.T, r.GetTapsPerPhase());
    EXPECT_EQ(c.L, r.GetNumPhases());
    EXPECT_FALSE(r.IsApproximate());
    EXPECT_EQ(c.latency, r.GetLatency());
    EXPECT_EQ(c.initialPhase, r.GetInitialPhase());
    EXPECT_EQ(0u, r.GetInitialPosition());
    const auto& table = r.GetCountTable();
    ASSERT_EQ(c.tableSize, table.size());
    EXPECT_EQ(c.tableSum, std::accumulate(table.begin(), table.end(), uint64_t(0)));
    for (size_t i = 0; i < c.prefix.size(); ++i) EXPECT_EQ(c.prefix[i], table[i]) << i;
    for (unsigned v : table) EXPECT_LE(v, r.GetMaxCount());
    EXPECT_EQ(table[3 % table.size()], r.GetCount(3));
  }
}

TEST(ResamplerEngine, TwoStageStructure) {
  TsResamplerImpl r(0, 44100, 48000, 2, true, 512, Defaults());
  ASSERT_TRUE(r.IsTwoStage());
  const TsResamplerImpl* s = r.GetSecondStage();
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(80u, s->GetL());
  EXPECT_EQ(147u, s->GetM());
  EXPECT_EQ(64u, s->GetTapsPerPhase());
  EXPECT_FLOAT_EQ(124.0f, s->GetExtraDelay());
  EXPECT_EQ(1024u, s->GetBlockSize());
  EXPECT_EQ(85u, r.GetLatency());
  EXPECT_EQ(s->GetMaxCount(), r.GetMaxCount());
  EXPECT_EQ(s->GetCount(0), r.GetCount(0));
  EXPECT_EQ(200.0f, s->GetFilterParams().attenuationDb);
  EXPECT_FLOAT_EQ(1.8375f, s->GetFilterParams().cutoff);
}

// The two-stage form against its plain form: the input zero-stuffed to twice
// its rate and convolved with the whole first-stage filter sample by sample,
// then a second stage of its own. Channels carry different signals; block
// sizes are and are not multiples of the vector width. The default filters
// run both stages as one table; a second stage that only copies and a long
// first filter run the stages one after the other.
TEST(ResamplerEngine, TwoStageMatchesTheStuffedConvolution) {
  const PrefilterAllowed without(false);
  struct Case {
    unsigned inRate, outRate, channels, block, zeroCrossings;
  } cases[] = {{44100, 48000, 1, 512, 60}, {44100, 48000, 2, 67, 60},  {44100, 48000, 6, 256, 60},
               {96000, 44100, 1, 67, 60},  {96000, 44100, 2, 512, 60}, {96000, 44100, 6, 130, 60},
               {44100, 88200, 2, 100, 60}, {44100, 48000, 2, 300, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << ", " << c.channels << " channels, block "
                                    << c.block << ", " << c.zeroCrossings << " zero crossings");
    const FilterParams p = WithZeroCrossings(c.zeroCrossings);
    TsResamplerImpl r(0, c.inRate, c.outRate, c.channels, true, c.block, p);
    ASSERT_TRUE(r.IsTwoStage());
    const TsResamplerImpl* s = r.GetSecondStage();
    TsResamplerImpl plainSecond(0, 2 * c.inRate, c.outRate, c.channels, true, 2 * c.block, s->GetFilterParams(),
                                s->GetExtraDelay());

    const float ratio = std::max(1.0f, float(c.inRate) / float(c.outRate));
    const unsigned f = 2u * unsigned(std::floor(ratio * float(p.zeroCrossings) + 0.5f)) + 4u;
    std::vector<double> v(2 * size_t(r.GetTapsPerPhase()), 0.0);
    TsResampler::DesignPrototype(v, 2 * f, p, 2, 4, 2.0f * float(c.inRate) / float(c.outRate));
    std::reverse(v.begin(), v.end());

    const unsigned blocks = 9000 / c.block + 2, B = c.block;
    std::vector<std::vector<double>> input(c.channels, std::vector<double>(size_t(blocks) * B));
    for (unsigned ch = 0; ch < c.channels; ++ch) {
      BlocksTest::Noise noise(11 + ch);
      for (double& x : input[ch]) x = noise();
    }
    // Stuffed and filtered, whole.
    std::vector<std::vector<double>> filtered(c.channels, std::vector<double>(2 * input[0].size(), 0.0));
    for (unsigned ch = 0; ch < c.channels; ++ch)
      for (size_t n = 0; n < filtered[ch].size(); ++n) {
        double sum = 0.0;
        for (size_t i = n % 2; i < v.size() && i <= n; i += 2) sum += v[i] * input[ch][(n - i) / 2];
        filtered[ch][n] = sum;
      }

    const unsigned room = r.GetMaxCount();
    std::vector<std::vector<double>> got(c.channels, std::vector<double>(room)), want = got;
    std::vector<double*> gp, wp;
    for (auto& g : got) gp.push_back(g.data());
    for (auto& w : want) wp.push_back(w.data());
    double worst = 0.0;
    size_t compared = 0;
    for (unsigned b = 0; b < blocks; ++b) {
      const unsigned n = r.GetCount(0);
      ASSERT_EQ(n, plainSecond.GetCount(0));
      std::vector<const double*> in, stuffedIn;
      for (unsigned ch = 0; ch < c.channels; ++ch) {
        in.push_back(input[ch].data() + size_t(b) * B);
        stuffedIn.push_back(filtered[ch].data() + 2 * size_t(b) * B);
      }
      r.ProcessDouble(in.data(), gp.data());
      plainSecond.ProcessDouble(stuffedIn.data(), wp.data());
      for (unsigned ch = 0; ch < c.channels; ++ch)
        for (unsigned i = 0; i < n; ++i) {
          const double e = std::fabs(got[ch][i] - want[ch][i]) / (std::fabs(want[ch][i]) + 1e-6);
          worst = std::max(worst, e);
          ++compared;
        }
    }
    EXPECT_GT(compared, 4000u * c.channels);
    EXPECT_LT(worst, 1e-6);
  }
}

TEST(ResamplerEngine, EqualRatesCopy) {
  TsResamplerImpl r(0, 48000, 48000, 2, false, 64, Defaults());
  EXPECT_EQ(0u, r.GetLatency());
  EXPECT_EQ(64u, r.GetCount(0));
  EXPECT_EQ(64u, r.GetMaxCount());
  BlocksTest::Planar in(2, 64), out(2, 64);
  for (int i = 0; i < 64; ++i) {
    in.data[0][i] = float(i);
    in.data[1][i] = -float(i);
  }
  r.ProcessFloat(in.get(), out.get());
  EXPECT_EQ(in.data, out.data);
}

// An impulse at input sample 0 comes out with its peak at the latency.
TEST(ResamplerEngine, ImpulsePeaksAtLatency) {
  struct Case {
    unsigned inRate, outRate;
    bool fixedInput;
    unsigned block, zeroCrossings;
  } cases[] = {
      {44100, 48000, false, 512, 60}, {96000, 48000, false, 512, 60}, {48000, 44100, false, 512, 60},
      {44100, 48000, true, 512, 16},  {44100, 48000, true, 512, 60},  {96000, 44100, false, 256, 60},
      {24000, 48000, true, 256, 60},  // two stages, the second at equal rates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << (c.fixedInput ? " in" : " out"));
    TsResamplerImpl r(0, c.inRate, c.outRate, 1, c.fixedInput, c.block, WithZeroCrossings(c.zeroCrossings));
    std::vector<double> input(8 * 4096, 0.0);
    input[0] = 1.0;
    const std::vector<double> out = Convert(r, input, c.fixedInput);
    ASSERT_GT(out.size(), r.GetLatency() + 10);
    const size_t peak = size_t(std::max_element(out.begin(), out.end()) - out.begin());
    EXPECT_EQ(r.GetLatency(), peak);
    // The response sums to the rate ratio (unit gain at DC).
    const double sum = std::accumulate(out.begin(), out.end(), 0.0);
    EXPECT_NEAR(double(c.outRate) / c.inRate, sum, 1e-6);
  }
}

// A tone keeps its frequency and level; a tone above the lower Nyquist
// frequency (or its image) is rejected; in double and in float blocks.
TEST(ResamplerEngine, PassBandAndStopBand) {
  struct Case {
    unsigned inRate, outRate;
    bool fixedInput;
    double toneHz;       // in the pass band
    double imageHz;      // where its image or alias would appear
    double stopToneHz;   // a tone in the stop band (0: none)
    double minRejectDb;
  } cases[] = {
      {44100, 48000, false, 15000.0, 48000.0 - (44100.0 - 15000.0), 0.0, 150.0},
      {96000, 48000, false, 1000.0, 0.0, 30000.0, 150.0},
      {44100, 48000, true, 15000.0, 48000.0 - (44100.0 - 15000.0), 0.0, 150.0},
      {96000, 44100, false, 5000.0, 0.0, 30000.0, 150.0},
  };
  for (bool floatBlocks : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << (c.fixedInput ? " in" : " out")
                                      << (floatBlocks ? ", float" : ", double"));
      TsResamplerImpl r(0, c.inRate, c.outRate, 1, c.fixedInput, 512, Defaults());
      const size_t n = 3 * size_t(c.inRate) / 2;
      const std::vector<double> out = Convert(r, Sine(n, c.toneHz / c.inRate, 0.5), c.fixedInput, floatBlocks);
      const size_t from = r.GetLatency() + 2000, count = 32768;
      ASSERT_GE(out.size(), from + count);
      const double level = Amplitude(out, from, count, c.toneHz / c.outRate);
      EXPECT_NEAR(0.5, level, 0.5e-6);
      // The tone sits where it should: 40 bins away nothing is left.
      EXPECT_LT(Amplitude(out, from, count, (c.toneHz + 40.0 * c.outRate / count) / c.outRate), 1e-7);
      if (c.imageHz > 0.0) {
        const double image = Amplitude(out, from, count, c.imageHz / c.outRate);
        EXPECT_GT(20.0 * std::log10(level / image), c.minRejectDb);
      }
      if (c.stopToneHz > 0.0) {
        TsResamplerImpl s(0, c.inRate, c.outRate, 1, c.fixedInput, 512, Defaults());
        const std::vector<double> stop = Convert(s, Sine(n, c.stopToneHz / c.inRate, 0.5), c.fixedInput, floatBlocks);
        double peak = 0.0;
        for (size_t i = from; i < from + count; ++i) peak = std::max(peak, std::fabs(stop[i]));
        EXPECT_GT(20.0 * std::log10(0.5 / peak), c.minRejectDb);
      }
    }
}

// Fixed-output blocks must not read input that has not been supplied: the
// stream equals the one of the same converter run with fixed input blocks,
// whose blocks never reach past their input.
TEST(ResamplerEngine, FixedOutputMatchesFixedInputStream) {
  // A mild window keeps the outermost taps large enough to show a stray read.
  struct Case {
    unsigned inRate, outRate, zeroCrossings, block;
  } cases[] = {{44100, 48000, 16, 512}, {44100, 48000, 16, 500}, {48000, 96000, 8, 256}, {96000, 44100, 12, 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << " block " << c.block);
    FilterParams p = WithZeroCrossings(c.zeroCrossings);
    p.attenuationDb = 60.0f;
    TsResamplerImpl fixedOut(0, c.inRate, c.outRate, 1, false, c.block, p);
    TsResamplerImpl fixedIn(0, c.inRate, c.outRate, 1, true, 441, p);
    ASSERT_EQ(fixedOut.GetLatency(), fixedIn.GetLatency());
    BlocksTest::Noise noise(7);
    std::vector<double> input(120000);
    for (double& v : input) v = noise();
    const std::vector<double> a = Convert(fixedOut, input, false);
    const std::vector<double> b = Convert(fixedIn, input, true);
    const size_t n = std::min(a.size(), b.size());
    ASSERT_GT(n, 40000u);
    for (size_t i = 0; i < n; ++i) ASSERT_NEAR(b[i], a[i], 1e-12) << i;
    EXPECT_LE(fixedOut.GetCount(0), fixedOut.GetMaxCount());
  }
}

TEST(ResamplerEngine, FloatMatchesDoubleAndResetRestarts) {
  TsResamplerImpl r(0, 44100, 48000, 2, false, 256, WithZeroCrossings(20));
  TsResamplerImpl d(0, 44100, 48000, 1, false, 256, WithZeroCrossings(20));
  std::vector<std::vector<float>> passes;
  for (int pass = 0; pass < 2; ++pass) {
    r.Reset();
    d.Reset();
    BlocksTest::Noise noise(3);
    std::vector<float> stream;
    for (int b = 0; b < 6; ++b) {
      const unsigned count = r.GetCount(0);
      ASSERT_EQ(count, d.GetCount(0));
      BlocksTest::Planar in(2, count), out(2, 256);
      std::vector<double> din(count), dout(256);
      for (unsigned i = 0; i < count; ++i) din[i] = in.data[0][i] = in.data[1][i] = noise();
      r.ProcessFloat(in.get(), out.get());
      const double* dp = din.data();
      double* op = dout.data();
      d.ProcessDouble(&dp, &op);
      EXPECT_EQ(out.data[0], out.data[1]);
      for (unsigned i = 0; i < 256; ++i) ASSERT_NEAR(dout[i], out.data[0][i], 1e-6);
      stream.insert(stream.end(), out.data[0].begin(), out.data[0].end());
    }
    passes.push_back(stream);
  }
  EXPECT_EQ(passes[0], passes[1]);
}

// Fixed-input float blocks of the one-table form (most taps summed in single
// precision) against double blocks of a twin converter: within 1e-6 of the
// largest output, for block sizes on and off the vector width, 1, 2 and 6
// channels; a converter taking float and double blocks in turn keeps one
// stream.
TEST(ResamplerEngine, FloatBlocksOfTheOneTableFormMatchDouble) {
  const PrefilterAllowed without(false);
  struct Case {
    unsigned inRate, outRate, block, channels;
  } cases[] = {{96000, 44100, 512, 2}, {96000, 44100, 509, 1}, {96000, 44100, 256, 6}, {44100, 48000, 333, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << " block " << c.block << " channels "
                                    << c.channels);
    TsResamplerImpl f(0, c.inRate, c.outRate, c.channels, true, c.block, Defaults());
    TsResamplerImpl mixed(0, c.inRate, c.outRate, c.channels, true, c.block, Defaults());
    TsResamplerImpl d(0, c.inRate, c.outRate, c.channels, true, c.block, Defaults());
    ASSERT_TRUE(f.IsTwoStage());
    BlocksTest::Noise noise(11);
    const unsigned room = f.GetMaxCount();
    BlocksTest::Planar in(c.channels, c.block), out(c.channels, room), outMixed(c.channels, room);
    std::vector<std::vector<double>> din(c.channels, std::vector<double>(c.block)),
        dout(c.channels, std::vector<double>(room)), mixedOut(c.channels, std::vector<double>(room));
    std::vector<const double*> dinp;
    std::vector<double*> doutp, mixedp;
    for (unsigned ch = 0; ch < c.channels; ++ch) {
      dinp.push_back(din[ch].data());
      doutp.push_back(dout[ch].data());
      mixedp.push_back(mixedOut[ch].data());
    }
    double largest = 0.0, worst = 0.0, worstMixed = 0.0;
    for (int b = 0; b < 24; ++b) {
      const unsigned count = f.GetCount(0);
      ASSERT_EQ(count, d.GetCount(0));
      for (unsigned ch = 0; ch < c.channels; ++ch)
        for (unsigned i = 0; i < c.block; ++i) din[ch][i] = in.data[ch][i] = noise();
      f.ProcessFloat(in.get(), out.get());
      d.ProcessDouble(dinp.data(), doutp.data());
      if (b % 2 == 0)
        mixed.ProcessFloat(in.get(), outMixed.get());
      else
        mixed.ProcessDouble(dinp.data(), mixedp.data());
      for (unsigned ch = 0; ch < c.channels; ++ch)
        for (unsigned i = 0; i < count; ++i) {
          largest = std::max(largest, std::fabs(dout[ch][i]));
          worst = std::max(worst, std::fabs(double(out.data[ch][i]) - dout[ch][i]));
          const double m = b % 2 == 0 ? double(outMixed.data[ch][i]) : mixedOut[ch][i];
          worstMixed = std::max(worstMixed, std::fabs(m - dout[ch][i]));
        }
    }
    ASSERT_GT(largest, 0.1);
    EXPECT_LE(worst, 1e-6 * largest);
    EXPECT_LE(worstMixed, 1e-6 * largest);
  }
}

// The default filter's outputs, float and double blocks, fixed input and
// fixed output, against those stored before the converter's kernels changed
// (see ConverterReferenceSignals.h): tones with one at the band edge on the
// left, noise on the right, from the first output on, so that the delay and
// the start from silence are compared too. A converter of a longer latency
// than the stored one's is compared from as many outputs later, the outputs
// before that held to silence. Bound: 1e-6 (-120 dB re full scale) on every
// output; the stored values carry 3e-8 of rounding.
TEST(ResamplerEngine, DefaultFilterStaysWithinItsStoredOutputs) {
  constexpr double kBound = 1e-6;
  for (const ConverterReference::Case& c : ConverterReference::kCases) {
    const ConverterReference::Reference reference = ConverterReference::ReferenceOf(c);
    const std::string name = ConverterReference::FileName(reference.stored);
    SCOPED_TRACE(name + (c.fixedInput ? ", fixed input" : ", fixed output"));
    std::vector<float> stored(2 * ConverterReference::kOutputs);
    FILE* f = std::fopen((std::string(TAVRO_TEST_DATA_DIR) + "/" + name).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    const size_t read = std::fread(stored.data(), sizeof(float), stored.size(), f);
    std::fclose(f);
    ASSERT_EQ(read, stored.size());
    ResamplerEngine* probe = nullptr;
    ResamplerEngine::Create(0, &probe, c.inRate, c.outRate, 2,
                            c.fixedInput ? TsResampler::FixedInput : TsResampler::FixedOutput,
                            ConverterReference::kBlock, Defaults());
    ASSERT_NE(probe, nullptr);
    const unsigned latency = probe->GetLatency();
    ResamplerEngine::Destroy(probe);
    ASSERT_GE(latency, reference.latency);
    const size_t skip = latency - reference.latency;
    const std::vector<std::vector<double>> y = ConverterReference::Run(c, skip);
    ASSERT_EQ(y.size(), 2u);
    double worst = 0.0, largest = 0.0, before = 0.0;
    size_t worstAt = 0;
    for (unsigned ch = 0; ch < 2; ++ch) {
      ASSERT_EQ(y[ch].size(), skip + ConverterReference::kOutputs);
      for (size_t i = 0; i < skip; ++i) before = std::max(before, std::fabs(y[ch][i]));
      for (size_t i = 0; i < ConverterReference::kOutputs; ++i) {
        const double s = stored[ch * ConverterReference::kOutputs + i];
        largest = std::max(largest, std::fabs(s));
        const double d = std::fabs(y[ch][skip + i] - s);
        if (d > worst) {
          worst = d;
          worstAt = ch * ConverterReference::kOutputs + i;
        }
      }
    }
    EXPECT_GT(largest, 0.3);
    EXPECT_LE(worst, kBound) << "at " << worstAt << ", " << skip << " outputs later";
    EXPECT_LE(before, kBound);
  }
}

// Float blocks of the one-stage form (fixed output, and fixed input with a
// short filter) sum most taps in single precision: against a double twin
// within 1e-6 of the largest output, for 1, 2 and 3 channels, also when float
// and double blocks alternate on one converter and after a reset.
TEST(ResamplerEngine, FloatBlocksOfTheOneStageFormMatchDouble) {
  const PrefilterAllowed without(false);
  struct Case {
    unsigned inRate, outRate, zeroCrossings, block, channels;
    bool fixedInput;
  } cases[] = {{96000, 44100, 60, 512, 2, false}, {44100, 48000, 60, 500, 3, false},
               {44100, 48000, 20, 512, 1, true},  {96000, 44100, 20, 333, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << (c.fixedInput ? " in" : " out")
                                    << " block " << c.block << " channels " << c.channels);
    const FilterParams p = WithZeroCrossings(c.zeroCrossings);
    TsResamplerImpl f(0, c.inRate, c.outRate, c.channels, c.fixedInput, c.block, p);
    TsResamplerImpl mixed(0, c.inRate, c.outRate, c.channels, c.fixedInput, c.block, p);
    TsResamplerImpl d(0, c.inRate, c.outRate, c.channels, c.fixedInput, c.block, p);
    ASSERT_FALSE(f.IsTwoStage());
    const unsigned room = f.GetMaxCount() + c.block;
    std::vector<std::vector<float>> passes;
    for (int pass = 0; pass < 2; ++pass) {
      f.Reset();
      mixed.Reset();
      d.Reset();
      BlocksTest::Noise noise(5);
      BlocksTest::Planar in(c.channels, room), out(c.channels, room), outMixed(c.channels, room);
      std::vector<std::vector<double>> din(c.channels, std::vector<double>(room)),
          dout(c.channels, std::vector<double>(room)), mixedOut(c.channels, std::vector<double>(room));
      std::vector<const double*> dinp;
      std::vector<double*> doutp, mixedp;
      for (unsigned ch = 0; ch < c.channels; ++ch) {
        dinp.push_back(din[ch].data());
        doutp.push_back(dout[ch].data());
        mixedp.push_back(mixedOut[ch].data());
      }
      std::vector<float> stream;
      double largest = 0.0, worst = 0.0, worstMixed = 0.0;
      for (int b = 0; b < 24; ++b) {
        const unsigned n = f.GetCount(0);
        ASSERT_EQ(n, d.GetCount(0));
        const unsigned inputs = c.fixedInput ? c.block : n, outputs = c.fixedInput ? n : c.block;
        for (unsigned ch = 0; ch < c.channels; ++ch)
          for (unsigned i = 0; i < inputs; ++i) din[ch][i] = in.data[ch][i] = noise();
        f.ProcessFloat(in.get(), out.get());
        d.ProcessDouble(dinp.data(), doutp.data());
        if (b % 2 == 0)
          mixed.ProcessFloat(in.get(), outMixed.get());
        else
          mixed.ProcessDouble(dinp.data(), mixedp.data());
        for (unsigned ch = 0; ch < c.channels; ++ch)
          for (unsigned i = 0; i < outputs; ++i) {
            largest = std::max(largest, std::fabs(dout[ch][i]));
            worst = std::max(worst, std::fabs(double(out.data[ch][i]) - dout[ch][i]));
            const double m = b % 2 == 0 ? double(outMixed.data[ch][i]) : mixedOut[ch][i];
            worstMixed = std::max(worstMixed, std::fabs(m - dout[ch][i]));
          }
        stream.insert(stream.end(), out.data[c.channels - 1].begin(), out.data[c.channels - 1].begin() + outputs);
      }
      ASSERT_GT(largest, 0.1);
      EXPECT_LE(worst, 1e-6 * largest);
      EXPECT_LE(worstMixed, 1e-6 * largest);
      passes.push_back(stream);
    }
    EXPECT_EQ(passes[0], passes[1]);
  }
}

// The stop band of float blocks, the default filter, fixed output (the
// one-stage form) and fixed input (the one-table form), against that of
// double blocks given the same float input and whose outputs are rounded to
// float: the alias of a 30 kHz tone at 96 -> 44.1 kHz and the image of a
// 10 kHz tone at 44.1 -> 48 kHz, at most 1 dB below. (Single-precision sums
// over too many of the middle taps cost 9 dB at 96 -> 44.1 kHz.)
TEST(ResamplerEngine, FloatBlocksKeepTheStopBandOfRoundedDoubleBlocks) {
  struct Case {
    unsigned inRate, outRate;
    bool fixedInput;
    double toneHz, unwantedHz;
  } cases[] = {{96000, 44100, false, 30000.0, 14100.0},
               {44100, 48000, false, 10000.0, 48000.0 - 34100.0},
               {96000, 44100, true, 30000.0, 14100.0},
               {44100, 48000, true, 10000.0, 48000.0 - 34100.0}};
  for (bool prefilter : {false, true})
    for (const Case& c : cases) {
      const PrefilterAllowed allowed(prefilter);
      SCOPED_TRACE(prefilter ? "prefilter allowed" : "prefilter not allowed");
      SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << (c.fixedInput ? " in" : " out"));
      double level[2];
      for (int precision = 0; precision < 2; ++precision) {
        ResamplerEngine* e = nullptr;
        ResamplerEngine::Create(0, &e, c.inRate, c.outRate, 1,
                                c.fixedInput ? TsResampler::FixedInput : TsResampler::FixedOutput, 512, Defaults());
        ASSERT_NE(e, nullptr);
        // Both take the tone in single precision.
        std::vector<double> x = Sine(size_t(c.inRate) * 3, c.toneHz / c.inRate, 0.5);
        for (double& v : x) v = double(float(v));
        std::vector<double> y, dout(e->GetMaxCount() + 512);
        std::vector<float> fin(e->GetMaxCount() + 512), fout(e->GetMaxCount() + 512);
        for (size_t pos = 0;;) {
          const unsigned n = e->GetCount(0), need = c.fixedInput ? 512 : n, made = c.fixedInput ? n : 512;
          if (pos + need > x.size()) break;
          if (precision == 0) {
            for (unsigned i = 0; i < need; ++i) fin[i] = float(x[pos + i]);
            const float* ip = fin.data();
            float* op = fout.data();
            e->ProcessFloat(&ip, &op);
            y.insert(y.end(), fout.begin(), fout.begin() + made);
          } else {
            const double* ip = x.data() + pos;
            double* op = dout.data();
            e->ProcessDouble(&ip, &op);
            for (unsigned i = 0; i < made; ++i) y.push_back(double(float(dout[i])));
          }
          pos += need;
        }
        ResamplerEngine::Destroy(e);
        ASSERT_GE(y.size(), 20000u + 65536u);
        level[precision] = Amplitude(y, 20000, 65536, c.unwantedHz / c.outRate);
      }
      const double floatDb = 20.0 * std::log10(0.5 / level[0]), roundedDb = 20.0 * std::log10(0.5 / level[1]);
      EXPECT_GE(floatDb, roundedDb - 1.0) << "float " << floatDb << " dB, rounded double " << roundedDb << " dB";
    }
}

// Float blocks of the default filter against double blocks given the same
// input, their outputs rounded to float, on noise at half scale: the
// difference's level re the signal at most the figure measured for each
// form less 1 dB (the one-table form of fixed input at 44.1 -> 48 kHz and
// the one-stage form of fixed output sum their outputs by groups; summing
// too many of the large middle taps in single precision there costs 8 dB),
// and no output further off than 2 float steps at full scale.
TEST(ResamplerEngine, FloatBlocksStayCloseToDoubleBlocks) {
  struct Case {
    unsigned inRate, outRate;
    bool fixedInput;
    double maxLevelDb;
  } cases[] = {{44100, 48000, true, -161.0},
               {44100, 48000, false, -161.0},
               {96000, 44100, true, -152.0},
               {96000, 44100, false, -159.0}};
  for (bool prefilter : {false, true})
    for (const Case& c : cases) {
      const PrefilterAllowed allowed(prefilter);
      SCOPED_TRACE(prefilter ? "prefilter allowed" : "prefilter not allowed");
      SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << (c.fixedInput ? " in" : " out"));
      TsResamplerImpl f(0, c.inRate, c.outRate, 1, c.fixedInput, 512, Defaults());
      TsResamplerImpl d(0, c.inRate, c.outRate, 1, c.fixedInput, 512, Defaults());
      BlocksTest::Noise noise(17);
      const unsigned room = f.GetMaxCount() + 512;
      std::vector<float> in(room), out(room);
      std::vector<double> din(room), dout(room);
      double error = 0.0, signal = 0.0, worst = 0.0;
      for (int b = 0; b < 200; ++b) {
        const unsigned n = f.GetCount(0);
        const unsigned inputs = c.fixedInput ? 512 : n, outputs = c.fixedInput ? n : 512;
        for (unsigned i = 0; i < inputs; ++i) din[i] = in[i] = 0.5f * noise();
        const float* ip = in.data();
        float* op = out.data();
        f.ProcessFloat(&ip, &op);
        const double* dp = din.data();
        double* dop = dout.data();
        d.ProcessDouble(&dp, &dop);
        for (unsigned i = 0; i < outputs; ++i) {
          const double e = double(out[i]) - double(float(dout[i]));
          error += e * e;
          signal += dout[i] * dout[i];
          worst = std::max(worst, std::fabs(double(out[i]) - dout[i]));
        }
      }
      ASSERT_GT(signal, 0.0);
      EXPECT_LE(10.0 * std::log10(error / signal), c.maxLevelDb);
      EXPECT_LE(worst, 2.0 * 0x1p-24);
    }
}

// Where float blocks sum their outputs by groups (the one-stage form, and
// the one-table form at 44.1 -> 48 kHz), the output stream keeps its bits
// whatever the block size: a group's lanes and sums follow from the period
// alone, also for a group that two blocks share.
TEST(ResamplerEngine, GroupedFloatBlocksDoNotDependOnTheBlockSize) {
  struct Case {
    unsigned inRate, outRate;
    bool fixedInput;
  } cases[] = {{44100, 48000, true}, {44100, 48000, false}, {96000, 44100, false}};
  for (bool prefilter : {false, true})
    for (const Case& c : cases) {
      const PrefilterAllowed allowed(prefilter);
      SCOPED_TRACE(prefilter ? "prefilter allowed" : "prefilter not allowed");
      SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << (c.fixedInput ? " in" : " out"));
      BlocksTest::Noise noise(29);
      std::vector<double> input(100000);
      for (double& v : input) v = noise();
      std::vector<std::vector<double>> streams;
      for (unsigned block : {512u, 333u, 64u}) {
        TsResamplerImpl r(0, c.inRate, c.outRate, 1, c.fixedInput, block, Defaults());
        streams.push_back(Convert(r, input, c.fixedInput, true));
      }
      const size_t n = std::min({streams[0].size(), streams[1].size(), streams[2].size()});
      ASSERT_GT(n, 40000u);
      for (size_t k = 1; k < streams.size(); ++k)
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(streams[0][i], streams[k][i]) << "stream " << k << " output " << i;
    }
}

// Float blocks give the same bits in every converter of a kind, wherever
// the heap places its buffers: converters made between allocations of
// assorted sizes, both forms (the one-table form of fixed input, and fixed
// output), the same input.
TEST(ResamplerEngine, FloatBlocksDoNotDependOnWhereBuffersLie) {
  struct Case {
    unsigned inRate, outRate;
    bool fixedInput;
  } cases[] = {{96000, 44100, true}, {44100, 48000, true}, {96000, 44100, false}};
  for (bool prefilter : {false, true})
    for (const Case& c : cases) {
      const PrefilterAllowed allowed(prefilter);
      SCOPED_TRACE(prefilter ? "prefilter allowed" : "prefilter not allowed");
      SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << (c.fixedInput ? " in" : " out"));
      std::vector<std::unique_ptr<TsResamplerImpl>> converters;
      std::vector<std::vector<char>> spacers;
      for (int i = 0; i < 12; ++i) {
        spacers.emplace_back(size_t(1000 + 16 * i));
        converters.emplace_back(new TsResamplerImpl(0, c.inRate, c.outRate, 2, c.fixedInput, 512, Defaults()));
      }
      const unsigned room = converters[0]->GetMaxCount() + 512;
      BlocksTest::Planar in(2, room), first(2, room), out(2, room);
      BlocksTest::Noise noise(21);
      for (int b = 0; b < 6; ++b) {
        const unsigned n = converters[0]->GetCount(0);
        const unsigned inputs = c.fixedInput ? 512 : n, outputs = c.fixedInput ? n : 512;
        for (unsigned ch = 0; ch < 2; ++ch)
          for (unsigned i = 0; i < inputs; ++i) in.data[ch][i] = noise();
        converters[0]->ProcessFloat(in.get(), first.get());
        for (size_t k = 1; k < converters.size(); ++k) {
          ASSERT_EQ(converters[k]->GetCount(0), n);
          converters[k]->ProcessFloat(in.get(), out.get());
          for (unsigned ch = 0; ch < 2; ++ch)
            ASSERT_TRUE(std::equal(first.data[ch].begin(), first.data[ch].begin() + outputs, out.data[ch].begin()))
                << "converter " << k << " block " << b << " channel " << ch;
        }
      }
    }
}

// The prefiltered form: long linear-phase filters lowering the rate by more
// than half, in both buffering modes, one latency for both; not at a whole
// fraction of the rate, not upsampling or slightly lowering, not for a short,
// partly minimum-phase or widened filter, nor a table the one-stage form
// would reduce.
TEST(ResamplerEngine, PrefilteredFormWhereItApplies) {
  FilterParams shorter = WithZeroCrossings(31), mixed = Defaults(), wider = Defaults(), small = Defaults();
  mixed.preringing = 0.5f;
  wider.cutoff = 1.2f;
  small.maxCoefficients = 10000;
  struct Case {
    unsigned inRate, outRate;
    FilterParams p;
    bool prefiltered;
    unsigned latency;
  } cases[] = {
      {96000, 44100, Defaults(), true, 415}, {192000, 44100, Defaults(), true, 0},
      {88200, 44100, Defaults(), false, 0},  {48000, 44100, Defaults(), false, 0},
      {44100, 48000, Defaults(), false, 0},  {96000, 44100, shorter, false, 0},
      {96000, 44100, mixed, false, 0},       {96000, 44100, wider, false, 0},
      {96000, 44100, small, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inRate << " -> " << c.outRate << ", " << c.p.zeroCrossings
                                    << " zero crossings, preringing " << c.p.preringing << ", cutoff "
                                    << c.p.cutoff << ", " << c.p.maxCoefficients << " coefficients");
    TsResamplerImpl in(0, c.inRate, c.outRate, 2, true, 512, c.p), out(0, c.inRate, c.outRate, 2, false, 512, c.p);
    EXPECT_EQ(c.prefiltered, in.IsPrefiltered());
    EXPECT_EQ(c.prefiltered, out.IsPrefiltered());
    if (!c.prefiltered) continue;
    EXPECT_FALSE(in.IsTwoStage());
    EXPECT_EQ(in.GetLatency(), out.GetLatency());
    if (c.latency > 0) { EXPECT_EQ(c.latency, in.GetLatency()); }
  }
}

// The prefiltered form's stream keeps its bits whatever the blocks: fixed
// input and fixed output, blocks of 1, 37, 512 and 4096 frames, in float and
// in double blocks (each against its own kind), two channels of different
// noise; a reset restarts it.
TEST(ResamplerEngine, PrefilteredStreamDoesNotDependOnTheBlocks) {
  BlocksTest::Noise noise(41);
  std::vector<std::vector<double>> input(2, std::vector<double>(30000));
  for (auto& ch : input)
    for (double& v : ch) v = noise();
  for (bool floatBlocks : {false, true}) {
    SCOPED_TRACE(floatBlocks ? "float blocks" : "double blocks");
    std::vector<std::vector<std::vector<double>>> streams;
    for (bool fixedInput : {true, false})
      for (unsigned block : {1u, 37u, 512u, 4096u}) {
        TsResamplerImpl r(0, 96000, 44100, 2, fixedInput, block, Defaults());
        ASSERT_TRUE(r.IsPrefiltered());
        for (int pass = 0; pass < (block == 37 ? 2 : 1); ++pass) {
          r.Reset();
          std::vector<std::vector<double>> y(2);
          const unsigned room = r.GetMaxCount() + block;
          BlocksTest::Planar fin(2, room), fout(2, room);
          std::vector<std::vector<double>> din(2, std::vector<double>(room)), dout = din;
          const double* dinp[2] = {din[0].data(), din[1].data()};
          double* doutp[2] = {dout[0].data(), dout[1].data()};
          for (size_t pos = 0;;) {
            const unsigned n = r.GetCount(0), need = fixedInput ? block : n, made = fixedInput ? n : block;
            if (pos + need > input[0].size()) break;
            for (unsigned ch = 0; ch < 2; ++ch)
              for (unsigned i = 0; i < need; ++i) din[ch][i] = fin.data[ch][i] = float(input[ch][pos + i]);
            if (floatBlocks)
              r.ProcessFloat(fin.get(), fout.get());
            else
              r.ProcessDouble(dinp, doutp);
            for (unsigned ch = 0; ch < 2; ++ch)
              for (unsigned i = 0; i < made; ++i)
                y[ch].push_back(floatBlocks ? double(fout.data[ch][i]) : dout[ch][i]);
            pos += need;
          }
          streams.push_back(y);
        }
      }
    size_t n = streams[0][0].size();
    for (const auto& s : streams) n = std::min(n, s[0].size());
    ASSERT_GT(n, 10000u);
    for (size_t k = 1; k < streams.size(); ++k)
      for (unsigned ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < n; ++i)
          ASSERT_EQ(streams[0][ch][i], streams[k][ch][i]) << "stream " << k << " channel " << ch << " output " << i;
  }
}

// Across the transition band the prefiltered form keeps the one-stage form's
// gain: tones from 20 to 25 kHz at 96 -> 44.1 kHz (those above 22.05 kHz
// measured at their alias), the default filter and a shorter one of wider
// transition, within 1e-7 (measured: at most 2.7e-8); a second stage too
// short for the band droops there.
TEST(ResamplerEngine, PrefilteredFormKeepsTheGainAcrossTheTransitionBand) {
  for (unsigned zeroCrossings : {60u, 32u})
    for (double tone : {20000.0, 22000.0, 23000.0, 24000.0, 25000.0}) {
      SCOPED_TRACE(testing::Message() << zeroCrossings << " zero crossings, " << tone << " Hz");
      const double at = tone < 22050.0 ? tone : 44100.0 - tone;
      double gain[2];
      for (bool prefilter : {false, true}) {
        const PrefilterAllowed allowed(prefilter);
        TsResamplerImpl r(0, 96000, 44100, 1, false, 512, WithZeroCrossings(zeroCrossings));
        ASSERT_EQ(prefilter, r.IsPrefiltered());
        const std::vector<double> out = Convert(r, Sine(200000, tone / 96000, 0.5), false);
        const size_t from = r.GetLatency() + 3000, count = 65536;
        ASSERT_GE(out.size(), from + count);
        gain[prefilter] = Amplitude(out, from, count, at / 44100) / 0.5;
      }
      EXPECT_NEAR(gain[0], gain[1], 1e-7);
    }
}

// A converter reconfigured into the prefiltered form and out of it again
// gives the latency and the bits of a fresh converter of each set-up.
TEST(ResamplerEngine, ReconfiguredIntoAndOutOfThePrefilteredForm) {
  BlocksTest::Noise noise(43);
  std::vector<double> input(40000);
  for (double& v : input) v = noise();
  struct Step {
    unsigned inRate, outRate;
    bool prefiltered;
  } steps[] = {{96000, 44100, true}, {44100, 48000, false}, {192000, 44100, true}, {48000, 44100, false}};
  for (bool fixedInput : {true, false}) {
    TsResamplerImpl r(0, 44100, 48000, 1, fixedInput, 333, Defaults());
    for (const Step& step : steps) {
      SCOPED_TRACE(testing::Message() << step.inRate << " -> " << step.outRate << (fixedInput ? " in" : " out"));
      r.Reconfigure(step.inRate, step.outRate, 1, fixedInput, 333);
      TsResamplerImpl fresh(0, step.inRate, step.outRate, 1, fixedInput, 333, Defaults());
      EXPECT_EQ(step.prefiltered, r.IsPrefiltered());
      EXPECT_EQ(fresh.GetLatency(), r.GetLatency());
      EXPECT_EQ(Convert(fresh, input, fixedInput, true), Convert(r, input, fixedInput, true));
    }
  }
}

// The second stage of the prefiltered form rejects the first image of the
// band (the input rate less a tone, folded into the output band) by at least
// 20 dB more than the filter's stop band is designed for (175 dB): tones
// across the band from 96 and 192 kHz to 44.1 kHz, both buffering modes,
// double blocks. Measured at 96 kHz: 205.1 dB (15 kHz) to 219.2 dB (5 kHz);
// the one-stage form of fixed output, 204.8 to 211.2 dB.
TEST(ResamplerEngine, PrefilteredFormRejectsTheImagesOfItsSecondStage) {
  for (unsigned inRate : {96000u, 192000u})
    for (bool fixedInput : {true, false})
      for (double tone : {1000.0, 5000.0, 10000.0, 15000.0, 19000.0}) {
        SCOPED_TRACE(testing::Message() << inRate << " Hz, tone " << tone << " Hz"
                                        << (fixedInput ? ", fixed input" : ", fixed output"));
        const double image = std::fabs(std::remainder(double(inRate) - tone, 44100.0));
        TsResamplerImpl r(0, inRate, 44100, 1, fixedInput, 512, Defaults());
        ASSERT_TRUE(r.IsPrefiltered());
        const std::vector<double> out = Convert(r, Sine(4 * size_t(inRate), tone / inRate, 0.5), fixedInput);
        const size_t from = r.GetLatency() + 2000, count = 65536;
        ASSERT_GE(out.size(), from + count);
        const double rejection = 20.0 * std::log10(0.5 / Amplitude(out, from, count, image / 44100));
        EXPECT_GE(rejection, 195.0);
      }
}

TEST(ResamplerEngine, ReducedTableAndLongerPrototypes) {
  FilterParams p = Defaults();
  p.maxCoefficients = 10000;
  TsResamplerImpl reduced(0, 44100, 48000, 1, false, 512, p);
  EXPECT_TRUE(reduced.IsApproximate());
  EXPECT_LT(reduced.GetNumPhases(), 160u);
  EXPECT_EQ(82u, reduced.GetNumPhases());  // (10000 + 124 - 1) / 124 rounded
  const std::vector<double> out = Convert(reduced, Sine(60000, 1000.0 / 44100, 0.5), false);
  EXPECT_NEAR(0.5, Amplitude(out, 2000, 32768, 1000.0 / 48000), 1e-3);

  // Partly minimum phase: the prototype grows by (2 + 2 sqrt(p)), in whole
  // multiples of 4 P, and still passes a tone at its level.
  p = Defaults();
  p.preringing = 0.25f;
  TsResamplerImpl mixed(0, 96000, 48000, 1, false, 512, p);
  EXPECT_EQ(732u, mixed.GetTapsPerPhase());
  EXPECT_FALSE(mixed.IsApproximate());
  const std::vector<double> m = Convert(mixed, Sine(120000, 1000.0 / 96000, 0.5), false);
  EXPECT_NEAR(0.5, Amplitude(m, 4000, 32768, 1000.0 / 48000), 1e-5);

  p.preringing = 0.0f;
  TsResamplerImpl minimum(0, 96000, 48000, 1, false, 512, p);
  EXPECT_EQ(244u, minimum.GetTapsPerPhase());
  const std::vector<double> z = Convert(minimum, Sine(120000, 1000.0 / 96000, 0.5), false);
  EXPECT_NEAR(0.5, Amplitude(z, 4000, 32768, 1000.0 / 48000), 1e-5);
  EXPECT_LT(minimum.GetLatency(), 30u);  // the delay follows the centroid
}

TEST(ResamplerEngine, BlocksDoNotAllocate) {
  struct Case {
    unsigned inRate, outRate;
    bool fixedInput;
  } cases[] = {{44100, 48000, false}, {44100, 48000, true}, {96000, 44100, false},
               {96000, 44100, true},  {48000, 48000, true}};
  for (const Case& c : cases) {
    TsResamplerImpl r(0, c.inRate, c.outRate, 2, c.fixedInput, 512, Defaults());
    BlocksTest::Planar in(2, r.GetMaxCount() + 512), out(2, r.GetMaxCount() + 512);
    r.ProcessFloat(in.get(), out.get());
    BlocksTest::HeapCounter::Begin();
    for (int b = 0; b < 8; ++b) {
      r.ProcessFloat(in.get(), out.get());
      (void)r.GetCount(0);
    }
    r.Reset();
    r.ProcessFloat(in.get(), out.get());
    EXPECT_EQ(0u, BlocksTest::HeapCounter::End()) << c.inRate << " -> " << c.outRate;
  }
}

std::vector<double> Magnitudes(const std::vector<double>& v, unsigned n) {
  std::vector<double> m(n / 2 + 1);
  for (unsigned k = 0; k <= n / 2; ++k) {
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < v.size(); ++i) {
      re += v[i] * std::cos(2 * M_PI * double(k) * double(i) / n);
      im -= v[i] * std::sin(2 * M_PI * double(k) * double(i) / n);
    }
    m[k] = std::hypot(re, im);
  }
  return m;
}

TEST(ConverterPrototype, PhaseVariants) {
  const FilterParams linear{0, 500000, 1.0f, 120.0f, 1.0f};
  struct Case {
    unsigned a;
    size_t size;
  } shapes[] = {{64, 64}, {65, 65}, {64, 80}};
  for (const Case& c : shapes) {
    std::vector<double> v(c.size, 0.0);
    TsResampler::DesignPrototype(v, c.a, linear, 4, 16, 4.0f);
    ASSERT_EQ(c.size, v.size());
    const unsigned h = (c.a - 1) / 2;
    for (unsigned i = 0; i < h; ++i) EXPECT_DOUBLE_EQ(v[i], v[2 * h - i]);
    if (c.a % 2 == 0) {
      EXPECT_EQ(0.0, v[c.a - 1]);
    }
    for (size_t i = c.a; i < c.size; ++i) EXPECT_EQ(0.0, v[i]);
    EXPECT_NEAR(4.0, std::accumulate(v.begin(), v.end(), 0.0), 1e-12);
    EXPECT_NEAR(0.0, v[h + 4], 1e-12);  // zeros every x' samples
  }

  // Minimum phase: same magnitude, stored reversed (the energy at the end).
  std::vector<double> lin(64, 0.0), minimum(64, 0.0);
  TsResampler::DesignPrototype(lin, 64, linear, 4, 16, 4.0f);
  FilterParams minP = linear;
  minP.preringing = 0.0f;
  TsResampler::DesignPrototype(minimum, 64, minP, 4, 16, 4.0f);
  ASSERT_EQ(64u, minimum.size());
  const auto ml = Magnitudes(lin, 256), mm = Magnitudes(minimum, 256);
  for (size_t k = 0; k < ml.size(); ++k) EXPECT_NEAR(ml[k], mm[k], 1e-6) << k;
  EXPECT_GT(std::fabs(minimum[60]) + std::fabs(minimum[58]), std::fabs(minimum[3]) + std::fabs(minimum[5]));

  // Rectangular window below 12.8 dB: the plain sinc.
  const FilterParams rect{0, 500000, 1.0f, 10.0f, 1.0f};
  std::vector<double> r(33, 0.0);
  TsResampler::DesignPrototype(r, 33, rect, 4, 16, 4.0f);
  const double scale = r[16];
  EXPECT_NEAR(std::sin(M_PI / 4 * 3) / (M_PI / 4 * 3), r[16 + 3] / scale, 1e-12);
  EXPECT_NEAR(std::sin(M_PI / 4 * 15) / (M_PI / 4 * 15), r[1] / scale, 1e-12);
}

TEST(ConverterPrototype, MixedPhaseLengthAndTinyPreringing) {
  FilterParams p{0, 500000, 1.0f, 140.0f, 0.25f};
  std::vector<double> v(1000, 0.0);
  TsResampler::DesignPrototype(v, 1000, p, 8, 40, 8.0f);
  EXPECT_EQ(3000u, v.size());
  EXPECT_NEAR(8.0, std::accumulate(v.begin(), v.end(), 0.0), 1e-9);

  // Preringing so small that the transition bin is clamped to 2 gives a
  // finite filter with the magnitude of the minimum-phase design.
  for (float tiny : {1e-6f, 1e-4f, 0.001f}) {
    p.preringing = tiny;
    std::vector<double> t(1000, 0.0);
    TsResampler::DesignPrototype(t, 1000, p, 8, 40, 8.0f);
    for (double e : t) ASSERT_TRUE(std::isfinite(e)) << tiny;
    EXPECT_NEAR(8.0, std::accumulate(t.begin(), t.end(), 0.0), 1e-9) << tiny;
  }
  // And the converter built from such a setting passes audio.
  FilterParams c = Defaults();
  c.zeroCrossings = 8;
  c.preringing = 1e-6f;
  TsResamplerImpl r(0, 48000, 44100, 1, false, 256, c);
  const std::vector<double> out = Convert(r, Sine(40000, 1000.0 / 48000, 0.5), false);
  for (double e : out) ASSERT_TRUE(std::isfinite(e));
  EXPECT_NEAR(0.5, Amplitude(out, 4000, 16384, 1000.0 / 44100), 1e-3);
}

}  // namespace
