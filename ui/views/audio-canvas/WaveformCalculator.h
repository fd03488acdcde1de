#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "ui/views/audio-canvas/AudioCalculator.h"
#include "ui/views/audio-canvas/WaveformInterpolator.h"

namespace UI {

// The waveform display's settings, handed to the updater as bytes.
struct WaveformSettings {
  int32_t interpolationLength = 30;
  bool oversampledPeaks = false;
  bool detail = false;
  bool skipZeros = false;
  uint32_t backgroundColor = 0x00000000;
  uint32_t zeroLineColor = 0xff606060;
  uint32_t dotColor = 0xffffffff;
  uint32_t reservedColor1 = 0xff6eb9ff;
  uint32_t gradientTopColor = 0xffe2f1ff;
  uint32_t gradientCenterColor = 0xff6eb9ff;
  uint32_t gradientBottomColor = 0xff2664ff;
  uint32_t reservedColor2 = 0xfff92020;
  uint32_t curveColor = 0xff6eb9ff;
  uint32_t altGradientTopColor = 0xffff3232;
  uint32_t altGradientCenterColor = 0xffff1919;
  uint32_t altGradientBottomColor = 0xffff0000;
  uint32_t outlineColor = 0xff000000;
  uint8_t alphaOverride = 0;
  bool useAlphaOverride = false;
};

// Per-column minima and maxima, interpolated curves and sample dots of a
// track, from a cache of the minimum and maximum of every 256 samples.
class WaveformCalculator : public AudioCalculator {
 public:
  using Pair = std::pair<float, float>;  // (minimum, maximum)
  static constexpr uint32_t kBlock = 256;

  WaveformCalculator(std::shared_ptr<AudioDisplaySource> source, const WaveformSettings& settings, bool composite);
  ~WaveformCalculator() override;

  void applySettings(const std::vector<uint8_t>& settings, bool& recomputeData, bool& repaintView) override;
  value_range<uint64_t> scrollView(const value_range<uint64_t>& oldView, const value_range<uint64_t>& newView,
                                   DIBits* bitmap) override;
  int calculate(DIBits* bitmap) override;

  virtual int buildBlockCache(DIBits* bitmap);
  virtual int computeColumns(int width);
  virtual int render(DIBits* bitmap);

  // The largest magnitude in the block cache; unset when it is empty.
  checked_value<float> getPeak() const;

  const WaveformSettings& getSettings() const { return m_settings; }
  const std::vector<std::vector<Pair>>& getBlockCache() const { return m_blocks; }
  const std::vector<std::vector<Pair>>& getColumns() const { return m_columns; }
  const std::vector<std::vector<std::pair<int32_t, float>>>& getDots() const { return m_dots; }
  const std::vector<std::vector<std::pair<float, float>>>& getCurves() const { return m_curves; }
  int getDotSize() const { return m_nDotSize; }
  float getBarBlend() const { return m_fBarBlend; }
  // Reads that failed during the last calculation.
  int getFailedReads() const { return m_nFailedReads; }

 private:
  // Minimum and maximum over s[0..n] with the interpolator in between, in
  // steps of 1/q.
  Pair oversampledPeak(const float* s, int n, int q, bool block) const;
  static void skipZeros(Pair& pair, const float* s, int n);
  uint32_t laneCount() const;

  WaveformSettings m_settings;
  std::vector<std::vector<Pair>> m_blocks;
  std::vector<std::vector<Pair>> m_columns;
  int32_t m_nDotSize = 0;
  std::vector<std::vector<std::pair<int32_t, float>>> m_dots;
  std::vector<std::vector<std::pair<float, float>>> m_curves;
  float m_fAlpha = 255.0f;
  float m_fBarBlend = 1.0f;
  WaveformInterpolator m_interpolator;
  int m_nFailedReads = 0;
};

}  // namespace UI
