/*
 * Declares an equaliser module whose parameter indices form two equal blocks, main then aux,
 * followed by the controls shared by both paths. The private registration helpers fill the two
 * blocks in step, and the public getters turn the parameters back into engine settings.
 */
#pragma once

#include <memory>
#include <vector>

#include "dsp/modules/PassiveEQ.h"
#include "dsp/modules/TavroChainElement.h"

namespace DSP {

class AuxProcessingElementWrapper;

// The vintage equaliser module: two passive program equaliser engines as the
// main and aux paths of a stereo, mid/side or left/right wrapper, with every
// control twice ("Aux: " for the aux path) on the module's knob scales.
class TavroVintageEQ : public TavroChainElement {
 public:
  enum Param : unsigned {
    kEQPLowFrequency = 0,
    kEQPLowBoost,
    kEQPLowAtten,
    kEQPHighBoostFrequency,
    kEQPHighBoost,
    kEQPHighBoostQ,
    kEQPHighAttenFrequency,
    kEQPHighAtten,
    kMEQLowFrequency,
    kMEQLowBoost,
    kMEQMidFrequency,
    kMEQMidCut,
    kMEQMidBandwidth,
    kMEQHighFrequency,
    kMEQHighBoost,
    kPathParamCount,
    // An aux control's index is its main index plus this: kMEQHighBoost is 14, its aux copy 29.
    kAuxOffset = kPathParamCount,
    // Must be at least twice kPathParamCount, now 15. With a sixteenth path control the aux block
    // would span 16 to 31 and collide with this entry and the next.
    kProcessingMode = 30,
    kSoloMain,
    kSoloAux,
    kBypassMain,
    kBypassAux,
    kLinkProcessingModeControls,
    kMidSideSelection,
    kLeftRightSelection,
    kOwnParamCount
  };

  TavroVintageEQ(ElementHost* host, const String& name, float sampleRate, ChannelConfig config);
  ~TavroVintageEQ() override;

  // UI side only: other threads leave the record untouched.
  void GetEQPSettings(ElementThreadID thread, Shared::PassiveEQ::EQPSettings& out, const String& prefix) const;
  void GetMEQSettings(ElementThreadID thread, Shared::PassiveEQ::MEQSettings& out, const String& prefix) const;
  // Picks the path from the processing mode and the matching selection, then fills the record as
  // GetEQPSettings does, so it too is meant for the UI thread.
  Shared::PassiveEQ::EQPSettings GetDisplayedEQPSettings(ElementThreadID thread) const;
  Shared::PassiveEQ::MEQSettings GetDisplayedMEQSettings(ElementThreadID thread) const;
  std::vector<std::vector<String>> GetLinkedParamGroups() const;
  AuxProcessingElementWrapper* GetWrapper() const;

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  struct Impl;
  // Pass an empty engineName where the engine uses the same name; inverted reverses the knob's
  // direction.
  void registerAndBindMainAndAuxFloatParam(unsigned index, const String& name, const String& engineName,
                                           value_range<float> range, float defaultValue, float* mainValue,
                                           float* auxValue, value_range<float> engineRange, bool inverted);
  void registerAndBindMainAndAuxEnumParam(unsigned index, const String& name, value_range<unsigned> range,
                                          unsigned defaultValue, const char* const* labels, unsigned* mainValue,
                                          unsigned* auxValue);
  String DisplayPrefix(ElementThreadID thread) const;
  float ReadKnob(const String& name, value_range<float> range, bool inverted) const;
  // Owns the wrapper and the values that parameters point to.
  std::unique_ptr<Impl> impl_;
};

}  // namespace DSP
