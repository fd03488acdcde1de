#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Trackable.h"
#include "dsp/kernels/DelayLine.h"
#include "dsp/chain/DSPSetDescription.h"
#include "dsp/meters/SimpleLevelMeter.h"
#include "dsp/modules/AutoGain.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {

class ElementChainManager;
class CompositeElement;

// Circulates for the composite's life and copies the processing side's
// bypass transition state to the UI side.
class BypassCrossfadeSyncCommand : public DSPCommand {
 public:
  explicit BypassCrossfadeSyncCommand(CompositeElement* composite) : composite_(composite) {}
  bool ExecuteDSP() override;
  bool ExecuteUI() override;

 private:
  CompositeElement* composite_;
  bool state_ = false;
};

// One module of a DSP set: children made by the registry, run one after the
// other in place, chosen child parameters exposed under the module's own
// names, and the standard module controls.
class CompositeElement : public ElementDispatcher, public Trackable {
 public:
  struct ChildEntry {
    std::shared_ptr<Element> element;
    bool HasBypass = false;
    checked_value<unsigned> BypassParamIndex;
  };

  // A child whose constructor makes no element is left out.
  CompositeElement(ElementHost* host, ChannelConfig config, const ElementDescription& description,
                   ElementChainManager* chain, float sampleRate);
  // Wraps an existing element (a hosted plug-in); its parameters are not
  // exposed.
  CompositeElement(const std::shared_ptr<Element>& element, const ElementDescription& description);
  ~CompositeElement() override;
  // Whether the composite of that description sizes itself by the chain
  // manager it is given (whose elements must then be those of its own
  // configuration when it is made).
  static bool UsesChainWhenMade(const ElementDescription& description);

  bool SupportsAudioConfigurationChange() const override;
  bool IsActive(ElementThreadID thread) const noexcept override;
  // The union of the children's meters; a later child's meter replaces an
  // earlier one of the same name.
  MeterResultDelegateMap GetMeterResultDelegates() const override;
  unsigned GetExtraBytesSize() override;
  void GetDefaultExtraBytes(uint8_t* buffer) override;
  unsigned GetDefaultExtraBytesSize() override;
  void GetExtraBytes(uint8_t* buffer) override;
  void SetExtraBytes(const uint8_t* buffer, unsigned size) override;
  // The module's settings version, and the reading of an older record
  // (its description's upgrade).
  unsigned GetParamVersion() const override { return description_.Upgrade.version; }
  void UpgradeParamData(ElementParamData& data) override;
  boost::optional<String> GetNumBandsParamName() const override;
  boost::optional<String> GetCrossoverParamName(unsigned index) const override;
  uintptr_t OnBeforeBypassMix(unsigned frames, float** channels) override;
  void OnDryPathReady(unsigned frames, float** dry, uintptr_t word) override;
  // The auto gain measures the children's output against the dry path even
  // while bypassed.
  bool RestsWhileBypassed() const override { return !autoGainEnable_; }
  bool NeedsDryPath() const override { return autoGain_ && !IsResting(); }

  const std::map<String, ChildEntry>& GetChildren() const { return children_; }
  bool HasChild(const String& name) const { return children_.count(name) != 0; }
  bool HasAutoGain() const { return description_.HasAutoGain.valid() && description_.HasAutoGain.get(); }
  bool IsPluginElement() const {
    return description_.IsPluginElement.valid() && description_.IsPluginElement.get();
  }
  const String& GetPluginIdentity() const { return description_.PluginIdentity; }
  const ElementDescription& GetDescription() const { return description_; }
  void SetCompositeGlobalBypass(ElementThreadID thread, bool value);
  bool GetCompositeGlobalBypass(ElementThreadID thread) const;
  void SetPresetChangingBypass(ElementThreadID thread, bool value);
  bool GetPresetChangingBypass(ElementThreadID thread) const;
  bool IsBypassTransitioning(ElementThreadID thread) const;
  // Input capture: the delayed dry copy that the bypass crossfades to.
  void EnableInputCapture(bool on) { SetBypassCrossfadeEnabled(on); }
  AutoGainElement* GetAutoGainElement() const { return autoGain_.get(); }

  // Band settings of a multiband child, by composite parameter name; "aux"
  // chooses the settings whose names contain "Aux".
  std::map<String, ParamValue> CaptureBandParams(ElementThreadID thread, unsigned band, bool aux) const;
  void ApplyBandParams(ElementThreadID thread, unsigned sourceBand, unsigned targetBand,
                       const std::map<String, ParamValue>& captured, bool aux);
  void CopyBandParams(ElementThreadID thread, unsigned sourceBand, unsigned targetBand);

