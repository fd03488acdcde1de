#pragma once

#include <cstdint>
#include <vector>

#include "dsp/kernels/DataTail.h"
#include "dsp/kernels/RunningSmoothers.h"

namespace DSP {

// Masking thresholds from short-time power spectra: the spectrum is weighted
// by an absolute hearing threshold, integrated into bands (four per unit of a
// 7 asinh(f / 650 Hz) scale), optionally sharpened where band energies rise,
// lowered where bands are tonal, spread across bands with level-dependent
// slopes in a compressed (power 0.4) domain and smoothed over time with
// instant attack and band-dependent release. Init allocates; the compute
// operations do not.
// The tonality measure's bin ranges per band: three (start, end) pairs of
// running-sum indices, their total width and the band's weight 1.3 - offset.
struct TonalityLayout {
  void Init(const int* bandEdgeIndex, unsigned bands, unsigned bandsPerUnit);
  std::vector<int> starts, ends;  // 3 per band
  std::vector<double> count, scale;
};

// roots[b] = sqrt(t) of band b's tonality: u = count * sum2 / (sum1^2 +
// 1e-20) from the running sums' differences over its three ranges (summed in
// order), v = scale * u, t = 0 up to v = 1.3, 1 from 8, (v - 1.3) / 6.7
// between; several bands at a time where the processor has the vectors,
// each value as one at a time.
void TonalityRoots(const double* sqrtSums, const double* ratioSums, const TonalityLayout& layout, unsigned bands,
                   float* roots);

// cos and sin of 2 pi k / N for k < N, N the window length of SmoothHann
// (below) for n values and halfWidth; Init allocates.
struct SmoothHannTable {
  void Init(unsigned n, unsigned halfWidth);
  unsigned n = 0, halfWidth = 0;
  std::vector<double> cosines, sines;
};

class Psychoacoust {
 public:
  Psychoacoust() = default;
  ~Psychoacoust() = default;

  // reference is the power scale of the spectra (fftSize^2 for an
  // unnormalised transform).
  void Init(unsigned channels, unsigned hop, unsigned fftSize, float sampleRate, float reference);
  void Reset();

  // power[ch]: bins values re^2 + im^2; out[ch]: bands thresholds.
  void ComputeThresholds(float** power, float** out);
  // ComputeThresholds scaled by the masking offset of every band.
  void ComputeMaskingThresholds(float** power, float** out);
  // Per-bin gains (at most 1) that bring the weighted band energies of signal
  // down to the masking thresholds of power.
  void ComputeMaskingGains(float** power, float** signal, float** gains);
  void WeightedBandEnergies(const float* power, float* out);
  void BandEnergies(const float* power, float* out) const;
  // BandEnergies of eight power spectra side by side: power[8 j + k] is
  // spectrum k's bin j, out[8 b + k] its band b, each rounded as alone.
  void BandEnergyLanes(const float* power, float* out) const;

  static unsigned NumBands(float sampleRate);

  unsigned GetNumBands() const { return bands_; }
  unsigned GetNumBins() const { return bins_; }
  const std::vector<float>& GetBinWeight() const { return binWeight_; }
  const std::vector<float>& GetBandEdges() const { return bandEdge_; }
  const std::vector<float>& GetBandFloor() const { return bandFloor_; }
  const std::vector<float>& GetRelease() const { return release_; }
  const std::vector<float>& GetMaskOffset() const { return maskOffset_; }
  // The spreading rows of every source band, at the lowest and the highest
  // level (see SpreadBands).
  const float* const* GetLowerSpread() const { return lowerSpread_.channelPointers.data(); }
  const float* const* GetUpperSpread() const { return upperSpread_.channelPointers.data(); }

  // Strength of the rising-energy stage; 0 switches it off.
  float temporalFactor = 0.0f;
  // Slows the rise of the output to 10 % of the remaining difference per frame.
  bool outputSmoothing = false;

 private:
  void ChannelThresholds(unsigned ch, const float* power);
  void Integrate(const float* x, float* out) const;
  void RisingEnergyStage(unsigned ch, float* energy);
  // Every channel's running sums of its tonality ratios and their roots,
  // which TonalityStage reads.
  void TonalitySums(float** power);
  void TonalityStage(unsigned ch, float* energy);
  void Spread(const float* q);

