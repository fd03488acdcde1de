#pragma once

#include <memory>

#include "dsp/element/ElementDispatcher.h"
#include "dsp/modules/EQPModel.h"
#include "dsp/modules/MEQModel.h"

namespace DSP {
namespace Shared {
namespace PassiveEQ {

// One program equaliser section's full setting.
struct EQPSettings {
  unsigned lowFrequency = 0, highBoostFrequency = 0, highAttenFrequency = 0;
  float lowBoost = 0.0f, lowAtten = 0.0f, highBoost = 0.0f, highBoostBandwidth = 0.5f, highAtten = 0.0f;
};

// One mid-range equaliser section's full setting.
struct MEQSettings {
  unsigned lowFrequency = 2, midFrequency = 5, highFrequency = 2;
  float lowBoost = 0.0f, midCut = 0.0f, highBoost = 0.0f, midBandwidth = 0.5f;
};

// Oversampling factor that brings a rate to at least 88.2 kHz, at most
// kMaxOversamplingFactor.
constexpr unsigned kMaxOversamplingFactor = 16;
unsigned OversamplingFactor(float sampleRate);

// The passive program equaliser: the program section followed by the
// mid-range section, both solved as circuits at 88.2 kHz or above.
class PassiveEQ : public ElementDispatcher {
 public:
  enum Param : unsigned {
    kEQPLowFrequency = 0,
    kEQPLowBoost,
    kEQPLowAtten,
    kEQPHighBoostFrequency,
    kEQPHighBoost,
    kEQPHighBoostBandwidth,
    kEQPHighAttenFrequency,
    kEQPHighAtten,
    kMEQLowFrequency,
    kMEQLowBoost,
    kMEQMidFrequency,
    kMEQMidCut,
    kMEQMidBandwidth,
    kMEQHighFrequency,
    kMEQHighBoost,
    kParamCount
  };
  typedef VirtualAnalog::NodalDK<EQPModel> EQPSolver;
  typedef VirtualAnalog::NodalDK<MEQModel> MEQSolver;

  PassiveEQ(ElementHost* host, float sampleRate, ChannelConfig config);
  ~PassiveEQ() override;

  unsigned GetFactor() const;
  const EQPSolver& GetEQPSolver() const;
  const MEQSolver& GetMEQSolver() const;

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  unsigned GetExtraPoolMemorySize() override;

 private:
  struct Core;
  std::unique_ptr<Core> core_;
};

}  // namespace PassiveEQ
}  // namespace Shared
}  // namespace DSP
