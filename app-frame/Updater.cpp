#include "app-frame/Updater.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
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
  // The child gets only the standard streams: descriptors the host opened
  // without close-on-exec (sockets, files, pipes) are not the updater's.
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return false;
  pid_t child = 0;
  const bool started = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                       ::posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  ::posix_spawn_file_actions_destroy(&actions);
  if (!started) return false;
  pid = child;
  return true;
}

namespace {

// Collects the exits of started programs. Its thread runs only while a child
// is alive and polls without blocking, so that unloading the library (the
// static destructor) stops and joins it at once: no thread is left inside
// unmapped code. A child still running then is left to the host process.
class Reaper {
 public:
  ~Reaper() { StopWaiting(); }

  void Add(pid_t pid) {
    std::unique_lock<std::mutex> lock(mutex_);
    children_.push_back(pid);
    if (running_) return;
    if (thread_.joinable()) {
      lock.unlock();
      thread_.join();  // a finished loop; it holds no lock
      lock.lock();
      if (running_) return;
    }
    stop_ = false;
    running_ = true;
    try {
      thread_ = std::thread([this]() noexcept { Run(); });
    } catch (...) {
      running_ = false;  // the children are reaped when the next one starts
    }
  }

  void StopWaiting() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      for (size_t i = 0; i < children_.size();) {
        int status = 0;
        const pid_t done = ::waitpid(children_[i], &status, WNOHANG);
        if (done == children_[i] || (done < 0 && errno == ECHILD)) {
          children_[i] = children_.back();
          children_.pop_back();
        } else {
          ++i;
        }
      }
      if (children_.empty()) break;
      wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; });
    }
    running_ = false;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<pid_t> children_;
  std::thread thread_;
  bool running_ = false;
  bool stop_ = false;
};

Reaper& reaper() {
  static Reaper instance;
  return instance;
}

}  // namespace

void StopReaping() { reaper().StopWaiting(); }

bool LaunchProgram(const String& program, bool silent) {
  pid_t pid = 0;
  if (!Spawn(program, silent, pid)) return false;
  try {
    reaper().Add(pid);
  } catch (...) {
    // Without room to track it the child is reaped when the host ends.
  }
  return true;
}

}  // namespace Updater

bool LaunchUpdater(bool silent, const Util::ConfigFile* prefs) {
  if (!prefs) return false;
  return Updater::LaunchProgram(Updater::ProgramPath(*prefs, silent), silent);
}
