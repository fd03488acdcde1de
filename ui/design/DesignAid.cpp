/*
 * Runs the companion panel of run-time design mode: it shows the selection of the live design
 * frame and sends edits back to that frame's Design object. Selection changes arrive through
 * setSelection, setLiveFrame and the windowRemoved signal; each updates m_selection and then calls
 * refresh, which rewrites the controls from the current state. Edits go the other way: a committed
 * geometry field makes applyGeometryEdits read the four fields, change windows or guides through
 * Design and refresh again. The constructor has to make the controls before the first refresh,
 * because refresh uses them without null checks. The host window is opened by the first
 * showAidWindow and afterwards only hidden, so m_bOpened means opened once, not visible now.
 */
#include "ui/design/DesignAid.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/ResourceManager.h"
#include "controller/ParamConfigFile.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/design/PixelZoom.h"
#include "ui/design/PropertyEditor.h"
#include "ui/design/ToolPanel.h"
#include "ui/design/WindowMaker.h"
#include "ui/design/WindowTree.h"
#include "ui/design/mode/Design.h"
#include "ui/widgets/CheckBox.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/simple/SimpleEdit.h"
#include "ui/widgets/simple/SimplePushButton.h"

namespace UI {

namespace {

constexpr unsigned kFrameBackground = 0xFFBBBBBB;
// Sizes from here to kMargin are in pixels. kPointerFieldWidth and kResourceFieldWidth are upper
// limits that the layout may go below; the other widths are fixed.
constexpr int kCheckBoxSize = 14;
constexpr int kGeometryFieldWidth = 48;
constexpr int kButtonWidth = 190;
constexpr int kResourceFieldWidth = 200;
constexpr int kPointerFieldWidth = 120;
constexpr int kMinPointerFieldWidth = 40;
// Space kept free at the panel's right edge.
constexpr int kMargin = 5;
constexpr unsigned kKeyF = 70;
constexpr unsigned kOptionFlag = 0x40;

const char* const kSnapToolTip =
    "Double click in your UI to add a vertical guide.\n"
    "Alt+double click to add a horizontal guide. Click and drag to move guides.\n"
    "Press delete or backspace to delete the highlighted guide.\n"
    "Turn this option on to snap to guides when moving and resizing windows,\n"
    "and to snap guides to selected windows when moving guides.\n"
    "This will also enable snapping to the edges and centers of selected windows\n"
    "when dragging a single selected window (cmd/ctrl+drag).";

const char* const kForceToolTip =
    "Forces live design mode to remain on while the checkbox is checked, so that caps lock can be turned off.";

// Edges are inclusive: a window at x 5 with width 48 has its right edge at 52. Starting the next
// one at right + 5 therefore leaves 4 free pixels, not 5. The layout arithmetic below depends on
// this.
int rightOf(const Window* w) { return w->getRect().right; }
int bottomOf(const Window* w) { return w->getRect().bottom; }
int xOf(const Window* w) { return w->getRect().left; }
int yOf(const Window* w) { return w->getRect().top; }

// Decimal as an unsigned 32-bit value: negative positions wrap.
String unsignedText(int value) {
  // The largest value, 4294967295, takes 10 digits and the terminator, so 16 bytes are enough. A
  // position of -5 appears as 4294967291, which applyGeometryEdits turns back into -5 with its
  // cast to int.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%" PRIu32, static_cast<uint32_t>(value));
  return String(buffer);
}

// Padded to 16 hex digits, so addresses have the same length on 32-bit and 64-bit builds: 18
// characters and the terminator, within the 32 bytes.
String addressText(const Window* w) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%016" PRIX64, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(w)));
  return String(buffer);
}

// Accepts null so that callers can pass the result of getLabelWindow straight in.
void setToolTip(Window* w, const String& text) {
  if (w) w->setProperty<String>("ToolTip", text);
}

// The result carries its own validity. Callers have to test valid() before get(), since a field
// can be empty or hold the "[...]" that refresh writes for mixed sizes.
checked_value<unsigned> fieldValue(const SimpleEdit* field) { return field->getText().ToUInt(10); }

}  // namespace

