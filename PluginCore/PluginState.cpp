#include <zlib.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "PluginCore/Plugin.h"

namespace {

// zlib's deflate never shrinks data by more than about 1032 to 1, so a
// header that claims more than this for the compressed bytes is a lie.
constexpr uint64_t kMaxInflateRatio = 1040;
constexpr uint64_t kMaxStateText = 64u * 1024u * 1024u;

std::vector<uint8_t> Compress(const std::string& text) {
  uLongf size = compressBound(uLong(text.size()));
  std::vector<uint8_t> out(size);
  if (compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size())) != Z_OK)
    return std::vector<uint8_t>();
  out.resize(size);
  return out;
}

}  // namespace

void Plugin::WriteDSPElements(Util::DictionaryWriter& writer) { GetDSPSet().WriteState(writer); }

void Plugin::LoadDSPSetState(std::vector<DSP::ElementParamData>& records) { GetDSPSet().LoadState(records); }

uint64_t Plugin::EncodedStateSize(bool defaults) {
  std::unique_ptr<Util::DictionaryWriter> writer = factory_.CreateStateWriter();
  if (defaults) GetDSPSet().WriteDefaultState(*writer);
  else WriteDSPElements(*writer);
  const std::vector<uint8_t> compressed = Compress(writer->GetText());
  return compressed.empty() ? 0 : compressed.size() + 4;
}

uint64_t Plugin::GetStateSize() { return EncodedStateSize(false); }
uint64_t Plugin::GetDefaultStateSize() { return EncodedStateSize(true); }
uint32_t Plugin::GetStateVersion() { return GetPluginDefinition().GetStateVersion(); }

String Plugin::GetHistoryFilePath() {
  return GetSupportFolder().GetFilePath(String("Ts%1.hst").Arg(GetPluginDefinition().GetShortName())).GetPathString();
}

bool Plugin::WriteStateText(bool defaults, uint64_t size, void* data) {
  std::unique_ptr<Util::DictionaryWriter> writer = factory_.CreateStateWriter();
  if (defaults) GetDSPSet().WriteDefaultState(*writer);
  else WriteDSPElements(*writer);
  const std::string text = writer->GetText();
  const std::vector<uint8_t> compressed = Compress(text);
  if (compressed.empty() || !data || compressed.size() + 4 != size) return false;
  const uint32_t length = uint32_t(text.size());
  std::memcpy(data, &length, 4);
  std::memcpy(static_cast<uint8_t*>(data) + 4, compressed.data(), compressed.size());
  return true;
}

bool Plugin::WriteState(uint64_t size, void* data) {
  transform_->willSaveState();
  return WriteStateText(false, size, data);
}

bool Plugin::WriteSavedState(uint64_t size, void* data) {
  const bool namedFilesWritten = transform_->willSaveState();
  return WriteStateText(false, size, data) && namedFilesWritten;
}

bool Plugin::WriteDefaultState(uint64_t size, void* data) { return WriteStateText(true, size, data); }

bool Plugin::DecodeState(uint64_t size, const void* data, std::vector<uint8_t>& text) const {
  if (!data || size < 4) return false;
  uint32_t length = 0;
  std::memcpy(&length, data, 4);
  const uint64_t compressed = size - 4;
  // Checked before anything is allocated or inflated.
  if (length > kMaxStateText || compressed == 0 || uint64_t(length) > compressed * kMaxInflateRatio) return false;
  text.assign(length, 0);
  uLongf produced = length;
  const int status = uncompress(text.data(), &produced, static_cast<const Bytef*>(data) + 4, uLong(compressed));
  if (status != Z_OK || produced != length) {
    text.clear();
    return false;
  }
  return true;
}

bool Plugin::RestoreState(uint64_t size, const void* data, uint32_t version) {
  // Every failure answers false and leaves the instance as it was: nothing
  // may leave the entry point, whatever the bytes hold.
  try {
    std::vector<uint8_t> text;
    if (!DecodeState(size, data, text)) return false;
    const bool older = version < GetPluginDefinition().GetStateVersion();
    if (PluginEditor* editor = LiveEditor()) editor->willRestoreState();
    const bool restored = older ? transform_->restoreStateFromBytes(text.size(), text.data(), version)
                                : RestoreStateText(text);
    // The load hook reloads what the state refers to (the spectrum's
    // snapshots among it): only after a state was taken, and once.
    if (!restored) return false;
    transform_->didLoadState();
    if (PluginEditor* editor = LiveEditor()) editor->didRestoreState();
    RequestEditorRefresh();
    return true;
  } catch (...) {
    return false;
  }
}

bool Plugin::RestoreStateText(const std::vector<uint8_t>& text) {
  try {
    // The whole text is read, and accepted, before anything is applied.
    std::vector<DSP::ElementParamData> records = GetDSPSet().ReadState(*stateReader_, text);
    if (!transform_->willLoadState(records)) return false;
    GetDSPSet().ApplyPendingChanges();
    // What to go back to when loading stops half-way.
    std::unique_ptr<Util::DictionaryWriter> writer = factory_.CreateStateWriter();
    WriteDSPElements(*writer);
    const std::string previous = writer->GetText();
    try {
      LoadDSPSetState(records);
    } catch (...) {
      try {
        std::vector<DSP::ElementParamData> back =
            GetDSPSet().ReadState(*stateReader_, std::vector<uint8_t>(previous.begin(), previous.end()));
        LoadDSPSetState(back);
      } catch (...) {
      }
      return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool Plugin::CompareState(uint64_t size, const void* data, bool& equal, float tolerance) {
  // A comparison that cannot be made answers false and never "equal".
  equal = false;
  try {
    std::vector<uint8_t> text;
    if (!DecodeState(size, data, text)) return false;
    const std::pair<bool, bool> r = GetDSPSet().CompareState(*stateReader_, text, tolerance);
    equal = r.second;
    return r.first;
  } catch (...) {
    equal = false;
    return false;
  }
}

bool Plugin::RestoreStateChunk(uint32_t word, const PluginStateChunk* chunk) {
  // The transform hands a chunk it accepts to RestoreState, which runs the
  // load hook; a refused chunk changes nothing.
  try {
    return transform_->restoreStateChunk(word, chunk);
  } catch (...) {
    return false;
  }
}
