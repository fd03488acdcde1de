/*
 * Samples the owner's plot at one frequency per pixel column, turns the dB responses supplied by
 * derived classes into pixel-row curves, and runs the Alt+press audition gesture. Rate, size and
 * limit changes lead to rebuildColumnTables and updateShadingBox; point and selection changes set
 * curvesDirty, and recomputeCurves then fills the stored rows, at once or, while updates are
 * suspended, when drawCurve next asks. The scales, the points and the selection belong to others
 * and are read afresh, so the tables are keyed on what they were built from. The gesture hangs on
 * altSoloActive: press sets it, move and wheel act only while it is set, release clears it.
 */
#include "ui/views/curves/FilterCurveMixin.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/CheckedMath.h"
#include "dsp/kernels/Fir.h"
#include "ui/core/Frame.h"
#include "ui/core/KeyCodes.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/curves/CurveScales.h"
#include "ui/views/curves/ControlCurve.h"
#include "ui/widgets/Box.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
int roundHalfAway(double v) { return int(std::round(v)); }

// Bandwidth in octaves of a Q at the audition frequency, with
// k = sin w x 2 / ln 2 / w.
double bandwidthOfQ(double k, double q) { return k * std::asinh(1.0 / (2.0 * q)); }

}  // namespace

FilterCurveMixin::FilterCurveMixin(ControlCurve* owner_, FreqScale* freqScale_, MagScale* magScale_,
                                   Fir* fir_, bool preRenderedText)
    : owner(owner_), freqScale(freqScale_), magScale(magScale_) {
  // An engine passed in is only borrowed and has to outlive this object; a null one is replaced by
  // an engine held in ownedFir.
  if (!fir_) {
    ownedFir.reset(new Fir());
    fir = ownedFir.get();
  } else {
    fir = fir_;
  }
  showCurves = true;
  Frame* frame = owner->getFrame();
  shadingBox = new Box(frame, owner, "FilterCurve Max Freq Shading Box", false, Window::LayoutCodeMadeNoGeometry);
  shadingBox->hide();
  altSoloFreqText = new Text(frame, owner, "Alt-Solo Freq Text", String(""), checked_value<unsigned int>(),
                             Window::LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                             checked_value<String>(), true);
  altSoloFreqText->setPreRendered(preRenderedText);
  altSoloFreqText->hide();
  altSoloGainText = new Text(frame, owner, "Alt-Solo Gain Text", String(""), checked_value<unsigned int>(),
                             Window::LayoutCodeMadeNoGeometry, checked_value<Point>(), checked_value<unsigned int>(),
                             checked_value<String>(), true);
  altSoloGainText->setPreRendered(preRenderedText);
  altSoloGainText->hide();
  owner->setTracksMouseEnterLeave(true);
  updateShadingBox();
  rebuildColumnTables();
  // Set last: until then syncPoints returns at once, so an early call cannot reach
  // computeCurveResponse on a half-built object.
  constructed = true;
}

// Defined here because the header only forward-declares Fir, and destroying the unique_ptr needs
// the complete type.
FilterCurveMixin::~FilterCurveMixin() = default;

// ---- Defaults ---------------------------------------------------------------

void FilterCurveMixin::syncPoints() {
  if (!constructed) return;
  curvesDirty = true;
  // While suspended only the dirty flag is left behind; the next drawCurve or explicit
  // recomputeCurves does the work.
  if (!updatesSuspended) recomputeCurves();
  owner->invalidate();
}

bool FilterCurveMixin::usesPhaseScale(unsigned) { return false; }
bool FilterCurveMixin::usesDelayScale(unsigned) { return false; }
// Unset leaves half the sample rate as the only limit in updateShadingBox.
checked_value<float> FilterCurveMixin::getMaxDisplayFrequency() { return checked_value<float>(); }
// Leaves the buffer at the zeros updateAltSolo filled in, which is a flat 0 dB line.
void FilterCurveMixin::computeAltSoloCurve(std::vector<float>&) {}
void FilterCurveMixin::setAltSolo(bool, checked_value<float>, checked_value<float>) {}
bool FilterCurveMixin::hasAltSolo() { return false; }
float FilterCurveMixin::getAltSoloFreq() { return 0.0f; }
float FilterCurveMixin::getAltSoloQ() { return 0.0f; }
void FilterCurveMixin::setAltSoloQ(float) {}
// Minimum above maximum, an empty range. With the other defaults the wheel never uses it, since a
// centre of 0 Hz ends altSoloMouseWheel first.
value_range<float> FilterCurveMixin::getAltSoloQRange() { return value_range<float>(1.0f, 0.0f); }
unsigned FilterCurveMixin::getExtraCurveCount() { return 0; }
bool FilterCurveMixin::computeExtraCurve(unsigned, std::vector<float>&) { return false; }
unsigned int FilterCurveMixin::getExtraCurveColor(unsigned) { return 0xff000000u; }
bool FilterCurveMixin::isExtraCurveInFront(unsigned) { return false; }

