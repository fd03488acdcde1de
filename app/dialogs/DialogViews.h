#pragma once

// The presenter of the application's modal dialogs. It builds the eleven
// dialogs once, each the root window of a frame of its own inside a modal
// shell, answers "Launch Dialog" (show a dialog by its DialogIndex) and
// "Open Project Dialog" (open a project file, first asking about unsaved
// changes), carries out what each answer means, and turns the dialog
// controller's notices into user messages and alert boxes.
//
// Without a window server no dialog is put up: each showing reads as
// cancelled, the safe answer. UI thread only.
#include <array>
#include <memory>
#include <vector>

#include "TsBase/Util/Object.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "app/dialogs/ConfirmationDialogs.h"
#include "app/dialogs/ExportDialog.h"
#include "app/dialogs/FileTagDialog.h"
#include "app/dialogs/NewProjectDialog.h"
#include "app/dialogs/SaveProjectAsDialog.h"
#include "app/dialogs/SaveSessionAsDialog.h"
#include "app/dialogs/SettingsDialogs.h"
#include "app/mainwindow/Commands.h"

namespace Command {
class CommandInvocation;
class CommandManager;
}  // namespace Command
namespace UIControllers {
class DialogController;
class ExportDialogController;
class FileTagDialogController;
class MenuController;
}  // namespace UIControllers

namespace UI {
namespace Native {
class HostWindow;
namespace Dialog {
class Shell;
}
}  // namespace Native

class DialogViews : public Object {
 public:
  static constexpr unsigned kDialogCount = 11;
  // The dithering guide, opened by the export dialog's dither help.
  static constexpr const char* kDitherGuideAddress = "https://download.tavro.example/guides/Tavro_Dither_Guide.pdf";

  // One "Launch Dialog" as it reached the presenter, or one "Open Project
  // Dialog" under the index of its question (9).
  struct Launch {
    unsigned index = 0;
    bool shown = false;      // false: answered without asking
    bool displayed = false;  // false: asked without a window server (read as cancelled)
  };

  DialogViews(Native::HostWindow* hostWindow, UIControllers::DialogController* dialogController,
              UIControllers::ExportDialogController* exportDialogController,
              UIControllers::FileTagDialogController* fileTagDialogController,
              UIControllers::MenuController* menuController);
  ~DialogViews() override;
  DialogViews(const DialogViews&) = delete;
  DialogViews& operator=(const DialogViews&) = delete;

  bool onLaunchDialog(const Command::CommandInvocation& invocation);
  bool onOpenProjectDialog(const Command::CommandInvocation& invocation);

  // The dialogs' requests, bound with the dialog's index.
  void onAcceptRequested(unsigned index);
  void onCancelRequested(unsigned index);
  void onDiscardRequested(unsigned index);
  void onHelpRequested(unsigned index);
  void onDitherHelpRequested();

  // The dialog and the shell at an index; null past the table.
  Dialog::TavroDialog* getDialog(unsigned index) const;
  Native::Dialog::Shell* getShell(unsigned index) const;
  Dialog::AudioDevicesDialog* getAudioDevicesDialog() const { return m_pAudioDevicesDialog; }
  Dialog::ProjectSettings* getProjectSettingsDialog() const { return m_pProjectSettingsDialog; }
  Dialog::NewProject* getNewProjectDialog() const { return m_pNewProjectDialog; }
  Dialog::SaveProjectAs* getSaveProjectCopyDialog() const { return m_pSaveProjectCopyDialog; }
  Dialog::SaveSessionAs* getSaveSessionAsDialog() const { return m_pSaveSessionAsDialog; }
  Dialog::OverwriteProject* getOverwriteProjectDialog() const { return m_pOverwriteProjectDialog; }
  Dialog::SaveBeforeClosing* getSaveBeforeClosingDialog() const { return m_pSaveBeforeClosingDialog; }
  Dialog::SaveBeforeClosing* getSaveBeforeOpeningDialog() const { return m_pSaveBeforeOpeningDialog; }
  Dialog::RemoveAudio* getRemoveAudioDialog() const { return m_pRemoveAudioDialog; }
  Dialog::ExportDialog* getExportDialog() const { return m_pExportDialog; }
  Dialog::FileTagDialog* getFileTagDialog() const { return m_pFileTagDialog; }

