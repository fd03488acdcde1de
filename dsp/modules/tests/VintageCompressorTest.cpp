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

namespace {
const unsigned kPinnedPoints = 32;
}  // namespace

// The module's output on a fixed stereo programme in blocks of changing
// length: defaults, hard compression with the sharp knee, mid/side
// processing with a side-chain shelf and bell, and settings changed while
// running so that threshold, ratio, knee and filters glide; both channels at
// spread frames against the output recorded where the engine's solve rounds
// every product on its own. Where the processor fuses multiply-adds there
// the output moves by at most 2^-22 (measured over every frame of these
// runs); the bound is 2^-21.
TEST(VintageCompressorTest, OutputOnAFixedProgrammeIsPinned) {
  struct Change {
    unsigned atBlock, param;
    float value;
    bool isEnum;
  };
  struct Row {
    const char* name;
    std::vector<Change> changes;
    float pinned[2 * kPinnedPoints];
  } rows[] = {
      {"defaults",
       {},
       {0x1.b54c5ap-9, -0x1.dc350ap-2, -0x1.d0aa5ap-2, 0x1.acc9cp-2, 0x1.af0baep-2, 0x1.4050f4p-9,
        -0x1.2f3766p-3, 0x1.f5e1cp-3, -0x1.627d08p-2, 0x1.0ab8ep-2, 0x1.d257bp-2, -0x1.6d6402p-2,
        -0x1.27e4bep-2, 0x1.7c63bcp-2, -0x1.bf3efcp-3, 0x1.76a7ep-6, 0x1.c885f2p-2, 0x1.04d728p-2,
        -0x1.a0943ap-2, -0x1.821d3p-4, -0x1.1d8a86p-4, -0x1.2ec48p-4, 0x1.8c5aep-2, 0x1.896fbp-4,
        -0x1.f2b7eep-2, -0x1.cebb02p-5, 0x1.53e05ap-4, 0x1.f97722p-4, 0x1.273198p-2, 0x1.4a5546p-5,
        -0x1.0ccbaap-1, 0x1.b17c66p-2, 0x1.ccf0bcp-3, -0x1.1324e4p-2, 0x1.40f022p-3, -0x1.4cf06p-2,
        -0x1.066a26p-1, -0x1.9314bcp-4, 0x1.5da584p-2, -0x1.8cb8e8p-3, 0x1.f4bd44p-8, 0x1.01db1ap-2,
        -0x1.cfcadep-2, 0x1.e10158p-4, 0x1.afeca2p-2, -0x1.dba6c4p-4, -0x1.2b4a2p-3, 0x1.c88494p-2,
        -0x1.6b028p-2, -0x1.142f4ap-3, 0x1.d46822p-2, -0x1.7678bep-2, -0x1.265a6p-2, 0x1.b0269ap-2,
        -0x1.c7e7dp-3, -0x1.084734p-1, 0x1.c5a608p-2, -0x1.c4b6eap-2, -0x1.9c1c5ep-2, -0x1.95ee5ap-2,
        -0x1.2f369cp-4, -0x1.a12806p-2, 0x1.8c7a3p-2, 0x1.4a82a8p-3}},
      {"hard, sharp knee",
       {{0, Module::kThreshold, -36.0f, false},
        {0, Module::kRatio, 8.0f, false},
        {0, Module::kAttack, 0.5f, false},
        {0, Module::kKneeMode, float(Module::kSharp), true}},
       {0x1.b377e4p-11, -0x1.da36e4p-4, -0x1.e87f66p-3, 0x1.c2c7b8p-3, 0x1.07954cp-2, 0x1.87beb6p-10,
        -0x1.77df52p-4, 0x1.37121cp-3, -0x1.9d8862p-3, 0x1.3725e2p-3, 0x1.025b48p-2, -0x1.94db72p-3,
        -0x1.8d5042p-3, 0x1.fec574p-3, -0x1.1f863cp-3, 0x1.e1b724p-7, 0x1.e39a74p-3, 0x1.14502p-3,
        -0x1.ee2114p-3, -0x1.c9fe2ep-5, -0x1.88f18cp-5, -0x1.a0a644p-5, 0x1.b16428p-3, 0x1.ae3328p-5,
        -0x1.36b2e4p-2, -0x1.20474ap-5, 0x1.e4f9dp-5, 0x1.68a1p-4, 0x1.407a9cp-3, 0x1.66a0d2p-6,
        -0x1.42225ep-2, 0x1.03c0a6p-2, 0x1.1df1e8p-3, -0x1.555f3cp-3, 0x1.55c774p-4, -0x1.628f32p-3,
        -0x1.28f36ep-2, -0x1.c8215cp-5, 0x1.b0bdecp-3, -0x1.eb0162p-4, 0x1.2bfa9ep-8, 0x1.34f2d4p-3,
        -0x1.d3e39cp-3, 0x1.e54102p-5, 0x1.037d94p-2, -0x1.1dc2c2p-4, -0x1.79e20cp-4, 0x1.20332p-2,
        -0x1.7d2f46p-3, -0x1.220336p-4, 0x1.0b561p-2, -0x1.ab72cp-3, -0x1.5fb046p-3, 0x1.0229e4p-2,
        -0x1.e2850cp-4, -0x1.17b4aep-2, 0x1.dc7bd4p-3, -0x1.db80acp-3, -0x1.ecb122p-3, -0x1.e54dc8p-3,
        -0x1.5d914p-5, -0x1.e0edf8p-3, 0x1.c33196p-3, 0x1.781f76p-4}},
      {"mid/side with side-chain shelf and bell",
       {{0, Module::kProcessingMode, 1.0f, true},
        {0, Module::kThreshold, -30.0f, false},
        {0, Module::kSidechainHighShelfGain, 6.0f, false},
        {0, Module::kSidechainBellGain, -5.0f, false},
        {0, Module::kThreshold + Module::kAuxOffset, -20.0f, false},
        {0, Module::kKneeMode + Module::kAuxOffset, float(Module::kSmooth), true}},
       {0x1.6ebp-9, -0x1.dba49cp-2, -0x1.9be1bep-2, 0x1.84740ap-2, 0x1.6c219cp-2, -0x1.c9f6p-6,
        -0x1.261d08p-3, 0x1.ce3b18p-3, -0x1.4f27eep-2, 0x1.017162p-2, 0x1.be19ap-2, -0x1.627d58p-2,
        -0x1.22d9ccp-2, 0x1.6ffb78p-2, -0x1.a92b8ap-3, 0x1.c374fp-6, 0x1.b1763cp-2, 0x1.e71ea6p-3,
        -0x1.8a3e2cp-2, -0x1.4bdba8p-4, -0x1.0de0dap-4, -0x1.1ece8ep-4, 0x1.80b8fp-2, 0x1.6a261cp-4,
        -0x1.dc00a8p-2, -0x1.4e6f28p-5, 0x1.3ce55ep-4, 0x1.e0767ap-4, 0x1.1d89dp-2, 0x1.27c708p-5,
        -0x1.06addep-1, 0x1.a9abb6p-2, 0x1.c78b6ap-3, -0x1.0e7ac4p-2, 0x1.4053cap-3, -0x1.47d53p-2,
        -0x1.feb7b6p-2, -0x1.744448p-4, 0x1.584624p-2, -0x1.8da158p-3, 0x1.4d7ap-9, 0x1.f54f02p-3,
        -0x1.c7cee8p-2, 0x1.eb4edp-4, 0x1.a784eap-2, -0x1.e3d678p-4, -0x1.2b245cp-3, 0x1.bdec3ap-2,
        -0x1.6552cp-2, -0x1.0d8b66p-3, 0x1.d08782p-2, -0x1.75cc56p-2, -0x1.24244p-2, 0x1.a93cap-2,
        -0x1.a79dc8p-3, -0x1.fec788p-2, 0x1.c5339p-2, -0x1.c44f7cp-2, -0x1.8fb8f4p-2, -0x1.898b98p-2,
        -0x1.1be168p-4, -0x1.9b3d14p-2, 0x1.8394a4p-2, 0x1.3cc9ap-3}},
      {"changes while running",
       {{10, Module::kThreshold, -40.0f, false},
        {25, Module::kRatio, 12.0f, false},
        {40, Module::kKneeMode, float(Module::kSharp), true},
        {50, Module::kSidechainHighpassFrequency, 350.0f, false},
        {60, Module::kMasterRelease, 40.0f, false},
        {70, Module::kMakeupGain, 4.0f, false}},
       {0x1.b54c5ap-9, -0x1.dc350ap-2, -0x1.d0aa5ap-2, 0x1.acc9cp-2, 0x1.af0baep-2, 0x1.4050f4p-9,
        -0x1.2f3766p-3, 0x1.f5e1cp-3, -0x1.607428p-2, 0x1.0930f4p-2, 0x1.9bcd7p-2, -0x1.42a83ep-2,
        -0x1.dc5c78p-3, 0x1.32322ep-2, -0x1.5001cp-3, 0x1.1978a4p-6, 0x1.41a426p-2, 0x1.6f8c38p-3,
        -0x1.1928ep-2, -0x1.04991cp-4, -0x1.64bd34p-5, -0x1.7a42c4p-5, 0x1.83b56p-3, 0x1.80da7cp-5,
        -0x1.b50e24p-3, -0x1.958454p-6, 0x1.163e1ep-5, 0x1.9dcdbp-5, 0x1.c7c7ecp-4, 0x1.fe094ap-7,
        -0x1.87c3b4p-3, 0x1.3be616p-3, 0x1.5d22e2p-4, -0x1.a0cfecp-4, 0x1.b69442p-5, -0x1.c6faa4p-4,
        -0x1.54b94p-3, -0x1.05af02p-5, 0x1.bd81f6p-4, -0x1.f97d6cp-5, 0x1.3f0e42p-9, 0x1.48987ep-4,
        -0x1.27ad2cp-3, 0x1.32a662p-5, 0x1.09c3c6p-3, -0x1.24ab9p-5, -0x1.826c7cp-5, 0x1.26b6a6p-3,
        -0x1.16cf06p-3, -0x1.a83ef2p-5, 0x1.65c19ap-3, -0x1.1e02ep-3, -0x1.ea664ap-4, 0x1.67fcaep-3,
        -0x1.5286eap-4, -0x1.88791p-3, 0x1.b9674p-3, -0x1.b87e94p-3, -0x1.ff3dc2p-3, -0x1.f79334p-3,
        -0x1.6b4476p-5, -0x1.f3c72p-3, 0x1.b2bb76p-3, 0x1.6a667ep-4}},
  };
  const unsigned sizes[] = {512, 100, 1, 333, 480};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TestHost host(1024);
    Module module(&host, String("Vintage Compressor"), 48000.0f, kChannelConfigStereo);
    unsigned position = 0, next = 0;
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
      for (; next < kPinnedPoints; ++next) {
        const unsigned at = next * (22816 / kPinnedPoints) + 7 * next + 5;
        if (at >= position + frames) break;
        for (unsigned c = 0; c < 2; ++c)
          EXPECT_NEAR(b.data[c][at - position], r.pinned[2 * next + c], 0x1p-21) << "frame " << at << ", channel " << c;
      }
      position += frames;
    }
    EXPECT_EQ(position, 22816u);
    EXPECT_EQ(next, kPinnedPoints);
  }
}