// The order of construction matters: controls and their connections first, then the frame's
// settings, then the empty selection that fills the controls, and last the stored resource folder.
DesignAid::DesignAid(Frame* pFrame) : Window(pFrame, nullptr, "DesignAid") {
  // Owned by the canvas, not by the frame.
  setDeleteWithParent(false);
  m_pStatusText = makeToolLabel(pFrame, this, "ObjectInfoText", "");
  m_pWindowNameText = makeToolLabel(pFrame, this, "Window Name Text", "");
  m_pPointerLabel = makeToolLabel(pFrame, this, "Window Ptr label", "&");
  m_pPointerField = new SimpleEdit(pFrame, this, "Window ptr Edit", "");
  // The width of 150 is only a starting value; placePointerControls sets the real one whenever the
  // name or the panel size changes.
  m_pPointerField->setBounds(xOf(m_pPointerField), yOf(m_pPointerField), 150, m_pPointerField->getHeight());
  m_pPointerField->editCommitted.connect(this, [this] { onPointerFieldEdited(); });

  m_pPixelZoom =
      new PixelZoom(pFrame, getCanvas() ? getCanvas()->getPreferences() : std::shared_ptr<Util::ConfigFile>());

  // The order x, y, width, height is the index into m_geometryFields that refresh and
  // applyGeometryEdits use, so the names, the labels and those methods must change together.
  static const char* const kFieldNames[4] = {"Geometry Edit X", "Geometry Edit Y", "Geometry Edit Width",
                                             "Geometry Edit Height"};
  static const char* const kFieldLabels[4] = {"x", "y", "w", "h"};
  for (int i = 0; i < 4; ++i) {
    SimpleEdit* field = new SimpleEdit(pFrame, this, kFieldNames[i], "");
    // The four fields share one handler, which reads them all again whichever of them was
    // committed.
    field->editCommitted.connect(this, [this] { applyGeometryEdits(); });
    field->alignment = 2;
    field->invalidate();
    field->setFixedWidth(kGeometryFieldWidth);
    // The label is a child of its field, not of the panel, so it moves along when layoutChildren
    // places the field.
    Text* label = makeToolLabel(pFrame, field, String(kFieldNames[i]) + "Text", kFieldLabels[i]);
    label->setPosition(3, 3);
    m_geometryFields.push_back(field);
  }

  Canvas* canvas = getCanvas();
  // Null when there is no canvas or the canvas has no preferences. Because it is non-null only
  // with a canvas, later code that has checked prefs may use canvas without a further test.
  Util::ConfigFile* prefs = canvas ? canvas->getPreferences().get() : nullptr;
  m_snapToGuides = std::make_shared<Controller::BoolParamConfigFile>(true, prefs, "DesignSnapToGuides", false);
  // The check box works directly on the stored parameter, so toggleSnapToGuides changes the
  // parameter and not the box. The raw pointer is kept valid by m_snapToGuides.
  m_pSnapCheckBox = new CheckBox(pFrame, this, "Snap To Guides CheckBox", "Snap to guides (G) [?]",
                                 m_snapToGuides.get());
  setToolTip(m_pSnapCheckBox->getLabelWindow(), kSnapToolTip);
  m_pSnapCheckBox->setFixedSize(kCheckBoxSize, kCheckBoxSize);

  // Has no parameter behind it: the box itself holds the state, nothing is written to the
  // preferences, and isForceDesignOn asks the box.
  m_pForceDesignCheckBox = new CheckBox(pFrame, this, "Force Design Enabled CheckBox",
                                        "Force design mode on (D) [?]", static_cast<Controller::BoolParam*>(nullptr));
  setToolTip(m_pForceDesignCheckBox->getLabelWindow(), kForceToolTip);
  m_pForceDesignCheckBox->setFixedSize(kCheckBoxSize, kCheckBoxSize);

  m_pHideCheckBox = new CheckBox(pFrame, this, "Hide Window CheckBox", "Hide Window",
                                 static_cast<Controller::BoolParam*>(nullptr));
  m_pHideCheckBox->setFixedSize(kCheckBoxSize, kCheckBoxSize);
  // Connected to userToggled and not to toggled, because refresh also sets this box. With toggled,
  // merely selecting a window could write visibility back to the selection.
  m_pHideCheckBox->userToggled.connect(this, [this] { onHideToggled(); });

  m_propertyEditorVisible =
      std::make_shared<Controller::BoolParamConfigFile>(false, prefs, "DesignAidPropertyEditorVisible", false);
  restorePropertyEditor();

  m_pResourcePathLabel = makeToolLabel(pFrame, this, "Resource Path Label", "Resource Override Path");
  m_pResourcePathField = new SimpleEdit(pFrame, this, "Resource Path Edit", "");
  // Both signals lead to the same handler, so the override folder follows the text while it is
  // being typed and again on commit.
  m_pResourcePathField->editCommitted.connect(this, [this] { onResourceFolderEdited(); });
  m_pResourcePathField->textChanged.connect(this, [this] { onResourceFolderEdited(); });
  setToolTip(m_pResourcePathField, "Resource Folder");
  m_pBrowseButton = new SimplePushButton(pFrame, this, "Resource Path Browse Button", String("..."),
                                         checked_value<String>());
  m_pClearButton = new SimplePushButton(pFrame, this, "Resource Path Clear Button", String("Clear"),
                                        checked_value<String>());
  for (SimplePushButton* b : {m_pBrowseButton, m_pClearButton})
    b->setBounds(xOf(b), yOf(b), static_cast<int>(b->getCaptionWidth()) + 10, b->getHeight());
  m_pBrowseButton->clicked.connect(this, [this] { browseResourceFolder(); });
  m_pClearButton->clicked.connect(this, [this] { clearResourceFolder(); });
  setToolTip(m_pBrowseButton, "Browse for Resource Override folder");
  setToolTip(m_pClearButton, "Clear Resource Override folder");

  static const char* const kButtonNames[4] = {"Edit Properties Button", "Save Layout Button",
                                              "Toggle Visibility Button", "More Options Button"};
  static const char* const kButtonCaptions[4] = {"Show/hide property editor (E)", "Save All layout files (shift+S)",
                                                 "Show/hide design aid (H)", "More options..."};
  for (unsigned i = 0; i < 4; ++i) {
    SimplePushButton* b =
        new SimplePushButton(pFrame, this, kButtonNames[i], String(kButtonCaptions[i]), checked_value<String>());
    b->setFixedWidth(kButtonWidth);
    // The index is captured by value because the loop variable no longer exists when the button is
    // clicked. It selects the action in onButtonClicked, and updateSaveLayoutButton relies on
    // index 1 being the save button, so the order of the captions is fixed.
    b->clicked.connect(this, [this, i] { onButtonClicked(i); });
    m_buttons.push_back(b);
  }

  if (pFrame) {
    pFrame->setBackgroundColor(checked_value<unsigned int>(kFrameBackground));
    // This also keeps the panel from zooming into itself: showAidWindow skips frames with design
    // suppressed when it looks for a zoom target.
    pFrame->setDesignSuppressed(true);
    pFrame->setDrawEnabled(true);
    pFrame->setRootWindow(this);
  }

  // Design mode passes on every window that leaves its frame: the copy of
  // the selection must not keep it.
  windowRemoved.connect(this, [this](Window* pWindow) { onWindowRemoved(pWindow); });

  // Puts the controls into their state for no selection by way of refresh. It can't move further
  // up, since refresh dereferences the check boxes, fields and texts made above.
  setSelection(std::vector<Window*>());
  updateTabOrder();

  // Comes after the connections and the buttons, so that a textChanged raised here finds
  // everything onResourceFolderEdited uses.
  m_pResourcePathField->setText(prefs ? prefs->GetString(canvas->getResourceOverrideKey(), String("")) : String(""));
}

