#include "dsp/blocks/PhaseRotator.h"

#include <cmath>

#include "dsp/kernels/Windows.h"

namespace DSP {
namespace Shared {

namespace {
const double kPi = 3.14159265358979323846;

unsigned RoundedSamples(float sampleRate, float ms) { return unsigned(std::lround(double(sampleRate) * ms / 1000.0)); }
// Block of the convolution's partitions; calls of any length.
const int kConvolutionBlock = 256;
// Uniform partitions of that block over the whole transformer: at its
// lengths (100 ms at 44.1 to 192 kHz) they cost less than nested levels of
// longer transforms.
const int kNestingLimit = 1;
}  // namespace

unsigned PhaseRotator::TapCount(float sampleRate, float latencyMs) { return RoundedSamples(sampleRate, latencyMs) | 3u; }

PhaseRotator::PhaseRotator(ElementHost* host, float sampleRate, ChannelConfig config)
    : ElementDispatcher(host, String("PhaseRotator"), config, 0, 0, sampleRate, 1) {
  capacity = TapCount(GetSampleRate(), 100.0f);
  window.assign(capacity, 1.0f);
  taps.assign(capacity, 0.0f);
  // Reserve the buffers for the largest pre-roll once.
  dry.assign(GetNumChannels(), DelayLine(GetSampleRate(), 0.0f));
  for (DelayLine& d : dry) d.SetMaxDelaySamples(capacity / 2);
  wet.Init(int(GetNumChannels()), int(GetSampleRate()), int(GetMaxBlockSize()), int(capacity / 2), true);
  conv.Init(int(GetNumChannels()), 0, kConvolutionBlock);
  conv.SetNestingLimit(kNestingLimit);
  registerFloatParam(kRotationParam, String("Phase Rotation"), value_range<float>(-180.0f, 180.0f), 0.0f,
                     &rotationDeg);
  registerFloatParam(kLatencyParam, String("Latency [ms]"), value_range<float>(5.0f, 100.0f), 100.0f, &latencyMs,
                     &PhaseRotator::OnLatency);
  finishParamRegistration();
  // The transformer for the default latency, so that the reported latency
  // holds before any value is applied; it also prepares the transform.
  numTaps = TapCount(GetSampleRate(), latencyMs);
  BuildFilter();
  InitBuffers();
}

PhaseRotator::~PhaseRotator() = default;

unsigned PhaseRotator::ComputeLatency(ElementThreadID thread) {
  return (RoundedSamples(GetSampleRate(), GetFloatParam(thread, kLatencyParam)) / 2) | 1u;
}

unsigned PhaseRotator::ComputeMaxLatency() { return (RoundedSamples(GetSampleRate(), 100.0f) / 2) | 1u; }

void PhaseRotator::BuildFilter() {
  const unsigned N = std::min(numTaps, capacity);
  const int D = int(N / 2);
  for (unsigned i = 0; i < capacity; ++i) {
    const int m = int(i) - D;
    taps[i] = (i < N && (m % 2 != 0)) ? float(2.0 / (kPi * m)) : 0.0f;
  }
  std::fill(window.begin(), window.end(), 1.0f);
  ApplyKaiserWindow(window.data(), int(N), 1, 12.0);
  const float centre = window[size_t(D)];
  for (unsigned i = 0; i < N; ++i) taps[i] = taps[i] * window[i] / centre;
  float* response = taps.data();
  conv.SetImpulseResponse(&response, int(capacity), 1);
  conv.Reset();
}

void PhaseRotator::InitBuffers() {
  const int preroll = int(numTaps / 2);
  for (DelayLine& d : dry) {
    d.SetDelaySamples(unsigned(preroll));
    d.Reset();
  }
  wet.Init(int(GetNumChannels()), int(GetSampleRate()), int(GetMaxBlockSize()), preroll, true);
}

void PhaseRotator::OnLatency(float ms) {
  latencyMs = ms;
  numTaps = std::min(TapCount(GetSampleRate(), ms), capacity);
  BuildFilter();
  InitBuffers();
  if (ElementHost* host = GetHost()) host->NotifyProcessingSideChange();
}

void PhaseRotator::ResetDSP() {
  for (DelayLine& d : dry) d.Reset();
  wet.Reset(0.0f);
  conv.Reset();
}

void PhaseRotator::ProcessDSP(unsigned frames, float** channels) {
  const unsigned C = GetNumChannels();
  conv.Process(channels, frames, wet.channelPointers.data());
  const double theta = double(rotationDeg) * kPi / 180.0;
  const float c = float(std::cos(theta)), s = float(std::sin(theta));
  // The transformer has read the input: it is delayed where it is.
  for (unsigned ch = 0; ch < C; ++ch) {
    float* out = channels[ch];
    dry[ch].Process(frames, out);
    const float* w = wet.channelPointers[ch];
    for (unsigned k = 0; k < frames; ++k) out[k] = out[k] * c + w[k] * s;
  }
}

}  // namespace Shared
}  // namespace DSP
