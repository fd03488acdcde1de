#include "PluginCore/UI/Model/AppHistoryDelegate.h"

#include "PluginCore/UI/Model/HistorySnapshot.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/SystemInfo.h"
#include "dsp/chain/DSPSet.h"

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
  String base = GetUserApplicationSupportFolder().GetPathString();
  if (base.IsEmpty()) base = "/Library/Application Support/";
  return EnsureFolder(FolderPath(String("%1%2/%3").Arg(base).Arg(kCompany).Arg(kAppId)));
}

String AppHistoryDelegate::GetHistoryFilePath() {
  const FolderPath folder = folder_.IsEmpty() ? GetHistoryFolder() : EnsureFolder(folder_);
  return folder.GetFilePath(String("Ts%1.hst").Arg(kAppId)).GetPathString();
}

void AppHistoryDelegate::WriteStateDictionary(DictionaryWriter& writer) {
  if (set_) set_->WriteState(writer);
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
  try {
    DictionaryReaderJSON reader;
    set_->ReadState(reader, std::vector<uint8_t>(text.begin(), text.end()));
  } catch (const Exception::DictionaryJSON&) {
    return false;  // text that is not typed JSON is a damaged snapshot
  } catch (const ::Exception::Base&) {
    // An element refused its record after the others were loaded.
    RequestEditorRefresh();
    return false;
  }
  RequestEditorRefresh();
  return true;
}

}  // namespace Util
