/*
 * Writes a text report when a fatal signal hits a thread inside a reporting scope, and leaves
 * armed recovery keys in a file that the next construction turns into preferences. The first scope
 * installs the signal handlers, which stay after the scopes end; the scopes maintain a table of
 * threads and depths that filterCrash reads at crash time. The report text, path prefix and
 * recovery path are prepared in normal code, so the crash path can work with stack buffers and
 * system calls.
 */
#include "app-frame/CrashReporter.h"

#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Utf8.h"

#ifndef TAVRO_SOURCE_REVISION
#define TAVRO_SOURCE_REVISION "0000000000000000000000000000000000000000"
#endif

namespace {

const char kMakerDomain[] = "com.tessaly";
const char kRecoveryFileName[] = "TessalyCrashRecoveryKeys";
const char kUploadURL[] = "http://crashreports.tessaly.com/submitcrash/submitcrash.py";
const char kReporterFolder[] = "/opt/Tessaly/Crash Reporter/";
const char kReporterExe[] = "bin/tessaly-crash-reporter";
const char kInspectorExe[] = "bin/tessaly-crash-inspector";

// The position in this list is also the index into Handler::m_previous, so both are walked with
// the same counter.
const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
const int kFatalSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);
const size_t kAltStackSize = 256 * 1024;
const int kMaxBacktraceFrames = 64;

