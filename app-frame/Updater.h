#pragma once

// Starting the updater programs. Both are settings of the application's
// preferences: "SilentUpdaterPath" names the updater a scheduled check starts
// with the single argument "-silent", "InteractiveUpdaterPath" the
// check-for-updates program the options start without arguments. Each is an
// absolute path, started directly (no shell); unset, nothing starts. The
// updater keeps its schedule in its own domain, "com.Tessaly.Updater".
#include <sys/types.h>

#include <vector>

#include "TsBase/Util/String.h"

namespace Util {
class ConfigFile;
}

namespace Updater {

constexpr const char* kDomain = "com.Tessaly.Updater";
constexpr const char* kIntervalKey = "UpdateInterval";
constexpr const char* kSilentPathKey = "SilentUpdaterPath";
constexpr const char* kInteractivePathKey = "InteractiveUpdaterPath";

// The arguments after the program path: "-silent" or none.
std::vector<String> Arguments(bool silent);
// The program prefs names for the mode; empty when unset.
String ProgramPath(const Util::ConfigFile& prefs, bool silent);

// Starts program with Arguments(silent); its id in pid. False (pid
// untouched) when the path is empty or relative or the start failed. The
// caller waits for the child.
bool Spawn(const String& program, bool silent, pid_t& pid);
// Spawn, then the child is reaped when it ends; the caller does not wait.
// The child inherits only the standard input, output and error.
bool LaunchProgram(const String& program, bool silent);
// Stops collecting exits and joins the collecting thread, as unloading the
// library does; children still running are left to the host process.
void StopReaping();

}  // namespace Updater

// Starts the silent updater (silent) or the interactive check-for-updates
// program named in prefs, does not wait and reaps it. Reports nothing: false
// when prefs is null, the program is unset or it could not be started.
bool LaunchUpdater(bool silent, const Util::ConfigFile* prefs);
