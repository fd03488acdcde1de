/*
 * Holds one preset as plain values, independent of the document format. Parameter records are
 * keyed by element and parameter, state bytes by element name, and both name their category, which
 * must be a key of the categories map for the record to be written. Each parameter record also
 * carries a handle to the element's parameter, which supplies the default and the range.
 */
#pragma once

#include <boost/optional.hpp>
#include <boost/variant.hpp>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "TsBase/Util/String.h"
#include "dsp/chain/PresetMetadata.h"
#include "dsp/element/ElementParam.h"

namespace Preset {

struct FloatParamRecord {
  float value = 0.0f;
  // Set for defaults as well as for values read or set, so it does not mean that the value differs
  // from the default.
  bool changed = false;
  float start = 0.0f;
  float end = 0.0f;
  String category;
  boost::optional<int> sliderID;
  boost::optional<int> secondBinding;
  int scale = 0;
  DSP::ElementParam<float> handle;
};

struct BoolParamRecord {
  bool value = false;
  bool changed = false;
  String category;
  boost::optional<int> firstBinding;
  boost::optional<int> checkboxID;
  bool invert = false;
  DSP::ElementParam<bool> handle;
};

struct UIntParamRecord {
  uint32_t value = 0;
  bool changed = false;
  String category;
  boost::optional<int> firstBinding;
  boost::optional<int> secondBinding;
  DSP::ElementParamEnum handle;
};

typedef boost::variant<FloatParamRecord, BoolParamRecord, UIntParamRecord> ParamRecord;

struct ExtraBytesRecord {
  std::vector<uint8_t> bytes;
  String category;
};

struct PresetSlider {
  String name;
  int id = 0;
  int scale = 0;
  float min = 0.0f;
  float max = 0.0f;
  float defaultValue = 0.0f;
  float value = 0.0f;
  float storedValue = 0.0f;  // the one written
  bool biDirectional = false;
  std::vector<std::pair<int, int>> links;
};

struct PresetCheckBox {
  String name;
  int id = 0;
  bool value = false;
  bool storedValue = false;  // the one written
  std::vector<std::pair<int, int>> links;
};

// The content of one preset.
struct PresetData {
  std::map<ParamKey, ParamRecord> params;
  std::map<String, ExtraBytesRecord> extraBytes;
  std::map<String, bool> categories;
  std::vector<PresetSlider> sliders;
  std::vector<PresetCheckBox> checkBoxes;
};

// The category of a record, whatever its type.
const String& GetRecordCategory(const ParamRecord& record);
// Clears the bindings of a record (and start, end and scale of a float).
void ClearBindings(ParamRecord& record);

}  // namespace Preset
