/*
 * Serves preset code two name-to-element maps over an automatic DSP set and puts a preset's module
 * order into the chain. A refresh rebuilds the snapshot from the set and copies it to the working
 * table; adding or removing an entry then changes the working table alone, while forgetting one
 * changes both. PrepareApply takes the chain element from the preset's entry, or from the working
 * table when the entry carries none.
 */
#include "dsp/chain/PresetDSPInterface.h"

#include "dsp/chain/AutoDSPSet.h"
#include "dsp/modules/TavroChainElement.h"

namespace Preset {

OstrelPresetDSPSetInterface::OstrelPresetDSPSetInterface(DSP::AutoDSPSet* set, PresetMetadataBase* metadata,
                                                         bool flag)
    : PresetDSPInterfaceBase(metadata, flag), set_(set) {
  RefreshElementTable();
}

OstrelPresetDSPSetInterface::~OstrelPresetDSPSetInterface() = default;

Signal<void>& OstrelPresetDSPSetInterface::Refreshed() {
  if (!refreshed_) refreshed_.reset(new Signal<void>());
  return *refreshed_;
}

void OstrelPresetDSPSetInterface::RefreshElementTable() {
  snapshot_.clear();
  if (set_) {
    for (const auto& e : set_->GetElements()) snapshot_.insert(e);
    for (const auto& e : set_->GetChainElements()) snapshot_.insert(e);  // insert keeps an existing name
  }
  table_ = snapshot_;
  // The signal exists only once Refreshed() has been called, so the refresh in the constructor
  // notifies no one.
  if (refreshed_) (*refreshed_)();
}

void OstrelPresetDSPSetInterface::AddElementEntry(const String& name, const std::shared_ptr<DSP::Element>& element) {
  // An entry already under this name stays; replacing it takes a RemoveElementEntry first.
  table_.insert(std::make_pair(name, element));
}

void OstrelPresetDSPSetInterface::RemoveElementEntry(const String& name) { table_.erase(name); }

void OstrelPresetDSPSetInterface::ForgetElementEntry(const String& name) {
  table_.erase(name);
  snapshot_.erase(name);
}

void OstrelPresetDSPSetInterface::PrepareApply(const PresetDSPData& data) {
  const String chainName("ElementChain");
  auto entry = data.elements.find(chainName);
  if (entry == data.elements.end()) return;
  std::shared_ptr<DSP::Element> element = entry->second.element;
  if (!element) {
    auto found = table_.find(chainName);
    if (found != table_.end()) element = found->second;
  }
  if (!element || entry->second.checkBoxID.IsEmpty()) return;

  auto box = data.checkBoxes.find(entry->second.checkBoxID);
  const bool checked = box != data.checkBoxes.end() && box->second;
  if (checked) {
    // A missing or empty stored order leaves the chain as it is.
    const std::vector<uint8_t>& bytes = entry->second.extraBytes;
    if (!bytes.empty()) element->SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
    return;
  }

  // With the box unchecked or unknown, the order comes from the checked boxes, in the map's key
  // order.
  std::vector<String> names;
  unsigned expected = 0;
  for (const auto& b : data.checkBoxes) {
    if (!b.second) continue;
    const String name = DSP::ElementNameForModuleID(b.first);
    names.push_back(name);
    // Each name counts its length plus 5: names of 9 and 7 characters give 14 + 12 = 26.
    expected += 5 + name.Length();
  }
  auto* manager = dynamic_cast<DSP::TavroElementChainManager*>(element.get());
  if (!manager) return;
  const std::vector<uint8_t> record = manager->BuildOrderRecord(names, expected);
  if (!record.empty()) manager->SetExtraBytes(record.data(), static_cast<unsigned>(record.size()));
}

}  // namespace Preset
