#include "dsp/blocks/PerformanceMonitor.h"

#include "TsBase/Util/Clock.h"
#include "TsBase/Util/ConfigFile.h"

namespace DSP {

namespace {

void WriteAlert(FILE* stream, const String& name, const PerformanceMonitor::Dropout& d) {
  if (!stream) return;
  std::fprintf(stream, "[PerfLog] %s: dropout, %f ms of a %f ms budget (%u frames)\n", name.StdString().c_str(),
               d.milliseconds, d.budgetMilliseconds, d.frames);
}

}  // namespace

PerformanceMonitor::Settings PerformanceMonitor::ReadSettings() {
  Util::ConfigFile prefs(String("com.tessaly"));
  Settings s;
  s.logging = prefs.GetBool(String("EnablePerfLogging"), false);
  s.dropoutThreshold = prefs.GetFloat(String("DropoutThreshold"), 85.0f);
  s.alerts = prefs.GetBool(String("DropoutAlerts"), false);
  return s;
}

PerformanceMonitor::PerformanceMonitor(const String& name, checked_value<float> sampleRate)
    : PerformanceMonitor(name, sampleRate, ReadSettings()) {}

PerformanceMonitor::PerformanceMonitor(const String& name, checked_value<float> sampleRate, const Settings& settings,
                                       Clock clock)
    : name_(name), settings_(settings), clock_(clock ? clock : &Util::GetTimeSeconds) {
  SetSampleRate(sampleRate);
}

void PerformanceMonitor::SetSampleRate(checked_value<float> sampleRate) noexcept {
  const float rate = sampleRate.valid() && sampleRate.get() > 0.0f ? sampleRate.get() : 0.0f;
  sampleRate_.store(rate, std::memory_order_relaxed);
}

void PerformanceMonitor::BeginBlock(uint32_t frames) noexcept {
  if (!Enabled()) return;
  frames_ = frames;
  inBlock_ = true;
  start_ = clock_();
}

void PerformanceMonitor::EndBlock() noexcept {
  if (!inBlock_) return;
  inBlock_ = false;
  const double seconds = clock_() - start_;
  const float rate = sampleRate_.load(std::memory_order_relaxed);
  const uint32_t w = written_.load(std::memory_order_relaxed);
  if (w - read_.load(std::memory_order_acquire) >= kCapacity) {
    lost_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  ring_[w % kCapacity] = Measurement{seconds, rate > 0.0f ? frames_ / double(rate) : 0.0, frames_};
  written_.store(w + 1, std::memory_order_release);
}

unsigned PerformanceMonitor::Report(FILE* stream) {
  const uint32_t w = written_.load(std::memory_order_acquire);
  uint32_t r = read_.load(std::memory_order_relaxed);
  unsigned taken = 0;
  const std::string name = name_.StdString();
  for (; r != w; ++r, ++taken) {
    const Measurement m = ring_[r % kCapacity];
    read_.store(r + 1, std::memory_order_release);
    ++blocks_;
    const double ms = m.seconds * 1000.0;
    if (settings_.logging && stream) std::fprintf(stream, "[PerfLog] %s: %f ms\n", name.c_str(), ms);
    if (m.budgetSeconds <= 0.0) continue;
    const double load = m.seconds / m.budgetSeconds;
    if (load > worstLoad_) worstLoad_ = load;
    if (load * 100.0 <= settings_.dropoutThreshold) continue;
    ++dropouts_;
    if (!settings_.alerts) continue;
    const Dropout d{ms, m.budgetSeconds * 1000.0, m.frames};
    if (alert_) alert_(name_, d);
    else WriteAlert(stream, name_, d);
  }
  return taken;
}

}  // namespace DSP
