/*
 * Turns sample levels into envelopes and gains: a peak follower with exponential decay, a pair of
 * weighted moving sums, and a mapping that feeds the sums with fourth powers and looks the results
 * up in gain tables. Running state stays with the caller between blocks, in the envelope reference
 * and the DualWindowMean object, which needs Init before its sums mean anything.
 */
#include "dsp/modules/LevelDetectors.h"

#include <algorithm>
#include <cmath>

namespace DSP {
namespace Dynamics {

void followPeak(unsigned frames, unsigned channels, float* const* in, float* out, float& envelope, float scale,
                float decay) {
  float e = envelope;
  for (unsigned i = 0; i < frames; ++i) {
    float m = std::fabs(in[0][i]);
    if (channels >= 2) m = std::max(m, std::fabs(in[1][i]));
    e = std::max(e * decay, m);
    out[i] = e * scale;
  }
  envelope = e;
}

void DualWindowMean::Init(const unsigned* lengths, unsigned count, float initial, float endWeight) {
  ready = false;
  initialValue = initial;
  unsigned longest = 0;
  for (unsigned k = 0; k < count && k < 2; ++k) longest = std::max(longest, lengths[k]);
  ring.resize(longest);
  write = 0;
  for (unsigned k = 0; k < 2; ++k) {
    Window& w = win[k];
    w.N = k < count ? lengths[k] : 0;
    const unsigned N = std::max(1u, w.N);
    // After N steps the weight has fallen to b^N, the end weight: 0.01 over 2 samples gives b =
    // 0.1.
    const float b = std::pow(endWeight, 1.0f / float(N));
    w.c = 1.0f - b;
    w.normaliser = w.c != 0.0f ? 1.0f / w.c : 0.0f;
    w.w = std::pow(b, float(N));
    // The shorter window starts further on in the shared ring: lengths 8 and 3 start reading at 0
    // and 5, so each reads the sample pushed N calls earlier.
    w.read = longest >= w.N ? longest - w.N : 0;
    if (w.read >= longest) w.read = 0;
  }
  Prime();
}

void DualWindowMean::Prime() {
  std::fill(ring.begin(), ring.end(), initialValue);
  for (Window& w : win) w.S = w.D = initialValue;
  ready = true;
}

std::pair<float, float> DualWindowMean::Push(float x) {
  ready = false;
  if (ring.empty()) return {x, x};
  const uint32_t n = uint32_t(ring.size());
  float y[2];
  for (unsigned k = 0; k < 2; ++k) {
    Window& w = win[k];
    w.S += (x - w.S) * w.c;
    // D follows the same input N samples late, so the difference removes what has left the window.
    w.D += (w.w * ring[w.read] - w.D) * w.c;
    if (++w.read == n) w.read = 0;
    y[k] = (w.S - w.D) * w.normaliser;
  }
  // Written after both reads, as the longest window reads this very slot.
  ring[write] = x;
  if (++write == n) write = 0;
  return {y[0], y[1]};
}

namespace {
// Beyond the table the last gain holds (the extended segment can cross zero).
inline float Interpolate(const float* table, float u) {
  // The negated test also sends NaN to the last entry, and it keeps k + 1 within 4095.
  if (!(u < 4095.0f)) return table[4095];
  int k = int(u);
  if (k < 0) k = 0;
  return table[k] + (table[k + 1] - table[k]) * (u - float(k));
}
}  // namespace

void mapVintageLevels(unsigned frames, const float* in, float* A, float* B, float* C, float scale,
                      DualWindowMean& windows, const float* table1, const float* table2) {
  for (unsigned i = 0; i < frames; ++i) {
    const float level = in[i];
    C[i] = std::sqrt(std::max(0.0f, level));
    const float x = std::max(1e-8f, std::min(level, windows.inputCeiling));
    const float x2 = x * x;
    const std::pair<float, float> y = windows.Push(x2 * x2);
    // Rounding can make the difference slightly negative, and its root would be NaN.
    const float a = std::sqrt(std::sqrt(std::max(0.0f, y.first))) * windows.scale1;
    const float b = std::sqrt(std::sqrt(std::max(0.0f, y.second))) * windows.scale2;
    A[i] = std::sqrt(std::max(level, a * 0.8408964f)) * scale;
    B[i] = std::sqrt(std::max(level, b * 0.8408964f)) * scale;
    C[i] *= scale;
    A[i] = Interpolate(table1, A[i]);
    B[i] = Interpolate(table2, B[i]);
    C[i] = Interpolate(table2, C[i]);
  }
}

}  // namespace Dynamics
}  // namespace DSP
