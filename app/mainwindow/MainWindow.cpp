#include "app/mainwindow/MainWindow.h"

#include "app/project/TavroProject.h"

namespace UI {

MainWindow::MainWindow(Canvas* canvas, Native::HostWindow* hostWindow, AudioEngine::AudioEngine* engine,
                       Tasks::TaskMaster* taskMaster, TavroApp::TavroDSP* dsp, TavroPluginInstantiator* instantiator,
                       Util::ConfigFile* preferences, TavroApp::TavroProject* project)
    : ApplicationMainWindow(canvas, hostWindow),
      m_pProject(project),
      m_pDSPSet(nullptr),
      m_pDSP(dsp),
      m_pEngine(engine),
      m_pTaskMaster(taskMaster),
      m_pInstantiator(instantiator),
      m_pPreferences(preferences) {
  m_openRequestConnections.emplace_back(filesOpened.connect(this, [this](const std::vector<String>& paths) {
    openFiles(paths, m_pProject, false);
  }));
}

MainWindow::~MainWindow() = default;

}  // namespace UI
