/*
 * Checks the vintage tape module in two ways: by reading back what its parameters put into the
 * engine, and by comparing its output with recorded samples. Most parameters pass through
 * unchanged, but the high frequency emphasis reaches the engine turned round as an attenuation.
 * The last test feeds a programme in uneven blocks, changes settings at chosen blocks, gathers the
 * output into one buffer and compares it at fixed positions. Those positions, the block sizes and
 * the recorded values belong together.
 */
#include <gtest/gtest.h>

#include <algorithm>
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
  // These three are read before anything is set, so they are the values the module gives its
  // engine at construction.
  EXPECT_FLOAT_EQ(engine.GetFloatParam(kDSPThread, Engine::kHighFrequencyAttenuation), 6.0f);
  EXPECT_FLOAT_EQ(engine.GetFloatParam(kDSPThread, Engine::kPhaseRotation), -15.0f);
  EXPECT_TRUE(engine.GetBoolParam(kDSPThread, Engine::kAutoGainCompensation));
  // The attenuation is 10 minus the emphasis, so full emphasis attenuates nothing and 2.5 leaves
  // 7.5.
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
  // The module adds no delay of its own to the engine's. This is read after the change of speed,
  // so it holds for the newly set speed too.
  EXPECT_EQ(module.GetLatency(kDSPThread), engine.GetLatency(kDSPThread));
  EXPECT_EQ(module.GetParamName(6), String("Solo"));
  EXPECT_EQ(module.GetParamName(5), String("Input/Drive"));
  // Bypassed, the module reports no latency unless it captures its input.
  module.SetBypass(kDSPThread, true);
  EXPECT_EQ(module.GetLatency(kDSPThread), 0u);
  // Captured input keeps the latency in force even in bypass, so the figure returns from 0 to the
  // engine's without leaving bypass.
  module.EnableInputCapture(true);
  EXPECT_EQ(module.GetLatency(kDSPThread), engine.GetLatency(kDSPThread));
}

// The settings the response is drawn from are the ones the module gives
// its engine: each parameter set on the module reads back as the engine
// holds it, the emphasis as its attenuation.
TEST(VintageTapeTest, TheResponseSettingsAreTheEnginesParameters) {
  TestHost host(512);
  TavroVintageTape module(&host, String("Vintage Tape"), 48000.0f, ChannelConfig(2));
  Engine& engine = *module.GetEngine();
  // Each parameter gets a different value, so a response field filled from the wrong parameter
  // would not match by chance.
  module.SetEnumParam(kDSPThread, TavroVintageTape::kTapeSpeed, 1);
  module.SetFloatParam(kDSPThread, TavroVintageTape::kBias, -3.5f);
  module.SetFloatParam(kDSPThread, TavroVintageTape::kEvenHarmonics, 7.0f);
  module.SetFloatParam(kDSPThread, TavroVintageTape::kHeadBump, 8.5f);
  module.SetFloatParam(kDSPThread, TavroVintageTape::kHighFrequencyEmphasis, 2.5f);
  module.SetFloatParam(kDSPThread, TavroVintageTape::kInputDrive, 9.0f);
  const DSP::Shared::Tape::ResponseSettings s = module.GetResponseSettings(kDSPThread);
  EXPECT_EQ(s.speed, engine.GetEnumParam(kDSPThread, Engine::kTapeSpeed));
  // Compared for exact equality, not within a tolerance: the response must hold the same number as
  // the engine, not one converted again on the way.
  EXPECT_EQ(s.bias, engine.GetFloatParam(kDSPThread, Engine::kBias));
  EXPECT_EQ(s.evenHarmonics, engine.GetFloatParam(kDSPThread, Engine::kEvenHarmonics));
  EXPECT_EQ(s.headBump, engine.GetFloatParam(kDSPThread, Engine::kHeadBump));
  EXPECT_EQ(s.highFrequencyAttenuation, engine.GetFloatParam(kDSPThread, Engine::kHighFrequencyAttenuation));
  EXPECT_EQ(s.inputDrive, engine.GetFloatParam(kDSPThread, Engine::kInputDrive));
  // This one is not set above, so it is compared at the value the engine got by default.
  EXPECT_EQ(s.autoGainCompensation, engine.GetBoolParam(kDSPThread, Engine::kAutoGainCompensation));
  // The checks above compare two readings with each other and would pass if both were wrong in the
  // same way. This one ties the emphasis to a known number: 10 - 2.5 = 7.5, which a float holds
  // exactly.
  EXPECT_EQ(s.highFrequencyAttenuation, 7.5f);
}

// The module's output on a fixed stereo programme cut into uneven blocks,
// against samples recorded from it, for settings that take each path:
// defaults, heavy drive with even harmonics, the slow speed with negative
// bias, and settings changed while running so that the saturation's offset
// and level glide. The bound leaves room for the rounding of fused
// multiply-adds, which only optimized builds use.
const unsigned kTapePoints = 48;
// For the 22816 frames of the run the step is 475 + 7, giving 3, 485, 967 and at last 22657, still
// inside the buffer. The extra 7 frames move the points off an even division of the run. Altering
// this formula or the number of points makes the recorded values below useless.
unsigned TapePosition(unsigned k, unsigned frames) { return k * (frames / kTapePoints) + 7 * k + 3; }

