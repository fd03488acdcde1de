/*
 * Filters a signal through one biquad cascade per channel, with coefficients designed from mode,
 * slope, frequencies and thrust. The constructor builds a set of cascades for each section count
 * the modes can need, so later changes choose among existing sets. Setters store their value and
 * call Update, which copies a handed-over design or computes one, and loadCascades then writes it
 * to the set of matching size. Process picks its set from the current mode and slope, so the
 * WithoutUpdate setters need an Update afterwards to bring in fitting coefficients.
 */
#include "dsp/modules/SidechainFilter.h"

#include <algorithm>

#include "dsp/blocks/ButterworthCascade.h"

namespace DSP {
namespace Dynamics {

namespace {
const unsigned kOrders[4] = {1, 2, 4, 8};
// Must stay equal to (order + 1) / 2 for the same index of kOrders: orders 1, 2, 4 and 8 give 1,
// 1, 2 and 4. Design sizes its output from this table, while Butterworth writes by the order.
const unsigned kFlatSections[4] = {1, 1, 2, 4};
const double kShelfSlope = 0.31130433;

// Keeps a slope usable as an index into the two tables above.
int ClampSlope(int slope) { return std::min(3, std::max(0, slope)); }

void Store(double* out, const BiquadCoeffs& k) {
  out[0] = k.b0;
  out[1] = k.b1;
  out[2] = k.b2;
  out[3] = k.a0;
  out[4] = k.a1;
  out[5] = k.a2;
}

// Butterworth sections without the designer's temporary arrays.
void Butterworth(IIRDesign& design, bool highpass, unsigned order, double fc, double* out) {
  // Four sections are enough for order 8, the highest in kOrders.
  AnalogBiquadCoeffs analog[4];
  if (highpass)
    ButterworthHighPassSections(order, analog, fc);
  else
    ButterworthLowPassSections(order, analog, fc);
  // Rounding up gives the single pole of an odd order a section of its own: order 1 yields 1.
  const unsigned sections = (order + 1) / 2;
  for (unsigned s = 0; s < sections; ++s) {
    BiquadCoeffs k;
    if (highpass)
      design.FitHighPassSection(k, analog[s], fc);
    else
      design.FitLowPassSection(k, analog[s], fc);
    Store(out + 6 * s, k);
  }
}
}  // namespace

SidechainFilter::SidechainFilter(unsigned channels, const std::shared_ptr<IIRDesignSet>& designs, float sampleRate)
    : channels_(channels) {
  // Reserves 48 values, while the largest design has 4 sections or 24 values, so later assignments
  // to this vector need no allocation.
  coefficients_.reserve(6 * MaxSections());
  design_ = AcquireDesign(0, designs, sampleRate);
  std::vector<double> identity(6 * 4, 0.0);
  // One block of four sections serves as the start for cascades of 1, 2 and 4 sections.
  for (unsigned s = 0; s < 4; ++s) SetIdentityCoefficients(&identity[6 * s], 2);
  for (int slope = 0; slope < 4; ++slope)
    for (int mode = kHighpass; mode <= kTilt; ++mode) {
      const unsigned n = SectionCount(mode, slope);
      // Modes with equal section counts share one set; high pass and low pass both use the set for
      // 1. Its memory may therefore come from another mode, which is why mode changes clear it.
      if (cascades_.count(n)) continue;
      auto& list = cascades_[n];
      for (unsigned c = 0; c < channels_; ++c) list.push_back(std::make_shared<IIRFilter>(2, identity.data(), n, 1, 1));
    }
  Update();
}

SidechainFilter::~SidechainFilter() = default;

std::unique_ptr<SidechainFilter::DesignHandle> SidechainFilter::AcquireDesign(
    int cache, const std::shared_ptr<IIRDesignSet>& designs, float sampleRate) {
  std::unique_ptr<DesignHandle> h(new DesignHandle());
  if (designs && cache == 0)
    h->owner = designs->GetDesign(sampleRate);
  else if (designs && cache == 1)
    h->owner = designs->GetSecondaryDesign(sampleRate);
  // Also covers a set that returned no designer, so owner is filled on each path and the plain
  // pointer below stays valid as long as the handle.
  if (!h->owner) h->owner = std::make_shared<IIRDesign>(sampleRate);
  h->design = h->owner.get();
  return h;
}

unsigned SidechainFilter::SectionCount(int mode, int slope) {
  switch (mode) {
    case kHighpass:
    case kLowpass:
      return 1;
    case kHighpassFlat:
    case kLowpassFlat:
      return kFlatSections[ClampSlope(slope)];
    case kHighpassLowpass:
    case kTilt:
      return 2;
    default:
      return 0;
  }
}

size_t SidechainFilter::Design(std::vector<double>& out, const DesignHandle& handle, int mode, int slope, double hpf,
                               double hpfQ, double lpf, double lpfQ, double thrust) {
  const unsigned sections = SectionCount(mode, slope);
  // Slope affects the size in the flat modes alone. kNone gives zero sections and leaves the
  // output empty.
  out.assign(size_t(sections) * 6, 0.0);
  if (sections == 0 || !handle.design) return out.size();
  IIRDesign& d = *handle.design;
  BiquadCoeffs k;
  switch (mode) {
    case kHighpass:
      d.DesignHighPass(k, hpf, hpfQ);
      Store(out.data(), k);
      break;
    case kHighpassFlat:
      Butterworth(d, true, kOrders[ClampSlope(slope)], hpf, out.data());
      break;
    case kLowpass:
      d.DesignLowPass(k, lpf, lpfQ);
      Store(out.data(), k);
      break;
    case kLowpassFlat:
      Butterworth(d, false, kOrders[ClampSlope(slope)], lpf, out.data());
      break;
    case kHighpassLowpass:
      d.DesignHighPass(k, hpf, hpfQ);
      Store(out.data(), k);
      d.DesignLowPass(k, lpf, lpfQ);
      Store(out.data() + 6, k);
      break;
    case kTilt: {
      // Thrust is a percentage that moves both shelves inwards: 0 puts them at 20 and 20000 Hz, 50
      // at 110 and 16000 Hz, 100 at 200 and 12000 Hz.
      const double t = thrust / 100.0;
      d.DesignLowShelf(k, 20.0 + 180.0 * t, -12.0, kShelfSlope);
      Store(out.data(), k);
      d.DesignShelf(k, 20000.0 - 8000.0 * t, 12.0, kShelfSlope);
      Store(out.data() + 6, k);
      break;
    }
    default:
      break;
  }
  return out.size();
}

void SidechainFilter::clearCascades(int mode, int slope) {
  // kNone has no sections of its own and is mapped to the one-section set, as in CurrentCascades.
  const unsigned n = SectionCount(mode == kNone ? int(kHighpass) : mode, slope);
  auto it = cascades_.find(n);
  if (it != cascades_.end())
    for (auto& f : it->second) f->Reset();
}

void SidechainFilter::SetModeWithoutUpdate(int mode) {
  mode = std::min(int(kTilt), std::max(int(kNone), mode));
  // Setting the same mode again keeps the filter memory, so repeated calls do not disturb the
  // running signal.
  if (mode == mode_) return;
  mode_ = mode;
  // Runs after mode_ is stored, so the set being entered is cleared, not the one being left.
  clearCascades(mode_, slope_);
}

void SidechainFilter::SetSlopeWithoutUpdate(int slope) {
  slope = ClampSlope(slope);
  if (slope == slope_) return;
  slope_ = slope;
  clearCascades(mode_, slope_);
}

void SidechainFilter::SetMode(int mode, Coefficients c) {
  SetModeWithoutUpdate(mode);
  Update(c);
}

void SidechainFilter::SetSlope(int slope, Coefficients c) {
  SetSlopeWithoutUpdate(slope);
  Update(c);
}

void SidechainFilter::SetHighpass(Optional frequency, Optional q, Coefficients c) {
  // An absent value keeps the earlier one, so a caller can change the frequency or the Q alone.
  if (frequency.present) hpf_ = frequency.value;
  if (q.present) hpfQ_ = q.value;
  Update(c);
}

void SidechainFilter::SetLowpass(Optional frequency, Optional q, Coefficients c) {
  if (frequency.present) lpf_ = frequency.value;
  if (q.present) lpfQ_ = q.value;
  Update(c);
}

void SidechainFilter::SetHighpassFrequency(Optional frequency, Coefficients c) {
  if (frequency.present) hpf_ = frequency.value;
  Update(c);
}

void SidechainFilter::SetLowpassFrequency(Optional frequency, Coefficients c) {
  if (frequency.present) lpf_ = frequency.value;
  Update(c);
}

void SidechainFilter::SetThrust(float thrust, Coefficients c) {
  thrust_ = thrust;
  Update(c);
}

void SidechainFilter::SetAll(Optional mode, Optional slope, Optional highpassFrequency, Optional thrust,
                             Coefficients c) {
  // Everything is stored before the one Update, so a joint change costs a single design.
  if (mode.present) SetModeWithoutUpdate(int(mode.value));
  if (slope.present) SetSlopeWithoutUpdate(int(slope.value));
  if (highpassFrequency.present) hpf_ = highpassFrequency.value;
  if (thrust.present) thrust_ = thrust.value;
  Update(c);
}

void SidechainFilter::Update(Coefficients c) {
  const unsigned sections = SectionCount(mode_, slope_);
  // A handed-over design is used only when it holds the current section count.
  if (c.count != 0 && c.data && c.count >= size_t(sections) * 6) {
    // Extra values are ignored: of 24 offered to a two-section mode the first 12 are taken. Too
    // few, as 6 for that mode, lead to a fresh design.
    coefficients_.assign(c.data, c.data + size_t(sections) * 6);
  } else {
    Design(coefficients_, *design_, mode_, slope_, hpf_, hpfQ_, lpf_, lpfQ_, thrust_);
  }
  loadCascades();
}

void SidechainFilter::loadCascades() {
  if (mode_ == kNone || coefficients_.empty()) return;
  // The set is found by the size of the design, not by the mode: 12 values load the two-section
  // cascades.
  auto it = cascades_.find(unsigned(coefficients_.size() / 6));
  if (it == cascades_.end()) return;
  for (auto& f : it->second) f->SetCoefficients(coefficients_.data(), true);
}

// Designs for the given mode without changing mode_. Process still follows mode_, so the result is
// heard only if that mode uses the same section count; under kNone nothing is loaded.
// GetCoefficients returns this design until the next one replaces it.
void SidechainFilter::applySingle(Coefficients c, int mode, unsigned sections) {
  if (c.count != 0 && c.data && c.count >= size_t(sections) * 6)
    coefficients_.assign(c.data, c.data + size_t(sections) * 6);
  else
    Design(coefficients_, *design_, mode, slope_, hpf_, hpfQ_, lpf_, lpfQ_, thrust_);
  loadCascades();
}

void SidechainFilter::ApplyHighpass(Coefficients c) { applySingle(c, kHighpass, 1); }
void SidechainFilter::ApplyLowpass(Coefficients c) { applySingle(c, kLowpass, 1); }
void SidechainFilter::ApplyTilt(Coefficients c) { applySingle(c, kTilt, 2); }

std::vector<std::shared_ptr<IIRFilter>>* SidechainFilter::CurrentCascades() {
  auto it = cascades_.find(SectionCount(mode_ == kNone ? int(kHighpass) : mode_, slope_));
  return it == cascades_.end() ? nullptr : &it->second;
}

void SidechainFilter::Process(unsigned frames, const float* const* in, float* const* out) {
  if (frames == 0) return;
  if (mode_ == kNone) {
    for (unsigned c = 0; c < channels_; ++c)
      if (in[c] != out[c]) std::copy(in[c], in[c] + frames, out[c]);
    return;
  }
  auto* list = CurrentCascades();
  if (!list) return;
  for (unsigned c = 0; c < channels_ && c < list->size(); ++c) (*list)[c]->Process(frames, in[c], out[c]);
}

void SidechainFilter::Reset() {
  // Clears the sets of each section count, while ResetCurrent clears just the one in use.
  for (auto& entry : cascades_)
    for (auto& f : entry.second) f->Reset();
}

void SidechainFilter::ResetCurrent() {
  if (auto* list = CurrentCascades())
    for (auto& f : *list) f->Reset();
}

}  // namespace Dynamics
}  // namespace DSP
