#pragma once

// Least form of the calculator base and its scale info, as far as the
// updater drives a calculator; the full base with its private scales
// replaces it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "ui/graphics/DIBits.h"
#include "ui/views/audio-canvas/AudioDisplaySource.h"

namespace UI {

struct AudioScaleInfo {
  int32_t lanes = 1;
  uint64_t length = 0;
  value_range<uint64_t> view{1, 0};
  value_range<float> ampLimits{1, 0};
  value_range<float> ampRange{1, 0};
  int32_t freqScaleType = 0;
  value_range<float> freqLimits{1, 0};
  value_range<float> freqRange{1, 0};
  value_range<float> magRange{1, 0};
};

class ProgressReporter {
 public:
  virtual ~ProgressReporter() = default;
  virtual void setProgress(float fraction) = 0;
  virtual bool isCancelled() = 0;
};

class AudioCalculator {
 public:
  AudioCalculator(std::shared_ptr<AudioDisplaySource> source, bool composite);
  AudioCalculator(const AudioCalculator&) = delete;
  AudioCalculator& operator=(const AudioCalculator&) = delete;

  virtual void applySettings(const std::vector<uint8_t>& settings, bool& recomputeData, bool& repaintView);
  virtual void getPendingRanges(value_range<uint64_t>& data, value_range<uint64_t>& view) const;
  virtual void setPendingRanges(const value_range<uint64_t>& data, const value_range<uint64_t>& view);
  virtual ~AudioCalculator();
  virtual value_range<uint64_t> scrollView(const value_range<uint64_t>& oldView,
                                           const value_range<uint64_t>& newView, DIBits* bitmap);
  virtual int calculate(DIBits* bitmap) = 0;

  int compute(DIBits* bitmap, ProgressReporter* reporter, std::shared_ptr<AudioCalculator> donor);
  void updateScales(const AudioScaleInfo& info, value_range<uint64_t>& dataRange, value_range<uint64_t>& viewRange,
                    DIBits* bitmap);

  bool isActive() const { return m_bActive.load(); }
  void setActive(bool active) { m_bActive.store(active); }
  bool isCancelled() const { return m_bCancel.load(); }
  void setCancel(bool cancel) { m_bCancel.store(cancel); }
  bool isComposite() const { return m_bComposite; }
  int getGeneration() const { return m_nGeneration.load(std::memory_order_acquire); }
  int getFinalColumns() const { return m_nFinalColumns.load(std::memory_order_acquire); }
  int getPreviewColumns() const { return m_nPreviewColumns.load(std::memory_order_acquire); }
  float getComputeProgress(bool preview) const { return (preview ? m_fPreviewCompute : m_fFinalCompute).load(); }
  float getRenderProgress(bool preview) const { return (preview ? m_fPreviewRender : m_fFinalRender).load(); }
  const std::shared_ptr<AudioDisplaySource>& getSource() const { return m_spSource; }

  bool reportComputeProgress(bool preview, float percent);
  bool reportRenderProgress(int columns, bool preview, float percent);

  // Axis queries over the bitmap the calculation paints: pixel edges map to
  // sample edges across the view; the amplitude range ends lie on the
  // centres of a lane's first and last rows.
  uint64_t getLength() const { return m_info.length; }
  value_range<uint64_t> getViewRange() const { return m_info.view; }
  int getPixelLength() const { return m_nWidth; }
  uint64_t getSampleAtPixel(int column) const;
  int getPixelForSample(uint64_t sample, bool* inside = nullptr) const;
  int getLaneCount() const { return m_info.lanes > 0 ? m_info.lanes : 1; }
  value_range<int> getLaneRows(unsigned lane) const;
  value_range<float> getAmpRange() const { return m_info.ampRange; }
  virtual float getAmpAtPixel(unsigned lane, int row, bool clamp) const;
  virtual int getPixelForAmp(unsigned lane, bool clamp, float amplitude, bool* inside = nullptr) const;
  virtual double getExactPixelForAmp(unsigned lane, bool clamp, float amplitude, bool* inside = nullptr) const;

 protected:
  std::shared_ptr<AudioCalculator> m_spDonor;

 private:
  std::atomic<bool> m_bActive{false};
  std::shared_ptr<AudioDisplaySource> m_spSource;
  std::atomic<bool> m_bCancel{false};
  bool m_bComposite;
  AudioScaleInfo m_info;
  value_range<uint64_t> m_pendingData{1, 0};
  value_range<uint64_t> m_pendingView{1, 0};
  std::atomic<int> m_nGeneration{0};
  std::atomic<float> m_fFinalCompute{100}, m_fPreviewCompute{100}, m_fFinalRender{100}, m_fPreviewRender{100};
  std::atomic<int> m_nFinalColumns{0}, m_nPreviewColumns{0};
  ProgressReporter* m_pReporter = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
};

}  // namespace UI
