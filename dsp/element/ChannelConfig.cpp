#include "dsp/element/ChannelConfig.h"

namespace DSP {

namespace {

struct LayoutInfo {
  unsigned channels;
  const char* name;
};

// Values 0..10 and 33..38; the discrete run 11..32 is computed.
const LayoutInfo kNamed[] = {
    {1, "Mono"}, {2, "Stereo"}, {2, "Mid-Side"}, {3, "LRC"},      {4, "Quad"},     {5, "5.0"},
    {6, "5.1"},  {7, "7.0"},    {7, "7.0 SDDS"}, {8, "7.1"},      {8, "7.1 SDDS"},
};
const LayoutInfo kLate[] = {
    {0, "?"}, {3, "LCR"}, {6, "5.1"}, {6, "5.1 DTS"}, {6, "5.1 FILM"}, {8, "7.1 DTS"},
};

}  // namespace

unsigned GetChannelCount(ChannelConfig config) {
  if (config <= 10) return kNamed[config].channels;
  if (IsDiscreteChannelConfig(config)) return config - 8;
  if (config <= 38) return kLate[config - 33].channels;
  return 0;
}

bool IsDiscreteChannelConfig(ChannelConfig config) {
  return config >= kChannelConfigFirstDiscrete && config <= kChannelConfigLastDiscrete;
}

ChannelConfig ChannelConfigForChannelCount(unsigned count) {
  if (count == 1) return kChannelConfigMono;
  if (count == 2) return kChannelConfigStereo;
  if (count >= 3 && count <= 7) return count;
  if (count == 8) return 9;
  if (count >= 9 && count <= 24) return count + 8;
  return kChannelConfigInvalid;
}

String GetChannelConfigName(ChannelConfig config) {
  if (config <= 10) return String(kNamed[config].name);
  if (IsDiscreteChannelConfig(config)) {
    const unsigned n = config - 8;
    return String("%1->%1").Arg(n).Arg(n);
  }
  if (config <= 38) return String(kLate[config - 33].name);
  return String("?");
}

}  // namespace DSP
