#pragma once

#include <cstdint>

namespace Util {

// A track's trim range as a history step keeps it; an invalid one stands for
// no range (the whole track). A range read from a track names it and the
// rate its samples count at; one from a file names neither (0).
struct HistoryTrimRange {
  int64_t start = 1;
  int64_t end = 0;
  bool valid = false;
  uint64_t track = 0;
  double rate = 0.0;

  static HistoryTrimRange of(int64_t start, int64_t end) { return HistoryTrimRange{start, end, true}; }
  bool operator==(const HistoryTrimRange& o) const {
    return start == o.start && end == o.end && valid == o.valid && track == o.track && rate == o.rate;
  }
  bool operator!=(const HistoryTrimRange& o) const { return !(*this == o); }
};

// The present track's trim range, which the application's history records
// with every step and puts back with it. The application gives it.
class HistoryTrim {
 public:
  virtual ~HistoryTrim() = default;
  // Whether there is a present track whose range is recorded.
  virtual bool hasTrack() const = 0;
  // The present track's range.
  virtual HistoryTrimRange present() const = 0;
  // Puts a recorded range back onto the present track; a range read from
  // another track, or at another rate, is refused (false) and changes
  // nothing.
  virtual bool restore(const HistoryTrimRange& range) = 0;
};

}  // namespace Util
