/*
 * Turns the amplitude range of an AmpScale into text labels and tick rows for the channel lanes,
 * and turns mouse input back into new ranges. updateLayout rebuilds labels and ticks from scratch,
 * through decibelLabels in mode 0 or linearLabels otherwise, and both hand their values to
 * makeLabel. The mouse handlers don't touch the labels: they change the range on the scale, whose
 * changed signal is connected to updateLayout. A drag lives in m_dragLane, m_lastDragRow and
 * m_bLeftRuler from press to release; onMouseMove pans inside the drag band and autoScroll takes
 * over outside it.
 */
#include "ui/views/audio-canvas/AmpRuler.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "TsBase/Util/ConfigFile.h"
#include "TsBase/Util/PreferencesLookup.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/RulerBase.h"
#include "ui/views/audio-canvas/RulerLabels.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const char* const kModeKey = "AmpRuler.Mode";

// One candidate label distance in dB. A label gets subdivisions - 1 minor ticks, so 5 gives four
// ticks.
struct DecibelStep {
  float step;
  int subdivisions;
  int decimals;
};
// Must stay in ascending order, as decibelLabels moves from fine to coarse by index and has the
// count 19 written into its loop.
const DecibelStep kDecibelSteps[19] = {
    {0.0001f, 5, 4}, {0.0002f, 2, 4}, {0.0005f, 5, 4}, {0.001f, 5, 3}, {0.002f, 2, 3}, {0.005f, 5, 3}, {0.01f, 5, 2},
    {0.02f, 2, 2},   {0.05f, 5, 2},   {0.1f, 5, 1},    {0.2f, 2, 1},   {0.5f, 5, 1},   {1, 5, 0},      {2, 2, 0},
    {5, 5, 0},       {10, 5, 0},      {20, 2, 0},      {50, 5, 0},     {100, 5, 0},
};
// The smallest distance between two labels, in rows.
const float kSpacing = 12;

const char* caption(int mode) {
  switch (mode) {
    case 0:
      return "dB";
    case 1:
      return "samp";
    case 2:
      return "16-bit";
    case 3:
      return "%";
    default:
      return "";
  }
}

// A minimum above the maximum marks a range as unusable; layout and mouse handlers test for it
// before they calculate.
bool inverted(const value_range<float>& r) { return r.min > r.max; }
float span(const value_range<float>& r) { return inverted(r) ? 0.0f : r.max - r.min; }

Util::ConfigFile* preferences() { return Util::CurrentPreferences(); }

bool hasSeparator(const std::string& s) { return s.find_first_of(".,") != std::string::npos; }

}  // namespace

