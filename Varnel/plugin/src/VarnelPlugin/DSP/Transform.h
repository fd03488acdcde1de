#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "PluginCore/HostParamSet.h"
#include "PluginCore/PresetHubRenewal.h"
#include "PluginCore/Transform.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/DSPSet.h"

namespace Preset {
inline namespace VarnelPlugin {
class PresetHub;
}
}  // namespace Preset

namespace DSP {
inline namespace VarnelPlugin {

// The metering plug-in's processing root: builds the DSP set for the
// layout and rate, and for each piece of a host block copies the host's
// channels, puts them in the order L R C LFE Ls Rs and runs the meters on
// the copy. The host's audio is never written.
class Transform : public TransformBase {
 public:
  static constexpr unsigned kMaxChannels = 6;
  static constexpr unsigned kMaxFrames = 1024;
  static const char* const kParamListResource;

  // What the root does with its preset hubs; the preset library, which
  // builds on this one, provides them.
  struct PresetHubOps {
    // Makes the instance's hub.
    std::function<std::shared_ptr<Preset::PresetHub>(Plugin*)> make;
    // The hub is replaced by a newer one after a rebuild of the set.
    std::function<void(Preset::PresetHub& replaced)> retire;
    // The current hub takes over what a replaced one still holds.
    std::function<void(Preset::PresetHub& current, Preset::PresetHub& replaced)> takeOver;
  };

  explicit Transform(Plugin* plugin, PresetHubOps hubOps = PresetHubOps());
  ~Transform() override;

  // Makes the preset hub at the first initialise on the UI slot; after one
  // on the processing slot, at the first idle or editor on the UI thread,
  // whose run loop and thread the hub takes for its own. A second
  // initialise keeps the hub: an open editor holds it and is not rebuilt.
  void initialize() override;
  // The UI side's idle: makes a hub still owed, then releases the hubs that
  // rebuilds replaced (the core rebuilt a stale editor before it came here).
  void idle(unsigned setIdleResult) override;
  // The instance's hub, made now when it is owed (UI thread only); none
  // before initialise or without a maker.
  Preset::PresetHub* getPresetHub();
  // How many replaced hubs are still kept for an editor that shows one.
  size_t getRetiredHubCount() const { return hubs_.retiredCount(); }

  PluginDSPSet& getDSPSet() override { return *set_; }
  ParamSetBase& getParamSet() override { return params_; }
  bool includesElementLatency(unsigned /*side*/, ElementDispatcher& /*element*/) override { return false; }

  // Both instance locks held, no block running.
  void reconfigure(ChannelConfig config, float sampleRate);
  DSPSet& getSet() const { return *set_; }

  // The host's transport state code while transport queries are on, else 0.
  int getTransportState() const;
  void setTransportQueryEnabled(bool on) { transportQuery_ = on; }

  // The host channel each internal channel (L R C LFE Ls Rs) comes from,
  // for a channel count of 1 to 6 and the input format item of that count.
  static const unsigned* InternalOrder(unsigned channels, unsigned formatItem);

 protected:
  void onAudioConfigurationChanged(int32_t channelConfig, float sampleRate) override;
  void processBlock(uint32_t frames, float** channels) override;

 private:
  void processPiece(uint32_t offset, uint32_t frames, float** channels);
  // After a rebuild: the hub, whose preset files point at the elements
  // they were read with, is replaced by one for the new elements.
  void renewPresetHub();
  // The core has still to rebuild an editor left open across a change off
  // the UI thread.
  bool isEditorStale() const;

  std::unique_ptr<DSPSet> set_;
  ParamSetImpl params_;
  // Destroyed before the set whose elements it watches. Hubs that rebuilds
  // replaced are kept: an editor left open across a rebuild off the UI
  // thread still shows one until the core rebuilds it. They are released on
  // the UI thread only, at the next idle or rebuild there.
  Preset::PresetHubRenewal<Preset::PresetHub> hubs_;
  // An initialise came on the processing slot, or a rebuild off the UI
  // thread replaced the hub: the UI side makes the next one.
  bool hubOwed_ = false;
  int previousTransport_ = 0;
  bool transportQuery_ = true;
  bool constructed_ = false;
  std::vector<float> buffers_[kMaxChannels];
  float* ordered_[kMaxChannels] = {};
};

}  // namespace VarnelPlugin
}  // namespace DSP
