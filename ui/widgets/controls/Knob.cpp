/*
 * Lets the user turn a float parameter by mouse, wheel, keys, typed text or clipboard, and draws
 * it as a circle with a pointer dot. Input is turned into an integer position or a value and
 * written to the parameter; the cached position, the readout and the picture follow when the
 * change comes back through onParamChanged. Drags and key presses hold the parameter grabbed from
 * their start to their end, and whatever interrupts them must go through endDrag and
 * endKeyGesture. User changes finish with commitUndo, which reads the value already written.
 */
#include "ui/widgets/controls/Knob.h"

#include "ui/widgets/controls/ValueClipboard.h"
#include <algorithm>
#include <cmath>
#include <vector>

#include "TsBase/Util/Pasteboard.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/sliders/ScaleLaws.h"
#include "ui/widgets/sliders/Slider.h"

namespace UI {

namespace {

// A colour faded by the window's effective alpha, made opaque.
unsigned fade(unsigned color, unsigned char effective) {
  // Combines the colour's own alpha with the window's and darkens towards black by the result.
  // 0x80FF0000 at full window alpha gives a = 128 and 0xFF800000.
  const unsigned a = static_cast<unsigned>(std::lround((color >> 24) * effective / 255.0));
  // Reached just when both alphas are 255. The scaling below would turn a channel of 255 into 254.
  if (a == 255) return color;
  if (a == 0) return 0xFF000000u;
  const auto scale = [a](unsigned c) { return ((c & 0xFFu) * a + 128) >> 8; };
  return 0xFF000000u | scale(color >> 16) << 16 | scale(color >> 8) << 8 | scale(color);
}

// Counts positions with both ends included: 0 to 100 gives 101. A reversed range gives 0, which
// makes the drag and wheel steps 0 as well.
int spanOf(const value_range<int>& r) { return r.max >= r.min ? r.max - r.min + 1 : 0; }

}  // namespace

Knob::Knob(Frame* frame, Window* parent, String name, const String& label, int decimals)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, static_cast<Controller::FloatParam*>(nullptr)) {
  init(label, decimals);
}

Knob::Knob(Frame* frame, Window* parent, String name, const String& label, Controller::FloatParam* param,
           int decimals)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, param) {
  init(label, decimals);
}

Knob::Knob(Frame* frame, Window* parent, String name, const String& label, const String& keyPath, int decimals)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, keyPath) {
  init(label, decimals);
}

Text* Knob::makeText(const char* suffix) {
  Text* t = new Text(m_pFrame, this, getName() + String(suffix), String(""), checked_value<unsigned int>(),
                     LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                     checked_value<String>(), false);
  t->setProperty<unsigned int>("Color", 0xffffffffu);
  // A text can be destroyed before the knob is, so its pointer is cleared here. That is why the
  // other methods test these pointers before use.
  t->getDestroyingSignal().connect(this, [this, t]() {
    if (m_pReadout == t) m_pReadout = nullptr;
    if (m_pLabel == t) m_pLabel = nullptr;
    if (m_pUnit == t) m_pUnit = nullptr;
  });
  return t;
}

// Common end of the three constructors; the parameter binding must exist by now, as it is read
// here.
void Knob::init(const String& label, int decimals) {
  addStyleClass("Knob");
  m_nDecimals = decimals;
  m_labelText = label;
  m_fRemembered = getParam()->get();
  m_uClipboardType = Util::RegisterPasteboardType(String("Tessaly_Audio_KnobValue"), kClipboardCode);
  m_pReadout = makeText(" Readout Text");
  m_pLabel = makeText(" Label");
  m_pUnit = makeText(" Unit");
  m_pReadout->setAutoSize(true);
  m_pLabel->setAutoSize(true);
  m_pUnit->setAutoSize(true);
  m_pLabel->setText(label);
  // Reports from the parameter are let through from here on, when the texts they update exist.
  m_bReady = true;
  // The position is stored directly, so the initial value does not count as a change and
  // positionChanged is not called for it.
  m_nPosition = valueToPosition(getParam()->get()).first;
  updateFromParam();
}

