// Every deliverable as a host's delay compensation and rate changes meet it:
// at random settings of all its host parameters (seeded; the seed and the
// values set are printed on failure), played in odd block sizes, the latency
// it reports, asked and told, is the delay that quiet white noise takes
// through it, fresh and after a rate change; and an instance moved to another
// rate through its entry sounds as one made at that rate.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "HostSupport.h"
#include "tests/support/ReferenceFft.h"

using namespace HostTest;
using TestSupport::PluginAudio;
using TestSupport::PluginDriver;

namespace {

// Host block sizes, taken in turn: odd ones, one frame and a large one.
const unsigned kBlocks[] = {997, 61, 4099, 1, 509, 2048, 333};
// A host pumps the UI idle routine about every tenth of a second.
constexpr double kIdleSeconds = 0.1;
// Quiet noise: its peak at -40 dBFS keeps every dynamics stage near its
// linear range at most settings.
constexpr float kNoiseLevel = 0.01f;
// Played before the delay is measured: long enough for every crossfade a
// setting starts (a filter mode switch takes 0.35 s) to end.
constexpr double kSettleSeconds = 0.5;
constexpr double kMeasureSeconds = 0.25;

// A setting of every host parameter: seed 0 is the defaults; any other seed
// draws each float uniformly over its range, each bool and enum over its
// values. So that the noise passes, level controls stay above -30 dB and no
// solo is switched on (two solos of one module silence it).
struct Setting {
  unsigned seed;
  std::vector<float> values;
  std::string text;  // "name=value; ..." for the failure messages
};

Setting Draw(const std::vector<PluginParameterInfo>& records, unsigned seed) {
  Setting s{seed, {}, {}};
  std::mt19937 random(seed);
  std::ostringstream text;
  for (const PluginParameterInfo& p : records) {
    float v = p.defaultValue;
    if (seed != 0) {
      const std::string name = p.name;
      if (p.type == 1) {
        v = float(random() & 1u);
        if (name.find("Solo") != std::string::npos) v = p.defaultValue;
      } else if (p.type == 2) {
        std::uniform_int_distribution<int> d(int(p.minimum), int(p.maximum));
        v = float(d(random));
      } else {
        const bool level = name.find("Gain") != std::string::npos && p.minimum < -30.0f && p.maximum > -30.0f;
        std::uniform_real_distribution<float> d(level ? -30.0f : p.minimum, p.maximum);
        v = d(random);
      }
    }
    s.values.push_back(v);
    if (v != p.defaultValue) text << p.name << "=" << v << "; ";
  }
  s.text = text.str();
  return s;
}

// Sets every value on the given thread slot (on the processing slot between
// blocks, as automation arrives).
void Apply(PluginDriver& d, const Setting& s, uint32_t slot) {
  for (uint32_t k = 0; k < s.values.size(); ++k) EXPECT_EQ(d.Set(k, s.values[k], slot), kPluginDone) << k;
}

std::vector<float> Held(PluginDriver& d, size_t count) {
  std::vector<float> out;
  for (uint32_t k = 0; k < count; ++k) out.push_back(d.Get(k));
  return out;
}

// Plays the audio through the entry in the odd block sizes, pumping the UI
// idle routine as a host does.
void Play(PluginDriver& d, PluginAudio& audio) {
  const size_t frames = audio[0].size();
  const size_t idleFrames = size_t(kIdleSeconds * d.rate);
  size_t sinceIdle = 0;
  unsigned turn = 0;
  for (size_t at = 0; at < frames;) {
    const uint32_t n = uint32_t(std::min<size_t>(kBlocks[turn++ % (sizeof kBlocks / sizeof *kBlocks)], frames - at));
    float* channels[2] = {audio[0].data() + at, audio[1].data() + at};
    PluginProcessBlock b{};
    b.frames = n;
    b.channels = channels;
    b.transport = &d.transport;
    ASSERT_EQ(d.Call(22, 0, &b), kPluginDone) << "the block at frame " << at;
    at += n;
    sinceIdle += n;
    if (sinceIdle >= idleFrames) {
      d.Pump();
      sinceIdle = 0;
    }
  }
  d.Pump();
}

// The delay of the output against the input: the lag (0 to maxLag) of the
// largest cross-correlation of the output from frame `from` on with the
// input, summed over the channels of the mask (bit c for channel c; both
// unless told), and the first lag where the correlation reaches a tenth of
// that. strength is the peak over the output's energy:
// near 1 for a delayed copy, near 0 when nothing of the input passes.
struct Delay {
  unsigned lag, onset;
  double strength;
};

// A reported latency is the delay applied when the correlation peaks there;
// or, behind a filter of minimum phase (an analog crossover's, a shelf's),
// whose response starts at the delay and peaks a few frames later, when the
// response starts there.
bool IsTheDelay(const Delay& d, uint32_t reported) {
  return d.lag == reported || (d.onset == reported && d.lag > d.onset && d.lag - d.onset <= 16);
}

std::string Describe(const Delay& d) {
  return "measured " + std::to_string(d.lag) + " (onset " + std::to_string(d.onset) + ")";
}

Delay MeasureDelay(const PluginAudio& input, const PluginAudio& output, size_t from, unsigned maxLag,
                   unsigned channels = 3) {
  const size_t frames = input[0].size() - from;
  size_t n = 1;
  while (n < frames + maxLag) n <<= 1;
  std::vector<double> sum(maxLag + 1, 0.0);
  double energy = 0, inputEnergy = 0;
  for (unsigned c = 0; c < 2; ++c) {
    if (!(channels & (1u << c))) continue;
    // Y holds the output segment, X the input from maxLag frames before it:
    // correlation(lag) = sum_j Y[j] X[j + maxLag - lag].
    std::vector<std::complex<double>> X(n), Y(n);
    for (size_t j = 0; j < frames + maxLag; ++j) X[j] = input[c][from - maxLag + j];
    for (size_t j = 0; j < frames; ++j) {
      Y[j] = output[c][from + j];
      energy += double(output[c][from + j]) * output[c][from + j];
      inputEnergy += double(input[c][from + j]) * input[c][from + j];
    }
    TestSupport::ReferenceFft(X, false);
    TestSupport::ReferenceFft(Y, false);
    for (size_t k = 0; k < n; ++k) X[k] *= std::conj(Y[k]);
    TestSupport::ReferenceFft(X, true);
    for (unsigned lag = 0; lag <= maxLag; ++lag) sum[lag] += X[maxLag - lag].real() / double(n);
  }
  Delay d{0, 0, 0};
  for (unsigned lag = 1; lag <= maxLag; ++lag)
    if (std::fabs(sum[lag]) > std::fabs(sum[d.lag])) d.lag = lag;
  d.onset = d.lag;
  for (unsigned lag = 0; lag < d.lag; ++lag)
    if (std::fabs(sum[lag]) >= 0.1 * std::fabs(sum[d.lag])) {
      d.onset = lag;
      break;
    }
  const double norm = std::sqrt(energy * inputEnergy);
  d.strength = norm > 0 ? std::fabs(sum[d.lag]) / norm : 0;
  return d;
}

// What an instance tells about its delay: asked on either slot, asked to
// recompute it on either slot (the metering plug-in's edition has no such
// operation: there it stays the processing side's answer), and the last value
// it told the host (starting from what the host asked after making it).
struct Reported {
  uint32_t processing, ui, refreshedProcessing, refreshedUi, told;
};

Reported Ask(PluginDriver& d) {
  Reported r{d.Latency(), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0};
  EXPECT_EQ(d.Call(18, 1, &r.ui), kPluginDone);
  if (dynamic_cast<MeteringDriver*>(&d)) {
    r.refreshedProcessing = r.refreshedUi = r.processing;
  } else {
    EXPECT_EQ(d.Call(19, 0, &r.refreshedProcessing), kPluginDone);
    EXPECT_EQ(d.Call(19, 1, &r.refreshedUi), kPluginDone);
  }
  r.told = d.host.latency.load();
  return r;
}

std::string Describe(const Reported& r) {
  return "reported " + std::to_string(r.processing) + " (processing), " + std::to_string(r.ui) + " (UI), " +
         std::to_string(r.refreshedProcessing) + " and " + std::to_string(r.refreshedUi) +
         " recomputed (processing, UI), told " + std::to_string(r.told);
}

// Every way of asking answers the processing side's latency, which is what
// the host was told last; and the host understood every call the instance
// made (the metering plug-in calls with its own edition's magic).
void ExpectOneAnswer(const PluginDriver& d, const Reported& r, const std::string& what) {
  EXPECT_EQ(r.ui, r.processing) << what << Describe(r);
  EXPECT_EQ(r.refreshedProcessing, r.processing) << what << Describe(r);
  EXPECT_EQ(r.refreshedUi, r.processing) << what << Describe(r);
  EXPECT_EQ(r.told, r.processing) << what << Describe(r);
  EXPECT_EQ(d.host.refused.load(), 0u) << what << "calls the host side refused";
}

// Plays settling noise and then measured noise; answers the measured delay
// and the whole output.
struct Played {
  PluginAudio input, output;
  Delay delay;
};

Played PlayAndMeasure(PluginDriver& d, unsigned seed) {
  const size_t settle = size_t(kSettleSeconds * d.rate), measure = size_t(kMeasureSeconds * d.rate);
  Played r;
  r.input = TestSupport::Noise(2, unsigned(settle + measure), seed, kNoiseLevel);
  r.output = r.input;
  Play(d, r.output);
  r.delay = MeasureDelay(r.input, r.output, settle, unsigned(settle));
  return r;
}

constexpr unsigned kSeeds[] = {0, 1, 2, 3, 4, 5};

typedef std::tuple<std::string, unsigned> SeedCase;  // deliverable, seed

std::string SeedCaseName(const testing::TestParamInfo<SeedCase>& info) {
  return std::get<0>(info.param) + "_" + std::to_string(std::get<1>(info.param));
}

class FreshDelay : public testing::TestWithParam<SeedCase> {};

}  // namespace

