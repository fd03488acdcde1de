/*
 * Holds mute automation as points in ascending position, each giving the state from its sample
 * onward, and turns it into per-block state changes and short gain fades. Edits work on uiPoints_
 * and send the whole list by command; Execute swaps it into audioPoints_, which process walks with
 * a cursor. With no pipe the command runs in place. seek must have set the cursor before process
 * reports anything. Recording overlays the points during process, and its start and stop samples
 * return through the record command. The gain element is separate: update picks the fade and apply
 * multiplies it in.
 */
#include "Vodove/TrackMuteAutomation.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "TsBase/Util/CommandPipe.h"
#include "math/IPPVector.h"
#include "Vodove/TrackMuteAutomationCommands.h"

namespace Vodove {

namespace {

uint8_t Opposite(uint8_t state) { return state ? 0 : 1; }

// Runs a command as a pipe would when there is no pipe: the caller is both
// sides.
void RunInPlace(Atomic::Command* command) {
  if (command->Execute()) command->Complete();
  delete command;
}

}  // namespace

EngineAutomationEnvelope::EngineAutomationEnvelope(EngineAutomationTransport* engine, Atomic::CommandPipeLow* pipe,
                                                   uint8_t initialState)
    : engine_(engine), pipe_(pipe), initialState_(initialState), cursor_(audioPoints_.end()) {}

EngineAutomationEnvelope::~EngineAutomationEnvelope() = default;

void EngineAutomationEnvelope::sendPoints() {
  auto* command = new SetTrackMuteEnvelopeCommand(this, uiPoints_);
  if (pipe_)
    pipe_->Post(command);
  else
    RunInPlace(command);
}

// Both ends of the range are inclusive, and no point is written that repeats the state before it.
// With initial state 0, setting 100 to 199 to 1 gives {100,1},{200,0}. Setting 150 to 249 to 1
// then finds 1 already in effect, removes the point at 200, remembers its 0 and writes {250,0},
// leaving {100,1},{250,0}.
void EngineAutomationEnvelope::setRange(value_range<uint64_t> range, uint8_t state) {
  const uint64_t first = range.min, last = range.max;
  if (first > last) return;
  auto it = uiPoints_.begin();
  uint8_t inEffect = initialState_;
  while (it != uiPoints_.end() && it->position < first) inEffect = (it++)->state;
  // The state that held just after the range before this edit.
  uint8_t after = inEffect;
  if (it != uiPoints_.end() && it->position == first) {
    // Only after takes this state; inEffect must stay the state before the range, since it decides
    // whether a point is needed at first.
    after = it->state;
    it = uiPoints_.erase(it);
  }
  if (inEffect != state) it = std::next(uiPoints_.insert(it, Point{first, state}));
  // At the largest position, adding 1 would wrap to 0, so such a range has no end point.
  const uint64_t end = last == UINT64_MAX ? last : last + 1;
  while (it != uiPoints_.end() && it->position <= end) {
    after = it->state;
    it = uiPoints_.erase(it);
  }
  // The range ends by returning to the state that followed it; nothing is
  // needed when that is the range's own state.
  if (after != state && last != UINT64_MAX) uiPoints_.insert(it, Point{end, after});
  sendPoints();
}

// Removes whole on sections, not just the overlap; a range with min above max means the entire
// envelope. With on at 100 and off at 200, the range 150 to 160 removes both points, while 200 to
// 210 removes nothing because the section has ended at 200.
bool EngineAutomationEnvelope::clearOnSections(value_range<uint64_t> range) {
  const bool whole = range.min > range.max;
  bool changed = false;
  for (auto it = uiPoints_.begin(); it != uiPoints_.end();) {
    auto next = std::next(it);
    if (it->state == 0) {
      it = next;
      continue;
    }
    const bool inEffectAtFirst =
        it->position <= range.min && (next == uiPoints_.end() || next->position > range.min);
    const bool beginsInside = it->position >= range.min && it->position <= range.max;
    if (whole || inEffectAtFirst || beginsInside) {
      // The closing point goes first, so that it is still usable for the second erase.
      if (next != uiPoints_.end()) next = uiPoints_.erase(next);
      it = uiPoints_.erase(it);
      changed = true;
    } else {
      it = next;
    }
  }
  // Points that repeat the state before them.
  uint8_t before = initialState_;
  for (auto it = uiPoints_.begin(); it != uiPoints_.end();) {
    if (it->state == before) {
      it = uiPoints_.erase(it);
      changed = true;
    } else {
      before = (it++)->state;
    }
  }
  // Dropping repeated points alone also counts as a change and is sent.
  if (changed) sendPoints();
  return changed;
}

void EngineAutomationEnvelope::recordMute(bool on, double gridInterval) {
  // Written as a negation so that NaN is refused along with zero and negative intervals.
  if (!(gridInterval > 0)) return;
  auto* command = new MuteAutomationRecordCommand(this, on, gridInterval);
  if (pipe_)
    pipe_->Post(command);
  else
    RunInPlace(command);
}

checked_value<uint64_t> EngineAutomationEnvelope::nextPointAt(uint64_t position) const {
  for (const Point& p : uiPoints_)
    if (p.position >= position) return p.position;
  return {};
}

bool EngineAutomationEnvelope::stateAt(uint64_t position) const {
  uint8_t state = initialState_;
  for (const Point& p : uiPoints_) {
    if (p.position > position) break;
    state = p.state;
  }
  return state != 0;
}

// Gives inclusive pairs that touch the range, but does not clip their starts to it: points
// {100,1},{200,0} asked for 150 to 300 and state 1 give {100,199}. A last, open section ends at
// range.max. An envelope without points gives no pairs, whatever the initial state.
void EngineAutomationEnvelope::getRanges(std::vector<std::pair<uint64_t, uint64_t>>& out,
                                         value_range<uint64_t> range, uint8_t state) const {
  out.clear();
  out.reserve(uiPoints_.size() / 2 + 1);
  if (uiPoints_.empty() || range.min > range.max) return;
  const uint64_t A = range.min, B = range.max;
  const Point& front = uiPoints_.front();
  // The test for position 0 keeps the unsigned subtraction from wrapping.
  if (front.position != 0 && initialState_ == state && front.position - 1 >= A) out.push_back({0, front.position - 1});
  for (auto it = uiPoints_.begin(); it != uiPoints_.end() && it->position <= B; ++it) {
    if (it->state != state) continue;
    auto next = std::next(it);
    const uint64_t end = next == uiPoints_.end() ? B : next->position - 1;
    if (end >= A) out.push_back({it->position, end});
  }
}

// The ranges are appended as they come, so they must be ascending and must not overlap; the
// searches over uiPoints_ rely on that order.
void EngineAutomationEnvelope::setFromRanges(const std::vector<std::pair<uint64_t, uint64_t>>& ranges,
                                             uint8_t state) {
  uiPoints_.clear();
  if (state != initialState_)
    for (const auto& r : ranges) {
      uiPoints_.push_back({r.first, state});
      uiPoints_.push_back({r.second, Opposite(state)});
    }
  sendPoints();
}

bool EngineAutomationEnvelope::isIdle() const { return audioPoints_.empty() && !recordingActive_; }

// A cursor at end() means the position lies before the first point, where the initial state holds.
uint8_t EngineAutomationEnvelope::cursorState() const {
  return cursor_ == audioPoints_.end() ? initialState_ : cursor_->state;
}

void EngineAutomationEnvelope::seek(uint64_t position) {
  if (cursorValid_ && cursorPosition_ == position) return;
  cursor_ = audioPoints_.end();
  for (auto it = audioPoints_.begin(); it != audioPoints_.end() && it->position <= position; ++it) cursor_ = it;
  cursorPosition_ = position;
  cursorValid_ = 1;
}

// The old points leave through the argument, so they end up in the command instead of being freed
// here. The cursor must be rebuilt because its iterator belongs to the list swapped out, and the
// valid flag is cleared first, or seek would return early for the unchanged position.
void EngineAutomationEnvelope::swapAudioPoints(Points& points) {
  const bool wasValid = cursorValid_ != 0;
  const uint64_t position = cursorPosition_;
  audioPoints_.swap(points);
  cursor_ = audioPoints_.end();
  cursorPosition_ = 0;
  cursorValid_ = 0;
  if (wasValid) seek(position);
}

// Writes one entry per run of equal state, with offsets from the block start. At position 1000
// with 512 frames and a point {1200,1} after state 0, out becomes {0,0},{200,1} and the cursor
// position ends at 1512.
void EngineAutomationEnvelope::process(unsigned frames, std::vector<StateChange>& out) {
  out.clear();
  if (frames == 0 || !cursorValid_) return;
  const uint64_t P = cursorPosition_;
  const uint64_t lastFrame = P + frames - 1;

  // Notes where recording ends if that falls in this block, taking the earlier of transport stop
  // and loop end: a stop at 1300 and a loop end at 1250 give 1250.
  if (recordingActive_ && engine_) {
    const checked_value<uint64_t> stop = engine_->getAutomationStopSample();
    if (stop.valid() && *stop >= P && *stop <= lastFrame) recordStop_ = *stop;
    const value_range<uint64_t> loop = engine_->getAutomationLoopRange();
    if (loop.max >= loop.min && loop.max >= P && loop.max <= lastFrame)
      if (!recordStop_.valid() || loop.max < *recordStop_) recordStop_ = loop.max;
  }

  unsigned offset = 0;
  while (offset < frames) {
    out.push_back({offset, cursorState()});
    auto next = cursor_ == audioPoints_.end() ? audioPoints_.begin() : std::next(cursor_);
    unsigned runEnd = frames;
    // The next point lies past cursorPosition_, so runEnd is always greater than offset and the
    // loop advances. The cursor rule kept below ensures this.
    if (next != audioPoints_.end() && next->position <= lastFrame)
      runEnd = static_cast<unsigned>(next->position - P);
    cursorPosition_ += runEnd - offset;
    offset = runEnd;
    // The cursor stays on the last point at or before its position.
    for (next = cursor_ == audioPoints_.end() ? audioPoints_.begin() : std::next(cursor_);
         next != audioPoints_.end() && next->position <= cursorPosition_; ++next)
      cursor_ = next;
  }

  if (recordingActive_) {
    // The countdown is the number of frames until recording starts. With 100 left in a 512-frame
    // block, changes from offset 100 on are dropped and the recording state is added there, unless
    // mute is already in effect. In later blocks the countdown is 0 and the overlay covers them
    // from the start.
    if (recordCountdown_ >= frames) {
      recordCountdown_ -= frames;
    } else {
      while (!out.empty() && out.back().offset >= recordCountdown_) out.pop_back();
      if (out.empty() || out.back().state == 0)
        out.push_back({static_cast<uint32_t>(recordCountdown_), recordingState_});
      recordCountdown_ = 0;
    }
  }
  // Cleared after the overlay, so the block holding the stop is still muted to its end.
  // recordStop_ is kept for the command that switches recording off.
  if (recordStop_.valid()) {
    recordingState_ = 0;
    recordingActive_ = 0;
    recordCountdown_ = 0;
  }
}

bool SetTrackMuteEnvelopeCommand::Execute() {
  envelope->swapAudioPoints(points);
  return true;
}

bool MuteAutomationRecordCommand::Execute() {
  EngineAutomationEnvelope& e = *envelope;
  const uint64_t w = e.engine_ ? e.engine_->getAutomationPlayPosition() : 0;
  if (on) {
    // Without a grid recording starts at once.
    uint64_t start = w;
    if (gridInterval > 0) {
      // Rounds the start up to the next grid line: position 1000 with an interval of 480 gives 3
      // cells, so start 1440 and a countdown of 440. A position already on the grid starts at
      // once.
      const double cells = std::round(std::ceil(static_cast<double>(w) / gridInterval));
      start = static_cast<uint64_t>(std::llround(cells * gridInterval));
    }
    // The values are unsigned, so a start rounded below w must not be subtracted.
    e.recordCountdown_ = start > w ? start - w : 0;
    e.recordingState_ = 1;
    e.recordingActive_ = 1;
    e.recordStop_.reset();
    result = start;
  } else {
    e.recordingActive_ = 0;
    e.recordingState_ = 0;
    e.recordCountdown_ = 0;
    // If process has already met a stop or loop end, that sample is the result; the play position
    // may have moved on since.
    if (e.recordStop_.valid()) {
      result = *e.recordStop_;
      e.recordStop_.reset();
    } else {
      result = w;
    }
  }
  return true;
}

bool MuteAutomationRecordCommand::Complete() {
  recorded_(on, result);
  return false;
}

// Makes fades of half a millisecond: 44100 Hz gives 22 samples. Rising is a quarter sine from 0 to
// 1, and at each sample the two ramps add up to 1. A length of 1 is handled apart because n - 1
// would divide by zero.
void EngineAutomationGainElement::makeMuteRamps(std::vector<float>& rising, std::vector<float>& falling,
                                               double sampleRate) {
  const long n = std::max(1L, std::lround(sampleRate * 0.0005));
  rising.assign(static_cast<size_t>(n), 0.0f);
  falling.assign(static_cast<size_t>(n), 0.0f);
  for (long j = 0; j < n; ++j) {
    rising[j] = n == 1 ? static_cast<float>(std::cos(M_PI / 2))
                       : static_cast<float>(std::sin(j * M_PI / (2.0 * (n - 1))));
    falling[j] = 1.0f - rising[j];
  }
}

// Only pointers are kept, so both vectors must outlive the element. The length comes from rising
// alone, so falling must be just as long.
void EngineAutomationGainElement::init(const std::vector<float>* rising, const std::vector<float>* falling) {
  rising_ = rising;
  falling_ = falling;
  length_ = rising ? static_cast<uint32_t>(rising->size()) : 0;
  position_ = 0;
  state_ = kAudible;
}

// Chooses the state but touches no samples; repeating the same value changes nothing.
void EngineAutomationGainElement::update(bool muted) {
  switch (state_) {
    case kAudible:
      if (muted) {
        state_ = kFadingOut;
        position_ = 0;
      }
      break;
    case kMuted:
      if (!muted) {
        state_ = kFadingIn;
        position_ = 0;
      }
      break;
    // A reversed fade goes on from the gain it has reached. The falling ramp
    // is 1 - rising, not rising backwards, so the mirrored position would
    // jump; the first sample of the other ramp past that gain is used.
    case kFadingOut:
      if (!muted) {
        // The last gain applied is at position_ - 1; at 0 the fade has not begun and the gain is
        // still 1. With rising 0, 0.707, 1 and two falling samples played, the gain is 0.293, so
        // the rise starts at index 1.
        const float gain = position_ > 0 ? (*falling_)[position_ - 1] : 1.0f;
        state_ = kFadingIn;
        position_ = 0;
        while (position_ + 1 < length_ && (*rising_)[position_] < gain) ++position_;
      }
      break;
    case kFadingIn:
      if (muted) {
        const float gain = position_ > 0 ? (*rising_)[position_ - 1] : 0.0f;
        state_ = kFadingOut;
        position_ = 0;
        while (position_ + 1 < length_ && (*falling_)[position_] > gain) ++position_;
      }
      break;
  }
}

// Works in place, and a fade carries over from block to block through position_. A 22-sample
// fade-out in 16-frame blocks uses 16 samples, then 6, and the loop then silences the other 10 in
// the same call. Without ramps the buffers pass unchanged.
void EngineAutomationGainElement::apply(unsigned channels, unsigned frames, float* const* buffers) {
  if (!rising_ || !falling_ || length_ == 0) return;
  unsigned done = 0;
  while (done < frames) {
    if (state_ == kAudible) return;
    if (state_ == kMuted) {
      for (unsigned c = 0; c < channels; ++c) std::fill(buffers[c] + done, buffers[c] + frames, 0.0f);
      return;
    }
    const float* ramp = (state_ == kFadingOut ? falling_ : rising_)->data() + position_;
    const unsigned k = std::min(length_ - position_, frames - done);
    for (unsigned c = 0; c < channels; ++c) IPP::Mul(k, ramp, buffers[c] + done);
    position_ += k;
    done += k;
    if (position_ >= length_) {
      state_ = state_ == kFadingOut ? kMuted : kAudible;
      position_ = 0;
    }
  }
}

}  // namespace Vodove
