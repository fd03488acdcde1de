/*
 * Draws two vertical dB meters from values that the DC-offset element keeps. The window stores no
 * readings: draw fetches the current, lowest and highest value per channel and valueToOffset turns
 * each into a pixel row. refresh therefore only has to request a repaint, while reset clears the
 * ranges in the element first. Layout sizes are mirrored from styled properties into fields, but
 * the dB bounds are looked up at each conversion.
 */
#include "ui/views/meters/DCOffsetMeter.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "dsp/modules/DCOffsetElement.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const char* const kMinimumDB = "Minimum Meter DB";
const char* const kMaximumDB = "Maximum Meter DB";
const unsigned int kRangeColor = 0xFFF24724u;
const unsigned int kLineColor = 0xFF191A1Cu;

}  // namespace

DCOffsetMeter::DCOffsetMeter(Frame* frame, Window* parent, const String& name, DSP::CompositeElement* globalElement,
                             DSP::DCOffset::DCOffset* dcOffsetElement)
    : Window(frame, parent, name), globalElement_(globalElement), dcOffsetElement_(dcOffsetElement) {
  addStyleClass("DCOffsetMeter");
  setDynamicLayout(LayoutFactoryMade);

  namespace T = Util::PropertyTypeName;
  struct Entry {
    const char* name;
    unsigned int* field;
  } const sizes[] = {
      {"Channel Width", &channelWidth_}, {"Channel Height", &channelHeight_}, {"Left Margin", &leftMargin_},
      {"Right Margin", &rightMargin_},   {"Top Margin", &topMargin_},        {"Bottom Margin", &bottomMargin_},
      {"Middle Margin", &middleMargin_},
  };
  for (const Entry& e : sizes) {
    addStyledProperty<unsigned int>(e.name, T::UInt(), *e.field);
    *e.field = getProperty<unsigned int>(e.name).value_or(0u);
    // Copied out of the entry because the slot runs after the local table is gone; the name is a
    // literal and the field a member, so both pointers stay valid.
    const char* propertyName = e.name;
    unsigned int* field = e.field;
    getPropertyChangedSignal(propertyName).connect(this, [this, propertyName, field]() {
      *field = getProperty<unsigned int>(propertyName).value_or(0u);
    });
  }
  addStyledProperty<float>(kMinimumDB, T::Float(), -60.0f);
  addStyledProperty<float>(kMaximumDB, T::Float(), 0.0f);

  // The labels are created in the parent window, beside the meter. Without a parent there are
  // none, and both getters return null.
  if (parent) {
    const checked_value<unsigned int> colour = getPaletteColor(String("PanelDivLineColor"));
    for (int side = 0; side < 2; ++side) {
      Text* label = new Text(frame, parent, String(side ? "BitMeter R" : "BitMeter L"), String(side ? "R" : "L"),
                             checked_value<unsigned int>(0u), LayoutCodeMade, checked_value<Point>(), colour,
                             checked_value<String>(), true);
      label->setAlpha(135);
      (side ? rightLabel_ : leftLabel_) = label;
    }
  }
  if (dcOffsetElement_) dcOffsetElement_->SetMeterWatched();

  // The extra pixel is there because a channel box is filled from x to x + W inclusive. With the
  // defaults the width is 35: the second box covers 21 to 33, which leaves column 34 for the right
  // margin.
  const int w = static_cast<int>(leftMargin_ + middleMargin_ + rightMargin_ + 2 * channelWidth_ + 1);
  const int h = static_cast<int>(topMargin_ + channelHeight_ + bottomMargin_);
  setFixedSize(w, h);
}

DCOffsetMeter::~DCOffsetMeter() = default;

Rect DCOffsetMeter::getMeterArea() const {
  return Rect(static_cast<int>(leftMargin_),
              getWidth() - 1 - static_cast<int>(rightMargin_) + static_cast<int>(middleMargin_),
              static_cast<int>(topMargin_), getHeight() - 1 - static_cast<int>(bottomMargin_));
}

void DCOffsetMeter::reset() {
  // The element's own channels: a global element with fewer would leave
  // some ranges standing.
  if (dcOffsetElement_) {
    // Covers all the element's channels, including any beyond the two that are drawn.
    const unsigned channels = dcOffsetElement_->GetNumChannels();
    for (unsigned c = 0; c < channels; ++c) dcOffsetElement_->ResetDCMinMax(c);
  }
  invalidate(getMeterArea());
}

void DCOffsetMeter::refresh() { invalidate(getMeterArea()); }

