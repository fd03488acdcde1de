/*
 * Binds one float parameter to a slider with its labels and readout, translating between parameter
 * values and integer thumb positions. Signals from the slider, wheel steps, typed text and menu
 * commands become values that go through writeValue(), which passes them to the parameter. The way
 * back runs from onParamChanged() to syncSliderToValue(), which moves the thumb with its position
 * signal blocked, then to the markers and the readout text. Drag and key gestures each have a flag
 * that pairs beginGrab() with endGrab(), and m_fRememberedValue serves both undo detection and the
 * Shift-press swap. A slider must be in m_pSlider before connectSliderSignals() is called.
 */
#include "ui/widgets/sliders/SliderGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "TsBase/Util/Pasteboard.h"
#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/core/Frame.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"
#include "ui/widgets/controls/ValueClipboard.h"
#include "ui/widgets/sliders/ScaleLaws.h"
#include "ui/widgets/sliders/Slider.h"

namespace UI {

namespace {

// On the wheel, Command divides the step by ten and Shift multiplies it by ten. Shift on a left
// press swaps in the remembered value.
const unsigned kShift = 0x10;
const unsigned kCommand = 0x20;
const unsigned int kSliderClipboardCode = 0x54734153u;  // 'TsAS'

// The order is shared with the switch in init() and with the index that onMetricChanged()
// receives, so an entry moved here must move there too.
const char* const kOffsetProperties[6] = {"Label X Offset",  "Label Y Offset",      "Readout X Offset",
                                          "Readout Y Offset", "Unit Label X Offset", "Unit Label Y Offset"};

// Read on every drag step: made once rather than from the literal each time.
const String& scaleTypeName() {
  static const String name("Scale Type");
  return name;
}
const String& centrePercentName() {
  static const String name("Inverse Ratio Percent");
  return name;
}

// A NaN passes through unchanged because both comparisons are false; writeValue() is where it gets
// refused.
float clampInto(float v, value_range<float> r) { return v < r.min ? r.min : (v > r.max ? r.max : v); }

float power10(float e) { return std::pow(10.0f, e); }

}  // namespace

// ---- SliderGroupBase ----------------------------------------------------------------------------

SliderGroupBase::SliderGroupBase(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, true) {
  addStyleClass("SliderGroupBase");
}

SliderGroupBase::SliderGroupBase(Frame* frame, Window* parent, String name, Controller::FloatParam* param)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, param) {
  addStyleClass("SliderGroupBase");
}

SliderGroupBase::SliderGroupBase(Frame* frame, Window* parent, String name, const String& keyPath)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, keyPath) {
  addStyleClass("SliderGroupBase");
}

SliderGroupBase::~SliderGroupBase() = default;

Slider* SliderGroupBase::getSlider() { return nullptr; }

// writeValue() calls this after it has dropped NaN and unchanged values, so an override need not
// repeat those checks.
void SliderGroupBase::setParamValue(float value) {
  if (Controller::FloatParam* p = getParam()) p->setInOneGesture(value);
}

String SliderGroupBase::getTypeName() { return String("SliderGroupBase"); }
String SliderGroupBase::getAccessibilityText() { return String(""); }
bool SliderGroupBase::isAccessibilityIgnored() { return false; }

// ---- SliderGroup: construction -----------------------------------------------------------------

SliderGroup::SliderGroup(Frame* frame, Window* parent, String name, Orientation orientation,
                         Controller::FloatParam* param)
    : SliderGroupBase(frame, parent, std::move(name), param), m_uClipboardType(kSliderClipboardCode) {
  // The id returned by the registration replaces the code from the initializer list, and copy,
  // canPaste and paste all use that id.
  m_uClipboardType = Util::RegisterPasteboardType(String("Tessaly_Audio_SliderValue"), kSliderClipboardCode);
  init(orientation);
}

SliderGroup::SliderGroup(Frame* frame, Window* parent, String name, Orientation orientation, const String& keyPath)
    : SliderGroupBase(frame, parent, std::move(name), keyPath), m_uClipboardType(kSliderClipboardCode) {
  m_uClipboardType = Util::RegisterPasteboardType(String("Tessaly_Audio_SliderValue"), kSliderClipboardCode);
  init(orientation);
}

// Runs inside both constructors, so virtual calls made from here reach SliderGroup's versions and
// not those of a derived class.
void SliderGroup::init(Orientation orientation) {
  addStyleClass("SliderGroup");
  setDynamicLayout(LayoutFactoryMade);
  namespace T = Util::PropertyTypeName;
  // The enum types are registered under the names that the addStyledProperty() calls below refer
  // to, so this comes first. Without a canvas there is no serializer to register with.
  if (Canvas* canvas = getCanvas()) {
    EnsureNamedEnumType<DefaultFont>(canvas->getPropertySerializer(), String("Font"));
    EnsureNamedEnumType<Orientation>(canvas->getPropertySerializer(), String("Orientation"));
    EnsureNamedEnumType<SliderScaleType>(canvas->getPropertySerializer(), String("Scale Type"));
  }
  addStyledProperty<DefaultFont>("Label Font", String("Font"), DEFAULTFONT_NORMAL);
  getPropertyChangedSignal("Label Font").connect(this, [this]() {
    const checked_value<DefaultFont> f = getProperty<DefaultFont>("Label Font");
    if (f.valid()) setLabelFont(f.get());
    invalidate();
  });
  for (int i = 0; i < 6; ++i) {
    addStyledProperty<int>(kOffsetProperties[i], T::Int(), 0);
    // The index is captured by value, so each of the six listeners keeps its own. Label offsets
    // lay the group out again, while the two readout offsets go to the slider, which places its
    // readout itself.
    getPropertyChangedSignal(kOffsetProperties[i]).connect(this, [this, i]() {
      const int v = getProperty<int>(kOffsetProperties[i]).value_or(0);
      switch (i) {
        case 0: m_labelOffset.x = v; layoutChildren(); break;
        case 1: m_labelOffset.y = v; layoutChildren(); break;
        case 2: if (m_pSlider) m_pSlider->setReadoutXOffset(v); break;
        case 3: if (m_pSlider) m_pSlider->setReadoutYOffset(v); break;
        case 4: m_unitLabelOffset.x = v; layoutChildren(); break;
        default: m_unitLabelOffset.y = v; layoutChildren(); break;
      }
    });
  }
  addStyledProperty<Orientation>("Orientation", String("Orientation"), orientation);
  getPropertyChangedSignal("Orientation").connect(this, [this]() {
    applyOrientation(getProperty<Orientation>("Orientation").value_or(OrientationHorizontal));
  });
  addStyledProperty<SliderScaleType>("Scale Type", String("Scale Type"), ScaleLinear);
  // A new scale leaves the parameter's value alone and moves the thumb and markers to where their
  // values now lie.
  getPropertyChangedSignal("Scale Type").connect(this, [this]() {
    onScaleTypeChanged();
    syncSliderToValue();
    updateMarker();
  });
  addStyledProperty<float>("Inverse Ratio Percent", T::Float(), 50.0f);
  getPropertyChangedSignal("Inverse Ratio Percent").connect(this, [this]() {
    syncSliderToValue();
    updateMarker();
  });
  addStyledProperty<unsigned int>("Inline Edit Decimal Precision", T::UInt(), 0u);
  // Connected after the property is added, so only a later change writes m_inlineEditPrecision.
  // updateReadoutText() supplies separate editor text only while that field is valid.
  getPropertyChangedSignal("Inline Edit Decimal Precision").connect(this, [this]() {
    m_inlineEditPrecision = getProperty<unsigned int>("Inline Edit Decimal Precision").value_or(0u);
  });
  addStyledProperty<checked_value<float>>("Fixed Key Adjust Delta", T::CheckedFloat(), checked_value<float>());
  updateFromParam();
}

