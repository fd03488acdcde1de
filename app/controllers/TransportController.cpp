#include "app/controllers/TransportController.h"

namespace UI {
TrackTimeSplit TrackTimeSplit::fromSamples(uint64_t, float) { return TrackTimeSplit(); }
TrackTimeSplit TrackTimeSplit::fromMilliseconds(uint64_t) { return TrackTimeSplit(); }
}  // namespace UI

namespace UIControllers {

TransportController::TransportController(AudioEngine::AudioEngine* engine, SessionClipsController* clips,
                                         Controller::BoolParamConfigFile* followPlayhead)
    : engine_(engine), clips_(clips), follow_(followPlayhead) {}
TransportController::~TransportController() = default;
void TransportController::playPause() {}
void TransportController::pause() {}
void TransportController::stop() {}
void TransportController::skipBack() {}
void TransportController::skipForward() {}
void TransportController::setTrackLoop(bool) {}
bool TransportController::isPlayheadFollowing() const { return false; }
void TransportController::setPlayheadFollowing(bool) {}
void TransportController::notifyPositionUpdated() { positionUpdated(); }
checked_value<unsigned> TransportController::getSelectedTrack() const { return checked_value<unsigned>(); }
void TransportController::getPlayPositionTime(UI::TrackTimeSplit&) const {}
void TransportController::getTotalLengthTime(UI::TrackTimeSplit& time) const { time = UI::TrackTimeSplit(); }

}  // namespace UIControllers
