// Every meter element of the metering plug-in, given a quiet programme in
// which one block carries samples no source should give
// (tests/support/FaultySamples.h), side by side with a meter fed the
// programme with those samples silenced: the two read the same, and finite.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "LevelTestSupport.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/AudioStreamer.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/PhaseMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/SpectrumMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/StreamingSpectrogram.h"
#include "tests/support/FaultySamples.h"
#include "tests/support/HeapElementHost.h"

namespace {

using namespace Ormelin::DSP::Meter;

constexpr float kRate = 48000.0f;
constexpr unsigned kBlock = 512;

class Host : public TestSupport::HeapElementHost {
 public:
  // The limit of 4096 frames leaves room for the 512-frame blocks used here.
  Host() : HeapElementHost(4096) {}
  bool IsProcessing() override { return true; }
};

// A meter and what it reads now, as numbers.
struct Rig {
  virtual ~Rig() = default;
  virtual ::DSP::Element& Get() = 0;
  // Returns a flat list in a fixed order, so one test can compare any meter with its twin index by
  // index.
  virtual std::vector<float> Read() = 0;
  // Passes with no audio that bring the last results over.
  void Pump() {
    // Each round gives the processing side a pass and then lets the UI side deliver; the second
    // round fetches what the first only set in motion.
    for (int i = 0; i < 2; ++i) {
      Get().Process(0, nullptr);
      Get().UpdateUI();
    }
  }
};

// Peak, true peak, RMS, loudness and Leq, with their holds and maxima.
struct LevelRig : Rig {
  // Leq is switched on so that the three Leq readings take part in the comparison.
  LevelRig() : meter(::DSP::kChannelConfigStereo, kRate) { meter.Set(Level::Level::kEnableLeq, true); }
  ::DSP::Element& Get() override { return meter.element; }
  // Each channel readout adds 20 numbers, counts and flags as floats, so a failure at reading 23
  // means the second readout's rms.
  std::vector<float> Read() override {
    std::vector<float> out;
    for (const Level::ChannelReadout& r : meter.Read())
      for (float v : {r.peak, r.peakHold, r.maxPeak, r.rms, r.rmsHold, r.rangeLow, r.rangeHigh, r.momentary,
                      r.shortTerm, r.integrated, r.momentaryHold, r.momentaryMax, r.shortTermMax, r.integratedMax,
                      r.leqFast, r.leqSlow, r.leqLong, float(r.clipCount), float(r.clip), float(r.over)})
        out.push_back(v);
    return out;
  }
  LevelTest::Meter meter;
};

// Takes the balance both straight from the element and through its delegate, so the direct and the
// delivered value are each compared.
struct PhaseRig : Rig {
  PhaseRig() : element(&host, ::DSP::kChannelConfigStereo, String("Phase"), kRate) {
    element.GetCorrelationDelegate().resultSignal.connect(
        [this](::DSP::ElementImpl*, const std::vector<Phase::CorrelationResult*>& b) {
          for (auto* r : b) correlation = r->value;
        });
    element.GetBalanceDelegate().resultSignal.connect(
        [this](::DSP::ElementImpl*, const std::vector<Phase::BalanceResult*>& b) {
          for (auto* r : b) balance = r->value;
        });
    element.GetCorrelationDelegate().startStream();
    element.GetBalanceDelegate().startStream();
  }
  ::DSP::Element& Get() override { return element; }
  std::vector<float> Read() override {
    Pump();
    return {element.GetBalance(), correlation, balance};
  }
  // Declared before the element, which is built with its address, so the host also outlives it.
  // The other rigs with a host keep the same order.
  Host host;
  Phase::Phase element;
  float correlation = 0, balance = 0;
};

// Mode 0 runs four analysers, mode 1 a single one.
struct SpectrumRig : Rig {
  explicit SpectrumRig(int mode) : element(&host, ::DSP::kChannelConfigStereo, mode, kRate) {
    element.resultSignal.connect(
        [this](SpectrumMeter::TavroSpectrum*, const std::vector<SpectrumMeter::TavroSpectrumMeterResult*>& b) {
          for (auto* r : b) {
            // Cleared for each record, so only the newest one remains, its spectra placed end to
            // end.
            last.clear();
            for (const std::vector<float>& s : r->spectra) last.insert(last.end(), s.begin(), s.end());
          }
        });
    element.StartDelivery();
  }
  ::DSP::Element& Get() override { return element; }
  std::vector<float> Read() override {
    Pump();
    std::vector<float> out = last;
    // The analysers' own outputs follow the delivered spectra. Reading them directly is allowed
    // because no block runs during Read.
    for (unsigned row = 0; row < 4; ++row) out.insert(out.end(), element.GetOutput(row).begin(), element.GetOutput(row).end());
    return out;
  }
  Host host;
  SpectrumMeter::TavroSpectrum element;
  std::vector<float> last;
};

struct SpectrogramRig : Rig {
  // The null pool makes the element use the host's FFT states.
  SpectrogramRig() : element(&host, ::DSP::kChannelConfigStereo, nullptr, kRate) {
    element.resultSignal.connect(
        [this](StreamingSpectrogram::StreamingSpectrogram*,
               const std::vector<StreamingSpectrogram::StreamingSpectrogramMeterResult*>& b) {
          // Only the newest column is kept. By the end of the test its 4096-sample frame lies well
          // after the faulty block, so a difference there means the fault has lingered in the
          // element.
          for (auto* r : b) last = r->column;
        });
    element.StartDelivery();
    // Passes without audio come first because ProcessDSP ignores its input until the element is
    // delivering.
    Pump();
  }
  ::DSP::Element& Get() override { return element; }
  std::vector<float> Read() override {
    Pump();
    return last;
  }
  Host host;
  StreamingSpectrogram::StreamingSpectrogram element;
  std::vector<float> last;
};

struct StreamerRig : Rig {
  StreamerRig() : element(&host, ::DSP::kChannelConfigStereo, kRate) {
    element.resultSignal.connect(
        [this](AudioStreamer::AudioStreamer*, const std::vector<AudioStreamer::AudioStreamerResult*>& b) {
          for (auto* r : b) {
            last.clear();
            // The channels follow one another, 512 frames each, so readings from 512 on belong to
            // the second channel.
            for (const auto& c : r->channels) last.insert(last.end(), c.begin(), c.end());
          }
        });
    element.StartDelivery();
    Pump();
  }
  ::DSP::Element& Get() override { return element; }
  std::vector<float> Read() override {
    Pump();
    return last;
  }
  Host host;
  AudioStreamer::AudioStreamer element;
  std::vector<float> last;
};

struct MeterCase {
  const char* name;
  // A factory and not a rig, because each test case needs two separate instances with no shared
  // state.
  std::function<std::unique_ptr<Rig>()> make;
};

// The arguments are captured by value, so the factory can be called repeatedly. Rigs live on the
// heap and are not moved, which matters because their signal handlers hold this.
template <typename T, typename... A>
std::function<std::unique_ptr<Rig>()> Make(A... a) {
  return [=]() { return std::unique_ptr<Rig>(new T(a...)); };
}

// The position in this list is the first number of a Case. The names become part of the test
// names, where GoogleTest accepts only letters, digits and underscores.
const std::vector<MeterCase>& Meters() {
  static const std::vector<MeterCase> meters = {
      {"Level", Make<LevelRig>()},
      {"Phase", Make<PhaseRig>()},
      {"SpectrumFourAnalysers", Make<SpectrumRig>(0)},
      {"SpectrumOneAnalyser", Make<SpectrumRig>(1)},
      {"Spectrogram", Make<SpectrogramRig>()},
      {"AudioStreamer", Make<StreamerRig>()},
  };
  return meters;
}

typedef std::tuple<unsigned, unsigned> Case;  // meter, fault

class FaultyMeteringSamples : public testing::TestWithParam<Case> {};

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return TestSupport::FaultCaseName(Meters()[std::get<0>(info.param)].name, std::get<1>(info.param));
}

}  // namespace

