/*
 * Lays out, paints and operates a vertical dB ruler over a MagScale, which holds the visible range
 * and maps values to rows. A change in the scale leads to updateLayout, which rebuilds the labels
 * and tick lists unless size, range, rows and scale type are as they were; draw then paints the
 * ticks from those lists. Mouse input leaves the lists alone: it pans, zooms or resets the scale,
 * whose changed signal brings the new layout back here. The scale is held by plain pointer, so it
 * has to stay alive while the ruler uses it.
 */
#include "ui/views/audio-canvas/MagRuler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "TsBase/Util/CheckedMath.h"
#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Cursor.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/RulerBase.h"
#include "ui/views/audio-canvas/RulerLabels.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

const unsigned int kTranslucentAlpha = 0x5Au;

// Replaces the alpha byte and keeps the colour: 0xFF102030 becomes 0x5A102030.
unsigned int translucent(unsigned int color) { return (color & 0x00FFFFFFu) | (kTranslucentAlpha << 24); }

// Compares the widths and the lower ends. An empty range (min above max) counts as width 0, so {1,
// 0} and {0, 0} are the same here.
bool sameRange(const value_range<float>& a, const value_range<float>& b) {
  const float sa = a.min > a.max ? 0.0f : a.max - a.min, sb = b.min > b.max ? 0.0f : b.max - b.min;
  return sa == sb && std::min(a.min, a.max) == std::min(b.min, b.max);
}

int roundHalfAway(double v) { return static_cast<int>(std::round(v)); }

}  // namespace

MagRuler::MagRuler(AudioCanvas* canvas, Frame* frame, Window* parent, const String& name, MagScale* scale,
                   bool colourStrip, int width, bool ticksOnRight, bool opaque, bool translucentLook, bool preRendered,
                   const checked_value<unsigned int>& font, checked_value<unsigned int> color, bool framed)
    : RulerWindow(canvas, frame, parent, name),
      m_pScale(scale),
      m_bTicksOnRight(ticksOnRight),
      m_bOpaque(opaque),
      m_bTranslucent(translucentLook),
      m_bPreRendered(preRendered),
      m_font(font),
      m_bColourStrip(colourStrip),
      m_bFramed(framed) {
  labelColor = color.valid() ? color.get() : ruler_colors::kLabel;
  if (m_bTranslucent) {
    labelColor = translucent(labelColor);
    shadowColor = translucent(shadowColor);
  }
  // A changed range or type moves labels and ticks, so it needs a layout; a new colour map alters
  // only the strip, so a repaint is enough.
  m_pScale->changed.connect(this, [this]() { updateLayout(); });
  m_pScale->colorMapChanged.connect(this, [this]() { invalidate(); });
  m_pCaption = new Text(frame, this, String("Mag Ruler Unit Label"), String("dB"), font, LayoutCodeMadeNoGeometry,
                        checked_value<Point>(), checked_value<unsigned int>(labelColor), checked_value<String>(),
                        true);
  m_pCaption->setGroupAlpha(static_cast<unsigned char>(labelColor >> 24));
  m_pCaption->setPreRendered(preRendered);
  m_pCaption->setBounds(14, 2, m_pCaption->getWidth(), m_pCaption->getHeight());
  setFixedWidth(width);
  // Up to this point updateLayout returns at once, so the bounds and width set above cannot build
  // labels for a half-made ruler.
  m_bConstructing = false;

  namespace PropertyTypeName = Util::PropertyTypeName;
  // The properties that use this are not among the things updateLayout compares. Without dropping
  // the cache first, the call would find nothing changed and keep the old labels.
  auto relayoutAfresh = [this]() {
    m_bCacheValid = false;
    updateLayout();
  };
  addStyledProperty<bool>("Use Absolute Value", PropertyTypeName::Bool(), true);
  getPropertyChangedSignal("Use Absolute Value").connect(this, relayoutAfresh);
  addStyledProperty<bool>("Center Text", PropertyTypeName::Bool(), false);
  getPropertyChangedSignal("Center Text").connect(this, relayoutAfresh);
  addStyledProperty<int>("Label Y Offset", PropertyTypeName::Int(), 0);
  getPropertyChangedSignal("Label Y Offset").connect(this, relayoutAfresh);
  addStyledProperty<bool>("Plus Sign", PropertyTypeName::Bool(), false);
  getPropertyChangedSignal("Plus Sign").connect(this, relayoutAfresh);
  addStyledProperty<bool>("Labels Beside Ticks", PropertyTypeName::Bool(), false);
  getPropertyChangedSignal("Labels Beside Ticks").connect(this, relayoutAfresh);
  addStyledProperty<bool>("Shadows Visible", PropertyTypeName::Bool(), true);
  getPropertyChangedSignal("Shadows Visible").connect(this, [this]() {
    if (getProperty<bool>("Shadows Visible").value_or(false))
      m_pCaption->setDropShadow(checked_value<unsigned int>(shadowColor), m_shadowOffset);
    else
      m_pCaption->setDropShadow(checked_value<unsigned int>(), Point(1, 1));
    updateLayout();
  });
  addStyledProperty<checked_value<unsigned int>>("Label Color", PropertyTypeName::CheckedColor(),
                                                 checked_value<unsigned int>());
  getPropertyChangedSignal("Label Color").connect(this, [this]() {
    const checked_value<unsigned int> c =
        getProperty<checked_value<unsigned int>>("Label Color").value_or(checked_value<unsigned int>());
    labelColor = c.valid() ? c.get() : ruler_colors::kLabel;
    m_pCaption->setProperty<unsigned int>("Color", labelColor);
    m_pCaption->setGroupAlpha(static_cast<unsigned char>(labelColor >> 24));
    updateLayout();
  });
  for (const char* name : {"Background Color", "Border Color", "Tick Color"}) {
    addStyledProperty<checked_value<unsigned int>>(name, PropertyTypeName::CheckedColor(),
                                                   checked_value<unsigned int>());
    getPropertyChangedSignal(name).connect(this, [this]() { updateLayout(); });
  }
}

