#pragma once

// The dialog that collects a new project's name, the folder its project
// folder goes into and its sampling rate. It creates nothing; on accept it
// remembers the folder in the preferences, and whoever showed it reads the
// three values. UI thread only.
#include "app/dialogs/ProjectDialogSupport.h"

namespace UI {

class TavroComboBox;

namespace Dialog {

class NewProject : public ProjectFolderDialog {
 public:
  static const ProjectDialogDesign kDesign;
  static constexpr unsigned kRateCount = 8;
  static const float kRates[kRateCount];
  static constexpr int kPathTextWidth = 330;

  // The preferences are the application's unless a store is given.
  NewProject(Frame* frame, Window* parent, Util::ConfigFile* preferences = nullptr);
  ~NewProject() override;

  // Read after an accepted showing, with the folder and the name.
  float samplingRate = 44100.0f;

  // ---- Dialog operations ----------------------------------------------------------
  void setupTabOrder() override;
  // Resets the name; the folder and the rate stay as last left.
  void aboutToShow() override;

  void onSamplingRateChanged();

  TavroComboBox* getRateBox() const { return m_pRateBox; }

 private:
  void createSamplingRateComboBox();

  TavroComboBox* m_pRateBox = nullptr;
};

}  // namespace Dialog
}  // namespace UI