DesignAid::~DesignAid() {
  // Connections go first so that no signal reaches the panel while it is being taken apart. After
  // that each tool panel is released before the host window it was paired with.
  m_connections.clear();
  m_selection.clear();
  m_snapToGuides.reset();
  m_propertyEditorVisible.reset();
  m_windowTree.reset();
  m_windowTreeHost.reset();
  m_windowMaker.reset();
  m_windowMakerHost.reset();
  m_propertyEditor.reset();
  m_propertyEditorHost.reset();
}

// ---- Live frame and selection ----------------------------------------------------

void DesignAid::setLiveFrame(Frame* pFrame) {
  // Returning early for the same frame matters, because going on would drop the current selection.
  if (pFrame == getLiveFrame()) return;
  m_pLiveFrame = pFrame;
  // The old selection belongs to the previous frame. It is cleared before liveFrameChanged so that
  // listeners don't find windows of one frame paired with another as the live frame.
  m_selection.clear();
  liveFrameChanged();
  refresh();
}

// The first window decides the live frame: if it lies in another frame, the panel switches to that
// one before taking over the selection. An empty selection leaves the live frame as it is.
// selectionChanged comes last, when m_selection and the controls already agree.
void DesignAid::setSelection(const std::vector<Window*>& selection) {
  if (!selection.empty() && selection.front() && selection.front()->getFrame() != getLiveFrame()) {
    m_pLiveFrame = selection.front()->getFrame();
    m_selection.clear();
    liveFrameChanged();
    refresh();
  }
  if (&selection != &m_selection) m_selection = selection;
  refresh();
  selectionChanged();
}

Design* DesignAid::liveDesign() const {
  Frame* live = getLiveFrame();
  return live ? live->getDesign() : nullptr;
}

