#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "PluginCore/UI/Model/AppHistoryDelegate.h"
#include "PluginCore/UI/Model/HistoryFile.h"
#include "PluginCore/UI/Model/HistorySnapshot.h"
#include "TavroShared/Preset/tests/PresetTestSupport.h"
#include "dsp/chain/DSPSet.h"

using namespace PresetTest;

namespace {

// Keeps a text as its state; snapshots are the compressed text.
class TextDelegate : public Util::HistoryDelegate {
 public:
  TextDelegate(const std::string& file, std::string state) : file_(file), state_(std::move(state)) {}
  uint64_t GetStateSize() override { return Util::HistorySnapshot::GetSize(state_); }
  uint64_t GetDefaultStateSize() override { return Util::HistorySnapshot::GetSize(kDefault); }
  uint32_t GetStateVersion() override { return 1; }
  bool WriteState(uint64_t size, void* data) override { return Util::HistorySnapshot::Write(state_, size, data); }
  bool WriteDefaultState(uint64_t size, void* data) override {
    return Util::HistorySnapshot::Write(kDefault, size, data);
  }
  bool RestoreState(uint64_t size, const void* data, uint32_t) override {
    return Util::HistorySnapshot::Read(data, size, state_);
  }
  String GetHistoryFilePath() override { return String(file_); }
  void RequestEditorRefresh() override {}

  // Appends a step holding the current state.
  void Record(Util::HistoryState& h, const char* name) {
    Util::HistoryEntry e;
    e.data.assign(static_cast<size_t>(GetStateSize()), 0);
    EXPECT_TRUE(WriteState(e.data.size(), e.data.data()));
    e.name = String(name);
    h.entries.push_back(e);
  }

  static constexpr const char* kDefault = "{\"default\": true}";
  std::string file_;
  std::string state_;
};

std::string Noise(size_t n, unsigned seed) {
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s.push_back(static_cast<char>('a' + (seed >> 16) % 26));
  }
  return s;
}

void ExpectInitialState(const Util::HistoryState& h, const char* label) {
  ASSERT_EQ(1u, h.entries.size()) << label;
  EXPECT_EQ(String("<Initial State>"), h.entries[0].name) << label;
  std::string text;
  ASSERT_TRUE(Util::HistorySnapshot::Read(h.entries[0].data.data(), h.entries[0].data.size(), text)) << label;
  EXPECT_EQ(TextDelegate::kDefault, text) << label;
}

}  // namespace

namespace {

std::vector<std::string> HistoryStates() { return {"{\"Gain\": 1}", Noise(900, 7), Noise(40, 3) + "{\"Gain\": 3}"}; }

// Where the reading half runs: a new process of this test program.
constexpr const char* kHistoryFileVariable = "TAVRO_TEST_HISTORY_FILE";

}  // namespace

TEST(HistoryFileTest, StepsOfDifferentSizesSurviveAFileAndUndoRedoInANewProcess) {
  TempFolder dir;
  const std::string file = dir.File("TsTest.hst");
  const std::vector<std::string> states = HistoryStates();
  {
    TextDelegate d(file, "");
    Util::HistoryState h;
    const char* names[] = {"Step 1", "Step 2", "Step 3"};
    for (size_t i = 0; i < states.size(); ++i) {
      d.state_ = states[i];
      d.Record(h, names[i]);
    }
    ASSERT_NE(h.entries[0].data.size(), h.entries[1].data.size());
    ASSERT_NE(h.entries[1].data.size(), h.entries[2].data.size());
    h.storedSettings[0] = {2, true};  // "A"
    h.storedSettings[2] = {0, true};  // "C"
    ASSERT_TRUE(HistoryFile::Write(d, h));
  }
  // Read back by another process, which shares nothing with this one but
  // the file.
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  const std::string command = std::string(kHistoryFileVariable) + "='" + file + "' '" + exe +
                              "' --gtest_filter=HistoryFileInANewProcess.ReadsTheStepsAndUndoesAndRedoes 2>&1";
  FILE* child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, child)) > 0;) output.append(buffer, got);
  const int status = pclose(child);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(0, WEXITSTATUS(status)) << output;
  EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test")) << output;
  EXPECT_EQ(std::string::npos, output.find("SKIPPED")) << output;
}

