/*
 * Runs the preset manager window: presets chosen in the explorer are loaded through the hub, the
 * live values are compared with them, and changes are written back to their files. The constructor
 * makes two in-memory presets and connects the signals; init() must follow to build the controls,
 * and layout and list refreshes are skipped until it clears m_bConstructing. A selection travels
 * from explorer to hub, and parameter changes return through onPresetParametersChanged(), which
 * raises the modified mark. The working settings hold the last captured live state, which Compare,
 * Add and Update build on.
 */
#include "ui/panels/presets/PresetWindowBase.h"

#include <algorithm>
#include <atomic>
#include <ctime>

#include "PluginCore/Preset/PresetDSPOperations.h"
#include "PluginCore/Preset/PresetFileBase.h"
#include "PluginCore/Preset/PresetHubBase.h"
#include "TsBase/Util/Dir.h"
#include "TsBase/Util/File.h"
#include "controller/ParamConfigFile.h"
#include "dsp/chain/PresetState.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/EmbeddedImages.h"
#include "ui/panels/presets/PresetExplorerView.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ButtonGroup.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/Edit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PushButton.h"

namespace UI {

// Both built-in names contain angle brackets, which init() bars from names entered in the
// explorer, so a preset named there cannot collide with them.
const char* const PresetWindowBase::kWorkingSettingsName = "<Working Settings>";
const char* const PresetWindowBase::kDefaultName = "<Default>";

namespace {

const char* const kComments = "Comments";
const char* const kCommentPlaceholder = "[Click here to enter a comment]";
constexpr int kButtonWidth = 65, kButtonHeight = 20, kWideButtonWidth = 85, kHelpWidth = 20;

// Whole seconds as decimal text, the form in which use and modification times are put into preset
// attributes.
String nowText() { return String::Number(static_cast<long long>(std::time(nullptr))); }

// Merges into a copy of base, so neither argument changes and a caller may pass data it still
// needs.
Preset::PresetData mergeState(const Preset::PresetFileBase& source, const Preset::PresetData& base) {
  Preset::PresetData merged = base;
  Preset::mergePresetData(source.getData(), merged, 1);
  return merged;
}

// A rename or move of the current preset (or of a folder above it) moves the
// current preset to the new path: the old one names nothing any more.
void followRenamedCurrent(PresetWindowBase& window, const String& oldPath, const String& newPath) {
  // Renaming folder /p/Bass to /p/Low turns the current /p/Bass/Sub.xml into /p/Low/Sub.xml. The
  // slash added in the prefix test keeps /p/Bass2/Sub.xml from matching.
  const String current = window.getCurrentPresetName();
  String renamed;
  if (current == oldPath)
    renamed = newPath;
  else if (current.StartsWith(oldPath + String("/")))
    renamed = newPath + current.Mid(oldPath.Length());
  else
    return;
  // If the new path yields no preset, the hub keeps its current name and file.
  if (const std::shared_ptr<Preset::PresetFileBase> file = window.resolvePresetFile(renamed))
    window.setCurrentPreset(renamed, file);
}

}  // namespace

// A null hub is accepted: the factory and DSP interface are then null too, no built-in presets are
// made, and the constructor returns before connecting anything. Later methods therefore test the
// hub and the built-in presets before using them.
PresetWindowBase::PresetWindowBase(Frame* frame, Window* parent, Util::ConfigFile* config, int helpTopic,
                                   Preset::PresetHubBase* hub)
    : Window(frame, parent, String("Preset Window Base")),
      m_pHub(hub),
      m_pFactory(hub ? hub->getFactory() : nullptr),
      m_pDSPInterface(hub ? hub->getDSPInterface() : nullptr),
      m_pConfig(config),
      m_nHelpTopic(helpTopic),
      m_pShowAtStartupParam(new Controller::BoolParamConfigFile(false, config, String("PresetShowAtStartup"), true)),
      m_pAttachedParam(new Controller::BoolParamConfigFile(false, config, String("PresetAttached"), true)) {
  setDynamicLayout(LayoutCodeMadeNoGeometry);
  // Yields null without a factory, or when the factory returns no file.
  const auto builtIn = [this](const char* name, const char* comment) {
    std::shared_ptr<Preset::PresetFileBase> file = m_pFactory ? m_pFactory->createPresetFile() : nullptr;
    if (!file) return file;
    file->resetToDefaults();
    file->setName(String(name));
    file->setAttribute(String(kComments), String(comment));
    return file;
  };
  m_workingSettings = builtIn(kWorkingSettingsName, "Settings based on the last change that you made");
  m_defaultSettings = builtIn(kDefaultName, "Factory default settings");
  if (!m_pHub) return;
  m_pHub->setDefaultStateName(String(kDefaultName), true);
  // Parameter signals are funnelled into the single presetParametersChanged signal; the handles
  // are kept because the destructor has to end them.
  if (m_pDSPInterface) m_paramConnections = Preset::connectParamSignals(*m_pDSPInterface, presetParametersChanged);
  m_paramConnections.push_back(presetParametersChanged.connect(this, [this] { onPresetParametersChanged(); }));
  // The set's preset state also announces names restored from a snapshot
  // (undo, a host's recall); the hub's own signal only its own changes.
  // Marks raised while a stored state goes in place (its chain order, its
  // values one element after another) are dropped; the whole state is then
  // compared with the selected preset once.
  m_pHub->stateRestoredSignal().connect(this, [this] { refreshPresetList(); });
  // One source or the other is connected, not both, so one change of name does not refresh the
  // list twice.
  if (DSP::PresetState::PresetState* state = m_pHub->getPresetState())
    state->namesChangedSignal.connect(this, [this] { refreshPresetList(); });
  else
    m_pHub->namesChangedSignal().connect(this, [this] { refreshPresetList(); });
}

PresetWindowBase::~PresetWindowBase() {
  // The parameter signals were forwarded to presetParametersChanged, a member of this window, so
  // they have to be cut before that member is destroyed.
  for (SignalConnection& c : m_paramConnections) c.disconnect();
}

// ---- Construction ----------------------------------------------------------------------

void PresetWindowBase::init() {
  Frame* frame = m_pFrame;
  // Creates a push button and connects its click. The result stays a Window pointer; if it is not
  // a Button it is still returned, just without a click handler.
  const auto button = [&](const char* name, const char* caption, auto handler) {
    Window* w = createPushButton(frame, this, String(name), String(caption));
    if (Button* b = asButton(w)) b->clicked.connect(this, handler);
    return w;
  };
  m_pClose = button("Close Button", "Close", [this] { onCloseClicked(); });
  m_pAdd = button("Add Button", "Add", [this] { onAddClicked(); });
  m_pNewFolder = button("New Folder Button", "New Folder", [this] { onNewFolderClicked(); });
  m_pDelete = button("Delete Button", "Delete", [this] { onDeleteClicked(); });
  m_pUpdate = button("Update Button", "Update", [this] { updatePreset(); });
  m_pCompare = button("Compare Button", "Compare", [this] { onCompareClicked(); });
  // The caption names what a click will do, not the present state: an attached window offers
  // "Undock". The click merely requests the opposite state; setAttached() carries it out.
  m_pAttachment = button("Attachment Button", isAttached() ? "Undock" : "Dock",
                         [this] { attachRequested(!isAttached()); });
  m_pHelp = button("Help Button", "?", [this] { onHelpClicked(); });
  m_pChangeFolder = button("Change Folder Button", "Change folder...", [this] { onChangeFolderClicked(); });
  m_pShowAtStartup = createCheckBox(frame, this, String("Show At Startup CheckBox"), String("Show at\nstartup"),
                                    m_pShowAtStartupParam.get());
  if (auto* box = dynamic_cast<CheckBox*>(m_pShowAtStartup)) {
    box->setLabelCentered(false);
    box->setLabelGap(5);
  }
  m_pSortLabel = new Text(frame, this, String("Sort By Label"), String("Sort by:"), checked_value<unsigned int>(),
                          LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                          checked_value<String>(), true);
  m_pSortGroup = new ButtonGroup(frame, this, String("Sort Group"), true);
  const char* const radios[3][2] = {{"Alpha Sort Radio Button", "name"},
                                    {"Last Modified Sort Radio Button", "last modified"},
                                    {"Last Used Sort Radio Button", "last used"}};
  // The loop index becomes the radio's id, and onSortModeChanged() passes it unchanged to the
  // explorer: 0 is name, 1 last modified, 2 last used.
  for (unsigned id = 0; id < 3; ++id) {
    Window* r = createRadioButton(frame, this, String(radios[id][0]), String(radios[id][1]));
    if (Button* b = asButton(r)) m_pSortGroup->addButton(b, id);
  }
  // Selected before the handler is connected, so this first choice does not reach
  // onSortModeChanged().
  m_pSortGroup->select(0);
  m_pSortGroup->selected.connect(this, [this](unsigned id) { onSortModeChanged(id); });

  m_pExplorer = createPresetExplorer(frame, this, String("Preset FileExplorer"), m_pConfig, getPresetFolder(),
                                     m_pFactory);
  if (m_pExplorer) {
    m_pExplorer->fileSelected.connect(this, [this](const String& p, bool f) { onPresetFileSelected(p, f); });
    m_pExplorer->selectionChanged.connect(this, [this] { onSelectionChanged(); });
    // Repopulating replaces the rows, so the selected preset is handed to the explorer again and
    // scrolled into view.
    m_pExplorer->populated.connect(this, [this] { revealSelectedPreset(); });
    m_pExplorer->presetFileChanged.connect(this, [this] { rebuildTabOrder(); });
    m_pExplorer->fileMoved.connect(this, [this](const String& o, const String& n) { onPresetFileRenamed(o, n); });
    m_pExplorer->folderRenamed.connect(this,
                                       [this](const String& o, const String& n) { onPresetFolderRenamed(o, n); });
    // Activating a file acts like the Close button; loading is left to fileSelected.
    m_pExplorer->fileActivated.connect(this, [this] { onCloseClicked(); });
    // Path separators and the other characters Windows reserves in file names. The "*" also serves
    // as the modified marker, and "<" and ">" enclose the built-in names.
    m_pExplorer->setForbiddenNameCharacters({'/', '\\', ':', '*', '?', '"', '<', '>', '|'});
  }
  m_pCommentEdit = createEditBox(frame, this, String("Comment Edit"), String());
  if (m_pCommentEdit) {
    m_pCommentEdit->setBounds(m_pCommentEdit->getRect().left, m_pCommentEdit->getRect().top, m_pCommentEdit->getWidth(), 48);
    if (auto* edit = dynamic_cast<Edit*>(m_pCommentEdit))
      edit->textChanged.connect(this, [this] { onCommentEdited(); });
    m_pCommentEdit->setBounds(m_pCommentEdit->getRect().left, m_pCommentEdit->getRect().top + 7, m_pCommentEdit->getWidth(), 48);
  }

  resetSize();
  // Called directly because layoutChildren() does nothing while m_bConstructing is set.
  layoutWidgets();
  rebuildTabOrder();

  // The hub may name no preset yet, or one that can no longer be loaded. Where the list has the
  // special entries, the default preset takes its place; otherwise nothing is selected.
  if (!resolvePresetFile(getCurrentPresetName())) {
    if (m_pExplorer) m_pExplorer->clearFileSelection();
    if (hasSpecialEntries()) {
      if (m_pExplorer) m_pExplorer->selectFile(String(kDefaultName));
      setCurrentPreset(String(kDefaultName), m_defaultSettings);
    }
  }
  // Must be cleared before the refresh, which returns at once while it is set.
  m_bConstructing = false;
  refreshPresetList();
}

PresetExplorerViewBase* PresetWindowBase::createPresetExplorer(Frame* frame, Window* parent, const String& name,
                                                               Util::ConfigFile* config, const String& folder,
                                                               Preset::PresetFileFactoryBase* factory) {
  return new PresetExplorerViewBase(frame, parent, name, config, folder, factory,
                                    loadEmbeddedImage(String("UI/png/FileExplorer_ArrowRight_Unselected.png")),
                                    loadEmbeddedImage(String("UI/png/FileExplorer_ArrowRight_Selected.png")),
                                    loadEmbeddedImage(String("UI/png/FileExplorer_ArrowDown_Unselected.png")),
                                    loadEmbeddedImage(String("UI/png/FileExplorer_ArrowDown_Selected.png")),
                                    loadEmbeddedImage(String("UI/png/FileExplorer_Folder_Unselected.png")),
                                    loadEmbeddedImage(String("UI/png/FileExplorer_Folder_Selected.png")));
}

// ---- Geometry and drawing --------------------------------------------------------------------

Size PresetWindowBase::getDefaultSize() { return isAttached() ? Size(471, 318) : Size(722, 328); }

// These margins matter only while undocked; layoutWidgets() uses fixed offsets in their place when
// attached.
void PresetWindowBase::getMargins(int& left, int& top, int& right, int& bottom) {
  left = 10, top = 8, right = 10, bottom = 8;
}

// Keeps the left and top position and changes the size alone. Undocked, the width comes from
// m_nUndockedWidth while the height is fixed.
void PresetWindowBase::resetSize() {
  const bool attached = isAttached();
  setBounds(getRect().left, getRect().top, attached ? 471 : m_nUndockedWidth, attached ? 318 : 326);
}

// A layout request can arrive while init() is still creating controls; it is dropped, since init()
// lays them out itself at the end.
void PresetWindowBase::layoutChildren() {
  if (!m_bConstructing) layoutWidgets();
}

void PresetWindowBase::layoutWidgets() {
  // Placeholders, overwritten by getMargins() on the next line.
  int L = 10, T = 8, R = 10, B = 8;
  getMargins(L, T, R, B);
  const int W = getWidth(), H = getHeight();
  const bool attached = isAttached();
  // Attached at 471 x 318 this gives x0 = 7, r = -9, y0 = 38 and bottomY = 291. The right offset
  // is negative, so it is added to the width.
  const int x0 = attached ? 7 : L;
  const int r = attached ? -9 : -R;
  const int y0 = attached ? 38 : T;
  const int h0 = attached ? 19 : 17;
  const int bottomY = attached ? H - 27 : H + (1 - B) - 21;
  const int k = attached ? 32 : 42;

  // The 75 is the 65 wide button column plus a gap of 10. At width 471 the list is 471 - 9 - 7 -
  // 75 = 380 wide and ends at 387, and the column starts at 397.
  const int listWidth = W + r - x0 - 75;
  int listHeight = (H - 1) - 52 - y0 - h0 - k;
  const int row = FileExplorerView::kRowHeight;
  // Integer division rounds down to whole rows, so the last row is not cut off; with rows of 20, a
  // height of 176 would become 160. A window too low for the list gives 0 instead of a negative
  // height.
  listHeight = std::max(0, listHeight / row * row);
  const int listTop = y0 + h0;
  if (m_pExplorer) m_pExplorer->setBounds(x0, listTop, listWidth, listHeight);
  if (m_pCommentEdit) m_pCommentEdit->setBounds(x0, listTop + listHeight + 5, listWidth, 48);

  const int column = W + r - kButtonWidth;
  int y = listTop;
  // The position advances even for a missing button, so the others keep their places.
  for (Window* w : {m_pAdd, m_pDelete, m_pUpdate, m_pCompare, m_pNewFolder}) {
    if (w) w->setBounds(column, y, kButtonWidth, kButtonHeight);
    y += kButtonHeight + 5;
  }
  // Takes back the gap of 5 left by the loop and puts the check box 11 below the last button slot.
  if (m_pShowAtStartup) m_pShowAtStartup->setPosition(column, y - 5 + 11);

  if (m_pClose) m_pClose->setBounds(W + r - kButtonWidth, bottomY, kButtonWidth, kButtonHeight);
  if (m_pHelp) m_pHelp->setBounds(W + r - 90, bottomY, kHelpWidth, kButtonHeight);
  if (m_pChangeFolder) m_pChangeFolder->setBounds(x0, bottomY, kWideButtonWidth, kButtonHeight);
  if (m_pAttachment) m_pAttachment->setBounds(x0 + 90, bottomY, kWideButtonWidth, kButtonHeight);

  // The sort row is packed by measured widths: each radio starts 10 after the end of the label or
  // radio before it, so longer captions push the later ones right.
  int x = x0;
  if (m_pSortLabel) {
    m_pSortLabel->setPosition(x0, y0);
    x = x0 + m_pSortLabel->getWidth();
  }
  if (m_pSortGroup) {
    std::vector<Window*> radios;
    m_pSortGroup->getButtonsByIndex(radios);
    for (Window* radio : radios) {
      x += 10;
      radio->setPosition(x, y0 + 1);
      x += radio->getWidth();
    }
  }
}

void PresetWindowBase::draw(DrawContext& dc) {
  // Undocked, the window paints its own backdrop and the line above the bottom buttons; attached,
  // both are left out.
  if (!isAttached()) {
    const int W = getWidth(), H = getHeight();
    const unsigned char alpha = getEffectiveAlpha();
    // The backdrop is faint: a full alpha of 255 gives 25. Alphas below 230 are held at 0, since
    // the cast to unsigned char would otherwise wrap a negative value to a nearly opaque one.
    dc.fillRect(Rect(0, W - 1, 0, H - 1), 1, getColor(), static_cast<unsigned char>(std::max(0, alpha - 230)));
    dc.drawLine(Point(0, H - 37), Point(W - 1, H - 37), getColor(), false, alpha);
  }
  Window::draw(dc);
}

// The attached dialog collects its tab order from this same chain, so Tab visits the controls in
// one order whether docked or not. Missing controls are left out.
void PresetWindowBase::appendFocusChain(std::vector<Window*>& chain) {
  if (m_pExplorer) {
    chain.push_back(m_pExplorer);
    m_pExplorer->appendFocusChain(chain);
  }
  for (Window* w : {m_pAdd, m_pDelete, m_pUpdate, m_pCompare, m_pNewFolder, m_pShowAtStartup, m_pCommentEdit,
                    m_pChangeFolder, m_pAttachment, m_pHelp, m_pClose})
    if (w) chain.push_back(w);
  if (m_pSortGroup) m_pSortGroup->appendButtons(chain);
}

// Replaces the frame's whole tab order. It has to run again when the explorer's preset file
// changes, because the explorer adds focus stops of its own to the chain.
void PresetWindowBase::rebuildTabOrder() {
  if (!m_pFrame) return;
  std::vector<Window*> chain;
  appendFocusChain(chain);
  m_pFrame->setTabOrder(chain);
}

// ---- Hub bridge ----------------------------------------------------------------------------------

void PresetWindowBase::setCurrentPreset(const String& name, const std::shared_ptr<Preset::PresetFileBase>& file) {
  // Tells the hub which preset is current; values are loaded by a separate loadPreset() call. The
  // file can be null when a selected path yields no preset.
  if (m_pHub) m_pHub->setGlobalPreset(name, file);
}

String PresetWindowBase::getCurrentPresetName() { return m_pHub ? m_pHub->getGlobalPresetName() : String(); }

// Reads the values from the DSP interface if there is one. Otherwise a copy of the working
// settings' data is the template that CaptureCurrentValues() works on.
Preset::PresetData PresetWindowBase::captureLiveState() {
  if (m_pDSPInterface) return Preset::capturePresetData(*m_pDSPInterface);
  Preset::PresetData data = m_workingSettings ? m_workingSettings->getData() : Preset::PresetData();
  Preset::CaptureCurrentValues(data);
  return data;
}

// Has to run before another preset is loaded over live edits, or those edits are lost to Compare
// and to the working settings entry.
void PresetWindowBase::storeWorkingSettings() {
  if (m_workingSettings) m_workingSettings->setData(captureLiveState());
}

// The two built-in names are tested first, so they resolve without a hub and are not looked up as
// paths. Null means no usable preset, and callers have to handle it.
std::shared_ptr<Preset::PresetFileBase> PresetWindowBase::resolvePresetFile(const String& name) {
  if (name == kWorkingSettingsName) return m_workingSettings;
  if (name == kDefaultName) return m_defaultSettings;
  if (!m_pHub || name.IsEmpty()) return nullptr;
  return m_pHub->loadPresetFile(name);
}

// With several files selected, the last in the explorer's list counts as the selected preset.
std::optional<String> PresetWindowBase::getSelectedPresetPath() const {
  if (!m_pExplorer || m_pExplorer->getSelectedFiles().empty()) return std::nullopt;
  return m_pExplorer->getSelectedFiles().back();
}

std::shared_ptr<Preset::PresetFileBase> PresetWindowBase::getSelectedPresetFile() {
  const std::optional<String> path = getSelectedPresetPath();
  return path ? resolvePresetFile(*path) : nullptr;
}

// Compares the object, not the name, so a preset from disk does not count as built-in whatever it
// is called. Null is not built-in either.
bool PresetWindowBase::isBuiltIn(const std::shared_ptr<Preset::PresetFileBase>& file) const {
  return file && (file == m_workingSettings || file == m_defaultSettings);
}

bool PresetWindowBase::isAttached() const { return m_pAttachedParam->get(); }
bool PresetWindowBase::isShowAtStartup() const { return m_pShowAtStartupParam->get(); }

// ---- Saving ------------------------------------------------------------------------------------------

void PresetWindowBase::reportSaveFailure(const String& path, const String& reason) {
  // Recorded as "path: reason" before the message is shown, so the failure stays on the list after
  // the user closes it.
  m_saveFailures.push_back(path + String(": ") + reason);
  Native::showMessage(m_pFrame ? m_pFrame->getNativeView() : nullptr, "Unable to save the preset",
                      String("%1\n%2").Arg(path).Arg(reason), 0, 0);
}

// False has two meanings: the preset may not be written, which is silent, or the save failed,
// which the user has been told. Callers therefore need no message of their own. Exceptions of
// other types pass through.
bool PresetWindowBase::saveReporting(const std::shared_ptr<Preset::PresetFileBase>& file, bool updateModified) {
  // A read-only preset is never rewritten.
  if (!file || file->isReadOnly() || isBuiltIn(file)) return false;
  try {
    file->save(updateModified);
  } catch (const ::Exception::Base& e) {
    reportSaveFailure(file->getPath().GetPathString(), e.Message());
    return false;
  }
  return true;
}

// ---- Refreshing ---------------------------------------------------------------------------------------

void PresetWindowBase::refreshPresetList() {
  // Brings the list, buttons and modified mark back in line with the preset the hub names.
  if (m_bConstructing || !m_pExplorer) return;
  const String name = getCurrentPresetName();
  const std::shared_ptr<Preset::PresetFileBase> file = resolvePresetFile(name);
  // Reads the folder selection before the lines below clear it.
  updateButtonStates(file, m_pExplorer->hasFolderSelection());
  m_pExplorer->clearFileSelection();
  m_pExplorer->clearFolderSelection();
  if (file) {
    // The row must be selected before setModified() is called, because that method finds its
    // preset through the explorer's selection.
    m_pExplorer->selectFile(name);
    const Preset::PresetData live = captureLiveState();
    const bool equal = m_pDSPInterface ? Preset::arePresetDataEqual(*m_pDSPInterface, file->getData(), live, true)
                                       : Preset::ArePresetDataEqual(file->getData(), live, true);
    setModified(!equal);
  }
  m_pExplorer->invalidate();
  if (m_pNewFolder) {
    std::vector<String> top;
    m_pExplorer->getTopFolderNames(top);
    std::vector<String> files;
    m_pExplorer->getFilePaths(files, false);
    // Folders and files share one limit: 12 folders and 7 files make 19 and leave the button
    // enabled, and one entry more disables it.
    m_pNewFolder->setEnabled(top.size() + files.size() < 20);
  }
}

void PresetWindowBase::updateButtonStates(const std::shared_ptr<Preset::PresetFileBase>& file, bool folderSelected) {
  auto* edit = dynamic_cast<Edit*>(m_pCommentEdit);
  // No preset: the comment box then serves as a message line. A selected folder leaves it blank,
  // otherwise the hub's error is shown if it has one, else the general text. Delete can still be
  // enabled, as for a folder.
  if (!file) {
    if (m_pDelete) m_pDelete->setEnabled(m_pExplorer && m_pExplorer->hasDeletableSelection());
    if (m_pUpdate) m_pUpdate->setEnabled(false);
    if (m_pCommentEdit) m_pCommentEdit->setEnabled(false);
    if (edit) {
      // The window's own text: not a comment typed for the selected preset.
      m_bShowingComment = true;
      if (folderSelected)
        edit->setText(String());
      else if (m_pHub && m_pHub->getHasError())
        edit->setText(m_pHub->getLastError());
      else
        edit->setText(getInvalidPresetText());
      m_bShowingComment = false;
    }
    return;
  }
  const bool writable = !isBuiltIn(file) && !file->isReadOnly();
  if (m_pDelete) m_pDelete->setEnabled(writable);
  // Update needs both a writable preset and unsaved edits; setModified() switches it later as the
  // edits come and go.
  if (m_pUpdate) m_pUpdate->setEnabled(writable && m_bModified);
  if (m_pCommentEdit) m_pCommentEdit->setEnabled(writable);
  const String comment = file->getAttribute(String(kComments));
  if (comment.IsEmpty()) {
    // The flag, not the text, says whether there is a comment: m_commentText still holds the
    // previous preset's words here.
    m_bHasComment = false;
  } else {
    m_commentText = comment;
    m_bHasComment = true;
  }
  showComment(file);
}

void PresetWindowBase::showComment(const std::shared_ptr<Preset::PresetFileBase>& file) {
  auto* edit = dynamic_cast<Edit*>(m_pCommentEdit);
  if (!file || !edit) return;
  // Setting the text can fire textChanged. The flag makes onCommentEdited() ignore it, so the
  // placeholder is not saved as a comment.
  m_bShowingComment = true;
  edit->setText(m_bHasComment ? m_commentText : String(kCommentPlaceholder));
  m_bShowingComment = false;
}

String PresetWindowBase::getInvalidPresetText() { return String("Error: invalid preset, please select another."); }

// ---- Modified state ---------------------------------------------------------------------------------

void PresetWindowBase::onPresetParametersChanged() {
  // Once marked, further edits change nothing, so they end here. The comparison below comes last
  // in its condition because it captures the whole live state.
  if (m_bModified) return;
  // What a selection changes until the hub holds its load, the load itself,
  // and its values reaching the controls afterwards leave the settings as
  // the preset has them: no edit.
  if (m_bSelectingPreset || (m_pHub && m_pHub->isPending()) || liveStateMatchesPreset()) return;
  setModified(true);
}

bool PresetWindowBase::liveStateMatchesPreset() {
  const std::shared_ptr<Preset::PresetFileBase> file = resolvePresetFile(getCurrentPresetName());
  // With no preset to compare against, a change counts as an edit.
  if (!file) return false;
  const Preset::PresetData live = captureLiveState();
  return m_pDSPInterface ? Preset::arePresetDataEqual(*m_pDSPInterface, file->getData(), live, true)
                         : Preset::ArePresetDataEqual(file->getData(), live, true);
}

void PresetWindowBase::setModified(bool value) {
  // Calls made while the hub is loading or restoring are dropped, so callers have to set the mark
  // before they start a load. A repeated value does nothing, which avoids repeated signals.
  if ((m_pHub && (m_pHub->isLoading() || m_pHub->isRestoringState())) || value == m_bModified) return;
  // Nothing a selection changes while it puts its preset in place is an edit.
  if (value && m_bSelectingPreset) return;
  m_bModified = value;
  std::optional<String> marker;
  const std::shared_ptr<Preset::PresetFileBase> file = getSelectedPresetFile();
  // Built-in and read-only presets still set m_bModified, but get no marker in the list and no
  // Update button.
  const bool markable = file && !isBuiltIn(file) && !file->isReadOnly();
  if (markable) {
    // A file was found, so there is a selected path and the optional holds a value.
    if (value) marker = *getSelectedPresetPath();
    if (m_pUpdate) m_pUpdate->setEnabled(value);
  }
  // True is announced only if the marked path changes, so editing an unmarked built-in entry
  // normally sends no signal. False is announced below whenever the flag drops.
  if (m_pExplorer && m_pExplorer->modifiedPath != marker) {
    m_pExplorer->modifiedPath = marker;
    m_pExplorer->invalidate();
    if (value) modifiedChanged(true);
  }
  if (!value) modifiedChanged(false);
}

// ---- Showing, attaching -------------------------------------------------------------------------------

void PresetWindowBase::showPresetWindow() {
  if (!m_pExplorer) return;
  // The rows must exist before the current preset can be selected and scrolled to further down.
  m_pExplorer->populate();
  if (isAttached()) {
    // Attached, the window does not show itself, so only the live state is captured here.
    // Undocked, it makes itself visible and lays out its controls.
    storeWorkingSettings();
  } else {
    setVisible(true);
    layoutChildren();
    layoutWidgets();
  }
  m_pExplorer->updateScrollBar();
  m_pExplorer->clearFileSelection();
  m_pExplorer->selectFile(getCurrentPresetName());
  m_pExplorer->scrollToSelection();
  if (m_pFrame) m_pFrame->setFocus(m_pExplorer);
  // Runs last: it selects the current preset again and compares it with the live values, which
  // settles the modified mark and the buttons.
  refreshPresetList();
}

// The lighter form of showPresetWindow(): it neither repopulates the list nor changes selection,
// focus or modified mark.
void PresetWindowBase::refreshOnShow() {
  if (isAttached())
    storeWorkingSettings();
  else
    layoutChildren();
  if (m_pExplorer) m_pExplorer->scrollToSelection();
}

void PresetWindowBase::setAttached(bool attached) {
  // Stored first because resetSize(), layoutWidgets() and the size queries all read the state back
  // through isAttached().
  m_pAttachedParam->setInOneGesture(attached);
  if (attached) resetSize();
  setCaption(m_pAttachment, String(attached ? "Undock" : "Dock"));
  layoutWidgets();
  refreshPresetList();
  rebuildTabOrder();
  onAttachmentChanged();
}

void PresetWindowBase::revealSelectedPreset() {
  if (!m_pExplorer) return;
  // Passes null when nothing is selected or the selected path cannot be resolved.
  m_pExplorer->setPresetFile(getSelectedPresetFile());
  m_pExplorer->scrollToSelection();
}

// ---- Actions -------------------------------------------------------------------------------------------

void PresetWindowBase::onPresetFileSelected(const String& path, bool) {
  // Loading is about to overwrite the live values, so unsaved edits are first kept in the working
  // settings, where the user can select them again.
  if (m_bModified) storeWorkingSettings();
  const std::shared_ptr<Preset::PresetFileBase> file = resolvePresetFile(path);
  // What the selection itself changes until the hub holds the load (the
  // preset's name in the state, its categories) is no edit.
  {
    // The destructor clears the flag when the block ends, even through an exception. If it stayed
    // set, later edits would not be marked.
    struct Selecting {
      bool& flag;
      explicit Selecting(bool& f) : flag(f) { flag = true; }
      ~Selecting() { flag = false; }
    } selecting(m_bSelectingPreset);
    setCurrentPreset(path, file);
    // Done before applyPreset(), because setModified() ignores calls while the hub is loading.
    setModified(false);
    if (file) {
      prepareLoadedPreset(file);
      applyPreset(path, file);
    }
  }
  if (file) {
    presetLoaded(file->getName());
    const String folder = file->getPath().GetFolder().GetPathString();
    if (!file->getPath().IsEmpty() && !folder.IsEmpty()) {
      // The slash is stripped so that the last path part is the folder's own name: /presets/Bass/
      // becomes /presets/Bass and is announced as "Bass".
      const String stripped = FileExplorer::stripTrailingSlash(folder);
      presetLoadedFromFolder(Util::FilePath(stripped).GetFileName(), file->getName());
    }
    recordPresetUse();
  }
  // Also runs when the path yielded no preset, which disables Update and shows the reason in the
  // comment box.
  updateButtonStates(file, m_pExplorer && m_pExplorer->hasFolderSelection());
}

void PresetWindowBase::applyPreset(const String&, const std::shared_ptr<Preset::PresetFileBase>& file) {
  if (!file) return;
  // The preset is merged over the working settings rather than loaded bare, with its own
  // categories set first. The hub receives both the file and the merged state.
  Preset::PresetData state = m_workingSettings ? m_workingSettings->getData() : Preset::PresetData();
  if (file != m_workingSettings) state.categories = file->getData().categories;
  state = mergeState(*file, state);
  if (m_pHub) m_pHub->loadPreset(file, state);
}

void PresetWindowBase::recordPresetUse() {
  const std::shared_ptr<Preset::PresetFileBase> file = getSelectedPresetFile();
  // A read-only preset is never rewritten, not even for its use time.
  if (!file || isBuiltIn(file) || file->isReadOnly()) return;
  file->setAttribute(String("LastUsed"), nowText());
  // With unsaved edits the stamp stays in the preset object and no file is written for it.
  if (m_bModified) return;
  const boost::optional<String> root = Preset::PresetFileBase::readPresetType(file->getPath());
  // The type is read again from disk, so a file that yields none, or has since become another
  // type, is not overwritten just to record a use.
  if (root && *root == file->getPresetType()) saveUseTime(file);
}

namespace {
// A folder that refuses the use-time stamp refuses it at every click: the
// user hears of it once while the program runs.
std::atomic<bool> useTimeFailureShown{false};
// Counts the failures after the first, which are listed without a message. Both variables belong
// to the program, not to one window, so several windows share the single notice.
std::atomic<unsigned> useTimeFailuresNotShown{0};
}  // namespace

void PresetWindowBase::saveUseTime(const std::shared_ptr<Preset::PresetFileBase>& file) {
  try {
    // Passes false, where the saves for real changes to a preset pass true.
    file->save(false);
  } catch (const ::Exception::Base& e) {
    const String path = file->getPath().GetPathString();
    // exchange() returns the former value, so just one caller sees false and shows the message,
    // even if two fail at the same moment.
    if (useTimeFailureShown.exchange(true)) {
      m_saveFailures.push_back(path + String(": ") + e.Message());
      ++useTimeFailuresNotShown;
      return;
    }
    reportSaveFailure(path, e.Message() + String("\nThe time a preset was last used cannot be recorded there; "
                                                 "this is not shown again until the program restarts."));
  }
}

unsigned PresetWindowBase::getUseTimeFailuresNotShown() { return useTimeFailuresNotShown.load(); }

// Resets both together, so the next failure shows its message again and the count starts from 0.
void PresetWindowBase::forgetUseTimeFailureNotice() {
  useTimeFailureShown = false;
  useTimeFailuresNotShown = 0;
}

void PresetWindowBase::onSelectionChanged() {
  updateButtonStates(getSelectedPresetFile(), m_pExplorer && m_pExplorer->hasFolderSelection());
}

void PresetWindowBase::onAddClicked() {
  if (!m_pExplorer || !m_workingSettings) return;
  // The new preset is made from the working settings, so they must first hold the live values.
  storeWorkingSettings();
  const Preset::CategoryFlags modules = m_pHub ? m_pHub->getCategoryFlags() : Preset::CategoryFlags();
  Preset::PresetData state = m_workingSettings->getData();
  // The hub's current categories go into the copy before the merge, so the new preset covers what
  // the hub has now instead of what the working settings covered earlier.
  state.categories = modules;
  state = mergeState(*m_workingSettings, state);
  m_workingSettings->setData(state);
  const checked_value<Util::FilePath> made = m_pExplorer->createNewPreset(m_workingSettings, modules);
  if (!made.valid()) return;  // reported by the explorer; the window keeps its state
  // Creating the preset is expected to leave it selected. If its path cannot be resolved, the
  // working settings stand in as the file for the new name.
  if (const std::optional<String> selected = getSelectedPresetPath())
    setCurrentPreset(*selected, resolvePresetFile(*selected) ? resolvePresetFile(*selected) : m_workingSettings);
  setModified(false);
  m_pExplorer->invalidate();
  refreshPresetList();
}

void PresetWindowBase::onNewFolderClicked() {
  if (!m_pExplorer) return;
  m_pExplorer->createNewFolder();
  // Also counts the entries again, which disables New Folder once the limit is reached.
  refreshPresetList();
}

void PresetWindowBase::onDeleteClicked() {
  if (!m_pExplorer) return;
  // Taken before the deletion, which may leave nothing selected.
  const std::optional<String> selected = getSelectedPresetPath();
  m_pExplorer->deleteSelection();
  // Pinned entries are not files on disk, so the check for a remaining file is skipped for them.
  if (selected && !m_pExplorer->getModel().isPinnedEntry(*selected)) {
    // Declined, or the file could not be moved (the explorer said so).
    if (Util::File(Util::FilePath(*selected)).Exists()) return;
    if (m_pHub) m_pHub->removePresetFile(*selected);
  }
  m_pExplorer->clearFileSelection();
  m_pExplorer->clearFolderSelection();
  // The current preset may just have been deleted, so the working settings become current. No load
  // is requested here.
  if (hasSpecialEntries()) {
    m_pExplorer->selectFile(String(kWorkingSettingsName));
    setCurrentPreset(String(kWorkingSettingsName), m_workingSettings);
  }
  if (m_pFrame) m_pFrame->setFocus(m_pExplorer);
  refreshPresetList();
}

void PresetWindowBase::updatePreset() {
  if (!m_bModified) return;
  storeWorkingSettings();
  const std::shared_ptr<Preset::PresetFileBase> file = getSelectedPresetFile();
  // Neither a built-in entry nor a read-only preset is ever rewritten.
  if (!file || isBuiltIn(file) || file->isReadOnly()) return;
  // The merge has to run under the hub's current categories, so these are put into the file's data
  // for that step and the preset's own are restored afterwards. A preset covering A, updated while
  // the hub has A and B, is merged under A and B but saved as covering A.
  const Preset::CategoryFlags previous = file->getData().categories;
  Preset::PresetData state = file->getData();
  state.categories = m_pHub ? m_pHub->getCategoryFlags() : previous;
  file->setData(state);
  Preset::PresetData merged = mergeState(*m_workingSettings, file->getData());
  merged.categories = previous;
  file->setData(merged);
  if (m_bHasComment) file->setAttribute(String(kComments), m_commentText);
  file->setAttribute(String("LastModified"), nowText());
  file->convertedFromOlderForm = false;
  if (!saveReporting(file, true)) return;  // stays modified, Update stays enabled
  setModified(false);
}

void PresetWindowBase::onCompareClicked() {
  // The modified flag doubles as the position of the switch. With a stored value of 40 edited to
  // 70, the first click captures 70 and loads 40, and the next loads 70 again. In both branches
  // setModified() comes before loadPreset(), since it is ignored during a load.
  if (m_bModified) {
    storeWorkingSettings();
    const std::shared_ptr<Preset::PresetFileBase> file = getSelectedPresetFile();
    if (!file) return;
    setModified(false);
    if (m_pHub) m_pHub->loadPreset(file, file->getData());
  } else {
    setModified(true);
    if (m_pHub && m_workingSettings) m_pHub->loadPreset(m_workingSettings, m_workingSettings->getData());
  }
}

void PresetWindowBase::onHelpClicked() { helpRequested(static_cast<unsigned>(m_nHelpTopic)); }

void PresetWindowBase::onChangeFolderClicked() {
  if (!m_pExplorer) return;
  const Util::FolderPath chosen =
      Native::chooseFolder(Util::FolderPath(m_pExplorer->getRootPath()), String("Choose a preset folder"),
                           m_pFrame ? m_pFrame->getNativeView() : nullptr);
  // An empty choice, as after a cancelled dialog, leaves the folder as it was.
  if (chosen.IsEmpty()) return;
  setPresetFolder(chosen.GetPathString());
  m_pExplorer->setFolder(chosen);
}

void PresetWindowBase::onSortModeChanged(unsigned id) {
  if (m_pExplorer) m_pExplorer->setSortMode(id);
}

void PresetWindowBase::onCommentEdited() {
  auto* edit = dynamic_cast<Edit*>(m_pCommentEdit);
  // Text put in by the window itself is not an edit and must not reach the file.
  if (!edit || m_bShowingComment) return;
  const std::shared_ptr<Preset::PresetFileBase> file = getSelectedPresetFile();
  if (!file || isBuiltIn(file) || file->isReadOnly()) return;
  const String text = edit->getText();
  // Unchanged text ends here, which spares the file a rewrite and a new modification time.
  if (text == file->getAttribute(String(kComments)) && m_bHasComment) return;
  edit->setProperty<String>("ToolTip", text);
  m_commentText = text;
  m_bHasComment = true;
  file->setAttribute(String(kComments), text);
  file->convertedFromOlderForm = false;
  // The comment is written at once, without waiting for Update. If that fails the user has been
  // told, and the text stays in the preset object.
  saveReporting(file, true);
  if (m_pFrame && m_pExplorer) m_pFrame->setFocus(m_pExplorer);
}

void PresetWindowBase::onPresetFileRenamed(const String& oldPath, const String& newPath) {
  if (!m_pHub) return;
  // The hub drops what it holds under both paths, so the load below starts afresh for newPath.
  m_pHub->removePresetFile(oldPath);
  m_pHub->removePresetFile(newPath);
  const std::shared_ptr<Preset::PresetFileBase> file = m_pHub->loadPresetFile(newPath);
  if (!file) return;
  followRenamedCurrent(*this, oldPath, newPath);
  // The current preset has already followed the rename, so a failed save holds back just the
  // presetFileRenamed signal. A read-only preset skips the save and is still announced.
  if (!file->isReadOnly() && !saveReporting(file, true)) return;
  presetFileRenamed(newPath);
}

void PresetWindowBase::onPresetFolderRenamed(const String& oldPath, const String& newPath) {
  if (!m_pHub) return;
  std::vector<String> names;
  // The folder already has its new name, so the files are listed there, and the old paths are
  // rebuilt from the same file names to drop them from the hub.
  Util::Dir(Util::FolderPath(newPath)).GetFileNames(names, String("*.xml"), false);
  for (const String& entry : names) {
    m_pHub->removePresetFile(oldPath + String("/") + entry);
    const std::shared_ptr<Preset::PresetFileBase> file = m_pHub->loadPresetFile(newPath + String("/") + entry);
    // A failed save is reported and the loop goes on with the remaining files.
    if (file && !file->isReadOnly()) saveReporting(file, true);
  }
  followRenamedCurrent(*this, oldPath, newPath);
}

void PresetWindowBase::onCloseClicked() {
  refreshPresetList();
  if (m_pExplorer) {
    m_pExplorer->refreshRows();
    m_pExplorer->scrollToSelection();
  }
  // The window does not hide itself: whoever listens to this signal closes it, as the attached
  // dialog does by dismissing itself.
  closeRequested();
}

void PresetWindowBase::selectNextPreset() {
  if (m_pExplorer) m_pExplorer->selectNext();
}

void PresetWindowBase::selectPreviousPreset() {
  if (m_pExplorer) m_pExplorer->selectPrevious();
}

// ---- Widgets -------------------------------------------------------------------------------------------

Button* PresetWindowBase::asButton(Window* w) const { return dynamic_cast<Button*>(w); }

void PresetWindowBase::setCaption(Window* button, const String& caption) {
  // A null window or one that is not a PushButton fails the cast and is ignored.
  if (auto* push = dynamic_cast<PushButton*>(button)) push->setCaptionText(caption);
}

}  // namespace UI
