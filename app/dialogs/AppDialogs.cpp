#include "app/dialogs/AppDialogs.h"

#include <utility>

#include "app/project/TavroProject.h"

namespace UI {
namespace Dialog {

RecordingDialog::RecordingDialog(String title, TavroApp::TavroProject* project)
    : m_title(std::move(title)), m_pProject(project) {}

RecordingDialog::~RecordingDialog() = default;

bool RecordingDialog::runModal(const Util::FilePath& path) {
  Showing showing;
  showing.projectState = m_pProject ? static_cast<unsigned>(m_pProject->getState()) : 0u;
  showing.path = path;
  m_showings.push_back(showing);
  return false;
}

NewProject::NewProject() : RecordingDialog(String("New Project"), nullptr) {}

SaveProjectAs::SaveProjectAs(TavroApp::TavroProject* project) : RecordingDialog(String("Save Project As..."), project) {}

SaveSessionAs::SaveSessionAs(TavroApp::TavroProject* project)
    : RecordingDialog(String("Save Session (.TVN) As..."), project) {}

ExportDialog::ExportDialog(UIControllers::ExportDialogController* controller)
    : RecordingDialog(String("Export Audio"), nullptr), m_pController(controller) {}

FileTagDialog::FileTagDialog(UIControllers::FileTagDialogController* controller)
    : RecordingDialog(String("Track Info"), nullptr), m_pController(controller) {}

}  // namespace Dialog
}  // namespace UI