Knob::~Knob() {
  // Whatever gesture is open closes with the knob.
  endKeyGesture();
  // The drag is dropped without the released() call and the undo check that endDrag would make.
  if (isDragging()) {
    if (m_pFrame && m_pFrame->getCaptureWindow() == this) m_pFrame->clearMouseCapture();
    m_dragPoint = checked_value<Point>();
    m_dragGrab.reset();
  }
  // While the knob is still whole, so that their destruction finds it so.
  for (Text* t : {m_pReadout, m_pLabel, m_pUnit}) delete t;
}

// ---- Value, position and angle -----------------------------------------------------------

value_range<float> Knob::valueRange() { return m_valueRange.valid() ? m_valueRange.get() : getParam()->getRange(); }

// Brings a fractional position onto the range: with 0 to 100, -3 gives 0 and 140 gives 100.
int Knob::roundAndClamp(float position) const {
  const int p = ScaleLaws::roundToInt(position);
  if (p < m_positions.min) return m_positions.min;
  return std::min(p, m_positions.max);
}

float Knob::positionValue(int position) {
  return sliderPositionToValue(m_eScaleType, position, m_positions, valueRange(), centrePercent);
}

// Gives the nearest allowed position and its angle. Values that lie close together can share a
// position, so the exact value has to be read from the parameter.
std::pair<int, float> Knob::valueToPosition(float value) {
  const int p = roundAndClamp(static_cast<float>(
      sliderValueToPosition(m_eScaleType, m_positions, valueRange(), value, centrePercent)));
  return {p, positionToAngle(p)};
}

// Linear from the lowest position at m_angles.min to the highest at m_angles.max. Positions 0 to
// 100 over angles 4 to -1 put position 50 at 1.5. A range of one position would divide by zero and
// is answered first.
float Knob::positionToAngle(int position) const {
  if (m_positions.min == m_positions.max) return m_angles.min;
  return m_angles.min + (m_angles.max - m_angles.min) * static_cast<float>(position - m_positions.min) /
                            static_cast<float>(m_positions.max - m_positions.min);
}

// The inverse of positionToAngle, clamped to the position range. With equal angles there is
// nothing to divide by, and the lowest position is returned.
int Knob::angleToPosition(float angle) const {
  if (m_angles.min == m_angles.max) return m_positions.min;
  return roundAndClamp(static_cast<float>(m_positions.min) + static_cast<float>(m_positions.max - m_positions.min) *
                                                                 (angle - m_angles.min) / (m_angles.max - m_angles.min));
}

void Knob::setPositionRange(value_range<int> range) {
  const auto span = [](const value_range<int>& r) { return std::max(0, r.max - r.min); };
  if (span(range) == span(m_positions) && std::min(range.min, range.max) == std::min(m_positions.min, m_positions.max))
    return;
  // Must come before the clamping, which reads m_positions. On a linear scale, position 80 of 0 to
  // 100 is first clamped to 50 when the range becomes 0 to 50, then moved to 40, where the value
  // lies; positionChanged is called for both.
  m_positions = range;
  const int clamped = roundAndClamp(static_cast<float>(m_nPosition));
  if (clamped != m_nPosition) {
    m_nPosition = clamped;
    positionChanged(clamped);
  }
  // The position caches the parameter's value: a position kept from the old
  // range would not be where the value lies in the new one.
  onParamValueChanged(getParam()->get());
}

void Knob::setAngleRange(value_range<float> range) {
  const auto span = [](const value_range<float>& r) { return std::max(0.0f, r.max - r.min); };
  if (span(range) == span(m_angles) && std::min(range.min, range.max) == std::min(m_angles.min, m_angles.max)) return;
  m_angles = range;
  // Angles matter to the drawing alone, so position and value stay as they are.
  invalidate();
}

void Knob::setScaleType(SliderScaleType type) {
  if (type == m_eScaleType) return;
  m_eScaleType = type;
  // The value is kept and the pointer moves to where the new scale puts it.
  onParamValueChanged(getParam()->get());
}

