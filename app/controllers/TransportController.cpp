/*
 * Turns play, stop, skip and loop commands into calls on the audio engine and the clips
 * controller, and formats their positions as times. Engine, clips and follow setting are raw
 * pointers that may be null; the commands check them before use. The constructor relays their
 * signals under this class's names, so views need to listen here only. Two flags are fed by those
 * signals: endReached steers playPause, and skipForwardPending holds back repeated skips.
 */
#include "app/controllers/TransportController.h"

#include "app/clips/TavroClipController.h"
#include "app/controllers/SessionClipsController.h"
#include "app/engine/AudioEngine.h"
#include "controller/ParamConfigFile.h"

namespace UIControllers {

TransportController::TransportController(AudioEngine::AudioEngine* engine, SessionClipsController* clips,
                                         Controller::BoolParamConfigFile* followPlayhead)
    : engine_(engine), clips_(clips), follow_(followPlayhead) {
  if (follow_) follow_->valueChanged.connect(this, [this](const bool& on) { playheadFollowChanged(on); });
  if (engine_) {
    engine_->loopChanged.connect(this, [this] { loopChanged(); });
    engine_->transportChanged.connect(this, [this] { transportChanged(); });
    engine_->trimChanged.connect(this, [this] { trimChanged(); });
    // Kept as a flag because playPause must know later whether playback ran to the end.
    engine_->playbackEnded.connect(this, [this](bool ended) { endReached = ended; });
  }
  if (clips_) {
    clips_->selectedTrackShown.connect(this, [this](unsigned index) { selectedTrackShown(index); });
    clips_->trackOpened.connect(this, [this] { trackOpened(); });
    // A selected track lets skipForward act again.
    clips_->trackSelected.connect(this, [this](unsigned) { skipForwardPending = false; });
  }
}

TransportController::~TransportController() = default;

void TransportController::playPause() {
  if (!engine_) return;
  const bool follow = isPlayheadFollowing();
  // With the playhead followed, playback pauses; otherwise it stops.
  if (engine_->isPlaying()) {
    if (follow)
      engine_->pause();
    else
      engine_->stop();
    return;
  }
  // After the end has been reached, the engine is rewound or stopped before it plays again.
  if (endReached) {
    if (follow)
      engine_->rewindToTrimStart();
    else
      engine_->stop();
  }
  engine_->play();
}

void TransportController::pause() {
  if (!engine_ || !engine_->isPlaying()) return;
  engine_->pause();
  paused();
}

void TransportController::stop() {
  if (!engine_) return;
  // A stop while nothing plays goes back to the trim start, so a second press rewinds.
  if (engine_->isPlaying())
    engine_->stop();
  else
    engine_->rewindToTrimStart();
}

void TransportController::skipBack() {
  if (!engine_) return;
  // Read before selecting or rewinding, because playback resumes below only if it was running on
  // entry.
  const bool wasPlaying = engine_->isPlaying();
  const checked_value<unsigned> selected = getSelectedTrack();
  const checked_value<float> rate = engine_->getSampleRate();
  const Controller::TavroClipController* current = engine_->getCurrentTrack();
  bool selectedPrevious = false;
  if (clips_ && clips_->getTrackCount() >= 2 && selected.valid() && selected.get() != 0 && current && rate.valid() &&
      rate.get() > 0.0f) {
    // Converted to double before subtracting, so a position ahead of the track start gives a
    // negative time instead of wrapping. At 44100 Hz, 44100 samples past the start is 1 s, which
    // selects the previous track; 88200 is 2 s and rewinds.
    const double since = (static_cast<double>(engine_->getPlayPosition()) -
                          static_cast<double>(current->clipInfo.croppedSamples.start)) /
                         static_cast<double>(rate.get());
    if (since < 2.0) {
      clips_->selectTrack(selected.get() - 1);
      selectedPrevious = true;
    }
  }
  if (!selectedPrevious) engine_->rewindToTrimStart();
  if (wasPlaying) engine_->play();
}

void TransportController::skipForward() {
  if (skipForwardPending) return;
  skipForwardPending = true;
  if (!clips_) return;
  const checked_value<unsigned> selected = getSelectedTrack();
  const unsigned count = clips_->getTrackCount();
  if (count >= 2 && selected.valid() && selected.get() + 1 < count) clips_->selectTrack(selected.get() + 1);
}

void TransportController::setTrackLoop(bool on) {
  if (!engine_ || engine_->getOpenTracks().empty()) return;
  // Without a range of its own the engine loops its play range.
  if (loopRange.min <= loopRange.max)
    engine_->setLoop(on, loopRange.min, loopRange.max);
  else
    engine_->setLoop(on, 1, 0);
  // Asks the engine for the resulting loop state instead of relying on the argument.
  if (!engine_->isLoopEnabled()) engine_->stopAtTrimEnd();
}

bool TransportController::isPlayheadFollowing() const { return follow_ && follow_->get(); }

void TransportController::setPlayheadFollowing(bool follow) {
  if (follow_) follow_->setInOneGesture(follow);
}

void TransportController::notifyPositionUpdated() { positionUpdated(); }

checked_value<unsigned> TransportController::getSelectedTrack() const {
  return clips_ ? clips_->getSelectedTrack() : checked_value<unsigned>();
}

void TransportController::getPlayPositionTime(UI::TrackTimeSplit& time) const {
  // Without an engine, a selection or a usable rate the caller's value stays as it was, whereas
  // getTotalLengthTime zeroes it first.
  if (!engine_ || !getSelectedTrack().valid()) return;
  const checked_value<float> rate = engine_->getSampleRate();
  if (!rate.valid() || !(rate.get() > 0.0f)) return;
  time = UI::TrackTimeSplit::fromSamples(engine_->getPlayPosition(), rate.get());
}

void TransportController::getTotalLengthTime(UI::TrackTimeSplit& time) const {
  time = UI::TrackTimeSplit();
  if (!engine_ || !clips_ || clips_->getTrackCount() == 0) return;
  const checked_value<float> rate = engine_->getSampleRate();
  if (!rate.valid() || !(rate.get() > 0.0f)) return;
  time = UI::TrackTimeSplit::fromSamples(engine_->getTotalTrimmedLength().get(), rate.get());
}

}  // namespace UIControllers
