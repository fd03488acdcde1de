/*
 * Runs one coefficient set over several channels through per-channel IPP states, and computes the
 * response of such a set. The constructor allocates the states, SetCoefficients puts new taps into
 * them, and processing advances their delay lines, so consecutive blocks continue one stream.
 * Float blocks of biquad cascades within the kernel's section limit run as SIMD lanes; other float
 * blocks go through IPP, widened by way of scratch_ when the states are double. If the constructor
 * rejects its arguments the states stay null, which HasStates reports to the processing calls. The
 * Cascade functions need no filter, just a coefficient array.
 */
#include "dsp/blocks/IIRFilter.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "math/SimdIir.h"

namespace DSP {

namespace {
using cd = std::complex<double>;

// Up to 16 lanes per kernel call: one row of lane records on the stack.
constexpr unsigned kLanesPerCall = 16;

// The lane borrows the state's own taps and delay memory, so lane runs and IPP calls on one state
// carry on from each other. It is valid only while the state lives.
Simd::BiquadLane Lane(IPP::IIRState_Double* st, const float* in, float* out) {
  return Simd::BiquadLane{st->taps.data(), st->delay.data(), in, out};
}
Simd::BiquadLaneFloat Lane(IPP::IIRState_Float* st, const float* in, float* out) {
  return Simd::BiquadLaneFloat{st->taps.data(), st->delay.data(), in, out};
}
}  // namespace

// floatCoefficients_ takes its size from coefficients_, so the latter must stay declared first in
// the class.
IIRFilter::IIRFilter(unsigned order, const double* coefficients, unsigned sections, unsigned channels, int stateKind)
    : singlePrecision_(stateKind == 1),
      order_(order),
      sections_(sections),
      channels_(channels),
      coefficients_(static_cast<size_t>(sections) * (order + 1) * 2, 0.0),
      floatCoefficients_(coefficients_.size(), 0.0f) {
  if (singlePrecision_)
    floatStates_.assign(channels, nullptr);
  else
    doubleStates_.assign(channels, nullptr);
  // Cascades are limited to biquads: more than one section requires order 2. On this return the
  // state vectors hold null pointers, so ProcessSample passes its input through and the block
  // calls leave their outputs unwritten.
  if (order < 1 || channels < 1 || sections < 1 || !(sections < 2 || order == 2)) return;
  if (coefficients)
    std::copy(coefficients, coefficients + coefficients_.size(), coefficients_.begin());
  else
    WriteIdentity();
  for (unsigned c = 0; c < channels; ++c) {
    if (singlePrecision_) {
      std::transform(coefficients_.begin(), coefficients_.end(), floatCoefficients_.begin(),
                     [](double v) { return static_cast<float>(v); });
      if (sections == 1)
        IPP::IIRInitAlloc_32f(&floatStates_[c], floatCoefficients_.data(), order, nullptr);
      else
        IPP::IIRInitAlloc_BiQuad_32f(&floatStates_[c], floatCoefficients_.data(), sections, nullptr);
    } else if (sections == 1) {
      IPP::IIRInitAlloc_64f(&doubleStates_[c], coefficients_.data(), order, nullptr);
    } else {
      IPP::IIRInitAlloc_BiQuad_64f(&doubleStates_[c], coefficients_.data(), sections, nullptr);
    }
  }
  // Takes the full scratch size up front, so that processing does not allocate.
  ReserveScratch(256);
}

IIRFilter::~IIRFilter() {
  for (auto* s : doubleStates_) IPP::IIRFree_64f(s);
  for (auto* s : floatStates_) IPP::IIRFree_32f(s);
}

// Sets b0 and a0 of each section to 1 and the rest to 0. For order 2 a section has six values, and
// these are entries 0 and 3.
void IIRFilter::WriteIdentity() {
  std::fill(coefficients_.begin(), coefficients_.end(), 0.0);
  const size_t per = 2 * (order_ + 1);
  for (unsigned s = 0; s < sections_; ++s) {
    coefficients_[s * per] = 1.0;
    coefficients_[s * per + order_ + 1] = 1.0;
  }
}

// A null pointer means identity; otherwise the array must hold sections * 2 * (order + 1) values.
// With keepState the delay lines survive, so the signal runs on through the change of taps;
// without it the filter restarts from silence.
void IIRFilter::SetCoefficients(const double* coefficients, bool keepState) {
  if (!HasStates()) return;
  if (coefficients)
    std::copy(coefficients, coefficients + coefficients_.size(), coefficients_.begin());
  else
    WriteIdentity();
  const size_t per = 2 * (order_ + 1);
  for (unsigned s = 0; s < sections_; ++s) {
    double* sec = &coefficients_[s * per];
    // Copied before the loop, because the loop also divides a0 itself and the later entries still
    // need the old value. A zero a0 leaves the section undivided.
    const double a0 = sec[order_ + 1];
    if (a0 != 0)
      for (size_t i = 0; i < per; ++i) sec[i] /= a0;
  }
  if (singlePrecision_) {
    std::transform(coefficients_.begin(), coefficients_.end(), floatCoefficients_.begin(),
                   [](double v) { return static_cast<float>(v); });
    for (auto* st : floatStates_) {
      IPP::IIRSetTaps_32f(st, floatCoefficients_.data());
      if (!keepState) IPP::IIRSetDlyLine_32f(st, nullptr);
    }
  } else {
    for (auto* st : doubleStates_) {
      IPP::IIRSetTaps_64f(st, coefficients_.data());
      if (!keepState) IPP::IIRSetDlyLine_64f(st, nullptr);
    }
  }
}

void IIRFilter::Reset() {
  if (!HasStates()) return;
  for (auto* st : floatStates_) IPP::IIRSetDlyLine_32f(st, nullptr);
  for (auto* st : doubleStates_) IPP::IIRSetDlyLine_64f(st, nullptr);
}

// Copies only when out already has the exact size; otherwise out stays untouched and the caller
// gets no signal.
void IIRFilter::GetCoefficients(std::vector<double>& out) const {
  if (out.size() == coefficients_.size()) std::copy(coefficients_.begin(), coefficients_.end(), out.begin());
}

void IIRFilter::CopyCoefficients(double* out) const { std::copy(coefficients_.begin(), coefficients_.end(), out); }

void IIRFilter::SetIdentity() { WriteIdentity(); }

// Clamps the size to 16 to 256 samples: a request for 10 gives 16 and one for 4096 gives 256.
// Longer blocks are cut into chunks by FilterFloatThroughDouble. It allocates, so call it outside
// processing.
void IIRFilter::ReserveScratch(unsigned frames) {
  std::vector<double> next(std::max(kMinScratch, std::min(frames, 256u)), 0.0);
  std::copy(scratch_.begin(), scratch_.begin() + std::min(scratch_.size(), next.size()), next.begin());
  scratch_.swap(next);
  scratch_.shrink_to_fit();
}

// Works in chunks of the scratch size; 600 samples with 256 of scratch run as 256, 256 and 88. The
// state carries over between chunks, so the cuts do not show in the output. A chunk is read
// completely before it is written, so in and out may be the same buffer.
void IIRFilter::FilterFloatThroughDouble(unsigned channel, unsigned n, const float* in, float* out) {
  const unsigned chunk = std::min<unsigned>(n, static_cast<unsigned>(scratch_.size()));
  IPP::IIRState_Double* st = doubleStates_[channel];
  for (unsigned done = 0; done < n; done += chunk) {
    const unsigned m = std::min(chunk, n - done);
    for (unsigned i = 0; i < m; ++i) scratch_[i] = in[done + i];
    IPP::IIR_64f_I(m, scratch_.data(), st);
    for (unsigned i = 0; i < m; ++i) out[done + i] = static_cast<float>(scratch_[i]);
  }
}

// Uses the state of channel 0 and advances it by one sample, as a block of length one would.
float IIRFilter::ProcessSample(float x) {
  if (!HasStates()) return x;
  if (singlePrecision_) return IPP::IIROne_32f(floatStates_[0], x);
  return static_cast<float>(IPP::IIROne_64f(doubleStates_[0], 0.0 + x));
}

// A single-precision filter has no double states, so here it returns the input unfiltered.
double IIRFilter::ProcessSample(double x) {
  if (!HasStates() || singlePrecision_) return x;
  return IPP::IIROne_64f(doubleStates_[0], x);
}

// Filters channel 0 only; ProcessChannels covers the others.
void IIRFilter::Process(unsigned n, const float* in, float* out) {
  if (!HasStates() || n == 0) return;
  if (RunsAsLanes()) {
    // One lane still runs the sections sample by sample, which lets them
    // overlap.
    if (singlePrecision_) {
      Simd::BiquadLaneFloat lane = Lane(floatStates_[0], in, out);
      Simd::BiquadLanes(&lane, 1, int(sections_), int(n));
    } else {
      Simd::BiquadLane lane = Lane(doubleStates_[0], in, out);
      Simd::BiquadLanes(&lane, 1, int(sections_), int(n));
    }
    return;
  }
  if (singlePrecision_)
    IPP::IIR_32f(n, in, out, floatStates_[0]);
  else
    FilterFloatThroughDouble(0, n, in, out);
}

// With single-precision states this returns without writing out, so callers must not read out as
// filtered then.
void IIRFilter::Process(unsigned n, const double* in, double* out) {
  if (!HasStates() || singlePrecision_ || n == 0) return;
  IPP::IIR_64f(n, in, out, doubleStates_[0]);
}

void IIRFilter::ProcessInPlace(unsigned n, float* buffer) { Process(n, buffer, buffer); }

void IIRFilter::ProcessInPlace(unsigned n, double* buffer) {
  if (!HasStates() || singlePrecision_ || n == 0) return;
  IPP::IIR_64f_I(n, buffer, doubleStates_[0]);
}

// A single section of order 2 counts as well. Other orders and cascades longer than the kernel's
// limit take the IPP path.
bool IIRFilter::RunsAsLanes() const {
  return HasStates() && order_ == 2 && sections_ <= unsigned(Simd::kMaxLaneSections);
}

// Null filters are skipped and their output rows stay as they were. Filters that cannot run as
// lanes are processed at once, ahead of lanes already gathered, so the work does not follow list
// order; that is why no filter may read a row another one writes.
void IIRFilter::ProcessSideBySide(IIRFilter* const* filters, unsigned count, unsigned n, const float* const* in,
                                  float* const* out) {
  if (n == 0) return;
  // Double- and single-precision cascades each gather into their own lanes.
  Simd::BiquadLane lanes[kLanesPerCall];
  Simd::BiquadLaneFloat floatLanes[kLanesPerCall];
  unsigned used = 0, usedFloat = 0, sections = 0, floatSections = 0;
  // Reads the section count at the time of the call, so the loop must flush before it stores the
  // count of the next filter.
  const auto flush = [&] {
    if (used) Simd::BiquadLanes(lanes, int(used), int(sections), int(n));
    used = 0;
  };
  const auto flushFloat = [&] {
    if (usedFloat) Simd::BiquadLanes(floatLanes, int(usedFloat), int(floatSections), int(n));
    usedFloat = 0;
  };
  for (unsigned k = 0; k < count; ++k) {
    IIRFilter* f = filters[k];
    if (!f) continue;
    if (!f->RunsAsLanes() || f->channels_ != 1) {
      f->Process(n, in[k], out[k]);
    } else if (f->singlePrecision_) {
      if (usedFloat && (f->sections_ != floatSections || usedFloat == kLanesPerCall)) flushFloat();
      floatSections = f->sections_;
      floatLanes[usedFloat++] = Lane(f->floatStates_[0], in[k], out[k]);
    } else {
      // The lanes of one kernel call share a section count. Filters with 2, 2 and 3 sections give
      // a call with two lanes and then one with a single lane; 20 equal filters give 16 and 4.
      // Neighbours with equal counts therefore pack best.
      if (used && (f->sections_ != sections || used == kLanesPerCall)) flush();
      sections = f->sections_;
      lanes[used++] = Lane(f->doubleStates_[0], in[k], out[k]);
    }
  }
  // Runs what is left over, since the loop flushes only when a batch is full or the section count
  // changes.
  flush();
  flushFloat();
}

// The channels share one section count, so they can be split by number alone: 20 channels run as
// 16 and then 4.
void IIRFilter::ProcessChannels(unsigned n, float** in, float** out) {
  if (!HasStates() || n == 0) return;
  if (RunsAsLanes()) {
    Simd::BiquadLane lanes[kLanesPerCall];
    Simd::BiquadLaneFloat floatLanes[kLanesPerCall];
    for (unsigned c0 = 0; c0 < channels_; c0 += kLanesPerCall) {
      const unsigned k = std::min(kLanesPerCall, channels_ - c0);
      if (singlePrecision_) {
        for (unsigned c = 0; c < k; ++c) floatLanes[c] = Lane(floatStates_[c0 + c], in[c0 + c], out[c0 + c]);
        Simd::BiquadLanes(floatLanes, int(k), int(sections_), int(n));
      } else {
        for (unsigned c = 0; c < k; ++c) lanes[c] = Lane(doubleStates_[c0 + c], in[c0 + c], out[c0 + c]);
        Simd::BiquadLanes(lanes, int(k), int(sections_), int(n));
      }
    }
    return;
  }
  for (unsigned c = 0; c < channels_; ++c) {
    if (singlePrecision_)
      IPP::IIR_32f(n, in[c], out[c], floatStates_[c]);
    else
      FilterFloatThroughDouble(c, n, in[c], out[c]);
  }
}

void IIRFilter::ProcessChannels(unsigned n, double** in, double** out) {
  if (!HasStates() || singlePrecision_ || n == 0) return;
  for (unsigned c = 0; c < channels_; ++c) IPP::IIR_64f(n, in[c], out[c], doubleStates_[c]);
}

void IIRFilter::ProcessChannelsInPlace(unsigned n, float** buffers) { ProcessChannels(n, buffers, buffers); }

float IIRFilter::MagnitudeAt(float w) const { return CascadeMagnitude(coefficients_.data(), order_, sections_, w); }
float IIRFilter::GroupDelayAt(float w) const { return CascadeGroupDelay(coefficients_.data(), order_, sections_, w); }

namespace {

// Gives e^(jw), where a transfer function in powers of 1/z would use e^(-jw). With real
// coefficients the ratio is then the complex conjugate of the response, which leaves magnitude
// unchanged and flips the sign of the phase. A non-finite w yields NaN, which carries through to
// the result.
cd UnitPoint(double w) {
  if (!std::isfinite(w)) return cd(NAN, NAN);
  double c = std::cos(w), s = std::sin(w);
  if (std::isnan(c)) c = 0;
  if (std::isnan(s)) s = 0;
  return cd(c, s);
}

// N(z) / D(z) of one section with ascending powers of z.
cd SectionRatio(const double* sec, unsigned order, cd z) {
  cd num = 0, den = 0, zk = 1;
  for (unsigned k = 0; k <= order; ++k) {
    num += sec[k] * zk;
    den += sec[order + 1 + k] * zk;
    zk *= z;
  }
  return num / den;
}

// j-th derivative over j! of p_0 + p_1 z + ... + p_order z^order.
cd ScaledDerivative(const double* p, unsigned order, unsigned j, cd z) {
  cd sum = 0, zk = 1;
  double binomial = 1;  // C(k, j)
  for (unsigned k = j; k <= order; ++k) {
    sum += p[k] * binomial * zk;
    zk *= z;
    // Steps C(k, j) to C(k + 1, j); for j = 2 the factors run 1, 3, 6. The products stay whole
    // numbers, so the division is exact at small orders.
    binomial = binomial * (k + 1) / (k + 1 - j);
  }
  return sum;
}

// One polynomial's share of the group delay at z on the unit circle, in
// samples: Re(z p'(z) / p(z)). Where p vanishes at z, the root (of
// multiplicity m) is divided out: a root on the unit circle adds half a sample
// everywhere beside it, so the limit is m/2 plus the quotient's share.
double PolynomialDelay(const double* p, unsigned order, cd z) {
  for (unsigned m = 0; m <= order; ++m) {
    const cd value = ScaledDerivative(p, order, m, z);
    // An exact comparison: it finds a root at w = 0, where the cosine and sine are exact, while a
    // value merely near zero goes through the ordinary quotient.
    if (value == cd(0, 0)) continue;
    const cd next = m < order ? ScaledDerivative(p, order, m + 1, z) : cd(0, 0);
    // Near z the polynomial is h^m times (value + next * h + ...), so next / value is the
    // logarithmic derivative of what remains once the root is divided out. For p = 1 - z at z = 1,
    // m is 1 and next is 0, giving 0.5 samples.
    return 0.5 * m + std::real(z * next / value);
  }
  return 0;  // p is zero everywhere
}

}  // namespace

float CascadeMagnitude(const double* coefficients, unsigned order, unsigned sections, float w) {
  const cd z = UnitPoint(w);
  double m = 1.0;
  for (unsigned s = 0; s < sections; ++s) m *= std::abs(SectionRatio(coefficients + s * 2 * (order + 1), order, z));
  return static_cast<float>(m);
}

// Adds the angle of each section, each between -pi and pi, so the total of a cascade may leave
// that range. The sign is positive for a delay: a pure one-sample delay returns w for w between 0
// and pi.
float CascadePhase(const double* coefficients, unsigned order, unsigned sections, float w) {
  const cd z = UnitPoint(w);
  double p = 0;
  for (unsigned s = 0; s < sections; ++s) p += std::arg(SectionRatio(coefficients + s * 2 * (order + 1), order, z));
  return static_cast<float>(p);
}

// Zeros add delay and poles subtract it, in samples; a one-sample delay has the numerator z and
// returns 1.
float CascadeGroupDelay(const double* coefficients, unsigned order, unsigned sections, float w) {
  const cd z = UnitPoint(w);
  double d = 0;
  for (unsigned s = 0; s < sections; ++s) {
    const double* sec = coefficients + s * 2 * (order + 1);
    d += PolynomialDelay(sec, order, z) - PolynomialDelay(sec + order + 1, order, z);
  }
  return static_cast<float>(d);
}

// Computed for the given rate from fixed parameters, so no table tied to one sample rate is
// needed.
void KWeightingShelf(BiquadCoeffs& out, double sampleRate) { ComputeHighShelfBiquad(out, sampleRate, 1490, 2.02, 0.99); }
void KWeightingHighPass(BiquadCoeffs& out, double sampleRate) { ComputeHighPassBiquad(out, sampleRate, 38, 0.5); }

}  // namespace DSP
