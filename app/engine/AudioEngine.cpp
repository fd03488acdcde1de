#include "app/engine/AudioEngine.h"

namespace AudioEngine {

void SampleParam::set(const int64_t& value) {
  if (!grabbed) ++ungrabbedSets_;
  if (value == value_) return;
  value_ = value;
  valueChanged(value_);
}

TrimRange AudioEngine::getTrimRange() const {
  if (!current_) return TrimRange();
  return TrimRange::of(current_->getTrimStartSample(), current_->getTrimEndSample());
}

void AudioEngine::applyTrimRange(const TrimRange& range) {
  if (!current_) return;
  ++applied_;
  const int64_t start = range.valid ? range.start : 0;
  const int64_t end = range.valid ? range.end : current_->getEndPosition();
  current_->getTrimStartParam().setInOneGesture(start);
  current_->getTrimEndParam().setInOneGesture(end);
}

}  // namespace AudioEngine
