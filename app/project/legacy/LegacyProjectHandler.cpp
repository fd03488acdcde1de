#include "app/project/legacy/LegacyProjectHandler.h"

#include <cstring>
#include <exception>
#include <limits>

#include "TsBase/Util/Exception.h"
#include "Vodove/Hosting/PluginID.h"
#include "Vodove/Hosting/PluginManager.h"
#include "app/engine/TavroDSP.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/ElementChainManager.h"
#include "dsp/chain/TavroElementChainManager.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementStateBlock.h"
#include "dsp/element/ElementStateDictionary.h"

namespace TavroApp {

namespace {

typedef std::vector<uint8_t> Bytes;

const char* const kChainName = "ElementChain";

// Numbers inside the blobs are in the host's byte order.
bool ReadU32(const Bytes& bytes, uint64_t at, uint32_t& value) {
  if (at > bytes.size() || bytes.size() - at < 4) return false;
  std::memcpy(&value, bytes.data() + at, 4);
  return true;
}

void WriteU32(Bytes& bytes, uint64_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

bool FitsU32(int64_t value) { return value >= 0 && value <= int64_t(std::numeric_limits<uint32_t>::max()); }

Bytes ToBytes(const String& text) { return Bytes(text.CStr(), text.CStr() + text.Length()); }

String ToText(const Bytes& bytes) {
  return String(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
}

// "%1%2": a module's parameter inside the chain element; "%1%2: %3": that of
// its auxiliary instance.
String ChainKey(const char* module, const String& param) { return String("%1%2").Arg(module).Arg(param); }
String AuxKey(const char* module, const String& param) {
  return String("%1%2: %3").Arg(module).Arg("Aux").Arg(param);
}

typedef unsigned (*WalkSize)(const DSP::ElementParamMap::value_type& entry);

unsigned StoredSize(const DSP::ElementParamMap::value_type& entry) { return DSP::GetStateParamSize(entry); }

bool HasAutoGainEnable(const String& key) { return key.Find("Auto Gain Enable", 0, true).valid(); }

bool IsAltSoloQ(const String& key) {
  for (const char* module : {"Equalizer", "Post Equalizer", "Dynamic EQ"})
    if (key == ChainKey(module, String("Alt Solo Q"))) return true;
  return false;
}

// Walks the element blocks of a legacy binary state, in element-map order,
// to the block of `name`: its start (at its length field) and its element.
// False when the map has no such element or a block before it leaves the
// blob.
bool FindBlock(const Bytes& state, const DSP::ElementMap& elements, const String& name, uint64_t& start,
               DSP::Element*& element) {
  uint64_t cursor = 0;
  for (const auto& entry : elements) {
    uint32_t length = 0;
    if (!ReadU32(state, cursor, length)) return false;
    if (entry.first == name) {
      start = cursor;
      element = entry.second.get();
      return element != nullptr;
    }
    cursor += 4 + uint64_t(length);
  }
  return false;
}

// The end of the values of a block whose values begin at `cursor`.
uint64_t SkipValues(const DSP::Element& element, uint64_t cursor, WalkSize size) {
  for (const auto& entry : element.GetParamMap()) cursor += size(entry);
  return cursor;
}

// The extra bytes of the block whose values begin at `values`: their start
// and count, all inside the blob.
bool FindExtra(const Bytes& state, const DSP::Element& element, uint64_t values, uint64_t& extraStart,
               uint32_t& extraLength) {
  const uint64_t at = SkipValues(element, values, StoredSize);
  if (!ReadU32(state, at, extraLength)) return false;
  extraStart = at + 4;
  return extraStart + extraLength <= state.size();
}

bool Contains(const std::vector<const char*>& keys, const String& key) {
  for (const char* k : keys)
    if (key == k) return true;
  return false;
}

// The values a "6.00" state holds that the current version no longer keeps
// in projects, per element. Such a value is in the old block only where the
// live element has the key and does not keep it in state: a key the live
// element still keeps is part of its current layout and is read as it
// stands, and a key it lacks is never met by a walk over its parameter map.
struct DropRule {
  std::vector<const char*> fourBytes;
  std::vector<const char*> oneByte;
  bool chainAltSoloQ;
  bool autoGain;
};

const DropRule* DropRuleFor(const String& name) {
  static const DropRule spectrum{{"Spectrum Average Window Size", "Spectrum Type", "Spectrum Peak Hold Time",
                                  "Spectrum Window Size", "Spectrum Overlap", "Spectrum Window Type",
                                  "Spectrum Display Mode"},
                                 {"Spectrum Fill", "Spectrum Show Peak Hold", "Musical Units", "Enable EQ Spectrum"},
                                 false,
                                 false};
  static const DropRule chain{{}, {}, true, true};
  static const DropRule streamer{{"Vectorscope Detection Method"}, {}, false, false};
  static const DropRule meter{{"Display Type", "LUFS Scale Type", "LUFS Target Type", "K-System Scale Type",
                               "Peak/RMS Scale Type", "Meter Source", "Peak Hold Time", "RMS Time", "Readout Type",
                               "RMS Standard"},
                              {"Enable", "Enable LUFS", "Show Peak Hold", "Detect Intersample Peaks"},
                              false,
                              false};
  static const DropRule global{{}, {"Global AutoGain Enable"}, false, false};
  static const DropRule gain{{}, {}, false, true};
  if (name == "Spectrum") return &spectrum;
  if (name == kChainName) return &chain;
  if (name == "AudioStreamer") return &streamer;
  if (name == "Level Meter Input" || name == "Level Meter Output") return &meter;
  if (name == "Global") return &global;
  if (name == "Gain Input" || name == "Gain Output") return &gain;
  return nullptr;
}

// The bytes of a dropped value in a "6.00" block of `element`; 0 for a value
// of the current layout.
unsigned DroppedSize(const String& element, const DSP::ElementParamMap::value_type& entry) {
  const DropRule* rule = DropRuleFor(element);
  if (!rule || DSP::IsStateParam(entry)) return 0;
  if (Contains(rule->fourBytes, entry.first) || (rule->chainAltSoloQ && IsAltSoloQ(entry.first))) return 4;
  if (Contains(rule->oneByte, entry.first) || (rule->autoGain && HasAutoGainEnable(entry.first))) return 1;
  return 0;
}

// The size of a value in a "6.00" block, before removeDroppedParams.
unsigned Size600(const String& element, const DSP::ElementParamMap::value_type& entry) {
  return StoredSize(entry) + DroppedSize(element, entry);
}

// Record access for the record steps: a missing key reads as 0 or off; a key
// of another type throws DSP::ParamDataTypeMismatch, which upgrade answers
// with false.
void CopyFloat(DSP::ElementParamData& record, const String& to, const String& from) {
  record.SetFloatParam(to, record.GetFloatParam(from).get());
}
void CopyBool(DSP::ElementParamData& record, const String& to, const String& from) {
  record.SetBoolParam(to, record.GetBoolParam(from).get());
}
void CopyEnum(DSP::ElementParamData& record, const String& to, const String& from) {
  record.SetEnumParam(to, record.GetEnumParam(from).get());
}

std::vector<DSP::ElementParamData> ReadRecords(const Bytes& text) { return readElementsState(ToText(text)); }

DSP::ElementParamData* FirstNamed(std::vector<DSP::ElementParamData>& records, const char* name) {
  for (DSP::ElementParamData& record : records)
    if (record.GetElementName() == name) return &record;
  return nullptr;
}

}  // namespace

LegacyProjectHandler::LegacyProjectHandler(TavroDSP* dsp, Vodove::PluginManager* pluginManager)
    : version_("7.0"),
      upgradableVersions_{String("6.00"), String("6.01"), String("6.1")},
      dsp_(dsp),
      pluginManager_(pluginManager) {}

LegacyProjectHandler::~LegacyProjectHandler() = default;

bool LegacyProjectHandler::isCurrentVersion(const String& version) const { return version == version_; }

bool LegacyProjectHandler::canUpgrade(const String& version) const {
  for (const String& v : upgradableVersions_)
    if (v == version) return true;
  return false;
}

bool LegacyProjectHandler::upgrade(Bytes& dspState, Bytes& elementOrder, const String& version) {
  if (dspState.empty()) return true;
  if (!canUpgrade(version)) return false;
  try {
    if (version == "6.1") {
      const String unpacked = unpackStateString(dspState);
      if (unpacked.IsEmpty()) return false;
      Bytes text = ToBytes(unpacked);
      if (!upgradeMaximizerMode(text, elementOrder)) return false;
      if (!applyElementOrder(elementOrder)) return false;
      dspState = text;
    } else {
      if (!convertElementOrder(elementOrder)) return false;
      if (!applyElementOrder(elementOrder)) return false;
      if (version == "6.00" && !(moveDCOffsetSwitch(dspState) && removeDroppedParams(dspState))) return false;
      if (!convertChainOrder(dspState)) return false;
      if (!convertBinaryState(dspState)) return false;
    }
    if (!upgradeDynamicEQBands(dspState)) return false;
    growPresetState(dspState);
    Bytes packed = packStateString(ToText(dspState));
    if (packed.empty()) return false;
    dspState.swap(packed);
    return true;
  } catch (const Exception::Base&) {
    // A record value of another type than a step reads, or a text that is
    // not a record list.
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

bool LegacyProjectHandler::applyElementOrder(const Bytes& elementOrder) {
  if (!dsp_) return false;
  dsp_->setElementOrder(elementOrder);
  return true;
}

uint32_t LegacyProjectHandler::convertedElementOrderSize(const std::vector<OrderEntry>& entries) {
  uint64_t size = 0;
  for (const OrderEntry& e : entries) {
    size += 5 + uint64_t(e.name.Length());
    if (e.plugin) size += 4 + uint64_t(e.identity.Length());
  }
  return FitsU32(int64_t(size)) ? uint32_t(size) : 0;
}

bool LegacyProjectHandler::convertElementOrder(Bytes& elementOrder) {
  // Legacy entries: a 4-byte name length, then the name. A length that runs
  // past the end, or a name holding a zero byte, makes the order unreadable.
  const std::vector<String> names = DSP::ElementChainManager::ReadOrderBytes(
      array_ref<const uint8_t>(elementOrder.data(), elementOrder.size()));
  uint64_t consumed = 0;
  for (const String& name : names) consumed += 4 + uint64_t(name.Length());
  if (consumed != elementOrder.size()) return false;

  // The chain refuses an order that names an element twice.
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = i + 1; j < names.size(); ++j)
      if (names[i] == names[j]) return false;

  std::vector<OrderEntry> entries;
  for (const String& name : names) {
    OrderEntry entry;
    entry.name = name;
    entry.plugin = !isLegacyModuleName(name);
    if (entry.plugin) {
      if (!pluginManager_) return false;
      Vodove::PluginID found;
      for (const Vodove::PluginID& id : pluginManager_->getKnownPluginIDs()) {
        if (pluginManager_->getPluginInfo(id).text == name) {
          found = id;
          break;
        }
      }
      entry.identity = found.ToString();
    }
    entries.push_back(entry);
  }

  const uint32_t size = convertedElementOrderSize(entries);
  std::vector<DSP::TavroElementChainManager::Entry> current;
  for (const OrderEntry& e : entries) current.push_back({e.name, e.plugin, e.identity});
  elementOrder = DSP::TavroElementChainManager::WriteRecord(current);
  return elementOrder.size() == size;
}

bool LegacyProjectHandler::convertChainOrder(Bytes& state) {
  if (!dsp_ || !dsp_->getDSPSet()) return false;
  const DSP::ElementMap& elements = dsp_->getDSPSet()->GetElements();
  uint64_t start = 0;
  DSP::Element* chain = nullptr;
  if (!FindBlock(state, elements, String(kChainName), start, chain)) return false;
  uint32_t blockLength = 0;
  ReadU32(state, start, blockLength);
  uint64_t extraStart = 0;
  uint32_t extraLength = 0;
  if (!FindExtra(state, *chain, start + 4, extraStart, extraLength)) return false;
  // A later block follows the chain's in every set.
  if (extraStart + extraLength >= state.size()) return false;

  Bytes order(state.begin() + extraStart, state.begin() + extraStart + extraLength);
  // Left unconverted, the legacy bytes would be read as the current form.
  if (!convertElementOrder(order)) return false;
  const int64_t newBlockLength = int64_t(blockLength) + int64_t(order.size()) - int64_t(extraLength);
  if (!FitsU32(newBlockLength) || !FitsU32(int64_t(order.size()))) return false;

  WriteU32(state, start, uint32_t(newBlockLength));
  WriteU32(state, extraStart - 4, uint32_t(order.size()));
  state.erase(state.begin() + extraStart, state.begin() + extraStart + extraLength);
  state.insert(state.begin() + extraStart, order.begin(), order.end());
  return true;
}

bool LegacyProjectHandler::convertBinaryState(Bytes& state) {
  if (!dsp_) return false;
  std::shared_ptr<DSP::AutoDSPSet> set = dsp_->getDSPSet();
  if (!set) return false;
  const DSP::ElementMap& elements = set->GetElements();

  if (elements.count(String(kChainName))) {
    uint64_t start = 0;
    DSP::Element* chain = nullptr;
    if (!FindBlock(state, elements, String(kChainName), start, chain)) return false;
    uint64_t extraStart = 0;
    uint32_t extraLength = 0;
    if (!FindExtra(state, *chain, start + 4, extraStart, extraLength)) return false;
    if (!applyElementOrder(Bytes(state.begin() + extraStart, state.begin() + extraStart + extraLength)))
      return false;
  }

  std::vector<DSP::ElementParamData> records;
  uint64_t cursor = 0;
  for (const auto& item : elements) {
    DSP::Element& element = *item.second;
    uint32_t blockLength = 0;
    if (!ReadU32(state, cursor, blockLength)) return false;
    const uint64_t blockEnd = cursor + 4 + uint64_t(blockLength);
    if (blockEnd > state.size()) return false;
    DSP::ElementParamData record(element.GetName(), checked_value<unsigned>(element.GetParamVersion()));
    uint64_t p = cursor + 4;
    for (const auto& entry : element.GetParamMap()) {
      if (!DSP::IsStateParam(entry)) continue;
      const unsigned size = StoredSize(entry);
      if (p + size > blockEnd) return false;
      const uint8_t* at = state.data() + p;
      switch (entry.second.which()) {
        case DSP::kParamFloat: {
          float value = 0.0f;
          std::memcpy(&value, at, 4);
          record.SetFloatParam(entry.first, value);
          break;
        }
        case DSP::kParamBool:
          record.SetBoolParam(entry.first, *at != 0);
          break;
        case DSP::kParamEnum: {
          uint32_t value = 0;
          std::memcpy(&value, at, 4);
          // The dynamics mode is reset: its old indices mean other modes.
          if (entry.first == "DynamicsMode" || entry.first == "DynamicsAux: Mode") value = 1;
          record.SetEnumParam(entry.first, value);
          break;
        }
      }
      p += size;
    }
    uint32_t extraLength = 0;
    if (!ReadU32(state, p, extraLength)) return false;
    if (p + 4 + uint64_t(extraLength) != blockEnd) return false;
    record.SetExtraBytes(Bytes(state.begin() + p + 4, state.begin() + blockEnd));
    records.push_back(record);
    cursor = blockEnd;
  }

  for (const auto& item : set->GetChainElements()) {
    auto* composite = dynamic_cast<DSP::CompositeElement*>(item.second.get());
    if (!composite || !composite->IsPluginElement()) continue;
    uint32_t length = 0;
    if (!ReadU32(state, cursor, length)) return false;
    const uint64_t end = cursor + 4 + uint64_t(length);
    if (end > state.size()) return false;
    DSP::ElementParamData record(composite->GetName(), checked_value<unsigned>(composite->GetParamVersion()));
    record.SetExtraBytes(Bytes(state.begin() + cursor + 4, state.begin() + end));
    records.push_back(record);
    cursor = end;
  }

  state = ToBytes(writeElementsState(records));
  return true;
}

bool LegacyProjectHandler::moveDCOffsetSwitch(Bytes& state) {
  if (!dsp_ || !dsp_->getDSPSet()) return false;
  const DSP::ElementMap& elements = dsp_->getDSPSet()->GetElements();
  const String ditherName("Dither");
  const String chainName(kChainName);

  uint64_t start = 0;
  DSP::Element* dither = nullptr;
  if (!FindBlock(state, elements, ditherName, start, dither)) return false;
  uint32_t blockLength = 0;
  ReadU32(state, start, blockLength);
  if (blockLength < 1) return false;
  uint64_t cursor = start + 4;
  unsigned index = 0;
  bool found = false;
  bool on = false;
  for (const auto& entry : dither->GetParamMap()) {
    if (index == 2) {
      if (cursor >= state.size()) return false;
      on = state[cursor] != 0;
      state.erase(state.begin() + cursor);
      found = true;
      break;
    }
    cursor += Size600(ditherName, entry);
    ++index;
  }
  if (!found) return false;
  WriteU32(state, start, blockLength - 1);

  DSP::Element* chain = nullptr;
  if (!FindBlock(state, elements, chainName, start, chain)) return false;
  ReadU32(state, start, blockLength);
  if (blockLength == std::numeric_limits<uint32_t>::max()) return false;
  const String key = String("%1%2 %3").Arg("Maximizer").Arg("DCOffset").Arg("Enable");
  cursor = start + 4;
  found = false;
  for (const auto& entry : chain->GetParamMap()) {
    if (entry.first == key) {
      found = true;
      break;
    }
    cursor += Size600(chainName, entry);
  }
  // A chain without the maximizer's switch has no place for the old value:
  // where DC offset is an element of its own, its block carries its switch.
  if (!found) return true;
  if (cursor > state.size()) return false;
  state.insert(state.begin() + cursor, uint8_t(on ? 1 : 0));
  WriteU32(state, start, blockLength + 1);
  return true;
}

bool LegacyProjectHandler::removeDroppedParams(Bytes& state) {
  if (!dsp_ || !dsp_->getDSPSet()) return false;
  uint64_t cursor = 0;
  for (const auto& item : dsp_->getDSPSet()->GetElements()) {
    uint32_t blockLength = 0;
    if (!ReadU32(state, cursor, blockLength)) return false;
    const uint64_t start = cursor;
    if (DropRuleFor(item.first)) {
      const uint64_t blockEnd = start + 4 + uint64_t(blockLength);
      uint64_t p = start + 4;
      uint32_t deleted = 0;
      for (const auto& entry : item.second->GetParamMap()) {
        const unsigned drop = DroppedSize(item.first, entry);
        if (drop == 0) {
          p += StoredSize(entry);
          continue;
        }
        if (p + drop > blockEnd - deleted || p + drop > state.size()) return false;
        state.erase(state.begin() + p, state.begin() + p + drop);
        deleted += drop;
      }
      // The length drops by what was deleted: a fixed amount would leave it
      // false on a set that keeps some of these values or lacks them.
      blockLength -= deleted;
      WriteU32(state, start, blockLength);
    }
    cursor = start + 4 + uint64_t(blockLength);
  }
  return true;
}

void LegacyProjectHandler::adjustVisiblePanel(std::vector<DSP::ElementParamData>& records) {
  const String key("Currently Visible Panel");
  for (DSP::ElementParamData& record : records) {
    if (record.GetElementName() != "Global") continue;
    const checked_value<unsigned> panel = record.GetEnumParam(key);
    if (panel.valid() && panel.get() == 5) record.SetEnumParam(key, 6);
  }
}

void LegacyProjectHandler::copyMaximizerToVintageLimiter(DSP::ElementParamData& chain) {
  const char* const limiter = "Vintage Limiter";
  const char* const maximizer = "Maximizer";
  chain.SetEnumParam(ChainKey(limiter, String("Vintage Mode")), 1);
  CopyBool(chain, ChainKey(limiter, String("Bypass")), ChainKey(maximizer, String("Bypass")));
  CopyBool(chain, ChainKey(limiter, String("True Peak")), ChainKey(maximizer, String("Prevent Intersample Clipping")));
  CopyFloat(chain, ChainKey(limiter, String("Character")), ChainKey(maximizer, String("Character")));
  CopyFloat(chain, ChainKey(limiter, String("Margin")), ChainKey(maximizer, String("Margin")));
  CopyFloat(chain, ChainKey(limiter, String("Threshold")), ChainKey(maximizer, String("Threshold")));
  for (const char* param : {"Attack", "Bypass", "Character", "Enable Stereo Linking", "Enable Transient Shaping",
                            "Gain Reduction Draw Mode", "Margin", "Max Character", "Mode",
                            "Prevent Intersample Clipping", "Release", "Stereo Link", "Threshold",
                            "Threshold Meter Mode", "Transient Shaping"})
    chain.RemoveParam(ChainKey(maximizer, String(param)));
}

bool LegacyProjectHandler::upgradeMaximizerMode(Bytes& text, Bytes& elementOrder) {
  std::vector<DSP::ElementParamData> records = ReadRecords(text);
  const std::vector<DSP::ElementParamData> before = records;
  adjustVisiblePanel(records);
  DSP::ElementParamData* chain = FirstNamed(records, kChainName);
  if (!chain) return false;
  const checked_value<unsigned> mode = chain->GetEnumParam(ChainKey("Maximizer", String("Mode")));
  if (!mode.valid()) return false;
  if (mode.get() != 3) {
    // The panel numbers moved whatever the maximizer's mode.
    for (size_t i = 0; i < records.size(); ++i) {
      if (!(records[i].GetParams() == before[i].GetParams())) {
        text = ToBytes(writeElementsState(records));
        break;
      }
    }
    return true;
  }

  copyMaximizerToVintageLimiter(*chain);
  Bytes order;
  chain->GetExtraBytes(order);
  if (order.empty()) return false;
  const String replacement("Vintage Limiter");
  uint64_t offset = 0;
  bool found = false;
  while (offset < order.size()) {
    const bool plugin = order[offset] == 1;
    uint32_t length = 0;
    if (!ReadU32(order, offset + 1, length)) return false;
    const uint64_t name = offset + 5;
    if (name + length > order.size()) return false;
    if (ToText(Bytes(order.begin() + name, order.begin() + name + length)) == "Maximizer") {
      WriteU32(order, offset + 1, replacement.Length());
      order.erase(order.begin() + name, order.begin() + name + length);
      order.insert(order.begin() + name, replacement.CStr(), replacement.CStr() + replacement.Length());
      found = true;
      break;
    }
    offset = name + length;
    if (plugin) {
      uint32_t idLength = 0;
      if (!ReadU32(order, offset, idLength)) return false;
      offset += 4 + uint64_t(idLength);
    }
  }
  if (!found) return false;

  chain->SetExtraBytes(order);
  text = ToBytes(writeElementsState(records));
  elementOrder = order;
  return true;
}

void LegacyProjectHandler::moveDynamicEQBands(DSP::ElementParamData& chain) {
  enum Type { kFloat, kBool, kEnum };
  static const struct {
    const char* name;
    Type type;
  } kBandParams[] = {
      {"Band %1 Frequency", kFloat},     {"Band %1 Gain", kFloat},
      {"Band %1 Static Gain", kFloat},   {"Band %1 Q", kFloat},
      {"Band %1 Attack", kFloat},        {"Band %1 Release", kFloat},
      {"Band %1 Threshold", kFloat},     {"Band %1 Link Threshold", kBool},
      {"Band %1 Auto Attack/Release", kBool}, {"Band %1 Level Mode", kEnum},
      {"Band %1 Detection Mode", kEnum}, {"Band %1 Expansion Mode", kBool},
      {"Band %1 Shape", kEnum},          {"Band %1 Soft Knee", kFloat},
      {"Band %1 Enable", kBool},         {"Band %1 Auto Attack Scale", kFloat},
      {"Band %1 Auto Release Scale", kFloat},
  };
  const char* const module = "Dynamic EQ";
  for (unsigned band : {3u, 4u}) {
    for (const auto& param : kBandParams) {
      const String from = String(param.name).Arg(band);
      const String to = String(param.name).Arg(band + 2);
      const String keys[2][2] = {{ChainKey(module, from), ChainKey(module, to)},
                                 {AuxKey(module, from), AuxKey(module, to)}};
      for (const auto& pair : keys) {
        switch (param.type) {
          case kFloat: CopyFloat(chain, pair[1], pair[0]); break;
          case kBool: CopyBool(chain, pair[1], pair[0]); break;
          case kEnum: CopyEnum(chain, pair[1], pair[0]); break;
        }
      }
      const bool enable = String(param.name) == "Band %1 Enable";
      for (const auto& pair : keys) {
        if (enable) chain.SetBoolParam(pair[0], false);
        else chain.RemoveParam(pair[0]);
      }
    }
  }
}

bool LegacyProjectHandler::upgradeDynamicEQBands(Bytes& text) {
  if (text.empty()) return false;
  std::vector<DSP::ElementParamData> records = ReadRecords(text);
  DSP::ElementParamData* chain = FirstNamed(records, kChainName);
  if (!chain) return true;
  moveDynamicEQBands(*chain);
  text = ToBytes(writeElementsState(records));
  return true;
}

bool LegacyProjectHandler::growPresetState(Bytes& text) {
  std::vector<DSP::ElementParamData> records = ReadRecords(text);
  DSP::ElementParamData* preset = FirstNamed(records, "Preset State");
  if (!preset) return false;
  Bytes extra;
  preset->GetExtraBytes(extra);
  if (extra.empty()) return false;
  extra.resize(extra.size() + 1024, 0);
  preset->SetExtraBytes(extra);
  text = ToBytes(writeElementsState(records));
  return true;
}

}  // namespace TavroApp
