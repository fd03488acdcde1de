#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "BlocksTestSupport.h"
#include "dsp/blocks/LimEnvelopePsycho.h"
#include "dsp/blocks/ZAVLimiter.h"

namespace {

using DSP::Shared::ZAV::LimEnvelope;
using DSP::Shared::ZAV::LimEnvelopePsycho;
using DSP::Shared::ZAV::ZAVLimiter;

// Overshoot bursts in dB: a few loud peaks, then silence, repeated.
std::vector<float> Bursts(unsigned n) {
  std::vector<float> ov(n, 0.0f);
  for (unsigned i = 0; i < n; ++i) {
    const unsigned t = i % 3000;
    if (t < 400 && t % 37 < 3) ov[i] = 2.0f + float(t % 5);
  }
  return ov;
}

// Envelopes to compare: the same channels and linking, character 2, 48 kHz.
void InitAlike(std::initializer_list<LimEnvelopePsycho*> envelopes, unsigned channels, bool linked) {
  for (LimEnvelopePsycho* e : envelopes) {
    e->init(channels, 512, 48000.0f);
    e->linked = linked;
    e->character = 2.0f;
  }
}

}  // namespace

TEST(LimEnvelopePsycho, CandidateTimesHopAndLatency) {
  struct Case {
    unsigned k;
    double hold, release, character;
  } cases[] = {{0, 0.0, 0.03, 0.0},
               {3, 0.002 * std::pow(1.5 * std::pow(3.0 / 7.0, 1.7), 1.5),
                0.02 * std::sqrt(1.5 * std::pow(3.0 / 7.0, 1.7) / 0.6) + 0.03, 1.5 * std::pow(3.0 / 7.0, 1.7)},
               {7, 0.0036742347, 0.02 * std::sqrt(2.5) + 0.03, 1.5}};
  for (const Case& c : cases) {
    float hold, release, x;
    LimEnvelopePsycho::candidateTimes(c.k, hold, release, x);
    EXPECT_NEAR(c.hold, hold, 1e-7) << c.k;
    EXPECT_NEAR(c.release, release, 1e-6) << c.k;
    EXPECT_NEAR(c.character, x, 1e-6) << c.k;
  }
  struct Rate {
    float fs;
    unsigned hop;
  } rates[] = {{44100.0f, 512}, {48000.0f, 512}, {96000.0f, 1024}, {8000.0f, 128}};
  for (const Rate& r : rates) EXPECT_EQ(r.hop, LimEnvelopePsycho::hopFor(r.fs)) << r.fs;
  // 2048 / 2 + 10 * 512 + the slowest candidate's 2 * 162 + 397.
  EXPECT_EQ(6865u, LimEnvelopePsycho::latencyFor(44100.0f));
  LimEnvelopePsycho e;
  e.init(2, 512, 44100.0f);
  EXPECT_EQ(6865u, e.latency());
  EXPECT_EQ(512u, e.hop());
  EXPECT_GT(e.bands(), 0u);
}

TEST(LimEnvelopePsycho, InaudibleCandidatesGiveTheLowerBoundBlend) {
  // Silent input: no candidate's distortion is audible, F = 0 is raised to
  // 0.3 and the output is GR0 + 0.3 (GR1 - GR0), L samples late.
  const float fs = 48000.0f;
  LimEnvelopePsycho e;
  e.init(1, 512, fs);
  const unsigned h = e.hop(), total = 40 * h;
  const std::vector<float> ov = Bursts(total);
  std::vector<float> silence(h, 0.0f), out(total, 0.0f);
  for (unsigned offset = 0; offset < total; offset += h) {
    float* in[1] = {silence.data()};
    float* o[1] = {const_cast<float*>(ov.data()) + offset};
    float* r[1] = {out.data() + offset};
    e.process(in, o, r, h, nullptr, nullptr);
    ASSERT_FLOAT_EQ(0.3f, e.lastIndex());
  }
  std::vector<float> gr[2];
  for (unsigned k = 0; k < 2; ++k) {
    LimEnvelope c;
    float hold, release, x;
    LimEnvelopePsycho::candidateTimes(k, hold, release, x);
    c.reserve(h, false, fs, 0.0036742347f, 0.006f);
    c.setSampleRate(h, fs);
    c.setTimes(hold, release, 0.006f);
    c.setMaxTimes(0.0036742347f, 0.006f);
    c.character = x;
    c.configure();
    gr[k].assign(total, 0.0f);
    for (unsigned offset = 0; offset < total; offset += h) c.process(ov.data() + offset, gr[k].data() + offset, h, nullptr);
  }
  const unsigned L = e.latency() - e.candidateLatency();
  float largest = 0.0f;
  // After the decision smoother has filled with 0.3.
  for (unsigned t = L + 4 * h; t < total; ++t) {
    const float expected = gr[0][t - L] + 0.3f * (gr[1][t - L] - gr[0][t - L]);
    ASSERT_NEAR(expected, out[t], 1e-4f) << t;
    largest = std::max(largest, out[t]);
  }
  EXPECT_GT(largest, 1.0f) << "the bursts were covered";
}

