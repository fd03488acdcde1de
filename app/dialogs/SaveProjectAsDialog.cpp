#include "app/dialogs/SaveProjectAsDialog.h"

#include "TsBase/Util/ConfigFile.h"
#include "app/controllers/FileNameRules.h"
#include "app/dialogs/DialogWidgets.h"
#include "app/dialogs/ProjectDialogSupport.h"
#include "app/project/TavroProject.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace UI {
namespace Dialog {

SaveProjectAs::SaveProjectAs(Frame* frame, Window* parent, TavroApp::TavroProject* project,
                             Util::ConfigFile* preferences)
    : TavroDialog(frame, parent, String("Save Project Copy Window"), String("Save Project As...")),
      m_pProject(project),
      m_pPreferences(preferencesOrApplication(preferences)) {
  saveFolder = initialSaveFolder(m_pPreferences);
  projectName = String("Untitled Project");

  m_pSaveButton = createButton(frame, this, String("Save Button"), String("Save"), ButtonOptionCheck);
  m_pSaveButton->clicked.forwardTo(acceptRequested);
  m_pCancelButton = createButton(frame, this, String("Cancel Button"), String("Cancel"), ButtonOptionCross);
  m_pCancelButton->clicked.forwardTo(cancelRequested);
  m_pHelpButton = createButton(frame, this, String("Help Button"), String("Help"), ButtonOptionHelp);
  m_pHelpButton->clicked.forwardTo(helpRequested);
  m_pSetPathButton =
      createButton(frame, this, String("Update Project Path Button"), String("Set path..."), ButtonOptionNone);
  m_pSetPathButton->clicked.connect(this, [this] { onSetPathClicked(); });
  m_pNameEdit = createNameEditBox(frame, this, projectName);
  m_pNameEdit->editCommitted.connect(this, [this] { applyNameRule(m_pNameEdit, projectName); });
  m_pNameLabel = createDialogText(frame, this, String("Project Name Label"), String("Project Name:"));
  m_pPathLabel = createDialogText(frame, this, String("Project Path Label"), String("Project Path:"));
  m_pPathText = createDialogText(frame, this, String("Project Path Text"), saveFolder.GetPathString());
  m_pMessage = createDialogText(frame, this, String("Message"),
                                String("Save a project folder containing all your audio files and settings?"));
  m_pPathText->setFixedWidth(kPathTextWidth);
  showFolder();

  setProperty<Size>("Dark Background Size", Size(440, 100));
  setFixedSize(450, 155);
  setDynamicLayout(LayoutFactoryMade);
  setLayoutName(String("Layout_SaveProjectCopyWindow"));
  loadLayout();
}

SaveProjectAs::~SaveProjectAs() = default;

void SaveProjectAs::setupTabOrder() {
  setTabOrder({m_pSetPathButton, m_pNameEdit, m_pSaveButton, m_pCancelButton, m_pHelpButton});
  if (getFrame()) getFrame()->setFocus(m_pSaveButton);
}

bool SaveProjectAs::onAccept() {
  if (!UIControllers::isUsableFileName(projectName) || saveFolder.IsEmpty()) return false;
  if (m_pPreferences) m_pPreferences->SetString(String(kLastProjectSaveFolderKey), saveFolder.GetPathString());
  return true;
}

void SaveProjectAs::aboutToShow() {
  using State = TavroApp::TavroProject::State;
  const State state = m_pProject ? m_pProject->getState() : State::None;
  if (state == State::Saved || state == State::SavedModified) {
    projectName = m_pProject->getProjectName();
    projectName += String(" Copy");
    m_pNameEdit->setText(projectName);
  }
  setupTabOrder();
}

void SaveProjectAs::onSetPathClicked() {
  const Util::FolderPath chosen =
      Native::chooseFolder(saveFolder, String(), getFrame() ? getFrame()->getNativeView() : nullptr);
  if (chosen.IsEmpty()) return;
  saveFolder = chosen;
  showFolder();
}

void SaveProjectAs::showFolder() {
  setShortenedText(m_pPathText, saveFolder.GetPathString(), kPathTextWidth);
}

}  // namespace Dialog
}  // namespace UI
