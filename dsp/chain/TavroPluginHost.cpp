#include "dsp/chain/TavroPluginHost.h"

#include <algorithm>

namespace Tavro {

namespace {
const char kNoPlugin[] = "None";
}

TavroPluginHost::TavroPluginHost(DSP::ElementHost* host, DSP::ChannelConfig config,
                                 DSP::PluginInstantiator* instantiator, float sampleRate)
    : DSP::ElementDispatcher(host, String("PluginHost"), config, 0, 0, sampleRate, 1),
      instantiator_(instantiator),
      identity_(kNoPlugin),
      pluginLock_(String("PluginHost Plugin Critical Section")) {
  registerFloatParam(0, "Dirty Flag", value_range<float>(0.0f, 1.0e9f), 0.0f, &dirty_).DontSerialize();
  finishParamRegistration();
  preMeter_.reset(new DSP::SimpleLevelMeter(host, config, String("Level Meter Pre"), 0, sampleRate));
  postMeter_.reset(new DSP::SimpleLevelMeter(host, config, String("Level Meter Post"), 0, sampleRate));
  AttachElement(preMeter_.get());
  AttachElement(postMeter_.get());
}

TavroPluginHost::~TavroPluginHost() {
  postMeter_.reset();
  preMeter_.reset();
  if (instantiator_ && plugin_) instantiator_->release(*this);
  release();
}

void TavroPluginHost::setPluginID(const String& identity, bool load) {
  identity_ = identity.IsEmpty() ? String(kNoPlugin) : identity;
  if (!load || !instantiator_) return;
  instantiator_->release(*this);
  instantiator_->instantiate(*this);
}

bool TavroPluginHost::HasPluginInstance() {
  Atomic::ScopedLock lock(pluginLock_);
  return plugin_ != nullptr;
}

void TavroPluginHost::MarkDirty() {
  SetFloatParam(DSP::kUIThread, 0, static_cast<float>(++dirtyCounter_ % 1000000000u));
}

void TavroPluginHost::instantiate(DSP::PluginInstantiator& instantiator) {
  DSP::PluginHostingLayer* layer = instantiator.GetHostingLayer();
  std::unique_ptr<DSP::HostedPluginInstance> loaded;
  if (layer && layer->IsValidIdentity(identity_)) loaded = layer->Load(identity_, GetSampleRate(), GetChannelConfig());
  if (loaded && !pendingState_.empty()) loaded->SetState(pendingState_);
  pendingState_.clear();
  std::unique_ptr<DSP::HostedPluginInstance> old;
  {
    Atomic::ScopedLock lock(pluginLock_);
    old = std::move(plugin_);
    plugin_ = std::move(loaded);
    latency_ = plugin_ ? plugin_->GetLatency() : 0u;
  }
}

void TavroPluginHost::release() {
  std::unique_ptr<DSP::HostedPluginInstance> old;
  Atomic::ScopedLock lock(pluginLock_);
  old = std::move(plugin_);
  latency_ = 0;
}

void TavroPluginHost::requestOnMainThread(bool load) { pending_.store(load ? 1 : 2); }

void TavroPluginHost::OnAfterUpdateUI() {
  const int request = pending_.exchange(0);
  if (!instantiator_ || request == 0) return;
  if (request == 1) instantiator_->instantiate(*this);
  else instantiator_->release(*this);
}

std::vector<uint8_t> TavroPluginHost::CurrentExtraBytes() {
  const std::string id = identity_.StdString();
  std::vector<uint8_t> bytes(id.begin(), id.end());
  bytes.push_back(0);
  Atomic::ScopedLock lock(pluginLock_);
  if (plugin_) {
    const std::vector<uint8_t> state = plugin_->GetState();
    bytes.insert(bytes.end(), state.begin(), state.end());
  }
  return bytes;
}

unsigned TavroPluginHost::GetExtraBytesSize() { return static_cast<unsigned>(CurrentExtraBytes().size()); }

void TavroPluginHost::GetExtraBytes(uint8_t* buffer) {
  if (!buffer) return;
  const std::vector<uint8_t> bytes = CurrentExtraBytes();
  std::copy(bytes.begin(), bytes.end(), buffer);
}

void TavroPluginHost::SetExtraBytes(const uint8_t* buffer, unsigned size) {
  if (!buffer || size == 0) {
    identity_ = String(kNoPlugin);
    pendingState_.clear();
    if (instantiator_) instantiator_->release(*this);
    else release();
    return;
  }
  const uint8_t* end = buffer + size;
  const uint8_t* zero = std::find(buffer, end, uint8_t(0));
  const String identity(std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(zero - buffer)));
  std::vector<uint8_t> state;
  if (zero != end) state.assign(zero + 1, end);
  if (identity != identity_ || !HasPluginInstance()) {
    pendingState_ = state;
    setPluginID(identity, true);
    return;
  }
  Atomic::ScopedLock lock(pluginLock_);
  if (plugin_ && !state.empty()) plugin_->SetState(state);
}

unsigned TavroPluginHost::ComputeLatency(DSP::ElementThreadID) { return latency_.load(); }

unsigned TavroPluginHost::ComputeMaxLatency() { return static_cast<unsigned>(GetSampleRate() * 0.5f); }

void TavroPluginHost::ProcessDSP(unsigned frames, float** channels) {
  preMeter_->Process(frames, channels);
  // A load or unload holds the lock: the block passes unprocessed.
  if (pluginLock_.TryLock()) {
    if (plugin_) plugin_->Process(frames, channels);
    pluginLock_.Unlock();
  }
  postMeter_->Process(frames, channels);
}

}  // namespace Tavro
