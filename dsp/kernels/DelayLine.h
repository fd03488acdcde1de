#pragma once

#include <cstdint>
#include <vector>

namespace DSP {

// Whole-sample delay of one channel, in place. Room for the largest delay is
// reserved at set-up, so delay changes within it do not allocate; a change
// of delay silences the line.
class DelayLine {
 public:
  DelayLine(float sampleRate, float maxDelayMs);
  ~DelayLine();

  // Capacity ceil(ms / 1000 * rate) samples; the reservation only grows.
  void SetMaxDelayMs(float ms);
  void SetMaxDelaySamples(unsigned n);
  // Clamped to the capacity; the current value keeps the line's contents.
  void SetDelaySamples(unsigned n);
  // Clamped to [0, maxDelayMs]; rounded to the nearest sample.
  void SetDelayMs(float ms);
  void Reset();
  void Process(unsigned frames, float* data);

  unsigned GetDelaySamples() const { return delaySamples_; }
  float GetDelayMs() const { return delayMs_; }
  unsigned GetCapacity() const { return capacity_; }
  float GetMaxDelayMs() const { return maxDelayMs_; }

 private:
  struct Ring {
    std::vector<float> samples;
    uint32_t position = 0;
  };
  void Refill(unsigned n);

  float sampleRate_;
  float maxDelayMs_;
  Ring ring_;
  unsigned capacity_ = 0;
  float delayMs_ = 0;
  unsigned delaySamples_ = 0;
};

}  // namespace DSP
