#pragma once

// The exciter plug-in deliverable: its row of module values, its identity record,
// its transform, its main window and its factory.

#include "plugin-shell/ModuleTransform.h"
#include "plugin-shell/editor/ModuleMainWindow.h"

inline namespace ExciterPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(ExciterPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return ExciterPlugin::ModuleRow(); }
};

}  // namespace ExciterPlugin

namespace DSP {
inline namespace ExciterPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);
  void didChangeAudioConfiguration() override;

  const std::shared_ptr<Meter::SpectrumMeter::Spectrum>& getPreExciterSpectrum() const { return preExciterSpectrum_; }
  const std::shared_ptr<Meter::SpectrumMeter::Spectrum>& getPostExciterSpectrum() const { return postExciterSpectrum_; }

 protected:
  TavroDSPSet* createDSPSet() override;
  // Binds the meters of the set just configured, while no block runs (the
  // host's set-up call, which holds only the UI slot's lock, leaves them).
  void configureDSPSet(ChannelConfig config, float sampleRate) override;
  void dropElements() override;

 private:
  // Both exciter spectra number their frames from one counter, advanced by
  // the one before the exciter.
  void bindMeters();

  std::shared_ptr<Meter::SpectrumMeter::Spectrum> preExciterSpectrum_;
  std::shared_ptr<Meter::SpectrumMeter::Spectrum> postExciterSpectrum_;
  uint32_t spectrumFrameCounter_ = 0;
};

}  // namespace ExciterPlugin
}  // namespace DSP

namespace UI {
inline namespace ExciterPlugin {

class MainWindow : public ModuleMainWindow {
 public:
  MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
             const std::shared_ptr<MainPluginWindowNativeState>& nativeState);
  ~MainWindow() override;

  void createAndInsertPanels() override;
};

}  // namespace ExciterPlugin
}  // namespace UI

inline namespace ExciterPlugin {

typedef UI::ModuleEditorFactory<ExciterPlugin::PluginDefinitionImpl, DSP::ExciterPlugin::Transform, UI::ExciterPlugin::MainWindow>
    PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace ExciterPlugin
