#pragma once

// The suite plug-in deliverable: the whole module chain in one plug-in. Its
// identity record, its plug-in object (which carries hosted plug-in
// elements in its state), its transform with the parameter lists of every
// module and one preset hub per module, and its factory.

#include <memory>
#include <vector>

#include "PluginCore/Plugin.h"
#include "plugin-shell/PluginFactoryHolder.h"
#include "plugin-shell/PluginIdentity.h"
#include "plugin-shell/PluginPresets.h"
#include "plugin-shell/ProductTransform.h"

namespace DSP {
class DSPSet;
}

inline namespace SuitePlugin {

const IdentityRow& SuiteIdentityRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(SuiteIdentityRow()) {}
  // "%USERDOCS%Tessaly/Tavro 7/%1 Presets" with the module's folder word.
  String getModulePresetFolder(unsigned moduleIndex) const override;
};

// The suite's plug-in object: after the element map it writes one
// dictionary per hosted plug-in element (its extra bytes), and it restores
// the element chain before every other element.
class VessaronPlugin : public Plugin {
 public:
  using Plugin::Plugin;

  void WriteDSPElements(Util::DictionaryWriter& writer) override;
  void LoadDSPSetState(std::vector<DSP::ElementParamData>& records) override;
};

}  // namespace SuitePlugin

namespace Preset {

// The suite's whole-chain hub, over the 14 module categories.
class VessaronPresetHub : public TavroPluginPresetHub {
 public:
  using TavroPluginPresetHub::TavroPluginPresetHub;
};

}  // namespace Preset

namespace DSP {
inline namespace SuitePlugin {

// The suite's module keys, by module index.
extern const char* const kSuiteModuleKeys[11];

class Transform : public TavroTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);
  ~Transform() override;

  void initialize() override;
  void didChangeAudioConfiguration() override;
  // Null when the index is past the hubs.
  Preset::ModulePresetHub* getModulePresetHub(unsigned moduleIndex) const;
  size_t getModulePresetHubCount() const { return modulePresetHubs_.size(); }
  Preset::PluginPresetFileFactory* getModulePresetFileFactory(unsigned moduleIndex) const;
  DSP::DSPSet* getSuiteDSPSet() const;
  std::vector<String> getProcessingOrder() const override;
  const std::shared_ptr<Meter::SpectrumMeter::Spectrum>& getPreExciterSpectrum() const { return preExciterSpectrum_; }
  const std::shared_ptr<Meter::SpectrumMeter::Spectrum>& getPostExciterSpectrum() const { return postExciterSpectrum_; }

 protected:
  void configureDSPSet(ChannelConfig config, float sampleRate) override;
  void dropElements() override;
  void processChain(uint32_t frames, float** channels) override;
  Preset::PluginPresetFileFactory* createPresetFileFactory() override;
  Preset::TavroPluginPresetHub* createPresetHub() override;
  TavroDSPSet* createDSPSet() override;

 private:
  // Finds the elements the chain step runs by handle, and binds the exciter
  // spectra to one frame counter.
  void bindElements();

  std::shared_ptr<Meter::SpectrumMeter::Spectrum> preExciterSpectrum_;
  std::shared_ptr<Meter::SpectrumMeter::Spectrum> postExciterSpectrum_;
  std::shared_ptr<Element> levelMeterOutputElement_;
  std::shared_ptr<Element> spectrumElement_;
  std::shared_ptr<Element> channelOpsElement_;
  std::shared_ptr<Element> audioStreamerElement_;
  uint32_t spectrumFrameCounter_ = 0;
  // The elements after the chain but the four that always run last.
  std::vector<Element*> tailBeforeCodecPreview_;
  Element* codecPreview_ = nullptr;
  std::vector<std::unique_ptr<Preset::ModulePresetHub>> modulePresetHubs_;
  std::vector<std::unique_ptr<Preset::PluginPresetFileFactory>> modulePresetFileFactories_;
};

}  // namespace SuitePlugin
}  // namespace DSP

inline namespace SuitePlugin {

class PluginFactoryImpl : public PluginFactory {
 public:
  const PluginDefinition& GetDefinition() const override { return definition_; }
  PluginCore* CreatePlugin(HostCallback hostCallback, uint64_t hostContext, const String& resourceFolder,
                           const PluginLaunchOptions& options, int32_t channelConfig, float sampleRate, bool flag,
                           bool trackAllocations) override;
  std::unique_ptr<DSP::TransformBase> CreateTransform(Plugin& plugin) override;
  // The editor: the suite main window in the plug-in main window.
  std::unique_ptr<PluginEditorCanvas> CreateEditorCanvas(Plugin& plugin) override;
  std::unique_ptr<PluginEditor> CreateEditor(PluginEditorCanvas& canvas, void* parentView, const int32_t position[2],
                                             Plugin& plugin, const PluginEditorNativeState& state) override;

 private:
  PluginDefinitionImpl definition_;
};

PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();
// The suite's 33 element names, in the order the list is built.
std::vector<String> SuiteElementNames();

}  // namespace SuitePlugin
