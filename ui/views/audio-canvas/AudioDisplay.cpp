/*
 * Shows the bitmap that a calculator paints and keeps that calculator in step with the display's
 * scales. setSource and setCalculator hand a calculator to the updater, which returns the bitmap;
 * the display holds it only weakly and locks it for each use. Scale signals send a fresh
 * AudioScaleInfo to the updater. Progress is polled: a timer runs updateProgress, which reads the
 * calculator's counters, invalidates newly finished columns and emits finished. Calls that need
 * the updater do nothing while it or the calculator is absent.
 */
#include "ui/views/audio-canvas/AudioDisplay.h"

#include <algorithm>
#include <cmath>

#include "ui/core/Frame.h"
#include "ui/graphics/DrawContext.h"
#include "ui/views/audio-canvas/AmpScale.h"
#include "ui/views/audio-canvas/AudioUpdater.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/TimeScale.h"
#include "ui/widgets/Text.h"

namespace UI {

namespace {

// Compares widths and lower ends, with an inverted range counting as width 0.
bool sameRange(const value_range<float>& a, const value_range<float>& b) {
  const float wa = a.max < a.min ? 0 : a.max - a.min, wb = b.max < b.min ? 0 : b.max - b.min;
  return wa == wb && std::min(a.min, a.max) == std::min(b.min, b.max);
}

}  // namespace

AudioDisplay::AudioDisplay(AudioCanvas* canvas, Frame* frame, Window* parent, String name, AudioUpdater* updater,
                           bool progressText, TimeScale* timeScale, AmpScale* ampScale, FreqScale* freqScale,
                           MagScale* magScale, bool removeOnClear)
    : Window(frame, parent, name),
      AudioCanvasWindow(canvas),
      m_pUpdater(updater),
      m_pTimeScale(timeScale),
      m_pAmpScale(ampScale),
      m_pFreqScale(freqScale),
      m_pMagScale(magScale),
      m_bRemoveOnClear(removeOnClear) {
  if (progressText) {
    m_pProgressText = new Text(frame, this, String("AudioDisplay %1 Progress Text").Arg(name), "", {},
                               LayoutCodeMadeNoGeometry, {}, {}, {}, true);
    m_pProgressText->setProperty<unsigned int>("Color", 0xFFFFFFFFu);
    m_pProgressShadow = new Text(frame, this, String("AudioDisplay %1 Progress Text Shadow").Arg(name), "", {},
                                 LayoutCodeMadeNoGeometry, {}, {}, {}, true);
    m_pProgressShadow->setProperty<unsigned int>("Color", 0x80000000u);
    // The shadow was created after the text, so the text is raised to lie on top of it.
    m_pProgressText->raise();
  }
  // Each scale is optional. Whichever exist lead to the same handler, which sends the complete
  // scale state rather than the one change.
  if (m_pTimeScale) m_pTimeScale->viewChanged.connect(this, [this] { onScaleChanged(); });
  if (m_pAmpScale) m_pAmpScale->changed.connect(this, [this] { onScaleChanged(); });
  if (m_pFreqScale) m_pFreqScale->changed.connect(this, [this] { onScaleChanged(); });
  if (m_pMagScale) m_pMagScale->changed.connect(this, [this] { onScaleChanged(); });
  // The timer drives updateProgress. Without a frame there is none, and progress is then picked up
  // only by the calls that update it themselves.
  if (frame) m_uTimer = frame->addTimer(this, 100, false);
}

AudioDisplay::~AudioDisplay() {
  // Whatever remove on clear says: the updater must not keep a calculator
  // whose source reads a clip that may go with this display's owner.
  if (m_spCalculator && m_pUpdater) m_pUpdater->removeCalculator(m_spCalculator.get());
  // With remove on clear set, this asks the updater to remove the same calculator a second time.
  // It can also emit finished with a null bitmap, so listeners may be called during destruction.
  clearSource();
  if (getFrame() && m_uTimer && getFrame()->hasTimer(m_uTimer)) getFrame()->removeTimer(m_uTimer);
}

AudioScaleInfo AudioDisplay::makeScaleInfo() const {
  AudioScaleInfo info;
  // The amplitude scale decides the lanes first, then the frequency scale, then 1. getLaneCount
  // uses the same order and has to agree, or separators would not match the calculated lanes.
  info.lanes = m_pAmpScale ? m_pAmpScale->laneCount : m_pFreqScale ? static_cast<int32_t>(m_pFreqScale->laneCount) : 1;
  if (m_pTimeScale) {
    info.length = m_pTimeScale->length;
    info.view = m_pTimeScale->view;
  }
  if (m_pAmpScale) {
    info.ampLimits = m_pAmpScale->getLimits();
    info.ampRange = m_pAmpScale->getRange();
  }
  if (m_pFreqScale) {
    info.freqScaleType = static_cast<int32_t>(m_pFreqScale->scaleType);
    info.freqLimits = m_pFreqScale->getLimits();
    info.freqRange = m_pFreqScale->getRange();
  }
  if (m_pMagScale) info.magRange = m_pMagScale->getRange();
  return info;
}

// A null source is ignored and does not clear the display; clearSource does that. The old source
// is cleared before the new one is stored, because clearing resets both the source and the
// calculator.
void AudioDisplay::setSource(const std::shared_ptr<AudioDisplaySource>& source, ProgressReporter* reporter,
                             AudioDisplay* donor, bool computeNow, bool noProgressUpdate) {
  if (!source) return;
  if (m_spSource) clearSource();
  m_spSource = source;
  m_spCalculator = createCalculator(source);
  startCalculation(reporter, donor, computeNow, noProgressUpdate);
}

// Adopts a ready calculator along with its source, where setSource creates one.
void AudioDisplay::setCalculator(const std::shared_ptr<AudioCalculator>& calculator, ProgressReporter* reporter,
                                 AudioDisplay* donor, bool computeNow, bool noProgressUpdate) {
  if (!calculator) return;
  if (m_spSource) clearSource();
  m_spSource = calculator->getSource();
  m_spCalculator = calculator;
  startCalculation(reporter, donor, computeNow, noProgressUpdate);
}

void AudioDisplay::startCalculation(ProgressReporter* reporter, AudioDisplay* donor, bool computeNow,
                                    bool noProgressUpdate) {
  if (!m_spCalculator || !m_pUpdater) return;
  // With no generation recorded, the first full result of this calculator may be announced
  // whatever its generation number is.
  m_notifiedGeneration.reset();
  m_spCalculator->setActive(m_bKeepComputingWhenHidden || computeNow || isShown());
  // draw and updates from the timer are held off while m_bBusy is set, so events handled during a
  // reported calculation do not use m_wpBitmap before it is assigned below.
  if (reporter) m_bBusy = true;
  const float scale = getFrame() ? getFrame()->getBackingScaleFactor() : 1.0f;
  m_wpBitmap = m_pUpdater->addCalculator(m_spCalculator, getWidth(), getHeight(), makeScaleInfo(), m_bBackground,
                                         scale, reporter, donor ? donor->m_spCalculator : nullptr);
  m_bBusy = false;
  if (!m_bBackground && !noProgressUpdate) updateProgress();
  // computeNow made a hidden display's calculator active just for the call above; it goes back to
  // inactive unless hidden displays keep computing.
  if (!m_bKeepComputingWhenHidden && computeNow && !isShown()) m_pUpdater->setActive(m_spCalculator.get(), false);
}

void AudioDisplay::clearSource() {
  if (!m_spSource) return;
  if (m_spCalculator) {
    // Without remove on clear the updater is not told, and only this display's own references are
    // dropped.
    if (m_bRemoveOnClear && m_pUpdater) m_pUpdater->removeCalculator(m_spCalculator.get());
    m_spCalculator.reset();
    m_wpBitmap.reset();
  }
  m_seenGeneration.reset();
  m_finalShown.reset();
  m_previewShown.reset();
  m_spSource.reset();
  invalidate();
  // States: 0 sends no notifications, 1 is armed, 2 means listeners were told the result is gone,
  // 3 means a result was delivered. Null is sent from 1 and 3 only, so clearing twice does not
  // repeat it, and state 2 still lets the next full result through.
  if (m_uNotifyState == 1 || m_uNotifyState == 3) {
    finished(static_cast<DIBits*>(nullptr));
    m_uNotifyState = 2;
  }
}

void AudioDisplay::invalidateRange(const value_range<uint64_t>& range, bool refreshScaleInfo,
                                   ProgressReporter* reporter, AudioDisplay* donor, bool noProgressUpdate) {
  if (!m_spCalculator || !m_pUpdater) return;
  auto donorCalc = donor ? donor->m_spCalculator : nullptr;
  // The scale state goes first, so that the invalidated samples are handled under the current
  // scales.
  if (refreshScaleInfo) m_pUpdater->setScaleInfo(m_spCalculator.get(), makeScaleInfo(), reporter, donorCalc);
  m_pUpdater->invalidateRange(m_spCalculator.get(), range, reporter, donorCalc);
  if (!m_bBackground && !noProgressUpdate) updateProgress();
}

void AudioDisplay::setSettings(size_t count, const void* bytes) {
  if (!m_spCalculator || !m_pUpdater) return;
  m_pUpdater->setSettings(m_spCalculator.get(), count, bytes);
  if (!m_bBackground) updateProgress();
}

void AudioDisplay::setMagRange(const value_range<float>& range) {
  if (!m_pMagScale || sameRange(range, m_pMagScale->getRange())) return;
  m_pMagScale->setRange(range, false, true);
  if (m_spSource && m_spCalculator && m_pUpdater) {
    m_pUpdater->setScaleInfo(m_spCalculator.get(), makeScaleInfo());
    armFinishedNotification();
    if (!m_bBackground) updateProgress();
  }
}

void AudioDisplay::setFreqScaleType(int type) {
  if (!m_pFreqScale || static_cast<int>(m_pFreqScale->scaleType) == type) return;
  m_pFreqScale->setScaleType(static_cast<FreqScaleType>(type));
  if (m_spSource && m_spCalculator && m_pUpdater) {
    m_pUpdater->setScaleInfo(m_spCalculator.get(), makeScaleInfo());
    if (!m_bBackground) updateProgress();
  }
}

void AudioDisplay::setBackground(bool background) {
  if (background == m_bBackground) return;
  m_bBackground = background;
  if (m_spCalculator && m_pUpdater) {
    m_pUpdater->setBackground(m_spCalculator.get(), background);
    if (!m_bBackground) updateProgress();
  }
}

// State 1 shows a snapshot of the bitmap. Unfreezing moves to 2, which keeps the snapshot on
// screen until updateProgress finds the new bitmap complete and returns to 0, so no half-painted
// picture appears. With no snapshot to hold, a second unfreeze goes straight to 0. Freezing again
// in state 2 takes a new snapshot.
void AudioDisplay::freeze(bool frozen) {
  if (frozen) {
    if (m_nFreezeState == 1) return;
    m_spSnapshot.reset();
    if (auto bitmap = m_wpBitmap.lock()) m_spSnapshot = bitmap->clone();
    m_nFreezeState = 1;
  } else if (m_nFreezeState == 1) {
    m_nFreezeState = 2;
  } else if (m_nFreezeState == 2 && !m_spSnapshot) {
    m_nFreezeState = 0;
  }
}

// Records the generation of the result at hand so that it is not announced again. If 4 is
// recorded, a full bitmap at generation 4 stays silent and one at 5 emits finished. State 0 is
// left alone.
void AudioDisplay::armFinishedNotification() {
  if (m_uNotifyState == 0) return;
  m_uNotifyState = 1;
  if (m_spCalculator) m_notifiedGeneration = m_spCalculator->getGeneration();
}

int AudioDisplay::getLaneCount() const {
  if (m_pAmpScale) return m_pAmpScale->laneCount;
  if (m_pFreqScale) return static_cast<int>(m_pFreqScale->laneCount);
  return 1;
}

value_range<int> AudioDisplay::getLaneRows(int lane) const {
  if (m_pAmpScale) return m_pAmpScale->getLaneBounds(static_cast<unsigned>(lane));
  if (m_pFreqScale) return m_pFreqScale->getLaneBounds(static_cast<unsigned>(lane));
  const int h = getHeight();
  // Without a lane scale the whole height is one lane: a height of 40 gives rows 0..39, and no
  // height gives the empty range 1..0.
  return h > 0 ? value_range<int>(0, h - 1) : value_range<int>(1, 0);
}

void AudioDisplay::setProgressTextOffset(int offset) {
  if (offset == m_nProgressTextOffset) return;
  m_nProgressTextOffset = offset;
  layoutChildren();
}

void AudioDisplay::onScaleChanged() {
  if (!m_spSource || !m_spCalculator || !m_pUpdater) return;
  m_pUpdater->setScaleInfo(m_spCalculator.get(), makeScaleInfo());
  if (!m_bBackground) updateProgress();
}

void AudioDisplay::updateProgress() {
  if (!m_spCalculator) return;
  std::shared_ptr<DIBits> bitmap = m_wpBitmap.lock();
  if (!bitmap) return;
  const int W = bitmap->getWidth(), H = bitmap->getHeight();
  // The counts come from the calculator and the width from the bitmap held here, so they are
  // clamped to keep the repaint inside it.
  const int final = std::clamp(m_spCalculator->getFinalColumns(), 0, std::max(W, 0));
  const int preview = std::clamp(m_spCalculator->getPreviewColumns(), 0, std::max(W, 0));
  if (m_nFreezeState == 2 && final >= W) {
    m_nFreezeState = 0;
    m_spSnapshot.reset();
  }
  const int generation = m_spCalculator->getGeneration();
  // A new generation paints from the left again, so what was shown before no longer counts and
  // columns are invalidated from 0.
  if (!m_seenGeneration.valid() || *m_seenGeneration != generation) {
    m_seenGeneration = generation;
    m_finalShown.reset();
    m_previewShown.reset();
  }
  // A full width alone is not enough: the generation must also differ from the recorded one, which
  // keeps an already known result from being announced as new.
  if ((m_uNotifyState == 1 || m_uNotifyState == 2) && final >= W &&
      (!m_notifiedGeneration.valid() || *m_notifiedGeneration != generation)) {
    finished(bitmap.get());
    m_uNotifyState = 3;
  }
  // Thawing and the finished signal come before this test and so also happen on a display that is
  // not showing; only repainting and the text depend on it.
  if (!isShowing()) return;
  const float s = bitmap->getScaleFactor() > 0 ? bitmap->getScaleFactor() : 1.0f;
  // Counts are bitmap columns while invalidate takes window units, so the strip is rounded
  // outwards. At scale 2, going from 101 to 200 columns invalidates units 50..99; unit 50 is
  // repeated because only half of it was done. Preview and final columns are tracked separately,
  // so the final pass repaints over the preview.
  auto repaint = [&](checked_value<int>& shown, int done) {
    const int from = shown.valid() ? *shown : 0;
    if (!shown.valid() || from < done) {
      if (done > from) {
        const int left = static_cast<int>(std::floor(from / s)), right = static_cast<int>(std::ceil(done / s)) - 1;
        const int bottom = static_cast<int>(std::ceil(H / s)) - 1;
        if (right >= left && bottom >= 0) invalidate(Rect(left, right, 0, bottom));
      }
      shown = done;
    }
  };
  repaint(m_previewShown, preview);
  repaint(m_finalShown, final);
  if (m_pProgressText && m_pProgressShadow) {
    String text;
    if (!m_spCalculator->isCancelled()) {
      struct Step {
        float percent;
        const char* format;
      };
      const Step steps[] = {{m_spCalculator->getComputeProgress(true), "Computing preview (%1%)..."},
                            {m_spCalculator->getRenderProgress(true), "Rendering preview (%1%)..."},
                            {m_spCalculator->getComputeProgress(false), "Computing (%1%)..."},
                            {m_spCalculator->getRenderProgress(false), "Rendering (%1%)..."}};
      // The first step below 100 supplies the text: with the preview computed and 40 percent
      // rendered, it reads "Rendering preview (40%)...". When cancelled, or with every step at
      // 100, the text stays empty and the labels are blanked.
      for (const Step& step : steps)
        if (step.percent < 100) {
          text = String(step.format).Arg(static_cast<double>(step.percent), 0);
          break;
        }
    }
    m_pProgressText->setText(text);
    m_pProgressShadow->setText(text);
  }
}

void AudioDisplay::checkBitmapSize() {
  std::shared_ptr<DIBits> bitmap = m_wpBitmap.lock();
  if (!bitmap || !m_spCalculator || !m_pUpdater) return;
  const float s = getFrame() ? getFrame()->getBackingScaleFactor() : 1.0f;
  // The bitmap is in device pixels, so the size is scaled and rounded before comparing: 101 units
  // at 1.5 make 152 columns. An equal size returns early and keeps the painted bitmap.
  if (std::lround(getWidth() * s) == bitmap->getWidth() && std::lround(getHeight() * s) == bitmap->getHeight()) return;
  m_wpBitmap = m_pUpdater->resizeBitmap(m_spCalculator.get(), getWidth(), getHeight(), s);
  armFinishedNotification();
  if (!m_bBackground) updateProgress();
}

void AudioDisplay::layoutChildren() {
  if (m_pProgressText && m_pProgressShadow) {
    // The offset shifts the text from the bottom edge: height 100, offset -4 and a text height of
    // 12 put it at 84 and the shadow at 85.
    const int y = getHeight() + m_nProgressTextOffset - m_pProgressText->getHeight();
    m_pProgressText->setPosition(2, y);
    m_pProgressShadow->setPosition(2, y + 1);
  }
  checkBitmapSize();
}

void AudioDisplay::draw(DrawContext& dc) {
  if (m_bBusy || !m_spCalculator || getWidth() <= 0 || getHeight() <= 0) return;
  std::shared_ptr<DIBits> bitmap = m_wpBitmap.lock();
  if (!bitmap) return;
  const float s = dc.getScaleFactor();
  // The context's scale is used here, which can differ from the one the bitmap was made for.
  // checkBitmapSize may replace the bitmap, so the pointer has to be locked again.
  if (bitmap->getWidth() != std::lround(getWidth() * s) || bitmap->getHeight() != std::lround(getHeight() * s)) {
    checkBitmapSize();
    bitmap = m_wpBitmap.lock();
    if (!bitmap) return;
  }
  const unsigned char alpha = getEffectiveAlpha();
  if (m_nFreezeState != 0) {
    if (!m_spSnapshot) return;
    // The snapshot keeps the size it was taken at, so it is stretched to whatever size the display
    // has now.
    dc.stretchDIBits(m_spSnapshot.get(), m_spSnapshot->getRect(), getLocalRect(), alpha);
  } else {
    // An opaque calculation on an opaque display is copied, not blended.
    // The bitmap is in device pixels; the source is the display's extent in
    // units, which the context takes to the bitmap's pixels at its scale.
    bitmap->setAlphaBlend(!(alpha == 255 && isOpaque()));
    dc.drawDIBits(bitmap.get(), getLocalRect(), Point(0, 0), alpha);
  }
  if (m_bDrawLaneSeparators && !m_spCalculator->isComposite()) {
    for (int lane = 1; lane < getLaneCount(); ++lane) {
      const value_range<int> rows = getLaneRows(lane);
      if (rows.max < rows.min) continue;
      // The line lies on the last row before the lane, so a lane starting at row 50 is marked at
      // row 49. Lane 0 gets none.
      dc.drawLine(Point(0, rows.min - 1), Point(getWidth() - 1, rows.min - 1), 0xFF868686u, false, alpha);
    }
  }
  Window::draw(dc);
}

void AudioDisplay::onShow() {
  Window::onShow();
  if (m_spCalculator && !m_spCalculator->isActive() && m_pUpdater) {
    m_pUpdater->setActive(m_spCalculator.get(), true);
    if (!m_bBackground) updateProgress();
  }
}

void AudioDisplay::onHide() {
  Window::onHide();
  if (m_spCalculator && m_spCalculator->isActive() && !m_bKeepComputingWhenHidden && m_pUpdater)
    m_pUpdater->setActive(m_spCalculator.get(), false);
}

// Alpha can change what isShown answers, so activity is settled again here. Both handlers check
// isActive before calling the updater, so repeated alpha changes do not reach it again.
void AudioDisplay::onAlphaChanged(unsigned char ownAlpha) {
  Window::onAlphaChanged(ownAlpha);
  if (isShown())
    onShow();
  else
    onHide();
}

void AudioDisplay::onTimer(unsigned timerId) {
  Window::onTimer(timerId);
  if (!m_bBusy) updateProgress();
}

// Zooms the time scale around the sample under the mouse. False leaves the wheel unhandled; true
// is also returned when the view ends up unchanged.
bool AudioDisplay::onMouseWheel(const Point& pt, int delta, unsigned) {
  if (!m_bWheelZoom || m_wpBitmap.expired() || !m_pTimeScale) return false;
  const double b = delta / 120.0;
  const value_range<uint64_t> view = m_pTimeScale->view;
  if (b == 0 || view.max < view.min) return true;
  const uint64_t first = view.min, last = view.max, e = last - first + 1, L = m_pTimeScale->length;
  // One notch of 120 divides the visible length by the zoom base: with base 2, 1000 samples become
  // 500, or 2000 when turned the other way.
  uint64_t h = static_cast<uint64_t>(std::llround(e * std::pow(static_cast<double>(m_fZoomBase), -b)));
  // Rounding could stall zooming out on a short view: 2 samples at base 1.2 give 2.4, rounded back
  // to 2, so one sample is added.
  if (b < 0 && h == e) ++h;
  if (h == 0) return true;
  h = std::min(h, L);
  const int64_t mouse = m_pTimeScale->getSampleAtPixel(pt.x, false, true);
  const uint64_t m = static_cast<uint64_t>(std::max<int64_t>(mouse, 0));
  // A view of a single sample has no extent to divide by, so its fraction is 0.
  double t = last == first ? 0.0 : (static_cast<double>(m) - first) / static_cast<double>(last - first);
  t = std::clamp(t, 0.0, 1.0);
  // The mouse's sample keeps its relative place: first..last maps to 0..h-1.
  const uint64_t v = static_cast<uint64_t>(std::llround(static_cast<double>(h - 1) * t));
  // With view 1000..1999, h 500 and the mouse on 1500, v is 250 and the view becomes 1250..1749.
  // Testing v < m first keeps the unsigned m - v from wrapping. A view that would reach the end
  // takes the last h samples, and one that would start before 0 takes the first h.
  value_range<uint64_t> next;
  if (v < m && m - v + h - 1 < L - 1)
    next = value_range<uint64_t>(m - v, m - v + h - 1);
  else if (v < m)
    next = value_range<uint64_t>(L - h, L - 1);
  else
    next = value_range<uint64_t>(0, h - 1);
  m_pTimeScale->setViewRange(next, false);
  return true;
}

}  // namespace UI
