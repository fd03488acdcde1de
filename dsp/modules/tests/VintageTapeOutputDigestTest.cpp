#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ModulesTestSupport.h"
#include "dsp/modules/TavroVintageTape.h"

using namespace DSP;
using ModulesTest::Setting;
using ModulesTest::TestHost;

namespace {

// Settings before the first block and the ones changed after the first run
// of signals, with the digests the output had, to the bit, when recorded in
// each way the code is built and run (products rounded on their own in an
// unoptimised build or fused into multiply-adds in an optimised one, the
// vector kernels' baseline or AVX-512 variants).
struct Row {
  const char* name;
  std::vector<Setting> settings, later;
  std::vector<uint64_t> digests;
};

void Apply(TavroVintageTape& module, const std::vector<Setting>& settings) {
  for (const Setting& s : settings) ModulesTest::SetParam(module, kDSPThread, s.param, s);
}

// The digest of the module's whole stereo output, made afresh at 44.1, 48,
// 96 and 192 kHz, on a quarter second of each reference signal in turn in
// blocks of changing length; then the later settings, which glide, and the
// signals again.
uint64_t OutputDigest(const Row& row) {
  uint64_t digest = 1469598103934665603ull;
  for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
    TestHost host(1024);
    TavroVintageTape module(&host, String("Module"), rate, kChannelConfigStereo);
    Apply(module, row.settings);
    digest = ModulesTest::ReferenceSignalsDigest(host, module, rate, digest);
    if (row.later.empty()) continue;
    Apply(module, row.later);
    digest = ModulesTest::ReferenceSignalsDigest(host, module, rate, digest);
  }
  return digest;
}

}  // namespace

// The vintage tape's output to the bit: defaults; 15 ips driven hard with
// negative bias, even harmonics, the largest head bump and no emphasis; and
// 30 ips with positive bias and full emphasis whose bias, harmonics and
// drive then glide to new values mid-stream.
TEST(VintageTapeOutputDigestTest, KeepsItsBits) {
  if (!ModulesTest::RunsARecordedVariant())
    GTEST_SKIP() << "no digest was recorded for this processor's kernel variants";
  typedef TavroVintageTape M;
  const std::vector<Row> rows = {
      {"defaults", {}, {}, {0x8028e653447e47fbull}},
      {"15 ips, driven, negative bias, even harmonics",
       {{M::kTapeSpeed, float(1), Setting::kEnum},
        {M::kInputDrive, 18.0f, Setting::kFloat},
        {M::kBias, -7.0f, Setting::kFloat},
        {M::kEvenHarmonics, 8.0f, Setting::kFloat},
        {M::kHeadBump, 10.0f, Setting::kFloat},
        {M::kHighFrequencyEmphasis, 0.0f, Setting::kFloat}},
       {},
       {0xc998e9ddfeddad04ull}},
      {"30 ips, positive bias, gliding mid-stream",
       {{M::kBias, 6.0f, Setting::kFloat},
        {M::kHighFrequencyEmphasis, 10.0f, Setting::kFloat},
        {M::kInputDrive, -6.0f, Setting::kFloat}},
       {{M::kBias, -2.5f, Setting::kFloat},
        {M::kEvenHarmonics, 3.0f, Setting::kFloat},
        {M::kInputDrive, 12.0f, Setting::kFloat},
        {M::kHeadBump, 0.0f, Setting::kFloat}},
       {0x0a0e30bfaadde2caull}},
  };
  for (const Row& r : rows) ModulesTest::ExpectRecordedDigest(r.name, OutputDigest(r), r.digests);
}
