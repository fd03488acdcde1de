/*
 * Turns a stream of scalar results into a scrolling polyline. Batches arrive through onResults,
 * which stamps each value with a running sample position and stores it in the history. trimHistory
 * then shifts the positions back so that the write position does not exceed the time scale's
 * length, and moves the waveform child along. draw rebuilds the pixel points from the history
 * through the time and magnitude scales before painting them. Positions are in samples, so a
 * change of latency discards the history and starts over.
 */
#include "ui/views/analysis/MultiTrace.h"

#include <algorithm>
#include <cmath>

#include "TsBase/Util/PropertyTypes.h"
#include "dsp/element/ElementImpl.h"
#include "ui/graphics/AGGInlineRenderer.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/analysis/WaveformView.h"
#include "ui/views/audio-canvas/AudioCanvas.h"
#include "ui/views/audio-canvas/MagRuler.h"
#include "ui/views/audio-canvas/TimeScale.h"

namespace UI {

namespace {
// These strings are the keys under which the constructor registers the properties and later code
// reads them back, so both sides must go through the constants.
const char* const kDrawCenterLine = "Draw Center Line";
const char* const kCenterLineColor = "Center Line Color";
const char* const kVisibleMin = "Default Visible Mag Range Min (dB)";
const char* const kVisibleMax = "Default Visible Mag Range Max (dB)";
const char* const kTotalMin = "Total Mag Range Min (dB)";
const char* const kTotalMax = "Total Mag Range Max (dB)";
const char* const kTraceThickness = "Trace Thickness";
const char* const kPrimaryColor = "Primary Trace Color";
const char* const kSecondaryColor = "Secondary Trace Color";
const char* const kSplitColor = "Split Color Horizontally";

// Batches between two trims while the view is not showing.
const uint32_t kHiddenTrimInterval = 101;
// A wider step between two points falls to the rest level.
const float kGapPixels = 10.0f;
}  // namespace

// The base is told to keep no results because the view has its own history. The four empty hooks
// make it install its defaults, which lead to the virtual onResults below.
MultiTrace::MultiTrace(Frame* frame, Window* parent, String name, DSP::ElementImpl* meteredElement,
                       DSP::Meter::MeterResultDelegate<Result>* traceDelegate,
                       DSP::Meter::MeterResultDelegate<MinMaxResult>* minMaxDelegate, bool align)
    : Window(frame, parent, name),
      MeterUI<Result>(this, traceDelegate, KeepNone, String("Trace Result Stream"), Hook(), Hook(), Hook(), Hook()),
      alignWaveform(align),
      element(meteredElement) {
  sampleRate = static_cast<float>(minMaxDelegate->GetHolder()->GetSampleRate());
  setDynamicLayout(LayoutFactoryMade);

  // Created before the time scale, whose length is computed from this view's historySeconds.
  waveformView = new WaveformView(frame, this, String("%1 Waveform View").Arg(name), minMaxDelegate,
                                  static_cast<unsigned int>(sampleRate), 0, false);

  addStyledProperty<bool>(String(kDrawCenterLine), Util::PropertyTypeName::Bool(), true);
  getPropertyChangedSignal(String(kDrawCenterLine)).connect(this, [this]() {
    drawCenterLine = getProperty<bool>(String(kDrawCenterLine)).value_or(false);
    invalidate();
  });
  addStyledProperty<unsigned int>(String(kCenterLineColor), Util::PropertyTypeName::Color(), 0x0052585Du);
  getPropertyChangedSignal(String(kCenterLineColor)).connect(this, [this]() {
    centerLineColor = getProperty<unsigned int>(String(kCenterLineColor));
    invalidate();
  });

  // At 48000 Hz and 5 seconds the length is 240000 and the inclusive range 0 to 239999. A length
  // of zero gets the empty range 1 to 0, because length - 1 would wrap around in unsigned
  // arithmetic.
  const uint64_t length = static_cast<uint64_t>(sampleRate * waveformView->historySeconds);
  timeScale = std::make_shared<TimeScale>(String("%1 TimeScale").Arg(name), 0, 0, true);
  timeScale->setLength(length);
  timeScale->setViewRange(length ? TimeScale::SampleRange(0, length - 1) : TimeScale::SampleRange(1, 0), false);
  magScale = std::make_shared<MagScale>(String("%1 Mag Scale").Arg(name));

  // All four properties share one handler, since whether one limit is acceptable depends on the
  // other three.
  const std::pair<const char*, float> ranges[] = {
      {kVisibleMin, -20.0f}, {kVisibleMax, 0.3f}, {kTotalMin, -40.0f}, {kTotalMax, 0.3f}};
  for (const auto& range : ranges) {
    addStyledProperty<float>(String(range.first), Util::PropertyTypeName::Float(), range.second);
    getPropertyChangedSignal(String(range.first)).connect(this, [this]() { applyMagRanges(); });
  }
  applyMagRanges();

  // Has no change handler: draw reads the value at every paint.
  addStyledProperty<float>(String(kTraceThickness), Util::PropertyTypeName::Float(), 1.5f);

  // The ruler receives raw pointers to the canvas and the magnitude scale, so both must exist
  // before it.
  audioCanvas = std::make_shared<AudioCanvas>(sampleRate);
  magRuler = std::make_shared<MagRuler>(audioCanvas.get(), frame, this, String("%1 MagRuler").Arg(name), magScale.get(),
                                        false, 23, false, false, true, false, checked_value<unsigned int>(),
                                        checked_value<unsigned int>(0xFFFFFFFFu), false);
  magRuler->setDynamicLayout(LayoutFactoryMade);

  const unsigned int ownColor = getColor();
  addStyledProperty<unsigned int>(String(kPrimaryColor), Util::PropertyTypeName::Color(), ownColor);
  getPropertyChangedSignal(String(kPrimaryColor)).connect(this, [this]() {
    primaryColor = getProperty<unsigned int>(String(kPrimaryColor));
  });
  addStyledProperty<unsigned int>(String(kSecondaryColor), Util::PropertyTypeName::Color(), ownColor);
  getPropertyChangedSignal(String(kSecondaryColor)).connect(this, [this]() {
    secondaryColor = getProperty<unsigned int>(String(kSecondaryColor));
  });
  addStyledProperty<bool>(String(kSplitColor), Util::PropertyTypeName::Bool(), false);
  getPropertyChangedSignal(String(kSplitColor)).connect(this, [this]() {
    splitColorHorizontally = getProperty<bool>(String(kSplitColor)).value_or(false);
  });
}

// Left to the members' own destruction, which runs in reverse order of declaration, audioCanvas
// would be released before magRuler; hence the explicit resets.
MultiTrace::~MultiTrace() {
  // The ruler draws on the canvas and the scale: it goes first, taking itself
  // out of the children.
  magRuler.reset();
  audioCanvas.reset();
  magScale.reset();
  timeScale.reset();
}

// The range is read back from the waveform view, so that view must have the new rate first. Both
// ends of the range are inclusive, hence the + 1, and an inverted range counts as length 0.
void MultiTrace::setSampleRate(float rate) {
  waveformView->setSampleRate(rate);
  const TimeScale::SampleRange view = waveformView->getTimeScale().view;
  const uint64_t length = view.max < view.min ? 0u : static_cast<uint64_t>(view.max - view.min + 1);
  timeScale->setLength(length);
  timeScale->setViewRange(view, true);
  sampleRate = rate;
  audioCanvas->setSampleRate(rate);
  invalidate();
}

// Signed, so that positions can be subtracted from it and drop below zero.
int64_t MultiTrace::scaleLength() const { return static_cast<int64_t>(timeScale->length); }

// The negated comparisons reject NaN as well as empty or inverted ranges. The total range takes
// effect even when the visible one is refused: with a total of -40 to 0.3, a visible minimum of
// -50 leaves the previous visible range in place.
void MultiTrace::applyMagRanges() {
  auto read = [this](const char* name) { return getProperty<float>(String(name)).value_or(0.0f); };
  const float totalMin = read(kTotalMin), totalMax = read(kTotalMax);
  if (!(totalMax > totalMin)) return;
  magScale->setParamRange(value_range<float>(totalMin, totalMax));
  const float visibleMin = read(kVisibleMin), visibleMax = read(kVisibleMax);
  if (!(visibleMax > visibleMin)) return;
  auto inside = [&](float v) { return totalMin <= v && v <= totalMax; };
  if (!inside(visibleMin) || !inside(visibleMax)) return;
  magScale->setDefaults(value_range<float>(visibleMin, visibleMax));
  magScale->setRange(value_range<float>(visibleMin, visibleMax), false, true);
}

void MultiTrace::reset(bool clearWaveform) {
  history.clear();
  traceX.clear();
  traceY.clear();
  // With a length of 240000 and a latency of 1000 writing restarts at 239000, so the first 1000
  // samples counted cause no trim.
  writePosition = scaleLength() - latency;
  if (clearWaveform) waveformView->clear();
  invalidate();
}

void MultiTrace::setMagScaleType(MagScaleType type) {
  magScale->setScaleType(type);
  magRuler->setUnitText(type == MagScaleType::Linear ? String() : String("dB"));
}

// Writes to the scale only and leaves the properties alone, so a later change of a range property
// that passes the checks in applyMagRanges replaces this range.
void MultiTrace::setMagRange(const value_range<float>& range) {
  magScale->setParamRange(range);
  magScale->setDefaults(range);
  magScale->setRange(range, false, true);
}

// Turning the meter off stops the trace from being drawn, but onResults goes on filling the
// history. It also overrides the last setWaveformVisible call.
void MultiTrace::setMeterEnabled(bool on) {
  meterEnabled = on;
  if (on)
    waveformView->show();
  else
    waveformView->hide();
}

void MultiTrace::setWaveformVisible(bool on) {
  if (on)
    waveformView->show();
  else
    waveformView->hide();
}

void MultiTrace::setRulerVisible(bool on) {
  if (on)
    magRuler->show();
  else
    magRuler->hide();
}

// Lasts only while it agrees with the element: the next batch compares the two, and on a
// difference takes the element's value and resets again.
void MultiTrace::setLatency(int samples) {
  latency = samples;
  reset(true);
}

void MultiTrace::onResults(const std::vector<Result*>& results, checked_value<unsigned int> /*index*/) {
  // Checked before the batch is stored, because a reset afterwards would throw the new values
  // away.
  const int32_t current = static_cast<int32_t>(element->GetLatency(DSP::kUIThread));
  if (current != latency) {
    latency = current;
    reset(true);
  }
  ++batchCount;
  for (const Result* r : results) {
    writePosition += r->count;
    history.push_back(HistoryEntry{writePosition, r->value});
  }
  // While hidden, batches 1 to 100 only accumulate and the 101st trims, which bounds the history
  // without work on each delivery. While showing, every batch trims and repaints.
  if (!isShowing() && batchCount < kHiddenTrimInterval) return;
  batchCount = 0;
  trimHistory();
  invalidate();
  waveformView->invalidate();
}

void MultiTrace::trimHistory() {
  const int64_t length = scaleLength();
  if (writePosition <= length) return;
  const int64_t d = writePosition - length;
  writePosition = length;
  size_t lastNegative = 0;
  bool found = false;
  for (size_t i = 0; i < history.size(); ++i) {
    history[i].endPosition -= d;
    if (history[i].endPosition < 0) {
      lastNegative = i;
      found = true;
    }
  }
  // The last entry left of the view stays as the starting point of the line. End positions of
  // -100, -50 and 100 after the shift give lastNegative 1, so only the first is erased.
  if (found) history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(lastNegative));
  // Aligned, the waveform gets an absolute position; otherwise it moves by the same distance as
  // the entries.
  if (alignWaveform)
    waveformView->setPosition(writePosition + latency);
  else
    waveformView->scrollBy(static_cast<uint32_t>(d));
}

