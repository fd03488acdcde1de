#include "Vodove/Hosting/Plugin.h"

namespace Vodove {

Plugin::Plugin(DSP::ChannelConfig config, float rate)
    : sampleRate(rate), channelConfig(config), numChannels(DSP::GetChannelCount(config)) {}

Plugin::~Plugin() = default;

void Plugin::process(const TransportInfo& transport) {
  if (!(transport.running == lastRunning)) onTransportRunningChanged(transport.running);
  lastRunning = transport.running;
  onTransport(transport);
}

void Plugin::onTransportRunningChanged(checked_value<uint32_t> running) {
  const bool stopped = lastRunning.valid() && lastRunning.get() == 1 && running.valid() && running.get() == 0;
  if (stopped && !resetOnStop) return;
  reset();
}

}  // namespace Vodove