unsigned int FilterCurveMixin::getBandColor(unsigned index) {
  return owner->isPointAlternate(index) ? bandCurveAlternateColor : bandCurveColor;
}

void FilterCurveMixin::updateSelectedReadout() {}

String FilterCurveMixin::formatFrequency(float hz) { return String("%1 Hz").Arg(String::Number(double(hz), 0, 'f')); }

// ---- Coordinates ------------------------------------------------------------

checked_value<int> FilterCurveMixin::getPixelForFrequency(float hz, bool clamp) const {
  if (clamp) return curve_scales::pixelForFreq(*freqScale, hz);
  return checked_value<int>(roundHalfAway(curve_scales::exactPixelForFreq(*freqScale, hz)));
}

float FilterCurveMixin::getFrequencyForPixel(int x, bool clamp) const {
  return curve_scales::freqAtPixel(*freqScale, x, clamp);
}

// The magnitude scale spans the plot's height: its pixel 0 is the plot's top row.
int FilterCurveMixin::getPixelForGain(float dB, bool flag) const {
  // Rounding comes after the plot's top is added: scale pixel 40.4 in a plot starting at row 10
  // gives 50.
  return roundHalfAway(curve_scales::pixelForMag(*magScale, dB, flag) + float(owner->getPlotRect().top));
}

float FilterCurveMixin::getGainForPixel(int y, bool flag) const {
  return curve_scales::magAtPixel(*magScale, y - owner->getPlotRect().top, flag);
}

value_range<float> FilterCurveMixin::getFrequencyRange() const { return curve_scales::freqRange(*freqScale); }

value_range<float> FilterCurveMixin::getGainRange() const { return curve_scales::magRange(*magScale); }

void FilterCurveMixin::setSampleRate(float hz) {
  // A rate that is no audio rate is refused: the curves keep theirs.
  if (!Util::isValidSampleRate(hz)) return;
  // curvesDirty is not touched here, so rows already computed stay until something else marks them
  // dirty.
  sampleRate = hz;
  updateShadingBox();
  rebuildColumnTables();
}

// ---- Tables and shading -----------------------------------------------------

void FilterCurveMixin::rebuildColumnTables() {
  if (!curve_scales::hasLaneAndOrderedLimits(*freqScale)) return;
  const int W = owner->getPlotWidth();
  if (!(sampleRate > 0.0f) || owner->getWidth() < 2 || W < 1) return;
  const value_range<float> range = curve_scales::freqRange(*freqScale);
  const float low = std::min(range.min, range.max), span = std::max(0.0f, range.max - range.min);
  const int type = curve_scales::freqScaleType(*freqScale);
  // Rebuilding is skipped when rate, width, range and scale type all match the last build, which
  // makes it cheap to call from every recomputation. Anything new that influences the column
  // frequencies must join this key, or stale tables are kept.
  if (tableKey.sampleRate.valid() && tableKey.sampleRate.get() == sampleRate && tableKey.width.valid() &&
      tableKey.width.get() == W && tableKey.span == span && tableKey.low == low && tableKey.scaleType.valid() &&
      tableKey.scaleType.get() == type)
    return;
  tableKey.sampleRate = sampleRate;
  tableKey.width = W;
  tableKey.low = low;
  tableKey.span = span;
  tableKey.scaleType = type;
  const int L = owner->getPlotRect().left;
  std::vector<float> frequencies(std::size_t(W), 0.0f);
  // Pixels are counted in the owner's coordinates, so column i lies at the plot's left edge plus
  // i.
  for (int i = 0; i < W; ++i) frequencies[std::size_t(i)] = curve_scales::freqAtPixel(*freqScale, L + i, true);
  setColumns(frequencies);
  ++tableBuilds;
}

void FilterCurveMixin::updateShadingBox() {
  if (!curve_scales::hasLaneAndOrderedLimits(*freqScale)) return;
  float fMax = sampleRate * 0.5f;
  // The lower limit wins: at 48000 Hz the shading starts at 24000 Hz, or at 20000 Hz if that is
  // the display limit.
  if (maxDisplayFrequency.valid()) fMax = std::min(fMax, maxDisplayFrequency.get());
  const checked_value<int> x = curve_scales::pixelForFreq(*freqScale, fMax);
  const int R = owner->getPlotRect().right;
  // The box runs from the limit's column through column R: with x = 280 and R = 299 it is 20 wide.
  // An unset pixel, or one at or past R, leaves nothing to shade.
  if (x.valid() && x.get() < R) {
    shadingBox->setBounds(x.get(), 0, R - x.get() + 1, owner->getHeight());
    shadingBox->show();
  } else {
    shadingBox->hide();
  }
}