SliderGroup::~SliderGroup() {
  // Gestures end first, while the parameter and the connections still exist, so the parameter is
  // not left grabbed by a destroyed group.
  endOpenGestures();
  m_positionConnection.disconnect();
  m_sliderConnections.clear();
  m_toValue.clear();
  m_toPosition.clear();
  for (Text** t : {&m_pUnitLabel, &m_pSecondLabel, &m_pLabel}) {
    // The member is cleared before the delete, so code that runs during the deletion finds no
    // label instead of one half destroyed.
    Text* label = *t;
    *t = nullptr;
    delete label;
  }
}

void SliderGroup::connectSliderSignals() {
  if (!m_pSlider) return;
  Slider* s = m_pSlider;
  // Held apart from the other connections because syncSliderToValue() blocks this one alone while
  // it moves the thumb.
  m_positionConnection = s->positionChanged.connect(this, [this](unsigned int p) { onSliderPositionChanged(p); });
  auto keep = [this](const SignalConnection& c) { m_sliderConnections.emplace_back(c); };
  keep(s->positionJumped.connect(this, [this](unsigned int p) { onSliderJumped(p); }));
  keep(s->fineStep.connect(this, [this](unsigned int p, int k) { onSliderFineStep(p, k); }));
  // The value stored at the press is what onSliderReleased() compares with, so a press that ends
  // on the same value commits no undo step.
  keep(s->pressed.connect(this, [this]() { rememberValue(); }));
  keep(s->pressFinished.connect(this, [this]() { interactionStarted(); }));
  keep(s->gestureBegin.connect(this, [this]() {
    // One gesture at a time: a key gesture still open ends first.
    onKeyAdjustEnd();
    // While this is set, onKeyAdjust() opens no gesture of its own, and endOpenGestures() knows
    // there is a grab to end if the group is hidden or disabled in mid-drag.
    m_bDragGestureOpen = true;
    beginGrab();
  }));
  keep(s->released.connect(this, [this]() { onSliderReleased(); }));
  keep(s->gestureEnd.connect(this, [this]() {
    // The gesture may already have been ended by endOpenGestures(); without this test the slider's
    // later signal would end the grab a second time.
    if (!m_bDragGestureOpen) return;
    m_bDragGestureOpen = false;
    endGrab();
  }));
  keep(s->textEntered.connect(this, [this](const String& text) { setValueFromText(text); }));
  keep(s->keyAdjust.connect(this, [this](bool up, checked_value<unsigned int> e, bool) { onKeyAdjust(up, e); }));
  keep(s->keyAdjustEnd.connect(this, [this]() { onKeyAdjustEnd(); }));
  keep(s->resetClicked.connect(this, [this]() { resetToDefault(); }));
  keep(s->doubleClicked.connect(this, [this]() { resetToDefault(); }));
  keep(s->focusGained.connect(this, [this]() { focusGained(); }));
  // A key gesture ends when the focus moves on, even with the key still held.
  keep(s->focusLost.connect(this, [this]() {
    onKeyAdjustEnd();
    focusLost();
  }));
  // The slider can be destroyed before the group. Clearing the pointer here is what the null tests
  // on m_pSlider in the other methods rely on.
  keep(s->getDestroyingSignal().connect(this, [this]() {
    endOpenGestures();
    m_positionConnection.disconnect();
    m_sliderConnections.clear();
    m_pSlider = nullptr;
  }));
  keep(editRequested.connect(this, [this]() {
    if (m_pSlider) m_pSlider->editInline();
  }));
  adoptSliderFixedSize();
}

// ---- Positions and values ----------------------------------------------------------------------

unsigned int SliderGroup::trackLength() const { return m_pSlider ? m_pSlider->getTrackLength() : 0u; }

// True switches the wheel, the keys, the readout and typed text to working on the reciprocal for
// values below 1.
bool SliderGroup::isRatioScale() const {
  const SliderScaleType t = getScaleType();
  return t == ScaleRatioLinear || t == ScaleRatioLog;
}

value_range<float> SliderGroup::getValueRange() {
  Controller::FloatParam* p = getParam();
  return p ? p->getRange() : value_range<float>(0.0f, 0.0f);
}

SliderScaleType SliderGroup::getScaleType() const {
  return const_cast<SliderGroup*>(this)->getProperty<SliderScaleType>(scaleTypeName()).value_or(ScaleLinear);
}

void SliderGroup::setScaleType(SliderScaleType type) {
  // The property signals only a change; the listener's work runs on every write.
  if (setProperty<SliderScaleType>("Scale Type", type)) return;
  onScaleTypeChanged();
  syncSliderToValue();
  updateMarker();
}

float SliderGroup::getInverseRatioPercent() const {
  return const_cast<SliderGroup*>(this)->getProperty<float>(centrePercentName()).value_or(0.0f);
}

