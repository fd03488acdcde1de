#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/blocks/Butterworth2.h"
#include "dsp/modules/MultibandCrossoverElement.h"
#include "dsp/modules/TwoBandCrossover.h"
#include "tests/support/LockCounter.h"
#include "tests/support/ProcessingThread.h"

using namespace DSP;
using namespace DSP::CrossOver;
typedef DSP::CrossOver::CrossOver XO;

namespace {

std::vector<float> Noise(unsigned n, unsigned seed = 3) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-0.5f, 0.5f);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

// |DFT| of x at bin k of n.
double Magnitude(const std::vector<float>& x, unsigned n, unsigned k) {
  std::complex<double> acc;
  for (unsigned i = 0; i < n && i < x.size(); ++i) acc += double(x[i]) * std::polar(1.0, -2.0 * M_PI * k * i / n);
  return std::abs(acc);
}

// The response at f of the sampled impulse response x.
std::complex<double> Response(const std::vector<float>& x, double f, double fs) {
  std::complex<double> acc;
  for (size_t i = 0; i < x.size(); ++i) acc += double(x[i]) * std::polar(1.0, -2.0 * M_PI * f * double(i) / fs);
  return acc;
}

// A unity-gain second-order Butterworth section at fc, made by the bilinear
// transform with prewarping, evaluated at f: written out here, apart from the
// element's own designer.
std::complex<double> Butterworth(bool highpass, double fc, double f, double fs) {
  const double k = std::tan(M_PI * fc / fs), r = std::sqrt(2.0);
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs), z2 = z1 * z1;
  const std::complex<double> den = (1.0 + r * k + k * k) + 2.0 * (k * k - 1.0) * z1 + (1.0 - r * k + k * k) * z2;
  return highpass ? (1.0 - 2.0 * z1 + z2) / den : k * k * (1.0 + 2.0 * z1 + z2) / den;
}

// The "Analog" design's bands summed: fourth-order Linkwitz-Riley lowpass at
// the first cutoff and highpass at the last, and every middle band between
// fl and fu raised by 1 + 6 (fl/fu)^3.
std::complex<double> DesignedAnalogSum(const std::vector<double>& cut, double f, double fs) {
  auto sq = [](std::complex<double> h) { return h * h; };
  std::complex<double> sum = sq(Butterworth(false, cut.front(), f, fs)) + sq(Butterworth(true, cut.back(), f, fs));
  for (size_t i = 1; i < cut.size(); ++i) {
    const double fl = cut[i - 1], fu = cut[i], r = fl / fu;
    sum += (1.0 + 6.0 * r * r * r) * sq(Butterworth(false, fu, f, fs)) * sq(Butterworth(true, fl, f, fs));
  }
  return sum;
}

struct CrossoverEngine {
  explicit CrossoverEngine(float fs = 44100.0f, unsigned maxBlock = 1024) : host(maxBlock) {
    CrossOverSetup setup;
    const float cutoffs[3] = {120.0f, 2000.0f, 10000.0f};
    e.reset(new DSP::CrossOver::CrossOver(&host, kChannelConfigMono, setup, cutoffs, fs));
  }
  // Runs the input in blocks; returns every band's output.
  std::vector<std::vector<float>> run(const std::vector<float>& in, unsigned block = 256) {
    std::vector<std::vector<float>> bands(4, std::vector<float>(in.size(), 0.0f));
    std::vector<float> main(in);
    for (size_t at = 0; at < in.size(); at += block) {
      const unsigned n = unsigned(std::min<size_t>(block, in.size() - at));
      float* p[1] = {main.data() + at};
      host.ProcessBlock(*e, n, p);
      for (unsigned b = 0; b < 4; ++b)
        for (unsigned i = 0; i < n; ++i) bands[b][at + i] = e->GetBandChannel(b, 0)[i];
    }
    return bands;
  }
  ModulesTest::TestHost host;
  std::unique_ptr<DSP::CrossOver::CrossOver> e;
};

}  // namespace

