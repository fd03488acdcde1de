#pragma once

namespace Util {

class ConfigFile;

// The running application's preferences store, for code below the
// application layer. The application installs the lookup; without one, or
// while it answers nothing, the store is null.
using PreferencesLookup = ConfigFile* (*)();
void SetPreferencesLookup(PreferencesLookup lookup);
ConfigFile* CurrentPreferences();

}  // namespace Util
