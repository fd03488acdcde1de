/*
 * Turns the millisecond options into whole sample counts at a given rate and builds the solvers'
 * common state from them. With the default options at 48000 Hz the fades last 4800 samples, the
 * hold 1200 and the update interval 24.
 */
#include "dsp/blocks/CircuitOptions.h"

#include <cmath>

namespace VirtualAnalog {

namespace {
// Zero and negative products give 0, since casting a float of -1 or less to unsigned is undefined.
unsigned RoundAway(float x) { return x <= 0.0f ? 0u : static_cast<unsigned>(x + 0.5f); }
}  // namespace

NodalDKBase::Options& NodalDKBase::Options::SetInputGainDb(float db) {
  // The factor is ln(10) / 20: -20 dB gives exp(-2.3026), about 0.1.
  inputGain = db < -400.0f ? 0.0f : std::exp(db * 0.115129255f);
  return *this;
}

unsigned NodalDKBase::FadeSamples(const Options& o, double sampleRate) {
  return RoundAway(o.fadeMs * 0.001f * static_cast<float>(sampleRate));
}

unsigned NodalDKBase::HoldSamples(const Options& o, double sampleRate) {
  return RoundAway(0.001f * o.holdMs * static_cast<float>(sampleRate));
}

uint32_t NodalDKBase::UpdateIntervalSamples(const Options& o, double sampleRate) {
  const unsigned n = RoundAway(static_cast<float>(sampleRate) * o.updateIntervalMs * 0.001f);
  return n < 2 ? 1u : n;
}

NodalDKBase::NodalDKBase(unsigned channels, const Options& options, double rate)
    : numChannels(channels),
      sampleRate(rate),
      crossfade(channels, FadeSamples(options, rate), HoldSamples(options, rate), FadeSamples(options, rate)),
      inputGain(options.inputGain),
      inputs(channels, nullptr),
      counters(channels, 0),
      updateInterval(UpdateIntervalSamples(options, rate)) {}

}  // namespace VirtualAnalog
