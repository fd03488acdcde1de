#include "app-frame/Updater.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <vector>

#include "TsBase/Util/ConfigFile.h"

extern char** environ;

namespace Updater {

bool Spawn(const Util::ConfigFile& store, bool silent, pid_t& pid) {
  const std::string program = store.GetString(String(kCommandKey), String("")).StdString();
  if (program.empty() || program[0] != '/') return false;

  std::vector<std::string> words{program};
  const std::string arguments = store.GetString(String(kArgumentsKey), String("")).StdString();
  size_t start = 0;
  while (start < arguments.size()) {
    size_t end = arguments.find('\n', start);
    if (end == std::string::npos) end = arguments.size();
    if (end > start) words.push_back(arguments.substr(start, end - start));
    start = end + 1;
  }
  if (silent) words.emplace_back("-silent");

  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  pid = child;
  return true;
}

}  // namespace Updater

bool LaunchUpdater(bool silent) {
  Util::ConfigFile store{String(Updater::kDomain)};
  pid_t pid = 0;
  if (!Updater::Spawn(store, silent, pid)) return false;
  // Reaped when it ends, so that no finished child lingers.
  std::thread([pid]() noexcept {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}
