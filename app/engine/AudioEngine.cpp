#include "app/engine/AudioEngine.h"

namespace AudioEngine {

TrimRange AudioEngine::getTrimRange() const {
  if (!current_) return TrimRange();
  return TrimRange::of(current_->getTrimStartSample(), current_->getTrimEndSample());
}

void AudioEngine::applyTrimRange(const TrimRange& range) {
  if (!current_) return;
  ++applied_;
  if (range.valid)
    current_->setTrim(range.start, range.end);
  else
    current_->setTrim(0, current_->getEndPosition());
}

}  // namespace AudioEngine
