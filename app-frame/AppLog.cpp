#include "app-frame/AppLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "TsBase/Util/SafeFileWrite.h"

namespace AppLog {

namespace {

const char kApplicationLog[] = "Tavro7App.log";
const char kPluginScanLog[] = "PluginScan.log";
const size_t kLineBytes = 2048;

// The log's descriptor keeps its number for the whole run: a new log is
// moved onto it, so a writer on another thread never meets a closed one.
std::atomic<int> g_descriptor{-1};
std::atomic<double> g_openedAt{0.0};
std::mutex g_openLock;
std::string g_path;

double monotonicSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::string envText(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool makeFolders(const std::string& path) {
  if (path.empty()) return false;
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = slash == std::string::npos ? path : path.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Keeps the last run's log as "NAME.previous.log".
void keepPrevious(const std::string& folder, const char* name) {
  const std::string path = folder + name;
  std::string previous = path;
  previous.replace(previous.size() - 4, 4, ".previous.log");
  ::rename(path.c_str(), previous.c_str());
}

// Whether another running program writes the log at path: each holds its
// own log locked.
bool heldByAnother(const std::string& path) {
  {
    std::lock_guard<std::mutex> hold(g_openLock);
    if (g_path == path) return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// The log another instance writes: "Tavro7App.<pid>.log".
std::string instanceLogName(long pid) { return std::string("Tavro7App.") + std::to_string(pid) + ".log"; }

bool isInstanceLogName(const std::string& name) {
  const std::string prefix = "Tavro7App.", suffix = ".log";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return digits.size() <= 10 && digits.find_first_not_of("0123456789") == std::string::npos;
}

// The open log is still in its folder: a sweep may have taken it between its
// making and its lock.
bool openLogIsLinked() {
  struct stat st {};
  return ::fstat(g_descriptor.load(), &st) == 0 && st.st_nlink > 0;
}

}  // namespace

std::string folder() {
  std::string state = envText("XDG_STATE_HOME");
  if (state.empty() || state[0] != '/') {
    const std::string home = envText("HOME");
    if (home.empty() || home[0] != '/') return std::string();
    state = home + "/.local/state";
  }
  while (state.size() > 1 && state.back() == '/') state.pop_back();
  return state + "/Tessaly/Logs/";
}

std::string applicationLogPath() {
  const std::string logs = folder();
  return logs.empty() ? logs : logs + kApplicationLog;
}

std::string pluginScanLogPath() {
  const std::string logs = folder();
  return logs.empty() ? logs : logs + kPluginScanLog;
}

bool openForRun() {
  const std::string logs = folder();
  if (logs.empty() || !makeFolders(logs.substr(0, logs.size() - 1))) return false;
  // Only this run's log and the last one's are kept besides those of the
  // instances still running.
  // The logs of other instances that have ended: a running one holds its
  // log locked. Each goes while held there, so an instance starting now
  // never writes into a removed one unknowingly (see openLogIsLinked).
  Util::SafeFileWrite::RemoveUnheldFiles(logs, isInstanceLogName);
  // The log another running program writes stays: this run writes its own.
  if (heldByAnother(logs + kApplicationLog)) {
    const std::string own = logs + instanceLogName(long(::getpid()));
    for (int attempt = 0; attempt < 3; ++attempt)
      if (openAt(own, false) && openLogIsLinked()) return true;
    return false;
  }
  keepPrevious(logs, kApplicationLog);
  keepPrevious(logs, kPluginScanLog);
  return openAt(logs + kApplicationLog, false);
}

bool openAt(const std::string& path, bool append) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC | O_APPEND);
  const int opened = ::open(path.c_str(), flags, 0600);
  if (opened < 0) return false;
  std::lock_guard<std::mutex> hold(g_openLock);
  const int current = g_descriptor.load();
  if (current < 0) {
    g_descriptor.store(opened);
  } else {
    // dup3 keeps the close-on-exec flag on the old number.
    if (::dup3(opened, current, O_CLOEXEC) < 0) {
      ::close(opened);
      return false;
    }
    ::close(opened);
  }
  // Held while this program writes it (see heldByAnother).
  ::flock(g_descriptor.load(), LOCK_EX | LOCK_NB);
  g_path = path;
  g_openedAt.store(monotonicSeconds());
  return true;
}

bool isOpen() { return g_descriptor.load() >= 0; }

std::string currentPath() {
  std::lock_guard<std::mutex> hold(g_openLock);
  return g_path;
}

void write(const char* source, const char* text) {
  const int descriptor = g_descriptor.load();
  if (descriptor < 0) return;
  char line[kLineBytes];
  const double seconds = monotonicSeconds() - g_openedAt.load();
  int length = std::snprintf(line, sizeof line, "%9.3f [%s] %s", seconds, source ? source : "", text ? text : "");
  if (length < 0) return;
  size_t size = std::min(size_t(length), sizeof line - 2);
  // One line each: the text's own line ends go.
  while (size > 0 && (line[size - 1] == '\n' || line[size - 1] == '\r')) --size;
  line[size++] = '\n';
  const char* at = line;
  while (size > 0) {
    const ssize_t n = ::write(descriptor, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += n;
    size -= size_t(n);
  }
}

void vwritef(const char* source, const char* format, va_list arguments) {
  char text[kLineBytes];
  if (std::vsnprintf(text, sizeof text, format ? format : "", arguments) < 0) return;
  write(source, text);
}

void writef(const char* source, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vwritef(source, format, arguments);
  va_end(arguments);
}

}  // namespace AppLog
