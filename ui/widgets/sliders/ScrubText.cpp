/*
 * Shows a float parameter as text and turns dragging, the wheel, keys, typing and pasting into
 * writes to it. Drag, wheel and key input becomes a delta, bent by logarithmicDelta in the
 * logarithmic modes and clamped in changeValueBy; typed, pasted, reset and swapped values go to
 * writeValue directly. None of these paths rebuilds the text: updateReadout does, once the binding
 * reports the value through onParamChanged. A drag and a held key each keep a grab open, so
 * hiding, disabling and focus loss run both endDrag and endKeyGesture, which do nothing when
 * nothing is open.
 */
#include "ui/widgets/sliders/ScrubText.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "TsBase/Util/Pasteboard.h"
#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/DIBits.h"
#include "ui/graphics/DrawContext.h"
#include "ui/graphics/Font.h"
#include "ui/graphics/MemoryDrawContext.h"
#include "ui/widgets/InlineEdit.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/controls/ValueClipboard.h"
#include "ui/widgets/sliders/ScaleLaws.h"

namespace UI {

namespace {

const unsigned kShift = 0x10, kCommand = 0x20;
const unsigned int kScrubClipboardCode = 0x54734154u;  // 'TsAT'
const char* const kWheelMultiplier = "Wheel Delta Multiplier";
const char* const kEditPrecision = "Inline Edit Decimal Precision";

// NaN fails both comparisons and comes back unchanged, so callers have to reject it before they
// clamp.
float clampInto(float v, value_range<float> r) { return v < r.min ? r.min : (v > r.max ? r.max : v); }

}  // namespace

ScrubText::ScrubText(Frame* frame, Window* parent, String name, Controller::FloatParam* param)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, param), m_uClipboardType(kScrubClipboardCode) {
  // Both constructors register the same name and code, so a value copied from one readout can be
  // pasted into another.
  m_uClipboardType = Util::RegisterPasteboardType(String("Tessaly_Audio_ScrubTextValue"), kScrubClipboardCode);
  init();
}

ScrubText::ScrubText(Frame* frame, Window* parent, String name, const String& keyPath)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, keyPath), m_uClipboardType(kScrubClipboardCode) {
  m_uClipboardType = Util::RegisterPasteboardType(String("Tessaly_Audio_ScrubTextValue"), kScrubClipboardCode);
  init();
}

void ScrubText::init() {
  addStyleClass("ScrubText");
  addStyledProperty<float>(kWheelMultiplier, Util::PropertyTypeName::Float(), 1.0f);
  addStyledProperty<unsigned int>(kEditPrecision, Util::PropertyTypeName::UInt(), 0u);
  // The precision is kept in a member and refreshed by the signal below, so editInline needs no
  // property lookup.
  m_inlineEditPrecision = getProperty<unsigned int>(kEditPrecision);
  getPropertyChangedSignal(kEditPrecision).connect(this, [this]() {
    m_inlineEditPrecision = getProperty<unsigned int>(kEditPrecision);
  });
  updateFromParam();
  setBounds(m_rect.left, m_rect.top, getWidth(), 14);
  setBounds(m_rect.left, m_rect.top, 30, 14);
  setPointingHandCursor();
  onPaletteChanged();
}

ScrubText::~ScrubText() {
  // The binding's grab ends with the view; close what is still open first
  // so that the parameter sees every gesture end once.
  if (m_bDragging && m_pFrame && m_pFrame->getCaptureWindow() == this) m_pFrame->clearMouseCapture();
  // The flags are cleared here instead of through endDrag and endKeyGesture, so destruction emits
  // neither released nor keyGestureEnded and records no undo step.
  m_bDragging = false;
  m_bKeyGestureActive = false;
  endGrab();
}

// An unbound readout counts as 0, so the drawing and key code can run without a parameter.
float ScrubText::currentValue() {
  Controller::FloatParam* p = getParam();
  return p ? p->get() : 0.0f;
}

void ScrubText::writeValue(float value) {
  if (Controller::FloatParam* p = getParam()) p->setInOneGesture(value);
}

// Infinity and NaN are dropped before they reach the parameter. The value is not clamped here, and
// valueChangedByUser follows even if it equals the old one.
void ScrubText::setValue(float value) {
  if (!std::isfinite(value)) return;
  writeValue(value);
  valueChangedByUser();
}

