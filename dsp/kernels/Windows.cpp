/*
 * Builds Hann-power, Kaiser and Kaiser-Bessel-derived windows, and computes I0, level conversions,
 * a mono mix and two shelving prototypes. Each window is computed for one half and mirrored onto
 * the other. The Hann and Kaiser routines also gather the window's sum and sum of squares, which
 * NormScale turns into one factor applied in a last pass. The Kaiser template takes I0 as a
 * function pointer, so float data uses the rational approximation and double data the power
 * series.
 */
#include "dsp/kernels/Windows.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "math/IPPMemory.h"
#include "math/IPPVector.h"

namespace DSP {

namespace {

const float kPiF = 3.1415927f;
const double kPi = 3.14159265358979323846;

// Scale that brings a window with the given sums to its normalisation.
double NormScale(int norm, double sum, double sumSquares, int n) {
  if (norm == 2) return 1.0;
  if (norm == 0) return 1.0 / std::sqrt(sumSquares / n);
  return 1.0 / (sum / n);
}

// The sums are taken over the window values, not over x, so the scale does not depend on the data.
// A single sample would make half zero and e a division by zero, hence the early return.
template <typename T>
void KaiserWindow(T* x, int n, int norm, double beta, double (*i0)(double)) {
  if (n < 2) return;
  const int m = n - 1;
  const double half = m / 2.0;
  const double denom = beta == 0.0 ? 1.0 : i0(beta);
  double sum = 0, sumSquares = 0;
  for (int i = 0; i < (n + 1) / 2; ++i) {
    const double e = (i - half) / half;
    // Rounding can push 1 - e * e just below 0, where sqrt would give NaN; the max prevents that.
    const double arg = beta * std::sqrt(std::max(0.0, 1.0 - e * e));
    const T v = static_cast<T>((arg == 0.0 ? 1.0 : i0(arg)) / denom);
    // A mirrored pair counts twice, the centre of an odd length once: n = 5 gives 2 + 2 + 1.
    // Without this the centre would be multiplied by v twice.
    const int count = i < n / 2 ? 2 : 1;
    x[i] *= v;
    if (count == 2) x[m - i] *= v;
    sum += count * static_cast<double>(v);
    sumSquares += count * static_cast<double>(v) * v;
  }
  if (norm == 2) return;
  const T scale = static_cast<T>(NormScale(norm, sum, sumSquares, n));
  for (int i = 0; i < n; ++i) x[i] *= scale;
}

double SeriesI0(double x) { return BesselI0Series(x).second; }

}  // namespace

void HannPowerWindow(float* w, int n, int norm, float p) {
  if (n <= 0) return;
  for (int i = 0; i < (n + 1) / 2; ++i) {
    // The half-sample offset keeps the ends above zero: n = 4 with p = 1 gives about 0.146, 0.854,
    // 0.854, 0.146.
    float v = 0.5f * (1.0f - std::cos(2.0f * kPiF * (static_cast<float>(i) + 0.5f) / static_cast<float>(n)));
    if (p != 1.0f) v = std::pow(v, p);
    w[i] = v;
    w[n - 1 - i] = v;
  }
  if (norm == 2) return;
  double sum = 0, sumSquares = 0;
  for (int i = 0; i < n; ++i) {
    sum += w[i];
    sumSquares += static_cast<double>(w[i]) * w[i];
  }
  const float scale = static_cast<float>(NormScale(norm, sum, sumSquares, n));
  for (int i = 0; i < n; ++i) w[i] *= scale;
}

void ApplyKaiserWindow(float* x, int n, int norm, double beta) { KaiserWindow(x, n, norm, beta, &BesselI0); }

void ApplyKaiserWindow(double* x, int n, int norm, double beta) { KaiserWindow(x, n, norm, beta, &SeriesI0); }

void KaiserBesselDerivedWindow(float* w, int n, float alpha) {
  if (n < 2) return;
  const double a = kPi * alpha;
  const int h = n / 2;
  auto kernel = [&](int i) {
    const double e = 4.0 * i / n - 1.0;
    return BesselI0(a * std::sqrt(std::max(0.0, 1.0 - e * e)));
  };
  std::vector<double> cumulative(h);
  double running = 0;
  for (int i = 0; i < h; ++i) {
    running += kernel(i);
    cumulative[i] = running;
  }
  // The kernel is symmetric over its h + 1 points, so cumulative[i] + cumulative[h - 1 - i] equals
  // this total, and that makes the squares half a window apart add to 1. For n = 4 with kernel
  // values a, b, a: (a + (a + b)) / (2a + b) = 1.
  const double total = running + kernel(h);
  for (int i = 0; i < h; ++i) {
    const float v = std::sqrt(static_cast<float>(cumulative[i] / total));
    w[i] = v;
    w[n - 1 - i] = v;
  }
}

double BesselI0(double x) {
  if (x == 0.0) return 1.0;
  static const double p[15] = {1440482982.27235,    356644482.244025,     21641557.2361227,    571661.130563785,
                               8307.92541809429,    75.4337328948189,     0.463076284721,      0.00202591084143397,
                               6.54858370096785e-6, 1.60224679395361e-8,  3.0093112711296e-11, 4.35125971262668e-14,
                               4.794402575483e-17,  3.80715242345326e-20, 2.10580722890567e-23};
  const double y = x * x;
  double num = 0;
  // Horner's scheme in x squared, from the highest power down, so the result is the same for x and
  // -x.
  for (int k = 14; k >= 0; --k) num = num * y + p[k];
  const double den = ((y - 3076.46912682801) * y + 3476263.32405882) * y - 1440482982.27235;
  return -num / den;
}

std::pair<int, double> BesselI0Series(double x) {
  double t = 1, s = 1;
  int k = 1;
  for (;; ++k) {
    // t becomes (x/2)^k / k!, and I0 is the sum of its squares: x = 2 adds 1, 0.25, 0.028 and so
    // on to the initial 1. The cap at k = 49 ends the loop even if the tolerance is not met.
    t = t * (x / 2) / k;
    s += t * t;
    if (t * t < 1e-10 * s || k >= 49) break;
  }
  return {k, s};
}

float LinearToDb(float x) {
  // Zero and negative inputs also end here, so the logarithm never sees them.
  if (static_cast<double>(x) < 1e-20) return -400.0f;
  return std::log(x) * 8.68588924407959f;
}

float DbToLinear(float db) { return std::exp(db * 0.115129255f); }

float OnePoleCoefficient(float timeConstant, float sampleRate) {
  if (timeConstant == 0.0f) return 1.0f;
  // The time constant must not be negative: the exponential would exceed 1 and the coefficient
  // turn negative.
  return 1.0f - std::exp(-1.0f / (timeConstant * sampleRate));
}

std::pair<int, float> FindMaxIndex(const float* v, int first, int end) {
  if (end <= first) return {first, 0.0f};
  int best = first;
  // The strict comparison keeps the earliest index among equal values.
  for (int i = first + 1; i < end; ++i)
    if (v[i] > v[best]) best = i;
  return {best, v[best]};
}

void MixToMono(unsigned channels, int frames, float* const* in, float* out) {
  if (frames <= 0) return;
  const uint32_t n = static_cast<uint32_t>(frames);
  if (channels == 0) {
    IPP::Zero_32f(n, out);
    return;
  }
  // The first channel is copied before the others are read, so out may share memory with in[0] but
  // with no later channel.
  if (out != in[0]) IPP::Copy_32f(n, in[0], out);
  for (unsigned c = 1; c < channels; ++c) IPP::Add(n, in[c], out);
  IPP::MulC(n, out, 1.0f / static_cast<float>(channels));
}

namespace {

double DbGain(double db) { return db < -400.0 ? 0.0 : std::pow(10.0, db / 20.0); }

}  // namespace

void AnalogCircuitLowShelf(AnalogBiquadCoeffs& out, double f, double g, double cutRange, double boostRange) {
  if (g == 0.0) {
    out = AnalogBiquadCoeffs{1, 0, 0, 1, 0, 0};
    return;
  }
  const double R = 100000.0;  // potentiometer, ohms
  const double sqrtR = 316.22776601683796;
  const double w = 2 * kPi * f;
  // The sign of g picks the range, given as a positive number of dB. That range must not be zero,
  // or F is 0 and k divides by it.
  const double E = g > 0 ? DbGain(2 * boostRange) : DbGain(-2 * cutRange);
  const double F = (E - 1) * R;
  const double k = std::sqrt(F + R) / (w * F * sqrtR);
  const double G = DbGain(2 * g);
  // Potentiometer position that gives G at 0 Hz.
  const double h = ((F + R) * G - R) / ((G + 1) * F);
  // h runs from 0.5 near g = 0 to 1 when g reaches the range, where G equals E. Then n0 = E * R
  // and d0 = R, so the gain at 0 Hz is E.
  out.n0 = F * h + R;
  out.n1 = (out.n0 * (1 - h) + h * R) * F * k;
  out.n2 = h * R * (1 - h) * F * F * k * k;
  out.d0 = F * (1 - h) + R;
  out.d1 = (out.d0 * h + (1 - h) * R) * F * k;
  // Equal second-order terms give unity gain at high frequencies.
  out.d2 = out.n2;
}

void AnalogCircuitHighShelf(AnalogFirstOrderCoeffs& out, double f, double g) {
  // Without this case d would be 0 and the position x below would divide by it.
  if (g == 0.0) {
    out = AnalogFirstOrderCoeffs{1, 1, 1, 1};
    return;
  }
  const double G = DbGain(g);
  const double d = G - 1;
  const double e = d * 500000.0 * 570000.0 - (1 + G) * 100000.0 * 1040000.0;
  // Potentiometer position, between 0 and 1.
  const double x =
      (std::sqrt(e * e + 4 * d * G * 500000.0 * 100000.0 * 570000.0 * 1040000.0) + e) / (2 * d * 500000.0 * 570000.0);
  const double k = 74807.69230769231 / (2 * kPi * f);
  out.n0 = -3.89e11;
  out.d0 = -3.89e11;
  // x is the root for which n1 = G * d1, which sets the high-frequency gain, while the equal n0
  // and d0 keep 0 Hz at unity.
  out.n1 = k * (-5200000.0 * x + 1.425e7 * (x - 1) * x);
  out.d1 = k * ((2850000.0 + 2350000.0) * (x - 1) + 1.425e7 * (x - 1) * x);
}

}  // namespace DSP
