/*
 * Binds the shared preset window and preset group to one plug-in's preferences, preset hub and
 * preset folder. The group makes its window while it is constructed, then passes the window's
 * hubPresetLoaded signal on as its own, so listeners need only the group. With a null plug-in the
 * preferences and hub are null and the folder is empty. Separately, a free function settles a load
 * still waiting in the hub.
 */
#include "plugin-shell/editor/PluginPresetBrowser.h"

#include "PluginCore/Plugin.h"
#include "PluginCore/Preset/PresetHubBase.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/modules/GlobalElement.h"
#include "plugin-shell/PluginPresets.h"
#include "plugin-shell/ProductTransform.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Frame.h"

namespace UI {

namespace {

// A transform that is no StudioTransformBase gives a null hub, just as a null plug-in does.
Preset::PresetHubBase* hubOf(Plugin* plugin) {
  auto* transform = plugin ? dynamic_cast<DSP::StudioTransformBase*>(plugin->GetTransform()) : nullptr;
  return transform ? transform->getPresetHub() : nullptr;
}

Util::ConfigFile* preferencesOf(Plugin* plugin) { return plugin ? &plugin->GetPreferences() : nullptr; }

}  // namespace

// ---- Window -------------------------------------------------------------------------------

PluginPresetWindow::PluginPresetWindow(Frame* frame, Window* parent, DSP::GlobalBase::GlobalBase* globalElement,
                                       Plugin* plugin, const String& labelImage)
    : TavroGlobalPresetWindow(frame, parent, globalElement, preferencesOf(plugin), hubOf(plugin), labelImage),
      plugin_(plugin) {
  // Called from this constructor's body, where virtual calls already reach the folder overrides
  // above the base and plugin_ is set.
  init();
}

PluginPresetWindow::~PluginPresetWindow() = default;

String PluginPresetWindow::getPresetFolder() { return plugin_ ? Preset::getPluginPresetFolder(plugin_) : String(); }

void PluginPresetWindow::setPresetFolder(const String& folder) {
  if (plugin_) Preset::setPluginPresetFolder(plugin_, folder);
}

// ---- Group --------------------------------------------------------------------------------

PluginPresetGroup::PluginPresetGroup(Frame* frame, const String& title, DSP::AutoDSPSet* dspSet, Plugin* plugin,
                                     const String& labelImage)
    : TavroPresetGroup(frame, title, dspSet, preferencesOf(plugin), hubOf(plugin)),
      plugin_(plugin),
      labelImage_(labelImage) {
  connectBrowserCommands();
  // Stays in the body: createPresetWindow is virtual and reads plugin_ and labelImage_, which are
  // not ready while the base is constructed.
  createWindows(false);
  if (PluginPresetWindow* window = getPluginPresetWindow()) window->hubPresetLoaded.forwardTo(hubPresetLoaded);
}

PluginPresetGroup::~PluginPresetGroup() {
  unregisterBrowserCommands();
}

PresetWindowBase* PluginPresetGroup::createPresetWindow() {
  DSP::AutoDSPSet* set = getDSPSet();
  Native::HostWindow* host = getHostWindow();
  DSP::GlobalBase::GlobalBase* global = nullptr;
  if (set) {
    global = dynamic_cast<DSP::GlobalBase::GlobalBase*>(set->GetElementPointer(String("Global")));
    // Used when "Global" is absent or of another type; without a set the window gets a null
    // element.
    if (!global) global = set->GlobalChild();
  }
  return new PluginPresetWindow(host ? host->getFrame() : nullptr, nullptr, global, plugin_, labelImage_);
}

PluginPresetWindow* PluginPresetGroup::getPluginPresetWindow() const {
  return dynamic_cast<PluginPresetWindow*>(getPresetWindow());
}

void finishPendingPresetLoad(Plugin& plugin) {
  auto* transform = dynamic_cast<DSP::StudioTransformBase*>(plugin.GetTransform());
  Preset::PresetHubBase* hub = transform ? transform->getPresetHub() : nullptr;
  // A rebuild for a new configuration opens the editor again, and the idle
  // run applies the load after it has put the state back.
  if (!hub || plugin.IsEditorRebuildPending()) return;
  if (hub->isPending()) hub->updatePendingPreset();
  // Asked again because updatePendingPreset may leave the load waiting: if it was applied, this
  // test is false and nothing is cancelled.
  if (hub->isPending()) hub->cancelPendingPreset();
}

}  // namespace UI
