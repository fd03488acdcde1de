#pragma once

// The test signals of EBU Tech 3341 (cases 1 to 23) and EBU Tech 3342
// (cases 1 to 6), generated from their published descriptions, with what a
// conforming meter reads for each. Cases 3341-7, 3341-8, 3342-5 and 3342-6
// are authentic programme recordings in the published set; here they are
// synthetic programme of the same kind, and their expected readings come
// from the reference loudness library at test time.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EbuCases {

constexpr double kPi = 3.14159265358979323846;

// What is read and when.
enum class Reading {
  kMomentary,         // at the end
  kShortTerm,         // at the end
  kIntegrated,        // at the end
  kRange,             // at the end (high - low)
  kMaxMomentary,      // at the end of the segment `at`
  kMaxShortTerm,      // at the end of the segment `at`
  kMomentarySteady,   // every reading from `from` seconds on
  kShortTermSteady,   // every reading from `from` seconds on
  kTruePeak,          // largest of the channels, at the end
};

struct Check {
  Reading reading;
  double expected;
  double below, above;  // tolerance
  double at = 0;        // seconds: segment end or start of the steady part
  bool absolute = true; // an absolute loudness (shifts with the layout)
};

// One segment of a 1 kHz sine in phase on the left and right channels:
// peak level in dBFS (below -300: silence) and duration.
struct Step {
  double seconds;
  double dbfs;
};

struct Case {
  std::string name;
  double rate = 48000;
  double seconds = 0;
  // Five-channel signal (L, R, C, Ls, Rs) instead of a stereo one.
  bool fiveChannel = false;
  // The oracle decides the expected value of every check (programme cases).
  bool fromOracle = false;
  // Sample i of channel c (0 = L, 1 = R, 2 = C, 3 = Ls, 4 = Rs).
  std::function<float(unsigned, uint64_t)> sample;
  std::vector<Check> checks;
};

inline double Amp(double dbfs) { return dbfs < -300 ? 0.0 : std::pow(10.0, dbfs / 20.0); }

// Steps of a stereo 1 kHz sine; the sine runs on across the steps.
inline std::function<float(unsigned, uint64_t)> Steps(std::vector<Step> steps, double rate) {
  std::vector<uint64_t> ends;
  std::vector<double> amps;
  double t = 0;
  for (const Step& s : steps) {
    t += s.seconds;
    ends.push_back(uint64_t(std::llround(t * rate)));
    amps.push_back(Amp(s.dbfs));
  }
  return [ends, amps, rate](unsigned c, uint64_t i) -> float {
    if (c > 1) return 0.0f;
    const size_t k = size_t(std::upper_bound(ends.begin(), ends.end(), i) - ends.begin());
    if (k == ends.size()) return 0.0f;
    return float(amps[k] * std::sin(2 * kPi * 1000.0 * double(i) / rate));
  };
}

inline double StepsLength(const std::vector<Step>& steps) {
  double t = 0;
  for (const Step& s : steps) t += s.seconds;
  return t;
}

inline Case StepCase(const std::string& name, double rate, std::vector<Step> steps, std::vector<Check> checks) {
  Case c;
  c.name = name;
  c.rate = rate;
  c.seconds = StepsLength(steps);
  c.sample = Steps(steps, rate);
  c.checks = std::move(checks);
  return c;
}

// A sine of frequency ratio f/fs, amplitude and phase (degrees) on both
// channels, 1 s with 10 ms raised-cosine fades that keep it band-limited.
inline Case ToneCase(const std::string& name, double rate, double ratio, double amplitude, double phaseDeg,
                     double expectedDbtp) {
  Case c;
  c.name = name;
  c.rate = rate;
  c.seconds = 1.0;
  const uint64_t n = uint64_t(rate), fade = uint64_t(0.01 * rate);
  c.sample = [=](unsigned ch, uint64_t i) -> float {
    if (ch > 1 || i >= n) return 0.0f;
    const uint64_t edge = std::min(i, n - 1 - i);
    const double e = edge >= fade ? 1.0 : 0.5 - 0.5 * std::cos(kPi * double(edge) / double(fade));
    return float(e * amplitude * std::sin(2 * kPi * ratio * double(i) + phaseDeg * kPi / 180.0));
  };
  c.checks = {{Reading::kTruePeak, expectedDbtp, 0.4, 0.2}};
  return c;
}