// The reading half of the test above; skipped when run on its own.
TEST(HistoryFileInANewProcess, ReadsTheStepsAndUndoesAndRedoes) {
  const char* file = std::getenv(kHistoryFileVariable);
  if (!file) GTEST_SKIP() << "runs in the process that HistoryFileTest starts";
  const std::vector<std::string> states = HistoryStates();
  // A delegate whose current state has yet another size.
  TextDelegate fresh(file, "{}");
  Util::HistoryState h;
  HistoryFile::Read(fresh, h);
  ASSERT_EQ(3u, h.entries.size());
  EXPECT_EQ(String("Step 2"), h.entries[1].name);
  EXPECT_TRUE(h.storedSettings[0].isSet);
  EXPECT_EQ(2, h.storedSettings[0].entryIndex);
  EXPECT_FALSE(h.storedSettings[1].isSet);
  EXPECT_TRUE(h.storedSettings[2].isSet);
  EXPECT_EQ(0, h.storedSettings[2].entryIndex);
  EXPECT_FALSE(h.storedSettings[3].isSet);
  // Undo from the last step to the first, then redo to the last.
  const int order[] = {2, 1, 0, 1, 2};
  for (int i : order) {
    ASSERT_TRUE(fresh.RestoreState(h.entries[i].data.size(), h.entries[i].data.data(), 1)) << i;
    EXPECT_EQ(states[i], fresh.state_) << i;
  }
}

TEST(HistoryFileTest, DamagedFilesFallBackToTheInitialState) {
  TempFolder dir;
  const std::string file = dir.File("TsTest.hst");
  TextDelegate d(file, Noise(300, 1));
  Util::HistoryState good;
  d.Record(good, "One");
  d.state_ = Noise(50, 2);
  d.Record(good, "Two");
  ASSERT_TRUE(HistoryFile::Write(d, good));
  const std::string bytes = ReadText(file);

  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  const std::string header = u32(HistoryFile::kMagic) + u32(1) + u32(10);
  struct Case {
    const char* label;
    std::string text;
  };
  std::vector<Case> cases = {
      {"missing file", ""},
      {"wrong magic", u32(0x1234) + bytes.substr(4)},
      {"other version", u32(HistoryFile::kMagic) + u32(2) + bytes.substr(8)},
      {"header only", header},
      {"unknown tag", bytes + u32(0)},
      {"huge entry length", header + u32(HistoryFile::kEntryTag) + u32(0xFFFFFFF0u) + "abc"},
      {"huge name length", header + u32(HistoryFile::kEntryTag) + u32(1) + "x" + u32(200001) + "n"},
  };
  for (size_t n = 1; n < bytes.size(); n += 13) cases.push_back({"truncated", bytes.substr(0, n)});
  for (const Case& c : cases) {
    if (std::string(c.label) == "missing file")
      std::remove(file.c_str());
    else
      WriteText(file, c.text);
    Util::HistoryState h;
    h.entries = good.entries;
    HistoryFile::Read(d, h);
    ExpectInitialState(h, c.label);
  }
}

TEST(HistoryFileTest, OutOfRangeSlotEndsReadingButKeepsWhatCameBefore) {
  TempFolder dir;
  const std::string file = dir.File("TsTest.hst");
  TextDelegate d(file, "{\"a\": 1}");
  Util::HistoryState h;
  d.Record(h, "One");
  d.Record(h, "Two");
  ASSERT_TRUE(HistoryFile::Write(d, h));
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  WriteText(file, ReadText(file) + u32(HistoryFile::kSettingTag) + u32(7) + u32(0) + u32(HistoryFile::kSettingTag) +
                      u32(1) + u32(0));
  Util::HistoryState back;
  HistoryFile::Read(d, back);
  EXPECT_EQ(2u, back.entries.size());
  EXPECT_FALSE(back.storedSettings[1].isSet);
}

TEST(HistoryFileTest, FailedWriteLeavesTheOldFileWhole) {
  TempFolder dir;
  const std::string file = dir.File("TsTest.hst");
  TextDelegate d(file, "{\"a\": 1}");
  Util::HistoryState h;
  HistoryFile::ResetToCurrentState(d, h);
  ASSERT_TRUE(HistoryFile::Write(d, h));
  const std::string before = ReadText(file);
  ASSERT_EQ(0, mkdir((file + ".tmp~").c_str(), 0755));
  d.Record(h, "More");
  EXPECT_FALSE(HistoryFile::Write(d, h));
  EXPECT_EQ(before, ReadText(file));
}

