#pragma once

#include <memory>

#include "TsBase/Util/Trackable.h"
#include "dsp/meters/SimpleLevelMeter.h"
#include "dsp/modules/AutoGain.h"
#include "dsp/element/TavroElement.h"

namespace DSP {

// Base of the modules written as one class: "Solo", "Solo Mute" and
// "Auto Gain Enable" after the subclass's own n parameters, then the three
// bypasses; an auto gain element for the level-matched bypass and level
// meters before and after the module, in step with each other.
class TavroChainElement : public TavroElement, public Trackable {
 public:
  TavroChainElement(ElementHost* host, const String& name, ChannelConfig config, unsigned ownParamCount,
                    unsigned auxInputs, unsigned auxOutputs, unsigned buses, float sampleRate);
  ~TavroChainElement() override;

  bool IsActive(ElementThreadID thread) const noexcept override;
  uintptr_t OnBeforeBypassMix(unsigned frames, float** channels) override;
  void OnDryPathReady(unsigned frames, float** dry, uintptr_t word) override;
  // The auto gain measures every block against the dry path.
  bool NeedsDryPath() const override { return true; }

  void ProcessPreElementMeter(unsigned frames, float** channels);
  void ProcessPostElementMeter(unsigned frames, float** channels);
  void ReservePreMeterDelay();
  void SetMetersBypass(bool bypassed);
  SimpleLevelMeter* GetPreElementMeter() const { return preMeter_.get(); }
  SimpleLevelMeter* GetPostElementMeter() const { return postMeter_.get(); }
  AutoGainElement* GetAutoGainElement() const { return autoGain_.get(); }
  bool GetAutoGainEnable(ElementThreadID thread) const { return GetBoolParam(thread, ownParamCount_ + 2); }
  unsigned GetChainParamIndex(unsigned i) const { return ownParamCount_ + i; }
  void EnableInputCapture(bool on) { SetBypassCrossfadeEnabled(on); }

 protected:
  void ResetDSP() override;
  void OnBypassChanged(bool bypassed) override;
  void OnAutoGainEnableChanged(bool enabled);

 private:
  unsigned ownParamCount_;
  bool solo_ = false;
  bool soloMute_ = false;
  bool autoGainEnable_ = false;
  std::unique_ptr<AutoGainElement> autoGain_;
  std::unique_ptr<SimpleLevelMeter> preMeter_;
  std::unique_ptr<SimpleLevelMeter> postMeter_;
};

// The element name of a module identifier of presets; empty when unknown.
String ElementNameForModuleID(const String& moduleID);

}  // namespace DSP
