/*
 * Turns a frequency scale into labels and ticks, and mouse gestures into changes of that scale.
 * updateLayout clears and rebuilds the label and tick lists, choosing between even steps and fixed
 * candidate frequencies, and draw paints the ticks from those lists. The mouse handlers leave the
 * lists alone and act on the scale, whose changed signal runs updateLayout. Lane bounds include
 * both end pixels, and on a vertical ruler frequency rises as y falls. Positions come from the
 * scale, so its length has to be current before a rebuild.
 */
#include "ui/views/audio-canvas/FreqRuler.h"

#include <algorithm>
#include <cmath>

#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/RulerBase.h"
#include "ui/views/audio-canvas/RulerLabels.h"
#include "ui/views/audio-canvas/ScaleMath.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

// One density level: its candidates are considered only when the pixels between ref1 and ref2
// reach the minimum label distance.
struct Level {
  float ref1, ref2;
  std::vector<float> candidates;
};

// Levels run from coarse to fine. The order matters twice: the builder stops at the first level
// that does not fit, and labels placed earlier win over later ones that collide.
const Level kMelBark[4] = {
    {1000, 10000, {100, 1000, 10000, 100000}},
    {500, 1000, {500, 2000, 5000, 20000, 50000, 200000}},
    {500, 700, {300, 700, 1500, 3000, 7000, 15000, 30000, 70000}},
    {4500, 5000,
     {200, 400, 1200, 2500, 3500, 4000, 4500, 6000, 8000, 9000, 12000, 25000, 35000, 40000, 55000, 60000}},
};
const Level kLogHorizontal[4] = {
    {1000, 10000, {1, 10, 100, 1000, 10000, 100000}},
    {400, 600, {4, 20, 40, 200, 400, 600, 2000, 4000, 6000, 20000, 40000, 60000, 200000}},
    {400, 500, {30, 60, 300, 500, 700, 3000, 5000, 7000, 30000, 50000, 70000}},
    {900, 1000, {70, 80, 90, 700, 800, 900, 7000, 8000, 9000, 70000, 80000, 90000}},
};
const Level kLogVertical[4] = {
    {1000, 10000, {1, 10, 100, 1000, 10000, 100000}},
    {500, 1000, {5, 20, 50, 500, 2000, 5000, 20000, 50000, 200000}},
    {500, 700, {30, 70, 300, 700, 1500, 3000, 7000, 15000, 30000, 70000}},
    {4500, 5000,
     {200, 400, 1200, 2500, 3500, 4000, 4500, 6000, 8000, 9000, 12000, 25000, 35000, 40000, 55000, 60000}},
};
// These frequencies get a major tick in a lane whichever levels fit. The builder's counts of 5 and
// 7 must match the array sizes.
const float kMelBarkDecades[] = {0, 100, 1000, 10000, 100000};
const float kLogDecades[] = {0, 1, 10, 100, 1000, 10000, 100000};

Text* newText(Frame* frame, Window* parent, const String& name, const String& text,
              const checked_value<unsigned int>& font) {
  return new Text(frame, parent, name, text, font, Window::LayoutCodeMadeNoGeometry, checked_value<Point>(),
                  checked_value<unsigned int>(), checked_value<String>(), true);
}

bool inside(int v, const value_range<int>& lane) { return lane.min <= v && v <= lane.max; }

// The rounded pixel of a frequency, also beyond the lane: the scale's
// unclamped pixel carries no value outside it.
int axisPixel(const FreqScale& scale, unsigned lane, double hz) {
  const value_range<int> b = scale.getLaneBounds(lane);
  const double p = scale.getExactPixelForFreq(lane, hz).get();
  // Rounds the distance from the low-frequency end, so a half pixel goes towards higher
  // frequencies in both orientations: in a lane 0..99, 39.5 becomes 40 when horizontal, but 99 -
  // 60 = 39 when vertical.
  const double x = scale_math::ConvertibleToInt(scale.vertical ? b.max - p : p - b.min);
  const int k = scale_math::RoundHalfAway(x);
  return scale.vertical ? b.max - k : b.min + k;
}

}  // namespace

