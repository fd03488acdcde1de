/*
 * Splits a time into hours, minutes, seconds and milliseconds, turning samples into whole
 * milliseconds first.
 */
#include "app/controllers/TimeSplit.h"

#include <cmath>

namespace UI {

TrackTimeSplit TrackTimeSplit::fromMilliseconds(uint64_t totalMs) {
  TrackTimeSplit t;
  // For example, 3723004 ms gives 1, 2, 3 and 4.
  t.hours = static_cast<unsigned>(totalMs / 3600000u);
  t.minutes = static_cast<unsigned>((totalMs % 3600000u) / 60000u);
  t.seconds = static_cast<unsigned>((totalMs % 60000u) / 1000u);
  t.milliseconds = static_cast<unsigned>(totalMs % 1000u);
  return t;
}

TrackTimeSplit TrackTimeSplit::fromSamples(uint64_t samples, float rate) {
  // The negated comparison also catches NaN; an infinite rate gives zero too.
  if (!(rate > 0.0f) || !std::isfinite(rate)) return TrackTimeSplit();
  const double seconds = static_cast<double>(samples) / static_cast<double>(rate);
  // std::round rounds half away from zero.
  return fromMilliseconds(static_cast<uint64_t>(std::round(seconds * 1000.0)));
}

}  // namespace UI