// ---- Curves -----------------------------------------------------------------

void FilterCurveMixin::toRows(const std::vector<float>& dB, std::vector<float>& rows) const {
  rows.resize(dB.size());
  const float top = float(owner->getPlotRect().top);
  // The scale counts from the plot's top row, so the top is added to get window rows. Rows stay
  // fractional for the anti-aliased stroke.
  for (std::size_t i = 0; i < dB.size(); ++i) rows[i] = curve_scales::pixelForMag(*magScale, dB[i], false) + top;
}

void FilterCurveMixin::recomputeCurves() {
  if (!curvesDirty) return;
  curvesDirty = false;
  if (columnPhasors.empty()) return;
  rebuildColumnTables();
  // Read after the rebuild, which may have changed the number of columns; the buffers must match
  // the new count.
  const std::size_t n = columnPhasors.size();
  std::vector<float> dB(n, 0.0f);
  computeCurveResponse(dB);
  toRows(dB, compositeCurve);
  if (owner->getSelection().valid()) {
    dB.assign(n, 0.0f);
    computeBandResponse(owner->getSelection().get(), dB);
    toRows(dB, selectedBandCurve);
  }
  // Evaluating every band is the costly part, so it is done only for the curve style that needs
  // bandCurves.
  if (owner->getCurveStyle() == 1) {
    bandCurves.resize(owner->getPointCount());
    for (unsigned i = 0; i < bandCurves.size(); ++i) {
      dB.assign(n, 0.0f);
      computeBandResponse(i, dB);
      toRows(dB, bandCurves[i]);
    }
  }
  const unsigned extras = getExtraCurveCount();
  extraCurves.resize(extras);
  for (unsigned j = 0; j < extras; ++j) {
    // Hidden curves, and those beyond the end of extraCurveVisible, are not evaluated.
    if (j >= extraCurveVisible.size() || !extraCurveVisible[j]) continue;
    dB.assign(n, 0.0f);
    if (!computeExtraCurve(j, dB)) {
      // Empty rows make drawCurve return without drawing, so a curve that could not be computed
      // vanishes instead of showing old values.
      extraCurves[j].clear();
      continue;
    }
    std::vector<float>& rows = extraCurves[j];
    rows.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      // Phase is asked before delay, so an index claiming both is drawn as phase. A missing scale
      // puts the whole curve on row 0.
      if (usesPhaseScale(j))
        rows[i] = phaseScale ? curve_scales::pixelForPhase(*phaseScale, dB[i]) : 0.0f;
      else if (usesDelayScale(j))
        rows[i] = delayScale ? curve_scales::pixelForDelay(*delayScale, dB[i]) : 0.0f;
      else
        rows[i] = curve_scales::pixelForMag(*magScale, dB[i], false) + float(owner->getPlotRect().top);
    }
  }
}

void FilterCurveMixin::drawCurve(DrawContext& dc, const std::vector<float>& curve, unsigned int color,
                                 bool shadeAbove) {
  // Must precede the size check: the curve passed in may be one of the members this call refills.
  recomputeCurves();
  const std::size_t n = curve.size();
  if (n == 0) return;
  const int L = owner->getPlotRect().left;
  std::vector<float> xs(n), ys(n);
  for (std::size_t i = 0; i < n; ++i) {
    xs[i] = float(L) + float(i) + 0.5f;
    ys[i] = curve[i] + 0.5f;
  }
  // Points sit at column centres, so the two end points are pulled out to the plot's edges and
  // their rows extended by half a column along the local slope. With rows 10.5 and 12.5 at the
  // start, the first becomes 9.5.
  xs[0] = float(L);
  xs[n - 1] = float(L) + float(n);
  if (n > 1) {
    ys[0] += (ys[0] - ys[1]) * 0.5f;
    ys[n - 1] += (ys[n - 1] - ys[n - 2]) * 0.5f;
  }
  if (curvesKeptInWindow) {
    // The stroke's half width inside the window's first and last row.
    const float top = 0.75f, bottom = float(owner->getHeight()) - 0.75f;
    // A window under 1.5 rows high has top above bottom, which std::clamp does not allow, so it is
    // left unclamped. NaN rows go to the bottom edge because clamp would pass them through.
    if (top <= bottom)
      for (float& y : ys) y = std::isnan(y) ? bottom : std::clamp(y, top, bottom);
  }
  // The factor is about 1/255: a colour alpha of 128 stays 128 at an effective alpha of 255 and
  // becomes 64 at 128.
  const int alpha = roundHalfAway(double(color >> 24) * double(owner->getEffectiveAlpha()) * 0.003921568);
  const unsigned int stroke = (color & 0x00FFFFFFu) | (unsigned(std::clamp(alpha, 0, 255)) << 24);
  {
    AGGInlineRenderer renderer("Filter Curve", &dc);
    renderer.drawPolyline(xs.data(), ys.data(), unsigned(n), stroke, 1.5f, 0.8f);
  }
  if (shadeAbove)
    for (std::size_t i = 0; i < n; ++i) {
      const int x = L + int(i);
      dc.drawLine(Point(x, int(curve[i])), Point(x, 0), color | 0xFF000000u, false, 155);
    }
}