// False both without a live frame and with one whose design mode is off; refresh treats the two
// cases alike.
bool DesignAid::isLiveDesignActive() const {
  Design* design = liveDesign();
  return design && design->isActive();
}

void DesignAid::placePointerControls() {
  // 51 pixels after the name; where the panel is too narrow for that the
  // pointer controls move left (never nearer the name than 4) and the field
  // narrows, and a long name next to an address is cut so that the
  // address keeps room for its first digits. Before the panel has a size
  // there is nothing to fit into.
  Text* name = m_pWindowNameText;
  // Example with a panel 250 wide and a name from x 5 to 64: the limit is 245, the label goes to
  // min(115, 113) = 113 and the field gets its full 120, ending at 244. At width 220 with a name
  // ending at 104, the label can't go left of 108 and the field narrows to 215 - 108 - 12 = 95.
  int labelX = rightOf(name) + 51;
  int fieldWidth = kPointerFieldWidth;
  if (getWidth() > 0) {
    const int limit = getWidth() - kMargin;
    const int ownWidth = name->measureTextWidth(name->getText());
    // The label starts 4 after the name's right edge (3 + 1); the field 3
    // after the label's (10 + 2).
    const int room = limit - kMinPointerFieldWidth - 12 - 3 - xOf(name);
    // The name is cut only when an address is shown; otherwise it keeps its measured width. At
    // panel width 220 and name x 5, room is 215 - 40 - 12 - 3 - 5 = 155, which leaves the field
    // exactly its minimum of 40.
    const int nameWidth = !m_pPointerField->getText().IsEmpty() && ownWidth > room ? std::max(1, room) : ownWidth;
    if (nameWidth != name->getWidth()) name->setFixedWidth(nameWidth);
    labelX = std::max(rightOf(name) + 4, std::min(rightOf(name) + 51, limit - kPointerFieldWidth - 12));
    fieldWidth = std::max(0, std::min(kPointerFieldWidth, limit - labelX - 12));
  }
  m_pPointerLabel->setBounds(labelX, yOf(name), 10, name->getHeight());
  m_pPointerField->setBounds(rightOf(m_pPointerLabel) + 3, yOf(m_pPointerLabel), fieldWidth,
                             m_pPointerLabel->getHeight());
}

