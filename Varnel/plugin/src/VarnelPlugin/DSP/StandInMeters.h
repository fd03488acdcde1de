#pragma once

// Least forms of the meter elements of the metering DSP set (all but the
// level meter), until their real classes join the set. Each is built with the arguments the set gives
// the real element, has the element's name, measures nothing and keeps only
// what the root's tests look at: the frames it was given, its resets and
// the first sample of each channel of its last block.

#include <atomic>
#include <cstdint>

#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace Meter {

class StandInMeter : public ElementDispatcher {
 public:
  static constexpr unsigned kMaxChannels = 6;

  StandInMeter(ElementHost* host, const String& name, ChannelConfig config, float sampleRate);
  ~StandInMeter() override;

  // A meter writes nothing back: with a fixed block size, the delayed copy
  // of its input would otherwise replace the audio the next meters read.
  bool ProducesOutput() const override { return false; }

  // Any thread.
  uint64_t GetFramesProcessed() const { return frames_.load(std::memory_order_relaxed); }
  unsigned GetResetCount() const { return resets_.load(std::memory_order_relaxed); }
  // The processing thread, or any thread while no block runs.
  float GetFirstSample(unsigned channel) const { return channel < kMaxChannels ? firstSamples_[channel] : 0.0f; }

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  std::atomic<uint64_t> frames_{0};
  std::atomic<unsigned> resets_{0};
  float firstSamples_[kMaxChannels] = {};
};

namespace AudioStreamer {
class AudioStreamerStandIn : public StandInMeter {
 public:
  AudioStreamerStandIn(ElementHost* host, ChannelConfig config, float sampleRate)
      : StandInMeter(host, String("AudioStreamer"), config, sampleRate) {}
};
}  // namespace AudioStreamer

namespace Phase {
class PhaseStandIn : public StandInMeter {
 public:
  PhaseStandIn(ElementHost* host, ChannelConfig config, const String& name, float sampleRate)
      : StandInMeter(host, name, config, sampleRate) {}
};
}  // namespace Phase

namespace SpectrumMeter {
class SpectrumStandIn : public StandInMeter {
 public:
  SpectrumStandIn(ElementHost* host, ChannelConfig config, unsigned /*analyserMode*/, float sampleRate)
      : StandInMeter(host, String("TavroSpectrum"), config, sampleRate) {}
};
}  // namespace SpectrumMeter

namespace SpectrumState {
// Kept across rebuilds, as the real spectrum state is.
class SpectrumStateStandIn : public StandInMeter {
 public:
  SpectrumStateStandIn(ElementHost* host, ChannelConfig config, float sampleRate)
      : StandInMeter(host, String("SpectrumState"), config, sampleRate) {}
  bool SupportsAudioConfigurationChange() const override { return true; }
};
}  // namespace SpectrumState

namespace StreamingSpectrogram {
class StreamingSpectrogramStandIn : public StandInMeter {
 public:
  StreamingSpectrogramStandIn(ElementHost* host, ChannelConfig config, void* /*dataSink*/, float sampleRate)
      : StandInMeter(host, String("StreamingSpectrogram"), config, sampleRate) {}
};
}  // namespace StreamingSpectrogram


}  // namespace Meter
}  // namespace DSP
