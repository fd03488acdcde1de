#include "app/dialogs/DialogViews.h"

#include "app-frame/CommandManager.h"
#include "app-frame/application/Application.h"
#include "app/controllers/DialogController.h"
#include "app/engine/AudioEngine.h"
#include "app/mainwindow/Commands.h"
#include "app/project/TavroProject.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/core/Canvas.h"

namespace UI {

namespace {

bool hasUnsavedChanges(const TavroApp::TavroProject* project) {
  if (!project) return false;
  const TavroApp::TavroProject::State state = project->getState();
  return state == TavroApp::TavroProject::State::UntitledModified ||
         state == TavroApp::TavroProject::State::SavedModified;
}

}  // namespace

DialogViews::DialogViews(Native::HostWindow* hostWindow, UIControllers::DialogController* dialogController,
                         UIControllers::ExportDialogController* exportDialogController,
                         UIControllers::FileTagDialogController* fileTagDialogController,
                         UIControllers::MenuController* menuController)
    : Object(String("Dialog Views")),
      m_pHostWindow(hostWindow),
      m_pDialogController(dialogController),
      m_pExportDialogController(exportDialogController),
      m_pFileTagDialogController(fileTagDialogController),
      m_pMenuController(menuController) {
  TavroApp::TavroProject* project = m_pDialogController->getProject();
  AudioEngine::AudioEngine* engine = m_pDialogController->getEngine();
  m_dialogs[DialogCommand::kAudioDevices] =
      std::make_unique<Dialog::AudioDevicesDialog>(engine ? engine->getDevicesController() : nullptr);
  m_dialogs[DialogCommand::kProjectSettings] = std::make_unique<Dialog::ProjectSettings>(project);
  m_dialogs[DialogCommand::kNewProject] = std::make_unique<Dialog::NewProject>();
  m_dialogs[DialogCommand::kSaveProjectAs] = std::make_unique<Dialog::SaveProjectAs>(project);
  m_dialogs[DialogCommand::kSaveSessionAs] = std::make_unique<Dialog::SaveSessionAs>(project);
  m_dialogs[DialogCommand::kOverwriteProject] = std::make_unique<Dialog::OverwriteProject>(project);
  m_dialogs[DialogCommand::kSaveBeforeClosing] =
      std::make_unique<Dialog::SaveBeforeClosing>(project, String("Save Project"));
  m_dialogs[DialogCommand::kOpeningProject] = std::make_unique<Dialog::SaveBeforeClosing>(project, String("Open Project"));
  m_dialogs[DialogCommand::kRemoveAudio] = std::make_unique<Dialog::RemoveAudio>(engine, project);
  m_dialogs[DialogCommand::kExport] = std::make_unique<Dialog::RecordingDialog>(String("Export Audio"), nullptr);
  m_dialogs[DialogCommand::kFileTag] = std::make_unique<Dialog::RecordingDialog>(String("Track Info"), nullptr);

  Command::CommandManager* commands = m_pHostWindow->getCanvas()->getCommandManager();
  using Handler = std::function<bool(const Command::CommandInvocation&)>;
  Command::CommandManager::connectCommandImpl(
      commands->registerCommand(String(kLaunchDialogCommandId), {}), this,
      Handler([this](const Command::CommandInvocation& invocation) { return onLaunchDialog(invocation); }));
  Command::CommandManager::connectCommandImpl(
      commands->registerCommand(String(kOpenProjectDialogCommandId), {}), this,
      Handler([this](const Command::CommandInvocation& invocation) { return onOpenProjectDialog(invocation); }));
}

DialogViews::~DialogViews() = default;

Dialog::RecordingDialog* DialogViews::getDialog(unsigned index) const {
  return index < kDialogCount ? m_dialogs[index].get() : nullptr;
}

bool DialogViews::show(unsigned index, const Util::FilePath& path) {
  m_launches.push_back(Launch{index, true});
  if (m_dialogs[index]->runModal(path)) return true;
  onCancelled(index);
  return false;
}

void DialogViews::onCancelled(unsigned index) {
  switch (index) {
    case DialogCommand::kSaveProjectAs:
      if (m_bClosePending)
        onCancelled(DialogCommand::kSaveBeforeClosing);
      else
        m_bOpenPending = false;
      break;
    case DialogCommand::kSaveBeforeClosing:
      // The close is abandoned, and with it a pending quit.
      m_pDialogController->setClosing(false);
      m_pHostWindow->cancelClose();
      if (Application::instance) Application::instance->quitCancelled = true;
      m_bClosePending = false;
      m_bOpenPending = false;
      break;
    case DialogCommand::kOpeningProject: m_bOpenPending = false; break;
    default: break;
  }
}

bool DialogViews::onLaunchDialog(const Command::CommandInvocation& invocation) {
  const auto* command = dynamic_cast<const DialogCommand*>(&invocation);
  if (!command || command->dialogIndex < 0 || command->dialogIndex >= static_cast<int>(kDialogCount)) return false;
  const unsigned index = static_cast<unsigned>(command->dialogIndex);
  if (index == DialogCommand::kOpeningProject) m_bClosePending = true;
  if (index == DialogCommand::kSaveBeforeClosing) {
    TavroApp::TavroProject* project = m_pDialogController->getProject();
    if (!hasUnsavedChanges(project)) {
      m_launches.push_back(Launch{index, false});
      if (project) project->closeProject(!m_pDialogController->isClosing());
      return true;
    }
    m_bClosePending = true;
  }
  show(index);
  return true;
}

bool DialogViews::onOpenProjectDialog(const Command::CommandInvocation& invocation) {
  const auto* command = dynamic_cast<const RequestOpenProjectCommand*>(&invocation);
  if (!command) return false;
  const Util::FilePath path(command->path);
  TavroApp::TavroProject* project = m_pDialogController->getProject();
  m_bOpenPending = true;
  if (hasUnsavedChanges(project)) {
    m_bClosePending = true;
    show(DialogCommand::kOpeningProject, path);
  } else {
    m_launches.push_back(Launch{DialogCommand::kOpeningProject, false});
  }
  if (m_bOpenPending) m_pDialogController->openProject(path);
  m_bClosePending = false;
  m_bOpenPending = false;
  return true;
}

}  // namespace UI