void MultiTrace::rebuildTrace() {
  traceX.clear();
  traceY.clear();
  const float w = static_cast<float>(getWidth());
  const bool linear = magScale->scaleType == MagScaleType::Linear;
  // Already a y pixel and not a level, so it goes into the points unconverted.
  const float rest = linear ? 0.0f : static_cast<float>(magScale->getPixelForMag(false, 0.0));
  auto add = [this](float x, float y) {
    traceX.push_back(x);
    traceY.push_back(y);
  };
  // Nothing reaches into the view: a flat line of two points, the minimum draw accepts.
  if (history.empty() || history.back().endPosition <= 0) {
    add(0.5f, rest);
    add(w + 0.5f, rest);
    return;
  }
  // Starts just outside the left edge and gives the first pass of the loop a previous point to
  // measure its gap from.
  add(-1.0f, static_cast<float>(magScale->getPixelForMag(true, 0.0)));
  const int64_t length = scaleLength();
  for (const HistoryEntry& e : history) {
    // The position counts also outside the view: the entry kept in front
    // of it enters from the left edge.
    const float x = static_cast<float>(
        timeScale->getExactPixelForSample(false, static_cast<double>(length - e.endPosition)).get());
    float m = e.value;
    // The factor is 20 / ln(10), so 0.5 becomes about -6.02 dB. The floor of -400 dB is what 1e-20
    // itself converts to, and it keeps zero and negative values away from the logarithm.
    if (!linear) m = e.value < 1e-20f ? -400.0f : 8.685889f * std::log(e.value);
    const float y = static_cast<float>(magScale->getPixelForMag(false, m));
    const float px = traceX.back();
    // With the previous point at 20 and x at 40, the line drops to rest at 21, stays there until
    // 38 and reaches the new value at 39. A distance of exactly 10 is still joined directly.
    if (x - px > kGapPixels) {
      add(px + 1.0f, rest);
      add(x - 2.0f, rest);
    }
    add(x - 1.0f, y);
  }
  // Holds the newest value up to the right edge.
  add(w + 0.5f, traceY.back());
}