// The labels are kept out of their parent's deletion (setDeleteWithParent in updateLayout), so the
// shared pointers in m_labels own them. They are released here, before the other members and the
// base window go.
MagRuler::~MagRuler() {
  m_labels.clear();
}

bool MagRuler::readBool(const char* name, bool fallback) const { return getProperty<bool>(name).value_or(fallback); }

unsigned int MagRuler::readColor(const char* name, unsigned int fallback) const {
  const checked_value<unsigned int> c =
      getProperty<checked_value<unsigned int>>(name).value_or(checked_value<unsigned int>());
  return c.valid() ? c.get() : fallback;
}

void MagRuler::setUnitText(const String& text) {
  m_pCaption->setText(text);
  invalidate();
}

// Does nothing when the scale has no valid default. The range is not forced, so asking for the one
// already shown emits no change.
void MagRuler::resetRange() {
  const checked_value<value_range<float>> d = m_pScale->getDefaultRange();
  if (d.valid()) m_pScale->setRange(d.get(), false, true);
}

// Excludes the centre lock, since onMouseWheel can hold one point at a time. Setting panLocked
// makes the scale's panByPixels return at once, which also stops autoScroll.
void MagRuler::setTopFixed(bool on) {
  m_bTopFixed = on;
  if (on) m_bCenterFixed = false;
  m_pScale->panLocked = on;
}

// The counterpart of setTopFixed: the wheel then zooms about the middle of the range, and panning
// is locked in the same way.
void MagRuler::setCenterFixed(bool on) {
  m_bCenterFixed = on;
  if (on) m_bTopFixed = false;
  m_pScale->panLocked = on;
}

