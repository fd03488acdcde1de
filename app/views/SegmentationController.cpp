/*
 * Turns segment times in seconds into sample positions and uses them to find the segment under a
 * position and the run of equal labels around it. selectRunAt chains the steps: pixel to sample,
 * sample to index, index to run, run to loop range and play position. The three lookups are static
 * and work on their arguments alone. They share sampleOf for the boundaries, so an end and the
 * next start at the same time fall on the same sample.
 */
#include "app/views/SegmentationController.h"

#include <algorithm>
#include <cmath>

#include "app/engine/AudioEngine.h"
#include "ui/views/audio-canvas/TimeScale.h"

namespace UI {

namespace {

// seconds x rate, truncated toward zero.
int64_t sampleOf(float seconds, float rate) {
  // The product of two floats is exact in double, so trunc is the only rounding: 0.5 s at 44100
  // gives 22050.
  const double s = std::trunc(static_cast<double>(seconds) * static_cast<double>(rate));
  if (!std::isfinite(s)) return 0;
  // Casting a double outside the int64_t range is undefined, so huge times saturate just inside
  // it: 1e30 s becomes INT64_MAX.
  if (s >= 9.2e18) return INT64_MAX;
  if (s <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(s);
}

// A plain cast would wrap a negative sample to a huge position.
uint64_t unsignedSample(int64_t s) { return s < 0 ? 0u : static_cast<uint64_t>(s); }

// Keeps the comparisons signed, so that a segment starting before 0 still compares correctly.
int64_t signedPosition(uint64_t position) {
  return position > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(position);
}

}  // namespace

SegmentRunSelector::SegmentRunSelector(TimeScale* timeScale, AudioEngine::AudioEngine* engine)
    : timeScale_(timeScale), engine_(engine) {}

unsigned SegmentRunSelector::segmentIndexAt(const std::vector<Segment>& segments, uint64_t position, float rate) {
  if (segments.empty()) return 0;
  const int64_t p = signedPosition(position);
  for (size_t i = 0; i < segments.size(); ++i) {
    const int64_t first = sampleOf(segments[i].startTime, rate);
    const int64_t end = sampleOf(segments[i].endTime, rate);
    // Half-open: a boundary at 441000 belongs to the later segment, and an empty segment holds
    // nothing. Where segments overlap, the lowest index wins.
    if (first <= p && p < end) return static_cast<unsigned>(i);
  }
  if (p == sampleOf(segments.back().endTime, rate)) return static_cast<unsigned>(segments.size() - 1);
  return 0;
}

void SegmentRunSelector::segmentIndicesAt(const std::vector<Segment>& segments, const std::vector<uint64_t>& positions,
                                          float rate, std::vector<unsigned>& indices) {
  indices.assign(positions.size(), 0u);
  if (segments.empty()) return;
  const size_t n = segments.size();
  std::vector<int64_t> firsts(n), ends(n);
  bool ordered = std::is_sorted(positions.begin(), positions.end());
  for (size_t i = 0; i < n; ++i) {
    firsts[i] = sampleOf(segments[i].startTime, rate);
    ends[i] = sampleOf(segments[i].endTime, rate);
    if (i > 0 && (firsts[i] < firsts[i - 1] || ends[i] < ends[i - 1])) ordered = false;
  }
  // The cursors below never step back, so unordered input needs a full search per position.
  if (!ordered) {
    for (size_t k = 0; k < positions.size(); ++k) indices[k] = segmentIndexAt(segments, positions[k], rate);
    return;
  }
  // With both bounds ascending, the segments ending after p are a suffix
  // from `ending` on and those starting at or before p a prefix up to
  // `started`; both only move forward as p grows. The first segment that
  // holds p is `ending` when it has started.
  size_t ending = 0, started = 0;
  for (size_t k = 0; k < positions.size(); ++k) {
    const int64_t p = signedPosition(positions[k]);
    while (ending < n && ends[ending] <= p) ++ending;
    while (started < n && firsts[started] <= p) ++started;
    unsigned index = 0;
    // With bounds 0-200 and 200-500, position 200 gives ending 1 and started 2, hence index 1.
    if (ending < started)
      index = static_cast<unsigned>(ending);
    else if (p == ends[n - 1])
      index = static_cast<unsigned>(n - 1);
    indices[k] = index;
  }
}

std::pair<unsigned, unsigned> SegmentRunSelector::labelRunAround(const std::vector<Segment>& segments,
                                                                 unsigned index) {
  // An index out of range comes back as both ends, so the pair is usable as indices only if the
  // argument was.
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
  // The negated comparison also turns away NaN.
  if (!rate.valid() || !(rate.get() > 0.0f)) return;

  // Without a time scale the click counts as sample 0.
  const int64_t at = timeScale_ ? timeScale_->getSampleAtPixel(x, false, true) : 0;
  const unsigned index = segmentIndexAt(segments, unsignedSample(at), rate.get());
  const std::pair<unsigned, unsigned> run = labelRunAround(segments, index);
  const uint64_t start = unsignedSample(sampleOf(segments[run.first].startTime, rate.get()));
  const uint64_t end = unsignedSample(sampleOf(segments[run.second].endTime, rate.get()));
  engine_->setLoop(true, start, end);
  engine_->setPlayPosition(start);
}

}  // namespace UI