// An unset range hands the limits back to the parameter's own range. A set one must have min no
// greater than max, as std::clamp requires.
void Knob::setValueRange(const checked_value<value_range<float>>& range) {
  // Stored before the value is written, so that the change reported back is already placed within
  // the new range.
  m_valueRange = range;
  if (range.valid()) setValue(std::clamp(getParam()->get(), range.get().min, range.get().max));
  // Needed even if the value did not change, because the same value now lies at another position.
  onParamValueChanged(getParam()->get());
}

void Knob::onParamChanged(float value) {
  // The binding reports while the base is still being made.
  if (m_bReady) onParamValueChanged(value);
}

// The way from the parameter to the cached position. The readout is renewed even if the position
// stays: with positions 0 to 100 over 0 to 1, 0.501 and 0.502 share position 50 but can read
// differently.
void Knob::onParamValueChanged(float value) {
  const int p = valueToPosition(value).first;
  updateReadout();
  if (p != m_nPosition) {
    m_nPosition = p;
    positionChanged(p);
    invalidate();
  }
}

void Knob::setPositionIfChanged(int position) {
  if (position != m_nPosition) setPosition(position);
}

// Writes the parameter and leaves m_nPosition alone; that follows when the change is reported
// back. The position is clamped first, so callers may pass one outside the range.
void Knob::setPosition(int position) {
  const int p = roundAndClamp(static_cast<float>(position));
  writeAsOneGesture(filterValue(positionValue(p)));
}

void Knob::setValue(float value) { writeAsOneGesture(filterValue(value)); }

void Knob::writeAsOneGesture(float value) { getParam()->setInOneGesture(value); }

// Applied to what setPosition and setValue write; resetToDefault goes past it. Here it leaves the
// value as it is.
float Knob::filterValue(float value) { return value; }

void Knob::changePositionBy(float delta) { setPositionFrom(m_nPosition, delta); }

void Knob::setPositionFrom(int base, float delta) {
  const int p = roundAndClamp(static_cast<float>(base) + delta);
  // A delta too small to reach another position ends here, with no write and no
  // userPositionChanged.
  if (p == m_nPosition) return;
  setPosition(p);
  userPositionChanged(p);
}

// ---- Texts -----------------------------------------------------------------------------------

void Knob::setLabelText(const String& text) {
  m_labelText = text;
  if (m_pLabel) m_pLabel->setText(text);
  placeLabel();
}

void Knob::setReadoutText(const String& text) {
  if (text == m_readoutOverride) return;
  // An empty text removes the override, and the readout shows the parameter's value again.
  m_readoutOverride = text;
  updateReadout();
}

void Knob::setUnitText(const String& text) {
  m_unitText = text;
  if (m_pUnit) m_pUnit->setText(text);
  layoutChildren();
}

void Knob::setUnitVisible(bool visible) {
  if (m_pUnit) m_pUnit->setVisible(visible);
}
void Knob::setLabelVisible(bool visible) {
  if (m_pLabel) m_pLabel->setVisible(visible);
}
void Knob::setReadoutVisible(bool visible) {
  if (m_pReadout) m_pReadout->setVisible(visible);
}

void Knob::updateReadout() {
  if (!m_pReadout) return;
  // Taken before the text changes: the readout sizes itself, and its right edge is the anchored
  // one, so a new width calls for a new layout.
  const int width = m_pReadout->getWidth();
  if (!m_readoutOverride.IsEmpty()) {
    m_pReadout->setText(m_readoutOverride);
  } else {
    const float v = getParam()->get();
    const String text = String("%1").Arg(v, m_nDecimals, checked_value<char>('f'));
    // The sign is decided on the unrounded value, so 0.001 with two decimals reads +0.00.
    m_pReadout->setText(showPlusSign && v > 0 ? String("+") + text : text);
  }
  if (m_pReadout->getWidth() != width) layoutChildren();
}

