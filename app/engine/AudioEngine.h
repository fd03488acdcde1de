#pragma once

// The application engine as the history windows see it: the current track
// (the engine's clip controller, null without a track) and its trim range.
#include <cstdint>

#include "controller/Param.h"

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

// One of a track's sample positions as a parameter: a gesture brackets a
// change with begin and end grab, which the engine's users observe.
class SampleParam : public Controller::Param<int64_t> {
 public:
  SampleParam(const char* name, int64_t value) : name_(name), value_(value) {}

  const char* getName() const { return name_; }
  void set(const int64_t& value) override;
  int64_t get() const override { return value_; }
  void beginGrab() override { ++begins_; }
  void endGrab() override { ++ends_; }

  unsigned getBeginGrabs() const { return begins_; }
  unsigned getEndGrabs() const { return ends_; }
  // Sets made while no gesture held the parameter.
  unsigned getUngrabbedSets() const { return ungrabbedSets_; }

 private:
  const char* name_;
  int64_t value_;
  unsigned begins_ = 0;
  unsigned ends_ = 0;
  unsigned ungrabbedSets_ = 0;
};

// One track's clip: its length and the part of it that plays
// ("TrimStartSample" to "TrimEndSample").
class Track {
 public:
  explicit Track(int64_t endPosition) : trimEnd_("TrimEndSample", endPosition), endPosition_(endPosition) {}

  int64_t getEndPosition() const { return endPosition_; }
  int64_t getTrimStartSample() const { return trimStart_.get(); }
  int64_t getTrimEndSample() const { return trimEnd_.get(); }
  SampleParam& getTrimStartParam() { return trimStart_; }
  SampleParam& getTrimEndParam() { return trimEnd_; }
  // Sets both positions directly, as loading a project does.
  void setTrim(int64_t start, int64_t end) {
    trimStart_.set(start);
    trimEnd_.set(end);
  }

 private:
  SampleParam trimStart_{"TrimStartSample", 0};
  SampleParam trimEnd_;
  int64_t endPosition_;
};

class AudioEngine {
 public:
  Track* getCurrentTrack() const { return current_; }
  void setCurrentTrack(Track* track) { current_ = track; }

  // The current track's trim as a set range; unset without a track.
  TrimRange getTrimRange() const;
  // Sets "TrimStartSample" and "TrimEndSample" of the current track, each as
  // one gesture unless a gesture holds it already: a set range gives its
  // start and end, an unset one 0 and the track's end. Nothing without a
  // current track.
  void applyTrimRange(const TrimRange& range);
  unsigned getAppliedRanges() const { return applied_; }

 private:
  Track* current_ = nullptr;
  unsigned applied_ = 0;
};

}  // namespace AudioEngine
