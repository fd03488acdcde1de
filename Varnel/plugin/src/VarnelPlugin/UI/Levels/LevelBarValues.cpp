/*
 * Converts one channel's readout into bar rows and decibel numbers for a given meter kind.
 * liveBarValues() fills both, while idleBarValues() leaves the rows at their defaults and sets
 * numbers only. Kinds from 4 up are loudness values and are multiplied by the readout's
 * targetFactor first; the others are used as delivered. Nothing is kept between calls.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelBarValues.h"

#include <algorithm>
#include <cmath>

namespace UI {
inline namespace Varnel {

using Ormelin::DSP::Meter::Level::ChannelReadout;

// The factor is 20 / ln 10, so 0.5 gives 8.685889 * -0.693 = -6.02 dB. The floor of -400 is the
// exact value at 1e-20, so there is no jump, and zero never reaches the logarithm.
float levelDb(float x) { return x < 1e-20f ? -400.0f : 8.685889f * std::log(x); }

// Amplitudes below -140 dB, zero included, get -1 instead of a row.
int levelRow(const LevelMeterScale& scale, float x) { return x < 1e-7f ? -1 : scale.row(x); }

namespace {

float integratedOf(const ChannelReadout& r, const checked_value<float>& remembered) {
  // An integrated value of exactly 0 gives way to the remembered one, which is returned without
  // applying targetFactor.
  if (r.integrated == 0.0f && remembered.valid()) return remembered.get();
  return r.integrated * r.targetFactor;
}

}  // namespace

BarValues liveBarValues(int kind, const ChannelReadout& r, bool maxPeak, const LevelMeterScale& scale,
                        checked_value<float> remembered) {
  BarValues v;
  const float g = r.targetFactor;
  auto row = [&scale](float x) { return levelRow(scale, x); };
  switch (kind) {
    case 0:
      v.lit = v.second = row(r.rms);
      v.hold = row(r.rmsHold);
      v.level = levelDb(r.rms);
      v.peak = levelDb(r.rmsHold);
      break;
    case 1:
      v.lit = v.second = row(r.peak);
      v.hold = row(r.peakHold);
      v.level = levelDb(r.peak);
      // maxPeak changes only the number; the hold marker stays at peakHold.
      v.peak = levelDb(maxPeak ? r.maxPeak : r.peakHold);
      break;
    case 2:
      v.lit = row(r.rms);
      v.second = row(r.peak);
      v.hold = row(r.peakHold);
      v.level = levelDb(r.rms);
      v.peak = levelDb(maxPeak ? r.maxPeak : r.peakHold);
      break;
    case 3:
      v.lit = row(r.rmsK);
      v.second = row(r.peakK);
      v.hold = row(r.peakHoldK);
      v.level = levelDb(r.rmsK);
      v.peak = levelDb(maxPeak ? r.maxPeakK : r.peakHoldK);
      break;
    default: {
      const float loudness = kind == 4 ? r.momentary : kind == 5 ? r.shortTerm : r.integrated;
      v.lit = row(loudness * g);
      // For momentary loudness the lit bar follows the current value, while the second row and the
      // number show the maximum.
      v.second = kind == 4 ? row(r.momentaryMax * g) : v.lit;
      v.hold = row(r.peakHold * g);
      v.level = kind == 4 ? levelDb(r.momentaryMax * g) : kind == 5 ? levelDb(r.shortTerm * g)
                                                                    : levelDb(integratedOf(r, remembered));
      v.peak = levelDb((maxPeak ? r.maxPeak : r.peakHold) * g);
      if (kind == 6) {
        // The range limits are in dB, so the factor is added as a shift: a factor of 2 moves -20
        // to -13.98. They are then turned into amplitudes, which is what row() takes.
        const float shift = levelDb(g);
        const float low = r.rangeLow + shift, high = r.rangeHigh + shift;
        v.rangeLow = low < -400.0f ? -1 : row(LevelMeterScale::amplitude(low));
        v.rangeHigh = high < -400.0f ? -1 : row(LevelMeterScale::amplitude(high));
      }
      break;
    }
  }
  // The shift cancels out in the difference, so the unshifted limits serve.
  if (kind >= 3) v.range = r.rangeHigh - r.rangeLow;
  if (kind <= 3) {
    // Keeps the second row and the marker from falling below the lit bar: lit 55 with hold 40
    // gives hold 55.
    v.second = std::max(v.second, v.lit);
    v.hold = std::max(v.hold, v.lit);
  }
  return v;
}

BarValues idleBarValues(int kind, const ChannelReadout& r, bool maxPeak, checked_value<float> remembered) {
  BarValues v;
  v.range = r.rangeHigh - r.rangeLow;
  // Without maxPeak only the range is reported; unlike in the live case it is set for every kind.
  if (!maxPeak) return v;
  const float g = r.targetFactor;
  switch (kind) {
    case 0:
      v.level = levelDb(r.rms);
      v.peak = levelDb(r.rmsHold);
      break;
    case 1:
      v.level = levelDb(r.peak);
      v.peak = levelDb(r.maxPeak);
      break;
    case 2:
      v.level = levelDb(r.rms);
      v.peak = levelDb(r.maxPeak);
      break;
    case 3:
      v.level = levelDb(r.rmsK);
      v.peak = levelDb(r.maxPeakK);
      break;
    default:
      v.level = kind == 4 ? levelDb(r.momentaryMax * g) : kind == 5 ? levelDb(r.shortTerm * g)
                                                                    : levelDb(integratedOf(r, remembered));
      v.peak = levelDb(r.maxPeak * g);
      break;
  }
  return v;
}

String clipCountText(unsigned count) {
  if (count == 0) return String("");
  // Keeps the text to three characters: 99 is printed, 100 becomes dots.
  if (count > 99) return String("...");
  return String("%1").Arg(count);
}

}  // namespace Varnel
}  // namespace UI
