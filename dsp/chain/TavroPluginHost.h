#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Vodove/Hosting/PluginHost.h"
#include "dsp/meters/SimpleLevelMeter.h"

namespace Tavro {

// An outside plug-in as a chain element, with level meters on its input and
// output around the plug-in host's processing. Without a loaded plug-in (none
// set, a failed load, or a load in progress) it passes audio through.
class TavroPluginHost : public Vodove::PluginHost {
 public:
  TavroPluginHost(DSP::ElementHost* host, DSP::ChannelConfig config, Vodove::PluginInstantiator* instantiator,
                  float sampleRate, const String& vendorName = String(), const String& productName = String());
  ~TavroPluginHost() override;

  // Any: a plug-in is loaded.
  bool HasPluginInstance();
  // The identity's text form.
  String GetPluginID() const { return getPluginID().ToString(); }

  DSP::SimpleLevelMeter* GetPreMeter() const { return preMeter_.get(); }
  DSP::SimpleLevelMeter* GetPostMeter() const { return postMeter_.get(); }

  // Asked on the processing thread, which never waits for the main thread:
  // the instantiation or release is left for the main thread's next idle
  // step. Instantiation wins over release (it releases first).
  void DeferToMainThread(bool instantiate);
  // On the processing thread the bytes are kept for the main thread's next
  // idle step, where they take effect as on the main thread.
  void SetExtraBytes(const uint8_t* buffer, unsigned size) override;

 protected:
  // Half a second of samples.
  unsigned ComputeMaxLatency() override;
  void ProcessDSP(unsigned frames, float** channels) override;
  // Runs what the processing thread left, then the plug-in host's idle step.
  void OnAfterUpdateUI() override;

 private:
  enum Deferred : int { kNothing = 0, kRelease = 1, kInstantiate = 2 };

  bool OnProcessingThread();

  std::atomic<int> deferred_{kNothing};
  std::atomic<std::vector<uint8_t>*> deferredBytes_{nullptr};
  std::unique_ptr<DSP::SimpleLevelMeter> preMeter_;
  std::unique_ptr<DSP::SimpleLevelMeter> postMeter_;
};

}  // namespace Tavro
