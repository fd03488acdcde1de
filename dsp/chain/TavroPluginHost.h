#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "TsBase/Util/CriticalSection.h"
#include "dsp/meters/SimpleLevelMeter.h"
#include "dsp/chain/PluginHosting.h"
#include "dsp/element/ElementDispatcher.h"

namespace Tavro {

// An external plug-in as a chain element, with level meters on its input
// and output. Without a loaded plug-in (none set, a failed load, or a load
// in progress) it passes audio through. Its identity and the plug-in's state
// travel in its extra bytes: the identity text, a zero byte, the state.
class TavroPluginHost : public DSP::ElementDispatcher, public DSP::PluginInstantiatorHandler {
 public:
  TavroPluginHost(DSP::ElementHost* host, DSP::ChannelConfig config, DSP::PluginInstantiator* instantiator,
                  float sampleRate);
  ~TavroPluginHost() override;

  // Stores the identity and, when load is set, loads the plug-in through the
  // instantiator.
  void setPluginID(const String& identity, bool load);
  const String& GetPluginID() const { return identity_; }
  bool HasPluginInstance();

  DSP::SimpleLevelMeter* GetPreMeter() const { return preMeter_.get(); }
  DSP::SimpleLevelMeter* GetPostMeter() const { return postMeter_.get(); }
  Atomic::CriticalSection& GetPluginLock() { return pluginLock_; }
  // Marks the plug-in's own state as changed (a new "Dirty Flag" value).
  void MarkDirty();

  // PluginInstantiatorHandler
  void instantiate(DSP::PluginInstantiator& instantiator) override;
  void release() override;
  void requestOnMainThread(bool load) override;

  unsigned GetExtraBytesSize() override;
  void GetExtraBytes(uint8_t* buffer) override;
  unsigned GetDefaultExtraBytesSize() override { return 0; }
  void GetDefaultExtraBytes(uint8_t*) override {}
  // Empty bytes clear the identity and unload the plug-in.
  void SetExtraBytes(const uint8_t* buffer, unsigned size) override;

 protected:
  unsigned ComputeLatency(DSP::ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  void OnAfterUpdateUI() override;

 private:
  std::vector<uint8_t> CurrentExtraBytes();

  DSP::PluginInstantiator* instantiator_;
  String identity_;
  std::vector<uint8_t> pendingState_;
  std::unique_ptr<DSP::HostedPluginInstance> plugin_;
  Atomic::CriticalSection pluginLock_;
  std::atomic<unsigned> latency_{0};
  std::atomic<int> pending_{0};
  float dirty_ = 0.0f;
  unsigned dirtyCounter_ = 0;
  std::unique_ptr<DSP::SimpleLevelMeter> preMeter_;
  std::unique_ptr<DSP::SimpleLevelMeter> postMeter_;
};

}  // namespace Tavro
