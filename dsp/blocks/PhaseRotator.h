#pragma once

#include <vector>

#include "dsp/kernels/DataTail.h"
#include "dsp/kernels/DelayLine.h"
#include "dsp/kernels/PartConv.h"
#include "dsp/element/ElementDispatcher.h"

namespace DSP {
namespace Shared {

// Turns the phase of every frequency by one angle: the input delayed to the
// centre of a Kaiser-windowed FIR Hilbert transformer, mixed with the
// transformer's output by the cosine and sine of the angle. The latency is
// half the transformer's length, set in milliseconds.
//
// The transformer runs at the length for the largest latency (shorter ones
// are zero-padded at the end), so a latency change on the processing side
// neither allocates nor re-plans the transform. It is a zero-latency
// convolution in uniform partitions, so that a block costs transforms of
// twice the partition rather than of twice the transformer.
class PhaseRotator : public ElementDispatcher {
 public:
  enum { kRotationParam = 0, kLatencyParam = 1 };

  PhaseRotator(ElementHost* host, float sampleRate, ChannelConfig config);
  ~PhaseRotator() override;

  // round(fs * ms / 1000) | 3: odd, and 3 modulo 4.
  static unsigned TapCount(float sampleRate, float latencyMs);

  unsigned GetNumTaps() const { return numTaps; }
  unsigned GetCapacity() const { return capacity; }
  const std::vector<float>& GetTaps() const { return taps; }

 protected:
  unsigned ComputeLatency(ElementThreadID thread) override;
  unsigned ComputeMaxLatency() override;
  void ResetDSP() override;
  void ProcessDSP(unsigned frames, float** channels) override;

 private:
  void OnLatency(float ms);
  void BuildFilter();
  void InitBuffers();

  float rotationDeg = 0.0f;
  float latencyMs = 100.0f;
  unsigned numTaps = 0;
  unsigned capacity = 0;
  PartConv conv;
  // The input delayed to the transformer's centre, per channel.
  std::vector<DelayLine> dry;
  DataTail wet;
  std::vector<float> window;
  std::vector<float> taps;
};

}  // namespace Shared
}  // namespace DSP