// "Auto Gain Compensation" (on by default) brings a steady level back to the
// input's over half a second, up to its bound of +20 dB: at 20:1 from
// -32.7 dB a -20 dBFS tone, reduced by some 12.6 dB, comes out at its input
// level, and a -6 dBFS tone, reduced by some 25 dB, keeps the 5 dB beyond
// the bound. So on steady tones the compressor looks weak while the gain
// reduction it reports is the ratio's.
TEST(VintageCompressorTest, AutoGainCompensationReturnsSteadyLevelsUpToTwentyDecibels) {
  struct Row {
    double dbfs, reductionDb;
  } rows[] = {{-20.0, 12.6}, {-6.0, 25.0}};
  for (const Row& r : rows) {
    double lossDb[2];
    for (int compensate = 0; compensate < 2; ++compensate) {
      SCOPED_TRACE(testing::Message() << r.dbfs << " dBFS, compensation " << compensate);
      CompressorFixture f;
      f.module.SetFloatParam(kDSPThread, Module::kThreshold, -32.7f);
      f.module.SetFloatParam(kDSPThread, Module::kRatio, 20.0f);
      if (!compensate) f.module.SetBoolParam(kDSPThread, Module::kAutoGainCompensation, false);
      std::vector<float> gains;
      Engine* engine = dynamic_cast<Engine*>(f.module.GetWrapper()->GetChild(0));
      ASSERT_NE(engine, nullptr);
      engine->SetGainReductionCallback([&gains](unsigned n, const float* g) { gains.assign(g, g + n); });
      const double amplitude = std::pow(10.0, r.dbfs / 20.0);
      double in = 0.0, out = 0.0, reduction = 0.0;
      Block b(2, 480);
      for (unsigned block = 0; block < 400; ++block) {  // 4 s
        for (unsigned n = 0; n < 480; ++n)
          b.data[0][n] = b.data[1][n] = float(amplitude * std::sin(2.0 * M_PI * 1000.0 * (block * 480 + n) / 48000.0));
        const std::vector<float> x = b.data[0];
        f.host.ProcessBlock(f.module, 480, b.get());
        if (block < 350) continue;
        for (unsigned n = 0; n < 480; ++n) {
          in += double(x[n]) * x[n];
          out += double(b.data[0][n]) * b.data[0][n];
          reduction += -20.0 * std::log10(gains[n]) / (50 * 480);
        }
      }
      lossDb[compensate] = -10.0 * std::log10(out / in);
      EXPECT_NEAR(reduction, r.reductionDb, 0.5) << "the engine's own gain reduction";
      // Held at its bound where the reduction passes 20 dB.
      if (compensate) {
        EXPECT_EQ(engine->GetCompensation() == 10.0f, r.reductionDb > 20.0);
      }
    }
    EXPECT_NEAR(lossDb[0], r.reductionDb, 0.5) << r.dbfs << " dBFS uncompensated";
    EXPECT_NEAR(lossDb[1], std::max(0.0, lossDb[0] - 20.0), 0.1) << r.dbfs << " dBFS compensated";
  }
}
