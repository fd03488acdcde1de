#include "PluginCore/UI/Model/AppHistoryDelegate.h"

#include <exception>

#include "PluginCore/Preset/PresetFolders.h"
#include "PluginCore/UI/Model/HistorySnapshot.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/chain/SetStateDictionary.h"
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

FolderPath AppHistoryDelegate::GetHistoryFolder() {
  // The user's own data folder, never a system-wide one.
  return EnsureFolder(FolderPath(String("%1%2/%3").Arg(Preset::getUserDataFolder()).Arg(kCompany).Arg(kAppId)));
}

String AppHistoryDelegate::GetHistoryFilePath() {
  const FolderPath folder = folder_.IsEmpty() ? GetHistoryFolder() : EnsureFolder(folder_);
  return folder.GetFilePath(String("Ts%1.hst").Arg(kAppId)).GetPathString();
}

void AppHistoryDelegate::WriteStateDictionary(DictionaryWriter& writer) {
  if (set_) DSP::WriteSetStateDictionary(set_, writer);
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
  // A record that an element refuses (a damaged chain order) does not keep
  // the others from loading; the restore then reports failure.
  const std::exception_ptr refused = DSP::LoadSetParamData(*set_, records);
  RequestEditorRefresh();
  return !refused;
}

}  // namespace Util