void ScrubText::setPointingHandCursor() { setCursor(Cursor(Cursor::PointingHand)); }

// ---- Range, readout and drawing --------------------------------------------------------------

void ScrubText::onParamBound() { configureFromRange(); }

void ScrubText::onParamChanged(float) { onParamValueChanged(); }

void ScrubText::onParamValueChanged() {
  updateReadout();
  invalidate();
}

// Derives decimals and drag step from the width of the range plus 1. A range of 0 to 1 gives a
// span of 2, so 2 decimals and 0.01 per pixel; 0 to 100 gives 101, so 1 decimal and 1.0; 20 to
// 20000 gives 19981, so no decimals and 10. An inverted range takes 2 decimals and the finest
// step. Decimals set through setDecimals survive a new range, while the sensitivity is recomputed
// each time.
void ScrubText::configureFromRange() {
  Controller::FloatParam* p = getParam();
  const value_range<float> r = p ? p->getRange() : value_range<float>(0.0f, 0.0f);
  const float span = r.max - r.min + 1.0f;
  if (!m_bDecimalsExplicit) m_nBaseDecimals = r.max < r.min ? 2 : span >= 1000 ? 0 : span <= 20 ? 2 : 1;
  m_fDragSensitivity = r.max < r.min ? 0.001f : span >= 1000 ? 10.0f : span >= 50 ? 1.0f : span >= 5 ? 0.1f : 0.01f;
  updateReadout();
}

void ScrubText::updateReadout() {
  Controller::FloatParam* p = getParam();
  const float v = currentValue();
  const float a = std::fabs(v);
  const value_range<float> r = p ? p->getRange() : value_range<float>(0.0f, 0.0f);
  int d;
  if (m_bMagnitudeDecimals) {
    // This mode looks only at the size of the value and ignores the base decimals: 0.5 gets 2, 50
    // gets 1 and 100 gets none.
    d = a <= 1.0f ? 2 : a < 100.0f ? 1 : 0;
  } else {
    d = m_nBaseDecimals;
    if (m_bLogScale && !m_bDecimalsExplicit) {
      const float m = std::max(std::fabs(r.min), std::fabs(r.max));
      // The loop raises e to the first power of ten not below the larger end of the range, and the
      // division then takes it one decade down. For 20 to 20000 it stops at 100000 and leaves
      // 10000. Small values gain decimals and large ones lose them: with 0 base decimals, 50 is
      // below 10000 / 100 and shows 1 decimal, while 440 is below 10000 / 10 and keeps 0.
      float e = 0.00001f;
      while (m > e && std::isfinite(e)) e *= 10.0f;
      e /= 10.0f;
      // The small factor lets a value that rounding left just under a decade count as having
      // reached it: 999.995 becomes about 1000.005 and is treated like 1000.
      const float f = 1.00001f * a;
      if (f < e / 1000.0f)
        d += 2;
      else if (f < e / 100.0f)
        d += 1;
      else if (f < e / 10.0f)
        ;
      else if (f < e)
        d -= 1;
      else
        d -= 2;
      // The decade steps can lead below zero or above the configured maximum, so both ends are
      // limited before formatting.
      d = d < 0 ? 0 : std::min(d, m_nMaxDecimals);
      // A value this close to zero is shown without decimals.
      if (a < 0.00001f) d = 0;
    }
  }
  if (m_nMinDisplayedDigits > 0 && v < std::pow(10.0f, static_cast<float>(m_nMinDisplayedDigits - 1))) {
    int k = 0;
    while (k < 40 && v > std::pow(10.0f, static_cast<float>(k + 1))) ++k;
    d = std::max(d, k);
  }
  // setDecimals stores any number it is given, so a negative count is stopped here. With
  // reciprocalDisplay, 0.25 and 2 decimals read (4.00); values of 1 and above are shown as they
  // are.
  if (d < 0) d = 0;
  // A reciprocal needs a positive value.
  m_displayText = reciprocalDisplay && v < 1.0f && v > 0.0f ? String("(%1)").Arg(1.0f / v, d) : String("%1").Arg(v, d);
  // getFocusRect measures the text unless fixedWidth is set, so a new text can change the size of
  // the focus indicator.
  if (m_pFrame && m_pFrame->getFocusWindow() == this && !fixedWidth.valid()) m_pFrame->updateFocusIndicator(true);
  // The cached image still shows the old text. Dropping it makes the next draw build a new one.
  dropPreRendered();
  invalidate();
}

