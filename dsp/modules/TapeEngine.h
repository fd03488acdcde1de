#pragma once

#include <memory>

#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace Shared {
namespace Tape {

// Tape saturation S_L(g) = g - g^2 / (2L) up to L, L / 2 beyond.
inline float Saturate(float g, float level) { return g <= level ? g - g * g / (2.0f * level) : 0.5f * level; }
inline float SaturateSigned(float u, float level) {
  return u < 0.0f ? -Saturate(-u, level) : (u > 0.0f ? Saturate(u, level) : 0.0f);
}
// rows[c][n] = SaturateSigned(rows[c][n] + shift, level) - offset for n < count
// with the same bits as that per-sample form, in vectors of eight.
void SaturateRows(float* const* rows, unsigned channels, unsigned count, float shift, float level, float offset);

// Record and playback of analog tape: bias-dependent record equalisation, a
// smooth saturation at four times the rate with optional even harmonics, a
// high-frequency shelf, drive compensation, the speed's playback response
// with its head bump, and a phase rotation.
class Tape : public ElementDispatcher {
 public:
  enum Param : unsigned {
    kBias = 0,
    kEvenHarmonics,
    kTapeSpeed,
    kHeadBump,
    kHighFrequencyAttenuation,
    kPhaseRotation,
    kInputDrive,
    kAutoGainCompensation,
    kParamCount
  };
  enum Speed : unsigned { k30ips = 0, k15ips };
  static constexpr unsigned kOversampling = 4;

  Tape(ElementHost* host, float sampleRate, ChannelConfig config);
  ~Tape() override;

  float GetSaturationLevelTarget() const;
  float GetCompensationLevelTarget() const;
  float GetHarmonicsOffsetTarget() const;
  float GetDriveGain() const;
  unsigned GetOversamplerLatency() const;
  // Coefficients b0 b1 b2 a1 a2 of a section of the record (0), playback
  // (1) or high-frequency (2) filter.
  void GetSection(unsigned filter, unsigned section, double out[5]) const;

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  unsigned GetExtraPoolMemorySize() override;

 private:
  struct State;
  void DesignRecord();
  void DesignPlayback();
  void DesignHighFrequency();
  std::unique_ptr<State> state_;
};

}  // namespace Tape
}  // namespace Shared
}  // namespace DSP
