#pragma once

#include <cstdint>
#include <vector>

namespace UI {

// Reconstructs a signal between its samples: a polyphase Kaiser-windowed
// sinc of T = length + 1 taps and P phases, Catmull-Rom for T = 4, linear for
// T = 2, nearest for T = 1.
class WaveformInterpolator {
 public:
  WaveformInterpolator(uint32_t phases, int32_t length) { build(phases, length); }
  virtual ~WaveformInterpolator() = default;

  virtual void build(uint32_t phases, int32_t length);
  // Samples needed on each side of a position: T / 2 + 1.
  virtual int getHalfLength() const { return static_cast<int>(m_nTaps / 2 + 1); }
  // The value at position x of values (values[-getHalfLength()] to
  // values[x + getHalfLength()] must be readable).
  virtual float interpolate(const float* values, double x) const;

  uint32_t getTapCount() const { return m_nTaps; }

 private:
  uint32_t m_nPhases = 0;
  uint32_t m_nTaps = 0;
  std::vector<std::vector<double>> m_rows;  // P + 1 rows of T coefficients
  std::vector<int> m_offsets;               // P + 1 row offsets
};

}  // namespace UI