// ---- Readouts and hooks -----------------------------------------------------

void FilterCurveMixin::refreshReadout() {
  if (!owner->getSelection().valid()) return;
  const unsigned s = owner->getSelection().get();
  owner->setReadoutText(0, getFrequencyReadoutText(s));
  const auto point = owner->getPoint(s);
  // A point locked vertically gets an empty gain readout.
  owner->setReadoutText(1, point && point->yLocked ? String() : getGainReadoutText(s));
  updateSelectedReadout();
}

void FilterCurveMixin::onControlPointChanged(unsigned index, bool, bool, bool) {
  // Changes to points other than the primary are ignored, as when a group is dragged. With no
  // primary the call goes on, and selectedNodeX receives an unset value.
  if (owner->getSelection().valid() && index != owner->getSelection().get()) return;
  refreshReadout();
  curvesDirty = true;
  if (!updatesSuspended) recomputeCurves();
  checked_value<int> x;
  if (owner->getSelection().valid()) {
    const auto point = owner->getPoint(owner->getSelection().get());
    if (point) x = point->position.x + owner->getRect().left;
  }
  owner->selectedNodeX(x);
}

void FilterCurveMixin::onSelectionChanged() {
  const checked_value<float> limit = getMaxDisplayFrequency();
  // Validity is compared first, so get() is called only when both limits are set.
  const bool changed = limit.valid() != maxDisplayFrequency.valid() ||
                       (limit.valid() && limit.get() != maxDisplayFrequency.get());
  if (changed) {
    maxDisplayFrequency = limit;
    updateShadingBox();
    rebuildColumnTables();
    curvesDirty = true;
    if (!updatesSuspended) recomputeCurves();
  }
  refreshReadout();
  curvesDirty = true;
  if (!updatesSuspended) recomputeCurves();
}

void FilterCurveMixin::layout() {
  // The lengths are set on every call, even at an unchanged size, and before the tables and
  // shading that read the scales.
  curve_scales::setFreqLength(*freqScale, owner->getWidth());
  curve_scales::setMagLength(*magScale, owner->getPlotHeight());
  const std::pair<int, int> size(owner->getWidth(), owner->getHeight());
  if (layoutKey.valid() && layoutKey.get() == size) return;
  updateShadingBox();
  rebuildColumnTables();
  layoutKey = size;
}

// ---- Alt-solo gesture -------------------------------------------------------

bool FilterCurveMixin::altSoloMouseLeftPress(const Point& point) {
  if (!isAltKeyDown()) return false;
  if (owner->getSelection().valid()) {
    Point grab;
    // Alt+press on the primary's node counts as a double click on it and starts no audition.
    if (owner->hitTestSelected(point, grab) == 1) {
      owner->onNodeDoubleClicked();
      return true;
    }
  }
  // The press is still reported as handled, so Alt+press does not fall through to the owner's
  // normal handling.
  if (!hasAltSolo()) return true;
  owner->getFrame()->setMouseCapture(owner);
  altSoloPoint = point;
  // Must be set before updateAltSolo, which does nothing while the gesture is inactive.
  altSoloActive = true;
  updateAltSolo();
  altSoloSignal(true);
  return true;
}

bool FilterCurveMixin::altSoloMouseMove(const Point& point) {
  if (!altSoloActive) return false;
  altSoloPoint = point;
  updateAltSolo();
  return true;
}

bool FilterCurveMixin::altSoloMouseLeftRelease() {
  if (!altSoloActive) return false;
  // Capture is given up only if the owner still holds it; another window may have taken it
  // meanwhile.
  if (owner->getFrame()->getCaptureWindow() == owner) owner->getFrame()->clearMouseCapture();
  altSoloPoint = Point(0, 0);
  altSoloActive = false;
  setAltSolo(false, checked_value<float>(), checked_value<float>());
  altSoloFreqText->hide();
  altSoloGainText->hide();
  altSoloSignal(false);
  owner->invalidate();
  return true;
}

