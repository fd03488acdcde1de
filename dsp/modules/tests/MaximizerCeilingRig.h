#pragma once

// The maximizer's ceiling as a loudness meter reads it (the 4x true-peak
// meter of tests/support, independent of the limiter's detector): hostile
// stereo signals, and the module run in host blocks of 512 with
// intersample prevention on. Shared by the ceiling test and the maximizer
// benchmark.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ModulesTestSupport.h"
#include "tests/support/MeterTruePeak.h"
#include "dsp/modules/MaximizerElement.h"

namespace CeilingRig {

typedef DSP::Maximizer::Maximizer Module;
typedef std::vector<std::vector<float>> Stereo;

constexpr double kPi = 3.14159265358979323846;
constexpr float kMarginDb = -1.0f;
constexpr unsigned kBlock = 512;
// How far (dB) the meter may read the output over the margin.
constexpr double kAllowanceDb = 0.1;

// ---- Measures ----

using TestSupport::TruePeak4x;

inline double TruePeak4x(const Stereo& x) { return std::max(TruePeak4x(x[0]), TruePeak4x(x[1])); }

inline double ToDb(double a) { return 20.0 * std::log10(std::max(a, 1e-30)); }

inline float SamplePeak(const Stereo& x) {
  float peak = 0.0f;
  for (const auto& c : x)
    for (float v : c) peak = std::max(peak, std::fabs(v));
  return peak;
}

// ---- Signals ----

enum class Signal { kNoise, kBright, kBinary, kQuarterRateTone, kNoiseNearNyquist };

struct SignalCase {
  Signal signal;
  const char* name;
  float thresholdDb;  // how far the maximizer is driven
};

// The material of the ceiling's promise, and two more: a tone whose crests
// lie 3/8 of a sample from the samples, where the meter's interpolator
// reads 0.2 dB over the band-limited signal, and noise in the top 4 % of
// the band, which the meter hardly sees but which puts the samples
// themselves at the margin.
inline const std::vector<SignalCase>& Signals() {
  static const std::vector<SignalCase> kSignals = {
      {Signal::kNoise, "full-band noise", -20.0f},
      {Signal::kBright, "bright mix", -12.0f},
      {Signal::kBinary, "binary noise", -12.0f},
      {Signal::kQuarterRateTone, "tone at fs/4", -6.0f},
      {Signal::kNoiseNearNyquist, "noise near Nyquist", -12.0f},
  };
  return kSignals;
}

inline Stereo Make(Signal s, double fs, size_t n) {
  Stereo x(2, std::vector<float>(n, 0.0f));
  uint32_t seed = 0x2545F491u;
  auto uniform = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return double(int32_t(seed)) / 2147483648.0;
  };
  double lp[2][2] = {};
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / fs;
    double v[2] = {0.0, 0.0};
    switch (s) {
      case Signal::kNoise:
        v[0] = uniform();
        v[1] = uniform();
        break;
      case Signal::kBinary:
        v[0] = uniform() < 0.0 ? -1.0 : 1.0;
        v[1] = uniform() < 0.0 ? -1.0 : 1.0;
        break;
      case Signal::kBright: {
        // A tone bed, a tone at 0.45 of the rate and noise bursts every 125 ms.
        const double bed = 0.35 * std::sin(2 * kPi * 55 * t) + 0.2 * std::sin(2 * kPi * 220 * t + 0.3) +
                           0.15 * std::sin(2 * kPi * 277.2 * t) + 0.12 * std::sin(2 * kPi * 329.6 * t + 1.0) +
                           0.1 * std::sin(2 * kPi * 5000 * t);
        const double top = 0.25 * std::sin(2 * kPi * 0.45 * fs * t);
        const double burst = std::fmod(t, 0.125) < 0.03 ? 0.5 : 0.0;
        v[0] = bed + top + burst * uniform();
        v[1] = 0.9 * bed - top + burst * uniform();
        break;
      }
      case Signal::kQuarterRateTone:
        v[0] = std::cos(kPi / 2 * (double(i) - 0.375));
        v[1] = -v[0];
        break;
      case Signal::kNoiseNearNyquist:
        // Noise low-passed to about 2 % of the rate, shifted up to the
        // Nyquist frequency by alternating its sign.
        for (int c = 0; c < 2; ++c) {
          lp[c][0] = 0.88 * lp[c][0] + 0.12 * uniform();
          lp[c][1] = 0.88 * lp[c][1] + 0.12 * lp[c][0];
          v[c] = (i & 1 ? -12.0 : 12.0) * lp[c][1];
        }
        break;
    }
    x[0][i] = float(v[0]);
    x[1][i] = float(v[1]);
  }
  return x;
}

// ---- The maximizer ----

struct ModeCase {
  const char* name;
  unsigned mode, style;
};

// Every mode built on the look-ahead limiter; the fourth in each style.
inline const std::vector<ModeCase>& Modes() {
  static const std::vector<ModeCase> kModes = {
      {"ZAV", Module::kZAV, Module::kClassic},
      {"ZAV II", Module::kZAV2, Module::kClassic},
      {"ZAV III", Module::kZAV3, Module::kClassic},
      {"ZAV IV Classic", Module::kZAV4, Module::kClassic},
      {"ZAV IV Modern", Module::kZAV4, Module::kModern},
      {"ZAV IV Transient", Module::kZAV4, Module::kTransient},
  };
  return kModes;
}

inline const std::vector<float>& Rates() {
  static const std::vector<float> kRates = {44100.0f, 48000.0f, 96000.0f, 192000.0f};
  return kRates;
}

struct Rendered {
  Stereo y;
  uint64_t clamped = 0;  // samples the final clamp or a limiter's clip changed
};

// x through the module (margin -1 dB, intersample prevention on) in blocks
// of 512, then as much silence as its latency.
inline Rendered Render(const ModeCase& mode, float fs, float thresholdDb, const Stereo& x) {
  ModulesTest::TestHost host(kBlock);
  Module m(&host, fs, DSP::kChannelConfigStereo);
  host.Reserve(m.GetPoolMemorySize());
  // Before any audio the options apply at once, without a crossfade.
  m.SetEnumParam(DSP::kDSPThread, Module::kSpectralShapingStyle, mode.style);
  m.SetEnumParam(DSP::kDSPThread, Module::kMode, mode.mode);
  m.SetBoolParam(DSP::kDSPThread, Module::kPreventIntersampleClipping, true);
  m.SetFloatParam(DSP::kDSPThread, Module::kThreshold, thresholdDb);
  m.SetFloatParam(DSP::kDSPThread, Module::kMargin, kMarginDb);
  const size_t total = x[0].size() + m.GetLatency(DSP::kDSPThread);
  Rendered run;
  run.y.assign(2, std::vector<float>(total, 0.0f));
  ModulesTest::Buffers b(2, kBlock);
  for (size_t pos = 0; pos < total; pos += kBlock) {
    const unsigned n = unsigned(std::min<size_t>(kBlock, total - pos));
    for (unsigned c = 0; c < 2; ++c)
      for (unsigned i = 0; i < n; ++i) b.data[c][i] = pos + i < x[c].size() ? x[c][pos + i] : 0.0f;
    host.ProcessBlock(m, n, b.get());
    for (unsigned c = 0; c < 2; ++c) std::copy(b.data[c].begin(), b.data[c].begin() + n, run.y[c].begin() + pos);
  }
  run.clamped = m.GetInner().GetClampCount();
  return run;
}

}  // namespace CeilingRig
