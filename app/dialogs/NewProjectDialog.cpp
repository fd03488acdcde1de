#include "app/dialogs/NewProjectDialog.h"

#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "app/controllers/FileNameRules.h"
#include "app/dialogs/DialogWidgets.h"
#include "app/dialogs/ProjectDialogSupport.h"
#include "controller/ParamMemory.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace UI {
namespace Dialog {

namespace {

const char* const kUntitled = "Untitled Project";

}  // namespace

const float NewProject::kRates[NewProject::kRateCount] = {11025.0f, 22050.0f,  44100.0f,  48000.0f,
                                                          88200.0f, 96000.0f, 176400.0f, 192000.0f};

NewProject::NewProject(Frame* frame, Window* parent, Util::ConfigFile* preferences)
    : TavroDialog(frame, parent, String("New Project Dialog"), String("New Project")),
      m_pPreferences(preferencesOrApplication(preferences)) {
  samplingRate = 44100.0f;
  saveFolder = initialSaveFolder(m_pPreferences);
  projectName = String(kUntitled);

  createSamplingRateComboBox();

  m_pSaveButton = createButton(frame, this, String("Save Button"), String("Save"), ButtonOptionCheck);
  m_pSaveButton->clicked.forwardTo(acceptRequested);
  m_pCancelButton = createButton(frame, this, String("Cancel Button"), String("Cancel"), ButtonOptionCross);
  m_pCancelButton->clicked.forwardTo(cancelRequested);
  m_pSetPathButton =
      createButton(frame, this, String("Update Project Path Button"), String("Set path..."), ButtonOptionNone);
  m_pSetPathButton->clicked.connect(this, [this] { onSetPathClicked(); });
  m_pNameEdit = createNameEditBox(frame, this, projectName);
  m_pNameEdit->editCommitted.connect(this, [this] { onNameConfirmed(); });
  m_pNameLabel = createDialogText(frame, this, String("Project Name Label"), String("Project Name:"));
  m_pPathLabel = createDialogText(frame, this, String("Project Path Label"), String("Project Path:"));
  const String folderText = saveFolder.GetPathString();
  m_pPathText = createDialogText(frame, this, String("Project Path Text"), folderText);
  m_pPathText->setFixedWidth(kPathTextWidth);
  setTruncatedText(m_pPathText, folderText, EllipsisMode::Middle);

  setProperty<Size>("Dark Background Size", Size(460, 150));
  setFixedSize(470, 205);
  setDynamicLayout(LayoutFactoryMade);
  setLayoutName(String("Layout_NewProjectWindow"));
  loadLayout();
}

NewProject::~NewProject() = default;

void NewProject::createSamplingRateComboBox() {
  std::vector<String> items;
  items.reserve(kRateCount);
  for (float rate : kRates) items.push_back(String::Number(static_cast<int>(rate)));
  Controller::EnumParamMemory* param = createOwnedEnumParam(this, 0, items);
  m_pRateBox = createComboBox(getFrame(), this, String("Sampling Rate Combobox"), String("Sampling Rate:"));
  m_pRateBox->setParam(param);
  m_pRateBox->setEditable(true);
  m_pRateBox->valueRange = value_range<float>(1000.0f, 1000000.0f);
  m_pRateBox->decimals = 0;
  m_pRateBox->userSelected.connect(this, [this] { onSamplingRateChanged(); });
  m_pRateBox->userChanged.connect(this, [this] { onSamplingRateChanged(); });
  for (unsigned i = 0; i < kRateCount; ++i)
    if (kRates[i] == samplingRate) m_pRateBox->setSelection(checked_value<unsigned int>(i));
  if (!m_pRateBox->getSelection().valid()) m_pRateBox->selectByValue(samplingRate);
}

void NewProject::setupTabOrder() {
  setTabOrder({m_pNameEdit, m_pSetPathButton, m_pRateBox, m_pSaveButton, m_pCancelButton});
  if (getFrame()) getFrame()->setFocus(m_pSaveButton);
}

bool NewProject::onAccept() {
  if (!UIControllers::isUsableFileName(projectName) || saveFolder.IsEmpty()) return false;
  if (m_pPreferences) m_pPreferences->SetString(String(kLastProjectSaveFolderKey), saveFolder.GetPathString());
  return true;
}

void NewProject::aboutToShow() {
  projectName = String(kUntitled);
  m_pNameEdit->setText(projectName);
  setupTabOrder();
}

void NewProject::onSetPathClicked() {
  const Util::FolderPath chosen =
      Native::chooseFolder(saveFolder, String(), getFrame() ? getFrame()->getNativeView() : nullptr);
  if (chosen.IsEmpty()) return;
  saveFolder = chosen;
  setTruncatedText(m_pPathText, saveFolder.GetPathString(), EllipsisMode::Middle);
}

void NewProject::onSamplingRateChanged() {
  const checked_value<float> value = m_pRateBox->getSelectedValue();
  const checked_value<unsigned int> selection = m_pRateBox->getSelection();
  if (value.valid())
    samplingRate = value.get();
  else if (selection.valid() && selection.get() < kRateCount)
    samplingRate = kRates[selection.get()];
}

void NewProject::onNameConfirmed() { applyNameRule(m_pNameEdit, projectName); }

}  // namespace Dialog
}  // namespace UI
