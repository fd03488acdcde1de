#include "dsp/blocks/ZAVLimiter.h"

#include <algorithm>
#include <cmath>

namespace DSP {
namespace Shared {
namespace ZAV {

ZAVLimiter::ZAVLimiter(int simpleMode, bool reducedOversampling)
    : simple(simpleMode != 0), reduced(reducedOversampling) {}

ZAVLimiter::~ZAVLimiter() = default;

void ZAVLimiter::Init(unsigned channels, unsigned maxBlockSize, float rate) {
  numChannels = channels;
  maxBlock = maxBlockSize;
  sampleRate = rate > 0.0f ? rate : 44100.0f;
  Reconfigure();
}

void ZAVLimiter::SetIntersamplePrevention(bool on) { intersamplePrevention = on; }

void ZAVLimiter::SetModeOption(bool on) {
  if (on == modeOption) return;
  modeOption = on;
  Reconfigure();
}

void ZAVLimiter::SetLevelDb(float db) {
  levelDb = db;
  levelGain = db <= -400.0f ? 0.0f : std::pow(10.0f, db / 20.0f);
}

void ZAVLimiter::SetCharacter(float c) {
  character = std::max(0.0f, c);
  Reconfigure();
}

void ZAVLimiter::Reconfigure() {
  const double x = character;
  const double hold = 0.002 * x * std::sqrt(x);
  lookaheadDelay = static_cast<unsigned>(std::max(1.0, std::floor(hold * sampleRate + 0.5)));
  secondDelay = static_cast<unsigned>(std::floor(0.02 * sampleRate + 0.5));
  const double release = 0.05 * std::sqrt(x / 0.6) + 0.05;
  releaseCoefficient = static_cast<float>(1.0 - std::exp(-1.0 / (release * sampleRate)));
  ringLength = lookaheadDelay + 1;
  delay.assign(numChannels, std::vector<float>(ringLength, 0.0f));
  required.assign(ringLength, 1.0f);
  Reset();
}

void ZAVLimiter::Reset() {
  for (auto& d : delay) std::fill(d.begin(), d.end(), 0.0f);
  std::fill(required.begin(), required.end(), 1.0f);
  ringPos = 0;
  gain = 1.0f;
}

void ZAVLimiter::Process(float** in, unsigned frames, float** out) {
  const unsigned channels = std::min<unsigned>(numChannels, static_cast<unsigned>(delay.size()));
  const float ceiling = levelGain;
  for (unsigned n = 0; n < frames; ++n) {
    float peak = 0.0f;
    for (unsigned c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(in[c][n]));
    required[ringPos] = peak > ceiling ? (peak > 0.0f ? ceiling / peak : 0.0f) : 1.0f;
    // The slot about to be overwritten holds the frame leaving the delay.
    const unsigned oldest = ringPos + 1 == ringLength ? 0 : ringPos + 1;
    float target = 1.0f;
    for (float r : required) target = std::min(target, r);
    if (target < gain)
      gain = target;
    else
      gain += (target - gain) * releaseCoefficient;
    for (unsigned c = 0; c < channels; ++c) {
      const float x = in[c][n];
      float y = delay[c][oldest] * gain;
      delay[c][ringPos] = x;
      y = std::min(ceiling, std::max(-ceiling, y));
      out[c][n] = y;
    }
    ringPos = oldest;
  }
}

}  // namespace ZAV
}  // namespace Shared
}  // namespace DSP
