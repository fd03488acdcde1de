#pragma once

#include <cstdint>
#include <vector>

#include "dsp/kernels/ResampleInt.h"

namespace DSP {

// Runs a process at L times the base rate: every channel is upsampled by L,
// processed by the owner and downsampled by L. A per-channel delay at the
// high rate pads the two resamplers' delay to whole base-rate samples.
class OversamplingPair {
 public:
  struct FilterSettings {
    uint32_t tapsPerPhase = 10;
    float attenuationDb = 80.0f;
  };
  struct Latency {
    unsigned latency = 0;    // base-rate samples
    unsigned remainder = 0;  // high-rate samples beyond them (always 0)
  };
  // Delays a high-rate signal in place by the length of its buffer.
  struct Alignment {
    std::vector<float> buffer;
    uint32_t position = 0;
    void Process(float* x, unsigned n);
    void Reset();
  };

  OversamplingPair(unsigned channels, unsigned factor, unsigned maxBlockSize, FilterSettings upSettings,
                   FilterSettings downSettings);
  virtual ~OversamplingPair() = default;

  void Reset();
  Latency GetLatency() const;
  unsigned GetFactor() const { return factor_; }

  // frames base-rate inputs -> frames * L high-rate outputs per channel.
  // Does nothing when in and out are the same array.
  void Upsample(unsigned frames, float** in, float** out);
  // frames high-rate inputs (a multiple of L) -> frames / L outputs per
  // channel. Does nothing for the same array or another frame count.
  void Downsample(unsigned frames, float** in, float** out);

  const ResampleInt& GetUp() const { return up_; }
  const ResampleInt& GetDown() const { return down_; }
  const std::vector<Alignment>& GetAlignment() const { return alignment_; }

 private:
  unsigned ResamplerDelay() const;

  uint32_t factor_ = 1;
  ResampleInt up_;
  ResampleInt down_;
  std::vector<Alignment> alignment_;
};

}  // namespace DSP
