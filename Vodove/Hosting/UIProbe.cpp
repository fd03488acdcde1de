#include "Vodove/Hosting/UIProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "TsBase/Util/Clock.h"
#include "Vodove/Hosting/HelperDescriptors.h"
#include "Vodove/Hosting/ScanServer.h"
#include "app-frame/AppLog.h"

extern char** environ;

namespace Vodove {
namespace UIProbe {

namespace {

// The most of the child's verdict that is read.
const size_t kVerdictBytes = 2048;
// How often a running child is looked at.
const int kLookMs = 10;

std::mutex keptLock;
std::map<std::pair<std::string, std::string>, Result> kept;
std::string programOverride;
double timeoutSeconds = 5.0;
unsigned started = 0;

// Appends what the pipe holds without waiting; false at its end or on an
// error other than EINTR or EAGAIN.
bool drain(int fd, std::string& into) {
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (into.size() < kVerdictBytes) into.append(buffer, std::min(static_cast<size_t>(n), kVerdictBytes - into.size()));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

std::string secondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

Result refused(const std::string& reason) {
  Result r;
  r.verdict = Verdict::Refused;
  r.reason = reason;
  return r;
}

// A trial's outcome; only what the UI itself showed is kept.
struct Outcome {
  Result result;
  bool keep = false;
};

Outcome passing(Result r) { return Outcome{std::move(r), false}; }

Result untried(const std::string& reason) {
  Result r;
  r.verdict = Verdict::Untried;
  r.reason = reason;
  return r;
}

Outcome runTrial(const std::string& pluginURI, const std::string& uiURI) {
  const char* display = std::getenv("DISPLAY");
  // Without a display the UI has nowhere to go, here or in a child; that
  // says nothing of the UI.
  if (!display || !*display) return passing(refused("there is no X display to make it on (DISPLAY is not set)"));
  const std::string path = program();
  if (path.empty() || ::access(path.c_str(), X_OK) != 0)
    return passing(untried("the UI trial program " +
                           (path.empty() ? std::string("beside this program") : path) + " is missing"));

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return passing(untried(std::string("no pipe for the UI trial: ") + std::strerror(errno)));
  // The child's descriptor 3 is never among the parent's own.
  const int readEnd = moveDescriptorHigh(ends[0]);
  const int writeEnd = moveDescriptorHigh(ends[1]);
  if (readEnd < 0 || writeEnd < 0) {
    for (int fd : {readEnd, writeEnd})
      if (fd >= 0) ::close(fd);
    return passing(untried("no pipe for the UI trial"));
  }
  ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);

  HelperDescriptors descriptors(AppLog::pluginScanLogPath());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  descriptors.addTo(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd, kVerdictDescriptor);
  // Nothing else of this process reaches the child, whatever was opened
  // without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, kVerdictDescriptor + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, killed whole on an overrun; default signal
  // handling and no blocked signal, whatever this process set.
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  std::string argument(kTryArgument);
  std::string pluginArgument(pluginURI), uiArgument(uiURI);
  char* argv[] = {const_cast<char*>(path.c_str()), &argument[0], &pluginArgument[0], &uiArgument[0], nullptr};
  pid_t pid = 0;
  const double from = Util::GetTimeSeconds();
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(writeEnd);
  descriptors.close();
  if (spawned != 0) {
    ::close(readEnd);
    return passing(untried("the UI trial program " + path + " does not start: " + std::strerror(spawned)));
  }
  ++started;

  // Until the child has ended (seen without reaping it, so that its group
  // can still be named) or its time is up: the bound to reach the UI, then
  // as much again for the UI, whose time is its own however slowly the
  // child started.
  std::string said;
  bool pipeOpen = true, ended = false, overran = false, reachedUI = false;
  double deadline = from + timeoutSeconds;
  for (;;) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    const int looked = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (looked == 0 && info.si_pid == pid) {
      ended = true;
      break;
    }
    if (looked < 0 && errno != EINTR) break;  // reaped elsewhere: nothing to wait for
    if (pipeOpen) pipeOpen = drain(readEnd, said);
    if (!reachedUI && said.find("making\n") != std::string::npos) {
      reachedUI = true;
      deadline = Util::GetTimeSeconds() + timeoutSeconds;
    }
    if (Util::GetTimeSeconds() >= deadline) {
      overran = true;
      break;
    }
    if (pipeOpen) {
      pollfd watched{readEnd, POLLIN, 0};
      ::poll(&watched, 1, kLookMs);  // EINTR only shortens the look
    } else {
      ::usleep(kLookMs * 1000);
    }
  }
  // Helpers the UI started go with it. Only while the child is not reaped
  // (a zombie still holds the group's number) is the group surely its own.
  // The child itself is named too: it may have left that group, and the
  // wait below would never end.
  if (ended || overran) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  bool reaped = false;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, 0);
    if (r == pid) {
      reaped = true;
      break;
    }
    if (r < 0 && errno == EINTR) continue;
    break;
  }
  const double seconds = Util::GetTimeSeconds() - from;
  if (pipeOpen) drain(readEnd, said);
  ::close(readEnd);

