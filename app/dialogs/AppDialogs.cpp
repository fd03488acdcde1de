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

AudioDevicesDialog::AudioDevicesDialog(Frame* frame, Window* parent, AudioEngine::AudioDevicesController* devices)
    : RecordingDialog(frame, parent, String("Audio Devices Dialog"), nullptr), m_pDevices(devices) {}

ProjectSettings::ProjectSettings(Frame* frame, Window* parent, TavroApp::TavroProject* project)
    : RecordingDialog(frame, parent, String("Project Settings Dialog"), project) {}

OverwriteProject::OverwriteProject(Frame* frame, Window* parent, TavroApp::TavroProject* project)
    : RecordingDialog(frame, parent, String("Overwrite Project Dialog"), project) {}

SaveBeforeClosing::SaveBeforeClosing(Frame* frame, Window* parent, TavroApp::TavroProject* project)
    : RecordingDialog(frame, parent, String("Save Before Closing Dialog"), project) {}

RemoveAudio::RemoveAudio(Frame* frame, Window* parent, AudioEngine::AudioEngine* engine,
                         TavroApp::TavroProject* project)
    : RecordingDialog(frame, parent, String("Remove Audio Dialog"), project), m_pEngine(engine) {}

}  // namespace Dialog
}  // namespace UI