  const std::vector<Launch>& getLaunches() const { return m_launches; }
  bool isClosePending() const { return m_bClosePending; }
  bool isOpenPending() const { return m_bOpenPending; }
  bool isReshowExport() const { return m_bReshowExport; }

 private:
  Frame* newFrame(const char* name) const;
  // Makes the dialog the frame's root, wraps it in its shell and connects its requests.
  void install(unsigned index, Frame* frame, Dialog::TavroDialog* dialog, const char* title, bool help, bool discard);
  void connectNotices();

  Command::CommandManager* commands() const;
  TavroApp::TavroProject* project() const;
  // Shows dialog i and waits for its answer; false unless accepted. A
  // showing that ends with no answer (its window closed by the window
  // manager) reads as cancelled.
  bool show(unsigned index);
  // Ends a running showing as cancelled; nothing when none runs.
  void cancelShell(unsigned index);
  void acceptFollowUp(unsigned index);
  void cancelFollowUp(unsigned index);
  void discardFollowUp(unsigned index);
  // Runs what an answer starts; whatever it throws is told to the user in
  // words and ends a close or open that waited on it. Never throws.
  void followUp(const std::function<void()>& step) noexcept;
  // The project closed by the presenter: replaced unless the application is closing.
  void closeProject(bool replace);
  // A close, open or new project that waits on a save goes on only when the
  // project is saved now; otherwise it is abandoned and true is not returned.
  bool savedOrAbandon();
  // The close (and any open) is abandoned, and with it a pending quit.
  void abandonClose();

  void showMessage(const char* title, const String& text);
  // Whether a save may go on: true when the name asked for (taken) is the
  // one the save uses, else the user's answer to whether to save as used,
  // the free name beside it, in the folder where.
  bool agreeToFreeName(const String& what, const String& taken, const String& used, const String& where);
  // Whether the project folder the accepted dialog names may be made: a
  // folder to make it in that is gone is told, a taken name asked about.
  // When not, the dialog (index) is shown again with the name given.
  bool agreeToProjectFolder(unsigned index, Dialog::ProjectFolderDialog& dialog);

  Native::HostWindow* m_pHostWindow;
  UIControllers::DialogController* m_pDialogController;
  UIControllers::ExportDialogController* m_pExportDialogController;
  UIControllers::FileTagDialogController* m_pFileTagDialogController;
  UIControllers::MenuController* m_pMenuController;

  Dialog::AudioDevicesDialog* m_pAudioDevicesDialog = nullptr;
  Dialog::ProjectSettings* m_pProjectSettingsDialog = nullptr;
  Dialog::NewProject* m_pNewProjectDialog = nullptr;
  Dialog::SaveProjectAs* m_pSaveProjectCopyDialog = nullptr;
  Dialog::SaveSessionAs* m_pSaveSessionAsDialog = nullptr;
  Dialog::OverwriteProject* m_pOverwriteProjectDialog = nullptr;
  Dialog::SaveBeforeClosing* m_pSaveBeforeClosingDialog = nullptr;
  Dialog::SaveBeforeClosing* m_pSaveBeforeOpeningDialog = nullptr;
  Dialog::RemoveAudio* m_pRemoveAudioDialog = nullptr;
  Dialog::ExportDialog* m_pExportDialog = nullptr;
  Dialog::FileTagDialog* m_pFileTagDialog = nullptr;

  std::array<Dialog::TavroDialog*, kDialogCount> m_dialogs{};
  std::array<std::shared_ptr<Native::Dialog::Shell>, kDialogCount> m_shells;
  std::vector<Launch> m_launches;
  // Whether the running showing of each dialog has had its answer.
  std::array<bool, kDialogCount> m_answered{};
  bool m_bClosePending = false;
  bool m_bOpenPending = false;
  bool m_bReshowExport = false;
};

}  // namespace UI
