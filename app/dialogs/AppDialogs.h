#pragma once

// The application's modal dialogs in their least form: each records what it
// was shown with and answers as a dialog the user cancelled. None of them
// saves, creates, exports or applies anything.
#include <vector>

#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"

namespace TavroApp {
class TavroProject;
}
namespace UIControllers {
class ExportDialogController;
class FileTagDialogController;
}  // namespace UIControllers

namespace UI {
namespace Dialog {

class RecordingDialog {
 public:
  // One showing: the project's state when it began (0 without a project)
  // and the file it was about, when there was one.
  struct Showing {
    unsigned projectState = 0;
    Util::FilePath path;
  };

  RecordingDialog(String title, TavroApp::TavroProject* project);
  virtual ~RecordingDialog();
  RecordingDialog(const RecordingDialog&) = delete;
  RecordingDialog& operator=(const RecordingDialog&) = delete;

  // Records the showing; false: the dialog was cancelled.
  bool runModal(const Util::FilePath& path = Util::FilePath());

  const String& getTitle() const { return m_title; }
  TavroApp::TavroProject* getProject() const { return m_pProject; }
  const std::vector<Showing>& getShowings() const { return m_showings; }

 private:
  String m_title;
  TavroApp::TavroProject* m_pProject;
  std::vector<Showing> m_showings;
};

class NewProject : public RecordingDialog {
 public:
  NewProject();
};

class SaveProjectAs : public RecordingDialog {
 public:
  explicit SaveProjectAs(TavroApp::TavroProject* project);
};

class SaveSessionAs : public RecordingDialog {
 public:
  explicit SaveSessionAs(TavroApp::TavroProject* project);
};

class ExportDialog : public RecordingDialog {
 public:
  explicit ExportDialog(UIControllers::ExportDialogController* controller);
  UIControllers::ExportDialogController* getController() const { return m_pController; }

 private:
  UIControllers::ExportDialogController* m_pController;
};

class FileTagDialog : public RecordingDialog {
 public:
  explicit FileTagDialog(UIControllers::FileTagDialogController* controller);
  UIControllers::FileTagDialogController* getController() const { return m_pController; }

 private:
  UIControllers::FileTagDialogController* m_pController;
};

}  // namespace Dialog
}  // namespace UI
