#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "dsp/element/ChannelConfig.h"

using namespace DSP;

// The roles of the product's surround layouts, channel by channel.
TEST(ChannelRole, SurroundLayoutsNameEveryChannel) {
  struct Case {
    ChannelConfig config;
    std::vector<uint32_t> roles;
  } cases[] = {
      {kChannelConfigMono, {kChannelRoleMono}},
      {kChannelConfigStereo, {kChannelRoleLeft, kChannelRoleRight}},
      {kChannelConfigMidSide, {kChannelRoleMid, kChannelRoleSide}},
      {3, {kChannelRoleLeft, kChannelRoleRight, kChannelRoleCentre}},
      {4, {kChannelRoleLeft, kChannelRoleRight, kChannelRoleLeftRear, kChannelRoleRightRear}},
      {5, {kChannelRoleLeft, kChannelRoleRight, kChannelRoleCentre, kChannelRoleLeftSurround, kChannelRoleRightSurround}},
      {6,
       {kChannelRoleLeft, kChannelRoleRight, kChannelRoleCentre, kChannelRoleLFE, kChannelRoleLeftSurround,
        kChannelRoleRightSurround}},
      {9,
       {kChannelRoleLeft, kChannelRoleRight, kChannelRoleCentre, kChannelRoleLFE, kChannelRoleLeftSurround,
        kChannelRoleRightSurround, kChannelRoleLeftRear, kChannelRoleRightRear}},
      {37,
       {kChannelRoleLeft, kChannelRoleCentre, kChannelRoleRight, kChannelRoleLeftSurround, kChannelRoleRightSurround,
        kChannelRoleLFE}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.roles.size(), GetChannelCount(c.config)) << c.config;
    for (unsigned ch = 0; ch < c.roles.size(); ++ch)
      EXPECT_EQ(c.roles[ch], ChannelRole(c.config, ch)) << GetChannelConfigName(c.config).StdString() << " " << ch;
    EXPECT_EQ(uint32_t(kChannelRoleNone), ChannelRole(c.config, unsigned(c.roles.size())));
  }
}

// Every named layout gives each channel a role of its own, at most one LFE,
// and the discrete layouts count every channel as a front channel.
TEST(ChannelRole, NamedLayoutsAreDistinctAndDiscreteOnesFront) {
  for (ChannelConfig config : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 34u, 35u, 36u, 37u, 38u}) {
    std::set<uint32_t> seen;
    for (unsigned ch = 0; ch < GetChannelCount(config); ++ch) {
      const uint32_t role = ChannelRole(config, ch);
      EXPECT_NE(uint32_t(kChannelRoleNone), role) << config << " " << ch;
      EXPECT_TRUE(seen.insert(role).second) << config << " " << ch;
    }
  }
  for (ChannelConfig config = kChannelConfigFirstDiscrete; config <= kChannelConfigLastDiscrete; ++config)
    for (unsigned ch = 0; ch < GetChannelCount(config); ++ch) EXPECT_TRUE(IsFrontChannelRole(ChannelRole(config, ch)));
  EXPECT_EQ(uint32_t(kChannelRoleNone), ChannelRole(kChannelConfigInvalid, 0));
  for (uint32_t role : {kChannelRoleLFE, kChannelRoleLeftSurround, kChannelRoleRightRear, kChannelRoleMid, kChannelRoleNone})
    EXPECT_FALSE(IsFrontChannelRole(role)) << role;
  for (uint32_t role : {kChannelRoleMono, kChannelRoleLeft, kChannelRoleRight, kChannelRoleCentre, kChannelRoleLeftCentre,
                        kChannelRoleRightCentre})
    EXPECT_TRUE(IsFrontChannelRole(role)) << role;
}
