#pragma once

// Samples no source should give (NaN, infinities, absurd magnitudes) in one
// block of a quiet programme, and the check of what a processor gives after
// them, side by side with a clean run of the same programme: from half a
// second after the faulty block the output is finite and no louder than the
// clean one (6 dB of room), and from three seconds after it the two agree
// within -60 dB of the clean output's peak. Meters read such samples as
// silence: their oracle is the programme with the fault silenced.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace TestSupport {

struct SampleFault {
  const char* name;
  // The sample of frame i of the faulty block on channel c; 1 keeps the
  // programme's own sample.
  float (*value)(unsigned c, unsigned i);
};

inline const std::vector<SampleFault>& SampleFaults() {
  static const float nan = std::numeric_limits<float>::quiet_NaN();
  static const float inf = std::numeric_limits<float>::infinity();
  static const std::vector<SampleFault> faults = {
      // Every third frame spoiled, in turn NaN, +Inf and -Inf.
      {"NaNAndInfinities",
       [](unsigned c, unsigned i) -> float {
         switch ((i + c) % 9) {
           case 0: return nan;
           case 3: return inf;
           case 6: return -inf;
           default: return 1.0f;
         }
       }},
      {"OneNaN", [](unsigned c, unsigned i) -> float { return c == 0 && i == 100 ? nan : 1.0f; }},
      {"OneInfinity", [](unsigned c, unsigned i) -> float { return c == 1 && i == 200 ? -inf : 1.0f; }},
      {"One1e30", [](unsigned c, unsigned i) -> float { return c == 0 && i == 300 ? 1e30f : 1.0f; }},
      {"BlockOf1e20", [](unsigned, unsigned i) -> float { return i % 2 ? 1e20f : -1e20f; }},
  };
  return faults;
}

// The indices of a table of cases, for testing::ValuesIn.
template <typename T>
std::vector<unsigned> IndicesOf(const std::vector<T>& table) {
  std::vector<unsigned> out;
  for (unsigned k = 0; k < table.size(); ++k) out.push_back(k);
  return out;
}

inline std::vector<unsigned> SampleFaultIndices() { return IndicesOf(SampleFaults()); }

// A case's name: what is tested, "_", the fault's name.
inline std::string FaultCaseName(const std::string& subject, unsigned fault) {
  return subject + "_" + SampleFaults()[fault].name;
}

// The quiet programme: a low sine and a little noise per channel, about -24
// dBFS.
inline std::vector<std::vector<float>> QuietProgramme(unsigned channels, size_t frames, float rate) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
  std::vector<std::vector<float>> audio(channels, std::vector<float>(frames));
  for (unsigned c = 0; c < channels; ++c)
    for (size_t i = 0; i < frames; ++i)
      audio[c][i] = noise(random) + 0.05f * std::sin(6.2831853f * 220.0f * float(i) / rate + float(c));
  return audio;
}

// The programme with the fault written into the block of `blockFrames`
// frames at `at`.
inline void Spoil(std::vector<std::vector<float>>& audio, const SampleFault& fault, size_t at, unsigned blockFrames) {
  for (unsigned c = 0; c < audio.size(); ++c)
    for (unsigned i = 0; i < blockFrames && at + i < audio[c].size(); ++i) {
      const float v = fault.value(c, i);
      if (v != 1.0f) audio[c][at + i] = v;
    }
}

// The programme as a meter should read the spoiled one: the fault's samples
// silenced.
inline void SilenceFault(std::vector<std::vector<float>>& audio, const SampleFault& fault, size_t at,
                         unsigned blockFrames) {
  for (unsigned c = 0; c < audio.size(); ++c)
    for (unsigned i = 0; i < blockFrames && at + i < audio[c].size(); ++i)
      if (fault.value(c, i) != 1.0f) audio[c][at + i] = 0.0f;
}

// The output of the spoiled run against the clean one; `faultEnd` is the
// frame of the output at which the faulty block has passed (its end plus
// the processor's latency).
inline void ExpectRecovery(const std::vector<std::vector<float>>& clean, const std::vector<std::vector<float>>& dirty,
                           size_t faultEnd, float rate, const std::string& what) {
  const size_t settled = faultEnd + size_t(0.5f * rate), recovered = faultEnd + size_t(3.0f * rate);
  ASSERT_EQ(clean.size(), dirty.size());
  ASSERT_FALSE(clean.empty());
  const size_t end = clean[0].size();
  ASSERT_LT(recovered, end) << what;
  float peak = 0, tailPeak = 0;
  for (const auto& channel : clean)
    for (size_t i = settled; i < end; ++i) {
      peak = std::max(peak, std::fabs(channel[i]));
      if (i >= recovered) tailPeak = std::max(tailPeak, std::fabs(channel[i]));
    }
  auto when = [&](size_t i) { return std::to_string(double(i - faultEnd) / rate) + " s after the faulty block"; };
  for (unsigned c = 0; c < clean.size(); ++c) {
    for (size_t i = settled; i < end; ++i) {
      ASSERT_TRUE(std::isfinite(dirty[c][i])) << what << ", channel " << c << ", " << when(i);
      ASSERT_LE(std::fabs(dirty[c][i]), 2.0f * peak + 1e-6f)
          << what << ", channel " << c << ", " << when(i) << " (the clean peak is " << peak << ")";
    }
    float worst = 0;
    size_t at = recovered;
    for (size_t i = recovered; i < end; ++i)
      if (std::fabs(dirty[c][i] - clean[c][i]) > worst) {
        worst = std::fabs(dirty[c][i] - clean[c][i]);
        at = i;
      }
    EXPECT_LE(worst, 1e-3f * tailPeak) << what << ", channel " << c << ": "
                                       << 20 * std::log10(std::max(worst, 1e-30f) / std::max(tailPeak, 1e-30f))
                                       << " dB from the clean output at " << when(at);
  }
}

}  // namespace TestSupport