// Fresh at 48 kHz: the setting, on the UI slot for odd seeds and on the
// processing slot between blocks for even ones, makes the instance report
// the delay the noise takes, and tell the host when it changes.
TEST_P(FreshDelay, ReportsTheDelayItApplies) {
  const std::string name = std::get<0>(GetParam());
  const unsigned seed = std::get<1>(GetParam());
  std::unique_ptr<PluginDriver> d = Make(name, 48000.0f);
  ASSERT_NE(d->core, nullptr);
  d->host.latency = d->Latency();
  const Setting s = Draw(d->ParameterRecords(), seed);
  SCOPED_TRACE("seed " + std::to_string(seed) + ": " + s.text);
  Apply(*d, s, seed % 2 ? 1 : 0);
  const Played run = PlayAndMeasure(*d, 100 + seed);
  const Reported r = Ask(*d);
  RecordProperty("measured", int(run.delay.lag));
  RecordProperty("reported", int(r.processing));
  ASSERT_GT(run.delay.strength, 0.05) << "the setting passes no noise; " << Describe(r);
  EXPECT_TRUE(IsTheDelay(run.delay, r.processing)) << Describe(run.delay) << ", " << Describe(r);
  ExpectOneAnswer(*d, r, "");
}

namespace {

// A setting made before processing starts, on the UI slot for odd seeds and
// on the processing slot for even ones, with "Global Bypass" on where asked
// (the bypass keeps a module's delay, so that a host's compensation does not
// jump when it is switched): every way of asking answers its delay before
// the first block, as a host sizes its compensation before it plays, and
// that is the delay the noise then takes.
void ExpectTheDelayBeforeProcessing(const std::string& name, unsigned seed, bool bypass) {
  std::unique_ptr<PluginDriver> d = Make(name, 48000.0f);
  ASSERT_NE(d->core, nullptr);
  d->host.latency = d->Latency();
  const std::vector<PluginParameterInfo> records = d->ParameterRecords();
  Setting s = Draw(records, seed);
  if (bypass) {
    const auto named = [](const PluginParameterInfo& p) { return std::string(p.name) == "Global Bypass"; };
    const auto it = std::find_if(records.begin(), records.end(), named);
    if (it == records.end()) GTEST_SKIP() << "no global bypass";
    s.values[size_t(it - records.begin())] = 1.0f;
    s.text += "Global Bypass=1";
  }
  SCOPED_TRACE("seed " + std::to_string(seed) + ": " + s.text);
  Apply(*d, s, seed % 2 ? 1 : 0);
  d->Pump();
  const Reported before = Ask(*d);
  ExpectOneAnswer(*d, before, "before processing: ");
  const Played run = PlayAndMeasure(*d, 300 + seed);
  ASSERT_GT(run.delay.strength, 0.05) << "the setting passes no noise; " << Describe(before);
  EXPECT_TRUE(IsTheDelay(run.delay, before.processing))
      << Describe(run.delay) << ", before processing " << Describe(before);
  const Reported after = Ask(*d);
  EXPECT_EQ(after.processing, before.processing) << "after processing " << Describe(after);
  ExpectOneAnswer(*d, after, "after processing: ");
}

}  // namespace

