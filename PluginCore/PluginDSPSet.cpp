/*
 * Turns a set of named elements into a state text and back, and steps their UI side. Writing walks
 * the element map and emits one nested dictionary per element. Reading goes through ReadRecords,
 * which gathers detached records first, so loading and comparing share one parser and one name
 * look-up. Neither reading nor comparing loads anything into an element; only LoadState does.
 */
#include "PluginCore/PluginDSPSet.h"

#include "TsBase/Util/Exception.h"
#include "dsp/element/ElementStateDictionary.h"

namespace DSP {

namespace {
const String kDSPElements("DSP Elements");

std::vector<ElementParamData> ReadRecords(Util::DictionaryReader& reader, const std::vector<uint8_t>& text) {
  // The set reader takes "DSP Elements" itself and one record per element.
  auto set = std::make_shared<DSPSetDictionaryActions>();
  reader.Read(set, text);
  // Without this check, a text with no element section would pass for an empty state: a restore
  // would silently change nothing and a compare would report equality.
  if (!set->HasElements()) TS_THROW(::Exception::Base, "The text holds no \"DSP Elements\": it is no state");
  return set->GetParamData();
}

// A record names its element by the element's own name, which need not be
// the name the set files it under ("PresetState" under "Preset State").
ElementDispatcher* FindRecorded(const PluginDSPSet& set, const String& name) {
  if (ElementDispatcher* element = set.GetElement(name)) return element;
  // The map key wins; this linear scan runs only when the key finds no element, and the first
  // match in key order is taken.
  for (const auto& entry : set.GetElements())
    if (entry.second && entry.second->GetName() == name) return entry.second;
  return nullptr;
}
}  // namespace

ElementDispatcher* PluginDSPSet::GetElement(const String& name) const {
  const ElementMap& elements = GetElements();
  auto it = elements.find(name);
  return it == elements.end() ? nullptr : it->second;
}

void PluginDSPSet::ApplyPendingChanges() {
  for (const auto& entry : GetElements()) entry.second->UpdateUI();
}

unsigned PluginDSPSet::Idle() {
  for (const auto& entry : GetElements()) entry.second->UpdateUI();
  return 0;
}

void PluginDSPSet::WriteState(Util::DictionaryWriter& writer) const {
  writer.BeginDictionary(kDSPElements);
  for (const auto& entry : GetElements()) {
    // The key, unique within the map, names the dictionary, so two elements sharing an own name
    // still get separate entries.
    writer.BeginDictionary(entry.first);
    WriteStateDictionary(*entry.second, writer);
    writer.EndDictionary(entry.first);
  }
  writer.EndDictionary(kDSPElements);
}

void PluginDSPSet::WriteDefaultState(Util::DictionaryWriter& writer) const {
  writer.BeginDictionary(kDSPElements);
  for (const auto& entry : GetElements()) {
    writer.BeginDictionary(entry.first);
    WriteDefaultStateDictionary(*entry.second, writer);
    writer.EndDictionary(entry.first);
  }
  writer.EndDictionary(kDSPElements);
}

void PluginDSPSet::RestoreState(Util::DictionaryReader& reader, const std::vector<uint8_t>& text) {
  // Parsing finishes before the first load, so a throw here leaves the elements as they were.
  std::vector<ElementParamData> records = ReadRecords(reader, text);
  LoadState(records);
}

std::vector<ElementParamData> PluginDSPSet::ReadState(Util::DictionaryReader& reader,
                                                      const std::vector<uint8_t>& text) const {
  return ReadRecords(reader, text);
}

void PluginDSPSet::LoadState(std::vector<ElementParamData>& records) {
  for (ElementParamData& record : records) {
    ElementDispatcher* element = FindRecorded(*this, record.GetElementName());
    // Unknown elements and records without a valid version are skipped, leaving the rest to load.
    if (!element || !record.GetParamVersion().valid()) continue;
    LoadParamData(*element, record);
  }
}

std::pair<bool, bool> PluginDSPSet::CompareState(Util::DictionaryReader& reader, const std::vector<uint8_t>& text,
                                                 float tolerance) const {
  const std::vector<ElementParamData> records = ReadRecords(reader, text);
  for (const ElementParamData& record : records) {
    ElementDispatcher* element = FindRecorded(*this, record.GetElementName());
    if (!element || !record.GetParamVersion().valid()) continue;
    const std::pair<bool, bool> r = CompareParamData(*element, record, tolerance);
    // A pair that cannot be compared (second false) does not count as a difference.
    if (r.second && !r.first) return {true, false};
  }
  // Also reached when every record was skipped.
  return {true, true};
}

}  // namespace DSP
