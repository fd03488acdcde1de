#pragma once

// Label steps and label texts of the audio canvas's rulers: which values get a
// label at a given pixel density, with how many decimals, and how the values
// read. The rulers place the labels; these functions only count and format.
#include <cstdint>

#include "TsBase/Util/String.h"
#include "TsBase/Util/Timecode.h"

namespace UI {
namespace ruler_labels {

// log10 (or log2) with arguments within 1e-36 of zero taken as -1e35.
float guardedLog10(float x);
float guardedLog2(float x);

// Labels of a lane of a value axis (delay, phase, linear amplitude): values
// first x step .. last x step, at least minSpacing rows apart. `valid` is
// false when the range has no span or the span is too small to step through;
// the ruler then makes no labels.
struct ValueSteps {
  bool valid = false;
  float rowsPerUnit = 0;
  float step = 0;
  int decimals = 0;
  long long first = 0, last = 0;
  float value(long long j) const { return static_cast<float>(first + j) * step; }
  long long count() const { return valid ? last - first + 1 : 0; }
};
// base 2: steps are powers of two; base 10: 1 or 5 times a power of ten.
ValueSteps valueSteps(int laneRows, double low, double high, float minSpacing, int base, int maxDecimals);

// The linear frequency labelling's step for a span s of the minimum label
// distance: the smallest 1, 2 or 5 times a power of ten not below s, its
// decimals and the division q of a step by its minor ticks (q - 1 of them).
struct LinearFreqStep {
  bool valid = false;
  float step = 0;
  int decimals = 0;
  int divisions = 5;
};
LinearFreqStep linearFreqStep(float span);

// A frequency label: "1k", "1.5k" when `kilo` and shorter so; trailing zeros
// of decimals dropped; long texts with decimals keep only their fraction.
String formatFrequency(float hz, int decimals, bool kilo);

// Time ruler in seconds or samples.
int timeLabelSpacing(bool seconds, unsigned minSpacing, float span, float endUnits);
struct TimeSteps {
  double step = 0;
  int smallTicks = 4;
  int decimals = 0;
};
TimeSteps timeSteps(bool seconds, float minStep);
// "12.5", "2:05", "1:02:05.5": minutes once the view reaches a minute, hours
// once it reaches an hour.
String formatSeconds(double value, int decimals, double endSeconds);
String formatSamples(double value, int decimals);

// Timecode: "01:02:03:04", drop-frame "00:01:00;02", "00:00:01:07.5".
String formatTimecode(const Util::Timecode& tc, int decimals, bool dropFrame);
// Whole-second label step for a density of pixelsPerSecond, and the small
// ticks between two labels.
int timecodeSecondStep(double pixelsPerSecond);
int timecodeSecondSmallTicks(int step);
// Frame label step f and tick step k (0: no small ticks) of a rate.
struct FrameSteps {
  int framesPerSecond = 0;
  int labelStep = 0;
  int tickStep = 0;
};
FrameSteps timecodeFrameSteps(float frameRate, double pixelsPerFrame);
// Fractions of a frame: step and decimals, and the small ticks per step.
struct SubframeSteps {
  double step = 0;
  int decimals = 0;
  int smallTicks = 4;
  int spacing = 70;
};
SubframeSteps timecodeSubframeSteps(double pixelsPerFrame);

}  // namespace ruler_labels
}  // namespace UI
