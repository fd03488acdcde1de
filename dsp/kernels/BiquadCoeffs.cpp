/*
 * Turns frequency, gain and Q or slope into coefficients for first-order, biquad and fourth-order
 * filters, digital or analog. The direct digital biquads evaluate closed formulas at w = 2 pi f /
 * fs and pass them to Set for scaling. The fourth-order designs first find analog roots, split
 * them over two sections and map each section with the bilinear transform. Analog polynomials are
 * in ascending powers of s and digital ones in ascending powers of z^-1, numerator first. Nothing
 * is kept between calls.
 */
#include "dsp/kernels/BiquadCoeffs.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace DSP {

namespace {

const double kPi = 3.14159265358979323846;

// Divides everything by a0, so the stored a0 is exactly 1 and a filter loop need not divide; a0
// must not be zero.
void Set(BiquadCoeffs& o, double b0, double b1, double b2, double a0, double a1, double a2) {
  o.b0 = b0 / a0;
  o.b1 = b1 / a0;
  o.b2 = b2 / a0;
  o.a0 = 1.0;
  o.a1 = a1 / a0;
  o.a2 = a2 / a0;
}

void PassThrough(BiquadCoeffs& o) { o = BiquadCoeffs{1, 0, 0, 1, 0, 0}; }
void Silence(BiquadCoeffs& o) { o = BiquadCoeffs{0, 0, 0, 1, 0, 0}; }
// Strictly above: f equal to fs / 2 still goes through the normal formulas.
bool AboveNyquist(double fs, double f) { return f > fs / 2; }

// cs is cos(w), and beta carries the slope or Q. The plateau's amplitude is A squared and the
// other end of the spectrum stays at 1: for the low shelf at DC the sums are 4 A^2 (1 - cs) over 4
// (1 - cs).
void Shelf(BiquadCoeffs& out, double cs, double A, double beta, bool low) {
  if (low) {
    Set(out, A * ((A + 1) - (A - 1) * cs + beta), 2 * A * ((A - 1) - (A + 1) * cs), A * ((A + 1) - (A - 1) * cs - beta),
        (A + 1) + (A - 1) * cs + beta, -2 * ((A - 1) + (A + 1) * cs), (A + 1) + (A - 1) * cs - beta);
  } else {
    Set(out, A * ((A + 1) + (A - 1) * cs + beta), -2 * A * ((A - 1) + (A + 1) * cs),
        A * ((A + 1) + (A - 1) * cs - beta), (A + 1) - (A - 1) * cs + beta, 2 * ((A - 1) - (A + 1) * cs),
        (A + 1) - (A - 1) * cs - beta);
  }
}

void SlopeShelf(BiquadCoeffs& out, double fs, double f, double g, double S, bool low) {
  if (AboveNyquist(fs, f)) return PassThrough(out);
  const double w = 2 * kPi * f / fs;
  const double A = std::pow(10.0, g / 20);
  // With S in (0, 1] the root's argument is at least 2A, reached at S = 1; a larger S can make it
  // negative and the result NaN.
  const double beta = std::sin(w) * std::sqrt((A * A + 1) / S - (A - 1) * (A - 1));
  Shelf(out, std::cos(w), A, beta, low);
}

void QShelf(BiquadCoeffs& out, double fs, double f, double g, double Q, bool low) {
  if (AboveNyquist(fs, f)) return PassThrough(out);
  const double w = 2 * kPi * f / fs;
  // Below -400 A is exactly zero, and so are all three b coefficients, since Shelf multiplies each
  // by A.
  const double A = g < -400 ? 0.0 : std::exp(g * 0.11512925464970228);
  const double beta = 2 * std::sqrt(A) * std::sin(w) / (2 * Q);
  Shelf(out, std::cos(w), A, beta, low);
}

void Peaking(BiquadCoeffs& out, double fs, double f, double g, double alpha) {
  const double w = 2 * kPi * f / fs;
  // The gain at f is A squared, hence 40 and not 20: g = 6 gives A = 1.41 and a peak of about 2.
  // Negating g swaps numerator and denominator, so a cut exactly undoes the boost of the same
  // alpha.
  const double A = std::pow(10.0, g / 40);
  const double cs = std::cos(w);
  Set(out, 1 + alpha * A, -2 * cs, 1 - alpha * A, 1 + alpha / A, -2 * cs, 1 - alpha / A);
}

// The bilinear transform's polynomials, up to this order, on the stack.
constexpr unsigned kMaxMappedOrder = 4;
using MappedPolynomial = std::array<double, kMaxMappedOrder + 1>;

// Sum over k of c[k] K^k (1 - z^-1)^k (1 + z^-1)^(N - k), in ascending powers
// of z^-1; order at most kMaxMappedOrder.
MappedPolynomial MapPolynomial(const double* c, unsigned order, double K) {
  MappedPolynomial sum{};
  // Kk holds K^k for the current term.
  double Kk = 1;
  for (unsigned k = 0; k <= order; ++k) {
    MappedPolynomial term{};
    term[0] = 1.0;
    unsigned degree = 0;
    // term *= (1 + s z^-1)
    auto multiply = [&](double s) {
      ++degree;
      // Runs downwards so that term[i - 1] is still the old value. For order 2 and k = 1, {1}
      // becomes {1, -1} and then {1, 0, -1}.
      for (unsigned i = degree; i > 0; --i) term[i] += term[i - 1] * s;
    };
    for (unsigned i = 0; i < k; ++i) multiply(-1.0);
    for (unsigned i = k; i < order; ++i) multiply(1.0);
    for (unsigned i = 0; i <= order; ++i) sum[i] += c[k] * Kk * term[i];
    Kk *= K;
  }
  return sum;
}

// Both polynomials are mapped with the same K and order, so the factor (1 + z^-1)^2 that clears
// the fractions cancels between them.
void BilinearSection(BiquadCoeffs& out, const AnalogBiquadCoeffs& a, double K) {
  const double n[3] = {a.n0, a.n1, a.n2};
  const double d[3] = {a.d0, a.d1, a.d2};
  const MappedPolynomial bn = MapPolynomial(n, 2, K);
  const MappedPolynomial bd = MapPolynomial(d, 2, K);
  Set(out, bn[0], bn[1], bn[2], bd[0], bd[1], bd[2]);
}

using cd = std::complex<double>;

// The two band-pass roots (omega0 = 1) of prototype root r.
void BandPassRoots(cd r, double B, cd& outer, cd& inner) {
  // Solves s^2 - r B s + 1 = 0, which comes from putting (s + 1/s) / B in place of the prototype's
  // variable. The two roots multiply to 1, so one lies on or outside the unit circle and the other
  // on or inside it. Sorting them by size lets callers pair outer zeros with outer poles.
  const cd root = std::sqrt(r * r * B * B - 4.0);
  const cd s1 = (r * B + root) / 2.0;
  const cd s2 = (r * B - root) / 2.0;
  if (std::abs(s1) >= std::abs(s2)) {
    outer = s1, inner = s2;
  } else {
    outer = s2, inner = s1;
  }
}

// Root of p^2 + c1 p + c0 with non-negative imaginary part.
cd UpperRoot(double c1, double c0) {
  // The complex type is needed because the discriminant is negative for the conjugate pairs that
  // callers want; a real square root would give NaN.
  const cd disc = std::sqrt(cd(c1 * c1 - 4 * c0, 0.0));
  cd r = (-c1 + disc) / 2.0;
  if (r.imag() < 0) r = std::conj(r);
  return r;
}

}  // namespace

