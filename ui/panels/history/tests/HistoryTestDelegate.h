#pragma once

// A history delegate over one integer of state: a snapshot is the value as
// four bytes, padded to a size that follows the value, so that entries of
// different states differ in size. Its history file lives in a scratch
// folder of its own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PluginCore/UI/Model/HistoryDelegate.h"

namespace history_test {

class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/tavro-history-XXXXXX";
    if (mkdtemp(pattern)) root_ = pattern;
  }
  ~ScratchFolder() {
    std::string command = "rm -rf '" + root_ + "'";
    if (!root_.empty()) (void)std::system(command.c_str());
  }
  std::string path(const std::string& name) const { return root_ + "/" + name; }

 private:
  std::string root_;
};

class CountingDelegate : public Util::HistoryDelegate {
 public:
  explicit CountingDelegate(std::string historyPath) : path_(std::move(historyPath)) {}

  // 4 bytes of value, then value % 5 bytes of padding.
  static uint64_t sizeFor(uint32_t value) { return 4 + value % 5; }

  uint64_t GetStateSize() override { return sizeFor(value); }
  uint64_t GetDefaultStateSize() override { return sizeFor(0); }
  uint32_t GetStateVersion() override { return 1; }
  bool WriteState(uint64_t size, void* data) override {
    ++writes;
    if (failWrites || size < 4) return false;
    std::memcpy(data, &value, 4);
    return true;
  }
  bool RestoreState(uint64_t size, const void* data, uint32_t) override {
    ++restores;
    if (failRestores || size < 4) return false;
    std::memcpy(&value, data, 4);
    return true;
  }
  bool WriteDefaultState(uint64_t size, void* data) override {
    if (size < 4) return false;
    std::memset(data, 0, 4);
    return true;
  }
  String GetHistoryFilePath() override { return String(path_.c_str()); }
  void RequestEditorRefresh() override { ++refreshes; }

  uint32_t value = 0;
  bool failWrites = false;
  bool failRestores = false;
  int writes = 0;
  int restores = 0;
  int refreshes = 0;

 private:
  std::string path_;
};

}  // namespace history_test
