/*
 * Implements one choice of a group: the button counts as selected while the parameter it watches
 * equals its own button number. A click or setSelected on a bound button writes that number to the
 * parameter, and parameter changes arrive through onParamChanged. A shown value, when set, takes
 * the parameter's place in the comparison. The text lives in a sibling label window, which the
 * button lays out, shows, hides, dims and deletes itself.
 */
#include "ui/widgets/controls/RadioButton.h"

#include <algorithm>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {
const char* const kButtonNumber = "ButtonNumber";
const char* const kButtonText = "ButtonText";
const char* const kIgnoreShiftClick = "Ignore Shift Click";
const char* const kUndoValue = "Undo Value";
}  // namespace

// init and the handlers read getParam() even on an unbound button, so the view must supply a
// parameter although it is given null. The name is copied to the base, not moved, because init
// still needs it.
RadioButton::RadioButton(Frame* frame, Window* parent, String name, const String& text)
    : Button(frame, parent, name, MODE_DEFAULT), ParamView<unsigned int>(this, static_cast<Controller::EnumParam*>(nullptr)) {
  m_bBound = false;
  init(name);
  if (!text.IsEmpty()) {
    setProperty<String>(kButtonText, text);
    fitToText();
  }
}

RadioButton::RadioButton(Frame* frame, Window* parent, String name, const String& keyPath, unsigned buttonNumber)
    : Button(frame, parent, name, MODE_DEFAULT), ParamView<unsigned int>(this, keyPath), m_uButtonNumber(buttonNumber) {
  m_bBound = true;
  init(name);
}

RadioButton::RadioButton(Frame* frame, Window* parent, String name, Controller::EnumParam* param,
                         unsigned buttonNumber)
    : Button(frame, parent, name, MODE_DEFAULT), ParamView<unsigned int>(this, param), m_uButtonNumber(buttonNumber) {
  m_bBound = param != nullptr;
  init(name);
}

RadioButton::~RadioButton() {
  // The label is a sibling: it would stay behind in the parent.
  delete m_pLabel;
}

void RadioButton::init(const String& name) {
  addStyleClass("RadioButton");
  setDynamicLayout(LayoutFactoryMade);
  m_pLabel = new Text(m_pFrame, m_pParent, String("RadioButton %1 Label Text").Arg(name), String(""),
                      checked_value<unsigned int>(), LayoutCodeMadeNoGeometry, checked_value<Point>(),
                      checked_value<unsigned int>(), checked_value<String>(), true);
  // The parent may destroy the label first; clearing the pointer then keeps the destructor from
  // deleting it twice.
  m_pLabel->getDestroyingSignal().connect(this, [this]() { m_pLabel = nullptr; });
  clicked.connect(this, [this]() { onClicked(); });
  // From here on the view's callbacks are accepted. Any that came earlier were ignored, so the
  // current value is read by hand below.
  m_bInitialised = true;
  invalidate();
  m_bSelected = selectedFor(getParam()->get());
  paramChanged();

  addStyledProperty<unsigned>(kButtonNumber, Util::PropertyTypeName::UInt(), m_uButtonNumber);
  addStyledProperty<String>(kButtonText, Util::PropertyTypeName::StringType(), String(""));
  addStyledProperty<bool>(kIgnoreShiftClick, Util::PropertyTypeName::Bool(), false);
  addStyledProperty<String>(kUndoValue, Util::PropertyTypeName::StringType(), String(""));
  getPropertyChangedSignal(kButtonNumber).connect(this, [this]() {
    m_uButtonNumber = getProperty<unsigned>(kButtonNumber).value_or(0u);
    m_bSelected = selectedFor(getParam()->get());
    invalidate();
  });
  getPropertyChangedSignal(kButtonText).connect(this, [this]() {
    if (m_pLabel) m_pLabel->setText(getProperty<String>(kButtonText).value_or(String("")));
    fitToText();
  });
}

// ---- Value ------------------------------------------------------------------------------

void RadioButton::setParamAsOneGesture() { getParam()->setInOneGesture(m_uButtonNumber); }

void RadioButton::onClicked() {
  // A click on the selected button changes nothing, so it makes no gesture and sends no undo step.
  if (m_bSelected) return;
  setParamAsOneGesture();
  // Comes after the write because the description reads the value back from the parameter.
  emitUndoDescription();
  m_bSelected = selectedFor(m_uButtonNumber);
  userSelected();
  invalidate();
}

// With button number 2 and the parameter at 2, a shown value of 5 leaves the button unselected for
// as long as it is set.
bool RadioButton::selectedFor(unsigned int paramValue) const {
  return (m_shownValue.valid() ? m_shownValue.get() : paramValue) == m_uButtonNumber;
}

void RadioButton::setShownValue(const checked_value<unsigned int>& value) {
  m_shownValue = value;
  m_bSelected = selectedFor(getParam()->get());
  // A look that follows the selection (a label's colour) follows it too.
  onPaletteChanged();
  invalidate();
}

// A bound button ignores false: the parameter must hold some value, so it is deselected by another
// value being set. An unbound one simply takes the flag.
void RadioButton::setSelected(bool selected) {
  if (!m_bBound) {
    m_bSelected = selected;
  } else if (selected) {
    setParamAsOneGesture();
    m_bSelected = true;
  }
  invalidate();
}

