// The maximizer's metering reaches a subscriber through the meter transport:
// one result per 50 samples on each stream, counted across host blocks, with
// the gains the limiter applied, and nothing allocated while it runs.

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ModulesTestSupport.h"
#include "dsp/modules/MaximizerProcessor.h"

using DSP::Meter::MeterDSPHolder;
using DSP::Meter::MeterResultDelegate;
using DSP::Meter::MeterSubscriberSentry;
using DSP::Meter::SingleValueResult;
using DSP::Meter::TraceResult;
using ModulesTest::HeapCounter;
using ModulesTest::TestHost;
typedef DSP::Shared::ZAV::Maximizer Processor;

namespace {

template <typename R>
struct View {
  explicit View(MeterResultDelegate<R>* d) : sentry(new MeterSubscriberSentry(d)) {
    connection = d->GetResultsSignal().connect([this](MeterDSPHolder*, const std::vector<R*>& rs) {
      for (R* r : rs) got.push_back(*r);
    });
  }
  std::unique_ptr<MeterSubscriberSentry> sentry;
  ScopedConnection connection;
  std::vector<R> got;
};

struct Fixture {
  Fixture() : host(512), m(&host, 48000.0f, DSP::kChannelConfigStereo) {
    host.Reserve(m.GetPoolMemorySize());
    m.SetFloatParam(DSP::kDSPThread, Processor::kThreshold, -12.0f);
  }
  // Blocks of n samples of a sine of the amplitude, the UI side taking what
  // arrived after each; counts the heap calls of the processing side.
  void Run(unsigned blocks, unsigned n, float amplitude) {
    ModulesTest::Buffers b(2, n);
    for (unsigned k = 0; k < blocks; ++k) {
      for (unsigned i = 0; i < n; ++i)
        b.data[0][i] = b.data[1][i] = amplitude * float(std::sin(0.05 * double(position + i)));
      HeapCounter::Begin();
      host.ProcessBlock(m, n, b.get());
      heapCalls += HeapCounter::End();
      position += n;
      m.UpdateUI();
    }
    m.UpdateUI();
  }
  TestHost host;
  Processor m;
  uint64_t position = 0;
  unsigned heapCalls = 0;
};

}  // namespace

TEST(LimiterMetering, StreamsCountFiftySamplesAcrossBlocksWithoutAllocating) {
  Fixture f;
  // Listed in the element's delegate table by name.
  EXPECT_EQ(5u, f.m.GetMeterDelegates().size());
  EXPECT_EQ(1u, f.m.GetMeterDelegates().count(String("Maximizer Gain Reduction Value Stream")));
  View<SingleValueResult> gains(f.m.GetGainReductionValue());
  View<SingleValueResult> held(f.m.GetGainReductionPeakHoldValue());
  View<TraceResult> trace(f.m.GetGainReductionTrace());
  f.Run(1, 120, 0.1f);  // sets up the transport: 2 results, 20 samples counted
  f.heapCalls = 0;
  const size_t before = gains.got.size();
  f.Run(10, 120, 0.1f);  // 1200 more samples: 24 results per stream
  EXPECT_EQ(0u, f.heapCalls);
  EXPECT_EQ(before + 24u, gains.got.size());
  ASSERT_FALSE(gains.got.empty());
  // Far below the threshold: no gain reduction, the peak hold at its floor.
  for (const SingleValueResult& r : gains.got) {
    EXPECT_FLOAT_EQ(1.0f, r.value);
    EXPECT_EQ(50u, r.count);
  }
  for (const SingleValueResult& r : held.got) EXPECT_FLOAT_EQ(1.0f, r.value);
  // 24 dB over the threshold: the gain reduction arrives, held at its lowest.
  f.Run(40, 120, 4.0f);
  ASSERT_FALSE(trace.got.empty());
  float lowest = 1.0f;
  for (const SingleValueResult& r : gains.got) lowest = std::min(lowest, r.value);
  EXPECT_LT(lowest, 0.1f);
  EXPECT_NEAR(lowest, held.got.back().value, 1e-6f);
  EXPECT_LT(trace.got.back().value, 0.2f);
}

namespace {

using DSP::Shared::ZAV::DefaultMeteringDelegate;
using DSP::Shared::ZAV::LimiterTraceStream;
using DSP::Shared::ZAV::LimiterValueStream;

// The delegate's streams computed sample by sample, each sample counted on
// every publishing stream in turn: what the delegate must send.
class PlainMetering {
 public:
  struct Hold {
    bool below;
    float floor, coefficient;
    unsigned hold, counter = 0;
    float value;
    float Process(float x) {
      if (below ? (x < value) : (x > value)) {
        value = x;
        counter = hold;
      } else if (counter > 0) {
        --counter;
      } else {
        value = floor + (value - floor) * coefficient;
        if (std::fabs(value - floor) < 0.001f) value = floor;
      }
      return value;
    }
  };

