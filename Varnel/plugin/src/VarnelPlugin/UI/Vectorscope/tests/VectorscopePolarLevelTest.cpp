// The polar level mode: chunk directions, the histogram of known signals,
// its smoothing, compression, gain and peak hold, the three detectors, and
// the drawn curve.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Varnel/plugin/src/VarnelPlugin/UI/Vectorscope/tests/VectorscopeTestSupport.h"

namespace {

using UI::Varnel::Vectorscope;
using vectorscope_test::ScopeFixture;

class VectorscopePolarLevel : public ScopeFixture {
 protected:
  VectorscopePolarLevel() { setMode(2); }
  Vectorscope* view() {
    Vectorscope* v = scope();
    v->setBounds(0, 0, 204, 104);
    return v;
  }
  static int peakBin(const std::vector<double>& h) { return int(std::max_element(h.begin(), h.end()) - h.begin()); }
  // A sine of 256 frames per chunk-aligned record, gains per channel.
  std::vector<Vectorscope::StreamerResult*> sines(float gl, float gr, unsigned records = 1) {
    std::vector<Vectorscope::StreamerResult*> batch;
    for (unsigned k = 0; k < records; ++k) {
      std::vector<float> l(512), r(512);
      for (unsigned i = 0; i < 512; ++i) {
        const float s = std::sin(2.0f * 3.14159265f * float(i) / 32.0f);
        l[i] = gl * s;
        r[i] = gr * s;
      }
      batch.push_back(record(l, r));
    }
    return batch;
  }
};

TEST_F(VectorscopePolarLevel, LevelPairsGiveTheirDirectionBins) {
  const struct {
    float L, R, M, S;
    int bin;
  } rows[] = {
      {1, 1, 1, 0, 254},        // mono, straight up
      {1, 0, 0.5f, 0.5f, 127},  // left only
      {0, 1, 0.5f, 0.5f, 381},  // right only
      {1, 1, 0, 1, 508},        // equal levels in anti-phase
      {1, 0.5f, 0.25f, 0.75f, 52},
      {0.5f, 1, 0.25f, 0.75f, 456},
      {0, 0, 0, 0, 127},  // silence
  };
  for (const auto& row : rows)
    EXPECT_EQ(row.bin, Vectorscope::directionBin(row.L, row.R, row.M, row.S))
        << row.L << " " << row.R << " " << row.M << " " << row.S;
}

TEST_F(VectorscopePolarLevel, KernelAndSmoothersAreSetUp) {
  Vectorscope* v = view();
  const float kernel[9] = {0.0067f, 0.0556f, 0.1304f, 0.1962f, 0.2222f, 0.1962f, 0.1304f, 0.0556f, 0.0067f};
  float sum = 0.0f;
  for (unsigned i = 0; i < 9; ++i) {
    EXPECT_NEAR(kernel[i], v->kernel()[i], 5e-5f) << i;
    sum += v->kernel()[i];
  }
  EXPECT_NEAR(1.0f, sum, 1e-6f);
  const uint32_t passes[4] = {0, 4096, 8192, 12287};
  ASSERT_EQ(4u, v->smoothers().size());
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(883u, v->smoothers()[i].Length());
    EXPECT_EQ(passes[i], v->smoothers()[i].PassCount());
    EXPECT_EQ(16384u, v->smoothers()[i].RecomputePeriod());
  }
}

// One chunk of constant 1 after a clear: E = 16 in bin 254.
TEST_F(VectorscopePolarLevel, OneChunkOfFullScaleMonoGivesTheKnownCurve) {
  for (bool autoNormalize : {false, true}) {
    SCOPED_TRACE(autoNormalize);
    setAutoNormalize(autoNormalize);
    setDetection(0);
    Vectorscope* v = view();
    deliver(v, {record(std::vector<float>(256, 1.0f), std::vector<float>(256, 1.0f), 256)});
    EXPECT_DOUBLE_EQ(16.0, v->histogram()[254]);
    EXPECT_NEAR(3.5556, v->smoothedHistogram()[254], 1e-4);
    EXPECT_NEAR(16.0 * v->kernel()[0], v->smoothedHistogram()[250], 1e-6);
    EXPECT_EQ(0.0, v->smoothedHistogram()[249]);
    EXPECT_NEAR(1.08251f, v->poweredCurve()[254], 1e-5f);
    EXPECT_NEAR(5.6e-7f, v->poweredCurve()[0], 0.05e-7f) << "empty bins collapse to the centre";
    EXPECT_NEAR(autoNormalize ? 1.18221f : 1.62376f, v->curve()[254], 1e-5f);
    if (autoNormalize) { EXPECT_NEAR(1.009044f, v->polarNormalisationLevel(), 1e-6f); }
    EXPECT_EQ(v->curve()[254], v->peakHold()[254]);

    // A silent chunk through the unused RMS detector (the peak detector
    // would still hold the level): the histogram decays by 0.94360 (0.1 s),
    // the hold by 0.99961 (15 s).
    const float hold = v->peakHold()[254];
    setDetection(1);
    deliver(v, {record(std::vector<float>(256, 0.0f), std::vector<float>(256, 0.0f), 256)});
    EXPECT_NEAR(16.0 * 0.94360, v->histogram()[254], 1e-3);
    if (!autoNormalize) { EXPECT_NEAR(hold * 0.99961f, v->peakHold()[254], 1e-5f); }
    EXPECT_LT(v->curve()[254], v->peakHold()[254]);

    // A clear empties it all and resets the normalisation.
    v->clearDisplay();
    EXPECT_EQ(0.0, v->histogram()[254]);
    EXPECT_EQ(0.0f, v->curve()[254]);
    EXPECT_EQ(0.0f, v->peakHold()[254]);
    EXPECT_EQ(1.0f, v->polarNormalisationLevel());
    delete v;
  }
}

