#pragma once

#include <functional>
#include <memory>
#include <thread>

// Turns SIGTERM, SIGINT, SIGHUP and SIGQUIT (the terminal's quit key) into a
// call on the main thread, so that the program ends through its normal
// shut-down. The handler only writes the
// signal's number to a pipe (async-signal-safe); a thread of its own reads
// it and posts the call to the main loop. A second signal before the first
// one's call has ended the program ends it at once, as without a handler.
// One object at a time; it restores the previous handlers when it goes.
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void(int)> onMainThread);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Whether the handlers are in place (a pipe or a thread could be had).
  bool isInstalled() const { return m_bInstalled; }
  // "SIGTERM", "SIGINT", "SIGHUP", "SIGQUIT", else "signal".
  static const char* name(int signal);

 private:
  void watch();

  std::function<void(int)> m_onMainThread;
  // Lets a call posted to the main loop know that this object is gone.
  std::shared_ptr<bool> m_alive;
  int m_readFd = -1;
  int m_writeFd = -1;
  bool m_bInstalled = false;
  std::thread m_watcher;
};
