#pragma once

#include <memory>
#include <vector>

#include "ui/views/audio-canvas/AudioDisplaySource.h"

namespace Vodove {
class Clip;
class EditListReader;
}  // namespace Vodove

namespace UI {

// An application track's audio as the waveform preview reads it: the engine
// clip's edit list as edited, through a reader of its own on one version.
// The source keeps the clip alive: the preview worker may still read it
// after the track has gone.
class TrackAudioSource : public AudioDisplaySource {
 public:
  // Takes ownership of the reader, made on the clip's edit list.
  TrackAudioSource(String name, std::shared_ptr<Vodove::Clip> clip, Vodove::EditListReader* reader);
  ~TrackAudioSource() override;

  float getSampleRate() override;
  uint32_t getNumChannels() override;
  uint64_t getLength() override;
  uint64_t getPosition() override;
  void setPosition(uint64_t frame) override;
  bool readInterleaved(uint32_t count, float* dst) override;
  bool readInterleaved(uint32_t count, double* dst) override;
  bool readDeinterleaved(uint32_t count, float* const* dst) override;
  bool readDeinterleaved(uint32_t count, double* const* dst) override;

 private:
  template <typename T>
  bool deinterleaved(uint32_t count, T* const* dst);

  // Declared first: the reader goes before the clip it is registered with.
  std::shared_ptr<Vodove::Clip> clip;
  std::unique_ptr<Vodove::EditListReader> reader;
};

}  // namespace UI
