// Every deliverable at its defaults, driven through its entry only: the
// output does not depend on how the host cuts the programme into blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "HostSupport.h"

using namespace HostTest;

namespace {

typedef std::tuple<std::string, float> Case;  // deliverable, rate

class BlockSizes : public testing::TestWithParam<Case> {};

// Plays `audio` through the instance in place, the blocks' lengths taken
// from `lengths` in turn.
void Play(Instance& instance, Audio& audio, const std::vector<unsigned>& lengths) {
  const size_t frames = audio[0].size();
  size_t at = 0;
  for (size_t k = 0; at < frames; ++k) {
    const unsigned n = unsigned(std::min<size_t>(lengths[k % lengths.size()], frames - at));
    float* ch[2] = {audio[0].data() + at, audio[1].data() + at};
    PluginProcessBlock b{};
    b.frames = n;
    b.channels = ch;
    b.transport = instance.blockTransport;
    ASSERT_EQ(instance.Call(22, 0, &b), kPluginDone);
    at += n;
  }
}

}  // namespace

// Loud bursts over the ceiling, quiet stretches and two seconds of digital
// silence (long enough for the envelopes to come to rest), in blocks of 512
// against blocks of one sample to the largest a host sends, at 48 and
// 192 kHz: the same bits.
TEST_P(BlockSizes, OutputDoesNotDependOnTheHostsBlocks) {
  const float rate = std::get<1>(GetParam());
  Instance even(Load(std::get<0>(GetParam())), rate), odd(Load(std::get<0>(GetParam())), rate);
  ASSERT_TRUE(even.core && odd.core);
  const size_t frames = size_t(5.0f * rate);
  Audio a(2, std::vector<float>(frames, 0.0f));
  std::mt19937 random(5);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  for (unsigned c = 0; c < 2; ++c)
    for (size_t i = 0; i < frames; ++i) {
      const double t = double(i) / rate;
      const float level = t < 1.0 ? 0.9f : t < 2.0 ? 0.05f : t < 4.0 ? 0.0f : 0.7f;
      a[c][i] = level * (0.5f * noise(random) + 0.5f * float(std::sin(6.2831853 * 180.0 * t + c)));
    }
  Audio b = a;
  const Audio input = a;
  Play(even, a, {512});
  Play(odd, b, {1, 37, 4096, 7, 8192, 300, 2, 1023});
  for (unsigned c = 0; c < 2; ++c) {
    size_t differ = 0, first = frames;
    for (size_t i = 0; i < frames; ++i)
      if (std::memcmp(&a[c][i], &b[c][i], sizeof(float)) != 0) {
        ++differ;
        first = std::min(first, i);
      }
    EXPECT_EQ(differ, 0u) << "channel " << c << ", first at " << first;
  }
  size_t changed = 0;
  for (unsigned c = 0; c < 2; ++c)
    for (size_t i = 0; i < frames; ++i) changed += a[c][i] != input[c][i];
  RecordProperty("changed_samples", std::to_string(changed));
}

INSTANTIATE_TEST_SUITE_P(Deliverables, BlockSizes,
                         testing::Combine(testing::ValuesIn(DeliverableNames()), testing::Values(48000.0f, 192000.0f)),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::get<0>(info.param) + "_" + std::to_string(int(std::get<1>(info.param)));
                         });