// Without a canvas or font the width is 0, which the alignment code treats like an empty text.
int ScrubText::getTextWidth() const {
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont(checked_value<unsigned int>(fontIndex), false) : nullptr;
  return font ? font->getTextWidth(m_displayText) : 0;
}

// 1 centres the text, 2 sets it flush right and other values leave it at the left. The offset
// turns negative for a text wider than the window: 40 pixels in a window of 30 give -5 when
// centred and -10 when flush right.
int ScrubText::getAlignmentOffset() const {
  if (alignment == 1) return (getWidth() - getTextWidth()) / 2;
  if (alignment == 2) return getWidth() - getTextWidth();
  return 0;
}

void ScrubText::dropPreRendered() { m_pPreRendered.reset(); }

void ScrubText::draw(DrawContext& dc) {
  Canvas* canvas = getCanvas();
  Font* font = canvas ? canvas->getFont(checked_value<unsigned int>(fontIndex), false) : nullptr;
  if (!font) return;
  const unsigned int color = getColor();
  const int textWidth = font->getTextWidth(m_displayText);
  // The image is built lazily, on the first draw after dropPreRendered, and is skipped for a text
  // without width.
  if (m_bPreRendered && !m_pPreRendered && textWidth > 0) {
    MemoryDrawContext memory(String("Pre-rendered Text"));
    memory.setSize(Size(textWidth, font->getLineHeight()), 1.0f);
    memory.setOrigin(Point(0, 0));
    memory.setClip(Rect(0, textWidth - 1, 0, font->getLineHeight() - 1));
    memory.fillRect(Rect(0, textWidth - 1, 0, font->getLineHeight() - 1), 1, 0xFF000000u, 255);
    memory.drawText(font, Point(0, 0), m_displayText, 0xFFFFFFFFu, 255);
    m_pPreRendered = memory.snapshot();
    if (m_pPreRendered) {
      for (int y = 0; y < m_pPreRendered->getHeight(); ++y)
        for (int x = 0; x < m_pPreRendered->getWidth(); ++x) {
          // The text was drawn white on black, so a channel of a pixel tells how much the glyph
          // covers it. The red one becomes the alpha and the text colour fills the rest: coverage
          // 0x80 with colour 0xFF112233 gives 0x80112233. The colour is thus part of the cached
          // image.
          const uint32_t red = (m_pPreRendered->getPixel(x, y) >> 16) & 0xFFu;
          m_pPreRendered->setPixel(x, y, (red << 24) | (color & 0x00FFFFFFu));
        }
    }
  }
  const int x = alignment == 1 ? (getWidth() - textWidth) / 2 : alignment == 2 ? getWidth() - textWidth : 0;
  const unsigned int e = getEffectiveAlpha();
  // Adding 127 before the division rounds to the nearest step. A disabled readout at full alpha
  // gets 136, and at 128 it gets 68.
  const unsigned char alpha = static_cast<unsigned char>((e * (isEnabled() ? 255u : 136u) + 127u) / 255u);
  if (isEnabled() || !hideTextWhenDisabled) {
    if (m_pPreRendered)
      dc.drawDIBits(m_pPreRendered.get(), m_pPreRendered->getRect(), Point(x, 0), static_cast<unsigned char>(e));
    else if (m_displayText.Length())
      dc.drawText(font, Point(x, 0), m_displayText, color, alpha);
  }
  if (dottedUnderline)
    for (int px = x; px < x + textWidth; px += 2) dc.setPixel(Point(px, font->getAscent() + 1), color, alpha);
}

// The rectangle is in absolute coordinates with inclusive ends, hence the - 1: a text 20 wide at x
// 100 covers 100 to 119. A fixed width starts at the left edge whatever the alignment.
Rect ScrubText::getFocusRect() {
  const int w = fixedWidth.valid() ? fixedWidth.get() : getTextWidth();
  const int offset = fixedWidth.valid() ? 0 : getAlignmentOffset();
  const Point at = getAbsolutePosition();
  return Rect(at.x + offset, at.x + offset + w - 1, at.y + 2, at.y + getHeight() - 3);
}

