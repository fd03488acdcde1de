/*
 * Declares the fade element, the param type that holds a sample range, and the command that
 * carries a changed range to the DSP fields. Each range therefore exists twice, in a param for
 * editing and saving and in a plain field for processing.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Trackable.h"
#include "controller/Param.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace FadeInOut {

// Both bounds are inclusive, so a fade spans max - min + 1 samples.
typedef value_range<long long> SampleRange;

// A range of transport sample positions; every set emits the change signal.
class FadeRangeParam : public Controller::Param<SampleRange> {
 public:
  // Min above max marks the range as empty, which ProcessDSP treats as no fade.
  FadeRangeParam() : range_(1, 0) {}
  void set(const SampleRange& value) override {
    // Stored before the signal fires, so a listener that calls get() sees the new value.
    range_ = value;
    valueChanged(range_);
  }
  SampleRange get() const override { return range_; }

 private:
  SampleRange range_;
};

class FadeInOut;

class SetFadeParamCommand : public DSPCommand {
 public:
  // An unset checked_value means that range stays unchanged. The element is held by plain pointer
  // and is not owned.
  SetFadeParamCommand(FadeInOut* element, checked_value<SampleRange> fadeIn, checked_value<SampleRange> fadeOut)
      : element_(element), fadeIn_(fadeIn), fadeOut_(fadeOut) {}
  bool ExecuteDSP() override;
  bool ExecuteUI() override { return false; }

 private:
  FadeInOut* element_;
  checked_value<SampleRange> fadeIn_;
  checked_value<SampleRange> fadeOut_;
};

// Silence before the fade-in, the fade curves, silence after the fade-out,
// all at absolute transport positions.
class FadeInOut : public ElementDispatcher, public Trackable {
 public:
  enum ParamIndex : unsigned { kFadeInType = 0, kFadeOutType = 1 };
  enum Curve : unsigned { kLog = 0, kLinear, kCosine, kEqualPower };
  // Four bytes of leading word plus four 8-byte bounds; must stay in step with WriteState.
  static constexpr unsigned kExtraStateSize = 36;

  FadeInOut(ElementHost* host, ChannelConfig config, float sampleRate);
  ~FadeInOut() override;

  FadeRangeParam* getFadeInRangeParam() { return fadeInParam_.get(); }
  FadeRangeParam* getFadeOutRangeParam() { return fadeOutParam_.get(); }

  bool SupportsAudioConfigurationChange() const override { return true; }
  unsigned GetExtraBytesSize() override { return kExtraStateSize; }
  void GetDefaultExtraBytes(uint8_t* buffer) override;
  void GetExtraBytes(uint8_t* buffer) override;
  void SetExtraBytes(const uint8_t* buffer, unsigned size) override;

  // g(x) of a curve type, x in [0, 1].
  static double CurveGain(unsigned type, double x);

 protected:
  // Makes the next processed block start from the host's position, even when the transport is
  // stopped.
  void ResetDSP() override { positionValid_ = false; }
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  friend class SetFadeParamCommand;
  void FillGains(unsigned n, long long first, const SampleRange& r, bool fadeOut, unsigned type);

  // Processing copies, written by SetFadeParamCommand::ExecuteDSP.
  SampleRange fadeIn_{1, 0};
  SampleRange fadeOut_{1, 0};
  // Per-sample gains of the current fade, sized in the constructor and reused by both fades in a
  // block.
  std::vector<float> gains_;
  std::unique_ptr<FadeRangeParam> fadeInParam_;
  std::unique_ptr<FadeRangeParam> fadeOutParam_;
  unsigned fadeInType_ = kEqualPower;
  unsigned fadeOutType_ = kEqualPower;
  // The sample after the last processed block; meaningful while positionValid_ is true.
  long long position_ = 0;
  bool positionValid_ = false;
};

}  // namespace FadeInOut
}  // namespace DSP
