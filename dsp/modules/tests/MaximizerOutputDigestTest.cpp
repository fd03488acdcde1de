#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "MaximizerCeilingRig.h"

using namespace CeilingRig;

namespace {


// The digest of the module's output with intersample prevention in one mode,
// at 44.1, 48, 96 and 192 kHz, on a fifth of a second of full-band noise
// driven 20 dB, the bright mix and noise near the Nyquist frequency.
uint64_t ModeDigest(const ModeCase& mode) {
  uint64_t digest = 1469598103934665603ull;
  for (float fs : Rates())
    for (const SignalCase& s : Signals()) {
      if (s.signal != CeilingRig::Signal::kNoise && s.signal != CeilingRig::Signal::kBright && s.signal != CeilingRig::Signal::kNoiseNearNyquist)
        continue;
      const Rendered r = Render(mode, fs, s.thresholdDb, Make(s.signal, fs, size_t(fs / 5)));
      digest = ModulesTest::BitsDigest(r.y, digest);
    }
  return digest;
}

}  // namespace

// The maximizer's output to the bit in every mode of the look-ahead limiter
// with intersample prevention on, as recorded in the sanitized debug build
// that the test suite runs in.
TEST(MaximizerOutputDigestTest, EveryModeKeepsItsBits) {
  if (!ModulesTest::RunsARecordedVariant())
    GTEST_SKIP() << "no digest was recorded for this processor's kernel variants";
  const struct {
    const char* mode;
    std::vector<uint64_t> digests;
  } rows[] = {
      {"ZAV", {0x97d65cade24cc4edull}},
      {"ZAV II", {0x9123e08b6d65a850ull}},
      {"ZAV III", {0x4aa1533965e77887ull}},
      {"ZAV IV Classic", {0xeefa29539d138021ull}},
      {"ZAV IV Modern", {0x8d9e7bdb43dcd303ull}},
      {"ZAV IV Transient", {0x53d35e1974548dc8ull}},
  };
  ASSERT_EQ(std::size(rows), Modes().size());
  for (size_t k = 0; k < Modes().size(); ++k) {
    ASSERT_STREQ(rows[k].mode, Modes()[k].name);
    ModulesTest::ExpectRecordedDigest(rows[k].mode, ModeDigest(Modes()[k]), rows[k].digests);
  }
}
