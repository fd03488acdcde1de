/*
 * Connects preset files, the preset folder and the preset hub to a running plug-in. The factory
 * makes files that carry the plug-in's ids and categories, and such a file looks up the DSP set,
 * versions and preferences through the plug-in whenever they are asked for. The hub holds a
 * pending preset back while the chain's bypass is changing, and the metadata ties the set's
 * elements to preset categories by name. The overwrite question is shared by all plug-in instances
 * in the process, so access to it goes through a mutex.
 */
#include "plugin-shell/PluginPresets.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "PluginCore/Plugin.h"
#include "TavroShared/Preset/LegacyPresetFileHandler.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/SystemInfo.h"
#include "dsp/chain/AutoDSPSet.h"
#include "plugin-shell/PluginIdentity.h"
#include "plugin-shell/ProductTransform.h"

namespace Preset {

// The position is the module index: 0 is Dynamics, 2 is EQ, 10 is VintageCompressor. Reordering
// the names would make a module preset switch on another module's category, and the loop in the
// PluginPresetFile constructor repeats the length 11.
const char* const kPluginPresetModuleNames[11] = {"Dynamics",  "DynamicEQ",      "EQ",          "EQ2",
                                                  "Imager",    "Exciter",        "Maximizer",   "VintageLimiter",
                                                  "VintageTape", "VintageEQ",    "VintageCompressor"};

namespace {

// A function-local static is built on first use, so the lock and the question work even when
// called during the start-up of other static objects.
std::mutex& QuestionLock() {
  static std::mutex lock;
  return lock;
}

OverwriteQuestion& Question() {
  static OverwriteQuestion question;
  return question;
}

bool Ask(const String& title, const String& text) {
  // The question is copied under the lock and called after its release. The dialog may stay open
  // for long, and a handler that called SetOverwriteQuestion while the lock was held would
  // deadlock, since std::mutex is not recursive.
  OverwriteQuestion question;
  {
    std::lock_guard<std::mutex> lock(QuestionLock());
    question = Question();
  }
  // Calling an empty std::function would throw, so a question that was never installed counts as a
  // no.
  return question ? question(title, text) : false;
}

// Null for a null plug-in, for one without a transform and for a transform of another type;
// callers test the result.
DSP::OstrelTransform* TransformOf(Plugin* plugin) {
  return plugin ? dynamic_cast<DSP::OstrelTransform*>(plugin->GetTransform()) : nullptr;
}

DSP::AutoDSPSet* SetOf(Plugin* plugin) {
  DSP::OstrelTransform* transform = TransformOf(plugin);
  return transform ? transform->getProductDSPSet() : nullptr;
}

// False for a missing entry; any other failure of the check is raised.
bool FolderExists(const Util::FolderPath& folder) {
  const std::string path = folder.GetPathString().StdString();
  const int result = ::access(path.c_str(), F_OK);
  if (result != 0) {
    // Saved at once, because later library calls may overwrite errno.
    const int error = errno;
    // ENOENT means that the entry is missing, ENOTDIR that a parent in the path is not a folder.
    // Something like a denied permission does not prove absence and is raised, so it does not
    // silently lead to the fallback folder.
    if (error == ENOENT || error == ENOTDIR) return false;
    throw Util::Exception::FileIO(String("access() returned unexpected error: %1/%2").Arg(result).Arg(error), folder,
                                  Util::Exception::FileIO::UnexpectedError, error);
  }
  // access() with F_OK also succeeds for a plain file, so the final answer is left to Util::Dir.
  return Util::Dir(folder).Exists();
}

}  // namespace

// An empty function withdraws the question and brings back the default no. A question already
// being asked goes on with its own copy.
void SetOverwriteQuestion(OverwriteQuestion question) {
  std::lock_guard<std::mutex> lock(QuestionLock());
  Question() = std::move(question);
}

// ---- PluginPresetFileBase ----

PresetDSPInterfaceBase* PluginPresetFileBase::getDSPInterface() {
  // Looked up on each call and not stored, so the result follows the plug-in's current set; null
  // while there is none.
  DSP::AutoDSPSet* set = SetOf(plugin_);
  return set ? set->GetPresetDSPInterface() : nullptr;
}

PresetMetadataBase* PluginPresetFileBase::getMetadata() {
  DSP::AutoDSPSet* set = SetOf(plugin_);
  return set ? set->GetPresetMetadata() : nullptr;
}

// This and the version getters below dereference plugin_, so they need a plug-in, while the two
// lookups above also accept null.
String PluginPresetFileBase::getApplicationId() { return plugin_->GetPluginDefinition().GetProductName(); }
int PluginPresetFileBase::getPluginVersion() { return int(plugin_->GetPluginDefinition().GetVersionNumber()); }
int PluginPresetFileBase::getPluginBuild() { return int(plugin_->GetPluginDefinition().GetBuildNumber()); }
int PluginPresetFileBase::getPresetVersion() { return int(plugin_->GetPluginDefinition().GetStateVersion()); }

bool PluginPresetFileBase::isValidPresetVersion(checked_value<int> version) {
  return version.valid() && version.get() >= 0 && version.get() <= getPresetVersion();
}

bool PluginPresetFileBase::isValidPluginVersion(checked_value<int> version) {
  if (!version.valid() || version.get() < 0) return false;
  const int current = getPluginVersion();
  // Integer division drops the part below the thousands: for a current version of 7250, 7250 /
  // 1000 * 1000 is 7000, so 7000 to 7250 pass while 6999 and 7251 fail.
  return version.get() >= current / 1000 * 1000 && version.get() <= current;
}

Util::ConfigFile* PluginPresetFileBase::getPreferences() { return &plugin_->GetPreferences(); }

// ---- PluginPresetFile ----

PluginPresetFile::PluginPresetFile(Plugin* plugin, const String& applicationId,
                                   const std::set<String>& acceptedApplicationIds,
                                   const std::set<String>& acceptedCategories,
                                   const std::set<String>& legacyApplicationIds, checked_value<unsigned> moduleIndex)
    : PluginPresetFileBase(plugin),
      applicationId_(applicationId),
      acceptedApplicationIds_(acceptedApplicationIds),
      acceptedCategories_(acceptedCategories),
      legacyApplicationIds_(legacyApplicationIds) {
  // Called from the body because by now the id and category sets are filled and virtual calls
  // resolve to this class; in a base constructor they would not reach these overrides.
  initialise();
  // Without a module index the categories stay as they are and mayChangeModules keeps its true.
  if (!moduleIndex.valid()) return;
  for (unsigned i = 0; i < 11; ++i) {
    const String word(kPluginPresetModuleNames[i]);
    auto it = data.categories.find(word);
    // Only entries already in the map are changed, none is added. Index 2 leaves EQ on and turns
    // the other ten modules off; categories that are not module names, such as Global, are not
    // touched.
    if (it != data.categories.end()) it->second = i == moduleIndex.get();
  }
  mayChangeModules = false;
}

bool PluginPresetFile::isCategoryRequired(const String& name) { return acceptedCategories_.count(name) != 0; }

void PluginPresetFile::createLegacyHandler() {
  // The handler is given this file itself together with the ids it may read; reset replaces a
  // handler made earlier.
  legacyHandler.reset(new LegacyPresetFileHandler(this, legacyApplicationIds_));
}

void PluginPresetFile::save(bool updateModified) {
  // An empty type or the plug-in's own id saves without asking.
  if (!presetType.IsEmpty() && presetType != applicationId_) {
    const String text =
        String("Are you sure you want to overwrite the %1 preset %2?").Arg(presetType).Arg(getName());
    // A no returns normally, with nothing written and no exception.
    if (!Ask(String("Overwrite File?"), text)) return;
  }
  PresetFileBase::save(updateModified);
}

// ---- PluginPresetFileFactory ----

PluginPresetFileFactory::PluginPresetFileFactory(Plugin* plugin, const String& applicationId,
                                                 const std::set<String>& acceptedApplicationIds,
                                                 const std::set<String>& acceptedCategories,
                                                 const std::set<String>& legacyApplicationIds,
                                                 checked_value<unsigned> moduleIndex)
    : plugin_(plugin),
      applicationId_(applicationId),
      acceptedApplicationIds_(acceptedApplicationIds),
      acceptedCategories_(acceptedCategories),
      legacyApplicationIds_(legacyApplicationIds),
      moduleIndex_(moduleIndex) {}

std::shared_ptr<PresetFileBase> PluginPresetFileFactory::createPresetFile() {
  // Each call makes a separate file with the factory's settings; the plug-in is passed on as a
  // plain pointer and has to outlive the files.
  return std::make_shared<PluginPresetFile>(plugin_, applicationId_, acceptedApplicationIds_, acceptedCategories_,
                                            legacyApplicationIds_, moduleIndex_);
}

// ---- The preset folder ----

String getPluginPresetFolder(Plugin* plugin) {
  String fallback = String("%1\\Presets\\").Arg(plugin->GetSupportFolder().GetPathString());
  const PluginDefinition& definition = plugin->GetPluginDefinition();
  // The folder template is not part of the core's definition interface, hence the cast. A
  // definition of another type gives an empty template and keeps the first fallback.
  const auto* record = dynamic_cast<const SharedPluginDefinitionImpl*>(&definition);
  const String templ = record ? record->getPresetFolder() : String();
  if (templ.StartsWith(String("%USERDOCS%"))) {
    String documents = Util::GetDocumentsFolder().GetPathString();
    // The separator is added here, so the template goes on directly after the marker:
    // "%USERDOCS%Presets" with "/home/me/Documents" gives "/home/me/Documents/Presets".
    if (!documents.EndsWith(String("/"))) documents += "/";
    fallback = templ.Replace(String("%USERDOCS%"), documents);
  } else if (templ.StartsWith(String("%FULLPATH%"))) {
    fallback = templ.Replace(String("%FULLPATH%"), String(""));
  } else if (!templ.IsEmpty() && !definition.GetProductAndVersion().IsEmpty()) {
    // The two texts are joined as they stand, with no separator put between them.
    fallback = plugin->GetProductSupportFolder().GetPathString() + templ;
  }
  String stored = plugin->GetPreferences().GetString(String("PresetFolder"), fallback);
  if (!stored.EndsWith(String("\\"))) stored += "\\";
  const Util::FolderPath folder(stored);
  if (FolderExists(folder)) return folder.GetPathString();
  // Returned without a check that it exists, so the result may name a folder still to be created.
  return fallback;
}

void setPluginPresetFolder(Plugin* plugin, const String& folder) {
  // Stored as given; whether the folder exists is checked when getPluginPresetFolder reads it.
  plugin->GetPreferences().SetString(String("PresetFolder"), folder);
}

// ---- TavroPluginPresetHub ----

TavroPluginPresetHub::TavroPluginPresetHub(DSP::OstrelTransform* transform,
                                           DSP::PresetState::PresetState* presetState,
                                           PresetFileFactoryBase* factory, PresetDSPInterfaceBase* dspInterface,
                                           const std::vector<String>& categories,
                                           const Util::FilePath& defaultPresetPath)
    : TavroPresetHub(factory, dspInterface, categories, defaultPresetPath), transform_(transform) {
  setPresetState(presetState);
}

void TavroPluginPresetHub::reloadDefaultPreset(bool apply) {
  if (!Util::File(getDefaultPresetPath()).Exists()) return;
  // The shared pointer keeps the file alive through the load, even if the hub changes its current
  // file meanwhile.
  std::shared_ptr<PresetFileBase> own = getCurrentPresetFile();
  if (!own) return;
  try {
    own->readFile(getDefaultPresetPath());
    if (apply) loadPreset(own, own->getData());
  } catch (const ::Exception::Base&) {
    // A read that fails midway may have filled part of the file, so it goes back to defaults, and
    // the error ends here. Exceptions not derived from Exception::Base still pass through.
    own->resetToDefaults();
  }
}

bool TavroPluginPresetHub::usesChangeBypass() { return transform_ && transform_->isPluginProcessing(); }

void TavroPluginPresetHub::setChangeBypass(bool on) {
  if (transform_) transform_->setPresetChangingBypass(on);
}

bool TavroPluginPresetHub::isReadyForPendingPreset() {
  DSP::AutoDSPSet* set = transform_ ? transform_->getProductDSPSet() : nullptr;
  // Without a transform or a set there is no bypass transition to wait for, so a pending preset is
  // not held up.
  return !set || !set->IsChainBypassChanging();
}

// ---- PluginPresetMetadata ----

PluginPresetMetadata::PluginPresetMetadata(DSP::AutoDSPSet* set, const PresetNameTable& table) : set_(set) {
  for (const String& c : table.categories) addCategory(c);
  for (const auto& row : table.elements) {
    // A name that the set lacks is skipped. With a null set no element is assigned, but the
    // categories and the name-only entries below are still registered.
    const std::shared_ptr<DSP::Element> element = set ? set->GetElement(row.first) : nullptr;
    if (element) assignElementCategory(element.get(), row.first, row.second);
  }
  for (const String& name : table.uncoveredElements) {
    const std::shared_ptr<DSP::Element> element = set ? set->GetElement(name) : nullptr;
    if (element) excludeElement(element.get(), name);
  }
  // Registered by name alone, without looking up the element, so a misspelt pair is not noticed
  // here.
  for (const auto& pair : table.uncoveredParams) excludeParam(pair.first, pair.second);
  // The element order travels with the global presets.
  addStateOnlyElement(String("ElementChain"));
  setElementCategoryName(String("ElementChain"), String("Global"));
  for (const String& name : table.uncoveredElementStates) excludeElementState(name);
}

}  // namespace Preset
