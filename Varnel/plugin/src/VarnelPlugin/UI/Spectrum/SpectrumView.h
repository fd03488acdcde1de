#pragma once

// The metering plug-in's spectrum analyser view: the newest spectrum of the
// spectrum element as a curve over its linear values (a line, a filled line,
// the maximum of both channels, or a mid curve inside a band as thick as the
// side level) or as one bar per band, each with a falling peak-hold trace.
// It takes results through the element's own delivery and uses one to three
// of the element's analysers; it gives every analyser it took back when it
// goes. UI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "TsBase/Util/Signal.h"
#include "TsBase/Util/String.h"
#include "TsBase/Util/UIGeometry.h"
#include "Varnel/plugin/src/VarnelPlugin/DSP/Meters/SpectrumMeter.h"
#include "ui/core/Window.h"

namespace Controller {
class BoolParam;
class EnumParam;
}  // namespace Controller

namespace UI {

class AGGInlineRenderer;
class DrawContext;
class Frame;
class FreqScale;
class MagScale;

inline namespace Varnel {

class TavroSpectrumUI : public Window {
 public:
  typedef Ormelin::DSP::Meter::SpectrumMeter::TavroSpectrum Meter;
  typedef Ormelin::DSP::Meter::SpectrumMeter::TavroSpectrumMeterResult Result;

  // Values of the largest FFT size; the value arrays never grow beyond it.
  static constexpr uint32_t kMaxValues = Ormelin::DSP::Meter::SpectrumMeter::kMaxOutputs;
  // Per-column arrays reach this far past the right edge.
  static constexpr int kColumnSlack = 20;
  enum Analyser : uint32_t { kMid = 0, kSide = 1, kLeft = 2, kRight = 3 };
  enum DisplayMode : uint32_t { kStereoMaximum = 5, kHybridStereoWidth = 6 };

  // One curve as buildCurve leaves it: the curve's points and the held
  // peaks' points (pixel centres), zero past the last point.
  struct Curve {
    std::vector<float> xs, ys;
    uint32_t count = 0;
    std::vector<float> heldXs, heldYs;
    uint32_t heldCount = 0;
  };

  // Without a frequency or magnitude scale the view makes and owns one
  // ("Log" from 20 Hz to 20 kHz, -120 to 0 dB).
  TavroSpectrumUI(Frame* frame, Window* parent, String name, Meter* meter, FreqScale* freqScale, float sampleRate,
                  MagScale* magScale);
  ~TavroSpectrumUI() override;

  void draw(DrawContext& dc) override;
  void layoutChildren() override;
  void onPaletteChanged() override;
  // Emits mouseMoveSignal; never handled.
  bool onMouseMove(const Point& pt, unsigned modifiers) override;

  // A delivered batch: only its newest record is shown.
  void onSpectrumResults(Meter* meter, const std::vector<Result*>& batch);
  // The column map and held peaks for the current size, value count and
  // type; with updateAnalysers first the analysers for the display mode.
  void rebuildLayout(bool updateAnalysers);
  void refreshAnalysers();
  // An axis changed: the spectrum is laid out again and repainted.
  void onScaleChanged();
  void resetPeakHold();
  void resetPeakHoldAndAveraging();

  // The curve of values over the column map; updates the held peaks when
  // hold is set. Drawn through renderer and dc when draw is set (renderer
  // and dc may be null otherwise).
  void buildCurve(DrawContext* dc, AGGInlineRenderer* renderer, uint32_t elapsedMs, const std::vector<float>& values,
                  bool draw, bool strokes, bool hold, Curve& out);

  // ---- State ------------------------------------------------------------
  Signal<Point, unsigned> mouseMoveSignal;
  uint32_t lastDrawTime = 0;
  uint32_t valueCount = 0;
  Meter* meter = nullptr;
  float sampleRate = 48000.0f;
  bool secondAnalyserAdded = false;
  bool fourthAnalyserAdded = false;
  uint32_t activeAlpha = 0;
  uint32_t backgroundAlpha = 0;
  uint32_t curveColor = 0;
  uint32_t curvePeakColor = 0;
  // "1/3 Octave" outline, fill, peak box; then the same for the other bands.
  uint32_t bandColors[6] = {0, 0, 0, 0, 0, 0};
  FreqScale* freqScale = nullptr;
  MagScale* magScale = nullptr;
  std::unique_ptr<FreqScale> ownedFreqScale;
  std::unique_ptr<MagScale> ownedMagScale;
  int32_t startHeldRow = 0;
  int32_t endHeldRow = 0;
  uint32_t startHoldTime = 0;
  uint32_t endHoldTime = 0;
  std::vector<int32_t> columnMap;
  std::vector<uint32_t> columnCounts;
  std::vector<float> primaryValues, secondaryValues, maximumValues;
  std::vector<int32_t> heldRows;
  std::vector<uint32_t> holdTimes;
  uint32_t layoutType = 0;
  uint32_t peakHoldMs = 0;
  uint32_t primaryAnalyser = 0;
  bool primarySelected = false;
  uint32_t idleBatches = 0;
  // Curve points that found no room; the room fits every walk, so this stays 0.
  uint32_t droppedPoints = 0;

 private:
  void buildColumnMap();
  void drawSpectrum(DrawContext& dc);
  void drawBands(DrawContext& dc, uint32_t elapsedMs, const uint32_t* colors);
  void drawLineCurve(DrawContext& dc, AGGInlineRenderer& r, uint32_t elapsedMs, const std::vector<float>& values);
  void drawFilledCurve(DrawContext& dc, AGGInlineRenderer& r, uint32_t elapsedMs, const std::vector<float>& values);
  void drawHybridStereoWidth(DrawContext& dc, AGGInlineRenderer& r, uint32_t elapsedMs);
  void applyPeakHold(int32_t& held, uint32_t& holdTime, float row, uint32_t elapsedMs) const;
  // False when the batch is to be dropped because the host stopped.
  bool takeWhileIdle();
  void selectPrimary(uint32_t analyser);
  uint32_t displayMode() const;
  bool showPeakHold() const;

  Controller::EnumParam* typeParam_ = nullptr;
  Controller::EnumParam* displayModeParam_ = nullptr;
  Controller::EnumParam* holdTimeParam_ = nullptr;
  Controller::BoolParam* fillParam_ = nullptr;
  Controller::BoolParam* showPeakHoldParam_ = nullptr;
  Curve curve_, secondCurve_;
};

}  // namespace Varnel
}  // namespace UI
