#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/chain/wrappers/AuxProcessingElementWrapper.h"
#include "dsp/modules/TavroVintageCompressor.h"
#include "dsp/modules/VintageDynamics.h"

using namespace DSP;
using TestSupport::HeapCounter;
using Block = ModulesTest::Buffers;
using ModulesTest::TestHost;
typedef Shared::VintageDynamics::VintageDynamics Engine;
typedef TavroVintageCompressor Module;

namespace {

struct CompressorFixture {
  TestHost host{1024};
  Module module{&host, String("Vintage Compressor"), 48000.0f, ChannelConfig(1)};
  float Engine(unsigned path, unsigned index) {
    return module.GetWrapper()->GetChild(path)->GetFloatParam(kDSPThread, index);
  }
};

}  // namespace

TEST(VintageCompressorTest, DefaultsReachBothEngines) {
  CompressorFixture f;
  for (unsigned p = 0; p < 2; ++p) {
    EXPECT_FLOAT_EQ(f.Engine(p, Engine::kThreshold), -12.0f);
    EXPECT_FLOAT_EQ(f.Engine(p, Engine::kRatio), 2.4f);
    EXPECT_FLOAT_EQ(f.Engine(p, Engine::kAttack), 24.0f);
    EXPECT_FLOAT_EQ(f.Engine(p, Engine::kRelease), 100.0f);
    EXPECT_NEAR(f.Engine(p, Engine::kLongRelease), 7833.33f, 0.01f);
    EXPECT_FLOAT_EQ(f.Engine(p, Engine::kSoftKnee), 70.0f);
    EXPECT_FLOAT_EQ(f.Engine(p, Engine::kSidechainHighpassFrequency), 200.0f);
    EXPECT_FLOAT_EQ(f.Engine(p, Engine::kSidechainBellQ), 0.3f);
    EXPECT_TRUE(f.module.GetWrapper()->GetChild(p)->GetBoolParam(kDSPThread, Engine::kAutoGainCompensation));
  }
  EXPECT_EQ(f.module.GetParamName(14), String("Aux: Threshold"));
  EXPECT_EQ(f.module.GetParamName(27), String("Aux: Master Release"));
  EXPECT_EQ(f.module.GetParamName(28), String("Processing Mode"));
  EXPECT_EQ(f.module.GetParamName(36), String("Solo"));
  const auto groups = f.module.GetLinkedParamGroups();
  ASSERT_EQ(groups.size(), 14u);
  const char* order[] = {"Threshold", "Ratio", "Attack", "Sidechain Highpass Frequency",
                         "Sidechain High Shelf Frequency", "Sidechain High Shelf Gain", "Sidechain Bell Frequency",
                         "Sidechain Bell Gain", "Sidechain Bell Q", "Makeup Gain", "Solo Sidechain",
                         "Auto Gain Compensation", "Knee Mode", "Master Release"};
  for (size_t i = 0; i < groups.size(); ++i) {
    ASSERT_EQ(groups[i].size(), 2u);
    EXPECT_EQ(groups[i][0], String(order[i]));
    EXPECT_EQ(groups[i][1], String("Aux: ") + String(order[i]));
  }
}

TEST(VintageCompressorTest, KneeThresholdAndReleaseRules) {
  CompressorFixture f;
  f.module.SetEnumParam(kDSPThread, Module::kKneeMode, Module::kSmooth);
  EXPECT_FLOAT_EQ(f.Engine(0, Engine::kThreshold), -2.0f);
  EXPECT_FLOAT_EQ(f.Engine(0, Engine::kSoftKnee), 100.0f);
  f.module.SetFloatParam(kDSPThread, Module::kThreshold, -30.0f);
  EXPECT_FLOAT_EQ(f.Engine(0, Engine::kThreshold), -20.0f);
  f.module.SetEnumParam(kDSPThread, Module::kKneeMode, Module::kBalanced);
  EXPECT_FLOAT_EQ(f.Engine(0, Engine::kThreshold), -30.0f);
  EXPECT_FLOAT_EQ(f.Engine(0, Engine::kSoftKnee), 70.0f);
  f.module.SetEnumParam(kDSPThread, Module::kKneeMode, Module::kSharp);
  EXPECT_FLOAT_EQ(f.Engine(0, Engine::kSoftKnee), 14.0f);
  // The aux path kept its own values.
  EXPECT_FLOAT_EQ(f.Engine(1, Engine::kThreshold), -12.0f);
  EXPECT_FLOAT_EQ(f.Engine(1, Engine::kSoftKnee), 70.0f);

  struct Row {
    float release, longRelease;
  } rows[] = {{30.0f, 2000.0f}, {90.0f, 7000.0f}, {150.0f, 12000.0f}};
  for (const Row& r : rows) {
    f.module.SetFloatParam(kDSPThread, Module::kMasterRelease + Module::kAuxOffset, r.release);
    EXPECT_FLOAT_EQ(f.Engine(1, Engine::kRelease), r.release);
    EXPECT_FLOAT_EQ(f.Engine(1, Engine::kLongRelease), r.longRelease);
    EXPECT_FLOAT_EQ(f.Engine(0, Engine::kRelease), 100.0f);
  }
  f.module.SetFloatParam(kDSPThread, Module::kRatio + Module::kAuxOffset, 8.0f);
  EXPECT_FLOAT_EQ(f.Engine(1, Engine::kRatio), 8.0f);
  EXPECT_FLOAT_EQ(f.Engine(0, Engine::kRatio), 2.4f);
  EXPECT_FLOAT_EQ(f.module.GetFloatParam(kDSPThread, Module::kRatio), 2.4f);
}

