#pragma once

// The application dialogs' controller as the main window and the dialog
// views use it: its task master, the task-started signal and the closing
// flag. This form records what it was asked and runs no dialog logic.

#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/Trackable.h"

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
  DialogController(AudioEngine::AudioEngine* engine, TavroApp::TavroProject* project, Tasks::TaskMaster* taskMaster);
  virtual ~DialogController();
  DialogController(const DialogController&) = delete;
  DialogController& operator=(const DialogController&) = delete;

  Tasks::TaskMaster* getTaskMaster() const { return taskMaster_; }
  AudioEngine::AudioEngine* getEngine() const { return engine_; }
  TavroApp::TavroProject* getProject() const { return project_; }

  void setClosing(bool closing);
  bool isClosing() const { return closing_; }
  // Every value setClosing was given, in order.
  const std::vector<bool>& getClosingCalls() const { return closingCalls_; }

  Signal<std::shared_ptr<Tasks::TavroTask>> taskStarted;

 private:
  AudioEngine::AudioEngine* engine_;
  TavroApp::TavroProject* project_;
  Tasks::TaskMaster* taskMaster_;
  bool closing_ = false;
  std::vector<bool> closingCalls_;
};

}  // namespace UIControllers