void SetIdentityCoefficients(double* out, unsigned order) {
  // Order 0 leaves out untouched. Otherwise out takes 2 * order + 2 values: order 2 gives 1, 0, 0,
  // 1, 0, 0.
  if (order == 0) return;
  std::fill(out, out + 2 * order + 2, 0.0);
  out[0] = 1.0;
  out[order + 1] = 1.0;
}

void ComputeLowPassBiquad(BiquadCoeffs& out, double fs, double f, double Q) {
  if (AboveNyquist(fs, f)) return PassThrough(out);
  const double w = 2 * kPi * f / fs, cs = std::cos(w), alpha = std::sin(w) / (2 * Q);
  Set(out, (1 - cs) / 2, 1 - cs, (1 - cs) / 2, 1 + alpha, -2 * cs, 1 - alpha);
}

void ComputeHighPassBiquad(BiquadCoeffs& out, double fs, double f, double Q) {
  // A high-pass with its corner above Nyquist lets nothing through, whereas the low-pass there
  // lets everything through.
  if (AboveNyquist(fs, f)) return Silence(out);
  const double w = 2 * kPi * f / fs, cs = std::cos(w), alpha = std::sin(w) / (2 * Q);
  Set(out, (1 + cs) / 2, -(1 + cs), (1 + cs) / 2, 1 + alpha, -2 * cs, 1 - alpha);
}