void SliderGroup::setInverseRatioPercent(float percent) { setProperty<float>("Inverse Ratio Percent", percent); }

// Undoes inversion first: with N = 100 and an inverted scale, position 30 counts as q = 70. The
// end values take precedence over everything else at q = 0 and q = N. A mapping function comes
// next and receives the plain fraction p / N, without inversion or quantizing; otherwise the scale
// law gives the value.
float SliderGroup::positionToValue(unsigned int position) {
  const value_range<float> r = getValueRange();
  if (!m_pSlider) return r.min;
  const int n = static_cast<int>(trackLength());
  const int p = static_cast<int>(position);
  const int q = m_bInverted ? n - p : p;
  if (m_lowEndValue.valid() && q == 0) return m_lowEndValue.get();
  if (m_highEndValue.valid() && q >= n) return m_highEndValue.get();
  // Written as a negated comparison so that a range containing NaN is caught along with a reversed
  // one.
  if (!(r.max >= r.min)) return r.min;
  if (m_toValue) {
    const float t = n == 0 ? 0.0f : static_cast<float>(p) / static_cast<float>(n);
    return r.min + (r.max - r.min) * m_toValue(t);
  }
  float v = clampInto(sliderPositionToValue(getScaleType(), q, value_range<int>(0, n), r, getInverseRatioPercent()), r);
  return quantizeValue(v);
}

float SliderGroup::quantizeValue(float v) const {
  if (roundToInteger) v = static_cast<float>(ScaleLaws::roundToInt(v));
  // A zero quantum means no grid and would otherwise divide by zero. Halves round away from zero
  // because the cast truncates: with a quantum of 0.25, 0.4 gives 1.6, then 2.1, then 2, so 0.5;
  // -0.4 gives -0.5 in the same way.
  if (quantum.valid() && quantum.get() != 0.0) {
    const double q = quantum.get();
    const double x = static_cast<double>(v) / q;
    v = static_cast<float>(static_cast<double>(static_cast<long long>(x + (x < 0 ? -0.5 : 0.5))) * q);
  }
  return v;
}

// The inverse of positionToValue(), with the same precedence: end values, matched exactly, then
// the mapping function, then the scale law.
unsigned int SliderGroup::valueToPosition(float value) {
  const value_range<float> r = getValueRange();
  if (!m_pSlider) return r.min > 0.0f ? static_cast<unsigned int>(r.min) : 0u;
  const unsigned int n = trackLength();
  if (m_lowEndValue.valid() && value == m_lowEndValue.get()) return m_bInverted ? n : 0u;
  if (m_highEndValue.valid() && value == m_highEndValue.get()) return m_bInverted ? 0u : n;
  if (m_toPosition) {
    // A range of zero width maps to fraction 0, which avoids a division by zero.
    const float t = r.min == r.max ? 0.0f : (value - r.min) / (r.max - r.min);
    const int p = ScaleLaws::roundToInt(static_cast<float>(n) * m_toPosition(t));
    // A negative result must become 0 before the cast, since as an unsigned number it would wrap
    // to a huge position.
    return p < 0 ? 0u : static_cast<unsigned int>(p);
  }
  const int p = sliderValueToPosition(getScaleType(), value_range<int>(0, static_cast<int>(n)), r, value,
                                      getInverseRatioPercent());
  // Limited to 0..N before the inversion, so that n - up cannot wrap below zero. With N = 100, a
  // value at 70 on an inverted scale gives position 30.
  const unsigned int up = std::min(static_cast<unsigned int>(std::max(p, 0)), n);
  return m_bInverted ? n - up : up;
}

// ---- Writing and following the parameter --------------------------------------------------------

void SliderGroup::setValue(float value) { writeValue(value); }

// The common path for value changes, whether from a drag, key, wheel, typed text, paste or reset.
// It opens no gesture flag and commits no undo step; the callers do that around it.
void SliderGroup::writeValue(float value) {
  Controller::FloatParam* p = getParam();
  if (!p) return;
  // An infinite end value stands for that end of the parameter's range: the
  // parameter takes finite values only.
  if (std::isinf(value)) value = value < 0.0f ? p->getRange().min : p->getRange().max;
  // NaN is refused here. An unchanged value returns too, so valueChanged() signals only after a
  // write was passed on.
  if (!std::isfinite(value) || p->get() == value) return;
  setParamValue(value);
  valueChanged();
}

void SliderGroup::onParamChanged(float) { onParamValueChanged(); }

void SliderGroup::onParamValueChanged() {
  if (!m_pSlider) return;
  syncSliderToValue();
  updateMarker();
  updateReadoutText();
}

void SliderGroup::refresh() {
  if (!m_pSlider) return;
  syncSliderToValue();
  updateMarker();
  updateReadoutText();
}

// Compares what the two positions mean, not just where they are. Suppose a linear 0..10 scale with
// N = 100 and roundToInteger: position 52 means 5, and so does position 50, which 5 maps to. With
// keepPosition the thumb stays at 52; without it the thumb snaps to 50.
void SliderGroup::syncSliderToValue() {
  if (!m_pSlider || !getParam()) return;
  const unsigned int p = valueToPosition(getParam()->get());
  const unsigned int current = m_pSlider->getPosition();
  const float a = positionToValue(current), b = positionToValue(p);
  if (a == b && (keepPosition || current == p)) return;
  const bool wasBlocked = m_positionConnection.blocked();
  // Without the block, setPosition() would signal back into onSliderPositionChanged(), and the
  // value would be overwritten by the coarser one its position stands for, say 5.03 by 5.0. An
  // earlier block is left in place for whoever set it.
  m_positionConnection.block();
  m_pSlider->setPosition(p);
  if (!wasBlocked) m_positionConnection.unblock();
}

// Marker and origin are stored as values and turned into positions here. A change of scale or
// track length moves those positions, which is why the scale listeners and the layout call this.
void SliderGroup::updateMarker() {
  if (!m_pSlider) return;
  if (m_markerValue.valid())
    m_pSlider->markerPosition = valueToPosition(m_markerValue.get());
  else
    m_pSlider->markerPosition = checked_value<unsigned int>();
  const checked_value<unsigned int> origin =
      m_originValue.valid() ? checked_value<unsigned int>(valueToPosition(m_originValue.get()))
                            : checked_value<unsigned int>();
  // This also runs on each parameter change, so an unchanged origin returns before the repaint.
  if (origin == m_pSlider->originPosition) return;
  m_pSlider->originPosition = origin;
  m_pSlider->invalidate();
}