 public:
  // UI: after the children's and its own values, takes over the values the
  // children changed themselves in parameters it binds to as they are.
  void PollParamChanges() override;

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  bool ReadsBlockOnly() const override { return childrenOnlyRead_; }
  // Every child that runs would repeat its last block.
  bool ProcessesIdle(unsigned frames) override;
  // Not while it measures or scales the block itself (unless it rests), and
  // only with children that do. Its input delays follow the chain's
  // latency, which is asked again before each repeat.
  bool IdleAnswersFollowNotedChanges() const override;
  bool IdleAnswersStillHold() override;
  void OnAudioConfigurationChanged() override;
  // UI, each idle turn: as PollParamChanges, the children's own changes.
  void OnAfterUpdateUI() override;

 private:
  friend class BypassCrossfadeSyncCommand;
  void AddChild(const String& name, const std::shared_ptr<Element>& element);
  void RegisterChildParams(ElementDispatcher* child, const ElementDescription::Child& description);
  void RegisterStandardParams();
  void Finish();
  // Whether the child runs in a block with these bypass values.
  bool ChildRuns(const ChildEntry& entry, bool bypass, bool globalBypass, bool presetBypass) const;
  bool SideValue(ElementThreadID thread, const checked_value<unsigned>& index, bool dspValue) const;
  void OnBypassChanged(bool value);
  void OnAutoGainEnableChanged(bool value);
  void SetMetersBypass(bool value);
  std::vector<Element*> ChildElements() const;
  // Calls visit(child description, band layout, band processor) for every
  // multiband child whose band processor has a band-parameter layout.
  void ForEachBandLayout(const std::function<void(const ElementDescription::Child&, const MultibandParamMapper&,
                                                  const ElementDispatcher&)>& visit) const;

  // A float parameter bound to a child's parameter as it is (no inversion):
  // the child's own changes to it are followed (AdoptChildrenOwnChanges).
  struct FollowedBinding {
    unsigned index;
    ElementDispatcher* child;
    unsigned childIndex;
    value_range<float> range;  // this parameter's
  };
  void AdoptChildrenOwnChanges();

  ElementDescription description_;
  std::vector<FollowedBinding> followed_;
  std::map<String, bool> boolValues_;
  std::map<String, float> floatValues_;
  std::map<String, unsigned> enumValues_;
  std::map<String, std::map<String, std::vector<String>>> enumCaptions_;
  std::map<String, std::map<String, std::vector<const char*>>> enumCaptionPointers_;
  std::map<String, ChildEntry> children_;
  std::map<String, std::function<unsigned(unsigned)>> enumValueMaps_;
  std::map<String, EnumParamConfig> enumDescriptions_;
  bool bypass_ = false;
  bool compositeGlobalBypass_ = false;
  bool soloMute_ = false;
  bool solo_ = false;
  bool autoGainEnable_ = false;
  bool uiTransitionState_ = false;
  bool presetChangingBypass_ = false;
  unsigned paramCount_ = 0;
  std::unique_ptr<AutoGainElement> autoGain_;
  ElementChainManager* chain_ = nullptr;
  unsigned chainLatency_ = 0;
  // The chain's module block count when its latency was last found to be
  // chainLatency_ (held), for a repeat to take it as standing.
  uint64_t latencyCheckedAt_ = 0;
  bool latencyHeld_ = false;
  checked_value<unsigned> bypassIndex_;
  checked_value<unsigned> soloMuteIndex_;
  unsigned globalBypassIndex_ = 0;
  unsigned presetChangingBypassIndex_ = 0;
  std::vector<std::unique_ptr<DelayLine>> inputDelays_;
  std::vector<std::vector<float>> inputCopy_;
  std::vector<float*> inputCopyTable_;
  std::vector<Element*> childElements_;
  // The children in the description's order, as the block runs them; a
  // meter (a simple level meter or a level meter) only reads the samples.
  struct RunEntry {
    const ChildEntry* entry;
    ElementImpl* impl;
    bool readsOnly;
  };
  std::vector<RunEntry> runOrder_;
  // The children table's entries in its (name) order, for the per-block sums.
  std::vector<const ChildEntry*> nameOrder_;
  // The last block: every child that ran left its samples as they came.
  bool childrenOnlyRead_ = false;
  // Every child is a meter, which reads the samples and writes none.
  bool childrenOnlyMeter_ = false;
  // Audio: the input meter's children read the block itself, not a delayed
  // copy.
  bool MetersReadInPlace() const;
  SimpleLevelMeter* preMeter_ = nullptr;
};

}  // namespace DSP
