#pragma once

#include <cstdint>

#include "TsBase/Util/String.h"

namespace Util {

// What an undo history asks of the object whose state it records.
class HistoryDelegate {
 public:
  virtual ~HistoryDelegate() = default;
  virtual uint64_t GetStateSize() = 0;
  virtual uint64_t GetDefaultStateSize() = 0;
  virtual uint32_t GetStateVersion() = 0;
  virtual bool WriteState(uint64_t size, void* data) = 0;
  virtual bool RestoreState(uint64_t size, const void* data, uint32_t version) = 0;
  virtual bool WriteDefaultState(uint64_t size, void* data) = 0;
  virtual String GetHistoryFilePath() = 0;
  // The state changed outside the history (the plug-in refreshes its editor).
  virtual void RequestEditorRefresh() = 0;
};

}  // namespace Util
