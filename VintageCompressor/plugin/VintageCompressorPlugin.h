#pragma once

// The vintage compressor plug-in deliverable: its row of module values, its identity record,
// its transform, its main window and its factory.

#include "plugin-shell/ModuleTransform.h"
#include "plugin-shell/editor/ModuleMainWindow.h"

inline namespace VintageCompressorPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(VintageCompressorPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return VintageCompressorPlugin::ModuleRow(); }
};

}  // namespace VintageCompressorPlugin

namespace DSP {
inline namespace VintageCompressorPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace VintageCompressorPlugin
}  // namespace DSP

namespace UI {
inline namespace VintageCompressorPlugin {

class MainWindow : public ModuleMainWindow {
 public:
  MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
             const std::shared_ptr<MainPluginWindowNativeState>& nativeState);
  ~MainWindow() override;

  void createAndInsertPanels() override;
};

}  // namespace VintageCompressorPlugin
}  // namespace UI

inline namespace VintageCompressorPlugin {

typedef UI::ModuleEditorFactory<VintageCompressorPlugin::PluginDefinitionImpl, DSP::VintageCompressorPlugin::Transform, UI::VintageCompressorPlugin::MainWindow>
    PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace VintageCompressorPlugin