FreqRuler::FreqRuler(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name, Orientation orientation,
                     FreqScale* scale, int thickness, bool border, const checked_value<unsigned int>& font)
    : RulerWindow(canvas, frame, parent, name),
      m_eOrientation(orientation),
      m_pScale(scale),
      m_bBorder(border),
      m_font(font) {
  m_pScale->changed.connect(this, [this]() { updateLayout(); });
  // Has to exist before the updateLayout call below, which positions the caption without a null
  // check.
  m_pCaption = newText(frame, this, String("Freq Ruler Unit Label"), String("Hz"), font);
  if (isVertical())
    setFixedWidth(thickness);
  else
    setFixedHeight(thickness);
  updateLayout();
}

// The labels are not deleted with their parent, so their shared pointers are released here while
// the ruler is still a window.
FreqRuler::~FreqRuler() {
  m_minorTicks.clear();
  m_majorTicks.clear();
  m_labels.clear();
}

unsigned FreqRuler::laneTotal() const { return m_pScale->laneCount; }

void FreqRuler::updateLayout() {
  const value_range<float> range = m_pScale->getRange();
  if (range.min <= range.max)
    setCursor(Cursor(Cursor::PointingHand));
  else
    resetCursor();
  m_labels.clear();
  m_majorTicks.clear();
  m_minorTicks.clear();
  m_labelledTicks.clear();
  m_pCaption->setBounds(2, 2, m_pCaption->getWidth(), m_pCaption->getHeight());
  // An inverted range or an axis of at most 3 pixels ends with empty lists and the caption in the
  // corner.
  if (range.min > range.max || axisLength() <= 3) {
    invalidate();
    return;
  }
  layoutChanged();
  const FreqScaleType type = m_pScale->scaleType;
  bool linear = type == FreqScaleType::Linear;
  if (!linear) {
    const value_range<int> lane0 = m_pScale->getLaneBounds(0);
    // Compares the frequency step of the last pixel with that of the first. On a logarithmic axis
    // their ratio is near that of the range ends: 1000 to 3000 Hz gives about 3 and gets linear
    // labels, 100 to 10000 Hz gives about 100 and keeps the candidate tables.
    const double u = isVertical() ? lane0.max - lane0.min + 1 : std::max(m_pScale->getLength(), 0);
    auto f = [this](double x) { return m_pScale->getFreqAtLanePosition(true, x); };
    const double top = f(u - 1) - f(u - 2), bottom = f(1) - f(0);
    linear = !(top > 4 * bottom);
  }
  if (linear)
    buildLinearLabels();
  else if (type == FreqScaleType::Mel || type == FreqScaleType::Bark)
    buildMelBarkLabels();
  else
    buildLogLabels();
  // Hidden labels stay in m_labels, so the positions that really show a label are collected
  // separately.
  for (const Label& l : m_labels)
    if (l.label->isVisible()) m_labelledTicks.push_back(l.position);
  const unsigned char alpha = getOwnAlpha();
  for (const Label& l : m_labels) l.label->setAlpha(alpha);
  m_pCaption->setAlpha(alpha);
  // Lets layoutChildren skip a rebuild while the axis length stays the same.
  m_laidOutLength = checked_value<int>(axisLength());
  invalidate();
  // Runs after the labels exist, because it applies the colour, group alpha and shadow to each of
  // them.
  onPaletteChanged();
  onLabelsRebuilt();
}

void FreqRuler::layoutChildren() {
  const int n = axisLength();
  // The scale gets the new length first, since a rebuild takes its pixel positions from the scale.
  m_pScale->setLength(n);
  if (m_laidOutLength.valid() && m_laidOutLength.get() == n) return;
  updateLayout();
}

