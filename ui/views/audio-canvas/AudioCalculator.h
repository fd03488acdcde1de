#pragma once

// Base of the preview calculators and the record of a display's scale state.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "ui/graphics/DIBits.h"
#include "ui/views/audio-canvas/AmpScale.h"
#include "ui/views/audio-canvas/AudioDisplaySource.h"
#include "ui/views/audio-canvas/FreqScale.h"
#include "ui/views/audio-canvas/TimeScale.h"

namespace UI {

// A display's scale state, copied whole to the updater and compared by the
// calculators. The defaults stand for a scale the display does not have.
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

// Supplied by a caller that asks for a synchronous calculation.
class ProgressReporter {
 public:
  virtual ~ProgressReporter() = default;
  // The completed fraction, 0 to 1.
  virtual void setProgress(float fraction) = 0;
  virtual bool isCancelled() = 0;
};

// Reads a track through its source and paints a preview into a bitmap. It
// keeps private time, amplitude and frequency scales that updateScales
// brings into line with the display's, so that the calculating thread never
// touches the display's own scales. Results of calculate and compute: 0
// finished, 1 interrupted, 2 the work cannot be done.
class AudioCalculator {
 public:
  using SampleRange = value_range<uint64_t>;

  AudioCalculator(std::shared_ptr<AudioDisplaySource> source, bool composite);
  AudioCalculator(const AudioCalculator&) = delete;
  AudioCalculator& operator=(const AudioCalculator&) = delete;

  // Interprets a display's settings block; the base changes nothing.
  virtual void applySettings(const std::vector<uint8_t>& settings, bool& recomputeData, bool& repaintView);
  virtual void getPendingRanges(SampleRange& data, SampleRange& view) const;
  virtual void setPendingRanges(const SampleRange& data, const SampleRange& view);
  virtual ~AudioCalculator();
  // Called when only the visible time range changed: may move the pixels
  // that stay visible and return the samples still to paint. The base
  // repaints everything.
  virtual SampleRange scrollView(const SampleRange& oldView, const SampleRange& newView, DIBits* bitmap);
  virtual int calculate(DIBits* bitmap) = 0;

  // One calculation: counters reset, generation advanced, cancel cleared,
  // scale lengths from the bitmap, then calculate. Results above 2 are 2.
  int compute(DIBits* bitmap, ProgressReporter* reporter, std::shared_ptr<AudioCalculator> donor);
  // The same for a calculation whose cancel was cleared when it was
  // scheduled: a cancel set since then returns 1 at once, calculating nothing.
  int computeUnlessCancelled(DIBits* bitmap, ProgressReporter* reporter, std::shared_ptr<AudioCalculator> donor);
  // Brings the private scales into line with info and returns what the
  // change makes dirty.
  void updateScales(const AudioScaleInfo& info, SampleRange& dataRange, SampleRange& viewRange, DIBits* bitmap);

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

  // False when the calculation should stop (cancel flag, or the reporter).
  bool reportComputeProgress(bool preview, float percent);
  // Publishes the column count; false when the cancel flag is set.
  bool reportRenderProgress(int columns, bool preview, float percent);

  // Queries of the private scales; clamped unless a clamp flag is given.
  uint64_t getLength() const { return m_timeScale.length; }
  SampleRange getViewRange() const { return m_timeScale.view; }
  int getPixelLength() const { return m_timeScale.pixelLength; }
  uint64_t getSampleAtPixel(int column) const;
  double getExactSampleAtPixel(float column) const;
  // The column, unclamped; inside is false outside the bitmap.
  int getPixelForSample(uint64_t sample, bool* inside = nullptr) const;
  int getLaneCount() const { return m_ampScale.laneCount > 0 ? m_ampScale.laneCount : 1; }
  value_range<float> getAmpRange() const { return m_ampScale.range; }
  float getAmpAtPixel(unsigned lane, int row, bool clamp) const;
  int getPixelForAmp(unsigned lane, bool clamp, float amplitude, bool* inside = nullptr) const;
  double getExactPixelForAmp(unsigned lane, bool clamp, float amplitude, bool* inside = nullptr) const;
  float getFreqAtPixel(unsigned lane, int row) const;
  // The low limit while the visible range is empty, 0 when the limits are
  // empty too.
  float getFreqAtPosition(float row) const;
  int getPixelForFreq(unsigned lane, float hz, bool* inside = nullptr) const;
  int getLanePixelForFreq(float hz, bool* inside = nullptr) const;
  // Not valid while the visible range is empty.
  checked_value<double> getPositionForFreq(float hz) const;
  double getExactPixelForFreq(unsigned lane, float hz, bool* inside = nullptr) const;
  value_range<int> getLaneRows(unsigned lane) const { return m_freqScale.getLaneBounds(lane); }

 protected:
  // The private scales, for the subclasses' own mappings.
  const TimeScale& getTimeScale() const { return m_timeScale; }
  const FreqScale& getFreqScale() const { return m_freqScale; }

  std::shared_ptr<AudioCalculator> m_spDonor;

 private:
  std::atomic<bool> m_bActive{false};
  std::shared_ptr<AudioDisplaySource> m_spSource;
  std::atomic<bool> m_bCancel{false};
  const bool m_bComposite;
  // Destroyed frequency scale first, time scale last.
  TimeScale m_timeScale;
  AmpScale m_ampScale;
  FreqScale m_freqScale;
  SampleRange m_pendingData{1, 0};
  SampleRange m_pendingView{1, 0};
  std::atomic<int> m_nGeneration{0};
  std::atomic<float> m_fFinalCompute{100}, m_fPreviewCompute{100}, m_fFinalRender{100}, m_fPreviewRender{100};
  std::atomic<int> m_nFinalColumns{0}, m_nPreviewColumns{0};
  ProgressReporter* m_pReporter = nullptr;
};

}  // namespace UI