// Rebuilds everything that depends on geometry. The labels are made top down, one per step of the
// scale, and each is kept only if it stays inside the rows, clear of the caption and clear of the
// label kept before it; ticks are recorded whether or not their label is kept.
void MagRuler::updateLayout() {
  if (m_bConstructing) return;
  const int w = getWidth(), h = getHeight();
  const value_range<float> range = m_pScale->getRange();
  const value_range<int> pixels = m_pScale->getPixelRange();
  const int type = static_cast<int>(m_pScale->scaleType);
  if (m_bCacheValid && w == m_nCacheWidth && h == m_nCacheHeight && sameRange(range, m_cacheRange) &&
      pixels == m_cachePixels && type == m_nCacheType)
    return;
  // The new key is stored before the work begins, so a nested call for the same geometry returns
  // at once.
  m_nCacheWidth = w;
  m_nCacheHeight = h;
  m_cacheRange = range;
  m_cachePixels = pixels;
  m_nCacheType = type;
  m_bCacheValid = true;
  if (range.min <= range.max)
    setCursor(Cursor(Cursor::PointingHand));
  else
    resetCursor();
  // Cleared before the range is tested, so an empty range or a height below 2 leaves a ruler with
  // no labels or ticks.
  m_labels.clear();
  m_majorTicks.clear();
  m_minorTicks.clear();
  m_labelledTicks.clear();
  const int s = stripShift();
  // Left-hand ticks cover columns s + 1 to s + 4, so labels start at s + 6 with one column free.
  // With the colour strip s is 8: ticks at 9 to 12, labels from 14.
  const int labelX = m_bTicksOnRight ? s + 1 : s + 6;
  if (range.min <= range.max && h > 1) {
    m_pCaption->setBounds(labelX, 2, m_pCaption->getWidth(), m_pCaption->getHeight());
    const int p0 = pixels.min, p1 = pixels.max;
    // The dB covered by one row, taken at the top. Times the label spacing it is the least
    // distance wanted between labels: at 0.5 dB a row and a spacing of 20, about 10 dB.
    const float d = static_cast<float>(m_pScale->getValueAtPixel(true, p0) - m_pScale->getValueAtPixel(true, p0 + 1));
    const ruler_labels::LinearFreqStep step = ruler_labels::linearFreqStep(static_cast<float>(getLabelSpacing()) * d);
    if (step.valid) {
      const int decimals = std::min(step.decimals, maxDecimals);
      // Steps are counted downwards from zero, hence the negated step. For a step of 10 and a
      // range of -125 to 5, k0 is floor(-0.5) = -1 and the last index floor(12.5) = 12, so values
      // run from +10 to -120. Starting at or above the top matters: the minor ticks below that
      // first value may already be in view.
      const long long k0 = static_cast<long long>(std::floor(range.max / -step.step));
      const long long n = static_cast<long long>(std::floor(range.min / -step.step)) - k0;
      const bool absolute = readBool("Use Absolute Value", false);
      const bool centred = readBool("Center Text", false);
      // Signed labels may read "+" above zero, so that the values either
      // side of zero differ at a glance.
      const bool plus = !absolute && readBool("Plus Sign", false);
      // Ticks on the right: each label ends three columns short of its tick
      // instead of starting at the left edge (two are kept when the text
      // comes out a column wider at another backing scale).
      const bool besideTicks = m_bTicksOnRight && !centred && readBool("Labels Beside Ticks", false);
      const int yOffset = Util::boundGeometry(getProperty<int>("Label Y Offset").value_or(0));
      const bool shadows = readBool("Shadows Visible", true);
      // The caption's shadow widens it as the labels' widen them: the labels
      // are kept clear of the caption as it is drawn.
      if (shadows) m_pCaption->setDropShadow(checked_value<unsigned int>(shadowColor), m_shadowOffset);
      const Rect caption = m_pCaption->getRect();
      const bool captionShown = m_pCaption->isVisible();
      for (long long j = 0; j <= n; ++j) {
        // The step's index is negated: at zero that gives -0, which prints
        // as "-0".
        const long long k = k0 + static_cast<long long>(j);
        const float v = k == 0 ? 0.0f : static_cast<float>(k) * -step.step;
        // The last step of a non-Decibel scale reaching below -300 stands for zero gain.
        // setScaleType asks for a low end of -400 on the "+ Inf." types, which meets this test.
        const bool infinity = j == n && m_pScale->scaleType != MagScaleType::Decibel && range.min < -300;
        String text;
        double position;
        if (infinity) {
          text = String("-Inf.");
          position = m_pScale->getPixelForGain(false, 0.0);
        } else {
          text = String("%1").Arg(absolute ? std::fabs(v) : v, decimals);
          if (plus && v > 0) text = String("+") + text;
          position = m_pScale->getPixelForValue(false, v);
        }
        // The label is centred on the rounded row, while the tick lists keep the unrounded
        // position and draw rounds it the same way, so the two agree.
        const int y = roundHalfAway(position);
        std::shared_ptr<Text> label(new Text(m_pFrame, this, String("MagRuler Label %1").Arg(static_cast<long long>(j)),
                                             text, m_font, LayoutCodeMadeNoGeometry, checked_value<Point>(),
                                             checked_value<unsigned int>(), checked_value<String>(), true));
        // The shared pointer owns the label; if the parent deleted it as well, it would be freed
        // twice.
        label->setDeleteWithParent(false);
        label->setProperty<unsigned int>("Color", labelColor);
        label->setPreRendered(m_bPreRendered);
        const int lw = label->getWidth(), lh = label->getHeight();
        // A shadow, given below, widens the label.
        const int shadowWidth = shadows ? std::abs(m_shadowOffset.x) : 0;
        // With w = 40, no strip, a text 20 wide and a shadow of 1, x is 40 - 8 - 20 - 1 = 11. Text
        // and shadow end at column 31, and the tick begins at 35.
        const int x = besideTicks ? w - s - 8 - lw - shadowWidth : centred ? w / 2 - lw / 2 : labelX;
        label->setBounds(x, y + yOffset - lh / 2, lw, lh);
        if (shadows) label->setDropShadow(checked_value<unsigned int>(shadowColor), m_shadowOffset);
        int lift = 0;
        if (infinity) {
          // Zero gain lies on the bottom edge: the closing label is lifted
          // inside the rows and, when it fits, wins over the crowded labels
          // just above it.
          const Rect placed = label->getRect();
          // A bottom of 104 with p1 = 99 gives a lift of 6 and a new bottom of 98, which just
          // passes the test for being inside.
          lift = std::max(0, placed.bottom + 1 - p1);
          label->setBounds(placed.left, placed.top - lift, placed.width(), placed.height());
        }
        const Rect r = label->getRect();
        const bool inside = r.top >= p0 && r.bottom + 1 <= p1 && (!captionShown || r.top > caption.bottom + p0);
        if (infinity && inside) {
          // Crowding is judged from the lifted row, where the text is drawn. The label is still
          // stored with y, the row of its tick, because m_labelledTicks is filled from that.
          const int shown = y - lift;
          while (!m_labels.empty() && std::abs(m_labels.back().row - shown) < lh) m_labels.pop_back();
        }
        // Rows grow as the loop goes down, so comparing with the last label kept is enough. The
        // closing label skips the test because its crowded neighbours have just been removed.
        const bool fits = inside && (infinity || m_labels.empty() || std::abs(m_labels.back().row - y) >= lh);
        if (fits)
          m_labels.push_back(Label{text, y, label});
        else
          label->hide();
        // Truncation goes towards zero, so a top edge at -0.4999 counts as row 0 and a bottom edge
        // at 99.4999 as row 99. Values lying exactly on the ends of the range therefore keep their
        // ticks.
        const int truncated = static_cast<int>(position);
        if (p0 <= truncated && truncated <= p1) m_majorTicks.push_back(static_cast<float>(position));
        // Below zero gain there is nothing left to divide. Elsewhere a step of 10 in 5 divisions
        // from 0 gives minor ticks at -2, -4, -6 and -8; the next major tick supplies -10.
        if (!infinity) {
          const int q = step.divisions;
          float u = v;
          for (int i = 1; i < q; ++i) {
            u += -step.step / static_cast<float>(q);
            const double p = m_pScale->getPixelForValue(false, u);
            const int t = static_cast<int>(p);
            if (p0 <= t && t <= p1) m_minorTicks.push_back(static_cast<float>(p));
          }
        }
      }
    }
    for (const Label& l : m_labels) m_labelledTicks.push_back(l.row);
    // The labels were just created, so they have to be given the alpha the ruler has now.
    const unsigned char alpha = getOwnAlpha();
    for (const Label& l : m_labels) l.label->setAlpha(alpha);
    m_pCaption->setAlpha(alpha);
    // Tells layoutChildren that this height is done, so that it does not start another layout.
    m_nLaidOutHeight = h;
    m_bLaidOut = true;
    layoutChanged();
    // Gives the new labels their colour, group alpha and shadow, in the one place that a palette
    // change also uses.
    onPaletteChanged();
  }
  invalidate();
}

