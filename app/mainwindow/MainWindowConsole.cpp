// Placeholder console delegate answers; the console side replaces this file.
#include "app/mainwindow/MainWindow.h"

namespace UI {

Frame* MainWindow::getFrame() { return Window::getFrame(); }
Util::ConfigFile* MainWindow::getConfigFile() { return m_pPreferences; }
void MainWindow::handleConsoleCommand(const String&) {}
void MainWindow::showPaletteEditor() {}
void MainWindow::setResourceDirectory(const checked_value<Util::FolderPath>&) {}
String MainWindow::getVersionString() { return String(); }
DSP::DSPSetBase* MainWindow::getDSPSet() { return nullptr; }
DSP::ParamSetImpl* MainWindow::getParamSet() { return nullptr; }
void MainWindow::onParamsChanged() {}
void MainWindow::handlePresetCommand(int, bool) {}
void MainWindow::addBugReportFields(std::map<String, String>&) {}
bool MainWindow::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  return ApplicationMainWindow::onMouseLeftDoubleClick(pt, modifiers);
}

}  // namespace UI