// Works out the distance for the magnitude in the upper half, then mirrors it for negative values.
// With a height of 180 and bounds of -60 and 0 dB, 0.1 is -20 dB and gives 90 - 90 * 40 / 60 = 30;
// -0.1 gives 180 - 30 = 150.
int DCOffsetMeter::valueToOffset(float value) {
  const int H = static_cast<int>(channelHeight_);
  const float half = static_cast<float>(H / 2);
  // NaN has no side and no level: it sits on the centre line.
  if (std::isnan(value)) return H / 2;
  const float magnitude = std::fabs(value);
  // Keeps zero away from the logarithm. The huge negative level lands far below the minimum and is
  // clamped to the centre line.
  const float dB = magnitude < 1e-36f ? -2e36f : 20.0f * std::log10(magnitude);
  const float lo = getProperty<float>(kMinimumDB).value_or(0.0f);
  const float hi = getProperty<float>(kMaximumDB).value_or(0.0f);
  // Equal bounds would divide by zero, so every level then falls on the centre line. That also
  // covers both properties being absent, as each reads as 0.
  float p = lo == hi ? half : half - half * (dB - lo) / (hi - lo);
  if (!(p >= 0.0f)) p = 0.0f;  // also a NaN from infinite bounds
  // Levels under the minimum stop at the centre. Clamping has to come before the mirroring, or a
  // quiet negative value would cross into the positive half.
  if (p > half) p = half;
  if (value < 0.0f) p = static_cast<float>(H) - p;
  return static_cast<int>(std::round(p));
}

void DCOffsetMeter::draw(DrawContext& dc) {
  const int unpressed = getPaletteAlpha(String("ButtonUnpressedAlpha")).value_or(0);
  const unsigned char alpha =
      static_cast<unsigned char>(std::min(255, std::max(0, static_cast<int>(getOwnAlpha()) + unpressed - 255)));
  const int L = static_cast<int>(leftMargin_), T = static_cast<int>(topMargin_);
  const int W = static_cast<int>(channelWidth_), H = static_cast<int>(channelHeight_);
  const int M = static_cast<int>(middleMargin_);
  const int lefts[2] = {L, L + W + M};

  // Forces the top byte of the colour to FF, leaving the separate alpha argument to set the
  // transparency.
  const unsigned int background = getPaletteColor(String("PanelDivLineColor")).value_or(0u) | 0xFF000000u;
  const unsigned char backgroundAlpha = getPaletteAlpha(String("PanelDivLineAlpha")).value_or(0);
  for (int x : lefts) dc.fillRect(Rect(x, x + W, T, T + H), 1, background, backgroundAlpha);

  float current[2] = {0, 0}, lowest[2] = {0, 0}, highest[2] = {0, 0};
  if (dcOffsetElement_) {
    dcOffsetElement_->GetDCValues(0, current[0], lowest[0], highest[0]);
    // With a single channel, both meters show channel 0.
    const unsigned second = dcOffsetElement_->GetNumChannels() >= 2 ? 1u : 0u;
    dcOffsetElement_->GetDCValues(second, current[1], lowest[1], highest[1]);
  }
  for (int c = 0; c < 2; ++c) {
    // The highest value gives the upper edge because offsets grow downwards. The - 1 makes an
    // empty range vanish: with both at 0, top is T + 90 and bottom T + 89, so nothing is filled. A
    // range of 0.01 to 0.1 fills offsets 30 to 59 and stays clear of the centre.
    const int top = T + valueToOffset(highest[c]), bottom = T + valueToOffset(lowest[c]) - 1;
    if (bottom >= top) dc.fillRect(Rect(lefts[c], lefts[c] + W, top, bottom), 1, kRangeColor, alpha);
  }
  const unsigned char own = getOwnAlpha();
  for (int c = 0; c < 2; ++c) {
    // Drawn after the bars so that the current value stays visible on top of its range.
    const int y = T + valueToOffset(current[c]);
    dc.drawLine(Point(lefts[c] + 1, y), Point(lefts[c] + W - 1, y), kLineColor, false, own);
  }
  const int centre = T + H / 2;
  // The centre lines come last and mark the level that silence and anything under the minimum
  // share.
  dc.drawLine(Point(L, centre), Point(L + W + 1, centre), kLineColor, false, own);
  dc.drawLine(Point(L + W + M - 1, centre), Point(L + 2 * W + M + 1, centre), kLineColor, false, own);
  Window::draw(dc);
}

bool DCOffsetMeter::onMouseLeftPress(const Point& /*pt*/, unsigned /*modifiers*/) {
  reset();
  return true;
}

bool DCOffsetMeter::onMouseRightPress(const Point& /*pt*/, unsigned /*modifiers*/) {
  rightClicked_();
  return true;
}

}  // namespace UI
