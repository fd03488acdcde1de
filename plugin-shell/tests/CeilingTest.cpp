// The maximizer and the vintage limiter deliverables, driven 12 dB into
// their limiters through the entry, hold their ceiling by limiting: the
// sample peak never passes it, with intersample prevention on the true peak
// stays within 0.1 dB of it, and the final safety clip never acts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ShellTestSupport.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/modules/TavroTubeLimiter.h"
#include "dsp/modules/MaximizerElement.h"
#include "dsp/modules/TubeLimiter.h"
#include "dsp/modules/tests/PeakMeasures.h"

using namespace ShellTest;

namespace {

typedef std::vector<std::vector<float>> Audio;

float SamplePeak(const Audio& audio) {
  float peak = 0;
  for (const auto& c : audio)
    for (float x : c) peak = std::max(peak, std::fabs(x));
  return peak;
}

// The largest magnitude over frames [from, to) of one channel upsampled 8
// times by libsoxr: the channel is upsampled whole, so that the steps where a
// piece would be cut out do not ring into the frames read.
double PeakOver(const std::vector<double>& upsampled, size_t from, size_t to) {
  double peak = 0;
  for (size_t k = 8 * from; k < std::min(upsampled.size(), 8 * to); ++k) peak = std::max(peak, std::fabs(upsampled[k]));
  return peak;
}

struct Limiter {
  const char* file;
  const char* prefix;         // of its host parameters
  const char* intersample;    // its intersample setting
};

const Limiter kLimiters[] = {{"TsTavro7Maximizer", "Maximizer", "Maximizer Prevent Intersample Clipping"},
                             {"TsTavro7VintageLimiter", "VLimiter", "VLimiter True Peak"}};

// Samples the limiter's final clip has changed so far.
uint64_t ClipCount(Instance& i) {
  if (i.deliverable.file == "TsTavro7Maximizer") {
    auto* composite = dynamic_cast<DSP::CompositeElement*>(i.set().GetElementPointer(String("Maximizer")));
    auto child = composite->GetChildren().find(String("Maximizer"));
    auto* maximizer = dynamic_cast<DSP::Maximizer::Maximizer*>(child->second.element.get());
    return maximizer ? maximizer->GetInner().GetClampCount() : ~uint64_t(0);
  }
  auto* limiter = dynamic_cast<DSP::TavroTubeLimiter*>(i.set().GetElementPointer(String("Vintage Limiter")));
  return limiter ? limiter->GetEngine()->GetPostLimiterClipCount() : ~uint64_t(0);
}

typedef std::tuple<unsigned, unsigned, bool> Case;  // limiter, rate index, intersample prevention

const float kRates[] = {44100.0f, 48000.0f, 96000.0f, 192000.0f};

class Ceiling : public testing::TestWithParam<Case> {};

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return std::string(kLimiters[std::get<0>(info.param)].prefix) + "_" +
         std::to_string(int(kRates[std::get<1>(info.param)])) + (std::get<2>(info.param) ? "_TruePeak" : "");
}

}  // namespace