void MultiTrace::draw(DrawContext& dc) {
  Window::draw(dc);
  rebuildTrace();
  AGGInlineRenderer renderer(String("MultiTrace renderer"), &dc);
  const float thickness = getProperty<float>(String(kTraceThickness)).value_or(1.5f);
  const unsigned int count = static_cast<unsigned int>(traceX.size());
  if (meterEnabled && traceX.size() >= 2 && traceY.size() >= 2) {
    const unsigned int upper = primaryColor.valid() ? primaryColor.get() : getColor();
    if (!splitColorHorizontally) {
      renderer.drawPolyline(traceX.data(), traceY.data(), count, upper, thickness, 1.0f);
    } else {
      const unsigned int lower = secondaryColor.valid() ? secondaryColor.get() : getColor();
      const Rect saved = dc.getClip();
      const Point at = dc.getOrigin();
      const int w = getWidth();
      // The band limits are inclusive: for a height of 100 at y 10, the upper band covers rows 10
      // to 59 and the lower one 60 to 109.
      const float half = static_cast<float>(getHeight()) * 0.5f;
      const int rows = static_cast<int>(half);
      const int lowerTop = static_cast<int>(static_cast<float>(at.y) + half);
      // Each band stays inside the area being painted.
      dc.setClip(Rect::intersect(saved, Rect(at.x, at.x + w - 1, at.y, at.y + rows - 1)));
      // The whole polyline is drawn once per band and the clip selects the visible half, so no
      // segment has to be split at the middle. The alpha byte is forced to opaque here, unlike in
      // the single-colour case.
      renderer.drawPolyline(traceX.data(), traceY.data(), count, upper | 0xFF000000u, thickness, 1.0f);
      dc.setClip(Rect::intersect(saved, Rect(at.x, at.x + w - 1, lowerTop, lowerTop + rows - 1)));
      renderer.drawPolyline(traceX.data(), traceY.data(), count, lower | 0xFF000000u, thickness, 1.0f);
      // Restored before the centre line, which would otherwise be confined to the lower band.
      dc.setClip(saved);
    }
  }
  if (drawCenterLine) {
    // The line starts right of the ruler: across it, it would cross the
    // label of the middle level.
    const int c = getHeight() / 2;
    const int from = magRuler->isVisible() ? std::max(magRuler->getRect().right + 1, 0) : 0;
    if (from < getWidth()) dc.drawLine(Point(from, c), Point(getWidth(), c), centerLineColor.value_or(0u), false, 150);
  }
}

// Both scales must follow the window size, since rebuildTrace gets its pixels from them. The ruler
// keeps its own width and only takes the height.
void MultiTrace::layoutChildren() {
  rebuildTrace();
  const int w = getWidth(), h = getHeight();
  waveformView->setBounds(0, 0, w, h);
  timeScale->setPixelLength(w);
  magScale->setLength(h);
  magRuler->setBounds(0, 0, magRuler->getWidth(), h);
  invalidate();
}

}  // namespace UI
