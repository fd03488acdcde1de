#pragma once

// A virtual X server of a test's own, on a free display number that the
// server picks itself; it ends with the object, and with the test process.
// Every wait for it is bounded.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace xvfb_test {

class XvfbServer {
 public:
  // The server program on the PATH; empty when it is not installed.
  static std::string program() {
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      const std::string candidate = all.substr(start, end - start) + "/Xvfb";
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
    return std::string();
  }

  explicit XvfbServer(std::vector<std::string> extra = {}) {
    const std::string exe = program();
    if (exe.empty()) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      close(fds[0]);
      std::vector<std::string> args = {exe, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                       "-nolisten", "tcp", "-noreset"};
      for (const std::string& a : extra) args.push_back(a);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      // The server's own messages are of no interest to the test.
      freopen("/dev/null", "w", stderr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    if (m_pid < 0) {
      close(fds[0]);
      return;
    }
    // The server writes its display number once it listens; one that says
    // nothing within a minute is ended.
    std::string number;
    char c = 0;
    int waited = 0;
    while (c != '\n' && waited < 600) {
      pollfd ready{fds[0], POLLIN, 0};
      const int got = poll(&ready, 1, 100);
      if (got == 0) {
        ++waited;
        continue;
      }
      if (got < 0 || read(fds[0], &c, 1) != 1) break;
      if (c != '\n') number += c;
    }
    close(fds[0]);
    if (waited == 600) number.clear();
    if (!number.empty())
      m_display = ":" + number;
    else
      end(SIGKILL);
  }

  ~XvfbServer() { end(SIGTERM); }

  // Ends the server by `signal` (SIGKILL: as a crashed or killed server
  // goes), waiting for it up to ten seconds and killing it then.
  void end(int signal = SIGKILL) {
    if (m_pid <= 0) return;
    kill(m_pid, signal);
    int status = 0;
    for (int waited = 0; waitpid(m_pid, &status, WNOHANG) == 0; ++waited) {
      if (waited == 1000) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        break;
      }
      usleep(10000);
    }
    m_pid = -1;
  }

  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool isRunning() const { return !m_display.empty(); }
  const std::string& display() const { return m_display; }

 private:
  pid_t m_pid = -1;
  std::string m_display;
};

}  // namespace xvfb_test
