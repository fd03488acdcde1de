#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <boost/any.hpp>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"
#include "TsBase/Util/StreamSync.h"
#include "dsp/chain/CompositeElement.h"
#include "dsp/chain/DSPRegistry.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/chain/DSPSetDescription.h"
#include "dsp/chain/PresetDSPInterface.h"
#include "dsp/chain/RetiredGenerations.h"
#include "dsp/chain/SerialChainController.h"
#include "dsp/chain/TavroElementChainManager.h"
#include "controller/Param.h"

namespace DSP {

namespace GlobalBase {
class GlobalBase;
}

class AutoDSPSet;

// A change of the audio configuration made in pieces on the UI thread, so
// that no single call holds the thread long: each Step before the last
// makes one element of the new configuration aside, with the set standing
// as it is; the last Step runs SetAudioConfiguration, which takes the
// elements made aside in place of making them. A change dropped before its
// last Step leaves the set as it was. It must not outlive its set.
class AudioConfigurationChange {
 public:
  ~AudioConfigurationChange();
  AudioConfigurationChange(const AudioConfigurationChange&) = delete;
  AudioConfigurationChange& operator=(const AudioConfigurationChange&) = delete;

  // True once the set stands in the new configuration; later calls do
  // nothing.
  bool Step();
  bool IsFinished() const { return finished_; }
  float GetSampleRate() const { return sampleRate_; }
  ChannelConfig GetChannelConfig() const { return config_; }
  // The elements still to be made aside.
  size_t GetPendingPieces() const { return pieces_.size() - next_; }

 private:
  friend class AutoDSPSet;
  struct Piece {
    String name;
    // The chain manager the element was made with; null for chain elements.
    ElementChainManager* chain;
    std::function<std::shared_ptr<Element>()> make;
  };
  struct Prepared {
    std::shared_ptr<Element> element;
    ElementChainManager* chain;
  };
  AudioConfigurationChange(AutoDSPSet& set, float sampleRate, ChannelConfig config);

  AutoDSPSet& set_;
  float sampleRate_;
  ChannelConfig config_;
  std::vector<Piece> pieces_;
  size_t next_ = 0;
  std::map<String, Prepared> prepared_;
  bool finished_ = false;
};

// A DSP set built from its description: one composite per description, the
// chain manager "ElementChain" and the serial chain controller; rebuilt for
// every audio configuration with the chain order kept.
class AutoDSPSet : public DSPSetImpl, public Trackable {
 public:
  AutoDSPSet(ElementHost* host, DSPRegistry* registry, std::vector<ElementDescription> descriptions,
             int maximumLane);
  ~AutoDSPSet() override;

  void SetAudioConfiguration(float sampleRate, ChannelConfig config) override;

  // Begins a change to that configuration in pieces (AudioConfigurationChange).
  std::unique_ptr<AudioConfigurationChange> BeginAudioConfiguration(float sampleRate, ChannelConfig config);

  Preset::PresetMetadataBase* GetPresetMetadata() override { return presetMetadata_.get(); }
  std::shared_ptr<Element> GetElement(const String& name) override;

  virtual void SetChainOrder(const std::vector<String>& names);
  virtual void SetMeteringEnabled(bool enabled);
  virtual SerialChainController* GetSerialChainController() { return controller_.get(); }
  virtual Element* GetElementPointer(const String& name) { return GetElement(name).get(); }
  // What widgets bound to the current generation reach: whoever binds them
  // for longer than the generation stands keeps a copy. The element maps
  // lead (kRetainedElementMaps of them).
  virtual std::vector<boost::any> CollectRetainedObjects();
  static constexpr size_t kRetainedElementMaps = 2;
  // A hold of the standing generation: what a configuration change replaces
  // of it (the elements it makes anew, the maps, links and controllers)
  // lives until the last hold goes. Whatever shows those objects across a
  // change holds one; the set itself keeps none. UI thread.
  Generation::Hold HoldGeneration() const { return generations_.Hold(); }
  // Frees the replaced generations that no one holds (a change does it
  // too, before it makes anything). UI thread, or the thread that changes
  // the configuration while no block runs.
  virtual void ReleaseRetiredGeneration() { generations_.Reclaim(); }
  virtual bool HasRetiredGeneration() const { return generations_.Count() > 0; }
  // Runs when a change has freed the generation it replaced, before it makes
  // anything new (to hand its pages back where no block waits, so that what
  // is made untouched is not resident).
  void SetReplacedGenerationFreed(std::function<void()> freed) { replacedGenerationFreed_ = std::move(freed); }
  virtual void OnChainElementsCreated(ChannelConfig, float) {}
  virtual void UpdatePresetInterface(ChannelConfig config, float sampleRate);
  // A new object each call; the set owns what it keeps of it.
  virtual Preset::PresetMetadataBase* CreatePresetMetadata() { return nullptr; }

