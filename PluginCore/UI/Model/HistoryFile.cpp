#include "PluginCore/UI/Model/HistoryFile.h"

#include <cstdio>
#include <cstring>

#include "PluginCore/UI/Model/SafeFileWrite.h"

namespace HistoryFile {

const char* const kInitialState = "<Initial State>";

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

class Cursor {
 public:
  explicit Cursor(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  size_t Remaining() const { return bytes_.size() - pos_; }
  size_t Position() const { return pos_; }
  uint32_t U32() {
    Need(4);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(bytes_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
  }
  void Bytes(size_t n, std::vector<uint8_t>& out) {
    Need(n);
    out.assign(bytes_.begin() + pos_, bytes_.begin() + pos_ + n);
    pos_ += n;
  }
  String Name() {
    const uint32_t n = U32();
    if (n > kMaxNameLength) TS_THROW(Exception::InvalidHistoryFile, String("Name too long, %1").Arg(n));
    Need(n);
    String s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
  }

 private:
  // Every length is checked against the bytes left before it is used.
  void Need(size_t n) {
    if (n > Remaining())
      TS_THROW(Exception::InvalidHistoryFile,
               String("Truncated history file at byte %1").Arg(static_cast<unsigned long long>(pos_)));
  }
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
};

bool ReadWholeFile(const String& path, std::vector<uint8_t>& out) {
  FILE* f = std::fopen(path.CStr(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long size = ok ? std::ftell(f) : -1;
  ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    out.resize(static_cast<size_t>(size));
    ok = size == 0 || std::fread(out.data(), 1, out.size(), f) == out.size();
  }
  std::fclose(f);
  return ok;
}

void ResetWith(Util::HistoryState& state, uint64_t size, bool current, Util::HistoryDelegate& delegate) {
  state.entries.clear();
  Util::HistoryEntry entry;
  entry.data.assign(static_cast<size_t>(size), 0);
  if (current)
    delegate.WriteState(size, entry.data.data());
  else
    delegate.WriteDefaultState(size, entry.data.data());
  entry.name = kInitialState;
  state.entries.push_back(std::move(entry));
}

}  // namespace HistoryFile

namespace {

void PutRecords(std::vector<uint8_t>& out, const Util::HistoryState& state) {
  using namespace HistoryFile;
  for (const Util::HistoryEntry& e : state.entries) {
    PutU32(out, kEntryTag);
    PutU32(out, static_cast<uint32_t>(e.data.size()));
    out.insert(out.end(), e.data.begin(), e.data.end());
    PutU32(out, e.name.Length());
    out.insert(out.end(), e.name.CStr(), e.name.CStr() + e.name.Length());
  }
  for (uint32_t i = 0; i < state.storedSettings.size() && i < 4; ++i) {
    if (!state.storedSettings[i].isSet) continue;
    PutU32(out, kSettingTag);
    PutU32(out, i);
    PutU32(out, static_cast<uint32_t>(state.storedSettings[i].entryIndex));
  }
}

void ParseRecords(HistoryFile::Cursor& in, Util::HistoryState& state) {
  using namespace HistoryFile;
  if (state.storedSettings.size() < 4) state.storedSettings.resize(4);
  while (!in.AtEnd()) {
    const uint32_t tag = in.U32();
    if (tag == kSettingTag) {
      const uint32_t slot = in.U32();
      const int32_t index = static_cast<int32_t>(in.U32());
      if (slot >= 4) return;
      state.storedSettings[slot].entryIndex = index;
      state.storedSettings[slot].isSet = true;
    } else if (tag == kEntryTag) {
      Util::HistoryEntry entry;
      const uint32_t length = in.U32();
      in.Bytes(length, entry.data);
      entry.name = in.Name();
      state.entries.push_back(std::move(entry));
    } else {
      TS_THROW(
          Exception::InvalidHistoryFile,
          String("Encountered unknown tag %1 at byte %2").Arg(tag).Arg(static_cast<unsigned long long>(in.Position())));
    }
  }
}

}  // namespace

namespace HistoryFile {

bool WriteFile(const FilePath& path, uint32_t version, uint64_t stateSize, const Util::HistoryState& state) {
  std::vector<uint8_t> out;
  PutU32(out, kMagic);
  PutU32(out, version);
  PutU32(out, static_cast<uint32_t>(stateSize));
  PutRecords(out, state);
  return Util::SafeFileWrite::WriteBytes(path, out);
}

void ParseFile(const std::vector<uint8_t>& bytes, uint32_t version, Util::HistoryState& state, bool& versionMatches) {
  Cursor in(bytes);
  const uint32_t magic = in.U32();
  if (magic != kMagic) TS_THROW(Exception::InvalidHistoryFile, String("Invalid magic number %1").Arg(magic));
  versionMatches = in.U32() == version;
  if (!versionMatches) return;
  in.U32();  // state size when written; entries carry their own lengths
  ParseRecords(in, state);
}

bool Write(Util::HistoryDelegate& delegate, const Util::HistoryState& state) {
  return WriteFile(FilePath(delegate.GetHistoryFilePath()), delegate.GetStateVersion(), delegate.GetStateSize(), state);
}

void Read(Util::HistoryDelegate& delegate, Util::HistoryState& state) {
  state.entries.clear();
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(FilePath(delegate.GetHistoryFilePath()).GetPathString(), bytes)) {
    ResetToDefaultState(delegate, state);
    return;
  }
  try {
    bool versionMatches = false;
    ParseFile(bytes, delegate.GetStateVersion(), state, versionMatches);
    if (!versionMatches || state.entries.empty()) ResetToDefaultState(delegate, state);
  } catch (const Exception::InvalidHistoryFile&) {
    ResetToDefaultState(delegate, state);
  }
}

void ResetToDefaultState(Util::HistoryDelegate& delegate, Util::HistoryState& state) {
  ResetWith(state, delegate.GetDefaultStateSize(), false, delegate);
}

void ResetToCurrentState(Util::HistoryDelegate& delegate, Util::HistoryState& state) {
  ResetWith(state, delegate.GetStateSize(), true, delegate);
}

void Remove(Util::HistoryDelegate& delegate) {
  std::remove(FilePath(delegate.GetHistoryFilePath()).GetPathString().CStr());
}

}  // namespace HistoryFile

namespace TavroHistoryFile {

bool Write(Util::HistoryDelegate& delegate, const Util::TavroHistoryState& state, const FilePath& path) {
  std::vector<uint8_t> out;
  HistoryFile::PutU32(out, HistoryFile::kMagic);
  HistoryFile::PutU32(out, delegate.GetStateVersion());
  PutRecords(out, state);
  return Util::SafeFileWrite::WriteBytes(path, out);
}

void Read(Util::HistoryDelegate& delegate, Util::TavroHistoryState& state, const FilePath& path) {
  state.entries.clear();
  state.entryLengths.clear();
  std::vector<uint8_t> bytes;
  if (!HistoryFile::ReadWholeFile(path.GetPathString(), bytes)) {
    ResetToDefaultState(delegate, state);
    return;
  }
  try {
    HistoryFile::Cursor in(bytes);
    const uint32_t magic = in.U32();
    if (magic != HistoryFile::kMagic)
      TS_THROW(Exception::InvalidHistoryFile, String("Invalid magic number %1").Arg(magic));
    if (in.U32() != delegate.GetStateVersion()) {
      ResetToDefaultState(delegate, state);
      return;
    }
    ParseRecords(in, state);
    for (const Util::HistoryEntry& e : state.entries) state.entryLengths.push_back(uint32_t(e.data.size()));
  } catch (const Exception::InvalidHistoryFile&) {
    ResetToDefaultState(delegate, state);
  }
}

void ResetToDefaultState(Util::HistoryDelegate& delegate, Util::TavroHistoryState& state) {
  HistoryFile::ResetToDefaultState(delegate, state);
  state.entryLengths.assign(1, static_cast<uint32_t>(state.entries[0].data.size()));
}

void ResetToCurrentState(Util::HistoryDelegate& delegate, Util::TavroHistoryState& state) {
  HistoryFile::ResetToCurrentState(delegate, state);
  state.entryLengths.assign(1, static_cast<uint32_t>(state.entries[0].data.size()));
}

void Remove(const FilePath& path) { std::remove(path.GetPathString().CStr()); }

}  // namespace TavroHistoryFile
