#include "dsp/modules/IIRBandDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "dsp/blocks/BaxandallBass.h"
#include "dsp/blocks/ButterworthCascade.h"
#include "dsp/blocks/Elliptic.h"
#include "dsp/blocks/ToneControl.h"
#include "dsp/modules/IIREqualizer.h"

namespace DSP {
namespace EqualizerSections {

namespace {
const double kPi = 3.14159265358979323846;
}

void baxandallBass(AnalogBiquadCoeffs& out, double f, double g, double gainMin, double gainMax) {
  out = BaxandallBassSection(f, g, gainMin, gainMax);
}

void baxandallTreble(AnalogFirstOrderCoeffs& out, double f, double g) {
  if (g == 0) {
    out = AnalogFirstOrderCoeffs{1, 0, 1, 0};
    return;
  }
  const double w = 2 * kPi * f, r = std::pow(10.0, g / 40);
  out = AnalogFirstOrderCoeffs{w, r, w, 1 / r};
}

void resonantLowShelf(AnalogBiquadCoeffs& out, double f, double g, double r) {
  if (g == 0) {
    out = AnalogBiquadCoeffs{1, 0, 0, 1, 0, 0};
    return;
  }
  const double w = 2 * kPi * f, sd = std::pow(10.0, g / 40), e = w * sd, a = w / sd;
  out = AnalogBiquadCoeffs{e * e, e / r, 1, a * a, a / r, 1};
}

void resonantHighShelf(AnalogBiquadCoeffs& out, double f, double g, double r) {
  if (g == 0) {
    out = AnalogBiquadCoeffs{1, 0, 0, 1, 0, 0};
    return;
  }
  // The low shelf of -g, lifted by the full plateau.
  const double w = 2 * kPi * f, sd = std::pow(10.0, -g / 40), e = w * sd, a = w / sd, d2 = std::pow(10.0, g / 10);
  out = AnalogBiquadCoeffs{d2 * e * e, d2 * e / r, d2, a * a, a / r, 1};
}

void bandShelf(AnalogBiquadCoeffs out[2], double f, double g, double edgeQ, double octaves) {
  const double half = std::pow(2.0, 0.5 * octaves);
  // AnalogHighShelfQ reaches twice its gain on its plateau.
  AnalogHighShelfQ(out[0], f / half, 0.5 * g, edgeQ);
  AnalogHighShelfQ(out[1], f * half, -0.5 * g, edgeQ);
}

double proportionalQ(double q, double g) { return q * std::pow(10.0, std::fabs(g) / 40); }

double bandwidthFromQ(double q) { return (2 / std::log(2.0)) * std::asinh(1 / (2 * q)); }

double cascadeMagnitude(const AnalogBiquadCoeffs* sections, unsigned count, double f) {
  double m = 1;
  for (unsigned i = 0; i < count; ++i) m *= AnalogMagnitude(sections[i], f);
  return m;
}

}  // namespace EqualizerSections

namespace Shared {
namespace EqualizerIIR {

const char* const kShapeNames[kShapeCount] = {"Bell",
                                              "Low Shelf",
                                              "High Shelf",
                                              "Low-Pass",
                                              "High-Pass",
                                              "Low-Pass 24dB",
                                              "High-Pass 24dB",
                                              "Flat Low-Pass",
                                              "Flat High-Pass",
                                              "Brickwall Low-Pass",
                                              "Brickwall High-Pass",
                                              "Vintage Low Shelf",
                                              "Vintage High Shelf",
                                              "Vintage Bell",
                                              "Baxandall Bass",
                                              "Baxandall Treble",
                                              "Resonant Low Shelf",
                                              "Resonant High Shelf",
                                              "Bell (Proportional Q)",
                                              "Band Shelf"};

namespace {

float SafeLog(float x) { return std::fabs(x) < 1e-36f ? -1e35f : std::log(x); }

float Position(float q, const Ranges& r) { return r.qMax == r.qMin ? 0.0f : (q - r.qMin) / (r.qMax - r.qMin); }

double PositionD(double q, const Ranges& r) {
  return r.qMax == r.qMin ? 0.0 : (q - double(r.qMin)) / (double(r.qMax) - double(r.qMin));
}

void Put(std::vector<double>& out, unsigned section, const BiquadCoeffs& c) {
  double* p = out.data() + 6 * section;
  p[0] = c.b0;
  p[1] = c.b1;
  p[2] = c.b2;
  p[3] = c.a0;
  p[4] = c.a1;
  p[5] = c.a2;
}

void PassThrough(std::vector<double>& out, unsigned section) { Put(out, section, BiquadCoeffs{1, 0, 0, 1, 0, 0}); }

void Fit(IIRDesign& d, std::vector<double>& out, unsigned section, const AnalogBiquadCoeffs& proto, double rate) {
  BiquadCoeffs c;
  checked_value<double> r(rate);
  d.FitAnalog(c, proto, r);
  Put(out, section, c);
}

}  // namespace

unsigned EqualizerIIR::shapeSectionCount(unsigned shape) {
  switch (shape) {
    case kLowPass24:
    case kHighPass24:
    case kBandShelf:
      return 2;
    case kFlatLowPass:
    case kFlatHighPass:
      return 4;
    case kBrickwallLowPass:
    case kBrickwallHighPass:
      return 6;
    default:
      return 1;
  }
}

bool EqualizerIIR::isPassShape(unsigned shape) { return shape >= kLowPass && shape <= kBrickwallHighPass; }

bool EqualizerIIR::shapeIgnoresQ(unsigned shape) {
  return shape == kBrickwallLowPass || shape == kBrickwallHighPass || shape == kBaxandallBass ||
         shape == kBaxandallTreble;
}

bool EqualizerIIR::isGainShape(unsigned shape) {
  switch (shape) {
    case kBell:
    case kLowShelf:
    case kHighShelf:
    case kVintageLowShelf:
    case kVintageHighShelf:
    case kResonantLowShelf:
    case kResonantHighShelf:
    case kProportionalBell:
    case kBandShelf:
      return true;
    default:
      return false;
  }
}

unsigned EqualizerIIR::passDirection(unsigned shape) {
  switch (shape) {
    case kLowPass:
    case kLowPass24:
    case kFlatLowPass:
    case kBrickwallLowPass:
      return kPassLow;
    case kHighPass:
    case kHighPass24:
    case kFlatHighPass:
    case kBrickwallHighPass:
      return kPassHigh;
    default:
      return kNoPass;
  }
}

float EqualizerIIR::effectiveFrequency(unsigned shape, float f, float p, const Ranges& r) {
  if (p == 100.0f || shape >= kShapeCount) return f;
  const unsigned dir = passDirection(shape);
  if (dir == kNoPass) return f;
  const float m = p * 0.01f;
  if (m >= 1.0f) return f;
  const float edge = SafeLog(dir == kPassHigh ? r.frequencyMin : r.frequencyMax);
  return std::exp(m * (SafeLog(f) - edge) + edge);
}

float EqualizerIIR::effectiveGain(unsigned shape, float g, float p, const Ranges& r) {
  if (p == 100.0f || isPassShape(shape)) return g;
  return std::min(std::max(g * p * 0.01f, r.gainMin), r.gainMax);
}

float EqualizerIIR::effectiveQ(float q, float qp, const Ranges& r) {
  if (qp == 100.0f) return q;
  const float pivot = SafeLog(r.qMax) + 1.5f;
  const float v = std::exp(qp * 0.01f * (SafeLog(q) - pivot) + pivot);
  return std::min(std::max(v, r.qMin), r.qMax);
}

double EqualizerIIR::brickwallSelectivity() {
  static const double k = [] {
    const double k1 = EllipticEpsilon(-0.025) / EllipticEpsilon(-90.0);
    return EllipticDegree(12, k1).k;
  }();
  return k;
}

void EqualizerIIR::designBand(std::vector<double>& out, const BandState& s, Percentages pc, IIRDesign& d,
                              const Ranges& r) {
  const unsigned shape = s.shape;
  const unsigned sections = shapeSectionCount(shape);
  out.resize(6 * sections);
  if (shape >= kShapeCount) return;
  const double f = effectiveFrequency(shape, s.frequency, pc.gain, r);
  const double g = effectiveGain(shape, s.gain, pc.gain, r);
  const float qf = effectiveQ(s.q, pc.q, r);
  const double q = qf;
  const float t = Position(qf, r);
  const double fs = d.SampleRate();
  BiquadCoeffs c;
  switch (shape) {
    case kBell:
      d.DesignPeak(c, f, g, q);
      Put(out, 0, c);
      break;
    case kLowShelf:
      d.DesignLowShelf(c, f, g, 0.1 + 0.9 * t);
      Put(out, 0, c);
      break;
    case kHighShelf:
      d.DesignShelf(c, f, g, 0.1 + 0.9 * t);
      Put(out, 0, c);
      break;
    case kLowPass:
      d.DesignLowPass(c, f, q);
      Put(out, 0, c);
      break;
    case kHighPass:
      d.DesignHighPass(c, f, q);
      Put(out, 0, c);
      break;
    case kLowPass24:
    case kHighPass24:
      if (shape == kLowPass24)
        d.DesignLowPass(c, f, std::sqrt(q));
      else
        d.DesignHighPass(c, f, std::sqrt(q));
      Put(out, 0, c);
      Put(out, 1, c);
      break;
    case kFlatLowPass:
    case kFlatHighPass: {
      const unsigned k = qToButterworthSections(qf, r);
      AnalogBiquadCoeffs proto[4];
      if (shape == kFlatLowPass)
        ButterworthLowPassSections(2 * k, proto, f);
      else
        ButterworthHighPassSections(2 * k, proto, f);
      for (unsigned i = 0; i < 4; ++i) {
        if (i >= k) {
          PassThrough(out, i);
          continue;
        }
        if (shape == kFlatLowPass)
          d.FitLowPassSection(c, proto[i], f);
        else
          d.FitHighPassSection(c, proto[i], f);
        Put(out, i, c);
      }
      break;
    }
    case kBrickwallLowPass:
    case kBrickwallHighPass:
      EllipticDesign(shape == kBrickwallHighPass ? 1 : 0, out, 12, fs, f, -0.025, f / brickwallSelectivity(), -90.0);
      out.resize(36);
      break;
    case kVintageLowShelf: {
      AnalogBiquadCoeffs proto;
      ToneControlPrototype(proto, f, g, PositionD(q, r));
      Fit(d, out, 0, proto, 24 * f);
      break;
    }
    case kVintageHighShelf: {
      AnalogBiquadCoeffs proto;
      ToneControlPrototypeMirrored(proto, f, g, PositionD(q, r));
      Fit(d, out, 0, proto, f);
      break;
    }
    case kVintageBell: {
      float qv = qf;
      if (g < 0) qv = float(q * std::max(1.0, std::sqrt(-g)));
      d.DesignPeak(c, f, g, qv);
      Put(out, 0, c);
      break;
    }
    case kBaxandallBass: {
      AnalogBiquadCoeffs proto;
      EqualizerSections::baxandallBass(proto, f, g, r.gainMin, r.gainMax);
      Fit(d, out, 0, proto, 48 * f);
      break;
    }
    case kBaxandallTreble: {
      AnalogFirstOrderCoeffs first;
      EqualizerSections::baxandallTreble(first, f, g);
      Fit(d, out, 0, AnalogBiquadCoeffs{first.n0, first.n1, 0, first.d0, first.d1, 0}, 2 * f);
      break;
    }
    case kResonantLowShelf:
    case kResonantHighShelf: {
      AnalogBiquadCoeffs proto;
      const double res = 0.2 + 2.3 * t;
      if (shape == kResonantLowShelf)
        EqualizerSections::resonantLowShelf(proto, f, g, res);
      else
        EqualizerSections::resonantHighShelf(proto, f, g, res);
      Fit(d, out, 0, proto, 2 * f);
      break;
    }
    case kProportionalBell:
      d.DesignPeak(c, f, g, EqualizerSections::proportionalQ(q, g));
      Put(out, 0, c);
      break;
    case kBandShelf: {
      AnalogBiquadCoeffs proto[2];
      EqualizerSections::bandShelf(proto, f, g, 0.7071067811865476, EqualizerSections::bandwidthFromQ(q));
      Fit(d, out, 0, proto[0], 4 * f);
      Fit(d, out, 1, proto[1], 4 * f);
      break;
    }
    default:
      break;
  }
}

// ---- Q conversions ----

float EqualizerIIR::qToDisplay(unsigned shape, float q, const Ranges& r) {
  switch (shape) {
    case kLowShelf:
    case kHighShelf:
      return qToShelfControl(q, r);
    case kFlatLowPass:
    case kFlatHighPass:
      return qToSlope(q, r);
    case kVintageLowShelf:
    case kVintageHighShelf:
      return qToVintageControl(q, r);
    case kResonantLowShelf:
    case kResonantHighShelf:
      return qToResonance(q, r);
    default:
      return q;
  }
}

void EqualizerIIR::qDisplayRange(unsigned shape, float& lo, float& hi, const Ranges& r) {
  switch (shape) {
    case kLowShelf:
    case kHighShelf:
      lo = 1.0f, hi = 24.0f;
      break;
    case kFlatLowPass:
    case kFlatHighPass:
      lo = 12.0f, hi = 48.0f;
      break;
    case kVintageLowShelf:
    case kVintageHighShelf:
      lo = 0.0f, hi = 1.0f;
      break;
    default:
      lo = r.qMin, hi = r.qMax;
      break;
  }
}

float EqualizerIIR::qToSlope(float q, const Ranges& r) { return slopeFromValue(12.0f + 36.0f * Position(q, r)); }
float EqualizerIIR::slopeToQ(float slope, const Ranges& r) {
  return r.qMin + (r.qMax - r.qMin) * (slope - 12.0f) / 36.0f;
}
float EqualizerIIR::qToShelfControl(float q, const Ranges& r) { return 1.0f + 23.0f * Position(q, r); }
float EqualizerIIR::shelfControlToQ(float v, const Ranges& r) {
  return r.qMin + (r.qMax - r.qMin) * (v - 1.0f) / 23.0f;
}
float EqualizerIIR::qToVintageControl(float q, const Ranges& r) { return Position(q, r); }
double EqualizerIIR::qToVintageControl(double q, const Ranges& r) { return PositionD(q, r); }
float EqualizerIIR::vintageControlToQ(float v, const Ranges& r) { return r.qMin + (r.qMax - r.qMin) * v; }
double EqualizerIIR::vintageControlToQ(double v, const Ranges& r) {
  return double(r.qMin) + (double(r.qMax) - double(r.qMin)) * v;
}
float EqualizerIIR::qToResonance(float q, const Ranges& r) { return 0.2f + 2.3f * Position(q, r); }
float EqualizerIIR::resonanceToQ(float v, const Ranges& r) {
  return r.qMin + (r.qMax - r.qMin) * (v - 0.2f) / 2.3f;
}
float EqualizerIIR::slopeFromValue(float v) { return v < 18.0f ? 12.0f : (v < 36.0f ? 24.0f : 48.0f); }
float EqualizerIIR::nextSlope(float s) { return s == 12.0f ? 24.0f : (s == 24.0f ? 48.0f : 12.0f); }
float EqualizerIIR::previousSlope(float s) { return s == 12.0f ? 48.0f : (s == 24.0f ? 12.0f : 24.0f); }
float EqualizerIIR::qToShelfShape(float q, const Ranges& r) { return 0.1f + 0.9f * Position(q, r); }
unsigned EqualizerIIR::qToButterworthSections(float q, const Ranges& r) {
  const float s = 12.0f + 36.0f * Position(q, r);
  return s < 18.0f ? 1 : (s < 36.0f ? 2 : 4);
}

}  // namespace EqualizerIIR
}  // namespace Shared
}  // namespace DSP