  static Hold MakeHold(bool below, float floor, float holdMs, float releaseMs, float fs) {
    const double release = std::round(releaseMs) * 0.001 * fs;
    return Hold{below, floor, float(std::exp(-1.0 / release)),
                unsigned(std::lround(std::round(holdMs) * 0.001 * fs)), 0, floor};
  }
  PlainMetering(DSP::ElementDispatcher* owner, const DefaultMeteringDelegate::Config& c, float fs)
      : trace(owner, String("Plain Trace")),
        level(owner, String("Plain Level")),
        levelHold(owner, String("Plain Level Hold")),
        gr(owner, String("Plain Gain Reduction")),
        grHold(owner, String("Plain Gain Reduction Hold")),
        levelPeak(MakeHold(false, 0.0f, c.levelPeakHoldMs, c.levelPeakReleaseMs, fs)),
        gainPeak(MakeHold(true, 1.0f, c.gainReductionPeakHoldMs, c.gainReductionPeakReleaseMs, fs)) {}

  void OnInput(unsigned frames, const float* first) {
    input.assign(first, first + frames);
  }
  void OnGain(unsigned frames, const float* gains, unsigned count) {
    for (unsigned i = 0; i < frames; ++i) {
      if (count != 0 && i < count) {
        const float x = gains[i];
        sum += x;
        ++n;
        if (!valid || x < minimum) {
          minimum = x;
          valid = true;
        }
        if (Emit(trace, sum / float(n), i)) {
          sum = 0.0f;
          n = 0;
        }
        if (Emit(gr, minimum, i)) valid = false;
        Emit(grHold, gainPeak.Process(x), i);
      }
      if (i < input.size()) {
        Emit(level, input[i], i);
        Emit(levelHold, levelPeak.Process(input[i]), i);
      }
    }
  }

  template <typename R>
  bool Emit(MeterResultDelegate<R>& stream, float value, unsigned i) {
    if (!stream.IsPublishing()) return false;
    if (++stream.sampleCounter % DefaultMeteringDelegate::kDecimation != 0) return false;
    R* r = stream.GetManager().TakeFreeResult();
    if (!r) {
      ++dry;
      return false;
    }
    r->value = value;
    r->count = DefaultMeteringDelegate::kDecimation;
    stream.GetManager().Publish(r, checked_value<unsigned>(i));
    return true;
  }

  LimiterTraceStream trace;
  LimiterValueStream level, levelHold, gr, grHold;
  Hold levelPeak, gainPeak;
  std::vector<float> input;
  float sum = 0.0f, minimum = 1.0f;
  unsigned n = 0, dry = 0;
  bool valid = false;
};

template <typename R>
void ExpectSameResults(const std::vector<R>& expected, const std::vector<R>& got, const char* stream) {
  SCOPED_TRACE(stream);
  ASSERT_EQ(expected.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(expected[i].timeStamp, got[i].timeStamp) << i;
    EXPECT_EQ(expected[i].count, got[i].count) << i;
    const bool same = std::memcmp(&expected[i].value, &got[i].value, sizeof(float)) == 0;
    EXPECT_TRUE(same) << i << ": " << expected[i].value << " against " << got[i].value;
  }
}

}  // namespace

