#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/TaskQueue.h"
#include "dsp/blocks/SpectralReassignment.h"
#include "dsp/blocks/TransientDetector.h"
#include "math/IPPFFT.h"
#include "ui/views/audio-canvas/AudioCalculator.h"
#include "ui/views/audio-canvas/MagScale.h"
#include "ui/views/audio-canvas/SpectrogramSettings.h"

namespace UI {

// Turns a track into columns of 8-bit magnitudes (one column per analysis
// frame, one byte per FFT bin, a block of columns per channel, or one shared
// block when composite) and paints them through a 255-colour palette. A byte
// is a position on the settings' dB range: 0 at its low end, 254 at its high
// end.
class SpectrogramCalculator : public AudioCalculator {
 public:
  using Block = std::vector<uint8_t>;
  using FFT = IPP::FFTImpl<IPP::FFTState_Double, double>;
  // Frame indices, both ends inclusive; empty when max < min.
  using FrameRange = value_range<int64_t>;

  SpectrogramCalculator(std::shared_ptr<AudioDisplaySource> source, const SpectrogramSettings& settings,
                        bool composite);
  ~SpectrogramCalculator() override;

  void applySettings(const std::vector<uint8_t>& settings, bool& recomputeData, bool& repaintView) override;
  int calculate(DIBits* bitmap) override;
  // Moves the pixels of a scroll by whole pixels; returns the samples still
  // to paint (the whole new view otherwise).
  SampleRange scrollView(const SampleRange& oldView, const SampleRange& newView, DIBits* bitmap) override;
  // Analyses the pending range and paints.
  virtual int computeSpectrogram(DIBits* bitmap);
  // Observers of each channel's frame; they must not change the data.
  virtual void onFramePower(const float* power, uint32_t bins, uint64_t centre);
  virtual void onFrameSpectrum(const double* spectrum, uint32_t values, uint64_t centre);

  // Transform memory estimate (bytes) and whether it fits the budget.
  static bool fitsMemoryBudget(const SpectrogramSettings& settings, double* estimate = nullptr);
  // An analysis window of a type, scaled so that its squares sum to n.
  static std::vector<double> makeWindow(int32_t type, uint32_t n, bool unitMeanSquare = true);
  // round(clamp(scale x ln(power) + offset, 0, 254)), ln of |p| < 1e-36 taken
  // as -1e35.
  static uint8_t quantise(double power, double scale, double offset);
  // Bin of a frequency: round(hz x T / rate) in single precision, at most
  // bins - 1.
  static uint32_t binOf(float hz, uint32_t fftLength, float rate, uint32_t bins);
  // First bins of the four regions of the multiresolution column and the
  // last bins of their pure parts and crossfades.
  struct Region {
    uint32_t resolution, pureFirst, pureLast, fadeEnd;
  };
  static std::vector<Region> multiresRegions(uint32_t fftLength, float rate);

  const SpectrogramSettings& getCurrentSettings() const { return m_current; }
  bool isTooBig() const { return m_bTooBig; }
  bool isOverview() const;
  const std::vector<Block>& getBlocks() const { return m_blocks; }
  FrameRange getColumnWindow() const { return m_window; }
  FrameRange getValidColumns() const { return m_valid; }
  const std::vector<uint32_t>& getPalette() const { return m_palette; }
  FrameRange getPendingFrames() const;
  FrameRange getViewFrames() const;
  // Columns of a store for this many channels and frames within the budget.
  uint64_t columnCount(uint32_t channels, uint64_t frames) const;
  // Track frames: ceil(length / H) + 1.
  uint64_t trackFrames(uint64_t length) const;

  // Paints bitmap columns from the store; advances *next past the columns
  // painted. A frame limit of -1 paints without limit.
  int renderSpectrogram(DIBits* bitmap, uint32_t channels, value_range<int64_t> columns, int64_t frameLimit,
                        int64_t* next);

 protected:
  // Gives every block the size; throws std::bad_alloc when memory runs out.
  virtual void resizeBlocks(size_t bytes);
  // Told from the calculating thread when the column store cannot be
  // allocated; posts the message to the main thread and does not wait.
  virtual void alertOutOfMemory();

