/*
 * Shows the properties of the windows selected in the design aid as a list of name and value rows,
 * and writes edited values back to them. Selection and layout signals lead to rebuildRows, which
 * merges the chosen windows' properties into one table and fills a fixed pool of row widgets from
 * it. Typed text, enum choices, picked colours, key paths and image files all end in
 * applyRowValue, which writes to the chosen windows and rebuilds the rows. Text typed for one set
 * of windows is dropped when another set is chosen at commit time. A header section edits, loads
 * and saves the layout key, and selects or changes the parent.
 */
#include "ui/design/PropertyEditor.h"

#include <algorithm>

#include "TsBase/Util/DemangledTypeName.h"
#include "TsBase/Util/Path.h"
#include "TsBase/Util/PropertySerializer.h"
#include "TsBase/Util/ResourceManager.h"
#include "controller/KeyValueCoding.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/HostWindowStyle.h"
#include "ui/cocoa/Menu.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/PropertyTypes.h"
#include "ui/core/ScrollView.h"
#include "ui/design/DesignAid.h"
#include "ui/design/PropertyRowView.h"
#include "ui/design/mode/Design.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/ColorPicker.h"
#include "ui/widgets/ComboBox.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/PushButton.h"
#include "ui/widgets/simple/SimpleEdit.h"
#include "ui/widgets/simple/SimplePushButton.h"

