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

AudioDevicesDialog::AudioDevicesDialog(AudioEngine::AudioDevicesController* devices)
    : RecordingDialog(String("Audio Devices"), nullptr), m_pDevices(devices) {}

ProjectSettings::ProjectSettings(TavroApp::TavroProject* project)
    : RecordingDialog(String("Project Settings"), project) {}

NewProject::NewProject() : RecordingDialog(String("New Project"), nullptr) {}

SaveProjectAs::SaveProjectAs(TavroApp::TavroProject* project) : RecordingDialog(String("Save Project As..."), project) {}

SaveSessionAs::SaveSessionAs(TavroApp::TavroProject* project)
    : RecordingDialog(String("Save Session (.TVN) As..."), project) {}

OverwriteProject::OverwriteProject(TavroApp::TavroProject* project)
    : RecordingDialog(String("Overwrite Project"), project) {}

SaveBeforeClosing::SaveBeforeClosing(TavroApp::TavroProject* project, String title)
    : RecordingDialog(std::move(title), project) {}

RemoveAudio::RemoveAudio(AudioEngine::AudioEngine* engine, TavroApp::TavroProject* project)
    : RecordingDialog(String("Remove Audio"), project), m_pEngine(engine) {}

}  // namespace Dialog
}  // namespace UI
