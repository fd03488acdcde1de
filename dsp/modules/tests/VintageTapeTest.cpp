#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

// The module's output on a fixed stereo programme, to the bit, for settings
// that take each path: defaults, heavy drive with even harmonics, the slow
// speed with negative bias, and settings changed while running so that the
// saturation's offset and level glide.
TEST(VintageTapeTest, OutputOnAFixedProgrammeIsPinned) {
  struct Change {
    unsigned atBlock, param;
    float value;
  };
  struct Row {
    const char* name;
    std::vector<Change> changes;
    uint64_t digest;
  } rows[] = {
      {"defaults", {}, 0xae0423fcb7c9d594ull},
      {"drive and harmonics",
       {{0, TavroVintageTape::kInputDrive, 12.0f}, {0, TavroVintageTape::kEvenHarmonics, 6.0f}},
       0x39a931129d8c8e4cull},
      {"slow speed, negative bias",
       {{0, TavroVintageTape::kTapeSpeed, 1.0f}, {0, TavroVintageTape::kBias, -6.0f},
        {0, TavroVintageTape::kHeadBump, 8.0f}},
       0x0211fd33783a9a1dull},
      {"changes while running",
       {{0, TavroVintageTape::kInputDrive, 6.0f},
        {20, TavroVintageTape::kEvenHarmonics, 10.0f},
        {40, TavroVintageTape::kBias, 8.0f},
        {60, TavroVintageTape::kInputDrive, -6.0f}},
       0x98931f0b93495461ull},
  };
  const unsigned sizes[] = {512, 100, 1, 333, 480};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TestHost host(1024);
    TavroVintageTape module(&host, String("Vintage Tape"), 48000.0f, kChannelConfigStereo);
    uint64_t digest = 1469598103934665603ull;
    unsigned position = 0;
    for (unsigned block = 0; block < 80; ++block) {
      for (const Change& c : r.changes)
        if (c.atBlock == block) {
          if (c.param == TavroVintageTape::kTapeSpeed)
            module.SetEnumParam(kDSPThread, c.param, unsigned(c.value));
          else
            module.SetFloatParam(kDSPThread, c.param, c.value);
        }
      const unsigned frames = sizes[block % 5];
      ModulesTest::Buffers b(2, frames);
      ModulesTest::FillProgramme(b, position);
      host.ProcessBlock(module, frames, b.get());
      position += frames;
      digest = ModulesTest::BitsDigest(b.data, digest);
    }
    EXPECT_EQ(digest, r.digest) << std::hex << "0x" << digest;
  }
}
