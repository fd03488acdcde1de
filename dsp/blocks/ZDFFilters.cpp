/*
 * Filters audio one sample at a time with shelves and a bell whose gain may differ at each sample,
 * and derives fixed digital coefficients for the same shapes. The sample kernels turn frequency
 * and gain into section coefficients, solve the feedback loop algebraically for the current input,
 * then advance the channel's integrator states. Block and interleaved loops call these kernels, so
 * samples must arrive in time order. The channel index must lie below the state size, and the
 * sample rate must be set first, because with piOverFs at 0 the integrators stand still.
 */
#include "dsp/blocks/ZDFFilters.h"

#include <algorithm>
#include <cmath>

#include "dsp/kernels/Windows.h"

namespace DSP {

namespace {

const double kPi = 3.14159265358979323846;
const double kR = 100000.0;            // potentiometer of the low shelf circuit, ohms
const double kP = -3.89e11;            // constant term of the high shelf circuit
const double kHighShelfScale = 74807.69230769231;

// The warped integrator gain T(pi f / fs). The approximation explodes at
// pi/2 and turns negative beyond it, so frequencies at or above the Nyquist
// frequency are held just below it and negative ones at 0.
double WarpedGain(double f, double piOverFs) {
  const double x = std::min(std::max(f * piOverFs, 0.0), 1.5706);
  return TanApprox(x);
}

// Coefficients of (n0 + n1 s) / (1 + d1 s), with s scaled so that f lies at 1. With the defaults
// both parts are equal, so lowpass and highpass add up to the input.
struct HighShelfSection {
  double n0 = 1, n1 = 1, d1 = 1;
};

HighShelfSection CircuitHighShelfSection(double f, double G, double invFs) {
  HighShelfSection s;
  // Unity gain would make the quotient for x below 0/0.
  if (G == 1) return s;
  const double d = G - 1;
  const double e = d * 500000.0 * 570000.0 - (1 + G) * 100000.0 * 1040000.0;
  // Root of a quadratic whose leading coefficient changes sign with d. It stays between 0 and 1
  // and mirrors around 0.5: G = 2 gives about 0.808 and G = 0.5 about 0.192.
  const double x =
      (std::sqrt(e * e + 4 * d * G * 500000.0 * 100000.0 * 570000.0 * 1040000.0) + e) / (2 * d * 500000.0 * 570000.0);
  const double n1 = kHighShelfScale * (-5.2e6 * x + 1.425e7 * (x - 1) * x);
  const double d1 = kHighShelfScale * (2850000.0 * (x - 1) + 2350000.0 * (x - 1) + 1.425e7 * (x - 1) * x);
  // Scaling the constant term by f over Nyquist gives the magnitude at Nyquist without dividing by
  // f. For 12 kHz at a rate of 48 kHz, y is half of kP.
  const double y = 2 * f * invFs * kP;
  AnalogFirstOrderCoeffs section;
  AnalogFirstOrderShelf(section, (n1 * n1 + kP * kP) / (kP * kP + d1 * d1),
                        std::sqrt((n1 * n1 + y * y) / (y * y + d1 * d1)));
  // A vanishing shelf (gain indistinguishable from 1) stays the identity.
  if (!(section.d1 > 0) || !std::isfinite(section.n1)) return s;
  s.n0 = section.n0;
  s.n1 = section.n1;
  s.d1 = section.d1;
  return s;
}

}  // namespace

double TanApprox(double x) {
  // For small x the ratio tends to 1.570761 x / 1.570796, which is almost x.
  const double x2 = x * x, x3 = x2 * x;
  return (0.06984410699721913 * x3 + 0.26028726871465285 * x2 - 1.570761257796212 * x) /
         (-0.07463401635898298 * x3 + 0.5874359341671258 * x2 + 0.26140984646484844 * x - 1.5707963267948966);
}

void StateArrays1::Reset() { std::fill(s1.begin(), s1.end(), 0.0); }

void StateArrays2::Reset() {
  std::fill(s1.begin(), s1.end(), 0.0);
  std::fill(s2.begin(), s2.end(), 0.0);
}

void StateArrays4::Reset() {
  for (auto* v : {&s1, &s2, &s3, &s4}) std::fill(v->begin(), v->end(), 0.0);
}

// ZdfFilter2

ZdfFilter2::ZdfFilter2(unsigned channels, double fs) : piOverFs(kPi / fs), state(channels) {}

void ZdfFilter2::SetSampleRate(double fs) { piOverFs = kPi / fs; }

double ZdfFilter2::ProcessCircuitLowShelf(unsigned ch, double x, double f, double c, double cMin, double cMax) {
  if (c < cMin) c = cMin;
  if (c > cMax) c = cMax;
  const double omega = 2 * kPi * f;
  double h, g2, l, m;
  // These values make the output lp + 2 bp + hp, which is exactly how the loop splits x, so the
  // sample passes unchanged while the states keep running.
  if (c == 1) {
    h = 1;
    g2 = 2;
    l = 2;
    m = 1;
  } else {
    // The range bound, moved slightly outwards to keep the potentiometer off
    // its end stops.
    const double E = c > 1 ? cMax * 1.00001 : 1.0 / (cMin * 0.99999000009999);
    const double F = (E * E - 1) * kR;
    const double c2 = c * c;
    const double r = ((F + kR) * c2 - kR) / ((c2 + 1) * F);
    const double t = 1 - r;
    const double d0 = F * t + kR;
    // The last factor is the square root of kR, so w equals E / (omega F). This and G below need f
    // above 0.
    const double w = std::sqrt(F + kR) / (omega * F * 316.22776601683796);
    h = (r * F + kR) / d0;
    g2 = w * F * (d0 * r + t * kR) / d0;
    l = w * F * (t * (r * F + kR) + r * kR) / d0;
    m = w * w * F * F * r * t * kR / d0;
  }
  const double v = 1 / std::sqrt(m);
  const double G = WarpedGain(f, piOverFs) * v / omega;
  double& s1 = state.s1[ch];
  double& s2 = state.s2[ch];
  // Solves x = hp + g2 v bp + lp for hp, with bp and lp written in terms of hp and the old states.
  // Each state may be overwritten only after its output has been formed.
  const double hp = (x - (g2 * v + G) * s1 - s2) / (g2 * v * G + G * G + 1);
  const double bp = G * hp + s1;
  s1 = 2 * G * hp + s1;
  const double lp = G * bp + s2;
  s2 = 2 * G * bp + s2;
  return h * lp + l * v * bp + m * v * v * hp;
}

void ZdfFilter2::ProcessCircuitLowShelfBlock(unsigned count, const float* in, float* out, const float* gains, float f,
                                             double cMin, double cMax) {
  for (unsigned i = 0; i < count; ++i)
    out[i] = static_cast<float>(ProcessCircuitLowShelf(0, in[i], f, gains[i], cMin, cMax));
}

void ZdfFilter2::ProcessCircuitLowShelfInterleaved(unsigned frames, const float* in, float* out, const float* gains,
                                                   float f, double cMin, double cMax) {
  const unsigned C = state.NumChannels();
  for (unsigned i = 0; i < frames; ++i)
    for (unsigned j = 0; j < C; ++j)
      out[i * C + j] = static_cast<float>(ProcessCircuitLowShelf(j, in[i * C + j], f, gains[i], cMin, cMax));
}

// ZdfFilter4

ZdfFilter4::ZdfFilter4(unsigned channels, double fs) : piOverFs(kPi / fs), state(channels) {}

void ZdfFilter4::SetSampleRate(double fs) {
  piOverFs = kPi / fs;
  state.Reset();
}

double ZdfFilter4::ProcessSample(unsigned ch, double x, double f, double Q, double A, double e) {
  const double k = 1 / Q;
  // A must be positive and Q nonzero.
  e /= std::sqrt(A);
  const double g = WarpedGain(f, piOverFs);
  return ProcessSampleG(ch, x, g, k, A, e);
}

double ZdfFilter4::ProcessSampleG(unsigned ch, double x, double g, double k, double A, double e) {
  double& s1 = state.s1[ch];
  double& s2 = state.s2[ch];
  double& s3 = state.s3[ch];
  double& s4 = state.s4[ch];
  const double g1 = g * e;
  const double gg = g * g;
  const double u = gg + 1;
  // Two resonator loops tuned by g stand in for the integrators of a second-order section. P and L
  // are their outputs, and substituting L and H into the equation for P leaves this one division.
  // Its denominator is at least 1 while g, k and e are not negative.
  const double P = ((g1 * x + s3) * u - g * u * s4 - g1 * s1 + gg * e * s2) /
                   ((k * g1 + 1) * gg + gg * gg + g1 * g1 + k * g1 + u);
  const double L = (-g * s2 + g1 * P + s1) / u;
  const double H = x - k * P - L;
  // The new states read each other's old values, so they are stored only once all four are known.
  const double n3 = s3 + 2 * g * (e * H - g * P - s4);
  const double n4 = s4 + 2 * g * P;
  const double n1 = s1 + 2 * g * (e * P - g * L - s2);
  const double n2 = s2 + 2 * g * L;
  s1 = n1;
  s2 = n2;
  s3 = n3;
  s4 = n4;
  // At f only L remains, giving gain A * A, or 4 for A = 2. With A = 1 the sum is x again.
  return A * A * L + k * A * P + H;
}

// ZdfFilter1

ZdfFilter1::ZdfFilter1(unsigned channels, double fs) : invFs(1 / fs), piOverFs(kPi / fs), state(channels) {}

void ZdfFilter1::SetSampleRate(double fs) {
  invFs = 1 / fs;
  piOverFs = kPi / fs;
}

double ZdfFilter1::ProcessCircuitHighShelf(unsigned ch, double x, double f, double G) {
  const HighShelfSection s = CircuitHighShelfSection(f, G, invFs);
  const double g = WarpedGain(f, piOverFs) / s.d1;
  double& st = state.s1[ch];
  const double hp = (x - st) / (1 + g);
  const double lp = g * hp + st;
  st = 2 * g * hp + st;
  // The section's gain runs from n0 at 0 Hz to n1 / d1 at the top.
  return lp * s.n0 + hp * s.n1 / s.d1;
}

void ZdfFilter1::ProcessCircuitHighShelfBlock(unsigned count, const float* in, float* out, const float* gains, float f) {
  for (unsigned i = 0; i < count; ++i) out[i] = static_cast<float>(ProcessCircuitHighShelf(0, in[i], f, gains[i]));
}

void ZdfFilter1::ProcessCircuitHighShelfInterleaved(unsigned frames, const float* in, float* out, const float* gains,
                                                    float f) {
  const unsigned C = state.NumChannels();
  for (unsigned i = 0; i < frames; ++i)
    for (unsigned j = 0; j < C; ++j)
      out[i * C + j] = static_cast<float>(ProcessCircuitHighShelf(j, in[i * C + j], f, gains[i]));
}

// Static counterparts

void ComputeBellFourthOrderFromAmplitude(BiquadCoeffs out[2], double fs, double f, double q, double amplitude,
                                         double B) {
  const double a2 = amplitude * amplitude;
  // The floor avoids the logarithm of zero and joins on smoothly, since 1e-20 corresponds to -400
  // dB. An amplitude of 2 gives about 12 dB.
  const double g = a2 < 1e-20 ? -400.0 : LinearToDb(static_cast<float>(a2));
  ComputeBellFourthOrder(out, fs, f, g, q, B);
}

double ComputeCircuitLowShelfBiquad(BiquadCoeffs& out, double fs, double f, double gain, double cut, double boost) {
  AnalogBiquadCoeffs analog;
  AnalogCircuitLowShelf(analog, f, LinearToDb(static_cast<float>(gain)), LinearToDb(static_cast<float>(cut)),
                        LinearToDb(static_cast<float>(boost)));
  const double a[6] = {analog.n0, analog.n1, analog.n2, analog.d0, analog.d1, analog.d2};
  double d[6];
  // The analog coefficients are in rad/s, so digital f is matched to 2 pi f.
  const double divisor = BilinearTransform(d, a, 2, FreqMatch(f, true), FreqMatch(2 * kPi * f, true), fs);
  out = BiquadCoeffs{d[0], d[1], d[2], d[3], d[4], d[5]};
  return divisor;
}

double ComputeCircuitHighShelfFirstOrder(FirstOrderCoeffs& out, double fs, double f, double gain) {
  AnalogFirstOrderCoeffs circuit;
  AnalogCircuitHighShelf(circuit, f, LinearToDb(static_cast<float>(gain)));
  auto magnitude = [&](double w) {
    const double nr = circuit.n0, ni = circuit.n1 * w, dr = circuit.d0, di = circuit.d1 * w;
    return std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di));
  };
  const double v = magnitude(2 * kPi * f);
  // The bilinear transform moves infinite analog frequency to Nyquist. The circuit's gain at
  // Nyquist, w = pi fs, therefore becomes the top gain of a new shelf.
  const double u = magnitude(kPi * fs);
  AnalogFirstOrderCoeffs shelf;
  AnalogFirstOrderShelf(shelf, v * v, u);
  const double a[4] = {shelf.n0, shelf.n1, shelf.d0, shelf.d1};
  double d[4];
  // The new shelf is scaled to f, so its matching point is 1 instead of 2 pi f.
  const double divisor = BilinearTransform(d, a, 1, FreqMatch(f, true), FreqMatch(1.0, true), fs);
  out = FirstOrderCoeffs{d[0], d[1], d[2], d[3]};
  return divisor;
}

}  // namespace DSP
