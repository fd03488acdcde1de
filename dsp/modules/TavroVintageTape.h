#pragma once

#include <memory>

#include "dsp/modules/TavroChainElement.h"

namespace DSP {

namespace Shared {
namespace Tape {
class Tape;
struct ResponseSettings;
}  // namespace Tape
}  // namespace Shared

// The vintage tape module: the tape engine with its user parameters, a
// "High Frequency Emphasis" knob over the engine's attenuation, the phase
// rotation fixed at -15 degrees and the level compensation kept on.
class TavroVintageTape : public TavroChainElement {
 public:
  enum Param : unsigned {
    kBias = 0,
    kEvenHarmonics,
    kTapeSpeed,
    kHeadBump,
    kHighFrequencyEmphasis,
    kInputDrive,
    kOwnParamCount
  };

  TavroVintageTape(ElementHost* host, const String& name, float sampleRate, ChannelConfig config);
  ~TavroVintageTape() override;

  Shared::Tape::Tape* GetEngine() const;
  // The thread's values of the parameters that shape the engine's response,
  // the emphasis as the attenuation it sets.
  Shared::Tape::ResponseSettings GetResponseSettings(ElementThreadID thread) const;
  static float AttenuationForEmphasis(float emphasis);

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  std::unique_ptr<Shared::Tape::Tape> engine_;
  float emphasis_ = 4.0f;
};

}  // namespace DSP
