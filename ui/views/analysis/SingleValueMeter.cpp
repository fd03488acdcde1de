/*
 * Keeps one float and turns it into rectangles for child boxes and a string for a text readout. A
 * new value enters through setValue, reset or onResults, and each of these stores it, refreshes
 * the text and lays out the fill again. Orientation, bar mode, range and readout offsets are set
 * as properties, whose change handlers copy them into the plain fields that the layout functions
 * read. The fill and the centre line compute the zero point separately with the same formula, so a
 * change to one must be made in the other. The readout normally belongs to the meter's parent and
 * can go first, so its pointer is tested before use.
 */
#include "ui/views/analysis/SingleValueMeter.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Canvas.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/sliders/ScaleLaws.h"

namespace UI {

namespace {

// Each name is the key for creating a property, for listening to it and, where there is a setter,
// for writing it. All of these must use the same constant, or a handler would listen to a
// different property from the one being set.
const char* const kReadoutXOffset = "Readout X Offset";
const char* const kReadoutYOffset = "Readout Y Offset";
const char* const kVertical = "Vertical Orientation";
const char* const kBarMode = "Is Bar not Tick";
const char* const kRange = "Range";
const char* const kTrackColor = "Track Color";
const char* const kTrackAlpha = "Track Alpha";
const char* const kTrackPaletteID = "Track Color Palette ID";
const char* const kDrawTrack = "Draw Track";
const char* const kTickColor = "Tick Color";
const char* const kTickPaletteID = "Tick Color Palette ID";
const char* const kCenterLineColor = "Center Line Color";
const char* const kCenterLineAlpha = "Center Line Alpha";
const char* const kTrackBorderThickness = "Track Border Thickness";
const char* const kMeterScale = "Meter Scale";
const char* const kTrackAlphaDisabled = "Track Alpha Disabled";
const char* const kTickAlphaDisabled = "Tick Alpha Disabled";

// Layout modes 4 ("No save") for the children and 0 ("Save") for the meter.
const Window::DynamicLayout kNoSave = Window::LayoutCodeMadeNoGeometry;
const Window::DynamicLayout kSave = Window::LayoutFactoryMade;

// Clamps before narrowing: 300 becomes 255, where a bare cast would wrap it to 44.
unsigned char opacity(unsigned int alpha) { return static_cast<unsigned char>(std::min(alpha, 255u)); }

Box* makeBox(Frame* frame, Window* parent, const String& name) {
  return new Box(frame, parent, name, false, kNoSave);
}

}  // namespace

// Builds the children first, because the handlers made in createProperties use the box pointers
// without a null test. The two layout calls at the end run on the field defaults: with the range 0
// to 1 the centre line is hidden, as 0 is not strictly inside it, and the fill has length 0.
SingleValueMeter::SingleValueMeter(Frame* frame, Window* parent, const String& name,
                                   DSP::Meter::MeterResultDelegate<DSP::Meter::SingleValueResult>* delegate,
                                   Formatter formatterFunction)
    : Window(frame, parent, name),
      MeterUI<DSP::Meter::SingleValueResult>(this, delegate, KeepNone, String("Single Value")),
      formatter(std::move(formatterFunction)) {
  readout = new Text(frame, this, name + String(" Readout Text"), String(), checked_value<unsigned int>(), kNoSave,
                     checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  readout->setProperty<unsigned int>("Color", 0xFFFFFFFFu);
  // Whoever owns the readout may delete it while the meter lives on. Clearing the pointer here is
  // what makes the null tests in the readout functions work.
  readoutGone = readout->getDestroyingSignal().connect(this, [this]() { readout = nullptr; });
  centerLine = makeBox(frame, this, name + String(" Center Line"));
  centerLine->setProperty<unsigned int>("Color", centerLineColor);
  valueFill = makeBox(frame, this, name + String(" Value Fill"));
  valueFill->setProperty<unsigned int>("Color", tickColor);
  track = makeBox(frame, this, name + String(" Track"));
  track->setProperty<unsigned int>("Color", trackColor);
  track->setBounds(0, 0, getWidth(), getHeight());
  // From here on the readout's bounds are in the parent's coordinates, which is why layoutReadout
  // converts its corner. Without a parent it stays a child of the meter.
  if (parent) readout->setParent(parent);
  // Stacking order from the bottom up: track, fill, centre line. The track covers the whole meter,
  // so it has to be lowest.
  valueFill->raise(track);
  centerLine->raise(valueFill);
  setDynamicLayout(kSave);
  createProperties();
  layoutValueFill();
  layoutCenterLine();
}

// Drops the formatter before any member is destroyed; from then on updateReadout finds it empty
// and does nothing.
SingleValueMeter::~SingleValueMeter() { formatter.clear(); }

// Creates each property and connects a handler that copies it into its field. The defaults given
// here repeat the field initialisers in the class, so property and field agree before the first
// change; keep the two in step. The disabled tick alpha is the exception: its field starts unset,
// which applyEnabledLook treats as 255, the property's default.
void SingleValueMeter::createProperties() {
  using namespace Util::PropertyTypeName;
  addStyledProperty<int>(kReadoutXOffset, Int(), 0);
  getPropertyChangedSignal(kReadoutXOffset).connect(this, [this]() {
    readoutXOffset = getProperty<int>(kReadoutXOffset).value_or(0);
    layoutReadout();
  });
  addStyledProperty<int>(kReadoutYOffset, Int(), 0);
  getPropertyChangedSignal(kReadoutYOffset).connect(this, [this]() {
    readoutYOffset = getProperty<int>(kReadoutYOffset).value_or(0);
    layoutReadout();
  });
  addStyledProperty<bool>(kVertical, Bool(), true);
  // Stores the flag only; the boxes take up the new orientation when their layout functions next
  // run.
  getPropertyChangedSignal(kVertical).connect(this,
                                              [this]() { vertical = getProperty<bool>(kVertical).value_or(true); });
  addStyledProperty<bool>(kBarMode, Bool(), true);
  getPropertyChangedSignal(kBarMode).connect(this, [this]() { barMode = getProperty<bool>(kBarMode).value_or(true); });
  addStyledProperty<value_range<float>>(kRange, FloatRange(), value_range<float>(0.0f, 1.0f));
  getPropertyChangedSignal(kRange).connect(this, [this]() {
    // The centre line depends on the range alone and is placed at once. The fill reads the new
    // range at its next layout, for example with the next value.
    range = getProperty<value_range<float>>(kRange).value_or(value_range<float>(0.0f, 1.0f));
    layoutCenterLine();
  });
  addStyledProperty<unsigned int>(kTrackColor, Color(), 0xFFFFAA00u);
  getPropertyChangedSignal(kTrackColor).connect(this, [this]() {
    trackColor = getProperty<unsigned int>(kTrackColor).value_or(0u);
    track->setProperty<unsigned int>("Color", trackColor);
  });
  addStyledProperty<unsigned int>(kTrackAlpha, UInt(), 255u);
  getPropertyChangedSignal(kTrackAlpha).connect(this, [this]() {
    trackAlpha = std::min(getProperty<unsigned int>(kTrackAlpha).value_or(255u), 255u);
    applyEnabledLook();
  });
  addStyledProperty<String>(kTrackPaletteID, StringType(), String(""));
  getPropertyChangedSignal(kTrackPaletteID).connect(this, [this]() {
    // Writes the same field as the plain track colour property, so whichever of the two changed
    // last decides the colour. An ID that the palette does not know gives 0.
    trackColor = getPaletteColor(getProperty<String>(kTrackPaletteID).value_or(String())).value_or(0u);
    track->setProperty<unsigned int>("Color", trackColor);
  });
  addStyledProperty<bool>(kDrawTrack, Bool(), true);
  getPropertyChangedSignal(kDrawTrack).connect(this, [this]() {
    drawTrack = getProperty<bool>(kDrawTrack).value_or(true);
    track->setVisible(drawTrack);
  });
  addStyledProperty<unsigned int>(kTickColor, Color(), 0xFFFFAA00u);
  getPropertyChangedSignal(kTickColor).connect(this, [this]() {
    tickColor = getProperty<unsigned int>(kTickColor).value_or(0u);
    valueFill->setProperty<unsigned int>("Color", tickColor);
  });
  addStyledProperty<String>(kTickPaletteID, StringType(), String(""));
  getPropertyChangedSignal(kTickPaletteID).connect(this, [this]() {
    tickColor = getPaletteColor(getProperty<String>(kTickPaletteID).value_or(String())).value_or(0u);
    valueFill->setProperty<unsigned int>("Color", tickColor);
  });
  addStyledProperty<unsigned int>(kCenterLineColor, Color(), 0xFFFFFFFFu);
  getPropertyChangedSignal(kCenterLineColor).connect(this, [this]() {
    centerLineColor = getProperty<unsigned int>(kCenterLineColor).value_or(0u);
    centerLine->setProperty<unsigned int>("Color", centerLineColor);
  });
  addStyledProperty<unsigned int>(kCenterLineAlpha, UInt(), 255u);
  getPropertyChangedSignal(kCenterLineAlpha).connect(this, [this]() {
    centerLineAlpha = getProperty<unsigned int>(kCenterLineAlpha).value_or(255u);
    centerLine->setAlpha(static_cast<unsigned char>(centerLineAlpha & 0xFFu));
  });
  addStyledProperty<unsigned int>(kTrackBorderThickness, UInt(), 1u);
  getPropertyChangedSignal(kTrackBorderThickness).connect(this, [this]() {
    trackBorderThickness = getProperty<unsigned int>(kTrackBorderThickness).value_or(1u);
  });
  // The enum type must be known to the serializer before a property of that type is added. The
  // same string serves as the type name and as the property name. Without a canvas there is no
  // serializer to register with, and the step is skipped.
  if (Canvas* canvas = getCanvas())
    EnsureNamedEnumType<SliderScaleType>(canvas->getPropertySerializer(), String(kMeterScale));
  addStyledProperty<SliderScaleType>(kMeterScale, String(kMeterScale), ScaleLinear);
  getPropertyChangedSignal(kMeterScale).connect(this, [this]() {
    meterScale = getProperty<SliderScaleType>(kMeterScale).value_or(ScaleLinear);
  });
  addStyledProperty<unsigned int>(kTrackAlphaDisabled, UInt(), 255u);
  getPropertyChangedSignal(kTrackAlphaDisabled).connect(this, [this]() {
    trackAlphaDisabled = getProperty<unsigned int>(kTrackAlphaDisabled).value_or(255u);
    applyEnabledLook();
  });
  addStyledProperty<unsigned int>(kTickAlphaDisabled, UInt(), 255u);
  getPropertyChangedSignal(kTickAlphaDisabled).connect(this, [this]() {
    // Kept as an optional, without a fallback, so that applyEnabledLook can tell an unset alpha
    // from a given one.
    tickAlphaDisabled = getProperty<unsigned int>(kTickAlphaDisabled);
    applyEnabledLook();
  });
}

// ---- Operations ----------------------------------------------------------------------------

void SingleValueMeter::setValue(float v) {
  // The value is stored unclamped and the readout shows it as it is; only the length of the fill
  // is limited by the range.
  value = v;
  updateReadout();
  layoutValueFill();
}

void SingleValueMeter::reset() {
  value = 0.0f;
  updateReadout();
  layoutValueFill();
  invalidate();
}

void SingleValueMeter::setMeterEnabled(bool on) {
  meterEnabled = on;
  applyEnabledLook();
}

void SingleValueMeter::setReadoutVisible(bool on) {
  if (readout) readout->setVisible(on);
}

void SingleValueMeter::setReadoutText(const String& text) {
  // With a formatter set, this text lasts until the next value replaces it. Without one,
  // updateReadout never touches the text and it stays.
  if (readout) readout->setText(text);
}

void SingleValueMeter::setReadoutColor(unsigned int color) {
  if (readout) readout->setProperty<unsigned int>("Color", color);
}

// Writing the property rather than the field makes the change handler run, which updates the field
// and moves the readout.
void SingleValueMeter::setReadoutXOffset(int offset) { setProperty<int>(kReadoutXOffset, offset); }
void SingleValueMeter::setReadoutYOffset(int offset) { setProperty<int>(kReadoutYOffset, offset); }
void SingleValueMeter::setVertical(bool on) { setProperty<bool>(kVertical, on); }
void SingleValueMeter::setBarMode(bool on) { setProperty<bool>(kBarMode, on); }
void SingleValueMeter::setRange(value_range<float> r) { setProperty<value_range<float>>(kRange, r); }

void SingleValueMeter::onResults(const std::vector<DSP::Meter::SingleValueResult*>& results,
                                 checked_value<unsigned int>) {
  // Only the last entry is looked at. A batch of 0.2 and 0.7 leaves 0.7; a batch whose last
  // pointer is null is dropped whole, even if earlier entries are set.
  if (results.empty() || !results.back()) return;
  value = results.back()->value;
  updateReadout();
  layoutValueFill();
}

void SingleValueMeter::layoutChildren() {
  layoutReadout();
  track->setBounds(0, 0, getWidth(), getHeight());
  layoutCenterLine();
  // This full rectangle lasts only when the range is unusable, since layoutValueFill then hides
  // the fill and returns without placing it. Otherwise it is replaced by the next call.
  valueFill->setBounds(0, 0, getWidth(), getHeight());
  layoutValueFill();
}

void SingleValueMeter::onMetricChanged(unsigned index, int metric) {
  if (index == 0)
    setProperty<int>(kReadoutXOffset, metric);
  else if (index == 1)
    setProperty<int>(kReadoutYOffset, metric);
}

// ---- Layout --------------------------------------------------------------------------------

void SingleValueMeter::layoutValueFill() {
  // An empty (or one-point) range has no axis to place a value on.
  if (!(range.max > range.min) || !std::isfinite(range.max - range.min)) {
    // The negated comparison above also catches a NaN limit, and the finite test catches infinite
    // limits and a difference that overflows. Past this point the division by the range's width is
    // sound.
    valueFill->hide();
    return;
  }
  if (!valueFill->isVisible()) valueFill->show();
  // L is the length along the value axis and C the size across it.
  const float L = static_cast<float>(vertical ? getHeight() : getWidth());
  const float C = static_cast<float>(vertical ? getWidth() : getHeight());
  // z is the distance in pixels from the range's lower end to zero. For -1 to 1 over 100 pixels it
  // is 50.
  const float z = -L * range.min / (range.max - range.min);
  // Window y grows downwards while values grow upwards, so the vertical case measures zero from
  // the top.
  const float a = vertical ? L - z : z;
  // The positive side of the axis sets the scale of both sides; without one
  // the value has no length.
  int g = 0;
  const int span = static_cast<int>(L - z);
  if (range.max > 0.0f && span > 0) {
    // The cap keeps the fill from running further than span pixels from zero, in either direction,
    // when the value lies outside the range.
    const float magnitude = std::min(std::fabs(value), range.max);
    g = scaleValueToPosition(meterScale, value_range<int>(0, span), value_range<float>(0.0f, range.max), magnitude,
                             50.0f);
  }
  // Signed offset from zero, as g itself is never given a sign by the magnitude. With a range of
  // -1 to 1 over 100 pixels and an offset of 25, the horizontal bar starts at 50 and is 25 long;
  // at -25 it starts at 26 and is again 25 long.
  const float o = value >= 0.0f ? static_cast<float>(g) : -static_cast<float>(g);
  float p, s;
  if (!barMode) {
    // Starts one pixel before the value so that the three-pixel tick is centred on it: an offset
    // of 25 from a zero at 50 gives pixels 74 to 76 when horizontal.
    p = vertical ? a - o - 1.0f : a + o - 1.0f;
    s = 3.0f;
  } else if (value > 0.0f) {
    p = vertical ? a - o + 1.0f : a;
    s = o;
  } else {
    p = vertical ? a : a + o + 1.0f;
    s = -o;
  }
  const float B = static_cast<float>(trackBorderThickness);
  // Leaves the border free on both sides. A border thicker than half the meter would give a
  // negative size, hence the floor at 0.
  const int across = std::max(0, static_cast<int>(C - 2.0f * B));
  if (vertical)
    valueFill->setBounds(static_cast<int>(B), static_cast<int>(p), across, static_cast<int>(s));
  else
    valueFill->setBounds(static_cast<int>(p), static_cast<int>(B), static_cast<int>(s), across);
}

void SingleValueMeter::layoutCenterLine() {
  // Only a range with 0 strictly inside has a zero line.
  if (!(range.min < 0.0f && range.max > 0.0f)) {
    centerLine->hide();
    return;
  }
  const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
  const float L = vertical ? H : W;
  // Same zero point as in layoutValueFill. For -1 to 3 and a height of 100, z is 25 and the line
  // lies at y 75.
  const float z = -L * range.min / (range.max - range.min);
  if (vertical)
    centerLine->setBounds(0, static_cast<int>(H - z), getWidth(), 1);
  else
    centerLine->setBounds(static_cast<int>(z), 0, 1, getHeight());
  if (!centerLine->isVisible()) centerLine->show();
}

void SingleValueMeter::layoutReadout() {
  if (!readout) return;
  // Starts from the meter's lower left corner in frame coordinates, because the readout's parent
  // is normally another window than the meter; the owner then converts it to its own. The readout
  // keeps its size.
  Point corner(getAbsolutePosition().x + readoutXOffset, getAbsolutePosition().y + getHeight() + readoutYOffset);
  if (Window* owner = readout->getParent()) corner = owner->frameToLocal(corner);
  readout->setBounds(corner.x, corner.y, readout->getWidth(), readout->getHeight());
}

void SingleValueMeter::updateReadout() {
  if (formatter && readout) readout->setText(formatter(value));
}

void SingleValueMeter::applyEnabledLook() {
  track->setAlpha(opacity(meterEnabled ? trackAlpha : trackAlphaDisabled));
  // The enabled fill is fully opaque, and so is the disabled one until a disabled alpha has been
  // given. The track has a separate alpha for each state.
  valueFill->setAlpha(meterEnabled || !tickAlphaDisabled.valid() ? 255 : opacity(tickAlphaDisabled.get()));
}

}  // namespace UI
