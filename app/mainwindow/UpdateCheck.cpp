#include "app/mainwindow/UpdateCheck.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "TsBase/Util/ConfigFile.h"
#include "app-frame/application/Application.h"

extern char** environ;

namespace UI {

const char* const kSilentUpdaterPathKey = "SilentUpdaterPath";
const char* const kInteractiveUpdaterPathKey = "InteractiveUpdaterPath";

String GetUpdaterDomain() { return String("com.%1.%2").Arg(String("Tessaly")).Arg(String("Updater")); }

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
  const uint32_t period = UpdateCheckPeriod(updaterPrefs.GetUInt(String("UpdateInterval"), 0u));
  if (period == 0) return false;
  const uint32_t last = updaterPrefs.GetWideUInt(String("LastUpdateCheckTime"), 0u);
  const int64_t elapsed = now - static_cast<int64_t>(last);
  return static_cast<float>(elapsed) > static_cast<float>(period);
}

bool IsUpdateCheckDue() {
  // Read only: a store without changes writes nothing when it goes.
  const Util::ConfigFile prefs(GetUpdaterDomain());
  return IsUpdateCheckDue(prefs, static_cast<int64_t>(std::time(nullptr)));
}

std::vector<String> UpdaterArguments(bool silent) {
  std::vector<String> args;
  if (silent) args.push_back(String("-silent"));
  return args;
}

bool LaunchProgram(const String& program, bool silent) {
  if (program.IsEmpty()) return false;
  const std::string path = program.StdString();
  std::vector<std::string> texts{path};
  for (const String& a : UpdaterArguments(silent)) texts.push_back(a.StdString());
  std::vector<char*> argv;
  for (std::string& t : texts) argv.push_back(&t[0]);
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The program runs on its own; a detached waiter collects its exit.
  try {
    std::thread([pid]() noexcept {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // Without a thread the child is reaped when the application ends.
  }
  return true;
}

void LaunchUpdater(bool silent, const Util::ConfigFile* prefs) {
  if (!prefs && Application::instance) prefs = Application::instance->getConfigFile();
  if (!prefs) return;
  const String path = prefs->GetString(String(silent ? kSilentUpdaterPathKey : kInteractiveUpdaterPathKey), String());
  LaunchProgram(path, silent);
}

}  // namespace UI
