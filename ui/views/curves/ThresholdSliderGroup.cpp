/*
 * Hosts one vertical threshold slider and paints its scale beside it. Both constructors end in
 * init, which optionally creates the slider through adoptSlider, sizes the group and registers two
 * styled properties whose change signals feed the readout font and the tick flag. draw paints the
 * ticks before handing over to Window::draw, and tick places are worked out afresh from the thumb
 * rectangle and value range on each pass. Presses without Shift are declined.
 */
#include "ui/views/curves/ThresholdSliderGroup.h"

#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "controller/Param.h"
#include "ui/core/Canvas.h"
#include "ui/core/NamedEnumTypes.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/curves/ThresholdSlider.h"

namespace UI {

namespace {
const unsigned kShift = 0x10;
const unsigned int kTickColor = 0x80FFFFFFu;
const char* const kReadoutFont = "Readout Font";
const char* const kTicksVisible = "Ticks Visible";
}  // namespace

ThresholdSliderGroup::ThresholdSliderGroup(Frame* frame, Window* parent, String name, Controller::FloatParam* param,
                                           bool handleOnLeft, bool ticksOnBothSides, checked_value<int> handleWidth,
                                           bool createSlider)
    : SaffronProperSliderGroup(frame, parent, std::move(name), String(""), OrientationVertical, param, true) {
  init(handleOnLeft, ticksOnBothSides, handleWidth, createSlider);
}

ThresholdSliderGroup::ThresholdSliderGroup(Frame* frame, Window* parent, String name, const String& keyPath,
                                           bool handleOnLeft, bool ticksOnBothSides, checked_value<int> handleWidth,
                                           bool createSlider)
    : SaffronProperSliderGroup(frame, parent, std::move(name), String(""), OrientationVertical, keyPath, true) {
  init(handleOnLeft, ticksOnBothSides, handleWidth, createSlider);
}

ThresholdSliderGroup::~ThresholdSliderGroup() = default;

// Null both when no slider exists and when m_pSlider is of another type, so callers must check the
// result as drawTicks does.
ThresholdSlider* ThresholdSliderGroup::getThresholdSlider() const { return dynamic_cast<ThresholdSlider*>(m_pSlider); }

void ThresholdSliderGroup::adoptSlider(ThresholdSlider* slider) {
  // Set before connectSliderSignals, which is handed no slider of its own.
  m_pSlider = slider;
  slider->pressHandled.connect(this, [this]() { sliderPressed(); });
  connectSliderSignals();
  if (findProperty("Scale Type")) setProperty<SliderScaleType>("Scale Type", ScaleMirroredLog);
}

void ThresholdSliderGroup::init(bool handleOnLeft, bool ticksOnBothSides, checked_value<int> handleWidth,
                                bool createSlider) {
  addStyleClass("ThresholdSliderGroup");
  m_bTicksOnBothSides = ticksOnBothSides;
  m_bHandleOnLeft = handleOnLeft;
  if (createSlider)
    adoptSlider(new ThresholdSlider(m_pFrame, this, getName() + String(" Slider"), handleOnLeft, ticksOnBothSides,
                                    handleWidth));
  updateSpecialValueText();
  setBounds(m_rect.left, m_rect.top, 80, 150);
  // Skipped when createSlider is false: a subclass that adopts its own slider afterwards gets
  // neither call from here.
  if (m_pSlider) {
    updateReadoutText();
    syncSliderToValue();
  }
  if (Canvas* canvas = getCanvas())
    EnsureNamedEnumType<DefaultFont>(canvas->getPropertySerializer(), String(kReadoutFont));
  addStyledProperty<DefaultFont>(kReadoutFont, String(kReadoutFont), DEFAULTFONT_NORMAL);
  // m_pSlider is looked up when the signal fires, so a slider adopted later is served too. An
  // unset font is passed on as 0.
  getPropertyChangedSignal(kReadoutFont).connect(this, [this]() {
    const checked_value<DefaultFont> font = getProperty<DefaultFont>(kReadoutFont);
    if (m_pSlider) m_pSlider->setReadoutFont(font.valid() ? static_cast<unsigned int>(font.get()) : 0u);
  });
  addStyledProperty<bool>(kTicksVisible, Util::PropertyTypeName::Bool(), true);
  getPropertyChangedSignal(kTicksVisible).connect(this, [this]() {
    m_bTicksVisible = getProperty<bool>(kTicksVisible).value_or(true);
    invalidate();
  });
  // The handler was connected after the property was added, so the starting value is read here by
  // hand.
  m_bTicksVisible = getProperty<bool>(kTicksVisible).value_or(true);
}

// ---- Ticks ---------------------------------------------------------------------------------

float ThresholdSliderGroup::tickStep(value_range<float> range) {
  if (range.max < range.min) return 2.0f;
  const float span = range.max - range.min;
  // The limits are exclusive: a span of exactly 65 still steps by 5, and one of exactly 25 by 2.
  return span > 65.0f ? 10.0f : span > 25.0f ? 5.0f : 2.0f;
}

float ThresholdSliderGroup::firstTick(value_range<float> range) {
  const float step = tickStep(range);
  // Floor, not truncation, matters below zero: for -58..0 the step is 5 and -11.6 becomes -12,
  // giving -60. The first tick can thus lie below the range.
  return std::floor(range.min / step) * step;
}

void ThresholdSliderGroup::draw(DrawContext& dc) {
  if (m_bTicksVisible) {
    drawTicks(dc, false);
    if (m_bTicksOnBothSides) drawTicks(dc, true);
  }
  Window::draw(dc);
}

void ThresholdSliderGroup::drawTicks(DrawContext& dc, bool farSide) {
  ThresholdSlider* slider = getThresholdSlider();
  if (!slider) return;
  const value_range<float> range = getValueRange();
  // With an infinite end the loop below would never stop, since -inf plus a step stays below the
  // maximum.
  if (!std::isfinite(range.min) || !std::isfinite(range.max)) return;
  const float step = tickStep(range);
  const Rect thumb = slider->getThumbRect().offset(slider->getRect().left, slider->getRect().top);
  const int w = getWidth();
  int x0, x1;
  if (m_bHandleOnLeft) {
    x0 = farSide ? w - 3 : thumb.right + 2;
    x1 = farSide ? w - 1 : thumb.right + 4;
  } else {
    x0 = farSide ? 0 : thumb.left - 4;
    x1 = farSide ? 2 : thumb.left - 2;
  }
  const unsigned char alpha =
      static_cast<unsigned char>(std::lround(0x80 * static_cast<double>(getEffectiveAlpha()) / 255.0));
  // Whole steps counted from the first tick, so no sum drifts.
  const float first = firstTick(range);
  for (int i = 0;; ++i) {
    const float v = first + static_cast<float>(i) * step;
    if (!(v <= range.max)) break;
    // Rows count down while positions count up: position 0 in a group 150 high lands on row 143.
    const int y = (getHeight() - 1) - 6 - static_cast<int>(valueToPosition(v));
    dc.drawLine(Point(x0, y), Point(x1, y), kTickColor, false, alpha);
  }
}

// ---- Mouse ---------------------------------------------------------------------------------

bool ThresholdSliderGroup::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  if (!(modifiers & kShift)) return false;
  // Names SliderGroup directly, which bypasses an override in SaffronProperSliderGroup.
  return SliderGroup::onMouseLeftPress(pt, modifiers);
}

}  // namespace UI
