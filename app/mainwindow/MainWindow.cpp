#include "app/mainwindow/MainWindow.h"

namespace UI {

MainWindow::MainWindow(Canvas* canvas, Native::HostWindow* hostWindow, AudioEngine::AudioEngine* engine,
                       Tasks::TaskMaster* taskMaster, TavroApp::TavroDSP* dsp, TavroPluginInstantiator* instantiator,
                       Util::ConfigFile* preferences, TavroApp::TavroProject* project)
    : ApplicationMainWindow(canvas, hostWindow),
      m_pEngine(engine),
      m_pTaskMaster(taskMaster),
      m_pDSP(dsp),
      m_pInstantiator(instantiator),
      m_pPreferences(preferences),
      m_pProject(project) {}

MainWindow::~MainWindow() = default;

void MainWindow::openFiles(const std::vector<String>& paths, TavroApp::TavroProject* project, bool force) {
  (void)paths;
  (void)project;
  (void)force;
}

void MainWindow::disconnectOpenFiles() { m_openFiles.disconnect(); }

}  // namespace UI