TEST_P(FreshDelay, KnowsTheDelayBeforeProcessing) {
  ExpectTheDelayBeforeProcessing(std::get<0>(GetParam()), std::get<1>(GetParam()), false);
}

TEST_P(FreshDelay, KnowsTheBypassedDelayBeforeProcessing) {
  ExpectTheDelayBeforeProcessing(std::get<0>(GetParam()), std::get<1>(GetParam()), true);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, FreshDelay,
                         testing::Combine(testing::ValuesIn(AllDeliverables()), testing::ValuesIn(kSeeds)),
                         SeedCaseName);

namespace {

const float kOtherRates[] = {44100.0f, 88200.0f, 96000.0f, 192000.0f};

typedef std::tuple<std::string, unsigned> RateCase;  // deliverable, rate index

std::string RateCaseName(const testing::TestParamInfo<RateCase>& info) {
  return std::get<0>(info.param) + "_" + std::to_string(int(kOtherRates[std::get<1>(info.param)]));
}

class RateChange : public testing::TestWithParam<RateCase> {};

// Moved instances that still differ from fresh ones at the random setting of
// their case: open faults, skipped by name so that every other case guards
// what is mended. A case taken off this list runs again.
struct OpenRateCase {
  const char* test;
  const char* deliverable;
  float rate;
};
const std::vector<OpenRateCase> kOpenRateCases = {};

bool IsOpenRateCase(const char* test, const RateCase& c) {
  for (const OpenRateCase& o : kOpenRateCases)
    if (std::string(o.test) == test && std::get<0>(c) == o.deliverable && kOtherRates[std::get<1>(c)] == o.rate)
      return true;
  return false;
}

// Random settings whose band gains colour the response so far that the
// correlation does not peak at the delay: a hybrid crossover's bands sum to
// a delayed copy of the input only at equal gains, and a band lifted 25 dB
// moves the peak two frames early. There the delay is measured once more at
// the same setting with every band gain at 0 dB, which must leave the
// latency as it was.
struct ColouredRateCase {
  const char* deliverable;
  float rate;
};
const ColouredRateCase kColouredRateCases[] = {
    {"TsTavro7Dynamics", 44100.0f},
};

bool IsColouredRateCase(const RateCase& c) {
  for (const ColouredRateCase& o : kColouredRateCases)
    if (std::get<0>(c) == o.deliverable && kOtherRates[std::get<1>(c)] == o.rate) return true;
  return false;
}

// Sets the gain of every band to 0 dB; answers how many there are.
unsigned LevelBands(const std::vector<PluginParameterInfo>& records, Setting& s) {
  unsigned count = 0;
  for (size_t k = 0; k < records.size(); ++k) {
    const std::string name = records[k].name;
    const std::string tail = " Gain";
    const bool bandGain = name.find("Band ") != std::string::npos && name.size() > tail.size() &&
                          name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    if (!bandGain) continue;
    s.values[k] = 0.0f;
    ++count;
  }
  s.text += "every band gain 0 dB";
  return count;
}

}  // namespace

