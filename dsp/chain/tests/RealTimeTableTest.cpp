// Every element the registry builds, at four sample rates and four block
// sizes, with its parameters set between blocks, once on the processing side
// (as host automation arrives) and once from the UI side: the processing
// thread makes no heap call and no lock call that could wait. The four rates
// share out the values, so that every value of every parameter is set on
// both sides at one of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>
#include <string>
#include <tuple>

#include "ChainTestSupport.h"
#include "RealTimeTableSupport.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"

using namespace DSP;
using TestSupport::HeapCounter;

namespace {

using Case = std::tuple<std::string, unsigned>;  // element name, index of the rate

class RealTimeTable : public testing::TestWithParam<Case> {};

// The element runs on a processing thread of its own; the test's thread is
// the UI side.
TEST_P(RealTimeTable, ProcessingThreadNeitherAllocatesNorWaits) {
  ASSERT_TRUE(HeapCounter::Active());
  ASSERT_TRUE(TestSupport::LockCounter::Active());
  const String name(std::get<0>(GetParam()).c_str());
  const unsigned part = std::get<1>(GetParam());
  const float rate = ChainTest::kRates[part];
  ChainTest::RegistryOwner r;
  std::shared_ptr<Element> e = r.registry->GetDSPConstructor(name)(rate, kChannelConfigStereo);
  ASSERT_TRUE(e);
  std::mt19937 rng{unsigned(rate)};
  const ChainTest::SettingPlan plan = ChainTest::PlanSettings(*e, part, 4, rng);
  for (const ChainTest::Setting& s : plan.working) s.Apply(kUIThread);

  ChainTest::Signal signal(2, ChainTest::kMaxBlockSize);
  TestSupport::ProcessingThread audio;
  unsigned block = 0, passedThrough = 0;
  TestSupport::LockCounts locks;
  auto process = [&] {
    const unsigned frames = ChainTest::kBlockSizes[block++ % 4];
    signal.Refill(frames);
    TestSupport::LockCounter::Begin();
    if (!r.host.TryProcessBlock(*e, frames, signal.Channels())) ++passedThrough;
    const TestSupport::LockCounts counted = TestSupport::LockCounter::End();
    locks.blocking += counted.blocking;
    locks.tries += counted.tries;
    if (counted.blocking) locks.lastBlocked = counted.lastBlocked;
  };
  // Uncounted: the working values arrive, and an element may take its
  // processing set-up with the first blocks.
  for (int k = 0; k < 8; ++k) {
    audio.Run(process);
    e->UpdateUI();
  }

  locks = TestSupport::LockCounts();
  ChainTest::RealTimeReport report;
  // FFT states the pool had to make on the processing thread: the hand-over
  // waits for the work, so the pool's count grows there only.
  const Util::FFTPool& pool = *r.host.GetFFTPool();
  unsigned madeOnDemand = 0;
  auto run = [&](const std::function<void()>& work) {
    const uint32_t before = pool.MadeOnDemand();
    const unsigned calls = audio.Run(work);
    madeOnDemand += pool.MadeOnDemand() - before;
    return calls;
  };
  for (const ChainTest::Setting& s : plan.settings) {
    report.Add(run([&] {
      s.Apply(kDSPThread);
      process();
    }),
               "processing side: " + s.Describe());
    e->UpdateUI();
  }
  // The UI side changes a few parameters at a time, as a gesture or preset
  // does, each group arriving before one block.
  constexpr size_t kGroup = 8;
  for (size_t at = 0; at < plan.settings.size(); at += kGroup) {
    std::string what = "UI side:";
    e->BeginParamChanges();
    for (size_t k = at; k < std::min(at + kGroup, plan.settings.size()); ++k) {
      plan.settings[k].Apply(kUIThread);
      what += " " + plan.settings[k].Describe() + ";";
    }
    e->EndParamChanges();
    report.Add(run(process), what);
    e->UpdateUI();
  }
  for (int k = 0; k < 4; ++k) report.Add(run(process), "steady blocks");
  EXPECT_EQ(madeOnDemand, 0u) << "FFT states made on the processing thread for orders nobody prepared";
  EXPECT_EQ(passedThrough, 0u) << "nobody else holds the processing mutex here";
  EXPECT_EQ(locks.blocking, 0u) << "blocking lock calls on the processing thread, the last on " << locks.lastBlocked;
  RecordProperty("lock_tries", int(locks.tries));
  EXPECT_EQ(report.total, 0u) << name.StdString() << " at " << rate << " Hz, " << plan.settings.size()
                              << " settings:\n"
                              << report.Text();
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string out;
  for (char c : std::get<0>(info.param))
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  return out + "_" + std::to_string(int(ChainTest::kRates[std::get<1>(info.param)]));
}

std::vector<std::string> ElementNames() {
  std::vector<std::string> names;
  for (const String& n : GetRegisteredElementNames()) names.push_back(n.StdString());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Registry, RealTimeTable,
                         testing::Combine(testing::ValuesIn(ElementNames()), testing::Values(0u, 1u, 2u, 3u)),
                         CaseName);

}  // namespace
