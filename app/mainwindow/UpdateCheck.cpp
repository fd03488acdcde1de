#include "app/mainwindow/UpdateCheck.h"

namespace UI {

const char* const kSilentUpdaterPathKey = "SilentUpdaterPath";
const char* const kInteractiveUpdaterPathKey = "InteractiveUpdaterPath";
String GetUpdaterDomain() { return String("com.%1.%2").Arg(String("Tessaly")).Arg(String("Updater")); }
uint32_t UpdateCheckPeriod(unsigned) { return 0; }
bool IsUpdateCheckDue(const Util::ConfigFile&, int64_t) { return false; }
bool IsUpdateCheckDue() { return false; }
std::vector<String> UpdaterArguments(bool) { return {}; }
bool LaunchProgram(const String&, bool) { return false; }
void LaunchUpdater(bool, const Util::ConfigFile*) {}

}  // namespace UI
