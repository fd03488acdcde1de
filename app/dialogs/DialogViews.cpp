/*
 * Builds the application's modal dialogs, shows them on command and turns their answers into work
 * on the project, the engine and the exporter. The constructor gives each dialog a slot number,
 * and from there an answer travels from the dialog's signal to a handler that ends the showing and
 * then to a follow-up chosen by slot. A follow-up may itself show a further dialog, so showings
 * nest, and shared flags remember across them that a close or an open is waiting and whether the
 * export dialog must come back. Notices from the dialog controller take a separate path and become
 * message boxes. The handlers rely on the flags being set before a showing starts and cleared
 * after it has returned with its follow-ups done.
 */
#include "app/dialogs/DialogViews.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "TsBase/Util/File.h"
#include "TsBase/Util/SystemInfo.h"
#include "TsBase/Util/Utf8.h"
#include "app-frame/AppLog.h"
#include "app-frame/CommandManager.h"
#include "app-frame/application/Application.h"
#include "app/controllers/DialogController.h"
#include "app/controllers/ExportDialogController.h"
#include "app/controllers/FileTagDialogController.h"
#include "app/dialogs/UserMessage.h"
#include "app/engine/AudioDevicesController.h"
#include "app/engine/AudioEngine.h"
#include "app/project/TavroProject.h"
#include "ui/cocoa/DialogShell.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"

