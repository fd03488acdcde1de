/*
 * Builds and owns the metering plug-in's elements, together with the preset metadata and the
 * bridge made from them. Build sends each element through BuildRole, which reconfigures the
 * present one or makes a successor, then replaces the preset pair. Ownership lies in the shared
 * pointers; the name map holds plain pointers to the same objects, so the two must change
 * together.
 */
#include "Varnel/plugin/src/VarnelPlugin/DSP/DSPSet.h"

#include "PluginCore/Plugin.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/PresetMetadata.h"

namespace DSP {
inline namespace VarnelPlugin {

const char* const DSPSet::kGlobal = "Global";
const char* const DSPSet::kAudioStreamer = "Audio Streamer";
const char* const DSPSet::kPhase = "Phase";
const char* const DSPSet::kSpectrum = "Spectrum";
const char* const DSPSet::kSpectrumState = "Spectrum State";
const char* const DSPSet::kStreamingSpectrogram = "Streaming Spectrogram";
const char* const DSPSet::kState = "State";
const char* const DSPSet::kLevel = "Input/Output Level";
const char* const DSPSet::kPresetState = "Preset State";

DSPSet::DSPSet(Plugin* plugin) : plugin_(plugin) {}

// The map goes first, as its plain pointers would dangle once the elements are released. An
// element that someone else still holds a share of outlives this set.
DSPSet::~DSPSet() {
  map_.clear();
  presetState_.reset();
  spectrogram_.reset();
  spectrumState_.reset();
  spectrum_.reset();
  phase_.reset();
  audioStreamer_.reset();
  state_.reset();
  level_.reset();
  global_.reset();
  presetInterface_.reset();
  presetMetadata_.reset();
}

template <class E, class Make>
void DSPSet::BuildRole(const char* name, std::shared_ptr<E>& role, ChannelConfig config, float sampleRate, Make make) {
  const String key(name);
  auto found = map_.find(key);
  // Reuse needs the map entry and the owner to name the same object; on a first build the role is
  // null, so the element is made.
  if (role && found != map_.end() && found->second == role.get() && role->SupportsAudioConfigurationChange()) {
    role->SetAudioConfiguration(config, sampleRate);
    return;
  }
  // The successor is made while the old element still exists, and the map is repointed before the
  // role lets go of it, so the map never names a destroyed element. If making throws, both keep
  // the old one.
  std::shared_ptr<E> made(make());
  map_[key] = made.get();
  role = std::move(made);
}

void DSPSet::Build(ChannelConfig config, float rate) {
  ElementHost* host = plugin_;
  BuildRole(kGlobal, global_, config, rate, [&] { return new Varnel::Varnel(host, config, rate); });
  BuildRole(kAudioStreamer, audioStreamer_, config, rate,
            [&] { return new AudioStreamerElement(host, config, rate); });
  // The element's name is spelled out apart from its key, so changing kPhase alone does not change
  // it.
  BuildRole(kPhase, phase_, config, rate, [&] { return new PhaseElement(host, config, String("Phase"), rate); });
  BuildRole(kSpectrum, spectrum_, config, rate, [&] { return new SpectrumElement(host, config, kSpectrumAnalyserMode, rate); });
  BuildRole(kSpectrumState, spectrumState_, config, rate,
            [&] { return new SpectrumStateElement(host, config, rate); });
  BuildRole(kStreamingSpectrogram, spectrogram_, config, rate,
            [&] { return new SpectrogramElement(host, config, nullptr, rate); });
  BuildRole(kState, state_, config, rate, [&] { return new HudState::HudState(host, config, rate); });
  BuildRole(kLevel, level_, config, rate,
            [&] {
              const checked_value<bool> on(true);
              return new LevelElement(host, config, String("Input/Output Level"), 2, false, rate, -24.0f, 6, false, on,
                                      on, on, on);
            });
  // Outside BuildRole, so it applies to a kept element as well as a new one.
  level_->ReserveFixedBlockSize(1024);
  BuildRole(kPresetState, presetState_, config, rate, [&] { return new MeteringPresetState(host, config, rate); });
  // The preset tables of the elements just built, each replacing its
  // predecessor; the bridge owns a share of the metadata it points to, so
  // one still held after the next build stays whole.
  auto metadata = std::make_shared<::Preset::VarnelPlugin::PresetMetadata>(this);
  presetInterface_.reset(new ::Preset::VarnelPlugin::PresetDSPSetInterface(this, metadata.get()),
                         [metadata](::Preset::VarnelPlugin::PresetDSPSetInterface* bridge) { delete bridge; });
  presetMetadata_ = std::move(metadata);
}

::Preset::VarnelPlugin::PresetMetadata* DSPSet::GetPresetMetadata() const { return presetMetadata_.get(); }
::Preset::VarnelPlugin::PresetDSPSetInterface* DSPSet::GetPresetInterface() const { return presetInterface_.get(); }

// Before the first build the entries are null. A held share keeps a replaced element alive, but
// one that a build keeps is the same object, reconfigured under its holder.
std::vector<std::shared_ptr<const void>> DSPSet::ShareElements() const {
  return {global_,   level_,         state_,       audioStreamer_, phase_,          spectrum_,
          spectrumState_, spectrogram_, presetState_, presetInterface_, presetMetadata_};
}

}  // namespace VarnelPlugin
}  // namespace DSP
