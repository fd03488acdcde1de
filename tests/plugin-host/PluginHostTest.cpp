// The eleven plug-in deliverables, loaded and driven through
// PluginCoreCallback only: what they tell the host, how they process audio
// and keep their state.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "HostSupport.h"
#include "tests/support/HeapCounter.h"

using namespace HostTest;
using TestSupport::HeapCounter;

namespace {

// What each deliverable must report, from its row of module values.
struct Row {
  const char* file;
  const char* pluginId;
  const char* fullName;
  const char* shortName;
  const char* displayName;
  uint32_t chunkId;
  const char* code;
  const char* secondCode;
  uint32_t categoryFlags;
  uint32_t effectCategories;
  uint32_t editorHeight;
  const char* nameVariants;
  const char* sourceFolder;
};

const Row kRows[] = {
    {"TsTavro7", "Tavro7", "Tessaly Tavro 7", "Tavro 7", "Tavro 7", 6851567, "TvT7", "TrT7", 128, 835, 575,
     "Tessaly Tavro 7\nTessalyTavro7\nTesTavro7\nTsT7", "Vessaron"},
    {"TsTavro7Equalizer", "Tavro7EQ", "Tessaly Tavro 7 Equalizer", "Tavro 7 EQ", "Tavro 7 Equalizer", 6854354, "TvE7",
     "Tr7E", 16, 1, 495, "Tessaly Tavro 7 Equalizer\nTessalyTavro7EQ\nTesTavro7EQ\nTavro7EQ", "Equalizer"},
    {"TsTavro7Dynamics", "Tavro7DYN", "Tessaly Tavro 7 Dynamics", "Tavro 7 Dynamics", "Tavro 7 Dynamics", 6852458,
     "TvD7", "Tr7D", 8, 2, 495, "Tessaly Tavro 7 Dynamics\nTessalyTavro7Dyn\nTesTavro7Dyn\nTavro7Dyn", "Dynamics"},
    {"TsTavro7Imager", "Tavro7IMG", "Tessaly Tavro 7 Imager", "Tavro 7 Imager", "Tavro 7 Imager", 6851698, "TvI7",
     "Tr7I", 32768, 512, 495, "Tessaly Tavro 7 Imager\nTessalyTavro7Imager\nTesTavro7Imager\nTavro7Img",
     "StereoImager"},
    {"TsTavro7VintageCompressor", "Tavro7VCOMP", "Tessaly Tavro 7 Vintage Compressor", "Tavro 7 VintageCompressor",
     "Tavro 7 Vintage Compressor", 6851121, "Tr7C", "Tr7C", 8, 2, 495,
     "Tessaly Tavro 7 Vintage Comp\nTessalyTavro7VintageComp\nTesTavro7VintageComp\nTavro7VintageComp",
     "VintageCompressor"},
    {"TsTavro7Maximizer", "Tavro7MAX", "Tessaly Tavro 7 Maximizer", "Tavro 7 Maximizer", "Tavro 7 Maximizer",
     6851367, "Tr7M", "Tr7M", 8, 258, 495,
     "Tessaly Tavro 7 Maximizer\nTessalyTavro7Maximizer\nTesTavro7Maximizer\nTavro7Max", "Maximizer"},
    {"TsTavro7DynEq", "Tavro7DYNEQ", "Tessaly Tavro 7 Dynamic EQ", "Tavro 7 Dynamic EQ", "Tavro 7 Dynamic EQ",
     6855637, "TvY7", "Tr7Y", 8, 3, 495, "Tessaly Tavro 7 Dynamic EQ\nTessalyTavro7DyEQ\nTesTavro7DyEQ\nTavro7DEQ",
     "DynEq"},
    {"TsTavro7VintageLimiter", "Tavro7VLIM", "Tessaly Tavro 7 Vintage Limiter", "Tavro 7 VintageLimiter",
     "Tavro 7 Vintage Limiter", 6851071, "Tr7V", "Tr7V", 8, 2, 495,
     "Tessaly Tavro 7 Vintage Limiter\nTessalyTavro7VintageLimiter\nTesTavro7VintageLimiter\nTavro7VintageLimiter",
     "VintageLimiter"},
    {"TsTavro7Exciter", "Tavro7EXC", "Tessaly Tavro 7 Exciter", "Tavro 7 Exciter", "Tavro 7 Exciter", 6857532,
     "Tr7X", "Tr7X", 4, 64, 495, "Tessaly Tavro 7 Exciter\nTessalyTavro7Exciter\nTesTavro7Exciter\nTavro7Exc",
     "Exciter"},
    {"TsTavro7VintageEQ", "Tavro7VEQ", "Tessaly Tavro 7 Vintage EQ", "Tavro 7 VintageEQ", "Tavro 7 Vintage EQ",
     6851071, "Tr7Q", "Tr7Q", 16, 1, 495,
     "Tessaly Tavro 7 Vintage EQ\nTessalyTavro7VintageEQ\nTesTavro7VintageEQ\nTavro7VintageEQ", "VintageEQ"},
    {"TsTavro7VintageTape", "Tavro7VTAPE", "Tessaly Tavro 7 Vintage Tape", "Tavro 7 VintageTape",
     "Tavro 7 Vintage Tape", 6251375, "Tr7T", "Tr7T", 12, 66, 495,
     "Tessaly Tavro 7 Vintage Tape\nTessalyTavro7VintageTape\nTesTavro7VintageTape\nTavro7VintageTape",
     "VintageTape"},
};

const Row& RowOf(const std::string& file) {
  for (const Row& r : kRows)
    if (file == r.file) return r;
  ADD_FAILURE() << "no row for " << file;
  return kRows[0];
}

uint32_t Code(const char* c) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
         uint32_t(uint8_t(c[3]));
}

