#pragma once

// The vintage tape plug-in deliverable: its row of module values, its identity record,
// its transform, its main window and its factory.

#include "plugin-shell/ModuleTransform.h"
#include "plugin-shell/editor/ModuleMainWindow.h"

inline namespace VintageTapePlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(VintageTapePlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return VintageTapePlugin::ModuleRow(); }
};

}  // namespace VintageTapePlugin

namespace DSP {
inline namespace VintageTapePlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace VintageTapePlugin
}  // namespace DSP

namespace UI {
inline namespace VintageTapePlugin {

class MainWindow : public ModuleMainWindow {
 public:
  MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
             const std::shared_ptr<MainPluginWindowNativeState>& nativeState);
  ~MainWindow() override;

  void createAndInsertPanels() override;
};

}  // namespace VintageTapePlugin
}  // namespace UI

inline namespace VintageTapePlugin {

typedef UI::ModuleEditorFactory<VintageTapePlugin::PluginDefinitionImpl, DSP::VintageTapePlugin::Transform, UI::VintageTapePlugin::MainWindow>
    PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace VintageTapePlugin