 private:
  void updatePalette();
  void createTransforms();
  void createWindows();
  void rebuildForSettings(bool transforms, bool windows);
  // Chooses the FFT size, zero padding and overlap for the view and the
  // bitmap from the requested ones; true when they changed.
  bool autoResolve(const DIBits* bitmap);
  int computeFrames(DIBits* bitmap, uint64_t first, uint64_t last);
  // The loudest point of each pixel's time-frequency box; returns the first
  // unpainted column, or -(that + 1) when interrupted.
  int64_t renderBlocks(DIBits* bitmap, uint32_t lanes, value_range<int64_t> columns, int64_t frameLimit, int rows);
  // One frame of length frame (window 2) into a column; hop 0 takes the
  // explicit centre.
  void frameSingleRes(uint32_t column, uint32_t channels, const std::vector<std::vector<double>>& sliding,
                      uint32_t frame = 0, uint32_t hop = 0, uint64_t centre = 0);
  // A reassigned frame in mode 0: the power of the frame the reassignment
  // delay back goes into the column that delay back.
  void frameReassigned(uint32_t column, int64_t pass, uint32_t passFirstColumn, uint32_t channels,
                       std::vector<std::vector<double>>& sliding);
  // One short spectrum per bitmap column, without the column store.
  int renderOverview(DIBits* bitmap, uint32_t channels);
  // Modes 1 and 2: the four window lengths' reassigned powers of the frame
  // the reassignment delay back (one row per channel and length).
  void reassignedPowers(int64_t pass, uint32_t channels, std::vector<std::vector<double>>& sliding);
  // Channel c's four powers, scaled by 2 / length, from the transforms or
  // the reassigned rows.
  void fourPowers(unsigned c, const std::vector<std::vector<double>>& sliding, bool reassigned, float* const* power,
                  uint64_t centre);
  // With reassignment the column the delay back is written.
  void frameMultires(uint32_t column, int64_t pass, uint32_t passFirstColumn, uint32_t channels,
                     std::vector<std::vector<double>>& sliding);
  // Mode 2: per critical band a mix of the four window lengths, weighted by
  // how concentrated each one's energy is over the last 2M + 1 frames; the
  // column of frame k is written M frames later.
  void resetBandMix(uint32_t channels);
  void frameBandMix(uint32_t column, int64_t pass, uint32_t passFirstColumn, uint32_t channels,
                    std::vector<std::vector<double>>& sliding);
  // Writes a channel's bytes (the louder byte into block 0 when composite).
  void store(uint32_t channel, size_t at, uint8_t value);
  void clampValidToWindow();
  void runChannels(uint32_t channels, const std::function<void(unsigned)>& item);

  SpectrogramSettings m_current, m_requested;
  MagScale m_magScale;
  std::vector<uint32_t> m_palette;
  value_range<float> m_paletteRange{-120.0f, 0.0f};
  std::vector<Block> m_blocks;
  FrameRange m_window{1, 0};
  FrameRange m_valid{1, 0};
  std::vector<std::shared_ptr<FFT>> m_transforms;
  std::vector<double> m_windows[4];
  Reassignment m_reassign[4];
  bool m_bTooBig = false;
  int64_t m_nLastAnalysed = -1;
  int64_t m_nColumnsPainted = 0;
  int64_t m_nLastColumnToPaint = 0;
  // Per-frame work buffers, one per channel.
  std::vector<std::vector<double>> m_fftIn, m_spectrum;
  std::vector<std::vector<float>> m_power, m_reassigned;
  Util::TaskQueue m_queue;
  // Mode 2 history: M, the ring length 2M + 1 and the newest slot; per
  // channel and window length (row c x 4 + k) the powers and the band sums
  // of magnitudes and powers of the ring's frames, and their running sums.
  DSP::Transience m_bands;
  uint32_t m_mixHalf = 0, m_mixRing = 1, m_mixSlot = 0;
  std::vector<std::vector<float>> m_mixPower;
  std::vector<std::vector<double>> m_mixSum1, m_mixSum2, m_mixRun1, m_mixRun2;
};

}  // namespace UI