void SliderGroup::onSliderPositionChanged(unsigned int position) {
  writeValue(positionToValue(position));
  // When rounding yields the value the parameter already has, writeValue() does nothing and no
  // change comes back to place the thumb. This call puts it on the rounded value's position,
  // unless keepPosition lets it stay.
  if (roundToInteger || (quantum.valid() && quantum.get() != 0.0)) syncSliderToValue();
}

void SliderGroup::onSliderFineStep(unsigned int position, int steps) {
  // The step is sized from one position's worth of value at mid-track, so it is the same wherever
  // the thumb stands on a curved scale. If d is 0.03, its decade is -2, e is -3 and one fine step
  // is 0.001; if d is -0.03, the step is -0.001.
  const unsigned int m = trackLength() / 2;
  const float d = positionToValue(m + 1) - positionToValue(m);
  // The decade of the step's magnitude, so that a falling scale (inverted)
  // steps as finely as a rising one, and its sign, so that it moves the way
  // a plain drag does; a flat scale gives no step.
  const float e = std::floor(ScaleLaws::guardedLog10(std::fabs(d))) - 1.0f;
  const float step = std::copysign(power10(e), d);
  const float v = positionToValue(position) + static_cast<float>(steps) * step;
  writeValue(clampInto(v, getValueRange()));
}

void SliderGroup::onSliderJumped(unsigned int) {}

void SliderGroup::rememberValue() {
  if (getParam()) m_fRememberedValue = getParam()->get();
}

void SliderGroup::onSliderReleased() {
  if (getParam() && getParam()->get() != m_fRememberedValue) commitUndoStep();
}

void SliderGroup::beginGrab() { ParamView<float>::beginGrab(); }
void SliderGroup::endGrab() { ParamView<float>::endGrab(); }

// Called on destruction, hiding and disabling, and when the slider goes away. Each flag is cleared
// before its grab ends, so repeated calls end nothing twice.
void SliderGroup::endOpenGestures() {
  onKeyAdjustEnd();
  if (m_bDragGestureOpen) {
    m_bDragGestureOpen = false;
    endGrab();
  }
}

// ---- Wheel and keys --------------------------------------------------------------------------------

bool SliderGroup::onMouseWheel(const Point&, int delta, unsigned modifiers) {
  Controller::FloatParam* param = getParam();
  if (!param) return true;
  // A delta of 240 gives s = 2. Command then makes it 0.2 and Shift 20; with both held the two
  // factors cancel.
  float s = static_cast<float>(delta) / 120.0f;
  if (modifiers & kCommand) s /= 10.0f;
  if (modifiers & kShift) s *= 10.0f;
  const int d = std::max(m_nDecimalPlaces, 0);
  // Without a multiplier, one step is ten units of the last decimal place: two places give 0.1,
  // none gives 10. A negative count of places is treated as none.
  const float u = wheelMultiplier.valid() ? wheelMultiplier.get() : 10.0f * power10(static_cast<float>(-d));
  float step = s * u;
  if (m_bInverted) step = -step;
  const float c = param->get();
  const bool ratio = isRatioScale();
  // Below 1 a ratio steps on the reciprocal; a value of 0 or below has
  // none and steps plainly.
  auto stepFrom = [ratio](float base, float delta) {
    float n = base + delta;
    if (ratio && n <= 1.0f && base > 0.0f) {
      // Stepping by -1 from 1 gives 1 / (1 + 1) = 0.5, and again gives 1 / 3, so the reciprocal
      // grows evenly. If the new reciprocal is not positive and finite, the plain sum stays.
      const float r = 1.0f / base - delta;
      if (r > 0.0f && std::isfinite(r)) n = 1.0f / r;
    }
    return n;
  };
  float n;
  const unsigned int last = trackLength();
  if (wheelInPositions && !(modifiers & kCommand)) {
    // The step counts thumb positions here: position 40 and a step of 3 give the value at 43. A
    // negative result is taken as position 0 before the unsigned cast.
    const float pn = stepFrom(static_cast<float>(valueToPosition(c)), step);
    n = positionToValue(pn < 0.0f ? 0u : static_cast<unsigned int>(pn));
  } else {
    if (wheelInPositions) {
      // With Command held the step remains a change of value, scaled by the width of one position,
      // so that fractions of a position can be reached. The last position has no neighbour above,
      // so the width is taken from the one below.
      const unsigned int pc = valueToPosition(c);
      step *= pc + 1 <= last ? positionToValue(pc + 1) - c : c - positionToValue(pc == 0 ? 0u : pc - 1);
    }
    n = stepFrom(c, step);
  }
  if (m_lowEndValue.valid() && valueToPosition(n) == 0)
    n = m_lowEndValue.get();
  else if (m_highEndValue.valid() && valueToPosition(n) >= last)
    n = m_highEndValue.get();
  // An end value may lie outside the parameter's range, so it is matched exactly and spared the
  // clamp.
  const bool atEnd = (m_lowEndValue.valid() && n == m_lowEndValue.get()) ||
                     (m_highEndValue.valid() && n == m_highEndValue.get());
  if (!atEnd) n = clampInto(n, getValueRange());
  // An infinite end value is fine: setValue writes that end of the range.
  if (std::isnan(n)) return true;
  const float before = param->get();
  interactionStarted();
  writeValue(n);
  // The parameter is read back rather than compared with n, because the write may have been
  // skipped or altered; only a real change earns an undo step.
  if (param->get() != before) commitUndoStep();
  return true;
}

