#include "dsp/kernels/SaneSamples.h"

#include <algorithm>
#include <atomic>

#include "TsBase/Util/CheckedMath.h"
#include "math/Simd.h"

namespace DSP {

namespace {

std::atomic<uint64_t> gSilenced{0};

// Eight samples at a time: a lane's count falls by one (true is -1) for each
// sane sample; NaN compares false both ways.
TAVRO_SIMD_KERNEL unsigned CountInsane(const float* x, unsigned n) noexcept {
  const float limit = static_cast<float>(Util::kMaxSaneSample);
  Simd::Int8 sane = {0, 0, 0, 0, 0, 0, 0, 0};
  unsigned i = 0;
  for (; i + 8 <= n; i += 8) {
    const Simd::Float8 v = Simd::Load(x + i);
    sane += (v <= limit) & (v >= -limit);
  }
  unsigned bad = i;
  for (int k = 0; k < 8; ++k) bad += static_cast<unsigned>(sane[k]);
  for (; i < n; ++i) bad += !Util::isSaneSample(x[i]);
  return bad;
}

}  // namespace

uint64_t SilencedSampleCount() noexcept { return gSilenced.load(std::memory_order_relaxed); }

unsigned SilenceInsaneSamples(float* const* channels, unsigned channelCount, unsigned frames) noexcept {
  unsigned total = 0;
  for (unsigned c = 0; c < channelCount; ++c) {
    float* x = channels[c];
    if (!x) continue;
    const unsigned bad = CountInsane(x, frames);
    if (!bad) continue;
    total += bad;
    gSilenced.fetch_add(bad, std::memory_order_relaxed);
    for (unsigned i = 0; i < frames; ++i)
      if (!Util::isSaneSample(x[i])) x[i] = 0.0f;
  }
  return total;
}

void SaneSamples::Init(unsigned channels, unsigned maxFrames) {
  maxFrames_ = maxFrames;
  scratch_.assign(channels, std::vector<float>(maxFrames, 0.0f));
  view_.assign(channels, nullptr);
}

float** SaneSamples::View(float** channels, unsigned frames) noexcept {
  if (frames > maxFrames_ || view_.empty()) return channels;
  bool any = false;
  for (unsigned c = 0; c < view_.size(); ++c) {
    float* x = channels[c];
    view_[c] = x;
    const unsigned bad = x ? CountInsane(x, frames) : 0;
    if (!bad) continue;
    any = true;
    gSilenced.fetch_add(bad, std::memory_order_relaxed);
    float* clean = scratch_[c].data();
    for (unsigned i = 0; i < frames; ++i) clean[i] = Util::isSaneSample(x[i]) ? x[i] : 0.0f;
    view_[c] = clean;
  }
  return any ? view_.data() : channels;
}

}  // namespace DSP
