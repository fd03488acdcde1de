#include "dsp/blocks/ExcitationAnalysis.h"

#include <cmath>

#include "math/Simd.h"

namespace DSP {

namespace {
// Rounds half away from zero.
int RoundAway(double x) { return static_cast<int>(x < 0 ? x - 0.5 : x + 0.5); }
}  // namespace

void Excitation::Init(unsigned channels, int maxBlock, float sampleRate) {
  channels_ = channels;
  maxBlock_ = maxBlock;
  sampleRate_ = sampleRate;
  if (setUp_) {
    Size();
    Reset();
  }
}

void Excitation::Setup(unsigned order, float windowSeconds, float hopSeconds) {
  order_ = order;
  window_ = static_cast<uint32_t>(std::max(8, RoundAway(static_cast<double>(windowSeconds) * sampleRate_)));
  hop_ = std::max(1, RoundAway(static_cast<double>(hopSeconds) * sampleRate_));
  autocorr_.Init(window_, order_, false);
  lpc_.Reserve(order_);
  autocorrBuffer_.assign(order_ + 1, 0.0f);
  setUp_ = true;
  Size();
  Reset();
}

void Excitation::Size() {
  const int span = static_cast<int>(std::max(window_, order_));
  const int preroll = static_cast<int>(std::max(order_, window_ / 2));
  history_.Init(static_cast<int>(channels_), 0, std::max(maxBlock_, 0) + span, preroll, true);
  coefficients_.Init(static_cast<int>(channels_), 0, static_cast<int>(order_ + 1), 0, true);
  reversed_.Init(static_cast<int>(channels_), 0, static_cast<int>(order_ + 1), 0, true);
}

void Excitation::Reset() {
  history_.Reset(0.0f);
  history_.fill = history_.preroll + static_cast<int>(std::max(window_, order_));
  coefficients_.Reset(0.0f);
  reversed_.Reset(0.0f);
  lastAnalysis_ = -1000000;
}

unsigned Excitation::Latency(unsigned order, float sampleRate, float windowSeconds) {
  const int window = std::max(8, RoundAway(static_cast<double>(sampleRate) * windowSeconds));
  return std::max(order, static_cast<unsigned>(window));
}

Excitation::Selection Excitation::SelectPredictor(LpcCoeffs& lpc, const float* r, float* row, unsigned p) {
  // Order 2 is never undercut unless the predictor is shorter; from lambda 1
  // on an order-2 predictor always passes for finite input, so the cap only
  // ends the search for non-finite input.
  Selection result;
  unsigned n = p;
  double lambda = 3e-5;
  const unsigned floorOrder = std::min(2u, p);
  for (;;) {
    lpc.Levinson(std::max(n, floorOrder), r, row, lambda);
    ++result.recursions;
    result.lambda = lambda;
    row[0] = -1.0f;
    bool ok = true;
    for (unsigned k = 0; k <= n; ++k) ok = ok && std::fabs(row[k]) <= 6.0f;
    if (ok) {
      result.order = n;
      result.firstDifference = false;
      return result;
    }
    std::fill(row, row + n + 1, 0.0f);
    row[0] = -1.0f;
    if (p >= 1) row[1] = 1.0f;
    result.order = std::min(p, 1u);
    result.firstDifference = true;
    if (n >= 3) n = n - n / 8 - 1;
    lambda *= 1.5;
    const bool again = n > 1 ? lambda < 4.0 : lambda < 0.001;
    if (!again) return result;
  }
}

void Excitation::Analyse(unsigned channel, int position) {
  const unsigned p = order_;
  const float* x = history_.channelPointers[channel];
  float* row = coefficients_.channelPointers[channel];
  float* r = autocorrBuffer_.data();
  std::fill(autocorrBuffer_.begin(), autocorrBuffer_.end(), 0.0f);
  autocorr_.Compute(x + position - static_cast<int>(window_ / 2), r, p, -1, true);

  SelectPredictor(lpc_, r, row, p);
  float* rev = reversed_.channelPointers[channel];
  for (unsigned k = 0; k <= p; ++k) rev[k] = row[p - k];
}

TAVRO_SIMD_KERNEL void Excitation::PredictionErrors(const float* x, unsigned p, const float* row, const float* rev,
                                                   unsigned n, float* out, float* forward, float* backward) {
  const float* back = x - static_cast<int>(p);
  unsigned j = 0;
  typedef Simd::Float8 F;
  typedef Simd::Int8 I;
  const I magnitude = I{} + 0x7fffffff;
  for (; j + Simd::kFloatLanes <= n; j += Simd::kFloatLanes) {
    F ef = F{}, eb = F{};
    for (unsigned k = 0; k <= p; ++k) {
      ef += Simd::Load(back + j + k) * rev[k];
      eb += Simd::Load(x + j + k) * row[k];
    }
    const F af = (F)((I)ef & magnitude), ab = (F)((I)eb & magnitude);
    Simd::Store(out + j, 2.0f * af * ab / (ab + af + 1e-9f));
    if (forward) Simd::Store(forward + j, ef);
    if (backward) Simd::Store(backward + j, eb);
  }
  for (; j < n; ++j) {
    float ef = 0.0f, eb = 0.0f;
    for (unsigned k = 0; k <= p; ++k) {
      ef += back[j + k] * rev[k];
      eb += x[j + k] * row[k];
    }
    const float af = std::fabs(ef), ab = std::fabs(eb);
    out[j] = 2.0f * af * ab / (ab + af + 1e-9f);
    if (forward) forward[j] = ef;
    if (backward) backward[j] = eb;
  }
}

void Excitation::Process(float** in, unsigned frames, float** out, float** forwardError, float** backwardError,
                         float** delayedInput, int inOffset, unsigned outOffset, unsigned delayedOffset) {
  if (frames == 0 || channels_ == 0 || !setUp_) return;
  // The history holds at most maxBlock new frames: longer blocks run in parts.
  const unsigned most = static_cast<unsigned>(std::max(maxBlock_, 1));
  if (frames > most) {
    for (unsigned done = 0; done < frames; done += most) {
      const unsigned n = std::min(most, frames - done);
      Process(in, n, out, forwardError, backwardError, delayedInput, inOffset + static_cast<int>(done),
              outOffset + done, delayedOffset + done);
    }
    return;
  }
  history_.Write(in, frames, inOffset);
  const int p0 = history_.preroll;
  for (unsigned n = 0; n < frames;) {
    const int i = p0 + static_cast<int>(n);
    if (i >= lastAnalysis_ + hop_) {
      for (unsigned c = 0; c < channels_; ++c) Analyse(c, i);
      lastAnalysis_ = i;
    }
    // The samples up to the next analysis share the predictors.
    const unsigned end = std::min(frames, static_cast<unsigned>(lastAnalysis_ + hop_ - p0));
    for (unsigned c = 0; c < channels_; ++c)
      PredictionErrors(history_.channelPointers[c] + i, order_, coefficients_.channelPointers[c],
                       reversed_.channelPointers[c], end - n, out[c] + outOffset + n,
                       forwardError ? forwardError[c] + outOffset + n : nullptr,
                       backwardError ? backwardError[c] + outOffset + n : nullptr);
    n = end;
  }
  if (delayedInput) {
    for (unsigned c = 0; c < channels_; ++c) {
      const float* x = history_.channelPointers[c] + p0;
      std::copy(x, x + frames, delayedInput[c] + delayedOffset);
    }
  }
  history_.Consume(frames);
  lastAnalysis_ -= static_cast<int>(frames);
}

}  // namespace DSP