String ScrubText::getDisplayName() { return getName(); }
String ScrubText::getAccessibilityText() { return getDisplayName(); }

// ---- Settings ----------------------------------------------------------------------------------

void ScrubText::setLogScale(bool on, value_range<float> span) {
  m_bLogScale = on;
  m_logSpan = span;
  updateReadout();
}

// Affects dragging only, whereas setLogScale also changes wheel, keys and decimals. Both write the
// same span, so the later call decides it for both modes.
void ScrubText::setLogDrag(bool on, value_range<float> span) {
  m_bLogDrag = on;
  m_logSpan = span;
  updateReadout();
}

void ScrubText::setMagnitudeDecimals(bool on) {
  if (on == m_bMagnitudeDecimals) return;
  m_bMagnitudeDecimals = on;
  updateReadout();
}

void ScrubText::setDecimals(int decimals) {
  // Returns early only if the count was already explicit. Asking for the number that the range
  // happened to give must still set the flag, or the next range change would replace it.
  if (decimals == m_nBaseDecimals && m_bDecimalsExplicit) return;
  m_nBaseDecimals = decimals;
  m_bDecimalsExplicit = true;
  updateReadout();
  invalidate();
}

void ScrubText::setMaxDecimals(int decimals) {
  if (decimals == m_nMaxDecimals) return;
  m_nMaxDecimals = decimals;
  updateReadout();
  invalidate();
}

void ScrubText::setMinDisplayedDigits(int digits) {
  if (digits == m_nMinDisplayedDigits) return;
  m_nMinDisplayedDigits = digits;
  updateReadout();
  invalidate();
}

void ScrubText::setWheelDeltaMultiplier(float multiplier) { setProperty<float>(kWheelMultiplier, multiplier); }

void ScrubText::setPreRendered(bool preRendered) {
  if (preRendered == m_bPreRendered) return;
  m_bPreRendered = preRendered;
  dropPreRendered();
}

// ---- Value changes ------------------------------------------------------------------------------

bool ScrubText::changeValueBy(float delta) {
  Controller::FloatParam* p = getParam();
  if (!p || !std::isfinite(delta)) return false;
  // Clamping comes before the comparison, so pushing against an end of the range writes nothing
  // and emits nothing. In 0 to 100, a delta of 1 takes 99.5 to 100, and the next one returns
  // false.
  const float n = clampInto(p->get() + delta, p->getRange());
  if (n == p->get()) return false;
  writeValue(n);
  valueChangedByUser();
  return true;
}

// Both axes count equally, so three pixels right and three pixels down cancel out.
float ScrubText::combineDragDelta(float dx, float dy) { return dx + dy; }

// Converts the value to a position on the logarithmic span, adds d there and converts back. With a
// range of 20 to 20000 and a span of 0 to 100, ten positions are 0.3 of a decade, so the value is
// multiplied by about 1.995: from 2000 the answer is about 1990, from 20 about 19.9. The result
// may lead outside the range; changeValueBy clamps it.
float ScrubText::logarithmicDelta(float d, float v) {
  Controller::FloatParam* p = getParam();
  if (!p) return 0.0f;
  const value_range<float> r = p->getRange();
  value_range<float> span = m_logSpan;
  // An inverted span, which is also the initial one, stands for 0 to 100.
  if (span.max < span.min) span = value_range<float>(0.0f, 100.0f);
  float lo, hi;
  // A logarithm needs positive ends, so a range that starts at or below zero is shifted to start
  // at 1. For 0 to 99 the working range is 1 to 100, the value 9 becomes 10 and lies at position
  // 50 of 100.
  if (r.min <= 0.0f) {
    lo = 1.0f;
    hi = r.max + 1.0f - r.min;
  } else {
    lo = r.min;
    hi = r.max;
  }
  const float l0 = ScaleLaws::guardedLog10(lo), l1 = ScaleLaws::guardedLog10(hi);
  const float c = clampInto(v, r);
  const float m = r.min == r.max ? lo : lo + (hi - lo) * (c - r.min) / (r.max - r.min);
  // Equal ends would divide by zero here and in the two conversions after it, so each of them
  // falls back to the lower end.
  const float pos = l0 == l1 ? span.min : span.min + (span.max - span.min) * (ScaleLaws::guardedLog10(m) - l0) / (l1 - l0);
  const float l = span.min == span.max ? l0 : l0 + (l1 - l0) * (pos + d - span.min) / (span.max - span.min);
  const float next = lo == hi ? r.min : r.min + (std::pow(10.0f, l) - lo) / (hi - lo) * (r.max - r.min);
  const float delta = next - c;
  // A power that overflowed would give an infinite or NaN delta. It is replaced by 0, which leaves
  // the value where it is.
  return std::isfinite(delta) ? delta : 0.0f;
}