TEST_P(Ceiling, HeldByLimitingOnHostileSignals) {
  const Limiter& l = kLimiters[std::get<0>(GetParam())];
  const float rate = kRates[std::get<1>(GetParam())];
  const bool intersample = std::get<2>(GetParam());
  Instance i(Find(l.file), rate);
  ASSERT_NE(i.core, nullptr);
  auto params = i.Parameters();
  const std::string prefix = l.prefix;
  for (const std::string& name : {prefix + " Threshold", prefix + " Margin", std::string(l.intersample)})
    ASSERT_TRUE(params.count(name)) << name;
  i.Set(params[prefix + " Threshold"], -12.0f);
  i.Set(params[prefix + " Margin"], -1.0f);
  i.Set(params[l.intersample], intersample ? 1.0f : 0.0f);
  auto settle = Noise(2, 2048, 1, 0.1f);
  i.Process(settle);
  i.Pump();
  // Everything the limiter puts out: a piece read on its own would start
  // and end with steps that the upsampler rings on.
  Audio stream = settle;
  const float ceiling = std::pow(10.0f, -1.0f / 20.0f);

  const unsigned frames = unsigned(rate * 0.3f);
  // Full-band noise may read a few tenths of a dB more: its peaks between the
  // samples depend on the band's last percent, where good reconstructions
  // differ after limiting. The signals held to 0.1 dB come first, as the
  // band-limited signal through noise reaches a few hundred samples into
  // whatever follows it.
  const struct {
    const char* what;
    Audio audio;
    double allowanceDb;
  } signals[] = {{"full-scale square", PeakMeasures::Make(PeakMeasures::TestSignal::kSquare, rate, frames),
                  PeakMeasures::kTruePeakAllowanceDb},
                 {"intersample peaks", PeakMeasures::Make(PeakMeasures::TestSignal::kQuarterRate45, rate, frames),
                  PeakMeasures::kTruePeakAllowanceDb},
                 {"white noise", Noise(2, frames, 77, 1.0f), PeakMeasures::kFullBandNoiseAllowanceDb},
                 {"binary noise", PeakMeasures::Make(PeakMeasures::TestSignal::kBinaryNoise, rate, frames),
                  PeakMeasures::kFullBandNoiseAllowanceDb},
                 {"noise at +20 dB", PeakMeasures::Make(PeakMeasures::TestSignal::kLoudNoise, rate, frames),
                  PeakMeasures::kFullBandNoiseAllowanceDb}};
  auto run = [&i](Audio& audio) {
    for (size_t at = 0; at < audio[0].size(); at += 512) {
      const size_t n = std::min<size_t>(512, audio[0].size() - at);
      Audio block(2);
      for (unsigned c = 0; c < 2; ++c) block[c].assign(audio[c].begin() + at, audio[c].begin() + at + n);
      i.Process(block);
      for (unsigned c = 0; c < 2; ++c) std::copy(block[c].begin(), block[c].end(), audio[c].begin() + at);
    }
  };
  std::vector<size_t> starts;  // of each signal's output in the stream
  for (const auto& s : signals) {
    SCOPED_TRACE(s.what);
    const uint64_t clipsBefore = ClipCount(i);
    Audio out = s.audio;
    run(out);
    starts.push_back(stream[0].size());
    for (unsigned c = 0; c < 2; ++c) stream[c].insert(stream[c].end(), out[c].begin(), out[c].end());
    EXPECT_LE(SamplePeak(out), ceiling * (1.0f + 1e-6f));
    EXPECT_EQ(ClipCount(i) - clipsBefore, 0u) << "the safety clip acted";
    EXPECT_GT(SamplePeak(out), ceiling * 0.5f) << "the signal came through";
  }
  if (!intersample) return;
  // A quarter of a second of silence lets the output run out.
  Audio silence(2, std::vector<float>(size_t(0.25f * rate), 0.0f));
  run(silence);
  for (unsigned c = 0; c < 2; ++c) stream[c].insert(stream[c].end(), silence[c].begin(), silence[c].end());
  i.Pump();
  const size_t latency = i.host.latency;
  EXPECT_GT(latency, 0u) << "no latency report";
  std::vector<std::vector<double>> upsampled;
  for (const auto& c : stream) upsampled.push_back(PeakMeasures::Upsample8xSoxr(c, PeakMeasures::kOraclePassband));
  for (size_t k = 0; k < starts.size(); ++k) {
    const auto& s = signals[k];
    SCOPED_TRACE(s.what);
    // Each signal's output runs from its start plus the latency to the
    // next one's.
    const size_t from = starts[k] + latency, to = k + 1 < starts.size() ? starts[k + 1] + latency : stream[0].size();
    double peak = 0;
    for (const auto& c : upsampled) peak = std::max(peak, PeakOver(c, from, to));
    const double over = PeakMeasures::ToDB(peak) - PeakMeasures::ToDB(ceiling);
    RecordProperty(std::string(s.what) + " dB over", std::to_string(over));
    std::printf("%s at %.0f Hz, %s: true peak %+.3f dB over the ceiling\n", l.file, rate, s.what, over);
    EXPECT_LE(over, s.allowanceDb);
  }
}

INSTANTIATE_TEST_SUITE_P(Limiters, Ceiling,
                         testing::Combine(testing::Values(0u, 1u), testing::Values(0u, 1u, 2u, 3u), testing::Bool()),
                         CaseName);

// What the entry set reaches the limiter.
TEST(Ceiling, IntersampleSettingsReachTheLimiters) {
  {
    Instance i(Find("TsTavro7Maximizer"));
    auto params = i.Parameters();
    i.Set(params["Maximizer Prevent Intersample Clipping"], 1.0f);
    auto audio = Noise(2, 512, 1, 0.1f);
    i.Process(audio);
    i.Pump();
    auto* composite = dynamic_cast<DSP::CompositeElement*>(i.set().GetElementPointer(String("Maximizer")));
    auto child = composite->GetChildren().find(String("Maximizer"));
    EXPECT_TRUE(child->second.element->GetBoolParamValue(DSP::kDSPThread, String("Prevent Intersample Clipping")));
    EXPECT_TRUE(child->second.element->GetBoolParamValue(DSP::kUIThread, String("Prevent Intersample Clipping")));
  }
}