TEST(LimEnvelopePsycho, UpperBoundAndLinking) {
  // Loud noise limited hard: the chosen index stays within the bound's
  // quarter-rate extension, and linked channels share one curve.
  for (float U : {1.0f, 7.0f}) {
    LimEnvelopePsycho e;
    e.init(2, 512, 48000.0f);
    e.upperIndex = U;
    e.character = 3.0f;
    const unsigned h = e.hop();
    BlocksTest::Noise noise(4);
    BlocksTest::Planar in(2, h), ov(2, h), out(2, h);
    float highest = 0.0f;
    for (int hop = 0; hop < 60; ++hop) {
      for (unsigned i = 0; i < h; ++i) {
        in.data[0][i] = 2.0f * noise();
        in.data[1][i] = in.data[0][i];
        ov.data[0][i] = ov.data[1][i] = std::max(0.0f, 20.0f * std::log10(std::fabs(in.data[0][i]) + 1e-9f));
      }
      out.data[1].assign(h, -1.0f);
      e.process(in.get(), ov.get(), out.get(), h, nullptr, nullptr);
      highest = std::max(highest, e.lastIndex());
      ASSERT_EQ(-1.0f, out.data[1][0]) << "linked: only the first row is written";
    }
    EXPECT_LE(highest, U + 0.25f * (7.5f - U) + 1e-5f) << U;
    EXPECT_GE(highest, 0.3f);
  }
}

