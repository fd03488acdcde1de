#pragma once

#include <memory>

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

 protected:
  // Half a second of samples.
  unsigned ComputeMaxLatency() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  std::unique_ptr<DSP::SimpleLevelMeter> preMeter_;
  std::unique_ptr<DSP::SimpleLevelMeter> postMeter_;
};

}  // namespace Tavro
