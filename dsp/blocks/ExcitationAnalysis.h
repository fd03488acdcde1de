#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dsp/blocks/Autocorrelation.h"
#include "dsp/kernels/DataTail.h"

namespace DSP {

// Sample-by-sample measure of how badly a short-term linear predictor explains
// the signal: order-p predictors are re-estimated from a Hann-windowed
// autocorrelation every hop, the delayed signal runs through the forward and
// the backward prediction-error filter, and the output combines both error
// magnitudes (large at onsets and clicks, small on steady material). Output
// and delayed input lag the input by Latency() samples.
class Excitation {
 public:
  Excitation() = default;
  virtual ~Excitation() = default;

  // Stores the configuration. When already set up, re-sizes the buffers for
  // the new channel count and block size and resets.
  void Init(unsigned channels, int maxBlock, float sampleRate);
  // Window max(8, round(windowSeconds fs)) samples, hop round(hopSeconds fs)
  // samples (at least 1); sizes everything and resets.
  void Setup(unsigned order, float windowSeconds, float hopSeconds);
  void Reset();

  // max(order, max(8, round(sampleRate windowSeconds))).
  static unsigned Latency(unsigned order, float sampleRate, float windowSeconds);
  unsigned GetLatency() const { return std::max(order_, window_); }

  // out is required; the other outputs may be null. Errors land at the
  // output offset, the delayed input at its own offset. Blocks longer than
  // maxBlock are processed in parts.
  void Process(float** in, unsigned frames, float** out, float** forwardError, float** backwardError,
               float** delayedInput, int inOffset = 0, unsigned outOffset = 0, unsigned delayedOffset = 0);

  // The predictor of one window: Levinson at the full order, and while a
  // coefficient exceeds 6 in magnitude, lower orders (n - n/8 - 1 from 3 on)
  // with the stabilisation raised by 1.5 each time. row receives -1 and the
  // order + 1 predictor coefficients (zeros beyond the order kept).
  struct Selection {
    unsigned order = 0;            // order of the accepted predictor
    double lambda = 0;             // stabilisation of the last recursion
    unsigned recursions = 0;
    bool firstDifference = false;  // ended on the first-difference row
  };
  static Selection SelectPredictor(LpcCoeffs& lpc, const float* r, float* row, unsigned order);

  // n consecutive samples through fixed error filters of order p: for each
  // j, ef = sum over k = 0 .. p of x[j - p + k] rev[k] and eb = sum of
  // x[j + k] row[k], each summed from 0 in that order, out[j] =
  // 2 |ef| |eb| / (|eb| + |ef| + 1e-9). forward and backward may be null.
  static void PredictionErrors(const float* x, unsigned p, const float* row, const float* rev, unsigned n,
                               float* out, float* forward, float* backward);

  unsigned GetOrder() const { return order_; }
  unsigned GetWindow() const { return window_; }
  int GetHop() const { return hop_; }

 private:
  void Size();
  void Analyse(unsigned channel, int position);

  uint32_t channels_ = 0;
  int32_t maxBlock_ = 0;
  uint32_t order_ = 0;
  uint32_t window_ = 8;
  int32_t hop_ = 1;
  float sampleRate_ = 44100.0f;
  bool setUp_ = false;
  DataTail history_;
  DataTail coefficients_;
  DataTail reversed_;
  Autocorr autocorr_;
  int32_t lastAnalysis_ = -1000000;
  LpcCoeffs lpc_;
  std::vector<float> autocorrBuffer_;
};

}  // namespace DSP
