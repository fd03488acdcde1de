#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "PluginTestSupport.h"

using namespace PluginTest;

namespace {

// Runs `calls` on a thread of its own while this thread holds `held`; true
// when they returned within 10 s without waiting for it.
bool ReturnsWhileHeld(Atomic::CriticalSection& held, const std::function<void()>& calls) {
  held.Lock();
  std::atomic<bool> returned{false};
  std::thread other([&]() {
    calls();
    returned = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!returned && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  // Read before the section is let go, after which a waiting call returns.
  const bool inTime = returned;
  held.Unlock();
  other.join();
  return inTime;
}

}  // namespace

// The processing thread runs blocks while the UI thread moves "Gain": every
// block is scaled by exactly one of the values the UI wrote, in the order
// written, and the processing thread allocates nothing.
TEST(PluginThreading, UIChangesLandWholeAtBlockBoundaries) {
  Instance i;
  ASSERT_EQ(Call(5, 1, i.core, nullptr), kPluginDone);
  std::vector<float> written;
  for (int k = 0; k < 200; ++k) written.push_back(0.5f + 0.01f * float(k));

  constexpr unsigned kFrames = 256;
  // The blocks run until the UI is done (a loaded machine may hold the UI
  // thread back for any number of them); the bound is only against a hang.
  constexpr double kHangSeconds = 600.0;
  // Each block's gain, told once per run of equal gains: at most one run a
  // written value and the one before.
  std::vector<float> gains;
  gains.reserve(written.size() + 2);
  bool overflowed = false;
  long mixedBlock = -1;
  std::atomic<bool> started{false};
  std::atomic<bool> uiDone{false};
  unsigned processed = 0;
  unsigned allocations = 0;
  bool hung = false;

  std::thread processing([&]() {
    Audio audio(2, kFrames);
    PluginTransportInfo transport{};
    PluginProcessBlock block{};
    block.frames = kFrames;
    block.channels = audio.get();
    block.transport = &transport;
    const auto start = std::chrono::steady_clock::now();
    unsigned tail = 0;
    for (unsigned b = 0; tail < 20; ++b) {
      if (uiDone) ++tail;
      if ((b & 1023) == 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > kHangSeconds) {
        hung = true;
        break;
      }
      processed = b + 1;
      for (auto& c : audio.data) std::fill(c.begin(), c.end(), 1.0f);
      if (b == 8) AllocationCounter::Begin();
      Call(22, 0, i.core, &block);
      if (b == 8) started = true;
      if (b < 9) continue;
      const float first = audio.data[0][0];
      for (unsigned c = 0; c < 2; ++c)
        for (unsigned f = 0; f < kFrames; ++f)
          if (audio.data[c][f] != first && mixedBlock < 0) mixedBlock = long(b);
      if (gains.empty() || gains.back() != first) {
        if (gains.size() < gains.capacity()) gains.push_back(first);
        else overflowed = true;
      }
    }
    allocations = AllocationCounter::End();
  });
  while (!started) std::this_thread::yield();
  for (float g : written) {
    PluginValueRequest r{0, g};
    ASSERT_EQ(Call(11, 1, i.core, &r), kPluginDone);
    std::this_thread::yield();
  }
  uiDone = true;
  processing.join();
  ASSERT_FALSE(hung) << "the blocks were still running after " << kHangSeconds << " s";

  EXPECT_EQ(allocations, 0u);
  ASSERT_LT(mixedBlock, 0) << "block " << mixedBlock << " changed inside the block";
  ASSERT_FALSE(overflowed) << "the blocks ran with more gains than were written";
  size_t position = 0;
  for (size_t n = 0; n < gains.size(); ++n) {
    if (gains[n] == 1.0f && position == 0) continue;
    size_t k = position;
    while (k < written.size() && written[k] != gains[n]) ++k;
    ASSERT_LT(k, written.size()) << "a block ran with a value nobody wrote, or out of order: " << gains[n];
    position = k;
  }
  ASSERT_FALSE(gains.empty());
  EXPECT_GT(processed, 9u);
  EXPECT_EQ(gains.back(), written.back()) << "the last change arrives";
}

// The processing slot never waits for the processing section: a block that
// arrives while another thread holds it is skipped, buffers untouched, and
// host automation or a value read on that slot is refused, nothing changed.
TEST(PluginThreading, ProcessingSkipsABlockInsteadOfWaiting) {
  Instance i;
  {
    PluginValueRequest r{0, 0.5f};
    ASSERT_EQ(Call(11, 0, i.core, &r), kPluginDone);
  }
  Audio audio(2, 64);
  for (auto& c : audio.data) std::fill(c.begin(), c.end(), 1.0f);
  PluginProcessBlock block{};
  block.frames = 64;
  block.channels = audio.get();
  Atomic::CriticalSection& section = *i.plugin().GetThreadController().GetProcessingSection();
  int32_t status = -1, setStatus = -1, getStatus = -1;
  PluginValueRequest automation{0, 0.25f}, read{0, -1.0f};
  EXPECT_TRUE(ReturnsWhileHeld(section, [&] {
    status = Call(22, 0, i.core, &block);
    setStatus = Call(11, 0, i.core, &automation);
    getStatus = Call(10, 0, i.core, &read);
  })) << "the processing slot waited for the section";
  EXPECT_EQ(status, kPluginDone);
  EXPECT_EQ(i.plugin().GetSkippedBlockCount(), 1u) << "the skip is counted";
  EXPECT_EQ(setStatus, kPluginRefused);
  EXPECT_EQ(getStatus, kPluginRefused);
  EXPECT_EQ(read.value, -1.0f);
  EXPECT_EQ(audio.data[0][0], 1.0f) << "the skipped block is left as it was";
  ASSERT_EQ(Call(22, 0, i.core, &block), kPluginDone);
  EXPECT_EQ(audio.data[0][0], 0.5f);
  EXPECT_EQ(i.plugin().GetSkippedBlockCount(), 1u) << "a processed block is not counted";
}

// A configuration asked on the processing slot while another thread is
// inside the UI section is refused at once with nothing changed: a wait
// there closes a circle with a UI-slot operation that holds the UI section
// and waits for the processing section (a start of processing, a
// configuration of its own).
TEST(PluginThreading, AConfigurationOnTheProcessingSlotNeverWaitsForTheUISection) {
  Instance i;
  const float before = i.plugin().GetSampleRate();
  PluginAudioConfigRequest config{before == 96000.0f ? 44100.0f : 96000.0f, 1};
  Atomic::CriticalSection& ui = *i.plugin().GetThreadController().GetUISection();
  int32_t status = -1;
  EXPECT_TRUE(ReturnsWhileHeld(ui, [&] { status = Call(17, 0, i.core, &config); }))
      << "the processing slot waited for the UI section";
  EXPECT_EQ(status, kPluginRefused);
  EXPECT_FLOAT_EQ(i.plugin().GetSampleRate(), before);
  EXPECT_FLOAT_EQ(i.probe().GetSampleRate(), before) << "the elements were rebuilt";
  ASSERT_EQ(Call(17, 0, i.core, &config), kPluginDone) << "with the UI section free";
  EXPECT_FLOAT_EQ(i.plugin().GetSampleRate(), config.sampleRate);
  EXPECT_FLOAT_EQ(i.probe().GetSampleRate(), config.sampleRate);
}

namespace {

// A probe that watches who runs it: entries while another thread is inside,
// and entries from any thread but the one named the audio thread while one
// is named.
class WatchedProbe : public ProbeElement {
 public:
  using ProbeElement::ProbeElement;
  void Process(unsigned frames, float** channels) override {
    if (inside.fetch_add(1) != 0) ++overlapping;
    const std::thread::id named = audio.load();
    if (named != std::thread::id() && named != std::this_thread::get_id()) ++foreign;
    ProbeElement::Process(frames, channels);
    inside.fetch_sub(1);
  }
  std::atomic<std::thread::id> audio{};
  std::atomic<int> inside{0}, overlapping{0}, foreign{0};
};

}  // namespace

// Asked on the UI slot to recompute its delay while blocks run, the instance
// leaves the elements to the processing thread: no element runs on the
// asking thread, the answers are delays applied, and a change made on the UI
// slot reaches the answer once a block has applied it. Asked with processing
// stopped, the UI slot applies the change itself.
TEST(PluginThreading, LatencyRecomputeOnTheUISlotLeavesTheBlocksAlone) {
  Instance i;
  auto& transform = static_cast<ProbeTransform&>(*i.plugin().GetTransform());
  transform.SetBuildersForTesting({[](DSP::ElementHost& host, DSP::ChannelConfig config, float rate) {
    return std::unique_ptr<DSP::ElementDispatcher>(new WatchedProbe(&host, config, rate));
  }});
  PluginAudioConfigRequest rebuild{};
  rebuild.channelConfig = 1;
  rebuild.sampleRate = 44100.0f;
  ASSERT_EQ(Call(17, 1, i.core, &rebuild), kPluginDone);
  auto* probe = dynamic_cast<WatchedProbe*>(i.plugin().GetDSPSet().GetElement(String("Probe")));
  ASSERT_NE(probe, nullptr);
  ASSERT_EQ(Call(5, 1, i.core, nullptr), kPluginDone);
  auto setLatency = [&](float frames) {
    PluginValueRequest r{2, frames};  // element table: Latency is index 2
    return Call(15, 1, i.core, &r);
  };
  auto refreshOnUI = [&]() {
    uint32_t answer = 0xFFFFFFFFu;
    EXPECT_EQ(Call(19, 1, i.core, &answer), kPluginDone);
    return answer;
  };
  ASSERT_EQ(setLatency(256.0f), kPluginDone);
  ASSERT_EQ(refreshOnUI(), 256u) << "stopped, the UI slot recomputes at once";

  std::atomic<bool> started{false}, stop{false};
  std::thread processing([&]() {
    probe->audio = std::this_thread::get_id();
    Audio audio(2, 64);
    PluginProcessBlock block{};
    block.frames = 64;
    block.channels = audio.get();
    while (!stop) {
      Call(22, 0, i.core, &block);
      started = true;
    }
  });
  while (!started) std::this_thread::yield();
  std::vector<uint32_t> answers;
  for (int k = 0; k < 2000; ++k) answers.push_back(refreshOnUI());
  ASSERT_EQ(setLatency(512.0f), kPluginDone);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  uint32_t last = 0;
  while ((last = refreshOnUI()) != 512u && std::chrono::steady_clock::now() < deadline) answers.push_back(last);
  for (int k = 0; k < 2000; ++k) answers.push_back(refreshOnUI());
  stop = true;
  processing.join();
  probe->audio = std::thread::id();

  EXPECT_EQ(probe->foreign.load(), 0) << "an element ran on the UI thread while blocks ran";
  EXPECT_EQ(probe->overlapping.load(), 0) << "an element ran on two threads at once";
  EXPECT_EQ(last, 512u) << "the change reaches the answer";
  for (uint32_t a : answers) ASSERT_TRUE(a == 256u || a == 512u) << "answered " << a;
  EXPECT_EQ(i.plugin().GetLatency(0), 512u);
  EXPECT_EQ(i.plugin().GetLatency(1), 512u);
  const auto told = i.host.Of(kHostLatencyChanged);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back().latency, 512u) << "the block that applied the change tells the host";
  EXPECT_EQ(told.back().slot, 0u);

  // Stopped again: the UI slot applies a change without a block.
  PluginProcessingStateRequest halt{0, 0};
  ASSERT_EQ(Call(20, 1, i.core, &halt), kPluginDone);
  ASSERT_EQ(setLatency(128.0f), kPluginDone);
  EXPECT_EQ(refreshOnUI(), 128u);
  EXPECT_EQ(i.plugin().GetLatency(0), 128u);

  // Stopped, with another thread in the processing section: the UI slot
  // neither waits nor runs an element, and answers what is applied.
  ASSERT_EQ(setLatency(64.0f), kPluginDone);
  Atomic::CriticalSection& section = *i.plugin().GetThreadController().GetProcessingSection();
  section.Lock();
  probe->audio = std::this_thread::get_id();
  std::atomic<bool> returned{false};
  uint32_t busyAnswer = 0xFFFFFFFFu;
  std::thread ui([&]() {
    busyAnswer = refreshOnUI();
    returned = true;
  });
  const auto busyDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!returned && std::chrono::steady_clock::now() < busyDeadline) std::this_thread::yield();
  EXPECT_TRUE(returned) << "the UI slot waited for the processing section";
  section.Unlock();
  ui.join();
  probe->audio = std::thread::id();
  EXPECT_EQ(busyAnswer, 128u);
  EXPECT_EQ(probe->foreign.load(), 0) << "an element ran on the asking thread";
  EXPECT_EQ(refreshOnUI(), 64u) << "once the section is free";
}