void FreqRuler::setKiloLabels(bool on) {
  if (on == m_bKilo) return;
  m_bKilo = on;
  updateLayout();
}

void FreqRuler::setLabelsBelowTicks(bool on) {
  if (!isVertical() || on == m_bLabelsBelowTicks) return;
  m_bLabelsBelowTicks = on;
  updateLayout();
}

void FreqRuler::setFont(const checked_value<unsigned int>& font) {
  // Two unset fonts count as equal, and the values are compared only when both are set.
  const bool same = font.valid() == m_font.valid() && (!font.valid() || font.get() == m_font.get());
  if (same) return;
  m_font = font;
  updateLayout();
}

void FreqRuler::resetRange() {
  const checked_value<value_range<float>> d = m_pScale->getDefaultRange();
  if (d.valid()) m_pScale->setRange(d.get(), false);
}

void FreqRuler::zoomToPixels(int low, int high) {
  // The first argument becomes the lower end of the range, so on a vertical ruler it is the larger
  // y.
  m_pScale->setRange(value_range<float>(static_cast<float>(m_pScale->getFreqAtPixel(0, true, low)),
                                        static_cast<float>(m_pScale->getFreqAtPixel(0, true, high))),
                     false);
}

checked_value<unsigned int> FreqRuler::getLaneAt(int position) const {
  for (unsigned i = 0; i < laneTotal(); ++i)
    if (inside(position, m_pScale->getLaneBounds(i))) return checked_value<unsigned int>(i);
  return checked_value<unsigned int>();
}

String FreqRuler::formatFrequency(float hz, int decimals) const {
  return ruler_labels::formatFrequency(hz, decimals, m_bKilo);
}

std::shared_ptr<Text> FreqRuler::makeLabel(const String& name, const String& text) {
  std::shared_ptr<Text> label(newText(m_pFrame, this, name, text, m_font));
  // The shared pointer is the owner; if the parent deleted the widget too, it would be freed
  // twice. Dropping the last pointer therefore discards a rejected label.
  label->setDeleteWithParent(false);
  label->setProperty<unsigned int>("Color", labelColor);
  if (shadows) label->setDropShadow(checked_value<unsigned int>(shadowColor), m_shadowOffset);
  return label;
}

void FreqRuler::placeCaption() {
  // The caption goes to the low end of lane 0 when vertical and to the high end when horizontal.
  // With a lane 0..499 and a caption 14 wide, its left edge is 484.
  const value_range<int> lane0 = m_pScale->getLaneBounds(0);
  const int cw = m_pCaption->getWidth(), ch = m_pCaption->getHeight();
  if (isVertical())
    m_pCaption->setBounds(26, lane0.max - 13, cw, ch);
  else
    m_pCaption->setBounds(lane0.max - cw - 1, 4, cw, ch);
}

void FreqRuler::buildMelBarkLabels() { buildCandidateLabels(true); }
void FreqRuler::buildLogLabels() { buildCandidateLabels(false); }

