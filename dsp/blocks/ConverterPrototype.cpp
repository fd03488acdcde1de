/*
 * Designs the low-pass taps in stages that rework the same vector: a symmetric sinc, a Kaiser
 * window, then for preringing below 1 a minimum-phase conversion and, above 0, a phase blend in
 * the frequency domain. The blend may resize the vector. The scaling to the sum b runs last
 * because the earlier stages change the sum.
 */
#include "dsp/blocks/ConverterPrototype.h"

#include <algorithm>
#include <cmath>

#include "dsp/kernels/Fir.h"
#include "dsp/kernels/OversampledFilterbank.h"
#include "dsp/kernels/RealFFT.h"
#include "dsp/kernels/Windows.h"

namespace TsResampler {

namespace {

unsigned NextPowerOfTwo(unsigned v, unsigned atLeast) {
  unsigned n = 1;
  while (n < v || n < atLeast) n *= 2;
  return n;
}

double RoundHalfAway(double v) { return v < 0.0 ? std::ceil(v - 0.5) : std::floor(v + 0.5); }

// Blends the phase of v towards linear below the transition and keeps the
// minimum phase near the cutoff; v becomes the X taps centred on time 0.
void BlendPhase(std::vector<double>& v, unsigned a, float cutoff, float preringing, unsigned k, float xPrime) {
  // At least four times a, which leaves room for a result longer than a: a = 100 gives 512.
  const unsigned o = NextPowerOfTwo(4 * a, 8);
  const unsigned n = o / 2;
  DSP::FFTImpl<double> fft(o);
  std::vector<double> time(o, 0.0), spectrum(o + 2, 0.0);
  std::copy(v.begin(), v.begin() + std::min<size_t>(v.size(), o), time.begin());
  fft.Forward(time.data(), spectrum.data());

  std::vector<double> mag(n + 1), phi(n + 1);
  for (unsigned i = 0; i <= n; ++i) {
    const double re = spectrum[2 * i], im = spectrum[2 * i + 1];
    mag[i] = std::sqrt(re * re + im * im);
    phi[i] = std::atan2(im, re);
  }
  const double twoPi = 2.0 * M_PI;
  // Unwraps the phase, since the blend needs a continuous curve: 3.0 followed by -3.0 becomes 3.0
  // followed by about 3.283.
  for (unsigned i = 1; i <= n; ++i) {
    if (phi[i] > phi[i - 1] + M_PI)
      phi[i] -= std::floor((phi[i] - phi[i - 1]) / twoPi + 0.5) * twoPi;
    else if (phi[i] < phi[i - 1] - M_PI)
      phi[i] += std::floor((phi[i - 1] - phi[i]) / twoPi + 0.5) * twoPi;
  }
  const double slope = n >= 1 ? phi[1] - phi[0] : 0.0;
  for (unsigned i = 0; i <= n; ++i) phi[i] -= i * slope;

  const int I = static_cast<int>(std::floor(0.5 * o / xPrime * cutoff + 0.5));
  int K = static_cast<int>(std::floor(I * std::sqrt(static_cast<double>(preringing)) + 0.5));
  K = std::max(2, std::min(static_cast<int>(n), K));
  int N = K > I ? K / 2 : std::min(K / 2, 2 * (I - K));
  N = std::max(2, N);
  const int O = N / 2;
  const int S = K - O;  // at least 1
  // The line through 0 and phi[S] meets the old phase at bin S, so the blend starts without a
  // jump.
  const double q = phi[S] / S;
  for (int i = 0; i < S; ++i) phi[i] = i * q;
  for (int i = S; i < S + 2 * O && i <= static_cast<int>(n); ++i) {
    const double r = 0.5 + 0.5 * std::cos((i + 0.5 - S) * M_PI / (2.0 * O));
    // w falls from near 1 to near 0, handing over from the line to the old phase; at r = 0.5 it is
    // about 0.297.
    const double w = std::pow(r, 2.0 - r * r);
    phi[i] += (i * q - phi[i]) * w;
  }
  // Whole-sample alignment of the linear part. With S = 1 the linear part is
  // the DC bin alone and has nothing to align (the step would divide by 0).
  const int D = S - 1;
  if (D > 0) {
    const double s = twoPi * D / o;
    // s is the phase of a one-sample shift at bin D. Tilting the curve until phi[D] is a whole
    // multiple of s turns the linear part into a delay by whole samples.
    const double kappa = RoundHalfAway(phi[D] / s);
    const double u = (kappa * s - phi[D]) / D;
    for (unsigned i = 0; i <= n; ++i) phi[i] += i * u;
  }

  for (unsigned i = 0; i <= n; ++i) {
    spectrum[2 * i] = mag[i] * std::cos(phi[i]);
    spectrum[2 * i + 1] = mag[i] * std::sin(phi[i]);
  }
  spectrum[1] = 0.0;
  spectrum[2 * n + 1] = 0.0;
  fft.Inverse(spectrum.data(), time.data());

  // a = 64 and preringing = 0.25 give 192 taps, cut to 190 for k = 10.
  unsigned X = static_cast<unsigned>(std::lround((2.0 + 2.0 * std::sqrt(static_cast<double>(preringing))) * a));
  if (k > 0) X -= X % k;
  X = std::min(X, o);
  const unsigned half = X / 2;
  v.assign(X, 0.0);
  // The inverse transform is circular, so negative times sit at the end of the buffer.
  for (unsigned i = 0; i < half; ++i) v[i] = time[o - half + i];
  for (unsigned i = 0; i < X - half; ++i) v[half + i] = time[i];
  std::vector<double> window(X);
  DSP::KaiserBesselDerivedWindow(window.data(), static_cast<int>(X), 8.0);
  for (unsigned i = 0; i < X; ++i) v[i] *= window[i];
}

}  // namespace

void DesignPrototype(std::vector<double>& v, unsigned a, const FilterParams& params, unsigned b, unsigned k, float x) {
  if (a == 0 || v.size() < a) return;
  const float xPrime = std::max(static_cast<float>(b), x);
  const double step = params.cutoff * M_PI / xPrime;
  const unsigned h = (a - 1) / 2;
  // Stops before the centre tap, where sin(t) / t would be 0 / 0.
  for (unsigned i = 0; i < h; ++i) {
    const double t = (static_cast<double>(i) - h) * step;
    const double s = std::sin(t) / t;
    v[i] = s;
    v[2 * h - i] = s;
  }
  v[h] = 1.0;
  // An even a has no centre tap, so the symmetric part has a - 1 taps: a = 8 uses taps 0 to 6
  // around tap 3.
  if (a % 2 == 0) v[a - 1] = 0.0;

  float beta = (params.attenuationDb - 12.8f) / 8.82f;
  if (beta < 0.0f) beta = 0.0f;
  const unsigned windowed = a % 2 == 0 ? a - 1 : a;
  if (windowed >= 2) DSP::ApplyKaiserWindow(v.data(), static_cast<int>(windowed), 2, beta);

  const float preringing = params.preringing;
  if (preringing < 1.0f) {
    const unsigned m = NextPowerOfTwo(2 * a, 131072);
    Fir fir;
    fir.PrepareComplex(m);
    fir.MinimumPhase(v.data(), a, m);
    std::reverse(v.begin(), v.end());
    if (preringing > 0.0f) BlendPhase(v, a, params.cutoff, preringing, k, xPrime);
  }

  double sum = 0.0;
  for (double e : v) sum += e;
  if (sum != 0.0 && std::isfinite(sum)) {
    const double g = b / sum;
    for (double& e : v) e *= g;
  }
}

}  // namespace TsResampler