void ComputeBandPassBiquad(BiquadCoeffs& out, double fs, double f, double Q) {
  if (AboveNyquist(fs, f)) return PassThrough(out);
  const double w = 2 * kPi * f / fs, cs = std::cos(w), alpha = std::sin(w) / (2 * Q);
  Set(out, alpha, 0, -alpha, 1 + alpha, -2 * cs, 1 - alpha);
}

void ComputeLowShelfBiquad(BiquadCoeffs& out, double fs, double f, double g, double S) {
  SlopeShelf(out, fs, f, g, S, true);
}
void ComputeHighShelfBiquad(BiquadCoeffs& out, double fs, double f, double g, double S) {
  SlopeShelf(out, fs, f, g, S, false);
}
void ComputeLowShelfBiquadQ(BiquadCoeffs& out, double fs, double f, double g, double Q) {
  QShelf(out, fs, f, g, Q, true);
}
void ComputeHighShelfBiquadQ(BiquadCoeffs& out, double fs, double f, double g, double Q) {
  QShelf(out, fs, f, g, Q, false);
}

void ComputePeakingBiquad(BiquadCoeffs& out, double fs, double f, double g, double Q) {
  // At zero gain numerator and denominator would be equal; returning early gives an exact
  // pass-through with no feedback terms.
  if (AboveNyquist(fs, f) || g == 0) return PassThrough(out);
  Peaking(out, fs, f, g, std::sin(2 * kPi * f / fs) / (2 * Q));
}

void ComputeProportionalPeakingBiquad(BiquadCoeffs& out, double fs, double f, double g, double Q) {
  if (AboveNyquist(fs, f) || g == 0) return PassThrough(out);
  // Narrows the bell as the gain moves away from zero, by the same factor as ProportionalQ: Q = 1
  // at g = 12 acts as about 2. The absolute value keeps boost and cut symmetrical.
  Peaking(out, fs, f, g, std::sin(2 * kPi * f / fs) / (2 * Q * std::pow(10.0, std::fabs(g) / 40)));
}

namespace {
// Returns k = 2 fs / wc, or a negative value with out already set.
bool FirstOrderK(FirstOrderCoeffs& out, bool prewarp, double fs, double f, bool low, double& k) {
  // On a false return out already holds the final answer and k is not set, so callers must return
  // at once.
  const FirstOrderCoeffs pass{1, 0, 1, 0}, silent{0, 0, 1, 0};
  if (2 * f > fs) {
    out = low ? pass : silent;
    return false;
  }
  // Also keeps wc from being zero in the division below.
  if (f <= 0) {
    out = low ? silent : pass;
    return false;
  }
  double wc = 2 * kPi * f;
  // Moves the analog corner so that the digital one lands on f. At f = fs / 4 the tangent is 1, so
  // k is 1 and the low-pass becomes 0.5, 0.5 with no feedback.
  if (prewarp) wc = 2 * fs * std::tan(wc / (2 * fs));
  k = 2 * fs / wc;
  return true;
}
}  // namespace

void ComputeLowPassFirstOrder(FirstOrderCoeffs& out, bool prewarp, double fs, double f) {
  double k;
  if (!FirstOrderK(out, prewarp, fs, f, true, k)) return;
  out = FirstOrderCoeffs{1 / (1 + k), 1 / (1 + k), 1, (1 - k) / (1 + k)};
}

void ComputeHighPassFirstOrder(FirstOrderCoeffs& out, bool prewarp, double fs, double f) {
  double k;
  if (!FirstOrderK(out, prewarp, fs, f, false, k)) return;
  out = FirstOrderCoeffs{k / (1 + k), -k / (1 + k), 1, (1 - k) / (1 + k)};
}

