#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "dsp/blocks/BaxandallBass.h"

using DSP::AnalogBiquadCoeffs;
using DSP::BaxandallBassCircuit;
using DSP::BiquadCoeffs;
using cd = std::complex<double>;

namespace {

const double kPi = 3.14159265358979323846;

double Db(double x) { return 20 * std::log10(x); }

cd Analog(const AnalogBiquadCoeffs& c, double f) {
  const cd s(0, 2 * kPi * f);
  return (c.n0 + c.n1 * s + c.n2 * s * s) / (c.d0 + c.d1 * s + c.d2 * s * s);
}

double Digital(const BiquadCoeffs& c, double f, double fs) {
  const cd z1 = std::polar(1.0, -2 * kPi * f / fs);
  return std::abs((c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (c.a0 + c.a1 * z1 + c.a2 * z1 * z1));
}

// The network solved node by node with a finite-gain amplifier, independent
// of the closed form: unknowns are the node between R1 and the pot (A), the
// wiper (W, the inverting input), the node between the pot and R2 (B) and
// the output, for a 1 V input. Returns Vout / Vin.
cd SolveNetwork(const BaxandallBassCircuit& k, double p, double f) {
  const double w = 2 * kPi * f, P = BaxandallBassCircuit::kPot, gain = 1e9;
  const double pa = std::max((1 - p) * P, 1e-6), pb = std::max(p * P, 1e-6);
  const cd ya = 1 / pa + cd(0, w * k.C1()), yb = 1 / pb + cd(0, w * k.C2());
  const double g1 = 1 / k.R1(), g2 = 1 / k.R2();
  cd m[4][5] = {
      {g1 + ya, -ya, 0, 0, g1},   // A: from the input through R1, to W through Pa || C1
      {-ya, ya + yb, -yb, 0, 0},  // W: no current into the amplifier
      {0, -yb, yb + g2, -g2, 0},  // B: from W through Pb || C2, to the output through R2
      {0, gain, 0, 1, 0},         // output = -gain * W
  };
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
    for (int c = 0; c < 5; ++c) std::swap(m[col][c], m[pivot][c]);
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const cd factor = m[r][col] / m[col][col];
      for (int c = col; c < 5; ++c) m[r][c] -= factor * m[col][c];
    }
  }
  return m[3][4] / m[3][3];
}

std::vector<double> LogFrequencies(double lo, double hi, int n) {
  std::vector<double> f(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) f[size_t(i)] = lo * std::pow(hi / lo, double(i) / (n - 1));
  return f;
}

}  // namespace

TEST(BaxandallBass, ClosedFormIsTheNetworksResponse) {
  struct Limits {
    double lo, hi;  // dB
  } limits[] = {{-30, 15}, {-12, 12}, {-6, 20}};
  for (const Limits& l : limits) {
    for (double corner : {40.0, 150.0, 600.0}) {
      const BaxandallBassCircuit k = BaxandallBassCircuit::FromDecibels(corner, l.lo, l.hi);
      // Time constants of the two arms match; the pot's ends give the limits.
      EXPECT_NEAR(k.R1() * k.C1(), k.R2() * k.C2(), 1e-12 * k.R2() * k.C2());
      EXPECT_NEAR(Db(k.BassGain(0)), l.lo, 1e-9);
      EXPECT_NEAR(Db(k.BassGain(1)), l.hi, 1e-9);
      for (double p : {0.0, 0.2, 0.5, 0.8, 1.0}) {
        const AnalogBiquadCoeffs s = k.Section(p);
        for (double f : LogFrequencies(1, 40000, 60)) {
          // Relative to the treble gain R2 / R1, without the polarity.
          const cd network = -SolveNetwork(k, p, f) * k.R1() / k.R2();
          ASSERT_NEAR(std::abs(Analog(s, f) - network), 0.0, 1e-6 * std::abs(network))
              << l.lo << ".." << l.hi << " corner " << corner << " p " << p << " f " << f;
        }
        EXPECT_NEAR(std::abs(Analog(s, 1e-4)), k.BassGain(p), 1e-6 * k.BassGain(p)) << p;
        EXPECT_NEAR(std::abs(Analog(s, 1e7)), 1.0, 1e-3) << p;
      }
      // The full boost's pole is at the corner; 0 dB is flat.
      const double top = std::pow(10.0, l.hi / 20);
      EXPECT_NEAR(std::abs(Analog(k.Section(1), corner)), std::sqrt((top * top + 1) / 2), 1e-9);
      const AnalogBiquadCoeffs flat = k.Section(k.PotPosition(1.0));
      for (double f : {10.0, corner, 5000.0}) EXPECT_NEAR(std::abs(Analog(flat, f)), 1.0, 1e-12) << f;
    }
  }
}

