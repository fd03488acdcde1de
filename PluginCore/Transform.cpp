#include "PluginCore/Transform.h"

namespace DSP {

// The registry reads its preferences when it is first used: here, on the UI
// side, and not in an audio configuration step on the processing thread.
TransformBase::TransformBase(Plugin* plugin) : plugin_(plugin), profilers_(&BufferProfilerRegistry::Instance()) {}
TransformBase::~TransformBase() = default;

void TransformBase::settle() {
  for (const auto& entry : getDSPSet().GetElements()) {
    ElementDispatcher* element = entry.second;
    if (resetHook_) resetHook_(resetUser_, element, 1);
    if (resetHook_ && alternativeReset_) element->ResetAll();
    else element->Reset();
    if (resetHook_) resetHook_(resetUser_, element, 0);
  }
  didSettle();
  sampleCounter_ = 0;
}

void TransformBase::setAudioConfiguration(int32_t channelConfig, float sampleRate) {
  monitor_.reset();
  monitor_.reset(new PerformanceMonitor(String("Plugin"), checked_value<float>(sampleRate), profilers_));
  getParamSet().Clear();
  willChange_();
  onAudioConfigurationChanged(channelConfig, sampleRate);
  changed_();
}

namespace {
// Ends the monitor's block on every way out.
struct MonitoredBlock {
  MonitoredBlock(PerformanceMonitor* monitor, uint32_t frames) noexcept : monitor_(monitor) {
    if (monitor_) monitor_->BeginBlock(frames);
  }
  ~MonitoredBlock() {
    if (monitor_) monitor_->EndBlock();
  }
  PerformanceMonitor* monitor_;
};
}  // namespace

void TransformBase::runBlock(uint32_t frames, float** channels) {
  MonitoredBlock timed(monitor_.get(), frames);
  processBlock(frames, channels);
  sampleCounter_ += frames;
  blockOffset_ = 0;
}

void TransformBase::setElementResetHook(ElementResetHook hook, uint64_t user, bool alternative) {
  resetHook_ = hook;
  resetUser_ = user;
  alternativeReset_ = alternative;
}

}  // namespace DSP
