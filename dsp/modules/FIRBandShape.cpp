#include <algorithm>
#include <cmath>

#include "dsp/modules/FIREqualizer.h"

namespace DSP {
namespace Shared {
namespace EqualizerFIR {

namespace {
using namespace EqualizerIIR;

float Normalised(float q, const Ranges& r) { return r.qMax == r.qMin ? 0.0f : (q - r.qMin) / (r.qMax - r.qMin); }
}  // namespace

bool EqualizerFIR::isBandNeutral(ElementThreadID t, unsigned b) const {
  if (b >= GetNumBands()) return true;
  if (!GetBoolParam(t, paramIndex(b, kEnable))) return true;
  return Shared::EqualizerIIR::EqualizerIIR::isGainShape(GetEnumParam(t, paramIndex(b, kShape))) &&
         GetFloatParam(t, paramIndex(b, kGain)) == 0.0f;
}

bool EqualizerFIR::shapeIgnoresQ(unsigned s) { return Shared::EqualizerIIR::EqualizerIIR::shapeIgnoresQ(s); }
bool EqualizerFIR::isPassShape(unsigned s) { return Shared::EqualizerIIR::EqualizerIIR::isPassShape(s); }

unsigned EqualizerFIR::baseShape(unsigned s) {
  switch (s) {
    case kLowPass24:
    case kFlatLowPass:
    case kBrickwallLowPass:
      return kLowPass;
    case kHighPass24:
    case kFlatHighPass:
    case kBrickwallHighPass:
      return kHighPass;
    case kVintageLowShelf:
    case kBaxandallBass:
    case kResonantLowShelf:
      return kLowShelf;
    case kVintageHighShelf:
    case kBaxandallTreble:
    case kResonantHighShelf:
      return kHighShelf;
    case kVintageBell:
    case kProportionalBell:
    case kBandShelf:
      return kBell;
    default:
      return s;
  }
}

unsigned EqualizerFIR::shapeSectionCount(unsigned s) {
  if (s == kFlatLowPass || s == kFlatHighPass) return 4;
  if (s == kBrickwallLowPass || s == kBrickwallHighPass) return 6;
  return 1;
}

float EqualizerFIR::qToShelfControl(float q, const Ranges& r) {
  return 1.0f + 23.0f * std::sqrt(std::max(Normalised(q, r), 0.0f));
}
float EqualizerFIR::shelfControlToQ(float v, const Ranges& r) {
  const float x = (v - 1.0f) / 23.0f;
  return r.qMin + (r.qMax - r.qMin) * x * x;
}
float EqualizerFIR::qToSlope(float q, const Ranges& r) { return slopeFromValue(12.0f + 36.0f * Normalised(q, r)); }
float EqualizerFIR::slopeToQ(float slope, const Ranges& r) { return r.qMin + (r.qMax - r.qMin) * (slope - 12.0f) / 36.0f; }
float EqualizerFIR::qToVintageControl(float q, const Ranges& r) { return Normalised(q, r); }
float EqualizerFIR::vintageControlToQ(float v, const Ranges& r) { return r.qMin + (r.qMax - r.qMin) * v; }
float EqualizerFIR::qToResonance(float q, const Ranges& r) { return 0.2f + 2.3f * Normalised(q, r); }
float EqualizerFIR::resonanceToQ(float v, const Ranges& r) { return r.qMin + (r.qMax - r.qMin) * (v - 0.2f) / 2.3f; }

float EqualizerFIR::controlToQ(unsigned s, float v, const Ranges& r) {
  switch (s) {
    case kLowShelf:
    case kHighShelf:
      return shelfControlToQ(v, r);
    case kFlatLowPass:
    case kFlatHighPass:
      return slopeToQ(v, r);
    case kVintageLowShelf:
    case kVintageHighShelf:
      return vintageControlToQ(v, r);
    case kResonantLowShelf:
    case kResonantHighShelf:
      return resonanceToQ(v, r);
    default:
      return v;
  }
}

float EqualizerFIR::slopeFromValue(float v) { return Shared::EqualizerIIR::EqualizerIIR::slopeFromValue(v); }
float EqualizerFIR::nextSlope(float s) { return Shared::EqualizerIIR::EqualizerIIR::nextSlope(s); }
float EqualizerFIR::previousSlope(float s) { return Shared::EqualizerIIR::EqualizerIIR::previousSlope(s); }

float EqualizerFIR::defaultQForShape(unsigned s, float q, const Ranges& r) {
  float out = q;
  switch (s) {
    case kVintageLowShelf:
    case kVintageHighShelf:
    case kBaxandallBass:
    case kBaxandallTreble:
      out = 0.75f;
      break;
    case kFlatLowPass:
    case kFlatHighPass: {
      const float slope = 12.0f + 36.0f * Normalised(q, r);
      out = slope < 18.0f ? 2.0f : (slope < 36.0f ? 3.0f : 4.0f);
      break;
    }
    case kBrickwallLowPass:
    case kBrickwallHighPass:
      out = r.qMax;
      break;
    default:
      break;
  }
  return std::min(std::max(out, r.qMin), r.qMax);
}

float EqualizerFIR::convertFrequencyForShape(unsigned s, float f, const Ranges& r) {
  if (s == kVintageHighShelf) f *= 0.1754386f;
  else if (s == kVintageLowShelf) f *= 5.7f;
  return std::min(std::max(f, r.frequencyMin), r.frequencyMax);
}

float EqualizerFIR::convertGainForShape(unsigned s, float g, const Ranges& r) {
  if (s == kVintageLowShelf || s == kVintageHighShelf) g *= 0.5f;
  return std::min(std::max(g, r.gainMin), r.gainMax);
}

}  // namespace EqualizerFIR
}  // namespace Shared
}  // namespace DSP
