#include "app-frame/application/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "ui/cocoa/PlatformSupport.h"

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
// Written to the pipe to end the watching thread.
constexpr unsigned char kEndWatch = 0;

std::atomic<int> g_writeFd{-1};
std::atomic<int> g_received{0};
struct sigaction g_previous[kSignalCount];

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs lock-free atomics");

void onSignal(int signal) {
  const int savedErrno = errno;
  if (g_received.fetch_add(1) > 0) {
    // A session's end sends SIGTERM and SIGHUP together, and may repeat
    // them: those are the request under way, which the shut-down answers.
    // Only an interrupt asked again (Ctrl+C a second time) ends now.
    if (signal != SIGINT) {
      errno = savedErrno;
      return;
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
    errno = savedErrno;
    return;
  }
  const int fd = g_writeFd.load();
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    ssize_t written = ::write(fd, &byte, 1);
    (void)written;
  }
  errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onMainThread)
    : m_onMainThread(std::move(onMainThread)), m_alive(std::make_shared<bool>(true)) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  m_readFd = fds[0];
  m_writeFd = fds[1];
  try {
    m_watcher = std::thread([this] { watch(); });
  } catch (...) {
    ::close(m_readFd);
    ::close(m_writeFd);
    m_readFd = m_writeFd = -1;
    return;
  }
  g_received = 0;
  g_writeFd = m_writeFd;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &action, &g_previous[i]);
  m_bInstalled = true;
}

TerminationSignals::~TerminationSignals() {
  if (m_bInstalled)
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
  g_writeFd = -1;
  *m_alive = false;
  if (m_watcher.joinable()) {
    ssize_t written = ::write(m_writeFd, &kEndWatch, 1);
    (void)written;
    m_watcher.join();
  }
  if (m_readFd >= 0) ::close(m_readFd);
  if (m_writeFd >= 0) ::close(m_writeFd);
}

const char* TerminationSignals::name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    default: return "signal";
  }
}

void TerminationSignals::watch() {
  // No signal of ours is taken on this thread: the handler would run here
  // with nobody to read the pipe in between.
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int s : kSignals) sigaddset(&blocked, s);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  for (;;) {
    unsigned char byte = kEndWatch;
    const ssize_t got = ::read(m_readFd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1 || byte == kEndWatch) return;
    const int signal = byte;
    std::weak_ptr<bool> alive = m_alive;
    std::function<void(int)> call = m_onMainThread;
    UI::Native::postToMainThread([alive, call, signal] {
      const std::shared_ptr<bool> still = alive.lock();
      if (still && *still && call) call(signal);
    });
  }
}