void FreqRuler::buildCandidateLabels(bool melBark) {
  placeCaption();
  const Rect caption = m_pCaption->getRect();
  const Level* levels = melBark ? kMelBark : isVertical() ? kLogVertical : kLogHorizontal;
  const float minDistance = isVertical() ? 12.0f : 40.0f;
  const value_range<float> range = m_pScale->getRange();
  for (unsigned i = 0; i < laneTotal(); ++i) {
    const value_range<int> lane = m_pScale->getLaneBounds(i);
    const int size = lane.max - lane.min + 1;
    if (isVertical() ? size <= 1 : size <= 3) continue;
    for (int level = 0; level < 4; ++level) {
      const Level& L = levels[level];
      // With 100 pixels per decade on a vertical logarithmic ruler, 1000 to 10000 spans 100
      // pixels, 500 to 1000 about 30 and 500 to 700 about 15, all at least 12. The last level,
      // 4500 to 5000, spans under 5, so three levels are used.
      if (m_pScale->getLanePositionForFreq(L.ref2) - m_pScale->getLanePositionForFreq(L.ref1) < minDistance) break;
      for (size_t index = 0; index < L.candidates.size(); ++index) {
        const float f = L.candidates[index];
        if (!(range.min <= f && f <= range.max)) continue;
        const String text = formatFrequency(f, 0);
        const int pixel = axisPixel(*m_pScale, i, f);
        // Pushed before the label tests, so a candidate whose label is hidden or dropped still has
        // its tick.
        if (inside(pixel, lane)) m_majorTicks.push_back(pixel);
        String name = isVertical() && melBark ? String("FreqRuler Ch %3 Scale %1 Label %2")
                                                    .Arg(level)
                                                    .Arg(static_cast<int>(index))
                                                    .Arg(static_cast<int>(i))
                                              : String("FreqRuler Scale %1 Label %2").Arg(level).Arg(static_cast<int>(index));
        if (!isVertical()) {
          std::shared_ptr<Text> label = makeLabel(name, text);
          const int w = label->getWidth(), h = label->getHeight();
          const int left = pixel - w / 2;
          label->setBounds(left, 4, w, h);
          const Rect r = label->getRect();
          // The label must keep 2 pixels from both lane ends and stay left of the caption. In a
          // lane starting at 0, a label 20 wide fits at pixel 12 but is hidden at 11.
          bool hidden = pixel - w / 2 - 2 < lane.min || pixel + w / 2 + 2 > lane.max || r.right >= caption.left;
          for (const Label& e : m_labels) {
            if (hidden) break;
            if (!e.label->isVisible()) continue;
            const Rect o = e.label->getRect();
            // Only visible labels block. Next to one spanning 100..120, a new label must end by 95
            // or start at 125 or later.
            if (o.left - 4 < r.right + 1 && r.left < o.right + 5) hidden = true;
          }
          if (hidden) label->hide();
          m_labels.push_back(Label{text, pixel, label});
          continue;
        }
        if (pixel < lane.min + 6 || pixel > lane.max - 6) continue;
        if (!melBark) {
          // Labels hidden by the caption count here as well, as do those of earlier lanes. After a
          // label at 100, pixel 112 is refused and 113 accepted.
          bool near = false;
          for (const Label& e : m_labels)
            if (e.position - 12 <= pixel && pixel <= e.position + 12) near = true;
          if (near) continue;
        }
        std::shared_ptr<Text> label = makeLabel(name, text);
        const int w = label->getWidth(), h = label->getHeight();
        if (m_bLabelsBelowTicks)
          label->setBounds(10, pixel + 3, w, h);
        else
          label->setBounds(6, pixel - h / 2, w, h);
        const Rect r = label->getRect();
        if (melBark) {
          // Tests the top left and bottom right corners of the new label against each label kept
          // so far, hidden ones included.
          bool overlaps = false;
          for (const Label& e : m_labels) {
            const Rect o = e.label->getRect();
            if (o.contains(Point(r.left, r.top)) || o.contains(Point(r.right, r.bottom))) overlaps = true;
          }
          if (overlaps) continue;  // the widget goes with its pointer
        }
        // Hides a label beside the caption but keeps it in the list. With a height of 14, this
        // applies when the tops are less than 10 pixels apart.
        if (std::abs(r.top - caption.top) < h - 4 && r.right > caption.left) label->hide();
        m_labels.push_back(Label{text, pixel, label});
      }
    }
    const float* decades = melBark ? kMelBarkDecades : kLogDecades;
    const size_t nDecades = melBark ? 5 : 7;
    for (size_t k = 0; k < nDecades; ++k) {
      const int pixel = axisPixel(*m_pScale, i, decades[k]);
      if (inside(pixel, lane)) m_majorTicks.push_back(pixel);
    }
    // When 990 and 1000 Hz lie more than 3 pixels apart, each decade is divided ten times finer:
    // the first pass then marks 20 to 990 in tens instead of 200 to 900 in hundreds. The later
    // passes add 1500 and 15000.
    const bool fine = m_pScale->getLanePositionForFreq(1000) - m_pScale->getLanePositionForFreq(990) > 3;
    const int N = fine ? 99 : 9;
    const float m = fine ? 0.1f : 1.0f;
    for (int k = 0, v = 100; k < 3; ++k, v *= 10) {
      auto minor = [&](float f) {
        const int pixel = axisPixel(*m_pScale, i, f);
        if (inside(pixel, lane)) m_minorTicks.push_back(pixel);
      };
      for (int j = 2; j <= N; ++j) minor(static_cast<float>(j * v) * m);
      if (k >= 1) minor(static_cast<float>(v + v / 2));
    }
  }
}

