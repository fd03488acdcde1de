/*
 * Keeps a list of texts with optional numbers and a selection that may be empty, and shows the
 * list in a separate host window on demand. A press or key opens the list; the row picked there
 * comes back through rowChosen to selectByUser, which sets the selection, writes the parameter if
 * the box is driven by one, and emits the user signals. Parameter changes take the shorter path
 * through setValue and emit no user signals. With no selection, the box shows its free text
 * instead. Box and list share the open position and the moved flag, which decide whether pointer
 * motion counts as a drag.
 */
#include "ui/widgets/ComboBox.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/cocoa/HostWindow.h"
#include "ui/cocoa/PlatformSupport.h"
#include "ui/core/Canvas.h"
#include "ui/core/CreationHooks.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/ScreenPlacement.h"
#include "ui/core/ScrollBar.h"
#include "ui/core/ScrollView.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const char* const kBorderColor = "Border Color";
const char* const kLabelText = "Label Text";
const float kDragThreshold = 3.0f;

float distanceBetween(const Point& a, const Point& b) {
  const float dx = static_cast<float>(a.x - b.x), dy = static_cast<float>(a.y - b.y);
  return std::sqrt(dx * dx + dy * dy);
}

// Rect edges are inclusive here, so a rect whose right is less than its left, such as the default
// edit area, contains no point.
bool inside(const Rect& r, const Point& p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// Narrowing to float matters to the callers, which compare with ==: a typed "0.1" and an item's
// "0.1" go through the same rounding and so compare equal. Text that does not parse gives an empty
// value, not 0.
checked_value<float> readNumber(const String& text) {
  const checked_value<double> d = text.ToDouble();
  if (!d.valid()) return checked_value<float>();
  return checked_value<float>(static_cast<float>(d.get()));
}

// Cut to the display's size, then moved inside it.
Rect fitToDisplay(Rect r, const Rect& d) {
  if (d.isEmpty()) return r;
  // The size is cut before the position is corrected, so one shift per axis is enough. On a
  // display spanning 0 to 99, a rect from 90 to 129 is 40 wide, moves by -30 and ends at 60 to 99.
  if (r.width() > d.width()) r.right = r.left + d.width() - 1;
  if (r.height() > d.height()) r.bottom = r.top + d.height() - 1;
  if (r.left < d.left)
    r = r.offset(d.left - r.left, 0);
  else if (r.right > d.right)
    r = r.offset(d.right - r.right, 0);
  if (r.top < d.top)
    r = r.offset(0, d.top - r.top);
  else if (r.bottom > d.bottom)
    r = r.offset(0, d.bottom - r.bottom);
  return r;
}

}  // namespace

// The list is made by the canvas's creation hooks, so an application can supply its own kind.
// Without a canvas or hooks the result is null, and the box then works without a list.
ComboBoxPopup* createComboBoxPopup(Canvas* canvas, Native::HostWindow* host, ComboBox* comboBox) {
  CreationHooks* hooks = canvas ? canvas->getCreationHooks() : nullptr;
  return hooks ? hooks->createComboBoxPopup(host, comboBox) : nullptr;
}

// ---- Construction ---------------------------------------------------------------------

ComboBox::ComboBox(Frame* frame, Window* parent, String name, const String& label, Controller::EnumParam* param,
                   const checked_value<unsigned int>& color, PopupCreation popup)
    : Window(frame, parent, std::move(name)), ParamView<unsigned int>(this, param) {
  // A null parameter is allowed and leaves a plain box whose items the caller adds.
  m_bParamDriven = param != nullptr;
  commonInit(label, color, popup, Yes);
}

ComboBox::ComboBox(Frame* frame, Window* parent, String name, const String& label, const String& keyPath,
                   const checked_value<unsigned int>& color, PopupCreation popup)
    : Window(frame, parent, std::move(name)), ParamView<unsigned int>(this, keyPath) {
  m_bParamDriven = true;
  commonInit(label, color, popup, Yes);
}

// The init argument lets a derived class put off reading the parameter: with anything but Yes,
// commonInit neither fills the items nor takes over the value, and the derived class has to do so
// itself.
ComboBox::ComboBox(Frame* frame, Window* parent, String name, Does_initDerivedParamView init, const String& label,
                   Controller::EnumParam* param)
    : Window(frame, parent, std::move(name)), ParamView<unsigned int>(this, param) {
  m_bParamDriven = param != nullptr;
  commonInit(label, checked_value<unsigned int>(), CreatePopup, init);
}

ComboBox::ComboBox(Frame* frame, Window* parent, String name, Does_initDerivedParamView init, const String& label,
                   const String& keyPath)
    : Window(frame, parent, std::move(name)), ParamView<unsigned int>(this, keyPath) {
  m_bParamDriven = true;
  commonInit(label, checked_value<unsigned int>(), CreatePopup, init);
}

ComboBox::~ComboBox() {
  // The timer is registered with the frame under this window's name as target, so it has to go
  // before the box does.
  if (m_cursorTimer.valid() && m_pFrame) m_pFrame->removeTimer(m_cursorTimer.get());
  // Both point to windows living in the host's frame. They are cleared before the host is
  // released, so that code running during its teardown finds null here.
  m_pPopup = nullptr;
  m_pPopupScrollView = nullptr;
  m_pPopupHost.reset();
}

