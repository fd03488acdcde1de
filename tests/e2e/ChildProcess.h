#pragma once

// A program started with an environment of the test's making, its output
// in a file, ended by the test at the latest.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

class ChildProcess {
 public:
  // The environment is this process's with `set` put over it and the
  // names in `unset` taken out.
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& set,
               const std::vector<std::string>& unset, const std::string& outputFile);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool running();
  // The exit status once it ended within the limit (128 + signal when a
  // signal ended it).
  std::optional<int> waitForExit(std::chrono::milliseconds limit);
  // Ends it (SIGTERM, then SIGKILL) if it still runs.
  void stop();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The environment of a program run in a folder of its own: home, XDG
// folders, runtime folder, LV2 path and temporary folder under `folder`; no
// sound card (an ALSA configuration, written there, whose only device is a
// card that is not there: an empty one trips the audio library; the home's
// .asoundrc, when the test writes one, is read as ALSA reads it) and no JACK
// server. The caller's variables that would reach past the folder (the
// platform switches, X authority, other plug-in paths, a sound server of the
// session that would take the null device's place) are taken out. The cache
// folder is the folder's own only with `ownCache`.
struct ProgramEnvironment {
  std::map<std::string, std::string> set;
  std::vector<std::string> unset;
};
ProgramEnvironment privateEnvironment(const std::string& folder, const std::string& display, bool ownCache);

// The folders that environment names, made afresh below `folder` (whatever
// stood there is removed first); the runtime folder is the owner's alone.
void makePrivateFolders(const std::filesystem::path& folder);

}  // namespace e2e
