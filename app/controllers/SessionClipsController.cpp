#include "app/controllers/SessionClipsController.h"

#include "app/clips/TavroClipController.h"
#include "app/engine/AudioEngine.h"
#include "app/project/TavroProject.h"

namespace UIControllers {

SessionClipsController::SessionClipsController(AudioEngine::AudioEngine* engine, TavroApp::TavroProject* project)
    : engine_(engine), project_(project) {
  if (engine_) engine_->tracksChanged.connect(this, [this] { trackOpened(); });
  if (project_) {
    // After every change of the list, moves too (a move renumbers); never
    // before one, which would show the old order.
    project_->tracksRenumbered.connect(this, [this] { tracksChanged(); });
    project_->trackSelecting.connect(this, [this](unsigned index) { trackSelected(index); });
    project_->missingTracksKept.connect(this, [this](const std::vector<Util::FilePath>&) { tracksChanged(); });
    project_->missingTracksChanged.connect(this, [this] { tracksChanged(); });
  }
  if (engine_)
    engine_->currentTrackChanged.connect(this, [this] {
      const checked_value<unsigned> selected = getSelectedTrack();
      selectedTrackShown(selected.valid() ? selected.get() : 0u);
    });
}

SessionClipsController::~SessionClipsController() = default;

SessionClipsController::TrackTabs SessionClipsController::getTrackTabs() const {
  TrackTabs tabs;
  if (!project_) return tabs;
  const checked_value<float> rate = project_->getSamplingRate();
  if (!rate.valid()) return tabs;
  const auto& tracks = project_->getTracks();
  for (size_t i = 0; i < tracks.size(); ++i) {
    const auto& track = tracks[i];
    if (!track || !track->isReady()) continue;
    const checked_value<float> trackRate = track->getSampleRate();
    if (!trackRate.valid() || trackRate.get() != rate.get()) continue;
    tabs.emplace(track->getDisplayName(), static_cast<unsigned>(i));
  }
  return tabs;
}

std::vector<Util::FilePath> SessionClipsController::getMissingTrackFiles() const {
  return project_ ? project_->getMissingTrackFiles() : std::vector<Util::FilePath>();
}

std::vector<String> SessionClipsController::getMissingTrackProblems() const {
  return project_ ? project_->getMissingTrackProblems() : std::vector<String>();
}

void SessionClipsController::removeMissingTrack(unsigned index) {
  if (project_) project_->removeMissingTrack(index);
}

String SessionClipsController::locateMissingTrack(unsigned index, const Util::FilePath& file) {
  return project_ ? project_->locateMissingTrack(index, file) : String("there is no project");
}

std::vector<String> SessionClipsController::describeLocateDifferences(unsigned index,
                                                                      const Util::FilePath& file) const {
  return project_ ? project_->describeLocateDifferences(index, file) : std::vector<String>();
}

unsigned SessionClipsController::getTrackCount() const { return project_ ? project_->getTrackCount() : 0u; }

checked_value<unsigned> SessionClipsController::getSelectedTrack() const {
  return project_ ? project_->getSelectedTrack() : checked_value<unsigned>();
}

void SessionClipsController::selectTrack(unsigned index) {
  if (project_) project_->selectTrack(index, true);
}

void SessionClipsController::moveTrack(unsigned from, unsigned to) {
  if (project_) project_->moveTrack(from, to);
}

}  // namespace UIControllers
