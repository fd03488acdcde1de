#pragma once

// The dialog that names a new state file for the current project, saved in
// the project's own folder. It writes nothing; whoever showed it reads the
// name after an accepted showing. UI thread only.
#include "TsBase/Util/String.h"
#include "ui/panels/progress/TavroDialog.h"

namespace TavroApp {
class TavroProject;
}

namespace UI {

class SaffronEditBox;
class TavroPushButton;
class Text;

namespace Dialog {

class SaveSessionAs : public TavroDialog {
 public:
  static constexpr int kPathTextWidth = 200;

  // The project is not owned and outlives the dialog.
  SaveSessionAs(Frame* frame, Window* parent, TavroApp::TavroProject* project);
  ~SaveSessionAs() override;

  // Read after an accepted showing.
  String sessionName;

  // ---- Dialog operations ----------------------------------------------------------
  void setupTabOrder() override;
  // Refused (the dialog stays open) for an unusable name.
  bool onAccept() override;
  // Starts from the project's name and folder.
  void aboutToShow() override;

  TavroApp::TavroProject* getProject() const { return m_pProject; }
  SaffronEditBox* getNameEditBox() const { return m_pNameEdit; }
  TavroPushButton* getSaveButton() const { return m_pSaveButton; }
  TavroPushButton* getCancelButton() const { return m_pCancelButton; }
  TavroPushButton* getHelpButton() const { return m_pHelpButton; }
  Text* getNameLabel() const { return m_pNameLabel; }
  Text* getPathText() const { return m_pPathText; }
  Text* getPathLabel() const { return m_pPathLabel; }
  Text* getMessage() const { return m_pMessage; }

 private:
  TavroApp::TavroProject* m_pProject;
  SaffronEditBox* m_pNameEdit = nullptr;
  TavroPushButton* m_pSaveButton = nullptr;
  TavroPushButton* m_pCancelButton = nullptr;
  TavroPushButton* m_pHelpButton = nullptr;
  Text* m_pNameLabel = nullptr;
  Text* m_pPathText = nullptr;
  Text* m_pPathLabel = nullptr;
  Text* m_pMessage = nullptr;
};

}  // namespace Dialog
}  // namespace UI
