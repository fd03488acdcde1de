#pragma once

#include <cstdint>
#include <vector>

#include "dsp/kernels/AudioProcessor.h"

namespace DSP {

// Error-feedback noise-shaping curve: r[0..N] is the noise transfer
// polynomial up to a constant factor; h are the feedback taps in use.
class NoiseShapingFilter {
 public:
  NoiseShapingFilter(int coefficientCount, bool adaptive, const float* coefficients, float peakBound);
  virtual ~NoiseShapingFilter() = default;

  // Tilts the response by the dither amount when adaptive; recomputes m and h.
  void SetAmount(float a);
  void SetAdaptive(bool adaptive) { adaptive_ = adaptive; }

  int GetOrder() const { return order_; }
  bool IsAdaptive() const { return adaptive_; }
  float GetPeakBound() const { return peakBound_; }
  const float* GetPolynomial() const { return r_.data(); }
  const float* GetAdapted() const { return m_.data(); }
  const float* GetTaps() const { return h_.data(); }

 private:
  int order_;
  std::vector<float> r_;
  std::vector<float> m_;
  std::vector<float> h_;
  bool adaptive_;
  float peakBound_;
};

// Uniform integers 0 .. 2^31 - 1 behind a rand()-like interface; each engine
// owns one, so engines never share noise state.
class DitherRandom {
 public:
  void Seed(uint32_t seed) { state_ = uint64_t(seed) * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull; }
  int32_t Next() {
    state_ = state_ * kMultiplier + kIncrement;
    return int32_t(uint32_t(state_ >> 33));
  }
  // The state n calls of Next() would leave, in about log2(n) steps.
  void Discard(uint64_t n) {
    uint64_t a = kMultiplier, c = kIncrement, am = 1, cm = 0;
    for (; n; n >>= 1) {
      if (n & 1) {
        am *= a;
        cm = cm * a + c;
      }
      c *= a + 1;
      a *= a;
    }
    state_ = state_ * am + cm;
  }

 private:
  static constexpr uint64_t kMultiplier = 6364136223846793005ull;
  static constexpr uint64_t kIncrement = 1442695040888963407ull;
  uint64_t state_ = 0x853C49E6748FEA9Bull;
};

// Reduces float blocks to the grid of a lower word length with dither noise,
// error-feedback noise shaping, peak limiting of the shaped error, automatic
// blanking of silence and an offset pattern that breaks up idle tones.
class SelvarEngine : public AudioProcessor {
 public:
  enum Shape { kShapeNone = 0, kShapeSimple, kShapeClear, kShapePsych5, kShapePsych9, kShapeCount };
  static constexpr int kMaxOrder = 64;
  static constexpr int kRateRows = 6;
  static constexpr int kAmountColumns = 7;

  SelvarEngine();
  ~SelvarEngine() override;

  void Init(int channels, int sampleRate, int maxBlockSize) override;
  void Process(float** in, unsigned frames, float** out) override;
  void Reset() override;

  void SetNoiseShapingFilter(NoiseShapingFilter& filter);
  void SetDitherAmount(float a);
  void SetShapingAmount(int column);
  void SetDitherAmountLevel(int level, int column);
  float GetPeakHeadroom() const;

  void SetBits(int bits) { bits_ = bits; }
  void SetMinimizePeaks(bool on) { minimizePeaks_ = on ? 1 : 0; }
  void SetAutoBlank(bool on) { autoBlank_ = on ? 1 : 0; }
  void SetTriangular(bool on) { triangular_ = on ? 1 : 0; }
  void SetSilenceHarmonics(bool on) { silenceHarmonics_ = on ? 1 : 0; }
  void SeedNoise(uint32_t seed) { random_.Seed(seed); }

  int GetBits() const { return bits_; }
  float GetDitherAmount() const { return amount_; }
  int GetShapingAmount() const { return shapingAmount_; }
  const NoiseShapingFilter& GetCurrentFilter() const { return *current_; }
  NoiseShapingFilter& GetZeroOrderFilter() { return *shapes_[kShapeNone]; }
  NoiseShapingFilter& GetShapeFilter(int shape) { return *shapes_[shape < 0 || shape >= kShapeCount ? 0 : shape]; }
  NoiseShapingFilter& GetExtendedFilter(int row, int column) { return *extended_[row][column]; }
  // Row of the extended table for an integer sample rate.
  static int RateRow(int sampleRate);
  // B = 2^(bits - 1) and L = 1 / B, computed once per block.
  float GenerateNoise(int channel, float v, float B, float L);

 private:
  void ProcessZeroOrder(float** in, unsigned frames, float** out);
  void ProcessShaped(float** in, unsigned frames, float** out);

  int bits_ = 16;
  int minimizePeaks_ = 0;
  int autoBlank_ = 0;
  int triangular_ = 1;
  int silenceHarmonics_ = 1;
  std::vector<float> history_;  // kMaxOrder per channel, [0] most recent
  NoiseShapingFilter* current_ = nullptr;
  std::vector<int32_t> previousRandom_;
  float amount_ = 1.0f;
  int shapingAmount_ = 3;
  int silenceThreshold_ = 0;
  std::vector<int> blanked_;
  std::vector<int> silentCount_;
  std::vector<int> cycle_;
  std::vector<NoiseShapingFilter*> owned_;
  NoiseShapingFilter* shapes_[kShapeCount];
  NoiseShapingFilter* extended_[kRateRows][kAmountColumns];
  DitherRandom random_;
};

}  // namespace DSP
