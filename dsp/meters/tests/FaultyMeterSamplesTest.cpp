// Every meter element of the suite, given a quiet programme in which one
// block carries samples no source should give (tests/support/FaultySamples.h),
// side by side with a meter fed the programme with those samples silenced:
// the two read the same, and finite.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "dsp/meters/AudioStreamer.h"
#include "dsp/meters/BitMeter.h"
#include "dsp/meters/LevelMeter.h"
#include "dsp/meters/PhaseMeter.h"
#include "dsp/meters/SimpleLevelMeter.h"
#include "dsp/meters/SpectrumMeter.h"
#include "dsp/meters/tests/MeterTestSupport.h"
#include "dsp/meters/tests/ResultCollector.h"
#include "tests/support/FaultySamples.h"

using namespace DSP;
using namespace DSP::Meter;
using ElementTest::TestHost;
using MeterTest::ResultCollector;

namespace {

constexpr float kRate = 48000.0f;
constexpr unsigned kBlock = 512;

// A meter and what it reads now, as numbers.
struct Rig {
  virtual ~Rig() = default;
  virtual Element& Get() = 0;
  virtual std::vector<float> Read() = 0;
};

template <typename R>
float LastOr(const ResultCollector<R>& c, float (*f)(const R&)) {
  return c.results.empty() ? 0.0f : f(c.Last());
}

// The level meter with every measure on: peak and true peak, RMS, loudness
// with its maxima and range, Leq, and the whole-measurement statistics.
struct LevelRig : Rig {
  static Level::Settings MeasureAll() {
    Level::Settings s;
    s.streamCount = 2;
    s.countClips = true;
    s.longTermStatistics = true;
    s.enableLUFSDefault = checked_value<bool>(true);
    s.detectIntersamplePeaksDefault = checked_value<bool>(true);
    return s;
  }
  explicit LevelRig(TestHost& host) : meter(&host, kChannelConfigStereo, String("OutputLevel"), MeasureAll(), kRate) {
    meter.SetBoolParam(kUIThread, Level::Level::kEnableLeq, true);
    records.resize(meter.GetNumChannels());
  }
  Element& Get() override { return meter; }
  std::vector<float> Read() override {
    EXPECT_TRUE(meter.FillLevelResult(0, records, 0, true));
    std::vector<float> out;
    for (const Level::ChannelLevels& r : records) {
      for (float v : {r.peak, r.heldPeak, r.maxPeak, r.rms, r.heldRMS, r.maxRMS, r.momentary, r.shortTerm,
                      r.integrated, r.heldMomentary, r.maxMomentary, r.maxShortTerm, r.maxIntegrated,
                      r.loudnessRangeLow, r.loudnessRangeHigh, r.leq300, r.leq2000, r.leqTotal, r.maxSamplePeak,
                      r.maxTruePeak, r.meanPower, r.maxSmoothedRMS, r.minSmoothedRMS, r.dcOffset})
        out.push_back(v);
      out.push_back(float(r.clipCount));
    }
    return out;
  }
  Level::Level meter;
  std::vector<Level::ChannelLevels> records;
};

struct SimpleLevelRig : Rig {
  SimpleLevelRig(TestHost& host, unsigned mode)
      : meter(&host, kRate, kChannelConfigStereo, String("Level Meter Pre"), 0), view(meter.GetResultDelegate()) {
    meter.SetEnumParam(kUIThread, SimpleLevelMeter::kDetectionMode, mode);
  }
  Element& Get() override { return meter; }
  std::vector<float> Read() override {
    float levels[2] = {0, 0};
    meter.ReadLevels(levels);
    const float left = LastOr<MeterResults::SimpleStereoLevelResult>(view, [](const auto& r) { return r.levels[0]; });
    const float right = LastOr<MeterResults::SimpleStereoLevelResult>(view, [](const auto& r) { return r.levels[1]; });
    return {levels[0], levels[1], left, right};
  }
  SimpleLevelMeter meter;
  ResultCollector<MeterResults::SimpleStereoLevelResult> view;
};

struct PhaseRig : Rig {
  explicit PhaseRig(TestHost& host)
      : meter(&host, kRate, kChannelConfigStereo, String("Phase")),
        correlations(meter.GetCorrelationResultDelegate()),
        balances(meter.GetBalanceResultDelegate()),
        trace(meter.GetTraceDelegate()),
        correlation(meter.GetCorrelationDelegate()),
        balance(meter.GetBalanceDelegate()) {}
  Element& Get() override { return meter; }
  std::vector<float> Read() override {
    return {meter.GetBalance(), LastOr<Phase::CorrelationResult>(correlations, [](const auto& r) { return r.value; }),
            LastOr<Phase::BalanceResult>(balances, [](const auto& r) { return r.balance; }),
            LastOr<TraceResult>(trace, [](const auto& r) { return r.value; }),
            LastOr<SingleValueResult>(correlation, [](const auto& r) { return r.value; }),
            LastOr<SingleValueResult>(balance, [](const auto& r) { return r.value; })};
  }
  Phase::Phase meter;
  ResultCollector<Phase::CorrelationResult> correlations;
  ResultCollector<Phase::BalanceResult> balances;
  ResultCollector<TraceResult> trace;
  ResultCollector<SingleValueResult> correlation, balance;
};

struct SpectrumRig : Rig {
  SpectrumRig(TestHost& host, unsigned type)
      : meter(&host, kChannelConfigStereo, 0, SpectrumMeter::Spectrum::StreamName(), kRate) {
    meter.SetEnumParam(kUIThread, SpectrumMeter::Spectrum::kType, type);
    meter.enable();
    for (unsigned analyzer = 0; analyzer < 4; ++analyzer) meter.subscribe(analyzer);
    sentry.reset(new MeterSubscriberSentry(meter.GetDelegate()));
    connection = meter.GetDelegate()->GetResultsSignal().connect(
        [this](MeterDSPHolder*, const std::vector<SpectrumMeter::SpectrumMeterResult*>& rs) {
          for (SpectrumMeter::SpectrumMeterResult* r : rs) {
            last.clear();
            for (const std::vector<float>* v : {&r->mid, &r->side, &r->left, &r->right})
              last.insert(last.end(), v->begin(), v->begin() + std::min<size_t>(r->bins, v->size()));
          }
        });
  }
  Element& Get() override { return meter; }
  std::vector<float> Read() override { return last; }
  SpectrumMeter::Spectrum meter;
  std::unique_ptr<MeterSubscriberSentry> sentry;
  ScopedConnection connection;
  std::vector<float> last;
};

// The streams only pass blocks on: the last published values read.
struct StreamerRig : Rig {
  explicit StreamerRig(TestHost& host)
      : meter(&host, String("AudioStreamer"), kChannelConfigStereo, kRate),
        raw(meter.GetRawDelegate()),
        minMax(meter.GetMinMaxDelegate()) {}
  Element& Get() override { return meter; }
  std::vector<float> Read() override {
    std::vector<float> out;
    if (!raw.results.empty())
      for (const auto& c : raw.Last().channels) out.insert(out.end(), c.begin(), c.end());
    if (!minMax.results.empty()) {
      const AudioStreamer::MinMaxResult& r = minMax.Last();
      out.insert(out.end(), r.minimums.begin(), r.minimums.end());
      out.insert(out.end(), r.maximums.begin(), r.maximums.end());
    }
    return out;
  }
  AudioStreamer::AudioStreamer meter;
  ResultCollector<AudioStreamer::AudioResult> raw;
  ResultCollector<AudioStreamer::MinMaxResult> minMax;
};

struct MinMaxRig : Rig {
  explicit MinMaxRig(TestHost& host) : meter(&host, kRate, kChannelConfigStereo), view(meter.GetDelegate()) {}
  Element& Get() override { return meter; }
  std::vector<float> Read() override {
    if (view.results.empty()) return {};
    std::vector<float> out = view.Last().minimums;
    out.insert(out.end(), view.Last().maximums.begin(), view.Last().maximums.end());
    return out;
  }
  MinMax meter;
  ResultCollector<AudioStreamer::MinMaxResult> view;
};

struct BitRig : Rig {
  explicit BitRig(TestHost& host) : meter(&host, kChannelConfigStereo, kRate) { meter.enable(); }
  Element& Get() override { return meter; }
  std::vector<float> Read() override {
    std::vector<uint8_t> left, right;
    meter.getBits(left, right);
    std::vector<float> out(left.begin(), left.end());
    out.insert(out.end(), right.begin(), right.end());
    return out;
  }
  Bit::Bit meter;
};

struct MeterCase {
  const char* name;
  std::function<std::unique_ptr<Rig>(TestHost&)> make;
};

template <typename T, typename... A>
std::function<std::unique_ptr<Rig>(TestHost&)> Make(A... a) {
  return [=](TestHost& host) { return std::unique_ptr<Rig>(new T(host, a...)); };
}

const std::vector<MeterCase>& Meters() {
  static const std::vector<MeterCase> meters = {
      {"Level", Make<LevelRig>()},
      {"SimpleLevelPeak", Make<SimpleLevelRig>(0u)},
      {"SimpleLevelRMS", Make<SimpleLevelRig>(1u)},
      {"Phase", Make<PhaseRig>()},
      {"SpectrumLinear", Make<SpectrumRig>(0u)},
      {"SpectrumThirdOctave", Make<SpectrumRig>(1u)},
      {"SpectrumCritical", Make<SpectrumRig>(2u)},
      {"SpectrumOctave", Make<SpectrumRig>(3u)},
      {"AudioStreamer", Make<StreamerRig>()},
      {"MinMax", Make<MinMaxRig>()},
      {"Bit", Make<BitRig>()},
  };
  return meters;
}

typedef std::tuple<unsigned, unsigned> Case;  // meter, fault

class FaultyMeterSamples : public testing::TestWithParam<Case> {};

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return TestSupport::FaultCaseName(Meters()[std::get<0>(info.param)].name, std::get<1>(info.param));
}

}  // namespace