// A knob of 100 by 60 gets min(40, 24) = 24.
int Knob::knobRadius() const {
  return std::min(static_cast<int>(getWidth() / 2.5), static_cast<int>(getHeight() / 2.5));
}

// The diameter of the dot, by the same formula as in draw: 100 by 60 gives min(16, 10) = 10.
unsigned Knob::pointerDotSize() const { return static_cast<unsigned>(std::min(getWidth() / 6, getHeight() / 6)); }

void Knob::placeLabel() {
  if (!m_pLabel) return;
  const int w = getWidth(), h = getHeight(), R = knobRadius();
  // Centres the label in the room to the right of the first 2 * R columns. With w = 100, R = 24
  // and a label 20 wide, x is 16 + 48 = 64, leaving 16 on either side.
  const int x = static_cast<int>(std::floor((w - 2 * R - m_pLabel->getWidth()) * 0.5 + 2 * R));
  m_pLabel->setPosition(x, h - 2, AnchorBottomLeft);
}

void Knob::layoutChildren() {
  const int w = getWidth();
  // The unit is placed first because the readout is set against its left edge.
  if (m_pUnit) m_pUnit->setPosition(w - 2, 3, AnchorTopRight);
  if (m_pReadout) {
    const int unitLeft = m_pUnit ? m_pUnit->getRect().left : w - 2;
    m_pReadout->setPosition(unitLeft - readoutGap.value_or(3), 3, AnchorTopRight);
  }
  placeLabel();
}

// A box editWidth wide, centred on the readout whatever the length of its text; a width of 40
// around x = 70 gives 50 to 89. Without a readout the box is empty.
Rect Knob::readoutEditRect() const {
  if (!m_pReadout) return Rect(0, -1, 0, -1);
  const Rect& r = m_pReadout->getRect();
  const int cx = r.left + m_pReadout->getWidth() / 2;
  const int half = static_cast<int>(editWidth / 2);
  return Rect(cx - half, cx - half + static_cast<int>(editWidth) - 1, r.top, r.bottom);
}

// ---- Drawing ---------------------------------------------------------------------------------

void Knob::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  const float R = static_cast<float>(knobRadius());
  const unsigned char e = getEffectiveAlpha();
  AGGInlineRenderer renderer(String("Knob renderer"), &dc);
  // The circle is centred at a quarter of the width, which leaves the right side to the label.
  const float cx = static_cast<float>(w / 4), cy = static_cast<float>(h / 2);
  renderer.fillCircle(fade(fillColor, e), cx, cy, R);
  renderer.drawCircle(fade(outlineColor, e), cx, cy, 1.5f, R, 1.0f);
  const float alpha = positionToAngle(m_nPosition);
  // The dot sits at 65 percent of the radius. Since the sine is subtracted from y, growing angles
  // turn counterclockwise: 0 points right and half of pi points up.
  const float dotX = static_cast<float>(w / 2) * 0.5f + std::cos(alpha) * 0.65f * R;
  const float dotY = static_cast<float>(h / 2) - std::sin(alpha) * 0.65f * R;
  renderer.fillCircle(fade(pointerColor, e), dotX, dotY, static_cast<float>(std::min(w / 6, h / 6)) * 0.5f);
  // The base class draws last, over the circles.
  Window::draw(dc);
}

// ---- Gestures ----------------------------------------------------------------------------------

bool Knob::isDragging() { return m_dragPoint.valid(); }

void Knob::resetToDefault() {
  // resetValue, when set, takes precedence over the parameter's default. It is written as it is,
  // without clamping to valueRange.
  writeAsOneGesture(resetValue.valid() ? resetValue.get() : getParam()->getDefault());
  commitUndo();
}

// Exchanges the current value with the remembered one, so a second Shift press brings the first
// value back: 0.8 with 0.2 remembered becomes 0.2 with 0.8 remembered.
void Knob::shiftSwap() {
  const float v = getParam()->get();
  setValue(m_fRemembered);
  m_fRemembered = v;
  commitUndo();
}

