#include "ui/views/audio-canvas/AudioCalculator.h"

#include <algorithm>
#include <cmath>

namespace UI {

namespace {
bool sameRange(const value_range<uint64_t>& a, const value_range<uint64_t>& b) {
  const uint64_t wa = a.max < a.min ? 0 : a.max - a.min, wb = b.max < b.min ? 0 : b.max - b.min;
  return wa == wb && std::min(a.min, a.max) == std::min(b.min, b.max);
}
}  // namespace

AudioCalculator::AudioCalculator(std::shared_ptr<AudioDisplaySource> source, bool composite)
    : m_spSource(std::move(source)), m_bComposite(composite) {}

AudioCalculator::~AudioCalculator() = default;

void AudioCalculator::applySettings(const std::vector<uint8_t>&, bool& recomputeData, bool& repaintView) {
  recomputeData = repaintView = false;
}

void AudioCalculator::getPendingRanges(value_range<uint64_t>& data, value_range<uint64_t>& view) const {
  data = m_pendingData;
  view = m_pendingView;
}

void AudioCalculator::setPendingRanges(const value_range<uint64_t>& data, const value_range<uint64_t>& view) {
  m_pendingData = data;
  m_pendingView = view;
}

value_range<uint64_t> AudioCalculator::scrollView(const value_range<uint64_t>&, const value_range<uint64_t>& newView,
                                                  DIBits*) {
  return newView;
}

int AudioCalculator::compute(DIBits* bitmap, ProgressReporter* reporter, std::shared_ptr<AudioCalculator> donor) {
  m_nFinalColumns.store(0, std::memory_order_release);
  m_nPreviewColumns.store(0, std::memory_order_release);
  m_nGeneration.fetch_add(1, std::memory_order_acq_rel);
  m_bCancel.store(false);
  if (bitmap && bitmap->getWidth() > 0) m_nWidth = bitmap->getWidth();
  if (bitmap && bitmap->getHeight() > 0) m_nHeight = bitmap->getHeight();
  m_pReporter = reporter;
  m_spDonor = std::move(donor);
  const int result = calculate(bitmap);
  m_pReporter = nullptr;
  return result > 2 ? 2 : result;
}

void AudioCalculator::updateScales(const AudioScaleInfo& info, value_range<uint64_t>& dataRange,
                                   value_range<uint64_t>& viewRange, DIBits* bitmap) {
  dataRange = viewRange = value_range<uint64_t>(1, 0);
  bool a = false, b = false;
  if (m_info.length != info.length) {
    m_info.length = info.length;
    a = true;
  }
  const int32_t lanes = m_bComposite ? 1 : info.lanes;
  if (m_info.lanes != lanes) {
    m_info.lanes = lanes;
    a = true;
  }
  if (m_info.ampRange != info.ampRange) {
    m_info.ampRange = info.ampRange;
    b = true;
  }
  if (!sameRange(m_info.view, info.view)) {
    const value_range<uint64_t> old = m_info.view;
    m_info.view = info.view;
    if (!a && !b) viewRange = scrollView(old, info.view, bitmap);
  }
  if (a) {
    if (info.length) dataRange = value_range<uint64_t>(0, info.length - 1);
    viewRange = info.view;
  } else if (b) {
    viewRange = info.view;
  }
}

uint64_t AudioCalculator::getSampleAtPixel(int column) const {
  const value_range<uint64_t> v = m_info.view;
  if (v.max < v.min || m_nWidth <= 0) return v.min;
  const double count = static_cast<double>(v.max - v.min + 1);
  const double s = std::floor(static_cast<double>(column) * count / m_nWidth);
  return v.min + static_cast<uint64_t>(std::min(std::max(s, 0.0), count - 1));
}

int AudioCalculator::getPixelForSample(uint64_t sample, bool* inside) const {
  const value_range<uint64_t> v = m_info.view;
  if (v.max < v.min || m_nWidth <= 0) {
    if (inside) *inside = false;
    return 0;
  }
  const double count = static_cast<double>(v.max - v.min + 1);
  const int p = static_cast<int>(
      std::floor((static_cast<double>(sample) - static_cast<double>(v.min)) * m_nWidth / count));
  if (inside) *inside = p >= 0 && p < m_nWidth;
  return p;
}

value_range<int> AudioCalculator::getLaneRows(unsigned lane) const {
  const int n = getLaneCount();
  const int len = (m_nHeight - n + 1) / n;
  if (len <= 0) return value_range<int>(1, 0);
  const int top = static_cast<int>(lane) * (len + 1);
  return value_range<int>(top, top + len - 1);
}

double AudioCalculator::getExactPixelForAmp(unsigned lane, bool clamp, float amplitude, bool* inside) const {
  const value_range<int> rows = getLaneRows(lane);
  const value_range<float> r = m_info.ampRange;
  if (rows.max < rows.min || !(r.max > r.min)) {
    if (inside) *inside = false;
    return rows.min;
  }
  double y = rows.min + (static_cast<double>(r.max) - amplitude) / (r.max - r.min) * (rows.max - rows.min);
  if (inside) *inside = y >= rows.min - 0.5 && y < rows.max + 0.5;
  if (clamp) y = std::min(std::max(y, double(rows.min)), double(rows.max));
  return y;
}

int AudioCalculator::getPixelForAmp(unsigned lane, bool clamp, float amplitude, bool* inside) const {
  return static_cast<int>(std::lround(getExactPixelForAmp(lane, clamp, amplitude, inside)));
}

float AudioCalculator::getAmpAtPixel(unsigned lane, int row, bool clamp) const {
  const value_range<int> rows = getLaneRows(lane);
  const value_range<float> r = m_info.ampRange;
  if (rows.max <= rows.min) return r.max;
  if (clamp) row = std::min(std::max(row, rows.min), rows.max);
  return static_cast<float>(r.max - (static_cast<double>(row) - rows.min) / (rows.max - rows.min) * (r.max - r.min));
}

bool AudioCalculator::reportComputeProgress(bool preview, float percent) {
  (preview ? m_fPreviewCompute : m_fFinalCompute).store(percent);
  if (m_pReporter) {
    m_pReporter->setProgress(percent * 0.01f);
    if (m_pReporter->isCancelled()) return false;
  }
  return !m_bCancel.load();
}

bool AudioCalculator::reportRenderProgress(int columns, bool preview, float percent) {
  (preview ? m_fPreviewRender : m_fFinalRender).store(percent);
  (preview ? m_nPreviewColumns : m_nFinalColumns).store(columns, std::memory_order_release);
  return !m_bCancel.load();
}

}  // namespace UI
