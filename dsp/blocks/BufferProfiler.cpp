/*
 * Times audio blocks against the real time they represent and keeps a log and a dropout flag for
 * another thread to read. A registry holds the stored settings and a list of profilers it does not
 * own; a profiler joins in its constructor and leaves in its destructor. Begin opens a block, the
 * watch adds up its running time, and End checks the limit, appends a log entry and closes the
 * block. Log entries and dropout figures cross threads through atomics: End stores the data first
 * and the count or flag last, and readers test that count or flag first.
 */
#include "dsp/blocks/BufferProfiler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/ConfigFile.h"

namespace {

const char* const kLoggingKey = "EnablePerfLogging";
const char* const kThresholdKey = "DropoutThreshold";
const char* const kAlertsKey = "DropoutAlerts";

String Normalised(const String& s) { return s.Trimmed().ToLower(); }

// A share of a buffer's duration, in per cent: finite and not below 0 (0
// flags every block).
bool isUsableThreshold(float percent) { return std::isfinite(percent) && percent >= 0.0f; }

}  // namespace

// BufferProfilerRegistry

const char* const BufferProfilerRegistry::kDomain = "com.tessaly";

BufferProfilerRegistry& BufferProfilerRegistry::Instance() {
  // A function-local static is built once, on the first call, even when several threads arrive
  // together.
  static BufferProfilerRegistry instance{String(kDomain)};
  return instance;
}

BufferProfilerRegistry::BufferProfilerRegistry(const String& domain) : domain_(domain) {
  Util::ConfigFile prefs(domain_);
  loggingEnabled_.store(prefs.GetBool(String(kLoggingKey), false));
  const float threshold = prefs.GetFloat(String(kThresholdKey), 85.0f);
  // A stored value that is negative, infinite or NaN reads as 85, so End always has a usable limit
  // to start from.
  dropoutThreshold_.store(isUsableThreshold(threshold) ? threshold : 85.0f);
  dropoutAlerts_.store(prefs.GetBool(String(kAlertsKey), false));
}

BufferProfilerRegistry::~BufferProfilerRegistry() {
  // Profilers that outlive the registry get a null pointer here, so their destructor skips
  // Unregister and UpdateActive treats them as not paused.
  std::lock_guard<std::mutex> lock(listMutex_);
  for (BufferProfiler* p : profilers_) p->registry_ = nullptr;
}

void BufferProfilerRegistry::SetLoggingEnabled(bool enabled) {
  loggingEnabled_.store(enabled);
  Util::ConfigFile prefs(domain_);
  prefs.SetBool(String(kLoggingKey), enabled);
}

void BufferProfilerRegistry::StoreLoggingPreference(bool enabled) {
  Util::ConfigFile prefs(domain_);
  prefs.SetBool(String(kLoggingKey), enabled);
}

void BufferProfilerRegistry::SetPaused(bool paused) {
  // Stored before the walk because UpdateActive reads it back through IsPaused, which takes no
  // lock and so can be called with listMutex_ held.
  paused_.store(paused);
  std::lock_guard<std::mutex> lock(listMutex_);
  for (BufferProfiler* p : profilers_) p->UpdateActive();
}

void BufferProfilerRegistry::ClearLogs() {
  std::lock_guard<std::mutex> lock(listMutex_);
  // End is the only writer of the log count, so the request is just a flag that End picks up.
  for (BufferProfiler* p : profilers_) p->RequestClear();
}

void BufferProfilerRegistry::SetDropoutThreshold(float percent) {
  if (!isUsableThreshold(percent) || percent == dropoutThreshold_.load()) return;
  dropoutThreshold_.store(percent);
  {
    // The inner scope releases the list before the preferences are written, so other list users do
    // not wait for that.
    std::lock_guard<std::mutex> lock(listMutex_);
    for (BufferProfiler* p : profilers_)
      if (!p->group_.valid()) p->SetThreshold(percent);
  }
  Util::ConfigFile prefs(domain_);
  prefs.SetFloat(String(kThresholdKey), percent);
}

void BufferProfilerRegistry::SetDropoutAlerts(bool enabled) {
  // Returning early also matters to the profilers: SetAlertsEnabled clears a pending dropout,
  // which setting the same value again must not do.
  if (enabled == dropoutAlerts_.load()) return;
  dropoutAlerts_.store(enabled);
  {
    std::lock_guard<std::mutex> lock(listMutex_);
    for (BufferProfiler* p : profilers_)
      if (!p->group_.valid()) p->SetAlertsEnabled(enabled);
  }
  Util::ConfigFile prefs(domain_);
  prefs.SetBool(String(kAlertsKey), enabled);
}

size_t BufferProfilerRegistry::GetNumProfilers() const {
  std::lock_guard<std::mutex> lock(listMutex_);
  return profilers_.size();
}