// The histogram of known signals peaks in the signal's direction, for every
// detector.
TEST_F(VectorscopePolarLevel, SinesPeakInTheirDirectionWithEveryDetector) {
  const struct {
    const char* name;
    float gl, gr;
    int bin;
  } signals[] = {{"mono", 0.5f, 0.5f, 254},     {"left", 0.5f, 0.0f, 127}, {"right", 0.0f, 0.5f, 381},
                 {"anti-phase", 0.5f, -0.5f, 508}, {"left louder, anti-phase", 1.0f, -0.5f, 52}};
  for (unsigned method = 0; method < 3; ++method)
    for (const auto& s : signals) {
      SCOPED_TRACE(testing::Message() << "method " << method << " " << s.name);
      setDetection(method);
      Vectorscope* v = view();
      deliver(v, sines(s.gl, s.gr, 8));
      EXPECT_EQ(s.bin, peakBin(v->histogram()));
      // The energy of the chunks lies in that bin alone.
      double total = 0.0;
      for (double h : v->histogram()) total += h;
      EXPECT_NEAR(1.0, v->histogram()[size_t(s.bin)] / total, 1e-6);
      delete v;
    }
}

TEST_F(VectorscopePolarLevel, DetectorsMeasureTheLevelOfASine) {
  // A mono sine puts E = (2 level^2)^4 into bin 254 per chunk; one record
  // of two chunks more turns h into h d^2 + E (1 + d).
  const struct {
    unsigned method;
    double level;  // expected level for amplitude 0.5
    double tolerance;
  } rows[] = {{0, 0.5, 0.002}, {1, 0.5 / std::sqrt(2.0), 0.01}, {2, 0.5, 0.02}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.method);
    setDetection(row.method);
    Vectorscope* v = view();
    deliver(v, sines(0.5f, 0.5f, 20));
    const double before = v->histogram()[254];
    deliver(v, sines(0.5f, 0.5f, 1));
    const double d = std::exp(-1.0f / (0.1f * 44100.0f * 0.00390625f));
    const double E = (v->histogram()[254] - before * d * d) / (1.0 + d);
    const double level = std::sqrt(std::pow(E, 0.25) / 2.0);
    EXPECT_NEAR(row.level, level, row.tolerance);
    delete v;
  }
}

TEST_F(VectorscopePolarLevel, AMonoRootElementGivesOneLobeStraightUp) {
  makeRoot(1);
  setMode(2);
  Vectorscope* v = view();
  deliver(v, {monoRecord(std::vector<float>(512, 0.5f))});
  for (unsigned j = 0; j < Vectorscope::kBins; ++j) {
    const bool lobe = j >= 250 && j <= 258;
    EXPECT_EQ(lobe, v->smoothedHistogram()[j] > 0.0) << j;
  }
}

TEST_F(VectorscopePolarLevel, ChangingTheDetectorKeepsTheDisplayAndEachDetectorsState) {
  setDetection(0);
  Vectorscope* v = view();
  deliver(v, sines(0.5f, 0.5f, 2));
  const unsigned clears = v->clearCount();
  const double before = v->histogram()[254];
  setDetection(1);
  EXPECT_EQ(clears, v->clearCount());
  EXPECT_EQ(before, v->histogram()[254]);
  deliver(v, sines(0.5f, 0.5f, 1));
  // Back to the peak detector on silence: it continues from the peak it
  // held, so the silent chunks still add energy to bin 254.
  setDetection(0);
  const double held = v->histogram()[254];
  deliver(v, sines(0.0f, 0.0f, 1));
  const double d = std::exp(-1.0f / (0.1f * 44100.0f * 0.00390625f));
  EXPECT_GT(v->histogram()[254], held * d * d * 1.5);
  EXPECT_EQ(clears, v->clearCount());
}

