#pragma once

// The equalizer plug-in deliverable: its row of module values, its identity record,
// its transform, its main window and its factory.

#include "plugin-shell/ModuleTransform.h"
#include "plugin-shell/editor/ModuleMainWindow.h"

inline namespace EqualizerPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(EqualizerPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return EqualizerPlugin::ModuleRow(); }
};

}  // namespace EqualizerPlugin

namespace DSP {
inline namespace EqualizerPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace EqualizerPlugin
}  // namespace DSP

namespace UI {
namespace Panel {
class EqualizerController;
}
inline namespace EqualizerPlugin {

class MainWindow : public ModuleMainWindow {
 public:
  MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
             const std::shared_ptr<MainPluginWindowNativeState>& nativeState);
  ~MainWindow() override;

  void createAndInsertPanels() override;

 private:
  std::unique_ptr<Panel::EqualizerController> controller_;
};

}  // namespace EqualizerPlugin
}  // namespace UI

inline namespace EqualizerPlugin {

typedef UI::ModuleEditorFactory<EqualizerPlugin::PluginDefinitionImpl, DSP::EqualizerPlugin::Transform, UI::EqualizerPlugin::MainWindow>
    PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace EqualizerPlugin
