// The equalizer deliverable through its entry: status codes, transparency
// with every band off, latency in both engines, parameters that change while
// it processes, and state.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "HostSupport.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/PluginStateRequests.h"

using namespace HostTest;
using TestSupport::HeapCounter;

namespace {

// Binds once to the library that Load keeps for the whole process, so the tests here share one
// loaded module.
HostTest::Library& Equalizer() {
  static HostTest::Library& library = Load("TsTavro7Equalizer");
  return library;
}

// Goes to the entry directly instead of through Instance, so a test can pass a null instance, a
// wrong slot or a foreign magic and see the bare status code.
int32_t EqCall(uint32_t op, uint32_t slot, PluginCore* instance, void* block, int32_t magic = kPluginInterfaceMagic) {
  return Equalizer().Call(op, slot, instance, block, magic);
}

}  // namespace

TEST(EqualizerHost, WrongCallsAnswerTheirStatusCodes) {
  Instance instance(Equalizer());
  ASSERT_NE(instance.core, nullptr);
  uint32_t word = 0;
  PluginProcessBlock block{};
  // 1061 is the magic MeteringDriver passes to its own edition; the equalizer's entry has to turn
  // it away.
  EXPECT_EQ(EqCall(5, 1, instance.core, nullptr, 1061), kPluginWrongMagic);
  EXPECT_EQ(EqCall(40, 1, instance.core, &word), kPluginUnknownOperation);
  EXPECT_EQ(EqCall(8, 1, nullptr, &word), kPluginNoInstance);
  EXPECT_EQ(EqCall(8, 1, instance.core, nullptr), kPluginNoBlock);
  // The block is given here so that only the slot is wrong. The next call has the right slot, 0,
  // and lacks the block, which tells the two checks apart.
  EXPECT_EQ(EqCall(22, 1, instance.core, &block), kPluginWrongThreadSlot);
  EXPECT_EQ(EqCall(22, 0, instance.core, nullptr), kPluginNoBlock);
  EXPECT_EQ(EqCall(5, 2, instance.core, nullptr), kPluginWrongThreadSlot);
  PluginValueRequest outOfRange{100000, 0};
  EXPECT_EQ(EqCall(11, 1, instance.core, &outOfRange), kPluginRefused);
  PluginUIRequest editor{};
  editor.subOperation = 99;
  EXPECT_EQ(EqCall(28, 1, instance.core, &editor), kPluginRefused) << "no such editor request";
  // Back to a request that slot 1 could carry, so the refusal below can only come from slot 0.
  editor.subOperation = 0;
  EXPECT_EQ(EqCall(28, 0, instance.core, &editor), kPluginWrongThreadSlot);
}

// No parameter is set, so this holds for the defaults of a fresh instance. The noise goes through
// as eight consecutive blocks of 512 frames, which also covers the seams between blocks.
TEST(EqualizerHost, AllBandsOffIsBitTransparent) {
  Instance instance(Equalizer());
  const auto input = Noise(4096, 7, 1.0f);
  auto audio = input;
  for (unsigned offset = 0; offset < 4096; offset += 512) {
    // The block is copied out, processed in place and copied back to the same offset; input stays
    // untouched for the comparison.
    std::vector<std::vector<float>> part(2);
    for (unsigned c = 0; c < 2; ++c) part[c].assign(audio[c].begin() + offset, audio[c].begin() + offset + 512);
    instance.Process(part, 512);
    for (unsigned c = 0; c < 2; ++c) std::copy(part[c].begin(), part[c].end(), audio[c].begin() + offset);
  }
  // Compares bytes, not values: even -0.0 in place of 0.0 would fail, though the two are equal as
  // floats.
  for (unsigned c = 0; c < 2; ++c)
    EXPECT_EQ(std::memcmp(audio[c].data(), input[c].data(), input[c].size() * sizeof(float)), 0) << "channel " << c;
}

