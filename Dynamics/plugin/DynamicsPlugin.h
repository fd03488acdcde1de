#pragma once

// The dynamics plug-in deliverable: its row of module values, its identity record,
// its transform, its main window and its factory.

#include "plugin-shell/ModuleTransform.h"
#include "plugin-shell/editor/ModuleMainWindow.h"

inline namespace DynamicsPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(DynamicsPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return DynamicsPlugin::ModuleRow(); }
};

}  // namespace DynamicsPlugin

namespace DSP {
inline namespace DynamicsPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace DynamicsPlugin
}  // namespace DSP

namespace UI {
inline namespace DynamicsPlugin {

class MainWindow : public ModuleMainWindow {
 public:
  MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
             const std::shared_ptr<MainPluginWindowNativeState>& nativeState);
  ~MainWindow() override;

  void createAndInsertPanels() override;
};

}  // namespace DynamicsPlugin
}  // namespace UI

inline namespace DynamicsPlugin {

typedef UI::ModuleEditorFactory<DynamicsPlugin::PluginDefinitionImpl, DSP::DynamicsPlugin::Transform, UI::DynamicsPlugin::MainWindow>
    PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace DynamicsPlugin