bool Knob::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  // Tested before Alt, so with both keys held the press swaps.
  if (modifiers & EventFlagShift) {
    shiftSwap();
    return true;
  }
  if (isAltKeyDown()) {
    // Remembered before the reset, so that a Shift press can bring the old value back.
    m_fRemembered = getParam()->get();
    resetToDefault();
    resetRequested();
    return true;
  }
  // A drag still open is finished first, so each pressed() gets its released().
  if (isDragging()) endDrag();
  if (m_pFrame) m_pFrame->setMouseCapture(this);
  // Held until the drag ends, so that all its writes belong to one gesture on the parameter.
  m_dragGrab = Controller::GrabbedParamHandle<float>::create(getParam());
  if (m_pFrame) m_pFrame->setFocus(this);
  m_fRemembered = getParam()->get();
  // A valid drag point is what isDragging tests. It is set after the capture and focus calls, so a
  // notice arriving during those finds no drag to end.
  m_dragPoint = pt;
  m_dragPosition = m_nPosition;
  // Stays fixed through the drag for the undo check in endDrag, while m_dragPosition moves along
  // with the mouse.
  m_nPressPosition = m_nPosition;
  pressed();
  return true;
}

// Reached from release, lost capture, lost focus, hiding and disabling. Several of these can come
// for one drag, and the first line lets the later ones pass without effect.
void Knob::endDrag() {
  if (!isDragging()) return;
  // Another window may hold the capture by now, and it must not lose it.
  if (m_pFrame && m_pFrame->getCaptureWindow() == this) m_pFrame->clearMouseCapture();
  m_dragGrab.reset();
  // A key gesture still open keeps the parameter marked as grabbed.
  if (isGrabbing()) getParam()->grabbed = true;
  m_dragPoint = checked_value<Point>();
  m_dragPosition = checked_value<int>();
  // Called once the drag state is cleared, so a handler that asks isDragging gets false.
  released();
  // Compares the two ends of the drag: going from 40 to 60 and back to 40 records no undo step.
  if (m_nPosition != m_nPressPosition) commitUndo();
}

bool Knob::onMouseMove(const Point& pt, unsigned modifiers) {
  if (!isDragging()) return false;
  // The capture went elsewhere without a release: the drag is over.
  if (!m_pFrame || m_pFrame->getCaptureWindow() != this) {
    endDrag();
    return false;
  }
  // With the right button down the move is consumed, but the value stays.
  if (modifiers & EventFlagRightButton) return true;
  // Upward movement is positive, and 100 pixels cover the whole span. With positions 0 to 100, 10
  // pixels up give 10 * 0.01 * 101 = 10.1 positions, or 1.01 with the Command flag.
  float delta = static_cast<float>(m_dragPoint.get().y - pt.y) * 0.01f * static_cast<float>(spanOf(m_positions));
  if (modifiers & EventFlagCommand) delta *= 0.1f;
  const int p = roundAndClamp(static_cast<float>(m_dragPosition.get()) + delta);
  if (p != m_nPosition) {
    setPosition(p);
    userPositionChanged(p);
  }
  // The next move is measured from here, so after a push beyond the end of the range the knob
  // turns back at once. Taking m_nPosition, not p, follows the value as the parameter accepted it.
  m_dragPoint = pt;
  m_dragPosition = m_nPosition;
  return true;
}

bool Knob::onMouseLeftRelease(const Point&, unsigned) {
  // Also the frame's notice that the capture went to another window.
  if (!isDragging()) return false;
  endDrag();
  return true;
}

bool Knob::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  const Rect area = readoutEditRect();
  if (m_pReadout && pt.x >= area.left && pt.x <= area.right && pt.y >= area.top && pt.y <= area.bottom) {
    editInline();
    return true;
  }
  // With Shift the second press swaps again and does not reset.
  if (modifiers & EventFlagShift) return onMouseLeftPress(pt, modifiers);
  resetToDefault();
  return true;
}

