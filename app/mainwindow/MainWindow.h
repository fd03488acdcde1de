#pragma once

// The application's main window, in its least form: it keeps the services
// it is built with and opens the files it is given, project files as the
// project's state file and audio files as new tracks.
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "app-frame/application/ApplicationMainWindow.h"

class TavroPluginInstantiator;

namespace AudioEngine {
class AudioEngine;
}
namespace Tasks {
class TaskMaster;
}
namespace TavroApp {
class TavroDSP;
class TavroProject;
}  // namespace TavroApp
namespace Util {
class ConfigFile;
}

namespace UI {

class Canvas;
namespace Native {
class HostWindow;
}

class MainWindow : public ApplicationMainWindow {
 public:
  MainWindow(Canvas* canvas, Native::HostWindow* hostWindow, AudioEngine::AudioEngine* engine,
             Tasks::TaskMaster* taskMaster, TavroApp::TavroDSP* dsp, TavroPluginInstantiator* instantiator,
             Util::ConfigFile* preferences, TavroApp::TavroProject* project);
  ~MainWindow() override;

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // A path whose lower-cased extension is "tvn" opens as the project's state
  // file: always with `force`, without it only while the project has no
  // unsaved changes (else openProjectRequested is emitted with the path).
  // Paths ending in "wav", "mp3", "aiff", "aif" or "flac" are collected and
  // imported as new tracks after the whole list; other paths are ignored.
  void openFiles(const std::vector<String>& paths, TavroApp::TavroProject* project, bool force);
  // Stops taking the files that the platform asks the application to open.
  void disconnectOpenFiles();
  bool isConnectedToOpenFiles() const { return m_openFiles.connected(); }

  // A project file was to open over unsaved changes; the path.
  Signal<const String&> openProjectRequested;

  AudioEngine::AudioEngine* getAudioEngine() const { return m_pEngine; }
  Tasks::TaskMaster* getTaskMaster() const { return m_pTaskMaster; }
  TavroApp::TavroDSP* getDSP() const { return m_pDSP; }
  TavroPluginInstantiator* getPluginInstantiator() const { return m_pInstantiator; }
  Util::ConfigFile* getPreferences() const { return m_pPreferences; }
  TavroApp::TavroProject* getProject() const { return m_pProject; }

 private:
  AudioEngine::AudioEngine* m_pEngine;
  Tasks::TaskMaster* m_pTaskMaster;
  TavroApp::TavroDSP* m_pDSP;
  TavroPluginInstantiator* m_pInstantiator;
  Util::ConfigFile* m_pPreferences;
  TavroApp::TavroProject* m_pProject;
  ScopedConnection m_openFiles;
};

}  // namespace UI
