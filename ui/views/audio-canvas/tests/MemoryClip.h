#pragma once

// An engine clip held in memory for the tests: interleaved data, an edit list
// of segments and silent gaps, and data reads that can be made to fail.
#include <cstdint>
#include <vector>

#include "ui/views/audio-canvas/EngineClip.h"

namespace audio_canvas_test {

class MemoryClip : public Vodove::Clip {
 public:
  // frames x channels samples, frame by frame.
  MemoryClip(uint32_t channels, std::vector<float> data, unsigned int id = 7)
      : Vodove::Clip(id, channels), channels_(channels), data_(std::move(data)) {}

  // A version of one segment holding all the data.
  uint32_t addWholeVersion(float rate = 44100.0f) {
    return getEditList().addVersion(rate, {{data_.size() / channels_, false, 0}});
  }

  // Data reads that touch a frame at or beyond this one fail.
  void failFrom(uint64_t dataFrame) { failFrom_ = dataFrame; }
  int dataReads = 0;

 protected:
  bool readData(uint64_t start, uint32_t count, float* dst) override {
    ++dataReads;
    if (start + count > failFrom_) return false;
    if ((start + count) * channels_ > data_.size()) return false;
    for (size_t i = 0; i < size_t(count) * channels_; ++i) dst[i] = data_[start * channels_ + i];
    return true;
  }

 private:
  uint32_t channels_;
  std::vector<float> data_;
  uint64_t failFrom_ = UINT64_MAX;
};

// Frame f of channel c holds 1000 c + f + 1 (never 0, so silence shows).
inline std::vector<float> rampData(uint32_t channels, uint32_t frames) {
  std::vector<float> d(size_t(channels) * frames);
  for (uint32_t f = 0; f < frames; ++f)
    for (uint32_t c = 0; c < channels; ++c) d[size_t(f) * channels + c] = 1000.0f * c + f + 1;
  return d;
}

}  // namespace audio_canvas_test
