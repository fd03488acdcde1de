/*
 * Applies phase rotation to each channel through its own second-order filter, then, for
 * two-channel layouts, swap, polarity and mono sum in that fixed order. The parameters are bound
 * to member flags that ProcessDSP tests on each block, while a change of the rotation amount goes
 * through OnAmount, which loads one section into the filters. Filters and scratch memory are set
 * up in the constructor, so a block is worked on in place.
 */
#include "dsp/modules/ChannelOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP {
namespace ChannelOps {

namespace {
const double kIdentity[6] = {1, 0, 0, 1, 0, 0};
}

ChannelOps::ChannelOps(ElementHost* host, ChannelConfig config, float sampleRate)
    : ElementDispatcher(host, String("ChannelOps"), config, 0, 0, sampleRate, 1) {
  const unsigned channels = GetNumChannels();
  const unsigned maxBlock = GetMaxBlockSize();
  for (unsigned c = 0; c < channels; ++c) {
    filters_.push_back(std::make_shared<IIRFilter>(2, kIdentity, 1, 1));
    filters_.back()->ReserveScratch(maxBlock);
  }
  scratch_.assign(maxBlock, 0.0f);
  registerFloatParam(kRotationAmount, String("Phase Rotation Amount"), {0.0f, 100.0f}, 0.0f, &amount_,
                     [this](float v) { OnAmount(v); });
  registerBoolParam(kMono, String("Mono"), false, &mono_);
  registerBoolParam(kSwap, String("Switch L/R"), false, &swap_);
  registerBoolParam(kInvertL, String("Invert L"), false, &invertL_);
  registerBoolParam(kInvertR, String("Invert R"), false, &invertR_);
  registerBoolParam(kRotatePhase, String("Rotate Phase"), false, &rotate_);
  finishParamRegistration();
  OnAmount(amount_);
}

ChannelOps::~ChannelOps() = default;

// The numerator is the denominator reversed, so the magnitude is 1 at every frequency and only the
// phase moves. The pole radius is r: amount 50 gives 0.9 * 0.25 = 0.225 and amount 100 gives 0.9,
// inside the unit circle.
void ChannelOps::AllpassSection(float p, float sampleRate, double out[6]) {
  const double s = p * 0.01;
  const double r = 0.9 * s * s;
  const double c = double(std::cos(float(628.3185307179587 / double(sampleRate))));
  out[0] = r * r;
  out[1] = -2.0 * r * c;
  out[2] = 1.0;
  out[3] = 1.0;
  out[4] = -2.0 * r * c;
  out[5] = r * r;
}

void ChannelOps::OnAmount(float amount) {
  double section[6];
  // The formula at 0 would give b = 0 0 1 and a = 1 0 0, a delay of two samples, so zero selects
  // the identity.
  if (amount == 0.0f)
    std::copy(kIdentity, kIdentity + 6, section);
  else
    AllpassSection(amount, GetSampleRate(), section);
  for (auto& f : filters_) f->SetCoefficients(section, true);
}

void ChannelOps::ResetDSP() {
  for (auto& f : filters_) f->Reset();
}

void ChannelOps::ProcessDSP(unsigned frames, float** channels) {
  if (rotate_)
    for (size_t c = 0; c < filters_.size(); ++c) filters_[c]->ProcessInPlace(frames, channels[c]);
  if (GetNumChannels() != 2) return;
  float* L = channels[0];
  float* R = channels[1];
  if (swap_) {
    // Swapped in scratch-sized pieces: a longer block never allocates.
    const size_t chunk = std::max<size_t>(scratch_.size(), 1);
    if (scratch_.empty()) {
      for (unsigned i = 0; i < frames; ++i) std::swap(L[i], R[i]);
    } else {
      for (unsigned pos = 0; pos < frames; pos += unsigned(chunk)) {
        const size_t n = std::min<size_t>(chunk, frames - pos);
        std::memcpy(scratch_.data(), L + pos, n * sizeof(float));
        std::memcpy(L + pos, R + pos, n * sizeof(float));
        std::memcpy(R + pos, scratch_.data(), n * sizeof(float));
      }
    }
  }
  // Inversion follows the swap, so it acts on the output side, not on the input channel of that
  // name.
  if (invertL_)
    for (unsigned i = 0; i < frames; ++i) L[i] = -L[i];
  if (invertR_)
    for (unsigned i = 0; i < frames; ++i) R[i] = -R[i];
  // Summed after inversion: with R inverted, L = 0.5 and R = 0.3 give 0.1 on both sides, half the
  // difference.
  if (mono_)
    for (unsigned i = 0; i < frames; ++i) R[i] = L[i] = (L[i] + R[i]) * 0.5f;
}

}  // namespace ChannelOps
}  // namespace DSP
