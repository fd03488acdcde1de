/*
 * Builds a labelled slider and keeps its texts, colours and readout in step with style properties
 * and the value. Both constructors end in init, which adds the properties with a change handler
 * each, makes the texts, the slider and the menu, then sets m_bReady and refreshes everything
 * once. The handlers store or pass on their value and run the shared refresh methods for layout,
 * colours or readout. The label and units texts live in the group's parent window, so their
 * position and visibility have to be carried over explicitly. A right press refills the one
 * context menu and opens it.
 */
#include "ui/widgets/product/TavroSliderGroup.h"

#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/Font.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/ValueClipboard.h"
#include "ui/widgets/product/TavroSlider.h"
#include "ui/widgets/saffron/SaffronProperMenu.h"

namespace UI {

namespace {
const char* const kLabel = "Label";
const char* const kUnits = "Units";
const char* const kReadoutFont = "Readout Font";
const char* const kUnitsFont = "Units Font";
const char* const kFillFromCenter = "Fill From Center";
const char* const kSecondLabelX = "Second Label X Offset";
const char* const kSecondLabelY = "SecondLabel Y Offset";
const char* const kWheelDelta = "Mouse Wheel Scroll Delta";
const char* const kRefuseWheels = "Refuse Mouse Wheels";
const char* const kFillColor = "Slider Fill Color";
const char* const kIgnoreDecimals = "Ignore Decimal Digits on Min/Max";
const char* const kLabelColor = "LabelColor";
const char* const kUnitsColor = "Units Color";
const char* const kDecimalPlaces = "Num Decimal Places";

// Keeps "not set" apart from a font number: an invalid property gives an invalid result, not font
// 0.
checked_value<unsigned int> fontOf(const checked_value<DefaultFont>& font) {
  return font.valid() ? checked_value<unsigned int>(static_cast<unsigned int>(font.get()))
                      : checked_value<unsigned int>();
}
}  // namespace

TavroSliderGroup::TavroSliderGroup(Frame* frame, Window* parent, String name, const String& label,
                                   Orientation orientation, Controller::FloatParam* param)
    : SliderGroup(frame, parent, std::move(name), orientation, param) {
  init(label, orientation);
}

TavroSliderGroup::TavroSliderGroup(Frame* frame, Window* parent, String name, const String& label,
                                   Orientation orientation, const String& keyPath)
    : SliderGroup(frame, parent, std::move(name), orientation, keyPath) {
  init(label, orientation);
}

TavroSliderGroup::~TavroSliderGroup() {
  // The menu is the group's: it goes with it, so no choice reaches a dead group.
  delete m_pContextMenu;
  m_pContextMenu = nullptr;
}

// The text is created under m_pParent, so it is a sibling of the group and does not show, hide or
// move with it; updateTextVisibility and layoutChildren do that. It is also taken out of the
// parent's deletion. The suffix brings its own space: a group "Gain" gets "Gain Label", while its
// slider is named "GainSlider".
Text* TavroSliderGroup::makeText(const char* suffix) {
  auto* text = new Text(m_pFrame, m_pParent, getName() + String(suffix), String(""), checked_value<unsigned int>(),
                        LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                        checked_value<String>(), true);
  text->setDeleteWithParent(false);
  text->setToolTipOwner(this);
  text->setVisible(isVisible());
  return text;
}

// Runs once, from either constructor. Handlers connected here can fire before the slider or the
// units label is made, so those that use them test for null.
void TavroSliderGroup::init(const String& label, Orientation orientation) {
  addStyleClass("TavroSliderGroup");
  namespace T = Util::PropertyTypeName;
  // The enum type has to be known to the canvas's serializer under this name before a property
  // names it as its type. "Units Font" below uses the same type name, so one registration serves
  // both.
  if (Canvas* canvas = getCanvas())
    EnsureNamedEnumType<DefaultFont>(canvas->getPropertySerializer(), String(kReadoutFont));
  addStyledProperty<DefaultFont>(kReadoutFont, String(kReadoutFont), DEFAULTFONT_NORMAL);
  getPropertyChangedSignal(kReadoutFont).connect(this, [this]() {
    const checked_value<DefaultFont> font = getProperty<DefaultFont>(kReadoutFont);
    // An unset font reaches the slider as 0, as its setter takes a plain number.
    if (TavroSlider* s = getTavroSlider()) s->setReadoutFont(font.valid() ? static_cast<unsigned int>(font.get()) : 0u);
    layoutChildren();
  });
  addStyledProperty<bool>(kFillFromCenter, T::Bool(), false);
  getPropertyChangedSignal(kFillFromCenter).connect(this, [this]() { applyFillFromCenter(); });
  addStyledProperty<int>(kSecondLabelX, T::Int(), 0);
  getPropertyChangedSignal(kSecondLabelX).connect(this, [this]() {
    m_nSecondLabelXOffset = getProperty<int>(kSecondLabelX).value_or(0);
    layoutChildren();
  });
  addStyledProperty<int>(kSecondLabelY, T::Int(), 0);
  getPropertyChangedSignal(kSecondLabelY).connect(this, [this]() {
    m_nSecondLabelYOffset = getProperty<int>(kSecondLabelY).value_or(0);
    layoutChildren();
  });
  addStyledProperty<float>(kWheelDelta, T::Float(), 0.0f);
  getPropertyChangedSignal(kWheelDelta).connect(this, [this]() {
    // Zero means no step was given: wheelMultiplier then keeps the value it already has.
    const float delta = getProperty<float>(kWheelDelta).value_or(0.0f);
    if (delta != 0.0f) wheelMultiplier = delta;
  });
  addStyledProperty<bool>(kRefuseWheels, T::Bool(), false);
  getPropertyChangedSignal(kRefuseWheels).connect(
      this, [this]() { m_bRefuseMouseWheels = getProperty<bool>(kRefuseWheels).value_or(false); });
  addStyledProperty<String>(kFillColor, T::StringType(), String("BaseColor"));
  getPropertyChangedSignal(kFillColor).connect(this, [this]() {
    const String name = getProperty<String>(kFillColor).value_or(String("BaseColor"));
    // The slider takes the palette entry's name, not a colour, and looks it up itself. The
    // property is tested first because setting goes by name.
    if (m_pSlider && m_pSlider->findProperty("Fill Color Palette ID"))
      m_pSlider->setProperty<String>("Fill Color Palette ID", name);
    onPaletteChanged();
    invalidate();
  });
  // The default is the member's own initial value, so property and member agree before the first
  // change signal.
  addStyledProperty<bool>(kIgnoreDecimals, T::Bool(), m_bIgnoreDecimalDigitsOnMinMax);
  getPropertyChangedSignal(kIgnoreDecimals).connect(this, [this]() {
    m_bIgnoreDecimalDigitsOnMinMax = getProperty<bool>(kIgnoreDecimals).value_or(false);
    updateReadoutText();
  });
  setProperty<unsigned int>("Inline Edit Decimal Precision", 5u);
  automaticDecimals = false;
  showPlusSign = false;
  clipboardEnabled = true;
  editEnabled = true;
  wheelInPositions = false;
  roundToInteger = false;

  // Any label the base already holds is replaced by one from makeText. Deleting a null pointer
  // does nothing, so no test is needed.
  delete m_pLabel;
  m_pLabel = makeText(" Label");
  delete m_pSecondLabel;
  // Stays null until updateLabelText supplies a factory for it, so users of the second label test
  // for null.
  m_pSecondLabel = nullptr;
  addStyledProperty<String>(kLabel, T::StringType(), label);
  getPropertyChangedSignal(kLabel).connect(this, [this]() { updateLabelText(); });
  // The palette is read here only for the default; labelColor prefers the property and turns to
  // the palette when the property has no value.
  addStyledProperty<unsigned int>(kLabelColor, T::Color(), getPaletteColor("SliderLabelColor").value_or(0u));
  getPropertyChangedSignal(kLabelColor).connect(this, [this]() { onPaletteChanged(); });
  addStyledProperty<String>(kUnits, T::StringType(), String(""));
  getPropertyChangedSignal(kUnits).connect(this, [this]() {
    if (m_pUnitLabel) m_pUnitLabel->setText(getProperty<String>(kUnits).value_or(String("")));
    layoutChildren();
  });
  addStyledProperty<DefaultFont>(kUnitsFont, String(kReadoutFont), DEFAULTFONT_NORMAL);
  getPropertyChangedSignal(kUnitsFont).connect(this, [this]() {
    if (m_pUnitLabel) m_pUnitLabel->setFont(fontOf(getProperty<DefaultFont>(kUnitsFont)));
    layoutChildren();
  });
  addStyledProperty<unsigned int>(kUnitsColor, T::Color(), getPaletteColor("SliderLabelColor").value_or(0u));
  getPropertyChangedSignal(kUnitsColor).connect(this, [this]() { onPaletteChanged(); });

  delete m_pUnitLabel;
  m_pUnitLabel = makeText(" Unit Label");
  m_pUnitLabel->setEnabled(true);
  // The units label acts as the slider's readout: a press drags the thumb,
  // a double click edits the value.
  m_pUnitLabel->pressed.connect(this, [this]() {
    if (TavroSlider* s = getTavroSlider()) s->onReadoutPressed();
  });
  m_pUnitLabel->doubleClicked.connect(this, [this]() {
    if (TavroSlider* s = getTavroSlider()) s->onReadoutDoubleClicked();
  });

  setDynamicLayout(LayoutFactoryMade);
  m_pLabel->setEnabled(true);
  m_pLabel->pressed.connect(this, [this]() {
    focusSlider();
    labelPressed();
  });

  // Unlike the texts, the slider is a child of the group, so its rectangle is relative to the
  // group. Its signals can be connected only once it exists.
  m_pSlider = new TavroSlider(m_pFrame, this, getName() + String("Slider"), orientation);
  connectSliderSignals();
  const bool horizontal = orientation == OrientationHorizontal;
  // Starting size only: 100 by 18 when horizontal, 18 by 100 when vertical, at the position the
  // group already has.
  setBounds(m_rect.left, m_rect.top, horizontal ? 100 : 18, horizontal ? 18 : 100);
  setDecimalPlaces(0);
  addStyledProperty<unsigned int>(kDecimalPlaces, T::UInt(), 0u);
  getPropertyChangedSignal(kDecimalPlaces).connect(this, [this]() {
    setDecimalPlaces(static_cast<int>(getProperty<unsigned int>(kDecimalPlaces).value_or(0u)));
  });
  // Created without a parent, so no parent window deletes it and the destructor has to.
  m_pContextMenu = new SaffronProperMenu(m_pFrame, nullptr, String("TavroSlider Context Menu"));
  m_pContextMenu->hide();
  // The frame may end its top-level windows before the group.
  m_pContextMenu->getDestroyingSignal().connect(this, [this]() { m_pContextMenu = nullptr; });
  // From here applyFillFromCenter may work; before this it returns at once, as slider and range
  // may not be set up. The calls that follow bring readout, thumb, label and colours into line,
  // and the parameter's value is taken last.
  m_bReady = true;
  updateReadoutText();
  syncSliderToValue();
  updateLabelText();
  onPaletteChanged();
  updateFromParam();
}

// Null when there is no slider or when it is of another type, so callers test the result.
TavroSlider* TavroSliderGroup::getTavroSlider() const { return dynamic_cast<TavroSlider*>(m_pSlider); }
int TavroSliderGroup::getLabelWidth() const { return m_pLabel ? m_pLabel->getWidth() : 0; }
String TavroSliderGroup::getLabelText() { return getProperty<String>(kLabel).value_or(String("")); }
String TavroSliderGroup::getAccessibilityText() { return getLabelText(); }

void TavroSliderGroup::setReadoutOverrideText(const String& text) {
  // An unchanged text costs no refresh. Setting an empty text ends the override, and the refresh
  // then shows the value again.
  if (text == m_readoutOverrideText) return;
  m_readoutOverrideText = text;
  updateReadoutText();
}

// ---- Labels and layout ---------------------------------------------------------------------

void TavroSliderGroup::updateLabelText() {
  // The second label is made on demand through this function and takes the first label's font, so
  // the two lines match.
  showLabelText([this]() {
    Text* second = makeText(" Second Label");
    if (m_pLabel) second->setFont(m_pLabel->getFont());
    return second;
  });
  // A second label made just now has no label colour yet; this gives it one.
  onPaletteChanged();
}

// The base arrangement comes first, then the second label's own offsets, then the fill origin,
// which depends on the slider's geometry.
void TavroSliderGroup::layoutChildren() {
  if (!m_pSlider) return;
  layoutSliderAndLabels(LabelPlacement::AfterReadout);
  if (m_pSecondLabel && m_pLabel) {
    // The offsets are added to the rectangle the label has at this point, so they rely on the call
    // above placing it anew each time; otherwise each layout would shift it further. With offsets
    // 4 and -2, a vertical group moves a label from 10, 30 to 14, 28; a horizontal one moves it to
    // 14, 30.
    const Rect r = m_pSecondLabel->getRect();
    const int dy = getOrientation() == OrientationVertical ? m_nSecondLabelYOffset : 0;
    m_pSecondLabel->setBounds(r.left + m_nSecondLabelXOffset, r.top + dy, r.width(), r.height());
  }
  applyFillFromCenter();
}

void TavroSliderGroup::applyFillFromCenter() {
  if (!m_bReady) return;
  // Switched off, the origin is cleared in either orientation, and the fill runs from the start of
  // the track again.
  if (!getProperty<bool>(kFillFromCenter).value_or(false)) {
    setOrigin(checked_value<float>());
    return;
  }
  // The centre origin is worked out for vertical sliders only; a horizontal one keeps the origin
  // it has.
  if (!m_pSlider || m_pSlider->getOrientation() != OrientationVertical) return;
  const value_range<float> r = getValueRange();
  // The origin is the middle of the range moved on by half a thumb, going through positions
  // because the thumb is measured in them. For a range of -12 to 12 the middle is 0; with a thumb
  // of 17 the origin is the value 8 positions further on, as the integer division drops the half.
  const unsigned int p = valueToPosition((r.min + r.max) * 0.5f);
  setOrigin(positionToValue(p + static_cast<unsigned int>(m_pSlider->getThumbLength() / 2)));
}

void TavroSliderGroup::updateTextVisibility() {
  for (Text* t : {m_pLabel, m_pSecondLabel, m_pUnitLabel})
    if (t) t->setVisible(isVisible());
}

// ---- Readout -------------------------------------------------------------------------------

void TavroSliderGroup::placeUnitsAfterReadout() {
  // Only the left edge changes. Right edges are inclusive, hence the 1: a readout ending at 60
  // with an offset of 3 puts the units at 64.
  if (!m_pUnitLabel || !m_pSlider || !m_pSlider->getReadout()) return;
  const Rect u = m_pUnitLabel->getRect();
  m_pUnitLabel->setBounds(m_pSlider->getReadout()->getRect().right + 1 + m_unitLabelOffset.x, u.top, u.width(),
                          u.height());
}

void TavroSliderGroup::updateReadoutText() {
  if (!m_pSlider) return;
  // A non-empty override wins over the value, whatever the slider's position.
  if (m_readoutOverrideText.Length() > 0) {
    m_pSlider->setReadoutText(m_readoutOverrideText);
    return;
  }
  const unsigned int position = m_pSlider->getPosition();
  // Both ends of the track count: position 0 and the full track length. The base call then runs
  // with no decimal places, and the old count is put back straight after, so values between the
  // ends keep their decimals.
  if (m_bIgnoreDecimalDigitsOnMinMax && (position == 0 || position == m_pSlider->getTrackLength())) {
    const int places = m_nDecimalPlaces;
    m_nDecimalPlaces = 0;
    SliderGroup::updateReadoutText();
    m_nDecimalPlaces = places;
  } else {
    SliderGroup::updateReadoutText();
  }
  placeUnitsAfterReadout();
}

// ---- Colours and state -------------------------------------------------------------------------

unsigned int TavroSliderGroup::labelColor() const {
  // The group's own property comes first, then the palette entry, then 0.
  const checked_value<unsigned int> own = getProperty<unsigned int>(kLabelColor);
  return own.valid() ? own.get() : getPaletteColor("SliderLabelColor").value_or(0u);
}

void TavroSliderGroup::onPaletteChanged() {
  const unsigned int color = labelColor();
  for (Text* t : {m_pLabel, m_pSecondLabel})
    if (t) t->setProperty<unsigned int>("Color", color);
  m_uTextColor = color;
  if (m_pUnitLabel) {
    // The state is read from the slider, not the group, so the slider must be switched before this
    // runs. While disabled, the units drop their own colour and take the label's.
    const bool enabled = !m_pSlider || m_pSlider->isEnabled();
    m_pUnitLabel->setProperty<unsigned int>("Color",
                                            enabled ? getProperty<unsigned int>(kUnitsColor).value_or(color) : color);
  }
}

void TavroSliderGroup::onColorChanged() {
  if (m_pSlider) m_pSlider->setProperty<unsigned int>("Color", getColor());
}

void TavroSliderGroup::onEnabledChanged(bool enabled) {
  // The slider goes first because onPaletteChanged asks it whether it is enabled. The readout is
  // then dimmed to 120 of 255, a little under half.
  if (m_pSlider) m_pSlider->setEnabled(enabled);
  onPaletteChanged();
  if (m_pSlider && m_pSlider->getReadout()) m_pSlider->getReadout()->setAlpha(enabled ? 255 : 120);
  SliderGroup::onEnabledChanged(enabled);
}

// ---- Mouse -----------------------------------------------------------------------------------

bool TavroSliderGroup::onMouseWheel(const Point& pt, int delta, unsigned modifiers) {
  // False reports the wheel as not handled, and the value stays as it is.
  if (m_bRefuseMouseWheels || (m_pSlider && !m_pSlider->isEnabled())) return false;
  return SliderGroup::onMouseWheel(pt, delta, modifiers);
}

bool TavroSliderGroup::onMouseRightPress(const Point& pt, unsigned) {
  SliderGroup::onMouseLeftPress(pt, 0);
  if (!m_pFrame || !m_pContextMenu) return false;
  // While some window holds the mouse, for example during a drag, no menu opens, yet the press
  // counts as handled.
  if (m_pFrame->getCaptureWindow()) return true;
  // The point is relative to the group and hitTest wants it relative to the slider, so the
  // slider's corner is subtracted: 30, 10 with the slider at 20, 0 becomes 10, 10.
  const bool onSlider =
      m_pSlider && m_pSlider->hitTest(pt - Point(m_pSlider->getRect().left, m_pSlider->getRect().top));
  if (!onSlider) {
    if (!m_pLabel) return false;
    if (pt.x < 0 || pt.y < 0 || pt.x > m_pLabel->getWidth() - 1 || pt.y > m_pLabel->getHeight() - 1) return false;
  }
  SaffronProperMenu* menu = m_pContextMenu;
  // The menu is refilled at each press because its entries depend on the current flags and on
  // whether the clipboard holds something to paste.
  menu->clear();
  // Tracked by the group: a choice after the group has gone reaches nothing.
  if (clipboardEnabled) {
    menu->addTextItem(String("Copy"), nullptr).connect(this, [this]() {
      onContextMenuCommand(0);
      m_pContextMenu->close();
    });
    if (ValueClipboard::canPaste(m_uClipboardType))
      menu->addTextItem(String("Paste"), nullptr).connect(this, [this]() {
        onContextMenuCommand(1);
        m_pContextMenu->close();
      });
  }
  if (editEnabled)
    menu->addTextItem(String("Edit"), nullptr).connect(this, [this]() {
      // Closed before the request, so that an editor opened by it does not come up under an open
      // menu. Copy and Paste act first and close afterwards.
      m_pContextMenu->close();
      editRequested();
    });
  // With clipboard and editing both off there are no entries and nothing pops up, but the press is
  // still reported as handled.
  if (menu->getItemCount() > 0) menu->popupAt(this, pt);
  return true;
}

}  // namespace UI
