/*
 * Counts heap allocations while tone elements process audio and expects none, across exciter
 * modes, crossover types, the DC offset element and the fade. Settings are made first, one
 * uncounted block absorbs the set-up, and then four blocks are counted. The crossover is also
 * measured while a cutoff changes, against the cost of an ordinary parameter write.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/modules/DCOffsetElement.h"
#include "dsp/modules/ExciterElement.h"
#include "dsp/modules/FadeElement.h"
#include "dsp/modules/MultibandCrossoverElement.h"

using namespace DSP;

namespace {
// Returns the allocations of four blocks. The buffer is processed in place, so each block takes
// the previous output as its input.
template <typename E>
unsigned CountBlockAllocations(ModulesTest::TestHost& host, E& e, unsigned channels) {
  ModulesTest::Buffers b(channels, 512);
  for (auto& c : b.data)
    for (size_t i = 0; i < c.size(); ++i) c[i] = 0.3f * std::sin(0.05f * float(i));
  host.ProcessBlock(e, 512, b.get());  // first block: set-up done
  ModulesTest::HeapCounter::Begin();
  for (int k = 0; k < 4; ++k) host.ProcessBlock(e, 512, b.get());
  return ModulesTest::HeapCounter::End();
}
}  // namespace

// Processing blocks allocates nothing in any mode or type.
TEST(ToneRealTime, BlocksDoNotAllocate) {
  for (unsigned mode = 0; mode < Shared::Exciter::kModeCount; ++mode) {
    for (bool over : {false, true}) {
      ModulesTest::TestHost host(1024);
      Shared::Exciter::Exciter::Options o;
      o.bandCount = 2;
      o.tubeModels = false;
      o.preFilter = true;
      Shared::Exciter::Exciter e(&host, 44100.0f, kChannelConfigStereo, nullptr, o);
      e.SetEnumParam(kUIThread, Shared::Exciter::Exciter::kMode, mode);
      e.SetBoolParam(kUIThread, Shared::Exciter::Exciter::kOversample, over);
      e.SetFloatParam(kUIThread, e.GetBandParamIndex(0, Shared::Exciter::Exciter::kAmount), 8.0f);
      e.SetFloatParam(kUIThread, e.GetBandParamIndex(0, Shared::Exciter::Exciter::kMix), 50.0f);
      EXPECT_EQ(CountBlockAllocations(host, e, 2), 0u) << "mode " << mode;
    }
  }
  for (unsigned type = 0; type < 3; ++type) {
    ModulesTest::TestHost host(1024);
    CrossOver::CrossOverSetup setup;
    const float cutoffs[3] = {120.0f, 2000.0f, 10000.0f};
    CrossOver::CrossOver x(&host, kChannelConfigStereo, setup, cutoffs, 44100.0f);
    x.SetEnumParam(kDSPThread, CrossOver::CrossOver::kType, type);
    EXPECT_EQ(CountBlockAllocations(host, x, 2), 0u) << "type " << type;
    // A design change on the audio side costs no more allocations than the
    // element model's own handling of a parameter without an action.
    host.notifications.reserve(64);
    // The reserve above keeps growth of the notification list out of both counts; otherwise one
    // write could pay for a reallocation that the other avoids. The bypass write supplies the
    // baseline for the cutoff write that follows.
    ModulesTest::HeapCounter::Begin();
    x.SetBoolParam(kDSPThread, CrossOver::CrossOver::kBypass1, true);
    const unsigned baseline = ModulesTest::HeapCounter::End();
    ModulesTest::HeapCounter::Begin();
    x.SetFloatParam(kDSPThread, CrossOver::CrossOver::kCutoff1, 300.0f);
    const unsigned designAllocations = ModulesTest::HeapCounter::End();
    EXPECT_LE(designAllocations, baseline) << "type " << type;
    // Runs again because the blocks after a cutoff change must not allocate either.
    EXPECT_EQ(CountBlockAllocations(host, x, 2), 0u) << "type " << type;
  }
  ModulesTest::TestHost host;
  DCOffset::DCOffset dc(&host, kChannelConfigStereo, 48000.0f);
  dc.SetBoolParam(kUIThread, DCOffset::DCOffset::kEnable, true);
  EXPECT_EQ(CountBlockAllocations(host, dc, 2), 0u);
  FadeInOut::FadeInOut fade(&host, kChannelConfigStereo, 48000.0f);
  // The fade range is far longer than the five blocks of 512 frames, 2560 in all, that the helper
  // processes.
  fade.getFadeInRangeParam()->set(FadeInOut::SampleRange(0, 100000));
  EXPECT_EQ(CountBlockAllocations(host, fade, 2), 0u);
}