// Rewrites the controls from the selection, in three cases: nothing selected, where selected
// guides take the place of windows; one window, with its name and address; and several windows,
// with combined values. It changes no window itself, so it can be called at any time once the
// controls exist.
void DesignAid::refresh() {
  const std::vector<Window*>& selection = getSelection();
  if (selection.empty()) {
    m_pHideCheckBox->setEnabled(false);
    setCheckedQuietly(m_pHideCheckBox, false);
    const bool active = isLiveDesignActive();
    m_pSnapCheckBox->setEnabled(active);
    m_pForceDesignCheckBox->setEnabled(active);
    for (SimplePushButton* b : m_buttons) b->setEnabled(active);
    // Has to follow the loop above, which treats the buttons alike; saving depends on an override
    // folder being set.
    updateSaveLayoutButton();
    if (!active) m_pStatusText->setText("");
    m_pWindowNameText->setText(active ? "No selection" : "No live design frame is active");
    m_pPointerField->setText("");
    // Called after the name and the address are both set, since the placement measures the one and
    // tests whether the other is empty.
    placePointerControls();
    for (SimpleEdit* field : m_geometryFields) {
      field->setEnabled(false);
      field->setText("");
    }
    if (!active) return;
    Design* design = liveDesign();
    // Orientation 0 means vertical guides, which have an x position, and 1 means horizontal
    // guides, which have a y position. They therefore use geometry fields 0 and 1, and the size
    // fields stay disabled.
    const std::vector<int> vertical = design->getSelectedGuidePositions(0);
    const std::vector<int> horizontal = design->getSelectedGuidePositions(1);
    const size_t n = vertical.size() + horizontal.size();
    if (n == 0) return;
    // Left empty when both kinds are selected: two vertical and one horizontal guide give "3
    // guides selected", two vertical ones "2 vertical guides selected". The trailing space belongs
    // to the word so that the empty case leaves no double space.
    const char* kind = vertical.empty() ? "horizontal " : horizontal.empty() ? "vertical " : "";
    if (n == 1)
      m_pWindowNameText->setText(String("One %1guide selected").Arg(kind));
    else
      m_pWindowNameText->setText(String("%1 %2guides selected").Arg(static_cast<int>(n)).Arg(kind));
    // The name has changed since the first placement, so its width and the controls beside it must
    // be worked out again.
    placePointerControls();
    if (!vertical.empty()) {
      m_geometryFields[0]->setEnabled(true);
      // With several guides of one kind, only the position of the first is shown.
      m_geometryFields[0]->setText(unsignedText(vertical.front()));
    }
    if (!horizontal.empty()) {
      m_geometryFields[1]->setEnabled(true);
      m_geometryFields[1]->setText(unsignedText(horizontal.front()));
    }
    return;
  }

  Window* first = selection.front();
  bool sameWidth = true, sameHeight = true;
  bool anyFixedWidth = first->isFixedWidth(), anyFixedHeight = first->isFixedHeight();
  // For several windows this stays true only if all of them are hidden, so one visible window
  // leaves the hide box unchecked.
  bool hidden = !first->isVisible();
  int minX = xOf(first), minY = yOf(first);
  if (selection.size() == 1) {
    m_pWindowNameText->setText(first->getName());
    m_pPointerField->setText(addressText(first));
    placePointerControls();
  } else {
    m_pWindowNameText->setText(String("%1 windows selected").Arg(static_cast<int>(selection.size())));
    m_pPointerField->setText("");
    placePointerControls();
    for (Window* w : selection) {
      sameWidth = sameWidth && w->getWidth() == first->getWidth();
      sameHeight = sameHeight && w->getHeight() == first->getHeight();
      anyFixedWidth = anyFixedWidth || w->isFixedWidth();
      anyFixedHeight = anyFixedHeight || w->isFixedHeight();
      hidden = hidden && !w->isVisible();
      minX = std::min(minX, xOf(w));
      minY = std::min(minY, yOf(w));
    }
  }
  // Position shows the top left corner of the box around the selection: windows at x 10 and 30
  // show 10. applyGeometryEdits computes the same minimum, and the two must stay in step or a
  // commit without changes would move windows.
  m_geometryFields[0]->setEnabled(true);
  m_geometryFields[0]->setText(unsignedText(minX));
  m_geometryFields[1]->setEnabled(true);
  m_geometryFields[1]->setText(unsignedText(minY));
  // One window of fixed width is enough to lock the field for the whole selection; height works
  // the same way.
  m_geometryFields[2]->setEnabled(!anyFixedWidth);
  // "[...]" stands for differing widths. It is not a number, so a commit from another field leaves
  // each window its own width.
  m_geometryFields[2]->setText(sameWidth ? unsignedText(first->getWidth()) : String("[...]"));
  m_geometryFields[3]->setEnabled(!anyFixedHeight);
  m_geometryFields[3]->setText(sameHeight ? unsignedText(first->getHeight()) : String("[...]"));
  m_pSnapCheckBox->setEnabled(true);
  m_pForceDesignCheckBox->setEnabled(true);
  m_pHideCheckBox->setEnabled(true);
  setCheckedQuietly(m_pHideCheckBox, hidden);
  for (SimplePushButton* b : m_buttons) b->setEnabled(true);
  updateSaveLayoutButton();
}

void DesignAid::setCheckedQuietly(CheckBox* box, bool checked) {
  // setChecked emits only toggled; userToggled is the click's.
  box->setChecked(checked);
}

// ---- Geometry fields -----------------------------------------------------------

void DesignAid::applyGeometryEdits() {
  Design* design = liveDesign();
  if (!design) return;
  const checked_value<unsigned> x = fieldValue(m_geometryFields[0]);
  const checked_value<unsigned> y = fieldValue(m_geometryFields[1]);
  const checked_value<unsigned> width = fieldValue(m_geometryFields[2]);
  const checked_value<unsigned> height = fieldValue(m_geometryFields[3]);
  // A copy, so that the loops are not disturbed if the selection changes while windows are being
  // resized.
  const std::vector<Window*> selection = getSelection();
  if (selection.empty()) {
    if (x.valid()) design->moveSelectedGuides(static_cast<int>(x.get()), 0);
    if (y.valid()) design->moveSelectedGuides(static_cast<int>(y.get()), 1);
  } else {
    int minX = xOf(selection.front()), minY = yOf(selection.front());
    for (Window* w : selection) {
      minX = std::min(minX, xOf(w));
      minY = std::min(minY, yOf(w));
    }
    // Positions move the selection as a group: with windows at x 10 and 30, entering 15 gives dx =
    // 5 and new positions 15 and 35. Width and height, by contrast, are set to the same value for
    // every window.
    const int dx = x.valid() ? static_cast<int>(x.get()) - minX : 0;
    const int dy = y.valid() ? static_cast<int>(y.get()) - minY : 0;
    // Taken once and before the first change, so the snapshot holds the state of the whole
    // selection before this edit.
    design->pushUndoSnapshot();
    for (Window* w : selection) {
      const int left = xOf(w) + dx, top = yOf(w) + dy;
      const int newWidth = width.valid() ? static_cast<int>(width.get()) : w->getWidth();
      const int newHeight = height.valid() ? static_cast<int>(height.get()) : w->getHeight();
      // The second corner is inclusive, hence the minus 1: left 15 and width 100 give a right edge
      // of 114.
      design->setWindowCorners(w, Point(left, top), Point(left + newWidth - 1, top + newHeight - 1), 0);
    }
  }
  refresh();
}