// Keeps the old value so that a later Shift-click can bring it back. The undo step is left to the
// caller.
void ScrubText::resetToDefault() {
  Controller::FloatParam* p = getParam();
  if (!p) return;
  m_rememberedValue = p->get();
  writeValue(p->getDefault());
  valueChangedByUser();
}

void ScrubText::swapWithRemembered() {
  // The old value is read before the write, because it becomes the remembered one afterwards.
  // Callers must have checked that a remembered value exists. With 3 shown and 7 remembered, one
  // swap shows 7 and a second shows 3 again.
  const float v = currentValue();
  writeValue(m_rememberedValue.get());
  valueChangedByUser();
  m_rememberedValue = v;
}

// Without an UndoPrefix property no step is announced. With the prefix Gain, the units " dB", the
// value 3.5 and 1 base decimal, the text is "Gain: 3.5 dB".
void ScrubText::commitUndo() {
  const String prefix = getProperty<String>("UndoPrefix").value_or(String(""));
  if (prefix.Length() == 0) return;
  const String units = getProperty<String>("UndoUnits").value_or(String(""));
  getUndoStepSignal()(
      String("%1: %2%3").Arg(prefix).Arg(String("%1").Arg(currentValue(), std::max(m_nBaseDecimals, 0))).Arg(units));
}

// ---- Mouse ------------------------------------------------------------------------------------------

bool ScrubText::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  pressed();
  const bool shift = (modifiers & kShift) != 0;
  const bool option = isAltKeyDown(), control = isControlKeyDown();
  // Option resets. With Shift also held it resets only if Control is down too; otherwise the press
  // goes on to the swap below. Neither of the two starts a drag.
  if ((option && !shift) || (option && shift && control)) {
    resetToDefault();
    commitUndo();
    return true;
  }
  // With nothing remembered yet, a Shift press falls through and starts a drag, where Shift speeds
  // up the movement.
  if (shift && m_rememberedValue.valid()) {
    const float v = currentValue();
    swapWithRemembered();
    if (currentValue() != v) commitUndo();
    return true;
  }
  // An older drag or key gesture is closed first, so its grab ends before a new one begins.
  endDrag();
  endKeyGesture();
  if (focusOnPress && m_pFrame) m_pFrame->setFocus(this);
  dragStarted();
  if (m_pFrame) m_pFrame->setMouseCapture(this);
  m_bDragging = true;
  m_pressPoint = pt;
  m_lastPoint = pt;
  setPointingHandCursor();
  // The value at the press has two uses: endDrag compares with it to decide on an undo step, and a
  // later Shift-click returns to it.
  m_rememberedValue = currentValue();
  beginGrab();
  return true;
}

bool ScrubText::onMouseMove(const Point& pt, unsigned modifiers) {
  const bool captured = m_pFrame && m_pFrame->getCaptureWindow() == this;
  if (!captured) {
    // The capture went elsewhere without a release reaching us.
    if (m_bDragging) endDrag();
    return false;
  }
  if (!m_lastPoint.valid() || pt == m_lastPoint.get()) return true;
  // In the logarithmic modes a pixel is worth 0.1 span positions whatever the range, so a span of
  // 0 to 100 takes 1000 pixels.
  const float s = (m_bLogScale || m_bLogDrag) ? 0.1f : m_fDragSensitivity;
  if (m_pressPoint.valid()) {
    const Point& p0 = m_pressPoint.get();
    if (pt.x < p0.x - 2 || pt.x > p0.x + 2 || pt.y < p0.y - 2 || pt.y > p0.y + 2) m_pressPoint = checked_value<Point>();
  }
  const Point& last = m_lastPoint.get();
  // Screen y grows downwards, so the vertical difference is taken the other way round to make up
  // positive.
  float d = combineDragDelta(static_cast<float>(pt.x - last.x) * s, static_cast<float>(last.y - pt.y) * s);
  // The modifiers act before the logarithmic conversion and thus scale span positions there. Shift
  // and Command together cancel out.
  if (modifiers & kShift) d *= 10.0f;
  if (modifiers & kCommand) d *= 0.1f;
  if (m_bLogScale || m_bLogDrag) d = logarithmicDelta(d, currentValue());
  // The point advances even if the value is stuck at an end, so overshoot is not stored and
  // turning back acts at once. It must follow the computation of d, because last refers into
  // m_lastPoint.
  m_lastPoint = pt;
  changeValueBy(d);
  return true;
}