TEST(BaxandallBass, PotPositionFromGainAndTheSection) {
  const BaxandallBassCircuit k = BaxandallBassCircuit::FromDecibels(100, -30, 15);
  for (double p : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0}) EXPECT_NEAR(k.PotPosition(k.BassGain(p)), p, 1e-12) << p;
  // Gains beyond the limits stay at the pot's ends.
  EXPECT_EQ(k.PotPosition(1e-3), 0.0);
  EXPECT_EQ(k.PotPosition(100.0), 1.0);
  // The section for a gain in dB is the circuit at that gain's position,
  // clamped to the range, and exactly unity at 0 dB.
  for (double g : {-40.0, -30.0, -7.5, 3.0, 15.0, 24.0}) {
    const AnalogBiquadCoeffs s = DSP::BaxandallBassSection(100, g, -30, 15);
    EXPECT_NEAR(Db(std::abs(Analog(s, 0.001))), std::min(std::max(g, -30.0), 15.0), 1e-6) << g;
  }
  const AnalogBiquadCoeffs unit = DSP::BaxandallBassSection(100, 0, -30, 15);
  EXPECT_EQ(unit.n0, 1.0);
  EXPECT_EQ(unit.n1, 0.0);
  EXPECT_EQ(unit.d1, 0.0);
  // Limits that do not straddle 0 dB still give a working circuit.
  const BaxandallBassCircuit oneSided = BaxandallBassCircuit::FromDecibels(100, 3, 12);
  EXPECT_LT(oneSided.LowestGain(), 1.0);
  EXPECT_NEAR(Db(oneSided.BassGain(1)), 12.0, 1e-9);
}

// The digital section and the per-sample filter against the circuit's own
// transfer function, 20 Hz to 20 kHz, at the pot's ends and middle.
TEST(BaxandallBass, DigitalSectionFollowsTheCircuit) {
  const double lo = std::pow(10.0, -30 / 20.0), hi = std::pow(10.0, 15 / 20.0);
  double worst = 0;
  for (double fs : {44100.0, 48000.0, 96000.0}) {
    for (double corner : {20.0, 50.0, 100.0, 200.0, 300.0}) {
      const BaxandallBassCircuit k(corner, lo, hi);
      for (double p : {0.0, 0.5, 1.0}) {
        BiquadCoeffs c;
        DSP::ComputeBaxandallBassBiquad(c, fs, corner, k.BassGain(p), lo, hi);
        const AnalogBiquadCoeffs s = k.Section(p);
        for (double f : LogFrequencies(20, 20000, 200)) {
          const double d = std::fabs(Db(Digital(c, f, fs)) - Db(std::abs(Analog(s, f))));
          worst = std::max(worst, d);
          ASSERT_LT(d, 0.1) << "fs " << fs << " corner " << corner << " p " << p << " f " << f;
        }
      }
    }
  }
  RecordProperty("worst_deviation_db", std::to_string(worst));
  // Unity gain is an exact pass-through.
  BiquadCoeffs unit;
  DSP::ComputeBaxandallBassBiquad(unit, 48000, 100, 1.0, lo, hi);
  EXPECT_EQ(unit.b0, 1.0);
  EXPECT_EQ(unit.a1, 0.0);
}

TEST(BaxandallBass, PerSampleFilterIsTheSectionAndFollowsItsGain) {
  const double fs = 48000, corner = 120, lo = std::pow(10.0, -30 / 20.0), hi = std::pow(10.0, 15 / 20.0);
  const unsigned frames = 4000, channels = 2;
  for (double gain : {lo, 0.5, 1.0, 2.0, hi}) {
    BiquadCoeffs c;
    DSP::ComputeBaxandallBassBiquad(c, fs, corner, gain, lo, hi);
    // Impulse on channel 0, a step on channel 1: both against the section
    // run in direct form.
    std::vector<float> io(frames * channels, 0.0f), gains(frames, float(gain));
    io[0] = 1.0f;
    for (unsigned i = 0; i < frames; ++i) io[i * channels + 1] = 1.0f;
    DSP::BaxandallBassFilter filter(channels, fs);
    filter.process(frames, io.data(), io.data(), gains.data(), corner, lo, hi);
    for (unsigned ch = 0; ch < channels; ++ch) {
      double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
      for (unsigned i = 0; i < frames; ++i) {
        const double x = ch == 0 ? (i == 0 ? 1.0 : 0.0) : 1.0;
        const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        ASSERT_NEAR(io[i * channels + ch], y, 1e-5 * std::max(1.0, std::fabs(y))) << gain << " " << ch << " " << i;
      }
    }
  }
  // A gain swept over the whole range and back stays bounded, then settles
  // on the section of its final gain.
  DSP::BaxandallBassFilter filter(1, fs);
  const unsigned n = 96000;
  std::vector<float> x(n), gains(n);
  for (unsigned i = 0; i < n; ++i) {
    x[i] = float(std::sin(2 * kPi * 50 * i / fs));
    const double phase = double(i) / 24000;
    gains[i] = i < 48000 ? float(lo * std::pow(hi / lo, 0.5 - 0.5 * std::cos(kPi * phase))) : float(hi);
  }
  std::vector<float> y(n);
  filter.process(n, x.data(), y.data(), gains.data(), corner, lo, hi);
  float peak = 0;
  for (unsigned i = 0; i < n; ++i) peak = std::max(peak, std::fabs(y[i]));
  EXPECT_LT(peak, 1.05f * float(hi));
  BiquadCoeffs c;
  DSP::ComputeBaxandallBassBiquad(c, fs, corner, hi, lo, hi);
  float tail = 0;
  for (unsigned i = n - 4800; i < n; ++i) tail = std::max(tail, std::fabs(y[i]));
  EXPECT_NEAR(tail, Digital(c, 50, fs), 1e-3);
}
