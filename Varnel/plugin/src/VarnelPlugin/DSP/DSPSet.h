#pragma once

#include <memory>
#include <vector>

#include "PluginCore/PluginDSPSet.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/HudState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/AudioStreamer.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/PhaseMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/SpectrumMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/SpectrumState.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/StreamingSpectrogram.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Varnel.h"
#include "dsp/chain/PresetState.h"

class Plugin;

namespace Preset {
inline namespace VarnelPlugin {
class PresetMetadata;
class PresetDSPSetInterface;
}  // namespace VarnelPlugin
}  // namespace Preset

namespace DSP {
inline namespace VarnelPlugin {

// The preset-name element of the metering set: 1024 bytes of extra state,
// rebuilt with the set.
class MeteringPresetState : public PresetState::PresetState {
 public:
  MeteringPresetState(ElementHost* host, ChannelConfig config, float sampleRate)
      : PresetState::PresetState(host, config, 0, 1024, 0, 0, sampleRate) {}
  bool SupportsAudioConfigurationChange() const override { return false; }
};

// The metering plug-in's nine named elements. A build keeps every element
// that supports a change of layout and rate (the root, the spectrum state
// and the UI state), reconfigured, and makes the others anew.
class DSPSet : public PluginDSPSet {
 public:
  // Set names in build order.
  static const char* const kGlobal;
  static const char* const kAudioStreamer;
  static const char* const kPhase;
  static const char* const kSpectrum;
  static const char* const kSpectrumState;
  static const char* const kStreamingSpectrogram;
  static const char* const kState;
  static const char* const kLevel;
  static const char* const kPresetState;

  typedef ::Ormelin::DSP::Meter::Level::Level LevelElement;
  typedef ::Ormelin::DSP::Meter::AudioStreamer::AudioStreamer AudioStreamerElement;
  typedef ::Ormelin::DSP::Meter::Phase::Phase PhaseElement;
  typedef ::Ormelin::DSP::Meter::SpectrumMeter::TavroSpectrum SpectrumElement;
  typedef ::Ormelin::DSP::Meter::SpectrumState::SpectrumState SpectrumStateElement;
  typedef ::Ormelin::DSP::Meter::StreamingSpectrogram::StreamingSpectrogram SpectrogramElement;

  // "Spectrum"'s analyser mode: a single analyser, of the channels' mix; the
  // views change analysers only where an element has four.
  static constexpr int kSpectrumAnalyserMode = 1;

  explicit DSPSet(Plugin* plugin);

  // Set by the editor at its first opening in this set's life (UI thread).
  bool editorOpened = false;
  ~DSPSet() override;

  // Both instance locks held, no block running.
  void Build(ChannelConfig config, float sampleRate);

  const ElementMap& GetElements() const override { return map_; }
  std::vector<std::shared_ptr<const void>> ShareElements() const override;

  Varnel::Varnel* GetGlobal() const { return global_.get(); }
  HudState::HudState* GetState() const { return state_.get(); }
  LevelElement* GetLevel() const { return level_.get(); }
  AudioStreamerElement* GetAudioStreamer() const { return audioStreamer_.get(); }
  PhaseElement* GetPhase() const { return phase_.get(); }
  SpectrumElement* GetSpectrum() const { return spectrum_.get(); }
  SpectrumStateElement* GetSpectrumState() const { return spectrumState_.get(); }
  SpectrogramElement* GetSpectrogram() const { return spectrogram_.get(); }
  MeteringPresetState* GetPresetState() const { return presetState_.get(); }
  // What presets carry of the set and the bridge to its elements, made anew
  // by every build (null before the first); the preset files read them here.
  // A caller that uses them across a call takes a share: a rebuild (off the
  // UI thread while an editor is open) replaces them meanwhile. A shared
  // bridge keeps its metadata alive.
  ::Preset::VarnelPlugin::PresetMetadata* GetPresetMetadata() const;
  ::Preset::VarnelPlugin::PresetDSPSetInterface* GetPresetInterface() const;
  std::shared_ptr<::Preset::VarnelPlugin::PresetMetadata> SharePresetMetadata() const { return presetMetadata_; }
  std::shared_ptr<::Preset::VarnelPlugin::PresetDSPSetInterface> SharePresetInterface() const {
    return presetInterface_;
  }

 private:
  template <class E, class Make>
  void BuildRole(const char* name, std::shared_ptr<E>& role, ChannelConfig config, float sampleRate, Make make);

  Plugin* plugin_;
  ElementMap map_;
  std::shared_ptr<::Preset::VarnelPlugin::PresetMetadata> presetMetadata_;
  std::shared_ptr<::Preset::VarnelPlugin::PresetDSPSetInterface> presetInterface_;
  // Released in reverse order: the preset state first, the root last.
  std::shared_ptr<Varnel::Varnel> global_;
  std::shared_ptr<LevelElement> level_;
  std::shared_ptr<HudState::HudState> state_;
  std::shared_ptr<AudioStreamerElement> audioStreamer_;
  std::shared_ptr<PhaseElement> phase_;
  std::shared_ptr<SpectrumElement> spectrum_;
  std::shared_ptr<SpectrumStateElement> spectrumState_;
  std::shared_ptr<SpectrogramElement> spectrogram_;
  std::shared_ptr<MeteringPresetState> presetState_;
};

}  // namespace VarnelPlugin
}  // namespace DSP
