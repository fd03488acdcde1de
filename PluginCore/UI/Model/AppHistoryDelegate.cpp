#include "PluginCore/UI/Model/AppHistoryDelegate.h"

#include <exception>
#include <set>

#include "PluginCore/Preset/PresetFolders.h"
#include "PluginCore/UI/Model/HistorySnapshot.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/element/ElementStateDictionary.h"

namespace Util {
namespace {
const char* const kCompany = "Tessaly";
const char* const kAppId = "Tavro7App";

FolderPath EnsureFolder(const FolderPath& folder) {
  try {
    Dir dir(folder);
    if (!dir.Exists()) dir.Create(true);
  } catch (const Exception::FileIO&) {
    // Later file operations report their own errors.
  }
  return folder;
}
}  // namespace

AppHistoryDelegate::AppHistoryDelegate(DSP::DSPSetImpl* set, const FolderPath& historyFolder)
    : set_(set), folder_(historyFolder) {}

AppHistoryDelegate::AppHistoryDelegate(DSP::DSPSetImpl* set) : set_(set) {}

namespace {

// The composites of an automatic set that host external plug-ins, in map order.
std::vector<std::shared_ptr<DSP::Element>> HostedPlugins(DSP::DSPSetImpl* set) {
  std::vector<std::shared_ptr<DSP::Element>> out;
  auto* automatic = dynamic_cast<DSP::AutoDSPSet*>(set);
  if (!automatic) return out;
  std::set<DSP::Element*> seen;
  const DSP::ElementMap* maps[] = {&automatic->GetElements(), &automatic->GetChainElements()};
  for (const DSP::ElementMap* map : maps)
    for (const auto& e : *map) {
      auto* composite = dynamic_cast<DSP::CompositeElement*>(e.second.get());
      if (composite && composite->IsPluginElement() && seen.insert(composite).second) out.push_back(e.second);
    }
  return out;
}

std::shared_ptr<DSP::Element> FindByName(const DSP::ElementMap& elements, const String& name) {
  for (const auto& e : elements)
    if (e.second && e.second->GetName() == name) return e.second;
  return nullptr;
}

}  // namespace

FolderPath AppHistoryDelegate::GetHistoryFolder() {
  // The user's own data folder, never a system-wide one.
  return EnsureFolder(FolderPath(String("%1%2/%3").Arg(Preset::getUserDataFolder()).Arg(kCompany).Arg(kAppId)));
}

String AppHistoryDelegate::GetHistoryFilePath() {
  const FolderPath folder = folder_.IsEmpty() ? GetHistoryFolder() : EnsureFolder(folder_);
  return folder.GetFilePath(String("Ts%1.hst").Arg(kAppId)).GetPathString();
}

void AppHistoryDelegate::WriteStateDictionary(DictionaryWriter& writer) {
  if (!set_) return;
  const String top("DSP Elements");
  writer.BeginDictionary(top);
  for (const auto& e : DSP::ElementMap(set_->GetElements())) {
    writer.BeginDictionary(e.first);
    if (e.second) DSP::WriteStateDictionary(*e.second, writer);
    writer.EndDictionary(e.first);
  }
  // Hosted plug-ins keep only their own state block.
  for (const std::shared_ptr<DSP::Element>& plugin : HostedPlugins(set_)) {
    const String name = plugin->GetName();
    writer.BeginDictionary(name);
    writer.WriteString(String("Element Name"), name);
    writer.WriteUInt(String("Param Version"), plugin->GetParamVersion());
    std::vector<uint8_t> bytes(plugin->GetExtraBytesSize(), 0);
    if (!bytes.empty()) plugin->GetExtraBytes(bytes.data());
    writer.WriteData(String("Extra Bytes"), bytes);
    writer.EndDictionary(name);
  }
  writer.EndDictionary(top);
}

std::string AppHistoryDelegate::CurrentText() {
  JSONDictionaryWriter writer;
  WriteStateDictionary(writer);
  return writer.GetText();
}

std::string AppHistoryDelegate::DefaultText() {
  JSONDictionaryWriter writer;
  if (set_) set_->WriteDefaultState(writer);
  return writer.GetText();
}

bool AppHistoryDelegate::HasElementChain() { return set_ && set_->GetElement(String("ElementChain")) != nullptr; }

uint64_t AppHistoryDelegate::GetStateSize() { return HistorySnapshot::GetSize(CurrentText()); }
uint64_t AppHistoryDelegate::GetDefaultStateSize() { return HistorySnapshot::GetSize(DefaultText()); }

bool AppHistoryDelegate::WriteState(uint64_t size, void* data) {
  return HistorySnapshot::Write(CurrentText(), size, data);
}

bool AppHistoryDelegate::WriteDefaultState(uint64_t size, void* data) {
  return HistorySnapshot::Write(DefaultText(), size, data);
}

bool AppHistoryDelegate::RestoreState(uint64_t size, const void* data, uint32_t) {
  std::string text;
  if (!set_ || !HistorySnapshot::Read(data, size, text)) return false;
  set_->FlushParamChanges();
  if (!HasElementChain()) return false;
  std::vector<DSP::ElementParamData> records;
  try {
    DictionaryReaderJSON reader;
    auto actions = std::make_shared<DSP::DSPSetDictionaryActions>();
    reader.Read(actions, std::vector<uint8_t>(text.begin(), text.end()));
    records = actions->GetParamData();
  } catch (const ::Exception::Base&) {
    return false;  // text that is not typed JSON is a damaged snapshot
  }
  const DSP::ElementMap elements = set_->GetElements();
  const std::vector<std::shared_ptr<DSP::Element>> plugins = HostedPlugins(set_);
  // A record that an element refuses (a damaged chain order) does not keep
  // the others from loading; the restore then reports failure.
  std::exception_ptr refused;
  for (DSP::ElementParamData& record : records) {
    std::shared_ptr<DSP::Element> element = FindByName(elements, record.GetElementName());
    if (element && record.GetParamVersion().valid()) {
      try {
        DSP::LoadParamData(*element, record);
      } catch (...) {
        if (!refused) refused = std::current_exception();
      }
      continue;
    }
    for (const std::shared_ptr<DSP::Element>& plugin : plugins) {
      if (plugin->GetName() != record.GetElementName()) continue;
      const std::vector<uint8_t>& bytes = record.ExtraBytes();
      plugin->SetExtraBytes(bytes.data(), static_cast<unsigned>(bytes.size()));
    }
  }
  RequestEditorRefresh();
  return !refused;
}

}  // namespace Util
