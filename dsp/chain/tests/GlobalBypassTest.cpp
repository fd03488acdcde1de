// The set-wide global bypass: "Global Bypass" of the Global element, applied
// on the processing side, sets the processing-side global bypass of the
// set's other elements there, with no heap call and no lock it could wait on.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "RealTimeTableSupport.h"
#include "TsBase/Util/ResourceManager.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/DSPSetDescription.h"
#include "dsp/modules/GlobalElement.h"
#include "tests/support/HeapCounter.h"
#include "tests/support/LockCounter.h"

using namespace DSP;

namespace {

std::vector<ElementDescription> ShippedDescriptions() {
  Util::ResourceManager& resources = Util::ResourceManager::GetInstance();
  if (!resources.IsLoaded()) resources.LoadArchive(Util::FolderPath("/nonexistent"));
  const auto r = resources.GetResource(String("DSP/DSPSet.xml"));
  return readDSPSetDescription(std::string(reinterpret_cast<const char*>(r.data), r.size).c_str());
}

bool CompositeGlobalBypass(Element& e, ElementThreadID thread) {
  auto& composite = dynamic_cast<CompositeElement&>(e);
  return composite.GetBoolParam(thread, composite.GetParamIndexForID(String("Composite Global Bypass")));
}

}  // namespace

TEST(GlobalBypass, ReachesTheOtherElementsOnTheProcessingSide) {
  ChainTest::RegistryOwner owner;
  AutoDSPSet set(&owner.host, owner.registry.get(), ShippedDescriptions(), 4);
  set.SetAudioConfiguration(44100.0f, kChannelConfigStereo);
  // A new configuration keeps the Global element and hands it the set's
  // listener again.
  set.SetAudioConfiguration(48000.0f, kChannelConfigStereo);
  Element& global = *set.GetElement(String("Global"));
  auto& composite = dynamic_cast<CompositeElement&>(global);
  auto* child = dynamic_cast<GlobalBase::GlobalBase*>(composite.GetChildren().at(String("Global")).element.get());
  ASSERT_TRUE(child);

  ChainTest::Block io(2, 64);
  TestSupport::ProcessingThread audio;
  unsigned blockingLocks = 0;
  auto block = [&] {
    TestSupport::LockCounter::Begin();
    EXPECT_TRUE(owner.host.TryProcessBlock(global, 64, io.Channels()));
    blockingLocks += TestSupport::LockCounter::End().blocking;
  };
  audio.Run(block);  // the listener arrives
  set.Idle();
  for (bool on : {true, false}) {
    child->SetBoolParam(kUIThread, GlobalBase::GlobalBase::kBypass, on);
    blockingLocks = 0;
    EXPECT_EQ(audio.Run(block), 0u) << on;
    EXPECT_EQ(blockingLocks, 0u) << on;
    for (const char* name : {"Gain Input", "Dither", "Equalizer", "Maximizer"})
      EXPECT_EQ(CompositeGlobalBypass(*set.GetElement(String(name)), kDSPThread), on) << name;
    set.Idle();
  }
}
