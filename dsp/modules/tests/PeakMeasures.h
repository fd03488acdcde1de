#pragma once

// Measurements of limiter output made independently of the code under test:
// an 8 times oversampled true peak through libsoxr, through a long windowed
// sinc and an ideal band-limited one (through the spectrum), THD+N of a
// sine, libebur128's true peak, and the hostile test signals.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <ebur128.h>
#include <soxr.h>

#include "tests/support/ReferenceFft.h"

namespace PeakMeasures {

constexpr double kPi = 3.14159265358979323846;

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
  TestSupport::ReferenceFft(a, false);
  const size_t m = 8 * n;
  std::vector<std::complex<double>> b(m);
  const size_t half = n / 2;
  for (size_t k = 0; k < half; ++k) b[k] = a[k];
  for (size_t k = 1; k < half; ++k) b[m - k] = a[n - k];
  // The Nyquist bin is shared between the two ends.
  b[half] = 0.5 * a[half];
  b[m - half] = 0.5 * a[half];
  TestSupport::ReferenceFft(b, true);
  double peak = 0.0;
  for (size_t i = 0; i < 8 * x.size(); ++i) peak = std::max(peak, std::abs(b[i].real()) / double(n));
  return peak;
}

// Zeroth-order modified Bessel function of the first kind.
inline double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 64 && term > 1e-17 * sum; ++k) {
    const double h = x / (2.0 * k);
    term *= h * h;
    sum += term;
  }
  return sum;
}

// x reconstructed at 8 points per sample by a Kaiser-windowed sinc
// reaching `half` samples to each side (beta 12, side lobes about 115 dB
// down): y[8 i] = x[i], y[8 i + p] the band-limited value p/8 of a sample
// after x[i]. Reaching 1024 samples it follows the band-limited signal
// within 0.02 dB up to 0.997 of the Nyquist frequency (3.8 dB down at
// 0.999), without the ringing of a steeper filter. The signal is silent
// outside x; y covers x and `half` samples after it. Each phase is one
// convolution through the FFT.
inline std::vector<double> Upsample8xSinc(const std::vector<float>& x, size_t half) {
  const size_t taps = 2 * half, total = x.size() + half;
  size_t n = 1;
  while (n < x.size() + taps) n <<= 1;
  std::vector<std::complex<double>> spectrum(n);
  for (size_t i = 0; i < x.size(); ++i) spectrum[i] = x[i];
  TestSupport::ReferenceFft(spectrum, false);
  std::vector<double> y(8 * total, 0.0);
  for (size_t i = 0; i < x.size(); ++i) y[8 * i] = x[i];
  const double beta = 12.0, norm = BesselI0(beta);
  for (unsigned p = 1; p < 8; ++p) {
    // Tap j weighs x[m + half - j] for the value p/8 after x[m], which lies
    // d samples after that input; that value is the convolution's m + half.
    std::vector<std::complex<double>> h(n);
    for (size_t j = 0; j < taps; ++j) {
      const double d = double(j) - double(half) + double(p) / 8.0;
      const double r = d / double(half);
      const double w = BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
      h[j] = std::sin(kPi * d) / (kPi * d) * w;
    }
    TestSupport::ReferenceFft(h, false);
    for (size_t k = 0; k < n; ++k) h[k] *= spectrum[k];
    TestSupport::ReferenceFft(h, true);
    for (size_t i = 0; i < total; ++i) y[8 * i + p] = h[i + half].real() / double(n);
  }
  return y;
}

// Largest magnitude of Upsample8xSinc(x, half).
inline double TruePeak8xSinc(const std::vector<float>& x, size_t half = 1024) {
  double peak = 0.0;
  for (double v : Upsample8xSinc(x, half)) peak = std::max(peak, std::fabs(v));
  return peak;
}

