#pragma once

// What the new project, save session and save project copy dialogs share:
// Save and Cancel (and Help where a dialog has it), the name field with its
// rule, the name and path labels, the path text and the dialog's size and
// layout; for the two that choose where a project folder goes, the folder
// with its chooser and its preference. UI thread only.
#include "TsBase/Util/Path.h"
#include "TsBase/Util/String.h"
#include "ui/panels/progress/TavroDialog.h"

namespace Util {
class ConfigFile;
}

namespace UI {

class SaffronEditBox;
class TavroPushButton;
class Text;

namespace Dialog {

// Where the last accepted project folder was chosen (a folder text ending
// in '/').
extern const char* const kLastProjectSaveFolderKey;

// What tells one project dialog from another.
struct ProjectDialogDesign {
  const char* dialogName;
  const char* caption;  // the shell's title
  bool hasHelp;
  bool hasSetPath;
  const char* message;  // null: no message text
  int pathTextWidth;
  bool pathToolTip;  // the whole folder as the path text's tool tip
  int darkWidth, darkHeight;
  int width, height;
  const char* layoutName;
};

class ProjectDialog : public TavroDialog {
 public:
  ~ProjectDialog() override;

  // Refused (the dialog stays open) for a name that is not usable as a file
  // name (UIControllers::isUsableFileName).
  bool onAccept() override;

  const ProjectDialogDesign& getDesign() const { return m_design; }
  TavroPushButton* getSaveButton() const { return m_pSaveButton; }
  TavroPushButton* getCancelButton() const { return m_pCancelButton; }
  TavroPushButton* getHelpButton() const { return m_pHelpButton; }        // null without Help
  TavroPushButton* getSetPathButton() const { return m_pSetPathButton; }  // null without one
  SaffronEditBox* getNameEditBox() const { return m_pNameEdit; }
  Text* getNameLabel() const { return m_pNameLabel; }
  Text* getPathLabel() const { return m_pPathLabel; }
  Text* getPathText() const { return m_pPathText; }
  Text* getMessage() const { return m_pMessage; }  // null without a message

 protected:
  ProjectDialog(Frame* frame, Window* parent, const ProjectDialogDesign& design);

  // Makes the shared widgets after those the dialog made itself, in this
  // order: Save, Cancel, Help, set path, the name field, the name and path
  // labels, the path text showing pathText, the message; ties the field to
  // name (which outlives the dialog's widgets) and loads the layout.
  void build(String& name, const String& pathText);
  // Shows the text in the path text, shortened in the middle with "…" to
  // the design's width, which the text keeps.
  void showPath(const String& text);

 private:
  // A confirmed edit: a usable name is taken as typed, any other puts the
  // name back into the field.
  void onNameConfirmed();

  const ProjectDialogDesign m_design;
  String* m_pName = nullptr;
  TavroPushButton* m_pSaveButton = nullptr;
  TavroPushButton* m_pCancelButton = nullptr;
  TavroPushButton* m_pHelpButton = nullptr;
  TavroPushButton* m_pSetPathButton = nullptr;
  SaffronEditBox* m_pNameEdit = nullptr;
  Text* m_pNameLabel = nullptr;
  Text* m_pPathLabel = nullptr;
  Text* m_pPathText = nullptr;
  Text* m_pMessage = nullptr;
};

// A project dialog that names a new project folder and chooses the folder
// it goes into. It starts in the folder stored under
// kLastProjectSaveFolderKey (whether or not that still exists), else in the
// documents folder, and stores the folder on accept.
class ProjectFolderDialog : public ProjectDialog {
 public:
  ~ProjectFolderDialog() override;

  // Read after an accepted showing.
  Util::FolderPath saveFolder;
  String projectName;

  // Refused (the dialog stays open, nothing stored) for an unusable name or
  // no folder; else stores the folder. Whether the folder is there is found
  // out once the dialog has closed.
  bool onAccept() override;
  // The folder chooser at the present folder; a cancelled one changes
  // nothing.
  void onSetPathClicked();

  Util::ConfigFile* getPreferences() const { return m_pPreferences; }

  // The next showing shows projectName as it is, in place of the name it
  // proposes.
  void keepNameAtNextShowing() { m_keepName = true; }

 protected:
  // The preferences are the application's unless a store is given.
  ProjectFolderDialog(Frame* frame, Window* parent, const ProjectDialogDesign& design,
                      Util::ConfigFile* preferences);

  // build with the project name and the folder, the set path button tied
  // to the chooser.
  void buildWithFolder();
  // Whether this showing keeps the name (once); the name box shows it.
  bool takeKeptName();

 private:
  Util::ConfigFile* m_pPreferences;
  bool m_keepName = false;
};

}  // namespace Dialog
}  // namespace UI
