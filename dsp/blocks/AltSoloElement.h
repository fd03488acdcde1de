#pragma once

#include <memory>
#include <vector>

#include "dsp/blocks/SmoothIIRFilter.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace AltSolo {

// While "Alt Solo Active" is on, replaces the signal with one band of it: a
// band-pass at "Alt Solo Freq" and "Alt Solo Q", scaled by "Alt Solo Gain".
// Coefficient changes crossfade, so moving the band does not click.
class AltSolo : public ElementDispatcher {
 public:
  enum Param : unsigned { kFreq = 0, kGain = 1, kQ = 2, kActive = 3 };

  AltSolo(ElementHost* host, ChannelConfig config, float sampleRate);
  ~AltSolo() override;

  // b0 b1 b2 a0 a1 a2 of the band, for display.
  void GetCoefficients(std::vector<double>& out) const;

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  unsigned GetExtraPoolMemorySize() override;
  // It never takes the short way, and its latency is none.
  bool IdleAnswersFollowNotedChanges() const override { return true; }

 private:
  void OnFrequency(float) { Recompute(); }
  void OnGain(float db);
  void OnQ(float) { Recompute(); }
  void Recompute();
  void ComputeBand(double* out) const;

  std::vector<std::shared_ptr<SmoothIIRFilter>> filters_;
  float frequency_ = 200.0f;
  float gainDb_ = 0.0f;
  float q_ = 3.0f;
  float gain_ = 1.0f;
  bool soloActive_ = false;
  double coefs_[6];
  std::vector<double> ownScratch_;  // used when there is no host
};

}  // namespace AltSolo
}  // namespace DSP
