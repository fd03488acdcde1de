/*
 * Keeps the plug-in settings in step across the check boxes, the preferences and the plug-in
 * manager. The manager holds the folder list, so an edit is written to it and the shown list is
 * then rebuilt from it. The setting handlers raise one shared flag, which rescanIfChanged() turns
 * into a rescan command. Saving a snapshot records the state and lowers the flag; restoring writes
 * that state back and lowers it too, while a reset raises it. Without a manager the constructor
 * makes none of these controls, and the snapshot and reset steps return at once.
 */
#include "ui/panels/plugins/PluginOptionTab.h"

#include <algorithm>

#include "TsBase/Util/ConfigFile.h"
#include "Vodove/Hosting/PluginManager.h"
#include "app-frame/CommandManager.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/product/TavroCheckBox.h"
#include "ui/widgets/product/TavroListBox.h"
#include "ui/widgets/product/TavroPushButton.h"

namespace UI {
namespace Dialog {
namespace OptionTab {

namespace {

const char* const kEnableVSTKey = "Enable VST Plugins";
const char* const kEnableAUKey = "Enable AU Plugins";
const char* const kRescanCommand = "Rescan Plugins";

TavroCheckBox* makeBox(Frame* frame, Window* parent, const char* name) {
  auto* box = new TavroCheckBox(frame, parent, String(name), String(""), static_cast<Controller::BoolParam*>(nullptr),
                                SaffronProperCheckBox::Traits(), TavroCheckBox::TavroCheckBoxColorDefault);
  box->setDynamicLayout(Window::LayoutCodeMade);
  return box;
}

TavroPushButton* makeButton(Frame* frame, Window* parent, const char* name) {
  auto* button = new TavroPushButton(frame, parent, String(name), String(""), ButtonOptionNone);
  button->setDynamicLayout(Window::LayoutCodeMade);
  return button;
}

}  // namespace

PluginTab::PluginTab(Frame* frame, Window* parent, Vodove::PluginManager* pluginManager, Util::ConfigFile* configFile)
    : Base(frame, parent, String("Plug-in"), 0, 3, 0, 2, 0, 0), pluginManager(pluginManager), configFile(configFile) {
  if (pluginManager) {
    TavroCheckBox* vst = makeBox(frame, this, "Enable VST Checkbox");
    checkBoxes[kVSTBox] = vst;
    // A missing config file or key gives VST on, and Audio Units off below. onResetToDefaults()
    // sets the same pair, so a changed default has to change there too.
    vst->setChecked(configFile ? configFile->GetBool(kEnableVSTKey, true) : true);
    vst->userToggled.connect(this, [this]() { onVSTToggled(); });

    // Hidden by the layout where Audio Units cannot be hosted; its
    // preference is read and written all the same.
    TavroCheckBox* au = makeBox(frame, this, "Enable AU Checkbox");
    checkBoxes[kAUBox] = au;
    au->setChecked(configFile ? configFile->GetBool(kEnableAUKey, false) : false);
    au->userToggled.connect(this, [this]() { onAUToggled(); });

    // The manager gets the initial states here, as no toggle has happened yet. rescanNeeded stays
    // false: loading stored settings is no change.
    pluginManager->setPluginKindEnabled(kKindVST, vst->isChecked());
    pluginManager->setPluginKindEnabled(kKindAU, au->isChecked());

    TavroPushButton* rescanButton = makeButton(frame, this, "Rescan Plugin Button");
    buttons[kRescanButton] = rescanButton;
    rescanButton->clicked.connect(this, [this]() { rescan(); });
    TavroPushButton* add = makeButton(frame, this, "Add VST Folder Button");
    buttons[kAddButton] = add;
    add->clicked.connect(this, [this]() {
      addVSTFolder();
      rescanNeeded = true;
    });
    TavroPushButton* remove = makeButton(frame, this, "Remove VST Button");
    buttons[kRemoveButton] = remove;
    remove->clicked.connect(this, [this]() {
      removeSelectedVSTFolder();
      rescanNeeded = true;
    });
    // Nothing is selected yet; refreshFolderList() sets the button again from the list's current
    // item.
    remove->setEnabled(false);

    folderList = new TavroListBox(frame, this, String("VST Folder List"), true, checked_value<unsigned int>(),
                                  checked_value<unsigned int>(), checked_value<unsigned int>(),
                                  checked_value<unsigned int>(), SaffronProperListBox::Normal);
    folderList->setDynamicLayout(LayoutCodeMade);
    refreshFolderList();
    folderList->selectionChanged.connect(
        this, [this](const checked_value<unsigned int>& index) { onFolderSelectionChanged(index); });

    // The folders the scan looks for LV2 bundles in, under the head that
    // names the format; wrapped where a folder's path is long.
    String lv2;
    // Three spaces part the folders, with none before the first: "/a" and "/b" give "/a   /b".
    // Nothing in this class rebuilds the text later.
    for (const Util::FolderPath& folder : pluginManager->getLV2Folders())
      lv2 += (lv2.IsEmpty() ? String() : String("   ")) + folder.GetPathString();
    lv2Folders = new MultiText(frame, this, String("LV2 Folders Text"), lv2, checked_value<unsigned int>(), false,
                               JustificationLeft, LayoutCodeMade, checked_value<unsigned int>());
  }
  setDynamicLayout(LayoutFactoryMade);
  setLayoutName(String("Layout_PluginOptionTab"));
  loadLayout();
  // Repeated because the first call ran before loadLayout(), when a heading that the layout brings
  // could not yet be found and given its text.
  refreshFolderList();
  // The folder text takes the look of the head above it.
  if (auto* head = dynamic_cast<Text*>(findChild(String("LV2 Label"))); head && lv2Folders) {
    lv2Folders->setFont(head->getFont());
    lv2Folders->setProperty<unsigned int>(String("Color"), head->getColor());
  }
}

PluginTab::~PluginTab() = default;

// The constructor fills the box slots only when there is a manager, so callers of vstBox() and
// auBox() must know that one exists.
TavroCheckBox* PluginTab::vstBox() const { return static_cast<TavroCheckBox*>(checkBoxes[kVSTBox]); }
TavroCheckBox* PluginTab::auBox() const { return static_cast<TavroCheckBox*>(checkBoxes[kAUBox]); }
TavroPushButton* PluginTab::button(unsigned slot) const {
  return slot < buttons.size() ? static_cast<TavroPushButton*>(buttons[slot]) : nullptr;
}

void PluginTab::appendFocusChain(std::vector<Window*>&) {}

ParamList PluginTab::getParams() { return {}; }

// ---- Handlers -------------------------------------------------------------------------

void PluginTab::onVSTToggled() {
  const bool on = vstBox()->isChecked();
  pluginManager->setPluginKindEnabled(kKindVST, on);
  if (configFile) configFile->SetBool(kEnableVSTKey, on);
  rescanNeeded = true;
}

void PluginTab::onAUToggled() {
  const bool on = auBox()->isChecked();
  pluginManager->setPluginKindEnabled(kKindAU, on);
  if (configFile) configFile->SetBool(kEnableAUKey, on);
  rescanNeeded = true;
}

void PluginTab::rescan() {
  Canvas* canvas = getCanvas();
  // The command goes out by name, so the tab need not know who scans; without a canvas or command
  // manager the request is dropped.
  if (canvas && canvas->getCommandManager())
    canvas->getCommandManager()->invokeCommand(String(kRescanCommand), nullptr);
}

void PluginTab::rescanIfChanged() {
  if (rescanNeeded) rescan();
}

void PluginTab::applyBoxes() {
  // Restore and reset call this after setChecked(), so that the preferences and the manager's
  // enable bits follow the boxes.
  const bool vst = vstBox()->isChecked(), au = auBox()->isChecked();
  if (configFile) {
    configFile->SetBool(kEnableVSTKey, vst);
    configFile->SetBool(kEnableAUKey, au);
  }
  pluginManager->setPluginKindEnabled(kKindVST, vst);
  pluginManager->setPluginKindEnabled(kKindAU, au);
}

// ---- Folders --------------------------------------------------------------------------

void PluginTab::refreshFolderList() {
  // The list exists only when there is a manager, so this test also covers the use of
  // pluginManager below.
  if (!folderList) return;
  folderList->clear();
  for (const Util::FolderPath& folder : pluginManager->getVSTFolders()) folderList->addItem(folder.GetPathString());
  // Rebuilding can change or drop the selection, so the Remove button is set anew from the current
  // item.
  onFolderSelectionChanged(folderList->getCurrentItem());
  // An empty list says so, rather than show a blank box.
  if (auto* label = dynamic_cast<Text*>(findChild(String("VST Folders Label"))))
    label->setText(String(folderList->getItemCount() > 0 ? "Plug-in library folders"
                                                         : "Plug-in library folders: none added yet"));
}

void PluginTab::onFolderSelectionChanged(const checked_value<unsigned int>& index) {
  if (TavroPushButton* remove = button(kRemoveButton)) remove->setEnabled(index.valid());
}

void PluginTab::addVSTFolder() {
  if (!pluginManager) return;
  const Util::FolderPath chosen =
      Native::chooseFolder(Util::FolderPath(String("/")), String(), getFrame() ? getFrame()->getNativeView() : nullptr);
  if (chosen.IsEmpty()) return;
  std::vector<Util::FolderPath> folders = pluginManager->getVSTFolders();
  const String text = chosen.GetPathString();
  // Duplicates are found by exact path text: with "/a" listed, choosing "/a" again changes
  // nothing. Removal matches by text as well, so it would drop every entry with the same path.
  if (std::any_of(folders.begin(), folders.end(),
                  [&text](const Util::FolderPath& f) { return f.GetPathString() == text; }))
    return;
  folders.push_back(chosen);
  pluginManager->setVSTFolders(folders);
  refreshFolderList();
}

void PluginTab::removeSelectedVSTFolder() {
  if (!folderList) return;
  const checked_value<unsigned int> selected = folderList->getCurrentItem();
  if (!selected.valid() || selected.get() >= folderList->getItemCount()) return;
  // The text must be read before removeItem(), after which the index names another row or none.
  // With "/a", "/b" and "/c" and index 1, the text is "/b" and the manager is given "/a" and "/c".
  const String text = folderList->getItemText(selected.get());
  folderList->removeItem(selected.get());
  std::vector<Util::FolderPath> folders;
  for (const Util::FolderPath& f : pluginManager->getVSTFolders())
    if (f.GetPathString() != text) folders.push_back(f);
  pluginManager->setVSTFolders(folders);
  refreshFolderList();
}

// ---- Dialog steps ---------------------------------------------------------------------

void PluginTab::onSnapshotSaved(Util::ByteStream&) {
  if (!pluginManager) return;
  // The snapshot lives in these members; the byte stream is not used. The folders come from the
  // manager, since the list box holds only their text.
  savedVSTEnabled = vstBox()->isChecked();
  savedAUEnabled = auBox()->isChecked();
  savedVSTFolders = pluginManager->getVSTFolders();
  refreshFolderList();
  rescanNeeded = false;
}

void PluginTab::onSnapshotRestored(Util::ByteStream&) {
  if (!pluginManager) return;
  vstBox()->setChecked(savedVSTEnabled);
  auBox()->setChecked(savedAUEnabled);
  // The boxes must hold the saved states by now, since applyBoxes() copies from them.
  applyBoxes();
  pluginManager->setVSTFolders(savedVSTFolders);
  refreshFolderList();
  // With the settings back at the snapshot, rescanIfChanged() has nothing to start.
  rescanNeeded = false;
}

void PluginTab::onResetToDefaults() {
  if (!pluginManager) return;
  // Reset covers the two boxes only; the VST folders stay as they are.
  vstBox()->setChecked(true);
  auBox()->setChecked(false);
  applyBoxes();
  rescanNeeded = true;
}

}  // namespace OptionTab
}  // namespace Dialog
}  // namespace UI
