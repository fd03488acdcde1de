/*
 * Keeps label texts and tick rows in step with a scale and turns mouse input into new ranges for
 * it. The input handlers don't touch the labels: they call setRange, and the labels follow when
 * the scale emits changed, which runs updateLayout. While the ruler is not showing, a rebuild is
 * just marked as pending and draw carries it out before painting. Press, move, autoScroll and
 * release share one drag state, m_dragLane and m_lastDragRow, which is set and cleared as a pair
 * and relies on the frame's mouse capture. A range whose min lies above its max counts as empty.
 */
#pragma once

// The vertical ruler of a value axis in lanes (delay or phase): labels at
// regular steps with optional shadows, a unit caption, ticks and lane
// separators; dragging, auto-scroll, wheel zoom and reset move the axis.
// DelayRuler and PhaseRuler are its two forms.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/PropertyTypes.h"
#include "TsBase/Util/Signal.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/core/Window.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/RulerBase.h"
#include "ui/views/audio-canvas/RulerLabels.h"
#include "ui/widgets/Text.h"

namespace UI {

// What tells the delay ruler from the phase ruler.
struct LaneRulerForm {
  const char* captionName;
  const char* labelName;   // "%1": label number in its lane
  const char* shadowName;  // "%1": label number in its lane
  int width;
  float spacing;  // smallest label distance in rows
  int base;       // 2: powers of two; 10: 1 or 5 times a power of ten
  bool degrees;   // the label text ends in a degree sign
  bool skipOutside;  // values outside the visible range get no label
  float scrollRows;  // auto-scroll speed at full speed, rows per tick
};

// Scale is used by duck typing: it needs the range, limits, defaultRange, laneCount and changed
// members as well as the pixel and value conversions called below. Values grow upward, so a lane's
// last row stands for range.min and its first row for range.max. The ruler keeps a plain pointer
// to the scale and does not delete it.
template <typename Scale>
class LaneValueRuler : public RulerWindow {
 public:
  struct Label {
    String text;
    int row;
    std::shared_ptr<Text> label;
    std::shared_ptr<Text> shadow;
  };

  ~LaneValueRuler() override;

  Signal<> layoutChanged;

  // Rebuilds labels and ticks from the scale (deferred while not showing).
  void updateLayout();
  void setUnitText(const String& text);
  // The lane whose rows include the given one, both end rows counted; empty when no lane does.
  checked_value<unsigned int> getLaneAt(int row) const;
  void resetRange();

  Scale* getScale() const { return m_pScale; }
  Text* getCaption() const { return m_pCaption; }
  const std::vector<Label>& getLabels() const { return m_labels; }
  const std::vector<int>& getMajorTicks() const { return m_majorTicks; }
  const std::vector<int>& getMinorTicks() const { return m_minorTicks; }
  // True from an updateLayout call made while not showing until a later one gets through.
  bool isRebuildPending() const { return m_bRebuildPending; }
  bool isDragging() const { return m_dragLane.valid(); }

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  bool onMouseLeftPress(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftRelease(const Point& pt, unsigned modifiers) override;
  bool onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) override;
  bool onMouseRightPress(const Point& pt, unsigned modifiers) override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;
  bool onMouseWheel(const Point& pt, int delta, unsigned modifiers) override;

  void autoScroll(const Point& pt) override;

  // Passed to the step calculation, so a change shows at the next rebuild.
  int maxDecimals = 4;
  // Both colours are read when a label is built and again in onPaletteChanged; assigning them does
  // not recolour existing labels.
  unsigned int labelColor = ruler_colors::kLabel;
  unsigned int shadowColor = ruler_colors::kShadow;
  bool fixedColors = false;
  bool edgeLine = false;

  static const unsigned int kBackground = ruler_colors::kBackground;
  static const unsigned int kOutline = ruler_colors::kOutline;
  static const unsigned int kTicks = ruler_colors::kTicks;
  static const unsigned int kSeparators = ruler_colors::kSeparators;

 protected:
  LaneValueRuler(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name, Scale* scale,
                 const checked_value<unsigned int>& font, const LaneRulerForm& form);

 private:
  // Equal ends are not inverted: such a range is valid with a span of zero.
  static bool inverted(const value_range<float>& r) { return r.min > r.max; }
  static float span(const value_range<float>& r) { return inverted(r) ? 0.0f : r.max - r.min; }
  int laneCount() const { return std::max(m_pScale->laneCount, 0); }
  // Rows of the drag lane's band: the whole ruler with one lane, else a half.
  void dragBand(int& lo, int& hi) const;
  // A property without a value counts as off; the constructor registers it with a default of true.
  bool shadowsOn() const { return getProperty<bool>("Draw Text Shadows").value_or(false); }

