#include "dsp/blocks/OversamplingPair.h"

#include <algorithm>
#include <cmath>

namespace DSP {

namespace {
float KaiserBeta(float attenuationDb) { return std::max(0.0f, (attenuationDb - 12.8f) / 8.82f); }
unsigned RoundUp(double x) { return static_cast<unsigned>(x + 0.5); }
}  // namespace

void OversamplingPair::Alignment::Process(float* x, unsigned n) {
  const uint32_t K = static_cast<uint32_t>(buffer.size());
  if (K == 0) return;
  unsigned done = 0;
  while (done < n) {
    const unsigned m = std::min(n - done, K - position);
    std::swap_ranges(x + done, x + done + m, buffer.begin() + position);
    done += m;
    position += m;
    if (position == K) position = 0;
  }
}

void OversamplingPair::Alignment::Reset() {
  std::fill(buffer.begin(), buffer.end(), 0.0f);
  position = 0;
}

OversamplingPair::OversamplingPair(unsigned channels, unsigned factor, unsigned maxBlockSize,
                                   FilterSettings upSettings, FilterSettings downSettings)
    : factor_(std::max(factor, 1u)), alignment_(channels) {
  const unsigned L = factor_;
  const int C = static_cast<int>(channels);
  up_.SetChannels(C, 1, static_cast<int>(maxBlockSize));
  const unsigned upTaps = (RoundUp(std::max(1.0 / L, 1.0) * upSettings.tapsPerPhase) * 2 + 4) * L;
  up_.Design(static_cast<int>(L), 1, static_cast<int>(upTaps), KaiserBeta(upSettings.attenuationDb));
  down_.SetChannels(C, static_cast<int>(L), static_cast<int>(L * maxBlockSize));
  const unsigned downTaps = RoundUp(std::max<double>(L, 1.0) * downSettings.tapsPerPhase) * 2 + 4;
  down_.Design(1, static_cast<int>(L), static_cast<int>(downTaps), KaiserBeta(downSettings.attenuationDb));

  const unsigned T = ResamplerDelay();
  const unsigned pad = T % L == 0 ? 0 : L - T % L;
  for (auto& a : alignment_) {
    a.buffer.assign(pad, 0.0f);
    a.position = 0;
  }
}

unsigned OversamplingPair::ResamplerDelay() const {
  const float sum = static_cast<float>(up_.latency) + static_cast<float>(down_.latency);
  return static_cast<unsigned>(sum);
}

void OversamplingPair::Reset() {
  up_.Reset();
  down_.Reset();
  for (auto& a : alignment_) a.Reset();
}

OversamplingPair::Latency OversamplingPair::GetLatency() const {
  const unsigned L = factor_;
  const unsigned T = ResamplerDelay();
  const unsigned pad = T % L == 0 ? 0 : L - T % L;
  Latency l;
  l.latency = (T + pad) / L;
  l.remainder = (T + pad) % L;
  return l;
}

void OversamplingPair::Upsample(unsigned frames, float** in, float** out) {
  if (in == out) return;
  up_.Process(in, frames, out, 0);
  const unsigned n = frames * factor_;
  for (size_t c = 0; c < alignment_.size(); ++c) alignment_[c].Process(out[c], n);
}

void OversamplingPair::Downsample(unsigned frames, float** in, float** out) {
  if (in == out || frames % factor_ != 0) return;
  down_.Process(in, frames, out, 0);
}

}  // namespace DSP
