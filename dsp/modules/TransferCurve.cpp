#include "dsp/modules/TransferCurve.h"

#include <algorithm>
#include <cmath>

namespace DSP {
namespace Dynamics {

namespace {
const float kPi = 3.14159265f;

// Straight below, slope `above` over [T - K, ...) with a sine knee.
float KneeDown(float L, float T, float K, float slope) {
  if (L <= T - K) return L;
  if (L >= T + K) return (L - T) * slope + T;
  const float P = T - K;
  return (slope + 1.0f) / 2.0f * (L - P) + P + (K / kPi) * (1.0f - slope) * std::sin((L - P) * 1.5707964f / K);
}

// Slope `below` under the threshold, straight above.
float KneeUp(float L, float T, float K, float slope) {
  if (L <= T - K) return (L - T) * slope + T;
  if (L >= T + K) return L;
  const float Q = T + K;
  return (slope + 1.0f) / 2.0f * (L - Q) + Q + (K / kPi) * (1.0f - slope) * std::sin((L - Q) * 1.5707964f / K);
}
}  // namespace

void computeTransferCurve(const std::vector<float>& input, std::vector<float>& output, float a, float Tg, float Rg,
                          float Kg, float Tc, float Rc, float Kc, float Tl, float Rl, float Kl, float F) {
  output.resize(input.size());
  if (input.empty()) return;
  const float u = Rc < 1.0f ? 1.0f : 1.0f / Rc;
  const float v = 1.0f - u + 1.0f / Rl;
  const float s = (Rc > 1.0f ? 0.0f : 1.0f - Rc) + Rg;
  const float B = Tg - (Tg - std::min(F, Tg)) / Rg;
  const float Cf = (Tg - B) * (1.0f - Rg);
  // The lowest floor switches the floor off, as in the gate's table.
  const bool floorOn = F != -96.0f;
  for (size_t i = 0; i < input.size(); ++i) {
    const float L = input[i];
    const float E = Rc >= 1.0f ? KneeDown(L, Tc, Kc, u) : KneeUp(L, Tc, Kc, Rc);
    const float G = KneeDown(L, Tl, Kl, v);
    float H;
    if (floorOn && B > L) {
      // Below the floor point the gate's reduction stays constant; the
      // compressor and limiter still act, as they do on the audio.
      H = L + Cf;
    } else {
      H = KneeUp(L, Tg, Kg, s);
      // The gate closes the band (the gain table's cut, before make-up).
      if (H - L < -100.0f) {
        output[i] = -400.0f;
        continue;
      }
    }
    output[i] = E + G + H - 2.0f * L + a;
  }
}

}  // namespace Dynamics
}  // namespace DSP
