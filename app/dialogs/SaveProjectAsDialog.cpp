/*
 * Supplies the design for the dialog that saves a project copy and proposes a name when it is
 * shown. The base classes make the widgets, run the folder chooser and handle acceptance;
 * buildWithFolder must run in the constructor because aboutToShow and setupTabOrder use the
 * widgets it makes.
 */
#include "app/dialogs/SaveProjectAsDialog.h"

#include "app/project/TavroProject.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace UI {
namespace Dialog {

const ProjectDialogDesign SaveProjectAs::kDesign = {
    "Save Project Copy Window", "Save Project As...", true, true,
    "Save a project folder containing all your audio files and settings?", kPathTextWidth, false, 440, 100, 450,
    155, "Layout_SaveProjectCopyWindow"};

SaveProjectAs::SaveProjectAs(Frame* frame, Window* parent, TavroApp::TavroProject* project,
                             Util::ConfigFile* preferences)
    : ProjectFolderDialog(frame, parent, kDesign, preferences), m_pProject(project) {
  buildWithFolder();
}

SaveProjectAs::~SaveProjectAs() = default;

void SaveProjectAs::setupTabOrder() {
  setTabOrder({getSetPathButton(), getNameEditBox(), getSaveButton(), getCancelButton(), getHelpButton()});
  if (getFrame()) getFrame()->setFocus(getSaveButton());
}

void SaveProjectAs::aboutToShow() {
  using State = TavroApp::TavroProject::State;
  const State state = m_pProject ? m_pProject->getState() : State::None;
  // A kept name is used up first, whatever the state. Otherwise a saved project called Demo
  // proposes "Demo Copy"; without a project the state is None, so m_pProject is not followed.
  if (!takeKeptName() && (state == State::Saved || state == State::SavedModified)) {
    projectName = m_pProject->getProjectName();
    projectName += String(" Copy");
    getNameEditBox()->setText(projectName);
  }
  setupTabOrder();
}

}  // namespace Dialog
}  // namespace UI