void AnalogLowPass(AnalogBiquadCoeffs& out, double f, double Q) {
  const double w = 2 * kPi * f;
  out = AnalogBiquadCoeffs{1, 0, 0, 1, 1 / (w * Q), 1 / (w * w)};
}

void AnalogHighPass(AnalogBiquadCoeffs& out, double f, double Q) {
  const double w = 2 * kPi * f;
  out = AnalogBiquadCoeffs{0, 0, 1, w * w, w / Q, 1};
}

void AnalogPeaking(AnalogBiquadCoeffs& out, double f, double g, double Q) {
  const double w = 2 * kPi * f, A = std::pow(10.0, g / 40);
  out = AnalogBiquadCoeffs{w * w, w * A / Q, 1, w * w, w / (A * Q), 1};
}

namespace {
void SlopeShelfParams(double g, double S, double& A, double& invQ) {
  // The power is taken in float and then widened, so A has only float precision; doing it in
  // double would change the low digits of the shelves built on it.
  A = static_cast<double>(std::pow(10.0f, static_cast<float>(g / 20)));
  invQ = std::sqrt((1 / S - 1) * (A + 1 / A) + 2);
}
}  // namespace

void AnalogLowShelf(AnalogBiquadCoeffs& out, double f, double g, double S) {
  double A, iq;
  SlopeShelfParams(g, S, A, iq);
  const double w = 2 * kPi * f, sA = std::sqrt(A);
  // DC gain is n0 / d0 = A squared and high-frequency gain is n2 / d2 = 1; the high shelf below
  // has these the other way round.
  out = AnalogBiquadCoeffs{w * w * A * A, A * sA * w * iq, A, w * w, sA * w * iq, A};
}

void AnalogHighShelf(AnalogBiquadCoeffs& out, double f, double g, double S) {
  double A, iq;
  SlopeShelfParams(g, S, A, iq);
  const double w = 2 * kPi * f, sA = std::sqrt(A);
  out = AnalogBiquadCoeffs{A * w * w, A * sA * w * iq, A * A, A * w * w, sA * w * iq, 1};
}

void AnalogLowShelfQ(AnalogBiquadCoeffs& out, double f, double g, double Q) {
  if (g == 0) {
    out = AnalogBiquadCoeffs{1, 0, 0, 1, 0, 0};
    return;
  }
  // Zeros and poles move apart symmetrically around w, so wz * wp stays w squared. The DC gain is
  // (wz / wp)^2 = 10^(g / 10).
  const double w = 2 * kPi * f, wz = w * std::pow(10.0, g / 40), wp = w * std::pow(10.0, -g / 40);
  out = AnalogBiquadCoeffs{wz * wz, wz / Q, 1, wp * wp, wp / Q, 1};
}

void AnalogHighShelfQ(AnalogBiquadCoeffs& out, double f, double g, double Q) {
  if (g == 0) {
    out = AnalogBiquadCoeffs{1, 0, 0, 1, 0, 0};
    return;
  }
  const double w = 2 * kPi * f, G = std::pow(10.0, g / 10);
  const double wz = w * std::pow(10.0, -g / 40), wp = w * std::pow(10.0, g / 40);
  // G sets the high-frequency gain; at DC it cancels against (wz / wp)^2, leaving 1.
  out = AnalogBiquadCoeffs{G * wz * wz, G * wz / Q, G, wp * wp, wp / Q, 1};
}

// Maps order + 1 numerator and then order + 1 denominator values, and returns the a0 they were
// divided by. An order above the limit returns 0 and leaves out untouched.
double BilinearTransform(double* out, const double* analog, unsigned order, FreqMatch digital, FreqMatch analogMatch,
                         double fs) {
  if (order > kMaxMappedOrder) return 0.0;
  double K = 2 * fs;
  if (digital.enabled) {
    // The analog frequency wa lands on digital.value. Units differ: digital.value is in the unit
    // of fs, analogMatch.value in radians per second. Without an analog match, the frequency maps
    // onto itself.
    const double wa = analogMatch.enabled ? analogMatch.value : 2 * kPi * digital.value;
    K = wa / std::tan(kPi * digital.value / fs);
  }
  const MappedPolynomial num = MapPolynomial(analog, order, K);
  const MappedPolynomial den = MapPolynomial(analog + order + 1, order, K);
  const double a0 = den[0];
  for (unsigned i = 0; i <= order; ++i) {
    out[i] = num[i] / a0;
    out[order + 1 + i] = den[i] / a0;
  }
  out[order + 1] = 1.0;
  return a0;
}

