#pragma once

#include <memory>
#include <vector>

#include <boost/any.hpp>

#include "controller/KeyValueCoding.h"
#include "controller/OrderingConstraint.h"
#include "dsp/chain/BandGroups.h"
#include "dsp/chain/CrossoverConstraint.h"
#include "math/scales/FreqScale.h"
#include "dsp/chain/TavroDSPSet.h"
#include "plugin-shell/PluginPresets.h"

namespace DSP {

class TavroChainElement;

// The product set of a single-module plug-in: its preset metadata comes from
// the module's name table. The equalizer, maximizer and dynamic EQ sets are
// this alone.
class ModuleDSPSet : public TavroDSPSet {
 public:
  ModuleDSPSet(ElementHost* host, DSPRegistry* registry, std::vector<ElementDescription> descriptions,
               int maximumLane, Preset::PresetNameTable table);
  Preset::PresetMetadataBase* CreatePresetMetadata() override;

 private:
  Preset::PresetNameTable table_;
};

// The crossover family (dynamics, stereo imager, exciter): the module's
// crossover frequencies are kept in order, measured on a frequency scale of
// the set's own.
class CrossoverModuleDSPSet : public ModuleDSPSet {
 public:
  CrossoverModuleDSPSet(ElementHost* host, DSPRegistry* registry, std::vector<ElementDescription> descriptions,
                        int maximumLane, Preset::PresetNameTable table);

  std::shared_ptr<Controller::OrderingConstraint> crossoverConstraint;
  std::shared_ptr<UI::FreqScale> freqScale;

 protected:
  // Orders the module's crossover controllers, neighbours kept 46 pixels
  // (as a frequency on the scale) apart, and publishes the constraint.
  void makeCrossoverConstraint(Element& module, const String& key);
  // The constraint goes with the module it orders; the scale stays.
  void DropGenerationObjects() override;
};

// The vintage family: the module element is a vintage wrapper the set makes
// itself for each audio configuration and puts into the chain.
class VintageModuleDSPSet : public ModuleDSPSet {
 public:
  typedef std::function<std::shared_ptr<TavroChainElement>(ElementHost*, const String&, float, ChannelConfig)>
      Maker;
  VintageModuleDSPSet(ElementHost* host, DSPRegistry* registry, std::vector<ElementDescription> descriptions,
                      int maximumLane, Preset::PresetNameTable table, String moduleName, Maker maker);
  ~VintageModuleDSPSet() override;

  void OnChainElementsCreated(ChannelConfig config, float sampleRate) override;
  void SetMeteringEnabled(bool enabled) override;

  std::shared_ptr<TavroChainElement> moduleElement;

 protected:
  // Links each group of the module's parameters that exists once per
  // processing mode (while "Link Processing Mode Controls" is on) and
  // publishes the map under key.
  void linkModuleGroups(const std::vector<std::vector<String>>& groups, const String& key);
  // The links, then the module they point into.
  void DropGenerationObjects() override;
  std::shared_ptr<Controller::KeyValueCodingMap> linkedParameterMap;

 private:
  String moduleName_;
  Maker maker_;
};

// The set of the vintage module Module, made as Module(host, name, rate,
// config) for each audio configuration.
template <class Module>
class VintageModuleDSPSetOf : public VintageModuleDSPSet {
 public:
  VintageModuleDSPSetOf(ElementHost* host, DSPRegistry* registry, std::vector<ElementDescription> descriptions,
                        int maximumLane, Preset::PresetNameTable table, String moduleName)
      : VintageModuleDSPSet(host, registry, std::move(descriptions), maximumLane, std::move(table),
                            std::move(moduleName), &Make) {}

 private:
  static std::shared_ptr<TavroChainElement> Make(ElementHost* host, const String& name, float rate,
                                                 ChannelConfig config) {
    return std::make_shared<Module>(host, name, rate, config);
  }
};

// The set of a vintage module whose parameters exist once per processing
// mode, linked across the modes (Module::GetLinkedParamGroups) and published
// under linkKey.
template <class Module>
class LinkedVintageModuleDSPSet : public VintageModuleDSPSetOf<Module> {
 public:
  LinkedVintageModuleDSPSet(ElementHost* host, DSPRegistry* registry, std::vector<ElementDescription> descriptions,
                            int maximumLane, Preset::PresetNameTable table, String moduleName, String linkKey)
      : VintageModuleDSPSetOf<Module>(host, registry, std::move(descriptions), maximumLane, std::move(table),
                                      std::move(moduleName)),
        linkKey_(std::move(linkKey)) {}

  void SetAudioConfiguration(float sampleRate, ChannelConfig config) override {
    VintageModuleDSPSetOf<Module>::SetAudioConfiguration(sampleRate, config);
    auto* module = dynamic_cast<Module*>(this->moduleElement.get());
    this->linkModuleGroups(module ? module->GetLinkedParamGroups() : std::vector<std::vector<String>>(), linkKey_);
  }

 private:
  String linkKey_;
};

}  // namespace DSP
