#pragma once

// Whether the updater's schedule says a check is due, and the start of the
// updater programs. The schedule is the updater's own: read, never written.

#include <cstdint>
#include <vector>

#include "TsBase/Util/String.h"

namespace Util {
class ConfigFile;
}

namespace UI {

// The updater's preference domain, "com.Tessaly.Updater".
String GetUpdaterDomain();
// The application's settings naming the two programs; unset by default.
extern const char* const kSilentUpdaterPathKey;
extern const char* const kInteractiveUpdaterPathKey;

// The period of an "UpdateInterval" value in seconds; 0 for no schedule.
uint32_t UpdateCheckPeriod(unsigned interval);
// Due when the schedule's period has passed, strictly, since
// "LastUpdateCheckTime" (now in seconds since 1970).
bool IsUpdateCheckDue(const Util::ConfigFile& updaterPrefs, int64_t now);
// The same over the updater's domain and the wall clock.
bool IsUpdateCheckDue();

// The arguments after the program path: "-silent" or none.
std::vector<String> UpdaterArguments(bool silent);
// Starts program with those arguments, does not wait and reaps it later.
// False when the path is empty or the program could not be started.
bool LaunchProgram(const String& program, bool silent);
// Starts the silent updater or the interactive check-for-updates program
// named in prefs (the application's preferences when null). Quiet: an unset
// path or a failed start does nothing.
void LaunchUpdater(bool silent, const Util::ConfigFile* prefs = nullptr);

}  // namespace UI
