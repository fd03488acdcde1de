/*
 * Supplies the application's rules to the shared preset reader and writer: which root types and
 * versions count as current, which older types go to the legacy reader, and which element's state
 * is not read. The constructor builds the default data first and then, for a one-module scope,
 * narrows the enabled categories, which also narrows what a later read takes in.
 */
#include "PluginCore/Preset/PresetFile.h"

#include "TavroShared/Preset/LegacyPresetFileHandler.h"

namespace Preset {

const char* const kModuleCategories[11] = {
    "Dynamics",  "DynamicEQ",      "EQ",          "EQ2",       "Imager",           "Exciter",
    "Maximizer", "VintageLimiter", "VintageTape", "VintageEQ", "VintageCompressor"};

PresetFile::PresetFile(PresetDSPInterfaceBase* dspInterface, PresetMetadataBase* metadata, PresetScope scope,
                       Util::ConfigFile* preferences, PluginIdentityLookup plugins)
    : dspInterface_(dspInterface), metadata_(metadata), preferences_(preferences), plugins_(plugins) {
  // Runs here and not in the base constructor because it calls virtual methods that use the
  // members set above. It must precede the narrowing, since setCategoryEnabled only changes
  // categories that the default data already holds.
  initialise();
  if (scope.isModule) {
    // Categories outside these eleven stay enabled.
    for (int i = 0; i < 11; ++i) setCategoryEnabled(String(kModuleCategories[i]), i == scope.moduleIndex);
    coversAllCategories = false;
  }
}

void PresetFile::createLegacyHandler() {
  static const std::set<String> kOlderTypes = {String("Tavro"),        String("TavroApp"),    String("TavroDynamics"),
                                               String("TavroDynEQ"),   String("TavroEQ"),     String("TavroExciter"),
                                               String("TavroImager"),  String("TavroMaximizer")};
  if (plugins_)
    legacyHandler.reset(new AppLegacyPresetFileHandler(this, plugins_, kOlderTypes));
  else
    legacyHandler.reset(new LegacyPresetFileHandler(this, kOlderTypes));
}

ExtraBytesRecord* PresetFile::getExtraBytesRecord(const String& category, const String& element) {
  // Null makes the reader skip the entry.
  if (element == "Spectrum") return nullptr;
  return PresetFileBase::getExtraBytesRecord(category, element);
}

bool PresetFile::isValidPresetVersion(checked_value<int> version) {
  // The unsigned comparison refuses negative numbers too: -1 becomes 4294967295. With preset
  // version 1, only 0 and 1 pass.
  return version.valid() && static_cast<unsigned>(version.get()) <= static_cast<unsigned>(getPresetVersion());
}

bool PresetFile::isValidPluginVersion(checked_value<int> version) {
  if (!version.valid()) return false;
  const unsigned v = static_cast<unsigned>(version.get());
  const unsigned top = static_cast<unsigned>(getPluginVersion());
  // Accepts the running version's thousand up to that version: with 7000 both bounds meet and only
  // 7000 passes, while 7250 would take 7000 to 7250.
  return v >= top / 1000 * 1000 && v <= top;
}

bool PresetFile::isValidPresetType(const String& name) {
  static const char* const kTypes[] = {"Tavro7",
                                       "Tavro7App",
                                       "Tavro7Dynamics",
                                       "Tavro7DynEQ",
                                       "Tavro7EQ",
                                       "Tavro7Exciter",
                                       "Tavro7Imager",
                                       "Tavro7Maximizer",
                                       "Tavro7VintageLimiter",
                                       "Tavro7VintageTape",
                                       "Tavro7VintageEQ",
                                       "Tavro7VintageCompressor"};
  for (const char* t : kTypes)
    if (name == t) return true;
  return false;
}

}  // namespace Preset