// The pointer is only compared, not dereferenced. Comparing the sizes avoids a refresh for windows
// that were not selected, and refreshing after the erase means the removed window is no longer
// read.
void DesignAid::onWindowRemoved(Window* pWindow) {
  const size_t before = m_selection.size();
  m_selection.erase(std::remove(m_selection.begin(), m_selection.end(), pWindow), m_selection.end());
  if (m_selection.size() != before) refresh();
}

// Typed text is discarded and the address written back, so the field serves for reading and
// copying only. With no window or several selected it becomes empty, as in refresh.
void DesignAid::onPointerFieldEdited() {
  const std::vector<Window*>& selection = getSelection();
  m_pPointerField->setText(selection.size() == 1 ? addressText(selection.front()) : String(""));
}

// Runs only on a user's click. The one state of the box goes to every selected window, so a mixed
// selection becomes uniform.
void DesignAid::onHideToggled() {
  const bool hide = m_pHideCheckBox->isChecked();
  for (Window* w : getSelection()) {
    w->setVisible(!hide);
    w->setHiddenByLayout(hide);
  }
}

// ---- Resource override folder ------------------------------------------------------

void DesignAid::storeResourceFolder(const String& text) {
  Util::ResourceManager::GetInstance().SetOverrideFolder(checked_value<Util::FolderPath>(Util::FolderPath(text)));
  Canvas* canvas = getCanvas();
  if (canvas && canvas->getPreferences()) canvas->getPreferences()->SetString(canvas->getResourceOverrideKey(), text);
}

void DesignAid::onResourceFolderEdited() {
  storeResourceFolder(m_pResourcePathField->getText());
  updateSaveLayoutButton();
  resourceFolderChanged();
}

void DesignAid::browseResourceFolder() {
  Frame* frame = getFrame();
  Native::HostWindow* host = frame ? frame->getHostWindow() : nullptr;
  const Util::FolderPath chosen =
      Native::chooseFolder(Util::FolderPath(m_pResourcePathField->getText()), "Select Resource Directory",
                           host ? host->getNativeView() : nullptr);
  // An empty result leaves the field and the stored folder as they were.
  if (chosen.IsEmpty()) return;
  String text = chosen.GetPathString();
  // Makes the stored folder end in a slash, so "/a/b" becomes "/a/b/". Text typed into the field
  // by hand is not completed this way.
  if (!text.EndsWith("/")) text += "/";
  m_pResourcePathField->setText(text);
  storeResourceFolder(m_pResourcePathField->getText());
}

void DesignAid::clearResourceFolder() {
  m_pResourcePathField->setText("");
  storeResourceFolder("");
}

void DesignAid::updateSaveLayoutButton() {
  // Does nothing until the constructor has made both the path field and the save button.
  if (m_buttons.size() < 2 || !m_pResourcePathField) return;
  const bool hasFolder = !m_pResourcePathField->getText().IsEmpty();
  m_buttons[1]->setEnabled(hasFolder);
  setToolTip(m_buttons[1], hasFolder ? "Save all the layout files to Override Folder"
                                     : "Set Resource Override Folder to specify where to save layout files");
}

// Follows the panel from top to bottom. Without a frame there is nothing to give the order to, and
// the list is dropped.
void DesignAid::updateTabOrder() {
  std::vector<Window*> order;
  m_pPixelZoom->appendTabOrder(order);
  for (SimpleEdit* f : m_geometryFields) order.push_back(f);
  order.push_back(m_pSnapCheckBox);
  order.push_back(m_pForceDesignCheckBox);
  for (SimplePushButton* b : m_buttons) order.push_back(b);
  if (getFrame()) getFrame()->setTabOrder(order);
}

// ---- Options -----------------------------------------------------------------

bool DesignAid::isSnapToGuidesOn() const { return m_snapToGuides && m_snapToGuides->get(); }

// Goes through the parameter rather than the check box, since the parameter holds the state that
// isSnapToGuidesOn reads.
void DesignAid::toggleSnapToGuides() {
  if (m_snapToGuides) m_snapToGuides->setInOneGesture(!m_snapToGuides->get());
}

