// Every deliverable on a processing thread of its own while its host
// parameters change between blocks: the processing thread makes no heap call
// and no lock call that can wait, inside the plug-in's module too.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "HostSupport.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/ProcessingThread.h"

using namespace HostTest;
using TestSupport::HeapCounter;
using TestSupport::LockCounter;

namespace {

const float kRates[] = {44100.0f, 48000.0f, 96000.0f, 192000.0f};
// 32, 64 and 512 frames, the largest block the plug-ins take and an odd size;
// each block takes the next size in turn.
const unsigned kBlocks[] = {32, 64, 512, 8192, 37};
constexpr unsigned kLargestBlock = 8192;

// The values to try go to the rates in this turn, so that consecutive values
// of one parameter are tried at different rates; 192 kHz, where a block and a
// design cost the most, takes one in twelve. Each rate's share is spread over
// that many cases of the deliverable, so that every case stays short.
const unsigned kRateTurns[] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 3};

struct Share {
  const char* deliverable;
  unsigned cases[4];  // at each rate
};

const Share kShares[] = {
    {"TsTavro7", {21, 21, 32, 26}},
    {"TsTavro7Equalizer", {4, 4, 5, 4}},
    {"TsTavro7Dynamics", {3, 3, 3, 1}},
    {"TsTavro7Imager", {1, 1, 1, 1}},
    {"TsTavro7VintageCompressor", {1, 1, 1, 1}},
    {"TsTavro7Maximizer", {1, 1, 1, 1}},
    {"TsTavro7DynEq", {2, 2, 2, 1}},
    {"TsTavro7VintageLimiter", {1, 1, 1, 1}},
    {"TsTavro7Exciter", {1, 1, 1, 1}},
    {"TsTavro7VintageEQ", {1, 1, 1, 1}},
    {"TsTavro7VintageTape", {1, 1, 1, 1}},
};

const Share& ShareOf(const std::string& deliverable) {
  for (const Share& s : kShares)
    if (deliverable == s.deliverable) return s;
  ADD_FAILURE() << "no share for " << deliverable;
  return kShares[0];
}

struct Setting {
  uint32_t index;
  float value;
};

// The value a parameter holds while the others are tried: its default,
// except that switches named "Bypass" are off and those named "Enable" on, so
// that every module and band processes.
float WorkingValue(const PluginParameterInfo& p) {
  if (p.type == 1) {
    const std::string name = p.name;
    if (name.find("Bypass") != std::string::npos) return 0.0f;
    if (name.find("Enable") != std::string::npos) return 1.0f;
  }
  return p.defaultValue;
}

// Both ends and a random value of a float, the other state of a bool, every
// other value of an enum.
std::vector<float> ValuesToTry(const PluginParameterInfo& p, std::mt19937& random) {
  const float working = WorkingValue(p);
  if (p.type == 0) {
    std::uniform_real_distribution<float> d(p.minimum, p.maximum);
    return {p.minimum, p.maximum, d(random)};
  }
  if (p.type == 1) return {working != 0 ? 0.0f : 1.0f};
  std::vector<float> values;
  for (float v = p.minimum; v <= p.maximum; v += 1.0f)
    if (v != working) values.push_back(v);
  return values;
}

// The settings of one case. A bool or enum goes back to its working value
// after each value tried, so that one switch (a bypass, an engine) does not
// hide the rest; a float stays where it was set.
std::vector<Setting> SettingsOfCase(const std::vector<PluginParameterInfo>& records, const Share& share,
                                    unsigned rate, unsigned part) {
  std::mt19937 random(7);
  std::vector<Setting> settings;
  unsigned turn = 0, atRate[4] = {0, 0, 0, 0};
  for (uint32_t i = 0; i < records.size(); ++i)
    for (float v : ValuesToTry(records[i], random)) {
      const unsigned r = kRateTurns[turn++ % (sizeof kRateTurns / sizeof kRateTurns[0])];
      if (r != rate || atRate[r]++ % share.cases[r] != part) continue;
      settings.push_back({i, v});
      if (records[i].type != 0) settings.push_back({i, WorkingValue(records[i])});
    }
  return settings;
}

typedef std::tuple<std::string, unsigned, unsigned> RealTimeCase;  // deliverable, rate index, case at that rate

std::vector<RealTimeCase> RealTimeCases() {
  std::vector<RealTimeCase> out;
  for (const Share& s : kShares)
    for (unsigned rate = 0; rate < 4; ++rate)
      for (unsigned part = 0; part < s.cases[rate]; ++part) out.emplace_back(s.deliverable, rate, part);
  return out;
}

std::string RealTimeCaseName(const testing::TestParamInfo<RealTimeCase>& info) {
  return std::get<0>(info.param) + "_" + std::to_string(int(kRates[std::get<1>(info.param)])) + "_" +
         std::to_string(std::get<2>(info.param));
}

class RealTime : public testing::TestWithParam<RealTimeCase> {};

}  // namespace

