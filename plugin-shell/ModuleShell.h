#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "PluginCore/HostParamSet.h"
#include "PluginCore/Plugin.h"
#include "PluginCore/PluginDSPSet.h"
#include "PluginCore/Transform.h"

// The shell shared by the single-module plug-ins: a definition base with the
// shell's answers, a transform that runs the module's elements in order,
// and the factory that puts them together.

namespace DSP {

// Builds one element of a module for a host, layout and rate.
typedef std::function<std::unique_ptr<ElementDispatcher>(ElementHost& host, ChannelConfig config, float sampleRate)>
    ElementBuilder;

// A DSP set made of the elements the transform built, in processing order.
class ElementListDSPSet : public PluginDSPSet {
 public:
  const ElementMap& GetElements() const override { return map_; }
  // Processing order is the order of Add.
  void Add(std::unique_ptr<ElementDispatcher> element);
  void Clear();
  const std::vector<std::unique_ptr<ElementDispatcher>>& InOrder() const { return elements_; }

 private:
  std::vector<std::unique_ptr<ElementDispatcher>> elements_;
  ElementMap map_;
};

// The transform of a single-module plug-in.
class ModuleTransform : public TransformBase {
 public:
  ModuleTransform(Plugin& plugin, std::vector<ElementBuilder> builders, std::vector<String> paramLists);

  PluginDSPSet& getDSPSet() override { return set_; }
  ParamSetBase& getParamSet() override { return params_; }
  bool includesElementLatency(unsigned, ElementDispatcher&) override { return true; }
  bool restoreStateChunk(uint32_t word, const PluginStateChunk* chunk) override;
  void setPresetChangingBypass(bool flag) override;

 protected:
  void onAudioConfigurationChanged(int32_t channelConfig, float sampleRate) override;
  void processBlock(uint32_t frames, float** channels) override;

 private:
  void Build(int32_t channelConfig, float sampleRate);
  void FillParamSet();

  Plugin& plugin_;
  std::vector<ElementBuilder> builders_;
  std::vector<String> paramLists_;
  ElementListDSPSet set_;
  ParamSetImpl params_;
};

}  // namespace DSP

// The shell's answers to the definition queries.
class ModulePluginDefinition : public PluginDefinition {
 public:
  String GetVendorName() const override { return String("Tessaly"); }
  String GetVendorFullName() const override { return String("Tessaly Audio"); }
  String GetBundleIDPrefix() const override { return String("com.tessaly"); }
  String GetVersionString() const override { return String("7.0"); }
  uint32_t GetVersionNumber() const override { return 7000; }
  uint32_t GetBuildNumber() const override { return 1299; }
  uint32_t GetStateVersion() const override { return 1; }
  uint32_t GetVendorCode() const override { return FourCharCode("Tsly"); }
  uint32_t GetHostOption(unsigned option) const override;
};

// Module description: what the shell builds for one plug-in.
struct ModuleDescription {
  std::vector<DSP::ElementBuilder> elements;
  // Simple parameter lists used when "DSP/FullParamInfo.paramsettings" is
  // not among the resources.
  std::vector<String> paramLists;
};

class ModulePluginFactory : public PluginFactory {
 public:
  ModulePluginFactory(std::unique_ptr<PluginDefinition> definition, ModuleDescription module)
      : definition_(std::move(definition)), module_(std::move(module)) {}
  const PluginDefinition& GetDefinition() const override { return *definition_; }
  std::unique_ptr<DSP::TransformBase> CreateTransform(Plugin& plugin) override;

 private:
  std::unique_ptr<PluginDefinition> definition_;
  ModuleDescription module_;
};
