#include "app/dialogs/SaveSessionAsDialog.h"

#include "app/controllers/FileNameRules.h"
#include "app/dialogs/DialogWidgets.h"
#include "app/dialogs/ProjectDialogSupport.h"
#include "app/project/TavroProject.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace UI {
namespace Dialog {

SaveSessionAs::SaveSessionAs(Frame* frame, Window* parent, TavroApp::TavroProject* project)
    : TavroDialog(frame, parent, String("Save Project As"), String("Save Session (.TVN) As...")),
      m_pProject(project) {
  sessionName = String("Untitled Project");

  m_pSaveButton = createButton(frame, this, String("Save Button"), String("Save"), ButtonOptionCheck);
  m_pSaveButton->clicked.forwardTo(acceptRequested);
  m_pCancelButton = createButton(frame, this, String("Cancel Button"), String("Cancel"), ButtonOptionCross);
  m_pCancelButton->clicked.forwardTo(cancelRequested);
  m_pHelpButton = createButton(frame, this, String("Help Button"), String("Help"), ButtonOptionHelp);
  m_pHelpButton->clicked.forwardTo(helpRequested);
  m_pNameEdit = createNameEditBox(frame, this, sessionName);
  m_pNameEdit->editCommitted.connect(this, [this] { applyNameRule(m_pNameEdit, sessionName); });
  m_pNameLabel = createDialogText(frame, this, String("Project Name Label"), String("Project Name:"));
  m_pPathLabel = createDialogText(frame, this, String("Project Path Label"), String("Project Path:"));
  m_pPathText = createDialogText(frame, this, String("Project Path Text"), String());
  m_pMessage = createDialogText(frame, this, String("Message"),
                                String("Save session settings as an .TVN file within your project folder?"));
  m_pPathText->setFixedWidth(kPathTextWidth);

  setProperty<Size>("Dark Background Size", Size(440, 100));
  setFixedSize(450, 155);
  setDynamicLayout(LayoutFactoryMade);
  setLayoutName(String("Layout_SaveProjectAsDialog"));
  loadLayout();
}

SaveSessionAs::~SaveSessionAs() = default;

void SaveSessionAs::setupTabOrder() {
  setTabOrder({m_pNameEdit, m_pSaveButton, m_pCancelButton, m_pHelpButton});
  if (getFrame()) getFrame()->setFocus(m_pSaveButton);
}

bool SaveSessionAs::onAccept() { return UIControllers::isUsableFileName(sessionName); }

void SaveSessionAs::aboutToShow() {
  if (m_pProject) {
    sessionName = m_pProject->getProjectName();
    m_pNameEdit->setText(sessionName);
    const String folder = m_pProject->getStateFilePath().GetFolder().GetPathString();
    setShortenedText(m_pPathText, folder, kPathTextWidth);
  }
  setupTabOrder();
}

}  // namespace Dialog
}  // namespace UI
