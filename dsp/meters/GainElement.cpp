/*
 * Scales one or two channels by gains set in decibels and fades when a gain has changed since the
 * last block. Parameter callbacks turn decibels into linear factors and store them as targets of a
 * role; mode_ selects the one role that ProcessDSP applies. ProcessDSP compares the targets with
 * the gains of the block before, stores them as the new previous gains and then scales. It also
 * records in unchanged_ whether the samples were left alone, and the idle and read-only answers
 * rest on that flag.
 */
#include "dsp/meters/GainElement.h"

#include <cmath>

namespace DSP {
namespace Gain {

namespace {
// The factor is ln(10) / 20, so -6 dB gives exp(-0.691), about 0.501. Below -400 dB the gain is
// exactly 0.
float Lin(float db) { return db < -400.0f ? 0.0f : std::exp(db * 0.115129255f); }
constexpr int kHostUnitDecibels = 7;
}  // namespace

Gain::Gain(ElementHost* host, ChannelConfig config, const String& prefix, checked_value<value_range<float>> range,
           uint32_t mode, float sampleRate)
    : ElementDispatcher(host, String("%1Gain").Arg(prefix), config, 0, 0, sampleRate, 1), mode_(mode) {
  // Without a valid range from the caller, the gains run from -144 to 10 dB.
  const value_range<float> gain = range.valid() ? range.get() : value_range<float>(-144.0f, 10.0f);
  const value_range<float> offset(-30.0f, 30.0f);
  const String dB("dB");
  // The callbacks ignore their argument and read the parameter fields, which lets the lock
  // switches below call them with a dummy 0. The offset is added in decibels: -6 dB locked with an
  // offset of 2 dB puts the right channel at -4 dB.
  auto in = [this](float) {
    inLocked_ = Lin(pInLocked_);
    inLockedRight_ = Lin(pInLocked_ + pInOffset_);
    InputTargets();
  };
  auto inLR = [this](float) {
    inLeft_ = Lin(pInLeft_);
    inRight_ = Lin(pInRight_);
    InputTargets();
  };
  auto out = [this](float) {
    outLocked_ = Lin(pOutLocked_);
    outLockedRight_ = Lin(pOutLocked_ + pOutOffset_);
    OutputTargets();
  };
  auto outLR = [this](float) {
    outLeft_ = Lin(pOutLeft_);
    outRight_ = Lin(pOutRight_);
    OutputTargets();
  };
  registerFloatParam(kInputLocked, String("Gain Input Locked"), gain, 0, &pInLocked_, in)
      .SetUnits(dB).SetUnitKind(kHostUnitDecibels);
  registerFloatParam(kInputLockedOffset, String("Gain Input Locked Offset"), offset, 0, &pInOffset_, in).SetUnits(dB);
  registerFloatParam(kInputLeft, String("Gain Input Left"), gain, 0, &pInLeft_, inLR).SetUnits(dB);
  registerFloatParam(kInputRight, String("Gain Input Right"), gain, 0, &pInRight_, inLR)
      .SetUnits(dB).SetUnitKind(kHostUnitDecibels);
  registerFloatParam(kOutputLocked, String("Gain Output Locked"), gain, 0, &pOutLocked_, out)
      .SetUnits(dB).SetUnitKind(kHostUnitDecibels);
  registerFloatParam(kOutputLockedOffset, String("Gain Output Locked Offset"), offset, 0, &pOutOffset_, out)
      .SetUnits(dB);
  registerFloatParam(kOutputLeft, String("Gain Output Left"), gain, 0, &pOutLeft_, outLR)
      .SetUnits(dB).SetUnitKind(kHostUnitDecibels);
  registerFloatParam(kOutputRight, String("Gain Output Right"), gain, 0, &pOutRight_, outLR)
      .SetUnits(dB).SetUnitKind(kHostUnitDecibels);
  registerFloatParam(kBypassGain, String("Bypass Gain"), value_range<float>(-20.0f, 10.0f), 0, &pBypass_,
                     [this](float) {
                       bypass_ = Lin(pBypass_);
                       roles_[kBypass].targetLeft = roles_[kBypass].targetRight = bypass_;
                     })
      .SetUnits(dB);
  registerBoolParam(kInputLock, String("Input Lock"), true, &inputLock_, [in](bool) { in(0); });
  registerBoolParam(kOutputLock, String("Output Lock"), true, &outputLock_, [out](bool) { out(0); });
  registerBoolParam(kAutoBypassGain, String("Auto Bypass Gain"), false, &autoBypass_).DontSerialize();
  finishParamRegistration();
  // A raised cosine sampled at half steps, rising from about 0.0006 to 0.9994. Entries i and 31 -
  // i add up to 1, so the fade is symmetric.
  for (unsigned i = 0; i < 32; ++i) fade_[i] = float((1.0 - std::cos((i + 0.5) * M_PI / 32.0)) / 2.0);
  // With seen false, the first block takes its target gain at once instead of fading from 1.
  for (Role& r : roles_) r.previousLeft = r.previousRight = 1.0f, r.seen = false;
}

Gain::~Gain() = default;

void Gain::InputTargets() {
  roles_[kInput].targetLeft = inputLock_ ? inLocked_ : inLeft_;
  roles_[kInput].targetRight = inputLock_ ? inLockedRight_ : inRight_;
}

void Gain::OutputTargets() {
  roles_[kOutput].targetLeft = outputLock_ ? outLocked_ : outLeft_;
  roles_[kOutput].targetRight = outputLock_ ? outLockedRight_ : outRight_;
}

// After a reset the next block starts directly at its target, since there is no earlier signal to
// join smoothly.
void Gain::ResetDSP() {
  for (Role& r : roles_) r.seen = false;
}

bool Gain::ProcessesIdle(unsigned) {
  // A changed gain must pass through one real block before the element may idle again, because
  // that block does the fade and stores the new previous gains.
  if (!unchanged_) return false;
  const unsigned count = GetNumChannels();
  if ((count != 1 && count != 2) || mode_ > kBypass) return true;
  const Role& r = roles_[mode_];
  const float right = mode_ == kBypass ? r.targetLeft : r.targetRight;
  const float previousRight = mode_ == kBypass ? r.previousLeft : r.previousRight;
  // A block stores the targets as the previous gains: they must be those
  // already, the right one too when it is not heard.
  return r.seen && r.targetLeft == 1.0f && r.previousLeft == 1.0f && right == previousRight &&
         (count == 1 || right == 1.0f);
}

void Gain::ProcessDSP(unsigned n, float** channels) {
  const unsigned count = GetNumChannels();
  unchanged_ = true;
  if ((count != 1 && count != 2) || mode_ > kBypass) return;
  Role& r = roles_[mode_];
  const float target[2] = {r.targetLeft, mode_ == kBypass ? r.targetLeft : r.targetRight};
  float* previous[2] = {&r.previousLeft, mode_ == kBypass ? &r.previousLeft : &r.previousRight};
  // Copied before the targets are stored; in bypass mode both pointers name the same field.
  const float prev[2] = {*previous[0], *previous[1]};
  const bool fade = r.seen && (!(target[0] == prev[0]) || (count == 2 && !(target[1] == prev[1])));
  *previous[0] = target[0];
  *previous[1] = target[1];
  r.seen = true;
  for (unsigned c = 0; c < count; ++c) unchanged_ = unchanged_ && !fade && target[c] == 1.0f;
  for (unsigned c = 0; c < count; ++c) {
    float* x = channels[c];
    unsigned start = 0;
    if (fade) {
      // From gain 1.0 to 0.5 the step is -0.5: the first sample is scaled by about 0.9997, the
      // 32nd by about 0.5003, and the rest of the block by 0.5.
      const float step = target[c] - prev[c];
      if (n >= 32) {
        for (unsigned i = 0; i < 32; ++i) x[i] *= prev[c] + step * fade_[i];
        start = 32;
      } else {
        // A block shorter than 32 samples fades linearly over its whole length. With n = 16 the
        // last factor has covered 15/16 of the step, and the next block begins at the target.
        for (unsigned i = 0; i < n; ++i) x[i] *= prev[c] + step * float(i) / float(n);
        start = n;
      }
    }
    // Unit gain leaves every sample as it is.
    if (target[c] == 1.0f) continue;
    for (unsigned i = start; i < n; ++i) x[i] *= target[c];
  }
}

}  // namespace Gain
}  // namespace DSP
