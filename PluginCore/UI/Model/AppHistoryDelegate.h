#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PluginCore/UI/Model/HistoryDelegate.h"
#include "PluginCore/UI/Model/HistoryTrim.h"
#include "TsBase/Util/Dictionary.h"
#include "TsBase/Util/Path.h"

namespace DSP {
class DSPSetImpl;
}

namespace Util {

// Undo snapshots of a whole DSP set: its typed JSON state, zlib-compressed,
// with the text length in front.
class AppHistoryDelegate : public HistoryDelegate {
 public:
  // The history file lives in historyFolder ("Ts%1.hst" with the application id).
  AppHistoryDelegate(DSP::DSPSetImpl* set, const FolderPath& historyFolder);
  explicit AppHistoryDelegate(DSP::DSPSetImpl* set);
  ~AppHistoryDelegate() override = default;

  uint64_t GetStateSize() override;
  uint64_t GetDefaultStateSize() override;
  uint32_t GetStateVersion() override { return 1; }
  bool WriteState(uint64_t size, void* data) override;
  // False on a damaged snapshot, unreadable JSON or a set without
  // "ElementChain"; nothing of the snapshot is applied then.
  bool RestoreState(uint64_t size, const void* data, uint32_t version) override;
  bool WriteDefaultState(uint64_t size, void* data) override;
  String GetHistoryFilePath() override;
  void RequestEditorRefresh() override {}

  DSP::DSPSetImpl* GetDSPSet() const { return set_; }
  // The present track's trim range, given by the application; null until it
  // sets it.
  HistoryTrim* GetTrim() const { return trim_; }
  void SetTrim(HistoryTrim* trim) { trim_ = trim; }
  virtual void WriteStateDictionary(DictionaryWriter& writer);

  static FolderPath GetHistoryFolder();

 protected:
  // Whether the set holds the "ElementChain" element that snapshots need.
  virtual bool HasElementChain();

 private:
  std::string CurrentText();
  std::string DefaultText();

  DSP::DSPSetImpl* set_;
  FolderPath folder_;
  HistoryTrim* trim_ = nullptr;
};

}  // namespace Util
