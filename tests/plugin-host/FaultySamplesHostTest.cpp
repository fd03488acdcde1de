// Every deliverable at its defaults, driven through its entry only, given a
// quiet programme in which one block carries samples no source should give
// (tests/support/FaultySamples.h), side by side with a clean instance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "HostSupport.h"
#include "tests/support/FaultySamples.h"

using namespace HostTest;

namespace {

constexpr float kRate = 48000.0f;
constexpr unsigned kBlock = 512;

// One instance's entry: the eleven deliverables through their instance,
// the metering plug-in through its own edition of the entry.
class Driven {
 public:
  // Instances are held as unique_ptr<Driven>, so the derived destructor, which for the metering
  // plug-in closes the editor, runs only if this one is virtual.
  virtual ~Driven() = default;
  virtual bool Made() const = 0;
  virtual void Process(float** channels, unsigned frames) = 0;
  virtual uint32_t Latency() = 0;
};

// Calls the processing operation directly, not through Instance::Process, because the test hands
// over pointers into longer buffers and steps two instances block by block.
class DrivenDeliverable : public Driven {
 public:
  explicit DrivenDeliverable(const std::string& name) : instance_(Load(name), kRate) {}
  bool Made() const override { return instance_.core != nullptr; }
  void Process(float** channels, unsigned frames) override {
    PluginProcessBlock b{};
    b.frames = frames;
    b.channels = channels;
    b.transport = instance_.blockTransport;
    EXPECT_EQ(instance_.Call(22, 0, &b), kPluginDone);
  }
  uint32_t Latency() override { return instance_.Latency(); }

 private:
  Instance instance_;
};

#ifdef TAVRO_METERING_PLUGIN
// The metering plug-in measures while its editor is open; its idle pump
// draws the meters from what was measured.
class DrivenMetering : public Driven {
 public:
  // Creates the instance, sends operation 5 and opens the editor, in that order. The creation
  // status is kept so a test can tell a refused rate from an editor that did not open.
  explicit DrivenMetering(float rate = kRate) : library_(Load(TAVRO_METERING_PLUGIN)) {
    PluginCreateBlock create;
    std::memset(&create, 0, sizeof create);
    create.hostCallback = &TestSupport::PluginHostSide::Callback;
    // The host side is known to the plug-in by address, so this object must stay where it is while
    // the instance lives.
    create.hostContext = uint64_t(uintptr_t(&host_));
    create.instanceOut = &core_;
    create.sampleRate = rate;
    create.channelConfig = 1;
    createStatus_ = Call(1, 1, nullptr, &create);
    // After a refused creation core_ is null whatever the entry wrote, and both Made and the
    // destructor rely on that.
    if (createStatus_ != kPluginDone) core_ = nullptr;
    if (!core_) return;
    Call(5, 1, core_, nullptr);
    PluginUIRequest open{};
    editor_ = Call(27, 1, core_, &open) == kPluginDone;
  }
  // Takes the constructor's steps back: the editor first, while the instance still exists, then
  // operations 6 and 7. Nothing is sent when no instance was made. host_ is a member and so
  // outlives these calls.
  ~DrivenMetering() override {
    if (!core_) return;
    if (editor_) {
      PluginUIRequest close{};
      close.subOperation = 1;
      Call(27, 1, core_, &close);
    }
    Call(6, 1, core_, nullptr);
    Call(7, 1, core_, nullptr);
  }
  // An open editor is part of the condition, since without one nothing would be measured and the
  // test would exercise little.
  bool Made() const override { return core_ != nullptr && editor_; }
  void Process(float** channels, unsigned frames) override {
    PluginTransportInfo transport{};
    PluginProcessBlock b{};
    b.frames = frames;
    b.channels = channels;
    b.transport = &transport;
    // Operation 21 here is the other deliverables' 22; this class uses the metering edition's own
    // numbers, without MeteringDriver's translation.
    EXPECT_EQ(Call(21, 0, core_, &b), kPluginDone);
    // Pumps after every eighth block, that is every 4096 frames or about 85 ms at 48 kHz, from the
    // same thread as the processing.
    if (++blocks_ % 8 == 0) {
      PluginPropertyRequest pump{kPluginPropertyIdlePump, 0, nullptr};
      Call(37, 1, core_, &pump);
    }
  }
  uint32_t Latency() override { return 0; }
  int32_t CreateStatus() const { return createStatus_; }
  // Operations below 19 have the same number in both editions, so 17 is the audio configuration
  // here as well.
  int32_t Configure(float rate) {
    PluginAudioConfigRequest config{rate, 1};
    return Call(17, 1, core_, &config);
  }