TEST(EqualizerHost, ReportedLatencyIsTheImpulseDelay) {
  struct Case {
    const char* what;
    float mode;  // 0 analog (IIR), 1 digital (FIR)
    bool bandOn;
  } cases[] = {{"analog, bands off", 0, false}, {"analog, band on", 0, true}, {"digital, bands off", 1, false}};
  for (const Case& c : cases) {
    Instance instance(Equalizer());
    auto params = instance.Parameters();
    // Checked first because operator[] on the map inserts 0 for a name it lacks, and Set would
    // then change parameter 0 instead.
    ASSERT_TRUE(params.count("EQ Band 3 Enable"));
    ASSERT_TRUE(params.count("EQ Mode"));
    instance.Set(params["EQ Mode"], c.mode);
    if (c.bandOn) {
      instance.Set(params["EQ Band 3 Enable"], 1.0f);
      instance.Set(params["EQ Band 3 Gain"], 9.0f);
    }
    // Let a change of engine finish its crossfade first.
    for (int k = 0; k < 40; ++k) {
      // 40 blocks of 1024 frames are 40960 frames, about 0.85 s at the default 48 kHz. Silence
      // leaves no signal behind to disturb the impulse measured next.
      std::vector<std::vector<float>> silence(2, std::vector<float>(1024, 0.0f));
      instance.Process(silence, 1024);
    }
    instance.Pump();
    // A start value no peak can match, since the audio below has 16384 frames: an entry that
    // answers done without writing the latency fails the comparison.
    uint32_t latency = 99999;
    ASSERT_EQ(EqCall(18, 0, instance.core, &latency), kPluginDone);
    // The impulse sits at frame 0, so the index of the largest output sample is the delay itself.
    // The strict comparison in the search keeps the earliest of equal peaks.
    std::vector<std::vector<float>> audio(2, std::vector<float>(16384, 0.0f));
    audio[0][0] = audio[1][0] = 1.0f;
    instance.Process(audio, 16384);
    size_t peak = 0;
    for (size_t k = 1; k < audio[0].size(); ++k)
      if (std::fabs(audio[0][k]) > std::fabs(audio[0][peak])) peak = k;
    EXPECT_EQ(peak, latency) << c.what;
    if (c.mode == 1) {
      EXPECT_GT(latency, 0u) << "the digital engine delays";
    }
    if (c.bandOn) {
      // An impulse that is merely passed on has zeros after it; a nonzero second sample shows that
      // the band really filters in this case.
      EXPECT_NE(audio[0][1], 0.0f) << "the band filters";
    }
  }
}

// Processing on a second thread while the first sets parameters: values
// arrive whole and in order, and the processing thread never allocates.
TEST(EqualizerHost, ParametersChangeWhileProcessing) {
  Instance instance(Equalizer());
  auto params = instance.Parameters();
  const uint32_t enable = params["EQ Band 2 Enable"];
  const uint32_t gain = params["EQ Band 2 Gain"];
  instance.Set(enable, 1.0f);
  std::vector<float> written;
  // 300 distinct rising values, from -12 to about 9.83, so a value read back identifies the write
  // it came from. None is exactly 0: the steps next to it are about -0.028 and 0.045.
  for (int k = 0; k < 300; ++k) written.push_back(-12.0f + 0.073f * float(k));

  std::atomic<bool> started{false}, uiDone{false};
  std::vector<float> seen;
  // Room for one value per block up to the loop's limit, so that push_back never allocates while
  // allocations are counted.
  seen.reserve(1 << 20);
  unsigned allocations = 0;
  bool finite = true;
  std::thread processing([&]() {
    // The buffers are made before counting begins and are reused for the whole run, so their
    // allocations stay out of the count.
    std::vector<std::vector<float>> audio = Noise(512, 3, 1.0f);
    std::vector<float*> channels{audio[0].data(), audio[1].data()};
    PluginProcessBlock block{};
    block.frames = 512;
    block.channels = channels.data();
    block.transport = nullptr;
    unsigned tail = 0;
    // Runs until 20 blocks have passed since uiDone was seen, which gives the last value written
    // time to arrive. The upper limit ends the thread even if uiDone is never set.
    for (unsigned b = 0; b < (1u << 20) && tail < 20; ++b) {
      if (uiDone) ++tail;
      // The first 16 blocks are a warm-up and are not counted. Setting started only afterwards
      // makes the writes below fall into the counted stretch.
      if (b == 16) {
        HeapCounter::Begin();
        started = true;
      }
      EqCall(22, 0, instance.core, &block);
      // Reads the gain in slot 0, from the processing thread, right after the block: this is the
      // value that side holds.
      PluginValueRequest r{gain, 0};
      EqCall(10, 0, instance.core, &r);
      if (b >= 16) seen.push_back(r.value);
      for (float x : audio[0]) finite = finite && std::isfinite(x);
      for (auto& c : audio)
        for (float& x : c) x *= 0.5f;  // keep the level bounded
    }
    allocations = HeapCounter::End();
  });
  while (!started) std::this_thread::yield();
  for (size_t k = 0; k < written.size(); ++k) {
    ASSERT_EQ(instance.Set(gain, written[k]), kPluginDone);
    if (k == written.size() / 2) instance.Pump();  // the UI idle routine runs meanwhile
  }
  uiDone = true;
  // The join must come before allocations, finite and seen are read, as they are plain variables
  // written by the other thread.
  processing.join();

  EXPECT_EQ(allocations, 0u);
  EXPECT_TRUE(finite);
  // Searches forward from the last match. Repeats and skipped values pass, a step back does not:
  // after reading written[4], a read of written[2] runs the search to the end and fails.
  size_t position = 0;
  for (float v : seen) {
    if (v == 0.0f && position == 0) continue;  // before the first change
    size_t k = position;
    while (k < written.size() && written[k] != v) ++k;
    ASSERT_LT(k, written.size()) << "a value nobody wrote: " << v;
    position = k;
  }
  // The processing side and, on the next line, the side that set the values must both end on the
  // last one written.
  EXPECT_EQ(seen.back(), written.back());
  EXPECT_EQ(instance.Get(gain), written.back());
}

