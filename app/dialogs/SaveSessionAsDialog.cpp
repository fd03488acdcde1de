/*
 * Names a new state file for the current project: the shared base builds the widgets from the
 * design, and a showing refills the name and path from the project. Choosing a folder is not
 * offered, so the path is for display only.
 */
#include "app/dialogs/SaveSessionAsDialog.h"

#include "app/project/TavroProject.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace UI {
namespace Dialog {

const ProjectDialogDesign SaveSessionAs::kDesign = {
    "Save Project As", "Save Session (.TVN) As...", true, false,
    "Save session settings as an .TVN file within your project folder?", kPathTextWidth, false, 440, 100, 450, 155,
    "Layout_SaveProjectAsDialog"};

SaveSessionAs::SaveSessionAs(Frame* frame, Window* parent, TavroApp::TavroProject* project)
    : ProjectDialog(frame, parent, kDesign), sessionName("Untitled Project"), m_pProject(project) {
  build(sessionName, String());
}

SaveSessionAs::~SaveSessionAs() = default;

void SaveSessionAs::setupTabOrder() {
  setTabOrder({getNameEditBox(), getSaveButton(), getCancelButton(), getHelpButton()});
  if (getFrame()) getFrame()->setFocus(getSaveButton());
}

void SaveSessionAs::aboutToShow() {
  // Without a project the name and path stay as they were, at first "Untitled Project" and an
  // empty path.
  if (m_pProject) {
    sessionName = m_pProject->getProjectName();
    getNameEditBox()->setText(sessionName);
    showPath(m_pProject->getStateFilePath().GetFolder().GetPathString());
  }
  setupTabOrder();
}

}  // namespace Dialog
}  // namespace UI