namespace UI {

namespace {

using State = TavroApp::TavroProject::State;

// A null project counts as having nothing to lose, so callers can ask without a check of their
// own. Just the two modified states count; any other state lets a close or an open go ahead
// without a question.
bool hasUnsavedChanges(const TavroApp::TavroProject* project) {
  if (!project) return false;
  const State state = project->getState();
  return state == State::UntitledModified || state == State::SavedModified;
}

// The reason as a sentence of its own: a full stop unless it ends in one.
String endSentence(const String& reason) {
  // "disk full" becomes "disk full." while "Is it locked?" is left as it is. An empty reason would
  // come back as a lone full stop, so both callers test for empty first.
  const std::string text = reason.StdString();
  if (!text.empty() && (text.back() == '.' || text.back() == '!' || text.back() == '?')) return reason;
  return reason + ".";
}

// Tells whether the project has been saved before, not whether it is up to date: SavedModified
// counts as well. The follow-ups choose by this between a plain save and the Save Project As
// dialog.
bool wasSaved(const TavroApp::TavroProject* project) {
  if (!project) return false;
  const State state = project->getState();
  return state == State::Saved || state == State::SavedModified;
}

// A titled utility panel with its title-bar buttons hidden.
Native::HostWindowStyle dialogStyle() {
  Native::HostWindowStyle style;
  style.borderless = false;
  style.utility = true;
  style.resizable = false;
  style.minimizable = false;
  style.maximizable = false;
  style.closable = false;
  style.fullScreenPrimary = false;
  style.hud = false;
  style.hideButtonsWhenNoneEnabled = true;
  return style;
}

const char* const kHelpCommandId = "File.Help";

}  // namespace

// The dialog controller and the host window are used without a check and must not be null. The
// export and file tag controllers may be null, and so may the engine. All dialogs are made here,
// ahead of their first showing, in the same three steps: a frame, the dialog in it, then install,
// which ties both to a slot.
DialogViews::DialogViews(Native::HostWindow* hostWindow, UIControllers::DialogController* dialogController,
                         UIControllers::ExportDialogController* exportDialogController,
                         UIControllers::FileTagDialogController* fileTagDialogController,
                         UIControllers::MenuController* menuController)
    : Object(String("Dialog Views")),
      m_pHostWindow(hostWindow),
      m_pDialogController(dialogController),
      m_pExportDialogController(exportDialogController),
      m_pFileTagDialogController(fileTagDialogController),
      m_pMenuController(menuController) {
  // The dialogs made below receive these two pointers once, at construction. The handlers further
  // down call project() afresh instead, and check the result for null.
  TavroApp::TavroProject* project = m_pDialogController->getProject();
  AudioEngine::AudioEngine* engine = m_pDialogController->getEngine();
  AudioEngine::AudioDevicesController* devices = engine ? engine->getDevicesController() : nullptr;

  Frame* frame = newFrame("Dialog Devices Window Frame");
  m_pAudioDevicesDialog = new Dialog::AudioDevicesDialog(frame, nullptr, devices);
  install(DialogIndex::kAudioDevices, frame, m_pAudioDevicesDialog, "Audio Devices", true, false);

  frame = newFrame("Project Settings Window Frame");
  m_pProjectSettingsDialog = new Dialog::ProjectSettings(frame, nullptr, project);
  if (engine) {
    Dialog::ProjectSettings* settings = m_pProjectSettingsDialog;
    // The dialog itself is named as the receiver here, not this object, and the handler ignores
    // the new rate it is passed: the dialog syncs on its own.
    engine->sampleRateChanged.connect(settings, [settings](float) { settings->syncSamplingRate(); });
  }
  install(DialogIndex::kProjectSettings, frame, m_pProjectSettingsDialog, "Project Settings", true, false);

  frame = newFrame("New Project Window Frame");
  m_pNewProjectDialog = new Dialog::NewProject(frame, nullptr);
  install(DialogIndex::kNewProject, frame, m_pNewProjectDialog, "New Project", false, false);

  frame = newFrame("Save Project Copy Window Frame");
  m_pSaveProjectCopyDialog = new Dialog::SaveProjectAs(frame, nullptr, project);
  install(DialogIndex::kSaveProjectAs, frame, m_pSaveProjectCopyDialog, "Save Project As...", true, false);

  frame = newFrame("Save Project As Window Frame");
  m_pSaveSessionAsDialog = new Dialog::SaveSessionAs(frame, nullptr, project);
  install(DialogIndex::kSaveSessionAs, frame, m_pSaveSessionAsDialog, "Save Session (.TVN) As...", true, false);

  frame = newFrame("Overwrite Project Window Frame");
  m_pOverwriteProjectDialog = new Dialog::OverwriteProject(frame, nullptr, project);
  // The last two arguments of install are help and discard. The questions offer no help but have a
  // third answer, which they report through alternateRequested, so they pass false and true.
  install(DialogIndex::kOverwriteProject, frame, m_pOverwriteProjectDialog, "Overwrite Project", false, true);

  frame = newFrame("Save Before Closing Window Frame");
  m_pSaveBeforeClosingDialog = new Dialog::SaveBeforeClosing(frame, nullptr, project);
  install(DialogIndex::kSaveBeforeClosing, frame, m_pSaveBeforeClosingDialog, "Save Project", false, true);

  frame = newFrame("Opening Project Window Frame");
  // The same class as the close question, but with a slot of its own, because the answers lead
  // elsewhere: here Don't Save must let a waiting open go on instead of closing the project
  // itself.
  m_pSaveBeforeOpeningDialog = new Dialog::SaveBeforeClosing(frame, nullptr, project);
  install(DialogIndex::kOpeningProject, frame, m_pSaveBeforeOpeningDialog, "Open Project", false, true);

  frame = newFrame("Remove Audio Window Frame");
  m_pRemoveAudioDialog = new Dialog::RemoveAudio(frame, nullptr, engine, project);
  // Keep arrives as alternateRequested after the dialog has already removed the track. The discard
  // connection is therefore needed just to end the showing; discardFollowUp has no case for this
  // slot.
  install(DialogIndex::kRemoveAudio, frame, m_pRemoveAudioDialog, "Remove Audio", false, true);

  // The export and file tag dialogs are views of their controllers: without
  // one there is no dialog, and its index shows nothing.
  if (m_pExportDialogController) {
    frame = newFrame("Export Audio Window Frame");
    m_pExportDialog = new Dialog::ExportDialog(frame, nullptr, m_pExportDialogController);
    install(DialogIndex::kExport, frame, m_pExportDialog, "Export Audio", true, false);
    // Connected outside install, since this request exists on the export dialog and not among the
    // signals that install wires up.
    m_pExportDialog->ditherHelpRequested.connect(this, [this] { onDitherHelpRequested(); });
  }
  if (m_pFileTagDialogController) {
    frame = newFrame("File Tag Window Frame");
    m_pFileTagDialog = new Dialog::FileTagDialog(frame, nullptr, m_pFileTagDialogController);
    install(DialogIndex::kFileTag, frame, m_pFileTagDialog, "Track Info", true, false);
  }

  if (engine)
    engine->sampleRateChanged.connect(this, [this, engine](float) {
      // Asks the engine for its devices controller at each change of rate instead of reusing the
      // pointer fetched at the top of the constructor.
      m_pAudioDevicesDialog->setDevicesController(engine->getDevicesController());
    });

  Command::CommandManager* manager = commands();
  using Handler = std::function<bool(const Command::CommandInvocation&)>;
  // Both commands are how the rest of the program reaches the dialogs. A handler returns false
  // when the invocation is not of the type it expects, and true once the request has been dealt
  // with, even if the user cancelled or no dialog was needed.
  Command::CommandManager::connectCommandImpl(
      manager->registerCommand(String(kLaunchDialogCommandId), {}), this,
      Handler([this](const Command::CommandInvocation& invocation) { return onLaunchDialog(invocation); }));
  Command::CommandManager::connectCommandImpl(
      manager->registerCommand(String(kOpenProjectDialogCommandId), {}), this,
      Handler([this](const Command::CommandInvocation& invocation) { return onOpenProjectDialog(invocation); }));

  connectNotices();
}

DialogViews::~DialogViews() {
  // Each shell's host window takes its frame and the dialog with it.
  for (unsigned i = kDialogCount; i-- > 0;) {
    // The loop counts down from kDialogCount - 1 to 0; the test comes before the decrement takes
    // effect in the body, so the unsigned index never wraps inside it. The plain pointer is
    // cleared before the shell goes, because the dialog it points to goes with the shell.
    m_dialogs[i] = nullptr;
    m_shells[i].reset();
  }
}

Frame* DialogViews::newFrame(const char* name) const {
  // Rectangles here run left, right, top, bottom with both ends included, so 0 to -1 is an empty
  // one; the real size is known once the dialog exists. The frame shares the main window's canvas,
  // which is also where commands() finds the command manager.
  return new Frame(m_pHostWindow->getFrame()->getCanvas(), Point(0, 0), Rect(0, -1, 0, -1), String(name));
}

// Must be called after the dialog is built, because the shell takes its size from the dialog: a
// width of 400 gives the columns 0 to 399. The frame gets its root window before it is handed to
// the shell.
void DialogViews::install(unsigned index, Frame* frame, Dialog::TavroDialog* dialog, const char* title, bool help,
                          bool discard) {
  m_dialogs[index] = dialog;
  frame->setRootWindow(dialog);
  frame->setDrawEnabled(true);
  m_shells[index] = std::make_shared<Native::Dialog::Shell>(
      frame, m_pHostWindow->getNativeView(), String(title), String(title), dialogStyle(),
      Rect(0, dialog->getWidth() - 1, 0, dialog->getHeight() - 1), true);
  // The shell is stored before any signal is connected, so a handler that receives this index can
  // count on a shell in its slot. The index is captured by value and is all that tells the dialogs
  // apart later.
  dialog->acceptRequested.connect(this, [this, index] { onAcceptRequested(index); });
  dialog->cancelRequested.connect(this, [this, index] { onCancelRequested(index); });
  if (help) dialog->helpRequested.connect(this, [this, index] { onHelpRequested(index); });
  if (discard) dialog->alternateRequested.connect(this, [this, index] { onDiscardRequested(index); });
}

// Each handler runs a modal box and returns when it has been answered. Where the wording depends
// on the project, the project is looked up when the notice arrives and may be null, in which case
// the general wording is used.
void DialogViews::connectNotices() {
  UIControllers::DialogController& notices = *m_pDialogController;
  notices.fileNotFound.connect(this, [this](Util::FilePath& path) {
    showMessage("File Not Found",
                String("The file \"%1\" could not be opened, because it could not be found.\n").Arg(path.GetPathString()));
  });
  notices.fileAlreadyExists.connect(this, [this](Util::FilePath& path) {
    const String text = String("\"%1\" already exists. Do you want to replace it?\n").Arg(path.GetPathString());
    bool cancelled = false;
    // This question goes straight to the native box, because it needs three outcomes: the result
    // alone cannot tell No from Cancel, so cancelled is tested before yes is looked at. Yes and No
    // both answer the waiting export, and Cancel ends it.
    const bool yes = Native::askYesNoCancel(cancelled, m_pHostWindow->getNativeView(), String("File Already Exists"),
                                            text, false, 0, 0);
    TavroApp::TavroProject* current = project();
    if (!current) return;
    if (cancelled)
      current->cancelExport();
    else
      current->answerExportQuestion(yes);
  });
  notices.filenameTooLong.connect(this, [this] {
    Native::showMessage(m_pHostWindow->getNativeView(), String("File Path Too Long"),
                        String("Cannot export the file because the file path is too long. Please shorten the "
                               "filename, or export to another location that has a shorter file path."),
                        0, 0);
  });
  notices.exportNotStarted.connect(this, [this](const String& why) { showMessage("Export Not Started", why + "\n"); });
  notices.fileNotImported.connect(this, [this](Util::FilePath& path) {
    // The system's reason when the copy told it: a full disk is no matter of
    // permissions.
    const TavroApp::TavroProject* current = project();
    // An empty reason means that the project knows nothing about this file, and the general advice
    // below is given instead.
    const String why = current ? current->getImportFailure(path) : String();
    if (!why.IsEmpty()) {
      showMessage("File Not Imported", String("The file could not be added to the project folder: %1\n").Arg(why));
      return;
    }
    showMessage("File Not Imported", String("The file \"%1\" could not be added to project folder. Please check "
                                            "permissions and that the file exists.\n")
                                         .Arg(path.GetPathString()));
  });
  notices.projectFolderNotFound.connect(this, [this](Util::FolderPath& folder) {
    // Only the program's own untitled folder is made again; a saved
    // project's folder stays gone, and the files are not imported.
    const TavroApp::TavroProject* current = project();
    // Without a project, or with one that was never saved, the text promises that the folder will
    // be made again. A saved project must not reach that text.
    if (current && wasSaved(current)) {
      showMessage("Project Folder Not Found",
                  TavroApp::TavroProject::describeGoneFolder(folder) + "\nThe files were not imported.\n");
      return;
    }
    showMessage("Project Folder Not Found",
                String("The project folder \"%1\" has been moved or deleted.  This folder will be recreated before "
                       "audio files are imported.\n")
                    .Arg(folder.GetPathString()));
  });
  notices.saveFailed.connect(this, [this] {
    // The file that failed and the system's reason, when the project knows
    // them, in place of the guess at permissions (a full disk is no matter of
    // permissions).
    const TavroApp::TavroProject* current = project();
    if (current && !current->getSaveFailure().IsEmpty()) {
      showMessage("Save Failed", String("The project was unable to save. \n") + current->getSaveFailure() + "\n");
      return;
    }
    showMessage("Save Failed", String("The project was unable to save. Please check permissions. \n"));
  });
  notices.fileNotSupported.connect(this, [this](const Util::FilePath& path) {
    showMessage("File Not Supported",
                String("The file \"%1\" could not be opened, because it is not a supported audio file.\n")
                    .Arg(path.GetPathString()));
  });
  notices.fileTypesNotImported.connect(this, [this](const std::vector<Util::FilePath>& files) {
    if (files.empty()) return;
    const String types =
        String("Audio files of the types %1 can be imported.\n").Arg(TavroApp::TavroProject::importTypesText());
    // One file is named within the sentence; several are listed one to a line under a heading.
    // Both forms end with the types that can be imported.
    if (files.size() == 1) {
      showMessage("File Not Supported",
                  String("The file \"%1\" could not be opened, because it is not a supported audio file. %2")
                      .Arg(files.front().GetPathString())
                      .Arg(types));
      return;
    }
    String text("These files were not imported, because they are not supported audio files:\n");
    for (const Util::FilePath& file : files) text = text + String("\"%1\"\n").Arg(file.GetPathString());
    showMessage("Files Not Supported", text + types);
  });
  notices.fileNotOpened.connect(this, [this](const Util::FilePath& path, const String& why) {
    // A name that is not UTF-8 is shown byte for byte, not dropped.
    showMessage("File Not Opened", String("The file \"%1\" could not be opened: %2.\n")
                                       .Arg(String(Util::ShownAsUtf8(path.GetPathString().StdString())))
                                       .Arg(why));
  });
  notices.fileTruncated.connect(this, [this](const Util::FilePath& path, double held, double declared) {
    // A file that declares no length ends without the mark that closes it.
    if (!(declared > held)) {
      showMessage("File Cut Short",
                  String("The file \"%1\" is cut short: its audio ends after %2 s without the mark that closes it, "
                         "and only that much is imported.\n")
                      .Arg(path.GetPathString())
                      .Arg(held, 1, 'f'));
      return;
    }
    showMessage("File Shorter Than Its Header",
                String("The file \"%1\" is shorter than its header says: it holds only %2 s of its %3 s of audio, "
                       "and only that much is imported.\n")
                    .Arg(path.GetPathString())
                    .Arg(held, 1, 'f')
                    .Arg(declared, 1, 'f'));
  });
  notices.channelCountNotSupported.connect(
      this, [this](const Util::FilePath& path, unsigned channels, unsigned supported) {
        showMessage("File Not Supported",
                    String("The file \"%1\" could not be opened, because it has %2 channels; files of up to %3 "
                           "channels can be opened.\n")
                        .Arg(path.GetPathString())
                        .Arg(channels)
                        .Arg(supported));
      });
  notices.projectHeldElsewhere.connect(this, [this](const Util::FilePath& path) {
    showMessage("Project Open Elsewhere",
                String("The project \"") + path.GetPathString() +
                    String("\" is open in another instance of the program. It is opened here to look at: nothing is "
                           "saved into its folder from here. Save Project As keeps what you change here as a new "
                           "project.\n"));
  });
  notices.missingTracksKept.connect(this, [this](const std::vector<Util::FilePath>& files) {
    // Why the files that are there cannot be read, by the project's order.
    const TavroApp::TavroProject* kept = project();
    // Files and problems are two lists matched by position, the problem at i belonging to the file
    // at i. They are copied once here, and the lookup stops at the end of the shorter one.
    const std::vector<Util::FilePath> keptFiles = kept ? kept->getMissingTrackFiles() : std::vector<Util::FilePath>();
    const std::vector<String> keptProblems = kept ? kept->getMissingTrackProblems() : std::vector<String>();
    auto problemOf = [&](const Util::FilePath& file) {
      for (size_t i = 0; i < keptFiles.size() && i < keptProblems.size(); ++i)
        if (keptFiles[i] == file) return keptProblems[i];
      // An empty answer stands for a file that simply could not be found, and the wording below
      // depends on that: a file with a problem text is there but cannot be read.
      return String();
    };
    bool unreadable = false, missing = false;
    // The conditional picks which of the two flags is set to true. One file not found and one
    // unreadable leave both set, which selects the mixed heading; a single file can set just one
    // of them.
    for (const Util::FilePath& file : files) (problemOf(file).IsEmpty() ? missing : unreadable) = true;
    const bool one = files.size() == 1;
    String text;
    if (!unreadable) {
      text = one ? String("The audio file of one track could not be found:\n")
                 : String("The audio files of %1 tracks could not be found:\n").Arg(static_cast<unsigned>(files.size()));
    } else {
      text = one ? String("The audio file of one track is there but cannot be read:\n")
                 : String(missing ? "The audio files of %1 tracks could not be found or cannot be read:\n"
                                  : "The audio files of %1 tracks are there but cannot be read:\n")
                       .Arg(static_cast<unsigned>(files.size()));
    }
    for (const Util::FilePath& file : files) {
      const String problem = problemOf(file);
      // A record without a file name is told apart first, since there is no path to show. In the
      // last branch the reason is spelled out only when the heading speaks of unreadable files; if
      // all are missing, the heading has said it already.
      if (file.IsEmpty())
        text = text + "(a track whose record in the project file names no audio file)\n";
      else if (!problem.IsEmpty())
        text = text + String("\"%1\": %2\n").Arg(file.GetPathString()).Arg(endSentence(problem));
      else
        text = text + String(unreadable ? "\"%1\": it could not be found.\n" : "\"%1\"\n").Arg(file.GetPathString());
    }
    // The word has to agree with the flags: missing alone, unreadable alone, or both. It fills the
    // %1 in either form of the closing text, which tells the user what to look for on the tabs.
    const char* marked = !unreadable ? "missing" : missing ? "missing or unreadable" : "unreadable";
    text = text + String(one ? "The track stays in the project, silent, with its settings, and is saved with it. Its "
                               "tab, marked %1, offers Locate File... to point it at the file again.\n\nRemove it "
                               "from the project? No keeps it."
                             : "The tracks stay in the project, silent, with their settings, and are saved with it. "
                               "Their tabs, marked %1, offer Locate File... to point them at the files again.\n\n"
                               "Remove them from the project? No keeps them.")
                      .Arg(marked);
    const String title(unreadable ? "Unreadable Audio" : "Missing Audio");
    // This box needs an answer and so does not go through showMessage; the log line is written
    // here instead, before the box is shown.
    std::string line = text.StdString();
    std::replace(line.begin(), line.end(), '\n', ' ');
    AppLog::writef("message", "%s: %s", title.CStr(), line.c_str());
    // Only Yes removes: a box closed without an answer keeps the tracks.
    UserMessage message(2, 4, 2);
    message.title = title;
    message.text = text;
    UserMessageCommand command(nullptr, message);
    const bool remove = commands()->dispatchInvocation(command);
    // The project is asked for again after the box has closed, not taken from the pointer read
    // before it opened, and a project that is gone by then is left out.
    TavroApp::TavroProject* current = project();
    if (remove && current) current->removeMissingTracks();
  });
  notices.trackAudioChanged.connect(this, [this](const std::vector<TavroApp::ChangedTrackAudio>& tracks) {
    if (tracks.empty()) return;
    const bool one = tracks.size() == 1;
    String text = one ? String("The audio file of one track holds other audio than the track held when the project "
                               "was saved:\n")
                      : String("The audio files of %1 tracks hold other audio than the tracks held when the project "
                               "was saved:\n")
                            .Arg(static_cast<unsigned>(tracks.size()));
    for (const TavroApp::ChangedTrackAudio& track : tracks) {
      text = text + String("\"%1\"\n").Arg(track.file.GetPathString());
      // The differences come indented by a dash under the file they belong to, so a track with two
      // differences takes three lines.
      for (const String& difference : track.differences) text = text + String("- %1\n").Arg(difference);
    }
    text = text + (one ? "The track plays this audio with the settings it had.\n"
                       : "The tracks play this audio with the settings they had.\n");
    showMessage("Changed Audio", text);
  });
  notices.trackFilesChanged.connect(
      this, [this](const std::vector<TavroApp::ChangedTrackFile>& files, TavroApp::TrackFileUse use) {
        if (files.empty()) return;
        // Titled as the open tells the same files.
        const bool unreadable = std::any_of(files.begin(), files.end(), [](const TavroApp::ChangedTrackFile& file) {
          return !file.unreadable.IsEmpty();
        });
        const bool one = files.size() == 1;
        String text = one ? String("The audio file of one track changed on disk since the track was opened:\n")
                          : String("The audio files of %1 tracks changed on disk since the tracks were opened:\n")
                                .Arg(static_cast<unsigned>(files.size()));
        for (const TavroApp::ChangedTrackFile& file : files) {
          if (!file.unreadable.IsEmpty()) {
            text = text + String("\"%1\": %2\n").Arg(file.file.GetPathString()).Arg(endSentence(file.unreadable));
            // A file that cannot be read has nothing to compare, so its line carries the reason
            // and the list of differences is skipped.
            continue;
          }
          text = text + String("\"%1\"\n").Arg(file.file.GetPathString());
          // A file can differ in its bytes while everything described in the list is equal.
          // Without this line such a file would be named with no explanation.
          if (file.differences.empty()) text = text + "- it holds other bytes than it did\n";
          for (const String& difference : file.differences) text = text + String("- %1\n").Arg(difference);
        }
        // Shared by Play and Export, which are both refused until the file is put back or the
        // project is opened again. A save is not refused, so its text, the last branch, leaves
        // this advice out.
        const char* const again = "Put the file back as it was, or save the project and open it again to take the "
                                  "file as it is now.\n";
        if (use == TavroApp::TrackFileUse::Play)
          text = text + "Nothing is played: the track would play the file as it is now, not the audio it was opened "
                        "with. " + again;
        else if (use == TavroApp::TrackFileUse::Export)
          text = text + "Nothing is exported: the export would read the file as it is now, not the audio the track "
                        "was opened with. " + again;
        else
          text = text + "The project is saved with the track's settings; the file in it is the one on disk now, "
                        "which opening the project takes as it is.\n";
        showMessage(unreadable ? "Unreadable Audio" : "Changed Audio", text);
      });
  notices.projectFileCorrupted.connect(this, [this](const Util::FilePath& path) {
    // A file that is whole but cannot be opened here says why.
    const TavroApp::TavroProject* current = project();
    // The cause is placed in the middle of a sentence and the full stop is added after it, unlike
    // the reasons passed through endSentence.
    const String cause = current ? current->getOpenFailure() : String();
    if (!cause.IsEmpty()) {
      showMessage("Cannot Open Project",
                  String("The project file \"") + path.GetPathString() + "\" cannot be opened: " + cause + ".\n");
      return;
    }
    showMessage("Cannot Open Project",
                String("The project file \"%1\" is corrupted and cannot be opened.\n").Arg(path.GetPathString()));
  });
  notices.projectStateDamaged.connect(
      this, [this](const Util::FilePath& path, const std::vector<String>& damage, const Util::FilePath& kept) {
        String text = String("Parts of the project file \"") + path.GetPathString() +
                      "\" are damaged and could not be read; they start from their defaults:\n";
        for (const String& line : damage) text = text + line + "\n";
        // An empty path means that no copy was made, and the text has to say so, because the user
        // may be about to save over the damaged file.
        text = kept.IsEmpty() ? text + "No copy of the file could be kept. "
                              : text + "The file as it was is kept as \"" + kept.GetPathString() + "\". ";
        text = text + "Nothing is written over the project file unless you save it.\n";
        showMessage("Project Partly Damaged", text);
      });
}

Command::CommandManager* DialogViews::commands() const { return m_pHostWindow->getCanvas()->getCommandManager(); }

// May return null. The result is not kept between steps, since a modal box or a nested dialog can
// run in between.
TavroApp::TavroProject* DialogViews::project() const { return m_pDialogController->getProject(); }

Dialog::TavroDialog* DialogViews::getDialog(unsigned index) const {
  return index < kDialogCount ? m_dialogs[index] : nullptr;
}

// Null for an index out of range and for a slot that was not installed, as with the export dialog
// when it has no controller.
Native::Dialog::Shell* DialogViews::getShell(unsigned index) const {
  return index < kDialogCount ? m_shells[index].get() : nullptr;
}

// Asks for consent before another name than the one typed is used. Equal names mean the typed one
// is free, and no box is shown. If "Mix" is taken and "Mix 2" is the free name, the box offers
// "Mix 2"; Yes returns true, and on false the callers bring their dialog back and save nothing.
bool DialogViews::agreeToFreeName(const String& what, const String& taken, const String& used, const String& where) {
  if (used == taken) return true;
  UserMessage message(2, 3, 2);
  message.title = String("Name Already Taken");
  message.text = String("A %1 named \"%2\" is already in \"%3\".\n\nSave this one beside it as \"%4\"? No goes back to the "
                        "name.")
                     .Arg(what)
                     .Arg(taken)
                     .Arg(where)
                     .Arg(used);
  std::string line = message.text.StdString();
  std::replace(line.begin(), line.end(), '\n', ' ');
  AppLog::writef("message", "Name Already Taken: %s", line.c_str());
  UserMessageCommand command(nullptr, message);
  return commands()->dispatchInvocation(command);
}

// Returns true when the caller may go on with the folder and name in the dialog. On false the
// dialog has already been shown again, and an accept in that second showing has run its own
// follow-up in full. The caller must then stop, or the work would be done twice.
bool DialogViews::agreeToProjectFolder(unsigned index, Dialog::ProjectFolderDialog& dialog) {
  const Util::FolderPath folder = dialog.saveFolder;
  const String name = dialog.projectName;
  bool agreed = false;
  if (TavroApp::TavroProject::isGoneLocation(folder)) {
    // Told, never made again: it may be an unplugged disk's.
    showMessage("Folder Not Found", TavroApp::TavroProject::describeGoneLocation(folder) + "\n");
  } else {
    // A name already taken is never replaced by another without a word.
    Util::FolderPath free = folder.GetSubFolder(name);
    // Changes the path in place to one that is free. The result serves the question alone: the
    // callers still hand the controller the name as it was typed.
    TavroApp::TavroProject::makeUniqueFolderPath(free);
    agreed = agreeToFreeName("project", name, free.GetDisplayName(), folder.GetPathString());
  }
  if (!agreed) {
    // Back to the dialog, with the name the user gave.
    dialog.keepNameAtNextShowing();
    show(index);
  }
  return agreed;
}

void DialogViews::showMessage(const char* title, const String& text) {
  // What the user is told also goes into the log, on one line.
  std::string line = text.StdString();
  while (!line.empty() && line.back() == '\n') line.pop_back();
  std::replace(line.begin(), line.end(), '\n', ' ');
  // Title and text are passed as arguments and not as the format, so a percent sign in a path is
  // logged as it stands.
  AppLog::writef("message", "%s: %s", title, line.c_str());
  UserMessage message(0, 0, 1);
  message.title = String(title);
  message.text = text;
  UserMessageCommand command(nullptr, message);
  // The result is dropped, because the message offers nothing to choose between.
  commands()->dispatchInvocation(command);
}

// ---- Showing ------------------------------------------------------------------------------

bool DialogViews::show(unsigned index) {
  const bool display = Native::hasWindowServer();
  // Recorded before anything can stop the showing, so an attempt without a display is on the list
  // too. Questions that are skipped because there is nothing to ask are recorded by their callers
  // with false in the second place.
  m_launches.push_back(Launch{index, true, display});
  if (!display || !m_shells[index]) {
    // A dialog that cannot appear counts as cancelled. With unsaved changes and no display, a
    // waiting close or open is thereby given up and the changes are kept.
    cancelFollowUp(index);
    return false;
  }
  Native::Dialog::Shell* shell = m_shells[index].get();
  // No cancel follow-up runs here: the showing that is already up still waits for its own answer.
  if (shell->isRunning()) return false;
  // Cleared just before the modal run. The handlers set it when the dialog reports an answer, so
  // if it is still false afterwards the showing ended some other way and is treated as a cancel
  // below.
  m_answered[index] = false;
  // Over the main window as it is now: it may have opened after the shell was made.
  const bool accepted = shell->runModal(m_pHostWindow->getNativeView());
  if (!m_answered[index]) {
    // Set before the follow-up, because an outer showing of the same slot may still have to return
    // through this test, as when Save Project As is shown again from its own accept. Left false,
    // it would make the outer one cancel a second time.
    m_answered[index] = true;
    cancelFollowUp(index);
  }
  return accepted;
}

void DialogViews::cancelShell(unsigned index) {
  Native::Dialog::Shell* shell = m_shells[index].get();
  // The shell's cancel path: the dialog's own cancel runs and the showing ends.
  if (shell && shell->isRunning()) shell->getHostWindow()->requestClose();
}

bool DialogViews::onLaunchDialog(const Command::CommandInvocation& invocation) {
  const auto* command = dynamic_cast<const DialogCommand*>(&invocation);
  // The check for a negative index has to precede the conversion to unsigned, which would turn -1
  // into a huge number.
  if (!command || command->dialogIndex < 0 || command->dialogIndex >= static_cast<int>(kDialogCount)) return false;
  const unsigned index = static_cast<unsigned>(command->dialogIndex);
  if (index == DialogIndex::kOpeningProject) m_bClosePending = true;
  if (index == DialogIndex::kSaveBeforeClosing) {
    if (!hasUnsavedChanges(project())) {
      m_launches.push_back(Launch{index, false, false});
      // The argument is true unless the controller says it is closing. With nothing unsaved, the
      // close goes ahead without a question, but it is recorded as a launch that showed nothing.
      closeProject(!m_pDialogController->isClosing());
      return true;
    }
    // Has to be set before the question is shown: if the answer leads to Save Project As, that
    // dialog's accept looks at this flag to decide whether to close the project after the copy.
    m_bClosePending = true;
  }
  if (index == DialogIndex::kOverwriteProject && !hasUnsavedChanges(project())) {
    // Nothing to save: the new project's own dialog at once.
    m_launches.push_back(Launch{index, false, false});
    // This leaves two records on the list, the skipped question and then the New Project dialog
    // itself.
    show(DialogIndex::kNewProject);
    return true;
  }
  if (index == DialogIndex::kRemoveAudio) {
    // Nothing to remove without a current track.
    AudioEngine::AudioEngine* engine = m_pDialogController->getEngine();
    if (!engine || !engine->getCurrentTrack()) {
      m_launches.push_back(Launch{index, false, false});
      return true;
    }
  }
  show(index);
  if (index == DialogIndex::kExport) {
    // Accepting the export may open the track info dialog, and cancelling that raises the flag,
    // which brings the export dialog back here. The flag is lowered before each new showing so
    // that the showing can raise it again; the loop ends once an export dialog closes without it.
    while (m_bReshowExport) {
      m_bReshowExport = false;
      show(index);
    }
  }
  // A track info answered on its own leads back to no export dialog.
  if (index == DialogIndex::kFileTag) m_bReshowExport = false;
  // The question is answered: no close waits on it any more.
  if (index == DialogIndex::kSaveBeforeClosing || index == DialogIndex::kOpeningProject) {
    // By now the answer's follow-up has run, including any Save Project As nested in it, which
    // still needed the flag.
    m_bClosePending = false;
    if (index == DialogIndex::kOpeningProject) m_bOpenPending = false;
  }
  return true;
}

bool DialogViews::onOpenProjectDialog(const Command::CommandInvocation& invocation) {
  const auto* command = dynamic_cast<const RequestOpenProjectCommand*>(&invocation);
  if (!command) return false;
  const Util::FilePath path(command->path);
  // Stands for "the open is still wanted". Cancel, a save that did not succeed and a failure in a
  // follow-up lower it; Save and Don't Save leave it up. It must be raised before the question is
  // shown, as the answer is read back from it afterwards.
  m_bOpenPending = true;
  if (hasUnsavedChanges(project())) {
    m_bClosePending = true;
    show(DialogIndex::kOpeningProject);
  } else {
    m_launches.push_back(Launch{DialogIndex::kOpeningProject, false, false});
  }
  // Example: an untitled project with changes, Save chosen, then Save Project As cancelled. That
  // cancel finds a close pending, abandons it and lowers both flags, so nothing is opened and the
  // untitled project stays.
  if (m_bOpenPending) m_pDialogController->openProject(path);
  m_bClosePending = false;
  m_bOpenPending = false;
  return true;
}

// ---- Answers ------------------------------------------------------------------------------

void DialogViews::onAcceptRequested(unsigned index) {
  if (index >= kDialogCount) return;
  Native::Dialog::Shell* shell = m_shells[index].get();
  if (!shell->isRunning()) return;
  // Asks the showing to end, which gives the dialog the chance to refuse. The slot is marked as
  // answered only after that, so a refused dialog that is later closed in some other way still
  // gets its cancel follow-up.
  shell->requestEnd();
  // A dialog that refused its values stays up; nothing follows.
  if (shell->isRunning()) return;
  m_answered[index] = true;
  followUp([this, index] { acceptFollowUp(index); });
}

void DialogViews::onCancelRequested(unsigned index) {
  if (index >= kDialogCount) return;
  // Marked before the shell is closed, in contrast to accept: otherwise show could take the ending
  // for an unanswered one and run the cancel follow-up as well.
  m_answered[index] = true;
  cancelShell(index);
  followUp([this, index] { cancelFollowUp(index); });
}

void DialogViews::onDiscardRequested(unsigned index) {
  if (index >= kDialogCount) return;
  m_answered[index] = true;
  // Ends the showing along the cancel path, but since the slot is already marked as answered, the
  // discard follow-up runs and not the cancel one.
  cancelShell(index);
  followUp([this, index] { discardFollowUp(index); });
}

// Runs a follow-up and keeps any exception from leaving it. An exception passing out of a noexcept
// function would end the program, so the step, and then the telling of its failure, are both
// wrapped.
void DialogViews::followUp(const std::function<void()>& step) noexcept {
  String why;
  try {
    step();
    return;
  } catch (const Util::Exception::FileIO& e) {
    // An error number of 0 would be worded as if nothing had gone wrong, so the general
    // input/output error takes its place.
    const int error = e.GetErrorNumber() != 0 ? e.GetErrorNumber() : EIO;
    // The file is preferred and the folder is the fallback. With neither known, the message holds
    // the system's reason alone.
    const String path = e.GetFile().IsEmpty() ? e.GetFolder().GetPathString() : e.GetFile().GetPathString();
    // The cause before the path, which may run past the message's window.
    why = path.IsEmpty() ? String(std::strerror(error))
                         : String("%1 (\"%2\")").Arg(String(std::strerror(error))).Arg(path);
  } catch (const ::Exception::Base& e) {
    why = e.Message();
  } catch (const std::exception& e) {
    why = String(e.what());
  } catch (...) {
    why = String("an unknown failure");
  }
  try {
    // Comes before the message: a save that threw must not be followed by the close or open that
    // waited on it, even if the message cannot be shown either.
    if (m_bClosePending || m_bOpenPending) abandonClose();
    showMessage("Not Completed", String("What you asked for could not be completed: %1.\n").Arg(why));
  } catch (...) {
    AppLog::writef("dialog", "a failure could not be told");
  }
}

void DialogViews::onHelpRequested(unsigned) { commands()->invokeCommand(String(kHelpCommandId), nullptr); }

void DialogViews::onDitherHelpRequested() { Util::OpenURL(String(kDitherGuideAddress), false); }

void DialogViews::closeProject(bool replace) {
  if (TavroApp::TavroProject* current = project()) current->closeProject(replace);
}

bool DialogViews::savedOrAbandon() {
  const TavroApp::TavroProject* current = project();
  // The outcome of a save is judged by the project's state, not by a return value. Any state other
  // than Saved, or no project at all, gives up whatever was waiting, so callers may close or
  // replace the project only on true.
  if (current && current->getState() == State::Saved) return true;
  abandonClose();
  return false;
}

void DialogViews::abandonClose() {
  // A close can have started from the window, from quitting the application or from opening
  // another project, so all of them are called off together. Leaving one out would let that part
  // go on although the user, or a failed save, had stopped it.
  m_pDialogController->setClosing(false);
  m_pHostWindow->cancelClose();
  if (Application::instance) Application::instance->quitCancelled = true;
  m_bClosePending = false;
  m_bOpenPending = false;
}

void DialogViews::acceptFollowUp(unsigned index) {
  // Read once on entry and possibly null. wasSaved is false for null, which is what guards the
  // direct saveProject calls below.
  TavroApp::TavroProject* current = project();
  switch (index) {
    case DialogIndex::kAudioDevices: {
      AudioEngine::AudioEngine* engine = m_pDialogController->getEngine();
      if (!engine) break;
      // Playback stops before the new device and buffer size are applied, and it is not started
      // again here.
      if (engine->isPlaying()) engine->stop();
      if (AudioEngine::AudioDevicesController* devices = engine->getDevicesController()) {
        devices->applyOutputDevice();
        devices->applyBufferSize();
      }
      break;
    }
    case DialogIndex::kNewProject:
      // A refused folder, and one the new project cannot be made in, leave
      // the open project as it is: it closes once the new folder is made.
      if (!agreeToProjectFolder(index, *m_pNewProjectDialog)) break;
      m_pDialogController->newProject(m_pNewProjectDialog->saveFolder, m_pNewProjectDialog->projectName,
                                      m_pNewProjectDialog->samplingRate);
      break;
    case DialogIndex::kSaveProjectAs: {
      if (!agreeToProjectFolder(index, *m_pSaveProjectCopyDialog)) break;
      m_pDialogController->saveProjectCopy(m_pSaveProjectCopyDialog->saveFolder,
                                           m_pSaveProjectCopyDialog->projectName, true);
      // Runs only when this dialog was reached from a close or open question. A plain Save Project
      // As leaves the flag down and the project open.
      if (m_bClosePending && savedOrAbandon()) closeProject(!m_pDialogController->isClosing());
      break;
    }
    case DialogIndex::kSaveSessionAs: {
      const String name = m_pSaveSessionAsDialog->sessionName;
      const Util::FolderPath folder = current ? current->getProjectFolder() : Util::FolderPath();
      // Without a project folder there is nowhere to look for a name already taken, so the
      // question is skipped and the controller is called directly.
      if (!folder.IsEmpty()) {
        Util::FilePath free = folder.GetFilePath(name + ".tvn");
        TavroApp::TavroProject::makeUniqueFilePath(free);
        // The comparison is between whole file names: "Take" is checked as "Take.tvn" against the
        // free name found in the folder. On No the dialog is shown again and this accept ends,
        // since the new showing saves for itself.
        if (!agreeToFreeName("session file", name + ".tvn", free.GetFileName(), folder.GetPathString())) {
          show(DialogIndex::kSaveSessionAs);
          break;
        }
      }
      m_pDialogController->saveSessionAs(name);
      break;
    }
    case DialogIndex::kOverwriteProject:
      if (wasSaved(current))
        current->saveProject();
      else
        show(DialogIndex::kSaveProjectAs);
      // Tests both ways of saving above. The nested Save Project As has finished by now, and if it
      // was cancelled the state is not Saved, so the New Project dialog does not appear.
      if (savedOrAbandon()) show(DialogIndex::kNewProject);
      break;
    case DialogIndex::kSaveBeforeClosing:
      if (wasSaved(current)) {
        current->saveProject();
        // The project closes only if the save has really reached the Saved state; otherwise the
        // close is called off and the changes stay open.
        if (savedOrAbandon()) closeProject(!m_pDialogController->isClosing());
      } else {
        // Its accept closes the project once the copy is saved.
        show(DialogIndex::kSaveProjectAs);
      }
      // Lowered last, because the nested Save Project As reads it to know that a close must follow
      // its copy.
      m_bClosePending = false;
      break;
    case DialogIndex::kExport: {
      if (!m_pExportDialogController) break;
      const unsigned format = m_pExportDialogController->getFormat();
      // Formats 2 and 3 pass through the track info dialog first, and its accept then starts the
      // export with the tags. The others are exported at once.
      if (format == 2 || format == 3)
        show(DialogIndex::kFileTag);
      else
        m_pExportDialogController->exportAudio();
      break;
    }
    case DialogIndex::kOpeningProject:
      if (wasSaved(current)) {
        current->saveProject();
        // Passes true outright, as another project is about to take this one's place. The open
        // itself is not started here but in onOpenProjectDialog, after the question has returned.
        if (savedOrAbandon()) closeProject(true);
      } else {
        // A never saved project gets a folder of its own before the open.
        show(DialogIndex::kSaveProjectAs);
      }
      break;
    case DialogIndex::kFileTag:
      // Both controllers are needed, one holding the tags and the other doing the export. With
      // either missing, the accept has no further effect.
      if (m_pExportDialogController && m_pFileTagDialogController)
        m_pExportDialogController->exportAudioWithTags(m_pFileTagDialogController->getFileTagState());
      break;
    default: break;
  }
}

// Reached from the Cancel answer, from a showing that ended without an answer and from one that
// could not appear, so a case must not assume that the dialog was on screen.
void DialogViews::cancelFollowUp(unsigned index) {
  switch (index) {
    case DialogIndex::kAudioDevices: {
      AudioEngine::AudioEngine* engine = m_pDialogController->getEngine();
      if (AudioEngine::AudioDevicesController* devices = engine ? engine->getDevicesController() : nullptr) {
        // The boxes return to the applied settings.
        devices->deviceChanged();
        devices->bufferSizeChanged();
      }
      break;
    }
    case DialogIndex::kSaveProjectAs:
      // Cancelling the folder choice in the middle of a close or open means cancelling that too,
      // which is passed on to the close question's case. Without a pending close just the open
      // flag is lowered.
      if (m_bClosePending)
        cancelFollowUp(DialogIndex::kSaveBeforeClosing);
      else
        m_bOpenPending = false;
      break;
    case DialogIndex::kSaveBeforeClosing: abandonClose(); break;
    case DialogIndex::kExport:
      if (m_pExportDialogController) m_pExportDialogController->restoreSettings();
      break;
    // Lowering this flag is enough to stop the open; onOpenProjectDialog tests it when the
    // question returns and clears the close flag itself.
    case DialogIndex::kOpeningProject: m_bOpenPending = false; break;
    // The export dialog is not shown from here. The flag tells the loop in onLaunchDialog to do it
    // once the present showings have returned.
    case DialogIndex::kFileTag: m_bReshowExport = true; break;
    default: break;
  }
}

// The opening question has no case on purpose of its flags: Don't Save leaves the open flag
// raised, and that alone lets onOpenProjectDialog go on.
void DialogViews::discardFollowUp(unsigned index) {
  switch (index) {
    case DialogIndex::kOverwriteProject: show(DialogIndex::kNewProject); break;
    case DialogIndex::kSaveBeforeClosing:
      // Closes without saving, so the changes are dropped. The close flag is lowered afterwards,
      // as on the accept path.
      closeProject(!m_pDialogController->isClosing());
      m_bClosePending = false;
      break;
    default: break;
  }
}

}  // namespace UI
