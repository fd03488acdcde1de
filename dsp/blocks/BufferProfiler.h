#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

class BufferProfiler;

// Process-wide settings and list of the processing-time profilers. The
// settings are the preferences "EnablePerfLogging", "DropoutThreshold" (per
// cent of a block's duration) and "DropoutAlerts" of the maker-wide domain,
// read when the registry is made. Setters and registration run outside the
// audio callback; they share only atomic flags and numbers with it.
class BufferProfilerRegistry {
 public:
  static const char* const kDomain;  // "com.tessaly"

  // The process-wide registry, made on first use.
  static BufferProfilerRegistry& Instance();

  // A registry of its own on the given preferences domain.
  explicit BufferProfilerRegistry(const String& domain);
  ~BufferProfilerRegistry();
  BufferProfilerRegistry(const BufferProfilerRegistry&) = delete;
  BufferProfilerRegistry& operator=(const BufferProfilerRegistry&) = delete;

  // Stores the preference; profilers made afterwards log accordingly.
  void SetLoggingEnabled(bool enabled);
  // Stores only the preference, for the next registry made on this domain.
  void StoreLoggingPreference(bool enabled);
  bool IsLoggingEnabled() const { return loggingEnabled_.load(); }
  void SetPaused(bool paused);
  bool IsPaused() const { return paused_.load(); }
  // Every profiler empties its log at its next block end.
  void ClearLogs();
  // Applies to the profilers outside a group; stored when it changes. A
  // value that is not finite or is below 0 is ignored (a stored one reads
  // as the default).
  void SetDropoutThreshold(float percent);
  float GetDropoutThreshold() const { return dropoutThreshold_.load(); }
  void SetDropoutAlerts(bool enabled);
  bool GetDropoutAlerts() const { return dropoutAlerts_.load(); }

  size_t GetNumProfilers() const;
  BufferProfiler* GetProfiler(size_t index) const;
  // The first profiler whose name matches, ignoring case and surrounding space.
  BufferProfiler* FindProfiler(const String& name) const;

  void Register(BufferProfiler* profiler);
  void Unregister(BufferProfiler* profiler);

 private:
  String domain_;
  std::atomic<bool> loggingEnabled_{false};
  std::atomic<bool> paused_{false};
  mutable std::mutex listMutex_;  // never taken on the audio thread
  std::vector<BufferProfiler*> profilers_;
  std::atomic<float> dropoutThreshold_{85.0f};
  std::atomic<bool> dropoutAlerts_{false};
};

// Measures processing time per block against the block's real-time length:
// Begin before processing, End after it (PauseTiming / ResumeTiming exclude
// work in between). Logs {seconds, frames} per block into room reserved at
// creation and flags a dropout when a block takes at least `threshold` per
// cent of its duration. The audio-thread calls neither allocate nor lock.
class BufferProfiler {
 public:
  struct Entry {
    float seconds;
    unsigned frames;
  };
  static constexpr size_t kLogCapacity = 10000;
  typedef double (*Clock)();

  BufferProfiler(const String& name, checked_value<unsigned> group = checked_value<unsigned>(),
                 checked_value<float> sampleRate = checked_value<float>(),
                 checked_value<String> parent = checked_value<String>(), BufferProfilerRegistry* registry = nullptr);
  ~BufferProfiler();
  BufferProfiler(const BufferProfiler&) = delete;
  BufferProfiler& operator=(const BufferProfiler&) = delete;

  void UpdateActive();
  void SetSampleRate(float rate) noexcept;

  // Audio thread.
  void Begin(unsigned frames, bool startTiming) noexcept;
  void Begin(unsigned frames, bool startTiming, float rate, float invRate) noexcept;
  void Begin(unsigned frames, bool startTiming, float rate) noexcept;
  void ResumeTiming() noexcept;
  void PauseTiming() noexcept;
  // True logs the block as {-1, frames}; false drops it. Neither is timed.
  void OverrideBlock(bool value) noexcept;
  void End() noexcept;

  // UI thread.
  bool CopyLog(std::vector<Entry>& out) const;
  void SetAlertsEnabled(bool enabled);
  void MarkAlertShown();
  // As MarkAlertShown, at the given time of the millisecond clock.
  void MarkAlertShown(uint32_t nowMs);
  void RequestClear() { clearRequested_.store(true); }
  void SetThreshold(float percent) { threshold_.store(percent); }
  void SetDropoutPendingCleared() { dropoutPending_.store(false); }

  const String& GetName() const { return name_; }
  const checked_value<unsigned>& GetGroup() const { return group_; }
  const checked_value<String>& GetParent() const { return parent_; }
  bool IsActive() const { return active_.load(); }
  bool IsInBlock() const { return inBlock_; }
  checked_value<float> GetSampleRate() const;
  float GetThreshold() const { return threshold_.load(); }
  bool AreAlertsEnabled() const { return alertsEnabled_.load(); }
  bool IsDropoutPending() const { return dropoutPending_.load(); }
  // The last flagged block; unset before the first.
  checked_value<double> GetDropoutSeconds() const;
  checked_value<unsigned> GetDropoutFrames() const;
  checked_value<int> GetLastAlertTime() const;
  float GetBlockSeconds() const { return blockSeconds_; }
  size_t GetLogSize() const { return logCount_.load(); }

  // Replaces the time source (seconds); for tests.
  void SetClock(Clock clock) { clock_ = clock; }

 private:
  friend class BufferProfilerRegistry;
  static uint64_t Pack(float seconds, unsigned frames);
  static Entry Unpack(uint64_t bits);
  void StartWatch() noexcept;
  double StopWatch() noexcept;

  BufferProfilerRegistry* registry_;
  String name_;
  checked_value<unsigned> group_;
  checked_value<String> parent_;
  std::atomic<bool> active_{false};
  std::atomic<float> sampleRate_{0.0f};
  std::atomic<bool> sampleRateSet_{false};
  std::atomic<float> invSampleRate_{0.0f};
  bool loggingEnabled_ = false;  // as the registry said when this profiler was made
  std::vector<std::atomic<uint64_t>> log_;
  std::atomic<size_t> logCount_{0};
  std::atomic<bool> clearRequested_{false};
  Clock clock_;
  bool watchRunning_ = false;
  double watchStart_ = 0;
  unsigned blockFrames_ = 0;
  bool inBlock_ = false;
  checked_value<bool> blockOverride_;
  float blockSeconds_ = -1.0f;
  unsigned lastFrames_ = 0;
  std::atomic<float> threshold_{85.0f};
  std::atomic<bool> alertsEnabled_{false};
  std::atomic<bool> dropoutPending_{false};
  std::atomic<bool> dropoutRecorded_{false};
  std::atomic<double> dropoutSeconds_{0.0};
  std::atomic<unsigned> dropoutFrames_{0};
  std::atomic<bool> alertShown_{false};
  std::atomic<int> lastAlertTime_{0};
};

namespace DSP {
using ::BufferProfiler;
using ::BufferProfilerRegistry;
}  // namespace DSP