bool DesignAid::isForceDesignOn() const { return m_pForceDesignCheckBox && m_pForceDesignCheckBox->isChecked(); }

void DesignAid::toggleForceDesign() { m_pForceDesignCheckBox->setChecked(!m_pForceDesignCheckBox->isChecked()); }

void DesignAid::setStatusText(const String& text) { m_pStatusText->setText(text); }


// ---- Showing and hiding ----------------------------------------------------------

Native::HostWindow* DesignAid::getAidHost() const {
  return getFrame() ? getFrame()->getHostWindow() : nullptr;
}

// m_bOpened stays true after hiding, so the host has to be asked as well.
bool DesignAid::isAidWindowShown() const {
  Native::HostWindow* host = getAidHost();
  return m_bOpened && host && host->isVisible();
}

void DesignAid::showAidWindow() {
  Native::HostWindow* host = getAidHost();
  if (!host) return;
  Canvas* canvas = getCanvas();
  // Style, geometry and connections are set up only on the first call. Later calls reuse the same
  // window, and connecting again would run the close handlers twice.
  if (!m_bOpened) {
    Native::HostWindowStyle style;
    style.utility = true;
    style.closable = true;
    style.minimizable = true;
    style.resizable = true;
    // Arguments are left, right, top, bottom with inclusive edges: 200 to 449 and 200 to 749, a
    // content area of 250 by 550. The next line adds the window's borders and title.
    const Rect content(200, 200 + 250 - 1, 200, 200 + 550 - 1);
    const Rect frameRect = Native::frameRectForContentRect(content, false, style, "Design Aid");
    host->openWithSavedGeometry(canvas ? canvas->getParentNativeView() : nullptr, nullptr, "Design Aid", frameRect,
                                false, true, style, false, false);
    // A click on the close button must not destroy the host, because showAidWindow shows the same
    // window again. This handler cancels the close and the next one hides the panel instead.
    m_connections.emplace_back(host->closeRequested.connect(this, [host] { host->cancelClose(); }));
    m_connections.emplace_back(host->closeRequested.connect(this, [this] { hideAidWindow(); }));
    // The row of geometry fields sets the need: from x 5, four fields of 48 with gaps of 4 end at
    // pixel 208.
    host->setMinWidth(220);
    host->setMinHeight(0);
    host->setTitle("Design Aid", false);
    m_bOpened = true;
  }
  host->orderFront();
  host->show(false);
  if (canvas) {
    // Gives the pixel zoom the frame under the mouse at once, without waiting for the mouse to
    // move.
    for (Frame* f : canvas->getFrames()) {
      if (f && !f->isDesignSuppressed() && f->isMouseInside()) setPixelZoomTargetFrame(f);
    }
  }
  refresh();
}

// ---- Pixel zoom ---------------------------------------------------------------------

Frame* DesignAid::getPixelZoomTargetFrame() const { return m_pPixelZoom->getTargetFrame(); }
Frame* DesignAid::getPixelZoomPendingFrame() const { return m_pPixelZoom->getPendingFrame(); }
void DesignAid::setPixelZoomTargetFrame(Frame* pFrame) { m_pPixelZoom->setTargetFrame(pFrame); }
void DesignAid::clearPixelZoomPendingFrame() { m_pPixelZoom->clearPendingFrame(); }
void DesignAid::togglePixelZoomFreeze() { m_pPixelZoom->toggleFreeze(); }

void DesignAid::hideAidWindow() {
  if (!m_bOpened) return;
  if (Native::HostWindow* host = getAidHost()) host->hide();
  // The box can't be reached while the panel is hidden, so leaving it checked would keep design
  // mode forced on with no visible switch.
  m_pForceDesignCheckBox->setChecked(false);
}

// Tool hosts are null until they are first needed. They are hidden, not destroyed, so their panels
// keep their state.
void DesignAid::hideAllWindows() {
  hideAidWindow();
  for (Native::HostWindow* host : {m_propertyEditorHost.get(), m_windowMakerHost.get(), m_windowTreeHost.get()})
    if (host) host->hide();
}

// Returns true only when the key was used here; every other event is left to the caller, including
// Option+F while the panel is hidden.
bool DesignAid::handleKey(unsigned uType, unsigned uKey, signed char /*cCharacter*/, unsigned uFlags) {
  // Key events do not carry Option; the platform's modifier state does.
  const bool option = (uFlags & kOptionFlag) != 0 || Native::isAltKeyDown();
  if (!isAidWindowShown() || uType != KeyDown || uKey != kKeyF || !option) return false;
  togglePixelZoomFreeze();
  return true;
}

