/*
 * Runs a program as a child process with a private environment, and prepares the folders and
 * variables that keep a run apart from the user's own settings. makePrivateFolders comes first,
 * since it empties the folder into which privateEnvironment then writes the ALSA configuration.
 * The resulting set and unset lists go to the ChildProcess constructor, which applies them to a
 * copy of the caller's environment. From then on running() reaps the child and records its exit
 * status, and waitForExit() and stop() both rely on it.
 */
#include "tests/e2e/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "tests/e2e/XUser.h"

extern char** environ;

namespace e2e {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& set,
                           const std::vector<std::string>& unset, const std::string& outputFile) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    // Inherited entries named in either list are dropped, so no name appears twice; a name in both
    // lists still gets its value from set.
    if (set.count(name) || std::find(unset.begin(), unset.end(), name) != unset.end()) continue;
    environment.push_back(entry);
  }
  for (const auto& [name, value] : set) environment.push_back(name + "=" + value);
  // These arrays point into the strings of environment and argCopy, so neither vector may change
  // before the spawn.
  std::vector<char*> envp, args;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (std::string& a : argCopy) args.push_back(a.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the opening of descriptor 1: both streams then share one file offset and don't
  // overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // Its own process group: stop() ends the helpers it starts as well.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  // posix_spawn does no PATH search, so args[0] has to be a path. pid_ is assigned only on
  // success.
  if (posix_spawn(&pid, args[0], &actions, &attributes, args.data(), envp.data()) == 0) pid_ = pid;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::running() {
  // Once reaped, the pid may be reused by the system, so it is not waited on again.
  if (pid_ <= 0 || status_) return false;
  int status = 0;
  const pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    // A child ended by a signal reports 128 plus its number: SIGKILL, 9, gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return r == 0;
}

// Empty when the limit passes first; the polling itself fills status_ through running().
std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit) {
  waitUntil([this] { return !running(); }, limit);
  return status_;
}

void ChildProcess::stop() {
  if (!running()) return;
  // The negative pid addresses the whole process group, whose id equals the child's pid.
  kill(-pid_, SIGTERM);
  if (waitForExit(std::chrono::seconds(5))) return;
  kill(-pid_, SIGKILL);
  waitForExit(std::chrono::seconds(5));
}

void makePrivateFolders(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::remove_all(folder, ec);
  for (const char* f : {"home", "config", "data", "state", "cache", "tmp", "lv2", "runtime"})
    fs::create_directories(folder / f);
  // The XDG rules require a runtime directory that only its owner can access.
  fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
}

ProgramEnvironment privateEnvironment(const std::string& folder, const std::string& display, bool ownCache) {
  // As the system's configuration does, the home's .asoundrc is read after
  // it (when there is one).
  std::ofstream(folder + "/asound.conf") << "pcm.!default { type hw card 99 }\n"
                                            "ctl.!default { type hw card 99 }\n"
                                            "@hooks [ { func load files [ \"~/.asoundrc\" ] errors false } ]\n";
  ProgramEnvironment env;
  env.set = {{"DISPLAY", display},
             {"HOME", folder + "/home"},
             {"XDG_CONFIG_HOME", folder + "/config"},
             {"XDG_DATA_HOME", folder + "/data"},
             {"XDG_STATE_HOME", folder + "/state"},
             {"XDG_RUNTIME_DIR", folder + "/runtime"},
             {"LV2_PATH", folder + "/lv2"},
             {"TMPDIR", folder + "/tmp"},
             {"ALSA_CONFIG_PATH", folder + "/asound.conf"},
             {"JACK_NO_START_SERVER", "1"}};
  // Otherwise an inherited XDG_CACHE_HOME passes through, being in neither list.
  if (ownCache) env.set["XDG_CACHE_HOME"] = folder + "/cache";
  env.unset = {"TAVRO_PLATFORM",  "XAUTHORITY", "TAVRO_TEST_PROCESS_FOLDERS", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS",
               "VST3_PATH",       "LADSPA_PATH", "CLAP_PATH",                 "WAYLAND_DISPLAY"};
  static const char* const kSoundServers[] = {"JACK_", "PULSE_", "PIPEWIRE_", "ALSA_",      "AUDIODEV",
                                              "AUDIODRIVER", "SDL_AUDIO", "AO_", "ESPEAKER", "LIBASOUND_"};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // Keeps ALSA_CONFIG_PATH and JACK_NO_START_SERVER, set above, from matching the prefixes
    // below.
    if (env.set.count(name)) continue;
    for (const char* prefix : kSoundServers)
      if (name.rfind(prefix, 0) == 0) {
        env.unset.push_back(name);
        break;
      }
  }
  return env;
}

}  // namespace e2e
