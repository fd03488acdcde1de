/*
 * Fills in what the shared component window leaves to each module, reading names and titles from
 * one ModuleWindowRow. The row is held by reference, so it must outlive the window. The bypass
 * switch is found through the plug-in's transform before the base exists; later lookups go through
 * the base's getModuleDSPSet().
 */
#include "plugin-shell/editor/ModuleMainWindow.h"

#include "dsp/chain/AutoDSPSet.h"
#include "plugin-shell/editor/PluginPresetBrowser.h"
#include "ui/core/Frame.h"
#include "ui/panels/modules/BaseView.h"
#include "ui/panels/modules/base/PanelBase.h"
#include "ui/widgets/WindowStack.h"

namespace UI {

namespace {

// Evaluated as an argument of the base constructor, so it can use no member of the window. A
// missing transform, set or element gives a null controller.
Controller::BoolParam* globalBypassOf(Plugin& plugin) {
  auto* transform = dynamic_cast<DSP::OstrelTransform*>(plugin.GetTransform());
  DSP::AutoDSPSet* set = transform ? transform->getProductDSPSet() : nullptr;
  DSP::Element* global = set ? set->GetElementPointer(String("Global")) : nullptr;
  return global ? global->GetBoolController(String("Global Bypass")) : nullptr;
}

}  // namespace

ModuleMainWindow::ModuleMainWindow(Canvas& canvas, Native::NativeView* parentView, const int32_t* position,
                                   Plugin& plugin, const std::shared_ptr<MainPluginWindowNativeState>& nativeState,
                                   const ModuleWindowRow& row)
    : ComponentMainWindow(canvas, parentView, position, plugin, nativeState, globalBypassOf(plugin)), row_(row) {}

DSP::Element* ModuleMainWindow::getModuleElement() const {
  DSP::AutoDSPSet* set = getModuleDSPSet();
  return set ? set->GetElementPointer(String(row_.moduleElement)) : nullptr;
}

void ModuleMainWindow::onInit() {
  ComponentMainWindow::onInit();
  DSP::Element* module = getModuleElement();
  // A vintage module without its element leaves the auto-gain controller untouched, while another
  // module without one hands on null explicitly.
  if (!module && row_.vintage) return;
  setAutoGainController(module ? module->GetBoolController(String("Auto Gain Enable")) : nullptr);
}

void ModuleMainWindow::showPanel(unsigned) { ComponentMainWindow::showPanel(0); }

String ModuleMainWindow::getLayoutName() { return String(row_.layoutName); }

PresetGroupBase* ModuleMainWindow::createPresetGroup() {
  // Arg fills the title's "%1" with 7: "Presets %1" would become "Presets 7".
  return new PluginPresetGroup(getDSPFrame(), String(row_.presetManagerTitle).Arg(7u), getModuleDSPSet(), &getPlugin(),
                               String(row_.labelImage));
}

void ModuleMainWindow::connectOptions(Window* panel) {
  // A null window or one of another type fails the cast and stays unconnected.
  if (auto* module = dynamic_cast<Panel::Base*>(panel))
    module->optionsRequested.connect(this, [this](const unsigned int& tab) { launchOptionsDialog(tab); });
}

void ModuleMainWindow::insertPanel(Window* panel) {
  if (panel && getPanelStack()) getPanelStack()->addWindow(panel);
}

}  // namespace UI
