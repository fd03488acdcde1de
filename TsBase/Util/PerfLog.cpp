#include "TsBase/Util/PerfLog.h"

#include <cstdarg>
#include <cstdio>

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/ConfigFile.h"

namespace Util {

checked_value<int> PerfLog::VerbosityFor(const checked_value<int>& preference) {
  if (!preference.valid() || preference.get() == 0) return checked_value<int>();
  if (preference.get() == 1) return 0;
  if (preference.get() == 2) return 1;
  return 2;
}

PerfLog::PerfLog(const checked_value<int>& preference) {
  const checked_value<int> verbosity = VerbosityFor(preference);
  if (verbosity.valid()) verbosity_.reset(new int(verbosity.get()));
}

namespace {
checked_value<int> ReadPreference() {
  ConfigFile prefs(String("com.tessaly"));
  return prefs.GetInt(String("PerfLogLevel"), 0);
}
}  // namespace

PerfLog::PerfLog() : PerfLog(ReadPreference()) {}

PerfLog::~PerfLog() = default;

PerfLog& PerfLog::GetInstance() {
  static std::unique_ptr<PerfLog> instance(new PerfLog());
  return *instance;
}

void PerfLog::Log(int level, const char* name, double milliseconds) const {
  if (Admits(level)) std::fprintf(stderr, "[PerfLog] %s: %f ms\n", name ? name : "", milliseconds);
}

void PerfLog::Logf(int level, const char* format, ...) const {
  if (!Admits(level)) return;
  std::fputs("[PerfLog] ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

PerfLog::ScopedTimer::ScopedTimer(const PerfLog* log, int level, const char* name)
    : log_(log), level_(level), name_(name), start_(log && log->IsEnabled() ? GetTimeSeconds() : 0.0) {}

PerfLog::ScopedTimer::~ScopedTimer() {
  if (!log_ || !log_->IsEnabled()) return;
  const double now = GetTimeSeconds();
  log_->Log(level_, name_, (now - start_) * 1000.0);
}

}  // namespace Util