TEST(TwoBandCrossover, BandsSumToDelayedInputWhateverTheCoefficients) {
  struct Case {
    int own, alignment, pre;
  } cases[] = {{0, 0, 0}, {7, 0, 0}, {5, 11, 3}, {30, 2, 17}};
  const std::vector<float> in = Noise(3000);
  for (const Case& c : cases) {
    Crossover2band split(1, 512, 48000.0f);
    const double arbitrary[12] = {0.3, -0.2, 0.1, 1, -0.5, 0.2, 0.7, 0.1, 0.05, 1, 0.3, 0.1};
    split.Setup(arbitrary, c.own, c.alignment, c.pre, true);
    const int delay = c.own + c.alignment + c.pre;
    EXPECT_EQ(split.GetLatency(), unsigned(delay));
    std::vector<float> low(in.size()), high(in.size()), undelayed(in.size());
    for (size_t at = 0; at < in.size(); at += 300) {
      const float* src[1] = {in.data() + at};
      float* l[1] = {low.data() + at};
      float* h[1] = {high.data() + at};
      float* u[1] = {undelayed.data() + at};
      split.Process(const_cast<float* const*>(src), 300, l, h, u);
    }
    for (size_t i = 0; i < in.size(); ++i) {
      const float expected = int(i) >= delay ? in[i - delay] : 0.0f;
      ASSERT_NEAR(low[i] + high[i], expected, 1e-5f) << i;
      if (i >= size_t(c.alignment)) { ASSERT_NEAR(high[i], undelayed[i - c.alignment], 1e-6f); }
    }
  }
}

TEST(TwoBandCrossover, DesignedSplitIsLowpassAndComplement) {
  Crossover2band split(1, 256, 44100.0f);
  split.DesignFromCutoff(true, 1000.0f, 500.0f);
  EXPECT_NEAR(split.GetLowMagnitude(20.0f), 1.0, 1e-3);
  EXPECT_NEAR(split.GetLowMagnitude(1000.0f), 0.5, 1e-3);  // -6 dB at the crossover
  EXPECT_LT(split.GetLowMagnitude(10000.0f), 1e-3);
  EXPECT_LT(split.GetHighMagnitude(30.0f), 0.05);
  EXPECT_NEAR(split.GetHighMagnitude(15000.0f), 1.0, 0.01);
  EXPECT_GT(split.GetOwnDelay(), 0);
}

// Whatever the type and band count, the bands add up to the input: exactly
// delayed for "Hybrid", within the window's ripple for "Digital", and to an
// all-pass (flat magnitude) for "Analog".
TEST(MultibandCrossover, BandsSumAsTheDesignStates) {
  const unsigned n = 8192;
  std::vector<float> impulse(n, 0.0f);
  impulse[0] = 1.0f;
  for (unsigned type : {unsigned(XO::kAnalog), unsigned(XO::kHybrid), unsigned(XO::kDigital)}) {
    for (unsigned bands : {2u, 3u, 4u}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " bands " << bands);
      CrossoverEngine x;
      x.e->SetEnumParam(kDSPThread, DSP::CrossOver::CrossOver::kType, type);
      x.e->SetEnumParam(kDSPThread, DSP::CrossOver::CrossOver::kBandCount, bands);
      const unsigned latency = x.e->GetLatency(kDSPThread);
      std::vector<std::vector<float>> out = x.run(impulse);
      std::vector<float> sum(n, 0.0f);
      for (unsigned b = 0; b < 4; ++b)
        for (unsigned i = 0; i < n; ++i) sum[i] += out[b][i];
      for (unsigned b = bands; b < 4; ++b)
        for (unsigned i = 0; i < n; ++i) ASSERT_EQ(out[b][i], 0.0f);
      if (type == XO::kHybrid) {
        EXPECT_GE(latency, 353u);
        for (unsigned i = 0; i < n; ++i) ASSERT_NEAR(sum[i], i == latency ? 1.0f : 0.0f, 1e-5f) << i;
      } else if (type == XO::kDigital) {
        EXPECT_EQ(latency, 1024u + 510u);
        for (unsigned i = 0; i < n; ++i) ASSERT_NEAR(sum[i], i == latency ? 1.0f : 0.0f, 2e-3f) << i;
      } else {
        EXPECT_EQ(latency, 0u);
        const double tolerance = bands == 2 ? 0.01 : 1.0;  // dB
        for (unsigned k = 1; k < n / 2; k += 37) {
          const double dB = 20.0 * std::log10(Magnitude(sum, n, k));
          ASSERT_NEAR(dB, 0.0, tolerance) << "bin " << k;
        }
      }
    }
  }
}