std::string envText(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string homeText() { return envText("HOME"); }

// A folder that exists, is no link, belongs to the user and is closed to
// everybody else.
bool isPrivateFolder(const std::string& path) {
  struct stat st;
  if (path.empty() || path[0] != '/' || ::lstat(path.c_str(), &st) != 0) return false;
  // The mask covers all group and other bits: 0700 passes, while 0750 fails because 0750 & 077 is
  // 050.
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Creates each missing component of an absolute folder path with the given mode.
bool makeFolders(const std::string& path, mode_t mode) {
  if (path.empty() || path[0] != '/') return false;
  // The loop runs one past the last character so that the final component is made too: "/a/b"
  // yields "/a" at 2 and "/a/b" at 4.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
  }
  // mkdir reports EEXIST for a plain file of that name as well, so the finished path is tested for
  // being a folder.
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Async-signal-safe helpers for the crash path.
void writeAll(int fd, const char* data, size_t count) {
  // write may take only part of the data, so the rest is tried again. Errors other than an
  // interruption end the loop, and a full disk gives a shortened report instead of a hang.
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    count -= static_cast<size_t>(n);
  }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Appends the digits of value to buffer (holding length bytes), keeping a NUL.
void appendNumber(char* buffer, size_t& length, size_t capacity, unsigned long long value, unsigned base) {
  // Digits come out lowest first and are copied backwards: 26 in base 16 gives 'a', then '1', and
  // is stored as "1a". The do loop makes 0 come out as "0".
  char digits[32];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value != 0 && n < static_cast<int>(sizeof(digits)));
  while (n > 0 && length + 1 < capacity) buffer[length++] = digits[--n];
  buffer[length] = '\0';
}

void appendText(char* buffer, size_t& length, size_t capacity, const char* text) {
  while (*text && length + 1 < capacity) buffer[length++] = *text++;
  buffer[length] = '\0';
}

// Needs no heap, as the line is put together on the stack: label "Address=" with 26 in base 16
// writes "Address=0x1a".
void writeNumberLine(int fd, const char* label, unsigned long long value, unsigned base) {
  char line[96];
  size_t length = 0;
  line[0] = '\0';
  appendText(line, length, sizeof(line), label);
  if (base == 16) appendText(line, length, sizeof(line), "0x");
  appendNumber(line, length, sizeof(line), value, base);
  appendText(line, length, sizeof(line), "\n");
  writeAll(fd, line, length);
}

// The report holds one key=value entry per line, so a line break inside a value would read as a
// further entry.
std::string oneLine(const String& text) {
  std::string s = text.StdString();
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

// Capacity must be at least 1, since capacity - 1 would wrap at 0. Longer text is cut by bytes:
// "abcdef" into 4 bytes becomes "abc".
void copyBounded(char* destination, size_t capacity, const std::string& text) {
  const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(destination, text.data(), n);
  destination[n] = '\0';
}

}  // namespace

// The installed signal handler. One per process; it restores the handlers it
// replaced when it goes, and before it lets a crash take its course.
class CrashReporter::Handler {
 public:
  static std::unique_ptr<Handler> create(CrashReporter& owner, const ReportParameters& parameters);
  ~Handler();

 private:
  explicit Handler(CrashReporter& owner) : m_owner(owner) {}
  static void onSignal(int signal, siginfo_t* info, void* context);
  void restorePrevious() const;
  void writeReport(int signal, const siginfo_t* info) const;

  CrashReporter& m_owner;
  // Empty when the report folder could not be determined or made; writeReport then does nothing.
  std::string m_strReportPrefix;
  std::string m_strReportText;
  struct sigaction m_previous[kFatalSignalCount];
  bool m_bInstalled = false;
  // Null when the installing thread already had an alternate stack or none could be set up;
  // otherwise this object owns the mapping.
  void* m_pAltStack = nullptr;
  uint32_t m_iInstallingThread = 0;

  // A signal handler receives no object pointer, so onSignal finds its object here. The pointer
  // also serves as the claim that allows one Handler per process.
  static std::atomic<Handler*> s_current;
  // The first thread to swap in 1 may write the report. Nothing in the class sets it back, so at
  // most one report is written.
  static std::atomic<int> s_busy;
};

std::atomic<CrashReporter::Handler*> CrashReporter::Handler::s_current{nullptr};
std::atomic<int> CrashReporter::Handler::s_busy{0};

std::unique_ptr<CrashReporter::Handler> CrashReporter::Handler::create(CrashReporter& owner,
                                                                       const ReportParameters& parameters) {
  std::unique_ptr<Handler> handler(new Handler(owner));
  Handler* expected = nullptr;
  // The claim comes before any other work. When it fails, the destructor of the new object leaves
  // s_current alone, because its own compare finds a different pointer there.
  if (!s_current.compare_exchange_strong(expected, handler.get())) return nullptr;

  const std::string folder = reportFolder().StdString();
  if (!folder.empty() && makeFolders(folder.substr(0, folder.size() - 1), 0700)) {
    std::string stem;
    for (char c : owner.m_strProduct.StdString()) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '_' || c == '.';
      // The product name becomes part of a file name, so "My App/2" turns into "My_App_2" and
      // cannot add a folder level.
      stem += plain ? c : '_';
    }
    // A name starting with a dot would make a hidden file; ".x" becomes "crash.x".
    if (stem.empty() || stem[0] == '.') stem.insert(0, "crash");
    handler->m_strReportPrefix = folder + stem + "-";
  }
  // The text is built now because string work allocates memory, which a signal handler must not
  // do.
  for (const auto& entry : parameters.values)
    handler->m_strReportText += oneLine(entry.first) + "=" + oneLine(entry.second) + "\n";
  for (const auto& entry : parameters.serverParameters)
    handler->m_strReportText +=
        "BreakpadServerParameters." + oneLine(entry.first) + "=" + oneLine(entry.second) + "\n";

  // The first backtrace loads the unwinder, which must not happen at crash time.
  void* frames[2];
  (void)::backtrace(frames, 2);

  handler->m_iInstallingThread = currentThreadPort();
  stack_t current;
  // After a stack overflow the normal stack has no room for the handler, hence a separate one. The
  // setting is per thread, so only the installing thread gets it here, and one that is already
  // present is kept.
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    void* memory = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory != MAP_FAILED) {
      stack_t stack{};
      stack.ss_sp = memory;
      stack.ss_size = kAltStackSize;
      if (::sigaltstack(&stack, nullptr) == 0)
        handler->m_pAltStack = memory;
      else
        ::munmap(memory, kAltStackSize);
    }
  }

  struct sigaction action{};
  action.sa_sigaction = &Handler::onSignal;
  // SA_SIGINFO supplies the fault address and code, and SA_ONSTACK uses the alternate stack where
  // a thread has one. Without SA_NODEFER the signal stays blocked while its handler runs, which is
  // what holds back the raise in onSignal until the return.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kFatalSignalCount; ++i) {
    if (::sigaction(kFatalSignals[i], &action, &handler->m_previous[i]) != 0) {
      // Undoes the part that worked: a failure at i = 2 puts back entries 0 and 1. m_bInstalled is
      // still false, so the destructor does not restore from entries that were never filled.
      for (int j = 0; j < i; ++j) ::sigaction(kFatalSignals[j], &handler->m_previous[j], nullptr);
      s_current.store(nullptr);
      return nullptr;
    }
  }
  handler->m_bInstalled = true;
  return handler;
}

