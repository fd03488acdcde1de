#include "dsp/kernels/SaneSamples.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "TsBase/Util/CheckedMath.h"
#include "math/Simd.h"

namespace DSP {

namespace {

std::atomic<uint64_t> gSilenced{0};

// Eight samples a vector: a lane's count falls by one (true is -1) for each
// sane sample, one whose magnitude (its bits without the sign) is at most
// the limit; NaN compares false. Four vectors a step, on four counts, so
// that the additions do not wait for one another.
TAVRO_SIMD_KERNEL unsigned CountInsane(const float* x, unsigned n) noexcept {
  typedef Simd::Int8 I;
  const float limit = static_cast<float>(Util::kMaxSaneSample);
  I s[4] = {};
  unsigned i = 0;
  for (; i + 32 <= n; i += 32)
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      const Simd::Float8 v = (Simd::Float8)((I)Simd::Load(x + i + 8 * k) & 0x7FFFFFFF);
      s[k] += (I)(v <= limit);
    }
  for (; i + 8 <= n; i += 8) {
    const Simd::Float8 v = (Simd::Float8)((I)Simd::Load(x + i) & 0x7FFFFFFF);
    s[0] += (I)(v <= limit);
  }
  const I all = (s[0] + s[1]) + (s[2] + s[3]);
  unsigned bad = i;
  for (int k = 0; k < 8; ++k) bad += static_cast<unsigned>(all[k]);
  for (; i < n; ++i) bad += !Util::isSaneSample(x[i]);
  return bad;
}

// Whether any sample is insane: the largest magnitude bits (the sign
// cleared) as integers, which order the magnitudes as the floats do and put
// infinities and NaN above every finite value. One operation a vector of
// sixteen on two maxima; the count above runs only where this finds some.
typedef int32_t Int16 __attribute__((vector_size(64)));

TAVRO_SIMD_KERNEL_WIDE bool AnyInsane(const float* x, unsigned n) noexcept {
  const float limitValue = static_cast<float>(Util::kMaxSaneSample);
  int32_t limit;
  std::memcpy(&limit, &limitValue, sizeof limit);
  Int16 m[2] = {};
  unsigned i = 0;
  for (; i + 32 <= n; i += 32)
#pragma GCC unroll 2
    for (int k = 0; k < 2; ++k) {
      Int16 b;
      std::memcpy(&b, x + i + 16 * k, sizeof b);
      b &= 0x7FFFFFFF;
      m[k] = m[k] > b ? m[k] : b;
    }
  const Int16 all = m[0] > m[1] ? m[0] : m[1];
  int32_t largest = 0;
  for (int k = 0; k < 16; ++k) largest = std::max(largest, int32_t(all[k]));
  for (; i < n; ++i) {
    int32_t b;
    std::memcpy(&b, x + i, sizeof b);
    largest = std::max(largest, b & 0x7FFFFFFF);
  }
  return largest > limit;
}

}  // namespace

uint64_t SilencedSampleCount() noexcept { return gSilenced.load(std::memory_order_relaxed); }

unsigned SilenceInsaneSamples(float* const* channels, unsigned channelCount, unsigned frames) noexcept {
  unsigned total = 0;
  for (unsigned c = 0; c < channelCount; ++c) {
    float* x = channels[c];
    if (!x || !AnyInsane(x, frames)) continue;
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
    const unsigned bad = x && AnyInsane(x, frames) ? CountInsane(x, frames) : 0;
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
