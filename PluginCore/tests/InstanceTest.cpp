/*
 * Whole plug-in instances are driven through numbered entry calls as a host would, and the answers
 * are compared with the probe element inside, the recorded host notices and the instance's own
 * queries. The second argument of an entry call picks the side: 0 for processing, 1 for the UI.
 * Several requests answer twice, with a return code for the call and a field such as `failed` for
 * the outcome, so both need checking. Host parameters and element parameters have separate index
 * tables. Settings that belong to the process, such as the environment and the profiler registry,
 * are put back after use.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PluginCore/Transform.h"
#include "PluginTestSupport.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/HeapTrim.h"
#include "TsBase/Util/Signal.h"
#include "dsp/blocks/PerformanceMonitor.h"
#include "tests/support/PluginStateRequests.h"

using namespace PluginTest;

namespace {

float GetParam(Instance& i, uint32_t slot, uint32_t index) {
  // No test expects -1, so a call that reports success without writing a value shows up as a wrong
  // reading.
  PluginValueRequest r{index, -1.0f};
  EXPECT_EQ(Call(10, slot, i.core, &r), kPluginDone);
  return r.value;
}

// Hands the return code back instead of expecting success, because an index past the end has to be
// tested for refusal.
int32_t SetParam(Instance& i, uint32_t slot, uint32_t index, float value) {
  PluginValueRequest r{index, value};
  return Call(11, slot, i.core, &r);
}

// Saving takes two calls: sub-operation 0 answers the byte count, sub-operation 2 fills a buffer
// of exactly that size. The instance must not change in between, or the size no longer fits and
// the write fails.
std::vector<uint8_t> SaveState(Instance& i) {
  PluginStateRequest size{};
  size.subOperation = 0;
  EXPECT_EQ(Call(31, 1, i.core, &size), kPluginDone);
  // The size query returns its answer in `data`, the same field that carries the buffer's address
  // in the write below.
  std::vector<uint8_t> bytes(size.data);
  PluginStateRequest write{};
  write.subOperation = 2;
  write.data = uint64_t(uintptr_t(bytes.data()));
  write.size = bytes.size();
  EXPECT_EQ(Call(31, 1, i.core, &write), kPluginDone);
  EXPECT_EQ(write.failed, 0u);
  return bytes;
}

// The entry answers kPluginDone for a refused block too; whether the state was taken is told by
// `failed` alone, which becomes the result here.
bool RestoreState(Instance& i, const std::vector<uint8_t>& bytes, uint32_t version = 7000) {
  PluginStateRequest restore{};
  restore.subOperation = 3;
  restore.data = uint64_t(uintptr_t(bytes.data()));
  restore.size = bytes.size();
  restore.version = version;
  EXPECT_EQ(Call(31, 1, i.core, &restore), kPluginDone);
  return restore.failed == 0;
}

}  // namespace

// The simple list names Gain, Mode, Active, Gain again and a row whose
// element name ends with a space.
TEST(PluginHostParams, ListRowsBecomeConsecutiveIndices) {
  Instance i;
  uint32_t count = 0;
  ASSERT_EQ(Call(8, 1, i.core, &count), kPluginDone);
  ASSERT_EQ(count, 4u) << "the row with the trailing space is skipped";
  std::vector<PluginParameterInfo> records(count);
  // The count in the request has to equal the set's own count. Asking for 5 when there are 4 is
  // refused, which also matters for memory, since `records` has room for 4.
  PluginListRequest list{count + 1, {}, records.data()};
  EXPECT_EQ(Call(9, 1, i.core, &list), kPluginRefused);
  list.count = count;
  ASSERT_EQ(Call(9, 1, i.core, &list), kPluginDone);
  EXPECT_STREQ(records[0].name, "Gain");
  EXPECT_STREQ(records[0].units, "x");
  EXPECT_EQ(records[0].type, 0u);
  EXPECT_FLOAT_EQ(records[0].maximum, 4.0f);
  EXPECT_FLOAT_EQ(records[0].defaultValue, 1.0f);
  EXPECT_EQ(records[1].type, 2u);
  EXPECT_STREQ(records[1].labels, "One\tTwo\tThree\tFour");
  // An enumeration's values are its label positions, so four labels give a maximum of 3.
  EXPECT_FLOAT_EQ(records[1].maximum, 3.0f);
  EXPECT_EQ(records[2].type, 1u);
  EXPECT_FLOAT_EQ(records[2].defaultValue, 1.0f);
  EXPECT_EQ(records[0].unitCode, 25u);

  const auto& set = i.plugin().GetParamSet();
  EXPECT_EQ(set.FindParam(&i.probe(), String("Gain")).get(), 0u) << "listed twice: the lower index";
  // Latency is a parameter of the element, but the list does not name it, so it has no host index.
  EXPECT_FALSE(set.FindParam(&i.probe(), String("Latency")).valid());
}

TEST(PluginHostParams, FullSettingsOrderRowsByHostIndex) {
  Instance i;
  DSP::ParamSetImpl set;
  // In these rows the fourth field is the persistence mode, the fifth the host index and the sixth
  // the host name. Rows are sorted by host index and the gaps closed: 2, 5 and 9 become positions
  // 0, 1 and 2. Gain may appear twice under different names. The Active row has "x" for an index
  // and is dropped whole, so its mode 2 is not applied either. The Latency row, with no host name
  // and the same index 9 as G9, yields no entry.
  const char text[] =
      "Probe\tGain\tFloat\t0\t5\tG5\t\n"
      "Probe\tMode\tEnum\t1\t2\tM2\t\n"
      "Probe\tActive\tBool\t2\tx\tBad\t\n"
      "Probe\tLatency\tFloat\t0\t9\t\t\n"
      "Probe\tGain\tFloat\t0\t9\tG9\t\n";
  set.RebuildFromParamList(i.plugin().GetDSPSet(), text, sizeof text - 1);
  ASSERT_EQ(set.GetParams().size(), 3u);
  EXPECT_EQ(set.GetParams()[0].hostName, "M2");
  EXPECT_EQ(set.GetParams()[1].hostName, "G5");
  EXPECT_EQ(set.GetParams()[2].hostName, "G9");
  EXPECT_EQ(i.probe().GetParamInfo(String("Mode")).GetSerializeMode(), 1) << "persistence mode set";
  EXPECT_EQ(i.probe().GetParamInfo(String("Active")).GetSerializeMode(), 0) << "a bad host index drops the record";

  // Rows of four fields parse but describe no parameter. The rebuild still replaces what was
  // there, so the three earlier entries are gone and nothing is thrown.
  const char fourFields[] = "a\tb\tc\td\n";
  set.RebuildFromParamList(i.plugin().GetDSPSet(), fourFields, sizeof fourFields - 1);
  EXPECT_TRUE(set.GetParams().empty());

  // The second row has two fields where the first has three, which makes the text malformed and
  // throws. One good row is added first, to show that the entry already in the set survives the
  // failure.
  const char broken[] = "a\tb\tc\nd\te\n";
  DSP::ParamSetImpl other;
  // The length is 16 bytes: 4 + 1 + 5 + 1 + 4 for the fields and tabs, and 1 for the line end. The
  // terminator is not counted.
  other.AddParamList(i.plugin().GetDSPSet(), "Gain\tProbe\tGain\n", 16);
  EXPECT_THROW(other.AddParamList(i.plugin().GetDSPSet(), broken, sizeof broken - 1), Exception::Base);
  EXPECT_EQ(other.GetParams().size(), 1u) << "a failed parse adds nothing";

  const std::vector<uint8_t> listText = DSP::ParamSetImpl::MakeParamListText(i.plugin().GetDSPSet());
  const std::string made(listText.begin(), listText.end());
  EXPECT_NE(made.find("Probe: Gain\tProbe\tGain\n"), std::string::npos);
}

TEST(PluginHostParams, ValuesConvertAtTheBoundary) {
  Instance i;
  // Index 1 is an enumeration and goes to the nearest step with halves upward, so 2.5 gives 3 and
  // 2.49 gives 2. Index 2 is a switch that turns on from 0.5. Index 0 is a float with a maximum of
  // 4: 9 is clamped to 4, while 0.25 passes unchanged.
  struct {
    uint32_t index;
    float in;
    float expected;
  } cases[] = {
      {1, 2.5f, 3.0f}, {1, 2.49f, 2.0f}, {2, 0.49f, 0.0f}, {2, 0.5f, 1.0f}, {0, 9.0f, 4.0f}, {0, 0.25f, 0.25f},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(SetParam(i, 1, c.index, c.in), kPluginDone);
    EXPECT_FLOAT_EQ(GetParam(i, 1, c.index), c.expected) << c.index << " " << c.in;
  }
  // Four host parameters have indices 0 to 3, so 4 is the first one out of range, for writing and
  // for reading.
  EXPECT_EQ(SetParam(i, 1, 4, 0.0f), kPluginRefused);
  PluginValueRequest r{4, 0};
  EXPECT_EQ(Call(10, 1, i.core, &r), kPluginRefused);
}

TEST(PluginHostParams, ProcessingSideSetIsDirectAndMarksTheUISide) {
  Instance i;
  // No block or idle step comes between the set and the reads. The first read goes through the
  // entry and the second looks at the element's own field, so a value kept just in the host's
  // table would not pass.
  ASSERT_EQ(SetParam(i, 0, 0, 2.0f), kPluginDone);
  EXPECT_FLOAT_EQ(GetParam(i, 0, 0), 2.0f);
  EXPECT_FLOAT_EQ(i.probe().gain, 2.0f);
}

TEST(PluginHostParams, ElementParameterListMarksHostParameters) {
  Instance i;
  uint32_t count = 0;
  ASSERT_EQ(Call(12, 1, i.core, &count), kPluginDone);
  ASSERT_EQ(count, 4u);
  std::vector<PluginElementParameterInfo> records(count);
  std::memset(records.data(), 0, records.size() * sizeof records[0]);
  PluginListRequest list{count, {}, records.data()};
  ASSERT_EQ(Call(13, 1, i.core, &list), kPluginDone);
  // Parameter map order: Active, Gain, Latency, Mode.
  EXPECT_STREQ(records[0].name, "Probe Active");
  EXPECT_EQ(records[0].isHostParameter, 1u);
  EXPECT_EQ(records[0].hostIndex, 2u);
  EXPECT_EQ(records[1].hostIndex, 0u) << "listed twice: the lower index";
  EXPECT_EQ(records[2].isHostParameter, 0u);
  // Calls 14 and 15 count by the element table, where 2 is Latency. In the host table, which calls
  // 10 and 11 use, 2 is Active. Mixing up the two numberings sets a different parameter without an
  // error.
  PluginValueRequest set{2, 100.0f};
  ASSERT_EQ(Call(15, 1, i.core, &set), kPluginDone);
  PluginValueRequest get{2, 0};
  ASSERT_EQ(Call(14, 1, i.core, &get), kPluginDone);
  EXPECT_FLOAT_EQ(get.value, 100.0f);
}

TEST(PluginState, RoundTripsAndRefusesDamagedBlocks) {
  Instance a;
  SetParam(a, 1, 0, 3.0f);
  SetParam(a, 1, 1, 2.0f);
  const std::vector<uint8_t> saved = SaveState(a);
  ASSERT_GT(saved.size(), 4u);

  PluginStateRequest wrongSize{};
  std::vector<uint8_t> bigger(saved.size() + 1);
  // One byte more than the state needs. The call itself succeeds and the refusal appears in
  // `failed`.
  wrongSize.subOperation = 2;
  wrongSize.data = uint64_t(uintptr_t(bigger.data()));
  wrongSize.size = bigger.size();
  ASSERT_EQ(Call(31, 1, a.core, &wrongSize), kPluginDone);
  EXPECT_EQ(wrongSize.failed, 1u) << "a buffer one byte too large is refused";

  Instance b;
  // This value differs from the 3.0 in the saved state, so a damaged block that is applied even in
  // part shows in the loop below.
  SetParam(b, 1, 0, 0.5f);
  std::vector<std::vector<uint8_t>> damaged;
  // Three bytes are fewer than the 4-byte length that opens a block, so not even the header can be
  // read.
  damaged.push_back(std::vector<uint8_t>(saved.begin(), saved.begin() + 3));
  damaged.push_back(std::vector<uint8_t>(saved.begin(), saved.end() - 5));
  auto flipped = saved;
  // The header stays whole and the compressed stream is changed in its middle.
  flipped[saved.size() / 2] ^= 0x5A;
  damaged.push_back(flipped);
  auto shortLength = saved;
  // The stream is intact, but the stored length no longer agrees with the text it unpacks to.
  shortLength[0] = uint8_t(shortLength[0] - 1);
  damaged.push_back(shortLength);
  auto hugeLength = saved;
  // On a little-endian machine this is the length's top byte, so the block claims at least
  // 0x7F000000 bytes, about 2.1 billion. It has to be refused like the others, whatever memory
  // such a claim would ask for.
  hugeLength[3] = 0x7F;
  damaged.push_back(hugeLength);
  for (size_t k = 0; k < damaged.size(); ++k) {
    EXPECT_FALSE(RestoreState(b, damaged[k])) << "damaged block " << k;
    EXPECT_FLOAT_EQ(GetParam(b, 1, 0), 0.5f) << "damaged block " << k << " changed the instance";
  }
  EXPECT_TRUE(RestoreState(b, saved));
  EXPECT_FLOAT_EQ(GetParam(b, 1, 0), 3.0f);
  EXPECT_FLOAT_EQ(GetParam(b, 1, 1), 2.0f);
}

TEST(PluginState, BlocksThatHoldNoStateFailThroughTheEntryAndChangeNothing) {
  // Encoded as the plug-in encodes: the text length, then zlib's stream.
  auto encode = [](const std::string& text, uint32_t length) {
    uLongf size = compressBound(uLong(text.size()));
    std::vector<uint8_t> out(4 + size);
    std::memcpy(out.data(), &length, 4);
    EXPECT_EQ(Z_OK, compress(out.data() + 4, &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size())));
    out.resize(4 + size);
    return out;
  };
  auto encoded = [&](const std::string& text) { return encode(text, uint32_t(text.size())); };
  Instance i;
  SetParam(i, 1, 0, 2.5f);
  SetParam(i, 1, 1, 3.0f);
  const std::vector<uint8_t> before = SaveState(i);
  // The state as written, to damage one value of it.
  std::vector<uint8_t> text(4 + 1000000);
  // uncompress needs a buffer large enough for the whole text and reports an error otherwise,
  // which the assertion catches. The stream starts after the 4 length bytes, and `produced` comes
  // back as the true text size.
  uLongf produced = uLongf(text.size());
  ASSERT_EQ(Z_OK, uncompress(text.data(), &produced, before.data() + 4, uLong(before.size() - 4)));
  std::string state(text.begin(), text.begin() + produced);
  const size_t mode = state.find("\"Mode\"");
  ASSERT_NE(mode, std::string::npos) << state;

  struct Case {
    const char* label;
    std::vector<uint8_t> block;
  };
  // Length and compression are right in each of these blocks, so unpacking succeeds and it is the
  // content that must be refused.
  std::vector<Case> cases = {
      {"length 1 + zlib of 0xFF", encode("\xFF", 1)},
      {"text that is no JSON", encoded("not a state")},
      {"JSON that is no state", encoded("[1, 2, 3]")},
      {"a state whose elements are a number", encoded("{\"DSP Elements\": 5}")},
  };
  {
    std::string broken = state;
    // The six characters replaced are the key with its quotes. The new text gives Mode a word
    // where a number belongs and ends in another key, \"Unused\", which takes over the old value.
    // The whole therefore stays well-formed JSON, and the refusal comes from the value rather than
    // from the parser.
    broken.replace(mode, 6, "\"Mode\": {\"Type\": \"Float\", \"Value\": \"high\"}, \"Unused\"");
    cases.push_back({"a value that does not read", encoded(broken)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TestSupport::ExpectStateBlockRefused(c.block, [&](PluginStateRequest* r) { return Call(31, 1, i.core, r); });
    EXPECT_FLOAT_EQ(GetParam(i, 1, 0), 2.5f);
    EXPECT_FLOAT_EQ(GetParam(i, 1, 1), 3.0f);
    // Comparing the saved bytes covers the parts of the state that the two parameter reads do not.
    EXPECT_EQ(SaveState(i), before);
  }
  // The instance still restores a good state.
  SetParam(i, 1, 0, 1.0f);
  EXPECT_TRUE(RestoreState(i, before));
  EXPECT_FLOAT_EQ(GetParam(i, 1, 0), 2.5f);
}

TEST(PluginState, CompareUsesTheTolerance) {
  Instance i;
  SetParam(i, 1, 0, 1.0f);
  const std::vector<uint8_t> saved = SaveState(i);
  // With a tolerance of 0.001 around the saved 1.0, a difference of 0.0005 counts as equal and one
  // of 0.002 does not. Both lie well off the limit, so float rounding cannot tip the result.
  struct {
    float value;
    bool equal;
  } cases[] = {{1.0005f, true}, {1.002f, false}};
  for (const auto& c : cases) {
    SetParam(i, 1, 0, c.value);
    PluginStateRequest compare{};
    compare.subOperation = 4;
    compare.data = uint64_t(uintptr_t(saved.data()));
    compare.size = saved.size();
    compare.tolerance = 0.001f;
    ASSERT_EQ(Call(31, 1, i.core, &compare), kPluginDone);
    // An unequal state is no failure: `failed` stays 0 and the verdict is in `answer`.
    EXPECT_EQ(compare.failed, 0u);
    EXPECT_EQ(compare.answer, c.equal ? 1u : 0u) << c.value;
  }
}

TEST(PluginState, ChunksAreCheckedAgainstTheDefinition) {
  Instance i;
  const std::vector<uint8_t> saved = SaveState(i);
  // A chunk is a 12-byte header followed directly by the state block.
  std::vector<uint8_t> chunkBytes(12 + saved.size());
  auto* chunk = reinterpret_cast<PluginStateChunk*>(chunkBytes.data());
  chunk->identifier = 0x1234;
  chunk->version = 0;
  // The byte count matches the block, and the block was saved from this same instance, so the
  // refusal does not come from a short or damaged state.
  chunk->byteCount = uint32_t(saved.size());
  std::memcpy(chunkBytes.data() + 12, saved.data(), saved.size());
  PluginStateChunkRequest request{};
  request.chunk = chunk;
  ASSERT_EQ(Call(32, 1, i.core, &request), kPluginDone);
  EXPECT_EQ(request.failed, 1) << "foreign identifier";
}

TEST(PluginLatency, ReportFollowsCompensationAndFreezing) {
  Instance i;
  ASSERT_EQ(SetParam(i, 1, 0, 1.0f), kPluginDone);
  PluginValueRequest latency{2, 256.0f};  // element table: Latency is index 2
  ASSERT_EQ(Call(15, 1, i.core, &latency), kPluginDone);
  uint32_t reported = 0;
  ASSERT_EQ(Call(19, 1, i.core, &reported), kPluginDone);
  EXPECT_EQ(reported, 256u);

  // Turning compensation off reports 0 although the element still has its 256. Turned on again, a
  // frozen delay takes precedence over the element's figure. An empty value ends the freezing, is
  // stored as -1 in the preferences, and lets 256 through again.
  i.plugin().SetDelayCompensationEnabled(false);
  EXPECT_EQ(i.plugin().GetLatency(1), 0u);
  i.plugin().SetDelayCompensationEnabled(true);
  i.plugin().SetFrozenSystemDelay(checked_value<unsigned>(512));
  EXPECT_EQ(i.plugin().GetLatency(1), 512u);
  EXPECT_EQ(i.plugin().GetPreferences().GetInt(String("FrozenSystemDelay"), 0), 512);
  i.plugin().SetFrozenSystemDelay(checked_value<unsigned>());
  EXPECT_EQ(i.plugin().GetPreferences().GetInt(String("FrozenSystemDelay"), 0), -1);
  EXPECT_EQ(i.plugin().GetLatency(1), 256u);
  // The steps above may each send a notice, so the last one is compared: the host must end up with
  // the current figure.
  const auto told = i.host.Of(kHostLatencyChanged);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back().latency, 256u);
  EXPECT_EQ(told.back().slot, 1u);
}

TEST(PluginProcessing, LongBlocksRunInSubBlocksAndMoveTheTransport) {
  Instance i;
  i.probe().blocks.reserve(16);
  Audio audio(2, 20000);
  // An input of all ones makes the output equal to the gain, so a sample that was skipped or
  // processed twice stands out.
  for (auto& c : audio.data) std::fill(c.begin(), c.end(), 1.0f);
  SetParam(i, 0, 0, 0.5f);
  PluginTransportInfo transport{};
  transport.samplePositionValid = 1;
  transport.samplePosition = 1000;
  transport.state = 2;
  PluginProcessBlock block{};
  block.frames = 20000;
  block.channels = audio.get();
  block.transport = &transport;
  ASSERT_EQ(Call(22, 0, i.core, &block), kPluginDone);
  std::vector<unsigned> real;
  // Calls with zero frames are left out and the real sub-blocks remain: 8192 + 8192 + 3616 =
  // 20000.
  for (unsigned f : i.probe().blocks)
    if (f) real.push_back(f);
  EXPECT_EQ(real, (std::vector<unsigned>{8192, 8192, 3616}));
  // The last sample of the second channel is reached just by the third sub-block, so this checks
  // that the channel pointers advance with the sub-blocks.
  EXPECT_FLOAT_EQ(audio.data[1][19999], 0.5f);
  // The instance counts the frames it has processed. It reads 20000 rather than 21000, since the
  // host's starting position of 1000 is not part of this count.
  EXPECT_EQ(i.plugin().GetSamplePosition(), 20000u);
  EXPECT_EQ(transport.samplePosition, 1000) << "the host's record is not written";

  block.frames = 0;
  // Emptied first, so that a call made for the zero-length block would be the one entry found.
  i.probe().blocks.clear();
  EXPECT_EQ(Call(22, 0, i.core, &block), kPluginDone);
  EXPECT_TRUE(i.probe().blocks.empty()) << "a zero count calls nothing";
}

// A missing transport record reads as stopped and is never dereferenced.
TEST(PluginProcessing, MissingTransportReadsAsStopped) {
  Instance i;
  Audio audio(2, 64);
  PluginProcessBlock block{};
  block.frames = 64;
  block.channels = audio.get();
  block.transport = nullptr;
  // A planted value that the block has to overwrite; otherwise a leftover could pass for the
  // answer.
  i.probe().transport.kind = -1;
  ASSERT_EQ(Call(22, 0, i.core, &block), kPluginDone);
  EXPECT_EQ(i.probe().transport.kind, 1) << "stopped during the block";
  EXPECT_FALSE(i.probe().transport.playing);
  EXPECT_EQ(i.probe().transport.valid, 0);
  EXPECT_EQ(i.plugin().GetTransportState(), 0) << "no record received";
  EXPECT_FALSE(i.plugin().GetSamplePositionInfo().valid());
  EXPECT_FALSE(i.plugin().GetPlaybackInfo().first.valid());
}

TEST(PluginProcessing, TransportQueriesReadTheLastRecord) {
  Instance i(  "", 48000.0f);
  Audio audio(2, 16);
  PluginTransportInfo transport{};
  transport.tempo = 120;
  transport.samplePositionValid = 1;
  PluginProcessBlock block{};
  block.frames = 16;
  block.channels = audio.get();
  block.transport = &transport;
  // At 48000 Hz and 120 BPM a beat is 24000 samples. Position 30000 is 6000 into its beat and
  // leaves 18000, 24000 lies on a beat and leaves 0, and 100 leaves 23900. State 7 is not passed
  // on and reads as 0.
  struct {
    double position;
    int state;
    double toBeat;
    int readState;
  } cases[] = {{30000, 3, 18000, 3}, {24000, 1, 0, 1}, {100, 7, 23900, 0}};
  for (const auto& c : cases) {
    transport.samplePosition = c.position;
    transport.state = c.state;
    ASSERT_EQ(Call(22, 0, i.core, &block), kPluginDone);
    EXPECT_DOUBLE_EQ(i.plugin().GetSamplesToNextBeat().get(), c.toBeat) << c.position;
    EXPECT_EQ(i.plugin().GetTransportState(), c.readState);
  }
  EXPECT_TRUE(i.plugin().GetPlaybackInfo().first.valid() == false);

  // The record is now half filled on purpose: a numerator without a denominator, a range start
  // without an end, and a value A without its flag. The time signature is answered as a whole or
  // not at all, while the parts of the range are answered one by one.
  transport.numerator = 3;
  transport.denominator = 0;
  transport.rangeStart = 10.5;
  transport.rangeStartValid = 1;
  transport.valueA = 77;
  ASSERT_EQ(Call(22, 0, i.core, &block), kPluginDone);
  checked_value<unsigned> numerator, denominator;
  i.plugin().GetTimeSignature(numerator, denominator);
  EXPECT_FALSE(numerator.valid()) << "both parts must be non-zero";
  checked_value<bool> flag;
  checked_value<float> start, end;
  i.plugin().GetHostRange(flag, start, end);
  EXPECT_FALSE(flag.valid());
  EXPECT_FLOAT_EQ(start.get(), 10.5f);
  EXPECT_FALSE(end.valid());
  EXPECT_FALSE(i.plugin().GetHostValueA().valid()) << "value A without its valid flag";
}

// The host owns its record only for the call: once the block returns it may
// rewrite or free it. The queries between blocks answer the record as it
// came with the last block, never the host's memory.
TEST(PluginProcessing, TransportQueriesOutliveTheHostsRecord) {
  Instance i("", 48000.0f);
  Audio audio(2, 16);
  // The record lives on the heap so that the test can free it while the instance goes on
  // answering.
  auto record = std::make_unique<PluginTransportInfo>();
  record->tempo = 120;
  record->state = 2;
  record->numerator = 3;
  record->denominator = 4;
  record->samplePosition = 1000;
  record->samplePositionValid = 1;
  record->valueA = 77;
  record->valueAValid = 1;
  record->rangeStart = 10.5;
  record->rangeStartValid = 1;
  PluginProcessBlock block{};
  block.frames = 16;
  block.channels = audio.get();
  block.transport = record.get();
  ASSERT_EQ(Call(22, 0, i.core, &block), kPluginDone);

  // The same checks run three times, and `when` tells in a failure which stage broke. The distance
  // to the beat follows from the record: 24000 samples per beat less position 1000 is 23000.
  const auto expectLastBlock = [&](const char* when) {
    EXPECT_EQ(i.plugin().GetTransportState(), 2) << when;
    EXPECT_DOUBLE_EQ(i.plugin().GetTempo().get(), 120.0) << when;
    EXPECT_EQ(i.plugin().GetSamplePositionInfo().get(), 1000) << when << ": the position as received";
    EXPECT_DOUBLE_EQ(i.plugin().GetSamplesToNextBeat().get(), 23000.0) << when;
    EXPECT_EQ(i.plugin().GetHostValueA().get(), 77u) << when;
    checked_value<unsigned> numerator, denominator;
    i.plugin().GetTimeSignature(numerator, denominator);
    EXPECT_EQ(numerator.get(), 3u) << when;
    checked_value<bool> flag;
    checked_value<float> start, end;
    i.plugin().GetHostRange(flag, start, end);
    EXPECT_FLOAT_EQ(start.get(), 10.5f) << when;
  };
  expectLastBlock("after the block");

  // The host prepares its next block in the same record...
  std::memset(record.get(), 0, sizeof *record);
  // Differs from the recorded state 2, and from the 0 that stands for no record, so a read of the
  // host's memory would be seen.
  record->state = 4;
  expectLastBlock("record rewritten");
  // ...or frees it (a read would be a use after free).
  record.reset();
  expectLastBlock("record freed");

  // A block without a record clears the copy. The previous tempo is not carried over, though the
  // instance had one a block earlier.
  block.transport = nullptr;
  ASSERT_EQ(Call(22, 0, i.core, &block), kPluginDone);
  EXPECT_EQ(i.plugin().GetTransportState(), 0) << "the last block came without a record";
  EXPECT_FALSE(i.plugin().GetTempo().valid());
}

TEST(PluginProcessing, SettleRunsTheResetHookAroundEachElement) {
  Instance i;
  struct Log {
    static void Hook(uint64_t user, void*, uint32_t before) {
      // The hook has no object of its own; the 64-bit user value carries the vector's address and
      // is turned back into a pointer here.
      reinterpret_cast<std::vector<uint32_t>*>(uintptr_t(user))->push_back(before);
    }
  };
  std::vector<uint32_t> calls;
  PluginElementQuery q{};
  // Call 37 serves several purposes by `kind`: 0 counts the elements, 1 names one of them and 2
  // installs the reset hook.
  q.kind = 2;
  q.resetHook = &Log::Hook;
  q.resetUser = uint64_t(uintptr_t(&calls));
  ASSERT_EQ(Call(37, 1, i.core, &q), kPluginDone);
  // Read just before settling, because earlier steps may have reset the element already; what
  // counts is that the number grows.
  const int resets = i.probe().resets;
  ASSERT_EQ(Call(21, 0, i.core, nullptr), kPluginDone);
  // The set has one element, so the hook runs twice: with 1 before the element's reset and with 0
  // after it.
  EXPECT_EQ(calls, (std::vector<uint32_t>{1, 0}));
  EXPECT_GT(i.probe().resets, resets);

  PluginElementQuery names{};
  names.kind = 0;
  ASSERT_EQ(Call(37, 1, i.core, &names), kPluginDone);
  EXPECT_EQ(names.count, 1u);
  names.kind = 1;
  names.index = 0;
  ASSERT_EQ(Call(37, 1, i.core, &names), kPluginDone);
  EXPECT_STREQ(names.name, "Probe");
  // A name query must carry the element count from the counting query. A count that no longer
  // matches means the caller's indices may be out of date, so it is refused even though index 0
  // exists.
  names.count = 2;
  EXPECT_EQ(Call(37, 1, i.core, &names), kPluginRefused) << "stale element count";
}

TEST(PluginProcessing, AudioConfigurationKeepsTheStateAndRunsOnce) {
  Instance i;
  SetParam(i, 1, 0, 3.5f);
  PluginAudioConfigRequest config{96000.0f, 11};  // three discrete channels
  ASSERT_EQ(Call(17, 1, i.core, &config), kPluginDone);
  EXPECT_EQ(i.plugin().GetChannelCount(), 3u);
  EXPECT_FLOAT_EQ(i.probe().GetSampleRate(), 96000.0f);
  // The value went to the old element, which the configuration replaced, so it has to have been
  // carried over to the new one.
  EXPECT_FLOAT_EQ(GetParam(i, 1, 0), 3.5f) << "the state survives the rebuilt elements";
  uint32_t count = 0;
  Call(8, 1, i.core, &count);
  EXPECT_EQ(count, 4u) << "the host parameter set is refilled";
  // Taken after the first configuration, since that one replaced the element. The second,
  // identical request must leave this element in place.
  const ProbeElement* before = &i.probe();
  ASSERT_EQ(Call(17, 1, i.core, &config), kPluginDone);
  EXPECT_EQ(&i.probe(), before) << "the same configuration twice runs the step once";
}

// What a rate change frees goes back to the system (else the allocator
// keeps every rate's buffers resident): at once when the change ran on the
// UI thread, and in the next two UI turns, which free what the change left
// to them (a set replaced off the UI thread, an editor's window). Never on
// another thread, and an idle turn with nothing freed leaves the allocator
// alone.
TEST(PluginProcessing, FreedMemoryGoesBackAfterARateChangeOnTheUIThread) {
  Instance i;
  ASSERT_EQ(Call(5, 1, i.core, nullptr), kPluginDone);
  PluginPropertyRequest idle{kPluginPropertyIdlePump, 0, nullptr};
  // Creating the instance may leave memory for the next turns to return. Three idle turns use that
  // up, so the counts below belong to the cases.
  for (int k = 0; k < 3; ++k) ASSERT_EQ(Call(39, 1, i.core, &idle), kPluginDone);
  // The cases build on each other: the last one repeats the rate that the third one set. A rate of
  // 0 stands for no request. Both counts start from the beginning of the case, so the change on
  // the UI thread reads 1 at once and 1 + 2 = 3 after the turns, and the one on a host thread
  // reads 0 and then 2.
  struct Case {
    const char* what;
    bool offTheUIThread;
    float rate;
    uint64_t atOnce, afterThreeTurns;
  } cases[] = {
      {"nothing changed", false, 0.0f, 0, 0},
      {"a change on the UI thread", false, 96000.0f, 1, 3},
      {"a change on a host thread", true, 44100.0f, 0, 2},
      {"the same rate again", false, 44100.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t before = Util::FreedHeapMemoryReturns();
    if (c.rate > 0.0f) {
      PluginAudioConfigRequest config{c.rate, 1};
      if (c.offTheUIThread)
        std::thread([&] { EXPECT_EQ(Call(17, 1, i.core, &config), kPluginDone); }).join();
      else
        EXPECT_EQ(Call(17, 1, i.core, &config), kPluginDone);
      EXPECT_FLOAT_EQ(i.probe().GetSampleRate(), c.rate);
    }
    EXPECT_EQ(Util::FreedHeapMemoryReturns() - before, c.atOnce);
    for (int k = 0; k < 3; ++k) ASSERT_EQ(Call(39, 1, i.core, &idle), kPluginDone);
    EXPECT_EQ(Util::FreedHeapMemoryReturns() - before, c.afterThreeTurns);
  }
}

namespace {
// The processing section a trim is checked against, and the trims seen while
// some thread held it.
std::atomic<Atomic::CriticalSection*> trimWatched{nullptr};
// Atomic because malloc_trim can be called from any thread while a test sets or reads these.
std::atomic<unsigned> trimsSeen{0}, trimsUnderSection{0};
}  // namespace

// The allocator's trim, as this program's own (the plug-in core, linked in,
// calls it through Util::ReturnFreedHeapMemory): notes whether the watched
// section is held, by this thread (taken again without a fresh acquisition)
// or another (not taken), then passes the call on.
extern "C" int malloc_trim(size_t pad) __THROW {
  // With nothing watched the check is skipped and the call goes straight on, so other tests are
  // not affected.
  if (Atomic::CriticalSection* section = trimWatched.load()) {
    ++trimsSeen;
    // The section can be taken again by the thread that holds it, so a successful TryLock alone
    // does not prove it was free. The count of fresh acquisitions is read beforehand: if it has
    // not moved after the lock, this thread already held the section.
    const uint64_t fresh = section->GetFreshAcquisitionCount();
    if (!section->TryLock()) {
      ++trimsUnderSection;
    } else {
      if (section->GetFreshAcquisitionCount() == fresh) ++trimsUnderSection;
      // Undoes just the acquisition made by TryLock above, so a thread that held the section
      // before still holds it.
      section->Unlock();
    }
  }
  // RTLD_NEXT finds the next definition after this one, which is the allocator's own; a plain call
  // would come back here. The lookup is done once, and if it finds nothing the answer is 0,
  // meaning no memory was returned.
  static auto* next = reinterpret_cast<int (*)(size_t)>(dlsym(RTLD_NEXT, "malloc_trim"));
  return next ? next(pad) : 0;
}

// The trim that follows a rate change on the UI thread runs once the change
// has let the processing section go: a block that arrives meanwhile is not
// skipped for the allocator's walk.
TEST(PluginProcessing, TheTrimAfterARateChangeRunsWithTheProcessingSectionFree) {
  Instance i;
  ASSERT_EQ(Call(5, 1, i.core, nullptr), kPluginDone);
  // Set after the instance has started, so trims during its creation are not counted.
  trimWatched = i.plugin().GetThreadController().GetProcessingSection().get();
  trimsSeen = 0;
  trimsUnderSection = 0;
  // Both changes come before an idle turn. Each trims once at once, and they share the two turns
  // that follow, which makes 2 + 2 = 4; the third turn adds none.
  for (float rate : {96000.0f, 44100.0f}) {
    PluginAudioConfigRequest config{rate, 1};
    EXPECT_EQ(Call(17, 1, i.core, &config), kPluginDone);
  }
  PluginPropertyRequest idle{kPluginPropertyIdlePump, 0, nullptr};
  for (int k = 0; k < 3; ++k) ASSERT_EQ(Call(39, 1, i.core, &idle), kPluginDone);
  // Cleared while the instance still lives, because the section goes away with it and a later trim
  // would otherwise use a dead pointer.
  trimWatched = nullptr;
  EXPECT_EQ(trimsSeen.load(), 4u) << "one at each change, one in each of the next two turns";
  EXPECT_EQ(trimsUnderSection.load(), 0u);
}

// A rate outside 1 Hz to 768 kHz (infinite, not a number, negative, 0, or
// one that would size buffers of gigabytes) is refused: a configuration
// changes nothing (the elements are not rebuilt and keep their rate), and no
// instance is created at it.
TEST(PluginProcessing, AudioConfigurationRefusesRatesThatAreNoAudioRate) {
  Instance i;
  PluginAudioConfigRequest good{96000.0f, 1};
  ASSERT_EQ(Call(17, 1, i.core, &good), kPluginDone);
  const ProbeElement* before = &i.probe();
  // 0.999 and 768000.5 lie just outside the two limits, and both survive as floats distinct from
  // them. Not-a-number fails every ordered comparison, so a check that looks for \"too small\" or
  // \"too large\" alone would let it through.
  for (float rate : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity(), -48000.0f, -1e-30f, 0.0f, 0.999f, 768000.5f,
                     1e9f}) {
    SCOPED_TRACE(rate);
    PluginAudioConfigRequest config{rate, 1};
    EXPECT_EQ(Call(17, 1, i.core, &config), kPluginRefused);
    EXPECT_EQ(&i.probe(), before) << "the elements are not rebuilt";
    // The instance's rate and the element's are checked separately, since a refusal that came
    // halfway could leave them different.
    EXPECT_FLOAT_EQ(i.plugin().GetSampleRate(), 96000.0f);
    EXPECT_FLOAT_EQ(i.probe().GetSampleRate(), 96000.0f);

    Instance created("", rate);
    EXPECT_EQ(created.core, nullptr) << "no instance is made at such a rate";
  }
}

TEST(PluginServices, HostDetectionFollowsTheTableOrder) {
  // The reported name need not equal the table's: one with digits appended still gets its id. A
  // name that matches nothing gets 36, whose display name is empty.
  struct {
    const char* name;
    int id;
  } cases[] = {{"HDPlayer", 0},   {"Pro Tools", 2}, {"Premiere Pro", 15}, {"Logic Pro X", 17}, {"REAPER64", 24},
               {"Samplitude", 25}, {"WaveLab", 11},  {"somehost", 36}};
  for (const auto& c : cases) EXPECT_EQ(DetectHostApplication(String(c.name)), c.id) << c.name;
  EXPECT_EQ(GetHostApplicationDisplayName(24), "Reaper");
  EXPECT_EQ(GetHostApplicationDisplayName(36), "");
}

// The version text names the platform it runs on.
TEST(PluginServices, VersionTextNamesThisPlatform) {
  Instance i;
  // With true the text has two lines, with false one. The last check puts them together: the same
  // parts, with a dot in place of the line break.
  const std::string two = i.plugin().GetVersionText(true).StdString();
  const std::string one = i.plugin().GetVersionText(false).StdString();
  EXPECT_EQ(two.substr(0, two.find('\n')), "v7.0.1299");
  EXPECT_EQ(two.substr(two.find('\n') + 1, 8), "Linux64.");
  EXPECT_EQ(two.substr(two.size() - 5), ".VST3");
  EXPECT_EQ(one, two.substr(0, two.find('\n')) + "." + two.substr(two.find('\n') + 1));
}

// The session's language variables stand for the preferred languages; a
// code with a region or encoding counts as its language.
TEST(PluginServices, PreferredLanguageComesFromTheEnvironment) {
  const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  // The flag keeps an unset variable apart from an empty one, which getenv reports differently.
  // All four are then removed, so in each case below a single variable decides.
  std::vector<std::pair<std::string, bool>> saved;
  for (const char* n : names) {
    const char* v = std::getenv(n);
    saved.emplace_back(v ? v : "", v != nullptr);
    unsetenv(n);
  }
  // The code ends at an underscore or hyphen, so \"de_DE.UTF-8\" gives de and \"fr-FR\" gives fr,
  // and of the list \"it:de\" the first entry counts. \"C\", an empty value and Korean all give
  // en.
  struct {
    const char* variable;
    const char* value;
    const char* expected;
  } cases[] = {
      {"LANG", "de_DE.UTF-8", "de"}, {"LANG", "ja", "ja"},       {"LC_MESSAGES", "fr-FR", "fr"},
      {"LANGUAGE", "it:de", "it"},   {"LANG", "C", "en"},        {"LANG", "ko_KR.UTF-8", "en"},
      {"LANG", "", "en"},
  };
  for (const auto& c : cases) {
    setenv(c.variable, c.value, 1);
    EXPECT_EQ(GetPreferredSystemLanguage(), c.expected) << c.variable << "=" << c.value;
    unsetenv(c.variable);
  }
  // Variables that were unset before stay unset; the rest get their old values back, so later
  // tests see the environment they started with.
  for (size_t k = 0; k < saved.size(); ++k)
    if (saved[k].second) setenv(names[k], saved[k].first.c_str(), 1);
}

TEST(PluginServices, HostCallGuardStepsOutOfUICode) {
  Instance i;
  std::vector<std::string> events;
  PluginUICodeToken& token = *i.plugin().GetUICodeToken();
  token.SetEnteredFunction([&events]() { events.push_back("entered"); });
  token.SetLeavingFunction([&events]() { events.push_back("leaving"); });
  // The host calls are nested two deep inside one stretch of UI code. Coming back out enters the
  // UI code once more, not once per level, and the host hears of one begin and one end for the
  // whole stretch.
  token.Enter();
  i.plugin().WillCallHost();
  i.plugin().WillCallHost();
  i.plugin().DidCallHost();
  i.plugin().DidCallHost();
  token.Leave();
  EXPECT_EQ(events, (std::vector<std::string>{"entered", "leaving", "leaving", "entered", "leaving"}));
  const auto begins = i.host.Of(kHostUICodeBegins);
  const auto ends = i.host.Of(kHostUICodeEnds);
  EXPECT_EQ(begins.size(), 1u);
  EXPECT_EQ(ends.size(), 1u);
}

TEST(PluginServices, BlockSizeLogKeepsNineteenEntries) {
  Instance i;
  i.plugin().SetBlockSizeLogging(true);
  Audio audio(2, 32);
  PluginProcessBlock block{};
  block.channels = audio.get();
  // Block k has k frames, so entry k - 1 holds k: entry 18 holds 19, and blocks 20 and 21 are not
  // kept. Entry 19 stays at -1, which marks the end of the log.
  for (uint32_t k = 1; k <= 21; ++k) {
    block.frames = k;
    Call(22, 0, i.core, &block);
  }
  const auto log = i.plugin().GetBlockSizeLog();
  EXPECT_EQ(log.first[0], 1);
  EXPECT_EQ(log.first[18], 19);
  EXPECT_EQ(log.first[19], -1);
  // `log` was fetched before the clearing and still shows it, so it refers to the live entries
  // rather than to a copy of them.
  i.plugin().ClearBlockSizeLog();
  EXPECT_EQ(log.first[0], -1);
}

TEST(PluginServices, ChangedWatchedResourceAsksToBeCreatedAnew) {
  // mkdtemp writes the folder's final name over the X characters, so this has to be a writable
  // array.
  char folder[] = "/tmp/tavro-override-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string base(folder);
  {
    std::FILE* list = std::fopen((base + "/reinstantiate.txt").c_str(), "w");
    // The list mixes a Windows line end, an empty line and a name that does not exist in the
    // folder. None of these may keep other.txt from being watched.
    std::fputs("UI/Layout.xml\r\n\nother.txt\n", list);
    std::fclose(list);
    std::FILE* watched = std::fopen((base + "/other.txt").c_str(), "w");
    std::fputs("one", watched);
    std::fclose(watched);
  }
  Instance i;
  ASSERT_EQ(Call(5, 1, i.core, nullptr), kPluginDone);
  // The files are written before this point, because a listed file has to exist when the folder is
  // set in order to be watched.
  i.plugin().SetResourceOverrideFolder(String(base.c_str()));
  PluginPropertyRequest idle{kPluginPropertyIdlePump, 0, nullptr};
  ASSERT_EQ(Call(39, 1, i.core, &idle), kPluginDone);
  EXPECT_TRUE(i.host.Of(kHostProperty).empty()) << "nothing changed yet";
  {
    std::FILE* watched = std::fopen((base + "/other.txt").c_str(), "w");
    // The new text has 11 bytes where the old one had 3, so the file differs in size as well as in
    // time.
    std::fputs("two, longer", watched);
    std::fclose(watched);
  }
  ASSERT_EQ(Call(39, 1, i.core, &idle), kPluginDone);
  EXPECT_EQ(i.host.Of(kHostProperty).size(), 1u);
  EXPECT_EQ(i.host.Of(kHostUICodeBegins).size(), 2u) << "the idle routine runs inside the UI code token";
  i.plugin().SetResourceOverrideFolder(String());
  PluginPropertyRequest ignored{kPluginPropertyIgnored, 0, nullptr};
  EXPECT_EQ(Call(39, 0, i.core, &ignored), kPluginDone);
}

// Every edit of a watched file asks once, also two within one second; a
// file the list names that is missing when the folder is set is not watched.
TEST(PluginServices, EachEditOfAWatchedResourceAsksOnce) {
  char folder[] = "/tmp/tavro-override-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string base(folder);
  const std::string watched = base + "/watched.txt", later = base + "/later.txt";
  {
    std::FILE* list = std::fopen((base + "/reinstantiate.txt").c_str(), "w");
    std::fputs("watched.txt\nlater.txt\n", list);
    std::fclose(list);
    std::FILE* file = std::fopen(watched.c_str(), "w");
    std::fputs("one", file);
    std::fclose(file);
  }
  // Sets the file's times directly instead of waiting for the clock. The seconds are always 5000
  // and just the nanoseconds vary, so two edits fall within one second by construction. The
  // assertion leaves this lambda, not the test.
  auto stampAt = [](const std::string& path, long nanos) {
    const struct timespec times[2] = {{5000, nanos}, {5000, nanos}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, path.c_str(), times, 0));
  };
  // The first stamp is in place before the folder is set, so the watched state starts from a known
  // time.
  stampAt(watched, 0);
  Instance i;
  ASSERT_EQ(Call(5, 1, i.core, nullptr), kPluginDone);
  i.plugin().SetResourceOverrideFolder(String(base.c_str()));
  PluginPropertyRequest idle{kPluginPropertyIdlePump, 0, nullptr};
  // The steps run in order and `asks` is the running total, not the number for one step. The
  // totals 0, 1, 2, 2 therefore mean one request for each edit and none for the file that was made
  // later.
  struct Step {
    const char* what;
    std::function<void()> act;
    size_t asks;
  } steps[] = {
      {"nothing changed", [] {}, 0},
      {"an edit", [&] { stampAt(watched, 200000000); }, 1},
      {"a second edit within the same second", [&] { stampAt(watched, 800000000); }, 2},
      {"a file made after the folder was set",
       [&] {
         std::FILE* file = std::fopen(later.c_str(), "w");
         std::fputs("new", file);
         std::fclose(file);
       },
       2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    ASSERT_EQ(Call(39, 1, i.core, &idle), kPluginDone);
    EXPECT_EQ(i.host.Of(kHostProperty).size(), s.asks);
  }
  i.plugin().SetResourceOverrideFolder(String());
  // The files go first, because rmdir removes just an empty folder.
  for (const std::string& f : {watched, later, base + "/reinstantiate.txt"}) std::remove(f.c_str());
  ::rmdir(folder);
}

TEST(PluginServices, HelpPathFromTheTemplate) {
  class WithHelp : public ProbeDefinition {
   public:
    explicit WithHelp(const char* t) : text(t) {}
    String GetHelpPathTemplate() const override { return String(text); }
    const char* text;
  };
  // A template that starts with %FULLPATH% keeps its own path after that mark, and a relative one
  // is placed below the product's folder. The language code is put in for %LANGUAGE; \"xx\" is not
  // known and falls back to en. Just the ends are compared, since the beginning depends on the
  // machine.
  struct {
    const char* templ;
    const char* lang;
    std::string expectedEnd;
    bool valid;
  } cases[] = {
      {"%FULLPATH%/a/b.htm", "de", "/a/b.htm", true},
      {"Help/%LANGUAGE/x.htm", "de", "/Tessaly/Help/de/x.htm", true},
      {"Help/%LANGUAGE/x.htm", "xx", "/Tessaly/Help/en/x.htm", true},
      {"", "de", "", false},
  };
  for (const auto& c : cases) {
    struct Factory : ProbePluginFactory {
      explicit Factory(const char* templ)
          : ProbePluginFactory(std::unique_ptr<PluginDefinition>(new WithHelp(templ)), {}) {}
    } factory(c.templ);
    // Comes before the plug-in is made, so that the language written below goes to private
    // settings and not to the user's own.
    UsePrivatePreferences();
    PluginLaunchOptions options{};
    Plugin plugin(factory, &HostRecorder::Callback, 0, String(), options, 1, 44100.0f, false, false);
    plugin.GetPreferences().SetString(String("Lang"), String(c.lang));
    const checked_value<Util::FilePath> path = plugin.GetHelpFilePath();
    EXPECT_EQ(path.valid(), c.valid) << c.templ;
    if (!c.valid) continue;
    const std::string text = path.get().GetPathString().StdString();
    // Without this check a shorter path would make the subtraction below wrap around, and substr
    // would throw instead of giving a readable failure.
    ASSERT_GE(text.size(), c.expectedEnd.size());
    EXPECT_EQ(text.substr(text.size() - c.expectedEnd.size()), c.expectedEnd) << c.templ;
    plugin.GetPreferences().RemoveKey(String("Lang"));
  }
}

namespace {

// The registered profilers named "Plugin", in registration order.
std::vector<const BufferProfiler*> PluginProfilers() {
  BufferProfilerRegistry& registry = BufferProfilerRegistry::Instance();
  std::vector<const BufferProfiler*> out;
  for (size_t n = 0; n < registry.GetNumProfilers(); ++n)
    if (registry.GetProfiler(n)->GetName() == String("Plugin")) out.push_back(registry.GetProfiler(n));
  return out;
}

// Dropout alerts on with a threshold of 0: every timed block is flagged
// (while none is pending). The settings written go to the private folder.
struct EveryBlockFlagged {
  EveryBlockFlagged() {
    BufferProfilerRegistry::Instance().SetDropoutThreshold(0.0f);
    BufferProfilerRegistry::Instance().SetDropoutAlerts(true);
  }
  // The registry is shared by the whole process, so alerts left on would flag blocks in later
  // tests. They are switched off before the threshold is raised from 0.
  ~EveryBlockFlagged() {
    BufferProfilerRegistry::Instance().SetDropoutAlerts(false);
    BufferProfilerRegistry::Instance().SetDropoutThreshold(85.0f);
  }
};

}  // namespace

// The instance's monitor and the transform's are profilers of the registry
// that the console searches; every audio configuration replaces the
// transform's monitor, before the configuration reaches the transform, and
// leaves exactly the two.
TEST(PluginMonitor, MonitorsAreRegisteredAndEachConfigurationReplacesTheTransforms) {
  Instance i("", 48000.0f);
  ASSERT_TRUE(i.core);
  DSP::TransformBase& transform = *i.plugin().GetTransform();
  // The search ignores surrounding spaces and letter case. Both monitors carry the same name, and
  // the instance's, registered first, is the one found.
  EXPECT_EQ(&i.plugin().GetMonitor(), BufferProfilerRegistry::Instance().FindProfiler(String(" plugin ")));
  EXPECT_EQ(48000.0f, *i.plugin().GetMonitor().GetSampleRate());

  std::vector<const BufferProfiler*> atChange;
  const DSP::PerformanceMonitor* monitorAtChange = nullptr;
  // The handler runs in the middle of the configuration call and notes what exists at that moment.
  // It is compared with the state after the call, which shows that the monitor was replaced before
  // the signal and not again afterwards. The scoped connection ends before the variables it writes
  // to.
  ScopedConnection watch(transform.configurationWillChange().connect([&] {
    atChange = PluginProfilers();
    monitorAtChange = transform.getMonitor();
  }));
  // A replaced monitor starts without the dropout that the block before the
  // configuration left on the old one (its address may be the old one's).
  EveryBlockFlagged flagged;
  Audio audio(2, 64);
  PluginProcessBlock block{};
  block.frames = 64;
  block.channels = audio.get();
  for (float rate : {44100.0f, 96000.0f}) {
    SCOPED_TRACE(rate);
    ASSERT_EQ(Call(22, 0, i.core, &block), kPluginDone);
    // Before the first configuration the transform may have no monitor yet, so the check applies
    // just where there is one.
    if (transform.getMonitor()) { ASSERT_TRUE(transform.getMonitor()->IsDropoutPending()); }
    PluginAudioConfigRequest config{rate, 1};
    ASSERT_EQ(Call(17, 1, i.core, &config), kPluginDone);
    const DSP::PerformanceMonitor* m = transform.getMonitor();
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(m, monitorAtChange) << "replaced before the transform hears of the configuration";
    EXPECT_FALSE(m->IsDropoutPending());
    EXPECT_FALSE(m->GetDropoutFrames().valid());
    // The instance's monitor stands first and the transform's second, in registration order.
    // Comparing whole lists also catches an old monitor that stayed registered.
    const std::vector<const BufferProfiler*> expected{&i.plugin().GetMonitor(), m};
    EXPECT_EQ(expected, atChange);
    EXPECT_EQ(expected, PluginProfilers());
    EXPECT_EQ(rate, *m->GetSampleRate());
    EXPECT_EQ(rate, *i.plugin().GetMonitor().GetSampleRate());
  }
}

// The instance times each host block, the transform each sub-block: with
// every block flagged, the instance's dropout is the host block and the
// transform's the first sub-block; a cleared dropout takes the next block.
// The alert setting is switched on after both monitors exist.
TEST(PluginMonitor, HostBlocksAndTheirSubBlocksAreTimed) {
  Instance i("", 48000.0f);
  // Gives the transform its monitor, which the reference below needs. Another configuration would
  // replace that monitor and leave the reference dangling.
  PluginAudioConfigRequest config{44100.0f, 1};
  ASSERT_EQ(Call(17, 1, i.core, &config), kPluginDone);
  DSP::PerformanceMonitor& instance = i.plugin().GetMonitor();
  DSP::PerformanceMonitor& transform = *i.plugin().GetTransform()->getMonitor();
  EXPECT_FALSE(instance.IsActive()) << "alerts and logging are off by default";

  EveryBlockFlagged flagged;
  ASSERT_TRUE(instance.IsActive());
  ASSERT_TRUE(transform.IsActive());
  Audio audio(2, 20000);
  PluginProcessBlock block{};
  block.frames = 20000;
  block.channels = audio.get();
  ASSERT_EQ(Call(22, 0, i.core, &block), kPluginDone);
  ASSERT_TRUE(instance.IsDropoutPending());
  EXPECT_EQ(20000u, *instance.GetDropoutFrames());
  ASSERT_TRUE(transform.IsDropoutPending());
  // The 20000 frames run as 8192, 8192 and 3616. The first sub-block's dropout stays pending, so
  // the later ones do not overwrite it.
  EXPECT_EQ(8192u, *transform.GetDropoutFrames());

  // Just the transform's dropout is cleared. The next block of 3000 frames fits in one sub-block,
  // so the transform notes 3000 while the instance, still pending, keeps 20000.
  transform.SetDropoutPendingCleared();
  block.frames = 3000;
  ASSERT_EQ(Call(22, 0, i.core, &block), kPluginDone);
  EXPECT_EQ(3000u, *transform.GetDropoutFrames());
  EXPECT_EQ(20000u, *instance.GetDropoutFrames()) << "still pending: not replaced";
  // Each timed stretch must be closed when the call returns, also for a block whose dropout was
  // not recorded.
  EXPECT_FALSE(instance.IsInBlock());
  EXPECT_FALSE(transform.IsInBlock());
}
