#pragma once

// The vintage eq plug-in deliverable: its row of module values, its identity record,
// its transform, its main window and its factory.

#include "plugin-shell/ModuleTransform.h"
#include "plugin-shell/editor/ModuleMainWindow.h"

inline namespace VintageEQPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(VintageEQPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return VintageEQPlugin::ModuleRow(); }
};

}  // namespace VintageEQPlugin

namespace DSP {
inline namespace VintageEQPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace VintageEQPlugin
}  // namespace DSP

namespace UI {
inline namespace VintageEQPlugin {

class MainWindow : public ModuleMainWindow {
 public:
  MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
             const std::shared_ptr<MainPluginWindowNativeState>& nativeState);
  ~MainWindow() override;

  void createAndInsertPanels() override;
};

}  // namespace VintageEQPlugin
}  // namespace UI

inline namespace VintageEQPlugin {

typedef UI::ModuleEditorFactory<VintageEQPlugin::PluginDefinitionImpl, DSP::VintageEQPlugin::Transform, UI::VintageEQPlugin::MainWindow>
    PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace VintageEQPlugin