void ScrubText::endDrag() {
  if (!m_bDragging) return;
  // Cleared before the capture is released and the signals go out, so a nested call returns at
  // once and the grab ends only once.
  m_bDragging = false;
  if (m_pFrame && m_pFrame->getCaptureWindow() == this) m_pFrame->clearMouseCapture();
  m_lastPoint = checked_value<Point>();
  setPointingHandCursor();
  m_pressPoint = checked_value<Point>();
  endGrab();
  released();
  if (!m_rememberedValue.valid() || currentValue() != m_rememberedValue.get()) commitUndo();
}

bool ScrubText::onMouseLeftRelease(const Point&, unsigned) {
  // The frame clears its capture before it sends the release that ends a
  // capture taken over by another window, so a running drag counts too.
  const bool captured = m_pFrame && m_pFrame->getCaptureWindow() == this;
  if (!captured && !m_bDragging) return false;
  endDrag();
  return true;
}

bool ScrubText::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  (void)pt;
  if ((modifiers & kShift) && m_rememberedValue.valid()) {
    swapWithRemembered();
    return true;
  }
  editInline();
  return true;
}

bool ScrubText::onMouseWheel(const Point&, int delta, unsigned modifiers) {
  pressed();
  if (!wheelEnabled) return false;
  const float multiplier = getProperty<float>(kWheelMultiplier).value_or(1.0f);
  // 120 is one notch of the wheel. With a multiplier of 1 and a sensitivity of 0.1, a notch moves
  // the value by 0.1, or by 1 with Shift.
  float d = static_cast<float>(delta) * multiplier / 120.0f * m_fDragSensitivity;
  if (modifiers & kShift) d *= 10.0f;
  if (modifiers & kCommand) d *= 0.1f;
  if (m_bLogScale) d = logarithmicDelta(d, currentValue());
  const float before = currentValue();
  if (changeValueBy(d)) wheelChanged();
  if (currentValue() != before) commitUndo();
  return true;
}

// ---- Keys ---------------------------------------------------------------------------------------------

bool ScrubText::onKeyDown(unsigned key, unsigned modifiers, bool) {
  if (isAltKeyDown()) return false;
  if (key == 4096 || key == 113) {
    editInline();
    return true;
  }
  float i;
  // Codes 33 to 40 are the page, End, Home and arrow keys that Slider.cpp names. On the linear
  // scale End relies on clamping: with a step of 1 in a range of 0 to 100, 50 becomes 100050 and
  // ends at 100.
  switch (key) {
    case 33: i = 10.0f; break;
    case 34: i = -10.0f; break;
    case 35: i = 100000.0f; break;
    case 36: i = -100000.0f; break;
    case 37: i = -1.0f; break;
    case 38: i = 1.0f; break;
    case 39: i = 1.0f; break;
    case 40: i = -1.0f; break;
    default: return false;
  }
  if (modifiers & kShift) i *= 10.0f;
  if (modifiers & kCommand) i *= 0.1f;
  i *= keyStepOverride.valid() ? keyStepOverride.get() : keyStep;
  if (m_bLogScale) i = logarithmicDelta(i, currentValue());
  // The gesture opens before the first step, so a held key is one gesture.
  if (!m_bKeyGestureActive && !m_bDragging) {
    beginGrab();
    m_bKeyGestureActive = true;
  }
  changeValueBy(i);
  return true;
}