// The order matters: the old handlers return first, then s_current is cleared, and the stack goes
// last, so a signal arriving before the first step is complete still finds this object.
CrashReporter::Handler::~Handler() {
  if (m_bInstalled) restorePrevious();
  Handler* self = this;
  s_current.compare_exchange_strong(self, nullptr);
  // Another thread's alternate stack cannot be switched off from here; its
  // memory then stays mapped for the life of the process.
  if (m_pAltStack && currentThreadPort() == m_iInstallingThread) {
    stack_t current;
    // The memory may be unmapped only if it is still the thread's registered stack and the thread
    // is not running on it at this moment.
    if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == m_pAltStack && !(current.ss_flags & SS_ONSTACK)) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      if (::sigaltstack(&off, nullptr) == 0) ::munmap(m_pAltStack, kAltStackSize);
    }
  }
}

void CrashReporter::Handler::restorePrevious() const {
  for (int i = 0; i < kFatalSignalCount; ++i) ::sigaction(kFatalSignals[i], &m_previous[i], nullptr);
}

// Runs inside the signal handler. With a prefix ending in "app-", time 1000 and process 42, the
// file is named "app-1000-42.crash".
void CrashReporter::Handler::writeReport(int signal, const siginfo_t* info) const {
  if (m_strReportPrefix.empty()) return;
  char path[2 * kRecoveryTextLength];
  size_t length = 0;
  path[0] = '\0';
  appendText(path, length, sizeof(path), m_strReportPrefix.c_str());
  struct timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  appendNumber(path, length, sizeof(path), static_cast<unsigned long long>(now.tv_sec), 10);
  appendText(path, length, sizeof(path), "-");
  appendNumber(path, length, sizeof(path), static_cast<unsigned long long>(::getpid()), 10);
  appendText(path, length, sizeof(path), ".crash");

  // O_EXCL and O_NOFOLLOW make the open fail when the name is taken, even by a link, so no
  // existing file is overwritten.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  writeNumberLine(fd, "Signal=", static_cast<unsigned>(signal), 10);
  const int code = info ? info->si_code : 0;
  // appendNumber takes unsigned values, so the minus sign goes into the label: code -6 is written
  // as "Code=-6".
  writeNumberLine(fd, code < 0 ? "Code=-" : "Code=", static_cast<unsigned>(code < 0 ? -code : code), 10);
  writeNumberLine(fd, "Address=", reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), 16);
  writeNumberLine(fd, "Thread=", currentThreadPort(), 10);
  writeNumberLine(fd, "Process=", static_cast<unsigned>(::getpid()), 10);
  writeAll(fd, m_strReportText.data(), m_strReportText.size());
  writeText(fd, "Backtrace:\n");
  void* frames[kMaxBacktraceFrames];
  const int count = ::backtrace(frames, kMaxBacktraceFrames);
  ::backtrace_symbols_fd(frames, count, fd);
  ::close(fd);
}