 private:
  int32_t Call(uint32_t op, uint32_t slot, PluginCore* instance, void* block) {
    return library_.Call(op, slot, instance, block, 1061);
  }
  int32_t createStatus_ = kPluginRefused;
  Library& library_;
  TestSupport::PluginHostSide host_;
  PluginCore* core_ = nullptr;
  bool editor_ = false;
  unsigned blocks_ = 0;
};
#endif

std::unique_ptr<Driven> Drive(const std::string& name) {
#ifdef TAVRO_METERING_PLUGIN
  if (name == TAVRO_METERING_PLUGIN) return std::unique_ptr<Driven>(new DrivenMetering());
#endif
  return std::unique_ptr<Driven>(new DrivenDeliverable(name));
}

typedef std::tuple<std::string, unsigned> Case;  // deliverable, fault

class FaultySamples : public testing::TestWithParam<Case> {};
// A fixture of its own because the rate tests vary only the deliverable and take no fault.
class EachDeliverableRate : public testing::TestWithParam<std::string> {};

std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return TestSupport::FaultCaseName(std::get<0>(info.param), std::get<1>(info.param));
}

}  // namespace

// Runs two instances over the same programme, one with a spoiled block, and compares their outputs
// once the fault has passed. The clean one serves as the reference, so no expected audio has to be
// stored.
TEST_P(FaultySamples, OutputRecoversAndMatchesACleanInstance) {
  const std::string name = std::get<0>(GetParam());
  const TestSupport::SampleFault& fault = TestSupport::SampleFaults()[std::get<1>(GetParam())];
  std::unique_ptr<Driven> clean = Drive(name), dirty = Drive(name);
  ASSERT_TRUE(clean->Made() && dirty->Made());

  // 48000 / 512 gives 93 whole blocks, so the fault begins at frame 47616, 0.99 s in, when the
  // instances are past their start.
  const unsigned faultyBlock = unsigned(kRate) / kBlock;  // about one second in
  // 93 blocks before the fault, the faulty one and 328 after it make 422, which leaves about 3.5 s
  // in which to recover.
  const unsigned blocks = faultyBlock + 1 + unsigned(3.5f * kRate) / kBlock;
  // b is copied from a before it is spoiled, so the inputs differ in the faulty block alone.
  Audio a = TestSupport::QuietProgramme(2, size_t(blocks) * kBlock, kRate), b = a;
  TestSupport::Spoil(b, fault, size_t(faultyBlock) * kBlock, kBlock);
  for (unsigned k = 0; k < blocks; ++k) {
    // Processing is in place: after the loop a and b hold the two outputs.
    float* ca[2] = {a[0].data() + size_t(k) * kBlock, a[1].data() + size_t(k) * kBlock};
    float* cb[2] = {b[0].data() + size_t(k) * kBlock, b[1].data() + size_t(k) * kBlock};
    clean->Process(ca, kBlock);
    dirty->Process(cb, kBlock);
  }
  // The fault leaves the output later than it enters by the latency, so the comparison starts at
  // frame 94 * 512 = 48128 plus that delay.
  const size_t faultEnd = size_t(faultyBlock + 1) * kBlock + clean->Latency();
  TestSupport::ExpectRecovery(a, b, faultEnd, kRate, name + " after " + fault.name);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, FaultySamples,
                         testing::Combine(testing::ValuesIn(AllDeliverables()),
                                          testing::ValuesIn(TestSupport::SampleFaultIndices())),
                         CaseName);