  void AddElementToChain(ElementThreadID thread, const std::shared_ptr<ElementImpl>& element);
  void ForgetElement(ElementThreadID thread, const String& name);
  String GetUniqueElementName(const String& base) const;
  void SetPresetChangingBypass(ElementThreadID thread, bool value);
  void SetGlobalBypassAll(ElementThreadID thread, bool value);
  bool IsChainBypassChanging();
  const std::vector<ElementDescription>& GetDescriptions() const { return descriptions_; }
  // The registry the composites' children are made from.
  DSPRegistry* GetRegistry() const { return registry_; }
  float GetSampleRate() const { return sampleRate_; }
  ChannelConfig GetChannelConfig() const { return config_; }
  ElementHost* GetElementHost() const { return GetHost(); }
  // The synchronised streams of the set's consumers (UI).
  StreamSync::StreamSyncClient* GetStreamSyncClient() const { return streamSync_.get(); }
  const ElementMap& GetChainElements() const { return chainElements_; }
  std::shared_ptr<TavroElementChainManager> GetChainManager() const { return chainManager_; }
  bool IsMeteringEnabled() const { return meteringEnabled_; }
  // The element table that presets read and write; made at the first update.
  Preset::OstrelPresetDSPSetInterface* GetPresetDSPInterface() override { return presetInterface_.get(); }

  // The child "Global" of the composite "Global", or null.
  GlobalBase::GlobalBase* GlobalChild();

  Signal<void>& SerialChainControllerCreated() { return serialChainControllerCreated_; }

 protected:
  // The elements a change to this configuration makes anew, in the order
  // SetAudioConfiguration makes them: the chain composites, then what
  // PrepareChainElements adds, then the pre- and post-chain composites.
  void CollectConfigurationPieces(AudioConfigurationChange& change);
  // Adds the elements that OnChainElementsCreated makes (AddConfigurationPiece).
  virtual void PrepareChainElements(AudioConfigurationChange&) {}
  void AddConfigurationPiece(AudioConfigurationChange& change, const String& name,
                             std::function<std::shared_ptr<Element>()> make);
  // While a change installs itself: the element it made aside under the name
  // (with that chain manager), handed over once; otherwise empty.
  std::shared_ptr<Element> TakePreparedElement(const String& name, ElementChainManager* chain = nullptr);

  // Moves into the generation every reference the set holds to the
  // elements a change makes anew (the maps, the chain manager's pool, the
  // preset tables), announcing each as removed. An override adds what
  // points into those elements after them.
  virtual void ReleaseReplacedElements(std::vector<boost::any>& generation);

  // Stores the element in the chain-element map under the name, replacing
  // what it held, and announces it: ElementAdded, the persistent parameters,
  // ElementRegistered.
  void PutChainElement(const String& name, const std::shared_ptr<Element>& element);

  // Solo and mute rule: soloing a module mutes the others that take part;
  // un-soloing the last soloed module unmutes them all.
  void setupSoloMuteControllers();
  void onSoloChanged(bool value, const String& name);
  void applySoloMute(const String& entry, Controller::BoolParam* control, const String& soloed, bool value);
  bool TakesPart(const String& name) const;
  void ConnectSolo(const String& name, Element* element);

 private:
  // A hosted plug-in in the chain has its state block filed under the preset
  // category "Plugin" (when the set's presets have that category), whichever
  // way it came: added by the user, with a project, a preset or an undo.
  void FileHostedState(const String& name, Element* element);
  void MakeChainManager();
  void MakeComposite(ElementDescription& description, bool inChain);
  void FillConstructors(ElementDescription& description);
  Signal<void> serialChainControllerCreated_;
  std::unique_ptr<Preset::PresetMetadataBase> presetMetadata_;
  std::unique_ptr<Preset::OstrelPresetDSPSetInterface> presetInterface_;
  DSPRegistry* registry_;
  std::vector<ElementDescription> descriptions_;
  int maximumLane_;
  std::vector<ElementDescription*> preChain_;
  std::vector<ElementDescription*> postChain_;
  std::unique_ptr<StreamSync::StreamSyncClient> streamSync_;
  std::shared_ptr<TavroElementChainManager> chainManager_;
  std::unique_ptr<SerialChainController> controller_;
  ElementMap chainElements_;
  bool meteringEnabled_ = false;
  RetiredGenerations generations_;
  std::function<void()> replacedGenerationFreed_;
  float sampleRate_ = 0.0f;
  ChannelConfig config_ = kChannelConfigStereo;
  friend class AudioConfigurationChange;
  // The change whose last Step is running, or null.
  AudioConfigurationChange* installing_ = nullptr;
};

}  // namespace DSP
