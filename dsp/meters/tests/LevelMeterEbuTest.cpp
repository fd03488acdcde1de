// The level meter against the EBU Tech 3341 and 3342 test signals. Each case
// runs in one combination of layout (mono, stereo, 5.0, 5.1), rate (44.1 and
// 48 kHz) and host block (37, 512, 4096 frames), the combinations turning
// over from case to case; the benchmark bench_level_meter_ebu runs every case
// in every combination.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "dsp/meters/tests/EbuLoudnessRun.h"

using namespace EbuCases;

namespace {

struct Combination {
  Layout layout;
  double rate;
  unsigned block;
};

std::vector<Combination> Combinations(const Case& c) {
  std::vector<Combination> all;
  for (unsigned block : {37u, 512u, 4096u})
    for (double rate : {44100.0, 48000.0})
      for (Layout l : LayoutsFor(c)) all.push_back({l, rate, block});
  return all;
}

size_t CaseCount() { return AllCases(48000).size(); }

class LevelMeterEbu : public ::testing::TestWithParam<size_t> {};

std::string CaseName(const ::testing::TestParamInfo<size_t>& info) {
  std::string name = AllCases(48000)[info.param].name;
  std::string out;
  for (char ch : name) out += (std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
  return out;
}

}  // namespace

TEST_P(LevelMeterEbu, ReadsWithinTolerance) {
  const size_t index = GetParam();
  const Case first = AllCases(48000)[index];
  const std::vector<Combination> combos = Combinations(first);
  const Combination& k = combos[(index * 7) % combos.size()];
  const Case c = AllCases(k.rate)[index];
  for (const Outcome& o : RunCase(c, k.layout, k.block))
    EXPECT_TRUE(o.passed) << o.what << ": measured " << o.measured << ", expected " << o.expected << " -" << o.below
                          << "/+" << o.above;
}

INSTANTIATE_TEST_SUITE_P(Tech3341And3342, LevelMeterEbu, ::testing::Range(size_t(0), CaseCount()), CaseName);