namespace {

// An element of its own name that counts the blocks it processes.
class CountingElement : public DSP::ElementDispatcher {
 public:
  CountingElement(DSP::ElementHost* host, const char* name, DSP::ChannelConfig config, float rate)
      : DSP::ElementDispatcher(host, String(name), config, 0, 0, rate, 1) {
    finishParamRegistration();
  }
  std::atomic<int> blocks{0};

 protected:
  void ProcessDSP(unsigned, float**) override { ++blocks; }
};

// Notes how many blocks the watched element had processed when it ran.
class NoteBlocks : public DSP::DSPCommand {
 public:
  NoteBlocks(const CountingElement& watched, std::atomic<int>& seen) : watched_(watched), seen_(seen) {}
  bool ExecuteDSP() override {
    seen_ = watched_.blocks.load();
    return false;
  }
  bool ExecuteUI() override { return false; }

 private:
  const CountingElement& watched_;
  std::atomic<int>& seen_;
};

}  // namespace

// A command queued for any element of the set runs in the command pass
// before the block's first element processes, also when nothing else was
// queued, and again after blocks in which nothing was.
TEST(PluginThreading, QueuedCommandsRunBeforeTheBlocksFirstElement) {
  Instance i;
  auto& transform = static_cast<ProbeTransform&>(*i.plugin().GetTransform());
  transform.SetBuildersForTesting({[](DSP::ElementHost& host, DSP::ChannelConfig config, float rate) {
                                     return std::unique_ptr<DSP::ElementDispatcher>(
                                         new CountingElement(&host, "First", config, rate));
                                   },
                                   [](DSP::ElementHost& host, DSP::ChannelConfig config, float rate) {
                                     return std::unique_ptr<DSP::ElementDispatcher>(
                                         new CountingElement(&host, "Second", config, rate));
                                   }});
  PluginAudioConfigRequest rebuild{};
  rebuild.channelConfig = 1;
  rebuild.sampleRate = 44100.0f;
  ASSERT_EQ(Call(17, 1, i.core, &rebuild), kPluginDone);
  ASSERT_EQ(Call(5, 1, i.core, nullptr), kPluginDone);
  auto* first = dynamic_cast<CountingElement*>(i.plugin().GetDSPSet().GetElement(String("First")));
  auto* second = dynamic_cast<CountingElement*>(i.plugin().GetDSPSet().GetElement(String("Second")));
  ASSERT_TRUE(first && second);

  Audio audio(2, 64);
  PluginProcessBlock block{};
  block.frames = 64;
  block.channels = audio.get();
  Atomic::CriticalSection& section = *i.plugin().GetThreadController().GetProcessingSection();
  std::atomic<int> seen{-1};
  for (int idle : {0, 1, 5}) {
    for (int k = 0; k < idle; ++k) ASSERT_EQ(Call(22, 0, i.core, &block), kPluginDone);
    const int before = first->blocks.load();
    // Posted from another thread while this one holds the section, the
    // command cannot run at once and waits for the next block.
    section.Lock();
    std::thread([&]() { second->PostCommand(new NoteBlocks(*first, seen)); }).join();
    section.Unlock();
    EXPECT_EQ(seen.load(), -1) << "the command ran before a block";
    ASSERT_EQ(Call(22, 0, i.core, &block), kPluginDone);
    EXPECT_EQ(seen.load(), before) << "after " << idle << " blocks with nothing queued";
    EXPECT_EQ(first->blocks.load(), before + 1);
    seen = -1;
  }
}
