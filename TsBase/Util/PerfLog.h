#pragma once

#include <memory>

#include "TsBase/Util/CheckedValue.h"

namespace Util {

// A process-wide timing log for developers, written to the standard error
// stream. The preference "PerfLogLevel" of the domain "com.tessaly" turns it on
// (0 or missing: off; 1, 2, other: verbosity 0, 1, 2); a message or timer of
// level L prints when the verbosity is at least L. Read once per process.
class PerfLog {
 public:
  // Measures its own lifetime and logs it at the given level.
  class ScopedTimer {
   public:
    // The name is not copied: it must outlive the timer.
    ScopedTimer(const PerfLog* log, int level, const char* name);
    ~ScopedTimer();
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

   private:
    const PerfLog* log_;
    int level_;
    const char* name_;
    double start_;
  };

  // Reads the preference.
  PerfLog();
  // Uses the given value of the preference, unset meaning missing.
  explicit PerfLog(const checked_value<int>& preference);
  ~PerfLog();
  PerfLog(const PerfLog&) = delete;
  PerfLog& operator=(const PerfLog&) = delete;

  static PerfLog& GetInstance();
  // The verbosity a preference value stands for; unset: the log is off.
  static checked_value<int> VerbosityFor(const checked_value<int>& preference);

  bool IsEnabled() const { return verbosity_ != nullptr; }
  bool Admits(int level) const { return verbosity_ && *verbosity_ >= level; }
  // "[PerfLog] <name>: <ms> ms"
  void Log(int level, const char* name, double milliseconds) const;
  // "[PerfLog] " then the printf-formatted text and a newline.
  void Logf(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));

 private:
  std::unique_ptr<int> verbosity_;
};

}  // namespace Util
