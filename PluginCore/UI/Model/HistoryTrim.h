#pragma once

#include <cstdint>

namespace Util {

// A track's trim range as a history step keeps it; an invalid one stands for
// no range (the whole track).
struct HistoryTrimRange {
  int64_t start = 1;
  int64_t end = 0;
  bool valid = false;

  static HistoryTrimRange of(int64_t start, int64_t end) { return HistoryTrimRange{start, end, true}; }
  bool operator==(const HistoryTrimRange& o) const { return start == o.start && end == o.end && valid == o.valid; }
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
  // Puts a recorded range back onto the present track.
  virtual void restore(const HistoryTrimRange& range) = 0;
};

}  // namespace Util
