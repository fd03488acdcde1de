#include "dsp/element/ElementStateBlock.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "dsp/element/Element.h"

namespace DSP {

namespace {

bool Saved(const ElementParamHandle& h) {
  return GetHandleAttributes(h).GetSerializeMode() == ParamAttributes::kSaveWithState;
}

unsigned FieldsSize(Element& element) {
  unsigned size = 0;
  for (const auto& entry : element.GetParamMap()) size += GetStateParamSize(entry);
  return size;
}

template <typename T>
void Put(uint8_t* at, T v) {
  std::memcpy(at, &v, sizeof(T));
}
template <typename T>
T Take(const uint8_t* at) {
  T v;
  std::memcpy(&v, at, sizeof(T));
  return v;
}

bool WriteBlock(Element& element, array_ref<uint8_t> range, bool defaults) {
  size_t p = 0;
  for (const auto& entry : element.GetParamMap()) {
    if (!Saved(entry.second)) continue;
    const unsigned size = GetStateParamSize(entry);
    if (p + size > range.size()) return false;
    switch (entry.second.which()) {
      case kParamFloat: {
        const auto& h = boost::get<ElementParam<float>>(entry.second);
        Put<float>(range.data + p, defaults ? h.GetDefault() : h.GetValue(kUIThread));
        break;
      }
      case kParamBool: {
        const auto& h = boost::get<ElementParam<bool>>(entry.second);
        range.data[p] = (defaults ? h.GetDefault() : h.GetValue(kUIThread)) ? 1 : 0;
        break;
      }
      case kParamEnum: {
        const auto& h = boost::get<ElementParamEnum>(entry.second);
        Put<uint32_t>(range.data + p, defaults ? h.GetDefault() : h.GetValue(kUIThread));
        break;
      }
    }
    p += size;
  }
  const unsigned n = defaults ? element.GetDefaultExtraBytesSize() : element.GetExtraBytesSize();
  if (p + 4 > range.size()) return false;
  Put<uint32_t>(range.data + p, n);
  if (p + 4 + n > range.size()) return false;
  if (n) {
    if (defaults) element.GetDefaultExtraBytes(range.data + p + 4);
    else element.GetExtraBytes(range.data + p + 4);
  }
  return p + 4 + n == range.size();
}

// Checks that the range is exactly one block; gives the extra-byte count.
bool WellFormed(Element& element, array_ref<const uint8_t> range, uint32_t& extra) {
  const size_t fields = FieldsSize(element);
  if (range.size() < fields + 4) return false;
  extra = Take<uint32_t>(range.data + fields);
  return range.size() - fields - 4 == extra;
}

}  // namespace

unsigned GetStateParamSize(const ElementParamMap::value_type& entry) {
  if (!Saved(entry.second)) return 0;
  return entry.second.which() == kParamBool ? 1u : 4u;
}

bool IsStateParam(const ElementParamMap::value_type& entry) { return Saved(entry.second); }

unsigned GetStateBlockSize(Element& element) { return FieldsSize(element) + 4 + element.GetExtraBytesSize(); }

unsigned GetDefaultStateBlockSize(Element& element) {
  return FieldsSize(element) + 4 + element.GetDefaultExtraBytesSize();
}

bool WriteStateBlock(Element& element, array_ref<uint8_t> range) { return WriteBlock(element, range, false); }

bool WriteDefaultStateBlock(Element& element, array_ref<uint8_t> range) { return WriteBlock(element, range, true); }

bool ReadStateBlock(Element& element, array_ref<const uint8_t> range) {
  uint32_t extra = 0;
  if (!WellFormed(element, range, extra)) return false;
  const ParamValueSource source(kSourceStateBlock, kUIThread);
  element.BeginParamChanges();
  try {
    size_t p = 0;
    for (const auto& entry : element.GetParamMap()) {
      if (!Saved(entry.second)) continue;
      switch (entry.second.which()) {
        case kParamFloat:
          boost::get<ElementParam<float>>(entry.second).SetValue(kUIThread, Take<float>(range.data + p), source);
          break;
        case kParamBool:
          boost::get<ElementParam<bool>>(entry.second).SetValue(kUIThread, range.data[p] != 0, source);
          break;
        case kParamEnum:
          boost::get<ElementParamEnum>(entry.second).SetValue(kUIThread, Take<uint32_t>(range.data + p), source);
          break;
      }
      p += GetStateParamSize(entry);
    }
    if (extra) element.SetExtraBytes(range.data + p + 4, extra);
  } catch (...) {
    element.EndParamChanges();
    throw;
  }
  element.EndParamChanges();
  return true;
}

std::pair<bool, bool> CompareStateBlock(Element& element, array_ref<const uint8_t> range, float tolerance) {
  uint32_t extra = 0;
  if (!WellFormed(element, range, extra)) return {false, false};
  bool equal = true;
  size_t p = 0;
  for (const auto& entry : element.GetParamMap()) {
    if (!Saved(entry.second)) continue;
    switch (entry.second.which()) {
      case kParamFloat: {
        const float current = boost::get<ElementParam<float>>(entry.second).GetValue(kUIThread);
        if (!(std::fabs(current - Take<float>(range.data + p)) <= tolerance)) equal = false;
        break;
      }
      case kParamBool:
        if (boost::get<ElementParam<bool>>(entry.second).GetValue(kUIThread) != (range.data[p] != 0)) equal = false;
        break;
      case kParamEnum:
        if (boost::get<ElementParamEnum>(entry.second).GetValue(kUIThread) != Take<uint32_t>(range.data + p))
          equal = false;
        break;
    }
    p += GetStateParamSize(entry);
  }
  return {equal, true};
}

String MakeConfigParamKey(const String& elementKey, const String& paramName, const String& typeWord) {
  return String("%1.%2.%3.%4").Arg(String("Params")).Arg(elementKey).Arg(typeWord).Arg(paramName)
      .Replace('/', '-')
      .Replace('\\', '-');
}

namespace {

bool InConfig(const ElementParamHandle& h) {
  return GetHandleAttributes(h).GetSerializeMode() == ParamAttributes::kSaveToConfig;
}

}  // namespace

void StoreConfigParams(const String& elementKey, Element& element, Util::ConfigFile& config) {
  for (const auto& entry : element.GetParamMap()) {
    if (!InConfig(entry.second)) continue;
    switch (entry.second.which()) {
      case kParamFloat:
        config.SetFloat(MakeConfigParamKey(elementKey, entry.first, "Float"),
                        boost::get<ElementParam<float>>(entry.second).GetValue(kUIThread));
        break;
      case kParamBool:
        config.SetBool(MakeConfigParamKey(elementKey, entry.first, "Bool"),
                       boost::get<ElementParam<bool>>(entry.second).GetValue(kUIThread));
        break;
      case kParamEnum:
        config.SetInt(MakeConfigParamKey(elementKey, entry.first, "Enum"),
                      static_cast<int>(boost::get<ElementParamEnum>(entry.second).GetValue(kUIThread)));
        break;
    }
  }
}

void LoadConfigParams(const String& elementKey, Element& element, Util::ConfigFile& config) {
  const ParamValueSource source(kSourceOrdinary, kUIThread);
  for (const auto& entry : element.GetParamMap()) {
    if (!InConfig(entry.second)) continue;
    switch (entry.second.which()) {
      case kParamFloat: {
        const auto& h = boost::get<ElementParam<float>>(entry.second);
        h.SetValue(kUIThread, config.GetFloat(MakeConfigParamKey(elementKey, entry.first, "Float"), h.GetDefault()),
                   source);
        break;
      }
      case kParamBool: {
        const auto& h = boost::get<ElementParam<bool>>(entry.second);
        h.SetValue(kUIThread, config.GetBool(MakeConfigParamKey(elementKey, entry.first, "Bool"), h.GetDefault()),
                   source);
        break;
      }
      case kParamEnum: {
        const auto& h = boost::get<ElementParamEnum>(entry.second);
        const int v = config.GetInt(MakeConfigParamKey(elementKey, entry.first, "Enum"),
                                    static_cast<int>(h.GetDefault()));
        h.SetValue(kUIThread, static_cast<unsigned>(v), source);
        break;
      }
    }
  }
}

std::vector<ConfigParamValue> GetConfigParamValues(Element& element) {
  std::vector<ConfigParamValue> values;
  for (const auto& entry : element.GetParamMap()) {
    if (!InConfig(entry.second)) continue;
    ConfigParamValue v;
    v.name = entry.first;
    v.kind = entry.second.which();
    switch (v.kind) {
      case kParamFloat:
        v.floatValue = boost::get<ElementParam<float>>(entry.second).GetValue(kUIThread);
        break;
      case kParamBool:
        v.boolValue = boost::get<ElementParam<bool>>(entry.second).GetValue(kUIThread);
        break;
      case kParamEnum:
        v.enumValue = boost::get<ElementParamEnum>(entry.second).GetValue(kUIThread);
        break;
      default:
        continue;
    }
    values.push_back(v);
  }
  return values;
}

void SetConfigParamValues(Element& element, const std::vector<ConfigParamValue>& values) {
  const ParamValueSource source(kSourceOrdinary, kUIThread);
  const ElementParamMap& params = element.GetParamMap();
  for (const ConfigParamValue& v : values) {
    const auto it = params.find(v.name);
    if (it == params.end() || !InConfig(it->second) || it->second.which() != v.kind) continue;
    switch (v.kind) {
      case kParamFloat:
        boost::get<ElementParam<float>>(it->second).SetValue(kUIThread, v.floatValue, source);
        break;
      case kParamBool:
        boost::get<ElementParam<bool>>(it->second).SetValue(kUIThread, v.boolValue, source);
        break;
      case kParamEnum:
        boost::get<ElementParamEnum>(it->second).SetValue(kUIThread, v.enumValue, source);
        break;
      default:
        break;
    }
  }
}

}  // namespace DSP
