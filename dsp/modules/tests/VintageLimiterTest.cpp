#include <gtest/gtest.h>

#include <cmath>

#include "ModulesTestSupport.h"
#include "dsp/modules/LimiterMetering.h"
#include "dsp/modules/TavroTubeLimiter.h"
#include "dsp/modules/TubeLimiter.h"

using namespace DSP;
using Block = ModulesTest::Buffers;
using ModulesTest::TestHost;
typedef Shared::TubeLimiter::TubeLimiter Engine;

namespace {

const float kRate = 44100.0f;

struct LimiterFixture {
  TestHost host{1024};
  TavroTubeLimiter module{&host, String("Vintage Limiter"), kRate, ChannelConfig(1)};
  Engine& engine() { return *module.GetEngine(); }
  float EngineFloat(unsigned index) { return engine().GetFloatParam(kDSPThread, index); }
  void Run(Block& b, float amplitude, unsigned blocks, unsigned frames) {
    for (unsigned k = 0; k < blocks; ++k) {
      for (auto& ch : b.data)
        for (unsigned n = 0; n < frames; ++n) ch[n] = amplitude * float(std::sin(0.05 * (k * frames + n)));
      host.ProcessBlock(module, frames, b.get());
    }
  }
};

}  // namespace

TEST(VintageLimiterTest, CharacterMappingPerMode) {
  struct Row {
    unsigned mode;
    float character, attack, postCharacter, release, wet, dry;
  } rows[] = {
      {TavroTubeLimiter::kAnalog, 0.0f, 2.0f, 1.6f, 400.0f, 100.0f, 0.0f},
      {TavroTubeLimiter::kAnalog, 10.0f, 2.0f, 1.6f, 2000.0f, 100.0f, 0.0f},
      {TavroTubeLimiter::kTube, 2.0f, 2.4f, 2.96f, 998.9f, 100.0f, 0.0f},
      {TavroTubeLimiter::kTube, 10.0f, 4.0f, 10.0f, 5000.0f, 100.0f, 0.0f},
      {TavroTubeLimiter::kModern, 5.0f, 5.0f, 1.5f, 430.0f, 35.0f, 65.0f},
  };
  for (const Row& r : rows) {
    LimiterFixture f;
    f.module.SetEnumParam(kDSPThread, TavroTubeLimiter::kVintageMode, r.mode);
    f.module.SetFloatParam(kDSPThread, TavroTubeLimiter::kCharacter, r.character);
    EXPECT_NEAR(f.EngineFloat(Engine::kAttack), r.attack, 1e-4f) << r.mode << " " << r.character;
    EXPECT_NEAR(f.EngineFloat(Engine::kPostLimiterCharacter), r.postCharacter, 1e-4f);
    EXPECT_NEAR(f.EngineFloat(Engine::kRelease), r.release, 0.1f);
    EXPECT_FLOAT_EQ(f.EngineFloat(Engine::kWetAmount), r.wet);
    EXPECT_FLOAT_EQ(f.EngineFloat(Engine::kDryAmount), r.dry);
  }
}

TEST(VintageLimiterTest, DefaultsDriveTheEngine) {
  LimiterFixture f;
  EXPECT_TRUE(f.engine().GetBoolParam(kDSPThread, Engine::kDigitalGain));
  EXPECT_TRUE(f.engine().GetBoolParam(kDSPThread, Engine::kPostLimiter));
  EXPECT_FLOAT_EQ(f.EngineFloat(Engine::kThreshold), -2.0f);
  f.module.SetFloatParam(kDSPThread, TavroTubeLimiter::kThreshold, -9.0f);
  EXPECT_FLOAT_EQ(f.EngineFloat(Engine::kThreshold), -9.0f);
  f.module.SetFloatParam(kDSPThread, TavroTubeLimiter::kMargin, -3.0f);
  EXPECT_FLOAT_EQ(f.EngineFloat(Engine::kMargin), -3.0f);
  EXPECT_EQ(f.module.GetParamName(7), String("Solo"));
  EXPECT_EQ(f.module.GetParamName(9), String("Auto Gain Enable"));
  EXPECT_EQ(f.module.GetGainReductionTraceStream()->GetName(), String("Vintage Limiter Gain Reduction Trace Stream"));
}

TEST(VintageLimiterTest, SwitchesApplyAtOnceWhileIdle) {
  LimiterFixture f;
  const unsigned before = f.module.GetLatency(kDSPThread);
  f.module.SetBoolParam(kDSPThread, TavroTubeLimiter::kTruePeak, true);
  EXPECT_TRUE(f.module.GetAppliedTruePeak());
  EXPECT_GT(f.module.GetLatency(kDSPThread), before);
  f.module.SetEnumParam(kDSPThread, TavroTubeLimiter::kVintageMode, TavroTubeLimiter::kModern);
  EXPECT_EQ(f.module.GetAppliedVintageMode(), unsigned(TavroTubeLimiter::kModern));
  EXPECT_FLOAT_EQ(f.EngineFloat(Engine::kDryAmount), 65.0f);
}

TEST(VintageLimiterTest, TruePeakSwitchFadesHoldsAndReturns) {
  LimiterFixture f;
  Block b(2, 441);
  f.Run(b, 0.3f, 20, 441);
  const unsigned before = f.module.GetLatency(kDSPThread);
  f.module.SetBoolParam(kDSPThread, TavroTubeLimiter::kTruePeak, true);
  EXPECT_FALSE(f.module.GetAppliedTruePeak());
  // 50 ms fade-out: the switch happens at its end, then 30 ms of silence.
  f.Run(b, 0.3f, 5, 441);
  EXPECT_TRUE(f.module.GetAppliedTruePeak());
  EXPECT_GT(f.module.GetLatency(kDSPThread), before);
  f.Run(b, 0.3f, 1, 441);
  float peak = 0.0f;
  for (float x : b.data[0]) peak = std::max(peak, std::fabs(x));
  EXPECT_LT(peak, 1e-6f);
  // Back after the hold and the 100 ms fade-in.
  f.Run(b, 0.3f, 20, 441);
  peak = 0.0f;
  for (float x : b.data[0]) peak = std::max(peak, std::fabs(x));
  EXPECT_GT(peak, 0.1f);
}

TEST(VintageLimiterTest, CharacterNeverFades) {
  LimiterFixture f;
  Block b(2, 441);
  f.Run(b, 0.3f, 20, 441);
  f.module.SetFloatParam(kDSPThread, TavroTubeLimiter::kCharacter, 9.0f);
  f.Run(b, 0.3f, 3, 441);
  float peak = 0.0f;
  for (float x : b.data[0]) peak = std::max(peak, std::fabs(x));
  EXPECT_GT(peak, 0.1f);
}