TEST(VintageTapeTest, OutputOnAFixedProgrammeMatchesRecordedSamples) {
  // A parameter set just before the block with the number atBlock, so 0 means before any audio.
  // The value is a float for enums as well and is converted when applied.
  struct Change {
    unsigned atBlock, param;
    float value;
  };
  // The last row changes settings before blocks 20, 40 and 60, which start at frames 5704, 11408
  // and 17112. The sample positions split evenly around these, 12 to each stretch, so every stage
  // of the run is compared.
  struct Row {
    const char* name;
    std::vector<Change> changes;
    float values[kTapePoints];
  } rows[] = {
      {"defaults", {}, {
        -0x1.4b49d4p-43, -0x1.89e9dap-24, 0x1.1cb5bap-15, -0x1.080bf4p-13, 0x1.95eecep-12, -0x1.db4028p-9,
        0x1.8fe16ep-1, 0x1.ac59fep-2, 0x1.b68e8p-6, -0x1.eb38e2p-2, -0x1.267e94p-2, -0x1.ea69acp-2,
        -0x1.66b59p-2, 0x1.59aaa2p-3, -0x1.0f33fp-6, -0x1.51e0d6p-3, 0x1.76490cp-1, 0x1.cfd894p-3,
        -0x1.547bacp-3, -0x1.9bf91p-2, -0x1.fedfa4p-3, 0x1.b06a3ep-2, -0x1.8ba68p-2, 0x1.9b654cp-2,
        0x1.d207aap-3, -0x1.933904p-4, 0x1.403f62p-1, -0x1.18c042p-1, -0x1.3789p-2, 0x1.a30b9p-2,
        -0x1.d2375ap-3, 0x1.161d6p-2, -0x1.8033a6p-2, 0x1.786544p-3, 0x1.e21d0cp-2, -0x1.652a4p-2,
        0x1.c1d43p-2, -0x1.83ddaap-4, -0x1.7ae3aap-2, 0x1.77974cp-4, -0x1.e0d5bap-3, -0x1.98d52ap-3,
        -0x1.332aa8p-2, -0x1.47931ep-5, 0x1.4f12bap-1, -0x1.088728p-2, 0x1.a7251p-3, -0x1.80e914p-5}},
      {"drive and harmonics",
       {{0, TavroVintageTape::kInputDrive, 12.0f}, {0, TavroVintageTape::kEvenHarmonics, 6.0f}},
       {
        -0x1.4b49d4p-43, -0x1.093012p-22, 0x1.04834cp-15, -0x1.0d74dep-13, 0x1.68dd9p-12, -0x1.d582ccp-9,
        0x1.80714cp-1, 0x1.a2e656p-2, 0x1.75813p-5, -0x1.d17cf4p-2, -0x1.120074p-2, -0x1.ddaaccp-2,
        -0x1.61701p-2, 0x1.61e5d8p-3, -0x1.6f41fp-6, -0x1.618028p-3, 0x1.5c8324p-1, 0x1.dd9ebp-3,
        -0x1.1fd884p-3, -0x1.8be81ep-2, -0x1.da0c38p-3, 0x1.a73106p-2, -0x1.7a1a3ap-2, 0x1.8ef21cp-2,
        0x1.b0093cp-3, -0x1.a15128p-4, 0x1.275b4p-1, -0x1.0a56dap-1, -0x1.1ec9a2p-2, 0x1.7b2e6cp-2,
        -0x1.b51df6p-3, 0x1.1e0a08p-2, -0x1.62b42p-2, 0x1.79429cp-3, 0x1.df84b4p-2, -0x1.545526p-2,
        0x1.a7866cp-2, -0x1.7c6566p-4, -0x1.661f3p-2, 0x1.800434p-4, -0x1.d30624p-3, -0x1.a263cap-3,
        -0x1.16d9c6p-2, -0x1.4f8f2p-5, 0x1.490b3ep-1, -0x1.01a64cp-2, 0x1.adbb7ap-3, -0x1.71afp-5}},
      {"slow speed, negative bias",
       {{0, TavroVintageTape::kTapeSpeed, 1.0f}, {0, TavroVintageTape::kBias, -6.0f},
        {0, TavroVintageTape::kHeadBump, 8.0f}},
       {
        0x1.0907dcp-43, 0x1.59d82cp-23, 0x1.40a77ep-14, -0x1.dd75fep-14, 0x1.ef115ap-11, -0x1.9e2c9cp-9,
        0x1.5968a4p-1, 0x1.89897cp-2, 0x1.d82036p-3, -0x1.f55c44p-2, -0x1.c075bp-3, -0x1.94746ap-2,
        -0x1.d15898p-2, 0x1.9a337p-3, -0x1.68309p-3, -0x1.07f7fcp-3, 0x1.89b0eep-1, 0x1.a4997ap-3,
        0x1.ec28cp-7, -0x1.8d1464p-2, -0x1.b78fa8p-3, 0x1.a1afdp-2, -0x1.0c5bf4p-1, 0x1.80007ap-2,
        0x1.87e406p-4, -0x1.920c32p-4, 0x1.6d8feap-1, -0x1.1a57fep-1, -0x1.1341acp-3, 0x1.7734c4p-2,
        -0x1.ed18ecp-3, 0x1.0b3384p-2, -0x1.0e9a5ap-1, 0x1.3d40d2p-3, 0x1.82a3ap-2, -0x1.5e0b8ap-2,
        0x1.260f32p-1, -0x1.e6404cp-4, -0x1.d19bdcp-3, 0x1.5c7218p-3, -0x1.2bb09ap-2, -0x1.00b64p-2,
        -0x1.d7225p-2, -0x1.6f58d2p-5, 0x1.377418p-1, -0x1.29fe36p-2, 0x1.7ff534p-2, -0x1.01c44p-4}},
      {"changes while running",
       {{0, TavroVintageTape::kInputDrive, 6.0f},
        {20, TavroVintageTape::kEvenHarmonics, 10.0f},
        {40, TavroVintageTape::kBias, 8.0f},
        {60, TavroVintageTape::kInputDrive, -6.0f}},
       {
        -0x1.0907dcp-44, -0x1.9763dcp-24, 0x1.18cdaap-15, -0x1.03c606p-13, 0x1.8f30d6p-12, -0x1.926b04p-9,
        0x1.8b72f8p-1, 0x1.a95658p-2, 0x1.06ebdp-5, -0x1.e2837ap-2, -0x1.217578p-2, -0x1.e5a46ep-2,
        -0x1.6484acp-2, 0x1.5aed28p-3, -0x1.2c9e5p-6, -0x1.58411ap-3, 0x1.6f260ep-1, 0x1.d0f5d8p-3,
        -0x1.3683a4p-3, -0x1.96dfb8p-2, -0x1.e9bfdep-3, 0x1.af0a28p-2, -0x1.8a0282p-2, 0x1.97df4cp-2,
        0x1.cf03a4p-3, -0x1.82f73ep-4, 0x1.340dbcp-1, -0x1.15f8dap-1, -0x1.281c56p-2, 0x1.34b892p-2,
        -0x1.2c2944p-2, 0x1.914ab8p-3, -0x1.24f7e2p-2, 0x1.191e18p-3, 0x1.ded348p-2, -0x1.005e7ap-2,
        0x1.76fb94p-2, -0x1.95d66ap-5, -0x1.2ce07cp-2, 0x1.c16378p-4, -0x1.2b5cc8p-2, -0x1.2b8638p-3,
        -0x1.9e249ap-3, -0x1.94cda8p-7, 0x1.3033cep-1, -0x1.a47e5ap-3, 0x1.c31a54p-3, -0x1.64a9p-6}},
  };
  // The five sizes add up to 1426 frames and repeat 16 times, 22816 in all. They include a single
  // frame and an odd 333, so the output must not depend on blocks of a regular length.
  const unsigned sizes[] = {512, 100, 1, 333, 480}, blocks = 80;
  unsigned total = 0;
  // The total follows the same order of sizes as the processing loop below. The two must agree,
  // because the output buffer is allocated from this sum and the copy into it does not check its
  // end.
  for (unsigned block = 0; block < blocks; ++block) total += sizes[block % 5];
  double worst = 0.0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row starts with a new host and module, so filter states and glides from one row cannot
    // reach the next.
    TestHost host(1024);
    TavroVintageTape module(&host, String("Vintage Tape"), 48000.0f, kChannelConfigStereo);
    ModulesTest::Buffers output(2, total);
    unsigned position = 0;
    for (unsigned block = 0; block < blocks; ++block) {
      for (const Change& c : r.changes)
        if (c.atBlock == block) {
          // The tape speed is the only enum among the changes and needs its own setter; another
          // enum parameter added to the rows would need a case here too.
          if (c.param == TavroVintageTape::kTapeSpeed)
            module.SetEnumParam(kDSPThread, c.param, unsigned(c.value));
          else
            module.SetFloatParam(kDSPThread, c.param, c.value);
        }
      const unsigned frames = sizes[block % 5];
      ModulesTest::Buffers b(2, frames);
      // The position is the count of frames already processed, so the programme carries on across
      // block borders instead of starting again in each block.
      ModulesTest::FillProgramme(b, position);
      host.ProcessBlock(module, frames, b.get());
      // The block is processed in place, and its output is copied to its place in the full run
      // before b goes out of scope.
      for (size_t c = 0; c < 2; ++c) std::copy(b.data[c].begin(), b.data[c].end(), output.data[c].begin() + position);
      position += frames;
    }
    // The bound of 2^-20 is about one millionth of full scale. The largest difference over all
    // rows is kept for the report.
    worst = std::max(worst, ModulesTest::ExpectNearRecorded(output, r.values, kTapePoints, TapePosition, 0x1p-20));
  }
  RecordProperty("worst_difference", testing::PrintToString(worst));
}