// Cases 3341-20 to -23: an fs/6 sine of amplitude 1 with one period of an
// fs/4 sine of amplitude 1 spliced in at a rising zero crossing, made at four
// times the rate and taken at every fourth point from offset 0 to 3: the
// samples miss the crests by up to 3/8 of a sample, the waveform peaks at
// 0 dBFS.
inline Case OffsetCase(const std::string& name, double rate, unsigned offset) {
  Case c;
  c.name = name;
  c.rate = rate;
  c.seconds = 1.0;
  const uint64_t n = uint64_t(rate), fade = uint64_t(0.01 * rate);
  // The fs/4 period starts at a rising zero crossing of the fs/6 sine
  // (every 6 samples) near the middle; time in samples of the output rate.
  const double t0 = 6.0 * std::floor(double(n) / 12.0);
  c.sample = [=](unsigned ch, uint64_t i) -> float {
    if (ch > 1 || i >= n) return 0.0f;
    const double t = double(i) + double(offset) / 4.0;
    double v;
    if (t >= t0 && t < t0 + 4.0)
      v = std::sin(2 * kPi * (t - t0) / 4.0);
    else
      v = std::sin(2 * kPi * ((t >= t0 + 4.0 ? t - 4.0 : t)) / 6.0);
    const uint64_t edge = std::min(i, n - 1 - i);
    const double e = edge >= fade ? 1.0 : 0.5 - 0.5 * std::cos(kPi * double(edge) / double(fade));
    return float(e * v);
  };
  c.checks = {{Reading::kTruePeak, 0.0, 0.4, 0.2}};
  return c;
}

// Noise of a programme: low-passed noise in syllable-like bursts whose level
// follows a contour of levels (dB) in scenes of the given length. The audio
// is made on first use.
inline std::function<float(unsigned, uint64_t)> Programme(std::vector<double> sceneDb, double sceneSeconds,
                                                          double rate, uint32_t seed) {
  struct Audio {
    std::vector<double> sceneDb;
    double sceneSeconds, rate;
    uint32_t seed;
    std::vector<std::vector<float>> channels;
    void Make() {
      const uint64_t scene = uint64_t(sceneSeconds * rate);
      const uint64_t total = scene * sceneDb.size();
      channels.assign(2, std::vector<float>(total));
      uint32_t s = seed;
      auto noise = [&s]() {
        s = s * 1664525u + 1013904223u;
        return double(int32_t(s)) / 2147483648.0;
      };
      double lp[2] = {0, 0}, lp2[2] = {0, 0};
      for (uint64_t i = 0; i < total; ++i) {
        const double t = double(i) / rate;
        const size_t k = size_t(i / scene);
        // 4 Hz syllables with pauses, and a slower phrase rhythm.
        const double syl = std::max(0.0, std::sin(2 * kPi * 4.0 * t)) * (0.6 + 0.4 * std::sin(2 * kPi * 0.3 * t));
        const double level = Amp(sceneDb[k]) * syl;
        for (unsigned c = 0; c < 2; ++c) {
          lp[c] += 0.35 * (noise() - lp[c]);
          lp2[c] += 0.35 * (lp[c] - lp2[c]);
          channels[c][i] = float(2.5 * level * (lp2[c] + 0.3 * std::sin(2 * kPi * (180.0 + 40 * c) * t)));
        }
      }
    }
  };
  auto audio = std::make_shared<Audio>();
  audio->sceneDb = std::move(sceneDb);
  audio->sceneSeconds = sceneSeconds;
  audio->rate = rate;
  audio->seed = seed;
  return [audio](unsigned c, uint64_t i) -> float {
    if (audio->channels.empty()) audio->Make();
    return c > 1 || i >= audio->channels[0].size() ? 0.0f : audio->channels[c][i];
  };
}

