#include "PluginCore/Preset/PresetFolders.h"

#include <cstdlib>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/SystemInfo.h"

namespace Preset {
namespace {

const char* const kUserDocs = "%USERDOCS%";
const char* const kFullPath = "%FULLPATH%";

String WithSlash(const String& text) { return text.EndsWith(String("/")) ? text : text + String("/"); }

String ExpandTemplate(const String& text) {
  const String docs(kUserDocs);
  if (text.StartsWith(docs)) return WithSlash(Util::GetDocumentsFolder().GetPathString()) + text.Mid(docs.Length());
  const String full(kFullPath);
  if (text.StartsWith(full)) return text.Mid(full.Length());
  return text;
}

}  // namespace

String getUserDataFolder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return WithSlash(String(xdg));
  const String home = Util::GetHomeFolder().GetPathString();
  if (!home.IsEmpty() && home != "/") return WithSlash(home) + String(".local/share/");
  return WithSlash(Util::Path::GetTempFolder().GetPathString());
}

namespace {

unsigned FolderIndex(unsigned moduleIndex) { return moduleIndex == 3 ? 2u : moduleIndex; }

}  // namespace

const char* const kModuleFolderWords[11] = {"Dynamics",        "Dynamic EQ",   "EQ",         "EQ",
                                            "Imager",          "Exciter",      "Maximizer",  "Vintage Limiter",
                                            "Vintage Tape",    "Vintage EQ",   "Vintage Compressor"};

String getModulePresetFolderTemplate(unsigned moduleIndex) {
  const char* word = moduleIndex < 11 ? kModuleFolderWords[moduleIndex] : "";
  return String("%USERDOCS%Tessaly/Tavro 7/%1 Presets").Arg(word);
}

String getModulePresetFolderKey(unsigned moduleIndex) {
  const char* name = moduleIndex < 11 ? kModuleCategories[moduleIndex] : "";
  return String(name) + String("PresetFolder");
}

String resolvePresetFolder(const Util::ConfigFile& preferences, const String& key, PresetScope scope) {
  const String templ = scope.isModule ? getModulePresetFolderTemplate(FolderIndex(static_cast<unsigned>(scope.moduleIndex)))
                                      : String("%USERDOCS%Tessaly/Tavro 7/Global Presets");
  const String fallback = ExpandTemplate(templ);
  String value = preferences.GetString(key, fallback);
  if (!value.EndsWith(String("\\"))) value += String("\\");
  const Util::FolderPath folder(value);
  if (!value.IsEmpty() && Util::Dir(folder).Exists()) return WithSlash(folder.GetPathString());
  return fallback;
}

String getGlobalPresetFolder(const Util::ConfigFile& preferences) {
  return resolvePresetFolder(preferences, String("PresetFolder"), PresetScope{0, false});
}

String getModulePresetFolder(const Util::ConfigFile& preferences, unsigned moduleIndex) {
  return resolvePresetFolder(preferences, getModulePresetFolderKey(moduleIndex),
                             PresetScope{static_cast<int>(moduleIndex), true});
}

void setGlobalPresetFolder(Util::ConfigFile& preferences, const String& folder) {
  preferences.SetString(String("PresetFolder"), folder);
}

void setModulePresetFolder(Util::ConfigFile& preferences, const String& folder, unsigned moduleIndex) {
  preferences.SetString(getModulePresetFolderKey(moduleIndex), folder);
}

Util::FilePath getAppDefaultPresetPath() {
  const Util::FolderPath folder(getUserDataFolder() + String("Tessaly/Tavro7App"));
  try {
    Util::Dir dir(folder);
    if (!dir.Exists()) dir.Create(true);
  } catch (const ::Exception::Base&) {
    // Saving the default preset there reports the fault later.
  }
  return folder.GetFilePath(String("Default.xml"));
}

}  // namespace Preset