constexpr uint8_t kFill = 0xA5;

// The descriptor a row gives, at the record's offsets: every text field cut
// to its width minus one and ended by a zero byte, the bytes behind it and
// the unwritten ranges left as the host filled them.
std::vector<uint8_t> Golden(const Row& r) {
  std::vector<uint8_t> d(sizeof(PluginDescriptor), kFill);
  auto text = [&](size_t offset, size_t width, const std::string& t) {
    const size_t n = std::min(t.size(), width - 1);
    std::memcpy(d.data() + offset, t.data(), n);
    d[offset + n] = 0;
  };
  auto word = [&](size_t offset, uint32_t v) { std::memcpy(d.data() + offset, &v, 4); };
  const std::string id = r.pluginId;
  const std::string file = r.file;
  text(0, 64, "Tessaly");
  text(64, 256, "Tessaly, Inc.");
  text(320, 256, "com.tessaly.audioplugins");
  text(576, 64, id);
  text(640, 64, "Tavro");
  text(704, 256, r.fullName);
  text(960, 64, "7.0");
  word(1024, 7000);
  word(1028, 1299);
  word(1032, r.chunkId);
  word(1036, 1);
  word(1040, 1);
  for (size_t o : {1044, 1048, 1052, 1056, 1060, 1064}) word(o, 0);
  for (size_t o : {1068, 1072, 1076}) word(o, 1);
  for (size_t o = 1080; o <= 1116; o += 4) word(o, 0);
  word(1120, 1);
  word(1124, 0);
  word(1128, 0);
  word(1132, 1143);
  word(1136, r.editorHeight);
  text(1140, 1024, "");
  word(2164, 0);
  text(2168, 64, id);
  word(2284, Code(r.code));
  word(2288, r.categoryFlags);
  text(2292, 1024, "Tessaly, Inc.\nTessaly Inc\nTessaly\nTsly\nTs");
  word(3316, Code("Tsly"));
  text(3320, 1024, r.nameVariants);
  text(4344, 1024, "");
  word(6392, Code(r.secondCode));
  word(6396, r.effectCategories);
  word(6400, 0);
  word(6404, 0);
  word(6408, 1);
  for (size_t o : {6412, 6416, 6420, 6424, 6428}) word(o, 0);
  word(6432, 1);
  text(6436, 64, "");
  text(6500, 64, r.shortName);
  word(6564, Code("aufx"));
  word(6568, Code("Tsly"));
  word(6572, Code(r.code));
  text(6576, 64, r.displayName);
  word(6640, Code("Tsly"));
  word(6644, Code(r.code));
  word(6648, 0);
  text(6652, 1024, "/Tavro/" + std::string(r.sourceFolder) + "/plugin/build/Win32/Debug_" + file + "/" + file + ".map");
  return d;
}

class EachDeliverable : public testing::TestWithParam<std::string> {};