// An instance that played at 48 kHz and was moved to another rate by the
// host, and one made at that rate, with the same setting (seed 0, the
// defaults, and a random one): what each plays and the delay each reports.
struct MovedAndFresh {
  std::unique_ptr<PluginDriver> moved, fresh;
  Setting setting;
  Played a, b;
};

void MoveAndMake(const std::string& name, float rate, unsigned seed, MovedAndFresh& m, bool levelBands = false) {
  m.moved = Make(name, 48000.0f);
  ASSERT_NE(m.moved->core, nullptr);
  const std::vector<PluginParameterInfo> records = m.moved->ParameterRecords();
  m.setting = Draw(records, seed);
  if (levelBands) {
    ASSERT_GT(LevelBands(records, m.setting), 0u) << "no band gain";
  }
  Apply(*m.moved, m.setting, 1);
  PluginAudio before = TestSupport::Noise(2, 4800, 7, kNoiseLevel);
  Play(*m.moved, before);
  m.moved->host.latency = m.moved->Latency();
  ChangeRate(*m.moved, rate);

  m.fresh = Make(name, rate);
  ASSERT_NE(m.fresh->core, nullptr);
  m.fresh->host.latency = m.fresh->Latency();
  Apply(*m.fresh, m.setting, 1);
  EXPECT_EQ(Held(*m.moved, records.size()), Held(*m.fresh, records.size()));
  m.a = PlayAndMeasure(*m.moved, 200 + seed);
  m.b = PlayAndMeasure(*m.fresh, 200 + seed);
}

