/*
 * Delays one channel by swapping each incoming sample with the one stored a full delay earlier in
 * a ring. The ring holds exactly delaySamples_ values, and both delay setters go through Refill,
 * which resizes it and restarts at position 0. SetMaxDelaySamples reserves the storage that those
 * resizes draw on.
 */
#include "dsp/kernels/DelayLine.h"

#include <algorithm>
#include <cmath>

namespace DSP {

DelayLine::DelayLine(float sampleRate, float maxDelayMs) : sampleRate_(sampleRate), maxDelayMs_(maxDelayMs) {
  SetMaxDelayMs(maxDelayMs);
}

DelayLine::~DelayLine() = default;

void DelayLine::SetMaxDelayMs(float ms) {
  float samples = std::ceil(ms / 1000.0f * sampleRate_);
  SetMaxDelaySamples(samples > 0.0f ? static_cast<unsigned>(samples) : 0u);
}

void DelayLine::SetMaxDelaySamples(unsigned n) {
  capacity_ = n;
  ring_.samples.reserve(n);
  // A smaller capacity also bounds the delay in use.
  if (delaySamples_ > capacity_) SetDelaySamples(capacity_);
}

void DelayLine::Refill(unsigned n) {
  delaySamples_ = n;
  ring_.samples.assign(n, 0.0f);
  ring_.position = 0;
}

void DelayLine::SetDelaySamples(unsigned n) {
  n = std::min(n, capacity_);
  if (n == delaySamples_) return;
  delayMs_ = static_cast<float>(n) / sampleRate_ * 1000.0f;
  Refill(n);
}

void DelayLine::SetDelayMs(float ms) {
  if (ms == delayMs_) return;
  ms = std::min(std::max(ms, 0.0f), maxDelayMs_);
  delayMs_ = ms;
  float samples = std::nearbyint(ms * 0.001f * sampleRate_);
  unsigned n = samples > 0.0f ? static_cast<unsigned>(samples) : 0u;
  Refill(std::min(n, capacity_));
}

void DelayLine::Reset() {
  std::fill(ring_.samples.begin(), ring_.samples.end(), 0.0f);
  ring_.position = 0;
}

void DelayLine::Process(unsigned frames, float* data) {
  if (delaySamples_ == 0 || frames == 0) return;
  float* ring = ring_.samples.data();
  while (frames) {
    // The position stays below delaySamples_ between calls, so a chunk has at least one sample and
    // stops at the ring's end. With a delay of 4, position 3 and 6 frames, the chunks are 1, 4 and
    // 1.
    unsigned chunk = std::min(frames, delaySamples_ - ring_.position);
    float* r = ring + ring_.position;
    for (unsigned i = 0; i < chunk; ++i) std::swap(r[i], data[i]);
    ring_.position += chunk;
    if (ring_.position == delaySamples_) ring_.position = 0;
    data += chunk;
    frames -= chunk;
  }
}

}  // namespace DSP
