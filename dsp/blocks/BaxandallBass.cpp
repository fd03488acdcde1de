#include "dsp/blocks/BaxandallBass.h"

#include <algorithm>
#include <cmath>

namespace DSP {

namespace {
const double kPi = 3.14159265358979323846;
// Gain limits are kept at least this far from unity (0.1 dB).
const double kMinSpan = 1.0115794542598986;

double FromDb(double db) { return std::pow(10.0, db / 20); }

// Bilinear map of (1 + w + tau s) / (1 + tau s): numerator n[0..1],
// denominator d[0..1] in powers of z^-1.
void MapFactor(const BaxandallBassCircuit::Factor& f, double K, double n[2], double d[2]) {
  const double tk = f.tau * K;
  n[0] = 1 + f.w + tk;
  n[1] = 1 + f.w - tk;
  d[0] = 1 + tk;
  d[1] = 1 - tk;
}

// The pre-warping constant of the bilinear map at corner f.
double WarpConstant(double fs, double& f) {
  f = std::min(f, 0.99 * fs / 2);
  return 2 * kPi * f / std::tan(kPi * f / fs);
}
}  // namespace

BaxandallBassCircuit::BaxandallBassCircuit(double f, double lowest, double highest) {
  lowest_ = std::min(lowest, 1 / kMinSpan);
  highest_ = std::max(highest, kMinSpan);
  a_ = 1 / lowest_ - 1;  // full cut: 1 / (1 + P/R1) = lowest
  b_ = highest_ - 1;     // full boost: 1 + P/R2 = highest
  r1_ = kPot / a_;
  r2_ = kPot / b_;
  // C2's reactance equals the whole pot at f: the full boost's pole.
  t2_ = 1 / (2 * kPi * f);
  c2_ = t2_ / kPot;
  c1_ = c2_ * r2_ / r1_;
  t1_ = kPot * c1_;
}

BaxandallBassCircuit BaxandallBassCircuit::FromDecibels(double f, double gainMinDb, double gainMaxDb) {
  return BaxandallBassCircuit(f, FromDb(gainMinDb), FromDb(gainMaxDb));
}

double BaxandallBassCircuit::BassGain(double p) const { return (1 + p * b_) / (1 + (1 - p) * a_); }

double BaxandallBassCircuit::PotPosition(double g) const {
  g = std::min(std::max(g, lowest_), highest_);
  // g (1 + (1 - p) a) = 1 + p b, solved for p.
  const double p = (g * (1 + a_) - 1) / (b_ + g * a_);
  return std::min(std::max(p, 0.0), 1.0);
}

AnalogBiquadCoeffs BaxandallBassCircuit::Section(double p) const {
  const double kb = p * b_, tb = p * t2_;              // Pb / R2, Pb C2
  const double ka = (1 - p) * a_, ta = (1 - p) * t1_;  // Pa / R1, Pa C1
  AnalogBiquadCoeffs s;
  s.n0 = 1 + kb;
  s.n1 = (1 + kb) * ta + tb;
  s.n2 = tb * ta;
  s.d0 = 1 + ka;
  s.d1 = (1 + ka) * tb + ta;
  s.d2 = tb * ta;
  return s;
}

void BaxandallBassCircuit::Factors(double p, Factor& boost, Factor& cut) const {
  boost.w = p * b_;
  boost.tau = p * t2_;
  const double ka = (1 - p) * a_;
  // (1 + s ta) / (1 + ka + s ta) = 1 - ka/(1 + ka) / (1 + s ta/(1 + ka))
  cut.w = -ka / (1 + ka);
  cut.tau = (1 - p) * t1_ / (1 + ka);
}

AnalogBiquadCoeffs BaxandallBassSection(double f, double g, double gainMinDb, double gainMaxDb) {
  if (gainMinDb <= gainMaxDb) g = std::min(std::max(g, gainMinDb), gainMaxDb);
  if (g == 0) return AnalogBiquadCoeffs{1, 0, 0, 1, 0, 0};
  const BaxandallBassCircuit circuit = BaxandallBassCircuit::FromDecibels(f, gainMinDb, gainMaxDb);
  return circuit.Section(circuit.PotPosition(FromDb(g)));
}

void ComputeBaxandallBassBiquad(BiquadCoeffs& out, double fs, double f, double gain, double lowest, double highest) {
  if (lowest <= highest) gain = std::min(std::max(gain, lowest), highest);
  if (gain == 1) {
    out = BiquadCoeffs{1, 0, 0, 1, 0, 0};
    return;
  }
  const double K = WarpConstant(fs, f);
  const BaxandallBassCircuit circuit(f, lowest, highest);
  BaxandallBassCircuit::Factor boost, cut;
  circuit.Factors(circuit.PotPosition(gain), boost, cut);
  double nb[2], db[2], nc[2], dc[2];
  MapFactor(boost, K, nb, db);
  MapFactor(cut, K, nc, dc);
  const double a0 = db[0] * dc[0];
  out.b0 = nb[0] * nc[0] / a0;
  out.b1 = (nb[0] * nc[1] + nb[1] * nc[0]) / a0;
  out.b2 = nb[1] * nc[1] / a0;
  out.a0 = 1;
  out.a1 = (db[0] * dc[1] + db[1] * dc[0]) / a0;
  out.a2 = db[1] * dc[1] / a0;
}

BaxandallBassFilter::BaxandallBassFilter(unsigned channels, double sampleRate)
    : channels_(channels), sampleRate_(sampleRate), state_(2 * size_t(channels), 0.0) {}

void BaxandallBassFilter::reset() { std::fill(state_.begin(), state_.end(), 0.0); }

void BaxandallBassFilter::process(unsigned frames, const float* src, float* dst, const float* gains, double frequency,
                                  double lowest, double highest) {
  const unsigned C = channels_;
  const double K = WarpConstant(sampleRate_, frequency);
  const BaxandallBassCircuit circuit(frequency, lowest, highest);
  BaxandallBassCircuit::Factor boost, cut;
  for (unsigned i = 0; i < frames; ++i) {
    circuit.Factors(circuit.PotPosition(gains[i]), boost, cut);
    // Trapezoidal one-poles: v = (x - s) G / (1 + G) with G = 1 / (tau K).
    const double gb = 1 / (1 + boost.tau * K), gc = 1 / (1 + cut.tau * K);
    const float* x = src + size_t(i) * C;
    float* y = dst + size_t(i) * C;
    for (unsigned c = 0; c < C; ++c) {
      double& s1 = state_[2 * c];
      double& s2 = state_[2 * c + 1];
      const double in = x[c];
      const double v1 = (in - s1) * gb;
      const double lp1 = v1 + s1;
      s1 = lp1 + v1;
      const double mid = in + boost.w * lp1;
      const double v2 = (mid - s2) * gc;
      const double lp2 = v2 + s2;
      s2 = lp2 + v2;
      y[c] = float(mid + cut.w * lp2);
    }
  }
}

}  // namespace DSP
