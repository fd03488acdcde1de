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
  delete deferredBytes_.exchange(nullptr);
  postMeter_.reset();
  preMeter_.reset();
}

bool TavroPluginHost::OnProcessingThread() {
  DSP::ElementHost* host = GetHost();
  return host && !host->IsNotProcessingThread();
}

void TavroPluginHost::DeferToMainThread(bool instantiate) {
  if (instantiate)
    deferred_.store(kInstantiate);
  else {
    int expected = kNothing;
    deferred_.compare_exchange_strong(expected, kRelease);
  }
}

void TavroPluginHost::SetExtraBytes(const uint8_t* buffer, unsigned size) {
  if (!OnProcessingThread()) {
    Vodove::PluginHost::SetExtraBytes(buffer, size);
    return;
  }
  std::vector<uint8_t>* bytes = new std::vector<uint8_t>();
  if (buffer && size) bytes->assign(buffer, buffer + size);
  // A newer state replaces one the main thread has not taken yet.
  delete deferredBytes_.exchange(bytes);
}

void TavroPluginHost::OnAfterUpdateUI() {
  std::unique_ptr<std::vector<uint8_t>> bytes(deferredBytes_.exchange(nullptr));
  const int request = deferred_.exchange(kNothing);
  if (bytes)
    Vodove::PluginHost::SetExtraBytes(bytes->data(), static_cast<unsigned>(bytes->size()));
  else if (request == kInstantiate)
    requestInstantiation(false);
  else if (request == kRelease) {
    Atomic::ScopedLock lock(getPluginLock());
    releasePlugin();
  }
  Vodove::PluginHost::OnAfterUpdateUI();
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
