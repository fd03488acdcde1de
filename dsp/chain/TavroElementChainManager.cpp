#include "dsp/chain/TavroElementChainManager.h"

#include <cstring>

#include "dsp/chain/CompositeElement.h"
#include "dsp/element/ElementStateDictionary.h"

namespace DSP {

namespace {
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
uint64_t GetU32(const uint8_t* p) {
  return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24;
}
String Text(const uint8_t* p, uint64_t n) {
  return String(std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)).c_str());
}
}  // namespace

TavroElementChainManager::TavroElementChainManager(ElementHost* host, ChannelConfig config, int maximumLane,
                                                   DSPSetBase* set, float sampleRate)
    : ElementChainManager(host, config, maximumLane, sampleRate), set_(set) {}

TavroElementChainManager::~TavroElementChainManager() = default;

std::vector<TavroElementChainManager::Entry> TavroElementChainManager::ReadRecord(array_ref<const uint8_t> bytes) {
  std::vector<Entry> entries;
  const uint64_t size = bytes.size();
  uint64_t offset = 0;
  while (offset < size) {
    if (offset + 5 > size) break;
    Entry e;
    e.plugin = bytes.data[offset] == 1;
    const uint64_t n = GetU32(bytes.data + offset + 1);
    if (offset + 5 + n > size) break;
    e.name = Text(bytes.data + offset + 5, n);
    uint64_t next = offset + 5 + n;
    if (e.plugin) {
      if (next + 4 > size) break;
      const uint64_t m = GetU32(bytes.data + next);
      if (next + 4 + m > size) break;
      e.identity = Text(bytes.data + next + 4, m);
      next += 4 + m;
    }
    entries.push_back(e);
    offset = next;
  }
  return entries;
}

std::vector<uint8_t> TavroElementChainManager::WriteRecord(const std::vector<Entry>& entries) {
  std::vector<uint8_t> out;
  for (const Entry& e : entries) {
    out.push_back(e.plugin ? 1 : 0);
    PutU32(out, e.name.Length());
    out.insert(out.end(), e.name.CStr(), e.name.CStr() + e.name.Length());
    if (e.plugin) {
      PutU32(out, e.identity.Length());
      out.insert(out.end(), e.identity.CStr(), e.identity.CStr() + e.identity.Length());
    }
  }
  return out;
}

std::vector<TavroElementChainManager::Entry> TavroElementChainManager::CurrentEntries() {
  std::vector<Entry> entries;
  for (const String& name : GetUIChain().GetOrderedNames()) {
    Entry e;
    e.name = name;
    std::shared_ptr<Element> element = set_ ? set_->GetElement(name) : nullptr;
    if (auto* composite = dynamic_cast<CompositeElement*>(element.get())) {
      if (composite->IsPluginElement()) {
        auto it = identities_.find(name);
        e.identity = it != identities_.end() ? it->second : composite->GetPluginIdentity();
        e.plugin = e.identity.Length() != 0;
      }
    }
    entries.push_back(e);
  }
  return entries;
}

unsigned TavroElementChainManager::GetExtraBytesSize() {
  return static_cast<unsigned>(WriteRecord(CurrentEntries()).size());
}

void TavroElementChainManager::GetExtraBytes(uint8_t* buffer) {
  if (!buffer) return;
  const std::vector<uint8_t> bytes = WriteRecord(CurrentEntries());
  std::memcpy(buffer, bytes.data(), bytes.size());
}

unsigned TavroElementChainManager::GetDefaultExtraBytesSize() {
  std::vector<Entry> entries;
  for (const String& n : GetDefaultOrder()) entries.push_back(Entry{n, false, String()});
  return static_cast<unsigned>(WriteRecord(entries).size());
}

void TavroElementChainManager::GetDefaultExtraBytes(uint8_t* buffer) {
  if (!buffer) return;
  std::vector<Entry> entries;
  for (const String& n : GetDefaultOrder()) entries.push_back(Entry{n, false, String()});
  const std::vector<uint8_t> bytes = WriteRecord(entries);
  std::memcpy(buffer, bytes.data(), bytes.size());
}

void TavroElementChainManager::SetExtraBytes(const uint8_t* buffer, unsigned size) {
  if (!buffer || size == 0) return;
  const std::vector<uint8_t> bytes(buffer, buffer + size);
  const std::vector<Entry> entries = ReadRecord(array_ref<const uint8_t>(bytes.data(), bytes.size()));
  std::vector<String> names;
  for (const Entry& e : entries) names.push_back(e.name);
  CheckUnique(names);
  for (const Entry& e : entries)
    if (e.plugin) identities_[e.name] = e.identity;
  OrderStateLoading()(bytes);
  SetOrder(names);
  SyncDSPChain();
}

std::vector<String> TavroElementChainManager::ParseOrder(array_ref<const uint8_t> bytes) {
  std::vector<String> names;
  for (const Entry& e : ReadRecord(bytes)) names.push_back(e.name);
  return names;
}

void TavroElementChainManager::UpgradeParamData(ElementParamData& data) {
  const unsigned version = data.GetParamVersion().valid() ? data.GetParamVersion().get() : 0;
  if (version < 2) UpgradeElementEntries(data, 0);
  const std::vector<uint8_t>& old = data.ExtraBytes();
  if (version >= 1 || old.empty()) return;
  std::vector<String> names = ReadOrderBytes(array_ref<const uint8_t>(old.data(), old.size()));
  std::vector<Entry> entries;
  for (const String& n : names) entries.push_back(Entry{n, false, String()});
  std::vector<uint8_t> upgraded = WriteRecord(entries);
  // Only a record that ends on an entry boundary is converted.
  if (upgraded.size() == old.size() + names.size()) data.SetExtraBytes(upgraded);
}

String TavroElementChainManager::GetPluginIdentity(const String& name) const {
  auto it = identities_.find(name);
  return it == identities_.end() ? String() : it->second;
}

std::vector<uint8_t> TavroElementChainManager::BuildOrderRecord(const std::vector<String>& names,
                                                                unsigned expectedSize) {
  std::vector<Entry> entries;
  for (const String& n : names) {
    if (!set_ || !set_->GetElement(n)) return {};
    entries.push_back(Entry{n, false, String()});
  }
  std::vector<uint8_t> record = WriteRecord(entries);
  if (record.size() != expectedSize) return {};
  return record;
}

}  // namespace DSP
