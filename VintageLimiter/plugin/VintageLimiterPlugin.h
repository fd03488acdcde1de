#pragma once

// The vintage limiter plug-in deliverable: its row of module values, its identity record,
// its transform, its main window and its factory.

#include "plugin-shell/ModuleTransform.h"
#include "plugin-shell/editor/ModuleMainWindow.h"

inline namespace VintageLimiterPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(VintageLimiterPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return VintageLimiterPlugin::ModuleRow(); }
};

}  // namespace VintageLimiterPlugin

namespace DSP {
inline namespace VintageLimiterPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace VintageLimiterPlugin
}  // namespace DSP

namespace UI {
inline namespace VintageLimiterPlugin {

class MainWindow : public ModuleMainWindow {
 public:
  MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
             const std::shared_ptr<MainPluginWindowNativeState>& nativeState);
  ~MainWindow() override;

  void createAndInsertPanels() override;
};

}  // namespace VintageLimiterPlugin
}  // namespace UI

inline namespace VintageLimiterPlugin {

typedef UI::ModuleEditorFactory<VintageLimiterPlugin::PluginDefinitionImpl, DSP::VintageLimiterPlugin::Transform, UI::VintageLimiterPlugin::MainWindow>
    PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace VintageLimiterPlugin