// The mode is read before the caption text is set, and updateLayout comes last because makeLabel
// needs the caption's rectangle to keep labels clear of it. Without preferences the mode stays 0.
AmpRuler::AmpRuler(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name, AmpScale* scale,
                   const checked_value<unsigned int>& font)
    : RulerWindow(canvas, frame, parent, name), m_pScale(scale), m_font(font) {
  m_pScale->changed.connect(this, [this]() { updateLayout(); });
  m_pCaption = new Text(frame, this, String("Amp Ruler Unit Label"), String(""), font, LayoutCodeMadeNoGeometry,
                        checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
  m_pCaption->setBounds(6, 2, m_pCaption->getWidth(), m_pCaption->getHeight());
  if (Util::ConfigFile* prefs = preferences()) m_nMode = prefs->GetInt(String(kModeKey), 0);
  m_pCaption->setText(String(caption(m_nMode)));
  setFixedWidth(41);
  updateLayout();
}

AmpRuler::~AmpRuler() {
  m_labels.clear();
}

void AmpRuler::setMode(int mode) {
  if (mode == m_nMode) return;
  m_nMode = mode;
  m_pCaption->setText(String(caption(mode)));
  updateLayout();
  if (Util::ConfigFile* prefs = preferences()) prefs->SetInt(String(kModeKey), mode);
}

// Bounds are inclusive at both ends. A row between lanes gives an invalid value, which callers
// must test; an empty lane (max below min) matches no row.
checked_value<int> AmpRuler::getLaneAt(int row) const {
  for (int i = 0; i < laneCount(); ++i) {
    const value_range<int> b = m_pScale->getLaneBounds(static_cast<unsigned>(i));
    if (b.min <= row && row <= b.max) return checked_value<int>(i);
  }
  return checked_value<int>();
}

void AmpRuler::resetRange() { m_pScale->setRange(m_pScale->defaultRange, false); }

// The factor 8.685889 is 20 / ln 10, so v = 0.5 gives -6.02 dB, or "-6" with d = 0. Zero and
// levels at or below -400 dB become minus infinity.
String AmpRuler::formatLabel(int mode, float v, int d, float step) {
  std::string text;
  switch (mode) {
    case 0: {
      const float dB = std::log(std::fabs(v)) * 8.685889f;
      if (std::fabs(v) >= 1e-20f && dB > -400)
        text = String::Number(dB, d).StdString();
      else
        text = "-\xE2\x88\x9E";
      break;
    }
    case 1:
      text = String::Number(v, d).StdString();
      break;
    case 2:
      // The decimals come from the step and not from d: a step of 0.5 has a logarithm of -0.3,
      // floored to -1, hence one decimal. Steps of 1 and above get none.
      text = String::Number(v, static_cast<int>(-std::floor(std::log10(std::min(step, 1.0f))))).StdString();
      break;
    case 3:
      // Multiplying by 100 moves the point two places, so two decimals fewer are needed, but not
      // less than 0.
      text = String::Number(100 * v, std::max(d - 2, 0)).StdString();
      break;
    default:
      break;
  }
  // Noted before the zeros are stripped, because a text that was shortened there is not shortened
  // again below. The separator test keeps whole numbers such as "10" intact.
  const bool endedInZero = !text.empty() && text.back() == '0';
  if (hasSeparator(text)) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && (text.back() == '.' || text.back() == ',')) text.pop_back();
  }
  // Long texts lose the zero before the separator, with a space in its place: "-0.0625" has seven
  // characters and becomes "- .0625".
  if (!endedInZero && text.size() >= 7 && hasSeparator(text)) {
    const size_t sep = text.find('.') != std::string::npos ? text.find('.') : text.find(',');
    const size_t begin = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (sep == begin + 1 && text[begin] == '0')
      text = std::string(begin ? text.substr(0, 1) : "") + " " + text.substr(sep);
  }
  return String(text);
}

// Safe to repeat, since labels and ticks are cleared first. With an inverted range or a height of
// 1 or less the ruler stays empty and the laid-out height is not updated.
void AmpRuler::updateLayout() {
  const value_range<float> range = m_pScale->range;
  if (!inverted(range))
    setCursor(Cursor(Cursor::PointingHand));
  else
    resetCursor();
  m_labels.clear();
  m_majorTicks.clear();
  m_minorTicks.clear();
  if (!inverted(range) && getHeight() > 1) {
    // Converts scale values to display units. makeLabel divides by the same factor before asking
    // for a row, so both must receive the same one.
    const float factor = m_nMode == 2 ? 32767.0f : 1.0f;
    for (int n = 0; n < laneCount(); ++n) {
      const value_range<int> b = m_pScale->getLaneBounds(static_cast<unsigned>(n));
      if (b.max < b.min || b.max - b.min + 1 <= 1) continue;
      const float low = factor * range.min;
      const float width = factor * range.max - low;
      // Without span there are no rows per value to step through.
      if (!(width > 0)) continue;
      if (m_nMode == 0)
        decibelLabels(static_cast<unsigned>(n), factor);
      else
        linearLabels(static_cast<unsigned>(n), factor, low, width);
    }
    m_nLaidOutHeight = getHeight();
    m_bLaidOut = true;
  }
  invalidate();
}

// Passing the real count lets makeLabel leave out the minor ticks after the last label. Four ticks
// divide a step into fifths.
void AmpRuler::linearLabels(unsigned lane, float factor, float low, float width) {
  const value_range<int> b = m_pScale->getLaneBounds(lane);
  const ruler_labels::ValueSteps s =
      ruler_labels::valueSteps(b.max - b.min + 1, low, low + width, kSpacing, 10, 1000);
  for (long long i = 0; i < s.count(); ++i)
    makeLabel(lane, s.value(i), s.decimals, static_cast<int>(i), 4, s.step, factor, s.count());
}