// A valid exponent asks for a step of that power of ten; an invalid one asks for the far end of
// the range. Detents override both and move to the neighbouring detent.
void SliderGroup::onKeyAdjust(bool up, checked_value<unsigned int> exponent) {
  Controller::FloatParam* param = getParam();
  if (!param || !m_pSlider) return;
  const value_range<float> r = getValueRange();
  const unsigned int n = trackLength();
  const unsigned int position = m_pSlider->getPosition();
  auto writeEnd = [&](float t) {
    const bool atEnd = (m_lowEndValue.valid() && t == m_lowEndValue.get()) ||
                       (m_highEndValue.valid() && t == m_highEndValue.get());
    writeValue(atEnd ? t : clampInto(t, r));
  };
  // An end value may be infinite, and adding a step to it would lead nowhere. From here the key
  // therefore goes to the value of the adjacent position, or to the opposite end of the range when
  // there is no exponent.
  if (m_lowEndValue.valid() && position == 0) {
    if (!up) return;
    writeEnd(exponent.valid() ? positionToValue(1) : r.max);
    return;
  }
  if (m_highEndValue.valid() && position == n) {
    if (up) return;
    writeEnd(exponent.valid() ? positionToValue(n == 0 ? 0u : n - 1) : r.min);
    return;
  }
  const float c = param->get();
  const int d = std::max(m_nDecimalPlaces, 0);
  float t;
  if (!m_pSlider->detents.empty()) {
    // Sorted in a copy, so the owner may list detents in any order. With detents 0, 50 and 100 and
    // the thumb at 50, up goes to 100 and down to 0; at either end the key stays put.
    std::vector<int> sorted = m_pSlider->detents;
    std::sort(sorted.begin(), sorted.end());
    size_t i = 0;
    for (size_t k = 0; k < sorted.size(); ++k)
      if (sorted[k] == static_cast<int>(position)) i = k;
    if (up && i + 1 < sorted.size()) ++i;
    if (!up && i > 0) --i;
    t = positionToValue(static_cast<unsigned int>(std::max(sorted[i], 0)));
  } else if (!exponent.valid()) {
    t = up ? r.max : r.min;
  } else {
    const float e = static_cast<float>(exponent.get());
    float step;
    // Two levels: the outer value tells whether the property could be read, the inner one whether
    // a fixed step has been set. Ratio scales ignore it.
    const checked_value<checked_value<float>> fixed = getProperty<checked_value<float>>("Fixed Key Adjust Delta");
    const bool ratio = isRatioScale();
    if (!ratio && fixed.valid() && fixed.get().valid()) {
      step = fixed.get().get();
    } else {
      // With two decimal places, exponent 0 gives 0.01 and exponent 1 gives 0.1. A multiplier
      // replaces the decimal places: with 5, exponent 0 gives 0.5. The exponent offset shifts the
      // power on scales that are not ratios.
      const float ee = ratio ? e : e + keyExponentOffset.value_or(0.0f);
      step = wheelMultiplier.valid() ? power10(ee - 1.0f) * wheelMultiplier.get()
                                     : power10(ee - static_cast<float>(d));
    }
    if (!up) step = -step;
    // On an inverted scale the up key lowers the value, so that it moves the thumb the same way as
    // on a plain one.
    if (m_bInverted) step = -step;
    if (ratio && c > 0.0f) {
      // Below 1 the step acts on the reciprocal; both halves meet at 1.
      const float x = c >= 1.0f ? c : 2.0f - 1.0f / c;
      // For c = 0.5, x is 0, and a step of 1 leads to y = 1 and t = 1. From c = 1, a step of -1
      // leads to y = 0 and t = 0.5.
      const float y = x + step;
      t = y >= 1.0f ? y : 1.0f / (2.0f - y);
    } else {
      t = c + step;
    }
  }
  // The gesture opens before the first write, so a held key is one gesture;
  // during a drag the drag's gesture takes the step.
  if (!m_bKeyGestureActive && !m_bDragGestureOpen) {
    m_bKeyGestureActive = true;
    beginGrab();
  }
  writeValue(clampInto(t, r));
}

void SliderGroup::onKeyAdjustEnd() {
  // Key release, loss of focus, a starting drag and endOpenGestures() all arrive here. The flag
  // lets only the first act, so a held key makes one undo step however many times it repeated.
  if (!m_bKeyGestureActive) return;
  m_bKeyGestureActive = false;
  commitUndoStep();
  endGrab();
}

// ---- Reset, swap, undo ----------------------------------------------------------------------------

void SliderGroup::resetToDefault() {
  if (!getParam()) return;
  writeValue(getParam()->getDefault());
  commitUndoStep();
  valueReset(this);
}

// A plain press only notes the current value. A Shift press exchanges it with the noted one: with
// 3 remembered and 7 current, the parameter becomes 3 and 7 is remembered, so a second Shift press
// restores 7.
bool SliderGroup::onMouseLeftPress(const Point&, unsigned modifiers) {
  Controller::FloatParam* param = getParam();
  if (!param) return false;
  if (!(modifiers & kShift)) {
    m_fRememberedValue = param->get();
    return false;
  }
  const float c = param->get();
  writeValue(m_fRememberedValue);
  m_fRememberedValue = c;
  if (param->get() != c) commitUndoStep();
  return true;
}

// Prefers the visible readout, so the undo text matches what the user sees, including end texts
// and ratios. The readout must therefore be up to date before commitUndoStep() is called.
String SliderGroup::undoValueText() {
  if (m_pSlider && m_pSlider->isReadoutVisible()) return m_pSlider->getReadoutText();
  const float v = getParam() ? getParam()->get() : 0.0f;
  return String("%1").Arg(v, std::max(m_nDecimalPlaces, 0));
}

// Without a prefix no undo step is signalled at all. Prefix "Gain", value text "3.5" and units "
// dB" make "Gain: 3.5 dB".
void SliderGroup::commitUndoStep() {
  const String prefix = getProperty<String>("UndoPrefix").value_or(String(""));
  if (prefix.Length() == 0) return;
  const String units = getProperty<String>("UndoUnits").value_or(String(""));
  getUndoStepSignal()(String("%1: %2%3").Arg(prefix).Arg(undoValueText()).Arg(units));
}

// ---- Readout and typed text ---------------------------------------------------------------------------