// Moved or made at the new rate, an instance reports the delay it applies.
TEST_P(RateChange, ReportsTheDelayItApplies) {
  // An open case still checks everything but the random setting's delay.
  const bool open = IsOpenRateCase("ReportsTheDelayItApplies", GetParam());
  const bool coloured = IsColouredRateCase(GetParam());
  const unsigned rateIndex = std::get<1>(GetParam());
  for (unsigned seed : {0u, 11u + rateIndex}) {
    // A coloured setting's latency, moved and fresh, is that of the same
    // setting with level bands, whose delay is measured.
    const bool level = coloured && seed != 0;
    uint32_t latency[2] = {0, 0};
    for (int leveled = 0; leveled < (level ? 2 : 1); ++leveled) {
      MovedAndFresh m;
      MoveAndMake(std::get<0>(GetParam()), kOtherRates[rateIndex], seed, m, leveled != 0);
      SCOPED_TRACE("seed " + std::to_string(seed) + ": " + m.setting.text);
      if (HasFatalFailure()) return;
      const struct {
        const char* what;
        PluginDriver& instance;
        const Played& played;
      } sides[] = {{"moved", *m.moved, m.a}, {"fresh", *m.fresh, m.b}};
      for (int k = 0; k < 2; ++k) {
        const auto& side = sides[k];
        const Reported r = Ask(side.instance);
        ASSERT_GT(side.played.delay.strength, 0.05) << side.what << ": the setting passes no noise";
        if ((!open || seed == 0) && (!level || leveled)) {
          EXPECT_TRUE(IsTheDelay(side.played.delay, r.processing))
              << side.what << ": " << Describe(side.played.delay) << ", " << Describe(r);
        }
        if (leveled) {
          EXPECT_EQ(r.processing, latency[k]) << side.what << ": the latency, band gains at 0 dB against as drawn";
        }
        latency[k] = r.processing;
        ExpectOneAnswer(side.instance, r, std::string(side.what) + ": ");
      }
    }
  }
  if (open) GTEST_SKIP() << "open: the random setting's delay is not checked";
}

