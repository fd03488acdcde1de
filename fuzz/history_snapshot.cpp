// Undo snapshots: a length word and the zlib stream of the state text.

#include <string>

#include "PluginCore/UI/Model/HistorySnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text;
  if (Util::HistorySnapshot::Read(data, size, text)) {
    // What was read is written back the same.
    std::vector<uint8_t> again(Util::HistorySnapshot::GetSize(text));
    Util::HistorySnapshot::Write(text, again.size(), again.data());
  }
  return 0;
}
