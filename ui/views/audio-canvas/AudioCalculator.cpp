#include "ui/views/audio-canvas/AudioCalculator.h"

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
  m_pReporter = reporter;
  m_spDonor = std::move(donor);
  const int result = calculate(bitmap);
  m_pReporter = nullptr;
  return result > 2 ? 2 : result;
}

void AudioCalculator::updateScales(const AudioScaleInfo& info, value_range<uint64_t>& dataRange,
                                   value_range<uint64_t>& viewRange, DIBits* bitmap) {
  dataRange = viewRange = value_range<uint64_t>(1, 0);
  bool a = false;
  if (m_info.length != info.length) {
    m_info.length = info.length;
    a = true;
  }
  const int32_t lanes = m_bComposite ? 1 : info.lanes;
  if (m_info.lanes != lanes) {
    m_info.lanes = lanes;
    a = true;
  }
  if (!sameRange(m_info.view, info.view)) {
    const value_range<uint64_t> old = m_info.view;
    m_info.view = info.view;
    if (!a) viewRange = scrollView(old, info.view, bitmap);
  }
  if (a) {
    if (info.length) dataRange = value_range<uint64_t>(0, info.length - 1);
    viewRange = info.view;
  }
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
