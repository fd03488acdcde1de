/*
 * Decides whether an update check is due by comparing the time since the last one with the period
 * chosen in the updater's preferences.
 */
#include "app/mainwindow/UpdateCheck.h"

#include <ctime>

#include "TsBase/Util/ConfigFile.h"
#include "app-frame/Updater.h"

namespace UI {

String GetUpdaterDomain() { return String(Updater::kDomain); }

// The periods are 1, 7 and 31 days.
uint32_t UpdateCheckPeriod(unsigned interval) {
  switch (interval) {
    case 1:
      return 86400u;
    case 2:
      return 604800u;
    case 3:
      return 2678400u;
    default:
      return 0u;
  }
}

bool IsUpdateCheckDue(const Util::ConfigFile& updaterPrefs, int64_t now) {
  const uint32_t period = UpdateCheckPeriod(updaterPrefs.GetUInt(String(Updater::kIntervalKey), 0u));
  if (period == 0) return false;
  // A missing time reads as 0, which makes the first check due at once.
  const uint32_t last = updaterPrefs.GetWideUInt(String("LastUpdateCheckTime"), 0u);
  // Signed, so a last check in the future gives a negative time and isn't due.
  const int64_t elapsed = now - static_cast<int64_t>(last);
  return static_cast<float>(elapsed) > static_cast<float>(period);
}

bool IsUpdateCheckDue() {
  // Read only: a store without changes writes nothing when it goes.
  const Util::ConfigFile prefs(GetUpdaterDomain());
  return IsUpdateCheckDue(prefs, static_cast<int64_t>(std::time(nullptr)));
}

}  // namespace UI
