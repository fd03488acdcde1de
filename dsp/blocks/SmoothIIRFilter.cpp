/*
 * Filters a signal through a chain of second-order sections and changes coefficients by running
 * two sets side by side. SetCoefficients only queues a normalised set; Process seeds the active
 * pairs when they are empty and hands each sample to Tick, which takes the queued set once no fade
 * is running. Even indices of coefficients and state belong to the new set, odd ones to the old.
 * ProcessSettledChains replaces Tick outside a fade, copying the even entries into SIMD lanes and
 * the state back afterwards.
 */
#include "dsp/blocks/SmoothIIRFilter.h"

#include <algorithm>
#include <stdexcept>

#include "math/SimdCascade.h"

namespace DSP {

// fadeStep_ is the share of a 20 ms fade per sample, 1/960 at 48 kHz. Tick moves fadePos_ from -1
// to 1, so a change takes 1920 samples; a zero sampleRate gives a step of 1 instead of a division
// by zero.
SmoothIIRFilter::SmoothIIRFilter(unsigned order, const double* coefs, unsigned sections, float sampleRate)
    : order_(order),
      numSections_(sections),
      coefsPerSection_(2 * order + 2),
      numCoefs_(sections * (2 * order + 2)),
      fadeStep_(sampleRate == 0 ? 1.0 : 1.0 / (0.02 * sampleRate)),
      state_(8 * sections, 0.0) {
  if (order != 2) throw std::invalid_argument("SmoothIIRFilter runs second-order sections only");
  activeCoefs_.reserve(2 * numCoefs_);
  pendingCoefs_.reserve(numCoefs_);
  lastCoefs_.reserve(numCoefs_);
  SetCoefficients(coefs);
}

// A set queued during a fade waits for its end, and a later call replaces one still waiting, so
// only the latest is used.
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
    // Tick never reads a0, so the division has to happen here: b0 = 1 with a0 = 2 is stored as
    // 0.5. With a0 = 0 the values stay unscaled.
    for (unsigned i = 0; i < coefsPerSection_; ++i) out[i] = (a0 != 0) ? in[i] / a0 : in[i];
    if (a0 != 0) out[order_ + 1] = 1.0;
  }
  lastCoefs_ = pendingCoefs_;
}

double SmoothIIRFilter::Tick(double x) {
  // Waiting for fadePos_ to reach 1 keeps a running fade whole: the new set must be fully audible
  // before it moves to the old slots, or the output would jump.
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
  // Once the fade is over only the new set is heard and only it runs; the
  // old one's state is replaced with the next change.
  const bool faded = fadePos_ >= 1.0;
  double yNew = x, yOld = x;
  for (unsigned s = 0; s < numSections_; ++s) {
    const double* c = &activeCoefs_[2 * s * coefsPerSection_];
    double* st = &state_[8 * s];
    // c[2k] new, c[2k+1] old; order: b0 b1 b2 a0 a1 a2. st: x1 x2 y1 y2,
    // each a pair (new, old).
    const double inNew = yNew;
    yNew = (((c[2] * st[0] + c[4] * st[2]) - c[10] * st[6]) + c[0] * inNew) - c[8] * st[4];
    st[2] = st[0];
    st[0] = inNew;
    st[6] = st[4];
    st[4] = yNew;
    if (faded) continue;
    const double inOld = yOld;
    yOld = (((c[3] * st[1] + c[5] * st[3]) - c[11] * st[7]) + c[1] * inOld) - c[9] * st[5];
    st[3] = st[1];
    st[1] = inOld;
    st[7] = st[5];
    st[5] = yOld;
  }
  if (faded) return yNew;
  const double out = yOld + std::max(fadePos_, 0.0) * (yNew - yOld);
  fadePos_ = std::min(fadePos_ + fadeStep_, 1.0);
  return out;
}

void SmoothIIRFilter::Process(unsigned frames, double* data) {
  if (bypass) return;
  // After construction or Reset both halves get the queued set. It stays queued, so the first Tick
  // starts a fade between two equal sets from zero state, and the output is filtered from the
  // first sample.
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
  unsigned sections = 0;
  // Every check comes before the first write, so a false return leaves rows and states as they
  // were.
  for (unsigned b = 0; b < bands; ++b) {
    const SmoothIIRFilter* first = filters[size_t(b) * channels];
    for (unsigned c = 0; c < channels; ++c) {
      const SmoothIIRFilter* f = filters[size_t(b) * channels + c];
      if ((f == nullptr) != (first == nullptr)) return false;
      if (f && (!f->Settled() || f->numSections_ != first->numSections_)) return false;
    }
    if (first) sections += first->numSections_;
  }
  if (sections > kMaxSections) return false;
  if (sections == 0 || frames == 0) return true;

  static_assert(kMaxSections <= Simd::kMaxCascadeSections, "the kernel runs every chain");
  // The new set of each section, both channels of a pair side by side in
  // the kernel's lanes.
  Simd::CascadeLanes lanes;
  const unsigned vectors = (sections + 3) / 4;
  for (unsigned c0 = 0; c0 < channels; c0 += 2) {
    const unsigned pair = std::min(2u, channels - c0);
    // Lanes no section fills run on zeros.
    if (pair < 2 || sections % 4)
      for (unsigned v = 0; v < vectors; ++v) {
        std::fill(&lanes.taps[v][0][0], &lanes.taps[v][0][0] + 5 * 8, 0.0);
        std::fill(&lanes.state[v][0][0], &lanes.state[v][0][0] + 4 * 8, 0.0);
      }
    // The places Simd::CascadePlace gives, in turn.
    const auto visit = [&](auto&& each) {
      // Sections fill the vectors first, then step to the next lane pair: six sections need two
      // vectors, and section 5 lands in vector 1, lanes 4 and 5.
      unsigned v = 0, lane = 0;
      for (unsigned b = 0; b < bands; ++b) {
        if (!filters[size_t(b) * channels]) continue;
        const unsigned count = filters[size_t(b) * channels]->numSections_;
        for (unsigned k = 0; k < count; ++k) {
          for (unsigned c = 0; c < pair; ++c) each(*filters[size_t(b) * channels + c0 + c], k, v, lane + c);
          if (++v == vectors) {
            v = 0;
            lane += 2;
          }
        }
      }
    };
    visit([&](const SmoothIIRFilter& f, unsigned k, unsigned v, unsigned lane) {
      const double* t = &f.activeCoefs_[2 * k * f.coefsPerSection_];
      const double* st = &f.state_[8 * k];
      lanes.taps[v][0][lane] = t[0];
      lanes.taps[v][1][lane] = t[2];
      lanes.taps[v][2][lane] = t[4];
      lanes.taps[v][3][lane] = t[8];
      lanes.taps[v][4][lane] = t[10];
      for (unsigned q = 0; q < 4; ++q) lanes.state[v][q][lane] = st[2 * q];
    });
    Simd::StereoCascade(lanes, int(sections), rows[c0], pair > 1 ? rows[c0 + 1] : nullptr, int(frames));
    visit([&](SmoothIIRFilter& f, unsigned k, unsigned v, unsigned lane) {
      // Only the even entries return; the odd ones stay stale until Tick overwrites them at the
      // next change.
      double* st = &f.state_[8 * k];
      for (unsigned q = 0; q < 4; ++q) st[2 * q] = lanes.state[v][q][lane];
    });
  }
  return true;
}

// A waiting set outranks the active one; without one the active set is queued again, so the
// coefficients outlive the clearing.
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