// The release of any key gets here through onKeyUp, so the flag keeps unrelated keys from
// recording undo steps or ending a grab that was not opened.
void ScrubText::endKeyGesture() {
  if (!m_bKeyGestureActive) return;
  m_bKeyGestureActive = false;
  commitUndo();
  endGrab();
  keyGestureEnded();
}

bool ScrubText::onKeyUp(unsigned, unsigned) {
  endKeyGesture();
  return true;
}

// ---- Inline edit ----------------------------------------------------------------------------------------

void ScrubText::editInline() {
  InlineEdit edit;
  edit.frame = m_pFrame;
  edit.text = m_inlineEditPrecision.valid()
                  ? String("%1").Arg(currentValue(), static_cast<int>(m_inlineEditPrecision.get()))
                  : m_displayText;
  const int textWidth = getTextWidth();
  const Point at = getAbsolutePosition();
  edit.centre = Point(at.x + textWidth / 2, at.y + getHeight() / 2 - 1);
  edit.width = getWidth() + 15;
  edit.alignment = 1;
  if (editTextInline(edit)) applyEditedText(edit.text);
}

void ScrubText::applyEditedText(const String& typed) {
  Controller::FloatParam* p = getParam();
  if (!p) return;
  String t = typed.Simplified();
  // The unit goes first because the k stands before it: 1.5khz loses hz, then k, and gives 1.5
  // times 1000.
  if (t.EndsWith(String("hz"), false)) t = t.Left(t.Length() - 2);
  double multiplier = 1.0;
  if (t.EndsWith(String("k"), false)) {
    t = t.Left(t.Length() - 1);
    multiplier = 1000.0;
  }
  // A blank left between the number and its unit makes it no number.
  if (t.Length() == 0 || t.Find(' ', 0, true).valid()) return;
  const checked_value<double> parsed = t.ToDouble();
  if (!parsed.valid() || std::isnan(parsed.get())) return;
  // Typed numbers beyond the range go to its nearest end: 30k in 20 to 20000 gives 20000. NaN had
  // to be refused above, since the clamp would let it through.
  const float n = clampInto(static_cast<float>(parsed.get() * multiplier), p->getRange());
  m_rememberedValue = p->get();
  if (n == p->get()) return;
  writeValue(n);
  valueChangedByUser();
  commitUndo();
}

// ---- Context menu and clipboard --------------------------------------------------------------------------

bool ScrubText::onMouseRightPress(const Point& pt, unsigned) {
  if (!m_pFrame) return false;
  // While a window holds the mouse, the press is swallowed and no menu opens, so a running drag is
  // not disturbed.
  if (m_pFrame->getCaptureWindow()) return true;
  Menu* menu = dynamic_cast<Menu*>(m_pFrame->getActiveMenu());
  if (!menu) return false;
  // The menu belongs to the frame and is reused, so entries from its last use are removed first.
  menu->clear();
  menu->addTextItem(String("Copy"), nullptr).connect(this, [this]() { onMenuCommand(0); });
  if (ValueClipboard::canPaste(m_uClipboardType))
    menu->addTextItem(String("Paste"), nullptr).connect(this, [this]() { onMenuCommand(1); });
  menu->popupAt(this, pt);
  return true;
}

void ScrubText::onMenuCommand(unsigned int command) {
  Controller::FloatParam* p = getParam();
  if (!p) return;
  if (command == 0) {
    ValueClipboard::copy(m_uClipboardType, p->get());
    return;
  }
  if (command != 1) return;
  const checked_value<float> v = ValueClipboard::paste(m_uClipboardType);
  // Pasting the value already shown changes nothing, not even the remembered value.
  if (!v.valid() || v.get() == p->get()) return;
  m_rememberedValue = p->get();
  writeValue(v.get());
  valueChangedByUser();
  commitUndo();
}

// ---- State ----------------------------------------------------------------------------------------------------

void ScrubText::onHide() {
  endDrag();
  endKeyGesture();
  Window::onHide();
}

void ScrubText::onEnabledChanged(bool enabled) {
  // A disabled readout must not keep the mouse or an open grab, so both kinds of gesture are
  // closed here.
  if (!enabled) {
    endDrag();
    endKeyGesture();
  }
  dropPreRendered();
  invalidate();
}

void ScrubText::onFocusGained() { focusGained(); }

void ScrubText::onFocusLost() {
  endDrag();
  endKeyGesture();
}

}  // namespace UI
