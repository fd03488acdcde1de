/*
 * Turns a band's shape, frequency, gain and q into filter sections, evaluates six-value sections
 * as magnitudes on a unit-circle grid, and filters audio with long kernels that may change from
 * hop to hop. designBandSections() does the design work and designBandFilter() wraps its values.
 * applySectionMagnitude() reads the grid in the layout that buildUnitCircleTable() writes, so the
 * two must change together. KernelConvolver needs configure() first; each process() call then
 * takes one hop and leaves input spectra, tails and the last kernel for the next.
 */
#include "dsp/modules/DynEqFIRMode.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

#include "dsp/blocks/BaxandallBass.h"
#include "dsp/kernels/BiquadCoeffs.h"
#include "dsp/modules/DynEqBandFilters.h"

namespace DSP {
namespace Shared {
namespace DynamicEQ {

namespace {
const double kPi = 3.14159265358979323846;

void put(BandSections& out, const BiquadCoeffs& c) {
  double* v = out.values + out.count;
  v[0] = c.b0, v[1] = c.b1, v[2] = c.b2, v[3] = c.a0, v[4] = c.a1, v[5] = c.a2;
  out.count += 6;
}

// Bilinear map of n0 + n1 s + n2 s^2 with s = K (1 - z^-1) / (1 + z^-1).
void bilinear2(double n0, double n1, double n2, double K, double* out) {
  out[0] = n0 + n1 * K + n2 * K * K;
  out[1] = 2 * n0 - 2 * n2 * K * K;
  out[2] = n0 - n1 * K + n2 * K * K;
}

// Band shelf of plateau A^2: (S^2 + c A S + A^2) / (S^2 + c S + 1)
// with S = (s^2 + 1) / (p s), the same response as the per-sample structure.
void bandShelf(BandSections& out, double fs, double f, double A, double octaves) {
  const double c = 1.4142135623730951;
  const double p = octaves / std::sqrt(A);
  f = std::min(f, 0.99 * fs / 2.0);
  const double K = 1.0 / tanApprox(kPi * f / fs);
  // The two monic quadratics in s whose product is (s^2 + 1)^2 + c r p s (s^2 + 1) + r^2 p^2 s^2.
  auto quadratics = [&](double r, double q1[3], double q2[3]) {
    // The roots in S are r (-c/2 +- j sqrt(1 - c^2/4)). Putting one into S = (s^2 + 1) / (p s)
    // gives s^2 - b s + 1 = 0, solved by z1 and z2. Each pairs with its conjugate from the other
    // root, so norm() and the real part give real quadratics.
    const std::complex<double> root = r * std::complex<double>(-c / 2, std::sqrt(1 - c * c / 4));
    const std::complex<double> b = root * p;
    const std::complex<double> d = std::sqrt(b * b - 4.0);
    const std::complex<double> z1 = (b + d) / 2.0, z2 = (b - d) / 2.0;
    q1[0] = std::norm(z1), q1[1] = -2 * z1.real(), q1[2] = 1;
    q2[0] = std::norm(z2), q2[1] = -2 * z2.real(), q2[2] = 1;
  };
  double n1[3], n2[3], d1[3], d2[3];
  quadratics(A, n1, n2);
  quadratics(1.0, d1, d2);
  double* v = out.values + out.count;
  bilinear2(n1[0], n1[1], n1[2], K, v);
  bilinear2(d1[0], d1[1], d1[2], K, v + 3);
  bilinear2(n2[0], n2[1], n2[2], K, v + 6);
  bilinear2(d2[0], d2[1], d2[2], K, v + 9);
  for (unsigned s = 0; s < 2; ++s) {
    double* x = v + 6 * s;
    // a0 is read out before the loop because the loop overwrites x[3] with 1.
    const double a0 = x[3];
    for (unsigned i = 0; i < 6; ++i) x[i] /= a0;
  }
  out.count += 12;
}
}  // namespace

// A shape outside the cases leaves count at 0. g is the linear gain, taken as 0 under -400 dB; the
// 1e-20 floor then keeps bandShelf() from dividing by the square root of 0.
void designBandSections(unsigned shape, double fs, double f, double G, float q, BandSections& out) {
  out.count = 0;
  out.firstOrder = false;
  const double g = G < -400 ? 0.0 : std::pow(10.0, G / 20.0);
  BiquadCoeffs c;
  switch (shape) {
    case kPeaking:
      ComputePeakingBiquad(c, fs, f, G, q);
      put(out, c);
      break;
    case kProportionalQ:
      ComputeProportionalPeakingBiquad(c, fs, f, G, q);
      put(out, c);
      break;
    case kBandShelf:
      bandShelf(out, fs, f, std::sqrt(std::max(g, 1e-20)), octavesFromQ(q));
      break;
    case kBaxandallBass:
      ComputeBaxandallBassBiquad(c, fs, std::min(f, 0.99 * fs / 2.0), g, kBaxandallMinGain, kBaxandallMaxGain);
      put(out, c);
      break;
    case kBaxandallTreble: {
      const double gl = std::min(std::max(g, kBaxandallMinGain), kBaxandallMaxGain);
      const double fc = baxandallTrebleCorner(std::min(f, 0.99 * fs / 2.0), gl, fs);
      const double K = 1.0 / tanApprox(kPi * fc / fs);
      // This is (1 + gl s) / (1 + s) after the bilinear map, stored as b0, b1, 1, a1. With gl = 2
      // and K = 3 the values are 1.75, -1.25, 1, -0.5: the gain is 0.5 / 0.5 = 1 at DC and 3 / 1.5
      // = 2 at Nyquist.
      const double a0 = 1 + K, a1 = 1 - K;
      double* v = out.values;
      v[0] = (1 + gl * K) / a0, v[1] = (1 - gl * K) / a0, v[2] = 1, v[3] = a1 / a0;
      out.count = 4;
      out.firstOrder = true;
      break;
    }
    case kHighShelf:
      ComputeHighShelfBiquadQ(c, fs, f, G, shelfQFromLinear(shelfSlopeFromBandQ(q), std::max(g, 1e-20)));
      put(out, c);
      break;
    case kLowShelf:
      ComputeLowShelfBiquadQ(c, fs, f, G, shelfQFromLinear(shelfSlopeFromBandQ(q), std::max(g, 1e-20)));
      put(out, c);
      break;
    // For the two pass shapes q is ignored and the band's gain sets the resonance: 0 dB gives a Q
    // of 0.7071, +6 dB about 1.41. The 1e-6 floor keeps Q above zero.
    case kHighPass:
      ComputeHighPassBiquad(c, fs, f, std::max(0.70710677 * g, 1e-6));
      put(out, c);
      break;
    case kLowPass:
      ComputeLowPassBiquad(c, fs, f, std::max(0.70710677 * g, 1e-6));
      put(out, c);
      break;
    default:
      break;
  }
}

// The firstOrder flag is not passed on, so the number of values, 4 against 6 or 12, is what marks
// a first-order section here.
IIRCoefficients designBandFilter(unsigned shape, double fs, double f, double G, float q) {
  BandSections s;
  designBandSections(shape, fs, f, G, q, s);
  return IIRCoefficients(std::vector<double>(s.values, s.values + s.count));
}

// With L = 16, bin 5 is group 1, lane 1: its cosine goes to t[9] and its sine to t[13]. L / 2 must
// be a multiple of 4, or the last group would run into the closing pair at t[L].
std::vector<float> buildUnitCircleTable(unsigned L) {
  std::vector<float> t(L + 2, 0.0f);
  const unsigned half = L / 2;
  for (unsigned k = 0; k < half; ++k) {
    const double w = 2 * kPi * k / L;
    const unsigned group = k / 4, lane = k % 4;
    t[group * 8 + lane] = float(std::cos(w));
    t[group * 8 + 4 + lane] = float(std::sin(w));
  }
  t[L] = -1.0f;
  t[L + 1] = 0.0f;
  return t;
}

// The polynomials are evaluated in z rather than 1/z; with real coefficients that conjugates the
// result and leaves the magnitude as it is. Six values are read, so the four-value first-order
// layout does not fit here.
void applySectionMagnitude(float* m, unsigned L, const double* s, const float* table) {
  const unsigned half = L / 2;
  for (unsigned k = 0; k <= half; ++k) {
    double re, im;
    if (k == half) {
      re = table[L], im = table[L + 1];
    } else {
      re = table[(k / 4) * 8 + k % 4], im = table[(k / 4) * 8 + 4 + k % 4];
    }
    // z^2 = (re^2 - im^2, 2 re im)
    const double r2 = re * re - im * im, i2 = 2 * re * im;
    const double nr = s[0] + s[1] * re + s[2] * r2, ni = s[1] * im + s[2] * i2;
    const double dr = s[3] + s[4] * re + s[5] * r2, di = s[4] * im + s[5] * i2;
    const double den = std::sqrt(dr * dr + di * di);
    if (den == 0) continue;
    m[k] = float(m[k] * std::sqrt(nr * nr + ni * ni) / den);
  }
}

// ---- KernelConvolver ----

KernelConvolver::KernelConvolver(unsigned channels) : C_(channels) {}

// P_ is (L + H - 1) / H rounded up, the number of hops whose response still reaches the current
// one. With L = 1024 and H = 256, P_ is 5 and N_ becomes 2048, enough for both the 1279 samples of
// one product and the 1536 of (P_ + 1) H.
void KernelConvolver::configure(unsigned L, unsigned H) {
  L_ = L;
  H_ = H;
  P_ = (L + 2 * H - 2) / H;
  N_ = 1;
  while (N_ < L + H - 1) N_ <<= 1;
  // The phase-shifted sum of the history must not wrap into the two hops read.
  while (N_ < (P_ + 1) * H) N_ <<= 1;
  fft_.Resize(N_);
  const unsigned S = N_ + 2;
  history_.assign(size_t(P_) * C_ * S, 0.0f);
  current_.assign(S, 0.0f);
  previous_.assign(S, 0.0f);
  tail_.assign(size_t(C_) * H, 0.0f);
  window_.resize(H);
  // The fade starts at exactly 0, so a hop's first sample comes wholly from the old kernel. For H
  // = 4 the weights are 0, 0.146, 0.5 and 0.854.
  for (unsigned i = 0; i < H; ++i) window_[i] = float(0.5 - 0.5 * std::cos(kPi * i / H));
  shift_.resize(S);
  for (unsigned k = 0; k <= N_ / 2; ++k) {
    // The positive exponent advances a spectrum by H samples in time.
    const double w = 2 * kPi * double(k) * H / N_;
    shift_[2 * k] = float(std::cos(w));
    shift_[2 * k + 1] = float(std::sin(w));
  }
  time_.assign(N_, 0.0f);
  spectrum_.assign(S, 0.0f);
  sum_.assign(S, 0.0f);
  reset();
}

void KernelConvolver::reset() {
  std::fill(history_.begin(), history_.end(), 0.0f);
  std::fill(tail_.begin(), tail_.end(), 0.0f);
  std::fill(current_.begin(), current_.end(), 0.0f);
  std::fill(previous_.begin(), previous_.end(), 0.0f);
  hasPrevious_ = false;
  ringIndex_ = 0;
}

void KernelConvolver::process(float* const* channels, const float* kernel) {
  if (!N_) return;
  const unsigned S = N_ + 2, bins = N_ / 2 + 1;
  std::copy(kernel, kernel + L_, time_.begin());
  std::fill(time_.begin() + L_, time_.end(), 0.0f);
  fft_.Forward(time_.data(), current_.data());
  // On the first hop after a reset both sides of the fade use the same kernel, so nothing fades in
  // from an empty one.
  const float* prev = hasPrevious_ ? previous_.data() : current_.data();
  for (unsigned c = 0; c < C_; ++c) {
    float* x = channels[c];
    float* newest = &history_[(size_t(ringIndex_) * C_ + c) * S];
    std::copy(x, x + H_, time_.begin());
    std::fill(time_.begin() + H_, time_.end(), 0.0f);
    fft_.Forward(time_.data(), newest);
    // Old kernel: the newest hop's product plus the tail stored last hop.
    float* tail = &tail_[size_t(c) * H_];
    for (unsigned k = 0; k < bins; ++k) {
      const std::complex<float> a(newest[2 * k], newest[2 * k + 1]), h(prev[2 * k], prev[2 * k + 1]);
      const std::complex<float> r = a * h;
      spectrum_[2 * k] = r.real(), spectrum_[2 * k + 1] = r.imag();
    }
    fft_.Inverse(spectrum_.data(), time_.data());
    for (unsigned i = 0; i < H_; ++i) {
      const float oldOut = time_[i] + tail[i];
      x[i] = oldOut;  // kept until the new kernel's output is known
    }
    // New kernel: every stored hop advanced to its offset, summed oldest first.
    for (unsigned k = 0; k < bins; ++k) {
      const std::complex<float> w(shift_[2 * k], shift_[2 * k + 1]);
      std::complex<float> s(0.0f, 0.0f);
      // Horner's scheme: a hop j steps old is multiplied by w j times and so advanced by j H
      // samples, with one inverse transform for all of them. With P_ = 5 and ringIndex_ = 1, j = 2
      // reads slot 4.
      for (unsigned j = P_; j-- > 0;) {
        const unsigned idx = (ringIndex_ + P_ - j) % P_;
        const float* X = &history_[(size_t(idx) * C_ + c) * S];
        s = s * w + std::complex<float>(X[2 * k], X[2 * k + 1]);
      }
      const std::complex<float> r = s * std::complex<float>(current_[2 * k], current_[2 * k + 1]);
      sum_[2 * k] = r.real(), sum_[2 * k + 1] = r.imag();
    }
    // The first H_ samples are this hop's output with the new kernel, and the next H_ become the
    // tail. The tail must come from the new kernel because that is the old kernel of the next
    // call.
    fft_.Inverse(sum_.data(), time_.data());
    for (unsigned i = 0; i < H_; ++i) x[i] = (1.0f - window_[i]) * x[i] + window_[i] * time_[i];
    // What the older hops and this one put into the next hop, with this kernel.
    // The next hop adds its own product with this kernel to it.
    for (unsigned i = 0; i < H_; ++i) tail[i] = time_[H_ + i];
  }
  // This waits until all channels are done, since they share both kernel spectra and the ring
  // position.
  std::swap(previous_, current_);
  hasPrevious_ = true;
  ringIndex_ = (ringIndex_ + 1) % P_;
}

}  // namespace DynamicEQ
}  // namespace Shared
}  // namespace DSP