// Handles the positive and the negative side separately, walking from the range's outer edge
// towards zero. It starts with the finest step and goes to a coarser one whenever two labels would
// come closer than kSpacing, so labels thin out as the rows per dB shrink.
void AmpRuler::decibelLabels(unsigned lane, float factor) {
  struct Record {
    float value, step, amplitude;
    int decimals, minorCount, row;
  };
  const value_range<float> range = m_pScale->range;
  auto rowOf = [&](double a) { return m_pScale->getPixelForValue(lane, false, a).get(); };
  checked_value<int> zero;
  if (range.min <= 0 && 0 <= range.max) zero = checked_value<int>(rowOf(0.0));
  // Below -400 dB the amplitude is exactly 0, so successive rows coincide and the spacing test
  // ends the inner loop even when zero is outside the range.
  auto amplitude = [](float s, float dB) { return dB < -400 ? 0.0f : s * std::pow(10.0f, dB / 20); };
  const float sides[2][2] = {{1, factor * range.max}, {-1, factor * range.min}};
  for (const auto& side : sides) {
    const float s = side[0], t = side[1];
    // A side that the range doesn't reach is skipped: for 0.1 to 1 the negative side has t = 0.1
    // and s = -1.
    if (t * s <= 0) continue;
    float w = std::fabs(t) < 1e-20f ? -400.0f : 20 * std::log10(std::fabs(t));
    std::vector<Record> list;
    int k = 0;
    bool ended = false;
    while (!ended) {
      // Steps below the last label taken, so that the coarser pass doesn't produce it a second
      // time.
      if (!list.empty() && !(list.back().value < w)) w -= kDecibelSteps[k > 0 ? k - 1 : 0].step;
      const float c = kDecibelSteps[k].step;
      // The largest multiple of the step not above w, with a tolerance of one hundredth of a step.
      // With c = 1 and w = -0.005 this still gives 0 dB, where a plain floor would give -1.
      float D = std::floor((0.01f * c + w) / c) * c;
      for (;;) {
        const float a = amplitude(s, D);
        const int r = rowOf(a);
        // The first label has no predecessor, so the row one step away stands in to judge the
        // spacing.
        const int ref = list.empty() ? rowOf(amplitude(s, D + s * c)) : list.back().row;
        // Keeps the rows around zero free for the minus infinity label added at the end, and
        // finishes this side.
        if (zero.valid() && std::abs(zero.get() - r) < kSpacing) {
          ended = true;
          break;
        }
        if (std::abs(ref - r) < kSpacing) break;
        list.push_back(Record{D, c, a, kDecibelSteps[k].decimals, kDecibelSteps[k].subdivisions - 1, r});
        D -= c;
      }
      if (ended) break;
      if (++k == 19) break;
      const float next = kDecibelSteps[k].step;
      // A last label that is no multiple of the coarser step would leave an uneven gap. After 0,
      // -1, -2, -3 with a next step of 2, the -3 is dropped and the walk resumes at -4.
      if (!list.empty() &&
          std::fabs(std::round(list.back().value / next) * next - list.back().value) > 0.01f * next) {
        list.pop_back();
        D += c;
      }
      w = D;
    }
    for (const Record& rec : list)
      makeLabel(lane, rec.amplitude, rec.decimals, static_cast<int>(m_labels.size()), rec.minorCount, rec.step,
                factor, 1000000);
  }
  // Zero is added once, after both sides, and without minor ticks.
  if (zero.valid()) makeLabel(lane, 0, 0, static_cast<int>(m_labels.size()), 0, 0, factor, 1000000);
}

