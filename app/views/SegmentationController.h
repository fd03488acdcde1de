#pragma once

// Which segment lies under a sample, which run of equally labelled
// neighbours surrounds it, and the loop a click on the segmentation strip
// makes of that run.

#include <cstdint>
#include <utility>
#include <vector>

#include "app/clips/TavroClipController.h"

namespace AudioEngine {
class AudioEngine;
}

namespace UI {

class TimeScale;

class SegmentRunSelector {
 public:
  SegmentRunSelector(TimeScale* timeScale, AudioEngine::AudioEngine* engine);

  // The segment holding position (sample boundaries truncated after
  // scaling); the last one for a position at its end; else 0. segments
  // must not be empty.
  static unsigned segmentIndexAt(const std::vector<Segment>& segments, uint64_t position, float rate);
  // segmentIndexAt for every position, into indices. Positions in
  // ascending order over segments whose starts and ends both ascend are
  // answered in one forward walk; any other input one position at a time.
  static void segmentIndicesAt(const std::vector<Segment>& segments, const std::vector<uint64_t>& positions,
                               float rate, std::vector<unsigned>& indices);
  // First and last index of the run of neighbours labelled as index.
  static std::pair<unsigned, unsigned> labelRunAround(const std::vector<Segment>& segments, unsigned index);
  // Loops the run under pixel x of the time scale and seeks to its start.
  // Nothing without a current track, its segments or a sample rate.
  void selectRunAt(int x);

  TimeScale* getTimeScale() const { return timeScale_; }

 private:
  TimeScale* timeScale_;
  AudioEngine::AudioEngine* engine_;
};

}  // namespace UI

namespace UIControllers {
typedef UI::SegmentRunSelector SegmentationController;
}
