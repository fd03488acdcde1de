#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "PluginCore/HostParamSet.h"
#include "PluginCore/Plugin.h"
#include "PluginCore/PluginDSPSet.h"
#include "PluginCore/PresetHubRenewal.h"
#include "PluginCore/Transform.h"
#include "dsp/element/ElementImpl.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "dsp/kernels/DataTail.h"
#include "dsp/kernels/DelayLine.h"
#include "dsp/blocks/IIRDesign.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/chain/DSPRegistry.h"
#include "dsp/chain/DSPSetDescription.h"
#include "dsp/chain/TavroDSPSet.h"
#include "plugin-shell/TransformOptions.h"

namespace Preset {
class PluginPresetFileFactory;
class TavroPluginPresetHub;
}  // namespace Preset

namespace DSP {

// What the plug-in object sees of a product DSP set: the elements of the set
// and its chain entries by name. Made anew after each audio-configuration
// change, while no block runs.
class PluginSetView : public PluginDSPSet {
 public:
  const ElementMap& GetElements() const override { return elements_; }
  std::vector<std::shared_ptr<const void>> ShareElements() const override;
  void ApplyPendingChanges() override;
  unsigned Idle() override;
  DSPSetBase* GetUnderlyingSet() const override { return set_; }

  void Refresh(AutoDSPSet* set);
  using PluginDSPSet::Refresh;
  // Whether the element is an entry of the set's chain (its latency counts
  // through the chain element).
  bool IsChainEntry(const ElementDispatcher* element) const;
  // How often Idle ran (UI thread).
  uint64_t GetIdleCount() const { return idleCount_; }

 private:
  AutoDSPSet* set_ = nullptr;
  uint64_t idleCount_ = 0;
  ElementMap elements_;
  std::vector<ElementDispatcher*> chainEntries_;
};

// The base of every plug-in transform: the host parameter set and its list
// files, the preset objects (made by the derived transform), the preset-
// changing bypass flag and the split of each block into three steps.
class StudioTransformBase : public Object, public TransformBase {
 public:
  StudioTransformBase(Plugin* plugin, uint32_t bufferMilliseconds);
  ~StudioTransformBase() override;

  // Made once by the plug-in right after the transform (the file factory,
  // then the hub).
  virtual void createPresetObjects();
  ParamSetBase& getParamSet() override { return *paramSet_; }
  virtual int32_t getLatency() const { return latencySamples_; }
  bool getPresetChangingBypass() override { return presetChangingBypass_; }
  void setPresetChangingBypass(bool flag) override { presetChangingBypass_ = flag; }
  void initialize() override { initializedSignal_(); }
  bool willSaveState() override {
    willSaveStateSignal_();
    return true;
  }
  void idle(unsigned result) override;
  void finishConstruction() override { createPresetObjects(); }
  // Frees the hubs that changes replaced, which an editor may still show;
  // UI thread, once no editor is stale.
  void releaseRetiredPresetHub();

  Preset::PluginPresetFileFactory* getPresetFileFactory() const { return presetFileFactory_.get(); }
  Preset::TavroPluginPresetHub* getPresetHub() const { return presetHubs_.current(); }
  // How many replaced hubs are still kept for an editor that shows one.
  size_t getRetiredPresetHubCount() const { return presetHubs_.retiredCount(); }
  void setParamListFiles(const std::vector<String>& files) { paramListFiles_ = files; }
  void setParamListFile(const String& file) { paramListFiles_ = {file}; }
  const std::vector<String>& getParamListFiles() const { return paramListFiles_; }
  ParamSetImpl& getParamSetImpl() { return *paramSet_; }
  uint32_t getBufferMilliseconds() const { return bufferMilliseconds_; }
  int32_t getDelayLengthSamples() const { return delayLengthSamples_; }
  const std::vector<std::shared_ptr<DelayLine>>& getDelayLines() const { return delayLines_; }
  const MultichannelBuffer& getDelayBuffer() const { return *delayBuffer_; }

  Signal<void>& willSaveStateSignal() { return willSaveStateSignal_; }
  Signal<void>& initializedSignal() { return initializedSignal_; }
  Signal<void>& audioConfigurationChangedSignal() { return audioConfigurationChangedSignal_; }

 protected:
  void onAudioConfigurationChanged(int32_t channelConfig, float sampleRate) override;
  void processBlock(uint32_t frames, float** channels) override;
  virtual void preProcess(uint32_t /*frames*/, float** /*channels*/) {}
  virtual void postProcess(uint32_t /*frames*/, float** /*channels*/) {}
  virtual void processChain(uint32_t frames, float** channels) = 0;
  virtual Preset::PluginPresetFileFactory* createPresetFileFactory() = 0;
  virtual Preset::TavroPluginPresetHub* createPresetHub() = 0;
  // The set's own configuration step (the product layer's).
  virtual void configureDSPSet(ChannelConfig config, float sampleRate) = 0;

  Plugin& plugin() const { return *getPlugin(); }

 private:
  void LoadParamLists();

