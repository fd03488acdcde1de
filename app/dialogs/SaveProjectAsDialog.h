#pragma once

// The dialog that names a copy of the current project and chooses the folder
// its project folder goes into. It copies nothing; on accept it remembers the
// folder in the preferences, and whoever showed it reads the folder and the
// name. UI thread only.
#include "app/dialogs/ProjectDialogSupport.h"

namespace TavroApp {
class TavroProject;
}

namespace UI {
namespace Dialog {

class SaveProjectAs : public ProjectFolderDialog {
 public:
  static const ProjectDialogDesign kDesign;
  static constexpr int kPathTextWidth = 200;

  // The project is not owned and outlives the dialog; the preferences are
  // the application's unless a store is given.
  SaveProjectAs(Frame* frame, Window* parent, TavroApp::TavroProject* project,
                Util::ConfigFile* preferences = nullptr);
  ~SaveProjectAs() override;

  // ---- Dialog operations ----------------------------------------------------------
  void setupTabOrder() override;
  // A saved project proposes "<name> Copy"; the folder stays as last left.
  void aboutToShow() override;

  TavroApp::TavroProject* getProject() const { return m_pProject; }

 private:
  TavroApp::TavroProject* m_pProject;
};

}  // namespace Dialog
}  // namespace UI
