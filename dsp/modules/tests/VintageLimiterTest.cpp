/*
 * Checks the vintage limiter module by setting its parameters and reading what reaches its engine,
 * then by running audio through it. The first tests cover the mapping of mode and character to
 * engine values, the defaults and the parameter names. The next ones follow a switch of true
 * peaks, which applies at once before audio has run but waits for a fade once it has. The last
 * test compares whole runs with recorded samples, using a fresh module for each row so that no
 * state passes between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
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

// At this rate a block of 441 frames lasts exactly 10 ms, so the block counts in the fade tests
// read directly as time: 5 blocks are 50 ms.
const float kRate = 44100.0f;

// Holds a module with the host it points to, so the host must stay declared first. Run feeds a
// sine through the module in place, which leaves b holding the output of the last block alone. Its
// phase is continuous within one call and starts again from zero at the next. The buffer must have
// at least the given number of frames in each channel, as the fill does not check it.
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
  // Expected engine values for a mode and a character. In the analog rows only the release moves,
  // from 400 to 2000. Both tube rows fit an attack of 2 + 0.2 * character (2.4 at 2, 4 at 10) and
  // a post character of 1.2 + 0.88 * character (2.96 at 2, 10 at 10). The modern row mixes 35 wet
  // with 65 dry, while the others are fully wet.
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
    // A new module for each row runs no audio, so the mode is applied at once and the engine can
    // be read straight after the calls.
    LimiterFixture f;
    f.module.SetEnumParam(kDSPThread, TavroTubeLimiter::kVintageMode, r.mode);
    f.module.SetFloatParam(kDSPThread, TavroTubeLimiter::kCharacter, r.character);
    EXPECT_NEAR(f.EngineFloat(Engine::kAttack), r.attack, 1e-4f) << r.mode << " " << r.character;
    EXPECT_NEAR(f.EngineFloat(Engine::kPostLimiterCharacter), r.postCharacter, 1e-4f);
    // The release has a wider tolerance because its expected values reach into the thousands and
    // are written to one decimal at most, such as 998.9.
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
  // The stream's name starts with the name given to the module in the fixture, so it changes if
  // that string does.
  EXPECT_EQ(f.module.GetGainReductionTraceStream()->GetName(), String("Vintage Limiter Gain Reduction Trace Stream"));
}

TEST(VintageLimiterTest, SwitchesApplyAtOnceWhileIdle) {
  LimiterFixture f;
  // Read before the switch, because true peaks lengthen the latency and the check below needs the
  // old figure to compare with.
  const unsigned before = f.module.GetLatency(kDSPThread);
  f.module.SetBoolParam(kDSPThread, TavroTubeLimiter::kTruePeak, true);
  EXPECT_TRUE(f.module.GetAppliedTruePeak());
  EXPECT_GT(f.module.GetLatency(kDSPThread), before);
  f.module.SetEnumParam(kDSPThread, TavroTubeLimiter::kVintageMode, TavroTubeLimiter::kModern);
  EXPECT_EQ(f.module.GetAppliedVintageMode(), unsigned(TavroTubeLimiter::kModern));
  // 65 is the dry amount of the modern row in the mapping test. Finding it in the engine shows
  // that the mode's values were passed on, not just that the mode was noted as applied.
  EXPECT_FLOAT_EQ(f.EngineFloat(Engine::kDryAmount), 65.0f);
}

TEST(VintageLimiterTest, TruePeakSwitchFadesHoldsAndReturns) {
  LimiterFixture f;
  Block b(2, 441);
  // 200 ms of signal puts the module in its running state. Without it the switch below would apply
  // at once, as in the idle test, and the check that it is still pending would fail.
  f.Run(b, 0.3f, 20, 441);
  const unsigned before = f.module.GetLatency(kDSPThread);
  f.module.SetBoolParam(kDSPThread, TavroTubeLimiter::kTruePeak, true);
  EXPECT_FALSE(f.module.GetAppliedTruePeak());
  // 50 ms fade-out: the switch happens at its end, then 30 ms of silence.
  f.Run(b, 0.3f, 5, 441);
  EXPECT_TRUE(f.module.GetAppliedTruePeak());
  EXPECT_GT(f.module.GetLatency(kDSPThread), before);
  // One more block covers 50 to 60 ms after the switch, which lies inside the silence that lasts
  // until 80 ms, so its whole output must be near zero.
  f.Run(b, 0.3f, 1, 441);
  float peak = 0.0f;
  for (float x : b.data[0]) peak = std::max(peak, std::fabs(x));
  EXPECT_LT(peak, 1e-6f);
  // Back after the hold and the 100 ms fade-in.
  f.Run(b, 0.3f, 20, 441);
  // By now 260 ms have passed since the switch. The hold ended at 80 ms and the fade-in at 180 ms,
  // so the last block, from 250 to 260 ms, is back at full level. The peak is reset first, as it
  // still holds the value from the silent block.
  peak = 0.0f;
  for (float x : b.data[0]) peak = std::max(peak, std::fabs(x));
  EXPECT_GT(peak, 0.1f);
}

TEST(VintageLimiterTest, CharacterNeverFades) {
  LimiterFixture f;
  Block b(2, 441);
  f.Run(b, 0.3f, 20, 441);
  f.module.SetFloatParam(kDSPThread, TavroTubeLimiter::kCharacter, 9.0f);
  // Three blocks, of which the buffer keeps the last: the peak is taken from 20 to 30 ms after the
  // character changed.
  f.Run(b, 0.3f, 3, 441);
  float peak = 0.0f;
  for (float x : b.data[0]) peak = std::max(peak, std::fabs(x));
  EXPECT_GT(peak, 0.1f);
}

namespace {

// The module at its defaults (setting 0) or at a threshold of -20 dB (1),
// on half a second of a reference signal in blocks of 512.
Block LimiterReferenceRun(unsigned setting, unsigned kind, float rate) {
  TestHost host(1024);
  TavroTubeLimiter module(&host, String("Vintage Limiter"), rate, kChannelConfigStereo);
  if (setting == 1) module.SetFloatParam(kDSPThread, TavroTubeLimiter::kThreshold, -20.0f);
  // Half a second in frames: 22050 at 44.1 kHz and 48000 at 96 kHz.
  const unsigned frames = unsigned(rate / 2);
  Block b = ModulesTest::ReferenceSignal(kind, frames, rate);
  // Neither length is a multiple of 512, so the last block is shorter: 34 frames after 43 full
  // blocks at 44.1 kHz, 384 after 93 at 96 kHz. The minimum below keeps it from running past the
  // end of the buffer.
  for (unsigned at = 0; at < frames; at += 512) {
    // The pointers step through the signal's own buffer, so each block's output replaces its input
    // and b ends up holding the whole output.
    float* p[2] = {b.data[0].data() + at, b.data[1].data() + at};
    host.ProcessBlock(module, std::min(512u, frames - at), p);
  }
  return b;
}

const unsigned kLimiterPoints = 24;

// Spreads the points over the run, with 13 extra frames a step to move them off an even grid. For
// 22050 frames the step is 918 + 13, giving 5, 936, 1867 and at last 21418. The final point must
// stay below the frame count, which holds for both lengths used here. The recorded values belong
// to these positions, so a change to this formula or to the point count needs new recordings.
unsigned LimiterPosition(unsigned k, unsigned frames) { return k * (frames / kLimiterPoints) + 13 * k + 5; }

}  // namespace

// The output on tones, noise, a hot programme and silence at 44.1 and
// 96 kHz, at the defaults and at a threshold of -20 dB, against samples
// recorded from the first version of the block conversions (the left and
// right channels in turn at spread positions): within 2^-20 of full scale
// (-120 dB).
TEST(VintageLimiterTest, OutputStaysWithinABoundOfTheRecordedOutput) {
  // The rate is an index into the rates array below, not a frequency, and the kind selects the
  // signal: 0 tones, 1 noise, 2 the hot programme, 3 silence. The 16 rows pair both settings with
  // both rates and all four kinds. The values are hexadecimal floats, which keep a sample's exact
  // bits where a short decimal would round it.
  struct Row {
    unsigned setting, rate, kind;
    float values[kLimiterPoints];
  } rows[] = {
      {0, 0, 0,
       {0x0p+0, -0x1.7db45ep-2, -0x1.33df1cp-3, 0x1.02eae4p-1, 0x1.8a759ap-1, -0x1.105c4cp-3,
        0x1.6b24fap-4, -0x1.7da608p-2, -0x1.410ac8p-2, 0x1.02ea1p-1, -0x1.6666e8p-1, -0x1.105c22p-3,
        0x1.41f6a4p-1, -0x1.7da5fcp-2, 0x1.4fd39ep-2, 0x1.02ea08p-1, 0x1.4c610cp-4, -0x1.105c22p-3,
        -0x1.c03306p-1, -0x1.7da5fcp-2, 0x1.294f0ap-3, 0x1.02ea08p-1, 0x1.db17d8p-2, -0x1.105c22p-3}},
      {0, 0, 1,
       {0x0p+0, 0x1.914d9ep-3, -0x1.32f52ap-2, 0x1.9cc4e6p-4, 0x1.1e5038p-1, 0x1.85b67p-2,
        0x1.2dafdap-1, 0x1.948cc8p-1, 0x1.faaf02p-3, -0x1.10cdc8p-1, -0x1.3af186p-2, -0x1.6ac548p-1,
        -0x1.ae6004p-1, -0x1.213c22p-3, 0x1.138a84p-2, -0x1.f8264ap-3, 0x1.b480aep-2, -0x1.ac648p-3,
        0x1.c0f164p-4, 0x1.6378acp-3, -0x1.a573acp-3, -0x1.0b9204p-1, -0x1.2154b4p-5, 0x1.774eep-3}},
      {0, 0, 2,
       {0x0p+0, 0x1.4482aep-3, -0x1.5fcd1ap-1, 0x1.1b8c8cp-1, -0x1.67414ap-5, -0x1.a3bb18p-1,
        0x1.33201cp-1, -0x1.6c3f5ep-3, -0x1.f4c678p-3, 0x1.32b216p-4, 0x1.92861cp-2, -0x1.5d74fep-1,
        0x1.21e58ep-2, 0x1.8eddfp-1, -0x1.0e0ebcp-1, 0x1.94f8d4p-2, 0x1.fb857p-4, -0x1.23629ap-3,
        -0x1.7f2d94p-3, 0x1.37c092p-1, -0x1.18bcfcp-1, -0x1.62bec6p-4, 0x1.25afdap-1, -0x1.1527d6p-1}},
      {0, 0, 3,
       {0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
        0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
        0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
        0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0}},
      {0, 1, 0,
       {0x0p+0, -0x1.0320bap-49, -0x1.1a77f4p-1, -0x1.f002fcp-2, -0x1.9a1be6p-3, -0x1.7ba08ap-2,
        -0x1.3b1434p-3, 0x1.9ae75ap-3, 0x1.5f47cp-2, 0x1.0c6f86p-1, 0x1.155d62p-2, 0x1.9ae732p-3,
        0x1.84023cp-1, -0x1.7bap-2, 0x1.ce437cp-2, -0x1.f00102p-2, 0x1.a6552cp-1, -0x1.8749cep-44,
        0x1.0bbb2cp-2, 0x1.f00102p-2, 0x1.0c3afcp-1, 0x1.7bap-2, -0x1.a2896p-3, -0x1.9ae732p-3}},
      {0, 1, 1,
       {0x0p+0, -0x1.c749bep-2, 0x1.8569a8p-1, 0x1.affe3ep-2, -0x1.8af2fp-4, 0x1.772038p-1,
        0x1.353cfap-1, -0x1.46fa2ep-3, -0x1.1bdea8p-1, 0x1.3b6c42p-1, -0x1.86c8b2p-5, 0x1.712b78p-1,
        -0x1.d5a96ap-3, -0x1.3e35aap-1, -0x1.32a452p-2, -0x1.7c582ap-1, -0x1.c8bde6p-1, -0x1.e0a87cp-4,
        0x1.85dc56p-1, -0x1.418f9ap-1, -0x1.83ab26p-2, -0x1.b7bfe4p-7, -0x1.123784p-1, 0x1.86dedep-1}},
      {0, 1, 2,
       {0x0p+0, 0x1.16affap-2, -0x1.3ab63p-2, 0x1.ccdb7ap-2, 0x1.4c22aap-2, -0x1.41241ap-2,
        0x1.003cdap-4, 0x1.1cc9dep-1, -0x1.6c2fc2p-3, -0x1.30fa7ap-9, 0x1.9f02a2p-2, -0x1.06c3b6p-1,
        -0x1.0ef07ap-1, 0x1.ceb93cp-3, -0x1.51bb42p-4, 0x1.e02b7ep-4, 0x1.3e2e56p-2, 0x1.69db7cp-4,
        -0x1.7ce8f4p-1, 0x1.04eb28p-3, 0x1.4aba82p-1, -0x1.fc4d66p-5, -0x1.35cbp-4, 0x1.3d2dbp-1}},
      {0, 1, 3,
       {0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
        0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
        0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
        0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0}},
      {1, 0, 0,
       {0x0p+0, -0x1.242584p-1, -0x1.85f774p-3, 0x1.b60964p-1, 0x1.ede326p-1, -0x1.ddc33ep-3,
        0x1.ab91ep-4, -0x1.5fd468p-1, -0x1.715672p-2, 0x1.e43362p-1, -0x1.934114p-1, -0x1.037982p-2,
        0x1.65ad6p-1, -0x1.6c039ap-1, 0x1.740f66p-2, 0x1.ed4edap-1, 0x1.6fb822p-4, -0x1.0351b4p-2,
        -0x1.fd52ccp-1, -0x1.5c64ecp-1, 0x1.5e763ap-3, 0x1.cb341ap-1, 0x1.1ed2b4p-1, -0x1.d27592p-3}},
      {1, 0, 1,
       {0x0p+0, 0x1.b4c1f8p-3, -0x1.560fc6p-2, 0x1.c4e97p-4, 0x1.3e75bcp-1, 0x1.ae3cb8p-2,
        0x1.4f7a7ep-1, 0x1.c523fcp-1, 0x1.187cfap-2, -0x1.2d52e4p-1, -0x1.5a8434p-2, -0x1.988b9ap-1,
        -0x1.de254cp-1, -0x1.415188p-3, 0x1.341bacp-2, -0x1.1a575ap-2, 0x1.e35276p-2, -0x1.de1f76p-3,
        0x1.f73da8p-4, 0x1.8b131ep-3, -0x1.d3be2ep-3, -0x1.2b51e4p-1, -0x1.3fe2c6p-5, 0x1.9f95p-3}},
      {1, 0, 2,
       {0x0p+0, 0x1.cbcfp-3, -0x1.610488p-1, 0x1.31fd2p-1, -0x1.6d927ap-5, -0x1.bd1804p-1,
        0x1.6c34aep-1, -0x1.e725e4p-3, -0x1.39bfcep-2, 0x1.974c76p-4, 0x1.23aeeap-1, -0x1.a9fd66p-1,
        0x1.801ecap-2, 0x1.914152p-1, -0x1.0e6156p-1, 0x1.b3b3ep-2, 0x1.48118ap-3, -0x1.6d9374p-3,
        -0x1.233bcep-2, 0x1.83c684p-1, -0x1.7021cap-1, -0x1.cee278p-4, 0x1.72217p-1, -0x1.1760c8p-1}},
      {1, 0, 3,
       {0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
        0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
        0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
        0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0}},
      {1, 1, 0,
       {0x0p+0, -0x1.82cc1p-49, -0x1.68f922p-1, -0x1.9f20aap-1, -0x1.03f598p-2, -0x1.3dc41ep-1,
        -0x1.92d44ep-3, 0x1.5f437cp-2, 0x1.b9135cp-2, 0x1.cd67e8p-1, 0x1.4f8c0ep-2, 0x1.68bb1ap-2,
        0x1.d5a6f4p-1, -0x1.54e32ep-1, 0x1.0e61a2p-1, -0x1.c0521cp-1, 0x1.e8cca8p-1, -0x1.714cb4p-43,
        0x1.31f05cp-2, 0x1.d36afp-1, 0x1.2d882ep-1, 0x1.673a66p-1, -0x1.d4f7d2p-3, -0x1.876746p-2}},
      {1, 1, 1,
       {0x0p+0, -0x1.ed6d96p-2, 0x1.ac35ccp-1, 0x1.dad846p-2, -0x1.b34ed8p-4, 0x1.9fb3a4p-1,
        0x1.543796p-1, -0x1.69e2cap-3, -0x1.38ca08p-1, 0x1.5c0742p-1, -0x1.b080f2p-5, 0x1.9a15dep-1,
        -0x1.03b936p-2, -0x1.60f672p-1, -0x1.540cc4p-2, -0x1.a600dep-1, -0x1.fb0262p-1, -0x1.0ab482p-3,
        0x1.afb836p-1, -0x1.667b72p-1, -0x1.aec1fcp-2, -0x1.e71aeap-7, -0x1.2d51fep-1, 0x1.aea3e6p-1}},
      {1, 1, 2,
       {0x0p+0, 0x1.9ec8c8p-2, -0x1.2c772ep-2, 0x1.fa9ca2p-2, 0x1.4b06bep-2, -0x1.4cf508p-2,
        0x1.55df84p-4, 0x1.7591a4p-1, -0x1.d88372p-3, -0x1.ee6b9cp-9, 0x1.06813ep-1, -0x1.709376p-1,
        -0x1.739a66p-1, 0x1.f2ee7p-3, -0x1.5508aep-4, 0x1.f26e42p-4, 0x1.a34c38p-2, 0x1.0fec5ap-3,
        -0x1.d82734p-1, 0x1.a9b4dap-3, 0x1.aaeffep-1, -0x1.3c58ap-4, -0x1.f3b6fep-4, 0x1.60168cp-1}},
      {1, 1, 3,
       {0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
        0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
        0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0,
        0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0, 0x0p+0}},
  };
  const float rates[2] = {44100.0f, 96000.0f};
  // Keeps the largest difference over all rows for the test report, so that drift can be seen
  // while it is still within the bound.
  double worst = 0.0;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "setting " << r.setting << " rate " << rates[r.rate] << " signal " << r.kind);
    const Block b = LimiterReferenceRun(r.setting, r.kind, rates[r.rate]);
    worst = std::max(worst, ModulesTest::ExpectNearRecorded(b, r.values, kLimiterPoints, LimiterPosition, 0x1p-20));
  }
  RecordProperty("worst_difference", testing::PrintToString(worst));
}
