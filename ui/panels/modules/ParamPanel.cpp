/*
 * Shows the parameters of a DSP set as a table of editable rows and writes the table out as
 * tab-separated text. The constructor turns the elements into rows_, whose initial values are the
 * baseline; the current values live in the row widgets' own texts and selections. Serialization
 * and name edits share one sequence: note whether the row was automatable, change the text, let
 * applyAutomationChange renumber, then call refreshRow and rebuildAutomatableList.
 * automatableCount_ has to agree with the order numbers in the rows, so both change together.
 * Edits touch only the widgets; exportToFile carries them out of the panel.
 */
#include "ui/panels/modules/ParamPanel.h"

#include <algorithm>
#include <exception>
#include <string>

#include "PluginCore/HostParamSet.h"
#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/File.h"
#include "TsBase/Util/SafeFileWrite.h"
#include "dsp/chain/AutoDSPSet.h"
#include "dsp/chain/PresetMetadata.h"
#include "dsp/element/Element.h"
#include "ui/cocoa/FilePanels.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/InlineEditor.h"
#include "ui/cocoa/MessageBox.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/ScrollView.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ListBox.h"
#include "ui/widgets/controls/MultiText.h"
#include "ui/widgets/simple/SimpleComboBox.h"
#include "ui/widgets/simple/SimplePushButton.h"