// The curves drawn are the bands heard: every band's measured response
// matches its display curve, except that an "Analog" middle band is played
// 1 + 6 (fl/fu)^3 above the curve drawn (1.75 at one octave).
TEST(MultibandCrossover, HeardBandsMatchTheirCurves) {
  const unsigned n = 8192;
  std::vector<float> impulse(n, 0.0f);
  impulse[0] = 1.0f;
  for (unsigned type : {unsigned(XO::kAnalog), unsigned(XO::kHybrid)}) {
    SCOPED_TRACE(type);
    CrossoverEngine x;
    x.e->SetFloatParam(kDSPThread, DSP::CrossOver::CrossOver::kCutoff1, 1000.0f);
    x.e->SetFloatParam(kDSPThread, DSP::CrossOver::CrossOver::kCutoff1 + 1, 2000.0f);
    x.e->SetEnumParam(kDSPThread, DSP::CrossOver::CrossOver::kType, type);
    x.e->SetEnumParam(kDSPThread, DSP::CrossOver::CrossOver::kBandCount, 3);
    x.e->SetFloatParam(kUIThread, DSP::CrossOver::CrossOver::kCutoff1, 1000.0f);
    x.e->SetFloatParam(kUIThread, DSP::CrossOver::CrossOver::kCutoff1 + 1, 2000.0f);
    x.e->SetEnumParam(kUIThread, DSP::CrossOver::CrossOver::kType, type);
    x.e->SetEnumParam(kUIThread, DSP::CrossOver::CrossOver::kBandCount, 3);
    std::vector<float> freqs;
    std::vector<unsigned> bins;
    for (unsigned k : {40u, 120u, 186u, 250u, 372u, 600u}) {
      bins.push_back(k);
      freqs.push_back(float(k * 44100.0 / n));
    }
    x.e->SetDisplayFrequencies(kUIThread, freqs);
    std::vector<std::vector<float>> out = x.run(impulse);
    for (unsigned b = 0; b < 3; ++b) {
      std::vector<float> curve(freqs.size());
      x.e->CopyBandResponse(b, curve.data());
      const double lift = type == XO::kAnalog && b == 1 ? 20.0 * std::log10(1.75) : 0.0;
      for (size_t i = 0; i < bins.size(); ++i) {
        const double heard = 20.0 * std::log10(std::max(1e-12, Magnitude(out[b], n, bins[i])));
        if (curve[i] > -40.0f) {
          EXPECT_NEAR(heard, curve[i] + lift, 0.05) << "band " << b << " bin " << bins[i];
        }
      }
    }
  }
}

