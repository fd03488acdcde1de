#include <gtest/gtest.h>

#include "Vodove/Hosting/tests/FakePlugin.h"

namespace hosting_test {
std::atomic<int> FakePlugin::alive{0};
}

namespace {

using hosting_test::FakePlugin;
using Vodove::TransportInfo;

TransportInfo running(checked_value<uint32_t> r) {
  TransportInfo t;
  t.running = r;
  t.position = uint64_t(1234);
  return t;
}

TEST(Plugin, TransportChangesReset) {
  struct Case {
    const char* what;
    bool resetOnStop;
    std::vector<checked_value<uint32_t>> sequence;
    int resets;
  };
  const checked_value<uint32_t> unset;
  const std::vector<Case> cases = {
      {"first block, running set", true, {1u}, 1},
      {"first block, running unset", true, {unset}, 0},
      {"same value repeated", true, {0u, 0u, 0u}, 1},
      {"start and stop", true, {0u, 1u, 0u}, 3},
      {"stop kept without reset on stop", false, {1u, 0u}, 1},
      {"start still resets without reset on stop", false, {0u, 1u}, 2},
      {"set to unset", false, {1u, unset}, 2},
      {"other values", false, {2u, 0u}, 2},
  };
  for (const Case& c : cases) {
    FakePlugin p;
    p.setResetOnStop(c.resetOnStop);
    for (const checked_value<uint32_t>& r : c.sequence) p.process(running(r));
    EXPECT_EQ(p.resets, c.resets) << c.what;
    EXPECT_EQ(p.lastTransport.position.get(), 1234u) << c.what;
  }
}

TEST(Plugin, ChannelCountsFollowTheElementModel) {
  const std::vector<std::pair<DSP::ChannelConfig, uint32_t>> cases = {
      {0, 1}, {1, 2}, {2, 2}, {8, 7}, {10, 8}, {11, 3}, {15, 7}, {32, 24}, {33, 0}, {34, 3}, {38, 8}, {40, 0}};
  for (const auto& c : cases) EXPECT_EQ(FakePlugin(c.first).getNumChannels(), c.second) << c.first;
}

}  // namespace