void AnalogBellFourthOrder(AnalogBiquadCoeffs out[2], double f0, double g, double q, double B) {
  // Above 0.5 both quadratics have complex roots. The sections below rebuild each quadratic from
  // one root and its conjugate, which would be wrong for two distinct real roots.
  if (q < 0.5001) q = 0.5001;
  const double A = std::pow(10.0, g / 40), sA = std::sqrt(A);
  const cd zero = UpperRoot(sA / q, A);
  const cd pole = UpperRoot(1 / (sA * q), 1 / A);
  cd zOuter, zInner, pOuter, pInner;
  BandPassRoots(zero, B, zOuter, zInner);
  BandPassRoots(pole, B, pOuter, pInner);
  const double w0 = 2 * kPi * f0;
  auto section = [w0](cd z, cd p) {
    // A root z and its conjugate give s^2 - 2 Re(z) s + |z|^2, here with s divided by w0.
    // std::norm is already the squared magnitude.
    return AnalogBiquadCoeffs{std::norm(z), -2 * z.real() / w0, 1 / (w0 * w0),
                              std::norm(p), -2 * p.real() / w0, 1 / (w0 * w0)};
  };
  out[0] = section(zOuter, pOuter);
  out[1] = section(zInner, pInner);
}

void ComputeBellFourthOrder(BiquadCoeffs out[2], double fs, double f, double g, double q, double B) {
  AnalogBiquadCoeffs a[2];
  // This f0 makes w0 equal to 1, so K below maps 1 radian per second onto f.
  AnalogBellFourthOrder(a, 1 / (2 * kPi), g, q, B);
  const double K = 1 / std::tan(kPi * f / fs);
  BilinearSection(out[0], a[0], K);
  BilinearSection(out[1], a[1], K);
}

void ComputeBandPassFourthOrder(BiquadCoeffs out[2], double fs, double f, double q, double B) {
  if (q < 0.5001) q = 0.5001;
  const cd pole = UpperRoot(1 / q, 1);
  cd outer, inner;
  BandPassRoots(pole, B, outer, inner);
  // The numerators multiply to B^2 s^2: one section takes both zeros at DC, the other has none.
  // The gain at the centre is 1.
  const AnalogBiquadCoeffs s1{0, 0, B * B, std::norm(outer), -2 * outer.real(), 1};
  const AnalogBiquadCoeffs s2{1, 0, 0, std::norm(inner), -2 * inner.real(), 1};
  const double K = 1 / std::tan(kPi * f / fs);
  BilinearSection(out[0], s1, K);
  BilinearSection(out[1], s2, K);
}

void DesignAllpassChain(const float* weights, unsigned count, unsigned n, double* out) {
  const float b = static_cast<float>(2 * count - 2);
  float total = 0;
  for (unsigned i = 0; i < count; ++i) total += weights[i];
  // Shifts the weights so that they add up to n * b, a share of b for each band. Five weights of 1
  // and n = 2 give b = 8 and offset 2.2. count must be at least 2, or b is zero.
  const float offset = (static_cast<float>(n) * b - total) / static_cast<float>(count);
  const float kR = 0.9f, kOneMinusR = 1.0f - 0.9f;
  const float pi = static_cast<float>(kPi);
  unsigned c = 0;
  for (unsigned band = 0; band < n; ++band) {
    unsigned d = c;
    float sum = 0;
    while (d < count) {
      sum += weights[d] + offset;
      ++d;
      // A band closes at the first point that reaches b, and the surplus is dropped. In that
      // example each point adds 3.2, so the first band takes three points (9.6) and the second the
      // remaining two.
      if (sum >= b) break;
    }
    // The pole angle is the middle of the band's points on a grid from 0 to pi.
    const float theta = pi * static_cast<float>(c + d) / b;
    const float e = (1.0f - kR * std::cos(pi * static_cast<float>(d - c) / b)) / kOneMinusR;
    // The smaller root of r^2 - 2 e r + 1, so the radius does not exceed 1; a wider band gives a
    // larger e and a smaller r. The max absorbs rounding when e is close to 1.
    const float r = e - std::sqrt(std::max(0.0f, e * e - 1.0f));
    const double rr = r, ct = std::cos(static_cast<double>(theta));
    double* s = out + 6 * band;
    // The numerator is the denominator reversed, which makes the section all-pass. out needs 6 * n
    // values.
    s[0] = rr * rr;
    s[1] = -2 * rr * ct;
    s[2] = 1;
    s[3] = 1;
    s[4] = -2 * rr * ct;
    s[5] = rr * rr;
    c = d;
  }
}

