// The File and Edit commands of the menu bar. Whoever invokes them, a menu
// item or a key binding, runs the same handler.
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "app-frame/CommandManager.h"
#include "app-frame/application/Application.h"
#include "app/controllers/MenuController.h"
#include "app/mainwindow/Commands.h"
#include "app/mainwindow/MenuBar.h"
#include "app/project/TavroProject.h"
#include "app/session/TavroAppKeyboardHandler.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Canvas.h"

namespace UI {

namespace {

// Gives an empty folder both without preferences and when the key has no stored value, so the
// panel then gets no start folder from here.
Util::FolderPath preferredFolder(Util::ConfigFile* preferences, const char* key) {
  if (!preferences) return Util::FolderPath();
  return Util::FolderPath(preferences->GetString(String(key), String()));
}

}  // namespace

// Connects one table row per command. A new File command needs its index, its name and a handler
// that takes nothing and returns bool.
void MenuView::registerFileMenuCommands() {
  struct Entry {
    Command::MenuCommandIndex index;
    const char* name;
    bool (MenuView::*handler)();
  };
  static const Entry kCommands[] = {
      {Command::kMenuNewProject, "New Project", &MenuView::onNewProject},
      {Command::kMenuOpenProject, "Open Project", &MenuView::onOpenProject},
      {Command::kMenuClearRecentProjects, "Clear Recent Projects", &MenuView::onClearRecentProjects},
      {Command::kMenuSaveProject, "Save Project", &MenuView::onSaveProject},
      {Command::kMenuSaveProjectAs, "Save Project As", &MenuView::onSaveProjectAs},
      {Command::kMenuSaveSessionAs, "Save Session (.TVN) As", &MenuView::onSaveSessionAs},
      {Command::kMenuImportAudio, "Import Audio", &MenuView::onImportAudio},
      {Command::kMenuExportAudio, "Export Audio", &MenuView::onExportAudio},
      {Command::kMenuCloseProject, "Close Project", &MenuView::onCloseProject},
      {Command::kMenuExitApplication, "Exit Application", &MenuView::onExitApplication},
  };
  for (const Entry& e : kCommands) {
    // The member pointer is copied into a local so that the lambda holds its own copy and does not
    // depend on the loop's reference.
    bool (MenuView::*handler)() = e.handler;
    m_pCommandManager->connectCommand(Command::menuCommandId(e.index), String(e.name), this,
                                      [this, handler]() { return (this->*handler)(); });
  }
}

void MenuView::registerEditMenuCommands() {
  m_pCommandManager->connectCommand(Command::menuCommandId(Command::kMenuPreferences), String("Preferences"), this,
                                    [this]() { return onPreferences(); });
}

// The command lives on this stack frame, so a handler has to take what it needs from it before the
// dispatch returns.
bool MenuView::launchDialog(int index) {
  DialogCommand command(index);
  return m_pCommandManager->dispatchInvocation(command);
}

bool MenuView::requestOpenProject(const Util::FilePath& path) {
  RequestOpenProjectCommand command(path.GetPathString());
  return m_pCommandManager->dispatchInvocation(command);
}

// A new project starts with the overwrite dialog, index 5, and not with kNewProject, so the
// present project is dealt with first.
bool MenuView::onNewProject() { return launchDialog(DialogCommand::kOverwriteProject); }

bool MenuView::onOpenProject() {
  Native::FileDialog::OpenRequest request;
  request.startFolder = preferredFolder(m_pMenuController->getPreferences(), "LastTvnFilesFolder");
  request.filterNames = String("*.tvn");
  request.filterPatterns = String("*.tvn");
  request.extensions = String("\n.tvn");
  request.title = String("Select Tavro Project file");
  request.parent = m_pHostWindow->getNativeView();
  const Util::FilePath path = Native::runOpenPanel(request);
  // An empty path means that no file was chosen; the command still counts as handled.
  if (path.IsEmpty()) return true;
  return requestOpenProject(path);
}

bool MenuView::onClearRecentProjects() {
  m_pMenuController->clearRecentProjects();
  // Without an activation under way the list is refilled at once. Otherwise the refill is put off,
  // so that the item whose command is running is not replaced under it.
  if (m_nActivations == 0)
    populateRecentProjectsMenu();
  else
    requestRebuild();  // "&Clear List" itself is one of the items refilled
  return true;
}

bool MenuView::onSaveProject() {
  TavroApp::TavroProject* project = m_pMenuController->getProject();
  if (!project) return false;
  using State = TavroApp::TavroProject::State;
  // An untitled project with changes has no file of its own yet and goes to the Save As dialog. A
  // saved one is written again even without changes, and the remaining states report the command
  // as not handled.
  switch (project->getState()) {
    case State::UntitledModified: return launchDialog(DialogCommand::kSaveProjectAs);
    case State::Saved:
    case State::SavedModified: project->saveProject(); return true;
    default: return false;
  }
}

bool MenuView::onSaveProjectAs() {
  // A key binding reaches this handler without passing the menu item, so the condition is tested
  // here as well.
  if (!m_bCanSave) return false;
  return launchDialog(DialogCommand::kSaveProjectAs);
}

bool MenuView::onSaveSessionAs() {
  // As its item: a project never saved has no folder of its own to save a
  // session file beside, only the temporary untitled one.
  if (!m_bHasBeenSaved) return false;
  return launchDialog(DialogCommand::kSaveSessionAs);
}

bool MenuView::onImportAudio() {
  std::vector<Util::FilePath> files;
  {
    // The block lasts only for this scope. It must be gone before importAudioFiles runs, so that
    // what the import shows can take input.
    const Canvas::InputBlocker block(m_pHostWindow->getCanvas(), nullptr);
    Native::FileDialog::OpenRequest request;
    request.startFolder = preferredFolder(m_pMenuController->getPreferences(), "LastAudioFilesFolder");
    request.filterNames = String("All\n*.wav\n*.mp3\n*.aiff\n*.flac");
    // Patterns pair with the filter names line by line: the first line, "All", covers five
    // patterns, and the fourth, "*.aiff", also takes "*.aif".
    request.filterPatterns = String("*.wav;*.mp3;*.aiff;*.aif;*.flac\n*.wav\n*.mp3\n*.aiff;*.aif\n*.flac");
    request.extensions = String(".wav\n.mp3\n.aiff\n.aif\n.flac");
    request.title = String("Import Audio Files");
    // A typed file of another type is told why it is not taken.
    request.typedFileOfAnyType = true;
    request.parent = m_pHostWindow->getNativeView();
    request.allPaths = &files;
    Native::runOpenPanel(request);
  }
  // When the panel gives no files the list is empty and is still passed on.
  m_pMenuController->importAudioFiles(files);
  return true;
}

bool MenuView::onExportAudio() {
  if (!m_bHasTracks) return false;
  return launchDialog(DialogCommand::kExport);
}

bool MenuView::onCloseProject() { return launchDialog(DialogCommand::kSaveBeforeClosing); }

// The loop is stopped only when requestQuit agrees; a refusal leaves the application running. The
// result is false either way.
bool MenuView::onExitApplication() {
  Application* application = Application::instance;
  if (application && application->requestQuit()) application->stop();
  return false;
}

bool MenuView::onPreferences() {
  m_pMenuController->requestPreferences();
  return true;
}

}  // namespace UI
