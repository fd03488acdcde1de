#pragma once

// The single-module plug-in's preset browser: the group that owns the preset
// manager window and registers the preset commands, and the window that
// lists the plug-in's preset folder.

#include "ui/panels/presets/TavroGlobalPresetWindow.h"
#include "ui/panels/presets/TavroPresetGroup.h"

class Plugin;

namespace UI {

class PluginPresetWindow : public TavroGlobalPresetWindow {
 public:
  PluginPresetWindow(Frame* frame, Window* parent, DSP::GlobalBase::GlobalBase* globalElement, Plugin* plugin,
                     const String& labelImage);
  ~PluginPresetWindow() override;

  // The plug-in's preset folder (Preset::getPluginPresetFolder).
  String getPresetFolder() override;
  void setPresetFolder(const String& folder) override;

  Plugin* getPlugin() const { return plugin_; }

 private:
  Plugin* plugin_;
};

// Registers "File.Preset Browser", "Presets.Next Preset" and
// "Presets.Previous Preset" with the canvas's command manager, and makes the
// preset manager (hidden) at once.
class PluginPresetGroup : public TavroPresetGroup {
 public:
  PluginPresetGroup(Frame* frame, const String& title, DSP::AutoDSPSet* dspSet, Plugin* plugin,
                    const String& labelImage);
  // Unregisters the three commands.
  ~PluginPresetGroup() override;

  PresetWindowBase* createPresetWindow() override;

  PluginPresetWindow* getPluginPresetWindow() const;
  const String& getLabelImage() const { return labelImage_; }

 private:
  Plugin* plugin_;
  String labelImage_;
};

// A load of the plug-in's preset hub that still waits for the idle step is
// applied now when the chain is ready for it, else dropped with its change
// bypass: for an editor that closes, so that the instance is left neither
// half-changed nor bypassed. An editor the core rebuilds leaves it to the
// idle run.
void finishPendingPresetLoad(Plugin& plugin);

}  // namespace UI