double ProportionalQ(double Q, double g) { return Q * std::pow(10.0, std::fabs(g) / 40); }

double QToOctaves(double Q) {
  const double x = 1 / (2 * Q);
  // The logarithm is asinh(x); Q = 1.414 gives about one octave.
  return 2.8853900817779268 * std::log(x + std::sqrt(x * x + 1));
}

double ShelfQFromSlope(double S, double g) {
  const double A = std::pow(10.0, g / 20);
  // S = 1 gives 0.707 whatever the gain.
  return 1 / std::sqrt((1 / S - 1) * (1 / A + A) + 2);
}

double ShelfSlopeFromQ(double Q, double g) {
  const double A = std::pow(10.0, g / 20);
  const double S = Q * Q * (1 + A * A) / (Q * Q * (1 - A) * (1 - A) + A);
  // Inverts ShelfQFromSlope up to Q = 0.707. A higher Q is limited to S = 1, so converting it back
  // does not return it.
  return std::clamp(S, 0.0, 1.0);
}

double AnalogMagnitude(const AnalogBiquadCoeffs& c, double f) {
  const cd s(0, 2 * kPi * f);
  return std::abs((c.n0 + c.n1 * s + c.n2 * s * s) / (c.d0 + c.d1 * s + c.d2 * s * s));
}

void AnalogFirstOrderShelf(AnalogFirstOrderCoeffs& out, double m2, double hf) {
  if (hf == 1) {
    out = AnalogFirstOrderCoeffs{1, 0, 1, 0};
    return;
  }
  // Solves for a squared magnitude of m2 at 1 radian per second; m2 must lie strictly between 1
  // and hf squared. With hf = 2 and m2 = 2, tau is 0.707 and (1 + 2) / (1 + 0.5) = 2.
  const double tau = std::sqrt((m2 - 1) / (hf * hf - m2));
  out = AnalogFirstOrderCoeffs{1, hf * tau, 1, tau};
}

namespace {
void QuadraticRoots(double a, double b, double c, std::vector<cd>& out) {
  const cd disc = std::sqrt(cd(b * b - 4 * a * c, 0));
  out.push_back((-b + disc) / (2 * a));
  out.push_back((-b - disc) / (2 * a));
}
}  // namespace

// The roots are in z, so a0 and b0 lead and must not be zero. They are appended, so calls for
// several sections build up one list; poles come first here, but zeros come first in the two
// functions below.
void BiquadRoots(const BiquadCoeffs& c, std::vector<cd>& poles, std::vector<cd>& zeros) {
  QuadraticRoots(c.a0, c.a1, c.a2, poles);
  QuadraticRoots(c.b0, c.b1, c.b2, zeros);
}

double RootsMagnitude(cd p, const std::vector<cd>& zeros, const std::vector<cd>& poles) {
  // Multiplies squared distances and takes a single root at the end. The filter's leading gain b0
  // is not included.
  double num = 1, den = 1;
  for (const cd& z : zeros) num *= std::norm(p - z);
  for (const cd& q : poles) den *= std::norm(p - q);
  return std::sqrt(num / den);
}

double RootsPhase(cd p, const std::vector<cd>& zeros, const std::vector<cd>& poles) {
  double phase = 0;
  // Each term lies within pi / 2 of zero, so the sum gives the phase only up to multiples of pi.
  for (const cd& z : zeros) phase += std::atan((p - z).imag() / (p - z).real());
  for (const cd& q : poles) phase -= std::atan((p - q).imag() / (p - q).real());
  return phase;
}

}  // namespace DSP