void FreqRuler::buildLinearLabels() {
  const value_range<float> range = m_pScale->getRange();
  const int L = m_pScale->getLength();
  if (isVertical()) {
    m_pCaption->setBounds(6, 2, m_pCaption->getWidth(), m_pCaption->getHeight());
  } else {
    placeCaption();
    if (L <= 1) return;
  }
  const Rect caption = m_pCaption->getRect();
  const unsigned lanes = isVertical() ? laneTotal() : std::min(laneTotal(), 1u);
  for (unsigned i = 0; i < lanes; ++i) {
    const value_range<int> lane = isVertical() ? m_pScale->getLaneBounds(i) : value_range<int>(0, L - 1);
    if (isVertical() && lane.max - lane.min + 1 < 2) continue;
    // The frequency covered by the minimum label distance, 12 pixels vertically or 40
    // horizontally, measured at the high end of the axis. At 100 Hz per pixel that is 1200 or 4000
    // Hz, from which the label step is chosen.
    const float s =
        isVertical()
            ? static_cast<float>(m_pScale->getFreqAtPixel(i, true, lane.min) -
                                 m_pScale->getFreqAtPixel(i, true, lane.min + 1)) *
                  12
            : static_cast<float>(m_pScale->getFreqAtPixel(0, true, L - 1) - m_pScale->getFreqAtPixel(0, true, L - 2)) *
                  40;
    const ruler_labels::LinearFreqStep step = ruler_labels::linearFreqStep(s);
    if (!step.valid) continue;
    // Rounding down starts at or before the range, so the minor ticks ahead of the first visible
    // label are not lost. For 250 to 1000 Hz in steps of 200, k0 is 1 and k1 is 5: 200 Hz itself
    // falls outside the lane, but its subdivisions can fall inside.
    const long long k0 = static_cast<long long>(std::floor(range.min / step.step));
    const long long k1 = static_cast<long long>(std::floor(range.max / step.step));
    const int q = step.divisions;
    for (long long j = 0; j <= k1 - k0; ++j) {
      const float f = static_cast<float>(k0 + j) * step.step;
      const String text = formatFrequency(f, step.decimals);
      const int pixel = axisPixel(*m_pScale, i, f);
      const String name = isVertical() ? String("FreqRuler Channel %1 Label %2").Arg(static_cast<int>(i)).Arg(static_cast<long long>(j))
                                       : String("FreqRuler Label %1").Arg(static_cast<long long>(j));
      std::shared_ptr<Text> label = makeLabel(name, text);
      const int w = label->getWidth(), h = label->getHeight();
      if (!isVertical()) {
        label->setBounds(pixel - w / 2, 4, w, h);
        const Rect r = label->getRect();
        if (r.left < 0 || r.right >= caption.left) label->hide();
        if (0 <= pixel && pixel <= L - 1) m_majorTicks.push_back(pixel);
      } else {
        if (m_bLabelsBelowTicks)
          label->setBounds(10, pixel + 3, w, h);
        else
          label->setBounds(6, pixel - h / 2, w, h);
        const Rect r = label->getRect();
        // The caption's bottom edge is applied as an offset in every lane: with a bottom of 16 and
        // a lane starting at 200, a label whose top is above 217 is hidden.
        if (r.top < lane.min || r.bottom + 1 > lane.max || r.top < caption.bottom + lane.min + 1) label->hide();
        if (inside(pixel, lane)) m_majorTicks.push_back(pixel);
      }
      m_labels.push_back(Label{text, pixel, label});
      // Restarts from the exact multiple at each label, so rounding errors of the additions do not
      // build up along the axis. A step of q divisions yields q - 1 minor ticks.
      float g = f;
      for (int k = 1; k < q; ++k) {
        g = g + step.step / static_cast<float>(q);
        const int p = axisPixel(*m_pScale, i, g);
        if (inside(p, lane)) m_minorTicks.push_back(p);
      }
    }
  }
}