// With every band neutral the "Analog" bands add up to their design: the
// sum of the Linkwitz-Riley bands with each middle band raised, measured from
// an impulse at frequencies around and between the cutoffs.
TEST(MultibandCrossover, AnalogBandsSumToTheirDesign) {
  const unsigned n = 16384;
  auto summedImpulse = [n](float fs, const std::vector<double>& cutoffs) {
    std::vector<float> impulse(n, 0.0f);
    impulse[0] = 1.0f;
    CrossoverEngine x(fs);
    for (size_t i = 0; i < cutoffs.size(); ++i)
      x.e->SetFloatParam(kDSPThread, XO::kCutoff1 + unsigned(i), float(cutoffs[i]));
    x.e->SetEnumParam(kDSPThread, XO::kBandCount, unsigned(cutoffs.size() + 1));
    EXPECT_EQ(x.e->GetActiveBandCount(kDSPThread), unsigned(cutoffs.size() + 1));
    const std::vector<std::vector<float>> out = x.run(impulse);
    std::vector<float> sum(n, 0.0f);
    for (unsigned b = 0; b < 4; ++b)
      for (unsigned i = 0; i < n; ++i) sum[i] += out[b][i];
    return sum;
  };
  const struct {
    float fs;
    std::vector<double> cutoffs;
  } cases[] = {
      {44100.0f, {1000.0}},
      {44100.0f, {1000.0, 2000.0}},
      {44100.0f, {120.0, 2000.0, 10000.0}},
      {48000.0f, {1000.0, 2000.0, 5000.0}},
      {96000.0f, {250.0, 500.0, 1000.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fs << " Hz, " << c.cutoffs.size() + 1 << " bands from " << c.cutoffs[0]);
    const std::vector<float> sum = summedImpulse(c.fs, c.cutoffs);
    std::vector<double> probes = {40.0, 15000.0};
    for (size_t i = 0; i < c.cutoffs.size(); ++i) {
      probes.push_back(c.cutoffs[i]);
      if (i > 0) probes.push_back(std::sqrt(c.cutoffs[i - 1] * c.cutoffs[i]));
    }
    for (double f : probes) {
      const double heard = 20.0 * std::log10(std::abs(Response(sum, f, c.fs)));
      const double designed = 20.0 * std::log10(std::abs(DesignedAnalogSum(c.cutoffs, f, c.fs)));
      EXPECT_NEAR(heard, designed, 0.02) << f << " Hz";
    }
  }
  // The multiband modules' cutoffs at 48 kHz dip by 8.8 dB at the middle
  // cutoff (13.2 dB with the middle bands at their drawn gain).
  const std::vector<float> modules = summedImpulse(48000.0f, {1000.0, 2000.0, 5000.0});
  EXPECT_NEAR(20.0 * std::log10(std::abs(Response(modules, 2000.0, 48000.0))), -8.84, 0.05);
}

TEST(MultibandCrossover, DefaultsAndSingleBand) {
  for (float fs : {44100.0f, 48000.0f, 96000.0f}) {
    CrossoverEngine x(fs);
    EXPECT_EQ(x.e->GetCrossfadeLength(), fs == 44100.0f ? 64u : fs == 48000.0f ? 70u : 139u);
    EXPECT_EQ(x.e->GetActiveBandCount(kDSPThread), 4u);
    EXPECT_EQ(x.e->GetLatency(kDSPThread), 0u);
  }
  CrossoverEngine x;
  x.e->SetEnumParam(kDSPThread, DSP::CrossOver::CrossOver::kBandCount, 1);
  const std::vector<float> in = Noise(512);
  std::vector<std::vector<float>> out = x.run(in);
  for (unsigned i = 0; i < in.size(); ++i) {
    ASSERT_NEAR(out[0][i], in[i], 1e-9f);
    ASSERT_EQ(out[1][i], 0.0f);
  }
  // Decreasing frequencies make one band; at 32 kHz a third point at 16 kHz drops the top band.
  CrossoverEngine y;
  y.e->SetFloatParam(kDSPThread, DSP::CrossOver::CrossOver::kCutoff1 + 1, 100.0f);
  EXPECT_EQ(y.e->GetActiveBandCount(kDSPThread), 1u);
  CrossoverEngine z(32000.0f);
  z.e->SetFloatParam(kDSPThread, DSP::CrossOver::CrossOver::kCutoff1 + 2, 16000.0f);
  EXPECT_EQ(z.e->GetActiveBandCount(kDSPThread), 3u);
}

TEST(MultibandCrossover, RaisingBandCountSortsFrequencies) {
  CrossoverEngine x;
  x.e->SetEnumParam(kUIThread, DSP::CrossOver::CrossOver::kBandCount, 2);
  x.e->SetFloatParam(kUIThread, DSP::CrossOver::CrossOver::kCutoff1, 5000.0f);
  x.e->SetFloatParam(kUIThread, DSP::CrossOver::CrossOver::kCutoff1 + 1, 300.0f);
  x.e->SetFloatParam(kUIThread, DSP::CrossOver::CrossOver::kCutoff1 + 2, 800.0f);
  x.e->SetEnumParam(kUIThread, DSP::CrossOver::CrossOver::kBandCount, 4);
  EXPECT_EQ(x.e->GetFloatParam(kUIThread, DSP::CrossOver::CrossOver::kCutoff1), 300.0f);
  EXPECT_EQ(x.e->GetFloatParam(kUIThread, DSP::CrossOver::CrossOver::kCutoff1 + 1), 800.0f);
  EXPECT_EQ(x.e->GetFloatParam(kUIThread, DSP::CrossOver::CrossOver::kCutoff1 + 2), 5000.0f);
}

// Inside a wrapper the crossover's values are forwarded from its owner, which
// shows and saves them: they stay as set, so the same values set in any order
// (a host's automation, a restored state) design the same bands.
TEST(MultibandCrossover, OwnedCrossoverKeepsItsOwnersValuesInAnyOrder) {
  typedef DSP::CrossOver::CrossOver X;
  const float cutoffs[3] = {5000.0f, 300.0f, 800.0f};
  const std::vector<float> in = Noise(4096);
  std::vector<std::vector<float>> bands[2];
  for (int cutoffsFirst = 0; cutoffsFirst < 2; ++cutoffsFirst) {
    SCOPED_TRACE(cutoffsFirst ? "cutoffs, then band count" : "band count, then cutoffs");
    CrossoverEngine owner, x;
    x.e->SetOwner(owner.e.get());
    x.e->SetEnumParam(kUIThread, X::kBandCount, 2);
    if (!cutoffsFirst) x.e->SetEnumParam(kUIThread, X::kBandCount, 4);
    for (unsigned i = 0; i < 3; ++i) x.e->SetFloatParam(kUIThread, X::kCutoff1 + i, cutoffs[i]);
    if (cutoffsFirst) x.e->SetEnumParam(kUIThread, X::kBandCount, 4);
    bands[cutoffsFirst] = x.run(in);
    for (unsigned i = 0; i < 3; ++i) {
      EXPECT_EQ(x.e->GetFloatParam(kUIThread, X::kCutoff1 + i), cutoffs[i]) << i;
      EXPECT_EQ(x.e->GetFloatParam(kDSPThread, X::kCutoff1 + i), cutoffs[i]) << i;
    }
    EXPECT_EQ(x.e->GetActiveBandCount(kDSPThread), 1u);  // decreasing: one band
  }
  EXPECT_TRUE(bands[0] == bands[1]) << "the two orders play different bands";
}

// A design the processing side makes (host automation of a cutoff, the Q,
// the type or the band count) is announced by the next UI update, on the UI
// thread: emitting a signal takes its lock, which the processing thread must
// never wait for.
TEST(MultibandCrossover, ProcessingSideDesignsAreAnnouncedOnTheUISide) {
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  const struct {
    const char* what;
    unsigned type;  // set from the UI side first
    unsigned param;
    float value;
    unsigned designs, kernels;  // announcements of each; only the digital type has kernels
  } changes[] = {
      {"analog cutoff", XO::kAnalog, XO::kCutoff1, 300.0f, 1, 0},
      {"hybrid cutoff", XO::kHybrid, XO::kCutoff1 + 2, 8000.0f, 1, 0},
      {"digital cutoff", XO::kDigital, XO::kCutoff1 + 1, 3000.0f, 1, 1},
      {"digital Q", XO::kDigital, XO::kQ, 12.0f, 0, 1},
      {"type", XO::kAnalog, XO::kType, float(XO::kHybrid), 1, 0},
      {"band count", XO::kHybrid, XO::kBandCount, 2.0f, 1, 0},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    CrossoverEngine x;
    const std::thread::id ui = std::this_thread::get_id();
    unsigned designs = 0, kernels = 0, elsewhere = 0;
    x.e->GetDesignChangedSignal().connect([&] { ++designs, elsewhere += std::this_thread::get_id() != ui; });
    x.e->GetKernelsChangedSignal().connect([&] { ++kernels, elsewhere += std::this_thread::get_id() != ui; });
    x.e->SetEnumParam(kUIThread, XO::kType, c.type);
    std::vector<float> main(256, 0.25f);
    float* channels[1] = {main.data()};
    TestSupport::ProcessingThread processing;
    processing.Run([&] { x.host.ProcessBlock(*x.e, 256, channels); });
    x.e->UpdateUI();
    designs = kernels = 0;

    TestSupport::LockCounts locks;
    processing.Run([&] {
      // A real-time host holds the processing mutex around its blocks.
      Atomic::ScopedTryLock held(x.host.GetProcessingMutex());
      ASSERT_TRUE(held.IsLocked());
      TestSupport::LockCounter::Begin();
      if (c.param == XO::kType || c.param == XO::kBandCount)
        x.e->SetEnumParam(kDSPThread, c.param, unsigned(c.value));
      else
        x.e->SetFloatParam(kDSPThread, c.param, c.value);
      x.e->Process(256, channels);
      locks = TestSupport::LockCounter::End();
    });
    EXPECT_EQ(locks.blocking, 0u);
    EXPECT_EQ(designs + kernels, 0u) << "nothing is announced on the processing thread";
    x.e->UpdateUI();
    EXPECT_EQ(designs, c.designs);
    EXPECT_EQ(kernels, c.kernels);
    EXPECT_EQ(elsewhere, 0u);
    x.e->UpdateUI();
    EXPECT_EQ(designs + kernels, c.designs + c.kernels) << "each design is announced once";
  }
}

// The allocation-free section design agrees with the general Butterworth designer.
TEST(TwoBandCrossover, SectionDesignMatchesButterworthDesigner) {
  for (bool hp : {false, true})
    for (double f : {0.001, 0.02, 0.2, 0.45}) {
      double c[6], g;
      DesignSecondOrderSection(c, g, hp, f);
      ButterworthCoefficients b;
      DesignButterworth(b, hp ? kButterworthHighPass : kButterworthLowPass, f, 0.0);
      EXPECT_NEAR(c[0], b.numerator[2], 1e-12);
      EXPECT_NEAR(c[1], b.numerator[1], 1e-12);
      EXPECT_NEAR(c[2], b.numerator[0], 1e-12);
      EXPECT_NEAR(c[4], -b.feedback[1], 1e-12);
      EXPECT_NEAR(c[5], -b.feedback[0], 1e-12);
      EXPECT_NEAR(g / b.gain, 1.0, 1e-9);
    }
}