TEST_P(FaultyMeteringSamples, ReadsTheFaultAsSilence) {
  const MeterCase& meter = Meters()[std::get<0>(GetParam())];
  const TestSupport::SampleFault& fault = TestSupport::SampleFaults()[std::get<1>(GetParam())];
  std::unique_ptr<Rig> clean = meter.make(), dirty = meter.make();
  // Block 93 (48000 / 512 rounded down), about one second in, so the meters already hold readings
  // the fault could disturb.
  const unsigned faultyBlock = unsigned(kRate) / kBlock;
  // The longest window is the short-term loudness's 3 s.
  const unsigned blocks = faultyBlock + 1 + unsigned(3.5f * kRate) / kBlock;
  // 93 + 1 + 328 = 422 blocks. The 328 after the fault last about 3.5 s, so the 3 s window has
  // moved past it, while holds, maxima and integrated values still cover it.
  std::vector<std::vector<float>> a = TestSupport::QuietProgramme(2, size_t(blocks) * kBlock, kRate), b = a;
  TestSupport::Spoil(b, fault, size_t(faultyBlock) * kBlock, kBlock);
  // The reference gets silence where the other programme gets the fault; everything else in the
  // two is identical.
  TestSupport::SilenceFault(a, fault, size_t(faultyBlock) * kBlock, kBlock);
  for (unsigned k = 0; k < blocks; ++k) {
    float* ca[2] = {a[0].data() + size_t(k) * kBlock, a[1].data() + size_t(k) * kBlock};
    float* cb[2] = {b[0].data() + size_t(k) * kBlock, b[1].data() + size_t(k) * kBlock};
    clean->Get().Process(kBlock, ca);
    dirty->Get().Process(kBlock, cb);
    // Run after every block so that delivered records return to their pools and do not run out
    // along the way.
    clean->Get().UpdateUI();
    dirty->Get().UpdateUI();
  }
  const std::vector<float> want = clean->Read(), got = dirty->Read();
  ASSERT_EQ(got.size(), want.size());
  // Two empty lists would match in size and skip the loop below, so a meter that delivered nothing
  // must fail here.
  ASSERT_FALSE(want.empty()) << "the meter read nothing";
  for (size_t k = 0; k < want.size(); ++k) {
    ASSERT_TRUE(std::isfinite(got[k])) << meter.name << " reading " << k << " after " << fault.name;
    // The tolerance grows with the reading: 1e-6 at 0 and 2.4e-5 at -23. The added 1 keeps
    // readings near zero from needing an exact match.
    EXPECT_NEAR(got[k], want[k], 1e-6 * (1.0 + std::fabs(want[k])))
        << meter.name << " reading " << k << " after " << fault.name;
  }
}

// Combine pairs every meter with every fault, and CaseName builds each test's name from both.
INSTANTIATE_TEST_SUITE_P(Meters, FaultyMeteringSamples,
                         testing::Combine(testing::ValuesIn(TestSupport::IndicesOf(Meters())),
                                          testing::ValuesIn(TestSupport::SampleFaultIndices())),
                         CaseName);
