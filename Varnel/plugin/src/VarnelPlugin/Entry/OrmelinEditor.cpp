/*
 * Builds the editor side of the plug-in: the factory makes a canvas, swaps three of its widget
 * creators for the styled ones, and opens the main window on it. The creators come from one shared
 * set of hooks, which is copied from and never changed after it is made.
 */
#include "Varnel/plugin/src/VarnelPlugin/Entry/OrmelinPlugin.h"

#include "Varnel/plugin/src/VarnelPlugin/UI/Editor/MainWindow.h"
#include "ui/core/Canvas.h"
#include "ui/core/CreationHooks.h"
#include "ui/panels/plugin-window/MainPluginWindow.h"
#include "ui/widgets/saffron/SaffronProperComboBox.h"
#include "ui/widgets/saffron/SaffronProperFocusIndicator.h"
#include "ui/widgets/saffron/SaffronProperScrollBar.h"

inline namespace OrmelinPlugin {

namespace {

// The styled widget family's creators of the three framework widgets the
// metering editor takes from it.
const UI::CreationHooks& StyledFamilyHooks() {
  // Built on the first call and kept for the process; the language makes this first initialisation
  // thread-safe.
  static const UI::CreationHooks hooks = [] {
    UI::CreationHooks h;
    h.setFocusIndicatorCreator([](UI::Frame* frame, UI::Window* parent) -> UI::FocusIndicator* {
       return new UI::SaffronProperFocusIndicator(frame, parent);
     })
        .setScrollBarCreator([](UI::Frame* frame, UI::Window* parent, String name,
                                UI::Orientation orientation) -> UI::ScrollBar* {
          return new UI::SaffronProperScrollBar(frame, parent, std::move(name), orientation);
        })
        .setComboBoxPopupCreator([](UI::Native::HostWindow* host, UI::ComboBox* owner) -> UI::ComboBoxPopup* {
          return new UI::SaffronProperComboBoxPopup(host, owner);
        });
    return h;
  }();
  return hooks;
}

}  // namespace

std::unique_ptr<PluginEditorCanvas> PluginFactoryImpl::CreateEditorCanvas(Plugin& plugin) {
  return UI::createPluginEditorCanvas(plugin);
}

std::unique_ptr<PluginEditor> PluginFactoryImpl::CreateEditor(PluginEditorCanvas& canvas, void* parentView,
                                                              const int32_t position[2], Plugin& plugin,
                                                              const PluginEditorNativeState& state) {
  // Has to come before the window is made, since widgets created while it is being built would
  // otherwise come from the canvas's earlier creators.
  PrepareCanvas(&UI::canvasOf(canvas));
  return UI::createPluginEditor<UI::MainWindow>(canvas, parentView, position, plugin, state);
}

void PluginFactoryImpl::PrepareCanvas(UI::Canvas* canvas) const {
  if (!canvas || !canvas->getCreationHooks()) return;
  const UI::CreationHooks& styled = StyledFamilyHooks();
  // Copies creator by creator instead of replacing the whole set, which would lose the canvas's
  // other creators.
  canvas->getCreationHooks()->copyFocusIndicatorCreator(styled).copyScrollBarCreator(styled).copyComboBoxPopupCreator(
      styled);
}

}  // namespace OrmelinPlugin
