#pragma once

// The application engine as the history windows see it: the current track
// (the engine's clip controller, null without a track) and its trim range.
#include <cstdint>

namespace AudioEngine {

// Start and end sample of a trim; the unset record is start 1, end 0.
struct TrimRange {
  int64_t start = 1;
  int64_t end = 0;
  bool valid = false;

  static TrimRange of(int64_t start, int64_t end) { return TrimRange{start, end, true}; }
  bool operator==(const TrimRange& o) const { return start == o.start && end == o.end && valid == o.valid; }
  bool operator!=(const TrimRange& o) const { return !(*this == o); }
};

// One track's clip: its length and the part of it that plays.
class Track {
 public:
  explicit Track(int64_t endPosition) : endPosition_(endPosition), trimEnd_(endPosition) {}

  int64_t getEndPosition() const { return endPosition_; }
  int64_t getTrimStartSample() const { return trimStart_; }
  int64_t getTrimEndSample() const { return trimEnd_; }
  void setTrim(int64_t start, int64_t end) {
    trimStart_ = start;
    trimEnd_ = end;
  }

 private:
  int64_t endPosition_;
  int64_t trimStart_ = 0;
  int64_t trimEnd_;
};

class AudioEngine {
 public:
  Track* getCurrentTrack() const { return current_; }
  void setCurrentTrack(Track* track) { current_ = track; }

  // The current track's trim as a set range; unset without a track.
  TrimRange getTrimRange() const;
  // Sets "TrimStartSample" and "TrimEndSample" of the current track: a set
  // range gives its start and end, an unset one 0 and the track's end.
  // Nothing without a current track.
  void applyTrimRange(const TrimRange& range);
  unsigned getAppliedRanges() const { return applied_; }

 private:
  Track* current_ = nullptr;
  unsigned applied_ = 0;
};

}  // namespace AudioEngine
