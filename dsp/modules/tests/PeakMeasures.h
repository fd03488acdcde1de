#pragma once

// Measurements of limiter output made independently of the code under test:
// an ideal band-limited true peak (8 times oversampled through the
// spectrum), THD+N of a sine, and the hostile test signals.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace PeakMeasures {

constexpr double kPi = 3.14159265358979323846;

// In-place radix-2 FFT (size a power of two); inverse without scaling.
inline void FFT(std::vector<std::complex<double>>& a, bool inverse) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = 2 * kPi / double(len) * (inverse ? 1 : -1);
    const std::complex<double> wl(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= wl;
      }
    }
  }
}

// Largest magnitude of the band-limited signal through the samples x,
// evaluated at 8 points per sample: the spectrum of x (zero-padded to a
// power of two of at least twice its length, so the ends do not wrap into
// each other) is extended with zeros above the input Nyquist frequency.
// x should start and end in (near) silence.
inline double TruePeak8x(const std::vector<float>& x) {
  size_t n = 1;
  while (n < 2 * x.size()) n <<= 1;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < x.size(); ++i) a[i] = x[i];
  FFT(a, false);
  const size_t m = 8 * n;
  std::vector<std::complex<double>> b(m);
  const size_t half = n / 2;
  for (size_t k = 0; k < half; ++k) b[k] = a[k];
  for (size_t k = 1; k < half; ++k) b[m - k] = a[n - k];
  // The Nyquist bin is shared between the two ends.
  b[half] = 0.5 * a[half];
  b[m - half] = 0.5 * a[half];
  FFT(b, true);
  double peak = 0.0;
  for (size_t i = 0; i < 8 * x.size(); ++i) peak = std::max(peak, std::abs(b[i].real()) / double(n));
  return peak;
}

// Largest magnitude of x interpolated at 8 points per sample by a good
// reconstruction filter: a Kaiser-windowed sinc (beta 8) over 64 input
// samples, computed in double precision. The signal is taken as silent
// outside x.
inline double TruePeak8xFIR(const std::vector<float>& x) {
  const int F = 8, half = 32;
  auto i0 = [](double v) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64; ++k) {
      term *= (v / 2) / k;
      sum += term * term;
    }
    return sum;
  };
  std::vector<std::vector<double>> taps(F, std::vector<double>(2 * half));
  for (int p = 0; p < F; ++p) {
    double sum = 0;
    for (int k = -half + 1; k <= half; ++k) {
      // Weight of input n + k for the point n + p / F.
      const double d = double(p) / F - double(k);
      const double r = d / half;
      const double w = std::fabs(r) >= 1.0 ? 0.0 : i0(8.0 * std::sqrt(1.0 - r * r)) / i0(8.0);
      const double h = (d == 0.0 ? 1.0 : std::sin(kPi * d) / (kPi * d)) * w;
      taps[p][size_t(k + half - 1)] = h;
      sum += h;
    }
    for (double& h : taps[p]) h /= sum;
  }
  double peak = 0.0;
  const long n = long(x.size());
  for (long i = -half; i < n + half; ++i)
    for (int p = 0; p < F; ++p) {
      double y = 0;
      for (int k = -half + 1; k <= half; ++k) {
        const long j = i + k;
        if (j >= 0 && j < n) y += taps[p][size_t(k + half - 1)] * double(x[size_t(j)]);
      }
      peak = std::max(peak, std::fabs(y));
    }
  return peak;
}

inline double ToDB(double a) { return 20.0 * std::log10(std::max(a, 1e-30)); }

