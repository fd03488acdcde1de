#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/AudioStreamer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TsBase/Util/CheckedMath.h"

namespace Ormelin {
namespace DSP {
namespace Meter {
namespace AudioStreamer {

AudioStreamer::AudioStreamer(::DSP::ElementHost* host, ::DSP::ChannelConfig config, float sampleRate)
    : Meter(host, String("Audio Streamer"), config, sampleRate) {
  finishParamRegistration();
  InitResults();
}

AudioStreamer::~AudioStreamer() = default;

unsigned AudioStreamer::GetResultCount() {
  return unsigned(std::ceil(GetSampleRate() * 1.5f / float(kFramesPerRecord)));
}

void AudioStreamer::PrepareResults(AudioStreamerResult* results, unsigned count) {
  for (unsigned r = 0; r < count; ++r) {
    results[r].channels.resize(GetNumChannels());
    for (auto& c : results[r].channels) c.resize(kFramesPerRecord, 0.0f);
  }
}

void AudioStreamer::DeliverResults(MeterCommand<AudioStreamerMess>*, std::vector<AudioStreamerResult*>& batch) {
  resultSignal(this, batch);
}

void AudioStreamer::OnResultsRefilled() noexcept {
  // The held record is on the free list again: the next block starts afresh.
  current_ = nullptr;
  writePosition_ = 0;
}

void AudioStreamer::ResetDSP() {
  if (current_)
    for (auto& c : current_->channels) std::fill(c.begin(), c.end(), 0.0f);
  writePosition_ = 0;
}

void AudioStreamer::ProcessDSP(unsigned frames, float** channels) {
  if (!current_) {
    writePosition_ = 0;
    current_ = TakeFreeResult();
    if (!current_) return;
  }
  const unsigned nc = GetNumChannels();
  unsigned offset = 0;
  while (frames > 0) {
    const unsigned c = std::min(frames, kFramesPerRecord - writePosition_);
    // The views draw and measure what the records hold: a sample no source
    // should give (NaN, infinite, beyond the sane range) reaches them as
    // silence.
    for (unsigned i = 0; i < nc; ++i) {
      const float* in = channels[i] + offset;
      float* out = current_->channels[i].data() + writePosition_;
      for (unsigned k = 0; k < c; ++k) out[k] = Util::isSaneSample(in[k]) ? in[k] : 0.0f;
    }
    writePosition_ += c;
    offset += c;
    frames -= c;
    if (writePosition_ == kFramesPerRecord) {
      writePosition_ = 0;
      current_->frames = int32_t(kFramesPerRecord);
      PublishResult(current_);
      current_ = TakeFreeResult();
      if (!current_) return;
    }
  }
}

}  // namespace AudioStreamer
}  // namespace Meter
}  // namespace DSP
}  // namespace Ormelin
