#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "TsBase/Util/ArrayRef.h"
#include "TsBase/Util/String.h"
#include "dsp/element/ElementParam.h"

namespace Util {
class ConfigFile;
}

namespace DSP {

class Element;

// The flat state block: every parameter saved with the state, in name order
// (float and enum 4 bytes, bool 1 byte, native byte order), then a 4-byte
// extra-byte count and the extra bytes.
unsigned GetStateBlockSize(Element& element);
unsigned GetDefaultStateBlockSize(Element& element);
// True when the block filled the range exactly.
bool WriteStateBlock(Element& element, array_ref<uint8_t> range);
bool WriteDefaultStateBlock(Element& element, array_ref<uint8_t> range);
// A range that is not exactly one block for this element's parameters is
// refused before anything is applied.
bool ReadStateBlock(Element& element, array_ref<const uint8_t> range);
// (equal, well-formed)
std::pair<bool, bool> CompareStateBlock(Element& element, array_ref<const uint8_t> range, float tolerance);
unsigned GetStateParamSize(const ElementParamMap::value_type& entry);
bool IsStateParam(const ElementParamMap::value_type& entry);

// Parameters kept in the preferences store (serialize mode 1).
void StoreConfigParams(const String& elementKey, Element& element, Util::ConfigFile& config);
void LoadConfigParams(const String& elementKey, Element& element, Util::ConfigFile& config);
// The values of those parameters as the element holds them now, to give an
// element made in its place (a set rebuilt for another rate makes its
// elements anew, at their defaults). Given values that name no parameter of
// the element's kind are passed over.
struct ConfigParamValue {
  String name;
  int kind = kParamFloat;  // kParamFloat, kParamBool or kParamEnum
  float floatValue = 0.0f;
  bool boolValue = false;
  unsigned enumValue = 0;
};
std::vector<ConfigParamValue> GetConfigParamValues(Element& element);
void SetConfigParamValues(Element& element, const std::vector<ConfigParamValue>& values);
// "Params.<element key>.<type word>.<name>" with '/' and '\' turned into '-'.
String MakeConfigParamKey(const String& elementKey, const String& paramName, const String& typeWord);

}  // namespace DSP