// Paints ground, strip and ticks; the texts are separate Text objects. Changes in geometry must
// have gone through updateLayout first, since the tick rows are taken as they stand.
void MagRuler::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  const unsigned char A = m_bTranslucent ? 0x50 : getEffectiveAlpha();
  const unsigned int background = readColor("Background Color", ruler_colors::kBackground);
  const unsigned int border = readColor("Border Color", ruler_colors::kOutline);
  const unsigned int tick = readColor("Tick Color", ruler_colors::kTicks);
  if (m_bOpaque) {
    dc.fillRect(Rect(0, w - 1, 0, h - 1), 1, background, 255);
  } else if (m_bFramed) {
    dc.fillRect(Rect(0, w - 1, 0, h - 1), 0, border, A);
    dc.drawLine(Point(1, 0), Point(w - 2, 0), background, false, A);
    dc.drawLine(Point(1, h - 1), Point(w - 2, h - 1), background, false, A);
  }
  // The strip needs the opaque ground. Each row in columns 1 to 8 takes the colour of the value at
  // that row, so it follows the visible range.
  if (m_bColourStrip && m_bOpaque)
    for (int i = 0; i < h; ++i)
      dc.drawLine(Point(1, i), Point(8, i),
                  m_pScale->getColorForValue(static_cast<float>(m_pScale->getValueAtPixel(true, i))), false, A);
  const int s = stripShift();
  for (float p : m_majorTicks) {
    const int y = roundHalfAway(p);
    if (m_bTicksOnRight)
      dc.drawLine(Point(w - 2 - s, y), Point(w - 5 - s, y), tick, false, A);
    else
      dc.drawLine(Point(s + 1, y), Point(s + 4, y), tick, false, A);
  }
  for (float p : m_minorTicks) {
    const int y = roundHalfAway(p);
    const int x = m_bTicksOnRight ? w - 2 - s : s + 1;
    dc.drawLine(Point(x, y), Point(x, y), tick, false, A);
  }
  Window::draw(dc);
}

