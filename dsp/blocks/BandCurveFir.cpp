#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/kernels/Fir.h"
#include "dsp/blocks/IIRFilter.h"

namespace {

const double kPi = 3.14159265358979323846;

float Lg(float x) { return std::fabs(x) < 1e-36f ? -1e35f : std::log(x); }

int Bin(float x, unsigned N, float fs) { return int(std::round(double(x) * N / fs)); }

// acc *= b over `bins` interleaved complex values.
void ComplexMulInPlace(unsigned bins, const float* b, float* acc) {
  for (unsigned k = 0; k < bins; ++k) {
    const float ar = acc[2 * k], ai = acc[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
    acc[2 * k] = ar * br - ai * bi;
    acc[2 * k + 1] = ar * bi + ai * br;
  }
}

// Cut shapes: -3 dB at x = 1, then a straight fall in log frequency.
float CutShape(float x) {
  if (x <= 0.0f) return 0.0f;
  if (x < 1.0f) return float((6.0 / 0.58578646) * (std::cos(x * kPi / 4.0) - 1.0));
  return -3.0f - 7.2426405f * (x - 1.0f);
}

}  // namespace

void Fir::BandCurve(const Band* bands, unsigned count, float* curve, unsigned N, bool keepDecibels, float fs,
                    unsigned resolution) {
  const unsigned n = N / 2;
  if (count == 0) {
    std::fill(curve, curve + n + 1, keepDecibels ? 0.0f : 1.0f);
    return;
  }
  std::fill(curve, curve + n + 1, 0.0f);
  auto logBin = [&](unsigned j, bool cut) { return (cut && j == 0) ? -10.0f : Lg(float(j) * fs / float(N)); };
  for (unsigned b = 0; b < count; ++b) {
    const Band& band = bands[b];
    const float m = 1.0f / (band.q * std::sqrt(band.q));
    switch (band.type) {
      case Bell: {
        float w = 2.0f * float(resolution);
        if (band.gain <= 0.0f) w *= 1.0f - 0.008f * band.gain;
        const float o = w * fs / float(N);
        const float lo = std::max(0.001f, band.frequency - o), hi = band.frequency + o;
        const float A = Lg(lo), B = Lg(hi);
        const float eLo = std::exp(A - 1.0f / band.q), eHi = std::exp(B + 1.0f / band.q);
        const float g = Lg(eLo), f = Lg(eHi);
        const int C = Bin(band.frequency, N, fs), D = int(std::round(w));
        const int e = Bin(std::max(0.0f, eLo), N, fs), E = std::min(int(n), Bin(eHi, N, fs));
        const int first = C - D < 0 ? 0 : std::min(C - D, e);
        const int last = C + D < E ? E : std::min(C + D, int(n));
        for (int j = std::max(first, 0); j <= last; ++j) {
          const float G = Lg(std::max(float(j), 0.5f) * fs / float(N));
          float H;
          if (G >= A && G <= B)
            H = 1.0f;
          else if (G <= g || G >= f)
            H = 0.0f;
          else if (G < A)
            H = float(0.5 * (1.0 - std::cos(kPi * (G - g) / (A - g))));
          else
            H = float(0.5 * (1.0 + std::cos(kPi * (G - B) / (f - B))));
          curve[j] += band.amount * band.gain * H;
        }
        break;
      }
      case LowPass: {
        const float f = Lg(band.frequency), g = f - m;
        for (int j = std::max(0, Bin(std::exp(g), N, fs)); j <= int(n); ++j)
          curve[j] += band.amount * CutShape((logBin(unsigned(j), true) - g) / (f - g));
        break;
      }
      case HighPass: {
        const float f = Lg(band.frequency), g = f + m;
        const int last = std::min(int(n), Bin(std::exp(g), N, fs));
        for (int j = 0; j <= last; ++j) curve[j] += band.amount * CutShape((logBin(unsigned(j), true) - g) / (f - g));
        break;
      }
      case LowShelf:
      case HighShelf: {
        const float lf = Lg(band.frequency);
        const float g = band.type == LowShelf ? lf - m : lf + m;
        const float f = band.type == LowShelf ? lf + m : lf - m;
        for (unsigned j = 0; j <= n; ++j) {
          const float x = (logBin(j, true) - g) / (f - g);
          if (x < 0.0f)
            curve[j] += band.amount * band.gain;
          else if (x < 1.0f)
            curve[j] += band.amount * band.gain * float(0.5 * (1.0 + std::cos(x * kPi)));
        }
        break;
      }
      default:
        break;
    }
  }
  if (!keepDecibels)
    for (unsigned j = 0; j <= n; ++j) curve[j] = curve[j] < -400.0f ? 0.0f : std::exp(curve[j] * 0.115129255f);
}

void Fir::DesignFromBands(const Band* bands, unsigned count, unsigned N, float* out, float fs, float shape) {
  if (N < 4) return;
  std::vector<Band> linear(bands, bands + count), minimum(linear), maximum(linear);
  for (unsigned i = 0; i < count; ++i) {
    const float blend = bands[i].phaseBlend;
    linear[i].amount *= 1.0f - std::fabs(blend);
    minimum[i].amount *= std::max(0.0f, -blend);
    maximum[i].amount *= std::max(0.0f, blend);
  }
  std::vector<float> lin(N / 2 + 1), mn(N / 2 + 1), mx(N / 2 + 1);
  BandCurve(linear.data(), count, lin.data(), N, false, fs, 1);
  BandCurve(minimum.data(), count, mn.data(), N, false, fs, 1);
  BandCurve(maximum.data(), count, mx.data(), N, false, fs, 1);
  DesignMixedPhase(mn.data(), lin.data(), mx.data(), N, out, shape);
}

void Fir::DesignMixedPhase(const float* minimumMagnitude, const float* linearMagnitude,
                           const float* maximumMagnitude, unsigned N, float* out, float shape) {
  if (N < 4 || !GetRealState(2 * N)) return;
  const unsigned N2 = 2 * N;
  float* y = TakeArray<float>(N2);
  float* A = TakeArray<float>(N2 + 2);
  float* B = TakeArray<float>(N2 + 2);
  std::fill(y, y + N2, 0.0f);

  DesignFromMagnitude(linearMagnitude, N, y, nullptr, 0, shape);
  RealForward(N2, y, A);

  std::fill(y, y + N2, 0.0f);
  DesignFromMagnitude(minimumMagnitude, N, y, nullptr, 0, shape);
  MinimumPhase(y, N - 1, 4 * N);
  RealForward(N2, y, B);
  ComplexMulInPlace(N + 1, B, A);

  std::fill(y, y + N2, 0.0f);
  DesignFromMagnitude(maximumMagnitude, N, y, nullptr, 0, shape);
  MinimumPhase(y, N - 1, 4 * N);
  std::reverse(y, y + (N - 1));
  RealForward(N2, y, B);
  ComplexMulInPlace(N + 1, B, A);

  RealInverse(N2, A, y);
  unsigned p = N + N / 2 - 2;
  for (unsigned i = N - 2; i <= N2 - 3; ++i)
    if (std::fabs(y[i]) > std::fabs(y[p])) p = i;
  const unsigned s = p - N / 2 + 1;
  const unsigned k = std::min(N - 1, N2 - s);
  std::memcpy(out, y + s, k * sizeof(float));
  if (k < N - 1) std::memcpy(out + k, y, (N - 1 - k) * sizeof(float));
  out[N - 1] = 0.0f;
  ApplyWindow(out, N - 1, shape);
  GiveArray(B, N2 + 2);
  GiveArray(A, N2 + 2);
  GiveArray(y, N2);
}

void Fir::ApplyAnalogSections(const DSP::AnalogBiquadCoeffs* sections, unsigned count, float* curve, unsigned N,
                              bool multiply, float fs) {
  for (unsigned j = 0; j <= N / 2; ++j) {
    const float f = float(j) * fs / float(N);
    double r = 1.0;
    for (unsigned s = 0; s < count; ++s) r *= DSP::AnalogMagnitude(sections[s], double(f));
    if (count == 0 && multiply) continue;
    curve[j] = multiply ? float(curve[j] * r) : float(r);
  }
}

void Fir::ApplyDigitalSections(const double* sections, unsigned count, float* curve, unsigned N, bool multiply) {
  for (unsigned j = 0; j <= N / 2; ++j) {
    const float w = float(2.0 * kPi) * float(j) / float(N);
    const float r = count ? DSP::CascadeMagnitude(sections, 2, count, w) : 1.0f;
    curve[j] = multiply ? curve[j] * r : r;
  }
}

float Fir::SlopeFromQ(float q) { return float(std::log(2.0) * 7.242641 * std::pow(double(q), 1.5)); }

float Fir::QFromSlope(float slope) {
  return float(std::pow(double(slope) / std::log(2.0) * 0.13807118, 2.0 / 3.0));
}
