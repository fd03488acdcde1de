#pragma once

#include <vector>

namespace DSP {

class ElementHost;

// Removes DC and subsonic content with a first-order high-pass at exactly
// -3 dB at 15 Hz, one filter per channel. With maxFrames > 0 it keeps the
// dry signal and outputs dry * dryGain + highpass(dry) * wetGain, each gain
// gliding to its target; targets set before the first block (or after
// Reset) apply at once. With maxFrames 0 it filters in place and ignores the
// gains. With a host, the wet buffers are borrowed from its processing memory
// for each block.
class DCBlocker {
 public:
  DCBlocker(int channels, int maxFrames, ElementHost* host, float sampleRate, float rampMs);
  // New filters with clear state, wet 100 %, dry 0 %.
  DCBlocker(const DCBlocker& other);
  DCBlocker& operator=(const DCBlocker&) = delete;
  ~DCBlocker();

  void SetWetPercent(float percent);
  float GetWetPercent() const { return wetTarget_ * 100.0f; }
  void SetDryPercent(float percent);
  float GetDryPercent() const { return dryTarget_ * 100.0f; }
  void Reset();
  // In place; frames must not exceed maxFrames in the mixing form without a host.
  void Process(unsigned frames, float** data);
  void ReserveScratch(int frames);
  // Channel 0's filter on one sample, no gains.
  float ProcessSample(float x);

  // Host scratch a mixing instance takes per block.
  static unsigned GetScratchBytes(unsigned channels, unsigned frames) { return channels * frames * 4u; }
  // Pole g of H(z) = ((1 + g) / 2) (1 - z^-1) / (1 - g z^-1).
  static double DesignPole(float sampleRate);

  float GetWetGain() const { return wetGain_; }
  float GetDryGain() const { return dryGain_; }

 private:
  void Build();
  // Filters every channel's row from in to out (which may be the same rows),
  // two channels per pass so that their recursions overlap.
  void Filter(unsigned frames, float* const* in, float* const* out);
  // Multiplies every channel by a gain gliding from `gain` to `target`;
  // returns the gain reached.
  static float Ramp(unsigned frames, float* const* channels, int numChannels, float gain, float target, float coeff);

  float sampleRate_;
  int numChannels_;
  int maxFrames_;
  float rampMs_;
  // y = b0 x + z, z = b1 x - a1 y in double precision, one z per channel.
  double b0_ = 1, b1_ = 0, a1_ = 0;
  std::vector<double> z_;
  ElementHost* host_;
  std::vector<std::vector<float>> wetStorage_;
  std::vector<float*> wetPointers_;
  float wetTarget_ = 1;
  float wetGain_ = 1;
  float wetCoeff_ = 1;
  bool wetSnap_ = true;
  float dryTarget_ = 0;
  float dryGain_ = 0;
  float dryCoeff_ = 1;
  bool drySnap_ = true;
};

}  // namespace DSP