// Every case at one rate.
inline std::vector<Case> AllCases(double rate) {
  std::vector<Case> cases;
  const double tol = 0.1;
  auto stepCase = [&](const std::string& name, std::vector<Step> steps, std::vector<Check> checks) {
    cases.push_back(StepCase(name, rate, std::move(steps), std::move(checks)));
  };
  // Tech 3341, minimum requirements.
  stepCase("3341-1", {{20, -23}},
           {{Reading::kMomentary, -23, tol, tol}, {Reading::kShortTerm, -23, tol, tol},
            {Reading::kIntegrated, -23, tol, tol}});
  stepCase("3341-2", {{20, -33}},
           {{Reading::kMomentary, -33, tol, tol}, {Reading::kShortTerm, -33, tol, tol},
            {Reading::kIntegrated, -33, tol, tol}});
  stepCase("3341-3", {{10, -36}, {60, -23}, {10, -36}}, {{Reading::kIntegrated, -23, tol, tol}});
  stepCase("3341-4", {{10, -72}, {10, -36}, {60, -23}, {10, -36}, {10, -72}}, {{Reading::kIntegrated, -23, tol, tol}});
  stepCase("3341-5", {{20, -26}, {20.1, -20}, {20, -26}}, {{Reading::kIntegrated, -23, tol, tol}});
  {
    // Five channels: L and R at -28, C at -24, Ls and Rs at -30 dBFS.
    Case c;
    c.name = "3341-6";
    c.rate = rate;
    c.seconds = 20;
    c.fiveChannel = true;
    const double amps[5] = {Amp(-28), Amp(-28), Amp(-24), Amp(-30), Amp(-30)};
    const uint64_t n = uint64_t(20 * rate);
    c.sample = [=](unsigned ch, uint64_t i) -> float {
      return ch < 5 && i < n ? float(amps[ch] * std::sin(2 * kPi * 1000.0 * double(i) / rate)) : 0.0f;
    };
    c.checks = {{Reading::kIntegrated, -23, tol, tol}};
    cases.push_back(c);
  }
  {
    // Stand-ins of the programme items: speech-like material.
    Case c;
    c.name = "3341-7 (programme)";
    c.rate = rate;
    c.seconds = 27;
    c.fromOracle = true;
    c.sample = Programme({-26, -22, -24, -21, -25, -23, -22, -24, -26}, 3.0, rate, 77);
    c.checks = {{Reading::kIntegrated, 0, tol, tol}};
    cases.push_back(c);
    c.name = "3341-8 (programme)";
    c.seconds = 48;
    c.sample = Programme({-38, -36, -23, -21, -30, -19, -36, -24}, 6.0, rate, 78);
    cases.push_back(c);
  }
  // Short-term steady after 3 s: 1.34 s at -20 and 1.66 s at -30 dBFS, five times.
  {
    std::vector<Step> steps;
    for (int k = 0; k < 5; ++k) steps.insert(steps.end(), {{1.34, -20}, {1.66, -30}});
    stepCase("3341-9", steps, {{Reading::kShortTermSteady, -23, tol, tol, 3.0}});
  }
  // 3 s bursts at -23 dBFS starting 0.15 s later in each variant.
  for (int k = 1; k <= 20; ++k)
    stepCase("3341-10-" + std::to_string(k), {{0.15 * (k - 1), -400}, {3, -23}, {3, -400}},
             {{Reading::kMaxShortTerm, -23, tol, tol, 0.15 * (k - 1) + 6}});
  // Twenty 3 s bursts from -38 to -19 dBFS, each 0.15 s later in its 6 s.
  {
    std::vector<Step> steps;
    std::vector<Check> checks;
    double t = 0;
    for (int k = 1; k <= 20; ++k) {
      steps.insert(steps.end(), {{0.15 * k, -400}, {3, -39.0 + k}, {3 - 0.15 * k, -400}});
      t += 6;
      checks.push_back({Reading::kMaxShortTerm, -39.0 + k, tol, tol, t});
    }
    stepCase("3341-11", steps, checks);
  }
  // Momentary steady after 1 s: 0.18 s at -20 and 0.22 s at -30 dBFS, 25 times.
  {
    std::vector<Step> steps;
    for (int k = 0; k < 25; ++k) steps.insert(steps.end(), {{0.18, -20}, {0.22, -30}});
    stepCase("3341-12", steps, {{Reading::kMomentarySteady, -23, tol, tol, 1.0}});
  }
  // 0.4 s bursts at -23 dBFS starting 20 ms later in each variant.
  for (int k = 1; k <= 20; ++k)
    stepCase("3341-13-" + std::to_string(k), {{0.02 * (k - 1), -400}, {0.4, -23}, {0.6, -400}},
             {{Reading::kMaxMomentary, -23, tol, tol, 0.02 * (k - 1) + 1.0}});
  // Twenty 0.4 s bursts from -38 to -19 dBFS, each 20 ms later in its 0.8 s.
  {
    std::vector<Step> steps;
    std::vector<Check> checks;
    double t = 0;
    for (int k = 1; k <= 20; ++k) {
      steps.insert(steps.end(), {{0.02 * k, -400}, {0.4, -39.0 + k}, {0.4 - 0.02 * k, -400}});
      t += 0.8;
      checks.push_back({Reading::kMaxMomentary, -39.0 + k, tol, tol, t});
    }
    stepCase("3341-14", steps, checks);
  }
  // True peak: tones at fs/4, fs/6, fs/8 with their samples off the crests.
  cases.push_back(ToneCase("3341-15", rate, 1.0 / 4, 0.5, 0.0, -6.0));
  cases.push_back(ToneCase("3341-16", rate, 1.0 / 4, 0.5, 45.0, -6.0));
  cases.push_back(ToneCase("3341-17", rate, 1.0 / 6, 0.5, 60.0, -6.0));
  cases.push_back(ToneCase("3341-18", rate, 1.0 / 8, 0.5, 67.5, -6.0));
  cases.push_back(ToneCase("3341-19", rate, 1.0 / 4, 1.41, 45.0, 3.0));
  for (unsigned o = 0; o < 4; ++o) cases.push_back(OffsetCase("3341-" + std::to_string(20 + o), rate, o));
  for (Case& c : cases)
    for (Check& k : c.checks)
      if (k.reading == Reading::kTruePeak) k.absolute = false;
  // Tech 3342: loudness range of 20 s steps.
  auto rangeCase = [&](const std::string& name, std::vector<double> levels, double expected) {
    std::vector<Step> steps;
    for (double l : levels) steps.push_back({20, l});
    Check k{Reading::kRange, expected, 1.0, 1.0};
    k.absolute = false;
    stepCase(name, steps, {k});
  };
  rangeCase("3342-1", {-20, -30}, 10);
  rangeCase("3342-2", {-20, -15}, 5);
  rangeCase("3342-3", {-40, -20}, 20);
  rangeCase("3342-4", {-50, -35, -20, -35, -50}, 15);
  {
    Case c;
    c.name = "3342-5 (programme)";
    c.rate = rate;
    c.seconds = 27;
    c.fromOracle = true;
    c.sample = Programme({-26, -22, -24, -21, -25, -23, -22, -24, -26}, 3.0, rate, 77);
    Check k{Reading::kRange, 0, 1.0, 1.0};
    k.absolute = false;
    c.checks = {k};
    cases.push_back(c);
    c.name = "3342-6 (programme)";
    c.seconds = 48;
    c.sample = Programme({-38, -36, -23, -21, -30, -19, -36, -24}, 6.0, rate, 78);
    cases.push_back(c);
  }
  return cases;
}

}  // namespace EbuCases
