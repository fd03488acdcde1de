#pragma once

// "Audio Streamer": copies the audio passing through it into records of
// exactly 512 frames per channel for one view. A record is delivered only
// when full; when the pool is lent out, the rest of the block is dropped.

#include <cstdint>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/MeterBase.h"

namespace Ormelin {
namespace DSP {
namespace Meter {
namespace AudioStreamer {

constexpr unsigned kFramesPerRecord = 512;

struct AudioStreamerResult {
  int32_t frames = 0;
  std::vector<std::vector<float>> channels;
};

struct AudioStreamerMess {
  typedef AudioStreamerResult Result;
};

class AudioStreamer : public Meter<AudioStreamerMess> {
 public:
  // UI.
  AudioStreamer(::DSP::ElementHost* host, ::DSP::ChannelConfig config, float sampleRate);
  ~AudioStreamer() override;

  bool ProducesOutput() const override { return false; }

  unsigned GetResultCount() override;
  void PrepareResults(AudioStreamerResult* results, unsigned count) override;
  int GetSamplesPerResult(::DSP::ElementThreadID) override { return int(kFramesPerRecord); }
  void OnResultsRefilled() noexcept override;
  void DeliverResults(MeterCommand<AudioStreamerMess>* command, std::vector<AudioStreamerResult*>& batch) override;

  Signal<AudioStreamer*, const std::vector<AudioStreamerResult*>&> resultSignal;

 protected:
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  uint32_t writePosition_ = 0;
  AudioStreamerResult* current_ = nullptr;
};

}  // namespace AudioStreamer
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
