/*
 * Holds the common part of the project dialogs: the name field, the path label, the buttons and,
 * in the folder variant, the remembered save folder. Construction takes two steps, because a
 * derived class first makes its own widgets and then calls build, which creates the rest and loads
 * the layout. The dialog edits the caller's name string through a pointer and writes only usable
 * names to it. Accepting checks that string, not the text in the box, and then stores the folder
 * in the preferences.
 */
#include "app/dialogs/ProjectDialogSupport.h"

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/SystemInfo.h"
#include "app-frame/application/Application.h"
#include "app/controllers/FileNameRules.h"
#include "app/dialogs/DialogWidgets.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/product/TavroPushButton.h"
#include "ui/widgets/saffron/SaffronEditBox.h"

namespace UI {
namespace Dialog {

// Read by initialSaveFolder and written by onAccept. Under a changed key, folders stored earlier
// would no longer be found.
const char* const kLastProjectSaveFolderKey = "LastProjectSaveFolder";

namespace {

// A label in "DialogTextColor": no font, position or colour given, made by
// the factory's rules, sized to its text.
Text* createDialogText(Frame* frame, Window* dialog, const String& name, const String& text) {
  Text* label = new Text(frame, dialog, name, text, checked_value<unsigned int>(), Window::LayoutFactoryMade,
                         checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  // A palette without this colour gives 0 here, whereas the captions of the file tag dialog are
  // then left uncoloured.
  label->setProperty<unsigned int>("Color", dialog->getPaletteColor(String("DialogTextColor")).value_or(0u));
  return label;
}

// The one-line name field on "DialogFieldArea".
SaffronEditBox* createNameEditBox(Frame* frame, Window* dialog, const String& text) {
  auto* edit = new SaffronEditBox(frame, dialog, String("Project Name Edit Box"), text, SaffronEditBox::Normal, false);
  showAsField(edit, dialog);
  return edit;
}

// A given store wins over the application's. The result can be null when no application exists, so
// its users test it before each access.
Util::ConfigFile* preferencesOrApplication(Util::ConfigFile* preferences) {
  if (preferences) return preferences;
  return Application::instance ? Application::instance->getConfigFile() : nullptr;
}

// The documents folder is the fallback for a missing store and for an empty entry. A stored path
// is taken as it is, with no test here that the folder still exists.
Util::FolderPath initialSaveFolder(const Util::ConfigFile* preferences) {
  Util::FolderPath folder = Util::GetDocumentsFolder();
  if (!preferences) return folder;
  const String stored = preferences->GetString(String(kLastProjectSaveFolderKey), String());
  if (!stored.IsEmpty()) folder = Util::FolderPath(stored);
  return folder;
}

}  // namespace

// ---- Project dialog -------------------------------------------------------------------------------

ProjectDialog::ProjectDialog(Frame* frame, Window* parent, const ProjectDialogDesign& design)
    : TavroDialog(frame, parent, String(design.dialogName), String(design.caption)), m_design(design) {}

ProjectDialog::~ProjectDialog() = default;

// Keeps the address of name, so the string must live as long as the dialog uses it;
// ProjectFolderDialog passes its own projectName. The method is to be called once, after the
// derived class has made its widgets.
void ProjectDialog::build(String& name, const String& pathText) {
  Frame* frame = getFrame();
  m_pName = &name;
  m_pSaveButton = createButton(frame, this, String("Save Button"), String("Save"), ButtonOptionCheck);
  m_pSaveButton->clicked.forwardTo(acceptRequested);
  m_pCancelButton = createButton(frame, this, String("Cancel Button"), String("Cancel"), ButtonOptionCross);
  m_pCancelButton->clicked.forwardTo(cancelRequested);
  if (m_design.hasHelp) {
    m_pHelpButton = createButton(frame, this, String("Help Button"), String("Help"), ButtonOptionHelp);
    m_pHelpButton->clicked.forwardTo(helpRequested);
  }
  if (m_design.hasSetPath)
    m_pSetPathButton =
        createButton(frame, this, String("Update Project Path Button"), String("Set path..."), ButtonOptionNone);
  m_pNameEdit = createNameEditBox(frame, this, name);
  m_pNameEdit->editCommitted.connect(this, [this] { onNameConfirmed(); });
  m_pNameLabel = createDialogText(frame, this, String("Project Name Label"), String("Project Name:"));
  m_pPathLabel = createDialogText(frame, this, String("Project Path Label"), String("Project Path:"));
  m_pPathText = createDialogText(frame, this, String("Project Path Text"), pathText);
  if (m_design.message) m_pMessage = createDialogText(frame, this, String("Message"), String(m_design.message));
  // The label was made with the full text; this shortens it to the design's width before the
  // layout is loaded.
  showPath(pathText);

  setProperty<Size>("Dark Background Size", Size(m_design.darkWidth, m_design.darkHeight));
  setFixedSize(m_design.width, m_design.height);
  setDynamicLayout(LayoutFactoryMade);
  setLayoutName(String(m_design.layoutName));
  // Comes last, when every widget, the size and the layout name are set.
  loadLayout();
}

void ProjectDialog::showPath(const String& text) {
  if (!m_pPathText) return;
  const int width = m_design.pathTextWidth;
  m_pPathText->setFixedWidth(width);
  // In this variant the helper receives the full path and does the shortening itself. The other
  // variant shortens the text here, and the label keeps no full path.
  if (m_design.pathToolTip) {
    setTruncatedText(m_pPathText, text, EllipsisMode::Middle);
    return;
  }
  m_pPathText->setText(m_pPathText->ellipsize(text, width, EllipsisMode::Middle));
  // The label sizes itself to its text: it would narrow with each shortened
  // text.
  m_pPathText->setFixedWidth(width);
}

// False before build has run, as there is no name yet.
bool ProjectDialog::onAccept() { return m_pName && UIControllers::isUsableFileName(*m_pName); }

void ProjectDialog::onNameConfirmed() {
  if (!m_pNameEdit || !m_pName) return;
  const String typed = m_pNameEdit->getText();
  // A rejected text is replaced in the box by the last good name, so box and string agree again
  // after each confirmed edit. With "Demo" stored, an unusable entry brings "Demo" back.
  if (UIControllers::isUsableFileName(typed))
    *m_pName = typed;
  else
    m_pNameEdit->setText(*m_pName);
}

// ---- Project folder dialog ------------------------------------------------------------------------

ProjectFolderDialog::ProjectFolderDialog(Frame* frame, Window* parent, const ProjectDialogDesign& design,
                                         Util::ConfigFile* preferences)
    : ProjectDialog(frame, parent, design), m_pPreferences(preferencesOrApplication(preferences)) {
  // Both values must be set before buildWithFolder, which shows them in the widgets.
  saveFolder = initialSaveFolder(m_pPreferences);
  projectName = String("Untitled Project");
}

ProjectFolderDialog::~ProjectFolderDialog() = default;

void ProjectFolderDialog::buildWithFolder() {
  build(projectName, saveFolder.GetPathString());
  // The button exists only if the design asks for it.
  if (TavroPushButton* setPath = getSetPathButton()) setPath->clicked.connect(this, [this] { onSetPathClicked(); });
}

// The flag works once: the first showing after it was set keeps projectName and writes it to the
// box, and the next one returns false, so that the caller resets the name.
bool ProjectFolderDialog::takeKeptName() {
  if (!m_keepName) return false;
  m_keepName = false;
  if (SaffronEditBox* edit = getNameEditBox()) edit->setText(projectName);
  return true;
}

bool ProjectFolderDialog::onAccept() {
  // The name and the folder are checked before anything is stored, so a refused accept leaves the
  // preferences as they were.
  if (!ProjectDialog::onAccept() || saveFolder.IsEmpty()) return false;
  if (m_pPreferences) m_pPreferences->SetString(String(kLastProjectSaveFolderKey), saveFolder.GetPathString());
  return true;
}

void ProjectFolderDialog::onSetPathClicked() {
  const Util::FolderPath chosen =
      Native::chooseFolder(saveFolder, String(), getFrame() ? getFrame()->getNativeView() : nullptr);
  // An empty answer means that no folder was chosen; the folder and its label stay.
  if (chosen.IsEmpty()) return;
  // Changes only the dialog's folder. The preferences follow on accept, so a cancelled dialog does
  // not alter the remembered folder.
  saveFolder = chosen;
  showPath(saveFolder.GetPathString());
}

}  // namespace Dialog
}  // namespace UI
