#pragma once

// Starting the updater. Which program runs is set in the "com.Tessaly.Updater"
// preferences: "UpdaterCommand" names the program (an absolute path),
// "UpdaterArguments" optionally holds its arguments, one a line. The program
// is started directly (no shell); a silent check adds "-silent".
#include <sys/types.h>

#include "TsBase/Util/String.h"

namespace Util {
class ConfigFile;
}

namespace Updater {

constexpr const char* kDomain = "com.Tessaly.Updater";
constexpr const char* kCommandKey = "UpdaterCommand";
constexpr const char* kArgumentsKey = "UpdaterArguments";
constexpr const char* kIntervalKey = "UpdateInterval";

// Starts the program set in store; its id in pid. False (pid untouched)
// when no program is set or it could not be started. The caller waits for
// the child.
bool Spawn(const Util::ConfigFile& store, bool silent, pid_t& pid);

}  // namespace Updater

// Starts the configured updater and reaps it in the background; false when
// none is set or it could not be started.
bool LaunchUpdater(bool silent);
