#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/modules/TavroTubeLimiter.h"
#include "dsp/modules/TavroVintageCompressor.h"
#include "dsp/modules/TavroVintageEQ.h"

using namespace DSP;
using ModulesTest::Setting;
using ModulesTest::TestHost;

namespace {

// A module's settings with the digests its output had, to the bit, when
// recorded in each way the code is built and run: its products rounded on
// their own (a build without optimisation's contraction) or fused into
// multiply-adds (an optimised build on a processor that has them), and the
// vector kernels' baseline or AVX2 and AVX-512 variants (equal digests where
// the module's output does not depend on it).
struct Row {
  const char* name;
  std::vector<Setting> settings;
  std::vector<uint64_t> digests;
};

template <class Module>
void Apply(Module& module, const std::vector<Setting>& settings) {
  for (const Setting& s : settings) ModulesTest::SetParam(module, kDSPThread, s.param, s);
}

// The digest of a module's whole stereo output, made afresh at 44.1, 48, 96
// and 192 kHz with the settings, on a quarter second of each reference
// signal in turn (tones, noise, the hot programme, silence) in blocks of
// changing length.
template <class Module>
uint64_t OutputDigest(const std::vector<Setting>& settings) {
  uint64_t digest = 1469598103934665603ull;
  for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
    TestHost host(1024);
    Module module(&host, String("Module"), rate, kChannelConfigStereo);
    Apply(module, settings);
    digest = ModulesTest::ReferenceSignalsDigest(host, module, rate, digest);
  }
  return digest;
}


template <class Module>
void ExpectRecordedDigests(const std::vector<Row>& rows) {
  if (!ModulesTest::RunsARecordedVariant())
    GTEST_SKIP() << "no digest was recorded for this processor's kernel variants";
  for (const Row& r : rows) ModulesTest::ExpectRecordedDigest(r.name, OutputDigest<Module>(r.settings), r.digests);
}

}  // namespace

// The vintage limiter's output to the bit: defaults, the modern mode driven
// hard with true peaks, margin and the DC offset filter, and the analog mode
// at a zero threshold with the slowest character.
TEST(VintageOutputDigestTest, LimiterKeepsItsBits) {
  typedef TavroTubeLimiter M;
  ExpectRecordedDigests<M>({
      {"defaults", {}, {0x4c1e084866261302ull}},
      {"modern, hard, true peaks",
       {{M::kVintageMode, float(M::kModern), Setting::kEnum},
        {M::kThreshold, -20.0f, Setting::kFloat},
        {M::kCharacter, 10.0f, Setting::kFloat},
        {M::kTruePeak, 1.0f, Setting::kBool},
        {M::kMargin, -3.0f, Setting::kFloat},
        {M::kDCOffsetEnable, 1.0f, Setting::kBool}},
       {0x7c24f09f46bf015eull, 0xc55c7505bdc96e42ull}},
      {"analog, zero threshold",
       {{M::kVintageMode, float(M::kAnalog), Setting::kEnum},
        {M::kThreshold, 0.0f, Setting::kFloat},
        {M::kCharacter, 0.0f, Setting::kFloat}},
       {0xdbf72076d2f4da15ull}},
  });
}