void ComboBox::commonInit(const String& label, const checked_value<unsigned int>& color, PopupCreation popup,
                          Does_initDerivedParamView init) {
  addStyleClass("ComboBox");
  if (!label.IsEmpty()) {
    // The label is optional at this point; setLabelText creates it later if a text arrives.
    makeLabel(label);
    m_pLabel->setToolTipOwner(this);
  }
  if (findProperty("Color")) setProperty<unsigned int>("Color", 0xFFFFFFFFu);
  // The member gets its value before the property is added with it, and the handler below falls
  // back to the current colour if the property cannot be read.
  m_uBorderColor = color.value_or(0xFF888888u);
  addStyledProperty<unsigned int>(kBorderColor, Util::PropertyTypeName::Color(), m_uBorderColor);
  getPropertyChangedSignal(kBorderColor).connect(this, [this]() {
    m_uBorderColor = getProperty<unsigned int>(kBorderColor).value_or(m_uBorderColor);
    invalidate();
  });
  addStyledProperty<String>(kLabelText, Util::PropertyTypeName::StringType(), label);
  getPropertyChangedSignal(kLabelText).connect(
      this, [this]() { setLabelText(getProperty<String>(kLabelText).value_or(String(""))); });
  if (m_bParamDriven && init == Yes) {
    // populateFromParam first selects the default's row. onParamChanged then moves the selection
    // to the parameter's present value, so the order of these two calls matters.
    m_defaultValue = getParam()->getDefault();
    populateFromParam();
    onParamChanged(getParam()->get());
  }
  createPopupMachinery(color, popup);
  setBounds(m_rect.left, m_rect.top, 100, 20);
  // An Alt press emits optionClicked, which is how it resets the box to its default.
  optionClicked.connect(this, [this]() { resetToDefault(); });
}

// The label is created under the box's parent, not under the box. That is why layoutChildren
// places it in the parent's coordinates, and why onShow and onHide have to pass visibility on to
// it.
void ComboBox::makeLabel(const String& text) {
  m_pLabel = new Text(m_pFrame, m_pParent, String("%1 Label Text").Arg(getName()), text, checked_value<unsigned int>(),
                      LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                      checked_value<String>(), true);
  // The label can be destroyed independently of the box; the other methods test m_pLabel for null
  // and rely on this reset.
  m_pLabel->getDestroyingSignal().connect(this, [this]() { m_pLabel = nullptr; });
}

// Builds the host window, a scroll view in its frame and, if asked, the list inside that view. If
// no host can be created, all three pointers stay null and showPopup returns without doing
// anything.
void ComboBox::createPopupMachinery(const checked_value<unsigned int>& color, PopupCreation popup) {
  m_pPopup = nullptr;
  m_pPopupScrollView = nullptr;
  m_pPopupHost.reset(Native::createHostWindow(getCanvas(), "ComboBox Popup Host Window"));
  if (!m_pPopupHost) return;
  Frame* hostFrame = m_pPopupHost->getFrame();
  m_pPopupScrollView =
      new ScrollView(hostFrame, nullptr, "Popup Scroll View", ScrollView::Free, ScrollView::Never, ScrollView::Automatic);
  m_pPopupScrollView->setBorderColor(color);
  // Only a starting size; showPopup sets the real one from the list each time it opens.
  m_pPopupScrollView->setFixedSize(30, 30);
  if (popup == CreatePopup) {
    ComboBoxPopup* list = createComboBoxPopup(getCanvas(), m_pPopupHost.get(), this);
    if (list) setPopup(list);
  }
}

// ---- Items ---------------------------------------------------------------------------

void ComboBox::addItem(const String& text, const checked_value<float>& value) {
  // m_items and m_itemValues run in parallel, with one value slot per text. An item without a
  // number still gets an empty slot, so that an index means the same item in both.
  if (!itemListsAgree()) return;
  m_items.push_back(text);
  m_itemValues.push_back(value);
}

void ComboBox::insertItem(unsigned int index, const String& text, const checked_value<float>& value) {
  if (!itemListsAgree() || index > m_items.size()) return;
  m_items.insert(m_items.begin() + index, text);
  m_itemValues.insert(m_itemValues.begin() + index, value);
  // The selection follows its item: with row 2 selected, an insertion at row 1 makes it row 3. The
  // parameter is not written, as the box only renumbers its rows.
  if (m_selection.valid() && m_selection.get() >= index) m_selection = m_selection.get() + 1;
}

void ComboBox::setItem(unsigned int index, const String& text, const checked_value<float>& value) {
  if (!itemListsAgree() || index >= m_items.size()) return;
  m_items[index] = text;
  m_itemValues[index] = value;
  if (m_selection.valid() && m_selection.get() == index) invalidate();
}

void ComboBox::removeItem(unsigned int index) {
  if (!itemListsAgree() || index >= m_items.size()) return;
  m_items.erase(m_items.begin() + index);
  m_itemValues.erase(m_itemValues.begin() + index);
  if (!m_selection.valid()) return;
  // Removing the selected item leaves no selection, so the free text shows again. Removing an
  // earlier one moves the index down by one; a later one does not affect it.
  if (m_selection.get() == index) {
    m_selection = checked_value<unsigned int>();
    invalidate();
  } else if (m_selection.get() > index) {
    m_selection = m_selection.get() - 1;
  }
}

void ComboBox::clearItems() {
  m_items.clear();
  m_itemValues.clear();
  m_selection = checked_value<unsigned int>();
  m_freeText = String("");
  invalidate();
}

void ComboBox::setItems(const std::vector<String>& items) {
  m_items = items;
  m_itemValues.assign(items.size(), checked_value<float>());
  // The free text is kept here, unlike in clearItems, and becomes visible because the selection is
  // dropped.
  m_selection = checked_value<unsigned int>();
  invalidate();
}

void ComboBox::setItemColors(const std::vector<unsigned int>& colors) {
  // Colours are matched to items by index, so a list of another length is ignored and the former
  // colours stay.
  if (colors.size() == m_items.size()) m_itemColors = colors;
}

String ComboBox::getSelectedText() const {
  if (!m_selection.valid()) return m_freeText;
  return m_selection.get() < m_items.size() ? m_items[m_selection.get()] : String("");
}

