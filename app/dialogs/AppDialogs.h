#pragma once

// The application's modal dialogs in their least form: each records what it
// was shown with and answers as a dialog the user cancelled. None of them
// saves, creates, exports or applies anything.
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace AudioEngine {
class AudioDevicesController;
class AudioEngine;
}  // namespace AudioEngine
namespace TavroApp {
class TavroProject;
}

namespace UI {
namespace Dialog {

class RecordingDialog {
 public:
  // One showing: the project's state when it began (0 without a project)
  // and the file it was about, when there was one.
  struct Showing {
    unsigned projectState = 0;
    Util::FilePath path;
  };

  RecordingDialog(String title, TavroApp::TavroProject* project);
  virtual ~RecordingDialog();
  RecordingDialog(const RecordingDialog&) = delete;
  RecordingDialog& operator=(const RecordingDialog&) = delete;

  // Records the showing; false: the dialog was cancelled.
  bool runModal(const Util::FilePath& path = Util::FilePath());

  const String& getTitle() const { return m_title; }
  TavroApp::TavroProject* getProject() const { return m_pProject; }
  const std::vector<Showing>& getShowings() const { return m_showings; }

 private:
  String m_title;
  TavroApp::TavroProject* m_pProject;
  std::vector<Showing> m_showings;
};

class AudioDevicesDialog : public RecordingDialog {
 public:
  explicit AudioDevicesDialog(AudioEngine::AudioDevicesController* devices);
  AudioEngine::AudioDevicesController* getDevicesController() const { return m_pDevices; }
  void setDevicesController(AudioEngine::AudioDevicesController* devices) { m_pDevices = devices; }

 private:
  AudioEngine::AudioDevicesController* m_pDevices;
};

class ProjectSettings : public RecordingDialog {
 public:
  explicit ProjectSettings(TavroApp::TavroProject* project);
};

class NewProject : public RecordingDialog {
 public:
  NewProject();
};

class SaveProjectAs : public RecordingDialog {
 public:
  explicit SaveProjectAs(TavroApp::TavroProject* project);
};

class SaveSessionAs : public RecordingDialog {
 public:
  explicit SaveSessionAs(TavroApp::TavroProject* project);
};

class OverwriteProject : public RecordingDialog {
 public:
  explicit OverwriteProject(TavroApp::TavroProject* project);
};

// Also the question before a project file opens over unsaved changes.
class SaveBeforeClosing : public RecordingDialog {
 public:
  SaveBeforeClosing(TavroApp::TavroProject* project, String title);
};

class RemoveAudio : public RecordingDialog {
 public:
  RemoveAudio(AudioEngine::AudioEngine* engine, TavroApp::TavroProject* project);
  AudioEngine::AudioEngine* getEngine() const { return m_pEngine; }

 private:
  AudioEngine::AudioEngine* m_pEngine;
};

}  // namespace Dialog
}  // namespace UI
