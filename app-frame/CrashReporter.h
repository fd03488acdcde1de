#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/String.h"

// Crash reporting of one deliverable: a handler on the fatal POSIX signals
// that writes a report (parameters and backtrace) into the user's
// crash-report folder, crash scopes that decide which crashes are reported,
// and crash-recovery keys: preferences set to true at the next start after a
// crash. At crash time only fixed memory inside this object is read, and only
// async-signal-safe calls are made.
class CrashReporter : private noncopyable {
 public:
  static constexpr int kRecoveryKeySlots = 32;
  static constexpr int kRecoveryKeyLength = 32;
  static constexpr int kRecoveryTextLength = 1024;
  static constexpr int kThreadSlots = 128;
  static constexpr uint32_t kStartGuard = 0x5453C0DEu;
  static constexpr uint32_t kEndGuard = 0xDEADC0DAu;
  static constexpr uint32_t kMaxRecoveryFileSize = 0xFFFFF;

  // The parameters handed to the report: plain values and the server's.
  struct ReportParameters {
    std::map<String, String> values;
    std::map<String, String> serverParameters;
  };

  // Reads the maker-wide preferences "CrashReporterEnabled" and
  // "CrashReporterCatchAll" and applies the recovery keys a previous crash
  // left behind.
  CrashReporter(const String& product, const String& version, const String& build, bool keepRunning);
  ~CrashReporter();

  const String& getProduct() const { return m_strProduct; }
  const String& getVersion() const { return m_strVersion; }
  void setDisplayName(const String& name) { m_strDisplayName = name; }
  void setReferenceId(const String& id) { m_strReferenceId = id; }
  // Extra server parameters; entries with an empty key or value are left out.
  void setParameter(const String& key, const String& value) { m_mapParameters[key] = value; }
  bool isEnabled() const { return m_bEnabled; }
  bool isCatchAll() const { return m_bCatchAll; }
  void setCatchAll(bool catchAll) { m_bCatchAll = catchAll; }
  int32_t getInstallCount() const { return m_iInstallCount.load(); }
  int32_t getScopeCount() const { return m_iScopeCount.load(); }
  int32_t getOverflowCount() const { return m_iOverflowCount.load(); }
  bool hasHandler() const { return m_pHandler != nullptr; }
  bool isCrashHandled() const { return m_bCrashHandled.load(); }

  // Crash scopes of the calling thread; the first scope installs the handler.
  void beginScope();
  void endScope();

  void install();
  void uninstall();
  ReportParameters buildParameters() const;

  // Serialises registerRecoveryKey from several threads.
  void enableRecoveryLock();
  // {slot, true}, or {-1, false} when the domain differs from the one already
  // set, is too long, or all slots hold other keys.
  std::pair<int32_t, bool> registerRecoveryKey(const String& domain, const String& key);
  void armRecoveryKey(int32_t slot);
  void disarmRecoveryKey(int32_t slot);

  // The crash filter: true when the crash is to be reported. Marks the first
  // handled crash and writes the armed recovery keys then.
  static bool filterCrash(int exceptionType, int exceptionCode, uint32_t crashingThread, void* context);

  // Where the recovery file lives: $XDG_RUNTIME_DIR when it is a private
  // folder of the user, else a private 0700 folder under the user's cache;
  // empty when neither can be had.
  static String recoveryFilePath();
  // The user's crash-report folder ($XDG_STATE_HOME, or ~/.local/state,
  // followed by "Tessaly/CrashReports/").
  static String reportFolder();
  String getRecoveryFilePathText() const { return String(m_recovery.filePath); }

  // The calling thread's identifier as the thread slots hold it.
  static uint32_t currentThreadPort();

 private:
  struct KeySlot {
    uint8_t used;
    std::atomic<int32_t> count;
    char key[kRecoveryKeyLength];
  };
  struct RecoveryRegion {
    uint32_t startGuard;
    Atomic::CriticalSection* lock;
    char domain[kRecoveryTextLength];
    char filePath[kRecoveryTextLength];
    KeySlot slots[kRecoveryKeySlots];
    uint32_t endGuard;
  };
  struct ThreadSlot {
    std::atomic<uint32_t> thread;
    std::atomic<int32_t> depth;
  };
  struct ThreadRegion {
    uint32_t startGuard;
    ThreadSlot slots[kThreadSlots];
    uint32_t endGuard;
  };

  class Handler;
  friend class Handler;

  void applyRecoveryKeys();
  void writeRecoveryKeys();

  String m_strProduct;
  String m_strVersion;
  String m_strDisplayName;
  std::map<String, String> m_mapParameters;
  String m_strReferenceId;
  RecoveryRegion m_recovery;
  bool m_bEnabled;
  bool m_bCatchAll;
  ThreadRegion m_threads;
  std::atomic<int32_t> m_iScopeCount;
  std::atomic<int32_t> m_iOverflowCount;
  std::atomic<int32_t> m_iInstallCount;
  bool m_bKeepRunning;
  std::atomic<bool> m_bCrashHandled;
  std::unique_ptr<Handler> m_pHandler;
};