void ComboBox::setFreeText(const String& text) {
  if (text == m_freeText) return;
  m_freeText = text;
  // The free text is on show only while nothing is selected; otherwise storing it needs no
  // repaint.
  if (!m_selection.valid()) invalidate();
}

// ---- Selection --------------------------------------------------------------------------

void ComboBox::setSelection(checked_value<unsigned int> s) {
  if (!s.valid() && !m_selection.valid()) return;
  if (s.valid() && m_selection.valid() && s.get() == m_selection.get()) return;
  if (!s.valid()) {
    m_selection = checked_value<unsigned int>();
    invalidate();
    return;
  }
  if (s.get() >= m_items.size()) return;
  // Stored before the parameter is written: if the parameter reports the change back through
  // onParamChanged, the comparison above finds the same row and the loop ends there.
  m_selection = s;
  // Rows count from 0 and parameter values from the range's minimum. With a range of 2 to 5, row 1
  // writes the value 3.
  if (m_bParamDriven) getParam()->setInOneGesture(getParam()->getRange().min + s.get());
  invalidate();
}

void ComboBox::setValue(unsigned int v) {
  if (!m_bParamDriven) return;
  const value_range<unsigned int> range = getParam()->getRange();
  if (range.min > range.max) return;
  // A value below the minimum wraps round to a huge unsigned index, which setSelection rejects as
  // past the end. With a range of 2 to 5, the value 1 becomes 4294967295 and changes nothing.
  setSelection(checked_value<unsigned int>(v - range.min));
}

void ComboBox::onParamChanged(unsigned int v) { setValue(v); }

// Replaces the items with one per parameter value and selects the default's row. The selection is
// assigned directly, not through setSelection, so filling the list does not write the parameter.
void ComboBox::populateFromParam() {
  Controller::EnumParam* param = getParam();
  const value_range<unsigned int> range = param->getRange();
  if (range.min > range.max) return;
  m_bParamDriven = true;
  if (!m_defaultValue.valid()) m_defaultValue = param->getDefault();
  clearItems();
  for (unsigned int v = range.min;; ++v) {
    addItem(param->getItemName(v));
    // The end test comes after the item is added and before the increment, so the maximum is
    // included and a range ending at the largest unsigned value does not wrap into an endless
    // loop.
    if (v == range.max) break;
  }
  m_selection = checked_value<unsigned int>(param->getDefault() - range.min);
}

// The path for choices made by the user: the selection changes first, so that handlers already see
// the new row, then the three signals go out. They are emitted even if the row was selected
// before.
void ComboBox::selectByUser(unsigned int index) {
  if (m_bSelecting) return;
  setSelection(checked_value<unsigned int>(index));
  // While handlers run, a nested call returns at once, and closePopup reads the same flag to leave
  // the focus alone. The flag is cleared on an exception too, or the box would ignore every later
  // choice.
  m_bSelecting = true;
  try {
    userSelected();
    userSelectedIndex(index);
    userChanged();
  } catch (...) {
    m_bSelecting = false;
    throw;
  }
  m_bSelecting = false;
  // The undo step is reported after the flag is cleared. The selection is read and checked again
  // because a handler may have changed it or the items. A prefix "Mode" and an item "Fast" give
  // "Mode: Fast"; an empty prefix reports nothing.
  const String prefix = getProperty<String>("UndoPrefix").value_or(String(""));
  if (!prefix.IsEmpty() && m_selection.valid() && m_selection.get() < m_items.size())
    getUndoStepSignal()(String("%1: %2").Arg(prefix).Arg(m_items[m_selection.get()]));
}

void ComboBox::resetToDefault() {
  if (!m_defaultValue.valid()) return;
  // The default is held as a parameter value and turned into a row here. The reset goes through
  // selectByUser, so it notifies like a choice from the list.
  const unsigned int d = m_defaultValue.get() - getParam()->getRange().min;
  if (m_selection.valid() && m_selection.get() == d) return;
  if (d < m_items.size()) selectByUser(d);
}

bool ComboBox::selectItemContaining(const String& pattern) {
  const String lowered = pattern.ToLower();
  // The first match in list order wins, and it is treated as a user choice with all its signals.
  for (unsigned int i = 0; i < m_items.size(); ++i) {
    if (!m_items[i].Find(lowered, 0, false).valid()) continue;
    selectByUser(i);
    return true;
  }
  return false;
}

void ComboBox::accessibilityPress() {
  if (m_pPopup && m_pPopup->isShown()) return;
  // Takes the same path as the key that opens the list, so an empty box does nothing.
  onKeyDown(KEY_NUMPAD_ENTER, 0, false);
}

// Moves one row and wraps at both ends: with three items, going back from row 0 gives (0 + 3 - 1)
// % 3 = 2. Adding n before subtracting keeps the unsigned value from going below zero. Without a
// selection either direction picks row 0, and a single selected item is not chosen again.
void ComboBox::step(bool forward) {
  const unsigned int n = static_cast<unsigned int>(m_items.size());
  if (n == 0) return;
  unsigned int next = 0;
  if (m_selection.valid()) {
    const unsigned int s = m_selection.get();
    next = forward ? (s + 1) % n : (s + n - 1) % n;
    if (next == s) return;
  }
  selectByUser(next);
}

// ---- Label --------------------------------------------------------------------------------

void ComboBox::setLabelText(const String& text) {
  if (!m_pLabel) makeLabel(text);
  m_pLabel->setText(text);
  layoutChildren();
}

String ComboBox::getLabelText() const { return m_pLabel ? m_pLabel->getText() : String(""); }

int ComboBox::getLabelWidth() const { return m_pLabel ? m_pLabel->getWidth() : 0; }

void ComboBox::setLabelGap(int gap) {
  m_nLabelGap = gap;
  layoutChildren();
}

