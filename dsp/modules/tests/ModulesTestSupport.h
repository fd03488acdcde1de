#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/HeapCounter.h"
#include "tests/support/PlanarAudio.h"
#include "tests/support/TestElementHost.h"
#include "dsp/element/ElementImpl.h"

// Shared by every test of this folder.
namespace ModulesTest {

using HeapCounter = TestSupport::HeapCounter;

// A host with a processing arena reserved ahead, an FFT pool, a clock for
// the idle rule and records of notifications and gestures.
class TestHost : public TestSupport::TestElementHost {
 public:
  explicit TestHost(unsigned maxBlock = 4096) : TestElementHost(String("ModulesTestHost"), maxBlock) {}

  void Notify(unsigned kind) override { notifications.push_back(kind); }
  bool IsMeteringEnabled() override { return metersShown; }
  void BeginParamGesture(DSP::Element*, const String& p) override { gestures.push_back("begin " + p.StdString()); }
  void EndParamGesture(DSP::Element*, const String& p) override { gestures.push_back("end " + p.StdString()); }

  std::vector<unsigned> notifications;
  std::vector<std::string> gestures;
  // The host's metering query: an editor that shows meters.
  bool metersShown = true;
};

// Planar test audio.
using Buffers = TestSupport::PlanarAudio;

// A fixed stereo programme: left two tones (110 Hz and 5 kHz at 48 kHz),
// right uniform noise from a fixed generator, both within +-0.75.
inline void FillProgramme(Buffers& b, unsigned start) {
  for (unsigned n = 0; n < b.data[0].size(); ++n) {
    const double t = double(start + n);
    b.data[0][n] = float(0.5 * std::sin(0.0143996 * t) + 0.25 * std::sin(0.6544985 * t));
  }
  uint32_t state = 12345u + start;
  for (float& x : b.data[1]) {
    state = state * 1664525u + 1013904223u;
    x = 0.6f * (float(state >> 8) / 8388608.0f - 1.0f);
  }
}

// FNV-1a over the bit patterns of every sample, channel by channel: equal
// digests mean the same output to the bit.
inline uint64_t BitsDigest(const std::vector<std::vector<float>>& channels, uint64_t h = 1469598103934665603ull) {
  for (const auto& c : channels)
    for (float x : c) {
      uint32_t bits;
      std::memcpy(&bits, &x, 4);
      for (int k = 0; k < 4; ++k) h = (h ^ ((bits >> (8 * k)) & 0xffu)) * 1099511628211ull;
    }
  return h;
}

// Output digests were recorded on a processor with AVX-512 and in a build
// without the processor dispatch; one that has AVX2 but not AVX-512 runs
// kernel variants no digest was recorded for.
inline bool RunsARecordedVariant() {
  __builtin_cpu_init();
  const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                    __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return wide || !avx2;
}

// Stereo test signals of `frames` at `rate`: 0 tones, 1 noise, 2 a hot
// programme (tones and noise bursts up to about +3 dBFS), 3 silence.
inline Buffers ReferenceSignal(unsigned kind, unsigned frames, double rate) {
  Buffers b(2, frames);
  uint32_t seed = 777u + kind;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / 8388608.0f - 1.0f;
  };
  for (unsigned n = 0; n < frames; ++n) {
    const double t = double(n) / rate;
    float l = 0.0f, r = 0.0f;
    if (kind == 0) {
      l = float(0.5 * std::sin(2.0 * M_PI * 1000.0 * t) + 0.2 * std::sin(2.0 * M_PI * 60.0 * t));
      r = float(0.4 * std::sin(2.0 * M_PI * 3000.0 * t));
    } else if (kind == 1) {
      l = 0.7f * noise();
      r = 0.7f * noise();
    } else if (kind == 2) {
      const bool burst = (n / unsigned(rate * 0.05)) % 4 == 1;
      const float bed = float(0.6 * std::sin(2.0 * M_PI * 110.0 * t) + 0.3 * std::sin(2.0 * M_PI * 5000.0 * t));
      l = bed + (burst ? 0.8f * noise() : 0.0f);
      r = 0.8f * bed + (burst ? 0.6f * noise() : 0.1f * noise());
    }
    b.data[0][n] = l;
    b.data[1][n] = r;
  }
  return b;
}

// Compares recorded samples with an output, the left and right channels in
// turn at position(k, frames) for the k-th value, each within `bound`;
// every sample of the output must be finite. Gives the largest difference.
template <typename Position>
double ExpectNearRecorded(const Buffers& b, const float* values, unsigned count, Position position, double bound) {
  double worst = 0.0;
  const unsigned frames = unsigned(b.data[0].size());
  for (unsigned k = 0; k < count; ++k) {
    const float y = b.data[k & 1][position(k, frames)];
    EXPECT_TRUE(std::isfinite(y)) << k;
    worst = std::max(worst, double(std::fabs(y - values[k])));
    EXPECT_NEAR(y, values[k], bound) << k;
  }
  for (const auto& c : b.data)
    for (float y : c)
      if (!std::isfinite(y)) {
        ADD_FAILURE() << "a sample is not finite";
        return worst;
      }
  return worst;
}

// Runs a quarter second of each reference signal in turn (tones, noise,
// the hot programme, silence) through the element at `rate`, stereo, in
// blocks of changing length (512, 100, 1, 333, 480, 1024), and folds the
// output into `digest`.
inline uint64_t ReferenceSignalsDigest(TestHost& host, DSP::Element& element, float rate, uint64_t digest) {
  const unsigned sizes[] = {512, 100, 1, 333, 480, 1024};
  unsigned block = 0;
  for (unsigned kind = 0; kind < 4; ++kind) {
    Buffers b = ReferenceSignal(kind, unsigned(rate / 4), rate);
    const unsigned frames = unsigned(b.data[0].size());
    for (unsigned at = 0; at < frames;) {
      const unsigned n = std::min(sizes[block++ % 6], frames - at);
      float* p[2] = {b.data[0].data() + at, b.data[1].data() + at};
      host.ProcessBlock(element, n, p);
      at += n;
    }
    digest = BitsDigest(b.data, digest);
  }
  return digest;
}

// One parameter set before a module's first block; with band, the parameter
// of that kind of the module's single-band record.
struct Setting {
  enum Kind { kFloat, kEnum, kBool };
  unsigned param;
  float value;
  Kind kind;
  bool band = false;
};

// Sets the setting's value at the parameter index, by its kind.
template <class Module>
void SetParam(Module& module, DSP::ElementThreadID thread, unsigned index, const Setting& s) {
  switch (s.kind) {
    case Setting::kFloat:
      module.SetFloatParam(thread, index, s.value);
      break;
    case Setting::kEnum:
      module.SetEnumParam(thread, index, unsigned(s.value));
      break;
    case Setting::kBool:
      module.SetBoolParam(thread, index, s.value != 0.0f);
      break;
  }
}

// The digest is one of those recorded for the case; the failure names them.
inline void ExpectRecordedDigest(const char* name, uint64_t digest, const std::vector<uint64_t>& recorded) {
  std::ostringstream text;
  for (uint64_t d : recorded) text << " 0x" << std::hex << d;
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), digest), recorded.end())
      << name << ": digest 0x" << std::hex << digest << ", recorded" << text.str();
}

}  // namespace ModulesTest