std::string Named(const testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace

TEST_P(EachDeliverable, ExportsOnlyTheEntry) {
  Library& library = Load(GetParam());
  ASSERT_NE(library.handle(), nullptr);
  ASSERT_NE(library.entry(), nullptr);
  EXPECT_EQ(ExportedSymbols(library.path()), std::vector<std::string>{"PluginCoreCallback"});
}

TEST_P(EachDeliverable, DescriptorIsItsRow) {
  Library& library = Load(GetParam());
  std::vector<uint8_t> descriptor(sizeof(PluginDescriptor), kFill);
  PluginDescriptorRequest request{};
  request.descriptor = reinterpret_cast<PluginDescriptor*>(descriptor.data());
  HeapCounter::Begin();
  ASSERT_EQ(library.Call(0, 0, nullptr, &request), kPluginDone);
  EXPECT_GT(HeapCounter::End(), 0u) << "the host's counter sees the plug-in's heap calls";
  const std::vector<uint8_t> golden = Golden(RowOf(GetParam()));
  for (size_t at = 0; at < golden.size(); ++at)
    if (descriptor[at] != golden[at]) {
      ADD_FAILURE() << "first difference at offset " << at << ": " << int(descriptor[at]) << " for "
                    << int(golden[at]);
      break;
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, EachDeliverable, testing::ValuesIn(DeliverableNames()), Named);

TEST(Deliverables, VintageLimiterAndVintageEQShareTheirChunkId) {
  EXPECT_EQ(RowOf("TsTavro7VintageLimiter").chunkId, RowOf("TsTavro7VintageEQ").chunkId);
  EXPECT_EQ(11u, DeliverableNames().size());
}

// ---- Audio at three rates ----

namespace {

const float kRates[] = {44100.0f, 48000.0f, 96000.0f};

typedef std::tuple<std::string, unsigned> RateCase;  // deliverable, rate index

class AtRates : public testing::TestWithParam<RateCase> {
 protected:
  const std::string& Name() const { return std::get<0>(GetParam()); }
  float Rate() const { return kRates[std::get<1>(GetParam())]; }
};

std::string RateCaseName(const testing::TestParamInfo<RateCase>& info) {
  return std::get<0>(info.param) + "_" + std::to_string(int(kRates[std::get<1>(info.param)]));
}

}  // namespace

// With "Global Bypass" on (set from the processing slot between blocks, as
// automation arrives) the output is the input, bit for bit, once the bypass
// has faded in; the delay stays what the plug-in reports.
TEST_P(AtRates, GlobalBypassPassesTheInputBitForBit) {
  Instance i(Load(Name()), Rate());
  ASSERT_NE(i.core, nullptr);
  const uint32_t bypass = i.Index("Global Bypass");
  ASSERT_NE(bypass, 0xFFFFFFFFu);
  Audio warm = Noise(4096, 3, 0.25f);
  i.Process(warm);
  ASSERT_EQ(i.Set(bypass, 1.0f, 0), kPluginDone);
  Audio fade = Noise(unsigned(Rate() / 2), 4, 0.25f);
  i.Process(fade);
  i.Pump();
  const uint32_t latency = i.Latency();
  const Audio input = Noise(8192, 5, 0.25f);
  Audio output = input;
  i.Process(output);
  for (unsigned c = 0; c < 2; ++c)
    for (size_t k = latency; k < input[c].size(); ++k)
      if (output[c][k] != input[c][k - latency]) {
        ADD_FAILURE() << "channel " << c << " sample " << k << ": " << output[c][k] << " for "
                      << input[c][k - latency] << " (latency " << latency << ")";
        break;
      }
}

// The latency reported (operation 18) is the delay an impulse sees.
TEST_P(AtRates, ReportedLatencyIsTheImpulseDelay) {
  Instance i(Load(Name()), Rate());
  ASSERT_NE(i.core, nullptr);
  Audio warm = Silence(8192);
  i.Process(warm);
  i.Pump();
  const uint32_t latency = i.Latency();
  RecordProperty("latency", int(latency));
  ASSERT_LT(latency, uint32_t(Rate()));
  constexpr size_t kAt = 64;
  Audio audio = Silence(unsigned(kAt + latency + 8192));
  audio[0][kAt] = audio[1][kAt] = 0.25f;
  i.Process(audio);
  size_t peak = 0;
  for (size_t k = 0; k < audio[0].size(); ++k)
    if (std::fabs(audio[0][k]) > std::fabs(audio[0][peak])) peak = k;
  EXPECT_EQ(peak, kAt + latency) << "latency " << latency;
  EXPECT_GT(std::fabs(audio[0][peak]), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, AtRates,
                         testing::Combine(testing::ValuesIn(DeliverableNames()), testing::Values(0u, 1u, 2u)),
                         RateCaseName);

// ---- State ----

namespace {

// Sets every host parameter (of one of parts shares: index k % parts ==
// part) away from its default and answers what the plug-in then holds for
// each parameter.
std::vector<float> SetParameters(Instance& i, unsigned seed, unsigned parts = 1, unsigned part = 0) {
  const std::vector<PluginParameterInfo> records = i.ParameterRecords();
  std::mt19937 random(seed);
  for (uint32_t k = 0; k < records.size(); ++k) {
    if (k % parts != part) continue;
    const PluginParameterInfo& p = records[k];
    float v = p.defaultValue;
    if (p.type == 1) v = p.defaultValue != 0 ? 0.0f : 1.0f;
    else if (p.type == 2) v = p.defaultValue < p.maximum ? p.defaultValue + 1 : p.minimum;
    else {
      std::uniform_real_distribution<float> d(p.minimum, p.maximum);
      v = d(random);
    }
    i.Set(k, v);
  }
  std::vector<float> held;
  for (uint32_t k = 0; k < records.size(); ++k) held.push_back(i.Get(k));
  return held;
}

std::vector<float> Values(Instance& i) {
  std::vector<float> out;
  const size_t n = i.ParameterRecords().size();
  for (uint32_t k = 0; k < n; ++k) out.push_back(i.Get(k));
  return out;
}

}  // namespace

// The suite's parameters are shared out among three cases: setting each of
// its two equalizers' bands designs their filters anew.
class StateParts : public testing::TestWithParam<std::tuple<std::string, unsigned>> {};

std::vector<std::tuple<std::string, unsigned>> StatePartCases() {
  std::vector<std::tuple<std::string, unsigned>> cases;
  for (const std::string& name : DeliverableNames())
    for (unsigned part = 0; part < (name == "TsTavro7" ? 3u : 1u); ++part) cases.emplace_back(name, part);
  return cases;
}

std::string StatePartName(const testing::TestParamInfo<std::tuple<std::string, unsigned>>& info) {
  return std::get<0>(info.param) + "_" + std::to_string(std::get<1>(info.param));
}

TEST_P(StateParts, EveryParameterSurvivesSaveAndRestoreIntoANewInstance) {
  const std::string name = std::get<0>(GetParam());
  const unsigned part = std::get<1>(GetParam());
  const unsigned parts = name == "TsTavro7" ? 3 : 1;
  std::vector<uint8_t> state;
  std::vector<float> held;
  {
    Instance first(Load(name));
    ASSERT_NE(first.core, nullptr);
    held = SetParameters(first, 17, parts, part);
    state = first.Save();
  }
  Instance second(Load(name));
  ASSERT_NE(second.core, nullptr);
  ASSERT_TRUE(second.Restore(state));
  const std::vector<float> restored = Values(second);
  ASSERT_EQ(restored.size(), held.size());
  const std::vector<PluginParameterInfo> records = second.ParameterRecords();
  for (size_t k = 0; k < held.size(); ++k) EXPECT_EQ(restored[k], held[k]) << records[k].name;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, StateParts, testing::ValuesIn(StatePartCases()), StatePartName);

// A chunk with the deliverable's own id and a version below the current one
// is restored; every other chunk is refused and changes nothing.
TEST_P(EachDeliverable, ChunksAreCheckedBeforeAnythingIsRestored) {
  const Row& row = RowOf(GetParam());
  std::vector<uint8_t> state;
  std::vector<float> held;
  {
    Instance first(Load(GetParam()));
    held = SetParameters(first, 23, 7);
    state = first.Save();
  }
  Instance i(Load(GetParam()));
  ASSERT_NE(i.core, nullptr);
  const std::vector<uint8_t> before = i.Save();
  const uint32_t n = uint32_t(state.size());
  std::vector<uint8_t> truncated(state.begin(), state.begin() + n / 2);
  std::vector<uint8_t> flipped = state;
  flipped[n / 2] ^= 0x10;
  const struct {
    const char* what;
    uint32_t id, version, count;
    const std::vector<uint8_t>* bytes;
    uint32_t size;
  } refused[] = {
      {"version 1", row.chunkId, 1, n, &state, 12 + n},
      {"a foreign id", row.chunkId + 1, 0, n, &state, 12 + n},
      {"a count past the chunk", row.chunkId, 0, n, &state, 12 + n - 1},
      {"a chunk smaller than its header", row.chunkId, 0, n, &state, 11},
      {"truncated state", row.chunkId, 0, n / 2, &truncated, 12 + n / 2},
      {"a flipped bit", row.chunkId, 0, n, &flipped, 12 + n},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(i.RestoreChunk(r.id, r.version, r.count, *r.bytes, r.size)) << r.what;
    EXPECT_EQ(i.Save(), before) << r.what << " changed the instance";
  }
  EXPECT_TRUE(i.RestoreChunk(row.chunkId, 0, n, state, 12 + n));
  EXPECT_EQ(Values(i), held);
}

// The vintage limiter and the vintage EQ report one chunk id: each refuses
// the other's state on every restore path.
TEST(Deliverables, AVintageLimiterStateIsNoVintageEQState) {
  std::vector<uint8_t> limiter;
  {
    Instance vl(Load("TsTavro7VintageLimiter"));
    SetParameters(vl, 29);
    limiter = vl.Save();
  }
  Instance veq(Load("TsTavro7VintageEQ"));
  ASSERT_NE(veq.core, nullptr);
  const std::vector<uint8_t> before = veq.Save();
  const uint32_t n = uint32_t(limiter.size());
  EXPECT_FALSE(veq.RestoreChunk(6851071, 0, n, limiter, 12 + n));
  EXPECT_FALSE(veq.Restore(limiter));
  EXPECT_FALSE(veq.Restore(limiter, 0));
  EXPECT_EQ(veq.Save(), before);
}
