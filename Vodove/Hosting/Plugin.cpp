/*
 * Holds the base class's transport handling, where a change of the running value can reset the
 * plug-in, and a helper that copies text into fixed-size buffers.
 */
#include "Vodove/Hosting/Plugin.h"

#include <cstring>

#include "Vodove/Hosting/PluginHost.h"

namespace Vodove {

Plugin::Plugin(DSP::ChannelConfig config, float rate)
    : sampleRate(rate), channelConfig(config), numChannels(DSP::GetChannelCount(config)) {}

Plugin::~Plugin() = default;

void Plugin::process(const TransportInfo& transport) {
  if (!(transport.running == lastRunning)) onTransportRunningChanged(transport.running);
  // Stored after the call above, which compares the new value with the previous one.
  lastRunning = transport.running;
  onTransport(transport);
}

void Plugin::onTransportRunningChanged(checked_value<uint32_t> running) {
  const bool stopped = lastRunning.valid() && lastRunning.get() == 1 && running.valid() && running.get() == 0;
  if (stopped && !resetOnStop) return;
  reset();
}

void CopyStringToBuffer(char* destination, const String& text, unsigned capacity) {
  if (!destination || capacity == 0) return;
  unsigned n = text.Length();
  // Keeps a byte for the terminator: "Reverb" with capacity 4 becomes "Rev".
  if (n > capacity - 1) n = capacity - 1;
  if (n) std::memcpy(destination, text.CStr(), n);
  destination[n] = '\0';
}

}  // namespace Vodove