void CrashReporter::Handler::onSignal(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  Handler* handler = s_current.load();
  if (handler) {
    if (s_busy.exchange(1) != 0) {
      // Another thread is writing its report: give it time, then go down.
      for (int i = 0; i < 50 && s_busy.load() == 1; ++i) {
        // Fifty pauses of 100 ms limit the wait to about 5 seconds.
        struct timespec pause{0, 100 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
      }
    } else {
      // filterCrash also writes the recovery keys when it accepts the crash, so they reach the
      // disk before the report is attempted.
      if (filterCrash(signal, info ? info->si_code : 0, currentThreadPort(), &handler->m_owner))
        handler->writeReport(signal, info);
    }
    handler->restorePrevious();
  } else {
    // No object is registered, for instance when a delivery overlaps the destructor. The default
    // action is set so that the raise below ends the process.
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
  }
  // Delivered again, to the previous handler, once this one returns; a fault
  // recurs by itself when its instruction runs again.
  ::raise(signal);
  errno = savedErrno;
}

// Version and build are joined with a "b": "1.2" and "34" give "1.2b34". Both preferences are read
// before the recovery keys are applied, so a key set by that step does not alter them for this
// object.
CrashReporter::CrashReporter(const String& product, const String& version, const String& build, bool keepRunning)
    : m_strProduct(product),
      m_strVersion(version + "b" + build),
      m_bEnabled(true),
      m_bCatchAll(false),
      m_iScopeCount(0),
      m_iOverflowCount(0),
      m_iInstallCount(0),
      m_bKeepRunning(keepRunning),
      m_bCrashHandled(false) {
  {
    Util::ConfigFile preferences(kMakerDomain);
    m_bEnabled = preferences.GetBool("CrashReporterEnabled", true);
  }
  {
    Util::ConfigFile preferences(kMakerDomain);
    m_bCatchAll = preferences.GetBool("CrashReporterCatchAll", false);
  }

  // The guard values enclose the table; filterCrash trusts the slots only while both are intact,
  // since a crash may follow stray memory writes.
  m_threads.startGuard = kStartGuard;
  for (ThreadSlot& slot : m_threads.slots) {
    slot.thread.store(0);
    slot.depth.store(0);
  }
  m_threads.endGuard = kEndGuard;

  m_recovery.lock = nullptr;
  std::memset(m_recovery.domain, 0, sizeof(m_recovery.domain));
  std::memset(m_recovery.filePath, 0, sizeof(m_recovery.filePath));
  for (KeySlot& slot : m_recovery.slots) {
    slot.used = 0;
    slot.count.store(0);
    std::memset(slot.key, 0, sizeof(slot.key));
  }
  // The path is resolved once and stored, because environment lookups and string building have no
  // place in the crash path.
  copyBounded(m_recovery.filePath, sizeof(m_recovery.filePath), recoveryFilePath().StdString());
  m_recovery.startGuard = kStartGuard;
  m_recovery.endGuard = kEndGuard;

  applyRecoveryKeys();
}

CrashReporter::~CrashReporter() {
  // The handler refers to this object, so it must be gone before any member is released.
  uninstall();
  delete m_recovery.lock;
  m_recovery.lock = nullptr;
}

// Prefers the runtime folder and falls back to "tessaly" under the cache folder. An empty result
// means that recovery keys are neither read nor written.
String CrashReporter::recoveryFilePath() {
  // Trailing slashes are trimmed next because lstat on "/x/" would follow a link named x, and the
  // link test would miss it.
  std::string folder = envText("XDG_RUNTIME_DIR");
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!isPrivateFolder(folder)) {
    std::string cache = envText("XDG_CACHE_HOME");
    if (cache.empty() || cache[0] != '/') {
      const std::string home = homeText();
      if (home.empty() || home[0] != '/') return String();
      cache = home + "/.cache";
    }
    folder = cache + "/tessaly";
    if (!makeFolders(cache, 0700)) return String();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return String();
    // EEXIST was accepted above, so a folder that was already there must still pass the ownership
    // and mode test.
    if (!isPrivateFolder(folder)) return String();
  }
  const std::string path = folder + "/" + kRecoveryFileName;
  // The path has to fit a fixed buffer with its NUL. An empty result is better than a cut path,
  // which would name a different file.
  if (path.size() >= static_cast<size_t>(kRecoveryTextLength)) return String();
  return String(path);
}