// With "Global Bypass" on, the modules a rate change makes anew start
// bypassed: once the bypass fades have ended, the moved instance passes the
// input as a fresh one does.
TEST_P(RateChange, KeepsTheGlobalBypass) {
  const std::string name = std::get<0>(GetParam());
  const float rate = kOtherRates[std::get<1>(GetParam())];
  std::unique_ptr<PluginDriver> moved = Make(name, 48000.0f);
  ASSERT_NE(moved->core, nullptr);
  const std::map<std::string, uint32_t> parameters = moved->Parameters();
  const auto bypass = parameters.find("Global Bypass");
  if (bypass == parameters.end()) GTEST_SKIP() << "no global bypass";
  ASSERT_EQ(moved->Set(bypass->second, 1.0f), kPluginDone);
  PluginAudio before = TestSupport::Noise(2, 4800, 7, kNoiseLevel);
  Play(*moved, before);
  ChangeRate(*moved, rate);
  std::unique_ptr<PluginDriver> fresh = Make(name, rate);
  ASSERT_NE(fresh->core, nullptr);
  ASSERT_EQ(fresh->Set(bypass->second, 1.0f), kPluginDone);
  PluginAudio a = TestSupport::Noise(2, unsigned(rate / 4), 9, kNoiseLevel), b = a;
  Play(*moved, a);
  Play(*fresh, b);
  const size_t faded = size_t(rate / 10);
  for (PluginAudio* audio : {&a, &b})
    for (auto& channel : *audio) channel.erase(channel.begin(), channel.begin() + faded);
  const double db = DifferenceDb(a, b);
  EXPECT_LT(db, -90.0) << "moved against fresh after the fades: " << db << " dB";
}

// Moved to another rate, an instance plays as one made at that rate with the
// same setting, with the same delay and the same reported latency.
TEST_P(RateChange, PlaysAsAnInstanceMadeAtTheNewRate) {
  if (IsOpenRateCase("PlaysAsAnInstanceMadeAtTheNewRate", GetParam()))
    GTEST_SKIP() << "open: moved, this setting still plays otherwise than fresh";
  const unsigned rateIndex = std::get<1>(GetParam());
  for (unsigned seed : {0u, 11u + rateIndex}) {
    MovedAndFresh m;
    MoveAndMake(std::get<0>(GetParam()), kOtherRates[rateIndex], seed, m);
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + m.setting.text);
    if (HasFatalFailure()) return;
    const double db = DifferenceDb(m.a.output, m.b.output);
    RecordProperty("difference_dB_seed" + std::to_string(seed), std::to_string(db));
    EXPECT_LT(db, -90.0) << "moved against fresh: " << db << " dB";
    EXPECT_EQ(m.a.delay.lag, m.b.delay.lag) << "the delay, moved against fresh";
    EXPECT_EQ(Ask(*m.moved).processing, Ask(*m.fresh).processing) << "the latency, moved against fresh";
  }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, RateChange,
                         testing::Combine(testing::ValuesIn(AllDeliverables()), testing::Values(0u, 1u, 2u, 3u)),
                         RateCaseName);



