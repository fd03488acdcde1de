#pragma once

// The session view's transport commands on the audio engine, and the numbers
// of the time readouts.

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"
#include "app/controllers/TimeSplit.h"

namespace AudioEngine {
class AudioEngine;
}
namespace Controller {
class BoolParamConfigFile;
}

namespace UIControllers {

class SessionClipsController;

class TransportController : public Trackable {
 public:
  TransportController(AudioEngine::AudioEngine* engine, SessionClipsController* clips,
                      Controller::BoolParamConfigFile* followPlayhead);
  ~TransportController();
  TransportController(const TransportController&) = delete;
  TransportController& operator=(const TransportController&) = delete;

  void playPause();
  void pause();
  void stop();
  void skipBack();
  void skipForward();
  // Loops loopRange when it is set, else the engine's play range.
  void setTrackLoop(bool on);
  // The range the track loop uses; (1, 0) for none.
  void setLoopRange(const value_range<unsigned long long>& range) { loopRange = range; }

  bool isPlayheadFollowing() const;
  void setPlayheadFollowing(bool follow);
  void notifyPositionUpdated();
  checked_value<unsigned> getSelectedTrack() const;
  void getPlayPositionTime(UI::TrackTimeSplit& time) const;
  void getTotalLengthTime(UI::TrackTimeSplit& time) const;

  bool isSkipForwardPending() const { return skipForwardPending; }
  bool hasReachedEnd() const { return endReached; }
  // The engine it drives; the transport view reads its play and loop state.
  AudioEngine::AudioEngine* getEngine() const { return engine_; }

  Signal<> loopChanged;
  Signal<> transportChanged;
  Signal<> paused;
  Signal<unsigned int> selectedTrackShown;
  Signal<> trackOpened;
  Signal<> positionUpdated;
  Signal<> trimChanged;
  Signal<bool const&> playheadFollowChanged;

  value_range<unsigned long long> loopRange{1, 0};

 private:
  AudioEngine::AudioEngine* engine_;
  SessionClipsController* clips_;
  Controller::BoolParamConfigFile* follow_;
  bool skipForwardPending = false;
  bool endReached = false;
};

}  // namespace UIControllers