TEST(HistorySnapshotTest, DamagedSnapshotsAreRefused) {
  const std::string text = Noise(500, 9);
  std::vector<uint8_t> snap(static_cast<size_t>(Util::HistorySnapshot::GetSize(text)));
  ASSERT_TRUE(Util::HistorySnapshot::Write(text, snap.size(), snap.data()));
  std::string out;
  ASSERT_TRUE(Util::HistorySnapshot::Read(snap.data(), snap.size(), out));
  EXPECT_EQ(text, out);
  // Too small a buffer: nothing written; too large: written but reported.
  std::vector<uint8_t> small(snap.size() - 1, 0xAA);
  EXPECT_FALSE(Util::HistorySnapshot::Write(text, small.size(), small.data()));
  EXPECT_EQ(0xAA, small[0]);
  std::vector<uint8_t> large(snap.size() + 3);
  EXPECT_FALSE(Util::HistorySnapshot::Write(text, large.size(), large.data()));

  struct Case {
    const char* label;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"announces a huge text", [](std::vector<uint8_t>& s) { s[3] = 0xFF; }},
      {"wrong length", [](std::vector<uint8_t>& s) { s[0] ^= 1; }},
      {"corrupt stream", [](std::vector<uint8_t>& s) { s[s.size() / 2] ^= 0x5A; }},
      {"cut short", [](std::vector<uint8_t>& s) { s.resize(s.size() - 5); }},
      {"length word only", [](std::vector<uint8_t>& s) { s.resize(4); }},
      {"less than a length word", [](std::vector<uint8_t>& s) { s.resize(3); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> s = snap;
    c.damage(s);
    EXPECT_FALSE(Util::HistorySnapshot::Read(s.data(), s.size(), out)) << c.label;
  }
  // 256 MiB announced for 9 compressed bytes: refused before anything is
  // allocated (the fuzz replay of this input runs under an allocation limit).
  const std::vector<uint8_t> tiny = {0, 0, 0, 0x10, 0x78, 0x9C, 0xAB, 0x00, 0x00, 0x00, 0x79, 0x00, 0x79};
  EXPECT_FALSE(Util::HistorySnapshot::Read(tiny.data(), tiny.size(), out));
}

namespace {

class BareSet : public DSP::DSPSetImpl {
 public:
  BareSet() : DSP::DSPSetImpl(nullptr) {}
  void SetAudioConfiguration(float, DSP::ChannelConfig) override {}
};

// Treats the set as holding its chain so that the text itself is judged.
class ChainedDelegate : public Util::AppHistoryDelegate {
 public:
  using AppHistoryDelegate::AppHistoryDelegate;
  bool chain = true;

 protected:
  bool HasElementChain() override { return chain; }
};

std::vector<uint8_t> SnapshotOf(const std::string& text) {
  std::vector<uint8_t> s(static_cast<size_t>(Util::HistorySnapshot::GetSize(text)));
  EXPECT_TRUE(Util::HistorySnapshot::Write(text, s.size(), s.data()));
  return s;
}

}  // namespace

TEST(AppHistoryDelegateTest, RestoreJudgesTheSnapshotText) {
  TempFolder dir;
  BareSet set;
  ChainedDelegate d(&set, Util::FolderPath(String(dir.File("History"))));
  EXPECT_EQ(String(dir.File("History/TsTavro7App.hst")), d.GetHistoryFilePath());

  // The set's own snapshot restores.
  std::vector<uint8_t> own(static_cast<size_t>(d.GetStateSize()));
  ASSERT_TRUE(d.WriteState(own.size(), own.data()));
  EXPECT_TRUE(d.RestoreState(own.size(), own.data(), 1));

  const auto broken = SnapshotOf("{\"DSP Elements\": {\"Type\": ");
  EXPECT_FALSE(d.RestoreState(broken.size(), broken.data(), 1));
  const auto junk = SnapshotOf("not json at all");
  EXPECT_FALSE(d.RestoreState(junk.size(), junk.data(), 1));
  d.chain = false;
  EXPECT_FALSE(d.RestoreState(own.size(), own.data(), 1));
}

TEST(TavroHistoryFileTest, LengthsRoundTripAndHeaderOnlyReadsEmpty) {
  TempFolder dir;
  const Util::FilePath path(String(dir.File("Tessaly Test.hst")));
  TextDelegate d(dir.File("unused.hst"), "{\"x\": 1}");
  Util::TavroHistoryState h;
  TavroHistoryFile::ResetToCurrentState(d, h);
  d.state_ = Noise(700, 5);
  d.Record(h, "Long");
  h.entryLengths.push_back(static_cast<uint32_t>(h.entries.back().data.size()));
  h.storedSettings[3] = {1, true};
  ASSERT_TRUE(TavroHistoryFile::Write(d, h, path));

  Util::TavroHistoryState back;
  TavroHistoryFile::Read(d, back, path);
  ASSERT_EQ(2u, back.entries.size());
  EXPECT_EQ(h.entryLengths, back.entryLengths);
  EXPECT_EQ(h.entries[1].data, back.entries[1].data);
  EXPECT_EQ(String("<Initial State>"), back.entries[0].name);
  EXPECT_TRUE(back.storedSettings[3].isSet);

  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  WriteText(path.GetPathString().StdString(), u32(HistoryFile::kMagic) + u32(1));
  TavroHistoryFile::Read(d, back, path);
  EXPECT_TRUE(back.entries.empty());
  EXPECT_TRUE(back.entryLengths.empty());

  WriteText(path.GetPathString().StdString(),
            u32(HistoryFile::kMagic) + u32(1) + u32(HistoryFile::kEntryTag) + u32(0x7FFFFFFF) + "tiny");
  TavroHistoryFile::Read(d, back, path);
  ExpectInitialState(back, "huge length");
  EXPECT_EQ(std::vector<uint32_t>{static_cast<uint32_t>(back.entries[0].data.size())}, back.entryLengths);
}