// Takes v in display units. A label that doesn't fit its lane, or would touch the caption in lane
// 0, is hidden but stays in m_labels, and its major tick is still drawn if the row lies in the
// lane.
void AmpRuler::makeLabel(unsigned lane, float v, int d, int index, int m, float step, float factor,
                         long long count) {
  const value_range<int> b = m_pScale->getLaneBounds(lane);
  const String text = formatLabel(m_nMode, v, d, step);
  const int r = m_pScale->getPixelForValue(lane, false, v / factor).get();
  std::shared_ptr<Text> label(new Text(m_pFrame, this,
                                       String("AmpRuler Channel %1 Label %2").Arg(static_cast<int>(lane)).Arg(index),
                                       text, m_font, LayoutCodeMadeNoGeometry, checked_value<Point>(),
                                       checked_value<unsigned int>(), checked_value<String>(), true));
  // The shared pointer in m_labels owns the text, so the parent window must not delete it as well.
  label->setDeleteWithParent(false);
  label->setProperty<unsigned int>("Color", m_uLabelColor);
  label->setDropShadow(checked_value<unsigned int>(m_uShadowColor), m_shadowOffset);
  label->setBounds(6, r - label->getHeight() / 2, label->getWidth(), label->getHeight());
  label->raise();
  const Rect lr = label->getRect();
  if (lr.top < b.min || lr.bottom + 1 > b.max || (lane == 0 && lr.top < b.min + 1 + m_pCaption->getRect().bottom))
    label->hide();
  m_labels.push_back(Label{text, r, label});
  if (b.min <= r && r <= b.max) m_majorTicks.push_back(r);
  if (index < count - 1 && m > 0) {
    // Ticks run from the label away from zero in decibels, by equal ratios: a label at -20 dB with
    // step 10 and m = 4 gets ticks at -18, -16, -14 and -12. In the other modes they rise by equal
    // differences.
    const float q = step / static_cast<float>(m + 1);
    float u = v;
    for (int i = 0; i < m; ++i) {
      if (m_nMode == 0)
        u *= q < -400 ? 0.0f : std::pow(10.0f, q / 20);
      else
        u += q;
      const int row = m_pScale->getPixelForValue(lane, false, u / factor).get();
      if (b.min <= row && row <= b.max) m_minorTicks.push_back(row);
    }
  }
}

void AmpRuler::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  const unsigned char a = getEffectiveAlpha();
  ruler::drawLaneFrame(dc, w, h, a, m_majorTicks, m_minorTicks);
  ruler::drawLaneSeparators(dc, w, a, *m_pScale, static_cast<unsigned>(laneCount()));
  Window::draw(dc);
}

// Relayout is needed here only for a new height; changes of scale or mode call updateLayout
// themselves.
void AmpRuler::layoutChildren() {
  if (m_bLaidOut && getHeight() == m_nLaidOutHeight) return;
  updateLayout();
}

void AmpRuler::onPaletteChanged() {
  for (const Label& l : m_labels) {
    l.label->setProperty<unsigned int>("Color", m_uLabelColor);
    l.label->setGroupAlpha(static_cast<unsigned char>(m_uLabelColor >> 24));
    l.label->setDropShadow(checked_value<unsigned int>(m_uShadowColor), m_shadowOffset);
  }
  m_pCaption->setDropShadow(checked_value<unsigned int>(m_uShadowColor), m_shadowOffset);
}

void AmpRuler::dragBand(int& lo, int& hi) const {
  ruler::laneDragBand(getHeight(), laneCount(), m_dragLane.valid() && m_dragLane.get() != 0, lo, hi);
}

// The press is consumed in all cases, but a drag starts only on a lane. Capture is taken so that
// moves and autoScroll keep working outside the ruler.
bool AmpRuler::onMouseLeftPress(const Point& pt, unsigned) {
  if (inverted(m_pScale->limits)) return true;
  if (isAltKeyDown()) {
    resetRange();
    return true;
  }
  m_bLeftRuler = false;
  const checked_value<int> lane = getLaneAt(pt.y);
  if (!lane.valid()) return true;
  m_dragLane = lane;
  m_lastDragRow = checked_value<int>(pt.y);
  m_pFrame->setMouseCapture(this);
  return true;
}

bool AmpRuler::onMouseMove(const Point& pt, unsigned) {
  if (m_pFrame->getCaptureWindow() != this || !m_dragLane.valid()) return false;
  int lo, hi;
  dragBand(lo, hi);
  if (pt.x < 0 || pt.x > getWidth() - 1 || pt.y < lo || pt.y > hi) {
    m_bLeftRuler = true;
    return true;
  }
  // On re-entry the drag continues from the current row. Leaving at row 50 and returning at row 90
  // thus pans by 0 and not by 40.
  if (m_bLeftRuler && pt.y >= 0 && pt.y < getHeight()) {
    m_bLeftRuler = false;
    m_lastDragRow = checked_value<int>(pt.y);
  }
  m_pScale->panByPixels(static_cast<float>(pt.y - m_lastDragRow.get()));
  m_lastDragRow = checked_value<int>(pt.y);
  return true;
}

bool AmpRuler::onMouseLeftRelease(const Point&, unsigned) {
  m_pFrame->clearMouseCapture();
  m_dragLane = checked_value<int>();
  m_lastDragRow = checked_value<int>();
  return true;
}

