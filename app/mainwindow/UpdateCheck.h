#pragma once

// Whether the updater's schedule says a check is due. The schedule is the
// updater's own: read, never written. LaunchUpdater (app-frame/Updater.h)
// starts the programs.

#include <cstdint>

#include "TsBase/Util/String.h"

namespace Util {
class ConfigFile;
}

namespace UI {

// The updater's preference domain, "com.Tessaly.Updater".
String GetUpdaterDomain();

// The period of an "UpdateInterval" value in seconds; 0 for no schedule.
uint32_t UpdateCheckPeriod(unsigned interval);
// Due when the schedule's period has passed, strictly, since
// "LastUpdateCheckTime" (now in seconds since 1970).
bool IsUpdateCheckDue(const Util::ConfigFile& updaterPrefs, int64_t now);
// The same over the updater's domain and the wall clock.
bool IsUpdateCheckDue();

}  // namespace UI
