#pragma once

// The processing-time monitor of a plug-in instance and of its transform: a
// profiler of the process-wide registry, so the registry's settings (logging,
// dropout threshold and alerts, also when they change while it runs) apply to
// it and the registry's look-ups find it by name.

#include <cstdint>

#include "dsp/blocks/BufferProfiler.h"

namespace DSP {

class PerformanceMonitor : public BufferProfiler {
 public:
  // UI side, or with the processing side held off. Registers with the
  // registry (the process-wide one by default); reads no preferences
  // itself, the registry read them when it was made.
  PerformanceMonitor(const String& name, checked_value<float> sampleRate, BufferProfilerRegistry* registry = nullptr)
      : BufferProfiler(name, checked_value<unsigned>(), sampleRate, checked_value<String>(), registry) {}

  // Audio thread: times one block of frames against frames / rate. Neither
  // allocates, locks nor writes anywhere but into the profiler.
  void BeginBlock(uint32_t frames) noexcept { Begin(frames, true); }
  void EndBlock() noexcept { End(); }

  // With the processing side held off. An unset rate keeps the old one.
  void SetSampleRate(checked_value<float> sampleRate) noexcept {
    if (sampleRate.valid()) BufferProfiler::SetSampleRate(sampleRate.get());
  }
};

}  // namespace DSP
