#include "TsBase/Util/Path.h"
#include "app/mainwindow/MainWindow.h"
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

void MainWindow::disconnectOpenFiles() {
  for (ScopedConnection& connection : m_openRequestConnections) connection.disconnect();
}

bool MainWindow::isConnectedToOpenFiles() const {
  for (const ScopedConnection& connection : m_openRequestConnections)
    if (connection.connected()) return true;
  return false;
}

}  // namespace UI
