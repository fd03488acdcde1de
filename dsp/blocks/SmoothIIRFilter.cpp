#include "dsp/blocks/SmoothIIRFilter.h"

#include <algorithm>
#include <stdexcept>

namespace DSP {

SmoothIIRFilter::SmoothIIRFilter(unsigned order, const double* coefs, unsigned sections, float sampleRate)
    : order_(order),
      numSections_(sections),
      coefsPerSection_(2 * order + 2),
      numCoefs_(sections * (2 * order + 2)),
      fadeStep_(sampleRate == 0 ? 1.0 : 1.0 / (0.02 * sampleRate)),
      state_(2 * order * sections, 0.0),
      sampleRate_(sampleRate) {
  if (order != 2) throw std::invalid_argument("SmoothIIRFilter runs second-order sections only");
  activeCoefs_.reserve(2 * numCoefs_);
  pendingCoefs_.reserve(numCoefs_);
  lastCoefs_.reserve(numCoefs_);
  SetCoefficients(coefs);
}

void SmoothIIRFilter::SetCoefficients(const double* coefs) {
  pendingCoefs_.assign(numCoefs_, 0.0);
  for (unsigned s = 0; s < numSections_; ++s) {
    double* out = &pendingCoefs_[s * coefsPerSection_];
    if (!coefs) {
      out[0] = 1.0;
      out[order_ + 1] = 1.0;
      continue;
    }
    const double* in = coefs + s * coefsPerSection_;
    const double a0 = in[order_ + 1];
    for (unsigned i = 0; i < coefsPerSection_; ++i) out[i] = (a0 != 0) ? in[i] / a0 : in[i];
    if (a0 != 0) out[order_ + 1] = 1.0;
  }
  lastCoefs_ = pendingCoefs_;
}

double SmoothIIRFilter::Tick(double x) {
  if (!pendingCoefs_.empty() && fadePos_ >= 1.0) {
    for (unsigned i = 0; i < numCoefs_; ++i) {
      activeCoefs_[2 * i + 1] = activeCoefs_[2 * i];
      activeCoefs_[2 * i] = pendingCoefs_[i];
    }
    for (size_t i = 0; i < state_.size(); i += 2) {
      state_[i + 1] = state_[i];
      state_[i] = 0.0;
    }
    fadePos_ = -1.0;
    pendingCoefs_.clear();
  }
  double yNew = x, yOld = x;
  for (unsigned s = 0; s < numSections_; ++s) {
    const double* c = &activeCoefs_[2 * s * coefsPerSection_];
    double* st = &state_[4 * s];
    // c[2k] new, c[2k+1] old; order: b0 b1 b2 a0 a1 a2.
    const double wNew = yNew - c[8] * st[0] - c[10] * st[2];
    const double wOld = yOld - c[9] * st[1] - c[11] * st[3];
    yNew = c[0] * wNew + c[2] * st[0] + c[4] * st[2];
    yOld = c[1] * wOld + c[3] * st[1] + c[5] * st[3];
    st[2] = st[0];
    st[3] = st[1];
    st[0] = wNew;
    st[1] = wOld;
  }
  const double out = yOld + std::max(fadePos_, 0.0) * (yNew - yOld);
  fadePos_ = std::min(fadePos_ + fadeStep_, 1.0);
  return out;
}

void SmoothIIRFilter::Process(unsigned frames, double* data) {
  if (bypass) return;
  if (activeCoefs_.empty()) {
    if (pendingCoefs_.empty()) return;
    activeCoefs_.resize(2 * numCoefs_);
    for (unsigned i = 0; i < numCoefs_; ++i) activeCoefs_[2 * i] = activeCoefs_[2 * i + 1] = pendingCoefs_[i];
  }
  for (unsigned i = 0; i < frames; ++i) data[i] = Tick(data[i]);
}

void SmoothIIRFilter::Reset() {
  if (!activeCoefs_.empty() && pendingCoefs_.empty()) {
    pendingCoefs_.resize(numCoefs_);
    for (unsigned i = 0; i < numCoefs_; ++i) pendingCoefs_[i] = activeCoefs_[2 * i];
  }
  activeCoefs_.clear();
  fadePos_ = 1.0;
  std::fill(state_.begin(), state_.end(), 0.0);
}

}  // namespace DSP
