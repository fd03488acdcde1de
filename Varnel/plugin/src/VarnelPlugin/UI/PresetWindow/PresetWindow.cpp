/*
 * Runs the preset dialog: it joins tree, buttons, comment box and hub, and moves settings between
 * the running plug-in and preset files. The hub's current name and the tree's selection both tell
 * which preset is active; refresh() makes the tree follow the hub, and onPresetSelected() makes
 * the hub follow the tree. Unsaved changes are flagged in modified_, which is passed on to the
 * hub, and held in workingSettings_, which captureWorkingSettings() must bring up to date before
 * it is used as a source. Two pseudo presets, marked as removed, stand for the working and the
 * default settings.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetWindow.h"

#include <algorithm>

#include "PluginCore/Plugin.h"
#include "PluginCore/Preset/PresetDSPOperations.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetFile.h"
#include "Varnel/plugin/src/VarnelPlugin/Preset/PresetHub.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetExplorerView.h"
#include "Varnel/plugin/src/VarnelPlugin/UI/PresetWindow/PresetWidgets.h"
#include "controller/ParamConfigFile.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/saffron/SaffronProperCheckBox.h"
#include "ui/widgets/saffron/SaffronProperRadioButton.h"

namespace UI {

namespace {

using Preset::VarnelPlugin::PresetFile;
using Preset::VarnelPlugin::PresetHub;

const char* const kComments = "Comments";
const char* const kPrimaryColor = "TouchscreenPrimaryColor";
const char* const kForegroundColor = "DialogForegroundColor";
constexpr int kButtonWidth = 65, kButtonHeight = 20, kFolderButtonWidth = 85, kHelpWidth = 20, kCommentHeight = 48;
// Room around a button's caption.
constexpr int kCaptionPadding = 12;

// The order is that of the explorer's constructor, which receives these six by position.
const char* const kIconNames[6] = {
    "UI/png/FileExplorer_ArrowRight_Unselected.png", "UI/png/FileExplorer_ArrowRight_Selected.png",
    "UI/png/FileExplorer_ArrowDown_Unselected.png",  "UI/png/FileExplorer_ArrowDown_Selected.png",
    "UI/png/FileExplorer_Folder_Unselected.png",     "UI/png/FileExplorer_Folder_Selected.png"};

}  // namespace

// The hub and the plugin may each be null. constructing_ stays true until the controls, the layout
// and the hub connections are done, so that layoutChildren() and refresh() do nothing on a
// half-built window.
PresetWindow::PresetWindow(Frame* frame, Window* parent, Plugin* plugin, int helpTopic, checked_value<unsigned>,
                           PresetHub* hub)
    : Window(frame, parent, String("Preset")), plugin_(plugin), hub_(hub), helpTopic_(helpTopic) {
  setDynamicLayout(LayoutCodeMadeNoGeometry);
  showAtStartupParam_.reset(new Controller::BoolParamConfigFile(
      true, plugin ? &plugin->GetPreferences() : nullptr, String("PresetShowAtStartup"), true));
  setProperty<unsigned int>("Color", getPaletteColor(String("DialogBackgroundColor")).value_or(0u));

  const auto pseudoFile = [plugin](const char* name, const char* comment) {
    PresetFilePtr file = std::make_shared<PresetFile>(plugin);
    // Marks an entry that has no file on disk. isEditable() and the handlers that write test this
    // flag.
    file->removed = true;
    file->resetToDefaults();
    file->setName(String(name));
    file->setComments(String(comment));
    return file;
  };
  workingSettings_ = pseudoFile(kWorkingSettings, "Settings based on the last change that you made");
  defaultSettings_ = pseudoFile(kDefault, "Factory default settings");

  const unsigned foreground = getPaletteColor(String(kForegroundColor)).value_or(0u);
  const auto button = [&](const char* name, const char* caption, void (PresetWindow::*handler)(), bool coloured) {
    // The control is created as a child of this window and kept as a plain pointer; the destructor
    // here does not delete it.
    auto* b = new DialogButton(frame, this, String(name), String(caption));
    b->clicked.connect(this, [this, handler]() { (this->*handler)(); });
    if (coloured) b->setProperty<unsigned int>("Color", foreground);
    return b;
  };
  close_ = button("Close Button", "Close", &PresetWindow::onClose, false);
  add_ = button("Add Button", "Add", &PresetWindow::onAdd, true);
  newFolder_ = button("New Folder Button", "New Folder", &PresetWindow::onNewFolder, true);
  delete_ = button("Delete Button", "Delete", &PresetWindow::onDelete, true);
  update_ = button("Update Button", "Update", &PresetWindow::onUpdate, true);
  compare_ = button("Compare Button", "Compare", &PresetWindow::onCompare, true);
  SaffronProperCheckBox::Traits traits;
  showAtStartup_ = new SaffronProperCheckBox(frame, this, String("Show At Startup CheckBox"),
                                             String("show at\nstartup"), showAtStartupParam_.get(), traits);
  showAtStartup_->setLabelCentered(false);
  showAtStartup_->setLabelGap(5);
  help_ = button("Help Button", "?", &PresetWindow::onHelp, true);
  changeFolder_ = button("Change Folder Button", "Change folder...", &PresetWindow::onChangeFolder, true);

  // The working settings cover every category. onPresetSelected() narrows a copy of them to the
  // categories of the chosen preset.
  workingSettings_->getData().categories = PresetHub::getAllCategories();

  sortLabel_ = new Text(frame, this, String("Sort By Label"), String("Sort by:"), checked_value<unsigned int>(),
                        LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(foreground),
                        checked_value<String>(), true);
  sortGroup_ = new ButtonGroup(frame, this, String("Sort Group"), true);
  const char* const radios[3][2] = {{"Alpha Sort Radio Button", "name"},
                                    {"Last Modified Sort Radio Button", "last modified"},
                                    {"Last Used Sort Radio Button", "last used"}};
  for (unsigned id = 0; id < 3; ++id) {
    auto* r = new SaffronProperRadioButton(frame, this, String(radios[id][0]), String(radios[id][1]), nullptr, 0,
                                           checked_value<unsigned int>());
    sortGroup_->addButton(r, id);
    sortButtons_.push_back(r);
  }
  // Selected before the slot is connected: onSortChanged() uses explorer_, which is created only
  // further down.
  sortGroup_->select(0);
  sortGroup_->selected.connect(this, [this](unsigned id) { onSortChanged(id); });

  const unsigned primary = getPaletteColor(String(kPrimaryColor)).value_or(0u);
  std::shared_ptr<DIBits> icons[6];
  for (unsigned i = 0; i < 6; ++i) {
    icons[i] = loadEmbeddedImage(String(kIconNames[i]));
    // An image that does not load stays null and is handed on as null.
    if (icons[i]) icons[i]->tint(primary, false);
  }
  explorer_ = new PresetExplorerView(plugin, frame, this, String("Preset FileExplorer"),
                                     PresetFile::getPresetFolder(plugin), icons[0], icons[1], icons[2], icons[3],
                                     icons[4], icons[5]);
  explorer_->fileSelected.connect(this, [this](const String& p, bool f) { onPresetSelected(p, f); });
  explorer_->selectionChanged.connect(this, [this]() { onSelectionChanged(); });
  explorer_->treeLoaded.connect(this, [this]() { onExplorerLoaded(); });
  explorer_->currentPresetSet.connect(this, [this]() { updateFocusChain(); });
  explorer_->fileMoved.connect(this, [this](const String& o, const String& n) { onPresetRenamed(o, n); });
  explorer_->folderRenamed.connect(this, [this](const String& o, const String& n) { onFolderRenamed(o, n); });
  // Besides the path separators these are the characters Windows refuses in file names, so a
  // preset's name stays valid there too.
  explorer_->setForbiddenNameCharacters({'/', '\\', ':', '*', '?', '"', '<', '>', '|'});

  commentEdit_ = new PresetCommentEditBox(frame, this, String("Comment Edit"), String());
  // Position and width are provisional, as layoutControls() sets them below.
  commentEdit_->setBounds(commentEdit_->getRect().left, commentEdit_->getRect().top, commentEdit_->getWidth(),
                          kCommentHeight);
  commentEdit_->editCommitted.connect(this, [this]() { onCommentEdited(); });
  commentEdit_->setBounds(commentEdit_->getRect().left, commentEdit_->getRect().top + 7, commentEdit_->getWidth(),
                          kCommentHeight);

  setBounds(getRect().left, getRect().top, getWidth(), 349);
  setBounds(getRect().left, getRect().top, 471, 349);
  // Called directly, because layoutChildren() does nothing while constructing_ is true.
  layoutControls();
  updateFocusChain();

  // A current name that is empty or no longer reads as a preset falls back to the default entry,
  // in the tree and in the hub, so both start on an entry that exists.
  if (hub_ && !presetFileForEntry(hub_->getCurrentPresetName())) {
    explorer_->clearFileSelection();
    explorer_->selectFile(String(kDefault));
    hub_->setCurrentPresetName(String(kDefault));
  }
  if (hub_) {
    // Connected only now, since the slots use the explorer and the buttons.
    hubConnections_.push_back(hub_->settingsModifiedSignal.connect(this, [this]() { setModified(true); }));
    hubConnections_.push_back(hub_->presetStateSignal.connect(this, [this]() { onPresetStateChanged(); }));
  }
  constructing_ = false;
  // Edits made while no preset window was open.
  if (hub_ && hub_->isSettingsModified()) setModified(true);
  refresh();
}

PresetWindow::~PresetWindow() {
  // The slots capture this window, and the hub may live longer than it does.
  for (SignalConnection& c : hubConnections_) c.disconnect();
}

// ---- Layout and drawing --------------------------------------------------------------------

void PresetWindow::layoutChildren() {
  if (!constructing_) layoutControls();
}

int PresetWindow::captionWidth(const DialogButton* button) const {
  // The padding covers both sides together: a caption 60 wide needs a button of 72.
  return Text::measureText(m_pFrame, button->getCaptionText(), checked_value<unsigned int>(0u)).width +
         kCaptionPadding;
}

// Places the controls from the window's size, compact_ and the widths of captions and controls, so
// it can run again at any time. At 471 by 349, not compact and with a column of 65, the column
// starts at 396 and the list is 376 wide.
void PresetWindow::layoutControls() {
  const int W = getWidth(), H = getHeight();
  const int c = compact_ ? 1 : 0;
  const int m = compact_ ? 7 : 10;
  const int row = FileExplorerView::kRowHeight;
  const int top = compact_ ? 50 : 21;
  // The right column is 65 wide, and wider when a caption needs it: the
  // column then moves left and the list narrows by as much.
  int columnWidth = kButtonWidth;
  for (const DialogButton* b : {add_, delete_, update_, compare_, newFolder_, close_})
    columnWidth = std::max(columnWidth, captionWidth(b));
  const int column = W - 10 - columnWidth + c;
  const int width = column - m - 10 - c;
  // Rounded down to whole rows, so the list never ends in a cut row, and never negative in a low
  // window. At height 349 there are 233 left; rows of 20, say, would give 11 rows and E = 220.
  const int E = std::max(0, (H - (compact_ ? 135 : 116)) / row * row);
  explorer_->setBounds(m, top, width, E);
  // top + E - 1 is the last line of the list. With top 21 and E 220 that is 240, and the box
  // starts at 246.
  commentEdit_->setBounds(m, top + E - 1 + 6, width, kCommentHeight);
  int y = top;
  for (Window* w : {static_cast<Window*>(add_), static_cast<Window*>(delete_), static_cast<Window*>(update_),
                    static_cast<Window*>(compare_), static_cast<Window*>(newFolder_)}) {
    w->setBounds(column, y, columnWidth, kButtonHeight);
    y += kButtonHeight + 5;
  }
  // y - 5 is one past New Folder's bottom. The label beside the box stays
  // inside the window: the box moves left when it would not.
  const int boxTop = y - 5 - 1 + 11;
  showAtStartup_->setBounds(column, boxTop, showAtStartup_->getWidth(), showAtStartup_->getHeight());
  if (Window* label = showAtStartup_->getLabelWindow()) {
    // The label's place is read after the box was set, since it moves with the box. An overflow of
    // 6 moves the box 6 to the left.
    const int overflow = label->getRect().right - (W - 4);
    if (overflow > 0)
      showAtStartup_->setBounds(column - overflow, boxTop, showAtStartup_->getWidth(), showAtStartup_->getHeight());
  }
  // Unlike the column's buttons, this one grows to the right when its caption needs more than the
  // usual width.
  changeFolder_->setBounds(m, H - 28 + c, std::max(kFolderButtonWidth, captionWidth(changeFolder_)), kButtonHeight);
  help_->setBounds(column - 25, H - 28 + c, kHelpWidth, kButtonHeight);
  close_->setBounds(column, H - 28 + c, columnWidth, kButtonHeight);
  sortLabel_->setBounds(m, compact_ ? 35 : 5, sortLabel_->getWidth(), sortLabel_->getHeight());
  // right is the last column used so far. If it is 59, a radio button 80 wide starts at 69 and
  // makes it 148, from which the next one starts.
  int right = m + sortLabel_->getWidth() - 1;
  for (SaffronProperRadioButton* r : sortButtons_) {
    r->setBounds(right + 10, compact_ ? 36 : 6, r->getWidth(), r->getHeight());
    right = right + 10 + r->getWidth() - 1;
  }
}

void PresetWindow::draw(DrawContext& dc) {
  if (!compact_) {
    const int W = getWidth(), H = getHeight();
    const int a = getEffectiveAlpha();
    const unsigned primary = getPaletteColor(String(kPrimaryColor)).value_or(0u);
    // The wash appears only above an alpha of 230 and reaches 25 at 255, so it is the first thing
    // to vanish when the window fades.
    const int wash = std::clamp(a - 230, 0, 255);
    if (wash > 0) dc.fillRect(Rect(0, W - 1, 0, H - 1), 1, primary, static_cast<unsigned char>(wash));
    // The line runs 9 above the bottom row of buttons, which layoutControls() puts at H - 28.
    dc.drawLine(Point(0, H - 37), Point(W - 1, H - 37), primary, false, static_cast<unsigned char>(a));
  }
  Window::draw(dc);
}

// The order of the calls is the tab order that updateFocusChain() hands to the frame, so a new
// control has to be added here to be part of it.
void PresetWindow::appendFocusChain(std::vector<Window*>& chain) {
  chain.push_back(explorer_);
  explorer_->appendFocusChain(chain);
  for (Window* w : {static_cast<Window*>(add_), static_cast<Window*>(delete_), static_cast<Window*>(update_),
                    static_cast<Window*>(compare_), static_cast<Window*>(newFolder_),
                    static_cast<Window*>(showAtStartup_), static_cast<Window*>(commentEdit_),
                    static_cast<Window*>(changeFolder_), static_cast<Window*>(help_), static_cast<Window*>(close_)})
    chain.push_back(w);
  for (SaffronProperRadioButton* r : sortButtons_) chain.push_back(r);
}

void PresetWindow::updateFocusChain() {
  if (!m_pFrame) return;
  std::vector<Window*> chain;
  appendFocusChain(chain);
  m_pFrame->setTabOrder(chain);
}

void PresetWindow::setCompact(bool compact) {
  compact_ = compact;
  // Only entering the compact form resets the size; leaving it keeps the size the window has.
  if (compact) {
    setBounds(getRect().left, getRect().top, getWidth(), 349);
    setBounds(getRect().left, getRect().top, 471, 349);
  }
  // Needed even when the size did not change, since compact_ alone shifts the controls.
  layoutControls();
  refresh();
  updateFocusChain();
}

void PresetWindow::onExplorerLoaded() {
  // This emits currentPresetSet, whose slot rebuilds the focus chain.
  explorer_->setCurrentPresetFile(selectedPresetFile());
  explorer_->scrollToSelection();
}

void PresetWindow::resync() {
  if (compact_)
    captureWorkingSettings();
  else
    layoutChildren();
  explorer_->scrollToSelection();
  // The same rule as in refresh(), but applied to the tree's selection and not to the hub's
  // current name.
  update_->setEnabled(modified_ && isEditable(selectedPresetFile()));
}

// ---- Entries ---------------------------------------------------------------------------------

void PresetWindow::captureWorkingSettings() {
  // Without an interface to the processor the data captured last stays in place.
  if (const std::shared_ptr<Preset::PresetDSPInterfaceBase> dsp = workingSettings_->shareDSPInterface())
    workingSettings_->setData(Preset::capturePresetData(*dsp));
}

// The two pseudo names are resolved before the hub is asked, so they work without one. Null stands
// for an empty name, a missing hub or an entry the hub gives no preset for, and callers have to
// test for it.
PresetWindow::PresetFilePtr PresetWindow::presetFileForEntry(const String& path) {
  if (path == kWorkingSettings) return workingSettings_;
  if (path == kDefault) return defaultSettings_;
  if (!hub_ || path.IsEmpty()) return nullptr;
  return hub_->getPresetFile(path);
}

PresetWindow::PresetFilePtr PresetWindow::selectedPresetFile() {
  const std::vector<String>& files = explorer_->getSelectedFiles();
  // With several files selected, the last one in the list counts as the selected preset.
  return files.empty() ? nullptr : presetFileForEntry(files.back());
}

bool PresetWindow::isPresetReadOnly(const PresetFilePtr& file) { return file && !file->removed && file->isReadOnly(); }

// Not the opposite of isPresetReadOnly(): for null and for a pseudo entry both are false.
bool PresetWindow::isEditable(const PresetFilePtr& file) const { return file && !file->removed && !file->isReadOnly(); }

bool PresetWindow::isFolderSelected() const { return explorer_->hasFolderSelection(); }

// The file must not be null. An empty selection counts as no difference, so refresh() does not
// clear the modified flag because of it.
bool PresetWindow::selectionDiffers(const PresetFilePtr& file) const {
  const std::vector<String>& files = explorer_->getSelectedFiles();
  return !files.empty() && files.back() != file->getPath().GetPathString();
}

unsigned PresetWindow::topLevelEntryCount() const {
  std::vector<String> folders, files;
  explorer_->getTopFolderNames(folders);
  explorer_->getFilePaths(files, false);
  return static_cast<unsigned>(folders.size() + files.size());
}

// ---- Writing ---------------------------------------------------------------------------------

bool PresetWindow::saveShowingFailure(const PresetFilePtr& file, bool updateModified) {
  if (!file) return false;
  // A refusal by the user need not surface as an exception, so this flag carries it to the result.
  bool declined = false;
  // The lambda refers to a local variable, so it has to be taken off the file on both ways out of
  // this function.
  file->askOverwrite = [this, &declined](const String& title, const String& text) {
    // A callback that is set replaces the native box; showMessage works the same way below.
    const bool yes = askYesNo ? askYesNo(title, text)
                              : Native::askYesNo(m_pFrame ? m_pFrame->getNativeView() : nullptr, title, text);
    declined = !yes;
    return yes;
  };
  try {
    file->save(updateModified);
  } catch (const ::Exception::Base& e) {
    const String line = file->getPath().GetPathString() + String(": ") + e.Message();
    writeFailures_.push_back(line);
    const String title("Unable to save the preset");
    if (showMessage)
      showMessage(title, line);
    else
      Native::showMessage(m_pFrame ? m_pFrame->getNativeView() : nullptr, title, line);
    file->askOverwrite = nullptr;
    return false;
  }
  file->askOverwrite = nullptr;
  return !declined;
}

// ---- Showing ---------------------------------------------------------------------------------

void PresetWindow::refresh() {
  if (constructing_) return;
  // The hub's current name decides what is shown, not the tree's selection, which is made to
  // follow below.
  const PresetFilePtr file = hub_ ? presetFileForEntry(hub_->getCurrentPresetName()) : nullptr;
  showPresetState(file, isFolderSelected());
  if (file && !file->removed) {
    // Another preset became current without the tree, so changes marked against the old one no
    // longer count. This has to come before the selection moves, because the comparison and
    // setModified() both read it.
    if (selectionDiffers(file)) setModified(false);
    explorer_->clearFileSelection();
    explorer_->clearFolderSelection();
    explorer_->selectFile(file->getPath().GetPathString());
  }
  newFolder_->setEnabled(topLevelEntryCount() < kMaxTopLevelEntries);
  // Update only where it can write: never on a pseudo entry or a read-only preset.
  update_->setEnabled(modified_ && isEditable(file));
}

// With a file, the buttons and the comment box follow whether it can be written. Without one, the
// box is locked and is either empty for a folder or says why there is no preset to show.
void PresetWindow::showPresetState(const PresetFilePtr& file, bool folderSelected) {
  if (file) {
    const bool editable = isEditable(file);
    delete_->setEnabled(editable);
    commentEdit_->setEnabled(editable);
    update_->setEnabled(editable && modified_);
    const String text = file->getAttribute(String(kComments));
    if (text.IsEmpty()) {
      // comment_ keeps its old text here, so it may be read only while commentValid_ is true.
      commentValid_ = false;
    } else {
      comment_ = text;
      commentValid_ = true;
    }
    showComment();
    return;
  }
  // Deleting can still make sense without a readable preset, for instance for a folder, so the
  // explorer decides.
  delete_->setEnabled(explorer_->hasDeletableSelection());
  update_->setEnabled(false);
  commentEdit_->setEnabled(false);
  if (folderSelected)
    commentEdit_->setText(String());
  else if (hub_ && hub_->hasReadError())
    commentEdit_->setText(hub_->getReadErrorText());
  else
    commentEdit_->setText(String(kInvalidPreset));
}

void PresetWindow::showComment() { commentEdit_->setText(commentValid_ ? comment_ : String(kCommentPlaceholder)); }

void PresetWindow::setModified(bool modified) {
  // The hub is told even when the window's own flag stays the same, because the two can differ:
  // the hub may have been marked while no window was open.
  if (hub_) hub_->setSettingsModified(modified);
  if (modified_ == modified) return;
  modified_ = modified;
  // Compared at the end, so the tree is redrawn only when the marked entry changed.
  const std::optional<String> before = explorer_->modifiedPath;
  const PresetFilePtr file = selectedPresetFile();
  if (file && !file->removed) {
    if (modified)
      explorer_->modifiedPath = explorer_->getSelectedFiles().back();
    else
      explorer_->modifiedPath.reset();
    update_->setEnabled(modified && !file->isReadOnly());
  } else {
    // A pseudo entry, a folder or an unreadable file carries no mark in the tree.
    explorer_->modifiedPath.reset();
  }
  if (explorer_->modifiedPath != before) explorer_->invalidate();
}

// ---- Handlers --------------------------------------------------------------------------------

void PresetWindow::onPresetSelected(const String& path, bool) {
  // Captured before the new preset is loaded over the running settings; otherwise the user's
  // changes would be lost and Compare could not bring them back.
  if (modified_) captureWorkingSettings();
  const PresetFilePtr file = presetFileForEntry(path);
  if (file && hub_) hub_->selectPreset(path, file);
  setModified(false);
  if (file) {
    // The merge works on a copy that takes over the preset's categories, so workingSettings_
    // itself stays as captured and Compare can return to it.
    Preset::PresetData merged = workingSettings_->getData();
    merged.categories = file->getData().categories;
    Preset::mergePresetData(file->getData(), merged, 1);
    if (hub_) hub_->loadPreset(file, merged);
  }
  // Comes after the modified flag was cleared, since stampLastUsed() writes no file while it is
  // set.
  stampLastUsed();
}

void PresetWindow::stampLastUsed() {
  const PresetFilePtr file = selectedPresetFile();
  if (!file || file->removed) return;
  // The object in memory gets the stamp in any case; the tests below only decide whether the file
  // is written too.
  file->touchLastUsed();
  if (modified_ || !file->isOwnFile()) return;
  // Only a file that is still this plug-in's and can be written: the stamp
  // never asks, and a failure to write it is nobody's business.
  const boost::optional<String> root = Preset::PresetFileBase::readPresetType(file->getPath());
  if (!root || *root != PresetFile::kApplicationId) return;
  file->askOverwrite = [](const String&, const String&) { return false; };
  try {
    // Passes false for updateModified, since choosing a preset is no change to it.
    file->save(false);
  } catch (const ::Exception::Base&) {
  }
  // Also reached after a failed save, so the silent refusal does not stay on the file.
  file->askOverwrite = nullptr;
}

void PresetWindow::onSelectionChanged() { showPresetState(selectedPresetFile(), isFolderSelected()); }

void PresetWindow::onClose() {
  // Drops whatever the tree shows that differs from the hub's current preset, so the window is in
  // step when it is opened again.
  refresh();
  explorer_->refreshRows();
  explorer_->scrollToSelection();
  // Only a request: nothing here hides the window.
  closeRequested();
}

void PresetWindow::onAdd() {
  // Without this the new preset would hold the settings of the last capture and not the present
  // ones.
  captureWorkingSettings();
  const checked_value<Util::FilePath> made =
      explorer_->addNewPreset(plugin_, workingSettings_, PresetHub::getAllCategories());
  // The name comes from the selection, because the user may have renamed the file at once, while
  // made still holds the path first written.
  if (made.valid() && hub_ && !explorer_->getSelectedFiles().empty())
    hub_->setCurrentPresetName(explorer_->getSelectedFiles().back());
  setModified(false);
  explorer_->invalidate();
  refresh();
}

void PresetWindow::onNewFolder() {
  explorer_->createNewFolder();
  refresh();
}

void PresetWindow::onDelete() {
  explorer_->deleteSelection();
  const PresetFilePtr file = selectedPresetFile();
  if (file && !file->removed) {
    // deleteSelection() reports nothing back, so the disk is asked. A file that still exists was
    // kept, and then selection and hub stay as they are.
    if (Util::File(file->getPath()).Exists()) return;
    // Otherwise the hub could go on answering for a path whose file is gone.
    if (hub_) hub_->forgetPresetFile(file->getPath().GetPathString());
  } else if (!file && !explorer_->getSelectedFiles().empty()) {
    // An entry that no longer reads: gone from the disk, or declined.
    const String path = explorer_->getSelectedFiles().back();
    if (Util::File(Util::FilePath(path)).Exists()) return;
    if (hub_) hub_->forgetPresetFile(path);
  }
  explorer_->clearFileSelection();
  explorer_->clearFolderSelection();
  // refresh() moves the selection only to presets with a file, so the pseudo entry has to be
  // chosen by hand, both in the tree and in the hub.
  explorer_->selectFile(String(kWorkingSettings));
  if (hub_) hub_->setCurrentPresetName(String(kWorkingSettings));
  if (m_pFrame) m_pFrame->setFocus(explorer_);
  refresh();
}

void PresetWindow::onUpdate() {
  if (!modified_) return;
  captureWorkingSettings();
  const PresetFilePtr file = selectedPresetFile();
  if (!isEditable(file)) return;
  // The categories are widened to all of them for the merge and put back afterwards, so Update
  // changes the preset's values but not which categories it covers.
  const std::map<String, bool> previous = file->getData().categories;
  file->getData().categories = PresetHub::getAllCategories();
  Preset::PresetData merged = file->getData();
  Preset::mergePresetData(workingSettings_->getData(), merged, 1);
  merged.categories = previous;
  file->setData(merged);
  // While this flag is false, comment_ may still hold the text of a preset shown earlier, which
  // must not be written into this one.
  if (commentValid_) file->setComments(comment_);
  file->touchLastModified();
  file->convertedFromOlderForm = false;
  // A write that fails (or is declined) keeps the settings marked as
  // changed, so that Update can be tried again.
  if (!saveShowingFailure(file, true)) return;
  setModified(false);
  if (hub_) hub_->loadPreset(file, file->getData());
}

// Switches between the selected preset and the working settings, with modified_ as the state. With
// changes present, a press captures them, loads the preset and clears the flag. The next press
// finds the flag clear, loads the captured settings back and sets it again.
void PresetWindow::onCompare() {
  if (modified_) {
    // Has to come before loadPreset(), which puts the preset in place of the settings to be
    // captured.
    captureWorkingSettings();
    const PresetFilePtr file = selectedPresetFile();
    if (!file) return;
    if (hub_) hub_->loadPreset(file, file->getData());
    setModified(false);
  } else {
    if (hub_) hub_->loadPreset(workingSettings_, workingSettings_->getData());
    setModified(true);
  }
}

void PresetWindow::onHelp() { helpRequested(helpTopic_); }

void PresetWindow::onChangeFolder() {
  const Util::FolderPath start(explorer_->getRootFolder());
  const String title("Choose a preset folder");
  const Util::FolderPath chosen =
      chooseFolder ? chooseFolder(start, title)
                   : Native::chooseFolder(start, title, m_pFrame ? m_pFrame->getNativeView() : nullptr);
  // An empty path means that no folder was chosen, and everything stays as it is.
  if (chosen.IsEmpty()) return;
  const String text = chosen.GetPathString().Replace(String("\\"), String("/"));
  // Stored as well as shown, because the constructor takes its folder from PresetFile.
  PresetFile::setPresetFolder(plugin_, text);
  explorer_->setRootFolder(Util::FolderPath(text));
}

// The radio buttons' ids 0, 1 and 2 are used directly as SortMode values, so the order of the
// buttons and the enum have to agree.
void PresetWindow::onSortChanged(unsigned id) { explorer_->setSortMode(static_cast<int>(id)); }

void PresetWindow::onCommentEdited() {
  const PresetFilePtr file = selectedPresetFile();
  if (!file) return;
  const String text = commentEdit_->getText();
  if (text == file->getAttribute(String(kComments)) && commentValid_) return;
  comment_ = text;
  commentValid_ = true;
  file->setComments(text);
  file->convertedFromOlderForm = false;
  // A pseudo entry keeps its comment in memory only.
  if (!file->removed) saveShowingFailure(file, true);
  if (m_pFrame) m_pFrame->setFocus(explorer_);
}

void PresetWindow::onPresetRenamed(const String& oldPath, const String& newPath) {
  if (!hub_) return;
  // Both paths are dropped: the old one is gone, and the hub may still hold an earlier file under
  // the new one. getPresetFile() is then asked afresh.
  hub_->forgetPresetFile(oldPath);
  hub_->forgetPresetFile(newPath);
  if (const PresetFilePtr file = hub_->getPresetFile(newPath)) saveShowingFailure(file, true);
}

void PresetWindow::onFolderRenamed(const String& oldFolder, const String& newFolder) {
  if (!hub_) return;
  std::vector<String> names;
  // The names come without their folder, so each can be joined with the old folder to drop the
  // former entry and with the new one to fetch and save the preset.
  Util::Dir(Util::FolderPath(newFolder)).GetFileNames(names, String("*.xml"), false);
  for (const String& name : names) {
    hub_->forgetPresetFile(oldFolder + String("/") + name);
    if (const PresetFilePtr file = hub_->getPresetFile(newFolder + String("/") + name)) saveShowingFailure(file, true);
  }
}

// To be called whenever the window is about to appear. The tree is loaded on the first call only,
// and the compact form is not made visible here but just gets its settings captured.
void PresetWindow::prepareToShow() {
  if (!explorer_->isLoaded()) explorer_->loadTree();
  if (compact_) {
    captureWorkingSettings();
  } else {
    show();
    layoutControls();
  }
  explorer_->updateScrollBar();
  if (hub_) explorer_->addFileToSelection(hub_->getCurrentPresetName());
  explorer_->scrollToSelection();
  if (m_pFrame) m_pFrame->setFocus(explorer_);
  // Comes last because it replaces the selection with the hub's current preset and sets the
  // buttons to match.
  refresh();
}

}  // namespace UI