TEST(EqualizerHost, StateMovesToANewInstanceAndDamagedStateIsRefused) {
  std::vector<uint8_t> saved;
  // Declared outside the inner scope because the indices are used again on the second instance,
  // after the first is destroyed.
  std::map<std::string, uint32_t> params;
  {
    Instance first(Equalizer());
    params = first.Parameters();
    first.Set(params["EQ Band 4 Enable"], 1.0f);
    first.Set(params["EQ Band 4 Frequency"], 3150.0f);
    first.Set(params["EQ Band 4 Gain"], -4.5f);
    saved = first.Save();
  }
  Instance second(Equalizer());
  ASSERT_NE(second.core, nullptr);
  // Differs from the saved -4.5, so a refused state that was applied in part would show.
  second.Set(params["EQ Band 4 Gain"], 2.0f);
  auto truncated = saved;
  truncated.resize(saved.size() / 2);
  auto corrupted = saved;
  // In the layout StoredState writes, the third byte from the end lies in the four-byte checksum,
  // so there the text would be whole and only the checksum wrong.
  corrupted[corrupted.size() - 3] ^= 0xFF;
  for (const auto* bad : {&truncated, &corrupted}) {
    EXPECT_FALSE(second.Restore(*bad));
    EXPECT_FLOAT_EQ(second.Get(params["EQ Band 4 Gain"]), 2.0f) << "a refused state changes nothing";
    EXPECT_FLOAT_EQ(second.Get(params["EQ Band 4 Enable"]), 0.0f);
  }
  ASSERT_TRUE(second.Restore(saved));
  EXPECT_FLOAT_EQ(second.Get(params["EQ Band 4 Enable"]), 1.0f);
  EXPECT_FLOAT_EQ(second.Get(params["EQ Band 4 Frequency"]), 3150.0f);
  EXPECT_FLOAT_EQ(second.Get(params["EQ Band 4 Gain"]), -4.5f);
  // The restored values reach the processing side.
  std::vector<std::vector<float>> audio(2, std::vector<float>(64, 0.0f));
  second.Process(audio, 64);
  EXPECT_FLOAT_EQ(second.Get(params["EQ Band 4 Gain"], 0), -4.5f);
}

// The encoded state of a text: its length, then the text as one stored
// (uncompressed) deflate block in a zlib stream.
std::vector<uint8_t> StoredState(const std::string& text, uint32_t length) {
  // The length is the caller's and is not compared with the text; its four bytes go out in the
  // machine's own order.
  std::vector<uint8_t> out(reinterpret_cast<const uint8_t*>(&length), reinterpret_cast<const uint8_t*>(&length) + 4);
  // A stored deflate block counts its bytes in 16 bits, so the text may have at most 65535.
  const uint16_t n = uint16_t(text.size());
  // The zlib header, the mark of a final stored block, then the length, low byte first, and its
  // complement. Six characters give 06 00 F9 FF for the last four.
  for (uint8_t b : {uint8_t(0x78), uint8_t(0x01), uint8_t(0x01), uint8_t(n), uint8_t(n >> 8), uint8_t(~n),
                    uint8_t(~n >> 8)})
    out.push_back(b);
  // The Adler-32 checksum that closes a zlib stream. For the single byte 0xFF both sums become
  // 256, which gives 01 00 01 00.
  uint32_t a = 1, b = 0;
  for (unsigned char c : text) {
    out.push_back(c);
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  const uint32_t adler = (b << 16) | a;
  // The checksum goes out high byte first, unlike the block length above.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(adler >> shift));
  return out;
}

TEST(EqualizerHost, BlocksThatHoldNoStateAreRefusedAndChangeNothing) {
  Instance i(Equalizer());
  ASSERT_NE(i.core, nullptr);
  std::map<std::string, uint32_t> params = i.Parameters();
  i.Set(params["EQ Band 4 Gain"], 2.0f);
  const std::vector<uint8_t> before = i.Save();
  // Lengths and checksums are right in these cases, so unpacking has no reason to fail and the
  // refusal must rest on the text itself.
  const struct {
    const char* label;
    std::vector<uint8_t> block;
  } cases[] = {
      {"length 1 + zlib of 0xFF", StoredState("\xFF", 1)},
      {"text that is no state", StoredState("no state here", 13)},
      {"JSON that is no state", StoredState("[1, 2]", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A state of an earlier version is read as the current one is.
    PluginStateRequest older{};
    older.subOperation = 3;
    older.data = uint64_t(uintptr_t(c.block.data()));
    older.size = c.block.size();
    older.version = 0;
    // The call itself is answered as done; the refusal is reported in the request's failed field.
    EXPECT_EQ(EqCall(31, 1, i.core, &older), kPluginDone);
    EXPECT_EQ(older.failed, 1u) << "version 0";
    TestSupport::ExpectStateBlockRefused(c.block, [&](PluginStateRequest* r) { return EqCall(31, 1, i.core, r); });
    EXPECT_FLOAT_EQ(i.Get(params["EQ Band 4 Gain"]), 2.0f);
    // Comparing the whole saved state also catches a change in other stored parameters, not just
    // in the gain set above.
    EXPECT_EQ(i.Save(), before);
  }
}
