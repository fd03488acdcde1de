#pragma once

// The dialog that collects a new project's name, the folder its project
// folder goes into and its sampling rate. It creates nothing; on accept it
// remembers the folder in the preferences, and whoever showed it reads the
// three values. UI thread only.
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "ui/panels/progress/TavroDialog.h"

namespace Util {
class ConfigFile;
}

namespace UI {

class SaffronEditBox;
class TavroComboBox;
class TavroPushButton;
class Text;

namespace Dialog {

class NewProject : public TavroDialog {
 public:
  static constexpr unsigned kRateCount = 8;
  static const float kRates[kRateCount];
  static constexpr int kPathTextWidth = 330;

  // The preferences are the application's unless a store is given.
  NewProject(Frame* frame, Window* parent, Util::ConfigFile* preferences = nullptr);
  ~NewProject() override;

  // Read after an accepted showing.
  float samplingRate = 44100.0f;
  Util::FolderPath saveFolder;
  String projectName;

  // ---- Dialog operations ----------------------------------------------------------
  void setupTabOrder() override;
  // Refused (the dialog stays open, nothing stored) for an unusable name or
  // no folder; else stores the folder. Whether the folder exists is found
  // out by the save that follows.
  bool onAccept() override;
  // Resets the name; the folder and the rate stay as last left.
  void aboutToShow() override;

  void onSetPathClicked();
  void onSamplingRateChanged();

  TavroComboBox* getRateBox() const { return m_pRateBox; }
  TavroPushButton* getSaveButton() const { return m_pSaveButton; }
  TavroPushButton* getCancelButton() const { return m_pCancelButton; }
  TavroPushButton* getSetPathButton() const { return m_pSetPathButton; }
  SaffronEditBox* getNameEditBox() const { return m_pNameEdit; }
  Text* getPathLabel() const { return m_pPathLabel; }
  Text* getNameLabel() const { return m_pNameLabel; }
  Text* getPathText() const { return m_pPathText; }

 private:
  void createSamplingRateComboBox();
  void onNameConfirmed();

  Util::ConfigFile* m_pPreferences;
  TavroComboBox* m_pRateBox = nullptr;
  TavroPushButton* m_pSaveButton = nullptr;
  TavroPushButton* m_pCancelButton = nullptr;
  TavroPushButton* m_pSetPathButton = nullptr;
  SaffronEditBox* m_pNameEdit = nullptr;
  Text* m_pPathLabel = nullptr;
  Text* m_pNameLabel = nullptr;
  Text* m_pPathText = nullptr;
};

}  // namespace Dialog
}  // namespace UI
