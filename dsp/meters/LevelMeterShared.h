#pragma once

// What the product's level meter and the metering plug-in's level element
// share: the choices of the parameters both publish under the same names,
// the fold of their "Mid/Side" source and their per-channel scratch buffers.
#include <algorithm>
#include <vector>

namespace DSP {
namespace Meter {
namespace Level {

// Choice texts, each list ended by null, and the values the choices stand for.
inline constexpr const char* kScaleLabels[] = {"dB (linear)", "dB (non-linear)", nullptr};
inline constexpr const char* kKSystemLabels[] = {"K-20", "K-14", "K-12", nullptr};
inline constexpr float kKSystemDB[] = {20, 14, 12};
inline constexpr const char* kLUFSScaleLabels[] = {"dB (linear)", "dB (non-linear)", "BS.1771", "EBU +9", "EBU +18",
                                                   nullptr};
inline constexpr const char* kSourceLabels[] = {"Stereo", "Mid/Side", nullptr};
inline constexpr const char* kRMSTimeLabels[] = {"10 (PPM)", "50", "300 (VU)", "1475", "2650", "3825", "5000", nullptr};
inline constexpr float kRMSTimeMs[] = {10, 50, 300, 1475, 2650, 3825, 5000};
inline constexpr const char* kHoldLabels[] = {"5", "250", "500", "1000", "5000", "Infinite", nullptr};
inline constexpr float kHoldMs[] = {5, 250, 500, 1000, 5000, 0};  // 0: held until reset
inline constexpr const char* kReadoutLabels[] = {"Max Peak", "Current", nullptr};
inline constexpr const char* kLeqLabels[] = {"Leq(A)", "Leq(M)", nullptr};
inline constexpr const char* kTargetTypeLabels[] = {"Absolute", "Relative", nullptr};

// One buffer of frames samples a channel, and its pointers.
inline void SizeChannelBuffers(std::vector<std::vector<float>>& buffers, std::vector<float*>& pointers,
                               unsigned channels, unsigned frames) {
  buffers.assign(channels, std::vector<float>(frames, 0.0f));
  pointers.resize(channels);
  for (unsigned c = 0; c < channels; ++c) pointers[c] = buffers[c].data();
}

// The "Mid/Side" source of n frames of at least two channels: mid (L + R) / 2
// in out[0], side (L - R) / 2 in out[1], the other channels silent.
inline void FoldMidSide(float* const* in, unsigned channels, unsigned n, float* const* out) {
  for (unsigned i = 0; i < n; ++i) {
    const float l = in[0][i], r = in[1][i];
    out[0][i] = (l + r) * 0.5f;
    out[1][i] = (l - r) * 0.5f;
  }
  for (unsigned c = 2; c < channels; ++c) std::fill(out[c], out[c] + n, 0.0f);
}

}  // namespace Level
}  // namespace Meter
}  // namespace DSP
