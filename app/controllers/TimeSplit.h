#pragma once

#include <cstdint>

namespace UI {

// A time in hours, minutes, seconds and milliseconds, as the track time
// readouts show it.
struct TrackTimeSplit {
  unsigned hours = 0;
  unsigned minutes = 0;
  unsigned seconds = 0;
  unsigned milliseconds = 0;

  bool operator==(const TrackTimeSplit& o) const {
    return hours == o.hours && minutes == o.minutes && seconds == o.seconds && milliseconds == o.milliseconds;
  }
  bool operator!=(const TrackTimeSplit& o) const { return !(*this == o); }

  // samples / rate seconds, rounded half away from zero to whole
  // milliseconds. A rate that is not above 0 gives zero.
  static TrackTimeSplit fromSamples(uint64_t samples, float rate);
  // A millisecond total split into its four parts.
  static TrackTimeSplit fromMilliseconds(uint64_t totalMs);
};

}  // namespace UI