void RadioButton::onParamChanged(unsigned int value) {
  // The view also reports the value while the constructor binds; the
  // button takes it once it is made.
  if (!m_bInitialised) return;
  invalidate();
  m_bSelected = selectedFor(value);
  paramChanged();
}

void RadioButton::onParamBound() {
  if (!m_bInitialised) return;
  const value_range<unsigned int> range = getParam()->getRange();
  // A minimum above the maximum means an empty range, with no value to choose, so setSelected
  // treats the button as unbound.
  if (range.min > range.max) {
    m_bBound = false;
    return;
  }
  m_bBound = true;
  m_bSelected = selectedFor(getParam()->get());
  invalidate();
}

void RadioButton::emitUndoDescription() {
  const String prefix = getProperty<String>("UndoPrefix").value_or(String(""));
  if (prefix.IsEmpty()) return;
  const unsigned value = getParam()->get();
  // "Undo Value" names the value as the button shows it, where the
  // parameter's own name for it differs.
  String text = getProperty<String>(kUndoValue).value_or(String(""));
  // Without a set text, a default controller yields the bare number, so prefix "Mode" and value 2
  // give "Mode: 2"; otherwise the parameter names the item.
  if (text.IsEmpty()) text = hasDefaultController() ? String("%1").Arg(value) : getParam()->getItemName(value);
  const String units = getProperty<String>("UndoUnits").value_or(String(""));
  getUndoStepSignal()(String("%1: %2%3").Arg(prefix).Arg(text).Arg(units));
}

// ---- Label --------------------------------------------------------------------------------

String RadioButton::getText() const { return m_pLabel ? m_pLabel->getText() : String(""); }

void RadioButton::setText(const String& text) {
  if (m_pLabel) m_pLabel->setText(text);
  fitToText();
}

void RadioButton::setLabelYOffset(int offset) {
  m_nLabelYOffset = offset;
  fitToText();
}

void RadioButton::setLabelSpacing(int spacing) {
  m_nLabelSpacing = spacing;
  fitToText();
}

void RadioButton::layoutChildren() {
  if (!m_pLabel) return;
  const int h = getHeight();
  const int lw = m_pLabel->getWidth(), lh = m_pLabel->getHeight();
  // Centred on the circle and nudged down a pixel, but no lower than the
  // button's own rectangle, which takes the label's clicks.
  int top = m_rect.top + h / 2 - lh / 2 + 1 + m_nLabelYOffset;
  // For a button at rows 100 to 113 and a label 14 high, the centred top is 101 and the clamp
  // pulls it back to 100. A label taller than the button is not clamped.
  if (lh <= h) top = std::max(m_rect.top, std::min(top, m_rect.bottom + 1 - lh));
  m_pLabel->setBounds(m_rect.left + h + m_nLabelSpacing, top, lw, lh);
}

void RadioButton::fitToText() {
  layoutChildren();
  // The circle takes the label's height, and the label starts that far in.
  if (m_pLabel && !m_pLabel->getText().IsEmpty()) {
    const int lh = m_pLabel->getHeight();
    // A label 50 wide and 14 high with spacing 4 gives a button of 68 by 14. Empty text leaves the
    // size alone.
    setFixedSize(lh + m_nLabelSpacing + m_pLabel->getWidth(), lh);
  }
}

// ---- Window operations -----------------------------------------------------------------------

void RadioButton::draw(DrawContext& dc) {
  // Rect edges are inclusive, hence the minus one. At height 14 the square spans 0 to 13 and the
  // selected mark 2 to 11, which leaves one pixel of fill inside the outline.
  const int s = getHeight() - 1;
  const unsigned fill = getPaletteColor(String("RadioButtonFillColor")).value_or(0xFF000000u);
  const unsigned outline = getPaletteColor(String("RadioButtonOutlineColor")).value_or(0xFFEEEEEEu);
  const unsigned selected = getPaletteColor(String("RadioButtonSelectedColor")).value_or(0xFFEEEEEEu);
  dc.fillRect(Rect(0, s, 0, s), 1, fill, static_cast<unsigned char>(fill >> 24));
  dc.fillRect(Rect(0, s, 0, s), 0, outline, static_cast<unsigned char>(outline >> 24));
  if (m_bSelected) dc.fillRect(Rect(2, s - 2, 2, s - 2), 1, selected, static_cast<unsigned char>(selected >> 24));
  Window::draw(dc);
}

String RadioButton::getTypeName() { return String("RadioButton"); }

bool RadioButton::isAccessibilityIgnored() { return false; }

void RadioButton::onShow() {
  if (m_pLabel) m_pLabel->show();
}

void RadioButton::onHide() {
  if (m_pLabel) m_pLabel->hide();
}

void RadioButton::onEnabledChanged(bool enabled) {
  Button::onEnabledChanged(enabled);
  if (m_pLabel) m_pLabel->setGroupAlpha(enabled ? 255 : getDisabledAlpha());
}

void RadioButton::onAlphaChanged(unsigned char ownAlpha) {
  if (m_pLabel) m_pLabel->setAlpha(ownAlpha);
}

bool RadioButton::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  // With the property set, a shift press never reaches Button, so it starts no click.
  if ((modifiers & EventFlagShift) && getProperty<bool>(kIgnoreShiftClick).value_or(false)) return false;
  return Button::onMouseLeftPress(pt, modifiers);
}

}  // namespace UI
