/*
 * Runs a preview calculation and publishes its progress through atomics that other threads can
 * poll. updateScales compares a display's scale state with the private scales and answers with the
 * samples to recompute and to repaint. compute clears the cancel flag and hands over to
 * computeUnlessCancelled, which resets the counters, sizes the scales and calls the subclass's
 * calculate. The subclass reports back through the two report methods, whose false return tells it
 * to stop. The remaining methods are queries that forward to the private scales.
 */
#include "ui/views/audio-canvas/AudioCalculator.h"

#include <algorithm>
#include <cmath>

#include "ui/views/audio-canvas/ScaleMath.h"

namespace UI {

namespace {
// Compares widths and lower ends. An inverted range counts as width 0, which also keeps the
// unsigned subtraction from wrapping.
bool SameSamples(const AudioCalculator::SampleRange& a, const AudioCalculator::SampleRange& b) {
  const uint64_t wa = a.max < a.min ? 0 : a.max - a.min, wb = b.max < b.min ? 0 : b.max - b.min;
  return wa == wb && std::min(a.min, a.max) == std::min(b.min, b.max);
}
}  // namespace

AudioCalculator::AudioCalculator(std::shared_ptr<AudioDisplaySource> source, bool composite)
    : m_spSource(std::move(source)),
      m_bComposite(composite),
      m_timeScale(String("AudioCalculator TimeScale"), -1, -1, false),
      m_ampScale(String("AudioCalculator AmpScale")),
      m_freqScale(String("AudioCalculator FreqScale"), true) {}

AudioCalculator::~AudioCalculator() = default;

void AudioCalculator::applySettings(const std::vector<uint8_t>&, bool& recomputeData, bool& repaintView) {
  recomputeData = repaintView = false;
}

void AudioCalculator::getPendingRanges(SampleRange& data, SampleRange& view) const {
  data = m_pendingData;
  view = m_pendingView;
}

void AudioCalculator::setPendingRanges(const SampleRange& data, const SampleRange& view) {
  m_pendingData = data;
  m_pendingView = view;
}

AudioCalculator::SampleRange AudioCalculator::scrollView(const SampleRange&, const SampleRange& newView, DIBits*) {
  return newView;
}

int AudioCalculator::compute(DIBits* bitmap, ProgressReporter* reporter, std::shared_ptr<AudioCalculator> donor) {
  // This drops a cancel set before the call. Work that was scheduled earlier has to enter through
  // computeUnlessCancelled, or a cancel made while it waited would be lost.
  m_bCancel.store(false);
  return computeUnlessCancelled(bitmap, reporter, std::move(donor));
}

int AudioCalculator::computeUnlessCancelled(DIBits* bitmap, ProgressReporter* reporter,
                                            std::shared_ptr<AudioCalculator> donor) {
  // Returning before the counters are touched leaves the columns and generation of the previous
  // result standing.
  if (m_bCancel.load()) return 1;
  // The counts are zeroed before the generation advances. With the release and acquire ordering, a
  // reader that loads the new generation and then the counts cannot get counts from the previous
  // calculation.
  m_nFinalColumns.store(0, std::memory_order_release);
  m_nPreviewColumns.store(0, std::memory_order_release);
  m_nGeneration.fetch_add(1, std::memory_order_acq_rel);
  // Without a bitmap the scales keep their earlier lengths, and calculate still runs and receives
  // the null pointer.
  if (bitmap) {
    m_timeScale.setPixelLength(bitmap->getWidth());
    m_ampScale.setLength(bitmap->getHeight());
    m_freqScale.setLength(bitmap->getHeight());
  }
  m_pReporter = reporter;
  // The donor stays referenced after the call, as nothing here releases it, while the reporter is
  // the caller's object and is forgotten as soon as calculate returns.
  m_spDonor = std::move(donor);
  const int result = calculate(bitmap);
  m_pReporter = nullptr;
  return result > 2 ? 2 : result;
}

void AudioCalculator::updateScales(const AudioScaleInfo& info, SampleRange& dataRange, SampleRange& viewRange,
                                   DIBits* bitmap) {
  // 1..0 is the empty range, so the caller sees nothing to do unless a difference below fills one
  // in. Changes to length, lanes or limits call for new data; changes to the visible ranges or the
  // scale type only for painting.
  dataRange = viewRange = SampleRange(1, 0);
  bool recompute = false, repaint = false;
  if (m_timeScale.length != info.length) {
    m_timeScale.setLength(info.length);
    recompute = true;
  }
  // A composite calculator works in one lane however many the display has, so a stereo display's 2
  // becomes 1 here.
  const int32_t lanes = m_bComposite ? 1 : info.lanes;
  if (m_ampScale.laneCount != lanes) {
    m_ampScale.laneCount = lanes;
    recompute = true;
  }
  if (!scale_math::SameRange(m_ampScale.limits, info.ampLimits)) {
    m_ampScale.setLimits(info.ampLimits);
    recompute = true;
  }
  if (!scale_math::SameRange(m_ampScale.range, info.ampRange)) {
    m_ampScale.setRange(info.ampRange, false);
    repaint = true;
  }
  if (int64_t(m_freqScale.laneCount) != int64_t(lanes)) {
    m_freqScale.laneCount = uint32_t(std::max(lanes, 0));
    recompute = true;
  }
  if (int32_t(m_freqScale.scaleType) != info.freqScaleType) {
    m_freqScale.setScaleType(static_cast<FreqScaleType>(info.freqScaleType));
    repaint = true;
  }
  if (!scale_math::SameRange(m_freqScale.getLimits(), info.freqLimits)) {
    m_freqScale.setLimits(info.freqLimits);
    recompute = true;
  }
  if (!scale_math::SameRange(m_freqScale.getRange(), info.freqRange)) {
    m_freqScale.setRange(info.freqRange, false);
    repaint = true;
  }
  // The old view is saved before it is overwritten because scrollView needs both. Scrolling is
  // tried only when nothing else changed, since pixels painted under other scales could not be
  // reused.
  if (!SameSamples(m_timeScale.view, info.view)) {
    const SampleRange old = m_timeScale.view;
    m_timeScale.setViewRange(info.view, false);
    if (!recompute && !repaint) viewRange = scrollView(old, info.view, bitmap);
  }
  // New data covers the whole track: a length of 48000 gives 0..47999. A length of 0 leaves the
  // data range empty, where length - 1 would wrap.
  if (recompute) {
    if (info.length) dataRange = SampleRange(0, info.length - 1);
    viewRange = info.view;
  } else if (repaint) {
    viewRange = info.view;
  }
}

// Percent runs to 100 while the reporter takes a fraction, so 25 is passed on as 0.25. The
// reporter is set only while calculate runs.
bool AudioCalculator::reportComputeProgress(bool preview, float percent) {
  (preview ? m_fPreviewCompute : m_fFinalCompute).store(percent);
  if (m_pReporter) {
    m_pReporter->setProgress(percent * 0.01f);
    if (m_pReporter->isCancelled()) return false;
  }
  return !m_bCancel.load();
}

// The release store makes pixels written before this call visible to a thread that reads the count
// with acquire, so columns must be painted before they are reported.
bool AudioCalculator::reportRenderProgress(int columns, bool preview, float percent) {
  (preview ? m_fPreviewRender : m_fFinalRender).store(percent);
  (preview ? m_nPreviewColumns : m_nFinalColumns).store(columns, std::memory_order_release);
  return !m_bCancel.load();
}

// A negative sample becomes 0; cast directly to unsigned it would turn into a huge position.
uint64_t AudioCalculator::getSampleAtPixel(int column) const {
  const int64_t s = m_timeScale.getSampleAtPixel(column, false, true);
  return s < 0 ? 0 : uint64_t(s);
}

double AudioCalculator::getExactSampleAtPixel(float column) const {
  return m_timeScale.getExactSampleAtPixel(false, true, column);
}

int AudioCalculator::getPixelForSample(uint64_t sample, bool* inside) const {
  const int64_t p = m_timeScale.getPixelForSample(sample, false).get();
  // Tested on the 64-bit column before it is narrowed. The returned value is limited to 2^30
  // either way, so a far-off sample still fits an int and keeps its side.
  if (inside) *inside = !m_timeScale.isEmpty() && p >= 0 && p < m_timeScale.pixelLength;
  return int(std::clamp<int64_t>(p, -(int64_t(1) << 30), int64_t(1) << 30));
}

float AudioCalculator::getAmpAtPixel(unsigned lane, int row, bool clamp) const {
  return float(m_ampScale.getValueAtPixel(lane, clamp, row));
}

// The row is returned even when it is not valid, so a caller that must tell the difference has to
// pass inside.
int AudioCalculator::getPixelForAmp(unsigned lane, bool clamp, float amplitude, bool* inside) const {
  const checked_value<int> row = m_ampScale.getPixelForValue(lane, clamp, amplitude);
  if (inside) *inside = row.valid();
  return row.get();
}

double AudioCalculator::getExactPixelForAmp(unsigned lane, bool clamp, float amplitude, bool* inside) const {
  const checked_value<double> row = m_ampScale.getExactPixelForValue(lane, clamp, amplitude);
  if (inside) *inside = row.valid();
  return row.get();
}

float AudioCalculator::getFreqAtPixel(unsigned lane, int row) const {
  return float(m_freqScale.getFreqAtPixel(lane, true, row));
}

float AudioCalculator::getFreqAtPosition(float row) const {
  const value_range<float> range = m_freqScale.getRange();
  if (range.max < range.min) {
    const value_range<float> limits = m_freqScale.getLimits();
    return limits.max < limits.min ? 0.0f : limits.min;
  }
  return float(m_freqScale.getFreqAtLanePosition(true, row));
}

int AudioCalculator::getPixelForFreq(unsigned lane, float hz, bool* inside) const {
  const checked_value<int> row = m_freqScale.getPixelForFreq(lane, true, hz);
  if (inside) *inside = row.valid();
  return row.get();
}

int AudioCalculator::getLanePixelForFreq(float hz, bool* inside) const {
  const checked_value<int> row = m_freqScale.getLanePixelForFreq(true, hz);
  if (inside) *inside = row.valid();
  return row.get();
}

checked_value<double> AudioCalculator::getPositionForFreq(float hz) const {
  const value_range<float> range = m_freqScale.getRange();
  if (range.max < range.min) return checked_value<double>();
  return m_freqScale.getLanePositionForFreq(hz);
}

double AudioCalculator::getExactPixelForFreq(unsigned lane, float hz, bool* inside) const {
  const checked_value<double> row = m_freqScale.getExactPixelForFreq(lane, hz);
  if (inside) *inside = row.valid();
  return row.get();
}

}  // namespace UI
