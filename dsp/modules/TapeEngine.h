#pragma once

#include <cstddef>
#include <memory>

#include "dsp/kernels/BiquadCoeffs.h"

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

// The section designs of the engine's record (low shelf, high shelf),
// playback (head-bump high-pass, five peaks, high shelf) and high-frequency
// (one shelf, at the oversampled rate) filters.
void RecordSections(double sampleRate, unsigned speed, double effectiveBias, BiquadCoeffs out[2]);
void PlaybackSections(double sampleRate, unsigned speed, double headBump, BiquadCoeffs out[7]);
BiquadCoeffs HighFrequencySection(double oversampledRate, unsigned speed, double attenuation);

// The settings that shape what the engine makes of a quiet signal.
struct ResponseSettings {
  unsigned speed = 0;  // Tape::Speed
  float bias = 0.0f, evenHarmonics = 0.0f, headBump = 2.0f, highFrequencyAttenuation = 6.0f, inputDrive = 0.0f;
  bool autoGainCompensation = true;
};
// The engine's gain for a quiet sine at each frequency (linear): the record
// and playback equalisation, the high-frequency shelf, the DC blocker, the
// drive with its compensation and the saturation curve's slope at the
// harmonics offset. The phase rotation changes no magnitude.
void ResponseMagnitudes(const ResponseSettings& settings, float sampleRate, const float* frequencies, float* out,
                        size_t count);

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
