/*
 * Passes notices from the engine and the project on to whoever listens to this controller, and
 * turns dialog results into project calls. The constructor makes all the connections, each one
 * re-emitting a signal of this class, and started tasks go through relayTask to taskStarted. In
 * the other direction, newProject, saveSessionAs and saveProjectCopy check the name before they
 * touch the project. Engine and project may each be null: their signals are then not connected and
 * the commands do nothing.
 */
#include "app/controllers/DialogController.h"

#include "TsBase/Util/ConfigFile.h"
#include "app-frame/application/Application.h"
#include "app/controllers/FileNameRules.h"
#include "app/engine/AudioEngine.h"
#include "app/engine/ResampleAndOpenTask.h"
#include "app/project/TavroProject.h"
#include "app/tasks/TavroTask.h"

namespace UIControllers {

DialogController::DialogController(AudioEngine::AudioEngine* engine, TavroApp::TavroProject* project,
                                   Tasks::TaskMaster* taskMaster, Util::ConfigFile* prefs)
    : engine_(engine),
      project_(project),
      taskMaster_(taskMaster),
      prefs_(prefs ? prefs : (Application::instance ? Application::instance->getConfigFile() : nullptr)) {
  if (engine_)
    engine_->fileNotFound.connect(this, [this](const Util::FilePath& path) {
      // This class's fileNotFound takes a non-const reference, which the const path can't bind to.
      // The copy also keeps a listener's changes away from the engine's own path. The lambdas
      // below that take their path or folder by value get the same effect.
      Util::FilePath relayed = path;
      fileNotFound(relayed);
    });
  if (project_) {
    project_->importFileRejected.connect(this, [this](const Util::FilePath& path) { fileNotSupported(path); });
    project_->importTypesRefused.connect(
        this, [this](const std::vector<Util::FilePath>& files) { fileTypesNotImported(files); });
    project_->importOpenFailed.connect(
        this, [this](const Util::FilePath& path, const String& why) { fileNotOpened(path, why); });
    project_->importFileTruncated.connect(this, [this](const Util::FilePath& path, double held, double declared) {
      fileTruncated(path, held, declared);
    });
    project_->importChannelCountRejected.connect(
        this, [this](const Util::FilePath& path, unsigned channels, unsigned supported) {
          channelCountNotSupported(path, channels, supported);
        });
    project_->exportFileExists.connect(this, [this](Util::FilePath path) { fileAlreadyExists(path); });
    project_->exportNameTooLong.connect(this, [this]() { filenameTooLong(); });
    project_->exportRefused.connect(this, [this](const String& why) { exportNotStarted(why); });
  }
  if (engine_)
    engine_->resampleStarted.connect(
        this, [this](const std::shared_ptr<AudioEngine::ResampleAndOpenTask>& task) { relayTask(task); });
  if (project_) {
    project_->importCopyFailed.connect(this, [this](Util::FilePath path) { fileNotImported(path); });
    project_->projectFolderMissing.connect(this, [this](Util::FolderPath folder) { projectFolderNotFound(folder); });
    // Inside the lambda, saveFailed is this controller's signal, not the project's of the same
    // name, since the lambda captures only this. The same goes for the other pairs that share a
    // name, such as projectHeldElsewhere and missingTracksKept.
    project_->saveFailed.connect(this, [this]() { saveFailed(); });
    project_->importStarted.connect(this, [this](std::shared_ptr<Tasks::TavroTask> task) { relayTask(task); });
    project_->exportTaskStarted.connect(this, [this](std::shared_ptr<Tasks::TavroTask> task) { relayTask(task); });
    project_->openFailed.connect(this, [this](const Util::FilePath& path) { projectFileCorrupted(path); });
    project_->projectHeldElsewhere.connect(this,
                                           [this](const Util::FilePath& path) { projectHeldElsewhere(path); });
    project_->missingTracksKept.connect(
        this, [this](const std::vector<Util::FilePath>& files) { missingTracksKept(files); });
    project_->trackAudioChanged.connect(
        this, [this](const std::vector<TavroApp::ChangedTrackAudio>& tracks) {
          trackAudioChanged(tracks);
        });
    project_->trackFilesChanged.connect(
        this, [this](const std::vector<TavroApp::ChangedTrackFile>& files, TavroApp::TrackFileUse use) {
          trackFilesChanged(files, use);
        });
    project_->stateFileDamaged.connect(
        this, [this](const Util::FilePath& file, const std::vector<String>& damage, const Util::FilePath& kept) {
          projectStateDamaged(file, damage, kept);
        });
  }
}

DialogController::~DialogController() = default;

void DialogController::relayTask(const std::shared_ptr<Tasks::TavroTask>& task) {
  // Listeners of taskStarted can therefore count on a task being there.
  if (task) taskStarted(task);
}

void DialogController::newProject(const Util::FolderPath& folder, const String& name, float samplingRate) {
  // A refused name ends here without any signal, so a dialog that wants to tell the user has to
  // check the name itself.
  if (!project_ || !isUsableFileName(name)) return;
  project_->newProject(checked_value<float>(samplingRate), folder, name, false);
}

void DialogController::saveSessionAs(const String& name) {
  if (!project_ || !isUsableFileName(name)) return;
  project_->saveSessionAs(name);
}

void DialogController::saveProjectCopy(const Util::FolderPath& folder, const String& name, bool openCopy) {
  (void)openCopy;
  if (!project_ || !isUsableFileName(name)) return;
  project_->saveProjectAs(folder, name);
}

void DialogController::openProject(const Util::FilePath& path) {
  // Tested before anything else, so an empty path leaves the current project open.
  if (path.IsEmpty()) return;
  if (!project_) return;
  project_->closeProject(false);
  // Stored before the open is tried, so the folder is remembered even when the file turns out not
  // to open.
  if (prefs_) prefs_->SetString(String("LastTvnFilesFolder"), path.GetFolder().GetPathString());
  project_->openProject(path);
}

void DialogController::setClosing(bool closing) {
  closing_ = closing;
}

}  // namespace UIControllers
