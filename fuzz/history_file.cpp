// Undo history files: the history file of the plug-ins (parsed whole, and
// read through a delegate that restores each snapshot) and the product's.

#include <string>

#include "PluginCore/UI/Model/HistoryFile.h"
#include "PluginCore/UI/Model/HistorySnapshot.h"
#include "fuzz/FuzzSupport.h"

namespace {

class TextDelegate : public Util::HistoryDelegate {
 public:
  explicit TextDelegate(std::string file) : file_(std::move(file)) {}
  uint64_t GetStateSize() override { return Util::HistorySnapshot::GetSize(state_); }
  uint64_t GetDefaultStateSize() override { return Util::HistorySnapshot::GetSize(std::string("{}")); }
  uint32_t GetStateVersion() override { return 1; }
  bool WriteState(uint64_t size, void* data) override { return Util::HistorySnapshot::Write(state_, size, data); }
  bool WriteDefaultState(uint64_t size, void* data) override {
    return Util::HistorySnapshot::Write(std::string("{}"), size, data);
  }
  bool RestoreState(uint64_t size, const void* data, uint32_t) override {
    return Util::HistorySnapshot::Read(data, size, state_);
  }
  String GetHistoryFilePath() override { return String(file_); }
  void RequestEditorRefresh() override {}

 private:
  std::string file_;
  std::string state_ = "{\"a\":1}";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSupport::Bytes input(data, size);
  const uint8_t mode = input.Take() % 3;
  const std::vector<uint8_t> bytes(input.data(), input.data() + input.size());
  if (mode == 0) {
    Util::HistoryState state;
    bool versionMatches = false;
    try {
      HistoryFile::ParseFile(bytes, 1, state, versionMatches);
    } catch (const ::Exception::Base&) {
    }
    return 0;
  }
  const std::string path = FuzzSupport::ScratchFolder::Get().Write("history.hst", input.data(), input.size());
  TextDelegate delegate(path);
  if (mode == 1) {
    Util::HistoryState state;
    HistoryFile::Read(delegate, state);
  } else {
    Util::TavroHistoryState state;
    TavroHistoryFile::Read(delegate, state, Util::FilePath(String(path)));
  }
  return 0;
}