void MagRuler::onShow() {
  Window::onShow();
  updateLayout();
}

// Compares the height alone with that of the last completed layout. Until one has completed, each
// call tries again.
void MagRuler::layoutChildren() {
  if (m_bLaidOut && getHeight() == m_nLaidOutHeight) return;
  updateLayout();
}

void MagRuler::onPaletteChanged() {
  const bool shadows = readBool("Shadows Visible", true);
  for (const Label& l : m_labels) {
    l.label->setProperty<unsigned int>("Color", labelColor);
    l.label->setGroupAlpha(static_cast<unsigned char>(labelColor >> 24));
    if (shadows) l.label->setDropShadow(checked_value<unsigned int>(shadowColor), m_shadowOffset);
  }
  if (shadows) m_pCaption->setDropShadow(checked_value<unsigned int>(shadowColor), m_shadowOffset);
}

// An Alt press resets the range without starting a drag. Otherwise the mouse is captured, so that
// moves beyond the ruler still arrive and can scroll it.
bool MagRuler::onMouseLeftPress(const Point& pt, unsigned) {
  if (!getLocalRect().contains(pt)) return false;
  m_bLeftRuler = false;
  if (isAltKeyDown()) {
    resetRange();
    return true;
  }
  m_lastDragRow = checked_value<int>(pt.y);
  m_pFrame->setMouseCapture(this);
  return true;
}

