#pragma once

// The maximizer plug-in deliverable: its row of module values, its identity record,
// its transform, its main window and its factory.

#include "plugin-shell/ModuleTransform.h"
#include "plugin-shell/editor/ModuleMainWindow.h"

inline namespace MaximizerPlugin {

const DSP::ModuleRow& ModuleRow();

class PluginDefinitionImpl : public RowPluginDefinition {
 public:
  PluginDefinitionImpl() : RowPluginDefinition(MaximizerPlugin::ModuleRow().identity) {}
  const DSP::ModuleRow& getModuleRow() const { return MaximizerPlugin::ModuleRow(); }
};

}  // namespace MaximizerPlugin

namespace DSP {
inline namespace MaximizerPlugin {

class Transform : public ModuleTransform {
 public:
  Transform(Plugin* plugin, TransformOptions options);

 protected:
  TavroDSPSet* createDSPSet() override;
};

}  // namespace MaximizerPlugin
}  // namespace DSP

namespace UI {
inline namespace MaximizerPlugin {

class MainWindow : public ModuleMainWindow {
 public:
  MainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position, Plugin& plugin,
             const std::shared_ptr<MainPluginWindowNativeState>& nativeState);
  ~MainWindow() override;

  void onInit() override;
  void showPanel(unsigned index) override;
  void createAndInsertPanels() override;

 private:
  std::unique_ptr<Controller::BoolParamMemory> settingsShown_;
};

}  // namespace MaximizerPlugin
}  // namespace UI

inline namespace MaximizerPlugin {

typedef UI::ModuleEditorFactory<MaximizerPlugin::PluginDefinitionImpl, DSP::MaximizerPlugin::Transform, UI::MaximizerPlugin::MainWindow>
    PluginFactoryImpl;
PluginFactoryImpl* getPluginFactory();
const PluginDefinition& getPluginDefinition();

}  // namespace MaximizerPlugin
