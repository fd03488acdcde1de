#pragma once

#include <boost/optional.hpp>
#include <map>
#include <memory>
#include <vector>

#include "PluginCore/Preset/PresetData.h"
#include "PluginCore/Preset/PresetFileBase.h"
#include "TsBase/Util/Object.h"
#include "TsBase/Util/Signal.h"
#include "dsp/chain/PresetMetadata.h"

namespace DSP {
namespace PresetState {
class PresetState;
}
}  // namespace DSP

namespace Preset {

typedef std::map<String, bool> CategoryFlags;

// Reads the UI-side values of the records' parameters into the records.
void CaptureCurrentValues(PresetData& data);
// Whether two presets hold the same values and state blocks (of the enabled
// categories of a only, when enabledOnly).
bool ArePresetDataEqual(const PresetData& a, const PresetData& b, bool enabledOnly);

// Reads, caches and applies the presets of one scope and records which
// preset is in use. Everything runs on the UI thread.
class PresetHubBase : public Object {
 public:
  PresetHubBase(PresetFileFactoryBase* factory, PresetDSPInterfaceBase* dspInterface, unsigned moduleSlots = 0);
  ~PresetHubBase() override = default;

  virtual void convertPresetData(PresetData&, int) {}
  virtual CategoryFlags getCategoryFlags() = 0;
  virtual void updatePendingPreset();
  virtual bool acceptPresetFile(const std::shared_ptr<PresetFileBase>&) { return true; }
  virtual bool shouldDeferPreset() { return false; }
  virtual bool usesChangeBypass() { return true; }
  virtual void setChangeBypass(bool) {}
  virtual bool isReadyForPendingPreset() { return true; }
  // Applies data through the DSP interface for the given categories (all
  // when empty); without an interface, through the records' handles.
  virtual void applyPresetData(const PresetData& data, const CategoryFlags& categories);

  // Null on failure; a malformed file sets lastError to the reader's message.
  std::shared_ptr<PresetFileBase> loadPresetFile(const String& path);
  void removePresetFile(const String& path);
  void loadPreset(const std::shared_ptr<PresetFileBase>& file, const PresetData& data);
  void loadPresetWithCategories(const std::shared_ptr<PresetFileBase>& file, const PresetData& data,
                                const CategoryFlags& categories);
  // Nothing for a null file; otherwise the file's state becomes the hub's,
  // "Loaded preset: <name>" its status, the file is applied (through the
  // category filter: a module hub's module only) and modulePresetChanged
  // fires.
  void applyModulePreset(unsigned index, const String& path, const std::shared_ptr<PresetFileBase>& file);
  void applyPresetDataNow(const PresetData& data, const CategoryFlags& categories);
  // Drops the preset that waits to be applied, and the change bypass that
  // its load switched on.
  void cancelPendingPreset();
  // Takes over the load that waits in a hub this one replaces after a
  // rebuild of the set (it replaces one waiting here), with its status and
  // the change bypass it switched on. The replaced hub keeps none of it.
  // UI side: the UI thread, or a rebuild holding both instance locks.
  void takeOver(PresetHubBase& replaced);
  void setCategoryFilter(const CategoryFlags& categories) { categoryFilter_ = categories; }
  void cachePresetFile(const String& path, const std::shared_ptr<PresetFileBase>& file);
  std::shared_ptr<PresetFileBase> getCurrentPresetFile();
  void resetCurrentPresetFile();
  void refreshCurrentData();
  // Writes the current settings into an existing file; false for a null or
  // read-only file and when the save fails.
  bool updatePresetFile(const std::shared_ptr<PresetFileBase>& file, const boost::optional<String>& comments);

  // When set, the names of the presets in use live in this element (so they
  // travel with the set's state) instead of in the hub.
  void setPresetState(DSP::PresetState::PresetState* presetState);
  DSP::PresetState::PresetState* getPresetState() const { return presetState_; }

  String getGlobalPresetName() const;
  void setGlobalPreset(const String& name, const std::shared_ptr<PresetFileBase>& file);
  void clearGlobalPresetName();
  String getSecondaryPresetName() const;
  void setSecondaryPreset(const String& name, const std::shared_ptr<PresetFileBase>& file);
  void clearSecondaryPresetName();
  String getModulePresetName(unsigned index) const;
  void setModulePreset(unsigned index, const String& name, const std::shared_ptr<PresetFileBase>& file);
  void clearModulePresetName(unsigned index);
  void setDefaultStateName(const String& name, bool enabled);
  String getDefaultStateName() const;

  const String& getLastError() const { return lastError_; }
  bool getHasError() const { return hasError_; }
  bool isLoading() const { return loading_; }
  // While the DSP holder puts a stored state in place (a track's, the
  // defaults); calls nest, and the last end tells stateRestoredSignal.
  void beginStateRestore() { ++restoring_; }
  void endStateRestore() {
    if (restoring_ > 0 && --restoring_ == 0) stateRestoredSignal_();
  }
  bool isRestoringState() const { return restoring_ > 0; }
  bool isPending() const { return pending_; }
  const PresetData& getCurrentData() const { return currentData_; }
  PresetDSPInterfaceBase* getDSPInterface() const { return dspInterface_; }
  PresetFileFactoryBase* getFactory() const { return factory_; }

  Signal<String>& statusSignal() { return statusSignal_; }
  Signal<void>& presetWillApplySignal() { return presetWillApplySignal_; }
  Signal<void>& presetAppliedSignal() { return presetAppliedSignal_; }
  Signal<void>& globalPresetChangedSignal() { return globalPresetChangedSignal_; }
  Signal<void>& secondaryPresetChangedSignal() { return secondaryPresetChangedSignal_; }
  Signal<void>& modulePresetChangedSignal() { return modulePresetChangedSignal_; }
  // Emitted when the names of the presets in use change.
  Signal<void>& namesChangedSignal() { return namesChangedSignal_; }
  // A stored state is wholly in place.
  Signal<void>& stateRestoredSignal() { return stateRestoredSignal_; }

 protected:
  void finishLoad(const String& name);
  void completePending();
  void clearCache() { fileCache_.clear(); }
  void setLastError(const String& text) {
    lastError_ = text;
    hasError_ = true;
  }
  String defaultPresetName_ = String("Default");

 private:
  Signal<String> statusSignal_;
  Signal<void> presetWillApplySignal_;
  Signal<void> presetAppliedSignal_;
  Signal<void> globalPresetChangedSignal_;
  Signal<void> secondaryPresetChangedSignal_;
  Signal<void> modulePresetChangedSignal_;
  Signal<void> namesChangedSignal_;
  Signal<void> stateRestoredSignal_;
  PresetFileFactoryBase* factory_;
  PresetDSPInterfaceBase* dspInterface_;
  PresetData currentData_;
  bool loading_ = false;
  unsigned restoring_ = 0;
  String statusText_;
  bool statusPending_ = false;
  std::map<String, std::shared_ptr<PresetFileBase>> fileCache_;
  String lastError_;
  bool hasError_ = false;
  std::shared_ptr<PresetFileBase> currentFile_;
  bool pending_ = false;
  std::shared_ptr<PresetFileBase> pendingFile_;
  PresetData pendingData_;
  CategoryFlags categoryFilter_;
  String globalName_;
  String secondaryName_;
  std::vector<String> moduleNames_;
  String defaultStateName_;
  bool defaultStateEnabled_ = false;
  DSP::PresetState::PresetState* presetState_ = nullptr;
};

}  // namespace Preset
