#pragma once

// Runs an EBU case through the level meter in a channel layout, at a rate
// and in host blocks of a size, and judges every check; the programme cases
// are judged against the reference loudness library.

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dsp/meters/LevelMeter.h"
#include "dsp/meters/tests/EbuLoudnessCases.h"
#include "tests/support/HeapElementHost.h"

namespace EbuCases {

// The channel layouts a case runs in.
enum class Layout { kMono, kStereo, kFive, kFiveOne };

inline const char* LayoutName(Layout l) {
  switch (l) {
    case Layout::kMono:
      return "mono";
    case Layout::kStereo:
      return "stereo";
    case Layout::kFive:
      return "5.0";
    default:
      return "5.1";
  }
}

inline DSP::ChannelConfig ConfigOf(Layout l) {
  switch (l) {
    case Layout::kMono:
      return DSP::kChannelConfigMono;
    case Layout::kStereo:
      return DSP::kChannelConfigStereo;
    case Layout::kFive:
      return 5;
    default:
      return 6;
  }
}

// The case channel (L, R, C, Ls, Rs) that a layout channel carries; -1: silent.
inline int SourceChannel(Layout l, unsigned channel) {
  static const int kFiveOne[6] = {0, 1, 2, -1, 3, 4};
  switch (l) {
    case Layout::kMono:
    case Layout::kStereo:
    case Layout::kFive:
      return int(channel);
    default:
      return kFiveOne[channel];
  }
}

// The meter neither allocates nor needs an arena here.
using EbuHost = TestSupport::HeapElementHost;

struct Outcome {
  std::string what;  // case, reading, layout, rate, block
  double expected = 0, measured = 0, below = 0, above = 0;
  bool passed = false;
};

inline double PowerDB(double carried) { return 20.0 * std::log10(std::max(carried, 1e-30)); }

inline const char* ReadingName(Reading r) {
  switch (r) {
    case Reading::kMomentary:
      return "M";
    case Reading::kShortTerm:
      return "S";
    case Reading::kIntegrated:
      return "I";
    case Reading::kRange:
      return "LRA";
    case Reading::kMaxMomentary:
      return "max M";
    case Reading::kMaxShortTerm:
      return "max S";
    case Reading::kMomentarySteady:
      return "steady M";
    case Reading::kShortTermSteady:
      return "steady S";
    default:
      return "true peak";
  }
}

// The reference library's integrated loudness and range of the same audio.
inline void Oracle(const Case& c, Layout layout, double& integrated, double& range) {
  const unsigned channels = DSP::GetChannelCount(ConfigOf(layout));
  ebur128_state* st = ebur128_init(channels, unsigned(c.rate), EBUR128_MODE_I | EBUR128_MODE_LRA);
  for (unsigned ch = 0; ch < channels; ++ch) {
    const uint32_t role = DSP::ChannelRole(ConfigOf(layout), ch);
    int type = EBUR128_UNUSED;
    if (role == DSP::kChannelRoleLeft) type = EBUR128_LEFT;
    if (role == DSP::kChannelRoleRight) type = EBUR128_RIGHT;
    if (role == DSP::kChannelRoleCentre || role == DSP::kChannelRoleMono) type = EBUR128_CENTER;
    if (role == DSP::kChannelRoleLeftSurround) type = EBUR128_LEFT_SURROUND;
    if (role == DSP::kChannelRoleRightSurround) type = EBUR128_RIGHT_SURROUND;
    ebur128_set_channel(st, ch, type);
  }
  const uint64_t total = uint64_t(std::llround(c.seconds * c.rate));
  std::vector<float> frames(size_t(4096) * channels);
  for (uint64_t pos = 0; pos < total; pos += 4096) {
    const unsigned n = unsigned(std::min<uint64_t>(4096, total - pos));
    for (unsigned i = 0; i < n; ++i)
      for (unsigned ch = 0; ch < channels; ++ch) {
        const int src = SourceChannel(layout, ch);
        frames[size_t(i) * channels + ch] = src < 0 ? 0.0f : c.sample(unsigned(src), pos + i);
      }
    ebur128_add_frames_float(st, frames.data(), n);
  }
  ebur128_loudness_global(st, &integrated);
  ebur128_loudness_range(st, &range);
  ebur128_destroy(&st);
}

inline std::vector<Outcome> RunCase(const Case& c, Layout layout, unsigned block) {
  using DSP::Meter::Level::ChannelLevels;
  typedef DSP::Meter::Level::Level LevelMeter;
  const DSP::ChannelConfig config = ConfigOf(layout);
  const unsigned channels = DSP::GetChannelCount(config);
  const std::string where = std::string(" (") + LayoutName(layout) + ", " + std::to_string(int(c.rate)) +
                            " Hz, blocks of " + std::to_string(block) + ")";
  bool truePeak = false;
  for (const Check& k : c.checks) truePeak = truePeak || k.reading == Reading::kTruePeak;

  DSP::Meter::Level::Settings settings;
  settings.streamCount = 1;
  settings.consumerCount = 1;
  settings.enableLUFSDefault = checked_value<bool>(true);
  EbuHost host(block);
  LevelMeter meter(&host, config, String("OutputLevel"), settings, float(c.rate));
  // The oversampled peak path runs only for the true-peak cases.
  meter.SetBoolParam(DSP::kUIThread, LevelMeter::kAllowDisablingTruePeakInLUFS, !truePeak);
  std::vector<ChannelLevels> records(channels);

  std::vector<std::vector<float>> buffers(channels, std::vector<float>(block));
  std::vector<float*> ptrs(channels);
  const uint64_t total = uint64_t(std::llround(c.seconds * c.rate));
  // Steady readings: the worst deviation seen; segment maxima: the reading
  // at the first block end at or after the segment end.
  std::vector<double> steadyWorst(c.checks.size(), 0.0), atReading(c.checks.size(), NAN);
  std::vector<bool> steadySeen(c.checks.size(), false);
  const double shift = layout == Layout::kMono ? 10.0 * std::log10(0.5) : 0.0;
  for (uint64_t pos = 0; pos < total;) {
    const unsigned n = unsigned(std::min<uint64_t>(block, total - pos));
    for (unsigned ch = 0; ch < channels; ++ch) {
      const int src = SourceChannel(layout, ch);
      for (unsigned i = 0; i < n; ++i) buffers[ch][i] = src < 0 ? 0.0f : c.sample(unsigned(src), pos + i);
      ptrs[ch] = buffers[ch].data();
    }
    {
      Atomic::ScopedLock lock(*host.GetProcessingMutex());
      meter.Process(n, ptrs.data());
    }
    pos += n;
    const double t = double(pos) / c.rate;
    meter.FillLevelResult(0, records, 0, true);
    const ChannelLevels& r = records[0];
    for (size_t k = 0; k < c.checks.size(); ++k) {
      const Check& check = c.checks[k];
      const double expected = check.expected + (check.absolute ? shift : 0.0);
      // Steady parts begin after the window is full.
      if (check.reading == Reading::kMomentarySteady && t >= check.at) {
        const double d = PowerDB(r.momentary) - expected;
        if (!steadySeen[k] || std::fabs(d) > std::fabs(steadyWorst[k])) steadyWorst[k] = d;
        steadySeen[k] = true;
      }
      if (check.reading == Reading::kShortTermSteady && t >= check.at) {
        const double d = PowerDB(r.shortTerm) - expected;
        if (!steadySeen[k] || std::fabs(d) > std::fabs(steadyWorst[k])) steadyWorst[k] = d;
        steadySeen[k] = true;
      }
      if ((check.reading == Reading::kMaxMomentary || check.reading == Reading::kMaxShortTerm) &&
          std::isnan(atReading[k]) && pos >= uint64_t(std::llround(check.at * c.rate)))
        atReading[k] = PowerDB(check.reading == Reading::kMaxMomentary ? r.maxMomentary : r.maxShortTerm);
    }
  }
  meter.FlushTruePeak();
  meter.FillLevelResult(0, records, 0, true);
  const ChannelLevels& r = records[0];
  double oracleI = 0, oracleLRA = 0;
  if (c.fromOracle) Oracle(c, layout, oracleI, oracleLRA);

  std::vector<Outcome> outcomes;
  for (size_t k = 0; k < c.checks.size(); ++k) {
    const Check& check = c.checks[k];
    Outcome o;
    o.what = c.name + " " + ReadingName(check.reading) + where;
    o.expected = check.expected + (check.absolute ? shift : 0.0);
    if (check.reading == Reading::kMaxMomentary || check.reading == Reading::kMaxShortTerm)
      o.what += " segment ending at " + std::to_string(check.at) + " s";
    switch (check.reading) {
      case Reading::kMomentary:
        o.measured = PowerDB(r.momentary);
        break;
      case Reading::kShortTerm:
        o.measured = PowerDB(r.shortTerm);
        break;
      case Reading::kIntegrated:
        o.measured = PowerDB(r.integrated);
        if (c.fromOracle) o.expected = oracleI;
        break;
      case Reading::kRange:
        o.measured = r.loudnessRangeHigh - r.loudnessRangeLow;
        if (c.fromOracle) o.expected = oracleLRA;
        break;
      case Reading::kMaxMomentary:
      case Reading::kMaxShortTerm:
        o.measured = atReading[k];
        break;
      case Reading::kMomentarySteady:
      case Reading::kShortTermSteady:
        o.measured = steadySeen[k] ? o.expected + steadyWorst[k] : NAN;
        break;
      case Reading::kTruePeak: {
        double peak = 0;
        for (unsigned ch = 0; ch < channels; ++ch) peak = std::max(peak, double(records[ch].maxTruePeak));
        o.measured = PowerDB(peak);
        break;
      }
    }
    o.below = check.below;
    o.above = check.above;
    o.passed = o.measured >= o.expected - check.below - 1e-9 && o.measured <= o.expected + check.above + 1e-9;
    outcomes.push_back(o);
  }
  return outcomes;
}

// The layouts a case applies to: the five-channel case only in 5.0 and 5.1.
inline std::vector<Layout> LayoutsFor(const Case& c) {
  if (c.fiveChannel) return {Layout::kFive, Layout::kFiveOne};
  return {Layout::kMono, Layout::kStereo, Layout::kFive, Layout::kFiveOne};
}

}  // namespace EbuCases