// x upsampled 8 times by libsoxr at very high quality, linear phase, with
// the passband ending at passbandEnd of the input Nyquist frequency; y[8 i]
// lies on x[i]. The signal is taken as silent outside x.
inline std::vector<double> Upsample8xSoxr(const std::vector<float>& x, double passbandEnd) {
  // Silence on both sides lets the filter run in and out.
  const size_t pad = 4096;
  std::vector<double> in(x.size() + 2 * pad, 0.0);
  std::copy(x.begin(), x.end(), in.begin() + long(pad));
  std::vector<double> out(8 * in.size(), 0.0);
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, SOXR_LINEAR_PHASE);
  quality.passband_end = passbandEnd;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  soxr_error_t error = nullptr;
  soxr_t resampler = soxr_create(1.0, 8.0, 1, &error, &io, &quality, nullptr);
  if (error) throw std::runtime_error(std::string("soxr: ") + error);
  // Fed and drained in pieces (then flushed): a single call over a long
  // signal spends its time growing libsoxr's buffers, hundreds of times
  // longer under the sanitizers. The output is the same.
  const size_t piece = 8192;
  size_t fed = 0, done = 0;
  while (done < out.size()) {
    const size_t n = fed < in.size() ? std::min(piece, in.size() - fed) : 0;
    size_t used = 0, made = 0;
    error = soxr_process(resampler, n ? in.data() + fed : nullptr, n, &used, out.data() + done,
                         std::min(out.size() - done, 8 * piece), &made);
    fed += used;
    done += made;
    if (error || (n == 0 && made == 0)) break;
  }
  soxr_delete(resampler);
  if (error) throw std::runtime_error(std::string("soxr: ") + error);
  if (done != out.size()) throw std::runtime_error("soxr: short output");
  return std::vector<double>(out.begin() + long(8 * pad), out.begin() + long(8 * (pad + x.size())));
}

// Passband of the true-peak oracle: flat to 0.99 of the Nyquist frequency
// and 97 dB down at it, close to the ideal band-limited signal. A narrower
// reconstruction (sox's "rate -v" is flat to 0.91) low-passes the signal
// first, and the filter's own overshoot can raise the peaks of full-band
// material above those of the band-limited signal.
constexpr double kOraclePassband = 0.99;

// How far (dB) the oracle may read a limiter's output over its ceiling:
// 0.1 dB, and more for material with full-band noise, whose peaks between
// the samples depend on the band's last percent, where any two good
// reconstructions (the limiter's detector, this oracle, the ideal one)
// differ after limiting by a few tenths of a dB.
constexpr double kTruePeakAllowanceDb = 0.1;
constexpr double kFullBandNoiseAllowanceDb = 0.3;

// Largest magnitude of the 8 times oversampled x (libsoxr), over the input
// samples [from, to).
inline double TruePeak8xSoxr(const std::vector<float>& x, size_t from = 0, size_t to = size_t(-1),
                             double passbandEnd = kOraclePassband) {
  const std::vector<double> y = Upsample8xSoxr(x, passbandEnd);
  to = std::min(to, x.size());
  double peak = 0.0;
  for (size_t i = 8 * from; i < 8 * to; ++i) peak = std::max(peak, std::fabs(y[i]));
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

// libebur128's true peak of the two channels at the rate, the largest of
// both, with 64 frames of silence after them.
inline double LibraryTruePeak(const std::vector<std::vector<float>>& x, unsigned fs) {
  ebur128_state* st = ebur128_init(2, fs, EBUR128_MODE_TRUE_PEAK);
  if (!st) return 0.0;
  std::vector<float> frames(2 * x[0].size() + 2 * 64, 0.0f);
  for (size_t i = 0; i < x[0].size(); ++i) {
    frames[2 * i] = x[0][i];
    frames[2 * i + 1] = x[1][i];
  }
  ebur128_add_frames_float(st, frames.data(), frames.size() / 2);
  double peak = 0.0;
  for (unsigned c = 0; c < 2; ++c) {
    double p = 0.0;
    ebur128_true_peak(st, c, &p);
    peak = std::max(peak, p);
  }
  ebur128_destroy(&st);
  return peak;
}

}  // namespace PeakMeasures
