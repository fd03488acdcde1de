#pragma once

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/LevelMeter.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/Levels/LevelMeterScale.h"

namespace UI {
inline namespace Varnel {

// What one bar of the level meter shows of its channel's readout.
struct BarValues {
  int lit = -1, second = -1, hold = -1;  // rows from the bottom; -1 nothing
  checked_value<int> rangeLow, rangeHigh;  // integrated kind only
  float level = -400.0f, peak = -400.0f;   // readout values in dB (LUFS)
  checked_value<float> range;              // LU, the loudness kinds and K-system
};

// 20 log10 x; -400 below 1e-20.
float levelDb(float x);
// -1 below 1e-7, else the scale's row.
int levelRow(const LevelMeterScale& scale, float x);

// The live values of a bar for a meter kind. maxPeak: "Readout Type" is
// "Max Peak". remembered: the integrated value kept from an earlier
// instance, used while the readout has none yet (unset when not remembered).
// The peak kinds raise the second and the hold row to at least the lit row.
BarValues liveBarValues(int kind, const Ormelin::DSP::Meter::Level::ChannelReadout& r, bool maxPeak,
                        const LevelMeterScale& scale, checked_value<float> remembered);
// The readouts while the host is idle: no rows; with "Current" no values.
BarValues idleBarValues(int kind, const Ormelin::DSP::Meter::Level::ChannelReadout& r, bool maxPeak,
                        checked_value<float> remembered);

// A clip counter's text: empty for 0, "..." above 99.
String clipCountText(unsigned count);

}  // namespace Varnel
}  // namespace UI
