#pragma once

#include <cstdint>
#include <vector>

#include "PluginCore/UI/Model/HistoryDelegate.h"
#include "TsBase/Util/Exception.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Exception {

// A history file that is not in the expected form.
class InvalidHistoryFile : public Base {
 public:
  InvalidHistoryFile(const String& message, const String& file, int line) : Base(message, file, line) {}
  String getDescription() const override { return Base::getDescription() + "\nInvalidHistoryFile\n"; }
};

}  // namespace Exception

namespace Util {

struct HistoryEntry {
  std::vector<uint8_t> data;
  String name;
};

struct StoredSetting {
  int32_t entryIndex = 0;
  bool isSet = false;
};

// The steps of an undo history and the four stored settings "A" to "D".
struct HistoryState {
  std::vector<HistoryEntry> entries;
  std::vector<StoredSetting> storedSettings = std::vector<StoredSetting>(4);
};

// The history of the product file: the entries' lengths kept beside them.
struct TavroHistoryState : HistoryState {
  std::vector<uint32_t> entryLengths;
};

}  // namespace Util

// The history as kept in the file named by the delegate. Every entry record
// carries its own length, so steps may differ in size.
namespace HistoryFile {

using Util::FilePath;
using Util::FolderPath;

constexpr uint32_t kMagic = 0x3B605D;
constexpr uint32_t kEntryTag = 0x13D50;
constexpr uint32_t kSettingTag = 0x452F;
constexpr uint32_t kMaxNameLength = 200000;

// Writes through a temporary file and a rename; false when the file could
// not be written (an older file is then left whole).
bool Write(Util::HistoryDelegate& delegate, const Util::HistoryState& state);
// Replaces the entries with those of the file; any fault gives the initial state.
void Read(Util::HistoryDelegate& delegate, Util::HistoryState& state);
void ResetToDefaultState(Util::HistoryDelegate& delegate, Util::HistoryState& state);
void ResetToCurrentState(Util::HistoryDelegate& delegate, Util::HistoryState& state);
void Remove(Util::HistoryDelegate& delegate);

// The same on an explicit path. Parse raises Exception::InvalidHistoryFile.
bool WriteFile(const FilePath& path, uint32_t version, uint64_t stateSize, const Util::HistoryState& state);
void ParseFile(const std::vector<uint8_t>& bytes, uint32_t version, Util::HistoryState& state, bool& versionMatches);

}  // namespace HistoryFile

// The product history file: no state size in the header; reading stops
// cleanly at the end of the file, so a file without entries reads empty.
namespace TavroHistoryFile {

using Util::FilePath;

bool Write(Util::HistoryDelegate& delegate, const Util::TavroHistoryState& state, const FilePath& path);
void Read(Util::HistoryDelegate& delegate, Util::TavroHistoryState& state, const FilePath& path);
void ResetToDefaultState(Util::HistoryDelegate& delegate, Util::TavroHistoryState& state);
void ResetToCurrentState(Util::HistoryDelegate& delegate, Util::TavroHistoryState& state);
void Remove(const FilePath& path);

}  // namespace TavroHistoryFile
