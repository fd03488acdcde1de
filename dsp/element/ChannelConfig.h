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

}  // namespace DSP
