#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/String.h"
#include "dsp/element/ChannelConfig.h"

namespace DSP {

// One loaded external plug-in, as the hosting layer hands it out.
class HostedPluginInstance {
 public:
  virtual ~HostedPluginInstance() = default;
  // Renders one block in place.
  virtual void Process(unsigned frames, float** channels) = 0;
  virtual unsigned GetLatency() const = 0;
  virtual std::vector<uint8_t> GetState() const = 0;
  virtual bool SetState(const std::vector<uint8_t>& state) = 0;
};

// What the plug-in hosting layer provides to the chain: the known plug-ins
// and loading by identity. Identities travel in their text form; "None" is
// the text of no plug-in.
class PluginHostingLayer {
 public:
  virtual ~PluginHostingLayer() = default;
  virtual bool IsValidIdentity(const String& identity) const = 0;
  // Empty for an identity that the layer does not know.
  virtual String GetPluginName(const String& identity) const = 0;
  // Known identities, in identity order.
  virtual std::vector<String> GetKnownPluginIdentities() const = 0;
  // Null when the plug-in cannot be loaded. Called off the audio thread.
  virtual std::unique_ptr<HostedPluginInstance> Load(const String& identity, float sampleRate,
                                                     ChannelConfig config) = 0;
};

class PluginInstantiator;

// An element that asks an instantiator to load or unload its plug-in.
class PluginInstantiatorHandler {
 public:
  virtual ~PluginInstantiatorHandler() = default;
  // Performs the load or unload on the calling thread.
  virtual void instantiate(PluginInstantiator& instantiator) = 0;
  virtual void release() = 0;
  // Asks for the load or unload to be performed later on the main thread;
  // callable on the audio thread (no waiting, no allocation).
  virtual void requestOnMainThread(bool load) = 0;
};

// Decides where a handler's load or unload runs.
class PluginInstantiator {
 public:
  virtual ~PluginInstantiator() = default;
  virtual bool instantiate(PluginInstantiatorHandler& handler) = 0;
  virtual void release(PluginInstantiatorHandler& handler) = 0;
  virtual PluginHostingLayer* GetHostingLayer() = 0;
};

}  // namespace DSP
