#pragma once

#include <cstdint>
#include <vector>

#include "dsp/kernels/DataTail.h"
#include "dsp/kernels/OversampledFilterbank.h"

namespace DSP {

// How strongly the short-time spectrum changes from frame to frame, per
// band of the classic critical bands and overall: the three newest frames
// are compared with three frames further back, rises count fully and falls
// at 70 %, and the result rises at once and falls with an exponential
// release. Set-up allocates; processing does not.
class Transience {
 public:
  Transience();
  ~Transience() = default;

  void Init(int channels, int blockSize, unsigned fftSize, unsigned overlap, int perChannel, float sampleRate,
            float releaseSeconds);
  // fftSize 8, doubled while below 0.7 round(windowSeconds sampleRate).
  void InitForWindow(int channels, int blockSize, unsigned overlap, int perChannel, float sampleRate,
                     float windowSeconds, float releaseSeconds);
  // Groups that many critical bands into one analysis band (at least 1).
  void SetBandResolution(unsigned bandsPerBand);
  // Interpolation of band values onto the n/2 + 1 bins of a transform of n.
  void SetupBinMapping(unsigned fftSize);
  void Reset();

  // frames / hop whole steps; step i reads from offset + hop i. overall[i]
  // and perBand[i][band] receive the results when given.
  void Process(float** in, unsigned frames, int offset, float* overall, float** perBand);
  void ProcessPerChannel(float** in, unsigned frames, int offset, float* overall, float** perBand);
  void BandsToBins(float** bandValues, float** binValues, unsigned channels) const;

  unsigned GetBandCount() const { return bandCount_; }
  unsigned GetBins() const { return bins_; }
  unsigned GetHop() const { return hop_; }
  unsigned GetFFTSize() const { return fftSize_; }
  float GetRelease() const { return release_; }
  float GetOverall() const { return overall_; }
  const std::vector<float>& GetBandEdgesHz() const { return bandEdgeHz_; }
  const std::vector<float>& GetBandCentresHz() const { return bandCentreHz_; }
  const std::vector<int>& GetBandEdgeBins() const { return bandEdgeBin_; }
  // First bin and end bin (one past the last) of every band, in pairs.
  const std::vector<int>& GetBandBinRanges() const { return bandBinRange_; }
  const int32_t* GetCriticalBandBins() const { return criticalBandBin_; }
  const std::vector<uint32_t>& GetBinBands() const { return binBand_; }
  const std::vector<std::vector<float>>& GetBinWeights() const { return binWeights_; }

  static const float kCriticalBandEdges[26];

 private:
  void SizeBandState();
  int Row(int back) const;  // ring row of frame t - back

  uint32_t bandCount_ = 0;
  std::vector<float> bandEdgeHz_;
  std::vector<float> bandCentreHz_;
  std::vector<int> bandEdgeBin_;
  std::vector<int> bandBinRange_;
  int32_t criticalBandBin_[26] = {};
  float sampleRate_ = 0;
  int32_t channels_ = 0;
  uint32_t bandsPerBand_ = 1;
  uint32_t perChannel_ = 0;
  OversampledFilterbank filterbank_;
  uint32_t fftSize_ = 0;
  uint32_t bins_ = 0;
  uint32_t hop_ = 0;
  float overall_ = 0;
  float release_ = 1;
  std::vector<float> bandState_;
  DataTail bandHistory_;
  DataTail spectrum_;
  DataTail binHistory_;
  int32_t frameCounter_ = -3;
  std::vector<uint32_t> binBand_;
  std::vector<std::vector<float>> binWeights_;
};

}  // namespace DSP
