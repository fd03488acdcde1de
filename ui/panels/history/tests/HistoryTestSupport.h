#pragma once

// A history delegate over a small value in memory, and an adaptor whose
// depth choice a test sets, for the undo history windows.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PluginCore/UI/Model/HistoryDelegate.h"
#include "ui/panels/history/HistoryAdaptor.h"

namespace history_test {

// A temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/tavro-history-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The "processing state" is a text; a snapshot is its bytes padded with
// zeros to `padding` (a fixed size as a whole-state snapshot has). Writes
// and restores can be made to fail.
class MemoryDelegate : public Util::HistoryDelegate {
 public:
  explicit MemoryDelegate(std::string historyFile) : file_(std::move(historyFile)) {}

  uint64_t GetStateSize() override { return value.size() + padding; }
  uint64_t GetDefaultStateSize() override { return defaultValue.size() + padding; }
  uint32_t GetStateVersion() override { return version; }
  bool WriteState(uint64_t size, void* data) override {
    ++writes;
    if (failWrites) return false;
    if (size < value.size()) return false;
    std::memset(data, 0, static_cast<size_t>(size));
    std::memcpy(data, value.data(), value.size());
    return true;
  }
  bool RestoreState(uint64_t size, const void* data, uint32_t v) override {
    ++restores;
    if (failRestores || v != version) return false;
    const char* p = static_cast<const char*>(data);
    value.assign(p, strnlen(p, static_cast<size_t>(size)));
    return true;
  }
  bool WriteDefaultState(uint64_t size, void* data) override {
    if (size < defaultValue.size()) return false;
    std::memset(data, 0, static_cast<size_t>(size));
    std::memcpy(data, defaultValue.data(), defaultValue.size());
    return true;
  }
  String GetHistoryFilePath() override { return String(file_.c_str()); }
  void RequestEditorRefresh() override { ++refreshes; }

  // The text held by a snapshot.
  static std::string textOf(const std::vector<uint8_t>& snapshot) {
    const char* p = reinterpret_cast<const char*>(snapshot.data());
    return std::string(p, strnlen(p, snapshot.size()));
  }

  std::string value = "initial";
  std::string defaultValue = "default";
  uint64_t padding = 8;
  uint32_t version = 3;
  bool failWrites = false;
  bool failRestores = false;
  int writes = 0;
  int restores = 0;
  int refreshes = 0;

 private:
  std::string file_;
};

// The framework adaptor with the depth choice held here.
class DepthAdaptor : public UI::HistoryAdaptorImpl {
 public:
  explicit DepthAdaptor(unsigned int index = 1) : HistoryAdaptorImpl(nullptr), depthIndex(index) {}
  unsigned int getHistoryDepthIndex() override { return depthIndex; }
  unsigned int depthIndex;
};

}  // namespace history_test