bool Knob::onMouseRightPress(const Point&, unsigned) {
  if (m_pFrame && m_pFrame->getCaptureWindow() != this) {
    // With the capture held, a release outside the knob still arrives here, and
    // onMouseRightRelease uses the capture to recognise its own press.
    m_pFrame->setMouseCapture(this);
    invalidate();
  }
  return true;
}

bool Knob::onMouseRightRelease(const Point&, unsigned) {
  if (!m_pFrame || m_pFrame->getCaptureWindow() != this) return false;
  // Let go before rightClicked(), so that a handler starts without the knob holding the mouse.
  m_pFrame->clearMouseCapture();
  invalidate();
  rightClicked();
  return true;
}

bool Knob::onMouseWheel(const Point&, int delta, unsigned modifiers) {
  // A wheel delta of 120, one notch, moves 2.5 percent of the span: with 0 to 100 and a multiplier
  // of 1 that is 2.525 positions. Shift multiplies this by modifierFactor and Command divides by
  // it, so together they cancel out.
  const float step = static_cast<float>(spanOf(m_positions)) * 0.025f * wheelMultiplier;
  float d = static_cast<float>(delta) * step / 120.0f;
  if (modifiers & EventFlagShift) d *= modifierFactor;
  if (modifiers & EventFlagCommand) d /= modifierFactor;
  changePositionBy(d);
  commitUndo();
  return true;
}

bool Knob::usesArrowKeys() { return true; }

bool Knob::onKeyDown(unsigned key, unsigned modifiers, bool) {
  // Without a keyStep a key moves one percent of the span, 1.01 positions for 0 to 100.
  float step = keyStep.valid() ? keyStep.get() : static_cast<float>(spanOf(m_positions)) * 0.01f;
  if (modifiers & EventFlagShift) step *= modifierFactor;
  if (modifiers & EventFlagCommand) step /= modifierFactor;
  // Noted until a gesture opens and then left alone. Repeats of a held key thus stay in one
  // gesture, which is compared with where it began.
  if (!m_bKeyGesture) m_nKeyStartPosition = m_nPosition;
  // Relies on the navigation keys having consecutive codes from KEY_PAGEUP to KEY_DOWN; other keys
  // are left unhandled and open no gesture.
  if (key < KEY_PAGEUP || key > KEY_DOWN) return false;
  // Opened before the first step, so that the step belongs to it: written
  // first, it would be a gesture of its own.
  if (!m_bKeyGesture) {
    beginGrab();
    m_bKeyGesture = true;
  }
  switch (key) {
    case KEY_PAGEUP: changePositionBy(step * modifierFactor); break;
    case KEY_PAGEDOWN: changePositionBy(-step * modifierFactor); break;
    case KEY_END: setPosition(m_positions.min); break;
    case KEY_HOME: setPosition(m_positions.max); break;
    case KEY_LEFT:
    case KEY_DOWN: changePositionBy(-step); break;
    // The keys of that range not named above step upwards.
    default: changePositionBy(step); break;
  }
  return true;
}

void Knob::endKeyGesture() {
  if (!m_bKeyGesture) return;
  // Cleared first, so a call made while the grab is being released returns at once.
  m_bKeyGesture = false;
  endGrab();
  // The counterpart of the check in endDrag: a drag still running keeps the parameter marked as
  // grabbed.
  if (m_dragGrab && m_dragGrab->isActive()) getParam()->grabbed = true;
  if (m_nPosition != m_nKeyStartPosition) commitUndo();
}

bool Knob::onKeyUp(unsigned, unsigned) {
  // The release of any key closes the gesture, whichever key opened it.
  endKeyGesture();
  return true;
}

void Knob::onFocusLost() {
  // Also how a hidden container ends a drag: hiding takes the focus away.
  endDrag();
  endKeyGesture();
  Window::onFocusLost();
}

void Knob::onHide() {
  // Both calls do nothing if losing the focus has already closed the gestures.
  endDrag();
  endKeyGesture();
}

