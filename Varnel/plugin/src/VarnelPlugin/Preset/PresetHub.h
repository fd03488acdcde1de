#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "PluginCore/Preset/PresetData.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Transform.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetFile.h"

class Plugin;

namespace UI {
class SimpleTimer;
}

namespace Preset {
inline namespace VarnelPlugin {

// The metering plug-in's preset manager: caches the preset files read, by
// path; applies a preset to the DSP set from a 50 ms timer after it is
// asked to; keeps the current preset's name in the set's "Preset State"
// element; and tells the preset window when the working settings change.
// Made and used on the UI thread; only onParameterChanged may be called from
// any thread, and its signals then fire on the UI thread at the next tick.
class PresetHub : public Object {
 public:
  // The interval at which changes reported from other threads are handled.
  static constexpr unsigned kTickMs = 20;
  static constexpr unsigned kLoadDelayMs = 50;

  // Watches every parameter of the plug-in's elements from the start, and
  // again after each rebuild of the set.
  explicit PresetHub(Plugin* plugin);
  ~PresetHub() override;
  // How the metering root makes, retires and renews its hubs.
  static DSP::Transform::PresetHubOps RootOps();

  // From the cache, else read from disk; empty when there is no file or the
  // read fails (a parse fault is kept in readErrorText).
  std::shared_ptr<PresetFile> getPresetFile(const String& path);
  void forgetPresetFile(const String& path);
  static std::map<String, bool> getAllCategories();

  virtual String getCurrentPresetName();
  virtual void setCurrentPresetName(const String& name);
  void selectPreset(const String& name, const std::shared_ptr<PresetFile>& file);
  // Applies data on the UI thread kLoadDelayMs later; a load still pending
  // is replaced.
  void loadPreset(const std::shared_ptr<PresetFile>& file, const PresetData& data);
  void onParameterChanged(unsigned id, const String& name);
  // Handles the changes flagged from other threads; the tick timer calls it.
  void tick();

  const String& getReadErrorText() const { return readErrorText_; }
  bool hasReadError() const { return hasReadError_; }
  bool isLoading() const { return loading_.load(); }
  // Whether the settings were edited since the last preset load; kept while
  // no preset window is open.
  bool isSettingsModified() const { return settingsModified_; }
  void setSettingsModified(bool modified) { settingsModified_ = modified; }

  // Marks the hub as replaced by a newer one after a rebuild of the set
  // (any thread; both instance locks held). From then on it no longer
  // follows rebuilds, polls the set or counts changes as edits, and a load
  // pending in it waits for its successor.
  void retire();
  // UI thread: takes over what a replaced hub still holds: its pending load
  // (which replaces one pending here) and the fact that the settings were
  // edited since the last load. The replaced hub keeps neither.
  void takeOver(PresetHub& replaced);

  Signal<void> settingsModifiedSignal;
  Signal<void> presetStateSignal;

  // Posts a test-automation event (kind, text); unset, the responder's.
  std::function<void(const String& kind, const String& text)> postEvent;

 private:
  void loadStep();
  void handleChange(bool modifies);
  // Connects to the UI-side change signal of each parameter of the set.
  void watchParameters();

  Plugin* plugin_;
  std::thread::id uiThread_;
  std::map<String, std::shared_ptr<PresetFile>> cache_;
  String readErrorText_;
  bool hasReadError_ = false;
  std::atomic<bool> loading_{false};
  std::atomic<bool> retired_{false};
  // Set by changes reported from other threads, cleared by tick.
  std::atomic<bool> changePending_{false};
  std::atomic<bool> modifyPending_{false};
  bool settingsModified_ = false;
  std::vector<ScopedConnection> watched_;
  ScopedConnection rebuilt_;
  std::unique_ptr<UI::SimpleTimer> loadTimer_;
  std::unique_ptr<UI::SimpleTimer> tickTimer_;
  std::shared_ptr<PresetFile> pendingFile_;
  PresetData pendingData_;
};

}  // namespace VarnelPlugin
}  // namespace Preset
