// A state the plug-in refuses changes nothing, the spectrum's snapshot
// switches included: those are reloaded from the files of the last save only
// after a state was taken, and once per restore.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "TsBase/Util/Dictionary.h"
#include "TsBase/Util/FileFaults.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/meters/Snapshot.h"

using namespace ShellTest;

namespace {

DSP::Meter::Snapshot::Snapshot* SnapshotOf(Instance& i) {
  auto* spectrum = dynamic_cast<DSP::CompositeElement*>(i.set().GetElementPointer(String("Spectrum")));
  if (!spectrum) return nullptr;
  auto child = spectrum->GetChildren().find(String("Snapshot"));
  if (child == spectrum->GetChildren().end()) return nullptr;
  return dynamic_cast<DSP::Meter::Snapshot::Snapshot*>(child->second.element.get());
}

// The instance's state text, written without the save hook (which would
// write the snapshot files anew).
std::string StateText(Instance& i) {
  std::unique_ptr<Util::DictionaryWriter> writer = i.plugin().GetFactory().CreateStateWriter();
  i.plugin().WriteDSPElements(*writer);
  return writer->GetText();
}

// Operation 32 with a chunk in a buffer of exactly its header and bytes;
// `size` is the word the host passes as the chunk's size.
bool RestoreChunk(Instance& i, uint32_t id, uint32_t version, uint32_t count, const std::vector<uint8_t>& bytes,
                  uint32_t size) {
  std::vector<uint8_t> chunk(12 + bytes.size());
  std::memcpy(chunk.data(), &id, 4);
  std::memcpy(chunk.data() + 4, &version, 4);
  std::memcpy(chunk.data() + 8, &count, 4);
  if (!bytes.empty()) std::memcpy(chunk.data() + 12, bytes.data(), bytes.size());
  PluginStateChunkRequest request{};
  request.word = size;
  request.chunk = reinterpret_cast<const PluginStateChunk*>(chunk.data());
  EXPECT_EQ(i.Call(32, 1, &request), kPluginDone);
  return request.failed == 0;
}

// An encoded state block whose text is the given one.
std::vector<uint8_t> Encoded(const std::string& text) {
  uLongf size = compressBound(uLong(text.size()));
  std::vector<uint8_t> out(4 + size);
  const uint32_t length = uint32_t(text.size());
  std::memcpy(out.data(), &length, 4);
  EXPECT_EQ(compress(out.data() + 4, &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size())), Z_OK);
  out.resize(4 + size);
  return out;
}

const char* const kSwitches[] = {"Snapshot 0 Enabled", "Snapshot 0 Visible", "Snapshot 1 Enabled",
                                 "Snapshot 1 Visible"};

class Refused : public testing::TestWithParam<std::string> {};