void Knob::onEnabledChanged(bool enabled) {
  if (!enabled) {
    // Disabling in mid-gesture closes it, so that neither the mouse capture nor the grab stays
    // behind on a disabled knob.
    endDrag();
    endKeyGesture();
  }
  setGroupAlpha(enabled ? 255 : 90);
}

// ---- Editing and the clipboard -------------------------------------------------------------------

void Knob::editInline() {
  if (!m_pReadout) return;
  InlineEdit edit;
  edit.frame = m_pFrame;
  const Rect& r = m_pReadout->getRect();
  edit.centre = localToFrame(Point(r.left + m_pReadout->getWidth() / 2, r.top + m_pReadout->getHeight() / 2));
  edit.text = m_pReadout->getText();
  edit.width = static_cast<int>(std::floor(editWidth * 1.2 + 0.5));
  edit.rejected = Slider::rejectedEditCharacters();
  edit.alignment = 0;
  // The edit object carries the text both ways: the readout's text in, the typed text out. When
  // the edit is not accepted, the value is untouched and the focus returns to the knob.
  if (!editTextInline(edit)) {
    if (m_pFrame) m_pFrame->setFocus(this);
    return;
  }
  const checked_value<float> v = parseText(edit.text.Trimmed().ToLower());
  // Text that is not a finite number changes neither the value nor the remembered one.
  if (!v.valid()) return;
  m_fRemembered = getParam()->get();
  const value_range<float> range = valueRange();
  // Typed values are brought into the range: 250 becomes 100 when the range is 0 to 100.
  setValue(std::clamp(v.get(), range.min, range.max));
  commitUndo();
  if (m_pFrame) m_pFrame->setFocus(this);
}

String Knob::clipboardText(float value) { return ValueClipboard::text(value); }

// Also reads what the clipboard delivers, so it has to understand the text that clipboardText
// makes. Infinity and NaN count as no value.
checked_value<float> Knob::parseText(const String& text) {
  const checked_value<double> d = text.ToDouble();
  if (!d.valid() || !std::isfinite(d.get())) return checked_value<float>();
  return checked_value<float>(static_cast<float>(d.get()));
}

void Knob::onContextMenuCommand(int command) {
  if (command == 0) {
    const float v = getParam()->get();
    ValueClipboard::copy(m_uClipboardType, v, clipboardText(v));
  } else if (command == 1) {
    const checked_value<float> value =
        ValueClipboard::paste(m_uClipboardType, [this](const String& text) { return parseText(text); });
    // Left before anything is remembered or written, so a failed paste leaves no trace.
    if (!value.valid()) return;
    m_fRemembered = getParam()->get();
    setValue(value.get());
    commitUndo();
  } else if (command == 2) {
    Window* menu = m_pFrame ? m_pFrame->getActiveMenu() : nullptr;
    if (!menu) return;
    // The menu is put away before the edit field opens. Without an active menu the command does
    // nothing.
    menu->hide();
    editInline();
  }
}

// Must run after the parameter is written, since the text describes the new value. Knobs without
// an UndoPrefix property send no undo step.
void Knob::commitUndo() {
  const String prefix = getProperty<String>("UndoPrefix").value_or(String(""));
  if (prefix.IsEmpty()) return;
  // A visible readout supplies its own text, including an override or a plus sign. Otherwise the
  // value is formatted with the same number of decimals.
  const String value = m_pReadout && m_pReadout->isVisible()
                           ? m_pReadout->getText()
                           : String("%1").Arg(getParam()->get(), m_nDecimals, checked_value<char>('f'));
  const String units = getProperty<String>("UndoUnits").value_or(String(""));
  // The prefix Gain, the value 3.50 and the units dB with a leading space give "Gain: 3.50 dB"; no
  // space is put before the units here.
  getUndoStepSignal()(String("%1: %2%3").Arg(prefix).Arg(value).Arg(units));
}

// ---- Window ---------------------------------------------------------------------------------------

String Knob::getTypeName() { return String("Knob"); }

bool Knob::isAccessibilityIgnored() { return false; }

}  // namespace UI
