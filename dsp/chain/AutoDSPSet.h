#pragma once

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
#include "dsp/chain/SerialChainController.h"
#include "dsp/chain/TavroElementChainManager.h"
#include "controller/Param.h"

namespace DSP {

namespace GlobalBase {
class GlobalBase;
}

// A DSP set built from its description: one composite per description, the
// chain manager "ElementChain" and the serial chain controller; rebuilt for
// every audio configuration with the chain order kept.
class AutoDSPSet : public DSPSetImpl, public Trackable {
 public:
  AutoDSPSet(ElementHost* host, DSPRegistry* registry, std::vector<ElementDescription> descriptions,
             int maximumLane);
  ~AutoDSPSet() override;

  void SetAudioConfiguration(float sampleRate, ChannelConfig config) override;
  Preset::PresetMetadataBase* GetPresetMetadata() override { return presetMetadata_.get(); }
  std::shared_ptr<Element> GetElement(const String& name) override;

  virtual void SetChainOrder(const std::vector<String>& names);
  virtual void SetMeteringEnabled(bool enabled);
  virtual SerialChainController* GetSerialChainController() { return controller_.get(); }
  virtual Element* GetElementPointer(const String& name) { return GetElement(name).get(); }
  virtual std::vector<boost::any> CollectRetainedObjects();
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
  float sampleRate_ = 0.0f;
  ChannelConfig config_ = kChannelConfigStereo;
};

}  // namespace DSP