namespace UI {

namespace {

const char* const kColorProperty = "Color";
const char* const kToolTipProperty = "ToolTip";
const char* const kFillColorProperty = "Fill Color";
// The same text as kColorProperty but another role: this one is compared with a property's type
// name, the other is a property's name.
const char* const kTypeColor = "Color";
const char* const kTypeKeyPath = "KeyPath";
const char* const kTypeImage = "Image";

struct LayoutModeText {
  const char* name;
  const char* toolTip;
};

// Indexed directly by the DynamicLayout value in updateLayoutSection, so the order and number of
// entries must match the values 0 to 4 that are accepted there.
const LayoutModeText kLayoutModes[] = {
    {"Save", "This window serializes the geometry of all its children to a layout file."},
    {"Save with root geometry",
     "This window serializes its own geometry and the geometry of all its children to a layout file."},
    {"Save children separately",
     "This window serializes its children's geometries to a different layout file than its own."},
    {"Save children only", "This window serializes its children's geometries, but not its own."},
    {"No save", "This window never serializes its geometry."},
};

Text* makeText(Frame* frame, Window* parent, const char* name, const String& text, int x, int y) {
  Text* t = new Text(frame, parent, name, text, checked_value<unsigned int>(), Window::LayoutCodeMadeNoGeometry,
                     checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  t->setPosition(x, y);
  t->setProperty<unsigned int>(kColorProperty, PropertyEditor::kTextColor);
  return t;
}

// An empty caption is handed on as an unset value rather than as a set, empty text.
SimplePushButton* makeButton(Frame* frame, Window* parent, const String& name, const String& caption) {
  return new SimplePushButton(frame, parent, name, caption.IsEmpty() ? checked_value<String>() : checked_value<String>(caption),
                              checked_value<String>());
}

void setToolTip(Window* window, const String& text) { window->setProperty<String>(kToolTipProperty, text); }

// The last pixel column inside the window, not the first one after it: left 72 and width 150 give
// 221.
int rightEdge(const Window* w) { return w->getRect().left + w->getWidth() - 1; }

// Places a button after the previous one on the layout key line.
void placeAfter(SimplePushButton* button, const Window* previous) {
  // With the key field ending at 221 the browse button starts at 231. The width comes from the
  // caption, so the caption must be set before the button is placed, and each button before the
  // one that follows it.
  button->setBounds(rightEdge(previous) + 10, 50, static_cast<int>(button->getCaptionWidth()) + 8,
                    button->getHeight());
}

// The boxes are constructed with NoPopup and get their popup here, and only if they have a popup
// host.
void installPopup(ComboBox* box) {
  if (box->getPopupHost()) box->setPopup(new ComboBoxPopup(box->getPopupHost(), box));
}

// An empty prefix matches every text, which is why the callers test the folder for emptiness
// first.
bool startsWith(const String& text, const String& prefix) {
  return text.Length() >= prefix.Length() && text.Left(prefix.Length()) == prefix;
}

// What follows the first occurrence of the folder name and the one separator
// after it; unset when the name does not occur.
checked_value<String> afterFolderName(const String& path, const String& folder) {
  // An empty name would be found at position 0 and cost the path its first character, so it counts
  // as not found. Otherwise "/a/res/img/x.png" with folder "res" is found at 3, the rest starts at
  // 3 + 3 + 1 = 7, and the result is "img/x.png".
  if (folder.IsEmpty()) return checked_value<String>();
  const std::string& p = path.StdString();
  const size_t at = p.find(folder.StdString());
  if (at == std::string::npos) return checked_value<String>();
  const size_t from = at + folder.Length() + 1;
  // When the path ends with the folder name, from is one past the size and substr would throw. The
  // result is then a set but empty text, which callers can tell from the unset "not found".
  return checked_value<String>(from >= p.size() ? String() : String(p.substr(from)));
}

// Empty when no override folder is set or the set one is empty (an empty
// folder's path text is "/").
String overrideFolderText() {
  const checked_value<Util::FolderPath> folder = Util::ResourceManager::GetInstance().GetOverrideFolder();
  return folder.valid() && !folder.get().IsEmpty() ? folder.get().GetPathString() : String();
}

}  // namespace

// Stands in a row for values that differ between the chosen windows. It also works as a marker:
// rebuildRows compares against it to choose free text in a combo box, and applyRowValue refuses to
// write it.
const String& PropertyEditor::mixedValueText() {
  static const String text("[\xE2\x80\xA6]");
  return text;
}

// Shown for a property whose type has no serializer, or whose value the serializer could not turn
// into text.
const String& PropertyEditor::noTextFormText() {
  static const String text("--");
  return text;
}

// The order matters: the widgets exist before the signals are connected, and the signals before
// the first onSelectionChanged, which already fills the rows. The picker comes last, so code that
// runs during the first fill must cope with there being none yet.
PropertyEditor::PropertyEditor(Frame* frame, DesignAid& designAid, Native::HostWindow* host)
    : Window(frame, nullptr, "PropertyEditor"),
      m_pDesignAid(&designAid),
      m_pHost(host),
      m_strSaveToolTip("Save all layouts") {
  m_pSelectedWindowText = makeText(frame, this, "Selected Window Text", String(), 14, 12);
  m_pDynamicLayoutText = makeText(frame, this, "Dynamic Layout Text", String(), 14, 32);
  m_pLayoutKeyLabel = makeText(frame, this, "Layout Edit Text", String("Layout Key"), 14, 52);

  m_pLayoutKeyField = new SimpleEdit(frame, this, "Layout Key Edit", String());
  m_pLayoutKeyField->setBounds(72, 50, 150, m_pLayoutKeyField->getHeight());
  setToolTip(m_pLayoutKeyField, "Layout File name");
  m_pLayoutKeyField->setProperty<unsigned int>(kColorProperty, kTextColor);

  m_pLayoutBrowseButton = makeButton(frame, this, "Layout Browse Button", "...");
  placeAfter(m_pLayoutBrowseButton, m_pLayoutKeyField);
  setToolTip(m_pLayoutBrowseButton, "Browse for Layout File");
  m_pLoadButton = makeButton(frame, this, "Load Layout Button", "Load Layout");
  placeAfter(m_pLoadButton, m_pLayoutBrowseButton);
  setToolTip(m_pLoadButton, "Reload this and child layouts");
  m_pSaveButton = makeButton(frame, this, "Save Layout Button", "Save Layout");
  placeAfter(m_pSaveButton, m_pLoadButton);
  setToolTip(m_pSaveButton, m_strSaveToolTip);

  m_pParentButton = makeButton(frame, this, "Parent Text", String());
  m_pParentButton->setBounds(14, 72, std::max(m_pParentButton->getWidth(), int(m_pParentButton->getCaptionWidth())),
                             m_pParentButton->getHeight());
  setToolTip(m_pParentButton, "Click to select this parent window");
  m_pParentButton->setProperty<unsigned int>(kColorProperty, kTextColor);

  m_pReparentButton = makeButton(frame, this, "Reparent Button", "Reparent");
  m_pReparentButton->setPosition(10, 92);
  m_pReparentButton->setFixedSize(80, 20);

  m_pNoPropertiesText = makeText(frame, this, "No Editable Properties Text", String("(No editable properties)"), 14, 116);
  m_pNoPropertiesText->hide();

  // Typed null for the combo boxes' parameter argument: they are bound to no parameter and report
  // choices through userSelected only.
  Controller::EnumParam* noParam = nullptr;
  m_pWindowChoiceBox = new ComboBox(frame, this, "Selected Windows ComboBox", String(), noParam,
                                    checked_value<unsigned int>(), ComboBox::NoPopup);
  installPopup(m_pWindowChoiceBox);
  m_pWindowChoiceBox->setBounds(10, 10, 180, 18);
  m_pWindowChoiceBox->setProperty<unsigned int>(kColorProperty, kTextColor);

  m_pRowScrollView = new ScrollView(frame, this, "PropertiesScrollView");
  m_pRowScrollView->setPosition(10, 116);

  m_pLayoutKeyField->editCommitted.connect(this, [this]() { applyLayoutKey(); });
  // The start of an edit records the chosen windows and the commit compares against that record,
  // so both signals are needed: without this one applyLayoutKey would take the typed key for one
  // meant for other windows.
  m_pLayoutKeyField->editStarted.connect(this, [this]() { rememberEditedWindows(); });
  m_pLayoutBrowseButton->clicked.connect(this, [this]() { browseLayoutFile(); });
  m_pLoadButton->clicked.connect(this, [this]() { loadLayout(); });
  m_pSaveButton->clicked.connect(this, [this]() { saveLayout(); });
  m_pParentButton->clicked.connect(this, [this]() { selectParent(); });
  m_pReparentButton->clicked.connect(this, [this]() { reparentChosenWindows(); });
  // Picking an entry narrows which of the selected windows are edited. The selection in the design
  // aid stays as it is.
  m_pWindowChoiceBox->userSelected.connect(this, [this]() { rebuildRows(); });

  // The fixed pool of rows; rebuilding only fills, shows and hides them.
  m_pRowScrollView->setLayoutSuspended(true);
  // Each pass adds one widget to each of the six parallel vectors, so the same row index finds all
  // parts of a row. The handlers capture the row by value and look up the property it shows only
  // when they run.
  for (unsigned row = 0; row < kRowCount; ++row) {
    const String index = String("%1").Arg(row);
    // Counts on from the entries the scroll view already has, so that the six widgets of each row
    // are appended in order.
    unsigned entry = m_pRowScrollView->getEntries().size();

    SimpleEdit* label = new SimpleEdit(frame, m_pRowScrollView, String("Property Edit Label %1").Arg(index), String());
    // Labels are disabled edit fields: they look like the value fields beside them but take no
    // input, and dimming is turned off to keep them readable.
    label->dimWhenDisabled = false;
    label->setEnabled(false);
    label->setProperty<unsigned int>(kColorProperty, kTextColor);
    m_rowLabels.push_back(label);

    SimpleEdit* field = new SimpleEdit(frame, m_pRowScrollView, String("Property Edit %1").Arg(index), String());
    field->editCommitted.connect(this, [this, row]() { applyRowValue(row); });
    field->editStarted.connect(this, [this]() { rememberEditedWindows(); });
    m_rowValueFields.push_back(field);

    ComboBox* box = new ComboBox(frame, m_pRowScrollView, String("Property ComboBox %1").Arg(index), String(), noParam,
                                 checked_value<unsigned int>(), ComboBox::NoPopup);
    box->setBorderColor(0xFF000000u);
    installPopup(box);
    box->setProperty<unsigned int>(kColorProperty, kTextColor);
    box->userSelected.connect(this, [this, row]() { applyRowValue(row); });
    m_rowValueBoxes.push_back(box);

    PushButton* swatch = new PushButton(frame, m_pRowScrollView, String("Color Swatch %1").Arg(index),
                                        checked_value<String>(), checked_value<String>());
    swatch->setFixedSize(16, 16);
    swatch->clicked.connect(this, [this, row]() { openColorPicker(row); });
    m_rowSwatches.push_back(swatch);

    SimplePushButton* keyPath = makeButton(frame, m_pRowScrollView, String("KVC Menu Button %1").Arg(index), ">");
    keyPath->setFixedSize(16, 16);
    keyPath->clicked.connect(this, [this, row]() { showKeyPathMenu(row); });
    m_rowKeyPathButtons.push_back(keyPath);

    SimplePushButton* resource =
        makeButton(frame, m_pRowScrollView, String("Resource Browse Button %1").Arg(index), "...");
    resource->setBounds(0, 0, static_cast<int>(resource->getCaptionWidth()) + 8, resource->getHeight());
    resource->clicked.connect(this, [this, row]() { browseResource(row); });
    m_rowResourceButtons.push_back(resource);

    Window* windows[] = {label, field, box, swatch, keyPath, resource};
    for (Window* w : windows) m_pRowScrollView->insertChild(entry++, w, Point(0, kRowPitch * int(row)), false);
  }
  m_pRowScrollView->setLayoutSuspended(false);
  m_pRowScrollView->update();

  if (m_pHost) {
    Native::HostWindowStyle style;
    style.utility = true;
    style.closable = true;
    style.minimizable = true;
    style.resizable = true;
    const Rect frameRect = Native::frameRectForContentRect(Rect(300, 499, 300, 499), false, style, "Property Editor");
    Canvas* canvas = getCanvas();
    m_pHost->openWithSavedGeometry(canvas ? canvas->getParentNativeView() : nullptr, nullptr, "Property Editor",
                                   frameRect, false, true, style, false, false);
    m_pHost->setMinWidth(200);
    m_pHost->setMinHeight(200);
    m_pHost->setTitle("Property Editor", false);
  }

  if (frame) {
    frame->setDesignSuppressed(true);
    frame->setDrawEnabled(true);
    frame->setRootWindow(this);
    frame->setBackgroundColor(checked_value<unsigned int>(kBackgroundColor));
  }

  designAid.selectionChanged.connect(this, [this]() { onSelectionChanged(); });
  designAid.layoutChanged.connect(this, [this]() { rebuildRows(); });
  designAid.windowRemoved.connect(this, [this](Window* w) { onWindowRemoved(w); });
  // The signal reports later changes only, so the present selection is fetched by hand once.
  onSelectionChanged();
  designAid.resourceFolderChanged.connect(this, [this]() { onResourceFolderChanged(); });
  updateTabOrder();

  // Without a canvas no picker is created here, which is why the colour functions test the picker
  // pointer before they use it.
  if (Canvas* canvas = getCanvas()) {
    Native::HostWindow* pickerHost = nullptr;
    ColorPicker::createWindow(canvas, std::vector<ColorPicker::Swatch>(), pickerHost, m_pColorPicker);
    m_pColorPickerWindow.reset(pickerHost);
    if (m_pColorPicker) {
      m_pColorPicker->colorChanged.connect(this, [this](unsigned int) { onPickerColorChanged(); });
      m_pColorPicker->accepted.connect(this, [this]() { onPickerAccepted(); });
      m_pColorPicker->rejected.connect(this, [this]() { onPickerRejected(); });
    }
    if (pickerHost) {
      // Stays hidden until openColorPicker shows it for a row.
      pickerHost->hide();
      // Closing the picker's window counts as accepting: the last colour is kept. Only the
      // rejected signal brings back the colour from before.
      pickerHost->closeRequested.connect(this, [this]() { onPickerAccepted(); });
    }
  }
}

PropertyEditor::~PropertyEditor() {
  // The picker's window goes first: its signals end with it.
  m_pColorPicker = nullptr;
  // With the picker pointer already null, a close signal raised while the window goes down gets no
  // further than the test in onPickerColorChanged.
  m_pColorPickerWindow.reset();
}

// ---- Chosen windows ---------------------------------------------------------------

const std::vector<Window*>& PropertyEditor::selection() const { return m_pDesignAid->getSelection(); }

// Null without a live frame, so callers have to test the result before each use.
Design* PropertyEditor::liveDesign() const {
  Frame* live = m_pDesignAid->getLiveFrame();
  return live ? live->getDesign() : nullptr;
}

// Turns the choice box into the windows that edits apply to. With A, B and C selected, item 0
// gives all three, item 2 gives B, and an unset or too large item falls back to A. Below two
// selected windows the box is ignored, since it may still hold the items of an earlier selection.
std::vector<Window*> PropertyEditor::getChosenWindows() const {
  const std::vector<Window*>& selected = selection();
  if (selected.size() < 2) return selected;
  const checked_value<unsigned int>& item = m_pWindowChoiceBox->getSelection();
  if (!item.valid()) return {selected.front()};
  if (item.get() == 0) return selected;
  if (item.get() <= selected.size()) return {selected[item.get() - 1]};
  return {selected.front()};
}

// Compares the pointers in order, so the same windows in another sequence count as different too.
bool PropertyEditor::chosenDifferFromEdited(const std::vector<Window*>& chosen) const { return chosen != m_editedWindows; }

void PropertyEditor::rememberEditedWindows() { m_editedWindows = getChosenWindows(); }

void PropertyEditor::onWindowRemoved(Window* window) {
  // Kept in place, so that the chosen windows still differ from the edited
  // ones and the typed text is dropped.
  std::replace(m_editedWindows.begin(), m_editedWindows.end(), window, static_cast<Window*>(nullptr));
  // One removed window ends the picking for the whole group. The list is cleared so that it keeps
  // no pointer to a removed window, and with m_bPicking off further picker signals change nothing.
  if (std::find(m_pickerWindows.begin(), m_pickerWindows.end(), window) != m_pickerWindows.end()) {
    m_bPicking = false;
    m_pickerWindows.clear();
  }
}

// ---- Header and rows ----------------------------------------------------------------

void PropertyEditor::onSelectionChanged() {
  const std::vector<Window*>& selected = selection();
  if (selected.size() == 1) {
    Window* w = selected.front();
    // typeid on the dereferenced pointer gives the run-time class, as Window has virtual
    // functions, not just "Window".
    m_pSelectedWindowText->setText(
        String("%1  (Type: %2)").Arg(w->getName()).Arg(Util::demangledTypeName(typeid(*w))));
  } else if (selected.size() >= 2) {
    std::vector<String> items;
    // The summary takes item 0 and pushes each window to its selection index plus one.
    // getChosenWindows undoes that shift, so the two must change together.
    items.push_back(String("All selected windows (%1)").Arg(static_cast<unsigned>(selected.size())));
    for (Window* w : selected) items.push_back(w->getName());
    m_pWindowChoiceBox->setItems(items);
    // Starts again at "all", so that an item chosen for an earlier selection does not pick a
    // window out of the new one.
    m_pWindowChoiceBox->setSelection(checked_value<unsigned int>(0u));
    const Rect& r = m_pWindowChoiceBox->getRect();
    m_pWindowChoiceBox->setBounds(r.left, r.top, m_pWindowChoiceBox->getItemsWidth(), m_pWindowChoiceBox->getHeight());
  } else {
    m_pSelectedWindowText->setText("No windows selected");
  }
  m_pSelectedWindowText->setVisible(selected.size() < 2);
  m_pWindowChoiceBox->setVisible(selected.size() >= 2);
  // Has to come after the box is filled and set, because the rows are built from getChosenWindows,
  // which reads the box.
  rebuildRows();
}

// Finds the common properties by counting. The first chosen window opens the entries, and each
// further window raises the count where it has the same name with the same type. If A and B have a
// property and C lacks it, the count ends at 2 of 3 and rebuildRows leaves the entry out. Without
// a canvas there is no serializer and the table is empty.
PropertyEditor::PropertyTable PropertyEditor::collectProperties() const {
  PropertyTable table;
  Canvas* canvas = getCanvas();
  if (!canvas) return table;
  const Util::PropertySerializer& serializer = canvas->getPropertySerializer();
  const std::vector<Window*> chosen = getChosenWindows();
  for (size_t i = 0; i < chosen.size(); ++i) {
    for (const auto& property : chosen[i]->getProperties()) {
      const Util::PropertyRecord& record = property.second;
      // firstType stays empty if the type is unnamed or has no serializer. Such properties still
      // match one another across windows, while declaredType keeps the type's own name for the
      // label and for the choice of buttons.
      String firstType, valueText = noTextFormText();
      if (record.typeName.valid() && serializer.hasSerializer(record.typeName.get())) {
        firstType = record.typeName.get();
        const checked_value<String> text = serializer.serialize(firstType, record.value);
        if (text.valid()) valueText = text.get();
      }
      auto it = table.find(property.first);
      if (it == table.end()) {
        // A name the first window lacks cannot be common to all, so later windows never open an
        // entry.
        if (i != 0) continue;
        PropertyEntry entry;
        entry.firstType = firstType;
        entry.declaredType = record.typeName.valid() ? record.typeName.get() : firstType;
        entry.valueText = valueText;
        entry.count = 1;
        table.emplace(property.first, entry);
      } else if (it->second.firstType == firstType) {
        ++it->second.count;
        // Once mixed, an entry stays mixed: for the values 1, 2, 1 the second sets the marker, and
        // the third differs from the marker and sets it again.
        if (it->second.valueText != valueText) it->second.valueText = mixedValueText();
      }
    }
  }
  return table;
}

// The row widgets are entries of the scroll view, so they are shown and hidden through it rather
// than directly.
void PropertyEditor::setRowWindowVisible(Window* window, bool visible) {
  m_pRowScrollView->setChildVisible(window, visible);
}

// Refills the pool from the windows' present values, which also discards text that was typed but
// not committed. Afterwards m_rowNames and m_rowTypes say what each shown row stands for, and the
// other row functions check their index against m_rowNames. Layout stays suspended until the
// unused rows are hidden, so the view is updated once.
void PropertyEditor::rebuildRows() {
  const PropertyTable table = collectProperties();
  m_rowNames.clear();
  m_rowTypes.clear();
  m_bExtraColumn = false;
  const std::vector<Window*> chosen = getChosenWindows();
  Canvas* canvas = getCanvas();
  const Util::PropertySerializer* serializer = canvas ? &canvas->getPropertySerializer() : nullptr;

  m_pRowScrollView->setLayoutSuspended(true);
  for (const auto& item : table) {
    // The pool is fixed: common properties beyond kRowCount get no row. The table's order decides
    // which ones come first.
    if (m_rowNames.size() >= kRowCount) break;
    const PropertyEntry& entry = item.second;
    // Only properties that all chosen windows share, with one type, get a row.
    if (entry.count != chosen.size()) continue;
    const unsigned row = static_cast<unsigned>(m_rowNames.size());
    m_rowNames.push_back(item.first);
    m_rowTypes.push_back(entry.firstType);

    SimpleEdit* label = m_rowLabels[row];
    SimpleEdit* field = m_rowValueFields[row];
    ComboBox* box = m_rowValueBoxes[row];
    label->setText(String("%1 (%2)").Arg(item.first).Arg(entry.declaredType));
    setRowWindowVisible(label, true);

    // A type with a list of enum names is edited in the combo box, any other type in the text
    // field. The one not used is hidden, and applyRowValue relies on the field's visibility to
    // know which one to read.
    const std::vector<String>* names = serializer ? serializer->getEnumValueNames(entry.firstType) : nullptr;
    if (names) {
      box->setItems(*names);
      // The marker is not one of the enum names, so it can only be shown as free text.
      if (entry.valueText == mixedValueText()) {
        box->setFreeText(entry.valueText);
      } else {
        for (size_t k = 0; k < names->size(); ++k)
          if ((*names)[k] == entry.valueText) {
            box->setSelection(checked_value<unsigned int>(static_cast<unsigned int>(k)));
            break;
          }
      }
      // The hidden field keeps no text of an earlier row: it is measured.
      field->setText(String());
      setRowWindowVisible(box, true);
      setRowWindowVisible(field, false);
    } else {
      field->setText(entry.valueText);
      setRowWindowVisible(field, true);
      setRowWindowVisible(box, false);
    }
    // Gives the whole text on hover, as the value column may be narrower than the text.
    setToolTip(field, field->getText());

    PushButton* swatch = m_rowSwatches[row];
    if (entry.firstType == kTypeColor) {
      m_bExtraColumn = true;
      const checked_value<unsigned> color = Util::PropertyText::readColor(entry.valueText);
      if (color.valid()) {
        swatch->setProperty<unsigned int>(kFillColorProperty, color.get());
        swatch->invalidate();
        setRowWindowVisible(swatch, true);
        // An open picker that works on this row follows the value, so a colour typed into the
        // field shows up in the picker as well.
        if (m_bPicking && m_uPickerRow == row && m_pColorPicker && m_pColorPickerWindow &&
            m_pColorPickerWindow->isVisible())
          m_pColorPicker->setColor(color.get());
      }
    } else {
      setRowWindowVisible(swatch, false);
    }
    // Tested on declaredType, since firstType is empty for a type without a serializer and the
    // button would then be missing.
    const bool keyPath = entry.declaredType == kTypeKeyPath;
    const bool image = entry.declaredType == kTypeImage;
    m_bExtraColumn = m_bExtraColumn || keyPath || image;
    setRowWindowVisible(m_rowKeyPathButtons[row], keyPath);
    setRowWindowVisible(m_rowResourceButtons[row], image);
  }
  m_uShownRows = static_cast<unsigned>(m_rowNames.size());
  m_pRowScrollView->setContentSize(Size(m_pRowScrollView->getWidth(), kRowPitch * int(m_uShownRows)));
  // Unused rows are emptied before the columns are measured, so that texts
  // of an earlier selection never widen them.
  for (unsigned row = m_uShownRows; row < kRowCount; ++row) {
    m_rowLabels[row]->setText(String());
    m_rowValueFields[row]->setText(String());
  }
  // Passes the number of table entries, not of shown rows. layoutChildren passes the same number,
  // so a resize measures the same rows as a rebuild.
  layoutRows(static_cast<unsigned>(table.size()));

  for (unsigned row = m_uShownRows; row < kRowCount; ++row) {
    Window* windows[] = {m_rowLabels[row],   m_rowValueFields[row],     m_rowValueBoxes[row],
                         m_rowSwatches[row], m_rowKeyPathButtons[row], m_rowResourceButtons[row]};
    for (Window* w : windows) setRowWindowVisible(w, false);
  }
  m_pRowScrollView->setLayoutSuspended(false);
  m_pRowScrollView->update();

  // With nothing selected the empty list stays visible. The "(No editable properties)" text is for
  // a selection that yields no rows.
  const bool showRows = selection().empty() || m_uShownRows > 0;
  m_pNoPropertiesText->setVisible(!showRows);
  m_pRowScrollView->setVisible(showRows);
  updateLayoutSection();
}

// Sizes two columns to their widest texts and caps the value column at the room left. With a view
// 280 wide, L = 120, V = 200 and the extra column (E = 20), G is min(280 - 120 - 20, 200) = 140.
// Values then start at 119, the buttons at 265, and the content is 280 wide.
void PropertyEditor::layoutRows(unsigned entryCount) {
  if (m_rowLabels.size() < kRowCount) return;  // still being built
  // The table may hold more entries than the pool has rows, and the loops below index the pool.
  const unsigned measured = std::min(entryCount, kRowCount);
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont() : nullptr;
  // Without a font every text measures 0, so the minimum column widths apply.
  auto textWidth = [font](const String& text) { return font && !text.IsEmpty() ? font->getTextWidth(text) : 0; };
  int L = kMinColumnWidth, V = kMinColumnWidth;
  for (unsigned j = 0; j < measured; ++j) {
    V = std::max(V, textWidth(m_rowValueFields[j]->getText()) + kTextMargin);
    if (m_rowValueBoxes[j]->getItemCount() > 0) V = std::max(V, m_rowValueBoxes[j]->getItemsWidth() + kTextMargin);
    L = std::max(L, textWidth(m_rowLabels[j]->getText()) + kTextMargin);
  }
  const Rect& r = m_pRowScrollView->getRect();
  // Leaves 10 pixels at the right and at the bottom, and never goes below 1 when the editor is
  // smaller than its header.
  m_pRowScrollView->setBounds(r.left, r.top, std::max(1, getWidth() - 20), std::max(1, getHeight() - r.top - 10));
  const int E = m_bExtraColumn ? 20 : 4;
  const int G = std::min(m_pRowScrollView->getWidth() - L - E, V);
  m_pRowScrollView->setContentSize(Size(E + L + G, kRowPitch * int(m_uShownRows)));
  for (unsigned j = 0; j < measured; ++j) {
    const int y = kRowPitch * int(j);
    auto place = [this, y](Window* w, int x, int width) {
      // G can reach zero or less in a narrow view, hence the lower limit of 1.
      w->setBounds(w->getRect().left, w->getRect().top, std::max(1, width), w->getHeight());
      m_pRowScrollView->setChildPosition(w, Point(x, y));
    };
    place(m_rowLabels[j], 0, L);
    // Starts one pixel inside the label, so that label and value share a pixel column instead of
    // standing side by side.
    place(m_rowValueFields[j], L - 1, G);
    place(m_rowValueBoxes[j], L - 1, G);
    // The swatch and the two buttons share one position. That works because they depend on
    // different type names, so a row shows at most one of them.
    place(m_rowSwatches[j], L + G + 5, m_rowSwatches[j]->getWidth());
    place(m_rowKeyPathButtons[j], L + G + 5, m_rowKeyPathButtons[j]->getWidth());
    place(m_rowResourceButtons[j], L + G + 5, m_rowResourceButtons[j]->getWidth());
  }
}

void PropertyEditor::layoutChildren() {
  Window::layoutChildren();
  // A layout can come while the constructor is still filling the pool. There is nothing complete
  // to arrange then.
  if (m_rowLabels.size() < kRowCount) return;
  layoutRows(static_cast<unsigned>(collectProperties().size()));
}

void PropertyEditor::updateTabOrder() {
  if (!getFrame()) return;
  // Holds the value fields of the whole pool, the hidden ones included, so it need not be renewed
  // when the rows are refilled.
  std::vector<Window*> order(m_rowValueFields.begin(), m_rowValueFields.end());
  getFrame()->setTabOrder(order);
}

// ---- Applying values -----------------------------------------------------------------

bool PropertyEditor::applyText(Window* window, const String& name, const String& type, const String& text) {
  // The serializer that turns the text into a value belongs to the canvas. Without one nothing is
  // written and the result is false.
  Canvas* canvas = getCanvas();
  if (!canvas) return false;
  return DesignPanel::applyPropertyText(canvas->getPropertySerializer(), *window, name, type, text);
}

// Writes one row to all chosen windows. A text passed in wins, as from the picker, the key path
// menu or the image panel. Otherwise the visible field is read, or the combo box if the field is
// hidden.
void PropertyEditor::applyRowValue(unsigned row, checked_value<String> value) {
  if (selection().empty() || row >= m_rowNames.size()) return;
  const std::vector<Window*> chosen = getChosenWindows();
  // Name and type are copied, so that a rebuild of the rows set off inside the loop would not
  // change what the remaining windows receive.
  const String name = m_rowNames[row];
  const String type = m_rowTypes[row];
  String text;
  if (value.valid()) {
    text = value.get();
  } else if (m_rowValueFields[row]->isVisible()) {
    // If the edit began on A and B is chosen by the time the field commits, the text was meant for
    // A. It is dropped and the rows show B's values. Combo boxes need no such test, as their
    // choice is applied at once.
    if (chosenDifferFromEdited(chosen)) {
      rebuildRows();
      return;
    }
    text = m_rowValueFields[row]->getText();
  } else {
    text = m_rowValueBoxes[row]->getSelectedText();
  }
  // The marker still standing in the row means nothing was entered. Writing it would overwrite the
  // differing values with a placeholder.
  if (text == mixedValueText()) return;

  Design* design = liveDesign();
  for (Window* w : chosen) {
    // Invalidated before and after the change, because a property may move or resize the window:
    // the first call covers the old place of the decoration, the second the new one.
    if (design) design->invalidateWindowDecoration(w);
    applyText(w, name, type, text);
    if (design) design->invalidateWindowDecoration(w);
    m_pDesignAid->selectedPropertiesChanged();
  }
  // Shows what the windows hold now, so a text that was not accepted gives way to the value still
  // in force.
  rebuildRows();
}

// ---- Colour picking ---------------------------------------------------------------------

void PropertyEditor::openColorPicker(unsigned row) {
  if (row >= kRowCount || !m_pColorPicker) return;
  // The swatch's fill is the starting colour, and the one onPickerRejected goes back to. A swatch
  // without a fill counts as 0.
  const unsigned color = m_rowSwatches[row]->getProperty<unsigned int>(kFillColorProperty).value_or(0u);
  m_uPickerRow = row;
  m_bPicking = true;
  m_uPickerStartColor = color;
  // The row number alone is not enough, since after another selection the same row may show
  // another property. Name and windows are kept for pickerStillApplies to compare.
  m_strPickerProperty = row < m_rowNames.size() ? m_rowNames[row] : String();
  m_pickerWindows = getChosenWindows();
  m_pColorPicker->setColor(color);
  if (m_pColorPickerWindow) {
    m_pColorPickerWindow->show(true);
    m_pColorPickerWindow->bringToFront(true, true);
  }
}

// Not a mere query: on a mismatch it ends the picking and forgets the windows. It also checks the
// stored row against the rows now shown, so it has to run before m_uPickerRow is used as an index.
bool PropertyEditor::pickerStillApplies() {
  if (m_bPicking && m_uPickerRow < m_rowNames.size() && m_rowNames[m_uPickerRow] == m_strPickerProperty &&
      getChosenWindows() == m_pickerWindows)
    return true;
  m_bPicking = false;
  m_pickerWindows.clear();
  return false;
}

void PropertyEditor::onPickerColorChanged() {
  if (!m_bPicking || !m_pColorPicker || !pickerStillApplies()) return;
  const unsigned color = m_pColorPicker->getColor();
  const String text = formatColor(color, false);
  m_rowSwatches[m_uPickerRow]->setProperty<unsigned int>(kFillColorProperty, color);
  m_rowValueFields[m_uPickerRow]->setText(text);
  // Handed over as a value, so applyRowValue skips the test against the edited windows. No field
  // edit was started here, and that test could drop the colour.
  applyRowValue(m_uPickerRow, text);
}

void PropertyEditor::onPickerAccepted() {
  if (!m_bPicking) return;
  // Applies the final colour while m_bPicking is still on. Once it is off, closing the window
  // after accepting does nothing more.
  onPickerColorChanged();
  m_bPicking = false;
}

void PropertyEditor::onPickerRejected() {
  if (!m_bPicking || !pickerStillApplies()) return;
  const String text = formatColor(m_uPickerStartColor, false);
  m_rowSwatches[m_uPickerRow]->setProperty<unsigned int>(kFillColorProperty, m_uPickerStartColor);
  m_rowValueFields[m_uPickerRow]->setText(text);
  // Switched off before the value is applied: applyRowValue rebuilds the rows, and rebuildRows
  // would otherwise still treat the picker as working on this row.
  m_bPicking = false;
  applyRowValue(m_uPickerRow, text);
}

// ---- Key paths and resources ----------------------------------------------------------------

void PropertyEditor::showKeyPathMenu(unsigned row) {
  Canvas* canvas = getCanvas();
  if (!canvas) return;
  // The canvas is the root object, so the paths start at its keys and the prefix is empty.
  std::shared_ptr<Native::PopupMenu> menu = buildKeyPathMenu(canvas, row, String());
  if (!menu) return;
  menu->popUp(getFrame() ? getFrame()->getNativeView() : nullptr, Native::getMouseScreenPosition());
}

// Builds one menu level from an object's keys and calls itself for values that are objects
// themselves. The prefix carries the path so far: prefix "player" and key "volume" give
// "player.volume", the text a click applies to the row. Null for a missing object or a row that is
// not shown.
std::shared_ptr<Native::PopupMenu> PropertyEditor::buildKeyPathMenu(Controller::KeyValueCoding* object, unsigned row,
                                                                    const String& prefix) {
  if (!object || row >= m_rowNames.size()) return nullptr;
  std::shared_ptr<Native::PopupMenu> menu(Native::createPopupMenu());
  if (!menu) return nullptr;
  // The value type the row's property declares for its target, from the
  // first chosen window; unset: no filter.
  checked_value<String> filter;
  const std::vector<Window*> chosen = getChosenWindows();
  if (!chosen.empty()) filter = chosen.front()->getPropertyBindingType(m_rowNames[row]);
  for (const String& key : object->getAllKeys()) {
    const String path = prefix.IsEmpty() ? key : String("%1.%2").Arg(prefix).Arg(key);
    const boost::any value = object->getValueForKey(key);
    if (Util::anyHoldsType<Controller::KeyValueCoding*>(value)) {
      std::shared_ptr<Native::PopupMenu> sub =
          buildKeyPathMenu(Util::anyValue<Controller::KeyValueCoding*>(value), row, path);
      // An object with no fitting key below it gets no entry, so the filter leaves no empty
      // submenus behind.
      if (!sub || sub->getItems().empty()) continue;
      // The entry that opens a submenu can report a choice too. It then applies the path of the
      // object itself.
      if (Signal<>* chosenSignal = menu->addItem(false, key, false, 0, 0, sub))
        chosenSignal->connect(this, [this, row, path]() { applyRowValue(row, path); });
      continue;
    }
    // Compared with the raw name from std::type_info, not with the demangled form the header
    // shows. Objects are handled before this point, so the filter acts on plain values only.
    if (filter.valid() && filter.get() != String(value.type().name())) continue;
    Signal<>* chosenSignal = menu->addItem(false, key);
    // The item just added is the last one, hence the size minus one.
    menu->setItemEnabled(static_cast<unsigned>(menu->getItems().size() - 1), true);
    if (chosenSignal) chosenSignal->connect(this, [this, row, path]() { applyRowValue(row, path); });
  }
  return menu;
}

String PropertyEditor::resourcePathFromFile(const String& path, const String& overrideFolder,
                                            const String& resourceFolder) {
  // Inside the override folder both prefixes are cut: "/work/res/img/a.png" with "/work/" and
  // "res" becomes "res/img/a.png", then "/img/a.png", then "img/a.png".
  if (!overrideFolder.IsEmpty() && startsWith(path, overrideFolder)) {
    String p = path.Mid(overrideFolder.Length());
    if (!resourceFolder.IsEmpty() && startsWith(p, resourceFolder)) {
      // The separator after the folder name goes with it, as below.
      p = p.Mid(resourceFolder.Length());
      if (p.StartsWith('/')) p = p.Mid(1);
    }
    return p;
  }
  // Outside the override folder the resource folder's name is searched for within the path. If it
  // does not occur, the full path is the result.
  const checked_value<String> after = afterFolderName(path, resourceFolder);
  return after.valid() ? after.get() : path;
}

String PropertyEditor::layoutKeyFromFile(const String& path, const String& overrideFolder,
                                         const String& resourceFolder, const String& layoutFolder) {
  String p = resourcePathFromFile(path, overrideFolder, resourceFolder);
  // Letter case is ignored for the comparison but kept in the result. With the layout folder
  // "layouts", "layouts/Main.layout" loses 7 + 1 characters and leaves "Main.layout"; the
  // extension goes next and the key is "Main". The minimum covers a path that is just the folder
  // name, with no separator to skip.
  if (!layoutFolder.IsEmpty() && p.Length() >= layoutFolder.Length() &&
      p.Left(layoutFolder.Length()).ToLower() == layoutFolder.ToLower())
    p = p.Mid(std::min(p.Length(), layoutFolder.Length() + 1));
  const String extension(".layout");
  if (p.Length() >= extension.Length() && p.Right(extension.Length()).ToLower() == extension)
    p = p.Left(p.Length() - extension.Length());
  return p;
}

void PropertyEditor::browseResource(unsigned row) {
  if (row >= m_rowNames.size()) return;
  Native::FileDialog::OpenRequest request;
  if (m_bOverrideFolderSet) {
    const checked_value<Util::FolderPath> folder = Util::ResourceManager::GetInstance().GetOverrideFolder();
    if (folder.valid()) request.startFolder = folder.get();
  }
  request.filterNames = "Images";
  request.filterPatterns = "*.png";
  request.extensions = ".png\n";
  request.title = "Select Image file";
  const Util::FilePath chosen = Native::runOpenPanel(request);
  // An empty path means that no file was chosen, and the row keeps its value.
  if (chosen.IsEmpty()) return;
  Canvas* canvas = getCanvas();
  const String p = resourcePathFromFile(chosen.GetPathString(), overrideFolderText(),
                                        canvas ? canvas->getResourceFolder() : String());
  m_rowValueFields[row]->setText(p);
  applyRowValue(row, p);
}

// ---- Layout settings ------------------------------------------------------------------------

void PropertyEditor::updateLayoutSection() {
  const std::vector<Window*> chosen = getChosenWindows();
  // The button only ever grows: at a width of 120 a caption of 90 leaves it alone, while one of
  // 130 makes it 140.
  auto setParentCaption = [this](const String& caption) {
    m_pParentButton->setCaptionText(caption);
    const Rect& r = m_pParentButton->getRect();
    m_pParentButton->setBounds(r.left, r.top,
                               std::max(m_pParentButton->getWidth(), int(m_pParentButton->getCaptionWidth()) + 10),
                               m_pParentButton->getHeight());
  };
  // Returns early, because everything below describes the first chosen window.
  if (chosen.empty()) {
    m_pParentButton->setCaptionText(String());
    m_pParentButton->setEnabled(false);
    m_pDynamicLayoutText->setText(String());
    m_pReparentButton->hide();
    m_pLayoutKeyField->setText(String());
    m_pLayoutKeyField->setEnabled(false);
    m_pLoadButton->setEnabled(false);
    m_bSavingPossible = false;
    m_strSaveToolTip = "No Window selected";
    updateSaveButton();
    return;
  }

  Window* first = chosen.front();
  // The parent line and the layout key are offered only if all chosen windows have the same
  // parent. The first window then speaks for the group.
  const bool sameParent = std::all_of(chosen.begin(), chosen.end(),
                                      [first](const Window* w) { return w->getParent() == first->getParent(); });
  if (!sameParent) {
    setParentCaption("Multiple parents");
    m_pParentButton->setEnabled(false);
    m_pLayoutKeyField->setText(String());
    m_pLayoutKeyField->setEnabled(false);
    m_pLoadButton->setEnabled(false);
    m_bSavingPossible = false;
    m_strSaveToolTip = "Cannot Save layout with multiple windows selected";
  } else {
    // A window without a parent shows "none". The button stays enabled, but selectParent does
    // nothing for it.
    setParentCaption(String("Select Parent: %1").Arg(first->getParent() ? first->getParent()->getName() : String("none")));
    m_pParentButton->setEnabled(true);
    // With several windows this is the first one's key. applyLayoutKey, loadLayout and saveLayout
    // act only on a single chosen window.
    m_pLayoutKeyField->setText(first->getLayoutName());
    m_pLayoutKeyField->setEnabled(true);
    const bool hasKey = !first->getLayoutName().IsEmpty();
    m_pLoadButton->setEnabled(hasKey);
    // One half of the condition for saving. The other half, the override folder, is tested in
    // updateSaveButton, so that call must follow each change of this flag.
    m_bSavingPossible = hasKey;
    m_strSaveToolTip = hasKey ? "Save Layout File" : "Set Layout Key to save layout file";
  }
  updateSaveButton();

  const DynamicLayout mode = first->getDynamicLayout();
  const bool sameMode =
      std::all_of(chosen.begin(), chosen.end(), [mode](const Window* w) { return w->getDynamicLayout() == mode; });
  bool reparent = false;
  if (sameMode) {
    // Keeps a value outside the table from being used as an index. Such a mode gets an empty name
    // and an empty tooltip.
    const bool known = mode >= 0 && mode <= 4;
    String name = known ? String(kLayoutModes[mode].name) : String();
    if (first->isCreatedByFactory()) name = name + String(" : Created From Layout");
    m_pDynamicLayoutText->setText(String("Dynamic layout: %1").Arg(name));
    setToolTip(m_pDynamicLayoutText, known ? String(kLayoutModes[mode].toolTip) : String());
    reparent = first->isCreatedByFactory();
  } else {
    m_pDynamicLayoutText->setText("Multiple dynamic layouts");
  }
  m_pReparentButton->show();
  m_pReparentButton->setEnabled(reparent);
  setToolTip(m_pReparentButton, reparent ? String("Reparent the chosen windows")
                                         : String("Select one or more dynamically created windows to reparent them"));
}

// Saving needs an override folder and a savable window. With the folder missing the tooltip names
// that first, whatever the window's state, and only with the folder set does it give the reason
// stored in m_strSaveToolTip.
void PropertyEditor::updateSaveButton() {
  if (m_bOverrideFolderSet && m_bSavingPossible) {
    m_pSaveButton->setEnabled(true);
    setToolTip(m_pSaveButton, m_strSaveToolTip);
  } else {
    m_pSaveButton->setEnabled(false);
    setToolTip(m_pSaveButton, m_bOverrideFolderSet
                                  ? m_strSaveToolTip
                                  : String("Set Resource Override Folder to specify where to save layout files"));
  }
}

void PropertyEditor::onResourceFolderChanged() {
  // Kept as a flag that the file panels also consult when they choose their start folder.
  m_bOverrideFolderSet = !overrideFolderText().IsEmpty();
  updateSaveButton();
}

void PropertyEditor::applyLayoutKey() {
  const std::vector<Window*> chosen = getChosenWindows();
  // The same rule as for the rows: a key typed for other windows is dropped, and the rebuild
  // restores the field.
  if (chosenDifferFromEdited(chosen)) {
    rebuildRows();
    return;
  }
  if (chosen.size() != 1) return;
  Window* w = chosen.front();
  const String key = m_pLayoutKeyField->getText();
  w->setLayoutName(key);
  const bool hasKey = !key.IsEmpty();
  // The key decides the mode too: a window with a key gets its own file, an emptied key puts it
  // back to LayoutFactoryMade.
  w->setDynamicLayout(hasKey ? LayoutOwnFile : LayoutFactoryMade);
  m_pLoadButton->setEnabled(hasKey);
  m_bSavingPossible = hasKey;
  m_strSaveToolTip = hasKey ? "Save Layout File" : "Set Layout Key to save layout file";
  updateSaveButton();
}

void PropertyEditor::browseLayoutFile() {
  Native::FileDialog::OpenRequest request;
  if (m_bOverrideFolderSet) {
    const checked_value<Util::FolderPath> folder = Util::ResourceManager::GetInstance().GetOverrideFolder();
    if (folder.valid()) request.startFolder = folder.get();
  }
  // The key below is set by code, so no editStarted signal records the windows. Without this call
  // applyLayoutKey could find a difference and drop the chosen file. As it runs before the panel
  // opens, a change of the chosen windows in the meantime still drops it.
  rememberEditedWindows();
  request.filterNames = "Layout Files";
  request.filterPatterns = "*.layout";
  request.extensions = ".layout\n";
  request.title = "Select Layout file";
  const Util::FilePath chosen = Native::runOpenPanel(request);
  if (chosen.IsEmpty()) return;
  Canvas* canvas = getCanvas();
  m_pLayoutKeyField->setText(layoutKeyFromFile(chosen.GetPathString(), overrideFolderText(),
                                               canvas ? canvas->getResourceFolder() : String(),
                                               canvas ? canvas->getLayoutFolder() : String()));
  applyLayoutKey();
}

void PropertyEditor::reportFailure(const String& text) {
  // Stored and put into the status line before the message is shown, so both are already in place
  // while the message is up.
  m_strLastFailure = text;
  m_pDesignAid->setStatusText(text);
  Native::showMessage(getFrame() ? getFrame()->getNativeView() : nullptr, "Property Editor", text, 0, 1);
}

void PropertyEditor::loadLayout() {
  const std::vector<Window*> chosen = getChosenWindows();
  if (chosen.size() != 1) return;
  Window* w = chosen.front();
  // The children made from a layout go first, so the load starts without them. With an empty key
  // they are removed and nothing is loaded, which is not reported as a failure.
  w->deleteFactoryChildren();
  const String key = w->getLayoutName();
  if (!key.IsEmpty() && !w->loadLayout())
    reportFailure(String("Could not load the layout \"%1\" of window \"%2\".").Arg(key).Arg(w->getName()));
  // Announced after a failed load as well, since the old children are gone by then.
  m_pDesignAid->notifyLayoutChanged();
}

void PropertyEditor::saveLayout() {
  const std::vector<Window*> chosen = getChosenWindows();
  if (chosen.size() != 1) return;
  Window* w = chosen.front();
  // Looks upwards for the nearest ancestor with a layout name and saves that one. For a knob in an
  // unnamed panel inside a named main window, the main window is saved. The window itself is the
  // target only if no ancestor has a name and it has one.
  Window* target = w->getParent();
  while (target && target->getLayoutName().IsEmpty()) target = target->getParent();
  if (!target && !w->getLayoutName().IsEmpty()) target = w;
  if (!target) return;
  if (!target->saveLayout(false))
    reportFailure(String("Could not save the layout \"%1\" of window \"%2\".")
                      .Arg(target->getLayoutName())
                      .Arg(target->getName()));
  m_pDesignAid->notifyLayoutChanged();
}

void PropertyEditor::selectParent() {
  const std::vector<Window*> chosen = getChosenWindows();
  if (chosen.empty() || !chosen.front()->getParent()) return;
  // The selection is changed through the live design, not in the editor. Without one the click has
  // no effect.
  if (Design* design = liveDesign()) design->selectWindow(chosen.front()->getParent());
}

void PropertyEditor::reparentChosenWindows() {
  const std::vector<Window*> chosen = getChosenWindows();
  if (chosen.empty()) return;
  // Receives the windows picked in the choice box, which may be fewer than those selected.
  if (Design* design = liveDesign()) design->beginReparent(chosen);
}

}  // namespace UI