// The candidates side by side in vector lanes and one after another give
// the same gains and the same choices to the bit: 1, 2 and 6 channels, each
// with its own curve or linked.
TEST(LimEnvelopePsycho, SideBySideCandidatesKeepTheBits) {
  const struct Case {
    unsigned channels;
    bool linked;
  } cases[] = {{1, true}, {2, false}, {2, true}, {6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, linked " << c.linked);
    LimEnvelopePsycho lanes, serial;
    InitAlike({&lanes, &serial}, c.channels, c.linked);
    serial.sideBySide = false;
    lanes.pairedTransforms = false;  // one real transform a frame, as the serial form
    const unsigned h = lanes.hop(), curves = c.linked ? 1 : c.channels;
    BlocksTest::Noise noise(8);
    BlocksTest::Planar in(c.channels, h), ov(c.channels, h), a(c.channels, h), b(c.channels, h);
    float largest = 0.0f;
    for (int hop = 0; hop < 24; ++hop) {
      for (unsigned ch = 0; ch < c.channels; ++ch)
        for (unsigned i = 0; i < h; ++i) {
          // Louder channel by channel, loud and quiet stretches.
          const float gain = (hop / 3) % 2 ? 0.3f : 1.5f + 0.5f * float(ch);
          in.data[ch][i] = gain * noise();
          ov.data[ch][i] = std::max(0.0f, 20.0f * std::log10(std::fabs(in.data[ch][i]) + 1e-9f));
        }
      lanes.process(in.get(), ov.get(), a.get(), h, nullptr, nullptr);
      serial.process(in.get(), ov.get(), b.get(), h, nullptr, nullptr);
      ASSERT_EQ(serial.lastIndex(), lanes.lastIndex()) << hop;
      for (unsigned ch = 0; ch < curves; ++ch) {
        ASSERT_EQ(0, std::memcmp(a.data[ch].data(), b.data[ch].data(), h * sizeof(float))) << hop << " " << ch;
        largest = std::max(largest, *std::max_element(a.data[ch].begin(), a.data[ch].end()));
      }
    }
    EXPECT_GT(largest, 1.0f) << "the gains were reduced";
  }
}

// Eight real frames through four complex transforms, two frames each, give
// the difference powers of each frame's own real transform: within float
// rounding of a double-precision transform (also for a silent frame beside
// a loud one), and to the bit those of the two real spectra formed from the
// pair's bins at f and n - f; the frames' squares give their energies.
TEST(LimEnvelopePsycho, PairedFramesGiveTheirOwnDifferencePowers) {
  namespace K = DSP::Shared::ZAV::PsychoKernels;
  BlocksTest::Noise noise(5);
  for (unsigned n : {8u, 16u, 64u, 2048u}) {
    for (float quiet : {1.0f, 1e-3f, 0.0f}) {
      SCOPED_TRACE(testing::Message() << n << " points, second frames at " << quiet);
      const unsigned bins = n / 2 + 1;
      std::vector<float> w(n);
      for (unsigned i = 0; i < n; ++i) w[i] = 0.5f - 0.5f * std::cos(6.2831853f * (float(i) + 0.5f) / float(n));
      std::vector<std::vector<float>> frames(8, std::vector<float>(n));
      for (unsigned k = 0; k < 8; ++k)
        for (float& v : frames[k]) v = (k % 2 ? quiet : 1.0f) * float(k + 1) * noise();
      std::vector<float> ref(n + 2), g(8), half(8);
      for (unsigned f = 0; f < bins; ++f) {
        ref[2 * f] = 30.0f * noise();
        ref[2 * f + 1] = f == 0 || f == n / 2 ? 0.0f : 30.0f * noise();
      }
      for (unsigned k = 0; k < 8; ++k) {
        g[k] = 0.3f + std::fabs(noise());
        half[k] = 0.5f * g[k];
      }
      // Each windowed frame's transform in double precision.
      std::vector<std::vector<std::complex<double>>> exact(8, std::vector<std::complex<double>>(bins));
      for (unsigned k = 0; k < 8; ++k)
        for (unsigned f = 0; f < bins; ++f)
          for (unsigned i = 0; i < n; ++i)
            exact[k][f] += double(frames[k][i] * w[i]) * std::polar(1.0, -6.283185307179586 * double(f) * i / n);
      IPP::FFTImpl<IPP::FFTState_Complex_Float_Interleaved, IPP::Complex_Float> fft(n);
      std::vector<aligned_vector<float>> z(4, aligned_vector<float>(2 * n + 2));
      aligned_vector<float> frame(2 * n);
      for (unsigned j = 0; j < 4; ++j) {
        const std::vector<float>&a = frames[2 * j], &b = frames[2 * j + 1];
        double squares[2] = {0.25, 0.0};
        K::WindowedPair(a.data(), b.data(), w.data(), n, frame.data(), squares);
        fft.Forward(reinterpret_cast<const IPP::Complex_Float*>(frame.data()),
                    reinterpret_cast<IPP::Complex_Float*>(z[j].data()));
        z[j][2 * n] = z[j][0];
        z[j][2 * n + 1] = z[j][1];
        // The frames' sums of squares, and by Parseval the spectra's
        // one-sided energies.
        double plainA = 0.25, plainB = 0.0, energyA = 0.0, energyB = 0.0;
        for (unsigned i = 0; i < n; ++i) {
          plainA += double(a[i] * w[i]) * (a[i] * w[i]);
          plainB += double(b[i] * w[i]) * (b[i] * w[i]);
        }
        EXPECT_NEAR(plainA, squares[0], 1e-6 * plainA);  // float runs of 16 squares a lane
        EXPECT_NEAR(plainB, squares[1], 1e-6 * plainB);
        for (unsigned f = 0; f < bins; ++f) {
          energyA += std::norm(exact[2 * j][f]);
          energyB += std::norm(exact[2 * j + 1][f]);
        }
        const double a0 = z[j][0], an = z[j][n], b0 = z[j][1], bn = z[j][n + 1];
        EXPECT_NEAR(energyA, 0.5 * (n * (squares[0] - 0.25) + a0 * a0 + an * an), 1e-6 * energyA);
        EXPECT_NEAR(energyB, 0.5 * (n * squares[1] + b0 * b0 + bn * bn), 1e-6 * energyA);
      }
      const float* zp[4] = {z[0].data(), z[1].data(), z[2].data(), z[3].data()};
      std::vector<float> lanes(8 * bins);
      K::DifferencePowerPairLanes(ref.data(), zp, half.data(), n, lanes.data());
      // The two real spectra of each pair, formed bin by bin, through the
      // eight-spectra kernel.
      std::vector<std::vector<float>> spectra(8, std::vector<float>(n + 2));
      for (unsigned j = 0; j < 4; ++j)
        for (unsigned f = 0; f < bins; ++f) {
          const unsigned q = f == 0 ? 0 : n - f;
          const float xr = z[j][2 * f], xi = z[j][2 * f + 1], yr = z[j][2 * q], yi = z[j][2 * q + 1];
          spectra[2 * j][2 * f] = (xr + yr) * 0.5f;
          spectra[2 * j][2 * f + 1] = -(yi - xi) * 0.5f;
          spectra[2 * j + 1][2 * f] = (xi + yi) * 0.5f;
          spectra[2 * j + 1][2 * f + 1] = (yr - xr) * 0.5f;
        }
      const float* sp[8];
      for (unsigned k = 0; k < 8; ++k) sp[k] = spectra[k].data();
      std::vector<float> want(8 * bins);
      K::DifferencePowerLanes(ref.data(), sp, g.data(), bins, want.data());
      EXPECT_EQ(0, std::memcmp(want.data(), lanes.data(), want.size() * sizeof(float))) << "formed spectra";
      // Against each frame's transform in double precision.
      double peak = 0.0, err = 0.0;
      for (unsigned k = 0; k < 8; ++k)
        for (unsigned f = 0; f < bins; ++f) {
          const double re = exact[k][f].real(), im = exact[k][f].imag();
          const double dr = ref[2 * f] - g[k] * re, di = ref[2 * f + 1] - g[k] * im;
          const double scale = std::hypot(ref[2 * f], ref[2 * f + 1]) + g[k] * std::hypot(re, im);
          peak = std::max(peak, scale * scale);
          err = std::max(err, std::fabs(lanes[8 * f + k] - (dr * dr + di * di)));
        }
      EXPECT_LT(err, 1e-6 * peak);
    }
  }
}

// Paired and single transforms choose alike: the choice moves between the
// candidates and the gain reductions agree within a hair of a dB, for mono,
// stereo linked and not, six channels, and a silent channel beside a loud one.
TEST(LimEnvelopePsycho, PairedTransformsChooseAsTheRealOnesDo) {
  const struct Case {
    unsigned channels;
    bool linked;
    bool silentLast;
  } cases[] = {{1, true, false}, {2, true, false}, {2, false, false}, {2, false, true}, {6, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, linked " << c.linked << ", silent last "
                                    << c.silentLast);
    LimEnvelopePsycho paired, single;
    InitAlike({&paired, &single}, c.channels, c.linked);
    single.pairedTransforms = false;
    const unsigned h = paired.hop(), curves = c.linked ? 1 : c.channels;
    BlocksTest::Noise noise(8);
    BlocksTest::Planar in(c.channels, h), ov(c.channels, h), a(c.channels, h), b(c.channels, h);
    float largest = 0.0f, worst = 0.0f, worstIndex = 0.0f, lowest = 100.0f, highest = 0.0f;
    for (int hop = 0; hop < 60; ++hop) {
      for (unsigned ch = 0; ch < c.channels; ++ch)
        for (unsigned i = 0; i < h; ++i) {
          // A tone with noise whose level swells over and under the
          // ceiling, so that the choice moves between the candidates.
          const float t = float(hop * h + i);
          const float level = 1.0f + 0.6f * std::sin(t * 2.0e-4f + float(ch));
          const float gain = c.silentLast && ch + 1 == c.channels ? 0.0f : level;
          in.data[ch][i] = gain * (0.8f * std::sin(t * 0.0576f * float(ch + 1)) + 0.4f * noise());
          ov.data[ch][i] = std::max(0.0f, 20.0f * std::log10(std::fabs(in.data[ch][i]) + 1e-9f));
        }
      paired.process(in.get(), ov.get(), a.get(), h, nullptr, nullptr);
      single.process(in.get(), ov.get(), b.get(), h, nullptr, nullptr);
      worstIndex = std::max(worstIndex, std::fabs(paired.lastIndex() - single.lastIndex()));
      lowest = std::min(lowest, single.lastIndex());
      highest = std::max(highest, single.lastIndex());
      for (unsigned ch = 0; ch < curves; ++ch)
        for (unsigned i = 0; i < h; ++i) {
          worst = std::max(worst, std::fabs(a.data[ch][i] - b.data[ch][i]));
          largest = std::max(largest, a.data[ch][i]);
        }
    }
    EXPECT_GT(largest, 1.0f) << "the gains were reduced";
    EXPECT_GT(highest - lowest, 0.5f) << "the choice moved between the candidates";
    // Measured: at most 1.4e-4 dB and 7e-5 of a candidate step; the bound is
    // the hair the limiter adds to every overshoot.
    EXPECT_LT(worst, 5e-4f);
    EXPECT_LT(worstIndex, 1e-3f);
  }
}

// The hop's vector kernels give the plain loops' bits, for lengths on and
// off the vector width; the masked products zero exactly the samples whose
// reduction is over 400 dB.
TEST(LimEnvelopePsycho, HopKernelsGiveThePlainLoopsBits) {
  namespace K = DSP::Shared::ZAV::PsychoKernels;
  BlocksTest::Noise noise(21);
  auto row = [&noise](size_t n, float scale) {
    std::vector<float> v(n);
    for (float& x : v) x = scale * noise();
    return v;
  };
  for (unsigned n : {1u, 7u, 8u, 9u, 64u, 513u, 1025u}) {
    SCOPED_TRACE(n);
    const std::vector<float> x = row(n, 2.0f), gain = row(n, 1.0f), ref = row(2 * n, 30.0f), s = row(2 * n, 40.0f);
    std::vector<float> gr = row(n, 500.0f);
    gr[n / 2] = 400.0f;
    std::vector<float> got(n), want(n);
    K::MaskedProducts(x.data(), gain.data(), gr.data(), n, got.data());
    for (unsigned i = 0; i < n; ++i) want[i] = gr[i] > 400.0f ? 0.0f : x[i] * gain[i];
    EXPECT_EQ(0, std::memcmp(want.data(), got.data(), n * sizeof(float))) << "masked";
    EXPECT_EQ(x[n / 2] * gain[n / 2], got[n / 2]) << "400 dB itself passes";
    {
      // The pair's frames interleaved, their squares in double.
      std::vector<float> frame(2 * n);
      double squares[2] = {0.5, 0.0};
      K::WindowedPair(x.data(), gain.data(), ref.data(), n, frame.data(), squares);
      double qa = 0.5, qb = 0.0;
      for (unsigned i = 0; i < n; ++i) {
        const float a = x[i] * ref[i], b = gain[i] * ref[i];
        EXPECT_EQ(a, frame[2 * i]) << "pair " << i;
        EXPECT_EQ(b, frame[2 * i + 1]) << "pair " << i;
        qa += double(a) * a;
        qb += double(b) * b;
      }
      EXPECT_NEAR(qa, squares[0], 1e-6 * qa);
      EXPECT_NEAR(qb, squares[1], 1e-6 * qb);
    }
    K::Windowed(x.data(), gain.data(), n, got.data());
    for (unsigned i = 0; i < n; ++i) want[i] = x[i] * gain[i];
    EXPECT_EQ(0, std::memcmp(want.data(), got.data(), n * sizeof(float))) << "windowed";
    // Two orders of n additions in double each lie within (n - 1) units of
    // rounding of the sum of magnitudes.
    double rowSum = 0.0, magnitudes = 0.0;
    for (float v : x) {
      rowSum += v;
      magnitudes += std::fabs(v);
    }
    EXPECT_NEAR(rowSum, K::Sum(x.data(), n), 2.0 * (n - 1) * 0x1p-53 * magnitudes) << "sum";
    K::Powers(s.data(), n, got.data());
    for (unsigned b = 0; b < n; ++b) want[b] = s[2 * b] * s[2 * b] + s[2 * b + 1] * s[2 * b + 1];
    EXPECT_EQ(0, std::memcmp(want.data(), got.data(), n * sizeof(float))) << "powers";
    const float g = 0.7310f;
    K::DifferencePowers(ref.data(), s.data(), g, n, got.data());
    for (unsigned b = 0; b < n; ++b) {
      const float re = ref[2 * b] - g * s[2 * b], im = ref[2 * b + 1] - g * s[2 * b + 1];
      want[b] = re * re + im * im;
    }
    EXPECT_EQ(0, std::memcmp(want.data(), got.data(), n * sizeof(float))) << "differences";
    std::vector<std::vector<float>> spectra;
    const float* ptrs[8];
    for (unsigned k = 0; k < 8; ++k) spectra.push_back(row(2 * n, 10.0f * float(k + 1)));
    for (unsigned k = 0; k < 8; ++k) ptrs[k] = spectra[k].data();
    double energy[8], plain[8];
    for (unsigned k = 0; k < 8; ++k) energy[k] = plain[k] = 1e-12 * (k + 1);
    const std::vector<float> power = row(n, 3.0e4f);
    double sum = 1e-12, plainSum = 1e-12;
    K::CandidateEnergies(ptrs, power.data(), n, energy, sum);
    for (unsigned k = 0; k < 8; ++k)
      for (unsigned b = 0; b < n; ++b) {
        const float* v = ptrs[k];
        plain[k] += double(v[2 * b]) * v[2 * b] + double(v[2 * b + 1]) * v[2 * b + 1];
      }
    for (float v : power) plainSum += v;
    EXPECT_EQ(0, std::memcmp(plain, energy, sizeof(plain))) << "energies";
    EXPECT_EQ(0, std::memcmp(&plainSum, &sum, sizeof sum)) << "reference sum";
    std::vector<double> ratios(n), plainRatios(n);
    const std::vector<float> e = row(n, 1.0e3f), t = row(n, 1.0e-3f);
    K::SquaredRatios(e.data(), t.data(), n, ratios.data());
    for (unsigned i = 0; i < n; ++i) {
      const double q = (double(e[i]) + 1e-13) / (double(t[i]) + 1e-12);
      plainRatios[i] = q * q;
    }
    EXPECT_EQ(0, std::memcmp(plainRatios.data(), ratios.data(), n * sizeof(double))) << "ratios";
    // The eight candidates side by side.
    const float gains[8] = {0.5f, 0.7310f, 1.0f, 1.3f, 2.0f, 0.01f, 7.5f, 0.9f};
    std::vector<float> lanes(8 * n);
    K::DifferencePowerLanes(ref.data(), ptrs, gains, n, lanes.data());
    for (unsigned k = 0; k < 8; ++k) {
      K::DifferencePowers(ref.data(), ptrs[k], gains[k], n, want.data());
      for (unsigned b = 0; b < n; ++b) got[b] = lanes[8 * b + k];
      EXPECT_EQ(0, std::memcmp(want.data(), got.data(), n * sizeof(float))) << "difference lanes " << k;
    }
    std::vector<float> eLanes = row(8 * n, 1.0e3f);
    double scores[8], plainScores[8];
    for (unsigned k = 0; k < 8; ++k) scores[k] = plainScores[k] = 0.25 * k;
    K::AddSquaredRatioLanes(eLanes.data(), t.data(), n, scores);
    for (unsigned k = 0; k < 8; ++k) {
      for (unsigned i = 0; i < n; ++i) got[i] = eLanes[8 * i + k];
      K::SquaredRatios(got.data(), t.data(), n, plainRatios.data());
      for (unsigned i = 0; i < n; ++i) plainScores[k] += plainRatios[i];
    }
    EXPECT_EQ(0, std::memcmp(plainScores, scores, sizeof scores)) << "ratio lanes";
  }
}

TEST(ZAVLimiterPsychoacoustic, QuietSignalsComeOutDelayedByTheLatency) {
  ZAVLimiter l(0, false);
  l.setTransientMode(false);
  l.setTransientShaping(false);
  l.setCeiling(0.0f);
  l.setCharacter(1.0f);
  l.setPsychoacoustic(true);
  l.init(2, 512, 44100.0f);
  EXPECT_EQ(512u, l.psychoHop());
  EXPECT_EQ(ZAVLimiter::latencyFor(false, false, false, true, false, false, 44100.0f, 1.0f, false), l.latency());
  const unsigned D = l.latency(), h = l.psychoHop();
  std::vector<float> in, out;
  BlocksTest::Planar x(2, h);
  for (unsigned b = 0; b < D / h + 4; ++b) {
    for (unsigned i = 0; i < h; ++i) x.data[0][i] = x.data[1][i] = 0.4f * std::sin(0.01f * float(b * h + i));
    in.insert(in.end(), x.data[0].begin(), x.data[0].end());
    l.process(x.get(), h, x.get());
    out.insert(out.end(), x.data[0].begin(), x.data[0].end());
  }
  for (size_t t = D; t < out.size(); ++t) ASSERT_NEAR(in[t - D], out[t], 1e-6f) << t;
}

TEST(ZAVLimiterPsychoacoustic, CeilingHoldsWithAndWithoutTheTransientStage) {
  for (bool shaping : {false, true}) {
    ZAVLimiter l(0, false);
    l.setTransientMode(false);
    l.setTransientShaping(false);
    l.setCeiling(-2.0f);
    l.setCharacter(1.0f);
    l.setPsychoacoustic(true);
    l.setTransientShaping(shaping);
    l.init(2, 512, 48000.0f);
    l.setPsychoMaxCharacter(1.5f);
    const unsigned h = l.psychoHop();
    BlocksTest::Noise noise(2);
    BlocksTest::Planar x(2, h);
    float peak = 0.0f;
    unsigned allocations = 0;
    for (int b = 0; b < 80; ++b) {
      for (unsigned i = 0; i < h; ++i) {
        x.data[0][i] = 3.0f * noise();
        x.data[1][i] = 2.0f * noise();
      }
      BlocksTest::HeapCounter::Begin();
      l.process(x.get(), h, x.get());
      allocations += BlocksTest::HeapCounter::End();
      for (auto& c : x.data)
        for (float v : c) peak = std::max(peak, std::fabs(v));
    }
    EXPECT_EQ(0u, allocations) << shaping;
    EXPECT_LE(peak, l.GetLevelGain() * 1.000001f) << shaping;
    EXPECT_GT(peak, 0.5f * l.GetLevelGain()) << shaping;
  }
}

TEST(ZAVLimiterPsychoacoustic, NoBoostStageRepeatsThePlainOutputLater) {
  // Amount 0: the stage's own psychoacoustic envelope sees the primary's
  // input and overshoot Lts samples later, so the mix is (nearly) the plain
  // output delayed by the stage's latency.
  ZAVLimiter plain(0, false), shaped(0, false);
  plain.setTransientMode(false);
  plain.setTransientShaping(false);
  shaped.setTransientMode(false);
  shaped.setTransientShaping(false);
  for (ZAVLimiter* l : {&plain, &shaped}) {
    l->setTransientMode(false);
    l->setTransientShaping(false);
    l->setCeiling(-6.0f);
    l->setCharacter(1.0f);
    l->setPsychoacoustic(true);
    l->setTransientShaping(l == &shaped);
    l->setTransientAmount(0.0f);
    l->init(1, 512, 44100.0f);
  }
  const unsigned shift = shaped.latency() - plain.latency(), h = plain.psychoHop();
  ASSERT_GT(shift, 0u);
  BlocksTest::Noise noise(6);
  BlocksTest::Planar x(1, h), y(1, h), z(1, h);
  std::vector<float> a, b;
  // Silence first: the envelopes' adaptive state settles before the signal.
  for (int blk = 0; blk < 150; ++blk) {
    for (unsigned i = 0; i < h; ++i) x.data[0][i] = blk < 40 ? 0.0f : (blk % 16 < 8 ? 2.0f : 0.3f) * noise();
    plain.process(x.get(), h, y.get());
    shaped.process(x.get(), h, z.get());
    a.insert(a.end(), y.data[0].begin(), y.data[0].end());
    b.insert(b.end(), z.data[0].begin(), z.data[0].end());
  }
  // The stage's analysis frames fall at another phase of the signal (Lts is
  // not a whole number of hops), so its decisions differ slightly.
  float largest = 0.0f, deviation = 0.0f;
  for (size_t i = 0; i + shift < b.size(); ++i) {
    deviation = std::max(deviation, std::fabs(a[i] - b[i + shift]));
    largest = std::max(largest, std::fabs(a[i]));
  }
  EXPECT_GT(largest, 0.4f);
  EXPECT_LT(deviation, 0.05f * largest) << deviation;  // a misaligned path is off by the signal itself
}
