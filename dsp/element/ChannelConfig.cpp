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

// Roles by layout value, for 0..10 and 33..38.
const uint8_t kRolesNamed[11][8] = {
    {1},                          // Mono
    {4, 5},                       // Stereo
    {2, 3},                       // Mid-Side
    {4, 5, 6},                    // LRC
    {4, 5, 10, 11},               // Quad
    {4, 5, 6, 8, 9},              // 5.0
    {4, 5, 6, 7, 8, 9},           // 5.1
    {4, 5, 6, 8, 9, 10, 11},      // 7.0
    {4, 12, 6, 13, 5, 8, 9},      // 7.0 SDDS
    {4, 5, 6, 7, 8, 9, 10, 11},   // 7.1
    {4, 12, 6, 13, 5, 8, 9, 7},   // 7.1 SDDS
};
const uint8_t kRolesLate[6][8] = {
    {},                          // invalid
    {4, 6, 5},                   // LCR
    {4, 6, 5, 7, 8, 9},          // 5.1 (L C R LFE Ls Rs)
    {4, 5, 8, 9, 6, 7},          // 5.1 DTS
    {4, 6, 5, 8, 9, 7},          // 5.1 FILM
    {4, 6, 5, 8, 10, 9, 11, 7},  // 7.1 DTS
};

}  // namespace

uint32_t ChannelRole(ChannelConfig config, unsigned channel) {
  if (channel >= GetChannelCount(config)) return kChannelRoleNone;
  if (config <= 10) return kRolesNamed[config][channel];
  if (IsDiscreteChannelConfig(config)) return kChannelRoleMono;
  if (config <= 38) return kRolesLate[config - 33][channel];
  return kChannelRoleNone;
}

bool IsFrontChannelRole(uint32_t role) {
  return role == kChannelRoleMono || role == kChannelRoleLeft || role == kChannelRoleRight ||
         role == kChannelRoleCentre || role == kChannelRoleLeftCentre || role == kChannelRoleRightCentre;
}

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