// A relative XDG_STATE_HOME is ignored in favour of HOME. A non-empty result ends in "/", which
// Handler::create relies on when it drops the last character: "/s/" gives
// "/s/Tessaly/CrashReports/".
String CrashReporter::reportFolder() {
  std::string state = envText("XDG_STATE_HOME");
  if (state.empty() || state[0] != '/') {
    const std::string home = homeText();
    if (home.empty() || home[0] != '/') return String();
    state = home + "/.local/state";
  }
  while (state.size() > 1 && state.back() == '/') state.pop_back();
  return String(state + "/Tessaly/CrashReports/");
}

// The kernel's thread id is never 0 for a running thread, which lets 0 mark a free slot in the
// table.
uint32_t CrashReporter::currentThreadPort() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

// The file is removed after reading, whether usable or not, and before its keys are applied, so
// one crash does not set the same preferences at every start.
void CrashReporter::applyRecoveryKeys() {
  const char* path = m_recovery.filePath;
  if (!path[0]) return;
  std::string text;
  bool usable = false;
  // O_NONBLOCK keeps the open from waiting if the name belongs to a pipe without a writer.
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    struct stat st;
    // The checks use the open descriptor and not the name, so they hold for the very file that is
    // read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
        static_cast<unsigned long long>(st.st_size) <= kMaxRecoveryFileSize) {
      usable = true;
      char buffer[4096];
      while (usable) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        // The file may have grown since fstat.
        if (text.size() > kMaxRecoveryFileSize) usable = false;
      }
    }
    ::close(fd);
  }
  ::unlink(path);
  if (!usable) return;

  for (const String& line : String(text).Split('\n')) {
    const std::vector<String> fields = line.Split('\t');
    // Skips blank lines, which writeRecoveryKeys produces around its entries, and lines without
    // exactly one domain and one key.
    if (fields.size() != 2 || fields[0].IsEmpty() || fields[1].IsEmpty()) continue;
    Util::ConfigFile preferences(fields[0]);
    preferences.SetBool(fields[1], true);
  }
}