namespace UI {

// The position in this array is the serialization index: it is compared with the handle's
// serialize mode, stepped by cycleSerializationType and written to the export, so reordering the
// names changes all three.
const char* const ParamPanel::kSerializationNames[3] = {"Session", "Config File", "None"};
const char* const ParamPanel::kExtension = ".paramsettings";

namespace {

const unsigned kChanged = 0xff40ff40u;
const unsigned kUnchangedText = 0xff000000u;
const unsigned kUnchangedFrame = 0xff888888u;
// Serves both the "< not automatable >" text and a category box that has no real category
// selected.
const unsigned kNoCategory = 0xffb04000u;
const unsigned kCategorySet = 0xffffffffu;
const char* const kEmptyCategory = "< empty >";

// Tabs and line feeds would break the export's columns and lines.
String withoutColumnBreaks(const String& text) {
  std::string out;
  for (char c : text.StdString())
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  return String(out.c_str());
}

MultiText* makeText(Frame* frame, Window* parent, const String& name, const String& text, int x, int width) {
  MultiText* t = new MultiText(frame, parent, name, text, checked_value<unsigned int>(), false, JustificationLeft,
                               Window::LayoutCodeMade, checked_value<unsigned int>(kUnchangedText));
  t->setBounds(x, 8, width, 20);
  return t;
}

// The handle's type name and index: 0 float, 1 bool, 2 enum.
const char* typeName(int which) {
  switch (which) {
    case 0:
      return "Float";
    case 1:
      return "Bool";
    default:
      return "Enum";
  }
}

// Whether the host entry refers to the element's parameter with the same type.
bool sameParam(const DSP::HostParamEntry& entry, const DSP::ElementDispatcher* element, const String& name,
               int which) {
  return entry.param.which() == which && DSP::GetHandleElement(entry.param) == element &&
         DSP::GetHandleName(entry.param) == name;
}

}  // namespace

// Callers test each hook before using it, so an empty one turns its dialog off instead of failing.
ParamPanelDialogs ParamPanelDialogs::platform() {
  ParamPanelDialogs d;
  d.runSavePanel = [](const Util::FolderPath& folder, const String& pattern, const String& title) {
    Native::FileDialog::SaveRequest request;
    request.startFolder = folder;
    request.filterDescription = pattern;
    request.fileTypes = pattern;
    request.title = title;
    return Native::runSavePanel(request);
  };
  d.askYesNo = [](const String& title, const String& text) { return Native::askYesNo(nullptr, title, text); };
  d.editInline = [](Native::InlineEditRequest& request) { return Native::runInlineEditor(request); };
  d.showError = [](const String& title, const String& text) { Native::showMessage(nullptr, title, text); };
  return d;
}

ParamPanel::ParamPanel(Frame* frame, Window* parent, DSP::AutoDSPSet* dspSet, DSP::ParamSetImpl* paramSet,
                       Util::ConfigFile* preferences)
    : Window(frame, parent, String("Param Panel")),
      dspSet_(dspSet),
      paramSet_(paramSet),
      preferences_(preferences),
      dialogs_(ParamPanelDialogs::platform()) {
  scrollView_ = new ScrollView(frame, this, String("ParamPanel ScrollView"), ScrollView::VerticalStack,
                               ScrollView::Never, ScrollView::Automatic);
  listBox_ = new ListBox(frame, this, String("Automatable Params ListBox"), {}, {}, {}, {}, nullptr, nullptr, {}, {});
  listBox_->setSelectionDisabled(true);
  resetButton_ = new SimplePushButton(frame, this, String("Reset PushButton"), String("Reset"), String());
  resetButton_->setBounds(0, 0, 80, 20);
  exportButton_ = new SimplePushButton(frame, this, String("Export File PushButton"), String("Export to File..."),
                                       String());
  exportButton_->setBounds(0, 0, 120, 20);
  differenceText_ = new Text(frame, this, String("Difference Count Text"), String(), checked_value<unsigned int>(),
                             LayoutCodeMade, checked_value<Point>(), checked_value<unsigned int>(kChanged),
                             checked_value<String>(), false);
  differenceText_->setBounds(0, 0, 150, 20);
  resetButton_->clicked.connect(this, [this]() { onResetClicked(); });
  exportButton_->clicked.connect(this, [this]() { exportToFile(); });

  Preset::PresetMetadataBase* metadata = dspSet_ ? dspSet_->GetPresetMetadata() : nullptr;
  if (metadata)
    for (const String& name : metadata->getCategories()) {
      // The index in categories_ is also the item index in every row's combo box. A name listed
      // twice keeps its last index in the map.
      categoryIndex_[name] = static_cast<unsigned>(categories_.size());
      categories_.push_back(name);
    }
  // Doubles as the index of the "< empty >" item, which makeCategoryBox appends after the real
  // categories: three categories take 0 to 2 and the empty one is 3. It has to be set before the
  // first row is made.
  categoryCount_ = static_cast<unsigned>(categories_.size());

  // Layout stays suspended while the rows go in, so that the stack is updated once at the end
  // rather than per row.
  scrollView_->setLayoutSuspended(true);
  if (dspSet_)
    for (const auto& entry : dspSet_->GetElements()) {
      DSP::Element* element = entry.second.get();
      if (!element) continue;
      for (const auto& param : element->GetParamMap())
        makeParamRow(entry.first, param.first, param.second);
      // Either size is enough: an element whose extra bytes are currently empty still gets a row
      // when its default has some.
      if (element->GetExtraBytesSize() != 0 || element->GetDefaultExtraBytesSize() != 0)
        makeExtraBytesRow(entry.first);
    }
  scrollView_->setLayoutSuspended(false);
  scrollView_->update();

  // makeParamRow leaves the serialization and name texts empty; this fills them from the initial
  // values and colours the rows. The list reads those texts, so it has to be built afterwards.
  resetRows();
  rebuildAutomatableList();
  setBounds(getRect().left, getRect().top, 690, 510);
}

ParamPanel::~ParamPanel() = default;

// The box belongs to the row about to be pushed at this index. The callback captures the index and
// not a Row reference, because rows_ can reallocate while it grows.
SimpleComboBox* ParamPanel::makeCategoryBox(Window* rowWindow, unsigned index) {
  SimpleComboBox* box = new SimpleComboBox(getFrame(), rowWindow, String("Param %1 Preset Category ComboBox").Arg(index),
                                           String(), ComboBox::NoPopup);
  if (Native::HostWindow* host = box->getPopupHost()) box->setPopup(new SimpleComboBoxPopup(host, box));
  std::vector<String> items = categories_;
  items.push_back(String(kEmptyCategory));
  box->setItems(items);
  box->setBounds(570, 8, 105, 20);
  box->userSelected.connect(this, [this, index]() { onPresetCategoryChanged(index); });
  return box;
}

void ParamPanel::makeParamRow(const String& elementName, const String& paramName,
                              const DSP::ElementParamHandle& handle) {
  const int typeIndex = handle.which();
  const unsigned serialization = static_cast<unsigned>(DSP::GetHandleAttributes(handle).GetSerializeMode());
  // Taken before the push, so it is the position the row will have in rows_; the callbacks below
  // depend on that.
  const unsigned index = static_cast<unsigned>(rows_.size());
  Frame* frame = getFrame();
  Row row;
  row.window = new Window(frame, scrollView_, String("Param %1 Window").Arg(index));
  row.window->setBounds(0, 0, 680, 35);
  Window* w = row.window;
  row.elementID = makeText(frame, w, String("Param %1 Element ID Text").Arg(index), elementName, 0, 105);
  row.paramID = makeText(frame, w, String("Param %1 Param ID Text").Arg(index), paramName, 110, 105);
  row.type = makeText(frame, w, String("Param %1 Type Text").Arg(index), String(typeName(typeIndex)), 220, 65);
  row.serialization =
      new SimplePushButton(frame, w, String("Param %1 Serialization Type Button").Arg(index), String(), String());
  row.serialization->setBounds(290, 8, 60, 20);
  row.serialization->rightClickEnabled = true;
  row.order = makeText(frame, w, String("Param %1 Automation Order Text").Arg(index), String(), 390, 30);
  row.name = makeText(frame, w, String("Param %1 Automation Name Text").Arg(index), String(), 430, 130);
  // Shares its place with the name text; refreshRow shows it when a Session row has an empty name.
  row.notAutomatable = makeText(frame, w, String("Param %1 No Automation Text").Arg(index),
                                String("< not automatable >"), 430, 130);
  row.notAutomatable->setProperty<unsigned int>("Color", kNoCategory);
  row.category = makeCategoryBox(w, index);
  row.initialSerialization = serialization;

  // The handle's own element and name: a composite's map may hand out its child's parameters.
  const DSP::ElementDispatcher* element = DSP::GetHandleElement(handle);
  const String handleName = DSP::GetHandleName(handle);
  if (paramSet_)
    for (const DSP::HostParamEntry& entry : paramSet_->GetParams()) {
      // A handle without an element matches nothing, and the first matching entry wins.
      if (!element || !sameParam(entry, element, handleName, typeIndex)) continue;
      row.initialName = entry.hostName;
      // Numbers follow the order in which the rows are made, not the entry's position in the host
      // set: if the second and fifth rows match, they get 1 and 2.
      row.initialOrder = ++automatableCount_;
      row.initiallyAutomatable = true;
      row.order->setText(String("%1").Arg(row.initialOrder));
      break;
    }

  // Starts as a valid selection of "< empty >". An invalid value means something else: a category
  // name the metadata does not list.
  row.initialCategory = checked_value<unsigned>(categoryCount_);
  Preset::PresetMetadataBase* metadata = dspSet_ ? dspSet_->GetPresetMetadata() : nullptr;
  // Preset categories are looked up only for parameters with serialization index 0, the Session
  // ones; refreshRow hides the box for the others.
  if (serialization == 0 && metadata) {
    const Preset::PresetMetadataBase::OptionalCategory category = metadata->getParamCategory(elementName, paramName);
    if (category) {
      // A category outside the metadata's own list leaves the row without a selection.
      row.initialCategory = categoryIndexOf(*category);
    }
  }

  row.serialization->clicked.connect(this, [this, index]() { cycleSerializationType(index, true); });
  row.serialization->alternateClicked.connect(this, [this, index]() { cycleSerializationType(index, false); });
  row.order->doubleClicked.connect(this, [this, index]() { editAutomationOrder(index); });
  row.name->doubleClicked.connect(this, [this, index]() { editAutomationName(index); });
  row.order->setEnabled(true);
  row.name->setEnabled(true);
  rows_.push_back(row);
  scrollView_->insertChild(static_cast<unsigned>(scrollView_->getEntries().size()), w, Point(0, 0));
}

// Such a row has an element, a type and a category but no parameter ID, serialization, order or
// name widget. Code that walks rows_ therefore has to check extraBytes, or the pointer, before
// touching those.
void ParamPanel::makeExtraBytesRow(const String& elementName) {
  const unsigned index = static_cast<unsigned>(rows_.size());
  Frame* frame = getFrame();
  Row row;
  row.extraBytes = true;
  row.window = new Window(frame, scrollView_, String("ExtraBytes %1 Window").Arg(index));
  row.window->setBounds(0, 0, 680, 35);
  Window* w = row.window;
  row.elementID = makeText(frame, w, String("Param %1 Element ID Text").Arg(index), elementName, 0, 105);
  row.type = makeText(frame, w, String("Param %1 Type Text").Arg(index), String("ExtraBytes"), 220, 65);
  row.category = makeCategoryBox(w, index);
  row.initialCategory = checked_value<unsigned>(categoryCount_);
  Preset::PresetMetadataBase* metadata = dspSet_ ? dspSet_->GetPresetMetadata() : nullptr;
  if (metadata) {
    const Preset::PresetMetadataBase::OptionalCategory category = metadata->getElementCategory(elementName);
    if (category) row.initialCategory = categoryIndexOf(*category);
  }
  rows_.push_back(row);
  scrollView_->insertChild(static_cast<unsigned>(scrollView_->getEntries().size()), w, Point(0, 0));
}

checked_value<unsigned> ParamPanel::categoryIndexOf(const String& name) const {
  auto it = categoryIndex_.find(name);
  return it == categoryIndex_.end() ? checked_value<unsigned>() : checked_value<unsigned>(it->second);
}

// ---- Row state ------------------------------------------------------------------

unsigned ParamPanel::serializationIndex(unsigned row) const {
  const Row& r = rows_[row];
  if (!r.serialization) return 0;
  const String caption = r.serialization->getCaptionText();
  for (unsigned i = 0; i < 3; ++i)
    if (caption == kSerializationNames[i]) return i;
  return 2;
}

// The order number exists only as the widget's text, so callers check valid() before using the
// result.
checked_value<unsigned> ParamPanel::orderOf(unsigned row) const {
  const Row& r = rows_[row];
  if (!r.order) return checked_value<unsigned>();
  return r.order->getText().ToUInt(10);
}

void ParamPanel::setOrderText(unsigned row, const String& text) {
  if (rows_[row].order) rows_[row].order->setText(text);
}

// Decided by the caption and the name alone. The order is left out on purpose of this test, since
// applyAutomationChange compares the result before and after an edit to decide whether an order
// must be given or taken.
bool ParamPanel::isAutomatable(unsigned row) const {
  if (row >= rows_.size() || rows_[row].extraBytes) return false;
  const Row& r = rows_[row];
  return r.serialization->getCaptionText() == kSerializationNames[0] && !r.name->getText().IsEmpty();
}

void ParamPanel::resetRows() {
  for (unsigned i = 0; i < rows_.size(); ++i) {
    Row& r = rows_[i];
    if (r.extraBytes) continue;
    // A serialize mode above 2 has no name and gives an empty caption, since indexing the array
    // with it would read past its end.
    r.serialization->setCaptionText(r.initialSerialization <= 2 ? String(kSerializationNames[r.initialSerialization])
                                                                : String());
    r.order->setText(r.initiallyAutomatable ? String("%1").Arg(r.initialOrder) : String());
    r.name->setText(r.initialName);
  }
  // Extra bytes rows join in here, as the category is the one value they can have changed.
  for (unsigned i = 0; i < rows_.size(); ++i) {
    rows_[i].category->setSelection(rows_[i].initialCategory);
    refreshRow(i);
  }
}

void ParamPanel::onResetClicked() {
  resetRows();
  // Edits may have moved the count away from the initial state, so it is taken again from the
  // restored rows. This comes before the list is rebuilt, because the list runs from 1 to this
  // count.
  automatableCount_ = 0;
  for (const Row& r : rows_)
    if (r.initiallyAutomatable) ++automatableCount_;
  rebuildAutomatableList();
}

// The caller has to sample was before it changes the caption or the name; sampled afterwards, both
// sides would agree and no order would be given or taken.
void ParamPanel::applyAutomationChange(unsigned row, bool was) {
  const bool now = isAutomatable(row);
  if (was && !now) removeFromAutomation(row);
  if (!was && now) addToAutomation(row);
}

void ParamPanel::cycleSerializationType(unsigned row, bool forward) {
  if (row >= rows_.size() || rows_[row].extraBytes) return;
  const unsigned i = serializationIndex(row);
  const bool was = isAutomatable(row);
  // Stepping back adds 2 instead of subtracting 1, which keeps the unsigned index from wrapping:
  // from 0 forward gives 1, back gives 2.
  rows_[row].serialization->setCaptionText(String(kSerializationNames[forward ? (i + 1) % 3 : (i + 2) % 3]));
  applyAutomationChange(row, was);
  refreshRow(row);
  rebuildAutomatableList();
}

// A newly automatable row goes to the end: with four in the list it becomes number 5.
void ParamPanel::addToAutomation(unsigned row) {
  ++automatableCount_;
  setOrderText(row, String("%1").Arg(automatableCount_));
}

// Closes the gap the row leaves. With A1 B2 C3 D4, removing B clears its order, sets the count to
// 3 and turns C into 2 and D into 3. The row itself is not refreshed here; the caller does that.
void ParamPanel::removeFromAutomation(unsigned row) {
  const checked_value<unsigned> o = orderOf(row);
  // Without this check a count of 0 would wrap around, and a row without an order would have no
  // gap to close.
  if (automatableCount_ == 0 || !o.valid()) return;
  --automatableCount_;
  setOrderText(row, String());
  for (unsigned i = 0; i < rows_.size(); ++i) {
    if (i == row || rows_[i].extraBytes) continue;
    const checked_value<unsigned> m = orderOf(i);
    if (!m.valid() || m.get() <= o.get()) continue;
    setOrderText(i, String("%1").Arg(m.get() - 1));
    refreshRow(i);
  }
}

// Expects n between 1 and the count, and shifts the rows between the old and the new place by one.
// With A1 B2 C3 D4, moving D to 2 makes B 3 and C 4; moving A to 3 instead makes B 1 and C 2. When
// n equals the old order no other row matches.
void ParamPanel::moveAutomationOrder(unsigned row, unsigned n) {
  const checked_value<unsigned> current = orderOf(row);
  if (!current.valid()) return;
  // Kept aside for the whole loop; the moved row is skipped there and gets its new number last.
  const unsigned o = current.get();
  for (unsigned i = 0; i < rows_.size(); ++i) {
    if (i == row || rows_[i].extraBytes) continue;
    const checked_value<unsigned> m = orderOf(i);
    if (!m.valid()) continue;
    if (n < o && m.get() >= n && m.get() + 1 <= o) {
      setOrderText(i, String("%1").Arg(m.get() + 1));
      refreshRow(i);
    } else if (n >= o && m.get() >= o + 1 && m.get() <= n) {
      setOrderText(i, String("%1").Arg(m.get() - 1));
      refreshRow(i);
    }
  }
  setOrderText(row, String("%1").Arg(n));
  refreshRow(row);
}

void ParamPanel::editAutomationOrder(unsigned row) {
  // A row without an order is not part of the list and cannot be moved within it.
  if (row >= rows_.size() || rows_[row].extraBytes || !orderOf(row).valid() || !dialogs_.editInline) return;
  MultiText* text = rows_[row].order;
  Native::InlineEditRequest request;
  request.frame = getFrame();
  const Rect r = text->getFrameRect();
  request.centre = Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  request.width = checked_value<int>(40);
  request.text = text->getText();
  // False leaves the row untouched.
  if (!dialogs_.editInline(request)) return;
  const checked_value<int> d = request.text.ToInt(10);
  if (!d.valid()) return;
  const unsigned entered = static_cast<unsigned>(d.get());
  // Clamps to the list: with 12 automatable rows, 0 becomes 1 and 40 becomes 12. A negative entry
  // turns into a huge unsigned number in the cast and so also ends at 12.
  const unsigned n = entered == 0 ? 1u : std::min(entered, automatableCount_);
  moveAutomationOrder(row, n);
  setOrderText(row, String("%1").Arg(n));
  rebuildAutomatableList();
}

void ParamPanel::editAutomationName(unsigned row) {
  if (row >= rows_.size() || rows_[row].extraBytes || !dialogs_.editInline) return;
  MultiText* text = rows_[row].name;
  Native::InlineEditRequest request;
  request.frame = getFrame();
  const Rect r = text->getFrameRect();
  request.centre = Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  request.width = checked_value<int>(200);
  request.text = text->getText();
  if (!dialogs_.editInline(request)) return;
  // The name decides automatability too: clearing it on a Session row takes the row out of the
  // list and closes the gap, and filling an empty one appends the row at the end.
  const bool was = isAutomatable(row);
  text->setText(withoutColumnBreaks(request.text));
  applyAutomationChange(row, was);
  refreshRow(row);
  rebuildAutomatableList();
}

void ParamPanel::onPresetCategoryChanged(unsigned row) {
  if (row < rows_.size()) refreshRow(row);
}

void ParamPanel::rebuildAutomatableList() {
  listBox_->clear();
  // Rows are stored by parameter, not by order, so the map sorts them first. Two rows with the
  // same number would leave one entry, the later row's.
  std::map<unsigned, String> byOrder;
  for (unsigned i = 0; i < rows_.size(); ++i) {
    if (!isAutomatable(i)) continue;
    const checked_value<unsigned> o = orderOf(i);
    if (o.valid()) byOrder[o.get()] = rows_[i].name->getText();
  }
  // A number without a row is skipped, and a number above automatableCount_ would not be listed.
  for (unsigned k = 1; k <= automatableCount_; ++k) {
    auto it = byOrder.find(k);
    if (it != byOrder.end()) listBox_->addItem(String("%1  %2").Arg(k).Arg(it->second));
  }
}

// Compares the widgets with the initial values, colours what differs, shows or hides the
// automation cells and stores the row's share of the difference total. Anything that changes a
// row's text or selection has to call it afterwards, or the colours and the total go stale.
void ParamPanel::refreshRow(unsigned row) {
  Row& r = rows_[row];
  const checked_value<unsigned int>& selection = r.category->getSelection();
  // Two invalid selections count as equal, so a row whose category the metadata does not list
  // starts out unchanged.
  const bool categoryUnchanged = selection.valid() == r.initialCategory.valid() &&
                                 (!selection.valid() || selection.get() == r.initialCategory.get());
  r.category->setBorderColor(categoryUnchanged ? kUnchangedFrame : kChanged);
  r.category->setProperty<unsigned int>("Color", selection.valid() && selection.get() != categoryCount_
                                                     ? kCategorySet
                                                     : kNoCategory);
  if (r.extraBytes) {
    r.differenceCount = categoryUnchanged ? 0 : 1;
    updateDifferenceCount();
    return;
  }
  const unsigned i = serializationIndex(row);
  const unsigned d = r.initialSerialization;
  const checked_value<unsigned> order = orderOf(row);
  // The order number is compared only when the row has both a name and an order; two rows outside
  // the automation agree whatever initialOrder holds.
  const bool automatable = !r.name->getText().IsEmpty() && order.valid();
  const bool orderUnchanged =
      automatable == r.initiallyAutomatable && (!automatable || order.get() == r.initialOrder);
  const bool nameUnchanged = r.name->getText() == r.initialName;
  r.serialization->setProperty<unsigned int>("Color", i == d ? kUnchangedFrame : kChanged);
  r.name->setProperty<unsigned int>("Color", nameUnchanged ? kUnchangedText : kChanged);
  r.order->setProperty<unsigned int>("Color", orderUnchanged ? kUnchangedText : kChanged);
  // Outside Session the order, name and category are hidden, so their changes are not counted:
  // switching a renamed row to "Config File" counts 1, for the serialization alone. A Session row
  // that was only renamed and moved counts 2.
  if (i != 0) {
    r.order->hide();
    r.name->hide();
    r.notAutomatable->hide();
    r.category->hide();
    r.differenceCount = i != d ? 1 : 0;
  } else {
    r.order->show();
    r.name->show();
    r.notAutomatable->setVisible(r.name->getText().IsEmpty());
    r.category->show();
    r.differenceCount = (i != d ? 1 : 0) + (orderUnchanged ? 0 : 1) + (nameUnchanged ? 0 : 1) +
                        (categoryUnchanged ? 0 : 1);
  }
  // The total is summed over all rows again, so a row's new count simply replaces its old one.
  updateDifferenceCount();
}

unsigned ParamPanel::getDifferenceTotal() const {
  unsigned sum = 0;
  for (const Row& r : rows_) sum += r.differenceCount;
  return sum;
}

void ParamPanel::updateDifferenceCount() {
  const unsigned sum = getDifferenceTotal();
  // No text at 0, then "1 difference", "2 differences" and so on.
  differenceText_->setText(sum == 0 ? String()
                                    : String("%1 difference%2").Arg(sum).Arg(sum == 1 ? String() : String("s")));
}

// ---- Export -----------------------------------------------------------------------

String ParamPanel::makeExportText() const {
  // One line per row with seven columns: element, parameter ID, type, serialization index, order,
  // name and category. Empty values still get their tab, so the columns stay in place for extra
  // bytes rows and for rows that are not automatable.
  std::string text;
  for (unsigned i = 0; i < rows_.size(); ++i) {
    const Row& r = rows_[i];
    const unsigned serialization = r.extraBytes ? 0 : serializationIndex(i);
    // Values hidden in the panel are left out here as well: a "Config File" row exports 1 with
    // empty order, name and category, even if its name widget still holds text.
    const String name = !r.extraBytes && serialization == 0 ? r.name->getText() : String();
    // An order means nothing without a name, so both are written or neither is.
    const String order = name.IsEmpty() ? String() : r.order->getText();
    const checked_value<unsigned int>& selection = r.category->getSelection();
    const String category = serialization == 0 && selection.valid() && selection.get() != categoryCount_
                                ? r.category->getSelectedText()
                                : String();
    text += r.elementID->getText().StdString();
    text += '\t';
    if (r.paramID) text += r.paramID->getText().StdString();
    text += '\t';
    text += r.type->getText().StdString();
    text += '\t';
    text += std::to_string(serialization);
    text += '\t';
    text += order.StdString();
    text += '\t';
    text += name.StdString();
    text += '\t';
    text += category.StdString();
    text += '\n';
  }
  return String(text.c_str());
}

bool ParamPanel::writeExportFile(const Util::FilePath& path, const String& text) {
  return Util::SafeFileWrite::WriteText(path, text.StdString());
}

void ParamPanel::exportToFile() {
  // Covers the preference lookup and the dialogs as well as the writing, so a std::exception from
  // any of them ends in a message instead of leaving the click handler.
  try {
    const String folder = preferences_ ? preferences_->GetString(String("LastFolder"), String()) : String();
    if (!dialogs_.runSavePanel) return;
    Util::FilePath path =
        dialogs_.runSavePanel(Util::FolderPath(folder), String("*%1").Arg(kExtension), String("Select an output file"));
    // An empty path means that no file was chosen.
    if (path.GetPathString().IsEmpty()) return;
    // The save panel asks before it replaces the file it returns; only a
    // name that gets its extension here can hit a file the panel did not ask
    // about.
    const bool extended = !path.GetPathString().EndsWith(String(kExtension), false);
    // Typing "list" yields "list.paramsettings", and that is the name the check below looks for.
    if (extended) path = Util::FilePath(path.GetPathString() + String(kExtension));
    if (extended && Util::File(path).Exists()) {
      const String question =
          String("The file %1 already exists, are you sure you want to overwrite it?").Arg(path.GetFileName());
      // Without a way to ask, an existing file is kept.
      if (!dialogs_.askYesNo || !dialogs_.askYesNo(String("Confirm Overwrite"), question)) return;
    }
    if (!writeExportFile(path, makeExportText()) && dialogs_.showError)
      dialogs_.showError(String("Export Failed"),
                         String("The file %1 could not be written.").Arg(path.GetPathString()));
  } catch (const std::exception&) {
    if (dialogs_.showError) dialogs_.showError(String("Export Failed"), String("The parameter list could not be written."));
  }
}

// ---- Drawing and layout -------------------------------------------------------------

void ParamPanel::draw(DrawContext& dc) {
  const int W = getWidth(), H = getHeight();
  const unsigned char alpha = getEffectiveAlpha();
  // The background and lines go first, since Window::draw comes last and has to paint over them.
  dc.fillRect(Rect(0, W - 1, 0, H - 1), 1, 0xff9090ffu, alpha);
  Canvas* canvas = getCanvas();
  if (Font* font = canvas ? canvas->getFont() : nullptr) {
    // Each x is the row cell's x plus the scroll view's left edge of 5: the order cell at 390 has
    // its heading at 395. The last one, 700, is the list's left edge. Moving a column means
    // changing both places.
    static const struct {
      int x;
      const char* text;
    } headings[] = {{5, "Element ID"},      {115, "Param ID"},        {225, "Type"},
                    {295, "Serialization"}, {395, "Order"},           {435, "Automation Name"},
                    {575, "Preset Category"}, {700, "Automatable Params"}};
    for (const auto& h : headings) dc.drawText(font, Point(h.x, 5), String(h.text), 0xff000000u, alpha);
  }
  dc.drawLine(Point(0, 25), Point(W, 25), 0xff000000u, false, alpha);
  // Separates the type column, whose cells end at 5 + 220 + 65 = 290, from the serialization
  // column.
  dc.drawLine(Point(290, 26), Point(290, H - 40), 0xff000000u, false, alpha);
  dc.drawLine(Point(0, H - 40), Point(W, H - 40), 0xff000000u, false, alpha);
  Window::draw(dc);
}

// Works from left to right, placing each child by the right edge of the one before, so the order
// of the calls matters.
void ParamPanel::layoutChildren() {
  const int W = getWidth(), H = getHeight();
  scrollView_->setBounds(5, 30, 690, H - 70);
  const int right = scrollView_->getRect().right;
  // At the panel's own width of 690 the list lies past its right edge: it
  // gets no width there rather than a negative one.
  listBox_->setBounds(right + 6, 30, std::max(0, W - 1 - right - 5), H - 70);
  const int bh = resetButton_->getHeight();
  resetButton_->setBounds(10, H - bh - 10, resetButton_->getWidth(), bh);
  // With the reset button at 10 and 80 wide, its inclusive right edge is 89; the export button
  // then starts at 110, which leaves 20 pixels between them.
  exportButton_->setBounds(resetButton_->getRect().right + 21, H - exportButton_->getHeight() - 10,
                           exportButton_->getWidth(), exportButton_->getHeight());
  differenceText_->setBounds(exportButton_->getRect().right + 31, H - differenceText_->getHeight() - 15,
                             differenceText_->getWidth(), differenceText_->getHeight());
  Window::layoutChildren();
}

}  // namespace UI
