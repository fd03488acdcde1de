// Open requests, help, task progress and the track information that the
// file-tag controller follows.
#include <vector>

#include "TsBase/Util/File.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/SystemInfo.h"
#include "app-frame/CommandManager.h"
#include "app/controllers/DialogController.h"
#include "app/controllers/ExportDialogController.h"
#include "app/controllers/FileTagDialogController.h"
#include "app/controllers/MenuController.h"
#include "app/mainwindow/Commands.h"
#include "app/mainwindow/MainWindow.h"
#include "app/project/TavroProject.h"
#include "app/tasks/TavroTask.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/MainLoop.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/panels/progress/TavroProgressDialog.h"

namespace UI {

namespace {

// Where help lives: a document installed beside the program, else the
// maker's online copy.
const char* const kLocalHelpDocument = "Help/Tavro 7 Help.html";
const char* const kOnlineHelpDocument = "https://www.tessaly.com/support/Tavro 7 Help.html";
// A progress dialog taller than this keeps the window's size and place.
constexpr int kMaximumProgressHeight = 400;

// Both modified states count, whether or not the project has ever been saved to a file.
bool hasUnsavedChanges(const TavroApp::TavroProject& project) {
  const TavroApp::TavroProject::State state = project.getState();
  return state == TavroApp::TavroProject::State::UntitledModified ||
         state == TavroApp::TavroProject::State::SavedModified;
}

// Null when the window has no canvas or the canvas has no manager, so each caller tests the result
// before dispatching.
Command::CommandManager* commandsOf(Window* window) {
  Canvas* canvas = window->getCanvas();
  return canvas ? canvas->getCommandManager() : nullptr;
}

}  // namespace

// Works on the project passed in, not on m_pProject. Project files are handled at once, in list
// order, while audio waits until the loop ends; audio listed before a project file is therefore
// still imported after that project has been opened.
void MainWindow::openFiles(const std::vector<String>& paths, TavroApp::TavroProject* project, bool force) {
  if (!project) return;
  std::vector<Util::FilePath> audio, others;
  for (const String& text : paths) {
    if (text.IsEmpty()) continue;
    const Util::FilePath path(text);
    // Lower-cased so that "Song.TVN" is recognised as a project file too.
    const String extension = path.GetExtension().ToLower();
    if (extension == "tvn") {
      if (force || !hasUnsavedChanges(*project)) {
        // The command is off before the load starts and comes back only after openProject has
        // returned, which keeps it out of the changes that loading makes.
        setDirtyFlagCommandEnabled(false);
        project->openProject(path);
        setDirtyFlagCommandEnabled(true);
      } else {
        // The file is not opened here: the signal goes out first, then the request command if
        // there is a manager. The loop goes on, so audio from the same list is still imported into
        // the current project.
        openProjectRequested(path.GetPathString());
        if (Command::CommandManager* commands = commandsOf(this)) {
          RequestOpenProjectCommand request(path.GetPathString());
          commands->dispatchInvocation(request);
        }
      }
    } else if (TavroApp::TavroProject::isImportType(path)) {
      audio.push_back(path);
    } else {
      others.push_back(path);
    }
  }
  // One import call takes the whole batch. Remembering the folder is optional and is skipped when
  // there is no menu controller.
  if (!audio.empty()) {
    if (m_pMenuController) m_pMenuController->rememberAudioFolder(audio);
    project->importAudio(audio, {});
  }
  // Passed over as before, but the user hears which, once for the lot, from
  // a later turn: a drop is answered to the program it came from before a
  // message holds the loop.
  if (others.empty()) return;
  // The list is copied into the call because the local one is gone by the time it runs. The
  // project is captured as a plain pointer, so it must still exist in that later turn.
  Native::getPlatformSupport().getMainLoop().postFor(
      this, [project, others]() { project->refuseImportTypes(others); });
}

void MainWindow::disconnectOpenFiles() {
  // The connections stay in the vector, only disconnected, so calling this twice does no harm.
  for (ScopedConnection& connection : m_openRequestConnections) connection.disconnect();
}

bool MainWindow::isConnectedToOpenFiles() const {
  // One live connection is enough for true; an empty vector gives false.
  for (const ScopedConnection& connection : m_openRequestConnections)
    if (connection.connected()) return true;
  return false;
}

void MainWindow::showHelp(unsigned) {
  const Util::FilePath local = Util::Path::GetModuleFolder().GetFilePath(String(kLocalHelpDocument));
  // The local copy is tried only if it exists, and a failure to open it falls through to the
  // online copy instead of ending here.
  if (Util::File(local).Exists() && Util::OpenURL(local.GetPathString(), true)) return;
  if (Util::OpenURL(String(kOnlineHelpDocument), false)) return;
  // Nothing here shows documents (no desktop opener): the user is told where
  // the help is instead of the click doing nothing.
  showError(String("Help"), String("The help could not be opened: this system has no program that opens web "
                                   "pages (xdg-open). The help is at %1")
                                .Arg(String(kOnlineHelpDocument)));
}

void MainWindow::setupTavroProgressDialog() {
  Canvas* canvas = getCanvas();
  m_pProgressHostWindow.reset(Native::createHostWindow(canvas, String(Dialog::TavroProgressDialog::kHostWindowName)));
  Native::HostWindow* host = m_pProgressHostWindow.get();
  Frame* frame = host->getFrame();
  // m_pDialogController must exist before this runs: its task master is passed to the dialog, and
  // its taskStarted signal is connected below.
  m_pProgressDialog = new Dialog::TavroProgressDialog(frame, nullptr, host, m_pDialogController->getTaskMaster());
  // The dialog becomes the root window before drawing is enabled, so the frame has content by the
  // time it may draw.
  frame->setRootWindow(m_pProgressDialog);
  frame->setDrawEnabled(true);
  m_pDialogController->taskStarted.connect(
      this, [this](std::shared_ptr<Tasks::TavroTask> task) { onTaskStarted(task); });
  m_pProgressDialog->sizeChanged.connect(this, [this]() { onProgressDialogResized(); });
  m_pProgressDialog->tasksFinished.connect(this, [this]() { onProgressFinished(); });
}

void MainWindow::onTaskStarted(const std::shared_ptr<Tasks::TavroTask>& task) {
  // A null task shows no progress, but the menus are still disabled below.
  if (task) m_pProgressDialog->showTaskProgress(Tasks::TavroTask::infoOf(task));
  if (Command::CommandManager* commands = commandsOf(this)) {
    // Paired with onProgressFinished, which enables the menus again; without that call they would
    // stay disabled.
    EnableMenusCommand disable(0);
    commands->dispatchInvocation(disable);
  }
}

void MainWindow::onProgressDialogResized() {
  const Rect dialog = m_pProgressDialog->getRect();
  // Rect edges are inclusive, hence the + 1: left 0 and right 399 make a width of 400.
  const int width = dialog.right - dialog.left + 1;
  const int height = dialog.bottom - dialog.top + 1;
  // A height of exactly 400 is still applied; 401 leaves the window as it is.
  if (height > kMaximumProgressHeight) return;
  // The content size is set before the frame rectangle is read, so that the centring below uses
  // the window's new outer size.
  m_pProgressHostWindow->setContentSize(Size(width, height));
  const Rect main = getHostWindow()->getFrameRect();
  const Rect progress = m_pProgressHostWindow->getFrameRect();
  // Centres over the main window: with its left at 100 and right at 899, the width is 800 and the
  // centre x is 100 + 400 = 500.
  m_pProgressHostWindow->centreAt(main.left + (main.right - main.left + 1) / 2,
                                  main.top + (main.bottom - main.top + 1) / 2, progress.right - progress.left + 1,
                                  progress.bottom - progress.top + 1);
}

void MainWindow::onProgressFinished() {
  if (Command::CommandManager* commands = commandsOf(this)) {
    EnableMenusCommand enable(1);
    commands->dispatchInvocation(enable);
  }
}

// Does nothing until the tag controller has been created.
void MainWindow::applyFileTagTrackNumber(unsigned selectedTrack) {
  UIControllers::FileTagDialogController* tags = m_pFileTagDialogController.get();
  if (!tags) return;
  checked_value<unsigned> number;
  // Track indexes start at 0 and tag numbers at 1, so index 0 gives track number 1. When not all
  // tracks are exported, the number is passed on unset.
  if (tags->isAllTracks()) number = checked_value<unsigned>(selectedTrack + 1);
  tags->setTrackNumber(number);
}

void MainWindow::createFileTagDialogController() {
  m_pFileTagDialogController = makeOwned(new UIControllers::FileTagDialogController());
  const checked_value<unsigned> selected = m_pProject->getSelectedTrack();
  // Sets the number for the track already selected, since the signal below reports only later
  // selections.
  if (selected.valid()) applyFileTagTrackNumber(selected.get());
  m_pProject->trackSelecting.connect(this, [this](unsigned index) { applyFileTagTrackNumber(index); });
  // The export controller must be created before this method runs; otherwise the tags follow the
  // track selection alone.
  if (UIControllers::ExportDialogController* exports = m_pExportDialogController.get()) {
    exports->exportAllTracksChanged.connect(this, [this](bool all) {
      // Must come before applyFileTagTrackNumber, which reads this flag to decide between a number
      // and none. With no track selected, the number is left as it was.
      m_pFileTagDialogController->setAllTracks(all);
      const checked_value<unsigned> track = m_pProject->getSelectedTrack();
      if (track.valid()) applyFileTagTrackNumber(track.get());
    });
    exports->filenameChanged.connect(this, [this](String name) {
      // A single file name can supply the title of one track only, so it is ignored while all
      // tracks are exported.
      if (m_pFileTagDialogController->isAllTracks()) return;
      const std::string text = name.StdString();
      // Cuts at the first dot: "Take 1.final.wav" gives "Take 1". A name without a dot is kept
      // whole, because find then returns npos.
      m_pFileTagDialogController->setTitle(String(text.substr(0, text.find('.')).c_str()));
    });
  }
}

}  // namespace UI