// The vintage compressor's output to the bit: defaults, the hardest
// compression with every side-chain filter at an end of its range and the
// largest makeup, and mid/side processing with the smooth knee on the aux
// path and its side-chain soloed. The hardest row's loop amplifies a
// rounding step by itself, so its digest also follows how the compiler
// arranges the arithmetic; the engine's tests bound the output against
// recorded samples instead.
TEST(VintageOutputDigestTest, CompressorKeepsItsBits) {
  typedef TavroVintageCompressor M;
  ExpectRecordedDigests<M>({
      {"defaults", {}, {0x372f0e527f78c8e2ull, 0xb1e3f7368537bcc5ull}},
      {"hardest, filters at their ends",
       {{M::kThreshold, -60.0f, Setting::kFloat},
        {M::kRatio, 20.0f, Setting::kFloat},
        {M::kAttack, 0.1f, Setting::kFloat},
        {M::kKneeMode, float(M::kSharp), Setting::kEnum},
        {M::kMasterRelease, 30.0f, Setting::kFloat},
        {M::kSidechainHighpassFrequency, 400.0f, Setting::kFloat},
        {M::kSidechainHighShelfFrequency, 12000.0f, Setting::kFloat},
        {M::kSidechainHighShelfGain, 8.0f, Setting::kFloat},
        {M::kSidechainBellFrequency, 9000.0f, Setting::kFloat},
        {M::kSidechainBellGain, -8.0f, Setting::kFloat},
        {M::kSidechainBellQ, 3.0f, Setting::kFloat},
        {M::kMakeupGain, 30.0f, Setting::kFloat},
        {M::kAutoGainCompensation, 0.0f, Setting::kBool}},
       {0x753f4bdfcbdbe693ull, 0x220460a29e02ceeeull}},
      {"mid/side, smooth aux soloing its side-chain",
       {{M::kProcessingMode, 1.0f, Setting::kEnum},
        {M::kThreshold, -30.0f, Setting::kFloat},
        {M::kMasterRelease, 150.0f, Setting::kFloat},
        {M::kThreshold + M::kAuxOffset, -40.0f, Setting::kFloat},
        {M::kKneeMode + M::kAuxOffset, float(M::kSmooth), Setting::kEnum},
        {M::kSidechainBellGain + M::kAuxOffset, 8.0f, Setting::kFloat},
        {M::kSidechainBellQ + M::kAuxOffset, 0.1f, Setting::kFloat},
        {M::kSoloSidechain + M::kAuxOffset, 1.0f, Setting::kBool}},
       {0xb950b7a173f15558ull, 0xaf5a98738730b8b9ull}},
  });
}

// The vintage EQ's output to the bit: defaults, every boost and cut at its
// end with the lowest and highest switch positions, and mid/side with the
// aux path's own curve.
TEST(VintageOutputDigestTest, EqualizerKeepsItsBits) {
  typedef TavroVintageEQ M;
  ExpectRecordedDigests<M>({
      {"defaults", {}, {0xc4fb99a116982f34ull, 0xfd6a07778944f51cull}},
      {"every control at an end",
       {{M::kEQPLowFrequency, 0.0f, Setting::kEnum},
        {M::kEQPLowBoost, 10.0f, Setting::kFloat},
        {M::kEQPLowAtten, 10.0f, Setting::kFloat},
        {M::kEQPHighBoostFrequency, 6.0f, Setting::kEnum},
        {M::kEQPHighBoost, 10.0f, Setting::kFloat},
        {M::kEQPHighBoostQ, 10.0f, Setting::kFloat},
        {M::kEQPHighAttenFrequency, 0.0f, Setting::kEnum},
        {M::kEQPHighAtten, 10.0f, Setting::kFloat},
        {M::kMEQLowFrequency, 4.0f, Setting::kEnum},
        {M::kMEQLowBoost, 10.0f, Setting::kFloat},
        {M::kMEQMidFrequency, 10.0f, Setting::kEnum},
        {M::kMEQMidCut, 10.0f, Setting::kFloat},
        {M::kMEQMidBandwidth, 0.0f, Setting::kFloat},
        {M::kMEQHighFrequency, 0.0f, Setting::kEnum},
        {M::kMEQHighBoost, 10.0f, Setting::kFloat}},
       {0x2b92eb254b2570a1ull, 0xe57a46ef0937abb6ull}},
      {"mid/side",
       {{M::kProcessingMode, 1.0f, Setting::kEnum},
        {M::kEQPLowBoost, 6.0f, Setting::kFloat},
        {M::kEQPHighBoost, 4.0f, Setting::kFloat},
        {M::kMEQMidCut + M::kAuxOffset, 7.0f, Setting::kFloat},
        {M::kMEQHighBoost + M::kAuxOffset, 5.0f, Setting::kFloat}},
       {0xd08fd850c97d0a77ull, 0x4178157f9467ec59ull}},
  });
}