bool MagRuler::onMouseMove(const Point& pt, unsigned) {
  if (m_pFrame->getCaptureWindow() != this || !m_lastDragRow.valid()) return false;
  // Outside the rows the drag pauses and autoScroll takes over.
  if (pt.y < 0 || pt.y >= getHeight()) {
    m_bLeftRuler = true;
    return true;
  }
  // On coming back, the drag restarts from the current row. Measuring from the old row would make
  // the scale jump by the distance covered outside.
  if (m_bLeftRuler) {
    m_bLeftRuler = false;
    m_lastDragRow = checked_value<int>(pt.y);
  }
  // The content follows the pointer: moving down 5 rows passes +5, which puts each value 5 rows
  // lower.
  if (!m_bTopFixed && !m_bCenterFixed)
    m_pScale->panByPixels(false, true, static_cast<float>(pt.y - m_lastDragRow.get()));
  m_lastDragRow = checked_value<int>(pt.y);
  return true;
}

// Emptying the row as well as the capture makes onMouseMove ignore whatever follows.
bool MagRuler::onMouseLeftRelease(const Point&, unsigned) {
  m_pFrame->clearMouseCapture();
  m_lastDragRow = checked_value<int>();
  return true;
}

bool MagRuler::onMouseLeftDoubleClick(const Point&, unsigned) {
  m_pScale->zoomOutFull();
  return true;
}

void MagRuler::autoScroll(const Point& pt) {
  if (m_pFrame->getCaptureWindow() != this || getLocalRect().contains(pt)) return;
  const int h = getHeight();
  // The ruler's top on the screen, held to 30 to 200, is the distance for full speed upwards, as
  // there may be little room above. With the top at 60, a pointer 30 rows above gives 0.5 and a
  // pan of -15 rows. Downwards the distance is 200.
  const float e =
      static_cast<float>(std::min(std::max(m_pFrame->getScreenOrigin().y + getAbsolutePosition().y, 30), 200));
  const float up = pt.y < 0 ? static_cast<float>(-pt.y) / e : 0.0f;
  const float down = pt.y >= h ? static_cast<float>(pt.y - h) / 200.0f : 0.0f;
  if (std::min(up, 1.0f) > 0)
    m_pScale->panByPixels(false, true, -30.0f * std::min(up, 1.0f));
  else if (std::min(down, 1.0f) > 0)
    m_pScale->panByPixels(false, true, 30.0f * std::min(down, 1.0f));
}

// Zooms by 1.1 per notch of 120 about an anchor row, by finding which rows should become the new
// ends and reading their values. Working in rows lets the same code serve linear and logarithmic
// scales.
bool MagRuler::onMouseWheel(const Point& pt, int delta, unsigned) {
  const float n = static_cast<float>(delta) / 120.0f;
  if (n == 0) return true;
  const value_range<int> pixels = m_pScale->getPixelRange();
  const int p0 = pixels.min, p1 = pixels.max;
  float c;
  // The anchor is the pointer's row, or the middle when the pointer is outside the rows or the
  // centre is fixed.
  if (p0 <= pt.y && pt.y <= p1 && !m_bCenterFixed)
    c = static_cast<float>(pt.y - p0);
  else
    c = static_cast<float>(p1 < p0 ? 0 : (p1 - p0 + 1) / 2);
  const float f = std::pow(1.1f, n);
  const float span = static_cast<float>(std::max(p1 - p0, 0));
  // With c = 100, span = 200 and one notch in, top is 100 - 90.9 = 9 and bottom 100 + 90.9 = 190,
  // both truncated. Zooming out gives rows beyond the ruler, so the values below are read
  // unclamped and then held to the limits.
  const int top = static_cast<int>(c - c / f);
  const int bottom = static_cast<int>(c + (span - c) / f);
  const value_range<float> limits = m_pScale->getLimits(), old = m_pScale->getRange();
  float newHigh = limits.Clamp(static_cast<float>(m_pScale->getValueAtPixel(false, top)));
  float newLow = limits.Clamp(static_cast<float>(m_pScale->getValueAtPixel(false, bottom)));
  // Mirrors the new top about the old midpoint: from -120 to 0 with a new top of -10, the low end
  // becomes -110 and the middle stays at -60.
  if (m_bCenterFixed)
    newLow = old.min + old.max - newHigh;
  else if (m_bTopFixed)
    newHigh = old.max;
  // The scale refuses a range narrower than 1 dB, which is where zooming in stops.
  m_pScale->setRange(value_range<float>(newLow, newHigh), false, true);
  return true;
}

}  // namespace UI