TEST(VintageCompressorTest, ProcessingModeOffersTwoModesAndRunsMidSide) {
  CompressorFixture f;
  f.module.SetEnumParam(kDSPThread, Module::kProcessingMode, 2);
  EXPECT_LE(f.module.GetEnumParam(kDSPThread, Module::kProcessingMode), 1u);
  f.module.SetEnumParam(kDSPThread, Module::kProcessingMode, 1);
  f.module.SetFloatParam(kDSPThread, Module::kThreshold, -40.0f);
  Block b(2, 480);
  for (int k = 0; k < 50; ++k) {
    for (unsigned n = 0; n < 480; ++n) {
      b.data[0][n] = 0.5f * float(std::sin(0.03 * (k * 480 + n)));
      b.data[1][n] = 0.5f * float(std::sin(0.05 * (k * 480 + n)));
    }
    f.host.ProcessBlock(f.module, 480, b.get());
    for (auto& ch : b.data)
      for (float x : ch) ASSERT_TRUE(std::isfinite(x));
  }
  HeapCounter::Begin();
  f.host.ProcessBlock(f.module, 480, b.get());
  EXPECT_EQ(HeapCounter::End(), 0u);
}

TEST(VintageCompressorTest, SidechainBandCoefficients) {
  struct Row {
    unsigned band;
    size_t size;
    bool flag;
  } rows[] = {{0, 4, true}, {1, 6, true}, {2, 6, true}, {3, 0, false}};
  for (const Row& r : rows) {
    const auto result = Module::GetSidechainBandCoefficients(r.band, 48000.0f, 1000.0f, 6.0f, 0.7f);
    EXPECT_EQ(result.first.size(), r.size) << r.band;
    EXPECT_EQ(result.second, r.flag) << r.band;
  }
  Shared::VintageDynamics::SidechainFilterSettings s;
  EXPECT_EQ(Shared::VintageDynamics::MakeSidechainFilterChain(3, s, 48000.0).size(), 16u);
  EXPECT_TRUE(Shared::VintageDynamics::MakeSidechainFilterChain(7, s, 48000.0).empty());
}

// The module's output on a fixed stereo programme, to the bit: defaults, hard
// compression with the sharp knee, mid/side processing with a side-chain
// shelf and bell, and settings changed while running so that threshold,
// ratio, knee and filters glide.
TEST(VintageCompressorTest, OutputOnAFixedProgrammeIsPinned) {
  struct Change {
    unsigned atBlock, param;
    float value;
    bool isEnum;
  };
  struct Row {
    const char* name;
    std::vector<Change> changes;
    uint64_t digest;
  } rows[] = {
      {"defaults", {}, 0x35a61e37f2be5485ull},
      {"hard, sharp knee",
       {{0, Module::kThreshold, -36.0f, false},
        {0, Module::kRatio, 8.0f, false},
        {0, Module::kAttack, 0.5f, false},
        {0, Module::kKneeMode, float(Module::kSharp), true}},
       0x9ec9025967067559ull},
      {"mid/side with side-chain shelf and bell",
       {{0, Module::kProcessingMode, 1.0f, true},
        {0, Module::kThreshold, -30.0f, false},
        {0, Module::kSidechainHighShelfGain, 6.0f, false},
        {0, Module::kSidechainBellGain, -5.0f, false},
        {0, Module::kThreshold + Module::kAuxOffset, -20.0f, false},
        {0, Module::kKneeMode + Module::kAuxOffset, float(Module::kSmooth), true}},
       0xa1058bdc850d1cbfull},
      {"changes while running",
       {{10, Module::kThreshold, -40.0f, false},
        {25, Module::kRatio, 12.0f, false},
        {40, Module::kKneeMode, float(Module::kSharp), true},
        {50, Module::kSidechainHighpassFrequency, 350.0f, false},
        {60, Module::kMasterRelease, 40.0f, false},
        {70, Module::kMakeupGain, 4.0f, false}},
       0xf431ecfa8b646e18ull},
  };
  const unsigned sizes[] = {512, 100, 1, 333, 480};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TestHost host(1024);
    Module module(&host, String("Vintage Compressor"), 48000.0f, kChannelConfigStereo);
    uint64_t digest = 1469598103934665603ull;
    unsigned position = 0;
    for (unsigned block = 0; block < 80; ++block) {
      for (const Change& c : r.changes)
        if (c.atBlock == block) {
          if (c.isEnum)
            module.SetEnumParam(kDSPThread, c.param, unsigned(c.value));
          else
            module.SetFloatParam(kDSPThread, c.param, c.value);
        }
      const unsigned frames = sizes[block % 5];
      Block b(2, frames);
      ModulesTest::FillProgramme(b, position);
      host.ProcessBlock(module, frames, b.get());
      position += frames;
      digest = ModulesTest::BitsDigest(b.data, digest);
    }
    EXPECT_EQ(digest, r.digest) << std::hex << "0x" << digest;
  }
}
