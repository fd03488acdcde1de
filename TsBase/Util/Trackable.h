#pragma once

#include "TsBase/Util/SignalCore.h"

class Trackable;

namespace ts_signal_detail {
const TrackList& trackListOf(const Trackable& t);
}

// Base of every signal receiver: a connection whose handler is bound to a
// Trackable ends when that Trackable is destroyed. Copying a Trackable copies
// none of its connections.
class Trackable {
 public:
  Trackable() = default;
  Trackable(const Trackable&) {}
  Trackable& operator=(const Trackable&) { return *this; }

 protected:
  // Ends every connection that tracks this object.
  ~Trackable() = default;

 private:
  friend const ts_signal_detail::TrackList& ts_signal_detail::trackListOf(const Trackable& t);
  ts_signal_detail::TrackList tracked_;
};

namespace ts_signal_detail {
inline const TrackList& trackListOf(const Trackable& t) { return t.tracked_; }
}  // namespace ts_signal_detail