void FreqRuler::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  const unsigned char a = getEffectiveAlpha();
  if (!isVertical()) {
    if (m_bBorder) dc.fillRect(Rect(1, w - 2, 1, h - 2), 1, kDark, a);
    dc.fillRect(Rect(0, w - 1, 0, h - 1), 0, kOutline, a);
    dc.drawLine(Point(0, 1), Point(0, h - 2), kDark, false, a);
    dc.drawLine(Point(w - 1, 1), Point(w - 1, h - 2), kDark, false, a);
    // Major ticks are 3 pixels long, minor ones a single pixel, both starting just inside the
    // outline.
    for (int x : m_majorTicks) dc.drawLine(Point(x, 1), Point(x, 3), kTicks, false, a);
    for (int x : m_minorTicks) dc.drawLine(Point(x, 1), Point(x, 1), kTicks, false, a);
  } else {
    ruler::drawLaneFrame(dc, w, h, a, m_majorTicks, m_minorTicks);
    ruler::drawLaneSeparators(dc, w, a, *m_pScale, laneTotal());
  }
  Window::draw(dc);
}

void FreqRuler::onPaletteChanged() {
  for (const Label& l : m_labels) {
    if (!l.label) continue;
    l.label->setProperty<unsigned int>("Color", labelColor);
    // The top byte of the colour is its alpha: 0x80FFFFFF gives a group alpha of 128.
    l.label->setGroupAlpha(static_cast<unsigned char>(labelColor >> 24));
    if (shadows) l.label->setDropShadow(checked_value<unsigned int>(shadowColor), m_shadowOffset);
  }
  // The caption survives rebuilds, unlike the labels, so a shadow it was given earlier has to be
  // removed explicitly.
  if (shadows)
    m_pCaption->setDropShadow(checked_value<unsigned int>(shadowColor), m_shadowOffset);
  else
    m_pCaption->setDropShadow(checked_value<unsigned int>(), Point(1, 1));
}

bool FreqRuler::onMouseLeftPress(const Point& pt, unsigned) {
  const value_range<float> limits = m_pScale->getLimits();
  if (limits.max < limits.min) return true;
  if (isAltKeyDown()) {
    resetRange();
    return true;
  }
  m_bLeftRuler = false;
  checked_value<unsigned int> lane(0u);
  if (isVertical()) {
    // A press between two lanes is consumed but starts no drag; a horizontal ruler uses lane 0
    // throughout.
    lane = getLaneAt(pt.y);
    if (!lane.valid()) return true;
  }
  m_dragLane = lane;
  m_lastDragPosition = checked_value<int>(axisCoordinate(pt));
  m_pFrame->setMouseCapture(this);
  return true;
}

bool FreqRuler::onMouseMove(const Point& pt, unsigned) {
  if (m_pFrame->getCaptureWindow() != this || !m_dragLane.valid()) return false;
  const int c = axisCoordinate(pt);
  // Beyond the ends of the axis the drag stops panning but keeps the capture, which autoScroll
  // requires.
  if (c < 0 || c >= axisLength()) {
    m_bLeftRuler = true;
    return true;
  }
  // Coming back takes a new reference point. Leaving at 190 and returning at 20 would otherwise
  // pan by -170 pixels at once.
  if (m_bLeftRuler) {
    m_bLeftRuler = false;
    m_lastDragPosition = checked_value<int>(c);
  }
  m_pScale->panByPixels(static_cast<float>(c - m_lastDragPosition.get()));
  m_lastDragPosition = checked_value<int>(c);
  return true;
}