void ComboBox::setHideTextWhenDisabled(bool hide) {
  if (hide == m_bHideTextWhenDisabled) return;
  m_bHideTextWhenDisabled = hide;
  if (!isEnabled()) invalidate();
}

void ComboBox::layoutChildren() {
  if (!m_pLabel) return;
  const int lw = m_pLabel->getWidth(), lh = m_pLabel->getHeight();
  const int H = m_rect.bottom - m_rect.top + 1;
  int x, y;
  if (labelAbove) {
    x = m_rect.left + labelOffset.x;
    y = m_rect.top - lh - 3 + labelOffset.y;
  } else {
    x = m_rect.left - m_nLabelGap - lw + labelOffset.x;
    // The + 1 rounds an odd remainder up: a box 20 high and a label 13 high give 8 / 2 = 4 rather
    // than 3.
    y = m_rect.top + (H + 1 - lh) / 2 + labelOffset.y;
  }
  m_pLabel->setBounds(x, y, lw, lh);
}

void ComboBox::onShow() {
  if (m_pLabel) m_pLabel->show();
}

void ComboBox::onHide() {
  if (m_pLabel) m_pLabel->hide();
}

// ---- Slots ---------------------------------------------------------------------------------

void ComboBox::setLookFlags(bool, bool) {}
void ComboBox::setBorderColor(unsigned int color) { setProperty<unsigned int>(kBorderColor, color); }

void ComboBox::setFont(const checked_value<unsigned int>& font) {
  // Two empty values count as equal, and get() is reached only when both are valid.
  const bool equal = font.valid() == m_font.valid() && (!font.valid() || font.get() == m_font.get());
  if (equal) return;
  m_font = font;
  invalidate();
}

Font* ComboBox::getTextFont() const {
  Canvas* canvas = getCanvas();
  return canvas ? canvas->getFont(m_font, false) : nullptr;
}

// Width of the widest item plus a margin on either side; 0 without items or without a font. Colour
// swatches and the scroll bar are counted in the list's preferred size, not here.
int ComboBox::getItemsWidth() {
  Font* font = getTextFont();
  if (m_items.empty() || !font) return 0;
  int widest = 0;
  for (const String& item : m_items) widest = std::max(widest, item.IsEmpty() ? 0 : font->getTextWidth(item));
  return widest + 2 * textMargin;
}

int ComboBox::getFittingWidth() { return 0; }

void ComboBox::setParam(Controller::EnumParam* param) {
  // Set before the base class takes the parameter, because setValue ignores values while the box
  // is not parameter-driven. The items are not refilled here; that is populateFromParam's work.
  m_bParamDriven = param != nullptr;
  ParamView<unsigned int>::setParam(param);
}

Controller::Param<unsigned int>* ComboBox::getParamBase() { return ParamView<unsigned int>::getParamBase(); }
Controller::EnumParam* ComboBox::getParam() { return ParamView<unsigned int>::getParam(); }
void ComboBox::onBeforePopupShown() {}
void ComboBox::onPopupClosing() {}
bool ComboBox::upDownOpensPopup() { return false; }
bool ComboBox::leftRightOpensPopup() { return false; }
// A longer list keeps its full height inside the scroll view, which is cut to this height and
// scrolls.
int ComboBox::getMaxPopupHeight() { return 150; }
// Empty by default, so no press lands in it. A derived class that wants editing by click has to
// return a real area.
Rect ComboBox::getEditArea() { return Rect(0, -1, 0, -1); }

String ComboBox::getTypeName() { return String("ComboBox"); }
String ComboBox::getAccessibilityText() { return String(""); }
bool ComboBox::isAccessibilityIgnored() { return false; }

// ---- Drawing ----------------------------------------------------------------------------------

void ComboBox::draw(DrawContext& dc) {
  dc.fillRect(getLocalRect(), 0, m_uBorderColor, static_cast<unsigned char>(m_uBorderColor >> 24));
  String text;
  if (m_selection.valid()) {
    // A selection past the end draws the background without any text.
    if (m_selection.get() >= m_items.size()) return;
    text = m_items[m_selection.get()];
  } else {
    text = m_freeText;
  }
  Font* font = getTextFont();
  if (!font || text.IsEmpty()) return;
  const int height = m_rect.bottom - m_rect.top + 1;
  dc.drawText(font, Point(textMargin, (height - font->getLineHeight()) / 2), text, getColor(), getEffectiveAlpha());
}

// ---- Keys and mouse ----------------------------------------------------------------------------

bool ComboBox::onKeyDown(unsigned key, unsigned, bool) {
  const bool upDown = key == KEY_UP || key == KEY_DOWN;
  const bool leftRight = key == KEY_LEFT || key == KEY_RIGHT;
  // The arrow keys open the list only where a derived class asks for it; otherwise they fall
  // through to step and change the selection directly.
  if (key == KEY_NUMPAD_ENTER || (upDown && upDownOpensPopup()) || (leftRight && leftRightOpensPopup())) {
    // The mouse position is turned into box coordinates because the list later compares the
    // pointer with it to detect movement.
    if (!m_items.empty() && m_pFrame) showPopup(m_pFrame->getMousePosition() - m_posAbsolute, false);
    return true;
  }
  if (key == KEY_LEFT || key == KEY_UP) {
    step(false);
    return true;
  }
  if (key == KEY_RIGHT || key == KEY_DOWN) {
    step(true);
    return true;
  }
  return false;
}

bool ComboBox::holdsCapture() const { return m_pFrame && m_pFrame->getCaptureWindow() == this; }