  Signal<void> willSaveStateSignal_;
  Signal<void> initializedSignal_;
  Signal<void> audioConfigurationChangedSignal_;
  std::unique_ptr<Preset::PluginPresetFileFactory> presetFileFactory_;
  std::unique_ptr<ParamSetImpl> paramSet_;
  Preset::PresetHubRenewal<Preset::TavroPluginPresetHub> presetHubs_;
  std::array<DataTail, 2> historyTails_;
  std::unique_ptr<MultichannelBuffer> delayBuffer_;
  std::vector<std::shared_ptr<DelayLine>> delayLines_;
  int32_t latencySamples_ = 0;
  int32_t delayLengthSamples_ = 0;
  bool presetChangingBypass_ = false;
  uint32_t bufferMilliseconds_;
  std::vector<String> paramListFiles_;
};

// The product-family layer: the element registry, the DSP set description
// of this plug-in's elements, the DSP set itself and the fixed processing
// order of its elements.
class OstrelTransform : public StudioTransformBase {
 public:
  OstrelTransform(Plugin* plugin, TransformOptions options);
  ~OstrelTransform() override;

  PluginDSPSet& getDSPSet() override { return view_; }
  bool includesElementLatency(unsigned side, ElementDispatcher& element) override;
  void initialize() override;
  // Writes the spectrum's snapshot files; whether they were written.
  bool willSaveState() override;
  void didLoadState() override;
  // On the main thread the editor was closed before the change and opens
  // on the new set: the replaced generation went before the new one was
  // made (configureDSPSet). Off it, an open editor holds what it shows and
  // the next UI idle frees the rest.
  void didChangeAudioConfiguration() override;
  void idle(unsigned result) override;
  void setPresetChangingBypass(bool flag) override;

  TavroDSPSet* getProductDSPSet() const { return dspSet_.get(); }
  const std::vector<ElementDescription>& getElementDescriptions() const { return elementDescriptions_; }
  const TransformOptions& getOptions() const { return options_; }
  // The plug-in's own processing test: a call runs or began lately.
  bool isPluginProcessing() const { return plugin().IsProcessing(); }
  Util::FilePath getDefaultPresetPath() const;
  // The element names in the order the transform runs them each block.
  virtual std::vector<String> getProcessingOrder() const;

 protected:
  // Makes the DSP set (createDSPSet) and applies the plug-in's current audio
  // configuration to it.
  void buildDSPSet();
  virtual TavroDSPSet* createDSPSet() = 0;
  void configureDSPSet(ChannelConfig config, float sampleRate) override;
  // Lets go of every element of the set a derived transform holds, found
  // again after the configuration: configureDSPSet calls it before the set
  // is configured, so that what the change replaces can go before its
  // successors are made.
  virtual void dropElements() {}
  void preProcess(uint32_t frames, float** channels) override;
  void processChain(uint32_t frames, float** channels) override;

  std::shared_ptr<DSPRegistry> registry_ = std::make_shared<DSPRegistry>();
  std::vector<ElementDescription> elementDescriptions_;
  // The elements before the chain, the chain and the elements after it, in
  // the order of the description; found again after each configuration.
  std::vector<Element*> headElements_;
  Element* chainElement_ = nullptr;
  std::vector<Element*> tailElements_;
  // The head elements, the chain and the tail elements in processing order.
  std::vector<SeriesEntry> series_;
  Element* globalElement_ = nullptr;
  // The global element's core, when it has one.
  ElementImpl* globalImpl_ = nullptr;

 private:
  TransformOptions options_;
  std::unique_ptr<IIRDesignSet> iirDesignSet_;
  FirSet firSet_;
  std::shared_ptr<Meter::SpectrumMeter::Spectrum> spectrum_;
  std::shared_ptr<Shared::Exciter::ExciterMemoryCache> exciterMemoryCache_;
  std::unique_ptr<TavroDSPSet> dspSet_;
  PluginSetView view_;
};

// The product layer: the host's state chunk checked against the identity
// record, and the restore of states older than the current version.
class TavroTransform : public OstrelTransform {
 public:
  TavroTransform(Plugin* plugin, TransformOptions options) : OstrelTransform(plugin, std::move(options)) {}

  // The word is the chunk's size in bytes: a byte count that reaches past it
  // is refused, as are a foreign identifier and a version at or above the
  // current one.
  bool restoreStateChunk(uint32_t word, const PluginStateChunk* chunk) override;
  // An older state's text, read as the current form is.
  bool restoreStateFromBytes(uint64_t size, const uint8_t* bytes, uint32_t version) override;
  // Refuses what acceptsState refuses; a state the host restores cancels a
  // "Default.xml" that waits to be applied.
  bool willLoadState(const std::vector<ElementParamData>& records) override;

  bool isDefaultPresetPending() const { return defaultPending_; }

 protected:
  virtual bool acceptsState(const std::vector<ElementParamData>& /*records*/) { return true; }
  // Gives a hub just made the user's "Default.xml": to be applied only in a
  // fresh instance, before any state restore; a hub made later reads it
  // without applying it, unless the first one never got to apply it.
  void offerDefaultPreset(Preset::TavroPluginPresetHub& hub);

 private:
  bool defaultOffered_ = false;
  bool defaultPending_ = false;
  ScopedConnection defaultApplied_;
};

}  // namespace DSP
