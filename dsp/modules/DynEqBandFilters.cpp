#include "dsp/modules/DynEqBandFilters.h"

#include <algorithm>
#include <cmath>

namespace DSP {
namespace Shared {
namespace DynamicEQ {

namespace {
const double kPi = 3.14159265358979323846;
const double kSqrt2 = 1.4142135623730951;
// A amplitude floor that keeps 1/A finite.
const double kMinAmp = 1e-10;

// One trapezoidal one-pole low-pass step; returns the low-pass output.
inline double onePole(double x, double G, double& s) {
  const double v = (x - s) * G / (1.0 + G);
  const double lp = v + s;
  s = lp + v;
  return lp;
}
}  // namespace

const double kBaxandallMinGain = 0.031622776601683794;  // -30 dB
const double kBaxandallMaxGain = 5.623413251903491;     // +15 dB

bool shapeIgnoresQ(unsigned shape) {
  return shape == kBaxandallBass || shape == kBaxandallTreble || shape == kHighPass || shape == kLowPass;
}

double tanApprox(double w) {
  const double w2 = w * w, w3 = w2 * w;
  return (0.06984410699721913 * w3 + 0.26028726871465285 * w2 - 1.570761257796212 * w) /
         (-0.07463401635898298 * w3 + 0.5874359341671258 * w2 + 0.26140984646484844 * w - 1.5707963267948966);
}

double octavesFromQ(double q) { return (2.0 / std::log(2.0)) * std::asinh(1.0 / (2.0 * q)); }

double shelfSlopeFromBandQ(double q) { return 0.323 + (1.0 - 0.323) * (q - 0.1) / (40.0 - 0.1); }

double shelfQFromLinear(double S, double b) {
  b = std::max(b, 1e-20);
  return 1.0 / std::sqrt((1.0 / S - 1.0) * (b + 1.0 / b) + 2.0);
}

double baxandallTrebleCorner(double f, double g, double fs) {
  g = std::min(std::max(g, kBaxandallMinGain), kBaxandallMaxGain);
  return std::min(f * std::sqrt(g), 0.49 * fs);
}

BandFilterStates::BandFilterStates(unsigned channels, double sampleRate)
    : channels_(channels),
      sampleRate_(sampleRate),
      piOverFs_(kPi / sampleRate),
      peaking_(2 * channels),
      proportional_(2 * channels),
      highShelf_(2 * channels),
      lowShelf_(2 * channels),
      highPass_(2 * channels),
      lowPass_(2 * channels),
      bandShelf_(4 * channels),
      treble_(channels),
      bass_(channels, sampleRate) {
  clear();
}

void BandFilterStates::clear() {
  for (auto* v : {&peaking_, &proportional_, &highShelf_, &lowShelf_, &highPass_, &lowPass_, &bandShelf_, &treble_})
    std::fill(v->begin(), v->end(), 0.0);
  bass_.reset();
}

float BandFilterStates::shapeValue(unsigned shape, float q, float a) {
  const double b = double(a) * double(a);
  switch (shape) {
    case kPeaking:
    case kProportionalQ:
      return q;
    case kBandShelf:
      return float(octavesFromQ(q));
    case kBaxandallBass:
    case kBaxandallTreble:
      return float(b);
    case kHighShelf:
    case kLowShelf:
      return float(shelfQFromLinear(shelfSlopeFromBandQ(q), b));
    case kHighPass:
    case kLowPass:
      return float(b * 0.70710677);
    default:
      return q;
  }
}

void BandFilterStates::processPeakingSeries(const PeakingBand* bands, unsigned count, float* data,
                                            unsigned frames) {
  constexpr unsigned kMaxSeries = 16;
  if (frames == 0) return;
  // Longer series run as series of series, which gives the same frames.
  for (; count > kMaxSeries; bands += kMaxSeries, count -= kMaxSeries)
    processPeakingSeries(bands, kMaxSeries, data, frames);
  if (count == 0) return;
  double g[kMaxSeries];
  double* states[kMaxSeries];
  for (unsigned j = 0; j < count; ++j) {
    const PeakingBand& b = bands[j];
    BandFilterStates& f = *b.filters;
    g[j] = tanApprox(f.piOverFs_ * std::min(b.frequency, 0.99 * f.sampleRate_ / 2.0));
    states[j] = b.shape == kPeaking ? f.peaking_.data() : f.proportional_.data();
  }
  const unsigned C = bands[0].filters->channels_;
  for (unsigned t = 0; t + 1 < frames + count; ++t) {
    for (unsigned j = 0; j < count; ++j) {
      const unsigned i = t - j;  // wraps past frames until band j starts
      if (i >= frames) continue;
      const PeakingBand& b = bands[j];
      float& qc = *b.qCurrent;
      if (qc != b.qTarget) {
        const float q = qc + (b.qTarget - qc) * b.qGlide;
        qc = q == qc ? b.qTarget : q;
      }
      const double A = std::max(double(b.amps[i]), kMinAmp);
      const double m = qc;
      const double k = b.shape == kPeaking ? 1.0 / (m * A) : std::min(A, 1.0 / A) / (m * A);
      const double boost = (A * A - 1.0) * k;
      float* x = data + size_t(i) * C;
      double* s = states[j];
      unsigned c = 0;
      for (; c + 2 <= C; c += 2) {
        // svfTick on two channels at once, rounded as it rounds: the two
        // divisions of a frame share one instruction.
        typedef double Pair __attribute__((vector_size(16)));
        const double gj = g[j];
        const Pair in = {double(x[c]), double(x[c + 1])};
        Pair s1 = {s[2 * c], s[2 * c + 2]}, s2 = {s[2 * c + 1], s[2 * c + 3]};
        const Pair hp = (in - (gj + k) * s1 - s2) / (1.0 + gj * (gj + k));
        const Pair bp = gj * hp + s1;
        s1 += 2.0 * gj * hp;
        s2 += 2.0 * gj * bp;
        s[2 * c] = s1[0];
        s[2 * c + 2] = s1[1];
        s[2 * c + 1] = s2[0];
        s[2 * c + 3] = s2[1];
        x[c] = float(in[0] + boost * bp[0]);
        x[c + 1] = float(in[1] + boost * bp[1]);
      }
      for (; c < C; ++c) {
        const SvfOutputs o = svfTick(x[c], g[j], k, s[2 * c], s[2 * c + 1]);
        x[c] = float(x[c] + boost * o.bp);
      }
    }
  }
}

void BandFilterStates::process(unsigned shape, float* data, unsigned frames, const float* amps, const float* values,
                               double frequency) {
  const unsigned C = channels_;
  const double f = std::min(frequency, 0.99 * sampleRate_ / 2.0);
  const double g0 = tanApprox(piOverFs_ * f);
  switch (shape) {
    case kPeaking:
    case kProportionalQ: {
      double* st = shape == kPeaking ? peaking_.data() : proportional_.data();
      for (unsigned i = 0; i < frames; ++i) {
        const double A = std::max(double(amps[i]), kMinAmp);
        const double m = values[i];
        const double k = shape == kPeaking ? 1.0 / (m * A) : std::min(A, 1.0 / A) / (m * A);
        const double boost = (A * A - 1.0) * k;
        float* x = data + size_t(i) * C;
        for (unsigned c = 0; c < C; ++c) {
          const SvfOutputs o = svfTick(x[c], g0, k, st[2 * c], st[2 * c + 1]);
          x[c] = float(x[c] + boost * o.bp);
        }
      }
      break;
    }
    case kBandShelf: {
      double* st = bandShelf_.data();
      for (unsigned i = 0; i < frames; ++i) {
        const double A = std::max(double(amps[i]), kMinAmp);
        const double p = values[i] / std::sqrt(A);
        const double wBand = A * A, wMid = A * kSqrt2;
        float* x = data + size_t(i) * C;
        for (unsigned c = 0; c < C; ++c) {
          const BandOutputs o = bandTick(x[c], g0, p, kSqrt2, st + 4 * c);
          x[c] = float(wBand * o.band + wMid * o.mid + o.rest);
        }
      }
      break;
    }
    case kBaxandallBass:
      bass_.process(frames, data, data, values, f, kBaxandallMinGain, kBaxandallMaxGain);
      break;
    case kBaxandallTreble: {
      double* st = treble_.data();
      for (unsigned i = 0; i < frames; ++i) {
        const double g = std::min(std::max(double(values[i]), kBaxandallMinGain), kBaxandallMaxGain);
        const double G = tanApprox(piOverFs_ * baxandallTrebleCorner(f, g, sampleRate_));
        float* x = data + size_t(i) * C;
        for (unsigned c = 0; c < C; ++c) {
          const double in = x[c];
          const double lp = onePole(in, G, st[c]);
          x[c] = float(in + (g - 1.0) * (in - lp));
        }
      }
      break;
    }
    case kHighShelf:
    case kLowShelf: {
      const bool high = shape == kHighShelf;
      double* st = high ? highShelf_.data() : lowShelf_.data();
      for (unsigned i = 0; i < frames; ++i) {
        const double A = std::max(double(amps[i]), kMinAmp);
        const double B = A * A;
        const double g = high ? g0 * A : g0 / A;
        const double k = 1.0 / double(values[i]);
        float* x = data + size_t(i) * C;
        for (unsigned c = 0; c < C; ++c) {
          const SvfOutputs o = svfTick(x[c], g, k, st[2 * c], st[2 * c + 1]);
          x[c] = float(high ? B * B * o.hp + k * B * o.bp + o.lp : o.hp + k * B * o.bp + B * B * o.lp);
        }
      }
      break;
    }
    case kHighPass:
    case kLowPass: {
      const bool high = shape == kHighPass;
      double* st = high ? highPass_.data() : lowPass_.data();
      for (unsigned i = 0; i < frames; ++i) {
        const double k = 1.0 / std::max(double(values[i]), 1e-6);
        float* x = data + size_t(i) * C;
        for (unsigned c = 0; c < C; ++c) {
          const SvfOutputs o = svfTick(x[c], g0, k, st[2 * c], st[2 * c + 1]);
          x[c] = float(high ? o.hp : o.lp);
        }
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace DynamicEQ
}  // namespace Shared
}  // namespace DSP