// Handled in order: Alt resets, a press in the edit area starts editing, and a press on a box that
// is not editable closes an open list. Otherwise the list opens and the box captures the mouse, so
// that press, drag and release can choose a row.
bool ComboBox::onMouseLeftPress(const Point& pt, unsigned) {
  if (m_pFrame) m_pFrame->setFocus(this);
  if (isAltKeyDown()) {
    optionClicked();
    return true;
  }
  const bool editHere = m_bEditable && inside(getEditArea(), pt);
  if (editHere) {
    editFromPress();
    return true;
  }
  if (!m_bEditable) {
    if (m_pPopup && m_pPopup->isShown()) {
      m_pPopup->closePopup();
      return true;
    }
    // Pressing the box can take key status from the list's window, which closes the list before
    // this runs. The pending close marks that case; without this test the same press would open
    // the list again.
    if (m_pPopupHost && m_pPopupHost->isClosePending()) return true;
  }
  if (!m_items.empty()) showPopup(pt, true);
  return true;
}

// Goes from box to screen coordinates, then into the host's frame and the list. With the box at
// (10, 20), its frame at (100, 100), the host at (110, 141) and the list at (0, 0), the point (5,
// 30) is (115, 150) on screen and (5, 9) in the list.
Point ComboBox::boxToPopup(const Point& q) const {
  if (!m_pFrame || !m_pPopupHost || !m_pPopup) return q;
  const Point screen = q + m_posAbsolute + m_pFrame->getScreenOrigin();
  return screen - m_pPopupHost->getFrame()->getScreenOrigin() - m_pPopup->getAbsolutePosition();
}

// While the button is held, the box has the capture, so the list gets no moves of its own and they
// are forwarded from here. This applies only to a list opened by a press.
bool ComboBox::onMouseMove(const Point& q, unsigned modifiers) {
  if (!holdsCapture() || !m_pPopup || !m_pPopup->isShown() || !m_bOpenedByPress) return false;
  const Point screen = q + m_posAbsolute + m_pFrame->getScreenOrigin();
  if (!inside(m_pPopupHost->getFrameRect(), screen)) return true;
  const Point listPoint = boxToPopup(q);
  if (inside(m_pPopup->getLocalRect(), listPoint) && distanceBetween(q, m_pressPosition) >= kDragThreshold) {
    // Once the pointer has been dragged onto the list, the release picks a row. A plain click
    // never sets this, so the list stays open for a second click.
    m_bReleaseChooses = true;
    m_bMovedSinceOpen = true;
  }
  m_pPopup->onMouseMove(listPoint, modifiers);
  return true;
}

bool ComboBox::onMouseLeftRelease(const Point& q, unsigned) {
  if (!holdsCapture()) return false;
  endPress(q);
  return true;
}

// Finds the row the user can actually see at a point. A row may extend beyond the scrolled view,
// so points outside the host, in the view's inset or on a visible scroll bar give no row.
checked_value<unsigned int> ComboBox::getShownRowAt(const Point& q) const {
  if (!m_pFrame || !m_pPopupHost || !m_pPopup || !m_pPopupScrollView || !m_pPopup->isShown())
    return checked_value<unsigned int>();
  const Point screen = q + m_posAbsolute + m_pFrame->getScreenOrigin();
  if (!inside(m_pPopupHost->getFrameRect(), screen)) return checked_value<unsigned int>();
  const Point hostPoint = screen - m_pPopupHost->getFrame()->getScreenOrigin();
  const ScrollView* view = m_pPopupScrollView;
  const int inset = view->getInset();
  const Rect r = view->getFrameRect();
  if (!inside(Rect(r.left + inset, r.right - inset, r.top + inset, r.bottom - inset), hostPoint))
    return checked_value<unsigned int>();
  for (const ScrollBar* bar : {view->getVerticalScrollBar(), view->getHorizontalScrollBar()})
    if (bar && bar->isVisible() && inside(bar->getFrameRect(), hostPoint)) return checked_value<unsigned int>();
  const Point listPoint = hostPoint - m_pPopup->getAbsolutePosition();
  if (!m_pPopup->isVisible() || !inside(m_pPopup->getLocalRect(), listPoint)) return checked_value<unsigned int>();
  return m_pPopup->getRowAt(listPoint);
}

void ComboBox::endPress(const Point& q) {
  if (m_bReleaseChooses && m_pPopup && m_pPopup->isShown()) {
    // A release over no visible row closes the list without a choice.
    if (getShownRowAt(q).valid())
      m_pPopup->chooseAt(boxToPopup(q));
    else
      m_pPopup->closePopup();
  }
  // The press state is reset whether or not a row was chosen, and the capture is given back last,
  // if the box still has it.
  m_bOpenedByPress = false;
  m_pressPosition = Point(0, 0);
  m_bReleaseChooses = false;
  if (holdsCapture()) m_pFrame->clearMouseCapture();
  invalidate();
}

// ---- Pop-up -----------------------------------------------------------------------------------

void ComboBox::setPopup(ComboBoxPopup* popup) {
  m_pPopup = popup;
  if (!popup || !m_pPopupScrollView) return;
  popup->setParent(m_pPopupScrollView);
  // Appended after the view's present entries. The signals are connected once the list has its
  // place in the view.
  m_pPopupScrollView->insertChild(static_cast<unsigned>(m_pPopupScrollView->getEntries().size()), popup, Point(0, 0));
  connectPopup();
}

void ComboBox::connectPopup() {
  if (!m_pPopup || !m_pPopupHost) return;
  m_pPopupHost->getFrame()->setDrawEnabled(true);
  m_pPopup->rowChosen.connect(this, [this](unsigned int row) { selectByUser(row); });
  // The handler holds this particular list rather than reading m_pPopup later, since setPopup may
  // have put another one there.
  ComboBoxPopup* popup = m_pPopup;
  m_pPopupHost->resignedKey.connect(popup, [popup]() { popup->closePopup(); });
}

checked_value<int> ComboBox::getPopupScrollBarWidth() const {
  ScrollBar* bar = m_pPopupScrollView ? m_pPopupScrollView->getVerticalScrollBar() : nullptr;
  if (!bar || !bar->isVisible()) return checked_value<int>();
  return checked_value<int>(bar->getWidth());
}

