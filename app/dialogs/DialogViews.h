#pragma once

// The presenter of the application's modal dialogs. It answers "Launch
// Dialog" (show a dialog by UI::DialogCommand's index) and "Open Project
// Dialog" (open a project file, first asking about unsaved changes) and
// carries out what a cancelled answer means. The dialogs are the least ones of AppDialogs.h:
// they record their showings and answer cancelled. UI thread only.
#include <array>
#include <memory>
#include <vector>

#include "TsBase/Util/Object.h"
#include "TsBase/Util/Path.h"
#include "app/dialogs/AppDialogs.h"

namespace Command {
class CommandInvocation;
}
namespace UIControllers {
class DialogController;
class ExportDialogController;
class FileTagDialogController;
class MenuController;
}  // namespace UIControllers

namespace UI {
namespace Native {
class HostWindow;
}

class DialogViews : public Object {
 public:
  static constexpr unsigned kDialogCount = 11;

  // One "Launch Dialog" as it reached the presenter, or one "Open Project
  // Dialog" under the index of its question (9).
  struct Launch {
    unsigned index = 0;
    bool shown = false;  // false: answered without showing the dialog
  };

  DialogViews(Native::HostWindow* hostWindow, UIControllers::DialogController* dialogController,
              UIControllers::ExportDialogController* exportDialogController,
              UIControllers::FileTagDialogController* fileTagDialogController,
              UIControllers::MenuController* menuController);
  ~DialogViews() override;

  bool onLaunchDialog(const Command::CommandInvocation& invocation);
  bool onOpenProjectDialog(const Command::CommandInvocation& invocation);

  // The dialog at an index; null past the table.
  Dialog::RecordingDialog* getDialog(unsigned index) const;
  const std::vector<Launch>& getLaunches() const { return m_launches; }
  bool isClosePending() const { return m_bClosePending; }
  bool isOpenPending() const { return m_bOpenPending; }

 private:
  bool show(unsigned index, const Util::FilePath& path = Util::FilePath());
  void onCancelled(unsigned index);

  Native::HostWindow* m_pHostWindow;
  UIControllers::DialogController* m_pDialogController;
  UIControllers::ExportDialogController* m_pExportDialogController;
  UIControllers::FileTagDialogController* m_pFileTagDialogController;
  UIControllers::MenuController* m_pMenuController;
  std::array<std::unique_ptr<Dialog::RecordingDialog>, kDialogCount> m_dialogs;
  std::vector<Launch> m_launches;
  bool m_bClosePending = false;
  bool m_bOpenPending = false;
};

}  // namespace UI
