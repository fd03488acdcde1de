#include "app/controllers/SessionClipsController.h"

namespace UIControllers {

SessionClipsController::SessionClipsController(AudioEngine::AudioEngine* engine, TavroApp::TavroProject* project)
    : engine_(engine), project_(project) {}
SessionClipsController::~SessionClipsController() = default;
SessionClipsController::TrackTabs SessionClipsController::getTrackTabs() const { return TrackTabs(); }
unsigned SessionClipsController::getTrackCount() const { return 0; }
checked_value<unsigned> SessionClipsController::getSelectedTrack() const { return checked_value<unsigned>(); }
void SessionClipsController::selectTrack(unsigned) {}
void SessionClipsController::moveTrack(unsigned, unsigned) {}

}  // namespace UIControllers
