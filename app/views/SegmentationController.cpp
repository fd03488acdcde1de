#include "app/views/SegmentationController.h"

#include <cmath>

#include "app/engine/AudioEngine.h"
#include "ui/views/audio-canvas/TimeScale.h"

namespace UI {

namespace {

// seconds x rate, truncated toward zero.
int64_t sampleOf(float seconds, float rate) {
  const double s = std::trunc(static_cast<double>(seconds) * static_cast<double>(rate));
  if (!std::isfinite(s)) return 0;
  if (s >= 9.2e18) return INT64_MAX;
  if (s <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(s);
}

uint64_t unsignedSample(int64_t s) { return s < 0 ? 0u : static_cast<uint64_t>(s); }

}  // namespace

SegmentRunSelector::SegmentRunSelector(TimeScale* timeScale, AudioEngine::AudioEngine* engine)
    : timeScale_(timeScale), engine_(engine) {}

unsigned SegmentRunSelector::segmentIndexAt(const std::vector<Segment>& segments, uint64_t position, float rate) {
  if (segments.empty()) return 0;
  const int64_t p = position > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(position);
  for (size_t i = 0; i < segments.size(); ++i) {
    const int64_t first = sampleOf(segments[i].startTime, rate);
    const int64_t end = sampleOf(segments[i].endTime, rate);
    if (first <= p && p < end) return static_cast<unsigned>(i);
  }
  if (p == sampleOf(segments.back().endTime, rate)) return static_cast<unsigned>(segments.size() - 1);
  return 0;
}

std::pair<unsigned, unsigned> SegmentRunSelector::labelRunAround(const std::vector<Segment>& segments,
                                                                 unsigned index) {
  if (index >= segments.size()) return std::make_pair(index, index);
  const String& label = segments[index].label;
  unsigned last = index;
  while (last + 1 < segments.size() && segments[last + 1].label == label) ++last;
  unsigned first = index;
  while (first > 0 && segments[first - 1].label == label) --first;
  return std::make_pair(first, last);
}

void SegmentRunSelector::selectRunAt(int x) {
  if (!engine_) return;
  Controller::TavroClipController* track = engine_->getCurrentTrack();
  if (!track) return;
  const std::vector<Segment> segments = track->getSegments();
  if (segments.empty()) return;
  const checked_value<float> rate = engine_->getSampleRate();
  if (!rate.valid() || !(rate.get() > 0.0f)) return;

  const int64_t at = timeScale_ ? timeScale_->getSampleAtPixel(x, false, true) : 0;
  const unsigned index = segmentIndexAt(segments, unsignedSample(at), rate.get());
  const std::pair<unsigned, unsigned> run = labelRunAround(segments, index);
  const uint64_t start = unsignedSample(sampleOf(segments[run.first].startTime, rate.get()));
  const uint64_t end = unsignedSample(sampleOf(segments[run.second].endTime, rate.get()));
  engine_->setLoop(true, start, end);
  engine_->setPlayPosition(start);
}

}  // namespace UI