  LaneRulerForm m_form;
  Scale* m_pScale;
  checked_value<unsigned int> m_font;
  bool m_bRebuildPending = false;
  Text* m_pCaption = nullptr;
  checked_value<String> m_unitText;
  std::vector<Label> m_labels;
  std::vector<int> m_majorTicks, m_minorTicks;
  // Height of the last complete rebuild, which layoutChildren compares to skip needless work. It
  // means nothing until m_bLaidOut is set.
  int m_nLaidOutHeight = 0;
  bool m_bLaidOut = false;
  // Set when a drag leaves the band, so that the first move back inside starts from a new anchor
  // row.
  bool m_bLeftRuler = false;
  checked_value<unsigned int> m_dragLane;
  checked_value<int> m_lastDragRow;
};

template <typename Scale>
LaneValueRuler<Scale>::LaneValueRuler(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name,
                                      Scale* scale, const checked_value<unsigned int>& font,
                                      const LaneRulerForm& form)
    : RulerWindow(canvas, frame, parent, name), m_form(form), m_pScale(scale), m_font(font) {
  // The scale is dereferenced here, so it must not be null. The first layout is not built here; it
  // comes from layoutChildren or a signal.
  m_pScale->changed.connect(this, [this]() { updateLayout(); });
  m_pCaption = new Text(frame, this, String(form.captionName), String(""), font, LayoutCodeMadeNoGeometry,
                        checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  m_pCaption->setBounds(6, 2, m_pCaption->getWidth(), m_pCaption->getHeight());
  setFixedWidth(form.width);
  addStyledProperty<bool>("Draw Text Shadows", Util::PropertyTypeName::Bool(), true);
  getPropertyChangedSignal("Draw Text Shadows").connect(this, [this]() { updateLayout(); });
}

template <typename Scale>
LaneValueRuler<Scale>::~LaneValueRuler() {
  // The label texts were created with this window as parent, so they are released while it still
  // exists.
  m_labels.clear();
}

template <typename Scale>
void LaneValueRuler<Scale>::setUnitText(const String& text) {
  m_unitText = checked_value<String>(text);
  m_pCaption->setText(text);
}

template <typename Scale>
checked_value<unsigned int> LaneValueRuler<Scale>::getLaneAt(int row) const {
  for (int i = 0; i < laneCount(); ++i) {
    const value_range<int> b = m_pScale->getLaneBounds(static_cast<unsigned>(i));
    if (b.min <= row && row <= b.max) return checked_value<unsigned int>(static_cast<unsigned>(i));
  }
  return checked_value<unsigned int>();
}

template <typename Scale>
void LaneValueRuler<Scale>::resetRange() {
  // No check for empty limits here, unlike in the mouse handlers.
  m_pScale->setRange(m_pScale->defaultRange, false, true);
}

template <typename Scale>
void LaneValueRuler<Scale>::updateLayout() {
  const int h = getHeight();
  // Too low for even one lane of two rows; the previous labels stay and nothing is marked as
  // pending.
  if (h < 2) return;
  if (!isShowing()) {
    m_bRebuildPending = true;
    return;
  }
  m_bRebuildPending = false;
  const value_range<float> range = m_pScale->range;
  if (!inverted(range))
    setCursor(Cursor(Cursor::PointingHand));
  else
    resetCursor();
  // Old and new labels never mix: all lanes are rebuilt from nothing on each pass.
  m_labels.clear();
  m_majorTicks.clear();
  m_minorTicks.clear();
  const bool shadows = shadowsOn();
  // An empty range leaves nothing to label. The ruler repaints without labels and ticks, and
  // layoutChanged is not emitted.
  if (inverted(range)) {
    invalidate();
    return;
  }
  const int captionBottom = m_pCaption->getRect().bottom;
  for (int i = 0; i < laneCount(); ++i) {
    const value_range<int> lane = m_pScale->getLaneBounds(static_cast<unsigned>(i));
    const int lo = lane.min, hi = lane.max;
    // A lane needs at least two rows to span a range.
    if (hi < lo || hi - lo + 1 < 2) continue;
    const ruler_labels::ValueSteps steps = ruler_labels::valueSteps(hi - lo + 1, range.min, range.max,
                                                                    m_form.spacing, m_form.base, maxDecimals);
    // One less than the number of labels, since minor ticks are filled in after each label but the
    // last.
    const long long n = steps.last - steps.first;
    for (long long j = 0; j < steps.count(); ++j) {
      const float v = steps.value(j);
      String text = String("%1").Arg(v, steps.decimals);
      if (m_form.degrees) text = text + String("\xC2\xB0");
      // With skipOutside set, a value outside the range yields no row and the label is dropped
      // here. Otherwise it gets a row beyond the lane, and the tests below hide the label and
      // leave out its tick.
      const checked_value<int> row = m_pScale->getPixelForValue(static_cast<unsigned>(i), m_form.skipOutside, v);
      if (!row.valid()) continue;
      const int r = row.get();
      auto label = std::make_shared<Text>(m_pFrame, this, String(m_form.labelName).Arg(static_cast<int>(j)), text,
                                          m_font, LayoutCodeMadeNoGeometry, checked_value<Point>(),
                                          checked_value<unsigned int>(), checked_value<String>(), true);
      // The shared pointer owns the text, so the parent must not delete it too.
      label->setDeleteWithParent(false);
      label->template setProperty<unsigned int>("Color", labelColor);
      const int lw = label->getWidth(), lh = label->getHeight();
      // Centres the text on its row: a label 12 high at row 50 has its top at 44. The shadow goes
      // one pixel further right and down.
      label->setBounds(6, r - lh / 2, lw, lh);
      std::shared_ptr<Text> shadow;
      if (shadows) {
        shadow = std::make_shared<Text>(m_pFrame, this, String(m_form.shadowName).Arg(static_cast<int>(j)), text,
                                        m_font, LayoutCodeMadeNoGeometry, checked_value<Point>(),
                                        checked_value<unsigned int>(), checked_value<String>(), true);
        shadow->setDeleteWithParent(false);
        shadow->template setProperty<unsigned int>("Color", shadowColor);
        shadow->setBounds(7, r - lh / 2 + 1, shadow->getWidth(), shadow->getHeight());
      }
      // The shadow was created after the label, so the label is lifted back above it.
      label->raise();
      const Rect b = label->getRect();
      // A label must fit wholly in its lane and stay clear of the caption's height, which is kept
      // free at the top of each lane. With a caption bottom of 14 and a lane starting at row 100,
      // a label whose top is above row 115 is hidden. It stays in m_labels all the same.
      if (b.top < lo || b.bottom + 1 > hi || b.top < captionBottom + lo + 1) {
        label->hide();
        if (shadow) shadow->hide();
      }
      m_labels.push_back(Label{text, r, label, shadow});
      // Depends on the row alone, so a tick remains where its label had to be hidden.
      if (lo <= r && r <= hi) m_majorTicks.push_back(r);
      if (j < n) {
        float u = v;
        for (int k = 0; k < 4; ++k) {
          u = u + steps.step / 5;
          // Four minor ticks split the step into five. They are counted up from the lane's last
          // row: with hi 99, range.min 0, a step of 10 and 2 rows per unit, the ticks after the
          // label 0 fall on rows 95, 91, 87 and 83.
          const long off = std::lround((u - range.min) * steps.rowsPerUnit);
          const long minor = hi - off;
          if (minor >= lo && off >= 0) m_minorTicks.push_back(static_cast<int>(minor));
        }
      }
    }
  }
  // New texts don't have the ruler's own alpha yet, so it is handed on after each rebuild.
  const unsigned char alpha = getOwnAlpha();
  for (const Label& l : m_labels) {
    l.label->setAlpha(alpha);
    if (l.shadow) l.shadow->setAlpha(alpha);
  }
  m_pCaption->setAlpha(alpha);
  m_nLaidOutHeight = h;
  m_bLaidOut = true;
  // Emitted last, so that listeners find the labels, ticks and laid-out height complete.
  layoutChanged();
  invalidate();
}

template <typename Scale>
void LaneValueRuler<Scale>::draw(DrawContext& dc) {
  // Must come before the ticks are drawn, as it replaces the vectors they are read from.
  if (m_bRebuildPending) updateLayout();
  const int w = getWidth(), h = getHeight();
  const unsigned char a = getEffectiveAlpha();
  ruler::drawLaneFrame(dc, w, h, a, m_majorTicks, m_minorTicks);
  ruler::drawLaneSeparators(dc, w, a, *m_pScale, static_cast<unsigned>(laneCount()));
  Window::draw(dc);
}

template <typename Scale>
void LaneValueRuler<Scale>::layoutChildren() {
  // Rows depend on the height, not the width, so a layout pass at the same height keeps the
  // labels.
  if (m_bLaidOut && getHeight() == m_nLaidOutHeight) return;
  updateLayout();
}

template <typename Scale>
void LaneValueRuler<Scale>::onPaletteChanged() {
  for (const Label& l : m_labels) {
    if (l.label) l.label->template setProperty<unsigned int>("Color", labelColor);
    if (l.shadow) l.shadow->template setProperty<unsigned int>("Color", shadowColor);
  }
}

template <typename Scale>
void LaneValueRuler<Scale>::dragBand(int& lo, int& hi) const {
  // Without a drag lane this asks for the same band as lane 0.
  ruler::laneDragBand(getHeight(), laneCount(), m_dragLane.valid() && m_dragLane.get() != 0, lo, hi);
}

template <typename Scale>
bool LaneValueRuler<Scale>::onMouseLeftPress(const Point& pt, unsigned) {
  // Empty limits leave nothing to move, but the press still counts as handled.
  if (inverted(m_pScale->limits)) return true;
  if (isAltKeyDown()) {
    m_pScale->setRange(m_pScale->defaultRange, false, true);
    return true;
  }
  m_bLeftRuler = false;
  const checked_value<unsigned int> lane = getLaneAt(pt.y);
  if (!lane.valid()) return true;
  // From here until the release, move and autoScroll act on this lane, even when the pointer is
  // over another one.
  m_dragLane = lane;
  m_lastDragRow = checked_value<int>(pt.y);
  m_pFrame->setMouseCapture(this);
  return true;
}

template <typename Scale>
bool LaneValueRuler<Scale>::onMouseMove(const Point& pt, unsigned) {
  if (m_pFrame->getCaptureWindow() != this || !m_dragLane.valid()) return false;
  int lo, hi;
  dragBand(lo, hi);
  // Outside the band the drag pauses and autoScroll takes over.
  if (pt.x < 0 || pt.x > getWidth() - 1 || pt.y < lo || pt.y > hi) {
    m_bLeftRuler = true;
    return true;
  }
  // Auto-scroll has moved the range meanwhile; measuring from the old row would make the scale
  // jump.
  if (m_bLeftRuler && pt.y >= 0 && pt.y < getHeight()) {
    m_bLeftRuler = false;
    m_lastDragRow = checked_value<int>(pt.y);
  }
  const value_range<int> lane = m_pScale->getLaneBounds(m_dragLane.get());
  // The value under the pointer follows it. On rows 0 to 100 showing 0 to 50, a move 10 rows down
  // reads rows 90 and -10, which gives 5 to 55. Hence the unclamped conversion.
  const int d = pt.y - m_lastDragRow.get();
  const double newLow = m_pScale->getValueAtPixel(m_dragLane.get(), false, lane.max - d);
  const double newHigh = m_pScale->getValueAtPixel(m_dragLane.get(), false, lane.min - d);
  const value_range<float> limits = m_pScale->limits;
  // A step past the limits is refused whole. The anchor row stays, so the distance keeps adding up
  // from the last accepted position.
  if (newHigh > limits.max || newLow < limits.min) return true;
  m_pScale->setRange(value_range<float>(static_cast<float>(newLow), static_cast<float>(newHigh)), false, true);
  m_lastDragRow = checked_value<int>(pt.y);
  return true;
}

template <typename Scale>
bool LaneValueRuler<Scale>::onMouseLeftRelease(const Point&, unsigned) {
  m_pFrame->clearMouseCapture();
  m_dragLane = checked_value<unsigned int>();
  m_lastDragRow = checked_value<int>();
  return true;
}

template <typename Scale>
bool LaneValueRuler<Scale>::onMouseLeftDoubleClick(const Point&, unsigned) {
  if (!inverted(m_pScale->limits)) m_pScale->setRange(m_pScale->defaultRange, false, true);
  return true;
}

template <typename Scale>
bool LaneValueRuler<Scale>::onMouseRightPress(const Point&, unsigned) {
  return true;
}

template <typename Scale>
void LaneValueRuler<Scale>::autoScroll(const Point& pt) {
  if (m_pFrame->getCaptureWindow() != this) return;
  int lo, hi;
  dragBand(lo, hi);
  // Inside the band onMouseMove does the panning.
  if (pt.x >= 0 && pt.x <= getWidth() - 1 && pt.y >= lo && pt.y <= hi) return;
  // Distance from the band at which full speed is reached: the room above the ruler on the screen,
  // held between 30 and 200 rows. At a distance of 100, a pointer 50 rows above the band scrolls
  // at half speed. A pointer that left sideways gets no positive share and scrolls nothing.
  const float e = static_cast<float>(
      std::min(std::max(getAbsolutePosition().y + m_pFrame->getScreenOrigin().y - lo, 30), 200));
  float a = 0, b = 0;
  if (pt.y < lo)
    a = static_cast<float>(lo - pt.y) / e;
  else
    b = static_cast<float>(pt.y - hi - 1) / e;
  float q;
  if (std::min(a, 1.0f) > 0)
    q = lo - m_form.scrollRows * std::min(a, 1.0f);
  else if (std::min(b, 1.0f) > 0)
    q = lo + m_form.scrollRows * std::min(b, 1.0f);
  else
    return;
  const value_range<float> limits = m_pScale->limits, range = m_pScale->range;
  const float visible = span(range);
  // The whole of the limits is visible already, so there is nowhere to scroll.
  if (span(limits) == visible && std::min(limits.min, limits.max) == std::min(range.min, range.max)) return;
  // All lanes show the same range, so lane 0 serves for the conversion. Above the band this reads
  // a row below the lane and the range moves down, as in a drag upward.
  const double newLow = m_pScale->getValueAtPixel(0, false, hi - q);
  double newHigh;
  if (!inverted(limits) && span(limits) != 0)
    newHigh = newLow + visible;
  else
    newHigh = m_pScale->getValueAtPixel(0, false, lo - 1 - q);
  value_range<float> next(static_cast<float>(newLow), static_cast<float>(newHigh));
  // Stops at the limit with the visible span kept: with limits 0 to 100 and 20 visible, a new low
  // of -3 gives 0 to 20.
  if (newLow <= limits.min)
    next = value_range<float>(limits.min, limits.min + visible);
  else if (newHigh >= limits.max)
    next = value_range<float>(limits.max - visible, limits.max);
  // Needed when the visible span is wider than the limits, where the step above would overshoot
  // the other end.
  next.min = std::min(std::max(next.min, limits.min), limits.max);
  next.max = std::min(std::max(next.max, limits.min), limits.max);
  m_pScale->setRange(next, false, true);
}

template <typename Scale>
bool LaneValueRuler<Scale>::onMouseWheel(const Point& pt, int delta, unsigned) {
  const value_range<float> limits = m_pScale->limits;
  if (inverted(limits)) return true;
  // A delta of 120 is one wheel notch; fractions zoom by less.
  const float n = static_cast<float>(delta) / 120.0f;
  if (n == 0) return true;
  const checked_value<unsigned int> found = getLaneAt(pt.y);
  const unsigned lane = found.valid() ? found.get() : 0u;
  const value_range<int> b = m_pScale->getLaneBounds(lane);
  const int len = b.max < b.min ? 0 : b.max - b.min + 1;
  // Zero is the fixed point of the zoom when the pointer is within an eighth of the lane from it,
  // 12 rows for a lane of 100; otherwise the pointer's row is. Outside the lanes it is the middle
  // of lane 0.
  const checked_value<int> z = m_pScale->getPixelForValue(lane, true, 0.0);
  float c;
  if (found.valid())
    c = (z.valid() && z.get() - len / 8 <= pt.y && pt.y <= z.get() + len / 8) ? static_cast<float>(z.get())
                                                                               : static_cast<float>(pt.y);
  else
    c = static_cast<float>(len / 2);
  // Each notch scales by 1.1. On a lane of 100 rows from row 0 with the fixed point at 50, one
  // notch up takes the values at rows 4.5 and 95.5 as the new ends. A notch down reads rows beyond
  // the lane, and the clamp keeps the result within the limits.
  const float f = std::pow(1.1f, n);
  const float d = c - static_cast<float>(b.min);
  const float top = c - d / f;
  const float bottom = c + (static_cast<float>(len) - d) / f;
  const float newHigh = limits.Clamp(static_cast<float>(m_pScale->getValueAtPixel(lane, false, top)));
  const float newLow = limits.Clamp(static_cast<float>(m_pScale->getValueAtPixel(lane, false, bottom)));
  m_pScale->setRange(value_range<float>(newLow, newHigh), false, true);
  return true;
}

}  // namespace UI
