/*
 * Shows the spectra a meter delivers, as a curve or as bands. Each batch is copied into value
 * arrays, the layout is rebuilt if the value count or type changed, and a repaint is requested;
 * drawing then reads those arrays through the cached column map. Size, scale and display mode
 * changes rebuild the same layout, which also clears the held peaks because these are stored as
 * pixel rows. The view counts its use of the meter's analysers and gives it back on destruction.
 */
#include "Varnel/plugin/src/VarnelPlugin/UI/Spectrum/SpectrumView.h"

#include <algorithm>
#include <cmath>

#include "PluginCore/Plugin.h"
#include "controller/Param.h"
#include "ui/core/UIClock.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/panels/plugin-frame/DSPFrame.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"

namespace UI {
inline namespace Varnel {

namespace {

// These are edges, not centres: 11 edges bound 10 bands, and the 26 below bound 25.
const float kOctaveEdges[11] = {20.0f, 40.0f, 80.0f, 160.0f, 320.0f, 640.0f, 1280.0f, 2560.0f, 5120.0f, 10240.0f, 20480.0f};
const float kCriticalEdges[26] = {20.0f,   100.0f,  200.0f,  300.0f,  400.0f,  510.0f,  630.0f,  770.0f,  920.0f,
                                  1080.0f, 1270.0f, 1480.0f, 1720.0f, 2000.0f, 2320.0f, 2700.0f, 3150.0f, 3700.0f,
                                  4400.0f, 5300.0f, 6400.0f, 7700.0f, 9500.0f, 12000.0f, 15500.0f, 20000.0f};

// Hold times in milliseconds, indexed by the peak hold parameter. The final 0 means that peaks do
// not fall on their own, as applyPeakHold() tests for it.
const uint32_t kHoldMs[6] = {5, 250, 500, 1000, 5000, 0};

}  // namespace

TavroSpectrumUI::TavroSpectrumUI(Frame* frame, Window* parent, String name, Meter* m, FreqScale* freq, float rate,
                                 MagScale* mag)
    : Window(frame, parent, std::move(name)), meter(m), sampleRate(rate), freqScale(freq), magScale(mag) {
  // Scales passed in are borrowed; a missing one is replaced by a scale the view owns, so the rest
  // of the class never has to test these pointers.
  if (!freqScale) {
    ownedFreqScale.reset(new FreqScale(String("Freq Scale"), false));
    ownedFreqScale->laneCount = 1;
    ownedFreqScale->setLimits(value_range<float>(20.0f, 20000.0f));
    ownedFreqScale->setRange(value_range<float>(20.0f, 20000.0f), true);
    ownedFreqScale->setScaleType(FreqScaleType::Log);
    freqScale = ownedFreqScale.get();
  }
  if (!magScale) {
    ownedMagScale.reset(new MagScale(String("Mag Scale")));
    ownedMagScale->setRange(value_range<float>(-120.0f, 0.0f), true, false);
    magScale = ownedMagScale.get();
  }
  const uint32_t primary = getPaletteColor(String("PrimarySpectrumColor")).value_or(0);
  const uint32_t fill = getPaletteColor(String("PrimarySpectrumFillColor")).value_or(0);
  curveColor = primary;
  curvePeakColor = primary;
  // Two sets of three colours for drawBands(): third-octave bands use the first set, the other
  // band layouts the second.
  const uint32_t bands[6] = {primary, fill, primary, primary, fill, primary};
  std::copy(bands, bands + 6, bandColors);
  setDynamicLayout(LayoutCodeMadeNoGeometry);
  primaryValues.assign(kMaxValues, 0.0f);
  secondaryValues.assign(kMaxValues, 0.0f);
  maximumValues.assign(kMaxValues, 0.0f);
  valueCount = 0;
  // A width above zero is needed here, since rebuildLayout(true) below returns at width 0 before
  // it registers any analyser.
  setBounds(getRect().left, getRect().top, 200, 75);
  if (meter) {
    typeParam_ = meter->GetEnumController(String("Spectrum Type"));
    displayModeParam_ = meter->GetEnumController(String("Spectrum Display Mode"));
    holdTimeParam_ = meter->GetEnumController(String("Spectrum Peak Hold Time"));
    fillParam_ = meter->GetBoolController(String("Spectrum Fill"));
    showPeakHoldParam_ = meter->GetBoolController(String("Spectrum Show Peak Hold"));
    selectPrimary(kMid);
    meter->StartDelivery();
    meter->resultSignal.connect(this, [this](Meter* from, const std::vector<Result*>& batch) {
      onSpectrumResults(from, batch);
    });
    // The analysers follow the display mode, so that the stereo modes have
    // their second spectrum from the start and as soon as they are chosen.
    if (displayModeParam_) displayModeParam_->valueChanged.connect(this, [this](const unsigned&) { refreshAnalysers(); });
    rebuildLayout(true);
  }
  onPaletteChanged();
}

TavroSpectrumUI::~TavroSpectrumUI() {
  if (!meter) return;
  meter->StopDelivery();
  // Nobody else counts this view's uses of the analysers.
  if (primarySelected) meter->RemoveAnalyserUser(primaryAnalyser);
  if (secondAnalyserAdded) meter->RemoveAnalyserUser(kSide);
  if (fourthAnalyserAdded) meter->RemoveAnalyserUser(kRight);
}

// Keeps exactly one counted use for the primary analyser. Selecting the same one again returns
// early, so repeated layout rebuilds do not add to the count. Callers make sure that the meter
// exists.
void TavroSpectrumUI::selectPrimary(uint32_t analyser) {
  if (primarySelected && primaryAnalyser == analyser) return;
  if (primarySelected) meter->RemoveAnalyserUser(primaryAnalyser);
  primaryAnalyser = analyser;
  primarySelected = true;
  meter->AddAnalyserUser(analyser);
}

uint32_t TavroSpectrumUI::displayMode() const { return displayModeParam_ ? displayModeParam_->get() : 0; }
bool TavroSpectrumUI::showPeakHold() const { return showPeakHoldParam_ && showPeakHoldParam_->get(); }

// While the plug-in is not processing, two batches are taken and later ones refused: the counter
// goes 0, 1, 2 and stays there. Processing resets it to 0. Without a plug-in frame every batch is
// accepted.
bool TavroSpectrumUI::takeWhileIdle() {
  DSPFrame* dspFrame = dynamic_cast<DSPFrame*>(getFrame());
  if (!dspFrame || !dspFrame->plugin) return true;
  Plugin* plugin = dspFrame->plugin;
  if (!plugin->IsProcessing()) {
    if (idleBatches == 2) return false;
    idleBatches = idleBatches == 0 ? 1 : 2;
  }
  if (idleBatches != 0 && plugin->IsProcessing()) idleBatches = 0;
  return true;
}

void TavroSpectrumUI::onSpectrumResults(Meter*, const std::vector<Result*>& batch) {
  if (!primarySelected || batch.empty() || !meter) return;
  if (meter->IsSingleAnalyser() && primaryAnalyser != kMid) return;
  // Only the newest record of the batch is shown; earlier ones would be overwritten before the
  // next paint.
  const Result* record = batch.back();
  if (!record || record->fftSize < 0) return;
  // A real FFT of size 4096 has 2049 distinct values. Negative sizes are turned away above, before
  // the cast could make them huge.
  const size_t count = size_t(record->fftSize / 2) + 1;
  // Larger than any FFT size: taking it would grow the arrays.
  if (count > kMaxValues) return;
  const int32_t recordCount = record->count;
  const uint32_t type = typeParam_ ? typeParam_->get() : 0;
  // Asked after the checks above, so a batch they reject does not use up one of the two idle
  // takes.
  if (!takeWhileIdle()) return;

  primaryValues.resize(count, 0.0f);
  secondaryValues.resize(count, 0.0f);
  if (primaryAnalyser < Ormelin::DSP::Meter::SpectrumMeter::kAnalysers) {
    const std::vector<float>& source = record->spectra[primaryAnalyser];
    if (source.size() < count) return;
    std::copy(source.begin(), source.begin() + count, primaryValues.begin());
  }
  const uint32_t mode = displayMode();
  if (mode == kHybridStereoWidth) {
    const std::vector<float>& side = record->spectra[kSide];
    if (side.size() < count) return;
    std::copy(side.begin(), side.begin() + count, secondaryValues.begin());
  } else if (mode == kStereoMaximum) {
    const std::vector<float>& right = record->spectra[kRight];
    if (right.size() < count) return;
    std::copy(right.begin(), right.begin() + count, secondaryValues.begin());
    for (size_t i = 0; i < count; ++i) maximumValues[i] = std::max(secondaryValues[i], primaryValues[i]);
  }
  // Rebuilding clears the held peaks, so it happens only when the number of values or the layout
  // type really differs. A count of zero or less keeps the old layout.
  if (recordCount > 0 && (uint32_t(recordCount) != valueCount || type != layoutType)) {
    valueCount = uint32_t(recordCount);
    layoutType = type;
    rebuildLayout(false);
  }
  invalidate();
}

// Optionally matches the analyser uses to the display mode, then recomputes the map and restarts
// the peaks. The added flags make each analyser count once however often this runs.
void TavroSpectrumUI::rebuildLayout(bool updateAnalysers) {
  const int w = getWidth(), h = getHeight();
  if (w <= 0) return;
  if (updateAnalysers && meter) {
    const uint32_t mode = displayMode();
    if (mode == kHybridStereoWidth) {
      selectPrimary(kMid);
      if (!secondAnalyserAdded) {
        meter->AddAnalyserUser(kSide);
        secondAnalyserAdded = true;
      }
    } else if (mode == kStereoMaximum) {
      if (!meter->IsSingleAnalyser()) selectPrimary(kLeft);
      if (!fourthAnalyserAdded) {
        meter->AddAnalyserUser(kRight);
        fourthAnalyserAdded = true;
      }
    } else {
      if (secondAnalyserAdded) {
        secondAnalyserAdded = false;
        meter->RemoveAnalyserUser(kSide);
      } else if (fourthAnalyserAdded) {
        fourthAnalyserAdded = false;
        meter->RemoveAnalyserUser(kRight);
      }
      // The single-curve modes show the mid spectrum, also after
      // "Stereo Maximum" made the first channel primary.
      selectPrimary(kMid);
    }
  }
  // No result has arrived yet, so there is nothing to map; the analysers above are registered all
  // the same.
  if (valueCount == 0) return;
  buildColumnMap();
  // Twice the height lies below the bottom row, so the first value replaces it at once: at height
  // 100 a row of 40 beats the stored 200.
  heldRows.assign(size_t(w) + kColumnSlack, 2 * h);
  startHeldRow = endHeldRow = 2 * h;
  lastDrawTime = 0;
  holdTimes.assign(heldRows.size(), 0);
}

void TavroSpectrumUI::refreshAnalysers() {
  rebuildLayout(true);
  invalidate();
}

void TavroSpectrumUI::onScaleChanged() {
  rebuildLayout(false);
  invalidate();
}

void TavroSpectrumUI::resetPeakHold() {
  std::fill(heldRows.begin(), heldRows.end(), getHeight());
  std::fill(holdTimes.begin(), holdTimes.end(), 0u);
  startHoldTime = endHoldTime = 0;
}

void TavroSpectrumUI::resetPeakHoldAndAveraging() {
  resetPeakHold();
  if (meter) meter->ResetAveraging();
}

// columnMap has two meanings. In the linear layout it holds one column per value; in the band
// layouts it holds the column of each band edge.
void TavroSpectrumUI::buildColumnMap() {
  const int w = getWidth();
  if (w <= 0) return;
  columnMap.assign(valueCount, 0);
  columnCounts.assign(size_t(w) + kColumnSlack, 0);
  if (layoutType == Meter::kLinear) {
    const value_range<float> range = freqScale->getRange();
    bool above = false;
    for (uint32_t i = 0; i < valueCount; ++i) {
      const float f = sampleRate * 0.5f * (float(i) / float(valueCount));
      int32_t entry = -1;
      if (f < range.min) {
        entry = -1;
      } else if (f >= range.max) {
        // The first value at or above the range maps to column w, so the curve can leave through
        // the right edge. Later ones get a column beyond the slack, which ends the walk in
        // buildCurve().
        entry = above ? w + kColumnSlack + 1 : w;
        above = true;
      } else {
        const checked_value<int> px = freqScale->getPixelForFreq(0, true, f);
        if (px.valid() && px.get() >= 0 && px.get() < w) {
          entry = px.get();
          // Only columns 0 to w - 1 are counted. Column w keeps count 0 and is therefore treated
          // as sparse.
          ++columnCounts[size_t(entry)];
        }
      }
      columnMap[i] = entry;
    }
    return;
  }
  size_t n = 26;
  if (layoutType == Meter::kThirdOctave) n = 32;
  else if (layoutType == Meter::kOctave) n = 11;
  columnMap.assign(n, 0);
  for (size_t k = 0; k < n; ++k) {
    float edge = 0.0f;
    // Three steps double the frequency: k = 0 is 20 Hz and k = 3 is 40 Hz.
    if (layoutType == Meter::kThirdOctave) edge = 20.0f * std::pow(2.0f, float(k) / 3.0f);
    else if (layoutType == Meter::kOctave) edge = kOctaveEdges[k];
    else edge = kCriticalEdges[k];
    columnMap[k] = freqScale->getPixelForFreq(0, true, edge).value_or(0);
  }
}

// Rows grow downward, so a smaller row is louder and replaces the held one. Otherwise time
// accumulates, and once it exceeds the limit the peak sinks one row per call. With 250 ms and
// draws 16 ms apart, sixteen quieter draws reach 256 ms and the seventeenth moves it.
void TavroSpectrumUI::applyPeakHold(int32_t& held, uint32_t& holdTime, float row, uint32_t elapsedMs) const {
  if (float(held) >= row) {
    // Rows far outside the view still fit; NaN counts as the bottom.
    held = std::isnan(row) ? held : int32_t(std::max(-1.0e9f, std::min(1.0e9f, row)));
    holdTime = 0;
  } else if (peakHoldMs != 0 && holdTime > peakHoldMs) {
    held += 1;
  } else {
    holdTime += elapsedMs;
  }
}

void TavroSpectrumUI::draw(DrawContext& dc) {
  drawSpectrum(dc);
  Window::draw(dc);
}

void TavroSpectrumUI::drawSpectrum(DrawContext& dc) {
  const int h = getHeight();
  if (meter && holdTimeParam_) {
    // The cap keeps the index inside the six-entry table.
    const uint32_t ms = kHoldMs[std::min(5u, holdTimeParam_->get())];
    if (ms != peakHoldMs) {
      peakHoldMs = ms;
      std::fill(heldRows.begin(), heldRows.end(), h);
      std::fill(holdTimes.begin(), holdTimes.end(), 0u);
      startHoldTime = endHoldTime = 0;
    }
  }
  const uint32_t now = getUITimeMs();
  // If the clock reads less than at the last draw, the step counts as 0; the unsigned difference
  // would otherwise be enormous and expire the holds.
  const uint32_t elapsed = now >= lastDrawTime ? now - lastDrawTime : 0;
  lastDrawTime = now;
  if (columnMap.empty()) return;
  if (layoutType != Meter::kLinear) {
    drawBands(dc, elapsed, layoutType == Meter::kThirdOctave ? bandColors : bandColors + 3);
    return;
  }
  AGGInlineRenderer renderer(String("MiniSpectrum Bands Curve"), &dc);
  const uint32_t mode = displayMode();
  // The stereo-width display returns before the fill switch is read, so that switch has no effect
  // on it.
  if (mode == kHybridStereoWidth) {
    drawHybridStereoWidth(dc, renderer, elapsed);
    return;
  }
  const std::vector<float>& values = mode == kStereoMaximum ? maximumValues : primaryValues;
  if (fillParam_ && fillParam_->get()) drawFilledCurve(dc, renderer, elapsed, values);
  else drawLineCurve(dc, renderer, elapsed, values);
}

// Draws one bar per pair of neighbouring edges in columnMap and advances its held peak. It returns
// without drawing if the hold arrays, sized from the view's width, are shorter than the edge list.
void TavroSpectrumUI::drawBands(DrawContext& dc, uint32_t elapsedMs, const uint32_t* colors) {
  if (columnMap.empty() || columnCounts.empty() || heldRows.size() < columnMap.size() ||
      holdTimes.size() < columnMap.size())
    return;
  const int w = getWidth(), h = getHeight();
  const bool show = showPeakHold();
  const size_t bands = std::min(columnMap.size() - 1, primaryValues.size());
  for (size_t b = 0; b < bands; ++b) {
    const float v = primaryValues[b];
    // Values up to 1e-7, and NaN, are taken as -120 dB, which keeps zero out of the logarithm.
    const double level = v > 1e-7f ? 20.0 * std::log10(double(v)) : -120.0;
    const int row = int(std::lround(magScale->getPixelForMag(true, level)));
    applyPeakHold(heldRows[b], holdTimes[b], float(row), elapsedMs);
    const int x0 = columnMap[b];
    // Skipping comes after the peak update, so bands off the right side still age their peaks.
    if (x0 >= w - 1) continue;
    // A bar ends one column before the next begins: edges at 10 and 20 fill columns 10 to 19.
    const int x1 = std::min(columnMap[b + 1] - 1, w - 1);
    // The peak area covers only the gap above the bar: held row 30 over row 50 fills rows 30 to
    // 49.
    if (show && heldRows[b] < row)
      dc.fillRect(Rect(x0, x1, heldRows[b], row - 1), 1, colors[2], uint8_t(uint32_t(activeAlpha * 0.125)));
    dc.fillRect(Rect(x0, x1, row, h), 1, colors[1], uint8_t(std::min(backgroundAlpha, 255u)));
    dc.fillRect(Rect(x0, x1, row, h), 0, colors[0], uint8_t(std::min(activeAlpha, 255u)));
  }
}

void TavroSpectrumUI::layoutChildren() {
  const int w = getWidth(), h = getHeight();
  if (w <= 0 || h <= 0) return;
  // The scales need the new lengths before the rebuild, which asks the frequency scale for pixel
  // columns. An empty view leaves lengths and layout as they were.
  freqScale->setLength(w);
  magScale->setLength(h);
  rebuildLayout(false);
}

void TavroSpectrumUI::onPaletteChanged() {
  // A missing palette entry gives alpha 0, which makes the parts drawn with it fully transparent.
  activeAlpha = getPaletteAlpha(String("SpectrumActiveAlpha")).value_or(0);
  backgroundAlpha = getPaletteAlpha(String("SpectrumBackgroundAlpha")).value_or(0);
}

bool TavroSpectrumUI::onMouseMove(const Point& pt, unsigned modifiers) {
  mouseMoveSignal(pt, modifiers);
  // The move is reported but not consumed; listeners such as the readout only observe it.
  return false;
}

}  // namespace Varnel
}  // namespace UI