TEST(RealTimeShares, EveryDeliverableHasOne) {
  std::vector<std::string> shared;
  for (const Share& s : kShares) {
    shared.push_back(s.deliverable);
    for (unsigned cases : s.cases) EXPECT_GT(cases, 0u) << s.deliverable;
  }
  std::vector<std::string> names = DeliverableNames();
  std::sort(names.begin(), names.end());
  std::sort(shared.begin(), shared.end());
  EXPECT_EQ(shared, names);
}

// Each setting is made on the processing slot (host automation) just before
// a block on the processing thread; then every parameter touched goes back
// to its working value from the UI slot, and each setting is made again from
// the UI slot between blocks. The UI idle routine runs after every block.
TEST_P(RealTime, ProcessingTouchesNoHeapAndWaitsOnNoLock) {
  ASSERT_TRUE(HeapCounter::Active());
  ASSERT_TRUE(LockCounter::Active());
  const std::string name = std::get<0>(GetParam());
  const float rate = kRates[std::get<1>(GetParam())];
  Instance instance(Load(name), rate);
  ASSERT_NE(instance.core, nullptr);
  const std::vector<PluginParameterInfo> records = instance.ParameterRecords();
  ASSERT_FALSE(records.empty());
  const std::vector<Setting> settings =
      SettingsOfCase(records, ShareOf(name), std::get<1>(GetParam()), std::get<2>(GetParam()));
  ASSERT_FALSE(settings.empty());

  const Audio source = Noise(kLargestBlock, 9, 0.5f);
  Audio audio = source;
  std::vector<float*> channels{audio[0].data(), audio[1].data()};
  PluginProcessBlock block{};
  block.channels = channels.data();
  block.transport = &instance.transport;
  unsigned blocks = 0;
  bool answered = true;
  auto process = [&] {
    block.frames = kBlocks[blocks++ % (sizeof kBlocks / sizeof kBlocks[0])];
    for (unsigned c = 0; c < 2; ++c) std::copy(source[c].begin(), source[c].begin() + block.frames, audio[c].begin());
    answered = instance.Call(22, 0, &block) == kPluginDone && answered;
  };

  TestSupport::ProcessingThread processing;
  // Uncounted: the working values arrive as automation. The first blocks are
  // counted on their own: nothing is set up lazily on the processing thread.
  processing.Run([&] {
    for (uint32_t i = 0; i < records.size(); ++i)
      if (WorkingValue(records[i]) != records[i].defaultValue) {
        PluginValueRequest r{i, WorkingValue(records[i])};
        answered = instance.Call(11, 0, &r) == kPluginDone && answered;
      }
  });
  unsigned firstBlocksHeap = 0;
  for (int k = 0; k < 8; ++k) firstBlocksHeap += processing.Run(process);
  EXPECT_EQ(firstBlocksHeap, 0u) << "heap calls in the first blocks";
  instance.Pump();

  unsigned heap = 0, waits = 0, tries = 0;
  std::vector<std::string> found;
  // Runs work on the processing thread, counting there.
  auto run = [&](const std::function<void()>& work, const std::string& what) {
    TestSupport::LockCounts locks;
    const unsigned calls = processing.Run([&] {
      LockCounter::Begin();
      work();
      locks = LockCounter::End();
    });
    heap += calls;
    waits += locks.blocking;
    tries += locks.tries;
    if ((calls || locks.blocking) && found.size() < 12)
      found.push_back(std::to_string(calls) + " heap calls and " + std::to_string(locks.blocking) + " waits, " +
                      what + ", block of " + std::to_string(block.frames));
    instance.Pump();
  };
  auto label = [&](const Setting& s, const char* slot) {
    return std::string(slot) + ": " + records[s.index].name + " = " + std::to_string(s.value);
  };

  for (const Setting& s : settings)
    run(
        [&] {
          PluginValueRequest r{s.index, s.value};
          answered = instance.Call(11, 0, &r) == kPluginDone && answered;
          process();
        },
        label(s, "processing slot"));
  for (const Setting& s : settings)
    answered = instance.Set(s.index, WorkingValue(records[s.index])) == kPluginDone && answered;
  for (int k = 0; k < 5; ++k) run(process, "the working values back from the UI slot");
  for (const Setting& s : settings) {
    answered = instance.Set(s.index, s.value) == kPluginDone && answered;
    run(process, label(s, "UI slot"));
  }

  EXPECT_TRUE(answered) << "every call answers done";
  std::string text;
  for (const std::string& line : found) text += "  " + line + "\n";
  EXPECT_EQ(heap, 0u) << name << " at " << rate << " Hz:\n" << text;
  EXPECT_EQ(waits, 0u) << name << " at " << rate << " Hz:\n" << text;
  EXPECT_GT(tries, 0u) << "the lock counter sees the plug-in's own lock calls";
}

INSTANTIATE_TEST_SUITE_P(Deliverables, RealTime, testing::ValuesIn(RealTimeCases()), RealTimeCaseName);