// ---- Layout ------------------------------------------------------------------------

void DesignAid::layoutChildren() {
  // A layout can be asked for before the constructor has made all the controls.
  if (m_buttons.size() < 4 || m_geometryFields.size() < 4) return;
  // Rows from the top: pixel zoom, name and address, the four geometry
  // fields, the hide, snap and force check boxes, the resource label, the
  // resource field with its buttons, the four buttons, the status line.
  // Everything stays inside the panel from its minimum width on: the hide
  // check box has a row of its own and the resource field sits below its
  // label, narrowed to leave room for its buttons.
  const int width = getWidth(), height = getHeight();
  // The zoom takes the height the other rows leave. Of the 50 pixels, 41 are the gaps between
  // rows: 3 above the name, eight gaps of 4 and three of 2 between the buttons. The other 9 stay
  // free below the status line. A new row must be subtracted here too, or the rows below it slide
  // off the panel.
  const int zoomHeight = height - 50 - m_pWindowNameText->getHeight() - m_geometryFields[0]->getHeight() -
                         m_pHideCheckBox->getHeight() - m_pSnapCheckBox->getHeight() -
                         m_pForceDesignCheckBox->getHeight() - m_pResourcePathLabel->getHeight() -
                         m_pResourcePathField->getHeight() - m_pStatusText->getHeight() -
                         4 * m_buttons[0]->getHeight();
  m_pPixelZoom->setBounds(0, 0, width, zoomHeight);
  const int zoomBottom = zoomHeight - 1;

  m_pWindowNameText->setPosition(5, zoomBottom + 4);
  // Needs the name's new position, and comes before the rows below that hang on it.
  placePointerControls();

  Window* previous = nullptr;
  // The first field fixes the row's position; the others take their y, width and height from the
  // one before.
  for (SimpleEdit* field : m_geometryFields) {
    if (!previous)
      field->setPosition(xOf(m_pWindowNameText), bottomOf(m_pWindowNameText) + 5);
    else
      field->setBounds(rightOf(previous) + 5, yOf(previous), previous->getWidth(), previous->getHeight());
    previous = field;
  }
  m_pHideCheckBox->setPosition(xOf(m_geometryFields[0]), bottomOf(m_geometryFields[0]) + 5);
  m_pSnapCheckBox->setPosition(xOf(m_pHideCheckBox), bottomOf(m_pHideCheckBox) + 5);
  m_pForceDesignCheckBox->setPosition(xOf(m_pSnapCheckBox), bottomOf(m_pSnapCheckBox) + 5);
  m_pResourcePathLabel->setPosition(xOf(m_pForceDesignCheckBox), bottomOf(m_pForceDesignCheckBox) + 5);
  const int fieldHeight = m_pResourcePathField->getHeight();
  const int fieldX = xOf(m_pResourcePathLabel);
  // The clear button's right edge is the field's left + its width + the
  // buttons' widths + 5 (two gaps of 3 and the edges' minus ones).
  const int buttonsWidth = m_pBrowseButton->getWidth() + m_pClearButton->getWidth() + 5;
  // Example: panel width 250, field at x 5, buttons 30 and 45 wide. buttonsWidth is 80 and the
  // field gets 250 - 5 - 1 - 5 - 80 = 159, ending at 163; the buttons then cover 167 to 196 and
  // 200 to 244, which keeps the margin of 5 free.
  const int fieldWidth =
      std::max(0, std::min(kResourceFieldWidth, width - kMargin - 1 - fieldX - buttonsWidth));
  m_pResourcePathField->setBounds(fieldX, bottomOf(m_pResourcePathLabel) + 5, fieldWidth, fieldHeight);
  const int fieldY = yOf(m_pResourcePathField);
  // Centres the button on the field's row: a button of height 24 beside a field of 18 starts 3
  // pixels higher.
  m_pBrowseButton->setPosition(rightOf(m_pResourcePathField) + 4,
                               fieldY - (m_pBrowseButton->getHeight() - fieldHeight) / 2);
  m_pClearButton->setPosition(rightOf(m_pBrowseButton) + 4, fieldY - (m_pClearButton->getHeight() - fieldHeight) / 2);
  previous = nullptr;
  for (SimplePushButton* b : m_buttons) {
    if (!previous)
      b->setPosition(fieldX, bottomOf(m_pResourcePathField) + 5);
    else
      b->setPosition(xOf(previous), bottomOf(previous) + 3);
    previous = b;
  }
  m_pStatusText->setPosition(xOf(previous), bottomOf(previous) + 5);
}

}  // namespace UI