// The entry takes no rate outside 1 Hz to 768 kHz: no instance is made at
// one, nor a configuration taken, and the instance goes on at its own.
TEST_P(EachDeliverableRate, RatesOutsideTheAudioRangeAreRefused) {
  const std::string name = GetParam();
  Instance i(Load(name), 48000.0f);
  ASSERT_NE(i.core, nullptr);
  // NaN needs its own case because it compares false with both limits, so a plain test for too low
  // or too high would let it pass. 0.5 and 768001 lie just outside the two ends.
  for (float rate : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -48000.0f, 0.0f,
                     0.5f, 768001.0f, 1e9f}) {
    SCOPED_TRACE(rate);
    PluginAudioConfigRequest config{rate, 1};
    EXPECT_EQ(i.Call(17, 1, &config), kPluginRefused);
    PluginCreateBlock create;
    std::memset(&create, 0, sizeof create);
    // Starts as null and must still be null after the refusal: a failed creation hands out no
    // instance.
    PluginCore* made = nullptr;
    create.hostCallback = &TestSupport::PluginHostSide::Callback;
    create.hostContext = uint64_t(uintptr_t(&i.host));
    create.instanceOut = &made;
    create.sampleRate = rate;
    create.channelConfig = 1;
    EXPECT_EQ(i.library.Call(1, 1, nullptr, &create), kPluginRefused);
    EXPECT_EQ(made, nullptr);
  }
  // The instance has by now refused seven configurations; four blocks of audio show that it still
  // runs at its own rate.
  Audio audio = TestSupport::QuietProgramme(2, 2048, 48000.0f);
  i.Process(audio);
  for (const auto& channel : audio)
    for (float x : channel) ASSERT_TRUE(std::isfinite(x));
}

// At both ends of the range an instance is made and gives finite audio.
TEST_P(EachDeliverableRate, EdgeRatesAreTaken) {
  const std::string name = GetParam();
  // Both limits belong to the range. The same 4096 frames last about 5 ms at the upper one and
  // over an hour at the lower.
  for (float rate : {768000.0f, 1.0f}) {
    SCOPED_TRACE(rate);
    Instance i(Load(name), rate);
    ASSERT_NE(i.core, nullptr);
    Audio audio = TestSupport::QuietProgramme(2, 4096, rate);
    i.Process(audio);
    for (const auto& channel : audio)
      for (float x : channel) ASSERT_TRUE(std::isfinite(x));
  }
}

// Takes DeliverableNames, not AllDeliverables: these tests use Instance, which passes the product
// line's magic and numbers. The metering plug-in has its own test below.
INSTANTIATE_TEST_SUITE_P(Deliverables, EachDeliverableRate, testing::ValuesIn(DeliverableNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

#ifdef TAVRO_METERING_PLUGIN
// The metering plug-in's edition of the entry keeps the same range.
TEST(MeteringRate, RatesOutsideTheAudioRangeAreRefusedAndTheEdgesTaken) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (float rate : {nan, inf, -48000.0f, 0.0f, 0.5f, 768001.0f, 1e9f}) {
    SCOPED_TRACE(rate);
    DrivenMetering refused(rate);
    EXPECT_EQ(refused.CreateStatus(), kPluginRefused);
    EXPECT_FALSE(refused.Made());
  }
  DrivenMetering running;
  ASSERT_TRUE(running.Made());
  // Here the rates are offered to an instance that already runs, through the configuration
  // operation instead of creation.
  for (float rate : {nan, inf, 0.0f, 1e9f}) EXPECT_EQ(running.Configure(rate), kPluginRefused) << rate;
  for (float rate : {768000.0f, 1.0f, kRate}) {
    SCOPED_TRACE(rate);
    DrivenMetering edge(rate);
    ASSERT_TRUE(edge.Made());
    Audio audio = TestSupport::QuietProgramme(2, 4096, rate);
    // Eight blocks of 512 frames, just enough for the idle pump in DrivenMetering::Process to run
    // once, after the last.
    for (unsigned start = 0; start < 4096; start += kBlock) {
      float* channels[2] = {audio[0].data() + start, audio[1].data() + start};
      edge.Process(channels, kBlock);
    }
    for (const auto& channel : audio)
      for (float x : channel) ASSERT_TRUE(std::isfinite(x));
  }
}
#endif
