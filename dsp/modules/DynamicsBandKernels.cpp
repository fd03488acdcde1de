#include "dsp/modules/DynamicsBandKernels.h"

#include <algorithm>
#include <cmath>

#include "math/Simd.h"

namespace DSP {
namespace Dynamics {

namespace {

// The running values in locals (the stores to the channels and the ring
// cannot reach them), written back after the loop.
template <unsigned C, bool AutoGain, bool Apply>
void Run(BandOutput& s, unsigned n, const float* g, float** ch, float* applied) {
  float* const ring = s.ring;
  const unsigned ringLength = s.ringLength;
  unsigned writePos = s.writePos;
  float autoIn = s.autoIn, autoOut = s.autoOut, gainValue = s.gainValue;
  int8_t counter = s.counter;
  const float m = s.mix, aa = s.autoCoefficient;
  const float gainTarget = s.gainTarget, gainCoefficient = s.gainCoefficient, globalGain = s.globalGain;
  float* x[2] = {ch[0], ch[C > 1 ? 1 : 0]};
  for (unsigned i = 0; i < n; ++i) {
    for (unsigned c = 0; c < C; ++c) ring[writePos + c] = x[c][i];
    writePos += C;
    if (writePos >= ringLength) writePos = 0;
    float d[C], out[C];
    for (unsigned c = 0; c < C; ++c) d[c] = ring[writePos + c];
    const float G = 1.0f + (g[i] - 1.0f) * m;
    if (applied) applied[i] = G;
    float sumIn = 0.0f, sumOut = 0.0f;
    for (unsigned c = 0; c < C; ++c) {
      out[c] = G * d[c];
      sumIn += std::fabs(d[c]);
      sumOut += std::fabs(out[c]);
    }
    const float o = counter >= 0 ? 1e-10f : -1e-10f;
    out[0] += o;
    if (C == 2) out[1] += 2.0f * o;
    autoIn += (sumIn - autoIn) * aa;
    autoOut += (sumOut - autoOut) * aa;
    if (autoIn < 1e-15f) autoIn = 0.0f;
    if (autoOut < 1e-15f) autoOut = 0.0f;
    if (AutoGain) {
      const float k = std::min(10.0f, std::max(0.03f, (autoIn + 1e-9f) / (autoOut + 1e-9f)));
      for (unsigned c = 0; c < C; ++c) out[c] *= k;
    }
    if (Apply) {
      if (gainValue != gainTarget) {
        const float next = gainValue + (gainTarget - gainValue) * gainCoefficient;
        gainValue = next == gainValue ? gainTarget : next;
      }
      const float k = gainValue * globalGain;
      for (unsigned c = 0; c < C; ++c) x[c][i] = out[c] * k;
    }
    counter = int8_t(uint8_t(counter) + 1u);
  }
  s.writePos = writePos;
  s.autoIn = autoIn;
  s.autoOut = autoOut;
  s.gainValue = gainValue;
  s.counter = counter;
}

template <unsigned C>
void RunChannels(BandOutput& s, unsigned n, const float* g, float** ch, float* applied) {
  if (s.autoGain) {
    if (s.analysisOnly)
      Run<C, true, false>(s, n, g, ch, applied);
    else
      Run<C, true, true>(s, n, g, ch, applied);
  } else {
    if (s.analysisOnly)
      Run<C, false, false>(s, n, g, ch, applied);
    else
      Run<C, false, true>(s, n, g, ch, applied);
  }
}

}  // namespace

void ApplyBandGains(BandOutput& s, unsigned channels, unsigned n, const float* g, float** ch, float* applied) {
  if (channels == 1)
    RunChannels<1>(s, n, g, ch, applied);
  else if (channels == 2)
    RunChannels<2>(s, n, g, ch, applied);
}

TAVRO_SIMD_KERNEL void EnvelopeLevels(unsigned channels, unsigned n, const float* const* envelope, float scale,
                                      float* level) {
  if (channels == 1) {
    const float* a = envelope[0];
    for (unsigned i = 0; i < n; ++i) level[i] = std::sqrt((a[i] * a[i]) * scale);
  } else if (channels == 2) {
    const float *a = envelope[0], *b = envelope[1];
    for (unsigned i = 0; i < n; ++i) level[i] = std::sqrt((a[i] * a[i] + b[i] * b[i]) * scale);
  }
}

TAVRO_SIMD_KERNEL float LargestValue(const float* x, unsigned n) {
  float m = x[0];
  unsigned i = 1;
  if (n >= 1 + 2 * Simd::kFloatLanes) {
    Simd::Float8 a = Simd::Load(x + 1), b = Simd::Load(x + 1 + Simd::kFloatLanes);
    for (i = 1 + 2 * Simd::kFloatLanes; i + 2 * Simd::kFloatLanes <= n; i += 2 * Simd::kFloatLanes) {
      const Simd::Float8 u = Simd::Load(x + i), v = Simd::Load(x + i + Simd::kFloatLanes);
      a = u > a ? u : a;
      b = v > b ? v : b;
    }
    a = b > a ? b : a;
    for (int k = 0; k < Simd::kFloatLanes; ++k) m = a[k] > m ? a[k] : m;
  }
  for (; i < n; ++i) m = x[i] > m ? x[i] : m;
  return m;
}

TAVRO_SIMD_KERNEL void GainExtremes(const float* g, unsigned n, float& smallest, float& largest) {
  float lo = 1e30f, hi = 0.0f;
  unsigned i = 0;
  if (n >= Simd::kFloatLanes) {
    Simd::Float8 a = Simd::Float8{} + lo, b = Simd::Float8{} + hi;
    for (; i + Simd::kFloatLanes <= n; i += Simd::kFloatLanes) {
      const Simd::Float8 v = Simd::Load(g + i);
      a = v < a ? v : a;
      b = v > b ? v : b;
    }
    for (int k = 0; k < Simd::kFloatLanes; ++k) {
      lo = a[k] < lo ? a[k] : lo;
      hi = b[k] > hi ? b[k] : hi;
    }
  }
  for (; i < n; ++i) {
    lo = g[i] < lo ? g[i] : lo;
    hi = g[i] > hi ? g[i] : hi;
  }
  smallest = lo;
  largest = hi;
}

}  // namespace Dynamics
}  // namespace DSP
