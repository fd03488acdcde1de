#pragma once

// The dialog that names a copy of the current project and chooses the folder
// its project folder goes into. It copies nothing; on accept it remembers the
// folder in the preferences, and whoever showed it reads the folder and the
// name. UI thread only.
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "ui/panels/progress/TavroDialog.h"

namespace TavroApp {
class TavroProject;
}
namespace Util {
class ConfigFile;
}

namespace UI {

class SaffronEditBox;
class TavroPushButton;
class Text;

namespace Dialog {

class SaveProjectAs : public TavroDialog {
 public:
  static constexpr int kPathTextWidth = 200;

  // The project is not owned and outlives the dialog; the preferences are
  // the application's unless a store is given.
  SaveProjectAs(Frame* frame, Window* parent, TavroApp::TavroProject* project,
                Util::ConfigFile* preferences = nullptr);
  ~SaveProjectAs() override;

  // Read after an accepted showing.
  Util::FolderPath saveFolder;
  String projectName;

  // ---- Dialog operations ----------------------------------------------------------
  void setupTabOrder() override;
  // Refused (the dialog stays open, nothing stored) for an unusable name or
  // no folder; else stores the folder. Whether the folder exists is found
  // out by the save that follows.
  bool onAccept() override;
  // A saved project proposes "<name> Copy"; the folder stays as last left.
  void aboutToShow() override;

  void onSetPathClicked();

  TavroApp::TavroProject* getProject() const { return m_pProject; }
  TavroPushButton* getSaveButton() const { return m_pSaveButton; }
  TavroPushButton* getCancelButton() const { return m_pCancelButton; }
  TavroPushButton* getSetPathButton() const { return m_pSetPathButton; }
  TavroPushButton* getHelpButton() const { return m_pHelpButton; }
  SaffronEditBox* getNameEditBox() const { return m_pNameEdit; }
  Text* getPathLabel() const { return m_pPathLabel; }
  Text* getNameLabel() const { return m_pNameLabel; }
  Text* getPathText() const { return m_pPathText; }
  Text* getMessage() const { return m_pMessage; }

 private:
  void showFolder();

  TavroApp::TavroProject* m_pProject;
  Util::ConfigFile* m_pPreferences;
  TavroPushButton* m_pSaveButton = nullptr;
  TavroPushButton* m_pCancelButton = nullptr;
  TavroPushButton* m_pSetPathButton = nullptr;
  TavroPushButton* m_pHelpButton = nullptr;
  SaffronEditBox* m_pNameEdit = nullptr;
  Text* m_pPathLabel = nullptr;
  Text* m_pNameLabel = nullptr;
  Text* m_pPathText = nullptr;
  Text* m_pMessage = nullptr;
};

}  // namespace Dialog
}  // namespace UI
