#pragma once

// Input or output gain of one or two channels: separate left and right
// values, or one locked value with a right-channel offset; changes are faded
// over the first 32 samples of the next block.

#include "TsBase/Util/CheckedValue.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace Gain {

class Gain : public ElementDispatcher {
 public:
  enum Mode : uint32_t { kInput = 0, kOutput = 1, kBypass = 2 };
  enum Param : unsigned {
    kInputLocked = 0,
    kInputLockedOffset,
    kInputLeft,
    kInputRight,
    kOutputLocked,
    kOutputLockedOffset,
    kOutputLeft,
    kOutputRight,
    kBypassGain,
    kInputLock,
    kOutputLock,
    kAutoBypassGain
  };

  Gain(ElementHost* host, ChannelConfig config, const String& prefix, checked_value<value_range<float>> range,
       uint32_t mode, float sampleRate);
  ~Gain() override;

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  bool ReadsBlockOnly() const override { return unchanged_; }
  // Unit gain that has settled: no fade and nothing to scale.
  bool ProcessesIdle(unsigned frames) override;
  bool IdleAnswersFollowNotedChanges() const override { return true; }

 private:
  struct Role {
    float targetLeft = 1, targetRight = 1, previousLeft = 1, previousRight = 1;
    bool seen = false;
  };
  void InputTargets();
  void OutputTargets();

  uint32_t mode_;
  float fade_[32];
  // Linear gains.
  float inLocked_ = 1, inLockedRight_ = 1, inLeft_ = 1, inRight_ = 1;
  float outLocked_ = 1, outLockedRight_ = 1, outLeft_ = 1, outRight_ = 1, bypass_ = 1;
  Role roles_[3];
  // Parameters (dB).
  float pInLocked_ = 0, pInOffset_ = 0, pInLeft_ = 0, pInRight_ = 0;
  float pOutLocked_ = 0, pOutOffset_ = 0, pOutLeft_ = 0, pOutRight_ = 0, pBypass_ = 0;
  bool inputLock_ = true, outputLock_ = true, autoBypass_ = false;
  // The last block kept every sample (unit gain, no fade).
  bool unchanged_ = false;
};

}  // namespace Gain
}  // namespace DSP
