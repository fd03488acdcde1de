#pragma once

#include <cstdint>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/String.h"

namespace Util {

// SMPTE timecode. `frames` is the frame label within the second with the
// fraction of a frame behind the point. Drop-frame counting (29.97 frames per
// second) skips labels 00 and 01 at second 0 of every minute not a multiple of 10.
struct Timecode {
  uint32_t hours = 0;
  uint32_t minutes = 0;
  uint32_t seconds = 0;
  float frames = 0;
};

Timecode SamplesToTimecode(bool dropFrame, double position, double sampleRate, double frameRate);
double TimecodeToSamples(const Timecode& timecode, bool dropFrame, double sampleRate, double frameRate);
// Frame 0 of that second, or frame 2 at second 0 of a dropped minute.
Timecode SecondsToTimecode(uint64_t seconds, bool dropFrame);
// Moves by up to one frame either way (delta is limited to -1..1), carrying
// into the neighbouring second; the start cannot be passed.
Timecode AddTimecodeFrames(const Timecode& timecode, bool dropFrame, double delta, double frameRate);
// 2 at second 0 of a dropped minute in drop-frame mode, else 0.
unsigned TimecodeLabelOffset(const Timecode& timecode, bool dropFrame);
unsigned FramesInSecond(uint64_t seconds, bool dropFrame, double frameRate);

void SplitClockTime(uint64_t position, int& hours, int& minutes, int& seconds, int& milliseconds,
                    double* secondsInMinute, float sampleRate);
void SamplesToTimecodeDisplay(uint64_t position, bool dropFrame, int& hours, int& minutes, int& seconds, int& frames,
                              float sampleRate, float frameRate, int& hundredths);

// Texts of up to three fields separated by ':', ';' or '/' (hours, minutes,
// seconds) with an optional fraction after '.' or ','; false, with `position`
// untouched, when the text holds any other character.
bool ParseClockTime(const String& text, checked_value<unsigned long long>& position, float sampleRate);
// As ParseClockTime with four fields (hours, minutes, seconds, frames); the
// fraction counts hundredths of a frame.
bool ParseTimecode(const String& text, checked_value<unsigned long long>& position, bool dropFrame, float sampleRate,
                   float frameRate);

}  // namespace Util
