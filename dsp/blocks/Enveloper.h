#pragma once

#include <memory>
#include <vector>

namespace DSP {

// Instantaneous amplitude envelope of one channel: an all-pass Hilbert pair
// whose outputs form an approximate analytic signal; no time constants.
class Enveloper {
 public:
  Enveloper();
  Enveloper(const Enveloper& other);
  Enveloper(Enveloper&& other) noexcept = default;
  Enveloper& operator=(const Enveloper& other);
  Enveloper& operator=(Enveloper&& other) noexcept = default;

  void Reset();
  float Process(float x);
  void ProcessBlock(unsigned count, const float* in, float* out);
  // Several channels' envelopes, two channels to one vector of four lanes;
  // each output row as that channel's ProcessBlock gives it.
  static void ProcessChannels(Enveloper* const* envelopers, unsigned channels, unsigned count, const float* const* in,
                              float* const* out);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// One enveloper per channel reduced to sqrt(mean of squared envelopes).
class EnveloperGroup {
 public:
  explicit EnveloperGroup(unsigned channels);
  float ProcessFrame(const float* frame);
  void Process(unsigned frames, float** in, float* out);
  void Reset();

 private:
  unsigned N_;
  float invN_;
  std::vector<Enveloper> envelopers_;
};

}  // namespace DSP
