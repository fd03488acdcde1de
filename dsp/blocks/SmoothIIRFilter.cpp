#include "dsp/blocks/SmoothIIRFilter.h"

#include <algorithm>
#include <stdexcept>

#include "math/SimdIir.h"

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

bool SmoothIIRFilter::ProcessSettledChains(SmoothIIRFilter* const* filters, unsigned bands, unsigned channels,
                                           unsigned frames, float* const* rows) {
  constexpr unsigned kMaxSections = 64;
  // Settled and in step: a band is used on every channel or on none.
  for (unsigned b = 0; b < bands; ++b) {
    const SmoothIIRFilter* first = filters[size_t(b) * channels];
    for (unsigned c = 0; c < channels; ++c) {
      const SmoothIIRFilter* f = filters[size_t(b) * channels + c];
      if ((f == nullptr) != (first == nullptr)) return false;
      if (f && (!f->Settled() || f->numSections_ != first->numSections_)) return false;
    }
  }
  unsigned sections = 0;
  for (unsigned b = 0; b < bands; ++b)
    if (const SmoothIIRFilter* f = filters[size_t(b) * channels]) sections += f->numSections_;
  if (sections > kMaxSections) return false;
  if (sections == 0 || frames == 0) return true;

  double taps[kMaxSections * 20];
  double histories[kMaxSections * 8];
  unsigned char endsBand[kMaxSections];
  for (unsigned c0 = 0; c0 < channels; c0 += 2) {
    const unsigned pair = std::min(2u, channels - c0);
    std::fill(taps, taps + 20 * sections, 0.0);
    std::fill(histories, histories + 8 * sections, 0.0);
    unsigned s = 0;
    for (unsigned b = 0; b < bands; ++b) {
      if (!filters[size_t(b) * channels]) continue;
      const unsigned count = filters[size_t(b) * channels]->numSections_;
      for (unsigned k = 0; k < count; ++k, ++s) {
        endsBand[s] = k + 1 == count;
        for (unsigned c = 0; c < pair; ++c) {
          const SmoothIIRFilter& f = *filters[size_t(b) * channels + c0 + c];
          const double* t = &f.activeCoefs_[2 * k * f.coefsPerSection_];
          const double* st = &f.state_[4 * k];
          // Lanes: new then old coefficient set of each channel.
          for (unsigned set = 0; set < 2; ++set) {
            const unsigned lane = 2 * c + set;
            taps[20 * s + 0 + lane] = t[0 + set];
            taps[20 * s + 4 + lane] = t[2 + set];
            taps[20 * s + 8 + lane] = t[4 + set];
            taps[20 * s + 12 + lane] = t[8 + set];
            taps[20 * s + 16 + lane] = t[10 + set];
            histories[8 * s + lane] = st[0 + set];
            histories[8 * s + 4 + lane] = st[2 + set];
          }
        }
      }
    }
    Simd::CrossfadedLanes(taps, histories, endsBand, int(sections), rows[c0], pair > 1 ? rows[c0 + 1] : nullptr,
                          int(frames));
    s = 0;
    for (unsigned b = 0; b < bands; ++b) {
      if (!filters[size_t(b) * channels]) continue;
      const unsigned count = filters[size_t(b) * channels]->numSections_;
      for (unsigned k = 0; k < count; ++k, ++s)
        for (unsigned c = 0; c < pair; ++c) {
          SmoothIIRFilter& f = *filters[size_t(b) * channels + c0 + c];
          double* st = &f.state_[4 * k];
          for (unsigned set = 0; set < 2; ++set) {
            st[0 + set] = histories[8 * s + 2 * c + set];
            st[2 + set] = histories[8 * s + 4 + 2 * c + set];
          }
        }
    }
  }
  return true;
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