void ComboBox::showPopup(const Point& p, bool fromPress) {
  if (m_items.empty() || !m_pPopup || !m_pPopupHost || !m_pPopupScrollView || !m_pFrame) return;
  const Size s = m_pPopup->getPreferredSize();
  m_pPopup->setFixedSize(s.width, s.height);
  // The list gets its full height, the view only as much as is allowed; the difference is what
  // scrolls.
  m_pPopupScrollView->setFixedSize(s.width, std::min(s.height, getMaxPopupHeight()));

  const Point offset = m_pPopup->getPopupOffset();
  const Point topLeft = m_posAbsolute + m_pFrame->getScreenOrigin() + offset;
  Rect r(topLeft.x, topLeft.x + m_pPopupScrollView->getWidth() - 1, topLeft.y,
         topLeft.y + m_pPopupScrollView->getHeight() - 1);
  const Rect display = getBestScreenRect(r);
  // If the list would pass the display's bottom edge, it moves up by its own height plus the
  // box's, to the other side of the box. fitToDisplay then corrects whatever still sticks out.
  if (r.bottom > display.bottom) r = r.offset(0, -(getHeight() + r.height()));
  r = fitToDisplay(r, display);

  m_pPopupScrollView->setContentSize(s);
  // The list opens with the current selection highlighted, so Return without any movement picks
  // the same row again.
  m_pPopup->setHoverIndex(m_selection);
  m_pPopup->setShown(true);
  // A host that still has its native window is only moved; otherwise the window is created
  // borderless and made a pop-up.
  if (m_pPopupHost->getNativeView()) {
    m_pPopupHost->setFrameRect(r.left, r.top, r.width(), r.height());
  } else {
    Native::HostWindowStyle style;
    style.borderless = true;
    m_pPopupHost->open(m_pFrame->getNativeView(), nullptr, String("%1 Popup").Arg(getName()), r, false, true, style,
                       true);
    Native::makePopupWindow(m_pPopupHost.get());
  }
  Frame* hostFrame = m_pPopupHost->getFrame();
  // The list is part of the box: design mode is kept off in it where it is
  // kept off in the box's frame (a design tool's window), and allowed where
  // the box allows it.
  hostFrame->setDesignModeBlocked(m_pFrame->isDesignModeBlocked());
  hostFrame->activateNativeWindow();
  hostFrame->setFocus(m_pPopup);
  onBeforePopupShown();
  m_pPopup->onBeforeShown();
  m_pPopupHost->bringToFront(true, true);
  if (Native::HostWindow* own = m_pFrame->getHostWindow()) {
    ComboBoxPopup* popup = m_pPopup;
    // Closes the list when the window that contains the box goes away. closePopup returns at once
    // if the list is not shown.
    own->destroying.connect(popup, [popup](Native::HostWindow*) { popup->closePopup(); });
  }
  // Kept in box coordinates; the list measures from here to tell real movement from the pointer
  // merely resting where the list appeared.
  m_openPosition = p;
  m_bReleaseChooses = false;
  m_bMovedSinceOpen = false;
  if (fromPress) {
    m_pFrame->setMouseCapture(this);
    m_pressPosition = p;
    m_bOpenedByPress = true;
  } else {
    m_pressPosition = Point(0, 0);
    m_bOpenedByPress = false;
  }
  invalidate();
}

// ---- Editable entry -------------------------------------------------------------------------------

void ComboBox::setEditable(bool editable) {
  if (editable == m_bEditable) return;
  m_bEditable = editable;
  if (editable) {
    if (!m_cursorTimer.valid() && m_pFrame) m_cursorTimer = m_pFrame->addTimer(this, 0, false);
    return;
  }
  if (m_cursorTimer.valid()) {
    if (m_pFrame) m_pFrame->removeTimer(m_cursorTimer.get());
    m_cursorTimer.reset();
  }
  resetCursor();
}

void ComboBox::onTimer(unsigned timerId) {
  if (!m_cursorTimer.valid() || m_cursorTimer.get() != timerId || !m_bEditable || !m_pFrame ||
      !m_pFrame->getNativeView())
    return;
  // The cursor is chosen from the current mouse position on each tick, not from mouse events.
  const Point p = m_pFrame->getMousePosition() - m_posAbsolute;
  if (inside(getEditArea(), p))
    setCursor(Cursor(Cursor::IBeam));
  else
    resetCursor();
}

// Starts from the given text or, without one, from the selected item's. If the edit returns false,
// out stays untouched and textEntered is not emitted.
bool ComboBox::editInline(String& out, const checked_value<String>& initial) {
  InlineEdit edit;
  if (initial.valid())
    edit.text = initial.get();
  else
    edit.text = m_selection.valid() && m_selection.get() < m_items.size() ? m_items[m_selection.get()] : String("");
  Rect area = getEditArea();
  // A box that is not editable, or has no edit area, places the entry over its whole surface.
  if (!m_bEditable || area.isEmpty()) area = getLocalRect();
  edit.frame = m_pFrame;
  edit.centre = Point(m_posAbsolute.x + area.left + area.width() / 2, m_posAbsolute.y + area.top + area.height() / 2);
  edit.width = area.width();
  edit.flag = false;
  edit.alignment = 0;
  if (!editTextInline(edit)) return false;
  out = edit.text;
  textEntered(out);
  return true;
}

