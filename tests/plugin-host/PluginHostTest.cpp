// A small host of our own: loads the equalizer plug-in as a host-format
// wrapper does and drives it only through PluginCoreCallback.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "PluginCore/PluginInterface.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/HostApplicationInfo.h"
#include "tests/support/LockCounter.h"
#include "tests/support/PluginStateRequests.h"
#include "tests/support/ProcessingThread.h"

using TestSupport::HeapCounter;
using TestSupport::LockCounter;
using TestSupport::LockCounts;

namespace {

// The loaded deliverable.
class Library {
 public:
  Library() {
    char folder[] = "/tmp/tavro-plugin-host-XXXXXX";
    if (mkdtemp(folder)) {
      setenv("XDG_CONFIG_HOME", folder, 1);
      setenv("XDG_DATA_HOME", folder, 1);
    }
    handle_ = dlopen(TAVRO_EQUALIZER_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (handle_) entry_ = reinterpret_cast<PluginCoreCallbackFunction>(dlsym(handle_, "PluginCoreCallback"));
  }
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  static Library& Get() {
    static Library library;
    return library;
  }
  void* handle() const { return handle_; }
  PluginCoreCallbackFunction entry() const { return entry_; }

 private:
  void* handle_ = nullptr;
  PluginCoreCallbackFunction entry_ = nullptr;
};

int32_t Call(uint32_t op, uint32_t slot, PluginCore* instance, void* block, int32_t magic = kPluginInterfaceMagic) {
  return Library::Get().entry()(magic, op, slot, instance, block, 0);
}

// What the wrapper's side of the host callback records. The plug-in calls it
// on the processing thread too (a latency change), so it records without a
// lock or an allocation, as a host's real-time callback must.
struct Host {
  std::atomic<unsigned> calls{0};
  std::atomic<uint32_t> latency{0};