namespace {

// Settings a random draw rarely meets, each over the defaults: every
// crossover type with cutoffs out of order (the bands fall back to one),
// with some bands bypassed.
struct NamedSetting {
  const char* deliverable;
  bool clean;  // passes a delayed copy (the analog type's minimum phase does not)
  std::vector<std::pair<const char*, float>> values;
};

const NamedSetting kCrossoverFallbacks[] = {
    {"TsTavro7Dynamics", true,
     {{"Dynamics Num Bands", 4}, {"Dynamics Crossover Cutoff 1", 15969}, {"Dynamics Crossover Cutoff 2", 10095},
      {"Dynamics Crossover Cutoff 3", 18597}, {"Dynamics Crossover Type", 1}}},
    {"TsTavro7Dynamics", true,
     {{"Dynamics Num Bands", 3}, {"Dynamics Crossover Cutoff 1", 3209}, {"Dynamics Crossover Cutoff 2", 13269},
      {"Dynamics Crossover Cutoff 3", 4197}, {"Dynamics Crossover Type", 1}, {"Dynamics Band 2 Bypass", 1},
      {"Dynamics Crossover Band 3 Bypass", 1}}},
    {"TsTavro7Dynamics", true,
     {{"Dynamics Num Bands", 3}, {"Dynamics Crossover Cutoff 1", 3209}, {"Dynamics Crossover Cutoff 2", 13269},
      {"Dynamics Crossover Cutoff 3", 4197}, {"Dynamics Crossover Type", 2}, {"Dynamics Processing Mode", 2},
      {"Dynamics Band 2 Bypass", 1}, {"Dynamics Crossover Band 3 Bypass", 1}}},
    {"TsTavro7Dynamics", false,
     {{"Dynamics Num Bands", 3}, {"Dynamics Crossover Cutoff 1", 3209}, {"Dynamics Crossover Cutoff 2", 13269},
      {"Dynamics Crossover Cutoff 3", 4197}, {"Dynamics Crossover Type", 0}}},
};

}  // namespace

// At each such setting the instance reports the delay the noise takes, and
// the noise passes as a clean delayed copy where the type is linear phase.
TEST(NamedDelay, CrossoverFallbacksReportTheDelayTheyApply) {
  for (const NamedSetting& c : kCrossoverFallbacks) {
    std::unique_ptr<PluginDriver> d = Make(c.deliverable, 48000.0f);
    ASSERT_NE(d->core, nullptr);
    d->host.latency = d->Latency();
    const std::vector<PluginParameterInfo> records = d->ParameterRecords();
    Setting s = Draw(records, 0);
    for (const auto& value : c.values) {
      const auto named = [&](const PluginParameterInfo& p) { return std::string(p.name) == value.first; };
      const auto it = std::find_if(records.begin(), records.end(), named);
      ASSERT_NE(it, records.end()) << "no host parameter " << value.first;
      s.values[size_t(it - records.begin())] = value.second;
      s.text += std::string(value.first) + "=" + std::to_string(value.second) + "; ";
    }
    SCOPED_TRACE(s.text);
    Apply(*d, s, 1);
    const Played run = PlayAndMeasure(*d, 500);
    const Reported r = Ask(*d);
    EXPECT_GT(run.delay.strength, c.clean ? 0.9 : 0.05) << Describe(run.delay) << ", " << Describe(r);
    EXPECT_TRUE(IsTheDelay(run.delay, r.processing)) << Describe(run.delay) << ", " << Describe(r);
    ExpectOneAnswer(*d, r, "");
  }
}

namespace {

// The crossover setting above with Mid/Side or Left/Right processing, whose
// main and aux paths look ahead by different times (8.9 and 6.4 ms: 426 and
// 307 frames at 48 kHz, behind the crossover's 384): the instance reports
// the longer path's delay, and the shorter path is delayed to it, so that
// each output channel is the input delayed by the reported frames. Band and
// path bypasses are switched before the first block or between blocks once
// the audio runs (a bypassed path or band takes the common delay too).
struct SplitCase {
  const char* what;
  float mode;  // "Dynamics Processing Mode": 1 Mid/Side, 2 Left/Right
  bool whilePlaying;
  std::vector<std::pair<const char*, float>> switched;
};

const SplitCase kSplitCases[] = {
    {"Left/Right, bands bypassed before processing", 2, false,
     {{"Dynamics Band 2 Bypass", 1}, {"Dynamics Crossover Band 3 Bypass", 1}}},
    {"Left/Right, bands bypassed while playing", 2, true,
     {{"Dynamics Band 2 Bypass", 1}, {"Dynamics Crossover Band 3 Bypass", 1}}},
    {"Left/Right, the main path bypassed while playing", 2, true, {{"Dynamics Bypass Main", 1}}},
    {"Left/Right, the aux path bypassed while playing", 2, true, {{"Dynamics Bypass Aux", 1}}},
    {"Mid/Side, bands bypassed while playing", 1, true,
     {{"Dynamics Band 2 Bypass", 1}, {"Dynamics Crossover Band 3 Bypass", 1}}},
    {"Mid/Side, the aux path bypassed while playing", 1, true, {{"Dynamics Bypass Aux", 1}}},
};

}  // namespace