void ComboBox::editFromPress() {
  String initial;
  if (m_selection.valid())
    initial = m_selection.get() < m_items.size() ? m_items[m_selection.get()] : String("");
  else
    initial = m_freeText;
  String out;
  if (!editInline(out, checked_value<String>(initial))) return;
  // A range with max not below min makes this a numeric entry. Text that is not a number is then
  // dropped. With a range of 0 to 10, "7" is looked up as typed, while "12" is clamped and selects
  // 10.
  if (valueRange.max >= valueRange.min) {
    const checked_value<float> n = readNumber(out);
    if (!n.valid()) return;
    if (n.get() >= valueRange.min && n.get() <= valueRange.max)
      selectByNumericText(out);
    else
      selectByValue(std::max(valueRange.min, std::min(n.get(), valueRange.max)));
    userChanged();
    return;
  }
  // Without a range the text has to equal an item exactly to select it; anything else clears the
  // selection and becomes the free text.
  for (unsigned int i = 0; i < m_items.size(); ++i)
    if (m_items[i] == out) {
      setSelection(checked_value<unsigned int>(i));
      return;
    }
  setSelection(checked_value<unsigned int>());
  setFreeText(out);
}

checked_value<float> ComboBox::numberOfItem(unsigned int index) const {
  // A stored number takes precedence over the one read from the item's text.
  if (index < m_itemValues.size() && m_itemValues[index].valid()) return m_itemValues[index];
  return readNumber(index < m_items.size() ? m_items[index] : String(""));
}

checked_value<float> ComboBox::getSelectedValue() const {
  if (m_selection.valid()) return numberOfItem(m_selection.get());
  return readNumber(m_freeText);
}

void ComboBox::selectByValue(float v) {
  if (!itemListsAgree()) return;
  for (unsigned int i = 0; i < m_items.size(); ++i) {
    const bool stored = m_itemValues[i].valid() && m_itemValues[i].get() == v;
    const checked_value<float> read = readNumber(m_items[i]);
    // Either number will do: an item with the text "10" and a stored 5 is found by 5 and by 10.
    // The first such item wins.
    if (stored || (read.valid() && read.get() == v)) {
      setSelection(checked_value<unsigned int>(i));
      return;
    }
  }
  setSelection(checked_value<unsigned int>());
  // With no matching item, the value is shown as free text with the box's number of decimals.
  setFreeText(String("%1").Arg(v, decimals));
}

void ComboBox::selectByNumericText(const String& t) {
  if (!itemListsAgree()) return;
  const checked_value<float> n = readNumber(t);
  if (!n.valid()) return;
  for (unsigned int i = 0; i < m_items.size(); ++i) {
    const bool stored = m_itemValues[i].valid() && m_itemValues[i].get() == n.get();
    const checked_value<float> read = readNumber(m_items[i]);
    if (stored || (read.valid() && read.get() == n.get())) {
      setSelection(checked_value<unsigned int>(i));
      return;
    }
  }
  setSelection(checked_value<unsigned int>());
  // Unlike selectByValue, this keeps the text as typed, so "7.50" is not reformatted.
  setFreeText(t);
}

// ---- The list ------------------------------------------------------------------------------------------

ComboBoxPopup::ComboBoxPopup(Native::HostWindow* host, ComboBox* comboBox)
    : Window(host ? host->getFrame() : nullptr, nullptr, String("%1 Popup").Arg(comboBox->getName())),
      m_pHost(host),
      m_pComboBox(comboBox) {
  addStyleClass("ComboBoxPopup");
  setTracksMouseEnterLeave(true);
}

ComboBoxPopup::~ComboBoxPopup() = default;

Size ComboBoxPopup::getPreferredSize() {
  const std::vector<String>& items = m_pComboBox->getItems();
  // The box does not open an empty list, so showPopup never uses this size.
  if (items.empty()) return Size(-1, -1);
  Font* font = m_pComboBox->getTextFont();
  int widest = 0;
  if (font)
    for (const String& item : items) widest = std::max(widest, item.IsEmpty() ? 0 : font->getTextWidth(item));
  // With a widest text of 80, a margin of 4, a visible bar of 15 and swatches in a box 20 high,
  // the width is 80 + 8 + 19 + 20 = 127. The list is never narrower than the box.
  int w = widest + 2 * m_pComboBox->textMargin;
  const checked_value<int> bar = m_pComboBox->getPopupScrollBarWidth();
  if (bar.valid()) w += bar.get() + m_pComboBox->textMargin;
  if (!m_pComboBox->getItemColors().empty()) w += m_pComboBox->getHeight();
  return Size(std::max(m_pComboBox->getWidth(), w), static_cast<int>(items.size()) * m_pComboBox->getHeight());
}

Point ComboBoxPopup::getPopupOffset() { return Point(0, m_pComboBox->getHeight() + 1); }

checked_value<unsigned int> ComboBoxPopup::getHoverIndex() { return m_hoverIndex; }

void ComboBoxPopup::setHoverIndex(checked_value<unsigned int> index) {
  m_hoverIndex = index;
  invalidate();
}

Rect ComboBoxPopup::getRowRect(unsigned int row) {
  const checked_value<int> bar = m_pComboBox->getPopupScrollBarWidth();
  const int right = bar.valid() ? getWidth() - 1 - bar.get() : getWidth() - 2;
  const int top = 17 * static_cast<int>(row) + 1;
  return Rect(1, right, top, top + 16);
}

void ComboBoxPopup::chooseRow(unsigned int row) { rowChosen(row); }

int ComboBoxPopup::getRowHeight() { return m_pComboBox->getHeight(); }

checked_value<unsigned int> ComboBoxPopup::getRowAt(const Point& point) {
  const int h = m_pComboBox->getHeight();
  // The height test also guards the division below.
  if (h <= 0 || point.y <= 0) return checked_value<unsigned int>();
  const unsigned int row = static_cast<unsigned int>(point.y / getRowHeight());
  if (row < m_pComboBox->getItemCount()) return checked_value<unsigned int>(row);
  return checked_value<unsigned int>();
}

void ComboBoxPopup::onHoverMovedByKey(unsigned int) {}
void ComboBoxPopup::onBeforeShown() {}
void ComboBoxPopup::onClosing() {}

