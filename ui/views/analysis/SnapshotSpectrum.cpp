/*
 * Draws stored snapshot curves and guide polylines over a live spectrum and decides which of them
 * are visible. setSnapshot and setGuide keep the raw frequencies and magnitudes and derive pixel
 * points from them, which must be rebuilt whenever the size or the scales change. Changes of the
 * element's enables, the capture flags or the display gate run both visibility updates, and each
 * of these ends in relayoutCurves. All per-slot vectors get their full size in the constructor, so
 * code may index them by any slot below the slot count.
 */
#include "ui/views/analysis/SnapshotSpectrum.h"

#include <algorithm>
#include <stdexcept>

#include "TsBase/Util/PropertyTypes.h"
#include "dsp/element/ElementDispatcher.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/FreqScale.h"

namespace UI {

namespace {

const uint32_t kGuideColors[SnapshotSpectrum::kGuideSlots] = {0xFF787878u, 0xFFFF6464u};
const uint32_t kSnapshotColors[SnapshotSpectrum::kSnapshotSlots] = {0xFF5D00BCu, 0xFFFFFF00u, 0xFFFFFFFFu,
                                                                   0xFF0084FFu, 0xFF950000u, 0xFFFF8400u,
                                                                   0xFF00FFFFu, 0xFF8C267Cu};

// The slot number goes in as it is, counted from 0, so slot 0 asks for "Snapshot 0 Enabled". A
// name that the element does not know reads as off in elementBool.
String snapshotEnabledName(unsigned slot) { return String("Snapshot %1 Enabled").Arg(slot); }
String guideEnabledName(unsigned slot) { return String("Snapshot Guide %1 Enabled").Arg(slot); }
String snapshotColorName(unsigned slot) { return String("Snapshot %1 Color").Arg(slot); }

// Sets the colours of the linear, third-octave and critical styles alike, so the curve keeps its
// colour when the display style changes.
void setSpectrumColors(SpectrumUI& view, uint32_t color) {
  view.linearColor = view.linearPeakColor = color;
  view.thirdOctaveOutlineColor = view.thirdOctaveFillColor = view.thirdOctavePeakColor = color;
  view.criticalOutlineColor = view.criticalFillColor = view.criticalPeakColor = color;
}

// The base's sample rate, once the flags are known to be usable: checked
// before the base is made, so that a refused view leaves nothing behind
// (the base switches its meter's analysis on).
float checkedSampleRate(const SpectrumUI::Meter* meter, const SnapshotSpectrum::CaptureFlags& flags) {
  // The size test comes first so that the two index accesses stay within the vector.
  if (flags.size() < SnapshotSpectrum::kShownSnapshotSlots || !flags[0] || !flags[1])
    throw std::invalid_argument("a snapshot spectrum needs two capture flags");
  // Without a meter the view still needs a rate, and 44100 stands in.
  return meter ? meter->GetSampleRate() : 44100.0f;
}

}  // namespace

// Before C++17 a static constexpr member needs a definition outside the class once it is bound to
// a reference.
constexpr unsigned SnapshotSpectrum::kSnapshotSlots;
constexpr unsigned SnapshotSpectrum::kGuideSlots;
constexpr unsigned SnapshotSpectrum::kShownSnapshotSlots;

// The base is initialised from checkedSampleRate, so bad flags throw before anything else happens.
// Only the first two flags are kept, and extra ones are ignored. Both visibility updates are run
// once by hand at the end, since the signals report only later changes.
SnapshotSpectrum::SnapshotSpectrum(Frame* frame, Window* parent, const String& name, Meter* meterElement,
                                   DSP::ElementDispatcher* element, FreqScale* freq, MagScale* mag,
                                   CaptureFlags flags)
    : SpectrumUI(frame, parent, name, checkedSampleRate(meterElement, flags), meterElement, freq, mag),
      snapshotElement(element),
      curveFreqScale(freq),
      captureFlags(flags.begin(), flags.begin() + kShownSnapshotSlots),
      snapshotVisible(kSnapshotSlots, false),
      guideVisible(kGuideSlots, false),
      snapshotFreqs(kSnapshotSlots),
      guideFreqs(kGuideSlots),
      snapshotMags(kSnapshotSlots),
      guideMags(kGuideSlots),
      snapshotPoints(kSnapshotSlots),
      guidePoints(kGuideSlots) {
  for (const auto& flag : captureFlags) {
    flag->valueChanged.connect(this, [this](const bool&) { updateSnapshotVisibility(); });
    flag->valueChanged.connect(this, [this](const bool&) { updateGuideVisibility(); });
  }
  // Collects snapshot and guide enables in one list because every one of them is connected to both
  // updates: an enabled guide also hides snapshot slot 1. Controllers that were not found are null
  // and skipped.
  std::vector<Controller::BoolParam*> enables;
  if (snapshotElement) {
    // The element is not owned: forget it when it goes first.
    snapshotElement->GetDestroyedSignal().connect(this, [this]() { snapshotElement = nullptr; });
    for (unsigned slot = 0; slot < kShownSnapshotSlots; ++slot)
      enables.push_back(snapshotElement->GetBoolController(snapshotEnabledName(slot)));
    for (unsigned slot = 0; slot < kGuideSlots; ++slot)
      enables.push_back(snapshotElement->GetBoolController(guideEnabledName(slot)));
  }
  for (Controller::BoolParam* p : enables)
    if (p) p->valueChanged.connect(this, [this](const bool&) { updateSnapshotVisibility(); });
  for (Controller::BoolParam* p : enables)
    if (p) p->valueChanged.connect(this, [this](const bool&) { updateGuideVisibility(); });

  // Has to exist before the visibility updates and applyPaletteColors below, which pass the
  // display mode and its colour on to it. It shares the meter and both scales with this view, and
  // its rectangle is set in layoutChildren.
  secondarySpectrum = new SpectrumUI(frame, this, String("Secondary Spectrum Curve"), sampleRate, meterElement, freq, mag);
  secondarySpectrum->setDynamicLayout(LayoutCodeMadeNoGeometry);

  updateSnapshotVisibility();
  updateGuideVisibility();

  guideColors.assign(kGuideColors, kGuideColors + kGuideSlots);
  snapshotColors.assign(kSnapshotColors, kSnapshotColors + kSnapshotSlots);
  // The window's effective alpha is read once, here, and stored per slot; drawSnapshots uses the
  // stored numbers.
  guideAlphas.assign(kGuideSlots, getEffectiveAlpha());
  snapshotAlphas.assign(kSnapshotSlots, getEffectiveAlpha());

  applyPaletteColors();

  const uint32_t primary = getPaletteColor(String("PrimarySpectrumColor")).value_or(0u);
  for (unsigned slot = 0; slot < kSnapshotSlots; ++slot)
    addStyledProperty<unsigned int>(snapshotColorName(slot), Util::PropertyTypeName::Color(), primary);

  setTracksMouseEnterLeave(true);
}

SnapshotSpectrum::~SnapshotSpectrum() = default;

// ---- Visibility --------------------------------------------------------------

bool SnapshotSpectrum::elementBool(const String& name) const {
  // Once the element is gone its pointer is null, and every enable then reads as off.
  Controller::BoolParam* p = snapshotElement ? snapshotElement->GetBoolController(name) : nullptr;
  return p && p->get();
}

// No gate counts as an open one.
bool SnapshotSpectrum::gateOpen() const { return !displayGate || displayGate->get(); }

void SnapshotSpectrum::updateSnapshotVisibility() {
  // Looks at the guides' enables, not at whether they are showing, so a closed gate makes no
  // difference to this flag.
  const bool anyGuide = elementBool(guideEnabledName(0)) || elementBool(guideEnabledName(1));
  const bool gate = gateOpen();
  for (unsigned slot = 0; slot < kShownSnapshotSlots; ++slot) {
    const bool captured = captureFlags[slot]->get();
    // Slot 0 ignores the guides, while slot 1 gives way to either of them. With both snapshots and
    // guide 1 enabled, the gate open and no capture flag set, slot 0 shows and slot 1 does not. A
    // set capture flag hides its own slot only. The loop leaves slots 2 to 7 at the constructor's
    // false.
    snapshotVisible[slot] = elementBool(snapshotEnabledName(slot)) && (slot == 0 || !anyGuide) && gate && !captured;
  }
  relayoutCurves();
}

void SnapshotSpectrum::updateGuideVisibility() {
  const bool gate = gateOpen();
  // Guides depend on their enable and the gate, not on the capture flags.
  for (unsigned slot = 0; slot < kGuideSlots; ++slot) guideVisible[slot] = elementBool(guideEnabledName(slot)) && gate;
  relayoutCurves();
}

void SnapshotSpectrum::setDisplayGate(std::shared_ptr<Controller::BoolParam> gate) {
  displayGate = std::move(gate);
  if (displayGate) {
    displayGate->valueChanged.connect(this, [this](const bool&) { updateSnapshotVisibility(); });
    displayGate->valueChanged.connect(this, [this](const bool&) { updateGuideVisibility(); });
  }
  // The new gate may already be closed, or null and therefore open, so visibility is worked out at
  // once rather than at its first change.
  updateSnapshotVisibility();
  updateGuideVisibility();
}

// ---- Curves ------------------------------------------------------------------

void SnapshotSpectrum::rebuildAllCurvePoints() {
  for (unsigned slot = 0; slot < kSnapshotSlots; ++slot)
    buildCurvePoints(snapshotPoints[slot], snapshotFreqs[slot], snapshotMags[slot]);
  for (unsigned slot = 0; slot < kGuideSlots; ++slot)
    buildCurvePoints(guidePoints[slot], guideFreqs[slot], guideMags[slot]);
}

void SnapshotSpectrum::relayoutCurves() {
  rebuildAllCurvePoints();
  buildBinPixelMap();
  onDisplayModeChanged();
  if (secondarySpectrum) secondarySpectrum->onDisplayModeChanged();
}

void SnapshotSpectrum::buildCurvePoints(std::vector<Point>& out, const std::vector<float>& freqs,
                                        const std::vector<float>& mags) const {
  // Clearing first means that empty input or a missing scale leaves no points, which drawSnapshots
  // takes as nothing to draw.
  out.clear();
  const FreqScale* scale = curveFreqScale ? curveFreqScale : freqScale;
  // Uses the shorter of the two lists, so an unmatched tail is ignored. The frequencies must be in
  // ascending order: the loop stops at the first one past the range and interpolates between
  // neighbours.
  const size_t count = std::min(freqs.size(), mags.size());
  if (count == 0 || !scale) return;
  const value_range<float> range = scale->getRange();
  const float lo = range.min, hi = range.max;
  std::vector<Point> points;
  points.reserve(count);
  // Adds a point at an end of the range, interpolated linearly between entries k-1 and k, so k
  // must be at least 1. For 10 Hz at -40 and 30 Hz at -20, an edge at 20 Hz gets -30. Equal
  // frequencies take the earlier magnitude, which avoids a division by zero.
  auto boundary = [&](float edge, size_t k) {
    const float f0 = freqs[k - 1], m0 = mags[k - 1];
    const float m = freqs[k] == f0 ? m0 : m0 + (mags[k] - m0) * (edge - f0) / (freqs[k] - f0);
    const checked_value<int> x = getPixelForFreq(edge, true);
    if (x.valid()) points.push_back(Point(x.get(), getPixelForMag(m, true)));
  };
  bool first = true;
  for (size_t k = 0; k < count; ++k) {
    const float f = freqs[k];
    if (f < lo) continue;
    // A frequency equal to the upper end is handled here too; the interpolation then gives exactly
    // its own magnitude.
    if (f >= hi) {
      if (k > 0) boundary(hi, k);
      break;
    }
    // Joins the curve to the left edge once, before the first entry in range. If that is entry 0
    // there is no earlier neighbour, and the curve starts at the entry itself.
    if (first && k > 0) boundary(lo, k);
    const checked_value<int> x = getPixelForFreq(f, true);
    if (x.valid()) points.push_back(Point(x.get(), int(getExactPixelForMag(mags[k], true))));
    first = false;
  }
  // One point per run of equal columns, at the run's highest.
  for (size_t i = 0; i < points.size();) {
    Point merged = points[i];
    size_t j = i + 1;
    // Smaller y is higher on screen, so the minimum keeps the peak: (5,40), (5,32), (6,50) becomes
    // (5,32), (6,50). Only neighbours are compared, which is enough because the columns follow the
    // ascending frequencies.
    for (; j < points.size() && points[j].x == merged.x; ++j) merged.y = std::min(merged.y, points[j].y);
    out.push_back(merged);
    i = j;
  }
}

void SnapshotSpectrum::setSnapshot(unsigned slot, const std::vector<float>& freqs, const std::vector<float>& mags,
                                   uint32_t color) {
  if (slot >= kSnapshotSlots) return;
  // The property is read when the snapshot is stored; a later change to it shows with the next
  // setSnapshot for that slot.
  const checked_value<unsigned int> styled = getProperty<unsigned int>(snapshotColorName(slot));
  snapshotFreqs[slot] = freqs;
  snapshotMags[slot] = mags;
  snapshotColors[slot] = styled.valid() ? styled.get() : color;
  buildCurvePoints(snapshotPoints[slot], snapshotFreqs[slot], snapshotMags[slot]);
  // True when the base's bin maps are empty or do not cover its magnitudes, as can be the case
  // before live data has arrived. The snapshot's length then sets the base's value count and the
  // maps are rebuilt for it, provided it has at least 3 values.
  const bool noLayout =
      binPixelMap.empty() || pixelBinCount.empty() || snapshotBinPixelMap.size() < magnitudes.size();
  if (noLayout && freqs.size() >= 3) {
    valueCount = uint32_t(freqs.size());
    magnitudes.resize(valueCount);
    relayoutCurves();
  }
  invalidate();
}

void SnapshotSpectrum::setGuide(unsigned slot, const std::vector<float>& freqs, const std::vector<float>& mags) {
  if (slot >= kGuideSlots) return;
  guideFreqs[slot] = freqs;
  guideMags[slot] = mags;
  // Guides are drawn from these points alone, whereas a snapshot is drawn from its magnitudes and
  // its points only tell whether anything is in range.
  buildCurvePoints(guidePoints[slot], guideFreqs[slot], guideMags[slot]);
}

// ---- Drawing -----------------------------------------------------------------

void SnapshotSpectrum::draw(DrawContext& dc) {
  // The live spectrum goes first so that the snapshots and guides lie over it.
  SpectrumUI::draw(dc);
  drawSnapshots(dc);
}

void SnapshotSpectrum::drawSnapshots(DrawContext& dc) {
  for (unsigned slot = 0; slot < kSnapshotSlots; ++slot) {
    const std::vector<float>& mags = snapshotMags[slot];
    if (snapshotPoints[slot].empty() || !snapshotVisible[slot] || mags.size() < 3) continue;
    const uint32_t n = uint32_t(mags.size());
    // The stored alpha byte is dropped. A filled snapshot is made opaque, and a curve takes the
    // slot's alpha instead: 0xFFFFFF00 with alpha 128 is drawn as 0x80FFFF00. The widening cast
    // before the shift keeps large alphas from overflowing a signed int.
    const uint32_t rgb = snapshotColors[slot] & 0xFFFFFFu;
    if (fillSnapshots)
      drawFilledSpectrum(dc, 0, mags, n, true, OptionalColor(0xFF000000u | rgb), OptionalColor(), true);
    else
      drawSpectrum(dc, 0, mags, n, true, true, OptionalColor(uint32_t(snapshotAlphas[slot]) << 24 | rgb),
                   OptionalColor());
  }
  for (unsigned slot = 0; slot < kGuideSlots; ++slot) {
    const std::vector<Point>& points = guidePoints[slot];
    // One point makes no line; n points give n - 1 segments. Guides come after the snapshot loop
    // and so lie on top.
    if (!guideVisible[slot] || points.size() < 2) continue;
    for (size_t i = 0; i + 1 < points.size(); ++i)
      dc.drawLine(points[i], points[i + 1], guideColors[slot], true, guideAlphas[slot]);
  }
}

// ---- Window ------------------------------------------------------------------

void SnapshotSpectrum::layoutChildren() {
  SpectrumUI::layoutChildren();
  if (secondarySpectrum) secondarySpectrum->setBounds(0, 0, getWidth(), getHeight());
  // The stored points are pixels, so a new size makes them stale. They are rebuilt from the raw
  // lists after the base has done its own layout.
  rebuildAllCurvePoints();
}

void SnapshotSpectrum::applyPaletteColors() {
  // A colour missing from the palette becomes 0. Snapshot and guide colours are not touched here.
  setSpectrumColors(*this, getPaletteColor(String("PrimarySpectrumColor")).value_or(0u));
  if (secondarySpectrum)
    setSpectrumColors(*secondarySpectrum, getPaletteColor(String("SecondarySpectrumColor")).value_or(0u));
}

void SnapshotSpectrum::onPaletteChanged() { applyPaletteColors(); }

void SnapshotSpectrum::clearSpectrum() {
  // Clears the live curves of this view and of the secondary one; the stored snapshots and guides
  // are left as they are.
  SpectrumUI::clearSpectrum();
  if (!secondarySpectrum) return;
  secondarySpectrum->resetSpectrum();
  secondarySpectrum->resetPeakHold();
  secondarySpectrum->clearSpectrum();
}

Signal<Point, unsigned>& SnapshotSpectrum::getPointerMovedSignal() {
  // Made on first use and then kept for the life of the view, so a returned reference stays good
  // that long.
  if (!pointerMovedSignal) pointerMovedSignal.reset(new Signal<Point, unsigned>());
  return *pointerMovedSignal;
}

bool SnapshotSpectrum::onMouseMove(const Point& pt, unsigned modifiers) {
  // Creates the signal if nobody has asked for it yet, and true is returned whether or not anyone
  // listens.
  getPointerMovedSignal()(pt, modifiers);
  return true;
}

}  // namespace UI
