#include "app/controllers/DialogController.h"

#include "TsBase/Util/ConfigFile.h"
#include "app-frame/application/Application.h"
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
    engine_->resampleStarted.connect(
        this, [this](const std::shared_ptr<AudioEngine::ResampleAndOpenTask>& task) { relayTask(task); });
  if (project_) {
    project_->importStarted.connect(this, [this](std::shared_ptr<Tasks::TavroTask> task) { relayTask(task); });
    project_->exportTaskStarted.connect(this, [this](std::shared_ptr<Tasks::TavroTask> task) { relayTask(task); });
  }
}

DialogController::~DialogController() = default;

void DialogController::relayTask(const std::shared_ptr<Tasks::TavroTask>& task) {
  if (task) taskStarted(task);
}

void DialogController::openProject(const Util::FilePath& path) {
  if (path.IsEmpty()) return;
  openCalls_.push_back(path);
  if (!project_) return;
  project_->closeProject(false);
  if (prefs_) prefs_->SetString(String("LastTvnFilesFolder"), path.GetFolder().GetPathString());
  project_->openProject(path);
}

void DialogController::setClosing(bool closing) {
  closingCalls_.push_back(closing);
  closing_ = closing;
}

}  // namespace UIControllers
