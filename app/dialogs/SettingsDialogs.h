#pragma once

// The project settings dialog (the project's sampling rate, from eight
// standard rates or typed in) and the audio devices dialog (output device
// and buffer size, bound to the engine's devices controller). UI thread only.
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "ui/panels/progress/TavroDialog.h"

namespace AudioEngine {
class AudioDevicesController;
}
namespace Controller {
class EnumParamMemory;
}
namespace TavroApp {
class TavroProject;
}
namespace Util {
class ConfigFile;
}

namespace UI {

class TavroComboBox;
class Text;
class TavroPushButton;

namespace Dialog {

class ProjectSettings : public TavroDialog {
 public:
  static constexpr unsigned kRateCount = 8;
  static constexpr unsigned kDefaultRateIndex = 2;
  static const float kRates[kRateCount];
  static constexpr float kLowestTypedRate = 11025.0f;
  static constexpr float kHighestTypedRate = 192000.0f;

  ProjectSettings(Frame* frame, Window* parent, TavroApp::TavroProject* project);
  ~ProjectSettings() override;

  // Selects the table rate equal to the project's rate; any other rate
  // leaves the choice as it is.
  void syncSamplingRate();

  void setupTabOrder() override;
  void aboutToShow() override;
  // Cancel (or closing the window) returns the box to the project's rate.
  void onCancelled() override;
  // Sets the project's rate: the box's number, else the table rate chosen.
  bool onAccept() override;

  TavroApp::TavroProject* getProject() const { return m_pProject; }
  Controller::EnumParamMemory* getRateParam() const { return m_pRateParam; }
  TavroComboBox* getRateBox() const { return m_pRateBox; }
  TavroPushButton* getSaveButton() const { return m_pSaveButton; }
  TavroPushButton* getCancelButton() const { return m_pCancelButton; }
  TavroPushButton* getHelpButton() const { return m_pHelpButton; }

 private:
  TavroApp::TavroProject* m_pProject;
  TavroPushButton* m_pSaveButton = nullptr;
  TavroPushButton* m_pCancelButton = nullptr;
  TavroPushButton* m_pHelpButton = nullptr;
  TavroComboBox* m_pRateBox = nullptr;
  Controller::EnumParamMemory* m_pRateParam = nullptr;  // adopted
};

class AudioDevicesDialog : public TavroDialog {
 public:
  // Without preferences the application's are read.
  AudioDevicesDialog(Frame* frame, Window* parent, AudioEngine::AudioDevicesController* controller,
                     Util::ConfigFile* preferences = nullptr);
  ~AudioDevicesDialog() override;

  // Binds both boxes to the controller's parameters, selects the stored
  // choices and applies them to the engine. Null leaves the boxes as they are.
  void setDevicesController(AudioEngine::AudioDevicesController* controller);
  // Select the items that match the stored preferences; no match leaves
  // the selection.
  void refreshOutputDeviceSelection();
  void refreshBufferSizeSelection();
  // The readout under the boxes: where playback goes now (the controller's
  // description), empty without a controller.
  void refreshOutputReadout();

  void setupTabOrder() override;
  void aboutToShow() override;
  // Cancel (or closing the window) returns both boxes to the stored choices.
  void onCancelled() override;

  AudioEngine::AudioDevicesController* getDevicesController() const { return m_pController; }
  Util::ConfigFile* getPreferences() const { return m_pPreferences; }
  TavroComboBox* getOutputDeviceBox() const { return m_pOutputDeviceBox; }
  TavroComboBox* getBufferSizeBox() const { return m_pBufferSizeBox; }
  Text* getOutputReadout() const { return m_pOutputReadout; }
  TavroPushButton* getOKButton() const { return m_pOKButton; }
  TavroPushButton* getCancelButton() const { return m_pCancelButton; }
  TavroPushButton* getHelpButton() const { return m_pHelpButton; }

 private:
  AudioEngine::AudioDevicesController* m_pController = nullptr;
  Util::ConfigFile* m_pPreferences;
  TavroComboBox* m_pOutputDeviceBox = nullptr;
  TavroComboBox* m_pBufferSizeBox = nullptr;
  Text* m_pOutputReadout = nullptr;
  TavroPushButton* m_pOKButton = nullptr;
  TavroPushButton* m_pCancelButton = nullptr;
  TavroPushButton* m_pHelpButton = nullptr;
  ScopedConnection m_deviceAppliedConnection;
  ScopedConnection m_bufferSizeAppliedConnection;
  ScopedConnection m_openFailedConnection;
};

}  // namespace Dialog
}  // namespace UI
