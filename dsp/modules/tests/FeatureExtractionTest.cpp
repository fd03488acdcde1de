#include <gtest/gtest.h>

#include <boost/config.hpp>
#include <boost/graph/exception.hpp>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/modules/FeatureExtraction.h"

using namespace DSP::FeatureExtraction;

namespace {
std::vector<float> Tone(unsigned n, double f, double fs, float a = 1.0f) {
  std::vector<float> v(n);
  for (unsigned i = 0; i < n; ++i) v[i] = a * float(std::sin(2.0 * M_PI * f * i / fs));
  return v;
}

std::vector<float> Chroma(double f, unsigned b = 1) {
  ChromaHistogram chroma(b, 440.0f);
  FeatureExtractor x;
  x.RegisterFeature(&chroma);
  x.Configure(1, 8192, 4096, 0, 44100.0f);
  std::vector<float> in = Tone(8192, f, 44100.0), out(x.GetFeatureSize());
  const float* p[1] = {in.data()};
  x.CalculateFeatures(p, FeatureOutput(out.data(), out.size()));
  return out;
}
}  // namespace

TEST(FeatureExtraction, RequirementsComeFirst) {
  ChromaHistogram chroma(2, 440.0f);
  FeatureExtractor x;
  x.RegisterFeature(&chroma);
  const std::vector<FeatureCalculator*> order = x.GetEvaluationOrder();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_NE(dynamic_cast<PowerSpectrum*>(order[0]), nullptr);
  EXPECT_NE(dynamic_cast<MagnitudeSpectrum*>(order[1]), nullptr);
  EXPECT_EQ(order[2], &chroma);
  x.Configure(2, 8192, 4096, 0, 44100.0f);
  EXPECT_EQ(x.GetFeatureSize(), 24u * 2u);
  EXPECT_FLOAT_EQ(chroma.GetBinWidth(), 5.3833008f);
  EXPECT_EQ(chroma.GetLowBin(), 19u);
  EXPECT_EQ(chroma.GetHighBin(), 929u);
}

TEST(FeatureExtraction, ChromaOfTones) {
  struct Case {
    double f;
    unsigned bin;
  } cases[] = {{440.0, 0}, {466.16, 1}, {880.0, 0}, {523.25, 3}};
  for (const Case& c : cases) {
    const std::vector<float> h = Chroma(c.f);
    ASSERT_EQ(h.size(), 12u);
    EXPECT_FLOAT_EQ(h[c.bin], 1.0f) << c.f;
    for (unsigned k = 0; k < 12; ++k)
      if (k != c.bin && (k + 1) % 12 != c.bin && (c.bin + 1) % 12 != k) { EXPECT_LT(h[k], 0.2f) << c.f; }
  }
  // Half a semitone above A weighs into A and A sharp alike.
  const std::vector<float> half = Chroma(440.0 * std::pow(2.0, 0.5 / 12.0));
  EXPECT_GT(std::min(half[0], half[1]), 0.8f);
  for (unsigned k = 2; k < 12; ++k) EXPECT_LT(half[k], std::min(half[0], half[1]));
  // Silence has no peak: all zero, no normalisation.
  const std::vector<float> none = Chroma(0.0);
  for (float v : none) EXPECT_EQ(v, 0.0f);
}

TEST(FeatureExtraction, RmsAndMixing) {
  RMS rms;
  FeatureExtractor x;
  x.RegisterFeature(&rms);
  x.Configure(2, 4096, 2048, 1, 48000.0f);  // channels averaged
  ASSERT_EQ(x.GetFeatureSize(), 1u);
  std::vector<float> a = Tone(4096, 1000.0, 48000.0, 1.0f), silent(4096, 0.0f), out(1);
  const float* p[2] = {a.data(), a.data()};
  x.CalculateFeatures(p, FeatureOutput(out.data(), 1));
  EXPECT_NEAR(out[0], 0.0f, 0.01f);  // a full-scale sine reads 0 dB
  const float* q[2] = {silent.data(), silent.data()};
  x.CalculateFeatures(q, FeatureOutput(out.data(), 1));
  EXPECT_EQ(out[0], -400.0f);
  const float* r[2] = {a.data(), silent.data()};
  x.CalculateFeatures(r, FeatureOutput(out.data(), 1));
  EXPECT_NEAR(out[0], -6.02f, 0.01f);
}

namespace {
struct CycleB;
struct CycleA : FeatureCalculator {
  unsigned GetFeatureSize() override { return 1; }
  void Configure(int, unsigned, unsigned, float) override {}
  void Calculate(const float* const*, const std::vector<FeatureInput>&, FeatureOutput) override {}
  std::list<RequiredFeature> GetRequiredFeatures() override;
};
struct CycleB : CycleA {
  std::list<RequiredFeature> GetRequiredFeatures() override {
    return {RequiredFeature{std::type_index(typeid(CycleA)), []() -> FeatureCalculator* { return new CycleA; }}};
  }
};
std::list<RequiredFeature> CycleA::GetRequiredFeatures() {
  return {RequiredFeature{std::type_index(typeid(CycleB)), []() -> FeatureCalculator* { return new CycleB; }}};
}
}  // namespace

TEST(FeatureExtraction, CycleIsRefusedWithoutRecursing) {
  CycleA a;
  FeatureExtractor x;
  EXPECT_THROW(x.RegisterFeature(&a), boost::not_a_dag);
  EXPECT_TRUE(x.GetEvaluationOrder().empty());
}