bool AmpRuler::onMouseLeftDoubleClick(const Point&, unsigned) {
  if (!inverted(m_pScale->limits)) resetRange();
  return true;
}

// Scrolls while a captured pointer is outside the band. Leaving sideways gives neither up nor down
// a positive value, so nothing moves.
void AmpRuler::autoScroll(const Point& pt) {
  if (m_pFrame->getCaptureWindow() != this) return;
  int b0, b1;
  dragBand(b0, b1);
  if (pt.x >= 0 && pt.x <= getWidth() - 1 && pt.y >= b0 && pt.y <= b1) return;
  // The distance in rows at which scrolling reaches full speed, kept between 30 and 200. With e =
  // 100, a pointer 50 rows above the band gives up = 0.5 and an offset of 20 of the 40 rows.
  const float e =
      static_cast<float>(std::min(std::max(m_pFrame->getScreenOrigin().y + getAbsolutePosition().y - b0, 30), 200));
  float up = 0, down = 0;
  if (pt.y < b0)
    up = static_cast<float>(b0 - pt.y) / e;
  else
    down = static_cast<float>(pt.y - b1 - 1) / e;
  float p;
  if (std::min(up, 1.0f) > 0)
    p = b0 - 40 * std::min(up, 1.0f);
  else if (std::min(down, 1.0f) > 0)
    p = b0 + 40 * std::min(down, 1.0f);
  else
    return;
  const value_range<float> L = m_pScale->limits, range = m_pScale->range;
  const float sp = span(range);
  // The range already fills the limits, so there is nothing to scroll to.
  if (span(L) == sp && std::min(L.min, L.max) == std::min(range.min, range.max)) return;
  const float c = static_cast<float>(m_pScale->getValueAtPixel(0, false, b1 - p));
  const float top = span(L) != 0 ? c + sp : static_cast<float>(m_pScale->getValueAtPixel(0, false, b0 - 1 - p));
  value_range<float> next(c, top);
  // At a limit the range is pushed against it with its span kept, so scrolling doesn't turn into
  // zooming. The clamps below matter when the span exceeds the limits.
  if (c <= L.min)
    next = value_range<float>(L.min, L.min + sp);
  else if (top >= L.max)
    next = value_range<float>(L.max - sp, L.max);
  next.min = L.Clamp(next.min);
  next.max = L.Clamp(next.max);
  m_pScale->setRange(next, false);
}

bool AmpRuler::onMouseWheel(const Point& pt, int delta, unsigned) {
  const value_range<float> limits = m_pScale->limits;
  const float n = static_cast<float>(delta) / 120.0f;
  if (inverted(limits) || n == 0) return true;
  const checked_value<int> found = getLaneAt(pt.y);
  const unsigned lane = found.valid() ? static_cast<unsigned>(found.get()) : 0u;
  const value_range<int> b = m_pScale->getLaneBounds(lane);
  const int lo = b.min, hi = b.max;
  const checked_value<int> z = m_pScale->getPixelForValue(lane, true, 0.0);
  // Within an eighth of the lane's height from the zero row, the zoom is centred on zero, so a
  // symmetric range stays symmetric. In a lane of 200 rows that is 25 rows either way.
  const int q = hi < lo ? 0 : (hi - lo + 1) / 8;
  const bool nearZero = z.valid() && z.get() - q <= pt.y && pt.y <= z.get() + q;
  float c;
  if (found.valid())
    c = static_cast<float>(nearZero ? z.get() : pt.y);
  else
    c = static_cast<float>(hi < lo ? 0 : (hi - lo + 1) / 2);
  // One notch of 120 zooms by 1.1 and keeps the value at row c in place. For rows 0 to 100 and c =
  // 50, the new edges are the values at rows 4.5 and 95.5; a notch back reaches for -5 and 105,
  // clamped to the limits.
  const float f = std::pow(1.1f, n);
  const float top = c - (c - lo) / f;
  const float bottom = c + (static_cast<float>(std::max(hi - lo, 0)) - (c - lo)) / f;
  const float newLow = limits.Clamp(static_cast<float>(m_pScale->getValueAtPixel(lane, false, bottom)));
  const float newHigh = limits.Clamp(static_cast<float>(m_pScale->getValueAtPixel(lane, false, top)));
  m_pScale->setRange(value_range<float>(newLow, newHigh), false);
  return true;
}

}  // namespace UI
