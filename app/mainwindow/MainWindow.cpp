#include "app/mainwindow/MainWindow.h"

#include "TsBase/Util/Path.h"
#include "app/project/TavroProject.h"

namespace UI {

namespace {

bool isAudioExtension(const String& extension) {
  static const char* const kAudio[] = {"wav", "mp3", "aiff", "aif", "flac"};
  for (const char* audio : kAudio)
    if (extension == audio) return true;
  return false;
}

bool hasUnsavedChanges(const TavroApp::TavroProject& project) {
  const TavroApp::TavroProject::State state = project.getState();
  return state == TavroApp::TavroProject::State::UntitledModified ||
         state == TavroApp::TavroProject::State::SavedModified;
}

}  // namespace

MainWindow::MainWindow(Canvas* canvas, Native::HostWindow* hostWindow, AudioEngine::AudioEngine* engine,
                       Tasks::TaskMaster* taskMaster, TavroApp::TavroDSP* dsp, TavroPluginInstantiator* instantiator,
                       Util::ConfigFile* preferences, TavroApp::TavroProject* project)
    : ApplicationMainWindow(canvas, hostWindow),
      m_pEngine(engine),
      m_pTaskMaster(taskMaster),
      m_pDSP(dsp),
      m_pInstantiator(instantiator),
      m_pPreferences(preferences),
      m_pProject(project) {
  m_openFiles = filesOpened.connect(this, [this](const std::vector<String>& paths) {
    openFiles(paths, m_pProject, false);
  });
}

MainWindow::~MainWindow() = default;

void MainWindow::openFiles(const std::vector<String>& paths, TavroApp::TavroProject* project, bool force) {
  if (!project) return;
  std::vector<Util::FilePath> audio;
  for (const String& text : paths) {
    if (text.IsEmpty()) continue;
    const Util::FilePath path(text);
    const String extension = path.GetExtension().ToLower();
    if (extension == "tvn") {
      if (force || !hasUnsavedChanges(*project))
        project->openProject(path);
      else
        openProjectRequested(path.GetPathString());
    } else if (isAudioExtension(extension)) {
      audio.push_back(path);
    }
  }
  if (!audio.empty()) project->importAudio(audio, {});
}

void MainWindow::disconnectOpenFiles() { m_openFiles.disconnect(); }

}  // namespace UI
