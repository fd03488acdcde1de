#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "ui/core/NamedEnumTypes.h"

// Value-to-position laws of sliders, knobs and meters: pure single-precision
// functions from an integer track position to a value and back, for the eight
// scale types. Positions run over {first, last} and values over {min, max},
// both ascending; the centre percent places the value 1 of the two ratio types.
// No law answers NaN or infinity, a value outside {min, max} or a position
// outside {first, last}, whatever its arguments.
namespace UI {

float sliderPositionToValue(SliderScaleType type, int position, value_range<int> positions,
                            value_range<float> values, float centrePercent);
int sliderValueToPosition(SliderScaleType type, value_range<int> positions, value_range<float> values, float value,
                          float centrePercent);

// The same as sliderValueToPosition, under the name meters use.
inline int scaleValueToPosition(SliderScaleType type, value_range<int> positions, value_range<float> values,
                                float value, float centrePercent) {
  return sliderValueToPosition(type, positions, values, value, centrePercent);
}

namespace ScaleLaws {

// Half away from zero; NaN gives 0 and numbers beyond int saturate.
int roundToInt(float x);
// log10, or -1e35 for |y| < 1e-36.
float guardedLog10(float y);

float linearToValue(int p, value_range<int> positions, value_range<float> values);
int linearToPosition(float v, value_range<int> positions, value_range<float> values);
float logToValue(int p, value_range<int> positions, value_range<float> values);
int logToPosition(float v, value_range<int> positions, value_range<float> values);
// The ratio types: the Linear (logSides false) or Log law on each side of 1.
float ratioToValue(bool logSides, int p, value_range<int> positions, value_range<float> values, float centrePercent);
int ratioToPosition(bool logSides, float v, value_range<int> positions, value_range<float> values,
                    float centrePercent);
// Signed square (k 2), cube (3) and fourth (4) roots.
float rootToValue(int k, int p, value_range<int> positions, value_range<float> values);
int rootToPosition(int k, float v, value_range<int> positions, value_range<float> values);
float mirroredLogToValue(int p, value_range<int> positions, value_range<float> values);
int mirroredLogToPosition(float v, value_range<int> positions, value_range<float> values);
// Where a ratio type puts the value 1.
int ratioCentre(value_range<int> positions, float centrePercent);
// Where Mirrored Log puts 0 (within {first, last}).
int mirroredZero(value_range<int> positions, value_range<float> values);

// How often the outer guard of the two entry points had to replace a law's
// answer: a non-finite value or a position outside its range (values that
// overshoot an end by rounding are taken to it without counting). Degenerate
// arguments make it act; valid ones must leave it alone.
unsigned guardCount();
void resetGuardCount();

}  // namespace ScaleLaws
}  // namespace UI
