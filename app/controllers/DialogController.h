#pragma once

// The application dialogs' controller as the main window and the dialog
// views use it: its task master, the task-started relay, opening a project
// and the closing flag. It records what it was asked.

#include <memory>
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"

namespace Util {
class ConfigFile;
}
namespace AudioEngine {
class AudioEngine;
}
namespace TavroApp {
class TavroProject;
}
namespace Tasks {
class TaskMaster;
class TavroTask;
}  // namespace Tasks

namespace UIControllers {

class DialogController : public Trackable {
 public:
  // prefs: the store of "LastTvnFilesFolder"; the application's when null.
  DialogController(AudioEngine::AudioEngine* engine, TavroApp::TavroProject* project, Tasks::TaskMaster* taskMaster,
                   Util::ConfigFile* prefs = nullptr);
  virtual ~DialogController();
  DialogController(const DialogController&) = delete;
  DialogController& operator=(const DialogController&) = delete;

  Tasks::TaskMaster* getTaskMaster() const { return taskMaster_; }
  AudioEngine::AudioEngine* getEngine() const { return engine_; }
  TavroApp::TavroProject* getProject() const { return project_; }

  // Emits taskStarted with a task; an empty pointer is ignored.
  void relayTask(const std::shared_ptr<Tasks::TavroTask>& task);
  // Closes the current project (no untitled one in its place), stores the
  // file's folder under "LastTvnFilesFolder" and opens the file; the project
  // reports the outcome. Nothing for an empty path.
  void openProject(const Util::FilePath& path);
  const std::vector<Util::FilePath>& getOpenProjectCalls() const { return openCalls_; }

  void setClosing(bool closing);
  bool isClosing() const { return closing_; }
  // Every value setClosing was given, in order.
  const std::vector<bool>& getClosingCalls() const { return closingCalls_; }

  Signal<std::shared_ptr<Tasks::TavroTask>> taskStarted;

 private:
  AudioEngine::AudioEngine* engine_;
  TavroApp::TavroProject* project_;
  Tasks::TaskMaster* taskMaster_;
  Util::ConfigFile* prefs_;
  bool closing_ = false;
  std::vector<Util::FilePath> openCalls_;
  std::vector<bool> closingCalls_;
};

}  // namespace UIControllers
