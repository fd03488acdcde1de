/*
 * Keeps a record of the dialog's showings: at each one it reads the project's state through a
 * pointer it stores but never deletes, so the project has to outlive the last showing.
 */
#include "app/dialogs/AppDialogs.h"

#include <utility>

#include "app/project/TavroProject.h"

namespace UI {
namespace Dialog {

RecordingDialog::RecordingDialog(Frame* frame, Window* parent, String name, TavroApp::TavroProject* project)
    : TavroDialog(frame, parent, std::move(name), String()), m_pProject(project) {
  setFixedSize(400, 105);
  setDynamicLayout(static_cast<DynamicLayout>(0));
}

RecordingDialog::~RecordingDialog() = default;

void RecordingDialog::aboutToShow() {
  Showing showing;
  showing.projectState = m_pProject ? static_cast<unsigned>(m_pProject->getState()) : 0u;
  m_showings.push_back(showing);
}

}  // namespace Dialog
}  // namespace UI
