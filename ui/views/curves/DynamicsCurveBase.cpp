/*
 * Draws a transfer curve with draggable joints, scale labels and a live level marker, leaving the
 * curve's meaning to virtual hooks. recomputeCurve is the centre: it asks the hooks for levels and
 * stores them as pixels in jointX, jointY, curveY and hitSegments, from which drawing and hit
 * testing work. Layout, zoom changes and derived classes call it, and it does nothing until a zoom
 * level is chosen. A left press records the drag state and captures the mouse, moves go to
 * dragJoint or dragCurve, and the release calls endDrag before clearing that state.
 */
#include "ui/views/curves/DynamicsCurveBase.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "ui/core/Cursor.h"
#include "ui/core/Dialog.h"
#include "ui/core/Frame.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/widgets/Text.h"
#include "ui/widgets/controls/Menu.h"

namespace UI {

namespace {

const char* const kCurveThickness = "Curve Thickness";

// Half away from zero, then towards zero.
int roundHalfOut(float x) { return static_cast<int>(x < 0 ? x - 0.5f : x + 0.5f); }

// A joint's pixel: levels far off the plot (or not numbers) stay
// representable instead of overflowing the rounding.
int jointPixel(float x) {
  // std::clamp lets a NaN through, and converting one to int is undefined.
  if (std::isnan(x)) return 0;
  return roundHalfOut(std::clamp(x, -1.0e6f, 1.0e6f));
}

// Replaces only the top byte: 0xFF112233 with alpha 100 becomes 0x64112233.
unsigned int withAlpha(unsigned int color, unsigned char alpha) {
  return (color & 0x00FFFFFFu) | (static_cast<unsigned int>(alpha) << 24);
}

// The segment cut to x 0..w-1, y 0..h-1 (y grows downwards); empty when
// it runs leftwards or downwards or has no part inside.
DynamicsCurveBase::Segment clipSegment(int x0, int y0, int x1, int y1, int w, int h) {
  DynamicsCurveBase::Segment none;
  if (x1 < x0 || y1 > y0) return none;
  const int xmax = w - 1, ymax = h - 1;
  auto inside = [&](int x, int y) { return x >= 0 && x <= xmax && y >= 0 && y <= ymax; };
  DynamicsCurveBase::Segment s;
  // Level and upright segments are handled apart: the general case divides by the horizontal
  // distance and by the slope.
  if (y0 == y1) {
    if (y0 < 0 || y0 > ymax) return none;
    // The inner max keeps the clamp's bounds in order when the plot has no width. A segment wholly
    // beside the plot shrinks to zero length here, which hitTestCurveLine skips.
    s.x0 = std::clamp(x0, 0, std::max(0, xmax));
    s.x1 = std::clamp(x1, 0, std::max(0, xmax));
    s.y0 = s.y1 = y0;
    return s;
  }
  if (x0 == x1) {
    if (x0 < 0 || x0 > xmax) return none;
    s.y0 = std::clamp(y0, 0, std::max(0, ymax));
    s.y1 = std::clamp(y1, 0, std::max(0, ymax));
    s.x0 = s.x1 = x0;
    return s;
  }
  if (inside(x0, y0) && inside(x1, y1)) return DynamicsCurveBase::Segment{x0, y0, x1, y1};
  // y = a + b x, b < 0 (rising on screen).
  const float b = static_cast<float>(y1 - y0) / static_cast<float>(x1 - x0);
  const float a = static_cast<float>(y0) - b * static_cast<float>(x0);
  int ex = x0, ey = y0;
  if (!inside(x0, y0)) {
    // Enters at the bottom edge or, when that lies left of the plot, at the left edge.
    const float xb = (static_cast<float>(ymax) - a) / b;
    // In a 101 by 101 plot, the segment from (-10, 120) to (40, 70) has b = -1 and a = 110; it
    // crosses row 100 at x = 10, so it starts at (10, 100).
    if (y0 > ymax && xb >= 0.0f) {
      ex = roundHalfOut(xb);
      ey = ymax;
    } else {
      ex = 0;
      ey = roundHalfOut(a);
    }
  }
  int lx = x1, ly = y1;
  if (!inside(x1, y1)) {
    // Leaves at the top edge or, when that lies right of the plot, at the right edge.
    const float xt = -a / b;
    if (y1 < 0 && xt <= static_cast<float>(xmax)) {
      lx = roundHalfOut(xt);
      ly = 0;
    } else {
      lx = xmax;
      ly = roundHalfOut(a + b * static_cast<float>(xmax));
    }
  }
  // The cut points lie on the segment itself, not on its line beyond the ends.
  if (ex < x0 || lx > x1 || !inside(ex, ey) || !inside(lx, ly) || lx < ex) return none;
  return DynamicsCurveBase::Segment{ex, ey, lx, ly};
}

}  // namespace

DynamicsCurveBase::DynamicsCurveBase(Frame* frame, Window* parent, const String& name,
                                     DSP::Meter::MeterResultDelegate<DSP::Meter::SingleValueResult>* delegate)
    : Window(frame, parent, name), MeterUI<DSP::Meter::SingleValueResult>(this, delegate, KeepNone, String("Level")) {
  setDynamicLayout(LayoutFactoryMade);
  setTracksMouseEnterLeave(true);
  addStyledProperty<float>(String(kCurveThickness), Util::PropertyTypeName::Float(), 2.5f);
  getPropertyChangedSignal(String(kCurveThickness)).connect(this, [this]() {
    readCurveThickness();
    invalidate();
  });
  readCurveThickness();
}

DynamicsCurveBase::~DynamicsCurveBase() {
  // The labels live in the parent; those it has not destroyed yet go with the curve.
  for (auto* table : {&horizontalScaleTexts, &verticalScaleTexts})
    for (auto& level : *table)
      for (Text*& t : level) {
        // The slot is emptied before the delete because a label's destroying signal makes
        // forgetScaleText walk these same tables.
        Text* text = t;
        t = nullptr;
        delete text;
      }
}

// The parent can destroy a label before the curve goes; emptying its slot stops layout, show and
// colour code from touching it afterwards.
void DynamicsCurveBase::forgetScaleText(Text* text) {
  for (auto* table : {&horizontalScaleTexts, &verticalScaleTexts})
    for (auto& level : *table)
      for (Text*& t : level)
        if (t == text) t = nullptr;
}

void DynamicsCurveBase::readCurveThickness() {
  curveThickness = getProperty<float>(String(kCurveThickness)).value_or(0.0f);
}

// ---- Hooks with defaults ------------------------------------------------------------------

bool DynamicsCurveBase::isJointActive(unsigned) { return true; }
bool DynamicsCurveBase::computeSecondaryCurve(const std::vector<float>&, std::vector<float>&) { return false; }
void DynamicsCurveBase::dragCurve(const Point&) {}
float DynamicsCurveBase::beginCurveDrag() { return 0.0f; }

// Without a level the zoom stays as it is, yet zoomLevelChanged is still called, as it is when
// setZoomLevel refuses or finds no change.
void DynamicsCurveBase::selectZoomLevel(std::optional<unsigned> newLevel) {
  if (newLevel) setZoomLevel(*newLevel);
  zoomLevelChanged(zoomLevel.value_or(0));
}

// ---- Conversions ----------------------------------------------------------------------------

float DynamicsCurveBase::inputToPixel(unsigned lv, int w, float db) {
  // Maps the lowest level to pixel 0 and the highest to w - 1: on -60 to 0 across 101 pixels, -30
  // falls on 50. Levels off the axis give pixels off the plot, and an empty axis gives 0 instead
  // of a division by 0.
  const float lo = getInputMin(lv), hi = getInputMax(lv);
  if (lo == hi) return 0.0f;
  return (db - lo) / (hi - lo) * static_cast<float>(w - 1);
}

// Rows grow downwards, so the highest level lies on row 0 and the lowest on h - 1.
float DynamicsCurveBase::outputToPixel(unsigned lv, int h, float db) {
  const float lo = getOutputMin(lv), hi = getOutputMax(lv);
  const float last = static_cast<float>(h - 1);
  if (lo == hi) return last;
  return last - last * (db - lo) / (hi - lo);
}

// The inverse of inputToPixel, equally unclamped: a pointer outside the plot gives a level off the
// axis, which the caller has to limit.
float DynamicsCurveBase::pixelToInput(unsigned lv, int w, float x) {
  const float lo = getInputMin(lv), hi = getInputMax(lv);
  if (w == 1) return lo;
  return lo + (hi - lo) * x / static_cast<float>(w - 1);
}

float DynamicsCurveBase::pixelToOutput(unsigned lv, int h, float y) {
  const float lo = getOutputMin(lv), hi = getOutputMax(lv);
  if (h == 1) return hi;
  return hi + (lo - hi) * y / static_cast<float>(h - 1);
}

// ---- Children and labels ----------------------------------------------------------------------

void DynamicsCurveBase::createChildren() {
  // Works through virtual hooks, so a derived class must call it once its own part exists, as
  // finishInit does. n joints split the curve into n + 1 hit segments, counting the two that run
  // to the corners.
  const unsigned joints = getJointCount();
  jointWindows.assign(joints, nullptr);
  jointX.assign(joints, 0.0f);
  jointY.assign(joints, 0.0f);
  hitSegments.assign(joints + 1, Segment());
  for (unsigned i = 0; i < joints; ++i) jointWindows[i] = createJointWindow(String("Joint %1").Arg(i));
  const unsigned levels = getZoomLevelCount(), ticks = getScaleTickCount();
  horizontalScaleTexts.assign(levels, std::vector<Text*>(ticks, nullptr));
  verticalScaleTexts.assign(levels, std::vector<Text*>(ticks, nullptr));
  // Labels are created in the parent, as they may lie outside the curve's own bounds; showing,
  // hiding and placing them is therefore done by hand.
  Window* host = getParent();
  for (unsigned l = 0; l < levels; ++l) {
    for (unsigned t = 0; t < ticks; ++t) {
      horizontalScaleTexts[l][t] =
          new Text(m_pFrame, host, String("Dynamics Curve Horizontal Scale Text %1, %2").Arg(l).Arg(t),
                   getHorizontalScaleText(l, t), getScaleTextFont(), LayoutCodeMadeNoGeometry,
                   checked_value<Point>(), checked_value<unsigned int>(), checked_value<String>(), true);
      verticalScaleTexts[l][t] =
          new Text(m_pFrame, host, String("Dynamics Curve Vertical Scale Text %1, %2").Arg(l).Arg(t),
                   getVerticalScaleText(l, t), getScaleTextFont(), LayoutCodeMadeNoGeometry, checked_value<Point>(),
                   checked_value<unsigned int>(), checked_value<String>(), true);
      for (Text* text : {horizontalScaleTexts[l][t], verticalScaleTexts[l][t]})
        text->getDestroyingSignal().connect(this, [this, text]() { forgetScaleText(text); });
    }
  }
  onPaletteChanged();
}

void DynamicsCurveBase::onPaletteChanged() {
  Window::onPaletteChanged();
  if (!showScaleTexts) return;
  for (auto* table : {&horizontalScaleTexts, &verticalScaleTexts})
    for (auto& level : *table)
      for (Text* t : level)
        if (t) t->setProperty<unsigned int>(String("Color"), 0xFF878787u);
}

void DynamicsCurveBase::showLevelTexts() {
  for (unsigned l = 0; l < horizontalScaleTexts.size(); ++l) {
    // At most one level's labels show, and none before a zoom level is chosen.
    const bool shown = zoomLevel && *zoomLevel == l;
    for (auto* table : {&horizontalScaleTexts, &verticalScaleTexts})
      for (unsigned tick = 0; tick < (*table)[l].size(); ++tick)
        if (Text* t = (*table)[l][tick]) t->setVisible(shown && isScaleTickShown(tick));
  }
}

void DynamicsCurveBase::hideAllTexts() {
  for (auto* table : {&horizontalScaleTexts, &verticalScaleTexts})
    for (auto& level : *table)
      for (Text* t : level)
        if (t) t->hide();
}

void DynamicsCurveBase::onShow() {
  Window::onShow();
  if (showScaleTexts) showLevelTexts();
}

void DynamicsCurveBase::onHide() {
  Window::onHide();
  if (showScaleTexts) hideAllTexts();
}

// The qualified calls run this class's versions even when a derived class overrides them.
void DynamicsCurveBase::setScaleTextsShown(bool shown) {
  if (shown)
    DynamicsCurveBase::onShow();
  else
    DynamicsCurveBase::onHide();
}

void DynamicsCurveBase::setShowSecondaryCurve(bool show) {
  if (show == showSecondaryCurve) return;
  showSecondaryCurve = show;
  invalidate();
}

void DynamicsCurveBase::layoutChildren() {
  Window::layoutChildren();
  // The marker is a pixel column of the old width, so it is dropped until the next meter result.
  levelMarkerX = 0;
  const int w = getWidth(), h = getHeight();
  // Two spare columns on each side let the line run on past the plot's edges; entry k stands for
  // pixel k - 2.
  curveY.resize(static_cast<size_t>(std::max(0, w + 4)));
  if (showScaleTexts) {
    const Rect& r = getRect();
    const unsigned n = getScaleTickCount();
    for (unsigned l = 0; l < horizontalScaleTexts.size(); ++l) {
      for (unsigned t = 0; t < n && t < horizontalScaleTexts[l].size(); ++t) {
        const int hx = r.left + roundHalfOut(static_cast<float>(w) * getScaleTickPosition(t));
        const int vy = r.top + roundHalfOut(static_cast<float>(h) * getScaleTickPosition(n - 1 - t));
        if (Text* ht = horizontalScaleTexts[l][t]) {
          const int tw = ht->getWidth(), th = ht->getHeight();
          // Inside, a label taller than the row left for it rises to stay in the plot.
          if (scaleTextsInside)
            ht->setBounds(hx - 6, std::min(r.bottom - 11, r.bottom + 1 - th), tw, th);
          else
            ht->setBounds(hx - tw / 2, r.bottom + 7, tw, th);
        }
        if (Text* vt = verticalScaleTexts[l][t]) {
          const int tw = vt->getWidth(), th = vt->getHeight();
          if (scaleTextsInside)
            vt->setBounds(r.left, std::max(r.top, std::min(vy - th / 2, r.bottom + 1 - th)), tw, th);
          else
            vt->setBounds(r.left - 2 - tw, vy - th / 2, tw, th);
        }
      }
    }
  }
  recomputeCurve();
}

// ---- Curve ----------------------------------------------------------------------------------------

void DynamicsCurveBase::recomputeCurve() {
  if (!zoomLevel) return;
  const unsigned lv = *zoomLevel;
  const int w = getWidth(), h = getHeight();
  const unsigned joints = static_cast<unsigned>(jointWindows.size());
  // Zeros to begin with, so a hook that returns early still leaves defined levels.
  std::vector<float> in(joints, 0.0f), out(joints, 0.0f);
  getJointLevels(in, out);
  jointX.resize(joints);
  jointY.resize(joints);
  for (unsigned i = 0; i < joints; ++i) {
    jointX[i] = inputToPixel(lv, w, in[i]);
    jointY[i] = outputToPixel(lv, h, out[i]);
    Window* j = jointWindows[i];
    if (!j) continue;
    const int jw = j->getWidth(), jh = j->getHeight();
    placeJointWindow(*j, jointPixel(jointX[i]), jointPixel(jointY[i]));
    j->setVisible(isJointActive(i) && jw > 0 && jh > 0 && w > 0 && h > 0);
  }
  // Hides a joint whose window would start right of the next one's, which happens when their order
  // is reversed. The last joint has no successor and is left alone.
  for (unsigned i = 0; i + 1 < joints; ++i) {
    Window* j = jointWindows[i];
    Window* next = jointWindows[i + 1];
    if (!j || !j->isVisible()) continue;
    // By the joints' own places: windows kept inside the view may meet at an edge.
    const bool inOrder = !next || jointPixel(jointX[i]) - j->getWidth() / 2 <=
                                      jointPixel(jointX[i + 1]) - next->getWidth() / 2;
    j->setVisible(isJointActive(i) && inOrder);
  }
  hitSegments.assign(joints + 1, Segment());
  auto centre = [this](unsigned i) { return Point(jointPixel(jointX[i]), jointPixel(jointY[i])); };
  // The chain runs from the bottom left corner through the joints to the top right: four joints
  // give five segments, some perhaps empty after clipping.
  for (unsigned k = 0; k <= joints; ++k) {
    const Point a = k == 0 ? Point(0, h) : centre(k - 1);
    const Point b = k == joints ? Point(w, 0) : centre(k);
    hitSegments[k] = clipSegment(a.x, a.y, b.x, b.y, w, h);
  }
  const size_t n = curveY.size();
  std::vector<float> inputs(n), outputs(n, 0.0f), outputs2(n, 0.0f);
  const float lo = getInputMin(lv), hi = getInputMax(lv);
  // On -60 to 0 across 101 pixels, entry 2 is -60, entry 102 is 0 and entry 0 is -61.2.
  for (size_t k = 0; k < n; ++k)
    inputs[k] = w == 1 ? lo : lo + (hi - lo) * (static_cast<float>(k) - 2.0f) / static_cast<float>(w - 1);
  computeCurve(inputs, outputs);
  const bool has2 = computeSecondaryCurve(inputs, outputs2);
  for (size_t k = 0; k < n; ++k) curveY[k] = outputToPixel(lv, h, outputs[k]);
  if (has2) {
    secondaryCurveY.resize(n);
    for (size_t k = 0; k < n; ++k) secondaryCurveY[k] = outputToPixel(lv, h, outputs2[k]);
  } else {
    secondaryCurveY.clear();
  }
  const Rect& r = getRect();
  // Joints, labels and line may reach past the view, so a margin of 20 pixels is repainted too, in
  // the parent's coordinates.
  const Rect grown(r.left - 20, r.right + 20, r.top - 20, r.bottom + 20);
  if (Window* p = getParent())
    p->invalidate(grown);
  else
    invalidate();
}

void DynamicsCurveBase::placeJointWindow(Window& joint, int x, int y) {
  const int jw = joint.getWidth(), jh = joint.getHeight();
  // Only the window is kept inside the view; jointX and jointY keep the true place. A joint larger
  // than the view sticks to the top left.
  const int left = std::clamp(x - jw / 2, 0, std::max(0, getWidth() - jw));
  const int top = std::clamp(y - jh / 2, 0, std::max(0, getHeight() - jh));
  joint.setBounds(left, top, jw, jh);
}

// ---- Zoom -------------------------------------------------------------------------------------------

void DynamicsCurveBase::setZoomLevel(unsigned newLevel) {
  if (newLevel >= getZoomLevelCount()) return;
  if (zoomLevel) {
    if (*zoomLevel == newLevel) return;
    // Carries the marker over by its level: at pixel 50 of 101 on -60 to 0 it stands for -30,
    // which on a -40 to 0 axis is pixel 25.
    if (levelMarkerX > 1) {
      const int w = getWidth();
      const unsigned old = *zoomLevel;
      const float lo = getInputMin(old), hi = getInputMax(old);
      const float v = w == 1 ? lo : lo + (hi - lo) * static_cast<float>(levelMarkerX) / static_cast<float>(w - 1);
      levelMarkerX = roundHalfOut(inputToPixel(newLevel, w, v));
    } else {
      levelMarkerX = 0;
    }
  }
  zoomLevel = newLevel;
  if (isVisible()) {
    if (showScaleTexts) showLevelTexts();
    recomputeCurve();
  }
}

// Stops at the first and last level, while the command clicks wrap round. The first step from no
// level selects level 0.
void DynamicsCurveBase::stepZoom(bool zoomIn) {
  if (!zoomLevel) {
    selectZoomLevel(0u);
    return;
  }
  const unsigned lv = *zoomLevel;
  if (zoomIn) {
    if (lv + 1 < getZoomLevelCount()) selectZoomLevel(lv + 1);
  } else if (lv > 0) {
    selectZoomLevel(lv - 1);
  }
}

// ---- Meter --------------------------------------------------------------------------------------------

void DynamicsCurveBase::onResults(const std::vector<DSP::Meter::SingleValueResult*>& results,
                                  checked_value<unsigned int> /*index*/) {
  if (results.empty() || !isEnabled()) return;
  double sum = 0.0;
  for (const DSP::Meter::SingleValueResult* r : results) sum += r->value;
  // The factor below is 20 / ln 10, so a mean of 0.1 gives -20, and the floor of 1e-20 meets -400
  // without a jump.
  const float v = static_cast<float>(sum / static_cast<double>(results.size()));
  // A mean that is not a number (a faulty meter) counts as silence.
  float db = !(v >= 1e-20f) ? -400.0f : 8.685889f * std::log(v);
  const unsigned lv = level();
  const float lo = getInputMin(lv), hi = getInputMax(lv);
  // std::clamp needs its bounds in order, also for an axis that runs from high to low.
  db = std::clamp(db, std::min(lo, hi), std::max(lo, hi));
  const int x = lo == hi ? 0 : roundHalfOut((db - lo) / (hi - lo) * static_cast<float>(getWidth() - 1));
  // Results that round to the same column cost no repaint.
  if (x == levelMarkerX) return;
  levelMarkerX = x;
  invalidate();
}

void DynamicsCurveBase::onEnabledChanged(bool enabled) {
  if (!enabled) levelMarkerX = 0;
  Window::onEnabledChanged(enabled);
}

// ---- Drawing -------------------------------------------------------------------------------------------

void DynamicsCurveBase::draw(DrawContext& dc) {
  const int w = getWidth(), h = getHeight();
  const unsigned n = getScaleTickCount();
  if (showGrid && n >= 3) {
    const unsigned char alpha =
        static_cast<unsigned char>(roundHalfOut(static_cast<float>(gridAlpha) * getEffectiveAlpha() / 255.0f));
    // The first and last ticks are left out, so fewer than three ticks mean no grid.
    for (unsigned t = 1; t + 1 < n; ++t) {
      const int y = static_cast<int>(static_cast<float>(h) * getScaleTickPosition(t));
      dc.drawLine(Point(0, y), Point(w - 1, y), 0xFFFFFFFFu, false, alpha);
      const int x = static_cast<int>(static_cast<float>(w) * getScaleTickPosition(t));
      dc.drawLine(Point(x, 0), Point(x, h - 1), 0xFFFFFFFFu, false, alpha);
    }
  }
  drawCurves(dc);
  Window::draw(dc);
}

void DynamicsCurveBase::drawCurves(DrawContext& dc) {
  const int h = getHeight();
  AGGInlineRenderer renderer(String("Dynamics Curve"), &dc);
  // Reset on each pass, because the marker loop below can leave it opaque.
  fillColor = withAlpha(fillColor, 100);
  const bool disabledLook = !isEnabled() && disabledCurveColor.has_value();
  auto polyline = [&](const std::vector<float>& rows, unsigned int color, float width) {
    std::vector<float> xs(rows.size()), ys(rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
      // Entry k stands for pixel k - 2, and half a pixel more is its centre.
      xs[k] = static_cast<float>(k) - 1.5f;
      ys[k] = rows[k] + 0.5f;
    }
    if (!rows.empty()) renderer.drawPolyline(xs.data(), ys.data(), static_cast<unsigned>(rows.size()), color, width, 1.0f);
  };
  if (showSecondaryCurve && !secondaryCurveY.empty()) {
    unsigned int color;
    if (disabledLook) {
      color = *disabledCurveColor;
    } else {
      // Halves a channel with rounding: 255 becomes 128 and 0 stays 0.
      auto half = [](unsigned c) { return (c * 128u + 128u) >> 8; };
      color = 0xFF000000u | (half((curveColor >> 16) & 0xFFu) << 16) | (half((curveColor >> 8) & 0xFFu) << 8) |
              half(curveColor & 0xFFu);
    }
    polyline(secondaryCurveY, color, 2.5f);
  }
  if (showLevelMarker && levelMarkerX > 0) {
    const float bottom = static_cast<float>(std::max(getRect().bottom, h - 1));
    // The marker can lie past the rows after a zoom change, so the count stops at curveY's size.
    const int m = std::min<int>(levelMarkerX, static_cast<int>(curveY.size()));
    for (int j = 0; j < m; ++j) {
      // Columns up to the level are translucent; the last one is opaque and marks the level
      // itself.
      if (j == levelMarkerX - 1) fillColor = withAlpha(fillColor, 255);
      const float x = static_cast<float>(j - 1);
      renderer.drawLine(fillColor, x, bottom, x, curveY[static_cast<size_t>(j)] + 0.5f, 1.0f);
    }
  }
  polyline(curveY, disabledLook ? *disabledCurveColor : curveColor, curveThickness);
}

// ---- Hit testing ------------------------------------------------------------------------------------------

bool DynamicsCurveBase::insideModalDialog(const Point& pointer) const {
  if (!m_pFrame) return false;
  Dialog::Base* modal = m_pFrame->getModalDialog();
  if (!modal || !modal->isVisible()) return false;
  return modal->getFrameRect().contains(localToFrame(pointer));
}

std::optional<unsigned> DynamicsCurveBase::hitTestJoint(const Point& pointer) {
  if (insideModalDialog(pointer)) return std::nullopt;
  // Each joint has a margin of 4 pixels; where two overlap, the lower index wins.
  for (unsigned i = 0; i < jointWindows.size(); ++i) {
    Window* j = jointWindows[i];
    if (!j || !isJointActive(i)) continue;
    const Rect& r = j->getRect();
    if (pointer.x >= r.left - 4 && pointer.x <= r.right + 4 && pointer.y >= r.top - 4 && pointer.y <= r.bottom + 4)
      return i;
  }
  return std::nullopt;
}

bool DynamicsCurveBase::hitTestCurveLine(const Point& pointer) {
  if (!curveDragEnabled || insideModalDialog(pointer)) return false;
  for (const Segment& s : hitSegments) {
    if (s.empty()) continue;
    const double vx = s.x1 - s.x0, vy = s.y1 - s.y0;
    const double len2 = vx * vx + vy * vy;
    // Clipping can leave a segment of one point, which has no direction to project on.
    if (len2 <= 0.0) continue;
    // t is the foot of the perpendicular as a fraction of the segment. For (0, 100) to (100, 0)
    // and a pointer at (50, 44), t is 0.53, the foot is (53, 47) and the distance 4.2, which is a
    // hit.
    const double t = ((pointer.x - s.x0) * vx + (pointer.y - s.y0) * vy) / len2;
    if (t < 0.0 || t > 1.0) continue;
    const int fx = static_cast<int>(s.x0 + t * vx), fy = static_cast<int>(s.y0 + t * vy);
    const double dx = pointer.x - fx, dy = pointer.y - fy;
    if (std::sqrt(dx * dx + dy * dy) <= 5.0) return true;
  }
  return false;
}

// ---- Mouse --------------------------------------------------------------------------------------------------

void DynamicsCurveBase::updateCursor(const Point& pointer) {
  if (!m_pFrame || !m_pFrame->getNativeView()) return;
  if (draggedJoint || curveDragActive || !jointsEditable || !zoomLevel) return;
  if (const std::optional<unsigned> j = hitTestJoint(pointer))
    setCursor(Cursor(getJointCursor(*j)));
  else if (hitTestCurveLine(pointer))
    setCursor(Cursor(Cursor::PointingHand));
  else
    setCursor(Cursor(Cursor::Arrow));
}

bool DynamicsCurveBase::onMouseLeftPress(const Point& pt, unsigned modifiers) {
  return leftPress(pt, modifiers, std::nullopt);
}

bool DynamicsCurveBase::leftPress(const Point& pt, unsigned modifiers, std::optional<unsigned> knownJoint) {
  updateCursor(pt);
  // Steps to the next level and wraps to 0 after the last. The press then goes on, so the same
  // click can also start a drag.
  if (modifiers & EventFlagCommand) {
    const unsigned count = getZoomLevelCount();
    const unsigned next = level() + 1;
    selectZoomLevel(next >= count ? 0u : next);
  }
  if (jointsEditable && m_pFrame) {
    const bool known = knownJoint && *knownJoint < jointWindows.size() && jointWindows[*knownJoint];
    // Joints come before the line, which runs through them and would otherwise take the press. A
    // known joint from the caller skips the hit test.
    if (const std::optional<unsigned> j = known ? knownJoint : hitTestJoint(pt)) {
      draggedJoint = *j;
      m_pFrame->setMouseCapture(this);
      // From the joint's own place, which a joint window kept inside the view
      // may be beside: the first move does not jump.
      const Window* jw = jointWindows[*j];
      const Rect& r = jw->getRect();
      grabOffset = *j < jointX.size() && *j < jointY.size()
                       ? Point(pt.x - jointPixel(jointX[*j]), pt.y - jointPixel(jointY[*j]))
                       : Point(pt.x - r.left - jw->getWidth() / 2, pt.y - r.top - jw->getHeight() / 2);
    } else if (hitTestCurveLine(pt)) {
      curveDragActive = true;
      m_pFrame->setMouseCapture(this);
      pressPosition = pt;
      dragStartValue = beginCurveDrag();
    }
  }
  return true;
}

bool DynamicsCurveBase::onMouseLeftDoubleClick(const Point& pt, unsigned modifiers) {
  // Handled as a press, so a quick second click can grab as well. The qualified call passes by a
  // derived override.
  return DynamicsCurveBase::onMouseLeftPress(pt, modifiers);
}

bool DynamicsCurveBase::onMouseMove(const Point& pt, unsigned) {
  updateCursor(pt);
  if (draggedJoint)
    dragJoint(*draggedJoint, pt);
  else if (curveDragActive)
    dragCurve(pt);
  return true;
}

bool DynamicsCurveBase::onMouseLeftRelease(const Point& pt, unsigned) {
  updateCursor(pt);
  // Only a release that ends this view's own capture finishes a drag. endDrag must come before the
  // resets, because an override may read draggedJoint and curveDragActive, as DynamicsCurve does.
  if (m_pFrame && m_pFrame->getCaptureWindow() == this) {
    m_pFrame->clearMouseCapture();
    endDrag();
    draggedJoint.reset();
    curveDragActive = false;
    grabOffset.reset();
    pressPosition.reset();
    dragStartValue.reset();
  }
  return true;
}

bool DynamicsCurveBase::onMouseRightPress(const Point& pt, unsigned modifiers) {
  if (modifiers & EventFlagCommand) {
    const unsigned count = getZoomLevelCount();
    const unsigned lv = level();
    // Steps down and wraps to the last level, which is also the first choice while none is set.
    if (count > 0) selectZoomLevel(!zoomLevel || lv == 0 ? count - 1 : lv - 1);
    return true;
  }
  if (!meterOptionsEnabled) return true;
  Menu* menu = m_pFrame ? dynamic_cast<Menu*>(m_pFrame->getActiveMenu()) : nullptr;
  // False reports the press as not handled when the frame has no menu to fill.
  if (!menu) return false;
  menu->clear();
  menu->addTextItem(String("Meter Options"), nullptr).connect(this, [this]() { meterOptionsSelected(); });
  menu->popupAt(this, pt);
  meterOptionsMenuShown();
  return true;
}

bool DynamicsCurveBase::onMouseRightDoubleClick(const Point& pt, unsigned modifiers) {
  // Unlike the left double click, this call is virtual and reaches a derived override.
  return onMouseRightPress(pt, modifiers);
}

}  // namespace UI