std::string Named(const testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace

TEST_P(Refused, ChunksAndStatesLeaveTheInstanceAndItsSnapshotSwitchesAsTheyWere) {
  PrivateUserFolders folders;
  Instance i(Find(GetParam()));
  ASSERT_NE(i.core, nullptr);
  DSP::Meter::Snapshot::Snapshot* snapshot = SnapshotOf(i);
  ASSERT_TRUE(snapshot);
  const uint32_t id = i.plugin().GetPluginDefinition().GetNumericID();
  // The last save writes the snapshot files with every switch off; the
  // switches change after it.
  const std::vector<uint8_t> state = i.Save();
  const uint32_t n = uint32_t(state.size());

  std::vector<uint8_t> flipped = state;
  flipped[flipped.size() / 2] ^= 0x10;
  std::vector<uint8_t> foreignModule;
  {
    Instance dynamics(Find("TsTavro7Dynamics"));
    foreignModule = dynamics.Save();
  }
  const std::vector<uint8_t> noText = Encoded("this is no dictionary");
  const std::vector<uint8_t> noElements = Encoded("{ \"Other\": { \"Type\": \"UInt\", \"Value\": 1 } }");

  const struct {
    const char* what;
    bool chunk;
    uint32_t id, version, count;
    const std::vector<uint8_t>* bytes;
    uint32_t size;
  } cases[] = {
      {"a chunk with a foreign id", true, id + 1, 0, n, &state, 12 + n},
      {"a chunk of version 1", true, id, 1, n, &state, 12 + n},
      {"a chunk whose count passes its end", true, id, 0, n, &state, 12 + n - 1},
      {"a chunk smaller than its header", true, id, 0, n, &state, 11},
      {"a chunk of another module's state", true, id, 0, uint32_t(foreignModule.size()), &foreignModule,
       12 + uint32_t(foreignModule.size())},
      {"a chunk whose text does not parse", true, id, 0, uint32_t(noText.size()), &noText,
       12 + uint32_t(noText.size())},
      {"a state with a flipped bit", false, 0, 0, 0, &flipped, 0},
      {"a state whose text does not parse", false, 0, 0, 0, &noText, 0},
      {"a state whose text holds no elements", false, 0, 0, 0, &noElements, 0},
      {"another module's state", false, 0, 0, 0, &foreignModule, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The suite takes any module's records as its own.
    if (c.bytes == &foreignModule && GetParam() == "TsTavro7") continue;
    for (const char* s : kSwitches) snapshot->SetParamValue(DSP::kUIThread, String(s), DSP::ParamValue(true));
    const std::string before = StateText(i);
    const bool restored = c.chunk ? RestoreChunk(i, c.id, c.version, c.count, *c.bytes, c.size) : i.Restore(*c.bytes);
    EXPECT_FALSE(restored);
    for (const char* s : kSwitches) EXPECT_TRUE(snapshot->GetBoolParamValue(DSP::kUIThread, String(s))) << s;
    EXPECT_EQ(StateText(i), before);
  }
}

// An accepted restore reloads the snapshots of the last save, once.
TEST_P(Refused, AnAcceptedRestoreReloadsTheSnapshotsOnce) {
  PrivateUserFolders folders;
  Instance i(Find(GetParam()));
  DSP::Meter::Snapshot::Snapshot* snapshot = SnapshotOf(i);
  ASSERT_TRUE(snapshot);
  const uint32_t id = i.plugin().GetPluginDefinition().GetNumericID();
  const std::vector<uint8_t> state = i.Save();
  unsigned reloads = 0;
  ScopedConnection counting = snapshot->GetSnapshotChangeSignal().connect([&] { ++reloads; });
  for (bool chunk : {true, false}) {
    SCOPED_TRACE(chunk ? "chunk" : "state");
    for (const char* s : kSwitches) snapshot->SetParamValue(DSP::kUIThread, String(s), DSP::ParamValue(true));
    reloads = 0;
    const uint32_t n = uint32_t(state.size());
    EXPECT_TRUE(chunk ? RestoreChunk(i, id, 0, n, state, 12 + n) : i.Restore(state));
    EXPECT_EQ(reloads, 1u);
    for (const char* s : kSwitches) EXPECT_FALSE(snapshot->GetBoolParamValue(DSP::kUIThread, String(s))) << s;
  }
}

// The host's save of the state while the disk refuses the snapshot files it
// names (each write fails as it is put in place): the host is told the save
// failed, though the bytes it got are the state. Once the disk takes them,
// the save goes through.
TEST_P(Refused, AHostSaveWhoseSnapshotFilesTheDiskRefusesIsToldAsFailed) {
  PrivateUserFolders folders;
  Instance i(Find(GetParam()));
  ASSERT_TRUE(SnapshotOf(i));
  const std::string text = StateText(i);
  std::vector<uint8_t> bytes;
  PluginStateRequest write{};
  {
    Util::FileFaults::Scoped refused([](const std::string& path) {
      const std::string name = path.substr(path.rfind('/') + 1);
      return name[0] == '.' && name.find(".SnapshotFile.") != std::string::npos ? ENOSPC : 0;
    });
    PluginStateRequest size{};
    ASSERT_EQ(i.Call(31, 1, &size), kPluginDone);
    bytes.assign(size.data, 0);
    write.subOperation = 2;
    write.data = uint64_t(uintptr_t(bytes.data()));
    write.size = bytes.size();
    ASSERT_EQ(i.Call(31, 1, &write), kPluginDone);
  }
  EXPECT_EQ(write.failed, 1u) << "a save whose snapshot files were refused was told as done";
  EXPECT_TRUE(i.Restore(bytes));
  EXPECT_EQ(StateText(i), text);
  i.Save();
}

INSTANTIATE_TEST_SUITE_P(WithSnapshots, Refused, testing::Values("TsTavro7Equalizer", "TsTavro7"), Named);