// THD+N of y (ratio of the residual after a least-squares fit of a sine of
// the known frequency, with offset, to the fitted sine), in dB.
inline double ThdN(const std::vector<float>& y, double freq, double fs) {
  double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0, s1 = 0, c1 = 0, y1 = 0;
  const double n = double(y.size());
  for (size_t i = 0; i < y.size(); ++i) {
    const double s = std::sin(2 * kPi * freq * double(i) / fs), c = std::cos(2 * kPi * freq * double(i) / fs);
    ss += s * s;
    cc += c * c;
    sc += s * c;
    ys += y[i] * s;
    yc += y[i] * c;
    s1 += s;
    c1 += c;
    y1 += y[i];
  }
  // Normal equations of y ~ a s + b c + d.
  const double M[3][3] = {{ss, sc, s1}, {sc, cc, c1}, {s1, c1, n}};
  const double r[3] = {ys, yc, y1};
  auto det3 = [](const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  const double D = det3(M);
  double coef[3];
  for (int k = 0; k < 3; ++k) {
    double Mk[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) Mk[i][j] = j == k ? r[i] : M[i][j];
    coef[k] = det3(Mk) / D;
  }
  double fund = 0, resid = 0;
  for (size_t i = 0; i < y.size(); ++i) {
    const double s = std::sin(2 * kPi * freq * double(i) / fs), c = std::cos(2 * kPi * freq * double(i) / fs);
    const double f = coef[0] * s + coef[1] * c;
    fund += f * f;
    const double e = y[i] - f - coef[2];
    resid += e * e;
  }
  return 10.0 * std::log10(std::max(resid, 1e-300) / std::max(fund, 1e-300));
}

// Stereo test signals of the ceiling tests.
enum class TestSignal { kSquare, kQuarterRate45, kBinaryNoise, kLoudNoise, kImpulses, kProgramme };

inline const char* Name(TestSignal s) {
  switch (s) {
    case TestSignal::kSquare:
      return "full-scale square";
    case TestSignal::kQuarterRate45:
      return "fs/4 sine at 45 degrees";
    case TestSignal::kBinaryNoise:
      return "binary noise";
    case TestSignal::kLoudNoise:
      return "noise at +20 dB";
    case TestSignal::kImpulses:
      return "impulses";
    default:
      return "programme";
  }
}

inline std::vector<std::vector<float>> Make(TestSignal s, double fs, size_t n) {
  std::vector<std::vector<float>> x(2, std::vector<float>(n, 0.0f));
  uint32_t seed = 987654321u;
  auto uniform = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return double(int32_t(seed)) / 2147483648.0;
  };
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / fs;
    double l = 0, r = 0;
    switch (s) {
      case TestSignal::kSquare:
        // 1 kHz (not a divisor of the rate) and 330 Hz squares.
        l = std::fmod(t * 1003.0, 1.0) < 0.5 ? 1.0 : -1.0;
        r = std::fmod(t * 331.0, 1.0) < 0.5 ? 1.0 : -1.0;
        break;
      case TestSignal::kQuarterRate45:
        // Samples at +-0.707 of a full-scale sine: the peaks lie between them.
        l = std::sin(kPi / 2 * double(i) + kPi / 4);
        r = -l;
        break;
      case TestSignal::kBinaryNoise:
        l = uniform() < 0 ? -1.0 : 1.0;
        r = uniform() < 0 ? -1.0 : 1.0;
        break;
      case TestSignal::kLoudNoise:
        l = 10.0 * uniform();
        r = 10.0 * uniform();
        break;
      case TestSignal::kImpulses: {
        // Single samples, doublets and alternating pairs, 5 ms apart.
        const size_t period = size_t(0.005 * fs);
        const size_t k = i % period, which = (i / period) % 3;
        if (which == 0) l = r = k == 0 ? 1.0 : 0.0;
        if (which == 1) l = r = (k == 0 || k == 1) ? 1.0 : 0.0;
        if (which == 2) {
          l = k == 0 ? 1.0 : (k == 1 ? -1.0 : 0.0);
          r = -l;
        }
        break;
      }
      default: {
        // Bass, chords and noise bursts of a mastered mix, 2 dB over full scale.
        const bool burst = std::fmod(t, 0.125) < 0.02;
        const double bed = 0.45 * std::sin(2 * kPi * 55 * t) + 0.25 * std::sin(2 * kPi * 220 * t + 0.3) +
                           0.2 * std::sin(2 * kPi * 277.2 * t) + 0.15 * std::sin(2 * kPi * 329.6 * t + 1.0) +
                           0.1 * std::sin(2 * kPi * 5000 * t);
        const double b = burst ? 0.6 * uniform() : 0.0;
        l = 1.25 * (bed + b);
        r = 1.25 * (0.9 * bed - b + 0.08 * std::sin(2 * kPi * 9000 * t));
        break;
      }
    }
    x[0][i] = float(l);
    x[1][i] = float(r);
  }
  return x;
}

}  // namespace PeakMeasures
