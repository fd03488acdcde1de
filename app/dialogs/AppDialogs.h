#pragma once

// The application's modal dialogs in their least form: each is an empty
// dialog window with the fields the presenter reads after an accepted
// showing, and records what it was shown with. None of them saves,
// creates, exports or applies anything itself.
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/panels/progress/TavroDialog.h"

namespace AudioEngine {
class AudioDevicesController;
class AudioEngine;
}  // namespace AudioEngine
namespace TavroApp {
class TavroProject;
}
namespace UI {
namespace Dialog {

class RecordingDialog : public TavroDialog {
 public:
  // One showing: the project's state when it began (0 without a project).
  struct Showing {
    unsigned projectState = 0;
  };

  RecordingDialog(Frame* frame, Window* parent, String name, TavroApp::TavroProject* project);
  ~RecordingDialog() override;

  void aboutToShow() override;

  TavroApp::TavroProject* getProject() const { return m_pProject; }
  const std::vector<Showing>& getShowings() const { return m_showings; }

 private:
  TavroApp::TavroProject* m_pProject;
  std::vector<Showing> m_showings;
};

class AudioDevicesDialog : public RecordingDialog {
 public:
  AudioDevicesDialog(Frame* frame, Window* parent, AudioEngine::AudioDevicesController* devices);
  AudioEngine::AudioDevicesController* getDevicesController() const { return m_pDevices; }
  void setDevicesController(AudioEngine::AudioDevicesController* devices) { m_pDevices = devices; }

 private:
  AudioEngine::AudioDevicesController* m_pDevices;
};

class ProjectSettings : public RecordingDialog {
 public:
  ProjectSettings(Frame* frame, Window* parent, TavroApp::TavroProject* project);
  void syncSamplingRate() {}
};

class OverwriteProject : public RecordingDialog {
 public:
  OverwriteProject(Frame* frame, Window* parent, TavroApp::TavroProject* project);
};

// Also the question before a project file opens over unsaved changes.
class SaveBeforeClosing : public RecordingDialog {
 public:
  SaveBeforeClosing(Frame* frame, Window* parent, TavroApp::TavroProject* project);
};

class RemoveAudio : public RecordingDialog {
 public:
  RemoveAudio(Frame* frame, Window* parent, AudioEngine::AudioEngine* engine, TavroApp::TavroProject* project);
  AudioEngine::AudioEngine* getEngine() const { return m_pEngine; }

 private:
  AudioEngine::AudioEngine* m_pEngine;
};

}  // namespace Dialog
}  // namespace UI
