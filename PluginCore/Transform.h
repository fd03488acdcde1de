#pragma once

#include <cstdint>
#include <memory>

#include "PluginCore/HostParamSet.h"
#include "PluginCore/PluginDSPSet.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "dsp/blocks/PerformanceMonitor.h"

class Plugin;
struct PluginStateChunk;

namespace DSP {

// Called around each element reset of a settle: (user value, element, 1
// before / 0 after).
typedef void (*ElementResetHook)(uint64_t user, void* element, uint32_t before);

// The processing root of one plug-in instance: owns the DSP set and the
// host parameter set; every plug-in operation reaches the processing side
// through it.
class TransformBase {
 public:
  explicit TransformBase(Plugin* plugin);
  virtual ~TransformBase();
  TransformBase(const TransformBase&) = delete;
  TransformBase& operator=(const TransformBase&) = delete;

  virtual void finishConstruction() {}
  virtual PluginDSPSet& getDSPSet() = 0;
  virtual ParamSetBase& getParamSet() = 0;
  // Whether an element's latency counts towards the system delay.
  virtual bool includesElementLatency(unsigned side, ElementDispatcher& element) = 0;
  virtual void initialize() {}
  virtual void uninitialize() {}
  virtual void idle(unsigned /*setIdleResult*/) {}
  // Before the state is written: writes what the state names outside itself.
  // Whether that was written.
  virtual bool willSaveState() { return true; }
  // Asked with the records of a state text before any of it is applied;
  // false refuses the state, leaving the instance as it was.
  virtual bool willLoadState(const std::vector<ElementParamData>& /*records*/) { return true; }
  virtual void didLoadState() {}
  virtual void willChangeAudioConfiguration() {}
  virtual void didChangeAudioConfiguration() {}
  virtual void processingStateChanged(bool /*started*/) {}
  virtual void processingStateChangedUI(bool /*started*/) {}
  virtual void settle();
  virtual void didSettle() {}
  virtual void beginBlock(uint32_t /*word*/, void* /*area*/) {}
  virtual void endBlock() {}
  virtual uint32_t getFixedSystemDelay() { return 0; }
  virtual bool restoreStateChunk(uint32_t /*word*/, const PluginStateChunk* /*chunk*/) { return false; }
  virtual bool restoreStateFromBytes(uint64_t /*size*/, const uint8_t* /*bytes*/, uint32_t /*version*/) {
    return false;
  }
  virtual void processExtraBlock(uint32_t /*frames*/, uint64_t /*a*/, uint64_t /*b*/) {}
  virtual uint32_t customQuery(uint32_t /*word*/) { return 0; }
  virtual void customSetValue(float /*value*/) {}
  virtual void customNotify() {}
  virtual bool customExchange(uint32_t, uint32_t, uint32_t, uint64_t, void*, bool& /*flag*/, void*) { return false; }
  virtual bool handleHostMessage(uint32_t /*slot*/, uint32_t /*message*/, uint32_t /*size*/, void* /*data*/) {
    return false;
  }
  // Both plug-in sections held. Replaces the monitor with one for the rate
  // (made on the registry that the constructor took on the UI side).
  virtual void setAudioConfiguration(int32_t channelConfig, float sampleRate);
  virtual bool getPresetChangingBypass() { return presetChangingBypass_; }
  virtual void setPresetChangingBypass(bool flag) { presetChangingBypass_ = flag; }

  // The processing thread, for each sub-block: processBlock, then the sample
  // counter moves on and the block offset returns to 0. The monitor times
  // the sub-block.
  void runBlock(uint32_t frames, float** channels);
  // None before the first audio configuration.
  PerformanceMonitor* getMonitor() const { return monitor_.get(); }
  uint64_t getSamplePosition() const { return sampleCounter_ + blockOffset_; }
  void setBlockOffset(uint32_t offset) { blockOffset_ = offset; }
  uint32_t getBlockOffset() const { return blockOffset_; }
  void setElementResetHook(ElementResetHook hook, uint64_t user, bool alternative);

  Signal<void>& configurationWillChange() { return willChange_; }
  Signal<void>& configurationChanged() { return changed_; }
  Plugin* getPlugin() const { return plugin_; }

 protected:
  virtual void onAudioConfigurationChanged(int32_t /*channelConfig*/, float /*sampleRate*/) {}
  virtual void processBlock(uint32_t /*frames*/, float** /*channels*/) {}

 private:
  Signal<void> willChange_;
  Signal<void> changed_;
  ElementResetHook resetHook_ = nullptr;
  uint64_t resetUser_ = 0;
  bool alternativeReset_ = false;
  Plugin* plugin_;
  uint64_t sampleCounter_ = 0;
  uint32_t blockOffset_ = 0;
  bool presetChangingBypass_ = false;
  BufferProfilerRegistry* profilers_;
  std::unique_ptr<PerformanceMonitor> monitor_;
};

}  // namespace DSP
