#pragma once

#include "PluginCore/Preset/PresetFile.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace Util {
class ConfigFile;
}

namespace Preset {

// Folder words of the module scopes, by module index.
extern const char* const kModuleFolderWords[11];

// The folder of a scope: the preference under key when it names an existing
// folder (with a trailing '/'), else the scope's default folder under the
// user's documents folder (without one).
String resolvePresetFolder(const Util::ConfigFile& preferences, const String& key, PresetScope scope);
String getGlobalPresetFolder(const Util::ConfigFile& preferences);
// Index 3 has a key of its own but the default folder of index 2.
String getModulePresetFolder(const Util::ConfigFile& preferences, unsigned moduleIndex);
void setGlobalPresetFolder(Util::ConfigFile& preferences, const String& folder);
void setModulePresetFolder(Util::ConfigFile& preferences, const String& folder, unsigned moduleIndex);
String getModulePresetFolderTemplate(unsigned moduleIndex);
// The preference key of a module scope's folder.
String getModulePresetFolderKey(unsigned moduleIndex);

// The user's data folder with a trailing '/': $XDG_DATA_HOME, else
// ~/.local/share, else the temporary folder; never a system-wide folder.
String getUserDataFolder();

// "Default.xml" in the application's own data folder ($XDG_DATA_HOME or
// ~/.local/share, then "Tessaly/Tavro7App"), which is created when missing;
// a failure to create it is ignored.
Util::FilePath getAppDefaultPresetPath();

}  // namespace Preset