// The delegate walks each stream in runs between its results; what it sends
// matches the sample-by-sample form to the bit: calls of any length, fewer
// gains or input frames than samples, a call without input, NaN gains, a
// pool run dry while the UI takes nothing, a stream subscribed late and
// counts wrapping past 2^32.
TEST(LimiterMetering, RunsSendWhatSampleBySampleWouldToTheBit) {
  const float fs = 48000.0f;
  TestHost host(512);
  Processor m(&host, fs, DSP::kChannelConfigStereo);
  host.Reserve(m.GetPoolMemorySize());
  DefaultMeteringDelegate d;
  DefaultMeteringDelegate::Config config;
  config.name = String("Runs");
  // Short holds and releases, which the calls below reach often.
  config.levelPeakHoldMs = 3.0f;
  config.levelPeakReleaseMs = 2.0f;
  config.gainReductionPeakHoldMs = 5.0f;
  config.gainReductionPeakReleaseMs = 2.0f;
  d.init(&m, 512, config);
  PlainMetering plain(&m, config, fs);

  View<TraceResult> traceA(&plain.trace), traceB(d.GetGainReductionTraceStream());
  View<SingleValueResult> grA(&plain.gr), grB(d.GetGainReductionValueStream());
  View<SingleValueResult> grHoldA(&plain.grHold), grHoldB(d.GetGainReductionPeakHoldValueStream());
  View<SingleValueResult> levelA(&plain.level), levelB(d.GetLevelValueStream());
  std::unique_ptr<View<SingleValueResult>> levelHoldA, levelHoldB;

  ModulesTest::Buffers silence(2, 512);
  auto settle = [&] {
    host.ProcessBlock(m, 64, silence.get());  // runs the transport's commands
    m.UpdateUI();
  };
  settle();

  std::vector<float> gains(1024), left(512), right(512);
  uint32_t seed = 7;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  const unsigned lengths[] = {1, 7, 49, 50, 51, 128, 300, 512, 2, 99};
  unsigned heapCalls = 0;
  for (unsigned call = 0; call < 1400; ++call) {
    const bool dry = call >= 200 && call < 900;
    const unsigned frames = dry ? 512u : lengths[call % 10];
    // Gains: stretches at 1 (the hold releases to its floor), dips, ties
    // and, now and then, a NaN.
    for (unsigned i = 0; i < 2 * frames; ++i) {
      const float u = next();
      gains[i] = (call / 30) % 3 == 0 ? 1.0f : u < 0.1f ? 0.25f : u < 0.12f ? NAN : 0.5f + 0.5f * u;
    }
    for (unsigned i = 0; i < frames; ++i) {
      left[i] = (call / 25) % 4 == 1 ? 0.0f : 2.0f * next() - 1.0f;
      right[i] = -left[i];
    }
    // The gains of both channels, of the first channel, of part of it or none.
    const unsigned counts[] = {2 * frames, frames, frames / 2, 0};
    const unsigned count = counts[(call / 3) % 4];
    const bool input = call % 11 != 5;  // else the last call's input stays
    float* channels[2] = {left.data(), right.data()};
    if (input) plain.OnInput(frames, left.data());
    plain.OnGain(frames, gains.data(), count);
    HeapCounter::Begin();
    if (input) d.OnInput(frames, channels);
    d.OnGain(frames, {gains.data(), count});
    heapCalls += HeapCounter::End();
    if (call == 150) {
      levelHoldA.reset(new View<SingleValueResult>(&plain.levelHold));
      levelHoldB.reset(new View<SingleValueResult>(d.GetLevelPeakHoldValueStream()));
    }
    if (call == 1000) {
      for (LimiterValueStream* s : {&plain.gr, d.GetGainReductionValueStream()}) s->sampleCounter = 0xFFFFFFFFu - 120u;
      for (LimiterTraceStream* s : {&plain.trace, d.GetGainReductionTraceStream()}) s->sampleCounter = 0xFFFFFFFFu - 3u;
    }
    // The UI takes nothing for 700 calls of 512 (7168 results against a pool
    // of at most 4096).
    if (!dry) settle();
  }
  settle();
  EXPECT_EQ(0u, heapCalls);
  ExpectSameResults(traceA.got, traceB.got, "trace");
  ExpectSameResults(grA.got, grB.got, "gain reduction");
  ExpectSameResults(grHoldA.got, grHoldB.got, "gain reduction hold");
  ExpectSameResults(levelA.got, levelB.got, "level");
  ASSERT_TRUE(levelHoldA);
  ExpectSameResults(levelHoldA->got, levelHoldB->got, "level hold");
  // The paths the case means to reach: results lost to a dry pool, NaN and
  // holds released part way and back to their floors.
  EXPECT_GT(plain.dry, 0u);
  bool nan = false, part = false, floor = false;
  for (const auto& r : grA.got) nan = nan || std::isnan(r.value);
  for (const auto& r : grHoldA.got) {
    part = part || (r.value > 0.5f && r.value < 0.999f);
    floor = floor || (r.value == 1.0f && &r != &grHoldA.got.front());
  }
  EXPECT_TRUE(nan);
  EXPECT_TRUE(part);
  EXPECT_TRUE(floor);
}

// An editor closed on a held gain reduction and opened again on quiet audio
// shows the hold going on from where it stood (it counts only measured
// samples, so 300 ms of hold remain), not a fresh hold of the quiet gains.
TEST(LimiterMetering, HoldsGoOnFromWhatTheyHeldAfterAClosedEditor) {
  Fixture f;
  std::unique_ptr<View<SingleValueResult>> held(new View<SingleValueResult>(f.m.GetGainReductionPeakHoldValue()));
  std::unique_ptr<View<SingleValueResult>> level(new View<SingleValueResult>(f.m.GetLevelPeakHoldValue()));
  f.Run(40, 512, 1.0f);
  ASSERT_FALSE(held->got.empty());
  const float heldGain = held->got.back().value, heldLevel = level->got.back().value;
  ASSERT_LT(heldGain, 0.5f);
  ASSERT_GT(heldLevel, 0.5f);
  // Closed: the views go, nothing reads the meters.
  held.reset();
  level.reset();
  f.host.metersShown = false;
  f.Run(100, 512, 0.01f);
  // Opened again: the first values are the holds as they stood.
  f.host.metersShown = true;
  held.reset(new View<SingleValueResult>(f.m.GetGainReductionPeakHoldValue()));
  level.reset(new View<SingleValueResult>(f.m.GetLevelPeakHoldValue()));
  f.Run(4, 512, 0.01f);
  ASSERT_FALSE(held->got.empty());
  ASSERT_FALSE(level->got.empty());
  // (the samples of the last block after its last result may add to them)
  EXPECT_NEAR(heldGain, held->got.front().value, 0.02f);
  EXPECT_NEAR(heldLevel, level->got.front().value, 0.02f);
}
