#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace DSP {
namespace Dynamics {

// Peak follower over the louder of the first two channels: e = max(e decay,
// |x|), output e scale.
void followPeak(unsigned frames, unsigned channels, float* const* in, float* out, float& envelope, float scale,
                float decay);

// Two exponentially weighted moving sums over N1 and N2 samples (weights
// falling from 1 to about the end weight), sharing one ring.
class DualWindowMean {
 public:
  // Reserves the ring so that later Init calls up to this length reuse it.
  void Reserve(unsigned maxLength) { ring.reserve(maxLength); }
  void Init(const unsigned* lengths, unsigned count, float initial, float endWeight);
  std::pair<float, float> Push(float x);
  // Refills the ring and the running values with the initial value.
  void Prime();

  bool ready = false;
  float scale1 = 1.0f, scale2 = 1.0f, inputCeiling = 3.4e38f;

 private:
  struct Window {
    float c = 1.0f, w = 0.0f, normaliser = 1.0f, S = 0.0f, D = 0.0f;
    uint32_t read = 0;
    uint32_t N = 0;
  };
  uint32_t write = 0;
  std::vector<float> ring;
  float initialValue = 0.0f;
  Window win[2];
};

// Vintage mapping of power levels into three gain streams: A from the longer
// window through table 1, B from the shorter window and C from the
// instantaneous level through table 2.
void mapVintageLevels(unsigned frames, const float* in, float* A, float* B, float* C, float tableScale,
                      DualWindowMean& windows, const float* table1, const float* table2);

}  // namespace Dynamics
}  // namespace DSP
