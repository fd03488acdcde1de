#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/modules/Dynamics.h"

using DSP::Dynamics::Dynamics;
using ModulesTest::Setting;
using ModulesTest::TestHost;

namespace {

// Settings with the digests the output had, to the bit, when recorded in
// each way the code is built and run (products rounded on their own in an
// unoptimised build or fused into multiply-adds in an optimised one, the
// vector kernels' baseline or AVX-512 variants).
struct Row {
  const char* name;
  bool gate;
  std::vector<Setting> settings;
  std::vector<uint64_t> digests;
};

void Apply(Dynamics& d, const std::vector<Setting>& settings) {
  for (const Setting& s : settings)
    ModulesTest::SetParam(d, DSP::kUIThread, s.band ? d.BandParamIndex(0, s.param) : s.param, s);
}

// The digest of the module's whole stereo output, made afresh at 44.1, 48,
// 96 and 192 kHz, on a quarter second of each reference signal in turn in
// blocks of changing length.
uint64_t OutputDigest(const Row& row) {
  uint64_t digest = 1469598103934665603ull;
  for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
    TestHost host(1024);
    Dynamics::Config config;
    config.hasGate = row.gate;
    Dynamics d(&host, DSP::kChannelConfigStereo, rate, config);
    host.Reserve(d.GetPoolMemorySize());
    Apply(d, row.settings);
    digest = ModulesTest::ReferenceSignalsDigest(host, d, rate, digest);
  }
  return digest;
}


}  // namespace

// The band's output to the bit in each detection method and mode: the
// compressor and limiter on their shared levels, the gate beside them, RMS
// with auto gain and a partial mix, peak detection with look-ahead and a band
// gain, the vintage mode with both windows and the programme-dependent one.
TEST(DynamicsOutputDigestTest, BandKeepsItsBits) {
  if (!ModulesTest::RunsARecordedVariant())
    GTEST_SKIP() << "no digest was recorded for this processor's kernel variants";
  typedef Dynamics D;
  const std::vector<Row> rows = {
      {"defaults", false, {}, {0x76ebdcb5ac2e0502ull}},
      {"envelope, compressor and limiter driven",
       false,
       {{D::kCompThreshold, -30.0f, Setting::kFloat, true},
        {D::kCompRatio, 4.0f, Setting::kFloat, true},
        {D::kLimThreshold, -8.0f, Setting::kFloat, true}},
       {0x07b2fa9297422c69ull}},
      {"envelope with the gate",
       true,
       {{D::kCompThreshold, -24.0f, Setting::kFloat, true},
        {D::kGateThreshold, -30.0f, Setting::kFloat, true},
        {D::kLimThreshold, -6.0f, Setting::kFloat, true}},
       {0xfb2d27460a0c8485ull}},
      {"RMS, auto gain, partial mix",
       true,
       {{D::kDetectionMethod, float(D::kRMS), Setting::kEnum},
        {D::kAutoGain, 1.0f, Setting::kBool},
        {D::kGlobalMix, 60.0f, Setting::kFloat},
        {D::kCompThreshold, -28.0f, Setting::kFloat, true},
        {D::kCompRatio, 3.0f, Setting::kFloat, true}},
       {0x1f3a8c955ecaa5f2ull}},
      {"peak, look-ahead, band gain",
       false,
       {{D::kDetectionMethod, float(D::kPeak), Setting::kEnum},
        {D::kLookahead, 5.0f, Setting::kFloat},
        {D::kGain, 3.0f, Setting::kFloat, true},
        {D::kCompThreshold, -20.0f, Setting::kFloat, true},
        {D::kLimThreshold, -4.0f, Setting::kFloat, true}},
       {0xae72c1c53544bceaull}},
      {"vintage",
       false,
       {{D::kMode, float(D::kVintage), Setting::kEnum},
        {D::kCompThreshold, -26.0f, Setting::kFloat, true},
        {D::kCompRatio, 3.0f, Setting::kFloat, true}},
       {0x4579a071ff900c2dull}},
      {"programme-dependent",
       false,
       {{D::kMode, float(D::kPDR), Setting::kEnum},
        {D::kCompThreshold, -26.0f, Setting::kFloat, true},
        {D::kCompRatio, 3.0f, Setting::kFloat, true},
        {D::kLimThreshold, -10.0f, Setting::kFloat, true}},
       {0xaa33325b027fca7cull}},
  };
  for (const Row& r : rows) ModulesTest::ExpectRecordedDigest(r.name, OutputDigest(r), r.digests);
}
