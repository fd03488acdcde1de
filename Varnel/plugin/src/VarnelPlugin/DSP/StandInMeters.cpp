/*
 * Keeps running totals of frames and resets in relaxed atomics and overwrites the first samples on
 * each block, without touching the audio.
 */
#include "Varnel/plugin/src/VarnelPlugin/DSP/StandInMeters.h"

namespace DSP {
namespace Meter {

StandInMeter::StandInMeter(ElementHost* host, const String& name, ChannelConfig config, float sampleRate)
    : ElementDispatcher(host, name, config, 0, 0, sampleRate, 1) {
  finishParamRegistration();
}

StandInMeter::~StandInMeter() = default;

void StandInMeter::ResetDSP() { resets_.fetch_add(1, std::memory_order_relaxed); }

void StandInMeter::ProcessDSP(unsigned frames, float** channels) {
  frames_.fetch_add(frames, std::memory_order_relaxed);
  const unsigned n = GetNumChannels() < kMaxChannels ? GetNumChannels() : kMaxChannels;
  // Zero frames or a null channel record 0; channels past the sixth are not kept.
  for (unsigned c = 0; c < n; ++c) firstSamples_[c] = frames && channels && channels[c] ? channels[c][0] : 0.0f;
}

}  // namespace Meter
}  // namespace DSP