// After a loud passage the smoother's running sums of silence come out a
// little below zero; the level of such a chunk is 0, not the root of a
// negative number, which would stay in the histogram until a clear.
TEST_F(VectorscopePolarLevel, SilenceAfterALoudPassageReadsZeroWithTheRMSDetector) {
  setDetection(1);
  Vectorscope* v = view();
  deliver(v, sines(0.9f, 0.7f, 4));
  for (int i = 0; i < 4; ++i) deliver(v, sines(0.0f, 0.0f, 1));
  for (unsigned j = 0; j < Vectorscope::kBins; ++j) {
    ASSERT_TRUE(std::isfinite(v->histogram()[j])) << j;
    ASSERT_TRUE(std::isfinite(v->curve()[j])) << j;
  }
}

// Samples that are no number or beyond the sane range (whose energy would
// overflow to infinity and stay in the histogram) count as silence.
TEST_F(VectorscopePolarLevel, SamplesThatAreNoNumberOrAbsurdCountAsSilence) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (unsigned method = 0; method < 3; ++method) {
    SCOPED_TRACE(method);
    setDetection(method);
    Vectorscope* v = view();
    Vectorscope* silent = view();
    deliver(v, {record({nan, inf, -inf, 0.25f, 3e38f, 1e30f}, {0.5f, nan, 0.5f, 0.25f, 0.5f, -1e20f})});
    deliver(silent, {record({0.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.5f, 0.25f, 0.5f, 0.0f})});
    deliver(v, sines(0.5f, 0.5f, 4));
    deliver(silent, sines(0.5f, 0.5f, 4));
    for (unsigned j = 0; j < Vectorscope::kBins; ++j) {
      ASSERT_EQ(silent->histogram()[j], v->histogram()[j]) << j;
      ASSERT_EQ(silent->peakHold()[j], v->peakHold()[j]) << j;
    }
    EXPECT_TRUE(std::isfinite(v->curve()[254]));
    delete v;
    delete silent;
  }
}

// A level far beyond full scale (yet a sane sample) draws at the rim, as
// any value of 1 or more; a sample beyond the sane range draws nothing.
TEST_F(VectorscopePolarLevel, ALevelBeyondFullScaleDrawsAtTheRim) {
  setAutoNormalize(false);
  Vectorscope* v = scope();
  v->setBounds(0, 0, 104, 60);
  deliver(v, {record(std::vector<float>(256, 3e38f), std::vector<float>(256, 3e38f), 256)});
  ASSERT_EQ(v->histogram()[254], 0.0);
  deliver(v, {record(std::vector<float>(256, 1e9f), std::vector<float>(256, 1e9f), 256)});
  ASSERT_TRUE(std::isfinite(v->histogram()[254]));
  ASSERT_GT(v->curve()[254], 1.0f);
  const golden::Pixels pixels = render(v, 0xFF000000u);
  // Straight up from the centre (52.5, 52.5) to the rim, 51 pixels up.
  EXPECT_GT((pixels.at(52, 10) >> 8) & 0xFF, 0x80u);
  EXPECT_EQ(0xFF000000u, pixels.at(20, 20)) << "and nowhere else";
}

TEST_F(VectorscopePolarLevel, TheCurvesEmptyWhileNoAudioIsProcessed) {
  Vectorscope* v = view();
  deliver(v, sines(0.5f, 0.5f, 2));
  ASSERT_GT(v->curve()[254], 0.0f);
  services.processing = false;
  render(v);
  EXPECT_EQ(0.0f, v->curve()[254]);
  EXPECT_EQ(0.0f, v->peakHold()[254]);
  EXPECT_EQ(0.0, v->histogram()[254]);
}

// Left-only and mono energy: two lobes, the filled curve at alpha 140 under
// the opaque hold outline, and the polar grid.
TEST_F(VectorscopePolarLevel, PolarLevelPicture) {
  canvas->setPaletteColor(String("TouchscreenPrimaryColor"), 0xFF40A0FFu);
  Vectorscope* v = scope();
  v->setBounds(0, 0, 104, 60);
  v->setAlpha(200);  // as the hosting area sets it: the grid at alpha 66
  setAutoNormalize(false);
  deliver(v, sines(0.5f, 0.0f, 4));
  deliver(v, sines(0.4f, 0.4f, 2));
  const golden::Pixels pixels = render(v, 0xFF000000u);
  // The mono lobe reaches straight up from the centre (52.5, 52.5) past
  // half the radius: filled there.
  const uint32_t inside = pixels.at(52, 30);
  EXPECT_GT((inside >> 8) & 0xFF, 0x80u) << std::hex << inside;
  // The base line of the grid, at alpha 66 over black.
  const uint32_t base = pixels.at(20, 53);
  EXPECT_NEAR(0xFF * 66 / 255, int(base & 0xFF), 2) << std::hex << base;
  EXPECT_NEAR(0x40 * 66 / 255, int((base >> 16) & 0xFF), 2) << std::hex << base;
  EXPECT_TRUE(matchesGolden(pixels, "vectorscope-polar-level"));
}

}  // namespace
