// Automation reaches the audio at block boundaries: a host parameter set
// between two blocks, from the processing slot or the UI slot, acts on the
// very next block of every deliverable.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "ShellTestSupport.h"

using namespace ShellTest;

namespace {

constexpr unsigned kFrames = 512;
constexpr unsigned kTail = 128;  // the end of a block, past any smoothing

// RMS in dB of the last kTail frames of both channels.
double TailLevel(const std::vector<std::vector<float>>& audio) {
  double sum = 0;
  for (const auto& c : audio)
    for (unsigned k = kFrames - kTail; k < kFrames; ++k) sum += double(c[k]) * c[k];
  return 10.0 * std::log10(sum / (2.0 * kTail) + 1e-30);
}

typedef std::tuple<std::string, unsigned> Case;  // deliverable, slot

std::vector<std::string> AllFiles() {
  std::vector<std::string> out;
  for (const Deliverable& d : Deliverables()) out.push_back(d.file);
  return out;
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return std::get<0>(info.param) + (std::get<1>(info.param) == 0 ? "_ProcessingSlot" : "_UISlot");
}

class Automation : public testing::TestWithParam<Case> {};

}  // namespace

TEST_P(Automation, TheOutputGainActsOnTheVeryNextBlock) {
  const std::string file = std::get<0>(GetParam());
  const unsigned slot = std::get<1>(GetParam());
  Instance i(Find(file));
  ASSERT_NE(i.core, nullptr);
  const std::map<std::string, uint32_t> params = i.Parameters();
  ASSERT_EQ(params.count("Gain Output Locked"), 1u);
  const uint32_t gain = params.at("Gain Output Locked");

  double phase = 0;
  auto block = [&] {
    std::vector<std::vector<float>> audio(2, std::vector<float>(kFrames));
    for (unsigned k = 0; k < kFrames; ++k, phase += 2.0 * M_PI * 997.0 / 48000.0)
      audio[0][k] = audio[1][k] = float(0.25 * std::sin(phase));
    i.Process(audio);
    return TailLevel(audio);
  };
  double level = 0;
  for (int k = 0; k < 40; ++k) level = block();
  ASSERT_GT(level, -40.0) << "the deliverable passes the tone";

  const struct {
    float dB;
    double change;  // expected change of the next block's level
  } steps[] = {{-24.0f, -24.0}, {0.0f, +24.0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.dB);
    ASSERT_EQ(i.Set(gain, s.dB, slot), kPluginDone);
    const double next = block();
    EXPECT_NEAR(next - level, s.change, 1.5) << "the block right after the change";
    level = next;
  }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Automation, testing::Combine(testing::ValuesIn(AllFiles()), testing::Values(0u, 1u)),
                         CaseName);
