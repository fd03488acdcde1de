#pragma once

#include "PluginCore/UI/Model/HistoryTrim.h"

namespace AudioEngine {
class AudioEngine;

// The engine's current track's trim range, as the application's history
// records and restores it. A range is put back only onto the track it was
// read from, at the rate it was read at.
class EngineHistoryTrim : public Util::HistoryTrim {
 public:
  explicit EngineHistoryTrim(AudioEngine* engine) : engine_(engine) {}

  bool hasTrack() const override;
  Util::HistoryTrimRange present() const override;
  bool restore(const Util::HistoryTrimRange& range) override;

  // Ranges refused for naming another track or another rate.
  unsigned refusedRestores() const { return refused_; }

 private:
  double rate() const;

  AudioEngine* engine_;
  unsigned refused_ = 0;
};

}  // namespace AudioEngine
