#include "app-frame/Updater.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <thread>

#include "TsBase/Util/ConfigFile.h"

extern char** environ;

namespace Updater {

std::vector<String> Arguments(bool silent) {
  std::vector<String> args;
  if (silent) args.push_back(String("-silent"));
  return args;
}

String ProgramPath(const Util::ConfigFile& prefs, bool silent) {
  return prefs.GetString(String(silent ? kSilentPathKey : kInteractivePathKey), String());
}

bool Spawn(const String& program, bool silent, pid_t& pid) {
  const std::string path = program.StdString();
  if (path.empty() || path[0] != '/') return false;

  std::vector<std::string> words{path};
  for (const String& a : Arguments(silent)) words.push_back(a.StdString());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawn(&child, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  pid = child;
  return true;
}

bool LaunchProgram(const String& program, bool silent) {
  pid_t pid = 0;
  if (!Spawn(program, silent, pid)) return false;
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

}  // namespace Updater

bool LaunchUpdater(bool silent, const Util::ConfigFile* prefs) {
  if (!prefs) return false;
  return Updater::LaunchProgram(Updater::ProgramPath(*prefs, silent), silent);
}
