#include "app/engine/EngineHistoryTrim.h"

#include "app/engine/AudioEngine.h"

namespace AudioEngine {

bool EngineHistoryTrim::hasTrack() const { return engine_ && engine_->getCurrentTrack(); }

Util::HistoryTrimRange EngineHistoryTrim::present() const {
  const AudioEngine::SampleRange range = engine_->getTrimRange();
  return Util::HistoryTrimRange::of(static_cast<int64_t>(range.first), static_cast<int64_t>(range.second));
}

void EngineHistoryTrim::restore(const Util::HistoryTrimRange& range) {
  engine_->restoreTrimRange(TrimRange{range.start, range.end, range.valid});
}

}  // namespace AudioEngine
