#pragma once

// The spectrum analyser view: one channel spectrum of a spectrum meter as a
// curve over linear bins or as bands, with peak hold, an optional fill and
// two stereo display modes that combine two channel spectra.
#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/CheckedValue.h"
#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "dsp/meters/SpectrumMeter.h"
#include "ui/core/Window.h"
#include "ui/views/analysis/MeterUI.h"

namespace UI {

class DrawContext;
class FreqScale;
class MagScale;

class SpectrumUI : public Window, public MeterUI<DSP::Meter::SpectrumMeter::SpectrumMeterResult> {
 public:
  typedef DSP::Meter::SpectrumMeter::SpectrumMeterResult Result;
  typedef DSP::Meter::SpectrumMeter::Spectrum Meter;
  typedef MeterUI<Result>::Delegate Delegate;
  // An optional 0xAARRGGBB colour.
  typedef checked_value<unsigned int> OptionalColor;

  // Value names of the named enum type "Spectrum Fill Behavior", in order.
  enum SpectrumFillBehavior : uint32_t {
    AlwaysFillSpectrum = 0,         // "Always fill spectrum"
    NeverFillSpectrum = 1,          // "Never fill spectrum"
    UseSpectrumFillController = 2,  // "Use spectrum fill controller"
  };

  // Channels of the meter.
  enum Channel : uint32_t { ChannelMid = 0, ChannelSide = 1, ChannelLeft = 2, ChannelRight = 3 };
  // "Spectrum Display Mode" values the view reacts to.
  enum DisplayMode : uint32_t { DisplayStereoMaximum = 5, DisplayHybridStereoWidth = 6 };
  // Entries of the magnitude arrays before the first result: the largest
  // FFT size's bins.
  static constexpr uint32_t kMaxBins = 4097;
  // Extra columns of the per-column arrays beyond the width.
  static constexpr int kColumnSlack = 20;

  // The meter and both scales may be null; a missing scale is made and
  // owned by the view.
  SpectrumUI(Frame* frame, Window* parent, const String& name, float sampleRate, Meter* meter, FreqScale* freqScale,
             MagScale* magScale);
  ~SpectrumUI() override;

  // ---- Window ------------------------------------------------------------
  void draw(DrawContext& dc) override;
  void onShow() override;
  void onHide() override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  bool onMouseMove(const Point& pt, unsigned modifiers) override;

  // ---- Added operations, in slot order -----------------------------------
  // Zeroes both magnitude arrays and repaints.
  virtual void clearSpectrum();
  // One curve: renderSpectrum with range lines, drawn.
  virtual void drawSpectrum(DrawContext& dc, uint32_t elapsedMs, const std::vector<float>& values, uint32_t count,
                            bool inDb, bool snapshot, OptionalColor curveColor, OptionalColor peakColor);
  void onResults(const std::vector<Result*>& results,
                 checked_value<unsigned int> index = checked_value<unsigned int>()) override;
  void onDelegatesChanged(const std::vector<Delegate*>& delegates) override;

  // ---- Operations ----------------------------------------------------------
  void setChannel(uint32_t channel);
  void setSampleRate(float hz);
  void recomputeLayout(bool applyDisplayMode);
  void onDisplayModeChanged();
  value_range<float> getFreqRange() const;
  void setFreqRange(value_range<float> range);
  value_range<float> getMagRange() const;
  void setMagRange(value_range<float> range);
  void setMagFloor(float dB);
  void setMetersEnabled(bool enabled) { metersEnabled = enabled; }
  void setSpectrumFill(bool fill);
  void resetPeakHold();
  void resetSpectrum();
  void setExternalSource(bool external);
  // Copies at most what values holds.
  void setExternalSpectrum(uint32_t fftSize, const std::vector<float>& values, uint32_t count, uint32_t type,
                           bool relayout, bool inDb);
  void setDrawChildrenFirst(bool first) { drawChildrenFirst = first; }
  void setReferenceLevel(float dB);
  void setScales(FreqScale* freq, MagScale* mag);
  checked_value<int> getPixelForFreq(float hz, bool clamp) const;
  checked_value<double> getExactPixelForFreq(float hz) const;
  float getFreqAtPixel(int pixel, bool clamp) const;
  float getFreqAtPixel(float pixel, bool clamp) const;
  int getPixelForMag(float dB, bool clamp) const;
  float getExactPixelForMag(float dB, bool clamp) const;
  void buildBinPixelMap();

  Meter* getMeter() const { return meter; }
  uint32_t getChannel() const { return channel; }
  bool isChannelSelected() const { return channelSelected; }
  Signal<Point, unsigned>& getMouseMovedSignal();

  // ---- Drawing -------------------------------------------------------------
  void drawReferenceLine(DrawContext& dc);
  void drawSpectrumData(DrawContext& dc);
  void drawFilledSpectrum(DrawContext& dc, uint32_t elapsedMs, const std::vector<float>& values, uint32_t count,
                          bool inDb, OptionalColor curveColor, OptionalColor peakColor, bool snapshot);
  // The curve polyline into xs, ys (both sized 2 x (W + 2), zero past the
  // last point) with pointCount points.
  void renderSpectrum(DrawContext& dc, uint32_t elapsedMs, const std::vector<float>& values, uint32_t count, bool inDb,
                      bool snapshot, std::vector<float>& xs, std::vector<float>& ys, uint32_t& pointCount,
                      OptionalColor curveColor, OptionalColor peakColor, bool noDraw, bool drawRangeLines);
  void drawHybridStereoWidth(DrawContext& dc, uint32_t elapsedMs, const std::vector<float>& values, uint32_t count,
                             bool inDb, OptionalColor curveColor, OptionalColor peakColor);
  void drawBands(DrawContext& dc, bool criticalColors, uint32_t elapsedMs);

