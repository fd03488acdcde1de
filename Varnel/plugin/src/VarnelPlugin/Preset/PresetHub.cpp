/*
 * Tracks edits to the plug-in's parameters and applies presets after a short delay. Parameter
 * signals lead to onParameterChanged, which handles a change at once on the UI thread and
 * otherwise sets atomic flags that tick collects. loadPreset parks a file and its data, and
 * loadStep applies them from a timer and then clears the edited state. While loading_ or retired_
 * is set, changes are not counted as edits. When a rebuild brings a new hub, retire silences the
 * old one and takeOver moves its pending load and edited state across.
 */
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetHub.h"

#include <cstring>

#include "PluginCore/Plugin.h"
#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PluginCore/Transform.h"
#include "controller/Param.h"
#include "TsBase/Util/File.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/DSPSet.h"
#include "devtools/automation/TestAutomation.h"
#include "ui/core/SimpleTimer.h"

namespace Preset {
inline namespace VarnelPlugin {

namespace {

// Null without a plug-in, with another kind of set or without a state element. The name then reads
// as empty and setting it does nothing.
DSP::VarnelPlugin::MeteringPresetState* PresetStateOf(Plugin* plugin) {
  auto* set = plugin ? dynamic_cast<DSP::VarnelPlugin::DSPSet*>(&plugin->GetDSPSet()) : nullptr;
  return set ? set->GetPresetState() : nullptr;
}

// The loudness automation outputs follow the meter readings: no edit.
bool IsReadingOutput(const String& name) {
  const char* text = name.CStr();
  return std::strcmp(text, "Integrated Loudness Value") == 0 || std::strcmp(text, "Loudness Overflow") == 0;
}

}  // namespace

PresetHub::PresetHub(Plugin* plugin)
    : Object(String("PresetHub")), plugin_(plugin), uiThread_(std::this_thread::get_id()) {
  tickTimer_.reset(new UI::SimpleTimer([this]() { tick(); }, kTickMs));
  watchParameters();
  // After a rebuild the connections made above belong to the old controllers, so the watching
  // starts over.
  if (DSP::TransformBase* transform = plugin_ ? plugin_->GetTransform() : nullptr)
    rebuilt_ = transform->configurationChanged().connect(this, [this]() { watchParameters(); });
}

PresetHub::~PresetHub() {
  // The connections and timers call back into this object, so they are ended while its members
  // still exist. A load still pending is dropped with them.
  rebuilt_.disconnect();
  watched_.clear();
  tickTimer_.reset();
  loadTimer_.reset();
}

DSP::Transform::PresetHubOps PresetHub::RootOps() {
  DSP::Transform::PresetHubOps ops;
  ops.make = [](Plugin* plugin) { return std::make_shared<PresetHub>(plugin); };
  ops.retire = [](PresetHub& replaced) { replaced.retire(); };
  ops.takeOver = [](PresetHub& current, PresetHub& replaced) { current.takeOver(replaced); };
  return ops;
}

void PresetHub::watchParameters() {
  // Clearing first ends the earlier connections, so a second call does not report one change
  // twice.
  watched_.clear();
  if (!plugin_) return;
  for (const auto& entry : plugin_->GetDSPSet().GetElements()) {
    DSP::ElementDispatcher* element = entry.second;
    Controller::ControllerSet* controllers = element ? element->GetControllerSet() : nullptr;
    if (!controllers) continue;
    for (const auto& param : element->GetParamMapConst()) {
      const String name = param.first;
      // The name is captured by value because the map it came from may be gone after a rebuild.
      // The id is 0 since onParameterChanged ignores it.
      auto changed = [this, name]() { onParameterChanged(0, name); };
      // which() tells the type the parameter's variant holds: 0 is float, 1 is bool, and the rest
      // is treated as an enum. A parameter without a matching controller is skipped.
      switch (param.second.which()) {
        case 0:
          if (auto* c = controllers->getFloatController(name))
            watched_.emplace_back(c->valueChanged.connect(this, [changed](const float&) { changed(); }));
          break;
        case 1:
          if (auto* c = controllers->getBoolController(name))
            watched_.emplace_back(c->valueChanged.connect(this, [changed](const bool&) { changed(); }));
          break;
        default:
          if (auto* c = controllers->getEnumController(name))
            watched_.emplace_back(c->valueChanged.connect(this, [changed](const unsigned&) { changed(); }));
          break;
      }
    }
  }
}

std::shared_ptr<PresetFile> PresetHub::getPresetFile(const String& path) {
  auto cached = cache_.find(path);
  // A cached file is returned without a look at the disk, so a file changed there is not read
  // again until forgetPresetFile is called for its path.
  if (cached != cache_.end()) return cached->second;
  const FilePath filePath(path);
  if (!Util::File(filePath).Exists()) return nullptr;
  std::shared_ptr<PresetFile> file = std::make_shared<PresetFile>(plugin_);
  try {
    file->readFile(filePath);
  } catch (const Exception::Parse& e) {
    readErrorText_ = e.Message();
    hasReadError_ = true;
    return nullptr;
  } catch (const ::Exception::Base&) {
    // A fault other than a parse fault clears the kept text, so an older message is not taken for
    // this file's.
    readErrorText_ = String();
    hasReadError_ = false;
    return nullptr;
  }
  // Entered after a good read only, so a path that failed is tried again at the next call.
  cache_[path] = file;
  return file;
}

void PresetHub::forgetPresetFile(const String& path) { cache_.erase(path); }

std::map<String, bool> PresetHub::getAllCategories() {
  std::map<String, bool> out;
  for (const char* name : kCategoryNames) out[String(name)] = true;
  return out;
}

String PresetHub::getCurrentPresetName() {
  DSP::VarnelPlugin::MeteringPresetState* state = PresetStateOf(plugin_);
  return state ? state->globalPresetName : String();
}

void PresetHub::setCurrentPresetName(const String& name) {
  if (DSP::VarnelPlugin::MeteringPresetState* state = PresetStateOf(plugin_)) state->globalPresetName = name;
}

void PresetHub::selectPreset(const String& name, const std::shared_ptr<PresetFile>& file) {
  // Sets the name alone; the preset's values are applied by loadPreset.
  if (file) setCurrentPresetName(name);
}

void PresetHub::loadPreset(const std::shared_ptr<PresetFile>& file, const PresetData& data) {
  // Set before the delay starts, so changes arriving between the request and loadStep are not
  // taken for edits.
  loading_ = true;
  pendingFile_ = file;
  pendingData_ = data;
  // A timer already running is kept. A second call 30 ms after the first replaces the data, which
  // is then applied about 20 ms later and not after a new 50 ms.
  if (!loadTimer_) loadTimer_.reset(new UI::SimpleTimer([this]() { loadStep(); }, kLoadDelayMs));
}

void PresetHub::loadStep() {
  // A retired hub leaves its pending load in place for takeOver to fetch.
  if (!pendingFile_ || retired_) return;
  // The shared pointer keeps the interface alive should the set be rebuilt while the data is
  // applied.
  if (const std::shared_ptr<PresetDSPInterfaceBase> dsp = pendingFile_->shareDSPInterface()) {
    // The records may have been read before a rebuild: they are applied to
    // the elements the set holds now.
    bindPresetData(*dsp, pendingData_);
    applyPresetData(*dsp, pendingData_, pendingData_.categories);
  }
  loadTimer_.reset();
  const String name = pendingFile_->getName();
  pendingFile_.reset();
  pendingData_ = PresetData();
  if (postEvent)
    postEvent(String("PresetLoaded"), name);
  else
    TestAutomation::reportEvent(String("PresetLoaded"), name, 0);
  // Changes the load itself reported from other threads are no edits.
  changePending_ = false;
  modifyPending_ = false;
  settingsModified_ = false;
  loading_ = false;
  // Sent last, so listeners find isLoading() and isSettingsModified() already false.
  presetStateSignal();
}

void PresetHub::onParameterChanged(unsigned /*id*/, const String& name) {
  // What a replaced hub sees (the core's restore of the state, an editor
  // left open that its next rebuild restores over) is no edit.
  if (loading_ || retired_) return;
  const bool modifies = !IsReadingOutput(name);
  if (std::this_thread::get_id() == uiThread_) {
    // Neither is the core's own restore of the settings around a change of
    // layout or rate.
    if (plugin_ && plugin_->IsReconfiguring()) return;
    handleChange(modifies);
    return;
  }
  // Stored before changePending_, because tick reads the two in the opposite order: once it sees a
  // change, the matching modify flag is already there.
  if (modifies) modifyPending_ = true;
  changePending_ = true;
}

void PresetHub::retire() {
  retired_ = true;
  rebuilt_.disconnect();
}

void PresetHub::takeOver(PresetHub& replaced) {
  // Taking over from itself would clear this hub's own edited state.
  if (&replaced == this) return;
  // Counts an edit that another thread flagged and the old hub's tick had not yet collected.
  if (replaced.settingsModified_ || replaced.modifyPending_.exchange(false)) settingsModified_ = true;
  replaced.settingsModified_ = false;
  replaced.changePending_ = false;
  if (!replaced.pendingFile_) return;
  // Moved into locals so the old hub is emptied before loadPreset marks this one as loading.
  std::shared_ptr<PresetFile> file = std::move(replaced.pendingFile_);
  PresetData data = std::move(replaced.pendingData_);
  replaced.pendingFile_.reset();
  replaced.pendingData_ = PresetData();
  replaced.loadTimer_.reset();
  replaced.loading_ = false;
  loadPreset(file, data);
}

void PresetHub::tick() {
  if (retired_) return;
  // Values the host set on the processing side reach the UI side here, so
  // that the watched controllers report them with no editor open.
  if (plugin_)
    for (const auto& entry : plugin_->GetDSPSet().GetElements())
      if (entry.second) entry.second->PollParamChanges();
  // exchange reads and clears in one step, so a change flagged right after it is kept for the next
  // tick.
  if (!changePending_.exchange(false)) return;
  // Cleared before the loading test, so changes flagged during a load are dropped and do not
  // surface afterwards.
  const bool modifies = modifyPending_.exchange(false);
  if (loading_) return;
  handleChange(modifies);
}

// The flag is set before the signals so that listeners read the new state. A meter reading such as
// "Loudness Overflow" sends presetStateSignal alone and leaves the settings unmodified.
void PresetHub::handleChange(bool modifies) {
  if (modifies) settingsModified_ = true;
  presetStateSignal();
  if (modifies) settingsModifiedSignal();
}

}  // namespace VarnelPlugin
}  // namespace Preset