void FilterCurveMixin::updateAltSolo() {
  if (!altSoloActive) return;
  const float f = curve_scales::freqAtPixel(*freqScale, altSoloPoint.x, true);
  const float g = curve_scales::magAtPixel(*magScale, altSoloPoint.y - owner->getPlotRect().top, true);
  // Comes before computeAltSoloCurve so that the curve can be computed from the new frequency and
  // gain.
  setAltSolo(true, f, g);
  std::vector<float> dB(columnPhasors.size(), 0.0f);
  computeAltSoloCurve(dB);
  toRows(dB, altSoloCurve);
  const auto place = [this](Text* text, int y) {
    const int w = text->getWidth();
    int x = altSoloPoint.x - w / 2;
    // Centred on the mouse but kept inside the window: a 40 wide text in a 200 wide window sits at
    // 4 for mouse x 10 and at 158 for mouse x 195.
    x = x < 4 ? 4 : std::min(x, owner->getWidth() - w - 2);
    text->setBounds(x, y, w, text->getHeight());
    text->show();
  };
  altSoloFreqText->setText(formatFrequency(f));
  // The frequency text is placed first because the gain text is stacked on its top edge. Each text
  // is set before placing, as its width decides the position.
  place(altSoloFreqText, owner->getHeight() - 24);
  altSoloGainText->setText(String("%1 dB").Arg(String::Number(double(g), 1, 'f')));
  place(altSoloGainText, altSoloFreqText->getRect().top - altSoloFreqText->getHeight());
  owner->invalidate();
}

bool FilterCurveMixin::altSoloMouseWheel(const Point&, int delta) {
  if (!altSoloActive) return false;
  const float q = getAltSoloQ();
  value_range<float> range = getAltSoloQRange();
  float f0 = getAltSoloFreq();
  // An audition band without a rate, a centre or a width has no Q to move to:
  // Q is left as it is rather than given a value that is not finite.
  const auto factor = [this](float centre, double& w) {
    w = double(centre) * 6.2831855 / double(sampleRate);
    return std::sin(w) * 2.8853900817779268 / w;
  };
  double w = 0.0;
  double k = factor(f0, w);
  // A centre above half the sample rate makes sin w, and so k, negative and is refused too. The
  // wheel event still counts as handled.
  if (!(sampleRate > 0.0f) || !(f0 > 0.0f) || !std::isfinite(k) || !(k > 0.0)) return true;
  const double high = bandwidthOfQ(k, range.max), low = bandwidthOfQ(k, range.min);
  double t = 0.0;
  // Position 0 is the narrowest band (largest Q) and 100 the widest. At low frequencies k is near
  // 2.885, so a Q range of 1 to 10 spans about 1.388 down to 0.144 octaves, or 0.0124 octaves a
  // step. Equal ends would divide by zero and keep t at 0.
  if (high != low) t = (bandwidthOfQ(k, q) - high) / (low - high) * 100.0;
  if (!std::isfinite(t)) return true;
  // One notch of 120 moves one step and a positive delta widens the band. Half a notch rounds to a
  // full step, a quarter notch to none.
  const long steps = std::lround(double(delta) / 120.0);
  long p = std::lround(t) + steps;
  p = std::clamp(p, 0L, 100L);
  range = getAltSoloQRange();
  f0 = getAltSoloFreq();
  k = factor(f0, w);
  if (!(f0 > 0.0f) || !std::isfinite(k) || !(k > 0.0)) return true;
  const double bwHigh = bandwidthOfQ(k, range.max), bwLow = bandwidthOfQ(k, range.min);
  const double bw = bwHigh + (bwLow - bwHigh) * double(p) / 100.0;
  // Inverse of bandwidthOfQ: 0.3466 is ln 2 / 2, so dividing the bandwidth by k and taking sinh
  // gives 1 / (2Q) back.
  double next = 1.0 / (2.0 * std::sinh(bw * 0.34657359027997264 * w / std::sin(w)));
  if (!std::isfinite(next) || !(bw > 0.0)) return true;
  // Guards against rounding in the round trip through asinh and sinh pushing Q slightly past the
  // ends of its range.
  if (next < range.min) next = range.min;
  if (next > range.max) next = range.max;
  setAltSoloQ(float(next));
  // Redraws the audition curve with the new Q at the unchanged mouse position.
  updateAltSolo();
  return true;
}

}  // namespace UI
