#pragma once

#include <cstdint>

#include "TsBase/Util/String.h"

namespace DSP {

// Channel layout an element is built for. Values 11..32 are the discrete
// layouts of 3..24 channels; 33 is "no layout".
typedef uint32_t ChannelConfig;

enum : ChannelConfig {
  kChannelConfigMono = 0,
  kChannelConfigStereo = 1,
  kChannelConfigMidSide = 2,
  kChannelConfigFirstDiscrete = 11,
  kChannelConfigLastDiscrete = 32,
  kChannelConfigInvalid = 33,
};

unsigned GetChannelCount(ChannelConfig config);
bool IsDiscreteChannelConfig(ChannelConfig config);
ChannelConfig ChannelConfigForChannelCount(unsigned count);
// Display text of a layout ("Stereo", "6->6", "?").
String GetChannelConfigName(ChannelConfig config);

// What a channel of a layout carries.
enum ChannelRoleCode : uint32_t {
  kChannelRoleNone = 0,
  kChannelRoleMono = 1,
  kChannelRoleMid = 2,
  kChannelRoleSide = 3,
  kChannelRoleLeft = 4,
  kChannelRoleRight = 5,
  kChannelRoleCentre = 6,
  kChannelRoleLFE = 7,
  kChannelRoleLeftSurround = 8,
  kChannelRoleRightSurround = 9,
  kChannelRoleLeftRear = 10,
  kChannelRoleRightRear = 11,
  kChannelRoleLeftCentre = 12,
  kChannelRoleRightCentre = 13,
};

// Role of a channel of a layout: the discrete layouts carry kChannelRoleMono
// on every channel; kChannelRoleNone beyond the layout or for an invalid one.
uint32_t ChannelRole(ChannelConfig config, unsigned channel);
// Mono, left, right, centre and the two centre-side channels.
bool IsFrontChannelRole(uint32_t role);

}  // namespace DSP