  uint32_t channels_ = 0;
  uint32_t hop_ = 0;
  uint32_t fftSize_ = 0;
  uint32_t bins_ = 0;
  uint32_t bands_ = 0;
  uint32_t bandsPerUnit_ = 4;
  float sampleRate_ = 0;
  std::vector<float> binWeight_;
  std::vector<float> bandFloor_;
  std::vector<float> bandEdge_;
  std::vector<float> binPosition_;
  std::vector<float> scratch_;
  std::vector<float> spread_;
  std::vector<float> spreadRows_;
  std::vector<float> spreadNorm_;
  std::vector<float> release_;
  std::vector<float> maskOffset_;
  std::vector<double> sqrtSums_;   // channels x bins
  std::vector<double> ratioSums_;  // channels x bins
  std::vector<float> smoothedPower_;  // two rows of bins
  SmoothHannTable powerSmoothing_, bandSmoothing_;
  TonalityLayout tonalityLayout_;
  std::vector<float> tonalityRoots_;  // bands
  std::vector<int> bandEdgeIndex_;
  std::vector<int> binBandIndex_;
  DataTail lowerSpread_;
  DataTail upperSpread_;
  DataTail bandEnergy_;
  DataTail compressedHistory_;
  DataTail smoothedHistory_;
  DataTail gainThreshold_;
  DataTail releaseState_;
  DataTail output_;
  RunningHanns<float> trendSmoothers_;
  RunningHanns<float> tonalitySmoothers_;
  std::vector<float> trendMean_;  // last result of each trend smoother
};

// Centred Hann-weighted moving mean of n values over 2j + 1 values,
// j = min(halfWidth, n/2 - 1), mirrored at both ends; copies when n <= 2,
// halfWidth is 0 or j is 0. Cost independent of the width; out must not
// alias in.
// table: the window's cosines made once for this n and halfWidth (the same
// values; a table of another size is not used).
void SmoothHann(const float* in, float* out, unsigned n, unsigned halfWidth, const SmoothHannTable* table = nullptr);
// SmoothHann with every result below 1e-30 stored as 0.
void SmoothHannFlushed(const float* in, float* out, unsigned n, unsigned halfWidth,
                       const SmoothHannTable* table = nullptr);
// SmoothHann and SmoothHannFlushed of the two rows in[0], in[1] into out[0],
// out[1] in one pass, each row's values to the bits of the row alone.
void SmoothHannPair(const float* const* in, float* const* out, unsigned n, unsigned halfWidth,
                    const SmoothHannTable* table = nullptr);
void SmoothHannPairFlushed(const float* const* in, float* const* out, unsigned n, unsigned halfWidth,
                           const SmoothHannTable* table = nullptr);

// Spreading of band energies Q over `bands` bands: band k's row interpolates
// lower[k] and upper[k] by log10(max(1, Q[k])); its 0.4 powers either side of
// the diagonal (the logarithms and powers as Log10Lanes and PowerLanes make
// them) are the ratios of two geometric runs from c * Q[k]^0.4 that
// stop below 1e-20. spread receives the sums, band by band in the order of
// k. rows: scratch of SpreadRowsSize(bands) floats. Eight source bands run
// side by side; each sum is rounded as with one band at a time.
void SpreadBands(const float* Q, const float* const* lower, const float* const* upper, unsigned bands,
                 float* spread, float* rows);
// ratio[j] = power[j] / max(S[j], 1e-12) (the float quotient) and root[j]
// its square root in double, for j < n, several at a time where the
// processor has the vectors, each value as one at a time.
void TonalityRatios(const float* power, const float* S, unsigned n, double* ratio, double* root);
// out[i] = x[i]^p for i < n, 0 < p <= 0.5, and out[i] = log10(max(1, x[i])):
// each value computed in double from the float's exponent and mantissa and
// rounded once (within 1e-10 of the exact value before that rounding). x^p
// is 0 at 0, infinite at either infinity and NaN at NaN and other values
// below 0, as std::pow.
void PowerLanes(const float* x, float p, unsigned n, float* out);
void Log10Lanes(const float* x, unsigned n, float* out);
inline size_t SpreadRowsSize(unsigned bands) { return (size_t(bands) + 16) * 24; }

}  // namespace DSP