  // Reads "Spectrum Peak Hold Time" of the meter; when the hold time
  // changed, stores it and runs resetPeakHold. True on a change.
  bool updatePeakHoldTime();
  // Milliseconds since the previous call (0 when the clock went back);
  // stores the clock in lastDrawTimeMs.
  uint32_t takeElapsedMs();
  // The curve alpha: backgroundAlpha when isBackground, else activeAlpha.
  uint32_t curveAlpha() const { return isBackground ? backgroundAlpha : activeAlpha; }
  // Frequency of a bin of the "Linear" type: valueCount bins from 0 Hz to
  // half the sample rate, both included.
  float binFrequency(size_t bin) const;
  // A linear amplitude in dB (-400 below 1e-20), or the value itself.
  static float levelOf(float value, bool inDb);
  // Band edges in Hz of a band type (empty for "Linear").
  static const std::vector<float>& bandEdges(uint32_t type);
  // "Spectrum Peak Hold Time" index to milliseconds (0: forever).
  static uint32_t peakHoldMsForIndex(uint32_t index);

  // Meter parameters (defaults without a meter).
  uint32_t meterSpectrumType() const;
  uint32_t meterDisplayMode() const;
  bool meterFill() const;
  bool meterShowPeakHold() const;

  // ---- Fields ----------------------------------------------------------------
  std::unique_ptr<Signal<Point, unsigned>> mouseMovedSignal;
  uint32_t lastDrawTimeMs = 0;
  uint32_t valueCount = 0;
  bool externalSource = false;
  Meter* meter = nullptr;
  float sampleRate = 44100.0f;
  bool metersEnabled = true;
  bool sideSubscribed = false;
  bool rightSubscribed = false;
  bool referenceLineEnabled = false;
  float trueFillAlphaMultiplier = 0.25f;
  float fillAlphaMultiplier = 0.125f;
  bool drawLinearOverlap = true;
  uint32_t activeAlpha = 200;
  uint32_t backgroundAlpha = 80;
  float referenceLevel = 0.0f;
  uint32_t linearColor = 0xFFBBBBBB;
  uint32_t linearPeakColor = 0xFFBBBBBB;
  uint32_t thirdOctaveOutlineColor = 0xFFBBBBBB;
  uint32_t thirdOctaveFillColor = 0xFFBBBBBB;
  uint32_t thirdOctavePeakColor = 0xFFBBBBBB;
  uint32_t criticalOutlineColor = 0xFFBBBBBB;
  uint32_t criticalFillColor = 0xFFBBBBBB;
  uint32_t criticalPeakColor = 0xFFBBBBBB;
  FreqScale* freqScale = nullptr;
  MagScale* magScale = nullptr;
  std::unique_ptr<FreqScale> ownFreqScale;
  std::unique_ptr<MagScale> ownMagScale;
  int32_t startPeakY = 0;
  int32_t edgePeakY = 0;
  uint32_t startPeakAgeMs = 0;
  uint32_t edgePeakAgeMs = 0;
  std::vector<int32_t> binPixelMap;
  std::vector<int32_t> snapshotBinPixelMap;
  std::vector<uint32_t> pixelBinCount;
  std::vector<uint32_t> snapshotPixelBinCount;
  std::vector<float> magnitudes;
  std::vector<float> secondMagnitudes;
  std::vector<float> maxMagnitudes;
  std::vector<int32_t> peakHoldY;
  std::vector<uint32_t> peakHoldAgeMs;
  uint32_t spectrumType = 0;
  uint32_t peakHoldTimeMs = 0;
  uint32_t channel = 0;
  bool channelSelected = false;
  uint32_t idleResults = 0;
  bool drawChildrenFirst = false;
  bool isBackground = false;
  bool valuesInDb = false;
  bool drawBandFillLightly = false;
  bool drawBandFillSolid = false;
  SpectrumFillBehavior fillBehavior = UseSpectrumFillController;
  // Curve points renderSpectrum left out because its point buffers of
  // 2 x (W + 2) were full; the walk never makes more, so this stays 0.
  uint32_t curvePointsDropped = 0;

  // The view's claims on the meter's channels: the selected channel, and
  // channel 1 or 3 for the stereo display modes. Each forgets the meter
  // when it is destroyed.
  DSP::Meter::SpectrumMeter::SpectrumSubscriptionToken channelToken;
  DSP::Meter::SpectrumMeter::SpectrumSubscriptionToken extraChannelToken;

 private:
  void createProperties();
  void connectColor(const char* name, uint32_t SpectrumUI::*field);
  void onMeterDestroyed();
  void dropExtraSubscription();
  // True when the idle freeze drops this result.
  bool idleFreezeDropsResult();

  ScopedConnection meterDestroyedConnection_;
};

}  // namespace UI
