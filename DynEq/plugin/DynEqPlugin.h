#pragma once

// The dynamic eq plug-in deliverable: its row of module values, its identity record,
// its transform, its main window and its factory.

#include "plugin-shell/ModuleTransform.h"
#include "plugin-shell/editor/ModuleMainWindow.h"

inline namespace DynEqPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(DynEqPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return DynEqPlugin::ModuleRow(); }
};

}  // namespace DynEqPlugin

namespace DSP {
inline namespace DynEqPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace DynEqPlugin
}  // namespace DSP

namespace UI {
inline namespace DynEqPlugin {

class MainWindow : public ModuleMainWindow {
 public:
  MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
             const std::shared_ptr<MainPluginWindowNativeState>& nativeState);
  ~MainWindow() override;

  void createAndInsertPanels() override;
};

}  // namespace DynEqPlugin
}  // namespace UI

inline namespace DynEqPlugin {

typedef UI::ModuleEditorFactory<DynEqPlugin::PluginDefinitionImpl, DSP::DynEqPlugin::Transform, UI::DynEqPlugin::MainWindow>
    PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace DynEqPlugin
