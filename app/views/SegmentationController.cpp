#include "app/views/SegmentationController.h"

namespace UI {

SegmentRunSelector::SegmentRunSelector(TimeScale* timeScale, AudioEngine::AudioEngine* engine)
    : timeScale_(timeScale), engine_(engine) {}
unsigned SegmentRunSelector::segmentIndexAt(const std::vector<Segment>&, uint64_t, float) { return 0; }
std::pair<unsigned, unsigned> SegmentRunSelector::labelRunAround(const std::vector<Segment>&, unsigned index) {
  return std::make_pair(index, index);
}
void SegmentRunSelector::selectRunAt(int) {}

}  // namespace UI
