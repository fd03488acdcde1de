#include <gtest/gtest.h>

#include <thread>

#include "ElementTestSupport.h"
#include "ProbeElement.h"
#include "TsBase/Util/PoolAllocator.h"

using namespace ElementTest;

namespace {

// Takes scratch memory from the host's pool allocator in every sub-block.
class ScratchElement : public ProbeElement {
 public:
  explicit ScratchElement(DSP::ElementHost* host) : ProbeElement(host) {
    applyGain = true;
    latency = 16;
    maxLatency = 64;
  }
  int scratchBlocks = 0;

 protected:
  void ProcessDSP(unsigned frames, float** channels) override {
    float* scratch = static_cast<float*>(GetHost()->GetPoolAllocator()->Allocate(frames * sizeof(float)));
    for (unsigned i = 0; i < frames; ++i) scratch[i] = channels[0][i];
    ++scratchBlocks;
    for (unsigned c = 0; c < GetNumChannels(); ++c)
      for (unsigned i = 0; i < frames; ++i) channels[c][i] = scratch[i] * gain;
  }
};

}  // namespace

TEST(RealTime, ProcessingABlockAllocatesNothingOnTheAudioThread) {
  TestHost host(512);
  ScratchElement e(&host);
  e.SetBypassCrossfadeEnabled(true);
  e.Reset();
  Buffers b(2, 512);
  host.ProcessBlock(e, 512, b.get());  // the host is now processing
  // UI side: several parameter changes wait in the mailbox.
  e.SetFloatParam(DSP::kUIThread, 0, 0.5f);
  e.SetFloatParam(DSP::kUIThread, 0, 0.25f);
  e.active = false;  // and a bypass fade starts with the block
  // The test's own records must not allocate on the audio thread.
  e.gainCallbacks.reserve(16);
  host.offsets.reserve(16);

  unsigned allocations = 99;
  std::thread audio([&]() {
    AllocationCounter::Begin();
    host.ProcessBlock(e, 512, b.get());
    allocations = AllocationCounter::End();
  });
  audio.join();
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(e.gain, 0.25f);
  EXPECT_EQ(e.scratchBlocks, 2);
  EXPECT_EQ(host.GetPoolAllocator()->GetHeapPieceCount(), 0u);
  EXPECT_EQ(host.GetPoolAllocator()->GetFill(), 0u);
  EXPECT_EQ(host.heapFallbacks, 0);
  e.UpdateUI();
}

TEST(RealTime, HostPoolAllocatorIsAllocatedInAdvance) {
  TestHost host;
  EXPECT_GE(host.GetPoolAllocator()->GetCapacity(), DSP::ElementHost::kDefaultPoolAllocatorSize);
  EXPECT_EQ(host.GetPoolAllocator()->GetName(), String("ElementHost PoolAllocator"));
}
