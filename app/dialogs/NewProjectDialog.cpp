/*
 * Adds an editable sampling rate to the shared project folder dialog, which supplies the name, the
 * folder, the buttons and the accept check. The rate box maps its items to kRates by index and
 * also takes typed rates; either way the result lands in samplingRate. Each showing resets the
 * project name unless the base was told to keep it.
 */
#include "app/dialogs/NewProjectDialog.h"

#include <vector>

#include "app/dialogs/DialogWidgets.h"
#include "controller/ParamMemory.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace UI {
namespace Dialog {

// The values are positional and must follow the member order of ProjectDialogDesign. The null
// pointer means that no message label is made.
const ProjectDialogDesign NewProject::kDesign = {
    "New Project Dialog", "New Project", false, true, nullptr, kPathTextWidth, true, 460, 150, 470, 205,
    "Layout_NewProjectWindow"};

const float NewProject::kRates[NewProject::kRateCount] = {11025.0f, 22050.0f,  44100.0f,  48000.0f,
                                                          88200.0f, 96000.0f, 176400.0f, 192000.0f};

NewProject::NewProject(Frame* frame, Window* parent, Util::ConfigFile* preferences)
    : ProjectFolderDialog(frame, parent, kDesign, preferences) {
  // Must come before buildWithFolder, which ends by loading the layout; the rate box has to exist
  // by then.
  createSamplingRateComboBox();
  buildWithFolder();
}

NewProject::~NewProject() = default;

void NewProject::createSamplingRateComboBox() {
  std::vector<String> items;
  items.reserve(kRateCount);
  // The cast drops the fraction, so the items read "11025" and not a decimal form.
  for (float rate : kRates) items.push_back(String::Number(static_cast<int>(rate)));
  Controller::EnumParamMemory* param = createOwnedEnumParam(this, 0, items);
  m_pRateBox = createComboBox(getFrame(), this, String("Sampling Rate Combobox"), String("Sampling Rate:"));
  m_pRateBox->setParam(param);
  m_pRateBox->setEditable(true);
  m_pRateBox->valueRange = value_range<float>(1000.0f, 1000000.0f);
  m_pRateBox->decimals = 0;
  m_pRateBox->userSelected.connect(this, [this] { onSamplingRateChanged(); });
  m_pRateBox->userChanged.connect(this, [this] { onSamplingRateChanged(); });
  // An exact float comparison works because whole rates of this size are stored exactly. The
  // default of 44100 matches index 2.
  for (unsigned i = 0; i < kRateCount; ++i)
    if (kRates[i] == samplingRate) m_pRateBox->setSelection(checked_value<unsigned int>(i));
  if (!m_pRateBox->getSelection().valid()) m_pRateBox->selectByValue(samplingRate);
}

void NewProject::setupTabOrder() {
  setTabOrder({getNameEditBox(), getSetPathButton(), m_pRateBox, getSaveButton(), getCancelButton()});
  // Focus starts on Save, so the suggested name can be accepted at once.
  if (getFrame()) getFrame()->setFocus(getSaveButton());
}

void NewProject::aboutToShow() {
  if (!takeKeptName()) {
    projectName = String("Untitled Project");
    getNameEditBox()->setText(projectName);
  }
  // Runs at each showing, which also puts the focus back on Save.
  setupTabOrder();
}

// A valid value wins over the selected item, so a typed 32000 is taken although no item has it.
// Without a value, index 3 gives 48000 from kRates. With neither, the former rate stays.
void NewProject::onSamplingRateChanged() {
  const checked_value<float> value = m_pRateBox->getSelectedValue();
  const checked_value<unsigned int> selection = m_pRateBox->getSelection();
  if (value.valid())
    samplingRate = value.get();
  else if (selection.valid() && selection.get() < kRateCount)
    samplingRate = kRates[selection.get()];
}

}  // namespace Dialog
}  // namespace UI
