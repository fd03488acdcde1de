#pragma once

// The imager plug-in deliverable: its row of module values, its identity record,
// its transform, its main window and its factory.

#include "plugin-shell/ModuleTransform.h"
#include "plugin-shell/editor/ModuleMainWindow.h"

inline namespace ImagerPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(ImagerPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return ImagerPlugin::ModuleRow(); }
};

}  // namespace ImagerPlugin

namespace DSP {
inline namespace ImagerPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace ImagerPlugin
}  // namespace DSP

namespace UI {
inline namespace ImagerPlugin {

class MainWindow : public ModuleMainWindow {
 public:
  MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
             const std::shared_ptr<MainPluginWindowNativeState>& nativeState);
  ~MainWindow() override;

  void onInit() override;
  void createAndInsertPanels() override;
};

}  // namespace ImagerPlugin
}  // namespace UI

inline namespace ImagerPlugin {

typedef UI::ModuleEditorFactory<ImagerPlugin::PluginDefinitionImpl, DSP::ImagerPlugin::Transform, UI::ImagerPlugin::MainWindow>
    PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace ImagerPlugin