// Called from filterCrash during a crash, so it uses plain system calls and tests the guards
// before relying on the stored path and keys.
void CrashReporter::writeRecoveryKeys() {
  const RecoveryRegion& region = m_recovery;
  if (region.startGuard != kStartGuard || region.endGuard != kEndGuard) return;
  if (!region.filePath[0]) return;
  int fd = ::open(region.filePath, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  // An existing file is extended, which keeps keys not yet applied. Only a missing one is created,
  // and O_EXCL fails if another process made it in between.
  if (fd < 0 && errno == ENOENT)
    fd = ::open(region.filePath, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const size_t domainLength = ::strnlen(region.domain, sizeof(region.domain));
  // strnlen returns the full buffer size when there is no NUL, so such a text counts as damaged
  // and is left out. The same test is applied to each key.
  if (domainLength > 0 && domainLength < sizeof(region.domain)) {
    for (const KeySlot& slot : region.slots) {
      const size_t keyLength = ::strnlen(slot.key, sizeof(slot.key));
      if (slot.count.load() == 0 || keyLength == 0 || keyLength >= sizeof(slot.key)) continue;
      // The newline in front separates the entry from a line that an earlier write left
      // incomplete: domain "d" and key "k" give "\nd\tk".
      writeAll(fd, "\n", 1);
      writeAll(fd, region.domain, domainLength);
      writeAll(fd, "\t", 1);
      writeAll(fd, slot.key, keyLength);
    }
  }
  writeAll(fd, "\n", 1);
  ::close(fd);
}

void CrashReporter::beginScope() {
  if (!m_bEnabled) return;
  // The install count rises only when the scope count goes from 0 to 1, and only its first rise
  // installs. A later change from 0 to 1 makes it 2 and leaves the handlers as they are.
  if (++m_iScopeCount == 1 && ++m_iInstallCount == 1) install();

  const uint32_t thread = currentThreadPort();
  for (ThreadSlot& slot : m_threads.slots) {
    // A nested scope only raises the depth; a thread writes its own id into a slot and clears it
    // itself, so this match cannot vanish meanwhile.
    if (slot.thread.load() == thread) {
      ++slot.depth;
      return;
    }
  }
  // Another thread may take the slot between the search and the exchange, so the search is
  // repeated, up to 100 times.
  for (int attempt = 0; attempt < 100; ++attempt) {
    ThreadSlot* free = nullptr;
    for (ThreadSlot& slot : m_threads.slots) {
      if (slot.thread.load() == 0) {
        free = &slot;
        break;
      }
    }
    if (!free) {
      // The scope is counted without a slot. While this count is not 0, filterCrash accepts a
      // crash on any thread, as it cannot tell which one lacks a slot.
      ++m_iOverflowCount;
      return;
    }
    uint32_t expected = 0;
    if (free->thread.compare_exchange_strong(expected, thread)) {
      free->depth.store(0);
      ++free->depth;
      return;
    }
  }
  ++m_iOverflowCount;
}

// Must run on the thread that called beginScope, since the slot is found by thread id. The slot
// becomes free when the depth returns to 0.
void CrashReporter::endScope() {
  if (!m_bEnabled) return;
  const uint32_t thread = currentThreadPort();
  for (ThreadSlot& slot : m_threads.slots) {
    if (slot.thread.load() == thread) {
      if (--slot.depth == 0) slot.thread.store(0);
      --m_iScopeCount;
      return;
    }
  }
  // Without a slot, the matching beginScope was counted as overflow. If a nested scope did get a
  // slot later, the inner end frees it and the outer end arrives here, so both counts balance.
  --m_iOverflowCount;
  --m_iScopeCount;
}

// Handler::create turns the result into text once, so later changes to these fields do not reach
// an installed handler. Entries of m_mapParameters are added last and replace equal names set
// before.
CrashReporter::ReportParameters CrashReporter::buildParameters() const {
  ReportParameters parameters;
  const std::string reporter = kReporterFolder;
  parameters.values["BreakpadVersion"] = m_strVersion;
  parameters.values["BreakpadProduct"] = m_strProduct;
  parameters.values["BreakpadProductDisplay"] = m_strDisplayName;
  parameters.values["BreakpadMinidumpLocation"] = reportFolder();
  parameters.values["BreakpadVendor"] = "Tessaly, Inc.";
  parameters.values["BreakpadURL"] = kUploadURL;
  parameters.values["BreakpadSendAndExit"] = m_bKeepRunning ? "NO" : "YES";
  parameters.values["BreakpadReporterExeLocation"] = String(reporter + kReporterExe);
  parameters.values["BreakpadInspectorLocation"] = String(reporter + kInspectorExe);
  parameters.serverParameters["GitHead"] = TAVRO_SOURCE_REVISION;
  if (!m_strReferenceId.IsEmpty()) parameters.serverParameters["REFCON_ID"] = m_strReferenceId;
  for (const auto& entry : m_mapParameters)
    if (!entry.first.IsEmpty() && !entry.second.IsEmpty()) parameters.serverParameters[entry.first] = entry.second;
  // A server parameter that is not UTF-8 text goes out empty.
  for (auto& entry : parameters.serverParameters)
    if (!Util::IsValidUtf8(entry.second.CStr(), entry.second.Length())) entry.second = String("");
  return parameters;
}

void CrashReporter::install() {
  if (m_pHandler) return;
  // Stays null when another Handler holds the process-wide claim or a signal action cannot be set;
  // scopes are still counted then.
  m_pHandler = Handler::create(*this, buildParameters());
}

void CrashReporter::uninstall() { m_pHandler.reset(); }

// The order of tests decides: catch-all accepts even after a handled crash, otherwise a handled
// crash is declined, then overflow accepts, and only then does the thread table count.
bool CrashReporter::filterCrash(int, int, uint32_t crashingThread, void* context) {
  if (!context) return false;
  CrashReporter* reporter = static_cast<CrashReporter*>(context);
  bool report = false;
  if (reporter->m_bCatchAll) {
    report = true;
  } else if (reporter->m_bCrashHandled.load()) {
    return false;
  } else if (reporter->m_iOverflowCount.load() != 0) {
    report = true;
  } else if (reporter->m_threads.startGuard == kStartGuard && reporter->m_threads.endGuard == kEndGuard) {
    if (crashingThread != 0)
      for (const ThreadSlot& slot : reporter->m_threads.slots)
        if (slot.thread.load() == crashingThread) report = true;
  } else {
    // With a damaged guard the slots say nothing reliable, so any open scope on any thread is
    // enough.
    report = reporter->m_iScopeCount.load() != 0;
  }
  if (!report) return false;
  // The exchange lets one caller through, so the keys are written once even if catch-all accepts
  // several crashes.
  if (!reporter->m_bCrashHandled.exchange(true)) reporter->writeRecoveryKeys();
  return true;
}

// Call this before several threads register keys, because the test and the creation are not
// synchronised themselves.
void CrashReporter::enableRecoveryLock() {
  if (!m_recovery.lock) m_recovery.lock = new Atomic::CriticalSection("Crash Recovery Keys");
}

// Returns the slot index and whether it worked. The first registration fixes the domain, and a key
// for another domain gets {-1, false}, as does a new key when the slots are full.
std::pair<int32_t, bool> CrashReporter::registerRecoveryKey(const String& domain, const String& key) {
  Atomic::ScopedLock lock(m_recovery.lock);
  const std::string domainText = domain.StdString();
  if (m_recovery.domain[0] && domainText != m_recovery.domain) return {-1, false};
  if (domainText.size() >= static_cast<size_t>(kRecoveryTextLength)) return {-1, false};
  if (!m_recovery.domain[0]) copyBounded(m_recovery.domain, sizeof(m_recovery.domain), domainText);

  char wanted[kRecoveryKeyLength] = {0};
  // An overlong key is cut, unlike a domain, which is refused; keys that differ only beyond the
  // cut share a slot. The buffer is zero-filled first so that comparing all its bytes is valid.
  copyBounded(wanted, sizeof(wanted), key.StdString());
  for (int32_t i = 0; i < kRecoveryKeySlots; ++i) {
    KeySlot& slot = m_recovery.slots[i];
    // Slots fill from the front and are not released, so the first unused one proves that the key
    // is not registered yet.
    if (slot.used) {
      if (std::memcmp(slot.key, wanted, sizeof(wanted)) == 0) return {i, true};
      continue;
    }
    std::memcpy(slot.key, wanted, sizeof(wanted));
    slot.count.store(0);
    slot.used = 1;
    return {i, true};
  }
  return {-1, false};
}

// Arming is counted: two arms and one disarm leave the key armed. The range test ignores the -1 of
// a failed registration.
void CrashReporter::armRecoveryKey(int32_t slot) {
  if (slot >= 0 && slot < kRecoveryKeySlots) ++m_recovery.slots[slot].count;
}

// Each call must pair with an earlier arm, because writeRecoveryKeys treats any count other than 0
// as armed.
void CrashReporter::disarmRecoveryKey(int32_t slot) {
  if (slot >= 0 && slot < kRecoveryKeySlots) --m_recovery.slots[slot].count;
}