checked_value<String> SliderGroup::formatValue(float v) {
  if (m_lowEndValue.valid() && v == m_lowEndValue.get() && m_lowEndText.Length()) return m_lowEndText;
  if (m_highEndValue.valid() && v == m_highEndValue.get() && m_highEndText.Length()) return m_highEndText;
  // An invalid result makes updateReadoutText() leave the readout as it was.
  if (m_nDecimalPlaces > 25) return checked_value<String>();
  String text;
  const int d = std::max(m_nDecimalPlaces, 0);
  if (isRatioScale() && v > 0.0f) {
    // A ratio below one reads as its reciprocal in parentheses.
    text = v >= 1.0f ? String("%1").Arg(v, d) : String("(%1)").Arg(1.0f / v, d);
  } else {
    int k = m_nDecimalPlaces;
    if (automaticDecimals) {
      const value_range<float> r = getValueRange();
      // Small values get extra decimals relative to the range. For a range reaching 50, m is 10: 5
      // gains one place, 0.5 two, 0.05 three and 0.005 four, limited by m_nMaxDecimalPlaces. The
      // factor 1.00001 keeps a value sitting on a decade's edge from gaining a place through float
      // error.
      const float big = std::max(std::fabs(r.min), std::fabs(r.max));
      float m = 1e-6f;
      if (big > 1e-5f) {
        float t = 1e-5f;
        do t *= 10.0f;
        while (t < big && std::isfinite(t));
        m = t * 0.1f;
      }
      const float a = std::fabs(v) * 1.00001f;
      if (0.001f * m > a)
        k += 4;
      else if (0.01f * m > a)
        k += 3;
      else if (0.1f * m > a)
        k += 2;
      else if (m > a)
        k += 1;
      k = std::min(k, m_nMaxDecimalPlaces);
      // Values this close to zero show no decimals.
      if (std::fabs(v) < 1e-5f) k = 0;
    }
    if (m_maxDigits.valid() || m_decimalsDropDigits.valid()) {
      // Counts the characters of the rounded whole number, a minus sign included. With a limit of
      // 4, 123.456 has 3 and keeps one decimal; a longer number makes k negative, which is raised
      // to 0 when formatting.
      const int digits =
          static_cast<int>(String("%1").Arg(static_cast<long long>(ScaleLaws::roundToInt(v))).Length());
      if (m_maxDigits.valid()) k = std::min(k, m_maxDigits.get() - digits);
      if (m_decimalsDropDigits.valid() && digits > m_decimalsDropDigits.get()) k = 0;
    }
    text = String("%1").Arg(v, std::max(k, 0));
  }
  // Exactly "-0.0" (with the locale's separator) reads "0.0".
  const char* t = text.CStr();
  if (text.Length() == 4 && t[0] == '-' && t[1] == '0' && t[2] == String::DecimalSeparator() && t[3] == '0')
    text = text.Mid(1);
  if (showPlusSign && v > 0.0f) text = String("+") + text;
  return text;
}

void SliderGroup::updateReadoutText() {
  if (!m_pSlider || !getParam()) return;
  const float v = getParam()->get();
  // The editor's text has its own precision, so an edit can start from more decimals than the
  // readout shows.
  if (m_inlineEditPrecision.valid())
    m_pSlider->setInlineEditText(String("%1").Arg(v, static_cast<int>(m_inlineEditPrecision.get())));
  const checked_value<String> text = formatValue(v);
  if (text.valid()) m_pSlider->setReadoutText(text.get());
}

void SliderGroup::setValueFromText(const String& typed) {
  Controller::FloatParam* param = getParam();
  if (!param) return;
  String t = typed.Trimmed().ToLower();
  // End texts are tried before number parsing, low end first, ignoring case and surrounding space.
  // Their values skip the clamp below, since they may lie outside the range.
  for (int end = 0; end < 2; ++end) {
    const checked_value<float>& value = end ? m_highEndValue : m_lowEndValue;
    const String& text = end ? m_highEndText : m_lowEndText;
    if (value.valid() && text.Length() && t == text.Trimmed().ToLower()) {
      m_fRememberedValue = param->get();
      writeValue(value.get());
      commitUndoStep();
      return;
    }
  }
  const bool ratio = isRatioScale();
  bool reciprocal = false;
  if (ratio && t.Length() >= 3 && t.StartsWith('(') && t.EndsWith(String(")"))) {
    t = t.Mid(1, t.Length() - 2);
    reciprocal = true;
  }
  const checked_value<float> parsed = t.ToFloat();
  // Text that is not a number leaves the value, the remembered value and the undo history
  // untouched.
  if (!parsed.valid()) return;
  float x = parsed.get();
  const value_range<float> r = getValueRange();
  auto invert = [](float y) { return y == 0.0f ? 0.0f : 1.0f / y; };
  // On a ratio scale "(2)" and "-2" both mean 0.5. On a scale from a negative minimum up to 0, a
  // typed 12 is taken as -12, so the minus sign may be left out. Zero has no reciprocal and stays
  // 0.
  if (ratio && x < 0.0f)
    x = invert(-x);
  else if (reciprocal)
    x = invert(x);
  else if (x > 0.0f && r.max == 0.0f && r.min < 0.0f)
    x = -x;
  m_fRememberedValue = param->get();
  // With keepPosition the typed value is rounded to the same grid that drags use before it is
  // clamped and written.
  if (keepPosition) x = quantizeValue(x);
  writeValue(clampInto(x, r));
  commitUndoStep();
}

// ---- Context menu and clipboard --------------------------------------------------------------------------

bool SliderGroup::onMouseRightPress(const Point& pt, unsigned) {
  if (!m_pFrame) return false;
  // While some window holds the mouse, as during a drag, the press is swallowed and no menu opens.
  if (m_pFrame->getCaptureWindow()) return true;
  const bool onSlider = m_pSlider && m_pSlider->hitTest(pt - Point(m_pSlider->getRect().left, m_pSlider->getRect().top));
  if (!onSlider) {
    if (!m_pLabel) return false;
    if (pt.x < 0 || pt.y < 0 || pt.x > m_pLabel->getWidth() - 1 || pt.y > m_pLabel->getHeight() - 1) return false;
  }
  Menu* menu = dynamic_cast<Menu*>(m_pFrame->getActiveMenu());
  if (!menu) return false;
  // The menu belongs to the frame and is shared, so items left from its last use have to go first.
  menu->clear();
  auto add = [this, menu](const char* text, unsigned int command) {
    // Each item captures its own command number; 0, 1 and 2 are the cases that
    // onContextMenuCommand() tells apart.
    menu->addTextItem(String(text), nullptr).connect(this, [this, command]() { onContextMenuCommand(command); });
  };
  if (clipboardEnabled) {
    add("Copy", 0);
    if (ValueClipboard::canPaste(m_uClipboardType)) add("Paste", 1);
  }
  if (editEnabled) add("Edit", 2);
  if (menu->getItemCount() > 0) menu->popupAt(this, pt);
  return true;
}

