#pragma once

// The dialog that names a new state file for the current project, saved in
// the project's own folder. It writes nothing; whoever showed it reads the
// name after an accepted showing. UI thread only.
#include "app/dialogs/ProjectDialogSupport.h"

namespace TavroApp {
class TavroProject;
}

namespace UI {
namespace Dialog {

class SaveSessionAs : public ProjectDialog {
 public:
  static const ProjectDialogDesign kDesign;
  static constexpr int kPathTextWidth = 200;

  // The project is not owned and outlives the dialog.
  SaveSessionAs(Frame* frame, Window* parent, TavroApp::TavroProject* project);
  ~SaveSessionAs() override;

  // Read after an accepted showing.
  String sessionName;

  // ---- Dialog operations ----------------------------------------------------------
  void setupTabOrder() override;
  // Starts from the project's name and folder.
  void aboutToShow() override;

  TavroApp::TavroProject* getProject() const { return m_pProject; }

 private:
  TavroApp::TavroProject* m_pProject;
};

}  // namespace Dialog
}  // namespace UI