bool FreqRuler::onMouseLeftRelease(const Point&, unsigned) {
  m_pFrame->clearMouseCapture();
  // Without a drag lane, onMouseMove declines further moves.
  m_dragLane = checked_value<unsigned int>();
  m_lastDragPosition = checked_value<int>();
  return true;
}

bool FreqRuler::onMouseLeftDoubleClick(const Point&, unsigned) {
  const value_range<float> limits = m_pScale->getLimits();
  const checked_value<value_range<float>> d = m_pScale->getDefaultRange();
  // Zooms out only when the limits and the default range are both usable, although the default
  // range itself is not applied.
  if (limits.min <= limits.max && d.valid() && d.get().min <= d.get().max) m_pScale->zoomOutFull();
  return true;
}

void FreqRuler::autoScroll(const Point& pt) {
  if (m_pFrame->getCaptureWindow() != this || getLocalRect().contains(pt)) return;
  const Point origin = m_pFrame->getScreenOrigin();
  const int t = isVertical() ? origin.y + getAbsolutePosition().y : origin.x + getAbsolutePosition().x;
  // Before the axis start, full speed is reached at the ruler's own screen offset, held within 30
  // to 200, because the pointer may have little room there. With an offset of 60, a pointer 30
  // pixels before the start pans by -15 per call. Past the end the distance is a fixed 200, so 50
  // pixels pan by 7.5.
  const float e = static_cast<float>(std::min(std::max(t, 30), 200));
  const int c = axisCoordinate(pt), n = axisLength();
  const float before = c < 0 ? static_cast<float>(-c) / e : 0.0f;
  const float after = c >= n ? static_cast<float>(c - n) / 200.0f : 0.0f;
  if (std::min(before, 1.0f) > 0)
    m_pScale->panByPixels(-30.0f * std::min(before, 1.0f));
  else if (std::min(after, 1.0f) > 0)
    m_pScale->panByPixels(30.0f * std::min(after, 1.0f));
}

bool FreqRuler::onMouseWheel(const Point& pt, int delta, unsigned) {
  if (laneTotal() == 0 || delta == 0) return true;
  // A delta of 120 magnifies by 1.1, and a negative delta gives a factor below 1, which widens the
  // range.
  const float f = std::pow(1.1f, static_cast<float>(delta) / 120.0f);
  const checked_value<unsigned int> found = getLaneAt(pt.y);
  const value_range<int> b = m_pScale->getLaneBounds(found.valid() ? found.get() : 0u);
  // Distance from the low-frequency end of the lane; if no lane is found, the zoom centres on the
  // middle of lane 0.
  int c;
  if (found.valid())
    c = isVertical() ? b.max - pt.y : pt.x - b.min;
  else
    c = b.max < b.min ? 0 : (b.max - b.min + 1) / 2;
  const int span = std::max(b.max - b.min, 0);
  // Both ends move so that the point at c keeps its place. With a span of 200, c at 50 and a
  // factor of 1.1, the new ends are at about 4.5 and 186.4, and c still lies a quarter of the way
  // along.
  const double lowPos = c - c / f, highPos = c + (span - c) / f;
  const value_range<float> limits = m_pScale->getLimits();
  // Zooming out gives positions beyond the lane, so both ends are clamped to the limits before the
  // range is set.
  const float low = limits.Clamp(static_cast<float>(m_pScale->getFreqAtLanePosition(false, lowPos)));
  const float high = limits.Clamp(static_cast<float>(m_pScale->getFreqAtLanePosition(false, highPos)));
  m_pScale->setRange(value_range<float>(low, high), false);
  return true;
}

}  // namespace UI