  // "making" once the child is about to make the UI, then its verdict.
  std::vector<std::string> lines;
  for (size_t at = 0; at < said.size();) {
    const size_t end = said.find('\n', at);
    if (end == std::string::npos) break;
    lines.push_back(said.substr(at, end - at));
    at = end + 1;
  }
  const bool making = std::find(lines.begin(), lines.end(), "making") != lines.end();
  const std::string line = lines.empty() ? std::string() : lines.back();
  const std::string how = overran ? "within " + secondsText(timeoutSeconds) + " s"
                          : !ended || !reaped ? std::string("unseen")
                          : WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                : "exit status " + std::to_string(WEXITSTATUS(status));
  Result r;
  if (line == "made") {
    r.verdict = Verdict::Safe;
  } else if (line.rfind("refused ", 0) == 0) {
    // The UI said no without harm; made here it says so itself.
    r.verdict = Verdict::Safe;
    r.reason = line.substr(8);
  } else if (line.rfind("untried ", 0) == 0) {
    r = untried(line.substr(8));
  } else if (!making) {
    // Nothing is known of the UI: the program is no trial program, or the
    // child failed before it made the UI.
    r = untried(overran ? "the UI trial did not reach the UI " + how
                        : "the UI trial program " + path + " ended before it made the UI (" + how + ")");
  } else if (overran) {
    r = refused("it was not made " + how);
  } else if (!ended || !reaped) {
    r = untried("its trial ended unseen");
  } else if (WIFSIGNALED(status)) {
    r = refused("it crashed while it was made (" + how + ")");
  } else {
    r = refused("it ended its process while it was made (" + how + ")");
  }
  r.seconds = seconds;
  // An untried UI is tried again at its next opening: the cause (a child
  // that could not start, load the plug-in or open the display, or ran
  // out of time before the UI) may pass.
  return Outcome{r, r.verdict != Verdict::Untried};
}

}  // namespace

Result check(const std::string& pluginURI, const std::string& uiURI) {
  const auto key = std::make_pair(pluginURI, uiURI);
  {
    std::lock_guard<std::mutex> hold(keptLock);
    auto it = kept.find(key);
    if (it != kept.end()) {
      Result r = it->second;
      r.fresh = false;
      return r;
    }
  }
  Result r;
  try {
    const Outcome outcome = runTrial(pluginURI, uiURI);
    r = outcome.result;
    if (outcome.keep) {
      std::lock_guard<std::mutex> hold(keptLock);
      kept[key] = r;
    }
  } catch (...) {
    r = untried("the UI trial failed");
  }
  r.fresh = true;
  return r;
}

void setProgram(const std::string& path) {
  std::lock_guard<std::mutex> hold(keptLock);
  programOverride = path;
}

std::string program() {
  {
    std::lock_guard<std::mutex> hold(keptLock);
    if (!programOverride.empty()) return programOverride;
  }
  return ScanServer::scannerBesideProgram().GetPathString().StdString();
}

void setTimeout(double seconds) {
  if (!(seconds > 0.0) || !(seconds <= 600.0)) return;
  timeoutSeconds = seconds;
}

double timeout() { return timeoutSeconds; }

void forget() {
  std::lock_guard<std::mutex> hold(keptLock);
  kept.clear();
}

unsigned trialsStarted() { return started; }

}  // namespace UIProbe
}  // namespace Vodove