// The lock covers only the lookup. The returned pointer is not owned and is good only while that
// profiler exists; an index past the end gives null.
BufferProfiler* BufferProfilerRegistry::GetProfiler(size_t index) const {
  std::lock_guard<std::mutex> lock(listMutex_);
  return index < profilers_.size() ? profilers_[index] : nullptr;
}

BufferProfiler* BufferProfilerRegistry::FindProfiler(const String& name) const {
  const String wanted = Normalised(name);
  std::lock_guard<std::mutex> lock(listMutex_);
  for (BufferProfiler* p : profilers_)
    if (Normalised(p->GetName()) == wanted) return p;
  return nullptr;
}

void BufferProfilerRegistry::Register(BufferProfiler* profiler) {
  {
    std::lock_guard<std::mutex> lock(listMutex_);
    // Registering twice is harmless: the second call leaves the list and the profiler's settings
    // as they are.
    if (std::find(profilers_.begin(), profilers_.end(), profiler) != profilers_.end()) return;
    profilers_.push_back(profiler);
  }
  // A profiler in a group does not take the registry's threshold and alert setting, here or in the
  // setters.
  if (!profiler->group_.valid()) {
    profiler->SetThreshold(dropoutThreshold_.load());
    profiler->SetAlertsEnabled(dropoutAlerts_.load());
  }
  profiler->UpdateActive();
}

void BufferProfilerRegistry::Unregister(BufferProfiler* profiler) {
  std::lock_guard<std::mutex> lock(listMutex_);
  profilers_.erase(std::remove(profilers_.begin(), profilers_.end(), profiler), profilers_.end());
}

// BufferProfiler

BufferProfiler::BufferProfiler(const String& name, checked_value<unsigned> group, checked_value<float> sampleRate,
                               checked_value<String> parent, BufferProfilerRegistry* registry)
    : registry_(registry ? registry : &BufferProfilerRegistry::Instance()),
      name_(name),
      group_(group),
      parent_(parent),
      clock_(&Util::GetTimeSeconds) {
  // Must be set before Register, which calls UpdateActive, and that reads this flag.
  loggingEnabled_ = registry_->IsLoggingEnabled();
  // Atomics can be neither copied nor moved, so the vector is made at full size and never grows.
  // Without logging it stays empty, and End then finds no room and stores nothing.
  if (loggingEnabled_) log_ = std::vector<std::atomic<uint64_t>>(kLogCapacity);
  if (sampleRate.valid()) SetSampleRate(sampleRate.get());
  registry_->Register(this);
  UpdateActive();
}

BufferProfiler::~BufferProfiler() {
  if (registry_) registry_->Unregister(this);
}

void BufferProfiler::UpdateActive() {
  const bool paused = registry_ ? registry_->IsPaused() : false;
  // Pausing stops logging-only profilers; one with alerts enabled stays active, since it still has
  // to detect dropouts.
  active_.store((loggingEnabled_ && !paused) || alertsEnabled_.load());
}

void BufferProfiler::SetSampleRate(float rate) noexcept {
  if (sampleRateSet_.load() && sampleRate_.load() == rate) return;
  sampleRate_.store(rate);
  invSampleRate_.store(1.0f / rate);
  sampleRateSet_.store(true);
}

checked_value<float> BufferProfiler::GetSampleRate() const {
  return sampleRateSet_.load() ? checked_value<float>(sampleRate_.load()) : checked_value<float>();
}

void BufferProfiler::StartWatch() noexcept {
  // A second start keeps the first start time, so time already running is not lost.
  if (watchRunning_) return;
  watchRunning_ = true;
  watchStart_ = clock_();
}

double BufferProfiler::StopWatch() noexcept {
  // Returns 0 when the watch is not running, so pausing twice adds nothing to the block.
  if (!watchRunning_) return 0.0;
  watchRunning_ = false;
  return clock_() - watchStart_;
}

void BufferProfiler::Begin(unsigned frames, bool startTiming) noexcept {
  // A Begin inside an open block is ignored and leaves its frames and time untouched.
  if (!active_.load() || inBlock_) return;
  blockOverride_.reset();
  blockSeconds_ = 0.0f;
  lastFrames_ = 0;
  blockFrames_ = frames;
  inBlock_ = true;
  if (startTiming) StartWatch();
}

void BufferProfiler::Begin(unsigned frames, bool startTiming, float rate, float invRate) noexcept {
  // Takes the caller's reciprocal as given, which avoids the division in SetSampleRate; rate and
  // invRate must therefore belong together.
  if (active_.load() && !(sampleRateSet_.load() && sampleRate_.load() == rate)) {
    sampleRate_.store(rate);
    invSampleRate_.store(invRate);
    sampleRateSet_.store(true);
  }
  Begin(frames, startTiming);
}

void BufferProfiler::Begin(unsigned frames, bool startTiming, float rate) noexcept {
  if (active_.load()) SetSampleRate(rate);
  Begin(frames, startTiming);
}

