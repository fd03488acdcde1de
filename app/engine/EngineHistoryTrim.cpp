/*
 * Converts between the engine's trim range and the history's range record. present stamps the
 * range with the current track's identity and rate, and restore compares both stamps before it
 * touches the engine.
 */
#include "app/engine/EngineHistoryTrim.h"

#include "app/clips/TavroClipController.h"
#include "app/engine/AudioEngine.h"

namespace AudioEngine {

bool EngineHistoryTrim::hasTrack() const { return engine_ && engine_->getCurrentTrack(); }

double EngineHistoryTrim::rate() const {
  const checked_value<float> rate = engine_->getSampleRate();
  // Zero stands for an unset rate; a range recorded with it later skips restore's rate check.
  return rate.valid() ? double(rate.get()) : 0.0;
}

Util::HistoryTrimRange EngineHistoryTrim::present() const {
  const AudioEngine::SampleRange range = engine_->getTrimRange();
  Util::HistoryTrimRange present =
      Util::HistoryTrimRange::of(static_cast<int64_t>(range.first), static_cast<int64_t>(range.second));
  if (const Controller::TavroClipController* track = engine_->getCurrentTrack()) present.track = track->identity();
  present.rate = rate();
  return present;
}

bool EngineHistoryTrim::restore(const Util::HistoryTrimRange& range) {
  const Controller::TavroClipController* track = engine_->getCurrentTrack();
  // Identity 0 and rate 0 count as not recorded and match anything. A range read at 44100 is
  // refused at 48000.
  const bool otherTrack = range.track != 0 && (!track || track->identity() != range.track);
  const bool otherRate = range.rate > 0.0 && range.rate != rate();
  if (otherTrack || otherRate) {
    ++refused_;
    return false;
  }
  engine_->restoreTrimRange(TrimRange{range.start, range.end, range.valid});
  return true;
}

}  // namespace AudioEngine
