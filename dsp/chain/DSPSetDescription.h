#pragma once

#include <map>
#include <vector>

#include <boost/variant.hpp>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "dsp/chain/DSPRegistry.h"

namespace DSP {

struct BoolParamConfig {
  String ID;
  checked_value<String> Units;
  std::vector<String> ChildParamIDs;
  // "Alias": a second name the composite answers for this parameter (not saved).
  checked_value<String> Alias;
  checked_value<bool> Serialize;
  checked_value<bool> SerializeToConfig;
  checked_value<bool> GlobalBypass;
  bool Default = false;
};

struct FloatParamConfig {
  String ID;
  checked_value<String> Units;
  std::vector<String> ChildParamIDs;
  // "Alias": a second name the composite answers for this parameter (not saved).
  checked_value<String> Alias;
  checked_value<bool> Invert;
  checked_value<bool> Serialize;
  checked_value<bool> SerializeToConfig;
  float Default = 0.0f;
  checked_value<value_range<float>> Range;
  checked_value<String> ControlType;
};

struct EnumValueConfig {
  String Caption;
  checked_value<String> ChildCaption;
};

struct EnumParamConfig {
  String ID;
  checked_value<String> Units;
  std::vector<String> ChildParamIDs;
  // "Alias": a second name the composite answers for this parameter (not saved).
  checked_value<String> Alias;
  checked_value<bool> Serialize;
  checked_value<bool> SerializeToConfig;
  checked_value<int> Default;
  checked_value<unsigned> Min;
  checked_value<unsigned> Max;
  std::vector<EnumValueConfig> Values;
};

// 0 bool, 1 float, 2 enum.
typedef boost::variant<BoolParamConfig, FloatParamConfig, EnumParamConfig> ParamConfig;

// The plain-value record of one composite element.
struct ElementDescription {
  struct Child {
    String Name;
    std::map<String, ParamConfig> Params;
    DSPConstructor Constructor;
    std::map<String, String> ChildParamMap;
  };

  String Name;
  std::vector<Child> Children;
  checked_value<bool> HasBypass;
  checked_value<bool> HasSoloMute;
  checked_value<bool> HasAutoGain;
  checked_value<bool> IsPreChain;
  checked_value<bool> IsPostChain;
  checked_value<bool> IsPluginElement;
  checked_value<unsigned> NumBands;
  String PluginIdentity;
  // Set by a plug-in's transform, never read from the file: the description
  // is one the plug-in keeps, and the one of its global element. (A hosted
  // plug-in's composite is IsPluginElement.)
  bool KeptByPlugin = false;
  bool IsGlobalElement = false;
  // Set by the DSP set from its registry, never read from the file: how the
  // module's older stored settings are read.
  StateUpgrade Upgrade;
};

// Reads a "TsDSPSet-1" description. Never throws: unreadable text, a missing
// root or a root of another name give an empty list.
std::vector<ElementDescription> readDSPSetDescription(const char* text);

}  // namespace DSP
