#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "TsBase/Util/CriticalSection.h"
#include "TsBase/Util/Random.h"
#include "TsBase/Util/String.h"
#include "Vodove/Hosting/Plugin.h"
#include "Vodove/Hosting/PluginID.h"
#include "dsp/element/ElementDispatcher.h"

namespace UI {
class Canvas;
}

namespace Vodove {

class ElementHostImpl;
class PluginInstantiator;

// Copies text into a NUL-terminated buffer of `capacity` bytes, cut to
// capacity - 1 bytes; nothing for capacity 0.
void CopyStringToBuffer(char* destination, const String& text, unsigned capacity);

// Outcome of an instantiation.
enum PluginLoadResult : uint32_t {
  Loaded = 0,
  NotFound = 1,
  IncompatibleArchitecture = 2,
  UnsupportedChannels = 3,
  Refused = 4,
  ShellPlugin = 5,
  NoEditor = 6,
  OwnPlugin = 7,
  Failed = 8
};

// Whoever asks an instantiator to create or release its plug-in.
class PluginInstantiatorHandler {
 public:
  virtual ~PluginInstantiatorHandler() = default;
  // UI thread. provider: the instantiator that runs the request, or null.
  virtual void instantiate(PluginInstantiator* provider) = 0;
  // UI thread: deletes the plug-in.
  virtual void releasePlugin() = 0;
};

// Runs a handler's instantiation and release on the UI thread before
// returning.
class PluginInstantiator {
 public:
  virtual ~PluginInstantiator() = default;
  virtual void requestInstantiation(PluginInstantiatorHandler* handler) = 0;
  virtual void requestRelease(PluginInstantiatorHandler* handler) = 0;
  // The canvas a testable DSP object's panel is made on; null for none.
  virtual UI::Canvas* getCanvas() { return nullptr; }
};

// Asked for a bundle path when a VST identity has none.
class PluginPathResolver {
 public:
  virtual ~PluginPathResolver() = default;
  virtual Util::FilePath resolve(const Util::FilePath& path, const String& pathText, uint32_t uniqueID) = 0;
};

// Makes the hosted plug-in of a testable DSP object; installed by the code that
// provides that kind. Returns null when it cannot.
typedef std::function<std::unique_ptr<Plugin>(const TestableDSPPluginID& id, float sampleRate,
                                              DSP::ChannelConfig config, DSP::ElementHost& host,
                                              UI::Canvas* canvas)>
    TestableDSPPluginFactory;

// One outside plug-in as a processing element with one parameter, "Dirty
// Flag", whose new random value marks that the plug-in changed itself. The
// identity text and the plug-in's own state travel in the extra bytes:
// u32 length, the identity text, the state.
class PluginHost : public DSP::ElementDispatcher, public PluginInstantiatorHandler {
 public:
  PluginHost(DSP::ElementHost* host, DSP::ChannelConfig config, PluginPathResolver* pathResolver,
             PluginInstantiator* instantiator, const String& vendorName, float sampleRate,
             const String& productName);
  ~PluginHost() override;

  // UI. Nothing when equal to the current identity; otherwise stores it and
  // instantiates (a trial load only, without fullLoad).
  void setPluginID(const PluginID& id, bool fullLoad);
  const PluginID& getPluginID() const { return pluginID; }
  void requestInstantiation(bool scanOnly);
  Plugin* getPlugin() const { return plugin.get(); }
  PluginLoadResult getLoadResult(bool& valid) const {
    valid = loadResultValid;
    return loadResult;
  }
  // UI. Why the last full load failed, in words (the application's log has
  // it too); empty after a load that succeeded or a trial load.
  const String& getLoadFailureReason() const { return loadFailureReason; }
  // UI. A placeholder for a plug-in that did not load keeps its reason.
  void keepLoadFailureReason(const String& reason) { loadFailureReason = reason; }
  Atomic::CriticalSection& getPluginLock() { return pluginLock; }
  // UI. Puts the plug-in back in the state it had when it was made (its
  // own defaults); nothing without a plug-in or before a full load.
  void restoreInitialState();
  // Restarts the generator of the dirty flag's values.
  void seedDirtyFlagForTesting(unsigned seed) { random.SetSeed(seed); }

  // The hook for testable DSP objects (UI thread, before any instantiation).
  static void setTestableDSPPluginFactory(TestableDSPPluginFactory factory);

  // PluginInstantiatorHandler
  void instantiate(PluginInstantiator* provider) override;
  void releasePlugin() override;

  // DSP::Element
  bool HasExtraBytes() override { return true; }
  unsigned GetExtraBytesSize() override;
  void GetExtraBytes(uint8_t* buffer) override;
  unsigned GetDefaultExtraBytesSize() override { return 0; }
  unsigned PrepareDefaultExtraBytes() override { return 0; }
  void GetDefaultExtraBytes(uint8_t* buffer) override;
  void SetExtraBytes(const uint8_t* buffer, unsigned size) override;
  bool ProcessRegions(DSP::ElementOfflineHost& host) override;

  // The plug-in's value, unset without a plug-in.
  checked_value<uint32_t> getOptionalValue();

  // Processing thread, in place: passes the block unchanged while the plug-in
  // lock is held elsewhere or no plug-in is loaded.
  void processAudio(unsigned frames, float** channels);

 protected:
  unsigned ComputeLatency(DSP::ElementThreadID thread) override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override { processAudio(frames, channels); }
  // The element's UI idle step.
  void OnAfterUpdateUI() override;

 private:
  std::vector<uint8_t> writeExtraBytes();
  TransportInfo currentTransport();
  // Replaces the plug-in under the plug-in lock; the old one is deleted.
  void replacePlugin(std::unique_ptr<Plugin> next);
  void fail(PluginLoadResult result, const String& reason = String());
  // UI: the latency may have changed. The UI side's readers are told now,
  // the processing side's from the next block.
  void noteLatencyChange();

  PluginPathResolver* pathResolver;
  PluginInstantiator* instantiator;
  String vendorName;
  String productName;
  Atomic::CriticalSection pluginLock;
  PluginLoadResult loadResult = Loaded;
  bool loadResultValid = false;
  String loadFailureReason;
  bool scanOnly = false;
  // Read by the UI side's latency query on other threads.
  std::atomic<bool> requestInProgress{false};
  // Set by the UI side, taken by the next block.
  std::atomic<bool> processingLatencyNotice{false};
  PluginID pluginID;
  std::unique_ptr<Plugin> plugin;
  // The plug-in's state as a full load left it.
  std::vector<uint8_t> initialState;
  Util::Random random;
  float dirtyFlag = 0.0f;
  ElementHostImpl* engineHost;
  // The count the last size query answered: the extra bytes are copied only
  // into a buffer of that size.
  unsigned lastExtraBytesSize = 0;
};

}  // namespace Vodove
