#include <algorithm>
#include <cmath>

#include "dsp/blocks/ButterworthCascade.h"
#include "dsp/blocks/ToneControl.h"
#include "dsp/modules/FIREqualizer.h"
#include "dsp/modules/IIRBandDesign.h"

namespace DSP {
namespace Shared {
namespace EqualizerFIR {

namespace {

using namespace EqualizerIIR;

const float kBeta = 9.0f;
const float kMixedDisplayBeta = 18.0f;
const unsigned kClasses[kShapeCount] = {0, 3, 4, 1, 2, 1, 2, 1, 2, 1, 2, 3, 4, 0, 3, 4, 3, 4, 0, 0};

float SafeLog(float x) { return std::fabs(x) < 1e-36f ? -1e35f : std::log(x); }

float Normalised(float q, const Ranges& r) { return r.qMax == r.qMin ? 0.0f : (q - r.qMin) / (r.qMax - r.qMin); }

float DbToLinear(float dB) { return dB < -400.0f ? 0.0f : std::exp(dB * 0.115129255f); }

float LinearToDb(float m) { return m < 1e-20f ? -400.0f : 20.0f * std::log10(m); }

// Adds a dB curve to the three phase parts by the band's phase.
void AddByPhase(const float* dB, float phase, unsigned bins, float* minimum, float* linear, float* maximum) {
  const float wl = 1.0f - std::fabs(phase), wmin = std::max(-phase, 0.0f), wmax = std::max(phase, 0.0f);
  for (unsigned k = 0; k < bins; ++k) {
    linear[k] += wl * dB[k];
    minimum[k] += wmin * dB[k];
    maximum[k] += wmax * dB[k];
  }
}

}  // namespace

unsigned EqualizerFIR::shapeClass(unsigned shape) { return shape < kShapeCount ? kClasses[shape] : 5; }

float EqualizerFIR::effectiveFrequency(ElementThreadID t, unsigned b) const {
  const float f = GetFloatParam(t, paramIndex(b, kFrequency));
  const unsigned shape = GetEnumParam(t, paramIndex(b, kShape));
  const float m = GetFloatParam(t, kAmountPercent) * 0.01f;
  if (shape >= kShapeCount || GetEnumParam(t, kAmountConfig) != kAmountBoostFlatten || m >= 1.0f) return f;
  const unsigned cls = shapeClass(shape);
  if (cls == 2) {
    const float lo = SafeLog(ranges_.frequencyMin);
    return std::exp(m * (SafeLog(f) - lo) + lo);
  }
  if (cls == 1) {
    const float fmax = GetSampleRate() * 20.0f / 44.1f;
    if (f < fmax) {
      const float hi = SafeLog(fmax);
      return std::exp(m * (SafeLog(f) - hi) + hi);
    }
  }
  return f;
}

float EqualizerFIR::effectiveGain(ElementThreadID t, unsigned b) const {
  const float g = GetFloatParam(t, paramIndex(b, kGain));
  const unsigned shape = GetEnumParam(t, paramIndex(b, kShape));
  if (shape >= kShapeCount || GetEnumParam(t, kAmountConfig) != kAmountBoostFlatten) return g;
  const unsigned cls = shapeClass(shape);
  if (cls != 0 && cls != 3 && cls != 4) return g;
  const float m = GetFloatParam(t, kAmountPercent) * 0.01f;
  return std::min(std::max(m * g, ranges_.gainMin), ranges_.gainMax);
}

float EqualizerFIR::effectiveQ(ElementThreadID t, unsigned b) const {
  const float q = GetFloatParam(t, paramIndex(b, kQ));
  const unsigned shape = GetEnumParam(t, paramIndex(b, kShape));
  if (shape >= kShapeCount || GetEnumParam(t, kAmountConfig) != kAmountSmoothing) return q;
  const float m = GetFloatParam(t, kAmountPercent) * 0.01f;
  const float c = SafeLog(ranges_.qMax) + 1.5f;
  return std::min(std::max(std::exp(m * (SafeLog(q) - c) + c), ranges_.qMin), ranges_.qMax);
}

bool EqualizerFIR::makeSurgicalSection(ElementThreadID t, unsigned b, bool amount, SurgicalSection& rec) {
  rec = SurgicalSection();
  rec.frequency = 1000.0f, rec.gain = 0.0f, rec.q = 1.0f, rec.amount = 1.0f, rec.phaseBlend = 0.0f;
  rec.type = ::Fir::Bell;
  const bool enabled = GetBoolParam(t, paramIndex(b, kEnable));
  const unsigned shape = GetEnumParam(t, paramIndex(b, kShape));
  bool valid = false;
  if (enabled) {
    valid = true;
    if (shape >= kShapeCount) {
      rec.frequency = 1000.0f, rec.gain = 0.0f, rec.q = 1.0f;
    } else {
      rec.frequency = amount ? effectiveFrequency(t, b) : GetFloatParam(t, paramIndex(b, kFrequency));
      rec.gain = amount ? effectiveGain(t, b) : GetFloatParam(t, paramIndex(b, kGain));
      rec.q = amount ? effectiveQ(t, b) : GetFloatParam(t, paramIndex(b, kQ));
      rec.phaseBlend = GetFloatParam(t, paramIndex(b, kPhase));
      static const int kTypes[kShapeCount] = {0, 3, 4, 1, 2, 1, 2, 1, 2, 1, 2, 3, 4, 0, 3, 4, 3, 4, 0, 0};
      rec.type = kTypes[shape];
      if (shape == kBrickwallLowPass || shape == kBrickwallHighPass) rec.q = 100.0f;
      switch (shape) {
        case kLowShelf:
        case kHighShelf:
        case kVintageLowShelf:
        case kVintageHighShelf:
        case kResonantLowShelf:
        case kResonantHighShelf:
          rec.gain *= 2.0f;
          break;
        default:
          break;
      }
    }
  }
  if (!IsDSPSide(t) && b < bands_.size()) {
    const unsigned N = fftSizeFor(t);
    std::vector<float>& display = amount ? bands_[b].displaySecond : bands_[b].displayFirst;
    display.assign(N, 0.0f);
    if (valid) {
      std::vector<float> magnitude(N / 2 + 1);
      ::Fir::BandCurve(&rec, 1, magnitude.data(), N, false, GetSampleRate(), 1);
      const bool mixed = GetEnumParam(t, kPhaseMode) == kPhaseMixed;
      context(t).fir->DesignFromMagnitude(magnitude.data(), N, display.data(), nullptr, 0,
                                          mixed ? kMixedDisplayBeta : kBeta);
    }
  }
  return valid;
}

unsigned EqualizerFIR::buildAnalogSections(unsigned shape, float fIn, float gIn, float qIn, AnalogBiquadCoeffs* out) const {
  const double f = fIn, g = gIn, q = qIn;
  const double qn = Normalised(qIn, ranges_);
  switch (shape) {
    case kBell:
      AnalogPeaking(out[0], f, g, q);
      return 1;
    case kLowShelf:
      AnalogLowShelf(out[0], f, g, 0.1 + 0.9 * std::sqrt(std::max(qn, 0.0)));
      return 1;
    case kHighShelf:
      AnalogHighShelf(out[0], f, g, 0.1 + 0.9 * std::sqrt(std::max(qn, 0.0)));
      return 1;
    case kLowPass:
      AnalogLowPass(out[0], f, q);
      return 1;
    case kHighPass:
      AnalogHighPass(out[0], f, q);
      return 1;
    case kLowPass24:
    case kHighPass24:
      if (shape == kLowPass24)
        AnalogLowPass(out[0], f, std::sqrt(q));
      else
        AnalogHighPass(out[0], f, std::sqrt(q));
      out[1] = out[0];
      return 2;
    case kFlatLowPass:
    case kFlatHighPass: {
      unsigned order = 2;
      if (ranges_.qMax != ranges_.qMin) {
        const double s = 12 + 36 * qn;
        order = s < 18 ? 2 : (s < 36 ? 4 : 8);
      }
      if (shape == kFlatLowPass)
        ButterworthLowPassSections(order, out, f);
      else
        ButterworthHighPassSections(order, out, f);
      return order / 2;
    }
    case kVintageLowShelf:
      ToneControlPrototype(out[0], f, g, qn);
      return 1;
    case kVintageHighShelf:
      ToneControlPrototypeMirrored(out[0], f, g, qn);
      return 1;
    case kVintageBell:
      // The analog bell with the cut-widened Q, as the IIR engine designs it.
      AnalogPeaking(out[0], f, g, g < 0 ? double(float(q * std::max(1.0, std::sqrt(-g)))) : q);
      return 1;
    case kBaxandallBass:
      EqualizerSections::baxandallBass(out[0], f, g, ranges_.gainMin, ranges_.gainMax);
      return 1;
    case kBaxandallTreble: {
      AnalogFirstOrderCoeffs first;
      EqualizerSections::baxandallTreble(first, f, g);
      out[0] = AnalogBiquadCoeffs{first.n0, first.n1, 0, first.d0, first.d1, 0};
      return 1;
    }
    case kResonantLowShelf:
      EqualizerSections::resonantLowShelf(out[0], f, g, 0.2 + 2.3 * qn);
      return 1;
    case kResonantHighShelf:
      EqualizerSections::resonantHighShelf(out[0], f, g, 0.2 + 2.3 * qn);
      return 1;
    case kProportionalBell:
      AnalogPeaking(out[0], f, g, EqualizerSections::proportionalQ(q, g));
      return 1;
    case kBandShelf:
      EqualizerSections::bandShelf(out, f, g, 0.7071067811865476, EqualizerSections::bandwidthFromQ(q));
      return 2;
    default:
      return 0;
  }
}

void EqualizerFIR::addAnalogBand(ElementThreadID t, unsigned b, bool amount, float* magnitude, Context& cx, bool mixed,
                                 unsigned N) {
  const unsigned bins = N / 2 + 1;
  const unsigned shape = GetEnumParam(t, paramIndex(b, kShape));
  const float f = amount ? effectiveFrequency(t, b) : GetFloatParam(t, paramIndex(b, kFrequency));
  const float g = amount ? effectiveGain(t, b) : GetFloatParam(t, paramIndex(b, kGain));
  const float q = amount ? effectiveQ(t, b) : GetFloatParam(t, paramIndex(b, kQ));
  const float phase = GetFloatParam(t, paramIndex(b, kPhase));
  AnalogBiquadCoeffs sections[4];
  const unsigned count = buildAnalogSections(shape, f, g, q, sections);
  cx.work.resize(bins);
  ::Fir::ApplyAnalogSections(sections, count, cx.work.data(), N, false, GetSampleRate());
  if (mixed) {
    for (unsigned k = 0; k < bins; ++k) cx.work[k] = LinearToDb(cx.work[k]);
    AddByPhase(cx.work.data(), phase, bins, cx.minimum.data(), cx.linear.data(), cx.maximum.data());
    if (!IsDSPSide(t)) for (unsigned k = 0; k < bins; ++k) cx.work[k] = DbToLinear(cx.work[k]);
  } else {
    for (unsigned k = 0; k < bins; ++k) magnitude[k] *= cx.work[k];
  }
  if (!IsDSPSide(t) && b < bands_.size()) {
    std::vector<float>& display = amount ? bands_[b].displayFirst : bands_[b].displaySecond;
    display.assign(N, 0.0f);
    std::copy(cx.work.begin(), cx.work.begin() + bins, display.begin());
    cx.fir->DesignFromMagnitude(display.data(), N, display.data(), nullptr, 0,
                                GetEnumParam(t, kPhaseMode) == kPhaseMixed ? kMixedDisplayBeta : kBeta);
  }
}

void EqualizerFIR::designFilter(ElementThreadID t, std::vector<float>& out, bool withoutModuleAmount) {
  ++designCount_[IsDSPSide(t) ? 0 : 1];
  // A UI-side design writes the UI side's taps, display or band displays.
  if (!IsDSPSide(t)) uiDesignCurrent_ = false;
  Context& cx = context(t);
  const bool amount = !withoutModuleAmount;
  const unsigned N = fftSizeFor(t), bins = N / 2 + 1;
  out.resize(N);
  const unsigned phaseMode = GetEnumParam(t, kPhaseMode);
  const bool mixed = phaseMode == kPhaseMixed, matching = GetBoolParam(t, kMatching);
  if (mixed) {
    cx.minimum.assign(bins, 0.0f);
    cx.linear.assign(bins, 0.0f);
    cx.maximum.assign(bins, 0.0f);
  }
  const bool surgical = GetEnumParam(t, kEQMode) == kModeSurgical;
  const unsigned designed = std::min<unsigned>(GetNumBands(), kMaxDesignedBands);
  SurgicalSection records[kMaxDesignedBands];
  unsigned count = 0;
  for (unsigned b = 0; b < designed; ++b) {
    const unsigned shape = GetEnumParam(t, paramIndex(b, kShape));
    if (!surgical && shape != kBrickwallLowPass && shape != kBrickwallHighPass) continue;
    SurgicalSection rec;
    if (makeSurgicalSection(t, b, amount, rec)) records[count++] = rec;
  }
  if (mixed) {
    cx.work.resize(bins);
    for (unsigned i = 0; i < count; ++i) {
      ::Fir::BandCurve(&records[i], 1, cx.work.data(), N, true, GetSampleRate(), 1);
      AddByPhase(cx.work.data(), records[i].phaseBlend, bins, cx.minimum.data(), cx.linear.data(),
                 cx.maximum.data());
    }
  } else {
    for (unsigned i = 0; i < count; ++i) records[i].phaseBlend = 0.0f;
    ::Fir::BandCurve(records, count, out.data(), N, false, GetSampleRate(), 1);
  }
  for (unsigned b = 0; b < designed; ++b) {
    const unsigned shape = GetEnumParam(t, paramIndex(b, kShape));
    if (surgical || shape == kBrickwallLowPass || shape == kBrickwallHighPass) continue;
    if (!GetBoolParam(t, paramIndex(b, kEnable))) continue;
    addAnalogBand(t, b, amount, out.data(), cx, mixed, N);
  }
  if (mixed) {
    for (unsigned k = 0; k < bins; ++k) {
      cx.minimum[k] = DbToLinear(cx.minimum[k]);
      cx.linear[k] = DbToLinear(cx.linear[k]);
      cx.maximum[k] = DbToLinear(cx.maximum[k]);
    }
  }
  if (matching) applyMatchingCurve(t, mixed ? cx.linear.data() : out.data());
  switch (phaseMode) {
    case kPhaseMinimum:
      cx.fir->DesignMinimumPhase(out.data(), N, out.data(), 4 * N, kBeta);
      break;
    case kPhaseMixed:
      cx.fir->DesignMixedPhase(cx.minimum.data(), cx.linear.data(), cx.maximum.data(), N, out.data(), kBeta);
      break;
    default:
      cx.fir->DesignFromMagnitude(out.data(), N, out.data(), nullptr, 0, kBeta);
      break;
  }
}

}  // namespace EqualizerFIR
}  // namespace Shared
}  // namespace DSP
