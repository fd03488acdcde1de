// Placeholder preset side of the main window; the preset side replaces this file.
#include "app/mainwindow/MainWindow.h"

namespace UI {

void MainWindow::createGlobalPresetManager() {}
void MainWindow::createModulePresetManagers() {}
void MainWindow::createPresetReadout() {}
void MainWindow::connectPresetReadoutSignals(PresetGroupBase&, Text*, const String&) {}
void MainWindow::connectPresetWindowToHistoryWindow(PresetGroupBase&, Text*, const String&) {}
void MainWindow::refreshPresetReadout(PresetGroupBase&, Text*, const String&) {}
void MainWindow::onModuleVisibilityChanged(size_t, bool) {}
void MainWindow::onModulePresetWindowClosed(size_t) {}
void MainWindow::onVisiblePanelChanged(unsigned) {}
TavroAppModulePresetGroup* MainWindow::getModulePresetGroup(size_t i) const {
  return i < m_modulePresets.size() ? m_modulePresets[i].group.get() : nullptr;
}
Controller::BoolParamMemory* MainWindow::getModulePresetVisibility(size_t i) const {
  return i < m_modulePresets.size() ? m_modulePresets[i].visible.get() : nullptr;
}

}  // namespace UI
