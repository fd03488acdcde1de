#include <gtest/gtest.h>

#include "ModulesTestSupport.h"
#include "dsp/modules/TapeEngine.h"
#include "dsp/modules/TavroVintageTape.h"

using namespace DSP;
using ModulesTest::TestHost;
typedef Shared::Tape::Tape Engine;

TEST(VintageTapeTest, EmphasisPhaseAndForwarding) {
  TestHost host(512);
  TavroVintageTape module(&host, String("Vintage Tape"), 44100.0f, ChannelConfig(1));
  Engine& engine = *module.GetEngine();
  EXPECT_FLOAT_EQ(engine.GetFloatParam(kDSPThread, Engine::kHighFrequencyAttenuation), 6.0f);
  EXPECT_FLOAT_EQ(engine.GetFloatParam(kDSPThread, Engine::kPhaseRotation), -15.0f);
  EXPECT_TRUE(engine.GetBoolParam(kDSPThread, Engine::kAutoGainCompensation));
  struct Row {
    float emphasis, attenuation;
  } rows[] = {{0.0f, 10.0f}, {10.0f, 0.0f}, {2.5f, 7.5f}};
  for (const Row& r : rows) {
    module.SetFloatParam(kDSPThread, TavroVintageTape::kHighFrequencyEmphasis, r.emphasis);
    EXPECT_FLOAT_EQ(engine.GetFloatParam(kDSPThread, Engine::kHighFrequencyAttenuation), r.attenuation);
  }
  module.SetFloatParam(kDSPThread, TavroVintageTape::kBias, -4.0f);
  EXPECT_FLOAT_EQ(engine.GetFloatParam(kDSPThread, Engine::kBias), -4.0f);
  module.SetEnumParam(kDSPThread, TavroVintageTape::kTapeSpeed, 1);
  EXPECT_EQ(engine.GetEnumParam(kDSPThread, Engine::kTapeSpeed), 1u);
  EXPECT_EQ(module.GetLatency(kDSPThread), engine.GetLatency(kDSPThread));
  EXPECT_EQ(module.GetParamName(6), String("Solo"));
  EXPECT_EQ(module.GetParamName(5), String("Input/Drive"));
  // Bypassed, the module reports no latency unless it captures its input.
  module.SetBypass(kDSPThread, true);
  EXPECT_EQ(module.GetLatency(kDSPThread), 0u);
  module.EnableInputCapture(true);
  EXPECT_EQ(module.GetLatency(kDSPThread), engine.GetLatency(kDSPThread));
}