TEST_P(FaultyMeterSamples, ReadsTheFaultAsSilence) {
  const MeterCase& meter = Meters()[std::get<0>(GetParam())];
  const TestSupport::SampleFault& fault = TestSupport::SampleFaults()[std::get<1>(GetParam())];
  TestHost host;
  std::unique_ptr<Rig> clean = meter.make(host), dirty = meter.make(host);
  const unsigned faultyBlock = unsigned(kRate) / kBlock;
  // The longest window is the short-term loudness's 3 s.
  const unsigned blocks = faultyBlock + 1 + unsigned(3.5f * kRate) / kBlock;
  std::vector<std::vector<float>> a = TestSupport::QuietProgramme(2, size_t(blocks) * kBlock, kRate), b = a;
  TestSupport::Spoil(b, fault, size_t(faultyBlock) * kBlock, kBlock);
  TestSupport::SilenceFault(a, fault, size_t(faultyBlock) * kBlock, kBlock);
  for (unsigned k = 0; k < blocks; ++k) {
    float* ca[2] = {a[0].data() + size_t(k) * kBlock, a[1].data() + size_t(k) * kBlock};
    float* cb[2] = {b[0].data() + size_t(k) * kBlock, b[1].data() + size_t(k) * kBlock};
    host.ProcessBlock(clean->Get(), kBlock, ca);
    host.ProcessBlock(dirty->Get(), kBlock, cb);
    clean->Get().UpdateUI();
    dirty->Get().UpdateUI();
  }
  const std::vector<float> want = clean->Read(), got = dirty->Read();
  ASSERT_EQ(got.size(), want.size());
  ASSERT_FALSE(want.empty()) << "the meter read nothing";
  for (size_t k = 0; k < want.size(); ++k) {
    ASSERT_TRUE(std::isfinite(got[k])) << meter.name << " reading " << k << " after " << fault.name;
    EXPECT_NEAR(got[k], want[k], 1e-6 * (1.0 + std::fabs(want[k])))
        << meter.name << " reading " << k << " after " << fault.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Meters, FaultyMeterSamples,
                         testing::Combine(testing::ValuesIn(TestSupport::IndicesOf(Meters())),
                                          testing::ValuesIn(TestSupport::SampleFaultIndices())),
                         CaseName);