TEST(NamedDelay, SplitPathsOfUnequalLookaheadLeaveEveryChannelAtTheReportedDelay) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<PluginDriver> d = Make("TsTavro7Dynamics", 48000.0f);
    ASSERT_NE(d->core, nullptr);
    d->host.latency = d->Latency();
    const std::map<std::string, uint32_t> parameters = d->Parameters();
    const auto set = [&](const char* name, float value, uint32_t slot) {
      const auto it = parameters.find(name);
      ASSERT_NE(it, parameters.end()) << "no host parameter " << name;
      EXPECT_EQ(d->Set(it->second, value, slot), kPluginDone) << name;
    };
    const std::pair<const char*, float> setting[] = {
        {"Dynamics Num Bands", 3},         {"Dynamics Crossover Cutoff 1", 3209},
        {"Dynamics Crossover Cutoff 2", 13269}, {"Dynamics Crossover Cutoff 3", 4197},
        {"Dynamics Crossover Type", 2},    {"Dynamics Processing Mode", c.mode},
        {"Dynamics Lookahead", 8.9f},      {"Dynamics Aux: Lookahead", 6.4f}};
    for (const auto& v : setting) set(v.first, v.second, 1);
    if (!c.whilePlaying)
      for (const auto& v : c.switched) set(v.first, v.second, 1);
    if (HasFatalFailure()) return;
    const size_t settle = size_t(kSettleSeconds * d->rate), measure = size_t(kMeasureSeconds * d->rate);
    PluginAudio input = TestSupport::Noise(2, unsigned(settle + measure), 600, kNoiseLevel), output = input;
    if (c.whilePlaying) {
      // The first tenth of a second plays, then the switches arrive on the
      // processing slot between blocks.
      const size_t first = size_t(0.1 * d->rate);
      PluginAudio head = {std::vector<float>(output[0].begin(), output[0].begin() + first),
                          std::vector<float>(output[1].begin(), output[1].begin() + first)};
      Play(*d, head);
      for (const auto& v : c.switched) set(v.first, v.second, 0);
      PluginAudio tail = {std::vector<float>(output[0].begin() + first, output[0].end()),
                          std::vector<float>(output[1].begin() + first, output[1].end())};
      Play(*d, tail);
      for (unsigned ch = 0; ch < 2; ++ch) {
        std::copy(head[ch].begin(), head[ch].end(), output[ch].begin());
        std::copy(tail[ch].begin(), tail[ch].end(), output[ch].begin() + first);
      }
    } else {
      Play(*d, output);
    }
    const Reported r = Ask(*d);
    EXPECT_EQ(r.processing, 384u + 426u) << Describe(r);
    ExpectOneAnswer(*d, r, "");
    for (unsigned ch = 0; ch < 2; ++ch) {
      const Delay delay = MeasureDelay(input, output, settle, unsigned(settle), 1u << ch);
      const std::string what = "channel " + std::to_string(ch) + ": " + Describe(delay) + ", " + Describe(r);
      EXPECT_GT(delay.strength, 0.9) << what;
      EXPECT_TRUE(IsTheDelay(delay, r.processing)) << what;
    }
  }
}