void SliderGroup::onContextMenuCommand(unsigned int command) {
  Controller::FloatParam* param = getParam();
  if (!param) return;
  if (command == 0) {
    ValueClipboard::copy(m_uClipboardType, param->get());
  } else if (command == 1) {
    const checked_value<float> v = ValueClipboard::paste(m_uClipboardType);
    // The clipboard may have changed since the menu offered Paste, so the read can still fail; the
    // remembered value is replaced only after it succeeds.
    if (!v.valid()) return;
    m_fRememberedValue = param->get();
    writeValue(v.get());
    commitUndoStep();
  } else if (command == 2) {
    Window* menu = m_pFrame ? m_pFrame->getActiveMenu() : nullptr;
    if (!menu) return;
    // The menu is hidden before the request goes out, so the inline editor opens with the menu
    // already dismissed. The request reaches editInline() through the connection made in
    // connectSliderSignals().
    menu->hide();
    editRequested();
  }
}

// ---- Settings ------------------------------------------------------------------------------------------

void SliderGroup::setDecimalPlaces(int places) {
  m_nDecimalPlaces = places;
  updateReadoutText();
}

void SliderGroup::setMaxDecimalPlaces(int places) {
  if (places == m_nMaxDecimalPlaces) return;
  m_nMaxDecimalPlaces = places;
  updateReadoutText();
}

void SliderGroup::setMaxDigits(checked_value<int> digits) {
  if (digits == m_maxDigits) return;
  m_maxDigits = digits;
  updateReadoutText();
}

void SliderGroup::setDecimalsDropDigits(checked_value<int> digits) {
  m_decimalsDropDigits = digits;
  updateReadoutText();
}

// Only stores the end. The thumb and readout take it up at their next update, for which refresh()
// can be called.
void SliderGroup::setLowEnd(checked_value<float> value, const String& text) {
  m_lowEndValue = value;
  m_lowEndText = text;
}

void SliderGroup::setHighEnd(checked_value<float> value, const String& text) {
  m_highEndValue = value;
  m_highEndText = text;
}

void SliderGroup::setMarkerValue(checked_value<float> value) {
  if (value == m_markerValue) return;
  m_markerValue = value;
  updateMarker();
}

void SliderGroup::setOrigin(checked_value<float> value) {
  if (value == m_originValue) return;
  m_originValue = value;
  updateMarker();
}

// The two functions should be inverses of each other on fractions of the range and track. Each
// direction is tested separately, so an empty function sends that direction back to the scale law.
void SliderGroup::setMappingFunctions(boost::function<float(float)> toValue,
                                      boost::function<float(float)> toPosition) {
  m_toValue = std::move(toValue);
  m_toPosition = std::move(toPosition);
  syncSliderToValue();
}

void SliderGroup::setInverted(bool inverted) {
  m_bInverted = inverted;
  syncSliderToValue();
}

// The members are not set here: the property listeners store the new offsets and lay the group
// out.
void SliderGroup::setLabelOffset(int x, int y) {
  if (x == m_labelOffset.x && y == m_labelOffset.y) return;
  setProperty<int>("Label X Offset", x);
  setProperty<int>("Label Y Offset", y);
}

void SliderGroup::setLabelYOffset(int y) {
  if (y != m_labelOffset.y) setProperty<int>("Label Y Offset", y);
}

void SliderGroup::setUnitLabelOffset(int x, int y) {
  if (x == m_unitLabelOffset.x && y == m_unitLabelOffset.y) return;
  setProperty<int>("Unit Label X Offset", x);
  setProperty<int>("Unit Label Y Offset", y);
}

void SliderGroup::setReadoutXOffset(int offset) {
  if (!m_pSlider || offset != m_pSlider->getReadoutXOffset()) setProperty<int>("Readout X Offset", offset);
}

void SliderGroup::setReadoutYOffset(int offset) {
  if (!m_pSlider || offset != m_pSlider->getReadoutYOffset()) setProperty<int>("Readout Y Offset", offset);
}

void SliderGroup::setUnitText(const String& text) {
  if (m_pUnitLabel) m_pUnitLabel->setText(text);
  invalidate();
}

void SliderGroup::setLabelFont(DefaultFont font) {
  for (Text* t : {m_pLabel, m_pSecondLabel})
    if (t) t->setFont(checked_value<unsigned int>(static_cast<unsigned int>(font)));
}

// Text with a line break is split at it, the rest going to a second label that makeSecondLabel
// creates on first need. The group owns that label and deletes it when the text is a single line
// again, so the function must return a new, non-null one.
void SliderGroup::showLabelText(const boost::function<Text*()>& makeSecondLabel) {
  const String text = getLabelText();
  const checked_value<unsigned> lineBreak = text.Find('\n', 0, true);
  if (lineBreak.valid()) {
    if (m_pLabel) m_pLabel->setText(text.Left(lineBreak.get()));
    if (!m_pSecondLabel) m_pSecondLabel = makeSecondLabel();
    m_pSecondLabel->setText(text.Mid(lineBreak.get() + 1));
  } else {
    if (m_pLabel) m_pLabel->setText(text);
    delete m_pSecondLabel;
    m_pSecondLabel = nullptr;
  }
  layoutChildren();
}

