/*
 * Thin inline adapters let curve code call the canvas scales with plain float and int values.
 * Calls that take a lane are given lane 0, and arguments are widened to double while most results
 * are narrowed back to float. Exact-pixel lookups that yield no value become 0.0, whereas the
 * whole-pixel frequency lookup hands the unset result on to its caller. Only the two length
 * setters change the scale passed in.
 */
#pragma once

// The curve editors' view of the audio canvas scales: the frequency axis on
// lane 0, the magnitude axis, and the phase and delay axes on lane 0.
#include "TsBase/Util/CheckedValue.h"
#include "ui/views/audio-canvas/DelayScale.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/PhaseScale.h"

namespace UI {
namespace curve_scales {

// Equal limits pass this test; zero lanes fail it, and the frequency helpers below address lane 0.
inline bool hasLaneAndOrderedLimits(const FreqScale& s) {
  return s.laneCount >= 1 && s.getLimits().max >= s.getLimits().min;
}
inline value_range<float> freqRange(const FreqScale& s) { return s.getRange(); }
inline int freqScaleType(const FreqScale& s) { return int(s.scaleType); }
inline float freqAtPixel(const FreqScale& s, int x, bool clamp) { return float(s.getFreqAtPixel(0, clamp, double(x))); }
inline checked_value<int> pixelForFreq(const FreqScale& s, float hz) { return s.getPixelForFreq(0, true, double(hz)); }
// A result of 0.0 can mean pixel 0 or no value; use pixelForFreq where the two must be told apart.
inline double exactPixelForFreq(const FreqScale& s, float hz) {
  return s.getExactPixelForFreq(0, double(hz)).value_or(0.0);
}
inline void setFreqLength(FreqScale& s, int pixels) { s.setLength(pixels); }

inline value_range<float> magRange(const MagScale& s) { return s.getRange(); }
inline float pixelForMag(const MagScale& s, float dB, bool clamp) { return float(s.getPixelForMag(clamp, double(dB))); }
inline float magAtPixel(const MagScale& s, int y, bool clamp) { return float(s.getMagAtPixel(clamp, double(y))); }
inline void setMagLength(MagScale& s, int pixels) { s.setLength(pixels); }
inline float pixelForPhase(const PhaseScale& s, float degrees) {
  return float(s.getExactPixelForValue(0, false, double(degrees)).value_or(0.0));
}
inline float pixelForDelay(const DelayScale& s, float ms) {
  return float(s.getExactPixelForValue(0, false, double(ms)).value_or(0.0));
}

}  // namespace curve_scales
}  // namespace UI
