#pragma once

// Processing time of audio blocks against their real-time budget (frames /
// sample rate). The processing thread only takes the time and hands each
// measurement over through a wait-free ring: it never allocates, locks or
// writes to a stream. The UI side reports what came over: a "[PerfLog]"
// line per block when logging is on, and an alert for every block that took
// more than the dropout threshold (per cent of its budget) when alerts are
// on.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace DSP {

class PerformanceMonitor {
 public:
  struct Settings {
    bool logging = false;            // "EnablePerfLogging"
    float dropoutThreshold = 85.0f;  // "DropoutThreshold", per cent of the budget
    bool alerts = false;             // "DropoutAlerts"
  };
  // A block that went over the threshold.
  struct Dropout {
    double milliseconds;
    double budgetMilliseconds;
    uint32_t frames;
  };
  // Seconds of a monotonic clock; must not allocate or lock.
  typedef double (*Clock)();
  typedef std::function<void(const String& name, const Dropout&)> AlertHandler;

  static constexpr unsigned kCapacity = 1024;

  // Any thread. The settings from the preferences of the domain "com.tessaly".
  static Settings ReadSettings();

  // UI thread. An unset rate has no budget: nothing counts as a dropout.
  PerformanceMonitor(const String& name, checked_value<float> sampleRate);
  PerformanceMonitor(const String& name, checked_value<float> sampleRate, const Settings& settings,
                     Clock clock = nullptr);
  PerformanceMonitor(const PerformanceMonitor&) = delete;
  PerformanceMonitor& operator=(const PerformanceMonitor&) = delete;

  // Processing thread; wait-free, never allocates, locks or writes.
  void BeginBlock(uint32_t frames) noexcept;
  void EndBlock() noexcept;

  // Any thread; blocks ending after it use the new budget.
  void SetSampleRate(checked_value<float> sampleRate) noexcept;

  // UI thread. Takes every measurement handed over since the last call:
  // writes "[PerfLog] <name>: <ms> ms" to the stream for each when logging
  // is on, and calls the alert handler (by default a line on the stream) for
  // each dropout when alerts are on. Returns the measurements taken.
  unsigned Report(FILE* stream = stderr);
  void SetAlertHandler(AlertHandler handler) { alert_ = std::move(handler); }

  const String& GetName() const { return name_; }
  // 0 when unset.
  float GetSampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
  const Settings& GetSettings() const { return settings_; }
  // UI thread, after Report: totals so far.
  uint64_t GetBlockCount() const { return blocks_; }
  uint64_t GetDropoutCount() const { return dropouts_; }
  double GetWorstLoad() const { return worstLoad_; }  // time / budget, 0 without a budget
  // Measurements lost because the ring was full; any thread.
  uint64_t GetLostCount() const { return lost_.load(std::memory_order_relaxed); }

 private:
  struct Measurement {
    double seconds;
    double budgetSeconds;  // 0: no budget
    uint32_t frames;
  };
  bool Enabled() const { return settings_.logging || settings_.alerts; }

  String name_;
  Settings settings_;
  Clock clock_;
  AlertHandler alert_;
  std::atomic<float> sampleRate_{0.0f};  // 0: unset
  // Processing side only.
  double start_ = 0.0;
  uint32_t frames_ = 0;
  bool inBlock_ = false;
  // Single producer (processing thread), single consumer (UI thread).
  std::array<Measurement, kCapacity> ring_{};
  std::atomic<uint32_t> written_{0};
  std::atomic<uint32_t> read_{0};
  std::atomic<uint64_t> lost_{0};
  // UI side only.
  uint64_t blocks_ = 0;
  uint64_t dropouts_ = 0;
  double worstLoad_ = 0.0;
};

}  // namespace DSP