void ComboBoxPopup::chooseAt(const Point& point) {
  const checked_value<unsigned int> row = getRowAt(point);
  // The choice is made before closing, and its handlers may already have closed the list, for
  // instance by taking key status from its window. Hence the test of m_bShown afterwards.
  if (row.valid()) rowChosen(row.get());
  if (m_bShown) closePopup();
}

void ComboBoxPopup::closePopup() {
  if (!m_bShown) return;
  m_pComboBox->onPopupClosing();
  onClosing();
  // Cleared before the host is told to close, so a further call caused by the closing returns at
  // the top.
  m_bShown = false;
  if (m_pHost) m_pHost->closeLater();
  // During a choice, a handler may have opened another window; taking the focus back to the box
  // would pull it away from there.
  if (m_pComboBox->isSelecting()) return;
  if (Frame* boxFrame = m_pComboBox->getFrame()) {
    boxFrame->setFocus(m_pComboBox);
    boxFrame->activateNativeWindow();
  }
}

bool ComboBoxPopup::isAccessibilityIgnored() { return false; }

bool ComboBoxPopup::onMouseLeftPress(const Point& pt, unsigned) {
  chooseAt(pt);
  return true;
}

bool ComboBoxPopup::onMouseMove(const Point& pt, unsigned) {
  if (!m_pComboBox->getOpenPosition().valid()) return true;
  // Until the pointer has moved by the threshold, the highlight stays on the row set at opening,
  // even if the list appeared under the pointer. Afterwards each move may change it, and a point
  // over no row leaves the last highlight.
  if (!m_pComboBox->hasMovedSinceOpen()) {
    Frame* boxFrame = m_pComboBox->getFrame();
    const Point now = boxFrame ? boxFrame->getMousePosition() - m_pComboBox->getAbsolutePosition() : Point();
    if (distanceBetween(now, m_pComboBox->getOpenPosition().get()) < kDragThreshold) return true;
    m_pComboBox->setMovedSinceOpen(true);
  }
  const checked_value<unsigned int> row = getRowAt(pt);
  if (row.valid() && (!m_hoverIndex.valid() || m_hoverIndex.get() != row.get())) {
    m_hoverIndex = row;
    invalidate();
  }
  return true;
}

bool ComboBoxPopup::onKeyDown(unsigned key, unsigned, bool) {
  const auto closeWithoutChoice = [this]() {
    m_pComboBox->onPopupClosing();
    onClosing();
    m_bShown = false;
    if (m_pHost) m_pHost->closeLater();
    if (Frame* boxFrame = m_pComboBox->getFrame()) {
      boxFrame->setFocus(m_pComboBox);
      boxFrame->activateNativeWindow();
    }
  };
  // The highlight is read through getHoverIndex, which a derived list may keep itself.
  const checked_value<unsigned int> hover = getHoverIndex();
  if (key == KEY_RETURN || key == KEY_NUMPAD_ENTER) {
    // The choice goes out while the list still counts as shown; closing follows. Without a
    // highlight, Return just closes.
    if (hover.valid()) chooseRow(hover.get());
    closeWithoutChoice();
    return true;
  }
  if (key == KEY_ESCAPE) {
    closeWithoutChoice();
    return true;
  }
  const bool back = key == KEY_LEFT || key == KEY_UP, forward = key == KEY_RIGHT || key == KEY_DOWN;
  if (!back && !forward) return false;
  const unsigned int n = m_pComboBox->getItemCount();
  if (n == 0) return true;
  // The arrows move the highlight only, wrapping like the box's step; the selection changes when
  // Return or a click chooses the row.
  unsigned int next = 0;
  if (hover.valid()) {
    next = forward ? (hover.get() + 1) % n : (hover.get() + n - 1) % n;
    if (next == hover.get()) return true;
  }
  setHoverIndex(checked_value<unsigned int>(next));
  onHoverMovedByKey(next);
  hoverMovedByKey();
  return true;
}

void ComboBoxPopup::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  const unsigned char a = getEffectiveAlpha();
  const int rh = getRowHeight();
  const checked_value<int> bar = m_pComboBox->getPopupScrollBarWidth();
  const int sb = bar.valid() ? bar.get() : 0;
  dc.fillRect(getLocalRect(), 0, borderColor, a);
  dc.fillRect(Rect(1, w - 2, 1, h - 2), 1, fillColor, a);
  if (m_hoverIndex.valid()) {
    const int top = static_cast<int>(m_hoverIndex.get()) * rh;
    // The highlight stops short of the scroll bar. Its alpha is raised by 100 but capped, so 200
    // gives 255 instead of overflowing the byte.
    dc.fillRect(Rect(0, (w - 1) - sb, top, top + rh - 1), 1, hoverColor,
                static_cast<unsigned char>(std::min(a + 100, 255)));
  }
  Font* font = m_pComboBox->getTextFont();
  const std::vector<String>& items = m_pComboBox->getItems();
  const std::vector<unsigned int>& colors = m_pComboBox->getItemColors();
  for (size_t i = 0; i < items.size(); ++i) {
    const int y0 = static_cast<int>(i) * rh;
    int x = m_pComboBox->textMargin;
    if (!colors.empty()) {
      dc.fillRect(Rect(3, rh - 4, y0 + 3, y0 + rh - 4), 1, colors[i], a);
      dc.fillRect(Rect(2, rh - 3, y0 + 2, y0 + rh - 3), 0, 0xFF000000u, a);
      // A swatch takes a square of one row's height, so the text moves right by that much, which
      // matches the width added in getPreferredSize.
      x += rh;
    }
    if (font && !items[i].IsEmpty())
      dc.drawText(font, Point(x, y0 + (rh - font->getLineHeight()) / 2), items[i], 0xFFFFFFFFu, a);
  }
}

}  // namespace UI
