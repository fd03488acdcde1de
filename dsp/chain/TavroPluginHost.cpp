#include "dsp/chain/TavroPluginHost.h"

namespace Tavro {

TavroPluginHost::TavroPluginHost(DSP::ElementHost* host, DSP::ChannelConfig config,
                                 Vodove::PluginInstantiator* instantiator, float sampleRate, const String& vendorName,
                                 const String& productName)
    : Vodove::PluginHost(host, config, nullptr, instantiator, vendorName, sampleRate, productName) {
  preMeter_.reset(new DSP::SimpleLevelMeter(host, config, String("Level Meter Pre"), 0, sampleRate));
  postMeter_.reset(new DSP::SimpleLevelMeter(host, config, String("Level Meter Post"), 0, sampleRate));
  AttachElement(preMeter_.get());
  AttachElement(postMeter_.get());
}

TavroPluginHost::~TavroPluginHost() {
  postMeter_.reset();
  preMeter_.reset();
}

bool TavroPluginHost::HasPluginInstance() {
  Atomic::ScopedLock lock(getPluginLock());
  return getPlugin() != nullptr;
}

unsigned TavroPluginHost::ComputeMaxLatency() { return static_cast<unsigned>(GetSampleRate() * 0.5f); }

void TavroPluginHost::ProcessDSP(unsigned frames, float** channels) {
  preMeter_->Process(frames, channels);
  processAudio(frames, channels);
  postMeter_->Process(frames, channels);
}

}  // namespace Tavro
