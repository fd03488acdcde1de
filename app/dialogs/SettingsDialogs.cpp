/*
 * Builds two settings dialogs and carries choices between their boxes and what they control. The
 * project dialog writes a rate to the project on accept and reads the project's rate back on
 * cancel. The audio dialog binds its boxes to the controller's parameters and listens to the
 * controller's signals to keep the boxes and the readout current. Both constructors make their
 * widgets first and load the layout last. Either dialog can be made without its project or
 * controller.
 */
#include "app/dialogs/SettingsDialogs.h"

#include <memory>
#include <vector>

#include "TsBase/Util/ConfigFile.h"
#include "app-frame/application/Application.h"
#include "app/dialogs/DialogWidgets.h"
#include "app/engine/AudioDevicesController.h"
#include "app/project/TavroProject.h"
#include "controller/ParamMemory.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroComboBox.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace UI {
namespace Dialog {

namespace {

// The layout mode and name are set before loadLayout, which works from them.
void finishDialog(TavroDialog& dialog, Size darkBackground, int width, int height, const char* layoutName) {
  dialog.setProperty<Size>("Dark Background Size", darkBackground);
  dialog.setFixedSize(width, height);
  dialog.setDynamicLayout(Window::LayoutFactoryMade);
  dialog.setLayoutName(String(layoutName));
  dialog.loadLayout();
}

// The first item whose text is exactly the text, selected; else nothing.
void selectItemNamed(TavroComboBox* box, const String& text) {
  if (!box) return;
  const std::vector<String>& items = box->getItems();
  for (unsigned i = 0; i < items.size(); ++i)
    if (items[i] == text) {
      box->setSelection(checked_value<unsigned int>(i));
      return;
    }
}

}  // namespace

// ---- Project settings ---------------------------------------------------------------------------

const float ProjectSettings::kRates[kRateCount] = {11025.0f, 22050.0f,  44100.0f,  48000.0f,
                                                   88200.0f, 96000.0f, 176400.0f, 192000.0f};

ProjectSettings::ProjectSettings(Frame* frame, Window* parent, TavroApp::TavroProject* project)
    : TavroDialog(frame, parent, String("Project Settings"), String("Project Settings")), m_pProject(project) {
  m_pSaveButton = createButton(frame, this, String("Save Settings Button"), String("Save"), ButtonOptionCheck);
  m_pSaveButton->clicked.forwardTo(acceptRequested);
  m_pCancelButton = createButton(frame, this, String("Cancel Button"), String("Cancel"), ButtonOptionCross);
  m_pCancelButton->clicked.forwardTo(cancelRequested);
  m_pHelpButton = createButton(frame, this, String("Help Button"), String("Help"), ButtonOptionHelp);
  m_pHelpButton->clicked.forwardTo(helpRequested);

  std::vector<String> items;
  // Items follow the order of kRates, so the parameter's index is also the table index: index 2,
  // the default, shows "44100". The cast to int keeps decimals out of the text.
  for (float rate : kRates) items.push_back(String("%1").Arg(static_cast<int>(rate)));
  m_pRateParam = createOwnedEnumParam(this, kDefaultRateIndex, items);

  m_pRateBox = createComboBox(frame, this, String("Sample Rate Scrub Text"), String("Sample Rate"));
  m_pRateBox->setParam(m_pRateParam);
  m_pRateBox->setEditable(true);
  // The range for typed rates ends at the lowest and highest table rates, 11025 and 192000.
  m_pRateBox->valueRange = value_range<float>(kLowestTypedRate, kHighestTypedRate);

  finishDialog(*this, Size(290, 50), 300, 105, "Layout_ProjectSettingsDialog");
}

ProjectSettings::~ProjectSettings() = default;

void ProjectSettings::syncSamplingRate() {
  if (!m_pProject) return;
  const checked_value<float> rate = m_pProject->getSamplingRate();
  if (!rate.valid()) return;
  for (unsigned i = 0; i < kRateCount; ++i) {
    // Exact comparison works because whole rates of this size are held exactly in a float. A
    // project at 48000 selects index 3; one at 50000 matches nothing and leaves parameter and box
    // alone.
    if (kRates[i] != rate.get()) continue;
    m_pRateParam->setInOneGesture(i);
    // A typed rate the box still shows gives way even when the
    // parameter held the index already.
    m_pRateBox->setSelection(checked_value<unsigned int>(i));
    return;
  }
}

void ProjectSettings::setupTabOrder() {
  setTabOrder({m_pRateBox, m_pSaveButton, m_pCancelButton, m_pHelpButton});
  if (getFrame()) getFrame()->setFocus(m_pSaveButton);
}

void ProjectSettings::aboutToShow() { setupTabOrder(); }

// Drops an unsaved choice, so the next showing starts from the project's rate where the table has
// it.
void ProjectSettings::onCancelled() { syncSamplingRate(); }

bool ProjectSettings::onAccept() {
  const checked_value<float> typed = m_pRateBox->getSelectedValue();
  const unsigned index = m_pRateParam->get();
  // A valid number in the box wins, so 50000 is passed on as typed. Otherwise the parameter picks
  // from the table: index 5 gives 96000, and an index of 8 or more falls back to 44100 instead of
  // reading past the end.
  const float rate = typed.valid() ? typed.get() : kRates[index < kRateCount ? index : kDefaultRateIndex];
  // With no project the choice goes nowhere, but the dialog still closes.
  if (m_pProject) m_pProject->setSamplingRate(rate);
  return true;
}

// ---- Audio devices -------------------------------------------------------------------------------

AudioDevicesDialog::AudioDevicesDialog(Frame* frame, Window* parent, AudioEngine::AudioDevicesController* controller,
                                       Util::ConfigFile* preferences)
    : TavroDialog(frame, parent, String("Audio Devices Dialog"), String("Audio Devices")),
      m_pPreferences(preferences ? preferences
                                 : (Application::instance ? Application::instance->getConfigFile() : nullptr)) {
  m_pBufferSizeBox = createComboBox(frame, this, String("Buffer Size Selector"), String("Buffer Size"));
  m_pOutputDeviceBox = createComboBox(frame, this, String("Output Device Selector"), String("Output Device"));
  m_pOutputReadout = new Text(frame, this, String("Output Device Readout"), String(), checked_value<unsigned int>(),
                              LayoutFactoryMade, checked_value<Point>(), checked_value<unsigned int>(),
                              checked_value<String>(), false);
  m_pOutputReadout->setProperty<unsigned int>("Color", getPaletteColor(String("DialogTextColor")).value_or(0u));
  // Runs only now because it works on the boxes and the readout made above; the readout is written
  // even when the controller is null.
  setDevicesController(controller);

  m_pOKButton = createButton(frame, this, String("Close Button"), String("OK"), ButtonOptionCheck);
  m_pOKButton->clicked.forwardTo(acceptRequested);
  m_pCancelButton = createButton(frame, this, String("Cancel Button"), String("Cancel"), ButtonOptionCross);
  m_pCancelButton->clicked.forwardTo(cancelRequested);
  m_pHelpButton = createButton(frame, this, String("Help Button"), String("Help"), ButtonOptionHelp);
  m_pHelpButton->clicked.forwardTo(helpRequested);

  finishDialog(*this, Size(290, 80), 300, 135, "Layout_AudioDevicesDialog");
}

AudioDevicesDialog::~AudioDevicesDialog() = default;

void AudioDevicesDialog::setDevicesController(AudioEngine::AudioDevicesController* controller) {
  m_pController = controller;
  // The old controller's signals are cut before the new one is used, so it can no longer refresh a
  // dialog that now shows another. This happens for null too, which empties the readout but leaves
  // the boxes bound as they were.
  m_deviceAppliedConnection.disconnect();
  m_bufferSizeAppliedConnection.disconnect();
  m_openFailedConnection.disconnect();
  refreshOutputReadout();
  if (!controller) return;
  // The stored device, unless the controller opened it already (a rebuild
  // at another rate does) or it failed in this run; a stored name that names
  // no listed device leaves the controller's device and the stored name.
  controller->restoreStoredDevice();
  m_pBufferSizeBox->setParam(controller->getBufferSizeParam().get());
  m_pOutputDeviceBox->setParam(controller->getDeviceParam().get());
  refreshOutputDeviceSelection();
  refreshBufferSizeSelection();
  controller->applyBufferSize();
  refreshOutputReadout();
  // Connected only after the stored choices are restored, so signals raised by that work do not
  // come back here; the direct refresh calls above cover it.
  m_deviceAppliedConnection = controller->deviceChanged.connect(this, [this] {
    refreshOutputDeviceSelection();
    refreshOutputReadout();
  });
  m_openFailedConnection =
      controller->deviceOpenFailed.connect(this, [this](const String&, const String&) { refreshOutputReadout(); });
  m_bufferSizeAppliedConnection =
      controller->bufferSizeChanged.connect(this, [this] { refreshBufferSizeSelection(); });
}

// The box shows the device that is open (the stored one, unless it failed).
void AudioDevicesDialog::refreshOutputDeviceSelection() {
  if (!m_pController || !m_pController->getDeviceParam()) return;
  const auto& param = m_pController->getDeviceParam();
  const String& open = m_pController->getOpenedDevice().name;
  // The range's max is itself a valid index, hence <=: a max of 2 checks items 0, 1 and 2. If none
  // has the opened device's name, the selection stays.
  for (unsigned i = 0; i <= param->getRange().max; ++i)
    if (param->getItemName(i) == open) {
      m_pOutputDeviceBox->setSelection(checked_value<unsigned int>(i));
      return;
    }
}

void AudioDevicesDialog::refreshOutputReadout() {
  m_pOutputReadout->setText(m_pController ? m_pController->describeOutput() : String());
}

void AudioDevicesDialog::refreshBufferSizeSelection() {
  if (!m_pPreferences) return;
  // A missing setting counts as 2048. The number is matched as text, so 512 selects the item
  // reading exactly "512".
  const int size = m_pPreferences->GetInt(String(AudioEngine::AudioDevicesController::kBufferSizeSettingKey), 2048);
  selectItemNamed(m_pBufferSizeBox, String("%1").Arg(size));
}

void AudioDevicesDialog::setupTabOrder() {
  setTabOrder({m_pBufferSizeBox, m_pOutputDeviceBox, m_pCancelButton, m_pOKButton, m_pHelpButton});
  if (getFrame()) getFrame()->setFocus(m_pOKButton);
}

void AudioDevicesDialog::aboutToShow() {
  setupTabOrder();
  refreshOutputReadout();
}

void AudioDevicesDialog::onCancelled() {
  // The device box goes back to the controller's open device, the size box to the stored
  // preference; without a controller or preferences the box concerned keeps its selection.
  refreshOutputDeviceSelection();
  refreshBufferSizeSelection();
}

}  // namespace Dialog
}  // namespace UI
