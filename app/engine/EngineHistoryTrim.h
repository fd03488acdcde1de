#pragma once

#include "PluginCore/UI/Model/HistoryTrim.h"

namespace AudioEngine {
class AudioEngine;

// The engine's current track's trim range, as the application's history
// records and restores it.
class EngineHistoryTrim : public Util::HistoryTrim {
 public:
  explicit EngineHistoryTrim(AudioEngine* engine) : engine_(engine) {}

  bool hasTrack() const override;
  Util::HistoryTrimRange present() const override;
  void restore(const Util::HistoryTrimRange& range) override;

 private:
  AudioEngine* engine_;
};

}  // namespace AudioEngine
