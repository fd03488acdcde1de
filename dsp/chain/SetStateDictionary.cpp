/*
 * Writes the state of a set's elements and hosted plug-ins to a dictionary and applies such
 * records back to the set. Both directions get the plug-ins from HostedPluginElements and pass
 * their state as raw bytes, while ordinary elements go through WriteStateDictionary and
 * LoadParamData.
 */
#include "dsp/chain/SetStateDictionary.h"

#include <set>

#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/DSPSet.h"

namespace DSP {

std::vector<std::shared_ptr<Element>> HostedPluginElements(DSPSetImpl* set) {
  std::vector<std::shared_ptr<Element>> out;
  auto* automatic = dynamic_cast<AutoDSPSet*>(set);
  if (!automatic) return out;
  // One composite may be in both maps, so its address decides whether it is new.
  std::set<Element*> seen;
  const ElementMap* maps[] = {&automatic->GetElements(), &automatic->GetChainElements()};
  for (const ElementMap* map : maps)
    for (const auto& e : *map) {
      auto* composite = dynamic_cast<CompositeElement*>(e.second.get());
      if (composite && composite->IsPluginElement() && seen.insert(composite).second) out.push_back(e.second);
    }
  return out;
}

void WriteSetStateDictionary(DSPSetImpl* set, Util::DictionaryWriter& writer) {
  const String top("DSP Elements");
  writer.BeginDictionary(top);
  if (set) {
    // Walks a copy, so the loop does not depend on the set's own map staying unchanged.
    for (const auto& e : ElementMap(set->GetElements())) {
      writer.BeginDictionary(e.first);
      if (e.second) WriteStateDictionary(*e.second, writer);
      writer.EndDictionary(e.first);
    }
    // A hosted plug-in keeps its whole state in its state bytes.
    for (const std::shared_ptr<Element>& plugin : HostedPluginElements(set)) {
      const String name = plugin->GetName();
      writer.BeginDictionary(name);
      writer.WriteString(String("Element Name"), name);
      writer.WriteUInt(String("Param Version"), plugin->GetParamVersion());
      std::vector<uint8_t> bytes(plugin->GetExtraBytesSize(), 0);
      // A plug-in without state skips the read but still gets an empty data entry.
      if (!bytes.empty()) plugin->GetExtraBytes(bytes.data());
      writer.WriteData(String("Extra Bytes"), bytes);
      writer.EndDictionary(name);
    }
  }
  writer.EndDictionary(top);
}

std::exception_ptr LoadSetParamData(DSPSetImpl& set, std::vector<ElementParamData>& records) {
  const ElementMap elements = set.GetElements();
  const std::vector<std::shared_ptr<Element>> plugins = HostedPluginElements(&set);
  std::exception_ptr refused;
  for (ElementParamData& record : records) {
    std::shared_ptr<Element> element;
    // Records match by the element's own name, not by its map key, and the first match wins.
    for (const auto& e : elements)
      if (e.second && e.second->GetName() == record.GetElementName()) {
        element = e.second;
        break;
      }
    // Without a valid version, a record falls through to the plug-ins below even if an element has
    // its name.
    if (element && record.GetParamVersion().valid()) {
      try {
        LoadParamData(*element, record);
      } catch (...) {
        if (!refused) refused = std::current_exception();
      }
      continue;
    }
    for (const std::shared_ptr<Element>& plugin : plugins) {
      // The loop goes on after a match, so plug-ins that share the name all get the bytes.
      if (plugin->GetName() != record.GetElementName()) continue;
      const std::vector<uint8_t>& bytes = record.ExtraBytes();
      plugin->SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
    }
  }
  return refused;
}

}  // namespace DSP
