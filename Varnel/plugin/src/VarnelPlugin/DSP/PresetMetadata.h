#pragma once

#include <memory>

#include "dsp/chain/PresetDSPInterface.h"
#include "dsp/chain/PresetMetadata.h"

namespace DSP {
inline namespace VarnelPlugin {
class DSPSet;
}
}  // namespace DSP

namespace Preset {
inline namespace VarnelPlugin {

// The metering plug-in's two preset categories, in order.
extern const char* const kCategoryNames[2];

// Which parameters and element states of the metering set a preset carries,
// and under which category. Built once from the set's nine elements; holds
// names only, so it stays valid across rebuilds of the elements.
class PresetMetadata : public PresetMetadataBase {
 public:
  explicit PresetMetadata(DSP::DSPSet* set);

  bool isParamCovered(const String& element, const String& param) const { return hasParamCategory(element, param); }
  bool isElementCovered(const String& element) const { return hasElementCategory(element); }
};

// The bridge from preset code to the metering set: its nine elements by the
// names they were built under, read from the set at each call, so a rebuild
// of the set is seen at once.
class PresetDSPSetInterface : public PresetDSPInterfaceBase {
 public:
  PresetDSPSetInterface(DSP::DSPSet* set, PresetMetadataBase* metadata);
  PresetElementTable GetElementTable() override;

 private:
  DSP::DSPSet* set_;
};

}  // namespace VarnelPlugin
}  // namespace Preset
