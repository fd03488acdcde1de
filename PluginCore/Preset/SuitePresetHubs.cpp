#include "PluginCore/Preset/SuitePresetHubs.h"

#include "TsBase/Util/File.h"
#include "dsp/modules/TavroChainElement.h"

namespace Preset {
namespace {
const char* const kCustomComments = "Custom default settings";
}

TavroPresetHub::TavroPresetHub(PresetFileFactoryBase* factory, PresetDSPInterfaceBase* dspInterface,
                               const std::vector<String>& categories, const Util::FilePath& defaultPresetPath,
                               unsigned moduleSlots)
    : PresetHubBase(factory, dspInterface, moduleSlots), defaultPresetPath_(defaultPresetPath) {
  if (auto own = getCurrentPresetFile()) own->setName(String("<Default>"));
  for (const String& c : categories) categories_[c] = true;
}

void TavroPresetHub::loadDefaultPreset(bool apply) {
  if (!Util::File(defaultPresetPath_).Exists()) return;
  std::shared_ptr<PresetFileBase> own = getCurrentPresetFile();
  if (!own) return;
  try {
    own->readFile(defaultPresetPath_);
    if (apply) loadPreset(own, own->getData());
    updatePendingPreset();
  } catch (const ::Exception::Base&) {
    own->resetToDefaults();
  }
}

void TavroPresetHub::saveAsDefault() {
  std::shared_ptr<PresetFileBase> own = getCurrentPresetFile();
  own->setAttribute(String("Comments"), String(kCustomComments));
  try {
    const PresetData copy = own->getData();
    own->saveAs(defaultPresetPath_, copy, true);
  } catch (const ::Exception::Base&) {
    // A default that can't be saved is not reported.
  }
}

void TavroPresetHub::saveCustomDefault() {
  std::shared_ptr<PresetFileBase> own = getCurrentPresetFile();
  if (!own) return;
  PresetData captured = own->getData();
  CaptureCurrentValues(captured);
  own->setData(captured);
  saveAsDefault();
}

void TavroPresetHub::setCustomDefaultFromFile(const String& path) {
  std::shared_ptr<PresetFileBase> file = loadPresetFile(path);
  std::shared_ptr<PresetFileBase> own = getCurrentPresetFile();
  if (!file || !own) return;
  own->setData(file->getData());
  saveAsDefault();
}

void TavroPresetHub::restoreFactoryDefault() {
  std::shared_ptr<PresetFileBase> own = getCurrentPresetFile();
  if (!own) return;
  own->resetToDefaults();
  own->setAttribute(String("Comments"), String("Factory default settings"));
  if (!Util::File(defaultPresetPath_).Exists()) return;
  try {
    own->save(true);
    removePresetFile(own->getPath().GetPathString());
  } catch (const ::Exception::Base&) {
  }
}

bool TavroPresetHub::isCustomDefault() {
  std::shared_ptr<PresetFileBase> own = getCurrentPresetFile();
  if (!own) return false;
  // A file from the factory starts at the factory defaults.
  PresetData factoryData = own->getDefaultPresetData();
  return !ArePresetDataEqual(own->getData(), factoryData, true);
}

void TavroPresetHub::onDSPSetChanged() {
  clearCache();
  resetCurrentPresetFile();
  loadDefaultPreset(false);
  defaultPresetChangedSignal_();
}

ModulePresetHub::ModulePresetHub(PresetFileFactoryBase* factory, PresetDSPInterfaceBase* dspInterface,
                                 const std::vector<String>& categories)
    : PresetHubBase(factory, dspInterface) {
  for (const String& c : categories) categories_[c] = true;
  setCategoryFilter(categories_);
}

ModulePresetHub::ModulePresetHub(PresetFileFactoryBase* factory, PresetDSPInterfaceBase* dspInterface,
                                 const String& moduleName)
    : PresetHubBase(factory, dspInterface) {
  static const char* const kCategories[] = {
      "Global",    "Meters",           "EQ",        "EQ2",    "Maximizer",      "Exciter",
      "Dynamics",  "Imager",           "DynamicEQ", "Plugin", "VintageLimiter", "VintageTape",
      "VintageEQ", "VintageCompressor"};
  for (const char* c : kCategories) categories_[String(c)] = moduleName == c;
  setCategoryFilter(categories_);
}

boost::optional<std::vector<String>> ModulePresetHub::ChainElementNames(const std::vector<uint8_t>& block) {
  std::vector<String> names;
  size_t pos = 0;
  auto u32 = [&](uint32_t& out) {
    if (block.size() - pos < 4) return false;
    out = uint32_t(block[pos]) | (uint32_t(block[pos + 1]) << 8) | (uint32_t(block[pos + 2]) << 16) |
          (uint32_t(block[pos + 3]) << 24);
    pos += 4;
    return true;
  };
  while (pos < block.size()) {
    const uint8_t kind = block[pos++];
    uint32_t length = 0;
    if (!u32(length) || block.size() - pos < length) return boost::none;
    names.push_back(String(reinterpret_cast<const char*>(block.data() + pos), length));
    pos += length;
    if (kind == 1) {
      if (!u32(length) || block.size() - pos < length) return boost::none;
      pos += length;
    }
  }
  return names;
}

bool ModulePresetHub::acceptPresetFile(const std::shared_ptr<PresetFileBase>& file) {
  if (!file) return false;
  std::shared_ptr<PresetFileBase> own = getCurrentPresetFile();
  const checked_value<int> stored = file->getStoredPresetVersion();
  if (own && stored.valid() && stored.get() != own->getPresetVersion()) {
    PresetData converted = file->getData();
    convertPresetData(converted, stored.get());
    file->setStoredPresetVersion(checked_value<int>(own->getPresetVersion()));
    file->setData(converted);
  }
  const CategoryFlags flags = file->getData().categories;
  bool found = false;
  String wanted;
  for (const auto& c : categories_) {
    if (!c.second) continue;
    const String key = c.first == "EQ2" ? String("EQ") : c.first;
    wanted = DSP::ElementNameForModuleID(key);
    auto flag = flags.find(key);
    if (flag == flags.end() || !flag->second) {
      found = false;
      break;
    }
    auto chain = file->getData().extraBytes.find(String("ElementChain"));
    if (chain != file->getData().extraBytes.end()) {
      const auto names = ChainElementNames(chain->second.bytes);
      if (!names) return false;  // malformed chain block: refused without a message
      for (const String& n : *names)
        if (n == wanted) found = true;
    }
  }
  if (found) return true;
  setLastError(String("Invalid preset file. This is not a %1 preset.").Arg(wanted));
  return false;
}

}  // namespace Preset