void SliderGroup::layoutSliderAndLabels(LabelPlacement placement) {
  if (!m_pSlider) return;
  const int left = m_rect.left, top = m_rect.top, w = getWidth(), h = getHeight();
  const int lx = m_labelOffset.x, ly = m_labelOffset.y, ux = m_unitLabelOffset.x, uy = m_unitLabelOffset.y;
  m_pSlider->setBounds(0, 0, w, h);
  // The readout is placed before the labels because the AfterReadout placement reads its rectangle
  // below.
  m_pSlider->placeReadout();
  const auto place = [](Text* t, int x, int y) {
    if (t) t->setBounds(x, y, t->getWidth(), t->getHeight());
  };
  Text* const label = m_pLabel;
  Text* const second = m_pSecondLabel;
  Text* const unit = m_pUnitLabel;
  const int lw = label ? label->getWidth() : 0, lh = label ? label->getHeight() : 0;
  const bool afterReadout = placement == LabelPlacement::AfterReadout;
  int readoutRight = left + w - 1;
  if (afterReadout)
    if (Text* readout = m_pSlider->getReadout()) readoutRight = readout->getRect().right;
  if (getOrientation() == OrientationHorizontal) {
    // With a second line the first moves up so the pair straddles the middle. For h = 40 and lh =
    // 12 with no offsets, a lone label starts at 14 below the top; with a second line it starts at
    // 10 and the second at 20.
    place(label, left + lx, top + h / 2 + ly - lh / 2 - (second ? lh / 2 - 2 : 0));
    if (second && label)
      place(second, label->getRect().left + (afterReadout ? 0 : lw / 2 - second->getWidth() / 2), top + h / 2 + ly);
    if (unit) place(unit, (afterReadout ? readoutRight + 1 : left + w) + ux, top + h / 2 + uy - unit->getHeight() / 2);
  } else if (afterReadout) {
    place(label, left + w / 2 + lx, top + ly - lh / 2);
    if (second && label) place(second, label->getRect().left, label->getRect().bottom);
    place(unit, readoutRight + 1 + ux, top + h + uy);
  } else {
    place(label, left + w / 2 + lx - lw / 2, top + ly);
    if (second && label) place(second, left + w / 2 + lx - second->getWidth() / 2, label->getRect().bottom - 2);
    if (unit) place(unit, left + w / 2 + ux - unit->getWidth() / 2, top + h + uy);
  }
  // New bounds can change the track length, and then the same value belongs at a different
  // position.
  syncSliderToValue();
  updateMarker();
}

void SliderGroup::setTextColor(unsigned int color) {
  m_uTextColor = color;
  for (Text* t : {m_pLabel, m_pSecondLabel})
    if (t) t->setProperty<unsigned int>("Color", color);
}

void SliderGroup::setValueTextColor(unsigned int color) {
  if (m_pSlider) m_pSlider->setReadoutTextColor(color);
  if (m_pUnitLabel) m_pUnitLabel->setProperty<unsigned int>("Color", color);
}

void SliderGroup::setReadoutPlacement(int placement) {
  if (m_pSlider) m_pSlider->setReadoutPlacement(placement);
  layoutChildren();
}

int SliderGroup::getReadoutPlacement() const { return m_pSlider ? m_pSlider->getReadoutPlacement() : 1; }

Orientation SliderGroup::getOrientation() const {
  return m_pSlider ? m_pSlider->getOrientation() : OrientationHorizontal;
}

// A direction the slider does not fix has its flag cleared, so that a fixed size taken from the
// earlier orientation does not linger.
void SliderGroup::adoptSliderFixedSize() {
  if (!m_pSlider) return;
  if (m_pSlider->isFixedHeight())
    setFixedHeight(m_pSlider->getHeight());
  else
    m_bFixedHeight = false;
  if (m_pSlider->isFixedWidth())
    setFixedWidth(m_pSlider->getWidth());
  else
    m_bFixedWidth = false;
}

void SliderGroup::applyOrientation(Orientation orientation) {
  // The slider turns first, because the fixed sizes taken over next and the layout at the end both
  // depend on its new orientation.
  if (m_pSlider) m_pSlider->setOrientation(orientation);
  adoptSliderFixedSize();
  setBounds(m_rect.left, m_rect.top, m_preferredSize.width, m_preferredSize.height);
  layoutChildren();
}

void SliderGroup::setSliderSkinFlag(bool flag) {
  if (!m_pSlider) return;
  m_pSlider->skinFlag = flag;
  m_pSlider->invalidate();
}

void SliderGroup::setReadoutVisible(bool visible) {
  if (m_pSlider) m_pSlider->setReadoutVisible(visible);
}

void SliderGroup::focusSlider() {
  if (m_pFrame && m_pSlider) m_pFrame->setFocus(m_pSlider);
}

void SliderGroup::onScaleTypeChanged() {}

// ---- Window operations ---------------------------------------------------------------------------------

Text* SliderGroup::getLabel() { return m_pLabel; }
Window* SliderGroup::getFocusProxy() { return m_pSlider; }
String SliderGroup::getTypeName() { return String("SliderGroup"); }
String SliderGroup::getAccessibilityText() { return String(""); }
bool SliderGroup::isAccessibilityIgnored() { return false; }

void SliderGroup::updateTextVisibility() {
  for (Text* t : {m_pLabel, m_pSecondLabel, m_pUnitLabel})
    if (t) t->setVisible(isVisible());
}

void SliderGroup::onShow() {
  updateTextVisibility();
  if (m_pSlider) m_pSlider->show();
}

void SliderGroup::onHide() {
  // Hiding in mid-drag or with a key held would otherwise leave the parameter grabbed.
  endOpenGestures();
  updateTextVisibility();
  if (m_pSlider) m_pSlider->hide();
}

void SliderGroup::onEnabledChanged(bool enabled) {
  // Ends the gestures before the slider is disabled; a gesture end it signals afterwards is
  // ignored because the flag is already clear.
  if (!enabled) endOpenGestures();
  for (Text* t : {m_pLabel, m_pSecondLabel, m_pUnitLabel}) {
    if (!t) continue;
    t->setEnabled(enabled);
    t->setGroupAlpha(enabled ? 255 : 90);
  }
  setGroupAlpha(static_cast<unsigned char>(enabled ? 255 : (m_pSlider ? m_pSlider->getDisabledAlpha() : 120)));
  if (m_pSlider) m_pSlider->setEnabled(enabled);
}

void SliderGroup::onColorChanged() {
  const unsigned int color = getColor();
  // The casts give the braced list one element type, which Text* and Slider* together would not
  // deduce.
  for (Window* w : {static_cast<Window*>(m_pLabel), static_cast<Window*>(m_pSecondLabel),
                    static_cast<Window*>(m_pSlider)})
    if (w) w->setProperty<unsigned int>("Color", color);
}

void SliderGroup::onAlphaChanged(unsigned char ownAlpha) {
  for (Window* w : {static_cast<Window*>(m_pLabel), static_cast<Window*>(m_pSecondLabel),
                    static_cast<Window*>(m_pSlider)})
    if (w) w->setAlpha(ownAlpha);
}

void SliderGroup::onMetricChanged(unsigned index, int value) {
  // Guards the table lookup. The value then goes through the property, whose listener stores it
  // and places the label or readout.
  if (index > 5) return;
  setProperty<int>(kOffsetProperties[index], value);
}

}  // namespace UI