void BufferProfiler::ResumeTiming() noexcept {
  if (inBlock_) StartWatch();
}

void BufferProfiler::PauseTiming() noexcept {
  if (inBlock_) blockSeconds_ += static_cast<float>(StopWatch());
}

void BufferProfiler::OverrideBlock(bool value) noexcept {
  if (inBlock_) blockOverride_ = value;
}

// Puts the float's bits in the upper half and the frames in the lower, so one atomic store keeps
// the pair together. For example 0.5 s (bits 0x3F000000) and 512 frames give 0x3F00000000000200.
uint64_t BufferProfiler::Pack(float seconds, unsigned frames) {
  uint32_t bits;
  std::memcpy(&bits, &seconds, 4);
  return (static_cast<uint64_t>(bits) << 32) | frames;
}

BufferProfiler::Entry BufferProfiler::Unpack(uint64_t packed) {
  Entry e;
  uint32_t bits = static_cast<uint32_t>(packed >> 32);
  std::memcpy(&e.seconds, &bits, 4);
  e.frames = static_cast<unsigned>(packed & 0xFFFFFFFFu);
  return e;
}

void BufferProfiler::End() noexcept {
  // Tests the open block rather than active_, so a block begun before a pause is still closed
  // properly.
  if (!inBlock_) return;
  if (watchRunning_) blockSeconds_ += static_cast<float>(StopWatch());
  lastFrames_ = blockFrames_;
  // Done before logging, so the block ending now becomes entry 0 of the emptied log.
  if (clearRequested_.exchange(false)) logCount_.store(0, std::memory_order_release);
  bool log = true;
  if (blockOverride_.valid()) {
    blockSeconds_ = -1.0f;
    log = blockOverride_.get();
  } else if (sampleRateSet_.load() && blockFrames_ > 0) {
    // The limit in seconds: 512 frames at 48000 Hz last about 10.67 ms, and a threshold of 85 puts
    // the limit at about 9.07 ms.
    const float limit = static_cast<float>(blockFrames_) * invSampleRate_.load() * threshold_.load() * 0.01f;
    // While a dropout is pending, later ones do not overwrite its figures; the pending flag is
    // stored last, after the figures are in place.
    if (blockSeconds_ >= limit && !dropoutPending_.load()) {
      dropoutSeconds_.store(blockSeconds_);
      dropoutFrames_.store(blockFrames_);
      dropoutRecorded_.store(true);
      dropoutPending_.store(true, std::memory_order_release);
    }
  }
  if (log) {
    const size_t count = logCount_.load(std::memory_order_relaxed);
    // A full log drops new blocks until it is cleared. The count is raised after the entry is
    // stored, so a reader never counts an unwritten one.
    if (count < log_.size()) {
      log_[count].store(Pack(blockSeconds_, lastFrames_), std::memory_order_relaxed);
      logCount_.store(count + 1, std::memory_order_release);
    }
  }
  blockFrames_ = 0;
  inBlock_ = false;
}

// Returns true only while the log has room left; a full log is still copied to out, but the result
// is false.
bool BufferProfiler::CopyLog(std::vector<Entry>& out) const {
  const size_t count = logCount_.load(std::memory_order_acquire);
  if (count > kLogCapacity) return false;
  out.resize(count, Entry{-1.0f, 0});
  for (size_t i = 0; i < count; ++i) out[i] = Unpack(log_[i].load(std::memory_order_relaxed));
  return count != kLogCapacity;
}

void BufferProfiler::SetAlertsEnabled(bool enabled) {
  dropoutPending_.store(false);
  alertsEnabled_.store(enabled);
  UpdateActive();
}

void BufferProfiler::MarkAlertShown() { MarkAlertShown(static_cast<uint32_t>(Util::GetTimeMs())); }

void BufferProfiler::MarkAlertShown(uint32_t nowMs) {
  // The time goes in before the flag, so GetLastAlertTime cannot report a time that is not yet
  // set. Clock values from 2^31 up are held as negative ints.
  lastAlertTime_.store(static_cast<int>(nowMs));
  alertShown_.store(true);
}

checked_value<double> BufferProfiler::GetDropoutSeconds() const {
  // The recorded flag is not reset when the pending one is cleared, so the figures remain readable
  // afterwards.
  return dropoutRecorded_.load(std::memory_order_acquire) ? checked_value<double>(dropoutSeconds_.load())
                                                          : checked_value<double>();
}

checked_value<unsigned> BufferProfiler::GetDropoutFrames() const {
  return dropoutRecorded_.load(std::memory_order_acquire) ? checked_value<unsigned>(dropoutFrames_.load())
                                                          : checked_value<unsigned>();
}

checked_value<int> BufferProfiler::GetLastAlertTime() const {
  return alertShown_.load() ? checked_value<int>(lastAlertTime_.load()) : checked_value<int>();
}