  static int32_t Callback(int32_t magic, uint32_t op, uint32_t, uint64_t context, void* block) {
    auto* self = reinterpret_cast<Host*>(uintptr_t(context));
    if (magic != kPluginInterfaceMagic) return 1;
    ++self->calls;
    if (op == kHostLatencyChanged) self->latency = *static_cast<uint32_t*>(block);
    static const char kName[] = "Tavro Test Host";
    if (op == kHostApplicationInfo) TestSupport::AnswerHostApplicationInfo(block, kName);
    return 0;
  }
};

// One instance, created with launch options and a create block, audio
// configured and initialized.
class Instance {
 public:
  explicit Instance(float rate = 48000.0f) {
    PluginCreateBlock create;
    std::memset(&create, 0, sizeof create);
    create.hostCallback = &Host::Callback;
    create.hostContext = uint64_t(uintptr_t(&host));
    std::strncpy(create.resourceFolder, "/nonexistent/resources", sizeof create.resourceFolder - 1);
    std::strncpy(create.launchOptions.text, "Mode:Test|Lang:de", sizeof create.launchOptions.text - 1);
    create.launchOptions.hostFormat = kHostFormatVST3;
    create.instanceOut = &core;
    create.sampleRate = rate;
    create.channelConfig = 1;
    status = Call(1, 1, nullptr, &create);
    if (!core) return;
    PluginAudioConfigRequest config{rate, 1};
    Call(17, 1, core, &config);
    Call(5, 1, core, nullptr);
  }
  ~Instance() {
    if (core) {
      Call(6, 1, core, nullptr);
      Call(7, 1, core, nullptr);
    }
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // The host parameters' records, by index.
  std::vector<PluginParameterInfo> ParameterRecords() {
    uint32_t count = 0;
    EXPECT_EQ(Call(8, 1, core, &count), kPluginDone);
    std::vector<PluginParameterInfo> records(count);
    PluginListRequest list{count, {}, records.data()};
    EXPECT_EQ(Call(9, 1, core, &list), kPluginDone);
    return records;
  }
  // Host parameter indices by name.
  std::map<std::string, uint32_t> Parameters() {
    const std::vector<PluginParameterInfo> records = ParameterRecords();
    std::map<std::string, uint32_t> out;
    for (uint32_t i = 0; i < records.size(); ++i) out[records[i].name] = i;
    return out;
  }
  int32_t Set(uint32_t index, float value, uint32_t slot = 1) {
    PluginValueRequest r{index, value};
    return Call(11, slot, core, &r);
  }
  float Get(uint32_t index, uint32_t slot = 1) {
    PluginValueRequest r{index, 0};
    EXPECT_EQ(Call(10, slot, core, &r), kPluginDone);
    return r.value;
  }
  void Process(std::vector<std::vector<float>>& audio) {
    std::vector<float*> channels;
    for (auto& c : audio) channels.push_back(c.data());
    PluginProcessBlock block{};
    block.frames = uint32_t(audio[0].size());
    block.channels = channels.data();
    block.transport = &transport;
    ASSERT_EQ(Call(22, 0, core, &block), kPluginDone);
  }
  std::vector<uint8_t> Save() {
    PluginStateRequest size{};
    size.subOperation = 0;
    EXPECT_EQ(Call(31, 1, core, &size), kPluginDone);
    std::vector<uint8_t> bytes(size.data);
    PluginStateRequest write{};
    write.subOperation = 2;
    write.data = uint64_t(uintptr_t(bytes.data()));
    write.size = bytes.size();
    EXPECT_EQ(Call(31, 1, core, &write), kPluginDone);
    EXPECT_EQ(write.failed, 0u);
    return bytes;
  }
  bool Restore(const std::vector<uint8_t>& bytes) {
    PluginStateRequest restore{};
    restore.subOperation = 3;
    restore.data = uint64_t(uintptr_t(bytes.data()));
    restore.size = bytes.size();
    restore.version = 7000;
    EXPECT_EQ(Call(31, 1, core, &restore), kPluginDone);
    return restore.failed == 0;
  }
  void Pump() {
    PluginPropertyRequest idle{kPluginPropertyIdlePump, 0, nullptr};
    EXPECT_EQ(Call(39, 1, core, &idle), kPluginDone);
  }

  Host host;
  PluginTransportInfo transport{};
  PluginCore* core = nullptr;
  int32_t status = -1;
};

std::vector<std::vector<float>> Noise(unsigned frames, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<std::vector<float>> audio(2, std::vector<float>(frames));
  for (auto& c : audio)
    for (float& x : c) x = d(random);
  return audio;
}

}  // namespace

TEST(PluginHost, LoadsAndExportsOnlyTheEntry) {
  Library& library = Library::Get();
  ASSERT_NE(library.handle(), nullptr) << dlerror();
  ASSERT_NE(library.entry(), nullptr);
  // Internal functions of the plug-in stay hidden.
  EXPECT_EQ(dlsym(library.handle(), "_Z18PluginCoreDispatchPFP13PluginFactoryRK19PluginLaunchOptionsEijjP10PluginCorePvm"),
            nullptr);
  EXPECT_EQ(dlsym(library.handle(), "_ZN6Plugin7ProcessEjPPfPK19PluginTransportInfobbjPKS1_PKj"), nullptr);
}

TEST(PluginHost, ReadsTheDescriptor) {
  PluginDescriptor descriptor;
  std::memset(&descriptor, 0, sizeof descriptor);
  PluginDescriptorRequest request{};
  request.descriptor = &descriptor;
  HeapCounter::Begin();
  ASSERT_EQ(Call(0, 0, nullptr, &request), kPluginDone);
  EXPECT_GT(HeapCounter::End(), 0u) << "the host's counter sees the plug-in's allocations";
  EXPECT_STREQ(descriptor.shortName, "Tavro7Equalizer");
  EXPECT_STREQ(descriptor.vendorName, "Tessaly");
  EXPECT_EQ(descriptor.versionNumber, 7000u);
  EXPECT_EQ(descriptor.stateVersion, 1u);
  EXPECT_EQ(descriptor.pluginCode, 0x54374551u);
  EXPECT_EQ(descriptor.hostOption21, 1u);
}

TEST(PluginHost, WrongCallsAnswerTheirStatusCodes) {
  Instance instance;
  ASSERT_NE(instance.core, nullptr);
  uint32_t word = 0;
  PluginProcessBlock block{};
  EXPECT_EQ(Call(5, 1, instance.core, nullptr, 1061), kPluginWrongMagic);
  EXPECT_EQ(Call(40, 1, instance.core, &word), kPluginUnknownOperation);
  EXPECT_EQ(Call(8, 1, nullptr, &word), kPluginNoInstance);
  EXPECT_EQ(Call(8, 1, instance.core, nullptr), kPluginNoBlock);
  EXPECT_EQ(Call(22, 1, instance.core, &block), kPluginWrongThreadSlot);
  EXPECT_EQ(Call(22, 0, instance.core, nullptr), kPluginNoBlock);
  EXPECT_EQ(Call(5, 2, instance.core, nullptr), kPluginWrongThreadSlot);
  PluginValueRequest outOfRange{100000, 0};
  EXPECT_EQ(Call(11, 1, instance.core, &outOfRange), kPluginRefused);
  PluginUIRequest editor{};
  editor.subOperation = 0;
  EXPECT_EQ(Call(28, 1, instance.core, &editor), kPluginEditorNotOpened) << "no editor in this build";
  EXPECT_EQ(Call(28, 0, instance.core, &editor), kPluginWrongThreadSlot);
}

TEST(PluginHost, AllBandsOffIsBitTransparent) {
  Instance instance;
  const auto input = Noise(4096, 7);
  auto audio = input;
  for (unsigned offset = 0; offset < 4096; offset += 512) {
    std::vector<std::vector<float>> part(2);
    for (unsigned c = 0; c < 2; ++c) part[c].assign(audio[c].begin() + offset, audio[c].begin() + offset + 512);
    instance.Process(part);
    for (unsigned c = 0; c < 2; ++c) std::copy(part[c].begin(), part[c].end(), audio[c].begin() + offset);
  }
  for (unsigned c = 0; c < 2; ++c)
    EXPECT_EQ(std::memcmp(audio[c].data(), input[c].data(), input[c].size() * sizeof(float)), 0) << "channel " << c;
}

TEST(PluginHost, ReportedLatencyIsTheImpulseDelay) {
  struct Case {
    const char* what;
    float mode;  // 0 analog (IIR), 1 digital (FIR)
    bool bandOn;
  } cases[] = {{"analog, bands off", 0, false}, {"analog, band on", 0, true}, {"digital, bands off", 1, false}};
  for (const Case& c : cases) {
    Instance instance;
    auto params = instance.Parameters();
    ASSERT_TRUE(params.count("EQ Band 3 Enable"));
    ASSERT_TRUE(params.count("EQ Mode"));
    instance.Set(params["EQ Mode"], c.mode);
    if (c.bandOn) {
      instance.Set(params["EQ Band 3 Enable"], 1.0f);
      instance.Set(params["EQ Band 3 Gain"], 9.0f);
    }
    // Let a change of engine finish its crossfade first.
    for (int k = 0; k < 40; ++k) {
      std::vector<std::vector<float>> silence(2, std::vector<float>(1024, 0.0f));
      instance.Process(silence);
    }
    instance.Pump();
    uint32_t latency = 99999;
    ASSERT_EQ(Call(18, 0, instance.core, &latency), kPluginDone);
    std::vector<std::vector<float>> audio(2, std::vector<float>(16384, 0.0f));
    audio[0][0] = audio[1][0] = 1.0f;
    instance.Process(audio);
    size_t peak = 0;
    for (size_t k = 1; k < audio[0].size(); ++k)
      if (std::fabs(audio[0][k]) > std::fabs(audio[0][peak])) peak = k;
    EXPECT_EQ(peak, latency) << c.what;
    if (c.mode == 1) {
      EXPECT_GT(latency, 0u) << "the digital engine delays";
    }
    if (c.bandOn) {
      EXPECT_NE(audio[0][1], 0.0f) << "the band filters";
    }
  }
}

// Processing on a second thread while the first sets parameters: values
// arrive whole and in order, and the processing thread never allocates and
// never waits on a lock inside the plug-in.
TEST(PluginHost, ParametersChangeWhileProcessing) {
  Instance instance;
  auto params = instance.Parameters();
  const uint32_t enable = params["EQ Band 2 Enable"];
  const uint32_t gain = params["EQ Band 2 Gain"];
  instance.Set(enable, 1.0f);
  std::vector<float> written;
  for (int k = 0; k < 300; ++k) written.push_back(-12.0f + 0.073f * float(k));

  std::atomic<bool> started{false}, uiDone{false};
  std::vector<float> seen;
  seen.reserve(1 << 20);
  unsigned allocations = 0;
  LockCounts locks;
  bool finite = true;
  std::thread processing([&]() {
    std::vector<std::vector<float>> audio = Noise(512, 3);
    std::vector<float*> channels{audio[0].data(), audio[1].data()};
    PluginProcessBlock block{};
    block.frames = 512;
    block.channels = channels.data();
    block.transport = nullptr;
    unsigned tail = 0;
    for (unsigned b = 0; b < (1u << 20) && tail < 20; ++b) {
      if (uiDone) ++tail;
      if (b == 16) {
        HeapCounter::Begin();
        LockCounter::Begin();
        started = true;
      }
      Call(22, 0, instance.core, &block);
      PluginValueRequest r{gain, 0};
      Call(10, 0, instance.core, &r);
      if (b >= 16) seen.push_back(r.value);
      for (float x : audio[0]) finite = finite && std::isfinite(x);
      for (auto& c : audio)
        for (float& x : c) x *= 0.5f;  // keep the level bounded
    }
    locks = LockCounter::End();
    allocations = HeapCounter::End();
  });
  while (!started) std::this_thread::yield();
  for (size_t k = 0; k < written.size(); ++k) {
    ASSERT_EQ(instance.Set(gain, written[k]), kPluginDone);
    if (k == written.size() / 2) instance.Pump();  // the UI idle routine runs meanwhile
  }
  uiDone = true;
  processing.join();

  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(locks.blocking, 0u) << "last blocked on " << locks.lastBlocked;
  EXPECT_TRUE(finite);
  size_t position = 0;
  for (float v : seen) {
    if (v == 0.0f && position == 0) continue;  // before the first change
    size_t k = position;
    while (k < written.size() && written[k] != v) ++k;
    ASSERT_LT(k, written.size()) << "a value nobody wrote: " << v;
    position = k;
  }
  EXPECT_EQ(seen.back(), written.back());
  EXPECT_EQ(instance.Get(gain), written.back());
}

TEST(PluginHost, StateMovesToANewInstanceAndDamagedStateIsRefused) {
  std::vector<uint8_t> saved;
  std::map<std::string, uint32_t> params;
  {
    Instance first;
    params = first.Parameters();
    first.Set(params["EQ Band 4 Enable"], 1.0f);
    first.Set(params["EQ Band 4 Frequency"], 3150.0f);
    first.Set(params["EQ Band 4 Gain"], -4.5f);
    saved = first.Save();
  }
  Instance second;
  ASSERT_NE(second.core, nullptr);
  second.Set(params["EQ Band 4 Gain"], 2.0f);
  auto truncated = saved;
  truncated.resize(saved.size() / 2);
  auto corrupted = saved;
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
  second.Process(audio);
  EXPECT_FLOAT_EQ(second.Get(params["EQ Band 4 Gain"], 0), -4.5f);
}

// The encoded state of a text: its length, then the text as one stored
// (uncompressed) deflate block in a zlib stream.
std::vector<uint8_t> StoredState(const std::string& text, uint32_t length) {
  std::vector<uint8_t> out(reinterpret_cast<const uint8_t*>(&length), reinterpret_cast<const uint8_t*>(&length) + 4);
  const uint16_t n = uint16_t(text.size());
  for (uint8_t b : {uint8_t(0x78), uint8_t(0x01), uint8_t(0x01), uint8_t(n), uint8_t(n >> 8), uint8_t(~n),
                    uint8_t(~n >> 8)})
    out.push_back(b);
  uint32_t a = 1, b = 0;
  for (unsigned char c : text) {
    out.push_back(c);
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  const uint32_t adler = (b << 16) | a;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(adler >> shift));
  return out;
}

TEST(PluginHost, BlocksThatHoldNoStateAreRefusedAndChangeNothing) {
  Instance i;
  ASSERT_NE(i.core, nullptr);
  std::map<std::string, uint32_t> params = i.Parameters();
  i.Set(params["EQ Band 4 Gain"], 2.0f);
  const std::vector<uint8_t> before = i.Save();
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
    TestSupport::ExpectStateBlockRefused(c.block, [&](PluginStateRequest* r) { return Call(31, 1, i.core, r); });
    EXPECT_FLOAT_EQ(i.Get(params["EQ Band 4 Gain"]), 2.0f);
    EXPECT_EQ(i.Save(), before);
  }
}

// At four rates and block sizes of 32, 64, 512 and the largest the plug-in
// takes, the host parameters are set between blocks, once on the processing
// slot (host automation) and once on the UI slot: the processing thread makes
// no heap call and waits on no lock. The values to try (every value of each enum, the other state
// of each bool, both ends and a random value of each float) are shared out
// among the four rates, so that each is set at one of them; a bool or enum
// goes back to its default after it was tried.
class PluginRealTime : public testing::TestWithParam<unsigned> {};

TEST_P(PluginRealTime, ProcessingThreadMakesNoHeapCallsAndWaitsOnNoLock) {
  ASSERT_TRUE(HeapCounter::Active());
  ASSERT_TRUE(LockCounter::Active());
  const float kRates[] = {44100.0f, 48000.0f, 96000.0f, 192000.0f};
  const unsigned part = GetParam();
  const float rate = kRates[part];
  Instance instance(rate);
  ASSERT_NE(instance.core, nullptr);
  struct Setting {
    uint32_t index;
    float value;
    std::string name;
  };
  std::vector<Setting> settings;
  std::mt19937 random{unsigned(rate)};
  const std::vector<PluginParameterInfo> records = instance.ParameterRecords();
  ASSERT_FALSE(records.empty());
  for (uint32_t i = 0; i < records.size(); ++i) {
    const PluginParameterInfo& p = records[i];
    std::vector<float> values;
    if (p.type == 0) {
      std::uniform_real_distribution<float> d(p.minimum, p.maximum);
      values = {p.minimum, p.maximum, d(random)};
    } else if (p.type == 1) {
      values = {p.defaultValue != 0 ? 0.0f : 1.0f};
    } else {
      for (float v = p.minimum; v <= p.maximum; v += 1.0f)
        if (v != p.defaultValue) values.push_back(v);
    }
    bool any = false;
    for (size_t j = 0; j < values.size(); ++j)
      if ((i + j) % 4 == part) {
        settings.push_back({i, values[j], p.name});
        any = true;
      }
    if (any && p.type != 0) settings.push_back({i, p.defaultValue, p.name});
  }

  const unsigned kBlocks[] = {32, 64, 512, 8192};
  const auto source = Noise(8192, 9);
  auto audio = source;
  std::vector<float*> channels{audio[0].data(), audio[1].data()};
  PluginProcessBlock block{};
  block.channels = channels.data();
  block.transport = &instance.transport;
  unsigned blocks = 0;
  bool processed = true;
  auto process = [&] {
    block.frames = kBlocks[blocks++ % 4];
    for (unsigned c = 0; c < 2; ++c) std::copy(source[c].begin(), source[c].begin() + block.frames, audio[c].begin());
    processed = Call(22, 0, instance.core, &block) == kPluginDone && processed;
  };
  TestSupport::ProcessingThread processing;
  for (int k = 0; k < 8; ++k) processing.Run(process);  // the processing set-up of the first blocks
  instance.Pump();

  unsigned total = 0, blocking = 0;
  std::vector<std::string> found;
  LockCounts locks;
  auto counted = [&](const std::function<void()>& work) {
    return [&work, &locks] {
      LockCounter::Begin();
      work();
      locks = LockCounter::End();
    };
  };
  auto note = [&](unsigned calls, const char* side, const Setting& s) {
    total += calls;
    blocking += locks.blocking;
    if ((calls || locks.blocking) && found.size() < 12)
      found.push_back(std::to_string(calls) + " heap calls, " + std::to_string(locks.blocking) + " blocking locks, " +
                      side + ": " + s.name + " = " + std::to_string(s.value));
  };
  for (const Setting& s : settings) {
    const std::function<void()> automate = [&] {
      PluginValueRequest r{s.index, s.value};
      processed = Call(11, 0, instance.core, &r) == kPluginDone && processed;
      process();
    };
    note(processing.Run(counted(automate)), "processing slot", s);
    instance.Pump();
  }
  const std::function<void()> plain = process;
  for (const Setting& s : settings) {
    EXPECT_EQ(instance.Set(s.index, s.value), kPluginDone) << s.name;
    note(processing.Run(counted(plain)), "UI slot", s);
    instance.Pump();
  }
  EXPECT_TRUE(processed);
  std::string text;
  for (const std::string& line : found) text += "  " + line + "\n";
  EXPECT_EQ(total, 0u) << "at " << rate << " Hz:\n" << text;
  EXPECT_EQ(blocking, 0u) << "at " << rate << " Hz:\n" << text;
}

std::string RateName(const testing::TestParamInfo<unsigned>& info) {
  const int rates[] = {44100, 48000, 96000, 192000};
  return std::to_string(rates[info.param]);
}

INSTANTIATE_TEST_SUITE_P(Rates, PluginRealTime, testing::Values(0u, 1u, 2u, 3u), RateName);
